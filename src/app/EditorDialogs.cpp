/*
 * Registers the options dialog under the name "TOptionsForm1", with a factory that builds it for a
 * host and parent.
 */
#include "EditorDialogs.h"

#include "FrameRegistry.h"
#include "MainServices.h"
#include "OptionsForm.h"

void RegisterEditorDialogs()
{
    RegisterDialog(QStringLiteral("TOptionsForm1"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TOptionsForm1(host, parent); });
}
