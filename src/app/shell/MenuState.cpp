/*
 * Turns the main window's state record into an enabled, visible and checked decision for each
 * object name. conditions() first folds the record into the short flags the rules are written in.
 * ComputeMenuStates then walks the fixed rules table once and calls each row's predicates on those
 * flags. The result array uses the table's own indices, so MenuRuleNames, MenuRuleIndex and
 * TMenuStates::Find all share one ordering. A row without a predicate yields Keep, which leaves
 * the item as the caller last set it. The status tips and the measuring-mode test are small side
 * functions read by the same caller.
 */
#include "MenuState.h"

#include <QHash>

namespace {

// The conditions as the rules name them.
struct C {
    // These are derived flags rather than plain copies: W and B already include the open project
    // and the active window, so a rule tests one flag instead of repeating the conjunction.
    bool P, F, Cmd, W, B, Img, Pic, Obj, Cloud, Objs, Mod, Cam, WinCam, Clip, Pdf, Vrml, ObjClip, ImgClip;
    bool Overview, Diagram, PointSel, PointImages, Del;
    // These stay counts because rules compare them: N > 0 for image-wide commands, N > 1 for
    // commands that need two images, and Pictures > 1 for stepping between point pictures.
    int N, Pictures;
};

// Reads the record once per computation. The rules only ever see these flags, so a new condition
// must be added both here and to C before any rule can use it.
C conditions(const TMenuState& s)
{
    C c{};
    c.P = s.ProjectOpen;
    c.F = s.FreeMode;
    c.Cmd = s.NoCommand;
    // With WindowActive true but ProjectOpen false, W is false, so every window-bound rule stays
    // off while no project is open.
    c.W = s.WindowActive && s.ProjectOpen;
    c.Img = s.Image;
    // B builds on W, so it also needs an open project; an Image flag alone, with no active window,
    // leaves every B rule disabled.
    c.B = c.W && s.Image;
    // Pic and Cloud need the current image or object itself, so a stale ImagePicture or
    // ObjectPointCloud flag with no current item still gives false.
    c.Pic = s.Image && s.ImagePicture;
    c.N = s.ImageCount;
    c.Obj = s.Object;
    c.Cloud = s.Object && s.ObjectPointCloud;
    c.Objs = s.ObjectsExist;
    c.Mod = s.Model;
    c.Cam = s.Camera;
    // WinCam again requires W, so a camera on a window's image counts only while a project is open
    // and that window is active.
    c.WinCam = c.W && s.WindowImageCamera;
    c.Clip = s.ClipboardBitmap;
    c.Pdf = s.PdfReader;
    c.Vrml = s.VrmlViewer;
    c.ObjClip = s.ObjectClipboard;
    c.ImgClip = s.ImageClipboard;
    c.Overview = s.OverviewVisible;
    c.Diagram = s.DiagramVisible;
    // The point selection's subject: the current image for image points, else the current object.
    c.PointSel = s.ImagePointChecked ? s.Image : s.Object;
    // PointImages is false whenever the point selection has no subject, even if
    // SelectionPointImages is set, so the delete and step buttons below stay off.
    c.PointImages = c.PointSel && s.SelectionPointImages;
    c.Pictures = s.PointImagePictures;
    c.Del = s.TreeSelectionDeletable;
    return c;
}

using Condition = bool (*)(const C&);
// Keep leaves visibility alone. AsEnabled copies the computed Enabled, so an item that is disabled
// also disappears. Always forces the item visible whatever its enabled state.
enum class Shown : std::uint8_t { Keep, AsEnabled, Always };

// One table row holds the object name, the enabled predicate, the visibility mode and an optional
// checked predicate. Defaults let most rows give only the name and Enabled.
struct Rule {
    const char* Name;
    Condition Enabled;  // nil: the enabled state is kept
    Shown Visible = Shown::Keep;
    // A null Checked yields Keep, so only rows that give this predicate ever touch the checked
    // state.
    Condition Checked = nullptr;
};

// These are shared predicates named after the flags they join, for example pnf is P && N > 0 && F.
// Rows that need a one-off combination use a captureless lambda, which converts to the same
// Condition pointer.
bool always(const C&) { return true; }
bool cmd(const C& c) { return c.Cmd; }
bool f(const C& c) { return c.F; }
bool p(const C& c) { return c.P; }
bool pf(const C& c) { return c.P && c.F; }
// With a project open, free mode and ImageCount 0, pnf is false, so the image-wide commands stay
// grey until the first image exists.
bool pnf(const C& c) { return c.P && c.N > 0 && c.F; }
bool pfObj(const C& c) { return c.P && c.F && c.Obj; }
bool pObj(const C& c) { return c.P && c.Obj; }
bool w(const C& c) { return c.W; }
bool wf(const C& c) { return c.W && c.F; }
bool wfObj(const C& c) { return c.W && c.F && c.Obj; }
// N > 1 means at least two images; with exactly one image these commands stay disabled.
bool pfN2(const C& c) { return c.P && c.F && c.N > 1; }
bool pnfObj(const C& c) { return c.P && c.N > 0 && c.F && c.Obj; }
bool b(const C& c) { return c.B; }
bool fObj(const C& c) { return c.F && c.Obj; }
bool obj(const C& c) { return c.Obj; }
bool pImg(const C& c) { return c.P && c.Img; }
bool mod(const C& c) { return c.Mod; }
bool cam(const C& c) { return c.Cam; }
bool pointSel(const C& c) { return c.PointSel; }

// Row order is the index order used by MenuRuleNames, MenuRuleIndex and the result array.
// Inserting or removing a row shifts every later index and must be matched in MenuRuleCount. A row
// with a null Enabled never changes that item's enabled state.
const Rule rules[] = {
    // The thirteen menus of the menu bar; Processes is hidden while it is disabled.
    {"Datei1", cmd}, {"Bearbeiten1", cmd}, {"Kameras1", cmd}, {"Bilder1", cmd}, {"Messen1", cmd},
    {"Orientierung1", cmd}, {"Entzerrung1", cmd}, {"Objekte1", cmd}, {"Grafik1", cmd}, {"Simulation1", cmd},
    {"Prozesse1", cmd, Shown::AsEnabled}, {"Fenster1", cmd}, {"Hilfe1", cmd},
    // Project
    {"NeuesProjekt1", f}, {"Projektladen1", f},
    {"Projektspeichern1", pf}, {"Projektspeichernunter1", pf}, {"Projektschliessen1", pf},
    {"ProjektEigenschaften1", pf}, {"Importieren1", pf}, {"Exportieren1", pf},
    {"ImportBildkoordinaten1", pnf}, {"ImportOrientierungen1", pnf}, {"ExportBildkoordinaten1", pnf},
    {"ExportOrientierungen1", pnf},
    {"ImportObjektelemente1", pf}, {"ImportProjektHinzufuegen1", pf}, {"ImportBilderausProjekt1", pf},
    {"ExportierenProjekt1", pf},
    {"ImportPunktwolke1", pfObj}, {"ImportVermaschung1", pfObj}, {"ImportPunktkovarinzen1", pfObj},
    {"ExportObjektelemente1", pObj}, {"ExportVRML1", pObj},
    {"ExportPunktwolke1", [](const C& c) { return c.P && c.Objs; }},
    {"ExportDreiecksvermaschung1", [](const C& c) { return c.P && c.Objs; }},
    // Edit
    {"Zuruecksetzen1", always}, {"BearbeitenKopieren1", w}, {"Bildgrafikkopieren1", w},
    {"BearbeitenEinfuegen1", [](const C& c) { return c.W && c.Clip; }},
    // Cameras
    {"KameraListe1", pf}, {"KameraBrowser1", pf}, {"KameraTabelle1", pf}, {"Optik1", pf},
    {"KamerasParameter1", [](const C& c) { return c.P && c.F && c.Cam; }},
    // Images
    {"Browser1", pf}, {"Bildladen1", pf}, {"Bilderanlegen1", pf}, {"Bilderzeugung1", pf},
    {"Bildspeichern1", [](const C& c) { return c.Pic; }},
    {"AlleBilderspeichern1", pnf}, {"BilderBildkoordinatenLoeschen1", pnf}, {"BilderFiltern1", pnf},
    {"Bildzuordnungen1", pnf}, {"MiniaturbilderErzeugen1", pnf}, {"Bildverarbeitung1", pnf},
    {"BildEigenschaften1", [](const C& c) { return c.P && c.N > 0; }},
    // Measure
    {"MessenBildkoordinaten1", wf}, {"MessenBildkonturen1", wf}, {"MessenBildmassstab1", wf},
    {"MessenObjektkoordinaten1", wfObj}, {"MessenPasspunkte1", wfObj}, {"MessenPunktwolke1", wfObj, Shown::AsEnabled},
    {"MessenModellkoordinaten1", [](const C& c) { return c.W && c.F && c.Mod; }},
    {"InnereOrientierung1", [](const C& c) { return c.WinCam; }},
    {"MessenVorwaertsschnitt1", pfN2},
    {"MessenStereo1", [](const C& c) { return c.Mod && c.F && c.N > 1; }},
    // Orientation
    {"Modelle1", pf}, {"Rueckwaertsschnitt1", pnfObj},
    {"RelativeOrientierung1", [](const C& c) { return c.P && c.Mod; }},
    {"AbsoluteOrientierung1", [](const C& c) { return c.P && c.Mod && c.Obj; }},
    {"Eingabedaten1", pf}, {"Ausgleichung1", pf},
    // Rectification
    {"BildzuBild1", b}, {"Bildtransformation1", b},
    {"Bildentzerrung1", [](const C& c) { return c.P && c.N > 0 && c.Obj; }},
    {"Transformationen1", [](const C& c) { return c.P && c.N > 0 && c.Obj; }},
    {"Normalbilder1", pfN2}, {"Anaglyphenbild1", pfN2}, {"Verzeichnungsfrei1", pnf},
    // Objects
    {"Objekteigenschaften1", pf}, {"ObjektTransformation3D1", pf}, {"ObjektePolygone1", pObj},
    {"ObjekteBerechnungen1", fObj}, {"ObjekteElemente1", fObj}, {"ObjekteUmrechnen1", fObj},
    {"ObjekteFiltern1", pf}, {"ObjekteTriangulation1", obj}, {"ObjekteDeformationen1", obj},
    {"ObjektePunktwolkenEinfaerben1", [](const C& c) { return c.F && c.Cloud; }},
    {"ObjekteBildzuObjekt1", [](const C& c) { return c.P && c.F && c.N > 0; }},
    {"ObjektePunktbildererzeugen1", [](const C& c) { return c.F && c.N > 0 && c.Obj; }},
    // Graphics
    {"Grafik3DViewer1", pf}, {"GrafikVRMLViewer1", [](const C& c) { return c.P && c.F && c.Vrml; }},
    {"GrafikVerzeichnungskurven1", pnf}, {"GrafikFootprints1", pnf}, {"GrafikAnalyseneu1", pf},
    // Simulation
    {"SimulationBildkoordinaten1", pnfObj}, {"Simulation6DOF1", pnfObj}, {"SimulationRueckwaertsschnitt1", pnfObj},
    {"SimulationEllipsen1", pnfObj, Shown::AsEnabled},
    {"SimulationVorwaertsschnitt1", [](const C& c) { return c.P && c.F && c.N > 1 && c.Obj; }},
    {"SimulationRauschen1", pf}, {"Simulation3DTransformation1", pObj},
    {"SimulationBilder1", [](const C& c) { return c.P && c.F && (c.N == 0 || c.Obj); }, Shown::AsEnabled},
    // Processes
    {"ProzesseStapelverarbeitung1", pf},
    // Windows
    {"FrameKoordinaten1", [](const C& c) { return c.W ? c.B && c.F : true; }},
    {"FrameBildeigenschaften1", [](const C& c) { return c.P && c.N > 0; }}, {"FrameObjekteigenschaften1", pObj},
    {"FramePunktkoordinaten1", p}, {"ZoomFenster1", w}, {"FensterAnordnen1", w}, {"FensterAlleSchliessen1", w},
    {"FrameGrafikFenster1", pnf},
    {"FensterUebersichtsbilder1", nullptr, Shown::Keep, [](const C& c) { return c.Overview; }},
    {"FensterDiagramm1", nullptr, Shown::Keep, [](const C& c) { return c.Diagram; }},
    // Help
    {"Handbuch1", [](const C& c) { return c.Pdf; }}, {"Fehlermeldungen1", [](const C& c) { return c.Pdf; }},
    {"Assistent1", [](const C& c) { return !c.P; }}, {"Uebungen1", [](const C& c) { return !c.P; }},
    {"Anmeldung1", [](const C& c) { return !c.P; }, Shown::AsEnabled},
    {"Updates1", nullptr, Shown::Always},
    // Project tree popups
    {"PopupNeuesProjekt1", f}, {"PopupProjektLaden1", f}, {"PopupProjektSchliessen1", pf},
    {"PopupProjektEigenschaften", p}, {"PopupNeueKamera1", p}, {"PopupCameraBrowser1", p}, {"PopupNeuesObjekt1", p},
    {"PopupNeuesModell1", p}, {"PopupBilderladen1", p}, {"PopupBilderanlegen1", p}, {"PopupNeuesBild1", p},
    // Mends a Delete enabled on a group node, where it removes nothing yet marks the project changed.
    {"PopupKameraLoeschen1", [](const C& c) { return c.Cam && c.Del; }}, {"PopupKameraDuplizieren1", cam}, {"PopupKameraEigenschaften1", cam},
    {"PopupObjektEntfernen1", [](const C& c) { return c.Obj && c.Del; }}, {"PopupObjektDuplizieren1", obj}, {"PopupObjektKopieren1", obj},
    {"PopupObjektEigenschaften1", obj},
    {"PopupObjektEinfuegen1", [](const C& c) { return c.ObjClip; }},
    {"PopupModellEntfernen1", [](const C& c) { return c.Mod && c.Del; }}, {"PopupModellDuplizieren1", mod}, {"PopupModellEigenschaften1", mod},
    {"PopupModellBildertauschen1", mod},
    {"PopupBilddateiOeffnen1", pImg}, {"PopupLadenundBildfenster1", pImg}, {"PopupBitmapLaden1", pImg},
    {"PopupBildEntfernen1", [](const C& c) { return pImg(c) && c.Del; }},
    {"PopupBildDuplizieren1", pImg}, {"PopupBildKopieren1", pImg},
    {"PopupBildEigenschaften1", pImg}, {"PopupBildStereomodellbilden1", pImg},
    {"PopupBitmapErzeugen1", [](const C& c) { return c.Img && !c.Pic; }},
    {"PopupBitmapEntfernen1", [](const C& c) { return c.Pic; }}, {"PopupBildfenster1", [](const C& c) { return c.Pic; }},
    {"PopupBildEinfuegen1", [](const C& c) { return c.ImgClip; }},
    {"PopupAlleBilderauswaehlen1", [](const C& c) { return c.N > 0; }},
    {"PopupBilderSortieren1", [](const C& c) { return c.N > 0; }},
    {"PopupPunktbilderKopieren1", [](const C& c) { return c.Pictures >= 1; }},
    {"PopupPunktbilderImportieren1", pointSel}, {"PopupPunktbilderExportieren1", pointSel},
    // Controls of the main window
    {"ProjectTreeView", cmd}, {"tbOptions", cmd}, {"ScrollBoxThumbs", cmd}, {"ToolBar2", cmd},
    {"tbLoadProject", [](const C& c) { return c.F && c.Cmd; }}, {"tbLoadLast", [](const C& c) { return c.F && c.Cmd; }},
    {"tbSaveProject", [](const C& c) { return pf(c) && c.Cmd; }},
    {"tbLoadImage", [](const C& c) { return pf(c) && c.Cmd; }},
    {"tbLoadImageToChild", [](const C& c) { return c.F && c.N > 0 && c.Cmd; }},
    {"tbLoadAllImages", [](const C& c) { return c.F && c.N > 0 && c.Cmd; }},
    {"tbProperties", [](const C& c) { return c.P && c.Cmd; }}, {"tbShowXYCoords", [](const C& c) { return c.P && c.Cmd; }},
    {"tbImageMeas", [](const C& c) { return wf(c) && c.Cmd; }},
    {"tbObjectMeas", [](const C& c) { return wfObj(c) && c.Cmd; }},
    {"tb3Dviewer", [](const C& c) { return pf(c) && c.Cmd; }},
    {"tbImageProperties", [](const C& c) { return c.P && c.N > 0; }},
    {"tbZoom100", b}, {"tbZoomFit", b}, {"EditZoom", b}, {"ZoomSpinButton1", b}, {"PanelZoom", b},
    {"tbClearGraphics", b}, {"sbShowImagePoints", b}, {"sbShowObjectPoints", b}, {"tbShowPointNumbers", b},
    {"tbPipette", [](const C& c) { return c.B && c.Cmd; }}, {"tbPencil", [](const C& c) { return c.B && c.Cmd; }},
    {"tbFramePoints", p}, {"PanelPointSelection", p},
    {"sbShowPointImage", pointSel}, {"sbMeasurePointImage", pointSel},
    {"sbDeletePointImage", [](const C& c) { return c.PointImages; }},
    {"spNextPointImage", [](const C& c) { return c.PointImages && c.Pictures > 1; }},
    {"sbPrevPointImage", [](const C& c) { return c.PointImages && c.Pictures > 1; }},
};
// Breaks the build when a row is added or removed without changing MenuRuleCount, which sizes
// every array indexed by rule position.
static_assert(std::size(rules) == MenuRuleCount, "MenuRuleCount counts the rules");

// Copies the names in table order, so names[i] belongs to Items[i] of any computed TMenuStates.
std::array<const char*, MenuRuleCount> ruleNames()
{
    std::array<const char*, MenuRuleCount> names{};
    for (int i = 0; i < MenuRuleCount; ++i)
        names[static_cast<size_t>(i)] = rules[i].Name;
    return names;
}

// Maps only computed answers. Keep never comes from here; it comes only from a row that lacks the
// predicate.
Tri tri(bool value)
{
    return value ? Tri::Yes : Tri::No;
}

}  // namespace

// The array is built on the first call and then reused; later calls return the same reference.
const std::array<const char*, MenuRuleCount>& MenuRuleNames()
{
    static const std::array<const char*, MenuRuleCount> names = ruleNames();
    return names;
}

// Builds a name-to-index hash once on the first call, so later lookups cost one hash probe.
// Matching is exact, including case.
int MenuRuleIndex(const QString& name)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < MenuRuleCount; ++i)
            h.insert(QLatin1String(rules[i].Name), i);
        return h;
    }();
    return index.value(name, -1);
}

const TItemState* TMenuStates::Find(const QString& name) const
{
    const int i = MenuRuleIndex(name);
    // The pointer refers into this object's Items, so it stays valid only as long as this
    // TMenuStates lives.
    return i < 0 ? nullptr : &Items[static_cast<size_t>(i)];
}

// For example, with NoCommand false every menu-bar row that uses cmd gets Enabled No, and
// Prozesse1, marked AsEnabled, also gets Visible No. With NoCommand true both become Yes.
TMenuStates ComputeMenuStates(const TMenuState& state)
{
    const C c = conditions(state);
    TMenuStates result;
    for (int i = 0; i < MenuRuleCount; ++i) {
        const Rule& rule = rules[i];
        TItemState& item = result.Items[static_cast<size_t>(i)];
        // Rows without an enabled predicate, such as FensterUebersichtsbilder1 and Updates1, keep
        // whatever enabled state the item already has.
        item.Enabled = rule.Enabled ? tri(rule.Enabled(c)) : Tri::Keep;
        switch (rule.Visible) {
        case Shown::Keep: item.Visible = Tri::Keep; break;
        // This copies the Tri just computed, so Enabled must be filled in before the visibility
        // switch runs.
        case Shown::AsEnabled: item.Visible = item.Enabled; break;
        case Shown::Always: item.Visible = Tri::Yes; break;
        }
        item.Checked = rule.Checked ? tri(rule.Checked(c)) : Tri::Keep;
    }
    return result;
}

// Only the names listed in MenuItemsWithStatusTip get text. The text depends on ProjectOpen,
// matching the !P rules that grey both items while a project is open.
QString MenuItemStatusTip(const QString& name, const TMenuState& state)
{
    // Both start a project of their own, so they wait until the open one is closed.
    if (name == QLatin1String("Uebungen1"))
        return state.ProjectOpen
                   ? QStringLiteral("Close the project first (Project > Close project): the exercises start a "
                                    "project of their own")
                   : QStringLiteral("Lessons on the example projects, each with a worksheet and its process steps");
    if (name == QLatin1String("Assistent1"))
        return state.ProjectOpen
                   ? QStringLiteral("Close the project first (Project > Close project): the assistant's tasks start "
                                    "a project of their own")
                   : QStringLiteral("The usual order of commands for everyday tasks, step by step");
    return {};
}

// Any other mode value, including one not listed here, counts as not free, which turns off every
// rule that needs F.
bool IsFreeMeasureMode(int mode)
{
    // Nothing, SelectRectangle and ImageMagnifying leave the menus free.
    return mode == 0 || mode == 1 || mode == 3 || mode == 11;
}
