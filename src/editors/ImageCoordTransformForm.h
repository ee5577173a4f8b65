#pragma once
// The image coordinate transformation dialog: converts the points of the current or all images.
#include <QDialog>

#include <array>

#include "ImagePointRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TTransImageCoordsForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransImageCoordsForm(QWidget* parent = nullptr);

    QRadioButton* RadioCurrent = nullptr;
    QRadioButton* RadioAll = nullptr;
    QComboBox* ComboBox1 = nullptr;  // image numbers
    QCheckBox* CheckSelected = nullptr;
    std::array<QRadioButton*, 6> Transformation{};  // ImageCoordKind
    std::array<QLineEdit*, 4> LinearEdits{};        // Edit1..Edit4
    std::array<QRadioButton*, 3> RadioGroup2{};     // ImageCoordModel
    std::array<QRadioButton*, 2> RadioGroup7{};     // All, Selection
    QGroupBox* GroupSelection = nullptr;            // the check boxes below
    QCheckBox* CheckPrincipalPoint = nullptr;
    QCheckBox* CheckRadial = nullptr;
    QCheckBox* CheckAngular = nullptr;
    QCheckBox* CheckDecentring = nullptr;
    QCheckBox* CheckAffinity = nullptr;
    QCheckBox* CheckSpherical = nullptr;
    QCheckBox* CheckLensMap = nullptr;
    std::array<QRadioButton*, 2> RadioGroup3{};  // Overwrite, Append
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort

    // The conversion the controls describe.
    TImageCoordTransform Settings();
    void BitBtn1Click();
};
