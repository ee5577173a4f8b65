/*
 * Carries out the body operations: deep copies of bodies and polygons, polygon lengths from the
 * owner body's object points, extents over points, cloud and mesh, merging of mesh vertices into
 * numbered object points, and the keyed body list in owning or referencing mode. Polygons find
 * their vertices through their Owner body's Points, so a polygon copied into another body needs
 * Owner pointed at that body, as CopyBodyRecord does. Two file-level counters feed the generated
 * "Object" and "Polygon" names for every list alike; ResetBodyNameCounters restarts both. In a
 * referencing body list each removal path lets go of the record instead of freeing it.
 */
#include "Bodies.h"

#include "Geometry.h"
#include "PointImages.h"
#include "StringUnit.h"
#include "TmcmImage.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// Advanced before use, so after a reset the first generated body name is "Object1".
int BodyNameCounter = 0;     // shared by every body list
// Advanced by every AddPolygon call, named or not; read by PolygonNameCounterValue.
int PolygonNameCounter = 0;  // shared by every polygon list

// Time stamp for BodyCreated and BodyModified, from the current local date and time.
TDateTime now()
{
    return EncodeDateTime(QDate::currentDate(), QTime::currentTime());
}

// The vertex numbers in use: PointCount limited to the array's length.
int verticesInUse(const TPolygonRecord& polygon)
{
    // Example: PointCount 5 with three stored numbers gives 3, and a negative PointCount gives 0,
    // so loops over it never index past the array.
    return std::clamp(polygon.PointCount, 0, static_cast<int>(polygon.PointNumbers.size()));
}

// lo starts near the largest double and hi at its negative, so the first point widened in sets
// both corners to itself; an extent that gets no point keeps these values, with lo above hi.
void resetExtent(ObjectPointRecord& lo, ObjectPointRecord& hi)
{
    lo.PointNumber = -1;
    lo.X = lo.Y = lo.Z = 1.7e308;
    hi.PointNumber = -1;
    hi.X = hi.Y = hi.Z = -1.7e308;
}

}  // namespace

// Goes through Vector3 copies because UpdateMinMax3D works on those; only X, Y and Z change, and
// the PointNumber of either corner is left as it is.
void WidenExtent(ObjectPointRecord& lo, ObjectPointRecord& hi, double x, double y, double z)
{
    Vector3 min{lo.X, lo.Y, lo.Z};
    Vector3 max{hi.X, hi.Y, hi.Z};
    UpdateMinMax3D(Vector3{x, y, z}, min, max);
    lo.X = min.X;
    lo.Y = min.Y;
    lo.Z = min.Z;
    hi.X = max.X;
    hi.Y = max.Y;
    hi.Z = max.Z;
}

int PolygonNameCounterValue()
{
    return PolygonNameCounter;
}

void ResetBodyNameCounters()
{
    BodyNameCounter = 0;
    PolygonNameCounter = 0;
}

// ---- Mesh grid index ----------------------------------------------------------------------------

void CreateQuadGrid(TQuadGrid& grid, int rows, int columns)
{
    // Cleared first, so a row or column count below 1 leaves an empty grid rather than the old
    // cells.
    grid.clear();
    if (rows < 1 || columns < 1)
        return;
    grid.assign(static_cast<size_t>(rows), std::vector<TQuadPoints>(static_cast<size_t>(columns)));
}

// Swapping with an empty grid releases the storage itself, which clear alone would keep as
// capacity.
void FreeQuadGrid(TQuadGrid& grid, int /*rows*/, int /*columns*/)
{
    // The grid knows its own size; the counts of the caller are not needed to release it.
    TQuadGrid().swap(grid);
}

// Count is set from the vector's length after each append, which keeps the two equal as long as
// cells change only through here.
void AddQuadIndex(TQuadPoints& cell, int index)
{
    cell.Indexes.push_back(index);
    cell.Count = static_cast<int>(cell.Indexes.size());
}

// Linear search through the cell; an index added twice is still found, and counted twice by Count.
bool QuadContainsIndex(const TQuadPoints& cell, int index)
{
    return std::find(cell.Indexes.begin(), cell.Indexes.end(), index) != cell.Indexes.end();
}

// ---- Polygons ------------------------------------------------------------------------------------

TPolygonRecord::TPolygonRecord(int count, TBodyRecord* owner, const GraphStyle& style)
    : PointCount(std::max(count, 0)),
      PointNumbers(static_cast<size_t>(std::max(count, 0)), 0),
      PolygonStyle(style),
      Owner(owner)
{
}

// A self-copy returns 1 without work. Owner is not copied, so the target keeps the body it was
// made for; every other field, the vertex number vector included, is copied by value.
int CopyPolygonRecord(const TPolygonRecord& source, TPolygonRecord* target)
{
    if (!target)
        return 0;
    if (target == &source)
        return 1;
    target->Polygon = source.Polygon;
    target->PolygonActive = source.PolygonActive;
    target->PointCount = source.PointCount;
    target->Copies = source.Copies;
    target->PolygonTag = source.PolygonTag;
    target->PointNumbers = source.PointNumbers;
    target->Closing = source.Closing;
    target->PolygonLength = source.PolygonLength;
    target->PolygonValue = source.PolygonValue;
    target->ReferencePoint = source.ReferencePoint;
    target->PolygonStyle = source.PolygonStyle;
    return 1;
}

// PointCount becomes the full vector length, so numbers that lay beyond an earlier smaller
// PointCount come back into use.
int AddPolygonPoint(TPolygonRecord& polygon, int number)
{
    polygon.PointNumbers.push_back(number);
    polygon.PointCount = static_cast<int>(polygon.PointNumbers.size());
    return polygon.PointCount;
}

// A vertex whose number is not found is skipped and the next found one joins the last found one:
// for vertices 1, 2, 3 with point 2 missing the length is the distance from 1 to 3. The closing
// side runs from the last found vertex back to the first found one and depends on PointCount, not
// on how many were found.
double ComputePolygonLength(const TPolygonRecord& polygon)
{
    if (!polygon.Owner || !polygon.Owner->Points)
        return 0.0;
    const TCoordinateListXYZ& points = *polygon.Owner->Points;
    const int n = verticesInUse(polygon);
    double length = 0.0;
    bool haveFirst = false;
    ObjectPointRecord first, previous, current;
    for (int i = 0; i < n; ++i) {
        if (FindPointXYZ(points, polygon.PointNumbers[static_cast<size_t>(i)], current) < 0)
            continue;
        if (haveFirst)
            length += DistancePointsXYZ(previous, current);
        else
            first = current;
        haveFirst = true;
        previous = current;
    }
    if (polygon.Closing && polygon.PointCount > 2 && haveFirst)
        length += DistancePointsXYZ(previous, first);
    return length;
}

// The counter rises on every call, named or not. Example: counter at 3, an unnamed polygon, and
// "Polygon4" already in the list: the name becomes "Polygon5" and the counter ends at 5.
TPolygonRecord* AddPolygon(TPolygonList& list, std::unique_ptr<TPolygonRecord> polygon, bool replace)
{
    if (!polygon)
        return nullptr;
    ++PolygonNameCounter;
    if (polygon->Polygon.isEmpty()) {
        polygon->Polygon = QStringLiteral("Polygon") + QString::number(PolygonNameCounter);
        while (list.IndexOf(polygon->Polygon) >= 0)
            polygon->Polygon = QStringLiteral("Polygon") + QString::number(++PolygonNameCounter);
    }
    // The name and the older entry's index are read before the move, since polygon is empty
    // afterwards and the lookup has to see the list as it was before this polygon.
    const QString name = polygon->Polygon;
    const int old = list.IndexOf(name);
    TPolygonRecord* added = polygon.get();
    list.Add(name, std::move(polygon));
    if (replace && old >= 0)
        DeletePolygon(list, old);
    return added;
}

void DeletePolygon(TPolygonList& list, int index)
{
    list.Delete(index);
}

// An invalid index leaves polygon as it was; unlike GetBody, it is not set to nil.
int GetPolygonByIndex(const TPolygonList& list, int index, TPolygonRecord*& polygon)
{
    if (!list.IsValidIndex(index))
        return -1;
    polygon = list.Object(index);
    return index;
}

bool AddPolygons(const TPolygonList& source, TPolygonList* target)
{
    if (!target)
        return false;
    // Copies, not the same objects: two lists owning one polygon would free it twice.
    // Snapshot first: source and target may be the same list.
    std::vector<const TPolygonRecord*> polygons;
    for (int i = 0; i < source.Count(); ++i)
        if (const TPolygonRecord* p = source.Object(i))
            polygons.push_back(p);
    std::vector<std::unique_ptr<TPolygonRecord>> copies;
    for (const TPolygonRecord* p : polygons) {
        // The constructor sets Owner to the source's owner and CopyPolygonRecord copies every
        // other field, so each copy still points at the source's body until a caller reassigns it.
        auto copy = std::make_unique<TPolygonRecord>(0, p->Owner, p->PolygonStyle);
        CopyPolygonRecord(*p, copy.get());
        copies.push_back(std::move(copy));
    }
    // With replace set, a polygon of the same name already in the target is freed; if the source
    // holds two polygons of one name, the later copy replaces the earlier.
    for (auto& copy : copies)
        AddPolygon(*target, std::move(copy), true);
    return true;
}

// ---- Body ----------------------------------------------------------------------------------------

TBodyRecord::TBodyRecord()
{
    InitExteriorOrientation(Transformation);
    MinPoint.PointNumber = -1;
    MaxPoint.PointNumber = -1;
    BodyActive = true;
    // BodyColor is read from the layout first, so the point style's colour equals the body colour
    // from the start.
    BodyColor = LayoutSettings.ObjectPoint.Color;
    InitGraphStyle(PointStyle);
    PointStyle.Point = LayoutSettings.ObjectPoint;
    PointStyle.Point.Color = BodyColor;
    PointStyle.Line = LayoutSettings.ObjectLine;
    InitGraphStyle(Triangles.MeshStyle);
    Triangles.MeshStyle.Line = LayoutSettings.TriangulationLine;
    BodyCreated = now();
    BodyModified = BodyCreated;
    Listed = false;
}

// Out of line: the point image list is complete only here.
TBodyRecord::~TBodyRecord()
{
    Points.reset();
}

int CopyBodyRecord(const TBodyRecord& source, TBodyRecord* target)
{
    // Returns 0 for a nil target, for a self-copy and for a finished copy alike, so the result
    // does not tell these apart.
    if (!target || target == &source)
        return 0;
    TBodyRecord& t = *target;
    t.BodyActive = source.BodyActive;
    t.BodyTag = source.BodyTag;
    t.BodyColor = source.BodyColor;
    t.PointStyle = source.PointStyle;
    t.BodySetting = source.BodySetting;
    t.Transformation = source.Transformation;
    t.TransformationTag = source.TransformationTag;
    t.MinPoint = source.MinPoint;
    t.MaxPoint = source.MaxPoint;
    t.BodyTexture = source.BodyTexture;
    t.BodyFile = source.BodyFile;
    t.Listed = source.Listed;
    t.BodyCovariances = source.BodyCovariances;
    t.BodyText = source.BodyText;

    // Each owned part is replaced only when the source has one; a target part with no counterpart
    // in the source stays as it was.
    if (source.Points) {
        // The new point list gets the target as its owner, so it belongs to the target body, not
        // the source.
        t.Points = std::make_unique<TCoordinateListXYZ>(&t);
        CopyPointListXYZ(*source.Points, t.Points.get());
    }
    if (source.Polygons) {
        // Own copies: a polygon deleted in one body must not vanish from the other.
        t.Polygons = std::make_unique<TPolygonList>();
        AddPolygons(*source.Polygons, t.Polygons.get());
        // AddPolygons keeps each copy's owner, the source body; this loop points them at the
        // target so their lengths read the target's points.
        for (int i = 0; i < t.Polygons->Count(); ++i)
            t.Polygons->Object(i)->Owner = &t;
    }
    if (source.PointCloud) {
        t.PointCloud = std::make_unique<TPointCloud>();
        CopyPointCloud(*source.PointCloud, t.PointCloud.get());
    }
    // Only the triangles and their count are copied; the target's grid index, extent, corners,
    // mesh name and style are kept.
    if (!source.Triangles.Triangles.empty()) {
        t.Triangles.Triangles = source.Triangles.Triangles;
        t.Triangles.TriangleCount = static_cast<int>(t.Triangles.Triangles.size());
    }
    if (source.PointImages) {
        // Own chips: pictures shared by two bodies would be freed by the first one deleted.
        t.PointImages = std::make_unique<TPointImageList>();
        // An entry without a picture is added as an empty entry under the same key, so the copy's
        // entries line up one to one with the source's.
        for (int i = 0; i < source.PointImages->Count(); ++i) {
            std::unique_ptr<TmcmImage> chip;
            if (const TmcmImage* picture = source.PointImages->Object(i)) {
                chip = std::make_unique<TmcmImage>();
                chip->Assign(*picture);
            }
            t.PointImages->Add(source.PointImages->Key(i), std::move(chip));
        }
    }
    return 0;
}

// Only the numbers in use are examined, so numbers stored past PointCount are dropped too.
// Example: vertices 1, 5, 7 with point 5 missing become 1, 7 and PointCount 2. Without a point
// list every number is removed. BodyModified is stamped even when the body has no polygons.
void PurgePolygonPoints(TBodyRecord& body)
{
    if (body.Polygons) {
        for (int i = 0; i < body.Polygons->Count(); ++i) {
            TPolygonRecord* polygon = body.Polygons->Object(i);
            if (!polygon)
                continue;
            PointNumberArray kept;
            kept.reserve(polygon->PointNumbers.size());
            const int n = verticesInUse(*polygon);
            for (int k = 0; k < n; ++k) {
                const int number = polygon->PointNumbers[static_cast<size_t>(k)];
                if (body.Points && ObjectPointExists(*body.Points, number))
                    kept.push_back(number);
            }
            polygon->PointNumbers = std::move(kept);
            polygon->PointCount = static_cast<int>(polygon->PointNumbers.size());
        }
    }
    body.BodyModified = now();
}

double UpdatePolygonLength(const TBodyRecord& body, TPolygonRecord* polygon)
{
    if (!polygon)
        return 0.0;
    // Zeroed first, so a body without points leaves a stored length of 0.
    polygon->PolygonLength = 0.0;
    if (!body.Points)
        return 0.0;
    const int n = verticesInUse(*polygon);
    ObjectPointRecord a, b;
    // From vertex to vertex only: a closed polygon's closing side is not counted (the length
    // analysis compares measured and nominal lengths by this same sum).
    for (int i = 0; i + 1 < n; ++i) {
        // Unlike ComputePolygonLength, a missing vertex is not bridged: it drops both pairs around
        // it, so for vertices 1, 2, 3 with point 2 missing the length is 0.
        if (FindPointXYZ(*body.Points, polygon->PointNumbers[static_cast<size_t>(i)], a) >= 0
            && FindPointXYZ(*body.Points, polygon->PointNumbers[static_cast<size_t>(i) + 1], b) >= 0)
            polygon->PolygonLength += DistancePointsXYZ(a, b);
    }
    return polygon->PolygonLength;
}

// Starts from the reset extent each time, so a body with no points, no cloud and no triangles ends
// with lo above hi. The point list adds its two bound corners after UpdateBoundsXYZ; cloud points
// and mesh vertices widen their own extent and the body's one by one.
void UpdateBodyExtents(TBodyRecord& body)
{
    resetExtent(body.MinPoint, body.MaxPoint);
    if (body.Points && !body.Points->Points.empty()) {
        TCoordinateListXYZ& list = *body.Points;
        UpdateBoundsXYZ(list);
        WidenExtent(body.MinPoint, body.MaxPoint, list.MinX, list.MinY, list.MinZ);
        WidenExtent(body.MinPoint, body.MaxPoint, list.MaxX, list.MaxY, list.MaxZ);
    }
    if (body.PointCloud) {
        TPointCloud& cloud = *body.PointCloud;
        resetExtent(cloud.MinPoint, cloud.MaxPoint);
        const int n = CloudPointsInUse(cloud);
        for (int i = 0; i < n; ++i) {
            const PointCloudPoint& p = cloud.CloudPoints[static_cast<size_t>(i)];
            WidenExtent(cloud.MinPoint, cloud.MaxPoint, p.X, p.Y, p.Z);
            WidenExtent(body.MinPoint, body.MaxPoint, p.X, p.Y, p.Z);
        }
    }
    if (!body.Triangles.Triangles.empty()) {
        TriangleData& mesh = body.Triangles;
        resetExtent(mesh.MinPoint, mesh.MaxPoint);
        for (const TriangleRecord& t : mesh.Triangles)
            for (const Vector3& v : t.Vertices) {
                WidenExtent(mesh.MinPoint, mesh.MaxPoint, v.X, v.Y, v.Z);
                WidenExtent(body.MinPoint, body.MaxPoint, v.X, v.Y, v.Z);
            }
    }
    // Only when both exist; otherwise the point list's cloud-extent records keep their earlier
    // values.
    if (body.Points && body.PointCloud) {
        body.Points->CloudMinPoint = body.PointCloud->MinPoint;
        body.Points->CloudMaxPoint = body.PointCloud->MaxPoint;
    }
    body.BodyModified = now();
}

void RefreshBodyExtents(TBodyRecord& body)
{
    // UpdateBodyExtents stamps BodyModified; the saved value is written back so a mere refresh
    // leaves the time stamp unchanged.
    const double modified = body.BodyModified;
    UpdateBodyExtents(body);
    body.BodyModified = modified;
}

void UpdateTriangleNormals(TriangleData& mesh)
{
    // The normal is zeroed before the fit, so a triangle for which PlaneNormalFromPoints fails
    // keeps a zero normal.
    for (TriangleRecord& t : mesh.Triangles) {
        t.Normal = Vector3{};
        Vector3 n;
        if (PlaneNormalFromPoints(t.Vertices[0], t.Vertices[1], t.Vertices[2], n, true))
            t.Normal = n;
    }
    // The corners come from the extent already stored in the mesh, which this function does not
    // renew; UpdateBodyExtents renews it.
    BoxCorners(mesh.MinPoint, mesh.MaxPoint, mesh.Corners);
}

int TriangleVerticesToPoints(const TriangleList& triangles, XYZcoordinates& points, double tolerance)
{
    points.clear();
    auto accept = [&](const Vector3& v) {
        ObjectPointRecord p;
        // Numbers run 1, 2, ... in the order vertices are accepted, triangle by triangle and
        // vertex by vertex.
        p.PointNumber = static_cast<int>(points.size()) + 1;
        p.X = v.X;
        p.Y = v.Y;
        p.Z = v.Z;
        points.push_back(p);
    };
    auto closeTo = [&](const Vector3& v, const ObjectPointRecord& p) {
        return Distance3DCoords(v.X, v.Y, v.Z, p.X, p.Y, p.Z) < tolerance;
    };
    // Nothing lies closer than a tolerance of zero or less: every vertex is kept.
    if (!(tolerance > 0.0)) {
        for (const TriangleRecord& t : triangles)
            for (const Vector3& v : t.Vertices)
                accept(v);
        return static_cast<int>(points.size());
    }
    // Accepted points are bucketed in cubes of the tolerance's size, so a vertex is compared only
    // with the points of its own and the 26 neighbouring cubes (the same answer as comparing with
    // every accepted point). Coordinates too far out for whole cube numbers are compared with all.
    struct CubeHash {
        size_t operator()(const std::array<int64_t, 3>& k) const
        {
            // Mixes the three cube numbers into one hash; equal keys always hash alike, which is
            // all the map needs.
            return static_cast<size_t>(k[0] * 73856093LL ^ k[1] * 19349663LL ^ k[2] * 83492791LL);
        }
    };
    std::unordered_map<std::array<int64_t, 3>, std::vector<int>, CubeHash> cubes;
    std::vector<int> farOut;
    // Cube numbers at or beyond this size stay out of the map, which keeps their conversion to
    // int64 inside its range.
    constexpr double Limit = 1e15;
    for (const TriangleRecord& t : triangles) {
        for (const Vector3& v : t.Vertices) {
            // Two points closer than the tolerance differ by less than one cube in each axis, so
            // their cube numbers differ by at most 1. Example: tolerance 0.5, x 1.2 gives cube 2
            // and x 0.9 gives cube 1, neighbours.
            const double cx = std::floor(v.X / tolerance);
            const double cy = std::floor(v.Y / tolerance);
            const double cz = std::floor(v.Z / tolerance);
            const bool inRange = std::abs(cx) < Limit && std::abs(cy) < Limit && std::abs(cz) < Limit;
            bool duplicate = false;
            // Points accepted outside the range sit in no cube, so every vertex, in range or not,
            // is checked against them.
            for (const int i : farOut)
                if (closeTo(v, points[static_cast<size_t>(i)])) {
                    duplicate = true;
                    break;
                }
            if (!inRange) {
                for (size_t i = 0; i < points.size() && !duplicate; ++i)
                    duplicate = closeTo(v, points[i]);
            } else {
                const std::array<int64_t, 3> key{static_cast<int64_t>(cx), static_cast<int64_t>(cy),
                                                 static_cast<int64_t>(cz)};
                for (int64_t i = -1; i <= 1 && !duplicate; ++i)
                    for (int64_t j = -1; j <= 1 && !duplicate; ++j)
                        for (int64_t k = -1; k <= 1 && !duplicate; ++k) {
                            const auto it = cubes.find({key[0] + i, key[1] + j, key[2] + k});
                            if (it == cubes.end())
                                continue;
                            for (const int index : it->second)
                                if (closeTo(v, points[static_cast<size_t>(index)])) {
                                    duplicate = true;
                                    break;
                                }
                        }
            }
            if (duplicate)
                continue;
            const int index = static_cast<int>(points.size());
            accept(v);
            // The new point goes into its cube, or into farOut when its cube numbers are out of
            // range, where later vertices will find it.
            if (inRange)
                cubes[{static_cast<int64_t>(cx), static_cast<int64_t>(cy), static_cast<int64_t>(cz)}].push_back(index);
            else
                farOut.push_back(index);
        }
    }
    return static_cast<int>(points.size());
}

// ---- Body list -----------------------------------------------------------------------------------

TBodyStructure::TBodyStructure(Ownership ownership)
    : ownership_(ownership)
{
}

// Clear runs first, so a referencing list lets go of its bodies through release before the base
// list is destroyed.
TBodyStructure::~TBodyStructure()
{
    Clear();
}

// The counter advances before the first try: with the counter at 0 and "Object1" taken, the result
// is "Object2" and the counter ends at 2.
QString TBodyStructure::generatedName()
{
    // Taken names are skipped: a generated name that met an existing body left the new one unlisted.
    QString name = QStringLiteral("Object") + QString::number(++BodyNameCounter);
    while (IndexOf(name) >= 0)
        name = QStringLiteral("Object") + QString::number(++BodyNameCounter);
    return name;
}

TBodyRecord* TBodyStructure::NewBody(const QString& name)
{
    // A taken name gives nil: a body handed back outside every list would belong to nobody.
    if (!name.isEmpty() && IndexOf(name) >= 0)
        return nullptr;
    if (!OwnsItsBodies())
        return nullptr;
    // Both checks above also guard this local pointer: AddBody leaves the body with the caller
    // when it does not add it, and the unique_ptr would then free it at return while created still
    // pointed at it.
    auto body = std::make_unique<TBodyRecord>();
    TBodyRecord* created = body.get();
    AddBody(body, name, false);
    return created;
}

// body is moved into the list only on the adding path; on every other return the caller still owns
// it. With force set, a taken name gets a second entry under the same key.
int TBodyStructure::AddBody(std::unique_ptr<TBodyRecord>& body, const QString& name, bool force)
{
    if (!body || !OwnsItsBodies())
        return -1;
    const QString key = name.isEmpty() ? generatedName() : name;
    const int existing = IndexOf(key);
    if (!force && existing >= 0)
        return existing;
    // Body is set to the key, so the record's name matches its entry even when the name was
    // generated.
    body->Body = key;
    body->BodyActive = true;
    body->Listed = true;
    return Add(key, std::move(body));
}

int TBodyStructure::AddBodyReference(TBodyRecord* body, const QString& name, bool force)
{
    if (!body || OwnsItsBodies())
        return -1;
    // A selection must not rename or switch on a body that its owner keeps under another name.
    const QString key = name.isEmpty() ? body->Body : name;
    const int existing = IndexOf(key);
    if (!force && existing >= 0)
        return existing;
    // The unique_ptr only fits the record into the list's storage; DeleteBody, TakeBody and Clear
    // release it again in this mode, and MoveBody puts it back in.
    return Add(key, std::unique_ptr<TBodyRecord>(body));
}

int TBodyStructure::GetBodyByIndex(int index, TBodyRecord*& body) const
{
    if (!IsValidIndex(index))
        return -1;
    body = Object(index);
    return index;
}

int TBodyStructure::GetBody(const QString& name, TBodyRecord*& body) const
{
    // Set to nil first, so a name not found leaves no stale body behind.
    body = nullptr;
    const int index = IndexOf(name);
    if (index >= 0)
        body = Object(index);
    return index;
}

TBodyRecord* TBodyStructure::BodyOrNew(const QString& name, bool* created)
{
    TBodyRecord* body = nullptr;
    const bool found = GetBody(name, body) >= 0;
    if (!found)
        body = NewBody(name);
    // created is true only when the name was absent and NewBody made a body, which it never does
    // in a referencing list.
    if (created)
        *created = !found && body;
    return body;
}

bool TBodyStructure::DeleteBody(int index)
{
    if (!IsValidIndex(index))
        return false;
    // Freed, not emptied and left: an orphan leaks, and emptying a referenced body loses its data.
    std::unique_ptr<TBodyRecord> body = Take(index);
    // In a referencing list the record is released from the unique_ptr so it outlives this scope
    // for its owner.
    if (!OwnsItsBodies())
        (void)body.release();
    return true;
}

std::unique_ptr<TBodyRecord> TBodyStructure::TakeBody(int index)
{
    std::unique_ptr<TBodyRecord> body = Take(index);
    // The same release as in DeleteBody; the caller of a referencing list gets nil, never a body
    // it would then free.
    if (!OwnsItsBodies()) {
        (void)body.release();
        return nullptr;
    }
    return body;
}

void TBodyStructure::Clear()
{
    // Each entry of a referencing list is taken from the end and released, so the base Clear finds
    // nothing left to free.
    if (!OwnsItsBodies())
        while (Count() > 0)
            (void)Take(Count() - 1).release();
    TKeyedList<TBodyRecord>::Clear();
}

bool TBodyStructure::MoveBody(int from, int to)
{
    if (!IsValidIndex(from))
        return false;
    // The key is saved first because Take removes it along with the entry.
    const QString key = Key(from);
    // Take frees nothing: in a referencing list the record only changes its place as well.
    std::unique_ptr<TBodyRecord> body = Take(from);
    Insert(to, key, std::move(body));
    return true;
}

void TBodyStructure::RenameBody(int index, const QString& name)
{
    // Key and Body are set together so the record's name keeps matching its entry.
    SetKey(index, name);
    if (TBodyRecord* body = Object(index))
        body->Body = name;
}

QString TBodyStructure::RenameBodyToNewName(int index)
{
    // generatedName returns a name that no entry holds at this moment, so the renamed entry cannot
    // clash with another.
    const QString name = generatedName();
    RenameBody(index, name);
    return name;
}
