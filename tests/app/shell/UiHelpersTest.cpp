/*
 * Tests the shell's UI helpers: sorting list columns by kind, choosing entries by number through
 * the number dialog, reordering points by list rows, and starting the manual, PDF documents and
 * web pages. They also cover storing object points, file search and version stamps, and drawing
 * grids, colour scales and collapsible group boxes. No dialog waits for a user: a modal hook
 * receives each dialog as it opens and answers or closes it, and the fixture's program starter
 * records each command line in started instead of running it. Tests that open the manual or
 * documents therefore compare started with the collected message texts.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest/QTest>

#include "../core_ui/DialogTestSupport.h"
#include "Bodies.h"
#include "FilterPointsForm.h"
#include "ImageRecord.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "MessageForms.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "StartScreen.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "UiHelpers.h"

#include <algorithm>

namespace {

class UiHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStartScreenForms();
        // Every launch is recorded as one list, program first and its arguments after, and
        // reported as started without running a process.
        SetProgramStarter([this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return true;
        });
    }
    void TearDown() override
    {
        SetModalHook({});
        SetProgramStarter({});
        ResetStartScreenForms();
        ResetMessageForms();
        ResetFormatSettings();
        ResetProgramState();
    }
    // Answers the number dialog with the entry and the button.
    static void answerNumbers(QDialog& dialog, const QString& entry, bool ok)
    {
        // The hook passes a plain QDialog, and the cast relies on the open dialog being the number
        // dialog. BitBtn1 answers OK and BitBtn2 Cancel, which the selectors return as mrOK and
        // mrCancel.
        auto& form = static_cast<TDecodeNumbersForm&>(dialog);
        form.Edit1->setText(entry);
        (ok ? form.BitBtn1 : form.BitBtn2)->click();
    }

    // Command lines handed to the program starter, in call order; empty until something is
    // started.
    QList<QStringList> started;
};

QTreeWidget* makeView(const QList<QStringList>& rows)
{
    auto* view = new QTreeWidget;
    // The column count comes from the first row; with no rows, value(0) is empty and the view has
    // no columns.
    view->setColumnCount(static_cast<int>(rows.value(0).size()));
    // Multi-selection lets several rows be selected at once, as the selection modes need.
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const QStringList& row : rows) {
        auto* item = new QTreeWidgetItem(view, row);
        // Every row gets an unchecked box in column 0, so check states can be read and compared.
        item->setCheckState(0, Qt::Unchecked);
    }
    return view;
}

QStringList column(const QTreeWidget& view, int c)
{
    QStringList texts;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        texts << view.topLevelItem(i)->text(c);
    return texts;
}

QListWidget* makeCheckList(const QStringList& texts, const QList<bool>& checked = {})
{
    auto* box = new QListWidget;
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QListWidgetItem(texts[i], box);
        // value(i) is false past the end of checked, so a short or empty list leaves the remaining
        // items unchecked.
        item->setCheckState(checked.value(i) ? Qt::Checked : Qt::Unchecked);
    }
    return box;
}

QList<bool> checks(const QListWidget& box)
{
    QList<bool> result;
    for (int i = 0; i < box.count(); ++i)
        result << (box.item(i)->checkState() == Qt::Checked);
    return result;
}

}  // namespace

// ---- Sorting -----------------------------------------------------------------------------------

TEST(SortTexts, KindsCompareTheirValues)
{
    struct Case {
        int kind;
        int sign;
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {0, 1, "b", "a", 0},      {1, 1, "2", "10", -1},      {1, -1, "2", "10", 1},    {2, 1, "1,5", "1.25", 1},
        {4, 1, "abc", "ABD", -1}, {4, 1, "Abc", "aBC", 0},    {5, 1, "3", "12", -1},    {1, 0, "2", "10", 0},
        // Texts that are no values go last in both directions.
        {1, 1, "x", "10", 1},     {1, -1, "x", "10", 1},      {5, 1, "3", "n/a", -1},   {5, -1, "3", "n/a", -1},
        {2, 1, "", "zz", 0},      {3, 1, "no date", "01.01.2020", 1},
    };
    // Dates of kind 3 are read with the day-first format set here; the settings are global, hence
    // the reset afterwards.
    SetSystemFormatSettings({QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:mm:ss")});
    // Kind 0 never compares. Kind 1 compares numbers (2 before 10); sign -1 turns the result round
    // and sign 0 gives 0. Kind 2 reads a comma as the decimal mark, so 1,5 comes after 1.25. Kind
    // 4 ignores case, and kind 5 compares system numbers. A text that is no value goes after a
    // value whatever the sign, and two such texts are equal.
    for (const Case& c : cases)
        EXPECT_EQ(CompareSortTexts(c.kind, c.sign, QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.kind << " " << c.a << " " << c.b;
    ResetFormatSettings();
}

TEST_F(UiHelpersTest, ColumnClicksSortDatesUpThenDownAndKeepChecks)
{
    SetSystemFormatSettings({QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:mm:ss")});
    std::unique_ptr<QTreeWidget> view(makeView({{"1", "01.02.2021"}, {"2", "15.01.2021"}, {"3", "none"},
                                                {"4", "31.12.2020 23:00:00"}}));
    view->topLevelItem(1)->setCheckState(0, Qt::Checked);
    view->topLevelItem(1)->setSelected(true);
    // The sign of the tag is the direction of the next click; tag 3 marks a date column that sorts
    // upward.
    SetColumnTag(view.get(), 1, 3);
    TListViewSorter& sorter = ListViewSorter();

    // Upward by date and time gives row 4 (31.12.2020 23:00), then 15.01.2021, then 01.02.2021,
    // then the row without a date. The tag is then negated to -3 so that the next click goes down,
    // and the checked, selected row "2" keeps both states.
    sorter.ColumnClick(view.get(), 1);
    EXPECT_EQ(column(*view, 0), QStringList({"4", "2", "1", "3"}));
    EXPECT_EQ(sorter.SortKind, 3);
    EXPECT_EQ(sorter.SortSign, 1);
    EXPECT_EQ(ColumnTag(view.get(), 1), -3);
    EXPECT_EQ(view->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(view->topLevelItem(1)->isSelected());

    sorter.ColumnClick(view.get(), 1);
    EXPECT_EQ(column(*view, 0), QStringList({"1", "2", "4", "3"}));  // the row without a date stays last

    SetColumnTag(view.get(), 0, 0);
    sorter.ColumnClick(view.get(), 0);
    EXPECT_EQ(column(*view, 0), QStringList({"1", "2", "4", "3"}));  // tag 0 leaves the order
}

// A column of the system's numbers (kind 5) reads with the system's conversion: a text that is no
// number is refused with the conversion error, the order and the column's direction stay.
TEST(SortTexts, SystemNumbersRefuseATextThatIsNoNumber)
{
    struct Case {
        int kind;
        QStringList texts;
        const char* error;
    } cases[] = {
        {5, {"3", "n/a", "x"}, "'n/a' is not a valid floating point value"},
        {-5, {"", "3"}, "'' is not a valid floating point value"},
        {5, {"3", "12"}, ""},
        {5, {"n/a"}, ""},  // one row is never compared
        {2, {"3", "n/a"}, ""},
        {1, {"x", "2"}, ""},
    };
    // Either sign of kind 5 reports the first text that fails to convert, "n/a" rather than the
    // later "x". A single row is never compared, so it reports nothing, and kinds 1 and 2 report
    // no error for such texts.
    for (const Case& c : cases)
        EXPECT_EQ(SortConversionError(c.kind, c.texts), QLatin1String(c.error))
            << c.kind << " " << c.texts.join(',').toStdString();
}

TEST_F(UiHelpersTest, SystemNumberColumnWithATextReportsTheConversionError)
{
    std::unique_ptr<QTreeWidget> view(makeView({{"a", "n/a"}, {"b", "12"}, {"c", "3"}}));
    SetColumnTag(view.get(), 1, -5);
    QStringList reported;
    ScopedModalHook hook([&](QDialog& dialog) {
        // Each message box's lines are joined and kept, then the box is closed with OK so that the
        // sort call returns.
        reported << static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char(' '));
        dialog.done(mrOK);
    });
    // With "n/a" in a kind 5 column the error is shown once, the rows keep their order and the tag
    // stays -5.
    ListViewSorter().ColumnClick(view.get(), 1);
    EXPECT_EQ(reported, QStringList{"'n/a' is not a valid floating point value"});
    EXPECT_EQ(column(*view, 0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(ColumnTag(view.get(), 1), -5);

    view->topLevelItem(0)->setText(1, QStringLiteral("7"));
    // Once every text converts, tag -5 sorts downward (12, 7, 3) and the tag becomes 5; hook.runs
    // stays 1, so no second message appeared.
    ListViewSorter().ColumnClick(view.get(), 1);
    EXPECT_EQ(column(*view, 0), QStringList({"b", "a", "c"}));
    EXPECT_EQ(ColumnTag(view.get(), 1), 5);
    EXPECT_EQ(hook.runs, 1);
}

// ---- Selection by number -----------------------------------------------------------------------

TEST(NumberSelection, AllWinsOverNoneAndNumbersMarkTheirFirstEntry)
{
    const QStringList entries{"1", "3", "5", "3"};
    struct Case {
        const char* text;
        PointNumberArray numbers;
        std::vector<bool> marks;
    } cases[] = {
        {"all", {}, {true, true, true, true}},
        {"1,2 ALL none", {1, 2}, {true, true, true, true}},
        {"None", {}, {false, false, false, false}},
        {"3,7", {3, 7}, {false, true, false, false}},
        {"", {}, {false, false, false, false}},
    };
    // The word "all" in any case wins even beside "none", and "None" alone unmarks everything. A
    // number marks only the first entry equal to it: 3 marks index 1 but not the second "3" at
    // index 3, and 7 has no entry.
    for (const Case& c : cases)
        EXPECT_EQ(NumberSelectionMarks(QString::fromLatin1(c.text), c.numbers, entries), c.marks) << c.text;
}

TEST_F(UiHelpersTest, ListViewNumbersCheckSelectOrBoth)
{
    // From the expectations, mode 0 sets checks, 1 sets the selection, 2 does both and 3 neither.
    // In the check modes the answer replaces the old checks, so "5", checked before, ends
    // unchecked, and the view's updates must be on again afterwards.
    for (int mode : {0, 1, 2, 3}) {
        std::unique_ptr<QTreeWidget> view(makeView({{"1"}, {"3"}, {"5"}}));
        view->topLevelItem(2)->setCheckState(0, Qt::Checked);
        ScopedModalHook hook([](QDialog& dialog) { answerNumbers(dialog, QStringLiteral("3,7"), true); });
        EXPECT_EQ(SelectListViewNumbers(view.get(), mode), mrOK);
        const bool checks = mode == 0 || mode == 2;
        const bool selects = mode == 1 || mode == 2;
        EXPECT_EQ(view->topLevelItem(1)->checkState(0) == Qt::Checked, checks) << mode;
        EXPECT_EQ(view->topLevelItem(2)->checkState(0) == Qt::Checked, !checks) << mode;
        EXPECT_EQ(view->topLevelItem(1)->isSelected(), selects) << mode;
        EXPECT_TRUE(view->updatesEnabled());
    }
    // A null view opens no dialog and returns 0.
    EXPECT_EQ(SelectListViewNumbers(nullptr, 0), 0);
}

TEST_F(UiHelpersTest, CheckListAndListBoxNumbersAndCancel)
{
    std::unique_ptr<QListWidget> box(makeCheckList({"1", "3", "5"}, {true, false, false}));
    {
        ScopedModalHook hook([](QDialog& dialog) { answerNumbers(dialog, QStringLiteral("aLl"), true); });
        EXPECT_EQ(SelectCheckListNumbers(box.get()), mrOK);
    }
    // The entry "aLl" shows that the word is matched regardless of case.
    EXPECT_EQ(checks(*box), QList<bool>({true, true, true}));
    {
        ScopedModalHook hook([](QDialog& dialog) { answerNumbers(dialog, QStringLiteral("5"), false); });
        // Cancel returns mrCancel and changes no check, but NumberText still keeps the entry "5",
        // which the next dialog offers again.
        EXPECT_EQ(SelectCheckListNumbers(box.get()), mrCancel);
    }
    EXPECT_EQ(checks(*box), QList<bool>({true, true, true}));
    EXPECT_EQ(DecodeNumbersForm().NumberText, QStringLiteral("5"));  // kept after Cancel

    box->setSelectionMode(QAbstractItemView::MultiSelection);
    InstallNumberSelectors();
    {
        QString shown;
        ScopedModalHook hook([&](QDialog& dialog) {
            shown = static_cast<TDecodeNumbersForm&>(dialog).Edit1->text();
            answerNumbers(dialog, QStringLiteral("1,5"), true);
        });
        // The entry "1,5" selects the items with those texts and leaves "3" unselected.
        EXPECT_EQ(SelectListBoxNumbers(box.get()), mrOK);
        EXPECT_EQ(shown, QStringLiteral("5"));  // the last entry is offered again
    }
    EXPECT_TRUE(box->item(0)->isSelected());
    EXPECT_FALSE(box->item(1)->isSelected());
    EXPECT_TRUE(box->item(2)->isSelected());
}

// The number dialog opens at its list, but wholly on the screen, also for a list at a screen edge.
TEST_F(UiHelpersTest, NumberDialogAtAListStaysOnTheScreen)
{
    // The available screen area bounds every placement checked below.
    const QRect area = AvailableScreenArea(nullptr);
    ASSERT_FALSE(area.isEmpty());
    struct Case {
        const char* what;
        QPoint window;  // the list's window, in the screen's corner named
    } cases[] = {{"left edge", area.topLeft() + QPoint(0, 40)},
                 {"right edge", QPoint(area.right() - 150, area.top() + 40)},
                 {"bottom edge", QPoint(area.left() + 200, area.bottom() - 60)}};
    // Each case puts a 150×60 window against one edge of the area, so a dialog placed right at its
    // list would cross that edge unless it is moved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setGeometry(QRect(c.window, QSize(150, 60)));
        // box is declared after window and so is destroyed first, leaving its parent; in the other
        // order window would delete box and the unique_ptr would delete it again.
        std::unique_ptr<QListWidget> box(makeCheckList({"1", "3"}));
        box->setParent(&window);
        box->setGeometry(10, 10, 130, 40);
        window.show();
        // Waiting for exposure gives the window its real screen position before the dialog is
        // placed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QRect placed;
        {
            ScopedModalHook hook([&placed](QDialog& dialog) {
                placed = dialog.frameGeometry();
                answerNumbers(dialog, QStringLiteral("3"), true);
            });
            EXPECT_EQ(SelectCheckListNumbers(box.get()), mrOK);
        }
        EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                           << placed.height();
        // The entry "3" checks only the second item.
        EXPECT_EQ(checks(*box), QList<bool>({false, true}));
    }
}

TEST_F(UiHelpersTest, CheckedItemsMatchByExactText)
{
    std::unique_ptr<QListWidget> source(makeCheckList({"A", "b", "C"}, {true, true, false}));
    std::unique_ptr<QListWidget> target(makeCheckList({"a", "A", "C"}, {false, false, true}));
    // Items match by exact text with case counted: source "A" checks target "A" but not "a", and
    // target "C" is unchecked because source "C" is. Source items without a partner are unchecked,
    // as "b" shows.
    MatchCheckedItems(source.get(), target.get());
    EXPECT_EQ(checks(*target), QList<bool>({false, true, false}));
    EXPECT_EQ(checks(*source), QList<bool>({true, false, false}));  // "b" has no partner

    // As traced, mode 5 turns each check round, from {false, true, false} to {true, false, true},
    // and mode 1 then checks every item.
    SetAllChecked(target.get(), 5);
    EXPECT_EQ(checks(*target), QList<bool>({true, false, true}));
    SetAllChecked(target.get(), 1);
    EXPECT_EQ(checks(*target), QList<bool>({true, true, true}));

    std::unique_ptr<QTreeWidget> from(makeView({{"10"}, {"11"}, {"12"}}));
    std::unique_ptr<QTreeWidget> to(makeView({{"12"}, {"10"}}));
    from->topLevelItem(0)->setCheckState(0, Qt::Checked);
    from->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The count is the number of checked items that found a partner, here only "10"; "11", checked
    // without a partner, is unchecked in the source.
    EXPECT_EQ(MatchCheckedListItems(from.get(), to.get()), 1);
    EXPECT_EQ(to->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(from->topLevelItem(1)->checkState(0), Qt::Unchecked);
}

// ---- Point order -------------------------------------------------------------------------------

TEST_F(UiHelpersTest, PointArrayFollowsTheRowsAndStopsAtARowThatIsNoNumber)
{
    auto numbers = [](const XYcoordinates& points) {
        std::vector<int> result;
        for (const ImagePointRecord& p : points)
            result.push_back(p.PointNumber);
        return result;
    };
    // Four records numbered 5, 7, 9 and 11, each with X ten times its number, so moved records can
    // be recognised.
    XYcoordinates points(4);
    const int initial[] = {5, 7, 9, 11};
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].PointNumber = initial[i];
        points[i].X = initial[i] * 10.0;
    }
    // Success returns an empty text.
    EXPECT_TRUE(ReorderPointsByRows({"11", "5", "9", "7"}, points).isEmpty());
    EXPECT_EQ(numbers(points), (std::vector<int>{11, 5, 9, 7}));
    EXPECT_DOUBLE_EQ(points[0].X, 110.0);  // whole records move

    // The conversion error at the row "x": the row before it is taken, the rows after it are not.
    EXPECT_EQ(ReorderPointsByRows({"7", "x", "11", "5"}, points), "'x' is not a valid integer value");
    // Only row "7" was applied before the error: 7 and 11 traded places, turning {11, 5, 9, 7}
    // into {7, 5, 9, 11}.
    EXPECT_EQ(numbers(points), (std::vector<int>{7, 5, 9, 11}));
    // From {7, 5, 9, 11} the row "9" trades 9 with 7, the other rows already match, and the fifth
    // row has no record to move.
    EXPECT_TRUE(ReorderPointsByRows({"9", "5", "7", "11", "extra"}, points).isEmpty());  // rows beyond the array
    EXPECT_EQ(numbers(points), (std::vector<int>{9, 5, 7, 11}));

    std::unique_ptr<QTreeWidget> view(makeView({{"9"}, {"7"}, {"11"}, {"5"}}));
    XYZcoordinates objectPoints(4);
    for (size_t i = 0; i < objectPoints.size(); ++i)
        objectPoints[i].PointNumber = initial[i];
    QStringList reported;
    ScopedModalHook hook([&](QDialog& dialog) {
        reported << static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char(' '));
        dialog.done(mrOK);
    });
    // The view's rows 9, 7, 11, 5 order the object points; every row converts, so no message
    // appears.
    ReorderObjectPoints(view.get(), &objectPoints);
    EXPECT_EQ(objectPoints[0].PointNumber, 9);
    EXPECT_EQ(objectPoints[3].PointNumber, 5);
    EXPECT_TRUE(reported.isEmpty());
    view->topLevelItem(2)->setText(0, QStringLiteral("P11"));
    // The row "P11" fails to convert, and its error is shown in a message box.
    ReorderImagePoints(view.get(), &points);
    EXPECT_EQ(reported, QStringList{"'P11' is not a valid integer value"});
    // A null view or a null array returns without a message, so hook.runs stays 1.
    ReorderObjectPoints(nullptr, &objectPoints);
    ReorderImagePoints(view.get(), nullptr);
    EXPECT_EQ(hook.runs, 1);
}

// ---- Manual, documents and web -----------------------------------------------------------------

TEST(Manual, KeywordsNameTheirDestinations)
{
    struct Case {
        const char* keyword;
        const char* destination;
    } cases[] = {{"7", "Fehler_7"}, {"", ""}, {"#Intro", "Intro"}, {"Fenster_Residuen", "Fenster_Residuen"}};
    // A bare number becomes the prefixed destination shown, a leading '#' is dropped, and any
    // other keyword is used as it stands; an empty keyword gives an empty destination.
    for (const Case& c : cases)
        EXPECT_EQ(ManualDestination(QString::fromLatin1(c.keyword)), QString::fromLatin1(c.destination)) << c.keyword;
}

TEST(Manual, EachReaderIsStartedAtTheDestinationInItsOwnForm)
{
    const QString document = QStringLiteral("/a b/Tevomanual.pdf");
    struct Case {
        const char* reader;
        const char* keyword;
        QStringList arguments;
    } cases[] = {
        {"/usr/bin/evince", "7", {"--named-dest=Fehler_7", document}},
        {"/usr/bin/atril", "Fenster_Residuen", {"--named-dest=Fenster_Residuen", document}},
        {"/usr/bin/xreader", "", {document}},
        {"/usr/bin/okular", "#Intro", {document + "#Intro"}},
        {"/usr/bin/okular", "", {document}},
        {"/usr/bin/firefox-esr", "7", {"file:///a%20b/Tevomanual.pdf#nameddest=Fehler_7"}},
        {"/usr/bin/chromium", "", {"file:///a%20b/Tevomanual.pdf"}},
        {"/opt/Adobe/bin/acroread", "7",
         {"/A", "pagemode=bookmarks&toolbar=1&statusbar=1&zoom=100&nameddest=Fehler_7", document}},
        {"C:/Adobe/AcroRd32.exe", "", {"/A", "pagemode=bookmarks&toolbar=1&statusbar=1&zoom=100", document}},
        {"/usr/bin/xpdf", "7", {document, "+Fehler_7"}},
        {"/usr/bin/xpdf", "", {document}},
        // Readers that take only a page get the destination's page, when it is known.
        {"/usr/bin/mupdf", "7", {document, "37"}},
        {"/usr/bin/mupdf-gl", "#Intro", {document, "37"}},
        {"/usr/bin/qpdfview", "7", {document + "#37"}},
        {"/usr/bin/zathura", "7", {"--page=37", document}},
        // Readers that take no destination still open the manual.
        {"/usr/bin/xdg-open", "Schalterleisten", {document}},
    };
    // Readers are told apart by program file name. Readers with a named-destination option get it
    // before the document, fragment readers get document#name, and browser programs get a file URL
    // with the blank encoded and a nameddest fragment. The /A readers get an option string with
    // nameddest appended, and one reader takes +name after the document. Page-only readers get
    // page 37 in their own form. An empty keyword gives only the document, or for /A readers the
    // option string without nameddest.
    for (const Case& c : cases)
        EXPECT_EQ(ManualArguments(QString::fromLatin1(c.reader), QString::fromLatin1(c.keyword), document, 37),
                  c.arguments)
            << c.reader << " " << c.keyword;
    // Without the page a page reader opens the document at its start.
    for (const char* reader : {"/usr/bin/mupdf", "/usr/bin/qpdfview", "/usr/bin/zathura"})
        EXPECT_EQ(ManualArguments(QString::fromLatin1(reader), QStringLiteral("7"), document), QStringList{document})
            << reader;
}

// A reader set as a command line (the desktop entry's Exec line, a sandboxed reader, a program behind
// env) keeps its own arguments and gets the destination beside the document in the form of the
// reader it starts; nothing goes through a shell.
TEST(Manual, CommandLineReadersGetTheDestinationBesideTheDocument)
{
    TempFolder temp;
    const QString document = QStringLiteral("/a b/Tevomanual.pdf");
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    // env must be found on the path, because one setting starts the reader through it.
    ASSERT_FALSE(env.isEmpty());
    // The readers are paths created in the temporary folder; only their file names decide the
    // argument form.
    const QString evince = temp.writeProgram(QStringLiteral("evince"));
    const QString okular = temp.writeProgram(QStringLiteral("okular"));
    const QString qpdfview = temp.writeProgram(QStringLiteral("qpdfview"));
    const QString mupdf = temp.writeProgram(QStringLiteral("mupdf"));
    const QString xpdf = temp.writeProgram(QStringLiteral("xpdf"));
    const QString flatpak = temp.writeProgram(QStringLiteral("flatpak"));
    const QString other = temp.writeProgram(QStringLiteral("reader"));
    struct Case {
        QString setting;
        QStringList arguments;  // after the program
    } cases[] = {
        {evince + " --fullscreen %U", {"--fullscreen", "--named-dest=Fehler_7", document}},
        {okular + " --unique %u", {"--unique", document + "#Fehler_7"}},
        {qpdfview + " --unique %F", {"--unique", document + "#37"}},
        {mupdf + " -r 96 %f", {"-r", "96", document, "37"}},
        {xpdf + " -fullscreen %f", {"-fullscreen", document, "+Fehler_7"}},
        {flatpak + " run org.gnome.Evince @@ %f @@",
         {"run", "org.gnome.Evince", "--named-dest=Fehler_7", "@@", document, "@@"}},
        {flatpak + " run com.example.mupdf @@u %f @@ --no-fork", {"run", "com.example.mupdf", "@@u", document, "@@", "37", "--no-fork"}},
        {env + " LANG=C " + okular + " %f", {"LANG=C", okular, document + "#Fehler_7"}},
        {other + " --single %f", {"--single", document}},
    };
    // Each setting is parsed into a program and its own arguments, with the %U, %u, %F or %f field
    // replaced by the document. The destination takes the named reader's form: an option before
    // the document, a fragment on it or a page after it. In a sandbox run line the app id's reader
    // decides: a name option goes before the opening "@@", a page after the closing one and before
    // any later options. After env and its assignments, the program named next decides the form,
    // and an unknown reader gets only the document.
    for (const Case& c : cases) {
        TProgramCommand command;
        ASSERT_TRUE(ParseProgramCommand(c.setting, command)) << c.setting.toStdString();
        // A setting that carries arguments is not Bare.
        ASSERT_FALSE(command.Bare) << c.setting.toStdString();
        EXPECT_EQ(ManualCommandArguments(command, QStringLiteral("7"), document, 37), c.arguments)
            << c.setting.toStdString();
    }
}

TEST_F(UiHelpersTest, ManualWithoutLanguageTagIsOpenedFromAFolderWithABlank)
{
    TempFolder temp;
    // The folder name holds a blank, and the first folder listed does not exist.
    QDir().mkpath(temp.file(QStringLiteral("help files")));
    temp.write(QStringLiteral("help files/Tevomanual.pdf"), "%PDF-1.4\n");
    ApplicationSettings.PDFreader = temp.writeProgram(QStringLiteral("evince"));
    const QStringList folders{temp.file(QStringLiteral("elsewhere")), temp.file(QStringLiteral("help files"))};

    // The requested manual carries a language tag that no folder holds. The untagged file in the
    // second folder is opened instead, its path passed as one argument with the blank intact.
    OpenManualAtIn(QStringLiteral("Tevomanual.EN.pdf"), QStringLiteral("7"), folders);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], QStringList({ApplicationSettings.PDFreader, QStringLiteral("--named-dest=Fehler_7"),
                                       temp.file(QStringLiteral("help files/Tevomanual.pdf"))}));
}

// mupdf, as the desktop picks it (named alone) or written as a command line in the options, opens
// the manual at the page the file beside it gives for the destination; evince there at the name.
TEST_F(UiHelpersTest, APageReaderOpensTheManualAtTheDestinationsPage)
{
    TempFolder temp;
    temp.write(QStringLiteral("Tevomanual.EN.pdf"), "%PDF-1.4\n");
    const QString manual = temp.file(QStringLiteral("Tevomanual.EN.pdf"));
    // The .pages file beside the manual maps destinations to pages, one per CRLF line, including
    // one UTF-8 name.
    temp.write(QStringLiteral("Tevomanual.EN.pages"), "Fehler=80\r\nFehler_7=81\r\nHilfe_\xc3\x9c" "bungen=12\r\n");
    const QString mupdf = temp.writeProgram(QStringLiteral("mupdf"));
    const QString evince = temp.writeProgram(QStringLiteral("evince"));
    const QStringList folders{temp.path()};
    struct Case {
        QString reader;
        const char* keyword;
        QStringList started;
    } cases[] = {
        {mupdf, "7", {mupdf, manual, "81"}},
        {mupdf, "Hilfe_\xc3\x9c" "bungen", {mupdf, manual, "12"}},
        {mupdf, "Nowhere", {mupdf, manual}},
        {mupdf + " %f", "7", {mupdf, manual, "81"}},
        {evince + " --preview %f", "7", {evince, "--preview", "--named-dest=Fehler_7", manual}},
    };
    // Keyword "7" resolves to the destination listed with page 81, and the UTF-8 keyword to 12. An
    // unknown keyword finds no page, so only the manual is passed. A %f command line for the page
    // reader starts the same as its bare name, while the named-destination reader keeps its
    // --preview option and gets no page.
    for (const Case& c : cases) {
        started.clear();
        ApplicationSettings.PDFreader = c.reader;
        OpenManualAtIn(QStringLiteral("Tevomanual.EN.pdf"), QString::fromUtf8(c.keyword), folders);
        ASSERT_EQ(started.size(), 1) << c.reader.toStdString();
        EXPECT_EQ(started[0], c.started) << c.reader.toStdString() << " " << c.keyword;
    }
}

TEST_F(UiHelpersTest, ManualAndDocumentFailuresAreReportedAndStartNothing)
{
    TempFolder temp;
    QStringList messages;
    // Each message's lines are joined with '|' and the box is rejected, so the calls return; the
    // texts are checked at the end.
    ScopedModalHook hook([&](QDialog& dialog) {
        messages << static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char('|'));
        dialog.reject();
    });
    ApplicationSettings.PDFreader = temp.file(QStringLiteral("no reader"));
    // A reader path that does not exist is reported before any manual is looked for.
    OpenManualAtIn(QStringLiteral("Tevomanual.EN.pdf"), QString(), {temp.path()});
    ApplicationSettings.PDFreader = temp.writeProgram(QStringLiteral("reader"));
    // With an existing reader but no manual in the folder, the message names the untagged file
    // name.
    OpenManualAtIn(QStringLiteral("Tevomanual.EN.pdf"), QString(), {temp.path()});
    // A missing document is reported as not found.
    OpenPdfDocument(temp.file(QStringLiteral("missing.pdf")));
    temp.write(QStringLiteral("teach.doc"), "x");
    temp.write(QStringLiteral("teach.pdf"), "%PDF-1.4\n");
    // A .doc with a .pdf of the same base name beside it is opened as that PDF, the only command
    // started.
    OpenPdfDocument(temp.file(QStringLiteral("teach.doc")));

    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("No program found for displaying help file")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("Help file not found")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("Tevomanual.pdf")));
    EXPECT_TRUE(messages[2].contains(QStringLiteral("File could not be found")));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], QStringList({ApplicationSettings.PDFreader, temp.file(QStringLiteral("teach.pdf"))}));
}

// A reader found as a command (env, flatpak, ...) gets its whole argument list with the document as
// one argument; only PDF documents are handed to it, and a reader that is no program is refused.
TEST_F(UiHelpersTest, ReaderCommandsGetThePdfAsOneArgumentAndNothingElse)
{
    TempFolder temp;
    QStringList messages;
    ScopedModalHook hook([&](QDialog& dialog) {
        messages << static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char('|'));
        dialog.reject();
    });
    QDir().mkpath(temp.file(QStringLiteral("work sheets")));
    const QString reader = temp.writeProgram(QStringLiteral("reader"));
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    ASSERT_FALSE(env.isEmpty());
    const QString sheet = temp.file(QStringLiteral("work sheets/sheet 1.pdf"));
    temp.write(QStringLiteral("work sheets/sheet 1.pdf"), "%PDF-1.4\n");
    temp.write(QStringLiteral("Tevomanual.pdf"), "%PDF-1.4\n");
    // A worksheet named by an exercise file that is in truth a program.
    const QString script = temp.writeProgram(QStringLiteral("work sheets/run.pdf"));

    // The reader is a command line: env with an assignment, then the reader program and the %f
    // field.
    ApplicationSettings.PDFreader = env + QStringLiteral(" LANG=C ") + reader + QStringLiteral(" %f");
    ASSERT_TRUE(ProgramExists(ApplicationSettings.PDFreader));
    // The worksheet and the manual are each passed as a single argument after the command's own
    // words, blanks included. The manual gets no destination because the command's reader is not
    // one the destination forms name.
    OpenPdfDocument(sheet);
    OpenManualAtIn(QStringLiteral("Tevomanual.EN.pdf"), QStringLiteral("7"), {temp.path()});
    // The file named run.pdf is refused with the not-a-PDF message, so the check goes beyond the
    // file name.
    OpenPdfDocument(script);
    const QList<QStringList> expected{{env, QStringLiteral("LANG=C"), reader, sheet},
                                      {env, QStringLiteral("LANG=C"), reader, temp.file(QStringLiteral("Tevomanual.pdf"))}};
    EXPECT_EQ(started, expected);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("The file is not a PDF document:|") + script);

    // Readers that are no program, or a shell, start nothing.
    started.clear();
    messages.clear();
    // Every setting here fails ProgramExists: a plain file, a shell, env with no program after it,
    // and a shell command line.
    for (const QString& setting : {QStringLiteral("/etc/passwd"), QStringLiteral("/bin/sh"), env,
                                   QStringLiteral("sh -c \"cat \\\"\\$1\\\"\" sh %f")}) {
        ApplicationSettings.PDFreader = setting;
        EXPECT_FALSE(ProgramExists(setting)) << setting.toStdString();
        OpenPdfDocument(sheet);
        OpenManualAtIn(QStringLiteral("Tevomanual.EN.pdf"), QString(), {temp.path()});
    }
    EXPECT_TRUE(started.isEmpty());
    // Each setting is reported twice, once for the document and once for the manual, so four
    // settings give eight messages and nothing is started.
    EXPECT_EQ(messages, QStringList(8, QStringLiteral("No program found for displaying help file")));
}

TEST_F(UiHelpersTest, WebPagesOnlyOverHttpInTheBrowser)
{
    TempFolder temp;
    // With no browser setting nothing opens, and false is returned.
    EXPECT_FALSE(OpenWebPage(QStringLiteral("https://example.org/")));  // no browser
    ApplicationSettings.Browser = temp.writeProgram(QStringLiteral("browser"));
    // Once a browser exists, these four addresses are still refused: a file URL, a script URL, an
    // option-like text and an http address without a host.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "-remote x", "http://"})
        EXPECT_FALSE(OpenWebPage(QString::fromLatin1(address))) << address;
    EXPECT_TRUE(OpenWebPage(QStringLiteral("http://example.org/a?b=c d")));
    // The site is opened in the same browser, the second command recorded, with the product site
    // as its first argument.
    OpenWebSite();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1].value(1), ProductWebSite());
    EXPECT_TRUE(ProductWebSite().contains(QStringLiteral("/tevo/index.php?l=en")));
}

namespace {

// Stands in for the system's browser: records every address the desktop is asked to open.
class SystemBrowser : public QObject {
    Q_OBJECT
public:
    SystemBrowser()
    {
        // Registers this object as the desktop's handler for both schemes, so a
        // QDesktopServices::openUrl call for them lands in open. The handler is looked up by name
        // and must stay a slot.
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~SystemBrowser() override
    {
        // Unregistering hands both schemes back to the desktop for later tests.
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QStringList asked;
public slots:
    void open(const QUrl& url) { asked << url.toString(); }
};

}  // namespace

TEST_F(UiHelpersTest, WithoutTheBrowserProgramNothingStartsAndTheUserIsTold)
{
    SystemBrowser system;
    QStringList messages;
    ScopedModalHook hook([&](QDialog& dialog) {
        messages << static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char('|'));
        dialog.reject();
    });
    TempFolder temp;
    // No browser program in the settings, or one that is not there: the system's is not asked.
    for (const QString& browser : {QString(), temp.file(QStringLiteral("gone"))}) {
        // An empty setting and a path that does not exist both count as no browser.
        ApplicationSettings.Browser = browser;
        EXPECT_FALSE(OpenWebSite());
        EXPECT_FALSE(OpenWebPageOrSay(QStringLiteral("https://example.org/sheet.html")));
    }
    EXPECT_FALSE(OpenWebPageOrSay(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(system.asked.isEmpty()) << system.asked.join(QLatin1Char(' ')).toStdString();
    // Two messages per browser setting and one for the file address make five; the first names the
    // product site and the last the refused address. Neither the starter nor the desktop handler
    // was used, so the user's browser program is the only way out.
    EXPECT_EQ(messages.size(), 5);
    EXPECT_EQ(messages.value(0), QStringLiteral("No web browser found to open ") + ProductWebSite());
    EXPECT_EQ(messages.value(4), QStringLiteral("No web browser found to open file:///etc/passwd"));
}

// ---- Object points -----------------------------------------------------------------------------

TEST_F(UiHelpersTest, StoreObjectPointAsksBeforeOverwriting)
{
    TBodyRecord body;
    ObjectPointRecord point;
    point.PointNumber = 4;
    point.X = 1;
    // Without a body nothing is stored and -1 is returned; the first store creates the point list
    // and returns 0 without asking.
    EXPECT_EQ(StoreObjectPoint(nullptr, point, true), -1);
    EXPECT_EQ(StoreObjectPoint(&body, point, false), 0);  // the list is made, no question
    ASSERT_NE(body.Points, nullptr);

    point.X = 2;
    int answer = mrNo;
    QString question;
    ScopedModalHook hook([&](QDialog& dialog) {
        question = static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char(' '));
        dialog.done(answer);
    });
    // Storing number 4 again asks the overwrite question: No keeps X at 1, and Yes below writes 2.
    EXPECT_EQ(StoreObjectPoint(&body, point, false), 0);
    EXPECT_EQ(question, QStringLiteral("Overwrite point4?"));
    EXPECT_DOUBLE_EQ(body.Points->Points[0].X, 1.0);

    answer = mrYes;
    EXPECT_EQ(StoreObjectPoint(&body, point, false), 0);
    EXPECT_DOUBLE_EQ(body.Points->Points[0].X, 2.0);

    point.X = 3;
    // With force the point is overwritten without a question, leaving hook.runs at 2.
    EXPECT_EQ(StoreObjectPoint(&body, point, true), 0);
    EXPECT_DOUBLE_EQ(body.Points->Points[0].X, 3.0);
    EXPECT_EQ(hook.runs, 2);  // force asks nothing
    point.PointNumber = 5;
    // A new number is added without a question and returns 1, one more than point 4's 0.
    EXPECT_EQ(StoreObjectPoint(&body, point, false), 1);
}

TEST_F(UiHelpersTest, TheOverwriteQuestionKeepsThePointOnReturn)
{
    TBodyRecord body;
    ObjectPointRecord point;
    point.PointNumber = 4;
    point.X = 1;
    StoreObjectPoint(&body, point, false);
    point.X = 2;
    QString byDefault;
    ScopedModalHook hook([&](QDialog& dialog) {
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->isDefault())
                byDefault = button->text();
        // Return goes to the focused widget, or to the dialog if none has focus, as a user's key
        // press would.
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
    });
    EXPECT_EQ(StoreObjectPoint(&body, point, false), 0);
    EXPECT_EQ(hook.runs, 1);
    // No is the default button, so Return answers No and the point keeps X = 1.
    EXPECT_EQ(byDefault, QStringLiteral("&No"));
    EXPECT_DOUBLE_EQ(body.Points->Points[0].X, 1.0);
}

// ---- Files and version -------------------------------------------------------------------------

TEST(FileSearch, RecursesWithFoldersAndCountsRejectedFiles)
{
    TempFolder temp;
    QDir().mkpath(temp.file(QStringLiteral("sub/deeper")));
    // Only a.tvj and sub/d.tvj hold the filter text, in different case; b.TVJ has the mask's
    // extension in capitals, and c.txt holds the text but has another extension.
    temp.write(QStringLiteral("a.tvj"), "Camera=x\n");
    temp.write(QStringLiteral("b.TVJ"), "nothing\n");
    temp.write(QStringLiteral("c.txt"), "Camera\n");
    temp.write(QStringLiteral("sub/d.tvj"), "camera y\n");
    temp.write(QStringLiteral("sub/deeper/e.tvj"), "none\n");

    FileSearchResults results(1);
    FileFilterRecord none;
    // With all three flags false the search stays in the top folder. It matches a.tvj and b.TVJ
    // regardless of case, appends their bare names after the entry already there, and returns 2.
    EXPECT_EQ(SearchFiles(temp.path(), QStringLiteral("*.tvj"), results, false, false, false, none), 2);
    ASSERT_EQ(results.size(), 3u);  // appended to what was there
    EXPECT_EQ(results[1].Name, QStringLiteral("a.tvj"));

    FileFilterRecord filter;
    filter.Active = true;
    filter.Text = QStringLiteral("camera");
    const QDateTime now = QDateTime::currentDateTime();
    // A window of one day either side of now takes in the files written just before.
    filter.DateFrom = EncodeDateTime(now.date().addDays(-1), now.time());
    filter.DateTo = EncodeDateTime(now.date().addDays(1), now.time());
    // With the flags set the search descends into sub and sub/deeper, replaces the earlier results
    // and gives full paths. All four .tvj files are counted, but only the two holding "camera" in
    // any case are kept.
    EXPECT_EQ(SearchFiles(temp.path(), QStringLiteral("*.tvj"), results, true, true, true, filter), 4);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Name, temp.path() + QStringLiteral("/a.tvj"));
    EXPECT_EQ(results[1].Name, temp.path() + QStringLiteral("/sub/d.tvj"));
    EXPECT_GT(results[0].Size, 0);

    // An empty date window keeps no file, though all four are still counted.
    filter.DateTo = filter.DateFrom;
    EXPECT_EQ(SearchFiles(temp.path(), QStringLiteral("*.tvj"), results, true, true, true, filter), 4);
    EXPECT_TRUE(results.empty());
    // An empty folder name finds nothing and returns 0.
    EXPECT_EQ(SearchFiles(QString(), QStringLiteral("*"), results, true, true, true, none), 0);
}

TEST(FileVersion, StampOfAFileAndOfTheProgram)
{
    TempFolder temp;
    // A bare marker before the stamp, and the stamp across the first read piece's end.
    QByteArray bytes(QByteArray(FileVersionMarker) + '\0' + QByteArray((1 << 20) - 30, 'x'));
    bytes += QByteArray(FileVersionMarker) + "3.1.0.12" + '\0' + "tail";
    temp.write(QStringLiteral("program"), bytes);
    int major = -1;
    int minor = -1;
    QString text;
    // The stamp's first two fields give major 3 and minor 1.
    EXPECT_TRUE(GetFileVersionText(temp.file(QStringLiteral("program")), major, minor, text));
    EXPECT_EQ(text, QStringLiteral("3.1.0.12"));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 1);

    // The string literal ends at its embedded NUL, so this file ends right after "3.1" with no
    // terminator, and reading the stamp is expected to fail.
    temp.write(QStringLiteral("plain"), QByteArray(FileVersionMarker) + "3.1\0");
    major = minor = -1;
    text.clear();
    EXPECT_FALSE(GetFileVersionText(temp.file(QStringLiteral("plain")), major, minor, text));
    EXPECT_FALSE(GetFileVersionText(temp.file(QStringLiteral("none")), major, minor, text));
    // A failed read leaves text empty and major at -1, the values set before.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(major, -1);

    // An empty file name yields the program's own version text.
    EXPECT_TRUE(GetFileVersionText(QString(), major, minor, text));
    EXPECT_EQ(text, QStringLiteral(TEVO_VERSION_TEXT));
}

// ---- Grids, colour scales and group boxes ------------------------------------------------------

TEST(MatrixGrid, CellsHoldTheFormattedElements)
{
    Matrix3x3 m;
    // Element (i, j) holds 10i + j + 0.125, so m(2, 3) is 23.125.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m(i, j) = i * 10 + j + 0.125;
    QTableWidget grid(3, 3);
    ShowMatrixInGrid(m, &grid, 8, 2);
    ASSERT_NE(grid.item(1, 2), nullptr);
    // The matrix counts from 1 and the grid from 0, so element (2, 3) lands in row 1, column 2,
    // formatted with width 8 and 2 decimals.
    EXPECT_EQ(grid.item(1, 2)->text(), FloatToText(8, 2, 23.125));
    EXPECT_EQ(grid.item(2, 0)->text(), FloatToText(8, 2, 31.125));
    EXPECT_EQ(grid.item(0, 1)->text().size(), 8);
}

TEST(ColorScale, EachKindHasItsOwnRangeUnitAndLimit)
{
    ResetSettings();
    LayoutParameters layout = LayoutSettings;
    layout.ImageMinError = 0.001;
    layout.ImageMaxError = 0.01;
    layout.ResidualLimit = 0.005;
    layout.DecimalsImage = 4;
    layout.MetricUnitsImage = 1;
    layout.ObjectMinError = 0;
    layout.ObjectMaxError = 100;
    layout.ObjectResidualLimit = 50;
    layout.DecimalsObject = 1;
    layout.MetricUnitsObject = 2;
    layout.DeformationMinError = 1;
    layout.DeformationMaxError = 2;
    layout.DeformationLimit = 1.5;
    // The image kind takes the layout's image fields and the deformation kind its deformation
    // fields; the object fields are set too, but neither result may show them.
    const TResidualScaleStyle image = ResidualScaleStyle(ResidualKind::Image, layout);
    EXPECT_DOUBLE_EQ(image.MaxError, 0.01);
    EXPECT_DOUBLE_EQ(image.Limit, 0.005);
    EXPECT_EQ(image.Decimals, 4);
    EXPECT_EQ(image.Unit, 1);
    const TResidualScaleStyle deformation = ResidualScaleStyle(ResidualKind::Deformation, layout);
    EXPECT_DOUBLE_EQ(deformation.Limit, 1.5);
    EXPECT_EQ(deformation.Unit, 2);
    ResetSettings();
}

TEST(ColorScale, RampThresholdAndMarkerFollowTheLimit)
{
    ResetSettings();
    LayoutSettings.ColorMap = cmTwoColours;
    LayoutSettings.ColorLeft = ComposeColor(0, 255, 0);
    LayoutSettings.ColorRight = ComposeColor(0, 0, 255);
    TResidualScaleStyle style{0, 10, 5, 1, 1};
    QImage ramp(256, 4, QImage::Format_RGB32);
    QImage labels(256, 20, QImage::Format_RGB32);
    // The label box is filled with its own colour (the frame's background), not white.
    const QColor box(212, 208, 200);
    // With the two-colour map, the ramp shows the left colour below the limit's position and the
    // right colour above it. Limit 5 in 0 to 10 splits the 256 pixels near the middle, so x = 126
    // has the left colour and x = 129 the right.
    DrawColorScale(&ramp, &labels, style, box);
    EXPECT_EQ(ramp.pixelColor(10, 3), QColor(0, 255, 0));
    EXPECT_EQ(ramp.pixelColor(250, 0), QColor(0, 0, 255));
    EXPECT_EQ(ramp.pixelColor(126, 1), QColor(0, 255, 0));
    EXPECT_EQ(ramp.pixelColor(129, 1), QColor(0, 0, 255));
    // nearbyint rounds 5 * 255 / 10 = 127.5 to even under the default rounding, so the red marker
    // is checked in the bottom row at x = 128, with the box colour two pixels to its right.
    const int marker = static_cast<int>(std::nearbyint(5.0 * 255 / 10));
    EXPECT_EQ(labels.pixelColor(marker, 19), QColor(Qt::red));
    EXPECT_EQ(labels.pixelColor(marker + 2, 19), box);

    // An empty range: a cleared label box without labels or marker, a ramp without a threshold.
    style = {3, 3, 3, 1, 1};
    DrawColorScale(&ramp, &labels, style, box);
    bool allBox = true;
    for (int y = 0; y < labels.height(); ++y)
        for (int x = 0; x < labels.width(); ++x)
            allBox = allBox && labels.pixelColor(x, y) == box;
    EXPECT_TRUE(allBox);
    // With the empty range, the ramp's first pixel has the left colour and the next already the
    // right one.
    EXPECT_EQ(ramp.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(ramp.pixelColor(1, 0), QColor(0, 0, 255));

    QImage narrow(1, 1, QImage::Format_RGB32);
    // A 1×1 ramp without labels, and null images, only need to return.
    DrawColorScale(&narrow, nullptr, {0, 1, 0.5, 1, 1}, box);
    DrawColorScale(nullptr, nullptr, style, box);
    ResetSettings();
}

TEST(GroupBoxes, CornerCollapsesAndReopens)
{
    QGroupBox box;
    box.resize(200, 120);
    QWidget* corner = AddGroupBoxCorner(&box);
    ASSERT_NE(corner, nullptr);
    // A new corner starts open.
    EXPECT_FALSE(IsGroupBoxCollapsed(corner));
    ToggleGroupBox(corner);
    EXPECT_TRUE(IsGroupBoxCollapsed(corner));
    // Collapsing shrinks the box to the fixed collapsed height, and the open height of 120 is kept
    // for reopening.
    EXPECT_EQ(box.height(), CollapsedGroupBoxHeight);
    SetGroupBoxState(corner, 0);  // collapsing again keeps the open height
    SetGroupBoxState(corner, 2);
    EXPECT_FALSE(IsGroupBoxCollapsed(corner));
    EXPECT_EQ(box.height(), 120);
    // State 1 on the open box leaves its height at 120.
    SetGroupBoxState(corner, 1);
    EXPECT_EQ(box.height(), 120);

    // A shape outside a group box is left alone.
    QWidget plain;
    plain.resize(50, 50);
    QWidget loose(&plain);
    const QColor before = loose.palette().color(QPalette::Window);
    // The shape's parent is no QGroupBox, so neither its height nor its colour changes; a null
    // widget is ignored.
    ToggleGroupBox(&loose);
    SetGroupBoxState(&loose, 0);
    ToggleGroupBox(nullptr);
    EXPECT_EQ(plain.height(), 50);
    EXPECT_EQ(loose.palette().color(QPalette::Window), before);
}

#include "UiHelpersTest.moc"

// The filter dialog's "Select numbers" is the program's number chooser: placed at the list, "All" selects every
// image, an empty entry clears the selection, numbers select their images.
TEST_F(UiHelpersTest, FilterDialogSelectsImagesThroughTheNumberChooser)
{
    // Routes the filter dialog's "Select numbers" through the number dialog, as the placement and
    // answers below need.
    InstallNumberSelectors();
    // Images 1 to 3 go into the global list that the images page shows.
    for (int number : {1, 2, 3}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TFilterPointsForm form;
    form.SetPage(TFilterPointsForm::ImagesPage);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget* list = form.Lists[TFilterPointsForm::ImagesPage];
    const struct {
        const char* entry;
        QList<bool> selected;
    } cases[] = {{"aLl", {true, true, true}}, {"", {false, false, false}}, {"1,3", {true, false, true}},
                 {"2", {false, true, false}}};
    const QRect area = AvailableScreenArea(&form);
    for (const auto& c : cases) {
        QPoint placed;
        int width = 0, height = 0;
        ScopedModalHook hook([&](QDialog& dialog) {
            placed = dialog.pos();
            width = dialog.width();
            height = dialog.height();
            answerNumbers(dialog, QLatin1String(c.entry), true);
        });
        form.SelectNumbers();
        QList<bool> selected;
        for (int i = 0; i < list->count(); ++i)
            selected << list->item(i)->isSelected();
        EXPECT_EQ(selected, c.selected) << c.entry;
        // The execute button is enabled exactly when some image is selected.
        EXPECT_EQ(form.ExecuteButtons[TFilterPointsForm::ImagesPage]->isEnabled(), c.selected.contains(true)) << c.entry;
        // Below the list, centred on its left edge, as far as the screen allows.
        const QPoint at = list->mapToGlobal(list->pos());
        // QRect's right and bottom are inclusive, so right() + 1 - width is the farthest-left
        // position that still keeps the dialog inside. The x aims half the dialog's width left of
        // the list's mapped point.
        const QPoint inside(std::clamp(at.x() - width / 2, area.left(), area.right() + 1 - width),
                            std::clamp(at.y(), area.top(), area.bottom() + 1 - height));
        EXPECT_EQ(placed, inside) << c.entry;
    }
}
