/*
 * Builds a two-tab dialog that edits the point and line parts of the GraphStyle held in Style, one
 * instance of which lives for the run. The caller sets Style and Mode, then shows the dialog.
 * showEvent picks the tab and copies Style into the widgets. OK copies the widgets back into Style
 * before accepting, while Abort leaves Style as it was. GraphStyleForm creates the instance on
 * first use, and ResetGraphStyleForm deletes it, either when called or at application shutdown.
 */
#include "StyleForm.h"
#include "FrameParts.h"

#include "StyleLists.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

TGraphStyleForm::TGraphStyleForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Properties"));
    // Style starts from InitGraphStyle's defaults, so a first show before any caller sets a style
    // still fills every widget.
    InitGraphStyle(Style);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);

    auto* points = new QWidget(PageControl1);
    auto* pf = new QFormLayout(points);
    CheckBox25 = new QCheckBox(QStringLiteral("Display"), points);
    CheckBox1 = new QCheckBox(QStringLiteral("Caption"), points);
    Panel16 = new TColorPanel(points);
    ComboBox20 = new TPatternCombo(PatternKind::Symbol, 13, points);
    mcmIntSpin1 = new QSpinBox(points);
    mcmIntSpin1->setRange(1, 99);
    Panel17 = new TColorPanel(points);
    ComboBox21 = new TPatternCombo(PatternKind::Brush, 8, points);
    pf->addRow(CheckBox25);
    pf->addRow(CheckBox1);
    pf->addRow(QStringLiteral("Color"), Panel16);
    pf->addRow(QStringLiteral("Symbol"), ComboBox20);
    pf->addRow(QStringLiteral("Size"), mcmIntSpin1);
    pf->addRow(QStringLiteral("Fill color"), Panel17);
    pf->addRow(QStringLiteral("Pattern"), ComboBox21);
    PageControl1->addTab(points, QStringLiteral("Points"));

    auto* lines = new QWidget(PageControl1);
    auto* lf = new QFormLayout(lines);
    CheckBox2 = new QCheckBox(QStringLiteral("Display"), lines);
    Panel2 = new TColorPanel(lines);
    ComboBox1 = new TPatternCombo(PatternKind::Line, 7, lines);
    mcmIntSpin2 = new QSpinBox(lines);
    mcmIntSpin2->setRange(1, 99);
    lf->addRow(CheckBox2);
    lf->addRow(QStringLiteral("Color"), Panel2);
    lf->addRow(QStringLiteral("Style"), ComboBox1);
    lf->addRow(QStringLiteral("Width"), mcmIntSpin2);
    PageControl1->addTab(lines, QStringLiteral("Lines"));

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn1->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    // Changing a point setting switches the points on; the line colour switches the lines on.
    auto pointsOn = [this] { CheckBox25->setChecked(true); };
    connect(Panel16, &TColorPanel::ColorChosen, this, pointsOn);
    connect(Panel17, &TColorPanel::ColorChosen, this, pointsOn);
    connect(Panel2, &TColorPanel::ColorChosen, this, [this] { CheckBox2->setChecked(true); });
    connect(ComboBox20, &QComboBox::activated, this, pointsOn);
    connect(ComboBox21, &QComboBox::activated, this, pointsOn);
    // Value changes while the dialog is hidden also emit valueChanged, so only a visible dialog
    // turns Display on here. The other connections use activated, clicked and ColorChosen, which
    // fire on user action only, so loading values in ShowPointPart does not tick Display.
    connect(mcmIntSpin1, &QSpinBox::valueChanged, this, [this, pointsOn] {
        if (isVisible())
            pointsOn();
    });
    connect(CheckBox1, &QCheckBox::clicked, this, pointsOn);
    // Both parts are read before accept, so Style holds the edited values once the dialog reports
    // acceptance.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        ReadPointPart();
        ReadLinePart();
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TGraphStyleForm::~TGraphStyleForm() = default;

void TGraphStyleForm::showEvent(QShowEvent* event)
{
    // When IsMinimizeOrRestore holds, only the base handler runs, so the widgets keep the user's
    // unsaved edits instead of being reloaded from Style.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    PageControl1->setCurrentIndex(Mode == 3 ? 1 : 0);
    ShowPointPart();
    ShowLinePart();
    QDialog::showEvent(event);
}

void TGraphStyleForm::ShowPointPart()
{
    // The size spinner's signals are blocked while loading. The dialog already counts as visible
    // during showEvent, so setValue would otherwise tick Display through valueChanged.
    const QSignalBlocker size(mcmIntSpin1);
    CheckBox25->setChecked(Style.Point.Show != 0);
    CheckBox1->setChecked(Style.Point.ShowLabels != 0);
    Panel16->SetColor(Style.Point.Color);
    ComboBox20->setCurrentIndex(Style.Point.Type);
    mcmIntSpin1->setValue(Style.Point.Size);
    Panel17->SetColor(Style.Point.BrushColor);
    ComboBox21->setCurrentIndex(Style.Point.BrushType);
}

void TGraphStyleForm::ShowLinePart()
{
    CheckBox2->setChecked(Style.Line.Show != 0);
    Panel2->SetColor(Style.Line.Color);
    ComboBox1->setCurrentIndex(Style.Line.LineType);
    mcmIntSpin2->setValue(Style.Line.LineWidth);
}

void TGraphStyleForm::ReadPointPart()
{
    Style.Point.Show = CheckBox25->isChecked();
    Style.Point.ShowLabels = CheckBox1->isChecked();
    Style.Point.Color = Panel16->Color();
    // An empty list gives index -1. std::max raises it to 0 before the narrowing to std::uint8_t,
    // which would otherwise turn -1 into 255.
    Style.Point.Type = std::uint8_t(std::max(0, ComboBox20->currentIndex()));
    Style.Point.Size = mcmIntSpin1->value();
    Style.Point.BrushColor = Panel17->Color();
    Style.Point.BrushType = std::uint8_t(std::max(0, ComboBox21->currentIndex()));
}

void TGraphStyleForm::ReadLinePart()
{
    Style.Line.Show = CheckBox2->isChecked();
    Style.Line.Color = Panel2->Color();
    Style.Line.LineType = std::uint8_t(std::max(0, ComboBox1->currentIndex()));
    Style.Line.LineWidth = mcmIntSpin2->value();
}

namespace {
std::unique_ptr<TGraphStyleForm>& keptStyleForm()
{
    // The function-local static is created empty on the first call and destroyed at program exit
    // if it is still set.
    static std::unique_ptr<TGraphStyleForm> form;
    return form;
}
}  // namespace

TGraphStyleForm& GraphStyleForm()
{
    std::unique_ptr<TGraphStyleForm>& form = keptStyleForm();
    if (!form) {
        // The routine is registered once per run, even when the form is reset and later recreated.
        // qAddPostRoutine runs ResetGraphStyleForm while the QCoreApplication is being destroyed,
        // so the dialog is deleted while Qt is still running.
        static const bool registered = [] {
            qAddPostRoutine(ResetGraphStyleForm);
            return true;
        }();
        (void)registered;
        form = std::make_unique<TGraphStyleForm>();
    }
    return *form;
}

void ResetGraphStyleForm()
{
    // After this, the next GraphStyleForm call builds a new dialog whose Style is back at the
    // defaults.
    keptStyleForm().reset();
}
