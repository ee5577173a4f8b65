/*
 * Builds the docked contrast strip and drives one set of lookup tables for the whole program. The
 * tables, the chosen channel and the list of windows shown through the tables live in a
 * function-local static state. Slider moves queue actions that a zero-delay timer runs once per
 * event-loop turn. ApplyLookup builds the tables for an action and Redisplay maps the source
 * picture through them into the window's drawing bitmap, asking first when a pencil drawing not
 * yet stored would be overwritten. Store copies the window's display into the image record, then
 * Reset sets the sliders back to their tagged defaults and applies the positive table.
 */
#include "ContrastFrame.h"

#include "ChildForm.h"
#include "ContrastTables.h"
#include "ImageInfoFrame.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// One instance for the program, reached only through state(); every contrast frame and the free
// functions below share it, and ResetContrastState puts it back to defaults.
struct TContrastState {
    TLookupTables Tables;
    std::uint8_t Channel = ccAll;
    // Windows shown through the tables, with their edit count after the last mapping: a count that
    // moved on since means someone drew into the display (the pencil).
    std::vector<std::pair<QPointer<TChildForm1>, unsigned>> Adjusted;
};

TContrastState& state()
{
    // Built on first use; it lives until program exit, so references from ContrastLookupTables
    // stay valid.
    static TContrastState s;
    return s;
}

// The picture the tables map: the window's converted view (an intensity or channel picture) when it
// shows one, else the image's bitmap.
const TmcmImage* sourceOf(const TChildForm1& window, const TImageRecord& image)
{
    // Both checks come before the channel view, so a window without a displayed bitmap, or an
    // image without a picture, is never mapped even when the window has a channel view.
    const TmcmImage* picture = image.Picture && !image.Picture->IsEmpty() ? image.Picture.get() : nullptr;
    if (!picture || !window.DisplayedBitmap())
        return nullptr;
    // Mends a channel view mapped from a stale or already-mapped copy: the window's own extracted view.
    if (const TmcmImage* view = window.ChannelPicture())
        return view;
    return picture;
}

QToolButton* button(QWidget* parent, const QString& text, const QString& hint, bool checkable = false)
{
    // Parented to the group box, which owns and deletes it; auto-raise draws it flat until
    // hovered.
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
}

QSlider* slider(QWidget* parent, int maximum, int value)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, maximum);
    s->setValue(value);
    s->setMinimumWidth(80);
    return s;
}

}  // namespace

const TLookupTables& ContrastLookupTables()
{
    // ResetContrastState assigns new contents in place, so a reference held by a caller sees the
    // reset tables.
    return state().Tables;
}

bool WindowUsesContrastTables(const TChildForm1* window)
{
    if (!window)
        return false;
    // A window stays listed after every mapping until ResetContrastState. A destroyed window's
    // QPointer reads null and no longer matches.
    for (const auto& [w, edits] : state().Adjusted)
        if (w == window)
            return true;
    return false;
}

namespace {

// A drawing in the window's own copy of the picture that neither the bitmap holds nor the tables made.
bool holdsUnstoredDrawing(const TChildForm1& window)
{
    const TmcmImage* shown = window.DisplayedBitmap();
    // True only for a window that owns a modified displayed bitmap and was either never mapped or
    // has an edit count that moved since its last mapping. A modified bitmap with the recorded
    // count was modified by the tables themselves.
    if (!window.OwnsBitmap() || !shown || !shown->Modified())
        return false;
    for (const auto& [w, edits] : state().Adjusted)
        if (w == &window)
            return edits != window.BitmapEdits();
    return true;
}

void recordMapping(TChildForm1& window)
{
    // Keeps one entry per window: an existing entry has its edit count updated, and a new window
    // is appended.
    auto& adjusted = state().Adjusted;
    for (auto& [w, edits] : adjusted)
        if (w == &window) {
            edits = window.BitmapEdits();
            return;
        }
    adjusted.emplace_back(&window, window.BitmapEdits());
}

}  // namespace

void ResetContrastState()
{
    TContrastState& s = state();
    // Default-constructed tables replace the current ones; the channel and the adjusted-window
    // list are reset with them.
    s.Tables = TLookupTables();
    s.Channel = ccAll;
    s.Adjusted.clear();
}

TFrameContrast::TFrameContrast(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setWindowTitle(QStringLiteral("Contrast"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBoxContrast"));
    group->setFixedHeight(41);
    outer->addWidget(group);
    // A strip: the bottom dock does not grow it to a third of the window as it does the point table.
    setFixedHeight(41);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(4, 0, 4, 0);

    LabelG2 = new QLabel(group);
    // Contrast, brightness and threshold run 0..100 from the middle; gamma runs 0..50 from 10. The
    // ...OfPosition functions turn these positions into values.
    TrackBar4 = slider(group, 100, 50);
    LabelG1 = new QLabel(group);
    TrackBar5 = slider(group, 100, 50);
    Label3 = new QLabel(group);
    TrackBar7 = slider(group, 50, 10);
    Label9 = new QLabel(group);
    TrackBar6 = slider(group, 100, 50);
    for (auto [label, bar] : {std::pair{LabelG2, TrackBar4}, std::pair{LabelG1, TrackBar5},
                              std::pair{Label3, TrackBar7}, std::pair{Label9, TrackBar6}}) {
        // The filter lets a double-click on a label restore its slider, see eventFilter.
        label->installEventFilter(this);
        row->addWidget(label);
        row->addWidget(bar);
    }
    // Defaults the label double-click restores.
    TrackBar4->setProperty("Tag", 50);
    TrackBar5->setProperty("Tag", 50);
    TrackBar7->setProperty("Tag", 10);
    TrackBar6->setProperty("Tag", 50);

    sbLUTpos = button(group, QStringLiteral("+"), QString(), true);
    sbLUTneg = button(group, QStringLiteral("-"), QString(), true);
    sbLUTcol = button(group, QStringLiteral("C"), QString(), true);
    sbHistStretch = button(group, QStringLiteral("S"), QString(), true);
    sbHistEqual = button(group, QStringLiteral("E"), QString(), true);
    auto* tables = new QButtonGroup(this);
    // Only one table button stays down. The buttons react to clicked, so clicking the one already
    // down applies its table again.
    tables->setExclusive(true);
    for (QToolButton* b : {sbLUTpos, sbLUTneg, sbLUTcol, sbHistStretch, sbHistEqual}) {
        tables->addButton(b);
        row->addWidget(b);
    }
    SpeedButton5 = button(group, QStringLiteral("RGB"), QString(), true);
    SpeedButton6 = button(group, QStringLiteral("R"), QString(), true);
    SpeedButton7 = button(group, QStringLiteral("G"), QString(), true);
    SpeedButton8 = button(group, QStringLiteral("B"), QString(), true);
    auto* channels = new QButtonGroup(this);
    channels->setExclusive(true);
    for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton8}) {
        channels->addButton(b);
        row->addWidget(b);
    }
    SpeedButton4 = button(group, QStringLiteral("Reset"), QString());
    SpeedButton3 = button(group, QStringLiteral("Store"), QString());
    SpeedButton1 = button(group, QStringLiteral("x"), QString());
    SpeedButton2 = button(group, QStringLiteral("?"), QString());
    for (QToolButton* b : {SpeedButton4, SpeedButton3, SpeedButton2, SpeedButton1})
        row->addWidget(b);
    row->addStretch(1);

    // Contrast and brightness share one action, so moving both in one event-loop turn queues a
    // single rebuild.
    connect(TrackBar4, &QSlider::valueChanged, this, [this] { SliderMoved(caBrightnessContrast); });
    connect(TrackBar5, &QSlider::valueChanged, this, [this] { SliderMoved(caBrightnessContrast); });
    connect(TrackBar7, &QSlider::valueChanged, this, [this] { SliderMoved(caGamma); });
    connect(TrackBar6, &QSlider::valueChanged, this, [this] { SliderMoved(caThreshold); });
    connect(sbLUTpos, &QToolButton::clicked, this, [this] { ApplyLookup(caPositive); });
    connect(sbLUTneg, &QToolButton::clicked, this, [this] { ApplyLookup(caNegative); });
    connect(sbLUTcol, &QToolButton::clicked, this, [this] { ApplyLookup(caFalseColor); });
    connect(sbHistStretch, &QToolButton::clicked, this, [this] { ApplyLookup(caStretch); });
    connect(sbHistEqual, &QToolButton::clicked, this, [this] { ApplyLookup(caEqualize); });
    // Only the newly checked button writes the channel, because the button losing its check gets
    // toggled(false). The channel is used by the next table build; changing it draws nothing by
    // itself.
    connect(SpeedButton5, &QToolButton::toggled, this, [this](bool down) { if (down) state().Channel = ccAll; });
    connect(SpeedButton6, &QToolButton::toggled, this, [this](bool down) { if (down) state().Channel = ccRed; });
    connect(SpeedButton7, &QToolButton::toggled, this, [this](bool down) { if (down) state().Channel = ccGreen; });
    connect(SpeedButton8, &QToolButton::toggled, this, [this](bool down) { if (down) state().Channel = ccBlue; });
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrameContrast::Reset);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { Store(); });
    // Hides the strip and redraws the views; the tables and the adjusted-window list stay as they
    // are.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        Host().ShowFrame(this, false);
        Host().RefreshViews();
    });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { Host().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Bilder_Kontrastregler")); });
}

TFrameContrast::~TFrameContrast() = default;

void TFrameContrast::InitFrame()
{
    LabelG2->setText(QStringLiteral("Contrast"));
    LabelG1->setText(QStringLiteral("Brightness"));
    Label3->setText(QStringLiteral("Gamma"));
    Label9->setText(QStringLiteral("Threshold"));
    sbLUTpos->setToolTip(QStringLiteral("Show image with positive color table"));
    sbLUTneg->setToolTip(QStringLiteral("Show image with negative color table"));
    sbLUTcol->setToolTip(QStringLiteral("Show image with false color table"));
    sbHistStretch->setToolTip(QStringLiteral("Show image with histogram stretch"));
    sbHistEqual->setToolTip(QStringLiteral("Show image with histogram equalization"));
    for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton8})
        b->setToolTip(QStringLiteral("Color channel"));
    SpeedButton4->setToolTip(QStringLiteral("Reset"));
    SpeedButton3->setToolTip(QStringLiteral("Store window in original bitmap"));
    SpeedButton1->setToolTip(QStringLiteral("Close"));
    SpeedButton2->setToolTip(QStringLiteral("Help"));
    // Sets gamma's position and tag again before Reset, which then moves every slider to its tag
    // and applies the positive table.
    TrackBar7->setValue(10);
    TrackBar7->setProperty("Tag", 10);
    Reset();
}

void TFrameContrast::SetChannel(int channel)
{
    // Any value other than red, green or blue selects all channels. state().Channel changes
    // through the button's toggled signal, which fires only when the button was not already
    // checked.
    QToolButton* b = channel == ccRed ? SpeedButton6 : channel == ccGreen ? SpeedButton7
                                                    : channel == ccBlue  ? SpeedButton8
                                                                         : SpeedButton5;
    b->setChecked(true);
}

int TFrameContrast::Channel() const
{
    return state().Channel;
}

void TFrameContrast::SliderMoved(int action)
{
    // Hints update on every move, even when the redraw is deferred.
    UpdateHints();
    // During Reset every setValue applies its action at once, bypassing the queue.
    if (resetting_) {
        ApplyLookup(action);
        return;
    }
    // Many moves in one turn of the event loop draw once, with the latest positions.
    if (std::find(pending_.begin(), pending_.end(), action) == pending_.end())
        pending_.push_back(action);
    // A timer is started only when the queue goes from empty to one entry, so a batch gets one
    // timer. Example: three contrast moves and a gamma move in one turn queue
    // {brightness/contrast, gamma}, and each is drawn once with the latest positions.
    if (pending_.size() == 1)
        QTimer::singleShot(0, this, &TFrameContrast::RunPending);
}

void TFrameContrast::RunPending()
{
    const std::vector<int> actions = std::move(pending_);
    // A moved-from vector is only valid, not certain to be empty; clearing it makes sure the next
    // move starts a new batch and timer.
    pending_.clear();
    for (int action : actions)
        ApplyLookup(action);
}

void TFrameContrast::UpdateHints()
{
    TrackBar4->setToolTip(QString::number(ContrastOfPosition(TrackBar4->value())));
    TrackBar5->setToolTip(QString::number(BrightnessOfPosition(TrackBar5->value())));
    // Gamma shows two decimals in its label as well as in the tooltip; the other sliders show
    // their value only as a tooltip.
    const QString gamma = FloatToText(0, 2, GammaOfPosition(TrackBar7->value())).trimmed();
    Label3->setText(QStringLiteral("Gamma ") + gamma);
    TrackBar7->setToolTip(gamma);
    TrackBar6->setToolTip(QString::number(ThresholdOfPosition(TrackBar6->value())));
}

void TFrameContrast::ApplyLookup(int action)
{
    // Slider positions are read when the action runs, so a coalesced action uses the latest
    // positions.
    const TContrastSliders sliders{TrackBar4->value(), TrackBar5->value(), TrackBar7->value(), TrackBar6->value()};
    TImageRecord* image = CurrentImage;
    const HistogramRecord* histogram = nullptr;
    TmcmImageFormat format = IF_NONE;
    // Stretch and equalisation need the picture's histogram. A missing one is computed over the
    // whole picture and left in the record for later use. Other actions pass no histogram and
    // IF_NONE.
    if (action == caStretch || action == caEqualize) {
        if (!image || !image->Picture || image->Picture->IsEmpty())
            return;
        if (!image->Histogram)
            ComputeImageHistogram(*image, nullptr,
                                  QRect(0, 0, image->Picture->Width(), image->Picture->Height()));
        histogram = image->Histogram.get();
        format = image->Picture->ImageFormat();
    }
    const LayoutParameters& L = LayoutSettings;
    // When no tables could be built, the display is left as it was.
    if (!BuildLookupAction(action, sliders, state().Channel, histogram, format, L.ColorMap, L.ColorLeft, L.ColorRight,
                           state().Tables))
        return;
    Redisplay();
}

void TFrameContrast::Redisplay()
{
    TImageRecord* image = CurrentImage;
    TChildForm1* window = ImageWindowOf(image);
    if (!window)
        return;
    // Mends a pencil drawing lost unasked: the tables map the bitmap over the window's display.
    bool dropDrawing = false;
    if (holdsUnstoredDrawing(*window)) {
        // Any answer other than yes or no cancels the redisplay; the tables already hold the new
        // action.
        const int answer = window->AskToTransferDrawing();
        if (answer != mrYes && answer != mrNo)
            return;
        dropDrawing = answer == mrNo;
    }
    const TmcmImage* source = sourceOf(*window, *image);
    if (!source)
        return;
    // The early returns above happen before the wait cursor is set, so they need no restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TmcmImage* shown = window->BitmapForDrawing();
    QRect changed;
    // With no drawing bitmap or a different format, nothing is mapped. The window is still
    // recorded as adjusted below.
    if (shown && shown->ImageFormat() == source->ImageFormat()) {
        const TImageMouse& mouse = window->Mouse();
        // The band left on screen by the last release; BandDrawn is cleared by every release.
        const bool band = mouse.BandShown && mouse.BandPixel.isValid();
        // Example: a band of 100×50 at (20, 30) maps only that rectangle, into the same place in
        // the display; without a band the whole picture is mapped.
        const QRect area = band ? mouse.BandPixel : QRect(0, 0, source->Width(), source->Height());
        if (ApplyLookupTables(*source, area, *shown, area.topLeft(), state().Tables))
            changed = area;
        // The drawing given up, the display holds only what the tables make of the bitmap.
        if (dropDrawing && area == QRect(0, 0, source->Width(), source->Height()))
            shown->SetModified(false);
    }
    if (!changed.isEmpty())
        window->BitmapChanged(changed);
    // Records the edit count as it stands after the mapping, so holdsUnstoredDrawing later sees
    // only edits made afterwards.
    recordMapping(*window);
    QApplication::restoreOverrideCursor();
    // Redraws the curves only when the image information frame exists and is visible.
    if (auto* info = dynamic_cast<TFrameImageInfo*>(Host().Frame(QStringLiteral("FrameImageInfo"))); info && info->isVisible())
        info->DrawLookupCurves();
}

void TFrameContrast::Reset()
{
    // With resetting_ set, each slider move applies its action directly. pending_ is cleared
    // afterwards, because anything queued before the reset is superseded.
    resetting_ = true;
    SpeedButton5->setChecked(true);
    // Set directly as well, because setChecked does not emit toggled when the all-channels button
    // is already down.
    state().Channel = ccAll;
    for (QSlider* bar : {TrackBar4, TrackBar5, TrackBar7, TrackBar6})
        bar->setValue(bar->property("Tag").toInt());
    resetting_ = false;
    pending_.clear();
    UpdateHints();
    sbLUTpos->setChecked(true);
    // Builds the identity-like positive table from the default positions and redraws the current
    // window.
    ApplyLookup(caPositive);
}

bool TFrameContrast::Store()
{
    TImageRecord* image = CurrentImage;
    TChildForm1* window = ImageWindowOf(image);
    if (!window)
        return false;
    // Returns false when there is no window, when the answer is anything but yes, or when the
    // window cannot store its display; in those cases the tables are kept.
    const bool transfer = ShowMessageBoxHelp(QStringLiteral("Transfer window image to bitmap?"),
                                             MessageKind::Confirmation,
                                             ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                             ReturnAnswer(QuestionYes::KeepsRequestedWork),
                                             QStringLiteral("Bilder_Kontrastregler"))
                          == mrYes;
    ShowWhetherKept(Host(), transfer, QStringLiteral("Window image not transferred"));
    if (!transfer)
        return false;
    if (!window->StoreDisplayedInRecord())
        return false;
    // The tables start over.
    Reset();
    return true;
}

bool TFrameContrast::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Only the four slider labels are handled. Their double-click moves the slider to its tag,
        // which goes through SliderMoved like a user move, and the event is consumed.
        QSlider* bar = watched == LabelG2 ? TrackBar4 : watched == LabelG1 ? TrackBar5
                                        : watched == Label3  ? TrackBar7
                                        : watched == Label9  ? TrackBar6
                                                             : nullptr;
        if (bar) {
            bar->setValue(bar->property("Tag").toInt());
            return true;
        }
    }
    return TFrame::eventFilter(watched, event);
}
