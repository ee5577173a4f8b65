/*
 * Edits the single image point held in EditPoint. showEvent copies EditPoint into the fields and
 * remembers its number. The "+" button fills in the next free number from PointList. OK checks the
 * number, the coordinates and the code, refuses a number that another point already uses, and on
 * success replaces EditPoint and closes with mrOK. Abort leaves EditPoint unchanged.
 */
#include "ImagePointEditForm.h"
#include "FrameParts.h"

#include "MessageForms.h"
#include "NumericEdit.h"
#include "Settings.h"
#include "StringUnit.h"
#include "ImagePointRules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

TEdit2DpointForm::TEdit2DpointForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Edit2DpointForm"));
    setWindowTitle(QStringLiteral("Edit image point"));
    auto* form = new QFormLayout(this);
    auto* numberRow = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    BitBtn3 = new QPushButton(QStringLiteral("+"), this);
    BitBtn3->setToolTip(QStringLiteral("Next free point number"));
    numberRow->addWidget(Edit1);
    numberRow->addWidget(BitBtn3);
    form->addRow(QStringLiteral("No."), numberRow);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Edit4 = new QLineEdit(this);
    form->addRow(QStringLiteral("x'"), Edit2);
    form->addRow(QStringLiteral("y'"), Edit3);
    form->addRow(QStringLiteral("Code"), Edit4);
    CheckBox1 = new QCheckBox(QStringLiteral("Active"), this);
    form->addRow(CheckBox1);
    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn2->setDefault(true);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    form->addRow(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, &TEdit2DpointForm::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrAbort); });
    connect(BitBtn3, &QPushButton::clicked, this, &TEdit2DpointForm::BitBtn3Click);
}

void TEdit2DpointForm::showEvent(QShowEvent* event)
{
    // A minimize or restore does not refill the fields, so values the user has typed are kept.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // ownNumber_ is passed to IsPointNumberTaken together with Editing, so keeping the point's own
    // number does not count as a clash.
    ownNumber_ = EditPoint.PointNumber;
    Edit1->setText(QString::number(EditPoint.PointNumber));
    const int unit = LayoutSettings.MetricUnitsImage;
    ShowValueInEdit(Edit2, EditPoint.X, 0, 0, LengthFamily, unit, 0, LayoutSettings.DecimalsImage, true);
    ShowValueInEdit(Edit3, EditPoint.Y, 0, 0, LengthFamily, unit, 0, LayoutSettings.DecimalsImage, true);
    Edit4->setText(QString::number(EditPoint.PointCode));
    // Active means PointOff is 0; OK writes 1 when the box is unchecked.
    CheckBox1->setChecked(EditPoint.PointOff == 0);
    QDialog::showEvent(event);
}

void TEdit2DpointForm::BitBtn3Click()
{
    const std::optional<int> next = EditorNextFreeNumber(PointList, EditPoint.PointNumber);
    // The number field is left as it is when no free number was found.
    if (HaveNextFreeNumber(next))
        Edit1->setText(QString::number(*next));
}

void TEdit2DpointForm::BitBtn2Click()
{
    int number = 0;
    // Image points of number 0 or below are dropped when the image coordinates are read again.
    if (!ReadNumberFromEdit(Edit1, number))
        return;
    if (IsPointNumberTaken(PointList, number, Editing, ownNumber_)) {
        ShowMessageBox(QStringLiteral("Existing point number cannot be overwritten"), MessageKind::Error,
                       ButtonSet({MessageButton::OK}));
        return;
    }
    double x = 0, y = 0;
    int code = 0;
    const int unit = LayoutSettings.MetricUnitsImage;
    // Each reader returns false on bad input. Evaluation stops at the first failing field and
    // nothing is stored.
    if (!ReadLengthFromEdit(Edit2, x, unit, 0, 0) || !ReadLengthFromEdit(Edit3, y, unit, 0, 0) ||
        !ValidateIntEdit(Edit4, code, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return;
    // A fresh record is built, so fields of the old EditPoint that are not set here take
    // ImagePointRecord's default values.
    ImagePointRecord p;
    p.PointNumber = number;
    p.PointCode = code;
    p.PointOff = CheckBox1->isChecked() ? 0 : 1;
    p.X = x;
    p.Y = y;
    EditPoint = p;
    done(mrOK);
}
