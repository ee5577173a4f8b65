// The floating mark's step arithmetic fed with cursor positions, and its runs: one step per tick,
// a repaint per window only when the mark moved, unoriented windows skipped, stops harmless.
#include "FloatingMark.h"
#include "ImageRecord.h"
#include "Settings.h"
#include "StereoMouse.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"

#include <QApplication>
#include <QCursor>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One input per axis (1, 2, 3), resolution 0.1 per pixel and per wheel unit, unit axis factors,
// and mask 7 so X, Y and Z (bits 1, 2, 4) all move.
LayoutParameters StepLayout()
{
    LayoutParameters layout;
    InitLayoutParameters(layout);
    layout.MouseMoves = {1, 2, 3};
    layout.MouseResolution = 0.1;
    layout.WheelResolution = 0.1;
    layout.MouseAxisFactors = {1, 1, 1};
    layout.FloatingMarkAxes = 7;
    return layout;
}

TEST(FloatingMarkStep, CursorAndWheelBecomeAxisSteps)
{
    const LayoutParameters layout = StepLayout();
    struct Case {
        const char* name;
        QPoint cursor;
        int wheel;
        Qt::KeyboardModifiers modifiers;
        double x, y, z;
    };
    const QPoint last(500, 400);
    // For example, 10 px at 0.1 gives 1; Shift multiplies by 10 and Ctrl by 100, and both together
    // give 10. Screen-down is negative Y (20 px down gives −2), and a 120-unit notch gives 12 in
    // Z.
    const Case cases[] = {
        {"10 px right and up", {510, 390}, 0, Qt::NoModifier, 1, 1, 0},
        {"the same with Shift", {510, 390}, 0, Qt::ShiftModifier, 10, 10, 0},
        {"Ctrl", {510, 400}, 0, Qt::ControlModifier, 100, 0, 0},
        {"Shift and Ctrl give 10", {510, 400}, 0, Qt::ShiftModifier | Qt::ControlModifier, 10, 0, 0},
        {"one notch", last, 120, Qt::NoModifier, 0, 0, 12},
        {"down and left", {490, 420}, -120, Qt::NoModifier, -1, -2, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectPointRecord p;
        // MouseStep turns the cursor offset from last and the wheel into per-input steps;
        // MoveMarkPoint maps them onto the axes under the modifiers and tells whether the point
        // moved.
        const bool moved = MoveMarkPoint(p, c.modifiers, MouseStep(c.cursor, last, c.wheel, layout), layout);
        EXPECT_TRUE(moved);
        EXPECT_NEAR(p.X, c.x, 1e-9);
        EXPECT_NEAR(p.Y, c.y, 1e-9);
        EXPECT_NEAR(p.Z, c.z, 1e-9);
    }
}

TEST(FloatingMarkStep, AxisAssignmentAndAxesSet)
{
    LayoutParameters layout = StepLayout();
    layout.MouseMoves = {3, 1, 0};  // X by the wheel, Y by horizontal motion, Z still
    layout.FloatingMarkAxes = 1 | 4;  // Y not moved
    ObjectPointRecord p;
    // The wheel's 120 goes to X as 12; the horizontal 10 px would go to Y, but bit 2 is off, and Z
    // has input 0.
    MoveMarkPoint(p, Qt::NoModifier, MouseStep({510, 390}, {500, 400}, 120, layout), layout);
    EXPECT_NEAR(p.X, 12.0, 1e-9);
    EXPECT_EQ(p.Y, 0.0);
    EXPECT_EQ(p.Z, 0.0);
    ObjectPointRecord rest;
    // No cursor motion and no wheel: MoveMarkPoint reports no move.
    EXPECT_FALSE(MoveMarkPoint(rest, Qt::NoModifier, MouseStep({500, 400}, {500, 400}, 0, layout), layout));
}

TEST(FloatingMarkStep, CursorWrapsAtTheBorder)
{
    const QSize screen(1920, 1080);
    // Near each border the cursor jumps to the opposite side: x 3 goes to 1915 and x 1915 to 5; y
    // 2 goes to 1075 and y 1076 to 5. A point inside stays where it is.
    EXPECT_EQ(WrapCursor({3, 500}, screen), QPoint(1915, 500));
    EXPECT_EQ(WrapCursor({1915, 500}, screen), QPoint(5, 500));
    EXPECT_EQ(WrapCursor({800, 2}, screen), QPoint(800, 1075));
    EXPECT_EQ(WrapCursor({800, 1076}, screen), QPoint(800, 5));
    EXPECT_EQ(WrapCursor({800, 500}, screen), QPoint(800, 500));
}

class FakeMarkWindow : public TMarkWindow {
public:
    explicit FakeMarkWindow(const TImageRecord* image, int* repaints, std::vector<QPointF>* centres = nullptr)
        : image_(image), repaints_(repaints), centres_(centres)
    {
    }
    const TImageRecord* Image() const override { return image_; }
    void CenterOnPoint(double x, double y) override
    {
        centre = QPointF(x, y);
        if (centres_)
            centres_->push_back(centre);
    }
    void Repaint() override { ++*repaints_; }
    // (-1, -1) marks a window that was never centred.
    QPointF centre{-1, -1};

private:
    const TImageRecord* image_;
    int* repaints_;
    std::vector<QPointF>* centres_;
};

// The arrow keys step the mark by the resolution; Shift turns Up and Down to Z.
TEST(FloatingMarkStep, ArrowKeysStepByTheResolution)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        double dx, dy, dz;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, -0.25, 0, 0}, {Qt::Key_Right, Qt::NoModifier, 0.25, 0, 0},
        {Qt::Key_Up, Qt::NoModifier, 0, 0.25, 0},    {Qt::Key_Down, Qt::NoModifier, 0, -0.25, 0},
        {Qt::Key_Up, Qt::ShiftModifier, 0, 0, 0.25}, {Qt::Key_Down, Qt::ShiftModifier, 0, 0, -0.25},
        {Qt::Key_Right, Qt::ShiftModifier, 0.25, 0, 0},
    };
    for (const Case& c : cases) {
        ObjectPointRecord point;
        SetObjectPoint(0, point, 1.0, 2.0, 3.0);
        EXPECT_TRUE(MarkKeyStep(point, c.key, c.modifiers, 0.25)) << c.key;
        EXPECT_DOUBLE_EQ(point.X, 1.0 + c.dx) << c.key;
        EXPECT_DOUBLE_EQ(point.Y, 2.0 + c.dy) << c.key;
        EXPECT_DOUBLE_EQ(point.Z, 3.0 + c.dz) << c.key;
    }
    ObjectPointRecord point;
    SetObjectPoint(0, point, 1.0, 2.0, 3.0);
    // A key that is not an arrow reports false and leaves all three coordinates as set (their sum
    // stays 6).
    EXPECT_FALSE(MarkKeyStep(point, Qt::Key_PageUp, Qt::NoModifier, 0.25));
    EXPECT_DOUBLE_EQ(point.X + point.Y + point.Z, 6.0);
}

class FloatingMarkRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LayoutSettings is global: SetUp saves it and installs the step layout, and TearDown
        // stops any run, restores it and clears the floating mark.
        saved = LayoutSettings;
        LayoutSettings = StepLayout();
        oriented.Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
        // CoordSystem 0 marks the image unoriented; a run neither centres nor repaints its window.
        unoriented.Orientation.Exterior.CoordSystem = 0;  // not oriented
    }
    void TearDown() override
    {
        StopFloatingMark();
        LayoutSettings = saved;
        ClearFloatingMark();
    }
    // Wires the mouse to fakes: cursor reads and writes go to the fixture's cursor, counting each
    // set, on a fixed 1920×1080 screen with the fixture's modifiers. Each call to Windows builds a
    // fresh oriented and unoriented pair, each counting repaints into its own counter.
    std::unique_ptr<TStereoMouse> MakeMouse()
    {
        auto mouse = std::make_unique<TStereoMouse>();
        mouse->CursorPosition = [this] { return cursor; };
        mouse->SetCursorPosition = [this](QPoint p) {
            cursor = p;
            ++cursorSets;
        };
        mouse->ScreenSize = [] { return QSize(1920, 1080); };
        mouse->Modifiers = [this] { return modifiers; };
        mouse->Windows = [this] {
            std::vector<std::unique_ptr<TMarkWindow>> w;
            w.push_back(std::make_unique<FakeMarkWindow>(&oriented, &orientedRepaints));
            w.push_back(std::make_unique<FakeMarkWindow>(&unoriented, &unorientedRepaints));
            return w;
        };
        return mouse;
    }

    LayoutParameters saved;
    TImageRecord oriented, unoriented;
    QPoint cursor{960, 540};
    int cursorSets = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int orientedRepaints = 0, unorientedRepaints = 0;
};

// Every step hands the mark on and repaints the oriented windows, whether it moved or rested.
TEST_F(FloatingMarkRun, EveryStepRepaintsAndHandsTheMarkOnMovedOrResting)
{
    auto mouse = MakeMouse();
    std::vector<std::pair<double, bool>> handed;
    mouse->Stepped = [&](const ObjectPointRecord& p, bool moved) { handed.emplace_back(p.X, moved); };
    SetObjectPoint(0, mouse->MarkPoint, 2.0, 1.5, 0.0);
    mouse->Start(nullptr, 1000);
    // A tick without motion returns false, yet the oriented window is still repainted and Stepped
    // still gets the point with moved false.
    EXPECT_FALSE(mouse->Step());  // resting
    EXPECT_EQ(orientedRepaints, 1);

    // 10 px right and 10 px up at 0.1 moves the mark from (2, 1.5) to (3, 2.5), and the global
    // FloatingMarkPoint follows.
    cursor += QPoint(10, -10);
    EXPECT_TRUE(mouse->Step());
    EXPECT_EQ(orientedRepaints, 2);
    EXPECT_EQ(unorientedRepaints, 0);  // no orientation: neither centred nor repainted
    EXPECT_TRUE(FloatingMarkPlaced);
    EXPECT_NEAR(FloatingMarkPoint.X, 3.0, 1e-9);
    EXPECT_NEAR(FloatingMarkPoint.Y, 2.5, 1e-9);

    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(mouse->Step());
    // The count is 2 + 5 = 7: one repaint per resting tick.
    EXPECT_EQ(orientedRepaints, 7);

    mouse->WheelDelta = 120;
    EXPECT_TRUE(mouse->Step());
    // The pending wheel delta of 120 adds 12 to Z at resolution 0.1.
    EXPECT_NEAR(mouse->MarkPoint.Z, 12.0, 1e-9);
    EXPECT_EQ(mouse->WheelDelta, 0);  // cleared after the step
    EXPECT_EQ(orientedRepaints, 8);
    EXPECT_EQ(unorientedRepaints, 0);
    // One entry per Step call, in order: eight steps, only the cursor and wheel steps marked as
    // moved.
    const std::vector<std::pair<double, bool>> expected = {{2.0, false}, {3.0, true},  {3.0, false}, {3.0, false},
                                                           {3.0, false}, {3.0, false}, {3.0, false}, {3.0, true}};
    EXPECT_EQ(handed, expected);
}

// A window scrolled away during a run is centred on the resting mark again at the next tick.
TEST_F(FloatingMarkRun, EveryTickCentresTheWindowsOnTheRestingMark)
{
    auto mouse = MakeMouse();
    std::vector<QPointF> centres;
    // The windows are replaced by ones that also record their centres.
    mouse->Windows = [this, &centres] {
        std::vector<std::unique_ptr<TMarkWindow>> w;
        w.push_back(std::make_unique<FakeMarkWindow>(&oriented, &orientedRepaints, &centres));
        w.push_back(std::make_unique<FakeMarkWindow>(&unoriented, &unorientedRepaints, &centres));
        return w;
    };
    SetObjectPoint(0, mouse->MarkPoint, 2.0, 1.5, 0.0);
    ImagePointRecord imagePoint, pixel;
    ASSERT_TRUE(ProjectObjectPoint(oriented, mouse->MarkPoint, imagePoint, true, pixel));
    // The mark's pixel projection in the oriented image, rounded to whole pixels, is the centre
    // every tick should hand the window.
    const QPointF onMark(std::nearbyint(pixel.X), std::nearbyint(pixel.Y));
    mouse->Start(nullptr, 1000);
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_FALSE(mouse->Step());  // resting
        // One new centre per tick, all from the oriented window.
        ASSERT_EQ(centres.size(), size_t(tick));  // the oriented window only
        EXPECT_EQ(centres.back(), onMark);
    }
    EXPECT_EQ(orientedRepaints, 3);
    EXPECT_EQ(unorientedRepaints, 0);
}

// The window is centred on the projection's whole pixel, halves going to the even neighbour.
TEST_F(FloatingMarkRun, CentringRoundsHalfPixelsToTheEvenNeighbour)
{
    const struct {
        double x, y;
        QPointF centre;
    } cases[] = {{2.5, 3.5, {2, 4}}, {-0.5, 0.5, {0, 0}}, {7.5, 10.5, {8, 10}}, {7.49, 10.51, {7, 11}}};
    for (const auto& c : cases) {
        // A pixel transformation without linear terms puts every projection on (a0, b0).
        SetTransform2D(oriented.Orientation.ImageToPixel, c.x, 0, 0, c.y, 0, 0, 0, 0);
        int repaints = 0;
        std::vector<std::unique_ptr<TMarkWindow>> windows;
        auto window = std::make_unique<FakeMarkWindow>(&oriented, &repaints);
        FakeMarkWindow* shown = window.get();
        windows.push_back(std::move(window));
        ObjectPointRecord point;
        SetObjectPoint(0, point, 2.0, 1.5, 0.0);
        // The single oriented window is shown, so the count is 1.
        ASSERT_EQ(ShowFloatingMark(point, false, true, windows), 1);
        EXPECT_EQ(shown->centre, c.centre) << c.x << " " << c.y;
    }
}

TEST_F(FloatingMarkRun, AKeyStepShowsTheMarkAsATickDoes)
{
    auto mouse = MakeMouse();
    // At resolution 0.5, one Right press moves X from 2 to 2.5.
    LayoutSettings.MouseResolution = 0.5;
    SetObjectPoint(0, mouse->MarkPoint, 2.0, 1.5, 0.0);
    std::vector<double> moved;
    mouse->Stepped = [&](const ObjectPointRecord& p, bool) { moved.push_back(p.X); };
    // Before Start, a key step does nothing and reports false.
    EXPECT_FALSE(mouse->KeyStep(Qt::Key_Right, Qt::NoModifier)) << "not running";
    mouse->Start(nullptr, 1000);
    EXPECT_TRUE(mouse->KeyStep(Qt::Key_Right, Qt::NoModifier));
    EXPECT_EQ(moved, std::vector<double>{2.5});
    EXPECT_EQ(orientedRepaints, 1);
    EXPECT_NEAR(FloatingMarkPoint.X, 2.5, 1e-12);
    // Home is no mark key: false, and no further repaint.
    EXPECT_FALSE(mouse->KeyStep(Qt::Key_Home, Qt::NoModifier));
    EXPECT_EQ(orientedRepaints, 1);
}

TEST_F(FloatingMarkRun, AWrapJumpMakesNoStep)
{
    auto mouse = MakeMouse();
    mouse->Start(nullptr, 1000);
    // From 960 to 3 px is real motion, so the step moves the mark; being at the border, the cursor
    // is then set once to the far side.
    cursor = QPoint(3, 540);  // moved left to the border: one step, then the wrap
    EXPECT_TRUE(mouse->Step());
    EXPECT_EQ(cursor, QPoint(1915, 540));
    EXPECT_EQ(cursorSets, 1);
    const double x = mouse->MarkPoint.X;
    // The last position is now the wrapped one, so the next tick sees no offset.
    EXPECT_FALSE(mouse->Step());  // the jump itself is no motion
    EXPECT_EQ(mouse->MarkPoint.X, x);
}

TEST_F(FloatingMarkRun, StoppingTwiceIsHarmlessAndTheCursorComesBack)
{
    StartFloatingMark(ObjectPointRecord{}, nullptr);
    ASSERT_NE(StereoMouse, nullptr);
    // While one run exists, a second start is refused with nullptr.
    EXPECT_EQ(StartFloatingMark(ObjectPointRecord{}, nullptr), nullptr);  // one at a time
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // A run hides the pointer with a blank override cursor; stopping removes it.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    StopFloatingMark();
    EXPECT_EQ(StereoMouse, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A second stop finds no run and changes nothing.
    StopFloatingMark();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A new run after a stop.
    EXPECT_NE(StartFloatingMark(ObjectPointRecord{}, nullptr), nullptr);
}

}  // namespace
