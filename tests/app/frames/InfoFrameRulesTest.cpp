// Rules of the image information, residual and object information frames.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "InfoFrameRules.h"
#include "ObjectPoints.h"
#include "PointCloud.h"
#include "ProgramState.h"

namespace {

// Each test starts and ends with the program's global state reset, so the bodies, current image
// and object and layout settings one test sets up never reach the next.
class InfoFrameRulesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

// Creates a body in ProjectObjects whose points all sit at the origin and are numbered 1, 2, … in
// the order given; each triple becomes that point's SX, SY and SZ, so only the deviations differ.
TBodyRecord* bodyWithPoints(const QString& name, const std::vector<std::array<double, 3>>& deviations)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    int number = 1;
    for (const auto& d : deviations) {
        ObjectPointRecord p;
        SetObjectPoint(number++, p, 0, 0, 0);
        p.SX = d[0];
        p.SY = d[1];
        p.SZ = d[2];
        AddPointXYZ(*body->Points, p);
    }
    return body;
}

}  // namespace

TEST_F(InfoFrameRulesTest, HistogramLabelsPerColumn)
{
    // The value-initialised record leaves every channel's counts at zero, so only the means and
    // deviations set here count for the labels.
    HistogramRecord h{};
    h[0].HistMean = 100.24;
    h[0].HistStdDev = 3.14159;
    h[1].HistMean = 20;
    h[1].HistStdDev = 1;
    h[2].HistMean = 7.04;
    h[2].HistStdDev = 0.005;
    // A grey picture shows channel 0 in every column.
    const THistogramLabels grey = HistogramLabels(h, IF_GREY8);
    for (size_t c = 0; c < 3; ++c) {
        // Means carry one decimal and deviations two: 100.24 reads "m=100.2" and 3.14159 reads
        // "s=3.14".
        EXPECT_EQ(grey.Mean[c], "m=100.2");
        EXPECT_EQ(grey.StdDev[c], "s=3.14");
    }
    // Colour and palette pictures: each column its own channel.
    for (const TmcmImageFormat format : {IF_RGB24, IF_PAL8}) {
        SCOPED_TRACE(int(format));
        const THistogramLabels colour = HistogramLabels(h, format);
        EXPECT_EQ(colour.Mean[0], "m=100.2");
        EXPECT_EQ(colour.Mean[1], "m=20.0");
        EXPECT_EQ(colour.StdDev[1], "s=1.00");
        EXPECT_EQ(colour.Mean[2], "m=7.0");
        // 0.005 at two decimals reads "s=0.01".
        EXPECT_EQ(colour.StdDev[2], "s=0.01");
    }

    // Curve ends and an empty channel.
    h[0].Counts[0] = 10;
    h[0].Counts[255] = 5;
    // With 10 as the second argument the bin of count 10 lands at 0 and the bin of count 5 at 50,
    // halfway down the height of 100; the last bin lands at the x end of 510.
    const auto curve = HistogramCurve(h[0], 10, 510, 100);
    EXPECT_EQ(curve[0][0], 0);
    EXPECT_EQ(curve[0][1], 0);
    EXPECT_EQ(curve[255][0], 510);
    EXPECT_EQ(curve[255][1], 50);
    // With 0 as the second argument the first point is expected at 100, the height given, rather
    // than at 0.
    EXPECT_EQ(HistogramCurve(h[0], 0, 510, 100)[0][1], 100);
}

TEST_F(InfoFrameRulesTest, ColorScaleModesCycle)
{
    // Three steps from mode 0 come back to mode 0, naming each mode passed on the way.
    std::uint8_t mode = 0;
    QStringList captions;
    for (int i = 0; i < 3; ++i) {
        mode = NextColorScaleMode(mode);
        captions << ColorScaleCaption(mode);
    }
    EXPECT_EQ(captions, QStringList({"Object", "Deformations", "Image"}));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(PictureKindText(IF_GREY8), "Greyvalues 8 bit");
    EXPECT_EQ(PictureKindText(IF_PAL8), "Color values 8 bit");
    EXPECT_EQ(PictureKindText(IF_RGB24), "RGB 24 bit");
    EXPECT_EQ(PictureKindText(IF_NONE), "unknown");
}

TEST_F(InfoFrameRulesTest, FactorSliderIsPowersOfTen)
{
    struct Case {
        int position;
        double factor;
        int decimals;
    };
    // Positions are powers of ten; the decimals shown are 5 below 1, 2 at 1 and 0 from 10 up.
    const Case cases[] = {{-5, 0.00001, 5}, {-1, 0.1, 5}, {0, 1.0, 2}, {1, 10.0, 0}, {10, 1e10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_DOUBLE_EQ(FactorOfSliderPosition(c.position), c.factor);
        EXPECT_EQ(FactorDecimals(c.factor), c.decimals);
        EXPECT_EQ(SliderPositionOfFactor(c.factor), c.position);
    }
    // log10 3 is about 0.48, so 3 lands on position 0, while 4 lands on position 1.
    EXPECT_EQ(SliderPositionOfFactor(3.0), 0);
    EXPECT_EQ(SliderPositionOfFactor(4.0), 1);  // log10 4 = 0.6
    // Factors beyond the slider's range are clamped to its ends rather than refused.
    EXPECT_EQ(SliderPositionOfFactor(1e-9), FactorSliderMin);
    EXPECT_EQ(SliderPositionOfFactor(1e20), FactorSliderMax);
    // No slider place for these: the spin refuses them.
    EXPECT_FALSE(SliderPositionOfFactor(0.0).has_value());
    EXPECT_FALSE(SliderPositionOfFactor(-2.0).has_value());
}

TEST_F(InfoFrameRulesTest, ResidualSettingsAndDataRanges)
{
    LayoutParameters& L = LayoutSettings;
    L.MetricUnitsImage = 1;
    L.MetricUnitsObject = 2;
    // Kind 1 points at the object fields and takes the object unit, 2 here; kind 2 owns the
    // deformations flag and kind 0 the image limits.
    TResidualSettings s = ResidualSettings(1, L);
    EXPECT_EQ(s.Factor, &L.ObjectResidualFactor);
    EXPECT_EQ(s.MinError, &L.ObjectMinError);
    EXPECT_EQ(s.Unit, 2);
    EXPECT_EQ(ResidualSettings(2, L).Shown, &L.ShowDeformations);
    EXPECT_EQ(ResidualSettings(0, L).MaxError, &L.ImageMaxError);

    // The sentinel -7 shows whether a failing call wrote to the outputs: it must not.
    double lo = -7;
    double hi = -7;
    // Image residuals: nothing without points.
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    CurrentImage = image.get();
    EXPECT_FALSE(ResidualLengthRange(0, lo, hi));
    EXPECT_EQ(lo, -7);
    ImagePointRecord p;
    SetImagePoint(1, 0, p, 0, 0);
    p.SX = 3;
    p.SY = 4;
    AddPointXY(*image->ImagePoints, p);
    p.PointNumber = 2;
    p.SX = 0.5;
    p.SY = 0;
    AddPointXY(*image->ImagePoints, p);
    // The lengths are hypot(3, 4) = 5 and hypot(0.5, 0) = 0.5, giving the range 0.5 to 5.
    ASSERT_TRUE(ResidualLengthRange(0, lo, hi));
    EXPECT_DOUBLE_EQ(lo, 0.5);
    EXPECT_DOUBLE_EQ(hi, 5.0);
    // Cleared before the unique_ptr owning the record goes out of scope.
    CurrentImage = nullptr;

    TBodyRecord* a = bodyWithPoints(QStringLiteral("A"), {{1, 2, 2}});
    TBodyRecord* b = bodyWithPoints(QStringLiteral("B"), {{0, 0, 10}, {0, 0, 1}});
    TBodyRecord* off = bodyWithPoints(QStringLiteral("Off"), {{100, 0, 0}});
    // Its length of 100 would raise the upper end if it counted; kind 2 must skip inactive bodies.
    off->BodyActive = false;
    EXPECT_FALSE(ResidualLengthRange(1, lo, hi));  // no current object
    CurrentObject = a;
    // Kind 1 takes the current object only: hypot(1, 2, 2) = 3 gives 3 for both ends.
    ASSERT_TRUE(ResidualLengthRange(1, lo, hi));
    EXPECT_DOUBLE_EQ(lo, 3.0);
    EXPECT_DOUBLE_EQ(hi, 3.0);
    // Across A and B the lengths are 3, 10 and 1, so 1 to 10.
    ASSERT_TRUE(ResidualLengthRange(2, lo, hi));  // every active object
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(hi, 10.0);
    (void)b;
}

TEST_F(InfoFrameRulesTest, ObjectStylesPerElementKind)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("House"));
    TObjectStyleControls c;
    c.LineWidth = 42;  // what the lines group showed before
    // No polygons: count 0, the group keeps its values, nothing is stored.
    ReadObjectStyle(body, ekPolygons, c);
    EXPECT_EQ(c.Count, 0);
    EXPECT_EQ(c.LineWidth, 42);
    // Storing is refused for a kind the body has nothing of: no polygons, and no point cloud
    // either.
    EXPECT_FALSE(StoreObjectStyle(body, ekPolygons, c));
    EXPECT_FALSE(StoreObjectStyle(body, ekPointCloud, c));

    body->Polygons = std::make_unique<TPolygonList>();
    for (int i = 0; i < 3; ++i) {
        GraphStyle style;
        style.Line.LineWidth = i + 1;
        style.Line.Color = TColor(0x10 * (i + 1));
        style.Brush = std::uint8_t(i);
        body->Polygons->Add(QStringLiteral("P%1").arg(i), std::make_unique<TPolygonRecord>(0, body, style));
    }
    ReadObjectStyle(body, ekPolygons, c);
    EXPECT_EQ(c.Count, 3);
    // Reading takes the last polygon's style, so width 3, colour 0x30 and brush 2 come from the
    // polygon at index 2.
    EXPECT_EQ(c.LineWidth, 3);  // the last polygon's style
    EXPECT_EQ(c.LineColor, 0x30u);
    EXPECT_EQ(c.Pattern, 2);
    c.LineType = 4;
    // Storing writes the controls into every polygon, not only the one that was read.
    ASSERT_TRUE(StoreObjectStyle(body, ekPolygons, c));
    for (int i = 0; i < 3; ++i) {
        const GraphStyle& s = body->Polygons->Object(i)->PolygonStyle;
        EXPECT_EQ(s.Line.LineWidth, 3);
        EXPECT_EQ(s.Line.LineType, 4);
        EXPECT_EQ(s.Line.Color, 0x30u);
        EXPECT_EQ(s.Brush, 2);
    }

    // Points: the group round trip.
    TObjectStyleControls points;
    points.Display = true;
    points.ShowNumber = true;
    points.Symbol = 7;
    points.Size = 12;
    points.Color = 0xABCDEF;
    // Points round-trip through store and read field by field: display, number, symbol, size and
    // colour.
    ASSERT_TRUE(StoreObjectStyle(body, ekPoints, points));
    TObjectStyleControls back;
    ReadObjectStyle(body, ekPoints, back);
    EXPECT_TRUE(back.Display);
    EXPECT_TRUE(back.ShowNumber);
    EXPECT_EQ(back.Symbol, 7);
    EXPECT_EQ(back.Size, 12);
    EXPECT_EQ(back.Color, 0xABCDEFu);

    // Accept: triangles go into the line layer; the polygon layer's pattern stays.
    LayoutParameters L;
    L.Polygon.Brush = 5;
    c.LineWidth = 9;
    c.Pattern = 1;
    // LineType 4 still stands in the controls from the earlier store; triangles write the
    // triangulation line and leave the polygon brush at 5.
    AcceptObjectStyle(ekTriangles, c, L);
    EXPECT_EQ(L.TriangulationLine.LineWidth, 9);
    EXPECT_EQ(L.TriangulationLine.LineType, 4);
    EXPECT_EQ(L.Polygon.Brush, 5);
    AcceptObjectStyle(ekPolygons, c, L);
    EXPECT_EQ(L.Polygon.Brush, 1);
    AcceptObjectStyle(ekPointCloud, points, L);
    EXPECT_EQ(L.PointCloud.Point.Type, 7);
    // Accepting a point cloud leaves the object point layer at its default.
    EXPECT_EQ(L.ObjectPoint.Type, LayoutParameters{}.ObjectPoint.Type);

    // Nil object: count 0.
    ReadObjectStyle(nullptr, ekPoints, back);
    // A null body reads as a count of zero.
    EXPECT_EQ(back.Count, 0);
}
