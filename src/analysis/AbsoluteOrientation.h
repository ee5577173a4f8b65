#pragma once
// Absolute orientation of a stereo model without its dialog: a 7-parameter similarity transformation
// from the model points to control points of the same numbers, and carrying it into the model and its
// two images.

#include "ObjectPoints.h"
#include "StatusCodes.h"

class QString;
class TBodyRecord;
class TModelRecord;
struct ExteriorOrientation;

// Status of a model that has no relative orientation (nothing is computed).
inline constexpr int NoRelativeOrientation = Status::NoRelativeOrientation;

bool HasRelativeOrientation(const TModelRecord* model);

// Pairs of the active points of a that b holds (active) under the same number, in the order of a.
int PairPointsByNumber(const TCoordinateListXYZ& a, const TCoordinateListXYZ& b, XYZcoordinates& pairsA,
                       XYZcoordinates& pairsB);

// The similarity transformation model -> object from the pairs (source[i] with target[i]): status
// NoRelativeOrientation without a relative orientation, 2003 with fewer than three pairs, else the
// status of the adjustment, -3005 when sigma 0 exceeds the absolute-orientation set's maximum. The
// report (level of that set) goes to reportName, listing the model points as plain numbers.
int ComputeAbsoluteOrientation(const TModelRecord* model, const XYZcoordinates& source, const XYZcoordinates& target,
                               ExteriorOrientation& parameters, double& sigma0, const QString& reportName);

// Each image of the model gets the transformation chained with the model's block of that image
// (angles in the image's rotation order); with setTypes its orientation type becomes 2 (object
// coordinates), else it keeps its type. The model keeps the transformation and its control object.
void ApplyAbsoluteOrientation(TModelRecord& model, const ExteriorOrientation& parameters, TBodyRecord* control,
                              bool setTypes);

// The points transformed into the list: new numbers added, existing ones replaced only when
// overwriting. Returns how many were written.
int TransformPointsInto(const XYZcoordinates& points, const ExteriorOrientation& parameters,
                        TCoordinateListXYZ& destination, bool overwrite);
