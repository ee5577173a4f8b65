#pragma once
// Objects > Point images: chips around the chosen object points in the chosen images, or around
// the measured points of the chosen images, kept in the point-image lists or written as JPEG files.
// The chips themselves are PointImageChips' work.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TMainServices;

class TPointImagesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPointImagesForm(TMainServices& host, QWidget* parent = nullptr);

    // OK: reads the window size (the chip half-size of the layout settings) and creates the chips;
    // false (nothing created, the dialog stays) when the size is not a whole number.
    bool CreateChips();

    QRadioButton* ObjectPointsButton = nullptr;  // "Selection": object points
    QRadioButton* ImagePointsButton = nullptr;   // image points
    QListWidget* ListBox1 = nullptr;             // object point numbers
    QListWidget* ListBox2 = nullptr;             // images
    QLineEdit* Edit1 = nullptr;                  // window size
    QCheckBox* CheckBox1 = nullptr;              // Mark
    QRadioButton* RadioButton1 = nullptr;        // Internal
    QRadioButton* RadioButton2 = nullptr;        // File
    QPushButton* BitBtn1 = nullptr;              // OK
    QPushButton* BitBtn2 = nullptr;              // Abort
    QPushButton* BitBtn3 = nullptr;              // Help

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listMenu(QListWidget* list, const QPoint& at);

    TMainServices& host_;
};

void RegisterPointImagesForm();
