// The main window: start-up and its log, the sign-in, the docked frames, the command framework and
// a user's road through the project menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

#include "AlgorithmParameters.h"
#include "AppTestSupport.h"
#include "../measure/ClickTargets.h"
#include "ChildForm.h"
#include "FrameImageMeas.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MeasureWindows.h"
#include "Transform2D.h"
#include "CommandFramework.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "Delaunay.h"
#include "EditorDialogs.h"
#include "InfoFrames.h"
#include "FrameRegistry.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "ProjectLifecycle.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "TextFiles.h"
#include "SignIn.h"
#include "TMainForm.h"
#include "TextFiles.h"

namespace {

class TestFrame : public TFrame {
public:
    using TFrame::TFrame;
    void InitFrame() override { ++inits; }
    void CleanUpFrame() override { ++cleanups; }
    void RefreshView() override { ++refreshes; }
    void PrepareFrame() override { ++prepares; }
    int inits = 0;
    int prepares = 0;
    int cleanups = 0;
    int refreshes = 0;
};

void registerTestFrames()
{
    for (const TFrameSlot& slot : FrameSlots)
        RegisterFrame(QLatin1String(slot.Name), [](TMainServices& host, QWidget* parent) { return new TestFrame(host, parent); });
}

class MainFormTest : public ::testing::Test {
protected:
    AppEnvironment environment;
    TempFolder folder;
};

const QStringList mainFormProgramOnly{QStringLiteral("tevo")};

}  // namespace

TEST_F(MainFormTest, TheLogArgumentNamesTheLogAndOpensNoProject)
{
    const QString demo = CopyDemoProject(folder);
    QString log;
    {
        DialogScript dialogs;
        dialogs.SignIn();
        TMainForm form({QStringLiteral("tevo"), QStringLiteral("/d=x.log")});
        // Even with a last project to load, the argument keeps it closed.
        ApplicationSettings.LoadLast = 1;
        form.AddToHistory(demo);
        form.show();
        EXPECT_FALSE(CurrentProject);
        log = UserDataFolder() + QStringLiteral("x.log");
        EXPECT_EQ(LogFileName, log);
    }
    const QString text = ReadLines(log).join(QLatin1Char('\n'));
    int position = -1;
    for (const char* line : {": Tevo Logfile", ": Version: 2.5.0.0 EN", ": Start", ": Windows login=",
                             ": Initialisation done", ": End of Tevo"}) {
        const qsizetype found = text.indexOf(QLatin1String(line));
        EXPECT_GT(found, position) << line;
        position = static_cast<int>(found);
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Validate:")));
}

// The text font's default is the main window's font: the start and Options' reset to defaults take
// it, whatever font the window has by then.
TEST_F(MainFormTest, TheTextFontsDefaultIsTheMainWindowsFont)
{
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    EXPECT_EQ(LayoutSettings.Font.toString(), form.font().toString());
    QFont own = form.font();
    own.setPointSize(own.pointSize() + 7);
    form.setFont(own);
    ASSERT_NE(QApplication::font().toString(), form.font().toString());
    LayoutParameters defaults;
    InitLayoutParameters(defaults);
    EXPECT_EQ(defaults.Font.toString(), form.font().toString());
}

TEST_F(MainFormTest, TheLastProjectOpensWhenThereIsNoArgument)
{
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    ApplicationSettings.LoadLast = 1;
    form.AddToHistory(demo);
    form.show();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, demo);
    // The start-up's last step names the program alone; the project node names the file.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo"));
    EXPECT_EQ(form.ProjectNodeText(), QStringLiteral("Project: demo.tvj"));
    const QString log = ReadLines(LogFileName).join(QLatin1Char('\n'));
    for (const char* line : {": Validate: ", ": Validate: 1", ": Check: ", ": Images: 4", ": Opening project: ",
                             ": Reading project: 0"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
}

// Start-up runs to its end whether the sign-in went through or was cancelled: the project named (or,
// without an argument, the last one) opens, the update question comes and the caption reads "Tevo";
// only then does a cancelled sign-in end the program.
TEST_F(MainFormTest, ACancelledSignInRunsTheRestOfStartUpAndThenEndsTheProgram)
{
    const QString demo = CopyDemoProject(folder);
    struct Case {
        const char* what;
        bool signIn;
        bool argument;  // the demo on the command line, else the last project
    };
    const Case cases[] = {
        {"cancelled, project argument", false, true},
        {"cancelled, last project", false, false},
        {"signed in, project argument", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript dialogs;
        c.signIn ? dialogs.SignIn() : dialogs.Reject();
        QString openAtQuestion;
        dialogs.Then([&](QDialog& dialog) {
            openAtQuestion = CurrentProject ? CurrentProject->FileName : QString();
            dialog.done(mrNo);
        });
        int updateChecks = 0;
        TMainForm form(c.argument ? QStringList{QStringLiteral("tevo"), demo} : mainFormProgramOnly);
        ApplicationSettings.SearchUpdates = 1;
        ApplicationSettings.LoadLast = 1;
        ApplicationSettings.LoadWindows = 2;
        form.AddToHistory(demo);
        form.SetNewerVersionCheck([&] { return ++updateChecks > 0; });
        form.show();
        EXPECT_EQ(updateChecks, 1);
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Registration"),
                                              QStringLiteral("New program version available. Open download site?")}));
        EXPECT_EQ(openAtQuestion, demo);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo"));
        if (!c.signIn) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
            EXPECT_FALSE(CurrentProject);
        } else {
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(CurrentProject);
            form.close();
        }
        ResetProgramState();
    }
}

TEST_F(MainFormTest, AFirstSignInByReturnKeepsTheIdentityAndOpensTheStartProject)
{
    const QString demo = CopyDemoProject(folder);
    QStringList offered;
    QString lastLogin;
    QString button;
    DialogScript dialogs;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TRegistrationForm*>(&dialog);
        ASSERT_TRUE(form);
        // A first start offers the placeholder identity with the zero date as its last login.
        offered = QStringList{form->Edit1->text(), form->Edit2->text(), form->Edit3->text()};
        lastLogin = form->Label5->text();
        button = form->BitBtn1->text();
        // Typed over: the first entry stands selected, Tab brings the others in selected.
        QTest::keyClicks(form->Edit1, QStringLiteral("Student"));
        for (auto [edit, typed] : {std::pair{form->Edit2, QStringLiteral("Test")}, {form->Edit3, QStringLiteral("4711")}}) {
            QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(edit, &tabbedIn);
            QTest::keyClicks(edit, typed);
        }
        // A busy machine: the press and the release of Return wait in the queue together, so the
        // release reaches the edit after the press has signed in.
        QCoreApplication::postEvent(form->Edit3, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(form->Edit3, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::processEvents();
    });
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 2;
    form.show();
    EXPECT_EQ(offered, (QStringList{"No name", "No name", "0000"}));
    UserParameters never;
    InitUserParameters(never);
    EXPECT_EQ(lastLogin, LastLoginText(never));
    EXPECT_FALSE(lastLogin.isEmpty());
    EXPECT_EQ(button, QStringLiteral("Register"));  // nobody has registered on this computer yet
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Student"));
    EXPECT_EQ(CurrentUser.FirstName, QStringLiteral("Test"));
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("4711"));
    EXPECT_NE(CurrentUser.LastLoginTime, 0.0);
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, demo);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Registration")});
    form.close();
}

// A second start: typing a new last name and then Abort ends the program, and the next start still
// offers the stored user, who signs in with Return.
TEST_F(MainFormTest, AbortAfterTypingANewNameKeepsTheStoredUserForTheNextStart)
{
    {
        DialogScript dialogs;
        dialogs.SignIn();
        TMainForm first(mainFormProgramOnly);
        first.show();
        ASSERT_EQ(CurrentUser.Name, QStringLiteral("Student"));
        first.close();
    }
    ResetProgramState();
    ResetSignInForms();
    {
        DialogScript dialogs;
        dialogs.Then([](QDialog& dialog) {
            auto* form = qobject_cast<TRegistrationForm*>(&dialog);
            ASSERT_TRUE(form);
            QTest::keyClicks(form->Edit1, QStringLiteral("Lind"));
            form->BitBtn4->click();
        });
        TMainForm second(mainFormProgramOnly);
        second.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !second.isVisible(); }, 5000));
    }
    ResetProgramState();
    ResetSignInForms();
    QStringList offered;
    DialogScript dialogs;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TRegistrationForm*>(&dialog);
        ASSERT_TRUE(form);
        offered = QStringList{form->Edit1->text(), form->Edit2->text(), form->Edit3->text(), form->BitBtn1->text()};
        QTest::keyClick(form->Edit1, Qt::Key_Return);
    });
    TMainForm third(mainFormProgramOnly);
    third.show();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Student"), QStringLiteral("Test"), QStringLiteral("4711"),
                                    QStringLiteral("Login")}));
    EXPECT_TRUE(third.isVisible());
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Student"));
    third.close();
}

// A message of the computation code (here the triangulator's, for three points of one height) reaches
// the user as the main window's message box with OK alone.
TEST_F(MainFormTest, AComputationsMessageIsShownWithOk)
{
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.show();
    int buttons = -1;
    QString okCaption;
    dialogs.Then([&](QDialog& dialog) {
        auto& box = dynamic_cast<TMessageForm1&>(dialog);
        buttons = box.ButtonCount();
        okCaption = box.Button(0)->text();
        box.Button(0)->click();
    });
    const int shownBefore = static_cast<int>(dialogs.shown.size());
    TDelaunay delaunay;
    double xc = 0, yc = 0, r = 0;
    EXPECT_FALSE(delaunay.InCircum(1, 0, 0, 0, 2, 0, 4, 0, xc, yc, r, 0));
    ASSERT_EQ(dialogs.shown.size(), shownBefore + 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("INCIRCUM - F - Points are coincident !!"));
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(QString(okCaption).remove(QLatin1Char('&')), QStringLiteral("OK"));
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(MainFormTest, FramesFillTheirSlotsAndOnlyCommandFramesHideWithTheirCleanUp)
{
    registerTestFrames();
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.show();

    QStringList right;
    for (const TFrame* frame : form.RightFrames())
        right << frame->objectName();
    QStringList expected;
    for (int i = 0; i < 18; ++i)
        expected << QLatin1String(FrameSlots[static_cast<size_t>(i)].Name);
    EXPECT_EQ(right, expected);

    std::vector<TestFrame*> frames;
    for (const TFrameSlot& slot : FrameSlots) {
        auto* frame = static_cast<TestFrame*>(form.Frame(QLatin1String(slot.Name)));
        ASSERT_TRUE(frame) << slot.Name;
        EXPECT_EQ(frame->inits, 1) << slot.Name;
        EXPECT_EQ(frame->Tag, slot.Tag) << slot.Name;
        EXPECT_TRUE(form.DockOf(frame)->isHidden()) << slot.Name;
        EXPECT_EQ(form.dockWidgetArea(form.DockOf(frame)),
                  slot.Dock == FrameDock::Right ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea);
        form.ShowFrame(frame, true);
        frames.push_back(frame);
    }
    form.HideRightFrames();
    for (size_t i = 0; i < frames.size(); ++i) {
        const TFrameSlot& slot = FrameSlots[i];
        const bool commandFrame = slot.Dock == FrameDock::Right && slot.Tag == 0;
        EXPECT_EQ(form.DockOf(frames[i])->isHidden(), commandFrame) << slot.Name;
        EXPECT_EQ(frames[i]->cleanups, commandFrame ? 1 : 0) << slot.Name;
    }
    // Hidden frames are not cleaned up twice.
    form.HideRightFrames();
    EXPECT_EQ(frames[2]->cleanups, 1);
    // The Windows menu shows and hides the information frames; image properties need an image.
    EXPECT_TRUE(form.Command(QStringLiteral("Fenster1"))->isVisible());
    QDockWidget* coordinates = form.DockOf(form.Frame(QStringLiteral("FrameCoord1")));
    form.Command(QStringLiteral("FrameKoordinaten1"))->trigger();
    EXPECT_TRUE(coordinates->isHidden());
    form.Command(QStringLiteral("FrameKoordinaten1"))->trigger();
    EXPECT_FALSE(coordinates->isHidden());
    auto* imageInfo = static_cast<TestFrame*>(form.Frame(QStringLiteral("FrameImageInfo")));
    // Image properties are offered once the project has an image.
    EXPECT_FALSE(form.Command(QStringLiteral("FrameBildeigenschaften1"))->isEnabled());
    form.NewProject();
    auto listed = std::make_unique<TImageRecord>();
    listed->ImageNumber = 1;
    AddImageRecord(ProjectImages, std::move(listed), false);
    form.UpdateMenuState();
    form.Command(QStringLiteral("FrameBildeigenschaften1"))->trigger();
    EXPECT_TRUE(form.DockOf(imageInfo)->isHidden());
    form.Command(QStringLiteral("FrameBildeigenschaften1"))->trigger();
    EXPECT_TRUE(form.DockOf(imageInfo)->isHidden()) << "no current image";
    EXPECT_EQ(imageInfo->prepares, 0);
    TImageRecord image;
    CurrentImage = &image;
    form.Command(QStringLiteral("FrameBildeigenschaften1"))->trigger();
    EXPECT_FALSE(form.DockOf(imageInfo)->isHidden());
    EXPECT_EQ(imageInfo->prepares, 1);
    CurrentImage = nullptr;

    // Visible information frames follow the views.
    const int before = imageInfo->refreshes;
    form.RefreshViews();
    EXPECT_EQ(imageInfo->refreshes, before + 1);
}

TEST_F(MainFormTest, CommandsRunBetweenBeginAndEndWithTheirStateAndTeachingDocument)
{
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.show();
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("4711"));
    // Commands of frames not registered stay hidden; their menu shows for the window arrangements.
    EXPECT_FALSE(form.Command(QStringLiteral("FrameKoordinaten1"))->isVisible());
    EXPECT_TRUE(form.Command(QStringLiteral("Fenster1"))->isVisible());
    EXPECT_FALSE(form.Command(QStringLiteral("FensterUebersichtsbilder1"))->isVisible());
    EXPECT_TRUE(form.Command(QStringLiteral("Anmeldung1"))->isVisible());

    // Without a project only New, Open and Exit are enabled.
    EXPECT_TRUE(form.Command(QStringLiteral("NeuesProjekt1"))->isEnabled());
    EXPECT_TRUE(form.Command(QStringLiteral("Projektladen1"))->isEnabled());
    EXPECT_FALSE(form.Command(QStringLiteral("Projektspeichern1"))->isEnabled());
    EXPECT_FALSE(form.Command(QStringLiteral("Projektschliessen1"))->isEnabled());
    form.Command(QStringLiteral("NeuesProjekt1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_TRUE(form.Command(QStringLiteral("Projektspeichern1"))->isEnabled());
    EXPECT_EQ(form.ProjectNodeText(), QStringLiteral("Project: "));

    TempFolder docs;
    ASSERT_TRUE(docs.write(QStringLiteral("open.pdf"), "x"));
    form.TeachingList = {QStringLiteral("Project:Open project:=open.pdf")};
    form.TeachingFolder = docs.path();
    QAction* open = form.Command(QStringLiteral("Projektladen1"));
    form.BeginMenuCommand(open, 4);
    EXPECT_EQ(CommandMode, 4);
    EXPECT_FALSE(form.Timer1()->isActive());
    EXPECT_FALSE(form.findChild<QTreeView*>(QStringLiteral("ProjectTreeView"))->isEnabled());
    EXPECT_FALSE(form.Command(QStringLiteral("Datei1"))->isEnabled());
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Open project"));
    EXPECT_EQ(TeachingDocument, docs.file(QStringLiteral("open.pdf")));
    form.EndMenuCommand();
    EXPECT_EQ(CommandMode, 0);
    EXPECT_TRUE(form.Timer1()->isActive());
    EXPECT_TRUE(form.findChild<QTreeView*>(QStringLiteral("ProjectTreeView"))->isEnabled());
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Normal mode"));

    // A nil item changes nothing.
    form.BeginMenuCommand(nullptr, 9);
    EXPECT_EQ(CommandMode, 0);

    // A failing precondition is shown with its help and stops the command.
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 12;
    CurrentImage = image.get();
    EXPECT_FALSE(form.CheckPreconditions(0xd4, QStringLiteral("Messen_Modellkoordinaten")));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("No bitmap loaded for image: 12"));
    EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Messen_Modellkoordinaten"));
    EXPECT_TRUE(form.CheckPreconditions(0x4, QString()));
    CurrentImage = nullptr;

    // Orientation > Absolute orientation without a model: its Help opens the absolute orientation.
    CurrentModel = nullptr;
    EXPECT_TRUE(form.RunTableCommand(QStringLiteral("AbsoluteOrientierung1")));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("No model selected"));
    EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Orientierung_Absolute_Orientierung"));
}

namespace {
// Image windows as the measuring library will provide them: one active window.
class FakeImageWindows : public TImageWindowProvider {
public:
    void ShowImageWindow(TImageRecord* record) override { shown.push_back(record); }
    TImageRecord* AddImageToProject(TImageRecord* record, const QString&, int) override { return record; }
    TImageRecord* ActiveImage() const override { return active; }
    int WindowMode(const TImageRecord&) const override { return mode; }
    void SetWindowMode(TImageRecord&, std::uint8_t m) override { mode = m; ++modeChanges; }
    void WheelActiveWindow(const QWheelEvent& event) override { wheel.push_back(event.angleDelta().y()); }

    TImageRecord* active = nullptr;
    int mode = 0;
    int modeChanges = 0;
    std::vector<TImageRecord*> shown;
    std::vector<int> wheel;
};
}  // namespace

// The overview tab carries a note above the thumbnails; its close button hides it for good.
TEST_F(MainFormTest, TheOverviewTabsNoteClosesByItsButton)
{
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.show();
    QWidget* note = form.OverviewNotePanel();
    ASSERT_TRUE(note);
    auto* text = note->findChild<QLabel*>(QStringLiteral("Label1"));
    auto* close = note->findChild<QToolButton*>(QStringLiteral("spClosePanelOverview"));
    ASSERT_TRUE(text && close);
    EXPECT_EQ(text->text(), QStringLiteral("Create image windows to show thumb images"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Overview images"));
    EXPECT_TRUE(note->isVisible());
    close->click();
    EXPECT_TRUE(note->isHidden());
    form.RefreshViews();
    EXPECT_TRUE(note->isHidden());
    form.close();
}

// The image combo of the tool bar carries its label "Image"; Images > Load image titles its file
// dialog "Open image file", as the tree's "Open image file" does.
TEST_F(MainFormTest, TheImageComboHasItsLabelAndLoadImageTitlesItsDialog)
{
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_TRUE(bar);
    // The bar keeps every button in view on a 1366 pixel screen, none behind its extension arrow.
    for (QAction* item : bar->actions())
        if (QWidget* widget = bar->widgetForAction(item); widget && !item->isSeparator())
            EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    auto* label = bar->findChild<QLabel*>(QStringLiteral("Label6"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Image"));
    EXPECT_TRUE(label->isVisible());
    QWidget* combo = bar->findChild<QWidget*>(QStringLiteral("cbImageList"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(label->buddy(), combo);
    // Beside the combo, to its left.
    const QList<QAction*> items = bar->actions();
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (bar->widgetForAction(items[i]) == label)
            at = i;
    ASSERT_GE(at, 0);
    EXPECT_EQ(bar->widgetForAction(items.value(at + 1)), combo);

    CurrentProject = std::make_unique<TProjectParameters>();
    QString title;
    dialogs.Then([&title](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
    });
    form.Bildladen1Click();
    EXPECT_EQ(title, QStringLiteral("Open image file"));
    CurrentProject.reset();
    form.close();
}

// The tree's "Open image file" offers the dialog of Images > Load image: the same title and file
// types, starting in the main window's folder with the image's file preset.
TEST_F(MainFormTest, OpenImageFileOffersTheLoadImageDialog)
{
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    CurrentProject = std::make_unique<TProjectParameters>();
    form.SetExerciseFolder(folder.path());
    struct Offered {
        QString title;
        QStringList filters;
        QString folder;
        QString name;
    };
    auto record = [](Offered& offered) {
        return [&offered](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files);
            offered = {files->windowTitle(), files->nameFilters(), files->directory().absolutePath(), {}};
            if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                offered.name = edit->text();
            dialog.reject();
        };
    };
    Offered load;
    dialogs.Then(record(load));
    form.Bildladen1Click();
    auto listed = std::make_unique<TImageRecord>();
    listed->ImageNumber = 1;
    listed->ImageFile = QStringLiteral("pic.jpg");
    TImageRecord* image = listed.get();
    AddImageRecord(ProjectImages, std::move(listed), false);
    CurrentImage = image;
    Offered open;
    dialogs.Then(record(open));
    form.PopupBilddateiOeffnen1Click();

    EXPECT_EQ(load.title, QStringLiteral("Open image file"));
    EXPECT_EQ(load.filters, ImageOpenFileFilters());
    EXPECT_EQ(open.title, load.title);
    EXPECT_EQ(open.filters, load.filters);
    EXPECT_EQ(QDir(load.folder).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(QDir(open.folder).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(open.name, QStringLiteral("pic.jpg"));
    EXPECT_EQ(image->ImageFile, QStringLiteral("pic.jpg")) << "cancel keeps the file";
    CurrentImage = nullptr;
    CurrentProject.reset();
    form.close();
}

TEST_F(MainFormTest, CtrlWheelAndModesGoToTheImageWindows)
{
    FakeImageWindows* windows = nullptr;
    RegisterImageWindows([&](TMainServices&, QMdiArea&) {
        auto provider = std::make_unique<FakeImageWindows>();
        windows = provider.get();
        return provider;
    });
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(mainFormProgramOnly);
    form.show();
    ASSERT_TRUE(windows);
    TImageRecord image;
    windows->active = &image;
    windows->mode = 20;  // a measuring mode: the menus are not free
    form.AddToHistory(folder.file(QStringLiteral("recent.tvj")));
    form.UpdateMenuState();
    EXPECT_FALSE(form.Command(QStringLiteral("NeuesProjekt1"))->isEnabled());
    EXPECT_FALSE(form.Command(QStringLiteral("Projektladen1"))->isEnabled());
    // The recent projects have no enabling rule of their own: they keep their state.
    EXPECT_TRUE(form.Command(QStringLiteral("HistoryMenu1"))->isEnabled());

    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(10, 10), form.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&form, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_TRUE(windows->wheel.empty());
    wheel(Qt::ControlModifier);
    EXPECT_EQ(windows->wheel, std::vector<int>{120});

    form.SetNormalMode();
    EXPECT_EQ(windows->mode, 1);
    EXPECT_EQ(form.WindowsMeasureMode, 1);
    EXPECT_TRUE(form.Command(QStringLiteral("NeuesProjekt1"))->isEnabled());
}

TEST_F(MainFormTest, AUserOpensChangesBacksUpSavesAndReopensTheDemo)
{
    const QString demo = CopyDemoProject(folder);
    const QString mine = folder.file(QStringLiteral("mine.tvj"));
    // The demo is a sample: its backup goes to the user's data folder, never into the sample's.
    const QString backup = UserDataFolder() + QStringLiteral("$Backup_demo.tvj");
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    form.show();
    ASSERT_TRUE(CurrentProject);
    ASSERT_EQ(CurrentProject->FileName, demo);
    EXPECT_EQ(form.StatusText(1), QStringLiteral("1:demo1.png"));
    // Set TEVO_SCREENSHOT to a PNG path to look at the window as a user sees it here.
    if (const QString shot = qEnvironmentVariable("TEVO_SCREENSHOT"); !shot.isEmpty()) {
        form.resize(1100, 720);
        QCoreApplication::processEvents();
        form.grab().save(shot);
    }

    // A point is moved.
    ImagePointRecord& point = ProjectImages.Object(0)->ImagePoints->Points[0];
    const int number = point.PointNumber;
    point.X += 0.25;
    const double moved = point.X;
    CurrentProject->Modified = true;

    form.Timer1Timer();
    form.Timer1Timer();
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("$Backup_*")}, QDir::Files).isEmpty());
    EXPECT_EQ(form.Timer1Tag(), 0);
    EXPECT_TRUE(CurrentProject->Modified);

    // Closing asks; Yes saves under a new name (the sample itself is never overwritten).
    dialogs.Press(mrYes).Choose(mine);
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    EXPECT_FALSE(CurrentProject);
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Save modified project?")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo"));

    QAction* recent = form.Command(QStringLiteral("HistoryMenu1"));
    ASSERT_TRUE(recent->isVisible());
    EXPECT_TRUE(recent->text().endsWith(mine));
    recent->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, mine);
    const TImageRecord* first = ProjectImages.Object(0);
    ASSERT_TRUE(first->ImagePoints);
    EXPECT_EQ(first->ImagePoints->Points[0].PointNumber, number);
    EXPECT_NEAR(first->ImagePoints->Points[0].X, moved, 1e-9);

    // Unmodified, the window closes without a question.
    const int questions = static_cast<int>(dialogs.shown.size());
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(static_cast<int>(dialogs.shown.size()), questions);
}

// The status bar's read-outs, the zoom box and the point table's count tell of the project's images:
// closing the project takes them along, and a new command ends what an old read-out said.
TEST_F(MainFormTest, WhatTheStatusBarZoomBoxAndPointTableSaidOfAProjectGoesWithIt)
{
    RegisterInfoFrames();
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 1;
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(CurrentProject);
    auto* zoom = form.findChild<QLineEdit*>(QStringLiteral("EditZoom"));
    ASSERT_TRUE(zoom);
    EXPECT_FALSE(zoom->text().isEmpty());
    form.Command(QStringLiteral("FramePunktkoordinaten1"))->trigger();
    auto* table = dynamic_cast<TFramePoints*>(form.Frame(QStringLiteral("FramePoints")));
    ASSERT_TRUE(table && table->isVisible());
    EXPECT_EQ(table->Panel2->text(), QStringLiteral("Image coordinates: 24 Points"));
    // What an image window writes while the cursor moves over it and a rectangle is drawn.
    form.ShowStatusText(2, QStringLiteral("u=120.00 v=80.00  x'=-2.1000  y'=1.5000  R=20 G=20 B=20"));
    form.ShowStatusText(3, QStringLiteral("120/80    -2.1/1.5"));

    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);
    EXPECT_EQ(form.StatusText(2), QString());
    EXPECT_EQ(form.StatusText(3), QString());
    EXPECT_EQ(zoom->text(), QString());
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->Panel2->text(), QStringLiteral("Coordinates"));
    EXPECT_EQ(table->Model->Count(), 0);

    // Why an exercise step is greyed holds until the next command starts.
    form.ShowStatusText(2, QStringLiteral("Windows > Tile horizontal is greyed: end the running command first"));
    form.BeginMenuCommand(form.Command(QStringLiteral("Projektladen1")), 4);
    EXPECT_EQ(form.StatusText(2), QString());
    form.EndMenuCommand();
}

TEST_F(MainFormTest, AUserMeasuresThreeImagePointsThatSurviveSavingAndReopening)
{
    RegisterMeasureFrames();
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 1;  // every image opens in its window with the project
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(CurrentProject);
    auto* area = form.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->subWindowList().size(), ProjectImages.Count());
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("ThumbnailPage"))->findChildren<QGroupBox*>().size(),
              ProjectImages.Count());

    // Image 1's window comes forward and its image becomes current.
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints && image->ImagePoints->Points.size() >= 3);
    Services().ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentImage == image; }, 2000));
    EXPECT_EQ(area->activeSubWindow(), window->SubWindow());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("demo1.png"))) << window->windowTitle().toStdString();
    EXPECT_TRUE(form.StatusText(1).startsWith(QStringLiteral("1:demo1.png")));

    // Measure > Image coordinates shows the frame; its Measure switch measures in image 1's window.
    QAction* measure = form.Command(QStringLiteral("MessenBildkoordinaten1"));
    ASSERT_TRUE(measure->isVisible());
    ASSERT_TRUE(measure->isEnabled());
    measure->trigger();
    TFrame* dockFrame = form.Frame(QStringLiteral("FrameImageMeas"));
    ASSERT_TRUE(dockFrame);
    EXPECT_FALSE(form.DockOf(dockFrame)->isHidden());
    EXPECT_EQ(CommandMode, 2);
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Image coordinates"));
    auto* frame = dockFrame->findChild<TFrameImageMeas*>();
    ASSERT_TRUE(frame);
    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;  // by hand
    frame->ButtonMeasure->click();
    ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);
    frame->EditPoint->setValue(501);

    const XYcoordinates targets(image->ImagePoints->Points.begin(), image->ImagePoints->Points.begin() + 3);
    const std::vector<ImagePointRecord> expected = ClickTargets(*window, *image, targets);
    EXPECT_EQ(frame->EditPoint->value(), 504);
    EXPECT_TRUE(CurrentProject->Modified);
    // Set TEVO_SCREENSHOT to a PNG path to look at the measuring window as a user sees it.
    if (const QString shot = qEnvironmentVariable("TEVO_SCREENSHOT"); !shot.isEmpty()) {
        QCoreApplication::processEvents();
        form.grab().save(shot.chopped(4) + QStringLiteral("_measure.png"));
    }
    frame->ButtonMeasure->click();
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    // The frame's close button ends the command.
    frame->Panel4->click();
    EXPECT_TRUE(form.DockOf(dockFrame)->isHidden());
    EXPECT_EQ(CommandMode, 0);

    // Saved under a new name: the sample itself is never overwritten.
    const QString mine = folder.file(QStringLiteral("measured.tvj"));
    dialogs.Choose(mine);
    form.Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    EXPECT_FALSE(CurrentProject->Modified) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    // Closing the project closes every image window and its thumbnail.
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("ThumbnailPage"))->findChildren<QGroupBox*>().isEmpty());
    EXPECT_EQ(ActiveImageWindow, nullptr);

    form.OpenHistoryEntry(0);
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, mine);
    const TImageRecord* reread = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(reread && reread->ImagePoints);
    EXPECT_TRUE(reread->Window) << "saved with its window open";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ImagePointRecord point;
        ASSERT_GE(FindPointXY(*reread->ImagePoints, 501 + i, point), 0);
        EXPECT_NEAR(point.X, expected[size_t(i)].X, 1e-4);
        EXPECT_NEAR(point.Y, expected[size_t(i)].Y, 1e-4);
    }
    form.close();
}

// The frame's options button: after OK in the options the Measure switch still says what the window
// does, and one press turns measuring off.
TEST_F(MainFormTest, TheMeasureSwitchFollowsTheWindowAfterTheOptions)
{
    RegisterMeasureFrames();
    RegisterEditorDialogs();
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 1;
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(CurrentProject);
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image);
    Services().ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentImage == image; }, 2000));
    form.Command(QStringLiteral("MessenBildkoordinaten1"))->trigger();
    TFrame* dockFrame = form.Frame(QStringLiteral("FrameImageMeas"));
    ASSERT_TRUE(dockFrame);
    auto* frame = dockFrame->findChild<TFrameImageMeas*>();
    ASSERT_TRUE(frame);
    QToolButton* options = nullptr;
    for (QToolButton* b : frame->findChildren<QToolButton*>())
        if (b->text() == "...")
            options = b;
    ASSERT_TRUE(options);
    frame->ButtonMeasure->click();
    ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);

    bool shown = false;
    dialogs.Then([&shown](QDialog& dialog) {
        shown = dialog.objectName() == "TOptionsForm1";
        if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkButton")))
            ok->click();
    });
    options->click();
    EXPECT_TRUE(shown);
    // The window comes back active when the dialog closes, as on a desktop.
    window->FormActivate();
    // The switch is down and blinks exactly while the window measures.
    auto inStep = [&] {
        const bool measuring = window->Mode() != TMeasureMode::Nothing;
        EXPECT_EQ(frame->ButtonMeasure->isChecked(), measuring);
        EXPECT_EQ(frame->Timer1->isActive(), measuring);
    };
    inStep();
    const TMeasureMode before = window->Mode();
    frame->ButtonMeasure->click();
    EXPECT_NE(window->Mode(), before);
    inStep();
    frame->ButtonMeasure->click();
    EXPECT_EQ(window->Mode(), before);
    inStep();
    form.close();
}

// However a damaged project comes in (Project > Open, the command line, the recent list, Last), it opens with
// the same one message naming the file, the line and the value that were not taken, and no error box after it.
TEST_F(MainFormTest, ADamagedProjectOpensWithTheSameMessageOnEveryWayIn)
{
    const QString demo = CopyDemoProject(folder);
    QStringList lines = ReadLines(demo);
    const int line = static_cast<int>(lines.indexOf(QStringLiteral("ResamplingType=1"))) + 1;
    ASSERT_GT(line, 0);
    ASSERT_TRUE(ReplaceInFile(demo, QStringLiteral("ResamplingType=1"), QStringLiteral("ResamplingType=3")));
    const QString message = QLatin1String(ProjectOpenedWithNotes) + QLatin1Char('\n') +
                            ReadNoteLine(TReadNote{demo, line, QStringLiteral("ResamplingType=3"),
                                                   QLatin1String(NoteOutOfRange)});
    const struct {
        const char* way;
        QStringList arguments;
        bool last;
        std::function<void(TMainForm&, DialogScript&)> open;
    } ways[] = {
        {"Project > Open", mainFormProgramOnly, false,
         [&](TMainForm& form, DialogScript& dialogs) {
             dialogs.Choose(demo);
             form.Command(QStringLiteral("Projektladen1"))->trigger();
         }},
        {"command line", {QStringLiteral("tevo"), demo}, false, nullptr},
        {"recent list", mainFormProgramOnly, false,
         [&](TMainForm& form, DialogScript&) {
             form.AddToHistory(demo);
             form.OpenHistoryEntry(0);
         }},
        {"Last", mainFormProgramOnly, true, nullptr},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        {
            DialogScript dialogs;
            dialogs.SignIn();
            TMainForm form(w.arguments);
            ApplicationSettings.LoadWindows = 2;
            ApplicationSettings.LoadLast = w.last ? 1 : 0;
            if (w.last)
                form.AddToHistory(demo);
            form.show();
            if (w.open)
                w.open(form, dialogs);
            ASSERT_TRUE(CurrentProject);
            EXPECT_EQ(CurrentProject->FileName, demo);
            EXPECT_EQ(ProjectImages.Count(), 4);
            EXPECT_EQ(dialogs.shown.filter(QStringLiteral("not taken")), QStringList{message});
            EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
            form.close();
        }
        ResetProgramState();
    }
}
