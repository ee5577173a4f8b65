// The analysis window and the area dialog driven as a user does: the analysis command on a copy of
// the demo project, function choices and their option pages, vectors on the chart, and OK of the
// area dialog refused for empty ranges.

#include <gtest/gtest.h>

#include <QMenu>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QHeaderView>
#include <QWindow>
#include <QLabel>
#include <QtTest/QTest>

#include <qcustomplot.h>

#include "AnalysisForm.h"
#include "AnalysisPlot.h"
#include "AppTestSupport.h"
#include "ChartAdapter.h"
#include "DemoProject.h"
#include "ProjectFile.h"
#include "ProjectScan.h"

#include <QFileInfo>

#include <algorithm>
#include <new>
#include <utility>
#include "Bodies.h"
#include "BodyFixtures.h"
#include "CanvasDrawing.h"
#include "EditAreaForm.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "StereoModels.h"
#include "StyleForm.h"
#include "TMainForm.h"
#include "TableDiagForm.h"

namespace {

using AnalysisHost = TDetachedMainServices;

void addAnalysisImage(int number, int points)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int p = 1; p <= points; ++p) {
        ImagePointRecord q;
        SetImagePoint(p, 0, q, p * 0.5, -p * 0.25);
        q.SX = 0.001 * p;
        q.SY = -0.002;
        AddPointXY(*image->ImagePoints, q);
    }
    AddImageRecord(ProjectImages, std::move(image), false);
}

int analysisPlottables(QCustomPlot& plot, ChartSeriesKind kind)
{
    int n = 0;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (ReadSeriesRecord(*plot.plottable(i)).Kind == kind)
            ++n;
    return n;
}

}  // namespace

TEST(AnalysisRoad, ImagePointsOfFourImagesFillTheTable)
{
    // The lambda registers the table and the analysis dialogs. The main window, the open project
    // and its control body come from the road, and the checks on opened and control guard every
    // step below.
    DemoRoad road([] { RegisterTableDiagDialog(); RegisterAnalysisDialogs(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = road.control;
    int imagePoints = 0;
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        // Images 1 to 4 are each resected on the control body before their points are counted, and
        // the count is read after the resection. The total of 96 is checked again below.
        ResectOnControlPoints(*image, *control);
        imagePoints += image->ImagePoints->Count;
    }

    // The -1 starting values make a script that never ran fail every expectation, instead of
    // passing on a default of 0.
    int rows = -1, arrows = -1, arrowPlottables = -1, plottables = -1;
    QString tableTitle;
    // The script runs on the next dialog to open. The analysis window is modal, so the trigger
    // below returns only after the script has called reject. Everything is read inside the script
    // while the window is still up.
    dialogs.Then([&](QDialog& dialog) {
        auto& analysis = dynamic_cast<TAnalysisNewForm&>(dialog);
        // Function 0 is the image point distribution, and its chart is the plan chart, as the
        // assertion on CurrentChart below checks.
        analysis.FunctionClicked(0);
        // Vector choice 1 turns the vectors on. The selectAll below is needed because an update
        // only uses the images selected in the list.
        analysis.VectorChoice->setCurrentIndex(1);
        analysis.ImageList->selectAll();
        QTest::mouseClick(analysis.UpdateButton, Qt::LeftButton);
        QCustomPlot* plot = analysis.CurrentChart();
        ASSERT_EQ(plot, analysis.Chart(AnalysisChart::Plan));
        plottables = plot->plottableCount();
        arrowPlottables = analysisPlottables(*plot, ChartSeriesKind::Arrow);
        // The result must hold a "Vectors" series here; Find is dereferenced without a check. The
        // test expects one vector per image point.
        arrows = analysis.LastResult().Find(QStringLiteral("Vectors"))->Count();
        QTest::mouseClick(analysis.TableButton, Qt::LeftButton);
        TTableDiagForm* table = TableDiagWindow();
        ASSERT_TRUE(table && table->isVisible());
        // LongestColumn gives the row count of the table window. Column 2 is read for its title,
        // so the title check can show the table holds the analysis's point numbers.
        rows = table->Model().LongestColumn();
        tableTitle = table->Model().Column(2).Title;
        // Rejecting ends the modal run, which lets command->trigger() below return.
        analysis.reject();
    });
    QAction* command = form.Command(QStringLiteral("GrafikAnalyseneu1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    // A pending count of 0 shows the script was used up by the analysis window, and not left
    // waiting for some other dialog.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(rows, imagePoints) << "one row per image point of images 1-4";
    // 96 is the image point total of images 1 to 4 in the demo project, so the row and vector
    // checks above are not passing on an empty result.
    EXPECT_EQ(imagePoints, 96);
    EXPECT_EQ(arrows, imagePoints);
    EXPECT_EQ(arrowPlottables, 1) << "every vector in the one arrow plottable";
    EXPECT_EQ(plottables, 2) << "points and arrows";
    EXPECT_EQ(tableTitle, QStringLiteral("Pt.No."));
    form.close();
}

// The analysis window runs modally; the table window its "Table" button opens still takes the mouse
// and the keys (clicks sent through the window system, which holds back input from blocked windows):
// a header click shows the column panel and "Close" hides it. Closing the analysis window gives the
// table window back to the main window.
TEST(AnalysisRoad, TheTableWindowTakesInputWhileTheAnalysisWindowIsOpen)
{
    DemoRoad road([] { RegisterTableDiagDialog(); RegisterAnalysisDialogs(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    bool panelShown = false, hiddenByClose = false, analysisOpen = false;
    road.dialogs.Then([&](QDialog& dialog) {
        auto& analysis = dynamic_cast<TAnalysisNewForm&>(dialog);
        analysis.FunctionClicked(0);
        analysis.ImageList->selectAll();
        QTest::mouseClick(analysis.UpdateButton, Qt::LeftButton);
        QTest::mouseClick(analysis.TableButton, Qt::LeftButton);
        TTableDiagForm* table = TableDiagWindow();
        ASSERT_TRUE(table && table->isVisible());
        // Clicks go through the window system here, so the table window must be mapped and exposed
        // first. Otherwise the events would have no native window to land on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
        QWindow* window = table->windowHandle();
        ASSERT_TRUE(window);
        QHeaderView* header = table->Grid()->horizontalHeader();
        // This is the centre of header section 1 in the header viewport's coordinates. For
        // example, a section starting at 80 and 60 wide with a header 24 high gives (110, 12).
        const QPoint section(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        // QTest::mouseClick on a QWindow takes coordinates in that window. The point is therefore
        // mapped from the header viewport into the table, whose window handle is the target.
        QTest::mouseClick(window, Qt::LeftButton, {}, header->viewport()->mapTo(table, section));
        panelShown = table->ColumnPanel()->isVisible();
        QPushButton* close = nullptr;
        // The Close button is found by its caption, since the table window gives it no name. If
        // several match, the last one wins.
        for (QPushButton* button : table->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                close = button;
        ASSERT_TRUE(close);
        // The Close click also goes through the window, so it tests that the blocked-input rule of
        // the modal analysis window does not hold it back.
        QTest::mouseClick(window, Qt::LeftButton, {}, close->mapTo(table, close->rect().center()));
        hiddenByClose = !table->isVisible();
        // The analysis window must still be visible at this point, which shows that closing the
        // table did not close it too.
        analysisOpen = analysis.isVisible();
        analysis.reject();
    });
    form.Command(QStringLiteral("GrafikAnalyseneu1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(hiddenByClose);
    EXPECT_TRUE(analysisOpen);
    ASSERT_TRUE(TableDiagWindow());
    // After the analysis window is gone, the one table window is expected to belong to the main
    // window again.
    EXPECT_EQ(TableDiagWindow()->parentWidget(), &form);
    form.close();
}

// An analysis run before the table window was ever shown fills the main window's one table window:
// Window > Diagram then shows the analysis's columns, and no second "Table" window exists.
TEST(AnalysisRoad, WindowDiagramShowsTheTableTheAnalysisFilled)
{
    DemoRoad road([] { RegisterTableDiagDialog(); RegisterAnalysisDialogs(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    // Precondition: no table window is attached to the main window before the analysis runs. This
    // way the count below shows the analysis filled the table window, not a second one.
    ASSERT_FALSE(TableDiagWindow() && TableDiagWindow()->parentWidget() == &form);
    int columns = -1;
    road.dialogs.Then([&](QDialog& dialog) {
        auto& analysis = dynamic_cast<TAnalysisNewForm&>(dialog);
        analysis.FunctionClicked(0);
        analysis.ImageList->selectAll();
        QTest::mouseClick(analysis.UpdateButton, Qt::LeftButton);
        // This is the number of columns in the analysis result, read while the window is still
        // open.
        columns = int(analysis.LastResult().Columns.size());
        analysis.reject();
    });
    form.Command(QStringLiteral("GrafikAnalyseneu1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_GT(columns, 0);
    form.Command(QStringLiteral("FensterDiagramm1"))->trigger();
    int tables = 0;
    // Only top-level table windows whose parent is the main window are counted, so a stray table
    // left by another test does not change the count.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<TTableDiagForm*>(top) && top->parentWidget() == &form)
            ++tables;
    EXPECT_EQ(tables, 1);
    TTableDiagForm* table = TableDiagWindow();
    ASSERT_TRUE(table && table->isVisible());
    // The table holds one column more than the result: the numbering column comes first, then the
    // analysis's columns.
    EXPECT_EQ(table->Model().ColumnCount(), columns + 1) << "\"No.\" and the analysis's columns";
    form.close();
}

// The host's shared dialog is asked for once in each update, after the update has begun: an allocation
// failure thrown there stands for any exception out of an analysis run.
class AnalysisFailingHost : public TDetachedMainServices {
public:
    // FailNext is a one-shot switch that the test sets just before the update it wants to fail.
    bool FailNext = false;
    QDialog* SharedDialog(const QString&) override
    {
        // std::exchange clears the flag before the throw, so only one call fails and every later
        // call returns normally.
        if (std::exchange(FailNext, false))
            throw std::bad_alloc();
        // No shared dialog is returned, so an update that is not failing goes on without one.
        return nullptr;
    }
};

class AnalysisWindowTest : public testing::Test {
protected:
    // Three images are added, with 5, 5 and 4 points: 14 image points in all. That is the count
    // the statistics and vector checks below expect. One stereo model, "M12", is added as well.
    void SetUp() override
    {
        ResetStereoModels();
        addAnalysisImage(1, 5);
        addAnalysisImage(2, 5);
        addAnalysisImage(3, 4);
        auto model = std::make_unique<TModelRecord>();
        model->ModelName = QStringLiteral("M12");
        ProjectModels.Add(QStringLiteral("M12"), std::move(model));
        // The window is built on the failing host, so each test can make one update throw through
        // host.FailNext.
        form = std::make_unique<TAnalysisNewForm>(host);
        form->show();
        // All three images start selected, because an update only draws the selected entries of
        // the list.
        form->ImageList->selectAll();
    }
    void TearDown() override
    {
        // The window is destroyed before the records are reset, so it is gone before the images
        // and models it was built from are cleared.
        form.reset();
        ResetStereoModels();
    }

    // Members are constructed in declaration order and destroyed in reverse. The environment
    // therefore exists before the host and the window are made, and outlives them both.
    AppEnvironment environment;
    AnalysisFailingHost host;
    // The window is held in a unique_ptr so that TearDown can destroy it at a chosen point, ahead
    // of the record reset.
    std::unique_ptr<TAnalysisNewForm> form;
};

TEST_F(AnalysisWindowTest, FunctionsChooseTheirPageAndTheirList)
{
    // Each case gives a function, the option page shown before choosing it, the page expected
    // after, the list caption, and the number of list entries.
    struct Case {
        int function;
        int startPage;
        int page;
        QString caption;
        int listed;
    };
    // The start pages differ from the expected ones in most cases, so a page left over from the
    // previous choice cannot pass for the right one. Function 14 lists the one stereo model; the
    // others list the three images.
    const Case cases[] = {
        {2, 0, 1, "Images", 3},  {8, 1, 1, "Images", 3},  {14, 0, 2, "Stereo models", 1},
        {0, 2, 0, "Images", 3},  {11, 0, 1, "Images", 3}, {13, 2, 2, "Images", 3},
    };
    for (const Case& c : cases) {
        form->OptionPages->setCurrentIndex(c.startPage);
        form->FunctionClicked(c.function);
        EXPECT_EQ(form->OptionPages->currentIndex(), c.page) << c.function;
        EXPECT_EQ(form->ImageListCaption->text(), c.caption) << c.function;
        EXPECT_EQ(form->ImageList->count(), c.listed) << c.function;
        // The chart shown must be the one that the function's diagram record names, read from the
        // run state's Diagrams array at the function's index.
        EXPECT_EQ(form->CurrentChart(),
                  form->Chart(AnalysisRunState().Diagrams[std::size_t(c.function)].DiagramChart));
    }
}

TEST_F(AnalysisWindowTest, VectorsAreOnePlottableAndTheHistogramFillsItsPanel)
{
    form->FunctionClicked(0);
    // Vector choice 2 is expected to draw both an arrow and a bubble plottable on the plan chart,
    // each as a single plottable.
    form->VectorChoice->setCurrentIndex(2);
    form->ImageList->selectAll();
    form->UpdateAnalysis();
    QCustomPlot& plan = *form->Chart(AnalysisChart::Plan);
    EXPECT_EQ(analysisPlottables(plan, ChartSeriesKind::Arrow), 1);
    EXPECT_EQ(analysisPlottables(plan, ChartSeriesKind::Bubble), 1);
    // 4 * 14 is four vectors for each of the 14 image points set up in SetUp.
    EXPECT_EQ(form->LastResult().Find(QStringLiteral("Vectors"))->Count(), 4 * 14);
    // The scale bar is found as a line item with the object name "vectorScale".
    EXPECT_TRUE(plan.findChild<QCPItemLine*>(QStringLiteral("vectorScale")));

    form->FunctionClicked(2);
    form->ImageList->selectAll();
    form->UpdateAnalysis();
    // The first statistic label counts the residuals in the histogram: the 14 image points of the
    // selected images.
    EXPECT_EQ(form->StatisticLabels[0]->text(), QStringLiteral("14"));
    EXPECT_EQ(analysisPlottables(*form->Chart(AnalysisChart::Histogram), ChartSeriesKind::Bar), 1);
}

// Reopening on "Relative orientation" lists the stereo models again, and a function chosen with the
// arrow keys is taken up as a click: its list, its page and its options.
TEST_F(AnalysisWindowTest, RelativeOrientationListsModelsWhetherReopenedOrChosenByKey)
{
    // The check is true only when the caption reads "Stereo models", exactly one entry "M12" is
    // listed, and the reference combo starts with "M12".
    const auto listsModels = [this] {
        return form->ImageListCaption->text() == QStringLiteral("Stereo models") && form->ImageList->count() == 1
               && form->ImageList->item(0)->text() == QStringLiteral("M12")
               && form->ReferenceCombo->itemText(0) == QStringLiteral("M12");
    };
    form->FunctionClicked(14);
    ASSERT_TRUE(listsModels());
    // Hiding and showing the window runs its opening again. The current diagram must survive that,
    // so the window reopens on function 14 with its model list.
    form->hide();
    form->show();
    EXPECT_EQ(AnalysisRunState().CurrentDiagram, 14);
    EXPECT_TRUE(listsModels()) << "reopened on analysis 14";

    // Each step gives the function to start from, the arrow key, and the function, option page and
    // list kind expected after the key.
    struct Step {
        int from;
        Qt::Key key;
        int function;
        int page;
        bool models;
    };
    // The steps move across the 13/14 border in both directions, where the list switches between
    // images and models, and also step up and down from function 1.
    const Step steps[] = {{13, Qt::Key_Down, 14, 2, true}, {14, Qt::Key_Up, 13, 3, false},
                          {1, Qt::Key_Up, 0, 0, false},    {1, Qt::Key_Down, 2, 1, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.function);
        form->FunctionClicked(step.from);
        // The page is forced to 3 and the factor text to 777. Only loading the new function's
        // options can undo both, so a key press that merely moved the row would fail the checks.
        form->OptionPages->setCurrentIndex(3);
        form->FactorEdit->setText(QStringLiteral("777"));
        // The focus is set so the key press goes to the function list and not to the last edited
        // field.
        form->FunctionList->setFocus();
        QTest::keyClick(form->FunctionList, step.key);
        EXPECT_EQ(form->FunctionList->currentRow(), step.function);
        EXPECT_EQ(AnalysisRunState().CurrentDiagram, step.function);
        EXPECT_EQ(form->OptionPages->currentIndex(), step.page);
        EXPECT_EQ(listsModels(), step.models);
        EXPECT_NE(form->FactorEdit->text(), QStringLiteral("777")) << "the new function's options are loaded";
        EXPECT_EQ(form->CurrentChart(),
                  form->Chart(AnalysisRunState().Diagrams[std::size_t(step.function)].DiagramChart));
    }
}

// Opening selects the current image alone, whether it has points or not, and no image without one.
TEST_F(AnalysisWindowTest, OpeningSelectsTheCurrentImageOnly)
{
    // Image 4 gets no points at all, to check that an image without points can still be selected
    // as the current one.
    addAnalysisImage(4, 0);
    const struct {
        int current;
        QStringList selected;
    } cases[] = {{3, {"3"}}, {4, {"4"}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // CurrentImage is global state. It is set before each reopen because the selection is
        // taken from it when the window opens.
        CurrentImage = c.current ? GetImageRecord(ProjectImages, c.current) : nullptr;
        form->hide();
        form->show();
        QStringList selected;
        for (const QListWidgetItem* item : form->ImageList->selectedItems())
            selected.append(item->text());
        EXPECT_EQ(selected, c.selected);
    }
    // The global is cleared so later tests do not open with an image from this one.
    CurrentImage = nullptr;
}

// The legend choice places the legend of the chart shown; the other charts keep theirs.
TEST_F(AnalysisWindowTest, LegendChoicePlacesTheCurrentChartsLegendOnly)
{
    form->FunctionClicked(0);
    // The histogram and scatter legend positions are saved, to show that they do not move while
    // the plan chart's legend is placed.
    const int histogram = form->ChartState(AnalysisChart::Histogram).LegendAlignment;
    const int scatter = form->ChartState(AnalysisChart::Scatter).LegendAlignment;
    for (int item : {1, 4, 2}) {
        emit form->LegendChoice->activated(item);
        // The stored alignment is the choice index minus 1. For example, item 4 stores 3 and item
        // 1 stores 0.
        EXPECT_EQ(form->ChartState(AnalysisChart::Plan).LegendAlignment, item - 1);
        EXPECT_EQ(form->ChartState(AnalysisChart::Histogram).LegendAlignment, histogram);
        EXPECT_EQ(form->ChartState(AnalysisChart::Scatter).LegendAlignment, scatter);
    }
}

// "Camera positions" draws the image footprints while the field-of-view switch is on.
TEST_F(AnalysisWindowTest, CameraPositionsDrawFootprintsWithTheFieldOfViewSwitch)
{
    // ShowFieldOfView is a global layout switch. It is saved here and put back at the end, so
    // other tests see it unchanged.
    const std::uint8_t saved = LayoutSettings.ShowFieldOfView;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        LayoutSettings.ShowFieldOfView = on ? 1 : 0;
        // Function 4 is "Camera positions". Each pass reruns it, so the footprints follow the
        // switch as set for that pass.
        form->FunctionClicked(4);
        form->ImageList->selectAll();
        form->UpdateAnalysis();
        for (const char* title : {"Image 1", "Image 2", "Image 3"}) {
            // The footprints are looked up as series titled "Image 1" to "Image 3", matching the
            // three images in SetUp.
            const TAnalysisSeries* print = form->LastResult().Find(QString::fromLatin1(title));
            EXPECT_EQ(print != nullptr, on) << title;
            if (print)
                EXPECT_EQ(print->Count(), 5) << title;
        }
    }
    LayoutSettings.ShowFieldOfView = saved;
}

// The camera positions switch their record's points on and take its labels from "Image numbers";
// the chart properties then hand that style on to the layout.
TEST_F(AnalysisWindowTest, CameraPositionsHandPointsOnAndLabelsByImageNumbersToTheLayout)
{
    const PointStyleRecord saved = LayoutSettings.ImagePoint;
    for (const bool numbers : {true, false}) {
        SCOPED_TRACE(numbers);
        form->FunctionClicked(4);
        // The points box is unchecked on purpose. The check on Show below then shows the camera
        // positions switch the points on whatever the box says.
        form->PointsBox->setChecked(false);
        // The point numbers box is always the opposite of the image numbers box, so only one label
        // source is on in each pass.
        form->PointNumbersBox->setChecked(!numbers);
        form->ImageNumbersBox->setChecked(numbers);
        form->ImageList->selectAll();
        form->UpdateAnalysis();
        ASSERT_TRUE(form->LastResult().Drawn);
        DialogScript dialogs;
        // The script accepts the chart properties dialog unchanged, through its "Accept" button,
        // so only the style the chart already carries is handed on to the layout.
        dialogs.Then([](QDialog& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Accept"))
                    button->click();
        });
        form->OpenProperties(form->CurrentChart(), 2, -1);
        EXPECT_EQ(dialogs.pending(), 0);
        // The layout's image point style is expected to be switched on after Accept, even though
        // the points box was unchecked.
        EXPECT_EQ(LayoutSettings.ImagePoint.Show, 1);
        // The labels in the layout style follow the image numbers box: on in the first pass and
        // off in the second.
        EXPECT_EQ(bool(LayoutSettings.ImagePoint.ShowLabels), numbers);
    }
    LayoutSettings.ImagePoint = saved;
}

// "Orientation values" and "Relative orientation" draw hollow symbols in the record's point colour on
// lines in the series colours.
TEST_F(AnalysisWindowTest, OrientationSeriesHaveHollowSymbolsInThePointColour)
{
    // The left and right exterior orientations of each model get different X0 values, 100 and 300,
    // before function 14 is drawn.
    for (int m = 0; m < ProjectModels.Count(); ++m) {
        ProjectModels.Object(m)->LeftExterior.X0 = 100;
        ProjectModels.Object(m)->RightExterior.X0 = 300;
    }
    for (const int function : {5, 14}) {
        SCOPED_TRACE(function);
        form->FunctionClicked(function);
        form->ImageList->selectAll();
        form->UpdateAnalysis();
        // This is the expected symbol colour: the point colour stored in the function's diagram
        // record.
        const QColor point = ColorToQColor(AnalysisRunState().Diagrams[std::size_t(function)].PointStyle.Color);
        QCustomPlot& plot = *form->Chart(AnalysisChart::Orientation);
        int graphs = 0;
        for (int i = 0; i < plot.graphCount(); ++i) {
            const QCPGraph& graph = *plot.graph(i);
            // Graphs that are hidden or have no symbol are skipped, so only the graphs drawn with
            // symbols are counted and checked.
            if (!graph.visible() || graph.scatterStyle().isNone())
                continue;
            ++graphs;
            EXPECT_EQ(graph.scatterStyle().brush().style(), Qt::NoBrush) << i;
            EXPECT_EQ(graph.scatterStyle().pen().color(), point) << i;
        }
        EXPECT_EQ(graphs, 2) << "X0 and Y0";
        // The graph count is checked first, so graph(1) is never read on a chart with fewer than
        // two graphs.
        if (plot.graphCount() >= 2)
            EXPECT_NE(plot.graph(0)->pen().color(), plot.graph(1)->pen().color()) << "lines in series colours";
    }
}

// The chart popups' "&Proportional" and "Legend" entries show their state: the proportional box,
// the entry itself and the legend choice all keep them checked to match.
TEST_F(AnalysisWindowTest, PopupEntriesAreCheckedLikeTheirState)
{
    form->FunctionClicked(0);
    // The lambda looks up an entry by its exact text in the popup menu that is a child of the
    // current chart. It returns null when there is no popup or no entry with that text.
    const auto entry = [this](const QString& text) {
        QMenu* popup = form->CurrentChart()->findChild<QMenu*>();
        for (QAction* a : popup ? popup->actions() : QList<QAction*>())
            if (a->text() == text)
                return a;
        // The cast gives both returns the same type, QAction*, so the lambda's return type can be
        // deduced.
        return static_cast<QAction*>(nullptr);
    };
    QAction* proportional = entry(QStringLiteral("&Proportional"));
    QAction* legend = entry(QStringLiteral("Legend"));
    ASSERT_TRUE(proportional && legend);
    // The shared run state is saved here and restored at the end, because the steps change it for
    // every later test.
    const bool wasProportional = AnalysisRunState().ProportionalAxes;
    const bool wasLegend = AnalysisRunState().Diagrams[0].LegendVisible;
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Each step changes the state from a different control. After each one, the box, the popup
    // entry and the legend entry must all agree with the state.
    const Step steps[] = {
        {"proportional box", [this] { QTest::mouseClick(form->ProportionalBox, Qt::LeftButton); }},
        {"proportional entry", [proportional] { proportional->trigger(); }},
        {"legend entry", [legend] { legend->trigger(); }},
        {"legend choice none", [this] { emit form->LegendChoice->activated(0); }},
        {"legend choice bottom", [this] { emit form->LegendChoice->activated(4); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(proportional->isChecked(), AnalysisRunState().ProportionalAxes);
        EXPECT_EQ(form->ProportionalBox->isChecked(), AnalysisRunState().ProportionalAxes);
        EXPECT_EQ(legend->isChecked(), AnalysisRunState().Diagrams[0].LegendVisible);
    }
    // The last step, legend choice 4, places the legend at the bottom, which also makes it
    // visible.
    EXPECT_TRUE(legend->isChecked()) << "the last step shows the legend";
    AnalysisRunState().ProportionalAxes = wasProportional;
    AnalysisRunState().Diagrams[0].LegendVisible = wasLegend;
}

// The object list's "Properties" edits the object's drawing style: OK writes it into the object and
// the project then asks to be saved; Abort changes neither.
TEST_F(AnalysisWindowTest, ObjectStyleFromTheObjectListIsKeptWithTheProject)
{
    // A project is created so that its Modified flag exists and can be read by the cases below.
    CurrentProject = std::make_unique<TProjectParameters>();
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Styled"));
    ASSERT_TRUE(body);
    // The starting symbol size is 3. The Abort case must leave it at 3.
    body->PointStyle.Point.Size = 3;
    form->hide();
    // Reopening the window fills the object list again, so it now includes the new body.
    form->show();
    QListWidgetItem* item = form->ObjectList->findItems(QStringLiteral("Styled"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(item);
    form->ObjectList->setCurrentItem(item);
    // The item is made both current and selected, so that "Properties" works on this body.
    item->setSelected(true);
    QMenu* popup = form->ObjectList->findChild<QMenu*>();
    ASSERT_TRUE(popup && !popup->actions().isEmpty());
    // "Properties" is expected to be the first entry of the object list's popup menu.
    QAction* properties = popup->actions().constFirst();
    EXPECT_EQ(properties->text(), QStringLiteral("Properties"));
    struct Case {
        const char* name;
        bool ok;
        int size;
        bool modified;
    };
    // The Abort case runs first, so the body still has size 3 when it is checked. The OK case then
    // writes 9 and marks the project modified.
    for (const Case& c : {Case{"Abort", false, 3, false}, Case{"OK", true, 9, true}}) {
        SCOPED_TRACE(c.name);
        // The flag is cleared before each case, so a modified project can only come from that
        // case's button.
        CurrentProject->Modified = false;
        DialogScript dialogs;
        dialogs.Then([&c](QDialog& dialog) {
            auto& style = dynamic_cast<TGraphStyleForm&>(dialog);
            // Both cases set the spin box to 9. Only the button differs: BitBtn1 for OK and
            // BitBtn2 for abort.
            style.mcmIntSpin1->setValue(9);
            (c.ok ? style.BitBtn1 : style.BitBtn2)->click();
        });
        properties->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(body->PointStyle.Point.Size, c.size);
        EXPECT_EQ(CurrentProject->Modified, c.modified);
    }
    // The project is dropped so later tests start without a current project.
    CurrentProject.reset();
}

TEST_F(AnalysisWindowTest, ReopeningKeepsTheFactorButResetsTheAxes)
{
    form->FunctionClicked(1);
    form->FactorEdit->setText(QStringLiteral("250"));
    form->UpdateAnalysis();
    // The bottom axis is made manual and given its own title. The reopen below must throw both
    // away again.
    AnalysisRunState().Diagrams[1].Axes[AxisBottom].Automatic = false;
    AnalysisRunState().Diagrams[1].Axes[AxisBottom].AxisTitle = QStringLiteral("mine");
    form->hide();
    form->show();
    const DiagramRecord& record = AnalysisRunState().Diagrams[1];
    EXPECT_DOUBLE_EQ(record.VectorFactor, 250);
    EXPECT_TRUE(record.Bottom().Automatic);
    // Only the first 12 characters are compared, so a unit suffix after "Image radius" does not
    // matter.
    EXPECT_EQ(record.Bottom().AxisTitle.left(12), QStringLiteral("Image radius"));
    // The factor is kept on reopening and shown with six decimals: 250 reads back as "250.000000".
    EXPECT_EQ(form->FactorEdit->text(), QStringLiteral("250.000000"));

    // An invalid number leaves the diagram as it was.
    const int shown = form->LastResult().Series.empty() ? 0 : form->LastResult().Series.front().Count();
    form->ClassesEdit->setText(QStringLiteral("many"));
    // If clearing the selection starts an update, the invalid classes text must keep that update
    // from replacing the result, and the count is compared afterwards.
    form->ImageList->clearSelection();
    EXPECT_EQ(form->LastResult().Series.empty() ? 0 : form->LastResult().Series.front().Count(), shown);
}

TEST_F(AnalysisWindowTest, ChartShowsTheZeroLineAxisAndCarriesTheStyleForEdits)
{
    form->FunctionClicked(3);
    DiagramRecord& statistics = AnalysisRunState().Diagrams[3];
    // A fixed left axis from -1 to 2 puts the zero line one third of the way up: (0 - (-1)) / (2 -
    // (-1)) = 1/3, which is 33.33 percent.
    statistics.Axes[AxisLeft].Automatic = false;
    statistics.Axes[AxisLeft].Minimum = -1;
    statistics.Axes[AxisLeft].Maximum = 2;
    form->ImageList->selectAll();
    form->UpdateAnalysis();
    QCustomPlot& orientation = *form->Chart(AnalysisChart::Orientation);
    // The bottom axis is drawn at that zero line, and its position is read as a percentage of the
    // chart height.
    EXPECT_NEAR(ReadChartAxis(orientation, ChartAxisBottom).PositionPercent, 100.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(orientation.yAxis->range().lower, -1);
    EXPECT_DOUBLE_EQ(orientation.yAxis->range().upper, 2);
    // Four plottables are expected on the orientation chart for function 3.
    EXPECT_EQ(orientation.plottableCount(), 4);

    form->FunctionClicked(1);
    form->ImageList->selectAll();
    form->UpdateAnalysis();
    QCustomPlot& scatter = *form->Chart(AnalysisChart::Scatter);
    ASSERT_EQ(scatter.plottableCount(), 1);
    // The scatter series points at the diagram record's own point style, so a properties edit on
    // the series can be written back to that record.
    EXPECT_EQ(ReadSeriesRecord(*scatter.plottable(0)).PointStyleRef, &AnalysisRunState().Diagrams[1].PointStyle);
    EXPECT_EQ(ChartTitle(scatter).value(0), QStringLiteral("Image residuals vs. radius"));
}

// The charts write in the layout font, the chart title in blue.
TEST_F(AnalysisWindowTest, ChartsUseTheLayoutFontAndABlueTitle)
{
    const QFont saved = LayoutSettings.Font;
    // A font that is easy to tell apart is set, and it is restored at the end so later tests draw
    // in the usual font.
    LayoutSettings.Font = QFont(QStringLiteral("Courier"), 13);
    for (int function : {1, 3}) {
        form->FunctionClicked(function);
        form->ImageList->selectAll();
        form->UpdateAnalysis();
        QCustomPlot& plot = *form->CurrentChart();
        // All four axes are checked, the hidden top and right ones too, for both the tick labels
        // and the axis labels.
        for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2}) {
            EXPECT_EQ(axis->tickLabelFont(), LayoutSettings.Font) << function;
            EXPECT_EQ(axis->labelFont(), LayoutSettings.Font) << function;
        }
        // The chart title is expected in the first cell of the plot layout, as a text element.
        auto* title = qobject_cast<QCPTextElement*>(plot.plotLayout()->element(0, 0));
        ASSERT_TRUE(title) << function;
        EXPECT_EQ(title->font(), LayoutSettings.Font) << function;
        EXPECT_EQ(title->textColor(), QColor(Qt::blue)) << function;
    }
    LayoutSettings.Font = saved;
}

TEST_F(AnalysisWindowTest, PropertiesEditsGoBackIntoTheRecordAndTheLayout)
{
    const PointStyleRecord saved = LayoutSettings.ImagePoint;
    form->FunctionClicked(1);
    form->ImageList->selectAll();
    form->UpdateAnalysis();
    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        // The dialog's symbol size spin box is found by its name, SymbolSize. The title is the
        // first plain text edit found.
        auto* size = dialog.findChild<QSpinBox*>(QStringLiteral("SymbolSize"));
        auto* title = dialog.findChild<QPlainTextEdit*>();
        ASSERT_TRUE(size && title);
        size->setValue(11);
        title->setPlainText(QStringLiteral("Residual check"));
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Accept"))
                button->click();
    });
    form->OpenProperties(form->CurrentChart(), 2, -1);
    EXPECT_EQ(dialogs.pending(), 0);
    // The size edit on the series reaches LayoutSettings.ImagePoint, which the test saved at the
    // start and puts back at the end.
    EXPECT_EQ(LayoutSettings.ImagePoint.Size, 11) << "the series edit reaches the layout style";
    EXPECT_EQ(AnalysisRunState().Diagrams[1].DiagramTitle, QStringLiteral("Residual check"));
    EXPECT_EQ(ChartTitle(*form->Chart(AnalysisChart::Scatter)).value(0), QStringLiteral("Residual check"));
    // Choosing the function again starts from the defaults, which now carry the edited style.
    form->FunctionClicked(1);
    EXPECT_EQ(AnalysisRunState().Diagrams[1].PointStyle.Size, 11);
    EXPECT_EQ(AnalysisRunState().Diagrams[1].DiagramTitle, QStringLiteral("Image residuals vs. radius"));
    LayoutSettings.ImagePoint = saved;
}

// A line edit made in the chart properties on a polygon of the object point distribution goes into
// the polygon's own style, so the update that follows draws the polygon that way.
TEST_F(AnalysisWindowTest, PolygonLineEditsInThePropertiesReachThePolygon)
{
    // Polygon lines are switched on in the layout, which the polygon on the chart relies on.
    LayoutSettings.Polygon.Line.Show = 1;
    TBodyRecord* plate = AddPointBody(QStringLiteral("Plate"), {{1, 0, 0, 0}, {2, 100, 0, 0}, {3, 100, 100, 0}});
    plate->Polygons = std::make_unique<TPolygonList>();
    // The polygon is built on the three points of the plate, with a line width of 1.
    auto made = std::make_unique<TPolygonRecord>(0, plate, GraphStyle{});
    for (int n : {1, 2, 3})
        AddPolygonPoint(*made, n);
    made->PolygonStyle.Line.LineWidth = 1;
    // The list owns the polygon once it is added. The raw pointer is kept only to read its style
    // after the dialog.
    TPolygonRecord* outline = AddPolygon(*plate->Polygons, std::move(made), false);
    form->hide();
    // Reopening the window lists the new body in the object list.
    form->show();
    form->FunctionClicked(9);
    form->ObjectList->selectAll();
    form->UpdateAnalysis();
    QCustomPlot& plan = *form->Chart(AnalysisChart::Plan);
    // The lambda returns the pen width of the plottable named "Polygon 1 Plate", or -1 when there
    // is none.
    auto polygonWidth = [&plan]() {
        for (int i = 0; i < plan.plottableCount(); ++i)
            if (plan.plottable(i)->name() == QStringLiteral("Polygon 1 Plate"))
                return plan.plottable(i)->pen().width();
        return -1;
    };
    ASSERT_EQ(polygonWidth(), 1);

    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        auto* width = dialog.findChild<QSpinBox*>(QStringLiteral("LineWidth"));
        ASSERT_TRUE(list && width);
        const QList<QListWidgetItem*> rows = list->findItems(QStringLiteral("Polygon 1 Plate"), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        // The polygon's row is made current before the width is changed, so the edit goes to the
        // polygon and not to another series in the list.
        list->setCurrentItem(rows.front());
        width->setValue(4);
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Accept"))
                button->click();
    });
    form->OpenProperties(form->CurrentChart(), 2, -1);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(outline->PolygonStyle.Line.LineWidth, 4);
    EXPECT_EQ(polygonWidth(), 4) << "the update after the dialog draws the polygon's new style";
}

// The arrows of "Object to object" have heads as wide and high as the compared object's symbols;
// the vectors of the image point distribution keep the chart's head size.
TEST_F(AnalysisWindowTest, ObjectToObjectArrowHeadsTakeTheObjectsSymbolSize)
{
    AddPointBody(QStringLiteral("Nominal"), {{1, 0, 0, 0}, {2, 100, 0, 0}});
    // The measured points lie 1 off the nominal ones in x and in y, which gives every comparison a
    // vector of the same length.
    TBodyRecord* measured = AddPointBody(QStringLiteral("Measured"), {{1, 1, 1, 0}, {2, 101, 1, 0}});
    // Symbol size 9 is the value the object-to-object arrow heads must take over.
    measured->PointStyle.Point.Size = 9;
    form->hide();
    form->show();
    struct Case {
        int function;
        int head;
    };
    // Function 12 (object to object) expects heads of 9, the measured body's symbol size. Function
    // 0 keeps the chart's own head size of 5.
    for (const Case c : {Case{12, 9}, Case{0, 5}}) {
        form->FunctionClicked(c.function);
        form->VectorChoice->setCurrentIndex(1);
        form->ImageList->selectAll();
        form->ObjectList->selectAll();
        form->UpdateAnalysis();
        QCustomPlot& plan = *form->Chart(AnalysisChart::Plan);
        int arrows = 0;
        for (int i = 0; i < plan.plottableCount(); ++i) {
            const ChartSeriesRecord s = ReadSeriesRecord(*plan.plottable(i));
            if (s.Kind != ChartSeriesKind::Arrow)
                continue;
            ++arrows;
            EXPECT_EQ(s.ArrowHeight, c.head) << c.function;
            EXPECT_EQ(s.ArrowWidth, c.head) << c.function;
        }
        // Each function draws all its vectors in exactly one arrow plottable.
        EXPECT_EQ(arrows, 1) << c.function;
    }
}

// Options OK sets the current analysis to the defaults in the new units too, not to the chart it showed.
TEST_F(AnalysisWindowTest, OptionsOkGivesTheCurrentAnalysisTheNewUnitAndAutomaticAxes)
{
    const std::uint8_t unit = LayoutSettings.MetricUnitsImage;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    form->FunctionClicked(1);
    DiagramRecord& record = AnalysisRunState().Diagrams[1];
    // A fixed bottom axis from 0 to 3 is set up first. The options OK below must drop it in favour
    // of automatic axes.
    record.Axes[AxisBottom].Automatic = false;
    record.Axes[AxisBottom].Minimum = 0;
    record.Axes[AxisBottom].Maximum = 3;
    form->ImageList->selectAll();
    form->UpdateAnalysis();
    QCustomPlot& scatter = *form->Chart(AnalysisChart::Scatter);
    ASSERT_EQ(scatter.xAxis->label(), QStringLiteral("Image radius [mm]"));

    // The options form is registered as a bare dialog, so the script can stand in for it by
    // changing the unit itself.
    RegisterDialog(QStringLiteral("TOptionsForm1"), [](TMainServices&, QWidget* parent) -> QDialog* {
        return new QDialog(parent);
    });
    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        // The image unit is switched from mm to µm while the dialog is open, and then the dialog
        // is accepted.
        LayoutSettings.MetricUnitsImage = 0;  // µm
        dialog.accept();
    });
    QPushButton* options = nullptr;
    // The "Options" button is found by its caption.
    for (QPushButton* button : form->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Options"))
            options = button;
    ASSERT_TRUE(options);
    options->click();
    EXPECT_EQ(dialogs.pending(), 0);
    // The record's axis title and the drawn axis label both carry the new unit, and the axis is
    // automatic again.
    EXPECT_EQ(record.Bottom().AxisTitle, QStringLiteral("Image radius [\u00B5m]"));
    EXPECT_TRUE(record.Bottom().Automatic);
    EXPECT_EQ(scatter.xAxis->label(), QStringLiteral("Image radius [\u00B5m]"));
    LayoutSettings.MetricUnitsImage = unit;
}

TEST_F(AnalysisWindowTest, AnImageRangeFromTheAreaDialogFixesThePlanViews)
{
    // The image unit is saved and set to mm, so the values typed into the dialog are read in mm.
    const std::uint8_t unit = LayoutSettings.MetricUnitsImage;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    form->FunctionClicked(0);
    // Precondition: the range box is checked. Without it, the area dialog's range would not be
    // applied to the diagrams.
    ASSERT_TRUE(form->ApplyImageRangeBox->isChecked());
    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        auto& area = dynamic_cast<TEditAreaForm&>(dialog);
        // The Z row stays hidden for the image range, which has only X and Y.
        EXPECT_FALSE(area.Edit(AreaEditMinZ)->isVisible());
        const std::pair<int, const char*> texts[] = {
            {AreaEditMinX, "-5"}, {AreaEditMaxX, "5"}, {AreaEditMinY, "-4"}, {AreaEditMaxY, "4"}};
        // Each edit is cleared and then typed into, so its text replaces the dialog's starting
        // value.
        for (const auto& [edit, text] : texts) {
            area.Edit(edit)->clear();
            QTest::keyClicks(area.Edit(edit), QString::fromLatin1(text));
        }
        QTest::mouseClick(area.OkButton(), Qt::LeftButton);
    });
    form->ImageRangeButtonClicked();
    EXPECT_EQ(dialogs.pending(), 0);
    // The range is stored in the order min X, max X, min Y, max Y.
    EXPECT_EQ(AnalysisRunState().ImageRange, (std::array<double, 4>{-5, 5, -4, 4}));
    // Diagrams 0, 6 and 8 take the range as fixed axes. Diagram 1, checked below, stays automatic.
    for (int index : {0, 6, 8}) {
        const DiagramRecord& r = AnalysisRunState().Diagrams[std::size_t(index)];
        EXPECT_FALSE(r.Bottom().Automatic) << index;
        EXPECT_DOUBLE_EQ(r.Bottom().Maximum, 5) << index;
        EXPECT_DOUBLE_EQ(r.Left().Minimum, -4) << index;
    }
    EXPECT_TRUE(AnalysisRunState().Diagrams[1].Bottom().Automatic);
    // The second range label shows max X, so it starts with "5".
    EXPECT_TRUE(form->ImageRangeLabels[1]->text().startsWith(QStringLiteral("5")));
    QCustomPlot& plan = *form->Chart(AnalysisChart::Plan);
    // The plan chart already shows the range, with no further update called.
    EXPECT_DOUBLE_EQ(plan.xAxis->range().lower, -5);
    EXPECT_DOUBLE_EQ(plan.yAxis->range().upper, 4);

    // Without the range, the next reset (the function chosen again) makes all four axes of the chart, and so
    // of its properties dialog, automatic again.
    form->ApplyImageRangeBox->setChecked(false);
    form->FunctionClicked(0);
    // With the range box off, the lower x bound must no longer be the -5 of the range.
    EXPECT_GT(plan.xAxis->range().lower, -5);
    for (int axis : {ChartAxisBottom, ChartAxisLeft, ChartAxisTop, ChartAxisRight})
        EXPECT_TRUE(ReadChartAxis(plan, axis).Automatic) << axis;
    LayoutSettings.MetricUnitsImage = unit;
}

TEST_F(AnalysisWindowTest, AnotherFunctionMeasuresFromTheOriginAgain)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("net"));
    // The body gets two object points, at x = 10 and x = 20, with y and z at 0.
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (int p = 1; p <= 2; ++p) {
        ObjectPointRecord q;
        SetObjectPoint(p, q, 10.0 * p, 0, 0);
        AddPointXYZ(*body->Points, q);
    }
    // The new body is made the current object before reopening, so the window opens with it.
    CurrentObject = body;
    form->hide();
    form->show();
    form->FunctionClicked(10);
    // The centroid of x = 10 and 20 is 15. Point 1 then lies at R = |10 - 15| = 5 from it.
    QTest::mouseClick(form->CentroidButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(AnalysisRunState().ReferencePoint.X, 15);
    EXPECT_DOUBLE_EQ(form->LastResult().Column(QStringLiteral("R"))->Values[0], 5);
    form->FunctionClicked(9);
    // Switching to function 9 and back puts the reference point at the origin again, so point 1
    // lies at R = 10.
    form->FunctionClicked(10);
    EXPECT_TRUE(form->CentroidButton->isChecked());
    EXPECT_DOUBLE_EQ(AnalysisRunState().ReferencePoint.X, 0);
    EXPECT_DOUBLE_EQ(form->LastResult().Column(QStringLiteral("R"))->Values[0], 10);
    // The global is cleared so later tests do not start with this body as the current object.
    CurrentObject = nullptr;
}

// The scale bar for a vector length L is as long as a vector of L and labelled with L in the axis unit.
// Residuals (image point distribution) and sigmas (object point distribution) are drawn in mm over
// axes in the display unit; coordinate differences (image to image) in the axis unit.
TEST_F(AnalysisWindowTest, VectorScaleBarIsAsLongAsAVectorOfItsLength)
{
    const std::uint8_t imageUnit = LayoutSettings.MetricUnitsImage, objectUnit = LayoutSettings.MetricUnitsObject;
    // L is 0.02 mm. Read in other units it is 20 µm or 0.000020 m, which are the labels the cases
    // expect.
    const double L = 0.02;  // mm
    // Image 1 point 1: residual (L, 0); image 3 point 1 lies L to its left, so image 1 - image 3 is (L, 0).
    ImagePointRecord& residual = GetImageRecord(ProjectImages, 1)->ImagePoints->Points[0];
    residual.SX = L;
    residual.SY = 0;
    // Image 3 point 1 is moved by -L in x, so that image 1 minus image 3 gives the vector (L, 0).
    GetImageRecord(ProjectImages, 3)->ImagePoints->Points[0].X -= L;
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("net"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (int p = 1; p <= 2; ++p) {
        ObjectPointRecord q;
        // The object points lie at x = 1000 and 2000, with y = 500. The sigma in x is L for point
        // 1 and 0.01 for point 2.
        SetObjectPoint(p, q, 1000.0 * p, 500.0, 0);
        q.SX = p == 1 ? L : 0.01;
        AddPointXYZ(*body->Points, q);
    }
    form->hide();
    form->show();

    struct Case {
        int function;
        int unit;  // 0 µm, 1 mm, 2 m, 8 px
        const char* label;
    };
    // Functions 0 and 9 are each run in mm, µm, m and px; with px the label reads as in mm.
    // Function 6 is run in µm and m only.
    const Case cases[] = {
        {0, 1, "0.020"}, {0, 0, "20"}, {0, 2, "0.000020"}, {0, 8, "0.020"},
        {9, 1, "0.020"}, {9, 0, "20"}, {9, 2, "0.000020"}, {9, 8, "0.020"},
        {6, 0, "20"},    {6, 2, "0.000020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "analysis " << c.function << ", unit " << c.unit);
        (c.function == 9 ? LayoutSettings.MetricUnitsObject : LayoutSettings.MetricUnitsImage) =
            std::uint8_t(c.unit);
        form->FunctionClicked(c.function);
        form->ImageList->clearSelection();
        form->ImageList->item(0)->setSelected(true);
        // Only items 0 and 2 are selected, which are images 1 and 3, so the image-to-image vectors
        // compare those two.
        form->ImageList->item(2)->setSelected(true);
        form->ObjectList->selectAll();
        form->VectorChoice->setCurrentIndex(1);
        form->FactorEdit->setText(QStringLiteral("50"));
        // The typed "0.02 mm" must be read as 0.02, the value in mm, whatever the display unit.
        // The assertion below checks this.
        form->VectorLengthEdit->setText(QStringLiteral("0.02 mm"));
        form->UpdateAnalysis();
        ASSERT_DOUBLE_EQ(AnalysisRunState().Diagrams[std::size_t(c.function)].VectorLength, L);
        const TAnalysisSeries* arrows = nullptr;
        for (const TAnalysisSeries& series : form->LastResult().Series)
            if (series.Kind == AnalysisSeriesKind::Arrows && !arrows)
                arrows = &series;
        ASSERT_TRUE(arrows && arrows->Count() > 0);
        ASSERT_DOUBLE_EQ(arrows->Y2[0], arrows->Y[0]) << "the first vector lies along x";
        // The first vector lies along x, so its drawn length is just the difference of its x
        // coordinates.
        const double vector = arrows->X2[0] - arrows->X[0];
        QCustomPlot& plot = *form->CurrentChart();
        auto* bar = plot.findChild<QCPItemLine*>(QStringLiteral("vectorScale"));
        auto* text = plot.findChild<QCPItemText*>(QStringLiteral("vectorScaleText"));
        ASSERT_TRUE(bar && text);
        // The bar's length is measured from the lower bound of the x axis, so the bar is expected
        // to start there.
        const double barLength = bar->end->coords().x() - plot.xAxis->range().lower;
        // The tolerance is relative, because the drawn length changes by orders of magnitude
        // between the units.
        EXPECT_NEAR(barLength, vector, 1e-9 * std::fabs(vector)) << "bar " << barLength << ", vector " << vector;
        EXPECT_EQ(text->text(), QString::fromLatin1(c.label));
    }
    LayoutSettings.MetricUnitsImage = imageUnit;
    LayoutSettings.MetricUnitsObject = objectUnit;
}

// The function adds up the data points of every bar plottable on the chart. It gives 0 for a chart
// without bars.
int analysisHistogramBars(QCustomPlot& plot)
{
    int bars = 0;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (auto* series = qobject_cast<QCPBars*>(plot.plottable(i)))
            bars += series->data()->size();
    return bars;
}

// A class count typed far beyond any histogram is refused like any invalid number: the diagram stays,
// and a usable count typed afterwards draws again.
TEST_F(AnalysisWindowTest, AHugeClassCountLeavesTheHistogramAndALaterCountDraws)
{
    form->FunctionClicked(2);
    form->ImageList->selectAll();
    QCustomPlot& histogram = *form->Chart(AnalysisChart::Histogram);
    // Five classes give five bars. That is the state the refused count below must leave in place.
    form->ClassesEdit->setText(QStringLiteral("5"));
    form->UpdateAnalysis();
    ASSERT_EQ(analysisHistogramBars(histogram), 5);

    form->ClassesEdit->setText(QStringLiteral("2000000000"));
    // ReadDiagramOptions returns false for the huge count, so the update that follows is expected
    // to leave the chart untouched.
    EXPECT_FALSE(form->ReadDiagramOptions(2));
    form->UpdateAnalysis();
    EXPECT_EQ(analysisHistogramBars(histogram), 5) << "the diagram stays as it was";

    form->ClassesEdit->clear();
    // The count is typed key by key. The chart must redraw from the typing alone, with no
    // UpdateAnalysis call.
    QTest::keyClicks(form->ClassesEdit, QStringLiteral("20"));
    EXPECT_EQ(analysisHistogramBars(histogram), 20);
    // The "n" column of the result holds one value per class.
    EXPECT_EQ(form->LastResult().Column(QStringLiteral("n"))->Values.size(), 20u);
}

// Residuals that are all zero give an axis no width of its own: the chart falls back on a range around
// 0, and an axis with a small increment (0.1 µm) must still label it with a readable number of ticks.
TEST_F(AnalysisWindowTest, AllZeroResidualsLeaveReadableAxes)
{
    // Every residual of every image is set to 0 in x and y, so the axes that plot them have no
    // spread of values.
    for (int k = 0; k < ProjectImages.Count(); ++k)
        for (ImagePointRecord& p : ProjectImages.Object(k)->ImagePoints->Points)
            p.SX = p.SY = 0;
    struct Case {
        int function;
        const char* choice;  // coordinate item, empty for none
        bool bottom;         // the axis whose values are all zero
    };
    // Each case gives a function, a coordinate choice and whether the zero-valued axis is the
    // bottom one. The histograms (function 2) have it at the bottom, functions 1 and 3 at the
    // left.
    const Case cases[] = {{2, "xy", true}, {2, "x", true}, {1, "xy", false}, {3, "", false}};
    for (const Case& c : cases) {
        form->FunctionClicked(c.function);
        form->ImageList->selectAll();
        // The coordinate item whose text matches the case's choice is clicked.
        for (QRadioButton* item : form->CoordinateGroup->findChildren<QRadioButton*>())
            if (item->text() == QLatin1String(c.choice))
                item->click();
        form->UpdateAnalysis();
        QCustomPlot& chart = *form->CurrentChart();
        // The chart is given a real size and replotted, so the tick vector is worked out for
        // actual pixels.
        chart.resize(600, 400);
        chart.replot();
        if (c.function == 2)
            ASSERT_EQ(form->StatisticLabels[0]->text(), QStringLiteral("14")) << c.choice;
        QCPAxis& axis = c.bottom ? *chart.xAxis : *chart.yAxis;
        const QCPRange range = axis.range();
        const std::string label = std::to_string(c.function) + " " + c.choice;
        // The range must have a real width and include 0, and between 2 and 20 ticks label it.
        EXPECT_GT(range.size(), 1e-6) << label;
        EXPECT_TRUE(range.contains(0)) << label;
        const qsizetype ticks = axis.tickVector().size();
        EXPECT_GE(ticks, 2) << label;
        EXPECT_LE(ticks, 20) << label;
    }
}

// An exception out of one update (here an allocation failure) must not leave the window refusing
// every later update.
TEST_F(AnalysisWindowTest, AnUpdateThatThrowsLeavesTheWindowUpdating)
{
    form->FunctionClicked(2);
    form->ImageList->selectAll();
    QCustomPlot& histogram = *form->Chart(AnalysisChart::Histogram);
    form->ClassesEdit->setText(QStringLiteral("7"));
    // The next shared dialog request throws, so this update fails partway through its run.
    host.FailNext = true;
    EXPECT_THROW(form->UpdateAnalysis(), std::bad_alloc);

    form->ClassesEdit->setText(QStringLiteral("12"));
    form->UpdateAnalysis();
    // The next update after the failure must draw again: 12 classes give 12 bars.
    EXPECT_EQ(analysisHistogramBars(histogram), 12);
}

// Automatic axes fit the plotted points, with equal scales too, and no point falls outside them.
TEST(AnalysisRoad, ImagePointDistributionOfFacadeImage7FitsItsPoints)
{
    AppEnvironment environment;
    ResetProgramState();
    // The facade example project is copied into a temporary folder, so reading it cannot change
    // the example itself.
    TempFolder folder;
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    // Read as a student who did not make it.
    CurrentUser.Name = QStringLiteral("Student");
    CurrentUser.FirstName = QStringLiteral("Any");
    CurrentUser.RegNumber = QStringLiteral("123456");
    CurrentProject = std::make_unique<TProjectParameters>();
    // The status starts at -7 so that only ReadProjectFile can set it to 0.
    int status = -7;
    ReadProjectFile(CurrentProject.get(), project, status, false);
    ASSERT_EQ(status, 0);
    CurrentProject->FileName = project;
    // The directory is stored with a trailing slash.
    CurrentProject->Directory = QFileInfo(project).absolutePath() + QLatin1Char('/');
    TImageRecord* seven = GetImageRecord(ProjectImages, 7);
    ASSERT_TRUE(seven);
    int flags = 0;
    LoadProjectImage(ProjectImages.IndexOfObject(seven), false, true, flags, false);  // its points, no picture
    ASSERT_TRUE(seven && seven->ImagePoints);
    const InteriorOrientation& io = seven->Orientation.Interior;
    const std::uint8_t unit = LayoutSettings.MetricUnitsImage;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    AnalysisHost host;
    TAnalysisNewForm form(host);
    form.show();
    // The window must be exposed, so the charts have their real size when their axes are fitted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.FunctionClicked(0);
    const QList<QListWidgetItem*> items = form.ImageList->findItems(QStringLiteral("7"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    const bool wasProportional = AnalysisRunState().ProportionalAxes;
    for (const bool proportional : {false, true}) {
        SCOPED_TRACE(proportional ? "proportional" : "free");
        // ProportionalClicked toggles the setting, so it is only called when the state differs
        // from the one this pass needs.
        if (AnalysisRunState().ProportionalAxes != proportional)
            form.ProportionalClicked();
        ASSERT_EQ(AnalysisRunState().ProportionalAxes, proportional);
        form.ImageList->clearSelection();
        // Only image 7 is selected for the pass.
        items.front()->setSelected(true);
        form.UpdateAnalysis();
        QCustomPlot& plan = *form.Chart(AnalysisChart::Plan);
        const TAnalysisSeries* points = form.LastResult().Find(QStringLiteral("Image coordinates"));
        ASSERT_TRUE(points && points->Count() > 1);
        const auto [minX, maxX] = std::minmax_element(points->X.begin(), points->X.end());
        const auto [minY, maxY] = std::minmax_element(points->Y.begin(), points->Y.end());
        // All four bounds must enclose the plotted points, whether or not the scales are equal.
        EXPECT_LE(plan.xAxis->range().lower, *minX);
        EXPECT_GE(plan.xAxis->range().upper, *maxX);
        EXPECT_LE(plan.yAxis->range().lower, *minY);
        EXPECT_GE(plan.yAxis->range().upper, *maxY);
        // Fitted to the points, which lie inside the format: one axis at least stays inside it.
        const bool xInside = plan.xAxis->range().lower > io.FormatXmin && plan.xAxis->range().upper < io.FormatXmax;
        const bool yInside = plan.yAxis->range().lower > io.FormatYmin && plan.yAxis->range().upper < io.FormatYmax;
        EXPECT_TRUE(proportional ? xInside || yInside : xInside && yInside)
            << plan.xAxis->range().lower << ".." << plan.xAxis->range().upper << " x "
            << plan.yAxis->range().lower << ".." << plan.yAxis->range().upper;
    }
    // The proportional setting and the image unit are shared state, so both are put back before
    // the project is reset.
    AnalysisRunState().ProportionalAxes = wasProportional;
    LayoutSettings.MetricUnitsImage = unit;
    form.close();
    ResetProgramState();
}

TEST(AnalysisAreaDialog, OkFollowsOrderCheckAndShownRows)
{
    struct Case {
        bool checkOrder;
        bool showZ;
        QString minX, maxX, minZ, maxZ;
        bool enabled;
    };
    // Without the order check, equal values (2..2) are accepted but a reversed range (2..1) is
    // refused. While the Z row is hidden, its texts ("x", "stale", empty) do not count. Once it is
    // shown, an invalid Z value refuses OK.
    const Case cases[] = {
        {true, false, "2", "2", "x", "x", false},
        {false, false, "2", "2", "x", "x", true},
        {false, false, "2", "1", "0", "1", false},
        {true, false, "0", "1", "stale", "", true},
        {true, true, "0", "1", "stale", "1", false},
        {true, true, "0", "1", "-1", "1", true},
    };
    for (const Case& c : cases) {
        // A new dialog is built for each case, so the marks and the result of one case cannot
        // carry over to the next.
        TEditAreaForm area;
        area.CheckOrder = c.checkOrder;
        area.ShowZ = c.showZ;
        area.Area = {0, 0, 0, 1, 1, 1};
        area.AreaUnit = 1;
        area.show();
        EXPECT_EQ(area.Edit(AreaEditMinZ)->isVisible(), c.showZ);
        const std::pair<int, QString> texts[] = {{AreaEditMinX, c.minX}, {AreaEditMaxX, c.maxX},
                                                 {AreaEditMinZ, c.minZ}, {AreaEditMaxZ, c.maxZ}};
        for (const auto& [edit, text] : texts) {
            area.Edit(edit)->clear();
            QTest::keyClicks(area.Edit(edit), text);
        }
        EXPECT_EQ(area.OkButton()->isEnabled(), c.enabled) << c.minX.toStdString() << ".." << c.maxX.toStdString();
        // The button is clicked even when it is disabled. A disabled button takes no click, so the
        // dialog must then stay unaccepted.
        QTest::mouseClick(area.OkButton(), Qt::LeftButton);
        EXPECT_EQ(area.result() == QDialog::Accepted, c.enabled);
        if (c.enabled)
            EXPECT_DOUBLE_EQ(area.Area.AreaMaxX, c.maxX.toDouble());
    }
}

// The stamp: the project's file name at (4, 4), the top-left corner; the date right-aligned 4 pixels
// from the right and the bottom edge.
TEST(AnalysisPlot, ProjectNameAtTheTopLeftAndTheDateAtTheFoot)
{
    AppEnvironment environment;
    QCustomPlot plot;
    plot.resize(400, 300);
    // The stamp is drawn with the project's file name and a date text, onto a chart of 400 by 300
    // pixels.
    DrawStamp(plot, QStringLiteral("/work/demo.tvj"), QStringLiteral("01.02.2024 10:00:00"));
    QCPItemText* project = nullptr;
    QCPItemText* date = nullptr;
    // Only items named "stamp" are looked at. The one ending in the project extension is the name;
    // the other is the date.
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)); text && text->objectName() == QStringLiteral("stamp"))
            (text->text().endsWith(QStringLiteral(".tvj")) ? project : date) = text;
    ASSERT_TRUE(project && date);
    EXPECT_EQ(project->position->pixelPosition(), QPointF(4, 4));
    EXPECT_EQ(project->positionAlignment(), Qt::AlignLeft | Qt::AlignTop);
    // The name is drawn in a mid grey (128, 128, 128).
    EXPECT_EQ(project->color(), QColor(0x80, 0x80, 0x80));
    // The date is anchored at (400 - 4, 300 - 4) and aligned to its bottom right corner.
    EXPECT_EQ(date->position->pixelPosition(), QPointF(396, 296));
    EXPECT_EQ(date->positionAlignment(), Qt::AlignRight | Qt::AlignBottom);
}

// The stamp is drawn over the chart as it lies: the project name at (4, 4), and the date wholly
// inside the chart at its corner, also after the chart was resized since the stamp was drawn.
TEST(AnalysisPlot, StampStaysAtTheChartCorners)
{
    AppEnvironment environment;
    const QString name = QStringLiteral("/tmp/walk/demo/demo.tvj");
    const QString stamp = QStringLiteral("16 Dec 2026 08:19:35 UTC");
    // The widths 336 and 700 are narrower and wider than the 500 the stamp is drawn at, so the
    // stamp must follow the resize.
    for (const int width : {336, 700}) {
        QCustomPlot plot;
        PrepareChart(plot);
        SetChartTitle(plot, {QStringLiteral("Histogram of image residuals")});
        plot.xAxis->setLabel(QStringLiteral("Residuals [\u00b5m]"));
        plot.yAxis->setLabel(QStringLiteral("Absolute frequency"));
        plot.xAxis->setRange(-2.5, 2.5);
        plot.yAxis->setRange(0, 24);
        plot.resize(500, 650);
        // The viewport is set along with the size, so the pixel positions of the items are worked
        // out for that size.
        plot.setViewport(QRect(0, 0, 500, 650));
        DrawStamp(plot, name, stamp);
        plot.resize(width, 650);
        plot.setViewport(QRect(0, 0, width, 650));
        plot.replot();
        QCPItemText* project = nullptr;
        QCPItemText* date = nullptr;
        for (int i = 0; i < plot.itemCount(); ++i)
            if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)))
                (text->text() == name ? project : date) = text;
        ASSERT_TRUE(project && date);
        const QRectF nameRect(project->topLeft->pixelPosition(), project->bottomRight->pixelPosition());
        const QRectF dateRect(date->topLeft->pixelPosition(), date->bottomRight->pixelPosition());
        EXPECT_EQ(nameRect.topLeft(), QPointF(4, 4)) << width;
        // The date's whole rectangle must lie inside the chart, not only its anchor.
        EXPECT_TRUE(QRectF(0, 0, width, 650).contains(dateRect)) << width;
        // The date stays anchored 4 pixels in from the corner at the new width: (width - 4, 646).
        EXPECT_EQ(date->position->pixelPosition(), QPointF(width - 4, 650 - 4)) << width;
    }
}

// Each value is read by the program's length reader: an invalid edit shows red text, and the edits
// after it are not read, so they keep the mark they had.
TEST(AnalysisAreaDialog, EditsAreReadInOrderAndKeepTheirMarks)
{
    AppEnvironment environment;
    TEditAreaForm area;
    area.CheckOrder = true;
    area.ShowZ = false;
    area.Area = {1, 2, 0, 5, 6, 0};
    area.AreaUnit = 1;
    area.show();
    // A field counts as marked when its palette's text colour is pure red.
    const auto red = [&area](int edit) { return area.Edit(edit)->palette().color(QPalette::Text) == QColor(Qt::red); };
    QLineEdit* maxY = area.Edit(AreaEditMaxY);
    maxY->clear();
    QTest::keyClicks(maxY, QStringLiteral("x"));
    EXPECT_TRUE(red(AreaEditMaxY));
    EXPECT_FALSE(red(AreaEditMinX));
    // One invalid field is enough to disable OK.
    EXPECT_FALSE(area.OkButton()->isEnabled());
    QLineEdit* minX = area.Edit(AreaEditMinX);
    minX->clear();
    // Min X is read before max Y, so after min X fails, max Y is not read again and keeps its red
    // mark.
    QTest::keyClicks(minX, QStringLiteral("y"));
    EXPECT_TRUE(red(AreaEditMinX));
    EXPECT_TRUE(red(AreaEditMaxY)) << "not read after min X failed: its mark stays";
    minX->clear();
    QTest::keyClicks(minX, QStringLiteral("3"));
    EXPECT_FALSE(red(AreaEditMinX));
    // Min X is valid again, but max Y still holds "x", so it stays red.
    EXPECT_TRUE(red(AreaEditMaxY));
    maxY->clear();
    QTest::keyClicks(maxY, QStringLiteral("7"));
    EXPECT_FALSE(red(AreaEditMaxY));
    // With every field valid again, OK is enabled once more.
    EXPECT_TRUE(area.OkButton()->isEnabled());
}
