/*
 * Backs the options dialog without widgets: it picks pages from a flat page tree, keeps working
 * copies of the layout, function and algorithm records, and validates the numeric edits through
 * one ordered chain. BeginOptions fills the copies from the globals. The chain writes validated
 * values into the copies, ApplyStoredRules derives the dependent fields, and CommitOptions,
 * AbortOptions or SaveOptionsAsDefault then decide what reaches the globals. The flag and code
 * helpers convert both ways between check boxes, radio buttons or spins and the packed values
 * stored in the records.
 */
#include "OptionsModel.h"

#include "AlgorithmBlock.h"
#include "ParameterFile.h"
#include "PixelAccess.h"
#include "StringUnit.h"
#include "Units.h"

#include <cmath>
#include <cstring>
#include <limits>

// ---- Page tree ----------------------------------------------------------------------------------

const std::array<TOptionsPageNode, OptionsPageCount> OptionsPageTree{{
    {"General", -1},
    {"Program", 0},
    {"Graphics", 0},
    {"Display", 0},
    {"Cursor", 0},
    {"Formats", 0},
    {"Menu", 0},
    {"Image measurement", -1},
    {"Measuring process", 7},
    {"Filter", 7},
    {"Point measurement", 7},
    {"Template matching", 7},
    {"Correlation", 7},
    {"Interest operators", 7},
    {"Compilation", -1},
    {"Interior orientation", 14},
    {"Orientation", 14},
    {"3D calculation", 14},
    {"Rectification", 14},
    {"Simulation", 14},
    {"Visualisation", -1},
    {"3D graphics", 20},
    {"Objects", 20},
    {"Images", 20},
}};

namespace {

// Position of the node among the nodes of the same parent.
int siblingPosition(int node)
{
    // Counts earlier nodes with the same parent. Because children follow their parent directly in
    // the table, this gives the tab index: node 10 has siblings 8 and 9 before it, so its position
    // is 2.
    int position = 0;
    for (int i = 0; i < node; ++i)
        if (OptionsPageTree[i].Parent == OptionsPageTree[node].Parent)
            ++position;
    return position;
}

bool hasChildren(int node)
{
    // Relies on the table rule that a node's first child, if any, sits right after it. Each top
    // node here (0, 7, 14, 20) is followed by its children.
    return node + 1 < OptionsPageCount && OptionsPageTree[node + 1].Parent == node;
}

}  // namespace

TOptionsPageChoice ChooseOptionsPage(int index)
{
    TOptionsPageChoice choice;
    // An out-of-range index falls back to node 0, the "General" top node.
    choice.Node = index >= 0 && index < OptionsPageCount ? index : 0;
    QString text;
    // A top node shows its first child's page. For node 7, TopPage is 1 (only node 0 is an earlier
    // top node), SubPage is 0, and the help text comes from node 8, "Measuring process".
    if (hasChildren(choice.Node)) {
        choice.TopPage = siblingPosition(choice.Node);
        choice.SubPage = 0;
        text = QString::fromUtf8(OptionsPageTree[choice.Node + 1].Text);
    } else {
        // A leaf selects its parent's tab and its own position within it. Node 10 gives TopPage 1
        // (node 7) and SubPage 2.
        choice.TopPage = siblingPosition(OptionsPageTree[choice.Node].Parent);
        choice.SubPage = siblingPosition(choice.Node);
        text = QString::fromUtf8(OptionsPageTree[choice.Node].Text);
    }
    // Gives "_" plus the page text with every hyphen removed, for example "_Point measurement".
    choice.HelpTopicSuffix = QString(QStringLiteral("_") + text).remove(QLatin1Char('-'));
    return choice;
}

QString OptionsHelpKeyword(const QString& helpTopicSuffix)
{
    // The keyword is the fixed dialog prefix with the page suffix appended unchanged.
    return QStringLiteral("Extras_Einstellungen") + helpTopicSuffix;
}

// ---- Working copies -----------------------------------------------------------------------------

void BeginOptions(TOptionsCopies& copies)
{
    // LayoutBackup keeps the layout as it was at showing, because SaveOptionsAsDefault writes
    // LayoutSettings directly and AbortOptions must be able to undo that.
    copies.Layout = LayoutSettings;
    copies.LayoutBackup = LayoutSettings;
    copies.Function = FunctionSettings;
    copies.Algorithm = AlgorithmSettings;
}

void CommitOptions(const TOptionsCopies& copies)
{
    // CurrentAdjustmentSet and LayoutBackup belong to the dialog only and are not carried over.
    LayoutSettings = copies.Layout;
    FunctionSettings = copies.Function;
    AlgorithmSettings = copies.Algorithm;
}

void AbortOptions(const TOptionsCopies& copies)
{
    // Only the layout is restored, since Save leaves FunctionSettings and AlgorithmSettings as
    // they were.
    LayoutSettings = copies.LayoutBackup;
}

void ResetLayoutCopy(TOptionsCopies& copies)
{
    // Only the layout copy is reset; the function and algorithm edits and the backup stay.
    InitLayoutParameters(copies.Layout);
}

int SaveOptionsAsDefault(const TOptionsCopies& copies)
{
    // LayoutSettings stays changed after the write; a later Abort returns it from LayoutBackup.
    LayoutSettings = copies.Layout;
    // Writing the opening state would drop the function and operator edits from the file the user
    // asked to save; the globals lend the edited copies for the write only.
    const FunctionParameters function = FunctionSettings;
    // The originals are kept in locals so they can be put back after the write, whatever status
    // the write returns.
    const AlgorithmParameters algorithm = AlgorithmSettings;
    FunctionSettings = copies.Function;
    AlgorithmSettings = copies.Algorithm;
    const int status = WriteParameterFile();
    FunctionSettings = function;
    AlgorithmSettings = algorithm;
    return status;
}

namespace {

// Drops every reference to the removed list item. The pointer is compared with the freed record,
// and any stored index past the removed one moves down by one.
void forgetIn(AlgorithmParameters& a, int list, int index, const TTemplateRecord* record)
{
    // Removing index 2 sets a current index of 2 to -1, turns 5 into 4 and leaves 1 as it is.
    auto shift = [index](std::int32_t& current) {
        if (current == index)
            current = -1;
        else if (current > index)
            --current;
    };
    // Any list value other than TemplateListTemplates is treated as the weight list.
    if (list == TemplateListTemplates) {
        if (a.CurrentTemplate == record)
            a.CurrentTemplate = nullptr;
        shift(a.TM_CurrentTemplate);
        // The correlation template index points into the template list too, so it shifts with it.
        shift(a.Corr_Template);
    } else {
        if (a.CurrentWeight == record)
            a.CurrentWeight = nullptr;
        shift(a.TM_CurrentWeight);
    }
}

}  // namespace

void ForgetTemplateReferences(TOptionsCopies& copies, int list, int index, const TTemplateRecord* record)
{
    // Both the working copy and the global are cleared, so neither keeps a pointer to the freed
    // record whether the dialog is committed or aborted.
    forgetIn(copies.Algorithm, list, index, record);
    forgetIn(AlgorithmSettings, list, index, record);
}

// ---- Validation chain ---------------------------------------------------------------------------

namespace {

// Used as a bound that no real value reaches, so entries with -Big..Big are checked only for being
// finite and parsable.
constexpr double Big = 1e30;
// The int32 maximum as a double, so integer entries can share the double Min/Max fields.
constexpr double IntMax = 2147483647.0;

std::int32_t toInt(double v)
{
    // Rounds to the nearest integer, half away from zero: 2.5 gives 3 and -2.5 gives -3. Chain
    // bounds keep integer entries within int32.
    return static_cast<std::int32_t>(std::lround(v));
}

AdjustmentParameters* currentSet(TOptionsCopies& c)
{
    // Null when no adjustment set is chosen yet (-1) or the index is out of range, so the ADJUST
    // accessors read 0 and ignore writes.
    return c.CurrentAdjustmentSet >= 0 && c.CurrentAdjustmentSet < AdjustmentSetCount
               ? &c.Function.AdjustmentPar[c.CurrentAdjustmentSet]
               : nullptr;
}
const AdjustmentParameters* currentSet(const TOptionsCopies& c)
{
    // Shares the range check with the non-const overload; the result is only read through a const
    // pointer.
    return currentSet(const_cast<TOptionsCopies&>(c));
}

// Each accessor macro expands to the last three TChainEntry fields: Get, Set and Opt, in that
// order.
#define LAYOUT(field)                                                                                 \
    [](const TOptionsCopies& c) -> double { return c.Layout.field; },                                 \
        [](TOptionsCopies& c, double v) { c.Layout.field = v; }, nullptr
#define LAYOUT_INT(field)                                                                             \
    [](const TOptionsCopies& c) -> double { return c.Layout.field; },                                 \
        [](TOptionsCopies& c, double v) { c.Layout.field = toInt(v); }, nullptr
#define ALG(field)                                                                                    \
    [](const TOptionsCopies& c) -> double { return c.Algorithm.field; },                              \
        [](TOptionsCopies& c, double v) { c.Algorithm.field = v; }, nullptr
#define ALG_INT(field)                                                                                \
    [](const TOptionsCopies& c) -> double { return c.Algorithm.field; },                              \
        [](TOptionsCopies& c, double v) { c.Algorithm.field = toInt(v); }, nullptr
// Reads and writes the adjustment set chosen at the time of the call, so the same entry edits
// different records as the set changes.
#define ADJUST(field)                                                                                 \
    [](const TOptionsCopies& c) -> double {                                                           \
        const AdjustmentParameters* s = currentSet(c);                                                \
        return s ? s->field : 0.0;                                                                    \
    },                                                                                                \
        [](TOptionsCopies& c, double v) {                                                             \
            if (AdjustmentParameters* s = currentSet(c))                                              \
                s->field = v;                                                                         \
        },                                                                                            \
        nullptr
// Optional values have no Set. RunValidationChain writes them through Opt, storing both the value
// and the check box state.
#define NOISE(field)                                                                                  \
    [](const TOptionsCopies& c) -> double { return c.Function.field.Value; }, nullptr,                \
        [](TOptionsCopies& c) -> OptionalValue* { return &c.Function.field; }
// Pointcode-style entries: non-negative integers up to the int32 maximum, shown with no decimals.
#define INTEGER(name, field) {name, ChainReader::Integer, 0, IntMax, -1, false, ALG_INT(field)}

// The entry order is the reading order: the chain stops at the first invalid entry, and
// ReadAdjustmentSet expects AdjustkTest..AdjustMaxError to be contiguous.
std::vector<TChainEntry> buildChain()
{
    using R = ChainReader;
    return {
        {"WinSizeX", R::PlainInt, -IntMax, IntMax, -1, false, LAYOUT_INT(DefaultWinSizeX)},
        {"WinSizeY", R::PlainInt, -IntMax, IntMax, -1, false, LAYOUT_INT(DefaultWinSizeY)},
        {"AxisLength", R::ObjectLength, 0, Big, 0, false, LAYOUT(XYZSystemLine.Value)},
        {"GridSpacing", R::ObjectLength, 0, Big, 0, false, LAYOUT(RasterLine.Value)},
        {"ResidualFactor", R::PlainFloat, -Big, Big, 3, false, LAYOUT(ResidualFactor)},
        {"ResidualLimit", R::ImageLength, 0, Big, 0, false, LAYOUT(ResidualLimit)},
        {"ImageMinError", R::ImageLength, -Big, Big, 0, false, LAYOUT(ImageMinError)},
        {"ImageMaxError", R::ImageLength, -Big, Big, 0, false, LAYOUT(ImageMaxError)},
        {"ObjectResidualFactor", R::PlainFloat, -Big, Big, 3, false, LAYOUT(ObjectResidualFactor)},
        {"ObjectResidualLimit", R::ObjectLength, 0, Big, 0, false, LAYOUT(ObjectResidualLimit)},
        {"ObjectMinError", R::ObjectLength, 0, Big, 0, false, LAYOUT(ObjectMinError)},
        {"ObjectMaxError", R::ObjectLength, 0, Big, 0, false, LAYOUT(ObjectMaxError)},
        {"DeformationFactor", R::PlainFloat, -Big, Big, 3, false, LAYOUT(DeformationFactor)},
        {"DeformationLimit", R::ObjectLength, 0, Big, 0, false, LAYOUT(DeformationLimit)},
        {"DeformationMinError", R::ObjectLength, 0, Big, 0, false, LAYOUT(DeformationMinError)},
        {"DeformationMaxError", R::ObjectLength, 0, Big, 0, false, LAYOUT(DeformationMaxError)},
        {"MouseResolution", R::PlainFloat, -Big, Big, 4, false, LAYOUT(MouseResolution)},
        {"WheelResolution", R::PlainFloat, -Big, Big, 4, false, LAYOUT(WheelResolution)},
        {"CatchRadiusImage", R::Pixels, 1, 8000, 0, false, LAYOUT(CatchRadiusImage)},
        {"CatchRadiusObject", R::ObjectLength, 0.001, Big, 0, false, LAYOUT(CatchRadiusObject)},
        {"CatchRadiusEpipolar", R::Integer, 0, 8000, -1, false, LAYOUT_INT(CatchRadiusEpipolar)},
        {"CatchRadiusPointImages", R::Integer, 3, 8000, -1, false, LAYOUT_INT(CatchRadiusPointImages)},
        INTEGER("PointOffset", PointOffset),
        INTEGER("ManPointcode", Man_Pointcode),
        {"FilterFactor", R::Integer, 1, IntMax, -1, false, ALG_INT(FilterFactor)},
        {"WallisMean", R::Number, 0, 255, 1, false, ALG(WallisMean)},
        {"WallisSigma", R::Number, 1, 255, 1, false, ALG(WallisSigma)},
        {"WallisB", R::Number, 0, 1, 1, false, ALG(WallisB)},
        {"WallisC", R::Number, 0.1, 2, 2, false, ALG(WallisC)},
        INTEGER("CoGPointcode", CoG_Pointcode),
        INTEGER("EllPointcode", Ell_Pointcode),
        INTEGER("EdgePointcode", Edge_PointCode),
        INTEGER("TMPointcode", TM_Pointcode),
        {"TemplateSizes", R::TemplateSizes, 0, 0, 0, false, nullptr, nullptr, nullptr},
        INTEGER("CorrPointcode", Corr_Pointcode),
        {"CorrThreshold", R::Number, 0, 1, 2, false, ALG(Corr_Threshold)},
        INTEGER("BlobPointcode", Blob_Pointcode),
        INTEGER("InterestPointcode", Interest_PointCode),
        INTEGER("InterestOffset", Interest_PointOffset),
        INTEGER("MoravecV", MoravecVmin),
        INTEGER("FoerstnerW", FoerstnerWmin),
        INTEGER("FoerstnerQ", FoerstnerQmin),
        INTEGER("SusanT", SusanBrightness),
        {"DeltaX", R::ObjectLength, 0, Big, 0, false, LAYOUT(DeltaFloatingMarkX)},
        {"DeltaY", R::ObjectLength, 0, Big, 0, false, LAYOUT(DeltaFloatingMarkY)},
        {"DeltaZ", R::ObjectLength, 0, Big, 0, false, LAYOUT(DeltaFloatingMarkZ)},
        {"AdjustkTest", R::Number, 0, Big, 3, false, ADJUST(kTest)},
        {"AdjustOutlierFactor", R::Number, 0, Big, 3, false, ADJUST(OutlierFactor)},
        {"AdjustMaxError", R::AdjustLength, 0, Big, 0, false, ADJUST(MaxError)},
        {"SigmaX", R::ObjectLength, -Big, Big, 0, true, NOISE(SigmaXref)},
        {"SigmaY", R::ObjectLength, -Big, Big, 0, true, NOISE(SigmaYref)},
        {"SigmaZ", R::ObjectLength, -Big, Big, 0, true, NOISE(SigmaZref)},
        {"Sigmax", R::ImageLength, -Big, Big, 0, true, NOISE(SigmaXpic)},
        {"Sigmay", R::ImageLength, -Big, Big, 0, true, NOISE(SigmaYpic)},
        {"MaxSigma", R::Number, -Big, Big, 1, false,
         [](const TOptionsCopies& c) -> double { return c.Function.MaxSigmaLevel; },
         [](TOptionsCopies& c, double v) { c.Function.MaxSigmaLevel = v; }, nullptr},
        {"NoiseX0", R::ObjectLength, -Big, Big, 0, true, NOISE(NoiseX0)},
        {"NoiseY0", R::ObjectLength, -Big, Big, 0, true, NOISE(NoiseY0)},
        {"NoiseZ0", R::ObjectLength, -Big, Big, 0, true, NOISE(NoiseZ0)},
        {"NoiseOmega", R::Angle, -Big, Big, 0, true, NOISE(NoiseOmega)},
        {"NoisePhi", R::Angle, -Big, Big, 0, true, NOISE(NoisePhi)},
        {"NoiseKappa", R::Angle, -Big, Big, 0, true, NOISE(NoiseKappa)},
        {"NoisePrincDist", R::ImageLength, -Big, Big, 0, true, NOISE(PrincDistNoise)},
        {"NoisePrincPtX", R::ImageLength, -Big, Big, 0, true, NOISE(PrincPtXNoise)},
        {"NoisePrincPtY", R::ImageLength, -Big, Big, 0, true, NOISE(PrincPtYNoise)},
        {"NoiseA1", R::Number, -Big, Big, -4, true, NOISE(A1Noise)},
        {"NoiseA2", R::Number, -Big, Big, -4, true, NOISE(A2Noise)},
        {"NoiseA3", R::Number, -Big, Big, -4, true, NOISE(A3Noise)},
        {"NoiseB1", R::Number, -Big, Big, -4, true, NOISE(B1Noise)},
        {"NoiseB2", R::Number, -Big, Big, -4, true, NOISE(B2Noise)},
        {"NoiseC1", R::Number, -Big, Big, -4, true, NOISE(C1Noise)},
        {"NoiseC2", R::Number, -Big, Big, -4, true, NOISE(C2Noise)},
        {"PointCloudLimit", R::Integer, -IntMax, IntMax, -1, false, LAYOUT_INT(LimitPointcloud)},
        {"PointSize3D", R::Number, 0, Big, 2, false, LAYOUT(PointSize)},
        {"CameraSize3D", R::Number, 0, Big, 2, false, LAYOUT(CameraSize)},
        {"Transparency3D", R::Number, 0, 1, 1, false, LAYOUT(Transparency)},
        {"AxisLength3D", R::Number, 0, Big, 2, false, LAYOUT(AxisLength)},
    };
}

#undef LAYOUT
#undef LAYOUT_INT
#undef ALG
#undef ALG_INT
#undef ADJUST
#undef NOISE
#undef INTEGER

// Accepts surrounding blanks but no decimal part. "12" gives 12, while "1.5", "" and values beyond
// int32 give false.
bool readInt(const QString& text, double& value)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<double>(v);
    return true;
}

}  // namespace

const std::vector<TChainEntry>& OptionsValidationChain()
{
    // Built once on first use and shared afterwards, so ChainIndex results stay valid for the
    // program's lifetime.
    static const std::vector<TChainEntry> chain = buildChain();
    return chain;
}

int ChainIndex(const char* name)
{
    const auto& chain = OptionsValidationChain();
    // Linear search by exact, case-sensitive name, so "SigmaX" and "Sigmax" are different entries.
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (std::strcmp(chain[i].Name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

TChainUnit ChainUnitOf(const TChainEntry& entry, const TOptionsCopies& copies)
{
    const LayoutParameters& l = copies.Layout;
    bool image = entry.Reader == ChainReader::ImageLength;
    if (entry.Reader == ChainReader::AdjustLength) {
        // AdjustLength depends on the adjustment set chosen now, so the same entry can change unit
        // between calls.
        const int set = copies.CurrentAdjustmentSet;
        // py' is a ratio: read in a length unit, the intersection's limit was scaled by the unit's factor.
        if (set == IntersectionAdjustment)
            return {NumberFamily, 0, RatioDecimals(l.DecimalsImage, entry.Get ? entry.Get(copies) : 0.0)};
        // Interior and relative sets use the image unit; every other set, including -1, uses the
        // object unit.
        image = set == InteriorAdjustment || set == RelativeAdjustment;
    }
    switch (entry.Reader) {
    case ChainReader::ImageLength:
    case ChainReader::ObjectLength:
    case ChainReader::AdjustLength:
        return image ? TChainUnit{LengthFamily, l.MetricUnitsImage, l.DecimalsImage}
                     : TChainUnit{LengthFamily, l.MetricUnitsObject, l.DecimalsObject};
    case ChainReader::Angle:
        return {AngleFamily, l.AngleUnits, l.DecimalsAngle};
    case ChainReader::Pixels:
        // Pixels always use the pixel unit with the entry's own decimals, regardless of the
        // layout's unit choices.
        return {LengthFamily, PixelLengthUnit, entry.Decimals};
    default:
        return {NumberFamily, 0, entry.Decimals};
    }
}

QString ChainText(const TChainEntry& entry, const TOptionsCopies& copies)
{
    // The TemplateSizes entry has no accessor and shows no text.
    if (!entry.Get)
        return {};
    const double value = entry.Get(copies);
    // Integer entries with negative decimals are shown as the rounded integer with no unit.
    // Negative decimals on other readers, such as the noise coefficients with -4, go on to the
    // unit formatting.
    if (entry.Decimals < 0 && (entry.Reader == ChainReader::Integer || entry.Reader == ChainReader::PlainInt))
        return QString::number(toInt(value));
    const TChainUnit unit = ChainUnitOf(entry, copies);
    if (unit.Family == NumberFamily)
        return FloatToText(entry.Decimals < 0 ? 12 : 0, unit.Decimals, value).trimmed();
    // The last flag is true only for pixel entries.
    return FormatValueUnit(value, unit.Family, unit.Unit, 0, unit.Decimals, entry.Reader == ChainReader::Pixels);
}

bool ReadChainText(const TChainEntry& entry, const TOptionsCopies& copies, const QString& text, double& value)
{
    double v = 0.0;
    bool ok = false;
    switch (entry.Reader) {
    case ChainReader::PlainInt:
    case ChainReader::Integer:
        ok = readInt(text, v);
        break;
    case ChainReader::TemplateSizes:
        // The size check is not a text edit and can never be read.
        return false;
    default: {
        const TChainUnit unit = ChainUnitOf(entry, copies);
        // The text is trimmed and passed through CommaToPoint before parsing in the entry's unit
        // family. Infinite or NaN results are refused.
        ok = ParseValueUnit(CommaToPoint(text.trimmed()), unit.Family, unit.Unit, v) && std::isfinite(v);
    }
    }
    // Bounds are inclusive. A CatchRadiusImage of exactly 1 px passes, and 0.5 px fails.
    if (!ok || v < entry.Min || v > entry.Max)
        return false;
    value = v;
    return true;
}

bool TemplateSizesMatch(const AlgorithmParameters& a)
{
    // If either the template or the weight is unset there is nothing to compare, so the check
    // passes.
    if (!a.CurrentTemplate || !a.CurrentWeight)
        return true;
    const int tw = a.CurrentTemplate->TemplateWidth, th = a.CurrentTemplate->TemplateHeight;
    const TmcmImage* weight = a.CurrentWeight->TemplateImage.get();
    // When the weight image is loaded, its actual size is used instead of the recorded width and
    // height.
    const int ww = weight ? weight->Width() : a.CurrentWeight->TemplateWidth;
    const int wh = weight ? weight->Height() : a.CurrentWeight->TemplateHeight;
    return tw == ww && th == wh;
}

int RunValidationChain(TOptionsCopies& copies, const std::function<TChainInput(int index)>& input, int first, int last)
{
    const auto& chain = OptionsValidationChain();
    // A negative or too-large last runs the chain to its final entry.
    if (last < 0 || last >= static_cast<int>(chain.size()))
        last = static_cast<int>(chain.size()) - 1;
    for (int i = std::max(first, 0); i <= last; ++i) {
        const TChainEntry& entry = chain[i];
        // The size check takes no input; a mismatch stops the chain at this index like an invalid
        // edit.
        if (entry.Reader == ChainReader::TemplateSizes) {
            if (!TemplateSizesMatch(copies.Algorithm))
                return i;
            continue;
        }
        const TChainInput in = input(i);
        // Skipped entries keep their current value and do not stop the chain.
        if (in.Skip)
            continue;
        // Mends values below the shown decimals (0.001 mm shown in m) lost or refused by OK and Save.
        double value = in.Unchanged && entry.Get ? (entry.Opt ? entry.Opt(copies)->Value : entry.Get(copies)) : NAN;
        // An unchanged in-range value is kept unrounded. For example, 0.001 m shown as "0.00"
        // keeps 0.001 instead of failing or becoming 0. Otherwise the text must parse within the
        // bounds.
        if (!(value >= entry.Min && value <= entry.Max) && !ReadChainText(entry, copies, in.Text, value))
            return i;
        // Optional entries store both the value and the check box state; plain entries go through
        // Set.
        if (entry.Opt) {
            OptionalValue* opt = entry.Opt(copies);
            opt->Value = value;
            opt->Active = in.Checked;
        } else {
            entry.Set(copies, value);
        }
    }
    return -1;
}

int ReadAdjustmentSet(TOptionsCopies& copies, const std::function<TChainInput(int index)>& input)
{
    // Before the first set is chosen there is no record to write, so nothing is read.
    if (copies.CurrentAdjustmentSet < 0)
        return -1;
    return RunValidationChain(copies, input, ChainIndex("AdjustkTest"), ChainIndex("AdjustMaxError"));
}

void ApplyStoredRules(TOptionsCopies& copies)
{
    LayoutParameters& l = copies.Layout;
    // The negated test also turns the switch off for a NaN length, not only for a length within
    // 1e-30 of zero.
    if (!(std::fabs(l.XYZSystemLine.Value) > 1e-30))
        l.XYZSystemLine.Show = 0;
    if (!(std::fabs(l.RasterLine.Value) > 1e-30))
        l.RasterLine.Show = 0;
    // The 3D error scale and switch follow the object residual settings, with ShowErrors
    // normalised to 0 or 1.
    l.ErrorScale = l.ObjectResidualFactor;
    l.ShowErrors = l.ShowObjectResiduals != 0 ? 1 : 0;
    RectificationOptions& r = copies.Function.RectificationOptions;
    // Recomputed on each call, so the stored code always matches the three list choices.
    r.RectificationMethod = RectificationMethodCode(r.OrthophotoMethod, r.PlaneRectMethod, r.DiffRectMethod);
}

// ---- Flag and code rules ------------------------------------------------------------------------

namespace {
// The spherical value covers three bits (0x700); any one of them counts as spherical.
constexpr std::uint16_t CorrNone = 0x1, CorrPrincipal = 0x2, CorrRadial = 0x4, CorrDecentring = 0x8,
                        CorrAffinity = 0x10, CorrAll = ImageCorrectionAll, CorrAngular = 0x80,
                        CorrSpherical = 0x700, CorrLensMap = 0x800;
}

CorrectionChoice CorrectionChoiceOf(std::uint16_t flags)
{
    // None is tested first, so flags holding both the none bit and any all bit still read as None.
    if (flags & CorrNone)
        return CorrectionChoice::None;
    if (flags & CorrAll)
        return CorrectionChoice::All;
    return CorrectionChoice::Selection;
}

TCorrectionBoxes CorrectionBoxesOf(std::uint16_t flags)
{
    TCorrectionBoxes b;
    // Each box is true when any of its bits is set, because the masked value is converted to bool.
    b.Principal = flags & CorrPrincipal;
    b.Radial = flags & CorrRadial;
    b.Angular = flags & CorrAngular;
    b.Decentring = flags & CorrDecentring;
    b.Affinity = flags & CorrAffinity;
    b.Spherical = flags & CorrSpherical;
    b.LensMap = flags & CorrLensMap;
    return b;
}

std::uint16_t ImageCorrectionsFrom(CorrectionChoice choice, TCorrectionBoxes& boxes)
{
    std::uint16_t flags = 0;
    switch (choice) {
    case CorrectionChoice::None:
        flags = CorrNone;
        break;
    case CorrectionChoice::All:
        flags = CorrAll;
        break;
    case CorrectionChoice::Selection:
        // The selection boxes count only under Selection. Spherical, lens map and angular are
        // applied under every choice.
        if (boxes.Principal)
            flags |= CorrPrincipal;
        if (boxes.Radial) {
            flags |= CorrRadial;
            // Within a selection radial wins. With both Radial and Angular checked, the result
            // keeps the radial bit and the Angular box is cleared.
            boxes.Angular = false;
        }
        if (boxes.Decentring)
            flags |= CorrDecentring;
        if (boxes.Affinity)
            flags |= CorrAffinity;
        break;
    }
    if (boxes.Angular) {
        // The angular bit replaces the radial bit. This also clears a radial bit that the All
        // value may carry.
        flags = static_cast<std::uint16_t>((flags | CorrAngular) & ~CorrRadial);
        boxes.Radial = false;
    }
    if (boxes.LensMap)
        flags |= CorrLensMap;
    if (boxes.Spherical)
        flags |= CorrSpherical;
    return flags;
}

TUnknownBoxes UnknownBoxesOf(std::uint8_t u)
{
    // Each box shows whether its bit is set in the packed unknowns.
    return {(u & UnknownTranslation) != 0, (u & UnknownRotation) != 0, (u & UnknownPrincipal) != 0,
            (u & UnknownRadial) != 0,      (u & UnknownTangential) != 0, (u & UnknownAffinity) != 0};
}

std::uint8_t ResectionUnknownsFrom(const TUnknownBoxes& b)
{
    unsigned u = 0;
    if (b.Translation)
        u |= UnknownTranslation;
    if (b.Rotation)
        u |= UnknownRotation;
    if (b.Principal)
        u |= UnknownPrincipal;
    // Each distortion group also sets the principal bit, so Radial alone gives the radial and
    // principal bits.
    if (b.Radial)
        u |= UnknownRadial | UnknownPrincipal;
    if (b.Decentring)
        u |= UnknownTangential | UnknownPrincipal;
    if (b.Affinity)
        u |= UnknownAffinity | UnknownPrincipal;
    return static_cast<std::uint8_t>(u);
}

std::uint8_t RectificationMethodCode(int orthophotoMethod, int planeMethod, int diffMethod)
{
    switch (orthophotoMethod) {
    // Mode 0 passes the plane method through as the code. Mode 1 is always 5. Mode 2 offsets the
    // differential method by 6, so method 1 gives 7. Other modes give 0.
    case 0: return static_cast<std::uint8_t>(planeMethod);
    case 1: return 5;
    case 2: return static_cast<std::uint8_t>(diffMethod + 6);
    default: return 0;
    }
}

int ZoomIndexOf(int zoomFactor)
{
    // Maps factor 2 to index 0, 4 to 1 and 10 to 4. Odd factors round down (5 gives 2), and
    // everything outside the range clamps to 0..4.
    return std::clamp((zoomFactor - 1) / 2, 0, 4);
}

int ZoomFactorOf(int index)
{
    // The inverse for indices 0..4: index 3 gives factor 8.
    return 2 * index + 2;
}

TSeparatorView SplitSeparators(const QString& separators)
{
    TSeparatorView view;
    view.Delimiters = separators;
    // The tab becomes the check box and is removed from the text. A blank only sets its flag and
    // stays in Delimiters.
    if (view.Delimiters.contains(QLatin1Char('\t'))) {
        view.Tab = true;
        view.Delimiters.remove(QLatin1Char('\t'));
    }
    view.Blank = view.Delimiters.contains(QLatin1Char(' '));
    return view;
}

QString JoinSeparators(const QString& delimiters, bool tab, bool blank)
{
    // Keeps at most the first 10 characters of the delimiter text.
    QString result = delimiters.left(10);
    if (tab)
        result = QStringLiteral("\t");
    if (blank)
        result = QStringLiteral(" ");
    return result;
}

QString StripFreeFormat(const QString& text)
{
    QString result = text;
    // Every blank and comma is removed anywhere in the string: "a, b" becomes "ab".
    result.remove(QLatin1Char(' '));
    result.remove(QLatin1Char(','));
    return result;
}

namespace {
// Degrees per radian, 180 divided by pi.
constexpr double DegreesPerRadian = 57.295779513082320877;
}

double MaxAngleFromDegrees(int degrees)
{
    // 45 degrees gives about 0.7854 radians.
    return degrees / DegreesPerRadian;
}

int MaxAngleToDegrees(double radians)
{
    // Rounds to the nearest whole degree, so a stored 0.7854 shows as 45.
    return static_cast<int>(std::lround(radians * DegreesPerRadian));
}

int AutoSaveSeconds(int intervalMs)
{
    // Integer division truncates: 1500 ms shows as 1 s.
    return intervalMs / 1000;
}

int AutoSaveIntervalMs(int seconds)
{
    // No overflow check: the product must stay within int.
    return seconds * 1000;
}

TRecipeEdit InsertProcessLetter(const QString& recipe, int selectionStart, int selectionLength, QChar letter)
{
    // Clamping keeps the selection inside the text. A start past the end appends the letter, and
    // an overlong length replaces only up to the end.
    const int start = std::clamp(selectionStart, 0, static_cast<int>(recipe.size()));
    const int length = std::clamp(selectionLength, 0, static_cast<int>(recipe.size()) - start);
    TRecipeEdit edit;
    // "ABC" with start 1 and length 1 and letter 'X' gives "AXC", with the caret at 2, right after
    // the inserted letter.
    edit.Text = recipe.left(start) + letter + recipe.mid(start + length);
    edit.Caret = start + 1;
    return edit;
}

std::uint8_t AlgorithmFromButtons(const std::array<bool, 7>& checked)
{
    // Scans in on-screen order, not by value. With buttons 1 and 5 both checked, 5 wins because it
    // comes before 1 here.
    static constexpr std::array<int, 7> readingOrder{0, 2, 3, 4, 6, 5, 1};
    for (int value : readingOrder)
        if (checked[value])
            return static_cast<std::uint8_t>(value);
    // No checked button gives value 0.
    return 0;
}

int FilterMaskSum(const AlgorithmParameters::TFilterMask& mask, int size)
{
    // The half-width is size/2, so size 3 sums the central 3x3 block and size 4 sums 5x5. The
    // half-width is capped at the mask's own half-size.
    const int a = std::clamp(size / 2, 0, AlgorithmParameters::FilterMaskHalf);
    int sum = 0;
    for (int i = -a; i <= a; ++i)
        for (int j = -a; j <= a; ++j)
            sum += mask[i + AlgorithmParameters::FilterMaskHalf][j + AlgorithmParameters::FilterMaskHalf];
    return sum;
}
