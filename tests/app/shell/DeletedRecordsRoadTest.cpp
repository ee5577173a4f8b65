// Nothing holds a body, image, camera or stereo model once it is deleted. On the facade every frame
// and kept dialog that takes a record is run on the one about to go (and closed, except the frame
// that stays open through the deletion); the record is deleted by each way the user has; then no
// holder still refers to it, and every command runs again on what is left. Under AddressSanitizer a
// holder that still reads the freed record fails here.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "AbsoluteOrientationForm.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraNewForm.h"
#include "CameraRecord.h"
#include "CommandFramework.h"
#include "EditCameraForm.h"
#include "Frame3DGraphics.h"
#include "FrameImageMeas.h"
#include "FrameRelOri.h"
#include "GraphicsFrameModel.h"
#include "ImagePointModel.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "ImageToImageFrame.h"
#include "ImageTransFrame.h"
#include "MessageForms.h"
#include "ModelPropertiesForm.h"
#include "ObjectCalculationForm.h"
#include "ObjectPropertiesForm.h"
#include "PolygonFrame.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "ProjectTree.h"
#include "ProjectTreeModel.h"
#include "RelativeOrientationState.h"
#include "ResectionFrame.h"
#include "StereoModels.h"
#include "TFrameEdgeMeas.h"
#include "TFrameGCPMeas.h"
#include "TFrameInterior.h"
#include "TFrameObjectMeas.h"
#include "TMainForm.h"
#include "Viewer3D.h"

namespace {

using HeldRecords = std::vector<const void*>;

// How a command's frame or dialog is closed again.
enum class HolderClosing {
    FrameButton,  // a command frame: its own "Close" button
    StaysShown,   // an information frame: it stays
    Modal,        // a kept dialog: closed as by its title bar
};

// The frame (or the frame's widget of another library) of a slot.
template <class Inner>
Inner* holderFrame(TMainForm& form, const char* slot)
{
    TFrame* frame = form.Frame(QLatin1String(slot));
    if (!frame)
        return nullptr;
    if (auto* self = dynamic_cast<Inner*>(frame))
        return self;
    return frame->findChild<Inner*>();
}

template <class Dialog>
Dialog* keptDialog(TMainForm& form, const char* name)
{
    return dynamic_cast<Dialog*>(form.Dialog(QLatin1String(name)));
}

HeldRecords objectMeasHeld(TMainForm& form)
{
    auto* f = holderFrame<TFrameObjectMeas>(form, "FrameObjectMeas");
    return f ? HeldRecords{f->InputObject, f->OutputObject, f->ModelSwap.Model()} : HeldRecords{};
}

struct HolderRow {
    const char* Item;   // the command that makes the holder take the current record
    const char* Shows;  // its frame slot or kept dialog
    HolderClosing Close;
    HeldRecords (*Holds)(TMainForm& form);  // every record the holder refers to
};

// Every frame and kept dialog that takes a record; those on the stereo model come last (they close
// the image windows of other images).
const HolderRow holderRows[] = {
    {"MessenBildkoordinaten1", "FrameImageMeas", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameImageMeas>(form, "FrameImageMeas");
         return f ? HeldRecords{f->TargetImage} : HeldRecords{};
     }},
    {"MessenBildkonturen1", "FrameEdgeMeas", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameEdgeMeas>(form, "FrameEdgeMeas");
         return f ? HeldRecords{f->FrameImage} : HeldRecords{};
     }},
    {"MessenPasspunkte1", "FrameGCPMeas", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameGCPMeas>(form, "FrameGCPMeas");
         return f ? HeldRecords{f->FrameImage} : HeldRecords{};
     }},
    {"MessenObjektkoordinaten1", "FrameObjectMeas", HolderClosing::FrameButton, objectMeasHeld},
    {"InnereOrientierung1", "FrameInterior", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameInterior>(form, "FrameInterior");
         return f ? HeldRecords{f->Session.Image(), f->Session.Camera()} : HeldRecords{};
     }},
    {"Rueckwaertsschnitt1", "FrameResect", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameResect>(form, "FrameResect");
         return f ? HeldRecords{f->Model().Image, f->Model().Object} : HeldRecords{};
     }},
    {"BildzuBild1", "FrameImageToImage", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameImageToImage>(form, "FrameImageToImage");
         return f ? HeldRecords{f->Image1, f->Image2} : HeldRecords{};
     }},
    {"Bildtransformation1", "FrameImageTrans", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFrameImageTrans>(form, "FrameImageTrans");
         return f ? HeldRecords{f->SourceImage} : HeldRecords{};
     }},
    {"ObjektePolygone1", "FramePolygons", HolderClosing::FrameButton,
     [](TMainForm& form) {
         auto* f = holderFrame<TFramePolygons>(form, "FramePolygons");
         return f ? HeldRecords{f->FrameObject} : HeldRecords{};
     }},
    {"FrameGrafikFenster1", "Frame3DGraphics", HolderClosing::StaysShown,
     [](TMainForm& form) {
         HeldRecords held;
         if (auto* f = holderFrame<TFrame3DGraphics>(form, "Frame3DGraphics")) {
             if (f->Viewer())
                 held.push_back(f->Viewer()->HighlightImage);
             for (const TDataRow& row : f->Rows())
                 held.push_back(row.Image);
         }
         return held;
     }},
    {"KamerasParameter1", "TEditCameraForm", HolderClosing::Modal,
     [](TMainForm& form) {
         auto* d = keptDialog<TEditCameraForm>(form, "TEditCameraForm");
         return d ? HeldRecords{d->Camera} : HeldRecords{};
     }},
    {"BildEigenschaften1", "TImagePropertiesForm", HolderClosing::Modal,
     [](TMainForm& form) {
         auto* d = keptDialog<TImagePropertiesForm>(form, "TImagePropertiesForm");
         return d ? HeldRecords{d->PointModel->Image()} : HeldRecords{};
     }},
    {"Objekteigenschaften1", "TObjectPropertiesForm", HolderClosing::Modal,
     [](TMainForm& form) {
         HeldRecords held;
         if (auto* d = keptDialog<TObjectPropertiesForm>(form, "TObjectPropertiesForm"))
             for (const QComboBox* box : {d->ComboBox2, d->ComboBox3, d->ComboBox4})
                 for (int i = 0; box && i < box->count(); ++i)
                     held.push_back(box->itemData(i).value<void*>());
         return held;
     }},
    {"ObjekteBerechnungen1", "TObjectCalculationForm", HolderClosing::Modal,
     [](TMainForm& form) {
         auto* d = keptDialog<TObjectCalculationForm>(form, "TObjectCalculationForm");
         return d ? HeldRecords{d->CalculationObject} : HeldRecords{};
     }},
    {"MessenModellkoordinaten1", "FrameObjectMeas", HolderClosing::FrameButton, objectMeasHeld},
    {"RelativeOrientierung1", "FrameRelOri", HolderClosing::FrameButton,
     [](TMainForm& form) {
         HeldRecords held;
         if (auto* f = holderFrame<TFrameRelOri>(form, "FrameRelOri")) {
             TRelOriState& state = f->State();
             held = {state.Source(), state.LastLeft, state.LastRight};
             if (const TModelRecord* working = state.Working())
                 held.insert(held.end(), {working->LeftImage, working->RightImage, working->ControlBody});
         }
         return held;
     }},
};

enum class VictimKind { Body, Image, Camera, Model };
enum class DeleteWay {
    Tree,                  // the project tree's Delete
    ObjectProperties,      // the object properties' Delete, from the menu
    PolygonProperties,     // the same, opened by a double click on a polygon of the polygon frame
    CameraList,            // the camera list's Remove
};

struct DeleteCase {
    const char* Name;
    VictimKind Victim;
    DeleteWay Way;
    const char* OpenThrough;  // the command whose frame stays open while the record goes; nil: none
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.Name;
}

const DeleteCase deleteCases[] = {
    {"ObjectByTheTreeUnderTheResection", VictimKind::Body, DeleteWay::Tree, "Rueckwaertsschnitt1"},
    {"ObjectByItsProperties", VictimKind::Body, DeleteWay::ObjectProperties, nullptr},
    {"ObjectByItsPropertiesFromThePolygons", VictimKind::Body, DeleteWay::PolygonProperties, "ObjektePolygone1"},
    {"ImageByTheTreeUnderTheInteriorOrientation", VictimKind::Image, DeleteWay::Tree, "InnereOrientierung1"},
    {"ImageByTheTreeUnderTheRelativeOrientation", VictimKind::Image, DeleteWay::Tree, "RelativeOrientierung1"},
    {"CameraByTheTreeUnderTheInteriorOrientation", VictimKind::Camera, DeleteWay::Tree, "InnereOrientierung1"},
    {"CameraByTheCameraList", VictimKind::Camera, DeleteWay::CameraList, nullptr},
    {"ModelByTheTreeUnderTheRelativeOrientation", VictimKind::Model, DeleteWay::Tree, "RelativeOrientierung1"},
    {"ModelByTheTreeUnderTheModelPoints", VictimKind::Model, DeleteWay::Tree, "MessenModellkoordinaten1"},
};

class DeletedRecordsRoad : public ::testing::TestWithParam<DeleteCase> {
protected:
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        RegisterProgramWindows();
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, CopyExampleProject(folder, QStringLiteral("facade"))));
        ASSERT_GT(ProjectModels.Count(), 0);
        ASSERT_TRUE(controlPoints());
    }
    void TearDown() override
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        form->close();
    }

    TProjectTreeModel& tree() { return form->ProjectTree().Model(); }

    static TBodyRecord* controlPoints() { return ProjectObjects.Find(QStringLiteral("Control points")); }

    // The node of the record among the nodes of that kind.
    QModelIndex nodeOf(const void* record, TreeNodeKind kind, const QModelIndex& parent = {})
    {
        for (int row = 0; row < tree().rowCount(parent); ++row) {
            const QModelIndex node = tree().index(row, 0, parent);
            if (tree().Kind(node) == kind && tree().Record(node) == record)
                return node;
            if (const QModelIndex found = nodeOf(record, kind, node); found.isValid())
                return found;
        }
        return {};
    }
    void heldByTheTree(const QModelIndex& parent, HeldRecords& held)
    {
        for (int row = 0; row < tree().rowCount(parent); ++row) {
            const QModelIndex node = tree().index(row, 0, parent);
            held.push_back(tree().Record(node));
            heldByTheTree(node, held);
        }
    }
    // What the program's own state refers to: the current records, the selection, the images'
    // cameras, the models' images and control objects and the tree's nodes.
    HeldRecords heldByTheProgram()
    {
        HeldRecords held{CurrentObject, CurrentImage, CurrentCamera, CurrentModel};
        for (int i = 0; i < SelectedObjects.Count(); ++i)
            held.push_back(SelectedObjects.Object(i));
        for (int i = 0; i < ProjectImages.Count(); ++i)
            held.push_back(ProjectImages.Object(i)->Camera);
        for (int i = 0; i < ProjectModels.Count(); ++i) {
            const TModelRecord* model = ProjectModels.Object(i);
            held.insert(held.end(), {model->LeftImage, model->RightImage, model->ControlBody});
        }
        heldByTheTree({}, held);
        return held;
    }

    // What the user picks before a command: the image (through the image list), the control points
    // (else the first object), the first model and the image's camera, which gets fiducial marks
    // for the interior orientation.
    void select(int imageNumber)
    {
        form->cbImageListSelect(QString::number(imageNumber));
        CurrentObject = controlPoints() ? controlPoints() : ProjectObjects.Count() > 0 ? ProjectObjects.Object(0) : nullptr;
        CurrentModel = ProjectModels.Count() > 0 ? ProjectModels.Object(0) : nullptr;
        CurrentCamera = CurrentImage ? CurrentImage->Camera : nullptr;
        if (CurrentCamera && CurrentCamera->Fiducials.empty()) {
            for (const auto& [x, y] : {std::pair{-3.0, -2.0}, {3.0, -2.0}, {3.0, 2.0}, {-3.0, 2.0}}) {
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

    QDockWidget* dockOf(const char* frame) const
    {
        TFrame* f = form->Frame(QLatin1String(frame));
        return f ? form->DockOf(f) : nullptr;
    }

    // The command once, closed again the way the user closes it unless it is to stay open. A
    // command not offered is passed over when tolerated (after a deletion some have nothing to
    // work on).
    void run(const char* item, const char* shows, HolderClosing close, bool stayOpen, bool tolerated)
    {
        SCOPED_TRACE(item);
        QAction* action = form->Command(QLatin1String(item));
        ASSERT_TRUE(action && action->isVisible()) << "not offered";
        form->UpdateMenuState();
        if (!action->isEnabled()) {
            ASSERT_TRUE(tolerated) << "not enabled";
            return;
        }
        QDockWidget* dock = dockOf(shows);
        if (close == HolderClosing::StaysShown && dock && !dock->isHidden())
            action->trigger();  // shown already: the item hides it first
        action->trigger();
        if (close != HolderClosing::FrameButton || stayOpen)
            return;
        dock = dockOf(shows);
        if (!dock || dock->isHidden())
            return;  // a check refused to open it
        for (QAbstractButton* button : dock->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->toolTip() == QLatin1String("Close")) {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        EXPECT_TRUE(dock->isHidden());
    }
    void runRow(const HolderRow& row, bool tolerated) { run(row.Item, row.Shows, row.Close, false, tolerated); }

    void deleteByTheTree(const void* record, TreeNodeKind kind)
    {
        form->UpdateProjectTree();
        const QModelIndex node = nodeOf(record, kind);
        ASSERT_TRUE(node.isValid());
        QItemSelectionModel& selection = *form->ProjectTree().View().selectionModel();
        selection.clearSelection();
        selection.setCurrentIndex(node, QItemSelectionModel::Select);
        form->UpdateMenuState();
        QAction* remove = form->Command(QStringLiteral("PopupBildEntfernen1"));
        ASSERT_TRUE(remove && remove->isEnabled());
        dialogs.Press(mrYes);
        remove->trigger();
    }
    // The object properties' Delete on the body; opened by the menu or by the polygon frame.
    void deleteByTheObjectProperties(TBodyRecord* body, bool fromPolygons)
    {
        dialogs
            .Then([body](QDialog& dialog) {
                auto& properties = dynamic_cast<TObjectPropertiesForm&>(dialog);
                properties.ComboBox2->setCurrentIndex(properties.ComboBox2->findData(QVariant::fromValue<void*>(body)));
                properties.DeleteObject();
            })
            .Press(mrYes);
        if (fromPolygons) {
            auto* polygons = holderFrame<TFramePolygons>(*form, "FramePolygons");
            ASSERT_TRUE(polygons && polygons->FrameObject == body);
            polygons->PolygonDoubleClick();
        } else {
            form->UpdateMenuState();
            QAction* properties = form->Command(QStringLiteral("Objekteigenschaften1"));
            ASSERT_TRUE(properties->isEnabled());
            properties->trigger();
        }
    }
    void deleteByTheCameraList(TCameraRecord* camera)
    {
        dialogs
            .Then([camera](QDialog& dialog) {
                auto& cameras = dynamic_cast<TCameraNewForm&>(dialog);
                cameras.ListBoxCameras->setCurrentIndex(cameras.ListBoxCameras->model()->index(0, 0));
                cameras.SelectedCamera = camera;
                cameras.Entfernen1Click();
            })
            .Press(mrYes);
        form->UpdateMenuState();
        QAction* list = form->Command(QStringLiteral("KameraListe1"));
        ASSERT_TRUE(list->isEnabled());
        list->trigger();
    }

    // The "Reference object" the stereo model dialog shows for the first model.
    QString shownReferenceObject()
    {
        QString shown;
        dialogs.Then([&shown](QDialog& dialog) {
            if (auto* models = dynamic_cast<TModelPropertiesForm*>(&dialog))
                shown = models->Label11->text();
        });
        form->Command(QStringLiteral("Modelle1"))->trigger();
        return shown;
    }
};

}  // namespace

TEST_P(DeletedRecordsRoad, NoHolderKeepsTheRecordAndEveryCommandRunsAgain)
{
    const DeleteCase& c = GetParam();
    TModelRecord* model = ProjectModels.Object(0);
    TBodyRecord* body = controlPoints();
    select(7);
    TImageRecord* image = CurrentImage;
    ASSERT_TRUE(image && image->Camera);
    TCameraRecord* camera = image->Camera;
    // The control points as an absolute orientation leaves them: the model's reference object, and
    // chosen for a command.
    model->ControlBody = body;
    SelectedObjects.AddBodyReference(body, QString(), false);
    const void* victim = c.Victim == VictimKind::Body    ? static_cast<const void*>(body)
                         : c.Victim == VictimKind::Image ? static_cast<const void*>(image)
                         : c.Victim == VictimKind::Camera ? static_cast<const void*>(camera)
                                                    : static_cast<const void*>(model);

    for (const HolderRow& row : holderRows) {
        select(7);
        ASSERT_NO_FATAL_FAILURE(runRow(row, false));
    }
    select(7);
    if (c.OpenThrough)
        ASSERT_NO_FATAL_FAILURE(run(c.OpenThrough, "", HolderClosing::FrameButton, true, false));

    switch (c.Way) {
    case DeleteWay::Tree: {
        const TreeNodeKind kind = c.Victim == VictimKind::Body    ? TreeNodeKind::Object
                                  : c.Victim == VictimKind::Image ? TreeNodeKind::Image
                                  : c.Victim == VictimKind::Camera ? TreeNodeKind::Camera
                                                             : TreeNodeKind::Model;
        ASSERT_NO_FATAL_FAILURE(deleteByTheTree(victim, kind));
        break;
    }
    case DeleteWay::ObjectProperties:
    case DeleteWay::PolygonProperties:
        ASSERT_NO_FATAL_FAILURE(deleteByTheObjectProperties(body, c.Way == DeleteWay::PolygonProperties));
        break;
    case DeleteWay::CameraList:
        ASSERT_NO_FATAL_FAILURE(deleteByTheCameraList(camera));
        break;
    }
    const bool gone = c.Victim == VictimKind::Body    ? !controlPoints()
                      : c.Victim == VictimKind::Image ? !GetImageRecord(ProjectImages, 7)
                      : c.Victim == VictimKind::Camera ? ProjectCameras.Count() == 0
                                                 : ProjectModels.Count() == 0;
    ASSERT_TRUE(gone) << dialogs.shown.join(QLatin1Char('|')).toStdString();

    for (const HolderRow& row : holderRows) {
        const HeldRecords held = row.Holds(*form);
        EXPECT_EQ(std::count(held.begin(), held.end(), victim), 0) << row.Shows;
    }
    const HeldRecords program = heldByTheProgram();
    EXPECT_EQ(std::count(program.begin(), program.end(), victim), 0);

    // Every holder is used again on what is left (the model's right image keeps its window).
    for (const HolderRow& row : holderRows) {
        select(8);
        ASSERT_NO_FATAL_FAILURE(runRow(row, true));
    }
    if (ProjectModels.Count() > 0)
        EXPECT_EQ(shownReferenceObject(), c.Victim == VictimKind::Body ? QStringLiteral("None") : body->Body);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, DeletedRecordsRoad, ::testing::ValuesIn(deleteCases),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.Name); });

// The road of the report: the facade's stereo model is absolutely oriented onto the control points
// ("Apply" beside "Model", Yes, Abort), the control points are deleted in the tree, and the stereo
// model dialog opens and names no reference object.
TEST(DeletedControlObjectRoad, TheStereoModelDialogShowsNoReferenceObject)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    RegisterProgramWindows();
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, CopyExampleProject(folder, QStringLiteral("facade"))));
    TBodyRecord* body = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(body);
    CurrentModel = ProjectModels.Find(QStringLiteral("Stereo pair"));
    ASSERT_TRUE(CurrentModel);
    form.UpdateMenuState();

    QString model, object;
    dialogs
        .Then([&](QDialog& dialog) {
            auto& absolute = dynamic_cast<TAbsoluteOrientationForm&>(dialog);
            model = absolute.ModelCombo->currentText();
            object = absolute.ComboBoxEx2->currentText();
            QTest::mouseClick(absolute.ApplyModelButton, Qt::LeftButton);
            QTest::mouseClick(absolute.AbortButton, Qt::LeftButton);
        })
        .Press(mrYes);
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(model, QStringLiteral("Stereo pair"));
    EXPECT_EQ(object, QStringLiteral("Control points"));
    ASSERT_EQ(CurrentModel->ControlBody, body) << dialogs.shown.join(QLatin1Char('|')).toStdString();

    form.UpdateProjectTree();
    TProjectTreeModel& tree = form.ProjectTree().Model();
    const QModelIndex objects = tree.GroupIndex(TreeNodeKind::Objects);
    QModelIndex node;
    for (int row = 0; row < tree.rowCount(objects); ++row)
        if (tree.Record(tree.index(row, 0, objects)) == body)
            node = tree.index(row, 0, objects);
    ASSERT_TRUE(node.isValid());
    form.ProjectTree().View().selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    form.UpdateMenuState();
    dialogs.Press(mrYes);
    form.Command(QStringLiteral("PopupBildEntfernen1"))->trigger();
    ASSERT_FALSE(ProjectObjects.Find(QStringLiteral("Control points")));

    QString reference, title;
    dialogs.Then([&](QDialog& dialog) {
        auto& models = dynamic_cast<TModelPropertiesForm&>(dialog);
        models.Pages->setCurrentIndex(3);
        reference = models.Label11->text();
        title = dialog.windowTitle();
    });
    form.Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Properties of: Stereo pair"));
    EXPECT_EQ(reference, QStringLiteral("None"));
    CurrentProject->Modified = false;
    form.close();
}
