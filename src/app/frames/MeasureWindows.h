#pragma once
// The measuring library in the main window: its image windows behind the main window's image-window
// seam, and the image measurement frame in its dock slot.

#include <memory>

#include "FrameRegistry.h"

class QMdiArea;
class QWidget;
class TImageWindowManager;

// The image windows of the MDI area with their thumbnails on the thumbnail page. Owns the manager;
// destroying it closes every image window.
class TMeasureImageWindows : public TImageWindowProvider {
public:
    TMeasureImageWindows(QMdiArea& area, QWidget* thumbnailPage);
    ~TMeasureImageWindows() override;

    void ShowImageWindow(TImageRecord* record) override;
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber) override;
    TImageRecord* ActiveImage() const override;
    int WindowMode(const TImageRecord& image) const override;
    void SetWindowMode(TImageRecord& image, std::uint8_t mode) override;
    void WheelActiveWindow(const QWheelEvent& event) override;

    TImageWindowManager& Manager() { return *manager_; }

private:
    std::unique_ptr<TImageWindowManager> manager_;
};

// Registers the measuring library's frames ("FrameImageMeas") with the main window.
void RegisterMeasureFrames();
