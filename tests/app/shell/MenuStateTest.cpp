// The enabling rules over the state record, and the English caption table the menus are built from.

#include <gtest/gtest.h>

#include <QSet>

#include "AppTestSupport.h"
#include "EnglishCaptions.h"
#include "MenuState.h"

namespace {

// A state with exactly the named conditions: P project, F free mode, C no command, W active window,
// Img current image, Pic its picture, N1/N2 one/two images, Obj, Cloud (its point cloud), Objs
// (objects exist), Mod, Cam, WinCam (the window's image has a camera), Clip, Pdf, Vrml, ObjClip,
// ImgClip, OP ("Object point" checked), Pics1/Pics2 point-image pictures, PtImg (point images exist),
// Del (a selected tree node holds something Delete removes).
TMenuState stateOf(const QStringList& tokens)
{
    // Starts from a default TMenuState. Only FreeMode and NoCommand are cleared here, so free mode
    // and no-command hold only when "F" or "C" is listed; every other field keeps whatever
    // TMenuState's default gives it.
    TMenuState s;
    s.FreeMode = false;
    s.NoCommand = false;
    // Tokens apply in order and repeats do no harm. "N1" after "N2" keeps the count at 2 through
    // std::max, and "N2" after "N1" raises it to 2. "OP" is the one token that clears a field
    // instead of setting one.
    for (const QString& t : tokens) {
        if (t == "P") s.ProjectOpen = true;
        else if (t == "F") s.FreeMode = true;
        else if (t == "C") s.NoCommand = true;
        else if (t == "W") s.WindowActive = true;
        else if (t == "Img") s.Image = true;
        else if (t == "Pic") s.ImagePicture = true;
        else if (t == "N1") s.ImageCount = std::max(s.ImageCount, 1);
        else if (t == "N2") s.ImageCount = 2;
        else if (t == "Obj") s.Object = true;
        else if (t == "Cloud") s.ObjectPointCloud = true;
        else if (t == "Objs") s.ObjectsExist = true;
        else if (t == "Mod") s.Model = true;
        else if (t == "Cam") s.Camera = true;
        else if (t == "WinCam") s.WindowImageCamera = true;
        else if (t == "Clip") s.ClipboardBitmap = true;
        else if (t == "Pdf") s.PdfReader = true;
        else if (t == "Vrml") s.VrmlViewer = true;
        else if (t == "ObjClip") s.ObjectClipboard = true;
        else if (t == "ImgClip") s.ImageClipboard = true;
        else if (t == "OP") s.ImagePointChecked = false;
        else if (t == "Pics1") s.PointImagePictures = std::max(s.PointImagePictures, 1);
        else if (t == "Pics2") s.PointImagePictures = 2;
        else if (t == "PtImg") s.SelectionPointImages = true;
        else if (t == "Del") s.TreeSelectionDeletable = true;
        else ADD_FAILURE() << "unknown token " << t.toStdString();
    }
    // An unknown token has already been recorded as a non-fatal failure, so the state is still
    // returned and the test goes on with it.
    return s;
}

// Holds every token except N1, Pics1 and OP. N2 and Pics2 already give the higher counts, and
// without OP, ImagePointChecked keeps its default.
const QStringList everything = {"P", "F", "C", "W", "Img", "Pic", "N2", "Obj", "Cloud", "Objs", "Mod", "Cam", "WinCam",
                                "Clip", "Pdf", "Vrml", "ObjClip", "ImgClip", "Pics2", "PtImg", "Del"};

// Rows marked Minimal are enabled with exactly their conditions and disabled when any one of them
// is taken away (two images become one, two pictures one).
enum Kind { Minimal, Exactly };
// One expectation for one item. A Minimal row also requires the item to turn off when any single
// token is dropped. An Exactly row checks only the state it lists, and may expect the item
// disabled.
struct RuleCase {
    const char* item;
    const char* tokens;
    // The default means a two-field row such as {"Datei1", "C"} is a Minimal row that expects the
    // item enabled.
    Kind kind = Minimal;
    // The expected result for the exact listed state. It is compared with Enabled being Tri::Yes.
    bool enabled = true;
};

// An item may have several rows, and extra conditions can disable it. SimulationBilder1 is enabled
// with "P F", but disabled with "P F N1" and enabled again with "P F N1 Obj". FrameKoordinaten1 is
// enabled with nothing, yet with W it needs both Img and F: "W P F" and "W P Img" are disabled.
// PopupPunktbilderImportieren1 is enabled by "Img" or by "OP Obj", but not by "OP Img".
const RuleCase ruleCases[] = {
    // Menus of the menu bar
    {"Datei1", "C"}, {"Bearbeiten1", "C"}, {"Kameras1", "C"}, {"Bilder1", "C"}, {"Messen1", "C"},
    {"Orientierung1", "C"}, {"Entzerrung1", "C"}, {"Objekte1", "C"}, {"Grafik1", "C"}, {"Simulation1", "C"},
    {"Prozesse1", "C"}, {"Fenster1", "C"}, {"Hilfe1", "C"},
    // Project, Import, Export
    {"NeuesProjekt1", "F"}, {"Projektladen1", "F"},
    {"Projektspeichern1", "P F"}, {"Projektspeichernunter1", "P F"}, {"Projektschliessen1", "P F"},
    {"ProjektEigenschaften1", "P F"}, {"Importieren1", "P F"}, {"Exportieren1", "P F"},
    {"ImportBildkoordinaten1", "P N1 F"}, {"ImportOrientierungen1", "P N1 F"}, {"ExportBildkoordinaten1", "P N1 F"},
    {"ExportOrientierungen1", "P N1 F"},
    {"ImportObjektelemente1", "P F"}, {"ImportProjektHinzufuegen1", "P F"}, {"ImportBilderausProjekt1", "P F"},
    {"ExportierenProjekt1", "P F"},
    {"ImportPunktwolke1", "P F Obj"}, {"ImportVermaschung1", "P F Obj"}, {"ImportPunktkovarinzen1", "P F Obj"},
    {"ExportObjektelemente1", "P Obj"}, {"ExportVRML1", "P Obj"},
    {"ExportPunktwolke1", "P Objs"}, {"ExportDreiecksvermaschung1", "P Objs"},
    // Edit
    {"Zuruecksetzen1", ""}, {"BearbeitenKopieren1", "W P"}, {"Bildgrafikkopieren1", "W P"},
    {"BearbeitenEinfuegen1", "W P Clip"},
    // Cameras
    {"KameraListe1", "P F"}, {"KameraBrowser1", "P F"}, {"KameraTabelle1", "P F"}, {"Optik1", "P F"},
    {"KamerasParameter1", "P F Cam"},
    // Images
    {"Browser1", "P F"}, {"Bildladen1", "P F"}, {"Bilderanlegen1", "P F"}, {"Bilderzeugung1", "P F"},
    {"Bildspeichern1", "Img Pic"},
    {"AlleBilderspeichern1", "P N1 F"}, {"BilderBildkoordinatenLoeschen1", "P N1 F"}, {"BilderFiltern1", "P N1 F"},
    {"Bildzuordnungen1", "P N1 F"}, {"MiniaturbilderErzeugen1", "P N1 F"}, {"Bildverarbeitung1", "P N1 F"},
    {"BildEigenschaften1", "P N1"},
    // Measure
    {"MessenBildkoordinaten1", "W P F"}, {"MessenBildkonturen1", "W P F"}, {"MessenBildmassstab1", "W P F"},
    {"MessenObjektkoordinaten1", "W P F Obj"}, {"MessenPasspunkte1", "W P F Obj"}, {"MessenPunktwolke1", "W P F Obj"},
    {"MessenModellkoordinaten1", "W P F Mod"}, {"InnereOrientierung1", "W P WinCam"},
    {"MessenVorwaertsschnitt1", "P F N2"}, {"MessenStereo1", "Mod F N2"},
    // Orientation
    {"Modelle1", "P F"}, {"Rueckwaertsschnitt1", "P N1 F Obj"}, {"RelativeOrientierung1", "P Mod"},
    {"AbsoluteOrientierung1", "P Mod Obj"}, {"Eingabedaten1", "P F"}, {"Ausgleichung1", "P F"},
    // Rectification
    {"BildzuBild1", "W P Img"}, {"Bildtransformation1", "W P Img"}, {"Bildentzerrung1", "P N1 Obj"},
    {"Transformationen1", "P N1 Obj"}, {"Normalbilder1", "P F N2"}, {"Anaglyphenbild1", "P F N2"},
    {"Verzeichnungsfrei1", "P N1 F"},
    // Objects
    {"Objekteigenschaften1", "P F"}, {"ObjektTransformation3D1", "P F"}, {"ObjektePolygone1", "P Obj"},
    {"ObjekteBerechnungen1", "F Obj"}, {"ObjekteElemente1", "F Obj"}, {"ObjekteUmrechnen1", "F Obj"},
    {"ObjekteFiltern1", "P F"}, {"ObjekteTriangulation1", "Obj"}, {"ObjekteDeformationen1", "Obj"},
    {"ObjektePunktwolkenEinfaerben1", "F Obj Cloud"}, {"ObjekteBildzuObjekt1", "P F N1"},
    {"ObjektePunktbildererzeugen1", "F N1 Obj"},
    // Graphics
    {"Grafik3DViewer1", "P F"}, {"GrafikVRMLViewer1", "P F Vrml"}, {"GrafikVerzeichnungskurven1", "P N1 F"},
    {"GrafikFootprints1", "P N1 F"}, {"GrafikAnalyseneu1", "P F"},
    // Simulation
    {"SimulationBildkoordinaten1", "P N1 F Obj"}, {"Simulation6DOF1", "P N1 F Obj"},
    {"SimulationRueckwaertsschnitt1", "P N1 F Obj"}, {"SimulationEllipsen1", "P N1 F Obj"},
    {"SimulationVorwaertsschnitt1", "P F N2 Obj"}, {"SimulationRauschen1", "P F"},
    {"Simulation3DTransformation1", "P Obj"},
    {"SimulationBilder1", "P F"}, {"SimulationBilder1", "P F N1 Obj", Exactly},
    {"SimulationBilder1", "P F N1", Exactly, false},
    // Processes
    {"ProzesseStapelverarbeitung1", "P F"},
    // Windows; Mouse coordinates: with an active window the image and F, without one always
    {"FrameKoordinaten1", "", Exactly}, {"FrameKoordinaten1", "P Img F", Exactly},
    {"FrameKoordinaten1", "W P Img F", Exactly}, {"FrameKoordinaten1", "W P F", Exactly, false},
    {"FrameKoordinaten1", "W P Img", Exactly, false},
    {"FrameBildeigenschaften1", "P N1"}, {"FrameObjekteigenschaften1", "P Obj"}, {"FramePunktkoordinaten1", "P"},
    {"ZoomFenster1", "W P"}, {"FensterAnordnen1", "W P"}, {"FensterAlleSchliessen1", "W P"},
    {"FrameGrafikFenster1", "P N1 F"},
    // Help
    {"Handbuch1", "Pdf"}, {"Fehlermeldungen1", "Pdf"},
    {"Assistent1", "", Exactly}, {"Assistent1", "P", Exactly, false},
    {"Uebungen1", "", Exactly}, {"Uebungen1", "P", Exactly, false},
    {"Anmeldung1", "", Exactly}, {"Anmeldung1", "P", Exactly, false},
    // Tree popups
    {"PopupNeuesProjekt1", "F"}, {"PopupProjektLaden1", "F"}, {"PopupProjektSchliessen1", "P F"},
    {"PopupProjektEigenschaften", "P"}, {"PopupNeueKamera1", "P"}, {"PopupCameraBrowser1", "P"},
    {"PopupNeuesObjekt1", "P"}, {"PopupNeuesModell1", "P"}, {"PopupBilderladen1", "P"}, {"PopupBilderanlegen1", "P"},
    {"PopupNeuesBild1", "P"},
    {"PopupKameraLoeschen1", "Cam Del"}, {"PopupKameraDuplizieren1", "Cam"}, {"PopupKameraEigenschaften1", "Cam"},
    {"PopupObjektEntfernen1", "Obj Del"}, {"PopupObjektDuplizieren1", "Obj"}, {"PopupObjektKopieren1", "Obj"},
    {"PopupObjektEigenschaften1", "Obj"}, {"PopupObjektEinfuegen1", "ObjClip"},
    {"PopupModellEntfernen1", "Mod Del"}, {"PopupModellDuplizieren1", "Mod"}, {"PopupModellEigenschaften1", "Mod"},
    {"PopupModellBildertauschen1", "Mod"},
    {"PopupBilddateiOeffnen1", "P Img"}, {"PopupLadenundBildfenster1", "P Img"}, {"PopupBitmapLaden1", "P Img"},
    {"PopupBildEntfernen1", "P Img Del"}, {"PopupBildDuplizieren1", "P Img"}, {"PopupBildKopieren1", "P Img"},
    {"PopupBildEigenschaften1", "P Img"}, {"PopupBildStereomodellbilden1", "P Img"},
    {"PopupBitmapErzeugen1", "Img"}, {"PopupBitmapErzeugen1", "Img Pic", Exactly, false},
    {"PopupBitmapEntfernen1", "Img Pic"}, {"PopupBildfenster1", "Img Pic"},
    {"PopupBildEinfuegen1", "ImgClip"}, {"PopupAlleBilderauswaehlen1", "N1"}, {"PopupBilderSortieren1", "N1"},
    {"PopupPunktbilderKopieren1", "Pics1"},
    {"PopupPunktbilderImportieren1", "Img"}, {"PopupPunktbilderImportieren1", "OP Obj"},
    {"PopupPunktbilderImportieren1", "OP Img", Exactly, false}, {"PopupPunktbilderExportieren1", "Img"},
    {"PopupPunktbilderExportieren1", "OP Obj"},
    // Controls
    {"ProjectTreeView", "C"}, {"tbOptions", "C"}, {"ScrollBoxThumbs", "C"}, {"ToolBar2", "C"},
    {"tbLoadProject", "F C"}, {"tbLoadLast", "F C"}, {"tbSaveProject", "P F C"}, {"tbLoadImage", "P F C"},
    {"tbLoadImageToChild", "F N1 C"}, {"tbLoadAllImages", "F N1 C"}, {"tbProperties", "P C"},
    {"tbShowXYCoords", "P C"}, {"tbImageMeas", "W P F C"}, {"tbObjectMeas", "W P F Obj C"},
    {"tb3Dviewer", "P F C"}, {"tbImageProperties", "P N1"},
    {"tbZoom100", "W P Img"}, {"tbZoomFit", "W P Img"}, {"EditZoom", "W P Img"}, {"ZoomSpinButton1", "W P Img"},
    {"PanelZoom", "W P Img"}, {"tbClearGraphics", "W P Img"}, {"sbShowImagePoints", "W P Img"},
    {"sbShowObjectPoints", "W P Img"}, {"tbShowPointNumbers", "W P Img"},
    {"tbPipette", "W P Img C"}, {"tbPencil", "W P Img C"}, {"tbFramePoints", "P"}, {"PanelPointSelection", "P"},
    {"sbShowPointImage", "Img"}, {"sbShowPointImage", "OP Obj"}, {"sbMeasurePointImage", "Img"},
    {"sbMeasurePointImage", "OP Obj"}, {"sbDeletePointImage", "Img PtImg"}, {"sbDeletePointImage", "OP Obj PtImg"},
    {"spNextPointImage", "Img PtImg Pics2"}, {"sbPrevPointImage", "OP Obj PtImg Pics2"},
};

// An item the states do not list counts as disabled. Only Tri::Yes counts as enabled, so both No
// and Keep give false.
bool enabledIn(const TMenuStates& states, const char* item)
{
    const TItemState* state = states.Find(QLatin1String(item));
    return state && state->Enabled == Tri::Yes;
}

// The main menu's items and menus (not the popups) that the rules decide.
QStringList mainMenuRuleItems()
{
    // Collected in caption-table order. The first situation below compares whole lists, so that
    // order is part of what it expects.
    QStringList items;
    const auto states = ComputeMenuStates({});  // Find points into it: it must outlive the loop
    // Whether the rules decide an item is judged from the default state alone: an item whose
    // Enabled is Keep there is left out.
    for (const TCaptionEntry& entry : CaptionTable()) {
        // Only menu and item entries of the caption table qualify; every other kind is skipped.
        if (entry.Kind != CaptionKind::Menu && entry.Kind != CaptionKind::Item)
            continue;
        const TItemState* state = states.Find(QLatin1String(entry.Name));
        // A null state means the rules do not name this caption, so it is skipped as well.
        if (state && state->Enabled != Tri::Keep)
            items << QLatin1String(entry.Name);
    }
    return items;
}

}  // namespace

// Rule rows are checked first, then coverage, visibility and checks, and then four whole-menu
// situations.
TEST(MenuRules, EveryItemFollowsItsRowAndTheFourSituationsHold)
{
    // The rule rows, each with its conditions.
    QSet<QString> covered;
    for (const RuleCase& c : ruleCases) {
        // Labels every failure inside this loop with the row's item and tokens, so a broken row
        // can be found among repeated item names.
        SCOPED_TRACE(std::string(c.item) + " with {" + c.tokens + "}");
        // SkipEmptyParts makes an empty token string give an empty list, that is, a state with no
        // conditions set.
        const QStringList tokens = QString::fromLatin1(c.tokens).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // ASSERT ends the whole test here, so a row naming an item the rules do not know stops
        // every later check.
        ASSERT_NE(MenuRuleIndex(QLatin1String(c.item)), -1);
        covered << QLatin1String(c.item);
        // This runs for every row, Minimal or Exactly, against exactly the listed conditions.
        EXPECT_EQ(enabledIn(ComputeMenuStates(stateOf(tokens)), c.item), c.enabled);
        if (c.kind != Minimal)
            continue;
        // Drops each token in turn from the full list. For MessenVorwaertsschnitt1 with "P F N2",
        // it tries "F N2", "P N2" and "P F N1", and each must leave the item disabled.
        for (const QString& token : tokens) {
            QStringList fewer = tokens;
            // removeOne removes only the first match, so a row that repeats a token would still
            // hold one copy.
            fewer.removeOne(token);
            // Dropping N2 lowers the count to one image rather than zero; dropping N1 itself
            // leaves zero.
            if (token == "N2") fewer << "N1";
            if (token == "Pics2") fewer << "Pics1";
            EXPECT_FALSE(enabledIn(ComputeMenuStates(stateOf(fewer)), c.item)) << "without " << token.toStdString();
        }
    }
    // Any rule name that is decided in the default state and appears in no row is reported as a
    // failure. Names whose Enabled is Keep need no row.
    for (const char* name : MenuRuleNames())
        if (!covered.contains(QLatin1String(name)) && ComputeMenuStates({}).Find(QLatin1String(name))->Enabled != Tri::Keep)
            ADD_FAILURE() << name << " has no row";

    // Visible exactly when enabled; Updates always visible; the window items' checks.
    for (const QStringList& tokens : {QStringList{}, everything, QStringList{"C"}}) {
        // Three states are checked: nothing set, everything set, and only no-command.
        const TMenuStates states = ComputeMenuStates(stateOf(tokens));
        // For these items, hiding follows disabling, so a disabled one never shows.
        for (const char* item : {"Prozesse1", "MessenPunktwolke1", "SimulationEllipsen1", "SimulationBilder1", "Anmeldung1"})
            EXPECT_EQ(states.Find(QLatin1String(item))->Visible, states.Find(QLatin1String(item))->Enabled) << item;
        EXPECT_EQ(states.Find(QStringLiteral("Updates1"))->Visible, Tri::Yes);
        // The rules show Updates1 but leave its enabled state to other code.
        EXPECT_EQ(states.Find(QStringLiteral("Updates1"))->Enabled, Tri::Keep);
    }
    // A default state with only OverviewVisible set. It checks that the window items' check marks
    // follow that flag.
    TMenuState shown;
    shown.OverviewVisible = true;
    EXPECT_EQ(ComputeMenuStates(shown).Find(QStringLiteral("FensterUebersichtsbilder1"))->Checked, Tri::Yes);
    EXPECT_EQ(ComputeMenuStates(shown).Find(QStringLiteral("FensterDiagramm1"))->Checked, Tri::No);
    // FensterDiagramm1 receives a check state but no enabled state from the rules.
    EXPECT_EQ(ComputeMenuStates(shown).Find(QStringLiteral("FensterDiagramm1"))->Enabled, Tri::Keep);
    // An index of -1 is how a name outside the rule table shows; such an item is left untouched.
    EXPECT_EQ(MenuRuleIndex(QStringLiteral("Kontrastregler1")), -1) << "not in the table: keeps its state";

    // 1. No project open: of the main menu only the menus, New, Open, Reset, Mouse coordinates,
    // Assistant, Exercises, the sign-in and, with a PDF reader, the manual items are enabled.
    for (const bool pdf : {false, true}) {
        // Free mode and no command, but no project. The same run is made with and without a PDF
        // reader.
        QStringList tokens{"F", "C"};
        if (pdf)
            tokens << "Pdf";
        const TMenuStates states = ComputeMenuStates(stateOf(tokens));
        QStringList enabled;
        for (const QString& item : mainMenuRuleItems())
            if (enabledIn(states, item.toLatin1().constData()))
                enabled << item;
        // Listed in caption-table order because the comparison is list-wise. The PDF items fall
        // between Hilfe1 and Assistent1.
        QStringList expected{"Datei1", "NeuesProjekt1", "Projektladen1", "Bearbeiten1", "Zuruecksetzen1", "Kameras1",
                             "Bilder1", "Messen1", "Orientierung1", "Entzerrung1", "Objekte1", "Grafik1",
                             "Simulation1", "Prozesse1", "Fenster1", "FrameKoordinaten1", "Hilfe1"};
        if (pdf)
            expected << "Handbuch1" << "Fehlermeldungen1";
        expected << "Assistent1" << "Uebungen1" << "Anmeldung1";
        EXPECT_EQ(enabled, expected) << pdf;
        // Tree popups that need a project stay off when none is open, even though they are not in
        // the main-menu list.
        for (const char* popup : {"PopupProjektEigenschaften", "PopupNeueKamera1", "PopupNeuesBild1", "PopupProjektSchliessen1"})
            EXPECT_FALSE(enabledIn(states, popup)) << popup;
    }
    // 2. An active window in a measuring mode: New, Open and everything needing F are disabled,
    // even with a project open.
    {
        QStringList tokens = everything;
        // Removing F models a measuring mode while every other condition holds.
        tokens.removeOne("F");
        const TMenuStates states = ComputeMenuStates(stateOf(tokens));
        // Every Minimal row whose tokens include F must come out disabled here. Exactly rows are
        // skipped, because they do not claim that each of their tokens is required.
        for (const RuleCase& c : ruleCases)
            if (c.kind == Minimal && QString::fromLatin1(c.tokens).split(QLatin1Char(' ')).contains("F"))
                EXPECT_FALSE(enabledIn(states, c.item)) << c.item;
        EXPECT_FALSE(enabledIn(states, "NeuesProjekt1"));
        EXPECT_FALSE(enabledIn(states, "Projektladen1"));
        // Its row is "P Mod", so losing F must not affect it. This shows the F check is not
        // disabling everything.
        EXPECT_TRUE(enabledIn(states, "RelativeOrientierung1")) << "needs no F";
    }
    // 3. While a command runs: the thirteen menus, the tree and the image tool bar are unavailable,
    // and Processes is hidden.
    {
        QStringList tokens = everything;
        // Without C a command is running, while everything else holds.
        tokens.removeOne("C");
        const TMenuStates states = ComputeMenuStates(stateOf(tokens));
        for (const char* item : {"Datei1", "Bearbeiten1", "Kameras1", "Bilder1", "Messen1", "Orientierung1", "Entzerrung1",
                                 "Objekte1", "Grafik1", "Simulation1", "Prozesse1", "Fenster1", "Hilfe1",
                                 "ProjectTreeView", "ToolBar2"})
            EXPECT_FALSE(enabledIn(states, item)) << item;
        // Prozesse1 is disabled and also hidden, matching the visible-when-enabled rule checked
        // above.
        EXPECT_EQ(states.Find(QStringLiteral("Prozesse1"))->Visible, Tri::No);
    }
    // 4. A project with two images and a current object, no image window active.
    {
        // No W is listed, so items that need an active window must stay off even though two images
        // and an object are present.
        const TMenuStates states = ComputeMenuStates(stateOf({"P", "F", "C", "N2", "Obj", "Objs"}));
        for (const char* item : {"MessenVorwaertsschnitt1", "Normalbilder1", "Anaglyphenbild1", "SimulationVorwaertsschnitt1"})
            EXPECT_TRUE(enabledIn(states, item)) << item;
        // Its row needs W, so it is off in this state.
        EXPECT_FALSE(enabledIn(states, "MessenBildkoordinaten1"));
    }
}

// Checks that the caption table covers the rule names, keeps the menu order and texts, and has
// unique names.
TEST(EnglishCaptions, TheTableNamesEveryDecidedItemAndKeepsTheDesignTexts)
{
    // Every name the rules decide is an item of the caption table, or one of the window's panels.
    const QStringList panels{"ProjectTreeView", "ToolBar2", "PanelZoom", "spNextPointImage", "sbPrevPointImage"};
    for (const char* name : MenuRuleNames())
        EXPECT_TRUE(FindCaption(QLatin1String(name)) || panels.contains(QLatin1String(name))) << name;

    // The thirteen menus in display order.
    QStringList menus;
    // Main-menu entries are taken in table order, which must be display order for the list
    // comparison.
    for (const TCaptionEntry& entry : CaptionTable())
        if (entry.Kind == CaptionKind::Menu && entry.Parent == QLatin1String("MainMenu1"))
            menus << EnglishCaption(QLatin1String(entry.Name));
    EXPECT_EQ(menus, (QStringList{"&Project", "&Edit", "C&ameras", "&Images", "&Measure", "&Orientation",
                                  "&Rectification", "O&bjects", "&Graphics", "&Simulation", "Pro&cesses", "&Windows",
                                  "&Help"}));

    // Compared character for character, so the table must keep these texts verbatim, including
    // words left untranslated.
    const std::pair<const char*, const char*> texts[] = {
        {"MainForm", "Tevo"},
        {"Ueber1", "about &Tevo"},
        {"Projektspeichernunter1", "Save project &as ..."},
        {"MessenStereo1", "Stereo"},
        {"PopupCameraBrowser1", "Browser"},
        {"SchalterHilfe1", "Hilfe"},
        {"PopupPunktbilderExportieren1", "Exportieren"},
        {"HistoryMenu1", "&1:"},
        {"N51", "5:"},
        {"OpenDialog1", "Open file"},
        {"tbOptions", "Programm options"},
        {"sbDeletePointImage", "Bild löschen"},
        {"TabSheetThumbs", "Overview images"},
    };
    // fromUtf8 is needed because one expected text has a non-ASCII letter.
    for (const auto& [name, text] : texts)
        EXPECT_EQ(EnglishCaption(QLatin1String(name)), QString::fromUtf8(text)) << name;
    // A separator and an unknown name both give a null string, not merely an empty one.
    EXPECT_TRUE(EnglishCaption(QStringLiteral("N91")).isNull()) << "a separator has no text";
    EXPECT_TRUE(EnglishCaption(QStringLiteral("NoSuchItem")).isNull());

    // Popup pairs read alike.
    const std::pair<const char*, const char*> pairs[] = {
        {"PopupNeuesProjekt1", "NeuesProjekt1"},         {"PopupProjektLaden1", "Projektladen1"},
        {"PopupProjektSchliessen1", "Projektschliessen1"}, {"PopupProjektEigenschaften", "PopupBildEigenschaften1"},
        {"PopupObjektEigenschaften1", "PopupBildEigenschaften1"},
        {"PopupModellEigenschaften1", "PopupBildEigenschaften1"}, {"PopupKameraLoeschen1", "PopupBildEntfernen1"},
        {"PopupObjektEntfernen1", "PopupBildEntfernen1"},       {"PopupModellEntfernen1", "PopupBildEntfernen1"},
        {"PopupKameraDuplizieren1", "PopupBildDuplizieren1"},   {"PopupObjektDuplizieren1", "PopupBildDuplizieren1"},
        {"PopupModellDuplizieren1", "PopupBildDuplizieren1"},   {"PopupNeuesObjekt1", "PopupNeuesBild1"},
        {"PopupNeuesModell1", "PopupNeuesBild1"},
    };
    for (const auto& [popup, item] : pairs) {
        // Without this guard, two missing captions would compare equal as null strings and the
        // pair would pass.
        EXPECT_FALSE(EnglishCaption(QLatin1String(popup)).isEmpty()) << popup;
        EXPECT_EQ(EnglishCaption(QLatin1String(popup)), EnglishCaption(QLatin1String(item))) << popup;
    }
    // Pins the actual text, so a pair cannot match by both being wrong the same way.
    EXPECT_EQ(EnglishCaption(QStringLiteral("PopupProjektLaden1")), QStringLiteral("&Open project"));
    EXPECT_EQ(EnglishCaption(QStringLiteral("PopupKameraLoeschen1")), QStringLiteral("&Delete"));

    // Names are unique.
    QSet<QString> names;
    for (const TCaptionEntry& entry : CaptionTable()) {
        // Checked before inserting, so each repeat of a name after the first is reported with that
        // name.
        EXPECT_FALSE(names.contains(QLatin1String(entry.Name))) << entry.Name;
        names.insert(QLatin1String(entry.Name));
    }
}
