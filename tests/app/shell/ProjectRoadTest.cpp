// A user's first road through the program: sign in, open the demo through the Project menu, reorder
// the objects in the tree, save with Ctrl+S, close and reopen from the history.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <functional>
#include <map>
#include <memory>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectLifecycle.h"
#include "ProjectTree.h"
#include "ReadNotes.h"
#include "TMainForm.h"
#include "TextFiles.h"

namespace {

QStringList texts(const TProjectTreeModel& model, const QModelIndex& parent)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(parent); ++row)
        result << model.data(model.index(row, 0, parent)).toString();
    return result;
}

QStringList objectNames()
{
    QStringList names;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        names << ProjectObjects.Object(i)->Body;
    return names;
}

}  // namespace

TEST(ProjectRoad, OpenReorderSaveCloseAndReopenFromTheHistory)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    // The demo is a write-protected sample; the road is about a user's own project.
    ASSERT_TRUE(ReplaceInFile(demo, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ApplicationSettings.LoadWindows = 2;  // no bitmaps: the road is about the tree and the file
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    dialogs.Choose(demo);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);

    TProjectTreeModel& model = form.ProjectTree().Model();
    EXPECT_EQ(model.rowCount(model.GroupIndex(TreeNodeKind::Images)), 4);
    EXPECT_EQ(texts(model, model.GroupIndex(TreeNodeKind::Cameras)), QStringList{QStringLiteral("DemoCamera")});
    const QModelIndex objects = model.GroupIndex(TreeNodeKind::Objects);
    const QStringList before = texts(model, objects);
    const auto control = before.indexOf(QStringLiteral("Control points"));
    const auto added = before.indexOf(QStringLiteral("New points"));
    ASSERT_GE(control, 0);
    ASSERT_GT(added, control);
    EXPECT_FALSE(CurrentProject->Modified);

    // "New points" dragged onto "Control points" takes its place.
    QTreeView& view = form.ProjectTree().View();
    view.selectionModel()->clearSelection();
    const QModelIndex dragged = model.index(int(added), 0, objects);
    view.selectionModel()->select(dragged, QItemSelectionModel::Select);
    view.selectionModel()->setCurrentIndex(dragged, QItemSelectionModel::NoUpdate);
    ASSERT_EQ(form.ProjectTree().ProjectTreeViewStartDrag(), TreeDragKind::Object);
    form.ProjectTree().ProjectTreeViewDragDrop(model.index(int(control), 0, objects));
    EXPECT_TRUE(CurrentProject->Modified);
    const QStringList moved = objectNames();
    ASSERT_EQ(moved.indexOf(QStringLiteral("New points")), control);
    EXPECT_EQ(texts(model, objects).at(control), QStringLiteral("New points"));

    // Ctrl+S saves under the same name.
    QAction* save = form.Command(QStringLiteral("Projektspeichern1"));
    ASSERT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    form.activateWindow();
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    if (CurrentProject->Modified)  // no active window on some platforms: the item the keys trigger
        save->trigger();
    EXPECT_FALSE(CurrentProject->Modified);

    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);

    QAction* first = form.Command(QStringLiteral("HistoryMenu1"));
    ASSERT_TRUE(first && first->isVisible());
    EXPECT_TRUE(first->text().endsWith(demo)) << first->text().toStdString();
    first->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    EXPECT_EQ(objectNames(), moved);
    EXPECT_EQ(texts(model, model.GroupIndex(TreeNodeKind::Objects)).at(control), QStringLiteral("New points"));
    EXPECT_FALSE(CurrentProject->Modified);
    dialogs.Press(mrNo);
    form.close();
}

// Every file of the folder with its bytes (a file larger than 1 MiB by its size only).
static std::map<QString, QByteArray> folderFiles(const TempFolder& folder)
{
    std::map<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden))
        files[info.fileName()] = info.size() > (1 << 20) ? QByteArray::number(info.size()) : folder.read(info.fileName());
    return files;
}

// Opens that read a huge file (4 GB of zeros with a line feed every 1,000,000 bytes) can be stopped:
// while the file is read the wait window's abort button is enabled and the window alone takes input;
// its click ends the open and the status bar says so. The project is not opened (nothing of it is
// taken) and the program is as before the open: the project open then is open again, not modified; no
// message shows, no file of either project changes or appears, and the next open runs as before.
TEST(ProjectRoad, TheWaitWindowsAbortStopsAnOpenReadingAHugeFile)
{
    AppEnvironment environment;
    TempFolder previous;
    DialogScript dialogs;
    const QString before = CopyDemoProject(previous);
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, before, 2, QSize(1200, 820)));
    const std::map<QString, QByteArray> previousFiles = folderFiles(previous);

    const struct Case {
        const char* name;
        const char* filter;   // the entry of the file dialog
        const char* project;  // the file chosen
        const char* huge;     // the file that takes long to read
        bool logsReader;      // the log has the project reader's status
    } cases[] = {
        {"Tevo project, object file", "Tevo Projekt", "demo.tvj", "demo.xyz", true},
        {"AICON DPA-Win project, object file", "AICON DPA-Win", "block.eor", "block.obc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (QLatin1String(c.project) == QLatin1String("demo.tvj"))
            CopyDemoProject(folder);
        else
            for (const char* name : {"block.eor", "block.ior", "block.phc", "block.pin"})
                ASSERT_TRUE(QFile::copy(QStringLiteral(TEVO_TEST_DATA_DIR "/import/aicon/") + QLatin1String(name),
                                        folder.file(QLatin1String(name))));
        const QString project = folder.file(QLatin1String(c.project));
        const QString huge = folder.file(QLatin1String(c.huge));
        ASSERT_TRUE(WriteSparseLines(huge, qint64(4) << 30, 1000000));
        const std::map<QString, QByteArray> files = folderFiles(folder);

        const auto record = std::make_shared<TFilesRead>();
        bool pressed = false;
        bool enabled = false;
        bool modal = false;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            TMessageWindow& wait = MessageWindow();
            if (pressed || !wait.isVisible() || !record->Read.contains(FilesReadKey(huge)))
                return;
            pressed = true;
            enabled = wait.BitBtn1->isEnabled();
            modal = QApplication::activeModalWidget() == &wait;
            QTest::mouseClick(wait.windowHandle(), Qt::LeftButton, {},
                              wait.BitBtn1->mapTo(&wait, wait.BitBtn1->rect().center()));
        });
        dialogs.shown.clear();
        dialogs.Then([&](QDialog& dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(chooser);
            const QStringList entries = chooser->nameFilters().filter(QLatin1String(c.filter));
            ASSERT_EQ(entries.size(), 1);
            chooser->selectNameFilter(entries.first());
            chooser->selectFile(project);
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
            user.start();
        });
        {
            const TFilesReadRecording reading(record);
            form.Command(QStringLiteral("Projektladen1"))->trigger();
        }
        user.stop();
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(modal);
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Open project")});
        EXPECT_EQ(form.StatusText(2), QStringLiteral("Loading stopped, project not opened: ") + project);
        EXPECT_FALSE(MessageWindow().isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_TRUE(CurrentProject);
        EXPECT_EQ(CurrentProject->FileName, before);
        EXPECT_FALSE(CurrentProject->Modified);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo - ") + QFileInfo(before).fileName());
        EXPECT_EQ(ProjectImages.Count(), 4);
        EXPECT_EQ(ProjectCameras.Count(), 1);
        EXPECT_EQ(ProjectModels.Count(), 0);
        EXPECT_TRUE(form.Command(QStringLiteral("HistoryMenu1"))->text().endsWith(before));
        EXPECT_EQ(folderFiles(folder), files);
        EXPECT_EQ(folderFiles(previous), previousFiles);
        if (c.logsReader) {
            // The log says the read was stopped, not what the reader made of the lines it never read.
            // (The stopped open's own line: the project open before is read after it.)
            const QStringList log = ReadLines(LogFileName).filter(QStringLiteral(" project: "));
            qsizetype opening = log.size() - 1;
            while (opening >= 0 && !log[opening].endsWith(QStringLiteral("Opening project: ") + project))
                --opening;
            ASSERT_GE(opening, 0);
            ASSERT_GT(log.size(), opening + 1);
            EXPECT_TRUE(log[opening + 1].endsWith(QStringLiteral("Reading project: 1000"))) << log[opening + 1].toStdString();
        }

        // The program goes on: the project open before opens again, and its next open is as any other.
        dialogs.shown.clear();
        dialogs.Choose(before);
        form.Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == before);
        EXPECT_EQ(ProjectImages.Count(), 4);
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Open project")});
        EXPECT_FALSE(MessageWindow().BitBtn1->isEnabled());
    }
    form.close();
}

TEST(ProjectRoad, SaveOnTheSampleGoesStraightToSaveAsAndSaysWhy)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    const QByteArray original = [&] {
        QFile file(demo);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 2;
    form.show();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    ASSERT_TRUE(CurrentProject->WriteProtected);
    CurrentProject->Modified = true;

    const QString mine = folder.file(QStringLiteral("mine.tvj"));
    QString title;
    QString reason;
    dialogs.shown.clear();
    dialogs.Then([&](QDialog& dialog) {
        title = dialog.windowTitle();
        if (const auto* why = dialog.findChild<QLabel*>(QStringLiteral("SaveAsReason")))
            reason = why->isVisibleTo(&dialog) ? why->text() : QString();
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectFile(mine);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    form.Command(QStringLiteral("Projektspeichern1"))->trigger();

    // Only the save dialog appeared: no error box before it.
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Save project")});
    EXPECT_EQ(title, QStringLiteral("Save project"));
    EXPECT_EQ(reason, QStringLiteral("This is a sample project: save it under another name."));
    EXPECT_EQ(CurrentProject->FileName, mine);
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_TRUE(QFileInfo(mine).isFile());
    QFile file(demo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);

    // The user's own copy saves in place from now on.
    CurrentProject->Modified = true;
    dialogs.shown.clear();
    form.Command(QStringLiteral("Projektspeichern1"))->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_FALSE(CurrentProject->Modified);
    form.close();
}

// Leaving a modified sample (Project > Exit, Project > Close) with Return at "Save modified project?"
// comes to the save dialog with the same word on why it wants another name.
TEST(ProjectRoad, SavingTheSampleOnLeavingSaysWhyItWantsAnotherName)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 2;
    form.show();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    ASSERT_TRUE(CurrentProject->WriteProtected);
    for (const char* command : {"Beenden1", "Projektschliessen1"}) {
        SCOPED_TRACE(command);
        CurrentProject->Modified = true;
        QString reason;
        QString proposed;
        dialogs.shown.clear();
        dialogs.Key(Qt::Key_Return);
        dialogs.Then([&](QDialog& dialog) {
            if (const auto* why = dialog.findChild<QLabel*>(QStringLiteral("SaveAsReason")))
                reason = why->isVisibleTo(&dialog) ? why->text() : QString();
            if (auto* files = qobject_cast<QFileDialog*>(&dialog); files && !files->selectedFiles().isEmpty())
                proposed = files->selectedFiles().first();
            dialog.done(QDialog::Rejected);
        });
        form.Command(QLatin1String(command))->trigger();
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save modified project?"), QStringLiteral("Save project")}));
        EXPECT_EQ(QFileInfo(proposed).fileName(), QFileInfo(demo).fileName());
        EXPECT_EQ(reason, QStringLiteral("This is a sample project: save it under another name."));
        // Cancelled in the save dialog: the project stays open as it was.
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
        EXPECT_TRUE(CurrentProject->Modified);
        EXPECT_TRUE(form.isVisible());
    }
    CurrentProject->Modified = false;
    form.close();
}

// The save dialog refuses a name that the project file cannot keep (here a line break): it says why
// and stays open, and the name chosen next is saved.
TEST(ProjectRoad, SaveDialogRefusesANameTheProjectFileCannotKeep)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 2;
    form.show();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    CurrentProject->Modified = true;

    const QString bad = folder.file(QStringLiteral("two\nlines.tvj"));
    const QString good = folder.file(QStringLiteral("one line.tvj"));
    bool stayed = false;
    dialogs.shown.clear();
    dialogs.Then([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectFile(bad);
        dialog.accept();  // through the base: the dialog's own check runs
        stayed = dialog.isVisible() && dialog.result() == 0;
        files.selectFile(good);
        dialog.accept();  // through the base: the dialog's own check runs
    });
    dialogs.Press(mrOK);  // the refusal, shown over the dialog
    form.Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save project"), ProjectNameRefusal(bad)}));
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(QFileInfo::exists(bad));
    EXPECT_EQ(CurrentProject->FileName, good);
    EXPECT_FALSE(CurrentProject->Modified);
    form.close();
}

// Every way a project comes in or is written makes its folder the current directory, so protocols
// named bare land beside the project; the file dialogs start in the folder it was opened from.
namespace {

QString canonicalFolder(const QString& folder)
{
    return QFileInfo(folder).canonicalFilePath();
}

struct FolderRoad {
    TempFolder folder;     // the project's
    TempFolder elsewhere;  // the current directory before the step
    DialogScript dialogs;
    QString project;
    std::unique_ptr<TMainForm> form;

    FolderRoad()
    {
        project = CopyDemoProject(folder);
        // The demo is a write-protected sample; Save is about a user's own project.
        EXPECT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
        dialogs.SignIn();
        ApplicationSettings.LoadWindows = 2;
    }
    void start(const QStringList& arguments = {QStringLiteral("tevo")})
    {
        QDir::setCurrent(elsewhere.path());
        form = std::make_unique<TMainForm>(arguments);
        ApplicationSettings.LoadWindows = 2;
        form->resize(1200, 820);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Opened through the menu and closed again, so that the history holds it; then elsewhere.
    void openAndClose()
    {
        dialogs.Choose(project);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject);
        form->Command(QStringLiteral("Projektschliessen1"))->trigger();
        ASSERT_FALSE(CurrentProject);
        QDir::setCurrent(elsewhere.path());
    }
    void openThenElsewhere()
    {
        dialogs.Choose(project);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject);
        QDir::setCurrent(elsewhere.path());
    }
};

struct FolderWayIn {
    const char* Name;
    std::function<void(FolderRoad&)> Step;
    bool SavedElsewhere;  // the project ends in another folder than it came from
};

}  // namespace

TEST(ProjectFolder, EveryWayInOrOutMakesTheProjectFolderCurrent)
{
    TempFolder target;
    const QString savedAs = target.file(QStringLiteral("copy.tvj"));
    const FolderWayIn ways[] = {
        {"Project > Open",
         [](FolderRoad& r) {
             r.start();
             r.dialogs.Choose(r.project);
             r.form->Command(QStringLiteral("Projektladen1"))->trigger();
         },
         false},
        {"command line", [](FolderRoad& r) { r.start({QStringLiteral("tevo"), r.project}); }, false},
        {"Last",
         [](FolderRoad& r) {
             r.start();
             r.openAndClose();
             r.form->Command(QStringLiteral("tbLoadLast"))->trigger();
         },
         false},
        {"recent list",
         [](FolderRoad& r) {
             r.start();
             r.openAndClose();
             r.form->Command(QStringLiteral("HistoryMenu1"))->trigger();
         },
         false},
        {"dropped file",
         [](FolderRoad& r) {
             r.start();
             r.form->HandleDroppedFiles({r.project});
         },
         false},
        {"Save",
         [](FolderRoad& r) {
             r.start();
             r.openThenElsewhere();
             r.form->Command(QStringLiteral("Projektspeichern1"))->trigger();
         },
         false},
        {"Save as",
         [&savedAs](FolderRoad& r) {
             r.start();
             r.openThenElsewhere();
             r.dialogs.Choose(savedAs);
             r.form->Command(QStringLiteral("Projektspeichernunter1"))->trigger();
         },
         true},
    };
    for (const FolderWayIn& way : ways) {
        SCOPED_TRACE(way.Name);
        AppEnvironment environment;
        FolderRoad road;
        way.Step(road);
        ASSERT_TRUE(CurrentProject) << road.dialogs.shown.join(QLatin1Char('|')).toStdString();
        const QString expected = canonicalFolder(way.SavedElsewhere ? target.path() : road.folder.path());
        EXPECT_EQ(canonicalFolder(QFileInfo(CurrentProject->FileName).absolutePath()), expected);
        EXPECT_EQ(canonicalFolder(QDir::currentPath()), expected);
        // The folder the dialogs start in is the opened project's: a save elsewhere leaves it.
        EXPECT_EQ(canonicalFolder(road.form->FileDialogFolder()), canonicalFolder(road.folder.path()));
        road.dialogs.Press(mrNo);
        road.form->close();
    }
}

// A dropped picture's folder becomes the current directory alone: the dialogs still start in the
// project's folder.
TEST(ProjectFolder, ADroppedPictureLeavesTheDialogsInTheProjectFolder)
{
    AppEnvironment environment;
    FolderRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    ASSERT_NO_FATAL_FAILURE(road.openThenElsewhere());
    TempFolder pictures;
    const QString dropped = pictures.file(QStringLiteral("dropped.png"));
    ASSERT_TRUE(QFile::copy(road.folder.file(QStringLiteral("demo1.png")), dropped));
    const int images = ProjectImages.Count();
    road.form->HandleDroppedFiles({dropped});
    EXPECT_EQ(ProjectImages.Count(), images + 1);
    EXPECT_EQ(canonicalFolder(QDir::currentPath()), canonicalFolder(pictures.path()));
    EXPECT_EQ(canonicalFolder(road.form->FileDialogFolder()), canonicalFolder(road.folder.path()));
    CurrentProject->Modified = false;
    road.form->close();
}
