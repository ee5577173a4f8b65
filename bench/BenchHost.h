#pragma once
// A main window that does nothing: dialogs and frames under measurement run without one.

#include "MainServices.h"

#include <QString>

#include <cstdint>

class TBenchHost : public TMainServices {
public:
    bool CheckPreconditions(std::uint16_t, const QString&) override { return true; }
    void BeginMenuCommand(QAction*, std::uint8_t) override {}
    void EndMenuCommand() override {}
    void SetNormalMode() override {}
    void SetWindowsMeasureMode(std::uint8_t) override {}
    void HideRightFrames() override {}
    void UpdateMenuState() override {}
    void RefreshViews() override {}
    void ShowStatusText(int, const QString&) override {}
    TFrame* Frame(const QString&) const override { return nullptr; }
    void ShowFrame(TFrame*, bool) override {}
};
