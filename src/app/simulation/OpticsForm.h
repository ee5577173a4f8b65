#pragma once
// Cameras > Optics: the thin-lens calculator of the chosen image (depth of field, format angles,
// resolution, motion blur) with its diagram; OK stores the values with the image.
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QDoubleSpinBox;
class TImageRecord;
class TMainServices;
class TOpticsDiagram;
struct InteriorOrientation;
struct OpticsValues;

class TOpticsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOpticsForm(TMainServices* host, QWidget* parent = nullptr);
    ~TOpticsForm() override;

    // Copies the image's optics values and orientation, fills in defaults and shows them.
    void LoadImage(TImageRecord* image);
    void ShowOpticsValues();
    // The groups of the edits, for ReadOpticsValues.
    enum OpticsGroup { FocusGroup = 1, AngleGroup = 2, ResolutionGroup = 4, ExposureGroup = 8, AllGroups = 15 };
    // Always f, then the groups asked for in this order, each only when the earlier reads were valid;
    // report shows "Invalid input".
    bool ReadOpticsValues(bool report, int groups = AllGroups);
    void CalculateFocus();
    void CalculateAngles();
    void CalculateResolution();
    void CalculateExposure();
    void TakeExif();
    void ChooseCamera();
    void Accept();

    const OpticsValues& Values() const { return *values_; }
    const InteriorOrientation& Interior() const { return *interior_; }

    QComboBox* ImageBox = nullptr;
    QPushButton* ExifButton = nullptr;
    QComboBox* CameraBox = nullptr;
    QComboBox* ObjectBox = nullptr;
    QLineEdit* PrincipalDistanceEdit = nullptr;
    QLineEdit* FocalEdit = nullptr;
    QLineEdit* ApertureEdit = nullptr;
    QLineEdit* ImageCircleEdit = nullptr;
    QComboBox* CalculationBox = nullptr;
    QLineEdit* DistanceEdit = nullptr;
    QLineEdit* ImageDistanceEdit = nullptr;
    QLineEdit* NearEdit = nullptr;
    QLineEdit* ConfusionEdit = nullptr;
    QLineEdit* FarEdit = nullptr;
    QLineEdit* DepthEdit = nullptr;
    QPushButton* FocusButton = nullptr;
    QLineEdit* WidthEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QLineEdit* DiagonalEdit = nullptr;
    QLineEdit* HorAngleEdit = nullptr;
    QLineEdit* VerAngleEdit = nullptr;
    QLineEdit* FieldOfViewEdit = nullptr;
    QPushButton* AngleButton = nullptr;
    QLineEdit* PixelSizeEdit = nullptr;
    QLineEdit* KellEdit = nullptr;
    QLineEdit* ScaleEdit = nullptr;
    QLineEdit* ObjectPixelEdit = nullptr;
    QLineEdit* ResolutionEdit = nullptr;
    QLineEdit* DpiEdit = nullptr;
    QPushButton* ResolutionButton = nullptr;
    QLineEdit* TimeEdit = nullptr;
    QComboBox* ShutterBox = nullptr;
    QLineEdit* SpeedEdit = nullptr;
    QLineEdit* ImageBlurEdit = nullptr;
    QLineEdit* ObjectBlurEdit = nullptr;
    QPushButton* ExposureButton = nullptr;
    TOpticsDiagram* Diagram = nullptr;
    QSlider* HorizontalZoom = nullptr;
    QSlider* VerticalZoom = nullptr;
    QCheckBox* CaptionBox = nullptr;
    QRadioButton* HorizontalButton = nullptr;
    QRadioButton* VerticalButton = nullptr;
    QDoubleSpinBox* OffsetSpin = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setCalculationMarks();
    TImageRecord* chosenImage() const;

    std::unique_ptr<OpticsValues> values_;
    std::unique_ptr<InteriorOrientation> interior_;
    QLabel* marks_[7] = {};  // f, k, a, u, near, far, depth of field
};

void RegisterOpticsForm();
