#pragma once
// Bodies (objects): named sets of object points with polygons, an optional point cloud, a triangle
// mesh, point image chips, display styles and a 3D transformation; the lists of bodies and of
// polygons; the grid cells of a mesh's triangle index.
//
// Ownership: a body owns its point list, polygon list, point cloud and point images; a polygon list
// owns its polygons; an owning body list owns its bodies. Copies are deep: a copied body shares
// nothing with its source but the (not owned) texture image.

#include "KeyedList.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PointCloud.h"
#include "PointConversions.h"
#include "Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TBodyRecord;
class TImageRecord;
class TPointImageList;

// ---- Triangle mesh -------------------------------------------------------------------------------

struct TriangleRecord {
    std::array<Vector3, 3> Vertices;
    Vector3 Normal;  // unit normal, zero for a degenerate triangle
};
using TriangleList = std::vector<TriangleRecord>;

// One cell of a mesh's grid index: positions in Triangles of the triangles touching the cell.
struct TQuadPoints {
    int Count = 0;  // kept equal to the length of Indexes
    PointNumberArray Indexes;
};
// Indexed [row][column].
using TQuadGrid = std::vector<std::vector<TQuadPoints>>;

struct TriangleData {
    TriangleList Triangles;
    // Grid index over the mesh in a view plane (built by the triangulation module).
    TQuadGrid TriangleGrid;
    bool GridAllocated = false;
    double GridCellWidth = 0.0;   // set by the caller before building
    double GridCellHeight = 0.0;
    int GridRows = 0;
    int GridColumns = 0;
    ObjectPointRecord MinPoint;   // extent of the mesh
    ObjectPointRecord MaxPoint;
    int TriangleCount = 0;        // the length of Triangles
    std::array<ObjectPointRecord, 8> Corners;  // of the extent box, bottom four then top four
    QString MeshName;             // mesh file of the body
    GraphStyle MeshStyle;
};

// rows x columns empty cells (none for a count below 1).
void CreateQuadGrid(TQuadGrid& grid, int rows, int columns);
// Empties every cell and releases the rows and the grid.
void FreeQuadGrid(TQuadGrid& grid, int rows, int columns);
// Appends the triangle index; Count := the new length.
void AddQuadIndex(TQuadPoints& cell, int index);
bool QuadContainsIndex(const TQuadPoints& cell, int index);

// ---- Polygons ------------------------------------------------------------------------------------

class TPolygonRecord {
public:
    // Active, count zero vertex numbers, open, the given owner and style.
    TPolygonRecord(int count, TBodyRecord* owner, const GraphStyle& style);
    virtual ~TPolygonRecord() = default;
    // Copies go through CopyPolygonRecord.
    TPolygonRecord(const TPolygonRecord&) = delete;
    TPolygonRecord& operator=(const TPolygonRecord&) = delete;

    QString Polygon;               // name, the key in the polygon list
    uint8_t PolygonActive = 1;     // shown and used
    int PointCount = 0;            // vertices in use
    int Copies = 0;                // copies drawn
    int PolygonTag = 0;            // written with the active flag as its sign
    PointNumberArray PointNumbers; // numbers of the owner body's object points
    bool Closing = false;
    double PolygonLength = 0.0;    // 3D length, see UpdatePolygonLength
    double PolygonValue = 0.0;     // carried and copied
    ObjectPointRecord ReferencePoint;
    GraphStyle PolygonStyle;
    TBodyRecord* Owner = nullptr;  // body whose points the numbers refer to; not owned
};

// Polygons keyed by name; the list owns them.
class TPolygonList : public TKeyedList<TPolygonRecord> {
public:
    int Current = -1;  // index of the current polygon (drawn highlighted), -1 none
};

// 0 for a nil target; else every field but Owner, with its own copy of the numbers, and 1.
int CopyPolygonRecord(const TPolygonRecord& source, TPolygonRecord* target);
// Appends the number; PointCount := the new length, returned.
int AddPolygonPoint(TPolygonRecord& polygon, int number);
// Length along the vertices found in the owner's points, closed back to the first found vertex when
// Closing is set and there are more than two vertices. 0 without owner or points. Nothing is stored.
double ComputePolygonLength(const TPolygonRecord& polygon);
// Adds the polygon under its name; an unnamed one gets "Polygon" + the running counter (the counter
// advances on every call, and further while the name is taken). With replace an older polygon of
// the same name is freed. Returns the added polygon (nil for nil).
TPolygonRecord* AddPolygon(TPolygonList& list, std::unique_ptr<TPolygonRecord> polygon, bool replace);
// Frees the polygon at the index and removes its entry; an invalid index is ignored.
void DeletePolygon(TPolygonList& list, int index);
// -1 when the index is outside 0..count-1; else the index, and the polygon.
int GetPolygonByIndex(const TPolygonList& list, int index, TPolygonRecord*& polygon);
// Adds a copy of every polygon of the source (replacing those of the same name); the copies keep
// their owner. False for a nil target.
bool AddPolygons(const TPolygonList& source, TPolygonList* target);

// ---- Body ----------------------------------------------------------------------------------------

// Parameters of a fitted element.
struct ElementBlockRecord {
    ObjectPointRecord ElementPoint;
    uint8_t ElementFlag = 0;
    double Factor1 = 1.0;
    double Factor2 = 1.0;
    uint8_t ElementFlag2 = 0;
    double ElementValue = 0.0;
    Vector3 Vector1;
    Vector3 Vector2;
};

class TBodyRecord : public TPointListOwner {
public:
    // Default transformation, element block and styles (from the layout settings), extents
    // number -1 at zero, active, created and modified now.
    TBodyRecord();
    virtual ~TBodyRecord();
    // Copies go through CopyBodyRecord.
    TBodyRecord(const TBodyRecord&) = delete;
    TBodyRecord& operator=(const TBodyRecord&) = delete;

    QStringList BodyText;          // free text lines of the body
    bool BodyActive = true;        // shown and used
    int BodyTag = 0;               // carried and copied
    TColor BodyColor = 0;
    QString Body;                  // name, the key in the body list
    QString BodyFile;              // file the body came from
    bool Listed = false;           // set when the body was added to a body list
    uint8_t BodyType = 0;          // BodyTypeNames: 0 default, 1 straight line, 2 plane
    ObjectPointRecord MinPoint;    // extent over points, cloud and mesh
    ObjectPointRecord MaxPoint;
    std::array<ObjectPointRecord, 4> ReferencePoints;
    Matrix3x3 BodyRotation;
    std::array<double, 8> BodyTypeParameters{};  // of the line or plane of BodyType
    uint8_t BodySetting = 0;       // format of the file last read into the body (ObjectFormatNames)
    GraphStyle PointStyle;
    std::unique_ptr<TCoordinateListXYZ> Points;  // its Owner is the body
    std::unique_ptr<TPolygonList> Polygons;
    ExteriorOrientation Transformation;  // scale (MeanScale), shift and rotation of the body
    int TransformationTag = 0;     // carried and copied
    ElementBlockRecord ElementBlock;
    std::unique_ptr<TPointCloud> PointCloud;
    TriangleData Triangles;
    std::unique_ptr<TPointImageList> PointImages;
    TImageRecord* BodyTexture = nullptr;  // not owned
    TDateTime BodyCreated = 0.0;
    // BodyModified (inherited) is stamped by every change of Points.
    QString BodyCovariances;       // covariance file
};

// Deep copy into the target (its name, type, reference points, rotation, type parameters, element
// block, time stamps and mesh settings stay): settings and styles, text lines, and own copies of the
// points, polygons (owned by the target), cloud, triangles and point images. 0; 0 for a nil target.
int CopyBodyRecord(const TBodyRecord& source, TBodyRecord* target);
// Removes from every polygon the vertex numbers that Points does not hold; BodyModified := now.
void PurgePolygonPoints(TBodyRecord& body);
// PolygonLength := the sum over consecutive vertex pairs whose points both exist; a closed polygon's
// closing pair last -> first is not added (ComputePolygonLength adds it); returned. 0 for a nil polygon.
double UpdatePolygonLength(const TBodyRecord& body, TPolygonRecord* polygon);
// Extent over points, cloud and mesh (each of the cloud's and mesh's own extents renewed on the
// way); with points and a cloud, the point list's cloud-extent records := the cloud's extent;
// BodyModified := now.
void UpdateBodyExtents(TBodyRecord& body);
// The same extents with BodyModified kept: for showing or opening a body, which changes nothing of it.
void RefreshBodyExtents(TBodyRecord& body);
// Widens the extent from lo to hi (the corners of a body, cloud or mesh) to hold the point.
void WidenExtent(ObjectPointRecord& lo, ObjectPointRecord& hi, double x, double y, double z);

// Normals of every triangle, then the box corners from the mesh's MinPoint and MaxPoint.
void UpdateTriangleNormals(TriangleData& mesh);
// Object points numbered 1, 2, ... at the distinct vertices (a vertex closer than the tolerance to
// an accepted one is dropped); returns their number.
int TriangleVerticesToPoints(const TriangleList& triangles, XYZcoordinates& points, double tolerance);

// ---- Body list -----------------------------------------------------------------------------------

// Bodies keyed by name, unsorted, lookups without regard to letter case. An owning list (the
// project's bodies, the clipboard) frees what it removes; a referencing list (a selection of bodies
// owned elsewhere) never frees a body.
class TBodyStructure : private TKeyedList<TBodyRecord> {
public:
    enum Ownership { OwnsBodies, ReferencesBodies };
    explicit TBodyStructure(Ownership ownership = OwnsBodies);
    ~TBodyStructure() override;
    TBodyStructure(const TBodyStructure&) = delete;
    TBodyStructure& operator=(const TBodyStructure&) = delete;

    using TKeyedList<TBodyRecord>::Count;
    using TKeyedList<TBodyRecord>::IsValidIndex;
    using TKeyedList<TBodyRecord>::Key;
    using TKeyedList<TBodyRecord>::Object;
    using TKeyedList<TBodyRecord>::IndexOf;
    using TKeyedList<TBodyRecord>::Find;
    using TKeyedList<TBodyRecord>::IndexOfObject;

    bool OwnsItsBodies() const { return ownership_ == OwnsBodies; }

    // A new body under the name (generated when empty), added as by AddBody. Nil, and nothing
    // created, when the name is taken or the list only refers to bodies.
    TBodyRecord* NewBody(const QString& name);
    // An empty name becomes "Object" + the running counter (advanced first, and further while the
    // name is taken). When force is set or the name is absent the body goes into the list under it
    // (body is then empty; Body := name, active, Listed) and the new index is returned; otherwise
    // the body stays with the caller and the existing entry's index is returned. -1 (the body stays
    // with the caller) for a nil body or a referencing list.
    int AddBody(std::unique_ptr<TBodyRecord>& body, const QString& name, bool force);
    // A referencing list only (else -1): adds a body owned elsewhere under the name (its own name
    // when empty), unless the name is present and force is not set; the body itself is not changed.
    // The new or the existing entry's index.
    int AddBodyReference(TBodyRecord* body, const QString& name, bool force);
    // -1 when the index is outside 0..count-1; else the index, and the body.
    int GetBodyByIndex(int index, TBodyRecord*& body) const;
    // body := nil, then the first entry of the name; its index or -1.
    int GetBody(const QString& name, TBodyRecord*& body) const;
    // The body of the name, else a new one under it (as by NewBody, so nil when none can be made):
    // the target object of the tools that write into a named object. created: a new one was made.
    TBodyRecord* BodyOrNew(const QString& name, bool* created = nullptr);
    // Removes the entry and, in an owning list, frees the body with everything it owns. False for
    // an invalid index.
    bool DeleteBody(int index);
    // Removes the entry and hands an owned body to the caller (nil in a referencing list).
    std::unique_ptr<TBodyRecord> TakeBody(int index);
    // Removes every entry (freeing the bodies of an owning list).
    void Clear();
    // Renames an entry (and its body); the index must be valid.
    void RenameBody(int index, const QString& name);
    // Renames an entry to the name an unnamed new body would get (a free one); returns that name.
    QString RenameBodyToNewName(int index);
    // Moves the entry at from to the position to (both clamped to the list); the body stays the same
    // record. False for an invalid from.
    bool MoveBody(int from, int to);

private:
    QString generatedName();

    Ownership ownership_;
};

// The running "Polygon" name counter (the next unnamed polygon gets its value + 1).
int PolygonNameCounterValue();
// Back to the start of the "Object" and "Polygon" name counters.
void ResetBodyNameCounters();
