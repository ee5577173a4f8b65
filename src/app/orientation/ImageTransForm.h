#pragma once
// The "Transformation" dialog: a plane transformation fitted from object points in a coordinate
// plane to the image points of the current image, stored in the image or turned into an exterior
// orientation. The rules live in PlaneTransformation.h; the dialog maps its controls onto them.

#include <QDialog>
#include <QString>

#include <array>

#include "Orientation.h"
#include "PlaneTransformation.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TMainServices;

class TImageTransForm : public QDialog {
    Q_OBJECT
public:
    TImageTransForm(TMainServices& host, QWidget* parent);
    ~TImageTransForm() override;

    void FillImagePoints();
    void FillObjectPoints();
    int CollectPointPairs(PlanePointPairs& pairs);
    int ComputePlaneTransformation();
    void ShowParameters();
    // The current image's orientation and principal distance, or the given ones.
    void ShowOrientation();
    void ShowOrientation(const ExteriorOrientation& shown, double c);

    PlaneTransResult Result;       // kept between showings
    PlanePointPairs Pairs;         // the pairs of that fit
    ExteriorOrientation Working;   // the orientation calculated from the transformation
    std::uint8_t Plane = 1;        // 1 XY, 2 XZ, 3 YZ
    bool PixelUnits = false;

    QComboBox* ComboBox2 = nullptr;  // image
    QLabel* Label4 = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // Distortion
    QCheckBox* CheckBox3 = nullptr;  // Pixel
    QComboBox* ComboBox3 = nullptr;  // object
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox4 = nullptr;  // plane
    QTreeWidget* ListView3DCoords = nullptr;
    QComboBox* ComboBox1 = nullptr;  // type
    QLabel* Label11 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* ButtonCalculate = nullptr;
    QPushButton* ResultButton = nullptr;
    QLabel* Label8 = nullptr;   // sigma
    QLabel* Label10 = nullptr;  // status
    QTreeWidget* ListView1 = nullptr;
    QTreeWidget* ListView3 = nullptr;
    QComboBox* ComboBox5 = nullptr;  // action
    QPushButton* BitBtn7 = nullptr;  // Execute
    QGroupBox* GroupBox5 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLineEdit* Edit16 = nullptr;
    QLineEdit* Edit17 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QLineEdit* Edit1 = nullptr;  // c
    QCheckBox* CheckBox2 = nullptr;  // Calibration
    QPushButton* BitBtn5 = nullptr;  // orientation Calculate
    QPushButton* BitBtn6 = nullptr;  // orientation Assign
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn2 = nullptr;  // Help

    void ButtonCalculateClick();
    void BitBtn7Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void CheckBox3Click();
    void TransferChecks(QTreeWidget* from, QTreeWidget* to);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool readPrincipalDistance(int defaultUnit, double& c);
    TMainServices& host_;
    std::array<QString, 3> shownAngles_;  // omega, phi, kappa as ShowOrientation wrote them
};

// Registers "TImageTransForm" with the main window.
void RegisterImageTransForm();
