#pragma once
// What the main window's tests share: a clean program state with the user's data in a temporary
// folder, scripted answers to the modal dialogs, and a copy of the demo project.

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

#include "DemoProject.h"
#include "TestSupport.h"

class TBodyRecord;
class TImageRecord;
class QLineEdit;
class TFrameRelOri;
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
    // A key typed as a user types it: into the widget with the focus (Return presses the default
    // button, a letter the button it underlines).
    DialogScript& Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A file dialog answered with the file.
    DialogScript& Choose(const QString& file);
    // A save dialog answered as a user answers it: the entry (1-based; 0 leaves the dialog's) chosen,
    // the name typed into the name field of the folder and Return pressed. A dialog that its question
    // kept open is then left; `stayed`, when given, tells whether it was.
    DialogScript& Type(const QString& folder, const QString& name, int entry = 0, bool* stayed = nullptr);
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

// Qt's own questions run a modal loop of their own that no script answers: while this lives, one is
// noted and answered with its default (No), so that a road meeting it fails instead of waiting.
class StrayQuestionCloser {
public:
    StrayQuestionCloser();
    QStringList asked;

private:
    QTimer timer_;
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
    QString oldFolder_;  // opening a project makes its folder the current directory
};

// The lines of a text file.
QStringList ReadLines(const QString& path);
// Replaces every occurrence of a text in a file.
bool ReplaceInFile(const QString& path, const QString& from, const QString& to);

// Shows the main window (1400 x 900, windows of the project loaded, unless told otherwise) and opens
// the project through Project > Open; true when it became the current project.
bool ShowAndOpenThroughMenu(TMainForm& form, DialogScript& dialogs, const QString& project, int loadWindows = 1,
                            QSize size = QSize(1400, 900));

// Opens Orientation > Relative orientation on the current model, presses Calculate and saves with Yes
// at its question, so that the model has its points; the frame, nullptr when it did not open.
TFrameRelOri* CalculateAndSaveRelativeOrientation(TMainForm& form, DialogScript& dialogs);

// The number in an edit field, read as the program reads it; 1e300 when it holds none.
double EditValue(const QLineEdit* edit);

// Saves the open project through Project > Save as under the file, closes it and opens it again from
// the project history; a step that fails fails the test (call it inside ASSERT_NO_FATAL_FAILURE).
void SaveCloseAndReopen(TMainForm& form, DialogScript& dialogs, const QString& file);

// While started, watches for the wait window: `seen` tells that it came up, `abortEnabled` whether its
// abort button could be pressed then; a press is tried, as a user would.
class WaitWindowWatch {
public:
    WaitWindowWatch();
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }

    bool seen = false;
    bool abortEnabled = false;

private:
    QTimer timer_;
};

// A road through the main window on a copy of the demo project: the test's environment, the
// registrations the road needs (made once the environment is clean), a sign-in answered and the copy
// opened through Project > Open in a shown main window. Tests assert `opened` first.
struct DemoRoad {
    explicit DemoRoad(const std::function<void()>& registrations = {}, int loadWindows = 1,
                      QSize size = QSize(1400, 900));
    ~DemoRoad();

    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString project;  // the copy's project file
    std::unique_ptr<TMainForm> form;
    bool opened = false;
    TBodyRecord* control = nullptr;  // the demo's "Control points", once opened
};

// Resects image `number` of the road's project on the control points and makes it and the control
// points current, the project unmodified and the menus up to date; a missing image or image points,
// or a failing resection, fails the test (call it inside ASSERT_NO_FATAL_FAILURE).
void ResectAndMakeCurrent(DemoRoad& road, int number, TImageRecord*& image);

// DemoRoad with every image resected on the control points (a missing body or image points, or a
// failing resection, fails the test). Tests assert `ready` first.
struct DemoResectedRoad : DemoRoad {
    explicit DemoResectedRoad(const std::function<void()>& registrations = {});

    bool ready = false;

private:
    void resectAll();  // fatal assertions need a function of its own
};

// The demo's control points and new points, and its images 1 and 2 resected on the control points.
struct DemoPair {
    TBodyRecord* control = nullptr;
    TBodyRecord* truth = nullptr;
    TImageRecord* images[2] = {};
};

// The measuring roads: what `more` registers, the measure frames registered, the demo opened, and
// images 1 and 2 resected on its control points (a missing body, image or image points, or a failing
// resection, fails the test). Tests assert `ready` first.
struct DemoMeasureRoad : DemoRoad {
    explicit DemoMeasureRoad(const std::function<void()>& more = {});

    DemoPair pair;
    bool ready = false;

private:
    void resectPair();  // fatal assertions need a function of its own
};

#include <ostream>
// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
