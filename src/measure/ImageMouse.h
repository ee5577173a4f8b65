#pragma once
// The mouse measuring of an image window without the widget: the window's measuring state, the
// press, move and release handlers and MeasureAtMouse, the dispatch of a completed mouse action by
// the measuring mode. Positions are display coordinates of the scaled picture (display = pixel x
// scale). What a measurement produces goes to the receiver that the mode's frame registers. The
// transient drawing (rubber band, cursor line, graphic cursor box) is state that the window paints.

#include "ImagePoints.h"
#include "MeasureModes.h"
#include "ObjectPoints.h"
#include "Settings.h"
#include "Utilities.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class TImageRecord;
class TmcmImage;
struct AlgorithmParameters;

// What the dispatcher needs of its window.
class TImageMouseView {
public:
    virtual ~TImageMouseView() = default;
    virtual double Scale() const = 0;
    virtual QSize ControlSize() const = 0;  // the scaled picture
    virtual QSize ClientSize() const = 0;
    virtual QPoint ScrollPosition() const = 0;
    virtual void SetScrollPosition(QPoint position) = 0;
    virtual TImageRecord* Image() const = 0;
    virtual const TmcmImage* DisplayedBitmap() const = 0;
    // The displayed bitmap for drawing into: the window takes its own copy first when it shares the
    // record's picture. Nil without a picture.
    virtual TmcmImage* BitmapForDrawing() = 0;
    // The displayed bitmap for the pencil as it is: the record's picture itself when the window shares
    // it, the window's copy when it shows a channel or a contrast view. Nil without a picture.
    virtual TmcmImage* BitmapForPencil() = 0;
    // Pixels of the displayed bitmap were drawn into.
    virtual void BitmapChanged(const QRect& pixels) = 0;
    virtual void ZoomStep(int direction, double x, double y) = 0;
    virtual void ZoomAtPoint(bool absolute, double scale, double x, double y) = 0;
    virtual void Repaint() = 0;
    virtual void ApplyCursor(TModeCursor cursor, bool hidden, bool screenToo) = 0;
    // The zoom window around the cursor; true with a picked pixel position.
    virtual bool OpenZoomWindow(ImagePointRecord& picked) = 0;
    virtual void MoveScreenCursor(QPoint display) = 0;
    virtual void ShowPopup(TModePopup popup, QPoint display) = 0;
    virtual bool IsHidden() const { return false; }
    virtual bool IsBusy() const { return false; }  // the hourglass cursor is shown
    virtual void RefreshCaption() = 0;
    virtual void ProcessPendingEvents() {}
    virtual void BecameActive() {}  // the window is the active one and its image the current one
};

// A completed measurement handed to the frame of its mode.
struct TMeasureClick {
    TMeasureMode Mode = TMeasureMode::Undefined;
    int Button = 1;        // 1 left, 2 right, 4 middle (Qt::MouseButton values)
    int ModifierCode = 0;
    TImageRecord* Image = nullptr;
    ImagePointRecord Position;    // pixel coordinates, after the half-pixel rule and the operator
    ImagePointRecord ImagePoint;  // the same in image coordinates
    ImagePointRecord Corrected;   // image coordinates free of distortion (object point modes)
    QPoint RoundedPosition;       // Trunc of the position before the operator: the result window's centre
    ObjectPointRecord ObjectPoint;  // the object point found on the ray (mode 25)
    int Status = 0;               // the operator's status
    int Number = 0;               // set by the receiver: the number LastMeasuredPoint takes
};
using TMeasureReceiver = std::function<void(TMeasureClick&)>;

// One receiver per mode, registered by the frames.
void RegisterMeasureReceiver(TMeasureMode mode, TMeasureReceiver receiver);
const TMeasureReceiver& MeasureReceiver(TMeasureMode mode);

// The measuring operators: an operator refines the position in place and returns its status.
using TPointOperator = std::function<int(const TmcmImage& bitmap, AlgorithmParameters& settings,
                                         ImagePointRecord& position)>;
void SetPointOperator(TPointOperator op);
// The operator of the settings when an operator implementation is installed; without one every
// measurement is a hand measurement (0).
int EffectivePointOperator();
// Runs the installed operator for the settings' choice; 0 and the position unchanged for the manual
// choice or without an implementation. The status is kept in LastOperatorStatus.
int MeasureImagePoint(const TmcmImage& bitmap, AlgorithmParameters& settings, ImagePointRecord& position);
extern int LastOperatorStatus;

// The pencil's colour, shared by every window (the pipette and the pencil's right button set it).
extern TColor PaintColor;
void SetPaintColor(TColor colour);

class TImageMouse {
public:
    explicit TImageMouse(TImageMouseView& view) : view_(view) {}

    // ---- state (one set per window)
    TMeasureMode Mode = TMeasureMode::Nothing;
    QPoint CursorDisplay;
    double CursorPixelX = 0.0, CursorPixelY = 0.0;
    QPoint CursorPixel;  // rounded
    ImagePointRecord CursorImagePoint;
    ObjectPointRecord CursorObjectPoint;
    QPoint LastClickPixel{-1, -1};  // negative before the first click
    ImagePointRecord LastClickImagePoint;
    ObjectPointRecord LastClickObjectPoint;
    QPoint CursorLineAnchor;
    QPoint MouseDownDisplay{-1, -1};
    QPoint MouseDownPixel{-1, -1};
    QPoint PressCopy;
    QRect Band;       // display coordinates; (0, 0, -1, -1) when none
    QRect BandPixel;  // pixels
    bool BandDrawn = false;
    // The band stays on screen after its release, until the next press, Esc or a change of scale:
    // it shows the rectangle that the contrast bar and "Copy color values" work on.
    bool BandShown = false;
    bool Tracking = false;
    bool BoxPending = false;
    int PressModifier = 0;
    ImagePointRecord LastMeasuredPoint;
    bool HasLastMeasuredPoint = false;  // nothing measured yet: no mark to draw
    ImagePointRecord MarkPoint;
    bool HasMarkPoint = false;  // the mark of the Nothing mode is drawn once set
    // The marked point drawn with its number in this style in every mode; off: the mark alone.
    PointStyleRecord MarkStyle;
    bool HasMarkStyle = false;
    QPoint ZoomCentre;
    // Epipolar line (written by the object point measuring).
    bool HasEpipolarLine = false;
    ImagePointRecord EpipolarStart, EpipolarEnd;
    QPoint EpipolarStartPixel, EpipolarEndPixel;
    XYcoordinates EpipolarPoints;
    // The graphic cursor box in display coordinates; empty when not shown.
    QRect CursorBox;
    TColor CursorBoxColor = 0;
    // Lines of the cursor-line mode (display coordinates), kept until the next press.
    std::vector<std::pair<QPoint, QPoint>> CursorLines;
    QString CursorStatus;      // the cursor read-out last written to the status bar

    // ---- operations
    void SetMeasuringMode(TMeasureMode mode);
    void SetModeCursor(TMeasureMode mode);
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MeasureAtMouse(Qt::MouseButton button, bool fromZoomWindow, double pixelX, double pixelY, double displayX,
                        double displayY, Qt::KeyboardModifiers modifiers);
    // Takes a display position as the cursor position (pixel, image and object point under it) and
    // feeds the read-outs with the colour under it; the first form reads the colour from the
    // displayed bitmap and reads the position as a click there stores it (ClickPixelShift); the
    // second adds `pixelShift` to the pixel position.
    void TrackCursor(QPoint display);
    void TrackCursor(double displayX, double displayY, TColor colour, double pixelShift = 0.0);
    // The status bar's cursor read-out (panel 2); a click copies it to panel 3.
    void ShowCursorStatus(const QString& text);
    // The half-pixel shift a hand click takes in the window's mode with the current operator.
    double ClickPixelShift() const;
    void NormalizeBand();
    void StorePointImage(const QRect& pixelRect, int kind);
    // The cursor line runs from the last click to the cursor while tracking with ShowCursorLine on.
    bool ShowsCursorLine() const;

private:
    void DispatchAction(Qt::MouseButton button, int modifierCode, ImagePointRecord& position);
    void ToImage(const ImagePointRecord& pixel, ImagePointRecord& image) const;

    TImageMouseView& view_;
};
