#pragma once
// The "Image to image rectification" frame: Image 1 rectified onto the geometry of Image 2 through
// points measured in both. The rules live in ImageToImage.h; the frame maps its controls onto them.

#include <QWidget>

#include <functional>

#include "ImageToImage.h"
#include "ProjectBound.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TImageRecord;
class TMainServices;

class TFrameImageToImage : public QWidget {
    Q_OBJECT
public:
    TFrameImageToImage(TMainServices& host, QWidget* parent);
    ~TFrameImageToImage() override;

    void PrepareFrame();
    void ShowSettings();
    void SetOutputArea();
    void ShowDimensions();
    bool ReadDimensions();
    int CollectControlPoints();
    int FitTransformation();

    TImageRecord* Image1 = nullptr;
    TImageRecord* Image2 = nullptr;
    ImageToImagePairs Pairs;
    ImageToImageArea Area;
    ImageToImageFit Fit;
    std::function<void()> Closed;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* PreviewImageCtrl = nullptr;
    QLabel* Label2 = nullptr;  // transformation
    QLabel* Label3 = nullptr;  // resampling
    QCheckBox* CheckBox2 = nullptr;  // Distortion-free
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label19 = nullptr;  // Image 1's picture size
    QLabel* Label20 = nullptr;  // Image 2's picture size
    QListWidget* clbImagePoints1 = nullptr;
    QListWidget* clbImagePoints2 = nullptr;
    QToolButton* SpeedButton7 = nullptr;  // linked lists
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QLabel* Label18 = nullptr;  // sigma
    QToolButton* SpeedButton2 = nullptr;  // protocol
    QPushButton* ButtonPreview = nullptr;
    QPushButton* ButtonCreate = nullptr;
    QPushButton* ButtonAssign = nullptr;
    QLineEdit* Edit1 = nullptr;  // X min
    QLineEdit* Edit2 = nullptr;  // X max
    QLineEdit* Edit3 = nullptr;  // Y min
    QLineEdit* Edit4 = nullptr;  // Y max
    QLineEdit* Edit7 = nullptr;  // pixel size
    QLineEdit* Edit5 = nullptr;  // width
    QLineEdit* Edit6 = nullptr;  // height
    QComboBox* ComboBox1 = nullptr;  // Output
    QCheckBox* CheckBox1 = nullptr;  // -Y
    QPushButton* Panel3 = nullptr;   // "Close"

    void CopyChecks(QListWidget* from, QListWidget* to);
    // Image 1 or 2 chosen in the list chooser; only an image with points is taken.
    void ChooseImage(int which);
    void DimensionEdited(QLineEdit* edit);
    // The image properties on their image-coordinates page, for that image.
    void ShowCoordinates(TImageRecord* image);
    void ButtonPreviewClick();
    void ButtonCreateClick();
    void ButtonAssignClick();
    void CloseFrame();
    // The project closes: its images go from the frame (their records are about to be freed).
    void DropProject();
    // A record about to be freed: image 1 or 2 going leaves the frame without it (and its pairs).
    void ForgetRecord(const TFreedRecord& freed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPixelSize();
    void showPixelCounts();
    TMainServices& host_;
};

// Registers "FrameImageToImage" with the main window.
void RegisterImageToImageFrame();
