// The 3D graphics window without GL: the surface choice, the message panel, the view commands and
// the parameters dialog.
#include "Photo3DViewForm.h"

#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Viewer3D.h"
#include "EventLoopChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using View3dHost = TDetachedMainServices;

TEST(ViewerSurfaceChoice, GlWidgetOnlyOnXcbWithAContext)
{
    // Each row pairs a platform name and whether a GL context exists with the surface kind the
    // choice must give: only xcb with a context gets the GL widget, and in these rows a missing
    // context gives Unavailable whatever the platform.
    struct Case {
        const char* Platform;
        bool Context;
        ViewerSurfaceKind Kind;
    };
    const Case cases[] = {
        {"xcb", true, ViewerSurfaceKind::GLWidget},
        {"xcb", false, ViewerSurfaceKind::Unavailable},
        {"offscreen", true, ViewerSurfaceKind::FramebufferImage},
        {"offscreen", false, ViewerSurfaceKind::Unavailable},
        {"wayland", true, ViewerSurfaceKind::FramebufferImage},
    };
    // The platform name is streamed into the failure message so a failing row can be told apart
    // from the others.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseViewerSurface(QString::fromLatin1(c.Platform), c.Context), c.Kind) << c.Platform;
}

// Each test gets a freshly reset program state and a form built with the Unavailable surface kind,
// so nothing here needs a working GL context.
class View3dWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global state is reset before the form is built, so the form starts from default
        // settings and no objects, whatever an earlier test left behind.
        ResetProgramState();
        form = std::make_unique<TPhoto3DViewForm1>(host, nullptr, ViewerSurfaceKind::Unavailable);
    }
    void TearDown() override
    {
        // The modal hook is cleared first because several tests install lambdas that capture their
        // locals by reference, and those must not be called once the test body has returned.
        SetModalHook({});
        // The form is destroyed before the final state reset, so the reset is the last thing to
        // touch the globals.
        form.reset();
        ResetProgramState();
    }
    // A body at negative X made current.
    TBodyRecord* addBody()
    {
        // The box spans 20 in X (-40 to -20) and 5 in Y (10 to 15), and the two sigma pairs (3, 4)
        // and (0, 1) have lengths 5 and 1, which the Fit and Min/Max tests rely on.
        auto body = std::make_unique<TBodyRecord>();
        body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
        body->MinPoint.X = -40;
        body->MaxPoint.X = -20;
        body->MinPoint.Y = 10;
        body->MaxPoint.Y = 15;
        ObjectPointRecord p;
        p.PointNumber = 1;
        p.SX = 3;
        p.SY = 4;
        body->Points->Points.push_back(p);
        p.PointNumber = 2;
        p.SX = 0;
        p.SY = 1;
        body->Points->Points.push_back(p);
        // Count is kept in step with the vector by hand, since the points were pushed straight
        // into it.
        body->Points->Count = 2;
        // AddBody takes the record and returns its index, and the stored object is made current so
        // view commands act on it.
        const int index = ProjectObjects.AddBody(body, QStringLiteral("Body"), true);
        CurrentObject = ProjectObjects.Object(index);
        return CurrentObject;
    }

    View3dHost host;
    std::unique_ptr<TPhoto3DViewForm1> form;
};

// Without GL the surface is a plain label carrying the note, and every view command must still run
// against it without failing.
TEST_F(View3dWindow, WithoutGlTheWindowOpensWithTheNoteAndCommandsStillWork)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* note = qobject_cast<QLabel*>(form->PanelView()->Surface());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("OpenGL is not available: the 3D view cannot be shown"));
    addBody();
    // Action 4 is left out because it opens the modal parameters dialog, which would block here
    // since no hook is installed.
    for (int action = 0; action < 6; ++action)
        if (action != 4)
            form->RunAction(action);
    form->CopyView();
    form->Bookmark();
    form->Recall();
    form->Aktualisieren1Click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("3D graphics"));
}

TEST_F(View3dWindow, FitSpansTheCurrentObjectAndZoomsToTheSmallerScale)
{
    addBody();
    form->resize(600, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Index 1 selects view kind 1, as the Kind check below confirms.
    form->ComboBox1->setCurrentIndex(1);
    form->RunAction(2);  // "Origin" first: "Fit" still centres the object
    // Action 1 is Fit: it centres on the box (-30, 12.5) and takes the smaller of the two scales;
    // for example, a 500 by 300 viewport would give min(500/20, 300/5) = min(25, 60) = 25.
    form->RunAction(1);
    TViewport& v = form->CurrentView();
    EXPECT_EQ(v.Kind, 1);
    EXPECT_EQ(v.MinCorner.X, -40.0);
    EXPECT_EQ(v.MaxCorner.X, -20.0);
    EXPECT_EQ(v.TransX, -30.0);
    EXPECT_EQ(v.TransY, 12.5);
    EXPECT_GT(v.Width, 0);
    EXPECT_DOUBLE_EQ(v.Zoom, std::min(v.Width / 20.0, v.Height / 5.0));
    // Origin clears translation and pan; Reset brings the kind's defaults back.
    v.TransX = 5;
    // Action 2, Origin, must zero both the translation and the pan, and action 0 must then restore
    // the kind's default Kappa and Zoom.
    v.PanY = 2;
    form->RunAction(2);
    EXPECT_EQ(v.TransX, 0.0);
    EXPECT_EQ(v.PanY, 0.0);
    v.Kappa = 33;
    form->RunAction(0);
    EXPECT_EQ(v.Kappa, 0.0);
    EXPECT_EQ(v.Zoom, 1.0);
}

// Fit must leave the corners and the zoom unchanged whenever there is no usable box to fit.
TEST_F(View3dWindow, FitWithoutABoxToFitLeavesTheViewAsItWas)
{
    form->resize(600, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->ComboBox1->setCurrentIndex(1);
    TBodyRecord* body = addBody();
    struct Case {
        const char* What;
        bool Current;
        double MinY, MaxY;  // of the current object
    };
    // The second row's inverted box (minimum far above maximum) is what an object without points
    // carries, and the third row's zero Y extent would put a zero into the zoom's Y ratio.
    const Case cases[] = {
        {"no current object", false, 10, 15},
        {"an object without points", true, 1.7e308, -1.7e308},
        {"an object flat in Y", true, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The body stays registered in every row; only whether it is current changes.
        CurrentObject = c.Current ? body : nullptr;
        body->MinPoint.Y = c.MinY;
        body->MaxPoint.Y = c.MaxY;
        TViewport& v = form->CurrentView();
        // Reset(1) gives the -1 to 1 corners the checks compare against, and setting Zoom to 3
        // afterwards shows whether Fit touched the zoom.
        v.Reset(1);
        v.Zoom = 3;
        form->RunAction(1);
        EXPECT_EQ(v.MinCorner.X, -1.0);
        EXPECT_EQ(v.MaxCorner.X, 1.0);
        EXPECT_EQ(v.MinCorner.Y, -1.0);
        EXPECT_EQ(v.MaxCorner.Y, 1.0);
        EXPECT_EQ(v.Zoom, 3.0);
    }
}

// MinClick and MaxClick take the smallest and largest sigma length of the current object's points,
// giving 1 and 5 for the (0, 1) and (3, 4) pairs.
TEST_F(View3dWindow, MinAndMaxTakeTheSigmaRangeOfTheCurrentObject)
{
    addBody();
    form->show();
    form->MinClick();
    form->MaxClick();
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectMinError, 1.0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectMaxError, 5.0);
    // Without a current object, or with one whose point list is empty, the ends stay.
    LayoutSettings.ObjectMinError = 2;
    LayoutSettings.ObjectMaxError = 9;
    // Once the current object is cleared, both ends must keep the hand-set values 2 and 9.
    CurrentObject = nullptr;
    form->MinClick();
    form->MaxClick();
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectMinError, 2.0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectMaxError, 9.0);
    // A body with a point list but no points must leave the ends unchanged, just as having no
    // current object does.
    auto empty = std::make_unique<TBodyRecord>();
    empty->Points = std::make_unique<TCoordinateListXYZ>(empty.get());
    CurrentObject = ProjectObjects.Object(ProjectObjects.AddBody(empty, QStringLiteral("Empty"), true));
    form->MinClick();
    form->MaxClick();
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectMinError, 2.0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectMaxError, 9.0);
}

TEST_F(View3dWindow, SwitchingProjectionResetsTheChosenView)
{
    form->show();
    TViewport& xz = form->View(2);
    xz.Omega = 10;
    xz.Zoom = 7;
    xz.TransY = 3;
    // A QComboBox emits activated only on a user choice, not on setCurrentIndex, so the test emits
    // it itself to run the form's projection switch.
    form->ComboBox1->setCurrentIndex(2);
    emit form->ComboBox1->activated(2);
    EXPECT_EQ(&form->CurrentView(), &xz);
    // The viewer must be pointed at the chosen view, and that view is reset to kind 2's defaults
    // (Omega 90, Zoom 1, TransY 0) regardless of what was set beforehand.
    EXPECT_EQ(form->Viewer().Viewport, &xz);
    EXPECT_EQ(xz.Omega, 90.0);
    EXPECT_EQ(xz.Zoom, 1.0);
    EXPECT_EQ(xz.TransY, 0.0);
}

TEST_F(View3dWindow, BookmarkAndRecallKeepTheSevenValues)
{
    form->show();
    TViewport& v = form->CurrentView();
    v.Zoom = 3;
    v.TransX = 1;
    v.Omega = 12;
    // Bookmark stores the view's values and Recall writes them back; only three of them are
    // checked here.
    form->Bookmark();
    v.Zoom = 8;
    v.TransX = -4;
    v.Omega = 100;
    form->Recall();
    EXPECT_EQ(v.Zoom, 3.0);
    EXPECT_EQ(v.TransX, 1.0);
    EXPECT_EQ(v.Omega, 12.0);
}

// Closing stores the view; each show starts again from the kind's default, centred on the current
// object's points, and takes the options' test-graphics switch.
TEST_F(View3dWindow, EachShowResetsTheViewAndTakesTheTestGraphicsSwitch)
{
    form->show();
    TViewport& v = form->CurrentView();
    v.Zoom = 2.5;
    v.TransZ = -7;
    v.Kappa = 15;
    form->close();
    // The stored slots follow the values set above: Zoom 2.5 first, TransZ -7 fourth, Kappa 15
    // last, with the kind's default Omega of 240 in the fifth slot.
    const std::array<double, 7> expected{2.5, 0, 0, -7, 240, 0, 15};
    EXPECT_EQ(LayoutSettings.ViewingPosition, expected);

    TBodyRecord* body = addBody();
    ClearPointsXYZ(*body->Points);
    // The points' box runs from (2, 4, 6) to (4, 8, 10), so its middle is (3, 6, 8), which the
    // translation checks below expect.
    AddPointXYZ(*body->Points, MakeObjectPoint(1, 2, 4, 6));
    AddPointXYZ(*body->Points, MakeObjectPoint(2, 4, 8, 10));
    struct Case {
        std::uint8_t testGraphics;
        bool testScene;
    };
    // TestGraphics 1 must switch the viewer's test scene on and 0 must switch it off, and each
    // show must reset the view even though Zoom was set to 4 before the previous close.
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.testGraphics));
        LayoutSettings.TestGraphics = c.testGraphics;
        form->show();
        EXPECT_EQ(form->Viewer().TestScene, c.testScene);
        EXPECT_EQ(v.Zoom, 1.0);
        EXPECT_EQ(v.Omega, 240.0);
        EXPECT_EQ(v.Kappa, 60.0);
        EXPECT_EQ(v.TransX, 3.0);  // the middle of the points' box
        EXPECT_EQ(v.TransY, 6.0);
        EXPECT_EQ(v.TransZ, 8.0);
        v.Zoom = 4;
        form->close();
    }
}

// Pictures of two cameras with the same name in two folders: each camera of the view wears its own
// picture. Named by the file name alone, both textures were image 1's bitmap.
TEST_F(View3dWindow, SameNamedPicturesOfTwoFoldersShowTheirOwnPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ReportFolder is given the temporary path with a trailing slash; the directory and its files
    // are removed when dir goes out of scope.
    ReportFolder = dir.path() + QLatin1Char('/');
    // Two clearly different grey levels let each texture's first pixel show which picture file it
    // came from.
    const int greys[2] = {30, 220};
    for (int k = 0; k < 2; ++k) {
        const QString folder = dir.filePath(QStringLiteral("cam%1").arg(k + 1));
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage picture(40, 30, QImage::Format_Grayscale8);
        picture.fill(QColor(greys[k], greys[k], greys[k]));
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k + 1;
        // Both records use the same file name and differ only in their folders, which is the case
        // this test covers.
        image->ImageFile = folder + QStringLiteral("/IMG_0001.png");
        ASSERT_TRUE(picture.save(image->ImageFile));
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    // Cameras and camera images are switched on so that showing the form builds one texture per
    // image.
    LayoutSettings.ShowCameras = 1;
    LayoutSettings.ShowCameraImage = 1;
    form->show();
    const std::vector<TextureEntry>& textures = form->Viewer().Textures;
    ASSERT_EQ(textures.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        ASSERT_FALSE(textures[size_t(k)].Bitmap.isNull()) << k;
        // The textures are expected in image order, and qGray of the first pixel must give back
        // that image's fill grey.
        EXPECT_EQ(qGray(textures[size_t(k)].Bitmap.pixel(0, 0)), greys[k]) << "image " << k + 1;
    }
    form->close();
}

// View settings changed while the window is open (the main menu's Options) show at its next paint,
// and a paint with nothing changed does not ask for the next one.
TEST_F(View3dWindow, APaintAppliesChangedViewSettings)
{
    // In these colour values the lowest byte is red and the third byte is blue, as the checks on
    // 0x00C08040 below show (red 0x40, blue 0xC0).
    LayoutSettings.BackgroundColor = 0x00102030;
    LayoutSettings.Shading = 0;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(form->Viewer().SceneBackground, TColor(0x00102030));
    LayoutSettings.BackgroundColor = 0x00C08040;
    LayoutSettings.Shading = 2;
    form->update();
    // The new settings are only taken up at a paint, so the check keeps waiting through the event
    // loop until one has happened.
    EXPECT_SOON(form->Viewer().SceneBackground == TColor(0x00C08040));
    EXPECT_EQ(form->Viewer().RenderMode, 2);
    EXPECT_DOUBLE_EQ(form->Viewer().BackgroundRed, 0x40 / 255.0);
    EXPECT_DOUBLE_EQ(form->Viewer().BackgroundBlue, 0xC0 / 255.0);

    // Counts the UpdateRequest events that update() posts; returning false lets the form still
    // handle and paint them.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::UpdateRequest;
            return false;
        }
    } counter;
    form->installEventFilter(&counter);
    form->update();
    // Over 300 ms a single update must yield between one and three requests; a paint that asked
    // for the next one would keep producing them for the whole wait.
    QTest::qWait(300);
    form->removeEventFilter(&counter);
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 3) << "each paint asked for the next";
}

// Switches changed elsewhere while the window is open (the 3D frame's popup, Options) are not written
// back by the window's refresh; what the user sets in the window itself still holds over "Update".
TEST_F(View3dWindow, RefreshTakesSwitchesChangedElsewhereAndKeepsTheUsersOwn)
{
    LayoutParameters& l = LayoutSettings;
    l.ShowPoints = 1;
    l.ShowErrors = 0;
    l.PointSize = 0.5;
    l.ObjectResidualFactor = 2;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // CheckBox36 mirrors ShowPoints and Edit7 mirrors PointSize.
    ASSERT_TRUE(form->CheckBox36->isChecked());

    // The 3D frame's "Object points" and Options' size, then the frame's refresh of the window.
    l.ShowPoints = 0;
    l.PointSize = 1.25;
    // The refresh must read the changed switches into the controls rather than writing the
    // controls' old state back, and it must leave ObjectResidualFactor at 2.
    form->Aktualisieren1Click();
    EXPECT_EQ(l.ShowPoints, 0);
    EXPECT_EQ(l.PointSize, 1.25);
    EXPECT_FALSE(form->CheckBox36->isChecked());
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("1.25"));
    EXPECT_EQ(l.ObjectResidualFactor, 2.0);

    // The user's own size and "Points" in the window, then "Update".
    form->Edit7->selectAll();
    // The selected text is replaced, so Edit7 ends up holding just "3".
    QTest::keyClicks(form->Edit7, QStringLiteral("3"));
    // The refresh unticked the box, so this click ticks it and Update must store ShowPoints as 1.
    QTest::mouseClick(form->CheckBox36, Qt::LeftButton);
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(l.PointSize, 3.0);
    EXPECT_EQ(l.ShowPoints, 1);
    // After Update the edit shows the stored size again, now written with two decimals.
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("3.00"));

    // The window's "Options" changes the size and the residual factor: the window shows them, and
    // "Update" keeps them.
    RegisterDialog(QStringLiteral("TOptionsForm1"), [](TMainServices&, QWidget* parent) -> QDialog* {
        return new QDialog(parent);
    });
    SetModalHook([](QDialog& dialog) {
        LayoutSettings.PointSize = 0.75;
        LayoutSettings.ObjectResidualFactor = 4;
        dialog.accept();
    });
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    // The registration is removed here because TearDown clears only the modal hook.
    ClearRegistry();
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("0.75"));
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("4.00"));
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(l.PointSize, 0.75);
    EXPECT_EQ(l.ObjectResidualFactor, 4.0);
    EXPECT_EQ(l.ShowPoints, 1);
}

// Minimising and restoring the window is no new show: the view stays where the user left it.
// Closing and opening it again still starts from the default view.
TEST_F(View3dWindow, MinimiseAndRestoreKeepTheView)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TViewport& v = form->CurrentView();
    v.Zoom = 2.5;
    v.TransX = 4;
    v.Kappa = 15;
    // Clearing the stored position means the 2.5 checked after close can only have come from that
    // close.
    LayoutSettings.ViewingPosition = {};
    form->setWindowState(Qt::WindowMinimized);
    form->setWindowState(Qt::WindowNoState);
    // Lets the window state changes be delivered before the view is checked.
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(v.Zoom, 2.5);
    EXPECT_EQ(v.TransX, 4.0);
    EXPECT_EQ(v.Kappa, 15.0);
    form->close();
    EXPECT_EQ(LayoutSettings.ViewingPosition[0], 2.5);
    // A show after a real close must bring back the default view (Zoom 1, Kappa 60).
    form->show();
    EXPECT_EQ(v.Zoom, 1.0);
    EXPECT_EQ(v.Kappa, 60.0);
}

TEST_F(View3dWindow, ParametersDialogEnablesAnglesByKindAndAcceptReopens)
{
    // Degrees and the base metric unit mean the edits hold the view's values without any unit
    // conversion.
    LayoutSettings.AngleUnits = 1;  // degrees
    LayoutSettings.MetricUnitsObject = 1;  // mm, the base unit
    LayoutSettings.DecimalsAngle = 4;
    LayoutSettings.DecimalsObject = 3;
    struct Case {
        int Kind;
        bool Omega, Phi, Kappa;
    };
    // Kind 0 enables all three angle edits, kind 1 only the last (Edits[6]), and kinds 2 and 3
    // none of them.
    const Case cases[] = {{0, true, true, true}, {1, false, false, true}, {2, false, false, false},
                          {3, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        form->ComboBox1->setCurrentIndex(c.Kind);
        TViewport& v = form->CurrentView();
        v.Reset(c.Kind);
        std::vector<QString> shownKappa;
        int runs = 0;
        SetModalHook([&](QDialog& dialog) {
            // The hook relies on the modal dialog that action 4 opens being a TEdit7ParForm.
            auto& edit = static_cast<TEdit7ParForm&>(dialog);
            ++runs;
            EXPECT_EQ(edit.Edits[4]->isEnabled(), c.Omega);
            EXPECT_EQ(edit.Edits[5]->isEnabled(), c.Phi);
            EXPECT_EQ(edit.Edits[6]->isEnabled(), c.Kappa);
            // shownKappa collects the text of Edits[2], the edit whose value the view's TransY
            // takes.
            shownKappa.push_back(edit.Edits[2]->text());
            if (runs == 1) {
                edit.Edits[0]->setText(QStringLiteral("4"));
                edit.Edits[2]->setText(QStringLiteral("12.5"));
                // Accept applies Zoom 4 and TransY 12.5 and opens the dialog again, so the second
                // run must show the new value; startsWith allows for the three object decimals.
                QTest::mouseClick(edit.AcceptButton, Qt::LeftButton);
            } else {
                // OK on the second run closes the dialog, so the count stops at 2.
                QTest::mouseClick(edit.OkButton, Qt::LeftButton);
            }
        });
        form->RunAction(4);
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(v.Zoom, 4.0);
        EXPECT_DOUBLE_EQ(v.TransY, 12.5);
        ASSERT_EQ(shownKappa.size(), 2u);
        EXPECT_TRUE(shownKappa[1].startsWith(QStringLiteral("12.5"))) << shownKappa[1].toStdString();
    }
}

TEST_F(View3dWindow, InvalidParameterKeepsTheDialogOpenAndTheView)
{
    TViewport& v = form->CurrentView();
    int runs = 0;
    SetModalHook([&](QDialog& dialog) {
        auto& edit = static_cast<TEdit7ParForm&>(dialog);
        ++runs;
        // With a scale of 0, OK must leave the dialog open; Abort then closes it without applying
        // anything, so Zoom stays 1.
        edit.Edits[0]->setText(QStringLiteral("0"));  // scale below its range
        QTest::mouseClick(edit.OkButton, Qt::LeftButton);
        EXPECT_TRUE(edit.isVisible());
        QTest::mouseClick(edit.AbortButton, Qt::LeftButton);
    });
    form->RunAction(4);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(v.Zoom, 1.0);
}

}  // namespace

namespace {

TEST_F(View3dWindow, MouseOverTheViewDrivesTheViewer)
{
    form->resize(500, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* surface = form->PanelView()->Surface();
    TViewport& v = form->CurrentView();
    ASSERT_EQ(v.Kind, 0);
    const double omega = v.Omega, phi = v.Phi;
    // A left-button drag from (10, 10) to (15, 30) moves 5 in x and 20 in y, and the checks below
    // expect Phi to grow by 5 and Omega by 20.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), surface->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    // During a move the changed button is NoButton while the held buttons still include the left
    // one, which is how the drag is recognised.
    QMouseEvent move(QEvent::MouseMove, QPointF(15, 30), surface->mapToGlobal(QPointF(15, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    EXPECT_DOUBLE_EQ(v.Phi, phi + 5);
    EXPECT_DOUBLE_EQ(v.Omega, omega + 20);
    // A Ctrl wheel turn towards the user zooms in; without Ctrl nothing changes.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        // An angle delta of -120 is one notch towards the user; with Ctrl held it must raise Zoom
        // from 1 to 1.5.
        QWheelEvent event(QPointF(20, 20), surface->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_EQ(v.Zoom, 1.0);
    wheel(Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(v.Zoom, 1.5);
}

TEST(ViewerSurfaceChoice, ShiftStateOfButtonsAndModifiers)
{
    // Each button and each modifier maps to its own ss flag, the flags are combined by OR, and no
    // buttons with no modifiers gives 0.
    EXPECT_EQ(ViewerShiftState(Qt::LeftButton, Qt::NoModifier), unsigned(ssLeft));
    EXPECT_EQ(ViewerShiftState(Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier),
              unsigned(ssLeft | ssShift | ssAlt));
    EXPECT_EQ(ViewerShiftState(Qt::RightButton | Qt::MiddleButton, Qt::ControlModifier),
              unsigned(ssRight | ssMiddle | ssCtrl));
    EXPECT_EQ(ViewerShiftState(Qt::NoButton, Qt::NoModifier), 0u);
}

}  // namespace
