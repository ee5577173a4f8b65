// The intersection dialog on the demo: the observation list's row limit, Calculate with "Save"
// unticked, the overwrite questions ended by All, the navigation buttons at both ends and after
// choosing points.

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "FrameRegistry.h"
#include "IntersectionForm.h"
#include "ObjectRows.h"
#include "ResectionDemoWindow.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StringUnit.h"

TEST(IntersectionForm, RowLimitSaveUntickedAndAllOnTheDemo)
{
    OrientationDemoWindow w;
    TBodyRecord* truth = w.body(QStringLiteral("New points"));
    ASSERT_TRUE(truth && truth->Points);
    const ObjectPointRecord first = truth->Points->Points.front();
    CurrentObject = w.body(QStringLiteral("Control points"));
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TIntersectForm")))(*w.form, w.form.get()));
    auto* form = dynamic_cast<TIntersectForm*>(made.get());
    ASSERT_TRUE(form);

    QStringList messages;
    int questions = 0;
    w.dialogs.Then([&](QDialog&) {
        EXPECT_EQ(form->Label8->text(), QStringLiteral("4 Images"));
        EXPECT_EQ(form->Label9->text(), QStringLiteral("24 Points"));
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Control points"));
        EXPECT_TRUE(form->ButtonCalc->isEnabled());

        // Rows only with "Display"; four images per point, whole points; 0 stands for the 24 points.
        EXPECT_EQ(form->Rows->rowCount(), 0);
        form->CheckBox3->click();
        EXPECT_EQ(form->Rows->rowCount(), 52);  // limit 50: the 13th point ends it
        form->Edit1->setText(QStringLiteral("0"));
        EXPECT_EQ(form->Rows->rowCount(), 28);
        form->Edit1->setText(QStringLiteral("many"));  // unreadable: the list stays
        EXPECT_EQ(form->Rows->rowCount(), 28);
        form->Edit1->setText(QStringLiteral("1"));
        EXPECT_EQ(form->Rows->rowCount(), 4);

        // "Save" unticked: computed and counted, nothing stored; the named object is made.
        form->CheckBox1->setChecked(false);
        form->ComboBox1->setEditText(QStringLiteral("Scratch"));
        QTest::mouseClick(form->ButtonCalc, Qt::LeftButton);
        messages << form->LastMessage;

        // Into "New points" with "Warning": No for the first existing point, All for the next.
        form->CheckBox1->setChecked(true);
        form->CheckBox2->setChecked(true);
        form->ComboBox1->setEditText(QStringLiteral("New points"));
        const qsizetype before = w.dialogs.shown.size();
        QTest::mouseClick(form->ButtonCalc, Qt::LeftButton);
        messages << form->LastMessage;
        for (qsizetype i = before; i < w.dialogs.shown.size(); ++i)
            questions += w.dialogs.shown[i].startsWith(QStringLiteral("Overwrite point ")) ? 1 : 0;

        // Previous at the first point and Next at the last stay where they are.
        QTest::mouseClick(form->sbPrevious, Qt::LeftButton);
        EXPECT_EQ(IntersectionState().IntersectionPointIndex, 0);
        EXPECT_EQ(form->Label7->text(), QStringLiteral("1"));
        QTest::mouseClick(form->sbLast, Qt::LeftButton);
        QTest::mouseClick(form->sbNext, Qt::LeftButton);
        EXPECT_EQ(IntersectionState().IntersectionPointIndex, 23);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    w.dialogs.Press(mrOK);   // counts of the first run
    w.dialogs.Press(mrNo);   // overwrite the first existing point?
    w.dialogs.Press(mrAll);  // the second: this and all later ones
    w.dialogs.Press(mrOK);   // counts of the second run
    RunModal(*form);

    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("24 points calculated\n0 points stored"));
    EXPECT_EQ(messages[1], QStringLiteral("24 points calculated\n23 points stored"));
    EXPECT_EQ(questions, 2);
    TBodyRecord* scratch = w.body(QStringLiteral("Scratch"));
    ASSERT_TRUE(scratch && scratch->Points);
    EXPECT_EQ(scratch->Points->Count, 0);
    // The point answered No keeps its coordinates.
    ObjectPointRecord kept;
    ASSERT_GE(FindPointXYZ(*truth->Points, first.PointNumber, kept), 0);
    EXPECT_EQ(kept.X, first.X);
    EXPECT_EQ(truth->Points->Count, 16 + 8);
}

// The dialog opens on the current body, here the demo's control points, with "Save" ticked and
// "Warning" off. Calculate asks before it replaces points 1-8: Return (No, the default) and Esc keep
// the object as it is, new points included, and only Y replaces them and adds the new points.
TEST(IntersectionForm, ControlPointsAreReplacedOnlyAfterAYes)
{
    OrientationDemoWindow w;
    TBodyRecord* control = w.body(QStringLiteral("Control points"));
    ASSERT_TRUE(control && control->Points);
    ASSERT_EQ(control->Points->Count, 8);
    const XYZcoordinates given = control->Points->Points;
    const auto controlKept = [&] {
        for (const ObjectPointRecord& p : given) {
            ObjectPointRecord now;
            if (FindPointXYZ(*control->Points, p.PointNumber, now) < 0 || now.X != p.X || now.Y != p.Y || now.Z != p.Z)
                return false;
        }
        return true;
    };
    CurrentObject = control;
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TIntersectForm")))(*w.form, w.form.get()));
    auto* form = dynamic_cast<TIntersectForm*>(made.get());
    ASSERT_TRUE(form);

    // A key as the user types it into the question.
    const auto key = [](Qt::Key k) {
        return [k](QDialog& box) { QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, k); };
    };
    QStringList messages;
    std::vector<bool> kept;
    std::vector<int> counts;
    w.dialogs.Then([&](QDialog&) {
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Control points"));
        EXPECT_TRUE(form->CheckBox1->isChecked());
        EXPECT_FALSE(form->CheckBox2->isChecked());
        for (int run = 0; run < 3; ++run) {
            QTest::mouseClick(form->ButtonCalc, Qt::LeftButton);
            messages << form->LastMessage;
            kept.push_back(controlKept());
            counts.push_back(control->Points->Count);
        }
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    w.dialogs.Then(key(Qt::Key_Return)).Press(mrOK);  // replace 1-8 and add 16? counts
    w.dialogs.Then(key(Qt::Key_Escape)).Press(mrOK);
    w.dialogs.Then(key(Qt::Key_Y)).Press(mrOK);
    const qsizetype shownBefore = w.dialogs.shown.size();
    RunModal(*form);

    EXPECT_EQ(w.dialogs.pending(), 0);
    // The intersected values differ from the given ones: only the yes changed them.
    EXPECT_EQ(kept, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(counts, (std::vector<int>{8, 8, 8 + 16}));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("24 points calculated\n0 points stored"),
                                     QStringLiteral("24 points calculated\n0 points stored"),
                                     QStringLiteral("24 points calculated\n24 points stored")}));
    const QStringList shown = w.dialogs.shown.mid(shownBefore);
    ASSERT_GE(shown.size(), 7);  // the dialog, then a question and the counts for each run
    EXPECT_EQ(shown[1], QStringLiteral("Object \"Control points\" already holds points 1-8 (8 points).\n"
                                       "Replace their coordinates with the intersected values and add the 16 new "
                                       "points?\n\nNo keeps the object as it is: nothing is stored.\n"
                                       "For the results alone, choose or type another object."));
}

// py' is the point's spatial standard deviation over its ray length, a ratio: it carries no unit and
// reads the same whatever the image unit, with digits enough to see it (about 1e-5 on the demo).
TEST(IntersectionForm, PyIsARatioWithoutUnit)
{
    OrientationDemoWindow w;
    CurrentObject = w.body(QStringLiteral("Control points"));
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TIntersectForm")))(*w.form, w.form.get()));
    auto* form = dynamic_cast<TIntersectForm*>(made.get());
    ASSERT_TRUE(form);

    QStringList texts;
    double parallax = 0.0;
    w.dialogs.Then([&](QDialog&) {
        for (int unit : {1, 0}) {  // mm, µm
            LayoutSettings.MetricUnitsImage = unit;
            QTest::mouseClick(form->sbFirst, Qt::LeftButton);
            texts << form->LabelpY->text();
        }
        ASSERT_EQ(IntersectionState().ComputeShownPoint(parallax), 0);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    RunModal(*form);

    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], texts[1]);
    ASSERT_TRUE(texts[0].startsWith(QStringLiteral("py'= "))) << texts[0].toStdString();
    double shown = 0.0;
    ASSERT_TRUE(TextToFloat(texts[0].mid(5), shown)) << texts[0].toStdString();  // a number alone
    ASSERT_GT(parallax, 0.0);
    ASSERT_LT(parallax, 0.01);
    EXPECT_NEAR(shown, parallax, parallax * 0.05);
}

// After choosing points, the navigation starts at the chooser's current point among the chosen ones
// (at the first chosen one when the current point was not chosen), not at its row in the whole list.
TEST(IntersectionForm, NavigationAfterChoosingPointsStartsAtTheChoosersPoint)
{
    OrientationDemoWindow w;
    CurrentObject = w.body(QStringLiteral("Control points"));
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TIntersectForm")))(*w.form, w.form.get()));
    auto* form = dynamic_cast<TIntersectForm*>(made.get());
    ASSERT_TRUE(form);

    struct Case {
        const char* name;
        int currentRow;
        int index;  // expected place among the two chosen numbers
    };
    const Case cases[] = {{"current point chosen", 7, 1}, {"current point not chosen", 9, 0}};
    QStringList chosen[2];
    int run = 0;
    w.dialogs.Then([&](QDialog&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QTest::mouseClick(form->Button3, Qt::LeftButton);
            EXPECT_TRUE(form->RadioButton4->isChecked());
            ASSERT_EQ(chosen[run].size(), 2);
            EXPECT_EQ(IntersectionState().IntersectionPointIndex, c.index);
            // Previous from the second chosen point shows the first, from the first stays there.
            QTest::mouseClick(form->sbPrevious, Qt::LeftButton);
            EXPECT_EQ(form->Label7->text(), chosen[run][0]);
            QTest::mouseClick(form->sbNext, Qt::LeftButton);
            EXPECT_EQ(form->Label7->text(), chosen[run][1]);
            ++run;
        }
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    for (const Case& c : cases) {
        w.dialogs.Then([&, c](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser);
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Points"));
            QListWidget* list = chooser->ListBox1;
            ASSERT_GT(list->count(), 9);
            list->clearSelection();
            list->item(5)->setSelected(true);
            list->item(7)->setSelected(true);
            list->setCurrentRow(c.currentRow, QItemSelectionModel::NoUpdate);
            chosen[run] = QStringList{list->item(5)->text(), list->item(7)->text()};
            chooser->BitBtn1->click();
        });
    }
    RunModal(*form);
    EXPECT_EQ(run, 2);
    EXPECT_EQ(w.dialogs.pending(), 0);
}

// Both choosers list their items sorted; the image chooser is unsorted again once it closes.
TEST(IntersectionForm, ChoosersListTheirItemsSorted)
{
    OrientationDemoWindow w;
    CurrentObject = w.body(QStringLiteral("Control points"));
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TIntersectForm")))(*w.form, w.form.get()));
    auto* form = dynamic_cast<TIntersectForm*>(made.get());
    ASSERT_TRUE(form);
    const auto listed = [](QDialog& dialog, QStringList& texts, bool& sorting) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        for (int row = 0; row < chooser->ListBox1->count(); ++row)
            texts << chooser->ListBox1->item(row)->text();
        sorting = chooser->ListBox1->isSortingEnabled() && chooser->Sortieren1->isChecked();
        chooser->reject();
    };
    QStringList images, points;
    bool imagesSorted = false, pointsSorted = false, sortedAfterImages = true;
    w.dialogs.Then([&](QDialog&) {
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        sortedAfterImages = ListSelectForm().ListBox1->isSortingEnabled();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    w.dialogs.Then([&](QDialog& dialog) { listed(dialog, images, imagesSorted); });
    w.dialogs.Then([&](QDialog& dialog) { listed(dialog, points, pointsSorted); });
    RunModal(*form);
    EXPECT_EQ(w.dialogs.pending(), 0);
    EXPECT_TRUE(imagesSorted);
    EXPECT_FALSE(sortedAfterImages);
    EXPECT_TRUE(pointsSorted);
    EXPECT_EQ(images.size(), ProjectImages.Count());
    ASSERT_GT(points.size(), 9);
    EXPECT_TRUE(std::is_sorted(images.begin(), images.end()));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end())) << points.join(QLatin1Char(' ')).toStdString();
    ListSelectForm().SetSorted(false);
}

// Two objects named "New points": the one of the row chosen gets the points, not the first of the name.
TEST(IntersectionForm, TheChosenRowOfTwoObjectsOfOneNameGetsThePoints)
{
    OrientationDemoWindow w;
    TBodyRecord* first = w.body(QStringLiteral("New points"));
    ASSERT_TRUE(first && first->Points);
    const int before = first->Points->Count;
    TBodyRecord* twin = ProjectObjects.NewBody(QStringLiteral("Made"));
    ASSERT_TRUE(twin);
    ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(twin), QStringLiteral("New points"));
    CurrentObject = w.body(QStringLiteral("Control points"));
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TIntersectForm")))(*w.form, w.form.get()));
    auto* form = dynamic_cast<TIntersectForm*>(made.get());
    ASSERT_TRUE(form);
    w.dialogs.Then([&](QDialog&) {
        form->CheckBox1->setChecked(true);
        form->CheckBox2->setChecked(false);
        form->ComboBox1->setCurrentIndex(RowOfObject(form->ComboBox1, twin));
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("New points"));
        QTest::mouseClick(form->ButtonCalc, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    w.dialogs.Press(mrOK);  // the counts
    RunModal(*form);
    ASSERT_TRUE(twin->Points);
    EXPECT_EQ(twin->Points->Count, 24);
    EXPECT_EQ(first->Points->Count, before);
}
