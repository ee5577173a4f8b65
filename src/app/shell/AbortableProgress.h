#pragma once
// Progress of a long resampling in the main window's bar with the wait note's abort button: each
// progress step hands the position on and, when the user pressed abort, sets the run's abort flag.

#include "MessageForms.h"
#include "Services.h"

#include <atomic>

class TAbortableProgress : public TevoServices {
public:
    TAbortableProgress(TevoServices& host, const QString& note) : host_(host)
    {
        MessageWindow().ShowWaitMessage(note);
    }
    ~TAbortableProgress() override { MessageWindow().hide(); }
    TAbortableProgress(const TAbortableProgress&) = delete;
    TAbortableProgress& operator=(const TAbortableProgress&) = delete;

    void ShowProgressBar() override { host_.ShowProgressBar(); }
    void HideProgressBar() override { host_.HideProgressBar(); }
    void SetProgressPosition(int position) override
    {
        host_.SetProgressPosition(position);
        if (MessageWindow().Aborted())
            Abort = true;
    }

    std::atomic<bool> Abort{false};

private:
    TevoServices& host_;
};
