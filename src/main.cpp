#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

#include "CameraDialogs.h"
#include "EditorDialogs.h"
#include "ImageDialogs.h"
#include "InfoFrames.h"
#include "MeasureOperators.h"
#include "MeasureWindows.h"
#include "ObjectDialogs.h"
#include "PanelFrames.h"
#include "TMainForm.h"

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tevo"));
    QApplication::setOrganizationName(QStringLiteral("Tevo"));

    RegisterMeasureFrames();
    RegisterCameraDialogs();
    RegisterEditorDialogs();
    RegisterImageDialogs();
    RegisterObjectDialogs();
    RegisterInfoFrames();
    RegisterPanelFrames();
    InstallMeasuringOperators();
    TMainForm mainForm(QApplication::arguments());
    mainForm.show();
    return app.exec();
}
