/*
 * Binds the Graphics frame's six value rows to doubles of the current image's orientation or of
 * the simulation point, and keeps an undo record of what those rows wrote. Every image access
 * first looks the pointer up in ProjectImages, so BoundValue, Write and Restore reach only images
 * still listed. Write records, per image and field, the value before the first change and the
 * latest value written. Keep drops the entries the user accepted, and Restore puts back only
 * values nothing else has changed since. The rest sizes the image-point picture, gathers and
 * stamps its marks, and fits the 3D viewport to its extents.
 */
#include "GraphicsFrameModel.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Transform2D.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>

namespace {

TImageRecord* graphicsListedImage(const TImageRecord* image)
{
    // Returns the list's own pointer at the found index, so a pointer to a freed image is compared
    // but never dereferenced.
    if (!image)
        return nullptr;
    const int index = ProjectImages.IndexOfObject(image);
    return index >= 0 ? ProjectImages.Object(index) : nullptr;
}

double* graphicsFieldOf(TImageRecord& image, TDataField field)
{
    InteriorOrientation& i = image.Orientation.Interior;
    ExteriorOrientation& e = image.Orientation.Exterior;
    switch (field) {
    case TDataField::Ck: return &i.Ck;
    case TDataField::Xh: return &i.Xh;
    case TDataField::Yh: return &i.Yh;
    case TDataField::A1: return &i.A1;
    case TDataField::A2: return &i.A2;
    case TDataField::X0: return &e.X0;
    case TDataField::Y0: return &e.Y0;
    case TDataField::Z0: return &e.Z0;
    case TDataField::Omega: return &e.Omega;
    case TDataField::Phi: return &e.Phi;
    case TDataField::Kappa: return &e.Kappa;
    // Simulation-point fields and None have no place in an image; BoundValue answers them before
    // calling here.
    default: return nullptr;
    }
}

void graphicsRecomputeRotation(TImageRecord& image)
{
    ExteriorOrientation& e = image.Orientation.Exterior;
    // The rotation matrix is derived from the three angles, so every angle change needs it
    // rebuilt.
    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
}

QPoint graphicsScaled(const ImagePointRecord& pixel, double scale)
{
    return {static_cast<int>(std::lround(pixel.X * scale)), static_cast<int>(std::lround(pixel.Y * scale))};
}

}  // namespace

bool IsInteriorField(TDataField field)
{
    // These range tests rely on the enum order: a field inserted between Ck and Kappa falls into a
    // range.
    return field >= TDataField::Ck && field <= TDataField::A2;
}

bool IsExteriorField(TDataField field)
{
    return field >= TDataField::X0 && field <= TDataField::Kappa;
}

bool IsAngleField(TDataField field)
{
    return field >= TDataField::Omega && field <= TDataField::Kappa;
}

TDataRows BindDataRows(int mode, const TImageRecord* image, const LayoutParameters& layout)
{
    TDataRows rows;
    if (!image)
        return rows;
    auto bind = [&](size_t index, const char* name, TDataField field, UnitFamily family, int unit, int decimals) {
        TDataRow& row = rows[index];
        row.Name = QString::fromUtf8(name);
        row.Visible = true;
        row.Field = field;
        // Point fields carry no image, so BoundValue serves them from the simulation point and
        // Write leaves them out of the log.
        row.Image = field >= TDataField::PointX ? nullptr : image;
        row.Family = family;
        row.Unit = unit;
        row.Decimals = decimals;
    };
    // Rows a mode leaves unbound keep the defaults: hidden, named "-", with Field None. Interior
    // fills rows 0 to 4, exterior 0 to 5 and the object point 0 to 2; -1 and any other mode bind
    // none.
    switch (mode) {
    case DataSetInterior:
        bind(0, "c", TDataField::Ck, LengthFamily, layout.MetricUnitsImage, layout.DecimalsImage);
        bind(1, "x'o", TDataField::Xh, LengthFamily, layout.MetricUnitsImage, layout.DecimalsImage);
        bind(2, "y'o", TDataField::Yh, LengthFamily, layout.MetricUnitsImage, layout.DecimalsImage);
        bind(3, "A1", TDataField::A1, NumberFamily, 0, 8);
        bind(4, "A2", TDataField::A2, NumberFamily, 0, 8);
        // The distortion values are small, so they step by 0.0001 with eight decimals.
        for (size_t r : {size_t{3}, size_t{4}}) {
            rows[r].StepEditValue = 0.0001;
            rows[r].StepEditIncrement = 0.00001;
            rows[r].StepEditDecimals = 8;
            rows[r].Step = 0.0001;
        }
        break;
    case DataSetExterior:
        bind(0, "X0", TDataField::X0, LengthFamily, layout.MetricUnitsObject, layout.DecimalsObject);
        bind(1, "Y0", TDataField::Y0, LengthFamily, layout.MetricUnitsObject, layout.DecimalsObject);
        bind(2, "Z0", TDataField::Z0, LengthFamily, layout.MetricUnitsObject, layout.DecimalsObject);
        bind(3, "\u03C9", TDataField::Omega, AngleFamily, layout.AngleUnits, layout.DecimalsAngle);
        bind(4, "\u03C6", TDataField::Phi, AngleFamily, layout.AngleUnits, layout.DecimalsAngle);
        bind(5, "\u03BA", TDataField::Kappa, AngleFamily, layout.AngleUnits, layout.DecimalsAngle);
        break;
    case DataSetObjectPoint:
        bind(0, "X", TDataField::PointX, LengthFamily, layout.MetricUnitsObject, layout.DecimalsObject);
        bind(1, "Y", TDataField::PointY, LengthFamily, layout.MetricUnitsObject, layout.DecimalsObject);
        bind(2, "Z", TDataField::PointZ, LengthFamily, layout.MetricUnitsObject, layout.DecimalsObject);
        break;
    default:
        break;
    }
    return rows;
}

double* BoundValue(const TDataRow& row, ObjectPointRecord& simulationPoint)
{
    switch (row.Field) {
    case TDataField::None: return nullptr;
    case TDataField::PointX: return &simulationPoint.X;
    case TDataField::PointY: return &simulationPoint.Y;
    case TDataField::PointZ: return &simulationPoint.Z;
    default: break;
    }
    TImageRecord* image = graphicsListedImage(row.Image);
    return image ? graphicsFieldOf(*image, row.Field) : nullptr;
}

QString RowValueText(const TDataRow& row, ObjectPointRecord& simulationPoint)
{
    const double* value = BoundValue(row, simulationPoint);
    return value ? FormatValueUnit(*value, row.Family, row.Unit, 0, row.Decimals, false) : QString();
}

bool TGraphicsEditLog::Write(const TDataRow& row, double value, ObjectPointRecord& simulationPoint)
{
    double* target = BoundValue(row, simulationPoint);
    if (!target)
        return false;
    if (row.Image) {
        // Before is taken only on the first write of an image and field, Written on every write.
        // Writing 12 and then 15 over 10 leaves Before 10 and Written 15, which Restore turns back
        // into 10.
        const bool known = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.Image == row.Image && e.Field == row.Field;
        });
        if (!known)
            entries_.push_back({row.Image, row.Field, *target, value});
        for (Entry& e : entries_)
            if (e.Image == row.Image && e.Field == row.Field)
                e.Written = value;
    }
    *target = value;
    // An angle row gets here only when BoundValue found its image in the list, so this lookup is
    // not null.
    if (IsAngleField(row.Field))
        graphicsRecomputeRotation(*graphicsListedImage(row.Image));
    return true;
}

void TGraphicsEditLog::Keep(const TImageRecord* image, bool interior)
{
    // Dropped entries are no longer restored, so the accepted values survive Reset and closing.
    std::erase_if(entries_, [&](const Entry& e) {
        return e.Image == image && (interior ? IsInteriorField(e.Field) : IsExteriorField(e.Field));
    });
}

int TGraphicsEditLog::Restore()
{
    int restored = 0;
    std::vector<TImageRecord*> turned;
    for (const Entry& e : entries_) {
        TImageRecord* image = graphicsListedImage(e.Image);
        double* value = image ? graphicsFieldOf(*image, e.Field) : nullptr;
        // Anything else that wrote the value since (a resection, an import) keeps its result.
        if (!value || *value != e.Written)
            continue;
        *value = e.Before;
        ++restored;
        // Each image is collected once, and its matrix is rebuilt after all its angles are back
        // rather than once per angle.
        if (IsAngleField(e.Field) && std::find(turned.begin(), turned.end(), image) == turned.end())
            turned.push_back(image);
    }
    for (TImageRecord* image : turned)
        graphicsRecomputeRotation(*image);
    // All entries go, including those skipped because their value had changed.
    entries_.clear();
    return restored;
}

void TGraphicsEditLog::ForgetUnlisted()
{
    std::erase_if(entries_, [](const Entry& e) { return !graphicsListedImage(e.Image); });
}

void TGraphicsEditLog::Forget(const TImageRecord* image)
{
    std::erase_if(entries_, [image](const Entry& e) { return e.Image == image; });
}

std::optional<double> ParseRowText(const TDataRow& row, const QString& text)
{
    double value = 0.0;
    // Commas read as decimal points; NaN and infinities are refused like unreadable text.
    if (!ParseValueUnit(CommaToPoint(text), row.Family, row.Unit, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> SteppedRowText(const TDataRow& row, const QString& shown, int direction)
{
    double value = 0.0;
    if (!TypedTextToFloat(shown, value))
        return std::nullopt;
    // Direction 0 counts as up. The step is added to the number as shown, in display units: a
    // shown 1.5 with step 0.0001 becomes 1.5001, written with 8 decimals.
    return FloatToText(0, row.Decimals, value + (direction >= 0 ? row.Step : -row.Step));
}

TStepRule StepRuleFor(double stepEditValue)
{
    // A value of -0.5 gives a step of 0.5 and an increment of 0.05.
    return {std::fabs(stepEditValue), std::fabs(stepEditValue / 10.0)};
}

TImagePointPicture ImagePointPictureFor(const TImageRecord* current, QPoint corner, int clientWidth, int clientHeight)
{
    TImagePointPicture picture;
    if (!current)
        return picture;
    const InteriorOrientation& io = current->Orientation.Interior;
    FitRectToAspect(corner, clientWidth - 4, clientHeight - 20, io.Sx, io.Sy, picture.Box);
    // Scale stays 0 without a format width or with a box of one pixel or less; a 4000-pixel format
    // in a 400-pixel box gives 0.1.
    if (io.Sx > 0 && picture.Box.width() > 1)
        picture.Scale = static_cast<double>(picture.Box.width()) / io.Sx;
    return picture;
}

bool DrawsImage(TImageChoice choice, const TImageRecord& image, const TImageRecord* current)
{
    switch (choice) {
    case TImageChoice::Current: return &image == current;
    case TImageChoice::Windowed: return image.Window != nullptr;
    case TImageChoice::All: return true;
    case TImageChoice::None: return false;
    }
    return false;
}

void CollectImagePointMarks(const TImageRecord& image, double scale, bool measured, bool reprojected,
                            const TBodyRecord* object, const ObjectPointRecord& simulationPoint,
                            TImagePointMarks& marks)
{
    // Cleared first, so marks of an earlier image never remain when this one has none.
    marks.Measured.clear();
    marks.Reprojected.clear();
    marks.Simulation.reset();
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    if (measured && image.ImagePoints && image.ImagePoints->Count > 0) {
        marks.Measured.reserve(image.ImagePoints->Points.size());
        ImagePointRecord pixel;
        for (const ImagePointRecord& p : image.ImagePoints->Points) {
            TransformPointAffine(p, pixel, toPixel);
            marks.Measured.push_back(graphicsScaled(pixel, scale));
        }
    }
    // Without reprojection or object points, the simulation point is not projected either.
    if (!reprojected || !object || !object->Points || object->Points->Count == 0)
        return;
    marks.Reprojected.reserve(object->Points->Points.size());
    ImagePointRecord imagePoint, pixel;
    // Object points that do not project are left out.
    for (const ObjectPointRecord& p : object->Points->Points)
        if (ProjectObjectPoint(image, p, imagePoint, true, pixel))
            marks.Reprojected.push_back(graphicsScaled(pixel, scale));
    if (ProjectObjectPoint(image, simulationPoint, imagePoint, true, pixel))
        marks.Simulation = graphicsScaled(pixel, scale);
}

void StampMarks(QImage& picture, const std::vector<QPoint>& marks, QRgb colour)
{
    if (picture.depth() != 32 || picture.isNull())
        return;
    // Pixels written straight into the picture: a painter call per mark costs ten times as much.
    const int w = picture.width(), h = picture.height();
    // Rows can be padded, so each row starts bytesPerLine / 4 pixels after the previous one, not
    // width pixels after it.
    const auto stride = static_cast<size_t>(picture.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<QRgb*>(picture.bits());
    for (const QPoint& p : marks) {
        const int x = p.x(), y = p.y();
        // A mark one pixel outside still touches the picture with its outline: x -1 draws in
        // column 0 and x w in column w - 1. Marks further out are skipped.
        if (x < -1 || y < -1 || x > w || y > h)
            continue;
        for (int dy = -1; dy <= 1; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= h)
                continue;
            QRgb* row = bits + static_cast<size_t>(yy) * stride;
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx;
                // The centre pixel keeps its colour.
                if ((dx != 0 || dy != 0) && xx >= 0 && xx < w)
                    row[xx] = colour;
            }
        }
    }
}

bool FitFrameView(TViewport& v)
{
    // The negated tests also refuse NaN corners.
    if (!(v.MinCorner.X <= v.MaxCorner.X) || !(v.MinCorner.Y <= v.MaxCorner.Y))
        return false;
    // FitZoom leaves an empty span out and gives 0 when both are empty: then the zoom stays.
    const double zoom = FitZoom(v);
    if (zoom > 0.0 && std::isfinite(zoom))
        v.Zoom = zoom;
    v.PanX = v.PanY = v.PanZ = 0.0;
    // Corners (0, 0) and (10, 4) centre the view on (5, 2).
    v.TransX = (v.MinCorner.X + v.MaxCorner.X) / 2.0;
    v.TransY = (v.MinCorner.Y + v.MaxCorner.Y) / 2.0;
    return true;
}
