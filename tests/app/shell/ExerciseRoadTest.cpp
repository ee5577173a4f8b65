// An exercise run end to end on the demo project, and button sets loaded through the bar's popup.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "EventLoopChecks.h"
#include "AppTestSupport.h"
#include "ChildForm.h"
#include "CommandContracts.h"
#include "ExerciseFrame.h"
#include "GreyedReason.h"
#include "MainServices.h"
#include "ImageRecord.h"
#include "OverviewForm.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "TMainForm.h"
#include "UiHelpers.h"

namespace {

QToolButton* exerciseBarButton(TMainForm& form, const QString& text)
{
    for (QToolButton* button : form.ButtonToolBar()->findChildren<QToolButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

}  // namespace

namespace {
// The help frame as a recorder of the topics the exercise frame asks for.
class ExerciseHelpRecorder : public TFrame, public TQuickHelpView {
public:
    using TFrame::TFrame;
    void ShowQuickHelpTopic(int topic, const QString& keyword) override { shown << QString::number(topic) + keyword; }
    void UpdateQuickHelpTopic(int topic, const QString& keyword) override
    {
        updated << QString::number(topic) + keyword;
    }
    QStringList shown, updated;
};
}  // namespace

// Opening exercises updates the quick help to their topic; the frame's help button shows it.
TEST(ExerciseRoad, OpeningAndHelpGoToTheExerciseQuickHelp)
{
    AppEnvironment environment;
    RegisterExerciseFrame();
    ExerciseHelpRecorder* help = nullptr;
    RegisterFrame(QStringLiteral("FrameHelp"), [&help](TMainServices& host, QWidget* parent) -> TFrame* {
        return help = new ExerciseHelpRecorder(host, parent);
    });
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame && help);
    frame->OpenExercises(1);
    EXPECT_TRUE(help->updated.contains(QStringLiteral("23Hilfe_Übungen"))) << help->updated.join('|').toStdString();
    auto* button = frame->findChild<QToolButton*>(QStringLiteral("spFrameHelp"));
    ASSERT_TRUE(button);
    button->click();  // the frame itself stays hidden here
    EXPECT_EQ(help->shown, QStringList{QStringLiteral("23Hilfe_Übungen")});

    // Each box has its corner shape; two carry the hint.
    int corners = 0, hinted = 0;
    for (QGroupBox* box : frame->findChildren<QGroupBox*>())
        for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->size() != QSize(9, 9))  // the corner shape's size
                continue;
            ToggleGroupBox(child);
            if (!IsGroupBoxCollapsed(child))
                continue;
            EXPECT_EQ(box->height(), CollapsedGroupBoxHeight);
            ToggleGroupBox(child);
            ++corners;
            hinted += child->toolTip() == QStringLiteral("Show/hide") ? 1 : 0;
        }
    EXPECT_EQ(corners, 3);
    EXPECT_EQ(hinted, 2);
    form.close();
}

TEST(ExerciseRoad, StartStepsButtonsAndTerminate)
{
    AppEnvironment environment;
    RegisterExerciseFrame();
    RegisterOverviewForm();
    TempFolder folder;
    const QString demo = CopyDemoProject(folder);
    folder.write(QStringLiteral("course.txt"),
                 "Exercise=Demo\r\n"
                 "Directory=" + folder.path().toUtf8() + "\r\n"
                 "Steps=2\r\n"
                 "Open the demo [Project/Open project]\r\n"
                 "Nothing here [Measure]\r\n"
                 "Buttons=1\r\n"
                 "Arrange [Windows/Arrange]\r\n");
    DialogScript dialogs;
    dialogs.SignIn();
    const QString before = QDir::currentPath();
    const auto restoreFolder = qScopeGuard([&before] { QDir::setCurrent(before); });
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1400, 900);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ApplicationSettings.LoadWindows = 1;
    LayoutSettings.DefaultWinSizeX = 200;
    LayoutSettings.DefaultWinSizeY = 200;

    form.Command(QStringLiteral("Uebungen1"))->trigger();
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->LoadExerciseFile(folder.file(QStringLiteral("course.txt"))), 1);
    frame->ListBox1->setCurrentRow(0);
    ASSERT_TRUE(frame->CurrentExercise());
    EXPECT_TRUE(frame->Button1->isEnabled());
    EXPECT_FALSE(frame->Button2->isEnabled());
    // The exercise's folder becomes the current folder, of the process and of the file dialogs.
    EXPECT_EQ(form.CurrentFolder, folder.path() + QLatin1Char('/'));
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());

    // Start: a new project; the list and Start are locked while it is open.
    frame->Button1->click();
    ASSERT_TRUE(CurrentProject);
    EXPECT_FALSE(frame->ListBox1->isEnabled());
    EXPECT_FALSE(frame->Button1->isEnabled());
    EXPECT_TRUE(frame->Button2->isEnabled());
    // The exercise's buttons show on the bar.
    EXPECT_FALSE(form.ButtonToolBar()->isHidden());

    // The first step opens the demo through Project > Open project.
    dialogs.Choose(demo);
    frame->StringGrid1->setCurrentCell(0, 1);
    frame->StringGrid1DblClick();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, demo);
    ASSERT_EQ(form.ImageWindowList().size(), 4u);

    // The second names no item.
    dialogs.Press(1);
    frame->StringGrid1->setCurrentCell(1, 1);
    frame->StringGrid1DblClick();
    EXPECT_TRUE(dialogs.shown.join('|').contains(QStringLiteral("Syntax error"))) << dialogs.shown.join('|').toStdString();

    // The bar's button arranges the windows.
    QToolButton* arrange = exerciseBarButton(form, QStringLiteral("Arrange"));
    ASSERT_TRUE(arrange);
    arrange->click();
    QCoreApplication::processEvents();
    std::vector<QRect> places;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        places.push_back(ImageWindowOf(ProjectImages.Object(i))->SubWindow()->geometry());
    EXPECT_EQ(places.front(), QRect(1, 1, 200, 200));
    EXPECT_EQ(places[1], QRect(201, 1, 200, 200));

    // A rebuilt bar is what the enabling rules follow afterwards.
    frame->RefreshExercise();
    frame->RefreshExercise();
    form.UpdateMenuState();
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("Arrange"))->isEnabled());

    form.Command(QStringLiteral("FensterUebersichtsbilder1"))->trigger();
    auto* overview = dynamic_cast<TOverviewForm*>(form.Dialog(QStringLiteral("TOverviewForm")));
    ASSERT_TRUE(overview);
    EXPECT_SOON_EQ(overview->TileCount(), 4);
    overview->close();

    // Terminate closes the project and unlocks the list; the exercise's buttons go with it.
    CurrentProject->Modified = false;
    frame->Button2->click();
    EXPECT_FALSE(CurrentProject);
    EXPECT_TRUE(frame->ListBox1->isEnabled());
    EXPECT_TRUE(frame->Button1->isEnabled());
    EXPECT_TRUE(form.ButtonToolBar()->isHidden());
    EXPECT_EQ(dialogs.pending(), 0);
}

// The steps and Terminate follow the open project, however it was opened, while an exercise is
// chosen; the list and Start are locked while a project is open. Greyed, each says why.
TEST(ExerciseRoad, StepsAndTerminateFollowTheOpenProjectOfAChosenExercise)
{
    AppEnvironment environment;
    RegisterExerciseFrame();
    TempFolder folder;
    const QString demo = CopyDemoProject(folder);
    folder.write(QStringLiteral("course.txt"),
                 "Exercise=Tiles\r\n"
                 "Steps=1\r\n"
                 "Tile the windows [Windows/Tile horizontal]\r\n");
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Command(QStringLiteral("Uebungen1"))->trigger();
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->LoadExerciseFile(folder.file(QStringLiteral("course.txt"))), 1);
    const auto openDemoFromTheMenu = [&] {
        if (CurrentProject)
            CurrentProject->Modified = false;
        dialogs.Choose(demo);
        form.Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject);
        ASSERT_EQ(CurrentProject->FileName, demo);
        QCoreApplication::processEvents();
    };
    struct State {
        bool list, start, terminate, steps;
    };
    const auto expectState = [&](const char* where, State s) {
        SCOPED_TRACE(where);
        EXPECT_EQ(frame->ListBox1->isEnabled(), s.list);
        EXPECT_EQ(frame->Button1->isEnabled(), s.start);
        EXPECT_EQ(frame->Button2->isEnabled(), s.terminate);
        EXPECT_EQ(frame->GroupBox3->isEnabled(), s.steps);
        for (QWidget* control : {static_cast<QWidget*>(frame->ListBox1), static_cast<QWidget*>(frame->Button1),
                                 static_cast<QWidget*>(frame->Button2), static_cast<QWidget*>(frame->GroupBox3)})
            EXPECT_EQ(GreyedReason(control).isEmpty(), control->isEnabled()) << control->objectName().toStdString();
    };

    expectState("nothing chosen", {true, false, false, false});
    EXPECT_EQ(GreyedReason(frame->Button1), QStringLiteral("Choose an exercise in the list first"));
    frame->ListBox1->setCurrentRow(0);
    expectState("chosen", {true, true, false, false});

    // Chosen but not started, the demo opened from the menu: its steps run on it.
    openDemoFromTheMenu();
    expectState("opened from the menu", {false, false, true, true});
    EXPECT_EQ(GreyedReason(frame->Button1), QStringLiteral("A project is open: close it to start an exercise"));
    QAction* tile = form.Command(QStringLiteral("FensterNebeneinander1"));
    ASSERT_TRUE(tile);
    int tiled = 0;
    QObject::connect(tile, &QAction::triggered, &form, [&tiled] { ++tiled; });
    frame->StringGrid1->setCurrentCell(0, 1);
    frame->StringGrid1DblClick();
    EXPECT_EQ(tiled, 1);

    // Closed from the menu: the list and Start are free again.
    CurrentProject->Modified = false;
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);
    QCoreApplication::processEvents();
    expectState("closed", {true, true, false, false});

    // Started, then another project opened from the menu: the steps go on with that one.
    frame->Button1->click();
    ASSERT_TRUE(CurrentProject);
    expectState("started", {false, false, true, true});
    openDemoFromTheMenu();
    expectState("another opened", {false, false, true, true});
    frame->StringGrid1DblClick();
    EXPECT_EQ(tiled, 2);

    // Terminate closes it.
    CurrentProject->Modified = false;
    frame->Button2->click();
    EXPECT_FALSE(CurrentProject);
    expectState("terminated", {true, true, false, false});
    EXPECT_EQ(dialogs.pending(), 0);
}

// A step whose item is greyed runs nothing, as the greyed menu item does not, and the status bar says
// why; a newly loaded file shows its exercises with none chosen, nothing of the previous one.
TEST(ExerciseRoad, AGreyedStepRunsNothingAndANewFileKeepsTheChosenExercise)
{
    AppEnvironment environment;
    RegisterExerciseFrame();
    TempFolder folder;
    folder.write(QStringLiteral("course.txt"),
                 "Exercise=First\r\n"
                 "Sheet=first.pdf\r\n"
                 "Webpage=https://example.org/first\r\n"
                 "Steps=2\r\n"
                 "Measure image points [Measure/Image coordinates]\r\n"
                 "Tile the windows [Windows/Tile horizontal]\r\n");
    folder.write(QStringLiteral("other.txt"), "Exercise=Second\r\nExercise=Third\r\n");
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    form.Command(QStringLiteral("Uebungen1"))->trigger();
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->LoadExerciseFile(folder.file(QStringLiteral("course.txt"))), 1);
    frame->ListBox1->setCurrentRow(0);
    frame->Button1->click();  // Start: a new project without images
    ASSERT_TRUE(CurrentProject);
    ASSERT_EQ(frame->StringGrid1->rowCount(), 2);
    form.UpdateMenuState();
    QAction* item = form.Command(QStringLiteral("MessenBildkoordinaten1"));
    ASSERT_TRUE(item);
    ASSERT_FALSE(item->isEnabled());
    int ran = 0;
    QObject::connect(item, &QAction::triggered, &form, [&ran] { ++ran; });
    dialogs.shown.clear();
    frame->StringGrid1->setCurrentCell(0, 1);
    frame->StringGrid1DblClick();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(form.StatusText(2), QStringLiteral("Measure > Image coordinates is greyed: what it needs is not there "
                                                 "yet: do the steps before it first"));

    // While a command runs the menus are greyed, and with them items whose own action stays enabled.
    QAction* coordinates = form.Command(QStringLiteral("FensterNebeneinander1"));
    ASSERT_TRUE(coordinates);
    int coordinatesRan = 0;
    QObject::connect(coordinates, &QAction::triggered, &form, [&coordinatesRan] { ++coordinatesRan; });
    form.BeginMenuCommand(form.Command(QStringLiteral("MessenBildkoordinaten1")), 1);
    form.UpdateMenuState();
    ASSERT_TRUE(coordinates->isEnabled());
    ASSERT_FALSE(form.Command(QStringLiteral("Fenster1"))->isEnabled());
    frame->StringGrid1->setCurrentCell(1, 1);
    frame->StringGrid1DblClick();
    EXPECT_EQ(coordinatesRan, 0);
    EXPECT_EQ(form.StatusText(2), QStringLiteral("Windows > Tile horizontal is greyed: end the running command "
                                                 "first (close its frame)"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    // With the command ended the same step runs.
    form.EndMenuCommand();
    form.UpdateMenuState();
    frame->StringGrid1DblClick();
    EXPECT_EQ(coordinatesRan, 1);

    // Terminate, then another file through Open: its exercises are listed, and the chosen exercise
    // stays chosen with its sheet, page and steps.
    CurrentProject->Modified = false;
    frame->Button2->click();
    ASSERT_FALSE(CurrentProject);
    ASSERT_EQ(frame->Label2->text(), QStringLiteral("first.pdf"));
    dialogs.Choose(folder.file(QStringLiteral("other.txt")));
    frame->BitBtn1->click();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(frame->ListBox1->count(), 2);
    EXPECT_EQ(frame->ListBox1->item(0)->text(), QStringLiteral("Second"));
    EXPECT_EQ(frame->ListBox1->currentRow(), -1);
    ASSERT_TRUE(frame->CurrentExercise());
    EXPECT_EQ(frame->CurrentExercise()->Name, QStringLiteral("First"));
    EXPECT_EQ(frame->Label2->text(), QStringLiteral("first.pdf"));
    EXPECT_EQ(frame->Label4->text(), QStringLiteral("https://example.org/first"));
    EXPECT_EQ(frame->StringGrid1->rowCount(), 2);
    EXPECT_TRUE(frame->Button1->isEnabled());
    // Picking one shows it.
    frame->ListBox1->setCurrentRow(1);
    EXPECT_EQ(frame->CurrentExercise()->Name, QStringLiteral("Third"));
    EXPECT_TRUE(frame->Button1->isEnabled());
}

TEST(ExerciseRoad, LoadingButtonSetsTwiceOffersBothFiles)
{
    AppEnvironment environment;
    TempFolder folder;
    folder.write(QStringLiteral("one.txt"), "Exercise=Alpha\r\nButtons=1\r\nArrange [Windows/Arrange]\r\n");
    folder.write(QStringLiteral("two.txt"),
                 "Exercise=Beta\r\nButtons=2\r\nCascade [Windows/Cascade]\r\nNew [Project/New project]\r\n");
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QStringList offered;
    auto choose = [&](int row) {
        return [&offered, row](QDialog& dialog) {
            auto* chooser = dynamic_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser);
            offered.clear();
            for (int i = 0; i < chooser->ListBox1->count(); ++i)
                offered << chooser->ListBox1->item(i)->text();
            chooser->ListBox1->setCurrentRow(row);
            chooser->BitBtn1->click();
        };
    };
    dialogs.Choose(folder.file(QStringLiteral("one.txt"))).Then(choose(0));
    form.Command(QStringLiteral("PopupSchalterLaden1"))->trigger();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Alpha")});
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("Arrange")));

    dialogs.Choose(folder.file(QStringLiteral("two.txt"))).Then(choose(1));
    form.Command(QStringLiteral("PopupSchalterLaden1"))->trigger();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    ASSERT_TRUE(UserButtons());
    EXPECT_EQ(UserButtons()->Name, QStringLiteral("Beta"));
    EXPECT_FALSE(exerciseBarButton(form, QStringLiteral("Arrange")));
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("Cascade")));
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("New")));
    form.UpdateMenuState();

    // A third file with a set named like the first: its row builds its own set, not the first file's.
    folder.write(QStringLiteral("three.txt"), "Exercise=Alpha\r\nButtons=1\r\nTile [Windows/Tile horizontal]\r\n");
    dialogs.Choose(folder.file(QStringLiteral("three.txt"))).Then(choose(2));
    form.Command(QStringLiteral("PopupSchalterLaden1"))->trigger();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("Tile")));
    EXPECT_FALSE(exerciseBarButton(form, QStringLiteral("Arrange")));
    // With "Sort" on the row counts in the sorted list.
    dialogs.Choose(folder.file(QStringLiteral("one.txt"))).Then([](QDialog& dialog) {
        auto* chooser = dynamic_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        chooser->SetSorted(true);
        const QList<QListWidgetItem*> beta = chooser->ListBox1->findItems(QStringLiteral("Beta"), Qt::MatchExactly);
        ASSERT_EQ(beta.size(), 1);
        chooser->ListBox1->setCurrentItem(beta.first());
        chooser->BitBtn1->click();
        chooser->SetSorted(false);
    });
    form.Command(QStringLiteral("PopupSchalterLaden1"))->trigger();
    ASSERT_TRUE(UserButtons());
    EXPECT_EQ(UserButtons()->Name, QStringLiteral("Beta"));
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("Cascade")));
    EXPECT_EQ(dialogs.pending(), 0);
}

// The bar follows the chosen exercise: one without buttons leaves it empty, not holding the buttons
// of the exercise chosen before. The bar's Load asks in the main window's "Open file" dialog.
TEST(ExerciseRoad, TheBarHoldsOnlyTheChosenExercisesButtons)
{
    AppEnvironment environment;
    RegisterExerciseFrame();
    TempFolder folder;
    folder.write(QStringLiteral("course.txt"),
                 "Exercise=With buttons\r\nButtons=1\r\nArrange [Windows/Arrange]\r\n"
                 "Exercise=Without buttons\r\nSteps=1\r\nArrange [Windows/Arrange]\r\n");
    folder.write(QStringLiteral("set.txt"), "Exercise=Set\r\nButtons=1\r\nCascade [Windows/Cascade]\r\n");
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    form.Command(QStringLiteral("Uebungen1"))->trigger();
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->LoadExerciseFile(folder.file(QStringLiteral("course.txt"))), 2);
    frame->ListBox1->setCurrentRow(0);
    EXPECT_TRUE(exerciseBarButton(form, QStringLiteral("Arrange")));
    frame->ListBox1->setCurrentRow(1);
    EXPECT_FALSE(exerciseBarButton(form, QStringLiteral("Arrange")));
    EXPECT_TRUE(form.ButtonToolBar()->actions().isEmpty());
    form.UpdateMenuState();

    // Both ways to open an exercise file, the bar's Load and the frame's Open, show the same dialog.
    const std::pair<const char*, std::function<void()>> opens[] = {
        {"bar's Load", [&form] { form.Command(QStringLiteral("PopupSchalterLaden1"))->trigger(); }},
        {"frame's Open", [frame] { frame->BitBtn1->click(); }},
    };
    for (const auto& [name, openFile] : opens) {
        SCOPED_TRACE(name);
        QString title;
        dialogs.Then([&title](QDialog& dialog) {
            title = dialog.windowTitle();
            dialog.done(QDialog::Rejected);
        });
        openFile();
        EXPECT_EQ(title, QStringLiteral("Open file"));
        EXPECT_EQ(dialogs.pending(), 0);
    }
}

// "Close" at the bottom, like the title row's close, hides the frame, resets the image windows and
// ends the command, also while a step's frame is beside it.
TEST(ExerciseRoad, CloseEndsTheCommandWithAFrameBesideIt)
{
    AppEnvironment environment;
    struct Host : TDetachedMainServices {
        void ShowFrame(TFrame* frame, bool visible) override { frame->setVisible(visible); }
        bool CommandFrameShown() const override { return true; }
        void ResetImageWindows(int index) override { resets.push_back(index); }
        void EndMenuCommand() override { ++ended; }
        std::vector<int> resets;
        int ended = 0;
    } host;
    TFrameExercise frame(host, nullptr);
    frame.show();
    ASSERT_TRUE(frame.Panel4);
    EXPECT_EQ(frame.Panel4->text(), QStringLiteral("Close"));
    frame.Panel4->click();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(host.resets, std::vector<int>{-1});
    EXPECT_EQ(host.ended, 1);
}
