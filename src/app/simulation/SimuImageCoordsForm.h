#pragma once
// Simulation > Image coordinates: object points projected into the selected images (with distortion,
// exposure under a moving platform, sensor transformation), stored, appended or exported. Clicks on
// the lists and switches show a preview that stores and writes nothing.

#include <QDialog>
#include <QImage>

#include "ExposureModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TMainServices;
class TImageRecord;

class TSimuImageCoordsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimuImageCoordsForm(TMainServices* host, QWidget* parent = nullptr);

    // One run; the preview stores, appends and writes nothing. Create with "Export" asks for the
    // file first (a cancel ends the run). Returns the number of points.
    int RunImageCoordinateSimulation(bool preview);
    // The exposure and sensor buttons.
    void EditExposure();
    void EditSensor();

    QListWidget* ListBoxImages = nullptr;
    QListWidget* ListBoxObjects = nullptr;
    QLabel* PaintBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // check image format
    QCheckBox* CheckBox2 = nullptr;  // apply interior orientation
    QCheckBox* CheckBox3 = nullptr;  // exposure
    QPushButton* Button2 = nullptr;  // exposure "..."
    QCheckBox* CheckBox4 = nullptr;  // existing image points
    QCheckBox* CheckBox5 = nullptr;  // sensor orientation
    QPushButton* Button1 = nullptr;  // sensor "..."
    QLineEdit* Edit1 = nullptr;      // code
    QComboBox* ComboBox1 = nullptr;  // output
    QLabel* Label18 = nullptr;       // number of points
    QPushButton* BitBtn4 = nullptr;  // Create
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn2 = nullptr;  // Help
    QImage PreviewImage;

    ExposureSettings Exposure;       // motion, and t and type when no image has the focus
    SensorTransformation Sensor;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void drawAxes(const TImageRecord& current, int pw, int ph);
    TMainServices* host_ = nullptr;
    int code_ = 0;
};

void RegisterSimulationCoordinateDialogs();
