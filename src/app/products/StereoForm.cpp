/*
 * A stereo measuring window: it shows a model's left and right images in two overview views,
 * builds an anaglyph of them in a large zoomable, scrollable view, and lets the user move a
 * floating mark in object coordinates by modifier-drag or the wheel, then save or delete it as a
 * point of the current object. TStereoForm owns a TStereoState that both view classes read while
 * painting and that its handlers change; each change ends in RedrawMark, syncScrollBars or
 * UpdateStereoControls so the views, scroll bars and enabled controls follow. The anaglyph is
 * rebuilt when a parallax spin, a Display box or the anaglyph mode changes. A correlation-driven
 * height search (key C or keypad 3) tries heights around the mark and keeps the best Z. FormShow
 * runs once, on the first showing, and fills the lists and images the rest of the window relies
 * on.
 */
#include "StereoForm.h"
#include "FrameParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "AbortableProgress.h"
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CanvasDrawing.h"
#include "Correlation.h"
#include "FrameRegistry.h"
#include "GreyedReason.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoAnaglyph.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TmcmImage.h"
#include "Units.h"

namespace {

// Help keyword for the Help button and for the Help answer of the save and delete questions.
const QString kStereoHelpKeyword = QStringLiteral("Messen_Stereo");
// Page number handed to the shared options dialog through its "Tag" property by openOptions.
constexpr int kStereoOptionsPage = 17;
// Interval of Timer1, which flips the Measure button's caption between "Measure" and "Active"
// while measuring.
constexpr int kStereoBlinkMs = 500;
// How long the first pair of correlation windows stays on screen before the height search goes on.
constexpr int kStereoWindowsMs = 2000;

// The height search's own measuring-operator settings.
int stereoHeightSteps()
{
    // Number of height steps, passed as the step count to SearchBestHeight.
    return AlgorithmSettings.Corr_HeightSteps;
}

// A nonzero setting makes the search move the mark visibly at each height and draw the diagram
// afterwards.
bool stereoShowSearch()
{
    return AlgorithmSettings.Corr_ShowHeightSearch != 0;
}

// An empty hint leaves the tooltip unset; the button is owned by the given parent.
QToolButton* stereoToolButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QPushButton* stereoPushButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // Enter is the Save key of the window, never a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Formats a coordinate as a length in the layout's metric unit with the object decimals, as shown
// in the read-only X, Y and Z edits.
QString stereoCoordinate(double value)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                           false);
}

// The window of (2 hx + 1) x (2 hy + 1) pixels around the centre as a picture of its own.
QImage stereoWindowImage(const TmcmImage* picture, QPoint centre, int hx, int hy)
{
    // A null QImage comes back, which the anaglyph view skips because it tests isNull before
    // drawing.
    if (!picture || picture->IsEmpty())
        return {};
    // Example: centre (100, 50), hx 7, hy 5 gives the rectangle (93, 45) of 15 x 11 pixels; parts
    // outside the picture come back filled with zeros, as QImage::copy does.
    return picture->Image().copy(centre.x() - hx, centre.y() - hy, 2 * hx + 1, 2 * hy + 1);
}

}  // namespace

// ---- views -----------------------------------------------------------------------------------------

// A whole picture (or its reduced copy) fitted into the view, with the mark, the object points and
// the spot of the last click.
class TStereoSmallView : public QWidget {
public:
    // right selects which side's projection and which mark colour the view uses.
    TStereoSmallView(bool right, TStereoForm& form, QWidget* parent) : QWidget(parent), right_(right), form_(form)
    {
        // Same 160 x 120 floor as the fallback size used when LoadModelImages fits a reduced copy.
        setMinimumSize(160, 120);
    }

    // shown may be a reduced copy while full is the original size, so Scale and ToPixel work in
    // original-image pixels; clearing the cache forces one rescale and the old click spot is
    // dropped.
    void SetPicture(const TmcmImage* shown, QSize full)
    {
        shown_ = shown;
        full_ = full;
        scaled_ = QImage();
        spot_.reset();
        update();
    }
    bool HasPicture() const { return shown_ && !shown_->IsEmpty(); }

    // View pixels per image pixel, and the picture's place in the view.
    double Scale() const
    {
        // Zero without a picture, which makes ToPixel return the origin. Example: full 4000 x 3000
        // in a 400 x 400 view gives min(0.1, 0.133) = 0.1.
        if (!HasPicture() || full_.isEmpty())
            return 0.0;
        return std::min(double(width()) / full_.width(), double(height()) / full_.height());
    }
    QPointF ToPixel(QPointF view) const { return Scale() > 0 ? view / Scale() : QPointF(); }
    QPointF ToView(QPointF pixel) const { return pixel * Scale(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!HasPicture())
            return;
        const double s = Scale();
        // Scaled once per size: a picture of ten million pixels is not resampled on every paint.
        const QSize size(std::max(1, int(full_.width() * s)), std::max(1, int(full_.height() * s)));
        // The cache is checked by size only; SetPicture clears it so a new picture of the same
        // size is still rescaled.
        if (scaled_.size() != size)
            scaled_ = shown_->Image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint(0, 0), scaled_);
        TCanvas canvas(painter);
        // Each object point is drawn only where ProjectMark reports the point as lying on this
        // view's side.
        if (TCoordinateListXYZ* points = CurrentObject ? CurrentObject->Points.get() : nullptr;
            points && LayoutSettings.ObjectPoint.Show) {
            for (const ObjectPointRecord& p : points->Points) {
                QPointF l, r;
                bool lOk = false, rOk = false;
                ProjectMark(form_.State, p, l, r, lOk, rOk);
                if (right_ ? rOk : lOk)
                    DrawLabelledSymbol(canvas, RoundToPoint(ToView(right_ ? r : l)), LayoutSettings.ObjectPoint,
                                       QString::number(p.PointNumber), false);
            }
        }
        // The mark uses the cursor symbol in MarkColor1 on the left view and MarkColor2 on the
        // right.
        if (form_.State.Mark.Active) {
            QPointF l, r;
            bool lOk = false, rOk = false;
            ProjectMark(form_.State, form_.State.Mark.Point, l, r, lOk, rOk);
            if (right_ ? rOk : lOk) {
                PointStyleRecord style = LayoutSettings.CursorSymbol;
                style.Color = right_ ? form_.State.Mark.Colors.MarkColor2 : form_.State.Mark.Colors.MarkColor1;
                DrawLabelledSymbol(canvas, RoundToPoint(ToView(right_ ? r : l)), style,
                                   QString::number(form_.State.Mark.Point.PointNumber), false);
            }
        }
        // Yellow cross with arms of 5 pixels each way at the last clicked spot.
        if (spot_) {
            const QPoint at = RoundToPoint(ToView(*spot_));
            painter.setPen(Qt::yellow);
            painter.drawLine(at - QPoint(5, 0), at + QPoint(5, 0));
            painter.drawLine(at - QPoint(0, 5), at + QPoint(0, 5));
        }
    }

    // The spot is stored in original-image pixels, so it stays right after a resize; the form then
    // scrolls the anaglyph there.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !HasPicture())
            return;
        spot_ = ToPixel(event->position());
        form_.SmallViewClick(right_, *spot_);
        update();
    }

private:
    bool right_;
    TStereoForm& form_;
    // Points into the image record's picture or the form's reduced copy; the view never deletes
    // it.
    const TmcmImage* shown_ = nullptr;
    // Size of the original picture, which sets the scale even when shown_ is a reduced copy.
    QSize full_;
    QImage scaled_;
    std::optional<QPointF> spot_;
};

// The anaglyph at the window's zoom and scroll offsets, the object points and the mark at their left
// and right positions, the correlation windows and the diagram of a height search.
class TStereoAnaglyphView : public QWidget {
public:
    // Mouse tracking delivers moves without a pressed button, which the modifier-drag of the mark
    // needs.
    TStereoAnaglyphView(TStereoForm& form, QWidget* parent) : QWidget(parent), form_(form)
    {
        setMouseTracking(true);
        setMinimumSize(320, 240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A click takes the keys away from the edits, so that +, - and C reach the window again.
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    // Scroll offsets are clamped to the new size before the controls and scroll bars are brought
    // up to date.
    void resizeEvent(QResizeEvent*) override
    {
        form_.State.View = size();
        ClampStereoScroll(form_.State);
        form_.UpdateStereoControls();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const TStereoState& s = form_.State;
        if (form_.Anaglyph && !form_.Anaglyph->IsEmpty()) {
            const QImage& image = form_.Anaglyph->Image();
            // Only the visible part is drawn.
            const QRectF source(-s.Scroll.x() / s.Zoom, -s.Scroll.y() / s.Zoom, width() / s.Zoom, height() / s.Zoom);
            // Example: Scroll (-200, -100), Zoom 2 and an 800 x 600 view give the source (100, 50,
            // 400, 300) and the target (0, 0, 800, 600).
            const QRectF clipped = source.intersected(QRectF(image.rect()));
            if (!clipped.isEmpty()) {
                const QRectF target((clipped.left() * s.Zoom) + s.Scroll.x(), (clipped.top() * s.Zoom) + s.Scroll.y(),
                                    clipped.width() * s.Zoom, clipped.height() * s.Zoom);
                painter.drawImage(target, image, clipped);
            }
        }
        TCanvas canvas(painter);
        // Object points are drawn twice, at their left and their right positions, and only once an
        // anaglyph exists.
        if (TCoordinateListXYZ* points = CurrentObject ? CurrentObject->Points.get() : nullptr;
            points && LayoutSettings.ObjectPoint.Show && form_.Anaglyph) {
            for (const ObjectPointRecord& p : points->Points) {
                QPointF l, r;
                bool lOk = false, rOk = false;
                ProjectMark(s, p, l, r, lOk, rOk);
                const QString number = QString::number(p.PointNumber);
                if (lOk)
                    DrawLabelledSymbol(canvas, RoundToPoint(StereoPixelToView(s, l, false)), LayoutSettings.ObjectPoint,
                                       number, false);
                if (rOk)
                    DrawLabelledSymbol(canvas, RoundToPoint(StereoPixelToView(s, r, true)), LayoutSettings.ObjectPoint,
                                       number, false);
            }
        }
        // The mark needs both images, since its projection uses both orientations.
        if (s.Mark.Active && s.Left && s.Right)
            drawMark(canvas);
        // The left and right correlation windows of a running height search are drawn side by side
        // near the top left corner.
        for (int k = 0; k < 2; ++k)
            if (!form_.SearchWindows[k].isNull())
                painter.drawImage(QPoint(100 * k, 10), form_.SearchWindows[k]);
        if (form_.Diagram)
            drawDiagram(painter, *form_.Diagram);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        form_.AnaglyphMove(event->position().toPoint(), event->modifiers());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            form_.AnaglyphClick(event->position().toPoint());
    }

private:
    // The mean colour of the anaglyph around a view position, inverted: a mark that shows on any
    // background.
    TColor invertedMean(QPoint view, int size) const
    {
        // Averages over the (2 size + 1) squared view pixels around the position, mapped back to
        // anaglyph pixels; with size 1 that is up to 9 samples.
        const TStereoState& s = form_.State;
        const QImage& image = form_.Anaglyph->Image();
        long long r = 0, g = 0, b = 0, n = 0;
        for (int dy = -size; dy <= size; ++dy)
            for (int dx = -size; dx <= size; ++dx) {
                // In doubles: a mark far off the view must not overflow on its way to a pixel.
                const double px = std::trunc((double(view.x()) + dx - s.Scroll.x()) / s.Zoom);
                const double py = std::trunc((double(view.y()) + dy - s.Scroll.y()) / s.Zoom);
                if (!(px >= 0 && px < image.width() && py >= 0 && py < image.height()))
                    continue;
                const QRgb c = image.pixel(int(px), int(py));
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
                ++n;
            }
        // No sample inside the anaglyph gives white.
        if (n == 0)
            return 0xFFFFFF;
        // Packs red in the low byte and blue at bit 16 before inverting.
        return InvertColor(TColor(r / n) | TColor(g / n) << 8 | TColor(b / n) << 16);
    }

    // Draws the mark at both its left and right anaglyph positions, skipping a side ProjectMark
    // rejects.
    void drawMark(TCanvas& canvas)
    {
        const TStereoState& s = form_.State;
        QPointF l, r;
        bool lOk = false, rOk = false;
        ProjectMark(s, s.Mark.Point, l, r, lOk, rOk);
        const QString number = QString::number(s.Mark.Point.PointNumber);
        for (int side = 0; side < 2; ++side) {
            if (side == 0 ? !lOk : !rOk)
                continue;
            const QPoint at = RoundToPoint(StereoPixelToView(s, side == 0 ? l : r, side == 1));
            PointStyleRecord style = LayoutSettings.CursorSymbol;
            // Mode value 3 in the low seven bits picks the inverted mean of the background as
            // colour, sampled over at least one pixel around the mark.
            if ((s.Mark.Colors.MarkColorMode & 0x7F) == 3 && form_.Anaglyph)
                style.Color = invertedMean(at, std::max(1, style.Size));
            else
                style.Color = side == 0 ? s.Mark.Colors.MarkColor1 : s.Mark.Colors.MarkColor2;
            DrawLabelledSymbol(canvas, at, style, number, false);
        }
    }

    // The diagram's points are used as view coordinates: white axes, red curve, green threshold
    // line and, only when a best height was found, a blue line there.
    static void drawDiagram(QPainter& painter, const StereoHeightDiagram& d)
    {
        painter.setPen(Qt::white);
        painter.drawLine(d.AxisXFrom, d.AxisXTo);
        painter.drawLine(d.AxisYFrom, d.AxisYTo);
        painter.setPen(Qt::red);
        if (!d.Curve.empty())
            painter.drawPolyline(d.Curve.data(), static_cast<int>(d.Curve.size()));
        painter.setPen(Qt::green);
        painter.drawLine(d.ThresholdFrom, d.ThresholdTo);
        if (d.HasBest) {
            painter.setPen(Qt::blue);
            painter.drawLine(d.BestFrom, d.BestTo);
        }
    }

    TStereoForm& form_;
};

// ---- the window --------------------------------------------------------------------------------------

// Progress of an anaglyph build in the window's own bar; large builds also offer the wait note's abort.
class TStereoProgress : public TevoServices {
public:
    // Holds a reference to the form's bar, so it must not outlive the form; the bar's range is 0
    // to 100.
    explicit TStereoProgress(QProgressBar& bar) : bar_(bar) {}
    // Starts from zero so a new build does not show the end of the previous one.
    void ShowProgressBar() override
    {
        bar_.setValue(0);
        bar_.show();
    }
    void SetProgressPosition(int position) override { bar_.setValue(position); }
    void HideProgressBar() override { bar_.hide(); }

private:
    QProgressBar& bar_;
};

// Builds the top row, the side column with the two overview views and the coordinate box, the
// anaglyph grid with its scroll bars and the status bar, then wires all signals, sets up the mark
// and maximises the window.
TStereoForm::TStereoForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Stereo"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Stereo model"), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setMinimumWidth(160);
    top->addWidget(ComboBox1);
    BitBtn3 = stereoPushButton(QStringLiteral("Load"), this);
    BitBtn1 = stereoPushButton(QStringLiteral("Options"), this);
    BitBtn4 = stereoPushButton(QStringLiteral("Help"), this);
    ZoomInButton = stereoToolButton(QStringLiteral("+"), QStringLiteral("Zoom in"), this);
    ZoomOutButton = stereoToolButton(QStringLiteral("-"), QStringLiteral("Zoom out"), this);
    // Without "; right mouse click: all images": no right click does that, and the hint must not promise it.
    SpeedButton4 = stereoToolButton(QStringLiteral("100%"), QStringLiteral("Zoom image to 100%"), this);
    BitBtn5 = stereoToolButton(QStringLiteral("Center"), QStringLiteral("Center"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn3, BitBtn1, BitBtn4, ZoomInButton, ZoomOutButton,
                                                      SpeedButton4, BitBtn5})
        top->addWidget(w);
    // A tool button labelled "px" whose click resets the x-parallax spin to zero.
    Label3 = stereoToolButton(QStringLiteral("px"), QStringLiteral("Reset"), this);
    mcmIntSpin3 = new QSpinBox(this);
    mcmIntSpin3->setToolTip(QStringLiteral("Adjust x-parallax (horizontal)"));
    Label4 = stereoToolButton(QStringLiteral("py"), QStringLiteral("Reset"), this);
    mcmIntSpin2 = new QSpinBox(this);
    mcmIntSpin2->setToolTip(QStringLiteral("Adjust y-parallax (vertical)"));
    for (QSpinBox* spin : {mcmIntSpin3, mcmIntSpin2}) {
        // A range of plus or minus 100000 pixels for each parallax adjustment.
        spin->setRange(-100000, 100000);
        spin->installEventFilter(this);  // Enter's release, which a spin box keeps to itself
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, mcmIntSpin3, Label4, mcmIntSpin2})
        top->addWidget(w);
    top->addStretch();
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* side = new QVBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Left image"), this);
    GroupBox2 = new QGroupBox(QStringLiteral("Right image"), this);
    // PaintBox2 is the left overview and PaintBox3 the right one.
    PaintBox2 = new TStereoSmallView(false, *this, GroupBox1);
    PaintBox3 = new TStereoSmallView(true, *this, GroupBox2);
    CheckBox1 = new QCheckBox(QStringLiteral("Display"), GroupBox1);
    CheckBox2 = new QCheckBox(QStringLiteral("Display"), GroupBox2);
    // Both Display boxes start checked; their states are passed to BuildStereoAnaglyph on every
    // build.
    for (auto [group, view, check] : {std::tuple{GroupBox1, PaintBox2, CheckBox1}, std::tuple{GroupBox2, PaintBox3, CheckBox2}}) {
        auto* l = new QVBoxLayout(group);
        l->addWidget(view);
        check->setChecked(true);
        l->addWidget(check);
        side->addWidget(group);
    }

    auto* coordinates = new QGroupBox(QStringLiteral("Coordinates"), this);
    auto* grid = new QGridLayout(coordinates);
    grid->addWidget(new QLabel(QStringLiteral("Object"), coordinates), 0, 0);
    ComboBox2 = new QComboBox(coordinates);
    grid->addWidget(ComboBox2, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Pt.No."), coordinates), 1, 0);
    EditNumber = new QLineEdit(QStringLiteral("1"), coordinates);
    // Accepts 1 up to INT_MAX; SavePoint still rechecks what stands when saving.
    EditNumber->setValidator(new QIntValidator(1, 2147483647, EditNumber));
    grid->addWidget(EditNumber, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Code"), coordinates), 1, 2);
    // No validator here: SavePoint drops the save when the code is not an integer.
    EditCode = new QLineEdit(QStringLiteral("0"), coordinates);
    grid->addWidget(EditCode, 1, 3);
    AxisX = stereoToolButton(QStringLiteral("X"), QString(), coordinates);
    AxisY = stereoToolButton(QStringLiteral("Y"), QString(), coordinates);
    AxisZ = stereoToolButton(QStringLiteral("Z"), QString(), coordinates);
    EditX = new QLineEdit(coordinates);
    EditY = new QLineEdit(coordinates);
    EditZ = new QLineEdit(coordinates);
    int row = 2;
    // The axis buttons are checkable, and the edits are read-only and show the mark's coordinates.
    for (auto [axis, edit] : {std::pair{AxisX, EditX}, std::pair{AxisY, EditY}, std::pair{AxisZ, EditZ}}) {
        axis->setCheckable(true);
        edit->setReadOnly(true);
        grid->addWidget(axis, row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
    }
    // Z starts down.
    AxisZ->setChecked(true);
    auto* navigation = new QHBoxLayout;
    ButtonNextFree = stereoToolButton(QStringLiteral("#"), QStringLiteral("Next free point number"), coordinates);
    sbFirst = stereoToolButton(QStringLiteral("|<"), QStringLiteral("First point"), coordinates);
    sbPrevious = stereoToolButton(QStringLiteral("<"), QStringLiteral("Previous point"), coordinates);
    sbNext = stereoToolButton(QStringLiteral(">"), QStringLiteral("Next point"), coordinates);
    sbLast = stereoToolButton(QStringLiteral(">|"), QStringLiteral("Last point"), coordinates);
    spGotoPoint = stereoToolButton(QStringLiteral("Go"), QStringLiteral("Goto point"), coordinates);
    spDeletePoint = stereoToolButton(QStringLiteral("Del"), QStringLiteral("Delete point"), coordinates);
    for (QToolButton* b : {ButtonNextFree, sbFirst, sbPrevious, sbNext, sbLast, spGotoPoint, spDeletePoint})
        navigation->addWidget(b);
    grid->addLayout(navigation, row++, 0, 1, 4);
    ButtonMeasure = stereoPushButton(QStringLiteral("Measure"), coordinates);
    // Checkable, so its toggled signal switches measuring on and off through SetMeasuring.
    ButtonMeasure->setCheckable(true);
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    SaveBitBtn = stereoPushButton(QStringLiteral("Save"), coordinates);
    grid->addWidget(ButtonMeasure, row, 0, 1, 2);
    grid->addWidget(SaveBitBtn, row, 2, 1, 2);
    side->addWidget(coordinates);
    side->addStretch();
    middle->addLayout(side);

    auto* anaglyph = new QGridLayout;
    PaintBox1 = new TStereoAnaglyphView(*this, this);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar2 = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        bar->setPageStep(50);
        // Empty ranges until an anaglyph exists and syncScrollBars sets them.
        bar->setRange(0, 0);
    }
    anaglyph->addWidget(PaintBox1, 0, 0);
    anaglyph->addWidget(ScrollBar2, 0, 1);
    anaglyph->addWidget(ScrollBar1, 1, 0);
    middle->addLayout(anaglyph, 1);
    layout->addLayout(middle, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Panel 0 shows the pointer text, panel 1 (stretching) the zoom or the pointer coordinates,
    // panel 2 the mark step or the height search result.
    for (int i = 0; i < 3; ++i) {
        Panel[i] = new QLabel(status);
        Panel[i]->setMinimumWidth(i == 2 ? 120 : 300);
        status->addWidget(Panel[i], i == 1 ? 1 : 0);
    }
    // Hidden until a build shows it through TStereoProgress.
    ProgressBar1 = new QProgressBar(status);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    status->addPermanentWidget(ProgressBar1);
    layout->addWidget(status);

    // Not started here; SetMeasuring starts and stops it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(kStereoBlinkMs);

    // The mark: point 1 at the origin, step 1, colours from the layout.
    SetObjectPoint(1, State.Mark.Point, 0, 0, 0);
    State.Mark.Saved = State.Mark.Point;
    // The mark colours follow the layout's stereo mark mode; openOptions rereads them after a
    // change.
    SetFloatingMarkColor(State.Mark.Colors, LayoutSettings.StereoMarkMode);

    connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
        // Guards against -1 and an index beyond the model list.
        if (index < 0 || index >= ProjectModels.Count())
            return;
        CurrentModel = ProjectModels.Object(index);
        LoadModelImages();
        UpdateStereoControls();
    });
    // Choosing an object moves the mark to its first point.
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= ProjectObjects.Count())
            return;
        CurrentObject = ProjectObjects.Object(index);
        Navigate(StereoNavigation::First);
        repaintViews();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { LoadAnaglyph(); });
    // Unchecking either Display box rebuilds the anaglyph without that image.
    for (QCheckBox* box : {CheckBox1, CheckBox2})
        connect(box, &QCheckBox::clicked, this, [this] { LoadAnaglyph(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { openOptions(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { openHelp(); });
    // Each click doubles or halves the zoom; SetStereoZoom decides whether the new value is taken.
    connect(ZoomInButton, &QToolButton::clicked, this, [this] { SetZoom(State.Zoom * 2); });
    connect(ZoomOutButton, &QToolButton::clicked, this, [this] { SetZoom(State.Zoom * 0.5); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SetZoom(1.0); });
    connect(BitBtn5, &QToolButton::clicked, this, [this] {
        CentreOnMark();
        repaintViews();
    });
    // Every spin change rebuilds the anaglyph; LoadModelImages blocks these signals while it
    // zeroes the spins.
    connect(mcmIntSpin3, &QSpinBox::valueChanged, this, [this] { applyParallax(); });
    connect(mcmIntSpin2, &QSpinBox::valueChanged, this, [this] { applyParallax(); });
    // Setting zero fires valueChanged, which rebuilds through applyParallax.
    connect(Label3, &QToolButton::clicked, this, [this] { mcmIntSpin3->setValue(0); });
    connect(Label4, &QToolButton::clicked, this, [this] { mcmIntSpin2->setValue(0); });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int value) {
        // Bar value v means a scroll offset of -v: value 120 puts the picture 120 view pixels to
        // the left.
        State.Scroll.setX(-value);
        RedrawMark();
    });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int value) {
        State.Scroll.setY(-value);
        RedrawMark();
    });
    // One axis button or none is down.
    for (QToolButton* axis : {AxisX, AxisY, AxisZ})
        connect(axis, &QToolButton::toggled, this, [this, axis](bool down) {
            if (down)
                for (QToolButton* other : {AxisX, AxisY, AxisZ})
                    if (other != axis)
                        other->setChecked(false);
            // None when all three buttons are up.
            State.Axis = AxisX->isChecked()   ? StereoAxis::X
                         : AxisY->isChecked() ? StereoAxis::Y
                         : AxisZ->isChecked() ? StereoAxis::Z
                                              : StereoAxis::None;
        });
    connect(sbFirst, &QToolButton::clicked, this, [this] { Navigate(StereoNavigation::First); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { Navigate(StereoNavigation::Previous); });
    connect(sbNext, &QToolButton::clicked, this, [this] { Navigate(StereoNavigation::Next); });
    connect(sbLast, &QToolButton::clicked, this, [this] { Navigate(StereoNavigation::Last); });
    connect(spGotoPoint, &QToolButton::clicked, this, [this] { GotoPoint(); });
    connect(spDeletePoint, &QToolButton::clicked, this, [this] { DeletePoint(); });
    connect(ButtonNextFree, &QToolButton::clicked, this, [this] { NextFreeNumber(); });
    connect(ButtonMeasure, &QPushButton::toggled, this, [this](bool down) { SetMeasuring(down); });
    connect(SaveBitBtn, &QPushButton::clicked, this, [this] { SavePoint(); });
    // Enter after typing the number or the code saves as well: the edits keep the key's release to
    // themselves.
    for (QLineEdit* edit : {EditNumber, EditCode})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            // The enabled check keeps Enter from saving without a current object.
            if (SaveBitBtn->isEnabled())
                SavePoint();
        });
    connect(Timer1, &QTimer::timeout, this, [this] {
        // Each tick flips the caption, so it blinks at twice kStereoBlinkMs per cycle.
        ButtonMeasure->setText(ButtonMeasure->text() == QLatin1String("Measure") ? QStringLiteral("Active")
                                                                                 : QStringLiteral("Measure"));
    });

    // Maximised. A display without a window manager shows the window at its normal place, which is
    // therefore the screen's whole available area as well.
    if (const QRect area = AvailableScreenArea(parent ? parent : this); !area.isEmpty())
        setGeometry(area);
    else
        resize(1200, 800);
    // Also asks for the maximised state, on top of the geometry set above.
    setWindowState(windowState() | Qt::WindowMaximized);
    UpdateStereoControls();
}

// The anaglyph and the reduced copies are released by their owning pointers.
TStereoForm::~TStereoForm() = default;

void TStereoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Minimising and restoring do not count as a first showing.
    if (IsMinimizeOrRestore(event))
        return;
    // FormShow runs only once per form.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TStereoForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only when the window becomes a normal one again, not on maximise, minimise or full screen.
    if (event->type() == QEvent::WindowStateChange && isVisible() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        // After the state has settled: the frame's margins are known then.
        QTimer::singleShot(0, this, [this] { KeepOnScreen(*this); });
}

// Fills both lists from the project, selecting the current model and object or nothing (-1),
// resets zoom and reduction to 1, drops any anaglyph, then loads the model images and moves the
// mark to the object's first point.
void TStereoForm::FormShow()
{
    shown_ = true;
    ComboBox1->clear();
    for (int i = 0; i < ProjectModels.Count(); ++i)
        ComboBox1->addItem(ProjectModels.Key(i));
    ComboBox1->setCurrentIndex(CurrentModel ? ProjectModels.IndexOfObject(CurrentModel) : -1);
    ComboBox2->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ComboBox2->addItem(ProjectObjects.Key(i));
    ComboBox2->setCurrentIndex(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1);
    State.Zoom = 1.0;
    State.Reduction = 1.0;
    State.View = PaintBox1->size();
    // The old anaglyph is gone; the user must press Load for a new one.
    Anaglyph.reset();
    State.Picture = QSize();
    SetZoom(1.0);
    LoadModelImages();
    Navigate(StereoNavigation::First);
    UpdateStereoControls();
}

// Null also for an object with no points, so navigation, goto, next free number and delete do
// nothing then.
TCoordinateListXYZ* TStereoForm::objectPoints() const
{
    return CurrentObject && CurrentObject->Points && CurrentObject->Points->Count > 0 ? CurrentObject->Points.get()
                                                                                      : nullptr;
}

void TStereoForm::LoadModelImages()
{
    // Both sides come from the current model; without both images nothing else is loaded.
    State.Left = CurrentModel ? CurrentModel->LeftImage : nullptr;
    State.Right = CurrentModel ? CurrentModel->RightImage : nullptr;
    if (!State.Left || !State.Right)
        return;
    TImageRecord* images[2] = {State.Left, State.Right};
    TStereoSmallView* views[2] = {PaintBox2, PaintBox3};
    QGroupBox* groups[2] = {GroupBox1, GroupBox2};
    const QString captions[2] = {QStringLiteral("Left image: "), QStringLiteral("Right image: ")};
    for (int k = 0; k < 2; ++k) {
        TImageRecord& image = *images[k];
        // Pictures are loaded on first use only.
        if (!image.Picture || image.Picture->IsEmpty())
            LoadImagePicture(image);
        reduced_[k].reset();
        const TmcmImage* picture = image.Picture.get();
        const TmcmImage* shown = picture;
        // A picture too large to show as it is gets a reduced copy fitted to the view, at least
        // 160 x 120; the original size still goes to the view so clicks map to original pixels.
        if (picture && !picture->IsEmpty() && !StereoViewShowsAsIs(picture->Width(), picture->Height())) {
            QRect fit;
            FitRectToAspect(QPoint(0, 0), std::max(views[k]->width(), 160), std::max(views[k]->height(), 120),
                            picture->Width(), picture->Height(), fit);
            reduced_[k] = ResizeImage(picture, fit.width(), fit.height());
            shown = reduced_[k].get();
        }
        views[k]->SetPicture(shown, picture ? QSize(picture->Width(), picture->Height()) : QSize());
        groups[k]->setTitle(captions[k] + FileNameOnly(image.ImageFile));
    }
    TCoordinateListXYZ* points = objectPoints();
    // The expected parallax comes from the two orientations and the object's points, which may be
    // null.
    State.ExpectedParallax = ComputeExpectedParallax(State.Left->Orientation, State.Right->Orientation, points);
    for (QSpinBox* spin : {mcmIntSpin3, mcmIntSpin2}) {
        // Blocked so that zeroing the spins does not rebuild the anaglyph from here.
        const QSignalBlocker block(spin);
        spin->setValue(0);
    }
    State.Parallax = StereoParallaxFromSpins(State.ExpectedParallax, 0, 0);
    // The mark's step, shown with four decimals in the right-hand panel.
    State.Mark.Step = ComputeMarkStep(State.Left, points, State.ScaleNumber);
    Panel[2]->setText(QString::number(State.Mark.Step, 'f', 4));
    repaintViews();
}

// Returns false when an image is missing, the user refuses the reduction, the build is aborted or
// the build fails; in each of these cases the previous anaglyph stays.
bool TStereoForm::LoadAnaglyph()
{
    if (!State.Left || !State.Right || !State.Left->Picture || !State.Right->Picture ||
        State.Left->Picture->IsEmpty() || State.Right->Picture->IsEmpty())
        return false;
    const TmcmImage& left = *State.Left->Picture;
    // Reduction factor from the left picture's size; 1 means full resolution.
    const int n = StereoReductionFactor(left.Width(), left.Height());
    if (n > 1 && ShowMessageBox(QStringLiteral("Image too large, resolution will be reduced"),
                                MessageKind::Confirmation, ButtonSet({MessageButton::OK, MessageButton::Abort})) != mrOK)
        return false;
    std::unique_ptr<TmcmImage> built;
    int status = 0;
    {
        // Wait cursor and progress bar are undone in this block before any message is shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TStereoProgress bar(*ProgressBar1);
        if (n > 1) {
            // A reduced build runs long: the wait note offers to stop it.
            TAbortableProgress progress(bar, QStringLiteral("Anaglyph"));
            status = BuildStereoAnaglyph(State.Left->Picture.get(), State.Right->Picture.get(), State.Parallax, n,
                                         CheckBox1->isChecked(), CheckBox2->isChecked(), built, &progress,
                                         &progress.Abort);
        } else {
            status = BuildStereoAnaglyph(State.Left->Picture.get(), State.Right->Picture.get(), State.Parallax, n,
                                         CheckBox1->isChecked(), CheckBox2->isChecked(), built, &bar);
        }
        ProgressBar1->hide();
        QApplication::restoreOverrideCursor();
    }
    // A nonzero status or a missing result counts as failure.
    if (status != 0 || !built) {
        // An aborted or failed build keeps the previous view.
        if (status != Status::Cancelled)
            ShowMessageBox(StereoAnaglyphStatusText(status), MessageKind::Error, ButtonSet({MessageButton::OK}));
        return false;
    }
    Anaglyph = std::move(built);
    // Example: factor 2 gives a reduction of 0.5; the scroll goes back to the picture's top left
    // corner.
    State.Reduction = 1.0 / n;
    State.Picture = QSize(Anaglyph->Width(), Anaglyph->Height());
    State.View = PaintBox1->size();
    State.Scroll = QPoint(0, 0);
    Panel[1]->setText(StereoZoomText(State.Reduction, State.Zoom));
    syncScrollBars();
    RedrawMark();
    UpdateStereoControls();
    return true;
}

// Rebuilds the anaglyph with the expected parallax plus the two spin adjustments.
void TStereoForm::applyParallax()
{
    State.Parallax = StereoParallaxFromSpins(State.ExpectedParallax, mcmIntSpin3->value(), mcmIntSpin2->value());
    LoadAnaglyph();
}

void TStereoForm::syncScrollBars()
{
    // Ranges of the zoomed picture: the picture's own size cut off part of a zoomed-in one and scrolled past a zoomed-out one.
    const int maxX = std::max(0, static_cast<int>(State.Picture.width() * State.Zoom) - State.View.width());
    const int maxY = std::max(0, static_cast<int>(State.Picture.height() * State.Zoom) - State.View.height());
    // Blocked so setting range and value does not run the valueChanged handlers and redraw again.
    const QSignalBlocker blockX(ScrollBar1), blockY(ScrollBar2);
    ScrollBar1->setRange(0, maxX);
    ScrollBar2->setRange(0, maxY);
    ScrollBar1->setValue(-State.Scroll.x());
    ScrollBar2->setValue(-State.Scroll.y());
}

void TStereoForm::repaintViews()
{
    PaintBox1->update();
    PaintBox2->update();
    PaintBox3->update();
}

void TStereoForm::RedrawMark()
{
    // LastMouse is set to the mark's left view position so the next drag moves it relative to
    // where it is drawn.
    if (State.Left && State.Right && State.Mark.Active) {
        QPointF l, r;
        bool lOk = false, rOk = false;
        // The mark's drawn place: the unreduced one lay elsewhere on a reduced anaglyph and sent the next Shift-drag the wrong way.
        if (ProjectMark(State, State.Mark.Point, l, r, lOk, rOk) && lOk)
            State.LastMouse = RoundToPoint(StereoPixelToView(State, l, false));
    }
    repaintViews();
}

void TStereoForm::SetZoom(double zoom)
{
    State.View = PaintBox1->size();
    // A refused zoom changes nothing, not even the panels.
    if (!SetStereoZoom(State, zoom))
        return;
    Panel[1]->setText(StereoZoomText(State.Reduction, State.Zoom));
    // While measuring the mark stays centred across zoom changes.
    if (Measuring)
        CentreOnPoint(State, State.Mark.Point);
    syncScrollBars();
    RedrawMark();
}

void TStereoForm::CentreOnMark()
{
    State.View = PaintBox1->size();
    CentreOnPoint(State, State.Mark.Point);
    syncScrollBars();
}

// withNumber false leaves a number the user is typing untouched.
void TStereoForm::ShowMarkValues(const ObjectPointRecord& point, bool withNumber)
{
    if (withNumber)
        EditNumber->setText(QString::number(point.PointNumber));
    EditX->setText(stereoCoordinate(point.X));
    EditY->setText(stereoCoordinate(point.Y));
    EditZ->setText(stereoCoordinate(point.Z));
}

// Used by navigation and goto: the number shows too and the view centres on the new mark.
void TStereoForm::setMark(const ObjectPointRecord& point)
{
    State.Mark.Point = point;
    ShowMarkValues(point, true);
    RedrawMark();
    CentreOnMark();
    repaintViews();
}

void TStereoForm::Navigate(StereoNavigation where)
{
    TCoordinateListXYZ* points = objectPoints();
    if (!points)
        return;
    // NavigatePoint gives -1 when there is no point to go to.
    const int index = NavigatePoint(*points, where);
    if (index >= 0)
        setMark(points->Points[size_t(index)]);
}

void TStereoForm::GotoPoint()
{
    TCoordinateListXYZ* points = objectPoints();
    if (!points)
        return;
    ObjectPointRecord found;
    // The trimmed text of the number edit is looked up; a miss leaves mark and selection
    // unchanged.
    const int index = FindPointXYZText(*points, EditNumber->text().trimmed(), found);
    if (index < 0)
        return;
    // The found point becomes the list's selected point as well.
    points->Selected = index;
    setMark(found);
}

void TStereoForm::NextFreeNumber()
{
    TCoordinateListXYZ* points = objectPoints();
    if (!points)
        return;
    // The search starts from the mark's current number; without a free number nothing changes.
    const std::optional<int> next = NextFreeNumberXYZ(*points, State.Mark.Point.PointNumber);
    if (!HaveNextFreeNumber(next))
        return;
    State.Mark.Point.PointNumber = *next;
    EditNumber->setText(QString::number(*next));
    RedrawMark();
}

void TStereoForm::SavePoint()
{
    if (!CurrentObject)
        return;
    // The validator lets 0 and an empty text stand while typing; the object file keeps only numbers
    // from 1 up.
    int number = 0;
    // Stops without a message when the edit holds no valid number.
    if (!ReadNumberFromEdit(EditNumber, number))
        return;
    bool codeOk = false;
    // Also stops on an empty code text.
    const int code = EditCode->text().trimmed().toInt(&codeOk);
    if (!codeOk)
        return;
    const bool exists = CurrentObject->Points && ObjectPointExists(*CurrentObject->Points, number);
    // Over an existing point the answer that keeps it is the default.
    if (ShowMessageBoxHelp(SavePointQuestion(number, exists), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(exists ? QuestionYes::ReplacesOtherData : QuestionYes::KeepsRequestedWork),
                           kStereoHelpKeyword) != mrYes)
        return;
    // Stores the mark's position under the typed number and code, marks the project modified and
    // refreshes the host's object tree.
    SaveMarkPoint(*CurrentObject, State.Mark.Point, number, code);
    if (CurrentProject)
        CurrentProject->Modified = true;
    if (host_)
        host_->UpdateObjectTree();
    repaintViews();
}

void TStereoForm::DeletePoint()
{
    TCoordinateListXYZ* points = objectPoints();
    bool ok = false;
    // A number that does not parse or is 0 deletes nothing.
    const int number = EditNumber->text().trimmed().toInt(&ok);
    if (!points || !ok || number == 0)
        return;
    if (ShowMessageBoxHelp(DeletePointQuestion(number), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData),
                           kStereoHelpKeyword) != mrYes)
        return;
    // Bounds are recomputed only when a point was removed.
    if (DeletePointXYZ(*points, number))
        UpdateBoundsXYZ(*points);
    if (CurrentProject)
        CurrentProject->Modified = true;
    if (host_)
        host_->UpdateObjectTree();
    // The mark moves to the previous point after the deletion.
    Navigate(StereoNavigation::Previous);
    repaintViews();
}

void TStereoForm::SetMeasuring(bool measuring)
{
    // Measuring and the mark's visibility switch together.
    Measuring = measuring;
    State.Mark.Active = measuring;
    // The caption starts from "Measure" so the blinking begins in step.
    ButtonMeasure->setText(QStringLiteral("Measure"));
    if (measuring) {
        Timer1->start();
        // The sentinel makes the first drag step zero, since AnaglyphMove ignores a last position
        // of kStereoNoMouse.
        State.LastMouse = QPoint(kStereoNoMouse, kStereoNoMouse);
        CentreOnMark();
        RedrawMark();
    } else {
        Timer1->stop();
        repaintViews();
    }
    UpdateStereoControls();
}

// Each control gets either an empty text or the reason it may not be used, from the current
// picture, anaglyph, measuring, model and object.
void TStereoForm::UpdateStereoControls()
{
    const QString noPicture = QStringLiteral("No picture: press Load");
    EnableOrSayWhy(GroupBox1, PaintBox2->HasPicture() ? QString() : noPicture);
    EnableOrSayWhy(GroupBox2, PaintBox3->HasPicture() ? QString() : noPicture);
    const bool anaglyph = Anaglyph && !Anaglyph->IsEmpty();
    // Zooming, centring, parallax, the vertical bar, measuring and the anaglyph view all wait for
    // an anaglyph.
    for (QWidget* w : std::initializer_list<QWidget*>{ZoomInButton, ZoomOutButton, SpeedButton4, BitBtn5, mcmIntSpin3,
                                                      mcmIntSpin2, ScrollBar2, ButtonMeasure, PaintBox1})
        EnableOrSayWhy(w, anaglyph ? QString() : QStringLiteral("No anaglyph yet: press Load"));
    const QString measuring = Measuring ? QStringLiteral("Measuring: press Measure to end it first") : QString();
    // Load needs a current model; while measuring, Load, the model list and Options carry the
    // measuring reason instead.
    EnableOrSayWhy(BitBtn3, !CurrentModel ? QStringLiteral("No current stereo model: activate one in the project tree")
                                          : measuring);
    EnableOrSayWhy(ComboBox1, measuring);
    EnableOrSayWhy(BitBtn1, measuring);
    EnableOrSayWhy(SaveBitBtn,
                   CurrentObject ? QString() : QStringLiteral("No current object: activate one in the project tree"));
    // Keeps the scroll ranges in step with the current view size.
    if (anaglyph)
        syncScrollBars();
}

void TStereoForm::AnaglyphClick(QPoint position)
{
    ObjectPointRecord mark = State.Mark.Point;
    // StereoClickMark decides from the click, the measuring state and the points whether the mark
    // changes.
    if (!StereoClickMark(State, position, Measuring, objectPoints(), mark))
        return;
    State.Mark.Point = mark;
    // The number is refreshed only when not measuring, so a number typed for the next save stays.
    ShowMarkValues(mark, !Measuring);
    RedrawMark();
    CentreOnMark();
    repaintViews();
}

void TStereoForm::AnaglyphMove(QPoint position, Qt::KeyboardModifiers modifiers)
{
    // Pointer position divided by zoom, without the scroll offset, as shown in the status panel.
    const double x = position.x() / State.Zoom, y = position.y() / State.Zoom;
    Panel[0]->setText(StereoPointerText(State, position));
    Panel[1]->setText(QStringLiteral("  x=") + QString::number(x, 'f', 2) + QStringLiteral("  y=") +
                      QString::number(y, 'f', 2) + QStringLiteral("   xpl=") + QString::number(State.Parallax.LeftX) +
                      QStringLiteral("   ypl=") + QString::number(State.Parallax.LeftY) + QStringLiteral("   xo=") +
                      QString::number(State.Scroll.x()) + QStringLiteral("   yo=") + QString::number(State.Scroll.y()));
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    // Dragging moves the mark only while measuring and with Shift, Alt or Ctrl held; plain moves
    // only update the panels.
    if (!Measuring || held == Qt::NoModifier)
        return;
    const double step = StereoStepSize(State.Mark.Step, modifiers, LayoutSettings.WheelResolution);
    // In 64 bits: the mark's last place may lie far off the view.
    const auto moved = [](int now, int last) {
        // Example: now 300 and last 290 give 10; a last position of kStereoNoMouse gives 0.
        return last == kStereoNoMouse ? 0 : int(std::clamp<int64_t>(int64_t(now) - last, -INT_MAX, INT_MAX));
    };
    const int dx = moved(position.x(), State.LastMouse.x());
    const int dy = moved(position.y(), State.LastMouse.y());
    // A move clears any height diagram, which no longer matches the mark.
    if (DragMoveMark(State.Mark.Point, State.Axis, dx, dy, step)) {
        Diagram.reset();
        ShowMarkValues(State.Mark.Point, false);
        RedrawMark();
    }
    // Always updated, so the next move measures from here.
    State.LastMouse = position;
}

void TStereoForm::MarkWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    const double step = StereoStepSize(State.Mark.Step, modifiers, LayoutSettings.WheelResolution);
    // The diagram is cleared only when the wheel really moved the mark; the values are redrawn
    // anyway.
    if (WheelMoveMark(State.Mark.Point, State.Axis, delta, step))
        Diagram.reset();
    ShowMarkValues(State.Mark.Point, false);
    RedrawMark();
}

void TStereoForm::SmallViewClick(bool right, QPointF pixel)
{
    // The side's parallax offset turns a picture pixel into an anaglyph position.
    const double ox = right ? State.Parallax.RightX : State.Parallax.LeftX;
    const double oy = right ? State.Parallax.RightY : State.Parallax.LeftY;
    State.View = PaintBox1->size();
    // ScrollAnaglyphTo takes the row first, then the column.
    ScrollAnaglyphTo(State, pixel.y() - oy, pixel.x() - ox);
    syncScrollBars();
    repaintViews();
}

double TStereoForm::defaultCorrelation(QPoint left, QPoint right) const
{
    // A copy of the settings, so the global correlation settings stay unchanged.
    AlgorithmParameters c = AlgorithmSettings;
    c.Corr_RefX = left.x();
    c.Corr_RefY = left.y();
    c.Corr_SearchX = right.x();
    c.Corr_SearchY = right.y();
    // Template and search window alike: the coefficient of the two windows themselves.
    c.Corr_SearchWindowSizeX = c.Corr_RefWindowSizeX;
    c.Corr_SearchWindowSizeY = c.Corr_RefWindowSizeY;
    c.Corr_Threshold = -1.0;  // every coefficient comes back; the search compares with the threshold
    // Whole-pixel matching with no protocol output.
    c.Corr_Subpixel = 0;
    c.Protocol = 0;
    double x = 0, y = 0, r = 0, spare = 0;
    int status = 0;
    LeastSquaresMatching(State.Left->Picture.get(), State.Right->Picture.get(), c, x, y, r, spare, status);
    // Any nonzero status counts as no correlation, 0.
    return status == 0 ? r : 0.0;
}

void TStereoForm::pauseSearch(int ms)
{
    // A hook set in Pause replaces the waiting, so the search can run without an event loop.
    if (Pause) {
        Pause(ms);
        return;
    }
    // Painting goes on; the user's keys and clicks wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TStereoForm::AutoHeight()
{
    // Guards against a second search while the first runs, since pauseSearch keeps the event loop
    // going.
    if (searching_)
        return;
    // Resets the guard on every return below.
    const QScopedValueRollback<bool> searching(searching_, true);
    if (!State.Left || !State.Right || !State.Left->Picture || !State.Right->Picture ||
        State.Left->Picture->IsEmpty() || State.Right->Picture->IsEmpty())
        return;
    // Half-sizes of the template window: a size of 15 gives 7, for a 15 x 15 window around the
    // centre.
    const int hx = AlgorithmSettings.Corr_RefWindowSizeX / 2;
    const int hy = AlgorithmSettings.Corr_RefWindowSizeY / 2;
    const int n = stereoHeightSteps();
    const bool show = stereoShowSearch();
    // The search starts from the mark as it is now.
    State.Mark.Saved = State.Mark.Point;
    Diagram.reset();
    bool first = true;
    const StereoMarkProjection project = [this](const ObjectPointRecord& p, QPointF& l, QPointF& r) {
        return ProjectMarkInside(State, p, l, r);
    };
    // An injected Correlation hook is used when set, otherwise the least-squares matching of the
    // two pictures.
    const StereoWindowCorrelation correlate =
        Correlation ? Correlation : StereoWindowCorrelation([this](QPoint l, QPoint r) { return defaultCorrelation(l, r); });
    // Called for each height tried; shows the mark there when the setting asks for it.
    const StereoHeightVisit visit = [&](int, const ObjectPointRecord& at, QPoint l, QPoint r) {
        if (show) {
            State.Mark.Point = at;
            RedrawMark();
        }
        if (first) {
            // The first windows are shown and the search waits while they are looked at.
            first = false;
            SearchWindows[0] = stereoWindowImage(State.Left->Picture.get(), l, hx, hy);
            SearchWindows[1] = stereoWindowImage(State.Right->Picture.get(), r, hx, hy);
            PaintBox1->repaint();
            pauseSearch(kStereoWindowsMs);
            SearchWindows[0] = SearchWindows[1] = QImage();
        }
    };
    const StereoHeightResult result =
        SearchBestHeight(State.Mark.Saved, State.Mark.Step, n, AlgorithmSettings.Corr_Threshold, project, correlate, visit);
    // Only Z comes from the search; X, Y and the number stay as they were before the search.
    State.Mark.Point = State.Mark.Saved;
    State.Mark.Point.Z = result.Z;
    Panel[2]->setText(StereoHeightStatus(result));
    ShowMarkValues(State.Mark.Point, false);
    // The diagram stays until the mark next moves.
    if (show)
        Diagram = MakeStereoHeightDiagram(result);
    RedrawMark();
}

void TStereoForm::openOptions()
{
    // Without a host or the shared dialog nothing opens.
    QDialog* options = host_ ? host_->SharedDialog(QStringLiteral("TOptionsForm1")) : nullptr;
    if (!options)
        return;
    // Remembered so that only a change of anaglyph mode triggers a rebuild.
    const std::uint8_t mode = LayoutSettings.AnaglyphMode;
    options->setProperty("Tag", kStereoOptionsPage);
    if (RunModal(*options) != QDialog::Accepted)
        return;
    if (LayoutSettings.AnaglyphMode != mode)
        LoadAnaglyph();
    // The mark colours are reread on every accepted options dialog.
    SetFloatingMarkColor(State.Mark.Colors, LayoutSettings.StereoMarkMode);
    RedrawMark();
}

void TStereoForm::openHelp()
{
    Services().OpenManualAt(ApplicationSettings.ManualFile, kStereoHelpKeyword);
}

QWidget* TStereoForm::AnaglyphWidget() const
{
    return PaintBox1;
}

void TStereoForm::keyPressEvent(QKeyEvent* event)
{
    // Enter saves when it is released, and only when it was pressed in this window: the release
    // of an Enter that answered a question (the save question asked by the Save button) must not
    // ask again. Text fields keep the release; the number and code edits save on the press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Armed only when the focus is not a line edit; those save on returnPressed instead.
        returnPressed_ = !qobject_cast<QLineEdit*>(focusWidget());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Installed on the two parallax spins, whose Enter release is routed to keyReleaseEvent.
bool TStereoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyReleaseEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TStereoForm::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The flag is cleared either way, so a release without its own press is passed on.
        if (!std::exchange(returnPressed_, false)) {
            QDialog::keyReleaseEvent(event);
            return;
        }
        if (SaveBitBtn->isEnabled())
            SavePoint();
        break;
    // Plus, Equal and Execute zoom in; Minus and Insert zoom out, each only when its button is
    // enabled.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Execute:
        if (ZoomInButton->isEnabled())
            SetZoom(State.Zoom * 2);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Insert:
        if (ZoomOutButton->isEnabled())
            SetZoom(State.Zoom * 0.5);
        break;
    // C starts the height search; 3 does too, but only from the keypad.
    case Qt::Key_C:
        AutoHeight();
        break;
    case Qt::Key_3:
        if (!(event->modifiers() & Qt::KeypadModifier)) {
            QDialog::keyReleaseEvent(event);
            return;
        }
        AutoHeight();
        break;
    default:
        QDialog::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

void TStereoForm::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // Alt turns the wheel into a horizontal one on some platforms.
    MarkWheel(angle.y() != 0 ? angle.y() : angle.x(), event->modifiers());
    event->accept();
}

void RegisterStereoForm()
{
    // The factory creates the window with the host and parent under the name "TStereoForm".
    RegisterDialog(QStringLiteral("TStereoForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TStereoForm(&host, parent); });
}
