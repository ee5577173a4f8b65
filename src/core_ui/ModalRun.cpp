#include "ModalRun.h"

#include "HelpKey.h"

#include <QDialog>
#include <QPointer>

namespace {
ModalHook& modalHook()
{
    static ModalHook hook;
    return hook;
}
}  // namespace

void SetModalHook(ModalHook hook)
{
    modalHook() = std::move(hook);
}

int RunModal(QDialog& dialog)
{
    // Every modal window answers F1 with its Help button.
    InstallHelpKey();
    if (!modalHook())
        return dialog.exec();

    // Copy: the hook may replace itself while it runs.
    const ModalHook hook = modalHook();
    QPointer<QDialog> guard(&dialog);
    dialog.setResult(0);
    dialog.setModal(true);
    dialog.show();
    hook(dialog);
    if (guard && dialog.isVisible())
        dialog.close();
    if (guard && dialog.isVisible())
        dialog.hide();
    return guard ? dialog.result() : 0;
}
