// Free-format orientation import: the token grid, units, row parsing with its column assignments, the
// synchronized matching through the number index and what Accept writes into the images.

#include <gtest/gtest.h>

#include "ImageRecord.h"
#include "OrientationImport.h"
#include "Orientation.h"
#include "RotationCalculator.h"
#include "TestSupport.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Checks the free-format orientation import: lines are cut into a TOrientationTokenGrid, each grid
// column gets an ImportColumnKind, and ParseImportRow turns one row into an ImportedOrientation
// whose Values are indexed by column kind, reading positions and angles in the ImportUnits chosen.
// TImportOrientState holds the grid, the column kinds, the units, the last valid parsed row and
// the images; its image-number column drives the index that matches rows to images by their exact
// number text. Accepting copies the values into an image's exterior orientation through
// ApplyImportedOrientation, which also rebuilds the rotation matrix.
constexpr double kImportPi = std::numbers::pi;
// One degree in radians, used to build the expected values for the degree and dms cases.
constexpr double kImportDegree = std::numbers::pi / 180.0;

// One AddLine per line, so the row count equals the line count, empty lines included.
TOrientationTokenGrid importGridOf(const QStringList& lines)
{
    TOrientationTokenGrid grid;
    for (const QString& line : lines)
        grid.AddLine(line);
    return grid;
}

// The default assignment that ReadInputFile gives to the first seven columns.
std::vector<ImportColumnKind> importStandardColumns()
{
    return {icImageNumber, icX0, icY0, icZ0, icOmega, icPhi, icKappa};
}

}  // namespace

// Lines are trimmed and cut only at spaces: tabs, semicolons and commas stay inside a token, and
// an empty or blank line still makes a row with no tokens. A cell past a row's end, or in a row
// that does not exist, reads as empty, and ColumnCount is the widest row's token count (9 in the
// wide grid).
TEST(OrientationTokenGrid, CutsTrimmedLinesAtBlanksOnly)
{
    struct Case {
        QString line;
        QStringList tokens;
    };
    const Case cases[] = {
        {QStringLiteral("  12   1.5  -2 "), {QStringLiteral("12"), QStringLiteral("1.5"), QStringLiteral("-2")}},
        {QStringLiteral("12\t1.5\t-2"), {QStringLiteral("12\t1.5\t-2")}},  // tabs stay inside the token
        {QStringLiteral("1;2 3,5"), {QStringLiteral("1;2"), QStringLiteral("3,5")}},
        {QStringLiteral("# comment line"), {QStringLiteral("#"), QStringLiteral("comment"), QStringLiteral("line")}},
        {QString(), {}},
        {QStringLiteral("   "), {}},
    };
    for (const Case& c : cases) {
        const TOrientationTokenGrid grid = importGridOf({c.line});
        ASSERT_EQ(grid.RowCount(), 1);
        ASSERT_EQ(grid.TokenCount(0), c.tokens.size()) << c.line.toStdString();
        for (int k = 0; k < c.tokens.size(); ++k)
            EXPECT_EQ(grid.Cell(0, k).toString(), c.tokens[k]) << c.line.toStdString();
        EXPECT_TRUE(grid.Cell(0, int(c.tokens.size())).isEmpty());
        EXPECT_EQ(grid.ColumnCount(), c.tokens.size());
    }
    const TOrientationTokenGrid wide = importGridOf({QStringLiteral("a b"), QStringLiteral("1 2 3 4 5 6 7 8 9")});
    EXPECT_EQ(wide.ColumnCount(), 9);
    EXPECT_TRUE(wide.Cell(0, 5).isEmpty());
    EXPECT_TRUE(wide.Cell(5, 0).isEmpty());
}

// The CRLF file gives four rows, the blank one with no tokens. The columns are sized to the widest
// row: the first seven take the standard kinds, the rest are icNone, whose name is empty. A failed
// read returns non-zero and empties the grid, even after an earlier successful read.
TEST(OrientationTokenGrid, ReadsEveryLineOfTheFileAndSizesTheColumns)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("eo.txt"), "Nr X Y Z\r\n\r\n1 2 3 4 5 6 7 8 9\r\n# done\r\n"));
    TImportOrientState state;
    EXPECT_EQ(state.ReadInputFile(folder.file(QStringLiteral("eo.txt"))), 0);
    EXPECT_EQ(state.Grid.RowCount(), 4);
    EXPECT_EQ(state.Grid.TokenCount(1), 0);
    ASSERT_EQ(state.Columns.size(), 9u);
    EXPECT_EQ(state.Columns[0], icImageNumber);
    EXPECT_EQ(state.Columns[6], icKappa);
    EXPECT_EQ(state.Columns[7], icNone);
    EXPECT_EQ(ImportColumnName(state.Columns[8]), QString());

    EXPECT_NE(state.ReadInputFile(folder.file(QStringLiteral("missing.txt"))), 0);
    EXPECT_EQ(state.Grid.RowCount(), 0);
}

// The ImportUnits fields are read as position ticked, position unit, angle ticked and angle unit;
// an unticked unit returns the number as written. Worked values: unit 2 turns 1.5 into 1500, unit
// 5 turns 2 into 609.6, gon 100 becomes pi/2, and packed dms 12.3030 is 12 + 30/60 + 30/3600
// degrees. Minutes or seconds of 60 are refused, mm/m 1000 is a slope of 1, that is pi/4, and
// degree signs are refused.
TEST(OrientationImportUnits, PositionsAndAnglesInTheirUnits)
{
    struct Case {
        const char* what;
        ImportUnits units;
        bool angle;
        QString cell;
        bool reads;
        double value;
    };
    const Case cases[] = {
        {"m ticked", {true, 2, false, 0}, false, QStringLiteral("1.5"), true, 1500.0},
        {"m unticked reads mm", {false, 2, false, 0}, false, QStringLiteral("1.5"), true, 1.5},
        {"ft", {true, 5, false, 0}, false, QStringLiteral("2"), true, 609.6},
        {"decimal comma", {true, 1, false, 0}, false, QStringLiteral("1,25"), true, 1.25},
        {"no number", {true, 1, false, 0}, false, QStringLiteral("X0"), false, 0},
        {"empty cell", {true, 1, false, 0}, false, QString(), false, 0},
        {"gon ticked", {false, 1, true, 2}, true, QStringLiteral("100"), true, kImportPi / 2},
        {"gon unticked reads rad", {false, 1, false, 2}, true, QStringLiteral("100"), true, 100.0},
        {"degrees", {false, 1, true, 1}, true, QStringLiteral("-45"), true, -kImportPi / 4},
        {"dms packed", {false, 1, true, 3}, true, QStringLiteral("12.3030"), true, (12 + 30 / 60.0 + 30 / 3600.0) * kImportDegree},
        {"dms packed negative", {false, 1, true, 3}, true, QStringLiteral("-0.3000"), true, -0.5 * kImportDegree},
        {"dms with degree, minute and second signs", {false, 1, true, 3}, true, QStringLiteral("12\u00b030'45\""), false, 0},
        {"dms minutes of 60", {false, 1, true, 3}, true, QStringLiteral("12.6000"), false, 0},
        {"dms seconds of 60", {false, 1, true, 3}, true, QStringLiteral("12.0060"), false, 0},
        {"mm/m is a slope", {false, 1, true, 4}, true, QStringLiteral("1000"), true, kImportPi / 4},
        {"degree sign outside dms", {false, 1, true, 1}, true, QStringLiteral("12\u00b0"), false, 0},
    };
    for (const Case& c : cases) {
        double value = -999;
        const bool reads = c.angle ? ParseImportAngle(c.cell, c.units, value) : ParseImportPosition(c.cell, c.units, value);
        EXPECT_EQ(reads, c.reads) << c.what;
        if (c.reads)
            EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.what;
    }
    // The packed conversion returns radians, which give 12.508333 degrees for 12°30'30".
    double dms = 0;
    ASSERT_TRUE(PackedDmsToRadians(12.3030, dms));
    EXPECT_NEAR(dms / kImportDegree, 12.508333, 1e-6);
    // A row whose dms cell carries the signs is invalid.
    ImportedOrientation out;
    // One angle cell that fails under dms makes the whole row invalid.
    EXPECT_FALSE(ParseImportRow(importGridOf({QStringLiteral("12 1 2 3 12\u00b030'45\" 0 0")}), 0,
                                importStandardColumns(), ImportUnits{false, 1, true, 3}, out));
}

// Cells are read left to right under their column kinds. The image-number cell resets the row to
// valid and keeps its text as written (12a), and any later cell that fails makes the row invalid
// again. A row shorter than its columns is invalid, a repeated kind keeps its later value, and
// icEmpty and icNone cells are skipped.
TEST(OrientationImportRows, CoordinateCellsMustReadAndTheImageNumberMakesTheRowValidAgain)
{
    const std::vector<ImportColumnKind> standard = importStandardColumns();
    struct Case {
        const char* what;
        std::vector<ImportColumnKind> columns;
        QString line;
        bool valid;
        QString image;
        std::array<double, 7> values;
    };
    const Case cases[] = {
        {"all columns", standard, QStringLiteral("12 1 2 3 0.1 0.2 0.3"), true, QStringLiteral("12"), {1, 1, 2, 3, 0.1, 0.2, 0.3}},
        {"header line", standard, QStringLiteral("Nr X0 Y0 Z0 om ph ka"), false, QStringLiteral("Nr"), {}},
        // The image number makes the row valid again: a bad cell left of it no longer counts.
        {"image column right of a bad cell",
         {icX0, icImageNumber},
         QStringLiteral("abc 12"),
         true,
         QStringLiteral("12"),
         {1, 0, 0, 0, 0, 0, 0}},
        {"bad cell right of the image column", {icImageNumber, icX0}, QStringLiteral("12 abc"), false, QString(), {}},
        {"row short of its kappa", standard, QStringLiteral("12 1 2 3 0.1 0.2"), false, QStringLiteral("12"), {}},
        {"empty line", standard, QString(), false, QString(), {}},
        {"image number with letters", standard, QStringLiteral("12a 1 2 3 0.1 0.2 0.3"), true, QStringLiteral("12a"),
         {1, 1, 2, 3, 0.1, 0.2, 0.3}},
        {"later X0 wins", {icX0, icX0}, QStringLiteral("5 7"), true, QString(), {1, 7, 0, 0, 0, 0, 0}},
        {"a later X0 that does not read", {icX0, icX0}, QStringLiteral("5 x"), false, QString(), {}},
        {"empty and unassigned columns skipped",
         {icImageNumber, icEmpty, icZ0, icNone},
         QStringLiteral("3 junk 9 more"),
         true,
         QStringLiteral("3"),
         {1, 0, 0, 9, 0, 0, 0}},
        {"nothing assigned", {icEmpty, icNone}, QStringLiteral("1 2"), true, QString(), {1, 0, 0, 0, 0, 0, 0}},
    };
    // In the all-columns case the expected values equal the cells, so these default units leave
    // values unscaled.
    const ImportUnits units;
    for (const Case& c : cases) {
        const TOrientationTokenGrid grid = importGridOf({c.line});
        ImportedOrientation out;
        EXPECT_EQ(ParseImportRow(grid, 0, c.columns, units, out), c.valid) << c.what;
        if (!c.valid)
            continue;
        EXPECT_EQ(out.ImageText, c.image) << c.what;
        for (size_t k = 0; k < 7; ++k)
            EXPECT_DOUBLE_EQ(out.Values[k], c.values[k]) << c.what << " value " << k;
    }
}

// ParseRow reads with state.Units each time, so parsing the same row again after unticking gives
// the plain numbers.
TEST(OrientationImportRows, UntickingAUnitGoesBackToPlainValues)
{
    TImportOrientState state;
    state.Grid = importGridOf({QStringLiteral("1 1.5 0 0 100 0 0")});
    state.Columns = importStandardColumns();
    state.Units = {true, 2, true, 2};
    ASSERT_TRUE(state.ParseRow(0));
    EXPECT_DOUBLE_EQ(state.Imported.Values[1], 1500.0);
    EXPECT_DOUBLE_EQ(state.Imported.Values[4], kImportPi / 2);
    state.Units.PositionOn = false;
    state.Units.AngleOn = false;
    ASSERT_TRUE(state.ParseRow(0));
    EXPECT_DOUBLE_EQ(state.Imported.Values[1], 1.5);
    EXPECT_DOUBLE_EQ(state.Imported.Values[4], 100.0);
}

// MeanScale is reset to 1, and the matrix is built from the exterior's own RotationOrder (1) with
// the imported omega, phi and kappa.
TEST(OrientationImportAccept, TheMatrixFollowsTheImportedAngles)
{
    ExteriorOrientation exterior;
    exterior.RotationOrder = 1;
    exterior.MeanScale = 3;
    ImportedOrientation imported;
    imported.Values = {1, 10, 20, 30, 0.1, -0.2, 0.3};
    ApplyImportedOrientation(imported, exterior);
    EXPECT_EQ(exterior.MeanScale, 1.0);
    EXPECT_EQ(exterior.Z0, 30.0);
    EXPECT_EQ(exterior.Kappa, 0.3);
    const Matrix3x3 expected = RotationFromAngles(1, 0.1, -0.2, 0.3);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(exterior.RotationMatrix.e[i], expected.e[i], 1e-15) << i;
}

// Rows match an image only when their number text equals the image number exactly, so 012 and x12
// do not match 12. A later valid matching row overwrites an earlier one, and an invalid row is
// skipped.
TEST(OrientationImportAccept, SynchronizedImagesMatchTheirNumberTextExactly)
{
    auto image12 = std::make_unique<TImageRecord>();
    auto image7 = std::make_unique<TImageRecord>();
    auto image3 = std::make_unique<TImageRecord>();
    image12->ImageNumber = 12;
    image7->ImageNumber = 7;
    image3->ImageNumber = 3;
    image3->Orientation.Exterior.X0 = 55;

    TImportOrientState state;
    state.Grid = importGridOf({
        QStringLiteral("12 1 1 1 0 0 0"),      // row 0: overwritten by row 5
        QStringLiteral("012 2 2 2 0 0 0"),     // no match for 12
        QStringLiteral("x12 3 3 3 0 0 0"),     // no match either
        QStringLiteral("7 4 4 4 0 0.5 0"),     // 7's valid row
        QStringLiteral("7 bad 4 4 0 0 0"),     // a later but invalid row is skipped
        QStringLiteral("12 6 6 6 0.25 0 0"),   // the later match wins
    });
    state.Columns = importStandardColumns();
    state.Images = {image12.get(), image7.get(), image3.get()};

    // SynchronizedImages returns indexes into Images: image 12 and image 7, but not image 3, which
    // has no row.
    EXPECT_EQ(state.SynchronizedImages(), (std::vector<int>{0, 1}));
    // IsMatchingCell takes a row and a column and is true only in the image-number column of a row
    // whose text matches an image.
    EXPECT_TRUE(state.IsMatchingCell(0, 0));
    EXPECT_FALSE(state.IsMatchingCell(1, 0));
    EXPECT_FALSE(state.IsMatchingCell(2, 0));
    EXPECT_FALSE(state.IsMatchingCell(0, 1));

    // Returns the number of images written (2); image 3 keeps its X0 of 55, and this path leaves
    // Modified unset, unlike AcceptCurrent.
    EXPECT_EQ(state.AcceptSynchronized({image12.get(), image7.get(), image3.get()}), 2);
    EXPECT_EQ(image12->Orientation.Exterior.X0, 6.0);
    EXPECT_EQ(image12->Orientation.Exterior.Omega, 0.25);
    // With phi and kappa 0 the matrix is a rotation about x, so its (2,2) element is cos omega.
    EXPECT_NEAR(image12->Orientation.Exterior.RotationMatrix(2, 2), std::cos(0.25), 1e-15);
    EXPECT_EQ(image7->Orientation.Exterior.X0, 4.0);
    EXPECT_EQ(image7->Orientation.Exterior.Phi, 0.5);
    EXPECT_EQ(image3->Orientation.Exterior.X0, 55.0);
    EXPECT_FALSE(image12->Modified);

    // The image-number column moved: the index follows it.
    state.SetColumn(0, icEmpty);
    EXPECT_TRUE(state.SynchronizedImages().empty());
    EXPECT_EQ(state.AcceptSynchronized({image12.get()}), 0);
    // Assigning the kind to column 1 moves the number column there, and clearing column 0
    // afterwards leaves it at 1.
    state.SetColumn(1, icImageNumber);
    state.SetColumn(0, icEmpty);
    EXPECT_EQ(state.ImageNumberColumn(), 1);
}

TEST(OrientationImportAccept, TheCurrentImageTakesOnlyAValidRow)
{
    auto image = std::make_unique<TImageRecord>();
    image->Orientation.Exterior.X0 = 99;
    TImportOrientState state;
    state.Grid = importGridOf({QStringLiteral("1 5 6 7 0 0 0"), QStringLiteral("1 bad 6 7 0 0 0")});
    state.Columns = importStandardColumns();
    // Without a current image, accepting fails at once.
    EXPECT_FALSE(state.AcceptCurrent());  // neither an image nor a row
    state.Current = image.get();
    // Row 1 fails and no valid row was parsed before it, so there is nothing to store and the
    // image keeps X0 99 and stays unmodified.
    EXPECT_FALSE(state.ParseRow(1));
    EXPECT_FALSE(state.AcceptCurrent());
    EXPECT_EQ(image->Orientation.Exterior.X0, 99.0);
    EXPECT_FALSE(image->Modified);
    ASSERT_TRUE(state.ParseRow(0));
    // Only this path sets Modified after writing the values.
    EXPECT_TRUE(state.AcceptCurrent());
    EXPECT_EQ(image->Orientation.Exterior.X0, 5.0);
    EXPECT_TRUE(image->Modified);
}

// An invalid row changes nothing in the comparison grid, which still shows the last valid row:
// Accept stores that row, what the user sees, instead of nothing without a word.
TEST(OrientationImportAccept, AfterAnInvalidRowTheValidRowStillShownIsStored)
{
    auto image = std::make_unique<TImageRecord>();
    image->Orientation.Exterior.X0 = 99;
    TImportOrientState state;
    state.Grid = importGridOf({QStringLiteral("1 5 6 7 0 0 0"), QStringLiteral("Image X0 Y0 Z0 O P K")});
    state.Columns = importStandardColumns();
    state.Current = image.get();
    ASSERT_TRUE(state.ParseRow(0));
    // The header row fails, yet HasImported stays set and Imported still holds row 0.
    EXPECT_FALSE(state.ParseRow(1));
    EXPECT_TRUE(state.HasImported);
    EXPECT_EQ(state.Imported.ImageText, QStringLiteral("1"));
    EXPECT_EQ(state.Imported.Values[size_t(icX0)], 5.0);
    EXPECT_TRUE(state.AcceptCurrent());
    EXPECT_EQ(image->Orientation.Exterior.X0, 5.0);
    EXPECT_EQ(image->Orientation.Exterior.Z0, 7.0);
    EXPECT_TRUE(image->Modified);
}
