// The object editors on the demo project through the main window: a new object renamed "Check", a
// transformation assigned and OK; the object filter deactivating control points 1 to 4; identical
// points over the four images.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include <set>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "FilterPointsForm.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ObjectDialogs.h"
#include "ObjectPropertiesForm.h"
#include "ProgramState.h"
#include "TMainForm.h"

TEST(ObjectRoad, NewObjectTransformationAndFiltersOnTheDemo)
{
    DemoRoad road(RegisterObjectDialogs, 2, QSize(1200, 820));
    // The remaining steps assume the demo project was opened, so the test stops here if it was
    // not.
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const QString& demo = road.project;
    // The project starts unmodified, so each later Modified check reflects only the edits made in
    // this test.
    ASSERT_FALSE(CurrentProject->Modified);
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    const int objects = ProjectObjects.Count();

    // Object properties on "Control points": New, rename, a transformation for the target, OK.
    auto* properties = qobject_cast<TObjectPropertiesForm*>(form.Dialog(QStringLiteral("TObjectPropertiesForm")));
    ASSERT_TRUE(properties);
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TObjectPropertiesForm&>(dialog);
        EXPECT_EQ(f.ComboBox4->currentText(), QStringLiteral("Control points"));
        QTest::mouseClick(f.Button8, Qt::LeftButton);
        f.Edit1->setText(QStringLiteral("Check"));
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        f.TransformEdits[2]->setText(QStringLiteral("1.5"));  // Z0 in the demo's unit (m)
        QTest::mouseClick(f.Button3, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    // The handler queued above runs inside this modal run and ends it with OK.
    EXPECT_EQ(RunModal(*properties), QDialog::Accepted);
    EXPECT_EQ(ProjectObjects.Count(), objects + 1);
    ASSERT_TRUE(CurrentObject);
    EXPECT_EQ(CurrentObject->Body, QStringLiteral("Check"));
    // The 1.5 typed in m arrives as 1500, a factor of 1000. It is set on "Control points", not on
    // the new object "Check".
    EXPECT_DOUBLE_EQ(control->Transformation.Z0, 1500.0);
    EXPECT_TRUE(CurrentProject->Modified);

    // The object filter: numbers 1..4 of "Control points", Deactivate.
    CurrentProject->Modified = false;
    CurrentObject = control;
    // The factory is dereferenced without a check, so the filter dialog must already be
    // registered. made owns the dialog and deletes it when reset.
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TFilterPointsForm")))(form, &form));
    auto* filter = qobject_cast<TFilterPointsForm*>(made.get());
    ASSERT_TRUE(filter);
    // The page is chosen before the dialog runs. Index 1 of Rows, Actions and ExecuteButtons
    // serves the object points page, and index 0 the image points page used later.
    filter->SetPage(TFilterPointsForm::ObjectPointsPage);
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TFilterPointsForm&>(dialog);
        const TFilterPointsForm::Row& number = f.Rows[1][opNumber];
        number.Box->setChecked(true);
        number.From->setText(QStringLiteral("1"));
        number.To->setText(QStringLiteral("4"));
        f.Actions[1]->setCurrentIndex(int(FilterAction::Deactivate));
        QTest::mouseClick(f.ExecuteButtons[1], Qt::LeftButton);
        QTest::mouseClick(f.CloseButton, Qt::LeftButton);
    });
    // OK answers the message box that reports the number of matches after Execute.
    dialogs.Press(mrOK);
    EXPECT_EQ(RunModal(*filter), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("4 Matches\nAction: Deactivate")));
    // Exactly points 1 to 4 must be switched off; every other point must stay on.
    for (const ObjectPointRecord& p : control->Points->Points)
        EXPECT_EQ(p.PointOff != 0, p.PointNumber >= 1 && p.PointNumber <= 4) << p.PointNumber;
    EXPECT_TRUE(CurrentProject->Modified);

    // Identical points over the four images: the numbers every image holds, switched on in the first.
    ASSERT_EQ(ProjectImages.Count(), 4);
    // The set starts from the active points of image 0. Each later image keeps only the numbers it
    // also holds, whether on or off there. For example, {1,2,3} and {2,3,5} leave {2,3}.
    std::set<int> common;
    for (const ImagePointRecord& p : ProjectImages.Object(0)->ImagePoints->Points)
        if (p.PointOff == 0)
            common.insert(p.PointNumber);
    for (int i = 1; i < 4; ++i) {
        std::set<int> here;
        for (const ImagePointRecord& p : ProjectImages.Object(i)->ImagePoints->Points)
            if (common.count(p.PointNumber))
                here.insert(p.PointNumber);
        common = here;
    }
    ASSERT_FALSE(common.empty());
    // Every image point whose number is common to all four images is counted, including points
    // switched off in images 1 to 3 and repeated numbers within one image.
    long long expected = 0;
    for (int i = 0; i < 4; ++i)
        for (const ImagePointRecord& p : ProjectImages.Object(i)->ImagePoints->Points)
            expected += common.count(p.PointNumber);
    // Resetting made deletes the first filter dialog before a fresh one is built.
    made.reset((*FindDialogFactory(QStringLiteral("TFilterPointsForm")))(form, &form));
    filter = qobject_cast<TFilterPointsForm*>(made.get());
    filter->SetPage(TFilterPointsForm::ImagePointsPage);
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TFilterPointsForm&>(dialog);
        // All entries of the image list are selected so the match covers all four images.
        f.Lists[0]->selectAll();
        f.Rows[0][ipIdentical].Box->setChecked(true);
        f.Actions[0]->setCurrentIndex(int(FilterAction::Replace));
        QTest::mouseClick(f.ExecuteButtons[0], Qt::LeftButton);
        QTest::mouseClick(f.CloseButton, Qt::LeftButton);
    });
    // Abort answers the confirmation, so the replace is not applied and the dialog ends rejected.
    dialogs.Press(mrAbort);
    EXPECT_EQ(RunModal(*filter), QDialog::Rejected);  // nothing applied
    EXPECT_TRUE(dialogs.shown.contains(QString::number(expected) + QStringLiteral(" Matches\nAction: Replace")))
        << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    made.reset();

    // The flag is cleared, and No is queued for any save question, so closing the main window
    // writes nothing.
    CurrentProject->Modified = false;
    dialogs.Press(mrNo);
    form.close();
    // The registry is cleared so the dialog factories registered for this test do not reach later
    // tests.
    ClearRegistry();
}
