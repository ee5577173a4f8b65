#pragma once
// The modal "Image to object" dialog: the image points of one image into an object, a thin view over
// ImageToObject.h.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TMainServices;

class TImageToObjectForm : public QDialog {
    Q_OBJECT
public:
    TImageToObjectForm(TMainServices& host, QWidget* parent);
    ~TImageToObjectForm() override;

    void FormShow();
    void ComboBox1Select(int index);
    void BitBtn1Click();

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // image
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox2 = nullptr;  // object, editable
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox3 = nullptr;  // correction
    QLabel* Label4 = nullptr;
    QComboBox* ComboBox4 = nullptr;  // transformation
    QCheckBox* CheckBox3 = nullptr;  // Overwrite points
    QPushButton* BitBtn1 = nullptr;  // Create
    QPushButton* BitBtn2 = nullptr;  // Close
    QPushButton* BitBtn3 = nullptr;  // Help

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainServices& host_;
};
