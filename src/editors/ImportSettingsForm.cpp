/*
 * Runs the import settings dialog. The constructor builds the preview, unit, scale, offset and
 * separator controls and wires OK, Abort and Help. showEvent fills the controls through
 * ShowSettings and rejects the dialog when the file is missing. OK goes through
 * ReadImportSettings, which writes the layout settings and SaveTransformation only after all four
 * numeric fields read. FileName and FormatName must be set before the dialog is shown, because
 * ShowSettings reads them to fill the preview and the format label.
 */
#include "ImportSettingsForm.h"
#include "FrameParts.h"

#include "NumericEdit.h"
#include "ObjectPointTools.h"
#include "ProgramState.h"
#include "Bodies.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives the failed edit a highlight background and moves the focus to it, so the user lands on the
// field that did not read.
void markImportFieldInvalid(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0x80, 0x00));
    edit->setPalette(palette);
    edit->setFocus();
}

}  // namespace

TImportForm::TImportForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Label11 = new QLabel(this);
    ComboBox36 = new QComboBox(this);
    // The items follow LengthUnitNames, so an item's index is the unit number that state.Unit and
    // ImportUnitScale use.
    for (const QString& name : LengthUnitNames)
        ComboBox36->addItem(name);
    CheckBox1 = new QCheckBox(QStringLiteral("Unit"), this);
    Edit1 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Edit4 = new QLineEdit(this);
    Edit5 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit2->setMaxLength(10);
    CheckBox5 = new QCheckBox(QStringLiteral("Tab"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Space"), this);
    Edit10 = new QLineEdit(this);
    // The comment character and decimal point are shown only: ReadImportSettings never reads
    // Edit10 or ComboBox2, so their stored values pass through unchanged.
    Edit10->setReadOnly(true);
    ComboBox2 = new QComboBox(this);
    ComboBox2->addItems({QStringLiteral("."), QStringLiteral(",")});
    ComboBox2->setEnabled(false);
    CheckBox3 = new QCheckBox(QStringLiteral("Save"), this);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Help"), this);
    OkButton->setDefault(true);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Import format"), this), row, 0);
    grid->addWidget(Label11, row++, 1, 1, 3);
    grid->addWidget(CheckBox1, row, 0);
    grid->addWidget(ComboBox36, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Scale"), this), row, 2);
    grid->addWidget(Edit1, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Offset"), this), row, 0);
    grid->addWidget(Edit3, row, 1);
    grid->addWidget(Edit4, row, 2);
    grid->addWidget(Edit5, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Delimiter"), this), row, 0);
    grid->addWidget(Edit2, row, 1);
    grid->addWidget(CheckBox5, row, 2);
    grid->addWidget(CheckBox2, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Comment char"), this), row, 0);
    grid->addWidget(Edit10, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Decimal point"), this), row, 2);
    grid->addWidget(ComboBox2, row++, 3);
    grid->addWidget(CheckBox3, row++, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // activated is emitted only for a user's choice, not for setCurrentIndex. ShowSettings can
    // therefore show the stored unit without its default scale replacing the stored scale in
    // Edit1.
    connect(ComboBox36, &QComboBox::activated, this, &TImportForm::ComboBox36Change);
    // The dialog closes only when every field reads; otherwise it stays open with the failed field
    // marked.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (ReadImportSettings())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Projekt_Importieren_Objektelemente"));
    });
}

TImportForm::~TImportForm() = default;

void TImportForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show that only restores a minimized dialog keeps what the user has typed instead of
    // filling the controls again.
    if (IsMinimizeOrRestore(event))
        return;
    if (!ShowSettings())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TImportForm::ShowSettings()
{
    setWindowTitle(CurrentObject ? QStringLiteral("Import: ") + CurrentObject->Body : QStringLiteral("Import"));
    if (!QFileInfo::exists(FileName))
        return false;
    // Updates are off while a possibly long preview is set, and the cursor then goes to the start
    // so the head of the file is visible.
    Memo1->setUpdatesEnabled(false);
    Memo1->setPlainText(ImportPreview(FileName).join(QLatin1Char('\n')));
    Memo1->setUpdatesEnabled(true);
    Memo1->moveCursor(QTextCursor::Start);
    Label11->setText(FormatName);
    // Every control starts from the stored layout settings, not from what an earlier run of the
    // dialog showed.
    const ImportSettingsState state = ImportSettingsFromLayout(LayoutSettings);
    ComboBox36->setCurrentIndex(state.Unit);
    CheckBox1->setChecked(state.ApplyUnit);
    CheckBox5->setChecked(state.Separators.Tab);
    Edit2->setText(state.Separators.Text);
    CheckBox2->setChecked(state.Separators.Space);
    CheckBox3->setChecked(SaveTransformation);
    Edit10->setText(state.Comment);
    // A stored decimal character of 1 shows ","; any other value shows ".".
    ComboBox2->setCurrentIndex(state.DecimalChar == 1 ? 1 : 0);
    Edit1->setText(FloatToText(0, 8, state.Scale).trimmed());
    // The offsets are shown in the object length unit and decimals of the layout settings, and
    // ReadImportSettings reads them back in that same unit.
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = LayoutSettings.DecimalsObject;
    ShowValueInEdit(Edit3, state.X0, 0, 0, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit4, state.Y0, 0, 0, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit5, state.Z0, 0, 0, LengthFamily, unit, 0, decimals, true);
    return true;
}

void TImportForm::ComboBox36Change(int unit)
{
    Edit1->setText(FloatToText(0, 8, ImportUnitScale(unit)).trimmed());
}

bool TImportForm::ReadImportSettings()
{
    // Starts from the stored settings, so the values this dialog only shows (comment and decimal
    // characters) are written back as they were.
    ImportSettingsState state = ImportSettingsFromLayout(LayoutSettings);
    state.Unit = ComboBox36->currentIndex();
    // Same order as the texts passed to ReadImportFields, so the returned index picks the failed
    // edit: 0 to 2 are offsets X, Y, Z and 3 is the scale, so an unreadable scale returns 3 and
    // marks Edit1.
    const std::array<QLineEdit*, 4> edits = {Edit3, Edit4, Edit5, Edit1};
    const int invalid = ReadImportFields({Edit3->text(), Edit4->text(), Edit5->text(), Edit1->text()},
                                         LayoutSettings.MetricUnitsObject, state);
    // Nothing is stored on failure: StoreImportSettings and SaveTransformation are reached only
    // after all four fields read.
    if (invalid >= 0) {
        markImportFieldInvalid(edits[size_t(invalid)]);
        return false;
    }
    // The check boxes and delimiter text cannot be invalid, so they are taken only after the
    // numeric fields have passed.
    state.ApplyUnit = CheckBox1->isChecked();
    state.Separators.Text = Edit2->text();
    state.Separators.Tab = CheckBox5->isChecked();
    state.Separators.Space = CheckBox2->isChecked();
    StoreImportSettings(state, LayoutSettings);
    SaveTransformation = CheckBox3->isChecked();
    return true;
}
