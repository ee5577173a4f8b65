// Takes the screenshots of the manual and the worksheets from the program itself: the main window is
// started as the program starts it (all windows registered, no fakes), signed in, the exercises
// frame shown with the shipped exercises and the first one chosen, then a copy of examples/demo
// opened with all its images (image 1 current), and each window an exercise uses is opened through
// its menu command and grabbed into <output folder>/window-<name>.png; the facade's windows follow on
// a copy of examples/facade. The data and examples are laid out in the run's folder as an installation
// lays them out (share/Tevo/Tevo, share/Tevo/examples), so that no path of this machine shows. The
// pictures are kept with the sources (they show the machine's settings, such as the PDF reader, so
// the build does not make them); run it again when the windows change:
//
//   cmake --build build --target tevo_screenshots      (writes docs/manual/figures)
//   tevo_make_screenshots <examples folder> <output folder> [--list]
//
// --list prints the menu path of every command instead.

#include "AbsoluteOrientationForm.h"
#include "CommandFramework.h"
#include "EventGuard.h"
#include "ExerciseFrame.h"
#include "FrameRelOri.h"
#include "ModalRun.h"
#include "OutputFile.h"
#include "RectificationForm.h"
#include "ResectionFrame.h"
#include "ResectionModel.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "Settings.h"
#include "SignIn.h"
#include "StereoModels.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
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
    // The user's settings stay untouched: the program's settings go to a folder of this run, which
    // also holds the program's data and the examples where an installation puts them.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/Tevo-XXXXXX"));
    // The windows on the screen they are made for, 1366 x 768 (the offscreen screen is 800 x 600 else).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString screen = home.filePath(QStringLiteral("screen.json"));
        WriteOutputFile(screen, QByteArray(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 1366, )"
                                           R"("height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})"));
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen));
    }
    const QString share = home.filePath(QStringLiteral("share"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(share));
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
    const QString examples = share + QStringLiteral("/Tevo/examples");
    const QString demo = examples + QStringLiteral("/demo");
    if (!copyFolder(arguments[1] + QStringLiteral("/demo"), demo)) {
        std::fprintf(stderr, "tevo_make_screenshots: cannot copy the demo project\n");
        return 1;
    }
    // The exercise files of data/, beside the examples folder of the sources.
    const QString data = share + QStringLiteral("/Tevo/Tevo");
    QDir().mkpath(data);
    for (const QString name : {QStringLiteral("TevoExercises.txt"), QStringLiteral("TevoAssistant.txt")})
        if (!QFile::copy(arguments[1] + QStringLiteral("/../data/") + name, data + QLatin1Char('/') + name)) {
            std::fprintf(stderr, "tevo_make_screenshots: cannot copy %s\n", qPrintable(name));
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

    // The exercises are chosen before a project is open: the shipped file, its first exercise chosen.
    form.UpdateMenuState();
    form.Command(QStringLiteral("Uebungen1"))->trigger();
    settle(500);
    auto* exercises = form.findChild<TFrameExercise*>();
    if (!exercises || exercises->ListBox1->count() == 0) {
        std::fprintf(stderr, "tevo_make_screenshots: the exercises were not found in %s\n", qPrintable(data));
        return 1;
    }
    exercises->ListBox1->setCurrentRow(0);
    exercises->ListBox1Click();
    save(form, QStringLiteral("exercises"));
    // The other windows as they come without an exercise's buttons.
    form.SetUserToolBarVisible(false);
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
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    if (!first) {
        std::fprintf(stderr, "tevo_make_screenshots: the demo project has no image 1\n");
        return 1;
    }
    form.ShowImageWindow(first);
    settle(300);
    save(form, QStringLiteral("main"));

    struct Shot {
        const char* Name;
        const char* Path;
        const char* Click = nullptr;  // a button of the window pressed before the picture
        std::function<void(QDialog&)> Dialog = {};  // what is done in a modal window before its picture
        std::function<void()> Before = {};          // before the command, and undone after the picture
        std::function<void()> After = {};
        std::function<void()> Shown = {};           // on a frame or window of its own before its picture
    };
    auto take = [&](const Shot& shot) {
        QAction* action = commandAt(form, QString::fromLatin1(shot.Path));
        if (!action) {
            std::fprintf(stderr, "tevo_make_screenshots: no command %s\n", shot.Path);
            ++failures;
            return;
        }
        if (shot.Before)
            shot.Before();
        form.UpdateMenuState();
        const std::set<QWidget*> before = topLevels();
        bool grabbed = false;
        const QString name = QString::fromLatin1(shot.Name);
        nextModal = [&grabbed, name, &shot](QDialog& dialog) {
            // The window's own questions are answered by the hook's default (closed) meanwhile.
            if (shot.Dialog)
                shot.Dialog(dialog);
            settle();
            grabbed = save(dialog, name);
        };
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
        if (!grabbed && shot.Shown) {
            shot.Shown();
            settle(300);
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
        if (shot.After)
            shot.After();
        form.HideRightFrames();
        form.SetNormalMode();
        settle(200);
    };
    const Shot shots[] = {
        {"interior-orientation", "Measure:Interior orientation:"},
        {"image-measurement", "Measure:Image coordinates:"},
        // The manual shows image 4.
        {"resection", "Orientation:Resection:", "Calculate", {},
         [&form] { form.ShowImageWindow(GetImageRecord(ProjectImages, 4)); }},
        // Worksheet 9: image 1 by the direct linear transformation, its method in view.
        {"resection-dlt", "Orientation:Resection:", "Calculate", {},
         [] { FunctionSettings.ResectionMethod = ResectionDlt; },
         [] { FunctionSettings.ResectionMethod = ResectionSpace; },
         [&form] {
             if (auto* resection = form.findChild<TFrameResect*>())
                 for (QWidget* up = resection->Label2; up; up = up->parentWidget())
                     if (auto* scrolling = qobject_cast<QScrollArea*>(up)) {
                         scrolling->ensureWidgetVisible(resection->Label2, 0, 8);
                         break;
                     }
         }},
        {"spatial-intersection", "Measure:Spatial intersection:"},
        {"rectification", "Rectification:Image rectification:"},
        {"simulation-resection", "Simulation:Resection:"},
        {"options", "Edit:Options:"},
    };
    for (const Shot& shot : shots) {
        // Each window on image 1, as the worksheets use them.
        form.ShowImageWindow(first);
        take(shot);
    }
    // The stereo window on the facade's normal-case pair, as exercise 5 uses it.
    const QString facade = examples + QStringLiteral("/facade");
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
    form.HideRightFrames();
    settle(200);

    // Worksheet 8: the relative orientation of the model "Stereo pair" after Calculate, kept in the
    // model, then its absolute orientation on the control points.
    TBodyRecord* control = nullptr;
    ProjectObjects.GetBody(QStringLiteral("Control points"), control);
    take({"relative-orientation", "Orientation:Relative orientation:", "Calculate", {},
          [] { CurrentModel = ProjectModels.Find(QStringLiteral("Stereo pair")); },
          [&form] {
              if (auto* relative = form.findChild<TFrameRelOri*>(); relative && relative->BitBtn4->isEnabled()) {
                  nextModal = [](QDialog& question) { question.done(mrYes); };  // "Save relative orientation?"
                  relative->BitBtn4->click();
                  nextModal = nullptr;
              }
          }});
    take({"absolute-orientation", "Orientation:Absolute orientation:", nullptr,
          [](QDialog& dialog) {
              if (auto* absolute = qobject_cast<TAbsoluteOrientationForm*>(&dialog)) {
                  absolute->CheckAllButton->click();
                  absolute->CalculateClick();
              }
          },
          [&control] { CurrentObject = control; }});

    // Worksheet 10: the orthophoto of image 2 on the facade's mesh as the dialog is set for it.
    TBodyRecord* mesh = nullptr;
    ProjectObjects.GetBody(QStringLiteral("Facade model"), mesh);
    take({"orthophoto", "Rectification:Image rectification:", nullptr,
          [](QDialog& dialog) {
              auto* rectify = qobject_cast<TRectificationForm*>(&dialog);
              if (!rectify)
                  return;
              for (int i = 0; i < rectify->ImageList->count(); ++i) {
                  QListWidgetItem* item = rectify->ImageList->item(i);
                  item->setCheckState(item->text() == QLatin1String("2") ? Qt::Checked : Qt::Unchecked);
                  if (item->text() == QLatin1String("2"))
                      rectify->ImageList->setCurrentItem(item);
              }
              rectify->MethodCombo->setCurrentIndex(2);
              emit rectify->MethodCombo->activated(2);
              rectify->FunctionCombo->setCurrentIndex(1);
              emit rectify->FunctionCombo->activated(1);
              for (int i = 0; i < 4 && rectify->PlaneLabel->text() != QLatin1String("XZ Plane"); ++i)
                  rectify->PlaneLabel->click();
              const std::pair<QLineEdit*, const char*> typed[] = {{rectify->MaxU, "12"}, {rectify->MaxV, "9"},
                                                                  {rectify->MinU, "0"},  {rectify->MinV, "0"}};
              for (const auto& [edit, text] : typed) {
                  edit->setText(QLatin1String(text));
                  emit edit->editingFinished();
              }
              rectify->ResolutionLock->setChecked(true);
              rectify->ResU->setText(QStringLiteral("0.01"));
              emit rectify->ResU->editingFinished();
              rectify->PreviewButton->click();
          },
          [&form, &mesh, &control] {
              // As the worksheet's steps before: all pictures loaded, image 2 resected and saved.
              form.Command(QStringLiteral("tbLoadAllImages"))->trigger();
              settle(800);
              CurrentImage = GetImageRecord(ProjectImages, 2);
              CurrentObject = control;
              form.UpdateMenuState();
              if (QAction* resect = commandAt(form, QStringLiteral("Orientation:Resection:")))
                  resect->trigger();
              settle(500);
              if (auto* resection = form.findChild<TFrameResect*>()) {
                  resection->ButtonCalc->click();
                  settle(300);
                  nextModal = [](QDialog& question) { question.done(mrYes); };  // "Save displayed orientation values?"
                  resection->BitBtn4->click();
                  nextModal = nullptr;
              }
              form.HideRightFrames();
              settle(200);
              CurrentImage = GetImageRecord(ProjectImages, 2);
              CurrentObject = mesh;
          }});
    SetModalHook({});
    return failures == 0 ? 0 : 1;
}
