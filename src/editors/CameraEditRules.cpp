/*
 * Holds the camera editor's logic apart from its widgets: the tables that choose which fields a
 * model or camera type shows, the formatting and reading of texts in the image unit, and
 * ReadCameraEditInput, which passes each field through an EditChain in a fixed order into a
 * TCameraRecord. The chain stops at the first refused field and records its CameraEditField value,
 * so earlier values are written and later ones keep their stored values. The focal fallback, the
 * sign of Ck, model, type, format size, description and transformation are still set after a
 * failure. The rest is tool-button arithmetic on an InteriorOrientation and copy and reset
 * helpers.
 */
#include "CameraEditRules.h"

#include <cmath>
#include <limits>

#include "CameraFile.h"
#include "CameraRecord.h"
#include "InteriorOrientation.h"
#include "StringUnit.h"
#include "Units.h"

TCameraFieldVisibility CameraFieldVisibility(uint8_t model)
{
    TCameraFieldVisibility v;
    // Models 3 and 5 show none of A1..A3, B or C, since BandC copies this flag.
    v.A1toA3 = model == 0 || model == 1 || model == 2 || model == 4 || model == 6;
    v.A4toA7 = model == 0 || model == 1;
    v.R0 = model == 0 || model == 4;
    v.K0 = model == 2;
    v.BandC = v.A1toA3;
    v.LensMap = model == 4;
    return v;
}

// Every model other than 1 and 2, including values above 6, gets the A/B/C labels.
std::array<QString, 9> DistortionLabels(uint8_t model)
{
    if (model == 1)
        return {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
                QStringLiteral("F5"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("C1"),
                QStringLiteral("C2")};
    if (model == 2)
        return {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("A4"),
                QStringLiteral("A5"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("B1"),
                QStringLiteral("B2")};
    return {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4"),
            QStringLiteral("A5"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("C1"),
            QStringLiteral("C2")};
}

bool CameraTypeHasPixelFields(uint8_t cameraType)
{
    return cameraType == 0 || cameraType == 3 || cameraType == 5;
}

bool CameraTypeHasFiducials(uint8_t cameraType)
{
    return cameraType == 1 || cameraType == 2 || cameraType == 4 || cameraType == 5;
}

QString CameraEditLengthText(double value, int decimals, int unit)
{
    return FormatValueUnit(value, LengthFamily, unit, 0, decimals, true);
}

QString CameraEditParameterText(double value)
{
    return FloatToText(18, -1, value).trimmed();
}

bool ReadCameraLength(const QString& text, int unit, double& value)
{
    // The parsed value must also be finite, so a parse that succeeds with an infinity or NaN is
    // still refused.
    return ParseLengthUnit(CommaToPoint(text.trimmed()), unit, value) && std::isfinite(value);
}

bool ReadCameraNumber(const QString& text, double& value)
{
    return TypedTextToFloat(text.trimmed(), value);
}

bool ReadCameraInteger(const QString& text, int& value)
{
    return TextToInt(text.trimmed(), value);
}

namespace {
// The validation chain: each read runs only while every read before it succeeded.
class EditChain {
public:
    explicit EditChain(const TCameraEditInput& input) : in_(input) {}
    // The CameraEditField of the first refusal, or -1 while none has happened.
    int Failed = -1;
    bool ok() const { return Failed < 0; }

    void length(CameraEditField field, double& target, double min = 0.0, double max = 0.0)
    {
        // A hidden field is skipped without failing, and after a failure every later field is
        // skipped, leaving its target as stored.
        if (!ok() || !in_.Visible[field])
            return;
        double value = 0.0;
        // The target is written only on success, so a refused text leaves the stored value in
        // place.
        if (ReadCameraLength(in_.Text[field], in_.LengthUnit, value) && inRange(value, min, max))
            target = value;
        else
            Failed = field;
    }
    void number(CameraEditField field, double& target)
    {
        if (!ok() || !in_.Visible[field])
            return;
        double value = 0.0;
        if (ReadCameraNumber(in_.Text[field], value))
            target = value;
        else
            Failed = field;
    }
    void integer(CameraEditField field, int& target, int min, int max)
    {
        if (!ok() || !in_.Visible[field])
            return;
        int value = 0;
        if (ReadCameraInteger(in_.Text[field], value) && value >= min && value <= max)
            target = value;
        else
            Failed = field;
    }

private:
    // min and max both 0 mean no limit. The focal range 0..MaxFocalLength is not open, so 0 is
    // accepted there and a negative focal is refused.
    static bool inRange(double v, double min, double max)
    {
        return (min == 0.0 && max == 0.0) || (v >= min && v <= max);
    }
    const TCameraEditInput& in_;
};
}  // namespace

int ReadCameraEditInput(const TCameraEditInput& input, TCameraRecord& camera)
{
    // io refers straight into the camera, so each successful read is already stored when a later
    // one fails.
    InteriorOrientation& io = camera.Interior;
    EditChain chain(input);
    chain.length(FieldCk, io.Ck);
    chain.length(FieldXh, io.Xh);
    chain.length(FieldYh, io.Yh);
    chain.number(FieldK0, io.K0);
    chain.number(FieldA1, io.A1);
    chain.number(FieldA2, io.A2);
    chain.number(FieldA3, io.A3);
    chain.number(FieldA4, io.A4);
    chain.number(FieldA5, io.A5);
    chain.number(FieldA6, io.A6);
    chain.number(FieldA7, io.A7);
    chain.length(FieldR0, io.R0);
    chain.number(FieldB1, io.B1);
    chain.number(FieldB2, io.B2);
    chain.number(FieldC1, io.C1);
    chain.number(FieldC2, io.C2);
    chain.number(FieldC3, io.C3);
    // Mends a focal length beyond 1 km taken here that the camera and project files then refuse: lost at the next open.
    chain.length(FieldFocal, io.Focal, 0.0, MaxFocalLength);
    // A focal of 0, whether typed or stored because the field was skipped, takes |Ck|: Ck -35
    // gives Focal 35.
    if (io.Focal == 0.0)
        io.Focal = std::fabs(io.Ck);
    io.Model = input.Model;
    camera.CameraType = input.CameraType;
    // Only a panorama camera keeps a positive principal distance.
    if (camera.CameraType != 3)
        io.Ck = -std::fabs(io.Ck);
    // Pixel fields are read only for types 0, 3 and 5, even when visible: counts of at least 1,
    // sizes in 1e-30..1e30.
    if (CameraTypeHasPixelFields(input.CameraType)) {
        chain.integer(FieldSx, io.Sx, 1, std::numeric_limits<int>::max());
        chain.integer(FieldSy, io.Sy, 1, std::numeric_limits<int>::max());
        chain.length(FieldPx, io.Px, 1e-30, 1e30);
        chain.length(FieldPy, io.Py, 1e-30, 1e30);
    }
    chain.length(FieldXmin, io.FormatXmin);
    // The lower limit of Xmax is the Xmin just read or stored, so with Xmin -12 an Xmax of -15
    // fails at FieldXmax; equal bounds pass.
    if (chain.ok() && input.Visible[FieldXmax]) {
        chain.length(FieldXmax, io.FormatXmax, io.FormatXmin, 1e30);
    }
    chain.length(FieldYmin, io.FormatYmin);
    if (chain.ok() && input.Visible[FieldYmax]) {
        chain.length(FieldYmax, io.FormatYmax, io.FormatYmin, 1e30);
    }
    // Width and height are recomputed even after a failure, from whatever bounds stand now.
    io.FormatWidth = io.FormatXmax - io.FormatXmin;
    io.FormatHeight = io.FormatYmax - io.FormatYmin;

    // Only the count is zeroed here; the stored mark list itself is left as it is.
    if (!CameraTypeHasFiducials(input.CameraType)) {
        camera.FiducialCount = 0;
    } else if (chain.ok()) {
        // A refused field or mark leaves the marks as stored: emptied, a typo lost them even after Abort.
        // A count outside the grid is refused, not used to size the marks.
        int count = 0;
        // The smaller of the grid's rows and the rows supplied, so count never indexes past
        // Fiducials: 121 grid rows with 8 supplied allow at most 8.
        const int rows = std::min<int>(input.GridRows, static_cast<int>(input.Fiducials.size()));
        chain.integer(FieldFiducialCount, count, 0, rows);
        XYcoordinates marks;
        for (int i = 0; chain.ok() && i < count; ++i) {
            const TCameraEditInput::Row& row = input.Fiducials[static_cast<size_t>(i)];
            ImagePointRecord mark;
            // A bad cell fails the chain; the loop stops at its next test and the partial list is
            // dropped below.
            if (!ReadCameraInteger(row.Number, mark.PointNumber) || !ReadCameraNumber(row.X, mark.X) ||
                !ReadCameraNumber(row.Y, mark.Y))
                chain.Failed = FieldFiducialGrid;
            marks.push_back(mark);
        }
        // The marks and their count are replaced together, only when every read succeeded.
        if (chain.ok()) {
            camera.Fiducials = std::move(marks);
            camera.FiducialCount = count;
        }
    }
    // The description list is shared with the camera's copies: written in place.
    if (!camera.Text)
        camera.Text = std::make_shared<QStringList>();
    *camera.Text = input.Description;
    // An index of 0 takes the camera type's default transformation.
    io.TransMode = input.TransformationIndex != 0 ? static_cast<uint8_t>(input.TransformationIndex)
                                                  : GetDefaultInteriorTransformation(camera.CameraType);
    return chain.Failed;
}

void FormatFromPixels(InteriorOrientation& io)
{
    // The window is centred on 0: Sx 4000 and Px 0.006 give Xmax 12, Xmin -12 and width 24.
    io.FormatXmax = io.Sx * io.Px / 2.0;
    io.FormatXmin = -io.FormatXmax;
    io.FormatYmax = io.Sy * io.Py / 2.0;
    io.FormatYmin = -io.FormatYmax;
    io.FormatWidth = io.FormatXmax - io.FormatXmin;
    io.FormatHeight = io.FormatYmax - io.FormatYmin;
}

bool PixelSizesFromFormat(InteriorOrientation& io)
{
    // A count below 1 would divide by zero or give a negative size, so nothing is changed.
    if (io.Sx < 1 || io.Sy < 1)
        return false;
    io.Px = (io.FormatXmax - io.FormatXmin) / io.Sx;
    io.Py = (io.FormatYmax - io.FormatYmin) / io.Sy;
    return true;
}

bool PixelCountsFromFormat(InteriorOrientation& io)
{
    // The negated tests also refuse a NaN size.
    if (!(io.Px > 0.0) || !(io.Py > 0.0))
        return false;
    // The nearest whole count: a width of 24 with Px 0.0059 gives 4067.8, rounded to 4068.
    const double sx = std::round((io.FormatXmax - io.FormatXmin) / io.Px);
    const double sy = std::round((io.FormatYmax - io.FormatYmin) / io.Py);
    // Bounds in the wrong order or a tiny pixel gave a negative or overflowing pixel count in the camera.
    if (!(sx >= 0.0 && sx <= std::numeric_limits<int>::max() && sy >= 0.0 && sy <= std::numeric_limits<int>::max()))
        return false;
    io.Sx = static_cast<int>(sx);
    io.Sy = static_cast<int>(sy);
    return true;
}

XYcoordinates CornerFiducials(double xmin, double xmax, double ymin, double ymax, int count)
{
    const std::array<std::array<double, 2>, 8> table{{
        {xmax, 0.0}, {xmin, 0.0}, {0.0, ymax}, {0.0, ymin},
        {xmax, ymax}, {xmin, ymin}, {xmin, ymax}, {xmax, ymin},
    }};
    // Any count but 8 gives the four edge-centre marks, numbered 1 to 4; the corners follow as 5
    // to 8.
    const int n = count == 8 ? 8 : 4;
    XYcoordinates marks(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        marks[static_cast<size_t>(i)].PointNumber = i + 1;
        marks[static_cast<size_t>(i)].X = table[static_cast<size_t>(i)][0];
        marks[static_cast<size_t>(i)].Y = table[static_cast<size_t>(i)][1];
    }
    return marks;
}

namespace {
// The grid line at or just inside the lower bound: 0 lowered by d while min + d < start.
double gridStart(double min, double d)
{
    // Example: min -10, d 3 gives ceil(7/3) = 3 steps, start -9. A positive min gives no steps, so
    // the grid starts at 0.
    const double steps = std::ceil(-(min + d) / d);
    return steps > 0.0 ? -steps * d : 0.0;
}
// Lines from start while below max.
double gridCount(double start, double max, double d)
{
    // Example: start -9, max 10, d 3 gives ceil(19/3) = 7 lines, -9 to 9; with max 9 it gives 6,
    // so a line on max is left out.
    const double n = std::ceil((max - start) / d);
    return n > 0.0 ? n : 0.0;
}
}  // namespace

int CreateReseau(double d, double xmin, double xmax, double ymin, double ymax, XYcoordinates& marks)
{
    // The negated test also refuses a NaN spacing.
    if (!(d > 1e-30) || !std::isfinite(d))
        return ReseauSpacingRefused;
    // Each bound must be nonzero and finite.
    for (double v : {xmin, xmax, ymin, ymax})
        if (v == 0.0 || !std::isfinite(v))
            return ReseauBoundRefused;
    const double x0 = gridStart(xmin, d);
    const double y0 = gridStart(ymin, d);
    const double nx = gridCount(x0, xmax, d);
    const double ny = gridCount(y0, ymax, d);
    // A tiny spacing would make billions of marks: the editor hung until memory ran out.
    if (nx * ny > MaxReseauMarks)
        return ReseauSpacingRefused;
    // The marks are cleared only after both checks, so a refusal leaves the caller's marks as they
    // were.
    marks.clear();
    int number = 0;
    for (int j = 0; j < static_cast<int>(ny); ++j)
        for (int i = 0; i < static_cast<int>(nx); ++i) {
            ImagePointRecord mark;
            // Numbered from 1, row by row: y in the outer loop, x in the inner loop.
            mark.PointNumber = ++number;
            mark.X = x0 + i * d;
            mark.Y = y0 + j * d;
            marks.push_back(mark);
        }
    return 0;
}

void CopyImageCoordinateSystem(const TCameraRecord& source, TCameraRecord& target)
{
    const InteriorOrientation& s = source.Interior;
    InteriorOrientation& t = target.Interior;
    t.FormatXmin = s.FormatXmin;
    t.FormatXmax = s.FormatXmax;
    t.FormatYmin = s.FormatYmin;
    t.FormatYmax = s.FormatYmax;
    t.FormatWidth = s.FormatWidth;
    t.FormatHeight = s.FormatHeight;
    t.Px = s.Px;
    t.Py = s.Py;
    t.Sx = s.Sx;
    t.Sy = s.Sy;
    // The count is copied together with the marks so that the two stay matched.
    target.FiducialCount = source.FiducialCount;
    target.Fiducials = source.Fiducials;
}

void CopyInteriorValues(const InteriorOrientation& s, InteriorOrientation& t)
{
    t.Ck = s.Ck;
    t.Xh = s.Xh;
    t.Yh = s.Yh;
    t.A1 = s.A1;
    t.A2 = s.A2;
    t.A3 = s.A3;
    t.A4 = s.A4;
    t.A5 = s.A5;
    t.A6 = s.A6;
    t.A7 = s.A7;
    t.B1 = s.B1;
    t.B2 = s.B2;
    t.C1 = s.C1;
    t.C2 = s.C2;
    t.C3 = s.C3;
    t.R0 = s.R0;
    t.Pr = s.Pr;
    t.Ps = s.Ps;
    t.Focal = s.Focal;
}

void ResetDistortion(InteriorOrientation& io)
{
    io.K0 = 0.0;
    io.A1 = io.A2 = io.A3 = io.A4 = io.A5 = io.A6 = io.A7 = 0.0;
    io.B1 = io.B2 = 0.0;
    io.C1 = io.C2 = io.C3 = 0.0;
}
