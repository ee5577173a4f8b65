// The chart properties dialog opened from the table window's chart: Test shows the edited title at
// once, an unreadable axis edit applies nothing, a series click opens the data page on that series,
// and Accept writes the series style into its attached record.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest/QTest>

#include <qcustomplot.h>

#include "AppTestSupport.h"
#include "CanvasDrawing.h"
#include "ChartAdapter.h"
#include "DiagramOptionsForm.h"
#include "Settings.h"
#include "TableDiagForm.h"

namespace {
QPushButton* diagramOptionsButton(QDialog& dialog, const QString& caption)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

void fillDiagramOptionsTable(TTableDiagForm& form)
{
    form.ClearTable(0, 0);
    form.AddColumn(-1, 1, 1, 0xFF, QStringLiteral("Radius")).SetData(1, {0, 1, 2, 3});
    form.AddColumn(-1, 1, 2, 0xFF, QStringLiteral("dr1")).SetData(1, {0, -0.1, -0.3, -0.6});
    form.AddColumn(-1, 1, 2, 0x8000, QStringLiteral("dr2")).SetData(1, {0, 0.1, 0.2, 0.2});
    form.SetChartTitles(QStringLiteral("Distortion"), QStringLiteral("Radius [mm]"), QStringLiteral("dr [mm]"));
    form.ShowTable();
}
// A point series "7" of three points drawn with the style record, as the analyses attach theirs.
ChartSeriesData styledPoints(PointStyleRecord& style)
{
    ChartSeriesData points;
    points.Style.Kind = ChartSeriesKind::Point;
    points.Style.Identifier = QStringLiteral("7");
    points.Style.SymbolVisible = true;
    points.Style.PointStyleRef = &style;
    points.X = {1, 2, 3};
    points.Y = {1, 4, 9};
    return points;
}

}  // namespace

TEST(DiagramOptionsForm, TestShowsTheEditedTitleAndKeepsTheDialogOpen)
{
    AppEnvironment environment;
    TTableDiagForm table;
    fillDiagramOptionsTable(table);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QCustomPlot& chart = *table.Chart();

    DialogScript dialogs;
    bool stillOpen = false;
    QStringList titleWhileOpen;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TDiagramOptionsForm*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Pages()->currentIndex(), 0);
        auto* title = dialog.findChild<QPlainTextEdit*>();
        ASSERT_TRUE(title);
        EXPECT_EQ(title->toPlainText(), QStringLiteral("Distortion"));
        title->setPlainText(QStringLiteral("Lens\nCamera: A"));
        diagramOptionsButton(dialog, QStringLiteral("Test"))->click();
        stillOpen = dialog.isVisible();
        titleWhileOpen = ChartTitle(chart);
        diagramOptionsButton(dialog, QStringLiteral("Close"))->click();
    });
    ShowChartProperties(chart, 0, -1, nullptr);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(titleWhileOpen, (QStringList{QStringLiteral("Lens"), QStringLiteral("Camera: A")}));
    // Close keeps what Test applied.
    EXPECT_EQ(ChartTitle(chart), titleWhileOpen);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(DiagramOptionsForm, AxisClickOpensTheAxisAndAnUnreadableEditAppliesNothing)
{
    AppEnvironment environment;
    TTableDiagForm table;
    fillDiagramOptionsTable(table);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QCustomPlot& chart = *table.Chart();
    const QCPRange before = chart.yAxis->range();

    DialogScript dialogs;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TDiagramOptionsForm*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Pages()->currentIndex(), 1);
        EXPECT_EQ(form->State().CurrentAxisIndex, ChartAxisLeft);
        auto* title = dialog.findChild<QLineEdit*>(QStringLiteral("AxisTitle"));
        auto* minimum = dialog.findChild<QLineEdit*>(QStringLiteral("Minimum"));
        ASSERT_TRUE(title && minimum);
        EXPECT_EQ(title->text(), QStringLiteral("dr [mm]"));
        minimum->setText(QStringLiteral("ten"));
        title->setText(QStringLiteral("changed"));
        EXPECT_FALSE(form->Test());
        // Another axis is refused while the edit does not read.
        for (QAbstractButton* radio : dialog.findChildren<QAbstractButton*>())
            if (radio->text() == QStringLiteral("Bottom axis (X)"))
                radio->click();
        EXPECT_EQ(form->State().CurrentAxisIndex, ChartAxisLeft);
    });
    // A click on the left axis' labels.
    const QRect rect = chart.axisRect()->rect();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(rect.left() - 3, rect.center().y()));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(chart.yAxis->label(), QStringLiteral("dr [mm]"));
    EXPECT_EQ(chart.yAxis->range(), before);
}

// The series a caller names is the one the series page edits, whichever page the dialog opens on (the
// analysis window's Properties opens the first page with the chart's first series).
TEST(DiagramOptionsForm, SeriesPageAppliesToTheClickedSeriesAndAcceptStoresItsStyle)
{
    for (const int page : {2, 0}) {
        SCOPED_TRACE(page);
        AppEnvironment environment;
        QCustomPlot chart;
        PrepareChart(chart);
        chart.resize(400, 300);
        PointStyleRecord style;
        const ChartSeriesData points = styledPoints(style);
        ChartSeriesData other = points;
        other.Style.Identifier = QStringLiteral("8");
        other.Style.PointStyleRef = nullptr;
        AddChartSeries(chart, other);
        QCPAbstractPlottable* target = AddChartSeries(chart, points);

        DialogScript dialogs;
        dialogs.Then([&](QDialog& dialog) {
            auto* form = qobject_cast<TDiagramOptionsForm*>(&dialog);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->Pages()->currentIndex(), page);
            auto* list = dialog.findChild<QListWidget*>();
            ASSERT_TRUE(list);
            ASSERT_EQ(list->count(), 2);
            ASSERT_TRUE(list->currentItem());
            EXPECT_EQ(list->currentItem()->text(), QStringLiteral("7"));
            EXPECT_TRUE(list->currentItem()->isSelected());
            EXPECT_EQ(form->State().SelectedSeries, 1);
            auto* size = dialog.findChild<QSpinBox*>(QStringLiteral("SymbolSize"));
            ASSERT_TRUE(size);
            EXPECT_EQ(size->value(), 5);
            size->setValue(13);
            EXPECT_TRUE(form->Accept());
            diagramOptionsButton(dialog, QStringLiteral("Close"))->click();
        });
        ShowChartProperties(chart, page, -1, target);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(style.Size, 13);
        EXPECT_EQ(style.Show, 1);
        EXPECT_EQ(ReadSeriesRecord(*target).SymbolSize, 13);
        EXPECT_EQ(ReadSeriesRecord(*chart.plottable(0)).SymbolSize, 5);
    }
}

// With no row chosen in the series list (the user un-chose it) Test and Accept leave every series and its
// style record as they were; the axes and title still apply.
TEST(DiagramOptionsForm, NoSeriesRowChosenAppliesNoSeriesPage)
{
    AppEnvironment environment;
    QCustomPlot chart;
    PrepareChart(chart);
    chart.resize(400, 300);
    PointStyleRecord style;
    style.Size = 5;
    QCPAbstractPlottable* target = AddChartSeries(chart, styledPoints(style));

    DialogScript dialogs;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TDiagramOptionsForm*>(&dialog);
        ASSERT_TRUE(form);
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_TRUE(list && list->currentItem());
        list->clearSelection();  // what a click below the rows does
        auto* size = dialog.findChild<QSpinBox*>(QStringLiteral("SymbolSize"));
        ASSERT_TRUE(size);
        size->setValue(13);
        EXPECT_TRUE(form->Accept());
        diagramOptionsButton(dialog, QStringLiteral("Close"))->click();
    });
    ShowChartProperties(chart, 2, -1, target);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(style.Size, 5);
    EXPECT_EQ(ReadSeriesRecord(*target).SymbolSize, 5);
}

// The symbol list shows each of the nine symbol styles as the program draws its points, at size 11.
TEST(DiagramOptionsForm, SymbolStylesAreDrawnAsTheProgramDrawsItsPoints)
{
    AppEnvironment environment;
    TDiagramOptionsForm form;
    QComboBox* symbols = form.SymbolStyleCombo();
    ASSERT_TRUE(symbols);
    ASSERT_EQ(symbols->count(), 9);
    for (std::uint8_t style = 0; style < 9; ++style) {
        SCOPED_TRACE(int(style));
        QPixmap expected(16, 16);
        expected.fill(Qt::white);
        {
            TCanvas canvas(&expected);
            canvas.Brush.Style = bsClear;
            DrawPointSymbol(canvas, 7, 7, 0, 5, style);
        }
        const QImage shown = symbols->itemIcon(style).pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, expected.toImage().convertToFormat(QImage::Format_RGB32));
    }
}
