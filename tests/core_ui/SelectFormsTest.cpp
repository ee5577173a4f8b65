/*
 * Tests the shared list chooser and the object items form as a user would drive them. Each test
 * fills the chooser's public fields (source list, start index, several-item mode, offered check
 * box), runs it through RunModal and acts inside the modal hook while the form shows. It then
 * checks the chosen index and items that the form wrote back. ListSelectForm() and
 * ObjectItemsForm() hand out kept instances that persist across calls. For that reason SetUp and
 * TearDown reset them, and tests that switch on several-item choice switch it off again.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "FakeServices.h"
#include "SelectForms.h"
#include "Settings.h"

namespace {
// TearDown also resets the settings, because one test changes the manual file name.
class SelectFormsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSelectForms(); }
    void TearDown() override
    {
        SetModalHook({});
        ResetSelectForms();
        ResetSettings();
    }
    // Four image names; index 2 is "103" and index 3 is "104".
    const QStringList images{"101", "102", "103", "104"};
};

// Returns the selected rows in ascending order; an empty or unselected list gives an empty list.
QList<int> selectedRows(const QListWidget& list)
{
    QList<int> rows;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected())
            rows << row;
    return rows;
}
}  // namespace

TEST_F(SelectFormsTest, IndexOutsideListLeavesNoItemCurrent)
{
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &images;
    // -1 lies before the list, 4 is one past its last row, and 99 is far past it.
    for (int index : {-1, 4, 99}) {
        form.SelectedIndex = index;
        // Starts at -2, not -1, so a hook that never ran cannot pass the check for -1.
        int current = -2;
        // The current row is read while the form shows, before OK is clicked.
        ScopedModalHook hook([&](QDialog&) {
            current = form.ListBox1->currentRow();
            form.BitBtn1->click();
        });
        EXPECT_EQ(RunModal(form), mrOK);
        EXPECT_EQ(current, -1) << index;
        // OK with no current row writes back -1 and no items.
        EXPECT_EQ(form.SelectedIndex, -1);
        EXPECT_TRUE(form.SelectedItems.isEmpty());
    }
}

TEST_F(SelectFormsTest, SingleChoiceReturnsIndexAndItem)
{
    TListSelectForm& form = ListSelectForm();
    form.setWindowTitle(QStringLiteral("Images"));
    form.SourceItems = &images;
    form.SelectedIndex = 2;
    // Clicking BitBtn1 stands for OK and closes the form with mrOK.
    ScopedModalHook hook([&](QDialog&) { form.BitBtn1->click(); });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(form.SelectedIndex, 2);
    EXPECT_EQ(form.SelectedItems, QStringList{"103"});

    // Cancel keeps the last results.
    SetModalHook([&](QDialog&) { form.BitBtn2->click(); });
    // Under OK this start index would choose "101". Cancel leaves SelectedItems at "103" from the
    // run before.
    form.SelectedIndex = 0;
    EXPECT_EQ(RunModal(form), mrCancel);
    EXPECT_EQ(form.SelectedItems, QStringList{"103"});
}

// The start item is chosen, not only focused, so that Return at once takes it in either mode.
TEST_F(SelectFormsTest, StartItemIsChosenSoReturnTakesIt)
{
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &images;
    // Both single and several-item mode must show index 2 selected, not only current, when the
    // hook first sees the form.
    for (bool several : {false, true}) {
        SCOPED_TRACE(several ? "several" : "one");
        form.SetMultiSelect(several);
        form.SelectedIndex = 2;
        QList<int> atShow;
        int current = -1;
        ScopedModalHook hook([&](QDialog&) {
            atShow = selectedRows(*form.ListBox1);
            current = form.ListBox1->currentRow();
            form.ListBox1->setFocus();
            // Return comes with no click first, so it can only take what was chosen at show time.
            QTest::keyClick(form.ListBox1, Qt::Key_Return);
        });
        EXPECT_EQ(RunModal(form), mrOK);
        EXPECT_EQ(atShow, QList<int>{2});
        EXPECT_EQ(current, 2);
        EXPECT_EQ(form.SelectedItems, QStringList{"103"});
        EXPECT_EQ(form.SelectedIndex, 2);
    }
    // The kept chooser is put back in single mode for later tests.
    form.SetMultiSelect(false);
}

// Several-item case: {1,3} selected, the toggle gives {0,2} and the items "101","103". Single
// case: only row 1 is selected; the toggle selects rows 0, 2 and 3 in turn, so 3 stays and "104"
// is returned.
TEST_F(SelectFormsTest, ToggleSelectionInvertsEveryItemInEitherMode)
{
    // A single-choice list keeps one item chosen: the last item the toggle selects.
    const struct {
        bool several;
        QList<int> before, after;
        QStringList items;
        int index;
    } cases[] = {
        {true, {1, 3}, {0, 2}, {"101", "103"}, -1},
        {false, {1}, {3}, {"104"}, 3},
    };
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &images;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.several ? "several" : "one");
        form.SetMultiSelect(c.several);
        form.SelectedIndex = -1;
        QList<int> afterToggle;
        ScopedModalHook hook([&](QDialog&) {
            for (int row : c.before)
                form.ListBox1->item(row)->setSelected(true);
            // Triggering the action runs the same code as the menu entry.
            form.Auswahlwechseln1->trigger();
            afterToggle = selectedRows(*form.ListBox1);
            form.BitBtn1->click();
        });
        EXPECT_EQ(RunModal(form), mrOK);
        EXPECT_EQ(afterToggle, c.after);
        EXPECT_EQ(form.SelectedItems, c.items);
        // The index is checked only in single mode; in several-item mode the items are what
        // counts.
        if (!c.several)
            EXPECT_EQ(form.SelectedIndex, c.index);
    }
    form.SetMultiSelect(false);
}

TEST_F(SelectFormsTest, SelectAllInMultipleSelection)
{
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &images;
    form.SetMultiSelect(true);
    form.SelectedIndex = -1;
    QList<int> afterSelectAll;
    ScopedModalHook hook([&](QDialog&) {
        // Selects all four rows, so the items come back in list order and equal the source list.
        form.Alleauswaehlen1->trigger();
        afterSelectAll = selectedRows(*form.ListBox1);
        form.BitBtn1->click();
    });
    // The result is not checked here; the test is about what was selected.
    RunModal(form);
    EXPECT_EQ(afterSelectAll, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(form.SelectedItems, images);
    form.SetMultiSelect(false);
}

TEST_F(SelectFormsTest, SelectedIndexCountsInSortedOrder)
{
    // Unsorted on purpose: the caller's index of "Nikon" is 0, but its sorted row is 2.
    const QStringList cameras{"Nikon", "Canon", "Leica"};
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &cameras;
    form.SelectedIndex = -1;
    ScopedModalHook hook([&](QDialog&) {
        form.Sortieren1->trigger();
        form.ListBox1->setCurrentRow(2);  // "Nikon" after sorting
        form.BitBtn1->click();
    });
    RunModal(form);
    // SelectedIndex counts rows of the list as shown sorted, not positions in the caller's list.
    EXPECT_EQ(form.SelectedIndex, 2);
    EXPECT_EQ(form.SelectedItems, QStringList{"Nikon"});

    // The next showing copies the items again; the sort switch stays as the user left it.
    QStringList shown;
    // A second showing with no action: the list is filled from the source again and sorted, since
    // the switch stays on.
    SetModalHook([&](QDialog&) {
        for (int row = 0; row < form.ListBox1->count(); ++row)
            shown << form.ListBox1->item(row)->text();
    });
    RunModal(form);
    EXPECT_TRUE(form.Sortieren1->isChecked());
    EXPECT_EQ(shown, (QStringList{"Canon", "Leica", "Nikon"}));
}

// The expectations fix the order. Letter case is ignored, and names equal but for case keep their
// source order ("b" before "B", "C" before "c"). Digits compare one by one, so "Model10" comes
// before "model2". Accented letters sort beside their base letter ("Ecke" before "éclair", "Öl"
// before "Ost").
TEST_F(SelectFormsTest, SortIsAlphabeticalWhateverTheLetterCase)
{
    // As sorted on the first showing and as the kept switch sorts them on the next.
    struct Case {
        QStringList source;
        QStringList sorted;
    };
    const Case cases[] = {
        {{"b", "B", "a", "C", "c"}, {"a", "b", "B", "C", "c"}},
        {{"Facade", "dach", "Control points", "ab", "Ab"}, {"ab", "Ab", "Control points", "dach", "Facade"}},
        {{"Model10", "model2", "Model1"}, {"Model1", "Model10", "model2"}},
        {{"Zaun", "Übersicht", "apfel", "Baum", "éclair", "Ecke", "b", "B", "Öl", "Ost"},
         {"apfel", "b", "B", "Baum", "Ecke", "éclair", "Öl", "Ost", "Übersicht", "Zaun"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.join(QLatin1Char(',')).toStdString());
        // Each case starts from a reset chooser, since the trigger on the first showing toggles
        // the kept switch.
        ResetSelectForms();
        TListSelectForm& form = ListSelectForm();
        form.SourceItems = &c.source;
        form.SelectedIndex = -1;
        // The first showing turns sorting on inside the hook; the second relies only on the kept
        // switch.
        for (const bool first : {true, false}) {
            QStringList shown;
            ScopedModalHook hook([&](QDialog&) {
                if (first)
                    form.Sortieren1->trigger();
                for (int row = 0; row < form.ListBox1->count(); ++row)
                    shown << form.ListBox1->item(row)->text();
                // Cancel closes each showing, so the results written back play no part here.
                form.BitBtn2->click();
            });
            RunModal(form);
            EXPECT_EQ(shown, c.sorted) << (first ? "sorted" : "shown again");
        }
    }
}

// The caller names its start item in its own list: with the kept sort switch on, that item is the
// one chosen, not whatever sorted into its row.
TEST_F(SelectFormsTest, StartItemOfTheCallersListIsChosenInASortedList)
{
    const QStringList cameras{"Nikon", "Canon", "Leica"};
    TListSelectForm& form = ListSelectForm();
    // Sorting is switched on before any showing, so the start index has to be matched to the
    // sorted list.
    form.Sortieren1->trigger();
    form.SourceItems = &cameras;
    // Start 0 must choose "Nikon", although sorted row 0 holds "Canon".
    for (int start : {0, 1, 2}) {
        form.SelectedIndex = start;
        ScopedModalHook hook([&](QDialog&) { form.BitBtn1->click(); });
        EXPECT_EQ(RunModal(form), mrOK);
        EXPECT_EQ(form.SelectedItems, QStringList{cameras[start]}) << start;
    }
}

// One use of the kept chooser hands it back plain (its items, several-item choice and offered box
// go), keeping the sort switch; closing the project empties it of the project's names.
TEST_F(SelectFormsTest, KeptChooserIsHandedBackPlainAndEmptiedAtProjectClose)
{
    {
        const QStringList local{"7", "3"};
        // The use object gives the kept chooser through -> and *. Leaving this block hands the
        // chooser back plain, as checked below.
        TListSelectUse use;
        use->SourceItems = &local;
        use->SetMultiSelect(true);
        use->OfferActiveOnly = true;
        use->SelectedIndex = 0;
        use->Sortieren1->trigger();
        ScopedModalHook hook([&](QDialog&) { use->BitBtn1->click(); });
        EXPECT_EQ(RunModal(*use), mrOK);
        // Index 0 of the local list is "7", chosen although "3" sorts into row 0.
        EXPECT_EQ(use->SelectedItems, QStringList{"7"});
    }
    TListSelectForm& form = ListSelectForm();
    EXPECT_EQ(form.SourceItems, nullptr);
    EXPECT_FALSE(form.MultiSelect());
    EXPECT_FALSE(form.OfferActiveOnly);
    EXPECT_TRUE(form.Sortieren1->isChecked());

    // A project name put into the object items form, so that dropping the project has something to
    // empty.
    ObjectItemsForm().ListBox1->addItem(QStringLiteral("House"));
    DropSelectFormsProject();
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_TRUE(form.SelectedItems.isEmpty());
    EXPECT_EQ(form.SelectedIndex, -1);
    EXPECT_EQ(ObjectItemsForm().ListBox1->count(), 0);
    // Dropping the project empties the lists and results but keeps the sort switch.
    EXPECT_TRUE(form.Sortieren1->isChecked()) << "the user's switch is no project data";
}

TEST_F(SelectFormsTest, DoubleClickChoosesOneItemAndCloses)
{
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &images;
    form.SetMultiSelect(true);
    form.SelectedIndex = -1;
    ScopedModalHook hook([&](QDialog&) {
        // Row 0 is selected before the double click on row 3, yet only the double-clicked item
        // comes back.
        form.ListBox1->item(0)->setSelected(true);
        QListWidgetItem* item = form.ListBox1->item(3);
        const QPoint at = form.ListBox1->visualItemRect(item).center();
        // A real double-click: press and release, then the double-click event.
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(form.SelectedIndex, 3);
    EXPECT_EQ(form.SelectedItems, QStringList{"104"});
}

TEST_F(SelectFormsTest, ActiveOnlyFollowsCheckBoxAndNumbersGoToMainWindow)
{
    TListSelectForm& form = ListSelectForm();
    QListWidget* asked = nullptr;
    // Records which list the numbers selector receives, to show that the chooser hands its own
    // list box over.
    SetListBoxNumbersSelector([&](QListWidget* list) {
        asked = list;
        return 1;
    });
    form.ActiveOnly = true;
    bool shownChecked = false;
    ScopedModalHook hook([&](QDialog&) {
        shownChecked = form.CheckBox1->isChecked();
        // The box is cleared while the form shows; after the run the choice is written back to
        // ActiveOnly.
        form.CheckBox1->setChecked(false);
        form.Nummernauswaehlen1->trigger();
    });
    RunModal(form);
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(form.ActiveOnly);
    EXPECT_EQ(asked, form.ListBox1);
}

TEST_F(SelectFormsTest, ActiveOnlyBoxShownOnlyWhereOffered)
{
    // The shared chooser serves cameras, models, objects and points too, which never read the box;
    // offering it once must not leave it shown for the next caller.
    TListSelectForm& form = ListSelectForm();
    form.SourceItems = &images;
    // One offered run followed by two plain runs. The second plain run shows the box does not come
    // back once it has been hidden.
    for (const bool offer : {true, false, false}) {
        form.OfferActiveOnly = offer;
        // Starts opposite to the expected value, so a hook that never ran fails the check.
        bool shown = !offer;
        int panelHeight = 0;
        ScopedModalHook hook([&](QDialog&) {
            shown = form.CheckBox1->isVisibleTo(&form);
            panelHeight = form.Panel1->height();
        });
        RunModal(form);
        EXPECT_EQ(shown, offer) << "offered " << offer;
        // The panel keeps a height of 68 whether or not the box is shown.
        EXPECT_EQ(panelHeight, 68) << "offered " << offer;
        // Cleared after every run, as a caller of the kept chooser would leave it.
        form.OfferActiveOnly = false;
    }
    // A chooser built on its own, not the kept one, must also start with the box hidden.
    TListSelectForm fresh;
    fresh.SourceItems = &images;
    bool shown = true;
    ScopedModalHook hook([&](QDialog&) { shown = fresh.CheckBox1->isVisibleTo(&fresh); });
    RunModal(fresh);
    EXPECT_FALSE(shown) << "a new chooser offers no box unless asked";
}

TEST_F(SelectFormsTest, ObjectItemsFormHelpAndActiveOnly)
{
    // Records each manual file it is asked to open, then passes the call on to the fake's own
    // recording of topics.
    struct ManualServices : FakeServices {
        QStringList files;
        void OpenManualAt(const QString& file, const QString& topic) override
        {
            files << file;
            FakeServices::OpenManualAt(file, topic);
        }
    } services;
    ApplicationSettings.ManualFile = QStringLiteral("Handbook.EN.pdf");
    TObjectItemsForm& form = ObjectItemsForm();
    form.ListBox1->addItems({"Body 1", "Body 2"});
    form.ActiveOnly = true;
    bool shownChecked = false;
    ScopedModalHook hook([&](QDialog& dialog) {
        shownChecked = form.CheckBox5->isChecked();
        // Help opens the manual and the form stays shown; Abort then closes it with mrCancel.
        form.BitBtn3->click();  // Help leaves the form open
        EXPECT_TRUE(dialog.isVisible());
        form.CheckBox5->setChecked(false);
        form.BitBtn2->click();
    });
    EXPECT_EQ(RunModal(form), mrCancel);
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(form.ActiveOnly);
    // One manual call with an empty topic, made for the file set in the settings.
    EXPECT_EQ(services.manualTopics, QStringList{QString()});
    EXPECT_EQ(services.files, QStringList{"Handbook.EN.pdf"});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Object selection"));
}

// OK, Abort and Help stand in the bottom strip at their places, each 105 x 29.
TEST_F(SelectFormsTest, ObjectItemsFormButtonPlaces)
{
    TObjectItemsForm& form = ObjectItemsForm();
    struct Case {
        QPushButton* button;
        const char* caption;
        int left;
    };
    // The lefts step by 124: a width of 105 plus a gap of 19 (8, 132, 260).
    for (const Case& c : {Case{form.BitBtn1, "OK", 8}, Case{form.BitBtn2, "Abort", 132}, Case{form.BitBtn3, "Help", 260}}) {
        EXPECT_EQ(c.button->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(c.button->parentWidget(), form.Panel1) << c.caption;
        EXPECT_EQ(c.button->geometry(), QRect(c.left, 11, 105, 29)) << c.caption;
    }
    // 51 is a top of 11, plus the button height of 29, plus 11 below the buttons.
    EXPECT_EQ(form.Panel1->height(), 51);
}
