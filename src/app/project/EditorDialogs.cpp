#include "EditorDialogs.h"

#include "AnaglyphColorsForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "OptionsForm.h"
#include "ProgramCursors.h"

void RegisterEditorDialogs()
{
    // The options dialog's "..." of the stereo group opens the one colour dialog of the program.
    AnaglyphColorsDialog() = [] {
        return RunModal(AnaglyphColorsForm()) == mrOK ? int(AnaglyphColors().Preset) : -1;
    };
    // The measuring cursors that the Cursor page's preview carries are the main window's.
    OptionsCursorTable() = [](int slot) { return ScreenCursor(slot); };
    // One instance for the run: every caller returns to the page seen last.
    RegisterDialog(
        QStringLiteral("TOptionsForm1"),
        [](TMainServices& host, QWidget* parent) -> QDialog* { return new TOptionsForm1(host, parent); }, true);
}
