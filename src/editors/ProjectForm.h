#pragma once
// Project information: file, date, operator, description, counts and memory figures of the open
// project, and the read-only attribute of its file. Fresh per use; works on CurrentProject.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TProjectForm : public QDialog {
    Q_OBJECT
public:
    explicit TProjectForm(QWidget* parent = nullptr);
    ~TProjectForm() override;

    QLabel* Label4 = nullptr;   // file name
    QLabel* Label12 = nullptr;  // date
    QLineEdit* Edit1 = nullptr; // operator
    QCheckBox* CheckBox1 = nullptr;  // read only
    QCheckBox* CheckBox2 = nullptr;  // write protection (hidden)
    QCheckBox* CheckBox3 = nullptr;  // unblock project (hidden)
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* LabelImages = nullptr;
    QLabel* LabelObjects = nullptr;
    QLabel* LabelCameras = nullptr;
    QLabel* LabelModels = nullptr;
    QLabel* LabelTemplates = nullptr;
    QLabel* LabelBitmaps = nullptr;
    QLabel* LabelWindows = nullptr;
    QLabel* LabelTotalRam = nullptr;
    QLabel* LabelAvailable = nullptr;
    QLabel* Label27 = nullptr;  // the program's working set
    QPushButton* Button1 = nullptr;  // open the folder
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort
    QPushButton* BitBtn3 = nullptr;  // Help

    void FormShow();
    void BitBtn1Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool fileExists_ = false;
    bool readOnlyAtShow_ = false;
};
