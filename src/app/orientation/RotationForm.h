#pragma once
// The modal "Rotation matrices" dialog: angles of five orders, the rotation matrix, quaternions,
// orthonormalising and RᵀR with their determinants, and the current image's rotation shown and
// assigned. A thin view over RotationCalculator.h.

#include "Matrix33.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class TImageRecord;
class TMainServices;

class TRotationForm : public QDialog {
    Q_OBJECT
public:
    TRotationForm(TMainServices& host, QWidget* parent);
    ~TRotationForm() override;

    void FormShow();
    void ComboBox2Select(int index);
    void Button2Click();
    void SpeedButton2Click();  // angles to rotation matrix
    void SpeedButton8Click();  // quaternions to rotation matrix
    void SpeedButton9Click();  // rotation matrix to quaternions
    void SpeedButton7Click();  // quaternions to angles
    void SpeedButton4Click();  // R orthonormalised
    void SpeedButton1Click();  // RᵀR
    void SpeedButton5Click();  // RᵀR orthonormalised
    void SpeedButton6Click();  // AᵀA of the orthonormalised R
    void SpeedButton3Click();  // rotation matrix to angles
    void BitBtn3Click();       // assign to the image
    void ShowImageRotation(const TImageRecord* image);

    void ShowMatrix(QTableWidget* grid, QLabel* determinant, const Matrix3x3& R);
    bool ReadMatrix(const QTableWidget* grid, Matrix3x3& R) const;

    QLabel* Label6 = nullptr;
    QComboBox* ComboBox2 = nullptr;  // images
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit16 = nullptr;  // upper omega, phi, kappa
    QLineEdit* Edit17 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QComboBox* ComboBox3 = nullptr;  // upper rotation order
    QLineEdit* Edit4 = nullptr;      // q0..q3
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;      // m
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QTableWidget* StringGrid3 = nullptr;  // R
    QTableWidget* StringGrid1 = nullptr;  // R orthonormalised
    QTableWidget* StringGrid2 = nullptr;  // RᵀR
    QTableWidget* StringGrid4 = nullptr;  // second orthonormalised or product
    QLabel* Label8 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* Edit1 = nullptr;  // lower omega, phi, kappa
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // lower rotation order
    QPushButton* BitBtn3 = nullptr;  // Image
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn2 = nullptr;  // Help

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool readAngles(QLineEdit* omega, QLineEdit* phi, QLineEdit* kappa, double& o, double& p, double& k) const;
    void showAngles(QLineEdit* omega, QLineEdit* phi, QLineEdit* kappa, double o, double p, double k);
    void showQuaternion(double q0, double q1, double q2, double q3);
    TMainServices& host_;
    bool filling_ = false;
};
