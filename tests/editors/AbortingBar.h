#pragma once
// A progress bar for the long object tool runs that records what it was shown and presses abort
// once the position reaches a given percent (never when negative).

#include "Services.h"

#include <atomic>
#include <vector>

class TAbortingBar : public TevoServices {
public:
    explicit TAbortingBar(int abortAt) : abortAt_(abortAt) {}
    void ShowProgressBar() override { ++Shown; }
    void HideProgressBar() override { ++Hidden; }
    void SetProgressPosition(int position) override
    {
        Positions.push_back(position);
        if (abortAt_ >= 0 && position >= abortAt_)
            Abort = true;
    }

    std::atomic<bool> Abort{false};
    std::vector<int> Positions;
    int Shown = 0;
    int Hidden = 0;

private:
    int abortAt_;
};
