/*
 * Builds a dialog whose controls describe a conversion of image point coordinates, and applies
 * that conversion when OK is pressed. The constructor lays out four groups: which images, the kind
 * of transformation with four linear coefficients, the interior orientation mode with its
 * parameter selection, and the storage mode. Settings reads every control into one
 * TImageCoordTransform. BitBtn1Click passes that record to TransformImageCoordinates, either for
 * every project image or for the image whose number the combo box shows, and then closes with
 * mrOK. The image numbers and the current image are read from ProjectImages and CurrentImage once,
 * when the dialog is built.
 */
#include "ImageCoordTransformForm.h"

#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Services.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TTransImageCoordsForm::TTransImageCoordsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Transform image coordinates"));
    auto* layout = new QVBoxLayout(this);

    auto* images = new QGroupBox(QStringLiteral("Image selection"), this);
    auto* il = new QGridLayout(images);
    RadioCurrent = new QRadioButton(QStringLiteral("Current image"), images);
    RadioAll = new QRadioButton(QStringLiteral("All images"), images);
    RadioCurrent->setChecked(true);
    ComboBox1 = new QComboBox(images);
    // Image numbers are added in project order, so combo index i matches ProjectImages index i,
    // and the entry of CurrentImage becomes the current one.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        ComboBox1->addItem(QString::number(ProjectImages.Object(i)->ImageNumber));
        if (ProjectImages.Object(i) == CurrentImage)
            ComboBox1->setCurrentIndex(i);
    }
    // With no current image no entry is selected (index -1), so BitBtn1Click transforms nothing on
    // the current-image path.
    if (!CurrentImage)
        ComboBox1->setCurrentIndex(-1);
    CheckSelected = new QCheckBox(QStringLiteral("selected points only"), images);
    il->addWidget(RadioCurrent, 0, 0);
    il->addWidget(ComboBox1, 0, 1);
    il->addWidget(RadioAll, 1, 0);
    il->addWidget(CheckSelected, 2, 0, 1, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(images, 1);
    layout->addLayout(top);

    auto* trans = new QGroupBox(QStringLiteral("Transformation"), this);
    auto* tl = new QGridLayout(trans);
    const char* kinds[] = {"None", "Image to pixel coordinates", "Pixel to image coordinates", "Swap x and y",
                           "y=x  x=-y", "Lineare Transformation"};
    // The index of each button is its transformation kind: Settings stores the index of the
    // checked button as t.Kind and compares it with CoordLinear, so the order of the kinds here
    // matters.
    for (int i = 0; i < 6; ++i) {
        Transformation[size_t(i)] = new QRadioButton(QString::fromLatin1(kinds[i]), trans);
        tl->addWidget(Transformation[size_t(i)], i, 0);
    }
    Transformation[0]->setChecked(true);
    // The four numbers read as the formulas they make: x = a + b x', y = c + d y'.
    const char* defaults[] = {"0", "1", "0", "1"};
    const char* before[] = {"x =", "+", "y =", "+"};
    const char* after[] = {"", "\u00b7 x'", "", "\u00b7 y'"};
    auto* linear = new QHBoxLayout;
    // The labels build the row "x = [a] + [b] · x'  y = [c] + [d] · y'". A label after a field is
    // added only when its text is non-empty, so fields 0 and 2 have none.
    for (int i = 0; i < 4; ++i) {
        LinearEdits[size_t(i)] = new QLineEdit(QString::fromLatin1(defaults[i]), trans);
        linear->addWidget(new QLabel(QString::fromLatin1(before[i]), trans));
        linear->addWidget(LinearEdits[size_t(i)]);
        if (*after[i])
            linear->addWidget(new QLabel(QString::fromUtf8(after[i]), trans));
    }
    tl->addLayout(linear, 6, 0);
    layout->addWidget(trans);

    auto* interior = new QGroupBox(QStringLiteral("Interior orientation"), this);
    auto* inl = new QHBoxLayout(interior);
    auto* mode = new QGroupBox(QStringLiteral("Mode"), interior);
    auto* modeLayout = new QVBoxLayout(mode);
    auto* modeGroup = new QButtonGroup(this);
    const char* modes[] = {"Do nothing", "Correct", "Apply"};
    // Index i of the checked mode button becomes t.Model in Settings, so "Do nothing" is 0,
    // "Correct" is 1 and "Apply" is 2.
    for (int i = 0; i < 3; ++i) {
        RadioGroup2[size_t(i)] = new QRadioButton(QString::fromLatin1(modes[i]), mode);
        modeGroup->addButton(RadioGroup2[size_t(i)]);
        modeLayout->addWidget(RadioGroup2[size_t(i)]);
    }
    modeLayout->addStretch();
    RadioGroup2[0]->setChecked(true);
    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), interior);
    auto* parLayout = new QVBoxLayout(parameters);
    auto* parGroup = new QButtonGroup(this);
    RadioGroup7[0] = new QRadioButton(QStringLiteral("All"), parameters);
    RadioGroup7[1] = new QRadioButton(QStringLiteral("Selection"), parameters);
    parGroup->addButton(RadioGroup7[0]);
    parGroup->addButton(RadioGroup7[1]);
    RadioGroup7[0]->setChecked(true);
    parLayout->addWidget(RadioGroup7[0]);
    parLayout->addWidget(RadioGroup7[1]);
    parLayout->addStretch();
    GroupSelection = new QGroupBox(QStringLiteral("Selection"), interior);
    auto* selLayout = new QGridLayout(GroupSelection);
    int boxes = 0;
    // Boxes fill the grid column by column, four rows per column. Boxes 0 to 3 go to column 0,
    // Affinity (box 4) goes to row 0 of column 1, and LensMap (box 6) goes to row 2 of column 1.
    auto check = [this, selLayout, &boxes](const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text), GroupSelection);
        selLayout->addWidget(box, boxes % 4, boxes / 4);
        ++boxes;
        return box;
    };
    CheckPrincipalPoint = check("Principal point");
    CheckRadial = check("Rad.sym. distortion");
    CheckAngular = check("Angular distortion");
    CheckDecentring = check("Decentring distortion");
    CheckAffinity = check("Affinity and shear");
    CheckSpherical = check("Spherical correction");
    // The box is disabled and unchecked, so the user cannot switch spherical correction on here.
    CheckSpherical->setEnabled(false);
    CheckLensMap = check("Distortion map (lens map function)");
    inl->addWidget(mode);
    inl->addWidget(parameters);
    inl->addWidget(GroupSelection, 1);
    layout->addWidget(interior);

    auto* storage = new QGroupBox(QStringLiteral("Storage"), this);
    auto* sl = new QVBoxLayout(storage);
    RadioGroup3[0] = new QRadioButton(QStringLiteral("Overwrite"), storage);
    RadioGroup3[1] = new QRadioButton(QStringLiteral("Append"), storage);
    RadioGroup3[0]->setChecked(true);
    sl->addWidget(RadioGroup3[0]);
    sl->addWidget(RadioGroup3[1]);
    // Storage sits to the right of the image group in the top row; it is added after that row was
    // already placed in the layout.
    top->addWidget(storage);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TTransImageCoordsForm::BitBtn1Click);
    // Abort closes with mrAbort and transforms nothing.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrAbort); });
    connect(help, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Bilder_Eigenschaften_Bildkoordinaten"));
    });
}

// In each radio group the index of the checked button is taken, and if several were checked the
// last one would win. The four coefficients are parsed only for the linear kind; the other kinds
// keep the defaults of TImageCoordTransform.
TImageCoordTransform TTransImageCoordsForm::Settings()
{
    TImageCoordTransform t;
    for (int i = 0; i < 6; ++i)
        if (Transformation[size_t(i)]->isChecked())
            t.Kind = i;
    if (t.Kind == CoordLinear)
        ReadLinearCoefficients(LinearEdits[0]->text(), LinearEdits[1]->text(), LinearEdits[2]->text(),
                               LinearEdits[3]->text(), t);
    for (int i = 0; i < 3; ++i)
        if (RadioGroup2[size_t(i)]->isChecked())
            t.Model = i;
    TCorrectionChoice c;
    c.All = RadioGroup7[0]->isChecked();
    c.PrincipalPoint = CheckPrincipalPoint->isChecked();
    c.Radial = CheckRadial->isChecked();
    c.Angular = CheckAngular->isChecked();
    c.Decentring = CheckDecentring->isChecked();
    c.Affinity = CheckAffinity->isChecked();
    c.Spherical = CheckSpherical->isChecked();
    c.LensMap = CheckLensMap->isChecked();
    // Checking angular distortion clears the Radial box on the form. Because c.Radial was read
    // above, this call still passes the earlier state to CorrectionSwitches.
    if (c.Angular)
        CheckRadial->setChecked(false);
    // c.All records whether "All" or "Selection" was chosen; the individual boxes are copied in
    // either case, and CorrectionSwitches combines them into t.Switches.
    t.Switches = CorrectionSwitches(c);
    // Append is true only when the second storage button is checked; Overwrite is the preset.
    t.Append = RadioGroup3[1]->isChecked();
    t.SelectedOnly = CheckSelected->isChecked();
    return t;
}

// With "All images" every project image gets the same settings. Otherwise the image is looked up
// by the number shown in the combo box, and nothing is transformed when no entry is selected or no
// record has that number. The dialog ends with mrOK in every case.
void TTransImageCoordsForm::BitBtn1Click()
{
    const TImageCoordTransform t = Settings();
    if (RadioAll->isChecked()) {
        for (int i = 0; i < ProjectImages.Count(); ++i)
            TransformImageCoordinates(*ProjectImages.Object(i), t);
    } else if (ComboBox1->currentIndex() >= 0) {
        // The lookup uses the number text of the entry, not its index.
        if (TImageRecord* image = GetImageRecord(ProjectImages, ComboBox1->currentText().toInt()))
            TransformImageCoordinates(*image, t);
    }
    done(mrOK);
}
