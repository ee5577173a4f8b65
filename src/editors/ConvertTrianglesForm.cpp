#include "ConvertTrianglesForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "DialogParts.h"
#include "MessageForms.h"
#include "NumericEdit.h"
#include "ObjectRows.h"
#include "ObjectDataActions.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TConvertTrianglesForm::TConvertTrianglesForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Object points from triangles"));
    // Wide enough for its caption beside the title bar's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
    auto* grid = new QGridLayout(this);
    Label2 = new QLabel(QStringLiteral("0"), this);
    Label3 = new QLabel(QStringLiteral("0"), this);
    Edit1 = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    MakeEditableCombo(ComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Append"), this);
    grid->addWidget(new QLabel(QStringLiteral("Triangles"), this), 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Points"), this), 1, 0);
    grid->addWidget(Label3, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min. Distance"), this), 2, 0);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Target object"), this), 3, 0);
    grid->addWidget(ComboBox1, 3, 1);
    grid->addWidget(CheckBox1, 4, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Extract"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    grid->addLayout(DialogButtonRow({BitBtn1, BitBtn2, BitBtn3}), 5, 0, 1, 2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Mends an OK after an invalid distance, on which the caller marks and refreshes the object
        // with nothing extracted: the edit is marked and the dialog stays open.
        if (Extract())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A Help button that does nothing leaves the user without a word: the object dialog's topic.
    connect(BitBtn3, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Objekte_Objekteigenschaften"));
    });
}

TConvertTrianglesForm::~TConvertTrianglesForm() = default;

void TConvertTrianglesForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ComboBox1->clear();
    AddProjectObjectRows(ComboBox1);
    ComboBox1->setCurrentIndex(RowOfObject(ComboBox1, CurrentObject));
    if (!CurrentObject)
        ComboBox1->setEditText(QString());
    const int triangles = CurrentObject ? int(CurrentObject->Triangles.Triangles.size()) : 0;
    Label2->setText(QString::number(triangles));
    Label3->setText(QString::number(3 * triangles));
    ShowValueInEdit(Edit1, MinDistance, 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                    LayoutSettings.DecimalsObject, true);
    shownDistance_ = Edit1->text();
    QDialog::showEvent(event);
}

bool TConvertTrianglesForm::Extract()
{
    TBodyRecord* source = CurrentObject;
    double distance = MinDistance;
    if (!source)
        return false;
    // An untouched field keeps the distance: its text may round it away (0.001 mm shows as "0.000 m").
    if (Edit1->text() != shownDistance_
        && !ReadFloatFromEdit(Edit1, distance, LengthFamily, LayoutSettings.MetricUnitsObject, 0, 0))
        return false;
    MinDistance = distance;
    TBodyRecord* target = source;
    QString name;
    // Trimmed, blanks alone refused: object files read names back trimmed.
    if (!ReadObjectNameFromCombo(ComboBox1, name))
        return false;
    // The row shown, preset or chosen, gives its own object of two of one name; a typed name goes by name.
    TBodyRecord* shown = ObjectOfShownRow(ComboBox1);
    TBodyRecord* existing = shown;
    if (!existing && !name.isEmpty())
        ProjectObjects.GetBody(name, existing);
    else if (!existing)
        existing = source;
    const bool append = CheckBox1->isChecked();
    // Replacing points made elsewhere (control points among them) is asked first; No keeps them and the dialog.
    if (!append && existing && existing->Points && existing->Points->Count > 0) {
        const QString question = QStringLiteral("Replace the %1 points of \"%2\"?")
                                     .arg(existing->Points->Count)
                                     .arg(existing->Body);
        if (ShowMessageBox(question, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData)) != mrYes)
            return false;
    }
    if (shown) {
        target = shown;
    } else if (!name.isEmpty()) {
        target = ProjectObjects.BodyOrNew(name);
        if (!target)
            return false;
    }
    const int made = PointsFromTriangles(*source, *target, distance, append);
    target_ = made >= 0 ? target : nullptr;
    if (made < 0) {
        ShowMessageBox(QStringLiteral("Point numbers would lie outside 1 to 2147483647"), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        return false;
    }
    UpdateBodyExtents(*target);
    if (CurrentProject)
        CurrentProject->Modified = true;
    ShowMessageBox(QString::number(made) + QStringLiteral(" points stored"), MessageKind::Information,
                   ButtonBit(MessageButton::OK));
    return true;
}
