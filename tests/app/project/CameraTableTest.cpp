// The camera table: its grid, the saved and copied texts, and a failed save that keeps the old file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "AppTestSupport.h"
#include "CameraTable.h"
#include "MessageForms.h"
#include "ProgramState.h"

namespace {

// Each test starts and ends with a reset program state, so cameras added by one test never reach
// the next; folder is the temporary directory for saved tables.
class CameraTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Camera i (from 0) is named Cam(i+1) with Sx 4000+i and Ck -8.5-i, so the second camera has
    // Sx 4001 and Ck -9.5; Sy and A1 are the same for all.
    void addCameras(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto camera = std::make_unique<TCameraRecord>();
            InitCameraRecord(*camera, 0);
            camera->Camera = QStringLiteral("Cam%1").arg(i + 1);
            camera->Interior.Sx = 4000 + i;
            camera->Interior.Sy = 3000;
            camera->Interior.Ck = -8.5 - i;
            camera->Interior.A1 = -2.5e-5;
            // The record is moved into the project's camera list, which ProjectCameras reads
            // below.
            AddProjectCamera(std::move(camera));
        }
    }

    TempFolder folder;
};

}  // namespace

TEST_F(CameraTableTest, NumbersTakeTheShortestGeneralFormWithTheGivenSeparator)
{
    struct Case {
        double value;
        QChar separator;
        const char* text;
    };
    // Traced through the cases: the separator replaces the decimal point, exponents use a capital
    // E with no plus sign or leading zeros (1e15 gives "1E15"), whole values drop their fraction,
    // and 1/3 keeps 15 significant digits.
    const Case cases[] = {
        {-8.5, u'.', "-8.5"},          {-8.5, u',', "-8,5"},       {0.0, u'.', "0"},
        {0.0001, u'.', "0.0001"},      {-2.5e-5, u'.', "-2.5E-5"}, {1e15, u'.', "1E15"},
        {123456.789, u',', "123456,789"}, {1.0 / 3.0, u'.', "0.333333333333333"},
        {4000.0, u'.', "4000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CameraTableNumber(c.value, c.separator), QLatin1String(c.text)) << c.value;
}

TEST_F(CameraTableTest, ThreeCamerasSaveTwentyLinesOfFourFields)
{
    addCameras(3);
    // Row 0 holds an empty label and the camera names, and each later row holds a label and one
    // value per camera; three cameras give 4 fields per row, and row 7 is the principal distance
    // of each camera.
    const std::vector<QStringList> cells = CameraTableCells(ProjectCameras, u'.');
    ASSERT_EQ(cells.size(), 20u);
    EXPECT_EQ(cells[7], QStringList({QStringLiteral("Principal distance"), QStringLiteral("-8.5"),
                                     QStringLiteral("-9.5"), QStringLiteral("-10.5")}));
    EXPECT_EQ(cells[1][2], QStringLiteral("4001"));
    EXPECT_EQ(cells[11][1], QStringLiteral("-2.5E-5"));
    EXPECT_EQ(cells[19][0], QStringLiteral("Affinity and shear C2"));

    const QString file = folder.file(QStringLiteral("table.txt"));
    // A return of 0 means the write succeeded.
    ASSERT_EQ(WriteCameraTable(file, cells), 0);
    const QString text = QString::fromUtf8(folder.read(QStringLiteral("table.txt")));
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Chopping the final CRLF keeps split from adding an empty last line; each field ends in ';',
    // so the names row ";Cam1;Cam2;Cam3;" starts with the empty label field.
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], QStringLiteral(";Cam1;Cam2;Cam3;"));
    for (const QString& line : lines) {
        EXPECT_EQ(line.count(QLatin1Char(';')), 4) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QLatin1Char(';')));
    }
    EXPECT_EQ(lines[7], QStringLiteral("Principal distance;-8.5;-9.5;-10.5;"));
}

TEST_F(CameraTableTest, TwoCamerasCopyRowsOfThreeTabEndedCellsJoinedByCarriageReturns)
{
    addCameras(2);
    // Cells end with a tab and rows end with a bare CR, so two cameras give 3 tabs per row and no
    // LF anywhere.
    const QString text = CameraTableCopyText(CameraTableCells(ProjectCameras, u'.'));
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    ASSERT_TRUE(text.endsWith(QLatin1Char('\r')));
    const QStringList rows = text.chopped(1).split(QLatin1Char('\r'));
    ASSERT_EQ(rows.size(), 20);
    for (const QString& row : rows) {
        EXPECT_EQ(row.count(QLatin1Char('\t')), 3);
        EXPECT_TRUE(row.endsWith(QLatin1Char('\t')));
    }
    // Row 2 is the Sy row, which has 3000 for both cameras.
    EXPECT_EQ(rows[2], QStringLiteral("Rows\t3000\t3000\t"));
}

TEST_F(CameraTableTest, WithoutCamerasTheLabelsShowWithOneEmptyColumn)
{
    // With no cameras the 20 label rows remain, each with a single empty value cell.
    const std::vector<QStringList> cells = CameraTableCells(ProjectCameras, u'.');
    ASSERT_EQ(cells.size(), 20u);
    for (const QStringList& row : cells) {
        ASSERT_EQ(row.size(), 2);
        EXPECT_TRUE(row[1].isEmpty());
    }
    EXPECT_EQ(cells[1][0], QStringLiteral("Columns"));
}

TEST_F(CameraTableTest, TheWindowShowsTheGridCopiesItAndAFailedSaveKeepsTheOldFile)
{
    AppEnvironment environment;
    addCameras(2);
    TCameraTableForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Camera table"));
    // The names row and the labels column are the fixed row and column, the values the rest.
    QAbstractItemModel* grid = form.StringGrid1->model();
    // The model excludes the names row and the labels column, so 20 by 3 cells become 19 rows and
    // 2 columns; model row 6, column 1 is cells[7][2], the -9.5 of Cam2.
    ASSERT_EQ(grid->rowCount(), 19);
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cam2"));
    EXPECT_EQ(grid->headerData(2, Qt::Vertical).toString(), QStringLiteral("Pixel size x"));
    EXPECT_EQ(grid->index(6, 1).data().toString(), QStringLiteral("-9.5"));
    // Every row name shows whole.
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_GE(form.StringGrid1->verticalHeader()->width(),
                  form.StringGrid1->fontMetrics().horizontalAdvance(grid->headerData(row, Qt::Vertical).toString()))
            << row;

    // This copy button puts the same text on the clipboard that CameraTableCopyText builds from
    // the form's cells.
    form.BitBtn4Click();
    EXPECT_EQ(QApplication::clipboard()->text(), CameraTableCopyText(form.Cells()));

    // Save through the dialog.
    const QString file = folder.file(QStringLiteral("cameras.txt"));
    {
        // The script answers the next file dialog with the chosen path; zero pending shows the
        // dialog was really asked.
        DialogScript dialogs;
        dialogs.Choose(file);
        form.BitBtn2Click();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(QString::fromUtf8(folder.read(QStringLiteral("cameras.txt"))), CameraTableSaveText(form.Cells()));

    // The disk fills up during the next save: the old file stays whole and the user is told.
    ASSERT_TRUE(folder.write(QStringLiteral("cameras.txt"), "old table\r\n"));
    DialogScript dialogs;
    {
        // While limit is in scope, writes are capped at 64 bytes; the 20-line table is longer than
        // that, so the save runs out of room.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(form.SaveTo(file));
    }
    // The old bytes are intact, so the save must not truncate the existing file before its new
    // text is fully written.
    EXPECT_EQ(folder.read(QStringLiteral("cameras.txt")), QByteArray("old table\r\n"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("Error 101 writing file"))) << dialogs.shown.first().toStdString();
}

namespace {

// The texts a user sees in the grid: the header sections in view and the cells in view.
QStringList shownTexts(const QTableView& view)
{
    QStringList texts;
    const QAbstractItemModel* grid = view.model();
    // A hidden header shows no text, so it is skipped.
    for (const QHeaderView* header : {view.horizontalHeader(), view.verticalHeader()}) {
        if (!header->isVisible())
            continue;
        const int count = header->orientation() == Qt::Horizontal ? grid->columnCount() : grid->rowCount();
        const int extent = header->orientation() == Qt::Horizontal ? header->width() : header->height();
        for (int s = 0; s < count; ++s) {
            const int at = header->sectionViewportPosition(s);
            // A section counts as shown if any part of it overlaps [0, extent): one at -10 with
            // size 30 ends at 20 and counts.
            if (at + header->sectionSize(s) > 0 && at < extent)
                texts << grid->headerData(s, header->orientation()).toString();
        }
    }
    const QRect shown = view.viewport()->rect();
    // A cell counts if its visual rectangle meets the viewport, even partly.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (view.visualRect(grid->index(r, c)).intersects(shown))
                texts << grid->index(r, c).data().toString();
    return texts;
}

}  // namespace

TEST_F(CameraTableTest, TheRowNamesAndCameraNamesStayInViewWhileTheValuesScroll)
{
    AppEnvironment environment;
    addCameras(6);
    TCameraTableForm form;
    form.resize(520, 300);
    form.show();
    QTableView& view = *form.StringGrid1;
    QScrollBar* across = view.horizontalScrollBar();
    QScrollBar* down = view.verticalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "six cameras do not fit beside each other";
    ASSERT_GT(down->maximum(), 0) << "twenty rows do not fit below each other";
    struct Case {
        int across, down;
        const char* camera;  // the camera whose column is in view
        const char* label;   // a row name whose row is in view
    };
    // At each corner of the scroll range, the camera at that edge must be in view in the names
    // header and the row at that edge in the labels header.
    const Case cases[] = {
        {0, 0, "Cam1", "Columns"},
        {across->maximum(), 0, "Cam6", "Columns"},
        {0, down->maximum(), "Cam1", "Affinity and shear C2"},
        {across->maximum(), down->maximum(), "Cam6", "Affinity and shear C2"},
    };
    for (const Case& c : cases) {
        across->setValue(c.across);
        down->setValue(c.down);
        // Processing events lets the view lay out the scrolled positions before shownTexts reads
        // them.
        QApplication::processEvents();
        const QStringList texts = shownTexts(view);
        EXPECT_TRUE(texts.contains(QLatin1String(c.camera))) << c.across << " " << c.down;
        EXPECT_TRUE(texts.contains(QLatin1String(c.label))) << c.across << " " << c.down;
    }
}
