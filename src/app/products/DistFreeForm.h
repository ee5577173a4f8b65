#pragma once
// The "Distortion-free" dialog: distortion-free (or distorted) copies of checked images with a
// preview, hand-set radial terms and a grid that shows the distortion. The rules live in
// DistortionFree.h; the dialog maps its controls onto them.

#include <QDialog>

#include "CameraRecord.h"
#include "DistortionFree.h"

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TImageRecord;
class TMainServices;

class TDistFreeForm : public QDialog {
    Q_OBJECT
public:
    TDistFreeForm(TMainServices& host, QWidget* parent);
    ~TDistFreeForm() override;

    TImageRecord* Current = nullptr;
    InteriorOrientation Manual;
    std::uint8_t Mode = dmOriginal;
    std::uint8_t SizeMode = dsOriginal;
    DistFreeArea Area;

    QListWidget* Images = nullptr;  // check list
    std::array<QRadioButton*, 3> ModeButtons{};
    QGroupBox* ManualGroup = nullptr;
    std::array<QSlider*, 2> TrackBars{};
    std::array<QLineEdit*, 2> ValueEdits{};
    std::array<QSpinBox*, 2> Exponents{};
    std::array<QRadioButton*, 4> SizeButtons{};
    std::array<QLineEdit*, 4> ExtentEdits{};  // Xmin, Ymin, Xmax, Ymax
    QLabel* SizeLabel = nullptr;
    QCheckBox* CenterImage = nullptr;
    QCheckBox* Inverse = nullptr;
    QCheckBox* Grid = nullptr;
    QLabel* InputView = nullptr;
    QLabel* ResultView = nullptr;
    QPushButton* ButtonPreview = nullptr;
    QPushButton* ButtonCreate = nullptr;
    QPushButton* ButtonClose = nullptr;

    void ImageClicked(int row);
    void ModeClicked(int mode);
    void TrackBarChanged(int which, int position);
    // The Xmin..Ymax edits into the area in the size mode "Manually" (each maximum above its
    // minimum; a wrong edit turns red); true in the other modes.
    bool ReadManualExtents();
    bool ComputeSize();
    void Preview();
    void Create();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    TMainServices& host_;
    std::vector<TImageRecord*> saved_;
};

// Registers "TDistFreeForm" with the main window.
void RegisterDistFreeForm();
