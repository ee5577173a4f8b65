/*
 * Writes the layout parameter block from the global LayoutSettings and reads it back key by key.
 * Before writing, WriteLayoutParameters asks the installed layout host for live window places,
 * frame visibility, the main menu and the tool bar, and stores what the host reports. It then
 * emits key lines in a fixed order. Reading goes through TLayoutKeys, a table built once on first
 * use that maps each upper-cased key to a handler writing into LayoutSettings. Some keys carry a
 * count and pull further lines from the reader themselves: a style group's member lines, or one
 * value line of numbers.
 */
#include "LayoutBlock.h"
#include "KeyTable.h"

#include "ParameterFile.h"
#include "ReadNotes.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

#include <functional>
#include <utility>
#include <vector>

// ---- Host ----------------------------------------------------------------------------------------

TLayoutHost::~TLayoutHost() = default;

// The base host has no menu, so writeMenuLines writes no menu lines for it.
std::vector<TMenuItemInfo> TLayoutHost::MainMenu() const
{
    return {};
}

// False means the host reports no frame state; the writer then keeps the stored flag and writes
// it.
bool TLayoutHost::FrameVisible(int, bool&) const
{
    return false;
}

// False leaves MainFormWindowRect as it was last read or set.
bool TLayoutHost::MainWindowPlace(WindowRectRecord&) const
{
    return false;
}

// False leaves both the stored overview rect and its visibility flag untouched.
bool TLayoutHost::OverviewWindowPlace(WindowRectRecord&, bool&) const
{
    return false;
}

// The tool bar flag is the only state the base host keeps; it is written as UserButtons.
bool TLayoutHost::UserToolBarVisible() const
{
    return toolBarVisible_;
}

void TLayoutHost::SetUserToolBarVisible(bool visible)
{
    toolBarVisible_ = visible;
}

QString TLayoutHost::CaptionText() const
{
    return QStringLiteral("Student");
}

namespace {
TLayoutHost& standInHost()
{
    // A function-local static, created on first use and shared by every caller while no host is
    // installed.
    static TLayoutHost host;
    return host;
}
TLayoutHost* installedLayoutHost = nullptr;
}  // namespace

TLayoutHost& LayoutHost()
{
    // Falls back to the static host both before any install and after InstallLayoutHost(nullptr).
    return installedLayoutHost ? *installedLayoutHost : standInHost();
}

void InstallLayoutHost(TLayoutHost* host)
{
    // Only the pointer is stored; the host must stay alive until it is replaced or cleared.
    installedLayoutHost = host;
    // Clearing the host resets the static host's tool bar flag, so a value set earlier does not
    // reach the next write.
    if (!host)
        standInHost().SetUserToolBarVisible(false);
}

const TMenuItemInfo* FindMenuItem(const std::vector<TMenuItemInfo>& menu, const QString& path)
{
    // A path such as ":File:Save As" is split at colons, with the leading colon optional: "File"
    // is looked up at the top level, then "Save As" among its children.
    QString rest = path.startsWith(QLatin1Char(':')) ? path.mid(1) : path;
    const std::vector<TMenuItemInfo>* level = &menu;
    const TMenuItemInfo* found = nullptr;
    for (;;) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        const QString caption = colon < 0 ? rest : rest.left(colon);
        found = nullptr;
        // The first item whose caption, with ampersands removed, matches case-insensitively is
        // taken.
        for (const TMenuItemInfo& item : *level) {
            QString plain;
            RemoveAmpersands(item.Caption, plain);
            if (plain.compare(caption, Qt::CaseInsensitive) == 0) {
                found = &item;
                break;
            }
        }
        // Returns null as soon as a segment has no match, and the item matching the last segment
        // otherwise.
        if (!found || colon < 0)
            return found;
        rest = rest.mid(colon + 1);
        level = &found->Children;
    }
}

// ---- Separator characters ------------------------------------------------------------------------

namespace {
const QString tabMark = QStringLiteral("<TAB>");
const QString blankMark = QStringLiteral("<SPACE>");
}  // namespace

// Blanks travel as a mark: a leading blank separator was lost to the trimming of the read.
QString EncodeSeparatorChars(const QString& chars)
{
    // Only spaces are replaced, e.g. "; " becomes ";<SPACE>"; tabs are written as they are.
    QString text = chars;
    text.replace(QLatin1Char(' '), blankMark);
    return text;
}

QString DecodeSeparatorChars(const QString& value)
{
    QString text = value;
    // Marks match case-insensitively, so "<tab>" and "<Space>" decode too; the result is cut to
    // its first 10 characters.
    text.replace(tabMark, QStringLiteral("\t"), Qt::CaseInsensitive);
    text.replace(blankMark, QStringLiteral(" "), Qt::CaseInsensitive);
    return text.left(10);
}

// ---- Writing -------------------------------------------------------------------------------------

namespace {

// Picks which writer and reader a style group uses.
enum class StyleKind { Point, Line, Graph };

// A style group's key prefix and kind, plus for line styles the count that writeLineStyle writes:
// 4 stops at Show, 6 adds Value and Count.
struct StyleGroup {
    const char* prefix;
    StyleKind kind;
    int lineCount;  // line styles only
};

// The groups in the order they are written.
const StyleGroup styleGroups[] = {
    {"ImagePoint", StyleKind::Point, 7},      {"ContourPoint", StyleKind::Point, 7},
    {"CursorSymbol", StyleKind::Point, 7},    {"ContourLine", StyleKind::Line, 4},
    {"InterestPoint", StyleKind::Point, 7},   {"ModelPoint", StyleKind::Point, 7},
    {"ObjectPoint", StyleKind::Point, 7},     {"PointBanner", StyleKind::Graph, 8},
    {"PointCloud", StyleKind::Graph, 8},      {"Polygon", StyleKind::Graph, 8},
    {"ObjectLine", StyleKind::Line, 4},       {"EpipolarLine", StyleKind::Line, 4},
    {"TriangulationLine", StyleKind::Line, 4}, {"ImageSystemLine", StyleKind::Line, 6},
    {"XYZSystemLine", StyleKind::Line, 6},    {"RasterLine", StyleKind::Line, 6},
    {"FieldOfViewLine", StyleKind::Line, 4},
};

// Returns the point record for a point-group prefix, or null for any other prefix; writers and
// Style handlers dereference the result, so every Point entry of styleGroups must appear here.
PointStyleRecord* pointStyleOf(const QString& prefix)
{
    LayoutParameters& l = LayoutSettings;
    if (prefix == QLatin1String("ImagePoint")) return &l.ImagePoint;
    if (prefix == QLatin1String("ContourPoint")) return &l.ContourPoint;
    if (prefix == QLatin1String("CursorSymbol")) return &l.CursorSymbol;
    if (prefix == QLatin1String("InterestPoint")) return &l.InterestPoint;
    if (prefix == QLatin1String("ModelPoint")) return &l.ModelPoint;
    if (prefix == QLatin1String("ObjectPoint")) return &l.ObjectPoint;
    return nullptr;
}

// Same lookup for line groups; every Line entry of styleGroups must appear here.
LineStyleRecord* lineStyleOf(const QString& prefix)
{
    LayoutParameters& l = LayoutSettings;
    if (prefix == QLatin1String("ContourLine")) return &l.ContourLine;
    if (prefix == QLatin1String("ObjectLine")) return &l.ObjectLine;
    if (prefix == QLatin1String("EpipolarLine")) return &l.EpipolarLine;
    if (prefix == QLatin1String("TriangulationLine")) return &l.TriangulationLine;
    if (prefix == QLatin1String("ImageSystemLine")) return &l.ImageSystemLine;
    if (prefix == QLatin1String("XYZSystemLine")) return &l.XYZSystemLine;
    if (prefix == QLatin1String("RasterLine")) return &l.RasterLine;
    if (prefix == QLatin1String("FieldOfViewLine")) return &l.FieldOfViewLine;
    return nullptr;
}

// Same lookup for graph groups; every Graph entry of styleGroups must appear here.
GraphStyle* graphStyleOf(const QString& prefix)
{
    LayoutParameters& l = LayoutSettings;
    if (prefix == QLatin1String("PointBanner")) return &l.PointBanner;
    if (prefix == QLatin1String("PointCloud")) return &l.PointCloud;
    if (prefix == QLatin1String("Polygon")) return &l.Polygon;
    return nullptr;
}

// Colors are written as plain integers; the readers cast them back to TColor.
int colorInt(TColor color)
{
    return static_cast<int>(color);
}

void writePointStyle(TTextFile& f, const QString& p, const PointStyleRecord& s)
{
    // The count 7 equals the seven member lines that follow; readPointGroup reads at most this
    // many known members.
    WriteKeyInt(f, p + QStringLiteral("Style"), 7);
    WriteKeyInt(f, p + QStringLiteral("Show"), s.Show);
    WriteKeyInt(f, p + QStringLiteral("Color"), colorInt(s.Color));
    WriteKeyInt(f, p + QStringLiteral("Size"), s.Size);
    WriteKeyInt(f, p + QStringLiteral("TextSize"), s.TextSize);
    WriteKeyInt(f, p + QStringLiteral("Type"), s.Type);
    WriteKeyInt(f, p + QStringLiteral("BrushType"), s.BrushType);
    WriteKeyInt(f, p + QStringLiteral("BrushColor"), colorInt(s.BrushColor));
}

void writeLineStyle(TTextFile& f, const QString& p, const LineStyleRecord& s, int n)
{
    // n is both the written count and the number of members that follow, in this fixed order; for
    // example n = 4 writes Color, LineWidth, LineType and Show.
    WriteKeyInt(f, p + QStringLiteral("Style"), n);
    if (n >= 1) WriteKeyInt(f, p + QStringLiteral("Color"), colorInt(s.Color));
    if (n >= 2) WriteKeyInt(f, p + QStringLiteral("LineWidth"), s.LineWidth);
    if (n >= 3) WriteKeyInt(f, p + QStringLiteral("LineType"), s.LineType);
    if (n >= 4) WriteKeyInt(f, p + QStringLiteral("Show"), s.Show);
    if (n >= 5) WriteKeyReal(f, p + QStringLiteral("Value"), s.Value);
    if (n >= 6) WriteKeyInt(f, p + QStringLiteral("Count"), s.Count);
}

void writeGraphStyle(TTextFile& f, const QString& p, const GraphStyle& s)
{
    // Count 8 is six plain members plus the nested point and line groups, each counting as one
    // member although each brings its own Style line. For prefix Polygon this writes
    // PolygonPointStyle 7 with seven PolygonPoint lines, and PolygonLineStyle 4 with four
    // PolygonLine lines.
    WriteKeyInt(f, p + QStringLiteral("Style"), 8);
    WriteKeyInt(f, p + QStringLiteral("Brush"), s.Brush);
    WriteKeyInt(f, p + QStringLiteral("BrushColor"), colorInt(s.BrushColor));
    WriteKeyInt(f, p + QStringLiteral("Show"), s.Show);
    WriteKeyInt(f, p + QStringLiteral("ShowName"), s.ShowName);
    WriteKeyInt(f, p + QStringLiteral("ShowMetric"), s.ShowMetric);
    WriteKeyInt(f, p + QStringLiteral("Transparency"), s.Transparency);
    writePointStyle(f, p + QStringLiteral("Point"), s.Point);
    writeLineStyle(f, p + QStringLiteral("Line"), s.Line, 4);
}

QString windowBoundsLine(const WindowRectRecord& r)
{
    // Bounds 10, 20, 810, 620 give "10  20  810  620", the value line that readWindowRect reads
    // after the count line.
    return QStringLiteral("%1  %2  %3  %4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// Members of ImageCorrections with their names, in the written order; the last three are
// alternatives of which only the first present is written.
struct SetName {
    int member;
    const char* name;
};
const SetName imageCorrectionNames[] = {
    {0, "None"}, {5, "All"}, {1, "PPt"}, {2, "Rad"}, {3, "Tan"}, {4, "Aff"},
    {7, "Ang"},  {11, "Map"}, {8, "SpA"}, {9, "SpO"}, {10, "SpG"},
};

// Names follow the table order, each followed by a blank. For example, bits 1, 2, 8 and 9 give
// "PPt Rad SpA ": SpO is dropped because a spline name was already written.
QString imageCorrectionsText(std::uint16_t set)
{
    QString text;
    bool splineWritten = false;
    for (const SetName& n : imageCorrectionNames) {
        if (!(set & (1u << n.member)))
            continue;
        // Members 8 to 10 are the spline alternatives; only the first one present in table order
        // is written.
        const bool spline = n.member >= 8 && n.member <= 10;
        if (spline && splineWritten)
            continue;
        splineWritten = splineWritten || spline;
        text += QLatin1String(n.name) + QLatin1Char(' ');
    }
    return text;
}

void writeMenuLines(TTextFile& f, const std::vector<TMenuItemInfo>& items, const QString& parentPath)
{
    for (const TMenuItemInfo& item : items) {
        // Separators are skipped, and so is any caption with a colon as its second character,
        // together with its submenu, since a colon ends a path segment in FindMenuItem.
        if (item.Caption == QLatin1String("-") || (item.Caption.size() >= 2 && item.Caption[1] == QLatin1Char(':')))
            continue;
        QString plain;
        RemoveAmpersands(item.Caption, plain);
        // Paths start with a colon, e.g. ":File:Open", which FindMenuItem accepts; a parent is
        // written before its children.
        const QString path = parentPath + QLatin1Char(':') + plain;
        // The key carries the visibility: Menu1 for a visible item, Menu0 for a hidden one.
        WriteKeyText(f, item.Visible ? QStringLiteral("Menu1") : QStringLiteral("Menu0"), path);
        writeMenuLines(f, item.Children, path);
    }
}

}  // namespace

void WriteLayoutParameters(TTextFile& f)
{
    LayoutParameters& l = LayoutSettings;
    TLayoutHost& host = LayoutHost();
    const QString sep = ParameterSeparatorLine();
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(sep);
    f.WriteLine(QStringLiteral("# Layout Parameters"));
    f.WriteLine(sep);
    WriteKeyText(f, QStringLiteral("ImageDirectory"), l.ImageDirectory);
    WriteKeyText(f, QStringLiteral("DataDirectory"), l.DataDirectory);
    WriteKeyText(f, QStringLiteral("CameraDirectory"), l.CameraDirectory);
    WriteKeyInt(f, QStringLiteral("IgnorePathNames"), l.IgnorePathNames);
    f.WriteLine(sep);

    // Groups are written in styleGroups order; each prefix lookup must succeed for its kind,
    // because the result is dereferenced.
    for (const StyleGroup& g : styleGroups) {
        const QString p = QLatin1String(g.prefix);
        switch (g.kind) {
        case StyleKind::Point: writePointStyle(f, p, *pointStyleOf(p)); break;
        case StyleKind::Line: writeLineStyle(f, p, *lineStyleOf(p), g.lineCount); break;
        case StyleKind::Graph: writeGraphStyle(f, p, *graphStyleOf(p)); break;
        }
    }

    WriteKeyInt(f, QStringLiteral("BannerContent"), 6);
    QString banner;
    // Bits 0 to 5 become six flags on one value line: bits 0 and 2 set give "1 0 1 0 0 0 ".
    for (int i = 0; i < 6; ++i)
        banner += (l.BannerContent & (1u << i)) ? QStringLiteral("1 ") : QStringLiteral("0 ");
    f.WriteLine(banner);
    WriteKeyInt(f, QStringLiteral("SelectColor"), colorInt(l.SelectColor));
    const QString family = l.Font.family();
    // An empty family is written as Arial; on reading, the Font handler takes it only if the
    // system knows that family.
    WriteKeyText(f, QStringLiteral("Font"), family.isEmpty() ? QStringLiteral("Arial") : family);
    WriteKeyInt(f, QStringLiteral("FontColor"), colorInt(l.FontColor));
    WriteKeyInt(f, QStringLiteral("FontSize"), l.FontSize);
    WriteKeyInt(f, QStringLiteral("BackgroundColor"), colorInt(l.BackgroundColor));
    WriteKeyInt(f, QStringLiteral("UseLayerColors"), l.UseLayerColors);
    WriteKeyInt(f, QStringLiteral("DecimalsImage"), l.DecimalsImage);
    WriteKeyInt(f, QStringLiteral("MetricUnitsImage"), l.MetricUnitsImage);
    WriteKeyInt(f, QStringLiteral("DecimalsObject"), l.DecimalsObject);
    WriteKeyInt(f, QStringLiteral("MetricUnitsObject"), l.MetricUnitsObject);
    WriteKeyInt(f, QStringLiteral("DecimalsAngle"), l.DecimalsAngle);
    WriteKeyInt(f, QStringLiteral("AngleUnits"), l.AngleUnits);
    WriteKeyInt(f, QStringLiteral("DecimalsTime"), l.DecimalsTime);
    WriteKeyInt(f, QStringLiteral("TimeUnits"), l.TimeUnits);
    WriteKeyInt(f, QStringLiteral("DecimalsVelocity"), l.DecimalsVelocity);
    WriteKeyInt(f, QStringLiteral("VelocityUnits"), l.VelocityUnits);
    WriteKeyInt(f, QStringLiteral("ZoomCursorType"), l.ZoomCursorType);
    WriteKeyInt(f, QStringLiteral("DrawCursorNumber"), l.DrawCursorNumber);
    WriteKeyInt(f, QStringLiteral("MeasurementCursor"), l.MeasurementCursor);
    WriteKeyInt(f, QStringLiteral("GraphicCursor"), l.GraphicCursor ? 1 : 0);
    WriteKeyInt(f, QStringLiteral("PencilWidth"), l.PencilWidth);
    WriteKeyInt(f, QStringLiteral("ZoomFactor"), l.ZoomFactor);
    WriteKeyInt(f, QStringLiteral("ZoomCursorSize"), l.ZoomCursorSize);
    WriteKeyInt(f, QStringLiteral("DisplayLeftRight"), l.DisplayLeftRight);
    WriteKeyInt(f, QStringLiteral("CenterAllImages"), l.CenterAllImages);
    // Each moves array is written as count 3 followed by one value line; the reader always takes
    // three values back.
    for (const auto& [key, moves] : {std::pair{"MouseMoves", &l.MouseMoves}, std::pair{"MarkMoves", &l.MarkMoves}}) {
        WriteKeyInt(f, QLatin1String(key), 3);
        QString line;
        for (std::uint8_t m : *moves)
            line += IntToText(m, 3);
        f.WriteLine(line);
    }
    WriteKeyReal(f, QStringLiteral("MouseResolution"), l.MouseResolution);
    WriteKeyReal(f, QStringLiteral("WheelResolution"), l.WheelResolution);
    WriteKeyReal(f, QStringLiteral("DeltaFloatingMarkX"), l.DeltaFloatingMarkX);
    WriteKeyReal(f, QStringLiteral("DeltaFloatingMarkY"), l.DeltaFloatingMarkY);
    WriteKeyReal(f, QStringLiteral("DeltaFloatingMarkZ"), l.DeltaFloatingMarkZ);
    WriteKeyReal(f, QStringLiteral("CatchRadiusImage"), l.CatchRadiusImage);
    WriteKeyReal(f, QStringLiteral("CatchRadiusObject"), l.CatchRadiusObject);
    // This repeats ObjectPoint.Show, which the ObjectPoint group already wrote; on reading, the
    // later line wins.
    WriteKeyInt(f, QStringLiteral("ShowObjectPoints"), l.ObjectPoint.Show);
    WriteKeyInt(f, QStringLiteral("ShowCurrentObjectOnly"), l.ShowCurrentObjectOnly);
    WriteKeyInt(f, QStringLiteral("ShowResiduals"), l.ShowResiduals);
    WriteKeyReal(f, QStringLiteral("ResidualFactor"), l.ResidualFactor);
    WriteKeyReal(f, QStringLiteral("ResidualLimit"), l.ResidualLimit);
    WriteKeyReal(f, QStringLiteral("ImageMinError"), l.ImageMinError);
    WriteKeyReal(f, QStringLiteral("ImageMaxError"), l.ImageMaxError);
    WriteKeyInt(f, QStringLiteral("ShowObjectResiduals"), l.ShowObjectResiduals);
    WriteKeyReal(f, QStringLiteral("ObjectResidualFactor"), l.ObjectResidualFactor);
    WriteKeyReal(f, QStringLiteral("ObjectResidualLimit"), l.ObjectResidualLimit);
    WriteKeyReal(f, QStringLiteral("ObjectMinError"), l.ObjectMinError);
    WriteKeyReal(f, QStringLiteral("ObjectMaxError"), l.ObjectMaxError);
    WriteKeyInt(f, QStringLiteral("ShowDeformations"), l.ShowDeformations);
    WriteKeyReal(f, QStringLiteral("DeformationFactor"), l.DeformationFactor);
    WriteKeyReal(f, QStringLiteral("DeformationLimit"), l.DeformationLimit);
    WriteKeyReal(f, QStringLiteral("DeformationMinError"), l.DeformationMinError);
    WriteKeyReal(f, QStringLiteral("DeformationMaxError"), l.DeformationMaxError);
    WriteKeyInt(f, QStringLiteral("ColorLeft"), colorInt(l.ColorLeft));
    WriteKeyInt(f, QStringLiteral("ColorRight"), colorInt(l.ColorRight));
    WriteKeyInt(f, QStringLiteral("ColorMap"), l.ColorMap);
    WriteKeyInt(f, QStringLiteral("ConfirmMeasurement"), l.ConfirmMeasurement);
    const FileFormatOptions& in = l.ImportOptions;
    const FileFormatOptions& out = l.ExportOptions;
    WriteKeyInt(f, QStringLiteral("InputFormatsImage"), in.FormatsImage);
    WriteKeyInt(f, QStringLiteral("InputFormatsObject"), in.FormatsObject);
    WriteKeyInt(f, QStringLiteral("InputImageCoordsType"), in.ImageCoordsType);
    WriteKeyInt(f, QStringLiteral("InputObjectUnit"), in.ImportUnit);
    WriteKeyInt(f, QStringLiteral("InputTransformUnits"), in.TransformUnits);
    WriteKeyInt(f, QStringLiteral("OutputFormatsImage"), out.FormatsImage);
    WriteKeyInt(f, QStringLiteral("OutputFormatsObject"), out.FormatsObject);
    WriteKeyInt(f, QStringLiteral("OutputImageCoordsType"), out.ImageCoordsType);
    WriteKeyInt(f, QStringLiteral("OutputObjectUnit"), out.ExportUnit);
    WriteKeyInt(f, QStringLiteral("OutputTransformUnits"), out.TransformUnits);
    WriteKeyText(f, QStringLiteral("InputFormatString"), in.FormatString);
    WriteKeyText(f, QStringLiteral("CommentChars"), l.CommentChars);
    WriteKeyText(f, QStringLiteral("SeparatorChars"), EncodeSeparatorChars(l.SeparatorChars));
    WriteKeyInt(f, QStringLiteral("DecimalChar"), l.DecimalChar);
    WriteKeyInt(f, QStringLiteral("UseGraphicCursor"), l.UseGraphicCursor);
    WriteKeyInt(f, QStringLiteral("AnaglyphMode"), l.AnaglyphMode);
    WriteKeyText(f, QStringLiteral("ImageCorrections"), imageCorrectionsText(l.ImageCorrections));
    WriteKeyInt(f, QStringLiteral("DefaultWinSizeX"), l.DefaultWinSizeX);
    WriteKeyInt(f, QStringLiteral("DefaultWinSizeY"), l.DefaultWinSizeY);
    WriteKeyInt(f, QStringLiteral("LoadHistogram"), l.LoadHistogram);
    WriteKeyInt(f, QStringLiteral("RemoveBitmaps"), l.RemoveBitmaps);
    WriteKeyInt(f, QStringLiteral("ImageSequenceState"), l.ImageSequenceState);

    WindowRectRecord place;
    // A place reported by the host replaces the stored rect before writing, so the settings follow
    // the live window.
    if (host.MainWindowPlace(place))
        l.MainFormWindowRect = place;
    WriteKeyInt(f, QStringLiteral("MainFormWindowRect"), l.MainFormWindowRect.State);
    f.WriteLine(windowBoundsLine(l.MainFormWindowRect));
    bool overviewVisible = false;
    // Only when the host reports a place are the overview rect and its visibility stored back.
    if (host.OverviewWindowPlace(place, overviewVisible)) {
        l.OverviewFormRect = place;
        l.OverviewFormVisible = overviewVisible ? 1 : 0;
    }
    WriteKeyInt(f, QStringLiteral("OverviewFormRect"), l.OverviewFormRect.State);
    f.WriteLine(windowBoundsLine(l.OverviewFormRect));
    WriteKeyInt(f, QStringLiteral("OverviewFormVisible"), l.OverviewFormVisible);

    const std::pair<const char*, std::uint8_t*> frames[] = {
        {"ShowFrameCursor", &l.ShowFrameCursor},       {"ShowFrameHelp", &l.ShowFrameHelp},
        {"ShowFrameZoom", &l.ShowFrameZoom},           {"ShowFramePoints", &l.ShowFramePoints},
        {"ShowFrameContrast", &l.ShowFrameContrast},   {"ShowFrameImageInfo", &l.ShowFrameImageInfo},
        {"ShowFrameObjectInfo", &l.ShowFrameObjectInfo},
    };
    // frames holds seven entries indexed by i; a state reported by the host is stored back before
    // the flag is written.
    for (int i = 0; i < DockedFrameCount; ++i) {
        bool visible = false;
        if (host.FrameVisible(i, visible))
            *frames[i].second = visible ? 1 : 0;
        WriteKeyInt(f, QLatin1String(frames[i].first), *frames[i].second);
    }
    WriteKeyInt(f, QStringLiteral("ShowTimeStamp"), l.ShowTimeStamp);
    WriteKeyInt(f, QStringLiteral("LimitPointcloud"), l.LimitPointcloud);
    // These flags are copied into the array and written as they stand, with no host query.
    const std::pair<const char*, std::uint8_t> flags[] = {
        {"Texture", l.Texture},
        {"ShowCameras", l.ShowCameras},
        {"ShowLenses", l.ShowLenses},
        {"ShowOpticalAxis", l.ShowOpticalAxis},
        {"ShowCameraImage", l.ShowCameraImage},
        {"ShowCameraNumber", l.ShowCameraNumber},
        {"ShowPoints", l.ShowPoints},
        {"ShowPolygons", l.ShowPolygons},
        {"ShowImageRays", l.ShowImageRays},
        {"ShowImagePoints", l.ShowImagePoints},
        {"ShowErrors", l.ShowErrors},
        {"ShowCoordinateAxes", l.ShowCoordinateAxes},
        {"UseCentralImage", l.UseCentralImage},
        {"FillHoles", l.FillHoles},
        {"NormalsFromSTL", l.NormalsFromSTL},
        {"FullPathName", l.FullPathName},
    };
    for (const auto& [key, value] : flags)
        WriteKeyInt(f, QLatin1String(key), value);
    WriteKeyReal(f, QStringLiteral("CameraSize"), l.CameraSize);
    WriteKeyInt(f, QStringLiteral("CameraColor"), colorInt(l.CameraColor));
    WriteKeyInt(f, QStringLiteral("UseCameraSize"), l.UseCameraSize);
    WriteKeyInt(f, QStringLiteral("DistanceMode"), l.DistanceMode);
    WriteKeyInt(f, QStringLiteral("AngleMode"), l.AngleMode);
    WriteKeyReal(f, QStringLiteral("MaxAngle"), l.MaxAngle);
    WriteKeyReal(f, QStringLiteral("Transparency"), l.Transparency);
    WriteKeyReal(f, QStringLiteral("AxisLength"), l.AxisLength);
    WriteKeyReal(f, QStringLiteral("ErrorScale"), l.ErrorScale);
    WriteKeyInt(f, QStringLiteral("Background"), colorInt(l.Background));
    WriteKeyInt(f, QStringLiteral("PointColor"), colorInt(l.PointColor));
    WriteKeyReal(f, QStringLiteral("PointSize"), l.PointSize);
    WriteKeyInt(f, QStringLiteral("PointShape"), l.PointShape);
    WriteKeyInt(f, QStringLiteral("FileExtension"), l.FileExtension);
    WriteKeyInt(f, QStringLiteral("Shading"), l.Shading);
    WriteKeyInt(f, QStringLiteral("ViewingPosition"), 7);
    QString viewing;
    for (int i = 1; i <= 7; ++i)
        viewing += ParameterRealText(l.ViewingPosition[static_cast<size_t>(i % 7)]);
    f.WriteLine(viewing);

    // Menu lines and buttons come last and have no count line; each Button line is "caption:menu
    // path".
    writeMenuLines(f, host.MainMenu(), QString());
    WriteKeyInt(f, QStringLiteral("UserButtons"), host.UserToolBarVisible() ? 1 : 0);
    if (const TExercise* buttons = UserButtons())
        for (const TButtonAction& b : buttons->Buttons)
            WriteKeyText(f, QStringLiteral("Button"), b.Caption + QLatin1Char(':') + b.MenuPath);
}

// ---- Reading -------------------------------------------------------------------------------------

namespace {

using LayoutHandler = std::function<void(const QString& value, TParameterReader& reader)>;

// Keeps the low 8 bits: 257 gives 1 and -1 gives 255.
std::uint8_t lowByte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// A count line's value line, which holds its count of integers. False when there is no value line
// or it does not hold them (then named and left out: values empty).
bool readInts(TParameterReader& reader, int count, std::vector<int>& values)
{
    values.clear();
    std::vector<double> read;
    // Any result other than Taken leaves values empty. Numbers are truncated toward zero: 2.7
    // gives 2 and -2.7 gives -2.
    if (reader.ReadValueNumbers(count, read, true) != TParameterReader::ValueLine::Taken)
        return false;
    for (double v : read)
        values.push_back(static_cast<int>(v));
    return true;
}

// The member lines of a style group ("<prefix><member> value"), at most n; a line of another group
// ends the group and is read again (handed back: a setting behind a short group was lost). `take` gets the member name and the value and says whether it
// knew the member: an unknown one does not count.
template <class Take>
void readGroupMembers(TParameterReader& reader, const QString& prefix, int n, Take take)
{
    int counted = 0;
    QString raw, line;
    const QString upperPrefix = prefix.toUpper();
    QHash<QString, int> memberLines;  // the members taken, with their lines
    // The loop stops after n known members or at the end of the data; unknown members and refused
    // duplicates do not count toward n.
    while (counted < n && reader.NextDataLine(raw, line)) {
        const int lineNumber = reader.LineNumber();
        if (IsKeyFragment(line)) {
            // Mends a line break inside a member's key ending the group and giving its value to another key.
            QString nextRaw, next;
            if (reader.NextDataLine(nextRaw, next)) {
                const QString joined =
                    SplitKeyOf(line, next, [&](const QString& key) { return key.startsWith(upperPrefix); });
                if (!joined.isEmpty()) {
                    const QString why = QStringLiteral("a line break inside the key \"") + joined +
                                        QStringLiteral("\"; its value is not taken");
                    NoteNotTaken(reader.FileName(), lineNumber, line, why);
                    reader.Refuse("a line break inside the key; its value is not taken");
                    // The mended broken key counts toward n, because it stood for one member line.
                    ++counted;
                    continue;
                }
                // The following line joins no key of this group, so it is handed back to be read
                // in turn after the current line.
                reader.HandBack(nextRaw);
            }
        }
        if (!line.startsWith(prefix, Qt::CaseInsensitive)) {
            // A key of another group ends this group before n members are read, and the line
            // returns with its own number for the block reader.
            reader.HandBack(raw, lineNumber);
            return;
        }
        const QString member = KeyOfLine(line).mid(prefix.size());
        // Mends a member met again taking the second value and pushing the group's last member out of it.
        if (const auto first = memberLines.constFind(member); first != memberLines.constEnd()) {
            reader.Refuse(QStringLiteral("the key stands in line %1 already; the line is left out").arg(*first));
            continue;
        }
        // Members are remembered with their line, so the check above refuses a second line for the
        // same member.
        memberLines.insert(member, lineNumber);
        // take says whether the member was known; only a known member counts.
        if (take(member, ValueOfLine(line)))
            ++counted;
    }
}

using IntMember = std::pair<QLatin1String, std::function<void(int)>>;

// Point and graph groups hold whole numbers only: a known member whose value does not read is
// refused and still counts.
void readIntGroup(TParameterReader& reader, const QString& prefix, int n, const std::vector<IntMember>& members)
{
    readGroupMembers(reader, prefix, n, [&](const QString& member, const QString& value) {
        for (const auto& [name, set] : members) {
            if (member != name)
                continue;
            int v = 0;
            // A known member whose value does not read is refused and still returns true, so it
            // counts toward n.
            if (ParameterInt(value, v))
                set(v);
            else
                reader.Refuse();
            return true;
        }
        return false;
    });
}

void readPointGroup(TParameterReader& reader, const QString& prefix, PointStyleRecord& s, int n)
{
    // These two are reset before reading, so a group written without them gets these fixed values
    // rather than earlier ones.
    s.BrushColor = 0xFFFFFF;
    s.BrushType = 1;
    readIntGroup(reader, prefix, n,
                 {
                     {QLatin1String("SHOW"), [&s](int v) { s.Show = lowByte(v); }},
                     {QLatin1String("COLOR"), [&s](int v) { s.Color = static_cast<TColor>(v); }},
                     {QLatin1String("BRUSHCOLOR"), [&s](int v) { s.BrushColor = static_cast<TColor>(v); }},
                     {QLatin1String("BRUSHTYPE"), [&s](int v) { s.BrushType = lowByte(v); }},
                     {QLatin1String("SIZE"), [&s](int v) { s.Size = v; }},
                     {QLatin1String("TYPE"), [&s](int v) { s.Type = lowByte(v); }},
                     {QLatin1String("TEXTSIZE"), [&s](int v) { s.TextSize = v; }},
                 });
}

void readLineGroup(TParameterReader& reader, const QString& prefix, LineStyleRecord& s, int n)
{
    // TakeInt and TakeReal do the refusing here; VALUE is the only real member, and any known
    // member counts even when its value fails.
    readGroupMembers(reader, prefix, n, [&](const QString& member, const QString& value) {
        int v = 0;
        double d = 0.0;
        if (member == QLatin1String("SHOW")) {
            if (TakeInt(reader, value, v)) s.Show = lowByte(v);
        } else if (member == QLatin1String("COLOR")) {
            if (TakeInt(reader, value, v)) s.Color = static_cast<TColor>(v);
        } else if (member == QLatin1String("LINEWIDTH")) {
            if (TakeInt(reader, value, v)) s.LineWidth = v;
        } else if (member == QLatin1String("LINETYPE")) {
            if (TakeInt(reader, value, v)) s.LineType = lowByte(v);
        } else if (member == QLatin1String("COUNT")) {
            if (TakeInt(reader, value, v)) s.Count = v;
        } else if (member == QLatin1String("VALUE")) {
            if (TakeReal(reader, value, d)) s.Value = d;
        } else {
            return false;
        }
        return true;
    });
}

void readGraphGroup(TParameterReader& reader, const QString& prefix, GraphStyle& s, int n)
{
    const QString pointPrefix = prefix + QStringLiteral("Point");
    const QString linePrefix = prefix + QStringLiteral("Line");
    readIntGroup(reader, prefix, n,
                 {
                     {QLatin1String("SHOW"), [&s](int v) { s.Show = lowByte(v); }},
                     {QLatin1String("SHOWNAME"), [&s](int v) { s.ShowName = lowByte(v); }},
                     {QLatin1String("POINTSTYLE"), [&](int v) { readPointGroup(reader, pointPrefix, s.Point, v); }},
                     {QLatin1String("LINESTYLE"), [&](int v) { readLineGroup(reader, linePrefix, s.Line, v); }},
                     {QLatin1String("BRUSH"), [&s](int v) { s.Brush = lowByte(v); }},
                     {QLatin1String("BRUSHCOLOR"), [&s](int v) { s.BrushColor = static_cast<TColor>(v); }},
                     {QLatin1String("SHOWMETRIC"), [&s](int v) { s.ShowMetric = lowByte(v); }},
                     {QLatin1String("TRANSPARENCY"), [&s](int v) { s.Transparency = v; }},
                 });
}

void readWindowRect(TParameterReader& reader, int state, WindowRectRecord& rect, bool correctNegative)
{
    // State 1 is stored as 0 and any other state is kept. The state is set even when the bounds
    // line fails, and then the old bounds remain.
    rect.State = state == 1 ? 0 : state;
    std::vector<int> v;
    if (!readInts(reader, 4, v) || v.size() < 4)
        return;
    rect.Left = v[0];
    rect.Top = v[1];
    rect.Right = v[2];
    rect.Bottom = v[3];
    if (!correctNegative)
        return;
    // A negative origin is moved to 0 while the width is kept: Left -10 and Right 790 become 0 and
    // 800.
    if (rect.Left < 0) {
        rect.Right -= rect.Left;
        rect.Left = 0;
    }
    if (rect.Top < 0) {
        rect.Bottom -= rect.Top;
        rect.Top = 0;
    }
}

// The layout block's key table; its handlers hold pointers into LayoutSettings taken when build
// runs.
class TLayoutKeys : public TKeyTable<> {
public:
    TLayoutKeys() { build(); }

private:
    void addInt32(const QString& key, std::int32_t* field)
    {
        addInt(key, [field](int v) { *field = v; });
    }
    void addColor(const QString& key, TColor* field)
    {
        // Colors are read as integers and cast back, matching colorInt in the writer.
        addInt(key, [field](int v) { *field = static_cast<TColor>(v); });
    }
    void addText(const QString& key, QString* field)
    {
        add(key, [field](const QString& value, TParameterReader&) { *field = value; });
    }

    void build();
};

void TLayoutKeys::build()
{
    LayoutParameters* l = &LayoutSettings;

    for (const StyleGroup& g : styleGroups) {
        const QString p = QLatin1String(g.prefix);
        const StyleKind kind = g.kind;
        // Each group gets a "<prefix>Style" key; its handler reads the count, then the member
        // lines that follow.
        add(p + QStringLiteral("Style"), [p, kind](const QString& value, TParameterReader& reader) {
            int n = 0;
            if (!TakeInt(reader, value, n))
                return;
            switch (kind) {
            case StyleKind::Point: readPointGroup(reader, p, *pointStyleOf(p), n); break;
            case StyleKind::Line: readLineGroup(reader, p, *lineStyleOf(p), n); break;
            case StyleKind::Graph:
                readGraphGroup(reader, p, *graphStyleOf(p), n);
                // After a Polygon group, the polygon's line visibility follows the polygon's own
                // Show.
                if (p == QLatin1String("Polygon"))
                    LayoutSettings.Polygon.Line.Show = LayoutSettings.Polygon.Show;
                break;
            }
        });
    }

    add(QStringLiteral("BannerContent"), [l](const QString& value, TParameterReader& reader) {
        int n = 0;
        if (!TakeInt(reader, value, n))
            return;
        // The bits are cleared first. "BannerContent 6" followed by "1 0 1 0 0 0" sets bits 0 and
        // 2; values past the sixth are ignored, and a negative count is passed as 0.
        l->BannerContent = 0;
        std::vector<int> v;
        readInts(reader, std::max(n, 0), v);
        for (size_t i = 0; i < v.size() && i < 6; ++i)
            if (v[i] > 0)
                l->BannerContent |= static_cast<std::uint8_t>(1u << i);
    });
    addColor(QStringLiteral("SelectColor"), &l->SelectColor);
    add(QStringLiteral("Font"), [l](const QString& value, TParameterReader&) {
        // A new font object; only a family the system knows is taken.
        QFont font;
        // Without a QGuiApplication any family is taken; with one, an unknown family leaves the
        // default font.
        if (!qGuiApp || QFontDatabase::families().contains(value, Qt::CaseInsensitive))
            font.setFamily(value);
        l->Font = font;
    });
    addColor(QStringLiteral("FontColor"), &l->FontColor);
    addInt32(QStringLiteral("FontSize"), &l->FontSize);
    addColor(QStringLiteral("BackgroundColor"), &l->BackgroundColor);
    addByte(QStringLiteral("UseLayerColors"), &l->UseLayerColors);
    addInt32(QStringLiteral("DecimalsImage"), &l->DecimalsImage);
    addRange(QStringLiteral("MetricUnitsImage"), &l->MetricUnitsImage, 0, 8);
    addInt32(QStringLiteral("DecimalsObject"), &l->DecimalsObject);
    addRange(QStringLiteral("MetricUnitsObject"), &l->MetricUnitsObject, 0, 8);
    addInt32(QStringLiteral("DecimalsAngle"), &l->DecimalsAngle);
    addRange(QStringLiteral("AngleUnits"), &l->AngleUnits, 0, 4);
    addInt32(QStringLiteral("DecimalsTime"), &l->DecimalsTime);
    addRange(QStringLiteral("TimeUnits"), &l->TimeUnits, 0, 4);
    addInt32(QStringLiteral("DecimalsVelocity"), &l->DecimalsVelocity);
    addRange(QStringLiteral("VelocityUnits"), &l->VelocityUnits, 0, 2);
    addByte(QStringLiteral("ZoomCursorType"), &l->ZoomCursorType);
    addByte(QStringLiteral("DrawCursorNumber"), &l->DrawCursorNumber);
    // A value outside 1..3 becomes 1 with no refusal, unlike the addRange keys, which keep the old
    // value.
    addInt(QStringLiteral("MeasurementCursor"), [l](int v) { l->MeasurementCursor = v >= 1 && v <= 3 ? v : 1; });
    // Only the low byte decides: 256 gives false.
    addInt(QStringLiteral("GraphicCursor"), [l](int v) { l->GraphicCursor = lowByte(v) != 0; });
    addInt32(QStringLiteral("PencilWidth"), &l->PencilWidth);
    addInt32(QStringLiteral("ZoomFactor"), &l->ZoomFactor);
    addInt32(QStringLiteral("ZoomCursorSize"), &l->ZoomCursorSize);
    addByte(QStringLiteral("DisplayLeftRight"), &l->DisplayLeftRight);
    addByte(QStringLiteral("CenterAllImages"), &l->CenterAllImages);
    for (const auto& [key, moves] : {std::pair{"MouseMoves", &l->MouseMoves}, std::pair{"MarkMoves", &l->MarkMoves}}) {
        auto* target = moves;
        add(QLatin1String(key), [target](const QString& value, TParameterReader& reader) {
            int n = 0;
            if (!TakeInt(reader, value, n))
                return;
            std::vector<int> v;
            // The count only has to read; the value line is always taken as three numbers, and
            // only as many entries are set as were read.
            readInts(reader, 3, v);
            for (size_t i = 0; i < v.size(); ++i)
                (*target)[i] = lowByte(v[i]);
        });
    }
    addReal(QStringLiteral("MouseResolution"), &l->MouseResolution);
    addReal(QStringLiteral("WheelResolution"), &l->WheelResolution);
    addReal(QStringLiteral("DeltaFloatingMarkX"), &l->DeltaFloatingMarkX);
    addReal(QStringLiteral("DeltaFloatingMarkY"), &l->DeltaFloatingMarkY);
    addReal(QStringLiteral("DeltaFloatingMarkZ"), &l->DeltaFloatingMarkZ);
    // Mends a catch radius the options refuse (below one pixel, beyond the picture) taken without a word.
    addReal(QStringLiteral("CatchRadiusImage"), &l->CatchRadiusImage, 1.0, 8000.0);
    // The object radius must lie between 0.001 and 1e30.
    addReal(QStringLiteral("CatchRadiusObject"), &l->CatchRadiusObject, 0.001, 1e30);
    addByte(QStringLiteral("ShowObjectPoints"), &l->ObjectPoint.Show);
    addByte(QStringLiteral("ShowCurrentObjectOnly"), &l->ShowCurrentObjectOnly);
    // A mode outside its range keeps the mode and is named; the display is switched on all the same.
    const auto residualMode = [](std::uint8_t* visible, std::uint8_t* mode) {
        return [visible, mode](const QString& value, TParameterReader& reader) {
            int v = 0;
            if (!TakeInt(reader, value, v))
                return;
            *visible = 1;
            if (v >= 0 && v <= 3)
                *mode = static_cast<std::uint8_t>(v);
            else
                reader.Refuse(NoteOutOfRange);
        };
    };
    // ShowResiduals both switches its display on and sets the mode.
    add(QStringLiteral("ShowResiduals"), residualMode(&l->ResidualsVisible, &l->ShowResiduals));
    addReal(QStringLiteral("ResidualFactor"), &l->ResidualFactor);
    addReal(QStringLiteral("ResidualLimit"), &l->ResidualLimit);
    addReal(QStringLiteral("ImageMinError"), &l->ImageMinError);
    addReal(QStringLiteral("ImageMaxError"), &l->ImageMaxError);
    add(QStringLiteral("ShowObjectResiduals"), residualMode(&l->ObjectResidualsVisible, &l->ShowObjectResiduals));
    addReal(QStringLiteral("ObjectResidualFactor"), &l->ObjectResidualFactor);
    addReal(QStringLiteral("ObjectResidualLimit"), &l->ObjectResidualLimit);
    addReal(QStringLiteral("ObjectMinError"), &l->ObjectMinError);
    addReal(QStringLiteral("ObjectMaxError"), &l->ObjectMaxError);
    addRange(QStringLiteral("ShowDeformations"), &l->ShowDeformations, 0, 3);
    addReal(QStringLiteral("DeformationFactor"), &l->DeformationFactor);
    addReal(QStringLiteral("DeformationLimit"), &l->DeformationLimit);
    addReal(QStringLiteral("DeformationMinError"), &l->DeformationMinError);
    addReal(QStringLiteral("DeformationMaxError"), &l->DeformationMaxError);
    addColor(QStringLiteral("ColorLeft"), &l->ColorLeft);
    addColor(QStringLiteral("ColorRight"), &l->ColorRight);
    addInt32(QStringLiteral("ColorMap"), &l->ColorMap);
    addByte(QStringLiteral("ConfirmMeasurement"), &l->ConfirmMeasurement);
    FileFormatOptions* in = &l->ImportOptions;
    FileFormatOptions* out = &l->ExportOptions;
    add(QStringLiteral("InputFormatsImage"), [in](const QString& value, TParameterReader& reader) {
        int v = 0;
        if (!TakeInt(reader, value, v))
            return;
        // A negative value selects format 9, 0 to 11 are taken as they are, and anything higher is
        // refused.
        if (v < 0)
            in->FormatsImage = 9;
        else if (v <= 11)
            in->FormatsImage = static_cast<std::uint8_t>(v);
        else
            reader.Refuse(NoteOutOfRange);
    });
    addRange(QStringLiteral("InputFormatsObject"), &in->FormatsObject, 0, 14);
    addRange(QStringLiteral("InputImageCoordsType"), &in->ImageCoordsType, 0, 2);
    addByte(QStringLiteral("InputObjectUnit"), &in->ImportUnit);
    addByte(QStringLiteral("InputTransformUnits"), &in->TransformUnits);
    addRange(QStringLiteral("OutputFormatsImage"), &out->FormatsImage, 0, 11);
    addRange(QStringLiteral("OutputFormatsObject"), &out->FormatsObject, 0, 14);
    addRange(QStringLiteral("OutputImageCoordsType"), &out->ImageCoordsType, 0, 2);
    addByte(QStringLiteral("OutputObjectUnit"), &out->ExportUnit);
    addByte(QStringLiteral("OutputTransformUnits"), &out->TransformUnits);
    addText(QStringLiteral("InputFormatString"), &in->FormatString);
    // Only the first 10 characters are kept, as for separators.
    add(QStringLiteral("CommentChars"), [l](const QString& value, TParameterReader&) { l->CommentChars = value.left(10); });
    add(QStringLiteral("SeparatorChars"),
        [l](const QString& value, TParameterReader&) { l->SeparatorChars = DecodeSeparatorChars(value); });
    addInt(QStringLiteral("DecimalChar"), [l](int v) {
        l->DecimalChar = lowByte(v);
        // Whatever the value read, the decimal sign in use is set to a point.
        SetDecimalSign(QLatin1Char('.'));
    });
    addByte(QStringLiteral("UseGraphicCursor"), &l->UseGraphicCursor);
    addByte(QStringLiteral("AnaglyphMode"), &l->AnaglyphMode);
    add(QStringLiteral("ImageCorrections"), [l](const QString& value, TParameterReader&) {
        // Every name found anywhere in the upper-cased text sets its bit: "PPt SpA" sets bits 1
        // and 8. The set is cleared first, so an empty value clears all corrections.
        const QString upper = value.toUpper();
        l->ImageCorrections = 0;
        for (const SetName& n : imageCorrectionNames)
            if (upper.contains(QString::fromLatin1(n.name).toUpper()))
                l->ImageCorrections |= static_cast<std::uint16_t>(1u << n.member);
    });
    addInt32(QStringLiteral("DefaultWinSizeX"), &l->DefaultWinSizeX);
    addInt32(QStringLiteral("DefaultWinSizeY"), &l->DefaultWinSizeY);
    addByte(QStringLiteral("LoadHistogram"), &l->LoadHistogram);
    addByte(QStringLiteral("RemoveBitmaps"), &l->RemoveBitmaps);
    // A second key that sets the same RemoveBitmaps field.
    addByte(QStringLiteral("RemoveBitmap"), &l->RemoveBitmaps);
    addByte(QStringLiteral("ImageSequenceState"), &l->ImageSequenceState);
    add(QStringLiteral("MainFormWindowRect"), [l](const QString& value, TParameterReader& reader) {
        int state = 0;
        if (TakeInt(reader, value, state))
            readWindowRect(reader, state, l->MainFormWindowRect, true);
    });
    add(QStringLiteral("OverviewFormRect"), [l](const QString& value, TParameterReader& reader) {
        int state = 0;
        if (TakeInt(reader, value, state))
            readWindowRect(reader, state, l->OverviewFormRect, false);
    });
    addByte(QStringLiteral("OverviewFormVisible"), &l->OverviewFormVisible);
    addByte(QStringLiteral("ShowFrameCursor"), &l->ShowFrameCursor);
    addByte(QStringLiteral("ShowFrameHelp"), &l->ShowFrameHelp);
    addByte(QStringLiteral("ShowFrameZoom"), &l->ShowFrameZoom);
    addByte(QStringLiteral("ShowFramePoints"), &l->ShowFramePoints);
    addByte(QStringLiteral("ShowFrameContrast"), &l->ShowFrameContrast);
    addByte(QStringLiteral("ShowFrameImageInfo"), &l->ShowFrameImageInfo);
    addByte(QStringLiteral("ShowFrameObjectInfo"), &l->ShowFrameObjectInfo);
    addByte(QStringLiteral("ShowTimeStamp"), &l->ShowTimeStamp);
    addInt32(QStringLiteral("LimitPointcloud"), &l->LimitPointcloud);
    addByte(QStringLiteral("Texture"), &l->Texture);
    addByte(QStringLiteral("ShowCameras"), &l->ShowCameras);
    addByte(QStringLiteral("ShowLenses"), &l->ShowLenses);
    addByte(QStringLiteral("ShowOpticalAxis"), &l->ShowOpticalAxis);
    addByte(QStringLiteral("ShowCameraImage"), &l->ShowCameraImage);
    addByte(QStringLiteral("ShowCameraNumber"), &l->ShowCameraNumber);
    addByte(QStringLiteral("ShowPoints"), &l->ShowPoints);
    addByte(QStringLiteral("ShowPolygons"), &l->ShowPolygons);
    addByte(QStringLiteral("ShowImageRays"), &l->ShowImageRays);
    addByte(QStringLiteral("ShowImagePoints"), &l->ShowImagePoints);
    addByte(QStringLiteral("ShowErrors"), &l->ShowErrors);
    addByte(QStringLiteral("ShowCoordinateAxes"), &l->ShowCoordinateAxes);
    addByte(QStringLiteral("UseCentralImage"), &l->UseCentralImage);
    addByte(QStringLiteral("FillHoles"), &l->FillHoles);
    addByte(QStringLiteral("NormalsFromSTL"), &l->NormalsFromSTL);
    addByte(QStringLiteral("FullPathName"), &l->FullPathName);
    addReal(QStringLiteral("CameraSize"), &l->CameraSize);
    addColor(QStringLiteral("CameraColor"), &l->CameraColor);
    addByte(QStringLiteral("UseCameraSize"), &l->UseCameraSize);
    addInt32(QStringLiteral("DistanceMode"), &l->DistanceMode);
    addInt32(QStringLiteral("AngleMode"), &l->AngleMode);
    addReal(QStringLiteral("MaxAngle"), &l->MaxAngle);
    addReal(QStringLiteral("Transparency"), &l->Transparency);
    addReal(QStringLiteral("AxisLength"), &l->AxisLength);
    addReal(QStringLiteral("ErrorScale"), &l->ErrorScale);
    addColor(QStringLiteral("Background"), &l->Background);
    addColor(QStringLiteral("PointColor"), &l->PointColor);
    addReal(QStringLiteral("PointSize"), &l->PointSize);
    addInt32(QStringLiteral("PointShape"), &l->PointShape);
    addInt32(QStringLiteral("FileExtension"), &l->FileExtension);
    addByte(QStringLiteral("Shading"), &l->Shading);
    // A value line "a b c d e f g" sets ViewingPosition[1] to [6] to a through f, and [0] to g;
    // the count n is not used beyond reading.
    add(QStringLiteral("ViewingPosition"), [l](const QString& value, TParameterReader& reader) {
        int n = 0;
        if (!TakeInt(reader, value, n))
            return;
        std::vector<double> v;
        if (reader.ReadValueNumbers(7, v) != TParameterReader::ValueLine::Taken)
            return;
        // Written from the second value on, the first last.
        for (int i = 1; i <= 7; ++i)
            l->ViewingPosition[static_cast<size_t>(i % 7)] = v[static_cast<size_t>(i - 1)];
    });

    // Older keys.
    addColor(QStringLiteral("SymbolColor"), &l->ImagePoint.Color);
    addByte(QStringLiteral("SymbolType"), &l->ImagePoint.Type);
    addInt32(QStringLiteral("SymbolSize"), &l->ImagePoint.Size);
    addByte(QStringLiteral("ShowEpipolarLines"), &l->EpipolarLine.Show);
    addByte(QStringLiteral("ShowObjectLines"), &l->ObjectLine.Show);
    // Any readable value switches the cursor line off.
    addInt(QStringLiteral("ShowCursorLine"), [l](int) { l->ShowCursorLine = 0; });
}

}  // namespace

static const TLayoutKeys& layoutKeys()
{
    // Built on the first call and kept for the life of the program; the pointers it captures refer
    // to LayoutSettings.
    static const TLayoutKeys keys;
    return keys;
}

bool IsLayoutKey(const QString& upperKey)
{
    // The key must already be upper-cased, because the table stores its keys upper-cased.
    return layoutKeys().find(upperKey) != nullptr;
}

bool ReadLayoutParameter(TParameterReader& reader, const QString& upperKey, const QString& value)
{
    const LayoutHandler* handler = layoutKeys().find(upperKey);
    // False tells the caller the key is not a layout key and that nothing was read.
    if (!handler)
        return false;
    (*handler)(value, reader);
    return true;
}
