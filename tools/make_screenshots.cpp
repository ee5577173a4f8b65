// Takes the screenshots of the manual and the worksheets from the program itself: the main window is
// started as the program starts it (all windows registered, no fakes) and signed in; each window is
// then brought into the state the worksheet's step describes, through the same commands and buttons
// a student uses, and grabbed into <output folder>/window-<name>.png. Exercise 1 runs in the exercises
// frame up to its interior orientation; the demo's windows follow on a copy of examples/demo (image 1
// current), the facade's (rectification, stereo, relative and absolute orientation, orthophoto) on
// fresh copies of examples/facade. A frame docked in the main window is cut out with the tabs that
// name it: the whole screen would print its text at a few points. The data and examples are laid out
// in the run's folder as an installation lays them out (share/Tevo/Tevo, share/Tevo/examples), so that
// no path of this machine shows. The pictures are kept with the sources (they show the machine's
// settings, such as the PDF reader, so the build does not make them); run it again when the windows
// change:
//
//   cmake --build build --target tevo_screenshots      (writes docs/manual/figures)
//   tevo_make_screenshots <examples folder> <output folder> [--list]
//
// --list prints the menu path of every command instead.

#include "AbsoluteOrientationForm.h"
#include "Bodies.h"
#include "CommandFramework.h"
#include "EventGuard.h"
#include "ExerciseFrame.h"
#include "FrameRegistry.h"
#include "FrameRelOri.h"
#include "ImageRecord.h"
#include "IntersectionForm.h"
#include "ModalRun.h"
#include "OutputFile.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "RectificationForm.h"
#include "ResectionFrame.h"
#include "ResectionModel.h"
#include "ResectionSimulationForm.h"
#include "Settings.h"
#include "SignIn.h"
#include "StereoForm.h"
#include "StereoModels.h"
#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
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

bool savePicture(const QPixmap& picture, const QString& name)
{
    const QString file = QDir(output).filePath(QStringLiteral("window-") + name + QStringLiteral(".png"));
    const bool saved = !picture.isNull() && picture.toImage().save(file);
    std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", qPrintable(file), picture.width(), picture.height());
    if (!saved)
        ++failures;
    return saved;
}

bool save(QWidget& widget, const QString& name)
{
    settle();
    return savePicture(widget.grab(), name);
}

// The frames docked at the right of the main window, with the tabs that name them when they share
// the dock (the frames behind other tabs wait outside the window).
QRect rightDockArea(QMainWindow& form)
{
    QRect area;
    for (QDockWidget* dock : form.findChildren<QDockWidget*>())
        if (dock->isVisible() && !dock->isFloating() && form.dockWidgetArea(dock) == Qt::RightDockWidgetArea &&
            form.rect().contains(dock->geometry()))
            area |= dock->geometry();
    if (area.isEmpty())
        return area;
    for (QTabBar* tabs : form.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (tabs->isVisible() && form.rect().contains(tabs->geometry()) && tabs->geometry().right() > area.left())
            area |= tabs->geometry();
    return area.adjusted(-2, -2, 2, 2) & form.rect();
}

// A frame of the main window: the right dock alone, so that its text prints at a readable size.
bool saveFrame(TMainForm& form, const QString& name)
{
    settle();
    const QRect area = rightDockArea(form);
    if (area.isEmpty()) {
        std::fprintf(stderr, "tevo_make_screenshots: no frame is docked for %s\n", qPrintable(name));
        ++failures;
        return false;
    }
    return savePicture(form.grab(area), name);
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

void answerNext(int result)
{
    nextModal = [result](QDialog& question) { question.done(result); };
}

std::set<QWidget*> topLevels()
{
    std::set<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            shown.insert(widget);
    return shown;
}

TBodyRecord* body(const char* name)
{
    TBodyRecord* found = nullptr;
    ProjectObjects.GetBody(QString::fromLatin1(name), found);
    return found;
}

// Every frame of the right dock closed, the exercises frame too (the main window keeps that one).
void closeRightFrames(TMainForm& form)
{
    for (TFrame* frame : form.findChildren<TFrame*>()) {
        QWidget* up = frame->parentWidget();
        while (up && !qobject_cast<QDockWidget*>(up))
            up = up->parentWidget();
        auto* dock = qobject_cast<QDockWidget*>(up);
        if (dock && dock->isVisible() && form.dockWidgetArea(dock) == Qt::RightDockWidgetArea)
            form.ShowFrame(frame, false);
    }
    form.SetNormalMode();
    settle(200);
}

// The project opened in place of the one open, which is left unsaved.
bool openProject(TMainForm& form, const QString& file)
{
    answerNext(mrNo);  // "Save changes?"
    const int status = form.OpenProject(file, true, 1);
    nextModal = nullptr;
    settle(800);
    if (status != 0 || !CurrentProject) {
        std::fprintf(stderr, "tevo_make_screenshots: %s did not open\n", qPrintable(file));
        return false;
    }
    // Show all, as every worksheet begins.
    form.Command(QStringLiteral("tbLoadAllImages"))->trigger();
    settle(800);
    return true;
}

// A resection as a student saves it: Calculate, Save, Yes.
void resectAndSave(TMainForm& form, int image, TBodyRecord* object)
{
    CurrentImage = GetImageRecord(ProjectImages, image);
    CurrentObject = object;
    form.UpdateMenuState();
    if (QAction* resect = commandAt(form, QStringLiteral("Orientation:Resection:")))
        resect->trigger();
    settle(500);
    if (auto* resection = form.findChild<TFrameResect*>()) {
        resection->ButtonCalc->click();
        settle(300);
        answerNext(mrYes);  // "Save displayed orientation values?"
        resection->BitBtn4->click();
        nextModal = nullptr;
    } else {
        std::fprintf(stderr, "tevo_make_screenshots: the resection of image %d did not open\n", image);
        ++failures;
    }
    form.HideRightFrames();
    form.SetNormalMode();
    settle(200);
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

void chooseText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0) {
        std::fprintf(stderr, "tevo_make_screenshots: no choice %s\n", qPrintable(text));
        ++failures;
        return;
    }
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void tickPoints(QListWidget* list, const std::set<QString>& numbers)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setCheckState(numbers.count(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

// The rectification dialog's plane turned to the one named ("XZ Plane"), as its caption is clicked.
void choosePlane(TRectificationForm& rectify, const QString& plane)
{
    for (int i = 0; i < 4 && rectify.PlaneLabel->text() != plane; ++i)
        rectify.PlaneLabel->click();
}

// The facade's wall as the worksheets set it up: the XZ plane, 0 to 12 m by 0 to 9 m at 0.01 m.
void setUpFacadeWall(TRectificationForm& rectify)
{
    choosePlane(rectify, QStringLiteral("XZ Plane"));
    const std::pair<QLineEdit*, const char*> typed[] = {{rectify.MaxU, "12"}, {rectify.MaxV, "9"},
                                                        {rectify.MinU, "0"},  {rectify.MinV, "0"}};
    for (const auto& [edit, text] : typed)
        typeInto(edit, QLatin1String(text));
    rectify.ResolutionLock->setChecked(true);
    typeInto(rectify.ResU, QStringLiteral("0.01"));
}

void scrollTo(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* scrolling = qobject_cast<QScrollArea*>(up)) {
            scrolling->ensureWidgetVisible(widget, 0, 8);
            return;
        }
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
    const QString facade = examples + QStringLiteral("/facade");
    // A second facade for the worksheets that start from it as it comes.
    const QString facadeAgain = home.filePath(QStringLiteral("again/facade"));
    for (const auto& [name, target] : {std::pair{QStringLiteral("/demo"), demo}, std::pair{QStringLiteral("/facade"), facade},
                                       std::pair{QStringLiteral("/facade"), facadeAgain}})
        if (!copyFolder(arguments[1] + name, target)) {
            std::fprintf(stderr, "tevo_make_screenshots: cannot copy the example %s\n", qPrintable(name));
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
    settle(300);
    {
        // The field names the file a student's installed program reads, not this run's folder.
        const QString installed = QStringLiteral("/usr/share/Tevo/Tevo/TevoExercises.txt");
        QLabel* field = exercises->Label3;
        field->setText(QFontMetrics(field->font()).elidedText(installed, Qt::ElideMiddle, field->contentsRect().width()));
        saveFrame(form, QStringLiteral("exercises"));
    }

    // Worksheet 1 as a student follows it: Start, the first step opens the demo, Show all, the mouse
    // coordinates (step 3), a click into image 1, then the interior orientation (step 4).
    auto step = [&form, exercises](int row) {
        exercises->StringGrid1->setCurrentCell(row, 1);
        exercises->StringGrid1DblClick();
        settle(500);
        form.UpdateMenuState();
    };
    exercises->Button1Click();
    settle(500);
    const QString demoFile = demo + QStringLiteral("/demo.tvj");
    nextModal = [demoFile](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            // The file typed into the dialog's name field, as a student chooses it.
            files->setDirectory(QFileInfo(demoFile).absolutePath());
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(demoFile).fileName());
            static_cast<QDialog*>(files)->accept();  // QFileDialog's own (protected) accept
        }
    };
    step(0);
    nextModal = nullptr;
    if (!CurrentProject || ProjectImages.Count() == 0) {
        std::fprintf(stderr, "tevo_make_screenshots: exercise 1 did not open the demo project\n");
        return 1;
    }
    form.Command(QStringLiteral("tbLoadAllImages"))->trigger();
    settle(800);
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    if (!first) {
        std::fprintf(stderr, "tevo_make_screenshots: the demo project has no image 1\n");
        return 1;
    }
    step(2);
    form.ShowImageWindow(first);
    settle(300);
    step(3);
    saveFrame(form, QStringLiteral("interior-orientation"));
    // Step 5: the exercise ends with its project, unsaved.
    answerNext(mrNo);
    exercises->Button2Click();
    nextModal = nullptr;
    closeRightFrames(form);
    form.SetUserToolBarVisible(false);

    if (!openProject(form, demoFile))
        return 1;
    first = GetImageRecord(ProjectImages, 1);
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
        std::function<void()> Shown = {};           // on a frame before its picture
        QRect Part = {};                            // of a window that fills the screen: the part shown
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
        bool grabbed = false;
        const QString name = QString::fromLatin1(shot.Name);
        nextModal = [&grabbed, name, &shot](QDialog& dialog) {
            // The window's own questions are answered by the hook's default (closed) meanwhile.
            if (shot.Dialog)
                shot.Dialog(dialog);
            settle();
            grabbed = shot.Part.isNull() ? save(dialog, name) : savePicture(dialog.grab(shot.Part), name);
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
        if (!grabbed)
            saveFrame(form, name);
        if (shot.After)
            shot.After();
        form.HideRightFrames();
        form.SetNormalMode();
        settle(200);
    };
    TBodyRecord* control = body("Control points");
    const Shot shots[] = {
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
                 scrollTo(resection->Label2);
         }},
        // Worksheet 4 on the project of exercise 3 (the four images resected and saved): all points
        // intersected into the new object "Intersected", then point 106 shown.
        {"spatial-intersection", "Measure:Spatial intersection:", nullptr,
         [](QDialog& dialog) {
             auto* intersect = qobject_cast<TIntersectForm*>(&dialog);
             if (!intersect)
                 return;
             intersect->ComboBox1->setEditText(QStringLiteral("Intersected"));
             intersect->ButtonCalc->click();  // "24 points calculated" is closed by the hook
             intersect->sbFirst->click();
             for (int i = 0; i < 30 && intersect->Label7->text() != QLatin1String("106"); ++i)
                 intersect->sbNext->click();
         },
         [&form, control] {
             for (int image = 1; image <= 4; ++image)
                 resectAndSave(form, image, control);
             CurrentImage = GetImageRecord(ProjectImages, 1);
             CurrentObject = control;
         }},
        {"options", "Edit:Options:"},
        // Worksheet 7 on the project of exercise 3 (image 2 resected and saved): image 2, noise of
        // 0.002 mm in the image, 1000 runs, Nominal - Measured, after Calculate.
        {"simulation-resection", "Simulation:Resection:", nullptr,
         [](QDialog& dialog) {
             auto* simulation = qobject_cast<TSimuResectForm*>(&dialog);
             if (!simulation)
                 return;
             simulation->ImageNoiseBox->setChecked(true);
             for (QLineEdit* edit : simulation->ImageSigmaEdits)
                 typeInto(edit, QStringLiteral("0.002"));
             typeInto(simulation->CountEdit, QStringLiteral("1000"));
             simulation->NominalButton->click();
             simulation->CalculateButton->click();
         },
         [&form, control] {
             resectAndSave(form, 2, control);
             CurrentImage = GetImageRecord(ProjectImages, 2);
             CurrentObject = control;
         }},
    };
    for (const Shot& shot : shots) {
        // Each window on image 1, as the worksheets use them.
        form.ShowImageWindow(first);
        take(shot);
    }

    // Worksheet 6 on the facade: image 1 rectified onto the wall (the XZ plane) by a projective
    // transformation on its control points, after Calculate, Assign and Preview, the transformation's
    // buttons in view.
    if (!openProject(form, facade + QStringLiteral("/facade.tvj")))
        return 1;
    control = body("Control points");
    take({"rectification", "Rectification:Image rectification:", nullptr,
          [](QDialog& dialog) {
              auto* rectify = qobject_cast<TRectificationForm*>(&dialog);
              if (!rectify)
                  return;
              chooseText(rectify->MethodCombo, QStringLiteral("Plane rectification"));
              chooseText(rectify->FunctionCombo, QStringLiteral("Projective"));
              tickPoints(rectify->clbImagePoints, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                                                   QStringLiteral("5"), QStringLiteral("6")});
              rectify->TransferRight->click();
              setUpFacadeWall(*rectify);
              rectify->CalculateButton->click();
              settle(200);
              answerNext(mrYes);  // "Assign transformation parameters to current image?"
              rectify->AssignButton->click();
              nextModal = nullptr;
              rectify->PreviewButton->click();
              settle(500);
              scrollTo(rectify->TransformationGroup);
          },
          [&form, control] {
              CurrentImage = GetImageRecord(ProjectImages, 1);
              CurrentObject = control;
              form.ShowImageWindow(CurrentImage);
          }});

    // Worksheet 5: images 7 and 8 resected and saved, the model "Stereo pair" and the object "Check
    // points" current; the stereo window after Load, Go to check point 106 and Measure.
    take({"stereo", "Measure:Stereo:", nullptr,
          [](QDialog& dialog) {
              auto* stereo = qobject_cast<TStereoForm*>(&dialog);
              if (!stereo)
                  return;
              stereo->BitBtn3->click();
              settle(500);
              stereo->EditNumber->setText(QStringLiteral("106"));
              stereo->spGotoPoint->click();
              // Measure shows the floating mark where Go put it; the button blinks "Active" meanwhile,
              // and the picture is taken in that phase of the blink.
              stereo->ButtonMeasure->click();
              for (int i = 0; i < 40 && stereo->ButtonMeasure->text() != QLatin1String("Active"); ++i)
                  settle(25);
          },
          [&form, control] {
              resectAndSave(form, 7, control);
              resectAndSave(form, 8, control);
              CurrentModel = ProjectModels.Find(QStringLiteral("Stereo pair"));
              CurrentObject = body("Check points");
          },
          {},
          {},
          // The controls and the anaglyph up to the balcony's right edge: the whole screen would print
          // the coordinates at a few points.
          QRect(0, 0, 1030, 764)});

    // Worksheet 8 on the facade as it comes: the relative orientation of the model "Stereo pair"
    // after Calculate, kept in the model, then its absolute orientation on the control points.
    if (!openProject(form, facadeAgain + QStringLiteral("/facade.tvj")))
        return 1;
    control = body("Control points");
    take({"relative-orientation", "Orientation:Relative orientation:", "Calculate", {},
          [] { CurrentModel = ProjectModels.Find(QStringLiteral("Stereo pair")); },
          [&form] {
              if (auto* relative = form.findChild<TFrameRelOri*>(); relative && relative->BitBtn4->isEnabled()) {
                  answerNext(mrYes);  // "Save relative orientation?"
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
          [control] { CurrentObject = control; }});

    // Worksheet 10: the orthophoto of image 2 on the facade's mesh as the dialog is set for it.
    TBodyRecord* mesh = body("Facade model");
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
              setUpFacadeWall(*rectify);
              rectify->PreviewButton->click();
          },
          [&form, &mesh, control] {
              // As the worksheet's steps before: image 2 resected and saved.
              resectAndSave(form, 2, control);
              CurrentImage = GetImageRecord(ProjectImages, 2);
              CurrentObject = mesh;
          }});
    SetModalHook({});
    return failures == 0 ? 0 : 1;
}
