/*
 * Default, do-nothing behaviour of the main-window services and the shared slots that computation
 * code reaches them through. Services() hands out the installed object, or else a static no-op one
 * built on first use. UserButtons and AnaglyphColorsDialog return references to file-level
 * variables that callers both read and assign.
 */
#include "Services.h"

#include <QStringList>

TevoServices::~TevoServices() = default;

TImageRecord* TevoServices::AddImageToProject(TImageRecord* record, const QString&, int)
{
    return record;
}

QString TevoServices::GetFileVersionText(const QString&, int& major, int& minor)
{
    const QString text = QStringLiteral(TEVO_VERSION_TEXT);
    const QStringList parts = text.split(QLatin1Char('.'));
    // value() gives an empty string for a missing part and toInt() then gives 0, so a text of "7"
    // yields major 7 and minor 0.
    major = parts.value(0).toInt();
    minor = parts.value(1).toInt();
    return text;
}

namespace {
TevoServices& noOpServices()
{
    static TevoServices none;
    return none;
}
TevoServices* installed = nullptr;
TExercise* userButtons = nullptr;
}  // namespace

TevoServices& Services()
{
    return installed ? *installed : noOpServices();
}

void InstallServices(TevoServices* services)
{
    installed = services;
}

TExercise*& UserButtons()
{
    return userButtons;
}

void SetButtonAction(TExercise& exercise, int index, const QString& caption, const QString& menuItem)
{
    TButtonAction action{caption, QString(), menuItem};
    if (index < 0) {
        exercise.Buttons.push_back(action);
        return;
    }
    if (static_cast<size_t>(index) >= exercise.Buttons.size())
        exercise.Buttons.resize(static_cast<size_t>(index) + 1);
    exercise.Buttons[static_cast<size_t>(index)] = action;
}

AnaglyphColorsDialogRun& AnaglyphColorsDialog()
{
    static AnaglyphColorsDialogRun run = nullptr;
    return run;
}
