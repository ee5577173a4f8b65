// The main window's menus as a user meets them: the menu tree, the commands that show only once
// they can work, the Project, Cameras and Help commands, the command patterns and the buttons that
// follow their items.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtTest/QTest>

#include "EventLoopChecks.h"
#include "3DtransForm.h"
#include "AppTestSupport.h"
#include "CameraRecord.h"
#include "ChildForm.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "CommandContracts.h"
#include "CommandFramework.h"
#include "EnglishCaptions.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "ObjectInfoFrame.h"
#include "ObjectPoints.h"
#include "Photo3DViewForm.h"
#include "Viewer3D.h"
#include "MenuState.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "PointCloud.h"
#include "ProgramWindows.h"
#include "ProjectTree.h"
#include "ProjectTreeModel.h"
#include "StereoModels.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "UiHelpers.h"

namespace {

// A frame that records how the commands treat it.
class RecordingFrame : public TFrame, public TExerciseView, public TQuickHelpView {
public:
    using TFrame::TFrame;
    void PrepareFrame() override { ++prepares; }
    void CleanUpFrame() override { ++cleanups; }
    void SetExerciseMode(int mode) override { modes.push_back(mode); }
    void ShowQuickHelpTopic(int topic, const QString& keyword) override { topics << QString::number(topic) + keyword; }
    int prepares = 0;
    int cleanups = 0;
    std::vector<int> modes;
    QStringList topics;
};

void registerRecordingFrames(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        RegisterFrame(QLatin1String(name),
                      [](TMainServices& host, QWidget* parent) { return new RecordingFrame(host, parent); });
}

// A dialog of another library as the registry hands it out.
class FakeDialog : public QDialog, public TProjectFileChooser, public TCameraFileChooser, public TCameraEditor {
public:
    explicit FakeDialog(QWidget* parent) : QDialog(parent) {}
    QString ChosenProjectFile() const override { return project; }
    QStringList ChosenCameraFiles() const override { return cameras; }
    void SetCamera(TCameraRecord* c) override { camera = c; }
    QString project;
    QStringList cameras;
    TCameraRecord* camera = nullptr;
};

class MainMenuTest : public ::testing::Test {
protected:
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;

    // The registered dialog of that name: a fake whose contents the set-up gives; made anew per run.
    std::vector<FakeDialog*> made;
    void registerFake(const char* name, std::function<void(FakeDialog&)> setUp = {}, const char* title = nullptr)
    {
        const QString caption = QLatin1String(title ? title : name);
        RegisterDialog(QLatin1String(name), [this, setUp, caption](TMainServices&, QWidget* parent) {
            auto* dialog = new FakeDialog(parent);
            dialog->setWindowTitle(caption);
            if (setUp)
                setUp(*dialog);
            made.push_back(dialog);
            QObject::connect(dialog, &QObject::destroyed, [this, dialog] { std::erase(made, dialog); });
            return dialog;
        });
    }

    // The program's own windows registered and the demo opened through the menu.
    std::unique_ptr<TMainForm> OpenDemoWithProgramWindows()
    {
        RegisterProgramWindows();
        dialogs.SignIn();
        auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        EXPECT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, CopyDemoProject(folder)));
        return form;
    }
};

const QStringList programOnly{QStringLiteral("tevo")};

QStringList visibleItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            items << action->objectName();
    return items;
}

QString descriptionHead()
{
    return CurrentProject && CurrentProject->Description && !CurrentProject->Description->isEmpty()
               ? CurrentProject->Description->first()
               : QString();
}

}  // namespace

TEST_F(MainMenuTest, TheThirteenMenusShowOnlyCommandsThatCanRun)
{
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();

    QStringList menus;
    for (const QAction* action : form.menuBar()->actions())
        menus << action->objectName() + QLatin1Char('=') + action->text();
    EXPECT_EQ(menus, (QStringList{"Datei1=&Project", "Bearbeiten1=&Edit", "Kameras1=C&ameras", "Bilder1=&Images",
                                  "Messen1=&Measure", "Orientierung1=&Orientation", "Entzerrung1=&Rectification",
                                  "Objekte1=O&bjects", "Grafik1=&Graphics", "Simulation1=&Simulation",
                                  "Prozesse1=Pro&cesses", "Fenster1=&Windows", "Hilfe1=&Help"}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo"));
    EXPECT_EQ(form.Command(QStringLiteral("Ueber1"))->text(), QStringLiteral("about &Tevo"));
    EXPECT_EQ(form.Command(QStringLiteral("Projektspeichern1"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(MenuItemPath(form.Command(QStringLiteral("ExportPunktwolke1"))), QStringLiteral("Project:Export:Point cloud:"));
    EXPECT_EQ(MenuItemPath(form.Command(QStringLiteral("Datei1"))), QStringLiteral("Project:"));
    EXPECT_EQ(MenuItemPath(form.Command(QStringLiteral("Eingabedaten1"))),
              QStringLiteral("Orientation:Bundle adjustment:Input data:"));

    // Nothing registered: the commands of other libraries' dialogs and frames stay hidden, and so do
    // menus without a command to show.
    const QMenu* project = form.Command(QStringLiteral("Datei1"))->menu();
    // Import and Export are the main window's own commands.
    EXPECT_EQ(visibleItems(project), (QStringList{"NeuesProjekt1", "Projektladen1", "Projektspeichern1",
                                                  "Projektspeichernunter1", "Projektschliessen1", "Importieren1",
                                                  "Exportieren1", "Beenden1"}));
    EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("HistoryMenuLine"))->isVisible()) << "no recent projects yet";
    for (const char* hidden : {"Kameras1", "Messen1", "Prozesse1"})
        EXPECT_FALSE(form.Command(QLatin1String(hidden))->isVisible()) << hidden;
    // The Windows menu keeps the main window's own arrangements and the button bar.
    EXPECT_EQ(visibleItems(form.Command(QStringLiteral("Fenster1"))->menu()),
              (QStringList{"FensterSchalterleiste1", "FensterNebeneinander1", "FensterUebereinander1", "Kaskadieren1",
                           "FensterStapeln1", "FensterAnordnen1", "FensterAlleverkleinern1",
                           "FensterAllevergroessern1", "FensterAlleSchliessen1"}));
    EXPECT_EQ(visibleItems(form.Command(QStringLiteral("Hilfe1"))->menu()),
              (QStringList{"Handbuch1", "Homepage1", "Fehlermeldungen1", "Anmeldung1", "Ueber1"}));
    // The manual items follow whether this machine's desktop names a PDF reader.
    const bool readerKnown = ProgramExists(ApplicationSettings.PDFreader);
    for (const char* manualItem : {"Handbuch1", "Fehlermeldungen1"})
        EXPECT_EQ(form.Command(QLatin1String(manualItem))->isEnabled(), readerKnown) << manualItem;

    // Registered, they show; the camera parameters wait for a current camera.
    for (const char* name : {"TCameraNewForm", "TEditCameraForm", "TCameraTableForm", "TCameraBrowserForm", "TOpticsForm",
                             "TOptionsForm1", "TProjectForm", "TPreviewProjectForm"})
        registerFake(name);
    form.NeuesProjekt1Click();
    EXPECT_EQ(visibleItems(form.Command(QStringLiteral("Kameras1"))->menu()),
              (QStringList{"KameraListe1", "KamerasParameter1", "KameraTabelle1", "KameraBrowser1", "Optik1"}));
    EXPECT_TRUE(form.Command(QStringLiteral("KameraTabelle1"))->isEnabled());
    EXPECT_FALSE(form.Command(QStringLiteral("KamerasParameter1"))->isEnabled());
    EXPECT_TRUE(form.Command(QStringLiteral("Projektvorschau1"))->isVisible());
    EXPECT_TRUE(form.Command(QStringLiteral("Einstellungen1"))->isVisible());
    EXPECT_FALSE(form.Command(QStringLiteral("Anmeldung1"))->isVisible()) << "the sign-in hides with a project open";

    // The popups are built with their captions; pairs read alike.
    const QMenu* tree = form.PopupMenu(QStringLiteral("PopupMenuProjectTree"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(form.Command(QStringLiteral("PopupProjektLaden1"))->text(), form.Command(QStringLiteral("Projektladen1"))->text());
    EXPECT_EQ(form.Command(QStringLiteral("PopupModellEntfernen1"))->text(), QStringLiteral("&Delete"));
    // Properties shows with the registered project dialog.
    EXPECT_EQ(visibleItems(tree), (QStringList{"PopupNeuesProjekt1", "PopupProjektLaden1", "PopupProjektSchliessen1",
                                               "PopupProjektEigenschaften"}));
    form.close();
}

TEST_F(MainMenuTest, NewProjectOffersAModifiedProjectForSavingFirst)
{
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    form.show();
    ASSERT_TRUE(CurrentProject);
    CurrentProject->Modified = true;

    dialogs.Press(mrCancel);
    form.Command(QStringLiteral("NeuesProjekt1"))->trigger();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Save modified project?"));
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, demo) << "cancelled: the project stays";

    dialogs.Press(mrNo);
    form.Command(QStringLiteral("tbNewProject"))->trigger();  // the tool button shares the handler
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Save modified project?"));
    ASSERT_TRUE(CurrentProject);
    EXPECT_TRUE(CurrentProject->FileName.isEmpty());
    EXPECT_EQ(ProjectImages.Count(), 0);

    // An unmodified project is replaced at once.
    const int questions = static_cast<int>(dialogs.shown.size());
    form.Command(QStringLiteral("PopupNeuesProjekt1"))->trigger();
    EXPECT_EQ(static_cast<int>(dialogs.shown.size()), questions);
    EXPECT_TRUE(CurrentProject);
    form.close();
}

TEST_F(MainMenuTest, OpenPreviewAndHistoryOpenTheRightProjectType)
{
    const QString demo = CopyDemoProject(folder);
    const QString colon = folder.file(QStringLiteral("de:mo.tvj"));
    const QString upper = folder.file(QStringLiteral("X.PRJ"));
    ASSERT_TRUE(QFile::copy(demo, colon));
    ASSERT_TRUE(QFile::copy(demo, upper));
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();

    // Project > Open project, the file chosen in the dialog.
    dialogs.Choose(demo);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, demo);
    EXPECT_EQ(descriptionHead(), QStringLiteral("Project imported from: Tevo"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("HistoryMenuLine"))->isVisible());

    // The filter entries are the project types: the third opens the stereo program's project.
    dialogs.Then([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files);
        EXPECT_EQ(files->nameFilters(),
                  (QStringList{"Tevo Projekt (*.tvj)", "Tevo Import (*.tvj)", "Duplora Project (*.prj)",
                               "AICON 3D-Studio (*.eor *.ior *.pin)", "AICON DPA-Win (*.eor *.ior *.pin)",
                               "AXIOS Ax.Ori (*.htm *.html)", "Bundle Dresden(*.htm *.html)", "iWitness (*.txt)",
                               "Agisoft Metashape (*.xml)"}));
        EXPECT_EQ(QFileInfo(files->selectedFiles().value(0)).fileName(), QString()) << "no file proposed";
        files->selectNameFilter(QStringLiteral("Duplora Project (*.prj)"));
        files->selectFile(upper);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, upper);
    EXPECT_EQ(descriptionHead(), QStringLiteral("Project imported from: Duplora"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));

    // A recent entry whose name holds a further ":" opens that file.
    form.AddToHistory(colon);
    QAction* first = form.Command(QStringLiteral("HistoryMenu1"));
    EXPECT_EQ(first->text(), QStringLiteral("&1: ") + colon);
    first->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, colon);

    // From the history and the preview only ".prj" in lower case is the stereo program's project:
    // "X.PRJ" (here a copy of the demo) opens as a project of this program.
    form.AddToHistory(upper);
    form.Command(QStringLiteral("HistoryMenu1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, upper);
    EXPECT_EQ(descriptionHead(), QStringLiteral("Project imported from: Tevo"));

    registerFake("TPreviewProjectForm", [&](FakeDialog& d) { d.project = upper; }, "Preview project");
    form.NeuesProjekt1Click();
    form.UpdateMenuState();
    ASSERT_TRUE(form.Command(QStringLiteral("Projektvorschau1"))->isVisible());
    dialogs.Accept();
    form.ShowStatusText(2, QStringLiteral("preview text"));
    form.Command(QStringLiteral("Projektvorschau1"))->trigger();
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Preview project"))) << dialogs.shown.join('|').toStdString();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, upper);
    EXPECT_EQ(descriptionHead(), QStringLiteral("Project imported from: Tevo"));
    EXPECT_TRUE(made.empty()) << "the preview is freed";
    EXPECT_EQ(form.StatusText(2), QString());
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));
    form.close();
}

// The recent-project entries not in use are hidden with their design captions, as the menu lists them to
// the layout block; the one in use shows its file.
TEST_F(MainMenuTest, UnusedRecentProjectEntriesKeepTheirCaptions)
{
    TMainForm form(programOnly);
    form.AddToHistory(folder.file("one.tpr"));
    QStringList hidden;
    QString shown;
    for (const TMenuItemInfo& menu : form.MainMenu()) {
        if (menu.Caption != QLatin1String("&Project"))
            continue;
        for (const TMenuItemInfo& item : menu.Children) {
            const QStringList entries{"HistoryMenu1", "HistoryMenu2", "HistoryMenu3", "HistoryMenu4",
                                      "N51",          "N61",          "N71",          "N81"};
            if (!entries.contains(item.ObjectName))
                continue;
            if (item.Visible)
                shown = item.Caption;
            else
                hidden << item.Caption;
        }
    }
    EXPECT_EQ(shown, QStringLiteral("&1: ") + folder.file("one.tpr"));
    EXPECT_EQ(hidden, (QStringList{"&2:", "&3:", "&4:", "5:", "6:", "7:", "8:"}));
}

TEST_F(MainMenuTest, SaveAsEndsItsCommandAlsoWhenCancelled)
{
    dialogs.SignIn();
    ApplicationSettings.AutoSaveOn = 1;
    TMainForm form(programOnly);
    form.show();
    form.NeuesProjekt1Click();
    ASSERT_TRUE(form.Timer1()->isActive());

    dialogs.Reject();
    form.Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << "the save dialog was shown";
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));
    EXPECT_TRUE(form.Timer1()->isActive()) << "autosave runs again";

    const QString file = folder.file(QStringLiteral("saved.tvj"));
    dialogs.Choose(file);
    form.Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    EXPECT_EQ(CurrentProject->FileName, file);
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));
    form.close();
}

TEST_F(MainMenuTest, ACommandFrameIsPreparedOnEachClickAndATagOneFrameToggles)
{
    registerRecordingFrames({"FrameResect", "FrameExercise", "FrameHelp"});
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();
    auto* resect = static_cast<RecordingFrame*>(form.Frame(QStringLiteral("FrameResect")));
    auto* exercise = static_cast<RecordingFrame*>(form.Frame(QStringLiteral("FrameExercise")));
    auto* help = static_cast<RecordingFrame*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(resect && exercise && help);
    ASSERT_EQ(resect->Tag, 0);
    ASSERT_EQ(exercise->Tag, 1);

    // A failing precondition stops before the command begins.
    TMainForm::TFrameCommand command{.Item = "Rueckwaertsschnitt1",
                                     .Value = 5,
                                     .Bits = NeedObject,
                                     .HelpKeyword = QStringLiteral("Orientierung_Rueckwaertsschnitt"),
                                     .Frame = "FrameResect"};
    EXPECT_FALSE(form.RunFrameCommand(command));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("No object selected"));
    EXPECT_EQ(resect->prepares, 0);
    EXPECT_EQ(CommandMode, 0);

    // A command frame (Tag 0) is prepared and shown on every click; the command stays begun.
    command.Bits = 0;
    for (int click = 1; click <= 2; ++click) {
        EXPECT_TRUE(form.RunFrameCommand(command));
        EXPECT_EQ(resect->prepares, click);
        EXPECT_FALSE(form.DockOf(resect)->isHidden());
        EXPECT_EQ(CommandMode, 5);
    }
    EXPECT_EQ(resect->cleanups, 1) << "hidden with the others before it was prepared afresh";
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Resection"));
    EXPECT_FALSE(form.Command(QStringLiteral("Datei1"))->isEnabled()) << "a command runs";
    form.EndMenuCommand();

    // Help > Exercises: the exercise frame (Tag 1) shows, hiding the command frame, then toggles off.
    QAction* exercises = form.Command(QStringLiteral("Uebungen1"));
    ASSERT_TRUE(exercises->isVisible() && exercises->isEnabled());
    exercises->trigger();
    EXPECT_FALSE(form.DockOf(exercise)->isHidden());
    EXPECT_EQ(exercise->modes, std::vector<int>{1});
    EXPECT_TRUE(form.DockOf(resect)->isHidden());
    EXPECT_EQ(resect->cleanups, 2);
    exercises->trigger();
    EXPECT_TRUE(form.DockOf(exercise)->isHidden());
    EXPECT_EQ(exercise->prepares, 1);
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));

    // Help > Help window shows the start topic; with it visible the assistant shows its topic too.
    form.Command(QStringLiteral("Hilfefenster1"))->trigger();
    EXPECT_FALSE(form.DockOf(help)->isHidden());
    form.Command(QStringLiteral("Assistent1"))->trigger();
    EXPECT_EQ(exercise->modes, (std::vector<int>{1, 0}));
    EXPECT_EQ(help->topics, (QStringList{"2Hilfe", QStringLiteral("23Hilfe_Übungen")}));
    form.Command(QStringLiteral("Hilfefenster1"))->trigger();
    EXPECT_TRUE(form.DockOf(help)->isHidden());
    form.close();
}

TEST_F(MainMenuTest, CameraCommandsRunTheirDialogsBetweenBeginAndEnd)
{
    const QString demo = CopyDemoProject(folder);
    registerFake("TCameraNewForm", {}, "Camera list");
    registerFake("TEditCameraForm", {}, "Camera");
    registerFake("TCameraBrowserForm", [&](FakeDialog& d) {
        d.cameras = {folder.file(QStringLiteral("DemoCamera.cam")), folder.file(QStringLiteral("demo.pho"))};
    }, "Camera browser");
    registerFake("TOptionsForm1", {}, "Options");
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    form.show();
    ASSERT_TRUE(CurrentProject);
    EXPECT_FALSE(CurrentProject->Modified);

    // Camera list: begun while shown, ended after; OK marks the project modified.
    QString during;
    dialogs.Then([&](QDialog& dialog) {
        during = form.StatusText(0);
        dialog.done(QDialog::Accepted);
    });
    form.Command(QStringLiteral("KameraListe1"))->trigger();
    EXPECT_EQ(during, QStringLiteral("Camera list"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_TRUE(made.empty()) << "made for the command and freed";

    // Parameters: the editor gets the current camera, which OK marks changed; the editor is kept.
    ASSERT_GT(ProjectCameras.Count(), 0);
    CurrentCamera = ProjectCameras.Object(0);
    CurrentCamera->Modified = false;
    form.UpdateMenuState();
    ASSERT_TRUE(form.Command(QStringLiteral("KamerasParameter1"))->isEnabled());
    dialogs.Accept();
    form.Command(QStringLiteral("KamerasParameter1"))->trigger();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front()->camera, CurrentCamera);
    EXPECT_TRUE(CurrentCamera->Modified);
    dialogs.Reject();
    form.Command(QStringLiteral("KamerasParameter1"))->trigger();
    EXPECT_EQ(made.size(), 1u) << "the same editor again";

    // Browser: the chosen camera files join the project (other files are passed over), replacing a
    // camera of the same name with its images re-pointed. It runs as the Images menu's Browser.
    const int cameras = ProjectCameras.Count();
    CurrentProject->Modified = false;
    dialogs.Then([&](QDialog& dialog) {
        during = form.StatusText(0);
        dialog.done(QDialog::Accepted);
    });
    form.Command(QStringLiteral("PopupCameraBrowser1"))->trigger();
    EXPECT_EQ(during, QStringLiteral("Browser"));
    EXPECT_EQ(ProjectCameras.Count(), cameras) << "the demo camera replaced by its own file";
    EXPECT_TRUE(CurrentProject->Modified);
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        if (image->Camera)
            EXPECT_GE(ProjectCameras.IndexOfObject(image->Camera), 0) << "image " << image->ImageNumber;
    }
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));

    // Options: the dialog made at its first use is kept.
    dialogs.Accept().Accept();
    form.Command(QStringLiteral("Einstellungen1"))->trigger();
    form.Command(QStringLiteral("tbOptions"))->trigger();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(dialogs.shown.mid(dialogs.shown.size() - 2), (QStringList{"Options", "Options"}));
    form.close();
}

// Options from the main menu while the 3D window is open and the 3D frame hidden: the window shows
// the new background and shading at once, not only after its own "Update" (here, on a screen too small
// for it, with its contents in a scroll area).
TEST_F(MainMenuTest, OptionsFromTheMenuReachTheOpen3DWindow)
{
    registerFake("TOptionsForm1", {}, "Options");
    RegisterPhoto3DViewForm();
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();
    LayoutSettings.BackgroundColor = 0x00102030;
    LayoutSettings.Shading = 0;
    form.Grafik3DViewer1Click();
    TPhoto3DViewForm1* view = Photo3DViewWindow();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_EQ(view->Viewer().SceneBackground, TColor(0x00102030));
    dialogs.Then([](QDialog& dialog) {
        LayoutSettings.BackgroundColor = 0x00C08040;
        LayoutSettings.Shading = 2;
        dialog.accept();
    });
    form.Command(QStringLiteral("Einstellungen1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_SOON(view->Viewer().SceneBackground == TColor(0x00C08040));
    EXPECT_EQ(view->Viewer().RenderMode, 2);
    view->close();
    form.close();
}

TEST_F(MainMenuTest, ButtonsFollowTheItemsTheyAreBoundTo)
{
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();

    // Tool buttons have their own rules: saving needs a project.
    QAction* save = form.Command(QStringLiteral("tbSaveProject"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save project"));
    EXPECT_FALSE(save->isEnabled());
    form.Command(QStringLiteral("tbNewProject"))->trigger();
    EXPECT_TRUE(CurrentProject);
    EXPECT_TRUE(save->isEnabled());
    form.BeginMenuCommand(form.Command(QStringLiteral("Projektladen1")), 3);
    EXPECT_FALSE(save->isEnabled()) << "not while a command runs";
    EXPECT_TRUE(form.Command(QStringLiteral("Projektspeichern1"))->isEnabled()) << "the menu item has no such rule";
    form.EndMenuCommand();

    // A running exercise's buttons: unbound ones disabled, bound ones as their items.
    QWidget panel;
    QPushButton open(&panel), unbound(&panel), preview(&panel);
    panel.show();
    form.SetExerciseButtons({{&open, QStringLiteral("Projektladen1")}, {&unbound, QString()},
                             {&preview, QStringLiteral("Projektvorschau1")}});
    EXPECT_TRUE(open.isEnabled());
    EXPECT_FALSE(unbound.isEnabled());
    EXPECT_FALSE(preview.isVisible()) << "its command is not there";
    form.BeginMenuCommand(form.Command(QStringLiteral("Projektladen1")), 3);
    form.UpdateMenuState();
    EXPECT_TRUE(open.isEnabled()) << "Open project needs only F";
    EXPECT_FALSE(form.Command(QStringLiteral("Datei1"))->isEnabled());
    form.EndMenuCommand();
    form.SetExerciseButtons({});
    form.close();
}

TEST_F(MainMenuTest, AUserOpensTheDemoThroughTheProjectMenu)
{
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.resize(1100, 720);
    form.show();
    QMenu* project = form.Command(QStringLiteral("Datei1"))->menu();
    QAction* open = form.Command(QStringLiteral("Projektladen1"));
    ASSERT_TRUE(open->isVisible() && open->isEnabled());

    // The menu opens; its Open project item is clicked and the file chosen in the dialog.
    project->popup(form.mapToGlobal(QPoint(0, form.menuBar()->height())));
    EXPECT_SOON(project->isVisible());
    dialogs.Choose(demo);
    project->setActiveAction(open);
    QTest::keyClick(project, Qt::Key_Return);
    EXPECT_SOON(CurrentProject && CurrentProject->FileName == demo);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo - demo.tvj"));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Open project"));

    // Set TEVO_SCREENSHOT to a PNG path to look at the window with its Project and Help menus open.
    if (const QString shot = qEnvironmentVariable("TEVO_SCREENSHOT"); !shot.isEmpty()) {
        for (const char* name : {"Datei1", "Hilfe1"}) {
            QAction* menuAction = form.Command(QLatin1String(name));
            QMenu* menu = menuAction->menu();
            menu->popup(form.mapToGlobal(form.menuBar()->actionGeometry(menuAction).bottomLeft()));
            EXPECT_SOON(menu->isVisible());
            QCoreApplication::processEvents();
            QImage picture = form.grab().toImage();
            QPainter painter(&picture);
            painter.drawPixmap(form.mapFromGlobal(menu->pos()), menu->grab());
            painter.end();
            picture.save(shot.chopped(4) + QLatin1Char('_') + QLatin1String(name) + QStringLiteral(".png"));
            menu->hide();
        }
    }
    form.close();
}

namespace {

// The accelerator letter of a caption ("&&" is a plain ampersand); 0 when it has none.
QChar acceleratorOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

// Every level of the menu and its sub-menus: the level's title with the captions sharing a letter.
void collectAcceleratorClashes(const QString& level, const QList<QAction*>& actions, QStringList& clashes, int& levels)
{
    ++levels;
    QHash<QChar, QStringList> byLetter;
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        if (const QChar letter = acceleratorOf(action->text()); !letter.isNull())
            byLetter[letter] << action->text();
        if (const QMenu* sub = action->menu())
            collectAcceleratorClashes(level + QLatin1Char('>') + action->text(), sub->actions(), clashes, levels);
    }
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it->size() > 1)
            clashes << level + QStringLiteral(": ") + it->join(QStringLiteral(" / "));
}

}  // namespace

TEST_F(MainMenuTest, NoTwoItemsOfOneMenuLevelShareAnAccelerator)
{
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 2;
    form.show();
    ASSERT_TRUE(CurrentProject);

    QStringList clashes;
    int levels = 0;
    collectAcceleratorClashes(QStringLiteral("menu bar"), form.menuBar()->actions(), clashes, levels);
    // The project tree's popups are menus of their own.
    int popups = 0;
    for (const TCaptionEntry& entry : CaptionTable())
        if (entry.Kind == CaptionKind::Popup)
            if (const QMenu* popup = form.PopupMenu(QLatin1String(entry.Name))) {
                collectAcceleratorClashes(QLatin1String(entry.Name), popup->actions(), clashes, levels);
                ++popups;
            }
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QLatin1Char('\n')).toStdString();
    // The bar, its thirteen menus, Import, Export, Bundle adjustment and the popups were all walked.
    EXPECT_GE(popups, 7);
    EXPECT_GE(levels, 1 + 13 + 3 + popups);
    // Moving a mark leaves the words: the menu paths of the teaching files stay as they were.
    EXPECT_EQ(MenuItemPath(form.Command(QStringLiteral("ExportPunktwolke1")), QString()),
              QStringLiteral("Project:Export:Point cloud:"));
}

// Every menu and popup caption, side-panel text and hint of the caption table stands on a control of
// the main window.
// The coordinate labels follow the point kind, the project page is the tree itself (its tab reads
// "Project"), and the place of the label "Image" is not known.
TEST_F(MainMenuTest, PanelTextsAndHintsStandOnTheirControls)
{
    const QStringList notOnAControl{"LabelX", "LabelY", "LabelZ", "TabSheetProject", "Label6"};
    RegisterProgramWindows();
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();
    QStringList missing;
    for (const TCaptionEntry& entry : CaptionTable()) {
        const QString name = QLatin1String(entry.Name);
        const bool item =
            entry.Kind == CaptionKind::Menu || entry.Kind == CaptionKind::Item || entry.Kind == CaptionKind::PopupItem;
        if (notOnAControl.contains(name) ||
            (!item && entry.Kind != CaptionKind::Panel && entry.Kind != CaptionKind::Hint))
            continue;
        const QString text = EnglishCaption(name);
        QString shown;
        if (item) {
            // An item may stand in more than one menu: each one reads alike.
            const QList<QAction*> actions = form.findChildren<QAction*>(name);
            shown = actions.isEmpty() ? QString() : actions.first()->text();
            for (const QAction* action : actions)
                if (action->text() != text)
                    shown = action->text();
        } else if (entry.Kind == CaptionKind::Hint) {
            if (const QAction* action = form.Command(name))
                shown = action->toolTip();
            else if (const QWidget* widget = form.findChild<QWidget*>(name))
                shown = widget->toolTip();
        } else if (const QWidget* widget = form.findChild<QWidget*>(name)) {
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                shown = label->text();
            else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                shown = button->text();
            else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
                shown = box->title();
            for (QWidget* parent = widget->parentWidget(); parent && shown.isEmpty(); parent = parent->parentWidget())
                if (const auto* tabs = qobject_cast<const QTabWidget*>(parent); tabs && tabs->indexOf(widget) >= 0)
                    shown = tabs->tabText(tabs->indexOf(widget));
        }
        if (shown != text)
            missing << name + QStringLiteral(": \"") + shown + QLatin1Char('"');
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    form.close();
}

// The whole command table: every item of the menu tree and the popups runs something, or is one the
// design leaves without a handler of the main window; a forgotten binding fails here instead of
// hiding the item for ever.
TEST_F(MainMenuTest, EveryMenuItemIsBoundOrListedAsHavingNoHandler)
{
    // Orientation > Bundle adjustment > Adjustment has no command; the point images' popup belongs to
    // the point selection panel, which binds its items itself.
    const QStringList noHandler{"Ausgleichung1", "PopupPunktbilderKopieren1", "PopupPunktbilderImportieren1",
                                "PopupPunktbilderExportieren1"};
    QStringList unbound, mismatched, unregistered;
    RegisterProgramWindows();
    for (const TCaptionEntry& entry : CaptionTable()) {
        if (entry.Kind != CaptionKind::Item && entry.Kind != CaptionKind::PopupItem)
            continue;
        const QString name = QLatin1String(entry.Name);
        const TMainForm::TCommandService service = TMainForm::CommandServiceOf(name);
        if (noHandler.contains(name)) {
            EXPECT_EQ(service.Kind, TMainForm::TCommandService::None) << name.toStdString() << " is bound after all";
            continue;
        }
        if (service.Kind == TMainForm::TCommandService::None)
            unbound << name;
        // A row shows under the registration of what it opens.
        if (service.Kind == TMainForm::TCommandService::TableRow && service.Row != service.Requires)
            mismatched << name;
        if (!service.Requires.isEmpty() && !IsRegistered(service.Requires))
            unregistered << name + QLatin1Char('=') + service.Requires;
    }
    EXPECT_TRUE(unbound.isEmpty()) << unbound.join(' ').toStdString();
    EXPECT_TRUE(mismatched.isEmpty()) << mismatched.join(' ').toStdString();
    EXPECT_TRUE(unregistered.isEmpty()) << "the program registers: " << unregistered.join(' ').toStdString();

    // The panel's own popup does carry those items.
    dialogs.SignIn();
    TMainForm form(programOnly);
    form.show();
    ASSERT_TRUE(form.PointPanel());
    for (const QString& name : noHandler.mid(1))
        EXPECT_TRUE(form.PointPanel()->findChild<QAction*>(name)) << name.toStdString();
    form.close();
}

// Simulation > 3D transformation shows once a project is open and opens the transformation dialog on
// the current object, marking the project modified on OK.
TEST_F(MainMenuTest, SimulationThreeDTransformationOpensTheDialogOnTheCurrentObject)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && CurrentObject);
    QAction* item = form->Command(QStringLiteral("Simulation3DTransformation1"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    CurrentProject->Modified = false;
    const TBodyRecord* source = nullptr;
    int mode = -1;
    dialogs.Then([&](QDialog& dialog) {
        auto* transform = dynamic_cast<TPhoto3DtransForm1*>(&dialog);
        ASSERT_TRUE(transform);
        source = transform->SourceObject;
        mode = transform->TransformMode;
        dialog.done(QDialog::Accepted);
    });
    item->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(source, CurrentObject);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(CommandMode, 0) << "no command begun";
    form->close();
}

// The tool buttons' down states and the Windows items' check marks follow the frames however they
// are closed (a frame's own close as well), and the last project's button names the first entry.
TEST_F(MainMenuTest, SwitchesAndWindowsItemsFollowTheFramesHoweverTheyClose)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && CurrentImage && CurrentObject);
    EXPECT_EQ(form->Command(QStringLiteral("tbLoadLast"))->toolTip(), QStringLiteral("1: ") + CurrentProject->FileName);

    struct Switch {
        const char* Item;    // the Windows item
        const char* Frame;
        const char* Button;  // its tool button, if any
    } switches[] = {
        {"FrameKoordinaten1", "FrameCoord1", "tbShowXYCoords"},
        {"FramePunktkoordinaten1", "FramePoints", "tbFramePoints"},
        {"FrameGrafikFenster1", "Frame3DGraphics", nullptr},
        {"FrameBildeigenschaften1", "FrameImageInfo", "tbOverviewWindow"},
        {"FrameObjekteigenschaften1", "FrameObjectInfo", nullptr},
        {"ZoomFenster1", "FrameZoomImages", nullptr},
        {"FensterResiduen1", "FrameResiduals", nullptr},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.Item);
        QAction* item = form->Command(QLatin1String(s.Item));
        QDockWidget* dock = form->DockOf(form->Frame(QLatin1String(s.Frame)));
        ASSERT_TRUE(item && dock);
        dock->hide();
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        ASSERT_FALSE(dock->isHidden());
        EXPECT_TRUE(item->isCheckable() && item->isChecked());
        if (s.Button)
            EXPECT_TRUE(form->Command(QLatin1String(s.Button))->isChecked());
        dock->close();  // the dock's own close, past the commands
        EXPECT_FALSE(item->isChecked());
        if (s.Button)
            EXPECT_FALSE(form->Command(QLatin1String(s.Button))->isChecked());
    }

    // The "Overview" button opens the Image properties frame: it is down with that frame, whatever the
    // overview window does.
    QDockWidget* info = form->DockOf(form->Frame(QStringLiteral("FrameImageInfo")));
    QAction* overviewButton = form->Command(QStringLiteral("tbOverviewWindow"));
    ASSERT_TRUE(info && overviewButton);
    overviewButton->trigger();
    EXPECT_FALSE(info->isHidden());
    EXPECT_TRUE(overviewButton->isChecked());
    form->Command(QStringLiteral("FensterUebersichtsbilder1"))->trigger();
    QDialog* overview = form->Dialog(QStringLiteral("TOverviewForm"));
    ASSERT_TRUE(overview && overview->isVisible());
    EXPECT_TRUE(form->Command(QStringLiteral("FensterUebersichtsbilder1"))->isChecked());
    overviewButton->trigger();
    EXPECT_TRUE(info->isHidden());
    EXPECT_FALSE(overviewButton->isChecked()) << "the overview window is open, the frame is not";
    overview->close();

    // The contrast sliders, the display switches and the button bar.
    QDockWidget* contrast = form->DockOf(form->Frame(QStringLiteral("FrameContrast")));
    ASSERT_TRUE(contrast);
    form->Command(QStringLiteral("tbContrastSlider"))->trigger();
    EXPECT_TRUE(form->Command(QStringLiteral("tbContrastSlider"))->isChecked());
    contrast->close();
    EXPECT_FALSE(form->Command(QStringLiteral("tbContrastSlider"))->isChecked());
    LayoutSettings.ImagePoint.Show = 0;
    LayoutSettings.ImagePoint.ShowLabels = 0;
    LayoutSettings.ObjectPoint.ShowLabels = 1;
    form->RefreshViews();
    EXPECT_FALSE(form->Command(QStringLiteral("sbShowImagePoints"))->isChecked());
    EXPECT_TRUE(form->Command(QStringLiteral("tbShowPointNumbers"))->isChecked()) << "object point numbers shown";
    form->Command(QStringLiteral("FensterSchalterleiste1"))->trigger();
    const bool barShown = !form->ButtonToolBar()->isHidden();
    EXPECT_EQ(form->Command(QStringLiteral("FensterSchalterleiste1"))->isChecked(), barShown);
    form->close();
}

// Measure > Image coordinates shows its own quick-help topic, whatever command showed one before.
TEST_F(MainMenuTest, ImageCoordinatesShowTheirQuickHelpAfterAnotherCommand)
{
    registerRecordingFrames({"FrameImageMeas", "FrameGCPMeas", "FrameHelp"});
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    form.show();
    ASSERT_TRUE(CurrentProject && CurrentImage);
    form.ShowImageWindow(CurrentImage);
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrentImage && CurrentImage->Window; }, 2000));
    auto* help = static_cast<RecordingFrame*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(help);
    form.Command(QStringLiteral("Hilfefenster1"))->trigger();
    form.UpdateMenuState();
    form.Command(QStringLiteral("MessenPasspunkte1"))->trigger();
    ASSERT_EQ(help->topics.last(), QStringLiteral("38Messen_Passpunkte"));
    form.EndMenuCommand();
    QAction* measure = form.Command(QStringLiteral("MessenBildkoordinaten1"));
    form.UpdateMenuState();
    ASSERT_TRUE(measure->isVisible() && measure->isEnabled());
    measure->trigger();
    EXPECT_FALSE(form.DockOf(form.Frame(QStringLiteral("FrameImageMeas")))->isHidden());
    EXPECT_EQ(help->topics.last(), QStringLiteral("4Messen_Bildkoordinaten"));
    form.EndMenuCommand();
    CurrentProject->Modified = false;
    form.close();
}

// Ctrl+C and Ctrl+V in the main window copy the active window's picture and paste it as a new image;
// in the coordinates table Ctrl+C stays the table's own copy.
TEST_F(MainMenuTest, CtrlCAndCtrlVCopyAndPasteThePictureTheTableKeepsItsCopy)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && CurrentImage);
    form->ShowImageWindow(CurrentImage);
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveImageWindow != nullptr; }, 2000));
    form->SetWindowsMeasureMode(1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QAction* copy = form->Command(QStringLiteral("BearbeitenKopieren1"));
    QAction* paste = form->Command(QStringLiteral("BearbeitenEinfuegen1"));
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(paste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    const TmcmImage* picture = ActiveImageWindow->DisplayedBitmap();
    ASSERT_TRUE(picture);
    const QSize size(picture->Width(), picture->Height());

    QTreeView& tree = form->ProjectTree().View();
    tree.setFocus();
    QApplication::clipboard()->clear();
    form->UpdateMenuState();
    ASSERT_TRUE(copy->isEnabled());
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(), size);
    const int images = ProjectImages.Count();
    form->UpdateMenuState();
    ASSERT_TRUE(paste->isEnabled());
    QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ProjectImages.Count(), images + 1);

    // The table's rows as text, not the picture, though Edit > Copy could run.
    auto* table = dynamic_cast<TFramePoints*>(form->Frame(QStringLiteral("FramePoints")));
    ASSERT_TRUE(table);
    if (form->DockOf(table)->isHidden())
        form->Command(QStringLiteral("FramePunktkoordinaten1"))->trigger();
    ASSERT_TRUE(table->isVisible());
    table->FillTable(ptObjectPoints);
    ASSERT_GT(table->ListView1->model()->rowCount(), 0);
    form->UpdateMenuState();
    ASSERT_TRUE(copy->isEnabled());
    table->ListView1->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(table->ListView1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
    CurrentProject->Modified = false;
    form->close();
}

// Windows > Point coordinates (and its tool button) shows the kind of points the point selection
// panel has chosen, whatever the table showed when it was hidden.
TEST_F(MainMenuTest, PointCoordinatesShowThePointsThePanelChose)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && CurrentImage && CurrentObject);
    auto* table = dynamic_cast<TFramePoints*>(form->Frame(QStringLiteral("FramePoints")));
    ASSERT_TRUE(table && form->PointPanel());
    QDockWidget* dock = form->DockOf(table);
    auto* imagePoints = form->PointPanel()->findChild<QRadioButton*>(QStringLiteral("RadioButton1"));
    auto* objectPoints = form->PointPanel()->findChild<QRadioButton*>(QStringLiteral("RadioButton2"));
    ASSERT_TRUE(imagePoints && objectPoints);
    const struct {
        const char* Item;
        bool Object;
    } cases[] = {{"FramePunktkoordinaten1", true}, {"FramePunktkoordinaten1", false}, {"tbFramePoints", true},
                 {"tbFramePoints", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Item) + (c.Object ? " object points" : " image points"));
        const int wanted = c.Object ? ptObjectPoints : ptImagePoints;
        // Hidden while showing the other kind; the panel is switched meanwhile.
        if (dock->isHidden())
            form->ShowFrame(table, true);
        table->FillTable(wanted == ptObjectPoints ? ptImagePoints : ptObjectPoints);
        form->ShowFrame(table, false);
        (c.Object ? objectPoints : imagePoints)->setChecked(true);
        form->Command(QLatin1String(c.Item))->trigger();
        ASSERT_FALSE(dock->isHidden());
        EXPECT_EQ(table->TableKind, wanted);
    }
    form->close();
}

// The visible point table shows, at every refresh and change of image, the kind the point selection
// has checked, also after a measuring frame showed the other kind; an update of the objects shows
// object points; the image combo follows the current image also while several tree nodes are selected.
TEST_F(MainMenuTest, PointTableAndImageComboFollowTheirRulesAtRefreshes)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && CurrentImage && CurrentObject && ProjectImages.Count() >= 3);
    auto* table = dynamic_cast<TFramePoints*>(form->Frame(QStringLiteral("FramePoints")));
    ASSERT_TRUE(table && form->PointPanel());
    auto* imagePoints = form->PointPanel()->findChild<QRadioButton*>(QStringLiteral("RadioButton1"));
    ASSERT_TRUE(imagePoints);
    imagePoints->setChecked(true);
    if (form->DockOf(table)->isHidden())
        form->Command(QStringLiteral("FramePunktkoordinaten1"))->trigger();
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(table->TableKind, ptImagePoints);

    form->ObjectPointsChanged(0);  // what a frame does after storing an object point
    ASSERT_EQ(table->TableKind, ptObjectPoints);
    form->RefreshViews();
    EXPECT_EQ(table->TableKind, ptImagePoints);
    form->UpdateObjectTree();
    EXPECT_EQ(table->TableKind, ptObjectPoints);
    CurrentImage = ProjectImages.Object(1);
    static_cast<TProjectHost&>(*form).SelectCurrentImage();
    EXPECT_EQ(table->TableKind, ptImagePoints);

    auto* combo = form->findChild<QComboBox*>(QStringLiteral("cbImageList"));
    ASSERT_TRUE(combo);
    form->SelectAllImageNodes();
    TImageRecord* third = ProjectImages.Object(2);
    CurrentImage = third;
    static_cast<TProjectHost&>(*form).SelectCurrentImage();
    EXPECT_EQ(combo->currentText(), QString::number(third->ImageNumber));
    EXPECT_GE(form->findChild<QTreeView*>(QStringLiteral("ProjectTreeView"))->selectionModel()->selectedIndexes().size(), 2)
        << "the selection stays";
    CurrentProject->Modified = false;
    form->close();
}

// Objects > Object properties shows its changes in the visible object frame; Orientation > Absolute
// orientation brings the tree up to date also when it is left without OK (its Apply has made objects);
// the object and model dialogs are made for their command and freed after it.
TEST_F(MainMenuTest, ObjectDialogsRefreshTheObjectFrameAndTheTree)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && CurrentObject && CurrentObject->Points);
    TBodyRecord* body = CurrentObject;
    auto* info = dynamic_cast<TFrameObjectInfo*>(form->Frame(QStringLiteral("FrameObjectInfo")));
    ASSERT_TRUE(info);
    if (form->DockOf(info)->isHidden())
        form->Command(QStringLiteral("FrameObjekteigenschaften1"))->trigger();
    ASSERT_TRUE(info->isVisible());
    info->ComboBox2->setCurrentIndex(0);  // object points
    const int points = body->Points->Count;
    ASSERT_EQ(info->LabelCount->text(), QString::number(points));

    // Stand-ins for the two dialogs: one adds a point to the current object and takes OK, the other
    // adds an object and is aborted.
    registerFake("TObjectPropertiesForm");
    dialogs.Then([body](QDialog& dialog) {
        AddPointXYZ(*body->Points, ObjectPointRecord{.PointNumber = 9999});
        dialog.done(QDialog::Accepted);
    });
    form->Command(QStringLiteral("Objekteigenschaften1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(info->LabelCount->text(), QString::number(points + 1));
    EXPECT_TRUE(made.empty()) << "made for the command and freed";

    auto model = std::make_unique<TModelRecord>();
    model->ModelName = QStringLiteral("Model 1-2");
    model->LeftImage = ProjectImages.Object(0);
    model->RightImage = ProjectImages.Object(1);
    CurrentModel = model.get();
    const QString modelName = model->ModelName;
    ProjectModels.Add(modelName, std::move(model));
    registerFake("TAbsoluteOrientationForm");
    const TProjectTreeModel& tree = form->ProjectTree().Model();
    const int listed = tree.rowCount(tree.GroupIndex(TreeNodeKind::Objects));
    dialogs.Then([](QDialog& dialog) {
        ProjectObjects.NewBody(QStringLiteral("Made by Apply"));
        dialog.done(QDialog::Rejected);
    });
    form->UpdateMenuState();
    ASSERT_TRUE(form->Command(QStringLiteral("AbsoluteOrientierung1"))->isEnabled());
    form->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(tree.rowCount(tree.GroupIndex(TreeNodeKind::Objects)), listed + 1);

    // Orientation > Stereo models: its dialog, too, lives for the command only; the model chosen in
    // it is followed by the orientation items at once.
    registerFake("TModelPropertiesForm");
    TModelRecord* chosen = CurrentModel;
    CurrentModel = nullptr;
    form->UpdateMenuState();
    ASSERT_FALSE(form->Command(QStringLiteral("AbsoluteOrientierung1"))->isEnabled());
    dialogs.Then([chosen](QDialog& dialog) {
        CurrentModel = chosen;
        dialog.done(QDialog::Accepted);
    });
    ASSERT_TRUE(form->Command(QStringLiteral("Modelle1"))->isEnabled());
    form->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(made.empty()) << "made for the command and freed";
    for (const char* item : {"AbsoluteOrientierung1", "RelativeOrientierung1"})
        EXPECT_TRUE(form->Command(QLatin1String(item))->isEnabled()) << item;
    CurrentProject->Modified = false;
    form->close();
}

// The tree's popups that begin no command (Activate, Select all images, Select numbers) change the current object, model or image or the selection; the commands that need one
// follow at once, without another click in the tree.
TEST_F(MainMenuTest, TreeActivateRefreshesTheMenu)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentProject && ProjectObjects.Count() > 0 && ProjectImages.Count() >= 2);
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = QStringLiteral("Model 1-2");
    model->LeftImage = ProjectImages.Object(0);
    model->RightImage = ProjectImages.Object(1);
    const QString modelName = model->ModelName;
    ProjectModels.Add(modelName, std::move(model));
    form->UpdateProjectTree();
    TProjectTreeModel& tree = form->ProjectTree().Model();
    QTreeView& view = form->ProjectTree().View();
    const auto chooseFirstImage = [](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        ASSERT_GT(chooser->ListBox1->count(), 0);
        EXPECT_FALSE(chooser->CheckBox1->isVisible()) << "a check box that changes nothing for images";
        chooser->ListBox1->clearSelection();
        chooser->ListBox1->setCurrentRow(0);
        chooser->ListBox1->item(0)->setSelected(true);
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };

    struct Case {
        const char* popup;
        // The node selected before the popup: the first child of the group, or the group itself.
        TreeNodeKind group;
        bool groupItself;
        std::function<void()> forget;
        std::vector<const char*> items;
        std::function<void(QDialog&)> answer;
    };
    const Case cases[] = {
        {"PopupObjektAuswaehlen1", TreeNodeKind::Objects, false, [] { CurrentObject = nullptr; },
         {"ObjektePolygone1", "MessenPunktwolke1", "Rueckwaertsschnitt1"}, {}},
        {"PopupModellAuswaehlen1", TreeNodeKind::Models, false, [] { CurrentModel = nullptr; },
         {"AbsoluteOrientierung1", "RelativeOrientierung1"}, {}},
        // The branch node holds nothing to delete; all its images do.
        {"PopupAlleBilderauswaehlen1", TreeNodeKind::Images, true, [] { CurrentImage = ProjectImages.Object(0); },
         {"PopupBildEntfernen1"}, {}},
        {"PopupNummernauswaehlen1", TreeNodeKind::Images, true, [] { CurrentImage = nullptr; },
         {"PopupBildEigenschaften1", "PopupBildKopieren1"}, chooseFirstImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        const QModelIndex group = tree.GroupIndex(c.group);
        const QModelIndex node = c.groupItself ? group : tree.index(0, 0, group);
        ASSERT_TRUE(node.isValid());
        view.selectionModel()->clearSelection();
        view.selectionModel()->select(node, QItemSelectionModel::Select);
        view.selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
        c.forget();
        form->UpdateMenuState();
        for (const char* item : c.items)
            ASSERT_FALSE(form->Command(QLatin1String(item))->isEnabled()) << item;
        if (c.answer)
            dialogs.Then(c.answer);
        form->Command(QLatin1String(c.popup))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        for (const char* item : c.items)
            EXPECT_TRUE(form->Command(QLatin1String(item))->isEnabled()) << item;
    }
    CurrentProject->Modified = false;
    form->close();
}

// The point-cloud and mesh exports make the chosen object current; the menu follows it at once
// (Objects > Color point cloud wants a current object with a point cloud).
TEST_F(MainMenuTest, ExportChoosersMakeTheChosenObjectCurrentForTheMenu)
{
    const std::unique_ptr<TMainForm> form = OpenDemoWithProgramWindows();
    ASSERT_TRUE(CurrentObject);
    TBodyRecord* plain = CurrentObject;
    plain->PointCloud.reset();
    TBodyRecord* cloudy = ProjectObjects.NewBody(QStringLiteral("Cloudy"));
    ASSERT_TRUE(cloudy);
    cloudy->PointCloud = std::make_unique<TPointCloud>();
    cloudy->PointCloud->CloudPoints = {{0, 1.0, 2.0, 3.0}, {0, 4.0, 5.0, 6.0}};
    cloudy->PointCloud->CloudCount = 2;
    QAction* colour = form->Command(QStringLiteral("ObjektePunktwolkenEinfaerben1"));
    ASSERT_TRUE(colour);
    const auto chooseCloudy = [](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        const QList<QListWidgetItem*> rows = chooser->ListBox1->findItems(QStringLiteral("Cloudy"), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        chooser->ListBox1->clearSelection();
        chooser->ListBox1->setCurrentItem(rows.first());
        rows.first()->setSelected(true);
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };
    const auto leave = [](QDialog& dialog) { dialog.done(QDialog::Rejected); };
    for (const char* command : {"ExportPunktwolke1", "ExportDreiecksvermaschung1"}) {
        SCOPED_TRACE(command);
        CurrentObject = plain;
        form->UpdateMenuState();
        ASSERT_FALSE(colour->isEnabled());
        // The cloud export's file dialog is left; the mesh export says the object has no triangles.
        dialogs.Then(chooseCloudy).Then(leave);
        form->Command(QLatin1String(command))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(CurrentObject, cloudy);
        EXPECT_TRUE(colour->isEnabled());
    }
    CurrentProject->Modified = false;
    form->close();
}
