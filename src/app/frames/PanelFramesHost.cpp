// The main window's side of the point selection panel and the display frames.
#include <QDockWidget>

#include "CommandContracts.h"
#include "CursorReadout.h"
#include "ImageInfoFrame.h"
#include "ReadOut.h"
#include "Settings.h"
#include "PanelFrames.h"
#include "TMainForm.h"

namespace {
// True only when the frame exists, has a dock, and that dock is not hidden. A null frame counts as
// not docked, so callers need no null check of their own.
bool docked(const TMainForm& form, const TFrame* frame)
{
    const QDockWidget* dock = frame ? form.DockOf(frame) : nullptr;
    return dock && !dock->isHidden();
}
}  // namespace

void TMainForm::UpdateQuickHelp(int topic, const QString& keyword)
{
    // The help frame is found by name and cast to its view. When it is absent or of another type,
    // nothing happens.
    if (auto* view = dynamic_cast<TQuickHelpView*>(Frame(QStringLiteral("FrameHelp"))))
        view->UpdateQuickHelpTopic(topic, keyword);
}

void TMainForm::UpdateQuickHelp(int topic)
{
    UpdateQuickHelp(topic, QString());
}

void TMainForm::ShowHelpFrame(int topic)
{
    ShowQuickHelp(topic, QString());
}

// The record is ignored: the panel is asked for an image point (kind 0) with this number, using
// navigation 0 (the given number).
void TMainForm::GotoImagePointNumber(TImageRecord* /*record*/, int number)
{
    if (auto* panel = dynamic_cast<TPointPanelView*>(pointPanel_.data()))
        panel->SelectPanelPoint(0, number, 0);
}

void TMainForm::ObjectPointCaught(int number)
{
    if (auto* panel = dynamic_cast<TPointPanelView*>(pointPanel_.data()))
        panel->TakeCaughtObjectPoint(number);
}

void TMainForm::ShowImageInfo(TImageRecord* record)
{
    TFrame* frame = Frame(QStringLiteral("FrameImageInfo"));
    // Undocked or hidden frames are skipped, so the image info is filled only while it can be
    // seen.
    if (auto* info = dynamic_cast<TFrameImageInfo*>(frame); info && docked(*this, frame))
        info->ShowImageInfo(record);
}

void TMainForm::ShowZoomImagesPoint(TImageRecord* record, double x, double y, bool /*shiftHeld*/)
{
    TFrame* frame = Frame(QStringLiteral("FrameZoomImages"));
    if (auto* view = dynamic_cast<TZoomPointView*>(frame); view && docked(*this, frame))
        view->ShowPoint(record, x, y);
}

void TMainForm::ShowPointImages(int kind, int number)
{
    if (auto* panel = dynamic_cast<TPointPanelView*>(pointPanel_.data()))
        panel->PointImageCut(kind, number);
}

void TMainForm::UpdateReadouts(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                               TColor colour)
{
    TFrame* frame = Frame(QStringLiteral("FrameCoord1"));
    if (auto* view = dynamic_cast<TReadoutView*>(frame); view && docked(*this, frame))
        view->UpdateReadouts(mouse, image, bitmap, onClick, colour);
    // The image scale frame takes the distances of the clicks.
    TFrame* scaleFrame = Frame(QStringLiteral("FrameImageScale"));
    // A missing scale frame also returns here, since docked treats null as hidden. This guard must
    // stay before findChildren dereferences scaleFrame.
    if (!docked(*this, scaleFrame))
        return;
    // The distance view may be the frame itself or one of its child widgets; the first child that
    // casts is used.
    auto* scale = dynamic_cast<TImageScaleDistanceView*>(scaleFrame);
    if (!scale)
        for (QWidget* child : scaleFrame->findChildren<QWidget*>())
            if ((scale = dynamic_cast<TImageScaleDistanceView*>(child)))
                break;
    if (scale) {
        // The readout values are computed again from the same mouse state with the layout's image
        // corrections, and their three distances are passed on with 2 as the second argument.
        const TReadoutValues v =
            ComputeReadoutValues(CursorReadoutOf(mouse, image, bitmap, onClick, colour), LayoutSettings.ImageCorrections);
        scale->TakeDistance(onClick, 2, v.S, v.SImage, v.SObject);
    }
}
