// Project > Export and the foreign Open project entries on the demo project through the main window:
// the AICON file set written and opened again as an AICON 3D-Studio project, which stays modified
// until saved; orientations exported and imported back through the menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QFileDialog>
#include <QListWidget>
#include <QtTest/QTest>

#include <map>

#include "AppTestSupport.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProjectLifecycle.h"
#include "SelectForms.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

// A file dialog answered with the file under the filter entry (1-based).
DialogScript::Answer chooseWithFilter(const QString& file, int entry)
{
    // The returned lambda picks the filter by its 1-based position, so entry 2 selects
    // nameFilters()[1]. value() gives an empty filter for an index out of range instead of
    // failing. ASSERT_TRUE inside the lambda only returns from the lambda, not from the test.
    return [file, entry](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files) << dialog.windowTitle().toStdString();
        files->selectNameFilter(files->nameFilters().value(entry - 1));
        files->selectFile(file);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    };
}

// The image chooser answered with every row.
DialogScript::Answer chooseAllRows()
{
    // All rows are selected before BitBtn1 is clicked, so the command that opened the chooser
    // receives every image. The chooser is left through its own button rather than done(), so its
    // handler runs.
    return [](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        chooser->ListBox1->selectAll();
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };
}

// Holds the six exterior orientation values by value, so a snapshot outlives the project being
// reloaded or its orientations being reset.
struct Pose {
    double X0, Y0, Z0, Omega, Phi, Kappa;
};

// Keys the snapshot by ImageNumber rather than list position, so the same image is still paired
// when a reload orders the list differently. Two images with the same number would leave only the
// later one in the map.
std::map<int, Pose> poses()
{
    std::map<int, Pose> result;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const ExteriorOrientation& e = ProjectImages.Object(i)->Orientation.Exterior;
        result[ProjectImages.Object(i)->ImageNumber] = {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa};
    }
    return result;
}

// Each test starts from a fresh copy of the demo project, opened through the menu with a scripted
// file dialog, with four images checked before the test body runs.
class ImportExportRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ApplicationSettings.LoadWindows = 2;
        form->resize(1200, 820);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The answer is queued before the menu command is triggered, so the open dialog raised by
        // Projektladen1 takes the copied file rather than the shared example.
        dialogs.Choose(demo);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
        ASSERT_EQ(ProjectImages.Count(), 4);
    }
    void TearDown() override
    {
        // Clearing Modified before the window is destroyed keeps teardown from reaching the "Save
        // modified project?" question, which has no scripted answer here.
        if (CurrentProject)
            CurrentProject->Modified = false;
        form.reset();
    }

    // Members are destroyed in reverse order, so the form goes before the folder holding the
    // copied project is removed.
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString demo;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ImportExportRoad, AiconFileSetOpensAgainAsAModifiedProject)
{
    const std::map<int, Pose> before = poses();
    // set has no extension; the export adds .eor, .ior, .pin and .phc to it, which the loop below
    // checks.
    const QString set = folder.file(QStringLiteral("exported/demo_aicon"));
    // The save dialog is given a path inside "exported", which must exist before the export writes
    // there.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("exported"))));

    // Export > Project, second entry: the AICON file set (the first is the archive).
    dialogs.Then(chooseWithFilter(set, 2));
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    // shown holds the text of every dialog the script answered; any text containing "Error" means
    // the export reported a failure, and all texts are joined for the failure output.
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    for (const char* ext : {".eor", ".ior", ".pin", ".phc"})
        EXPECT_TRUE(QFileInfo::exists(set + QLatin1String(ext))) << ext;

    // Open project, AICON 3D-Studio entry.
    dialogs.shown.clear();
    // The .eor file is chosen, yet the project's FileName is expected to be the set name without
    // extension.
    dialogs.Then(chooseWithFilter(set + QStringLiteral(".eor"), ProjectSourceAiconStudio));
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, set);
    ASSERT_EQ(ProjectImages.Count(), 4);
    const std::map<int, Pose> after = poses();
    for (const auto& [number, pose] : before) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(after.count(number));
        const Pose& p = after.at(number);
        // Positions use a relative tolerance: X0 = 1000 allows 1e-9 × 1001 ≈ 1.0e-6. Angles use a
        // fixed 1e-12.
        EXPECT_NEAR(p.X0, pose.X0, 1e-9 * (1 + std::abs(pose.X0)));
        EXPECT_NEAR(p.Z0, pose.Z0, 1e-9 * (1 + std::abs(pose.Z0)));
        EXPECT_NEAR(p.Omega, pose.Omega, 1e-12);
        EXPECT_NEAR(p.Kappa, pose.Kappa, 1e-12);
    }
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_TRUE(QFileInfo::exists(ProjectImages.Object(i)->ImageFile)) << "the image list names the pictures";
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_NE(ProjectImages.Object(i)->Camera, nullptr) << "each image finds its camera in the set";
    EXPECT_TRUE(CurrentProject->Modified) << "an import never saved must not be lost silently";
    ASSERT_TRUE(CurrentProject->Description);
    EXPECT_EQ(CurrentProject->Description->value(0), QStringLiteral("Project imported from: AICON DPA"));
    EXPECT_EQ(CurrentProject->Description->value(1), QStringLiteral("Aicon-Projekt importiert mit"));

    // Closing asks.
    dialogs.shown.clear();
    // No is queued for the save question, so closing discards the imported project without writing
    // it.
    dialogs.Press(mrNo);
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    EXPECT_EQ(dialogs.shown.value(0), QStringLiteral("Save modified project?"));
    EXPECT_FALSE(CurrentProject);
}

TEST_F(ImportExportRoad, OrientationsGoOutAndComeBackThroughTheMenu)
{
    const std::map<int, Pose> before = poses();
    const QString eor = folder.file(QStringLiteral("demo_out.eor"));
    // Two answers are consumed in order: the image chooser first, then the save dialog with its
    // second filter.
    dialogs.Then(chooseAllRows()).Then(chooseWithFilter(eor, 2));
    form->Command(QStringLiteral("ExportOrientierungen1"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(eor));

    // Orientations are reset and Modified is cleared, so matching values and a set Modified flag
    // can only come from the import.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        InitExteriorOrientation(ProjectImages.Object(i)->Orientation.Exterior);
    CurrentProject->Modified = false;
    dialogs.shown.clear();
    // Import > Orientations, AICON 3D-Studio entry (radians).
    dialogs.Then(chooseAllRows()).Then(chooseWithFilter(eor, 3));
    form->Command(QStringLiteral("ImportOrientierungen1"))->trigger();
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(CurrentProject->Modified);
    const std::map<int, Pose> after = poses();
    for (const auto& [number, pose] : before)
        EXPECT_NEAR(after.at(number).Phi, pose.Phi, 1e-12) << number;

    // A write that fails is told.
    dialogs.shown.clear();
    // "no folder" is never created, so writing x.pho fails. mrOK answers the message that reports
    // the failure.
    dialogs.Then(chooseAllRows()).Then(chooseWithFilter(folder.file(QStringLiteral("no folder/x.pho")), 1)).Press(mrOK);
    form->Command(QStringLiteral("ExportBildkoordinaten1"))->trigger();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Error "))) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral(" writing file")));
}

}  // namespace
