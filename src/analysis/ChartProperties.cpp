/*
 * Maps chart records to the pages of the properties dialog and back, and holds the dialog's
 * working state. TChartPropertiesState::Open copies the target chart into Work, and edits reach
 * Work only through StoreAxis, ChooseAxis, ChooseSeries and ReadPages. The target stays untouched
 * until the caller copies Work back. An axis page reads as a chain that stops at the first
 * unreadable edit, and the partner axis follows when ToParallelAxis is set. StoreSeriesStyle
 * writes a page into the style records outside Work.
 */
#include "ChartProperties.h"

#include <algorithm>

#include "Settings.h"
#include "StringUnit.h"

int ChartPartnerAxis(int index)
{
    switch (index) {
    case ChartAxisBottom: return ChartAxisTop;
    case ChartAxisTop: return ChartAxisBottom;
    case ChartAxisLeft: return ChartAxisRight;
    case ChartAxisRight: return ChartAxisLeft;
    default: return -1;
    }
}

void CopyAxisSettings(const ChartAxisRecord& from, ChartAxisRecord& to)
{
    to.ValueFormat = from.ValueFormat;
    to.Maximum = from.Maximum;
    // The partner never gets an empty or inverted range.
    to.Minimum = from.Minimum < from.Maximum ? from.Minimum : from.Maximum - 1;
    to.Increment = from.Increment;
    to.LabelSeparation = from.LabelSeparation;
    to.PositionPercent = from.PositionPercent;
}

int LegendComboIndex(const ChartRecord& chart)
{
    // For example, a visible legend with alignment 2 (top) gives 3; a hidden legend gives 0
    // whatever its alignment.
    return chart.LegendVisible ? int(chart.LegendAlignment) + 1 : 0;
}

// Index 0 hides the legend but keeps the old alignment; indexes above 4 are clamped to alignment
// 3.
void SetLegendFromCombo(ChartRecord& chart, int index)
{
    chart.LegendVisible = index > 0;
    if (index > 0)
        chart.LegendAlignment = std::uint8_t(std::min(index - 1, 3));
}

ChartAxisTexts ShowAxisTexts(const ChartAxisRecord& axis)
{
    // The general form uses 15 significant digits, and the '.' is replaced by the program's
    // decimal sign.
    auto general = [](double v) { return QString::number(v, 'g', 15).replace(QLatin1Char('.'), DecimalSign()); };
    return {general(axis.Minimum), general(axis.Maximum), general(axis.Increment), QString::number(axis.LabelSeparation)};
}

// Each value is written into the axis as soon as it reads. A maximum that fails therefore still
// leaves the new minimum stored.
int ReadAxisTexts(const ChartAxisTexts& texts, ChartAxisRecord& axis)
{
    double minimum = 0, maximum = 0, increment = 0;
    int spacing = 0;
    if (!TypedTextToFloat(texts.Minimum, minimum))
        return 0;
    axis.Minimum = minimum;
    if (!TypedTextToFloat(texts.Maximum, maximum))
        return 1;
    // A fixed range whose maximum is not above its minimum was taken and left the axis as it was, unsaid.
    if (!axis.Automatic && maximum <= minimum)
        return 1;
    axis.Maximum = maximum;
    if (!TypedTextToFloat(texts.Increment, increment))
        return 2;
    axis.Increment = increment;
    // Only the label spacing is trimmed here.
    if (!TextToInt(texts.LabelSpacing.trimmed(), spacing))
        return 3;
    axis.LabelSeparation = spacing;
    return -1;
}

// A line series shows its own line settings. Every other kind shows its outline colour as the
// symbol colour and disables width and line style, with the width fixed at 1.
ChartSeriesPage ShowSeriesPage(const ChartSeriesRecord& series)
{
    ChartSeriesPage page;
    page.Symbol = series.SymbolVisible;
    page.Size = series.SymbolSize;
    page.SymbolStyle = series.SymbolStyle;
    page.LineColor = series.Color;
    page.Curve = series.LineVisible;
    page.Width = series.LineWidth;
    page.LineStyle = series.LineStyle;
    if (series.Kind == ChartSeriesKind::Line) {
        // A black fill means "not set": the symbols take the line colour.
        page.SymbolColor = series.SymbolColor == 0 ? series.Color : series.SymbolColor;
        page.FillColor = series.FillColor;
        page.Pattern = series.Pattern;
        return page;
    }
    page.SymbolColor = series.OutlineColor;
    page.FillColor = series.FillColor;
    page.Pattern = series.Pattern;
    page.WidthEnabled = false;
    page.LineStyleEnabled = false;
    page.Width = 1;
    return page;
}

// A line series takes the line and symbol fields but not fill or pattern; an arrow series also
// takes the size as both height and width. All other kinds ignore the page's line fields.
void ReadSeriesPage(const ChartSeriesPage& page, ChartSeriesRecord& series)
{
    if (series.Kind == ChartSeriesKind::Line) {
        series.LineVisible = page.Curve;
        series.Color = page.LineColor;
        series.LineWidth = page.Width;
        series.LineStyle = page.LineStyle;
        series.SymbolColor = page.SymbolColor;
        series.SymbolSize = page.Size;
        series.SymbolVisible = page.Symbol;
        series.SymbolStyle = page.SymbolStyle;
        return;
    }
    if (series.Kind == ChartSeriesKind::Arrow) {
        series.ArrowHeight = page.Size;
        series.ArrowWidth = page.Size;
    }
    // Point-like series take the symbol colour as their colour.
    series.Color = page.SymbolColor;
    series.OutlineColor = page.SymbolColor;
    series.SymbolSize = page.Size;
    series.SymbolVisible = page.Symbol;
    series.SymbolStyle = page.SymbolStyle;
    series.FillColor = page.FillColor;
    series.Pattern = page.Pattern;
}

// The series is read only for its kind and its style pointers; only the style records it points to
// change.
void StoreSeriesStyle(const ChartSeriesPage& page, const ChartSeriesRecord& series)
{
    if (series.Kind == ChartSeriesKind::Line) {
        if (LineStyleRecord* style = series.LineStyleRef) {
            style->Show = page.Curve ? 1 : 0;
            style->Color = page.LineColor;
            style->LineWidth = page.Width;
            style->LineType = page.LineStyle;
        }
        return;
    }
    if (PointStyleRecord* style = series.PointStyleRef) {
        style->Show = page.Symbol ? 1 : 0;
        style->Color = page.SymbolColor;
        style->Size = page.Size;
        style->Type = page.SymbolStyle;
        style->BrushType = page.Pattern;
        style->BrushColor = page.FillColor;
    }
}

// Work is a full copy, padded with default axes so every index from 0 to 3 is valid. An axis index
// out of range falls back to the bottom axis. Only active series are searched, so an inactive or
// unknown identifier leaves no selection.
void TChartPropertiesState::Open(const ChartRecord& target, int axisIndex, const QString& seriesId)
{
    Work = target;
    if (Work.Axes.size() < std::size_t(ChartAxisCount))
        Work.Axes.resize(ChartAxisCount);
    CurrentAxisIndex = axisIndex >= 0 && axisIndex < int(Work.Axes.size()) ? axisIndex : 0;
    SelectedSeries = -1;
    if (!seriesId.isEmpty())
        for (int i : SeriesRows())
            if (Work.Series[std::size_t(i)].Identifier == seriesId) {
                SelectedSeries = i;
                break;
            }
}

std::vector<int> TChartPropertiesState::SeriesRows() const
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < Work.Series.size(); ++i)
        if (Work.Series[i].Active)
            rows.push_back(int(i));
    return rows;
}

bool TChartPropertiesState::StoreAxis(const ChartAxisTexts& texts, int* invalidField)
{
    // CurrentAxisIndex is always valid here, because only Open and ChooseAxis set it, and only
    // after a range check.
    ChartAxisRecord& axis = Work.Axes[std::size_t(CurrentAxisIndex)];
    const int invalid = ReadAxisTexts(texts, axis);
    if (invalidField)
        *invalidField = invalid;
    if (invalid >= 0)
        return false;
    const int partner = ChartPartnerAxis(CurrentAxisIndex);
    // The partner is copied only after all four edits have read.
    if (ToParallelAxis && partner >= 0)
        CopyAxisSettings(axis, Work.Axes[std::size_t(partner)]);
    return true;
}

bool TChartPropertiesState::ChooseAxis(int index, const ChartAxisTexts& texts)
{
    // An invalid index or an unreadable edit leaves CurrentAxisIndex where it was.
    if (index < 0 || index >= int(Work.Axes.size()) || !StoreAxis(texts))
        return false;
    CurrentAxisIndex = index;
    return true;
}

// Copies the partner's record as it stands in Work, not the current page's edits.
void TChartPropertiesState::FromParallelAxis()
{
    const int partner = ChartPartnerAxis(CurrentAxisIndex);
    if (partner >= 0)
        CopyAxisSettings(Work.Axes[std::size_t(partner)], Work.Axes[std::size_t(CurrentAxisIndex)]);
}

// The page belongs to the series selected before; an index out of range clears the selection.
void TChartPropertiesState::ChooseSeries(int workIndex, const ChartSeriesPage& page)
{
    if (SelectedSeries >= 0)
        ReadSeriesPage(page, Work.Series[std::size_t(SelectedSeries)]);
    SelectedSeries = workIndex >= 0 && workIndex < int(Work.Series.size()) ? workIndex : -1;
}

// The series page is read only after the axis page has stored, so an unreadable axis edit leaves
// the series untouched.
bool TChartPropertiesState::ReadPages(const ChartAxisTexts& texts, const ChartSeriesPage* page)
{
    if (!StoreAxis(texts))
        return false;
    if (page && SelectedSeries >= 0)
        ReadSeriesPage(*page, Work.Series[std::size_t(SelectedSeries)]);
    return true;
}
