#pragma once
// The two small dialogs of the simulations: the exposure (platform motion during the exposure,
// exposure time and shutter type) and the sensor transformation.

#include <QDialog>

#include "ExposureModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TShutterForm : public QDialog {
    Q_OBJECT
public:
    explicit TShutterForm(QWidget* parent = nullptr);

    // Fills the edits; v starts at 0.
    void SetValues(const ExposureSettings& values);
    // Reads every edit; false (the invalid edit marked) when one is invalid. Values holds the result.
    bool ReadValues();
    // The chosen displacement := v * t * 1000 (m/s times s in mm) when every edit is valid.
    void ApplySpeed();

    ExposureSettings Values;
    QLineEdit* Edit13 = nullptr;  // dX
    QLineEdit* Edit14 = nullptr;  // dY
    QLineEdit* Edit15 = nullptr;  // dZ
    QLineEdit* Edit16 = nullptr;  // domega
    QLineEdit* Edit17 = nullptr;  // dphi
    QLineEdit* Edit18 = nullptr;  // dkappa
    QLineEdit* Edit1 = nullptr;   // v
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLineEdit* Edit3 = nullptr;   // t
    QComboBox* ComboBox2 = nullptr;
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn8 = nullptr;  // Help

private:
    bool readAll(ExposureSettings& values, double& speed);
    void showValues(const ExposureSettings& values, double speed);
};

// Format corners offered as rotation point.
struct TSensorFormat {
    double Xmin = 0.0, Xmax = 0.0, Ymin = 0.0, Ymax = 0.0;
};

class TSensorTransForm : public QDialog {
    Q_OBJECT
public:
    explicit TSensorTransForm(const TSensorFormat& format, QWidget* parent = nullptr);

    // Reads every edit and builds the rotation; false (the invalid edit marked) when one is invalid.
    bool ReadValues();
    // The rotation point edits := origin or a format corner (ComboBox1's entry).
    void ChooseRotationPoint(int index);

    SensorTransformation Values;
    QLineEdit* Edit1 = nullptr;   // offset x
    QLineEdit* Edit3 = nullptr;   // offset y
    QLineEdit* Edit5 = nullptr;   // offset z
    QLineEdit* Edit10 = nullptr;  // rotation point
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit7 = nullptr;   // omega
    QLineEdit* Edit8 = nullptr;   // phi
    QLineEdit* Edit9 = nullptr;   // kappa
    QLineEdit* Edit2 = nullptr;   // scale
    QComboBox* ComboBox3 = nullptr;  // rotation order
    QComboBox* ComboBox1 = nullptr;  // rotation point choice
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort

private:
    TSensorFormat format_;
};
