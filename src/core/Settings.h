#pragma once
// The program's settings records, their defaults and the global instances.
//
// Colours are TColor values 0x00BBGGRR; a high byte 0xFF denotes a system colour (0xFF000018 the
// tooltip background).
// Fields described as "no key" are never stored in the settings or project files.

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "ObjectPoints.h"  // PointListSettings
#include "Orientation.h"
#include "RectificationParameters.h"
#include "StringUnit.h"
#include "Utilities.h"

// ---------------------------------------------------------------------------------------------
// Style records

struct PointStyleRecord {
    TColor Color = 0;
    std::int32_t Size = 0;          // symbol size in pixels
    std::int32_t TextSize = 0;      // label text size
    std::uint8_t Type = 0;          // symbol type
    std::uint8_t BrushType = 0;     // fill style of the symbol
    TColor BrushColor = 0;
    std::uint8_t Show = 0;          // items of this style are drawn
    std::uint8_t ShowLabels = 0;    // labels beside the symbols (no key)
    double Factor = 0.0;            // size factor (no key)
};

struct LineStyleRecord {
    TColor Color = 0;
    std::int32_t LineWidth = 0;
    std::uint8_t LineType = 0;      // pen style 0 solid, 1 dash, ...
    std::uint8_t Show = 0;
    double Value = 0.0;             // e.g. half size of the object raster
    std::int32_t Count = 0;         // e.g. raster lines per side
    std::uint8_t EndMark = 0;       // circles at the line ends (no key)
};

// Drawing style of bodies, point clouds, polygons, meshes and some display layers.
struct GraphStyle {
    PointStyleRecord Point;
    LineStyleRecord Line;
    std::uint8_t Brush = 0;         // brush pattern 0..7
    TColor BrushColor = 0;
    std::uint8_t Show = 0;
    std::uint8_t ShowName = 0;
    std::uint8_t ShowFlag1 = 0;     // no key
    std::uint8_t ShowFlag2 = 0;     // no key
    std::uint8_t ShowMetric = 0;
    std::uint8_t MetricFlag = 0;    // no key
    std::int32_t Transparency = 0;
};

// A setting that can be switched off; the simulation noise values are added only while Active.
// core_ui's numeric edits show and read the same record.
struct OptionalValue {
    bool Active = false;
    double Value = 0.0;
};

// Import or export options of coordinate files.
struct FileFormatOptions {
    std::uint8_t FormatsImage = 0;     // format code of image-coordinate files
    std::uint8_t FormatsObject = 0;    // format code of object files
    std::uint8_t ImageCoordsType = 0;  // kind of image coordinates (0..2)
    QString ImageLayout;               // columns of the user-defined image-coordinate format
    QString FormatString;              // columns of the user-defined object format
    std::uint8_t ImportUnit = 0;       // length-unit index of the import options
    std::uint8_t ExportUnit = 0;       // length-unit index of the export options
    std::uint8_t TransformUnits = 0;   // convert coordinates with the length unit
    Transformation3D Transformation;   // scale, shifts and angles applied on import
};

// A stored window place: state (-1 not stored, 0 normal, 2 maximised) and bounds.
struct WindowRectRecord {
    std::int32_t State = 0;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Members of the BannerContent set.
enum : std::uint8_t { BannerPointNumber = 0, BannerCoordinates = 1 };
// The ImageCorrections member "All".
constexpr std::uint16_t ImageCorrectionAll = 1u << 5;

// ---------------------------------------------------------------------------------------------
// Display, layout, units, import/export options and window places.

struct LayoutParameters {
    std::uint8_t RemoveBitmaps = 0;    // release image bitmaps when image windows close
    QString ImageDirectory;
    QString DataDirectory;
    QString CameraDirectory;
    PointStyleRecord ImagePoint;
    PointStyleRecord ObjectPoint;
    PointStyleRecord ModelPoint;
    PointStyleRecord InterestPoint;
    PointStyleRecord CursorSymbol;
    TColor SelectColor = 0;
    LineStyleRecord ObjectLine;
    LineStyleRecord EpipolarLine;
    std::uint8_t EpipolarSnap = 0;     // no key; the object measuring frame snaps to epipolar lines
    std::uint8_t KeepEpipolarLines = 0;  // no key; "Don't erase": epipolar lines stay until cleared
    LineStyleRecord TriangulationLine;
    LineStyleRecord ImageSystemLine;
    LineStyleRecord XYZSystemLine;
    LineStyleRecord RasterLine;
    LineStyleRecord FieldOfViewLine;
    GraphStyle Polygon;
    PointStyleRecord ContourPoint;
    LineStyleRecord ContourLine;
    std::uint8_t ContourOption = 0;    // no key; contour display option
    GraphStyle PointCloud;
    QFont Font;                        // the key "Font" holds its family name
    TColor FontColor = 0;
    std::int32_t FontSize = 0;
    TColor BackgroundColor = 0;  // background of labels, rectified and resampled pictures
    std::uint8_t UseLayerColors = 0;
    std::uint8_t TestGraphics = 0;     // no key; the 3D view draws its test scene
    std::uint8_t PixelCenterShift = 0; // whole pixel coordinates denote pixel centres
    std::uint8_t DrawCursorNumber = 0;
    std::uint8_t ShowCurrentObjectOnly = 0;
    std::uint8_t ShowCursorLine = 0;
    std::uint8_t DisplayFlag1 = 0;     // no key
    std::uint8_t DisplayLeftRight = 0;
    std::uint8_t CenterAllImages = 0;
    std::uint8_t DisplayFlag2 = 0;     // no key
    std::uint8_t DisplayFlag3 = 0;     // no key
    GraphStyle PointBanner;
    std::uint8_t BannerContent = 0;    // set of 0..5, bit i = member i
    std::int32_t DecimalsImage = 0;
    std::uint8_t MetricUnitsImage = 0; // 0..8
    std::int32_t DecimalsObject = 0;   // negative: exponent form
    std::uint8_t MetricUnitsObject = 0;
    std::int32_t DecimalsAngle = 0;
    std::uint8_t AngleUnits = 0;       // 0..4
    std::uint8_t TimeUnits = 0;        // 0..4
    std::int32_t DecimalsTime = 0;
    std::uint8_t VelocityUnits = 0;    // 0..2
    std::int32_t DecimalsVelocity = 0;
    std::int32_t ZoomFactor = 0;
    std::uint8_t ZoomCursorType = 0;
    std::int32_t ZoomCursorSize = 0;
    std::int32_t MeasurementCursor = 0; // 1..3
    bool GraphicCursor = false;
    std::uint8_t CursorFlag = 0;       // no key
    std::int32_t PencilWidth = 0;
    std::array<std::uint8_t, 3> MouseMoves{};  // axis assignment of the mouse movements
    std::array<std::uint8_t, 3> MarkMoves{};   // axis assignment of the floating-mark movements
    double MouseResolution = 0.0;
    double WheelResolution = 0.0;
    std::array<std::int32_t, 3> MouseAxisFactors{};  // no key; mouse step multipliers
    double DeltaFloatingMarkX = 0.0;
    double DeltaFloatingMarkY = 0.0;
    double DeltaFloatingMarkZ = 0.0;
    double CatchRadiusImage = 0.0;     // pixels
    double CatchRadiusObject = 0.0;    // object units
    std::int32_t CatchRadiusEpipolar = 0;     // no key
    std::int32_t CatchRadiusPointImages = 0;  // no key
    TColor ColorLeft = 0;
    TColor ColorRight = 0;
    // Image residual display.
    std::uint8_t ResidualsVisible = 0;
    std::uint8_t ShowResiduals = 0;    // display mode 0..3
    double ResidualFactor = 0.0;
    double ResidualLimit = 0.0;
    std::int32_t ResidualCount = 0;    // no key
    double ImageMinError = 0.0;
    double ImageMaxError = 0.0;
    // Object residual display.
    std::uint8_t ObjectResidualsVisible = 0;
    std::uint8_t ShowObjectResiduals = 0;
    double ObjectResidualFactor = 0.0;
    double ObjectResidualLimit = 0.0;
    std::int32_t ObjectResidualCount = 0;
    double ObjectMinError = 0.0;
    double ObjectMaxError = 0.0;
    // Deformation display.
    std::uint8_t DeformationsVisible = 0;
    std::uint8_t ShowDeformations = 0;
    double DeformationFactor = 0.0;
    double DeformationLimit = 0.0;
    std::int32_t DeformationCount = 0;
    double DeformationMinError = 0.0;
    double DeformationMaxError = 0.0;
    std::int32_t ColorMap = 0;         // colour map of error displays
    std::uint8_t AnaglyphMode = 0;
    std::uint8_t StereoMarkMode = 0;   // no key; anaglyph option
    std::uint8_t ConfirmMeasurement = 0;
    FileFormatOptions ImportOptions;   // keys "Input..."
    FileFormatOptions ExportOptions;   // keys "Output..."
    std::uint8_t IgnorePathNames = 0;  // file names without folders in project files
    QString CommentChars;              // up to 10 characters
    QString SeparatorChars;            // up to 10 characters; the first is used for writing
    std::uint8_t DecimalChar = 0;      // index of the import dialog's decimal character
    std::uint16_t ImageCorrections = 0;  // set of 0..11, bit i = member i
    std::uint8_t FloatingMarkAxes = 0; // no key; set of axes 0..2
    std::uint8_t UseGraphicCursor = 0;
    std::int32_t DefaultWinSizeX = 0;
    std::int32_t DefaultWinSizeY = 0;
    std::uint8_t LoadHistogram = 0;
    std::uint8_t ImageWindowFlag = 0;  // no key
    WindowRectRecord MainFormWindowRect;
    std::uint8_t OverviewFormVisible = 0;
    WindowRectRecord OverviewFormRect;
    // 3D view.
    std::uint8_t Viewer3DFlag1 = 0;    // no key
    std::uint8_t Viewer3DFlag2 = 0;    // no key
    double Viewer3DValue = 0.0;        // no key
    std::uint8_t Viewer3DFlag3 = 0;    // no key
    std::uint8_t Texture = 0;
    std::uint8_t TextureFlag = 0;      // no key
    std::uint8_t ShowCameras = 0;
    std::uint8_t ShowLenses = 0;
    std::uint8_t ShowCameraImage = 0;
    std::uint8_t ShowCameraNumber = 0;
    std::uint8_t UseCameraSize = 0;
    std::uint8_t ShowOpticalAxis = 0;
    std::uint8_t ShowPoints = 0;
    std::uint8_t ShowPointClouds = 0;  // no key
    std::uint8_t ShowTriangles = 0;    // no key
    std::uint8_t ColoredPointCloud = 0;  // no key; clouds in their own RGB colours
    std::uint8_t ShowPolygons = 0;
    std::uint8_t ShowImageRays = 0;
    std::uint8_t ShowImagePoints = 0;
    std::uint8_t ShowErrors = 0;
    std::uint8_t ShowCoordinateAxes = 0;
    std::uint8_t ShowFieldOfView = 0;  // no key; camera option
    std::uint8_t UseCentralImage = 0;
    std::uint8_t FillHoles = 0;
    double CameraSize = 0.0;
    std::int32_t DistanceMode = 0;
    std::int32_t AngleMode = 0;
    double MaxAngle = 0.0;             // radians
    double ErrorScale = 0.0;
    TColor Background = 0;
    TColor PointColor = 0;
    TColor CameraColor = 0;
    double PointSize = 0.0;
    std::int32_t FileExtension = 0;    // index of the 3D export file type
    std::array<double, 3> Viewer3DValues{};  // no key
    double Transparency = 0.0;
    std::int32_t PointShape = 0;
    std::uint8_t NormalsFromSTL = 0;
    std::uint8_t FullPathName = 0;
    double AxisLength = 0.0;
    std::uint8_t Shading = 0;
    std::int32_t SphereSlices = 0;     // no key
    std::uint8_t Viewer3DFlag4 = 0;    // no key
    std::uint8_t GridPlanes = 0;       // no key; set of planes 1 XY, 2 XZ, 3 YZ
    std::array<double, 7> ViewingPosition{};  // zoom, X, Y, Z, omega, phi, kappa
    std::uint8_t ShowFrameCursor = 0;
    std::uint8_t ShowFramePoints = 0;
    std::uint8_t ShowFrameImageInfo = 0;
    std::uint8_t ShowFrameObjectInfo = 0;
    std::uint8_t ShowFrameContrast = 0;
    std::uint8_t ShowFrameHelp = 0;
    std::uint8_t ShowFrameZoom = 0;
    std::uint8_t ShowTimeStamp = 0;
    std::uint8_t ImageSequenceState = 0;
    std::int32_t LimitPointcloud = 0;  // largest number of cloud points drawn, 0 = no limit
    // No key: the last rectification area in plane order (MinX/MaxX u, MinY/MaxY v, SpacingX/Y the
    // resolutions, MinZ the plane height, Objectborders valid). The rectification dialog's Create and
    // a storing batch rectification set it; the batch dialog starts from it.
    PointListSettings RectificationArea;
};

// ---------------------------------------------------------------------------------------------
// Computation settings

// Settings of one least-squares adjustment.
struct AdjustmentParameters {
    std::int32_t MaxIterations = 0;
    double MaxError = 0.0;             // largest permitted sigma 0 (warning -3005); 0 = no limit
    std::uint8_t OutlierDetection = 0; // 0 none, 1 normalised residuals
    double kTest = 0.0;                // test factor k
    double OutlierFactor = 0.0;
    std::uint8_t Weighting = 0;        // 0 eliminate, 1 multiply weight by OutlierFactor, 2 by function
    std::uint8_t ErrorModel = 0;
    std::int32_t SigmaLevel = 0;
    std::int32_t PrintLevel = 0;
    QString QualityMeasure;            // name of the quality measure shown with the result
    QString FunctionName;              // name of the computation
};

// Index of each adjustment set in FunctionParameters::AdjustmentPar.
enum AdjustmentSet : int {
    InteriorAdjustment = 0,
    RelativeAdjustment = 1,
    AbsoluteAdjustment = 2,
    ResectionAdjustment = 3,
    IntersectionAdjustment = 4,
    BestFitPlaneAdjustment = 5,
    AdjustmentSetCount = 6
};

// Members of the ResectionUnknowns set ("Tra", "Rot", "Pri", "Rad", "Tan", "Aff").
enum : std::uint8_t {
    UnknownTranslation = 1u << 0,
    UnknownRotation = 1u << 1,
    UnknownPrincipal = 1u << 2,
    UnknownRadial = 1u << 3,
    UnknownTangential = 1u << 4,
    UnknownAffinity = 1u << 5
};

struct FunctionParameters {
    std::uint8_t IntersectionSystem = 0;  // 0..5
    std::array<AdjustmentParameters, AdjustmentSetCount> AdjustmentPar{};
    std::uint8_t EpipolarDistortion = 0;
    std::uint8_t ObjectMeasureMode = 0;   // no key
    std::uint8_t StereoMatchingMode = 0;  // no key; 0 none, 1 correlation
    std::uint8_t MeasuringFlag = 0;       // no key
    std::uint8_t ResamplingType = 0;      // 0 nearest neighbour, 1 bilinear, 2 bicubic
    std::uint8_t RectificationColor = 0;
    std::uint8_t DistortionFree = 0;
    std::uint8_t ColorCombinations = 0;   // 0..5
    std::uint8_t UseImagePolygon = 0;
    std::uint8_t MirrorColumns = 0;       // no key
    std::uint8_t MirrorRows = 0;          // no key
    ::RectificationOptions RectificationOptions;
    std::int32_t PolynomialOrder = 0;
    std::uint8_t RectificationFlag = 0;   // no key
    std::uint8_t ResectionMethod = 0;     // 0 space resection, 1 DLT, 2 manual input
    std::uint8_t ResectionUnknowns = 0;   // set, see UnknownTranslation ...
    std::uint8_t ResectionRawImageCoords = 0;
    std::uint8_t ResectionFlag = 0;       // no key
    std::uint8_t ResectionApprox = 0;     // 0 general, 1 aerial
    OptionalValue SigmaXref, SigmaYref, SigmaZref;
    OptionalValue SigmaXloc, SigmaYloc, SigmaZloc;
    std::uint8_t UseObjectNoise = 0;
    OptionalValue SigmaXpic, SigmaYpic;
    double MaxSigmaLevel = 0.0;           // truncation factor of random errors, 0 none
    std::uint8_t UseImageNoise = 0;
    std::uint8_t UseOrientationNoise = 0; // no key
    std::uint8_t UseInteriorNoise = 0;    // no key
    std::uint8_t GaussianNoise = 0;
    OptionalValue NoiseX0, NoiseY0, NoiseZ0;
    OptionalValue NoiseOmega, NoisePhi, NoiseKappa;
    OptionalValue PrincDistNoise, PrincPtXNoise, PrincPtYNoise;
    OptionalValue A1Noise, A2Noise, A3Noise;
    OptionalValue B1Noise, B2Noise;
    OptionalValue C1Noise, C2Noise;
    std::uint8_t PixelSystem = 0;
    std::uint8_t PixelCorrection = 0;
};

// ---------------------------------------------------------------------------------------------
// Program paths and start-up options.
//
// Writable files live in the per-user data folder, read-only resources are found in the
// installed data folders and then beside the program. Folder texts end with "/".

struct ApplicationParameters {
    std::uint8_t LoadLast = 0;          // open the last project at start
    std::uint8_t LargeImageWarningShown = 0;
    std::uint8_t HelloForm = 0;         // show the start window
    std::uint8_t LoadWindows = 0;       // 0 marked bitmaps, 1 every bitmap and window, 2 none
    QString Browser;
    QString PDFreader;
    QString ImageFile;                  // last image file
    QString ProgramDirectory;           // folder of the program file
    QString QuickHelpFile;
    QString ManualFile;                 // bare name; the manual opener finds its folder
    QString VrmlFile;                   // temporary 3D export
    QString VrmlViewer;
    QString ParameterFile;              // the settings file
    QString CameraLibrary;              // camera library folder
    std::uint8_t AutoSaveOn = 0;
    std::int32_t AutoSaveInterval = 0;  // milliseconds
    std::uint8_t Background = 0;        // background picture of the main window
    std::uint8_t MemoryWarningPending = 0;
    std::uint8_t SearchUpdates = 0;
    QString UserDataDirectory;          // per-user data folder: log, settings, camera library
    QString UserSettingsFile;           // the user settings file
    QString LoginPassword;              // the password prompt's; a secret: never logged or shown
};

// The signed-in user.
struct UserParameters {
    QString Name;
    QString FirstName;
    QString RegNumber;
    QString Info;                 // identity as last stored, scrambled
    TDateTime RegistrationTime = 0;  // first sign-in
    TDateTime LastLoginTime = 0;
    QString Login;                // the two sign-in times as last stored, scrambled
    TDateTime AccessTime = 0;     // time the identity was last stored; key of Info and Login
};

// ---------------------------------------------------------------------------------------------
// Global instances, living for the whole run.

extern LayoutParameters LayoutSettings;
extern FunctionParameters FunctionSettings;
extern ApplicationParameters ApplicationSettings;
extern UserParameters CurrentUser;

// Sets every listed default; fields without a default keep their values.
void InitLayoutParameters(LayoutParameters& p);
// Where the text font's default comes from: the main window's font (empty: no main window, the
// application's font).
void SetMainWindowFont(std::function<QFont()> font);
// The six adjustment sets and the other computation defaults; ErrorModel and SigmaLevel are kept.
void InitFunctionParameters(FunctionParameters& p);
// Start-up options and the derived program paths (no folder is created).
void InitApplicationParameters(ApplicationParameters& p);
// "No name", "No name", "0000", registered now.
void InitUserParameters(UserParameters& p);

void InitPointStyle(PointStyleRecord& style);
void InitGraphStyle(GraphStyle& style);
OptionalValue SetNoiseValue(bool active, double value);

// Back to the start state: every record cleared, then given its defaults.
void ResetSettings();

// Creates the per-user data folder and the camera library folder when missing.
// 0 on success, 5 when a folder cannot be created.
int CreateUserFolders(const ApplicationParameters& p);

// Folders searched for read-only resources, in order: the installed data folders, then the
// program's own folder. Each ends with "/".
QStringList ResourceFolders();
// The first folder holding the file, joined with its name; when none holds it, the path in the
// last folder (so that a message can name where it was expected). Empty for an empty list.
QString LocateResourceFile(const QString& fileName, const QStringList& folders);
QString LocateResourceFile(const QString& fileName);
