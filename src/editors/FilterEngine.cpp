/*
 * Reads filter rows into criteria and tests image points, object points, triangles and images
 * against them. ReadFilterRows turns each row's texts into a numeric range under its row rule.
 * ApplyFirstOrRule then fixes the first active combinator. Each filter fills a value array indexed
 * by criterion and folds the active criteria over it in row order. A counting pass (apply false)
 * only counts hits and may be stopped through the progress callback. An applying pass switches,
 * replaces or deletes the hits in place, compacting the lists.
 */
#include "FilterEngine.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "ProgramState.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "Units.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace {

// Counting passes report progress only at items 0, 65536, 131072 and so on.
constexpr long long ProgressStep = 65536;

// Integer and code texts are read as whole numbers; length, area and angle texts are read with a
// unit, comma decimals allowed. Switch rows carry no value, succeed and leave value untouched.
bool readValue(const QString& text, FilterValueKind kind, int lengthUnit, int angleUnit, double& value)
{
    switch (kind) {
    case FilterValueKind::Integer:
    case FilterValueKind::Code: {
        int n = 0;
        if (!TextToInt(text.trimmed(), n))
            return false;
        value = n;
        return true;
    }
    case FilterValueKind::Length:
        return ParseValueUnit(CommaToPoint(text), LengthFamily, lengthUnit, value);
    case FilterValueKind::Area:
        // Area limits are typed in the area unit that belongs to the length unit (m² for m).
        return ParseValueUnit(CommaToPoint(text), AreaFamily, lengthUnit, value);
    case FilterValueKind::Angle:
        return ParseValueUnit(CommaToPoint(text), AngleFamily, angleUnit, value);
    case FilterValueKind::Switch:
        return true;
    }
    return false;
}

bool inLimits(const FilterRowRule& rule, double value)
{
    // A rule whose Min and Max are both zero sets no limits, so every value passes.
    if (rule.Min == 0.0 && rule.Max == 0.0)
        return true;
    return value >= rule.Min && value <= rule.Max;
}

TDateTime now()
{
    // The current local date and time, used to stamp a body as changed.
    return EncodeDateTime(QDate::currentDate(), QTime::currentTime());
}

// The active criteria in row order: what an item test walks.
struct ActiveList {
    std::array<int, 16> Index{};
    int Count = 0;
    explicit ActiveList(const FilterCriteria& criteria)
    {
        // Keeps at most 16 active criteria; any further active rows are never tested.
        for (int i = 0; i < int(criteria.size()) && Count < int(Index.size()); ++i)
            if (criteria[size_t(i)].Active)
                Index[size_t(Count++)] = i;
    }
    // Linear search, used to skip working out a derived value when its criterion is off.
    bool Has(int criterion) const
    {
        for (int k = 0; k < Count; ++k)
            if (Index[size_t(k)] == criterion)
                return true;
        return false;
    }
};

inline bool passes(const FilterCriteria& criteria, const ActiveList& active, const double* values)
{
    // Folds left to right with no precedence. A true And match, a false Or and a true Not give
    // (true and true) or false, then and not true, which is false.
    bool result = true;
    for (int k = 0; k < active.Count; ++k) {
        const int i = active.Index[size_t(k)];
        const FilterElement& c = criteria[size_t(i)];
        const double v = values[i];
        const bool match = c.FromValue <= v && v <= c.ToValue;
        switch (c.Combinator) {
        case FilterOr: result = result || match; break;
        case FilterNot: result = result && !match; break;
        default: result = result && match; break;
        }
    }
    return result;
}

bool report(const FilterProgress& progress, long long done, long long total)
{
    // With no callback the run goes on; a callback returning false stops it.
    return !progress || progress(done, total);
}

const FilterElement* newValue(const FilterCriteria& criteria, int i)
{
    // A criterion index beyond the rows gives no new value, as does an inactive row.
    if (size_t(i) >= criteria.size())
        return nullptr;
    const FilterElement& c = criteria[size_t(i)];
    return c.Active && c.HasNewValue ? &c : nullptr;
}

}  // namespace

// ---- Reading -----------------------------------------------------------------------------------

FilterReadResult ReadFilterRows(const std::vector<FilterRowInput>& rows, const std::vector<FilterRowRule>& rules,
                                int lengthUnit, int angleUnit, FilterCriteria& criteria)
{
    // Every criterion starts from defaults, one per row; rows without a rule use the default rule.
    criteria.assign(rows.size(), FilterElement{});
    FilterReadResult result;
    for (size_t i = 0; i < rows.size(); ++i) {
        const FilterRowInput& row = rows[i];
        const FilterRowRule rule = i < rules.size() ? rules[i] : FilterRowRule{};
        FilterElement& c = criteria[i];
        c.Active = row.Active;
        // Combinators outside 0..2 are clamped to the nearest end.
        c.Combinator = std::uint8_t(std::clamp(row.Combinator, 0, 2));
        // Rows are skipped when inactive without ReadAlways, when they are switches, or when an
        // earlier row failed, so only the first bad field is reported.
        if ((!c.Active && !rule.ReadAlways) || !result.Ok() || rule.Kind == FilterValueKind::Switch)
            continue;
        double from = 0.0;
        double to = 0.0;
        if (!readValue(row.From, rule.Kind, lengthUnit, angleUnit, from) || (rule.RangedLimits && !inLimits(rule, from))) {
            // The result names the row and the field: 0 for From, 1 for To. The row keeps its
            // defaults.
            result = {int(i), 0};
            continue;
        }
        if (!readValue(row.To, rule.Kind, lengthUnit, angleUnit, to) || (rule.RangedLimits && !inLimits(rule, to))) {
            result = {int(i), 1};
            continue;
        }
        c.FromValue = from;
        c.ToValue = to;
        // A code range given backwards collapses to its start: From 5, To 3 becomes 5..5.
        if (rule.Kind == FilterValueKind::Code && to < from)
            c.ToValue = from;
        if (rule.HasNewValue && !row.NewValue.trimmed().isEmpty()) {
            double value = 0.0;
            const FilterValueKind kind = rule.Kind == FilterValueKind::Code ? FilterValueKind::Code : rule.Kind;
            // A new value is kept only if it reads. Non-code values must also lie within the
            // rule's limits, which pass everything when both are zero.
            c.HasNewValue = readValue(row.NewValue, kind, lengthUnit, angleUnit, value) &&
                            (kind == FilterValueKind::Code || inLimits(rule, value));
            if (c.HasNewValue)
                c.NewValue = value;
        }
    }
    ApplyFirstOrRule(criteria);
    return result;
}

void ApplyFirstOrRule(FilterCriteria& criteria)
{
    // The fold starts from true, so an Or as the first active criterion would let every item pass.
    // It is turned into an And, and later criteria keep theirs.
    for (FilterElement& c : criteria)
        if (c.Active) {
            if (c.Combinator == FilterOr)
                c.Combinator = FilterAnd;
            break;
        }
    // Inactive rows are marked as matched and lose any new value, so newValue never offers one.
    for (FilterElement& c : criteria) {
        c.Match = !c.Active;
        c.HasNewValue = c.HasNewValue && c.Active;
    }
}

const std::vector<FilterRowRule>& ImagePointRowRules()
{
    using K = FilterValueKind;
    // Sigma and radius limits read without a range; 0 .. 1e30 is their hint and the sigmas' new-value range.
    static const std::vector<FilterRowRule> rules = {
        {K::Integer}, {K::Length}, {K::Length}, {K::Length, 0, 1e30, true, false, false},
        {K::Length, 0, 1e30, true, false, false}, {K::Code, 0, 0, true, true}, {K::Length, 0, 1e30, false, false, false},
        {K::Switch}};
    return rules;
}

const std::vector<FilterRowRule>& ObjectPointRowRules()
{
    using K = FilterValueKind;
    // As on the image-point page: sigma and distance limits without a range.
    static const std::vector<FilterRowRule> rules = {
        {K::Integer}, {K::Length}, {K::Length}, {K::Length},
        {K::Length, 0, 1e30, true, false, false}, {K::Length, 0, 1e30, true, false, false},
        {K::Length, 0, 1e30, true, false, false}, {K::Code, 0, 0, true}, {K::Length, 0, 1e30, false, false, false}};
    return rules;
}

const std::vector<FilterRowRule>& TriangleRowRules()
{
    using K = FilterValueKind;
    // Area and lengths are limited to 0..1e30 and the smallest angle to 0..pi; the normal angle
    // row has no limits.
    static const std::vector<FilterRowRule> rules = {
        {K::Area, 0, 1e30}, {K::Length, 0, 1e30}, {K::Length, 0, 1e30}, {K::Angle, 0, std::numbers::pi}, {K::Angle}};
    return rules;
}

const std::vector<FilterRowRule>& ImageRowRules()
{
    // Four switch rows: ReadFilterRows takes only their Active and Combinator, and ImagePasses
    // sets their range.
    static const std::vector<FilterRowRule> rules(4, FilterRowRule{FilterValueKind::Switch});
    return rules;
}

// ---- Testing -----------------------------------------------------------------------------------

bool FilterPasses(const FilterCriteria& criteria, const double* values)
{
    // The active list is rebuilt on every call.
    return passes(criteria, ActiveList(criteria), values);
}

TriangleMeasures MeasureTriangle(const TriangleRecord& t, int axis)
{
    // Axis 0 compares the normal with Z, 1 with Y, 2 with X; 3 is the zero vector. Other axis
    // values are clamped to 0..3.
    static const std::array<Vector3, 4> referenceAxes = {Vector3{0, 0, 1}, Vector3{0, 1, 0}, Vector3{1, 0, 0},
                                                         Vector3{0, 0, 0}};
    const Vector3& a = t.Vertices[0];
    const Vector3& b = t.Vertices[1];
    const Vector3& c = t.Vertices[2];
    auto sub = [](const Vector3& p, const Vector3& q) { return Vector3{p.X - q.X, p.Y - q.Y, p.Z - q.Z}; };
    const Vector3 ab = sub(b, a);
    const Vector3 ac = sub(c, a);
    const Vector3 bc = sub(c, b);
    Vector3 cross;
    Vector3Cross(ab, ac, cross);
    TriangleMeasures m;
    // Half the length of the edge cross product is the area; for legs of 3 and 4 at a right angle
    // it is 6.
    m.Area = Vector3Length(cross) / 2.0;
    const double sides[3] = {Vector3Length(ab), Vector3Length(bc), Vector3Length(ac)};
    m.Shortest = 1e30;
    m.Longest = 0.0;
    for (double s : sides) {
        m.Shortest = std::min(m.Shortest, s);
        m.Longest = std::max(m.Longest, s);
    }
    // The angle at a corner; 0 when a side of it has no length.
    auto corner = [](const Vector3& u, const Vector3& v) {
        const double lu = Vector3Length(u);
        const double lv = Vector3Length(v);
        if (lu <= 0.0 || lv <= 0.0)
            return 0.0;
        // The cosine is clamped to -1..1 so rounding cannot push acos out of its domain.
        return std::acos(std::clamp(Vector3Dot(u, v) / (lu * lv), -1.0, 1.0));
    };
    m.SmallestAngle = std::min({corner(ab, ac), corner(bc, sub(a, b)), corner(sub(a, c), sub(b, c))});
    const Vector3& reference = referenceAxes[size_t(std::clamp(axis, 0, 3))];
    double ln = 0.0;
    double lr = 0.0;
    m.NormalAngle = Vector3Angle(t.Normal, reference, ln, lr);
    return m;
}

// ---- Image points ------------------------------------------------------------------------------

long long FilterImagePoints(TImageRecord& image, const FilterCriteria& criteria, FilterAction action, bool apply,
                            const FilterProgress& progress)
{
    // An image without a point list has nothing to count or change.
    if (!image.ImagePoints)
        return 0;
    TCoordinateListXY& list = *image.ImagePoints;
    const ActiveList active(criteria);
    const double xh = image.Orientation.Interior.Xh;
    const double yh = image.Orientation.Interior.Yh;
    // The radius is the distance from the principal point (Xh, Yh), worked out only when its
    // criterion is active.
    const bool radius = active.Has(ipRadius);
    const FilterElement* newSX = newValue(criteria, ipSigmaX);
    const FilterElement* newSY = newValue(criteria, ipSigmaY);
    const FilterElement* newCode = newValue(criteria, ipCode);
    const long long total = static_cast<long long>(list.Points.size());
    long long count = 0;
    size_t kept = 0;
    double values[ImagePointCriterionCount] = {};
    for (size_t i = 0; i < list.Points.size(); ++i) {
        // Only counting passes can be stopped; they then return -1 and nothing has been changed.
        if (!apply && (i % ProgressStep) == 0 && !report(progress, static_cast<long long>(i), total))
            return -1;
        ImagePointRecord& p = list.Points[i];
        values[ipNumber] = p.PointNumber;
        values[ipX] = p.X;
        values[ipY] = p.Y;
        values[ipSigmaX] = p.SX;
        values[ipSigmaY] = p.SY;
        values[ipCode] = p.PointCode;
        if (radius)
            values[ipRadius] = std::hypot(p.X - xh, p.Y - yh);
        const bool hit = passes(criteria, active, values);
        if (hit)
            ++count;
        if (apply && hit) {
            switch (action) {
            case FilterAction::Activate: p.PointOff = 0; break;
            case FilterAction::Deactivate: p.PointOff = 1; break;
            case FilterAction::Replace:
                if (newSX)
                    p.SX = newSX->NewValue;
                if (newSY)
                    p.SY = newSY->NewValue;
                if (newCode)
                    p.PointCode = int(std::trunc(newCode->NewValue));
                break;
            // A deleted hit skips the copy below and so is not kept.
            case FilterAction::Delete: continue;
            }
        }
        if (action == FilterAction::Delete && apply) {
            // In-place compaction: with points a, b, c and b deleted, a stays at 0, c moves to 1,
            // and the list is cut to 2.
            if (kept != i)
                list.Points[kept] = p;
            ++kept;
        }
    }
    // After a deletion the selection is dropped and the point index made stale, since positions
    // have moved.
    if (apply && action == FilterAction::Delete && count > 0) {
        list.Points.resize(kept);
        list.Count = int(kept);
        list.Selected = -1;
        list.InvalidatePointIndex();
    }
    if (apply)
        ComputeResidualRMS(image);
    return count;
}

long long FilterIdenticalPoints(const std::vector<TImageRecord*>& images, FilterAction action, bool apply,
                                const FilterProgress& progress)
{
    std::vector<TImageRecord*> withPoints;
    for (TImageRecord* image : images)
        if (image && image->ImagePoints)
            withPoints.push_back(image);
    if (withPoints.empty())
        return 0;
    // The first image that has points is the reference.
    const XYcoordinates& reference = withPoints.front()->ImagePoints->Points;
    // Candidates: the reference's switched-on numbers, then kept only while every image has them.
    std::unordered_set<int> numbers;
    numbers.reserve(reference.size() * 2);
    for (const ImagePointRecord& p : reference)
        if (p.PointOff == 0)
            numbers.insert(p.PointNumber);
    // Two progress steps per image: one for the intersection pass, one for the marking pass.
    const long long total = static_cast<long long>(withPoints.size()) * 2;
    long long done = 0;
    // The loop stops early once no number is common to every image seen so far.
    for (size_t k = 1; k < withPoints.size() && !numbers.empty(); ++k) {
        if (!apply && !report(progress, done++, total))
            return -1;
        std::unordered_set<int> present;
        present.reserve(withPoints[k]->ImagePoints->Points.size() * 2);
        // In the other images a number counts as present whether its point is switched on or off.
        for (const ImagePointRecord& p : withPoints[k]->ImagePoints->Points)
            if (numbers.count(p.PointNumber))
                present.insert(p.PointNumber);
        numbers.swap(present);
    }
    long long count = 0;
    for (TImageRecord* image : withPoints) {
        if (!apply && !report(progress, done++, total))
            return -1;
        TCoordinateListXY& list = *image->ImagePoints;
        size_t kept = 0;
        long long here = 0;
        for (size_t i = 0; i < list.Points.size(); ++i) {
            ImagePointRecord& p = list.Points[i];
            // Hits are counted per image, so a number shared by three images adds 3.
            const bool hit = numbers.count(p.PointNumber) > 0;
            if (hit)
                ++here;
            if (apply && hit) {
                if (action == FilterAction::Activate)
                    p.PointOff = 0;
                else if (action == FilterAction::Deactivate)
                    p.PointOff = 1;
                else if (action == FilterAction::Delete)
                    continue;
            }
            if (apply && action == FilterAction::Delete) {
                if (kept != i)
                    list.Points[kept] = p;
                ++kept;
            }
        }
        // The list is cut only when this image lost points.
        if (apply && action == FilterAction::Delete && here > 0) {
            list.Points.resize(kept);
            list.Count = int(kept);
            list.Selected = -1;
            list.InvalidatePointIndex();
        }
        count += here;
    }
    return count;
}

// ---- Object points -----------------------------------------------------------------------------

long long FilterObjectPoints(TBodyRecord& body, const FilterCriteria& criteria, FilterAction action, bool apply,
                             const FilterProgress& progress)
{
    if (!body.Points)
        return 0;
    TCoordinateListXYZ& list = *body.Points;
    const ActiveList active(criteria);
    // The distance is taken from the coordinate origin, and only when its criterion is active.
    const bool distance = active.Has(opDistance);
    const FilterElement* newS[3] = {newValue(criteria, opSigmaX), newValue(criteria, opSigmaY),
                                    newValue(criteria, opSigmaZ)};
    const FilterElement* newCode = newValue(criteria, opCode);
    const long long total = static_cast<long long>(list.Points.size());
    long long count = 0;
    size_t kept = 0;
    // Only an applying Delete pass compacts the list.
    const bool compact = apply && action == FilterAction::Delete;
    double values[ObjectPointCriterionCount] = {};
    for (size_t i = 0; i < list.Points.size(); ++i) {
        if (!apply && (i % ProgressStep) == 0 && !report(progress, static_cast<long long>(i), total))
            return -1;
        ObjectPointRecord& p = list.Points[i];
        values[opNumber] = p.PointNumber;
        values[opX] = p.X;
        values[opY] = p.Y;
        values[opZ] = p.Z;
        values[opSigmaX] = p.SX;
        values[opSigmaY] = p.SY;
        values[opSigmaZ] = p.SZ;
        values[opCode] = p.PointCode;
        if (distance)
            values[opDistance] = std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z);
        const bool hit = passes(criteria, active, values);
        if (hit) {
            ++count;
            if (apply) {
                switch (action) {
                case FilterAction::Activate: p.PointOff = 0; break;
                case FilterAction::Deactivate: p.PointOff = 1; break;
                case FilterAction::Replace:
                    if (newS[0])
                        p.SX = newS[0]->NewValue;
                    if (newS[1])
                        p.SY = newS[1]->NewValue;
                    if (newS[2])
                        p.SZ = newS[2]->NewValue;
                    if (newCode)
                        p.PointCode = int(std::trunc(newCode->NewValue));
                    break;
                case FilterAction::Delete: continue;
                }
            }
        }
        if (compact) {
            if (kept != i)
                list.Points[kept] = p;
            ++kept;
        }
    }
    if (apply) {
        if (compact && count > 0) {
            list.Points.resize(kept);
            list.Count = int(kept);
            list.Selected = -1;
            list.InvalidatePointIndex();
            // Deletion can shrink the extent, so the bounds are recomputed from the points that
            // remain.
            UpdateBoundsXYZ(list);
        }
        // Any applying pass stamps the body as changed, even when nothing matched.
        body.BodyModified = now();
    }
    PurgePolygonPoints(body);
    return count;
}

// ---- Triangles ---------------------------------------------------------------------------------

long long FilterTriangles(TBodyRecord& body, const FilterCriteria& criteria, int axis, FilterAction action,
                          bool apply)
{
    TriangleList& triangles = body.Triangles.Triangles;
    const ActiveList active(criteria);
    long long count = 0;
    size_t kept = 0;
    const bool compact = apply && action == FilterAction::Delete;
    double values[TriangleCriterionCount] = {};
    // Triangles have no progress report or abort. Only Delete changes them: the other actions just
    // count.
    for (size_t i = 0; i < triangles.size(); ++i) {
        const TriangleMeasures m = MeasureTriangle(triangles[i], axis);
        values[trArea] = m.Area;
        values[trShortest] = m.Shortest;
        values[trLongest] = m.Longest;
        values[trSmallestAngle] = m.SmallestAngle;
        values[trNormal] = m.NormalAngle;
        const bool hit = passes(criteria, active, values);
        if (hit)
            ++count;
        // Compaction keeps the triangles that did not match.
        if (compact && !hit) {
            if (kept != i)
                triangles[kept] = triangles[i];
            ++kept;
        }
    }
    if (compact && count > 0) {
        triangles.resize(kept);
        body.Triangles.TriangleCount = int(kept);
    }
    return count;
}

// ---- Images ------------------------------------------------------------------------------------

bool ImagePasses(const TImageRecord& image, const FilterCriteria& criteria)
{
    double values[ImageCriterionCount] = {};
    // Each flag becomes 0 or 1 so it can be tested like any other value.
    values[imWindow] = image.Window != nullptr;
    values[imBitmap] = image.Picture != nullptr;
    values[imCoordinates] = image.ImagePoints != nullptr;
    values[imActive] = image.ImageActive;
    // A switch matches when its flag is set: the range 1..1.
    FilterCriteria switches = criteria;
    // A copy is changed so the caller's criteria keep their ranges.
    for (FilterElement& c : switches) {
        c.FromValue = 1.0;
        c.ToValue = 1.0;
    }
    return FilterPasses(switches, values);
}

long long FilterImages(const std::vector<TImageRecord*>& images, const FilterCriteria& criteria, FilterAction action,
                       bool apply)
{
    long long count = 0;
    // Null entries are skipped. Only Activate and Deactivate change an image; other actions only
    // count.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        TImageRecord* image = *it;
        if (!image || !ImagePasses(*image, criteria))
            continue;
        ++count;
        if (apply && action == FilterAction::Activate)
            image->ImageActive = true;
        else if (apply && action == FilterAction::Deactivate)
            image->ImageActive = false;
    }
    return count;
}

long long DeleteFilteredImages(const std::vector<TImageRecord*>& images, const FilterCriteria& criteria, bool apply)
{
    long long count = 0;
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        TImageRecord* image = *it;
        // Images not found in the project list are skipped and not counted.
        const int index = image ? ProjectImages.IndexOfObject(image) : -1;
        if (index < 0 || !ImagePasses(*image, criteria))
            continue;
        ++count;
        if (!apply)
            continue;
        // Every stereo model side, the current image and other references to the image are cleared
        // before its record is deleted.
        for (int m = 0; m < ProjectModels.Count(); ++m)
            if (TModelRecord* model = ProjectModels.Object(m)) {
                if (model->LeftImage == image)
                    model->LeftImage = nullptr;
                if (model->RightImage == image)
                    model->RightImage = nullptr;
            }
        if (CurrentImage == image)
            CurrentImage = nullptr;
        ForgetImageReferences(image);
        DeleteImageRecord(ProjectImages, index);
    }
    // Image memory is updated once, after all deletions.
    if (apply && count > 0)
        UpdateImageMemory(ProjectImages);
    return count;
}

QString FilterQuestion(long long count, const QString& action)
{
    // "\r" separates the lines: 3 matches for "Delete" gives "3 Matches", then "Action: Delete".
    return QString::number(count) + QStringLiteral(" Matches\rAction: ") + action;
}
