// GoogleTest main for every test executable: a QApplication on the offscreen platform unless
// the test folder asks for another one (OpenGL tests run under Xvfb).
#include <QApplication>
#include <gtest/gtest.h>

#include "DialogReturnKey.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InstallDialogReturnKey();
    QApplication::setApplicationName(QStringLiteral("TevoTests"));
    QApplication::setOrganizationName(QStringLiteral("Tevo"));
    return RUN_ALL_TESTS();
}
