#include "TMainForm.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    resize(1024, 700);
}

TMainForm::~TMainForm() = default;
