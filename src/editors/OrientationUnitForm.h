#pragma once
// The unit transformation of stored exterior orientations, for the current image or all images.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TTransformImageForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransformImageForm(QWidget* parent = nullptr);

    double TranslationFactor = 1.0;
    double RotationFactor = 1.0;

    QComboBox* ComboBox1 = nullptr;  // length from
    QComboBox* ComboBox2 = nullptr;  // length to
    QComboBox* ComboBox3 = nullptr;  // angle from
    QComboBox* ComboBox4 = nullptr;  // angle to
    QLineEdit* Edit1 = nullptr;      // translation factor
    QLineEdit* Edit2 = nullptr;      // rotation factor
    QPushButton* BitBtn1 = nullptr;  // Image
    QPushButton* BitBtn2 = nullptr;  // All
    QPushButton* BitBtn3 = nullptr;  // Abort

    void ComboBox1Select();
    // Applies to the current image (all = false) or to every image; false when an edit holds no number.
    bool Apply(bool all);

    // Esc and the title bar's close act as "Abort".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};
