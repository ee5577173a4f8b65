/*
 * Checks that the settings initialisers set their listed fields to fixed defaults and leave every
 * other field as it was. This covers computation, style, layout, user and application settings,
 * and also folder creation, resource file lookup and the reset of the global settings. Most tests
 * first fill a record with non-default values or scribbled bytes and only then call the
 * initialiser, so each expectation proves the initialiser wrote that field rather than the
 * constructor. Table rows with member pointers let one loop check several records, and
 * SCOPED_TRACE names the failing row. Path tests run in QStandardPaths test mode or in a temporary
 * folder, and any environment variable they change is restored.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "Settings.h"
#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Fills every byte of a record with a pattern, so a test sees which fields an initialiser sets.
template <typename T>
void scribble(T& record, unsigned char pattern)
{
    // memset over a type that is not trivially copyable, such as one holding a QString, is
    // undefined, so the assertion rejects such types at compile time.
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(static_cast<void*>(&record), pattern, sizeof(T));
}

// Each row holds the expected defaults for one adjustment set. set is the index into
// AdjustmentPar, and the two strings are compared after Latin-1 conversion.
struct AdjustmentRow {
    int set;
    double maxError;
    double kTest;
    std::uint8_t weighting;
    const char* quality;
    const char* name;
};

const AdjustmentRow adjustmentRows[] = {
    {InteriorAdjustment, 0.01, 2.56, 1, "Sigma 0", "Interior orientation"},
    {RelativeAdjustment, 0.01, 4.0, 0, "y-Parallax", "Relative orientation"},
    {AbsoluteAdjustment, 0.0, 2.56, 1, "Sigma 0", "Absolute orientation"},
    {ResectionAdjustment, 0.0, 4.0, 0, "Sigma 0", "Resection"},
    {IntersectionAdjustment, 0.0, 4.0, 0, "Point error", "Intersection"},
    {BestFitPlaneAdjustment, 0.0, 2.56, 1, "Sigma 0", "Best-fit plane"},
};

// Member pointers to all 24 noise and sigma fields of type OptionalValue, so one loop can set them
// before the initialiser and check each one after it.
std::vector<OptionalValue FunctionParameters::*> noiseValues()
{
    using F = FunctionParameters;
    return {&F::SigmaXref, &F::SigmaYref, &F::SigmaZref, &F::SigmaXloc, &F::SigmaYloc, &F::SigmaZloc,
            &F::SigmaXpic, &F::SigmaYpic, &F::NoiseX0, &F::NoiseY0, &F::NoiseZ0, &F::NoiseOmega,
            &F::NoisePhi, &F::NoiseKappa, &F::PrincDistNoise, &F::PrincPtXNoise, &F::PrincPtYNoise,
            &F::A1Noise, &F::A2Noise, &F::A3Noise, &F::B1Noise, &F::B2Noise, &F::C1Noise, &F::C2Noise};
}

// Converts a date and time to a day count from a fixed epoch, with the time of day as the
// fraction. For example, noon on the day after the epoch gives 1.5. RegistrationTime is compared
// in this same form.
double dateTimeValue(const QDateTime& t)
{
    return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Adjustment sets and the computation settings

TEST(FunctionParameters, SixAdjustmentSetsGetTheirOwnDefaults)
{
    FunctionParameters p;
    // Every field of all six sets first gets a non-default value, so each expectation below shows
    // that the initialiser wrote it.
    for (auto& a : p.AdjustmentPar) {
        a.MaxIterations = 99;
        a.MaxError = 9.0;
        a.OutlierDetection = 1;
        a.kTest = 9.0;
        a.OutlierFactor = 9.0;
        a.Weighting = 2;
        a.PrintLevel = 3;
        a.QualityMeasure = QStringLiteral("x");
        a.FunctionName = QStringLiteral("y");
    }
    InitFunctionParameters(p);
    // MaxIterations, OutlierDetection, OutlierFactor and PrintLevel are the same for every set,
    // while the row supplies the fields that differ between sets.
    for (const auto& row : adjustmentRows) {
        SCOPED_TRACE(row.name);
        const AdjustmentParameters& a = p.AdjustmentPar[row.set];
        EXPECT_EQ(a.MaxIterations, 20);
        EXPECT_DOUBLE_EQ(a.MaxError, row.maxError);
        EXPECT_EQ(a.OutlierDetection, 0);
        EXPECT_DOUBLE_EQ(a.kTest, row.kTest);
        EXPECT_DOUBLE_EQ(a.OutlierFactor, 0.1);
        EXPECT_EQ(a.Weighting, row.weighting);
        EXPECT_EQ(a.PrintLevel, 1);
        EXPECT_EQ(a.QualityMeasure, QString::fromLatin1(row.quality));
        EXPECT_EQ(a.FunctionName, QString::fromLatin1(row.name));
    }
}

TEST(FunctionParameters, InitKeepsErrorModelAndSigmaLevel)
{
    FunctionParameters p;
    // ErrorModel and SigmaLevel are not set by the initialiser, so whatever they hold, even -1,
    // survives InitFunctionParameters.
    p.AdjustmentPar[IntersectionAdjustment].ErrorModel = 2;
    p.AdjustmentPar[IntersectionAdjustment].SigmaLevel = 3;
    p.AdjustmentPar[InteriorAdjustment].SigmaLevel = -1;
    InitFunctionParameters(p);
    EXPECT_EQ(p.AdjustmentPar[IntersectionAdjustment].ErrorModel, 2);
    EXPECT_EQ(p.AdjustmentPar[IntersectionAdjustment].SigmaLevel, 3);
    EXPECT_EQ(p.AdjustmentPar[InteriorAdjustment].SigmaLevel, -1);
}

TEST(FunctionParameters, OtherComputationDefaults)
{
    FunctionParameters p;
    p.IntersectionSystem = 5;
    p.ResamplingType = 2;
    p.DistortionFree = 0;
    p.ColorCombinations = 0;
    p.RectificationOptions.RectificationMethod = 7;
    p.RectificationOptions.CoordinatePlane = 3;
    p.MirrorRows = 1;
    p.PolynomialOrder = 4;
    p.ResectionUnknowns = 0x3F;
    p.GaussianNoise = 0;
    p.UseOrientationNoise = 1;
    p.MaxSigmaLevel = 3.0;
    // Each noise field starts active with value 0.5. After init, every one must be inactive with
    // value zero.
    for (auto field : noiseValues())
        p.*field = SetNoiseValue(true, 0.5);
    InitFunctionParameters(p);

    EXPECT_EQ(p.IntersectionSystem, 2);
    EXPECT_EQ(p.ResamplingType, 1);
    EXPECT_EQ(p.DistortionFree, 1);
    EXPECT_EQ(p.ColorCombinations, 4);
    EXPECT_EQ(p.RectificationOptions.RectificationMethod, 0);
    EXPECT_EQ(p.RectificationOptions.CoordinatePlane, 0);
    EXPECT_EQ(p.MirrorRows, 0);
    EXPECT_EQ(p.PolynomialOrder, 1);
    // ResectionUnknowns is a bit set. It is reset to just the translation and rotation bits,
    // whatever bits 0x3F had set before.
    EXPECT_EQ(p.ResectionUnknowns, UnknownTranslation | UnknownRotation);  // {Tra, Rot}
    EXPECT_EQ(p.GaussianNoise, 1);
    EXPECT_EQ(p.UseOrientationNoise, 0);
    EXPECT_DOUBLE_EQ(p.MaxSigmaLevel, 0.0);
    for (auto field : noiseValues()) {
        EXPECT_FALSE((p.*field).Active);
        EXPECT_DOUBLE_EQ((p.*field).Value, 0.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Style records

TEST(StyleRecords, PointStyleBrushTakesTheDefaultColour)
{
    PointStyleRecord s;
    // The colour and the brush colour start out different, so the test shows that both end at the
    // same default colour.
    s.Color = 0x123456;
    s.BrushColor = 0x654321;
    s.Show = 1;
    s.ShowLabels = 1;
    InitPointStyle(s);
    EXPECT_EQ(s.Color, 0x008000u);
    EXPECT_EQ(s.BrushColor, 0x008000u);
    EXPECT_EQ(s.Size, 3);
    EXPECT_EQ(s.TextSize, 10);
    EXPECT_EQ(s.Type, 0);
    EXPECT_EQ(s.BrushType, 1);
    EXPECT_EQ(s.Show, 0);
    EXPECT_EQ(s.ShowLabels, 0);
    EXPECT_DOUBLE_EQ(s.Factor, 1.0);
}

TEST(StyleRecords, GraphStyleLinesAndBrushFollowThePointColour)
{
    GraphStyle g;
    // scribble fills Point and Line with 0x5A bytes, so any checked field the initialiser skipped
    // would still show that pattern.
    scribble(g.Point, 0x5A);
    scribble(g.Line, 0x5A);
    g.Brush = 7;
    g.BrushColor = 1;
    g.Show = g.ShowName = g.ShowFlag1 = g.ShowFlag2 = g.ShowMetric = g.MetricFlag = 1;
    g.Transparency = 50;
    // After this call the point colour, the line colour and the brush colour all end at the same
    // default.
    InitGraphStyle(g);
    EXPECT_EQ(g.Point.Color, 0x008000u);
    EXPECT_EQ(g.Line.Color, 0x008000u);
    EXPECT_EQ(g.BrushColor, 0x008000u);
    EXPECT_EQ(g.Line.LineWidth, 1);
    EXPECT_EQ(g.Line.LineType, 0);
    EXPECT_EQ(g.Line.Show, 0);
    EXPECT_DOUBLE_EQ(g.Line.Value, 0.0);
    EXPECT_EQ(g.Line.Count, 0);
    EXPECT_EQ(g.Line.EndMark, 0);
    EXPECT_EQ(g.Brush, 1);
    for (std::uint8_t flag : {g.Show, g.ShowName, g.ShowFlag1, g.ShowFlag2, g.ShowMetric, g.MetricFlag})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(g.Transparency, 0);
}

// ---------------------------------------------------------------------------------------------
// Layout settings

TEST(LayoutParameters, PointStylesKeepTheGeneralBrushColour)
{
    // Each row gives the values that differ between the five point styles of the layout. The style
    // is reached through a member pointer, and the fields checked below without a row value are
    // the same for all five.
    struct Row {
        const char* name;
        PointStyleRecord LayoutParameters::*style;
        TColor color;
        std::int32_t size;
        std::uint8_t type;
        std::uint8_t labels;
    };
    const Row rows[] = {
        {"ImagePoint", &LayoutParameters::ImagePoint, 0x0000FF, 5, 0, 1},
        {"ObjectPoint", &LayoutParameters::ObjectPoint, 0x008000, 7, 1, 0},
        {"ModelPoint", &LayoutParameters::ModelPoint, 0xFF00FF, 5, 5, 0},
        {"InterestPoint", &LayoutParameters::InterestPoint, 0xFFFF00, 3, 4, 0},
        {"CursorSymbol", &LayoutParameters::CursorSymbol, 0xFF00FF, 15, 11, 0},
    };
    LayoutParameters p;
    // Each style starts as 0x77 bytes, so any field the initialiser skips would fail the checks
    // below.
    for (const Row& r : rows)
        scribble(p.*r.style, 0x77);
    InitLayoutParameters(p);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PointStyleRecord& s = p.*r.style;
        EXPECT_EQ(s.Color, r.color);
        EXPECT_EQ(s.Size, r.size);
        EXPECT_EQ(s.Type, r.type);
        EXPECT_EQ(s.TextSize, 8);
        EXPECT_EQ(s.BrushType, 1);
        // The brush colour is the same for every style, whatever that style's own Color is.
        EXPECT_EQ(s.BrushColor, 0x008000u);
        EXPECT_EQ(s.Show, 0);
        EXPECT_EQ(s.ShowLabels, r.labels);
        EXPECT_DOUBLE_EQ(s.Factor, 1.0);
    }
}

TEST(LayoutParameters, OtherStylesGetOnlyTheirListedFields)
{
    LayoutParameters p;
    scribble(p.ObjectLine, 0x11);
    scribble(p.RasterLine, 0x11);
    scribble(p.ContourPoint, 0x11);
    scribble(p.ContourLine, 0x11);
    scribble(p.Polygon.Point, 0x11);
    scribble(p.Polygon.Line, 0x11);
    p.Polygon.ShowMetric = 4;
    p.ShowFrameZoom = 1;
    // This copy, taken before init, lets the checks below show that the unlisted fields kept their
    // scribbled bytes.
    const LayoutParameters before = p;
    InitLayoutParameters(p);

    // Listed fields are set ...
    EXPECT_EQ(p.ObjectLine.Color, 0x00FFFFu);
    EXPECT_EQ(p.ObjectLine.LineWidth, 1);
    EXPECT_EQ(p.ObjectLine.LineType, 0);
    EXPECT_EQ(p.ObjectLine.Show, 0);
    EXPECT_DOUBLE_EQ(p.RasterLine.Value, 1000.0);
    EXPECT_EQ(p.RasterLine.Count, 20);
    EXPECT_EQ(p.ContourPoint.Color, 0x0080FFu);
    EXPECT_EQ(p.ContourPoint.Type, 11);
    EXPECT_EQ(p.ContourPoint.Show, 1);
    EXPECT_EQ(p.ContourPoint.ShowLabels, 1);
    EXPECT_EQ(p.ContourLine.Color, 0x0080FFu);
    EXPECT_EQ(p.Polygon.Line.Color, 0x00FFFFu);
    EXPECT_EQ(p.Polygon.Brush, 1);
    EXPECT_EQ(p.Polygon.BrushColor, 0x00FFFFu);
    // ... the others keep what they had.
    EXPECT_DOUBLE_EQ(p.ObjectLine.Value, before.ObjectLine.Value);
    EXPECT_EQ(p.ObjectLine.Count, before.ObjectLine.Count);
    EXPECT_EQ(p.RasterLine.EndMark, before.RasterLine.EndMark);
    EXPECT_EQ(p.ContourPoint.TextSize, before.ContourPoint.TextSize);
    EXPECT_EQ(p.ContourLine.Show, before.ContourLine.Show);
    EXPECT_EQ(p.Polygon.Point.Color, before.Polygon.Point.Color);
    // ShowMetric and ShowFrameZoom are not written by the initialiser, so the values 4 and 1 set
    // above survive.
    EXPECT_EQ(p.Polygon.ShowMetric, 4);
    EXPECT_EQ(p.ShowFrameZoom, 1);
}

TEST(LayoutParameters, BannerAndCloudStyles)
{
    LayoutParameters p;
    InitLayoutParameters(p);
    // After init, the banner's line colour is the same as the object point colour.
    EXPECT_EQ(p.PointBanner.Line.Color, p.ObjectPoint.Color);
    EXPECT_EQ(p.PointBanner.Line.LineWidth, 10);
    EXPECT_EQ(p.PointBanner.Brush, 0);
    EXPECT_EQ(p.PointBanner.BrushColor, 0xFF000018u);
    EXPECT_EQ(p.BannerContent, 0x03);  // {0, 1}
    EXPECT_EQ(p.PointCloud.Point.Color, 0xFFFFFFu);
    EXPECT_EQ(p.PointCloud.Point.Size, 1);
    EXPECT_EQ(p.PointCloud.Line.Color, 0x00FFFFu);
    EXPECT_EQ(p.XYZSystemLine.Color, 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(p.XYZSystemLine.Value, 500.0);
    EXPECT_EQ(p.FieldOfViewLine.LineType, 1);
    EXPECT_EQ(p.FieldOfViewLine.Show, 1);
}

TEST(LayoutParameters, ResidualDisplaysStartFromTheImageDisplay)
{
    LayoutParameters p;
    InitLayoutParameters(p);
    EXPECT_EQ(p.ResidualsVisible, 1);
    EXPECT_EQ(p.ShowResiduals, 0);
    EXPECT_DOUBLE_EQ(p.ResidualFactor, 1.0);
    EXPECT_DOUBLE_EQ(p.ResidualLimit, 0.001);
    EXPECT_EQ(p.ResidualCount, 3);
    EXPECT_DOUBLE_EQ(p.ImageMaxError, 0.01);

    // The object residual display gets the same visible flag, factor, limit and count as the image
    // display. The deformation display differs only in its factor of 0.1.
    EXPECT_EQ(p.ObjectResidualsVisible, 1);
    EXPECT_DOUBLE_EQ(p.ObjectResidualFactor, 1.0);
    EXPECT_DOUBLE_EQ(p.ObjectResidualLimit, 0.001);
    EXPECT_EQ(p.ObjectResidualCount, 3);
    EXPECT_DOUBLE_EQ(p.ObjectMinError, 0.0);
    EXPECT_DOUBLE_EQ(p.ObjectMaxError, 1.0);

    EXPECT_EQ(p.DeformationsVisible, 1);
    EXPECT_DOUBLE_EQ(p.DeformationFactor, 0.1);
    EXPECT_DOUBLE_EQ(p.DeformationLimit, 0.001);
    EXPECT_DOUBLE_EQ(p.DeformationMaxError, 1.0);
}

TEST(LayoutParameters, ErrorScaleFollowsObjectResidualFactorOnlyAtInit)
{
    LayoutParameters p;
    InitLayoutParameters(p);
    EXPECT_DOUBLE_EQ(p.ErrorScale, 1.0);
    // ErrorScale is set once from the defaults, so later edits to ObjectResidualFactor do not move
    // it. A second init sets it back to 1.0, even after it was set to 7.
    p.ObjectResidualFactor = 50.0;
    EXPECT_DOUBLE_EQ(p.ErrorScale, 1.0);
    p.ErrorScale = 7.0;
    InitLayoutParameters(p);
    EXPECT_DOUBLE_EQ(p.ErrorScale, 1.0);
}

TEST(LayoutParameters, ImportAndExportOptions)
{
    LayoutParameters p;
    p.ImportOptions.FormatString = QStringLiteral("PXYZ");
    p.ExportOptions.TransformUnits = 1;
    p.ImportOptions.Transformation.Scale = 3.0;
    p.ImportOptions.Transformation.ShiftX = 5.0;
    p.ExportOptions.Transformation.Kappa = 1.0;
    InitLayoutParameters(p);
    // Import and export options get the same defaults: format strings are cleared, units are set
    // to 1, and the transformation is reset to scale 1 with no shift or rotation.
    for (const FileFormatOptions* o : {&p.ImportOptions, &p.ExportOptions}) {
        EXPECT_EQ(o->FormatsImage, 1);
        EXPECT_EQ(o->FormatsObject, 3);
        EXPECT_EQ(o->ImageCoordsType, 1);
        EXPECT_TRUE(o->ImageLayout.isEmpty());
        EXPECT_TRUE(o->FormatString.isEmpty());
        EXPECT_EQ(o->ImportUnit, 1);
        EXPECT_EQ(o->ExportUnit, 1);
        EXPECT_EQ(o->TransformUnits, 0);
        const Transformation3D& t = o->Transformation;
        EXPECT_DOUBLE_EQ(t.Scale, 1.0);
        for (double v : {t.ShiftX, t.ShiftY, t.ShiftZ, t.Omega, t.Phi, t.Kappa})
            EXPECT_DOUBLE_EQ(v, 0.0);
    }
}

TEST(LayoutParameters, UnitsCursorsWindowsAndTextFiles)
{
    LayoutParameters p;
    InitLayoutParameters(p);
    EXPECT_EQ(p.DecimalsImage, 4);
    EXPECT_EQ(p.MetricUnitsImage, 1);
    EXPECT_EQ(p.DecimalsObject, 4);
    EXPECT_EQ(p.MetricUnitsObject, 2);
    EXPECT_EQ(p.DecimalsAngle, 6);
    EXPECT_EQ(p.AngleUnits, 1);
    EXPECT_EQ(p.DecimalsTime, 2);
    EXPECT_EQ(p.DecimalsVelocity, 2);
    EXPECT_EQ(p.ZoomFactor, 8);
    EXPECT_EQ(p.ZoomCursorSize, 17);
    EXPECT_EQ(p.MeasurementCursor, 1);
    EXPECT_FALSE(p.GraphicCursor);
    EXPECT_EQ(p.PixelCenterShift, 1);
    // The array comparisons need extra parentheses because the commas inside the braces would
    // otherwise split the macro arguments.
    EXPECT_EQ(p.MouseMoves, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(p.MarkMoves, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(p.MouseAxisFactors, (std::array<std::int32_t, 3>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(p.CatchRadiusImage, 15.0);
    EXPECT_DOUBLE_EQ(p.CatchRadiusObject, 100.0);
    EXPECT_EQ(p.ColorLeft, 0x008000u);
    EXPECT_EQ(p.ColorRight, 0x0000FFu);
    EXPECT_EQ(p.BackgroundColor, 0xFF000018u);

    EXPECT_EQ(p.CommentChars, QStringLiteral("#"));
    EXPECT_EQ(p.SeparatorChars, QStringLiteral(" ;\t"));
    // ImageCorrectionAll is checked both by name and as bit 5, so a change to that enum value
    // fails here.
    EXPECT_EQ(p.ImageCorrections, ImageCorrectionAll);
    EXPECT_EQ(p.ImageCorrections, 1u << 5);
    EXPECT_EQ(p.FloatingMarkAxes, 0x07);
    EXPECT_EQ(p.DefaultWinSizeX, 200);
    EXPECT_EQ(p.DefaultWinSizeY, 200);

    EXPECT_EQ(p.MainFormWindowRect.State, -1);
    EXPECT_EQ(p.MainFormWindowRect.Left, 0);
    EXPECT_EQ(p.MainFormWindowRect.Right, 1023);
    EXPECT_EQ(p.MainFormWindowRect.Bottom, 767);
    EXPECT_EQ(p.OverviewFormRect.State, 0);
    EXPECT_EQ(p.OverviewFormRect.Left, 800);
    EXPECT_EQ(p.OverviewFormRect.Top, 0);
    EXPECT_EQ(p.OverviewFormRect.Right, 1023);
}

TEST(LayoutParameters, ThreeDimensionalViewDefaults)
{
    LayoutParameters p;
    InitLayoutParameters(p);
    EXPECT_EQ(p.ShowCameras, 1);
    EXPECT_EQ(p.ShowLenses, 1);
    EXPECT_EQ(p.ShowPoints, 1);
    EXPECT_EQ(p.UseCentralImage, 1);
    EXPECT_DOUBLE_EQ(p.CameraSize, 200.0);
    EXPECT_EQ(p.AngleMode, 2);
    // MaxAngle is in radians, and atan(1) is a quarter of pi.
    EXPECT_DOUBLE_EQ(p.MaxAngle, std::atan(1.0));
    EXPECT_EQ(p.CameraColor, 0x808080u);
    EXPECT_DOUBLE_EQ(p.PointSize, 20.0);
    EXPECT_EQ(p.FileExtension, 2);
    EXPECT_DOUBLE_EQ(p.Transparency, 0.5);
    EXPECT_EQ(p.NormalsFromSTL, 1);
    EXPECT_EQ(p.FullPathName, 1);
    EXPECT_DOUBLE_EQ(p.AxisLength, 500.0);
    EXPECT_EQ(p.Shading, 1);
    EXPECT_EQ(p.SphereSlices, 10);
    EXPECT_EQ(p.GridPlanes, 1u << 1);
    EXPECT_EQ(p.ViewingPosition, (std::array<double, 7>{1.0, 0, 0, 0, 0, 0, 0}));
}

TEST(LayoutParameters, InitRestoresEditedDefaults)
{
    LayoutParameters p;
    InitLayoutParameters(p);
    // The defaults are copied after a first init, so the second init can be compared with them
    // field by field.
    const LayoutParameters defaults = p;
    p.DecimalsObject = -3;
    p.SelectColor = 0x123456;
    p.ImagePoint.Show = 1;
    p.SeparatorChars = QStringLiteral(";");
    p.ViewingPosition[0] = 4.0;
    p.ImportOptions.FormatsObject = 14;
    p.ImageDirectory = QStringLiteral("/images");
    p.RectificationArea.MinX = 5.0;
    p.RectificationArea.Objectborders = 1;
    InitLayoutParameters(p);
    EXPECT_EQ(p.DecimalsObject, defaults.DecimalsObject);
    EXPECT_EQ(p.SelectColor, defaults.SelectColor);
    EXPECT_EQ(p.ImagePoint.Show, 0);
    EXPECT_EQ(p.SeparatorChars, defaults.SeparatorChars);
    EXPECT_DOUBLE_EQ(p.ViewingPosition[0], 1.0);
    EXPECT_EQ(p.ImportOptions.FormatsObject, 3);
    EXPECT_TRUE(p.ImageDirectory.isEmpty());
    // The last rectification area has no default: it stays.
    EXPECT_EQ(p.RectificationArea.MinX, 5.0);
    EXPECT_EQ(p.RectificationArea.Objectborders, 1);
}

// ---------------------------------------------------------------------------------------------
// User, program settings and the globals

TEST(UserParameters, DefaultsAndRegistrationTimeNow)
{
    UserParameters u;
    u.Name = QStringLiteral("Smith");
    u.Info = QStringLiteral("abc");
    u.LastLoginTime = 5.0;
    u.AccessTime = 6.0;
    // The registration time must fall between two clock readings taken around the call, both in
    // the same day-count form.
    const double before = dateTimeValue(QDateTime::currentDateTime());
    InitUserParameters(u);
    const double after = dateTimeValue(QDateTime::currentDateTime());
    EXPECT_EQ(u.Name, QStringLiteral("No name"));
    EXPECT_EQ(u.FirstName, QStringLiteral("No name"));
    EXPECT_EQ(u.RegNumber, QStringLiteral("0000"));
    EXPECT_TRUE(u.Info.isEmpty());
    EXPECT_TRUE(u.Login.isEmpty());
    EXPECT_DOUBLE_EQ(u.LastLoginTime, 0.0);
    EXPECT_DOUBLE_EQ(u.AccessTime, 0.0);
    EXPECT_GE(u.RegistrationTime, before);
    EXPECT_LE(u.RegistrationTime, after);
    EXPECT_GT(u.RegistrationTime, 45000.0);  // after 1923: a day count, not seconds
}

class ApplicationPaths : public ::testing::Test {
protected:
    // Test mode makes writableLocation return a test folder instead of the user's real data
    // folder. TearDown turns it off again for the tests that follow.
    void SetUp() override { QStandardPaths::setTestModeEnabled(true); }
    void TearDown() override { QStandardPaths::setTestModeEnabled(false); }
};

TEST_F(ApplicationPaths, WritableFilesLiveInThePerUserDataFolder)
{
    ApplicationParameters a;
    InitApplicationParameters(a);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
    EXPECT_EQ(a.UserDataDirectory, data);
    EXPECT_EQ(a.ParameterFile, data + QStringLiteral("Tevo.ini"));
    EXPECT_EQ(a.UserSettingsFile, data + QStringLiteral("Tevo.pui"));
    EXPECT_EQ(a.CameraLibrary, data + QStringLiteral("cameras/"));
    EXPECT_EQ(a.VrmlFile, data + QStringLiteral("$$Tevo$$.wrl"));
    // ParameterFile must not start with ProgramDirectory, so the settings file is never placed
    // beside the program.
    EXPECT_FALSE(a.ParameterFile.startsWith(a.ProgramDirectory));
    EXPECT_TRUE(a.ProgramDirectory.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(a.QuickHelpFile.endsWith(QStringLiteral("/TevoQuickHelp.EN.rtf")));
    EXPECT_EQ(a.ManualFile, QStringLiteral("Tevomanual.EN.pdf"));
}

TEST_F(ApplicationPaths, StartOptionDefaults)
{
    ApplicationParameters a;
    a.LoadLast = 1;
    a.HelloForm = 1;
    a.LoadWindows = 2;
    a.PDFreader = QStringLiteral("/usr/bin/reader");
    a.Background = 0;
    a.SearchUpdates = 1;
    a.LargeImageWarningShown = 1;
    InitApplicationParameters(a);
    EXPECT_EQ(a.LoadLast, 0);
    EXPECT_EQ(a.HelloForm, 0);
    EXPECT_EQ(a.LoadWindows, 0);
    EXPECT_TRUE(a.PDFreader.isEmpty());
    EXPECT_EQ(a.AutoSaveOn, 1);
    EXPECT_EQ(a.AutoSaveInterval, 60000);
    EXPECT_EQ(a.Background, 1);
    EXPECT_EQ(a.MemoryWarningPending, 1);
    EXPECT_EQ(a.LargeImageWarningShown, 0);
    EXPECT_EQ(a.SearchUpdates, 0);
}

TEST(ApplicationParameters, CreateUserFoldersMakesDataAndLibraryFolders)
{
    TempFolder temp;
    ApplicationParameters a;
    a.UserDataDirectory = temp.file(QStringLiteral("data/"));
    a.CameraLibrary = temp.file(QStringLiteral("data/cameras/"));
    // The call returns 0 when both folders exist afterwards, including the second call, where
    // nothing new has to be created.
    EXPECT_EQ(CreateUserFolders(a), 0);
    EXPECT_TRUE(QDir(a.CameraLibrary).exists());
    EXPECT_EQ(CreateUserFolders(a), 0);  // already there

    // A file standing where a folder should be.
    ASSERT_TRUE(temp.write(QStringLiteral("blocked"), "x"));
    a.CameraLibrary = temp.file(QStringLiteral("blocked/cameras/"));
    // A folder cannot be created under a file, so 5 comes back. With UserDataDirectory cleared the
    // result is still 5, because the library path stays blocked.
    EXPECT_EQ(CreateUserFolders(a), 5);
    a.UserDataDirectory.clear();
    EXPECT_EQ(CreateUserFolders(a), 5);
}

TEST(ResourceFiles, FirstFolderHoldingTheFileWins)
{
    TempFolder temp;
    QDir(temp.path()).mkpath(QStringLiteral("installed"));
    QDir(temp.path()).mkpath(QStringLiteral("program"));
    const QString installed = temp.file(QStringLiteral("installed"));
    // installed has no trailing slash and program has one. The results show that a slash is added
    // only where it is missing.
    const QString program = temp.file(QStringLiteral("program")) + QLatin1Char('/');
    ASSERT_TRUE(temp.write(QStringLiteral("installed/both.txt"), "a"));
    ASSERT_TRUE(temp.write(QStringLiteral("program/both.txt"), "b"));
    ASSERT_TRUE(temp.write(QStringLiteral("program/beside.txt"), "c"));
    QDir(temp.path()).mkpath(QStringLiteral("installed/folder.txt"));  // a folder is no file
    const QStringList folders{installed, program};

    EXPECT_EQ(LocateResourceFile(QStringLiteral("both.txt"), folders), installed + QStringLiteral("/both.txt"));
    EXPECT_EQ(LocateResourceFile(QStringLiteral("beside.txt"), folders), program + QStringLiteral("beside.txt"));
    // folder.txt exists in the first folder only as a directory, so the lookup passes over it. A
    // file found nowhere yields its path in the last folder of the list, and an empty list yields
    // an empty string.
    EXPECT_EQ(LocateResourceFile(QStringLiteral("folder.txt"), folders), program + QStringLiteral("folder.txt"));
    EXPECT_EQ(LocateResourceFile(QStringLiteral("missing.txt"), folders), program + QStringLiteral("missing.txt"));
    EXPECT_TRUE(LocateResourceFile(QStringLiteral("missing.txt"), QStringList()).isEmpty());
}

TEST(ResourceFiles, InstalledDataFoldersComeBeforeTheProgramFolder)
{
    TempFolder temp;
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", temp.path().toLocal8Bit());
    const QStringList folders = ResourceFolders();
    // The variable is restored right after the call, so later tests see the original data folders.
    qputenv("XDG_DATA_DIRS", saved);

    ASSERT_GE(folders.size(), 2);
    EXPECT_TRUE(folders.first().startsWith(temp.path() + QLatin1Char('/'))) << folders.first().toStdString();
    EXPECT_EQ(folders.last(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The per-user data folder is not in the list, so resource files are searched for only in the
    // installed folders and the program folder.
    EXPECT_FALSE(folders.contains(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')));
}

TEST(Settings, ResetGivesEveryGlobalItsStartState)
{
    LayoutSettings.ObjectLine.Value = 42.0;  // not set by the initialiser, so cleared by the reset
    LayoutSettings.DecimalsImage = 9;
    LayoutSettings.ShowFrameHelp = 1;
    FunctionSettings.AdjustmentPar[ResectionAdjustment].ErrorModel = 2;
    FunctionSettings.AdjustmentPar[ResectionAdjustment].MaxIterations = 3;
    ApplicationSettings.LoadLast = 1;
    ApplicationSettings.ImageFile = QStringLiteral("a.jpg");
    CurrentUser.Name = QStringLiteral("Smith");
    CurrentUser.LastLoginTime = 3.0;

    // After the reset, ParameterFile is non-empty again, which shows that the reset also fills the
    // application paths, not just the user-edited fields.
    ResetSettings();

    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectLine.Value, 0.0);
    EXPECT_EQ(LayoutSettings.DecimalsImage, 4);
    EXPECT_EQ(LayoutSettings.ShowFrameHelp, 0);
    EXPECT_EQ(FunctionSettings.AdjustmentPar[ResectionAdjustment].ErrorModel, 0);
    EXPECT_EQ(FunctionSettings.AdjustmentPar[ResectionAdjustment].MaxIterations, 20);
    EXPECT_EQ(ApplicationSettings.LoadLast, 0);
    EXPECT_TRUE(ApplicationSettings.ImageFile.isEmpty());
    EXPECT_FALSE(ApplicationSettings.ParameterFile.isEmpty());
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("No name"));
    EXPECT_DOUBLE_EQ(CurrentUser.LastLoginTime, 0.0);
}
