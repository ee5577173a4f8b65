#pragma once
// The stereo model dialog without its widgets: new models, the three conversions between the images'
// exterior orientations and the model's relative orientation, the model points with their clipboard,
// the per-axis transformation of model points, and handing the model points to the project's objects.

#include "ObjectPoints.h"

#include <array>
#include <vector>

class TBodyRecord;
class TBodyStructure;
class TModelListStructure;
class TModelRecord;

// Object points copied for pasting, empty at start.
extern XYZcoordinates PointClipboard;

// A new model named "Model" + the advanced counter (even when that name is taken), added to the list.
TModelRecord* NewStereoModel(TModelListStructure& models, int& counter);

// The model's left block becomes the left image's exterior orientation, the right block the right
// image's, whose projection centre is then scaled by the base length. False without a model.
bool RelativeToExterior(TModelRecord& model, double base);
// The model's two blocks from the images' exterior orientations in the form of the model's method;
// the model becomes oriented. False unless both images are there.
bool ExteriorToRelative(TModelRecord& model);
// The model's own two blocks turned into the form of its method; the model becomes oriented.
void RelativeToRelative(TModelRecord& model);

// The model's point body, created (with an empty point list) when missing.
TBodyRecord& ModelPointBody(TModelRecord& model);
// The points of those numbers (taken from the last number to the first) replace the clipboard.
void CopyModelPoints(const TModelRecord& model, const std::vector<int>& numbers, XYZcoordinates& clipboard);
// Every clipboard point is appended (equal numbers are not replaced; the point list is made when
// missing). Nothing without a point body. Returns how many.
int PasteModelPoints(TModelRecord& model, const XYZcoordinates& clipboard);
// Deletes the points of those numbers; returns how many went.
int DeleteModelPoints(TModelRecord& model, const std::vector<int>& numbers);

// A copy of the model's points becomes an object of the project under the model's name. The model
// keeps its own body. A body of that name stays as it is: the copy is added beside it. Nil, and nothing
// changed, when the model has no points.
TBodyRecord* ModelPointsToObject(const TModelRecord& model, TBodyStructure& objects);

// coordinate := coordinate * factor + offset on each axis in use.
struct TAxisTransform {
    std::array<bool, 3> Use{true, true, true};
    std::array<double, 3> Factor{1.0, 1.0, 1.0};
    std::array<double, 3> Offset{0.0, 0.0, 0.0};
};
void TransformPoint(ObjectPointRecord& point, const TAxisTransform& transform);
// The points of the numbers given (all points when numbers is nil). Returns how many changed.
int TransformModelPoints(TCoordinateListXYZ& points, const std::vector<int>* numbers, const TAxisTransform& transform);
