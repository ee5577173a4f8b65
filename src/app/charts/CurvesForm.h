#pragma once
// The distortion curves window: the radial distortion of the project images' camera models over
// the image radius, absolute and in percent, a map of the distortion over the image format, their
// read-outs, and the curves or the distortion field as a text file or in the table window. Opened
// modally by the graphics menu; it changes no project data besides the current image.

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <vector>

#include "CameraRecord.h"
#include "DistortionCurves.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class TDistortionMapView;
class TImageRecord;
class TMainServices;

class TCurvesForm : public QDialog {
    Q_OBJECT
public:
    TCurvesForm(TMainServices& host, QWidget* parent = nullptr);
    ~TCurvesForm() override;

    // Takes up the current image (closes the window when there is none).
    void LoadCurrentImage();
    void ShowRangeEdits();
    void ReadRangeEdits();
    void ReadDisplayOptions();
    void DrawRadialCurve();
    void DrawPercentCurve();
    void DrawDistortionMap();
    void RedrawAll();

    // The popup's actions on a control: a chart (curves) or the map (distortion field).
    bool ExportTo(const QString& fileName, QWidget* source);
    void ShowInTable(QWidget* source);
    // On the map, the paint box under the point where the popup was opened.
    void CopyPicture(QWidget* source, const QPoint& pos = {});

    QCustomPlot* Chart1() const { return chart1_; }
    QCustomPlot* Chart2() const { return chart2_; }
    TDistortionMapView* Map() const { return map_; }
    QListWidget* ImageList() const { return imageList_; }
    const CurveRanges& Ranges() const { return ranges_; }
    double PointDistance() const { return pointDistance_; }
    QString LargestText() const;
    QString LongestVectorText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct DrawnImage {
        TImageRecord* Image;
        TColor Color;
    };
    std::vector<DrawnImage> imagesToDraw() const;
    DistortionTerms terms() const;
    void loadImage(TImageRecord* image);
    double pixelFactor(int unit, bool radius) const;
    void rangeEdited();
    void pointDistanceEdited();
    // "Point distance:" read: the value when it is acceptable, the map's decimals from the text.
    void takePointDistance();
    void fillImageList();
    void imageChosen(int row);
    void popupAt(QWidget* source, const QPoint& pos);
    void exportWithDialog(QWidget* source);
    void showInfo();
    void showOptions();

    TMainServices& host_;
    InteriorOrientation curveInterior_;
    TImageRecord* curveImage_ = nullptr;
    CurveRanges ranges_;
    int radiusUnit_ = 1;
    int distortionUnit_ = 1;
    std::uint8_t mapOptions_ = 0x3;
    int mapDecimals_ = 2;
    bool initialising_ = true;
    double vectorScale_ = 1.0;
    double colorScaleFactor_ = 1.0;
    double pointDistance_ = 0.5;
    TColor panelColor_ = 0xFF;

    QListWidget* imageList_ = nullptr;
    QRadioButton* effect_ = nullptr;
    QRadioButton* correction_ = nullptr;
    QLabel* cameraLabel_ = nullptr;
    QCheckBox* radial_ = nullptr;
    QCheckBox* decentring_ = nullptr;
    QCheckBox* affinity_ = nullptr;
    QCheckBox* lensMap_ = nullptr;
    QCheckBox* all_ = nullptr;
    QCustomPlot* chart1_ = nullptr;
    QCustomPlot* chart2_ = nullptr;
    TDistortionMapView* map_ = nullptr;
    QLineEdit* minEdit_ = nullptr;
    QLineEdit* maxEdit_ = nullptr;
    QLineEdit* percentMinEdit_ = nullptr;
    QLineEdit* percentMaxEdit_ = nullptr;
    QLineEdit* radiusEdit_ = nullptr;
    QCheckBox* automatic_ = nullptr;
    QComboBox* distortionUnitCombo_ = nullptr;
    QComboBox* radiusUnitCombo_ = nullptr;
    QPushButton* colorPanel_ = nullptr;
    QLineEdit* vectorScaleEdit_ = nullptr;
    QLineEdit* pointDistanceEdit_ = nullptr;
    QLineEdit* colorFactorEdit_ = nullptr;
    std::vector<QCheckBox*> displayBoxes_;
    QLabel* unitLabels_[4] = {};  // dr, dr, r, point distance
    QLabel* largest_ = nullptr;
    QLabel* largestRadius_ = nullptr;
    QLabel* longest_ = nullptr;
    QLabel* longestX_ = nullptr;
    QLabel* longestY_ = nullptr;
    QMenu* popup_ = nullptr;
    QPointer<QWidget> popupSource_;
    QPoint popupPos_;
};

// Registers "TCurvesForm" (made by the graphics menu's command, shown modally and freed).
void RegisterCurvesDialog();
