#pragma once
// Small 2D and 3D geometry on caller-owned values: transformations with an orientation record,
// distances and angles, lines and planes, clipping, point-in-triangle tests, extents and centroids.
// Nothing here allocates; outputs may be the same objects as inputs unless said otherwise.
// "Non-zero" means IsNonZero (|x| > 1e-30).

#include "CameraRecord.h"  // TransParameterSet
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"

class QPoint;
struct ExteriorOrientation;

// ---- 3D transformations ----
// out = C + R (P - C)
void RotateAboutPoint(const Vector3& P, const Vector3& C, const Matrix3x3& R, Vector3& out);
// out = t + s R v
void SimilarityTransform3D(const Vector3& t, const Vector3& v, const Matrix3x3& R, double s, Vector3& out);
// Q cleared; Q's X, Y, Z = (X0, Y0, Z0) + MeanScale R (P's X, Y, Z); number and code from P.
void TransformObjectPoint(const ObjectPointRecord& P, const ExteriorOrientation& E, ObjectPointRecord& Q);
// C's centre := B's centre transformed by A; C's R := A.R B.R with its angles in C's rotation order;
// C's MeanScale is kept.
void CombineOrientations(const ExteriorOrientation& A, const ExteriorOrientation& B, ExteriorOrientation& C);

// ---- distances and angles ----
double Distance2D(double x1, double y1, double x2, double y2);
double DistancePointsXY(const ImagePointRecord& P1, const ImagePointRecord& P2);
double TPointDistance(const QPoint& a, const QPoint& b);
double Distance3D(const Vector3& a, const Vector3& b);
double DistancePointsXYZ(const ObjectPointRecord& P1, const ObjectPointRecord& P2);
double Distance3DCoords(double x1, double y1, double z1, double x2, double y2, double z2);
// angle := 0; when both lengths are non-zero the angle between a and b (radians) and true.
bool AngleBetweenVectors(const Vector3& a, const Vector3& b, double& angle);
// Angle between the directions P2 - P1 and P4 - P3; 0 when either has zero length.
double AngleBetweenLines2D(const ImagePointRecord& P1, const ImagePointRecord& P2, const ImagePointRecord& P3,
                           const ImagePointRecord& P4);
// Direction angle of (dx, dy) in [0, 2 pi); both inputs are nudged by 1e-9 first.
double FullCircleArcTan(double dx, double dy);
// Length of the polyline, with the segment from the last point back to the first when closed.
double PolylineLengthXY(const XYcoordinates& points, bool closed);
// Every component differs by less than 1e-4.
bool Vector3NearlyEqual(const Vector3& a, const Vector3& b);

// ---- lines, planes and triangles ----
// (p - p0) . (nx, ny, nz)
double PointPlaneDistanceNormal(const Vector3& p0, const Vector3& p, double nx, double ny, double nz);
// Crossing of the line through A1, A2 with the line through B1, B2; t is the parameter along line B
// (0 at B1, 1 at B2). Parallel lines: false, Q untouched, t = 1e30. Only Q's X and Y are written.
bool IntersectLines2D(const ImagePointRecord& A1, const ImagePointRecord& A2, const ImagePointRecord& B1,
                      const ImagePointRecord& B2, ImagePointRecord& Q, double& t);
// The two crossings of the line through L1, L2 with the sides C1-C2, C2-C3, C3-C4, C4-C1 (ends included);
// true only with exactly two, then Q1, Q2 get their X and Y.
bool ClipLineToQuadrilateral(const ImagePointRecord& L1, const ImagePointRecord& L2, const ImagePointRecord& C1,
                             const ImagePointRecord& C2, const ImagePointRecord& C3, const ImagePointRecord& C4,
                             ImagePointRecord& Q1, ImagePointRecord& Q2);
// Foot of P on the line A-B rounded to whole pixels, dist := signed distance from the line; returns the
// distance in units of |B - A| (0 for A = B).
double PerpendicularFootTPoint(const QPoint& P, const QPoint& A, const QPoint& B, QPoint& foot, double& dist);
// Line through P0 with direction d and the plane through Q0 with normal n; false (X untouched) when
// they are parallel.
bool IntersectLinePlane(const Vector3& P0, const Vector3& Q0, const Vector3& d, const Vector3& n, Vector3& X);
// Foot F of P on the plane a X + b Y + c Z + d = 0 (F = P when a = b = c = 0).
void ProjectPointOnPlane(const Vector3& P, Vector3& F, double a, double b, double c, double d);
// The plane through P1, P2, P3 and the line L1 -> L2; false when the plane or line is degenerate or they
// are parallel.
bool IntersectLinePlane3Points(const Vector3& P1, const Vector3& P2, const Vector3& P3, const Vector3& L1,
                               const Vector3& L2, Vector3& X);
// Foot of P on the line A-B (only Foot's X, Y, Z written) and its distance; 0, or -1 when A = B
// (Foot untouched).
int PointLineFoot3D(const ObjectPointRecord& A, const ObjectPointRecord& B, const ObjectPointRecord& P,
                    ObjectPointRecord& Foot, double& Dist);
// Index of the point nearest to the line A-B (the first on ties), Best := a copy of it; -1 for an empty
// list or when its distance exceeds limit (Best still holds the nearest point).
int NearestPointToLine(const XYZcoordinates& points, const ObjectPointRecord& A, const ObjectPointRecord& B,
                       ObjectPointRecord& Best, double limit);
double TriangleArea3D(const Vector3& a, const Vector3& b, const Vector3& c);
double TriangleArea2D(const Vector2& a, const Vector2& b, const Vector2& c);
// The three part triangles' areas add up to the whole within 1 %; false for a degenerate triangle.
bool PointInTriangle3D(const Vector3& P, const Vector3& A, const Vector3& B, const Vector3& C);
bool PointInTriangle2D(const Vector2& P, const Vector2& A, const Vector2& B, const Vector2& C);

// ---- extents and centroids ----
// Min and Max take P's coordinates where P lies outside them or where they are not numbers.
void UpdateMinMaxXY(const ImagePointRecord& P, ImagePointRecord& Min, ImagePointRecord& Max);
void UpdateMinMax3D(const Vector3& p, Vector3& Min, Vector3& Max);
// Q cleared, then the means of the points' X, Y, Z (all 0 for an empty list).
void ObjectPointsCentroid(const XYZcoordinates& points, ObjectPointRecord& Q);
// T := zero, then the affine block that maps the rectangle B1-B2 onto A1-A2 (y reversed with flipY);
// T stays zero when B1 and B2 share an X or a Y.
void RectToRectTransform(const ImagePointRecord& A1, const ImagePointRecord& A2, const ImagePointRecord& B1,
                         const ImagePointRecord& B2, bool flipY, TransParameterSet& T);

// ---- vector matching ----
// Picks among the angles equivalent to omega (type 1), phi (2) or kappa (3) the one whose rotation
// (order 0) maps v onto target: the angle itself when R already does, else the first of -d, pi - d,
// pi + d, d - pi, -pi - d that does, else the angle itself.
double MatchAngleToVector(const Vector3& v, const Vector3& target, const Matrix3x3& R, double omega, double phi,
                          double kappa, int type);
