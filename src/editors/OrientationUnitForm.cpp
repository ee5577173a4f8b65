/*
 * A modal dialog that rescales stored exterior orientations, with two groups of from/to unit
 * combos and a factor edit each: one for lengths, one for angles. Each opening starts both pairs
 * on the layout's units and shows the computed factors, and choosing any unit recomputes them.
 * "Image" and "All" run Apply on the current image or on ProjectImages and close with mrOK or
 * mrAll; "Abort", Esc and the close box give mrAbort. The last factors applied stay in
 * TranslationFactor and RotationFactor.
 */
#include "OrientationUnitForm.h"
#include "FrameParts.h"

#include "ImageRecord.h"
#include "ModalRun.h"
#include "OrientationRules.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Units.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TTransformImageForm::TTransformImageForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Transform"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Transform exterior orientations"), this));
    // Both combos of a group list the family's units in order, so a combo index is used directly
    // as the unit number.
    auto group = [this, layout](const char* title, QComboBox*& from, QComboBox*& to, QLineEdit*& factor,
                                UnitFamily family) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(box);
        from = new QComboBox(box);
        to = new QComboBox(box);
        for (int i = 0; i < UnitCount(family); ++i) {
            from->addItem(UnitName(family, i));
            to->addItem(UnitName(family, i));
        }
        factor = new QLineEdit(box);
        grid->addWidget(new QLabel(QStringLiteral("from"), box), 0, 0);
        grid->addWidget(from, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("to"), box), 0, 2);
        grid->addWidget(to, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Factor"), box), 1, 0);
        grid->addWidget(factor, 1, 1, 1, 3);
        layout->addWidget(box);
    };
    group("Translation", ComboBox1, ComboBox2, Edit1, LengthFamily);
    group("Rotation", ComboBox3, ComboBox4, Edit2, AngleFamily);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Image"), this);
    BitBtn2 = new QPushButton(QStringLiteral("All"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Abort"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);
    // All four combos share one slot, which recomputes both factors.
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        connect(box, &QComboBox::activated, this, &TTransformImageForm::ComboBox1Select);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        Apply(false);
        done(mrOK);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Apply(true);
        done(mrAll);
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(mrAbort); });
}

void TTransformImageForm::reject()
{
    done(mrAbort);
}

void TTransformImageForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ComboBox1->setCurrentIndex(LayoutSettings.MetricUnitsObject);
    ComboBox2->setCurrentIndex(LayoutSettings.MetricUnitsObject);
    ComboBox3->setCurrentIndex(LayoutSettings.AngleUnits);
    ComboBox4->setCurrentIndex(LayoutSettings.AngleUnits);
    // Setting an index from code emits no activated signal, so the factors are computed here
    // explicitly.
    ComboBox1Select();
    QDialog::showEvent(event);
}

void TTransformImageForm::ComboBox1Select()
{
    TranslationFactor = UnitTransformFactor(LengthFamily, ComboBox1->currentIndex(), ComboBox2->currentIndex());
    Edit1->setText(FloatToText(0, 8, TranslationFactor));
    const bool linear = IsAngleTransformLinear(ComboBox3->currentIndex(), ComboBox4->currentIndex());
    // A slope is converted value by value (through the tangent): no single factor describes it.
    Edit2->setEnabled(linear);
    // The rotation factor is kept even for a slope pair; only the edit is blanked and disabled.
    RotationFactor = UnitTransformFactor(AngleFamily, ComboBox3->currentIndex(), ComboBox4->currentIndex());
    Edit2->setText(linear ? FloatToText(0, 8, RotationFactor) : QString());
}

bool TTransformImageForm::Apply(bool all)
{
    TUnitTransform t;
    t.LengthFrom = ComboBox1->currentIndex();
    t.LengthTo = ComboBox2->currentIndex();
    t.AngleFrom = ComboBox3->currentIndex();
    t.AngleTo = ComboBox4->currentIndex();
    // An edit still showing the computed factor stands for its exact value, not its 8 decimals.
    auto read = [](const QLineEdit* edit, double computed, double& factor) {
        if (edit->text().trimmed() == FloatToText(0, 8, computed)) {
            factor = computed;
            return true;
        }
        return TypedTextToFloat(edit->text().trimmed(), factor);
    };
    if (!read(Edit1, UnitTransformFactor(LengthFamily, t.LengthFrom, t.LengthTo), t.TranslationFactor))
        return false;
    // For a slope pair the rotation edit is not read, and the transform keeps its default factor
    // of 1.
    if (IsAngleTransformLinear(t.AngleFrom, t.AngleTo) &&
        !read(Edit2, UnitTransformFactor(AngleFamily, t.AngleFrom, t.AngleTo), t.RotationFactor))
        return false;
    // The members take the factors only once both edits were read.
    TranslationFactor = t.TranslationFactor;
    RotationFactor = t.RotationFactor;
    // "All" goes through ProjectImages; otherwise the current image is used, and with no current
    // image false is returned and nothing changes.
    if (all)
        TransformAllExteriorUnits(ProjectImages, t);
    else if (CurrentImage)
        TransformExteriorUnits(CurrentImage->Orientation.Exterior, t);
    else
        return false;
    return true;
}
