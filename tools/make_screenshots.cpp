// Takes the screenshots of the manual and the worksheets from the program itself: the main window is
// started as the program starts it (all windows registered, no fakes), signed in, the exercises
// frame shown, then a copy of examples/demo opened with all its images, and each window an exercise
// uses is opened through its menu command and grabbed into <output folder>/window-<name>.png. The
// pictures are kept with the sources (they show the machine's settings, such as the PDF reader, so
// the build does not make them); run it again when the windows change:
//
//   cmake --build build --target tevo_screenshots      (writes docs/manual/figures)
//   tevo_make_screenshots <examples folder> <output folder> [--list]
//
// --list prints the menu path of every command instead.

#include "CommandFramework.h"
#include "EventGuard.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "Settings.h"
#include "SignIn.h"
#include "StereoModels.h"
#include "Bodies.h"
#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <set>

namespace {

QString output;
int failures = 0;

void settle(int ms = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget& widget, const QString& name)
{
    settle();
    const QString file = QDir(output).filePath(QStringLiteral("window-") + name + QStringLiteral(".png"));
    const bool saved = widget.grab().toImage().save(file);
    std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", qPrintable(file), widget.width(), widget.height());
    if (!saved)
        ++failures;
    return saved;
}

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(path, target))
            return false;
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

QAction* commandAt(TMainForm& form, const QString& path)
{
    for (QAction* action : form.findChildren<QAction*>())
        if (MenuItemPath(action) == path)
            return action;
    return nullptr;
}

// What the next modal dialog is: a name to grab it under (then it is closed), or an answer.
std::function<void(QDialog&)> nextModal;

std::set<QWidget*> topLevels()
{
    std::set<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            shown.insert(widget);
    return shown;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's settings stay untouched: the program's settings go to a folder of this run.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    TevoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tevo"));
    QApplication::setOrganizationName(QStringLiteral("Tevo"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: tevo_make_screenshots <examples folder> <output folder> [--list]\n");
        return 64;
    }
    output = arguments[2];
    QDir().mkpath(output);
    const QString demo = home.filePath(QStringLiteral("demo"));
    if (!copyFolder(arguments[1] + QStringLiteral("/demo"), demo)) {
        std::fprintf(stderr, "tevo_make_screenshots: cannot copy the demo project\n");
        return 1;
    }

    SetModalHook([](QDialog& dialog) {
        settle();
        if (nextModal) {
            auto answer = std::move(nextModal);
            nextModal = nullptr;
            answer(dialog);
        } else {
            std::printf("closed %s\n", qPrintable(dialog.windowTitle()));
        }
        if (dialog.isVisible())
            dialog.done(QDialog::Rejected);
    });
    nextModal = [](QDialog& dialog) {
        auto* signIn = qobject_cast<TRegistrationForm*>(&dialog);
        if (!signIn)
            return;
        signIn->BitBtn2Click();
        signIn->Edit1->setText(QStringLiteral("Student"));
        signIn->Edit2->setText(QStringLiteral("Anna"));
        signIn->Edit3->setText(QStringLiteral("4711"));
        save(dialog, QStringLiteral("sign-in"));
        signIn->BitBtn1Click();
    };

    RegisterProgramWindows();
    ApplicationSettings.LoadWindows = 1;
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1366, 740);
    form.show();
    settle(500);

    if (arguments.contains(QStringLiteral("--list"))) {
        for (QAction* action : form.findChildren<QAction*>())
            if (!MenuItemPath(action).isEmpty())
                std::printf("%s  %s\n", qPrintable(action->objectName()), qPrintable(MenuItemPath(action)));
        return 0;
    }

    // The exercises are chosen before a project is open.
    form.UpdateMenuState();
    form.Command(QStringLiteral("Uebungen1"))->trigger();
    settle(500);
    save(form, QStringLiteral("exercises"));
    form.Command(QStringLiteral("Uebungen1"))->trigger();

    form.OpenProject(demo + QStringLiteral("/demo.tvj"), true, 1);
    settle(1000);
    if (!CurrentProject) {
        std::fprintf(stderr, "tevo_make_screenshots: the demo project did not open\n");
        return 1;
    }
    // All images in their windows, image 1 current, as a student starts.
    form.Command(QStringLiteral("tbLoadAllImages"))->trigger();
    settle(800);
    save(form, QStringLiteral("main"));

    struct Shot {
        const char* Name;
        const char* Path;
        const char* Click = nullptr;  // a button of the window pressed before the picture
    };
    const Shot shots[] = {
        {"interior-orientation", "Measure:Interior orientation:"},
        {"image-measurement", "Measure:Image coordinates:"},
        {"resection", "Orientation:Resection:", "Calculate"},
        {"spatial-intersection", "Measure:Spatial intersection:"},
        {"rectification", "Rectification:Image rectification:"},
        {"simulation-resection", "Simulation:Resection:"},
        {"options", "Edit:Options:"},
    };
    for (const Shot& shot : shots) {
        QAction* action = commandAt(form, QString::fromLatin1(shot.Path));
        if (!action) {
            std::fprintf(stderr, "tevo_make_screenshots: no command %s\n", shot.Path);
            ++failures;
            continue;
        }
        form.UpdateMenuState();
        const std::set<QWidget*> before = topLevels();
        bool grabbed = false;
        const QString name = QString::fromLatin1(shot.Name);
        nextModal = [&grabbed, name](QDialog& dialog) { grabbed = save(dialog, name); };
        action->trigger();
        settle(500);
        nextModal = nullptr;
        if (!grabbed && shot.Click) {
            for (QPushButton* button : form.findChildren<QPushButton*>())
                if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String(shot.Click)) {
                    button->click();
                    break;
                }
            settle(500);
        }
        if (!grabbed) {
            // A window of its own, else a frame docked in the main window.
            QWidget* window = nullptr;
            for (QWidget* widget : topLevels())
                if (!before.count(widget) && widget != &form)
                    window = widget;
            save(window ? *window : static_cast<QWidget&>(form), name);
            if (window)
                window->close();
        }
        form.HideRightFrames();
        form.SetNormalMode();
        settle(200);
    }
    // The stereo window on the facade's normal-case pair, as exercise 5 uses it.
    const QString facade = home.filePath(QStringLiteral("facade"));
    if (!copyFolder(arguments[1] + QStringLiteral("/facade"), facade) ||
        form.OpenProject(facade + QStringLiteral("/facade.tvj"), true, 1) != 0 || !CurrentProject) {
        std::fprintf(stderr, "tevo_make_screenshots: the facade project did not open\n");
        return 1;
    }
    settle(800);
    CurrentModel = ProjectModels.Find(QStringLiteral("Stereo pair"));
    ProjectObjects.GetBody(QStringLiteral("Check points"), CurrentObject);
    form.UpdateMenuState();
    const std::set<QWidget*> before = topLevels();
    QAction* stereo = commandAt(form, QStringLiteral("Measure:Stereo:"));
    bool grabbed = false;
    nextModal = [&grabbed](QDialog& dialog) { grabbed = save(dialog, QStringLiteral("stereo")); };
    if (!CurrentModel || !stereo || !stereo->isEnabled()) {
        std::fprintf(stderr, "tevo_make_screenshots: Measure > Stereo cannot start on the facade\n");
        ++failures;
    } else {
        stereo->trigger();
        settle(800);
        for (QWidget* widget : topLevels())
            if (!grabbed && !before.count(widget) && widget != &form)
                grabbed = save(*widget, QStringLiteral("stereo"));
        if (!grabbed)
            save(form, QStringLiteral("stereo"));
    }
    nextModal = nullptr;
    SetModalHook({});
    return failures == 0 ? 0 : 1;
}
