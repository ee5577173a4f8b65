// The control point frame as the main window shows it on the demo project: the overview of the
// current image following the current image, a click into it centring the image's window there, the
// overview menu's "Image coordinates" opening the image properties, the
// collapsible boxes, and Close ending the command. The interior orientation frame follows the
// current image too, so that the marks clicked in an image's window are that image's.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTreeView>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "EventLoopChecks.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "MessageForms.h"
#include "FrameRegistry.h"
#include "ImageCtrl.h"
#include "ImageDialogs.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "ProgramState.h"
#include "ProjectTree.h"
#include "TFrameGCPMeas.h"
#include "TFrameInterior.h"
#include "TMainForm.h"
#include "TmcmImage.h"

#include <cmath>

TEST(GCPMeasRoad, OverviewMenuAndBoxesThroughTheMainWindow)
{
    DemoRoad road([] { RegisterImageDialogs(); RegisterMeasureFrames(); RegisterPointMeasureFrames(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TImageRecord* images[2] = {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
    TChildForm1* windows[2] = {};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(images[k]);
        windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
        ASSERT_TRUE(windows[k]);
    }
    windows[1]->FormActivate();
    ASSERT_EQ(CurrentImage, images[1]);

    QAction* command = form.Command(QStringLiteral("MessenPasspunkte1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FrameGCPMeas"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFrameGCPMeas*>();
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 2"));
    TmcmImageCtrl* overview = frame->OverviewImageCtrl;
    ASSERT_TRUE(overview->Picture());

    // Image 1 comes forward: the frame follows it. A click into the overview centres its window on
    // the clicked place.
    windows[0]->FormActivate();
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 1"));
    ASSERT_TRUE(overview->Picture());
    for (int i = 0; i < 3; ++i)
        windows[0]->ZoomStep(+1, 400, 300);
    const QSize shown = overview->ContentSize();
    auto clickAt = [&](double fx, double fy) {
        const QPoint at(int(shown.width() * fx), int(shown.height() * fy));
        QTest::mouseClick(overview->viewport(), Qt::LeftButton, Qt::NoModifier, overview->ToViewport(at));
        return windows[0]->ScrollPosition();
    };
    const QPoint topLeft = clickAt(0.3, 0.3);
    const QPoint bottomRight = clickAt(0.7, 0.7);
    EXPECT_GT(bottomRight.x(), topLeft.x());
    EXPECT_GT(bottomRight.y(), topLeft.y());
    EXPECT_EQ(ActiveImageWindow, windows[0]);

    // "Image coordinates" of the overview menu: the image properties of the image.
    QAction* coordinates = nullptr;
    for (QAction* action : frame->PopupMenu1->actions())
        if (action->text() == QStringLiteral("Image coordinates"))
            coordinates = action;
    ASSERT_TRUE(coordinates);
    bool properties = false;
    // The properties dialog may put a question of its own first: every dialog is closed.
    for (int i = 0; i < 2; ++i)
        dialogs.Then([&properties](QDialog& d) {
            properties = properties || dynamic_cast<TImagePropertiesForm*>(&d);
            d.reject();
        });
    coordinates->trigger();
    EXPECT_TRUE(properties);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Properties of Image 1: demo1.png"))) << dialogs.shown.join('|').toStdString();

    // The point selection collapses by its corner and opens again.
    QGroupBox* box = frame->GroupBox3;
    QWidget* corner = nullptr;
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->toolTip() == QStringLiteral("Show/hide"))
            corner = child;
    ASSERT_TRUE(corner);
    const int open = box->height();
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_LT(box->height(), open);
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_GT(box->height(), 16);

    // Close ends the command and empties the overview.
    const auto closeButtons = frame->findChildren<QPushButton*>();
    QPushButton* close = nullptr;
    for (QPushButton* b : closeButtons)
        if (b->text() == QStringLiteral("Close"))
            close = b;
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(overview->Picture(), nullptr);
    EXPECT_EQ(CommandMode, 0);
    CurrentProject->Modified = false;
}

// The image properties are one dialog for the run, whoever opens them: opened from the control point
// frame, their page and an unticked "Auto" are what the project tree's "Properties" shows next.
TEST(GCPMeasRoad, ImagePropertiesFromTheFrameAreTheOnesTheTreeShows)
{
    DemoRoad road([] { RegisterImageDialogs(); RegisterMeasureFrames(); RegisterPointMeasureFrames(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->Window);
    dynamic_cast<TChildForm1*>(image->Window)->FormActivate();
    ASSERT_EQ(CurrentImage, image);
    form.Command(QStringLiteral("MessenPasspunkte1"))->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FrameGCPMeas"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFrameGCPMeas*>();
    ASSERT_TRUE(frame);
    QAction* coordinates = nullptr;
    for (QAction* action : frame->PopupMenu1->actions())
        if (action->text() == QStringLiteral("Image coordinates"))
            coordinates = action;
    ASSERT_TRUE(coordinates);

    const QDialog* fromFrame = nullptr;
    dialogs.Then([&fromFrame](QDialog& d) {
        auto* properties = dynamic_cast<TImagePropertiesForm*>(&d);
        ASSERT_TRUE(properties);
        fromFrame = properties;
        EXPECT_EQ(properties->PageControl1->currentIndex(), int(TImagePropertiesForm::PagePoints));
        EXPECT_TRUE(properties->CheckBoxAuto->isChecked());
        properties->CheckBoxAuto->setChecked(false);
        properties->BitBtn2->click();  // Close
    });
    coordinates->trigger();
    ASSERT_TRUE(fromFrame);
    EXPECT_EQ(fromFrame, form.Dialog(QStringLiteral("TImagePropertiesForm")));

    // The tree's "Properties" on the image: the same dialog, its page and "Auto" as left.
    TProjectTreeModel& model = form.ProjectTree().Model();
    QItemSelectionModel& selection = *form.ProjectTree().View().selectionModel();
    selection.clearSelection();
    selection.setCurrentIndex(model.ImageIndex(image), QItemSelectionModel::Select);
    const QDialog* fromTree = nullptr;
    int page = -1;
    bool automatic = true;
    dialogs.Then([&](QDialog& d) {
        auto* properties = dynamic_cast<TImagePropertiesForm*>(&d);
        ASSERT_TRUE(properties);
        fromTree = properties;
        page = properties->PageControl1->currentIndex();
        automatic = properties->CheckBoxAuto->isChecked();
        properties->BitBtn2->click();
    });
    QAction* treeProperties = form.Command(QStringLiteral("PopupBildEigenschaften1"));
    form.UpdateMenuState();
    ASSERT_TRUE(treeProperties->isEnabled());
    treeProperties->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(fromTree, fromFrame);
    EXPECT_EQ(page, int(TImagePropertiesForm::PagePoints));
    EXPECT_FALSE(automatic);
    CurrentProject->Modified = false;
}

// A measuring command on an image whose window the user closed, its picture still loaded: the command
// is refused with what is missing, the window (not the picture), and no window opens behind it.
TEST(GCPMeasRoad, TheClosedWindowOfALoadedPictureIsNamedAndTheCommandDoesNotStart)
{
    DemoRoad road([] { RegisterImageDialogs(); RegisterMeasureFrames(); RegisterPointMeasureFrames(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    TImageRecord* image = GetImageRecord(ProjectImages, 3);
    ASSERT_TRUE(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window && window->SubWindow());
    window->SubWindow()->close();
    EXPECT_SOON(image->Window == nullptr);
    ASSERT_FALSE(image->Window);
    ASSERT_TRUE(image->Picture && !image->Picture->IsEmpty());
    CurrentImage = image;

    const qsizetype messages = road.dialogs.shown.size();
    form.Command(QStringLiteral("MessenPasspunkte1"))->trigger();
    EXPECT_EQ(road.dialogs.shown.mid(messages), QStringList{QStringLiteral("No image window open for image: 3")});
    EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Messen_Passpunkte"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(image->Window);
    TFrame* dock = form.Frame(QStringLiteral("FrameGCPMeas"));
    ASSERT_TRUE(dock);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(CommandMode, 0);
    CurrentProject->Modified = false;
}

// Another image becoming current takes the interior orientation frame with it: the marks clicked in
// that image's window are that image's, and Save computes that image's interior orientation, never
// the first one's.
TEST(InteriorMeasRoad, AnotherCurrentImageTakesTheFrameAndItsMarksWithIt)
{
    DemoRoad road([] { RegisterMeasureFrames(); RegisterPointMeasureFrames(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    TImageRecord* images[2] = {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
    TChildForm1* windows[2] = {};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(images[k] && images[k]->Camera);
        windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
        ASSERT_TRUE(windows[k]);
    }
    windows[0]->FormActivate();
    ASSERT_EQ(CurrentImage, images[0]);
    const InteriorOrientation firstBefore = images[0]->Orientation.Interior;

    form.Command(QStringLiteral("InnereOrientierung1"))->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FrameInterior"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFrameInterior*>();
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 1"));
    const int marks = frame->Session.MarkCount();
    ASSERT_GE(marks, 2);
    // A click at a pixel of the image in the window.
    auto clickAt = [](TChildForm1* window, int x, int y) {
        const double s = window->Scale();
        window->CenterOnPoint(x, y);
        const QPoint at = window->ImageCtrl1->ToViewport(QPoint(int(std::lround(x * s)), int(std::lround(y * s))));
        QTest::mouseMove(window->ImageCtrl1->viewport(), at);
        QTest::mouseClick(window->ImageCtrl1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // The first mark measured in image 1.
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    ASSERT_EQ(windows[0]->Mode(), TMeasureMode::InteriorOrientation);
    clickAt(windows[0], 100, 80);
    ASSERT_GE(images[0]->Orientation.Interior.RefPoints.size(), size_t(marks));
    EXPECT_NEAR(images[0]->Orientation.Interior.RefPoints[0].X, 100, 1.0);
    CurrentProject->Modified = false;

    // Image 2 comes forward: the frame is prepared for it.
    windows[1]->FormActivate();
    ASSERT_EQ(CurrentImage, images[1]);
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Image: 2"));
    EXPECT_EQ(frame->Session.Image(), images[1]);

    // Measure, and the first mark clicked in image 2's window.
    // Image 1 keeps the mark measured for it, and the project knows it changed.
    EXPECT_NEAR(images[0]->Orientation.Interior.RefPoints[0].X, 100, 1.0);
    EXPECT_TRUE(CurrentProject->Modified);
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    ASSERT_EQ(windows[1]->Mode(), TMeasureMode::InteriorOrientation);
    EXPECT_NE(windows[0]->Mode(), TMeasureMode::InteriorOrientation);
    clickAt(windows[1], 120, 90);
    ASSERT_GE(images[1]->Orientation.Interior.RefPoints.size(), size_t(marks));
    EXPECT_EQ(images[1]->Orientation.Interior.RefPoints[0].PointCode, 1);
    EXPECT_NEAR(images[1]->Orientation.Interior.RefPoints[0].X, 120, 1.0);

    // Image 2's click went to image 2 only: image 1 keeps its own mark, also after Save.
    auto firstKept = [&] {
        const InteriorOrientation& now = images[0]->Orientation.Interior;
        ASSERT_GE(now.RefPoints.size(), size_t(marks));
        EXPECT_NEAR(now.RefPoints[0].X, 100, 1.0);
        for (size_t i = 1; i < std::min(now.RefPoints.size(), firstBefore.RefPoints.size()); ++i)
            EXPECT_EQ(now.RefPoints[i].X, firstBefore.RefPoints[i].X) << i;
    };
    firstKept();
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);  // Save
    EXPECT_FALSE(frame->isVisible());
    firstKept();
}
