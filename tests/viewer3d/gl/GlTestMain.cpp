// GoogleTest main of the rendering tests: the xcb platform when a display is there (ctest under
// xvfb-run), else offscreen, where the tests that need GL skip.
#include <QApplication>
#include <gtest/gtest.h>

#include "DialogReturnKey.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InstallDialogReturnKey();
    QApplication::setApplicationName(QStringLiteral("TevoTests"));
    QApplication::setOrganizationName(QStringLiteral("Tevo"));
    return RUN_ALL_TESTS();
}
