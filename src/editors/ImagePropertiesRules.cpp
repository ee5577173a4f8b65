/*
 * Holds the dialog's rules apart from its widgets: loading an image's orientation into a working
 * copy, reading the typed page texts back into that copy and the image, and storing the copy and
 * number into the image list. ReadImagePages parses only fields whose bit is set in FormatEdited,
 * InteriorEdited or ExteriorEdited. It reads through a ReadChain that stops at the first invalid
 * field and reports it. StoreImageState then writes the copy into the image and rekeys the list.
 * Smaller helpers find the neighbouring image, check number texts, convert between pixel size and
 * format, and build display texts.
 */
#include "ImagePropertiesRules.h"

#include "Bodies.h"
#include "CameraEditRules.h"
#include "CameraFile.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TmcmImage.h"
#include "Units.h"
#include "Utilities.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Bounds, inclusive, for pixel sizes and for format width and height; outside them the two
// conversion functions refuse and leave the orientation unchanged.
constexpr double MinPixelSize = 0.00001;
constexpr double MaxPixelSize = 1000.0;

bool inPixelRange(double v)
{
    return v >= MinPixelSize && v <= MaxPixelSize;
}

// The read chain: a field is read only while all before it were valid.
class ReadChain {
public:
    // The caller's invalid field starts at FieldNone; the first failing read sets it and every
    // later call returns at once, so it names the earliest bad field in call order.
    explicit ReadChain(int& invalid) : invalid_(invalid) { invalid_ = FieldNone; }
    bool ok() const { return invalid_ == FieldNone; }
    void length(int field, const QString& text, int unit, double& target, double min = 0, double max = 0)
    {
        if (!ok())
            return;
        double v = 0;
        // A range applies only when min or max is nonzero; with both left at 0 any parsed value
        // passes, while 0..MaxFocalLength also rejects negative values.
        if (!ParseValueUnit(CommaToPoint(text), LengthFamily, unit, v) || ((min != 0 || max != 0) && (v < min || v > max))) {
            invalid_ = field;
            return;
        }
        // The target is written only on success, so a rejected field keeps its old value.
        target = v;
    }
    void number(int field, const QString& text, double& target)
    {
        if (!ok())
            return;
        double v = 0;
        if (!TypedTextToFloat(text.trimmed(), v)) {
            invalid_ = field;
            return;
        }
        target = v;
    }
    void angle(int field, const QString& text, double& target)
    {
        if (!ok())
            return;
        double v = 0;
        if (!ParseAngleUnit(CommaToPoint(text), LayoutSettings.AngleUnits, v)) {
            invalid_ = field;
            return;
        }
        target = v;
    }

private:
    int& invalid_;
};

}  // namespace

// Clearing the edit masks means a freshly loaded image reads nothing back until a field is typed.
void LoadImageState(TImagePropertiesState& state, const TImageRecord& image)
{
    state.Copy = image.Orientation;
    state.DataModified = false;
    state.InteriorEdited = 0;
    state.ExteriorEdited = 0;
    state.FormatEdited = 0;
}

bool IsPanoramaImage(const TImageRecord& image)
{
    // A camera's type decides when one is attached; otherwise the interior's transformation mode
    // does.
    if (image.Camera)
        return image.Camera->CameraType == 3;
    return image.Orientation.Interior.TransMode == 5;
}

void ApplyPrincipalDistanceRule(InteriorOrientation& io, bool panorama)
{
    // A zero focal length takes the principal distance's magnitude, then a non-panorama Ck is
    // forced negative: Ck 35 becomes -35, while a panorama's keeps its sign.
    if (io.Focal == 0.0)
        io.Focal = std::fabs(io.Ck);
    // Mends a panorama's principal distance: it is stored positive, forced negative it has the wrong sign.
    if (!panorama)
        io.Ck = -std::fabs(io.Ck);
}

bool ReadImagePages(TImagePropertiesState& state, TImageRecord& image, const TImagePageInput& input,
                    int& invalidField)
{
    ReadChain chain(invalidField);
    const int imageUnit = LayoutSettings.MetricUnitsImage;
    InteriorOrientation& io = state.Copy.Interior;
    // Only typed edits are read back: their display of 6 decimals in the image unit rounded the stored
    // pixel size on a plain OK (to 0 in km).
    const QString* const formatTexts[] = {&input.PixelSizeX, &input.PixelSizeY, &input.FormatWidth, &input.FormatHeight};
    double* const formatValues[] = {&io.Px, &io.Py, &io.FormatWidth, &io.FormatHeight};
    // Bit i of FormatEdited selects field i (Px, Py, width, height), so a mask of 4 reads only the
    // width and reports FieldPixelSizeX + 2 if it fails.
    for (int i = 0; i < 4; ++i)
        if (state.FormatEdited & (1u << i))
            chain.length(FieldPixelSizeX + i, *formatTexts[i], imageUnit, *formatValues[i]);

    // Compared before overwriting, so RecordChanged tells whether the tick or description really
    // differed.
    state.RecordChanged = image.ImageActive != input.Active || image.ImageDescription != input.Description;
    image.ImageActive = input.Active;
    image.ImageDescription = input.Description;

    if (state.InteriorEdited) {
        // Edits go into a local copy that replaces the interior only when the whole chain, format
        // fields included, is valid; one bad field leaves the interior untouched.
        InteriorOrientation read = io;
        double* numbers[] = {&read.K0, &read.A1, &read.A2, &read.A3, &read.A4, &read.A5, &read.A6,
                             &read.A7, &read.B1, &read.B2, &read.C1, &read.C2, &read.C3};
        double* const lengths[] = {&read.Ck, &read.Xh, &read.Yh, &read.R0};
        // Only typed edits are read back: one key typed read all of them from their rounded display.
        auto typed = [&state](int k) { return (state.InteriorEdited & (1u << k)) != 0; };
        // k indexes lengths directly and numbers from EditK0, so the edit enum order has to match
        // these arrays.
        for (int k = EditCk; k <= EditR0; ++k)
            if (typed(k))
                chain.length(FieldInteriorFirst + k, input.Interior[size_t(k)], imageUnit, *lengths[k]);
        for (int k = EditK0; k <= EditC3; ++k)
            if (typed(k))
                chain.number(FieldInteriorFirst + k, input.Interior[size_t(k)], *numbers[k - EditK0]);
        // Mends a focal length beyond 1 km taken here that the project file then refuses.
        if (typed(EditFocal))
            chain.length(FieldInteriorFirst + EditFocal, input.Interior[EditFocal], imageUnit, read.Focal, 0.0,
                         MaxFocalLength);
        if (chain.ok()) {
            // The panorama test looks at the image's camera, not at the working copy.
            ApplyPrincipalDistanceRule(read, IsPanoramaImage(image));
            io = read;
        }
    }
    // The calibration model, like the coordinate system below, is taken even when a read failed.
    io.Model = uint8_t(input.CalibrationModel);

    ExteriorOrientation& eo = state.Copy.Exterior;
    if (state.ExteriorEdited) {
        const int objectUnit = LayoutSettings.MetricUnitsObject;
        // Only typed edits are read back: an angle shown in degrees, minutes and seconds holds whole seconds
        // only, and reading it back would cut the stored angle.
        double* const lengths[] = {&eo.X0, &eo.Y0, &eo.Z0};
        double* const angles[] = {&eo.Omega, &eo.Phi, &eo.Kappa};
        // Bits 0 to 2 are positions in the object unit, bits 3 to 5 angles in the layout's angle
        // unit.
        for (int i = 0; i < 6; ++i) {
            if (!(state.ExteriorEdited & (1u << i)))
                continue;
            if (i < 3)
                chain.length(FieldExteriorFirst + i, input.Exterior[size_t(i)], objectUnit, *lengths[i]);
            else
                chain.angle(FieldExteriorFirst + i, input.Exterior[size_t(i)], *angles[i - 3]);
        }
    }
    // The matrix is rebuilt from the angles only after every read succeeded, even when no exterior
    // field was typed.
    if (chain.ok()) {
        eo.RotationOrder = uint8_t(input.RotationOrder);
        RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
    }
    eo.CoordSystem = uint8_t(input.CoordSystem);
    // The reference plane is taken only for coordinate system 3; for the others the stored value
    // stays.
    if (input.CoordSystem == 3)
        eo.ReferencePlane = uint8_t(input.ReferencePlane);

    // A name is taken only when the index names a project object; an unchanged name does not mark
    // the record.
    if (!input.ObjectName.isEmpty()) {
        TBodyRecord* body =
            ProjectObjects.IsValidIndex(input.ObjectIndex) ? ProjectObjects.Object(input.ObjectIndex) : nullptr;
        if (body && image.ObjectModelName != input.ObjectName) {
            image.ObjectModelName = input.ObjectName;
            state.RecordChanged = true;
        }
    }

    if (image.ImagePoints && CarryPointTicks(image.ImagePoints->Points, input.PointRows))
        state.RecordChanged = true;
    // Active state, description and object name are already written to the image even when this
    // returns false.
    return chain.ok();
}

bool StoreImageState(const TImagePropertiesState& state, TImageRecord& image, TImageListStructure& list,
                     const QString& numberText)
{
    // The working copy is always written; the number only when storable, different and free. The
    // list is rekeyed either way.
    image.Orientation = state.Copy;
    int number = 0;
    bool changed = false;
    if (ReadStorableNumber(numberText, number) && number != image.ImageNumber &&
        IsImageNumberFree(list, number, image.ImageNumber)) {
        image.ImageNumber = number;
        changed = true;
    }
    RekeyImageList(list);
    return changed;
}

TImageRecord* NeighbourImage(const TImageListStructure& list, const TImageRecord* current, bool next)
{
    const int count = list.Count();
    if (count == 0)
        return nullptr;
    int index = -1;
    // The last matching index wins; a current image not in the list leaves -1, so next gives the
    // first image and previous the last.
    for (int i = 0; i < count; ++i)
        if (list.Object(i) == current)
            index = i;
    if (index < 0)
        return list.Object(next ? 0 : count - 1);
    return list.Object(next ? NextIndexCyclic(index, count) : PreviousIndexCyclic(index, count));
}

TImageRecord* ImageForNumberText(const TImageListStructure& list, const QString& text)
{
    int number = 0;
    // Text that is not an integer yields nullptr before any lookup.
    if (!TextToInt(text.trimmed(), number))
        return nullptr;
    return GetImageRecord(list, number);
}

bool IsImageNumberTextValid(const TImageListStructure& list, const QString& text, int ownNumber)
{
    int number = 0;
    return ReadStorableNumber(text, number) && IsImageNumberFree(list, number, ownNumber);
}

void SetSensorWindow(InteriorOrientation& io)
{
    FormatFromPixels(io);  // the camera dialog's rule: one sensor window for both
}

bool FormatFromPixelSize(InteriorOrientation& io, double px, double py)
{
    if (!inPixelRange(px) || !inPixelRange(py))
        return false;
    io.Px = px;
    io.Py = py;
    SetSensorWindow(io);
    return true;
}

bool PixelSizeFromFormat(InteriorOrientation& io, double width, double height)
{
    // Dividing by Sx and Sy needs both nonzero; a width of 36 over Sx 6000 gives Px 0.006.
    if (!inPixelRange(width) || !inPixelRange(height) || io.Sx == 0 || io.Sy == 0)
        return false;
    io.Px = width / io.Sx;
    io.Py = height / io.Sy;
    SetSensorWindow(io);
    return true;
}

QString ExposureTimeText(double seconds)
{
    // The negated test also turns NaN, zero and negative times into empty text; 0.004 s gives 1/
    // followed by the formatted 250.
    if (!(seconds > 0))
        return {};
    return QStringLiteral("1/") + FormatValueUnit(1.0 / seconds, TimeFamily, 0, 0, 0, true);
}

QString ColorDepthText(int format)
{
    switch (format) {
    case IF_GREY8: return QStringLiteral("Greyvalues 8 bit");
    case IF_PAL8: return QStringLiteral("Color values 8 bit");
    case IF_RGB24: return QStringLiteral("RGB 24 bit");
    default: return QStringLiteral("Unknown image format");
    }
}

QString ImagePropertiesCaption(const TImageRecord* image)
{
    // Without an image the caption ends after the colon.
    if (!image)
        return QStringLiteral("Properties of: ");
    return QStringLiteral("Properties of Image ") + QString::number(image->ImageNumber) + QStringLiteral(": ") +
           QFileInfo(image->ImageFile).fileName();
}
