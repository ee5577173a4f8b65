#pragma once
// Object points on geometric elements (circles, cylinders, cones, paraboloids, spheres and a
// sphere's silhouette), points and arc lengths of ellipses, and the binomial coefficient.

#include "Matrix33.h"
#include "ObjectPoints.h"

#include <cstdint>

struct ImagePointRecord;

// A circle, cylinder, cone, paraboloid or sphere element.
struct CircleParameters {
    ObjectPointRecord Centre;  // its X, Y, Z are the centre
    double Omega = 0.0;        // radians
    double Phi = 0.0;
    double Kappa = 0.0;
    Matrix3x3 Rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // from the angles, rotation order 0
    double Radius = 0.0;
    int PointCount = 0;        // ring points chosen in the element forms
    double StepAngle = 0.0;    // radians
    double LimitAngle = 0.0;
    XYZcoordinates Points;     // the generated points
};

// An ellipse: centre, semi-axes a and b, rotation angle theta (radians).
struct EllipseParameters {
    double CentreX = 0.0;
    double CentreY = 0.0;
    double A = 0.0;
    double B = 0.0;
    double Theta = 0.0;
};

// n points on the circle (local z = 0 plane turned by Rotation), numbered from first on.
void CreateCirclePoints(CircleParameters& C, int n, int first);
// Rings of 2 pi / StepAngle points around the element's axis: type 0 cylinder (ring at 0 and at
// height h), 1 cone (ring, then the apex at h), 2 paraboloid (m - 2 rings of growing radius, then
// the vertex; h is its focal length). A step of two turns or more leaves no ring. The number of
// points; 0 with Points unchanged for StepAngle <= 0, a step too small for memory or another type.
int CreateRevolutionPoints(CircleParameters& C, int first, int type, double h);
// The north pole, rings at polar angles StepAngle, 2 StepAngle, ... up to LimitAngle, and the south
// pole when reached. The rotation is not used. The number of points (0 for StepAngle <= 0).
int CreateSpherePoints(CircleParameters& C, int first);
// n points on the sphere's silhouette seen from the viewpoint V.
void CreateSphereOutlinePoints(CircleParameters& C, const Vector3& V, int n, int first);

// P's X, Y := the point of the ellipse (scaled by s, rotated by k theta) at polar angle t; nothing
// happens unless both semi-axes are positive.
void EllipsePointAtAngle(const EllipseParameters& E, ImagePointRecord& P, double t, double k, double s);
// Arc length between the angles t1 and t2 (first-order series of the elliptic integral).
double EllipseArcLength(const EllipseParameters& E, double t1, double t2);
// n over k from Doubles, truncated; 1 when n <= 0, k <= 0 or n < k. Exact for the small n in use.
int64_t BinomialCoefficient(int n, int k);
