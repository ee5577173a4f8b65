/*
 * Defines fixed text tables, each a const std::array of QString built with QStringLiteral, where
 * an entry's position is its index, so code holding an index reads the text with table[i] and the
 * declared size bounds that index. The tables share no state, but several repeat the same words at
 * different positions, so mapping text back to an index is not unique across tables and, in one
 * table, not even within it. All are namespace-scope objects with dynamic initialization, so
 * static initializers in other translation units must not read them.
 */
#include "NameTables.h"

// Index 0 is "Undefined" and index 38 is "MeasureGCP". A list shorter than the declared size still
// compiles and leaves the trailing entries as empty QStrings, so the size must change together
// with the list. Inserting a name in the middle shifts every later index: a new entry at 1 would
// move "Nothing" to 2, while appending keeps existing indices.
const std::array<QString, 39> MeasureModeNames = {
    QStringLiteral("Undefined"), QStringLiteral("Nothing"), QStringLiteral("StartProject"),
    QStringLiteral("SelectRectangle"), QStringLiteral("MeasureImagePoints"),
    QStringLiteral("ImageSelectRect"), QStringLiteral("InteriorOrientation"),
    QStringLiteral("MeasureObjectPoints"), QStringLiteral("Measure3Dmark"),
    QStringLiteral("MeasureMonoPlotting"), QStringLiteral("MeasurePolygon"),
    QStringLiteral("ImageMagnifying"), QStringLiteral("mesCursorLine"), QStringLiteral("FrameMouseCoords"),
    QStringLiteral("ImagePanScroll"), QStringLiteral("ImagePipette"), QStringLiteral("ImagePencil"),
    QStringLiteral("MeasurePointCloud"), QStringLiteral("MenuFunction"),
    QStringLiteral("RelativeOrientation"), QStringLiteral("Resection"), QStringLiteral("Mosaic"),
    QStringLiteral("Rectification"), QStringLiteral("Exercise"), QStringLiteral("ZoomWindow"),
    QStringLiteral("SelectObjectPoint"), QStringLiteral("ImageTransformation"),
    QStringLiteral("ImageToImage"), QStringLiteral("FrameZoomWindow"), QStringLiteral("Frame3Dgraphics"),
    QStringLiteral("SelectImagePoint"), QStringLiteral("MeasureEdgeAny"), QStringLiteral("MeasureEdgeHor"),
    QStringLiteral("MeasureEdgeVer"), QStringLiteral("MeasureImageContour"),
    QStringLiteral("ObjectPointImage"), QStringLiteral("ImagePointImage"),
    QStringLiteral("MeasureImageScale"), QStringLiteral("MeasureGCP"),
};

// Eleven names fill indices 0 to 10 in the order a0, a1, a2, b0, b1, b2, c1, c2, a3, b3, c3, so a3
// sits at 8, after c2. Indices 11 to 13 are null QStrings, which are also empty, so a loop over
// all 14 meets three empty names at the end.
const std::array<QString, 14> TransParameterNames = {
    QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b0"),
    QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("c1"), QStringLiteral("c2"),
    QStringLiteral("a3"), QStringLiteral("b3"), QStringLiteral("c3"), QString(), QString(), QString(),
};

// "No" at 0 and "Yes" at 1, so a bool converted to int indexes it directly: true gives 1 and
// "Yes".
const std::array<QString, 2> NoYesNames = {
    QStringLiteral("No"), QStringLiteral("Yes"),
};

// Four levels, from "none" at 0 to "very long" at 3; the lowercase spelling is part of the text.
const std::array<QString, 4> ReportLevelNames = {
    QStringLiteral("none"), QStringLiteral("short"), QStringLiteral("long"), QStringLiteral("very long"),
};

// Nine entries, from "Default" at 0 to "projective" at 8. "Default" also opens
// CalibrationModelNames and other tables, so that text alone does not identify its table.
const std::array<QString, 9> InteriorTransTypeNames = {
    QStringLiteral("Default"), QStringLiteral("digital [mm]"), QStringLiteral("digital [pixel]"),
    QStringLiteral("6-Par. affine"), QStringLiteral("4-Par. Helmert"), QStringLiteral("panoramic"),
    QStringLiteral("spherical"), QStringLiteral("zoom"), QStringLiteral("projective"),
};

// Eight entries, from "Digital camera" at 0 to "Projective" at 7.
const std::array<QString, 8> CameraTypeNames = {
    QStringLiteral("Digital camera"), QStringLiteral("Fiducials"), QStringLiteral("Reseau"),
    QStringLiteral("Panorama"), QStringLiteral("Aerial image"), QStringLiteral("Map"),
    QStringLiteral("Spherical"), QStringLiteral("Projective"),
};

// "No model" at 5 and "Mixed" at 6 follow the four model names at 1 to 4, after "Default" at 0.
const std::array<QString, 7> CalibrationModelNames = {
    QStringLiteral("Default"), QStringLiteral("Angle"), QStringLiteral("Brown"), QStringLiteral("Spherical"),
    QStringLiteral("Lens Map"), QStringLiteral("No model"), QStringLiteral("Mixed"),
};

// Indices 1, 2 and 3 all begin with "Phi-Omega-Kappa" and differ only by the parenthesised suffix,
// so a prefix match would find 1 for all three.
const std::array<QString, 5> RotationOrderNames = {
    QStringLiteral("Omega-Phi-Kappa"), QStringLiteral("Phi-Omega-Kappa"),
    QStringLiteral("Phi-Omega-Kappa (Bingo)"), QStringLiteral("Phi-Omega-Kappa (CDW)"),
    QStringLiteral("Kappa-Phi-Omega"),
};

// "None" at 0, then the three display kinds at 1 to 3.
const std::array<QString, 4> ErrorDisplayNames = {
    QStringLiteral("None"), QStringLiteral("Vectors"), QStringLiteral("Ellipses"),
    QStringLiteral("Ellipsoids"),
};

// Indices 6 and 7 carry the same text as OrthophotoTypeNames 0 and 1, so an offset of 6 links the
// two by text only while both orders stay as they are.
const std::array<QString, 8> ImageTransTypeNames = {
    QStringLiteral("Projective"), QStringLiteral("Affine"), QStringLiteral("Polynomial"),
    QStringLiteral("Bilinear"), QStringLiteral("Similarity"), QStringLiteral("Exterior Orient."),
    QStringLiteral("Orthophoto DTM"), QStringLiteral("Orthophoto TIN"),
};

// Indices 0 to 3 match ImageTransTypeNames 0 to 3 word for word; index 4 is "Helmert" here but
// "Similarity" there.
const std::array<QString, 5> Trans2DTypeNames = {
    QStringLiteral("Projective"), QStringLiteral("Affine"), QStringLiteral("Polynomial"),
    QStringLiteral("Bilinear"), QStringLiteral("Helmert"),
};

// Two entries, the same two strings that end ImageTransTypeNames at 6 and 7.
const std::array<QString, 2> OrthophotoTypeNames = {
    QStringLiteral("Orthophoto DTM"), QStringLiteral("Orthophoto TIN"),
};

// Three methods at indices 0 to 2.
const std::array<QString, 3> RectificationMethodNames = {
    QStringLiteral("Plane rectification"), QStringLiteral("Exterior orientation"),
    QStringLiteral("Diff. rectification"),
};

// "Nearest neighbour" at 0, "Bilinear" at 1, "Bicubic" at 2.
const std::array<QString, 3> ResamplingNames = {
    QStringLiteral("Nearest neighbour"), QStringLiteral("Bilinear"), QStringLiteral("Bicubic"),
};

// Three entries, with "Manual input" at 2.
const std::array<QString, 3> ResectionApproxNames = {
    QStringLiteral("Space resection"), QStringLiteral("Directe linear transform"),
    QStringLiteral("Manual input"),
};

// Five entries, from "Dependent pairs" at 0 to "Exterior Orientation" at 4.
const std::array<QString, 5> RelOriMethodNames = {
    QStringLiteral("Dependent pairs"), QStringLiteral("Independent pairs"),
    QStringLiteral("Stereo normal case"), QStringLiteral("Direct parameter input"),
    QStringLiteral("Exterior Orientation"),
};

// "No matching" at 0, the two matching methods at 1 and 2.
const std::array<QString, 3> StereoMatchingNames = {
    QStringLiteral("No matching"), QStringLiteral("Stereo correlation"), QStringLiteral("Stereo LSM"),
};

// Twelve entries with "Internal format" at 0 and "Free format" at 11, the same first and last
// texts as ObjectFormatNames, where "Free format" sits at 14 instead.
const std::array<QString, 12> ImageCoordFormatNames = {
    QStringLiteral("Internal format"), QStringLiteral("Image_Pt_X_Y_code"), QStringLiteral("Pt_X_Y_code"),
    QStringLiteral("Pt_X_Y"), QStringLiteral("X_Y"), QStringLiteral("Pt_X_Y_sx_sy_code"),
    QStringLiteral("Ax.Ima"), QStringLiteral("Ax.Ori"), QStringLiteral("AICON"),
    QStringLiteral("Image_Pt_X_Y_sx_sy_code"), QStringLiteral("Bundle Dresden"),
    QStringLiteral("Free format"),
};

// Fifteen entries; "X_Y_Z" at 5 here and "X_Y_Z" at 0 in PointCloudFormatNames are equal texts at
// different positions.
const std::array<QString, 15> ObjectFormatNames = {
    QStringLiteral("Internal format"), QStringLiteral("AICON format"), QStringLiteral("Ax.Ori format"),
    QStringLiteral("Pt_X_Y_Z_code"), QStringLiteral("Pt_X_Y_Z"), QStringLiteral("X_Y_Z"),
    QStringLiteral("Pt_X_Y_Z_sx_sy_sz"), QStringLiteral("Pt_X_Y_Z_sx_sy_sz_code"),
    QStringLiteral("X_Y_Z_sx_sy_sz"), QStringLiteral("Bundle Dresden"), QStringLiteral("X_Y_Z_r_g_b"),
    QStringLiteral("Pt_X_Y_Z_sx_sy_sz_code_ti"), QStringLiteral("Pt_X_Y_Z_Eig"),
    QStringLiteral("Pt_X_Y_Z_Cov"), QStringLiteral("Free format"),
};

// Index 2, "X_Y_Z_R_G_B", differs only in letter case from "X_Y_Z_r_g_b" at 10 in
// ObjectFormatNames, so a case-sensitive compare treats them as different.
const std::array<QString, 3> PointCloudFormatNames = {
    QStringLiteral("X_Y_Z"), QStringLiteral("Z"), QStringLiteral("X_Y_Z_R_G_B"),
};

// Four entries at indices 0 to 3; each text is a fixed string, not built from AxisLetters.
const std::array<QString, 4> RasterOrderNames = {
    QStringLiteral("XminXmax-YminYmax"), QStringLiteral("XmaxXmin-YmaxYmin"),
    QStringLiteral("YminYmax-XminXmax"), QStringLiteral("YmaxYmin-XmaxXmin"),
};

// Six entries, from "Intersection" at 0 to "Object model" at 5.
const std::array<QString, 6> ObjectMeasureModeNames = {
    QStringLiteral("Intersection"), QStringLiteral("3D floating mark"), QStringLiteral("Monoplotting DTM"),
    QStringLiteral("Monoplotting TIN"), QStringLiteral("Projective transformation"),
    QStringLiteral("Object model"),
};

// Index 1 holds a non-ASCII character, which QStringLiteral converts at compile time, so the
// compiler must read this file in the encoding it was saved in.
const std::array<QString, 4> InterestOperatorNames = {
    QStringLiteral("Moravec"), QStringLiteral("Förstner"), QStringLiteral("Susan"), QStringLiteral("Targets"),
};

// Seven entries: "Manually" at 0, then six operators at 1 to 6.
const std::array<QString, 7> PointOperatorNames = {
    QStringLiteral("Manually"), QStringLiteral("Process"), QStringLiteral("Centroid"),
    QStringLiteral("Ellipse operator"), QStringLiteral("Template matching"),
    QStringLiteral("Cross correlation"), QStringLiteral("Edge point"),
};

// Two entries: "Ramp" at 0 and "Line" at 1.
const std::array<QString, 2> EdgeTypeNames = {
    QStringLiteral("Ramp"), QStringLiteral("Line"),
};

// Same order as the MeasureEdgeAny, MeasureEdgeHor and MeasureEdgeVer entries at 31 to 33 of
// MeasureModeNames, an offset of 31.
const std::array<QString, 3> EdgeDirectionNames = {
    QStringLiteral("Any"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
};

// Three entries at 0 to 2; indices 1 and 2 share the prefix "Start point".
const std::array<QString, 3> ContourStartNames = {
    QStringLiteral("Nodes"), QStringLiteral("Start point and direction"), QStringLiteral("Start point"),
};

// Twenty entries, "No filter" at 0 and "Block stretching" at 19; "User-defined" sits at 7 among
// the fixed filters, so only appending keeps it there.
const std::array<QString, 20> FilterMethodNames = {
    QStringLiteral("No filter"), QStringLiteral("Averaging filter"), QStringLiteral("Gauss filter"),
    QStringLiteral("Median filter"), QStringLiteral("Sharpen"), QStringLiteral("Simple edge filter"),
    QStringLiteral("Enhanced edge filter"), QStringLiteral("User-defined"), QStringLiteral("Wallis filter"),
    QStringLiteral("Dilation"), QStringLiteral("Erosion"), QStringLiteral("Opening"),
    QStringLiteral("Closing"), QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("MinMax"),
    QStringLiteral("MaxMin"), QStringLiteral("Add noise"), QStringLiteral("Adaptive contrast"),
    QStringLiteral("Block stretching"),
};

// Fifteen entries, ending with "Background color" at 14; BackgroundColorNames is a separate table
// with its own indices.
const std::array<QString, 15> LookupMethodNames = {
    QStringLiteral("Positive"), QStringLiteral("Negative"), QStringLiteral("Threshold"),
    QStringLiteral("2 thresholds"), QStringLiteral("Steps"), QStringLiteral("Linear"),
    QStringLiteral("Gain/Offset"), QStringLiteral("Gamma correction"), QStringLiteral("Histogram stretching"),
    QStringLiteral("Histogram equalization"), QStringLiteral("Color map 1"), QStringLiteral("Color map 2"),
    QStringLiteral("Color map 3"), QStringLiteral("Free-hand"), QStringLiteral("Background color"),
};

// Nine entries with "No changes" at 0; indices 7 and 8 name the two directions between the same
// pair of colour spaces.
const std::array<QString, 9> ColorModeNames = {
    QStringLiteral("No changes"), QStringLiteral("RGB to Grey"), QStringLiteral("RGB to Intensity"),
    QStringLiteral("Grey to RGB"), QStringLiteral("RGB to Red"), QStringLiteral("RGB to Green"),
    QStringLiteral("RGB to Blue"), QStringLiteral("RGB to IHS"), QStringLiteral("IHS to RGB"),
};

// Fourteen entries, from "Empty image" at 0 to "Noise" at 13.
const std::array<QString, 14> TestImageNames = {
    QStringLiteral("Empty image"), QStringLiteral("Grid"), QStringLiteral("Chess board"),
    QStringLiteral("Raster"), QStringLiteral("Point grid"), QStringLiteral("Grey wedge"),
    QStringLiteral("Color scale"), QStringLiteral("Wave pattern"), QStringLiteral("Frequency pattern"),
    QStringLiteral("Siemens star"), QStringLiteral("Point patterns"), QStringLiteral("Object targets"),
    QStringLiteral("Polar coordinates"), QStringLiteral("Noise"),
};

// Four entries, from "Addition" at 0 to "Average" at 3.
const std::array<QString, 4> ImageArithmeticNames = {
    QStringLiteral("Addition"), QStringLiteral("Subtraction"), QStringLiteral("Difference"),
    QStringLiteral("Average"),
};

// Six entries, "First image" at 0 and "Median" last at 5.
const std::array<QString, 6> MosaicModeNames = {
    QStringLiteral("First image"), QStringLiteral("Mean"), QStringLiteral("Maximum"),
    QStringLiteral("Minimum"), QStringLiteral("Best angle"), QStringLiteral("Median"),
};

// Three entries: "AND" at 0, "OR" at 1, "NOT" at 2.
const std::array<QString, 3> LogicalOperatorNames = {
    QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"),
};

// Six lowercase entries, with "any" last at 5.
const std::array<QString, 6> TargetColorNames = {
    QStringLiteral("bright"), QStringLiteral("dark"), QStringLiteral("red"), QStringLiteral("green"),
    QStringLiteral("blue"), QStringLiteral("any"),
};

// Two entries at 0 and 1, "Default" first.
const std::array<QString, 2> TargetCodeTypeNames = {
    QStringLiteral("Default"), QStringLiteral("Aicon"),
};

// The sign lives in the text, not the index: "+0.5" is at 1 and "-0.5" at 2, so a larger index is
// not a larger shift.
const std::array<QString, 3> PixelShiftNames = {
    QStringLiteral("None"), QStringLiteral("+0.5"), QStringLiteral("-0.5"),
};

// Three entries at 0 to 2, "Wire model" first.
const std::array<QString, 3> RenderModeNames = {
    QStringLiteral("Wire model"), QStringLiteral("Simple shading"), QStringLiteral("Illumination"),
};

// "No condition" is at 0 here and in AngleConditionNames, so the same text maps to index 0 in
// both.
const std::array<QString, 3> DistanceConditionNames = {
    QStringLiteral("No condition"), QStringLiteral("Image radius"), QStringLiteral("Object distance"),
};

// Five entries; "No condition" at 0, then four conditions at 1 to 4.
const std::array<QString, 5> AngleConditionNames = {
    QStringLiteral("No condition"), QStringLiteral("Object ray - optical axis"),
    QStringLiteral("Normal vector - object ray"), QStringLiteral("Normal vector + centroid"),
    QStringLiteral("Centroid - optical axis"),
};

// "No system" is last, at 5, not at 0.
const std::array<QString, 6> CoordSystemNames = {
    QStringLiteral("Image coordinates"), QStringLiteral("Model coordinates"),
    QStringLiteral("Object coordinates"), QStringLiteral("Projective"), QStringLiteral("Object model"),
    QStringLiteral("No system"),
};

// Twelve entries with "Default" at both 0 and 11, so looking up "Default" by text returns 0 and
// never 11; "Point 1" to "Point 3" sit at 8 to 10.
const std::array<QString, 12> DatumNames = {
    QStringLiteral("Default"), QStringLiteral("XYZ origin (3)"), QStringLiteral("XY axis (2)"),
    QStringLiteral("XZ axis (2)"), QStringLiteral("YZ axis (2)"), QStringLiteral("X plane (1)"),
    QStringLiteral("Y plane (1)"), QStringLiteral("Z plane (1)"), QStringLiteral("Point 1"),
    QStringLiteral("Point 2"), QStringLiteral("Point 3"), QStringLiteral("Default"),
};

// Eleven entries: the 3D methods at 0 to 5 and the 2D methods at 6 to 10, so the text prefix and
// the index range agree.
const std::array<QString, 11> TransformationMethodNames = {
    QStringLiteral("3D Helmert 7 Par."), QStringLiteral("3D Helmert 6 Par."),
    QStringLiteral("3D Eigenvalues"), QStringLiteral("3D 3-2-1"), QStringLiteral("3D uvw"),
    QStringLiteral("3D 6DOF"), QStringLiteral("2D Affine 6 Par."), QStringLiteral("2D Helmert 4 Par."),
    QStringLiteral("2D Projective 8 Par."), QStringLiteral("2D Polynomial"), QStringLiteral("2D Bilinear"),
};

// Three entries, "No shutter" at 0.
const std::array<QString, 3> ShutterTypeNames = {
    QStringLiteral("No shutter"), QStringLiteral("Focal plane shutter horizontal"),
    QStringLiteral("Focal plane shutter vertical"),
};

// Sixteen entries, from "Point" at 0 to "Plane" at 15; "Straight line" at 5 and "Plane" at 15
// repeat texts of BodyTypeNames.
const std::array<QString, 16> ElementTypeNames = {
    QStringLiteral("Point"), QStringLiteral("Perspective center"), QStringLiteral("Centroid"),
    QStringLiteral("Circumscribing box"), QStringLiteral("Cube"), QStringLiteral("Straight line"),
    QStringLiteral("Triangle"), QStringLiteral("3D circle"), QStringLiteral("Sphere"),
    QStringLiteral("Cylinder"), QStringLiteral("Cone"), QStringLiteral("Paraboloid"),
    QStringLiteral("Point raster"), QStringLiteral("Sinusoidal surface"), QStringLiteral("VDI scalebars"),
    QStringLiteral("Plane"),
};

// Six entries, "Pt.No." at 0 and "GSD" at 5.
const std::array<QString, 6> PointInfoNames = {
    QStringLiteral("Pt.No."), QStringLiteral("Coordinates"), QStringLiteral("Deformations"),
    QStringLiteral("Distance"), QStringLiteral("Scale"), QStringLiteral("GSD"),
};

// Fifteen entries, from "Image point distribution" at 0 to "Relative orientation" at 14.
const std::array<QString, 15> AnalysisDiagramNames = {
    QStringLiteral("Image point distribution"), QStringLiteral("Image residuals vs. radius"),
    QStringLiteral("Histogram of image residuals"), QStringLiteral("Image statistics"),
    QStringLiteral("Camera positions"), QStringLiteral("Orientation values"),
    QStringLiteral("Image to image"), QStringLiteral("Image scales"), QStringLiteral("Object to image"),
    QStringLiteral("Object point distribution"), QStringLiteral("Object residual vs. distance"),
    QStringLiteral("Histogram of object residuals"), QStringLiteral("Object to object"),
    QStringLiteral("Length measurement error"), QStringLiteral("Relative orientation"),
};

// Two entries: "No outlier test" at 0, "Normalized residuals" at 1.
const std::array<QString, 2> OutlierTestNames = {
    QStringLiteral("No outlier test"), QStringLiteral("Normalized residuals"),
};

// Three entries, "Default" at 0.
const std::array<QString, 3> PrecisionOutputNames = {
    QStringLiteral("Default"), QStringLiteral("Covariances"), QStringLiteral("Eigenvalues"),
};

// ResectionApproxNames index 1 has different text for a similarly named method, so the two strings
// do not compare equal.
const std::array<QString, 3> OrientationMethodNames = {
    QStringLiteral("Space resection"), QStringLiteral("Direct linear transform"),
    QStringLiteral("Bundle adjustment"),
};

// Three entries at 0 to 2, "Keep sequence" first.
const std::array<QString, 3> BitmapHandlingNames = {
    QStringLiteral("Keep sequence"), QStringLiteral("Remove after process"), QStringLiteral("Replace bitmap"),
};

// Three entries, "No code" at 0.
const std::array<QString, 3> CodedTargetNames = {
    QStringLiteral("No code"), QStringLiteral("AICON 12 Bit"), QStringLiteral("AICON 14 Bit"),
};

// "Straight line" at 1 and "Plane" at 2 are at 5 and 15 in ElementTypeNames, so equal text does
// not mean equal index.
const std::array<QString, 3> BodyTypeNames = {
    QStringLiteral("Default"), QStringLiteral("Straight line"), QStringLiteral("Plane"),
};

// Three entries at 0 to 2.
const std::array<QString, 3> OutlierHandlingNames = {
    QStringLiteral("Elimininate"), QStringLiteral("By factor"), QStringLiteral("By function"),
};

// Eight entries, with "User" last at 7.
const std::array<QString, 8> AnaglyphModeNames = {
    QStringLiteral("Red Cyan"), QStringLiteral("Red Green"), QStringLiteral("Red Blue"),
    QStringLiteral("Color"), QStringLiteral("Half color"), QStringLiteral("Optimized"),
    QStringLiteral("Dubois"), QStringLiteral("User"),
};

// Five entries, "White" at 0 and "Individual" at 4.
const std::array<QString, 5> BackgroundColorNames = {
    QStringLiteral("White"), QStringLiteral("Black"), QStringLiteral("Color"), QStringLiteral("Adapted"),
    QStringLiteral("Individual"),
};

// Index 0 is a null QChar, so X, Y and Z sit at 1, 2 and 3 and an axis number 1..3 indexes them
// directly; index 0 yields a null character, not a letter.
const std::array<QChar, 4> AxisLetters = {QChar(), QLatin1Char('X'), QLatin1Char('Y'), QLatin1Char('Z')};
