#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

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

    TMainForm mainForm;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1String("/D="), Qt::CaseInsensitive)) {
            mainForm.SetStartProject(args[i]);
            break;
        }
    }
    mainForm.show();
    return app.exec();
}
