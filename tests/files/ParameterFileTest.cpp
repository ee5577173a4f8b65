/*
 * Tests the program's parameter file: key=value lines for layout, algorithm and function settings,
 * count keys followed by value lines, groups of member keys, template and weight lists, and user
 * toolbar buttons. The fixture resets the global settings and the parameter-file state around each
 * test, and points the settings' file name into a temporary folder. readText writes given lines to
 * a file, reads it and returns the status; blockLines captures what one block writer emits;
 * lineAfter fetches the value line under a key. Round-trip tests compare written files line by
 * line, leaving out the lines isUnreadLine names. Read notes gathered during a read are checked
 * for line, text and reason.
 */
#include "ParameterFile.h"

#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "LayoutBlock.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QSet>

namespace {

class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetParameterFile();
        // WriteParameterFile writes to ApplicationSettings.ParameterFile, so this keeps every
        // default write inside the test's folder.
        ApplicationSettings.ParameterFile = folder.file(QStringLiteral("Tevo.ini"));
    }
    void TearDown() override
    {
        ResetParameterFile();
        ResetProgramState();
    }
    // Reads lines as a parameter file; returns the status.
    int readText(const QStringList& lines)
    {
        // Every call reuses in.ini, overwriting the previous content.
        const QString name = folder.file(QStringLiteral("in.ini"));
        EXPECT_TRUE(WriteLines(name, lines));
        // The status starts at -7, so a read that leaves it unset fails the comparisons.
        int status = -7;
        ReadParameterFile(name, status);
        return status;
    }
    // The block written by a writer, as lines.
    template <class Writer>
    QStringList blockLines(Writer write)
    {
        const QString name = folder.file(QStringLiteral("block.txt"));
        TTextFile f;
        // The file is opened for rewriting and committed before reading, so the lines returned are
        // those actually on disk.
        EXPECT_EQ(f.Open(name, tmRewrite), 0);
        write(f);
        EXPECT_EQ(f.Commit(), 0);
        return FileLines(name);
    }
    static QString lineAfter(const QStringList& lines, const QString& key)
    {
        // indexOf compares whole lines, so key must include its count, e.g. "MouseMoves=3". A
        // missing key, or a key on the last line, gives an empty string.
        const qsizetype i = lines.indexOf(key);
        return i >= 0 && i + 1 < lines.size() ? lines[i + 1] : QString();
    }

    TempFolder folder;
    // services counts toolbar builds in toolBarBuilds, which the button tests check.
    FakeServices services;
};

// Lines whose value is not restored by ReadParameterFile by design: the date, the folders and the
// path switch (read by the project reader only) and the menu lines (not read).
bool isUnreadLine(const QString& line, qsizetype index)
{
    static const QStringList keys = {QStringLiteral("ImageDirectory="), QStringLiteral("DataDirectory="),
                                     QStringLiteral("CameraDirectory="), QStringLiteral("IgnorePathNames="),
                                     QStringLiteral("Menu1="), QStringLiteral("Menu0=")};
    if (index == 2)
        return true;
    for (const QString& key : keys)
        if (line.startsWith(key))
            return true;
    return false;
}

}  // namespace

TEST_F(ParameterFileTest, EveryWrittenFieldIsRestored)
{
    FakeLayoutHost host;
    FakeTemplateHost templates;
    const QString t1 = folder.file(QStringLiteral("t1.png"));
    const QString t2 = folder.file(QStringLiteral("t2.png"));
    const QString w1 = folder.file(QStringLiteral("w1.png"));
    // Each template image must exist on disk, one line of text each, for loading it to succeed.
    for (const QString& f : {t1, t2, w1})
        ASSERT_TRUE(WriteLines(f, {QStringLiteral("x")}));

    // What the defaults write, to see that the distinct settings change every value line.
    ASSERT_EQ(WriteParameterFile(), 0);
    // This baseline is written before any distinct setting is made.
    const QStringList defaults = FileLines(ApplicationSettings.ParameterFile);

    SetDistinctSettings();
    templates.LoadTemplate(t1, TemplateListTemplates);
    templates.LoadTemplate(t2, TemplateListTemplates);
    templates.LoadTemplate(w1, TemplateListWeights);
    AlgorithmSettings.TM_CurrentTemplate = 0;
    AlgorithmSettings.TM_CurrentWeight = 0;
    host.SetUserToolBarVisible(true);
    ResetParameterFile();
    // Buttons enter only by reading Button lines; each "Caption:menu path" is bound to the menu
    // item found at that path.
    ASSERT_EQ(readText({QStringLiteral("Button=Open:File/Open project"),
                        QStringLiteral("Button=Approx:Orientation/Resection/Approximate values")}),
              0);
    ASSERT_EQ(WriteParameterFile(), 0);
    const QStringList written = FileLines(ApplicationSettings.ParameterFile);
    EXPECT_EQ(written.value(0), QStringLiteral("# Tevo"));
    EXPECT_TRUE(written.value(2).startsWith(QStringLiteral("# Created on: ")));
    EXPECT_EQ(written.value(8), QStringLiteral("Version=Tevo Version"));

    // Every key line of the distinct settings differs from the default one, apart from counts.
    static const QSet<QString> sameByNature = {
        QStringLiteral("Version=Tevo Version"), QStringLiteral("BannerContent=6"), QStringLiteral("MouseMoves=3"),
        QStringLiteral("MarkMoves=3"), QStringLiteral("ViewingPosition=7"), QStringLiteral("FilterMask=11"),
        QStringLiteral("AdjustmentPar=0")};
    int compared = 0;
    // The loop starts after the nine header lines and stops at the shorter file, so a line added
    // or dropped shifts the pairing and shows up as failures.
    for (qsizetype i = 9; i < std::min(written.size(), defaults.size()); ++i) {
        const QString& line = written[i];
        // Value lines (no "=") are skipped, and so are keys such as window rectangles, frames and
        // menu lines, which LayoutTakesWindowsFramesAndMenuFromTheMainWindow shows come from the
        // main window host.
        if (!line.contains(QLatin1Char('=')) || line.startsWith(QLatin1Char('#')) || sameByNature.contains(line) ||
            line.startsWith(QStringLiteral("AdjustmentPar=")) || line.contains(QStringLiteral("Style=")) ||
            line.startsWith(QStringLiteral("Menu")) || line.startsWith(QStringLiteral("TM_")) ||
            line.startsWith(QStringLiteral("ShowFrame")) || line.startsWith(QStringLiteral("MainFormWindowRect=")) ||
            line.startsWith(QStringLiteral("OverviewForm")) || line.startsWith(QStringLiteral("Font=")))
            continue;
        // The Button lines come last in the file, so comparing stops at the first one.
        if (line.startsWith(QStringLiteral("Button=")))
            break;
        if (isUnreadLine(line, i))
            continue;
        EXPECT_NE(line, defaults[i]) << "line " << i;
        ++compared;
    }
    // Requiring over 230 compared lines keeps the loop from passing trivially when the skip rules
    // grow too wide.
    EXPECT_GT(compared, 230);

    // Back to defaults, read, write again: the same file.
    const QString parameterFile = ApplicationSettings.ParameterFile;
    ResetProgramState();
    ResetParameterFile();
    host.SetUserToolBarVisible(false);
    // The template host is emptied, so the lists can come back only through the read.
    templates.records = {};
    templates.exists = {};
    services.toolBarBuilds = 0;
    int status = -7;
    ReadParameterFile(parameterFile, status);
    ASSERT_EQ(status, 0);
    // Exactly one toolbar build for the whole file, even though it holds two Button lines.
    EXPECT_EQ(services.toolBarBuilds, 1);
    EXPECT_TRUE(host.UserToolBarVisible());
    ApplicationSettings.ParameterFile = folder.file(QStringLiteral("again.ini"));
    ASSERT_EQ(WriteParameterFile(), 0);
    const QStringList again = FileLines(ApplicationSettings.ParameterFile);
    // Equal line counts come first, then a line-by-line match that leaves out the date, folder,
    // path-switch and menu lines.
    ASSERT_EQ(again.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i)
        if (!isUnreadLine(written[i], i))
            EXPECT_EQ(again[i], written[i]) << "line " << i;

    // The buttons are bound to the same menu items.
    ASSERT_NE(UserButtons(), nullptr);
    ASSERT_EQ(UserButtons()->Buttons.size(), 2u);
    EXPECT_EQ(UserButtons()->Buttons[0].MenuItem, QStringLiteral("actionOpen"));
    EXPECT_EQ(UserButtons()->Buttons[0].MenuPath, QStringLiteral("File/Open project"));
    EXPECT_EQ(UserButtons()->Buttons[1].MenuItem, QStringLiteral("actionApprox"));
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, 0);
    // Only the template list is compared here; the weight image w1 is not checked.
    EXPECT_EQ(templates.TemplateFiles(TemplateListTemplates), (QStringList{t1, t2}));
}

TEST_F(ParameterFileTest, ReadingRulesOfKeyLines)
{
    const int before = LayoutSettings.ZoomFactor;
    EXPECT_EQ(readText({
                  QStringLiteral("# ZoomFactor=1"),
                  QStringLiteral("zoomfactor=5"),             // any case
                  QStringLiteral("  DecimalsImage=9  "),      // trimmed
                  QStringLiteral("DecimalsObject =8"),        // blank before "=": another key
                  QStringLiteral("DecimalsAngle=2 // note"),  // comment anywhere: the line is skipped
                  QStringLiteral("PencilWidth=abc"),          // unparsable: refused
                  QStringLiteral("CatchRadiusImage=2,5"),     // reals take "." only: refused
                  QStringLiteral("CatchRadiusObject=2.5"),
                  QStringLiteral("AngleUnits=9"),             // out of range
                  QStringLiteral("ImageDirectory=/somewhere"),  // project reader only
                  QStringLiteral("EXIT"),
                  QStringLiteral("TimeUnits=3"),
              }),
              tsFieldUnreadable);  // the refused keys are reported, the rest is read
    // The default must differ from 5, otherwise the next check could not prove that the lower-case
    // key was read.
    EXPECT_NE(before, 5);
    EXPECT_EQ(LayoutSettings.ZoomFactor, 5);
    EXPECT_EQ(LayoutSettings.DecimalsImage, 9);
    // "DecimalsObject " counts as a different key, so the field keeps its default of 4;
    // DecimalsAngle keeps 6 because its line holds a comment.
    EXPECT_EQ(LayoutSettings.DecimalsObject, 4);
    EXPECT_EQ(LayoutSettings.DecimalsAngle, 6);
    EXPECT_EQ(LayoutSettings.PencilWidth, 1);
    EXPECT_EQ(LayoutSettings.CatchRadiusImage, 15.0);  // the default stays
    EXPECT_EQ(LayoutSettings.CatchRadiusObject, 2.5);
    // AngleUnits=9 is refused and 1 stays.
    EXPECT_EQ(LayoutSettings.AngleUnits, 1);
    EXPECT_TRUE(LayoutSettings.ImageDirectory.isEmpty());
    // The EXIT line ends the reading, so TimeUnits=3 after it is never taken and TimeUnits stays
    // 0.
    EXPECT_EQ(LayoutSettings.TimeUnits, 0);

    int status = -7;
    ReadParameterFile(folder.file(QStringLiteral("missing.ini")), status);
    // A file that is not there gives tsFileNotFound.
    EXPECT_EQ(status, tsFileNotFound);
}

TEST_F(ParameterFileTest, AdjustmentGroupsAndOlderKeys)
{
    const double interiorError = FunctionSettings.AdjustmentPar[0].MaxError;
    TReadNotes notes;
    // AdjustmentPar=n opens group n, and the Adjust lines after it fill that group until the next
    // AdjustmentPar. ErrorModel keeps the low byte, so 258 = 256 + 2 gives 2.
    readText({
        QStringLiteral("AdjustMaxError=9.5"),  // before any group: ignored
        QStringLiteral("AdjustmentPar=3"),
        QStringLiteral("  AdjustkTest=3.5"),
        QStringLiteral("  AdjustKTEST=3.75"),
        QStringLiteral("  AdjustErrorModel=258"),  // low byte
        QStringLiteral("AdjustmentPar=7"),
        QStringLiteral("  AdjustMaxError=8.5"),  // no valid group
        QStringLiteral("MaxRelOriIterations=5"),
        QStringLiteral("ResectionUnknowns=rot tan xyz"),
    });
    // AdjustMaxError before any AdjustmentPar line belongs to no group, so group 0 keeps its
    // MaxError.
    EXPECT_EQ(FunctionSettings.AdjustmentPar[0].MaxError, interiorError);
    // The key in other letter case is the same key, met again in its group: named and left out, the
    // first stays. The group out of range is named once, with what becomes of its lines.
    ASSERT_EQ(notes.Count(), 2) << notes.Text().toStdString();
    EXPECT_EQ(notes.Notes()[0].Text, QStringLiteral("AdjustKTEST=3.75"));
    EXPECT_EQ(notes.Notes()[0].Why, QStringLiteral("the key stands in line 3 already; the line is left out"));
    EXPECT_EQ(notes.Notes()[1].Text, QStringLiteral("AdjustmentPar=7"));
    EXPECT_EQ(FunctionSettings.AdjustmentPar[3].kTest, 3.5);
    EXPECT_EQ(FunctionSettings.AdjustmentPar[3].ErrorModel, 2);
    // AdjustMaxError=8.5 sits under the refused group 7, so no group takes it.
    for (const AdjustmentParameters& a : FunctionSettings.AdjustmentPar)
        EXPECT_NE(a.MaxError, 8.5);
    EXPECT_EQ(FunctionSettings.AdjustmentPar[1].MaxIterations, 20);
    // The words of ResectionUnknowns name flags: "rot" and "tan" set two flags, and "xyz" adds
    // none.
    EXPECT_EQ(FunctionSettings.ResectionUnknowns, UnknownRotation | UnknownTangential);
    // A second read of older keys: MaxRelOriIterations sets group 1's MaxIterations, and
    // MaxErrorInterior sets group 0's MaxError.
    readText({QStringLiteral("MaxRelOriIterations=50"), QStringLiteral("MaxErrorInterior=0.25")});
    EXPECT_EQ(FunctionSettings.AdjustmentPar[1].MaxIterations, 50);
    EXPECT_EQ(FunctionSettings.AdjustmentPar[0].MaxError, 0.25);
}

TEST_F(ParameterFileTest, LayoutValueForms)
{
    LayoutSettings.BannerContent = 0b11;
    LayoutSettings.ImageCorrections = (1u << 8) | (1u << 10) | (1u << 5);
    LayoutSettings.SeparatorChars = QStringLiteral(" ;\t");
    LayoutSettings.MouseMoves = {1, 12, 3};
    LayoutSettings.ViewingPosition = {1.0, -2.0, 3.0, -4.0, 5.0, 6.0, 7.0};
    const QStringList lines = blockLines([](TTextFile& f) { WriteLayoutParameters(f); });
    // BannerContent is written bit by bit from the lowest, one value each, so 0b11 gives "1 1 0 0
    // 0 0 ".
    EXPECT_EQ(lineAfter(lines, QStringLiteral("BannerContent=6")), QStringLiteral("1 1 0 0 0 0 "));
    // ImageCorrections is written as words on the key's own line, not as a number.
    EXPECT_TRUE(lines.contains(QStringLiteral("ImageCorrections=All SpA ")));
    // Each MouseMoves value is right-aligned in three characters.
    EXPECT_EQ(lineAfter(lines, QStringLiteral("MouseMoves=3")), QStringLiteral("  1 12  3"));
    // The write starts at element 1 and puts element 0 last, so {1, -2, 3, -4, ...} is written as
    // -2, 3, -4, 5, 6, 7, 1. A negative value fills the blank sign position and touches the value
    // before it.
    EXPECT_EQ(lineAfter(lines, QStringLiteral("ViewingPosition=7")),
              QStringLiteral("-2.00000000000000E+0000 3.00000000000000E+0000-4.00000000000000E+0000"
                             " 5.00000000000000E+0000 6.00000000000000E+0000 7.00000000000000E+0000"
                             " 1.00000000000000E+0000"));

    // The separators keep their leading blank and the tab through a round trip.
    ResetProgramState();
    EXPECT_EQ(LayoutSettings.SeparatorChars, QStringLiteral(" ;\t"));
    // The default is the very same string, so the field is set to "x" first; the read then has to
    // restore it.
    LayoutSettings.SeparatorChars = QStringLiteral("x");
    LayoutSettings.ViewingPosition = {};
    // The lines from the layout writer serve as a whole parameter file for the round trip.
    ASSERT_TRUE(WriteLines(folder.file(QStringLiteral("in.ini")), lines));
    int status = -7;
    ReadParameterFile(folder.file(QStringLiteral("in.ini")), status);
    EXPECT_EQ(LayoutSettings.SeparatorChars, QStringLiteral(" ;\t"));
    // Reading undoes the write's rotation, so element 0 is 1.0 again and element 3 is -4.0.
    EXPECT_EQ(LayoutSettings.ViewingPosition[0], 1.0);
    EXPECT_EQ(LayoutSettings.ViewingPosition[3], -4.0);
    // Of the three bits set, the read gives back bits 8 and 5, i.e. 288.
    EXPECT_EQ(LayoutSettings.ImageCorrections, (1u << 8) | (1u << 5));
    EXPECT_EQ(LayoutSettings.BannerContent, 0b11);
}

TEST_F(ParameterFileTest, LayoutReadRules)
{
    struct Case {
        QStringList lines;
        std::function<bool()> check;
        const char* what;
    };
    const LayoutParameters& l = LayoutSettings;
    // d holds the defaults, which refused value lines must leave in place.
    LayoutParameters d;
    InitLayoutParameters(d);
    // Each case starts from reset settings, and its check runs after its lines are read. For the
    // main window, -8 -8 1288 1000 is shifted by 8 in both directions to 0 0 1296 1008. In the
    // ObjectLine case the announced 2 counts only ObjectLineShow and ObjectLineColor; the unknown
    // member and the "#" line count nothing, so ObjectLineLineWidth falls outside the group and
    // LineWidth stays 1.
    const std::vector<Case> cases = {
        {{QStringLiteral("MainFormWindowRect=2"), QStringLiteral("-8  -8  1288  1000")},
         [&] {
             return l.MainFormWindowRect.State == 2 && l.MainFormWindowRect.Left == 0 &&
                    l.MainFormWindowRect.Top == 0 && l.MainFormWindowRect.Right == 1296 &&
                    l.MainFormWindowRect.Bottom == 1008;
         },
         "negative bounds move into the screen"},
        {{QStringLiteral("OverviewFormRect=1"), QStringLiteral("-5  7  100  200")},
         [&] { return l.OverviewFormRect.State == 0 && l.OverviewFormRect.Left == -5; },
         "minimised becomes normal; no correction"},
        {{QStringLiteral("InputFormatsImage=-1")}, [&] { return l.ImportOptions.FormatsImage == 9; }, "negative is 9"},
        {{QStringLiteral("InputFormatsImage=12")}, [&] { return l.ImportOptions.FormatsImage == 1; }, "12 ignored"},
        {{QStringLiteral("MeasurementCursor=7")}, [&] { return l.MeasurementCursor == 1; }, "out of range is 1"},
        {{QStringLiteral("ShowResiduals=2")}, [&] { return l.ShowResiduals == 2 && l.ResidualsVisible == 1; },
         "residual mode"},
        {{QStringLiteral("UseLayerColors=257")}, [&] { return l.UseLayerColors == 1; }, "low byte"},
        {{QStringLiteral("SymbolColor=255"), QStringLiteral("SymbolSize=9"), QStringLiteral("ShowCursorLine=5")},
         [&] { return l.ImagePoint.Color == 255 && l.ImagePoint.Size == 9 && l.ShowCursorLine == 0; },
         "older keys"},
        {{QStringLiteral("RemoveBitmap=1")}, [&] { return l.RemoveBitmaps == 1; }, "older bitmap key"},
        {{QStringLiteral("CommentChars=abcdefghijklmn")}, [&] { return l.CommentChars == QStringLiteral("abcdefghij"); },
         "ten characters"},
        {{QStringLiteral("SeparatorChars=;\t,")}, [&] { return l.SeparatorChars == QStringLiteral(";\t,"); },
         "tab kept"},
        {{QStringLiteral("ImagePointStyle=7"), QStringLiteral("ImagePointColor=11"), QStringLiteral("ImagePointSize=12"),
          QStringLiteral("ImagePointType=3"), QStringLiteral("SelectColor=99")},
         [&] {
             return l.ImagePoint.Color == 11 && l.ImagePoint.Size == 12 && l.ImagePoint.Type == 3 &&
                    l.ImagePoint.BrushColor == 0xFFFFFF && l.ImagePoint.BrushType == 1 && l.SelectColor == 99;
         },
         "a short group leaves the next key to the main reader"},
        {{QStringLiteral("ObjectLineStyle=2"), QStringLiteral("ObjectLineShow=1"), QStringLiteral("ObjectLineFoo=3"),
          QStringLiteral("#"), QStringLiteral("ObjectLineColor=77"), QStringLiteral("ObjectLineLineWidth=5")},
         [&] { return l.ObjectLine.Show == 1 && l.ObjectLine.Color == 77 && l.ObjectLine.LineWidth == 1; },
         "unknown members count nothing, the group ends after n"},
        {{QStringLiteral("PolygonStyle=8"), QStringLiteral("PolygonShow=1"), QStringLiteral("PolygonPointStyle=7"),
          QStringLiteral("PolygonPointSize=21"), QStringLiteral("PolygonLineStyle=4"),
          QStringLiteral("PolygonLineShow=0"), QStringLiteral("PolygonLineColor=5"), QStringLiteral("DecimalsTime=9")},
         [&] {
             return l.Polygon.Show == 1 && l.Polygon.Point.Size == 21 && l.Polygon.Line.Color == 5 &&
                    l.Polygon.Line.Show == 1 && l.DecimalsTime == 9;
         },
         "nested groups; the polygon line follows the polygon"},
        {{QStringLiteral("BannerContent=6"), QStringLiteral("DecimalsTime=9")},
         [&] { return l.BannerContent == 0 && l.DecimalsTime == 9; }, "a missing value line is not taken from a key"},
        // A value line holds its numbers: one too many (a blank inside a number) or one short (a line
        // break inside one) is refused, so that no value moves into another field.
        {{QStringLiteral("MouseMoves=3"), QStringLiteral("  3  1  2 0"), QStringLiteral("DecimalsTime=9")},
         [&] { return l.MouseMoves == d.MouseMoves && l.DecimalsTime == 9; },
         "a value line with a number too many"},
        {{QStringLiteral("MainFormWindowRect=2"), QStringLiteral("10  20  1 288  1000")},
         [&] { return l.MainFormWindowRect.Left == d.MainFormWindowRect.Left && l.MainFormWindowRect.Bottom == d.MainFormWindowRect.Bottom; },
         "window bounds with a blank inside a number"},
        {{QStringLiteral("ViewingPosition=7"), QStringLiteral(" 2.0 3.0 4.0 5.0 6.0 7.0 1.0 8.0")},
         [&] { return l.ViewingPosition == d.ViewingPosition; }, "a viewing position of eight values"},
        {{QStringLiteral("ViewingPosition=7"), QStringLiteral(" 2.0 3.0 4.0 5.0 6.0 7.0 1.0")},
         [&] { return l.ViewingPosition[0] == 1.0 && l.ViewingPosition[1] == 2.0 && l.ViewingPosition[6] == 7.0; },
         "a viewing position of seven values"},
    };
    // ResetProgramState per case keeps a value read in one case from satisfying a later check.
    for (const Case& c : cases) {
        ResetProgramState();
        readText(c.lines);
        EXPECT_TRUE(c.check()) << c.what;
    }
}

// A residual mode or image format outside its range keeps the setting and is named; the display is
// switched on all the same.
TEST_F(ParameterFileTest, LayoutValuesOutsideTheirRangeAreNamed)
{
    const LayoutParameters& l = LayoutSettings;
    const struct {
        const char* line;
        std::function<bool()> kept;
    } cases[] = {
        {"ShowResiduals=7", [&] { return l.ShowResiduals == 2 && l.ResidualsVisible == 1; }},
        {"ShowObjectResiduals=-1", [&] { return l.ShowObjectResiduals == 1 && l.ObjectResidualsVisible == 1; }},
        {"InputFormatsImage=12", [&] { return l.ImportOptions.FormatsImage == 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ResetProgramState();
        // Each field starts at a value other than its default, so "kept" means the earlier value.
        // The visibility flags start at 0, so the check shows that the display is switched on.
        LayoutSettings.ShowResiduals = 2;
        LayoutSettings.ResidualsVisible = 0;
        LayoutSettings.ShowObjectResiduals = 1;
        LayoutSettings.ObjectResidualsVisible = 0;
        LayoutSettings.ImportOptions.FormatsImage = 3;
        const TReadNotes notes;
        readText({QStringLiteral("DecimalsTime=9"), QLatin1String(c.line)});
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(l.DecimalsTime, 9);
        ASSERT_EQ(notes.Count(), 1);
        EXPECT_EQ(notes.Notes()[0].Line, 2);
        EXPECT_EQ(notes.Notes()[0].Text, QLatin1String(c.line));
        EXPECT_EQ(notes.Notes()[0].Why, QLatin1String(NoteOutOfRange));
    }
}

TEST_F(ParameterFileTest, MeasuringOperatorBlock)
{
    FakeTemplateHost templates;
    const AlgorithmParameters& a = AlgorithmSettings;
    readText({QStringLiteral("TM_Coefficients=1010101")});
    // Each digit sets one of the seven coefficients; "1" sets the first and clears the other six.
    EXPECT_EQ(a.TM_Coefficients, (std::array<bool, 7>{true, false, true, false, true, false, true}));
    readText({QStringLiteral("TM_Coefficients=1")});
    EXPECT_EQ(a.TM_Coefficients, (std::array<bool, 7>{true, false, false, false, false, false, false}));

    // A 3 x 3 mask goes into the centre, from one line or several; the rest stays. Values that end
    // between two lines, one too many (a blank or a line break inside a number) or one that does not
    // read are named and not taken, so that none moves into another cell.
    const struct {
        QStringList values;  // the lines after "FilterMask=3"
        bool taken;
        int noteLine;  // of the note, 0: none
    } masks[] = {
        {{QStringLiteral("1 2 3 4 5 6 7 8 9")}, true, 0},
        {{QStringLiteral("1 2 3"), QStringLiteral("4 5 6"), QStringLiteral("7 8 9")}, true, 0},
        {{QStringLiteral("1 2 3 4"), QStringLiteral("5 6 7 8 9 ")}, true, 0},
        {{QStringLiteral("2 2 2"), QStringLiteral("2 2 2"), QStringLiteral("2 2 2 2")}, false, 4},
        {{QStringLiteral("2 2 2 2 2 2 2 2 2 2")}, false, 2},
        {{QStringLiteral("2 2 2"), QStringLiteral("2 2x 2"), QStringLiteral("2 2 2")}, false, 3},
        {{QStringLiteral("2 2 2"), QStringLiteral("2 2 2"), QStringLiteral("FilterFactor=99")}, false, 3},
    };
    for (const auto& c : masks) {
        SCOPED_TRACE(c.values.join(QLatin1Char('|')).toStdString());
        // The mask is indexed from its centre, so the values 1..9 given row by row put 1 at
        // (-1,-1), 5 at (0,0) and 9 at (1,1). The 42 at (-5,-5) lies outside the 3 x 3 and shows
        // that nothing is written beyond it.
        AlgorithmSettings.Mask(-1, -1) = 0;
        AlgorithmSettings.Mask(0, 0) = 0;
        AlgorithmSettings.Mask(1, 1) = 0;
        AlgorithmSettings.Mask(-5, -5) = 42;
        AlgorithmSettings.FilterSize = 0;
        const TReadNotes notes;
        readText(QStringList{QStringLiteral("FilterMask=3")} + c.values + QStringList{QStringLiteral("FilterSize=7")});
        EXPECT_EQ(a.Mask(-1, -1), c.taken ? 1 : 0);
        EXPECT_EQ(a.Mask(0, 0), c.taken ? 5 : 0);
        EXPECT_EQ(a.Mask(1, 1), c.taken ? 9 : 0);
        EXPECT_EQ(a.Mask(-5, -5), 42);
        EXPECT_EQ(a.FilterSize, 7) << "the key after the mask is read";
        ASSERT_EQ(notes.Count(), c.noteLine ? 1 : 0) << notes.Text().toStdString();
        if (c.noteLine)
            EXPECT_EQ(notes.Notes()[0].Line, c.noteLine);
    }
    // A good mask is read first, giving a centre of 5. The 13 x 13 mask that follows is ignored,
    // so the centre must still be 5 afterwards.
    readText({QStringLiteral("FilterMask=3"), QStringLiteral("1 2 3 4 5 6 7 8 9")});
    // Larger than the record: ignored, nothing written outside.
    readText({QStringLiteral("filtermask=13"), QStringLiteral("7 7 7"), QStringLiteral("FilterSize=99")});
    EXPECT_EQ(a.Mask(0, 0), 5);
    EXPECT_EQ(a.FilterSize, 99);

    // Templates: files missing leave the current one; fewer file lines than announced.
    const QString t1 = folder.file(QStringLiteral("t1.png"));
    ASSERT_TRUE(WriteLines(t1, {QStringLiteral("x")}));
    AlgorithmSettings.TM_CurrentTemplate = -1;
    {
        // The image that does not load is named: the next save would no longer list it.
        const TReadNotes notes;
        // TM_Templates=3 is followed by only two file lines, so TM_CurrentTemplate=0 goes back to
        // the main reader and TM_MaxIter=77 is read after it.
        readText({QStringLiteral("TM_Templates=3"), QStringLiteral("t1.png"), QStringLiteral("gone.png"),
                  QStringLiteral("TM_CurrentTemplate=0"), QStringLiteral("TM_MaxIter=77")});
        ASSERT_EQ(notes.Count(), 1);
        EXPECT_EQ(notes.Notes()[0].Line, 3);
        EXPECT_EQ(notes.Notes()[0].Text, QStringLiteral("gone.png"));
    }
    EXPECT_EQ(templates.TemplateFiles(TemplateListTemplates), QStringList{t1});
    // The index is taken as 0, while the pointer stays null.
    EXPECT_EQ(a.CurrentTemplate, nullptr);
    EXPECT_EQ(a.TM_CurrentTemplate, 0);
    EXPECT_EQ(a.TM_MaxIter, 77);
    // Index 3 lies beyond a list of one template, so 0 stays.
    readText({QStringLiteral("TM_CurrentTemplate=3")});
    EXPECT_EQ(a.TM_CurrentTemplate, 0);

    // Names only: the template files without folder.
    const QStringList archive = blockLines([](TTextFile& f) { WriteAlgorithmParameters(f, true); });
    // With true the writer lists bare file names; with false it lists full paths.
    EXPECT_EQ(lineAfter(archive, QStringLiteral("TM_Templates=1")), QStringLiteral("t1.png"));
    const QStringList full = blockLines([](TTextFile& f) { WriteAlgorithmParameters(f, false); });
    EXPECT_EQ(lineAfter(full, QStringLiteral("TM_Templates=1")), t1);
}

// The block writes its table's keys top to bottom and nothing else; keys it does not know (such as
// the stereo window's height search, which lives in memory only) read as any unknown key: passed
// over, the rest of the file read.
TEST_F(ParameterFileTest, MeasuringOperatorBlockWritesExactlyItsKeys)
{
    FakeTemplateHost templates;
    templates.exists = {true, true};
    static const QStringList table = {
        "Algorithm", "Process", "PlotWindow", "Protocol", "PlotResult", "CatchRadius", "PatternType",
        "PointThreshold", "Channels", "Man_Pointcode", "ThresholdMin", "ThresholdMax", "BlobMinSize",
        "BlobMaxSize", "Blob_Pointcode", "Blob_Contrast", "CoG_WindowSize", "CoG_Greyvalues", "CoG_Pointcode",
        "Ell_WindowSize", "Ell_FilterSize", "Ell_Rays", "Ell_Pointcode", "Ell_Adjustment", "Ell_Blunders",
        "DetectCode", "TM_Pointcode", "TM_MaxIter", "TM_LSMstatistics", "TM_UseWeightImage", "TM_Coefficients",
        "TM_Templates", "TM_CurrentTemplate", "TM_Weights", "TM_CurrentWeight", "Corr_Template",
        "Corr_RefWindowSizeX", "Corr_RefWindowSizeY", "Corr_SearchWindowSizeX", "Corr_SearchWindowSizeY",
        "Corr_StepWidth", "Corr_Threshold", "Corr_Subpixel", "Corr_Pointcode", "Edge_WindowSize",
        "Edge_FilterSize", "Edge_PointCode", "Edge_Type", "Edge_Direction", "InterestSize", "InterestStep",
        "Interest_Xraster", "Interest_Yraster", "Interest_RasterPoints", "Interest_MinDistance",
        "Interest_PointCode", "Interest_PointOffset", "MoravecVmin", "FoerstnerWmin", "FoerstnerQmin",
        "SusanBrightness", "InterestOperator", "FilterMethod", "FilterSize", "FilterFactor", "FilterMask"};
    // The writer's output is reduced to the part of each key line before "=", which must equal the
    // table in content and order.
    const QStringList lines = blockLines([](TTextFile& f) { WriteAlgorithmParameters(f, false); });
    QStringList keys;
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(keys, table);

    AlgorithmSettings.Corr_HeightSteps = 5;
    AlgorithmSettings.Corr_ShowHeightSearch = 0;
    // Corr_HeightSteps and Corr_ShowHeightSearch are unknown to the reader. They change no field
    // and do not raise the status above 0, and the keys around them are still read.
    EXPECT_EQ(readText({QStringLiteral("Corr_Pointcode=41"), QStringLiteral("Corr_HeightSteps=9"),
                        QStringLiteral("Corr_ShowHeightSearch=1"), QStringLiteral("Edge_WindowSize=17")}),
              0);
    EXPECT_EQ(AlgorithmSettings.Corr_Pointcode, 41);
    EXPECT_EQ(AlgorithmSettings.Corr_HeightSteps, 5);
    EXPECT_EQ(AlgorithmSettings.Corr_ShowHeightSearch, 0);
    EXPECT_EQ(AlgorithmSettings.Edge_WindowSize, 17);
}

// A file line of a template or weight list is a file name, even when it holds "=" (an archive lists
// bare names); only a key of the file after fewer lines than announced goes back to the main reader.
TEST_F(ParameterFileTest, TemplateFileNamesWithAnEqualsSignLoad)
{
    for (const char* name : {"P=1.png", "mark_2=a.png"})
        ASSERT_TRUE(WriteLines(folder.file(QLatin1String(name)), {QStringLiteral("x")}));
    const struct {
        const char* key;
        const char* line;
        bool loaded;
    } cases[] = {
        {"TM_Templates", "P=1.png", true},
        {"TM_Weights", "mark_2=a.png", true},
        {"TM_Templates", "TM_CurrentTemplate=0", false},
        {"TM_Weights", "Cameras=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeTemplateHost templates;
        AlgorithmSettings.TM_MaxIter = 0;
        const TReadNotes notes;
        // The count of 1 makes the next line the list's file line. TM_MaxIter=5 after it shows
        // that reading goes on in every case.
        readText({QLatin1String(c.key) + QStringLiteral("=1"), QLatin1String(c.line), QStringLiteral("TM_MaxIter=5")});
        const int list = QLatin1String(c.key) == QLatin1String("TM_Templates") ? TemplateListTemplates
                                                                              : TemplateListWeights;
        EXPECT_EQ(templates.TemplateFiles(list),
                  c.loaded ? QStringList{folder.file(QLatin1String(c.line))} : QStringList{});
        // A key line under a count is handed back to the main reader before any load is tried, and
        // no note is raised for it.
        EXPECT_EQ(templates.loadAttempts.size(), c.loaded ? 1 : 0);
        EXPECT_EQ(notes.Count(), 0) << notes.Text().toStdString();
        EXPECT_EQ(AlgorithmSettings.TM_MaxIter, 5);
    }
}

TEST_F(ParameterFileTest, ButtonsOfAFileReplaceTheEarlierOnes)
{
    FakeLayoutHost host;
    // UserButtons=1 shows the toolbar. "Nowhere/Else" matches no menu path, so button B keeps an
    // empty MenuItem.
    readText({QStringLiteral("UserButtons=1"), QStringLiteral("Button=A:File/Open project"),
              QStringLiteral("Button=B:Nowhere/Else")});
    ASSERT_NE(UserButtons(), nullptr);
    ASSERT_EQ(UserButtons()->Buttons.size(), 2u);
    EXPECT_EQ(UserButtons()->Buttons[1].Caption, QStringLiteral("B"));
    EXPECT_TRUE(UserButtons()->Buttons[1].MenuItem.isEmpty());
    EXPECT_TRUE(host.UserToolBarVisible());
    // The path matches regardless of letter case and binds to actionOpen. This file's one button
    // replaces the two read earlier, and UserButtons=0 hides the toolbar.
    readText({QStringLiteral("Button=C:file/open PROJECT"), QStringLiteral("UserButtons=0")});
    ASSERT_EQ(UserButtons()->Buttons.size(), 1u);
    EXPECT_EQ(UserButtons()->Buttons[0].MenuItem, QStringLiteral("actionOpen"));
    EXPECT_FALSE(host.UserToolBarVisible());
    // One toolbar build per file read, i.e. two.
    EXPECT_EQ(services.toolBarBuilds, 2);
}

TEST_F(ParameterFileTest, LayoutTakesWindowsFramesAndMenuFromTheMainWindow)
{
    FakeLayoutHost host;
    const QStringList lines = blockLines([](TTextFile& f) { WriteLayoutParameters(f); });
    // The rectangles, frames and menu come from the fake host, not from the settings defaults.
    EXPECT_EQ(lineAfter(lines, QStringLiteral("MainFormWindowRect=2")), QStringLiteral("10  20  1290  1010"));
    EXPECT_EQ(lineAfter(lines, QStringLiteral("OverviewFormRect=0")), QStringLiteral("800  5  1100  700"));
    EXPECT_TRUE(lines.contains(QStringLiteral("ShowFrameCursor=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ShowFrameHelp=0")));
    EXPECT_EQ(LayoutSettings.ShowFrameImageInfo, 1);
    QStringList menu;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("Menu")))
            menu << line;
    // Each menu entry is written with its full path from the top menu, with ":" between levels.
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Menu1=:File"), QStringLiteral("Menu1=:File:Open project"),
                                 QStringLiteral("Menu1=:Orientation"), QStringLiteral("Menu0=:Orientation:Resection"),
                                 QStringLiteral("Menu1=:Orientation:Resection:Approximate values")}));
}

TEST_F(ParameterFileTest, WritingToAMissingFolderKeepsNothingAndReportsIt)
{
    ApplicationSettings.ParameterFile = folder.file(QStringLiteral("no/such/Tevo.ini"));
    // A folder that does not exist gives tsPathNotFound.
    EXPECT_EQ(WriteParameterFile(), tsPathNotFound);
}

// "Font" makes a new font: the application's default with the named family when the system has it, the
// default itself for a family it lacks. Nothing of the font read or chosen before is kept.
TEST_F(ParameterFileTest, FontKeyMakesANewFont)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty()) << "the test needs one installed font";
    const QString known = families.first();
    QFont named;
    named.setFamily(known);
    const struct {
        QString line;
        QFont font;
    } cases[] = {
        {QStringLiteral("Font=") + known, named},
        {QStringLiteral("Font=No Such Font Family"), QFont()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The earlier font differs from each expected font in family, size 31, bold and italic, so
        // any carry-over would show.
        QFont before(known == QStringLiteral("Serif") ? QStringLiteral("Sans") : QStringLiteral("Serif"), 31);
        before.setBold(true);
        before.setItalic(true);
        LayoutSettings.Font = before;
        EXPECT_EQ(readText({c.line}), tsOk);
        // Comparing the string forms first gives a readable failure message before the equality
        // check.
        EXPECT_EQ(LayoutSettings.Font.toString().toStdString(), c.font.toString().toStdString());
        EXPECT_EQ(LayoutSettings.Font, c.font);
    }
}

// A key whose value does not read, or an enumeration outside its range, is refused: the field keeps
// its value, the keys after it are still read, and the file reports 1004 with a log line.
TEST_F(ParameterFileTest, UnreadableValuesAreRefusedAndReported)
{
    struct Case {
        QString line;
        std::function<bool()> kept;
    };
    const LayoutParameters& l = LayoutSettings;
    const double mouse = l.MouseResolution;
    const std::int32_t fontSize = l.FontSize;
    const std::uint8_t angle = l.AngleUnits;
    const double threshold = AlgorithmSettings.Corr_Threshold;
    const std::int32_t step = AlgorithmSettings.Corr_StepWidth;
    const std::uint8_t intersection = FunctionSettings.IntersectionSystem;
    const double maxError = FunctionSettings.AdjustmentPar[0].MaxError;
    const std::int32_t pointSize = l.ImagePoint.Size;
    const std::vector<Case> cases = {
        {QStringLiteral("MouseResolution=1.5x"), [&] { return l.MouseResolution == mouse; }},
        {QStringLiteral("MouseResolution=NaN"), [&] { return l.MouseResolution == mouse; }},
        {QStringLiteral("MouseResolution=inf"), [&] { return l.MouseResolution == mouse; }},
        {QStringLiteral("FontSize=12pt"), [&] { return l.FontSize == fontSize; }},
        {QStringLiteral("FontSize=99999999999"), [&] { return l.FontSize == fontSize; }},
        {QStringLiteral("AngleUnits=9"), [&] { return l.AngleUnits == angle; }},
        {QStringLiteral("Corr_Threshold=0.7.1"), [&] { return AlgorithmSettings.Corr_Threshold == threshold; }},
        {QStringLiteral("Corr_StepWidth=two"), [&] { return AlgorithmSettings.Corr_StepWidth == step; }},
        {QStringLiteral("IntersectionSystem=6"), [&] { return FunctionSettings.IntersectionSystem == intersection; }},
        {QStringLiteral("AdjustMaxError=-"), [&] { return FunctionSettings.AdjustmentPar[0].MaxError == maxError; }},
        {QStringLiteral("ImagePointStyle=1\nImagePointSize=big"), [&] { return l.ImagePoint.Size == pointSize; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        ResetProgramState();
        LogFileName = folder.file(QStringLiteral("tevo.log"));
        StartLogFile(QStringLiteral("start"), true);
        LayoutSettings.ZoomFactor = 1;
        // AdjustmentPar=0 opens a group, so AdjustMaxError has one to fill. ZoomFactor=3 at the
        // end proves that reading goes on after a refused key.
        QStringList lines = {QStringLiteral("AdjustmentPar=0")};
        // The last case splits into two lines: a group of one whose single member fails to read.
        lines += c.line.split(QLatin1Char('\n'));
        lines << QStringLiteral("ZoomFactor=3");
        EXPECT_EQ(readText(lines), tsFieldUnreadable);
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(LayoutSettings.ZoomFactor, 3);  // read on after the refused key
        // The log must name the file and state that one line was refused.
        EXPECT_TRUE(QString::fromUtf8(folder.read(QStringLiteral("tevo.log")))
                        .contains(QStringLiteral("in.ini: 1 line(s) refused")));
    }

    // Good values of every kind read with status 0.
    ResetProgramState();
    // Every kind from the refused cases now has a valid value, and the status is tsOk.
    EXPECT_EQ(readText({QStringLiteral("MouseResolution=2.5"), QStringLiteral("FontSize=14"),
                        QStringLiteral("AngleUnits=4"), QStringLiteral("Corr_Threshold=0.75"),
                        QStringLiteral("IntersectionSystem=5"), QStringLiteral("AdjustmentPar=0"),
                        QStringLiteral("AdjustMaxError=0.5")}),
              tsOk);
    EXPECT_EQ(l.MouseResolution, 2.5);
    EXPECT_EQ(l.FontSize, 14);
    EXPECT_EQ(l.AngleUnits, 4);
    EXPECT_EQ(AlgorithmSettings.Corr_Threshold, 0.75);
    EXPECT_EQ(FunctionSettings.IntersectionSystem, 5);
    EXPECT_EQ(FunctionSettings.AdjustmentPar[0].MaxError, 0.5);
}
