// The object point and interior orientation frames clean up whenever they are hidden: the floating
// mark stops and releases the cursor, the windows go back to Nothing, and unsaved fiducials return;
// a minimised main window keeps the interior orientation's measurement. A floating-mark run that ends
// without Enter leaves the point the next run starts from.
#include "Bodies.h"
#include "CameraRecord.h"
#include "ChildForm.h"
#include "ImageWindows.h"
#include "ImageRecord.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoMouse.h"
#include "TextFiles.h"
#include "TestSupport.h"
#include "TFrameInterior.h"
#include "TFrameObjectMeas.h"
#include "Transform2D.h"
#include "Units.h"

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class MeasuringFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 1;
        record->Picture = std::make_unique<TmcmImage>(400, 300, IF_GREY8);
        image = record.get();
        AddImageRecord(ProjectImages, std::move(record), false);
        CurrentImage = image;
        window = std::make_unique<TChildForm1>();
        window->SetImage(image);
    }
    void TearDown() override
    {
        StopFloatingMark();
        window.reset();
        FunctionSettings.ObjectMeasureMode = 0;
        ResetProgramState();
    }
    TImageRecord* image = nullptr;
    std::unique_ptr<TChildForm1> window;
};

TEST_F(MeasuringFrames, HidingTheObjectFrameStopsTheFloatingMark)
{
    TFrameObjectMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    // A missing output body was made and joined the project's objects.
    ASSERT_TRUE(frame.OutputObject);
    EXPECT_GE(ProjectObjects.IndexOfObject(frame.OutputObject), 0);

    FunctionSettings.ObjectMeasureMode = 1;
    frame.ButtonMeasure->click();
    ASSERT_NE(StereoMouse, nullptr);
    EXPECT_TRUE(frame.Measuring);
    EXPECT_EQ(window->Mode(), TMeasureMode::Measure3Dmark);

    frame.hide();  // another command takes the dock
    EXPECT_EQ(StereoMouse, nullptr);
    EXPECT_FALSE(frame.Measuring);
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The window's own mouse work is intact after the run: a band drags as before.
    TImageMouse& mouse = window->Mouse();
    mouse.SetMeasuringMode(TMeasureMode::SelectRectangle);
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    EXPECT_TRUE(mouse.BandDrawn);
    EXPECT_EQ(mouse.Band, QRect(QPoint(10, 10), QPoint(40, 30)));
}

// Minimising the main window (a spontaneous hide of its docked frame) is no close: the rays measured so
// far stay, and only the floating mark, which holds the mouse, stops. Hiding the frame still clears them.
TEST_F(MeasuringFrames, MinimisingKeepsTheObjectFramesRaysAndStopsTheFloatingMark)
{
    QWidget main;
    auto* frame = new TFrameObjectMeas(&main);
    frame->InitFrame();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    frame->PrepareFrame();
    frame->Session.AddRow(1, 10.0, 20.0);
    frame->Session.AddRow(2, 11.0, 21.0);
    FunctionSettings.ObjectMeasureMode = 1;
    frame->ButtonMeasure->click();
    ASSERT_NE(StereoMouse, nullptr);

    main.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(StereoMouse, nullptr);
    EXPECT_FALSE(frame->Measuring);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    main.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->Session.Rows.size(), 2u);

    frame->hide();
    EXPECT_TRUE(frame->Session.Rows.empty());
}

// The floating mark shows in each window whose image is oriented, where the image sees it: while it
// runs (the frame hides the cursor symbol meanwhile), and at a step of the frame's step buttons with
// Measure off; a window whose image has no orientation shows none.
TEST_F(MeasuringFrames, TheFloatingMarkShowsInOrientedWindowsOnly)
{
    constexpr TColor Magenta = 0xFF00FF;
    LayoutSettings.CursorSymbol.Show = 1;
    LayoutSettings.CursorSymbol.Color = Magenta;
    LayoutSettings.CursorSymbol.Size = 12;
    LayoutSettings.XYZSystemLine.Show = 0;
    // A vertical view from 100 units above the origin: object (0, 0, 0) lands on pixel (200, 150).
    auto orient = [](TImageRecord& record) {
        record.Orientation.Exterior.Z0 = 100;
        record.Orientation.Interior.Ck = -100;
        SetTransform2D(record.Orientation.ImageToPixel, 200, 1, 0, 150, 0, 1, 0, 0);
    };
    orient(*image);
    auto second = std::make_unique<TImageRecord>();
    second->ImageNumber = 2;
    second->Picture = std::make_unique<TmcmImage>(400, 300, IF_GREY8);
    orient(*second);
    second->Orientation.Exterior.CoordSystem = 5;  // "No system"
    TImageRecord* unoriented = second.get();
    AddImageRecord(ProjectImages, std::move(second), false);
    TChildForm1 other;
    other.SetImage(unoriented);
    for (TChildForm1* w : {window.get(), &other}) {
        w->resize(420, 320);
        w->show();
    }

    auto markPixels = [&](TChildForm1& w) {
        const QImage shown = w.grab().toImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                n += shown.pixel(x, y) == QColor(255, 0, 255).rgb();
        return n;
    };
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "a step button with Measure off");
        TFrameObjectMeas frame;
        frame.InitFrame();
        frame.show();
        frame.PrepareFrame();
        FunctionSettings.ObjectMeasureMode = 1;
        if (running) {
            frame.ButtonMeasure->click();
            ASSERT_NE(StereoMouse, nullptr);
            ASSERT_EQ(LayoutSettings.CursorSymbol.Show, 0);
        } else {
            ASSERT_EQ(StereoMouse, nullptr);
            ASSERT_NE(window->Mode(), TMeasureMode::Measure3Dmark);
        }
        frame.MoveFloatingMark(running ? 0 : 1, 0, 0);
        EXPECT_GT(markPixels(*window), 0);
        EXPECT_EQ(markPixels(other), 0);
        frame.hide();
    }
}

// The main window's Enter computes the point at the running floating mark only when that method was
// last chosen by clicking it in the frame; the method set in the options alone computes nothing.
TEST_F(MeasuringFrames, EnterComputesAtTheMarkOnlyWhenItsMethodWasLastChosenByClicking)
{
    struct Case {
        const char* name;
        int clicks;   // on the method, from "Intersection"
        int options;  // the method the options set afterwards; -1 none
        bool computes;
    };
    const Case cases[] = {
        {"set in the options", 0, 1, false},
        {"clicked", 1, -1, true},
        {"clicked on, then the options back", 2, 1, false},
        {"clicked round to it", 7, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameObjectMeas frame;
        frame.InitFrame();
        frame.show();
        frame.PrepareFrame();
        FunctionSettings.ObjectMeasureMode = 0;
        for (int i = 0; i < c.clicks; ++i)
            frame.Label9->click();
        if (c.options >= 0) {
            FunctionSettings.ObjectMeasureMode = std::uint8_t(c.options);
            frame.OptionsClick(10);
        }
        ASSERT_EQ(FunctionSettings.ObjectMeasureMode, 1);
        frame.ButtonMeasure->click();
        ASSERT_NE(StereoMouse, nullptr);
        SetObjectPointXYZ(StereoMouse->MarkPoint, 1.5, -2.0, 0.25);
        frame.EditPoint->setText(QStringLiteral("5"));
        EXPECT_TRUE(frame.EnterKey());  // measuring: the key is the frame's
        EXPECT_EQ(frame.Session.PointPending, c.computes);
        EXPECT_EQ(frame.PointComputed, c.computes);
        if (c.computes) {
            EXPECT_EQ(frame.Session.CurrentPoint.PointNumber, 5);
            EXPECT_DOUBLE_EQ(frame.Session.CurrentPoint.X, 1.5);
            EXPECT_DOUBLE_EQ(frame.Session.CurrentPoint.Z, 0.25);
        }
        frame.hide();
    }
}

TEST_F(MeasuringFrames, AFloatingMarkRunEndsOnThe21stQuietTick)
{
    TFrameObjectMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    FunctionSettings.ObjectMeasureMode = 1;
    frame.ButtonMeasure->click();
    ASSERT_NE(StereoMouse, nullptr);
    // Steps of a resting mouse write the edits but are no edit: they do not hold the run.
    StereoMouse->CursorPosition = [] { return QPoint(700, 400); };
    StereoMouse->SetCursorPosition = [](QPoint) {};
    StereoMouse->LastCursor = QPoint(700, 400);
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(StereoMouse->Step());
        frame.TimeoutTick();
    }
    EXPECT_NE(StereoMouse, nullptr);
    frame.MoveFloatingMark(1, 0, 0);  // a move starts the count again
    for (int i = 0; i < 20; ++i)
        frame.TimeoutTick();
    EXPECT_NE(StereoMouse, nullptr);
    StereoMouse->Step();
    frame.TimeoutTick();
    EXPECT_EQ(StereoMouse, nullptr);
    EXPECT_FALSE(frame.Measuring);
}

// Each step of a run shows the mark's coordinates in the edits, resting or not: a coordinate typed
// meanwhile gives way to the mark's own at the next step.
TEST_F(MeasuringFrames, EveryStepOfARunShowsTheMarksCoordinates)
{
    LayoutSettings.MetricUnitsObject = 2;  // m
    TFrameObjectMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    FunctionSettings.ObjectMeasureMode = 1;
    frame.ButtonMeasure->click();
    ASSERT_NE(StereoMouse, nullptr);
    QPoint cursor(700, 400);
    StereoMouse->CursorPosition = [&cursor] { return cursor; };
    StereoMouse->SetCursorPosition = [](QPoint) {};
    StereoMouse->Modifiers = [] { return Qt::KeyboardModifiers(); };
    StereoMouse->LastCursor = cursor;
    SetObjectPoint(0, StereoMouse->MarkPoint, 1.25, -2.5, 0.75);
    struct Case {
        const char* name;
        QPoint motion;
    };
    const Case cases[] = {{"resting", QPoint(0, 0)}, {"moved", QPoint(10, 0)}, {"resting again", QPoint(0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.EditX->setText(QStringLiteral("999"));  // typed during the run
        frame.EditZ->clear();
        cursor += c.motion;
        StereoMouse->Step();
        const ObjectPointRecord& mark = StereoMouse->MarkPoint;
        EXPECT_EQ(frame.EditX->text(), FormatValueUnit(mark.X, LengthFamily, 2, 0, 4, false));
        EXPECT_EQ(frame.EditY->text(), FormatValueUnit(mark.Y, LengthFamily, 2, 0, 4, false));
        EXPECT_EQ(frame.EditZ->text(), FormatValueUnit(0.75, LengthFamily, 2, 0, 4, false));
    }
    frame.hide();
}

// A run of the floating mark that ends without Enter (Esc here) leaves the point it started from: the
// next run starts again at the last computed point, or at the point gone to.
TEST_F(MeasuringFrames, ANewFloatingMarkRunStartsAtTheLastComputedOrGotoPoint)
{
    ObjectPointRecord computed, visited;
    SetObjectPointXYZ(computed, 1.5, -2.0, 0.25);
    SetObjectPoint(7, visited, 3.0, 4.0, -1.0);
    struct Case {
        const char* name;
        const ObjectPointRecord* start;
    };
    const Case cases[] = {{"computed by Enter", &computed}, {"gone to", &visited}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameObjectMeas frame;
        frame.InitFrame();
        frame.show();
        frame.PrepareFrame();
        FunctionSettings.ObjectMeasureMode = 0;
        frame.Label9->click();  // "3D floating mark"
        QPoint cursor(700, 400);
        auto start = [&] {
            frame.ButtonMeasure->click();
            ASSERT_NE(StereoMouse, nullptr);
            StereoMouse->CursorPosition = [&cursor] { return cursor; };
            StereoMouse->SetCursorPosition = [](QPoint) {};
            StereoMouse->Modifiers = [] { return Qt::KeyboardModifiers(); };
            StereoMouse->LastCursor = cursor;
        };
        if (c.start == &computed) {
            ASSERT_NO_FATAL_FAILURE(start());
            StereoMouse->MarkPoint = computed;
            frame.EditPoint->setText(QStringLiteral("5"));
            ASSERT_TRUE(frame.EnterKey());
            ASSERT_TRUE(frame.Session.PointPending);
            frame.StopMeasuring();
        } else {
            ASSERT_TRUE(frame.InputObject && frame.InputObject->Points);
            AddOrReplacePointXYZ(*frame.InputObject->Points, visited);
            frame.EditPoint->setText(QStringLiteral("7"));
            frame.spGotoPoint->click();
        }
        // A run that moves the mark and ends without Enter.
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_DOUBLE_EQ(StereoMouse->MarkPoint.X, c.start->X);
        cursor += QPoint(20, -10);
        StereoMouse->Step();
        ASSERT_NE(StereoMouse->MarkPoint.X, c.start->X);
        frame.StopMeasuring();  // Esc
        ASSERT_EQ(StereoMouse, nullptr);
        // The next run starts where the last did.
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_DOUBLE_EQ(StereoMouse->MarkPoint.X, c.start->X);
        EXPECT_DOUBLE_EQ(StereoMouse->MarkPoint.Y, c.start->Y);
        EXPECT_DOUBLE_EQ(StereoMouse->MarkPoint.Z, c.start->Z);
        frame.StopMeasuring();
        frame.hide();
    }
}

TEST_F(MeasuringFrames, HidingTheInteriorFrameWithoutSaveRestoresTheMarks)
{
    TCameraRecord camera;
    AddDiagonalFiducials(camera, 4);
    image->Camera = &camera;
    TFrameInterior frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    frame.ButtonMeasure->click();
    EXPECT_EQ(window->Mode(), TMeasureMode::InteriorOrientation);
    ImagePointRecord pixel;
    SetImagePoint(0, 0, pixel, 10, 20);
    frame.StoreFiducial(pixel);
    EXPECT_EQ(image->Orientation.Interior.RefPoints[0].X, 10.0);

    frame.hide();
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    for (const ImagePointRecord& mark : image->Orientation.Interior.RefPoints)
        EXPECT_EQ(mark.X, 0.0);
    image->Camera = nullptr;
}

// Counts the hide events the window system sends a widget (its top level minimised).
class SpontaneousHides : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && event->spontaneous())
            ++count;
        return false;
    }
    int count = 0;
};

// Minimising the main window hides the docked frame only for the while: the marks, the orientation
// computed from them, the session and mode 6 stay. Close, the "x" and Abort still give the image back
// what it had when the frame opened.
TEST_F(MeasuringFrames, MinimisingKeepsTheInteriorMeasurementCloseAndAbortRestore)
{
    TempFolder folder;
    ReportFolder = folder.path() + QLatin1Char('/');
    TCameraRecord camera;
    MakeFourMarkCamera(camera);
    image->Camera = &camera;
    image->Orientation.Interior.TransMode = 3;
    image->Orientation.ImageToPixel[0] = 7.0;

    struct Way {
        const char* name;
        QAbstractButton* (*control)(TFrameInterior&);
    };
    const Way ways[] = {
        {"Close", [](TFrameInterior& f) -> QAbstractButton* { return f.Panel3; }},
        {"x", [](TFrameInterior& f) -> QAbstractButton* { return f.spCloseFrame; }},
        {"Abort", [](TFrameInterior& f) -> QAbstractButton* { return f.BitBtn2; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QMainWindow main;
        auto* dock = new QDockWidget(QStringLiteral("Interior orientation"), &main);
        auto* frame = new TFrameInterior;
        dock->setWidget(frame);
        main.addDockWidget(Qt::RightDockWidgetArea, dock);
        main.resize(900, 700);
        main.show();
        bool closed = false;
        frame->Closed = [&closed, dock] {
            closed = true;
            dock->hide();
        };
        frame->InitFrame();
        frame->PrepareFrame();
        frame->ButtonMeasure->click();
        ASSERT_EQ(window->Mode(), TMeasureMode::InteriorOrientation);
        // 2 px per mm about the picture's centre, y downwards.
        for (const ImagePointRecord& mark : camera.Fiducials) {
            ImagePointRecord pixel;
            SetImagePoint(0, 0, pixel, 200 + 2 * mark.X, 150 - 2 * mark.Y);
            frame->StoreFiducial(pixel);
        }
        frame->Button1->click();  // Calculate
        const double computed = image->Orientation.ImageToPixel[0];
        ASSERT_DOUBLE_EQ(computed, 200.0);

        SpontaneousHides hides;
        frame->installEventFilter(&hides);
        main.showMinimized();
        ASSERT_GT(hides.count, 0);  // the frame was hidden by the window system
        EXPECT_TRUE(frame->Session.Active());
        EXPECT_EQ(window->Mode(), TMeasureMode::InteriorOrientation);
        ASSERT_EQ(image->Orientation.Interior.RefPoints.size(), 4u);
        EXPECT_EQ(image->Orientation.Interior.RefPoints[0].X, 100.0);
        EXPECT_EQ(image->Orientation.Interior.RefPoints[3].Y, 250.0);
        EXPECT_DOUBLE_EQ(image->Orientation.ImageToPixel[0], computed);
        main.showNormal();
        EXPECT_TRUE(frame->Session.Active());

        QTest::mouseClick(way.control(*frame), Qt::LeftButton);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(frame->Session.Active());
        EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
        EXPECT_EQ(image->Orientation.ImageToPixel[0], 7.0);
        for (const ImagePointRecord& mark : image->Orientation.Interior.RefPoints)
            EXPECT_EQ(mark.X, 0.0);
    }
    image->Camera = nullptr;
}

TEST_F(MeasuringFrames, TheFiducialWindowLosesItsIconsUntilTheFrameGoes)
{
    TCameraRecord camera;
    AddDiagonalFiducials(camera, 3);
    image->Camera = &camera;
    window.reset();  // the image gets a window in an MDI area instead
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    TImageWindowManager manager(&area, nullptr);
    manager.ShowImageWindow(image);
    auto* mdiWindow = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(mdiWindow && mdiWindow->SubWindow());
    const Qt::WindowFlags before = mdiWindow->SubWindow()->windowFlags();

    // Each way of leaving gives the icons back: Save, Abort, and another command hiding the frame.
    const char* ways[] = {"Save", "Abort", "hidden"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        TFrameInterior frame;
        frame.InitFrame();
        frame.show();
        frame.PrepareFrame();
        // A customised title without buttons.
        const Qt::WindowFlags fixed = mdiWindow->SubWindow()->windowFlags();
        EXPECT_TRUE(fixed & Qt::CustomizeWindowHint);
        EXPECT_FALSE(fixed & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowSystemMenuHint));
        if (QString::fromLatin1(way) == QLatin1String("Save"))
            frame.BitBtn1->click();
        else if (QString::fromLatin1(way) == QLatin1String("Abort"))
            frame.BitBtn2->click();
        else
            frame.hide();
        EXPECT_EQ(mdiWindow->SubWindow()->windowFlags(), before);
    }
    manager.CloseAllImageWindows();
    image->Camera = nullptr;
}

}  // namespace
