// A minimise and restore of the main window in the middle of a measurement: the restore activates
// the current image's window again, and every measuring frame keeps its rows, its measured point and
// what was typed into it. Another image's window coming forward still prepares the frames for it.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest/QTest>

#include <functional>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "../measure/ClickTargets.h"
#include "CommandFramework.h"
#include "FrameImageMeas.h"
#include "FrameRegistry.h"
#include "ImageMeasRules.h"
#include "ImageRecord.h"
#include "PolygonFrame.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TFrameEdgeMeas.h"
#include "TFrameGCPMeas.h"
#include "TFrameObjectMeas.h"
#include "TMainForm.h"

namespace {

// The main window minimised and restored. The restore activates the image window that was active:
// where the platform has no window manager to do it, the MDI area is asked as the restore asks it.
// Returns how often the window was activated.
int MinimiseAndRestore(TMainForm& form, TChildForm1& window)
{
    QMdiSubWindow* sub = window.SubWindow();
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return 0;
    int activations = 0;
    const QMetaObject::Connection counting =
        QObject::connect(area, &QMdiArea::subWindowActivated, [&activations, sub](QMdiSubWindow* activated) {
            activations += activated == sub ? 1 : 0;
        });
    form.showMinimized();
    QCoreApplication::processEvents();
    form.showNormal();
    form.activateWindow();
    QCoreApplication::processEvents();
    if (activations == 0) {
        if (area->activeSubWindow() == sub)
            area->setActiveSubWindow(nullptr);
        area->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
    }
    QObject::disconnect(counting);
    return activations;
}

// A window brought forward as a click on it does: through the MDI area, which then knows it as the
// window to activate again on a restore.
void BringForward(TChildForm1& window)
{
    QMdiSubWindow* sub = window.SubWindow();
    ASSERT_TRUE(sub && sub->mdiArea());
    sub->mdiArea()->setActiveSubWindow(sub);
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveImageWindow, &window);
}

template <typename Widget>
Widget* Inner(TMainForm& form, const char* frame)
{
    TFrame* dock = form.Frame(QLatin1String(frame));
    return dock ? dock->findChild<Widget*>() : nullptr;
}

}  // namespace

TEST(RestoreKeepsFramesRoad, EveryMeasuringFrameKeepsItsRowsPointsAndEntries)
{
    DemoMeasureRoad road;
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    TImageRecord* const* images = road.pair.images;
    TChildForm1* windows[2] = {};
    for (int k = 0; k < 2; ++k) {
        windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
        ASSERT_TRUE(windows[k]) << "image " << k + 1 << " has no window";
    }
    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    FunctionSettings.ObjectMeasureMode = 0;

    // Each frame opened by its command on image 1, worked in, then the main window minimised and
    // restored: what it shows afterwards is what it showed before.
    struct Case {
        const char* command;
        const char* frame;
        std::function<void()> work;    // the user's entries, made with image 1's window active
        std::function<void()> expect;  // still there after the restore
    };
    const Case cases[] = {
        {"MessenBildkoordinaten1", "FrameImageMeas",
         [&] {
             // The last point browsed to: its number and coordinates shown, its row selected.
             auto* frame = Inner<TFrameImageMeas>(form, "FrameImageMeas");
             frame->StepClick(TPointStep::Last);
             ASSERT_EQ(images[0]->ImagePoints->Selected, images[0]->ImagePoints->Count - 1);
             ASSERT_NE(frame->Label8->text(), QStringLiteral("- - -"));
         },
         [&] {
             auto* frame = Inner<TFrameImageMeas>(form, "FrameImageMeas");
             const TCoordinateListXY& points = *images[0]->ImagePoints;
             EXPECT_EQ(points.Selected, points.Count - 1);
             EXPECT_EQ(frame->EditPoint->value(), points.Points.back().PointNumber);
             EXPECT_NE(frame->Label8->text(), QStringLiteral("- - -"));
         }},
        {"MessenPasspunkte1", "FrameGCPMeas",
         [&] {
             auto* frame = Inner<TFrameGCPMeas>(form, "FrameGCPMeas");
             frame->EditPoint->setText(QStringLiteral("5"));
             ImagePointRecord measured;
             SetImagePoint(0, 0, measured, 123.25, 45.5);
             frame->TakeMeasuredPoint(measured);
         },
         [&] {
             auto* frame = Inner<TFrameGCPMeas>(form, "FrameGCPMeas");
             EXPECT_EQ(frame->EditPoint->text(), QStringLiteral("5"));
             EXPECT_EQ(frame->ImagePoint.PointNumber, 5);
             EXPECT_DOUBLE_EQ(frame->ImagePoint.X, 123.25);
             EXPECT_DOUBLE_EQ(frame->ImagePoint.Y, 45.5);
         }},
        {"MessenBildkonturen1", "FrameEdgeMeas",
         [&] {
             auto* frame = Inner<TFrameEdgeMeas>(form, "FrameEdgeMeas");
             frame->NewClick();
             frame->NewClick();
             frame->ListClick(0);
             ASSERT_TRUE(frame->SelectedContour);
         },
         [&] {
             auto* frame = Inner<TFrameEdgeMeas>(form, "FrameEdgeMeas");
             ASSERT_TRUE(images[0]->Contours && images[0]->Contours->Count() >= 2);
             EXPECT_EQ(frame->SelectedContour, images[0]->Contours->Object(0));
         }},
        {"MessenObjektkoordinaten1", "FrameObjectMeas",
         [&] {
             auto* frame = Inner<TFrameObjectMeas>(form, "FrameObjectMeas");
             frame->EditPoint->setText(QStringLiteral("101"));
             for (int k = 0; k < 2; ++k) {
                 ASSERT_NO_FATAL_FAILURE(BringForward(*windows[k]));
                 if (!frame->Measuring)
                     QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
                 ImagePointRecord target;
                 ASSERT_GE(FindPointXY(*images[k]->ImagePoints, 101, target), 0);
                 ClickTargets(*windows[k], *images[k], {target});
             }
             QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);  // Measure stopped
             ASSERT_FALSE(frame->Measuring);
             ASSERT_EQ(frame->ListView1->model()->rowCount(), 2);
             ASSERT_TRUE(frame->ButtonCalc->isEnabled());
             // A point number and an output object typed for the Calculate to come.
             frame->EditPoint->setText(QStringLiteral("105"));
             frame->ComboBox2->setEditText(QStringLiteral("Restored"));
         },
         [&] {
             auto* frame = Inner<TFrameObjectMeas>(form, "FrameObjectMeas");
             EXPECT_EQ(frame->ListView1->model()->rowCount(), 2);
             EXPECT_TRUE(frame->ButtonCalc->isEnabled());
             EXPECT_EQ(frame->EditPoint->text(), QStringLiteral("105"));
             EXPECT_EQ(frame->ComboBox2->currentText(), QStringLiteral("Restored"));
         }},
        {"ObjektePolygone1", "FramePolygons",
         [&] {
             auto* frame = Inner<TFramePolygons>(form, "FramePolygons");
             ASSERT_GE(frame->ObjectPointListBox->count(), 3);
             frame->ObjectPointListBox->clearSelection();
             frame->ObjectPointListBox->item(1)->setSelected(true);
             frame->ObjectPointListBox->item(2)->setSelected(true);
         },
         [&] {
             auto* frame = Inner<TFramePolygons>(form, "FramePolygons");
             ASSERT_GE(frame->ObjectPointListBox->count(), 3);
             EXPECT_FALSE(frame->ObjectPointListBox->item(0)->isSelected());
             EXPECT_TRUE(frame->ObjectPointListBox->item(1)->isSelected());
             EXPECT_TRUE(frame->ObjectPointListBox->item(2)->isSelected());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        form.SetNormalMode();
        form.HideRightFrames();
        CurrentObject = road.pair.control;
        ASSERT_NO_FATAL_FAILURE(BringForward(*windows[0]));
        ASSERT_EQ(CurrentImage, images[0]);
        form.UpdateMenuState();
        QAction* command = form.Command(QLatin1String(c.command));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        TFrame* dock = form.Frame(QLatin1String(c.frame));
        ASSERT_TRUE(dock && dock->isVisible());
        ASSERT_NO_FATAL_FAILURE(c.work());
        TChildForm1* active = ActiveImageWindow;
        ASSERT_TRUE(active);
        EXPECT_GE(MinimiseAndRestore(form, *active), 1) << "the restore did not activate the window";
        EXPECT_EQ(ActiveImageWindow, active);
        EXPECT_TRUE(dock->isVisible());
        c.expect();
    }
    form.SetNormalMode();
    form.HideRightFrames();
    CurrentProject->Modified = false;  // no question about saving at the end
}

// The frames still follow another image: its window activated, or reached by the image stepping of
// the tool bar after a restore.
TEST(RestoreKeepsFramesRoad, AnotherImagesWindowStillPreparesTheFrames)
{
    DemoMeasureRoad road;
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    TImageRecord* const* images = road.pair.images;
    TChildForm1* windows[2] = {};
    for (int k = 0; k < 2; ++k) {
        windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
        ASSERT_TRUE(windows[k]);
    }
    ASSERT_NO_FATAL_FAILURE(BringForward(*windows[0]));
    form.Command(QStringLiteral("MessenBildkoordinaten1"))->trigger();
    auto* frame = Inner<TFrameImageMeas>(form, "FrameImageMeas");
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 1"));
    frame->StepClick(TPointStep::Last);
    ASSERT_GE(images[0]->ImagePoints->Selected, 0);

    ASSERT_NO_FATAL_FAILURE(BringForward(*windows[1]));
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 2"));
    EXPECT_EQ(frame->TargetImage, images[1]);
    EXPECT_EQ(images[1]->ImagePoints->Selected, -1);

    frame->StepClick(TPointStep::Last);
    ASSERT_GE(images[1]->ImagePoints->Selected, 0);
    EXPECT_GE(MinimiseAndRestore(form, *windows[1]), 1);
    EXPECT_GE(images[1]->ImagePoints->Selected, 0);
    // The tool bar's stepping makes image 1 current before its window comes forward.
    form.tbPreviousImageMouseUp(Qt::LeftButton);
    EXPECT_EQ(CurrentImage, images[0]);
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 1"));
    EXPECT_EQ(frame->TargetImage, images[0]);
    EXPECT_EQ(images[0]->ImagePoints->Selected, -1);
    form.SetNormalMode();
    form.HideRightFrames();
    CurrentProject->Modified = false;
}
