#pragma once
// Best-fit plane aX + bY + cZ + d = 0 through three or more object points: an iterative least-squares
// adjustment with one observation per point and the unit length of the normal as one more observation,
// optionally halving the weight of the worst observation pass by pass (outlier down-weighting).
// Memory grows linearly with the number of points: the weights are kept as a diagonal, and of the
// residual cofactors the test forms only the diagonal (the protocol prints them whole up to a limit).

#include <vector>

struct ObjectPointRecord;
struct ElementAdjustedPar;
struct Vector3;
struct TBodyRecord;
using XYZcoordinates = std::vector<ObjectPointRecord>;

// Fits the plane with the best-fit plane adjustment settings. status: 0, -1 no points, 2003 fewer
// than three (element and sigma0 untouched then), 2010 no start triangle of positive area, 2001
// singular normal equations. Otherwise element receives the whole result, also when status != 0.
// printLevel > 0 writes "bestfit.txt" into the protocol folder.
void BestFitPlane(const XYZcoordinates& points, int printLevel, int& status, ElementAdjustedPar& element,
                  double& sigma0);

// The plane through three points without protocol; 2003 when a point is numbered 0.
int PlaneFromThreePoints(const ObjectPointRecord& P1, const ObjectPointRecord& P2, const ObjectPointRecord& P3,
                         ElementAdjustedPar& element);

// The fitted plane a body keeps (body type "Plane", as the object calculations save it): its
// coefficients, centre and three points of the plane. False, element unchanged, when it keeps none.
bool BodyFittedPlane(const TBodyRecord& body, ElementAdjustedPar& element);

// The axes of the element's three start points projected onto its plane; false when they give none.
bool StartPointAxes(const ElementAdjustedPar& element, Vector3& x, Vector3& y, Vector3& z);
// The element's rotation from those axes. False, rotation unchanged, when they give none.
bool ElementFrameFromStartPoints(ElementAdjustedPar& element);
