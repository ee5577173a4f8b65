/*
 * Support for the main window's tests: a scripted answerer for modal dialogs, a poller that
 * answers stray Qt questions, an environment that resets program state and moves the user's data
 * into a temporary folder, and road fixtures that copy the demo project and open it through the
 * menu. DialogScript installs one modal hook for its lifetime. Each road queues its answers before
 * it triggers the command whose dialog will consume them. DemoRoad members are built in
 * declaration order, so the environment is clean before any registration, sign-in or form exists.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QtTest/QTest>
#include "Settings.h"
#include "TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "Bodies.h"
#include "CommandFramework.h"
#include "EditCameraForm.h"
#include "FrameRegistry.h"
#include "FrameRelOri.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "SelectForms.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "Resection.h"
#include "SignIn.h"
#include "StartScreen.h"
#include "UserSettings.h"
#include "SelectionForm.h"
#include "StereoModels.h"
#include "TransformPointsForm.h"
#include "PointRasterForm.h"
#include "RenumberPointsForm.h"
#include "StringUnit.h"

DialogScript::DialogScript()
{
    // Every dialog is recorded before it is answered, so `shown` also lists dialogs that find the
    // queue empty. Answers are taken first in, first out.
    SetModalHook([this](QDialog& dialog) {
        if (auto* box = qobject_cast<TMessageForm1*>(&dialog))
            shown << box->MessageLines().join(QLatin1Char('\n'));
        else
            shown << dialog.windowTitle();
        // With no answer left, the hook returns without touching the dialog.
        if (answers_.empty())
            return;
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(dialog);
    });
}

StrayQuestionCloser::StrayQuestionCloser()
{
    timer_.setInterval(10);
    // Polls every 10 ms. Only an active modal widget that is a QMessageBox is noted and closed;
    // other modal dialogs are left alone.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked << box->text();
            box->done(QMessageBox::No);
        }
    });
    timer_.start();
}

DialogScript::~DialogScript()
{
    // The hook lambda captures `this`, so it must be cleared before the script is destroyed;
    // otherwise a later dialog would call into a dead object.
    SetModalHook({});
}

DialogScript& DialogScript::Then(Answer answer)
{
    answers_.push_back(std::move(answer));
    return *this;
}

DialogScript& DialogScript::Press(int result)
{
    // The result is handed to `done` unchanged, so callers pass the program's modal result value,
    // such as mrYes.
    return Then([result](QDialog& dialog) { dialog.done(result); });
}

DialogScript& DialogScript::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return Then([key, modifiers](QDialog& dialog) {
        // Falls back to the dialog itself when no child has focus, so the key still reaches the
        // dialog.
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key, modifiers);
    });
}

DialogScript& DialogScript::Choose(const QString& file)
{
    return Then([file](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            // Through the QDialog base: the file dialog's own checks (overwrite question) stay out.
            files->selectFile(file);
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        }
    });
}

DialogScript& DialogScript::Type(const QString& folder, const QString& name, int entry, bool* stayed)
{
    return Then([folder, name, entry, stayed](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        // A failed ASSERT inside this void lambda leaves only the lambda, but the test is still
        // marked as failed.
        ASSERT_TRUE(files) << dialog.windowTitle().toStdString();
        auto* entries = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(entries && edit);
        files->setDirectory(folder);
        // Entry 3, for example: the index is set to 0, then two Down presses give index 2, which
        // is entry - 1.
        if (entry > 0) {
            // Down from the first entry, as a user picks one; that signals the choice.
            entries->setCurrentIndex(0);
            for (int k = 1; k < entry; ++k)
                QTest::keyClick(entries, Qt::Key_Down);
            ASSERT_EQ(entries->currentIndex(), entry - 1);
        }
        // Set, not typed key by key: the name field's completion would finish a name as a file that is there.
        edit->setFocus();
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        // If Return did not finish the dialog, it stays visible with a result other than Accepted.
        // It is then rejected so the modal run ends.
        const bool open = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        if (stayed)
            *stayed = open;
        if (open)
            dialog.done(QDialog::Rejected);
    });
}

DialogScript& DialogScript::Accept()
{
    return Then([](QDialog& dialog) { dialog.done(QDialog::Accepted); });
}

DialogScript& DialogScript::Reject()
{
    return Then([](QDialog& dialog) { dialog.done(QDialog::Rejected); });
}

DialogScript& DialogScript::SignIn()
{
    return Then([](QDialog& dialog) {
        auto* form = qobject_cast<TRegistrationForm*>(&dialog);
        if (!form)
            return;
        form->BitBtn2Click();
        form->Edit1->setText(QStringLiteral("Student"));
        form->Edit2->setText(QStringLiteral("Test"));
        form->Edit3->setText(QStringLiteral("4711"));
        form->BitBtn1Click();
    });
}

namespace {
// Runs at both construction and destruction, so a test starts and ends on the same state. The hook
// is cleared first so no reset reaches a script.
void resetAll()
{
    SetModalHook({});
    ClearRegistry();
    ResetMessageForms();
    ResetSelectForms();  // the list choosers are kept for the run: no test sees another's sort switch
    ResetSignInForms();
    ResetStartScreenForms();
    ResetUserSettingsState();
    ResetParameterFile();
    ResetStereoModels();
    ResetTransCoordFormContents();
    ResetPointRasterFormContents();  // the raster and renumber dialogs keep what was typed for the run
    ResetPointNumbersFormContents();
    ResetSelectForm();  // the point selection dialog is kept for the run: no test sees another's entries
    ResetEditCameraForm();  // so is the camera editor: no test sees another's page or modal state
    ResetProgramState();
    CommandMode = 0;
    TeachingDocument.clear();
}
}  // namespace

AppEnvironment::AppEnvironment()
{
    // The program's writable files (log, settings, backups of unnamed projects) stay in this test.
    oldFolder_ = QDir::currentPath();
    // The old values are kept so the destructor can put them back.
    oldData_ = qgetenv("XDG_DATA_HOME");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_.file(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(data_.file(QStringLiteral("config"))));
    // Save as of a sample proposes the documents folder: this test's own.
    QDir().mkpath(data_.file(QStringLiteral("documents")));
    QDir().mkpath(data_.file(QStringLiteral("config")));
    data_.write(QStringLiteral("config/user-dirs.dirs"),
                "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(data_.file(QStringLiteral("documents"))) + "\"\n");
    // QSettings takes its folders from the environment only once per process.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, data_.file(QStringLiteral("config")));
    // Resets only after the folders are redirected, so any file the reset writes lands in the
    // temporary folder.
    resetAll();
}

AppEnvironment::~AppEnvironment()
{
    // Undoes the constructor in reverse order: state first, then the environment, then the current
    // directory.
    resetAll();
    qputenv("XDG_DATA_HOME", oldData_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    QDir::setCurrent(oldFolder_);
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on '\n' and then chopping '\r' reads CRLF and LF files alike. A trailing newline
    // leaves a final empty entry: "a\r\nb\n" gives "a", "b", "".
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

bool ReplaceInFile(const QString& path, const QString& from, const QString& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Returns false when the text is absent, and also when the file can't be read or rewritten.
    // Otherwise every occurrence is replaced.
    if (!text.contains(from))
        return false;
    text.replace(from, to);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

bool ShowAndOpenThroughMenu(TMainForm& form, DialogScript& dialogs, const QString& project, int loadWindows,
                            QSize size)
{
    // Set before `show`, so the setting is already in place while the window comes up.
    ApplicationSettings.LoadWindows = loadWindows;
    form.resize(size);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    // Queued before the trigger, because the open command runs its file dialog modally inside
    // `trigger`.
    dialogs.Choose(project);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    // Succeeds only when the current project's file name equals the given path exactly.
    return CurrentProject && CurrentProject->FileName == project;
}

DemoRoad::DemoRoad(const std::function<void()>& registrations, int loadWindows, QSize size)
{
    // Runs after the `environment` member has reset everything, so registrations are made on a
    // clean state.
    if (registrations)
        registrations();
    project = CopyDemoProject(folder);
    dialogs.SignIn();
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
    opened = ShowAndOpenThroughMenu(*form, dialogs, project, loadWindows, size);
    // `control` stays null when opening failed. The result of `GetBody` is not checked here.
    if (opened)
        ProjectObjects.GetBody(QStringLiteral("Control points"), control);
}

// Defined here, where TMainForm is a complete type, as `unique_ptr<TMainForm>` requires; the
// header only forward-declares it.
DemoRoad::~DemoRoad() = default;

DemoResectedRoad::DemoResectedRoad(const std::function<void()>& registrations) : DemoRoad(registrations)
{
    if (opened)
        resectAll();
}

void DemoResectedRoad::resectAll()
{
    // Any failed assertion returns early, leaving `ready` false.
    ASSERT_TRUE(control);
    for (int k = 0; k < ProjectImages.Count(); ++k) {
        TImageRecord* image = ProjectImages.Object(k);
        ASSERT_TRUE(image && image->ImagePoints);
        ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*image, *control));
    }
    ready = true;
}

DemoMeasureRoad::DemoMeasureRoad(const std::function<void()>& more)
    : DemoRoad([&more] {
          if (more)
              more();
          RegisterMeasureFrames();
          RegisterPointMeasureFrames();
      })
{
    if (opened)
        resectPair();
}

void DemoMeasureRoad::resectPair()
{
    pair.control = control;
    ASSERT_TRUE(pair.control);
    // Fails the road when the demo has no "New points" body.
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), pair.truth), 0);
    for (int k = 0; k < 2; ++k) {
        // `GetImageRecord` is given image numbers 1 and 2, not the indexes 0 and 1.
        pair.images[k] = GetImageRecord(ProjectImages, k + 1);
        ASSERT_TRUE(pair.images[k] && pair.images[k]->ImagePoints);
        ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*pair.images[k], *pair.control));
    }
    ready = true;
}

void SaveCloseAndReopen(TMainForm& form, DialogScript& dialogs, const QString& file)
{
    dialogs.Choose(file);
    form.Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    // On failure, every dialog shown is printed, joined with '|', to explain why the project
    // stayed modified.
    EXPECT_FALSE(CurrentProject->Modified) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);

    // Expects the file just saved to be entry 0 of the history.
    form.OpenHistoryEntry(0);
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == file);
}

WaitWindowWatch::WaitWindowWatch()
{
    // An interval of 0 fires on each pass of the event loop, so a briefly shown wait window is
    // still caught.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        TMessageWindow& wait = MessageWindow();
        if (!wait.isVisible())
            return;
        seen = true;
        abortEnabled = wait.BitBtn1->isEnabled();
        wait.BitBtn1->click();
        // Stopping after the first sighting means the abort button is pressed only once.
        timer_.stop();
    });
}

void ResectAndMakeCurrent(DemoRoad& road, int number, TImageRecord*& image)
{
    ASSERT_TRUE(road.control);
    image = GetImageRecord(ProjectImages, number);
    ASSERT_TRUE(image && image->ImagePoints);
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*image, *road.control));
    CurrentImage = image;
    CurrentObject = road.control;
    // Cleared so that later checks of Modified see only what the test itself changes.
    CurrentProject->Modified = false;
    road.form->UpdateMenuState();
}

double EditValue(const QLineEdit* edit)
{
    // Stays 1e300 when TextToFloat leaves `value` untouched.
    double value = 1e300;
    TextToFloat(edit->text(), value);
    return value;
}

TFrameRelOri* CalculateAndSaveRelativeOrientation(TMainForm& form, DialogScript& dialogs)
{
    // Brings the menu state up to date with the current project before the command is triggered.
    form.UpdateMenuState();
    form.Command(QStringLiteral("RelativeOrientierung1"))->trigger();
    auto* frame = dynamic_cast<TFrameRelOri*>(form.Frame(QStringLiteral("FrameRelOri")));
    if (!frame)
        return nullptr;
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    // Queued between the two clicks: the answer is meant for the question raised by the BitBtn4
    // click.
    dialogs.Press(mrYes);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    return frame;
}
