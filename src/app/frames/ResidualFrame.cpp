/*
 * Builds and drives the residual display strip: a kind chooser, a display check box, and a factor
 * slider coupled to a spin box. It also holds two colour scale end edits with Min and Max buttons,
 * and two painted strips for the colour bar and its labels. Each control writes to the
 * LayoutSettings entry of the chosen kind through ResidualSettings, and most then redraw the image
 * windows. ShowFactor and ShowScale push the settings into the controls under signal blockers or
 * the showing_ flag, and fromSpin_ stops the spin and slider from writing each other back.
 */
#include "ResidualFrame.h"

#include "DecimalSpinBox.h"
#include "InfoFrameRules.h"
#include "InfoFrames.h"
#include "MainServices.h"
#include "NumericEdit.h"
#include "Settings.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Mends a typed factor rounded to the decimals shown (at factor 10, "2.5" stored 2): the box holds five.
class TFactorSpinBox : public TDecimalSpinBox {
public:
    using TDecimalSpinBox::TDecimalSpinBox;
    // Decimals used only for display. showSpin and SpinChange set this from FactorDecimals, while
    // the box itself keeps five.
    int ShownDecimals = 5;

protected:
    QString textFromValue(double value) const override
    {
        QString text = locale().toString(value, 'f', ShownDecimals);
        // When grouping is not shown, the locale's group separator is stripped from values of 1000
        // and above, so 12345 at five decimals reads without a separator.
        if (!isGroupSeparatorShown() && std::abs(value) >= 1000.0)
            text.remove(locale().groupSeparator());
        return text;
    }
    double valueFromText(const QString& text) const override
    {
        // The rounded text stands for the value held, not for its rounding.
        if (text == textFromValue(value()))
            return value();
        // Any other text is parsed normally, so a typed change still reaches the full value.
        return TDecimalSpinBox::valueFromText(text);
    }
};

}  // namespace

TFrameResiduals::TFrameResiduals(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setWindowTitle(QStringLiteral("Residuals"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const TTitleRow title = AddTitleRow(*outer, QStringLiteral("Fenster_Residuen"));
    Panel2 = title.Panel;
    spFrameHelp = title.Help;
    spCloseFrame = title.Close;

    auto* row = new QHBoxLayout;
    ComboBox1 = new QComboBox(this);
    CheckBox1 = new QCheckBox(this);
    TrackBar2 = new QSlider(Qt::Horizontal, this);
    // The slider spans FactorSliderMin to FactorSliderMax and starts at its top position.
    TrackBar2->setRange(FactorSliderMin, FactorSliderMax);
    TrackBar2->setValue(FactorSliderMax);
    EditFactorRealSpin1 = new TFactorSpinBox(this);
    EditFactorRealSpin1->setDecimals(5);
    // The lower bound keeps the spin positive. SpinChange still refuses values that have no slider
    // position.
    EditFactorRealSpin1->setRange(0.00001, 1.7e308);
    Edit1 = new QLineEdit(this);
    Button1 = new QPushButton(QStringLiteral("Min"), this);
    Edit2 = new QLineEdit(this);
    Button2 = new QPushButton(QStringLiteral("Max"), this);
    // Squeezed, the slider shrank to a square that could not be dragged, and the ends lost their unit.
    TrackBar2->setMinimumWidth(10 * (FactorSliderMax - FactorSliderMin + 1));
    for (QLineEdit* edit : {Edit1, Edit2})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-000.00000 mm")) + 12);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, CheckBox1, TrackBar2, EditFactorRealSpin1, Edit1,
                                                      Button1, Edit2, Button2})
        row->addWidget(w);
    outer->addLayout(row);
    PaintBox2 = new QWidget(this);
    PaintBox2->setMinimumHeight(12);
    PaintBox3 = new QWidget(this);
    PaintBox3->setMinimumHeight(18);
    for (QWidget* box : {PaintBox2, PaintBox3}) {
        // The frame paints both strips itself, in eventFilter.
        box->installEventFilter(this);
        outer->addWidget(box);
    }
    for (QLineEdit* edit : {Edit1, Edit2})
        edit->installEventFilter(this);
    // A strip as high as its controls: the bottom dock would grow it to a third of the window, mostly empty.
    setFixedHeight(sizeHint().height());

    // activated fires only on a user's choice, not on the setCurrentIndex in InitFrame.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TFrameResiduals::ComboBox1Select);
    connect(TrackBar2, &QSlider::valueChanged, this, &TFrameResiduals::TrackBar2Change);
    connect(EditFactorRealSpin1, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TFrameResiduals::SpinChange);
    connect(CheckBox1, &QCheckBox::clicked, this, &TFrameResiduals::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TFrameResiduals::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrameResiduals::Button2Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrameResiduals::EditsDone);
    connect(Edit2, &QLineEdit::returnPressed, this, &TFrameResiduals::EditsDone);
    // Closing hides the frame through the host, then refreshes every view.
    connect(spCloseFrame, &QToolButton::clicked, this, [this] {
        Host().ShowFrame(this, false);
        Host().RefreshViews();
    });
}

void TFrameResiduals::InitFrame()
{
    Panel2->setText(QStringLiteral("Residuals"));
    CheckBox1->setText(QStringLiteral("Display"));
    ComboBox1->clear();
    ComboBox1->addItems({QStringLiteral("Image residuals"), QStringLiteral("Object residuals"),
                         QStringLiteral("Deformations")});
    ComboBox1->setCurrentIndex(0);
    // Resetting the slider under a blocker stores no factor.
    const QSignalBlocker block(TrackBar2);
    TrackBar2->setValue(FactorSliderMax);
}

void TFrameResiduals::PrepareFrame()
{
    ShowFactor();
    ShowScale();
}

void TFrameResiduals::RefreshView()
{
    ShowFactor();
}

int TFrameResiduals::kind() const
{
    // No selection (-1) reads as kind 0, image residuals.
    return std::max(0, ComboBox1->currentIndex());
}

void TFrameResiduals::showSpin(double factor)
{
    // Blocked so that showing a factor does not run SpinChange and store it again. The single step
    // equals the factor, so one step up doubles it.
    const QSignalBlocker block(EditFactorRealSpin1);
    static_cast<TFactorSpinBox*>(EditFactorRealSpin1)->ShownDecimals = FactorDecimals(factor);
    EditFactorRealSpin1->setValue(factor);
    EditFactorRealSpin1->setSingleStep(factor);
}

void TFrameResiduals::ShowFactor()
{
    const TResidualSettings s = ResidualSettings(kind(), LayoutSettings);
    {
        const QSignalBlocker block(CheckBox1);
        CheckBox1->setChecked(*s.Shown != 0);
    }
    showSpin(*s.Factor);
    // The slider stood at its right end (1e10) while the spin read the factor.
    if (const std::optional<int> position = SliderPositionOfFactor(*s.Factor)) {
        const QSignalBlocker block(TrackBar2);
        TrackBar2->setValue(*position);
    }
}

void TFrameResiduals::ShowScale()
{
    const TResidualSettings s = ResidualSettings(kind(), LayoutSettings);
    // showing_ keeps EditsDone from reading the edits back while they are being rewritten.
    showing_ = true;
    ShowValueInEdit(Edit1, *s.MinError, 0, 0, LengthFamily, s.Unit, 0, s.Decimals, true);
    ShowValueInEdit(Edit2, *s.MaxError, 0, 0, LengthFamily, s.Unit, 0, s.Decimals, true);
    showing_ = false;
    // Both strips repaint because the scale ends may have changed.
    PaintBox2->update();
    PaintBox3->update();
}

void TFrameResiduals::ComboBox1Select(int)
{
    ShowFactor();
    ShowScale();
}

void TFrameResiduals::TrackBar2Change(int position)
{
    // A slider move caused by SpinChange must not overwrite the typed factor with the slider's own
    // factor.
    if (fromSpin_)
        return;
    // The factor is taken from the slider position, and the spin then shows it with matching
    // decimals.
    const double factor = FactorOfSliderPosition(position);
    showSpin(factor);
    *ResidualSettings(kind(), LayoutSettings).Factor = factor;
    RedrawAllImageWindows();
}

void TFrameResiduals::SpinChange(double value)
{
    const TResidualSettings s = ResidualSettings(kind(), LayoutSettings);
    const std::optional<int> position = SliderPositionOfFactor(value);
    // A factor without a slider place (0 or below) is refused: the spin shows the factor again.
    if (!position) {
        showSpin(*s.Factor);
        return;
    }
    *s.Factor = value;
    // The shown decimals follow the typed value, so the spin's text matches the stored factor.
    static_cast<TFactorSpinBox*>(EditFactorRealSpin1)->ShownDecimals = FactorDecimals(value);
    // fromSpin_ stops TrackBar2Change from replacing the typed value while the slider follows.
    fromSpin_ = true;
    TrackBar2->setValue(*position);
    fromSpin_ = false;
    RedrawAllImageWindows();
}

void TFrameResiduals::CheckBox1Click(bool checked)
{
    *ResidualSettings(kind(), LayoutSettings).Shown = checked ? 1 : 0;
    RedrawAllImageWindows();
}

void TFrameResiduals::Button1Click()
{
    double smallest = 0;
    double largest = 0;
    // When the kind has no residual lengths, both scale ends are left as they are.
    if (!ResidualLengthRange(kind(), smallest, largest))
        return;
    *ResidualSettings(kind(), LayoutSettings).MinError = smallest;
    ShowScale();
}

void TFrameResiduals::Button2Click()
{
    double smallest = 0;
    double largest = 0;
    if (!ResidualLengthRange(kind(), smallest, largest))
        return;
    *ResidualSettings(kind(), LayoutSettings).MaxError = largest;
    ShowScale();
}

void TFrameResiduals::EditsDone()
{
    // Edits rewritten by ShowScale are not read back.
    if (showing_)
        return;
    const TResidualSettings s = ResidualSettings(kind(), LayoutSettings);
    double lower = 0;
    // An unreadable lower text stops before anything is stored. A readable one is stored even when
    // the upper text then fails.
    if (!ReadFloatFromEdit(Edit1, lower, LengthFamily, s.Unit, 0, 0))
        return;
    *s.MinError = lower;
    double upper = 0;
    if (!ReadFloatFromEdit(Edit2, upper, LengthFamily, s.Unit, 0, 0)) {
        // The wrong upper text stays marked: rewriting the edits would replace it without a word.
        PaintBox2->update();
        PaintBox3->update();
        return;
    }
    *s.MaxError = upper;
    // With both ends read, the edits are rewritten in the kind's unit and decimals, and the strips
    // repaint.
    ShowScale();
}

bool TFrameResiduals::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && (watched == PaintBox2 || watched == PaintBox3)) {
        auto* box = static_cast<QWidget*>(watched);
        // The image is built in device pixels, at least 1 by 1, then tagged with the ratio so it
        // maps one to one on high-density screens.
        const qreal ratio = box->devicePixelRatioF();
        QImage picture(QSize(std::max(1, int(box->width() * ratio)), std::max(1, int(box->height() * ratio))),
                       QImage::Format_RGB32);
        // Combo index 1 is object residuals, 2 is deformations, and any other index is image
        // residuals.
        const ResidualKind k = kind() == 1 ? ResidualKind::Object : kind() == 2 ? ResidualKind::Deformation
                                                                                : ResidualKind::Image;
        const TResidualScaleStyle style = ResidualScaleStyle(k, LayoutSettings);
        // The bar strip gets only the colour bar. The label strip gets the labels, drawn over the
        // widget's background colour.
        if (watched == PaintBox2)
            DrawColorScale(&picture, nullptr, style, QColor());
        else
            DrawColorScale(nullptr, &picture, style, box->palette().color(box->backgroundRole()));
        picture.setDevicePixelRatio(ratio);
        QPainter painter(box);
        painter.drawImage(0, 0, picture);
        // Returning true keeps the strip's default painting from running.
        return true;
    }
    if (event->type() == QEvent::Resize && watched == PaintBox2)
        PaintBox3->update();
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched == Edit1)
        EditsDone();
    return TFrame::eventFilter(watched, event);
}
