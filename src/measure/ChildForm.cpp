/*
 * Provides the MDI image window, which shows a non-owned TImageRecord's picture or its own copy of
 * it (ownBitmap_, made for drawing or for a colour channel) in a TmcmImageCtrl, backed by a
 * pyramid that is rebuilt whenever the shown bitmap is swapped. The control's mouse signals go to
 * mouse_, and PaintOverlay draws the record's overlay, extra overlays, the band and the cursor
 * lines over the picture from mouse_'s state. Zooming and fitting end in SizeImageWindow, which
 * sets the scale, sizes the MDI frame and caps it with LimitFrameSize. Released keys map to zoom,
 * channel and navigation commands, and the rest go to the host. Closing may ask to transfer an
 * edited copy into the record, and the destructor clears every global pointer that still refers to
 * the window.
 */
#include "ChildForm.h"

#include "FrameImageMeas.h"
#include "Histograms.h"
#include "ImageCtrl.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PixelAccess.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoMouse.h"
#include "TFrameGCPMeas.h"
#include "TFrameInterior.h"
#include "TFrameObjectMeas.h"
#include "Thumbnail.h"
#include "Transform2D.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include "CanvasDrawing.h"
#include "ImageOverlay.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Set by FormActivate and BecameActive, and cleared by the destructor only while it still points
// at the window being destroyed.
TChildForm1* ActiveImageWindow = nullptr;

namespace {
// Function-local static, created on first use and shared by every image window;
// SetZoomWindowProvider replaces it for all of them.
TZoomWindowProvider& ZoomProvider()
{
    static TZoomWindowProvider provider;
    return provider;
}
// Shared hook that OnWheel asks first; when it returns true the turn is used up and neither zoom
// nor help follows.
TFloatingMarkWheel& MarkWheel()
{
    static TFloatingMarkWheel wheel;
    return wheel;
}
// 800 x 600 until SetDefaultImageWindowArea changes it; SizeImageWindow falls back to it when both
// limits are 0.
QSize& WindowArea()
{
    static QSize area(800, 600);
    return area;
}

// TColor keeps red in the lowest byte, green in the next and blue in the third, so 0x0000FF gives
// pure red.
QColor ToQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The program's own cursor of a mode (the measuring one chosen by MeasurementCursor), once loaded.
int CursorSlotOf(TModeCursor cursor)
{
    // The measuring choice 1..3 picks MessCursor1, MessCursor1 + 1 or MessCursor1 + 2, so choice 2
    // gives MessCursor1 + 1; any other choice, and every mode without its own case, gives 0.
    switch (cursor) {
    case TModeCursor::Measuring: {
        const int choice = LayoutSettings.MeasurementCursor;
        return choice >= 1 && choice <= 3 ? MessCursor1 - 1 + choice : 0;
    }
    case TModeCursor::Zoom: return ZoomCursor;
    case TModeCursor::Pipette: return PipetteCursor;
    case TModeCursor::Pencil: return PencilCursor;
    case TModeCursor::Catch: return CatchCursor;
    case TModeCursor::EdgeHor: return EdgeCursorHor;
    case TModeCursor::EdgeVer: return EdgeCursorVer;
    case TModeCursor::EdgeAll: return EdgeCursorAll;
    default: return 0;
    }
}

// The Qt shape that ApplyCursor falls back to when HasScreenCursor rejects the slot from
// CursorSlotOf.
Qt::CursorShape CursorShapeOf(TModeCursor cursor)
{
    switch (cursor) {
    case TModeCursor::Cross:
    case TModeCursor::Measuring:
    case TModeCursor::EdgeAll:
    case TModeCursor::EdgeHor:
    case TModeCursor::EdgeVer: return Qt::CrossCursor;
    case TModeCursor::SizeAll: return Qt::SizeAllCursor;
    case TModeCursor::MultiDrag: return Qt::DragCopyCursor;
    case TModeCursor::Drag: return Qt::DragMoveCursor;
    case TModeCursor::Zoom:
    case TModeCursor::Catch: return Qt::PointingHandCursor;
    case TModeCursor::Pipette:
    case TModeCursor::Pencil: return Qt::UpArrowCursor;
    default: return Qt::ArrowCursor;
    }
}
}  // namespace

// Every window sees the new provider at once, because they all call through the one static
// instance.
void SetZoomWindowProvider(TZoomWindowProvider provider)
{
    ZoomProvider() = std::move(provider);
}

void SetFloatingMarkWheel(TFloatingMarkWheel wheel)
{
    MarkWheel() = std::move(wheel);
}

QSize DefaultImageWindowArea()
{
    return WindowArea();
}

void SetDefaultImageWindowArea(QSize size)
{
    WindowArea() = size;
}

// Keyboard focus stays on this widget, so its keyReleaseEvent gets the keys; the image control's
// signals are forwarded to mouse_, and a release drops the buttons still held.
TChildForm1::TChildForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Bild"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImageCtrl1 = new TmcmImageCtrl(this);
    ImageCtrl1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ImageCtrl1);
    ImageCtrl1->OverlayPainter = [this](QPainter& p) { PaintOverlay(p); };
    connect(ImageCtrl1, &TmcmImageCtrl::MousePressed, this,
            [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m, QPoint p) { mouse_.MouseDown(b, bs, m, p); });
    connect(ImageCtrl1, &TmcmImageCtrl::MouseMoved, this,
            [this](Qt::MouseButtons bs, Qt::KeyboardModifiers m, QPoint p) { mouse_.MouseMove(bs, m, p); });
    connect(ImageCtrl1, &TmcmImageCtrl::MouseReleased, this,
            [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers m, QPoint p) { mouse_.MouseUp(b, m, p); });
    // A double click only repaints, and only in the Nothing and MeasureImagePoints modes.
    connect(ImageCtrl1, &TmcmImageCtrl::MouseDoubleClicked, this, [this](QPoint) {
        if (mouse_.Mode == TMeasureMode::Nothing || mouse_.Mode == TMeasureMode::MeasureImagePoints)
            Repaint();
    });
    connect(ImageCtrl1, &TmcmImageCtrl::WheelTurned, this, &TChildForm1::OnWheel);
    BuildMenus();
    // The coordinates (0, 0, -1, -1) give width and height 0, which is "no band"; Escape resets it
    // the same way.
    mouse_.Band.setCoords(0, 0, -1, -1);
    // Starts with the drag cursor on both the viewport and the widget itself.
    ApplyCursor(TModeCursor::Drag, false, true);
}

TChildForm1::~TChildForm1()
{
    // Tile and channel first: the tile lives on the main window's page.
    Thumbnail.reset();
    channelImage_.reset();
    // The control lets go of the picture before the record may free it further down.
    ImageCtrl1->SetPicture(nullptr);
    if (image_) {
        // The back-pointer is cleared only while it still names this window, since SetImage in
        // another window may have taken the record over.
        if (image_->Window == this)
            image_->Window = nullptr;
        // Mends an unsaved drawing freed with its window: a modified picture stays until it is saved.
        if (LayoutSettings.RemoveBitmaps && image_->Picture && !image_->Picture->Modified())
            image_->Picture.reset();
    }
    // Memory is summed again after this window's picture may have been freed, so the warning flag
    // below counts only the windows that remain.
    UpdateImageMemory(ProjectImages);
    ApplicationSettings.LargeImageWarningShown = ProjectImages.WindowMemoryTotal > 3e8;
    if (image_)
        UpdateImageState(*image_);
    // Mends the next window, already activated, losing ActiveImageWindow (the zoom buttons then did nothing).
    if (ActiveImageWindow == this)
        ActiveImageWindow = nullptr;
    // The measuring frames' windows: none may keep a window that is gone.
    for (TChildForm1** kept : {&ImageMeasureWindow, &GCPMeasureWindow, &InteriorMeasureWindow, &ObjectMeasureWindow})
        if (*kept == this)
            *kept = nullptr;
    // The host and the manager learn of the change last, once no global pointer names this window
    // any more.
    ImageWindowHost().UpdateImageStateIcons();
    ImageWindowHost().WindowsChanged();
    if (TImageWindowManager* manager = ImageWindowManager())
        manager->WindowDestroyed(this);
}

void TChildForm1::BuildMenus()
{
    // The add helper names each action and connects it to its handler; with Qt::WidgetShortcut a
    // shortcut fires only while the menu itself has focus.
    popupChild_ = new QMenu(this);
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(popupChild_, "Zoom1", QStringLiteral("Zoom window"), [this] { Zoom1Click(); });
    add(popupChild_, "Reset1", QStringLiteral("Reset"), [this] { Reset1Click(); });
    add(popupChild_, "Bildmessung1", QStringLiteral("Image measurement"), [] {
        if (!ImageWindowHost().IsImageMeasurementFrameVisible())
            ImageWindowHost().StartImageMeasurement();
    });
    popupChild_->addSeparator();
    // The window's keys do the work; the menu shows them and takes them while it is open.
    const auto shortcut = [](QAction* action, const QKeySequence& keys) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    };
    shortcut(add(popupChild_, "Vergroessern1", QStringLiteral("&Enlarge"), [this] { ZoomStep(+1, -1, -1); }),
             QKeySequence(Qt::Key_Plus));
    shortcut(add(popupChild_, "Verkleinern1", QStringLiteral("&Reduce"), [this] { ZoomStep(-1, -1, -1); }),
             QKeySequence(Qt::KeypadModifier | Qt::Key_Slash));
    add(popupChild_, "Originalgroesse1", QStringLiteral("&Original size"), [] { ImageWindowHost().ZoomOriginalSize(); });
    add(popupChild_, "Einpassen1", QStringLiteral("&Fit"), [] { ImageWindowHost().ZoomFit(); });
    popupChild_->addSeparator();
    // Properties opens only without a measuring mode, but the window repaints either way.
    add(popupChild_, "Eigenschaften1", QStringLiteral("&Properties"), [this] {
        if (mouse_.Mode == TMeasureMode::Nothing)
            ImageWindowHost().ImageProperties();
        Repaint();
    });
    shortcut(add(popupChild_, "Kopieren1", QStringLiteral("&Copy"), [] { ImageWindowHost().CopyImage(); }),
             QKeySequence(Qt::CTRL | Qt::Key_C));
    add(popupChild_, "Speichernals1", QStringLiteral("&Save as ..."), [this] {
        if (TImageWindowManager* manager = ImageWindowManager())
            manager->SaveImageAs(image_, true, true);
    });
    popupChild_->addSeparator();
    QMenu* channels = popupChild_->addMenu(QStringLiteral("Color channel"));
    channels->menuAction()->setObjectName(QStringLiteral("Farbauszug1"));
    add(channels, "Original1", QStringLiteral("Original"), [this] { Original1Click(); });
    // The entries are listed Green, Red, Blue, Intensity, yet channelActions_ is indexed red 0,
    // green 1, blue 2, intensity 3, and the channel numbers (4 red, 5 green, 6 blue, 2 intensity)
    // match those in keyReleaseEvent.
    channelActions_[1] = add(channels, "Gruen1", QStringLiteral("Green"), [this] { ShowColorChannel(5); });
    channelActions_[0] = add(channels, "Rot1", QStringLiteral("Red"), [this] { ShowColorChannel(4); });
    channelActions_[2] = add(channels, "Blau1", QStringLiteral("Blue"), [this] { ShowColorChannel(6); });
    channelActions_[3] = add(channels, "Intensitaet1", QStringLiteral("Intensity"), [this] { ShowColorChannel(2); });
    // Before each opening the channel entries are enabled for an RGB24 picture only.
    connect(popupChild_, &QMenu::aboutToShow, this, [this] { PopupMenuChildPopup(); });

    popupBand_ = new QMenu(this);
    add(popupBand_, "Reset2", QStringLiteral("Reset"), [this] { Reset1Click(); });
    popupBand_->addSeparator();
    shortcut(add(popupBand_, "Kopieren2", QStringLiteral("&Copy"), [] { ImageWindowHost().CopyImage(); }),
             QKeySequence(Qt::CTRL | Qt::Key_C));
    add(popupBand_, "Grauwertekopieren1", QStringLiteral("Copy color values"), [this] { Grauwertekopieren1Click(); });
    connect(popupBand_, &QMenu::aboutToShow, this, [this] { PopupMenuChildPopup(); });
}

void TChildForm1::SetImage(TImageRecord* record)
{
    // Any copy of the previous record is dropped, so the window shows the new record's own
    // picture; a null record leaves an empty pyramid and no picture.
    image_ = record;
    ownBitmap_.reset();
    channelImage_.reset();
    if (record)
        record->Window = this;
    PictureChanged();
}

void TChildForm1::PictureChanged()
{
    // The pyramid follows whichever bitmap DisplayedBitmap returns, so every swap between the copy
    // and the record's picture has to pass through here; BitmapForDrawing skips it because its
    // copy has the same pixels.
    if (const TmcmImage* bitmap = DisplayedBitmap())
        pyramid_.Build(*bitmap);
    else
        pyramid_.Clear();
    ShowDisplayed();
}

void TChildForm1::ShowDisplayed()
{
    ImageCtrl1->SetPicture(DisplayedBitmap(), &pyramid_);
}

QMdiSubWindow* TChildForm1::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TChildForm1::BringToFront()
{
    if (QMdiSubWindow* sub = SubWindow())
        sub->raise();
    raise();
}

QSize TChildForm1::WindowSize() const
{
    if (QMdiSubWindow* sub = SubWindow())
        return sub->size();
    return size();
}

void TChildForm1::SetWindowSize(QSize size)
{
    if (QMdiSubWindow* sub = SubWindow())
        sub->resize(size);
    else
        resize(size);
}

void TChildForm1::SetClientSize(QSize client)
{
    // Adds the frame's border to the client size: a frame of 820 x 630 around contents of 800 x
    // 600 has a border of 20 x 30, so a client of 640 x 480 makes the frame 660 x 510.
    if (QMdiSubWindow* sub = SubWindow())
        sub->resize(client + (sub->size() - sub->contentsRect().size()));
    else
        resize(client);
}

// ---- display and zoom ------------------------------------------------------------------------------

double TChildForm1::Scale() const
{
    return ImageCtrl1->Scale();
}

QSize TChildForm1::ControlSize() const
{
    return ImageCtrl1->ContentSize();
}

QSize TChildForm1::ClientSize() const
{
    // The frame's inner rectangle: valid before the frame has laid this widget out.
    if (QMdiSubWindow* sub = SubWindow())
        return sub->contentsRect().size();
    return size();
}

QPoint TChildForm1::ScrollPosition() const
{
    return ImageCtrl1->ScrollPosition();
}

void TChildForm1::SetScrollPosition(QPoint position)
{
    ImageCtrl1->SetScrollPosition(position);
}

void TChildForm1::SetWindowCaption(const QString& number, const QString& text)
{
    // Takes the zoom ratio and two modified marks, one for the shown bitmap and one for the
    // record; RefreshCaption passes captionBase_ back in as the text, with an empty number.
    captionBase_ = CaptionBase(number, text);
    const TmcmImage* bitmap = DisplayedBitmap();
    setWindowTitle(WindowCaption(captionBase_, ratio_, bitmap && bitmap->Modified(), image_ && image_->Modified));
    ImageWindowHost().UpdateZoomDisplay(true, Scale());
}

void TChildForm1::RefreshCaption()
{
    SetWindowCaption(QString(), captionBase_);
}

void TChildForm1::SizeImageWindow(bool atScale, int maxWidth, int maxHeight, double scale, bool enlarge)
{
    // With atScale the given scale is applied and the client shrinks to the scaled picture, for
    // example to at most 500 x 400 for a 1000 x 800 picture at 0.5. Otherwise the fitting ratio
    // for the current client is used and applied through ZoomAtPoint, which re-enters with atScale
    // set, before the frame is cut to the limits.
    const TmcmImage* bitmap = DisplayedBitmap();
    if (!bitmap || bitmap->IsEmpty())
        return;
    // Both limits at 0, as ZoomAtPoint passes them, stand for the default window area.
    if (maxWidth == 0 && maxHeight == 0) {
        maxWidth = DefaultImageWindowArea().width();
        maxHeight = DefaultImageWindowArea().height();
    }
    // A maximised frame keeps its size: resizing it would leave a broken frame.
    QMdiSubWindow* sub = SubWindow();
    const bool maximised = sub && sub->isMaximized();
    const int bw = bitmap->Width(), bh = bitmap->Height();
    const double before = Scale();
    ImageCtrl1->setUpdatesEnabled(false);
    if (atScale) {
        const int w = int(std::trunc(bw * scale)), h = int(std::trunc(bh * scale));
        ImageCtrl1->SetScale(scale);
        if (!maximised) {
            QSize client = ClientSize();
            client.setWidth(std::min(client.width(), w));
            client.setHeight(std::min(client.height(), h));
            SetClientSize(client);
        }
        // The ratio is read back from the control's scale, not taken from the requested value.
        ratio_ = ZoomRatioFromScale(Scale());
    } else {
        const QSize client = ClientSize();
        ratio_ = FitZoomRatio(client.width(), client.height(), bw, bh);
        // Without enlarge a fit above 1.0 falls back to the default ratio instead of blowing the
        // picture up.
        if (!enlarge && ratio_.Scale() > 1.0)
            ratio_ = ZoomRatio{};
        ZoomAtPoint(true, ratio_.Scale(), 0, 0);
        if (!maximised) {
            QSize window = WindowSize();
            if (maxWidth < window.width())
                window.setWidth(maxWidth);
            if (maxHeight < window.height())
                window.setHeight(maxHeight);
            SetWindowSize(window);
            const double s = Scale();
            // The client is shrunk to the picture at the new scale, rounded, so no empty margin
            // shows around a small picture.
            SetClientSize(QSize(std::min(ClientSize().width(), int(std::nearbyint(bw * s))),
                                std::min(ClientSize().height(), int(std::nearbyint(bh * s)))));
        }
    }
    // The frame's cap is set again after each sizing, so it follows the picture's new size.
    LimitFrameSize();
    // The band in display coordinates no longer lies over its pixels.
    if (Scale() != before)
        mouse_.BandShown = false;
    ImageCtrl1->setUpdatesEnabled(true);
    SetWindowCaption(QString(), captionBase_);
}

void TChildForm1::LimitFrameSize()
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub)
        return;
    if (sub->isMaximized()) {
        // The limit held the frame back while it was maximised: now it fills the area.
        sub->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (QMdiArea* mdi = sub->mdiArea(); mdi && sub->geometry() != mdi->viewport()->rect())
            sub->setGeometry(mdi->viewport()->rect());
        return;
    }
    // The window never grows beyond its picture.
    const QSize border = WindowSize() - ClientSize();
    // Caps the frame at the picture plus the border: content 500 x 400 with a border of 20 x 30
    // allows at most 520 x 430.
    sub->setMaximumSize(ControlSize() + border);
}

void TChildForm1::FitIntoArea(QSize area, bool enlarge)
{
    // The cap is lifted first so that the frame can take the whole area, which is itself bounded
    // by the MDI viewport.
    QMdiSubWindow* sub = SubWindow();
    if (sub && !sub->isMaximized()) {
        sub->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (QMdiArea* mdi = sub->mdiArea())
            area = area.boundedTo(mdi->viewport()->size());
        SetWindowSize(area);
    }
    // The scale is found afresh: from 1:1, so that the fit is not skipped as "no change".
    if (Scale() != 1.0)
        mouse_.BandShown = false;
    ImageCtrl1->SetScale(1.0);
    SetScrollPosition(QPoint(0, 0));
    ratio_ = ZoomRatio{};
    SizeImageWindow(false, area.width(), area.height(), 1.0, enlarge);
    KeepInsideArea();
}

void TChildForm1::FitIntoWindow(QSize windowSize)
{
    QMdiSubWindow* sub = SubWindow();
    // Unlike FitIntoArea, the current scale and scroll position are kept as the starting point,
    // and a minimised frame is not resized.
    if (sub && !sub->isMaximized() && !sub->isMinimized()) {
        // The frame's limit follows the picture shown now; fitting sets it again.
        sub->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        SetWindowSize(windowSize);
    }
    SizeImageWindow(false, windowSize.width(), windowSize.height(), 1.0);
    KeepInsideArea();
}

void TChildForm1::KeepInsideArea()
{
    QMdiSubWindow* sub = SubWindow();
    QMdiArea* mdi = sub ? sub->mdiArea() : nullptr;
    // Only a normal frame inside an MDI area is moved, and only when KeptInside changed its
    // geometry.
    if (!mdi || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect inside = KeptInside(sub->geometry(), mdi->viewport()->rect());
    if (inside != sub->geometry())
        sub->setGeometry(inside);
}

void TChildForm1::ZoomAtPoint(bool absolute, double scale, double x, double y)
{
    // Zero, negative and NaN scales are all turned away here, since NaN fails the comparison too.
    if (!(scale > 0.0))
        return;
    const TmcmImage* bitmap = DisplayedBitmap();
    const int bw = bitmap ? bitmap->Width() : 0, bh = bitmap ? bitmap->Height() : 0;
    const double current = Scale();
    const double target = ZoomTargetScale(absolute, scale, current, bw, bh);
    // The ratio is first matched to the current scale, so it still agrees with the window when
    // ZoomTargetScale gives no usable target.
    ratio_ = ZoomRatioFromScale(current);
    if (target <= 0.0)
        return;
    SizeImageWindow(true, 0, 0, target);
    // x and y are picture pixels; the window is sized at the target scale first and then scrolled
    // so that this pixel lies in the centre.
    CenterOnPoint(x, y);
    SetWindowCaption(QString(), captionBase_);
}

void TChildForm1::ZoomStep(int direction, double x, double y)
{
    // The ratio steps from the current ratio and scale; a negative x or y means the cursor pixel
    // is the zoom centre, and it is recorded as ZoomCentre afterwards.
    ratio_ = StepZoomRatio(ratio_, direction, Scale());
    if (x >= 0 && y >= 0)
        ZoomAtPoint(true, ratio_.Scale(), x, y);
    else
        ZoomAtPoint(true, ratio_.Scale(), mouse_.CursorPixel.x(), mouse_.CursorPixel.y());
    mouse_.ZoomCentre = mouse_.CursorPixel;
}

void TChildForm1::CenterOnPoint(double x, double y)
{
    // The scroll bars a new scale needs take their room first; else the centre lies half a bar off.
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(ImageCtrl1, &layout);
    // CenterScrollPosition works from the pixel, the scale, the viewport's size and the scroll
    // range that the layout event just settled.
    SetScrollPosition(CenterScrollPosition(x, y, Scale(), ImageCtrl1->viewport()->size(), ImageCtrl1->ScrollRange()));
}

void TChildForm1::CenterOnImagePoint(int index)
{
    // A negative index, a missing point list or an index past its end does nothing.
    if (index < 0 || !image_ || !image_->ImagePoints || index >= int(image_->ImagePoints->Points.size()))
        return;
    ImagePointRecord pixel;
    // The point is held in image coordinates; the ImageToPixel affine transform turns it into the
    // picture pixel to centre on, which the zoom images then show too.
    TransformPointAffine(image_->ImagePoints->Points[size_t(index)], pixel, image_->Orientation.ImageToPixel);
    CenterOnPoint(pixel.X, pixel.Y);
    ImageWindowHost().ShowZoomImagesPoint(image_, pixel.X, pixel.Y, false);
}

void TChildForm1::RedrawImageWindow(bool redrawBitmap)
{
    if (redrawBitmap)
        ShowDisplayed();
    Repaint();
}

void TChildForm1::Repaint()
{
    ImageCtrl1->Invalidate();
}

void TChildForm1::RepaintWithFloatingMark()
{
    // The flag is consumed by the next PaintOverlay, so the floating mark is drawn in that one
    // paint only.
    floatingMarkOnce_ = true;
    Repaint();
}

// ---- bitmaps -------------------------------------------------------------------------------------

const TmcmImage* TChildForm1::DisplayedBitmap() const
{
    // The window's own copy wins; otherwise the record's picture is returned, but never an empty
    // one, so callers see null for both "no picture" and "empty picture".
    if (ownBitmap_)
        return ownBitmap_.get();
    return image_ && image_->Picture && !image_->Picture->IsEmpty() ? image_->Picture.get() : nullptr;
}

TmcmImage* TChildForm1::BitmapForDrawing()
{
    // Copy on first write: the first call copies the shown bitmap, and if Assign fails null is
    // returned and ownBitmap_ stays empty.
    if (!ownBitmap_) {
        const TmcmImage* shared = DisplayedBitmap();
        if (!shared)
            return nullptr;
        auto copy = std::make_unique<TmcmImage>();
        if (!copy->Assign(*shared))
            return nullptr;
        ownBitmap_ = std::move(copy);
        ShowDisplayed();  // same pixels: the pyramid stays valid
    }
    return ownBitmap_.get();
}

TmcmImage* TChildForm1::BitmapForPencil()
{
    // Unlike BitmapForDrawing no copy is made, so without one the pencil works on the record's own
    // picture.
    if (ownBitmap_)
        return ownBitmap_.get();
    return image_ && image_->Picture && !image_->Picture->IsEmpty() ? image_->Picture.get() : nullptr;
}

void TChildForm1::BitmapChanged(const QRect& pixels)
{
    // Only the changed rectangle of the pyramid is rebuilt, and the caption is refreshed so that
    // the modified mark appears.
    ++bitmapEdits_;
    if (const TmcmImage* bitmap = DisplayedBitmap())
        pyramid_.Update(*bitmap, pixels);
    Repaint();
    RefreshCaption();
}

void TChildForm1::ShowColorChannel(int channel)
{
    // Channels come only from a normal, non-empty record picture; large images are turned away.
    if (!image_ || image_->LargeImage || !image_->Picture || image_->Picture->IsEmpty())
        return;
    // Mends a pencil drawing lost unasked: the channel replaces the window's copy it lives in.
    if (!KeepDrawingBeforeClosing())
        return;
    if (!channelImage_)
        channelImage_ = std::make_unique<TmcmImage>();
    TmcmImageColor color;
    // A non-zero result leaves the previous display as it was; channelImage_ keeps the channel
    // while ownBitmap_ gets a separate copy, so drawing on the shown copy leaves ChannelPicture
    // unchanged.
    if (ConvertColorChannel(&color, image_->Picture.get(), channelImage_.get(), channel) != 0)
        return;
    auto copy = std::make_unique<TmcmImage>();
    if (!copy->Assign(*channelImage_))
        return;
    ownBitmap_ = std::move(copy);
    PictureChanged();
}

bool TChildForm1::Original1Click()
{
    // Mends a pencil drawing lost unasked: the record's picture replaces the window's copy it lives in.
    if (!KeepDrawingBeforeClosing())
        return false;
    ShowRecordPicture();
    return true;
}

void TChildForm1::ShowRecordPicture()
{
    // Back to the record's picture, shared again.
    ownBitmap_.reset();
    channelImage_.reset();
    PictureChanged();
    RefreshCaption();
}

bool TChildForm1::ShowsChannelCopy() const
{
    // Only a copy whose format differs from the record's picture counts as a channel copy; a copy
    // of the same format, as a drawing copy, does not.
    return ownBitmap_ && image_ && image_->Picture && ownBitmap_->ImageFormat() != image_->Picture->ImageFormat();
}

const TmcmImage* TChildForm1::ChannelPicture() const
{
    return ShowsChannelCopy() && channelImage_ && !channelImage_->IsEmpty() ? channelImage_.get() : nullptr;
}

void TChildForm1::PopupMenuChildPopup()
{
    // The menu's host commands then act on this window's image.
    CurrentImage = image_;
    const TmcmImage* bitmap = DisplayedBitmap();
    const bool colour = bitmap && bitmap->ImageFormat() == IF_RGB24 && image_ && !image_->LargeImage;
    for (QAction* action : channelActions_)
        if (action)
            action->setEnabled(colour);
}

QString TChildForm1::Grauwertekopieren1Click()
{
    if (!image_ || !image_->Picture)
        return {};
    // Reads the record's picture, not the shown copy; the band is in display coordinates, so the
    // scale comes along, and an empty text leaves the clipboard untouched.
    const QString text = CopyColorValuesText(*image_->Picture, mouse_.Band, Scale());
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
    return text;
}

// ---- commands --------------------------------------------------------------------------------------

void TChildForm1::Reset1Click()
{
    // The floating mark is stopped before the measuring mode is cleared.
    StopFloatingMark();
    mouse_.SetMeasuringMode(TMeasureMode::Nothing);
    Repaint();
}

void TChildForm1::Zoom1Click()
{
    ImagePointRecord picked;
    if (!OpenZoomWindow(picked))
        return;
    // The display position is the truncated scaled pixel: at scale 0.5 the pixel 301 lands on
    // display position 150.
    const double s = Scale();
    mouse_.MeasureAtMouse(Qt::LeftButton, true, picked.X, picked.Y, std::trunc(s * picked.X), std::trunc(s * picked.Y),
                          Qt::NoModifier);
}

bool TChildForm1::OpenZoomWindow(ImagePointRecord& picked)
{
    // An empty provider counts as nothing picked, so Zoom1Click then measures nothing.
    return ZoomProvider() && ZoomProvider()(*this, picked);
}

void TChildForm1::JumpToNearestPoint(bool measure)
{
    if (!image_ || !image_->ImagePoints)
        return;
    ImagePointRecord pixel, position, found;
    // The cursor pixel is turned back into image coordinates, and the nearest image point is
    // searched within 200 of them.
    SetImagePoint(0, 0, pixel, mouse_.CursorPixel.x(), mouse_.CursorPixel.y());
    TransformPointAffineInverse(pixel, position, image_->Orientation.ImageToPixel);
    const int index = FindNearestImagePoint(*image_, position, found, 200.0);
    if (index < 0)
        return;
    mouse_.CursorImagePoint = found;
    image_->ImagePoints->Selected = index;
    if (TImageWindowManager* manager = ImageWindowManager())
        manager->GotoImagePoint(image_, index);
    QPoint rounded;
    TransformPointAffineRounded(found, rounded, image_->Orientation.ImageToPixel);
    mouse_.CursorPixel = rounded;
    // The pointer moves to the point's rounded pixel at the current scale: pixel (120, 80) at
    // scale 2 is display (240, 160). With measure set, a left release there measures it as a click
    // would.
    const QPoint display(int(std::nearbyint(rounded.x() * Scale())), int(std::nearbyint(rounded.y() * Scale())));
    MoveScreenCursor(display);
    if (measure) {
        mouse_.TrackCursor(display);
        mouse_.MouseUp(Qt::LeftButton, Qt::NoModifier, display);
    }
}

void TChildForm1::FormActivate()
{
    // The edge band is no longer drawn; without a manager only CurrentImage is set, and nothing
    // else is selected or updated.
    ActiveImageWindow = this;
    mouse_.BandDrawn = false;
    if (TImageWindowManager* manager = ImageWindowManager()) {
        manager->SelectCurrentImage(image_);
        manager->UpdateZoomDisplay();  // the zoom edit kept the scale of the window before
    } else {
        CurrentImage = image_;
    }
}

void TChildForm1::BecameActive()
{
    // Unlike FormActivate, only the global pointer is set, with no selection and no zoom display.
    ActiveImageWindow = this;
}

// ---- mouse view ------------------------------------------------------------------------------------

void TChildForm1::ApplyCursor(TModeCursor cursor, bool hidden, bool screenToo)
{
    // A hidden cursor wins, then the program's own cursor for the slot, then the Qt shape;
    // screenToo sets it on the widget as well, outside the viewport.
    const int slot = CursorSlotOf(cursor);
    const QCursor shape = hidden                   ? QCursor(Qt::BlankCursor)
                          : HasScreenCursor(slot) ? ScreenCursor(slot)
                                                   : QCursor(CursorShapeOf(cursor));
    ImageCtrl1->viewport()->setCursor(shape);
    if (screenToo)
        setCursor(shape);
}

void TChildForm1::MoveScreenCursor(QPoint display)
{
    // Display coordinates go through the viewport to screen coordinates.
    QCursor::setPos(ImageCtrl1->viewport()->mapToGlobal(ImageCtrl1->ToViewport(display)));
}

void TChildForm1::ShowPopup(TModePopup popup, QPoint display)
{
    // Popup kinds other than Child and Band show nothing.
    QMenu* menu = popup == TModePopup::Child ? popupChild_ : popup == TModePopup::Band ? popupBand_ : nullptr;
    if (menu)
        menu->popup(ImageCtrl1->viewport()->mapToGlobal(ImageCtrl1->ToViewport(display)));
}

bool TChildForm1::IsBusy() const
{
    // The window counts as busy only while an application-wide wait cursor is set.
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

void TChildForm1::ProcessPendingEvents()
{
    // Mends a second release measured inside the first one's receiver: pending events wait for the loop.
}

void TChildForm1::OnWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint display)
{
    // A turn consumed by the floating-mark hook neither zooms nor shows help.
    if (MarkWheel() && MarkWheel()(delta))
        return;
    // Over the picture the wheel zooms; beside it only with Ctrl, else it shows the help topic.
    const bool overPicture = ShowsDisplayPoint(display);
    // Ctrl alone is needed: Ctrl with Shift beside the picture shows help instead. Over the
    // picture a turn with delta 0 is taken but does nothing.
    const bool ctrlOnly = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    if (overPicture || ctrlOnly) {
        if (delta != 0)
            ZoomAboutDisplayPoint(delta > 0 ? +1 : -1, display);
        return;
    }
    ImageWindowHost().ShowHelpFrame(ModeIndex(TMeasureMode::ImageMagnifying));
}

void TChildForm1::ZoomAboutDisplayPoint(int direction, QPoint display)
{
    if (!(Scale() > 0.0))
        return;
    // The pixel under the mouse becomes the cursor pixel, which the step centres. Beside the picture (a
    // Ctrl turn passed on from the main window) the pixel last tracked stays: a point off the picture
    // would centre and read out a pixel that is not there.
    if (ShowsDisplayPoint(display))
        mouse_.TrackCursor(display);
    ZoomStep(direction, -1, -1);
}

bool TChildForm1::ShowsDisplayPoint(QPoint display) const
{
    // In sight as well: a turn passed on from the main window comes from outside the view, which a scrolled
    // picture would still cover.
    return QRect(QPoint(0, 0), ControlSize()).contains(display) && QRect(ScrollPosition(), ClientSize()).contains(display);
}

// ---- overlay ---------------------------------------------------------------------------------------

void TChildForm1::PaintOverlay(QPainter& painter)
{
    const double s = Scale();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (image_) {
        // The overlay state is built afresh on every paint, and the one-shot floating-mark flag is
        // cleared once it has been read.
        TOverlayState state;
        state.Scale = s;
        state.Origin = ImageCtrl1->Origin();
        state.Mode = mouse_.Mode;
        state.LastMeasuredPoint = mouse_.HasLastMeasuredPoint ? &mouse_.LastMeasuredPoint : nullptr;
        state.HasEpipolarLine = mouse_.HasEpipolarLine;
        state.EpipolarStart = mouse_.EpipolarStart;
        state.EpipolarEnd = mouse_.EpipolarEnd;
        state.EpipolarCurve = &mouse_.EpipolarPoints;
        state.MarkPoint = mouse_.HasMarkPoint ? &mouse_.MarkPoint : nullptr;
        state.MarkStyle = mouse_.HasMarkPoint && mouse_.HasMarkStyle ? &mouse_.MarkStyle : nullptr;
        state.FiducialIndex = FiducialIndexOf(image_);
        state.FloatingMark = floatingMarkOnce_;
        floatingMarkOnce_ = false;
        painter.save();
        {
            TCanvas canvas(painter);
            DrawOverlay(canvas, *image_, state);
        }
        painter.restore();
    }
    // Each extra overlay runs only when it is set, inside save and restore, so its pen and brush
    // do not leak into the next drawing.
    for (const auto* overlay : {&ExtraOverlay, &ClickedPointOverlay})
        if (*overlay) {
            painter.save();
            (*overlay)(painter, s);
            painter.restore();
        }
    if (mouse_.BandShown) {
        QPen pen(Qt::white);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The band is normalised because it may have been dragged towards the top left.
        painter.drawRect(mouse_.Band.normalized());
    }
    painter.setPen(Qt::white);
    if (mouse_.ShowsCursorLine())
        painter.drawLine(mouse_.CursorLineAnchor, mouse_.CursorDisplay);
    for (const auto& line : mouse_.CursorLines)
        painter.drawLine(line.first, line.second);
    if (!mouse_.CursorBox.isNull()) {
        painter.setPen(ToQColor(mouse_.CursorBoxColor));
        painter.setBrush(Qt::NoBrush);
        // The cursor box is drawn in its own colour, with a dot at its centre.
        painter.drawRect(mouse_.CursorBox);
        painter.drawPoint(mouse_.CursorBox.center());
    }
}

// ---- keys and closing ------------------------------------------------------------------------------

void TChildForm1::keyReleaseEvent(QKeyEvent* event)
{
    // Keys act on release; the channel helper first returns a grey display to the record's
    // picture, and a Cancel there stops the channel.
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const TmcmImage* bitmap = DisplayedBitmap();
    const bool grey = bitmap && bitmap->ImageFormat() == IF_GREY8;
    auto channel = [&](int c) {
        if (grey && !Original1Click())
            return;
        ShowColorChannel(c);
    };
    switch (key) {
    case Qt::Key_Backspace:
        if (mouse_.HasEpipolarLine)
            CenterOnPoint((mouse_.EpipolarStartPixel.x() + mouse_.EpipolarEndPixel.x()) / 2,
                          (mouse_.EpipolarStartPixel.y() + mouse_.EpipolarEndPixel.y()) / 2);
        return;
    case Qt::Key_Escape:
        // The band is cleared only in band modes other than magnifying, but the floating mark is
        // stopped in every mode.
        if (IsBandMode(mouse_.Mode) && mouse_.Mode != TMeasureMode::ImageMagnifying) {
            mouse_.Band.setCoords(0, 0, -1, -1);
            mouse_.BandDrawn = mouse_.BandShown = false;
            Repaint();
        }
        StopFloatingMark();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A running floating mark takes the arrows; otherwise Left and Right switch images.
        if (mouse_.Mode == TMeasureMode::Measure3Dmark && StereoMouse && StereoMouse->KeyStep(key, event->modifiers()))
            return;
        if (key == Qt::Key_Left)
            ImageWindowHost().PreviousImage();
        else if (key == Qt::Key_Right)
            ImageWindowHost().NextImage();
        return;
    case Qt::Key_Insert:
        if (IsZoomWindowMode(mouse_.Mode))
            Zoom1Click();
        return;
    case Qt::Key_B: channel(6); return;
    case Qt::Key_G: channel(5); return;
    case Qt::Key_R:
    case Qt::Key_F3: channel(4); return;
    case Qt::Key_I: channel(2); return;
    case Qt::Key_O: Original1Click(); return;
    case Qt::Key_Plus: ZoomStep(+1, -1, -1); return;
    case Qt::Key_Minus:
        // Without the keypad modifier, Minus, Slash, 2, 7 and 9 fall through to the host's
        // shortcut handling; on the keypad 2, 7 and 9 pick blue, green and intensity.
        if (keypad) {
            ZoomStep(-1, -1, -1);
            return;
        }
        break;
    case Qt::Key_Slash:
        if (keypad) {
            Original1Click();
            return;
        }
        break;
    case Qt::Key_2:
        if (keypad) {
            channel(6);
            return;
        }
        break;
    case Qt::Key_7:
        if (keypad) {
            channel(5);
            return;
        }
        break;
    case Qt::Key_9:
        if (keypad) {
            channel(2);
            return;
        }
        break;
    case Qt::Key_F1:
        if (event->modifiers() & Qt::ControlModifier)
            ImageWindowHost().OpenTeachingDocument();
        else
            ImageWindowHost().ShowQuickHelp(ModeIndex(mouse_.Mode), QString());
        return;
    case Qt::Key_F4: ImageWindowHost().ToggleCursorLine(); return;
    case Qt::Key_F5: JumpToNearestPoint(event->modifiers() & Qt::ControlModifier); return;
    case Qt::Key_F9: Repaint(); return;
    case Qt::Key_C:
        if (event->modifiers() & Qt::ControlModifier) {
            ImageWindowHost().CopyImage();
            return;
        }
        break;
    default: break;
    }
    // Every key not handled above, and every non-keypad variant that broke out of the switch, goes
    // to the host.
    ImageWindowHost().HandleShortcutKey(key, event->modifiers());
}

void TChildForm1::closeEvent(QCloseEvent* event)
{
    // The drawing question is asked only once CanClose has agreed, and a Cancel there keeps the
    // window open.
    if (!CanClose() || !KeepDrawingBeforeClosing()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TChildForm1::KeepDrawingBeforeClosing()
{
    const TmcmImage* shown = DisplayedBitmap();
    // There is nothing to ask without a modified copy of this window's own or a record picture to
    // receive it.
    if (!ownBitmap_ || !shown || !shown->Modified() || !image_ || !image_->Picture)
        return true;
    // Mends a pencil drawing lost unasked: it lives only in this window's copy until it is transferred.
    const int answer = AskToTransferDrawing();
    // Yes and No both let the window go on; Cancel, or a failed transfer returned as mrCancel,
    // keeps it.
    return answer == mrYes || answer == mrNo;
}

int TChildForm1::AskToTransferDrawing()
{
    // Mends a colour picture turned grey at Return: a channel's copy would replace it, so No is the default.
    const int answer = ShowMessageBoxHelp(
        QStringLiteral("Transfer window image to bitmap?"), MessageKind::Confirmation,
        ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Cancel, MessageButton::Help}),
        ReturnAnswer(ShowsChannelCopy() ? QuestionYes::ReplacesOtherData : QuestionYes::KeepsRequestedWork),
        QStringLiteral("Bilder_Kontrastregler"));
    // A failed transfer is reported as Cancel, so the drawing is not given up; any answer other
    // than Yes or No, Help included, also counts as Cancel.
    if (answer == mrYes)
        return StoreDisplayedInRecord() ? mrYes : mrCancel;
    if (answer != mrNo)
        return mrCancel;
    // Mends a drawing dropped without a word: No keeps nothing of it, so the status bar says so.
    ImageWindowHost().ShowStatusText(2, QStringLiteral("Window drawing discarded"));
    return mrNo;
}

bool TChildForm1::StoreDisplayedInRecord()
{
    const TmcmImage* shown = DisplayedBitmap();
    if (!ownBitmap_ || !shown || !image_ || !image_->Picture)
        return false;
    auto copy = std::make_unique<TmcmImage>();
    if (!copy->Assign(*shown))
        return false;
    // The copy takes over the record's file format, compression and quality, so saving writes the
    // new pixels with the old file settings.
    copy->SetFileFormat(image_->Picture->FileFormat());
    copy->SetCompression(image_->Picture->Compression());
    copy->SetQuality(image_->Picture->Quality());
    image_->Picture->Assign(std::move(*copy));
    // The bitmap now differs from its file: saving must not skip it.
    image_->Picture->SetModified(true);
    image_->Modified = true;
    // The histogram is dropped because it described the old pixels.
    image_->HistogramValid = false;
    image_->Histogram.reset();
    // The window shows the record's picture again.
    ShowRecordPicture();
    return true;
}

void TChildForm1::CloseImageWindow()
{
    // The record has forgotten this window and frees its picture next.
    image_ = nullptr;
    // The window is hidden and deleted later from the event loop; because image_ is null by then,
    // the destructor leaves the record alone.
    ownBitmap_.reset();
    pyramid_.Clear();
    ImageCtrl1->SetPicture(nullptr);
    QWidget* frame = SubWindow() ? static_cast<QWidget*>(SubWindow()) : this;
    frame->hide();
    frame->deleteLater();
}

void TChildForm1::FreeImageWindow()
{
    image_ = nullptr;
    ImageCtrl1->SetPicture(nullptr);
    // Deleting the MDI frame also destroys this widget as its child; either way the destructor
    // runs at once, with image_ already null.
    if (QMdiSubWindow* sub = SubWindow())
        delete sub;
    else
        delete this;
}

void TChildForm1::ReadWindowPlace(TWindowBounds& place) const
{
    const QMdiSubWindow* sub = SubWindow();
    // The place as it stands, maximised or minimised too.
    const QRect frame = sub ? sub->geometry() : geometry();
    // Right and bottom are left + width and top + height: a frame at (10, 20) of 300 x 200 gives
    // (10, 20, 310, 220).
    place = TWindowBounds{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

TChildForm1* ImageWindowOf(const TImageRecord* image)
{
    // dynamic_cast yields null when the record's window is not a TChildForm1.
    return image ? dynamic_cast<TChildForm1*>(image->Window) : nullptr;
}
