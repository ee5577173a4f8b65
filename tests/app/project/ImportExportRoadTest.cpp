// Project > Export and the foreign Open project entries on the demo project through the main window:
// the AICON file set written and opened again as an AICON 3D-Studio project, which stays modified
// until saved; orientations exported and imported back through the menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QFileDialog>
#include <QListWidget>
#include <QtTest/QTest>

#include <map>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "ImportSettingsForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "OrientationToolDialogs.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectLifecycle.h"
#include "ReadNotes.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TMainForm.h"

namespace {

// A file dialog answered with the file under the filter entry (1-based).
DialogScript::Answer chooseWithFilter(const QString& file, int entry)
{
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
    return [](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        chooser->ListBox1->selectAll();
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };
}

struct Pose {
    double X0, Y0, Z0, Omega, Phi, Kappa;
};

std::map<int, Pose> poses()
{
    std::map<int, Pose> result;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const ExteriorOrientation& e = ProjectImages.Object(i)->Orientation.Exterior;
        result[ProjectImages.Object(i)->ImageNumber] = {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa};
    }
    return result;
}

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
        dialogs.Choose(demo);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
        ASSERT_EQ(ProjectImages.Count(), 4);
    }
    void TearDown() override
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        form.reset();
    }

    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString demo;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ImportExportRoad, AiconFileSetOpensAgainAsAnUnmodifiedProject)
{
    const std::map<int, Pose> before = poses();
    const QString set = folder.file(QStringLiteral("exported/demo_aicon"));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("exported"))));

    // Export > Project, second entry: the AICON file set (the first is the archive).
    dialogs.Then(chooseWithFilter(set, 2));
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    for (const char* ext : {".eor", ".ior", ".pin", ".phc"})
        EXPECT_TRUE(QFileInfo::exists(set + QLatin1String(ext))) << ext;

    // Open project, AICON 3D-Studio entry.
    dialogs.shown.clear();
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
        EXPECT_NEAR(p.X0, pose.X0, 1e-9 * (1 + std::abs(pose.X0)));
        EXPECT_NEAR(p.Z0, pose.Z0, 1e-9 * (1 + std::abs(pose.Z0)));
        EXPECT_NEAR(p.Omega, pose.Omega, 1e-12);
        EXPECT_NEAR(p.Kappa, pose.Kappa, 1e-12);
    }
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_TRUE(QFileInfo::exists(ProjectImages.Object(i)->ImageFile)) << "the image list names the pictures";
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_NE(ProjectImages.Object(i)->Camera, nullptr) << "each image finds its camera in the set";
    EXPECT_FALSE(CurrentProject->Modified) << "an opened project starts unmodified, whatever its source";
    ASSERT_TRUE(CurrentProject->Description);
    EXPECT_EQ(CurrentProject->Description->value(0), QStringLiteral("Project imported from: AICON DPA"));
    EXPECT_EQ(CurrentProject->Description->value(1), QStringLiteral("Aicon-Projekt importiert mit"));
    EXPECT_EQ(CurrentProject->Description->value(2), QStringLiteral("1 Kameras [0]"));

    // Closing asks nothing: the data are in the file set.
    dialogs.shown.clear();
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_FALSE(CurrentProject);
}

TEST_F(ImportExportRoad, OrientationsGoOutAndComeBackThroughTheMenu)
{
    const std::map<int, Pose> before = poses();
    const QString eor = folder.file(QStringLiteral("demo_out.eor"));
    dialogs.Then(chooseAllRows()).Then(chooseWithFilter(eor, 2));
    form->Command(QStringLiteral("ExportOrientierungen1"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(eor));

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

    // The free format's dialog, made anew for each import: the project counts as modified once it has
    // been shown.
    RegisterOrientationToolDialogs();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        CurrentProject->Modified = false;
        dialogs.shown.clear();
        bool fresh = false;
        dialogs.Then(chooseAllRows()).Then(chooseWithFilter(eor, 11)).Then([&fresh](QDialog& dialog) {
            fresh = !dialog.property("tevoTestSeen").isValid();
            dialog.setProperty("tevoTestSeen", true);
            dialog.reject();
        });
        form->Command(QStringLiteral("ImportOrientierungen1"))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(fresh);
        EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
        EXPECT_TRUE(CurrentProject->Modified);
    }

    // A write that fails is told.
    dialogs.shown.clear();
    dialogs.Then(chooseAllRows()).Then(chooseWithFilter(folder.file(QStringLiteral("no folder/x.pho")), 1)).Press(mrOK);
    form->Command(QStringLiteral("ExportBildkoordinaten1"))->trigger();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Error "))) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral(" writing file")));
}

std::map<int, std::vector<double>> importRoadPoints()
{
    std::map<int, std::vector<double>> result;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        std::vector<double>& xs = result[image->ImageNumber];
        if (image->ImagePoints)
            for (const ImagePointRecord& p : image->ImagePoints->Points)
                xs.push_back(p.X);
    }
    return result;
}

// A coordinate file large enough for the wait window: its abort button stays disabled, so the import
// runs through and changes the lists.
TEST_F(ImportExportRoad, LargeCoordinateImportRunsThroughTheWaitWindow)
{
    const QString pho = folder.file(QStringLiteral("many.pho"));
    {
        QFile file(pho);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            for (int p = 1; p <= 12000; ++p)
                text += QByteArray::number(ProjectImages.Object(i)->ImageNumber) + ' ' + QByteArray::number(5000 + p) +
                        " 1.25 2.5 0 0 0\r\n";
        ASSERT_GE(text.size(), 1 << 20);
        file.write(text);
    }
    const std::map<int, std::vector<double>> before = importRoadPoints();
    CurrentProject->Modified = false;

    WaitWindowWatch watch;
    watch.start();
    dialogs.Then(chooseAllRows()).Then(chooseWithFilter(pho, 1)).Press(mrAll);
    form->Command(QStringLiteral("ImportBildkoordinaten1"))->trigger();
    watch.stop();
    EXPECT_TRUE(watch.seen);
    EXPECT_FALSE(watch.abortEnabled);
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_FALSE(MessageWindow().isVisible());
    const std::map<int, std::vector<double>> after = importRoadPoints();
    for (const auto& [number, xs] : after) {
        SCOPED_TRACE(number);
        // The file's numbers are new to the demo, so they join the points already there.
        ASSERT_EQ(xs.size(), before.at(number).size() + 12000);
        EXPECT_EQ(xs.back(), 1.25);
    }
    EXPECT_TRUE(CurrentProject->Modified);
}

TEST_F(ImportExportRoad, CoordinateImportTakesAFileReadThroughAndNamesTheLinesLeftOut)
{
    const QByteArray number = QByteArray::number(ProjectImages.Object(0)->ImageNumber);
    const struct Case {
        const char* Name;
        const char* File;
        int Entry;
        QByteArray Text;
        int Added;          // points the first image gains
        QByteArray Shown;   // what the message holds; empty: no message
    } cases[] = {
        {"clean", "clean.pho", 1, number + " 7001 1.25 2.5 0 0 0\r\n" + number + " 7002 1.5 2.5 0 0 0\r\n", 2, {}},
        {"damaged line", "damaged.pho", 1,
         number + " 7101 1.25 2.5 0 0 0\r\n" + number + " 7102 1.0x 2.5 0 0 0\r\n" + number + " 7103 1.5 2.5 0 0 0\r\n", 2,
         "line 2: \"" + number + " 7102 1.0x 2.5"},
        {"no protocol section", "empty.htm", 3, "<html><body>nothing</body></html>\r\n", 0, "Error reading file: 1004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = folder.file(QString::fromLatin1(c.File));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.Text);
        }
        const std::map<int, std::vector<double>> before = importRoadPoints();
        CurrentProject->Modified = false;
        dialogs.shown.clear();
        dialogs.Then(chooseAllRows()).Then(chooseWithFilter(file, c.Entry)).Press(mrAll);
        form->Command(QStringLiteral("ImportBildkoordinaten1"))->trigger();
        const QString shown = dialogs.shown.join('|');
        EXPECT_EQ(importRoadPoints().at(ProjectImages.Object(0)->ImageNumber).size(),
                  before.at(ProjectImages.Object(0)->ImageNumber).size() + size_t(c.Added));
        EXPECT_TRUE(CurrentProject->Modified);
        if (c.Shown.isEmpty()) {
            EXPECT_FALSE(shown.contains(QStringLiteral("not taken")) || shown.contains(QStringLiteral("Error")))
                << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.Shown))) << shown.toStdString();
        }
        if (c.Added > 0)
            EXPECT_FALSE(shown.contains(QStringLiteral("Error"))) << shown.toStdString();
    }
}

// The image chooser of every menu command opens with the current image chosen, so Return takes it;
// its "Active objects only" box is offered only where the command reads it (the exports).
TEST_F(ImportExportRoad, ImageChoosersStartOnTheCurrentImageAndOfferActiveOnlyToExports)
{
    TImageRecord* current = ProjectImages.Object(2);
    const QString number = QString::number(current->ImageNumber);
    const struct {
        const char* command;
        bool activeOnlyBox;
    } cases[] = {
        {"ImportBildkoordinaten1", false}, {"ImportOrientierungen1", false}, {"ExportBildkoordinaten1", true},
        {"ExportOrientierungen1", true},   {"BilderBildkoordinatenLoeschen1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CurrentImage = current;
        bool box = !c.activeOnlyBox;
        QStringList chosen;
        dialogs.Then([&](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
            box = chooser->CheckBox1->isVisibleTo(chooser);
            for (QListWidgetItem* item : chooser->ListBox1->selectedItems())
                chosen << item->text();
            chooser->reject();
        });
        form->Command(QString::fromLatin1(c.command))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(box, c.activeOnlyBox);
        EXPECT_EQ(chosen, QStringList{number});
    }

    // Return at once imports into the current image, and only into it.
    TImageRecord* other = ProjectImages.Object(1);
    const QString file = folder.file(QStringLiteral("two.pho"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write((number + QStringLiteral(" 7001 1.25 2.5 0 0 0\r\n") + QString::number(other->ImageNumber) +
                   QStringLiteral(" 7001 1.25 2.5 0 0 0\r\n"))
                      .toLatin1());
    }
    for (TImageRecord* image : {current, other})
        if (image->ImagePoints)
            ClearPointsXY(*image->ImagePoints);
    CurrentImage = current;
    dialogs.shown.clear();
    dialogs
        .Then([](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser);
            chooser->ListBox1->setFocus();
            QTest::keyClick(chooser->ListBox1, Qt::Key_Return);
        })
        .Then(chooseWithFilter(file, 1));
    form->Command(QStringLiteral("ImportBildkoordinaten1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    const std::map<int, std::vector<double>> points = importRoadPoints();
    EXPECT_EQ(points.at(current->ImageNumber).size(), 1u) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(points.at(other->ImageNumber).empty());
}

TEST_F(ImportExportRoad, CloudMeshAndCovariancesGoIntoTheCurrentObject)
{
    ASSERT_TRUE(CurrentObject) << "the demo project has an object";
    TBodyRecord* body = CurrentObject;
    const QString cloud = folder.file(QStringLiteral("cloud.txt"));
    const QString stl = folder.file(QStringLiteral("two.stl"));
    const QString covariances = folder.file(QStringLiteral("cov.txt"));
    ASSERT_TRUE(folder.write(QStringLiteral("cloud.txt"), "1 2 3 10 20 30\n4 5 6 0 0 0\n7 8 9 1 1 1\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("two.stl"),
                             "solid two\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                             "   vertex 1 1 0\n  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n"
                             "   vertex 0 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid two\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("cov.txt"), "1 0 0 0\n4 0 0\n0 9 0\n0 0 16\n"));
    // Binary data after the first point: the second is never read.
    const QString brokenCovariances = folder.file(QStringLiteral("broken.cov"));
    ASSERT_TRUE(folder.write(QStringLiteral("broken.cov"), QByteArray("1 0 0 0\n4 0 0\n0 9 0\n0 0 16\n") +
                                                               QByteArray(2 << 20, '\0') +
                                                               "\n2 0 0 0\n4 0 0\n0 9 0\n0 0 16\n"));
    // A read error in the second triangle, after the object's mesh was emptied for the block.
    const QString brokenMesh = folder.file(QStringLiteral("broken.tin"));
    ASSERT_TRUE(folder.write(QStringLiteral("broken.tin"),
                             QByteArray("2\n0 0 0\n1 0 0\n1 1 0\n0 0 0\n1 ") + QByteArray(2 << 20, '\0') + "0\n0 1 0\n"));

    struct Case {
        const char* Name;
        const char* Command;
        QString File;
        int Entry;
        QString Message;  // the last message shown
        bool Modified;
    };
    const Case cases[] = {
        {"STL entry of the cloud has no reader", "ImportPunktwolke1", stl, 4,
         QStringLiteral("Error 1005 reading file"), false},
        {"cloud with colours", "ImportPunktwolke1", cloud, 2, QString(), true},
        {"mesh ended by a read error", "ImportVermaschung1", brokenMesh, 1,
         QStringLiteral("Error ") + QString::number(Status::ReadError) + QStringLiteral(" reading file"), true},
        {"STL mesh", "ImportVermaschung1", stl, 2, QStringLiteral("2 triangles created"), true},
        {"covariances ended by a read error", "ImportPunktkovarinzen1", brokenCovariances, 1,
         QStringLiteral("1 points loaded; not taken:\n") + FileNotReadText(brokenCovariances, Status::ReadError), true},
        {"covariances", "ImportPunktkovarinzen1", covariances, 1, QStringLiteral("1 points loaded"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CurrentObject = body;
        CurrentProject->Modified = false;
        dialogs.shown.clear();
        dialogs.Then(chooseWithFilter(c.File, c.Entry));
        if (QLatin1String(c.Command) == QLatin1String("ImportPunktwolke1"))
            dialogs.Accept();  // the import settings as they are
        if (!c.Message.isEmpty())
            dialogs.Press(mrOK);
        form->Command(QLatin1String(c.Command))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        const QStringList messages = dialogs.shown.filter(QRegularExpression(QStringLiteral("^(Error|\\d)")));
        if (c.Message.isEmpty())
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        else
            EXPECT_EQ(messages.value(messages.size() - 1), c.Message) << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(CurrentProject->Modified, c.Modified);
    }
    ASSERT_TRUE(body->PointCloud);
    EXPECT_EQ(body->PointCloud->CloudCount, 3);
    EXPECT_EQ(body->PointCloud->PointCloud, cloud);
    EXPECT_EQ(body->Triangles.TriangleCount, 2);
    EXPECT_EQ(body->BodyCovariances, covariances);
}

// A file read in part: what was read stays in the project, which is marked modified so that Close asks,
// and the message names the file, line and value not taken. A file that never opened changes nothing.
TEST_F(ImportExportRoad, ImportsReadInPartKeepWhatTheyReadAndNameWhatIsLeftOut)
{
    ASSERT_TRUE(CurrentObject) << "the demo project has an object";
    TBodyRecord* body = CurrentObject;
    const QString badCloud = folder.file(QStringLiteral("bad_cloud.txt"));
    const QString badPoints = folder.file(QStringLiteral("bad_points.txt"));
    const QString brokenXml = folder.file(QStringLiteral("broken.xml"));
    const QString missing = folder.file(QStringLiteral("missing.txt"));
    ASSERT_TRUE(folder.write(QStringLiteral("bad_cloud.txt"), "1 2 3\n4 x 6\n7 8 9\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("bad_points.txt"), "1.0 2.0 3.0\n4.0 1e999 6.0\n7.0 8.0 9.0\n"));
    // The first camera carries the first image's file name; the document breaks in the second.
    TImageRecord* first = ProjectImages.Object(0);
    ASSERT_TRUE(first);
    const QString label = QFileInfo(first->ImageFile).fileName();
    ASSERT_FALSE(label.isEmpty());
    ASSERT_TRUE(folder.write(QStringLiteral("broken.xml"),
                             ("<?xml version=\"1.0\"?>\n<document>\n<chunk>\n<cameras next_id=\"2\">\n<camera id=\"0\" label=\"" +
                              label.toStdString() +
                              "\">\n<transform>1 0 0 4321 0 1 0 20 0 0 1 30 0 0 0 1</transform>\n</camera>\n"
                              "<camera id=\"1\" label=\"other\">\n<transform>1 0 </bogus>\n")
                                 .c_str()));
    const auto here = [](const QString& file, int line) {
        return QDir::toNativeSeparators(file) + QStringLiteral(", line ") + QString::number(line);
    };

    struct Case {
        const char* Name;
        const char* Command;
        QString File;
        int Entry;
        QStringList Says;  // the last message starts with the first text and holds the others
        bool Modified;
    };
    const Case cases[] = {
        {"cloud line with a value that does not read", "ImportPunktwolke1", badCloud, 1,
         {QStringLiteral("2 points read; not taken:\n"), here(badCloud, 2), QStringLiteral("\"4 x 6\"")}, true},
        {"cloud file that does not open", "ImportPunktwolke1", missing, 1, {QStringLiteral("Error ")}, false},
        {"object points with a value that does not read", "ImportObjektelemente1", badPoints, 6,
         {QStringLiteral("The object elements were imported; not taken:\n"), here(badPoints, 2)}, true},
        {"orientations of a document that breaks after the first camera", "ImportOrientierungen1", brokenXml, 8,
         {QStringLiteral("Error 1004 reading file")}, true},
    };
    TBodyRecord* readInPart = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CurrentObject = body;
        CurrentProject->Modified = false;
        dialogs.shown.clear();
        const bool images = QLatin1String(c.Command) == QLatin1String("ImportOrientierungen1");
        if (images)
            dialogs.Then(chooseAllRows());
        dialogs.Then(chooseWithFilter(c.File, c.Entry));
        if (!images)
            dialogs.Accept();  // the import settings as they are
        dialogs.Press(mrOK);
        form->Command(QLatin1String(c.Command))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_FALSE(dialogs.shown.isEmpty());
        const QString said = dialogs.shown.last();
        EXPECT_TRUE(said.startsWith(c.Says.first())) << said.toStdString();
        for (const QString& part : c.Says.mid(1))
            EXPECT_TRUE(said.contains(part)) << part.toStdString() << " in " << said.toStdString();
        EXPECT_EQ(CurrentProject->Modified, c.Modified);
        if (QLatin1String(c.Command) == QLatin1String("ImportObjektelemente1"))
            readInPart = CurrentObject;
    }
    // The line not taken cost only itself: the points before and after it stayed.
    ASSERT_TRUE(body->PointCloud);
    EXPECT_EQ(body->PointCloud->CloudCount, 2);
    EXPECT_NE(body->PointCloud->CloudModified, 0) << "the next save writes the cloud as it was read";
    ASSERT_TRUE(readInPart);
    EXPECT_EQ(readInPart->BodyFile, badPoints) << "the body read in part becomes current";
    ASSERT_TRUE(readInPart->Points);
    EXPECT_EQ(readInPart->Points->Count, 2) << "the second line is left out, the third read";
    EXPECT_EQ(first->Orientation.Exterior.X0, 4321.0);
}

TEST_F(ImportExportRoad, ImagesOfTheSameProjectComeInUnderFreeNumbers)
{
    std::vector<int> numbers;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        numbers.push_back(ProjectImages.Object(i)->ImageNumber);
    CurrentProject->Modified = false;
    // Every image of the file clashes: the first question answered All renumbers them all.
    dialogs.Choose(demo).Then(chooseAllRows()).Press(mrAll);
    form->Command(QStringLiteral("ImportBilderausProjekt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Image number already exists")).size(), 1)
        << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(ProjectImages.Count(), 8);
    for (const int number : numbers)
        EXPECT_TRUE(ProjectImages.Find(QString::number(number))) << "the own images keep their numbers";
    EXPECT_TRUE(CurrentProject->Modified);

    // The images were chosen and the file then read, though it had gone meanwhile: nothing comes in,
    // and the project is marked modified as after every reading.
    const QString gone = folder.file(QStringLiteral("gone.tvj"));
    ASSERT_TRUE(QFile::copy(demo, gone));
    CurrentProject->Modified = false;
    dialogs.Choose(gone)
        .Then([&gone](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser);
            chooser->ListBox1->selectAll();
            ASSERT_TRUE(QFile::remove(gone));
            QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
        })
        .Press(mrAll);
    form->Command(QStringLiteral("ImportBilderausProjekt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(ProjectImages.Count(), 8);
    EXPECT_TRUE(CurrentProject->Modified);

    // A file without images says so.
    const QString empty = folder.file(QStringLiteral("empty.tvj"));
    ASSERT_TRUE(folder.write(QStringLiteral("empty.tvj"), "Version=Tevo 2.5\n"));
    dialogs.shown.clear();
    dialogs.Choose(empty).Press(mrOK);
    form->Command(QStringLiteral("ImportBilderausProjekt1"))->trigger();
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("No images in project")).size(), 1)
        << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(ProjectImages.Count(), 8);
}

// Images from project offers the entries of Open project, the stereo project's among them.
TEST_F(ImportExportRoad, ImagesFromProjectOffersTheEntriesOfOpenProject)
{
    QStringList openEntries;
    QStringList importEntries;
    const auto entriesInto = [](QStringList* entries) {
        return [entries](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files) << dialog.windowTitle().toStdString();
            *entries = files->nameFilters();
            dialog.reject();
        };
    };
    dialogs.Then(entriesInto(&openEntries));
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    dialogs.Then(entriesInto(&importEntries));
    form->Command(QStringLiteral("ImportBilderausProjekt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(openEntries.size(), 9);
    EXPECT_EQ(importEntries, openEntries);
    EXPECT_EQ(importEntries.filter(QStringLiteral("(*.prj)")).size(), 1);
}

TEST_F(ImportExportRoad, AddedProjectJoinsTheOpenOne)
{
    const int imagesBefore = ProjectImages.Count();
    TempFolder otherFolder;
    const QString other = CopyDemoProject(otherFolder);
    CurrentProject->Modified = false;
    dialogs.Then(chooseWithFilter(other, 1));
    form->Command(QStringLiteral("ImportProjektHinzufuegen1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(ProjectImages.Count(), 2 * imagesBefore);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(CurrentProject->FileName, demo) << "saving must not write over the added file";

    // A file that is refused is named in the error; nothing joins.
    const QString foreign = folder.file(QStringLiteral("foreign.tvj"));
    ASSERT_TRUE(folder.write(QStringLiteral("foreign.tvj"), "Version=Tevo 2.5\n#\nImageNumber=50\n"));
    CurrentProject->Modified = false;
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(foreign, 1)).Press(mrOK);
    form->Command(QStringLiteral("ImportProjektHinzufuegen1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("The project file is damaged"))) << dialogs.shown[1].toStdString();
    EXPECT_TRUE(dialogs.shown[1].endsWith(QLatin1Char('\n') + QDir::toNativeSeparators(foreign)));
    EXPECT_EQ(ProjectImages.Count(), 2 * imagesBefore);
    EXPECT_FALSE(CurrentProject->Modified);
}

// Open project and Add project with one damaged line in one of the project's files (a NUL byte in the
// object file, a point line that does not read, a value out of range in the project file): one message
// says what was not taken, naming that file and line, under the command's help keyword, and no error box
// follows it (it blamed the project file, which may be whole); a cancel by the user adds nothing either.
TEST_F(ImportExportRoad, OpenAndAddProjectSayOnceWhatWasNotTaken)
{
    const struct {
        const char* what;
        const char* file;  // of the copy, damaged at the line
        int line;
        QByteArray from, to;  // the first occurrence in that line replaced
    } damages[] = {
        {"a NUL byte in the object file", "demo.xyz", 40, "0.00000000000000E+0000", QByteArray("0.0000\0", 7)},
        {"a point line that does not read", "demo.pho", 3, "0.5125761619", "0.51x25761619"},
        {"a value out of range in the project file", "demo.tvj", 0, "ResamplingType=1", "ResamplingType=3"},
    };
    const struct {
        const char* item;
        const char* help;
    } commands[] = {{"ImportProjektHinzufuegen1", "Projekt_Importieren_Projekt"}, {"Projektladen1", "Projekt_Öffnen"}};
    for (const auto& d : damages) {
        TempFolder otherFolder;
        const QString other = CopyDemoProject(otherFolder);
        const QString damaged = otherFolder.file(QLatin1String(d.file));
        QList<QByteArray> lines = otherFolder.read(QLatin1String(d.file)).split('\n');
        int line = d.line;
        if (line == 0)
            for (int k = 0; k < lines.size() && line == 0; ++k)
                if (lines[k].contains(d.from))
                    line = k + 1;
        ASSERT_TRUE(line > 0 && line <= lines.size() && lines[line - 1].contains(d.from)) << d.what;
        lines[line - 1].replace(lines[line - 1].indexOf(d.from), d.from.size(), d.to);
        ASSERT_TRUE(otherFolder.write(QLatin1String(d.file), lines.join('\n'))) << d.what;
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(d.what) + ", " + c.item);
            CurrentProject->Modified = false;
            dialogs.shown.clear();
            dialogs.Then(chooseWithFilter(other, 1)).Press(mrOK);
            form->Command(QLatin1String(c.item))->trigger();
            EXPECT_EQ(dialogs.pending(), 0);
            ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join('|').toStdString();
            EXPECT_TRUE(dialogs.shown[1].contains(QStringLiteral("not taken"))) << dialogs.shown[1].toStdString();
            EXPECT_TRUE(dialogs.shown[1].contains(QDir::toNativeSeparators(damaged) + QStringLiteral(", line ") +
                                                  QString::number(line)))
                << dialogs.shown[1].toStdString();
            EXPECT_EQ(CurrentHelpKeyword(), QString::fromUtf8(c.help));
            ASSERT_TRUE(CurrentProject);
            CurrentProject->Modified = false;
            dialogs.Choose(demo);
            form->Command(QStringLiteral("Projektladen1"))->trigger();
            ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
        }
    }
    TempFolder otherFolder;
    const QString other = CopyDemoProject(otherFolder);
    // Abort at "Save modified project?": nothing more is said.
    CurrentProject->Modified = true;
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(other, 1)).Press(mrAbort);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Open project"), QStringLiteral("Save modified project?")}));
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, demo);
}

// A project named without its ".tvj" is found by both commands that read another project.
TEST_F(ImportExportRoad, ProjectNamedWithoutItsExtensionIsFound)
{
    TempFolder otherFolder;
    const QString other = CopyDemoProject(otherFolder);
    ASSERT_TRUE(other.endsWith(QStringLiteral(".tvj")));
    const QString bare = other.chopped(4);
    ASSERT_FALSE(QFileInfo::exists(bare));
    const int imagesBefore = ProjectImages.Count();

    bool offered = false;
    dialogs.Then(chooseWithFilter(bare, 1)).Then([&offered](QDialog& dialog) {
        offered = qobject_cast<TListSelectForm*>(&dialog) != nullptr;
        dialog.reject();
    });
    form->Command(QStringLiteral("ImportBilderausProjekt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(offered) << "the file's images are offered: " << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("No images in project")).isEmpty());

    dialogs.Then(chooseWithFilter(bare, 1));
    form->Command(QStringLiteral("ImportProjektHinzufuegen1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(ProjectImages.Count(), 2 * imagesBefore);
}

// A project whose camera file holds a value that does not read opens without that camera, and the user
// learns which file, line and value were not taken.
TEST_F(ImportExportRoad, ProjectWithADamagedCameraValueSaysWhichValueAndKeepsTheCamera)
{
    TempFolder otherFolder;
    const QString other = CopyDemoProject(otherFolder);
    const QString camera = otherFolder.file(QStringLiteral("DemoCamera.cam"));
    // The file's own "Sx=" line is damaged (one written twice would be left out for that).
    ASSERT_TRUE(otherFolder.write(QStringLiteral("DemoCamera.cam"),
                                  otherFolder.read(QStringLiteral("DemoCamera.cam")).replace("\nSx=800\r", "\nSx=-4\r")));
    const int line = static_cast<int>(ReadLines(camera).indexOf(QStringLiteral("Sx=-4"))) + 1;
    CurrentProject->Modified = false;
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(other, 1)).Press(mrOK);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    // One box says what was not taken; the command adds no plainer "Error 1004 reading file".
    EXPECT_EQ(dialogs.shown.value(1),
              QLatin1String(ProjectOpenedWithNotes) + QLatin1Char('\n') +
                  ReadNoteLine(TReadNote{camera, line, QStringLiteral("Sx=-4"), QLatin1String(NoteOutOfRange)}))
        << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(dialogs.shown.join('|').contains(QStringLiteral("Error 1004 reading file")));
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, other);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectCameras.Object(0)->Interior.Sx, 0);  // not taken: the new record's value stays
    ASSERT_EQ(ProjectImages.Count(), 4);
    EXPECT_EQ(ProjectImages.Object(0)->Camera, ProjectCameras.Object(0));
}

// An Agisoft project whose camera id gives no image number brings that camera in under the next free
// number and says so, with nothing asked after; the others keep their id + 1.
TEST_F(ImportExportRoad, AgisoftProjectSaysWhichCameraItRenumbered)
{
    QFile sample(QStringLiteral(TEVO_TEST_DATA_DIR "/import/agisoft.xml"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray xml = sample.readAll();
    xml.replace("</cameras>", "<camera id=\"2147483647\" sensor_id=\"0\" label=\"IMG_LAST\"><transform>1 0 0 1 0 1 "
                              "0 2 0 0 1 3 0 0 0 1</transform></camera></cameras>");
    const QString chunk = folder.file(QStringLiteral("chunk.xml"));
    ASSERT_TRUE(folder.write(QStringLiteral("chunk.xml"), xml));
    CurrentProject->Modified = false;
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(chunk, ProjectSourceAgisoft)).Press(mrOK);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    const QStringList said = dialogs.shown.filter(QStringLiteral("camera 2147483647 (IMG_LAST)"));
    ASSERT_EQ(said.size(), 1) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("chunk.xml, line "))) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral(": image number 2147483648 lies outside 1 to 2147483647; its "
                                                "orientation went to new image 4")))
        << said[0].toStdString();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Open project"), said[0]}));  // nothing asked after
    ASSERT_EQ(ProjectImages.Count(), 4);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_EQ(ProjectImages.Object(i)->ImageNumber, i + 1);
    EXPECT_EQ(GetImageRecord(ProjectImages, 4)->ImageFile, QStringLiteral("IMG_LAST.jpg"));
    if (CurrentProject)
        CurrentProject->Modified = false;
}

// A bundle protocol opens with its panorama points once each.
TEST_F(ImportExportRoad, BundleProjectKeepsEachPanoramaPointOnce)
{
    QFile sample(QStringLiteral(TEVO_TEST_DATA_DIR "/import/bundle_protocol.html"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray protocol = sample.readAll();
    protocol.insert(protocol.indexOf("<h3>"), "Panoramabild-Punkte von Img_2\nPunkt x y sx sy\n------\n"
                                              "101 10.5 20.5 0.1 0.2\n102 11.5 21.5 0.3 0.4\n---\n");
    const QString file = folder.file(QStringLiteral("bundle.html"));
    ASSERT_TRUE(folder.write(QStringLiteral("bundle.html"), protocol));
    CurrentProject->Modified = false;
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(file, ProjectSourceBundle));
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_EQ(ProjectImages.Count(), 3) << dialogs.shown.join('|').toStdString();
    const TImageRecord* image = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image && image->ImagePoints);
    EXPECT_EQ(image->ImagePoints->Count, 2);
    if (CurrentProject)
        CurrentProject->Modified = false;
}

// Export > Point cloud and Triangular mesh on an object without that data say so instead of ending
// without a word; once the object has it, the file dialog follows and the file is written.
TEST_F(ImportExportRoad, CloudAndMeshExportsOfAnObjectWithoutThemSaySoAndWriteNothing)
{
    ASSERT_TRUE(CurrentObject);
    TBodyRecord* body = CurrentObject;
    body->PointCloud.reset();
    body->Triangles = TriangleData{};
    const auto chooseCurrentObject = [](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };
    struct Case {
        const char* Command;
        QString Message;
        QString File;
    };
    const Case cases[] = {
        {"ExportPunktwolke1", QStringLiteral("Object ") + body->Body + QStringLiteral(" has no point cloud: nothing exported"),
         QStringLiteral("cloud.xyz")},
        {"ExportDreiecksvermaschung1",
         QStringLiteral("Object ") + body->Body + QStringLiteral(" has no triangles: nothing exported"),
         QStringLiteral("mesh.tin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        dialogs.shown.clear();
        dialogs.Then(chooseCurrentObject).Press(mrOK);
        form->Command(QLatin1String(c.Command))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("Objects"), c.Message}));
    }
    EXPECT_TRUE(QDir(folder.file(QString())).entryList({QStringLiteral("cloud*"), QStringLiteral("mesh*")}).isEmpty());

    // With the data the same commands write without a message.
    body->PointCloud = std::make_unique<TPointCloud>();
    body->PointCloud->CloudPoints = {{0, 1.0, 2.0, 3.0}, {0, 4.0, 5.0, 6.0}};
    body->PointCloud->CloudCount = 2;
    TriangleRecord triangle;
    triangle.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}};
    triangle.Normal = Vector3{0, 0, 1};
    body->Triangles.Triangles = {triangle};
    body->Triangles.TriangleCount = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        dialogs.shown.clear();
        dialogs.Then(chooseCurrentObject).Then(chooseWithFilter(folder.file(c.File), 1));
        form->Command(QLatin1String(c.Command))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(dialogs.shown.contains(c.Message)) << dialogs.shown.join('|').toStdString();
        EXPECT_FALSE(ReadLines(folder.file(c.File)).isEmpty()) << c.File.toStdString();
    }
}

// Two objects may carry one name (Rename takes a taken name). The exports' "Objects" chooser found the
// chosen object by its name and so took the first of them; the row chosen gives its own object.
TEST_F(ImportExportRoad, ExportObjectChooserTakesTheChosenRowsObjectOfTwoOfOneName)
{
    ASSERT_TRUE(CurrentObject);
    TBodyRecord* first = CurrentObject;
    first->PointCloud.reset();
    TBodyRecord* twin = ProjectObjects.NewBody(QStringLiteral("Twin"));
    ASSERT_TRUE(twin);
    ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(twin), first->Body);
    ASSERT_EQ(ProjectObjects.Find(first->Body), first);
    dialogs.shown.clear();
    dialogs
        .Then([twin](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
            for (int row = 0; row < chooser->ListBox1->count(); ++row)
                if (chooser->ListBox1->item(row)->data(Qt::UserRole).toInt() == ProjectObjects.IndexOfObject(twin))
                    chooser->ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
        })
        .Press(mrOK);
    form->Command(QStringLiteral("ExportPunktwolke1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(CurrentObject, twin);
}

// Every export entry that names its file's extension has the save dialog add it before the dialog looks
// for the file: "demo" typed beside "demo.<ext>" asks whether to replace it, and No keeps the file. An
// entry that writes its own extension whatever is typed asks about that file too: "demo.pho" typed under
// the entry of ".tvj" asks about "demo.tvj", never about "demo.pho", and "demo.abc" does not replace it
// unasked.
TEST_F(ImportExportRoad, ExportsAskBeforeReplacingTheFileTheirEntryNames)
{
    TBodyRecord* body = CurrentObject;
    ASSERT_TRUE(body);
    TriangleRecord triangle;
    triangle.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}};
    body->Triangles.Triangles = {triangle};
    body->Triangles.TriangleCount = 1;
    StrayQuestionCloser stray;
    const DialogScript::Answer chooseAll = chooseAllRows();
    const DialogScript::Answer chooseObject = [](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };
    struct Case {
        const char* item;
        const DialogScript::Answer* chooser;
        int entry;
        const char* extension;
        bool forced;  // the extension is written whatever is typed
    };
    const Case cases[] = {
        {"ExportierenProjekt1", nullptr, 1, "tvj", true},
        // The AICON set: the question is about its ".pin" file, which the other members follow.
        {"ExportierenProjekt1", nullptr, 2, "pin", true},
        {"ExportBildkoordinaten1", &chooseAll, 1, "pho", true},
        {"ExportBildkoordinaten1", &chooseAll, 2, "phc", true},
        {"ExportBildkoordinaten1", &chooseAll, 3, "txt", false},
        {"ExportOrientierungen1", &chooseAll, 1, "tvj", true},
        {"ExportOrientierungen1", &chooseAll, 2, "eor", true},
        {"ExportOrientierungen1", &chooseAll, 3, "txt", false},
        {"ExportObjektelemente1", nullptr, 1, "xyz", true},
        {"ExportObjektelemente1", nullptr, 4, "stl", true},
        {"ExportObjektelemente1", nullptr, 5, "obc", true},
        {"ExportObjektelemente1", nullptr, 6, "csv", false},
        {"ExportDreiecksvermaschung1", &chooseObject, 1, "tin", true},
        {"ExportDreiecksvermaschung1", &chooseObject, 2, "stl", true},
        {"ExportVRML1", nullptr, 1, "wrl", true},
    };
    for (const Case& c : cases) {
        const QString extension = QLatin1String(c.extension);
        QStringList typed = {QStringLiteral("demo")};
        // Another extension, of a file that is there and of one that is not.
        if (c.forced)
            typed << (extension == QLatin1String("pho") ? QStringLiteral("demo.tvj") : QStringLiteral("demo.pho"))
                  << QStringLiteral("demo.abc");
        for (const QString& name : typed) {
            SCOPED_TRACE(std::string(c.item) + " ." + c.extension + ", typed " + name.toStdString());
            const QString existing = folder.file(QStringLiteral("demo.") + extension);
            if (!QFileInfo::exists(existing))
                ASSERT_TRUE(folder.write(QStringLiteral("demo.") + extension, "mine\n"));
            QFile before(existing);
            ASSERT_TRUE(before.open(QIODevice::ReadOnly));
            const QByteArray bytes = before.readAll();
            before.close();
            if (c.chooser)
                dialogs.Then(*c.chooser);
            // The user picks the entry, types the name and presses Save; Return answers the question No,
            // and the dialog that stays is then left.
            bool stayed = false;
            dialogs.Type(folder.path(), name, c.entry, &stayed).Key(Qt::Key_Return);
            dialogs.shown.clear();
            form->Command(QLatin1String(c.item))->trigger();
            EXPECT_EQ(dialogs.pending(), 0);
            EXPECT_EQ(dialogs.shown.filter(QStringLiteral("already exists")),
                      QStringList{QStringLiteral("demo.") + extension +
                                  QStringLiteral(" already exists.\nDo you want to replace it?")});
            EXPECT_TRUE(stayed) << "No leaves the dialog open for another name";
            EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
            QFile after(existing);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), bytes) << "the file stays as it was";
        }
    }
}

// Yes to the question about "demo.tvj" after "demo.pho" was typed under the archive's entry replaces
// "demo.tvj" with the archive; "demo.pho" stays as it was.
TEST_F(ImportExportRoad, ArchiveTypedWithAnotherExtensionReplacesTheFileAskedAbout)
{
    ASSERT_TRUE(folder.write(QStringLiteral("demo.pho"), "mine\n"));
    const QString archive = folder.file(QStringLiteral("demo.tvj"));
    ASSERT_TRUE(QFileInfo::exists(archive));
    dialogs.Type(folder.path(), QStringLiteral("demo.pho")).Press(mrYes);
    dialogs.shown.clear();
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("already exists")),
              QStringList{QStringLiteral("demo.tvj already exists.\nDo you want to replace it?")});
    EXPECT_TRUE(ReadLines(archive).contains(QStringLiteral("IgnorePathNames=1")));
    QFile typed(folder.file(QStringLiteral("demo.pho")));
    ASSERT_TRUE(typed.open(QIODevice::ReadOnly));
    EXPECT_EQ(typed.readAll(), QByteArray("mine\n"));
}

TEST_F(ImportExportRoad, ArchiveIgnoresPathNamesOnlyWhileWriting)
{
    const QString archive = folder.file(QStringLiteral("archive"));
    dialogs.Then(chooseWithFilter(archive, 1));
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    const QStringList lines = ReadLines(archive + QStringLiteral(".tvj"));
    EXPECT_TRUE(lines.contains(QStringLiteral("IgnorePathNames=1"))) << lines.join('|').toStdString();
    EXPECT_EQ(LayoutSettings.IgnorePathNames, 0) << "later saves keep their folders";
}

// Export > Project asks only about pictures whose bitmap changed and saves the bitmap: a drawing only
// in the image window is left there (its window still asks about it when it closes).
TEST_F(ImportExportRoad, ProjectExportSavesChangedBitmapsNotWindowDrawings)
{
    TImageRecord* image = ProjectImages.Object(0);
    ASSERT_TRUE(image);
    form->ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window && image->Picture);
    const QString file = image->ImageFile;
    const QImage before(file);
    ASSERT_FALSE(before.isNull());
    ASSERT_TRUE(window->BitmapForDrawing());  // a contrast view: the pencil draws on the window's own copy
    window->SetMeasuringMode(TMeasureMode::ImagePencil);
    TImageMouse& mouse = window->Mouse();
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    window->SetMeasuringMode(TMeasureMode::Nothing);  // the menus are free again
    form->UpdateMenuState();
    ASSERT_TRUE(PictureEditedInWindow(*image));
    ASSERT_FALSE(image->Picture->Modified());

    const QString archive = folder.file(QStringLiteral("archive.tvj"));
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(archive, 1));
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Save file")});
    EXPECT_EQ(QImage(file), before);
    EXPECT_TRUE(PictureEditedInWindow(*image)) << "the drawing stays in its window";

    // A patch in the bitmap's lower right corner, away from the stroke near the window's top left.
    const QRect patch(image->Picture->Width() - 8, image->Picture->Height() - 8, 8, 8);
    const std::unique_ptr<TmcmImage> green = CreateImageAs(*image->Picture, 8, 8, 0x00FF00);
    PasteImage(green.get(), image->Picture.get(), patch);
    image->Picture->SetModified(true);
    dialogs.shown.clear();
    TempFolder elsewhere;  // the sample's folder keeps its own pictures
    const QString saved = elsewhere.file(QStringLiteral("saved.png"));
    dialogs.Then(chooseWithFilter(archive, 1)).Press(mrYes).Choose(saved);
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save file"), QStringLiteral("Save new or modified images?"),
                                          QStringLiteral("Save image")}));
    const QImage after(saved);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after.pixel(patch.center()), before.pixel(patch.center())) << "the bitmap's change is saved";
    int outside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            outside += !patch.contains(x, y) && after.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(outside, 0) << "the window's drawing is not saved";
}

// Export > Project writes a copy the project does not move to: it opens for its owner only under the
// project's own name. Save as moves the project, and the saved file opens under its new name.
TEST_F(ImportExportRoad, ExportedProjectOpensOnlyUnderTheProjectsName)
{
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("export"))));
    const QString handin = folder.file(QStringLiteral("export/handin"));
    dialogs.Then(chooseWithFilter(handin, 1));
    form->Command(QStringLiteral("ExportierenProjekt1"))->trigger();
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(CurrentProject->FileName, demo);
    EXPECT_EQ(CheckProjectAccess(handin + QStringLiteral(".tvj"), false), AccessRefused);
    const QString named = folder.file(QStringLiteral("export/") + QFileInfo(demo).fileName());
    ASSERT_TRUE(QFile::copy(handin + QStringLiteral(".tvj"), named));
    EXPECT_EQ(CheckProjectAccess(named, false), 0);

    const QString savedAs = folder.file(QStringLiteral("renamed.tvj"));
    dialogs.Choose(savedAs);
    form->Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    ASSERT_EQ(CurrentProject->FileName, savedAs) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(CheckProjectAccess(savedAs, false), 0);
}

TEST_F(ImportExportRoad, ObjectElementsGoOutByTheEntryAndForeignFormatsAreRefusedFirst)
{
    ASSERT_TRUE(CurrentObject);
    const QString name = CurrentObject->Body;
    // DXF and Leica: refused before the objects are chosen.
    for (const int entry : {2, 3}) {
        SCOPED_TRACE(entry);
        dialogs.shown.clear();
        dialogs.Then(chooseWithFilter(folder.file(QStringLiteral("foreign")), entry)).Press(mrOK);
        form->Command(QStringLiteral("ExportObjektelemente1"))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("Save file"),
                                              QStringLiteral("This format is currently not supported")}));
    }
    EXPECT_TRUE(QDir(folder.file(QString())).entryList({QStringLiteral("foreign*")}).isEmpty());

    // The native entry: the chooser offers points, cloud and polygons, not triangles.
    const QString objects = folder.file(QStringLiteral("objects"));
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(objects, 1)).Then([](QDialog& dialog) {
        auto* chooser = qobject_cast<TObjectItemsForm*>(&dialog);
        ASSERT_TRUE(chooser);
        EXPECT_TRUE(chooser->CheckBox1->isEnabled());
        EXPECT_FALSE(chooser->CheckBox4->isEnabled());
        chooser->ListBox1->selectAll();
        chooser->CheckBox1->setChecked(true);
        chooser->BitBtn1->click();
    });
    form->Command(QStringLiteral("ExportObjektelemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    const QStringList lines = ReadLines(objects + QStringLiteral(".xyz"));
    EXPECT_FALSE(lines.filter(name).isEmpty()) << lines.join('|').toStdString();

    // A write that fails is told; cancelling the chooser writes nothing and says nothing.
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(folder.file(QStringLiteral("no folder/x.obc")), 5)).Then([](QDialog& dialog) {
        auto* chooser = qobject_cast<TObjectItemsForm*>(&dialog);
        ASSERT_TRUE(chooser);
        chooser->ListBox1->selectAll();
        chooser->CheckBox1->setChecked(true);
        chooser->BitBtn1->click();
    }).Press(mrOK);
    form->Command(QStringLiteral("ExportObjektelemente1"))->trigger();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Error "))) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral(" writing file")));

    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(folder.file(QStringLiteral("cancelled")), 6)).Reject();
    form->Command(QStringLiteral("ExportObjektelemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("cancelled.csv"))));
}

TEST_F(ImportExportRoad, ObjectFilesComeInThroughTheImportDialogUnderFileNames)
{
    ASSERT_TRUE(folder.write(QStringLiteral("pts.txt"), "1 1.0 2.0 3.0\n2 4.0 5.0 6.0\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("other.txt"), "7 1.5 2.5 3.5\n"));
    const int objects = ProjectObjects.Count();
    CurrentProject->Modified = false;
    NewObjectCounter = 0;
    QString formatShown, fileShown;

    // Abort in the import dialog: nothing comes in.
    dialogs.Then(chooseWithFilter(folder.file(QStringLiteral("pts.txt")), 6)).Then([](QDialog& dialog) {
        auto* form = qobject_cast<TImportForm*>(&dialog);
        ASSERT_TRUE(form);
        form->BitBtn2->click();
    });
    form->Command(QStringLiteral("ImportObjektelemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(ProjectObjects.Count(), objects);
    EXPECT_FALSE(CurrentProject->Modified);

    // Two files at once, Points XYZ entry.
    dialogs.Then([this](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files);
        files->setDirectory(folder.file(QString()));
        files->selectNameFilter(files->nameFilters().value(5));
        files->selectFile(QStringLiteral("\"pts.txt\" \"other.txt\""));
        dialog.done(QDialog::Accepted);
    }).Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TImportForm*>(&dialog);
        ASSERT_TRUE(form);
        formatShown = form->Label11->text();
        fileShown = form->FileName;
        EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("1 1.0 2.0 3.0"))) << "the file's head";
        form->OkButton->click();
    });
    form->Command(QStringLiteral("ImportObjektelemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Error")).isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(formatShown, QStringLiteral("Points XYZ (*.*)"));
    EXPECT_TRUE(fileShown.endsWith(QStringLiteral(".txt"))) << fileShown.toStdString();
    ASSERT_EQ(ProjectObjects.Count(), objects + 2);
    EXPECT_TRUE(ProjectObjects.Find(QStringLiteral("pts.txt 1")) || ProjectObjects.Find(QStringLiteral("pts.txt 2")));
    ASSERT_TRUE(CurrentObject);
    EXPECT_TRUE(CurrentObject->Body.startsWith(FileNameOnly(fileShown) == QStringLiteral("pts.txt")
                                                   ? QStringLiteral("other.txt ")
                                                   : QStringLiteral("pts.txt ")))
        << "the last file's body becomes current: " << CurrentObject->Body.toStdString();
    EXPECT_TRUE(CurrentProject->Modified);

    // A file the entry cannot read is told under the entry's message; the import ran, so the project
    // is marked modified all the same.
    dialogs.shown.clear();
    CurrentProject->Modified = false;
    dialogs.Then(chooseWithFilter(folder.file(QStringLiteral("missing.xyz")), 1)).Accept().Press(mrOK);
    form->Command(QStringLiteral("ImportObjektelemente1"))->trigger();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Error "))) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral(" reading file")));
    EXPECT_EQ(ProjectObjects.Count(), objects + 2);
    EXPECT_TRUE(CurrentProject->Modified);

    // The point cloud import asks the same dialog; its switch brings the import transformation.
    TBodyRecord* body = CurrentObject;
    LayoutSettings.ImportOptions.Transformation.ShiftZ = 0.0;
    dialogs.shown.clear();
    dialogs.Then(chooseWithFilter(folder.file(QStringLiteral("pts.txt")), 1)).Then([](QDialog& dialog) {
        auto* form = qobject_cast<TImportForm*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Label11->text(), QStringLiteral("XYZ (*.*)"));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Import: ") + CurrentObject->Body);
        // The offsets typed here go with the cloud when "Save" is ticked.
        form->Edit5->setText(QStringLiteral("7 mm"));
        form->CheckBox3->setChecked(true);
        form->OkButton->click();
    });
    form->Command(QStringLiteral("ImportPunktwolke1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(LayoutSettings.ImportOptions.Transformation.ShiftZ, 7.0);
    EXPECT_EQ(body->Transformation.Z0, 7.0);
}

}  // namespace
