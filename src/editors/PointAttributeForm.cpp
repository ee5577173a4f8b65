/*
 * The "Attribute" dialog: opening it loads Code into the code edit, and picking an entry of the
 * datum list writes that entry's index there as the code. OK hands the text, the Active flag,
 * PointNumbers and PointList to ApplyPointAttribute. On success it stores the code and copies it
 * into CodeEdit when one is set. One instance lives in a function-local static, made on first call
 * and destroyed either by a post routine at application shutdown or by ResetPointAttributeForm.
 */
#include "PointAttributeForm.h"
#include "FrameParts.h"

#include "NameTables.h"
#include "ObjectPoints.h"
#include "PointEditRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TPointAttributeForm::TPointAttributeForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Attribute"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Active"), this);
    mcmIntEdit1 = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    for (const QString& name : DatumNames)
        ComboBox1->addItem(name);
    ComboBox1->setCurrentIndex(0);
    form->addRow(CheckBox1);
    form->addRow(QStringLiteral("Code"), mcmIntEdit1);
    form->addRow(QStringLiteral("Attribute"), ComboBox1);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn1->setDefault(true);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { mcmIntEdit1->setText(QString::number(index)); });
    connect(BitBtn1, &QPushButton::clicked, this, &TPointAttributeForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TPointAttributeForm::~TPointAttributeForm() = default;

void TPointAttributeForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    mcmIntEdit1->setText(QString::number(Code));
    mcmIntEdit1->selectAll();
    mcmIntEdit1->setFocus();  // a typed code replaces the shown one
    // A default palette clears the red text left by a refused OK at the previous opening.
    mcmIntEdit1->setPalette(QPalette());
    // Active is checked at every opening, whatever the points' state.
    CheckBox1->setChecked(true);
    QDialog::showEvent(event);
}

void TPointAttributeForm::BitBtn1Click()
{
    int code = 0;
    // A code that is no integer keeps the dialog open: closing with OK would report a change not made.
    if (!ApplyPointAttribute(mcmIntEdit1->text(), CheckBox1->isChecked(), PointNumbers, PointList, code)) {
        QPalette palette = mcmIntEdit1->palette();
        palette.setColor(QPalette::Text, Qt::red);
        mcmIntEdit1->setPalette(palette);
        mcmIntEdit1->setFocus();
        return;
    }
    Code = code;
    if (CodeEdit)
        CodeEdit->setText(QString::number(code));
    accept();
}

namespace {
std::unique_ptr<TPointAttributeForm>& keptForm()
{
    static std::unique_ptr<TPointAttributeForm> form;
    return form;
}
}  // namespace

TPointAttributeForm& PointAttributeForm()
{
    std::unique_ptr<TPointAttributeForm>& form = keptForm();
    if (!form) {
        // The static flag registers the post routine once, even when the form is reset and made
        // again.
        static const bool registered = [] {
            qAddPostRoutine(ResetPointAttributeForm);
            return true;
        }();
        (void)registered;
        // The form is made without a parent, so only the unique_ptr owns it.
        form = std::make_unique<TPointAttributeForm>();
    }
    return *form;
}

void ResetPointAttributeForm()
{
    keptForm().reset();
}
