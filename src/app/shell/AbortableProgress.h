#pragma once
// Progress of a long resampling in the main window's bar under the wait note: each progress step
// hands the position on and copies the note's abort flag into the run's.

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
