// The Measure, Orientation, Rectification, Objects, Graphics, Simulation and Processes commands that
// show a docked frame or open a dialog of another library: one table row each. A row's command
// shows only once its frame or dialog is registered.

#include "TMainForm.h"

#include <QAction>
#include <algorithm>
#include <QDialog>
#include <QDockWidget>

#include "Bodies.h"
#include "CameraRecord.h"
#include "CommandContracts.h"
#include "CommandFramework.h"
#include "ImageCommandRules.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MeasureFrames.h"
#include "MessageForms.h"
#include "ObjectExportSelection.h"
#include "ProgramState.h"
#include "Triangulation.h"
#include "StereoModels.h"

namespace {

// What a command refreshes after its frame or dialog.
enum Refresh : unsigned {
    RefreshNothing = 0,
    RefreshMenuState = 1,
    RefreshProjectTree = 2,
    RefreshObjectTree = 4,
    RefreshImageTree = 8,
    RefreshModelTree = 0x10,
    RefreshImageStatistics = 0x20,
    RefreshImageWindows = 0x40,
    // With this bit, a dialog closed by anything other than Accepted skips every other refresh in
    // the After callback, and only the menu state is still updated when its bit is set.
    RefreshOnlyOnOK = 0x80,  // the refreshes follow an OK only
    // This refresh runs only when the frame is registered, has a dock and that dock is not hidden.
    RefreshObjectInfo = 0x100,  // the object information frame, when visible
};

// One row per docked-frame command. RunTableCommand copies its fields into a TFrameCommand and
// uses HelpKeyword both as the precondition help keyword and as the quick-help keyword.
struct TFrameRow {
    // Menu item name that findRow compares exactly against the item passed to RunTableCommand or
    // TableRowTarget.
    const char* Item;
    // Precondition flags passed on as the frame command's Bits.
    std::uint16_t Bits;
    const char* HelpKeyword;
    // Passed on as the command's Value. Rows may share it: both object coordinate rows use 4 with
    // the same frame and differ only in their bits and their Prepare hook.
    std::uint8_t Value;
    // Registered frame name; TableRowTarget returns it for the row's item.
    const char* Frame;
    int Topic;  // quick-help topic: the measuring mode's number
};

// Pattern A. Inputs that the frames take from the current image or object are their own business
// (PrepareFrame reads the current state).
const TFrameRow frameRows[] = {
    {"MessenBildkonturen1", NeedImage | NeedImageWindow, "Messen_Bildkonturen", 9, "FrameEdgeMeas", 34},
    {"MessenPasspunkte1", NeedImage | NeedImageWindow, "Messen_Passpunkte", 10, "FrameGCPMeas", 38},
    {"MessenObjektkoordinaten1", NeedImage | NeedImageWindow | NeedObject, "Messen_Objektkoordinaten", 4,
     "FrameObjectMeas", 7},
    {"MessenModellkoordinaten1", NeedImage | NeedImageWindow | NeedModel | NeedModelImages, "Messen_Objektkoordinaten",
     4, "FrameObjectMeas", 7},
    {"MessenPunktwolke1", NeedImage | NeedObject, "Messen_Punktwolke", 4, "FramePointCloud", 7},
    {"Rueckwaertsschnitt1", NeedImage | NeedObject, "Orientierung_Rückwärtsschnitt", 5, "FrameResect", 20},
    {"RelativeOrientierung1", NeedModel | NeedModelImages, "Orientierung_Relative_Orientierung", 5, "FrameRelOri", 19},
    {"BildzuBild1", NeedImage, "Entzerrung_BildzuBild", 3, "FrameImageToImage", 27},
    {"Bildtransformation1", NeedImage | 0x8, "Entzerrung_Bildtransformation", 3, "FrameImageTrans", 26},
};

// One row per dialog command. RunTableCommand checks NeedsProject and Bits itself and hands the
// remaining fields, reshaped, to RunDialogCommand.
struct TDialogRow {
    const char* Item;
    const char* Dialog;
    // A negative value sends a null Item and Value 0, and adds RefreshMenuState to the refreshes.
    int Begin;  // -1: not begun as a command; else the command value
    bool Kept;
    bool Modifies;
    // Refresh flags combined by OR; the After callback tests each bit on its own, so any mix can
    // be chosen.
    unsigned After;
    // When set and there is no current project, the command ends silently, without a message.
    bool NeedsProject = false;
    // Zero skips CheckPreconditions entirely; any other value is checked together with HelpKeyword
    // before the dialog runs.
    std::uint16_t Bits = 0;
    const char* HelpKeyword = nullptr;
    // Page set on the dialog before it runs; a negative value leaves the page alone. For example,
    // ObjekteFiltern1 uses page 1 and Objekteigenschaften1 uses page 0.
    int Page = -1;
};

// Pattern B. Dialogs that need inputs beyond the current state (the 3D transformations, the object
// calculations) join when their contracts do.
const TDialogRow dialogRows[] = {
    {"MessenStereo1", "TStereoForm", 4, false, false, RefreshMenuState | RefreshProjectTree},
    {"MessenVorwaertsschnitt1", "TIntersectForm", 4, false, false, RefreshObjectTree | RefreshMenuState, false,
     NeedObject, "Messen_Vorwärtsschnitt"},
    {"Modelle1", "TModelPropertiesForm", -1, false, false, RefreshModelTree | RefreshObjectTree},
    {"AbsoluteOrientierung1", "TAbsoluteOrientationForm", -1, false, true, RefreshObjectTree, false,
     NeedModel, "Orientierung_Absolute_Orientierung"},
    {"Drehmatrizen1", "TRotationForm", -1, false, false, RefreshNothing},
    {"Eingabedaten1", "TAxOriInputForm", -1, false, false, RefreshNothing},
    {"Bildentzerrung1", "TRectificationForm", 3, false, false, RefreshImageTree},
    {"Transformationen1", "TImageTransForm", 0, true, false, RefreshNothing},
    {"Normalbilder1", "TNormalImagesForm", 0, false, false, RefreshImageTree | RefreshModelTree},
    {"Anaglyphenbild1", "TAnaglyphForm", 0, false, true, RefreshImageTree | RefreshOnlyOnOK},
    {"Verzeichnungsfrei1", "TDistFreeForm", 0, false, false, RefreshNothing},
    {"Objekteigenschaften1", "TObjectPropertiesForm", -1, false, true,
     RefreshObjectInfo | RefreshObjectTree | RefreshImageWindows, true, 0,
     nullptr, 0},
    {"ObjekteUmrechnen1", "TTransCoordForm", -1, true, true, RefreshObjectTree},
    {"ObjekteBerechnungen1", "TObjectCalculationForm", -1, true, false, RefreshObjectTree},
    {"ObjektTransformation3D1", "TPhoto3DtransForm1", -1, false, true, RefreshObjectTree, true},
    {"ObjekteElemente1", "TCreateElementsForm", -1, false, false, RefreshObjectTree},
    {"ObjekteFiltern1", "TFilterPointsForm", -1, false, true, RefreshImageTree | RefreshObjectTree | RefreshOnlyOnOK,
     false, 0, nullptr, 1},
    {"ObjekteDeformationen1", "TDeformationsForm", -1, false, false, RefreshObjectTree},
    {"ObjekteBildzuObjekt1", "TImageToObjectForm", -1, false, false, RefreshNothing},
    {"ObjektePunktwolkenEinfaerben1", "TColorPointCloudsForm", -1, false, false, RefreshNothing},
    {"ObjektePunktbildererzeugen1", "TPointImagesForm", -1, true, true, RefreshNothing},
    {"GrafikFootprints1", "TFootprintForm", -1, false, false, RefreshNothing},
    // The curves window closes at once without a current image: said, not a command that does nothing.
    {"GrafikVerzeichnungskurven1", "TCurvesForm", -1, false, false, RefreshNothing, false, NeedImage,
     "Grafik_Verzeichnungskurven"},
    {"GrafikAnalyseneu1", "TAnalysisNewForm", -1, true, false, RefreshNothing},
    {"SimulationBildkoordinaten1", "TSimuImageCoordsForm", 0, false, false,
     RefreshImageStatistics | RefreshImageTree | RefreshMenuState, true, NeedImage | NeedObject,
     "Simulation_Bildkoordinaten"},
    {"SimulationRauschen1", "TNoiseForm", -1, false, false, RefreshImageStatistics},
    {"SimulationVorwaertsschnitt1", "TSimuIntersectForm", -1, false, false, RefreshProjectTree},
    {"SimulationRueckwaertsschnitt1", "TSimuResectForm", -1, false, false, RefreshNothing},
    {"Simulation6DOF1", "TSimu6dofForm", -1, false, false, RefreshNothing},
    {"Simulation3DTransformation1", "TPhoto3DtransForm1", -1, false, true, RefreshNothing, true},
    {"SimulationEllipsen1", "TSimuEllipseForm", -1, true, true, RefreshObjectTree | RefreshImageTree},
    {"SimulationBilder1", "TSimuRealImagesForm", -1, false, true, RefreshImageTree},
    {"ProzesseStapelverarbeitung1", "TBatchProcessForm", -1, false, false, RefreshNothing},
};

// Linear search by exact item name that returns the first matching row, or null when no row
// matches, so a later row with the same name would never be reached.
template <typename Row, size_t N>
const Row* findRow(const Row (&rows)[N], const QString& item)
{
    for (const Row& row : rows)
        if (item == QLatin1String(row.Item))
            return &row;
    return nullptr;
}

}  // namespace

// Checks frame rows before dialog rows; an empty result means the item is in neither table.
QString TMainForm::TableRowTarget(const QString& item)
{
    if (const TFrameRow* row = findRow(frameRows, item))
        return QLatin1String(row->Frame);
    if (const TDialogRow* row = findRow(dialogRows, item))
        return QLatin1String(row->Dialog);
    return {};
}

// Returns false only for an item found in neither table. Every item it handles returns true, even
// when a missing project or a failed precondition stops the command.
bool TMainForm::RunTableCommand(const QString& item)
{
    if (const TFrameRow* row = findRow(frameRows, item)) {
        // The help keyword fills both help fields. Prepare and Check keep their defaults unless
        // one of the name tests below sets them.
        TFrameCommand command{.Item = row->Item,
                              .Value = row->Value,
                              .Bits = row->Bits,
                              .HelpKeyword = QString::fromUtf8(row->HelpKeyword),
                              .Frame = row->Frame,
                              .QuickHelpTopic = row->Topic,
                              .QuickHelpKeyword = QString::fromUtf8(row->HelpKeyword)};
        // Items that need extra setup are matched by name here rather than by a table column; each
        // Prepare hook is handed the frame by RunFrameCommand.
        if (item == QLatin1String("RelativeOrientierung1"))
            command.Prepare = [this](TFrame&) {
                // Without an image window manager the frame still opens, but the model's image
                // windows are not shown.
                if (TImageWindowManager* windows = ImageWindows())
                    windows->ShowModelImageWindows(CurrentModel);
            };
        // The object is read when the hook runs, not when the command is built.
        if (item == QLatin1String("MessenObjektkoordinaten1"))
            command.Prepare = [](TFrame& frame) { SetObjectMeasObject(frame, CurrentObject); };
        if (item == QLatin1String("MessenModellkoordinaten1"))
            command.Prepare = [this](TFrame& frame) {
                // The frame gets the current model before that model's image windows are shown.
                SetObjectMeasModel(frame, CurrentModel);
                if (TImageWindowManager* windows = ImageWindows())
                    windows->ShowModelImageWindows(CurrentModel);
            };
        // An extra test beyond the row's bits: the current image must exist and must have a
        // non-null Picture.
        if (item == QLatin1String("Bildtransformation1"))
            command.Check = [] { return CurrentImage && CurrentImage->Picture; };
        RunFrameCommand(command);
        return true;
    }
    const TDialogRow* row = findRow(dialogRows, item);
    if (!row)
        return false;
    // No message is shown here; without a project the command just returns.
    if (row->NeedsProject && !CurrentProject)
        return true;
    // A row with no bits skips the check. For a row with a null help keyword, fromUtf8 yields an
    // empty string.
    if (row->Bits != 0 && !CheckPreconditions(row->Bits, QString::fromUtf8(row->HelpKeyword)))
        return true;
    // A dialog that is not begun as a command gets no menu refresh from EndMenuCommand; without one
    // the items that follow a current object or model it changed stay greyed until the next click.
    const unsigned after = row->After | (row->Begin < 0 ? RefreshMenuState : RefreshNothing);
    // Copied into a local so that the Before lambda captures a plain int and not the row pointer.
    const int page = row->Page;
    // Only begun rows pass their Item. std::max clamps Value, so Begin -1 gives 0 and Begin 4
    // gives 4.
    RunDialogCommand({.Item = row->Begin >= 0 ? row->Item : nullptr,
                      .Dialog = row->Dialog,
                      .Kept = row->Kept,
                      .Modifies = row->Modifies,
                      .Value = static_cast<std::uint8_t>(std::max(row->Begin, 0)),
                      .Before = [page](QDialog& dialog) {
                          if (page >= 0)
                              SetDialogPage(dialog, page);
                      },
                      .After = [this, after](QDialog&, int result) {
                          // Example: a cancelled TAnaglyphForm refreshes nothing at all, while a
                          // cancelled TFilterPointsForm still updates the menu state because its
                          // bits include RefreshMenuState.
                          if ((after & RefreshOnlyOnOK) && result != QDialog::Accepted) {
                              if (after & RefreshMenuState)
                                  UpdateMenuState();
                              return;
                          }
                          // The refreshes run in a fixed order: statistics, project tree, image
                          // tree, object info, object tree, model tree, image windows, and the
                          // menu state last.
                          if (after & RefreshImageStatistics)
                              UpdateAllImageStatistics();
                          if (after & RefreshProjectTree)
                              UpdateProjectTree();
                          if (after & RefreshImageTree)
                              UpdateImageTree();
                          if (after & RefreshObjectInfo)
                              if (TFrame* info = Frame(QStringLiteral("FrameObjectInfo")))
                                  if (const QDockWidget* dock = DockOf(info); dock && !dock->isHidden())
                                      info->RefreshView();
                          if (after & RefreshObjectTree)
                              UpdateObjectTree();
                          if (after & RefreshModelTree)
                              UpdateModelTree();
                          // Skipped without an image window manager, and the other refreshes still
                          // run.
                          if (after & RefreshImageWindows)
                              if (TImageWindowManager* windows = ImageWindows())
                                  windows->RedrawAllImageWindows();
                          if (after & RefreshMenuState)
                              UpdateMenuState();
                      }});
    return true;
}

// Opens the interior orientation frame only when the current image's camera has at least two
// fiducial marks.
void TMainForm::InnereOrientierung1Click()
{
    if (!CheckPreconditions(NeedImage | NeedImageWindow | NeedCamera, QStringLiteral("Messen_InnereOrientierung")))
        return;
    // Guards against a missing image or camera even after the precondition check; either case
    // counts as zero marks.
    const TCameraRecord* camera = CurrentImage ? CurrentImage->Camera : nullptr;
    // Takes the larger of the declared count and the stored list size, so either one alone can
    // pass the test. Example: FiducialCount 0 with 4 stored marks gives 4.
    const int marks = camera ? std::max<int>(camera->FiducialCount, int(camera->Fiducials.size())) : 0;
    // Fewer than two marks, a missing camera included, shows an error with a Help button and stops
    // before the frame command.
    if (marks < 2) {
        ShowMessageBoxHelp(QStringLiteral("The selected camera has no fiducial marks"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), QStringLiteral("Messen_InnereOrientierung"));
        return;
    }
    RunFrameCommand({.Item = "InnereOrientierung1",
                     .Value = 1,
                     .HelpKeyword = QStringLiteral("Messen_InnereOrientierung"),
                     .Frame = "FrameInterior",
                     .QuickHelpTopic = 6,
                     .QuickHelpKeyword = QStringLiteral("Messen_InnereOrientierung")});
}

// Opens the polygons frame through RunFrameCommand with KeepOthers set, and hands it the current
// object when Prepare runs.
void TMainForm::ObjektePolygone1Click()
{
    // The other command frames stay: the item shows and hides the polygons.
    RunFrameCommand({.Item = "ObjektePolygone1",
                     .Value = 4,
                     .Bits = NeedObject,
                     .HelpKeyword = QStringLiteral("Messen_Polygone"),
                     .Frame = "FramePolygons",
                     .QuickHelpTopic = 10,
                     .QuickHelpKeyword = QStringLiteral("Messen_Polygone"),
                     .KeepOthers = true,
                     .Prepare = [](TFrame& frame) { SetPolygonsObject(frame, CurrentObject); }});
}

// Toggles the image scale frame directly rather than through RunFrameCommand: a visible dock is
// hidden, and a hidden one is prepared and then shown.
void TMainForm::MessenBildmassstab1Click()
{
    TFrame* frame = Frame(QStringLiteral("FrameImageScale"));
    const QDockWidget* dock = frame ? DockOf(frame) : nullptr;
    // Without the frame or its dock, the item does nothing, not even a view refresh.
    if (!dock)
        return;
    if (!dock->isHidden()) {
        ShowFrame(frame, false);
    } else {
        // The principal distance comes from the current image's interior Ck, but only when there
        // is an image and the frame is a TImageScaleView; otherwise the frame keeps the value it
        // had.
        if (CurrentImage)
            if (auto* scale = dynamic_cast<TImageScaleView*>(frame))
                scale->SetPrincipalDistance(ImageScalePrincipalDistance(CurrentImage->Orientation.Interior.Ck));
        // PrepareFrame is called after the distance is set and before the frame is shown.
        frame->PrepareFrame();
        ShowFrame(frame, true);
        // Quick help moves to topic 37 only when the help dock is already visible; it is not
        // opened here.
        const TFrame* help = Frame(QStringLiteral("FrameHelp"));
        const QDockWidget* helpDock = help ? DockOf(help) : nullptr;
        if (helpDock && !helpDock->isHidden())
            ShowQuickHelp(37, QStringLiteral("Messen_Bildmassstab"));
    }
    // Runs after both hiding and showing.
    RefreshViews();
}

// Uses show and raise rather than exec, so the call returns at once. Raise brings an already open
// viewer to the front.
void TMainForm::Grafik3DViewer1Click()
{
    // Made on first use and kept; shown without waiting.
    if (QDialog* view = Dialog(QStringLiteral("TPhoto3DViewForm1"))) {
        view->show();
        view->raise();
    }
}

// Triangulates each data kind chosen for the current object, adding the triangles of every kind to
// one count, then reports the total and refreshes the object tree.
void TMainForm::ObjekteTriangulation1Click()
{
    const QString help = QStringLiteral("Objekte_Dreiecksvermaschung");
    if (!CheckPreconditions(NeedObject, help))
        return;
    bool activeOnly = false;
    // Points and point cloud are offered only when the current object has them. A result of zero
    // means nothing was chosen, and the command then ends without a message.
    const int bits = SelectObjectsForExport(CurrentObject && CurrentObject->Points, CurrentObject && CurrentObject->PointCloud,
                                            false, false, false, activeOnly);
    if (bits == 0 || !CurrentObject)
        return;
    UpdateMenuState();  // the chosen object is the current one now
    // Kept in a local so that every kind in the loop works on the same body.
    TBodyRecord* body = CurrentObject;
    ShowWaitMessage(QStringLiteral("Process running: \rTriangular meshing"));
    // Passed by reference to each TriangulateObject call and reported once after all kinds.
    int count = 0;
    // Each chosen kind in turn; too little data ends without triangles and without a message.
    const std::pair<int, std::uint8_t> kinds[] = {{ChosenObjectPoints, TriangulateObjectPoints},
                                                  {ChosenPointCloud, TriangulatePointCloud},
                                                  {ChosenPolygons, TriangulatePolygons}};
    for (const auto& [bit, source] : kinds) {
        if (!(bits & bit))
            continue;
        // Thresholds: at least 3 object points or 3 cloud points, while polygons only need to
        // exist. Example: an object with 2 points and points chosen stops here.
        const bool enough = bit == ChosenObjectPoints ? body->Points && body->Points->Count >= 3
                            : bit == ChosenPointCloud ? body->PointCloud && body->PointCloud->CloudCount >= 3
                                                      : body->Polygons != nullptr;
        if (!enough) {
            HideWaitMessage();
            return;
        }
        TriangulateObject(body, source, count, this);
    }
    // The project is marked modified only when at least one triangle was made and a project
    // exists.
    if (count > 0 && CurrentProject)
        CurrentProject->Modified = true;
    HideWaitMessage();
    ShowMessageBoxHelp(QString::number(count) + QStringLiteral(" triangles created"), MessageKind::Information,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), help);
    UpdateObjectTree();
}

// Shows the diagram window without waiting. The menu state is updated even when no such dialog is
// registered.
void TMainForm::FensterDiagramm1Click()
{
    // Showing it refills grid and diagram from the columns it holds.
    if (QDialog* table = Dialog(QStringLiteral("TTableDiagForm"))) {
        table->show();
        table->raise();
    }
    UpdateMenuState();
}
