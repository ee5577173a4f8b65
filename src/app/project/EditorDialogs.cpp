#include "EditorDialogs.h"

#include "AnaglyphColorsForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "OptionsForm.h"

void RegisterEditorDialogs()
{
    // The options dialog's "..." of the stereo group opens the one colour dialog of the program.
    AnaglyphColorsDialog() = [] {
        return RunModal(AnaglyphColorsForm()) == mrOK ? int(AnaglyphColors().Preset) : -1;
    };
    RegisterDialog(QStringLiteral("TOptionsForm1"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TOptionsForm1(host, parent); });
}
