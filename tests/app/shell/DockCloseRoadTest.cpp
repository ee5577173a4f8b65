// Closing a measuring or orientation frame by its dock's own close (the x of the dock's title bar,
// or the window of a floating frame) does what the frame's Close does: measuring ends, the command
// ends, the image windows go back to normal mode with their icons and the project tree is usable
// again.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest/QTest>

#include <memory>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MeasureModes.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "ProjectTree.h"
#include "ProjectTreeModel.h"
#include "ResectionFrame.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

// The facade opened through the menu on a 1366 x 768 main window, "Control points" current, and the
// window active, as the user's is: the focus goes where the clicks put it.
struct DockCloseFacade {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;

    bool Open()
    {
        RegisterProgramWindows();
        const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        if (!ShowAndOpenThroughMenu(*form, dialogs, project, 1, QSize(1366, 768)))
            return false;
        CurrentObject = ProjectObjects.Find(QStringLiteral("Control points"));
        QApplication::setActiveWindow(form.get());
        return CurrentObject && QTest::qWaitForWindowActive(form.get());
    }
};

}  // namespace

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

// A frame closed after a tool of the image tool bar was chosen leaves the normal tool pressed, the
// elastic line off and the catch button released; the point images follow every refresh.
TEST(DockCloseRoad, AClosedFrameLeavesNormalModePressedAndTheLineAndCatchOff)
{
    DemoMeasureRoad road([] { RegisterProgramWindows(); });
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    TImageRecord* image = road.pair.images[0];
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    window->FormActivate();
    CurrentImage = image;
    CurrentObject = road.pair.control;
    form.UpdateMenuState();
    QAction* normal = form.Command(QStringLiteral("tbNormalMode"));
    QAction* magnify = form.Command(QStringLiteral("tbMagnify"));
    QAction* line = form.Command(QStringLiteral("tbCursorLine"));
    ASSERT_TRUE(normal && magnify && line && form.PointPanel());
    auto* catchPoint = form.PointPanel()->findChild<QAbstractButton*>(QStringLiteral("sbCatchPoint"));
    ASSERT_TRUE(catchPoint);

    magnify->trigger();
    ASSERT_TRUE(magnify->isChecked());
    ASSERT_FALSE(normal->isChecked());
    line->trigger();
    ASSERT_EQ(LayoutSettings.ShowCursorLine, 1);
    catchPoint->setChecked(true);

    QAction* measure = form.Command(QStringLiteral("MessenBildkoordinaten1"));
    ASSERT_TRUE(measure && measure->isEnabled());
    measure->trigger();
    TFrame* frame = form.Frame(QStringLiteral("FrameImageMeas"));
    ASSERT_TRUE(frame && frame->isVisible());
    form.DockOf(frame)->close();
    QCoreApplication::processEvents();

    EXPECT_TRUE(normal->isChecked());
    EXPECT_FALSE(magnify->isChecked());
    EXPECT_EQ(LayoutSettings.ShowCursorLine, 0);
    EXPECT_FALSE(line->isChecked());
    EXPECT_FALSE(catchPoint->isChecked());

    // The point images are repainted by a refresh while they are shown.
    auto* chips = form.PointPanel()->findChild<QWidget*>(QStringLiteral("PointImageCtrl1"));
    ASSERT_TRUE(chips);
    if (!chips->isVisible())
        if (auto* show = form.PointPanel()->findChild<QAbstractButton*>(QStringLiteral("sbShowPointImage")))
            show->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(chips->isVisible());
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    chips->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    form.RefreshViews();
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    chips->removeEventFilter(&counter);
}

// An image picked in the project tree stays picked, and the tree where it was, when the frame its
// command opened closes: the next click at the same place picks the image that is there. The facade
// with its pictures in their windows, the tree scrolled down to image 7, its resection closed by the
// frame's own Close and by the dock's.
TEST(DockCloseRoad, TheProjectTreeKeepsItsPlaceAndPickWhenAFrameCloses)
{
    DockCloseFacade facade;
    ASSERT_TRUE(facade.Open());
    TMainForm& form = *facade.form;
    DialogScript& dialogs = facade.dialogs;
    QTreeView& tree = form.ProjectTree().View();
    const TProjectTreeModel& model = form.ProjectTree().Model();
    for (const bool byDock : {false, true}) {
        SCOPED_TRACE(byDock ? "dock's close" : "frame's Close");
        TImageRecord* image = GetImageRecord(ProjectImages, byDock ? 8 : 7);
        ASSERT_TRUE(image);
        const QModelIndex node = model.ImageIndex(image);
        ASSERT_TRUE(node.isValid());
        tree.scrollTo(node, QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int scrolled = tree.verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "the tree does not scroll at this size";
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
        ASSERT_EQ(CurrentImage, image);
        ASSERT_EQ(tree.currentIndex(), node);

        QAction* resection = form.Command(QStringLiteral("Rueckwaertsschnitt1"));
        ASSERT_TRUE(resection && resection->isEnabled());
        resection->trigger();
        TFrame* frame = form.Frame(QStringLiteral("FrameResect"));
        ASSERT_TRUE(frame && frame->isVisible());
        if (byDock) {
            form.DockOf(frame)->close();
        } else {
            QPushButton* close = nullptr;
            for (QPushButton* button : frame->findChildren<QPushButton*>())
                if (button->text() == QLatin1String("Close") && button->isVisible())
                    close = button;
            ASSERT_TRUE(close);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        ASSERT_FALSE(frame->isVisible());
        EXPECT_EQ(CurrentImage, image) << (CurrentImage ? CurrentImage->ImageNumber : 0);
        EXPECT_EQ(tree.currentIndex(), model.ImageIndex(image));
        EXPECT_TRUE(tree.selectionModel()->isSelected(model.ImageIndex(image)));
        EXPECT_EQ(tree.verticalScrollBar()->value(), scrolled);
        // The same place picks the same image.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
        EXPECT_EQ(CurrentImage, image);
    }
    if (CurrentProject)
        CurrentProject->Modified = false;
    form.close();
}

// The same with every image in its window (the last opened one active) and the orientation saved
// through the question just before Close: the image picked in the tree stays current and picked.
TEST(DockCloseRoad, TheCurrentImageStaysWhenAFrameClosesAfterASavedResection)
{
    DockCloseFacade facade;
    ASSERT_TRUE(facade.Open());
    TMainForm& form = *facade.form;
    DialogScript& dialogs = facade.dialogs;
    form.Command(QStringLiteral("tbLoadAllImages"))->trigger();
    QCoreApplication::processEvents();
    TImageRecord* last = ProjectImages.Object(ProjectImages.Count() - 1);
    ASSERT_EQ(CurrentImage, last);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ASSERT_TRUE(ProjectImages.Object(i)->Window) << "image " << ProjectImages.Object(i)->ImageNumber;

    QTreeView& tree = form.ProjectTree().View();
    const TProjectTreeModel& model = form.ProjectTree().Model();
    TImageRecord* image = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image);
    const QModelIndex node = model.ImageIndex(image);
    ASSERT_TRUE(node.isValid());
    tree.scrollTo(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
    ASSERT_EQ(CurrentImage, image);

    form.Command(QStringLiteral("Rueckwaertsschnitt1"))->trigger();
    auto* frame = dynamic_cast<TFrameResect*>(form.Frame(QStringLiteral("FrameResect")));
    ASSERT_TRUE(frame && frame->isVisible());
    ASSERT_EQ(frame->Model().Image, image);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_TRUE(frame->Model().Computed);
    const int shown = int(dialogs.shown.size());
    dialogs.Key(Qt::Key_Return);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), shown + 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Save displayed orientation values?"));
    EXPECT_EQ(image->Orientation.Exterior.X0, frame->Model().Working.Exterior.X0);
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentImage, image);
    // Without the question box no window of the program is active: the click on Close comes first,
    // the main window's activation after it.
    QApplication::setActiveWindow(nullptr);
    QTest::mouseClick(frame->Panel4, Qt::LeftButton);
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    ASSERT_FALSE(frame->isVisible());
    EXPECT_EQ(CurrentImage, image) << (CurrentImage ? CurrentImage->ImageNumber : 0);
    EXPECT_EQ(tree.currentIndex(), model.ImageIndex(image));
    EXPECT_TRUE(tree.selectionModel()->isSelected(model.ImageIndex(image)));
    if (CurrentProject)
        CurrentProject->Modified = false;
    form.close();
}
