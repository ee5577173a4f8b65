/*
 * Adapts the measuring library's image-window manager to the main window's image-window provider
 * interface. Showing and adding images forward to the owned manager, while the active image, the
 * window mode and wheel forwarding go through ActiveImageWindow or the image's TChildForm1 window.
 * It also registers the image measurement frame: a dock wrapper that forwards the frame life cycle
 * and ends measuring when another command takes over.
 */
#include "MeasureWindows.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ChildForm.h"
#include "ImageCtrl.h"
#include "FrameImageMeas.h"
#include "ImageWindows.h"
#include "MainServices.h"
#include "UiHelpers.h"

TMeasureImageWindows::TMeasureImageWindows(QMdiArea& area, QWidget* thumbnailPage)
    : manager_(std::make_unique<TImageWindowManager>(&area, thumbnailPage))
{
}

TMeasureImageWindows::~TMeasureImageWindows() = default;

void TMeasureImageWindows::ShowImageWindow(TImageRecord* record)
{
    manager_->ShowImageWindow(record);
}

TImageRecord* TMeasureImageWindows::AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber)
{
    return manager_->AddImageToProject(record, imageFile, wantedNumber);
}

TImageRecord* TMeasureImageWindows::ActiveImage() const
{
    // Null when no image window is active.
    return ActiveImageWindow ? ActiveImageWindow->Image() : nullptr;
}

int TMeasureImageWindows::WindowMode(const TImageRecord& image) const
{
    const auto* window = dynamic_cast<const TChildForm1*>(image.Window);
    // An image whose window is not a TChildForm1 reports mode 0, and SetWindowMode leaves such an
    // image alone.
    return window ? static_cast<int>(window->Mode()) : 0;
}

void TMeasureImageWindows::SetWindowMode(TImageRecord& image, std::uint8_t mode)
{
    if (auto* window = dynamic_cast<TChildForm1*>(image.Window))
        window->SetMeasuringMode(static_cast<TMeasureMode>(mode));
}

void TMeasureImageWindows::WheelActiveWindow(const QWheelEvent& event)
{
    // Without an active window or its image control the event is dropped.
    if (!ActiveImageWindow || !ActiveImageWindow->ImageCtrl1)
        return;
    // The event is rebuilt with its position mapped into the image control's viewport. The global
    // position, deltas, buttons, modifiers, phase and inversion are kept, and the copy is sent
    // synchronously, as though the wheel had turned over that viewport.
    QWidget* target = ActiveImageWindow->ImageCtrl1->viewport();
    QWheelEvent passed(target->mapFromGlobal(event.globalPosition()), event.globalPosition(), event.pixelDelta(),
                       event.angleDelta(), event.buttons(), event.modifiers(), event.phase(), event.inverted());
    QCoreApplication::sendEvent(target, &passed);
}

namespace {
// The image measurement frame in its dock: the main window's frame life cycle mapped to the frame's.
class TImageMeasFrame : public TFrame {
public:
    TImageMeasFrame(TMainServices& host, QWidget* parent) : TFrame(host, parent), frame_(new TFrameImageMeas(this))
    {
        WrapWidget(frame_, QStringLiteral("Image measurement"));
        // Every collapsible box gets a show/hide corner. Only the corners of GroupBox4 and
        // GroupBox5 are kept, so InitFrame can collapse them after the widget's own
        // initialisation.
        for (QGroupBox* box : frame_->CollapsibleBoxes()) {
            QWidget* corner = AddGroupBoxCorner(box);
            corner->setToolTip(QStringLiteral("Show/hide"));
            if (box == frame_->GroupBox4 || box == frame_->GroupBox5)
                collapsed_.push_back(corner);
        }
    }
    void InitFrame() override
    {
        frame_->InitFrame();
        // The series measurement and the interest operator start collapsed.
        for (QWidget* corner : collapsed_)
            SetGroupBoxState(corner, 0);
    }
    void PrepareFrame() override
    {
        // Its own close button hid it; the dock shows it again.
        frame_->show();
        frame_->PrepareFrame();
    }
    void CleanUpFrame() override
    {
        // Another command starts: measuring ends, without ending that command.
        if (frame_->SeriesRunning())
            frame_->StopClick();
        // The measure handler is called only while its button is checked, so an idle frame is left
        // as it is.
        if (frame_->ButtonMeasure->isChecked())
            frame_->ButtonMeasureClick();
    }
    void DropProject() override { frame_->DropProject(); }
    void ForgetRecord(const TFreedRecord& freed) override { frame_->ForgetRecord(freed); }

private:
    TFrameImageMeas* frame_;
    std::vector<QWidget*> collapsed_;
};
}  // namespace

void RegisterMeasureFrames()
{
    RegisterFrame(QStringLiteral("FrameImageMeas"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TImageMeasFrame(host, parent); });
}
