#pragma once
// The floating mark driven by the mouse: a timer in the main thread takes one step per tick. A step
// turns the cursor's motion since the last tick and the wheel turns into X, Y, Z steps, wraps the
// cursor at the screen's border, hands the mark to the coordinate edits, and centres and repaints each
// open window on the mark, at rest as well. One instance runs at a time (StereoMouse).

#include "ObjectPoints.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <qnamespace.h>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWidget;
class TImageRecord;
struct LayoutParameters;

struct TMarkStep {
    double DX = 0.0;
    double DY = 0.0;
    double DZ = 0.0;
};

// The raw step: cursor motion times MouseResolution (moving up is positive), the wheel delta times
// WheelResolution, each times its MouseAxisFactors entry.
TMarkStep MouseStep(QPoint cursor, QPoint lastCursor, int wheelDelta, const LayoutParameters& layout);
// Shift 10 (also with Ctrl), else Ctrl 100, else 1.
double MouseStepFactor(Qt::KeyboardModifiers modifiers);
// The step times the factor into the point by MouseMoves (1 horizontal, 2 vertical, 3 wheel) for the
// axes of FloatingMarkAxes. True when a coordinate changed.
bool MoveMarkPoint(ObjectPointRecord& point, Qt::KeyboardModifiers modifiers, const TMarkStep& step,
                   const LayoutParameters& layout);
// The cursor position after the wrap with a 5-pixel border.
QPoint WrapCursor(QPoint cursor, QSize screen);
// A key of the image window on the mark: Left and Right move X by minus and plus the resolution,
// Up and Down Y by plus and minus it (Z instead with Shift). False for any other key (point unchanged).
bool MarkKeyStep(ObjectPointRecord& point, int key, Qt::KeyboardModifiers modifiers, double resolution);

// A window the mark is shown in.
class TMarkWindow {
public:
    virtual ~TMarkWindow();
    virtual const TImageRecord* Image() const = 0;
    virtual void CenterOnPoint(double pixelX, double pixelY) = 0;
    virtual void Repaint() = 0;
};
// The open image windows with loaded pictures, in project order.
std::vector<std::unique_ptr<TMarkWindow>> OpenMarkWindows();

// FloatingMarkPoint := point; each window whose image takes the projection is centred on it (centre)
// and repainted with the mark drawn at its projection (draw), in any mode. Returns the windows that
// showed it.
int ShowFloatingMark(const ObjectPointRecord& point, bool draw, bool centre,
                     const std::vector<std::unique_ptr<TMarkWindow>>& windows);
int ShowFloatingMark(const ObjectPointRecord& point, bool draw, bool centre);

class TStereoMouse : public QObject {
    Q_OBJECT
public:
    TStereoMouse();
    ~TStereoMouse() override;

    ObjectPointRecord MarkPoint;
    int WheelDelta = 0;                              // written by the windows' wheel handler
    Qt::KeyboardModifiers StepShift = Qt::NoModifier;  // the modifiers of the last input
    QPoint LastCursor;
    bool Running = false;

    // The screen and the windows; tests and the benchmark replace them.
    std::function<QPoint()> CursorPosition;
    std::function<void(QPoint)> SetCursorPosition;
    std::function<QSize()> ScreenSize;
    std::function<std::vector<std::unique_ptr<TMarkWindow>>()> Windows;
    std::function<Qt::KeyboardModifiers()> Modifiers;
    // After each step, moved or not (the coordinate edits follow); moved: a coordinate changed.
    std::function<void(const ObjectPointRecord&, bool moved)> Stepped;

    // Hides the cursor, grabs the mouse for the widget (nil: none), starts the ticks.
    void Start(QWidget* grab, int intervalMs = 20);
    // Stops the ticks, shows the cursor and releases the grab; a second call does nothing more.
    void Stop();
    // One tick; true when the mark moved.
    bool Step();
    // One arrow-key step by MouseResolution (MarkKeyStep), shown and centred in every window as a
    // tick's move is; false (nothing done) when not running or for another key.
    bool KeyStep(int key, Qt::KeyboardModifiers modifiers);

private:
    std::unique_ptr<QTimer> timer_;
    QWidget* grab_ = nullptr;
    bool cursorHidden_ = false;
};

// The running floating mark, nil when none.
extern TStereoMouse* StereoMouse;
// Starts a mark at the point unless one runs (then nil).
TStereoMouse* StartFloatingMark(const ObjectPointRecord& point, QWidget* grab);
// Stops and frees the running mark; harmless without one.
void StopFloatingMark();
