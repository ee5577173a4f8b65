// The main window's menus: the command table that binds the menu tree of EnglishCaptions to the
// handlers, the runners of the command patterns, the enabling rules applied to the actions and
// controls, and the Project, Edit, Cameras and Help commands.

#include "TMainForm.h"
#include "ScreenFit.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QTreeView>
#include <QRadioButton>

#include <cmath>

#include "StatusCodes.h"
#include "StereoMouse.h"
#include "CameraFile.h"
#include "CameraBrowserRules.h"
#include "CommandContracts.h"
#include "PanelFrames.h"
#include "CommandFramework.h"
#include "EnglishCaptions.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MenuState.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "Photo3DViewForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SignIn.h"
#include "StartScreen.h"
#include "StereoModels.h"
#include "TextFiles.h"
#include "UiHelpers.h"
#include "ProjectTree.h"
#include "ProjectTreeModel.h"
#include "QuickHelp.h"
#include "TreeCommandRules.h"
#include "StringUnit.h"

// Builds the main window's menu bar, popup menus and tool-bar actions from the caption table, and
// decides which of them show and which are greyed. createCommands walks CaptionTable in order,
// makes a menu or action for each entry and looks up its row in commandBindings by object name;
// every triggered action goes to handleCommand. handleCommand calls the row's handler, else a
// command-table row, else toggles the information frame the row requires. UpdateMenuState takes a
// MenuState snapshot, turns it into per-target states and applies them to the targets that
// BindMenuStateTargets lined up with MenuRuleNames. The command runners bracket their work between
// BeginMenuCommand and EndMenuCommand.
TQuickHelpView::~TQuickHelpView() = default;
TExerciseView::~TExerciseView() = default;
TProjectFileChooser::~TProjectFileChooser() = default;
TCameraFileChooser::~TCameraFileChooser() = default;
TCameraEditor::~TCameraEditor() = default;
// Stores the page number only as the dialog's "Tag" dynamic property, where the dialog can read it
// back.
void SetDialogPage(QDialog& dialog, int page)
{
    dialog.setProperty("Tag", page);
}
TImageScaleView::~TImageScaleView() = default;

// What an information frame needs before its toggle shows it.
enum class FrameCondition : std::uint8_t { None, Image, Object };

// One command: the handler of an item, popup item or tool button, and what must be registered for it
// to show. An item without a binding (or whose requirement is missing) stays hidden.
struct TCommandBinding {
    // Matched by exact text against caption-entry and tool-button object names; findBinding
    // returns the first row with this name.
    const char* Name;
    void (TMainForm::*Handler)();  // nil: a frame toggle of the frame Requires names
    // Either a frame slot name, when FrameSlotIndex knows it, or a dialog registration name;
    // commandAvailable decides which way it is checked.
    const char* Requires = nullptr;
    // Turned into a QKeySequence only for menu and popup items; tool-button actions never get a
    // shortcut.
    const char* Shortcut = nullptr;
    // Read only on the frame-toggle path of handleCommand, when the frame is about to be shown.
    FrameCondition Condition = FrameCondition::None;
    bool ToolButton = false;  // an action of its own that the tool bars show
};

namespace {

// Lambdas made in createCommands keep pointers into this array, which is valid only because it has
// static storage. Rows without a handler are served first by RunTableCommand and then as frame
// toggles. Several popup rows share one handler and differ only in what they require, which
// decides whether the item shows.
const TCommandBinding commandBindings[] = {
    // Project
    {"NeuesProjekt1", &TMainForm::NeuesProjekt1Click},
    {"Projektvorschau1", &TMainForm::Projektvorschau1Click, "TPreviewProjectForm"},
    {"Projektladen1", &TMainForm::Projektladen1Click},
    {"Projektspeichern1", &TMainForm::Projektspeichern1Click, nullptr, "Ctrl+S"},
    {"Projektspeichernunter1", &TMainForm::Projektspeichernunter1Click},
    {"Projektschliessen1", &TMainForm::Projektschliessen1Click},
    {"ProjektEigenschaften1", &TMainForm::ProjektEigenschaften1Click, "TProjectForm"},
    {"Beenden1", &TMainForm::Beenden1Click},
    // Edit
    {"Zuruecksetzen1", &TMainForm::Zuruecksetzen1Click},
    {"Einstellungen1", &TMainForm::Einstellungen1Click, "TOptionsForm1"},
    // Cameras
    {"KameraListe1", &TMainForm::KameraListe1Click, "TCameraNewForm"},
    {"KamerasParameter1", &TMainForm::KamerasParameter1Click, "TEditCameraForm"},
    {"KameraTabelle1", &TMainForm::KameraTabelle1Click, "TCameraTableForm"},
    {"KameraBrowser1", &TMainForm::KameraBrowser1Click, "TCameraBrowserForm"},
    {"Optik1", &TMainForm::Optik1Click, "TOpticsForm"},
    // Edit: the clipboard
    {"BearbeitenKopieren1", &TMainForm::BearbeitenKopieren1Click, nullptr, "Ctrl+C"},
    {"BearbeitenEinfuegen1", &TMainForm::BearbeitenEinfuegen1Click, nullptr, "Ctrl+V"},
    {"Bildgrafikkopieren1", &TMainForm::Bildgrafikkopieren1Click},
    // Images
    {"Browser1", &TMainForm::Browser1Click, "TBrowserForm"},
    {"Bildladen1", &TMainForm::Bildladen1Click},
    {"Bildspeichern1", &TMainForm::Bildspeichern1Click},
    {"AlleBilderspeichern1", &TMainForm::AlleBilderspeichern1Click},
    {"BilderFiltern1", &TMainForm::BilderFiltern1Click, "TFilterPointsForm"},
    {"Bilderanlegen1", &TMainForm::Bilderanlegen1Click, "TNewImagesForm"},
    {"Bildzuordnungen1", &TMainForm::Bildzuordnungen1Click, "TImageListForm"},
    {"MiniaturbilderErzeugen1", &TMainForm::MiniaturbilderErzeugen1Click},
    {"BildEigenschaften1", &TMainForm::BildEigenschaften1Click, "TImagePropertiesForm"},
    {"BilderBildkoordinatenLoeschen1", &TMainForm::BilderBildkoordinatenLoeschen1Click},
    {"Bildverarbeitung1", &TMainForm::Bildverarbeitung1Click, "TImageCorrForm"},
    {"Bilderzeugung1", &TMainForm::Bilderzeugung1Click, "TCreateImagesForm"},
    {"Kontrastregler1", &TMainForm::Kontrastregler1Click, "FrameContrast"},
    // Measure to Processes: the frame and dialog rows of the command table (TMainFormCommands.cpp)
    {"MessenBildkoordinaten1", &TMainForm::MessenBildkoordinaten1Click, "FrameImageMeas"},
    {"MessenBildkonturen1", nullptr, "FrameEdgeMeas"},
    {"MessenPasspunkte1", nullptr, "FrameGCPMeas"},
    {"MessenObjektkoordinaten1", nullptr, "FrameObjectMeas"},
    {"MessenModellkoordinaten1", nullptr, "FrameObjectMeas"},
    {"MessenPunktwolke1", nullptr, "FramePointCloud"},
    {"MessenStereo1", nullptr, "TStereoForm"},
    {"MessenVorwaertsschnitt1", nullptr, "TIntersectForm"},
    {"InnereOrientierung1", &TMainForm::InnereOrientierung1Click, "FrameInterior"},
    {"MessenBildmassstab1", &TMainForm::MessenBildmassstab1Click, "FrameImageScale"},
    {"Rueckwaertsschnitt1", nullptr, "FrameResect"},
    {"RelativeOrientierung1", nullptr, "FrameRelOri"},
    {"Modelle1", nullptr, "TModelPropertiesForm"},
    {"AbsoluteOrientierung1", nullptr, "TAbsoluteOrientationForm"},
    {"Drehmatrizen1", nullptr, "TRotationForm"},
    {"Eingabedaten1", nullptr, "TAxOriInputForm"},
    {"Bildentzerrung1", nullptr, "TRectificationForm"},
    {"BildzuBild1", nullptr, "FrameImageToImage"},
    {"Bildtransformation1", nullptr, "FrameImageTrans"},
    // Shown, not hidden: it is the only way to the plane transformation dialog.
    {"Transformationen1", nullptr, "TImageTransForm"},
    {"Normalbilder1", nullptr, "TNormalImagesForm"},
    {"Anaglyphenbild1", nullptr, "TAnaglyphForm"},
    {"Verzeichnungsfrei1", nullptr, "TDistFreeForm"},
    {"Objekteigenschaften1", nullptr, "TObjectPropertiesForm"},
    {"ObjektePolygone1", &TMainForm::ObjektePolygone1Click, "FramePolygons"},
    {"ObjekteUmrechnen1", nullptr, "TTransCoordForm"},
    {"ObjekteBerechnungen1", nullptr, "TObjectCalculationForm"},
    {"ObjektTransformation3D1", nullptr, "TPhoto3DtransForm1"},
    {"ObjekteTriangulation1", &TMainForm::ObjekteTriangulation1Click},
    {"ObjekteElemente1", nullptr, "TCreateElementsForm"},
    {"ObjekteFiltern1", nullptr, "TFilterPointsForm"},
    {"ObjekteDeformationen1", nullptr, "TDeformationsForm"},
    {"ObjekteBildzuObjekt1", nullptr, "TImageToObjectForm"},
    {"ObjektePunktwolkenEinfaerben1", nullptr, "TColorPointCloudsForm"},
    {"ObjektePunktbildererzeugen1", nullptr, "TPointImagesForm"},
    {"Grafik3DViewer1", &TMainForm::Grafik3DViewer1Click, "TPhoto3DViewForm1"},
    {"GrafikFootprints1", nullptr, "TFootprintForm"},
    {"GrafikVerzeichnungskurven1", nullptr, "TCurvesForm"},
    {"GrafikAnalyseneu1", nullptr, "TAnalysisNewForm"},
    {"SimulationBildkoordinaten1", nullptr, "TSimuImageCoordsForm"},
    {"SimulationRauschen1", nullptr, "TNoiseForm"},
    {"SimulationVorwaertsschnitt1", nullptr, "TSimuIntersectForm"},
    {"SimulationRueckwaertsschnitt1", nullptr, "TSimuResectForm"},
    {"Simulation6DOF1", nullptr, "TSimu6dofForm"},
    {"Simulation3DTransformation1", nullptr, "TPhoto3DtransForm1"},
    {"SimulationEllipsen1", nullptr, "TSimuEllipseForm"},
    {"SimulationBilder1", nullptr, "TSimuRealImagesForm"},
    {"ProzesseStapelverarbeitung1", nullptr, "TBatchProcessForm"},
    // Windows: information frames shown and hidden by their items
    {"FrameKoordinaten1", nullptr, "FrameCoord1"},
    {"ZoomFenster1", nullptr, "FrameZoomImages"},
    {"FrameBildeigenschaften1", nullptr, "FrameImageInfo", nullptr, FrameCondition::Image},
    {"FrameObjekteigenschaften1", nullptr, "FrameObjectInfo", nullptr, FrameCondition::Object},
    {"FramePunktkoordinaten1", nullptr, "FramePoints"},
    {"FrameGrafikFenster1", nullptr, "Frame3DGraphics"},
    {"FensterResiduen1", nullptr, "FrameResiduals"},
    {"FensterDiagramm1", &TMainForm::FensterDiagramm1Click, "TTableDiagForm"},
    {"FensterUebersichtsbilder1", &TMainForm::FensterUebersichtsbilder1Click, "TOverviewForm"},
    {"FensterNebeneinander1", &TMainForm::FensterNebeneinander1Click},
    {"FensterUebereinander1", &TMainForm::FensterUebereinander1Click},
    {"Kaskadieren1", &TMainForm::Kaskadieren1Click},
    {"FensterStapeln1", &TMainForm::FensterStapeln1Click},
    {"FensterAnordnen1", &TMainForm::FensterAnordnen1Click},
    {"FensterAlleverkleinern1", &TMainForm::FensterAlleverkleinern1Click},
    {"FensterAllevergroessern1", &TMainForm::FensterAllevergroessern1Click},
    {"FensterAlleSchliessen1", &TMainForm::FensterAlleSchliessen1Click},
    {"FensterSchalterleiste1", &TMainForm::FensterSchalterleiste1Click},
    {"PopupSchalterSchliessen1", &TMainForm::FensterSchalterleiste1Click},
    {"PopupSchalterLaden1", &TMainForm::PopupSchalterLaden1Click},
    {"PopupSchalterBearbeiten1", &TMainForm::PopupSchalterBearbeiten1Click, "TOptionsForm1"},
    // Help
    {"Hilfefenster1", &TMainForm::Hilfefenster1Click, "FrameHelp"},
    {"Handbuch1", &TMainForm::Handbuch1Click},
    {"Homepage1", &TMainForm::Homepage1Click},
    {"Fehlermeldungen1", &TMainForm::Fehlermeldungen1Click},
    {"Assistent1", &TMainForm::Assistent1Click, "FrameExercise"},
    {"Uebungen1", &TMainForm::Uebungen1Click, "FrameExercise"},
    {"Anmeldung1", &TMainForm::Anmeldung1Click},
    {"Ueber1", &TMainForm::Ueber1Click},
    {"Updates1", &TMainForm::Updates1Click, "TCheckVersionForm"},
    // Popup items sharing the main menu's handlers
    {"PopupNeuesProjekt1", &TMainForm::NeuesProjekt1Click},
    {"PopupProjektLaden1", &TMainForm::Projektladen1Click},
    {"PopupProjektSchliessen1", &TMainForm::Projektschliessen1Click},
    {"PopupNeueKamera1", &TMainForm::KameraListe1Click, "TCameraNewForm"},
    {"PopupCameraBrowser1", &TMainForm::KameraBrowser1Click, "TCameraBrowserForm"},
    {"PopupBilderladen1", &TMainForm::Bildladen1Click},
    {"PopupBilderanlegen1", &TMainForm::Bilderanlegen1Click, "TNewImagesForm"},
    // The tree's own popup commands
    {"PopupAlleBilderauswaehlen1", &TMainForm::PopupAlleBilderauswaehlen1Click},
    {"PopupNummernauswaehlen1", &TMainForm::PopupNummernauswaehlen1Click},
    {"PopupBilddateiOeffnen1", &TMainForm::PopupBilddateiOeffnen1Click},
    {"PopupLadenundBildfenster1", &TMainForm::PopupLadenundBildfenster1Click},
    {"PopupBitmapLaden1", &TMainForm::PopupBitmapLaden1Click},
    {"PopupBitmapErzeugen1", &TMainForm::PopupBitmapErzeugen1Click},
    {"PopupBitmapEntfernen1", &TMainForm::PopupBitmapEntfernen1Click},
    {"PopupBildfenster1", &TMainForm::PopupBildfenster1Click},
    {"PopupNeuesBild1", &TMainForm::PopupNeuesBild1Click},
    {"PopupBildEntfernen1", &TMainForm::PopupBildEntfernen1Click},
    {"PopupBildDuplizieren1", &TMainForm::PopupBildDuplizieren1Click},
    {"PopupBildKopieren1", &TMainForm::PopupBildKopieren1Click},
    {"PopupBildEinfuegen1", &TMainForm::PopupBildEinfuegen1Click},
    {"PopupBilderSortieren1", &TMainForm::PopupBilderSortieren1Click},
    {"PopupBildStereomodellbilden1", &TMainForm::PopupBildStereomodellbilden1Click},
    {"PopupBildEigenschaften1", &TMainForm::PopupBildEigenschaften1Click, "TImagePropertiesForm"},
    {"PopupKameraLoeschen1", &TMainForm::PopupBildEntfernen1Click},
    {"PopupKameraDuplizieren1", &TMainForm::PopupBildDuplizieren1Click},
    {"PopupKameraEigenschaften1", &TMainForm::PopupBildEigenschaften1Click, "TEditCameraForm"},
    {"PopupObjektAuswaehlen1", &TMainForm::PopupObjektAuswaehlen1Click},
    {"PopupNeuesObjekt1", &TMainForm::PopupNeuesBild1Click},
    {"PopupObjektEntfernen1", &TMainForm::PopupBildEntfernen1Click},
    {"PopupObjektDuplizieren1", &TMainForm::PopupBildDuplizieren1Click},
    {"PopupObjektKopieren1", &TMainForm::PopupBildKopieren1Click},
    {"PopupObjektEinfuegen1", &TMainForm::PopupObjektEinfuegen1Click},
    {"PopupObjektAktiv1", &TMainForm::PopupObjektAktiv1Click},
    {"PopupObjektEigenschaften1", &TMainForm::PopupBildEigenschaften1Click, "TObjectPropertiesForm"},
    {"PopupObjektSortieren1", &TMainForm::PopupObjektSortieren1Click},
    {"PopupProjektEigenschaften", &TMainForm::PopupBildEigenschaften1Click, "TProjectForm"},
    {"PopupModellAuswaehlen1", &TMainForm::PopupObjektAuswaehlen1Click},
    {"PopupNeuesModell1", &TMainForm::PopupNeuesBild1Click},
    {"PopupModellEntfernen1", &TMainForm::PopupBildEntfernen1Click},
    {"PopupModellDuplizieren1", &TMainForm::PopupBildDuplizieren1Click},
    {"PopupModellEigenschaften1", &TMainForm::PopupBildEigenschaften1Click, "TModelPropertiesForm"},
    {"PopupModelleBilderanzeigen1", &TMainForm::PopupModelleBilderanzeigen1Click},
    {"PopupModellBildertauschen1", &TMainForm::PopupModellBildertauschen1Click},
    // Project > Import and Project > Export
    {"ImportBildkoordinaten1", &TMainForm::ImportBildkoordinaten1Click},
    {"ImportOrientierungen1", &TMainForm::ImportOrientierungen1Click},
    {"ImportObjektelemente1", &TMainForm::ImportObjektelemente1Click},
    {"ImportPunktwolke1", &TMainForm::ImportPunktwolke1Click},
    {"ImportVermaschung1", &TMainForm::ImportVermaschung1Click},
    {"ImportProjektHinzufuegen1", &TMainForm::ImportProjektHinzufuegen1Click},
    {"ImportBilderausProjekt1", &TMainForm::ImportBilderausProjekt1Click},
    {"ImportPunktkovarinzen1", &TMainForm::ImportPunktkovarinzen1Click},
    {"ExportierenProjekt1", &TMainForm::ExportierenProjekt1Click},
    {"ExportBildkoordinaten1", &TMainForm::ExportBildkoordinaten1Click},
    {"ExportOrientierungen1", &TMainForm::ExportOrientierungen1Click},
    {"ExportPunktwolke1", &TMainForm::ExportPunktwolke1Click},
    {"ExportDreiecksvermaschung1", &TMainForm::ExportDreiecksvermaschung1Click},
    {"ExportObjektelemente1", &TMainForm::ExportObjektelemente1Click},
    {"ExportVRML1", &TMainForm::ExportVRML1Click},
    {"GrafikVRMLViewer1", &TMainForm::GrafikVRMLViewer1Click},
    {"SchalterHilfe1", &TMainForm::SchalterHilfe1Click},
    // Tool buttons sharing the main menu's handlers
    {"tbNewProject", &TMainForm::NeuesProjekt1Click, nullptr, nullptr, FrameCondition::None, true},
    {"tbLoadProject", &TMainForm::Projektladen1Click, nullptr, nullptr, FrameCondition::None, true},
    {"tbSaveProject", &TMainForm::Projektspeichern1Click, nullptr, nullptr, FrameCondition::None, true},
    {"tbOptions", &TMainForm::Einstellungen1Click, "TOptionsForm1", nullptr, FrameCondition::None, true},
    {"tbLoadImage", &TMainForm::Bildladen1Click, nullptr, nullptr, FrameCondition::None, true},
    {"tbImageMeas", &TMainForm::MessenBildkoordinaten1Click, "FrameImageMeas", nullptr, FrameCondition::None, true},
    {"tbFramePoints", nullptr, "FramePoints", nullptr, FrameCondition::None, true},
    {"tbImageProperties", nullptr, "FrameImageInfo", nullptr, FrameCondition::Image, true},
    {"tbOverviewWindow", nullptr, "FrameImageInfo", nullptr, FrameCondition::Image, true},
    {"tbLoadLast", &TMainForm::tbLoadLastClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbLoadImageToChild", &TMainForm::PopupLadenundBildfenster1Click, nullptr, nullptr, FrameCondition::None, true},
    {"tbLoadAllImages", &TMainForm::tbLoadAllImagesClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbContrastSlider", &TMainForm::Kontrastregler1Click, "FrameContrast", nullptr, FrameCondition::None, true},
    {"tbProperties", &TMainForm::PopupBildEigenschaften1Click, nullptr, nullptr, FrameCondition::None, true},
    {"tbShowXYCoords", &TMainForm::tbShowXYCoordsClick, "FrameCoord1", nullptr, FrameCondition::None, true},
    {"tbObjectMeas", &TMainForm::tbObjectMeasClick, "FrameObjectMeas", nullptr, FrameCondition::None, true},
    {"tb3Dviewer", &TMainForm::Grafik3DViewer1Click, "TPhoto3DViewForm1", nullptr, FrameCondition::None, true},
    {"tbClearGraphics", &TMainForm::tbClearGraphicsClick, nullptr, nullptr, FrameCondition::None, true},
    {"sbShowImagePoints", &TMainForm::sbShowImagePointsClick, nullptr, nullptr, FrameCondition::None, true},
    {"sbShowObjectPoints", &TMainForm::sbShowObjectPointsClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbShowPointNumbers", &TMainForm::tbShowPointNumbersClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbNormalMode", &TMainForm::tbNormalModeClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbMagnify", &TMainForm::tbMagnifyClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbSelectRect", &TMainForm::tbSelectRectClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbCursorLine", &TMainForm::tbCursorLineClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbPencil", &TMainForm::tbPencilClick, nullptr, nullptr, FrameCondition::None, true},
    {"tbPipette", &TMainForm::tbPipetteClick, nullptr, nullptr, FrameCondition::None, true},
};

// Linear scan over the whole table for each lookup. A null result leaves the item unconnected, and
// UpdateMenuState then keeps it hidden.
const TCommandBinding* findBinding(const QString& name)
{
    for (const TCommandBinding& binding : commandBindings)
        if (name == QLatin1String(binding.Name))
            return &binding;
    return nullptr;
}

// The project sources of Open project, by their filter entries; the entry's position is the type.
struct TProjectFilter {
    // Filter text as the file dialog shows it.
    const char* Text;
    bool Read;  // OpenProject reads this type
};
// A row's 1-based position is the project type passed to OpenProject. For example, choosing the
// third entry gives type 3.
const TProjectFilter projectFilters[] = {
    {"Tevo Projekt (*.tvj)", true},
    {"Tevo Import (*.tvj)", true},
    {"Duplora Project (*.prj)", true},
    {"AICON 3D-Studio (*.eor *.ior *.pin)", true},
    {"AICON DPA-Win (*.eor *.ior *.pin)", true},
    {"AXIOS Ax.Ori (*.htm *.html)", true},
    {"Bundle Dresden(*.htm *.html)", true},
    {"iWitness (*.txt)", true},
    {"Agisoft Metashape (*.xml)", true},
};

// Help keyword of the error box that Open project shows.
const QString openHelp = QStringLiteral("Projekt_Öffnen");

// Applies one rule state to a target. Keep leaves that property untouched, Yes sets it and No
// clears it.
void setTri(QObject* target, const TItemState& state)
{
    // Actions take Enabled and Checked here; their Visible is applied by UpdateMenuState, because
    // it must combine with availability.
    if (auto* action = qobject_cast<QAction*>(target)) {
        if (state.Enabled != Tri::Keep)
            action->setEnabled(state.Enabled == Tri::Yes);
        if (state.Checked != Tri::Keep) {
            // A checked rule makes the action checkable, and nothing here makes it uncheckable
            // again.
            action->setCheckable(true);
            action->setChecked(state.Checked == Tri::Yes);
        }
    } else if (auto* widget = qobject_cast<QWidget*>(target)) {
        if (state.Enabled != Tri::Keep)
            widget->setEnabled(state.Enabled == Tri::Yes);
        if (state.Visible != Tri::Keep)
            widget->setVisible(state.Visible == Tri::Yes);
    }
}

// A menu shows while any of its items shows (sub-menus decided first).
bool showMenuByItems(QMenu* menu)
{
    // Separators never count, so a menu holding only separators or hidden items reports false.
    bool any = false;
    for (QAction* child : menu->actions()) {
        if (child->isSeparator())
            continue;
        if (QMenu* sub = child->menu()) {
            // A sub-menu shows only with a visible item of its own and a ruleVisible property of
            // true. An action that never got the property reads false.
            const bool shown = showMenuByItems(sub) && child->property("ruleVisible").toBool();
            child->setVisible(shown);
        }
        // Counted after the sub-menu's visibility is set, so a nested menu that lost all its items
        // also hides its parent.
        any = any || child->isVisible();
    }
    return any;
}

// A menu gives no status tip for a greyed item; an item whose tip says why it is greyed shows it
// while the mouse is over it, and the tip goes when the mouse leaves it or the menu closes.
class TGreyedItemTips : public QObject {
public:
    // Parented to the menu, so the filter is destroyed with it. The window is where the tips are
    // sent.
    TGreyedItemTips(QMenu& menu, QWidget& window) : QObject(&menu), menu_(menu), window_(window)
    {
        menu.installEventFilter(this);
    }

protected:
    // Returns false for every event, so the menu still handles them itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            // The item under the cursor is looked up on each mouse move. An enabled item or empty
            // space yields an empty tip, which clears a tip shown before.
            const QAction* item = menu_.actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            show(item && !item->isEnabled() ? item->statusTip() : QString());
        } else if (event->type() == QEvent::Hide || event->type() == QEvent::Leave) {
            // Hiding the menu or leaving it clears the tip, so a greyed item's reason does not
            // linger in the status bar.
            show(QString());
        }
        return false;
    }

private:
    // Skips repeats, so moving the mouse within one item sends the event only once.
    void show(const QString& tip)
    {
        if (tip == shown_)
            return;
        shown_ = tip;
        // A status-tip event sent to the main window, which shows its text in the status bar; an
        // empty text clears it.
        QStatusTipEvent statusTip(tip);
        QCoreApplication::sendEvent(&window_, &statusTip);
    }

    QMenu& menu_;
    QWidget& window_;
    // The tip last sent, compared against to avoid sending duplicates.
    QString shown_;
};

}  // namespace

// ---- The command table ----------------------------------------------------------------------------

void TMainForm::createCommands()
{
    // The menu bar's object name, set before any menu is added to it.
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // Menus by entry name. A parent must come earlier in CaptionTable than its children, because
    // it is looked up when the child's entry is reached.
    QHash<QString, QMenu*> menus;
    for (const TCaptionEntry& entry : CaptionTable()) {
        const QString name = QLatin1String(entry.Name);
        // An entry without a parent gives a null holder, which only a Menu entry handles, by going
        // to the menu bar.
        QMenu* holder = entry.Parent ? menus.value(QLatin1String(entry.Parent)) : nullptr;
        switch (entry.Kind) {
        case CaptionKind::Menu: {
            const QString text = EnglishCaption(name);
            QMenu* menu = holder ? holder->addMenu(text) : menuBar()->addMenu(text);
            // The menu's own name drops the last character and adds "Menu", so "Hilfe1" gives
            // "HilfeMenu".
            menu->setObjectName(name.chopped(1) + QStringLiteral("Menu"));
            // The menu's action carries the entry name, so rules and commands_ find a sub-menu
            // under the same name as an item.
            menu->menuAction()->setObjectName(name);
            menus.insert(name, menu);
            // Registered so UpdateMenuState can set its ruleVisible property and the rules can
            // target it.
            commands_.insert(name, menu->menuAction());
            break;
        }
        case CaptionKind::Popup: {
            // Popups belong to the window but are attached to no menu; they are only reached
            // through popups_.
            auto* popup = new QMenu(this);
            popup->setObjectName(name);
            menus.insert(name, popup);
            popups_.insert(name, popup);
            break;
        }
        case CaptionKind::Separator: {
            QAction* separator = holder->addSeparator();
            separator->setObjectName(name);
            // The separator that heads the history list is remembered so the history can be shown
            // or hidden with it.
            if (name == QLatin1String("HistoryMenuLine"))
                historyLine_ = separator;
            break;
        }
        case CaptionKind::History: {
            QAction* item = holder->addAction(QLatin1String(entry.Text));
            item->setObjectName(name);
            // History items start hidden and are kept out of commands_; refreshHistoryItems fills
            // and shows them.
            item->setVisible(false);
            // The item itself is passed on, because its text names the project file to open.
            connect(item, &QAction::triggered, this, [this, item] { HistoryMenu1Click(item); });
            historyItems_.push_back(item);
            break;
        }
        case CaptionKind::Item:
        case CaptionKind::PopupItem: {
            QAction* action = holder->addAction(EnglishCaption(name));
            action->setObjectName(name);
            // An item with no binding still gets an action, but no connection; UpdateMenuState
            // hides it.
            const TCommandBinding* binding = findBinding(name);
            if (binding && binding->Shortcut)
                action->setShortcut(QKeySequence(QLatin1String(binding->Shortcut)));
            if (binding)
                connect(action, &QAction::triggered, this, [this, binding] { handleCommand(*binding); });
            commands_.insert(name, action);
            // Every item action is paired with its binding, null or not, for the visibility pass
            // of UpdateMenuState.
            items_.emplace_back(action, binding);
            break;
        }
        default:
            break;
        }
    }
    // A second pass over the whole table makes one action for each tool-button row; these actions
    // sit in no menu.
    for (const TCommandBinding& binding : commandBindings) {
        if (!binding.ToolButton)
            continue;
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(binding.Name));
        action->setToolTip(EnglishCaption(QLatin1String(binding.Name)));
        // The reference points into the static table, so the lambda stays valid for the program's
        // lifetime.
        connect(action, &QAction::triggered, this, [this, &binding] { handleCommand(binding); });
        commands_.insert(QLatin1String(binding.Name), action);
        items_.emplace_back(action, &binding);
    }
    // Exercises and Assistant say why they are greyed.
    if (QMenu* help = menus.value(QStringLiteral("Hilfe1"))) {
        // Tooltips are turned on for the Help menu, and TGreyedItemTips is added there, so greyed
        // items can show their status tips.
        help->setToolTipsVisible(true);
        new TGreyedItemTips(*help, *this);
    }
    // BindMenuStateTargets runs last because it looks names up in commands_, which is complete
    // only after both passes.
    refreshHistoryItems();
    BindMenuStateTargets();
}

// Shows the item's quick-help topic first, then serves the command in one of three ways: the row's
// handler, a command-table row, or a frame toggle.
void TMainForm::handleCommand(const TCommandBinding& command)
{
    // Many menu commands begin no command of their own; their topic shows all the same while they run.
    if (!command.ToolButton)
        if (const QAction* item = commands_.value(QLatin1String(command.Name)))
            if (QuickHelpMenuKeyword(MenuItemPath(item)).contains(QStringLiteral(" > "))) {
                QString caption;
                RemoveAmpersands(item->text(), caption);
                UpdateQuickHelp(18, caption);
            }
    if (command.Handler) {
        (this->*command.Handler)();
        return;
    }
    // Returns when the command table served the name; otherwise the row is treated as a frame
    // toggle.
    if (RunTableCommand(QLatin1String(command.Name)))
        return;
    // Pattern C: an information frame is hidden when shown; otherwise prepared and shown when what it
    // shows exists.
    TFrame* frame = command.Requires ? Frame(QLatin1String(command.Requires)) : nullptr;
    // With no frame made yet or no dock, nothing happens and the views are not refreshed.
    QDockWidget* dock = frame ? DockOf(frame) : nullptr;
    if (!dock)
        return;
    // A shown frame is hidden whatever its condition.
    if (!dock->isHidden()) {
        dock->hide();
    } else if ((command.Condition != FrameCondition::Image || CurrentImage) &&
               (command.Condition != FrameCondition::Object || CurrentObject)) {
        // A hidden frame is prepared and shown only if its condition holds. For example, the
        // image-properties toggle with no current image leaves the frame hidden and only refreshes
        // the views.
        frame->PrepareFrame();
        ShowFrame(frame, true);
        FrameToggleShown(QLatin1String(command.Requires));
    }
    RefreshViews();
}

// Tells how a named command would be served, in the same order of precedence as handleCommand:
// handler, then table row, then frame toggle.
TMainForm::TCommandService TMainForm::CommandServiceOf(const QString& name)
{
    TCommandService service;
    const TCommandBinding* binding = findBinding(name);
    // An unknown name returns the service as default-constructed.
    if (!binding)
        return service;
    service.Requires = binding->Requires ? QLatin1String(binding->Requires) : QString();
    // The table row is looked up even for rows with a handler, so Row can be filled while Kind
    // says Handler.
    service.Row = TableRowTarget(name);
    if (binding->Handler)
        service.Kind = TCommandService::Handler;
    else if (!service.Row.isEmpty())
        service.Kind = TCommandService::TableRow;
    else if (FrameSlotIndex(service.Requires) >= 0)
        service.Kind = TCommandService::FrameToggle;
    return service;
}

// Decides whether a bound item may show. UpdateMenuState combines this with the rules, which can
// only hide it further.
bool TMainForm::commandAvailable(const TCommandBinding& command) const
{
    if (!command.Requires)
        return true;
    // A frame exists once made at the first showing; a dialog once registered.
    const QString name = QLatin1String(command.Requires);
    // A frame name counts only once Frame finds the frame; any other name counts once IsRegistered
    // knows it.
    return FrameSlotIndex(name) >= 0 ? Frame(name) != nullptr : IsRegistered(name);
}

// Menu and tool-button actions are found by hash, then history items by a linear scan of their
// object names, because history items are not kept in commands_.
QAction* TMainForm::Command(const QString& name) const
{
    if (QAction* action = commands_.value(name))
        return action;
    for (QAction* item : historyItems_)
        if (item->objectName() == name)
            return item;
    return nullptr;
}

// Lines up one target per rule name, so states.Items[i] from ComputeMenuStates applies to
// stateTargets_[i]. It must run again if the names or the controls change.
void TMainForm::BindMenuStateTargets()
{
    // The window's own controls: a frame's or an image window's control of the same name is theirs.
    auto ownControl = [this](const QString& name) -> QWidget* {
        // The first widget of this name whose ancestors up to the window include no TFrame and no
        // QMdiSubWindow; controls inside frames and image windows are skipped.
        for (QWidget* widget : findChildren<QWidget*>(name)) {
            bool own = true;
            for (const QWidget* up = widget->parentWidget(); up && up != this && own; up = up->parentWidget())
                own = !qobject_cast<const TFrame*>(up) && !qobject_cast<const QMdiSubWindow*>(up);
            if (own)
                return widget;
        }
        return nullptr;
    };
    const auto& names = MenuRuleNames();
    stateTargets_.assign(names.size(), nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        const QString name = QLatin1String(names[i]);
        QObject* target = commands_.value(name);
        // A command action of the name wins over a widget of the same name; a name matching
        // neither leaves a null target, which UpdateMenuState skips.
        stateTargets_[i] = target ? target : ownControl(name);
    }
    // The radio button that MenuState reads to decide whether image points or object points are
    // meant.
    objectPointButton_ = qobject_cast<QRadioButton*>(ownControl(QStringLiteral("RadioButton2")));
}

// Replaces the whole list, then updates the menu state, so the new buttons match their items at
// once.
void TMainForm::SetExerciseButtons(std::vector<std::pair<QAbstractButton*, QString>> buttons)
{
    exerciseButtons_.clear();
    for (auto& [button, item] : buttons)
        exerciseButtons_.emplace_back(button, std::move(item));
    UpdateMenuState();
}

// ---- Enabling rules --------------------------------------------------------------------------------

TMenuState TMainForm::MenuState() const
{
    // A snapshot of everything the enabling rules look at, taken anew on each UpdateMenuState.
    TMenuState s;
    s.ProjectOpen = CurrentProject != nullptr;
    const TImageRecord* active = imageWindows_ ? imageWindows_->ActiveImage() : nullptr;
    // With no active image window, the state counts as free measuring.
    s.FreeMode = !active || IsFreeMeasureMode(imageWindows_->WindowMode(*active));
    // True only while no menu command is running.
    s.NoCommand = CommandMode == 0;
    s.WindowActive = active != nullptr;
    s.WindowImageCamera = active && active->Camera;
    s.Image = CurrentImage != nullptr;
    s.ImagePicture = CurrentImage && CurrentImage->Picture;
    s.ImageCount = ProjectImages.Count();
    s.Object = CurrentObject != nullptr;
    s.ObjectPointCloud = CurrentObject && CurrentObject->PointCloud;
    s.ObjectsExist = ProjectObjects.Count() > 0;
    s.Model = CurrentModel != nullptr;
    s.Camera = CurrentCamera != nullptr;
    // ClipboardBitmap keeps its default when the clipboard has no MIME data at all.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        s.ClipboardBitmap = data->hasImage();
    // Both flags ask whether the program named in the settings exists, not whether it can start.
    s.PdfReader = ProgramExists(ApplicationSettings.PDFreader);
    s.VrmlViewer = ProgramExists(ApplicationSettings.VrmlViewer);
    s.ObjectClipboard = ObjectClipboard.Count() > 0;
    s.ImageClipboard = ImageClipboard.Count() > 0;
    const QDialog* overview = dialogs_.value(QStringLiteral("TOverviewForm"));
    // A dialog counts as visible only if it was registered and is showing now.
    s.OverviewVisible = overview && overview->isVisible();
    const QDialog* diagram = dialogs_.value(QStringLiteral("TTableDiagForm"));
    s.DiagramVisible = diagram && diagram->isVisible();
    // The point selection panel joins with the point images; until then image points are meant.
    if (objectPointButton_)
        s.ImagePointChecked = !objectPointButton_->isChecked();
    if (const auto* panel = dynamic_cast<const TPointPanelView*>(pointPanel_.data())) {
        s.SelectionPointImages = panel->SelectionHasPointImages();
        s.PointImagePictures = panel->PointImagePictures();
    }
    // True if any selected tree node is of a deletable kind; with no tree or no selection model it
    // keeps its default.
    if (projectTreeControl_ && projectTree_ && projectTree_->selectionModel())
        for (const QModelIndex& node : SelectedTreeNodes())
            s.TreeSelectionDeletable =
                s.TreeSelectionDeletable || IsDeletableTreeNode(projectTreeControl_->Model().Kind(node));
    return s;
}

// Applies the snapshot in a fixed order: availability first, then the rules, then the menus' own
// visibility from their items. Each later step can only hide what the earlier ones showed.
void TMainForm::UpdateMenuState()
{
    const TMenuState state = MenuState();
    const TMenuStates states = ComputeMenuStates(state);

    // Commands show when bound and what they need is there; the rules may hide them further.
    for (QAction* action : std::as_const(commands_))
        if (action->menu())
            action->setProperty("ruleVisible", true);
    for (const auto& [action, binding] : items_)
        action->setVisible(binding && commandAvailable(*binding));
    for (size_t i = 0; i < stateTargets_.size(); ++i) {
        QObject* target = stateTargets_[i].data();
        if (!target)
            continue;
        const TItemState& state = states.Items[i];
        setTri(target, state);
        // A rule's Visible stores on sub-menus, where showMenuByItems reads it, and narrows plain
        // actions. For example, a bound, available item stays shown with Yes and hides with No,
        // while a hidden item stays hidden with Yes.
        if (auto* action = qobject_cast<QAction*>(target); action && state.Visible != Tri::Keep) {
            if (action->menu())
                action->setProperty("ruleVisible", state.Visible == Tri::Yes);
            else
                action->setVisible(action->isVisible() && state.Visible == Tri::Yes);
        }
    }
    for (const char* name : MenuItemsWithStatusTip)
        if (QAction* item = commands_.value(QLatin1String(name))) {
            // The tip is made from the TMenuState snapshot, so it can say why the item is greyed.
            const QString tip = MenuItemStatusTip(QLatin1String(name), state);
            item->setStatusTip(tip);
            item->setToolTip(tip);
        }
    // Top-level menus are decided last, after every item below them is settled; each needs a
    // visible item and its rule-visible flag.
    for (QAction* menuAction : menuBar()->actions())
        if (QMenu* menu = menuAction->menu())
            menuAction->setVisible(showMenuByItems(menu) && menuAction->property("ruleVisible").toBool());

    // A running exercise's buttons follow the items they are bound to.
    for (const auto& [button, item] : exerciseButtons_) {
        if (!button)
            continue;
        // A button bound to no item, or to a name Command cannot find, is disabled; only a found
        // action decides its visibility.
        const QAction* action = item.isEmpty() ? nullptr : Command(item);
        button->setEnabled(action && action->isEnabled());
        if (action)
            button->setVisible(action->isVisible());
    }
    // The views are refreshed after every update, even when no state changed.
    RefreshViews();
}

// ---- Command patterns ------------------------------------------------------------------------------

bool TMainForm::RunFrameCommand(const TFrameCommand& command)
{
    // Bits of zero skip the precondition check; otherwise the check is given the help keyword.
    if (command.Bits != 0 && !CheckPreconditions(command.Bits, command.HelpKeyword))
        return false;
    if (command.Check && !command.Check())
        return false;
    TFrame* frame = Frame(QLatin1String(command.Frame));
    if (!frame)
        return false;
    BeginMenuCommand(Command(QLatin1String(command.Item)), command.Value);
    // The other frames are hidden before the toggle is decided, so hiding this frame hides them as
    // well.
    if (!command.KeepOthers)
        HideRightFrames();
    const QDockWidget* dock = DockOf(frame);
    // A frame already shown is toggled off and its command ended; the call still returns true.
    if (dock && !dock->isHidden()) {
        // Mends a command left running behind its hidden frame: tree locked, autosave off, clicks still measured.
        frame->CleanUpFrame();
        ShowFrame(frame, false);
        EndMenuCommand();
        return true;
    }
    // The command's own set-up runs before PrepareFrame, so the frame prepares with it in place.
    if (command.Prepare)
        command.Prepare(*frame);
    frame->PrepareFrame();
    ShowFrame(frame, true);
    // The quick help follows the command only while the help frame is already shown; a negative
    // topic never changes it.
    if (command.QuickHelpTopic >= 0) {
        const TFrame* help = Frame(QStringLiteral("FrameHelp"));
        const QDockWidget* helpDock = help ? DockOf(help) : nullptr;
        if (helpDock && !helpDock->isHidden())
            ShowQuickHelp(command.QuickHelpTopic, command.QuickHelpKeyword);
    }
    // No EndMenuCommand here, so the command begun above stays running while the frame shows.
    UpdateMenuState();
    return true;
}

// Runs a dialog modally. It returns false only when no factory is known for the name, before any
// command is begun.
bool TMainForm::RunDialogCommand(const TDialogCommand& command)
{
    const QString name = QLatin1String(command.Dialog);
    const DialogFactory* factory = FindDialogFactory(name);
    if (!factory)
        return false;
    // Rows without an Item run with no menu command begun and none ended.
    if (command.Item)
        BeginMenuCommand(Command(QLatin1String(command.Item)), command.Value);
    std::unique_ptr<QDialog> made;
    QDialog* dialog = nullptr;
    if (command.Kept) {
        // A kept dialog is the registered instance, reused with its state across runs.
        dialog = Dialog(name);
    } else {
        // A fresh dialog is made by the factory and owned by made; a null result skips the run but
        // still ends the command.
        made.reset((*factory)(*this, this));
        dialog = made.get();
        if (dialog) {
            dialog->setObjectName(name);
            KeepOnScreenWhenShown(*dialog);
        }
    }
    if (dialog) {
        if (command.Before)
            command.Before(*dialog);
        const int result = RunModal(*dialog);
        // The project is marked as modified only when the dialog was accepted and a project is
        // open.
        if (command.Modifies && result == QDialog::Accepted && CurrentProject)
            CurrentProject->Modified = true;
        // After gets the result whether the dialog was accepted or not, so its callbacks check it
        // themselves.
        if (command.After)
            command.After(*dialog, result);
    }
    // A fresh dialog is destroyed here, after After has used it and before the menu command ends.
    made.reset();
    if (command.Item)
        EndMenuCommand();
    return true;
}

void TMainForm::RunFileCommand(const TFileCommand& command)
{
    // File commands always begin their item's command, with value 0.
    BeginMenuCommand(Command(QLatin1String(command.Item)), 0);
    QFileDialog dialog(this, command.Title);
    dialog.setObjectName(command.Save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(command.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening requires an existing file; saving takes any name.
    dialog.setFileMode(command.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(command.Filters);
    if (!command.DefaultSuffix.isEmpty())
        dialog.setDefaultSuffix(command.DefaultSuffix);
    if (!CurrentFolder.isEmpty())
        dialog.setDirectory(CurrentFolder);
    if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString file = dialog.selectedFiles().first();
        // The 1-based position of the chosen filter. With filters A, B and C and B chosen, indexOf
        // gives 1 and the index is 2; a filter not in the list gives -1, so 0, raised to 1.
        const int index = std::max(1, static_cast<int>(command.Filters.indexOf(dialog.selectedNameFilter())) + 1);
        // With no Handle, the status is 0 and counts as success.
        const int status = command.Handle ? command.Handle(file, index) : 0;
        // A nonzero status shows an error box naming the status and the file, with a Help button
        // that opens the command's help keyword.
        if (status != 0)
            ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) +
                                   (command.Save ? QStringLiteral(" writing file") : QStringLiteral(" reading file")) +
                                   QLatin1Char('\n') + file,
                               MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                               command.HelpKeyword);
        else if (command.Modifies && CurrentProject)
            CurrentProject->Modified = true;
    }
    // Reached also after a cancel, so every path ends the command begun above.
    EndMenuCommand();
}

void TMainForm::ShowQuickHelp(int topic, const QString& keyword)
{
    TFrame* help = Frame(QStringLiteral("FrameHelp"));
    if (!help)
        return;
    // A help frame of another type is shown without changing its topic.
    if (auto* view = dynamic_cast<TQuickHelpView*>(help))
        view->ShowQuickHelpTopic(topic, keyword);
    ShowFrame(help, true);
}

// ---- Project ---------------------------------------------------------------------------------------

void TMainForm::NeuesProjekt1Click()
{
    // Closing the open project first; a false result, such as a refused close, leaves the current
    // project as it was.
    if (!SaveOrCloseProject(true, CurrentProject && CurrentProject->Modified, true, false))
        return;
    NewProject();
    UpdateMenuState();
}

void TMainForm::Projektvorschau1Click()
{
    // The preview opens the chosen file only when accepted with a non-empty name, typed by
    // ProjectTypeOfFile rather than by a filter.
    RunDialogCommand({.Item = "Projektvorschau1", .Dialog = "TPreviewProjectForm", .After = [this](QDialog& dialog, int result) {
                          const auto* chooser = dynamic_cast<const TProjectFileChooser*>(&dialog);
                          const QString file = chooser && result == QDialog::Accepted ? chooser->ChosenProjectFile()
                                                                                       : QString();
                          if (!file.isEmpty())
                              OpenProject(file, true, ProjectTypeOfFile(file));
                      }});
    // Status text 2 is emptied after the preview, whatever its result.
    ShowStatusText(2, QString());
}

// Lists the readable filters, with their types in the same order when types is given.
QStringList TMainForm::OpenProjectFilters(std::vector<int>* types)
{
    // Only the sources OpenProject reads are offered; each entry's position stays its type.
    QStringList filters;
    for (int i = 0; i < static_cast<int>(std::size(projectFilters)); ++i)
        if (projectFilters[i].Read) {
            filters << QLatin1String(projectFilters[i].Text);
            // Types are positions in the full table, not in the filtered list; if the second row
            // were unread, the third would be offered second but still carry type 3.
            if (types)
                types->push_back(i + 1);
        }
    return filters;
}

void TMainForm::Projektladen1Click()
{
    TFileCommand command;
    command.Item = "Projektladen1";
    command.Title = QStringLiteral("Open project");
    std::vector<int> types;
    command.Filters = OpenProjectFilters(&types);
    command.DefaultSuffix = QStringLiteral("tvj");
    command.HelpKeyword = openHelp;
    // types is captured by copy, so it outlives this function. The index comes from the same
    // filter list, so index - 1 stays within it, and the fallback index 1 takes the first type.
    command.Handle = [this, types](const QString& file, int index) {
        OpenProject(file, true, types.at(static_cast<size_t>(index - 1)));
        // Mends a second, false "Error 1004 reading file" naming the project file: the open has said
        // itself what it did not take, and from which file, as on every other way a project comes in.
        return 0;
    };
    RunFileCommand(command);
}

void TMainForm::Projektspeichern1Click()
{
    // With no project open the item does nothing and begins no command.
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("Projektspeichern1")), 0);
    // A sample goes straight to Save as, which says why; a write-protected file fails and says why.
    const bool saved = lifecycle_.SaveProject();
    // Checked again after the save, and marked as unsaved if the save failed.
    if (CurrentProject)
        CurrentProject->Modified = !saved;
    UpdateMenuState();
    EndMenuCommand();
}

void TMainForm::Projektspeichernunter1Click()
{
    BeginMenuCommand(Command(QStringLiteral("Projektspeichernunter1")), 0);
    // The result is not used; the menu state is updated either way.
    SaveOrCloseProject(false, true, false, true);
    UpdateMenuState();
    // Ended whether or not the save went through: a cancelled save leaves no command running.
    EndMenuCommand();
}

void TMainForm::Projektschliessen1Click()
{
    if (!SaveOrCloseProject(true, CurrentProject && CurrentProject->Modified, true, false))
        return;
    // The tree is rebuilt only after a close that went through.
    RebuildProjectTree();
    UpdateMenuState();
}

void TMainForm::ProjektEigenschaften1Click()
{
    // No Item, so no menu command runs; a new dialog is made each time, and Modified is left to
    // the dialog.
    RunDialogCommand({.Dialog = "TProjectForm"});
}

void TMainForm::HistoryMenu1Click(QAction* item)
{
    if (!item)
        return;
    // A history entry runs as the Open project item's command.
    BeginMenuCommand(Command(QStringLiteral("Projektladen1")), 0);
    const QString file = HistoryFileName(item->text());
    if (!file.isEmpty()) {
        // A file gone since says so through the open.
        if (QFileInfo(file).isFile())
            CurrentFolder = QFileInfo(file).absolutePath();
        OpenProject(file, true, ProjectTypeOfFile(file));
    }
    EndMenuCommand();
}

void TMainForm::Beenden1Click()
{
    // Closes the main window through Qt's normal close path.
    close();
}

// ---- Edit ------------------------------------------------------------------------------------------

void TMainForm::Zuruecksetzen1Click()
{
    // The floating mark is stopped only when StereoMouse is set; the image windows are reset in
    // every case.
    if (StereoMouse)
        StopFloatingMark();
    SetImageWindowsMode(-1, 1);
    if (TImageWindowManager* windows = ImageWindows())
        windows->ResetImageWindows(-1);
}

void TMainForm::Einstellungen1Click()
{
    // Kept, so the options dialog is reused. After runs whatever the result, so the tree and views
    // are redrawn even on cancel.
    RunDialogCommand({.Item = "Einstellungen1", .Dialog = "TOptionsForm1", .Kept = true, .After = [this](QDialog&, int) {
                          UpdateProjectTree();
                          RefreshViews();
                          // The image graphics are drawn again with the new settings.
                          if (TImageWindowManager* windows = ImageWindows())
                              windows->RedrawAllImageWindows();
                          // The 3D window takes them at its next paint, also while the 3D frame is hidden.
                          if (TPhoto3DViewForm1* view = Photo3DViewWindow())
                              view->update();
                      }});
}

// ---- Cameras ---------------------------------------------------------------------------------------

void TMainForm::KameraListe1Click()
{
    // The project is marked only when accepted; the tree is updated either way.
    RunDialogCommand({.Item = "KameraListe1", .Dialog = "TCameraNewForm", .Modifies = true,
                      .After = [this](QDialog&, int) { UpdateProjectTree(); }});
}

void TMainForm::KamerasParameter1Click()
{
    if (!CurrentCamera)
        return;
    // The camera is taken now, so Before and After act on the camera chosen when the command
    // began.
    TCameraRecord* camera = CurrentCamera;
    // The project is marked too: its save writes the edited camera's file, so without the mark Close
    // asked nothing and the edit was lost.
    RunDialogCommand({.Item = "KamerasParameter1", .Dialog = "TEditCameraForm", .Kept = true, .Modifies = true,
                      .Before = [camera](QDialog& dialog) {
                          // Only an editor of the expected type gets the camera; another dialog
                          // runs without it.
                          if (auto* editor = dynamic_cast<TCameraEditor*>(&dialog))
                              editor->SetCamera(camera);
                      },
                      .After = [this, camera](QDialog&, int result) {
                          // The camera is marked with "*" in the tree until it is saved.
                          if (result == QDialog::Accepted && CurrentCamera == camera)
                              camera->Modified = true;
                          RefreshViews();
                          UpdateProjectTree();
                      }});
}

// The tree is updated after the table closes, whatever the result.
void TMainForm::KameraTabelle1Click()
{
    RunDialogCommand({.Item = "KameraTabelle1", .Dialog = "TCameraTableForm",
                      .After = [this](QDialog&, int) { UpdateProjectTree(); }});
}

void TMainForm::KameraBrowser1Click()
{
    // Run as the Images menu's Browser.
    RunDialogCommand({.Item = "Browser1", .Dialog = "TCameraBrowserForm", .After = [this](QDialog& dialog, int result) {
                          // A rejected browser changes nothing, not even the tree.
                          if (result != QDialog::Accepted)
                              return;
                          // Cameras are added only from a chooser; an accepted dialog of another
                          // type still updates the tree.
                          if (const auto* chooser = dynamic_cast<const TCameraFileChooser*>(&dialog)) {
                              AddCameraFilesToProject(chooser->ChosenCameraFiles());
                              if (CurrentProject)
                                  CurrentProject->Modified = true;
                              RefreshViews();
                          }
                          // The browser's own close adds its cameras; without this they never showed in the tree.
                          UpdateProjectTree();
                      }});
}

void TMainForm::Optik1Click()
{
    // A plain modal run with no menu command and no project mark.
    RunDialogCommand({.Dialog = "TOpticsForm"});
}

// ---- Help ------------------------------------------------------------------------------------------

void TMainForm::Hilfefenster1Click()
{
    // Toggles the help frame; nothing happens before the frame and its dock exist.
    TFrame* help = Frame(QStringLiteral("FrameHelp"));
    const QDockWidget* dock = help ? DockOf(help) : nullptr;
    if (!dock)
        return;
    // Showing goes through ShowQuickHelp with topic 2 and the keyword Hilfe; hiding keeps the
    // current topic.
    if (!dock->isHidden())
        ShowFrame(help, false);
    else
        ShowQuickHelp(2, QStringLiteral("Hilfe"));
    RefreshViews();
}

void TMainForm::Handbuch1Click()
{
    // An empty topic opens the manual at its start.
    OpenManualAt(ApplicationSettings.ManualFile, QString());
}

void TMainForm::Homepage1Click()
{
    // Without the browser program of the settings nothing starts; the user is told.
    OpenWebSite();
}

void TMainForm::Fehlermeldungen1Click()
{
    // The same manual, opened at the topic of the error messages.
    OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Hilfe_Fehlermeldungen"));
}

void TMainForm::Assistent1Click()
{
    // Mode 0 for the assistant and 1 for the exercises, given to the exercise view before it
    // prepares.
    runExerciseFrame(0);
}

void TMainForm::Uebungen1Click()
{
    runExerciseFrame(1);
}

// Goes through RunFrameCommand, so a shown exercise frame is hidden whichever of the two items is
// used.
void TMainForm::runExerciseFrame(int mode)
{
    // Both run as the Exercises item's command.
    RunFrameCommand({.Item = "Uebungen1",
                     .Frame = "FrameExercise",
                     .QuickHelpTopic = 23,
                     .QuickHelpKeyword = QStringLiteral("Hilfe_Übungen"),
                     .Prepare = [mode](TFrame& frame) {
                         // Set in Prepare, which runs before PrepareFrame, so the frame prepares
                         // in the chosen mode.
                         if (auto* exercise = dynamic_cast<TExerciseView*>(&frame))
                             exercise->SetExerciseMode(mode);
                     }});
}

void TMainForm::Anmeldung1Click()
{
    BeginMenuCommand(Command(QStringLiteral("Anmeldung1")), 0);
    // The menu state is updated after sign-in, before the command ends, so items that depend on it
    // change at once.
    RunModal(RegistrationForm());
    UpdateMenuState();
    EndMenuCommand();
}

void TMainForm::Ueber1Click()
{
    // Only the about page shows; no menu command runs.
    HelloForm().ShowAbout();
}

void TMainForm::Updates1Click()
{
    // A plain modal run with no menu command.
    RunDialogCommand({.Dialog = "TCheckVersionForm"});
}

// ---- Images and Measure ----------------------------------------------------------------------------

void TMainForm::MessenBildkoordinaten1Click()
{
    // Needs a current image and an image window; value 2 is passed to BeginMenuCommand, and
    // quick-help topic 4 is shown only if the help frame is already shown.
    RunFrameCommand({.Item = "MessenBildkoordinaten1",
                     .Value = 2,
                     .Bits = NeedImage | NeedImageWindow,
                     .HelpKeyword = QStringLiteral("Messen_Bildkoordinaten"),
                     .Frame = "FrameImageMeas",
                     .QuickHelpTopic = 4,
                     .QuickHelpKeyword = QStringLiteral("Messen_Bildkoordinaten")});
}
