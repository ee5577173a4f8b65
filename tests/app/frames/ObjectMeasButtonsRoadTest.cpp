// The object point frame's buttons that reach the main window, on the demo project: the options
// dialog on the page of point measurement (and of the 3D calculation from the precision labels),
// the attribute dialog taking and giving the point code, and the floating mark computing and storing
// its point when Enter is pressed in an image window.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "EditorDialogs.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "OptionsForm.h"
#include "OptionsModel.h"
#include "PointAttributeForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoMouse.h"
#include "TFrameObjectMeas.h"
#include "TMainForm.h"

TEST(ObjectMeasButtonsRoad, OptionsAttributeAndTheFloatingMarkStoredByEnter)
{
    DemoMeasureRoad road(RegisterEditorDialogs);
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TImageRecord* const* images = road.pair.images;
    ASSERT_TRUE(images[0]->Window && images[1]->Window);
    auto* window = dynamic_cast<TChildForm1*>(images[0]->Window);
    ASSERT_TRUE(window);
    CurrentObject = road.pair.control;
    FunctionSettings.ObjectMeasureMode = 0;
    window->FormActivate();
    QAction* command = form.Command(QStringLiteral("MessenObjektkoordinaten1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FrameObjectMeas"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFrameObjectMeas*>();
    ASSERT_TRUE(frame && frame->isVisible());

    // The options dialog opens on the page of its tag.
    struct OptionsCase {
        const char* name;
        std::function<void()> press;
        int tag;
    };
    const OptionsCase optionsCases[] = {
        {"options button", [&] { QTest::mouseClick(frame->spOptions, Qt::LeftButton); }, 10},
        {"sX label", [&] { QTest::mouseClick(frame->LabelSx, Qt::LeftButton); }, 17},
    };
    for (const OptionsCase& c : optionsCases) {
        SCOPED_TRACE(c.name);
        int shown = -1;
        dialogs.Then([&shown](QDialog& d) {
            auto* options = dynamic_cast<TOptionsForm1*>(&d);
            shown = options ? options->ShownPage() : -2;
            d.reject();
        });
        c.press();
        EXPECT_EQ(shown, ChooseOptionsPage(c.tag).Node);
        EXPECT_EQ(dialogs.pending(), 0);
    }

    // Attribute: the code in the edit goes in, the one chosen comes back.
    frame->EditCode->setText(QStringLiteral("5"));
    QString handed;
    dialogs.Then([&handed](QDialog& d) {
        auto& attribute = dynamic_cast<TPointAttributeForm&>(d);
        handed = attribute.mcmIntEdit1->text();
        attribute.mcmIntEdit1->setText(QStringLiteral("44"));
        attribute.BitBtn1->click();
    });
    QTest::mouseClick(frame->SpeedButton5, Qt::LeftButton);
    EXPECT_EQ(handed, QStringLiteral("5"));
    EXPECT_EQ(frame->EditCode->text(), QStringLiteral("44"));

    // The floating mark put on target 101 (Goto in the true points) and stored by Enter.
    frame->ComboBox2->setEditText(QStringLiteral("Marked"));
    QTest::mouseClick(frame->SpeedButton6, Qt::LeftButton);
    TBodyRecord* marked = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Marked"), marked), 0);
    frame->InputObject = road.pair.truth;
    frame->EditPoint->setText(QStringLiteral("101"));
    QTest::mouseClick(frame->spGotoPoint, Qt::LeftButton);
    ObjectPointRecord target;
    ASSERT_GE(FindPointXYZ(*road.pair.truth->Points, 101, target), 0);
    while (FunctionSettings.ObjectMeasureMode != 1)
        QTest::mouseClick(frame->Label9, Qt::LeftButton);
    frame->CheckBox1->setChecked(true);  // Save
    frame->EditPoint->setText(QStringLiteral("501"));
    window->FormActivate();
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    ASSERT_TRUE(StereoMouse);
    ASSERT_TRUE(frame->Measuring);
    QTest::keyClick(window, Qt::Key_Return);
    ObjectPointRecord stored;
    ASSERT_GE(FindPointXYZ(*marked->Points, 501, stored), 0);
    EXPECT_NEAR(stored.X, target.X, 1e-6);
    EXPECT_NEAR(stored.Y, target.Y, 1e-6);
    EXPECT_NEAR(stored.Z, target.Z, 1e-6);
    EXPECT_EQ(frame->EditPoint->text(), QStringLiteral("502"));
    EXPECT_TRUE(frame->Measuring);  // Enter stores; the mark runs on

    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    EXPECT_FALSE(StereoMouse);
    EXPECT_FALSE(frame->Measuring);
    // Not measuring: Enter is not the frame's and stores nothing.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(marked->Points->Count, 1);

    QTest::mouseClick(frame->Panel4, Qt::LeftButton);  // Close
    EXPECT_EQ(CommandMode, 0);
    FunctionSettings.ObjectMeasureMode = 0;
    CurrentProject->Modified = false;  // no question about saving at the end
}
