// The project life cycle without the main window: what opening, saving and closing do to the
// project, what the user is asked and told, and what joins the recent projects.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <functional>
#include <map>

#include <fcntl.h>
#include <unistd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraRecord.h"
#include "MessageForms.h"
#include "OutputFile.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectFile.h"
#include "ProjectImports.h"
#include "ProjectLifecycle.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "ObjectPoints.h"
#include "ImageRecord.h"
#include "ImagePoints.h"
#include "ReadNotes.h"
#include "ProjectScan.h"
#include "SaveTransaction.h"
#include "SelectionForm.h"
#include "ModalRun.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TemplateList.h"
#include "AxOriInput.h"
#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"
#include "TextFiles.h"

namespace {

// Records what the life cycle asks of the window.
class RecordingHost : public TProjectHost {
public:
    void AddToHistory(const QString& fileName) override { history << fileName; }
    void SetProgressPosition(int position) override
    {
        progress.push_back(position);
        if (onProgress)
            onProgress(position);
        if (abortAtProgress >= 0 && position >= abortAtProgress)
            aborted = true;
    }
    bool WaitAborted() override
    {
        if (!aborted && onWaitPoll && onWaitPoll())
            aborted = true;
        return aborted;
    }
    void HideRightFrames() override { calls << QStringLiteral("hide frames"); }
    void ProjectClosing() override
    {
        // What the kept frames and forms may still rely on when they let go.
        calls << QStringLiteral("closing: %1 images, %2 objects, current %3")
                     .arg(ProjectImages.Count())
                     .arg(ProjectObjects.Count())
                     .arg(CurrentImage || CurrentObject || CurrentModel || CurrentCamera ? "set" : "none");
    }
    void CloseAllImageWindows() override { calls << QStringLiteral("close windows"); }
    void SaveModifiedImages(bool /*leaving*/) override { imageFolders << (CurrentProject ? CurrentProject->Directory : QString()); }
    void ShowWaitMessage(const QString& text) override
    {
        // As the wait window: a new note clears the abort.
        aborted = false;
        waitTexts << text;
        if (onImagesPhase && text.endsWith(QStringLiteral("\nImages")))
            onImagesPhase();
    }
    bool ChooseImportFile(const QStringList& filters, int preselected, const QString&, QString& chosen,
                          int& index) override
    {
        importChoices << filters.value(0) + QLatin1Char(' ') + QString::number(preselected);
        if (importFile.isEmpty())
            return false;
        chosen = importFile;
        index = importEntry;
        return true;
    }
    bool ChooseProjectFile(const QString& proposed, QString& chosen, bool& archive, const QString& reason) override
    {
        proposals << proposed;
        reasons << reason;
        if (saveAs.isEmpty())
            return false;
        chosen = saveAs;
        archive = false;
        return true;
    }

    QStringList history;
    QStringList calls;  // frames, closing and windows, in order
    QStringList waitTexts;
    QStringList proposals;
    QStringList reasons;
    std::vector<int> progress;
    std::function<void()> onImagesPhase;  // after the project file was read
    std::function<void(int)> onProgress;  // after each image loaded
    std::function<bool()> onWaitPoll;     // asked when the wait window is asked for an abort: true aborts
    int abortAtProgress = -1;
    bool aborted = false;
    QString saveAs;
    QStringList imageFolders;  // the project's folder each time the new pictures were saved
    QStringList importChoices;  // the search dialogs of a foreign open: first filter and the entry chosen first
    QString importFile;         // the file a search dialog picks (none: it is cancelled)
    int importEntry = 0;        // under this entry
};

class ProjectLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { project = CopyDemoProject(folder); }

    int picturesLoaded() const
    {
        int n = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            n += ProjectImages.Object(i)->Picture && !ProjectImages.Object(i)->Picture->IsEmpty();
        return n;
    }

    AppEnvironment environment;
    TempFolder folder;
    QString project;
    RecordingHost host;
    TProjectLifecycle lifecycle{host};
};

const QString memoryQuestion = QStringLiteral("High memory request for images: ");

}  // namespace

TEST_F(ProjectLifecycleTest, OpensTheDemoWithItsPointsAndListsItAsRecent)
{
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, QFileInfo(project).absoluteFilePath());
    // A sample's protocols go to the user's data folder, not beside the sample.
    EXPECT_TRUE(CurrentProject->WriteProtected);
    EXPECT_EQ(ReportFolder, UserDataFolder());
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_EQ(ProjectImages.Count(), 4);
    ASSERT_TRUE(ProjectImages.Object(0)->ImagePoints);
    EXPECT_GT(ProjectImages.Object(0)->ImagePoints->Count, 10);
    EXPECT_EQ(CurrentImage, ProjectImages.Object(0));
    EXPECT_EQ(CurrentObject, ProjectObjects.Object(0));
    EXPECT_EQ(host.history, QStringList{QFileInfo(project).absoluteFilePath()});
    // The wait window names the phases; the progress ends at 100.
    ASSERT_GE(host.waitTexts.size(), 3);
    EXPECT_TRUE(host.waitTexts.first().endsWith(QStringLiteral("\nStart")));
    EXPECT_TRUE(host.waitTexts.last().endsWith(QStringLiteral("\nImages")));
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), 100);
    ASSERT_TRUE(CurrentProject->Description);
    EXPECT_EQ(CurrentProject->Description->first(), QStringLiteral("Project imported from: Tevo"));
}

// The frames end their commands and every kept frame and form lets go of the project while its
// records are still listed, with nothing current; only then do the windows close and the records go.
TEST_F(ProjectLifecycleTest, ClosingLetsTheKeptFramesDropTheProjectBeforeItsRecordsGo)
{
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    CurrentCamera = ProjectCameras.Object(0);
    ASSERT_TRUE(CurrentImage && CurrentObject && CurrentCamera);
    host.calls.clear();
    EXPECT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    EXPECT_EQ(host.calls.mid(0, 3), (QStringList{"hide frames", "closing: 4 images, 2 objects, current none",
                                                 "close windows"}));
    EXPECT_EQ(ProjectImages.Count(), 0);
    EXPECT_FALSE(CurrentImage || CurrentObject || CurrentModel || CurrentCamera);
}

// The states the bundle input dialog gives images belong to their project: the next project's
// image of the same number starts at state 1.
TEST_F(ProjectLifecycleTest, BundleInputImageStatesAreNotCarriedIntoTheNext)
{
    TempFolder second;
    const QString other = CopyDemoProject(second);
    for (const QString& file : {project, other})
        ASSERT_TRUE(ReplaceInFile(file, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    ASSERT_TRUE(GetImageRecord(ProjectImages, 1));
    GetImageRecord(ProjectImages, 1)->AxOriState = 0;
    ASSERT_EQ(lifecycle.OpenProject(other, true, ProjectSourceTevo), 0);
    ASSERT_TRUE(GetImageRecord(ProjectImages, 1));
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->AxOriState, 1);
}

// What a project's work typed into the point selection dialog (kept for the run) stays with that
// project: after opening the next, the same list shows the dialog as it was at program start.
TEST_F(ProjectLifecycleTest, PointSelectionEntriesAreNotCarriedIntoTheNext)
{
    TempFolder second;
    const QString other = CopyDemoProject(second);
    DialogScript dialogs;
    struct Shown {
        bool coordinates = false;
        QString numbers;
    };
    const auto use = [&dialogs](bool type) {
        Shown shown;
        TSelectForm& form = SelectForm();
        form.HelpKeyword = QStringLiteral("Fenster_Punktkoordinaten");
        SelectionRows rows;
        for (int n = 1; n <= 3; ++n)
            rows.push_back(MakeSelectionRow(QString::number(n), {QStringLiteral("1.0")}, nullptr, true));
        form.SetRows(std::move(rows));
        dialogs.Then([&](QDialog&) {
            shown.coordinates = form.CheckBox7->isChecked();
            shown.numbers = form.Edit1->text();
            if (type) {
                form.CheckBox7->setChecked(true);
                form.Edit1->setText(QStringLiteral("2"));
            }
            form.BitBtn1->click();
        });
        RunModal(form);
        form.TakeRows();
        return shown;
    };
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    use(true);
    const Shown kept = use(false);
    EXPECT_TRUE(kept.coordinates) << "kept between the shows of one project";
    EXPECT_EQ(kept.numbers, QStringLiteral("2"));
    ASSERT_EQ(lifecycle.OpenProject(other, true, ProjectSourceTevo), 0);
    const Shown next = use(false);
    EXPECT_FALSE(next.coordinates);
    EXPECT_EQ(next.numbers, QString());
}

// The measuring templates and weight images belong to their project: the next one starts without
// them, lists and saves only its own, and its current template is its own.
TEST_F(ProjectLifecycleTest, TemplatesOfOneProjectAreNotCarriedIntoTheNext)
{
    InstallTemplateLists();
    TempFolder second;
    const QString other = CopyDemoProject(second);
    // Project A uses tA.png and wA.png, project B tB.png and wB.png, each beside its project file.
    const std::pair<const TempFolder*, QString> uses[] = {{&folder, QStringLiteral("A")}, {&second, QStringLiteral("B")}};
    for (const auto& [where, name] : uses) {
        QImage picture(8, 8, QImage::Format_Grayscale8);
        picture.fill(name == QStringLiteral("A") ? 40 : 200);
        ASSERT_TRUE(picture.save(where->file(QStringLiteral("t") + name + QStringLiteral(".png"))));
        ASSERT_TRUE(picture.save(where->file(QStringLiteral("w") + name + QStringLiteral(".png"))));
        const QString file = where == &folder ? project : other;
        ASSERT_TRUE(ReplaceInFile(file, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
        ASSERT_TRUE(ReplaceInFile(file, QStringLiteral("TM_CurrentTemplate=-1"),
                                  QStringLiteral("TM_Templates=1\r\nt%1.png\r\nTM_CurrentTemplate=0").arg(name)));
        ASSERT_TRUE(ReplaceInFile(file, QStringLiteral("TM_CurrentWeight=-1"),
                                  QStringLiteral("TM_Weights=1\r\nw%1.png\r\nTM_CurrentWeight=0").arg(name)));
    }
    auto names = [](int list) {
        QStringList result;
        if (const TTemplateList* l = TemplateListOf(list))
            for (const QString& file : l->Files())
                result << QFileInfo(file).fileName();
        return result;
    };
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    ASSERT_EQ(names(TemplateListTemplates), QStringList{"tA.png"});

    ASSERT_EQ(lifecycle.OpenProject(other, true, ProjectSourceTevo), 0);
    EXPECT_EQ(names(TemplateListTemplates), QStringList{"tB.png"});
    EXPECT_EQ(names(TemplateListWeights), QStringList{"wB.png"});
    ASSERT_TRUE(AlgorithmSettings.CurrentTemplate);
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate->TemplateName, QStringLiteral("tB.png"));
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, 0);

    // Saved, B names only its own pictures.
    CurrentProject->Modified = true;
    ASSERT_TRUE(lifecycle.SaveProject());
    const QString saved = QString::fromUtf8(second.read(QFileInfo(other).fileName()));
    EXPECT_TRUE(saved.contains(QStringLiteral("tB.png")));
    EXPECT_FALSE(saved.contains(QStringLiteral("tA.png")));
    EXPECT_FALSE(saved.contains(QStringLiteral("wA.png")));

    // Clearing the project's data frees both lists and every reference into them.
    lifecycle.ClearProjectData();
    EXPECT_TRUE(names(TemplateListTemplates).isEmpty());
    EXPECT_TRUE(names(TemplateListWeights).isEmpty());
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, nullptr);
    EXPECT_EQ(AlgorithmSettings.CurrentWeight, nullptr);
    InstallTemplateHost(nullptr);
    ResetTemplateLists();
}

// Opening computes the residual statistics of every image, not only of the last one in the image
// coordinate file: image 1's residuals show without pressing "Statistics".
// Opening reads the objects and works out their extents: neither is a change of the objects, so
// each keeps the time of its last change that the object file names (and a save writes it back).
TEST_F(ProjectLifecycleTest, OpeningKeepsTheTimeEachObjectWasLastChanged)
{
    const QString objects = QFileInfo(project).path() + QStringLiteral("/demo.xyz");
    const QString named =
        ReadLines(objects).filter(QStringLiteral("BodyModified ")).value(0).section(QLatin1Char(' '), 1).trimmed();
    const TDateTime stored = TextToDateTime(named, true, GermanFormatSettings());
    ASSERT_GT(stored, 0.0) << named.toStdString();
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    ASSERT_GT(ProjectObjects.Count(), 0);
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        EXPECT_NEAR(ProjectObjects.Object(i)->BodyModified, stored, 1.0 / 86400.0) << ProjectObjects.Key(i).toStdString();
}

TEST_F(ProjectLifecycleTest, OpeningComputesTheResidualStatisticsOfEveryImage)
{
    const QString pho = QFileInfo(project).path() + QStringLiteral("/demo.pho");
    QStringList lines = ReadLines(pho);
    int changed = 0;
    for (QString& line : lines) {
        const QString zeros = QStringLiteral(" 0.0000000000 0.0000000000 ");
        if (line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0) == QStringLiteral("1") && line.contains(zeros)) {
            // Signs alternate: the maxima are the largest values, not the largest magnitudes.
            line.replace(zeros, changed % 2 ? QStringLiteral(" 0.0030000000 0.0040000000 ")
                                            : QStringLiteral(" -0.0030000000 -0.0040000000 "));
            ++changed;
        }
    }
    ASSERT_GT(changed, 3);
    QFile file(pho);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8());  // the last line's end stays
    file.close();

    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    const TImageRecord* first = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(first && first->ImagePoints);
    ASSERT_EQ(int(first->ImagePoints->Points.size()), changed);
    EXPECT_NEAR(first->ResidualRMSX, 0.003, 1e-12);
    EXPECT_NEAR(first->ResidualRMSY, 0.004, 1e-12);
    EXPECT_NEAR(first->ResidualMaxX, 0.003, 1e-12);
    EXPECT_NEAR(first->ResidualMaxY, 0.004, 1e-12);
    // The others, with residuals 0 in the file, stay at 0.
    const TImageRecord* last = ProjectImages.Object(ProjectImages.Count() - 1);
    EXPECT_EQ(last->ResidualRMSX, 0.0);
}

TEST_F(ProjectLifecycleTest, TheMemoryQuestionDecidesAboutTheBitmaps)
{
    // Pictures declared far larger than they are: the estimate passes 5e8 bytes.
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("ImageWidth=800"), QStringLiteral("ImageWidth=9000")));
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("ImageHeight=600"), QStringLiteral("ImageHeight=9000")));
    struct Case {
        const char* name;
        int answer;
        int status;
        int pictures;
        int images;
    };
    const Case cases[] = {
        {"Yes: without bitmaps", mrYes, -1, 0, 4},
        {"Ignore: with bitmaps", mrIgnore, -1, 4, 4},
        {"Abort: nothing opened", mrCancel, OpenCancelled, 0, 0},
    };
    for (const auto& c : cases) {
        ResetProgramState();
        ApplicationSettings.LoadWindows = 1;  // pictures are loaded unless the answer says otherwise
        DialogScript dialogs;
        dialogs.Press(c.answer);
        const int status = lifecycle.OpenProject(project, true, ProjectSourceTevo);
        if (c.status >= 0)
            EXPECT_EQ(status, c.status) << c.name;
        ASSERT_FALSE(dialogs.shown.isEmpty()) << c.name;
        EXPECT_TRUE(dialogs.shown.first().startsWith(memoryQuestion)) << c.name;
        EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral(" MB\nLoad project without bitmaps?"))) << c.name;
        EXPECT_EQ(ProjectImages.Count(), c.images) << c.name;
        EXPECT_EQ(picturesLoaded(), c.pictures) << c.name;
        // An abort leaves the program as before the open: no project, never a half-read or an empty one.
        EXPECT_EQ(CurrentProject != nullptr, c.status != OpenCancelled) << c.name;
    }
}

TEST_F(ProjectLifecycleTest, LoadWindowsTwoLoadsNoBitmapsWithoutAsking)
{
    ApplicationSettings.LoadWindows = 2;
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(ProjectImages.Count(), 4);
    EXPECT_EQ(picturesLoaded(), 0);
}

TEST_F(ProjectLifecycleTest, FiveImageBlocksListingFourImagesAskBeforeGoingOn)
{
    // A fifth block that repeats image 4: five blocks, four images listed.
    QStringList lines = ReadLines(project);
    const qsizetype start = lines.indexOf(QStringLiteral("ImageNumber=4"));
    ASSERT_GE(start, 0);
    qsizetype end = start + 1;
    while (end < lines.size() && !lines[end].startsWith(QLatin1String("ImageCoords=")))
        ++end;
    ASSERT_LT(end, lines.size());
    const QStringList block = lines.mid(start, end - start + 1);
    for (qsizetype i = 0; i < block.size(); ++i)
        lines.insert(end + 1 + i, block[i]);
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    file.close();

    for (int answer : {mrIgnore, mrCancel}) {
        ResetProgramState();
        DialogScript dialogs;
        dialogs.Press(answer);
        const int status = lifecycle.OpenProject(project, true, ProjectSourceTevo);
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.first(), QStringLiteral("Inconsistent number of images in project file"));
        if (answer == mrIgnore) {
            EXPECT_EQ(status, Status::FieldUnreadable);  // the block repeating image 4 is named
            EXPECT_GE(ProjectImages.Count(), 4);
        } else {
            EXPECT_EQ(status, OpenCancelled);
            EXPECT_EQ(ProjectImages.Count(), 0);
        }
    }
}

TEST_F(ProjectLifecycleTest, EveryLoadProblemIsReportedAndKeepsTheProjectOutOfTheHistory)
{
    // Two pictures gone while the images load (0x20 once) and an image coordinate file that ends before its
    // first point (8).
    host.onImagesPhase = [&] {
        QFile::remove(folder.file(QStringLiteral("demo3.png")));
        QFile::remove(folder.file(QStringLiteral("demo4.png")));
    };
    QFile points(folder.file(QStringLiteral("demo.pho")));
    ASSERT_TRUE(points.open(QIODevice::WriteOnly | QIODevice::Truncate));
    points.write("---\r\n           1            1 -2.0200000854 -1.9725586279 0.0 0.0          0\r\n");
    points.close();

    DialogScript dialogs;
    const int status = lifecycle.OpenProject(project, true, ProjectSourceTevo);
    EXPECT_EQ(status, ProjectImageCoordinatesUnread | ProjectImageFileMissing);
    // The missing pictures are named, with their folder.
    const QString missing = QStringLiteral("Image file could not be loaded\n") +
                            QDir::toNativeSeparators(folder.file(QStringLiteral("demo3.png"))) + QLatin1Char('\n') +
                            QDir::toNativeSeparators(folder.file(QStringLiteral("demo4.png")));
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Image coordinate file could not be loaded"), missing}));
    EXPECT_TRUE(host.history.isEmpty());
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(ProjectImages.Count(), 4);

    const std::pair<int, int> counts[] = {{0, 0}, {8, 1}, {0x20 | 0x100, 2}, {0x328, 4}, {0x40, 0}};
    for (const auto& [bits, n] : counts)
        EXPECT_EQ(LoadStatusMessages(bits).size(), n) << bits;
    // Many missing pictures: the first few by name, then how many more.
    QStringList many;
    for (int i = 1; i <= MissingImagesNamed + 2; ++i)
        many << QStringLiteral("/p/%1.png").arg(i);
    const QStringList lines = LoadStatusMessages(ProjectImageFileMissing, many).value(0).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), MissingImagesNamed + 2);
    EXPECT_EQ(lines[1], QDir::toNativeSeparators(QStringLiteral("/p/1.png")));
    EXPECT_EQ(lines.last(), QStringLiteral("... and 2 more"));
}

// A stereo-measurement project reads its image coordinates from the file beside it of its own name;
// without that file it opens with "Image coordinate file could not be loaded" and stays out of the
// recent projects.
TEST_F(ProjectLifecycleTest, AStereoProjectWithoutItsImageCoordinateFileSaysSo)
{
    const QString with = folder.file(QStringLiteral("pair.prj"));
    const QString without = folder.file(QStringLiteral("alone.prj"));
    const QString part = folder.file(QStringLiteral("part.prj"));  // its own file holds image 1's points only
    ASSERT_TRUE(QFile::copy(project, with));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("demo.pho")), folder.file(QStringLiteral("pair.pho"))));
    ASSERT_TRUE(QFile::copy(project, without));
    ASSERT_TRUE(QFile::copy(project, part));
    {
        QStringList first;
        for (const QString& line : ReadLines(folder.file(QStringLiteral("demo.pho"))))
            if (line.simplified().startsWith(QStringLiteral("1 ")))
                first << line;
        ASSERT_TRUE(folder.write(QStringLiteral("part.pho"), (first.join(QStringLiteral("\r\n")) + "\r\n").toUtf8()));
    }
    struct Case {
        QString file;
        int status;
        QStringList shown;
        bool listed;
    };
    const Case cases[] = {
        {with, 0, {}, true},
        {without, ProjectImageCoordinatesUnread, {QStringLiteral("Image coordinate file could not be loaded")}, false},
        {part, 0, {}, true},
    };
    // Each image's points once: from the project's own point file, else from the file the image names.
    std::map<int, int> perImage;
    for (const QString& line : ReadLines(folder.file(QStringLiteral("demo.pho"))))
        if (const QStringList fields = line.simplified().split(QLatin1Char(' ')); fields.size() > 1)
            ++perImage[fields.at(0).toInt()];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        host.history.clear();
        DialogScript dialogs;
        EXPECT_EQ(lifecycle.OpenProject(c.file, true, ProjectSourceStereo), c.status);
        EXPECT_EQ(dialogs.shown, c.shown);
        EXPECT_EQ(host.history.contains(QFileInfo(c.file).absoluteFilePath()), c.listed);
        ASSERT_TRUE(CurrentProject);
        EXPECT_EQ(ProjectImages.Count(), 4);
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            EXPECT_EQ(image->ImagePoints ? int(image->ImagePoints->Points.size()) : 0, perImage[image->ImageNumber])
                << "image " << image->ImageNumber;
        }
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
}

// A save cut short between its commit and its renames is finished before anything of the project is
// read: the access check, the memory question and the image count see the project it saved.
TEST_F(ProjectLifecycleTest, WhatTheOpenChecksAndAsksIsTheSaveThatWasCutShort)
{
    struct Case {
        const char* what;
        std::function<void(const QString& file)> replaced;  // makes the file the save replaces
        std::function<void()> change;                       // what the save changes in the project
        QStringList questions;
    };
    const auto anotherUsersFile = [](const QString& file) {
        const UserParameters user = CurrentUser;
        CurrentUser.Name = QStringLiteral("Other");
        CurrentUser.RegNumber = QStringLiteral("999");
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), file, false), 0);
        CurrentUser = user;
    };
    const auto fiveBlocksListingFour = [](const QString& file) {
        EXPECT_TRUE(ReplaceInFile(file, QStringLiteral("ImageNumber=4\r\n"), QStringLiteral("ImageNumber=4\r\nImageNumber=4\r\n")));
    };
    const auto picturesTooLarge = [] {
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            ProjectImages.Object(i)->Orientation.Interior.Sx = 9000;
            ProjectImages.Object(i)->Orientation.Interior.Sy = 9000;
        }
    };
    const Case cases[] = {
        {"another user's file replaced by the user's save", anotherUsersFile, [] {}, {}},
        {"a file whose image count did not match", fiveBlocksListingFour, [] {}, {}},
        {"pictures declared too large by the save", [](const QString&) {}, picturesTooLarge, {memoryQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramState();
        TempFolder own;
        const QString file = CopyDemoProject(own);
        ASSERT_TRUE(ReplaceInFile(file, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own
        {
            DialogScript dialogs;
            ASSERT_EQ(lifecycle.OpenProject(file, true, ProjectSourceTevo), 0);
        }
        c.replaced(file);
        c.change();
        ASSERT_EQ(ExitCodeAsUser(::geteuid(), [&] {
                      SetSaveFaultHook([](const char* step, const QString&) {
                          if (QLatin1String(step) == QLatin1String("rename"))
                              _exit(9);
                          return 0;
                      });
                      WriteProjectFile(CurrentProject.get(), file, false);
                      return 0;
                  }),
                  9);
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));

        ResetProgramState();
        DialogScript dialogs;
        dialogs.Press(mrYes);
        EXPECT_EQ(lifecycle.OpenProject(file, true, ProjectSourceTevo), 0);
        QStringList questions;
        for (const QString& shown : dialogs.shown)
            questions << shown.left(memoryQuestion.size());
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(ProjectImages.Count(), 4);
    }
}

// The pictures are no part of any save: while they load, another project of the folder saves, and
// a save of the project itself does not mix into the files the open reads after them.
TEST_F(ProjectLifecycleTest, SavesInTheFolderGoOnWhileThePicturesLoad)
{
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own
    const int waitLimit = LockWaitLimit();
    SetLockWaitLimit(200);
    struct Case {
        const char* what;
        QString name;  // of the save
        QString target;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"another project of the folder", QStringLiteral("other"), folder.file(QStringLiteral("other.tvj")),
         "# another project\r\n"},
        {"the project itself, by another copy", QStringLiteral("demo"), folder.file(QStringLiteral("demo.pho")),
         "1 1 0.5 0.5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramState();
        ApplicationSettings.LoadWindows = 1;
        int saved = -1;
        host.onProgress = [&](int) {
            if (saved < 0)
                saved = WriteAsOneSet(folder.path(), c.name,
                                      [&](TSaveTransaction&) { return WriteOutputFile(c.target, c.bytes); });
        };
        DialogScript dialogs;
        EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
        host.onProgress = nullptr;
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(folder.read(QFileInfo(c.target).fileName()), c.bytes);
        EXPECT_EQ(picturesLoaded(), 4);
        // The points are those of the project as it was opened.
        ASSERT_TRUE(ProjectImages.Object(0)->ImagePoints);
        EXPECT_GT(ProjectImages.Object(0)->ImagePoints->Count, 10);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    }
    SetLockWaitLimit(waitLimit);
}

// A foreign project reports each problem bit too: an AICON set without its image list and object
// file (0x20 and 0x10) tells of the image files after the search question is declined.
TEST_F(ProjectLifecycleTest, EveryLoadProblemOfAForeignProjectIsReported)
{
    for (const char* name : {"block.eor", "block.ior"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TEVO_TEST_DATA_DIR "/import/aicon/") + QLatin1String(name),
                                folder.file(QLatin1String(name))));
    DialogScript dialogs;
    dialogs.Press(mrNo);  // "Object coordinate file not found." - no search
    const int status = lifecycle.OpenProject(folder.file(QStringLiteral("block.eor")), true, ProjectSourceAiconDpa);
    EXPECT_EQ(status, int(ProjectImageFileMissing) | int(ImportErrorObjects));
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Object coordinate file not found.\nSearch for it now?"),
                                          QStringLiteral("Image file could not be loaded")}));
    EXPECT_TRUE(host.history.isEmpty());
}

// A foreign project whose orientations did not read asks to search for them; Yes opens the orientation
// filters at the entry of the project's kind.
TEST_F(ProjectLifecycleTest, TheOrientationSearchStartsAtTheEntryOfTheProjectKind)
{
    const QString aicon = QStringLiteral(TEVO_TEST_DATA_DIR "/import/aicon/");
    for (const char* name : {"block.ior", "block.obc", "block.phc", "block.pin"})
        ASSERT_TRUE(QFile::copy(aicon + QLatin1String(name), folder.file(QLatin1String(name))));
    // The sensors read, the list of cameras with their orientations is missing.
    QStringList xml = ReadLines(QStringLiteral(TEVO_TEST_DATA_DIR "/import/agisoft.xml"));
    const qsizetype from = xml.indexOf(QRegularExpression(QStringLiteral("\\s*<cameras .*")));
    const qsizetype to = xml.indexOf(QRegularExpression(QStringLiteral("\\s*</cameras>\\s*")));
    ASSERT_TRUE(from > 0 && to > from);
    xml.remove(from, to - from + 1);
    ASSERT_TRUE(folder.write(QStringLiteral("chunk.xml"), xml.join(QLatin1Char('\n')).toUtf8()));
    const struct {
        int type;
        const char* file;
        int entry;
    } cases[] = {
        {ProjectSourceAiconStudio, "block.ior", 3},
        {ProjectSourceAiconDpa, "block.ior", 3},
        {ProjectSourceAgisoft, "chunk.xml", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        host.importChoices.clear();
        DialogScript dialogs;
        // Yes to the orientation question only.
        for (int i = 0; i < 8; ++i)
            dialogs.Then([&](QDialog& dialog) {
                dialog.done(dialogs.shown.last().startsWith(QStringLiteral("File with")) ? mrYes : mrNo);
            });
        lifecycle.OpenProject(folder.file(QLatin1String(c.file)), true, c.type);
        EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("File with exterior orientations not found\nSearch for it now?")))
            << dialogs.shown.join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(host.importChoices.isEmpty());
        EXPECT_EQ(host.importChoices[0], QStringLiteral("Tevo (*.tvj) ") + QString::number(c.entry));
        EXPECT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
}

// The orientation search reads the file picked with the reader of its entry: iWitness and AgiSoft XML
// read, while "AgiSoft Export", "Pix4D Export" and the free format read nothing and the orientations
// stay missing.
TEST_F(ProjectLifecycleTest, TheOrientationSearchReadsOnlyTheEntriesThatHaveAReader)
{
    QStringList xml = ReadLines(QStringLiteral(TEVO_TEST_DATA_DIR "/import/agisoft.xml"));
    const qsizetype from = xml.indexOf(QRegularExpression(QStringLiteral("\\s*<cameras .*")));
    const qsizetype to = xml.indexOf(QRegularExpression(QStringLiteral("\\s*</cameras>\\s*")));
    ASSERT_TRUE(from > 0 && to > from);
    xml.remove(from, to - from + 1);
    ASSERT_TRUE(folder.write(QStringLiteral("chunk.xml"), xml.join(QLatin1Char('\n')).toUtf8()));
    const QString data = QStringLiteral(TEVO_TEST_DATA_DIR "/import/");
    const struct {
        int entry;
        const char* file;
        bool read;
    } cases[] = {
        {7, "iwitness_project.txt", true},
        {8, "agisoft.xml", true},
        {9, "agisoft_orientations.txt", false},
        {10, "pix4d_orientations.txt", false},
        {11, "agisoft_orientations.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        host.importChoices.clear();
        host.importFile = data + QLatin1String(c.file);
        host.importEntry = c.entry;
        DialogScript dialogs;
        // Yes to the orientation question only.
        for (int i = 0; i < 8; ++i)
            dialogs.Then([&](QDialog& dialog) {
                dialog.done(dialogs.shown.last().startsWith(QStringLiteral("File with")) ? mrYes : mrNo);
            });
        const int status = lifecycle.OpenProject(folder.file(QStringLiteral("chunk.xml")), true, ProjectSourceAgisoft);
        ASSERT_FALSE(host.importChoices.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ((status & ImportErrorOrientations) == 0, c.read) << status;
        EXPECT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
    host.importFile.clear();
}

// A picture that is not there when the project is read (a moved disk) is reported, and saving keeps
// its name in the project instead of dropping it.
TEST_F(ProjectLifecycleTest, AMissingPictureIsReportedAndKeepsItsNameThroughASave)
{
    const QString picture = folder.file(QStringLiteral("demo3.png"));
    ASSERT_TRUE(QFile::rename(picture, picture + QStringLiteral(".away")));
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), ProjectImageFileMissing);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Image file could not be loaded\n") +
                                         QDir::toNativeSeparators(QFileInfo(picture).absoluteFilePath())});
    const QString copy = folder.file(QStringLiteral("copy.tvj"));
    host.saveAs = copy;
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));

    ASSERT_TRUE(QFile::rename(picture + QStringLiteral(".away"), picture));
    EXPECT_EQ(lifecycle.OpenProject(copy, true, ProjectSourceTevo), 0);
    ASSERT_EQ(ProjectImages.Count(), 4);
    int withPicture = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        withPicture += QFileInfo(ProjectImages.Object(i)->ImageFile).fileName() == QStringLiteral("demo3.png");
    EXPECT_EQ(withPicture, 1);
}

// Every open puts its import line at the head of the description: opening and saving twice leaves two.
TEST_F(ProjectLifecycleTest, EveryOpenPutsItsImportLineAtTheHeadOfTheDescription)
{
    DialogScript dialogs;
    const QString head = QStringLiteral("Project imported from: Tevo");
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    const QStringList demo = CurrentProject->Description->mid(1);
    ASSERT_EQ(CurrentProject->Description->first(), head);
    ASSERT_FALSE(demo.contains(head));
    const QString copy = folder.file(QStringLiteral("copy.tvj"));
    host.saveAs = copy;
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));
    ASSERT_EQ(lifecycle.OpenProject(copy, true, ProjectSourceTevo), 0);
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, false, true));
    ASSERT_EQ(lifecycle.OpenProject(copy, true, ProjectSourceTevo), 0);
    EXPECT_EQ(*CurrentProject->Description, QStringList({head, head, head}) + demo);
    const QStringList file = ReadLines(copy);
    const qsizetype at = file.indexOf(QStringLiteral("Description=") + QString::number(2 + demo.size()));
    ASSERT_GE(at, 0);
    EXPECT_EQ(file.mid(at + 1, 2 + demo.size()), QStringList({head, head}) + demo);
}

TEST_F(ProjectLifecycleTest, AFailedWriteKeepsTheProjectOpenModifiedAndOutOfTheHistory)
{
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    host.history.clear();
    CurrentProject->Modified = true;
    const QByteArray before = [&] {
        QFile f(project);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // The demo is a sample: its own file is never overwritten. Save, and close with Yes onto it.
    dialogs.Press(mrOK);
    EXPECT_FALSE(lifecycle.SaveOrCloseProject(false, false, false, true));
    host.saveAs = project;
    dialogs.Press(mrYes).Press(mrOK);
    EXPECT_FALSE(lifecycle.SaveOrCloseProject(true, true, true, false));
    // Refused as a sample: the second line says so.
    const QString refused = QStringLiteral("Read-only file can not be overwritten\n"
                                           "This is a sample project: save it under another name.");
    EXPECT_EQ(dialogs.shown, (QStringList{refused, QStringLiteral("Save modified project?"), refused}));
    ASSERT_TRUE(CurrentProject);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(ProjectImages.Count(), 4);
    EXPECT_TRUE(host.history.isEmpty());
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ProjectLifecycleTest, SaveAsOntoAReadOnlyFileIsRefusedAndLeavesTheFileAlone)
{
    // Read-only by the owner's bit, as Project > Properties marks it: refused for the superuser too.
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    const QString other = folder.file(QStringLiteral("protected.tvj"));
    ASSERT_TRUE(folder.write(QStringLiteral("protected.tvj"), "someone else's project"));
    struct Case {
        const char* what;
        QString target;
    };
    const Case cases[] = {
        {"another read-only file", other},
        {"the project's own read-only file", QFileInfo(project).absoluteFilePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript dialogs;
        ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
        QFile(c.target).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        const QByteArray before = [&] {
            QFile f(c.target);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        CurrentProject->Modified = true;
        host.history.clear();
        host.saveAs = c.target;
        dialogs.Press(mrOK);
        EXPECT_FALSE(lifecycle.SaveOrCloseProject(false, true, false, true));
        ASSERT_EQ(dialogs.shown.size(), 1);
        // The writer's reason goes under the message: the file it could not write.
        EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("Read-only file can not be overwritten\n")));
        EXPECT_TRUE(dialogs.shown[0].contains(QFileInfo(c.target).fileName())) << dialogs.shown[0].toStdString();
        EXPECT_TRUE(CurrentProject->Modified);
        EXPECT_EQ(CurrentProject->FileName, QFileInfo(project).absoluteFilePath());
        EXPECT_TRUE(host.history.isEmpty());
        QFile f(c.target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_FALSE(QFileInfo(c.target).permissions() & QFileDevice::WriteOwner);
        QFile(c.target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        CurrentProject->Modified = false;
    }
}

TEST_F(ProjectLifecycleTest, ProtocolsFollowTheProjectThroughSaveAsNewAndClose)
{
    // Full picture paths, so the project opens again from its new folder; the user's own project,
    // not a sample.
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("IgnorePathNames=1"), QStringLiteral("IgnorePathNames=0")));
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo Student"), QStringLiteral("# Tevo Student")));
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    const QString oldFolder = QFileInfo(project).absolutePath() + QLatin1Char('/');
    ASSERT_EQ(ReportFolder, oldFolder);
    TempFolder elsewhere;
    const QString moved = elsewhere.file(QStringLiteral("moved.tvj"));
    host.saveAs = moved;
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));
    ASSERT_EQ(CurrentProject->FileName, moved);
    const QString newFolder = QFileInfo(moved).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(CurrentProject->Directory, newFolder);
    EXPECT_EQ(ReportFolder, newFolder);
    EXPECT_EQ(ProtocolFileName(QStringLiteral("resection.txt")), newFolder + QStringLiteral("resection.txt"));
    EXPECT_EQ(WriteUserProtocol(QStringLiteral("relative.txt"), QStringLiteral("after save as\r\n")), 0);
    EXPECT_TRUE(QFileInfo(elsewhere.file(QStringLiteral("relative.txt"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(oldFolder + QStringLiteral("relative.txt")));

    // A new project has no folder until it is saved, a closed one none at all: the protocols go to
    // the per-user data folder, never into a folder the user left.
    lifecycle.NewProject();
    EXPECT_EQ(ReportFolder, QString());
    EXPECT_EQ(ProtocolFileName(QStringLiteral("resection.txt")), UserDataFolder() + QStringLiteral("resection.txt"));
    ASSERT_EQ(lifecycle.OpenProject(moved, true, ProjectSourceTevo), 0);
    EXPECT_EQ(ReportFolder, newFolder);
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    EXPECT_EQ(ReportFolder, QString());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProjectLifecycleTest, SaveQuestionAnswersDecideWhatHappens)
{
    struct Case {
        const char* name;
        int answer;
        bool chooses;
        bool result;
        bool open;
        bool written;
    };
    const Case cases[] = {
        {"Yes and a name: saved and closed", mrYes, true, true, false, true},
        {"Yes, dialog cancelled: stays", mrYes, false, false, true, false},
        {"No: closed unsaved", mrNo, false, true, false, false},
        {"Abort: stays", mrCancel, false, false, true, false},
    };
    for (const auto& c : cases) {
        ResetProgramState();
        DialogScript dialogs;
        ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0) << c.name;
        CurrentProject->Modified = true;
        const QString target = folder.file(QStringLiteral("saved.tvj"));
        QFile::remove(target);
        host.saveAs = c.chooses ? target : QString();
        dialogs.Press(c.answer);
        EXPECT_EQ(lifecycle.SaveOrCloseProject(true, true, true, false), c.result) << c.name;
        EXPECT_EQ(CurrentProject != nullptr, c.open) << c.name;
        EXPECT_EQ(QFileInfo::exists(target), c.written) << c.name;
        EXPECT_EQ(ProjectImages.Count(), c.open ? 4 : 0) << c.name;
    }
}

TEST_F(ProjectLifecycleTest, RefusedAccessChangesNothing)
{
    // A project saved by someone else.
    CurrentUser.Name = QStringLiteral("Other");
    CurrentUser.FirstName = QStringLiteral("Ann");
    CurrentUser.RegNumber = QStringLiteral("42");
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    const QString foreign = folder.file(QStringLiteral("foreign.tvj"));
    host.saveAs = foreign;
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));

    CurrentUser.Name = QStringLiteral("Me");
    CurrentUser.RegNumber = QStringLiteral("7");
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    CurrentProject->Modified = true;
    TProjectParameters* open = CurrentProject.get();
    dialogs.shown.clear();
    EXPECT_EQ(lifecycle.OpenProject(foreign, true, ProjectSourceTevo), OpenCancelled);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("No permission to read the project file")});
    EXPECT_EQ(CurrentProject.get(), open);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(ProjectImages.Count(), 4);
}

TEST_F(ProjectLifecycleTest, AnUmlautOfASingleByteEditorKeepsTheProjectOpenForItsOwner)
{
    // A comment typed in a Windows-1252 editor into the demo, whose access lines are UTF-8.
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    bytes.prepend("# Fassade M\xFC" "nster, \xDC" "bung 3\r\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ProjectImages.Count(), 4);

    // Access lines that no longer read: the file is called damaged, not someone else's.
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("AccessInfo="), QStringLiteral("AccessInfo=x")));
    dialogs.shown.clear();
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), OpenCancelled);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("The project file is damaged"))) << dialogs.shown[0].toStdString();
}

// An abort while the pictures load leaves the program as before the open: no project when none was
// open, else that project as its file holds it (the user answered No to saving it), not modified; the
// files stay as they were, and the next open asks nothing of a project that was never opened.
TEST_F(ProjectLifecycleTest, AnAbortWhileImagesLoadLeavesTheProgramAsBeforeTheOpen)
{
    TempFolder second;
    const QString other = CopyDemoProject(second);
    for (const bool openBefore : {false, true}) {
        SCOPED_TRACE(openBefore ? "another project open before" : "no project open before");
        ResetProgramState();
        DialogScript dialogs;
        if (openBefore) {
            ASSERT_EQ(lifecycle.OpenProject(other, true, ProjectSourceTevo), 0);
            ASSERT_GT(ProjectObjects.Count(), 0);
            DeleteProjectObject(0);
            CurrentProject->Modified = true;
            dialogs.Press(mrNo);  // "Save modified project?"
        }
        const int objects = ProjectObjects.Count() + (openBefore ? 1 : 0);
        const QByteArray otherBefore = second.read(QStringLiteral("demo.tvj"));
        const QByteArray projectBefore = folder.read(QStringLiteral("demo.tvj"));
        host.history.clear();
        bool stopped = false;
        host.onProgress = [&](int position) {
            if (position >= 25 && !std::exchange(stopped, true))
                host.aborted = true;
        };
        EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), OpenCancelled);
        host.onProgress = nullptr;
        EXPECT_TRUE(stopped);
        if (openBefore) {
            EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Save modified project?")});
            ASSERT_TRUE(CurrentProject);
            EXPECT_EQ(CurrentProject->FileName, QFileInfo(other).absoluteFilePath());
            EXPECT_FALSE(CurrentProject->Modified);
            EXPECT_EQ(ProjectImages.Count(), 4);
            EXPECT_EQ(ProjectObjects.Count(), objects);
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(CurrentProject);
            EXPECT_EQ(ProjectImages.Count(), 0);
            EXPECT_EQ(ProjectObjects.Count(), 0);
        }
        EXPECT_FALSE(host.history.contains(QFileInfo(project).absoluteFilePath()));
        EXPECT_EQ(second.read(QStringLiteral("demo.tvj")), otherBefore);
        EXPECT_EQ(folder.read(QStringLiteral("demo.tvj")), projectBefore);

        // The same file opens whole afterwards, and nothing asks to be saved first.
        dialogs.shown.clear();
        EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ProjectImages.Count(), 4);
    }
}

// The wait window's abort is asked during every read of the open, not only while the pictures load: an
// abort in the read of any of the project's files ends the open there (no file is read after it),
// leaves an empty project and the files as they were.
TEST_F(ProjectLifecycleTest, AnAbortDuringAnyFileReadEndsTheOpenThere)
{
    struct Case {
        const char* file;   // the abort comes while this file is read
        const char* phase;  // the wait window's note then
    };
    const Case cases[] = {
        {"demo.tvj", "Start"}, {"DemoCamera.cam", "Objects"}, {"demo.xyz", "Objects"}, {"demo.pho", "Images"},
    };
    QHash<QString, QByteArray> before;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
        before.insert(name, folder.read(name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto record = std::make_shared<TFilesRead>();
        QSet<QString> readAtAbort;
        QString phase;
        host.aborted = false;
        host.onWaitPoll = [&] {
            if (!record->Read.contains(FilesReadKey(folder.file(QLatin1String(c.file)))))
                return false;
            readAtAbort = record->Read;
            phase = host.waitTexts.value(host.waitTexts.size() - 1);
            return true;
        };
        DialogScript dialogs;
        {
            const TFilesReadRecording recording(record);
            EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), OpenCancelled);
        }
        host.onWaitPoll = nullptr;
        EXPECT_TRUE(phase.endsWith(QLatin1Char('\n') + QLatin1String(c.phase))) << phase.toStdString();
        EXPECT_EQ(record->Read, readAtAbort);  // nothing read after the abort
        EXPECT_EQ(ProjectImages.Count(), 0);
        EXPECT_EQ(ProjectObjects.Count(), 0);
        EXPECT_TRUE(host.history.isEmpty());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(folder.read(it.key()), it.value()) << it.key().toStdString();
    host.aborted = false;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    EXPECT_EQ(ProjectImages.Count(), 4);
}

TEST_F(ProjectLifecycleTest, NothingOpensWithoutIdentityFileOrSupportedTypeAndEachRefusalSaysWhy)
{
    DialogScript dialogs;
    const QString missing = folder.file(QStringLiteral("none.tvj"));
    EXPECT_EQ(lifecycle.OpenProject(missing, true, ProjectSourceTevo), OpenCancelled);
    CurrentUser.RegNumber = QStringLiteral("  ");
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), OpenCancelled);
    EXPECT_FALSE(CurrentProject);
    CurrentUser.RegNumber = QStringLiteral("1");
    EXPECT_EQ(lifecycle.OpenProject(project, true, 10), OpenCancelled);
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("Project file not found: ") + missing,
                           QStringLiteral("The project is not opened: no student is signed in (Help > Registration)"),
                           QStringLiteral("This format is currently not supported")}));
    EXPECT_FALSE(CurrentProject);
}

// Save writes the user's own project in place; a sample goes to Save as, which says why; a
// write-protected file is written, refused, and the failure says why (the project stays modified).
TEST_F(ProjectLifecycleTest, SaveWritesInPlaceOrGoesToSaveAsWithTheReason)
{
    const QString sample = QStringLiteral("This is a sample project: save it under another name.");
    const QString readOnly = QStringLiteral("The project file is write-protected: save it under another name.");
    struct Case {
        const char* name;
        bool sample;
        bool readOnlyFile;
        QString reason;  // the dialog's reason; empty: written in place without a dialog
        bool fails;      // the write in place is refused
    };
    const Case cases[] = {
        {"own project", false, false, QString(), false},
        {"sample", true, false, sample, false},
        {"read-only file", false, true, QString(), true},
        {"read-only sample", true, true, sample, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const QString file = CopyDemoProject(own);
        if (!c.sample)
            ASSERT_TRUE(ReplaceInFile(file, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
        DialogScript dialogs;
        ASSERT_EQ(lifecycle.OpenProject(file, true, ProjectSourceTevo), 0);
        if (c.readOnlyFile)
            QFile(file).setPermissions(QFileDevice::ReadOwner);
        const QByteArray before = own.read(QStringLiteral("demo.tvj"));
        CurrentProject->Modified = true;
        host.proposals.clear();
        host.reasons.clear();
        const QString other = own.file(QStringLiteral("mine.tvj"));
        host.saveAs = other;

        EXPECT_EQ(SaveAsReason(*CurrentProject), c.readOnlyFile && !c.sample ? readOnly : c.reason);
        EXPECT_EQ(lifecycle.SaveProject(), !c.fails);
        EXPECT_EQ(CurrentProject->Modified, c.fails);
        if (c.fails) {
            EXPECT_TRUE(host.proposals.isEmpty());
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("Read-only file can not be overwritten\n")))
                << dialogs.shown.first().toStdString();
            EXPECT_EQ(own.read(QStringLiteral("demo.tvj")), before);
            EXPECT_EQ(CurrentProject->FileName, QFileInfo(file).absoluteFilePath());
            EXPECT_FALSE(QFileInfo::exists(other));
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        }
        if (c.reason.isEmpty() && !c.fails) {
            EXPECT_TRUE(host.proposals.isEmpty());
            EXPECT_EQ(CurrentProject->FileName, QFileInfo(file).absoluteFilePath());
        } else if (!c.reason.isEmpty()) {
            // The dialog proposed the name where it can be saved (Return saves it) and told why; the
            // new file is the user's own.
            const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            ASSERT_TRUE(QFileInfo(documents).isDir());
            EXPECT_EQ(host.proposals, QStringList{QDir(documents).filePath(QStringLiteral("demo.tvj"))});
            EXPECT_EQ(host.reasons, QStringList{c.reason});
            EXPECT_EQ(CurrentProject->FileName, other);
            EXPECT_TRUE(QFileInfo(other).isFile());
            EXPECT_FALSE(CurrentProject->WriteProtected);
            EXPECT_TRUE(SaveAsReason(*CurrentProject).isEmpty());
        }
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
    // A project without a name goes to Save as with nothing to explain.
    lifecycle.NewProject();
    host.saveAs.clear();
    host.reasons.clear();
    EXPECT_FALSE(lifecycle.SaveProject());
    EXPECT_EQ(host.reasons, QStringList{QString()});
}

// A project name that a line of the project file cannot keep (a line break, a tab or another control
// character, a blank at its start) used to save: the project reopened without its object points and
// image points, and the next save emptied its files. Such a name is refused where the save takes it,
// with its message, and nothing is written; a project read from a file so named goes to Save as with
// a cleaned name proposed beside it, and keeps every point.
TEST_F(ProjectLifecycleTest, ANameTheProjectFileCannotKeepIsRefusedAndNoPointIsLost)
{
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own
    const auto points = [] {
        int objects = 0, images = 0;
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            objects += ProjectObjects.Object(i)->Points ? ProjectObjects.Object(i)->Points->Count : 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            images += ProjectImages.Object(i)->ImagePoints ? ProjectImages.Object(i)->ImagePoints->Count : 0;
        return std::pair{objects, images};
    };
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray objectFile = bytes(folder.file(QStringLiteral("demo.xyz")));
    ASSERT_FALSE(objectFile.isEmpty());
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    const auto before = points();
    ASSERT_GT(before.first, 0);
    ASSERT_GT(before.second, 0);

    for (const QString& name : {QStringLiteral("line\nbreak.tvj"), QStringLiteral("return\rname.tvj"),
                                QStringLiteral("tab\tname.tvj"), QStringLiteral(" blank first.tvj")}) {
        SCOPED_TRACE(name.toStdString());
        const QString target = folder.file(name);
        const QString refusal = ProjectNameRefusal(target);
        ASSERT_FALSE(refusal.isEmpty());
        CurrentProject->Modified = true;
        host.saveAs = target;
        dialogs.shown.clear();
        dialogs.Press(mrOK);
        EXPECT_FALSE(lifecycle.SaveOrCloseProject(false, true, false, true));  // Save as
        EXPECT_EQ(dialogs.shown, QStringList{refusal});
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(CurrentProject->FileName, QFileInfo(project).absoluteFilePath());
        EXPECT_TRUE(CurrentProject->Modified);
        EXPECT_EQ(points(), before);
    }
    EXPECT_EQ(bytes(folder.file(QStringLiteral("demo.xyz"))), objectFile);
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));

    // A project whose files are named so on disk opens; Save proposes the name with a blank, beside it.
    const QString odd = folder.file(QStringLiteral("de\nmo.tvj"));
    ASSERT_TRUE(QFile::copy(project, odd));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("demo.pho")), folder.file(QStringLiteral("de\nmo.pho"))));
    ASSERT_EQ(lifecycle.OpenProject(odd, true, ProjectSourceTevo), 0) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(points(), before);
    EXPECT_EQ(SaveAsReason(*CurrentProject), ProjectNameRefusal(odd));
    const QString cleaned = folder.file(QStringLiteral("de mo.tvj"));
    host.proposals.clear();
    host.reasons.clear();
    host.saveAs = cleaned;
    dialogs.shown.clear();
    CurrentProject->Modified = true;
    EXPECT_TRUE(lifecycle.SaveProject());
    EXPECT_EQ(host.proposals, QStringList{cleaned});
    EXPECT_EQ(host.reasons, QStringList{ProjectNameRefusal(odd)});
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    ASSERT_EQ(lifecycle.OpenProject(cleaned, true, ProjectSourceTevo), 0);
    EXPECT_EQ(points(), before);
    EXPECT_EQ(bytes(folder.file(QStringLiteral("demo.xyz"))), objectFile);
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
}

TEST_F(ProjectLifecycleTest, AProjectOpenInAnotherCopyOpensWithAWarning)
{
    // The user's own project: a sample is never saved in place.
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    PausingChild other([&](const auto& pause) {
        TProjectInUse copy;
        copy.Hold(project);
        pause();
        return 0;
    });
    ASSERT_TRUE(other.Paused());
    {
        DialogScript dialogs;
        EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
        EXPECT_EQ(dialogs.shown, QStringList{QLatin1String(ProjectOpenElsewhereWarning)});
        ASSERT_TRUE(CurrentProject);
        EXPECT_EQ(ProjectImages.Count(), 4);
    }
    EXPECT_EQ(other.Finish(), 0);
    // Alone again: no warning.
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProjectLifecycleTest, ALockHeldByAnotherProgramIsToldWithItsHolder)
{
    // The user's own project: a sample's folder gets no mark of use.
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    const int waitLimit = LockWaitLimit();
    SetLockWaitLimit(200);
    const QByteArray dir = QFile::encodeName(QFileInfo(project).absolutePath());
    const QByteArray mark = QFile::encodeName(QFileInfo(project).absolutePath() + QStringLiteral("/.~") +
                                              QFileInfo(project).fileName() + QStringLiteral(".tevo-open"));
    struct Case {
        const char* what;
        std::function<bool()> lock;  // in the other program
        int status;                  // of the open
        bool opened;
    };
    const Case cases[] = {
        // The folder: a save of another copy stands in the way, so nothing is read.
        {"folder", [&] {
             const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
             return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
         },
         OpenCancelled, false},
        // The in-use mark: the project opens, unmarked.
        {"in-use mark", [&] {
             const int fd = ::open(mark.constData(), O_RDWR | O_CREAT, 0644);
             struct flock lock {};
             lock.l_type = F_WRLCK;
             return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lifecycle.SaveOrCloseProject(false, false, true, false);
        PausingChild other([&](const auto& pause) {
            if (!c.lock())
                return 1;
            pause();
            return 0;
        });
        ASSERT_TRUE(other.Paused());
        DialogScript dialogs;
        EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), c.status);
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("process %1)").arg(other.Pid())))
            << dialogs.shown[0].toStdString();
        EXPECT_EQ(ProjectImages.Count(), c.opened ? 4 : 0);
        EXPECT_EQ(other.Finish(), 0);
    }
    SetLockWaitLimit(waitLimit);
}

TEST_F(ProjectLifecycleTest, AnEmptyOrCutProjectFileIsToldAsDamaged)
{
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    const QByteArray cuts[] = {QByteArray(), saved.left(saved.size() / 2), saved.left(saved.indexOf("AccessTime="))};
    for (const QByteArray& bytes : cuts) {
        SCOPED_TRACE(bytes.size());
        const QString damaged = folder.file(QStringLiteral("damaged.tvj"));
        ASSERT_TRUE(folder.write(QStringLiteral("damaged.tvj"), bytes));
        DialogScript dialogs;
        EXPECT_EQ(lifecycle.OpenProject(damaged, true, ProjectSourceTevo), OpenCancelled);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.front().startsWith(QStringLiteral("The project file is damaged")))
            << dialogs.shown.front().toStdString();
    }
}

// A save that fails says so in the words of the program and, on a second line, why; a cause that is no
// read-only file (a full disk, a name too long, a link or a pipe in the file's place) is said alone.
// The project stays open and modified.
TEST_F(ProjectLifecycleTest, AFailedSaveSaysWhyUnderItsMessage)
{
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own
    ASSERT_TRUE(folder.write(QStringLiteral("plain.txt"), "a file, not a folder"));
    struct Case {
        const char* what;
        QString target;
        const char* step;  // that fails as the system would with the error, none for none
        int error;
        QString reason;     // a part of the last line
        bool readOnlyLine;  // whether the read-only line stands above it
    };
    const Case cases[] = {
        {"a full disk while the project file is written", folder.file(QStringLiteral("mine.tvj")), "write", ENOSPC,
         QStringLiteral("\" could not be written: the disk is full;"), false},
        {"a full disk as the save is committed", folder.file(QStringLiteral("mine.tvj")), "journal", ENOSPC,
         QStringLiteral("the disk is full;"), false},
        {"the user's quota used up", folder.file(QStringLiteral("mine.tvj")), "write", EDQUOT,
         QStringLiteral("the disk is full;"), false},
        {"a name too long", folder.file(QString(300, QLatin1Char('n')) + QStringLiteral(".tvj")), nullptr, 0,
         QStringLiteral("the name is too long;"), false},
        {"a folder that cannot be made", folder.file(QStringLiteral("plain.txt/sub/mine.tvj")), nullptr, 0,
         QStringLiteral("plain.txt"), true},
        {"a link in the project file's place", folder.file(QStringLiteral("link.tvj")), nullptr, 0,
         QStringLiteral("link.tvj\" is a symbolic link, not a file"), false},
        {"a pipe in the project file's place", folder.file(QStringLiteral("pipe.tvj")), nullptr, 0,
         QStringLiteral("pipe.tvj\" is a device or pipe, not a file"), false},
        {"a read-only file", folder.file(QStringLiteral("readonly.tvj")), nullptr, 0,
         QStringLiteral("readonly.tvj\" is read-only"), true},
    };
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("plain.txt")), folder.file(QStringLiteral("link.tvj"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(QStringLiteral("pipe.tvj"))).constData(), 0600), 0);
    ASSERT_TRUE(folder.write(QStringLiteral("readonly.tvj"), "someone's project"));
    QFile(folder.file(QStringLiteral("readonly.tvj"))).setPermissions(QFileDevice::ReadOwner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript dialogs;
        ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
        CurrentProject->Modified = true;
        host.saveAs = c.target;
        if (c.step)
            SetSaveFaultHook([&](const char* step, const QString&) {
                return QLatin1String(step) == QLatin1String(c.step) ? -c.error : 0;
            });
        dialogs.Press(mrOK);
        EXPECT_FALSE(lifecycle.SaveOrCloseProject(false, true, false, true));
        SetSaveFaultHook(nullptr);
        ASSERT_EQ(dialogs.shown.size(), 1);
        // A full disk or a long name is said alone, not under a read-only line that contradicts it.
        const QStringList lines = dialogs.shown[0].split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.readOnlyLine ? 2 : 1) << dialogs.shown[0].toStdString();
        if (c.readOnlyLine)
            EXPECT_EQ(lines[0], QStringLiteral("Read-only file can not be overwritten"));
        EXPECT_TRUE(lines.back().contains(c.reason)) << lines.back().toStdString();
        EXPECT_EQ(CurrentProject->FileName, QFileInfo(project).absoluteFilePath());
        EXPECT_TRUE(CurrentProject->Modified);
        CurrentProject->Modified = false;
    }
    EXPECT_EQ(SaveFailureText(*CurrentProject, project, QString()), QStringLiteral("Read-only file can not be overwritten"));
}

// A sample saved under another name beside it writes its own side files under its own name and
// leaves every file of the sample as it was; the copy opens with them.
TEST_F(ProjectLifecycleTest, ASampleSavedUnderAnotherNameBesideItLeavesTheSamplesFilesAlone)
{
    TempFolder sampleFolder;
    const QString facade = CopyExampleProject(sampleFolder, QStringLiteral("facade"));
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(facade, true, ProjectSourceTevo), 0);
    ASSERT_TRUE(CurrentProject->WriteProtected);
    // Not even a mark of use goes into the sample's folder, nor a protocol of the work done on it.
    EXPECT_TRUE(QDir(sampleFolder.path()).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(WriteUserProtocol(QStringLiteral("resection.txt"), QStringLiteral("on the sample\r\n")), 0);
    EXPECT_FALSE(QFileInfo::exists(sampleFolder.file(QStringLiteral("resection.txt"))));
    EXPECT_TRUE(QFileInfo(UserDataFolder() + QStringLiteral("resection.txt")).isFile());
    TBodyRecord* meshBody = nullptr;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (!ProjectObjects.Object(i)->Triangles.Triangles.empty())
            meshBody = ProjectObjects.Object(i);
    ASSERT_TRUE(meshBody);
    const size_t triangles = meshBody->Triangles.Triangles.size();
    const QString meshBodyName = meshBody->Body;

    // Dated back, so that a rewrite with the same content shows in the time.
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
    QDir sample(sampleFolder.path());
    std::map<QString, QByteArray> before;
    for (const QFileInfo& file : sample.entryInfoList(QDir::Files)) {
        QFile f(file.absoluteFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        before[file.fileName()] = f.readAll();
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(before.count(QStringLiteral("facade.tin")));

    CurrentProject->Modified = true;
    const QString copy = sampleFolder.file(QStringLiteral("exercise5.tvj"));
    host.saveAs = copy;
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));
    for (const auto& [name, contents] : before) {
        SCOPED_TRACE(name.toStdString());
        const QFileInfo file(sample.filePath(name));
        QFile f(file.absoluteFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), contents);
        EXPECT_EQ(file.lastModified(), old);
    }
    EXPECT_TRUE(QFileInfo(sampleFolder.file(QStringLiteral("exercise5.tin"))).isFile());
    // The copy is the user's: its protocols go beside it.
    EXPECT_EQ(ReportFolder, sampleFolder.path() + QLatin1Char('/'));
    EXPECT_EQ(QFileInfo(meshBody->Triangles.MeshName).fileName(), QStringLiteral("exercise5.tin"));

    ASSERT_EQ(lifecycle.OpenProject(copy, true, ProjectSourceTevo), 0);
    TBodyRecord* reread = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(meshBodyName, reread), 0);
    EXPECT_EQ(reread->Triangles.Triangles.size(), triangles);
    EXPECT_EQ(QFileInfo(reread->Triangles.MeshName).fileName(), QStringLiteral("exercise5.tin"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}

// A class saves the sample as its own copy in a folder of its own: the copy finds the sample's
// pictures and camera again, and a new picture is proposed beside the copy, not in the sample.
TEST_F(ProjectLifecycleTest, ASampleSavedIntoAnotherFolderKeepsItsPicturesAndPutsNewOnesBesideTheCopy)
{
    TempFolder sampleFolder;
    TempFolder ownFolder;
    const QString facade = CopyExampleProject(sampleFolder, QStringLiteral("facade"));
    ApplicationSettings.LoadWindows = 1;  // with the pictures, as the program opens a project
    {
        DialogScript dialogs;
        ASSERT_EQ(lifecycle.OpenProject(facade, true, ProjectSourceTevo), 0);
        ASSERT_TRUE(CurrentProject->WriteProtected);
        ASSERT_TRUE(ProjectImages.Object(0)->Picture);
        ProjectImages.Object(0)->Picture->SetModified(true);  // as a new rectification is
        CurrentProject->Modified = true;
        const QString copy = ownFolder.file(QStringLiteral("exercise6.tvj"));
        host.saveAs = copy;
        dialogs.Key(Qt::Key_Return);  // "Save new or modified images?"
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));
        EXPECT_EQ(host.imageFolders, QStringList{QFileInfo(copy).absolutePath() + QLatin1Char('/')});
        EXPECT_EQ(CurrentProject->Directory, QFileInfo(copy).absolutePath() + QLatin1Char('/'));
        ProjectImages.Object(0)->Picture->SetModified(false);  // as the window's save does
    }
    const int images = ProjectImages.Count();
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(ownFolder.file(QStringLiteral("exercise6.tvj")), true, ProjectSourceTevo), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ProjectImages.Count(), images);
    EXPECT_EQ(picturesLoaded(), images);
    for (int i = 0; i < images; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QFileInfo(ProjectImages.Object(i)->ImageFile).absolutePath(), QFileInfo(facade).absolutePath());
        EXPECT_TRUE(ProjectImages.Object(i)->Camera);
    }
    ASSERT_EQ(ProjectCameras.Count(), 1);
}

namespace {

// The number (1-based) of the n-th line of the file that starts with the text, 0 when there is none.
int nthLineStartingWith(const QString& path, const QString& text, int n = 1)
{
    const QStringList lines = ReadLines(path);
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().startsWith(text) && --n == 0)
            return i + 1;
    return 0;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& line : lines)
        file.write((line + QStringLiteral("\r\n")).toUtf8());
    return true;
}

// A damaged copy of an example: the line starting with `key` (its n-th occurrence) in the file becomes what
// `damaged` makes of it, or, without a key, the file loses its last line.
struct DamagedCopy {
    const char* example;
    const char* file;
    const char* key;
    int occurrence;
    std::function<QString(const QString&)> damaged;
};

}  // namespace

// One damaged value in any of a project's files costs that value only: the project opens with everything else,
// and one message names the file, the line and the value that were not taken.
TEST_F(ProjectLifecycleTest, ADamagedValueInAnyOfTheProjectsFilesCostsOnlyThatValue)
{
    const auto replaceBy = [](const char* text) { return [text](const QString&) { return QLatin1String(text); }; };
    const struct {
        DamagedCopy copy;
        int noteOnLineOf;  // 0: the damaged line; else the line of this occurrence of `noteKey`
        const char* noteKey;
        QString noteText;  // empty: the damaged line
        QString why;
        int images;
        int objects;
        std::function<void()> check;
    } cases[] = {
        {{"demo", "demo.tvj", "ResamplingType=", 1, replaceBy("ResamplingType=3")}, 0, nullptr, {},
         QLatin1String(NoteOutOfRange), 4, 2, [] { EXPECT_EQ(FunctionSettings.ResamplingType, 1); }},
        {{"demo", "demo.tvj", "FocalLength=", 2, replaceBy("FocalLength=abc")}, 0, nullptr, {},
         QStringLiteral("image 2, ") + QLatin1String(NoteRefused), 4, 2,
         // The lines after it are read: the image's exterior orientation is there.
         [] { EXPECT_NE(GetImageRecord(ProjectImages, 2)->Orientation.Exterior.X0, 0.0); }},
        {{"demo", "demo.xyz", "2  2.00000000000000E+0003", 1,
          [](QString line) { return line.replace(QStringLiteral("E+0003"), QStringLiteral("E+0O03")); }},
         0, nullptr, QStringLiteral("2.00000000000000E+0O03"),
         QLatin1String(NoteUnreadable) + QStringLiteral("; point 2 is left out"), 4, 2,
         [] {
             ObjectPointRecord point;
             EXPECT_EQ(FindPointXYZ(*ProjectObjects.Object(0)->Points, 2, point), -1);
             EXPECT_GE(FindPointXYZ(*ProjectObjects.Object(0)->Points, 3, point), 0);
         }},
        // The camera is taken with its other values and the images keep it; the column count keeps the preset's.
        {{"demo", "DemoCamera.cam", "Sx=", 1, replaceBy("Sx=8OO")}, 0, nullptr, {}, QLatin1String(NoteUnreadable), 4, 2,
         [] {
             ASSERT_EQ(ProjectCameras.Count(), 1);
             const TCameraRecord* camera = ProjectCameras.Object(0);
             EXPECT_EQ(camera->Camera, QStringLiteral("DemoCamera"));
             TCameraRecord preset;
             InitCameraRecord(preset, 0);
             EXPECT_EQ(camera->Interior.Sx, preset.Interior.Sx);
             EXPECT_EQ(camera->Interior.Sy, 600);
             EXPECT_EQ(camera->Interior.Ck, -8.0);
             EXPECT_EQ(camera->Fiducials.size(), 4u);
             for (int i = 0; i < ProjectImages.Count(); ++i)
                 EXPECT_EQ(ProjectImages.Object(i)->Camera, camera) << i;
         }},
        {{"facade", "facade.tin", nullptr, 0, nullptr}, 1, "Count=", {}, {}, 8, 3,
         [] { EXPECT_EQ(ProjectObjects.Object(2)->Triangles.TriangleCount, 373); }},
        // An image point whose x does not read: that point is left out, the points after it are read.
        {{"demo", "demo.pho", "1          102 ", 1,
          [](QString line) { return line.replace(QStringLiteral("0.5125761619"), QStringLiteral("0.5l25761619")); }},
         0, nullptr, {}, QStringLiteral("the line does not read; its point is left out"), 4, 2,
         [] {
             const TImageRecord* image = GetImageRecord(ProjectImages, 1);
             ImagePointRecord point;
             EXPECT_EQ(FindPointXY(*image->ImagePoints, 102, point), -1);
             EXPECT_GE(FindPointXY(*image->ImagePoints, 103, point), 0);
             EXPECT_GE(FindPointXY(*GetImageRecord(ProjectImages, 4)->ImagePoints, 101, point), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy.file);
        TempFolder copyFolder;
        const QString projectFile = CopyExampleProject(copyFolder, QLatin1String(c.copy.example));
        const QString damaged = copyFolder.file(QLatin1String(c.copy.file));
        QStringList lines = ReadLines(damaged);
        int line = 0;
        if (c.copy.key) {
            line = nthLineStartingWith(damaged, QLatin1String(c.copy.key), c.copy.occurrence);
            ASSERT_GT(line, 0);
            lines[line - 1] = c.copy.damaged(lines[line - 1]);
        } else {
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            lines.removeLast();
        }
        ASSERT_TRUE(writeLines(damaged, lines));
        const int noteLine = c.noteOnLineOf ? nthLineStartingWith(damaged, QLatin1String(c.noteKey), c.noteOnLineOf) : line;
        const QString text = c.noteText.isEmpty() ? ReadLines(damaged)[noteLine - 1].trimmed() : c.noteText;
        const QString why = !c.why.isEmpty() ? c.why
                                             : QStringLiteral("the file ends after line %1 with 373 of 374 triangles; "
                                                              "those are kept")
                                                   .arg(lines.size());

        DialogScript dialogs;
        host.history.clear();
        EXPECT_EQ(lifecycle.OpenProject(projectFile, true, ProjectSourceTevo), Status::FieldUnreadable);
        ASSERT_TRUE(CurrentProject);
        EXPECT_EQ(CurrentProject->FileName, projectFile);
        ASSERT_EQ(ProjectImages.Count(), c.images);
        ASSERT_EQ(ProjectObjects.Count(), c.objects);
        for (int i = 0; i < ProjectImages.Count(); ++i)
            EXPECT_TRUE(ProjectImages.Object(i)->ImagePoints && ProjectImages.Object(i)->ImagePoints->Count > 0) << i;
        c.check();
        EXPECT_EQ(dialogs.shown, QStringList{QLatin1String(ProjectOpenedWithNotes) + QLatin1Char('\n') +
                                             ReadNoteLine(TReadNote{damaged, noteLine, text, why})});
        // Read with a value left out, the project is not listed as recent until it is saved.
        EXPECT_TRUE(host.history.isEmpty());
        EXPECT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
}

namespace {

// The note of an added object that was renamed because the open project already uses its name.
QString renamedNoteLine(const QString& file, const QString& name, const QString& newName)
{
    return ReadNoteLine(TReadNote{file, 0, {},
                                  QStringLiteral("the open project already has an object \"%1\"; the added one is \"%2\"")
                                      .arg(name, newName)});
}

}  // namespace

// Add project takes the whole added project, its points in its own images whatever numbers they take, and
// says what was left out; a file that cannot be read to its end adds nothing and is named.
TEST_F(ProjectLifecycleTest, AddProjectAddsAllOfItOrNothingAndSaysWhich)
{
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    std::map<int, int> points;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        points[ProjectImages.Object(i)->ImageNumber] = ProjectImages.Object(i)->ImagePoints->Count;

    TempFolder otherFolder;
    const QString other = CopyDemoProject(otherFolder);
    QStringList lines = ReadLines(other);
    const int line = nthLineStartingWith(other, QStringLiteral("FocalLength="), 2);
    lines[line - 1] = QStringLiteral("FocalLength=abc");
    ASSERT_TRUE(writeLines(other, lines));
    dialogs.shown.clear();
    EXPECT_EQ(lifecycle.OpenProject(other, false, ProjectSourceTevo), Status::FieldUnreadable);
    ASSERT_EQ(ProjectObjects.Count(), 4);
    QString message = QLatin1String(ProjectAddedWithNotes) + QLatin1Char('\n') +
                      ReadNoteLine(TReadNote{other, line, QStringLiteral("FocalLength=abc"),
                                             QStringLiteral("image 2, ") + QLatin1String(NoteRefused)});
    for (int i = 2; i < 4; ++i)
        message += QLatin1Char('\n') + renamedNoteLine(other, ProjectObjects.Key(i - 2), ProjectObjects.Key(i));
    EXPECT_EQ(dialogs.shown, QStringList{message});
    ASSERT_EQ(ProjectImages.Count(), 8);
    for (int number = 1; number <= 8; ++number) {
        SCOPED_TRACE(number);
        const TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        EXPECT_EQ(image->ImagePoints->Count, points[(number - 1) % 4 + 1]);
    }

    // Binary data in the middle of the file: nothing of it joins.
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    bytes.insert(bytes.indexOf("ImageNumber=3"), QByteArray(2 << 20, '\0'));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const int layout = LayoutSettings.MetricUnitsObject;
    dialogs.shown.clear();
    EXPECT_EQ(lifecycle.OpenProject(other, false, ProjectSourceTevo), OpenCancelled);
    EXPECT_EQ(dialogs.shown, QStringList{ProjectAccessMessage(ProjectFileDamaged) + QLatin1Char('\n') +
                                         QDir::toNativeSeparators(other)});
    EXPECT_EQ(ProjectImages.Count(), 8);
    EXPECT_EQ(LayoutSettings.MetricUnitsObject, layout);
}

// An added object whose name the open project already uses (in any letter case) gets a free name, keeps its points
// and its images, and the message names it; an added object under a free name keeps its name.
TEST_F(ProjectLifecycleTest, AddProjectGivesAnObjectWhoseNameIsTakenAFreeName)
{
    // Every image works on the object "New points": the added images must go on working on the added one.
    QStringList lines = ReadLines(project);
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("ObjectModelName=")))
            line = QStringLiteral("ObjectModelName=New points");
    ASSERT_TRUE(writeLines(project, lines));

    const QString control = QStringLiteral("Control points");
    const QString fresh = QStringLiteral("New points");
    const struct {
        const char* what;
        bool itself;            // the open project's own file is added
        QString addedControl;   // the added copy's first object
        QStringList renamed;    // the added objects that get a new name
    } cases[] = {
        {"a copy", false, control, {control, fresh}},
        {"the project itself", true, control, {control, fresh}},
        {"another letter case", false, QStringLiteral("CONTROL POINTS"), {QStringLiteral("CONTROL POINTS"), fresh}},
        {"a free name", false, QStringLiteral("Check points"), {fresh}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder otherFolder;
        QString other = project;
        if (!c.itself) {
            other = CopyDemoProject(otherFolder);
            ASSERT_TRUE(QFile::remove(other) && QFile::copy(project, other));
            const QString objects = otherFolder.file(QStringLiteral("demo.xyz"));
            QStringList objectLines = ReadLines(objects);
            const int line = nthLineStartingWith(objects, QStringLiteral("Body ") + control);
            ASSERT_GT(line, 0);
            objectLines[line - 1] = QStringLiteral("Body ") + c.addedControl;
            ASSERT_TRUE(writeLines(objects, objectLines));
        }
        other = QFileInfo(other).absoluteFilePath();

        DialogScript dialogs;
        ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
        ASSERT_EQ(ProjectObjects.Count(), 2);
        const TBodyRecord* open[] = {ProjectObjects.Object(0), ProjectObjects.Object(1)};
        dialogs.shown.clear();
        EXPECT_EQ(lifecycle.OpenProject(other, false, ProjectSourceTevo), 0);

        ASSERT_EQ(ProjectObjects.Count(), 4);
        QSet<QString> names;
        for (int i = 0; i < ProjectObjects.Count(); ++i) {
            names.insert(ProjectObjects.Key(i).toUpper());
            EXPECT_EQ(ProjectObjects.Object(i)->Body, ProjectObjects.Key(i));
        }
        EXPECT_EQ(names.size(), 4);
        EXPECT_EQ(ProjectObjects.Object(0), open[0]);
        EXPECT_EQ(ProjectObjects.Key(0), control);
        EXPECT_EQ(ProjectObjects.Key(1), fresh);

        QStringList notes;
        const QString addedNames[] = {c.addedControl, fresh};
        for (int k = 0; k < 2; ++k) {
            const TBodyRecord* added = ProjectObjects.Object(k + 2);
            const QString name = ProjectObjects.Key(k + 2);
            if (c.renamed.contains(addedNames[k])) {
                EXPECT_TRUE(name.startsWith(QStringLiteral("Object"))) << name.toStdString();
                notes << renamedNoteLine(other, addedNames[k], name);
            } else {
                EXPECT_EQ(name, addedNames[k]);
            }
            // The added points are in the added object, under whichever name.
            ASSERT_TRUE(added->Points && open[k]->Points);
            EXPECT_GT(added->Points->Count, 0);
            EXPECT_EQ(added->Points->Count, open[k]->Points->Count);
            TBodyRecord* found = nullptr;
            EXPECT_EQ(ProjectObjects.GetBody(name, found), k + 2);
        }
        EXPECT_EQ(dialogs.shown, notes.isEmpty() ? QStringList()
                                                 : QStringList{QLatin1String(ProjectAddedWithNotes) +
                                                               QLatin1Char('\n') + notes.join(QLatin1Char('\n'))});
        ASSERT_EQ(ProjectImages.Count(), 8);
        for (int number = 1; number <= 8; ++number)
            EXPECT_EQ(GetImageRecord(ProjectImages, number)->ObjectModelName,
                      number <= 4 ? fresh : ProjectObjects.Key(3))
                << number;
        EXPECT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
}

// A project file that cannot be read as a whole opens nothing, and the message names it.
TEST_F(ProjectLifecycleTest, AProjectFileThatDoesNotReadOpensNothingAndIsNamed)
{
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    bytes.insert(bytes.indexOf("ImageNumber=3"), QByteArray(2 << 20, '\0'));  // binary data
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), OpenCancelled);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last(), ProjectAccessMessage(ProjectFileDamaged) + QLatin1Char('\n') +
                                        QDir::toNativeSeparators(project));
    EXPECT_EQ(ProjectImages.Count(), 0);
}

// A foreign import whose cameras do not read ends there: the user learns it and what was read, and the project
// opens unmodified.
TEST_F(ProjectLifecycleTest, AForeignImportThatEndsAtItsCamerasSaysSo)
{
    const QString protocol = folder.file(QStringLiteral("noversion.htm"));
    ASSERT_TRUE(folder.write(QStringLiteral("noversion.htm"), "no protocol here\n"));
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(protocol, true, ProjectSourceAxOri), ImportErrorCameras);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("The import ended early: the cameras could not be read.\n"
                                                        "What was read:\nAx.Ori-Projekt importiert mit\n0 Kameras [1004]")});
    ASSERT_TRUE(CurrentProject);
    EXPECT_FALSE(CurrentProject->Modified);
}

// A damaged value of the project's contour file is said and keeps the project off the recent list, as one of
// its image-coordinate file does; a foreign project's damaged camera value is said the same way.
TEST_F(ProjectLifecycleTest, DamagedContourAndForeignValuesAreSaidLikeThoseOfTheOtherFiles)
{
    ASSERT_TRUE(folder.write(QStringLiteral("demo.con"),
                             "Image=1\r\nContour=edge\r\nMode=7\r\nContourType=1\r\n"));
    {
        DialogScript dialogs;
        host.history.clear();
        EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), Status::FieldUnreadable);
        const TImageRecord* image = GetImageRecord(ProjectImages, 1);
        ASSERT_TRUE(image && image->Contours && image->Contours->Count() == 1);
        EXPECT_EQ(image->Contours->Object(0)->ContourType, 1);  // the line after the damaged one is read
        EXPECT_EQ(dialogs.shown,
                  QStringList{QLatin1String(ProjectOpenedWithNotes) + QLatin1Char('\n') +
                              ReadNoteLine(TReadNote{QFileInfo(folder.file(QStringLiteral("demo.con"))).absoluteFilePath(),
                                                     3, QStringLiteral("Mode=7"),
                                                     QLatin1String(NoteRefused) +
                                                         QStringLiteral("; the contour keeps its value")})});
        EXPECT_TRUE(host.history.isEmpty());
        EXPECT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }

    QFile sample(QStringLiteral(TEVO_TEST_DATA_DIR "/import/bundle_protocol.html"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray damaged = "A2              :   0.O";
    const QByteArray protocol = sample.readAll().replace("A2              :   0.0", damaged);
    ASSERT_TRUE(folder.write(QStringLiteral("bundle.html"), protocol));
    const QString file = folder.file(QStringLiteral("bundle.html"));
    const int line = int(protocol.left(protocol.indexOf(damaged)).count('\n')) + 1;
    DialogScript dialogs;
    lifecycle.OpenProject(file, true, ProjectSourceBundle);
    ASSERT_TRUE(ProjectCameras.Find(QStringLiteral("Rundum 1")));
    const QString note = ReadNoteLine(TReadNote{file, line, QString::fromLatin1(damaged), QLatin1String(NoteUnreadable)});
    EXPECT_EQ(dialogs.shown.filter(note).size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    CurrentProject->Modified = false;
}

// A copy whose project file was renamed still names its points file beside it: the points are read from
// that file, with no message, and the next save keeps them under the new name.
// A renamed copy added to an open project: its images take the points of the file they name, not the
// open project's; the open project's images keep theirs.
TEST_F(ProjectLifecycleTest, AnAddedRenamedProjectReadsItsOwnPointsFile)
{
    TempFolder open, other;
    const QString facade = CopyExampleProject(open, QStringLiteral("facade"));
    const QString renamed = other.file(QStringLiteral("ren.tvj"));
    ASSERT_TRUE(QFile::rename(CopyExampleProject(other, QStringLiteral("demo")), renamed));
    ASSERT_EQ(lifecycle.OpenProject(facade, true, ProjectSourceTevo), 0);
    std::map<const TImageRecord*, std::size_t> openPoints;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        openPoints[ProjectImages.Object(i)] =
            ProjectImages.Object(i)->ImagePoints ? ProjectImages.Object(i)->ImagePoints->Points.size() : 0;
    DialogScript dialogs;
    EXPECT_EQ(lifecycle.OpenProject(renamed, false, ProjectSourceTevo), 0);
    int added = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        const std::size_t points = image->ImagePoints ? image->ImagePoints->Points.size() : 0;
        if (const auto was = openPoints.find(image); was != openPoints.end()) {
            EXPECT_EQ(points, was->second) << "open image " << image->ImageNumber;
        } else {
            ++added;
            EXPECT_EQ(points, 24u) << "added image " << image->ImageNumber;  // demo.pho: 24 points per image
        }
    }
    EXPECT_EQ(added, 4);
    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
}

TEST_F(ProjectLifecycleTest, ARenamedProjectReadsThePointsFileItsImagesName)
{
    struct Case {
        const char* example;
        const char* name;
    };
    const Case cases[] = {
        {"facade", "facade.tvj"}, {"facade", "xy.tvj"}, {"facade", "x&y.tvj"},
        {"demo", "demo.tvj"},     {"demo", "xy.tvj"},   {"demo", "x&y.tvj"},
    };
    const auto pointsOf = [](const TImageRecord* image) {
        return image->ImagePoints ? static_cast<int>(image->ImagePoints->Points.size()) : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + " as " + c.name);
        TempFolder copy;
        const QString original = CopyExampleProject(copy, QLatin1String(c.example));
        const QString renamed = copy.file(QLatin1String(c.name));
        if (renamed != original)
            ASSERT_TRUE(QFile::rename(original, renamed));
        // One's own copy, not the sample: saved in place.
        ASSERT_TRUE(ReplaceInFile(renamed, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
        int expected = 0;
        {
            const QStringList lines = ReadLines(copy.file(QLatin1String(c.example) + QStringLiteral(".pho")));
            for (const QString& line : lines)
                expected += !line.trimmed().isEmpty();
        }
        ASSERT_GT(expected, 0);
        DialogScript dialogs;
        EXPECT_EQ(lifecycle.OpenProject(renamed, true, ProjectSourceTevo), 0);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        int points = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            points += pointsOf(ProjectImages.Object(i));
        EXPECT_EQ(points, expected);

        CurrentProject->Modified = true;
        ASSERT_TRUE(lifecycle.SaveProject());
        EXPECT_EQ(lifecycle.OpenProject(renamed, true, ProjectSourceTevo), 0);
        int again = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            again += pointsOf(ProjectImages.Object(i));
        EXPECT_EQ(again, expected);
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
}
