#pragma once
// Modal runs of the shared dialogs, with a hook so that tests can answer them without a user.
#include <functional>

class QDialog;

// Results of a modal run; callers compare with these numbers.
enum ModalResult : int {
    mrNone = 0,
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Runs the dialog modally and returns its result. With a modal hook installed the dialog is shown
// without a nested event loop, the hook drives it, and a dialog the hook leaves open is closed as
// by its title bar, so a test never waits for a user.
int RunModal(QDialog& dialog);

using ModalHook = std::function<void(QDialog&)>;
// Installs the hook that answers every modal run; an empty hook restores the ordinary modal loop.
void SetModalHook(ModalHook hook);
