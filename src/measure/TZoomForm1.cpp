/*
 * Shows a magnified cut of an image window's picture and lets the user pick a position under a
 * cross. ShowZoomAround cuts a square around a source pixel into view_ and keeps the unadjusted
 * cut in copy_. TZoomViewBox paints view_ scaled by View.Z and draws the cross. The arrow buttons,
 * their repeat timer, the arrow keys and factor changes all go through MoveZoomView, which cuts
 * again around a new centre. Brightness, contrast and channel keys always rebuild view_ from
 * copy_. A mouse release stores Result, sets Tag to 1 and accepts, and OpenZoomWindowFor returns
 * the pick only in that case.
 */
#include "TZoomForm1.h"
#include "FrameParts.h"

#include "ChildForm.h"
#include "Histograms.h"
#include "ImageMouse.h"
#include "ImageWindowHost.h"
#include "ModalRun.h"
#include "PixelAccess.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TmcmImage.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

// TColor holds red in its low byte, green in the next and blue in the third, so the default
// CrossColor 0x0000FF gives red 255.
QColor zoomQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The magnified view and the cross over it; the cross replaces the cursor.
class TZoomViewBox : public QWidget {
public:
    explicit TZoomViewBox(TZoomForm1& form) : QWidget(&form), form_(form)
    {
        setMouseTracking(true);
        setCursor(Qt::BlankCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const TmcmImage& view = form_.ViewImage();
        if (!view.IsEmpty()) {
            const double z = form_.View.Z;
            // The cut is drawn from the top-left corner at Z display pixels per picture pixel; any
            // part of the box it does not cover stays black.
            const QRectF target(0, 0, view.Width() * z, view.Height() * z);
            p.drawImage(target, view.Image(), QRectF(0, 0, view.Width(), view.Height()));
        }
        // A negative x means no cross, as showEvent sets it with (-1, -1) until the mouse first
        // moves over the box.
        if (form_.Cross.x() >= 0) {
            p.setPen(zoomQColor(form_.CrossColor));
            p.drawLine(form_.Cross.x(), 0, form_.Cross.x(), height());
            p.drawLine(0, form_.Cross.y(), width(), form_.Cross.y());
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override { form_.CrossMoved(event->position().toPoint()); }
    // The release, not the press, picks, and CrossClicked closes the dialog.
    void mouseReleaseEvent(QMouseEvent* event) override { form_.CrossClicked(event->position().toPoint()); }

private:
    TZoomForm1& form_;
};

QToolButton* zoomArrow(QWidget* parent, Qt::ArrowType arrow, const QRect& at)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRaise(true);  // flat
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(at);
    return b;
}

// The QPointer becomes null when the form is destroyed with its owner, so the provider in
// InstallZoomWindow can test it before use.
QPointer<TZoomForm1>& InstalledZoomForm()
{
    static QPointer<TZoomForm1> form;
    return form;
}

}  // namespace

TZoomForm1::TZoomForm1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      view_(std::make_unique<TmcmImage>()), copy_(std::make_unique<TmcmImage>())
{
    setObjectName(QStringLiteral("ZoomForm1"));
    setWindowTitle(QStringLiteral("Zoom"));
    // The 201x201 view box sits at (20, 20), and the four 21-pixel arrow strips frame it on each
    // side.
    setFixedSize(242, 241);
    ZoomImage = new TZoomViewBox(*this);
    ZoomImage->setObjectName(QStringLiteral("ZoomImage"));
    ZoomImage->setGeometry(20, 20, 201, 201);
    SpeedButton1 = zoomArrow(this, Qt::UpArrow, QRect(20, 0, 201, 21));
    SpeedButton2 = zoomArrow(this, Qt::DownArrow, QRect(20, 220, 201, 21));
    SpeedButton3 = zoomArrow(this, Qt::LeftArrow, QRect(0, 20, 21, 201));
    SpeedButton4 = zoomArrow(this, Qt::RightArrow, QRect(220, 20, 21, 201));
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    // Each tick steps as a click of the held button would (a click() would also release it).
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (HeldButton)
            arrowClicked(HeldButton);
    });
    // The pressed signal starts the 100 ms repeat and the released signal stops it. Because
    // clicked also fires at release, holding a button steps once per tick and once more when it is
    // let go.
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
        connect(b, &QToolButton::clicked, this, [this, b] { arrowClicked(b); });
        connect(b, &QToolButton::pressed, this, [this, b] {
            HeldButton = b;
            Timer1->start();
        });
        connect(b, &QToolButton::released, this, [this] {
            Timer1->stop();
            HeldButton = nullptr;
        });
    }
}

TZoomForm1::~TZoomForm1() = default;

void TZoomForm1::ShowZoomAround(const TmcmImage* source, int cx, int cy, QPoint screen)
{
    // Source and screen are stored even for an empty source, so that later moves and factor steps
    // use the same source.
    source_ = source;
    screen_ = screen;
    // Clearing first means an empty or missing source leaves a black box and no stale cut.
    view_->Clear();
    if (!source || source->IsEmpty())
        return;
    View = CutZoomView(ZoomImage->width(), Z, cx, cy, source->Width(), source->Height());
    // Z takes the factor CutZoomView settled on, which may differ from the requested one.
    Z = View.Z;
    // Picked starts at the cut's top-left source pixel. Result copies it, but only Tag says
    // whether a pick happened.
    SetImagePoint(0, 0, Picked, View.L, View.T);
    Result = Picked;
    CropImage(source, view_.get(), QRect(QPoint(View.L, View.T), QPoint(View.R, View.B)));
    // copy_ keeps the fresh unadjusted cut, so adjustments and channel views start again from the
    // new picture.
    copy_->Assign(*view_);
    move(screen.x() - width() / 2, screen.y() - height() / 2);
    ZoomImage->update();
}

void TZoomForm1::MoveZoomView(int dx, int dy)
{
    int cx = 0, cy = 0;
    // dx and dy are -1, 0 or +1 (from arrowClicked), with +1 meaning right or down. (0, 0) cuts
    // again around the same centre, which is how a new factor is applied.
    ZoomMoveCentre(View, dx, dy, width(), height(), cx, cy);
    // The inverse of the placement in ShowZoomAround, so that the form stays where it is.
    ShowZoomAround(source_, cx, cy, pos() + QPoint(width() / 2, height() / 2));
}

void TZoomForm1::UpdateZoomCaption()
{
    setWindowTitle(ZoomCaption(Z, ZoomViewText));
}

void TZoomForm1::showEvent(QShowEvent* event)
{
    // A minimize or restore keeps the current cross, pick state and adjustments. Every other show
    // resets them.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    Tag = 0;
    Cross = QPoint(-1, -1);
    copy_->Assign(*view_);
    ZoomBrightness = ZoomContrast = 0;
    UpdateZoomCaption();
    QDialog::showEvent(event);
}

void TZoomForm1::adjustView()
{
    // The adjustment is always made from copy_, so repeated steps never compound on an already
    // adjusted view.
    AdjustBrightnessContrast(nullptr, copy_.get(), view_.get(), ZoomBrightness, ZoomContrast);
}

void TZoomForm1::HandleZoomKey(int code, bool shift)
{
    const TZoomKey key = ZoomKeyOf(code);
    switch (key) {
    case TZoomKey::None: return;
    case TZoomKey::Cancel:
        // Tag 0 makes OpenZoomWindowFor return false.
        Tag = 0;
        reject();
        return;
    // The arrow keys click the buttons, so they step exactly as arrowClicked does for the mouse.
    case TZoomKey::Left: SpeedButton3->click(); break;
    case TZoomKey::Up: SpeedButton1->click(); break;
    case TZoomKey::Right: SpeedButton4->click(); break;
    case TZoomKey::Down: SpeedButton2->click(); break;
    case TZoomKey::Reset:
        ZoomBrightness = ZoomContrast = 0;
        adjustView();
        break;
    case TZoomKey::Brightness:
    case TZoomKey::Contrast:
        if (key == TZoomKey::Brightness)
            ZoomBrightness = StepZoomBrightness(ZoomBrightness, shift);
        else
            ZoomContrast = StepZoomContrast(ZoomContrast, shift);
        adjustView();
        // After an adjustment, the caption text goes back to the format name, replacing any
        // channel text.
        ZoomViewText = ZoomFormatName(copy_->ImageFormat());
        break;
    case TZoomKey::Blue:
    case TZoomKey::Green:
    case TZoomKey::Red:
    case TZoomKey::Intensity:
        // A channel the picture does not have leaves the view and its text.
        if (ConvertColorChannel(nullptr, copy_.get(), view_.get(), ZoomChannelOf(key)) == 0)
            ZoomViewText = ZoomChannelText(key);
        break;
    case TZoomKey::Original:
        view_->Assign(*copy_);
        ZoomViewText = ZoomFormatName(copy_->ImageFormat());
        break;
    case TZoomKey::FactorUp:
    case TZoomKey::FactorDown:
        Z = StepZoomFactor(Z, key == TZoomKey::FactorUp ? +1 : -1);
        MoveZoomView(0, 0);
        break;
    }
    UpdateZoomCaption();
    ZoomImage->update();
}

void TZoomForm1::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is passed on, so keypad keys can map to their own codes. Code 0 means the
    // key is not in the table, and QDialog handles it.
    const int code = ZoomKeyCode(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (code == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    HandleZoomKey(code, event->modifiers() & Qt::ShiftModifier);
}

void TZoomForm1::WheelTurned(int delta)
{
    // A delta of 0 counts as a step down.
    Z = StepZoomFactor(Z, delta <= 0 ? -1 : +1);
    MoveZoomView(0, 0);
    UpdateZoomCaption();  // after the cut, which adjusts the factor
}

void TZoomForm1::wheelEvent(QWheelEvent* event)
{
    WheelTurned(event->angleDelta().y());
    event->accept();
}

void TZoomForm1::arrowClicked(QToolButton* button)
{
    const int dx = button == SpeedButton4 ? 1 : button == SpeedButton3 ? -1 : 0;
    const int dy = button == SpeedButton2 ? 1 : button == SpeedButton1 ? -1 : 0;
    MoveZoomView(dx, dy);
}

TColor TZoomForm1::colourUnderCross(QPoint at) const
{
    // A view position maps to the cut pixel by dividing by the factor and flooring; at Z 4, the
    // point (10, 7) reads pixel (2, 1). Outside the cut, the colour is 0.
    const int px = static_cast<int>(std::floor(at.x() / View.Z));
    const int py = static_cast<int>(std::floor(at.y() / View.Z));
    if (view_->IsEmpty() || px < 0 || py < 0 || px >= view_->Width() || py >= view_->Height())
        return 0;
    return view_->Pixel(px, py);
}

void TZoomForm1::CrossMoved(QPoint at)
{
    Cross = at;
    ZoomImage->update();
    double x = 0.0, y = 0.0;
    // ZoomPick gives the source position under the cross, with the pixel correction applied.
    // Picked follows every move.
    ZoomPick(View, at.x(), at.y(), FunctionSettings.PixelCorrection, x, y);
    SetImagePoint(0, 0, Picked, x, y);
    const QString text = QString::number(at.x()) + QLatin1Char('/') + QString::number(at.y()) +
                         QStringLiteral("    ") + FloatToText(0, 1, x) + QLatin1Char('/') + FloatToText(0, 1, y);
    if (Readouts) {
        Readouts->ShowCursorStatus(text);
        // The window's pixel is the one under the cross; its reading is the pick as the window measures it.
        const double u = at.x() / View.Z + View.L, v = at.y() / View.Z + View.T;
        // Mends the read-out half a pixel beside the stored point where the window shifts the pick.
        const double shift = PickHalfPixelShift(Readouts->ClickPixelShift(), true, FunctionSettings.PixelCorrection);
        Readouts->TrackCursor(u * ReadoutScale, v * ReadoutScale, colourUnderCross(at), x - u + shift);
    } else {
        // With no read-outs attached, the text goes to status field 2 of the image window host.
        ImageWindowHost().ShowStatusText(2, text);
    }
}

void TZoomForm1::CrossClicked(QPoint at)
{
    // Moving first makes Result the position under the release, even when no mouse move came
    // before it.
    CrossMoved(at);
    Result = Picked;
    Tag = 1;
    accept();
}

bool OpenZoomWindowFor(TZoomForm1& form, TChildForm1& window, ImagePointRecord& picked)
{
    const TmcmImage* bitmap = window.DisplayedBitmap();
    // With no displayed picture, the dialog is not shown at all.
    if (!bitmap || bitmap->IsEmpty())
        return false;
    form.Z = InitialZoomFactor(LayoutSettings.ZoomFactor);
    form.CrossColor = LayoutSettings.CursorSymbol.Color;
    form.Readouts = &window.Mouse();
    form.ReadoutScale = window.Scale();
    form.ShowZoomAround(bitmap, window.Mouse().CursorPixel.x(), window.Mouse().CursorPixel.y(), QCursor::pos());
    RunModal(form);
    // Readouts points into the window's mouse handling, so it is cleared as soon as the modal run
    // ends.
    form.Readouts = nullptr;
    window.Repaint();
    if (form.Tag != 1)
        return false;
    picked = form.Result;
    return true;
}

void InstallZoomWindow(QWidget* owner)
{
    // A further call makes another form and points the provider at it; the earlier one stays a
    // child of its own owner.
    InstalledZoomForm() = new TZoomForm1(owner);
    SetZoomWindowProvider([](TChildForm1& window, ImagePointRecord& picked) {
        TZoomForm1* form = InstalledZoomForm();
        return form && OpenZoomWindowFor(*form, window, picked);
    });
}
