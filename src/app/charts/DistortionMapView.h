#pragma once
// The distortion map of the curves window: a to-scale picture of the image format with the node
// grid, shift vectors, grids, colour map and scale, r0, the image, the axes and the principal point.
// Painted from a scene the window hands over; the colour map is computed when the scene or the
// size changes, never by a repaint alone.

#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

#include "CameraRecord.h"
#include "DistortionCurves.h"

struct DistortionMapScene {
    InteriorOrientation Interior;
    TransParameterSet ImageToPixel{};  // image mm -> picture pixel
    std::uint16_t Flags = 0;
    MapNodeGrid Nodes;
    double VectorScale = 1;
    double ColorFactor = 1;
    std::uint8_t Options = 0x3;
    int Decimals = 2;
    double DistortionMin = -0.2;
    double DistortionMax = 0.2;
    TColor NodeColor = 0xFF;  // vectors without "Color scale"
    int Palette = 0;
    TColor PaletteLeft = 0;
    TColor PaletteRight = 0;
    QString TermNames;
    QFont Font;  // titles, labels and the map's top are all measured in it
    QImage Picture;
    bool Valid = false;  // a format with width, height and pixel size
};

class TDistortionMapView : public QWidget {
    Q_OBJECT
public:
    explicit TDistortionMapView(QWidget* parent = nullptr);

    void SetScene(DistortionMapScene scene);
    const DistortionMapScene& Scene() const { return scene_; }
    // Where the map lies for the current size; empty when the scene has no format.
    QRect MapRect() const;
    QRect ScaleBarRect() const;
    // The paint box under a point: the map, the colour scale bar, else the whole panel.
    QRect PaintBoxAt(const QPoint& pos) const;
    // Image mm -> map pixel (relative to the map's corner) for the current size.
    QPoint ImageToMapPoint(double x, double y) const;
    // The colour map last computed and how often it was computed.
    const QImage& ColorMap() const { return colorMap_; }
    int ColorMapComputations() const { return computations_; }

    // A click on the colour scale bar.
    std::function<void()> PaletteClicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateColorMap();
    std::vector<double> colorMapKey() const;

    DistortionMapScene scene_;
    QImage colorMap_;
    std::vector<double> colorMapKey_;
    int computations_ = 0;
};

// The 256 colours of the palette kind.
std::vector<TColor> DistortionPalette(int kind, TColor left, TColor right);
