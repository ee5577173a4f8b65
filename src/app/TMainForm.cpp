/*
 * Implements the main window. It sets the window's title and size, and opens a start project the
 * first time the window is shown. To open a project it checks the user's access, reads the file
 * into a fresh parameter record and only then makes that record the current project. After that it
 * loads each listed image. A refusal or a read error is shown to the user, resets the program
 * state and is returned to the caller.
 */
#include "TMainForm.h"

#include <QFileInfo>
#include <QStatusBar>

#include "ImageRecord.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "TextFiles.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    resize(1024, 700);
    // Calling statusBar() creates the status bar now, so that OpenProject has a bar to show its
    // image count on.
    statusBar();
}

TMainForm::~TMainForm() = default;

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later show events return here, so the start project is opened only on the first show.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (!startProject_.isEmpty())
        OpenProject(startProject_);
}

int TMainForm::OpenProject(const QString& fileName)
{
    // Student mode is always on: a project of another user is refused before anything is read.
    if (CheckProjectAccess(fileName, false) != 0) {
        ShowMessageBox(QStringLiteral("No permission to read the project file"), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        // 4004 is the same status the reader gives for its own refusal (checked below), so callers
        // get one code for both refusals.
        return 4004;
    }
    // The state is reset before reading so the reader fills empty global lists; each failure path
    // resets it again to drop what a partial read left behind.
    ResetProgramState();
    auto project = std::make_unique<TProjectParameters>();
    project->AccessValidated = true;
    int status = 0;
    ReadProjectFile(project.get(), fileName, status, false);
    if (status == 4004) {
        ShowMessageBox(QStringLiteral("No permission to read the project file"), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        ResetProgramState();
        return status;
    }
    // Any other positive status is a read error; zero or a negative status is taken as success.
    if (status > 0) {
        ShowMessageBox(QStringLiteral("Error %1 reading file\r%2").arg(status).arg(fileName), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        ResetProgramState();
        return status;
    }
    const QFileInfo info(fileName);
    project->FileName = info.absoluteFilePath();
    project->Directory = info.absolutePath() + QLatin1Char('/');
    ReportFolder = project->Directory;
    // The record becomes current only after a successful read, so a failed read never makes a
    // half-read project current.
    CurrentProject = std::move(project);

    int flags = 0;
    // Every image of the freshly read list is loaded, each with the same false options.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, false, flags, false);
    statusBar()->showMessage(QStringLiteral("%1: %2 images").arg(info.fileName()).arg(ProjectImages.Count()));
    return 0;
}
