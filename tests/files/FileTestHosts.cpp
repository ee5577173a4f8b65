/*
 * Shared helpers for the file tests. Two fake hosts register themselves as the program's layout
 * host and template host while they exist: one serves a fixed menu, frame flags and window places,
 * the other records template loads. SetDistinctSettings and FillDistinctImage write values that
 * differ from field to field into the global settings and an image record, so a field that is
 * dropped or swapped shows up. SnapshotImage keeps a copy that is cut off from window and camera,
 * and ExpectSameImageBlock compares a record against it field by field. ResetEverything and
 * OpenProjectForTest set up the global project state the tests read.
 */
#include "FileTestHosts.h"

#include <QFile>
#include <QFileInfo>

// The File menu holds an action, a separator "-" and a history entry. The Orientation menu holds a
// Resection item whose flag is false but whose child's flag is true, so nested items with mixed
// flags are exercised.
FakeLayoutHost::FakeLayoutHost()
{
    TMenuItemInfo file{QStringLiteral("&File"), true, QStringLiteral("menuFile"), {}};
    file.Children.push_back({QStringLiteral("&Open project"), true, QStringLiteral("actionOpen"), {}});
    file.Children.push_back({QStringLiteral("-"), true, QString(), {}});
    file.Children.push_back({QStringLiteral("1:/old/project.tvj"), true, QStringLiteral("history1"), {}});
    TMenuItemInfo orient{QStringLiteral("&Orientation"), true, QStringLiteral("menuOrientation"), {}};
    TMenuItemInfo resect{QStringLiteral("&Resection"), false, QStringLiteral("actionResection"), {}};
    resect.Children.push_back({QStringLiteral("&Approximate values"), true, QStringLiteral("actionApprox"), {}});
    orient.Children.push_back(resect);
    menu = {file, orient};
    // The flags alternate unevenly, so reading a frame from the wrong index usually gives a
    // different value.
    frames = {true, false, true, true, false, true, false};
    // The destructor installs nullptr, so this fake is the layout host only while the object
    // lives.
    InstallLayoutHost(this);
}

FakeLayoutHost::~FakeLayoutHost()
{
    InstallLayoutHost(nullptr);
}

// An index outside 0..DockedFrameCount-1 returns false and leaves visible untouched; any other
// index copies its flag and returns true.
bool FakeLayoutHost::FrameVisible(int frame, bool& visible) const
{
    if (frame < 0 || frame >= DockedFrameCount)
        return false;
    visible = frames[static_cast<size_t>(frame)];
    return true;
}

// Always succeeds and hands back whatever mainPlace the test has set.
bool FakeLayoutHost::MainWindowPlace(WindowRectRecord& place) const
{
    place = mainPlace;
    return true;
}

// Always succeeds and hands back the overviewPlace and overviewVisible the test has set.
bool FakeLayoutHost::OverviewWindowPlace(WindowRectRecord& place, bool& visible) const
{
    place = overviewPlace;
    visible = overviewVisible;
    return true;
}

FakeTemplateHost::FakeTemplateHost()
{
    // Registered as the template host for the object's lifetime, in the same way as the layout
    // host.
    InstallTemplateHost(this);
}

FakeTemplateHost::~FakeTemplateHost()
{
    InstallTemplateHost(nullptr);
}

// Gives the files of the records loaded into the given list, in load order. The list index is used
// without a range check.
QStringList FakeTemplateHost::TemplateFiles(int list) const
{
    QStringList files;
    for (const auto& r : records[static_cast<size_t>(list)])
        files << r->TemplateFile;
    return files;
}

// Every attempt is recorded and marks the list as tried, even when the file is missing and null is
// returned. A loaded record is owned by records, so the returned pointer stays valid while this
// host lives, even after more records are pushed.
TTemplateRecord* FakeTemplateHost::LoadTemplate(const QString& fileName, int list)
{
    loadAttempts << fileName;
    exists[static_cast<size_t>(list)] = true;
    if (!QFileInfo::exists(fileName))
        return nullptr;
    auto record = std::make_unique<TTemplateRecord>();
    // Stores the absolute path, so a template loaded by a relative name is listed by TemplateFiles
    // under its absolute path.
    record->TemplateFile = QFileInfo(fileName).absoluteFilePath();
    record->TemplateName = QFileInfo(fileName).fileName();
    records[static_cast<size_t>(list)].push_back(std::move(record));
    return records[static_cast<size_t>(list)].back().get();
}

// Reads the file as UTF-8 and splits it on line ends. An unreadable file gives an empty list, and
// a lone carriage return stays inside its line.
QStringList FileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // For example, "a\r\nb\r\n" becomes "a\nb\n", which splits into a, b and an empty entry; the
    // empty entry is dropped, leaving a and b.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Writes every line in UTF-8 with CRLF after it, the last line included, so FileLines reads back
// the same list for lines without line breaks. For example, a list of a and an empty line is
// written as "a\r\n\r\n" and read back as a and an empty line. Returns false only when the file
// cannot be opened.
bool WriteLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& line : lines)
        file.write(line.toUtf8() + "\r\n");
    return true;
}

#include "AlgorithmParameters.h"
#include "Services.h"

#include <QFontDatabase>

namespace {

// Every field is derived from k, so styles given different k differ in each field. For example, k
// = 1 gives colour 0x01020A, size 12, text size 14, type 3 and brush type 4.
void distinctPoint(PointStyleRecord& s, int k)
{
    s.Show = 1;
    s.Color = static_cast<TColor>(0x010203 * k + 7);
    s.Size = 11 + k;
    s.TextSize = 13 + k;
    s.Type = static_cast<uint8_t>(2 + k);
    s.BrushType = static_cast<uint8_t>(3 + k);
    s.BrushColor = static_cast<TColor>(0x030201 * k + 9);
}

// LineType is 2 + k % 4, so it repeats every four k: k = 7 gives 5 and k = 8 gives 2. The other
// fields grow with k.
void distinctLine(LineStyleRecord& s, int k)
{
    s.Color = static_cast<TColor>(0x020304 * k + 5);
    s.LineWidth = 3 + k;
    s.LineType = static_cast<uint8_t>(2 + k % 4);
    s.Show = 1;
    s.Value = 12.5 * k + 0.25;
    s.Count = 40 + k;
}

void distinctGraph(GraphStyle& s, int k)
{
    distinctPoint(s.Point, k + 20);
    distinctLine(s.Line, k + 30);
    s.Brush = static_cast<uint8_t>(2 + k);
    s.BrushColor = static_cast<TColor>(0x112233 + k);
    s.Show = 1;
    s.ShowName = 1;
    s.ShowMetric = 1;
    s.Transparency = 50 + k;
}

}  // namespace

void SetDistinctSettings()
{
    LayoutParameters& l = LayoutSettings;
    // k keeps counting across the three loops: point styles get 1..6, line styles 7..14 and graph
    // styles 15..17, so no two styles share values.
    int k = 1;
    for (PointStyleRecord* s : {&l.ImagePoint, &l.ContourPoint, &l.CursorSymbol, &l.InterestPoint, &l.ModelPoint,
                                &l.ObjectPoint})
        distinctPoint(*s, k++);
    for (LineStyleRecord* s : {&l.ContourLine, &l.ObjectLine, &l.EpipolarLine, &l.TriangulationLine,
                               &l.ImageSystemLine, &l.XYZSystemLine, &l.RasterLine, &l.FieldOfViewLine})
        distinctLine(*s, k++);
    for (GraphStyle* s : {&l.PointBanner, &l.PointCloud, &l.Polygon})
        distinctGraph(*s, k++);
    // Keeps the polygon's line flag equal to the polygon's own flag, both 1 after distinctGraph.
    l.Polygon.Line.Show = l.Polygon.Show;
    l.ContourPoint.Show = 0;  // shown by default
    l.FieldOfViewLine.Show = 0;
    // Sets bits 1, 3 and 5, which is 42.
    l.BannerContent = 0b101010;
    l.SelectColor = 0x123456;
    // Takes the first installed family that differs from the current one; if no other family is
    // installed, the font stays unchanged.
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (family != l.Font.family()) {
            l.Font.setFamily(family);
            break;
        }
    l.FontColor = 0x00FF7F;
    l.FontSize = 17;
    l.BackgroundColor = 0x00AABBCC;
    l.UseLayerColors = 1;
    l.DecimalsImage = 7;
    l.MetricUnitsImage = 5;
    l.DecimalsObject = -3;
    l.MetricUnitsObject = 7;
    l.DecimalsAngle = 3;
    l.AngleUnits = 4;
    l.DecimalsTime = 5;
    l.TimeUnits = 3;
    l.DecimalsVelocity = 6;
    l.VelocityUnits = 2;
    l.ZoomCursorType = 2;
    l.DrawCursorNumber = 1;
    l.MeasurementCursor = 3;
    l.GraphicCursor = true;
    l.PencilWidth = 4;
    l.ZoomFactor = 12;
    l.ZoomCursorSize = 23;
    l.DisplayLeftRight = 1;
    l.CenterAllImages = 1;
    l.MouseMoves = {3, 1, 2};
    l.MarkMoves = {2, 3, 0};
    l.MouseResolution = 0.375;
    l.WheelResolution = 2.5e-3;
    l.DeltaFloatingMarkX = 1.25;
    l.DeltaFloatingMarkY = -2.5;
    l.DeltaFloatingMarkZ = 1.0 / 3.0;
    l.CatchRadiusImage = 22.5;
    l.CatchRadiusObject = 1234.5;
    l.ShowCurrentObjectOnly = 1;
    l.ShowResiduals = 2;
    l.ResidualFactor = 250.0;
    l.ResidualLimit = 0.02;
    l.ImageMinError = 0.001;
    l.ImageMaxError = 0.5;
    l.ShowObjectResiduals = 3;
    l.ObjectResidualFactor = 20.0;
    l.ObjectResidualLimit = 0.3;
    l.ObjectMinError = 0.01;
    l.ObjectMaxError = 4.0;
    l.ShowDeformations = 1;
    l.DeformationFactor = 7.5;
    l.DeformationLimit = 0.7;
    l.DeformationMinError = 0.05;
    l.DeformationMaxError = 9.0;
    l.ColorLeft = 0x0000AA;
    l.ColorRight = 0xAA0000;
    l.ColorMap = 3;
    l.ConfirmMeasurement = 1;
    l.ImportOptions.FormatsImage = 4;
    l.ImportOptions.FormatsObject = 12;
    l.ImportOptions.ImageCoordsType = 2;
    l.ImportOptions.ImportUnit = 3;
    l.ImportOptions.TransformUnits = 1;
    l.ImportOptions.FormatString = QStringLiteral("PXYZ--xyz");
    l.ExportOptions.FormatsImage = 8;
    l.ExportOptions.FormatsObject = 6;
    l.ExportOptions.ImageCoordsType = 0;
    l.ExportOptions.ExportUnit = 4;
    l.ExportOptions.TransformUnits = 1;
    l.CommentChars = QStringLiteral("%;");
    l.SeparatorChars = QStringLiteral(" ,\t|");
    l.DecimalChar = 2;
    l.UseGraphicCursor = 1;
    l.AnaglyphMode = 3;
    // Sets bits 1, 2, 3, 7 and 9, which is 0x28E.
    l.ImageCorrections = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7) | (1u << 9);
    l.DefaultWinSizeX = 640;
    l.DefaultWinSizeY = 480;
    l.LoadHistogram = 1;
    l.RemoveBitmaps = 1;
    l.ImageSequenceState = 2;
    l.MainFormWindowRect = {2, 10, 20, 1290, 1010};
    l.OverviewFormRect = {0, 800, 5, 1100, 700};
    l.OverviewFormVisible = 1;
    l.ShowFrameCursor = 1;
    l.ShowFrameHelp = 1;
    l.ShowFrameZoom = 1;
    l.ShowFramePoints = 1;
    l.ShowFrameContrast = 1;
    l.ShowFrameImageInfo = 1;
    l.ShowFrameObjectInfo = 1;
    l.ShowTimeStamp = 1;
    l.LimitPointcloud = 500000;
    l.Texture = 1;
    l.ShowCameras = 0;
    l.ShowLenses = 0;
    l.ShowOpticalAxis = 1;
    l.ShowCameraImage = 1;
    l.ShowCameraNumber = 1;
    l.ShowPoints = 0;
    l.ShowPolygons = 1;
    l.ShowImageRays = 1;
    l.ShowImagePoints = 1;
    l.ShowErrors = 1;
    l.ShowCoordinateAxes = 1;
    l.UseCentralImage = 0;
    l.FillHoles = 1;
    l.NormalsFromSTL = 0;
    l.FullPathName = 0;
    l.CameraSize = 55.5;
    l.CameraColor = 0x0A0B0C;
    l.UseCameraSize = 1;
    l.DistanceMode = 2;
    l.AngleMode = 1;
    l.MaxAngle = 0.5;
    l.Transparency = 0.125;
    l.AxisLength = 75.0;
    l.ErrorScale = 3.5;
    l.Background = 0x202020;
    l.PointColor = 0x00FFFF;
    l.PointSize = 4.5;
    l.PointShape = 2;
    l.FileExtension = 1;
    l.Shading = 0;
    l.ViewingPosition = {2.5, -100.25, 200.5, -3.75e-5, 0.1, -0.2, 1e10};

    FunctionParameters& p = FunctionSettings;
    // Each adjustment set i is offset by i, so the sets differ from one another. Weighting
    // alternates: i = 0 gives 2 and i = 1 gives 1.
    for (int i = 0; i < AdjustmentSetCount; ++i) {
        AdjustmentParameters& a = p.AdjustmentPar[static_cast<size_t>(i)];
        a.MaxError = 0.5 + i;
        a.PrintLevel = 2 + i;
        a.MaxIterations = 30 + i;
        a.ErrorModel = static_cast<uint8_t>(1 + i);
        a.SigmaLevel = 5 + i;
        a.OutlierDetection = 1;
        a.Weighting = static_cast<uint8_t>(2 - i % 2);
        a.kTest = 3.25 + i;
        a.OutlierFactor = 0.75 - 0.01 * i;
    }
    p.IntersectionSystem = 4;
    p.ResamplingType = 2;
    p.RectificationColor = 1;
    p.ColorCombinations = 1;
    p.DistortionFree = 0;
    p.UseImagePolygon = 1;
    p.RectificationOptions = {2, 6, 1, 3, 1, 2};
    p.PolynomialOrder = 3;
    p.ResectionMethod = 1;
    p.ResectionApprox = 1;
    p.ResectionRawImageCoords = 1;
    p.ResectionUnknowns = UnknownRotation | UnknownRadial | UnknownAffinity;
    p.UseObjectNoise = 1;
    double v = 0.125;
    // Each value is 1.5 times the one before, starting at 0.1875 and then 0.28125, so all 24
    // values differ.
    for (OptionalValue* n : {&p.SigmaXref, &p.SigmaYref, &p.SigmaZref, &p.SigmaXloc, &p.SigmaYloc, &p.SigmaZloc,
                             &p.SigmaXpic, &p.SigmaYpic, &p.NoiseX0, &p.NoiseY0, &p.NoiseZ0, &p.NoiseOmega,
                             &p.NoisePhi, &p.NoiseKappa, &p.PrincDistNoise, &p.PrincPtXNoise, &p.PrincPtYNoise,
                             &p.A1Noise, &p.A2Noise, &p.A3Noise, &p.B1Noise, &p.B2Noise, &p.C1Noise, &p.C2Noise})
        n->Value = (v *= 1.5);
    p.MaxSigmaLevel = 3.0;
    p.UseImageNoise = 1;
    p.GaussianNoise = 0;
    p.PixelSystem = 1;
    p.PixelCorrection = 1;
    p.EpipolarDistortion = 1;

    AlgorithmParameters& a = AlgorithmSettings;
    a.Algorithm = 3;
    a.Process = QStringLiteral("CoG LSM");
    a.PlotWindow = 1;
    a.Protocol = 2;
    a.PlotResult = 1;
    a.CatchRadius = 33;
    a.PatternType = 4;
    a.PointThreshold = -5;
    a.Channels = 2;
    // The 39 integer fields in the list get 101 through 139 in list order, so any two fields
    // swapped on reload read back wrong.
    int n = 101;
    for (int32_t* f : {&a.Man_Pointcode, &a.ThresholdMin, &a.ThresholdMax, &a.BlobMinSize, &a.BlobMaxSize,
                       &a.Blob_Pointcode, &a.Blob_Contrast, &a.CoG_WindowSize, &a.CoG_Pointcode, &a.Ell_WindowSize,
                       &a.Ell_FilterSize, &a.Ell_Rays, &a.Ell_Pointcode, &a.TM_Pointcode, &a.TM_MaxIter,
                       &a.Corr_Template, &a.Corr_RefWindowSizeX, &a.Corr_RefWindowSizeY, &a.Corr_SearchWindowSizeX,
                       &a.Corr_SearchWindowSizeY, &a.Corr_StepWidth, &a.Corr_Pointcode, &a.Edge_WindowSize,
                       &a.Edge_FilterSize, &a.Edge_PointCode, &a.InterestSize, &a.InterestStep, &a.Interest_Xraster,
                       &a.Interest_Yraster, &a.Interest_RasterPoints, &a.Interest_MinDistance,
                       &a.Interest_PointCode, &a.Interest_PointOffset, &a.MoravecVmin, &a.FoerstnerWmin,
                       &a.FoerstnerQmin, &a.SusanBrightness, &a.FilterSize, &a.FilterFactor})
        *f = n++;
    a.CoG_Greyvalues = 0;
    a.Ell_Adjustment = 0;
    a.Ell_Blunders = 1;
    a.DetectCode = 2;
    a.TM_LSMstatistics = 1;
    a.TM_UseWeightImage = 1;
    a.TM_Coefficients = {true, false, true, true, false, false, true};
    a.Corr_Threshold = 0.625;
    a.Corr_Subpixel = 0;
    a.Edge_Type = 1;
    a.Edge_Direction = 2;
    a.InterestOperator = 2;
    a.FilterMethod = 17;
    // Entry (r, c) is 11r + c, which runs from -60 at (-5, -5) to 60 at (5, 5); every one of the
    // 121 entries is different.
    for (int r = -5; r <= 5; ++r)
        for (int c = -5; c <= 5; ++c)
            a.Mask(r, c) = r * 11 + c;
}

#include "CameraRecord.h"
#include "SyntheticCameras.h"

#include <gtest/gtest.h>

// ImageActive is true for even k, and most values are offset by k, so two images filled with
// different k differ in those fields.
void FillDistinctImage(TImageRecord& image, int k)
{
    const double d = k;
    image.ImageActive = k % 2 == 0;
    image.ImageDescription = QStringLiteral("Image %1 of the test").arg(k);
    image.StationNumber = 10 + k;
    image.TimeStampDays = 45000 + k;
    image.TimeStampMsec = 3600000 + k;
    InteriorOrientation& io = image.Orientation.Interior;
    ExteriorOrientation& eo = image.Orientation.Exterior;
    io.RefPoints.clear();
    // Reference points 1001..1004 with X = 100.5i + k and Y = -50.25i - k; for example, k = 2 and
    // i = 1 give X = 102.5 and Y = -52.25.
    for (int i = 0; i < 4; ++i) {
        ImagePointRecord p;
        p.PointNumber = 1001 + i;
        p.X = 100.5 * i + d;
        p.Y = -50.25 * i - d;
        io.RefPoints.push_back(p);
    }
    io.NumRefPoints = 4;
    io.TransMode = 8;
    io.NumTransPar = 8;
    // The first 8 of 14 coefficients are set and the rest are zero, matching NumTransPar 8. For
    // example, i = 0 and k = 1 give 1.125 pixel-to-image and -1.75 image-to-pixel.
    for (size_t i = 0; i < 14; ++i) {
        io.PixelToImagePar[i] = i < 8 ? 0.125 * (double(i) + 1) + d : 0.0;
        image.Orientation.ImageToPixel[i] = i < 8 ? -0.375 * (double(i) + 2) - d : 0.0;
    }
    // Keeps the interior copy of the image-to-pixel coefficients equal to the orientation's.
    io.ImageToPixelPar = image.Orientation.ImageToPixel;
    io.Ck = -24.5 - d;
    io.Xh = 0.125;
    io.Yh = -0.0625;
    io.Focal = 24.0 + d;
    io.R0 = 10.0;
    io.K0 = 1.5e-3;
    io.A1 = -2.5e-4;
    io.A2 = 3.25e-7;
    io.A3 = -1.5e-10;
    io.A4 = 1e-12;
    io.A5 = 2e-13;
    io.A6 = 3e-14;
    io.A7 = 4e-15;
    io.B1 = 1.25e-5;
    io.B2 = -2.5e-5;
    io.C1 = 1e-4;
    io.C2 = -2e-4;
    io.Pr = 12.5;
    io.Ps = 1.5;
    io.Sx = 6000 + k;
    io.Sy = 4000 + k;
    SetFullFrameFormat(io);
    io.Px = 0.006;
    io.Py = 0.0065;
    io.PixelScaleX = 166.5;
    io.PixelScaleY = 153.75;
    eo.RotationOrder = 1;
    eo.X0 = 1000.5 + d;
    eo.Y0 = -2000.25;
    eo.Z0 = 350.125;
    eo.Omega = 0.125;
    eo.Phi = -0.25;
    eo.Kappa = 1.5;
    // A rotation whose entries the number form keeps exactly.
    eo.RotationMatrix = Matrix3x3{{0.6, -0.8, 0.0, 0.8, 0.6, 0.0, 0.0, 0.0, 1.0}};
    eo.CoordSystem = 3;
    eo.ReferencePlane = 1;
    // Sets 11 of the 14 projective parameters and all 14 polynomial ones through edit().
    // ExpectSameImageBlock compares only the first 11 projective parameters.
    for (size_t i = 0; i < 14; ++i) {
        eo.ProjectivePar[i] = i < 11 ? 1.5 * double(i) - d : 0.0;
        image.Orientation.PolynomialParX.edit()[i] = 0.5 * double(i) + d;
        image.Orientation.PolynomialParY.edit()[i] = -0.25 * double(i) - d;
    }
    image.OpticAperture = 8.0;
    image.OpticDistance = 2500.0;
    image.OpticImageScale = 100.0;
    image.OpticImageDistance = 24.25;
    image.OpticCircleOfConfusion = 0.03;
    image.OpticMinFocus = 1800.0;
    image.OpticMaxFocus = 4000.0;
    image.OpticDepthOfFocus = 2200.0;
    image.OpticHorAngle = 1.25;
    image.OpticVerAngle = 0.875;
    image.OpticFieldOfView = 1.5;
    image.OpticKell_Factor = 2.5;
    image.OpticImageResolution = 0.012;
    image.OpticObjectResolution = 1.2;
    image.OpticImageBlur = 0.002;
    image.OpticObjectBlur = 0.2;
    image.OpticASA = 400;
    image.OpticShutterTime = 0.004;
    image.OpticShutterType = 2;
    image.OpticImageCircle = 43.25;
    image.ObjectModelName = QStringLiteral("Body %1").arg(k);
    // ExpectSameImageBlock compares the window position only when the expected ImageMode is 2.
    image.WindowPos = TWindowBounds{10 + k, 20, 630, 470};
}

// The copy has no window and no camera. The camera is returned by name in cameraName, as an empty
// string when the image has none, so the snapshot can be compared after the project's cameras are
// replaced.
std::unique_ptr<TImageRecord> SnapshotImage(const TImageRecord& image, QString& cameraName)
{
    auto copy = std::make_unique<TImageRecord>();
    CopyImageRecord(image, copy.get());
    copy->ImageNumber = image.ImageNumber;
    copy->WindowPos = image.WindowPos;
    copy->Window = nullptr;
    copy->Camera = nullptr;
    cameraName = image.Camera ? image.Camera->Camera : QString();
    return copy;
}

// e is the expected record and a the reloaded one, and cameras are compared by name. A failed
// ASSERT here returns only from this helper, so the calling test keeps running.
void ExpectSameImageBlock(const TImageRecord& e, const TImageRecord& a, const QString& expectedCamera)
{
    EXPECT_EQ(a.ImageNumber, e.ImageNumber);
    EXPECT_EQ(a.ImageActive, e.ImageActive);
    EXPECT_EQ(a.ImageDescription, e.ImageDescription);
    EXPECT_EQ(a.StationNumber, e.StationNumber);
    EXPECT_EQ(a.TimeStampDays, e.TimeStampDays);
    EXPECT_EQ(a.TimeStampMsec, e.TimeStampMsec);
    EXPECT_EQ(a.ImageFile, e.ImageFile);
    EXPECT_EQ(a.Camera ? a.Camera->Camera : QString(), expectedCamera);
    const InteriorOrientation& ei = e.Orientation.Interior;
    const InteriorOrientation& ai = a.Orientation.Interior;
    // The count is asserted before the loop, so the loop never indexes past a shorter reloaded
    // list.
    ASSERT_EQ(ai.RefPoints.size(), ei.RefPoints.size());
    for (size_t i = 0; i < ei.RefPoints.size(); ++i) {
        EXPECT_EQ(ai.RefPoints[i].PointNumber, ei.RefPoints[i].PointNumber);
        EXPECT_EQ(ai.RefPoints[i].X, ei.RefPoints[i].X);
        EXPECT_EQ(ai.RefPoints[i].Y, ei.RefPoints[i].Y);
    }
    EXPECT_EQ(ai.NumRefPoints, ei.NumRefPoints);
    EXPECT_EQ(ai.TransMode, ei.TransMode);
    EXPECT_EQ(ai.NumTransPar, ei.NumTransPar);
    // The project keeps only the image-to-pixel coefficients: the pixel-to-image ones read back as zeros.
    EXPECT_EQ(ai.PixelToImagePar, TransParameterSet{});
    EXPECT_EQ(a.Orientation.ImageToPixel, e.Orientation.ImageToPixel);
    // The expected and actual arrays list their fields in the same order, and a failure names the
    // index: 0 is Ck and 19 is FormatXmin.
    const double ie[] = {ei.Ck, ei.Xh, ei.Yh, ei.Focal, ei.R0, ei.K0, ei.A1, ei.A2, ei.A3, ei.A4, ei.A5, ei.A6, ei.A7,
                         ei.B1, ei.B2, ei.C1, ei.C2, ei.Pr, ei.Ps, ei.FormatXmin, ei.FormatXmax, ei.FormatYmin,
                         ei.FormatYmax, ei.FormatWidth, ei.FormatHeight, ei.Px, ei.Py, ei.PixelScaleX, ei.PixelScaleY};
    const double ia[] = {ai.Ck, ai.Xh, ai.Yh, ai.Focal, ai.R0, ai.K0, ai.A1, ai.A2, ai.A3, ai.A4, ai.A5, ai.A6, ai.A7,
                         ai.B1, ai.B2, ai.C1, ai.C2, ai.Pr, ai.Ps, ai.FormatXmin, ai.FormatXmax, ai.FormatYmin,
                         ai.FormatYmax, ai.FormatWidth, ai.FormatHeight, ai.Px, ai.Py, ai.PixelScaleX, ai.PixelScaleY};
    for (size_t i = 0; i < std::size(ie); ++i)
        EXPECT_EQ(ia[i], ie[i]) << "interior value " << i;
    EXPECT_EQ(ai.Sx, ei.Sx);
    EXPECT_EQ(ai.Sy, ei.Sy);
    const ExteriorOrientation& ee = e.Orientation.Exterior;
    const ExteriorOrientation& ae = a.Orientation.Exterior;
    EXPECT_EQ(ae.RotationOrder, ee.RotationOrder);
    const double xe[] = {ee.X0, ee.Y0, ee.Z0, ee.Omega, ee.Phi, ee.Kappa};
    const double xa[] = {ae.X0, ae.Y0, ae.Z0, ae.Omega, ae.Phi, ae.Kappa};
    for (size_t i = 0; i < std::size(xe); ++i)
        EXPECT_EQ(xa[i], xe[i]) << "exterior value " << i;
    // Exact equality holds because FillDistinctImage uses matrix entries that the number form
    // keeps exactly.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ae.RotationMatrix.e[i], ee.RotationMatrix.e[i]) << "matrix " << i;
    EXPECT_EQ(ae.CoordSystem, ee.CoordSystem);
    EXPECT_EQ(ae.ReferencePlane, ee.ReferencePlane);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(ae.ProjectivePar[i], ee.ProjectivePar[i]) << "projective " << i;
    EXPECT_EQ(a.Orientation.PolynomialParX.get(), e.Orientation.PolynomialParX.get());
    EXPECT_EQ(a.Orientation.PolynomialParY.get(), e.Orientation.PolynomialParY.get());
    const double oe[] = {e.OpticAperture, e.OpticDistance, e.OpticImageScale, e.OpticImageDistance,
                         e.OpticCircleOfConfusion, e.OpticMinFocus, e.OpticMaxFocus, e.OpticDepthOfFocus,
                         e.OpticHorAngle, e.OpticVerAngle, e.OpticFieldOfView, e.OpticKell_Factor,
                         e.OpticImageResolution, e.OpticObjectResolution, e.OpticImageBlur, e.OpticObjectBlur,
                         e.OpticShutterTime, e.OpticImageCircle};
    const double oa[] = {a.OpticAperture, a.OpticDistance, a.OpticImageScale, a.OpticImageDistance,
                         a.OpticCircleOfConfusion, a.OpticMinFocus, a.OpticMaxFocus, a.OpticDepthOfFocus,
                         a.OpticHorAngle, a.OpticVerAngle, a.OpticFieldOfView, a.OpticKell_Factor,
                         a.OpticImageResolution, a.OpticObjectResolution, a.OpticImageBlur, a.OpticObjectBlur,
                         a.OpticShutterTime, a.OpticImageCircle};
    for (size_t i = 0; i < std::size(oe); ++i)
        EXPECT_EQ(oa[i], oe[i]) << "optics value " << i;
    EXPECT_EQ(a.OpticASA, e.OpticASA);
    EXPECT_EQ(a.OpticShutterType, e.OpticShutterType);
    EXPECT_EQ(a.ObjectModelName, e.ObjectModelName);
    EXPECT_EQ(a.ImageMode, e.ImageMode);
    // The window position is compared only when the expected ImageMode is 2.
    if (e.ImageMode == 2) {
        EXPECT_EQ(a.WindowPos.Left, e.WindowPos.Left);
        EXPECT_EQ(a.WindowPos.Top, e.WindowPos.Top);
        EXPECT_EQ(a.WindowPos.Right, e.WindowPos.Right);
        EXPECT_EQ(a.WindowPos.Bottom, e.WindowPos.Bottom);
    }
}

#include "ContourFile.h"
#include "ImageCoordinateFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "SaveTransaction.h"
#include "StereoModels.h"
#include "StringUnit.h"

void ResetEverything()
{
    // Clears the parameter file first, then the stereo models, then the program state.
    ResetParameterFile();
    ResetStereoModels();
    ResetProgramState();
}

// Returns the read status when it is non-zero; otherwise it returns the flags from the image
// loads, combined with the unread-coordinates flag, so 0 means everything was read cleanly.
int OpenProjectForTest(const QString& path, bool validated)
{
    // Replaces any open project with a new one and sets AccessValidated before the read, so the
    // read sees it.
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->AccessValidated = validated;
    // As the main window opens a project: its file and every side file as one save.
    const TProjectReadScope reading(path);
    int status = -7;
    ReadProjectFile(CurrentProject.get(), path, status, false);
    if (status != 0)
        return status;
    // FileName and Directory are set only after a successful read; Directory ends with a slash.
    CurrentProject->FileName = path;
    CurrentProject->Directory = QFileInfo(path).absolutePath() + QLatin1Char('/');
    int flags = 0;
    // Flags from every image load are combined in flags.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, true, flags, true);
    QString side;
    // Side files share the project's path with the extension replaced. A missing contour or
    // coordinate file is skipped without any error.
    ForceExtension(path, QStringLiteral(".con"), true, side);
    if (QFileInfo::exists(ReadPathOf(side)))
        ReadContourFile(side);
    ForceExtension(path, QStringLiteral(".pho"), true, side);
    // A failed coordinate import sets ProjectImageCoordinatesUnread instead of ending the open.
    if (QFileInfo::exists(ReadPathOf(side)) && ImportImageCoordinates(side, nullptr, 0, 0, false) != 0)
        flags |= ProjectImageCoordinatesUnread;
    return flags;
}
