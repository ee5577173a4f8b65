#pragma once
// The zoom images frame without widgets: up to eight boxes, each cutting a square around the cursor
// or a point out of the image it follows. A box keeps the number of its chosen image (0: whichever
// image reports a position), so removing or reordering images never moves it to another image.

#include <QString>

#include <memory>
#include <vector>

class TImageRecord;
class TmcmImage;

inline constexpr int MaxZoomBoxes = 8;

struct TZoomBoxState {
    TZoomBoxState();
    ~TZoomBoxState();
    TZoomBoxState(TZoomBoxState&&) noexcept;
    TZoomBoxState& operator=(TZoomBoxState&&) noexcept;

    int ImageNumber = 0;  // 0: "Current image"
    int HalfSize = 0;
    std::unique_ptr<TmcmImage> CutOut;   // the pixels last cut out
    std::unique_ptr<TmcmImage> Source;   // unadjusted copy: the input of brightness and contrast
    std::unique_ptr<TmcmImage> Display;  // what the box shows
    bool Visible = false;                // a picture is shown
    int ShownImage = 0;                  // number of the image the picture came from (0 none)
};

// The contrast handed to the colour filter for a track bar position (-100..100).
int ZoomContrast(int position);
// A new box after raising the count gets one pixel more to each side than after a change of the size.
inline int ZoomHalfSizeOnCreate(int windowSize) { return windowSize / 2 + 1; }
inline int ZoomHalfSizeOnChange(int windowSize) { return windowSize / 2; }

// Cuts the square of half size r around the rounded point out of the picture into the box; false
// (box hidden and cleared) when the square does not lie wholly inside.
bool CutOutZoomBox(TZoomBoxState& box, const TmcmImage* picture, double x, double y);

class TZoomBoxes {
public:
    int Count() const { return static_cast<int>(boxes_.size()); }
    TZoomBoxState& Box(int i) { return boxes_[static_cast<size_t>(i)]; }
    const TZoomBoxState& Box(int i) const { return boxes_[static_cast<size_t>(i)]; }

    // Count 0..8: new boxes at the end, extra ones freed; the others stay as they are.
    void SetCount(int count, int windowSize);
    void SetWindowSize(int windowSize);
    // The position (pixels of the image) reaches every box that follows that image; the image must
    // have a window. Boxes on images that no longer exist are cleared. Returns whether any box changed.
    bool ShowPoint(const TImageRecord* image, double x, double y);
    // Brightness -255..255 and the contrast track bar position -100..100 on every box with a source.
    void ApplyBrightnessContrast(int brightness, int contrastPosition);
    // Clears every box's picture (the frame closes).
    void ClearPictures();
    // Boxes whose image is gone, and boxes whose picture came from another image than the chosen
    // one, show nothing.
    bool ForgetMissingImages();

private:
    std::vector<TZoomBoxState> boxes_;
};

// The status text of the mouse over a box's picture shown at the scale: "u=.. v=..  R=.. G=.. B=..";
// empty when the position is outside the picture.
QString ZoomBoxPixelText(const TmcmImage& picture, double x, double y, double scale);
