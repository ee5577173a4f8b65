/*
 * Starts the program: it stops with exit code 2 and a hint on stderr when none of DISPLAY,
 * WAYLAND_DISPLAY or QT_QPA_PLATFORM is set. Otherwise it creates the application object, installs
 * Return-key handling for dialogs, names the application, registers the program's windows and
 * builds the main form from the command-line arguments. It then hands the form a newer-version
 * check, shows it and runs the event loop until it ends.
 */
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

#include "DialogReturnKey.h"
#include "EventGuard.h"
#include "ProgramWindows.h"
#include "TMainForm.h"
#include "UpdateCheck.h"

int main(int argc, char* argv[])
{
    // Without a display Qt would abort with a cryptic platform-plugin message.
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                            || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!hasDisplay) {
        std::fprintf(stderr,
                     "tevo: no display found (DISPLAY is not set).\n"
                     "Start Tevo from a graphical session, or under a virtual display: xvfb-run tevo\n");
        return 2;
    }
    // The application object has to exist before QApplication::arguments is read and before any
    // widget is built.
    TevoApplication app(argc, argv);
    InstallDialogReturnKey();
    QApplication::setApplicationName(QStringLiteral("Tevo"));
    QApplication::setOrganizationName(QStringLiteral("Tevo"));

    RegisterProgramWindows();
    TMainForm mainForm(QApplication::arguments());
    // Only a callable is stored here, so the version lookup and the reading of the update settings
    // run when the form calls it, not at start-up.
    mainForm.SetNewerVersionCheck([] {
        return IsNewerVersionAvailable(QCoreApplication::applicationFilePath(), ReadUpdateSettings().DistributionFolder);
    });
    mainForm.show();
    return app.exec();
}
