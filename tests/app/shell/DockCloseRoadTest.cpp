// Closing a measuring or orientation frame by its dock's own close (the x of the dock's title bar,
// or the window of a floating frame) does what the frame's Close does: measuring ends, the command
// ends, the image windows go back to normal mode with their icons and the project tree is usable
// again.

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeView>

#include "AppTestSupport.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MeasureModes.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "ProjectTree.h"
#include "TMainForm.h"

TEST(DockCloseRoad, TheDocksOwnCloseEndsTheFramesCommandAsItsCloseButtonDoes)
{
    DemoMeasureRoad road([] { RegisterProgramWindows(); });
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    auto* status = form.findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    ASSERT_TRUE(status);
    TImageRecord* image = road.pair.images[0];
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    struct Case {
        const char* command;
        const char* frame;
    };
    const Case cases[] = {
        {"InnereOrientierung1", "FrameInterior"},     {"MessenBildkoordinaten1", "FrameImageMeas"},
        {"MessenBildkonturen1", "FrameEdgeMeas"},     {"MessenPasspunkte1", "FrameGCPMeas"},
        {"MessenObjektkoordinaten1", "FrameObjectMeas"}, {"MessenPunktwolke1", "FramePointCloud"},
        {"ObjektePolygone1", "FramePolygons"},        {"Rueckwaertsschnitt1", "FrameResect"},
        {"BildzuBild1", "FrameImageToImage"},         {"Bildtransformation1", "FrameImageTrans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        form.SetNormalMode();
        form.HideRightFrames();
        window->FormActivate();
        CurrentImage = image;
        CurrentObject = road.pair.control;
        form.UpdateMenuState();
        QAction* command = form.Command(QLatin1String(c.command));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        QCoreApplication::processEvents();
        TFrame* frame = form.Frame(QLatin1String(c.frame));
        ASSERT_TRUE(frame && frame->isVisible());
        // Measuring where the frame measures: the window in the frame's mode.
        for (QPushButton* measure : frame->findChildren<QPushButton*>())
            if (measure->isCheckable() && measure->text() == QLatin1String("Measure") && measure->isVisibleTo(frame)) {
                measure->click();
                break;
            }
        ASSERT_NE(CommandMode, 0);
        ASSERT_NE(status->text(), QStringLiteral("Normal mode"));
        ASSERT_FALSE(form.ProjectTree().View().isEnabled());

        QDockWidget* dock = form.DockOf(frame);
        ASSERT_TRUE(dock);
        dock->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dock->isHidden());
        EXPECT_EQ(CommandMode, 0);
        EXPECT_EQ(status->text(), QStringLiteral("Normal mode"));
        EXPECT_TRUE(form.ProjectTree().View().isEnabled());
        for (TImageRecord* each : road.pair.images)
            if (auto* open = dynamic_cast<TChildForm1*>(each->Window)) {
                EXPECT_EQ(open->Mode(), TMeasureMode::Nothing) << "image " << each->ImageNumber;
                EXPECT_TRUE(open->SubWindow()->windowFlags() & Qt::WindowSystemMenuHint) << "image " << each->ImageNumber;
            }
    }
}
