#pragma once
// Rules of the image measurement frame without its widgets: the store rule of a measured point
// (Save, Warning, Overwrite), stepping through the points, the mode the Measure button sets, the
// size of the result window and the texts of the measured values.

#include "ImagePoints.h"
#include "MeasureModes.h"

#include <QString>

#include <functional>

struct AlgorithmParameters;
struct LayoutParameters;

struct TStoreOptions {
    bool Save = true;
    bool Warning = false;
    bool Overwrite = true;
};

struct TStoreOutcome {
    bool Stored = false;
    bool Asked = false;     // the overwrite question was put
    int Index = -1;         // where the point went
    std::optional<int> NextNumber;  // the number the edit shows afterwards; none past 2147483647
};

// Stores the point (its number already set) in the list. Save off: nothing stored, the number stays.
// Warning on and the number present: stored only when confirm() says yes. Overwrite on: replaces the
// point of that number or appends, and the selection becomes its index; off: appended even when the
// number exists. With Save on the number then advances to the first free one above it, whether the
// point was stored or the user declined.
TStoreOutcome StorePointRule(TCoordinateListXY& list, const ImagePointRecord& point, const TStoreOptions& options,
                             const std::function<bool()>& confirm);

enum class TPointStep { First, Previous, Next, Last };
// The selection after a step through a list of count points (-1 for an empty list).
int StepSelection(TPointStep step, int selection, int count);

// The Measure button: back to Nothing from any other mode; else the edge modes 31..33 for the edge
// operator (6) by direction, the image point mode for every other operator.
TMeasureMode MeasureToggleMode(TMeasureMode current, int pointOperator, int edgeDirection);

// Half side of the result window: the centroid window, twice the ellipse window, else the catch
// radius.
int ResultHalfSize(int pointOperator, const AlgorithmParameters& settings);

struct TMeasuredTexts {
    QString X, Y;          // the measured coordinates
    QString UnitX, UnitY;  // "mm" or "px"
    QString PrecisionX, PrecisionY;
};
// Image units (mm, DecimalsImage) or pixels (3 decimals); the two pixel precisions with 4 decimals.
TMeasuredTexts MeasuredValueTexts(bool pixels, const ImagePointRecord& measured, const ImagePointRecord& pixel,
                                  const LayoutParameters& layout);

// The red status line of a failed measurement: "Error=" and the code, followed by what the code
// means (the program's status table) when the table has it: "Error=3030: No edge found".
QString OperatorStatusText(int status);
// How a series measurement ended: "12 of 24 points stored".
QString SeriesStoredText(int stored, int measured);
