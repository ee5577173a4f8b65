/*
 * Turns the batch dialog's page values into batch steps and back, without any widgets.
 * BatchStepFromPage picks the TBatchStep alternative from the page number and names it "caption
 * (detail)". BatchPageFromStep goes the other way and takes the page from the variant's index, so
 * TBatchPage must list the pages in the same order as the variant's alternatives. The remaining
 * functions serve single controls: the page checks, the contrast spin setup, the filter effect
 * labels, the rectification coefficient grid with its parser, and the output area with its pixel
 * count.
 */
#include "BatchPages.h"

#include "ImageSteps.h"
#include "NameTables.h"
#include "Settings.h"
#include "StringUnit.h"

#include <algorithm>
#include <cmath>

// Indexed by TBatchPage. Each caption is also the first part of every step name that
// batchPageStepName builds.
const std::array<QString, BatchPageCount> BatchPageCaptions = {
    QStringLiteral("Image coordinates"), QStringLiteral("Image processing"), QStringLiteral("Image measurement"),
    QStringLiteral("Orientation"),       QStringLiteral("3D coordinates"),   QStringLiteral("Rectification")};
// -1: the rectification page sets no page; the kept dialog opens where it was left.
const std::array<int, BatchPageCount> BatchOptionsTags = {10, 10, 16, 17, 18, -1};
// The index of each entry is the index of its combo row and the value stored in the step. For
// example, Function 2 ("Light fall-off") has no method table, so BatchStepFromPage uses the method
// combo's own text for it.
const std::array<QString, 3> BatchFunctionNames = {QStringLiteral("Contrast"), QStringLiteral("Filter"),
                                                   QStringLiteral("Light fall-off")};
const std::array<QString, 3> BatchStoringNames = {QStringLiteral("Append"), QStringLiteral("Overwrite"),
                                                  QStringLiteral("File")};
const std::array<QString, 3> BatchReferenceNames = {QStringLiteral("Existing points"), QStringLiteral("Current points"),
                                                    QStringLiteral("Only with code")};
const std::array<QString, 3> BatchApproximationNames = {QStringLiteral("Old orientations"), QStringLiteral("Automatic"),
                                                        QStringLiteral("DLT")};
const std::array<QString, 3> BatchCalibrationNames = {QStringLiteral("None"), QStringLiteral("Single image"),
                                                      QStringLiteral("Mean values")};

namespace {

// Bounds-checked lookup. An index of -1 (a combo with no current row) or one past the end gives an
// empty name, so a step's detail stays empty instead of reading outside the table.
template <size_t N>
QString batchPageName(const std::array<QString, N>& names, int index)
{
    return index >= 0 && index < int(N) ? names[size_t(index)] : QString();
}

// The page must be 0..5 because it indexes the captions unchecked. For example, page 4 with detail
// "abc" gives "3D coordinates (abc)".
QString batchPageStepName(int page, const QString& detail)
{
    return BatchPageCaptions[size_t(page)] + QStringLiteral(" (") + detail + QLatin1Char(')');
}

// Clamps before narrowing, so -1 becomes 0 and 300 becomes 255 instead of wrapping around to 44.
std::uint8_t batchPageByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Rows of a polynomial of the degree: (n + 1)(n + 2) / 2, as far as a coefficient block holds them.
int batchPolynomialRows(int degree)
{
    // The degree is clamped to 1..3, so degree 0 counts as 1 (3 rows), 2 gives 6 and 3 gives 10.
    // The cap at the size of TransParameterSet keeps the row loops inside the array.
    const int n = std::clamp(degree, 1, 3);
    return std::min<int>((n + 1) * (n + 2) / 2, int(std::tuple_size_v<TransParameterSet>));
}

}  // namespace

// The image count is checked before the object. The 3D page needs two selected images and every
// other page needs one. Only pages 0, 3 and 4 look at objectChosen.
QString BatchPageCheck(int page, int selectedImages, bool objectChosen)
{
    const int needed = page == BatchPage3DCoordinates ? 2 : 1;
    if (selectedImages < needed)
        return QStringLiteral("Not enough images selected");
    const bool needsObject =
        page == BatchPageImageCoordinates || page == BatchPageOrientation || page == BatchPage3DCoordinates;
    if (needsObject && !objectChosen)
        return QStringLiteral("No object selected");
    return {};
}

// Only functions 0 (lookup names) and 1 (filter names) have method tables. Function 2, any other
// function and any out-of-range method give an empty text.
QString BatchProcessMethodText(int function, int method)
{
    if (function == 0)
        return batchPageName(LookupMethodNames, method);
    if (function == 1)
        return batchPageName(FilterMethodNames, method);
    return {};
}

// Any page value outside 0..4 falls through to the default branch, which yields a rectification
// step named with caption 5.
TBatchStep BatchStepFromPage(const TBatchPageValues& page, const std::vector<int>& images,
                             std::uint8_t resectionUnknowns)
{
    switch (page.Page) {
    case BatchPageImageCoordinates: {
        TFuncImageCoordinates s;
        // The detail is fixed text and is not taken from CoordMethod.
        s.Name = batchPageStepName(page.Page, QStringLiteral("Simulation"));
        s.Images = images;
        s.Method = page.CoordMethod;
        s.SourceObject = page.CoordObject;
        s.Source = page.CoordBody;
        return s;
    }
    case BatchPageImageProcessing: {
        TFuncImageProcessing s;
        // Function 2 takes the combo text as it stands, giving for example "Image processing
        // (Light fall-off/<combo text>)".
        const QString method =
            page.Function == 2 ? page.ProcessMethodText : BatchProcessMethodText(page.Function, page.ProcessMethod);
        s.Name = batchPageStepName(page.Page,
                                   batchPageName(BatchFunctionNames, page.Function) + QLatin1Char('/') + method);
        s.Images = images;
        s.Kind = page.Function;
        s.Method = page.ProcessMethod;
        s.Replace = page.Replace;
        s.FilterSize = page.FilterSize;
        s.FilterEffect = page.Effect;
        s.FilterThreshold = page.Threshold;
        s.Noise = page.Noise;
        // Only contrast steps keep spin values. Gmin and Gmax always take the raw spins. For
        // method 4 the first spin is also the step count, clamped to kStepsMin..256. For method 6
        // the first spin becomes a gain through GainOfContrast and the second an offset. Method 7
        // carries the gamma.
        if (page.Function == 0) {
            s.Gmin = page.FirstSpin;
            s.Gmax = page.SecondSpin;
            if (page.ProcessMethod == 4)
                s.Nsteps = std::clamp(page.FirstSpin, kStepsMin, 256);
            if (page.ProcessMethod == 6) {
                s.Gain = GainOfContrast(page.FirstSpin);
                s.Offset = page.SecondSpin;
            }
            if (page.ProcessMethod == 7)
                s.Gamma = page.Gamma;
        }
        return s;
    }
    case BatchPageImageMeasurement: {
        TFuncImageMeasurement s;
        s.Name = batchPageStepName(page.Page, batchPageName(PointOperatorNames, page.MeasureMethod));
        s.Images = images;
        s.Method = batchPageByte(page.MeasureMethod);
        s.SourceObject = page.MeasureObject;
        s.Storing = page.Storing;
        s.NewCode = page.NewCode;
        s.ReferenceCode = page.ReferenceCode;
        s.ReferenceMode = page.Reference;
        // Only Storing 2 ("File") keeps a file name. Append and Overwrite steps carry an empty
        // one.
        s.OutputFile = page.Storing == 2 ? page.OutputFile : QString();
        s.ExportLayout = page.ExportLayout;
        return s;
    }
    case BatchPageOrientation: {
        TFuncOrientation s;
        s.Name = batchPageStepName(page.Page, batchPageName(OrientationMethodNames, page.OrientMethod));
        s.Images = images;
        s.Method = batchPageByte(page.OrientMethod);
        s.SourceObject = page.ControlObject;
        s.Source = page.ControlBody;
        s.Approximation = batchPageByte(page.InitialValues);
        s.Calibration = batchPageByte(page.Calibration);
        // Calibration 0 ("None") fixes the unknowns to translation and rotation. Any other
        // calibration uses the unknown groups the caller passes in.
        s.Unknowns = s.Calibration == 0 ? std::uint8_t(UnknownTranslation | UnknownRotation) : resectionUnknowns;
        return s;
    }
    case BatchPage3DCoordinates: {
        TFunc3Dcoordinates s;
        s.Name = batchPageStepName(page.Page, batchPageName(ObjectMeasureModeNames, page.Method3D));
        s.Images = images;
        s.Method = batchPageByte(page.Method3D);
        s.TargetObject = page.TargetObject;
        s.Target = page.TargetBody;
        return s;
    }
    default: {
        TFuncRectification s;
        s.Name = batchPageStepName(BatchPageRectification, batchPageName(Trans2DTypeNames, page.PlaneFunction));
        s.Images = images;
        s.PlaneFunction = batchPageByte(page.PlaneFunction);
        s.AllImages = page.AllImages;
        // Coefficients and area are copied as the page holds them. BatchPageFromStep does not
        // bring them back.
        s.ParameterSet = page.Coefficients;
        s.Area = page.Area;
        return s;
    }
    }
}

void BatchPageFromStep(const TBatchStep& step, TBatchPageValues& page)
{
    // The page comes from the variant's index. Only the fields of the matching alternative are
    // written, so a caller can start from the current page values and keep every other page as it
    // is.
    page.Page = static_cast<int>(step.index());
    if (const auto* s = std::get_if<TFuncImageCoordinates>(&step)) {
        page.CoordMethod = s->Method;
        page.CoordObject = s->SourceObject;
        page.CoordBody = s->Source;
    } else if (const auto* s = std::get_if<TFuncImageProcessing>(&step)) {
        page.Function = s->Kind;
        page.ProcessMethod = s->Method;
        page.Replace = s->Replace;
        page.Effect = s->FilterEffect;
        page.FilterSize = s->FilterSize;
        page.Threshold = s->FilterThreshold;
        page.Noise = s->Noise;
        if (s->Kind == 0) {
            page.FirstSpin = s->Gmin;
            page.SecondSpin = s->Gmax;
            // Method 4 overwrites the first spin set from Gmin just above, mirroring how
            // BatchStepFromPage filled Nsteps from that spin.
            if (s->Method == 4)
                page.FirstSpin = s->Nsteps;
            if (s->Method == 6) {
                // ContrastOfGain turns the stored gain back into the contrast value the spin
                // shows.
                page.FirstSpin = ContrastOfGain(s->Gain);
                // Held before the conversion: an offset past the integers came back as -2147483648.
                page.SecondSpin = std::isfinite(s->Offset) ? int(std::clamp(std::trunc(s->Offset), -255.0, 255.0)) : 0;
            }
            if (s->Method == 7)
                page.Gamma = s->Gamma;
        }
    } else if (const auto* s = std::get_if<TFuncImageMeasurement>(&step)) {
        page.MeasureMethod = s->Method;
        page.MeasureObject = s->SourceObject;
        page.Storing = s->Storing;
        page.NewCode = s->NewCode;
        page.Reference = s->ReferenceMode;
        page.ReferenceCode = s->ReferenceCode;
        // The file is shown nowhere: without it a Replace would send the points to the file last chosen.
        page.OutputFile = s->OutputFile;
        page.ExportLayout = s->ExportLayout;
    } else if (const auto* s = std::get_if<TFuncOrientation>(&step)) {
        page.OrientMethod = s->Method;
        page.ControlObject = s->SourceObject;
        page.ControlBody = s->Source;
        page.InitialValues = s->Approximation;
        page.Calibration = s->Calibration;
    } else if (const auto* s = std::get_if<TFunc3Dcoordinates>(&step)) {
        page.Method3D = s->Method;
        page.TargetObject = s->TargetObject;
        page.TargetBody = s->Target;
        // Taken back from the step although BatchStepFromPage never sets it.
        page.SurfaceObject = s->SurfaceObject;
    } else if (const auto* s = std::get_if<TFuncRectification>(&step)) {
        page.PlaneFunction = s->PlaneFunction;
        page.AllImages = s->AllImages;
    }
}

TBatchSpinSetup BatchLookupSpinSetup(int method)
{
    // Defaults are empty labels (hidden spins), 0..255 ranges and no gamma, so -1 and any method
    // without a case hide all three spins.
    TBatchSpinSetup setup;
    switch (method) {
    case 2: setup.FirstLabel = QStringLiteral("Threshold"); break;
    case 3:
        setup.FirstLabel = QStringLiteral("Threshold 1");
        setup.SecondLabel = QStringLiteral("Threshold 2");
        break;
    // These limits match the clamp BatchStepFromPage applies to Nsteps, so the spin cannot show a
    // count the step would change.
    case 4:
        setup.FirstLabel = QStringLiteral("Steps");
        setup.FirstMin = kStepsMin;
        setup.FirstMax = 256;
        break;
    case 5:
        setup.FirstLabel = QStringLiteral("Min.");
        setup.SecondLabel = QStringLiteral("Max.");
        break;
    case 6:
        // 255 has no finite gain: the spin stops below it.
        setup.FirstLabel = QStringLiteral("Contrast");
        setup.FirstMin = kContrastMin;
        setup.FirstMax = kContrastMax;
        setup.SecondLabel = QStringLiteral("Brightness");
        setup.SecondMin = -255;
        setup.SecondMax = 255;
        break;
    // Method 7 shows only the gamma spin. Both contrast spins stay hidden.
    case 7: setup.Gamma = true; break;
    default: break;
    }
    return setup;
}

QString BatchEffectText(int method, int effect)
{
    static const std::array<QString, 3> edge = {QStringLiteral("Simple"), QStringLiteral("Prewitt"),
                                                QStringLiteral("High pass")};
    static const std::array<QString, 3> enhanced = {QStringLiteral("Marr-Hildreth"), QStringLiteral("Canny"),
                                                    QStringLiteral("Shen-Castan")};
    static const std::array<QString, 3> plain = {QStringLiteral("normal"), QStringLiteral("medium"),
                                                 QStringLiteral("heavy")};
    // Methods 5 and 6 have their own names for the three slider positions. Every other method,
    // including -1 when the function is not a filter, uses the strength words. An effect outside
    // 0..2 gives "".
    return batchPageName(method == 5 ? edge : method == 6 ? enhanced : plain, effect);
}

std::vector<TBatchCoefficientRow> BatchCoefficientRows(const ImageParameterSet& set, int planeFunction, int degree)
{
    std::vector<TBatchCoefficientRow> rows;
    // Plane function 2 (polynomial) lists m "a" rows from the X set, then m "b" rows from the Y
    // set. For example, degree 2 gives a0..a5 and b0..b5, 12 rows.
    if (planeFunction == 2) {
        const int m = batchPolynomialRows(degree);
        const TransParameterSet& x = set.PolynomialParX.get();
        const TransParameterSet& y = set.PolynomialParY.get();
        for (int i = 0; i < m; ++i)
            rows.push_back({QStringLiteral("a") + QString::number(i), x[size_t(i)]});
        for (int i = 0; i < m; ++i)
            rows.push_back({QStringLiteral("b") + QString::number(i), y[size_t(i)]});
        return rows;
    }
    // The order of these names matches ProjectivePar indices 0..7.
    static const char* const names[8] = {"a0", "a1", "a2", "b0", "b1", "b2", "c1", "c2"};
    // Functions 1 and 4 show the first six parameters (a0..b2). Every other function, function 3
    // included, shows all eight.
    const int n = planeFunction == 1 || planeFunction == 4 ? 6 : 8;
    for (int i = 0; i < n; ++i)
        rows.push_back({QString::fromLatin1(names[i]), set.Exterior.ProjectivePar[size_t(i)]});
    return rows;
}

QString BatchCoefficientText(double value)
{
    // Zero also takes the exponent form, since fabs(0) < 1e-4.
    return std::fabs(value) < 1e-4 ? FloatToText(16, -1, value) : FloatToText(0, 10, value);
}

bool ReadBatchCoefficients(const QStringList& texts, int planeFunction, int degree, ImageParameterSet& set)
{
    // A row past the end of the texts counts as unreadable, so a grid with fewer rows than the
    // function needs fails.
    const auto read = [&texts](int row, double& value) {
        return row < texts.size() && TypedTextToFloat(texts[row].trimmed(), value);
    };
    if (planeFunction == 3)
        return true;  // bilinear: nothing is read back
    if (planeFunction == 2) {
        const int m = batchPolynomialRows(degree);
        // The polynomial case works on copies and writes the set only after all 2m texts parse. A
        // failure therefore leaves both polynomial sets untouched.
        TransParameterSet x = set.PolynomialParX.get();
        TransParameterSet y = set.PolynomialParY.get();
        for (int i = 0; i < 2 * m; ++i) {
            double v = 0.0;
            if (!read(i, v))
                return false;
            (i < m ? x[size_t(i)] : y[size_t(i - m)]) = v;
        }
        set.PolynomialParX = x;
        set.PolynomialParY = y;
        return true;
    }
    // In the projective case each value is written as soon as it parses, so on failure the rows
    // before the failing one are already in the set.
    const int n = planeFunction == 1 || planeFunction == 4 ? 6 : 8;
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        if (!read(i, v))
            return false;
        set.Exterior.ProjectivePar[size_t(i)] = v;
    }
    return true;
}

bool BatchAreaFromValues(double minX, double maxX, double minY, double maxY, double pixelSize, double planeHeight,
                         TRectificationArea& area)
{
    // All bounds are written first and the size is zeroed. An area that fails therefore keeps the
    // given bounds with 0 x 0 pixels.
    area.MinU = minX;
    area.MaxU = maxX;
    area.MinV = minY;
    area.MaxV = maxY;
    area.ResU = area.ResV = pixelSize;
    area.PlaneHeight = planeHeight;
    area.Width = area.Height = 0;
    // A pixel size of zero, NaN or infinity fails here. NaN fails the "> 0" test.
    if (!(std::fabs(pixelSize) > 0.0) || !std::isfinite(pixelSize))
        return false;
    area.Width = RectificationPixelCount(maxX - minX, pixelSize);
    area.Height = RectificationPixelCount(maxY - minY, pixelSize);
    // The area counts only when both pixel counts from RectificationPixelCount are positive.
    // Minimum against maximum is not checked here; readBatchArea bounds each maximum by its
    // minimum.
    return area.Width > 0 && area.Height > 0;
}

QString BatchAreaSizeText(const TRectificationArea& area, bool valid)
{
    if (!valid)
        return QStringLiteral("Invalid input");
    // For example, 100 and 80 give "100 x 80 px".
    return QString::number(area.Width) + QStringLiteral(" x ") + QString::number(area.Height) + QStringLiteral(" px");
}
