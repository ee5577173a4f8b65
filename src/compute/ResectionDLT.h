#pragma once
// Space resection by the direct linear transformation (method 0 of AdjustResection):
//   x = L1 X + L2 Y + L3 Z + L4 - x (L9 X + L10 Y + L11 Z)
//   y = L5 X + L6 Y + L7 Z + L8 - y (L9 X + L10 Y + L11 Z)
// The eleven parameters are the unknowns of the loop; from them each pass derives the principal
// distance, principal point, projection centre and rotation of the image. Needs no start values.

#include <array>

class TCoordinateListXY;
class TCoordinateListXYZ;
struct ImagePointRecord;
struct ObjectPointRecord;
struct ImageParameterSet;

// L[1] ... L[11]; L[0] is unused.
using DltParameters = std::array<double, 12>;

// The pass step of method 0: L += x, the orientation derived from L when L9 ... L11 do not vanish
// (Ck, Xh, Yh and the stored form of the Exterior), then A and l for the active points i < Count.
// Writes its protocol block when Verbosity > 0. Returns 0.
int BuildDltEquations(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                      ImageParameterSet& par, int Verbosity, int Count);

// L1 X + L2 Y + L3 Z + L4 - x (L9 X + L10 Y + L11 Z) with x the image point's X.
double DltValueX(const ImagePointRecord& image, const ObjectPointRecord& object, const DltParameters& L);
// L5 X + L6 Y + L7 Z + L8 - y (L9 X + L10 Y + L11 Z) with y the image point's Y.
double DltValueY(const ImagePointRecord& image, const ObjectPointRecord& object, const DltParameters& L);

// The parameters of the latest DLT pass.
const DltParameters& ResectionDltParameters();
