#pragma once
// A docked image-product frame: the frame's own close hides the dock, resets the image windows,
// refreshes tree and views and ends its command.

#include "FrameRegistry.h"
#include "MainServices.h"

#include <QString>
#include <QVBoxLayout>

template <class Frame>
class TRectificationDock : public TFrame {
public:
    TRectificationDock(TMainServices& host, QWidget* parent, const QString& title)
        : TFrame(host, parent), frame_(new Frame(host, this))
    {
        WrapWidget(frame_, title);
        frame_->Closed = [this] {
            Host().ShowFrame(this, false);
            Host().ResetImageWindows(-1);
            Host().UpdateImageTree();
            Host().RefreshViews();
            Host().EndMenuCommand();
        };
    }
    void DropProject() override
    {
        if constexpr (requires { frame_->DropProject(); })
            frame_->DropProject();
    }
    void ForgetRecord(const TFreedRecord& freed) override
    {
        if constexpr (requires { frame_->ForgetRecord(freed); })
            frame_->ForgetRecord(freed);
    }

protected:
    Frame* frame_;
};
