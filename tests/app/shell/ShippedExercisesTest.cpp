// The exercise, assistant and teaching files shipped with the program: every menu path in them names
// an existing main-menu item, every worksheet is there, and the build puts all of them beside the
// program; and the resection exercise on the demo, the stereo and the rectification exercise on the
// facade walked to their end as a student would, through the frame and the button bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "AnaglyphForm.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "CommandFramework.h"
#include "ExerciseFrame.h"
#include "Exercises.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ModelPropertiesForm.h"
#include "ObjectPoints.h"
#include "OrientationFrames.h"
#include "PictureChecks.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "RectificationForm.h"
#include "ResectionFrame.h"
#include "Services.h"
#include "Settings.h"
#include "StereoForm.h"
#include "StereoModels.h"
#include "StereoWindowModel.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString shippedExerciseFiles[] = {QStringLiteral("TevoExercises.txt"), QStringLiteral("TevoAssistant.txt")};
const QString shippedTeachingFile = QStringLiteral("Tevoteaching.txt");

QString shippedDataFile(const QString& name)
{
    return QStringLiteral(TEVO_DATA_DIR "/") + name;
}

// Every menu path of the main menu as the teaching index names commands ("Measure:Image coordinates:"),
// with the item's name.
void shippedCollectPaths(const QList<QAction*>& items, QHash<QString, QString>& paths)
{
    for (QAction* item : items) {
        if (item->isSeparator())
            continue;
        paths.insert(MenuItemPath(item).toLower(), item->objectName());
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

// In the resection frame just opened: calculate, save the orientation to the current image and close.
void shippedResectAndSave(TMainForm& form, DialogScript& dialogs)
{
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

void shippedType(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// The main window at the size of a small screen, Help > Exercises with the shipped file, the exercise
// started and its first step opening a copy of the facade with its control points. Tests assert
// `opened` first.
struct FacadeExerciseRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString project;
    std::unique_ptr<TMainForm> form;
    TFrameExercise* frame = nullptr;
    TBodyRecord* control = nullptr;  // the facade's "Control points", once opened
    bool opened = false;

    explicit FacadeExerciseRoad(const QString& exercise)
    {
        RegisterProgramWindows();
        // A button set loaded by an earlier test of the process would come back with the project.
        UserButtons() = nullptr;
        project = CopyExampleProject(folder, QStringLiteral("facade"));
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ApplicationSettings.LoadWindows = 1;
        form->resize(1366, 768);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return;
        form->Command(QStringLiteral("Uebungen1"))->trigger();
        frame = dynamic_cast<TFrameExercise*>(form->Frame(QStringLiteral("FrameExercise")));
        if (!frame)
            return;
        dialogs.Choose(QStringLiteral(TEVO_DATA_DIR "/TevoExercises.txt"));
        QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
        const QList<QListWidgetItem*> found = frame->ListBox1->findItems(exercise, Qt::MatchExactly);
        if (found.size() != 1)
            return;
        frame->ListBox1->setCurrentItem(found.front());
        QTest::mouseClick(frame->Button1, Qt::LeftButton);  // Start
        dialogs.Choose(project);
        opened = shippedRunStep(*frame, QStringLiteral("Open the facade project")) && CurrentProject
                 && CurrentProject->FileName == project
                 && ProjectObjects.GetBody(QStringLiteral("Control points"), control) >= 0 && control;
    }
    // The last step saves the project under the name in the road's folder; Terminate closes it.
    void saveAsAndTerminate(const QString& name)
    {
        const QString saved = folder.file(name);
        dialogs.Choose(saved);
        ASSERT_TRUE(shippedRunStep(*frame, QStringLiteral("Save the project under a new name")));
        EXPECT_EQ(CurrentProject->FileName, saved);
        EXPECT_FALSE(CurrentProject->Modified);
        QTest::mouseClick(frame->Button2, Qt::LeftButton);
        EXPECT_FALSE(CurrentProject);
        EXPECT_TRUE(QFileInfo(saved).isFile());
        EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    }
    ~FacadeExerciseRoad()
    {
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        if (form)
            form->close();
    }
};

}  // namespace

// A path that names no menu item gives a step that answers "Syntax error" and a button that does
// nothing, and an item without a command never shows in the menu; none of the shipped files may
// hold either.
TEST(ShippedExercises, EveryStepButtonAndTeachingPathNamesAMenuItemAndEverySheetIsThere)
{
    ShippedMainWindow main;
    const auto isCommand = [](const QString& item) {
        return TMainForm::CommandServiceOf(item).Kind != TMainForm::TCommandService::None;
    };
    for (const QString& name : shippedExerciseFiles) {
        SCOPED_TRACE(name.toStdString());
        TExerciseList list;
        ASSERT_GT(ReadExerciseFile(shippedDataFile(name), &list, main.topMenus(), QString()), 0);
        for (const auto& exercise : list) {
            SCOPED_TRACE(exercise->Name.toStdString());
            EXPECT_FALSE(exercise->Steps.empty());
            EXPECT_FALSE(exercise->Buttons.empty());
            for (const TExerciseStep& step : exercise->Steps)
                EXPECT_TRUE(isCommand(step.MenuItem)) << step.Caption.toStdString() << " [" << step.MenuPath.toStdString() << "]";
            for (const TButtonAction& button : exercise->Buttons)
                EXPECT_TRUE(isCommand(button.MenuItem)) << button.Caption.toStdString() << " [" << button.MenuPath.toStdString() << "]";
            // Worksheets are made by the build from their Markdown, beside the program.
            if (!exercise->Sheet.isEmpty())
                EXPECT_TRUE(QFileInfo(QStringLiteral(TEVO_PROGRAM_DIR "/") + exercise->Sheet).isFile())
                    << exercise->Sheet.toStdString();
        }
        if (name == QStringLiteral("TevoExercises.txt"))
            for (const auto& exercise : list)
                EXPECT_FALSE(exercise->Sheet.isEmpty()) << exercise->Name.toStdString();
    }

    QHash<QString, QString> paths;
    shippedCollectPaths(main.topMenus(), paths);
    int entries = 0;
    for (const QString& line : ReadLines(shippedDataFile(shippedTeachingFile))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        ++entries;
        const QString path = line.left(eq).trimmed();
        EXPECT_TRUE(isCommand(paths.value(path.toLower()))) << path.toStdString();
        // The manual at the command's place (the places are checked against the built manual).
        EXPECT_EQ(line.mid(eq + 1).trimmed().section(QLatin1Char('#'), 0, 0), QStringLiteral("Tevomanual.EN.pdf"))
            << path.toStdString();
    }
    EXPECT_GT(entries, 20);
    main.form->close();
}

// At 1366 x 768 the assistant's frame keeps its width whatever the length of the file's name: the
// name is shortened to the room there is, so the frame's title buttons stay in sight.
TEST(ShippedExercises, AssistantFrameFitsItsDockWithALongFileName)
{
    AppEnvironment environment;
    RegisterExerciseFrame();
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Command(QStringLiteral("Assistent1"))->trigger();
    auto* frame = dynamic_cast<TFrameExercise*>(form.Frame(QStringLiteral("FrameExercise")));
    ASSERT_TRUE(frame && frame->isVisible());
    TempFolder folder;
    const QString deep = QStringLiteral("a-folder-with-a-long-name-for-the-course-material/").repeated(6);
    ASSERT_TRUE(QDir().mkpath(folder.file(deep)));
    const QString file = folder.file(deep + QStringLiteral("TevoAssistant.txt"));
    ASSERT_TRUE(QFile::copy(shippedDataFile(QStringLiteral("TevoAssistant.txt")), file));
    const int before = frame->minimumSizeHint().width();
    ASSERT_GT(frame->LoadExerciseFile(file), 0);
    QCoreApplication::processEvents();
    EXPECT_LE(frame->minimumSizeHint().width(), before);
    EXPECT_LE(frame->minimumSizeHint().width(), form.DockOf(frame)->width());
    EXPECT_EQ(frame->Label3->toolTip(), file);
    EXPECT_TRUE(frame->Label3->text().endsWith(QStringLiteral("TevoAssistant.txt"))) << frame->Label3->text().toStdString();
    form.close();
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
    ASSERT_EQ(frame->ListBox1->count(), 10);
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
    // The bar follows the layout of the project the step opened: the demo's hides it, and the
    // student shows it again through the Windows menu.
    EXPECT_TRUE(form.ButtonToolBar()->isHidden());
    form.Command(QStringLiteral("FensterSchalterleiste1"))->trigger();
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
        ASSERT_NO_FATAL_FAILURE(shippedResectAndSave(form, dialogs));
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

// The worksheet's road: images 7 and 8 resected (the first through the step, the second through the
// bar's button), the model "Stereo pair" of the two shown with its base, the anaglyph "Anaglyphs 7_8"
// made, and check point 106 on the balcony found in the stereo window, where the balcony's x-parallax
// is larger than the wall's.
TEST(ExerciseRoad, ShippedStereoExerciseFollowedOnTheFacade)
{
    FacadeExerciseRoad road(QStringLiteral("5 Stereo model and anaglyph"));
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TFrameExercise& frame = *road.frame;
    TBodyRecord* control = road.control;
    TBodyRecord* check = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Check points"), check), 0);

    QToolButton* resectButton = shippedBarButton(form, QStringLiteral("Resection"));
    ASSERT_TRUE(resectButton);
    for (int number : {7, 8}) {
        SCOPED_TRACE(number);
        CurrentImage = GetImageRecord(ProjectImages, number);
        CurrentObject = control;
        form.UpdateMenuState();
        if (number == 7)
            ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Resection of images 7 and 8")));
        else
            QTest::mouseClick(resectButton, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(shippedResectAndSave(form, dialogs));
        // Taken 12.5 m before the wall at 4.5 m height, 2 m apart.
        EXPECT_NEAR(CurrentImage->Orientation.Exterior.X0, number == 7 ? 5000.0 : 7000.0, 5.0);
        EXPECT_NEAR(CurrentImage->Orientation.Exterior.Y0, -12500.0, 5.0);
        EXPECT_NEAR(CurrentImage->Orientation.Exterior.Z0, 4500.0, 5.0);
    }

    ASSERT_EQ(ProjectModels.Count(), 1);
    TModelRecord* model = ProjectModels.Object(0);
    CurrentModel = model;
    form.UpdateMenuState();
    QString left, right;
    dialogs.Then([&](QDialog& dialog) {
        auto* properties = dynamic_cast<TModelPropertiesForm*>(&dialog);
        ASSERT_TRUE(properties);
        left = properties->ComboBox1->currentText();
        right = properties->ComboBox3->currentText();
        dialog.reject();
    });
    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("The stereo model \"Stereo pair\"")));
    EXPECT_EQ(left, QStringLiteral("7"));
    EXPECT_EQ(right, QStringLiteral("8"));

    const int imagesBefore = ProjectImages.Count();
    dialogs.Then([&](QDialog& dialog) {
        auto* anaglyphs = qobject_cast<TAnaglyphForm*>(&dialog);
        ASSERT_TRUE(anaglyphs);
        for (int side = 0; side < 2; ++side) {
            QComboBox* combo = anaglyphs->ImageCombos[size_t(side)];
            const int index = combo->findData(side + 7);
            ASSERT_GE(index, 0);
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        }
        QTest::mouseClick(anaglyphs->ButtonCreate, Qt::LeftButton);
        dialog.done(mrOK);
    });
    dialogs.Press(mrYes);  // the name question
    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Anaglyph image")));
    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 1);
    TImageRecord* anaglyph = nullptr;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == QStringLiteral("Anaglyphs 7_8"))
            anaglyph = ProjectImages.Object(i);
    ASSERT_TRUE(anaglyph && anaglyph->Picture);
    EXPECT_EQ(anaglyph->Picture->Width(), 1600);
    EXPECT_EQ(anaglyph->Picture->Height(), 1200);

    CurrentModel = model;
    CurrentObject = check;
    form.UpdateMenuState();
    double wallParallax = 0.0, balconyParallax = 0.0;
    QString nextFree;
    dialogs.Then([&](QDialog& dialog) {
        auto* stereo = qobject_cast<TStereoForm*>(&dialog);
        ASSERT_TRUE(stereo);
        EXPECT_EQ(stereo->GroupBox1->title(), QStringLiteral("Left image: facade7.jpg"));
        EXPECT_EQ(stereo->GroupBox2->title(), QStringLiteral("Right image: facade8.jpg"));
        QTest::mouseClick(stereo->BitBtn3, Qt::LeftButton);  // Load
        ASSERT_TRUE(stereo->Anaglyph);
        EXPECT_EQ(stereo->Anaglyph->Width(), 1600);
        EXPECT_DOUBLE_EQ(stereo->State.Reduction, 1.0);
        auto parallaxAt = [&](int number) {
            stereo->EditNumber->setText(QString::number(number));
            QTest::mouseClick(stereo->spGotoPoint, Qt::LeftButton);
            EXPECT_EQ(stereo->State.Mark.Point.PointNumber, number);
            QPointF l, r;
            bool lOk = false, rOk = false;
            EXPECT_TRUE(ProjectMark(stereo->State, stereo->State.Mark.Point, l, r, lOk, rOk) && lOk && rOk);
            return l.x() - r.x();
        };
        wallParallax = parallaxAt(101);
        balconyParallax = parallaxAt(106);
        EXPECT_EQ(stereo->EditZ->text(), QStringLiteral("3.6500"));
        QTest::mouseClick(stereo->ButtonNextFree, Qt::LeftButton);
        nextFree = stereo->EditNumber->text();
        dialog.reject();
    });
    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Measure in the stereo model")));
    // 8 mm x 2 m: 1.28 mm at 12.5 m (the wall), 1.40 mm at 11.4 m (the balcony), pixels of 5 um.
    EXPECT_NEAR(wallParallax, 256.0, 2.0);
    EXPECT_NEAR(balconyParallax, 280.7, 2.0);
    EXPECT_EQ(nextFree, QStringLiteral("111"));

    ASSERT_NO_FATAL_FAILURE(road.saveAsAndTerminate(QStringLiteral("exercise5.tvj")));
}

// The worksheet's numbers: the wall's control points 1 to 6 (image 1 sees five of them), the XZ plane
// from 0 to 12 m and 0 to 9 m at 1 cm, so a picture of 1200 x 900 pixels where target 5 (X 4.8 m,
// Z 6.15 m) lies where the plane's pixel transformation puts it.
TEST(ExerciseRoad, ShippedRectificationExerciseFollowedOnTheFacade)
{
    FacadeExerciseRoad road(QStringLiteral("6 Image rectification"));
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TFrameExercise& frame = *road.frame;
    CurrentObject = road.control;
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(CurrentImage);
    form.UpdateMenuState();
    const int imagesBefore = ProjectImages.Count();

    int residualRows = 0;
    double residualLength = -1.0;
    QString planeCaption;
    dialogs.Then([&](QDialog& dialog) {
        auto* rectify = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(rectify);
        rectify->MethodCombo->setCurrentIndex(0);
        emit rectify->MethodCombo->activated(0);
        rectify->FunctionCombo->setCurrentIndex(0);
        emit rectify->FunctionCombo->activated(0);
        // The wall is the plane Y = 0: the plane button steps on to the XZ plane.
        for (int i = 0; i < 4 && rectify->PlaneLabel->text() != QStringLiteral("XZ Plane"); ++i)
            QTest::mouseClick(rectify->PlaneLabel, Qt::LeftButton);
        planeCaption = rectify->PlaneLabel->text();
        for (int i = 0; i < rectify->clbImagePoints->count(); ++i)
            if (rectify->clbImagePoints->item(i)->text().toInt() <= 6)
                rectify->clbImagePoints->item(i)->setCheckState(Qt::Checked);
        QTest::mouseClick(rectify->TransferRight, Qt::LeftButton);
        shippedType(rectify->MinU, QStringLiteral("0"));
        shippedType(rectify->MaxU, QStringLiteral("12"));
        shippedType(rectify->MinV, QStringLiteral("0"));
        shippedType(rectify->MaxV, QStringLiteral("9"));
        rectify->ResolutionLock->setChecked(true);
        shippedType(rectify->ResU, QStringLiteral("0.01"));
        EXPECT_EQ(rectify->SizeU->text(), QStringLiteral("1200"));
        EXPECT_EQ(rectify->SizeV->text(), QStringLiteral("900"));
        QTest::mouseClick(rectify->CalculateButton, Qt::LeftButton);
        residualRows = int(rectify->Residuals().size());
        for (const auto& [number, residual] : rectify->Residuals())
            residualLength = std::max(residualLength, std::hypot(residual.U, residual.V));
        QTest::mouseClick(rectify->AssignButton, Qt::LeftButton);
        QTest::mouseClick(rectify->PreviewButton, Qt::LeftButton);
        QTest::mouseClick(rectify->CreateButton, Qt::LeftButton);
        static_cast<QDialog*>(rectify)->done(mrOK);
    });
    dialogs.Press(mrYes);  // assign the parameters to image 1
    dialogs.Press(mrYes);  // "Create image mosaic?"
    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Rectify image 1 onto the wall")));
    EXPECT_EQ(planeCaption, QStringLiteral("XZ Plane"));
    EXPECT_EQ(residualRows, 5);  // 1, 2, 4, 5 and 6: image 1 does not see point 3
    // The wall is a plane and the image points are exact: the fit leaves nothing over.
    EXPECT_GE(residualLength, 0.0);
    EXPECT_LT(residualLength, 0.001);

    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 1);
    TImageRecord* created = nullptr;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == QStringLiteral("Rectification from image 1"))
            created = ProjectImages.Object(i);
    ASSERT_TRUE(created && created->Picture);
    EXPECT_EQ(created->Picture->Width(), 1200);
    EXPECT_EQ(created->Picture->Height(), 900);
    // Target 5 on the wall, its white disc where the plane coordinates put it.
    ImagePointRecord plane, pixel;
    plane.X = 4800;
    plane.Y = 6150;
    TransformPointAffine(plane, pixel, created->Orientation.ImageToPixel);
    double cx = 0, cy = 0;
    ASSERT_TRUE(BrightCentroid(*created->Picture, pixel.X, pixel.Y, 8, 128, cx, cy));
    const double half = LayoutSettings.PixelCenterShift ? 0.5 : 0.0;
    EXPECT_NEAR(cx + half, pixel.X, 1.5);
    EXPECT_NEAR(cy + half, pixel.Y, 1.5);

    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Look at the rectified image")));
    ASSERT_NO_FATAL_FAILURE(road.saveAsAndTerminate(QStringLiteral("exercise6.tvj")));
}

// The orthophoto worksheet: image 2 resected, the facade's mesh made current, Diff. rectification with
// Orthophoto TIN on the XZ plane from 0 to 12 m and 0 to 9 m at 1 cm. The balcony's targets, 1.1 m in
// front of the wall, stand at their own X and Z in the orthophoto (where a plane rectification would
// push them sideways).
TEST(ExerciseRoad, ShippedOrthophotoExerciseFollowedOnTheFacade)
{
    FacadeExerciseRoad road(QStringLiteral("10 Orthophoto of the facade"));
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TFrameExercise& frame = *road.frame;
    TImageRecord* image = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image);
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*image, *road.control));
    TBodyRecord* mesh = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Facade model"), mesh), 0);
    CurrentImage = image;
    CurrentObject = mesh;
    form.UpdateMenuState();
    const int imagesBefore = ProjectImages.Count();

    QString name;
    dialogs.Then([&](QDialog& dialog) {
        auto* rectify = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(rectify);
        rectify->MethodCombo->setCurrentIndex(2);
        emit rectify->MethodCombo->activated(2);
        rectify->FunctionCombo->setCurrentIndex(1);
        emit rectify->FunctionCombo->activated(1);
        for (int i = 0; i < 4 && rectify->PlaneLabel->text() != QStringLiteral("XZ Plane"); ++i)
            QTest::mouseClick(rectify->PlaneLabel, Qt::LeftButton);
        shippedType(rectify->MaxU, QStringLiteral("12"));
        shippedType(rectify->MaxV, QStringLiteral("9"));
        shippedType(rectify->MinU, QStringLiteral("0"));
        shippedType(rectify->MinV, QStringLiteral("0"));
        rectify->ResolutionLock->setChecked(true);
        shippedType(rectify->ResU, QStringLiteral("0.01"));
        EXPECT_EQ(rectify->SizeU->text(), QStringLiteral("1200"));
        EXPECT_EQ(rectify->SizeV->text(), QStringLiteral("900"));
        QTest::mouseClick(rectify->CreateButton, Qt::LeftButton);
        static_cast<QDialog*>(rectify)->done(mrOK);
    });
    dialogs.Press(mrYes);  // "Create image mosaic?"
    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Orthophoto from image 2")));
    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 1);
    TImageRecord* created = nullptr;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == QStringLiteral("Rectification from image 2"))
            created = ProjectImages.Object(i);
    ASSERT_TRUE(created && created->Picture);
    EXPECT_EQ(created->Picture->Width(), 1200);
    EXPECT_EQ(created->Picture->Height(), 900);
    TBodyRecord* check = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Check points"), check), 0);
    const double half = LayoutSettings.PixelCenterShift ? 0.5 : 0.0;
    for (const auto& [body, number] : {std::pair{road.control, 7}, std::pair{check, 106}, std::pair{road.control, 8}}) {
        SCOPED_TRACE(number);
        ObjectPointRecord target;
        ASSERT_GE(FindPointXYZ(*body->Points, number, target), 0);
        EXPECT_NEAR(target.Y, -1100.0, 1.0);  // on the balcony's front
        ImagePointRecord plane, pixel;
        plane.X = target.X;
        plane.Y = target.Z;
        TransformPointAffine(plane, pixel, created->Orientation.ImageToPixel);
        double cx = 0, cy = 0;
        // Only the white disc is above 200: the concrete around it is above 128, and its centroid would
        // sit in the middle of any window.
        ASSERT_TRUE(BrightCentroid(*created->Picture, pixel.X, pixel.Y, 8, 200, cx, cy));
        // Within 3 cm (the mesh and the resampling); a plane rectification would put them 0.5 m aside.
        EXPECT_NEAR(cx + half, pixel.X, 3.0);
        EXPECT_NEAR(cy + half, pixel.Y, 3.0);
    }
    ASSERT_TRUE(shippedRunStep(frame, QStringLiteral("Look at the orthophoto")));
    ASSERT_NO_FATAL_FAILURE(road.saveAsAndTerminate(QStringLiteral("exercise10.tvj")));
}
