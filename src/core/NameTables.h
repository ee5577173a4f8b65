#pragma once
// Display names of the program's enumerations. The row index is the stored value; dialogs fill
// their lists in row order and protocols print the names. Constants: nothing writes them.

#include <QString>

#include <array>

extern const std::array<QString, 39> MeasureModeNames;  // measuring modes; also the quick-help topics
extern const std::array<QString, 14> TransParameterNames;  // coefficients of a 2D transformation block; last three empty
extern const std::array<QString, 2> NoYesNames;  // Boolean settings shown as text
extern const std::array<QString, 4> ReportLevelNames;  // protocol output levels
extern const std::array<QString, 9> InteriorTransTypeNames;  // interior-transformation types (TransMode)
extern const std::array<QString, 8> CameraTypeNames;  // camera types (CameraType)
extern const std::array<QString, 7> CalibrationModelNames;  // calibration models (Model)
extern const std::array<QString, 5> RotationOrderNames;  // orders of the rotation angles (RotationOrder)
extern const std::array<QString, 4> ErrorDisplayNames;  // display of precision in the graphics
extern const std::array<QString, 8> ImageTransTypeNames;  // image transformation and rectification types
extern const std::array<QString, 5> Trans2DTypeNames;  // 2D transformation types
extern const std::array<QString, 2> OrthophotoTypeNames;  // orthophoto kinds
extern const std::array<QString, 3> RectificationMethodNames;  // rectification methods
extern const std::array<QString, 3> ResamplingNames;  // resampling methods
extern const std::array<QString, 3> ResectionApproxNames;  // sources of approximate values for space resection
extern const std::array<QString, 5> RelOriMethodNames;  // relative orientation methods
extern const std::array<QString, 3> StereoMatchingNames;  // stereo matching of the floating mark
extern const std::array<QString, 12> ImageCoordFormatNames;  // image coordinate file formats
extern const std::array<QString, 15> ObjectFormatNames;  // object coordinate file formats
extern const std::array<QString, 3> PointCloudFormatNames;  // point cloud file formats (PointCloudFormat)
extern const std::array<QString, 4> RasterOrderNames;  // raster orders of gridded point clouds (PointCloudOrder)
extern const std::array<QString, 6> ObjectMeasureModeNames;  // object measurement modes
extern const std::array<QString, 4> InterestOperatorNames;  // interest operators
extern const std::array<QString, 7> PointOperatorNames;  // point measurement operators
extern const std::array<QString, 2> EdgeTypeNames;  // edge profile types of the edge operator
extern const std::array<QString, 3> EdgeDirectionNames;  // edge directions of the edge operator
extern const std::array<QString, 3> ContourStartNames;  // ways of starting contour following
extern const std::array<QString, 20> FilterMethodNames;  // image filters
extern const std::array<QString, 15> LookupMethodNames;  // contrast and lookup-table methods
extern const std::array<QString, 9> ColorModeNames;  // colour conversions
extern const std::array<QString, 14> TestImageNames;  // synthetic test images
extern const std::array<QString, 4> ImageArithmeticNames;  // image arithmetic operations
extern const std::array<QString, 6> MosaicModeNames;  // mosaic combination of overlapping images
extern const std::array<QString, 3> LogicalOperatorNames;  // logical operators
extern const std::array<QString, 6> TargetColorNames;  // target colours of the target detection
extern const std::array<QString, 2> TargetCodeTypeNames;  // code types of coded targets
extern const std::array<QString, 3> PixelShiftNames;  // half-pixel shift of corner fiducials
extern const std::array<QString, 3> RenderModeNames;  // render modes of the 3D view
extern const std::array<QString, 3> DistanceConditionNames;  // image selection by distance
extern const std::array<QString, 5> AngleConditionNames;  // image selection by angle
extern const std::array<QString, 6> CoordSystemNames;  // orientation kinds (CoordSystem)
extern const std::array<QString, 12> DatumNames;  // datum definitions
extern const std::array<QString, 11> TransformationMethodNames;  // 3D and 2D transformation methods
extern const std::array<QString, 3> ShutterTypeNames;  // shutter types (OpticShutterType)
extern const std::array<QString, 16> ElementTypeNames;  // geometric element types
extern const std::array<QString, 6> PointInfoNames;  // object point information items
extern const std::array<QString, 15> AnalysisDiagramNames;  // analysis diagrams
extern const std::array<QString, 2> OutlierTestNames;  // outlier tests
extern const std::array<QString, 3> PrecisionOutputNames;  // precision output of adjustments
extern const std::array<QString, 3> OrientationMethodNames;  // orientation methods
extern const std::array<QString, 3> BitmapHandlingNames;  // handling of bitmaps in image sequences
extern const std::array<QString, 3> CodedTargetNames;  // coded target types
extern const std::array<QString, 3> BodyTypeNames;  // body types (BodyType)
extern const std::array<QString, 3> OutlierHandlingNames;  // handling of detected outliers
extern const std::array<QString, 8> AnaglyphModeNames;  // anaglyph modes
extern const std::array<QString, 5> BackgroundColorNames;  // background colours

// Axis labels of the 3D view, used with the axis numbers 1 X, 2 Y, 3 Z; index 0 is unused.
extern const std::array<QChar, 4> AxisLetters;
