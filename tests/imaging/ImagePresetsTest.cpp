/*
 * Tests for preset files, which store a list of image steps as text. SavePreset writes a
 * PresetName line and then one block per step, in CRLF lines with indented keys. LoadPreset reads
 * the file back, appends the steps to a list it is given, returns the preset name and reports a
 * status. imagePresetsAllKinds builds one step of each of the five kinds the format carries, with
 * values picked to show any loss. The tests cover exact round trips, what writing refuses, how key
 * lines find their step, how errors and the step cap end or cut a load, and how damaged or missing
 * values are held to range or left at zero.
 */
#include <gtest/gtest.h>

#include "ImagePresets.h"
#include "ReadNotes.h"
#include "TestSupport.h"
#include "TmcmImage.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <tuple>

namespace {

// Values are picked so a round trip would show loss: a gain that is no short decimal, a gamma
// below 1, a negative filter threshold, text lines with blanks around them, an empty line and
// lines shaped like keys, and a principal distance with 15 significant digits.
TImageStepList imagePresetsAllKinds()
{
    TImageStepList list;
    TFuncLookupTable lut;
    lut.Gain = 255.0 / 128;
    lut.Offset = -12.5;
    lut.Gamma = 0.37;
    lut.Gmin = 12;
    lut.Gmax = 200;
    lut.Nsteps = 7;
    lut.BackRed = 1;
    lut.BackGreen = 2;
    lut.BackBlue = 3;
    // Method 6 fills the Red, Green and Blue tables from the values above before the hand edit
    // below.
    BuildLookupTable(lut, lcIntensity, 6);
    lut.Green[5] = 77;  // free-hand touch: the tables are stored, not rebuilt
    lut.LUTmethod = 13;
    lut.Name = QStringLiteral("Free-hand");
    list.push_back({StepCaption(lut), lut});
    TFuncFilter filter;
    filter.FilterMethod = 18;
    filter.FilterEffect = 2;
    filter.FilterSize = 9;
    filter.FilterThreshold = -40;
    filter.Name = QStringLiteral("Adaptive contrast");
    list.push_back({StepCaption(filter), filter});
    TFuncColorMode color;
    color.ColorMode = 7;
    color.Name = QStringLiteral("RGB to IHS");
    list.push_back({StepCaption(color), color});
    TFuncTextMode text;
    // The lines test that text is kept as it is. Leading and trailing blanks and the empty line
    // must survive, and "Class=Filter" and "x=1" must not be read as keys.
    text.Lines = {QStringLiteral("  Tevo  "), QString(), QStringLiteral("Class=Filter"), QStringLiteral("x=1")};
    text.Name = TextStepName(text);
    text.HasFont = true;
    // The family is the application's own, so it exists on the machine and survives loading; an
    // unknown family would be replaced by the default.
    text.Font = {QGuiApplication::font().family(), 17, 0x123456};
    text.TextPosX = -5;
    text.TextPosY = 33;
    text.TextCorner = 3;
    text.BrushStyle = 0;
    text.BackColor = 0xABCDEF;
    list.push_back({StepCaption(text), text});
    TFuncLightFallOff light;
    // A 15-digit value and a tiny format height show that reals survive writing and reading with
    // exact equality.
    light.Parameters.Interior.Ck = -24.1234567890123;
    light.Parameters.Interior.FormatWidth = 36;
    light.Parameters.Interior.FormatHeight = 1e-3;
    light.Name = QStringLiteral("Light fall-off");
    list.push_back({StepCaption(light), light});
    return list;
}

// Calls LoadPreset without the optional cap flag and error line outputs.
QString imagePresetsLoad(const QString& file, TImageStepList& list, int& status)
{
    return LoadPreset(file, list, status);
}

}  // namespace

TEST(ImagePresets, RealsAreWrittenInTheLongForm)
{
    // Reals have a sign or a space, one digit, 14 decimals and an exponent with a sign and four
    // digits.
    EXPECT_EQ(PresetRealText(1), QStringLiteral(" 1.00000000000000E+0000"));
    EXPECT_EQ(PresetRealText(-0.25), QStringLiteral("-2.50000000000000E-0001"));
}

// Saves, checks a few raw lines, then loads into a list that already holds a step and compares
// every field that was set.
TEST(ImagePresets, AllFiveKindsRoundTripExactly)
{
    TempFolder dir;
    const TImageStepList saved = imagePresetsAllKinds();
    // Status 0 means the file was written. The name key is indented two spaces; gamma and the
    // table lines of the contrast block are indented four.
    ASSERT_EQ(SavePreset(saved, QStringLiteral("My preset"), dir.file(QStringLiteral("p.tvr"))), 0);
    const QByteArray bytes = dir.read(QStringLiteral("p.tvr"));
    EXPECT_TRUE(bytes.startsWith("PresetName=My preset\r\nClass=Contrast\r\n  LUTname=Free-hand\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n    Gamma= 3.70000000000000E-0001\r\n"));
    // RGB=197121 packs BackRed 1, BackGreen 2 and BackBlue 3 as 1 + 2*256 + 3*65536. LUT=3 opens
    // the three tables, whose first entries from method 6 are zeros.
    EXPECT_TRUE(bytes.contains("\r\n    RGB=197121\r\n    LUT=3\r\n    0 0 0 0 0 0 0 "));
    TImageStepList loaded;
    // A step already in the list shows that loading appends after it rather than replacing it.
    loaded.push_back({QStringLiteral("kept"), TFuncColorMode{}});
    // -5 is a value the load must overwrite with 0.
    int status = -5;
    EXPECT_EQ(imagePresetsLoad(dir.file(QStringLiteral("p.tvr")), loaded, status), QStringLiteral("My preset"));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(loaded.size(), saved.size() + 1);
    EXPECT_EQ(loaded[0].Caption, QStringLiteral("kept"));
    for (size_t i = 0; i < saved.size(); ++i) {
        const TImageStep& a = saved[i].Step;
        const TImageStep& b = loaded[i + 1].Step;
        // index() compares which kind of step each variant holds, so the loaded steps keep kind,
        // caption and name in the same order.
        ASSERT_EQ(a.index(), b.index()) << i;
        EXPECT_EQ(loaded[i + 1].Caption, saved[i].Caption);
        EXPECT_EQ(StepName(a), StepName(b));
    }
    const auto& l0 = std::get<TFuncLookupTable>(saved[0].Step);
    const auto& l1 = std::get<TFuncLookupTable>(loaded[1].Step);
    EXPECT_EQ(l1.Gain, 255.0 / 128);
    EXPECT_EQ(l1.Offset, l0.Offset);
    EXPECT_EQ(l1.Gamma, l0.Gamma);
    EXPECT_EQ(l1.Gmin, 12);
    EXPECT_EQ(l1.Gmax, 200);
    EXPECT_EQ(l1.Nsteps, 7);
    EXPECT_EQ(std::tie(l1.BackRed, l1.BackGreen, l1.BackBlue), std::make_tuple(1, 2, 3));
    EXPECT_EQ(l1.LUTmethod, 13);
    // Equal tables, including the hand-changed Green[5], show they were read from the file, not
    // rebuilt from method 13.
    EXPECT_TRUE(l1.Red == l0.Red && l1.Green == l0.Green && l1.Blue == l0.Blue);
    const auto& f1 = std::get<TFuncFilter>(loaded[2].Step);
    EXPECT_EQ(f1.FilterMethod, 18);
    EXPECT_EQ(f1.FilterEffect, 2);
    EXPECT_EQ(f1.FilterSize, 9);
    EXPECT_EQ(f1.FilterThreshold, -40);
    // NoiseLevel was never set, and it reads back as 0.
    EXPECT_EQ(f1.NoiseLevel, 0);
    EXPECT_EQ(std::get<TFuncColorMode>(loaded[3].Step).ColorMode, 7);
    const auto& t0 = std::get<TFuncTextMode>(saved[3].Step);
    const auto& t1 = std::get<TFuncTextMode>(loaded[4].Step);
    EXPECT_EQ(t1.Lines, t0.Lines);  // as they are: blanks, empty lines and key-like lines
    EXPECT_TRUE(t1.HasFont);
    EXPECT_EQ(t1.Font.Name, t0.Font.Name);
    EXPECT_EQ(t1.Font.Size, 17);
    EXPECT_EQ(t1.Font.Color, 0x123456u);
    EXPECT_EQ(std::tie(t1.TextPosX, t1.TextPosY, t1.TextCorner, t1.BrushStyle, t1.BackColor),
              std::tie(t0.TextPosX, t0.TextPosY, t0.TextCorner, t0.BrushStyle, t0.BackColor));
    const auto& g1 = std::get<TFuncLightFallOff>(loaded[5].Step);
    // Exact equality with the 15-digit value the step was saved with.
    EXPECT_EQ(g1.Parameters.Interior.Ck, -24.1234567890123);
    EXPECT_EQ(g1.Parameters.Interior.FormatWidth, 36);
    EXPECT_EQ(g1.Parameters.Interior.FormatHeight, 1e-3);
}

// Writing refuses an empty step list or an empty file name with -1, and returns a positive status
// when the folder is missing.
TEST(ImagePresets, WritingRules)
{
    TempFolder dir;
    // With the empty list no file is created either.
    EXPECT_EQ(SavePreset({}, QStringLiteral("x"), dir.file(QStringLiteral("e.tvr"))), -1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("e.tvr"))));
    TImageStepList list = imagePresetsAllKinds();
    EXPECT_EQ(SavePreset(list, QStringLiteral("x"), QString()), -1);
    // Correlation steps are left out.
    TFuncCorrelation corr;
    corr.Name = QStringLiteral("t.png");
    TImageStepList only = {{StepCaption(corr), corr}};
    ASSERT_EQ(SavePreset(only, QStringLiteral("c"), dir.file(QStringLiteral("c.tvr"))), 0);
    // What is left is only the name line with its CRLF: a preset with no steps.
    EXPECT_EQ(dir.read(QStringLiteral("c.tvr")), QByteArray("PresetName=c\r\n"));
    // A folder that does not exist: a file status, nothing written.
    EXPECT_GT(SavePreset(list, QStringLiteral("x"), dir.file(QStringLiteral("no/such/p.tvr"))), 0);
}

TEST(ImagePresets, ReadingRules)
{
    TempFolder dir;
    struct Case {
        const char* what;
        const char* text;
        const char* name;      // expected preset name
        QStringList captions;  // expected steps
        int status;
    };
    // Each case gives the file text and the expected name, step captions and status. A caption is
    // the class followed by the step's name in parentheses. A step joins the list only when its
    // name key is read, and a value out of range drops that line, not the step. An error that ends
    // the load gives an empty name.
    const std::vector<Case> cases = {
        {"only a name", "PresetName=Alone\r\n", "Alone", {}, 0},
        {"no name line: the file name", "Class=Color\r\nColorName=Grey\r\nColorMode=1\r\n", "f.tvr",
         {"Color (Grey)"}, 0},
        {"keys ignore case and indentation", "presetNAME=a\r\n   CLASS=filter\r\n\tfiltername=Median\r\n   FILTERMETHOD=3\r\n",
         "a", {"Filter (Median)"}, 0},
        {"a block without a name adds no step",
         "PresetName=b\r\nClass=Filter\r\nFilterMethod=3\r\nClass=Color\r\nColorName=c\r\n", "b", {"Color (c)"}, 0},
        {"correlation block", "Class=Correlation\r\nCorrName=cross.png\r\nCorrThreshold=0.7\r\n", "f.tvr",
         {"Correlation (cross.png)"}, 0},
        {"unknown class and its keys ignored", "Class=Sharpen\r\nSharpenName=x\r\nClass=Color\r\nColorName=d\r\n",
         "f.tvr", {"Color (d)"}, 0},
        {"filter 99: the line is ignored, not the step",
         "Class=Filter\r\nFilterName=bad\r\nFilterMethod=99\r\nClass=Color\r\nColorName=e\r\n", "f.tvr",
         {"Filter (bad)", "Color (e)"}, 0},
        {"effect 3 ignored", "Class=Filter\r\nFilterName=bad\r\nFilterEffect=3\r\n", "f.tvr", {"Filter (bad)"}, 0},
        {"colour mode 9 ignored", "Class=Color\r\nColorName=bad\r\nColorMode=9\r\n", "f.tvr", {"Color (bad)"}, 0},
        {"corner 5 ignored", "Class=Text\r\nTextName=bad\r\nTextCorner=5\r\n", "f.tvr", {"Text (bad)"}, 0},
        {"contrast method 15 ignored", "Class=Contrast\r\nLUTname=bad\r\nLUTmethod=15\r\n", "f.tvr",
         {"Contrast (bad)"}, 0},
        {"infinite gain ignored", "Class=Contrast\r\nLUTname=bad\r\nGain=1e999\r\n", "f.tvr", {"Contrast (bad)"}, 0},
        {"short table ends the load, the step before stays",
         "Class=Color\r\nColorName=e\r\nClass=Contrast\r\nLUTname=short\r\nLUT=3\r\n1 2 3\r\nClass=Color\r\n"
         "ColorName=f\r\n",
         "", {"Color (e)"}, 100},
        {"TextStrings beyond the file", "Class=Text\r\nTextName=t\r\nTextStrings=1000000000\r\nonly line\r\n",
         "f.tvr", {"Text (t)"}, 0},
        {"light fall-off captioned with its name", "Class=Light fall-off\r\nLightName=Corners\r\n", "f.tvr",
         {"Light fall-off (Corners)"}, 0},
        {"a name before any block adds nothing", "ColorName=early\r\nClass=Color\r\nColorName=g\r\n", "f.tvr",
         {"Color (g)"}, 0},
    };
    for (const Case& c : cases) {
        // The same file name is rewritten for each case, so "f.tvr" is the name expected wherever
        // the file has no PresetName line.
        dir.write(QStringLiteral("f.tvr"), QByteArray(c.text));
        TImageStepList list;
        int status = -5;
        EXPECT_EQ(imagePresetsLoad(dir.file(QStringLiteral("f.tvr")), list, status), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        QStringList captions;
        for (const TImageStepItem& item : list)
            captions << item.Caption;
        EXPECT_EQ(captions, c.captions) << c.what;
    }
    TImageStepList list;
    int status = 0;
    // A missing file gives an empty name and status 2, and adds no step.
    EXPECT_TRUE(imagePresetsLoad(dir.file(QStringLiteral("missing.tvr")), list, status).isEmpty());
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(list.empty());
}

// Key lines act on the most recent step of their kind, also after a block of another kind and after
// the step's name line; a new block of the same kind takes the keys from then on.
TEST(ImagePresets, KeyLinesActOnTheMostRecentStepOfTheirKind)
{
    TempFolder dir;
    struct Case {
        const char* what;
        const char* text;
        QStringList captions;
        std::vector<int> methods;  // FilterMethod of each filter step in list order
        int colorMode;             // ColorMode of the first colour step, -1 none
    };
    // FilterMethod after a colour block still reaches filter a. A new unnamed filter block takes
    // later keys, so filter a keeps 2. An unknown class leaves the colour step current for
    // ColorMode. "three" does not read, so 3 stays.
    const std::vector<Case> cases = {
        {"after a block of another kind",
         "Class=Filter\r\nFilterName=a\r\nClass=Color\r\nColorName=c\r\nFilterMethod=3\r\nColorMode=2\r\n",
         {"Filter (a)", "Color (c)"}, {3}, 2},
        {"keys before the name line and after it",
         "Class=Filter\r\nFilterMethod=4\r\nFilterName=a\r\nFilterMethod=5\r\n", {"Filter (a)"}, {5}, -1},
        {"a new block of the kind takes the keys; unnamed, it joins nothing",
         "Class=Filter\r\nFilterName=a\r\nFilterMethod=2\r\nClass=Filter\r\nFilterMethod=6\r\n",
         {"Filter (a)"}, {2}, -1},
        {"an unknown class leaves the current steps",
         "Class=Color\r\nColorName=c\r\nClass=Sharpen\r\nColorMode=4\r\n", {"Color (c)"}, {}, 4},
        {"an unreadable value keeps the one before",
         "Class=Filter\r\nFilterName=a\r\nFilterMethod=3\r\nFilterMethod=three\r\n", {"Filter (a)"}, {3}, -1},
    };
    for (const Case& c : cases) {
        dir.write(QStringLiteral("k.tvr"), QByteArray(c.text));
        TImageStepList list;
        int status = -5;
        LoadPreset(dir.file(QStringLiteral("k.tvr")), list, status);
        EXPECT_EQ(status, 0) << c.what;
        QStringList captions;
        std::vector<int> methods;
        // Stays -1 until the first colour step is met, then holds that step's mode.
        int colorMode = -1;
        for (const TImageStepItem& item : list) {
            captions << item.Caption;
            if (const auto* f = std::get_if<TFuncFilter>(&item.Step))
                methods.push_back(f->FilterMethod);
            if (const auto* m = std::get_if<TFuncColorMode>(&item.Step); m && colorMode < 0)
                colorMode = m->ColorMode;
        }
        EXPECT_EQ(captions, c.captions) << c.what;
        EXPECT_EQ(methods, c.methods) << c.what;
        EXPECT_EQ(colorMode, c.colorMode) << c.what;
    }
}

// A line that does not read, or a colour table short of 768 numbers, ends the load with status 100
// and the line: the steps named before stay in the list (after those already there), the table's
// own step and everything after it do not; the preset gives no name.
TEST(ImagePresets, AnErrorEndsTheLoadKeepingTheStepsBeforeIt)
{
    TempFolder dir;
    const QByteArray twoSteps = "PresetName=Broken\r\nClass=Color\r\n  ColorName=Grey\r\n  ColorMode=1\r\n"
                                "Class=Filter\r\n  FilterName=Median\r\n  FilterMethod=3\r\n";
    QByteArray table = "Class=Contrast\r\n  LUTname=Short\r\n    LUT=3\r\n";
    // 700 numbers where three tables need 768. A line break follows every 256th number, so the
    // table spans three lines, the last holding 188 numbers.
    for (int i = 0; i < 700; ++i)
        table += QByteArray::number(i % 256) + ((i + 1) % 256 == 0 ? "\r\n" : " ");
    table += "\r\n";
    const QByteArray after = "Class=Color\r\n  ColorName=After\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        int line;  // the line named: the one that did not read, or the table's "LUT" line
    };
    const Case cases[] = {
        {"a table of 700 numbers, then the next block", twoSteps + table + after, 10},
        {"a table of 700 numbers at the end of the file", twoSteps + table, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write(QStringLiteral("b.tvr"), c.text));
        TImageStepList list;
        // A step present before the load, to show that the kept steps come after those already in
        // the list.
        TFuncColorMode earlier;
        earlier.Name = QStringLiteral("Earlier");
        list.push_back({StepCaption(earlier), earlier});
        int status = 0;
        int line = 0;
        // The fifth argument receives the line of the error. A load ended by an error returns no
        // preset name.
        EXPECT_TRUE(LoadPreset(dir.file(QStringLiteral("b.tvr")), list, status, nullptr, &line).isEmpty());
        EXPECT_EQ(status, 100);
        EXPECT_EQ(line, c.line);
        QStringList captions;
        for (const TImageStepItem& item : list)
            captions << item.Caption;
        // In both cases the short table's contrast step and the colour block after it are gone.
        EXPECT_EQ(captions, (QStringList{"Color (Earlier)", "Color (Grey)", "Filter (Median)"}));
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(std::get<TFuncColorMode>(list[1].Step).ColorMode, 1);
        EXPECT_EQ(std::get<TFuncFilter>(list[2].Step).FilterMethod, 3);
    }
    // A line holding a NUL byte is no line of a preset: it is named and left out, the rest is read.
    ASSERT_TRUE(dir.write(QStringLiteral("b.tvr"), twoSteps + "Class=Te" + '\0' + "xt\r\n" + after));
    TImageStepList list;
    int status = -1;
    TReadNotes notes;
    EXPECT_EQ(LoadPreset(dir.file(QStringLiteral("b.tvr")), list, status, nullptr, nullptr), QStringLiteral("Broken"));
    EXPECT_EQ(status, 0);
    QStringList captions;
    for (const TImageStepItem& item : list)
        captions << item.Caption;
    EXPECT_EQ(captions, (QStringList{"Color (Grey)", "Filter (Median)", "Color (After)"}));
    ASSERT_EQ(notes.Count(), 1);
    EXPECT_EQ(notes.Notes()[0].Line, 8);
}

TEST(ImagePresets, DamagedValuesAreHeldToTheDataModel)
{
    TempFolder dir;
    // Every integer here is out of its range, and each table's first entry is 300, more than a
    // byte holds.
    QByteArray text = "PresetName=damaged\r\nClass=Contrast\r\nLUTname=n\r\nLUTmethod=4\r\nNsteps=100000\r\n"
                      "Gmin=-7\r\nGmax=999\r\nGamma=0\r\nGain=1e300\r\nOffset=-300\r\nLUT=3\r\n";
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 256; ++i)
            text += QByteArray::number(i == 0 ? 300 : i) + ' ';
        text += "\r\n";
    }
    text += "Class=Filter\r\nFilterName=f\r\nFilterSize=100000\r\nFilterThreshold=-100000\r\n"
            "Class=Text\r\nTextName=t\r\nTextFont=No Such Font Family 123\r\nTextSize=0\r\nTextBrushStyle=9\r\n"
            "TextStrings=2\r\n  a  \r\n";
    dir.write(QStringLiteral("d.tvr"), text);
    TImageStepList list;
    int status = 0;
    EXPECT_EQ(imagePresetsLoad(dir.file(QStringLiteral("d.tvr")), list, status), QStringLiteral("damaged"));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.size(), 3u);
    const auto& lut = std::get<TFuncLookupTable>(list[0].Step);
    // Integers are held to their ranges: Nsteps down to 256, Gmin up to 0, Gmax down to 255.
    EXPECT_EQ(lut.Nsteps, 256);
    EXPECT_EQ(lut.Gmin, 0);
    EXPECT_EQ(lut.Gmax, 255);
    // The reals have no range of their own: they stand as written.
    EXPECT_EQ(lut.Gamma, 0);
    EXPECT_EQ(lut.Gain, 1e300);
    EXPECT_EQ(lut.Offset, -300);
    // A table entry of 300 is held to 255; entries already in range stay as they are.
    EXPECT_EQ(lut.Red[0], 255);
    EXPECT_EQ(lut.Blue[200], 200);
    const auto& filter = std::get<TFuncFilter>(list[1].Step);
    // Size 100000 is held to 255 and threshold -100000 to -255.
    EXPECT_EQ(filter.FilterSize, 255);
    EXPECT_EQ(filter.FilterThreshold, -255);
    const auto& t = std::get<TFuncTextMode>(list[2].Step);
    // TextStrings=2 with only one line left in the file gives that one line, its blanks kept.
    EXPECT_EQ(t.Lines, QStringList{QStringLiteral("  a  ")});
    EXPECT_EQ(t.Font.Name, QGuiApplication::font().family());  // an unknown family keeps the default
    EXPECT_GE(t.Font.Size, 1);
    // BrushStyle 9 is brought back into 0..1.
    EXPECT_LE(t.BrushStyle, 1);
    // The loaded contrast step runs: the builder with Nsteps 100000 no longer divides by zero.
    TFuncLookupTable rebuilt = lut;
    // With the loaded Nsteps of 256, method 4 maps entry 100 to itself.
    BuildLookupTable(rebuilt, lcIntensity, 4);
    EXPECT_EQ(rebuilt.Red[100], 100);
}

// Gain, offset, gamma and the correlation threshold are read as the file writes them, whatever their
// size; the tables built from them hold every entry to 0..255 and a shown-back contrast to its range.
TEST(ImagePresets, ContrastAndCorrelationRealsStandAsWritten)
{
    struct Case {
        const char* line;
        double TFuncLookupTable::*field;
        double value;
        int method;
        std::array<int, 3> table;  // entries 0, 100 and 255 of the rebuilt table
    };
    // Each file sets Gain 1 and Offset 255, then one line overrides a field, and the rebuilt table
    // is sampled at entries 0, 100 and 255. Gain -1 gives 255 - v, so entry 100 becomes 155. Gain
    // 1e300 turns 0 into 0 + 255 and saturates everything above, and gain -1e300 sends every entry
    // but 0 to 0. Offset 300 saturates at 255.
    const Case cases[] = {
        {"Gain=-1", &TFuncLookupTable::Gain, -1.0, 6, {255, 155, 0}},      // with Offset 255: the negative
        {"Gain=1e300", &TFuncLookupTable::Gain, 1e300, 6, {255, 255, 255}},
        {"Gain=-1e300", &TFuncLookupTable::Gain, -1e300, 6, {255, 0, 0}},
        {"Offset=300", &TFuncLookupTable::Offset, 300.0, 6, {255, 255, 255}},
        {"Gamma=20", &TFuncLookupTable::Gamma, 20.0, 7, {0, 243, 255}},
        {"Gamma=0", &TFuncLookupTable::Gamma, 0.0, 7, {0, 0, 255}},
        {"Gamma=-2", &TFuncLookupTable::Gamma, -2.0, 7, {255, 255, 255}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dir.write(QStringLiteral("r.tvr"), QByteArray("Class=Contrast\r\nLUTname=n\r\nGain=1\r\nOffset=255\r\n") +
                                               c.line + "\r\n");
        TImageStepList list;
        int status = 0;
        imagePresetsLoad(dir.file(QStringLiteral("r.tvr")), list, status);
        ASSERT_EQ(list.size(), 1u);
        TFuncLookupTable lut = std::get<TFuncLookupTable>(list[0].Step);
        // The pointer to member picks the field the case's line set, so one check serves gain,
        // offset and gamma.
        EXPECT_EQ(lut.*c.field, c.value);
        BuildLookupTable(lut, lcIntensity, c.method);
        EXPECT_EQ((std::array<int, 3>{lut.Red[0], lut.Red[100], lut.Red[255]}), c.table);
        // Any gain, however large, gives a contrast within -255..255; gain -1 and below give -255.
        const int contrast = ContrastOfGain(lut.Gain);
        EXPECT_GE(contrast, -255);
        EXPECT_LE(contrast, 255);
    }
    EXPECT_EQ(ContrastOfGain(-1e300), -255);
    EXPECT_EQ(ContrastOfGain(-1), -255);
    dir.write(QStringLiteral("c.tvr"), "Class=Correlation\r\nCorrName=cross.png\r\nCorrThreshold=-0.5\r\n");
    TImageStepList list;
    int status = 0;
    imagePresetsLoad(dir.file(QStringLiteral("c.tvr")), list, status);
    ASSERT_EQ(list.size(), 1u);
    // A negative threshold is kept as it was written.
    EXPECT_EQ(std::get<TFuncCorrelation>(list[0].Step).Threshold, -0.5);
}

// A step read from a file starts with every field zero or empty, not with the dialog's defaults:
// what its block leaves out stays zero (a contrast step without tables maps everything to 0, a text
// step without "TextBrushStyle" is opaque, a light fall-off step without "FocalLength" has none). A font
// made by "TextFont" is the system's at its usual size.
TEST(ImagePresets, StepsReadStartFromZeroFields)
{
    TempFolder dir;
    // Each block has only a name, except the second text block, which adds TextFont so that a step
    // without a font can be compared with one that has a font.
    ASSERT_TRUE(dir.write(QStringLiteral("z.tvr"), "PresetName=zero\r\nClass=Contrast\r\nLUTname=c\r\n"
                                                   "Class=Filter\r\nFilterName=f\r\n"
                                                   "Class=Text\r\nTextName=t\r\n"
                                                   "Class=Text\r\nTextName=u\r\nTextFont=x\r\n"
                                                   "Class=Light fall-off\r\nLightName=l\r\n"));
    TImageStepList list;
    int status = -1;
    EXPECT_EQ(imagePresetsLoad(dir.file(QStringLiteral("z.tvr")), list, status), QStringLiteral("zero"));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.size(), 5u);
    // A light fall-off block without camera lines has no principal distance, focal length or pixel size.
    const InteriorOrientation& io = std::get<TFuncLightFallOff>(list[4].Step).Parameters.Interior;
    // All four camera values stay 0.0 because the block names none of them.
    EXPECT_EQ(std::tie(io.Ck, io.Focal, io.Px, io.Py), std::make_tuple(0.0, 0.0, 0.0, 0.0));
    const auto& lut = std::get<TFuncLookupTable>(list[0].Step);
    EXPECT_EQ(std::tie(lut.Gain, lut.Offset, lut.Gamma), std::make_tuple(0.0, 0.0, 0.0));
    EXPECT_EQ(std::tie(lut.Gmin, lut.Gmax, lut.Nsteps), std::make_tuple(0, 0, 0));
    EXPECT_EQ(lut.Red[200], 0);
    EXPECT_EQ(lut.Blue[255], 0);
    EXPECT_EQ(std::get<TFuncFilter>(list[1].Step).FilterSize, 0);
    const auto& t = std::get<TFuncTextMode>(list[2].Step);
    EXPECT_EQ(t.BrushStyle, 0);
    EXPECT_FALSE(t.HasFont);
    const auto& u = std::get<TFuncTextMode>(list[3].Step);
    EXPECT_TRUE(u.HasFont);
    EXPECT_EQ(u.Font.Size, TTextFont().Size);
    // A filter of size 0 says so when it runs, instead of filtering with a size nobody chose.
    TmcmImage picture(8, 8, IF_GREY8), out(8, 8, IF_GREY8);
    // A copy given method 1; its size is still the loaded 0.
    TFuncFilter mean = std::get<TFuncFilter>(list[1].Step);
    mean.FilterMethod = 1;
    EXPECT_EQ(ApplyFilterStep(mean, &picture, &out, TImageStepContext()), kStepBadParameter);
}

TEST(ImagePresets, StepsPastTheCapAreLeftOutAndSaid)
{
    TempFolder dir;
    QByteArray text = "PresetName=Many\r\n";
    // Ten more named colour blocks than the cap allows.
    for (int i = 0; i < kMaxPresetSteps + 10; ++i)
        text += "Class=Color\r\nColorName=c" + QByteArray::number(i) + "\r\nColorMode=1\r\n";
    ASSERT_TRUE(dir.write(QStringLiteral("many.tvr"), text));
    TImageStepList list;
    int status = 0;
    bool capped = false;
    // The fourth argument reports the cap. The load still returns the name, with status 1004, and
    // keeps exactly kMaxPresetSteps steps.
    EXPECT_EQ(LoadPreset(dir.file(QStringLiteral("many.tvr")), list, status, &capped), QStringLiteral("Many"));
    EXPECT_TRUE(capped);
    EXPECT_EQ(status, 1004);
    ASSERT_EQ(list.size(), size_t(kMaxPresetSteps));
    // The last step kept is c(kMaxPresetSteps - 1), so the first blocks in the file are the ones
    // kept and the rest are dropped.
    EXPECT_EQ(list.back().Caption, QStringLiteral("Color (c%1)").arg(kMaxPresetSteps - 1));
}
