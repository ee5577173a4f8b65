// Nothing a kept frame or form holds outlives its project: every command that shows a frame or a kept
// dialog runs on the demo (image 1), is closed as the user closes it, another project is opened
// (the facade), image 2 is clicked and the command runs again. Under AddressSanitizer a frame, form
// or model still pointing into the closed demo fails here.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QtTest/QTest>

#include <memory>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraRecord.h"
#include "CommandFramework.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "ResectionFrame.h"
#include "StereoModels.h"
#include "TMainForm.h"

namespace {

// How a command's frame or window is closed again before the other project opens.
enum class Closing {
    FrameButton,  // a command frame: its own "Close" button
    StaysShown,   // an information frame: it stays through the change of project
    Modal,        // a kept dialog: the script closes it as by its title bar
    Window,       // a kept window shown without waiting: closed by its title bar
};

struct KeptCommand {
    const char* Item;
    const char* Shows;  // the frame slot or the dialog it shows
    Closing Close;
};

// Every command that shows a frame (made once) or a dialog or window the main window keeps. Those
// on a stereo model come last: they close the image windows of other images.
const KeptCommand keptCommands[] = {
    {"MessenBildkoordinaten1", "FrameImageMeas", Closing::FrameButton},
    {"MessenBildkonturen1", "FrameEdgeMeas", Closing::FrameButton},
    {"MessenPasspunkte1", "FrameGCPMeas", Closing::FrameButton},
    {"MessenObjektkoordinaten1", "FrameObjectMeas", Closing::FrameButton},
    {"MessenPunktwolke1", "FramePointCloud", Closing::FrameButton},
    {"InnereOrientierung1", "FrameInterior", Closing::FrameButton},
    {"Rueckwaertsschnitt1", "FrameResect", Closing::FrameButton},
    {"BildzuBild1", "FrameImageToImage", Closing::FrameButton},
    {"Bildtransformation1", "FrameImageTrans", Closing::FrameButton},
    {"ObjektePolygone1", "FramePolygons", Closing::FrameButton},
    {"MessenBildmassstab1", "FrameImageScale", Closing::StaysShown},
    {"FrameKoordinaten1", "FrameCoord1", Closing::StaysShown},
    {"ZoomFenster1", "FrameZoomImages", Closing::StaysShown},
    {"FrameBildeigenschaften1", "FrameImageInfo", Closing::StaysShown},
    {"FrameObjekteigenschaften1", "FrameObjectInfo", Closing::StaysShown},
    {"FramePunktkoordinaten1", "FramePoints", Closing::StaysShown},
    {"FrameGrafikFenster1", "Frame3DGraphics", Closing::StaysShown},
    {"FensterResiduen1", "FrameResiduals", Closing::StaysShown},
    {"Kontrastregler1", "FrameContrast", Closing::StaysShown},
    {"Hilfefenster1", "FrameHelp", Closing::StaysShown},
    {"Einstellungen1", "TOptionsForm1", Closing::Modal},
    {"KamerasParameter1", "TEditCameraForm", Closing::Modal},
    {"Bilderanlegen1", "TNewImagesForm", Closing::Modal},
    {"Bildzuordnungen1", "TImageListForm", Closing::Modal},
    {"BildEigenschaften1", "TImagePropertiesForm", Closing::Modal},
    {"Transformationen1", "TImageTransForm", Closing::Modal},
    {"Objekteigenschaften1", "TObjectPropertiesForm", Closing::Modal},
    {"ObjekteUmrechnen1", "TTransCoordForm", Closing::Modal},
    {"ObjekteBerechnungen1", "TObjectCalculationForm", Closing::Modal},
    {"ObjektePunktbildererzeugen1", "TPointImagesForm", Closing::Modal},
    {"GrafikAnalyseneu1", "TAnalysisNewForm", Closing::Modal},
    {"SimulationEllipsen1", "TSimuEllipseForm", Closing::Modal},
    {"Grafik3DViewer1", "TPhoto3DViewForm1", Closing::Window},
    {"FensterDiagramm1", "TTableDiagForm", Closing::Window},
    {"FensterUebersichtsbilder1", "TOverviewForm", Closing::Window},
    {"Modelle1", "TModelPropertiesForm", Closing::Modal},
    {"MessenModellkoordinaten1", "FrameObjectMeas", Closing::FrameButton},
    {"RelativeOrientierung1", "FrameRelOri", Closing::FrameButton},
};

class ProjectSwitchRoad : public ::testing::Test {
protected:
    AppEnvironment environment;
    TempFolder demoFolder;
    TempFolder facadeFolder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        RegisterProgramWindows();
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
    }
    void TearDown() override
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        form->close();
    }

    QDockWidget* dockOf(const char* frame) const
    {
        TFrame* f = form->Frame(QLatin1String(frame));
        return f ? form->DockOf(f) : nullptr;
    }

    // What the user picks in the tree before a command: the image (through the image list), the
    // first object, the first model and the image's camera. The interior orientation needs fiducial
    // marks, which neither example's digital camera has.
    void select(int imageNumber)
    {
        form->cbImageListSelect(QString::number(imageNumber));
        CurrentObject = ProjectObjects.Count() > 0 ? ProjectObjects.Object(0) : nullptr;
        CurrentModel = ProjectModels.Count() > 0 ? ProjectModels.Object(0) : nullptr;
        CurrentCamera = CurrentImage ? CurrentImage->Camera : nullptr;
        if (CurrentCamera && CurrentCamera->Fiducials.empty()) {
            for (const auto& [x, y] : {std::pair{-10.0, -10.0}, {10.0, -10.0}, {10.0, 10.0}, {-10.0, 10.0}}) {
                ImagePointRecord mark;
                mark.PointNumber = int(CurrentCamera->Fiducials.size()) + 1;
                mark.X = x;
                mark.Y = y;
                CurrentCamera->Fiducials.push_back(mark);
            }
            CurrentCamera->FiducialCount = 4;
        }
        form->UpdateMenuState();
    }

    // The command once: what it shows is there, then it is closed the way the user closes it.
    void runAndClose(const KeptCommand& command)
    {
        SCOPED_TRACE(command.Item);
        QAction* item = form->Command(QLatin1String(command.Item));
        ASSERT_TRUE(item && item->isVisible()) << "not offered";
        ASSERT_TRUE(item->isEnabled()) << "not enabled";
        const qsizetype asked = dialogs.shown.size();
        QDockWidget* dock = dockOf(command.Shows);
        if (command.Close == Closing::StaysShown && dock && !dock->isHidden())
            item->trigger();  // shown by the layout: the item hides it first
        item->trigger();
        switch (command.Close) {
        case Closing::FrameButton: {
            ASSERT_TRUE(dock && !dock->isHidden()) << dialogs.shown.mid(asked).join(QLatin1Char('|')).toStdString();
            QAbstractButton* close = nullptr;
            for (QAbstractButton* button : dock->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->toolTip() == QLatin1String("Close")) {
                    close = button;
                    break;
                }
            ASSERT_TRUE(close) << "no close button";
            QTest::mouseClick(close, Qt::LeftButton);
            EXPECT_TRUE(dock->isHidden()) << dialogs.shown.mid(asked).join(QLatin1Char('|')).toStdString();
            break;
        }
        case Closing::StaysShown:
            EXPECT_TRUE(dock && !dock->isHidden());
            break;
        case Closing::Modal:
            EXPECT_GT(dialogs.shown.size(), asked) << "nothing shown";
            break;
        case Closing::Window: {
            QDialog* window = form->Dialog(QLatin1String(command.Shows));
            ASSERT_TRUE(window && window->isVisible());
            window->close();
            break;
        }
        }
        EXPECT_EQ(CommandMode, 0) << "the command still runs";
    }

    void open(const QString& project)
    {
        // Whatever the commands changed is not saved.
        if (CurrentProject)
            CurrentProject->Modified = false;
        dialogs.Choose(project);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == project);
    }
};

}  // namespace

TEST_F(ProjectSwitchRoad, EveryKeptFrameAndFormWorksOnTheNextProject)
{
    ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, CopyDemoProject(demoFolder)));
    // The demo has no stereo model: one of images 1 and 2, as the tree's popup makes it.
    const QString name = QStringLiteral("Model 1-2");
    auto made = std::make_unique<TModelRecord>();
    made->ModelName = name;
    made->LeftImage = GetImageRecord(ProjectImages, 1);
    made->RightImage = GetImageRecord(ProjectImages, 2);
    ProjectModels.Add(name, std::move(made));

    for (const KeptCommand& command : keptCommands) {
        select(1);
        ASSERT_NO_FATAL_FAILURE(runAndClose(command));
    }

    ASSERT_NO_FATAL_FAILURE(open(CopyExampleProject(facadeFolder, QStringLiteral("facade"))));
    ASSERT_GT(ProjectModels.Count(), 0);
    for (const KeptCommand& command : keptCommands) {
        select(2);
        ASSERT_NO_FATAL_FAILURE(runAndClose(command));
    }

    // The issue's own case: the resection frame works on the facade's image 2.
    select(2);
    form->Command(QStringLiteral("Rueckwaertsschnitt1"))->trigger();
    auto* resection = dynamic_cast<TFrameResect*>(form->Frame(QStringLiteral("FrameResect")));
    ASSERT_TRUE(resection && resection->isVisible());
    EXPECT_EQ(resection->Model().Image, GetImageRecord(ProjectImages, 2));
    EXPECT_EQ(resection->Label5->text(), QStringLiteral("2"));
}
