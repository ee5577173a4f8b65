// The distortion curves window: on the demo through the graphics menu (radius, export, table, a
// distortion-free camera that must not stop the percent diagram), and the map of a lens with
// distortion (nodes, longest vector, colour map computed per change and not per repaint, palette).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "AppTestSupport.h"
#include "CanvasDrawing.h"
#include "ChartAdapter.h"
#include "CurvesForm.h"
#include "DistortionMapView.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TMainForm.h"
#include "TableDiagForm.h"
#include "TextFiles.h"

namespace {
using CurvesHost = TDetachedMainServices;

QAction* curvesPopupAction(TCurvesForm& form, QWidget* source, const QString& caption, QPoint at = QPoint(20, 20))
{
    emit source->customContextMenuRequested(at);
    for (QMenu* menu : form.findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->text() == caption) {
                menu->hide();
                return action;
            }
    return nullptr;
}

int curvesDataLines(const QStringList& lines)
{
    int n = 0;
    for (const QString& line : lines)
        if (line.split(QLatin1Char(';')).size() == 3 && !line.startsWith(QLatin1Char('r')))
            ++n;
    return n;
}

QCheckBox* curvesBox(QWidget& form, const QString& caption)
{
    for (QCheckBox* box : form.findChildren<QCheckBox*>())
        if (box->text() == caption)
            return box;
    return nullptr;
}

int curvesPoints(QCustomPlot& chart)
{
    int n = 0;
    for (int i = 0; i < chart.plottableCount(); ++i)
        if (auto* graph = qobject_cast<QCPGraph*>(chart.plottable(i)))
            n += graph->dataCount();
    return n;
}

std::unique_ptr<TImageRecord> curvesLensImage(int number)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Orientation.Interior = SyntheticInterior(SyntheticCameraKind::CloseRange);
    image->Orientation.Interior.Xh = image->Orientation.Interior.Yh = 0;
    // As read from a project: the image's own image-to-pixel block is the interior orientation's.
    image->Orientation.ImageToPixel = image->Orientation.Interior.ImageToPixelPar;
    return image;
}

// The lens image without any distortion term.
std::unique_ptr<TImageRecord> curvesFlatImage(int number)
{
    auto image = curvesLensImage(number);
    InteriorOrientation& io = image->Orientation.Interior;
    io.A1 = io.A2 = io.A3 = io.A4 = io.A5 = io.A6 = io.A7 = 0;
    io.B1 = io.B2 = io.C1 = io.C2 = io.C3 = 0;
    return image;
}
}  // namespace

TEST(CurvesForm, DemoImageOneThroughTheGraphicsMenu)
{
    DemoRoad road([] { RegisterTableDiagDialog(); RegisterCurvesDialog(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(CurrentImage);
    LayoutSettings.MetricUnitsImage = 1;  // mm
    QAction* command = form.Command(QStringLiteral("GrafikVerzeichnungskurven1"));
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->isVisible());

    const QString exported = folder.file("curves.txt");
    bool driven = false;
    dialogs.Then([&](QDialog& dialog) {
        auto* curves = qobject_cast<TCurvesForm*>(&dialog);
        ASSERT_TRUE(curves);
        EXPECT_EQ(curves->windowTitle(), QStringLiteral("Distortion curves"));
        // The demo camera: format +-4 x +-3 mm, no distortion.
        EXPECT_NEAR(curves->Ranges().MaxRadius, 5.0, 1e-12);
        QCustomPlot& absolute = *curves->Chart1();
        EXPECT_NEAR(absolute.xAxis->range().upper, 5.0, 1e-9);
        EXPECT_EQ(absolute.xAxis->label(), QStringLiteral("Radius [mm]"));
        EXPECT_EQ(ChartTitle(absolute), (QStringList{QStringLiteral("Rad.sym. distortion"), QStringLiteral("Camera: DemoCamera")}));
        ASSERT_EQ(absolute.plottableCount(), 1);
        EXPECT_GT(curvesPoints(absolute), 50);
        // A distortion-free camera: the ranges found are the data's 0 .. 0; only the axes get a span.
        QCustomPlot& percent = *curves->Chart2();
        EXPECT_LT(std::abs(curves->Ranges().PercentMin), 1e-9);
        EXPECT_LT(std::abs(curves->Ranges().PercentMax), 1e-9);
        EXPECT_LT(std::abs(curves->Ranges().DistortionMin), 1e-9);
        EXPECT_LT(std::abs(curves->Ranges().DistortionMax), 1e-9);
        EXPECT_GT(percent.yAxis->range().size(), 1e-6);
        EXPECT_GT(absolute.yAxis->range().size(), 1e-6);
        // "Point distance:" shows 0.5000 mm: its event gave the map's labels four decimals.
        EXPECT_EQ(curves->Map()->Scene().Decimals, 4);
        EXPECT_EQ(percent.plottableCount(), 1);

        // Export through the chart's popup menu: the block of image 1 with 101 lines.
        QAction* exportAction = curvesPopupAction(*curves, &absolute, QStringLiteral("&Export"));
        ASSERT_TRUE(exportAction);
        exportAction->trigger();
        const QStringList lines = ReadLines(exported);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("Rad.sym. distortion Image 1"));
        EXPECT_EQ(lines[1], QStringLiteral("Camera: DemoCamera"));
        EXPECT_EQ(lines[2], QStringLiteral("r [mm];dr [mm];dr [%]"));
        EXPECT_EQ(curvesDataLines(lines), 101);
        // r grows by steps of 0.05 while not past 5: the last row is a rounding short of 5.
        EXPECT_NEAR(lines[103].section(QLatin1Char(';'), 0, 0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 5,
                    1e-12);

        // "&Diagram window" on the absolute chart: 100 radii and one column per drawn image.
        QAction* tableAction = curvesPopupAction(*curves, &absolute, QStringLiteral("&Diagram window"));
        ASSERT_TRUE(tableAction);
        tableAction->trigger();
        TTableDiagForm* table = TableDiagWindow();
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->isVisible());
        ASSERT_EQ(table->Model().ColumnCount(), 3);
        EXPECT_EQ(table->Model().Column(1).Title, QStringLiteral("Radius"));
        EXPECT_EQ(table->Model().Column(1).Values.size(), 100u);
        EXPECT_EQ(table->Model().Column(2).Title, QStringLiteral("dr1"));
        EXPECT_DOUBLE_EQ(table->Model().Column(1).Values.back(), 4.95);
        // The table window takes clicks while this window runs modally: its "Close" hides it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
        QPushButton* close = nullptr;
        for (QPushButton* button : table->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                close = button;
        ASSERT_TRUE(close && table->windowHandle());
        QTest::mouseClick(table->windowHandle(), Qt::LeftButton, {}, close->mapTo(table, close->rect().center()));
        EXPECT_FALSE(table->isVisible());

        // Ticking a second image draws both curves in the list's colours: the percent diagram goes on.
        ASSERT_GE(curves->ImageList()->count(), 2);
        curves->ImageList()->item(1)->setCheckState(Qt::Checked);
        EXPECT_EQ(absolute.plottableCount(), 2);
        EXPECT_EQ(percent.plottableCount(), 2);
        EXPECT_EQ(absolute.plottable(0)->pen().color(), QColor(255, 0, 0));  // list position 0: red
        EXPECT_EQ(absolute.plottable(1)->pen().color(), QColor(0, 128, 0));  // list position 1: green
        driven = true;
    });
    QString startFolder;
    dialogs.Then([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files);
        startFolder = files->directory().absolutePath();
        files->selectFile(exported);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    command->trigger();
    // The export proposes its file where the project's protocols go.
    EXPECT_EQ(QDir(startFolder).canonicalPath(), QDir(ReportFolder).canonicalPath());
    EXPECT_FALSE(ReportFolder.isEmpty());
    EXPECT_TRUE(driven);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(CurvesForm, MapOfALensShowsTheLongestVectorAndComputesTheColourMapPerChange)
{
    AppEnvironment environment;
    ProjectImages.Add(QStringLiteral("1"), curvesLensImage(1));
    CurrentImage = ProjectImages.Object(0);
    LayoutSettings.MetricUnitsImage = 1;
    LayoutSettings.ColorMap = 0;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // 36 x 24 mm at the start distance: 0.7 mm, 51 x 35 nodes centred on the origin.
    const DistortionMapScene& scene = form.Map()->Scene();
    ASSERT_TRUE(scene.Valid);
    EXPECT_NEAR(form.PointDistance(), 0.7, 1e-12);
    EXPECT_EQ(scene.Nodes.Nx, 51);
    EXPECT_EQ(scene.Nodes.Ny, 35);
    EXPECT_GT(scene.Nodes.LongestShift, 0);
    EXPECT_FALSE(form.LongestVectorText().startsWith(QStringLiteral("0.000")));
    EXPECT_GT(std::abs(form.Ranges().DistortionMax - form.Ranges().DistortionMin), 1e-6);

    // Colour map: once when ticked, not again for repaints, again for a change of its scale factor.
    QCheckBox* colourMap = curvesBox(form, QStringLiteral("Color map"));
    ASSERT_TRUE(colourMap);
    EXPECT_EQ(form.Map()->ColorMapComputations(), 0);
    colourMap->click();
    EXPECT_EQ(form.Map()->ColorMapComputations(), 1);
    EXPECT_EQ(form.Map()->ColorMap().size(), form.Map()->MapRect().size());
    for (int i = 0; i < 3; ++i)
        form.Map()->repaint();
    form.RedrawAll();
    EXPECT_EQ(form.Map()->ColorMapComputations(), 1);
    auto* factor = form.findChildren<QLineEdit*>().at(7);  // "Color scale factor:"
    QTest::keyClicks(factor, QStringLiteral("0"));           // 1 -> 10
    EXPECT_EQ(form.Map()->ColorMapComputations(), 2);

    // A format window off the origin: rows keep their counts, nodes beyond the window's ends are left
    // out, and the grids draw only between nodes that exist.
    InteriorOrientation& io = CurrentImage->Orientation.Interior;
    io.FormatXmin = -30;
    io.FormatXmax = 6;
    io.FormatYmin = -20;
    io.FormatYmax = 4;
    curvesBox(form, QStringLiteral("Grid"))->click();
    curvesBox(form, QStringLiteral("Base grid"))->click();
    form.LoadCurrentImage();
    form.RedrawAll();
    form.Map()->repaint();
    const MapNodeGrid& shifted = form.Map()->Scene().Nodes;
    ASSERT_EQ(shifted.Nodes.size(), std::size_t(shifted.Nx) * std::size_t(shifted.Ny));
    EXPECT_EQ(std::count_if(shifted.Nodes.begin(), shifted.Nodes.end(), [](const MapNode& n) { return n.Exists; }),
              34 * 23);

    // Clicks on the colour bar: 1, 2, then 1 again.
    const QPoint bar = form.Map()->ScaleBarRect().center();
    for (int expected : {1, 2, 1, 2}) {
        QTest::mouseClick(form.Map(), Qt::LeftButton, {}, bar);
        EXPECT_EQ(LayoutSettings.ColorMap, expected);
    }
    form.hide();
}

// "&Copy" copies the paint box that was right-clicked: the map, the colour scale bar or, around them, the
// whole panel; on a chart the chart.
TEST(CurvesForm, CopyTakesThePaintBoxThatWasRightClicked)
{
    AppEnvironment environment;
    ProjectImages.Add(QStringLiteral("1"), curvesLensImage(1));
    CurrentImage = ProjectImages.Object(0);
    LayoutSettings.MetricUnitsImage = 1;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    curvesBox(form, QStringLiteral("Color map"))->click();
    TDistortionMapView& map = *form.Map();
    ASSERT_TRUE(map.Scene().Valid);
    const QRect mapRect = map.MapRect();
    const QRect bar = map.ScaleBarRect();
    ASSERT_FALSE(mapRect.isEmpty());
    struct Case {
        const char* what;
        QWidget* source;
        QPoint at;
        QSize size;
        QPoint sample;  // a pixel of the panel that the copy shows at its corner
    };
    const Case cases[] = {
        {"map", &map, mapRect.center(), mapRect.size(), mapRect.topLeft()},
        {"colour scale bar", &map, bar.center(), bar.size(), bar.topLeft()},
        {"panel beside the map", &map, QPoint(2, map.height() / 2), map.size(), QPoint(0, 0)},
        {"chart", form.Chart1(), QPoint(20, 20), form.Chart1()->size(), QPoint()},
    };
    const QImage panel = map.grab().toImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::clipboard()->clear();
        QAction* copy = curvesPopupAction(form, c.source, QStringLiteral("&Copy"), c.at);
        ASSERT_TRUE(copy);
        copy->trigger();
        const QImage copied = QApplication::clipboard()->image();
        ASSERT_FALSE(copied.isNull());
        EXPECT_EQ(copied.size() / copied.devicePixelRatio(), c.size);
        if (c.source == &map)
            EXPECT_EQ(copied.pixel(0, 0), panel.pixel(c.sample));
    }
    form.hide();
}

TEST(CurvesForm, VectorScalingFollowsAMouseDragAndACameraLessImageStaysCurrent)
{
    AppEnvironment environment;
    ProjectImages.Add(QStringLiteral("1"), curvesLensImage(1));
    ProjectImages.Add(QStringLiteral("2"), curvesLensImage(2));
    // Image 1 has a camera, image 2 none; image 2 is the current one and stays so.
    TCameraRecord camera;
    camera.Camera = QStringLiteral("Lens");
    ProjectImages.Object(0)->Camera = &camera;
    CurrentImage = ProjectImages.Object(1);
    LayoutSettings.MetricUnitsImage = 1;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(CurrentImage, ProjectImages.Object(1));
    EXPECT_EQ(form.ImageList()->currentRow(), 1);
    QLabel* noCamera = nullptr;
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("No camera"))
            noCamera = label;
    EXPECT_TRUE(noCamera);

    // "Vector scaling:" is a drag edit: with Shift each row up adds a hundredth of 1.0 to the map's scale.
    QLineEdit* scaling = form.findChildren<QLineEdit*>().at(5);
    ASSERT_EQ(scaling->text(), QStringLiteral("1.0"));
    EXPECT_EQ(scaling->property(EditTagProperty).toInt(), 2);
    QTest::mousePress(scaling, Qt::LeftButton, {}, QPoint(5, 20));
    for (int y = 19; y >= 10; --y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, y), scaling->mapToGlobal(QPointF(5, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(scaling, &move);
    }
    QTest::mouseRelease(scaling, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(scaling->text(), QStringLiteral("1.1"));
    EXPECT_DOUBLE_EQ(form.Map()->Scene().VectorScale, 1.1);
    form.hide();
    ProjectImages.Object(0)->Camera = nullptr;
}

// An image chosen in the list with the keys becomes the current one as a click makes it: its camera
// is shown and its curves drawn. Space ticks the image reached, whose curves stay beside the next one's.
TEST(CurvesForm, AnImageChosenWithTheKeysBecomesTheCurrentImage)
{
    AppEnvironment environment;
    std::vector<std::unique_ptr<TCameraRecord>> cameras;
    for (int number = 1; number <= 3; ++number) {
        ProjectImages.Add(QString::number(number), curvesLensImage(number));
        cameras.push_back(std::make_unique<TCameraRecord>());
        cameras.back()->Camera = QStringLiteral("Lens %1").arg(number);
        ProjectImages.Object(number - 1)->Camera = cameras.back().get();
    }
    CurrentImage = ProjectImages.Object(0);
    LayoutSettings.MetricUnitsImage = 1;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget& list = *form.ImageList();
    ASSERT_EQ(list.currentRow(), 0);
    const auto shownCamera = [&form] {
        for (QLabel* label : form.findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Lens ")))
                return label->text();
        return QString();
    };
    const auto curves = [&form] {
        QStringList names;
        for (int i = 0; i < form.Chart1()->plottableCount(); ++i)
            names << form.Chart1()->plottable(i)->name();
        names.sort();
        return names.join(QLatin1Char(','));
    };

    struct Step {
        Qt::Key key;
        int row;
        const char* curves;
    };
    const Step steps[] = {
        {Qt::Key_Down, 1, "Image 2"}, {Qt::Key_End, 2, "Image 3"},          {Qt::Key_Home, 0, "Image 1"},
        {Qt::Key_Down, 1, "Image 2"}, {Qt::Key_Space, 1, "Image 2"},        {Qt::Key_Down, 2, "Image 2,Image 3"},
        {Qt::Key_Up, 1, "Image 2"},
    };
    list.setFocus();
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(&list, step.key);
        ASSERT_EQ(list.currentRow(), step.row);
        EXPECT_EQ(CurrentImage, ProjectImages.Object(step.row));
        EXPECT_EQ(shownCamera(), QStringLiteral("Lens %1").arg(step.row + 1));
        EXPECT_EQ(curves(), QString::fromLatin1(step.curves));
    }
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked) << "Space ticked image 2";
    form.hide();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ProjectImages.Object(i)->Camera = nullptr;
}

// The spacing is adjusted as soon as the format has a width, even when no map can be drawn: the
// field export takes the same spacing. 36 x 24 mm at 0.5 gives 0.7; a zero width keeps 0.5.
TEST(CurvesForm, PointDistanceIsAdjustedBeforeAMissingPictureSizeStopsTheMap)
{
    const struct {
        const char* what;
        double px, py, ymax;
        double xmax;
        double spacing;
    } cases[] = {
        {"no pixel width", 0, 0.01, 12, 18, 0.7},
        {"no pixel height", 0.01, 0, 12, 18, 0.7},
        {"no format height", 0.01, 0.01, -12, 18, 0.7},
        {"no format width", 0.01, 0.01, 12, -18, 0.5},
    };
    for (const auto& c : cases) {
        AppEnvironment environment;
        auto image = curvesLensImage(1);
        InteriorOrientation& io = image->Orientation.Interior;
        io.Px = c.px;
        io.Py = c.py;
        io.FormatXmin = -18;
        io.FormatXmax = c.xmax;
        io.FormatYmin = -12;
        io.FormatYmax = c.ymax;
        ProjectImages.Add(QStringLiteral("1"), std::move(image));
        CurrentImage = ProjectImages.Object(0);
        LayoutSettings.MetricUnitsImage = 1;
        CurvesHost host;
        TCurvesForm form(host);
        form.resize(1100, 800);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form)) << c.what;
        EXPECT_FALSE(form.Map()->Scene().Valid) << c.what;
        EXPECT_NEAR(form.PointDistance(), c.spacing, 1e-12) << c.what;
        form.hide();
    }
}

// A text font larger than the dialog's: both title lines and the scale labels are in it, and the map
// starts below them, two of its text heights and 16 pixels down.
TEST(CurvesForm, MapStartsBelowTitlesDrawnInTheLayoutFont)
{
    AppEnvironment environment;
    ProjectImages.Add(QStringLiteral("1"), curvesLensImage(1));
    CurrentImage = ProjectImages.Object(0);
    LayoutSettings.MetricUnitsImage = 1;
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 3);
    LayoutSettings.Font = large;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TDistortionMapView& map = *form.Map();
    ASSERT_TRUE(map.Scene().Valid);
    const int textHeight = QFontMetrics(large, &map).height();
    ASSERT_GT(textHeight, QFontMetrics(map.font(), &map).height());
    EXPECT_EQ(map.MapRect().top(), 2 * textHeight + 16);
    form.hide();
}

// Without a current image the command says so and the window does not open; no image is made current.
TEST(CurvesForm, WithoutACurrentImageTheCommandSaysSoAndOpensNothing)
{
    DemoRoad road([] { RegisterTableDiagDialog(); RegisterCurvesDialog(); });
    ASSERT_TRUE(road.opened);
    CurrentImage = nullptr;
    road.form->UpdateMenuState();
    QAction* command = road.form->Command(QStringLiteral("GrafikVerzeichnungskurven1"));
    ASSERT_TRUE(command && command->isEnabled());
    road.dialogs.Press(mrOK);
    command->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_FALSE(road.dialogs.shown.isEmpty());
    EXPECT_EQ(road.dialogs.shown.last(), QStringLiteral("No image selected"));
    EXPECT_FALSE(road.dialogs.shown.contains(QStringLiteral("Distortion curves")));
    EXPECT_EQ(CurrentImage, nullptr);
}

// With "Automatically" on a distortion-free camera the ranges keep the data's extremes, so the
// vector colours refer to a maximum of 0; "Max. radius:" is read by the program's reader (a typed
// calculation, the reader's colours); "Point distance:" sets the map's decimals from its text and
// redraws the map also when the value itself is refused.
TEST(CurvesForm, RangesOfTheDataAndTheEditsAsTyped)
{
    AppEnvironment environment;
    ProjectImages.Add(QStringLiteral("1"), curvesFlatImage(1));
    CurrentImage = ProjectImages.Object(0);
    LayoutSettings.MetricUnitsImage = 1;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_LT(std::abs(form.Ranges().DistortionMin), 1e-9);
    EXPECT_LT(std::abs(form.Ranges().DistortionMax), 1e-9);
    EXPECT_GT(form.Chart1()->yAxis->range().size(), 1e-6);

    const QList<QLineEdit*> edits = form.findChildren<QLineEdit*>();
    QLineEdit* radius = edits.at(4);
    QLineEdit* spacing = edits.at(6);
    ASSERT_EQ(spacing->text(), QStringLiteral("0.7000"));
    EXPECT_EQ(form.Map()->Scene().Decimals, 4);

    radius->clear();
    QTest::keyClicks(radius, QStringLiteral("5*2="));
    EXPECT_DOUBLE_EQ(form.Ranges().MaxRadius, 10.0);
    EXPECT_EQ(radius->palette().color(QPalette::Base), ColorToQColor(EditColorValid));
    radius->clear();
    QTest::keyClicks(radius, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(form.Ranges().MaxRadius, 10.0);
    EXPECT_EQ(radius->palette().color(QPalette::Base), ColorToQColor(EditColorInvalid));

    // 0.01 mm is below 5 screen pixels of the map: refused, but the map takes two decimals.
    spacing->clear();
    QTest::keyClicks(spacing, QStringLiteral("0.01"));
    EXPECT_NEAR(form.PointDistance(), 0.7, 1e-12);
    EXPECT_EQ(form.Map()->Scene().Decimals, 2);
    form.hide();
}

// The map places image points by the image's own image-to-pixel block, which the image properties'
// pixel transformation changes without touching the interior orientation's.
TEST(CurvesForm, MapUsesTheImagesOwnImageToPixelBlock)
{
    AppEnvironment environment;
    auto image = curvesLensImage(1);
    image->Orientation.ImageToPixel[0] += 400;  // a0: 400 pixels further right
    const TransParameterSet own = image->Orientation.ImageToPixel;
    ASSERT_NE(own[0], image->Orientation.Interior.ImageToPixelPar[0]);
    ProjectImages.Add(QStringLiteral("1"), std::move(image));
    CurrentImage = ProjectImages.Object(0);
    LayoutSettings.MetricUnitsImage = 1;
    CurvesHost host;
    TCurvesForm form(host);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(form.Map()->Scene().ImageToPixel[std::size_t(i)], own[std::size_t(i)]) << i;
    form.hide();
}
