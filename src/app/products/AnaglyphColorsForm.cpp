/*
 * Edits the program-wide anaglyph colour mixing state returned by AnaglyphColors(): a preset
 * drop-down, an auto-scale check box and a 3 x 8 table holding each output row's six coefficients,
 * its sum and its factor. Choosing a preset writes it into the shared state and refills the matrix
 * at once. Each real showing copies that state into saved_, and reject copies it back, so Abort
 * undoes every edit made since the show. OK reads the coefficient cells back only for the user
 * preset. The single instance lives in a function-local slot handed out through KeptForm.
 */
#include "AnaglyphColorsForm.h"
#include "FrameParts.h"

#include "NameTables.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kAnaglyphHelpKeyword = QStringLiteral("Entzerrung_Anaglyphen");

// Function-local static, so the slot starts empty and is filled on the first AnaglyphColorsForm()
// call; ResetAnaglyphColorsForm empties it again.
std::unique_ptr<TAnaglyphColorsForm>& anaglyphColorsFormSlot()
{
    static std::unique_ptr<TAnaglyphColorsForm> slot;
    return slot;
}

}  // namespace

TAnaglyphColorsForm::TAnaglyphColorsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Anaglyph calculation"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Color mode"), this));
    ComboBox1 = new QComboBox(this);
    for (const QString& name : AnaglyphModeNames)
        ComboBox1->addItem(name);
    top->addWidget(ComboBox1);
    CheckBoxAutoScale = new QCheckBox(QStringLiteral("Auto scale"), this);
    top->addWidget(CheckBoxAutoScale);
    top->addStretch();
    layout->addLayout(top);

    Grid = new QTableWidget(3, 8, this);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Left R"), QStringLiteral("Left G"), QStringLiteral("Left B"),
                                     QStringLiteral("Right R"), QStringLiteral("Right G"), QStringLiteral("Right B"),
                                     QStringLiteral("Sum"), QStringLiteral("Factor")});
    Grid->setVerticalHeaderLabels({QStringLiteral("Output R"), QStringLiteral("Output G"), QStringLiteral("Output B")});
    Grid->verticalHeader()->setFixedWidth(120);
    // Every cell gets an item here, so ShowMatrix and OkClick can call Grid->item(r, c) without
    // checking for null.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c)
            Grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("-0.000")));  // the widest value
    // The whole matrix in view: the dialog grows to the table instead of scrolling it.
    Grid->resizeColumnsToContents();
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        // Width is the vertical header plus the frame on both sides plus all eight columns sized
        // to "-0.000"; height is the header hint plus both frames plus the three rows.
        int width = Grid->verticalHeader()->width() + 2 * Grid->frameWidth();
        for (int c = 0; c < Grid->columnCount(); ++c)
            width += Grid->columnWidth(c);
        int height = Grid->horizontalHeader()->sizeHint().height() + 2 * Grid->frameWidth();
        for (int r = 0; r < Grid->rowCount(); ++r)
            height += Grid->rowHeight(r);
        Grid->setMinimumSize(width, height);
    }
    layout->addWidget(Grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonAbort = new QPushButton(QStringLiteral("Abort"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonAbort);
    buttons->addWidget(ButtonHelp);
    layout->addLayout(buttons);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A negative index (no selection) is skipped, since std::uint8_t(-1) would store 255 as
        // the preset.
        if (index < 0)
            return;
        Colors().Preset = std::uint8_t(index);
        SetAnaglyphMatrix();
    });
    // Written straight into the shared state like the preset; reject puts back the value from
    // saved_.
    connect(CheckBoxAutoScale, &QCheckBox::toggled, this, [this](bool on) { Colors().AutoScale = on; });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ButtonAbort, &QPushButton::clicked, this, &TAnaglyphColorsForm::reject);
    connect(ButtonHelp, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kAnaglyphHelpKeyword); });
    ShowMatrix();
}

TAnaglyphColorsForm::~TAnaglyphColorsForm() = default;

TAnaglyphColors& TAnaglyphColorsForm::Colors() const
{
    return AnaglyphColors();
}

void TAnaglyphColorsForm::SetAnaglyphMatrix()
{
    Colors().SetAnaglyphMatrix();
    ShowMatrix();
}

void TAnaglyphColorsForm::ShowMatrix()
{
    const TAnaglyphColors& colors = Colors();
    // Only the six coefficient columns can become editable; sum and factor (columns 6 and 7) are
    // always read-only.
    const bool editable = colors.Preset == kAnaglyphUserPreset;
    for (int r = 0; r < 3; ++r) {
        const AnaglyphRow& row = colors.Matrix.Rows[size_t(r)];
        for (int c = 0; c < 8; ++c) {
            // Column c maps to the row like this: 0 to 5 are coefficients, 6 is Sum, 7 is Factor.
            // For example, c = 6 shows row.Sum.
            const double v = c < 6 ? row.Coefficients[size_t(c)] : (c == 6 ? row.Sum : row.Factor);
            QTableWidgetItem* item = Grid->item(r, c);
            item->setText(FloatToText(5, 3, v));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable && c < 6)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    }
}

void TAnaglyphColorsForm::OkClick()
{
    TAnaglyphColors& colors = Colors();
    // Only the user preset is read back; any other preset's matrix comes from SetAnaglyphMatrix
    // and its cells are read-only.
    if (colors.Preset == kAnaglyphUserPreset) {
        std::array<std::array<QString, 6>, 3> texts;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c)
                texts[size_t(r)][size_t(c)] = Grid->item(r, c)->text();
        if (!colors.ReadUserMatrix(texts)) {
            // Setting okFailed_ makes reject ignore Abort, Esc and the title bar until a later OK
            // clears it.
            okFailed_ = true;
            return;  // stays open on the unreadable cell
        }
        // Shows again, in the three-decimal format, what ReadUserMatrix stored.
        ShowMatrix();
    }
    okFailed_ = false;
    done(QDialog::Accepted);
}

void TAnaglyphColorsForm::reject()
{
    if (okFailed_)
        return;  // after a failed OK only an OK that succeeds closes
    // Mends the calling window's drop-down naming another colour mode than the one that mixes.
    AnaglyphColors() = saved_;
    {
        // The blockers keep the currentIndexChanged lambda from running SetAnaglyphMatrix over the
        // matrix just restored from saved_.
        const QSignalBlocker blockCombo(ComboBox1);
        const QSignalBlocker blockCheck(CheckBoxAutoScale);
        // A saved preset at or beyond kAnaglyphPresetCount is shown as index 0.
        ComboBox1->setCurrentIndex(saved_.Preset < kAnaglyphPresetCount ? saved_.Preset : 0);
        CheckBoxAutoScale->setChecked(saved_.AutoScale);
    }
    ShowMatrix();
    QDialog::reject();
}

void TAnaglyphColorsForm::showEvent(QShowEvent* event)
{
    // A minimize or restore takes no new snapshot, so a later Abort still returns to the state of
    // the real showing.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The whole mixing state is copied (preset, auto scale and matrix), which is what reject
    // restores.
    saved_ = Colors();
    okFailed_ = false;
    // Showing index 0 named "Red Cyan" while another preset mixes: OK on what it says gave another mix.
    {
        const QSignalBlocker blockCombo(ComboBox1);
        const QSignalBlocker blockCheck(CheckBoxAutoScale);
        ComboBox1->setCurrentIndex(saved_.Preset < kAnaglyphPresetCount ? saved_.Preset : 0);
        CheckBoxAutoScale->setChecked(saved_.AutoScale);
    }
    ShowMatrix();
    QDialog::showEvent(event);
}

TAnaglyphColorsForm& AnaglyphColorsForm()
{
    // ResetAnaglyphColorsForm is passed as the reset hook, so tearing the form down also resets
    // the mixing state.
    return KeptForm(anaglyphColorsFormSlot(), ResetAnaglyphColorsForm);
}

void ResetAnaglyphColorsForm()
{
    // The form is destroyed before the colours are reset, so no live dialog shows a state that has
    // been replaced.
    anaglyphColorsFormSlot().reset();
    ResetAnaglyphColors();
}
