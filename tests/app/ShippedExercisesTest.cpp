// The exercise, assistant and teaching files shipped with the program: every menu path in them names
// an existing main-menu item, every worksheet is there, and the build puts all of them beside the
// program; and the resection exercise walked as a student would, through the frame and the button bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "AppTestSupport.h"
#include "CommandFramework.h"
#include "ExerciseFrame.h"
#include "Exercises.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "OrientationFrames.h"
#include "ProgramWindows.h"
#include "ProgramState.h"
#include "ResectionFrame.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

const QString shippedExerciseFiles[] = {QStringLiteral("TevoExercises.txt"), QStringLiteral("TevoAssistant.txt")};
const QString shippedTeachingFile = QStringLiteral("Tevoteaching.txt");

QString shippedDataFile(const QString& name)
{
    return QStringLiteral(TEVO_DATA_DIR "/") + name;
}

// Every menu path of the main menu as the teaching index names commands ("Measure:Image coordinates:").
void shippedCollectPaths(const QList<QAction*>& items, QStringList& paths)
{
    for (QAction* item : items) {
        if (item->isSeparator())
            continue;
        paths << MenuItemPath(item).toLower();
        if (item->menu())
            shippedCollectPaths(item->menu()->actions(), paths);
    }
}

struct ShippedMainWindow {
    AppEnvironment environment;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    ShippedMainWindow()
    {
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QList<QAction*> topMenus() const { return form->menuBar()->actions(); }
};

QToolButton* shippedBarButton(TMainForm& form, const QString& caption)
{
    for (QToolButton* button : form.ButtonToolBar()->findChildren<QToolButton*>())
        if (button->text() == WrapButtonCaption(caption))
            return button;
    return nullptr;
}

// Double click on the step of that caption in the frame's grid, as the student does.
bool shippedRunStep(TFrameExercise& frame, const QString& caption)
{
    for (int row = 0; row < frame.StringGrid1->rowCount(); ++row)
        if (frame.StringGrid1->item(row, 1)->text() == caption) {
            frame.StringGrid1->setCurrentCell(row, 1);
            const QRect cell = frame.StringGrid1->visualItemRect(frame.StringGrid1->item(row, 1));
            // The view answers a double click only on the cell its press went to.
            QTest::mouseClick(frame.StringGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(frame.StringGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            return true;
        }
    return false;
}

}  // namespace

// A path that names no menu item gives a step that answers "Syntax error" and a button that does
// nothing, so none of the shipped files may hold one.
TEST(ShippedExercises, EveryStepButtonAndTeachingPathNamesAMenuItemAndEverySheetIsThere)
{
    ShippedMainWindow main;
    for (const QString& name : shippedExerciseFiles) {
        SCOPED_TRACE(name.toStdString());
        TExerciseList list;
        ASSERT_GT(ReadExerciseFile(shippedDataFile(name), &list, main.topMenus(), QString()), 0);
        for (const auto& exercise : list) {
            SCOPED_TRACE(exercise->Name.toStdString());
            EXPECT_FALSE(exercise->Steps.empty());
            EXPECT_FALSE(exercise->Buttons.empty());
            for (const TExerciseStep& step : exercise->Steps)
                EXPECT_FALSE(step.MenuItem.isEmpty()) << step.Caption.toStdString() << " [" << step.MenuPath.toStdString() << "]";
            for (const TButtonAction& button : exercise->Buttons)
                EXPECT_FALSE(button.MenuItem.isEmpty()) << button.Caption.toStdString() << " [" << button.MenuPath.toStdString() << "]";
            // Worksheets are made by the build from their Markdown, beside the program.
            if (!exercise->Sheet.isEmpty())
                EXPECT_TRUE(QFileInfo(QStringLiteral(TEVO_PROGRAM_DIR "/") + exercise->Sheet).isFile())
                    << exercise->Sheet.toStdString();
        }
        if (name == QStringLiteral("TevoExercises.txt"))
            for (const auto& exercise : list)
                EXPECT_FALSE(exercise->Sheet.isEmpty()) << exercise->Name.toStdString();
    }

    QStringList paths;
    shippedCollectPaths(main.topMenus(), paths);
    int entries = 0;
    for (const QString& line : ReadLines(shippedDataFile(shippedTeachingFile))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        ++entries;
        const QString path = line.left(eq).trimmed();
        EXPECT_TRUE(paths.contains(path.toLower())) << path.toStdString();
        EXPECT_EQ(line.mid(eq + 1).trimmed(), QStringLiteral("Tevomanual.EN.pdf")) << path.toStdString();
    }
    EXPECT_GT(entries, 20);
    main.form->close();
}

// The build copies every shipped file beside the program, where the program looks for them.
TEST(ShippedExercises, BuildPutsTheFilesAndWorksheetsBesideTheProgram)
{
    const QStringList folders{QStringLiteral(TEVO_PROGRAM_DIR)};
    QStringList names{shippedTeachingFile};
    for (const QString& name : shippedExerciseFiles)
        names << name;
    TExerciseList list;
    ReadExerciseFile(shippedDataFile(QStringLiteral("TevoExercises.txt")), &list, {}, QString());
    ASSERT_FALSE(list.empty());
    for (const auto& exercise : list)
        names << exercise->Sheet;
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo(LocateResourceFile(name, folders)).isFile()) << name.toStdString();

}

// A worksheet in the exercise's folder is taken from there; one shipped with the program is found in
// its data folders whatever the exercise's working folder; one found nowhere keeps the folder's name,
// so that the message says what is missing.
TEST(ShippedExercises, WorksheetInTheExerciseFolderElseInTheDataFolders)
{
    TempFolder work, data;
    work.write(QStringLiteral("own.pdf"), "%PDF");
    data.write(QStringLiteral("own.pdf"), "%PDF");
    data.write(QStringLiteral("shipped.pdf"), "%PDF");
    const QString folder = work.path() + QLatin1Char('/');
    struct Case {
        QString directory, sheet, expected;
    };
    const Case cases[] = {
        {folder, QStringLiteral("own.pdf"), folder + QStringLiteral("own.pdf")},
        {folder, QStringLiteral("shipped.pdf"), data.file(QStringLiteral("shipped.pdf"))},
        {QString(), QStringLiteral("shipped.pdf"), data.file(QStringLiteral("shipped.pdf"))},
        {folder, QStringLiteral("missing.pdf"), folder + QStringLiteral("missing.pdf")},
        {QString(), data.file(QStringLiteral("own.pdf")), data.file(QStringLiteral("own.pdf"))},
        {folder, QString(), folder},
    };
    for (const Case& c : cases) {
        TExerciseRecord exercise;
        exercise.Directory = c.directory;
        exercise.Sheet = c.sheet;
        EXPECT_EQ(ExerciseSheetFile(exercise, {data.path()}), c.expected) << c.directory.toStdString() << c.sheet.toStdString();
    }
}

// The student closes the demo, opens Help > Exercises, picks the resection exercise, starts it, and
// follows its steps: the demo opened through the first step, each image resected (the first through
// the step, the others through the bar's button) and saved, the residuals shown, the project saved under
// a new name; Terminate closes it and unlocks the list.
TEST(ExerciseRoad, ShippedResectionExerciseFollowedThroughFrameAndButtonBar)
{
    DemoRoad road([] { RegisterProgramWindows(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);

    form.Command(QStringLiteral("Uebungen1"))->trigger();
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_EQ(frame->Panel2->text(), QStringLiteral("Exercises"));
    // The test program has no data folder of its own: the shipped file through the frame's Open.
    dialogs.Choose(shippedDataFile(QStringLiteral("TevoExercises.txt")));
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(frame->ListBox1->count(), 7);
    const QList<QListWidgetItem*> found = frame->ListBox1->findItems(QStringLiteral("3 Space resection"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    frame->ListBox1->setCurrentItem(found.front());
    ASSERT_TRUE(frame->CurrentExercise());
    EXPECT_EQ(frame->Label2->text(), QStringLiteral("Worksheet3_Resection.pdf"));
    EXPECT_FALSE(form.ButtonToolBar()->isHidden());
    ASSERT_TRUE(frame->Button1->isEnabled());
    QTest::mouseClick(frame->Button1, Qt::LeftButton);  // Start: a new project
    ASSERT_TRUE(CurrentProject);
    EXPECT_FALSE(frame->ListBox1->isEnabled());

    dialogs.Choose(road.project);
    ASSERT_TRUE(shippedRunStep(*frame, QStringLiteral("Open the demo project")));
    ASSERT_TRUE(CurrentProject);
    ASSERT_EQ(CurrentProject->FileName, road.project);
    // The demo's layout hides the button bar; the exercise keeps its buttons on screen.
    EXPECT_FALSE(form.ButtonToolBar()->isHidden());
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);

    QToolButton* resectButton = shippedBarButton(form, QStringLiteral("Resection"));
    ASSERT_TRUE(resectButton);
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        // The student picks the image and the control points in the project tree.
        CurrentImage = GetImageRecord(ProjectImages, number);
        CurrentObject = control;
        form.UpdateMenuState();
        if (number == 1)
            ASSERT_TRUE(shippedRunStep(*frame, QStringLiteral("Resection of images 1 to 4")));
        else
            QTest::mouseClick(resectButton, Qt::LeftButton);
        auto* resect = dynamic_cast<TFrameResect*>(form.Frame(QStringLiteral("FrameResect")));
        ASSERT_TRUE(resect && resect->isVisible());
        QTest::mouseClick(resect->ButtonCalc, Qt::LeftButton);
        EXPECT_LT(resect->Model().Sigma0, 0.01);
        dialogs.Press(mrYes);  // save the displayed orientation
        QTest::mouseClick(resect->BitBtn4, Qt::LeftButton);
        EXPECT_EQ(CurrentImage->Orientation.Exterior.X0, resect->Model().Working.Exterior.X0);
        QTest::mouseClick(resect->Panel4, Qt::LeftButton);
        EXPECT_FALSE(resect->isVisible());
    }
    EXPECT_TRUE(CurrentProject->Modified);

    ASSERT_TRUE(shippedRunStep(*frame, QStringLiteral("Residuals of the image points")));
    TFrame* residuals = form.Frame(QStringLiteral("FrameResiduals"));
    ASSERT_TRUE(residuals);
    EXPECT_TRUE(residuals->isVisible());

    const QString saved = road.folder.file(QStringLiteral("exercise3.tvj"));
    dialogs.Choose(saved);
    ASSERT_TRUE(shippedRunStep(*frame, QStringLiteral("Save the project under a new name")));
    EXPECT_EQ(CurrentProject->FileName, saved);
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_EQ(frame->StringGrid1->rowCount(), 4);

    // Terminate closes the project and unlocks the list for the next exercise.
    QTest::mouseClick(frame->Button2, Qt::LeftButton);
    EXPECT_FALSE(CurrentProject);
    EXPECT_TRUE(frame->ListBox1->isEnabled());
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}
