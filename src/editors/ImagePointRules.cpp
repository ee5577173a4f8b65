/*
 * Holds the record-level work behind the image point page, the point editor, the image coordinate
 * transformation and the interest point and contour pages, as free functions on an image's lists.
 * PointCellValue turns a point and a column into a numeric key, and PointCellText formats it, both
 * driven by a TPointDisplay that MakePointDisplay builds once per fill. The list operations take
 * point indices, not view rows. DeletePointsAt and PastePoints change the point vector directly
 * and then call InvalidatePointIndex. TransformImageCoordinates converts a snapshot of its source
 * list and adds the results to the image's point list.
 */
#include "ImagePointRules.h"

#include "CameraModel.h"
#include "CameraRecord.h"
#include "Contour.h"
#include "ImageRecord.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Transform2D.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// In pixel mode these columns are divided by Px: x', sx', r', dr', dx' and xc.
bool isXColumn(int column)
{
    return column == 1 || column == 4 || column == 6 || column == 7 || column == 8 || column == 10;
}
// In pixel mode these columns are divided by Py: y', sy', dy' and yc.
bool isYColumn(int column)
{
    return column == 2 || column == 5 || column == 9 || column == 11;
}

}  // namespace

TPointDisplay MakePointDisplay(const TImageRecord& image, bool pixel, bool distortion)
{
    TPointDisplay d;
    const InteriorOrientation& io = image.Orientation.Interior;
    d.Pixel = pixel;
    d.Distortion = distortion;
    // Keeping the divisor positive means PointCellValue never divides by zero or flips a sign in
    // pixel mode.
    d.Px = io.Px > 0 ? io.Px : 1.0;
    d.Py = io.Py > 0 ? io.Py : 1.0;
    d.Xh = io.Xh;
    d.Yh = io.Yh;
    // The display points into the image record, so it must be rebuilt by a new Fill whenever the
    // record changes or goes away.
    d.Interior = &io;
    // The corrections and decimal count are read from the layout settings when the display is
    // built. A change to the settings shows only after the next fill.
    d.Corrections = LayoutSettings.ImageCorrections;
    d.Decimals = LayoutSettings.DecimalsImage;
    return d;
}

double PointCellValue(const ImagePointRecord& p, int column, const TPointDisplay& d)
{
    double v = 0;
    switch (column) {
    // Number and code return before the pixel scaling below, so they are never divided.
    case 0: return p.PointNumber;
    case 1: v = p.X; break;
    case 2: v = p.Y; break;
    case 3: return p.PointCode;
    case 4: v = p.SX; break;
    case 5: v = p.SY; break;
    default: {
        // Columns 6 to 11 need both the distortion switch and an interior orientation. Anything
        // else, including columns above 11, yields 0.
        if (!d.Distortion || !d.Interior || column > 11)
            return 0;
        ImagePointRecord c;
        InteriorOrientation io = *d.Interior;  // the correction may adjust its copy
        CorrectDistortion(p, c, io, d.Corrections);
        // dx and dy are what the correction removed: the observed offset from the principal point
        // minus the corrected coordinate. For example, X 10.0, Xh 0.5 and corrected x 9.4 give dx
        // 0.1.
        const double dx = p.X - d.Xh - c.X;
        const double dy = p.Y - d.Yh - c.Y;
        switch (column) {
        // r' is the radial distance of the uncorrected point from the principal point.
        case 6: v = std::hypot(p.X - d.Xh, p.Y - d.Yh); break;
        case 7: v = std::hypot(dx, dy); break;
        case 8: v = dx; break;
        case 9: v = dy; break;
        case 10: v = c.X; break;
        case 11: v = c.Y; break;
        }
    }
    }
    // Scaling comes after the switch, so one division covers both the coordinate columns and the
    // distortion columns.
    if (d.Pixel) {
        if (isXColumn(column))
            v /= d.Px;
        else if (isYColumn(column))
            v /= d.Py;
    }
    return v;
}

QString PointCellText(const ImagePointRecord& p, int column, const TPointDisplay& d)
{
    // Number and code are shown as plain integers without the decimal formatting.
    if (column == 0 || column == 3)
        return QString::number(column == 0 ? p.PointNumber : p.PointCode);
    const double v = PointCellValue(p, column, d);
    // Standard deviations get two more decimals than the coordinates.
    if (column == 4 || column == 5)
        return FloatToText(10, d.Decimals + 2, v).trimmed();
    // dr', dx' and dy' are small, so they are shown in exponent notation with 4 decimals.
    if (column >= 7 && column <= 9)
        return QString::number(v, 'E', 4);
    // Coordinates get width 12 and the other columns width 10. Trimming removes the padding that
    // FloatToText adds.
    return FloatToText(column <= 2 ? 12 : 10, d.Decimals, v).trimmed();
}

QString PointColumnCaption(int column, const TPointDisplay& d)
{
    const QString u = d.Pixel ? QStringLiteral("px") : QStringLiteral("mm");
    static const char* names[] = {"Point", "x' [", "y' [", "Code", "sx' [", "sy' [",
                                  "r' [",  "dr' [", "dx' [", "dy' [", "xc [",  "yc ["};
    // Without distortion only columns 0 to 5 have captions, which matches the model's column
    // count.
    if (column < 0 || column > 11 || (column >= 6 && !d.Distortion))
        return {};
    if (column == 0 || column == 3)
        return QString::fromLatin1(names[column]);
    return QString::fromLatin1(names[column]) + u + QLatin1Char(']');
}

std::vector<int> RowsWithRepeatedNumbers(const XYcoordinates& points, const std::vector<int>& rows)
{
    // Counts only the points the given rows show, so a repeated number outside a filtered row set
    // is not counted.
    std::unordered_map<int, int> counts;
    counts.reserve(rows.size());
    for (int index : rows)
        ++counts[points[size_t(index)].PointNumber];
    std::vector<int> result;
    // Every row of a repeated number is returned. For example, numbers [5, 7, 5] give rows 0 and
    // 2.
    for (size_t r = 0; r < rows.size(); ++r)
        if (counts[points[size_t(rows[r])].PointNumber] > 1)
            result.push_back(int(r));
    return result;
}

std::vector<int> RowsInImageFormat(const TImageRecord& image, const std::vector<int>& rows)
{
    std::vector<int> result;
    if (!image.ImagePoints)
        return result;
    const XYcoordinates& points = image.ImagePoints->Points;
    // The result holds positions in rows, so the caller can select them directly in the view's
    // order.
    for (size_t r = 0; r < rows.size(); ++r)
        if (IsInImageFormat(image, points[size_t(rows[r])], 0.0))
            result.push_back(int(r));
    return result;
}

void DeletePointsAt(TCoordinateListXY& list, std::vector<int> indices)
{
    // Marking first and compacting afterwards makes the order and repeats of the indices
    // irrelevant. Indices out of range are ignored.
    std::vector<char> gone(list.Points.size(), 0);
    for (int i : indices)
        if (i >= 0 && size_t(i) < gone.size())
            gone[size_t(i)] = 1;
    // A single compaction pass keeps the surviving points in their order. For example, deleting
    // {1, 3} from [a, b, c, d, e] leaves [a, c, e].
    size_t w = 0;
    for (size_t r = 0; r < list.Points.size(); ++r)
        if (!gone[r])
            list.Points[w++] = list.Points[r];
    list.Points.resize(w);
    list.Count = int(w);
    // A selection index past the new count is cleared, not clamped.
    if (list.Selected >= list.Count)
        list.Selected = -1;
    // Indices have shifted, so any lookup structure the list keeps by index must be rebuilt.
    list.InvalidatePointIndex();
}

void SetPointsActive(TCoordinateListXY& list, const std::vector<int>& indices, bool active)
{
    // Active writes PointOff 0 and inactive writes 1. Indices out of range are skipped.
    for (int i : indices)
        if (i >= 0 && size_t(i) < list.Points.size())
            list.Points[size_t(i)].PointOff = active ? 0 : 1;
}

XYcoordinates CopyPointsReversed(const XYcoordinates& points, const std::vector<int>& indices)
{
    XYcoordinates result;
    result.reserve(indices.size());
    // Walks the indices backwards: [2, 5, 7] yields the points at 7, 5 and 2, in that order.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        if (*it >= 0 && size_t(*it) < points.size())
            result.push_back(points[size_t(*it)]);
    return result;
}

void PastePoints(TImageRecord& image, const XYcoordinates& clipboard)
{
    if (!image.ImagePoints)
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
    TCoordinateListXY& list = *image.ImagePoints;
    // Appended without a number check, so pasted points can repeat numbers already present.
    list.Points.insert(list.Points.end(), clipboard.begin(), clipboard.end());
    list.Count = int(list.Points.size());
    list.InvalidatePointIndex();
}

QString SystemDecimalSeparator()
{
    return QLocale::system().decimalPoint();
}

QString TableNumberText(double value, const QString& decimal)
{
    // The value is rounded to 15 significant digits before the fixed 4-decimal form is taken.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    QString text = QString::number(rounded, 'f', 4);
    // QString::number always writes '.', so swapping it gives the requested separator without
    // group separators.
    text.replace(QLatin1Char('.'), decimal);
    return text;
}

QString PointTableText(const TImageRecord& image, const std::vector<int>& indices, const QString& decimal)
{
    auto real = [&decimal](double v) { return TableNumberText(v, decimal); };
    // The heading and each point line end with a CR.
    QString text = QStringLiteral("Image ") + QString::number(image.ImageNumber) + QStringLiteral("   File name: ") +
                   image.ImageFile + QLatin1Char('\r');
    if (!image.ImagePoints)
        return text;
    const XYcoordinates& points = image.ImagePoints->Points;
    const QChar tab(u'\t');
    // Lines follow the order of the given indices. Indices outside the vector are skipped.
    for (int i : indices) {
        if (i < 0 || size_t(i) >= points.size())
            continue;
        const ImagePointRecord& p = points[size_t(i)];
        text += QString::number(p.PointNumber) + tab + real(p.X) + tab + real(p.Y) + tab + QString::number(p.PointCode) +
                tab + real(p.SX) + tab + real(p.SY) + QLatin1Char('\r');
    }
    return text;
}

int NewPointNumber(const TImageRecord& image)
{
    // Proposes count + 1 without checking whether that number is already taken. The editor reports
    // a taken number.
    return image.ImagePoints ? int(image.ImagePoints->Points.size()) + 1 : 1;
}

bool IsPointNumberTaken(const TCoordinateListXY* list, int number, bool editing, int ownNumber)
{
    // Without a list no number is taken. While editing, the point's own number is always allowed.
    if (!list || (editing && number == ownNumber))
        return false;
    // Any point of the list with that number makes it taken, including the edited point itself
    // when its number has changed.
    return IndexOfPointXY(*list, number) >= 0;
}

std::optional<int> EditorNextFreeNumber(const TCoordinateListXY* list, int number)
{
    // Without a list the proposal is the point's own number unchanged.
    return list ? NextFreePointNumberXY(*list, number) : std::optional<int>(number);
}

uint16_t CorrectionSwitches(const TCorrectionChoice& c)
{
    uint16_t w = 0;
    // All takes the full-term word and ignores the individual boxes, which only count under
    // Selection.
    if (c.All) {
        w = DistortionAll;
    } else {
        if (c.PrincipalPoint)
            w |= DistortionPrincipalPoint;
        if (c.Radial)
            w |= DistortionRadial;
        if (c.Decentring)
            w |= DistortionDecentring;
        if (c.Affinity)
            w |= DistortionAffinity;
    }
    // Angular replaces the radial bit instead of adding to it.
    if (c.Angular) {
        w = uint16_t((w & ~DistortionRadial) | DistortionAngular);
    }
    // LensMap and Spherical add their bits on top of either choice.
    if (c.LensMap)
        w |= DistortionLensMap;
    if (c.Spherical)
        w |= 0x700;
    // "All" passes the word for all terms; the boxes' bits count only with "Selection".
    return c.All ? uint16_t(DistortionAll) : w;
}

void ReadLinearCoefficients(const QString& a, const QString& b, const QString& c, const QString& d,
                            TImageCoordTransform& t)
{
    // Any text that is not a number falls back to the given default. With empty edits, A and C are
    // 0 and B and D are 1, which is the identity.
    auto read = [](const QString& text, double fallback) {
        double v = 0;
        return TypedTextToFloat(text.trimmed(), v) ? v : fallback;
    };
    t.A = read(a, 0.0);
    t.B = read(b, 1.0);
    t.C = read(c, 0.0);
    t.D = read(d, 1.0);
}

bool TransformImageCoordinates(TImageRecord& image, const TImageCoordTransform& t)
{
    // The source is either the selection list or the point list. Results are always written into
    // the point list.
    TCoordinateListXY* source = t.SelectedOnly ? image.SelectedPoints.get() : image.ImagePoints.get();
    if (!source)
        return false;
    // The point list is created when only the selection list exists, so the results have somewhere
    // to go.
    if (!image.ImagePoints)
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
    // Appending into the list being read: only the points present at the start are converted.
    const XYcoordinates start = source->Points;
    // A copy of the interior orientation, shared by all points in the loop, so the distortion
    // calls never change the record's interior orientation.
    InteriorOrientation io = image.Orientation.Interior;
    for (const ImagePointRecord& p : start) {
        ImagePointRecord q = p;
        switch (t.Kind) {
        // The pixel conversions use the image's ImageToPixel transformation forward or inverted.
        case CoordImageToPixel: TransformPointAffine(p, q, image.Orientation.ImageToPixel); break;
        case CoordPixelToImage: TransformPointAffineInverse(p, q, image.Orientation.ImageToPixel); break;
        case CoordSwap:
            q.X = p.Y;
            q.Y = p.X;
            q.SX = p.SY;
            q.SY = p.SX;
            break;
        // Rotation swaps and negates: (3, 4) becomes (4, -3). The deviations are swapped without a
        // sign.
        case CoordRotate:
            q.X = p.Y;
            q.Y = -p.X;
            q.SX = p.SY;
            q.SY = p.SX;
            break;
        // Each axis is scaled and shifted separately. With A = 1 and B = 2, x' 5 becomes 11.
        case CoordLinear:
            q.X = t.A + t.B * p.X;
            q.Y = t.C + t.D * p.Y;
            break;
        // CoordNone leaves the point as read, so only the distortion step below can change it.
        default: break;
        }
        // r starts as q, so with ModelNothing the converted point is stored as it is.
        ImagePointRecord r = q;
        if (t.Model == ModelCorrect)
            CorrectDistortion(q, r, io, t.Switches);
        else if (t.Model == ModelApply)
            ApplyDistortion(q, r, io, t.Switches);
        // Append adds even when the number exists already. Otherwise a point with the same number
        // is overwritten.
        if (t.Append)
            AddPointXY(*image.ImagePoints, r);
        else
            AddOrReplacePointXY(*image.ImagePoints, r);
    }
    return true;
}

int StoreInterestPoints(TImageRecord& image)
{
    // Without interest points the image is left as it is and no point list is created.
    if (image.InterestPoints.empty())
        return 0;
    if (!image.ImagePoints)
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
    for (const InterestPointRecord& ip : image.InterestPoints) {
        ImagePointRecord p;
        // Only number, code and position are taken. The interest point attributes are not carried
        // over.
        SetImagePoint(ip.PointNumber, ip.PointCode, p, ip.X, ip.Y);
        AddOrReplacePointXY(*image.ImagePoints, p);
    }
    // The number of interest points passed, not the number of new point numbers added.
    return int(image.InterestPoints.size());
}

QString InterestPointText(const TImageRecord& image)
{
    QString text;
    for (const InterestPointRecord& ip : image.InterestPoints) {
        // x and y have 4 decimals in width 10. The attributes are integers right-aligned to 10
        // characters, and each line ends with LF.
        text += FloatToText(10, 4, ip.X) + QStringLiteral("  ") + FloatToText(10, 4, ip.Y) + QStringLiteral("  ") +
                QString::number(ip.Attribute1).rightJustified(10) + QStringLiteral("  ") +
                QString::number(ip.Attribute2).rightJustified(10) + QLatin1Char('\n');
    }
    return text;
}

TContour* AddNewContour(TImageRecord& image)
{
    if (!image.Contours)
        image.Contours = std::make_unique<TKeyedList<TContour>>();
    auto contour = std::make_unique<TContour>();
    // The name comes from the count before the add: two existing contours give "Contour 3".
    contour->Name = QStringLiteral("Contour ") + QString::number(image.Contours->Count() + 1);
    TContour* added = contour.get();
    // The name is copied before the contour is moved into the list, which leaves the unique_ptr
    // empty.
    const QString name = contour->Name;
    image.Contours->Add(name, std::move(contour));
    // The raw pointer stays valid after the move because the list now owns the same object.
    image.CurrentContour = added;
    return added;
}

bool DeleteContour(TImageRecord& image, int index)
{
    if (!image.Contours || !image.Contours->IsValidIndex(index))
        return false;
    // The current contour is cleared before the delete, so it never points at a freed contour,
    // even when it was a different one.
    image.CurrentContour = nullptr;
    image.Contours->Delete(index);
    return true;
}

bool RenameContour(TImageRecord& image, int index, const QString& name)
{
    if (!image.Contours || !image.Contours->IsValidIndex(index))
        return false;
    // The object's name and the list key are set together, so a lookup by key finds the contour by
    // its new name.
    image.Contours->Object(index)->Name = name;
    image.Contours->SetKey(index, name);
    return true;
}
