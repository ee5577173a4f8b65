#pragma once
// Space resection of one image: the entry point. Writes the protocol "resection.txt", reduces the
// object points and the projection centre to the centroid of the object points, runs the
// collinearity adjustment (method 1) or the direct linear transformation (method 0), restores the
// coordinates and writes the final result.

#include <cstdint>

class TImageRecord;
class TCoordinateListXY;
class TCoordinateListXYZ;
struct ImageParameterSet;
struct ImagePointRecord;
struct InteriorOrientation;
struct ObjectPointRecord;

// image: nil for none; only its number and file are read (protocol header). Verbosity: report level 0..3; a negative level appends to the protocol.
// Status: that of AdjustResection (0, 2001, 2003, 2010, -2002, -3005, 2012). Results: the parameter
// set, the image points' PointOff, SX, SY, Sigma0, and the deviations record: X, Y, Z the standard
// deviations of the projection centre, SX, SY, SZ those of Omega, Phi, Kappa (radians).
void ComputeResection(const TImageRecord* image, TCoordinateListXY& imagePoints,
                      TCoordinateListXYZ& objectPoints, ImageParameterSet& par, int Method, int Count,
                      std::uint8_t Flags, int& Status, int Verbosity, double& Sigma0, ObjectPointRecord& deviations);

// The measured image point P corrected for a resection into Q: the terms the resection estimates
// itself (estimated: a set of the ResectionUnknowns groups; a DLT estimates the principal point) stay in
// the point, the principal point being taken off with the other terms and put back; the rest are
// corrected as the flags say.
void CorrectForResection(const ImagePointRecord& P, ImagePointRecord& Q, InteriorOrientation& interior,
                         std::uint16_t flags, std::uint8_t estimated);
