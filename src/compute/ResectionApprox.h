#pragma once
// Start values of the space resection's exterior orientation, written into the image's parameter
// set with a short protocol "ResectApprox.txt":
// - the nadir case: mean image scale, flying height, position above the centroid, no rotation;
// - the general case: three-point solutions on up to five triples of points; the solution whose
//   reprojection fits all points best is taken.

class TCoordinateListXY;
class TCoordinateListXYZ;
struct ImageParameterSet;

// Element i of both lists belongs to the same point; PointOff is not looked at.
// Status: 0, or 2003 (fewer than 3 points, or no pair of points apart in the image); the
// parameter set is then unchanged.
void ApproximateResectionAerial(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                                ImageParameterSet& par, int& Status);

// Status: 0, 2003 (Count below 3), or 2011 (no triple could be solved: a search without
// candidates, a degenerate triangle, or every triple rejected by the triple test). The triples are
// fixed, so a run gives the same start values every time: the points nearest the corners and the
// centre, then pairs of the first ten points.
void ApproximateResectionGeneral(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                                 ImageParameterSet& par, int Count, int& Status);
