#pragma once
// The camera manager: the project's cameras in a list over ProjectCameras, with new, load, save,
// library copy, rename, edit, remove and the assignment to images. A thin dialog over
// CameraManagerRules; it works on the project's records at once.
#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TCameraListModel;
class TCameraRecord;

class TCameraNewForm : public QDialog {
    Q_OBJECT
public:
    explicit TCameraNewForm(QWidget* parent = nullptr);
    ~TCameraNewForm() override;

    // Takes the camera out of the project after asking (when ask is set) "Delete camera  "name" ?":
    // its images lose the link, the current camera is cleared when it was this one, and the record
    // is freed. Returns its former index; -1 when nil, not confirmed or not listed.
    static int RemoveCameraConfirmed(TCameraRecord* camera, bool ask);

    TCameraRecord* SelectedCamera = nullptr;
    int NewCameraCounter = 0;

    void RefreshCameraList();
    void UpdateButtons();
    void ShowCameraInfo();
    void SelectRow(int row);
    // Loads through the file-type entry (1..11); 0 or the status.
    int LoadCameraFileEntry(const QString& fileName, int filterIndex);

    QListView* ListBoxCameras = nullptr;
    QPushButton* BitBtn4 = nullptr;            // New
    QComboBox* ComboBox2 = nullptr;            // camera type of New
    QPushButton* LoadCameraButton1 = nullptr;  // Load
    QPushButton* BitBtn8 = nullptr;            // Library
    QPushButton* SaveCameraButton1 = nullptr;  // Save
    QPushButton* BitBtn6 = nullptr;            // Copy to library
    QPushButton* BitBtn10 = nullptr;           // Edit parameters
    QPushButton* BitBtn12 = nullptr;           // Remove
    QPushButton* BitBtn1 = nullptr;            // Image
    QPushButton* BitBtn3 = nullptr;            // All
    QLineEdit* Edit1 = nullptr;                // camera name
    QPushButton* BitBtn11 = nullptr;           // apply name
    QLabel* Label4 = nullptr;                  // type
    QLabel* Label5 = nullptr;                  // focal length
    QLabel* Label6 = nullptr;                  // image format
    QLabel* Label7 = nullptr;                  // sensor format
    QLabel* Label9 = nullptr;                  // file name
    QLabel* CameraImageCtrl1 = nullptr;        // picture
    QPushButton* BitBtn2 = nullptr;            // OK
    QPushButton* BitBtn9 = nullptr;            // Abort
    QPushButton* BitBtn5 = nullptr;            // Help

    void BitBtn4Click();
    void Laden1Click();
    void BitBtn8Click();
    void Speichern1Click();
    void BitBtn6Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void Entfernen1Click();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn2Click();

    // Any way of closing has the main window's image tree rebuilt.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadFrom(const QString& folder);
    TCameraListModel* model_ = nullptr;
};
