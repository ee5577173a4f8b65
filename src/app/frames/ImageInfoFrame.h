#pragma once
// The right-docked "Image properties" frame: one image's file and size, interior and exterior
// orientation, its image points, the histogram of its picture (with the contrast bar's tables
// over it) and the colour scale of the residual displays.

#include "FrameRegistry.h"

#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class QToolButton;
class TImageRecord;
class TImagePointListModel;

class TFrameImageInfo : public TFrame {
    Q_OBJECT
public:
    TFrameImageInfo(TMainServices& host, QWidget* parent);

    void InitFrame() override;
    void PrepareFrame() override;
    void RefreshView() override;

    // Fills the whole frame for the image (nil: the empty texts).
    void ShowImageInfo(TImageRecord* image);
    void ShowColorScale();
    void DrawHistogram();
    // The histogram with the look-up tables of the current image's window over it.
    void DrawLookupCurves();

    void ComboBox1Select(int index);
    // The main menu's image properties, then the frame shows the current image again.
    void Button1Click();
    void ListView1Click();
    void Panel4Click();
    void spCloseFrameClick();

    // Which residual scale the panel shows: 0 image, 1 object, 2 deformations.
    std::uint8_t ColorScaleMode = 0;
    // The tables drawn over the histogram (set by DrawLookupCurves, cleared by DrawHistogram).
    bool ShowsLookupCurves() const { return lookupCurves_; }

    QLabel* Panel2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* LabelFile = nullptr;
    QLabel* LabelColumns = nullptr;
    QLabel* LabelRows = nullptr;
    QLabel* LabelColor = nullptr;
    QLabel* LabelCamera = nullptr;
    QLabel* LabelC = nullptr;
    std::array<QLabel*, 6> ExteriorValues{};   // Xo, Yo, Zo, omega, phi, kappa
    std::array<QLabel*, 9> InteriorValues{};   // x'o, y'o, A1, A2, A3, B1, B2, C1, C2 (created pairs)
    std::array<QLabel*, 9> RotationValues{};   // r11 .. r33 (created pairs)
    QTableView* ListView1 = nullptr;
    QSplitter* TopSplitter = nullptr;  // between "Bitmap", the orientations and "Image coordinates"
    TImagePointListModel* PointModel = nullptr;
    QWidget* PaintBox1 = nullptr;              // histogram
    std::array<QLabel*, 3> MeanLabels{};       // red, green, blue columns
    std::array<QLabel*, 3> StdDevLabels{};
    QWidget* PaintBox2 = nullptr;              // colour bar
    QToolButton* Panel4 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label27 = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QToolButton* spFrameHelp = nullptr;

private:
    void paintHistogram(QWidget* box);
    void paintColorBar(QWidget* box);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QGroupBox* interiorBox_ = nullptr;
    QGroupBox* exteriorBox_ = nullptr;
    bool lookupCurves_ = false;
};
