#pragma once
// The right-docked mouse coordinates frame: pixel, image and object coordinates, distances, colour
// values, colour profiles and the pixel values under the cursor of an image window.

#include <vector>

#include "FrameRegistry.h"
#include "PanelFrames.h"
#include "ReadOut.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
class QToolButton;
class QPushButton;

class TFrameCoord1 : public TFrame, public TReadoutView {
    Q_OBJECT
public:
    TFrameCoord1(TMainServices& host, QWidget* parent);
    void InitFrame() override;
    void SetCaptions();

    // Each returns at once unless ForceDisplay is set or "continously" is ticked.
    void ShowPixelCoords(int decimals, double u, double v);
    void ShowImageCoords(int decimals, double x, double y, double x0, double y0, double dx, double dy, double t,
                         double a);
    void ShowObjectCoords(const ObjectPointRecord& point, int decimals, double m);
    void ShowDistances(int decimals, double s, double sImage, double sObject);
    void ShowColorValues(int r, int g, int b);
    void DrawColorProfiles(const std::vector<TProfileSample>& values, int n);
    void DrawPixelValues(const TmcmImage* image, int x, int y);

    // The image window's read-outs (steps of a move or a click).
    void UpdateReadouts(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                        TColor colour) override;

    void Image1Click();
    void TrackBar1Change();
    void CloseFrame();

    bool ForceDisplay = false;
    int CursorOption = 0;

    QLabel *Label29 = nullptr, *Label31 = nullptr;  // u, v
    QLabel *Label8 = nullptr, *Label10 = nullptr, *Label19 = nullptr, *Label21 = nullptr;
    QLabel *Label40 = nullptr, *Label42 = nullptr, *Label38 = nullptr, *Label43 = nullptr;
    QLabel *Label24 = nullptr, *Label26 = nullptr, *Label28 = nullptr, *Label34 = nullptr;
    QLabel *Label3 = nullptr, *Label5 = nullptr, *Label11 = nullptr, *Label36 = nullptr;
    QLabel *Label13 = nullptr, *Label15 = nullptr, *Label17 = nullptr;
    QLabel* PanelRGB = nullptr;
    QWidget* PaintBox1 = nullptr;  // colour profiles
    QWidget* PaintBox2 = nullptr;  // pixel values
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QToolButton* Image1 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr, *GroupBox6 = nullptr, *GroupBox7 = nullptr;
    // Corner shapes collapsing the captioned boxes, in the order 1, 2, 4, 5, 3, 7.
    QWidget *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr,
            *Shape6 = nullptr;
    QPushButton* Panel1 = nullptr;

    // What the paint boxes draw.
    std::vector<TProfileSample> Profile;
    std::vector<TPixelCell> Cells;
    int CellHalfSize = 0;

private:
    bool shown() const;
};
