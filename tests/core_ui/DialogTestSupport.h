#pragma once
// Drives the modal dialogs of a test: the hook answers every modal run instead of a user.
#include <QDialog>

#include <functional>
#include <utility>

#include "ModalRun.h"

class ScopedModalHook {
public:
    explicit ScopedModalHook(std::function<void(QDialog&)> hook)
    {
        SetModalHook([this, hook = std::move(hook)](QDialog& dialog) {
            ++runs;
            hook(dialog);
        });
    }
    ~ScopedModalHook() { SetModalHook({}); }
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;

    int runs = 0;
};
