#pragma once
// Space resection in closed form from three points (start values for the collinearity
// adjustment). The angles between the image rays of the three points are known from the image,
// the sides of their triangle from the object; the projection centre is searched along the circle
// from which the first side is seen under its ray angle, at the positions where the distance to the
// first point computed around the triangle agrees with the circle's (sign changes). Each candidate
// gives a rotation and a projection centre by fitting the camera-space triangle onto the object
// triangle; a further point decides between candidates by back-projection; three passes refine the
// search around the chosen candidate.

#include <vector>

class QTextStream;
class TCoordinateListXY;
class TCoordinateListXYZ;
struct ExteriorOrientation;
struct ImageParameterSet;

// The two solutions r = c cos(gamma) +- sqrt(b^2 - c^2 sin^2(gamma)) of b^2 = c^2 + r^2 - 2 c r cos(gamma);
// false with r1 = r2 = 0 when there is none.
bool SolveTriangleSide(double gamma, double b, double c, double& r1, double& r2);

// One candidate of a search pass.
struct SolutionRecord {
    double D1 = 0.0;  // distances from the projection centre to the three vertices
    double D2 = 0.0;
    double D3 = 0.0;
    double CircleAngle = 0.0;  // search angle, radians
    double Jump = 0.0;         // size of the sign change
};

// Appends a candidate when w changed sign against its previous value (a zero never counts).
// True when one was appended.
bool RecordThreePointCandidate(double w, double previous, double D1, double D2, double D3, double angle,
                               std::vector<SolutionRecord>& candidates);

enum class ThreePointResult {
    Rejected,  // the triple fails the triple test; nothing written
    Solved,    // par.Exterior holds the triple's orientation
    Failed,    // a search pass without candidates or a degenerate triangle
};

// The three-point solution for the triple whose first two points are the list indices A and B
// (the third is the point farthest from the line AB). Points i < Count of both lists are used.
// scale: the triple's scale estimate (object over image distance of A and B), 0 when the image
// distance vanishes. protocol: nil for none. roots, when given and the triple is solved: every root
// of the three-point problem (up to four), each refined on its own; par.Exterior holds the one the
// control point chose.
ThreePointResult SolveThreePointResection(const TCoordinateListXY& imagePoints,
                                          const TCoordinateListXYZ& objectPoints, int Count, int A, int B,
                                          ImageParameterSet& par, double& scale, QTextStream* protocol,
                                          std::vector<ExteriorOrientation>* roots = nullptr);
