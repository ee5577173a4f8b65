#pragma once
// Simulation > Simulated images: a chosen camera at an edited exterior orientation looks at the
// textured meshes of the project; preview, a new project image, or the images of a simulation file.
// Rendering shows progress and can be aborted; an aborted run leaves the project as it was.

#include <QDialog>
#include <QImage>

#include <atomic>
#include <memory>

#include "SyntheticRenderer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWheelEvent;
class TmcmImage;
class TmcmImageCtrl;
class TMainServices;
class TImageRecord;

class TSimuRealImagesForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimuRealImagesForm(TMainServices* host, QWidget* parent = nullptr);
    ~TSimuRealImagesForm() override;

    // Renders into the preview view; false when the set-up is incomplete or the run was aborted.
    bool Preview();
    // Renders at the "Data from image" picture's size and adds the image; its record or nil.
    TImageRecord* Create();
    // Reads the simulation file, writes each image into the project folder as it is made and adds
    // the images, their pictures not loaded; the reader's status.
    int ReadFile(const QString& fileName);
    // Asks the running rendering to stop.
    void Abort() { abort_ = true; }

    QListWidget* ListBox2 = nullptr;   // objects with a mesh
    QListWidget* ListBox1 = nullptr;   // texture image
    QCheckBox* CheckBox3 = nullptr;    // texture image to object
    QComboBox* ComboBox1 = nullptr;    // data from image
    QLineEdit* Edit13 = nullptr;       // Xo
    QLineEdit* Edit14 = nullptr;       // Yo
    QLineEdit* Edit15 = nullptr;       // Zo
    QLineEdit* Edit16 = nullptr;       // omega
    QLineEdit* Edit17 = nullptr;       // phi
    QLineEdit* Edit18 = nullptr;       // kappa
    QCheckBox* CheckBox1 = nullptr;    // 3D check
    QCheckBox* CheckBox2 = nullptr;    // exposure
    QPushButton* Button2 = nullptr;    // exposure "..."
    QPushButton* Button1 = nullptr;    // Preview
    QLineEdit* Edit1 = nullptr;        // result image name
    QPushButton* BitBtn1 = nullptr;    // Create
    QPushButton* BitBtn2 = nullptr;    // File
    QPushButton* BitBtn3 = nullptr;    // Close
    QPushButton* BitBtn4 = nullptr;    // Help
    QPushButton* ButtonAbort = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // Both views pan with the left button, fit again on a right-button release and zoom by the wheel.
    TmcmImageCtrl* SourceView = nullptr;
    TmcmImageCtrl* PreviewView = nullptr;
    QImage PreviewImage;

    // The one job of the program run: it keeps its values between openings.
    TRenderJob& Job;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void done(int result) override;
    void reject() override;

private:
    void chooseObject(int row);
    void chooseTexture(int row);
    void chooseDataImage(int index);
    void fillOrientation();
    void updateButtons();
    bool setUpJob(bool preview);
    std::unique_ptr<TImageRecord> render(int& status);
    void renderFailed(int status);
    void addImage(TImageRecord* record, const QString& name);

    TMainServices* host_ = nullptr;
    TImageRecord* texture_ = nullptr;
    TImageRecord* dataImage_ = nullptr;
    std::unique_ptr<TmcmImage> previewPicture_;  // the last preview, shown until the next one
    TBodyRecord* object_ = nullptr;
    std::atomic<bool> abort_{false};
    bool running_ = false;
};

void RegisterSimulatedImagesForm();
