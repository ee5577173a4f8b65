#pragma once
// The headless part of the options dialog: the page tree, the working copies of the three
// settings records, the ordered validation chain of the numeric edits and the rules that turn
// the dialog's switches into stored flags and codes. The dialog only maps controls to these.

#include "AlgorithmParameters.h"
#include "Settings.h"
#include "Units.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// ---- Page tree ----------------------------------------------------------------------------------

struct TOptionsPageNode {
    const char* Text;
    int Parent;  // absolute index of the parent node, -1 for a top node
};
inline constexpr int OptionsPageCount = 24;
extern const std::array<TOptionsPageNode, OptionsPageCount> OptionsPageTree;

inline constexpr int PageGraphics = 2;
inline constexpr int PageDisplay = 3;
inline constexpr int PageMenu = 6;
inline constexpr int PagePointMeasurement = 10;
inline constexpr int PageOrientation = 16;
inline constexpr int Page3DCalculation = 17;
inline constexpr int PageVisualisation = 20;

// What SelectOptionsPage shows for a node: the top-level page, the page within it and the help
// topic suffix ("_" + page text without "-").
struct TOptionsPageChoice {
    int Node = 0;
    int TopPage = 0;
    int SubPage = 0;
    QString HelpTopicSuffix;
};
// Indices outside the tree choose node 0.
TOptionsPageChoice ChooseOptionsPage(int index);
// The manual keyword of the dialog for a suffix.
QString OptionsHelpKeyword(const QString& helpTopicSuffix);

// ---- Working copies -----------------------------------------------------------------------------

struct TOptionsCopies {
    LayoutParameters Layout;
    LayoutParameters LayoutBackup;  // LayoutSettings as it was when the dialog was shown
    FunctionParameters Function;
    AlgorithmParameters Algorithm;
    int CurrentAdjustmentSet = -1;  // index into Function.AdjustmentPar, -1 before the first showing
};

// Fresh copies of the globals (showing the dialog).
void BeginOptions(TOptionsCopies& copies);
// OK: the copies become the globals.
void CommitOptions(const TOptionsCopies& copies);
// Abort: LayoutSettings returns to its state at showing (undoing a Save); the copies are dropped.
void AbortOptions(const TOptionsCopies& copies);
// Default: the layout copy gets the layout defaults; the other copies stay.
void ResetLayoutCopy(TOptionsCopies& copies);
// Save: LayoutSettings takes the layout copy and the settings file is written from all three
// copies. FunctionSettings and AlgorithmSettings stay as they were, so Abort still drops the
// edits. Returns the file status.
int SaveOptionsAsDefault(const TOptionsCopies& copies);

// A template (or weight image) about to be freed: every reference to it and to its index is
// cleared or moved down, in the copies and in AlgorithmSettings.
void ForgetTemplateReferences(TOptionsCopies& copies, int list, int index, const TTemplateRecord* record);

// ---- Validation chain ---------------------------------------------------------------------------

enum class ChainReader : std::uint8_t {
    PlainInt,        // any integer, not marked when invalid
    PlainFloat,      // any number, not marked when invalid
    Integer,         // an integer in the range, marked
    Number,          // a plain number in the range, marked
    ImageLength,     // a length in the image unit
    Pixels,          // pixels, shown with "px"
    ObjectLength,    // a length in the object unit
    AdjustLength,    // the maximum error of the current adjustment set: image unit for sets 0 and 1,
                     // a plain ratio for the intersection (4), object unit for the others
    Angle,           // an angle in the angle unit
    TemplateSizes,   // not an edit: template and weight image must be of the same size
};

struct TChainEntry {
    const char* Name;  // identifies the edit; the dialog names its control after it
    ChainReader Reader;
    double Min;
    double Max;
    int Decimals;      // shown with these; -1: plain integer
    bool Optional;     // an OptionalValue with a check box
    double (*Get)(const TOptionsCopies&);
    void (*Set)(TOptionsCopies&, double);
    OptionalValue* (*Opt)(TOptionsCopies&);
};

// The numeric edits of all pages in the order in which ReadOptions reads them.
const std::vector<TChainEntry>& OptionsValidationChain();
// Index of the named entry, -1 when none.
int ChainIndex(const char* name);

// Unit family and unit in which an entry is shown and read.
struct TChainUnit {
    UnitFamily Family = NumberFamily;
    int Unit = 0;
    int Decimals = 0;
};
TChainUnit ChainUnitOf(const TChainEntry& entry, const TOptionsCopies& copies);
// The text an entry's edit shows.
QString ChainText(const TChainEntry& entry, const TOptionsCopies& copies);
// Reads an entry's text; True and the value in base units when valid.
bool ReadChainText(const TChainEntry& entry, const TOptionsCopies& copies, const QString& text, double& value);
// The weight image must be as big as the template when both are set.
bool TemplateSizesMatch(const AlgorithmParameters& algorithm);

struct TChainInput {
    QString Text;
    bool Checked = false;  // the check box of an optional value
    bool Skip = false;     // a hidden edit: not read
    bool Unchanged = false;  // the edit still shows the text it was given
};
// Runs the entries first..last (inclusive) in order; each is read only when all before it were
// valid. An unchanged edit keeps its value exactly, not as rounded for showing. Returns the index of
// the first invalid entry, -1 when all were valid.
int RunValidationChain(TOptionsCopies& copies, const std::function<TChainInput(int index)>& input, int first = 0,
                       int last = -1);
// The adjustment-set part of the chain alone (the function list drops down).
int ReadAdjustmentSet(TOptionsCopies& copies, const std::function<TChainInput(int index)>& input);
// The rules applied after the chain: the axis and grid switches follow their lengths, the 3D
// error display follows the object residuals.
void ApplyStoredRules(TOptionsCopies& copies);

// ---- Flag and code rules ------------------------------------------------------------------------

enum class CorrectionChoice : std::uint8_t { All = 0, None = 1, Selection = 2 };
struct TCorrectionBoxes {
    bool Principal = false;
    bool Radial = false;
    bool Angular = false;
    bool Decentring = false;
    bool Affinity = false;
    bool Spherical = false;
    bool LensMap = false;
};
CorrectionChoice CorrectionChoiceOf(std::uint16_t flags);
TCorrectionBoxes CorrectionBoxesOf(std::uint16_t flags);
// Stores the choice; radial and angular exclude each other, and the boxes are unchecked as the
// dialog shows them afterwards.
std::uint16_t ImageCorrectionsFrom(CorrectionChoice choice, TCorrectionBoxes& boxes);

struct TUnknownBoxes {
    bool Translation = false;
    bool Rotation = false;
    bool Principal = false;
    bool Radial = false;
    bool Decentring = false;
    bool Affinity = false;
};
TUnknownBoxes UnknownBoxesOf(std::uint8_t unknowns);
// A distortion group always brings the principal distance and point with it.
std::uint8_t ResectionUnknownsFrom(const TUnknownBoxes& boxes);

// The rectification method code 0..7 from the mode and the two method lists.
std::uint8_t RectificationMethodCode(int orthophotoMethod, int planeMethod, int diffMethod);

// Zoom window factors 2, 4, .. 10 and their list entries.
int ZoomIndexOf(int zoomFactor);
int ZoomFactorOf(int index);

// The separator string as the Formats page shows it and back.
struct TSeparatorView {
    QString Delimiters;
    bool Tab = false;
    bool Blank = false;
};
TSeparatorView SplitSeparators(const QString& separators);
QString JoinSeparators(const QString& delimiters, bool tab, bool blank);
// A free format string without blanks and commas.
QString StripFreeFormat(const QString& text);

// The maximum texture angle: a whole number of degrees in the spin, radians in the record.
double MaxAngleFromDegrees(int degrees);
int MaxAngleToDegrees(double radians);

// The autosave spin shows seconds; the record holds milliseconds.
int AutoSaveSeconds(int intervalMs);
int AutoSaveIntervalMs(int seconds);

// ">>" beside an operator: the selection of the recipe is replaced by the letter.
struct TRecipeEdit {
    QString Text;
    int Caret = 0;
};
TRecipeEdit InsertProcessLetter(const QString& recipe, int selectionStart, int selectionLength, QChar letter);

// The operator radio buttons in the order of the Algorithm values 0..6 ("Manually",
// "Automatically", "Centroid", "Ellipse", "Template matching", "Cross correlation", "Edge
// detection"); the first checked in the reading order wins.
std::uint8_t AlgorithmFromButtons(const std::array<bool, 7>& checked);

// The sum of the central size x size part of the filter mask.
int FilterMaskSum(const AlgorithmParameters::TFilterMask& mask, int size);
