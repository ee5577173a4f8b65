// The "Graphics" frame driven as a user drives it, offscreen (the 3D view shows its framebuffer
// image or the blank panel there): the value rows, Reset, Accept and closing on a small host, then
// the road on a copy of the demo through the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QWheelEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "Frame3DGraphics.h"
#include "FrameRegistry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "InfoFrames.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "Photo3DViewForm.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "StringUnit.h"
#include "SyntheticCameras.h"
#include "TMainForm.h"
#include "Units.h"
#include "Viewer3D.h"
#include "Viewport.h"

#include <cmath>
#include <functional>

namespace {

// Main-services host that records what the frame calls back. It counts command ends, view
// refreshes and image-window resets, keeps the last help topic and keyword, and answers
// CommandFrameShown from a field the tests set.
class GraphicsFrameHost : public TDetachedMainServices {
public:
    void EndMenuCommand() override { ++ended; }
    void RefreshViews() override { ++refreshes; }
    bool CommandFrameShown() const override { return commandFrame; }
    void ResetImageWindows(int) override { ++resets; }
    // Showing or hiding only toggles the frame's visibility, so closing the frame can be checked
    // with isVisible.
    void ShowFrame(TFrame* frame, bool visible) override { frame->setVisible(visible); }
    void ShowQuickHelp(int topic, const QString& keyword) override
    {
        helpTopic = topic;
        helpKeyword = keyword;
    }
    int refreshes = 0;
    int ended = 0;
    int resets = 0;
    bool commandFrame = false;  // a measuring frame shown beside the graphics
    int helpTopic = -1;
    QString helpKeyword;
};

// The fixture builds a project with one body of synthetic close-range points and two images with
// synthetic orientations and image points photographed from those points. It then opens a 360×900
// graphics frame, calling InitFrame, PrepareFrame, show and RefreshView in that order.
class GraphicsFrameTest : public ::testing::Test {
public:
    void SetUp() override
    {
        CurrentProject = std::make_unique<TProjectParameters>();
        // The unit and colour settings fix how values are shown and which colours the pictures are
        // counted in.
        LayoutSettings.MetricUnitsObject = 2;  // m
        LayoutSettings.DecimalsObject = 3;
        LayoutSettings.AngleUnits = 2;         // gon
        LayoutSettings.DecimalsAngle = 4;
        LayoutSettings.BackgroundColor = 0x203040;
        LayoutSettings.SelectColor = 0x00FF00;
        const XYZcoordinates points = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);
        body = ProjectObjects.NewBody(QStringLiteral("Body"));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (const ObjectPointRecord& p : points)
            AddPointXYZ(*body->Points, p);
        body->PointStyle.Point.Color = 0x0000FF;
        // The two images get numbers 1 and 2 and orientations from k = 0 and 1 of the same
        // synthetic camera kind.
        for (int k = 0; k < 2; ++k) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = k + 1;
            image->ImageFile = QStringLiteral("/p/image%1.png").arg(k + 1);
            image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, k);
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            for (const ImagePointRecord& p : SyntheticPhotograph(image->Orientation, points, 0))
                AddPointXY(*image->ImagePoints, p);
            // The raw pointer is taken before ownership moves to the project list, and it stays
            // valid for as long as the project holds the image.
            images.push_back(image.get());
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        // The current image and object are set before the frame is built, so the frame binds to
        // image 1 from the start.
        CurrentImage = images[0];
        CurrentObject = body;
        frame = std::make_unique<TFrame3DGraphics>(host, nullptr);
        frame->resize(360, 900);
        frame->InitFrame();
        frame->PrepareFrame();
        frame->show();
        frame->RefreshView();
    }
    // Destroying the frame here also lets the case table below rebuild the fixture between cases.
    void TearDown() override { frame.reset(); }

    // Image 1's exterior orientation, by reference, so reads and writes act on the project's own
    // record.
    ExteriorOrientation& exterior() { return images[0]->Orientation.Exterior; }
    // Selecting everything first makes the typed keys replace the row's text, one keystroke at a
    // time.
    void type(int row, const QString& text)
    {
        QLineEdit* edit = frame->Edits[static_cast<size_t>(row)];
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The picture is the paint box grabbed after the image points are drawn again.
    QImage picture()
    {
        frame->DrawImagePoints();
        return frame->PaintBox1->grab().toImage();
    }
    // Only RGB is compared and alpha is ignored. For example, an opaque pixel matches a colour
    // given with any alpha.
    static int countColour(const QImage& image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }

    AppEnvironment environment;
    GraphicsFrameHost host;
    DialogScript dialogs;
    TBodyRecord* body = nullptr;
    std::vector<TImageRecord*> images;
    std::unique_ptr<TFrame3DGraphics> frame;
};

QRgb graphicsFrameRgb(TColor c)
{
    // TColor keeps red in the low byte and blue in bits 16 to 23. For example, the background
    // 0x203040 becomes qRgb(0x40, 0x30, 0x20).
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

TEST_F(GraphicsFrameTest, UserCasesOfTheValueRowsResetAcceptAndClose)
{
    struct Case {
        const char* name;
        std::function<void(GraphicsFrameTest&)> run;
    };
    const Case cases[] = {
        {"letters keep the value but redraw",
         [](GraphicsFrameTest& t) {
             const double x0 = t.exterior().X0;
             const int redraws = t.frame->RedrawCount();
             t.type(0, QStringLiteral("ab"));
             EXPECT_EQ(t.exterior().X0, x0);
             // Two letters typed leave X0 alone but bump the redraw count by 2.
             EXPECT_EQ(t.frame->RedrawCount(), redraws + 2);  // once per key
         }},
        {"a new kappa turns the matrix before the redraw",
         [](GraphicsFrameTest& t) {
             Matrix3x3 atRedraw;
             T3Dviewer* viewer = t.frame->Viewer();
             const std::function<void()> old = viewer->RequestRedraw;
             // The viewer's redraw hook is replaced with one that records the rotation matrix at
             // redraw time and then chains to the old hook. The old hook is put back once typing
             // is done.
             viewer->RequestRedraw = [&] {
                 atRedraw = t.exterior().RotationMatrix;
                 if (old)
                     old();
             };
             t.type(5, QStringLiteral("50"));
             viewer->RequestRedraw = old;
             ExteriorOrientation& e = t.exterior();
             // With angles in gon, 50 gon is a quarter of 200 gon, which is π/4 rad.
             EXPECT_NEAR(e.Kappa, M_PI / 4, 1e-12);
             Matrix3x3 expected;
             RotationMatrix(expected, e.RotationOrder, e.Omega, e.Phi, M_PI / 4);
             for (int k = 0; k < 9; ++k)
                 EXPECT_NEAR(atRedraw.e[k], expected.e[k], 1e-12) << k;
         }},
        {"no image leaves only the background",
         [](GraphicsFrameTest& t) {
             t.frame->BerechnetePunkte1->trigger();
             const QImage drawn = t.picture();
             const int all = drawn.width() * drawn.height();
             ASSERT_GT(all, 100);
             // The current image's points are there first, in the selection colour.
             EXPECT_GT(t.countColour(drawn, graphicsFrameRgb(LayoutSettings.SelectColor)), 0);
             // Choosing entry 3 unchecks entry 0, after which every pixel of the picture has the
             // background colour.
             t.frame->ImageChoices[3]->trigger();
             EXPECT_FALSE(t.frame->ImageChoices[0]->isChecked());
             EXPECT_EQ(t.countColour(t.picture(), graphicsFrameRgb(LayoutSettings.BackgroundColor)), all);
         }},
        {"accept on object point saves nothing but marks the project",
         [](GraphicsFrameTest& t) {
             const double x0 = t.exterior().X0;
             t.type(0, QStringLiteral("12.5"));
             // The value is stored at 1000 times the typed metre figure, so 12.5 becomes 12500.
             EXPECT_DOUBLE_EQ(t.exterior().X0, 12500.0);
             t.frame->ComboBox4->setCurrentIndex(DataSetObjectPoint);
             // setCurrentIndex does not emit activated, so the signal is emitted by hand for the
             // frame to switch to the object-point rows.
             emit t.frame->ComboBox4->activated(DataSetObjectPoint);
             t.type(0, QStringLiteral("2"));
             EXPECT_EQ(t.frame->SimulationPoint.X, 2000.0);
             CurrentProject->Modified = false;
             // This queues the Yes answer to the save question that Button2 asks.
             t.dialogs.Press(mrYes);
             QTest::mouseClick(t.frame->Button2, Qt::LeftButton);
             EXPECT_TRUE(t.dialogs.shown.join(' ').contains(QStringLiteral("Save displayed orientation values?")));
             EXPECT_TRUE(CurrentProject->Modified);
             // After accepting, Button1 still restores X0 and sets the simulation point back to X
             // = 0.
             QTest::mouseClick(t.frame->Button1, Qt::LeftButton);
             EXPECT_EQ(t.exterior().X0, x0);
             EXPECT_EQ(t.frame->SimulationPoint.X, 0.0);
         }},
        {"open, change X0, close: X0 as before",
         [](GraphicsFrameTest& t) {
             const double x0 = t.exterior().X0;
             t.type(0, QStringLiteral("3"));
             EXPECT_DOUBLE_EQ(t.exterior().X0, 3000.0);
             // Clicking Panel1 closes the frame. It hides the frame, puts X0 back, ends the
             // command once and resets the image windows once.
             QTest::mouseClick(t.frame->Panel1, Qt::LeftButton);
             EXPECT_EQ(t.exterior().X0, x0);
             EXPECT_FALSE(t.frame->isVisible());
             EXPECT_EQ(t.host.ended, 1);
             EXPECT_EQ(t.host.resets, 1);
         }},
        {"closed beside a measuring frame: the windows are reset and the command ends all the same",
         [](GraphicsFrameTest& t) {
             t.host.commandFrame = true;
             const double x0 = t.exterior().X0;
             t.type(0, QStringLiteral("3"));
             QTest::mouseClick(t.frame->spCloseFrame, Qt::LeftButton);
             EXPECT_FALSE(t.frame->isVisible());
             EXPECT_EQ(t.exterior().X0, x0);
             EXPECT_EQ(t.host.ended, 1);
             EXPECT_EQ(t.host.resets, 1);
         }},
    };
    // Each case changes orientations and project state, so it runs on a fresh fixture. The images
    // list is cleared because SetUp appends to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ResetProgramState();
        dialogs.shown.clear();
        host.ended = 0;
        host.resets = 0;
        host.commandFrame = false;
        images.clear();
        SetUp();
        c.run(*this);
    }
}

TEST_F(GraphicsFrameTest, ResectionMeanwhileSurvivesResetAndClose)
{
    const double y0 = exterior().Y0;
    // Two up-clicks of 0.5 m on Z0 and a typed omega.
    frame->StepEdits[2]->setValue(0.5);
    // The Z0 the edit shows, in metres, is the rounded stored value divided by 1000. For example,
    // 5234.6 shows as 5.235, and two clicks of 0.5 m store 6235.
    const double z0Shown = std::round(exterior().Z0) / 1000.0;
    QTest::mouseClick(frame->UpButtons[2], Qt::LeftButton);
    QTest::mouseClick(frame->UpButtons[2], Qt::LeftButton);
    EXPECT_NEAR(exterior().Z0, (z0Shown + 1.0) * 1000.0, 1e-6);
    type(3, QStringLiteral("1"));
    // A resection sets the whole exterior orientation meanwhile.
    ExteriorOrientation resected = exterior();
    resected.Z0 += 17.0;
    resected.Omega = 0.02;
    resected.Y0 = y0 + 5.0;
    RotationMatrix(resected.RotationMatrix, resected.RotationOrder, resected.Omega, resected.Phi, resected.Kappa);
    // Writing the whole orientation at once plays a resection made while the frame is open.
    // Button1 and closing must then keep these values rather than the ones saved at opening.
    exterior() = resected;
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    EXPECT_EQ(exterior().Z0, resected.Z0);
    EXPECT_EQ(exterior().Omega, resected.Omega);
    EXPECT_EQ(exterior().Y0, resected.Y0);
    type(1, QStringLiteral("1"));
    exterior().Y0 = resected.Y0 + 1.0;
    QTest::mouseClick(frame->Panel1, Qt::LeftButton);
    EXPECT_EQ(exterior().Y0, resected.Y0 + 1.0);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(exterior().RotationMatrix.e[k], resected.RotationMatrix.e[k]);
}

TEST_F(GraphicsFrameTest, RowsFollowTheCurrentImageAndEndWithIt)
{
    QLineEdit* x0Edit = frame->Edits[0];
    // The arguments 2 and 3 match the metre units and three decimals set in SetUp.
    EXPECT_EQ(x0Edit->text(), FormatValueUnit(exterior().X0, LengthFamily, 2, 0, 3, false));
    CurrentImage = images[1];
    frame->RefreshView();
    EXPECT_EQ(frame->ComboBox3->currentIndex(), 1);
    EXPECT_EQ(x0Edit->text(), FormatValueUnit(images[1]->Orientation.Exterior.X0, LengthFamily, 2, 0, 3, false));
    // The bound image leaves the project: no row reaches it any more.
    DeleteImageRecord(ProjectImages, 1);
    CurrentImage = nullptr;
    frame->RefreshView();
    for (const TDataRow& row : frame->Rows())
        EXPECT_FALSE(row.Visible || BoundValue(row, frame->SimulationPoint));
    EXPECT_TRUE(x0Edit->isHidden());
    // Typing into the hidden edit and clicking Button1 must reach no deleted image, and the image
    // choice is left with one entry.
    QTest::keyClicks(x0Edit, QStringLiteral("5"));
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    EXPECT_EQ(frame->ComboBox3->count(), 1);
}

TEST_F(GraphicsFrameTest, FitOfAPointOnlyObjectKeepsTheZoom)
{
    TViewport& v = *frame->Viewport();
    // The loop runs two points first, then one. The points lie at X = 10 and X = 100, so TransX is
    // 55 for two points and 10 for one.
    for (int n : {2, 1}) {
        SCOPED_TRACE(n);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int k = 0; k < n; ++k) {
            ObjectPointRecord p;
            SetObjectPoint(k + 1, p, 10.0 + 90.0 * k, 20.0 + 40.0 * k, 5.0);
            AddPointXYZ(*body->Points, p);
        }
        body->MinPoint = body->Points->Points.front();
        body->MaxPoint = body->Points->Points.back();
        v.Zoom = 3.0;
        v.Width = 400;
        v.Height = 300;
        frame->Einpassen1->trigger();
        // A one-point box has no extent, so the fit must leave the width positive and the zoom
        // finite, and it keeps 3.0.
        ASSERT_GT(v.Width, 0);
        ASSERT_TRUE(std::isfinite(v.Zoom));
        if (n == 1)
            EXPECT_EQ(v.Zoom, 3.0);
        else
            EXPECT_NE(v.Zoom, 3.0);
        EXPECT_DOUBLE_EQ(v.TransX, (body->MinPoint.X + body->MaxPoint.X) / 2);
    }
}

TEST_F(GraphicsFrameTest, DisplaySwitchesAndStepEdits)
{
    struct Case {
        QAction* action;
        std::uint8_t* value;
    };
    LayoutParameters& l = LayoutSettings;
    const Case cases[] = {{frame->Objektpunkte1, &l.ShowPoints}, {frame->Polygone1, &l.ShowPolygons},
                          {frame->Punktwolken1, &l.ShowPointClouds}, {frame->Kameras1, &l.ShowCameras},
                          {frame->Bildstrahlen1, &l.ShowImageRays}};
    // Each display action flips its layout flag between 0 and 1, its checked state follows the
    // flag, and it causes exactly one redraw.
    for (const Case& c : cases) {
        const std::uint8_t before = *c.value;
        const int redraws = frame->RedrawCount();
        c.action->trigger();
        EXPECT_EQ(*c.value, before ? 0 : 1);
        EXPECT_EQ(c.action->isChecked(), *c.value != 0);
        EXPECT_EQ(frame->RedrawCount(), redraws + 1);
    }
    const int redraws = frame->RedrawCount();
    frame->Dreiecke1->trigger();
    EXPECT_EQ(frame->RedrawCount(), redraws + 1);

    // Each group box collapses to its caption and opens again with its rows as they were.
    const std::array<std::pair<QGroupBox*, QWidget*>, 3> groups{
        {{frame->GroupBox1, frame->PaintHost}, {frame->GroupBox2, frame->ViewHost},
         {frame->GroupBox3, frame->SimulationHost}}};
    for (const auto& [box, content] : groups) {
        box->setChecked(false);
        EXPECT_FALSE(content->isVisible()) << box->title().toStdString();
        box->setChecked(true);
        EXPECT_TRUE(content->isVisible()) << box->title().toStdString();
    }
    EXPECT_TRUE(frame->Edits[5]->isVisible());

    // Ctrl and the wheel anywhere over the frame zoom the 3D view.
    const double zoom = frame->Viewport()->Zoom;
    // One wheel notch (angle delta 120) with Ctrl held, sent to the frame at (5, 5).
    QWheelEvent wheel(QPointF(5, 5), frame->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.get(), &wheel);
    EXPECT_NE(frame->Viewport()->Zoom, zoom);

    // Options open the program options at their 3D page, modally, from the menu and the title row.
    RegisterDialog(QStringLiteral("TOptionsForm1"), [](TMainServices&, QWidget* parent) -> QDialog* {
        auto* d = new QDialog(parent);
        d->setWindowTitle(QStringLiteral("Options"));
        return d;
    });
    std::vector<int> pages;
    auto page = [&pages](QDialog& d) {
        pages.push_back(d.property("Tag").toInt());
        d.reject();
    };
    // Two handlers are queued, one for each opening, and they are used in order.
    dialogs.Then(page).Then(page);
    frame->Optionen1->trigger();
    QTest::mouseClick(frame->spOptions, Qt::LeftButton);
    EXPECT_EQ(pages, (std::vector<int>{21, 21}));
    QTest::mouseClick(frame->spFrameHelp, Qt::LeftButton);
    EXPECT_EQ(host.helpTopic, 29);
    EXPECT_EQ(host.helpKeyword, QStringLiteral("Fenster_Grafikfenster"));

    // The step edit: Up and Down add and take the step as shown, a negative one too; its increment
    // is a tenth of its size.
    frame->StepEdits[0]->setValue(-2.0);
    // A step of -2.0 gives a single step of 0.2. Down then adds 2 and each Up takes 2: shown 1.234
    // goes to 3.234, then 1.234, then -0.766.
    EXPECT_DOUBLE_EQ(frame->StepEdits[0]->singleStep(), 0.2);
    const double x0 = exterior().X0;
    const double shown = std::round(x0) / 1000.0;
    QTest::mouseClick(frame->DownButtons[0], Qt::LeftButton);
    EXPECT_NEAR(exterior().X0, (shown + 2.0) * 1000.0, 1e-6);
    QTest::mouseClick(frame->UpButtons[0], Qt::LeftButton);
    QTest::mouseClick(frame->UpButtons[0], Qt::LeftButton);
    EXPECT_NEAR(exterior().X0, (shown - 2.0) * 1000.0, 1e-6);
    // The distortion rows step in ten-thousandths.
    frame->ComboBox4->setCurrentIndex(DataSetInterior);
    // setCurrentIndex alone does not run the selection, so ComboBox4Select is called directly.
    frame->ComboBox4Select(DataSetInterior);
    EXPECT_DOUBLE_EQ(frame->StepEdits[3]->value(), 0.0001);
    EXPECT_EQ(frame->StepEdits[3]->decimals(), 8);
    EXPECT_TRUE(frame->Edits[5]->isHidden());
    const double a1 = images[0]->Orientation.Interior.A1;
    QTest::mouseClick(frame->UpButtons[3], Qt::LeftButton);
    EXPECT_NEAR(images[0]->Orientation.Interior.A1, a1 + 0.0001, 1e-8);
}

// Once the 3D window has been opened, the frame's "Object points" still switches the points: the
// window's refresh that follows takes the new setting, whether the window is shown or closed.
TEST_F(GraphicsFrameTest, ObjectPointsSwitchHoldsOnceThe3DWindowWasOpened)
{
    RegisterPhoto3DViewForm();
    // The factory is called with the host and no parent, and the window is owned here.
    // Photo3DViewWindow must return that same instance.
    std::unique_ptr<QDialog> window((*FindDialogFactory(QStringLiteral("TPhoto3DViewForm1")))(host, nullptr));
    TPhoto3DViewForm1* view = Photo3DViewWindow();
    ASSERT_TRUE(view);
    ASSERT_EQ(view, window.get());
    LayoutSettings.ShowPoints = 1;
    frame->RefreshView();
    window->show();
    ASSERT_TRUE(view->CheckBox36->isChecked());
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "window shown" : "window closed");
        if (!shown)
            window->close();
        // ShowPoints starts at 1, so the two triggers turn it to 0 and then back to 1. The
        // window's checkbox must follow both times, whether the window is shown or closed.
        for (const std::uint8_t expected : {0, 1}) {
            frame->Objektpunkte1->trigger();
            EXPECT_EQ(LayoutSettings.ShowPoints, expected);
            EXPECT_EQ(frame->Objektpunkte1->isChecked(), expected != 0);
            EXPECT_EQ(view->CheckBox36->isChecked(), expected != 0);
        }
    }
    // The window is destroyed before the registry is cleared, so no registered factory carries
    // over into later tests.
    window.reset();
    ClearRegistry();
}

// On a copy of the demo: Windows > Graphic window, image 2, exterior orientation; two up-clicks on
// Z0 move the reprojected points and redraw the 3D view; Accept keeps Z0 over closing.
TEST(GraphicsFrameRoad, TwoStepsOnZ0AcceptedAndKept)
{
    DemoResectedRoad road(RegisterInfoFrames);
    ASSERT_TRUE(road.ready);
    CurrentObject = road.control;
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image2);

    QAction* item = form.Command(QStringLiteral("FrameGrafikFenster1"));
    ASSERT_TRUE(item && item->isVisible());
    item->trigger();
    auto* frame = dynamic_cast<TFrame3DGraphics*>(form.Frame(QStringLiteral("Frame3DGraphics")));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_TRUE(frame->Viewer());
    // The signal is emitted with image 2's index in the project list, which makes image 2 the
    // current image.
    emit frame->ComboBox3->activated(ProjectImages.IndexOfObject(image2));
    ASSERT_EQ(CurrentImage, image2);
    frame->ComboBox4->setCurrentIndex(DataSetExterior);
    emit frame->ComboBox4->activated(DataSetExterior);
    ASSERT_EQ(frame->Rows()[2].Name, QStringLiteral("Z0"));
    frame->BerechnetePunkte1->trigger();

    int redraws = 0;
    T3Dviewer* viewer = frame->Viewer();
    const std::function<void()> old = viewer->RequestRedraw;
    // Redraws are counted through the viewer's hook, which still chains to the previous one.
    viewer->RequestRedraw = [&] {
        ++redraws;
        if (old)
            old();
    };
    const QImage before = frame->PaintBox1->grab().toImage();
    TImagePointMarks marksBefore;
    // The reprojected marks are collected before and after the clicks, so the test can show the
    // points moved.
    CollectImagePointMarks(*image2, 1.0, false, true, road.control, frame->SimulationPoint, marksBefore);
    const double z0 = image2->Orientation.Exterior.Z0;
    const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
    double shown = 0.0;
    // The shown Z0 is parsed back from the formatted text and scaled by the unit factor, which
    // gives the value that the clicks start from.
    ASSERT_TRUE(TextToFloat(FormatValueUnit(z0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                                            LayoutSettings.DecimalsObject, false),
                            shown));
    shown *= unit;
    QTest::mouseClick(frame->UpButtons[2], Qt::LeftButton);
    QTest::mouseClick(frame->UpButtons[2], Qt::LeftButton);
    // The expectation means each click adds one display unit to Z0.
    EXPECT_NEAR(image2->Orientation.Exterior.Z0, shown + 2.0 * unit, 1e-9 * unit);
    EXPECT_GE(redraws, 2);
    TImagePointMarks marksAfter;
    CollectImagePointMarks(*image2, 1.0, false, true, road.control, frame->SimulationPoint, marksAfter);
    ASSERT_EQ(marksAfter.Reprojected.size(), marksBefore.Reprojected.size());
    ASSERT_FALSE(marksAfter.Reprojected.empty());
    EXPECT_NE(marksAfter.Reprojected, marksBefore.Reprojected);
    // Pending paints are handled before the picture is compared with the earlier grab.
    QApplication::processEvents();
    EXPECT_NE(frame->PaintBox1->grab().toImage(), before);

    CurrentProject->Modified = false;
    // Answering Yes to the save question marks the project modified, and Z0 then survives closing
    // through Panel1.
    dialogs.Press(mrYes);
    QTest::mouseClick(frame->Button2, Qt::LeftButton);
    EXPECT_TRUE(CurrentProject->Modified);
    const double accepted = image2->Orientation.Exterior.Z0;
    QTest::mouseClick(frame->Panel1, Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(image2->Orientation.Exterior.Z0, accepted);
    // The original redraw hook is put back before the frame is shown again.
    viewer->RequestRedraw = old;

    // Shown and hidden again by its Windows item: a change not accepted goes back as well.
    item->trigger();
    ASSERT_TRUE(frame->isVisible());
    ASSERT_EQ(frame->Rows()[0].Name, QStringLiteral("X0"));
    const double x0 = CurrentImage->Orientation.Exterior.X0;
    QTest::mouseClick(frame->UpButtons[0], Qt::LeftButton);
    EXPECT_NE(CurrentImage->Orientation.Exterior.X0, x0);
    // Hiding the frame through its menu item, without accepting, puts the changed X0 back.
    item->trigger();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(CurrentImage->Orientation.Exterior.X0, x0);
}

// The first Windows > Graphic window after start shows the current object fitted, as "Fit" would,
// not an empty view at the zoom of a hidden panel.
TEST(GraphicsFrameRoad, FirstShowingFitsTheObject)
{
    DemoResectedRoad road(RegisterInfoFrames);
    ASSERT_TRUE(road.ready);
    CurrentObject = road.control;
    TMainForm& form = *road.form;
    QAction* item = form.Command(QStringLiteral("FrameGrafikFenster1"));
    ASSERT_TRUE(item && item->isVisible());
    item->trigger();
    auto* frame = dynamic_cast<TFrame3DGraphics*>(form.Frame(QStringLiteral("Frame3DGraphics")));
    ASSERT_TRUE(frame && frame->isVisible() && frame->Viewport());
    const TViewport shown = *frame->Viewport();
    // A zoom other than 1.0 and a positive width show that the first showing already fitted the
    // view. Fitting again changes neither the zoom nor TransX.
    EXPECT_NE(shown.Zoom, 1.0);
    EXPECT_GT(shown.Width, 0);
    frame->Einpassen1->trigger();
    EXPECT_DOUBLE_EQ(frame->Viewport()->Zoom, shown.Zoom);
    EXPECT_DOUBLE_EQ(frame->Viewport()->TransX, shown.TransX);
}
