/*
 * Moves a floating mark in object space with the mouse, the wheel and the arrow keys, and shows it
 * in each open image window that has a picture. A QTimer owned by TStereoMouse calls Step on each
 * tick. Step reads the keyboard modifiers and turns the cursor motion since LastCursor, plus the
 * WheelDelta gathered since the last tick, into a step on MarkPoint along the configured axes. It
 * then reports through Stepped, projects the mark into the windows to centre and repaint them, and
 * wraps the cursor near the screen border. The cursor, screen, window and keyboard lookups are
 * std::function members, so they can be swapped. StartFloatingMark and StopFloatingMark keep a
 * single instance in the global StereoMouse and route the windows' wheel handler into it.
 */
#include "StereoMouse.h"

#include "ChildForm.h"
#include "FloatingMark.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>

// Non-null while a mark runs; StartFloatingMark refuses a second mark and the wheel lambda writes
// nothing while it is null.
TStereoMouse* StereoMouse = nullptr;

TMarkStep MouseStep(QPoint cursor, QPoint last, int wheelDelta, const LayoutParameters& layout)
{
    TMarkStep s;
    // Screen y grows downward, so DY is negated to make upward motion positive. Example: the
    // cursor goes from (100,200) to (103,195) with resolution 0.01 and factors 1, giving DX 0.03
    // and DY 0.05.
    s.DX = (cursor.x() - last.x()) * layout.MouseResolution * layout.MouseAxisFactors[0];
    s.DY = -(cursor.y() - last.y()) * layout.MouseResolution * layout.MouseAxisFactors[1];
    s.DZ = wheelDelta * layout.WheelResolution * layout.MouseAxisFactors[2];
    return s;
}

double MouseStepFactor(Qt::KeyboardModifiers m)
{
    // Shift is tested first, so Shift+Ctrl gives 10, not 100.
    if (m & Qt::ShiftModifier)
        return 10.0;
    if (m & Qt::ControlModifier)
        return 100.0;
    return 1.0;
}

bool MoveMarkPoint(ObjectPointRecord& point, Qt::KeyboardModifiers modifiers, const TMarkStep& step,
                   const LayoutParameters& layout)
{
    const double f = MouseStepFactor(modifiers);
    // Slot 0 is a placeholder so that MouseMoves values 1..3 index the array directly.
    const double input[4] = {0.0, step.DX * f, step.DY * f, step.DZ * f};
    double* axes[3] = {&point.X, &point.Y, &point.Z};
    bool moved = false;
    for (int a = 0; a < 3; ++a) {
        // Bit a of FloatingMarkAxes enables axis a (bit 0 X, bit 1 Y, bit 2 Z); a disabled axis
        // never changes even when a source is mapped to it.
        if (!(layout.FloatingMarkAxes & (1u << a)))
            continue;
        const int source = layout.MouseMoves[size_t(a)];
        // A source outside 1..3 leaves the axis unmapped, and a zero input does not count as a
        // move, so moved stays false while cursor and wheel rest.
        if (source < 1 || source > 3 || input[source] == 0.0)
            continue;
        *axes[a] += input[source];
        moved = true;
    }
    return moved;
}

QPoint WrapCursor(QPoint p, QSize screen)
{
    const int w = screen.width(), h = screen.height();
    // Within 5 pixels of an edge the cursor jumps to 5 pixels inside the opposite edge, so the
    // mouse can keep moving one way; e.g. on a 1920-wide screen x=3 becomes 1915.
    if (p.x() <= 5)
        p.setX(w - 5);
    else if (p.x() >= w - 5)
        p.setX(5);
    if (p.y() <= 5)
        p.setY(h - 5);
    else if (p.y() >= h - 5)
        p.setY(5);
    return p;
}

bool MarkKeyStep(ObjectPointRecord& point, int key, Qt::KeyboardModifiers modifiers, double resolution)
{
    // The reference picks the axis once: with Shift, Up and Down change Z instead of Y; Left and
    // Right always change X, and no step factor is applied.
    double& vertical = (modifiers & Qt::ShiftModifier) ? point.Z : point.Y;
    switch (key) {
    case Qt::Key_Left: point.X -= resolution; return true;
    case Qt::Key_Right: point.X += resolution; return true;
    case Qt::Key_Up: vertical += resolution; return true;
    case Qt::Key_Down: vertical -= resolution; return true;
    default: return false;
    }
}

TMarkWindow::~TMarkWindow() = default;

namespace {
// Adapts an image child window to TMarkWindow for ShowFloatingMark; the window pointer is not
// owned.
class TChildMarkWindow : public TMarkWindow {
public:
    explicit TChildMarkWindow(TChildForm1* window) : window_(window) {}
    const TImageRecord* Image() const override { return window_->Image(); }
    void CenterOnPoint(double x, double y) override { window_->CenterOnPoint(x, y); }
    void Repaint() override { window_->RepaintWithFloatingMark(); }

private:
    TChildForm1* window_;
};
}  // namespace

std::vector<std::unique_ptr<TMarkWindow>> OpenMarkWindows()
{
    std::vector<std::unique_ptr<TMarkWindow>> windows;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        // Images without a loaded, non-empty picture are skipped, and so are images whose window
        // is not a TChildForm1.
        if (!image || !image->Picture || image->Picture->IsEmpty())
            continue;
        if (auto* window = dynamic_cast<TChildForm1*>(image->Window))
            windows.push_back(std::make_unique<TChildMarkWindow>(window));
    }
    return windows;
}

int ShowFloatingMark(const ObjectPointRecord& point, bool draw, bool centre,
                     const std::vector<std::unique_ptr<TMarkWindow>>& windows)
{
    // Mends the windows losing their mouse tracking after a run: their mouse-move handlers stay,
    // as nothing would put them back when the mark stops.
    PlaceFloatingMark(point);
    int shown = 0;
    for (const auto& window : windows) {
        const TImageRecord* image = window->Image();
        if (!image)
            continue;
        ImagePointRecord imagePoint, pixel;
        // Only windows whose image takes the projection count; the pixel result is what centring
        // uses, rounded to whole pixels.
        if (!ProjectObjectPoint(*image, point, imagePoint, true, pixel))
            continue;
        if (centre)
            window->CenterOnPoint(std::nearbyint(pixel.X), std::nearbyint(pixel.Y));
        if (draw)
            window->Repaint();
        ++shown;
    }
    return shown;
}

int ShowFloatingMark(const ObjectPointRecord& point, bool draw, bool centre)
{
    // The window list is built fresh on each call, so windows opened or closed since the last call
    // are taken into account.
    return ShowFloatingMark(point, draw, centre, OpenMarkWindows());
}

TStereoMouse::TStereoMouse() : timer_(std::make_unique<QTimer>())
{
    // Default hooks: the real cursor, the primary screen (1920x1080 when there is none), the open
    // image windows and the live keyboard state.
    CursorPosition = [] { return QCursor::pos(); };
    SetCursorPosition = [](QPoint p) { QCursor::setPos(p); };
    ScreenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize(1920, 1080);
    };
    Windows = [] { return OpenMarkWindows(); };
    Modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    // A timer in place of a worker thread, which only handed each step to the main thread: the same steps.
    connect(timer_.get(), &QTimer::timeout, this, [this] { Step(); });
}

TStereoMouse::~TStereoMouse()
{
    Stop();
}

void TStereoMouse::Start(QWidget* grab, int intervalMs)
{
    // A second Start while running neither resets LastCursor nor grabs the mouse again.
    if (Running)
        return;
    // LastCursor is taken before the first tick, so the first step measures only the motion after
    // the start.
    LastCursor = CursorPosition();
    Running = true;
    if (grab) {
        grab_ = grab;
        grab_->grabMouse();
    }
    // cursorHidden_ pairs this override with exactly one restore in Stop, as the destructor calls
    // Stop again.
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    cursorHidden_ = true;
    timer_->start(intervalMs);
}

void TStereoMouse::Stop()
{
    timer_->stop();
    Running = false;
    if (cursorHidden_) {
        QGuiApplication::restoreOverrideCursor();
        cursorHidden_ = false;
    }
    if (grab_) {
        grab_->releaseMouse();
        grab_ = nullptr;
    }
}

bool TStereoMouse::Step()
{
    bool moved = false;
    if (Running) {
        // Mends Shift and Ctrl never acting: the main window holds the capture, so no image window's
        // mouse move could hand over the modifiers; they are read from the keyboard at each tick.
        StepShift = Modifiers ? Modifiers() : StepShift;
        const TMarkStep step = MouseStep(CursorPosition(), LastCursor, WheelDelta, LayoutSettings);
        moved = MoveMarkPoint(MarkPoint, StepShift, step, LayoutSettings);
        // Every tick shows the mark's coordinates, centres the windows on it and repaints them, also
        // at rest: a coordinate typed meanwhile gives way to the mark's own.
        if (Stepped)
            Stepped(MarkPoint, moved);
        ShowFloatingMark(MarkPoint, true, true, Windows());
        const QPoint now = CursorPosition();
        const QPoint wrapped = WrapCursor(now, ScreenSize());
        if (wrapped != now)
            SetCursorPosition(wrapped);
        // Read again after a possible wrap, so the jump itself is not taken as mark motion on the
        // next tick.
        LastCursor = CursorPosition();
    }
    // Cleared even when not running, so wheel turns made while stopped do not carry into the next
    // run.
    WheelDelta = 0;
    return moved;
}

bool TStereoMouse::KeyStep(int key, Qt::KeyboardModifiers modifiers)
{
    // Arrow keys step by the plain MouseResolution; Shift here changes the axis instead of
    // multiplying the step.
    if (!Running || !MarkKeyStep(MarkPoint, key, modifiers, LayoutSettings.MouseResolution))
        return false;
    if (Stepped)
        Stepped(MarkPoint, true);
    ShowFloatingMark(MarkPoint, true, true, Windows());
    return true;
}

TStereoMouse* StartFloatingMark(const ObjectPointRecord& point, QWidget* grab)
{
    if (StereoMouse)
        return nullptr;
    // The global owns the instance; StopFloatingMark releases it.
    StereoMouse = new TStereoMouse;
    StereoMouse->MarkPoint = point;
    // The wheel handler only adds up deltas; Step applies and clears them on the next tick. It
    // returns false when no mark runs.
    SetFloatingMarkWheel([](int delta) {
        if (!StereoMouse)
            return false;
        StereoMouse->WheelDelta += delta;
        return true;
    });
    StereoMouse->Start(grab);
    return StereoMouse;
}

void StopFloatingMark()
{
    if (!StereoMouse)
        return;
    TStereoMouse* mouse = StereoMouse;
    // The global is cleared first, so the wheel lambda and StartFloatingMark see no running mark
    // at once; deleteLater defers the deletion to the event loop, so a call made from within the
    // mark's own Step (through Stepped) does not free it while that Step still runs.
    StereoMouse = nullptr;
    SetFloatingMarkWheel(nullptr);
    mouse->Stop();
    mouse->deleteLater();
}
