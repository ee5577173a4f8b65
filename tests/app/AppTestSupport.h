#pragma once
// What the main window's tests share: a clean program state with the user's data in a temporary
// folder, scripted answers to the modal dialogs, and a copy of the demo project.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include "TestSupport.h"

class TBodyRecord;
class TImageRecord;
class TMainForm;

// Every modal run takes the next answer (or is closed as by its title bar when none is left) and
// records what it showed: a message box its lines, any other dialog its title.
class DialogScript {
public:
    using Answer = std::function<void(QDialog&)>;
    DialogScript();
    ~DialogScript();

    DialogScript& Then(Answer answer);
    // A message box answered with the button of that modal result.
    DialogScript& Press(int result);
    // A file dialog answered with the file.
    DialogScript& Choose(const QString& file);
    // The dialog is accepted or rejected.
    DialogScript& Accept();
    DialogScript& Reject();
    // The sign-in answered with a new identity ("Student", "Test", "4711").
    DialogScript& SignIn();

    QStringList shown;
    int pending() const { return static_cast<int>(answers_.size()); }

private:
    std::deque<Answer> answers_;
};

// Program state back to the start, the user's data folder in a fresh temporary folder, no
// registrations and no dialog hook.
class AppEnvironment {
public:
    AppEnvironment();
    ~AppEnvironment();
    const TempFolder& data() const { return data_; }

private:
    TempFolder data_;
    QByteArray oldData_;
    QByteArray oldConfig_;
};

// Copies the demo project's files into the folder; returns the project file's path.
QString CopyDemoProject(const TempFolder& folder);
// The lines of a text file.
QStringList ReadLines(const QString& path);
// Replaces every occurrence of a text in a file.
bool ReplaceInFile(const QString& path, const QString& from, const QString& to);

// Resects the image on the control points it shares with the body (translation and rotation only) and keeps
// the exterior orientation; a failing resection fails the test.
void ResectOnControlPoints(TImageRecord& image, const TBodyRecord& control);

// Shows the main window (1400 x 900, windows of the project loaded) and opens the project through
// Project > Open; true when it became the current project.
bool ShowAndOpenThroughMenu(TMainForm& form, DialogScript& dialogs, const QString& project);

#include <ostream>
// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
