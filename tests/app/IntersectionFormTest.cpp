// The intersection dialog on the demo: the observation list's row limit, Calculate with "Save"
// unticked, the overwrite questions ended by All, and the navigation buttons at both ends.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "FrameRegistry.h"
#include "IntersectionForm.h"
#include "ResectionDemoWindow.h"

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
