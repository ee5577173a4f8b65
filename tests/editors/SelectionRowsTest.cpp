// Marking list rows by numbers, ranges and coordinate ranges.

#include "EditorTestSupport.h"
#include "SelectionRows.h"

namespace {

// Builds rows numbered 1 to count, with no cells and both flags clear, so each row's number is its
// position plus one.
SelectionRows numberedRows(int count)
{
    SelectionRows rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back(MakeSelectionRow(QString::number(n), {}, nullptr, false));
    return rows;
}

// Gathers, in row order, the numbers of rows whose Selected flag (selected true) or Checked flag
// (selected false) is set, so results compare directly with the sorted expected lists.
std::vector<int> marked(const SelectionRows& rows, bool selected)
{
    std::vector<int> numbers;
    for (const SelectionRow& row : rows)
        if (selected ? row.Selected : row.Checked)
            numbers.push_back(row.Number);
    return numbers;
}

}  // namespace

TEST(SelectionRows, NumbersAndRangesMarkTheirRows)
{
    struct Case {
        QString text;
        std::vector<int> rows;
        int count;
    };
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A reversed range like 7-5 or one starting at 0 marks nothing. An unreadable part such as abc
    // is skipped while 2 still applies. Overlapping ranges count a shared row once, and
    // 1-100000000 marks only the nine rows that exist.
    const std::vector<Case> cases = {
        {"1,3,5-7", {1, 3, 5, 6, 7}, 5},
        {" 1 , 3,5 - 7", {1, 3, 5, 6, 7}, 5},  // blanks are removed
        {"7-5", {}, 0},
        {"0-4", {}, 0},
        {"abc,2", {2}, 1},
        {"1-3,2-4", {1, 2, 3, 4}, 4},  // a row is counted once
        {"1-100000000", all, 9},
        {"", all, 0},  // empty: every row, nothing counted
    };
    for (const Case& c : cases) {
        // Fresh rows for each case, since ExecuteSelection changes the flags in place.
        SelectionRows rows = numberedRows(9);
        // Default targets ({}) mark both flags, so the Selected and Checked lists must both equal
        // the expected rows.
        const SelectionCounts counts = ExecuteSelection(rows, c.text, {}, nullptr, 1);
        EXPECT_EQ(marked(rows, true), c.rows) << c.text.toStdString();
        EXPECT_EQ(marked(rows, false), c.rows) << c.text.toStdString();
        EXPECT_EQ(counts.Selected, c.count) << c.text.toStdString();
        EXPECT_EQ(counts.Activated, c.count) << c.text.toStdString();
    }
}

TEST(SelectionRows, OnlyTheTickedTargetChanges)
{
    // Row 4 starts checked. With only the first target ticked, 1-2 selects rows 1 and 2, leaves
    // the checked set at {4} and counts no activation.
    SelectionRows rows = numberedRows(4);
    rows[3].Checked = true;
    const SelectionCounts counts = ExecuteSelection(rows, "1-2", {true, false}, nullptr, 1);
    EXPECT_EQ(marked(rows, true), (std::vector<int>{1, 2}));
    EXPECT_EQ(marked(rows, false), (std::vector<int>{4}));
    EXPECT_EQ(counts.Activated, 0);
    // Toggling inverts Selected on every row, so {1, 2} becomes {3, 4}.
    ToggleRowSelection(rows, {true, false});
    EXPECT_EQ(marked(rows, true), (std::vector<int>{3, 4}));
    // Only the second target is ticked, so every row becomes checked while selection stays as it
    // was.
    SelectAllRows(rows, {false, true});
    EXPECT_EQ(marked(rows, false), (std::vector<int>{1, 2, 3, 4}));
}

TEST(SelectionRows, CoordinateRangesActOnTheCheckedRows)
{
    SelectionRows rows;
    rows.push_back(MakeSelectionRow("1", {"5", "0", "0", "1"}, nullptr, false));
    rows.push_back(MakeSelectionRow("2", {"12.5", "0", "0", "1"}, nullptr, false));
    rows.push_back(MakeSelectionRow("3", {"n/a", "0", "0", "9"}, nullptr, false));  // X does not read
    // Row 4 is built with the last argument true, yet ends unmarked because it lies outside 1-3.
    rows.push_back(MakeSelectionRow("4", {"1", "0", "0", "1"}, nullptr, true));
    SelectionRanges ranges;
    ranges.X = true;
    ranges.XMin = 0;
    ranges.XMax = 10000;  // 0 .. 10 m in mm
    // Both targets: the number step checks 1..3, the X range then drops 12.5 m.
    SelectionCounts counts = ExecuteSelection(rows, "1-3", {}, &ranges, 2);
    // Row 1 at 5 m lies inside 0..10000 mm and row 2 at 12.5 m does not. Row 3, whose X does not
    // read, is kept rather than dropped.
    EXPECT_EQ(marked(rows, true), (std::vector<int>{1, 3}));
    EXPECT_EQ(marked(rows, false), (std::vector<int>{1, 3}));
    EXPECT_EQ(counts.Selected, 2);

    // "Activate" unticked: the criteria act on the rows checked before (1 and 3).
    ranges.Code = true;
    ranges.CodeMin = 0;
    ranges.CodeMax = 5;
    // The empty number text adds no rows here. The code range 0..5 then drops row 3 (code 9) and
    // keeps row 1 (code 1).
    counts = ExecuteSelection(rows, "", {true, false}, &ranges, 2);
    EXPECT_EQ(marked(rows, true), (std::vector<int>{1}));
    EXPECT_EQ(counts.Selected, 1);
}

TEST(SelectionRows, ModelShowsCaptionsCellsAndChecks)
{
    TSelectionRowModel model;
    model.SetHeaders({"P", "X"});
    SelectionRows rows = numberedRows(3);
    rows[1].Cells = {"2.5"};
    rows[2].Checked = true;
    // SetRows takes the rows by move, so the local vector is not looked at afterwards.
    model.SetRows(std::move(rows));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    // Column 0 shows the number, so the row's first cell "2.5" appears in column 1.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "2.5");
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Setting the check state through the model writes through to the stored row's Checked flag.
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.Rows()[0].Checked);
    // Sorting by number with false puts row 3 ahead of rows 1 and 2, so the order is descending.
    model.SortByNumber(false);
    EXPECT_EQ(model.Rows()[0].Number, 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "X");
}
