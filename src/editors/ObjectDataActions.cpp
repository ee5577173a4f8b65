#include "ObjectDataActions.h"

#include "Bodies.h"
#include "Matrix33.h"
#include "ProgramState.h"
#include "StringUnit.h"

#include <QDate>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <limits>
#include <cmath>

std::unique_ptr<TPolygonList> PolygonClipboard;

namespace {

void dataActionsTouch(TBodyRecord& body)
{
    body.BodyModified = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    if (CurrentProject)
        CurrentProject->Modified = true;
}

std::unique_ptr<TPolygonRecord> dataActionsPolygonCopy(const TPolygonRecord& source, TBodyRecord* owner)
{
    auto copy = std::make_unique<TPolygonRecord>(0, owner, LayoutSettings.Polygon);
    CopyPolygonRecord(source, copy.get());
    copy->Owner = owner;
    return copy;
}

}  // namespace

QStringList BodyPointNumberTexts(const TBodyRecord& body)
{
    QStringList texts;
    if (!body.Points)
        return texts;
    texts.reserve(static_cast<int>(body.Points->Points.size()));
    for (const ObjectPointRecord& p : body.Points->Points)
        texts << QString::number(p.PointNumber);
    return texts;
}

PointNumberArray ParsePolygonPointText(const QString& text, const QStringList& numbers)
{
    const QSet<QString> known(numbers.begin(), numbers.end());
    PointNumberArray result;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int value = 0;
        if (known.contains(piece) && TextToInt(piece, value))
            result.push_back(value);
    }
    return result;
}

QString PolygonPointText(const TPolygonRecord& polygon)
{
    QString text;
    const int n = std::clamp(polygon.PointCount, 0, static_cast<int>(polygon.PointNumbers.size()));
    for (int i = 0; i < n; ++i)
        text += QString::number(polygon.PointNumbers[static_cast<size_t>(i)]) + QLatin1Char(',');
    return text;
}

void SetPolygonPoints(TPolygonRecord& polygon, const PointNumberArray& numbers)
{
    polygon.PointNumbers = numbers;
    polygon.PointCount = static_cast<int>(numbers.size());
}

void CopyPolygonsToClipboard(const std::vector<const TPolygonRecord*>& polygons)
{
    if (!PolygonClipboard)
        PolygonClipboard = std::make_unique<TPolygonList>();
    PolygonClipboard->Clear();
    PolygonClipboard->Current = -1;
    for (auto it = polygons.rbegin(); it != polygons.rend(); ++it)
        if (*it)
            AddPolygon(*PolygonClipboard, dataActionsPolygonCopy(**it, nullptr), true);
}

int PastePolygons(TBodyRecord& body)
{
    if (!PolygonClipboard)
        return 0;
    if (!body.Polygons)
        body.Polygons = std::make_unique<TPolygonList>();
    // Copies first: the clipboard is never the body's own list, but its records are read only once.
    std::vector<std::unique_ptr<TPolygonRecord>> copies;
    for (int i = PolygonClipboard->Count() - 1; i >= 0; --i)
        if (const TPolygonRecord* p = PolygonClipboard->Object(i))
            copies.push_back(dataActionsPolygonCopy(*p, &body));
    const int pasted = static_cast<int>(copies.size());
    for (auto& copy : copies)
        AddPolygon(*body.Polygons, std::move(copy), true);
    body.Polygons->Current = -1;
    dataActionsTouch(body);
    return pasted;
}

int DeletePolygons(TBodyRecord& body, const std::vector<const TPolygonRecord*>& polygons)
{
    if (!body.Polygons)
        return 0;
    TPolygonList& list = *body.Polygons;
    const TPolygonRecord* current = list.IsValidIndex(list.Current) ? list.Object(list.Current) : nullptr;
    int deleted = 0;
    for (const TPolygonRecord* p : polygons) {
        const int index = list.IndexOfObject(p);
        if (index < 0)
            continue;
        if (p == current)
            current = nullptr;
        DeletePolygon(list, index);
        ++deleted;
    }
    list.Current = current ? list.IndexOfObject(current) : -1;
    if (deleted > 0)
        dataActionsTouch(body);
    return deleted;
}

int ReducePointCloud(TPointCloud& cloud, double factor)
{
    // A negative factor gives a negative step, which would keep no point at all: refused like 0.
    if (!std::isfinite(factor) || factor <= 0.0)
        return -1;
    const long long n = CloudPointsInUse(cloud);
    // Halves go to the even neighbour, as the default floating-point rounding does.
    const double exact = std::nearbyint(static_cast<double>(n) * (1.0 / factor));
    // A step past n keeps no point; a tiny factor makes one past every integer type, so it is
    // capped before the conversion.
    long long step = exact <= static_cast<double>(n) ? static_cast<long long>(exact) : n + 1;
    if (step < 1)
        step = 1;
    const long long keep = n / step;
    // A factor below about 1 steps past n: no point would be kept and the cloud emptied, so refused.
    if (keep < 1)
        return -1;
    PointCloudArray& points = cloud.CloudPoints;
    // In place: position k * step is never before k.
    long long taken = 0;
    for (long long position = 0; position < n && taken < keep; position += step)
        points[static_cast<size_t>(taken++)] = points[static_cast<size_t>(position)];
    points.resize(static_cast<size_t>(taken));
    points.shrink_to_fit();
    cloud.CloudCount = static_cast<int>(taken);
    // Unmarked, the save kept the cloud's old side file and the thinned points came back on the next open.
    cloud.CloudModified = 1;
    cloud.InvalidateRasterIndex();
    return static_cast<int>(taken);
}

int ReduceObjectCloud(TBodyRecord& body, const QString& factorText)
{
    double factor = 0.0;
    if (!body.PointCloud || !TypedTextToFloat(factorText, factor))
        return -1;
    const int kept = ReducePointCloud(*body.PointCloud, factor);
    // The project is marked, so that closing asks before the thinned cloud is lost unsaved; the
    // object's modified time stays.
    if (kept >= 0 && CurrentProject)
        CurrentProject->Modified = true;
    return kept;
}

int ReverseTriangles(TriangleData& mesh, const std::vector<int>& numbers)
{
    int reversed = 0;
    for (const int number : numbers) {
        if (number < 1 || number > static_cast<int>(mesh.Triangles.size()))
            continue;
        TriangleRecord& t = mesh.Triangles[static_cast<size_t>(number - 1)];
        std::swap(t.Vertices[0], t.Vertices[2]);
        t.Normal = Vector3{-t.Normal.X, -t.Normal.Y, -t.Normal.Z};
        ++reversed;
    }
    return reversed;
}

int DeleteTriangles(TriangleData& mesh, const std::vector<int>& numbers)
{
    const size_t n = mesh.Triangles.size();
    std::vector<char> gone(n, 0);
    for (const int number : numbers)
        if (number >= 1 && static_cast<size_t>(number) <= n)
            gone[static_cast<size_t>(number - 1)] = 1;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (!gone[i])
            mesh.Triangles[kept++] = mesh.Triangles[i];
    mesh.Triangles.resize(kept);
    mesh.TriangleCount = static_cast<int>(kept);
    return static_cast<int>(n - kept);
}

int PointsFromTriangles(const TBodyRecord& source, TBodyRecord& target, double minDistance, bool append)
{
    XYZcoordinates made;
    TriangleVerticesToPoints(source.Triangles.Triangles, made, minDistance);
    if (!target.Points)
        target.Points = std::make_unique<TCoordinateListXYZ>(&target);
    TCoordinateListXYZ& list = *target.Points;
    if (!append) {
        list.Points = std::move(made);
        list.Count = static_cast<int>(list.Points.size());
        list.InvalidatePointIndex();
        UpdateBoundsXYZ(list);
        return list.Count;
    }
    int highest = 0;
    for (const ObjectPointRecord& p : list.Points)
        highest = std::max(highest, p.PointNumber);
    // Numbers on from the highest must stay point numbers: past 2147483647 they had turned negative.
    if (made.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - highest))
        return -1;
    list.Points.reserve(list.Points.size() + made.size());
    for (ObjectPointRecord& p : made) {
        p.PointNumber += highest;
        list.Points.push_back(p);
    }
    list.Count = static_cast<int>(list.Points.size());
    list.InvalidatePointIndex();
    UpdateBoundsXYZ(list);
    return static_cast<int>(made.size());
}
