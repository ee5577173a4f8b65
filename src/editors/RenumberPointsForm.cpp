/*
 * A dialog that shifts point numbers of the current object by an offset through
 * RenumberObjectPoints. The caller fills RowNumbers, SelectedNumbers and HasRows before showing
 * it. showEvent lists the project's objects and picks "All" or "Selected", and BitBtn1Click maps
 * the outcome to accept, stay open or reject. The Offset text and the Polygons tick are kept in
 * one function-local static shared by every instance, which ResetPointNumbersFormContents restores
 * to "0" and ticked.
 */
#include "RenumberPointsForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "NumericEdit.h"
#include "ObjectPointTools.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// What "Offset" and "Polygons" held at the last use: every caller's dialog starts from it.
struct PointNumbersContents {
    QString Offset = QStringLiteral("0");
    bool Polygons = true;
};

PointNumbersContents& pointNumbersContents()
{
    // Created on first call and shared by every dialog instance for the rest of the run.
    static PointNumbersContents contents;
    return contents;
}

}  // namespace

void ResetPointNumbersFormContents()
{
    pointNumbersContents() = PointNumbersContents{};
}

TPointNumbersForm::TPointNumbersForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New numbering of points"));
    ComboBox1 = new QComboBox(this);
    mcmIntEdit1 = new QLineEdit(pointNumbersContents().Offset, this);
    CheckBox1 = new QCheckBox(QStringLiteral("Polygons"), this);
    CheckBox1->setChecked(pointNumbersContents().Polygons);
    // The kept values follow every edit and toggle, so even an aborted dialog hands its last
    // offset and tick to the next one.
    connect(mcmIntEdit1, &QLineEdit::textChanged, this, [](const QString& text) { pointNumbersContents().Offset = text; });
    connect(CheckBox1, &QCheckBox::toggled, this, [](bool on) { pointNumbersContents().Polygons = on; });
    RadioButton1 = new QRadioButton(QStringLiteral("All points"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Selected points"), this);
    RadioButton1->setChecked(true);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn1->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Object"), ComboBox1);
    fields->addRow(QStringLiteral("Offset"), mcmIntEdit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(CheckBox1);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addLayout(buttons);

    connect(ComboBox1, &QComboBox::activated, this, &TPointNumbersForm::ComboBox1Select);
    connect(BitBtn1, &QPushButton::clicked, this, &TPointNumbersForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Objekte_Objekteigenschaften"));
    });
}

TPointNumbersForm::~TPointNumbersForm() = default;

void TPointNumbersForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The object list is rebuilt on each real show, because objects may have been added or removed
    // since the last one.
    ComboBox1->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ComboBox1->addItem(ProjectObjects.Object(i)->Body);
    // With no current object the combo shows no selection (index -1).
    ComboBox1->setCurrentIndex(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1);
    (SelectedNumbers.empty() ? RadioButton1 : RadioButton2)->setChecked(true);
    QDialog::showEvent(event);
}

void TPointNumbersForm::ComboBox1Select(int index)
{
    // Changes the program's CurrentObject as soon as an entry is picked, before OK is pressed, and
    // ignores indexes outside the object list.
    if (index >= 0 && index < ProjectObjects.Count())
        CurrentObject = ProjectObjects.Object(index);
}

void TPointNumbersForm::BitBtn1Click()
{
    // Nothing to renumber: the caller must not take the dialog's end as a change.
    if (!HasRows || !CurrentObject || !CurrentObject->Points) {
        reject();
        return;
    }
    // An offset that is no whole number, or one that would take a number to 0 or below or past the
    // largest Integer, is refused where it was typed; the dialog stays open.
    int offset = 0;
    // Surrounding blanks are trimmed first; text that does not convert is refused in place and the
    // dialog stays open.
    if (!TextToInt(mcmIntEdit1->text().trimmed(), offset)) {
        RefuseEdit(mcmIntEdit1);
        return;
    }
    // The radio buttons choose which of the caller's two number lists is renumbered.
    const std::vector<int>& numbers = RadioButton1->isChecked() ? RowNumbers : SelectedNumbers;
    switch (RenumberObjectPoints(*CurrentObject, numbers, offset, CheckBox1->isChecked())) {
    case RenumberOutcome::Done: accept(); return;
    // RenumberObjectPoints refused the offset for these numbers, so the edit is marked and the
    // dialog stays open for a new value.
    case RenumberOutcome::Refused: RefuseEdit(mcmIntEdit1); return;
    case RenumberOutcome::Nothing: reject(); return;
    }
}
