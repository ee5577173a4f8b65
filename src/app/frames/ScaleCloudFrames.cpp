// The image scale and point cloud frames of the measuring library in their docks.

#include "MeasureFrames.h"

#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageWindowHost.h"
#include "MainServices.h"
#include "TFrameImageScale.h"
#include "TFramePointCloud.h"
#include "UiHelpers.h"

#include <QGroupBox>
#include <QVBoxLayout>
#include <QToolButton>

namespace {

// Dock that wraps a TFrameImageScale and hands the principal distance straight to it through the
// TImageScaleView interface.
class TImageScaleDock : public TFrame, public TImageScaleView {
public:
    TImageScaleDock(TMainServices& host, QWidget* parent) : TFrame(host, parent), frame_(new TFrameImageScale(this))
    {
        WrapWidget(frame_, QStringLiteral("Image scale number"));
        // Tag is set to 1, the same value TFrameCoord1 gives itself.
        Tag = 1;
        // On close the dock is hidden and the views are refreshed before the quick help is updated
        // with 1.
        frame_->Closed = [this] {
            Host().ShowFrame(this, false);
            Host().RefreshViews();
            // Its command begins none (the frame stays beside other commands), so none is ended here.
            ImageWindowHost().UpdateQuickHelp(1);
        };
        connect(frame_->spFrameHelp, &QToolButton::clicked, this,
                [this] { Host().ShowQuickHelp(37, QStringLiteral("Messen_Bildmassstab")); });
    }
    void InitFrame() override { frame_->InitFrame(); }
    // The frame is shown before Recompute runs, so its values are worked out with the frame
    // already visible.
    void PrepareFrame() override
    {
        frame_->show();
        frame_->Recompute();
    }
    void SetPrincipalDistance(double principalDistance) override { frame_->SetPrincipalDistance(principalDistance); }

private:
    TFrameImageScale* frame_;
};

// Dock that wraps a TFramePointCloud and routes the frame's close, help and change callbacks to
// the host.
class TPointCloudDock : public TFrame {
public:
    TPointCloudDock(TMainServices& host, QWidget* parent) : TFrame(host, parent), frame_(new TFramePointCloud(this))
    {
        WrapWidget(frame_, QStringLiteral("Point cloud"));
        // Each of the three captioned boxes gets a corner widget with the "Show/hide" tooltip.
        for (QGroupBox* box : {frame_->GroupBox2, frame_->GroupBox1, frame_->GroupBox4})
            AddGroupBoxCorner(box)->setToolTip(QStringLiteral("Show/hide"));
        // The order matters: the frame cleans up before the dock is hidden, the image windows are
        // reset with -1, the trees and views are refreshed, and the menu command is ended last.
        frame_->Closed = [this] {
            frame_->CleanUp();
            Host().ShowFrame(this, false);
            Host().ResetImageWindows(-1);
            Host().UpdateProjectTree();
            Host().RefreshViews();
            Host().EndMenuCommand();
        };
        frame_->Help = [this] { Host().ShowQuickHelp(7, QStringLiteral("Messen_Punktwolke")); };
        // After a change to the cloud, the object tree, menu state and views are refreshed in that
        // order.
        frame_->Changed = [this] {
            Host().UpdateObjectTree();
            Host().UpdateMenuState();
            Host().RefreshViews();
        };
    }
    void InitFrame() override { frame_->InitFrame(); }
    void PrepareFrame() override
    {
        frame_->show();
        frame_->PrepareFrame();
    }
    void CleanUpFrame() override { frame_->CleanUp(); }

private:
    TFramePointCloud* frame_;
};

}  // namespace

// Registers each dock under its name with a factory that returns a new dock built with the given
// host and parent.
void RegisterScaleAndCloudFrames()
{
    RegisterFrame(QStringLiteral("FrameImageScale"), [](TMainServices& host, QWidget* parent) -> TFrame* {
        return new TImageScaleDock(host, parent);
    });
    RegisterFrame(QStringLiteral("FramePointCloud"), [](TMainServices& host, QWidget* parent) -> TFrame* {
        return new TPointCloudDock(host, parent);
    });
}
