/*
 * Fills the four global settings records with their start values and finds the program's folders.
 * ResetSettings value-initialises each record before calling its Init function, so fields that an
 * Init leaves alone fall back to member defaults; called alone, each Init overwrites only the
 * fields it names. The anonymous helpers set groups of style, format and adjustment fields. The
 * text font default comes from a callback registered through SetMainWindowFont. Resource lookup
 * searches the non-writable app data locations, then the program folder, and falls back to a path
 * in the last folder.
 */
#include "Settings.h"
#include "OutputFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

// These are constructed during static initialisation and hold only member defaults, mostly zeros,
// until ResetSettings or the Init functions run.
LayoutParameters LayoutSettings;
FunctionParameters FunctionSettings;
ApplicationParameters ApplicationSettings;
UserParameters CurrentUser;

namespace {

// An empty text stays empty rather than becoming "/", which would name the root; "a/b" becomes
// "a/b/", and "a/b/" is returned unchanged.
QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// This starts from InitPointStyle, so BrushColor keeps that default green rather than the given
// colour, and TextSize ends at 8 instead of 10.
void setPointStyle(PointStyleRecord& s, TColor color, std::int32_t size, std::uint8_t type)
{
    InitPointStyle(s);
    s.Color = color;
    s.Size = size;
    s.Type = type;
    s.TextSize = 8;
}

// Only colour, width and pen type are set: Show, Value, Count and EndMark keep their previous
// values, which is why callers set Show afterwards.
void setLine(LineStyleRecord& s, TColor color, std::int32_t width, std::uint8_t type)
{
    s.Color = color;
    s.LineWidth = width;
    s.LineType = type;
}

void initFileFormatOptions(FileFormatOptions& o)
{
    o.FormatsImage = 1;
    o.FormatsObject = 3;
    o.ImageCoordsType = 1;
    o.ImageLayout.clear();
    o.FormatString.clear();
    o.ImportUnit = 1;
    o.ExportUnit = 1;
    o.TransformUnits = 0;
    InitTransform3D(o.Transformation);
}

// ErrorModel and SigmaLevel are not touched here, so each set keeps whatever it held before.
void setAdjustment(AdjustmentParameters& a, double maxError, double kTest, std::uint8_t weighting,
                   const char* quality, const char* name)
{
    a.MaxIterations = 20;
    a.MaxError = maxError;
    a.OutlierDetection = 0;
    a.kTest = kTest;
    a.OutlierFactor = 0.1;
    a.Weighting = weighting;
    a.PrintLevel = 1;
    a.QualityMeasure = QString::fromLatin1(quality);
    a.FunctionName = QString::fromLatin1(name);
}

}  // namespace

// BrushColor copies Color after it is set, so both start as 0x008000.
void InitPointStyle(PointStyleRecord& style)
{
    style.Color = 0x008000;
    style.Size = 3;
    style.TextSize = 10;
    style.Type = 0;
    style.Show = 0;
    style.ShowLabels = 0;
    style.Factor = 1.0;
    style.BrushType = 1;
    style.BrushColor = style.Color;
}

// The line and brush colours are copied from the point colour that InitPointStyle has just set.
void InitGraphStyle(GraphStyle& style)
{
    InitPointStyle(style.Point);
    style.Line.Color = style.Point.Color;
    style.Line.LineWidth = 1;
    style.Line.LineType = 0;
    style.Line.Show = 0;
    style.Line.Value = 0.0;
    style.Line.Count = 0;
    style.Line.EndMark = 0;
    style.Brush = 1;
    style.BrushColor = style.Point.Color;
    style.Show = 0;
    style.ShowName = 0;
    style.ShowFlag1 = 0;
    style.ShowFlag2 = 0;
    style.ShowMetric = 0;
    style.MetricFlag = 0;
    style.Transparency = 0;
}

OptionalValue SetNoiseValue(bool active, double value)
{
    OptionalValue v;
    v.Active = active;
    v.Value = value;
    return v;
}

namespace {
// The function-local static is constructed on first use, so it exists whenever SetMainWindowFont
// or InitLayoutParameters runs, even during static initialisation; it stays empty until a callback
// is stored.
std::function<QFont()>& mainWindowFont()
{
    static std::function<QFont()> font;
    return font;
}
}  // namespace

// An empty function puts back the fallback to the application's font.
void SetMainWindowFont(std::function<QFont()> font)
{
    mainWindowFont() = std::move(font);
}

void InitLayoutParameters(LayoutParameters& p)
{
    p.RemoveBitmaps = 0;
    p.ImageDirectory.clear();
    p.DataDirectory.clear();
    p.CameraDirectory.clear();

    // Each point style first gets the general defaults, so its brush keeps the general colour.
    setPointStyle(p.ImagePoint, 0x0000FF, 5, 0);
    // This is set after setPointStyle, whose InitPointStyle call turns labels off.
    p.ImagePoint.ShowLabels = 1;
    setPointStyle(p.ObjectPoint, 0x008000, 7, 1);
    setPointStyle(p.ModelPoint, 0xFF00FF, 5, 5);
    setPointStyle(p.InterestPoint, 0xFFFF00, 3, 4);
    setPointStyle(p.CursorSymbol, 0xFF00FF, 15, 11);
    p.SelectColor = 0x00FF00;

    // The other styles get only the fields named here; the rest keep what they had.
    setLine(p.ObjectLine, 0x00FFFF, 1, 0);
    p.ObjectLine.Show = 0;
    setLine(p.EpipolarLine, 0xFFFF00, 1, 0);
    p.EpipolarLine.Show = 0;
    p.EpipolarSnap = 0;
    p.KeepEpipolarLines = 0;
    setLine(p.TriangulationLine, 0xC0DCC0, 1, 0);
    p.TriangulationLine.Show = 0;
    setLine(p.ImageSystemLine, 0xF0CAA6, 1, 0);
    p.ImageSystemLine.Show = 0;
    setLine(p.XYZSystemLine, 0xFFFFFF, 1, 0);
    p.XYZSystemLine.Show = 0;
    p.XYZSystemLine.Value = 500.0;
    setLine(p.RasterLine, 0x808080, 1, 0);
    p.RasterLine.Show = 0;
    p.RasterLine.Value = 1000.0;
    p.RasterLine.Count = 20;
    setLine(p.FieldOfViewLine, 0x800080, 1, 1);
    p.FieldOfViewLine.Show = 1;

    setLine(p.Polygon.Line, 0x00FFFF, 1, 0);
    p.Polygon.Line.Show = 0;
    p.Polygon.Brush = 1;
    p.Polygon.BrushColor = 0x00FFFF;

    // ContourPoint does not go through InitPointStyle, so its TextSize, BrushType, BrushColor and
    // Factor keep their earlier values.
    p.ContourPoint.Color = 0x0080FF;
    p.ContourPoint.Size = 5;
    p.ContourPoint.Type = 11;
    p.ContourPoint.Show = 1;
    p.ContourPoint.ShowLabels = 1;
    setLine(p.ContourLine, 0x0080FF, 1, 0);
    p.ContourOption = 0;

    // The point cloud's point style is likewise set field by field; its TextSize, BrushType and
    // Factor are left as they were.
    p.PointCloud.Point.Color = 0xFFFFFF;
    p.PointCloud.Point.Size = 1;
    p.PointCloud.Point.Type = 0;
    p.PointCloud.Point.Show = 0;
    setLine(p.PointCloud.Line, 0x00FFFF, 1, 0);
    p.PointCloud.Line.Show = 0;
    p.PointCloud.Show = 0;

    // The font is chosen in this order: the registered main-window callback, then the running
    // QGuiApplication's font (qGuiApp is null when there is none), then a default-constructed
    // QFont.
    p.Font = mainWindowFont() ? mainWindowFont()() : qGuiApp ? QGuiApplication::font() : QFont();
    p.FontColor = 0;
    p.FontSize = 0;
    p.BackgroundColor = 0xFF000018;
    p.UseLayerColors = 0;
    p.TestGraphics = 0;
    p.PixelCenterShift = 1;
    p.DrawCursorNumber = 0;
    p.ShowCurrentObjectOnly = 0;
    p.ShowCursorLine = 0;
    p.DisplayFlag1 = 0;
    p.DisplayLeftRight = 0;
    p.CenterAllImages = 0;
    p.DisplayFlag2 = 1;
    p.DisplayFlag3 = 1;

    // This is read after ObjectPoint is set, so the banner line takes the object point colour
    // 0x008000.
    p.PointBanner.Line.Color = p.ObjectPoint.Color;
    p.PointBanner.Line.LineWidth = 10;
    p.PointBanner.Brush = 0;
    p.PointBanner.BrushColor = 0xFF000018;
    p.PointBanner.Show = 0;
    // Bit positions come from the enum: point number is bit 0 and coordinates bit 1, which gives
    // 0x03.
    p.BannerContent = (1u << BannerPointNumber) | (1u << BannerCoordinates);

    p.DecimalsImage = 4;
    p.MetricUnitsImage = 1;
    p.DecimalsObject = 4;
    p.MetricUnitsObject = 2;
    p.DecimalsAngle = 6;
    p.AngleUnits = 1;
    p.TimeUnits = 0;
    p.DecimalsTime = 2;
    p.VelocityUnits = 0;
    p.DecimalsVelocity = 2;

    p.ZoomFactor = 8;
    p.ZoomCursorType = 0;
    p.ZoomCursorSize = 17;
    p.MeasurementCursor = 1;
    p.GraphicCursor = false;
    p.CursorFlag = 0;
    p.PencilWidth = 1;
    p.MouseMoves = {1, 2, 3};
    p.MarkMoves = {1, 1, 1};
    p.MouseResolution = 0.1;
    p.WheelResolution = 0.1;
    p.MouseAxisFactors = {1, 1, 1};
    p.DeltaFloatingMarkX = 1.0;
    p.DeltaFloatingMarkY = 1.0;
    p.DeltaFloatingMarkZ = 1.0;
    p.CatchRadiusImage = 15.0;
    p.CatchRadiusObject = 100.0;
    p.CatchRadiusEpipolar = 30;
    p.CatchRadiusPointImages = 100;
    p.ColorLeft = 0x008000;
    p.ColorRight = 0x0000FF;

    p.ResidualsVisible = 1;
    p.ShowResiduals = 0;
    p.ResidualFactor = 1.0;
    p.ResidualLimit = 0.001;
    p.ResidualCount = 3;
    p.ImageMinError = 0.0;
    p.ImageMaxError = 0.01;
    // Object residuals and deformations start as the image display with their own factor and top.
    p.ObjectResidualsVisible = p.ResidualsVisible;
    p.ShowObjectResiduals = p.ShowResiduals;
    p.ObjectResidualFactor = 1.0;
    p.ObjectResidualLimit = p.ResidualLimit;
    p.ObjectResidualCount = p.ResidualCount;
    p.ObjectMinError = p.ImageMinError;
    p.ObjectMaxError = 1.0;
    p.DeformationsVisible = p.ResidualsVisible;
    p.ShowDeformations = p.ShowResiduals;
    p.DeformationFactor = 0.1;
    p.DeformationLimit = p.ResidualLimit;
    p.DeformationCount = p.ResidualCount;
    p.DeformationMinError = p.ImageMinError;
    p.DeformationMaxError = 1.0;

    p.ColorMap = 0;
    p.AnaglyphMode = 0;
    p.StereoMarkMode = 0;
    p.ConfirmMeasurement = 0;
    initFileFormatOptions(p.ImportOptions);
    initFileFormatOptions(p.ExportOptions);
    p.IgnorePathNames = 0;
    p.CommentChars = QStringLiteral("#");
    p.SeparatorChars = QStringLiteral(" ;\t");
    p.DecimalChar = 0;
    p.ImageCorrections = ImageCorrectionAll;
    p.FloatingMarkAxes = 0x07;
    p.UseGraphicCursor = 0;
    p.DefaultWinSizeX = 200;
    p.DefaultWinSizeY = 200;
    p.LoadHistogram = 0;
    p.ImageWindowFlag = 1;
    // A State of -1 marks the main window place as not stored.
    p.MainFormWindowRect = WindowRectRecord{-1, 0, 0, 1023, 767};
    p.OverviewFormVisible = 0;
    p.OverviewFormRect = WindowRectRecord{0, 800, 0, 1023, 767};

    p.Viewer3DFlag1 = 1;
    p.Viewer3DFlag2 = 0;
    p.Viewer3DValue = 0.0;
    p.Viewer3DFlag3 = 0;
    p.Texture = 0;
    p.TextureFlag = 0;
    p.ShowCameras = 1;
    p.ShowLenses = 1;
    p.ShowCameraImage = 0;
    p.ShowCameraNumber = 0;
    p.UseCameraSize = 0;
    p.ShowOpticalAxis = 0;
    p.ShowPoints = 1;
    p.ShowPointClouds = 0;
    p.ShowTriangles = 0;
    p.ColoredPointCloud = 0;
    p.ShowPolygons = 0;
    p.ShowImageRays = 0;
    p.ShowImagePoints = 0;
    p.ShowErrors = 0;
    p.ShowCoordinateAxes = 0;
    p.ShowFieldOfView = 0;
    p.UseCentralImage = 1;
    p.FillHoles = 0;
    p.CameraSize = 200.0;
    p.DistanceMode = 0;
    p.AngleMode = 2;
    // This is π/4 radians, that is 45 degrees.
    p.MaxAngle = 0.7853981633974483;
    // This is read after ObjectResidualFactor is set above, so the 3D error scale starts at 1.0.
    p.ErrorScale = p.ObjectResidualFactor;
    p.Background = 0;
    p.PointColor = 0;
    p.CameraColor = 0x808080;
    p.PointSize = 20.0;
    p.FileExtension = 2;
    p.Viewer3DValues = {0.0, 0.0, 0.0};
    p.Transparency = 0.5;
    p.PointShape = 0;
    p.NormalsFromSTL = 1;
    p.FullPathName = 1;
    p.AxisLength = 500.0;
    p.Shading = 1;
    p.SphereSlices = 10;
    p.Viewer3DFlag4 = 1;
    // Only bit 1 is set, which is member 1 of the plane set (XY by the header's numbering).
    p.GridPlanes = 1u << 1;
    p.ViewingPosition = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // The docked-frame switches are not set here: they follow the frames when the block is written.
    p.ShowTimeStamp = 0;
    p.ImageSequenceState = 0;
    p.LimitPointcloud = 0;
    // RectificationArea has no default: the last rectification area is kept.
}

void InitFunctionParameters(FunctionParameters& p)
{
    p.IntersectionSystem = 2;
    auto& a = p.AdjustmentPar;
    // Each set is addressed by its AdjustmentSet index; the six calls cover indices 0 to 5, so
    // every set gets values.
    setAdjustment(a[InteriorAdjustment], 0.01, 2.56, 1, "Sigma 0", "Interior orientation");
    setAdjustment(a[RelativeAdjustment], 0.01, 4.0, 0, "y-Parallax", "Relative orientation");
    setAdjustment(a[AbsoluteAdjustment], 0.0, 2.56, 1, "Sigma 0", "Absolute orientation");
    setAdjustment(a[ResectionAdjustment], 0.0, 4.0, 0, "Sigma 0", "Resection");
    setAdjustment(a[IntersectionAdjustment], 0.0, 4.0, 0, "Point error", "Intersection");
    setAdjustment(a[BestFitPlaneAdjustment], 0.0, 2.56, 1, "Sigma 0", "Best-fit plane");

    p.EpipolarDistortion = 0;
    p.ObjectMeasureMode = 0;
    p.StereoMatchingMode = 0;
    p.MeasuringFlag = 0;
    p.ResamplingType = 1;
    p.RectificationColor = 0;
    p.DistortionFree = 1;
    p.ColorCombinations = 4;
    p.UseImagePolygon = 0;
    p.MirrorColumns = 0;
    p.MirrorRows = 0;
    // The :: names the type, because the member of the same name hides it inside this struct; the
    // value-initialised record carries its member defaults.
    p.RectificationOptions = ::RectificationOptions{};
    p.PolynomialOrder = 1;
    p.RectificationFlag = 0;
    p.ResectionMethod = 0;
    // Translation is bit 0 and rotation bit 1, giving 0x03; the principal-point, distortion and
    // affinity unknowns start off.
    p.ResectionUnknowns = UnknownTranslation | UnknownRotation;
    p.ResectionRawImageCoords = 0;
    p.ResectionFlag = 0;
    p.ResectionApprox = 0;

    // All 24 sigma and noise values become inactive with value 0. A single pass over their
    // addresses keeps the list in one place.
    for (OptionalValue* v : {&p.SigmaXref, &p.SigmaYref, &p.SigmaZref, &p.SigmaXloc, &p.SigmaYloc,
                             &p.SigmaZloc, &p.SigmaXpic, &p.SigmaYpic, &p.NoiseX0, &p.NoiseY0,
                             &p.NoiseZ0, &p.NoiseOmega, &p.NoisePhi, &p.NoiseKappa, &p.PrincDistNoise,
                             &p.PrincPtXNoise, &p.PrincPtYNoise, &p.A1Noise, &p.A2Noise, &p.A3Noise,
                             &p.B1Noise, &p.B2Noise, &p.C1Noise, &p.C2Noise})
        *v = SetNoiseValue(false, 0.0);
    p.UseObjectNoise = 0;
    p.MaxSigmaLevel = 0.0;
    p.UseImageNoise = 0;
    p.UseOrientationNoise = 0;
    p.UseInteriorNoise = 0;
    p.GaussianNoise = 1;
    p.PixelSystem = 0;
    p.PixelCorrection = 0;
}

void InitApplicationParameters(ApplicationParameters& p)
{
    p.LoadLast = 0;
    p.LargeImageWarningShown = 0;
    p.HelloForm = 0;
    p.LoadWindows = 0;
    p.Browser.clear();
    p.PDFreader.clear();
    p.ImageFile.clear();
    p.VrmlViewer.clear();

    // applicationDirPath has no trailing slash, so withSlash adds one before any file names are
    // joined to it.
    p.ProgramDirectory = withSlash(QCoreApplication::applicationDirPath());
    // Writable files go to the user's own data folder: the program folder is read-only once installed.
    p.UserDataDirectory = withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // These joins rely on the trailing slash. If writableLocation returns an empty text, the
    // results become bare relative names such as "Tevo.ini".
    p.ParameterFile = p.UserDataDirectory + QStringLiteral("Tevo.ini");
    p.UserSettingsFile = p.UserDataDirectory + QStringLiteral("Tevo.pui");
    p.CameraLibrary = p.UserDataDirectory + QStringLiteral("cameras/");
    p.VrmlFile = p.UserDataDirectory + QStringLiteral("$$Tevo$$.wrl");
    // The resource folders are searched once, at this call, so the path stays fixed until
    // InitApplicationParameters runs again.
    p.QuickHelpFile = LocateResourceFile(QStringLiteral("TevoQuickHelp.EN.rtf"));
    p.ManualFile = QStringLiteral("Tevomanual.EN.pdf");

    p.AutoSaveOn = 1;
    p.AutoSaveInterval = 60000;
    p.Background = 1;
    p.MemoryWarningPending = 1;
    p.SearchUpdates = 0;
    // A setting, not a password built into the code: the registry value "LoginPassword" replaces it.
    p.LoginPassword = QStringLiteral("tandem14");
}

void InitUserParameters(UserParameters& p)
{
    p.Name = QStringLiteral("No name");
    p.FirstName = QStringLiteral("No name");
    p.RegNumber = QStringLiteral("0000");
    p.Info.clear();
    // The registration time is the moment of the call, so each reset stamps the current date and
    // time.
    const QDateTime now = QDateTime::currentDateTime();
    p.RegistrationTime = EncodeDateTime(now.date(), now.time());
    p.LastLoginTime = 0;
    p.Login.clear();
    p.AccessTime = 0;
}

void ResetSettings()
{
    // Assigning a value-initialised record first clears the fields its Init function skips, such
    // as the docked-frame switches and RectificationArea.
    LayoutSettings = LayoutParameters{};
    InitLayoutParameters(LayoutSettings);
    FunctionSettings = FunctionParameters{};
    InitFunctionParameters(FunctionSettings);
    ApplicationSettings = ApplicationParameters{};
    InitApplicationParameters(ApplicationSettings);
    CurrentUser = UserParameters{};
    InitUserParameters(CurrentUser);
}

int CreateUserFolders(const ApplicationParameters& p)
{
    // An empty path counts as a failure, as does a non-zero result from MakeOutputFolder. An
    // uninitialised record therefore returns 5 at the first folder, and the camera library is not
    // tried.
    for (const QString& folder : {p.UserDataDirectory, p.CameraLibrary}) {
        if (folder.isEmpty() || MakeOutputFolder(folder) != 0)
            return 5;
    }
    return 0;
}

QStringList ResourceFolders()
{
    QStringList folders;
    const QString writable = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation)) {
        // The writable location is skipped so that only installed, read-only copies are searched.
        if (folder != writable)
            folders.append(withSlash(folder));
    }
    // The program folder is always appended last, so the list is never empty and
    // LocateResourceFile's fallback points beside the program.
    folders.append(withSlash(QCoreApplication::applicationDirPath()));
    return folders;
}

QString LocateResourceFile(const QString& fileName, const QStringList& folders)
{
    for (const QString& folder : folders) {
        // withSlash is applied again because a caller's own list may hold folders without a
        // trailing slash.
        const QString path = withSlash(folder) + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    // With no match, the path in the last folder is returned even though no file is there. For
    // example, folders A/ and B/ without the file give B/fileName.
    return folders.isEmpty() ? QString() : withSlash(folders.last()) + fileName;
}

QString LocateResourceFile(const QString& fileName)
{
    return LocateResourceFile(fileName, ResourceFolders());
}
