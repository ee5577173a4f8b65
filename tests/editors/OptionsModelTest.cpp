// The options dialog's rules without widgets: page choice, copies, the validation chain and the
// flag and code maths.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "AlgorithmBlock.h"
#include "OptionsModel.h"
#include "ParameterFile.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "TestSupport.h"

#include <map>

namespace {

// Fixture that resets the global program state before and after each test, so settings one test
// writes into LayoutSettings, FunctionSettings, AlgorithmSettings or ApplicationSettings cannot
// leak into the next.
class OptionsModelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

// Chain input from a table of texts by entry name; entries not listed show their stored value.
std::function<TChainInput(int)> texts(const TOptionsCopies& copies, std::map<std::string, QString> typed)
{
    // The copies are captured by reference and the typed map by value, so the closure must not
    // outlive the copies. An entry that is not typed is shown from the copies as they are when
    // that entry is asked for, which is after any earlier entries have been stored.
    return [&copies, typed](int index) {
        const TChainEntry& entry = OptionsValidationChain()[index];
        TChainInput in;
        const auto it = typed.find(entry.Name);
        in.Text = it != typed.end() ? it->second : ChainText(entry, copies);
        // Checked comes from the entry's optional-value accessor when it has one, and entries
        // without Opt report unchecked. The const_cast is needed because Opt takes a non-const
        // copies reference.
        in.Checked = entry.Opt ? entry.Opt(const_cast<TOptionsCopies&>(copies))->Active : false;
        return in;
    };
}

}  // namespace

TEST_F(OptionsModelTest, PageChoiceGivesTopPageSubPageAndHelpSuffix)
{
    // Each case maps a flat page index to the expected top page, sub page and help topic suffix.
    struct Case {
        int index;
        int top;
        int sub;
        const char* suffix;
    };
    // Indices 0 to 23 spread over four top pages. For example, 13 is sub page 5 of top page 1, and
    // 20 starts top page 3. The out-of-range indices -1 and 99 fall back to page 0/0 with
    // "_Program", the same as index 0.
    const Case cases[] = {
        {0, 0, 0, "_Program"},          {1, 0, 0, "_Program"},         {6, 0, 5, "_Menu"},
        {7, 1, 0, "_Measuring process"}, {13, 1, 5, "_Interest operators"}, {14, 2, 0, "_Interior orientation"},
        {17, 2, 2, "_3D calculation"},  {19, 2, 4, "_Simulation"},     {20, 3, 0, "_3D graphics"},
        {23, 3, 2, "_Images"},          {-1, 0, 0, "_Program"},        {99, 0, 0, "_Program"},
    };
    for (const Case& c : cases) {
        const TOptionsPageChoice choice = ChooseOptionsPage(c.index);
        EXPECT_EQ(choice.TopPage, c.top) << c.index;
        EXPECT_EQ(choice.SubPage, c.sub) << c.index;
        EXPECT_EQ(choice.HelpTopicSuffix, QString::fromUtf8(c.suffix)) << c.index;
    }
    // The keyword is the fixed prefix joined to the suffix of the chosen page: index 20 gives "_3D
    // graphics" and so "Extras_Einstellungen_3D graphics".
    EXPECT_EQ(OptionsHelpKeyword(ChooseOptionsPage(20).HelpTopicSuffix), "Extras_Einstellungen_3D graphics");
}

TEST_F(OptionsModelTest, DefaultResetsOnlyTheLayoutCopy)
{
    TOptionsCopies copies;
    // BeginOptions fills the copies from the global settings. Each test that works on
    // TOptionsCopies calls it before editing them.
    BeginOptions(copies);
    copies.Layout.DecimalsObject = 7;
    copies.Function.PolynomialOrder = 3;
    copies.Algorithm.Man_Pointcode = 42;
    copies.Layout.RectificationArea.MaxY = 80.0;
    copies.Layout.RectificationArea.Objectborders = 1;
    // Only the Layout copy goes back to the InitLayoutParameters defaults. The function edit (3)
    // and the operator edit (42) stay as typed.
    ResetLayoutCopy(copies);
    LayoutParameters defaults;
    InitLayoutParameters(defaults);
    EXPECT_EQ(copies.Layout.DecimalsObject, defaults.DecimalsObject);
    // The last rectification area is no setting with a default: the reset keeps it.
    EXPECT_EQ(copies.Layout.RectificationArea.MaxY, 80.0);
    EXPECT_EQ(copies.Layout.RectificationArea.Objectborders, 1);
    EXPECT_EQ(copies.Function.PolynomialOrder, 3);
    EXPECT_EQ(copies.Algorithm.Man_Pointcode, 42);
}

TEST_F(OptionsModelTest, SaveWritesAllThreeCopiesAndAbortRestoresTheLayout)
{
    // Qt's test mode keeps the run away from the user's real standard locations.
    QStandardPaths::setTestModeEnabled(true);
    TempFolder folder;
    // Points the parameter file at a temporary folder, so SaveOptionsAsDefault writes there and
    // ReadParameterFile can read the same file back.
    ApplicationSettings.ParameterFile = folder.file("Tevo.ini");
    const int openedDecimals = LayoutSettings.DecimalsObject;
    const int openedOrder = FunctionSettings.PolynomialOrder;
    const int openedCode = AlgorithmSettings.Man_Pointcode;

    TOptionsCopies copies;
    BeginOptions(copies);
    copies.Layout.DecimalsObject = openedDecimals + 2;
    // Picks an order that always differs from the opened one: 2 becomes 3, and any other value
    // becomes 2.
    copies.Function.PolynomialOrder = openedOrder == 2 ? 3 : 2;
    copies.Algorithm.Man_Pointcode = openedCode + 17;
    // A return of 0 means the file was written.
    ASSERT_EQ(SaveOptionsAsDefault(copies), 0);
    // The edits of the function and operator copies are not in force before OK.
    EXPECT_EQ(FunctionSettings.PolynomialOrder, openedOrder);
    EXPECT_EQ(AlgorithmSettings.Man_Pointcode, openedCode);
    // Whatever layout edits reached the live settings, aborting must bring DecimalsObject back to
    // the value it had when the dialog opened.
    AbortOptions(copies);
    EXPECT_EQ(LayoutSettings.DecimalsObject, openedDecimals);

    // Clearing the state before reading proves the checked values come from the file and not from
    // memory.
    ResetProgramState();
    // Starting at -1 makes the check fail if the read never sets the status.
    int status = -1;
    ReadParameterFile(folder.file("Tevo.ini"), status);
    EXPECT_EQ(status, 0);
    // The file holds all three edited copies: decimals plus 2, the alternated order, and the code
    // plus 17.
    EXPECT_EQ(LayoutSettings.DecimalsObject, openedDecimals + 2);
    EXPECT_EQ(FunctionSettings.PolynomialOrder, copies.Function.PolynomialOrder);
    EXPECT_EQ(AlgorithmSettings.Man_Pointcode, openedCode + 17);
}

TEST_F(OptionsModelTest, ChainStopsAtTheFirstInvalidEditAndKeepsLaterValues)
{
    TOptionsCopies copies;
    BeginOptions(copies);
    // Kept to show that entries after the failing one are not stored.
    const double deformation = copies.Layout.DeformationFactor;
    const double catchImage = copies.Layout.CatchRadiusImage;
    // The chain runs its entries in order and returns the index of the first entry that fails.
    // "abc" in ResidualFactor fails, so DeformationFactor and CatchRadiusImage, which come after
    // it, keep their values.
    const int failed = RunValidationChain(copies, texts(copies, {{"WinSizeX", "640"},
                                                                {"ResidualFactor", "abc"},
                                                                {"DeformationFactor", "77"},
                                                                {"CatchRadiusImage", "33"}}));
    EXPECT_EQ(failed, ChainIndex("ResidualFactor"));
    EXPECT_EQ(copies.Layout.DefaultWinSizeX, 640);  // before the invalid edit: stored
    EXPECT_EQ(copies.Layout.DeformationFactor, deformation);
    EXPECT_EQ(copies.Layout.CatchRadiusImage, catchImage);
}

TEST_F(OptionsModelTest, ChainEntriesAcceptAndRejectByRange)
{
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    };
    // For example, CatchRadiusImage accepts 8000 but rejects 0 and 9000. Transparency3D rejects
    // 1.5 yet accepts the comma form 0,5. SigmaX rejects empty text but accepts 0. WinSizeX takes
    // a negative number but not a fraction.
    const Case cases[] = {
        {"WinSizeX", "-20", true},          {"WinSizeX", "1.5", false},
        {"CatchRadiusImage", "0", false},   {"CatchRadiusImage", "9000", false},
        {"CatchRadiusImage", "8000", true}, {"ImageMinError", "-3", true},
        {"ObjectMinError", "-3", false},    {"ManPointcode", "-1", false},
        {"ManPointcode", "0", true},        {"Transparency3D", "1.5", false},
        {"Transparency3D", "0,5", true},    {"WallisC", "0.05", false},
        {"SigmaX", "", false},              {"SigmaX", "0", true},
        {"CorrThreshold", "1.01", false},   {"PointCloudLimit", "-5", true},
    };
    for (const Case& c : cases) {
        TOptionsCopies copies;
        // Fresh copies for each case, so a value stored by one case cannot affect another.
        BeginOptions(copies);
        const int index = ChainIndex(c.name);
        ASSERT_GE(index, 0) << c.name;
        // Passing the same index as the first and last entry runs only that entry. A negative
        // result means the text was accepted.
        const int failed = RunValidationChain(copies, texts(copies, {{c.name, c.text}}), index, index);
        EXPECT_EQ(failed < 0, c.valid) << c.name << " " << c.text;
    }
}

TEST_F(OptionsModelTest, OptionalValueTakesTheBoxState)
{
    TOptionsCopies copies;
    BeginOptions(copies);
    const int index = ChainIndex("NoiseX0");
    // The input gives text "0" with the box checked. The optional value takes Active from the box
    // and Value from the text, so the chain stores both.
    const int failed = RunValidationChain(
        copies, [&](int) { return TChainInput{QStringLiteral("0"), true, false}; }, index, index);
    EXPECT_EQ(failed, -1);
    EXPECT_TRUE(copies.Function.NoiseX0.Active);
    EXPECT_EQ(copies.Function.NoiseX0.Value, 0.0);
}

TEST_F(OptionsModelTest, ObjectUnitChangeShowsTheCatchRadiusInMetres)
{
    TOptionsCopies copies;
    BeginOptions(copies);
    // The stored radius is in mm whatever unit is shown.
    copies.Layout.CatchRadiusObject = 100.0;  // mm
    copies.Layout.MetricUnitsObject = 1;      // mm
    copies.Layout.DecimalsObject = 1;
    const TChainEntry& entry = OptionsValidationChain()[ChainIndex("CatchRadiusObject")];
    // With mm and one decimal, 100 mm shows as 100.
    EXPECT_EQ(ChainText(entry, copies).toDouble(), 100.0);
    copies.Layout.MetricUnitsObject = 2;  // m
    // Switching the unit to m shows the same 100 mm as 0.1.
    EXPECT_EQ(ChainText(entry, copies).toDouble(), 0.1);
    double value = 0.0;
    // Reading converts back to the stored unit: 0.25 m becomes 250 mm.
    ASSERT_TRUE(ReadChainText(entry, copies, QStringLiteral("0.25"), value));
    EXPECT_DOUBLE_EQ(value, 250.0);
}

// Max. error is shown and read in the image unit (here µm) for the interior and relative orientation,
// as a plain ratio for the intersection (py' is no length), and in the object unit (m) for the absolute
// orientation, the resection and the plane. The stored value (mm, or the ratio) is what the
// computations compare, so files keep their meaning.
TEST_F(OptionsModelTest, MaxErrorIsInTheUnitOfItsFunction)
{
    TOptionsCopies copies;
    BeginOptions(copies);
    copies.Layout.MetricUnitsImage = 0;   // µm
    copies.Layout.DecimalsImage = 1;
    copies.Layout.MetricUnitsObject = 2;  // m
    // Image lengths are shown in µm with one decimal, and object lengths in m with four decimals.
    copies.Layout.DecimalsObject = 4;
    struct Case {
        int set;
        double stored;
        const char* shown;
        const char* typed;
        double read;
    };
    // Interior: 0.002 mm shows as 2.0 µm, and a typed 3 µm reads as 0.003 mm. Resection: 5 mm
    // shows as 0.0050 m, and a typed 0.02 m reads as 20 mm. Intersection: the ratio shows as
    // 0.00010 and reads back with no scaling.
    const Case cases[] = {
        {InteriorAdjustment, 0.002, "2.0", "3", 0.003},
        {RelativeAdjustment, 0.002, "2.0", "3", 0.003},
        {ResectionAdjustment, 5.0, "0.0050", "0.02", 20.0},
        {IntersectionAdjustment, 0.0001, "0.00010", "0.00002", 0.00002},
        {AbsoluteAdjustment, 5.0, "0.0050", "0.02", 20.0},
        {BestFitPlaneAdjustment, 5.0, "0.0050", "0.02", 20.0},
    };
    // One chain entry serves every set. CurrentAdjustmentSet chooses which AdjustmentPar element
    // it shows and reads.
    const TChainEntry& entry = OptionsValidationChain()[ChainIndex("AdjustMaxError")];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        copies.CurrentAdjustmentSet = c.set;
        copies.Function.AdjustmentPar[c.set].MaxError = c.stored;
        EXPECT_EQ(ChainText(entry, copies), QString::fromLatin1(c.shown));
        double value = -1.0;
        ASSERT_TRUE(ReadChainText(entry, copies, QString::fromLatin1(c.typed), value));
        EXPECT_DOUBLE_EQ(value, c.read);
        // Shown and read back unchanged, the stored value stays.
        ASSERT_TRUE(ReadChainText(entry, copies, ChainText(entry, copies), value));
        EXPECT_DOUBLE_EQ(value, c.stored);
    }
}

TEST_F(OptionsModelTest, AdjustmentSetSwitchKeepsTypedValues)
{
    TOptionsCopies copies;
    BeginOptions(copies);
    copies.CurrentAdjustmentSet = ResectionAdjustment;
    std::map<std::string, QString> typed{{"AdjustkTest", "3.5"}, {"AdjustOutlierFactor", "0.25"}, {"AdjustMaxError", "0.5"}};
    // ReadAdjustmentSet reads the adjustment entries into the current set and returns -1 when all
    // of them are valid. The 0.5 typed for max. error is in the object unit, so only a positive
    // stored value is checked.
    EXPECT_EQ(ReadAdjustmentSet(copies, texts(copies, typed)), -1);
    // Switching the set after the read leaves the resection values stored in their own
    // AdjustmentPar element.
    copies.CurrentAdjustmentSet = IntersectionAdjustment;
    const AdjustmentParameters& resection = copies.Function.AdjustmentPar[ResectionAdjustment];
    EXPECT_DOUBLE_EQ(resection.kTest, 3.5);
    EXPECT_DOUBLE_EQ(resection.OutlierFactor, 0.25);
    EXPECT_GT(resection.MaxError, 0.0);

    // An invalid value in the set being left stops there: the later values are not stored.
    const double before = copies.Function.AdjustmentPar[IntersectionAdjustment].MaxError;
    // The read stops at "x" and returns the AdjustkTest index, so the "9" typed for max. error
    // never reaches the intersection set.
    EXPECT_EQ(ReadAdjustmentSet(copies, texts(copies, {{"AdjustkTest", "x"}, {"AdjustMaxError", "9"}})),
              ChainIndex("AdjustkTest"));
    EXPECT_EQ(copies.Function.AdjustmentPar[IntersectionAdjustment].MaxError, before);
}

TEST_F(OptionsModelTest, TemplateAndWeightOfDifferentSizeFailTheChain)
{
    TTemplateRecord tmpl, weight;
    tmpl.TemplateWidth = tmpl.TemplateHeight = 31;
    weight.TemplateWidth = weight.TemplateHeight = 21;
    TOptionsCopies copies;
    BeginOptions(copies);
    // The copies hold plain pointers to these local records, so the records must outlive each
    // chain run.
    copies.Algorithm.CurrentTemplate = &tmpl;
    copies.Algorithm.CurrentWeight = &weight;
    // Sizes of 31 and 21 fail the TemplateSizes entry even with nothing typed. Once both sizes are
    // 31, the whole chain passes.
    EXPECT_EQ(RunValidationChain(copies, texts(copies, {})), ChainIndex("TemplateSizes"));
    weight.TemplateWidth = weight.TemplateHeight = 31;
    EXPECT_EQ(RunValidationChain(copies, texts(copies, {})), -1);
}

TEST_F(OptionsModelTest, DeletedTemplateIsForgottenEverywhere)
{
    TTemplateRecord first, second;
    AlgorithmSettings.CurrentTemplate = &second;
    AlgorithmSettings.TM_CurrentTemplate = 1;
    AlgorithmSettings.Corr_Template = 1;
    TOptionsCopies copies;
    BeginOptions(copies);
    copies.Algorithm.Corr_Template = 2;
    // Forgetting entry 1 of the template list clears the pointer to it in the live settings and in
    // the copies, and turns every index equal to 1 into -1. An index above 1 (2 in the copy) drops
    // by one.
    ForgetTemplateReferences(copies, TemplateListTemplates, 1, &second);
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, nullptr);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, -1);
    EXPECT_EQ(AlgorithmSettings.Corr_Template, -1);
    EXPECT_EQ(copies.Algorithm.CurrentTemplate, nullptr);
    EXPECT_EQ(copies.Algorithm.Corr_Template, 1);  // a later template moves down
}

TEST_F(OptionsModelTest, ImageCorrectionFlags)
{
    struct Case {
        CorrectionChoice choice;
        TCorrectionBoxes boxes;
        std::uint16_t flags;
    };
    // Gives the box order: principal point, radial, angular, decentring, affine, spherical, map.
    auto boxes = [](bool pp, bool rad, bool ang, bool dec, bool aff, bool sph, bool map) {
        return TCorrectionBoxes{pp, rad, ang, dec, aff, sph, map};
    };
    const Case cases[] = {
        {CorrectionChoice::Selection, boxes(false, true, true, false, false, false, false), 0x4},
        {CorrectionChoice::All, boxes(false, false, true, false, false, false, false), 0xA0},
        {CorrectionChoice::None, boxes(true, true, false, false, false, false, false), 0x1},
        {CorrectionChoice::Selection, boxes(true, false, true, true, true, false, true), 0x89A},
        {CorrectionChoice::All, boxes(false, false, false, false, false, true, false), 0x720},
    };
    for (const Case& c : cases) {
        // A copy of the case's boxes is passed, so the case table itself stays untouched.
        TCorrectionBoxes b = c.boxes;
        EXPECT_EQ(ImageCorrectionsFrom(c.choice, b), c.flags);
    }
    // The reverse mapping gets the choice back from a stored flag word. Below, 0x200 sets the
    // Spherical box.
    EXPECT_EQ(CorrectionChoiceOf(0x1), CorrectionChoice::None);
    EXPECT_EQ(CorrectionChoiceOf(0x20), CorrectionChoice::All);
    EXPECT_EQ(CorrectionChoiceOf(0x86), CorrectionChoice::Selection);
    EXPECT_TRUE(CorrectionBoxesOf(0x200).Spherical);
}

TEST_F(OptionsModelTest, ResectionUnknownsAndCodes)
{
    // Starts from the boxes of the unknowns word 3 and adds Decentring, which gives 0x17.
    TUnknownBoxes boxes = UnknownBoxesOf(3);
    boxes.Decentring = true;
    EXPECT_EQ(ResectionUnknownsFrom(boxes), 0x17);
    EXPECT_EQ(ResectionUnknownsFrom(TUnknownBoxes{true, true, true, false, false, false}), 0x7);
    EXPECT_EQ(ResectionUnknownsFrom(TUnknownBoxes{true, true, false, true, false, true}), 0x2F);

    struct Rect {
        int mode, plane, diff, code;
    };
    // The code depends on mode, plane and differential method together. Mode 2 with plane 0 and no
    // differential method gives 6, and with plane 4 and method 1 gives 7.
    for (const Rect r : {Rect{0, 3, 1, 3}, Rect{1, 3, 1, 5}, Rect{2, 0, 0, 6}, Rect{2, 4, 1, 7}})
        EXPECT_EQ(RectificationMethodCode(r.mode, r.plane, r.diff), r.code);

    // Indices 0 to 4 survive a round trip through the zoom factor. Factor 8 maps to index 3, and
    // index 4 is factor 10.
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(ZoomIndexOf(ZoomFactorOf(index)), index);
    EXPECT_EQ(ZoomIndexOf(8), 3);
    EXPECT_EQ(ZoomFactorOf(4), 10);
}

TEST_F(OptionsModelTest, SeparatorsAndFreeFormats)
{
    // The tab flag alone gives a tab, and the tab flag with the blank flag gives a blank. With no
    // flags, a long delimiter text is cut to its first ten characters.
    EXPECT_EQ(JoinSeparators(";,", true, false), "\t");
    EXPECT_EQ(JoinSeparators(";,", true, true), " ");
    EXPECT_EQ(JoinSeparators("abcdefghijkl", false, false), "abcdefghij");
    // Splitting turns the tab into its flag and removes it from the text. The blank is both
    // flagged and kept in Delimiters, which gives "; ".
    const TSeparatorView view = SplitSeparators(QStringLiteral(";\t "));
    EXPECT_TRUE(view.Tab);
    EXPECT_TRUE(view.Blank);
    EXPECT_EQ(view.Delimiters, "; ");
    // Commas and blanks are removed from the free format.
    EXPECT_EQ(StripFreeFormat(QStringLiteral("P, X ,Y, Z")), "PXYZ");
}

TEST_F(OptionsModelTest, AnglesRecipesAndOperatorChoice)
{
    // 45 degrees converts to π/4 radians and back to the integer 45. The autosave interval
    // converts 60 s to 60000 ms and back.
    EXPECT_NEAR(MaxAngleFromDegrees(45), 0.785398, 1e-6);
    EXPECT_EQ(MaxAngleToDegrees(MaxAngleFromDegrees(45)), 45);
    EXPECT_EQ(AutoSaveIntervalMs(60), 60000);
    EXPECT_EQ(AutoSaveSeconds(60000), 60);

    // Inserting into empty text at caret 0 gives "S". In "SE" at caret 1 with nothing selected, T
    // goes in to give "STE", and the caret moves to 2.
    TRecipeEdit edit = InsertProcessLetter(QString(), 0, 0, QLatin1Char('S'));
    EXPECT_EQ(edit.Text, "S");
    edit = InsertProcessLetter(QStringLiteral("SE"), 1, 0, QLatin1Char('T'));
    EXPECT_EQ(edit.Text, "STE");
    EXPECT_EQ(edit.Caret, 2);
    // With 2 characters selected from caret 1, K replaces "EC" in "SEC", which gives "SK".
    EXPECT_EQ(InsertProcessLetter(QStringLiteral("SEC"), 1, 2, QLatin1Char('K')).Text, "SK");

    std::array<bool, 7> buttons{};
    // With no button pressed the result is 0.
    EXPECT_EQ(AlgorithmFromButtons(buttons), 0);
    buttons[5] = true;
    EXPECT_EQ(AlgorithmFromButtons(buttons), 5);
    buttons[6] = true;  // "Edge detection" is read before "Cross correlation"
    EXPECT_EQ(AlgorithmFromButtons(buttons), 6);
}

TEST_F(OptionsModelTest, FilterResetGivesTheMaskSum)
{
    AlgorithmParameters::TFilterMask mask{};
    int sum = 0;
    // These arguments fill the 5×5 mask so that it sums to 25. Summed at size 3, the same mask
    // gives 9.
    FillFilterKernel(0, 5, 1, mask, sum);
    EXPECT_EQ(sum, 25);
    EXPECT_EQ(FilterMaskSum(mask, 5), 25);
    EXPECT_EQ(FilterMaskSum(mask, 3), 9);
}

TEST_F(OptionsModelTest, StoredRulesSwitchOffZeroAxesAndGrid)
{
    TOptionsCopies copies;
    BeginOptions(copies);
    copies.Layout.XYZSystemLine.Show = 1;
    copies.Layout.XYZSystemLine.Value = 0.0;
    copies.Layout.RasterLine.Show = 1;
    copies.Layout.RasterLine.Value = 10.0;
    copies.Layout.ObjectResidualFactor = 4.0;
    copies.Layout.ShowObjectResiduals = 2;
    copies.Function.RectificationOptions.OrthophotoMethod = 2;
    copies.Function.RectificationOptions.DiffRectMethod = 1;
    // An XYZ axis line with value 0 is switched off, while the grid with value 10 stays on.
    // ErrorScale takes ObjectResidualFactor (4) and ShowErrors becomes 1 from ShowObjectResiduals
    // 2. Orthophoto method 2 with differential method 1 yields rectification method 7.
    ApplyStoredRules(copies);
    EXPECT_EQ(copies.Layout.XYZSystemLine.Show, 0);
    EXPECT_EQ(copies.Layout.RasterLine.Show, 1);
    EXPECT_EQ(copies.Layout.ErrorScale, 4.0);
    EXPECT_EQ(copies.Layout.ShowErrors, 1);
    EXPECT_EQ(copies.Function.RectificationOptions.RectificationMethod, 7);
}
