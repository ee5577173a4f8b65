/*
 * Runs the polygon properties dialog over one polygon of a body, or over a polygon it makes itself
 * when the caller passes none. Each real showing rebuilds the body's point-number list and fills
 * the widgets from the polygon. The tool buttons write points straight into the polygon and
 * redisplay it. OK copies the remaining widgets in through Apply. A polygon is created on first
 * need by ensurePolygon and stays owned by the dialog until the caller takes it.
 */
#include "EditPolyForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "ModalRun.h"
#include "ObjectDataActions.h"
#include "PolygonEdits.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StyleLists.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Starting colour of the colour panel; ShowPolygon replaces it only when a polygon is set.
constexpr TColor kEditPolyMoneyGreen = 0xC0DCC0;  // 0x00BBGGRR

}  // namespace

TEditPolyForm::TEditPolyForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Polygon properties"));
    auto* grid = new QGridLayout(this);
    Edit2 = new QLineEdit(this);
    Edit1 = new QLineEdit(this);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(QStringLiteral("<>"));
    SpeedButton3->setToolTip(QStringLiteral("Reverse order"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("Delete"));
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setToolTip(QStringLiteral("Point selection"));
    CheckBox1 = new QCheckBox(QStringLiteral("Close polygon"), this);
    Panel16 = new TColorPanel(this);
    Panel16->SetColor(kEditPolyMoneyGreen);
    // Eight brush patterns; index -1 leaves no pattern chosen, so Apply keeps the polygon's own
    // brush.
    ComboBox21 = new TPatternCombo(PatternKind::Brush, 8, this);
    ComboBox21->setCurrentIndex(-1);
    mcmIntSpin4 = new QSpinBox(this);
    mcmIntSpin4->setRange(1, 99);
    mcmIntSpin4->setValue(1);
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn2->setDefault(true);

    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    grid->addWidget(Edit2, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Polygon points"), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(SpeedButton3, 1, 2);
    grid->addWidget(SpeedButton1, 1, 3);
    grid->addWidget(Button1, 1, 4);
    grid->addWidget(CheckBox1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color"), this), 3, 0);
    grid->addWidget(Panel16, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pattern"), this), 4, 0);
    grid->addWidget(ComboBox21, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Size"), this), 5, 0);
    grid->addWidget(mcmIntSpin4, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    grid->addLayout(buttons, 6, 0, 1, 5);

    connect(SpeedButton3, &QToolButton::clicked, this, &TEditPolyForm::ReversePoints);
    connect(SpeedButton1, &QToolButton::clicked, this, &TEditPolyForm::DeletePoints);
    connect(Button1, &QPushButton::clicked, this, &TEditPolyForm::ChoosePoints);
    // OK stores the fields before closing; Abort only rejects, so changes the tool buttons already
    // made stay.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TEditPolyForm::~TEditPolyForm() = default;

std::unique_ptr<TPolygonRecord> TEditPolyForm::TakeNewPolygon()
{
    return std::move(made_);
}

void TEditPolyForm::showEvent(QShowEvent* event)
{
    // Minimising or restoring is not a new showing: the point list and fields are left as they
    // are.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Without a body the list is empty, so typed or chosen point numbers have nothing to match.
    PointNumbers = Body ? BodyPointNumberTexts(*Body) : QStringList{};
    ShowPolygon();
    QDialog::showEvent(event);
}

TPolygonRecord* TEditPolyForm::ensurePolygon()
{
    if (!Polygon) {
        // The new polygon gets number 0, the dialog's body and the layout's default polygon style.
        // Polygon then points at it, and still does after TakeNewPolygon hands ownership on.
        made_ = std::make_unique<TPolygonRecord>(0, Body, LayoutSettings.Polygon);
        Polygon = made_.get();
    }
    return Polygon;
}

void TEditPolyForm::ShowPolygon()
{
    Edit1->clear();
    // The default name is filled in first and kept only when there is no polygon; with a counter
    // of 4 it reads "Polygon5".
    Edit2->setText(QStringLiteral("Polygon") + QString::number(PolygonNameCounterValue() + 1));
    if (!Polygon)
        return;
    Edit2->setText(Polygon->Polygon);
    CheckBox1->setChecked(Polygon->Closing);
    Edit1->setText(PolygonPointText(*Polygon));
    // A brush of 8 or more has no entry in the combo and shows as no selection.
    ComboBox21->setCurrentIndex(Polygon->PolygonStyle.Brush < 8 ? Polygon->PolygonStyle.Brush : -1);
    mcmIntSpin4->setValue(Polygon->PolygonStyle.Line.LineWidth);
    Panel16->SetColor(Polygon->PolygonStyle.Line.Color);
}

void TEditPolyForm::ParsePointNumbers(const QString& text)
{
    if (Polygon)
        SetPolygonPoints(*Polygon, ParsePolygonPointText(text, PointNumbers));
}

void TEditPolyForm::Apply()
{
    TPolygonRecord* polygon = ensurePolygon();
    polygon->Closing = CheckBox1->isChecked();
    polygon->Polygon = Edit2->text();
    polygon->PolygonStyle.Line.Color = Panel16->Color();
    polygon->PolygonStyle.Line.LineWidth = mcmIntSpin4->value();
    // With no pattern chosen the brush is left unchanged rather than set to -1.
    if (ComboBox21->currentIndex() >= 0)
        polygon->PolygonStyle.Brush = static_cast<uint8_t>(ComboBox21->currentIndex());
    // Runs last, on the polygon ensurePolygon guaranteed, so the typed numbers are matched against
    // PointNumbers.
    ParsePointNumbers(Edit1->text());
}

void TEditPolyForm::ChoosePoints()
{
    TListSelectForm& list = ListSelectForm();
    list.setWindowTitle(QStringLiteral("Points"));
    // The shared list form points at this member only while it runs; the pointer is cleared
    // straight after.
    list.SourceItems = &PointNumbers;
    // Nothing chosen before the user picks: a start point chosen with the list would be appended unasked.
    list.SelectedIndex = -1;
    list.SetMultiSelect(true);
    const int result = RunModal(list);
    list.SourceItems = nullptr;
    if (result == mrOK) {
        TPolygonRecord* polygon = ensurePolygon();
        for (const QString& text : list.SelectedItems)
            AddPolygonPoint(*polygon, text.toInt());
        // ShowPolygon below rewrites the name field from the polygon, so the name typed so far is
        // saved first.
        polygon->Polygon = Edit2->text();
    }
    // The list form is shared, so single selection is restored for its next user.
    list.SetMultiSelect(false);
    ShowPolygon();
}

void TEditPolyForm::DeletePoints()
{
    if (Polygon)
        SetPolygonPoints(*Polygon, {});
    ShowPolygon();
}

void TEditPolyForm::ReversePoints()
{
    if (Polygon) {
        // Numbers typed but not yet applied are read in first, so the reversal works on what the
        // field shows.
        ParsePointNumbers(Edit1->text());
        ReversePolygonPoints(*Polygon);
    }
    ShowPolygon();
}
