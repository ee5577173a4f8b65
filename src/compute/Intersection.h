#pragma once
// Forward intersection: object coordinates of one point from its image coordinates in two or more
// oriented images, by a least-squares iteration of the collinearity equations with X, Y, Z unknown.
//
// Measurements are image points of one object point, one per image: ImageNumber names the image of
// ProjectImages, X and Y are image coordinates reduced to the principal point and free of distortion.
// A measurement whose image is missing or cannot take the point (not oriented, point in its principal
// plane) gives no equations; only the equations actually built count as observations.
//
// Status codes: 0 success; -2002 twenty passes without convergence (the point of the last pass is
// kept); 2001 singular normal equations; 2003 fewer than two usable rays; 2010 parallel start rays;
// 2013 the image of the first or second measurement is missing.

class TCoordinateListXY;
class TImageRecord;
struct ImagePointRecord;
struct ObjectPointRecord;

// The whole intersection. With UseTwoRays the start values come from the first two rays, otherwise
// the point's own X, Y, Z are used. Out: X, Y, Z, SX, SY, SZ, PointCode (the number of measurements) and, with the
// intersection settings' ErrorModel 1 or 2, Covariance; the other fields stay. Spatial := the length of
// (SX, SY, SZ); Relative := Spatial divided by the mean length of the start rays (Spatial when there
// were no start rays). Rewrites "intersection.txt" with this point when the intersection settings'
// PrintLevel is above 0.
int ForwardIntersection(const TCoordinateListXY* measurements, ObjectPointRecord& point, bool UseTwoRays,
                        double& Relative, double& Spatial);

// Start values: the midpoint of the shortest connection of the two rays is written into the point's
// X, Y, Z and the mean of the two ray parameters returned (mean ray length). Parallel rays: status 2010,
// point untouched, result 0.
double IntersectTwoRays(const TImageRecord& image1, const TImageRecord& image2, const ImagePointRecord& m1,
                        const ImagePointRecord& m2, ObjectPointRecord& point, int& status);

// The least-squares iteration about the point's X, Y, Z (at most 20 passes, stop when the sum of the
// absolute corrections falls below 1e-6). Verbosity > 0 writes the protocol, > 1 the matrices as well;
// MatrixDebug := Verbosity > 1 and keeps that value.
void AdjustIntersection(const TCoordinateListXY* measurements, ObjectPointRecord& point, int Verbosity,
                        int& Status, double& Relative, double& Spatial);
