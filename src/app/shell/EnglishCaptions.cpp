/*
 * Holds a fixed table of English captions keyed by object name and applies it to a live widget
 * tree. The table is indexed once into a hash for name lookup. EnglishCaption follows SameAs links
 * from an entry without text to the entry that supplies one. SetEnglishCaptions walks the table in
 * order, resolves each text that way and routes it by kind: to the window title, an action's text,
 * an action's or widget's tool tip, or a label, button, group box or tab text. Rows of the
 * remaining kinds are visited but assign nothing.
 */
#include "EnglishCaptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

namespace {

// Each row is Name, Parent, Text, Kind and an optional SameAs. Names serve as keys for byName and
// for objectName lookups under the window, so they must match exactly, including case. Text is
// decoded as UTF-8 and may carry '&' accelerator marks, which Qt shows as underlined shortcut
// letters. A row with null Text and a SameAs borrows the text of the named row; that row must
// exist, or the result is a null string. Row order is the order CaptionTable hands out and
// SetEnglishCaptions applies.
const TCaptionEntry captions[] = {
    {"MainForm", nullptr, "Tevo", CaptionKind::Window},
    {"Datei1", "MainMenu1", "&Project", CaptionKind::Menu},
    {"NeuesProjekt1", "Datei1", "&New project", CaptionKind::Item},
    {"Projektvorschau1", "Datei1", "Preview project", CaptionKind::Item},
    {"Projektladen1", "Datei1", "&Open project", CaptionKind::Item},
    {"Projektspeichern1", "Datei1", "&Save project", CaptionKind::Item},
    {"Projektspeichernunter1", "Datei1", "Save project &as ...", CaptionKind::Item},
    {"Projektschliessen1", "Datei1", "&Close project", CaptionKind::Item},
    {"ProjektEigenschaften1", "Datei1", "&Properties", CaptionKind::Item},
    {"N1", "Datei1", nullptr, CaptionKind::Separator},
    {"Importieren1", "Datei1", "&Import", CaptionKind::Menu},
    {"ImportBildkoordinaten1", "Importieren1", "&Image coordinates", CaptionKind::Item},
    {"ImportOrientierungen1", "Importieren1", "O&rientations", CaptionKind::Item},
    {"ImportObjektelemente1", "Importieren1", "&Object elements", CaptionKind::Item},
    {"ImportPunktwolke1", "Importieren1", "&Point cloud", CaptionKind::Item},
    {"ImportVermaschung1", "Importieren1", "&Triangular mesh", CaptionKind::Item},
    {"ImportProjektHinzufuegen1", "Importieren1", "&Add project", CaptionKind::Item},
    {"ImportBilderausProjekt1", "Importieren1", "I&mages from project", CaptionKind::Item},
    {"ImportPunktkovarinzen1", "Importieren1", "Point &covariances", CaptionKind::Item},
    {"Exportieren1", "Datei1", "&Export", CaptionKind::Menu},
    {"ExportierenProjekt1", "Exportieren1", "&Project", CaptionKind::Item},
    {"ExportBildkoordinaten1", "Exportieren1", "&Image coordinates", CaptionKind::Item},
    {"ExportOrientierungen1", "Exportieren1", "O&rientations", CaptionKind::Item},
    {"ExportObjektelemente1", "Exportieren1", "&Object elements", CaptionKind::Item},
    {"ExportPunktwolke1", "Exportieren1", "Point &cloud", CaptionKind::Item},
    {"ExportDreiecksvermaschung1", "Exportieren1", "&Triangular mesh", CaptionKind::Item},
    {"ExportVRML1", "Exportieren1", "&VRML", CaptionKind::Item},
    {"HistoryMenuLine", "Datei1", nullptr, CaptionKind::Separator},
    {"HistoryMenu1", "Datei1", "&1:", CaptionKind::History},
    {"HistoryMenu2", "Datei1", "&2:", CaptionKind::History},
    {"HistoryMenu3", "Datei1", "&3:", CaptionKind::History},
    {"HistoryMenu4", "Datei1", "&4:", CaptionKind::History},
    {"N51", "Datei1", "5:", CaptionKind::History},
    {"N61", "Datei1", "6:", CaptionKind::History},
    {"N71", "Datei1", "7:", CaptionKind::History},
    {"N81", "Datei1", "8:", CaptionKind::History},
    {"N91", "Datei1", nullptr, CaptionKind::Separator},
    {"Beenden1", "Datei1", "E&xit", CaptionKind::Item},
    {"Bearbeiten1", "MainMenu1", "&Edit", CaptionKind::Menu},
    {"Zuruecksetzen1", "Bearbeiten1", "&Reset", CaptionKind::Item},
    {"BearbeitenKopieren1", "Bearbeiten1", "&Copy", CaptionKind::Item},
    {"BearbeitenEinfuegen1", "Bearbeiten1", "&Paste", CaptionKind::Item},
    {"Bildgrafikkopieren1", "Bearbeiten1", "Copy image &graphics", CaptionKind::Item},
    {"N2", "Bearbeiten1", nullptr, CaptionKind::Separator},
    {"Einstellungen1", "Bearbeiten1", "&Options", CaptionKind::Item},
    {"Kameras1", "MainMenu1", "C&ameras", CaptionKind::Menu},
    {"KameraListe1", "Kameras1", "&Camera list", CaptionKind::Item},
    {"KamerasParameter1", "Kameras1", "&Parameters", CaptionKind::Item},
    {"KameraTabelle1", "Kameras1", "Camera &table", CaptionKind::Item},
    {"KameraBrowser1", "Kameras1", "Camera bro&wser", CaptionKind::Item},
    {"N3", "Kameras1", nullptr, CaptionKind::Separator},
    {"Optik1", "Kameras1", "&Optics", CaptionKind::Item},
    {"Bilder1", "MainMenu1", "&Images", CaptionKind::Menu},
    {"Browser1", "Bilder1", "&Browser", CaptionKind::Item},
    {"Bildladen1", "Bilder1", "&Load image", CaptionKind::Item},
    {"Bildspeichern1", "Bilder1", "&Save image", CaptionKind::Item},
    {"AlleBilderspeichern1", "Bilder1", "Sa&ve all images", CaptionKind::Item},
    {"BilderFiltern1", "Bilder1", "&Filter", CaptionKind::Item},
    {"Bilderanlegen1", "Bilder1", "&Create images", CaptionKind::Item},
    {"Bildzuordnungen1", "Bilder1", "Image &assignments", CaptionKind::Item},
    {"MiniaturbilderErzeugen1", "Bilder1", "Create &thumb images", CaptionKind::Item},
    {"N4", "Bilder1", nullptr, CaptionKind::Separator},
    {"BildEigenschaften1", "Bilder1", "&Properties", CaptionKind::Item},
    {"BilderBildkoordinatenLoeschen1", "Bilder1", "&Delete coordinates", CaptionKind::Item},
    {"N5", "Bilder1", nullptr, CaptionKind::Separator},
    {"Bildverarbeitung1", "Bilder1", "&Image processing", CaptionKind::Item},
    {"Bilderzeugung1", "Bilder1", "S&ynthetic images", CaptionKind::Item},
    {"N6", "Bilder1", nullptr, CaptionKind::Separator},
    {"Kontrastregler1", "Bilder1", "C&ontrast slider", CaptionKind::Item},
    {"Messen1", "MainMenu1", "&Measure", CaptionKind::Menu},
    {"MessenBildkoordinaten1", "Messen1", "Image &coordinates", CaptionKind::Item},
    {"MessenBildkonturen1", "Messen1", "Image con&tours", CaptionKind::Item},
    {"MessenPasspunkte1", "Messen1", "&Ground control points", CaptionKind::Item},
    {"MessenObjektkoordinaten1", "Messen1", "&Object coordinates", CaptionKind::Item},
    {"MessenModellkoordinaten1", "Messen1", "&Model coordinates", CaptionKind::Item},
    {"MessenStereo1", "Messen1", "Stereo", CaptionKind::Item},
    {"MessenPunktwolke1", "Messen1", "&Point cloud", CaptionKind::Item},
    {"MessenVorwaertsschnitt1", "Messen1", "&Spatial intersection", CaptionKind::Item},
    {"N7", "Messen1", nullptr, CaptionKind::Separator},
    {"InnereOrientierung1", "Messen1", "&Interior orientation", CaptionKind::Item},
    {"MessenBildmassstab1", "Messen1", "Image scal&e", CaptionKind::Item},
    {"Orientierung1", "MainMenu1", "&Orientation", CaptionKind::Menu},
    {"Rueckwaertsschnitt1", "Orientierung1", "&Resection", CaptionKind::Item},
    {"RelativeOrientierung1", "Orientierung1", "Relative &orientation", CaptionKind::Item},
    {"AbsoluteOrientierung1", "Orientierung1", "&Absolute orientation", CaptionKind::Item},
    {"Modelle1", "Orientierung1", "&Stereo models", CaptionKind::Item},
    {"Drehmatrizen1", "Orientierung1", "Rotation &matrices", CaptionKind::Item},
    {"Buendelausgleichung1", "Orientierung1", "&Bundle adjustment", CaptionKind::Menu},
    {"Eingabedaten1", "Buendelausgleichung1", "&Input data", CaptionKind::Item},
    {"Ausgleichung1", "Buendelausgleichung1", "&Adjustment", CaptionKind::Item},
    {"Entzerrung1", "MainMenu1", "&Rectification", CaptionKind::Menu},
    {"Bildentzerrung1", "Entzerrung1", "&Image rectification", CaptionKind::Item},
    {"BildzuBild1", "Entzerrung1", "Image t&o image", CaptionKind::Item},
    {"Bildtransformation1", "Entzerrung1", "Image t&ransformation", CaptionKind::Item},
    {"N8", "Entzerrung1", nullptr, CaptionKind::Separator},
    {"Transformationen1", "Entzerrung1", "&Transformations", CaptionKind::Item},
    {"N9", "Entzerrung1", nullptr, CaptionKind::Separator},
    {"Normalbilder1", "Entzerrung1", "&Normal images", CaptionKind::Item},
    {"Anaglyphenbild1", "Entzerrung1", "&Anaglyphs", CaptionKind::Item},
    {"Verzeichnungsfrei1", "Entzerrung1", "&Distortion free", CaptionKind::Item},
    {"Objekte1", "MainMenu1", "O&bjects", CaptionKind::Menu},
    {"Objekteigenschaften1", "Objekte1", "&Object properties", CaptionKind::Item},
    {"ObjektePolygone1", "Objekte1", "&Polygons", CaptionKind::Item},
    {"ObjekteUmrechnen1", "Objekte1", "&Transform", CaptionKind::Item},
    {"ObjekteBerechnungen1", "Objekte1", "&Calculations", CaptionKind::Item},
    {"ObjekteElemente1", "Objekte1", "&Elements", CaptionKind::Item},
    {"ObjekteFiltern1", "Objekte1", "&Filter", CaptionKind::Item},
    {"N10", "Objekte1", nullptr, CaptionKind::Separator},
    {"ObjektTransformation3D1", "Objekte1", "&3D transformation", CaptionKind::Item},
    {"ObjekteTriangulation1", "Objekte1", "&Meshing", CaptionKind::Item},
    {"ObjekteDeformationen1", "Objekte1", "&Deformations", CaptionKind::Item},
    {"N11", "Objekte1", nullptr, CaptionKind::Separator},
    {"ObjekteBildzuObjekt1", "Objekte1", "&Image to object", CaptionKind::Item},
    {"ObjektePunktwolkenEinfaerben1", "Objekte1", "Co&lor point cloud", CaptionKind::Item},
    {"ObjektePunktbildererzeugen1", "Objekte1", "C&reate point images", CaptionKind::Item},
    {"Grafik1", "MainMenu1", "&Graphics", CaptionKind::Menu},
    {"Grafik3DViewer1", "Grafik1", "3D &viewer", CaptionKind::Item},
    {"GrafikVRMLViewer1", "Grafik1", "VRML vie&wer", CaptionKind::Item},
    {"GrafikFootprints1", "Grafik1", "&Image footprints", CaptionKind::Item},
    {"GrafikVerzeichnungskurven1", "Grafik1", "&Distortion curves", CaptionKind::Item},
    {"GrafikAnalyseneu1", "Grafik1", "&Analysis", CaptionKind::Item},
    {"Simulation1", "MainMenu1", "&Simulation", CaptionKind::Menu},
    {"SimulationBildkoordinaten1", "Simulation1", "&Image coordinates", CaptionKind::Item},
    {"SimulationRauschen1", "Simulation1", "&Noise", CaptionKind::Item},
    {"N12", "Simulation1", nullptr, CaptionKind::Separator},
    {"SimulationVorwaertsschnitt1", "Simulation1", "&Spatial intersection", CaptionKind::Item},
    {"SimulationRueckwaertsschnitt1", "Simulation1", "&Resection", CaptionKind::Item},
    {"Simulation6DOF1", "Simulation1", "&6DOF", CaptionKind::Item},
    {"Simulation3DTransformation1", "Simulation1", "&3D transformation", CaptionKind::Item},
    {"N13", "Simulation1", nullptr, CaptionKind::Separator},
    {"SimulationEllipsen1", "Simulation1", "&Ellipse eccentricity", CaptionKind::Item},
    {"SimulationBilder1", "Simulation1", "Simulated i&mages", CaptionKind::Item},
    // "P" is Project's: Processes takes "c", which Cameras gives up for "a" so that every menu keeps a letter.
    {"Prozesse1", "MainMenu1", "Pro&cesses", CaptionKind::Menu},
    {"ProzesseStapelverarbeitung1", "Prozesse1", "Batch processing", CaptionKind::Item},
    {"Fenster1", "MainMenu1", "&Windows", CaptionKind::Menu},
    {"FrameKoordinaten1", "Fenster1", "&Mouse coordinates", CaptionKind::Item},
    {"ZoomFenster1", "Fenster1", "&Zoom window", CaptionKind::Item},
    {"FrameBildeigenschaften1", "Fenster1", "&Image properties", CaptionKind::Item},
    {"FrameObjekteigenschaften1", "Fenster1", "&Object properties", CaptionKind::Item},
    {"FramePunktkoordinaten1", "Fenster1", "&Point coordinates", CaptionKind::Item},
    {"FrameGrafikFenster1", "Fenster1", "&Graphic window", CaptionKind::Item},
    {"FensterUebersichtsbilder1", "Fenster1", "Overvie&w images", CaptionKind::Item},
    {"FensterDiagramm1", "Fenster1", "&Diagram window", CaptionKind::Item},
    {"FensterResiduen1", "Fenster1", "&Residuals", CaptionKind::Item},
    {"FensterSchalterleiste1", "Fenster1", "&Button toolbar", CaptionKind::Item},
    {"N14", "Fenster1", nullptr, CaptionKind::Separator},
    {"FensterNebeneinander1", "Fenster1", "Tile &horizontal", CaptionKind::Item},
    {"FensterUebereinander1", "Fenster1", "Tile &vertical", CaptionKind::Item},
    {"Kaskadieren1", "Fenster1", "&Cascade", CaptionKind::Item},
    {"FensterStapeln1", "Fenster1", "&Stack", CaptionKind::Item},
    {"FensterAnordnen1", "Fenster1", "&Arrange", CaptionKind::Item},
    {"N15", "Fenster1", nullptr, CaptionKind::Separator},
    {"FensterAlleverkleinern1", "Fenster1", "Red&uce all", CaptionKind::Item},
    {"FensterAllevergroessern1", "Fenster1", "&Enlarge all", CaptionKind::Item},
    {"FensterAlleSchliessen1", "Fenster1", "C&lose all", CaptionKind::Item},
    {"Hilfe1", "MainMenu1", "&Help", CaptionKind::Menu},
    {"Hilfefenster1", "Hilfe1", "&Help window", CaptionKind::Item},
    {"Handbuch1", "Hilfe1", "&Instruction manual", CaptionKind::Item},
    {"Homepage1", "Hilfe1", "H&omepage", CaptionKind::Item},
    {"Fehlermeldungen1", "Hilfe1", "Error &messages", CaptionKind::Item},
    {"N16", "Hilfe1", nullptr, CaptionKind::Separator},
    {"Assistent1", "Hilfe1", "&Assistant", CaptionKind::Item},
    {"Uebungen1", "Hilfe1", "&Exercises", CaptionKind::Item},
    {"Anmeldung1", "Hilfe1", "&Registration", CaptionKind::Item},
    {"N17", "Hilfe1", nullptr, CaptionKind::Separator},
    {"Ueber1", "Hilfe1", "about &Tevo", CaptionKind::Item},
    {"Updates1", "Hilfe1", "&Updates", CaptionKind::Item},
    {"PopupMenuImageTree", nullptr, nullptr, CaptionKind::Popup},
    {"PopupAlleBilderauswaehlen1", "PopupMenuImageTree", "&Select all images", CaptionKind::PopupItem},
    {"PopupNummernauswaehlen1", "PopupMenuImageTree", "Select num&bers", CaptionKind::PopupItem},
    {"PopupBilderladen1", "PopupMenuImageTree", "&Load image", CaptionKind::PopupItem},
    {"PopupBilderanlegen1", "PopupMenuImageTree", "&Create images", CaptionKind::PopupItem},
    {"N18", "PopupMenuImageTree", nullptr, CaptionKind::Separator},
    {"PopupBilddateiOeffnen1", "PopupMenuImageTree", "Open &image file", CaptionKind::PopupItem},
    {"PopupLadenundBildfenster1", "PopupMenuImageTree", "Load and s&how", CaptionKind::PopupItem},
    {"PopupBitmapLaden1", "PopupMenuImageTree", "Lo&ad bitmap", CaptionKind::PopupItem},
    {"PopupBitmapErzeugen1", "PopupMenuImageTree", "Cr&eate bitmap", CaptionKind::PopupItem},
    {"PopupBitmapEntfernen1", "PopupMenuImageTree", "&Remove bitmap", CaptionKind::PopupItem},
    {"PopupBildfenster1", "PopupMenuImageTree", "Show image &window", CaptionKind::PopupItem},
    {"N19", "PopupMenuImageTree", nullptr, CaptionKind::Separator},
    {"PopupNeuesBild1", "PopupMenuImageTree", "&New", CaptionKind::PopupItem},
    {"PopupBildEntfernen1", "PopupMenuImageTree", "&Delete", CaptionKind::PopupItem},
    {"PopupBildDuplizieren1", "PopupMenuImageTree", "D&uplicate", CaptionKind::PopupItem},
    {"PopupBildKopieren1", "PopupMenuImageTree", "Cop&y", CaptionKind::PopupItem},
    {"PopupBildEinfuegen1", "PopupMenuImageTree", "Pas&te", CaptionKind::PopupItem},
    {"PopupBilderSortieren1", "PopupMenuImageTree", "S&ort", CaptionKind::PopupItem},
    {"N20", "PopupMenuImageTree", nullptr, CaptionKind::Separator},
    {"PopupBildStereomodellbilden1", "PopupMenuImageTree", "Build stereo &model", CaptionKind::PopupItem},
    {"PopupBildEigenschaften1", "PopupMenuImageTree", "&Properties", CaptionKind::PopupItem},
    {"PopupMenuCameraTree", nullptr, nullptr, CaptionKind::Popup},
    {"PopupNeueKamera1", "PopupMenuCameraTree", "&Camera list", CaptionKind::PopupItem},
    {"PopupKameraLoeschen1", "PopupMenuCameraTree", nullptr, CaptionKind::PopupItem, "PopupBildEntfernen1"},
    {"PopupKameraDuplizieren1", "PopupMenuCameraTree", nullptr, CaptionKind::PopupItem, "PopupBildDuplizieren1"},
    {"PopupKameraEigenschaften1", "PopupMenuCameraTree", "&Parameters", CaptionKind::PopupItem},
    {"N21", "PopupMenuCameraTree", nullptr, CaptionKind::Separator},
    {"PopupCameraBrowser1", "PopupMenuCameraTree", "Browser", CaptionKind::PopupItem},
    {"PopupMenuObjectTree", nullptr, nullptr, CaptionKind::Popup},
    {"PopupObjektAuswaehlen1", "PopupMenuObjectTree", "&Activate", CaptionKind::PopupItem},
    {"PopupNeuesObjekt1", "PopupMenuObjectTree", nullptr, CaptionKind::PopupItem, "PopupNeuesBild1"},
    {"PopupObjektEntfernen1", "PopupMenuObjectTree", nullptr, CaptionKind::PopupItem, "PopupBildEntfernen1"},
    {"PopupObjektDuplizieren1", "PopupMenuObjectTree", nullptr, CaptionKind::PopupItem, "PopupBildDuplizieren1"},
    {"PopupObjektKopieren1", "PopupMenuObjectTree", "&Copy", CaptionKind::PopupItem},
    {"PopupObjektEinfuegen1", "PopupMenuObjectTree", "Pas&te", CaptionKind::PopupItem},
    {"N22", "PopupMenuObjectTree", nullptr, CaptionKind::Separator},
    {"PopupObjektAktiv1", "PopupMenuObjectTree", "&Visible", CaptionKind::PopupItem},
    {"PopupObjektEigenschaften1", "PopupMenuObjectTree", nullptr, CaptionKind::PopupItem, "PopupBildEigenschaften1"},
    {"PopupObjektSortieren1", "PopupMenuObjectTree", "&Sort", CaptionKind::PopupItem},
    {"PopupMenuProjectTree", nullptr, nullptr, CaptionKind::Popup},
    {"PopupNeuesProjekt1", "PopupMenuProjectTree", nullptr, CaptionKind::PopupItem, "NeuesProjekt1"},
    {"PopupProjektLaden1", "PopupMenuProjectTree", nullptr, CaptionKind::PopupItem, "Projektladen1"},
    {"PopupProjektSchliessen1", "PopupMenuProjectTree", nullptr, CaptionKind::PopupItem, "Projektschliessen1"},
    {"N23", "PopupMenuProjectTree", nullptr, CaptionKind::Separator},
    {"PopupProjektEigenschaften", "PopupMenuProjectTree", nullptr, CaptionKind::PopupItem, "PopupBildEigenschaften1"},
    {"PopupMenuModelTree", nullptr, nullptr, CaptionKind::Popup},
    {"PopupModellAuswaehlen1", "PopupMenuModelTree", "&Activate", CaptionKind::PopupItem},
    {"PopupNeuesModell1", "PopupMenuModelTree", nullptr, CaptionKind::PopupItem, "PopupNeuesBild1"},
    {"PopupModellEntfernen1", "PopupMenuModelTree", nullptr, CaptionKind::PopupItem, "PopupBildEntfernen1"},
    {"PopupModellDuplizieren1", "PopupMenuModelTree", nullptr, CaptionKind::PopupItem, "PopupBildDuplizieren1"},
    {"PopupModellEigenschaften1", "PopupMenuModelTree", nullptr, CaptionKind::PopupItem, "PopupBildEigenschaften1"},
    {"PopupModelleBilderanzeigen1", "PopupMenuModelTree", "D&isplay images", CaptionKind::PopupItem},
    {"PopupModellBildertauschen1", "PopupMenuModelTree", "&Exchange images", CaptionKind::PopupItem},
    {"PopupMenuSchalter", nullptr, nullptr, CaptionKind::Popup},
    {"SchalterHilfe1", "PopupMenuSchalter", "Hilfe", CaptionKind::PopupItem},
    {"PopupMenuPointImage1", nullptr, nullptr, CaptionKind::Popup},
    {"PopupPunktbilderKopieren1", "PopupMenuPointImage1", "&Copy", CaptionKind::PopupItem},
    {"PopupPunktbilderImportieren1", "PopupMenuPointImage1", "&Import", CaptionKind::PopupItem},
    {"PopupPunktbilderExportieren1", "PopupMenuPointImage1", "Exportieren", CaptionKind::PopupItem},
    {"PopupToolbar", nullptr, nullptr, CaptionKind::Popup},
    {"PopupSchalterSchliessen1", "PopupToolbar", "Close", CaptionKind::PopupItem},
    {"PopupSchalterLaden1", "PopupToolbar", "Load", CaptionKind::PopupItem},
    {"PopupSchalterBearbeiten1", "PopupToolbar", "Edit", CaptionKind::PopupItem},
    // File dialogs
    {"OpenImageDialog1", nullptr, "Open image file", CaptionKind::DialogTitle},
    {"SaveImageDialog1", nullptr, "Save image", CaptionKind::DialogTitle},
    {"OpenDialog1", nullptr, "Open file", CaptionKind::DialogTitle},
    {"SaveDialog1", nullptr, "Save file", CaptionKind::DialogTitle},
    // Side panels
    {"TabSheetProject", nullptr, "Project", CaptionKind::Panel},
    {"TabSheetThumbs", nullptr, "Overview images", CaptionKind::Panel},
    {"Label1", nullptr, "Create image windows to show thumb images", CaptionKind::Panel},
    {"Label6", nullptr, "Image", CaptionKind::Panel},
    {"GroupBox1", nullptr, "Point selection", CaptionKind::Panel},
    {"RadioButton1", nullptr, "Image point", CaptionKind::Panel},
    {"RadioButton2", nullptr, "Object point", CaptionKind::Panel},
    {"Label2", nullptr, "Point number", CaptionKind::Panel},
    // Design texts kept at run time
    {"LabelX", nullptr, "X", CaptionKind::Panel},
    {"LabelY", nullptr, "Y", CaptionKind::Panel},
    {"LabelZ", nullptr, "Z", CaptionKind::Panel},
    {"sbShowPointImage", nullptr, "Bild anzeigen", CaptionKind::Hint},
    {"sbMeasurePointImage", nullptr, "Bildfenster festlegen", CaptionKind::Hint},
    {"sbDeletePointImage", nullptr, "Bild löschen", CaptionKind::Hint},
    {"TrackBar1", nullptr, "Zoom", CaptionKind::Hint},
    // Hints of tool buttons and panel controls
    {"spClosePanelOverview", nullptr, "Close", CaptionKind::Hint},
    {"tbCursorLine", nullptr, "Elastic cursor line to last point", CaptionKind::Hint},
    {"tbNormalMode", nullptr, "Normal selection mode", CaptionKind::Hint},
    {"tbSelectRect", nullptr, "Select image rectangle", CaptionKind::Hint},
    {"tbMagnify", nullptr, "Enlarge or reduce image", CaptionKind::Hint},
    {"sbCatchPoint", nullptr, "Catch object point in image", CaptionKind::Hint},
    {"tbPipette", nullptr, "Select color in image", CaptionKind::Hint},
    {"tbPencil", nullptr, "Change pixel with current color", CaptionKind::Hint},
    {"tbNewProject", nullptr, "New project", CaptionKind::Hint},
    {"tbLoadProject", nullptr, "Load project", CaptionKind::Hint},
    {"tbLoadLast", nullptr, "Load last project", CaptionKind::Hint},
    {"tbSaveProject", nullptr, "Save project", CaptionKind::Hint},
    {"tbLoadImage", nullptr, "Load image(s)", CaptionKind::Hint},
    {"tbZoom100", nullptr, "Zoom image to 100%; right mouse click: all images", CaptionKind::Hint},
    {"tbZoomFit", nullptr, "Fit image into window; right mouse click: all images", CaptionKind::Hint},
    {"tbNextImage", nullptr, "Next image", CaptionKind::Hint},
    {"tbPreviousImage", nullptr, "Previous image", CaptionKind::Hint},
    {"tbContrastSlider", nullptr, "Show/hide contrast sliders", CaptionKind::Hint},
    {"tbFramePoints", nullptr, "Show/hide point table", CaptionKind::Hint},
    {"tbOptions", nullptr, "Programm options", CaptionKind::Hint},
    {"tbShowXYCoords", nullptr, "Display of mouse coordinates", CaptionKind::Hint},
    {"tbImageProperties", nullptr, "Image properties", CaptionKind::Hint},
    {"tbLoadImageToChild", nullptr, "Load image to window", CaptionKind::Hint},
    {"tbLoadAllImages", nullptr, "Load all images to windows", CaptionKind::Hint},
    {"tbProperties", nullptr, "Properties", CaptionKind::Hint},
    {"tbImageMeas", nullptr, "Measure image points", CaptionKind::Hint},
    {"tbObjectMeas", nullptr, "Measure object points", CaptionKind::Hint},
    {"tb3Dviewer", nullptr, "3D viewer", CaptionKind::Hint},
    {"tbClearGraphics", nullptr, "Refresh image graphics", CaptionKind::Hint},
    {"sbShowImagePoints", nullptr, "Show image points", CaptionKind::Hint},
    {"sbShowObjectPoints", nullptr, "Show object points", CaptionKind::Hint},
    {"tbShowPointNumbers", nullptr, "Show point numbers", CaptionKind::Hint},
    {"ScrollBoxThumbs", nullptr, "Create image windows to show thumb images", CaptionKind::Hint},
    {"spGotoPoint", nullptr, "Goto point", CaptionKind::Hint},
    {"SpeedButton5", nullptr, "Goto point", CaptionKind::Hint},
    {"SpeedButton1", nullptr, "Add point", CaptionKind::Hint},
    {"ZoomSpinButton1", nullptr, "Enlarge or reduce image window", CaptionKind::Hint},
    {"EditZoom", nullptr, "Scale factor for image window", CaptionKind::Hint},
    {"PanelPointSelection", nullptr, "Point selection", CaptionKind::Hint},
    {"tbOverviewWindow", nullptr, "Show overview images", CaptionKind::Hint},
};

// Builds the name lookup on first use. A function-local static is initialised exactly once, even
// with concurrent first calls, and it lives to program end, so the stored entry pointers stay
// valid.
const QHash<QString, const TCaptionEntry*>& byName()
{
    static const QHash<QString, const TCaptionEntry*> index = [] {
        // The hash is filled in a local and returned, so the static is complete before any caller
        // can see it.
        QHash<QString, const TCaptionEntry*> h;
        // Names are read as Latin-1. If two rows shared a name, insert would overwrite the first,
        // so the later row would be the one found.
        for (const TCaptionEntry& entry : captions)
            h.insert(QLatin1String(entry.Name), &entry);
        return h;
    }();
    return index;
}

// Sets the visible text of a side-panel widget according to its type. A QLabel or any
// QAbstractButton (push, radio, check) takes setText, a QGroupBox takes setTitle, and any other
// type gets nothing from this first step. Independently of that type test, the widget may also be
// a tab page, which is handled below.
void setPanelText(QWidget& widget, const QString& text)
{
    // qobject_cast yields null on a type mismatch, so one branch of this chain runs, or none.
    if (auto* label = qobject_cast<QLabel*>(&widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(&widget))
        group->setTitle(text);
    // A tab page's text is its tab's.
    for (QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
            // A page added to a QTabWidget sits inside its internal stack rather than directly
            // under it, hence the ancestor walk. indexOf finds only direct pages, so a label
            // nested inside a page gets -1 and renames no tab. Example: if 'TabSheetProject' is a
            // page of a QTabWidget, its tab caption becomes 'Project'.
            if (const int index = tabs->indexOf(&widget); index >= 0)
                tabs->setTabText(index, text);
            // Stops at the nearest QTabWidget whether or not the widget was found there, so an
            // outer tab widget further up is never renamed.
            break;
        }
}

}  // namespace

// Exposes the whole table in declaration order, including separator, popup and history rows. The
// span refers to static storage and stays valid for the life of the program.
std::span<const TCaptionEntry> CaptionTable()
{
    // The array converts to a span of its full extent, with no copy.
    return captions;
}

// Looks the name up in the hash built by byName; the match is exact and case-sensitive.
const TCaptionEntry* FindCaption(const QString& name)
{
    // An unknown name yields the supplied default, a null pointer.
    return byName().value(name, nullptr);
}

// Resolves a name to its displayed text by following SameAs. Example: 'PopupObjektEigenschaften1'
// has no Text and SameAs 'PopupBildEigenschaften1', whose Text is '&Properties', so the result is
// '&Properties' after one hop.
QString EnglishCaption(const QString& name)
{
    const TCaptionEntry* entry = FindCaption(name);
    // A chain of SameAs ends at a text; the table has no loops.
    while (entry && !entry->Text && entry->SameAs)
        entry = FindCaption(QLatin1String(entry->SameAs));
    // A null QString, not merely an empty one, comes back in three cases: an unknown name, a
    // SameAs that names no row, or a row with neither Text nor SameAs, such as a separator or a
    // popup. isNull tells these apart from a real caption.
    return entry && entry->Text ? QString::fromUtf8(entry->Text) : QString();
}

// Applies the table to one window in a single pass. Each row's text is resolved through
// EnglishCaption and then dispatched on Kind. Rows whose target object doesn't exist under the
// window are skipped without error.
void SetEnglishCaptions(QWidget& window)
{
    // Actions are indexed once by objectName, so each row costs a hash lookup instead of a tree
    // search.
    QHash<QString, QAction*> actions;
    // findChildren searches recursively, so actions owned by menus, toolbars or other descendants
    // are included. Actions with no objectName can't match any row and are left out. If two
    // actions share a name, the one found later replaces the earlier.
    for (QAction* action : window.findChildren<QAction*>())
        if (!action->objectName().isEmpty())
            actions.insert(action->objectName(), action);
    // Each row writes only its own target, so row order matters only if two rows name the same
    // object.
    for (const TCaptionEntry& entry : captions) {
        // The name is read as Latin-1, like the hash keys, so the lookups below match byName's.
        const QString name = QLatin1String(entry.Name);
        // In the current table, every row of a kind that assigns text has a Text or a SameAs that
        // resolves, so those rows get a non-null text.
        const QString text = EnglishCaption(name);
        switch (entry.Kind) {
        // The single Window row sets the title of the window passed in, not of a child found by
        // name.
        case CaptionKind::Window:
            window.setWindowTitle(text);
            break;
        // Menus, menu commands and popup commands are all handled as actions. The text, '&' marks
        // included, goes to the action named by the row, so a menu's title changes only if its
        // menu action carries that objectName.
        case CaptionKind::Menu:
        case CaptionKind::Item:
        case CaptionKind::PopupItem:
            // actions.value returns null for an absent name, which skips the row.
            if (QAction* action = actions.value(name))
                action->setText(text);
            break;
        // A hint goes to an action's tool tip when an action of that name exists. Otherwise it
        // goes to the first widget of that name that the recursive findChild reaches. Example: if
        // no action is named 'TrackBar1', the widget of that name gets the tool tip 'Zoom'.
        case CaptionKind::Hint:
            // An action takes precedence: when an action matches, a widget with the same name is
            // not touched.
            if (QAction* action = actions.value(name))
                action->setToolTip(text);
            else if (QWidget* widget = window.findChild<QWidget*>(name))
                widget->setToolTip(text);
            break;
        // Panel rows address widgets only, never actions, and their text goes through
        // setPanelText. One row can therefore set a label's or button's text and also rename the
        // tab it is a page of.
        case CaptionKind::Panel:
            // findChild searches all descendants; if none carries the name, the row is skipped.
            if (QWidget* widget = window.findChild<QWidget*>(name))
                setPanelText(*widget, text);
            break;
        // These kinds receive nothing here. Separators and popups resolve to a null text anyway.
        // History rows leave their actions' text as it is. Dialog-title rows can be reached
        // through EnglishCaption but are not applied to the window.
        case CaptionKind::Separator:
        case CaptionKind::History:
        case CaptionKind::Popup:
        case CaptionKind::DialogTitle:
            break;
        }
    }
}
