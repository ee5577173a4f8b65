#pragma once
// Progress and abort of the long object tool runs (raster, transformation): the share done goes
// to the bar when it changes, and the run polls the abort flag between its blocks.

#include "MessageForms.h"
#include "Services.h"

#include <atomic>

class TEditorRunProgress {
public:
    // Either may be nil: no bar, or no abort.
    TEditorRunProgress(TevoServices* bar, const std::atomic<bool>* abort) : bar_(bar), abort_(abort)
    {
        if (bar_)
            bar_->ShowProgressBar();
    }
    ~TEditorRunProgress()
    {
        if (bar_)
            bar_->HideProgressBar();
    }
    TEditorRunProgress(const TEditorRunProgress&) = delete;
    TEditorRunProgress& operator=(const TEditorRunProgress&) = delete;

    // Reports done of total; true when the run is to stop.
    bool Stop(long long done, long long total)
    {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (bar_ && percent != last_) {
            last_ = percent;
            bar_->SetProgressPosition(percent);
        }
        return abort_ && abort_->load(std::memory_order_relaxed);
    }

private:
    TevoServices* bar_;
    const std::atomic<bool>* abort_;
    int last_ = -1;
};

// The wait note over the program's bar, for a dialog's run: the note's abort flag is seen at each
// progress step and sets Abort.
class TEditorAbortNote : public TevoServices {
public:
    explicit TEditorAbortNote(const QString& note) { MessageWindow().ShowWaitMessage(note); }
    ~TEditorAbortNote() override { MessageWindow().hide(); }
    TEditorAbortNote(const TEditorAbortNote&) = delete;
    TEditorAbortNote& operator=(const TEditorAbortNote&) = delete;

    void ShowProgressBar() override { Services().ShowProgressBar(); }
    void HideProgressBar() override { Services().HideProgressBar(); }
    void SetProgressPosition(int position) override
    {
        Services().SetProgressPosition(position);
        if (MessageWindow().Aborted())
            Abort = true;
    }

    std::atomic<bool> Abort{false};
};
