#pragma once
// One tile of the image overview page: a group box captioned "Image " + number holding a picture
// control with a reduced copy of the window's picture.

#include <memory>

class QGroupBox;
class TChildForm1;
class TmcmImage;
class TmcmImageCtrl;

class TThumbNail {
public:
    TThumbNail() = default;
    ~TThumbNail();  // frees the picture control and the group box
    TThumbNail(const TThumbNail&) = delete;
    TThumbNail& operator=(const TThumbNail&) = delete;

    QGroupBox* PageNo = nullptr;
    TmcmImageCtrl* PageView = nullptr;
    TChildForm1* PageLabel = nullptr;  // the window the tile belongs to
    std::unique_ptr<TmcmImage> Picture;  // the reduced copy shown
    bool FitWhenShown = false;  // made while the page had no width yet
};
