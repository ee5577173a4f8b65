// The table and diagram window filled as its callers do (clear, columns with data, titles, show):
// grid, statistics, copy and export texts, the diagram's series and the column panel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest/QTest>

#include <memory>

#include <qcustomplot.h>

#include "AppTestSupport.h"
#include "ChartAdapter.h"
#include "FrameRegistry.h"
#include "Histograms.h"
#include "MainServices.h"
#include "TMainForm.h"
#include "TableDiagForm.h"
#include "TestSupport.h"

namespace {
using TableDiagHost = TDetachedMainServices;

// The colour histogram as the image information frame fills it.
void fillTableDiagHistogram(TTableDiagForm& form)
{
    // ClearTable empties the table before the columns go in; each AddColumn takes the index (-1
    // appends), a kind that SetData repeats as its first argument, the chart role (2 shows as "Y"
    // in the column panel), the colour and the title.
    form.ClearTable(0, 0);
    // Intensity is the x column here; colours keep red in the low byte, so 0xFF is red and
    // 0xFF0000 blue, as the pen checks below confirm.
    form.AddColumn(-1, 0, 1, 0xFF, QStringLiteral("Intensity")).SetData(0, {0, 1, 2, 3});
    form.AddColumn(-1, 0, 2, 0xFF, QStringLiteral("Red")).SetData(0, {1, 2, 3, 4});
    form.AddColumn(-1, 0, 2, 0x8000, QStringLiteral("Green")).SetData(0, {0, 0, 8, 0});
    // Blue has only two values, which caps every series at two points and starts its statistics
    // rows earlier than the other columns'.
    form.AddColumn(-1, 0, 2, 0xFF0000, QStringLiteral("Blue")).SetData(0, {5, 6});
    form.ShowLines = true;
    form.ShowPoints = false;
    form.SetChartTitles(QStringLiteral("Histogram"), QStringLiteral("Intensity"), QStringLiteral("Absolute frequency"));
    form.ShowTable();
}

// Only visible graphs are collected, so the counts and indices in the tests ignore any graph the
// chart keeps hidden.
std::vector<QCPGraph*> tableDiagVisibleGraphs(QCustomPlot& chart)
{
    std::vector<QCPGraph*> graphs;
    for (int i = 0; i < chart.graphCount(); ++i)
        if (chart.graph(i)->visible())
            graphs.push_back(chart.graph(i));
    return graphs;
}

// Returns the first radio button whose text matches exactly, spaces included, or nullptr; callers
// click the result directly, so every caption they pass must exist in the panel.
QRadioButton* tableDiagRoleButton(QFrame& panel, const QString& caption)
{
    for (QRadioButton* button : panel.findChildren<QRadioButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}
}  // namespace

TEST(TableDiagForm, FilledByTheFiveCallsShowsGridStatisticsAndSeries)
{
    AppEnvironment environment;
    RegisterTableDiagDialog();
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TTableDiagForm"));
    ASSERT_TRUE(factory);
    TableDiagHost host;
    // The factory builds the dialog from the host with no parent; the unique_ptr owns it and
    // deletes it when the test ends.
    std::unique_ptr<QDialog> dialog((*factory)(host, nullptr));
    auto* form = qobject_cast<TTableDiagForm*>(dialog.get());
    ASSERT_TRUE(form);
    // The dialog the factory built is the one TableDiagWindow reports.
    EXPECT_EQ(TableDiagWindow(), form);
    EXPECT_EQ(form->windowTitle(), "Table");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);

    fillTableDiagHistogram(*form);
    // ShowTable shows the window, so the checks wait until it is exposed before reading grid and
    // chart.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    // Grid: header row, 4 values, one empty row and four statistics rows (the header is the view's).
    QAbstractItemModel* grid = form->Grid()->model();
    // The longest column gives 4 value rows, then one empty row and the Min., Max., Mean and
    // St.dev. rows: 4 + 1 + 4 = 9.
    ASSERT_EQ(grid->rowCount(), 9);
    ASSERT_EQ(grid->columnCount(), 5);
    // Column 3 is Green because column 0 holds the row numbers.
    EXPECT_EQ(grid->headerData(3, Qt::Horizontal).toString(), "Green");
    EXPECT_EQ(grid->index(3, 0).data().toString(), "4");
    EXPECT_EQ(grid->index(5, 0).data().toString(), "Min.");
    EXPECT_EQ(grid->index(7, 2).data().toString(), "2.5");      // mean of Red
    // The deviation divides by n: Red's squared deviations 2.25, 0.25, 0.25 and 2.25 sum to 5, and
    // 5 / 4 = 1.25, whose root is 1.118.
    EXPECT_EQ(grid->index(8, 2).data().toString().left(5), "1.118");
    EXPECT_EQ(grid->index(3, 4).data().toString(), "5");        // Blue: min after its own two values
    // Blue holds 5 and 6 in rows 0 and 1 and leaves row 2 empty. Min. 5 follows in row 3, then
    // Max. 6, Mean 5.5 and St.dev. 0.5 in row 6.
    EXPECT_EQ(grid->index(6, 4).data().toString(), "0.5");

    // Diagram: three series, as long as the shortest column, in the columns' colours.
    QCustomPlot& chart = *form->Chart();
    std::vector<QCPGraph*> graphs = tableDiagVisibleGraphs(chart);
    // Intensity supplies x, so only Red, Green and Blue become series.
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_EQ(graphs[0]->name(), "Red");
    // 0x8000 with red in the low byte is a green of 0x80.
    EXPECT_EQ(graphs[1]->pen().color(), QColor(0, 0x80, 0));
    EXPECT_EQ(graphs[2]->pen().color(), QColor(0, 0, 0xFF));
    EXPECT_EQ(graphs[1]->lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(graphs[1]->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // Green has four values but Blue only two, so every series is cut to two points; key 1 is
    // Intensity's second value.
    ASSERT_EQ(graphs[1]->data()->size(), 2);
    EXPECT_EQ(graphs[1]->data()->at(1)->key, 1);
    EXPECT_EQ(graphs[2]->data()->at(1)->value, 6);
    EXPECT_EQ(chart.legend->itemCount(), 3);
    // The title is the text element in the first row of the plot layout.
    auto* title = qobject_cast<QCPTextElement*>(chart.plotLayout()->element(0, 0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Histogram");
    EXPECT_EQ(chart.xAxis->label(), "Intensity");
    EXPECT_EQ(chart.yAxis->label(), "Absolute frequency");

    form->CopyGrid();
    const QString copied = QApplication::clipboard()->text();
    // Every cell, the last one too, is followed by a tab, and each row ends in a bare CR: first
    // the captions, then row number 1 with each column's first value.
    EXPECT_TRUE(copied.startsWith("No.\tIntensity\tRed\tGreen\tBlue\t\r1\t0\t1\t0\t5\t\r")) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith("\t\t\r"));  // Blue's statistics ended earlier
    // The caption row plus the nine grid rows gives ten CRs.
    EXPECT_EQ(copied.count(QLatin1Char('\r')), 10);

    form->CopyChart();
    const QImage picture = QApplication::clipboard()->image();
    ASSERT_FALSE(picture.isNull());
    // The copied picture is rendered on white; pixel (1, 1) samples the background.
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::white));

    TempFolder folder;
    ASSERT_TRUE(form->ExportTable(folder.file("histogram.txt")));
    const QStringList lines = ReadLines(folder.file("histogram.txt"));
    // Ten CR LF lines, the last one ended too.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[10], "");
    // Export separates cells with semicolons where the copy uses tabs.
    EXPECT_EQ(lines[0], "No.;Intensity;Red;Green;Blue;");
    // Grid row r becomes export line r + 1. Min. is grid row 5, where Blue's column already holds
    // its mean 5.5 because its statistics start two rows earlier.
    EXPECT_EQ(lines[6], "Min.;0;1;0;5.5;");
    // A target inside a folder that does not exist makes ExportTable return false.
    EXPECT_FALSE(form->ExportTable(folder.file("missing/histogram.txt")));
}

// "&Copy" on the chart puts it on white onto the clipboard; the diagram on screen keeps the
// background chosen in its properties.
TEST(TableDiagForm, CopyingTheChartKeepsItsBackgroundOnScreen)
{
    AppEnvironment environment;
    TTableDiagForm form;
    fillTableDiagHistogram(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCustomPlot& chart = *form.Chart();
    ChartRecord record = ReadChartRecord(chart);
    record.Background = 0x00FFFF;  // yellow
    ApplyChartRecord(chart, record, false);
    const QColor yellow(0xFF, 0xFF, 0);
    // The screen must show yellow before copying; otherwise the later check could not tell a kept
    // background from a reset one.
    ASSERT_EQ(chart.toPixmap().toImage().pixelColor(1, 1), yellow);
    form.CopyChart();
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(1, 1), QColor(Qt::white));
    // After a replot, both the screen and the stored record still carry yellow, so the white used
    // for copying does not stick.
    chart.replot();
    EXPECT_EQ(chart.toPixmap().toImage().pixelColor(1, 1), yellow);
    EXPECT_EQ(ReadChartRecord(chart).Background, 0x00FFFFu);
}

TEST(TableDiagForm, ColumnPanelChangesRolesAndColoursOfTheDiagram)
{
    AppEnvironment environment;
    TTableDiagForm form;
    fillTableDiagHistogram(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QFrame& panel = *form.ColumnPanel();

    // A header click outside the columns only hides the panel.
    form.HeaderClicked(7, QPoint(10, 10));
    // Header 7 lies past the five columns 0 to 4, so the panel stays hidden and no column is
    // selected.
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(form.SelectedColumn(), nullptr);

    form.HeaderClicked(3, QPoint(10, 10));
    ASSERT_TRUE(panel.isVisible());
    // SelectedColumn points at the model's own column object, as the pointer comparison requires.
    ASSERT_EQ(form.SelectedColumn(), &form.Model().Column(3));
    // Green was added with role 2, which the panel shows as "Y".
    EXPECT_TRUE(tableDiagRoleButton(panel, "Y")->isChecked());
    // "[  ]" clears the column's role and hides the panel; Green drops out, leaving Red and Blue.
    QTest::mouseClick(tableDiagRoleButton(panel, "[  ]"), Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    std::vector<QCPGraph*> graphs = tableDiagVisibleGraphs(*form.Chart());
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_EQ(graphs[1]->name(), "Blue");

    // "X" on a later column takes over the x values; the grid is not refilled.
    form.HeaderClicked(4, QPoint(10, 10));
    // Intensity and Blue are now both x, and the later Blue wins; Red is left as the only y column
    // and gets Blue's 5 and 6 as keys.
    QTest::mouseClick(tableDiagRoleButton(panel, "X"), Qt::LeftButton);
    graphs = tableDiagVisibleGraphs(*form.Chart());
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_EQ(graphs[0]->name(), "Red");
    EXPECT_EQ(graphs[0]->data()->at(0)->key, 5);

    form.HeaderClicked(2, QPoint(10, 10));
    // 0x00FF00 is green in either byte order, so the pen must be pure green.
    form.SetSelectedColor(0x00FF00);
    EXPECT_EQ(tableDiagVisibleGraphs(*form.Chart())[0]->pen().color(), QColor(0, 0xFF, 0));

    // Without a y column the diagram is empty; "Close" hides and showing again refills.
    form.HeaderClicked(2, QPoint(10, 10));
    // Red was the last y column; with none left, no graph is plotted.
    QTest::mouseClick(tableDiagRoleButton(panel, "[  ]"), Qt::LeftButton);
    EXPECT_TRUE(tableDiagVisibleGraphs(*form.Chart()).empty());
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->text() == "Close")
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The second argument 1 puts the number column in the x role, which is why the single added
    // column can still be plotted.
    form.ClearTable(0, 1);
    form.AddColumn(-1, 0, 2, 0x808080, QStringLiteral("Intensity")).SetData(0, {2.7, -2.7, 9});
    // Showing the form again rebuilds grid and chart from the new columns.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Grid()->model()->index(2, 0).data().toString(), "3");
    // The grid keeps 2.7 even though the chart truncates it.
    EXPECT_EQ(form.Grid()->model()->index(0, 1).data().toString(), "2.7");
    graphs = tableDiagVisibleGraphs(*form.Chart());
    ASSERT_EQ(graphs.size(), 1u);
    ASSERT_EQ(graphs[0]->data()->size(), 3);
    // Sorted by key: row numbers 1..3 as x, integers plotted truncated.
    EXPECT_EQ(graphs[0]->data()->at(0)->value, 2);
    // Truncation goes toward zero: -2.7 becomes -2, not -3.
    EXPECT_EQ(graphs[0]->data()->at(1)->value, -2);
}

TEST(TableDiagForm, HistogramOfGreyColourAndPalettePictures)
{
    AppEnvironment environment;
    TTableDiagForm form;
    HistogramRecord histogram{};
    // Counts are kept per channel: channel 0 feeds the grey picture and channel 2 the Blue series
    // below.
    histogram[0].Counts[10] = 7;
    histogram[2].Counts[255] = 3;

    // The last argument picks the picture kind: 1 grey, 3 colour, 0 palette, as the three calls
    // show.
    ShowHistogramTable(form, histogram, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The three columns are row numbers, intensities and grey counts.
    ASSERT_EQ(form.Model().ColumnCount(), 3);
    EXPECT_EQ(form.Model().Column(2).Title, "Grey value");
    // MaxValue is the largest count, the 7 at intensity 10.
    EXPECT_EQ(form.Model().Column(2).MaxValue, 7);
    std::vector<QCPGraph*> graphs = tableDiagVisibleGraphs(*form.Chart());
    ASSERT_EQ(graphs.size(), 1u);
    // There is one point for each intensity from 0 to 255.
    ASSERT_EQ(graphs[0]->data()->size(), 256);
    EXPECT_EQ(graphs[0]->data()->at(10)->value, 7);
    EXPECT_EQ(form.Chart()->yAxis->label(), "Absolute frequency");

    // Reusing the same form leaves exactly the three colour series visible.
    ShowHistogramTable(form, histogram, 3);
    graphs = tableDiagVisibleGraphs(*form.Chart());
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_EQ(graphs[2]->name(), "Blue");
    EXPECT_EQ(graphs[2]->data()->at(255)->value, 3);

    // A palette picture: only the intensities, nothing plotted.
    ShowHistogramTable(form, histogram, 0);
    // Only the number and intensity columns remain, and neither is plotted.
    EXPECT_EQ(form.Model().ColumnCount(), 2);
    EXPECT_TRUE(tableDiagVisibleGraphs(*form.Chart()).empty());
}

TEST(TableDiagForm, ColourProfileOfGreyAndColourBitmaps)
{
    AppEnvironment environment;
    TTableDiagForm form;
    // Samples are blue, green, red.
    const std::vector<std::array<std::uint8_t, 3>> samples = {{1, 2, 3}, {10, 20, 30}, {100, 200, 250}};

    ShowProfileTable(form, samples, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.Model().ColumnCount(), 3);
    EXPECT_EQ(form.Model().Column(1).Title, "Position");
    // The grey profile takes the third byte of each sample, the red one: 3, 30 and 250.
    EXPECT_EQ(form.Model().Column(2).Values, (DataVector{3, 30, 250}));
    EXPECT_EQ(form.Chart()->xAxis->label(), "Position");

    ShowProfileTable(form, samples, 3);
    std::vector<QCPGraph*> graphs = tableDiagVisibleGraphs(*form.Chart());
    ASSERT_EQ(graphs.size(), 3u);
    // Red comes first, from each sample's third byte. Blue comes last, from the first byte, 100 at
    // key 2, since positions count from 0.
    EXPECT_EQ(graphs[0]->name(), "Red");
    EXPECT_EQ(graphs[0]->data()->at(2)->value, 250);
    EXPECT_EQ(graphs[2]->data()->at(2)->value, 100);
    EXPECT_EQ(graphs[2]->data()->at(2)->key, 2);
}

TEST(TableDiagForm, WindowsMenuShowsTheOneKeptWindow)
{
    AppEnvironment environment;
    DialogScript dialogs;
    dialogs.SignIn();
    {
        // This main form is built before RegisterTableDiagDialog, and the block destroys it before
        // registration.
        TMainForm main(QStringList{QStringLiteral("tevo")});
        main.show();
        // Hidden until the window is registered.
        EXPECT_FALSE(main.Command(QStringLiteral("FensterDiagramm1"))->isVisible());
    }
    RegisterTableDiagDialog();
    TMainForm main(QStringList{QStringLiteral("tevo")});
    main.show();
    // Once the dialog is registered, a new main form shows the command.
    QAction* item = main.Command(QStringLiteral("FensterDiagramm1"));
    ASSERT_TRUE(item->isVisible());
    item->trigger();
    TTableDiagForm* table = TableDiagWindow();
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isVisible());
    // The window is created with the main form as its parent.
    EXPECT_EQ(table->parentWidget(), &main);
    table->hide();
    item->trigger();
    // Triggering the command again shows the same window rather than creating another.
    EXPECT_EQ(TableDiagWindow(), table);
    EXPECT_TRUE(table->isVisible());
}

// One popup serves grid and diagram: "&Export" writes the table, so it is offered on the grid and
// greyed on the diagram; "&Copy" and "Properties" work on both.
TEST(TableDiagForm, ExportIsOfferedOnTheGridOnly)
{
    AppEnvironment environment;
    TTableDiagForm form;
    fillTableDiagHistogram(form);
    // The form owns one QMenu, which serves both chart and grid.
    QMenu* popup = form.findChild<QMenu*>();
    ASSERT_TRUE(popup);
    struct Case {
        const char* name;
        QWidget* source;
        bool exportEnabled;
    };
    // The chart runs again after the grid to prove that Export enabled on the grid does not carry
    // over to the chart's popup.
    for (const Case& c : {Case{"chart", form.Chart(), false}, Case{"grid", form.Grid(), true},
                          Case{"chart again", form.Chart(), false}}) {
        SCOPED_TRACE(c.name);
        // Emitting the signal directly runs the form's handler without a real right click.
        emit c.source->customContextMenuRequested(QPoint(5, 5));
        QStringList entries;
        // The flag starts opposite to the expected state, so a missing "&Export" entry fails the
        // check.
        bool exportEnabled = !c.exportEnabled;
        for (QAction* a : popup->actions()) {
            entries << a->text();
            if (a->text() == QStringLiteral("&Export"))
                exportEnabled = a->isEnabled();
            else
                EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
        // The popup is hidden before the next case opens it again.
        popup->hide();
        EXPECT_EQ(entries, (QStringList{"&Copy", "&Export", "Properties"}));
        EXPECT_EQ(exportEnabled, c.exportEnabled);
    }
    form.close();
}
