#pragma once
// Operator recipes: a clicked point is refined by one operator or by a user recipe of operator letters
// run in sequence, each starting where the previous one ended. The letters dispatch through a table
// in which each operator's code registers itself; "S" (centroid), "E" (ellipse) and "K" (edge) are
// built in.

#include "AlgorithmParameters.h"
#include "StatusCodes.h"

#include <functional>

class TmcmImage;
struct ImagePointRecord;

// Status of a recipe letter whose operator is not part of this program build.
inline constexpr int kOperatorNotAvailable = Status::OperatorNotAvailable;

// An operator of a recipe letter: (cx, cy) is the current position rounded to whole pixels; on success
// it writes the measured X, Y and its accuracy values SX, SY into the point (both 0 on entry).
using TRecipeOperator = std::function<int(const TmcmImage& image, AlgorithmParameters& settings, int cx, int cy,
                                          ImagePointRecord& point)>;

// Sets the operator of one of the letters "S", "E", "K", "T", "C"; an empty function brings back the
// program's own operator of the letter (none for a letter without one).
// False for any other letter.
bool RegisterRecipeOperator(char letter, TRecipeOperator op);

// The recipe an operator index runs: 1 the user recipe, 2 "S", 3 "E", 4 "T", 5 "C", 6 "K", else empty.
QString OperatorRecipe(const AlgorithmParameters& settings);

// Refines the point (pixels) by the recipe of the settings' operator index. The result is the status
// of the last operator letter (0 for a recipe without one); the point takes the last position reached,
// the accuracy values and the point code of the last letter. -1 without an image; -1 and the point
// unchanged when a "C" finds no current template.
int MeasureImagePoint(const TmcmImage* image, AlgorithmParameters& settings, ImagePointRecord& point);
