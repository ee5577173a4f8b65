/*
 * Turns mouse events on an image window into cursor read-outs, panning, rubber bands, pencil
 * strokes and point measurements. MouseDown records the press, MouseMove updates the read-out and
 * drives the band, the pan or the pencil, and MouseUp passes the release to MeasureAtMouse.
 * MeasureAtMouse works out the click's read-out and half-pixel shift and calls DispatchAction,
 * which by mode runs the installed point operator and hands the result to the receiver registered
 * for that mode. Receivers and the operator live in function-local statics set through
 * RegisterMeasureReceiver and SetPointOperator, while LastOperatorStatus and PaintColor are
 * globals other code reads; view_ supplies the scale, image, bitmap and repaints.
 */
#include "ImageMouse.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "CursorReadout.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "PixelAccess.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"
#include "ViewRules.h"
#include "ZoomWindowRules.h"

#include <algorithm>
#include <cmath>

namespace {

std::array<TMeasureReceiver, MeasureModeCount>& Receivers()
{
    // One slot per mode, indexed by ModeIndex; registering again replaces the slot, and an empty
    // slot means clicks in that mode reach no receiver.
    static std::array<TMeasureReceiver, MeasureModeCount> receivers;
    return receivers;
}

TPointOperator& InstalledOperator()
{
    // Empty until SetPointOperator is called; while empty, EffectivePointOperator reports 0 and
    // MeasureImagePoint leaves the position untouched.
    static TPointOperator op;
    return op;
}

void PaintDisc(TmcmImage& bitmap, int cx, int cy, int r, TColor colour, QRect& changed)
{
    // Fills every pixel within distance r of the centre (r 0 paints one pixel), skips pixels
    // outside the bitmap, and grows changed to cover each painted pixel.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (dx * dx + dy * dy > r * r || x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height())
                continue;
            bitmap.SetPixel(x, y, colour);
            changed |= QRect(x, y, 1, 1);
        }
}

// A line of pen width from a to b, end pixel included.
void PaintLine(TmcmImage& bitmap, QPoint a, QPoint b, int width, TColor colour, QRect& changed)
{
    // An integer error-term line walk: each step moves in x, y or both, and each visited pixel
    // gets a disc of radius width / 2, so width 5 gives radius 2 and width 1 a single pixel.
    const int r = std::max(0, width / 2);
    int x0 = a.x(), y0 = a.y();
    const int x1 = b.x(), y1 = b.y();
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        PaintDisc(bitmap, x0, y0, r, colour, changed);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

TColor ColourAt(const TmcmImage* bitmap, QPoint pixel)
{
    // Colour 0 stands in for a missing bitmap or a pixel outside it, so read-outs there show 0.
    if (!bitmap || bitmap->IsEmpty() || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= bitmap->Width() ||
        pixel.y() >= bitmap->Height())
        return 0;
    return bitmap->Pixel(pixel.x(), pixel.y());
}

}  // namespace

int LastOperatorStatus = 0;
TColor PaintColor = 0xFFFFFF;

void RegisterMeasureReceiver(TMeasureMode mode, TMeasureReceiver receiver)
{
    Receivers()[size_t(ModeIndex(mode))] = std::move(receiver);
}

const TMeasureReceiver& MeasureReceiver(TMeasureMode mode)
{
    return Receivers()[size_t(ModeIndex(mode))];
}

void SetPointOperator(TPointOperator op)
{
    InstalledOperator() = std::move(op);
}

int EffectivePointOperator()
{
    // The Algorithm setting counts only while an operator is installed; otherwise every caller
    // sees operator 0.
    return InstalledOperator() ? AlgorithmSettings.Algorithm : 0;
}

int MeasureImagePoint(const TmcmImage& bitmap, AlgorithmParameters& settings, ImagePointRecord& position)
{
    // The status is reset before each call, so a skipped run (no operator or Algorithm 0) reports
    // 0 rather than an earlier failure.
    LastOperatorStatus = 0;
    if (InstalledOperator() && settings.Algorithm != 0)
        LastOperatorStatus = InstalledOperator()(bitmap, settings, position);
    return LastOperatorStatus;
}

void SetPaintColor(TColor colour)
{
    PaintColor = colour;
    // The host is told at once so whatever shows the paint colour follows the change.
    ImageWindowHost().PaintColorChanged(colour);
}

// ---- TImageMouse ---------------------------------------------------------------------------------

void TImageMouse::SetMeasuringMode(TMeasureMode mode)
{
    Mode = mode;
    SetModeCursor(mode);
}

void TImageMouse::SetModeCursor(TMeasureMode mode)
{
    // Only Nothing and the pan mode use the screen cursor form; every other mode applies its
    // cursor to the image.
    const bool screen = mode == TMeasureMode::Nothing || mode == TMeasureMode::ImagePanScroll;
    view_.ApplyCursor(ModeCursor(mode), false, screen);
    ImageWindowHost().UpdateQuickHelp(ModeIndex(mode));
}

bool TImageMouse::ShowsCursorLine() const
{
    // The cursor line needs both the layout switch and an ongoing Tracking, which a click leaves
    // on only while ShowCursorLine is set.
    return LayoutSettings.ShowCursorLine && Tracking;
}

void TImageMouse::ToImage(const ImagePointRecord& pixel, ImagePointRecord& image) const
{
    // Without an image the image point equals the pixel point; with one, the inverse of its
    // ImageToPixel transform is applied.
    image = pixel;
    if (const TImageRecord* record = view_.Image())
        TransformPointAffineInverse(pixel, image, record->Orientation.ImageToPixel);
}

void TImageMouse::TrackCursor(QPoint display)
{
    const double s = view_.Scale();
    // floor rather than truncation keeps negative display positions on the negative side: display
    // -1 at scale 2 gives -0.5 and pixel -1, not 0.
    const QPoint pixel(int(std::floor(display.x() / s)), int(std::floor(display.y() / s)));
    TrackCursor(display.x(), display.y(), ColourAt(view_.DisplayedBitmap(), pixel), ClickPixelShift());
}

double TImageMouse::ClickPixelShift() const
{
    // Mends the read-out half a pixel beside the stored point: it takes the shift a click here takes.
    return HalfPixelShift(Mode, EffectivePointOperator(), LayoutSettings);
}

void TImageMouse::TrackCursor(double displayX, double displayY, TColor colour, double pixelShift)
{
    const double s = view_.Scale();
    CursorDisplay = QPoint(int(std::nearbyint(displayX)), int(std::nearbyint(displayY)));
    // The sub-pixel position plus the click's shift: display 15 at scale 4 gives 3.75 plus the
    // shift.
    CursorPixelX = displayX / s + pixelShift;
    CursorPixelY = displayY / s + pixelShift;
    // Mends the neighbour taken over the right or lower half of a magnified pixel: the pixel under the cursor.
    CursorPixel = QPoint(int(std::floor(displayX / s)), int(std::floor(displayY / s)));
    ImagePointRecord pixel;
    SetImagePoint(0, 0, pixel, CursorPixelX, CursorPixelY);
    ToImage(pixel, CursorImagePoint);
    if (const TImageRecord* image = view_.Image())
        CursorObjectPointAt(*image, CursorImagePoint, CursorPixel, CursorObjectPoint);
    // false marks a cursor move; MeasureAtMouse passes true for a click.
    ImageWindowHost().UpdateReadouts(*this, view_.Image(), view_.DisplayedBitmap(), false, colour);
}

void TImageMouse::ShowCursorStatus(const QString& text)
{
    CursorStatus = text;
    ImageWindowHost().ShowStatusText(2, text);
}

void TImageMouse::MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                            QPoint pos)
{
    // A hidden or busy view ignores the press entirely, so Tracking, Band and the press positions
    // keep their earlier values.
    if (view_.IsHidden() || view_.IsBusy())
        return;
    BoxPending = false;
    PressModifier = PressModifierCode(buttons, modifiers);
    const double s = view_.Scale();
    MouseDownDisplay = PressCopy = pos;
    // The press pixel is truncated here, while TrackCursor floors; both agree for non-negative
    // positions.
    MouseDownPixel = QPoint(int(std::trunc(pos.x() / s)), int(std::trunc(pos.y() / s)));
    CursorLines.clear();
    // A band still showing from the last drag is wiped before the new press starts.
    if (BandShown) {
        BandShown = false;
        view_.Repaint();
    }
    if (button == Qt::LeftButton)
        Band.setCoords(pos.x(), pos.y(), pos.x(), pos.y());
    switch (Mode) {
    // The press only shows the pan cursor; the scrolling itself happens in MouseMove while the
    // left button is held.
    case TMeasureMode::Nothing: SetModeCursor(TMeasureMode::ImagePanScroll); break;
    case TMeasureMode::SelectRectangle:
    case TMeasureMode::ObjectPointImage:
    case TMeasureMode::ImagePointImage:
        Tracking = true;
        BandDrawn = false;
        view_.Repaint();
        break;
    case TMeasureMode::ImageMagnifying:
        // The magnifier starts tracking a band only when the press carries no modifier code.
        if (PressModifier == 0) {
            Tracking = true;
            BandDrawn = false;
        }
        break;
    default: break;
    }
}

void TImageMouse::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    const double s = view_.Scale();
    TImageRecord* image = view_.Image();
    // Back onto the epipolar line once the cursor leaves it by more than the catch radius.
    if (LayoutSettings.EpipolarSnap && HasEpipolarLine &&
        (Mode == TMeasureMode::MeasureImagePoints || Mode == TMeasureMode::MeasureObjectPoints)) {
        QPoint pixel, foot;
        ScalePoint(pos, pixel, 1.0 / s);
        if (EpipolarSnapFoot(pixel, EpipolarStartPixel, EpipolarEndPixel, LayoutSettings.CatchRadiusEpipolar, foot)) {
            QPoint display;
            ScalePoint(foot, display, s);
            // The screen cursor is moved onto the line only when the foot lies inside the control.
            if (QRect(QPoint(0, 0), view_.ControlSize()).contains(display))
                view_.MoveScreenCursor(display);
        }
    }
    // Starts true while the cursor line is shown, so the line is redrawn on every move.
    bool repaint = ShowsCursorLine();
    if (IsCursorBoxMode(Mode) && LayoutSettings.GraphicCursor) {
        view_.ApplyCursor(ModeCursor(Mode), true, false);
        // Template and correlation matching show the current template's extent.
        const TTemplateRecord* templ = AlgorithmSettings.CurrentTemplate;
        const TCursorBoxSize box = GraphicCursorHalfSize(EffectivePointOperator(), s, AlgorithmSettings,
                                                         templ ? templ->TemplateWidth : 0,
                                                         templ ? templ->TemplateHeight : 0);
        // The box is centred on the mouse in display coordinates, with half sizes from
        // GraphicCursorHalfSize at the current scale.
        CursorBox.setCoords(pos.x() - box.HalfWidth, pos.y() - box.HalfHeight, pos.x() + box.HalfWidth,
                            pos.y() + box.HalfHeight);
        CursorBoxColor = LayoutSettings.CursorSymbol.Color;
        repaint = true;
    } else {
        // Cleared outside the box modes so no old box is painted.
        CursorBox = QRect();
    }
    BoxPending = false;
    TrackCursor(pos);
    ShowCursorStatus(CursorStatusText(CursorPixelX, CursorPixelY, CursorImagePoint,
                                      ColourAt(view_.DisplayedBitmap(), CursorPixel), LayoutSettings.MetricUnitsImage,
                                      LayoutSettings.DecimalsImage));
    // Holding Shift while moving sends the zoom images to the cursor position.
    if (modifiers & Qt::ShiftModifier)
        ImageWindowHost().ShowZoomImagesPoint(image, CursorPixelX, CursorPixelY, true);

    const bool left = buttons & Qt::LeftButton;
    switch (Mode) {
    case TMeasureMode::Nothing:
        if (left) {
            SetModeCursor(TMeasureMode::ImagePanScroll);
            // The scroll position moves by the press point minus the current point, so dragging
            // right scrolls left.
            view_.SetScrollPosition(view_.ScrollPosition() + MouseDownDisplay - pos);
        }
        break;
    case TMeasureMode::SelectRectangle:
    case TMeasureMode::ImageMagnifying:
    case TMeasureMode::ObjectPointImage:
    case TMeasureMode::ImagePointImage:
        if (left && Tracking) {
            // Shift gives code 1 and wins over Control (code 2) when both are held.
            const int code = (modifiers & Qt::ShiftModifier) ? 1 : (modifiers & Qt::ControlModifier) ? 2 : 0;
            BandCorners(code, PressCopy, pos, Band);
            BandDrawn = BandShown = true;
            ImageWindowHost().ShowStatusText(3, BandReadout(Band, s));
            repaint = true;
        }
        break;
    case TMeasureMode::mesCursorLine:
        // The line runs from the press point to the current cursor, drawn only once a press
        // position with non-negative x is recorded.
        if (MouseDownDisplay.x() >= 0) {
            CursorLines.assign(1, {MouseDownDisplay, CursorDisplay});
            repaint = true;
        }
        break;
    case TMeasureMode::ImagePencil:
        if (left) {
            if (TmcmImage* bitmap = view_.BitmapForPencil()) {
                QRect changed;
                // Each move draws from the previous pencil pixel to the current one and then moves
                // the start, so fast drags leave a joined stroke.
                PaintLine(*bitmap, MouseDownPixel, CursorPixel, LayoutSettings.PencilWidth, PaintColor, changed);
                bitmap->SetModified(true);
                // Only the rectangle the disc strokes touched is passed on for redrawing.
                view_.BitmapChanged(changed);
            }
            MouseDownPixel = CursorPixel;
        }
        break;
    default: break;
    }
    if (repaint)
        view_.Repaint();
}

void TImageMouse::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    // Restores the mode's cursor after the pan cursor a press may have set.
    SetModeCursor(Mode);
    const double s = view_.Scale();
    // Pixel coordinates are display positions divided by the scale, unrounded, so the operator
    // gets sub-pixel input.
    MeasureAtMouse(button, false, pos.x() / s, pos.y() / s, pos.x(), pos.y(), modifiers);
    // The popup follows the measurement, and only for modes that have one.
    if (button == Qt::RightButton && ModePopup(Mode) != TModePopup::None)
        view_.ShowPopup(ModePopup(Mode), pos);
}

void TImageMouse::MeasureAtMouse(Qt::MouseButton button, bool fromZoomWindow, double pixelX, double pixelY,
                                 double /*displayX*/, double /*displayY*/, Qt::KeyboardModifiers modifiers)
{
    if (view_.IsHidden())
        return;
    // The modifier code is taken at release, separately from the press's PressModifier.
    const int code = ReleaseModifierCode(modifiers);
    TImageRecord* image = view_.Image();
    // The clicked window's image becomes CurrentImage before any receiver runs.
    CurrentImage = image;
    view_.BecameActive();
    const TColor colour = ColourAt(view_.DisplayedBitmap(), CursorPixel);
    ImagePointRecord position;
    SetImagePoint(0, 0, position, pixelX, pixelY);
    // The click's read-out is the one the mouse had there; a zoom window's pick is read by its own rule.
    ImagePointRecord reading = position;
    // Mends an Insert pick read half a pixel beside the point it stores: the read-out takes the pick's shift.
    const double readingShift =
        PickHalfPixelShift(ClickPixelShift(), fromZoomWindow, FunctionSettings.PixelCorrection);
    reading.X += readingShift;
    reading.Y += readingShift;
    ToImage(reading, CursorImagePoint);
    // The cursor line's anchor moves to the click.
    CursorLineAnchor = CursorDisplay;
    ImageWindowHost().UpdateReadouts(*this, image, view_.DisplayedBitmap(), true, colour);
    // The last-click records come from the last tracked cursor state, not from pixelX and pixelY.
    LastClickPixel = CursorPixel;
    LastClickImagePoint = CursorImagePoint;
    LastClickObjectPoint = CursorObjectPoint;
    // The edge operator measures around the clicked pixel.
    AlgorithmSettings.ProfileStart = {CursorPixel.x(), CursorPixel.y()};
    // Start equal to end gives the edge operator a zero-length profile at the clicked pixel.
    AlgorithmSettings.ProfileEnd = AlgorithmSettings.ProfileStart;

    bool zoomPick = fromZoomWindow;
    // In zoom-window modes a right click from a zoom window, or in a mode without a popup, opens
    // the zoom window; its pick replaces the position and is treated as a left click. Cancelling
    // returns before any action or read-out change below.
    if ((fromZoomWindow || ModePopup(Mode) == TModePopup::None) && button == Qt::RightButton &&
        IsZoomWindowMode(Mode)) {
        ImagePointRecord picked;
        if (!view_.OpenZoomWindow(picked))
            return;
        SetImagePoint(0, 0, position, picked.X, picked.Y);
        button = Qt::LeftButton;
        zoomPick = true;
    }
    // Set after every click; MouseDown and MouseMove clear it again.
    BoxPending = true;
    // Tracking survives the click only while the cursor line is shown.
    Tracking = LayoutSettings.ShowCursorLine != 0;
    ImageWindowHost().ShowZoomImagesPoint(image, CursorPixelX, CursorPixelY, false);
    // Panel 2 follows the mouse; the click's read-out stays in panel 3 until the next click.
    ImageWindowHost().ShowStatusText(3, CursorStatus);

    // Uses zoomPick, which the zoom window branch may have set, so a pick made there takes the
    // zoom window's shift rule even when fromZoomWindow was false.
    const double shift = PickHalfPixelShift(HalfPixelShift(Mode, EffectivePointOperator(), LayoutSettings), zoomPick,
                                            FunctionSettings.PixelCorrection);
    position.X += shift;
    position.Y += shift;
    // The pipette takes the colour with any button; the pencil takes it with the right button and
    // paints one disc with the left.
    if (Mode == TMeasureMode::ImagePipette) {
        SetPaintColor(colour);
    } else if (Mode == TMeasureMode::ImagePencil) {
        if (button == Qt::RightButton) {
            SetPaintColor(colour);
        } else if (button == Qt::LeftButton) {
            if (TmcmImage* bitmap = view_.BitmapForPencil()) {
                QRect changed;
                PaintDisc(*bitmap, CursorPixel.x(), CursorPixel.y(), LayoutSettings.PencilWidth / 2, PaintColor, changed);
                bitmap->SetModified(true);
                view_.BitmapChanged(changed);
            }
        }
    } else {
        DispatchAction(button, code, position);
    }
    // Only these four modes refresh the image's info panel after a click.
    if (Mode == TMeasureMode::SelectRectangle || Mode == TMeasureMode::MeasureImagePoints ||
        Mode == TMeasureMode::RelativeOrientation || Mode == TMeasureMode::MeasureGCP)
        ImageWindowHost().ShowImageInfo(image);
    BandDrawn = false;
    view_.RefreshCaption();
    view_.ProcessPendingEvents();
}

void TImageMouse::DispatchAction(Qt::MouseButton button, int modifierCode, ImagePointRecord& position)
{
    TImageRecord* image = view_.Image();
    TMeasureClick click;
    click.Mode = Mode;
    click.Button = int(button);
    click.ModifierCode = modifierCode;
    click.Image = image;
    // handOn fills the click with the shifted pixel position, the image point and the operator
    // status, then calls the mode's receiver; the number the receiver leaves in click.Number
    // becomes the last measured point's number unless numbersLastPoint is false.
    auto handOn = [&](const ImagePointRecord& imagePoint, bool numbersLastPoint = true) {
        click.Position = position;
        click.ImagePoint = imagePoint;
        click.Status = LastOperatorStatus;
        if (const TMeasureReceiver& receiver = MeasureReceiver(Mode))
            receiver(click);
        if (numbersLastPoint)
            LastMeasuredPoint.PointNumber = click.Number;
    };
    auto runOperator = [&] {
        LastOperatorStatus = 0;
        // The operator runs only with one installed, a non-zero algorithm and a non-empty picture;
        // otherwise the position stays as clicked and the status is 0.
        if (EffectivePointOperator() != 0 && image && image->Picture && !image->Picture->IsEmpty()) {
            // The operators draw their result picture (the template-matching mosaic) into the debug image.
            TImageRecord* debug = AlgorithmSettings.PlotResult ? GetDebugImageRecord() : nullptr;
            // The debug image receives the result picture only when it is a different record from
            // the image being measured.
            AlgorithmSettings.ResultImage = debug && debug != image ? debug->Picture.get() : nullptr;
            MeasureImagePoint(*image->Picture, AlgorithmSettings, position);
            // Not kept: the debug record goes with the project, and other callers measure without a plot.
            AlgorithmSettings.ResultImage = nullptr;
        }
    };

    switch (Mode) {
    case TMeasureMode::SelectRectangle:
    case TMeasureMode::ObjectPointImage:
    case TMeasureMode::ImagePointImage: {
        NormalizeBand();
        Tracking = false;
        BandDrawn = false;
        // A right release skips the selection; the band's corners go to image coordinates and are
        // sorted with min and max, so a band dragged in any direction selects the same box.
        if (button != Qt::RightButton && LayoutSettings.ImagePoint.Show && image && image->ImagePoints) {
            ImagePointRecord a, b;
            TransformTPointAffineInverse(BandPixel.topLeft(), a, image->Orientation.ImageToPixel);
            TransformTPointAffineInverse(BandPixel.bottomRight(), b, image->Orientation.ImageToPixel);
            ImagePointRecord low = a, high = b;
            low.X = std::min(a.X, b.X);
            low.Y = std::min(a.Y, b.Y);
            high.X = std::max(a.X, b.X);
            high.Y = std::max(a.Y, b.Y);
            SelectPointsInRect(*image, low, high, modifierCode == 1 || modifierCode == 2);
        }
        // Kind 0 cuts a chip for the current object's selected point, kind 1 for the image's
        // selected point.
        if (Mode == TMeasureMode::ObjectPointImage)
            StorePointImage(BandPixel, 0);
        else if (Mode == TMeasureMode::ImagePointImage)
            StorePointImage(BandPixel, 1);
        view_.Repaint();
        break;
    }
    case TMeasureMode::MeasureImagePoints:
    case TMeasureMode::MeasureEdgeAny:
    case TMeasureMode::MeasureEdgeHor:
    case TMeasureMode::MeasureEdgeVer: {
        // Rounded before the operator moves the position, so it keeps the clicked pixel.
        click.RoundedPosition = QPoint(int(std::trunc(position.X)), int(std::trunc(position.Y)));
        position.PointCode = 0;
        // Code and precisions are cleared so an operator that does not set them leaves zeros, not
        // earlier values.
        position.SX = position.SY = 0.0;
        runOperator();
        ToImage(position, LastMeasuredPoint);
        HasLastMeasuredPoint = true;
        LastMeasuredPoint.PointCode = position.PointCode;
        handOn(LastMeasuredPoint);
        break;
    }
    case TMeasureMode::InteriorOrientation: {
        ImagePointRecord fiducial;
        ToImage(position, fiducial);
        // A fiducial click does not renumber LastMeasuredPoint.
        handOn(fiducial, false);
        break;
    }
    case TMeasureMode::MeasureObjectPoints:
    case TMeasureMode::MeasureMonoPlotting: {
        runOperator();
        ToImage(position, LastMeasuredPoint);
        HasLastMeasuredPoint = true;
        // Corrected starts as the measured point; with an image, its distortion is removed using
        // the image's interior orientation and it is tagged with the image number, without one it
        // stays uncorrected.
        click.Corrected = LastMeasuredPoint;
        if (image) {
            InteriorOrientation interior = image->Orientation.Interior;
            CorrectDistortion(LastMeasuredPoint, click.Corrected, interior, LayoutSettings.ImageCorrections);
            click.Corrected.ImageNumber = image->ImageNumber;
        }
        handOn(LastMeasuredPoint);
        break;
    }
    case TMeasureMode::ImageMagnifying:
        BandShown = false;
        if (BandDrawn) {
            BandDrawn = false;
            const double s = view_.Scale();
            const double target = MagnifierScale(Band, view_.ClientSize(), s);
            if (target > 0.0) {
                // Centre of the band in pixel coordinates: a band from (100, 40) to (300, 240) at
                // scale 2 gives (100, 70); a target of zero or less leaves the zoom unchanged.
                const double cx = (Band.left() + Band.right()) / 2.0 / s;
                const double cy = (Band.top() + Band.bottom()) / 2.0 / s;
                view_.ZoomAtPoint(true, target, cx, cy);
            }
        } else if (button == Qt::LeftButton) {
            // A plain click zooms in one step, a right click one step out.
            view_.ZoomStep(+1, -1, -1);
        } else if (button == Qt::RightButton) {
            view_.ZoomStep(-1, -1, -1);
        }
        break;
    case TMeasureMode::RelativeOrientation: {
        ToImage(position, LastMeasuredPoint);
        HasLastMeasuredPoint = true;
        LastMeasuredPoint.PointCode = 0;
        handOn(LastMeasuredPoint);
        break;
    }
    case TMeasureMode::SelectObjectPoint: {
        ToImage(position, LastMeasuredPoint);
        HasLastMeasuredPoint = true;
        if (!image || !CurrentObject || !CurrentObject->Points)
            break;
        ObjectPointRecord a, b, best;
        // The ray through the image point is taken at the values 100.0 and 1000.0 to get two
        // object points spanning a line, and the nearest object point within CatchRadiusObject is
        // caught.
        ImageRayToObject(image->Orientation, LastMeasuredPoint, a, 100.0, LayoutSettings.ImageCorrections);
        ImageRayToObject(image->Orientation, LastMeasuredPoint, b, 1000.0, LayoutSettings.ImageCorrections);
        if (NearestPointToLine(CurrentObject->Points->Points, a, b, best, LayoutSettings.CatchRadiusObject) >= 0) {
            click.ObjectPoint = best;
            // The receiver and the host hear of the click only when a point was caught.
            handOn(LastMeasuredPoint);
            ImageWindowHost().ObjectPointCaught(best.PointNumber);
        }
        break;
    }
    case TMeasureMode::SelectImagePoint: {
        ToImage(position, LastMeasuredPoint);
        HasLastMeasuredPoint = true;
        if (!image || !image->ImagePoints)
            break;
        const double radius = CatchSearchRadius(LayoutSettings.CatchRadiusImage, image->Orientation.ImageToPixel[1]);
        ImagePointRecord found;
        const int index = FindNearestImagePoint(*image, LastMeasuredPoint, found, radius);
        if (index >= 0) {
            // The selection is set before the host jumps to the point's number.
            image->ImagePoints->Selected = index;
            ImageWindowHost().GotoImagePointNumber(image, found.PointNumber);
        }
        break;
    }
    case TMeasureMode::MeasureImageContour:
    case TMeasureMode::MeasureGCP: {
        click.RoundedPosition = QPoint(int(std::trunc(position.X)), int(std::trunc(position.Y)));
        position.PointCode = 0;
        // Only ground control points clear the precisions; contour points keep those SetImagePoint
        // gave the position.
        if (Mode == TMeasureMode::MeasureGCP)
            position.SX = position.SY = 0.0;
        ToImage(position, LastMeasuredPoint);
        HasLastMeasuredPoint = true;
        LastMeasuredPoint.PointCode = 0;
        handOn(LastMeasuredPoint);
        break;
    }
    default: break;
    }
}

void TImageMouse::NormalizeBand()
{
    const QSize control = view_.ControlSize();
    ::NormalizeBand(Band, control.width(), control.height(), view_.Scale(), BandPixel);
}

void TImageMouse::StorePointImage(const QRect& pixelRect, int kind)
{
    const TmcmImage* bitmap = view_.DisplayedBitmap();
    TImageRecord* image = view_.Image();
    // Nothing is cut without a displayed, non-empty bitmap.
    if (!bitmap || bitmap->IsEmpty())
        return;
    auto cut = [&] {
        auto chip = std::make_unique<TmcmImage>();
        CropImage(bitmap, chip.get(), pixelRect);
        return chip;
    };
    if (kind == 0) {
        if (!CurrentObject || !CurrentObject->Points)
            return;
        const TCoordinateListXYZ& points = *CurrentObject->Points;
        // A selection outside the list cuts nothing, so a chip is always filed under an existing
        // point's number.
        if (points.Selected < 0 || points.Selected >= int(points.Points.size()))
            return;
        const int number = points.Points[size_t(points.Selected)].PointNumber;
        if (!CurrentObject->PointImages)
            CurrentObject->PointImages = std::make_unique<TPointImageList>();
        AddPointImage(*CurrentObject->PointImages, number, cut(), false);
        ImageWindowHost().ShowPointImages(0, number);
        // Mends a cut chip lost at Close without a question: like an imported chip, it marks the project
        // modified. An image's chips are kept in no file, so they leave the flag as it was.
        if (CurrentProject)
            CurrentProject->Modified = true;
    } else {
        if (!image || !image->ImagePoints)
            return;
        const TCoordinateListXY& points = *image->ImagePoints;
        if (points.Selected < 0 || points.Selected >= int(points.Points.size()))
            return;
        const int number = points.Points[size_t(points.Selected)].PointNumber;
        if (!image->PointImages)
            image->PointImages = std::make_unique<TPointImageList>();
        AddPointImage(*image->PointImages, number, cut(), true);
        ImageWindowHost().ShowPointImages(1, number);
    }
}
