// The object editors driven as a user does: filter, point selection, object properties, point
// editor, attribute and drawing style dialogs, offscreen.

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QAbstractItemView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "BodyFixtures.h"
#include "CloudTrianglePages.h"
#include "EditorTestSupport.h"
#include "FakeServices.h"
#include "FilterPointsForm.h"
#include "ImagePointEditForm.h"
#include "ImageRecord.h"
#include "ModalAnswers.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectFile.h"
#include "ObjectPropertiesForm.h"
#include "PointAttributeForm.h"
#include "PointEditForm.h"
#include "PointMakers.h"
#include "SelectForms.h"
#include "SelectionForm.h"
#include "StyleForm.h"
#include "StyleLists.h"
#include "WidgetChecks.h"

namespace {

// Every test starts with a fresh project and both unit settings at 1. TearDown resets the point
// attribute and graph style dialogs, which tests reach through PointAttributeForm() and
// GraphStyleForm() instead of making their own, so one test's entries do not carry into the next.
class ObjectDialogsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        CurrentProject = std::make_unique<TProjectParameters>();
        LayoutSettings.MetricUnitsObject = 1;  // mm
        LayoutSettings.MetricUnitsImage = 1;
    }
    void TearDown() override
    {
        ResetPointAttributeForm();
        ResetGraphStyleForm();
        EditorTest::TearDown();
    }

    // Creates a body through ProjectObjects and gives it a point list owned by the body. Points
    // 1..count are added with every coordinate equal to the number, so point n lies at (n, n, n).
    TBodyRecord* bodyWithPoints(const QString& name, int count)
    {
        TBodyRecord* body = ProjectObjects.NewBody(name);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int n = 1; n <= count; ++n)
            AddPointXYZ(*body->Points, ObjectPointAt(n, n, n, n));
        return body;
    }
    // The edit is cleared first because keyClicks inserts at the cursor. Real key events, unlike
    // setText, run the edit's key and text handlers the way a user's typing would.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

}  // namespace

TEST_F(ObjectDialogsTest, ObjectFilterCountsConfirmsAndAppliesThenEndsWithOK)
{
    ModalAnswers answers;
    TBodyRecord* body = bodyWithPoints(QStringLiteral("Control points"), 8);
    CurrentObject = body;
    TFilterPointsForm form;
    form.SetPage(TFilterPointsForm::ObjectPointsPage);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Lists[1] and Rows[1] belong to the object points page. With CurrentObject set, that object
    // is selected when the form opens, and a selection is what Execute needs.
    ASSERT_EQ(form.Lists[1]->selectedItems().size(), 1);  // the current object
    EXPECT_TRUE(form.ExecuteButtons[1]->isEnabled());
    EXPECT_TRUE(form.Rows[1][opSigmaX].NewValue->text().startsWith(QStringLiteral("0")));

    const TFilterPointsForm::Row& number = form.Rows[1][opNumber];
    QTest::mouseClick(number.From, Qt::LeftButton);  // a click into an edit ticks its row
    EXPECT_TRUE(number.Box->isChecked());
    // A number range of 1 to 4 over points 1..8 matches points 1 to 4, which is the count the
    // confirmation reports.
    type(number.From, QStringLiteral("1"));
    type(number.To, QStringLiteral("4"));
    form.Actions[1]->setCurrentIndex(int(FilterAction::Deactivate));

    // Declined: nothing changes.
    answers.messageResult = mrAbort;
    // mrAbort answers the confirmation with no, so the count is shown but no point is deactivated.
    QTest::mouseClick(form.ExecuteButtons[1], Qt::LeftButton);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages.last(), QStringLiteral("4 Matches\nAction: Deactivate"));
    EXPECT_EQ(body->Points->Points[0].PointOff, 0);
    EXPECT_FALSE(CurrentProject->Modified);

    answers.messageResult = mrOK;
    body->BodyModified = 0;
    // Once confirmed, the four matched points get PointOff 1 and the others keep 0.
    QTest::mouseClick(form.ExecuteButtons[1], Qt::LeftButton);
    for (const ObjectPointRecord& p : body->Points->Points)
        EXPECT_EQ(p.PointOff, p.PointNumber <= 4 ? 1 : 0);
    // The object page stamps the object; the project is marked by the callers on the dialog's OK.
    EXPECT_GT(body->BodyModified, 0.0);
    EXPECT_FALSE(CurrentProject->Modified);

    // An invalid limit: a message and no count.
    type(number.To, QStringLiteral("four"));
    QTest::mouseClick(form.ExecuteButtons[1], Qt::LeftButton);
    EXPECT_EQ(answers.messages.last(), QStringLiteral("Invalid input"));
    // There are three messages: the two confirmations and this one. The unreadable limit was
    // therefore caught before any count or confirmation.
    EXPECT_EQ(answers.messages.size(), 3);

    // Close after an applied action ends the dialog with Accepted, not Rejected.
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// While a count runs the dialog answers: Esc, "Close" and the window's close abort the count and
// the dialog stays open, with nothing asked or changed; Execute waits for the count.
TEST_F(ObjectDialogsTest, EscOrCloseDuringACountAbortsItAndKeepsTheDialog)
{
    ModalAnswers answers;
    TBodyRecord* body = bodyWithPoints(QStringLiteral("Control points"), 8);
    CurrentObject = body;
    TFilterPointsForm form;
    form.ProgressInterval = 0;  // every step of the count lets the dialog answer
    form.SetPage(TFilterPointsForm::ObjectPointsPage);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Actions[1]->setCurrentIndex(int(FilterAction::Delete));
    // The three ways of leaving are tried one after another on the same form, which must be fully
    // usable again after each.
    const std::function<void()> interruptions[] = {
        [&form] { QTest::keyClick(&form, Qt::Key_Escape); },
        [&form] { QTest::mouseClick(form.CloseButton, Qt::LeftButton); },
        [&form] { form.close(); },
    };
    for (size_t i = 0; i < std::size(interruptions); ++i) {
        SCOPED_TRACE(i);
        bool executeEnabled = true;
        // A zero timer fires only while events are processed, which ExecutePage does during the
        // count with ProgressInterval 0. The lambda therefore runs in the middle of the count,
        // records whether Execute was enabled at that moment and then interrupts.
        QTimer::singleShot(0, &form, [&] {
            executeEnabled = form.ExecuteButtons[1]->isEnabled();
            interruptions[i]();
        });
        // An aborted count returns false. Execute, which was off while the count ran, is back on
        // afterwards.
        EXPECT_FALSE(form.ExecutePage(TFilterPointsForm::ObjectPointsPage));
        EXPECT_FALSE(executeEnabled);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        EXPECT_EQ(body->Points->Points.size(), 8u);
        EXPECT_TRUE(form.ExecuteButtons[1]->isEnabled());
    }
    // A count left alone asks; its action applied, the dialog ends with OK.
    answers.messageResult = mrOK;
    // With nothing interrupting, true comes back after the confirmed Delete. No row is ticked, so
    // all eight points match and are removed.
    EXPECT_TRUE(form.ExecutePage(TFilterPointsForm::ObjectPointsPage));
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("8 Matches\nAction: Delete")});
    EXPECT_TRUE(body->Points->Points.empty());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Execute is the default button of the page shown, also of the page the dialog opens on: Return in
// an edit counts and asks.
TEST_F(ObjectDialogsTest, ReturnInAnEditExecutesThePageShown)
{
    // An image with one image point is added to the project and made current, so the image points
    // page has something to count. The object page gets three points.
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    AddPointXY(*image->ImagePoints, ImagePointAt(5, 1.0, 1.0));
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentObject = bodyWithPoints(QStringLiteral("Control points"), 3);
    // Each page gets a fresh form and fresh answers. mrAbort declines the confirmation, so only
    // its text is checked. Return in row 0's From edit must reach the page's Execute, whose action
    // on opening is Activate.
    for (int page : {int(TFilterPointsForm::ImagePointsPage), int(TFilterPointsForm::ObjectPointsPage)}) {
        SCOPED_TRACE(page);
        ModalAnswers answers;
        answers.messageResult = mrAbort;
        TFilterPointsForm form;
        if (page != TFilterPointsForm::ImagePointsPage)  // the first page needs no choosing
            form.SetPage(page);
        form.show();
        // The window must be active, not only exposed, so that the Return key reaches the focused
        // edit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QLineEdit* from = form.Rows[size_t(page)][0].From;
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Return);
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages.last().endsWith(QStringLiteral("Action: Activate"))) << answers.messages.last().toStdString();
    }
}

// F1 opens the dialog's own topic, its Help button the topic of the page shown.
// Tabbing through a page's edits ticks no row; a click into an edit ticks only its own.
TEST_F(ObjectDialogsTest, FilterRowsTickOnAClickNotOnTab)
{
    CurrentObject = bodyWithPoints(QStringLiteral("Control points"), 2);
    TFilterPointsForm form;
    form.SetPage(TFilterPointsForm::ObjectPointsPage);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::vector<TFilterPointsForm::Row>& rows = form.Rows[TFilterPointsForm::ObjectPointsPage];
    EXPECT_EQ(rows[opY].Box->text(), QStringLiteral("Object coordinates y"));

    // The window is made active so that Tab moves the focus between the form's widgets.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    rows[opNumber].From->setFocus();
    int editsPassed = 0;
    // Twelve Tabs are sent from the number row's From edit. At least three must land in line
    // edits, which proves the loop really passed through edits, and none of those visits may tick
    // a row.
    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        editsPassed += qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    }
    EXPECT_GE(editsPassed, 3);
    for (const TFilterPointsForm::Row& row : rows)
        EXPECT_FALSE(row.Box->isChecked()) << row.Box->text().toStdString();

    // Pointers to Row members choose which edit of a row is clicked: From of X, To of Z and
    // NewValue of SigmaY, covering all three kinds of edit.
    const struct {
        size_t row;
        QLineEdit* TFilterPointsForm::Row::*edit;
    } clicks[] = {{opX, &TFilterPointsForm::Row::From}, {opZ, &TFilterPointsForm::Row::To},
                  {opSigmaY, &TFilterPointsForm::Row::NewValue}};
    for (const auto& click : clicks) {
        // NoFilter before each click unticks every row, so the check below sees only the tick made
        // by that click.
        form.NoFilter(TFilterPointsForm::ObjectPointsPage);
        QTest::mouseClick(rows[click.row].*click.edit, Qt::LeftButton);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Box->isChecked(), i == click.row) << rows[i].Box->text().toStdString();
    }
}

TEST_F(ObjectDialogsTest, FilterDialogHelpKeyAndHelpButton)
{
    // FakeServices records each manual topic requested, in order: F1 first, then the Help button.
    FakeServices services;
    bodyWithPoints(QStringLiteral("Control points"), 2);
    TFilterPointsForm form;
    form.SetPage(TFilterPointsForm::ObjectPointsPage);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Rows[1][opNumber].From->setFocus();
    QTest::keyClick(form.Rows[1][opNumber].From, Qt::Key_F1);
    QTest::mouseClick(form.HelpButton, Qt::LeftButton);
    EXPECT_EQ(services.manualTopics, (QStringList{QStringLiteral("Extras_PunkteFiltern"),
                                                  QStringLiteral("Extras_PunkteFiltern_Objektpunkte")}));
}

TEST_F(ObjectDialogsTest, DeletedImagesLeaveTheImageListsAndTheNextRunAlone)
{
    ModalAnswers answers;
    answers.messageResult = mrOK;
    // There are images 1 to 3, and image 2 is inactive. Page 3 is the images page, so its rows,
    // actions, lists and Execute button sit at index 3.
    for (int n = 1; n <= 3; ++n) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = n;
        image->ImageActive = n != 2;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TFilterPointsForm form;
    form.SetPage(TFilterPointsForm::ImagesPage);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.ExecuteButtons[3]->isEnabled());  // nothing selected
    form.SelectAll();
    EXPECT_TRUE(form.ExecuteButtons[3]->isEnabled());
    // Active ticked together with Not matches the inactive images, which is only image 2, so
    // Delete removes exactly one.
    form.Rows[3][imActive].Box->setChecked(true);
    form.Rows[3][imActive].Combinator->setCurrentIndex(FilterNot);
    form.Actions[3]->setCurrentIndex(2);  // Delete
    ASSERT_TRUE(form.ExecutePage(TFilterPointsForm::ImagesPage));
    EXPECT_EQ(answers.messages.last(), QStringLiteral("1 Matches\nAction: Delete"));
    ASSERT_EQ(ProjectImages.Count(), 2);
    // Both image lists follow the project: "2" is gone, the others are still named by their records.
    for (int page : {0, 3}) {
        ASSERT_EQ(form.Lists[size_t(page)]->count(), 2);
        EXPECT_EQ(form.Lists[size_t(page)]->item(1)->text(), QStringLiteral("3"));
    }
    form.SelectAll();
    // With And, the same row matches the active images, 1 and 3, and Deactivate then switches both
    // off.
    form.Rows[3][imActive].Combinator->setCurrentIndex(FilterAnd);
    form.Actions[3]->setCurrentIndex(1);  // Deactivate
    ASSERT_TRUE(form.ExecutePage(TFilterPointsForm::ImagesPage));
    EXPECT_FALSE(ProjectImages.Object(0)->ImageActive);
    EXPECT_FALSE(ProjectImages.Object(1)->ImageActive);
    form.NoFilter(TFilterPointsForm::ImagesPage);
    EXPECT_FALSE(form.Rows[3][imActive].Box->isChecked());

    // "Select numbers" hands the page's list to the program's number chooser and brings Execute up to date.
    form.Lists[3]->clearSelection();
    EXPECT_FALSE(form.ExecuteButtons[3]->isEnabled());
    QListWidget* handed = nullptr;
    // The installed selector takes the place of the chooser: it records the list it is handed and
    // selects item 1, which is image 3. It is set back to an empty function afterwards so later
    // tests do not call it.
    SetListBoxNumbersSelector([&handed](QListWidget* box) {
        handed = box;
        box->item(1)->setSelected(true);
        return int(mrOK);
    });
    form.SelectNumbers();
    SetListBoxNumbersSelector({});
    EXPECT_EQ(handed, form.Lists[3]);
    ASSERT_EQ(form.Lists[3]->selectedItems().size(), 1);
    EXPECT_EQ(form.Lists[3]->selectedItems().first()->text(), QStringLiteral("3"));
    EXPECT_TRUE(form.ExecuteButtons[3]->isEnabled());
}

TEST_F(ObjectDialogsTest, SelectionDialogMarksRowsAndHandsThemBack)
{
    TSelectForm& form = SelectForm();
    SelectionRows rows;
    // Nine unticked rows are added; row n has East n × 2.5, so the values run from 2.5 to 22.5.
    for (int n = 1; n <= 9; ++n)
        rows.push_back(MakeSelectionRow(QString::number(n), {QString::number(n * 2.5), "0", "0", "0"}, nullptr, false));
    form.SetRows(std::move(rows), {"No.", "East", "North", "Height", "Code"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_EQ(form.CheckBox4->text(), QStringLiteral("East"));  // ranges carry the caller's captions
    const char* headers[] = {"P", "X", "Y", "Z", "C"};  // the list its own headers
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form.Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QLatin1String(headers[c]));

    // BitBtn3 applies the number text. The blank is dropped from the text, and 1, 3 and 5 to 7
    // give 5 marked and selected rows.
    QTest::keyClicks(form.Edit1, QStringLiteral("1, 3,5-7"));
    QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("1,3,5-7"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("5 Points"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("5 Points"));
    EXPECT_EQ(form.ListView->selectionModel()->selectedRows().size(), 5);

    // X 0 .. 10 (mm here): 12.5 and 15 and 17.5 drop out.
    form.CheckBox7->setChecked(true);
    form.CheckBox4->setChecked(true);
    form.Edit5->setText(QStringLiteral("0"));
    form.Edit3->setText(QStringLiteral("10"));
    QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(form.Label3->text(), QStringLiteral("2 Points"));

    // OK hands back all nine rows, marked or not, and TakeRows leaves the model empty for the next
    // caller.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const SelectionRows back = form.TakeRows();
    ASSERT_EQ(back.size(), 9u);
    std::vector<int> checked;
    for (const SelectionRow& row : back)
        if (row.Checked)
            checked.push_back(row.Number);
    EXPECT_EQ(checked, (std::vector<int>{1, 3}));
    EXPECT_EQ(form.Model().rowCount(), 0);
}

// Items that do not read, 0 and falling ranges mark nothing and say nothing; ranges that do not read
// leave out only the coordinate step; OK ends the dialog whatever the texts.
TEST_F(ObjectDialogsTest, SelectionDialogIgnoresWhatDoesNotRead)
{
    ModalAnswers answers;
    TSelectForm& form = SelectForm();
    struct Case {
        const char* numbers;
        const char* xMax;  // nullptr: "Coordinates" off
        std::vector<int> checked;
        const char* counts;
    } cases[] = {
        {"7-5", nullptr, {}, "0 Points"},
        {"0-4", nullptr, {}, "0 Points"},
        {"abc", nullptr, {}, "0 Points"},
        {"1,x,3", nullptr, {1, 3}, "2 Points"},
        {"1-4", "nan", {1, 2, 3, 4}, "4 Points"},        // X maximum unreadable: no coordinate step
        {"1-4", "1e303 km", {1, 2, 3, 4}, "4 Points"},   // beyond 1e30
        {"1-4", "5", {1, 2}, "2 Points"},                // readable: 7.5 and 10 drop out
    };
    // Every case starts from four rows that are already ticked, with X from 2.5 to 10. Applying
    // replaces those ticks, so a number text that does not read leaves none ticked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers);
        SelectionRows rows;
        for (int n = 1; n <= 4; ++n)
            rows.push_back(MakeSelectionRow(QString::number(n), {QString::number(n * 2.5), "0", "0", "0"}, nullptr, true));
        form.SetRows(std::move(rows), {"No.", "East", "North", "Height", "Code"});
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.CheckBox7->setChecked(c.xMax != nullptr);
        form.CheckBox4->setChecked(true);
        form.Edit5->setText(QStringLiteral("0"));
        form.Edit3->setText(c.xMax ? QString::fromLatin1(c.xMax) : QStringLiteral("10"));
        form.Edit1->setText(QString::fromLatin1(c.numbers));
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        EXPECT_TRUE(answers.messages.isEmpty());
        std::vector<int> checked;
        for (const SelectionRow& row : form.Model().Rows())
            if (row.Checked)
                checked.push_back(row.Number);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(form.Label3->text(), QLatin1String(c.counts));
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
        // The dialog is shared by all cases, so its rows are taken out before the next SetRows.
        form.TakeRows();
    }
    EXPECT_TRUE(answers.messages.isEmpty());
}

// One dialog for the run: the number text, the "Coordinates" tick and the ranges stay from one
// caller's show to the next; the targets are ticked again at every show.
TEST_F(ObjectDialogsTest, SelectionDialogKeepsItsEntriesBetweenShows)
{
    TSelectForm& first = SelectForm();
    EXPECT_EQ(&SelectForm(), &first);
    first.SetRows({MakeSelectionRow(QStringLiteral("1"), {"0", "0", "0", "0"}, nullptr, false)});
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    first.Edit1->setText(QStringLiteral("5-9"));
    first.CheckBox7->setChecked(true);
    first.CheckBox5->setChecked(true);
    first.Edit4->setText(QStringLiteral("-3"));
    first.Edit6->setText(QStringLiteral("12"));
    first.CheckBox1->setChecked(false);
    first.CheckBox2->setChecked(false);
    // The dialog is rejected and then emptied; the entries left behind are what the next caller
    // must find.
    first.reject();
    first.TakeRows();

    TSelectForm& again = SelectForm();
    again.SetRows({MakeSelectionRow(QStringLiteral("2"), {"0", "0", "0", "0"}, nullptr, false)});
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.Edit1->text(), QStringLiteral("5-9"));
    EXPECT_TRUE(again.CheckBox7->isChecked());
    // The range panel shows because Coordinates stayed ticked.
    EXPECT_TRUE(again.RangePanel->isVisible());
    EXPECT_TRUE(again.CheckBox5->isChecked());
    EXPECT_EQ(again.Edit4->text(), QStringLiteral("-3"));
    EXPECT_EQ(again.Edit6->text(), QStringLiteral("12"));
    EXPECT_TRUE(again.CheckBox1->isChecked());
    EXPECT_TRUE(again.CheckBox2->isChecked());
    again.reject();
}

TEST_F(ObjectDialogsTest, ObjectPropertiesWithoutObjectThenNewRenameAndDimensions)
{
    ModalAnswers answers;
    CurrentObject = nullptr;
    TObjectPropertiesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // With no current object the pages are disabled until New makes one.
    EXPECT_FALSE(form.PageControl1->isEnabled());

    // New names the first object Object1, makes it current and selects it in the object combo.
    QTest::mouseClick(form.Button8, Qt::LeftButton);  // New
    ASSERT_TRUE(CurrentObject);
    EXPECT_EQ(CurrentObject->Body, QStringLiteral("Object1"));
    EXPECT_TRUE(form.PageControl1->isEnabled());
    EXPECT_EQ(form.ComboBox2->currentText(), QStringLiteral("Object1"));

    form.Edit1->setText(QStringLiteral("Check"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);  // Rename
    EXPECT_EQ(CurrentObject->Body, QStringLiteral("Check"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Properties of: Check"));

    // Xmax below Xmin keeps the dialog open and the box as it was.
    const double before = CurrentObject->MaxPoint.X;
    form.Dimensions[0]->setText(QStringLiteral("5"));
    form.Dimensions[1]->setText(QStringLiteral("4"));
    const qsizetype messagesBefore = answers.messages.size();
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Dimensions[1]->hasFocus());
    EXPECT_EQ(answers.messages.size(), messagesBefore) << "the marked edit says it, no message box";
    EXPECT_EQ(CurrentObject->MaxPoint.X, before);
    form.Dimensions[1]->setText(QStringLiteral("6"));
    // Cleared so that the Modified checked next comes from this OK, with Xmax 6 above Xmin 5.
    CurrentProject->Modified = false;
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_DOUBLE_EQ(CurrentObject->MaxPoint.X, 6.0);

    // Delete of the only object: confirmed, then no object.
    form.show();
    // mrYes confirms the delete. Afterwards no object is left, none is current and the pages are
    // disabled again.
    answers.messageResult = mrYes;
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(answers.messages.last(), QStringLiteral("Delete object  \"Check\" ?"));
    EXPECT_EQ(CurrentObject, nullptr);
    EXPECT_EQ(ProjectObjects.Count(), 0);
    EXPECT_FALSE(form.PageControl1->isEnabled());
}

TEST_F(ObjectDialogsTest, TransformObjectPointsOfTheTargetByTheSourcesNewTransformation)
{
    ModalAnswers answers;
    TBodyRecord* body = bodyWithPoints(QStringLiteral("A"), 2);
    // Point 1 lies at (1, 1, 1) and has an SX of 0.5, which the transform must clear.
    body->Points->Points[0].SX = 0.5;
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.PageControl1->setCurrentIndex(1);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.TransformEdits[0]->setText(QStringLiteral("100"));  // X0 in mm
    form.TransformEdits[6]->setText(QStringLiteral("2"));    // scale
    // Button4 both assigns and transforms. With the other edits as they opened, X becomes X0 +
    // scale × X = 100 + 2 × 1 = 102, the sigma is zeroed and the time stamp is reset to 0.
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(body->Transformation.X0, 100.0);
    EXPECT_DOUBLE_EQ(body->Points->Points[0].X, 102.0);
    EXPECT_DOUBLE_EQ(body->Points->Points[0].SX, 0.0);
    EXPECT_EQ(body->Points->Points[0].TimeStamp, 0.0);
    // An invalid angle stops the reading: nothing assigned, and its edit marked and focused.
    form.TransformEdits[4]->setText(QStringLiteral("north"));
    form.TransformEdits[0]->setText(QStringLiteral("7"));
    const qsizetype shownBefore = answers.messages.size();
    // X0 stays at 100 even though its edit now says 7, and no message box is counted.
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(body->Transformation.X0, 100.0);
    EXPECT_TRUE(form.TransformEdits[4]->hasFocus());
    EXPECT_EQ(answers.messages.size(), shownBefore);
}

// Visible, colour, texture, the two transformation buttons and "Calculate" change the object at once and
// Close keeps the change, so each marks the project: unmarked, Exit asked nothing and the change was lost.
// A "Calculate" that finds the box as it was leaves the project as it was.
TEST_F(ObjectDialogsTest, ObjectChangesKeptByCloseMarkTheProject)
{
    using Form = TObjectPropertiesForm;
    // Each case gives the page to open, the action, a check on the body and whether the project
    // must end up modified, which is true unless stated.
    struct Case {
        const char* name;
        int page;
        std::function<void(Form&, ModalAnswers&)> act;
        std::function<bool(const TBodyRecord&)> changed;
        bool modified = true;
    };
    const Case cases[] = {
        {"Visible", 0, [](Form& f, ModalAnswers&) { QTest::mouseClick(f.CheckBox2, Qt::LeftButton); },
         [](const TBodyRecord& b) { return !b.BodyActive; }},
        {"colour", 0,
         [](Form& f, ModalAnswers& a) {
             // answers.other handles a modal dialog that is not a message box. Here the colour
             // dialog opened from Panel16 is set to blue and accepted, so BodyColor leaves 0.
             a.other = [](QDialog& dialog) {
                 static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0, 0, 255));
                 dialog.accept();
             };
             QTest::mouseClick(f.Panel16, Qt::LeftButton);
         },
         [](const TBodyRecord& b) { return b.BodyColor != 0; }},
        {"texture chosen", 0,
         [](Form& f, ModalAnswers& a) {
             a.other = [](QDialog& dialog) {
                 // The texture chooser's row 0 is image 3, the only image added before the loop.
                 auto* list = qobject_cast<TListSelectForm*>(&dialog);
                 ASSERT_TRUE(list);
                 list->ListBox1->setCurrentRow(0);
                 list->BitBtn1->click();
             };
             f.ChooseTextureImage();
         },
         [](const TBodyRecord& b) { return b.BodyTexture != nullptr; }},
        {"texture removed", 0,
         [](Form& f, ModalAnswers&) {
             // The texture is set directly on the body, so sbTextureImage has one to remove.
             CurrentObject->BodyTexture = ProjectImages.Object(0);
             f.sbTextureImage->click();
         },
         [](const TBodyRecord& b) { return b.BodyTexture == nullptr; }},
        {"Assign transformation", 1,
         [](Form& f, ModalAnswers&) {
             f.TransformEdits[0]->setText(QStringLiteral("100"));
             f.Button3->click();
         },
         [](const TBodyRecord& b) { return b.Transformation.X0 == 100.0; }},
        {"Transform object points", 1,
         [](Form& f, ModalAnswers&) {
             f.TransformEdits[0]->setText(QStringLiteral("100"));
             f.Button4->click();
         },
         [](const TBodyRecord& b) { return b.Points->Points[0].X == 101.0; }},
        {"Calculate", 0,
         [](Form& f, ModalAnswers&) {
             // Point 3 at (3, 3, 3) pushes the box past Z 2, so Calculate finds it changed and it
             // now runs from 1 to 3.
             AddPointXYZ(*CurrentObject->Points, ObjectPointAt(3, 3, 3, 3));  // the box no longer fits
             f.Button5->click();
         },
         [](const TBodyRecord& b) { return b.MinPoint.X == 1.0 && b.MaxPoint.Z == 3.0; }},
        {"Calculate, box as it was", 0,
         [](Form& f, ModalAnswers&) {
             // The box is brought up to date first, so Calculate finds it runs from 1 to 2,
             // changes nothing and leaves Modified false.
             UpdateBodyExtents(*CurrentObject);
             f.Button5->click();
         },
         [](const TBodyRecord& b) { return b.MinPoint.X == 1.0 && b.MaxPoint.Z == 2.0; }, false},
        // An OK refused for a bad value has already written what it takes in any case.
        {"refused OK, info text", 0,
         [](Form& f, ModalAnswers&) {
             f.Edit7->setText(QStringLiteral("typed info"));
             // An Xmax of -1e9 lies below Xmin, so OK is refused; the info text typed into Edit7
             // is on the body anyway.
             f.Dimensions[1]->setText(QStringLiteral("-1e9"));
             f.BitBtn2->click();
             EXPECT_TRUE(f.isVisible());
         },
         [](const TBodyRecord& b) { return b.BodyText == QStringList{QStringLiteral("typed info")}; }},
        {"refused OK, tick", 2,
         [](Form& f, ModalAnswers&) {
             // Page 2 is the coordinates page; unticking row 0 switches point 1 off.
             f.findChild<TObjectCoordinatesPage*>()->Model().SetTicked(0, false);
             f.Dimensions[1]->setText(QStringLiteral("-1e9"));
             f.BitBtn2->click();
             EXPECT_TRUE(f.isVisible());
         },
         [](const TBodyRecord& b) { return b.Points->Points[0].PointOff == 1; }},
        {"refused OK, cloud format and box", 4,
         [](Form& f, ModalAnswers&) {
             // A 2 × 2 grid cloud gives the cloud page something to show after RefreshPages. OK is
             // refused, yet format 2 and an Xmin of -5 end up on the body.
             CurrentObject->PointCloud = MakeGridCloud(2, 2, 1.0, 1.0, 0.0, 0.0, 0);
             f.RefreshPages();
             auto* cloud = f.findChild<TPointCloudPage*>();
             cloud->ComboBox5->setCurrentIndex(2);
             cloud->Edit3->setText(QStringLiteral("99"));  // more columns than points
             f.Dimensions[0]->setText(QStringLiteral("-5"));
             f.BitBtn2->click();
             EXPECT_TRUE(f.isVisible());
         },
         [](const TBodyRecord& b) { return b.PointCloud->PointCloudFormat == 2 && b.MinPoint.X == -5.0; }},
        {"refused OK, nothing new", 0,
         [](Form& f, ModalAnswers&) {
             // Only the bad Xmax is entered, and the refusal on its own must not mark the project.
             f.Dimensions[1]->setText(QStringLiteral("-1e9"));
             f.BitBtn2->click();
             EXPECT_TRUE(f.isVisible());
         },
         [](const TBodyRecord& b) { return b.BodyText.isEmpty() && b.Points->Points[0].PointOff == 0; }, false},
    };
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 3;
    // One image, number 3, serves the texture cases. It stays in the project for every case, while
    // ProjectObjects is cleared before each.
    AddImageRecord(ProjectImages, std::move(image), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWithPoints(QStringLiteral("A"), 2);
        body->BodyActive = 1;
        body->BodyColor = 0;
        CurrentObject = body;
        ModalAnswers answers;
        Form form;
        form.PageControl1->setCurrentIndex(c.page);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Cleared after showing, so only the action and Close can set it.
        CurrentProject->Modified = false;
        c.act(form, answers);
        // BitBtn1 is Close and rejects the dialog, so any change and any mark must already have
        // been made by the action.
        form.BitBtn1->click();  // Close
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(c.changed(*body));
        EXPECT_EQ(CurrentProject->Modified, c.modified);
    }
}

// A coordinate that overflows with its unit is refused like any other bad value: the dialog stays open
// and the point list keeps its coordinates (it used to store infinity, written as "inf" into the files).
TEST_F(ObjectDialogsTest, PointEditorsRefuseCoordinatesOverflowingWithTheirUnit)
{
    ModalAnswers answers;
    // In mm, the unit SetUp chooses, 1e303 km and 1e306 m both come to 1e309, beyond the largest
    // double of about 1.8e308. Each axis and text gets its own body, so one refusal cannot hide
    // another.
    for (const char* text : {"1e303 km", "-1e303 km", "1e306 m"}) {
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(testing::Message() << text << " on axis " << axis);
            TBodyRecord* body = bodyWithPoints(QStringLiteral("B%1%2").arg(axis).arg(QString::fromLatin1(text)), 3);
            const std::vector<ObjectPointRecord> before = body->Points->Points;
            TEdit3DPointForm form;
            form.PointList = body->Points.get();
            // The editor opens on point 2 of the body's own list.
            FindPointXYZ(*body->Points, 2, form.Point);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.Coordinates[size_t(axis)]->setText(QString::fromLatin1(text));
            QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
            EXPECT_TRUE(form.isVisible());
            ASSERT_EQ(body->Points->Points.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(body->Points->Points[i].X, before[i].X);
                EXPECT_EQ(body->Points->Points[i].Y, before[i].Y);
                EXPECT_EQ(body->Points->Points[i].Z, before[i].Z);
            }
        }
    }

    // The image point editor: x' and y' have no range of their own, so only the unit check stops them.
    TCoordinateListXY list;
    for (int axis = 0; axis < 2; ++axis) {
        TEdit2DpointForm form;
        form.PointList = &list;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Number 4, x' 1 and y' 2 are valid; one of the two coordinates is then overwritten with
        // the overflowing text.
        form.Edit1->setText(QStringLiteral("4"));
        form.Edit2->setText(QStringLiteral("1"));
        form.Edit3->setText(QStringLiteral("2"));
        (axis == 0 ? form.Edit2 : form.Edit3)->setText(QStringLiteral("1e303 km"));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << "axis " << axis;
        // A result of 0 means the dialog has not ended.
        EXPECT_EQ(form.result(), 0);
    }
}

// "+" of both point editors: the first free number above the point's; past 2147483647 there is none,
// which they say, and the number stays (it used to offer -2147483648 and 1).
TEST_F(ObjectDialogsTest, PointEditorsNextFreeNumberEndsAtTheLargestInteger)
{
    ModalAnswers answers;
    answers.messageResult = mrOK;
    const QString none = QStringLiteral("No free number: numbers end at 2147483647");
    TBodyRecord* body = bodyWithPoints(QStringLiteral("Top"), 3);
    // The points are 1, 2, 3 and INT_MAX - 1. From 1 the next free number is 4; from INT_MAX - 2
    // and from INT_MAX - 1 it is INT_MAX; from INT_MAX there is none, so the message is shown and
    // the typed number stays.
    AddPointXYZ(*body->Points, MakeObjectPoint(INT_MAX - 1, 0, 0, 0));
    TCoordinateListXY imagePoints;
    // The image list holds only INT_MAX - 1, so from 1 its next free number is 2, where the object
    // list gives 4.
    AddPointXY(imagePoints, ImagePointAt(0.5, -0.5, INT_MAX - 1));
    struct Case {
        int number;
        const char* offered;  // nullptr: none, said
    } cases[] = {{1, "4"}, {INT_MAX - 2, "2147483647"}, {INT_MAX - 1, "2147483647"}, {INT_MAX, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString typed = QString::number(c.number);
        const QString expected = c.offered ? QString::fromLatin1(c.offered) : typed;
        const QStringList said = c.offered ? QStringList{} : QStringList{none};

        answers.messages.clear();
        TEdit3DPointForm object;
        object.PointList = body->Points.get();
        object.Point = MakeObjectPoint(c.number, 0, 0, 0);
        object.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&object));
        // The point's own number is typed into No., then BitBtn3, the + button, is clicked.
        object.Edit1->setText(typed);
        QTest::mouseClick(object.BitBtn3, Qt::LeftButton);
        EXPECT_EQ(object.Edit1->text(), expected);
        EXPECT_EQ(answers.messages, said);

        answers.messages.clear();
        TEdit2DpointForm image;
        image.PointList = &imagePoints;
        image.EditPoint = ImagePointAt(0, 0, c.number);
        image.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
        QTest::mouseClick(image.BitBtn3, Qt::LeftButton);
        EXPECT_EQ(image.Edit1->text(), c.number == 1 ? QStringLiteral("2") : expected);
        EXPECT_EQ(answers.messages, said);
    }
}

// "+" of the image point editor counts from the point's own number, not from a number typed into
// "No.": with a list the next free number after it, without a list the point's own number.
TEST_F(ObjectDialogsTest, ImagePointEditorNextFreeNumberStartsFromThePointsNumber)
{
    TCoordinateListXY imagePoints;
    for (int n : {1, 2, 3, 5})
        AddPointXY(imagePoints, ImagePointAt(0.1 * n, 0.1 * n, n));
    struct Case {
        bool list;
        int number;
        const char* typed;
        const char* offered;
    } const cases[] = {{true, 1, "7", "4"}, {true, 3, "1", "4"}, {true, 5, "", "6"}, {false, 9, "7", "9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list ? "list, " : "no list, ") + std::to_string(c.number) + " typed " + c.typed);
        TEdit2DpointForm form;
        form.PointList = c.list ? &imagePoints : nullptr;
        form.EditPoint = ImagePointAt(0.5, 0.5, c.number);
        form.Editing = true;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.Edit1->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        EXPECT_EQ(form.Edit1->text(), QString::fromLatin1(c.offered));
    }
}

// Numbers the files cannot hold are refused where they are typed: an object point of -1 would come back
// from the object file as a second, switched-off point 1, one of 0 and an image point of 0 or below not
// at all. Each editor stays open with "Invalid input" and stores nothing; an accepted number, of a
// switched-off point too, comes back from the object file as it was.
TEST_F(ObjectDialogsTest, PointNumbersTheFilesCannotHoldAreRefusedAcceptedOnesSurviveASave)
{
    ModalAnswers answers;
    answers.messageResult = mrOK;
    TBodyRecord* body = bodyWithPoints(QStringLiteral("Numbers"), 3);
    const std::vector<ObjectPointRecord> before = body->Points->Points;
    TCoordinateListXY imagePoints;
    AddPointXY(imagePoints, ImagePointAt(0.5, -0.5, 1));
    // Each refused text is tried with OK and with Rename, on a fresh editor for point 2 with
    // Active unticked. Each try must give exactly one Invalid input and leave every number and
    // every PointOff as they were.
    for (const char* text : {"0", "-1", "abc", ""}) {
        SCOPED_TRACE(text);
        for (QPushButton* TEdit3DPointForm::*button : {&TEdit3DPointForm::BitBtn2, &TEdit3DPointForm::BitBtn5}) {
            answers.messages.clear();
            TEdit3DPointForm form;
            form.PointList = body->Points.get();
            FindPointXYZ(*body->Points, 2, form.Point);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.CheckBox1->setChecked(false);
            form.Edit1->setText(QString::fromLatin1(text));
            QTest::mouseClick(form.*button, Qt::LeftButton);  // OK, then Rename
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
            ASSERT_EQ(body->Points->Points.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(body->Points->Points[i].PointNumber, before[i].PointNumber);
                EXPECT_EQ(body->Points->Points[i].PointOff, before[i].PointOff);
            }
        }

        answers.messages.clear();
        TEdit2DpointForm image;
        image.PointList = &imagePoints;
        image.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
        // The image editor gets a valid x' and y', so only the number can be refused.
        image.Edit1->setText(QString::fromLatin1(text));
        image.Edit2->setText(QStringLiteral("1"));
        image.Edit3->setText(QStringLiteral("2"));
        QTest::mouseClick(image.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(image.isVisible());
        EXPECT_EQ(image.result(), 0);
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
    }

    // Point 2 renumbered to 12 and switched off: the object file keeps it as 12, switched off.
    answers.messageResult = mrYes;
    TEdit3DPointForm form;
    form.PointList = body->Points.get();
    FindPointXYZ(*body->Points, 2, form.Point);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.CheckBox1->setChecked(false);
    form.Edit1->setText(QStringLiteral("12"));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The points are copied into a body in a separate structure for export, so ProjectObjects
    // itself is not changed.
    TBodyStructure bodies;
    auto copy = std::make_unique<TBodyRecord>();
    copy->Points = std::make_unique<TCoordinateListXYZ>(copy.get());
    for (const ObjectPointRecord& p : body->Points->Points)
        AddPointXYZ(*copy->Points, p);
    bodies.AddBody(copy, QStringLiteral("Numbers"), true);
    const QString file = temp.file(QStringLiteral("numbers.xyz"));
    ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &bodies, -1, esPoints, nullptr), 0);
    TBodyStructure back;
    Transformation3D identity;
    // status starts at -5, so the 0 checked below must come from ReadObjectFile.
    int status = -5;
    ASSERT_TRUE(ReadObjectFile(file, &back, nullptr, ofInternal, status, identity, nullptr));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(back.Count(), 1);
    std::vector<std::pair<int, int>> numbers;
    for (const ObjectPointRecord& p : back.Object(0)->Points->Points)
        numbers.emplace_back(p.PointNumber, p.PointOff);
    // Sorted so that the check does not depend on the order in which the file is read back.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {12, 1}}));
}

TEST_F(ObjectDialogsTest, PointEditorNextSigmaAndRename)
{
    ModalAnswers answers;
    TBodyRecord* body = bodyWithPoints(QStringLiteral("A"), 9);
    TEdit3DPointForm form;
    form.PointList = body->Points.get();
    FindPointXYZ(*body->Points, 7, form.Point);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("7"));
    // The date edit shows four-digit years.
    EXPECT_TRUE(form.MaskEdit1->displayFormat().contains(QStringLiteral("yyyy")));

    answers.messageResult = mrYes;
    // BitBtn4 stores 7 over the existing point 7, which is why the question is asked, and then
    // offers 10 because 8 and 9 are taken.
    QTest::mouseClick(form.BitBtn4, Qt::LeftButton);  // Next after storing 7
    EXPECT_EQ(answers.messages.last(), QStringLiteral("Overwrite existing point?"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("10"));

    const int height = form.height();
    // SpeedButton2 shows the sigma panel. The dialog's height is recorded so it can be checked
    // after the panel closes again.
    QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(form.Panel1->isVisible());
    form.Deviations[0]->setText(QStringLiteral("0.01"));
    // A sigma of 0.01 gives the variance 0.01² = 0.0001 at (1, 1), counted from 1. The grid's X-Y
    // entry, counted from 0, stays 0.
    QTest::mouseClick(form.BitBtn10, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form.Point.Covariance(1, 1), 0.0001);
    EXPECT_EQ(form.StringGrid3->item(0, 1)->text().trimmed().toDouble(), 0.0);
    // All nine elements readable in the lower panel, (1,1) beside (2,2) and (3,3).
    form.Deviations[1]->setText(QStringLiteral("-0.02"));
    form.Deviations[2]->setText(QStringLiteral("0.5"));
    QTest::mouseClick(form.BitBtn10, Qt::LeftButton);
    // Z's sigma of 0.5 gives 0.25 in cell (2, 2), and no cell's text may be cut off.
    EXPECT_GT(form.StringGrid3->item(2, 2)->text().toDouble(), 0.0);
    EXPECT_EQ(CellsCutOff(*form.StringGrid3), "");
    QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
    form.adjustSize();
    EXPECT_EQ(form.height(), height);

    // Rename to its own number: nothing happens, the dialog stays open.
    const double stamp = body->BodyModified;
    const int questions = int(answers.messages.size());
    form.Edit1->setText(QStringLiteral("7"));
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(answers.messages.size(), questions);
    EXPECT_EQ(body->BodyModified, stamp);
    EXPECT_EQ(body->Points->Count, 9);

    // Rename 7 onto 5: "Yes" replaces the other 5.
    form.Edit1->setText(QStringLiteral("5"));
    // The earlier Yes still answers, so the other point 5 is replaced, which leaves one point 5
    // and 8 points in all.
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    int fives = 0;
    for (const ObjectPointRecord& p : body->Points->Points)
        fives += p.PointNumber == 5;
    EXPECT_EQ(fives, 1);
    EXPECT_EQ(body->Points->Count, 8);
}

TEST_F(ObjectDialogsTest, AttributeDialogCodesAndKeepsOpenOnANonIntegerCode)
{
    TBodyRecord* body = bodyWithPoints(QStringLiteral("A"), 3);
    TPointAttributeForm& form = PointAttributeForm();
    // Code 4 is shown when the form opens. PointNumbers names points 1 and 3 as texts, and the OK
    // applies to those points.
    form.Code = 4;
    form.PointNumbers = {"1", "3"};
    form.PointList = body->Points.get();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.mcmIntEdit1->text(), QStringLiteral("4"));
    form.ComboBox1->setCurrentIndex(9);
    // setCurrentIndex alone does not emit activated, so the signal a user's choice would send is
    // emitted by hand; entry 9 puts 9 into the code edit.
    emit form.ComboBox1->activated(9);  // "Point 2"
    EXPECT_EQ(form.mcmIntEdit1->text(), QStringLiteral("9"));
    form.mcmIntEdit1->setText(QStringLiteral("2.5"));
    // A code of 2.5 is not an integer, so the dialog stays open and point 1 keeps code 0.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(body->Points->Points[0].PointCode, 0);

    form.mcmIntEdit1->setText(QStringLiteral("25"));
    form.CheckBox1->setChecked(false);
    // Points 1 and 3 get code 25 and are switched off, while point 2, which is not named, keeps
    // its code.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Code, 25);
    EXPECT_EQ(body->Points->Points[0].PointCode, 25);
    EXPECT_EQ(body->Points->Points[0].PointOff, 1);  // unticked "Active" deactivates
    EXPECT_EQ(body->Points->Points[1].PointCode, 0);
    EXPECT_EQ(body->Points->Points[2].PointOff, 1);
}

// The dialog opens ready for a code to be typed: the code edit has the keys and its text is selected, so
// what is typed replaces it and Space cannot untick "Active".
TEST_F(ObjectDialogsTest, AttributeDialogOpensWithTheCodeReadyToType)
{
    TBodyRecord* body = bodyWithPoints(QStringLiteral("A"), 3);
    TPointAttributeForm& form = PointAttributeForm();
    form.Code = 4;
    form.PointNumbers = {"2"};
    form.PointList = body->Points.get();
    form.show();
    // The window is made active so that typed keys reach the code edit.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.focusWidget(), form.mcmIntEdit1);
    EXPECT_EQ(form.mcmIntEdit1->selectedText(), QStringLiteral("4"));
    // Typed over the selected 4, the text becomes 25, not 425. Return accepts, and Active stays
    // ticked, so point 2 stays on.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(body->Points->Points[1].PointCode, 25);
    EXPECT_EQ(body->Points->Points[1].PointOff, 0);
}

// A line list draws each pen pattern as a black line across the whole list width, in the drop-down
// and in the closed list alike; "none" draws no line.
TEST_F(ObjectDialogsTest, LineListDrawsEachPatternAcrossTheWholeWidth)
{
    // The outer 24 columns on both sides are checked, so a short line in the middle would not
    // pass.
    const int width = 240;
    // A dark pixel among the rows around y within the columns [from, to).
    auto darkIn = [](const QImage& picture, int y, int from, int to) {
        for (int row = std::max(0, y - 2); row <= std::min(picture.height() - 1, y + 2); ++row)
            for (int x = from; x < to; ++x)
                if (qGray(picture.pixel(x, row)) < 64)
                    return true;
        return false;
    };
    // Patterns 0 to 4 draw a line; pattern 5 is none.
    TPatternCombo list(PatternKind::Line, 7);
    list.resize(width, 24);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (int pattern = 0; pattern <= 5; ++pattern) {
        SCOPED_TRACE(pattern);
        const bool drawn = pattern != 5;
        // The item delegate paints the row's pattern into a white 240 × 16 image, as the drop-down
        // would, and dark pixels are looked for near its middle row at both ends.
        QImage item(width, 16, QImage::Format_RGB32);
        item.fill(Qt::white);
        {
            QPainter painter(&item);
            QStyleOptionViewItem option;
            option.rect = item.rect();
            option.widget = list.view();
            option.palette = list.view()->palette();
            option.state = QStyle::State_Enabled;
            list.itemDelegate()->paint(&painter, option, list.model()->index(pattern, 0));
        }
        EXPECT_EQ(darkIn(item, 8, 0, 24), drawn);
        EXPECT_EQ(darkIn(item, 8, width - 24, width), drawn);

        // The closed list is grabbed with the pattern as its current item.
        list.setCurrentIndex(pattern);
        const QImage face = list.grab().toImage();
        // The right end of the field lies before the arrow button.
        EXPECT_EQ(darkIn(face, face.height() / 2, width / 2, width / 2 + 24), drawn);
    }
}

TEST_F(ObjectDialogsTest, StyleDialogShowsDefaultsAndKeepsWhatItDoesNotEdit)
{
    // The first show, with no style set, gives the defaults.
    TGraphStyleForm& form = GraphStyleForm();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.ComboBox20->currentIndex(), 0);
    EXPECT_EQ(form.mcmIntSpin1->value(), 3);
    // TColor keeps red in its low byte, so green 0x008000 sits in the middle byte and the red
    // checked below is 0x0000FF.
    EXPECT_EQ(form.Panel16->Color(), TColor(0x008000));  // green
    EXPECT_EQ(form.ComboBox21->currentIndex(), 1);       // clear
    EXPECT_FALSE(form.CheckBox25->isChecked());
    form.hide();

    // The style comes from InitGraphStyle and carries values the dialog does not edit: text size,
    // factor, line count and transparency must come back unchanged after OK.
    GraphStyle record;
    InitGraphStyle(record);
    record.Point.TextSize = 17;  // second size
    record.Point.Factor = 2.5;
    record.Line.Count = 4;
    record.Transparency = 30;
    form.Style = record;
    // Mode 3 opens the dialog on page 1.
    form.Mode = 3;
    form.show();
    EXPECT_EQ(form.PageControl1->currentIndex(), 1);
    form.ComboBox20->setCurrentIndex(5);
    // Emitted by hand because setCurrentIndex does not emit activated.
    emit form.ComboBox20->activated(5);
    EXPECT_TRUE(form.CheckBox25->isChecked());  // a symbol switches the points on
    // A line width of 4, read back as Line.LineWidth.
    form.mcmIntSpin2->setValue(4);
    // The line colour switches the lines on, not the points.
    ModalAnswers answers;
    answers.other = [](QDialog& dialog) {
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(255, 0, 0));
        dialog.accept();
    };
    // Points are unticked first, so it can be seen that the colour choice below does not tick
    // them.
    form.CheckBox25->setChecked(false);
    QTest::mouseClick(form.Panel2, Qt::LeftButton);
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_FALSE(form.CheckBox25->isChecked());
    // Ticked again so that the accepted style has its points on.
    form.CheckBox25->setChecked(true);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Style.Point.Type, 5);
    EXPECT_EQ(form.Style.Point.Show, 1);
    EXPECT_EQ(form.Style.Line.LineWidth, 4);
    EXPECT_EQ(form.Style.Line.Color, TColor(0x0000FF));  // red
    EXPECT_EQ(form.Style.Line.Show, 1);
    EXPECT_EQ(form.Style.Point.TextSize, 17);
    EXPECT_DOUBLE_EQ(form.Style.Point.Factor, 2.5);
    EXPECT_EQ(form.Style.Line.Count, 4);
    EXPECT_EQ(form.Style.Transparency, 30);
}
