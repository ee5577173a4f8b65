#include "FileTestHosts.h"

#include <QFile>
#include <QFileInfo>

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
    frames = {true, false, true, true, false, true, false};
    InstallLayoutHost(this);
}

FakeLayoutHost::~FakeLayoutHost()
{
    InstallLayoutHost(nullptr);
}

bool FakeLayoutHost::FrameVisible(int frame, bool& visible) const
{
    if (frame < 0 || frame >= DockedFrameCount)
        return false;
    visible = frames[static_cast<size_t>(frame)];
    return true;
}

bool FakeLayoutHost::MainWindowPlace(WindowRectRecord& place) const
{
    place = mainPlace;
    return true;
}

bool FakeLayoutHost::OverviewWindowPlace(WindowRectRecord& place, bool& visible) const
{
    place = overviewPlace;
    visible = overviewVisible;
    return true;
}

FakeTemplateHost::FakeTemplateHost()
{
    InstallTemplateHost(this);
}

FakeTemplateHost::~FakeTemplateHost()
{
    InstallTemplateHost(nullptr);
}

QStringList FakeTemplateHost::TemplateFiles(int list) const
{
    QStringList files;
    for (const auto& r : records[static_cast<size_t>(list)])
        files << r->TemplateFile;
    return files;
}

TTemplateRecord* FakeTemplateHost::LoadTemplate(const QString& fileName, int list)
{
    loadAttempts << fileName;
    exists[static_cast<size_t>(list)] = true;
    if (!QFileInfo::exists(fileName))
        return nullptr;
    auto record = std::make_unique<TTemplateRecord>();
    record->TemplateFile = QFileInfo(fileName).absoluteFilePath();
    record->TemplateName = QFileInfo(fileName).fileName();
    records[static_cast<size_t>(list)].push_back(std::move(record));
    return records[static_cast<size_t>(list)].back().get();
}

QStringList FileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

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
    int k = 1;
    for (PointStyleRecord* s : {&l.ImagePoint, &l.ContourPoint, &l.CursorSymbol, &l.InterestPoint, &l.ModelPoint,
                                &l.ObjectPoint})
        distinctPoint(*s, k++);
    for (LineStyleRecord* s : {&l.ContourLine, &l.ObjectLine, &l.EpipolarLine, &l.TriangulationLine,
                               &l.ImageSystemLine, &l.XYZSystemLine, &l.RasterLine, &l.FieldOfViewLine})
        distinctLine(*s, k++);
    for (GraphStyle* s : {&l.PointBanner, &l.PointCloud, &l.Polygon})
        distinctGraph(*s, k++);
    l.Polygon.Line.Show = l.Polygon.Show;
    l.ContourPoint.Show = 0;  // shown by default
    l.FieldOfViewLine.Show = 0;
    l.BannerContent = 0b101010;
    l.SelectColor = 0x123456;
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
    for (int r = -5; r <= 5; ++r)
        for (int c = -5; c <= 5; ++c)
            a.Mask(r, c) = r * 11 + c;
}
