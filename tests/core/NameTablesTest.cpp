/*
 * Fixes the contents of every name table from NameTables.h so that any change to one shows up as a
 * test failure. Each Table entry holds the name shown in failure traces, a span view over the
 * std::array of QStrings, the longest allowed row length, and the expected rows joined by "|". The
 * first test splits the joined string and compares count, order, text and length row by row. The
 * second test guards rows that a splitting mistake could hide: trailing empty coefficient names, a
 * repeated "Default" and the non-ASCII name. The third test checks that AxisLetters is indexed by
 * axis number.
 */
#include <gtest/gtest.h>

#include "NameTables.h"

#include <QStringList>
#include <span>

namespace {

// One table to check, with all data needed to compare it row by row.
struct Table {
    // Used only as the SCOPED_TRACE label, so a failure names its table.
    const char* name;
    std::span<const QString> rows;
    int width;           // the longest text a row may hold
    const char* names;   // the expected rows, joined by "|"
};

// The template adapts a std::array of any length N to the same span type, so tables of different
// sizes fit one Table field.
template <size_t N>
std::span<const QString> rows(const std::array<QString, N>& table)
{
    return {table.data(), table.size()};
}

// Every table with its rows in order; a missing, extra, moved or misspelt row fails.
const Table tables[] = {
    {"MeasureModeNames", rows(MeasureModeNames), 30,
     "Undefined|Nothing|StartProject|SelectRectangle|MeasureImagePoints|ImageSelectRect|"
     "InteriorOrientation|MeasureObjectPoints|Measure3Dmark|MeasureMonoPlotting|MeasurePolygon|"
     "ImageMagnifying|mesCursorLine|FrameMouseCoords|ImagePanScroll|ImagePipette|ImagePencil|"
     "MeasurePointCloud|MenuFunction|RelativeOrientation|Resection|Mosaic|Rectification|Exercise|"
     "ZoomWindow|SelectObjectPoint|ImageTransformation|ImageToImage|FrameZoomWindow|Frame3Dgraphics|"
     "SelectImagePoint|MeasureEdgeAny|MeasureEdgeHor|MeasureEdgeVer|MeasureImageContour|ObjectPointImage|"
     "ImagePointImage|MeasureImageScale|MeasureGCP"},
    {"TransParameterNames", rows(TransParameterNames), 2,
     "a0|a1|a2|b0|b1|b2|c1|c2|a3|b3|c3|||"},
    {"NoYesNames", rows(NoYesNames), 10,
     "No|Yes"},
    {"ReportLevelNames", rows(ReportLevelNames), 15,
     "none|short|long|very long"},
    {"InteriorTransTypeNames", rows(InteriorTransTypeNames), 20,
     "Default|digital [mm]|digital [pixel]|6-Par. affine|4-Par. Helmert|panoramic|spherical|zoom|"
     "projective"},
    {"CameraTypeNames", rows(CameraTypeNames), 20,
     "Digital camera|Fiducials|Reseau|Panorama|Aerial image|Map|Spherical|Projective"},
    {"CalibrationModelNames", rows(CalibrationModelNames), 12,
     "Default|Angle|Brown|Spherical|Lens Map|No model|Mixed"},
    {"RotationOrderNames", rows(RotationOrderNames), 25,
     "Omega-Phi-Kappa|Phi-Omega-Kappa|Phi-Omega-Kappa (Bingo)|Phi-Omega-Kappa (CDW)|Kappa-Phi-Omega"},
    {"ErrorDisplayNames", rows(ErrorDisplayNames), 20,
     "None|Vectors|Ellipses|Ellipsoids"},
    {"ImageTransTypeNames", rows(ImageTransTypeNames), 16,
     "Projective|Affine|Polynomial|Bilinear|Similarity|Exterior Orient.|Orthophoto DTM|Orthophoto TIN"},
    {"Trans2DTypeNames", rows(Trans2DTypeNames), 20,
     "Projective|Affine|Polynomial|Bilinear|Helmert"},
    {"OrthophotoTypeNames", rows(OrthophotoTypeNames), 20,
     "Orthophoto DTM|Orthophoto TIN"},
    {"RectificationMethodNames", rows(RectificationMethodNames), 30,
     "Plane rectification|Exterior orientation|Diff. rectification"},
    {"ResamplingNames", rows(ResamplingNames), 25,
     "Nearest neighbour|Bilinear|Bicubic"},
    {"ResectionApproxNames", rows(ResectionApproxNames), 30,
     "Space resection|Directe linear transform|Manual input"},
    {"RelOriMethodNames", rows(RelOriMethodNames), 25,
     "Dependent pairs|Independent pairs|Stereo normal case|Direct parameter input|Exterior Orientation"},
    {"StereoMatchingNames", rows(StereoMatchingNames), 25,
     "No matching|Stereo correlation|Stereo LSM"},
    {"ImageCoordFormatNames", rows(ImageCoordFormatNames), 30,
     "Internal format|Image_Pt_X_Y_code|Pt_X_Y_code|Pt_X_Y|X_Y|Pt_X_Y_sx_sy_code|Ax.Ima|Ax.Ori|AICON|"
     "Image_Pt_X_Y_sx_sy_code|Bundle Dresden|Free format"},
    {"ObjectFormatNames", rows(ObjectFormatNames), 25,
     "Internal format|AICON format|Ax.Ori format|Pt_X_Y_Z_code|Pt_X_Y_Z|X_Y_Z|Pt_X_Y_Z_sx_sy_sz|"
     "Pt_X_Y_Z_sx_sy_sz_code|X_Y_Z_sx_sy_sz|Bundle Dresden|X_Y_Z_r_g_b|Pt_X_Y_Z_sx_sy_sz_code_ti|"
     "Pt_X_Y_Z_Eig|Pt_X_Y_Z_Cov|Free format"},
    {"PointCloudFormatNames", rows(PointCloudFormatNames), 30,
     "X_Y_Z|Z|X_Y_Z_R_G_B"},
    {"RasterOrderNames", rows(RasterOrderNames), 30,
     "XminXmax-YminYmax|XmaxXmin-YmaxYmin|YminYmax-XminXmax|YmaxYmin-XmaxXmin"},
    {"ObjectMeasureModeNames", rows(ObjectMeasureModeNames), 30,
     "Intersection|3D floating mark|Monoplotting DTM|Monoplotting TIN|Projective transformation|"
     "Object model"},
    {"InterestOperatorNames", rows(InterestOperatorNames), 30,
     "Moravec|Förstner|Susan|Targets"},
    {"PointOperatorNames", rows(PointOperatorNames), 30,
     "Manually|Process|Centroid|Ellipse operator|Template matching|Cross correlation|Edge point"},
    {"EdgeTypeNames", rows(EdgeTypeNames), 16,
     "Ramp|Line"},
    {"EdgeDirectionNames", rows(EdgeDirectionNames), 16,
     "Any|Horizontal|Vertical"},
    {"ContourStartNames", rows(ContourStartNames), 30,
     "Nodes|Start point and direction|Start point"},
    {"FilterMethodNames", rows(FilterMethodNames), 30,
     "No filter|Averaging filter|Gauss filter|Median filter|Sharpen|Simple edge filter|"
     "Enhanced edge filter|User-defined|Wallis filter|Dilation|Erosion|Opening|Closing|Minimum|Maximum|"
     "MinMax|MaxMin|Add noise|Adaptive contrast|Block stretching"},
    {"LookupMethodNames", rows(LookupMethodNames), 30,
     "Positive|Negative|Threshold|2 thresholds|Steps|Linear|Gain/Offset|Gamma correction|"
     "Histogram stretching|Histogram equalization|Color map 1|Color map 2|Color map 3|Free-hand|"
     "Background color"},
    {"ColorModeNames", rows(ColorModeNames), 20,
     "No changes|RGB to Grey|RGB to Intensity|Grey to RGB|RGB to Red|RGB to Green|RGB to Blue|RGB to IHS|"
     "IHS to RGB"},
    {"TestImageNames", rows(TestImageNames), 20,
     "Empty image|Grid|Chess board|Raster|Point grid|Grey wedge|Color scale|Wave pattern|"
     "Frequency pattern|Siemens star|Point patterns|Object targets|Polar coordinates|Noise"},
    {"ImageArithmeticNames", rows(ImageArithmeticNames), 20,
     "Addition|Subtraction|Difference|Average"},
    {"MosaicModeNames", rows(MosaicModeNames), 20,
     "First image|Mean|Maximum|Minimum|Best angle|Median"},
    {"LogicalOperatorNames", rows(LogicalOperatorNames), 10,
     "AND|OR|NOT"},
    {"TargetColorNames", rows(TargetColorNames), 10,
     "bright|dark|red|green|blue|any"},
    {"TargetCodeTypeNames", rows(TargetCodeTypeNames), 10,
     "Default|Aicon"},
    {"PixelShiftNames", rows(PixelShiftNames), 10,
     "None|+0.5|-0.5"},
    {"RenderModeNames", rows(RenderModeNames), 20,
     "Wire model|Simple shading|Illumination"},
    {"DistanceConditionNames", rows(DistanceConditionNames), 20,
     "No condition|Image radius|Object distance"},
    {"AngleConditionNames", rows(AngleConditionNames), 30,
     "No condition|Object ray - optical axis|Normal vector - object ray|Normal vector + centroid|"
     "Centroid - optical axis"},
    {"CoordSystemNames", rows(CoordSystemNames), 20,
     "Image coordinates|Model coordinates|Object coordinates|Projective|Object model|No system"},
    {"DatumNames", rows(DatumNames), 20,
     "Default|XYZ origin (3)|XY axis (2)|XZ axis (2)|YZ axis (2)|X plane (1)|Y plane (1)|Z plane (1)|"
     "Point 1|Point 2|Point 3|Default"},
    {"TransformationMethodNames", rows(TransformationMethodNames), 20,
     "3D Helmert 7 Par.|3D Helmert 6 Par.|3D Eigenvalues|3D 3-2-1|3D uvw|3D 6DOF|2D Affine 6 Par.|"
     "2D Helmert 4 Par.|2D Projective 8 Par.|2D Polynomial|2D Bilinear"},
    {"ShutterTypeNames", rows(ShutterTypeNames), 40,
     "No shutter|Focal plane shutter horizontal|Focal plane shutter vertical"},
    {"ElementTypeNames", rows(ElementTypeNames), 30,
     "Point|Perspective center|Centroid|Circumscribing box|Cube|Straight line|Triangle|3D circle|Sphere|"
     "Cylinder|Cone|Paraboloid|Point raster|Sinusoidal surface|VDI scalebars|Plane"},
    {"PointInfoNames", rows(PointInfoNames), 30,
     "Pt.No.|Coordinates|Deformations|Distance|Scale|GSD"},
    {"AnalysisDiagramNames", rows(AnalysisDiagramNames), 50,
     "Image point distribution|Image residuals vs. radius|Histogram of image residuals|Image statistics|"
     "Camera positions|Orientation values|Image to image|Image scales|Object to image|"
     "Object point distribution|Object residual vs. distance|Histogram of object residuals|"
     "Object to object|Length measurement error|Relative orientation"},
    {"OutlierTestNames", rows(OutlierTestNames), 30,
     "No outlier test|Normalized residuals"},
    {"PrecisionOutputNames", rows(PrecisionOutputNames), 30,
     "Default|Covariances|Eigenvalues"},
    {"OrientationMethodNames", rows(OrientationMethodNames), 30,
     "Space resection|Direct linear transform|Bundle adjustment"},
    {"BitmapHandlingNames", rows(BitmapHandlingNames), 30,
     "Keep sequence|Remove after process|Replace bitmap"},
    {"CodedTargetNames", rows(CodedTargetNames), 20,
     "No code|AICON 12 Bit|AICON 14 Bit"},
    {"BodyTypeNames", rows(BodyTypeNames), 20,
     "Default|Straight line|Plane"},
    {"OutlierHandlingNames", rows(OutlierHandlingNames), 30,
     "Elimininate|By factor|By function"},
    {"AnaglyphModeNames", rows(AnaglyphModeNames), 20,
     "Red Cyan|Red Green|Red Blue|Color|Half color|Optimized|Dubois|User"},
    {"BackgroundColorNames", rows(BackgroundColorNames), 20,
     "White|Black|Color|Adapted|Individual"},
};

TEST(NameTables, EveryTableHasItsRowsInOrderWithinItsWidth)
{
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // Split keeps empty parts, so "a3|b3|c3|||" yields three trailing empty rows. fromUtf8 is
        // needed because one expected row contains a non-ASCII letter.
        const QStringList expected = QString::fromUtf8(t.names).split(QLatin1Char('|'));
        // The count is asserted before the loop so indexing expected cannot run past its end; a
        // mismatch stops the whole test at the first such table.
        ASSERT_EQ(t.rows.size(), size_t(expected.size()));
        for (size_t i = 0; i < t.rows.size(); ++i) {
            EXPECT_EQ(t.rows[i], expected[qsizetype(i)]) << "row " << i;
            // QString::size counts UTF-16 units, not bytes, so "Förstner" counts as 8 against its
            // width of 30.
            EXPECT_LE(t.rows[i].size(), t.width) << "row " << i;
        }
    }
}

TEST(NameTables, RowsThatLookAlikeStayApart)
{
    // Three empty coefficient names at the end, not a shorter table.
    ASSERT_EQ(TransParameterNames.size(), 14u);
    // Index 10 is the last non-empty coefficient name; every later index must be empty.
    EXPECT_EQ(TransParameterNames[10], QStringLiteral("c3"));
    for (size_t i = 11; i < 14; ++i)
        EXPECT_TRUE(TransParameterNames[i].isEmpty());
    // "Default" opens and closes the table at indices 0 and 11, so a duplicate is expected rather
    // than a copy error.
    EXPECT_EQ(DatumNames[0], QStringLiteral("Default"));
    EXPECT_EQ(DatumNames[11], QStringLiteral("Default"));
    // The expected text is built from explicit UTF-8 bytes, independent of how the source file
    // itself stores the literal.
    EXPECT_EQ(InterestOperatorNames[1], QString::fromUtf8("F\xc3\xb6rstner"));
}

TEST(NameTables, AxisLettersAreIndexedByAxisNumber)
{
    // Only indices 1 to 3 are checked, matching axis numbers X, Y, Z; index 0 is not tested.
    EXPECT_EQ(AxisLetters[1], QLatin1Char('X'));
    EXPECT_EQ(AxisLetters[2], QLatin1Char('Y'));
    EXPECT_EQ(AxisLetters[3], QLatin1Char('Z'));
}

}  // namespace
