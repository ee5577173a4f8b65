/*
 * Rules behind the image measurement frame that act only on the lists, settings and values passed
 * in: the store decision for one point, clamped stepping, the Measure button's mode toggle, the
 * result window's half size and the formatted texts. StorePointRule is the only one that changes
 * anything, namely its list and that list's selection; the rest compute and return values.
 */
#include "ImageMeasRules.h"

#include "AlgorithmParameters.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Units.h"

TStoreOutcome StorePointRule(TCoordinateListXY& list, const ImagePointRecord& point, const TStoreOptions& options,
                             const std::function<bool()>& confirm)
{
    TStoreOutcome outcome;
    outcome.NextNumber = point.PointNumber;
    if (!options.Save)
        return outcome;
    bool store = true;
    // The question is asked only with Warning on and the number already present; a new number is
    // stored without asking.
    if (options.Warning && IndexOfPointXY(list, point.PointNumber) >= 0) {
        outcome.Asked = true;
        // A missing confirm callback counts as declined.
        store = confirm && confirm();
    }
    if (store) {
        if (options.Overwrite) {
            outcome.Index = AddOrReplacePointXY(list, point);
            // The selection follows the replaced or appended point; the append branch below leaves
            // the selection alone.
            list.Selected = outcome.Index;
        } else {
            AddPointXY(list, point);
            // An appended point is always last, so its index is size minus one.
            outcome.Index = int(list.Points.size()) - 1;
        }
        outcome.Stored = true;
    }
    outcome.NextNumber = NextFreePointNumberXY(list, point.PointNumber);
    return outcome;
}

int StepSelection(TPointStep step, int selection, int count)
{
    if (count <= 0)
        return -1;
    switch (step) {
    case TPointStep::First: return 0;
    // Clamped at both ends: with 10 points, Previous from 0 stays 0 and Next from 9 stays 9; a
    // selection of -1 goes to 0 on either step.
    case TPointStep::Previous: return std::max(0, selection - 1);
    case TPointStep::Next: return std::min(selection + 1, count - 1);
    case TPointStep::Last: return count - 1;
    }
    // Reached only by a step value outside the four enumerators.
    return selection;
}

TMeasureMode MeasureToggleMode(TMeasureMode current, int pointOperator, int edgeDirection)
{
    if (current != TMeasureMode::Nothing)
        return TMeasureMode::Nothing;
    if (pointOperator == 6) {
        // Direction 1 gives the horizontal edge mode, 2 the vertical one, any other value the mode
        // for edges in any direction.
        if (edgeDirection == 1)
            return TMeasureMode::MeasureEdgeHor;
        if (edgeDirection == 2)
            return TMeasureMode::MeasureEdgeVer;
        return TMeasureMode::MeasureEdgeAny;
    }
    return TMeasureMode::MeasureImagePoints;
}

int ResultHalfSize(int pointOperator, const AlgorithmParameters& settings)
{
    if (pointOperator == 2)
        return settings.CoG_WindowSize;
    // Example: an ellipse window of 7 gives a half size of 14.
    if (pointOperator == 3)
        return 2 * settings.Ell_WindowSize;
    return settings.CatchRadius;
}

TMeasuredTexts MeasuredValueTexts(bool pixels, const ImagePointRecord& measured, const ImagePointRecord& pixel,
                                  const LayoutParameters& layout)
{
    TMeasuredTexts texts;
    if (pixels) {
        texts.X = FormatValueUnit(pixel.X, NumberFamily, 0, 0, 3, false);
        texts.Y = FormatValueUnit(pixel.Y, NumberFamily, 0, 0, 3, false);
        texts.UnitX = texts.UnitY = QStringLiteral("px");
    } else {
        texts.X = FormatValueUnit(measured.X, LengthFamily, layout.MetricUnitsImage, 0, layout.DecimalsImage, false);
        texts.Y = FormatValueUnit(measured.Y, LengthFamily, layout.MetricUnitsImage, 0, layout.DecimalsImage, false);
        texts.UnitX = texts.UnitY = QStringLiteral("mm");
    }
    // The precisions always come from the pixel record, so they stay in pixels whichever units the
    // coordinates show.
    texts.PrecisionX = FormatValueUnit(pixel.SX, NumberFamily, 0, 0, 4, false) + QStringLiteral(" px");
    texts.PrecisionY = FormatValueUnit(pixel.SY, NumberFamily, 0, 0, 4, false) + QStringLiteral(" px");
    return texts;
}

QString OperatorStatusText(int status)
{
    QString text = QStringLiteral("Error=") + QString::number(status);
    // The meaning is appended only when the table's text is non-empty; an unknown code reads just
    // "Error=" and the number.
    if (const QString meaning = StatusText(status); !meaning.isEmpty())
        text += QStringLiteral(": ") + meaning;
    return text;
}

QString SeriesStoredText(int stored, int measured)
{
    // The stored count fills the first placeholder, the measured count the second.
    return QStringLiteral("%1 of %2 points stored").arg(stored).arg(measured);
}
