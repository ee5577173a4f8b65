#pragma once
// A coordinate transformation chosen by hand for an object's points, cloud and triangles and for
// the images' projection centres and angles: axis assignment, rotation about a point, code,
// factor and offset per axis, Gaussian noise.

#include "Matrix33.h"

#include <QString>

#include <array>
#include <atomic>
#include <vector>

class TBodyRecord;
class TevoServices;
class TImageRecord;
class TImageListStructure;
struct ObjectPointRecord;

struct PointTransform {
    std::array<int, 3> Axes{1, 2, 3};  // source axis (1 X, 2 Y, 3 Z) of the new X, Y and Z
    std::array<double, 3> Angles{};     // omega, phi, kappa (radians)
    int RotationOrder = 0;
    Matrix3x3 Rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // of order and angles
    Vector3 Centre;                     // point of rotation (mm)
    bool SetCode = false;
    int Code = 0;
    std::array<bool, 3> AxisOn{true, true, true};  // axes that get factor and offset
    std::array<double, 3> Factor{1.0, 1.0, 1.0};
    std::array<double, 3> Offset{};     // mm
    bool Noise = false;
    double Sigma = 0.0;                 // mm
};

// The field texts in reading order: factors X, Y, Z, sigma, code, offsets X, Y, Z, angles 1-3,
// centre X, Y, Z.
enum TransformField {
    tfFactorX, tfFactorY, tfFactorZ, tfSigma, tfCode, tfOffsetX, tfOffsetY, tfOffsetZ,
    tfAngle1, tfAngle2, tfAngle3, tfCentreX, tfCentreY, tfCentreZ, TransformFieldCount
};
// Reads every field (factors and sigma plain numbers, code an integer, offsets and centre lengths
// in the unit, angles in the angle unit). Returns the first invalid field, or -1 after writing them
// and the rotation matrix of the order into the transformation; nothing is written on failure.
int ReadPointTransform(const std::array<QString, TransformFieldCount>& texts, int lengthUnit, int angleUnit,
                       int rotationOrder, PointTransform& transform);

// Axis assignment, rotation about the centre (when rotate), code, factor and offset, noise.
void TransformWorkPoint(const PointTransform& transform, ObjectPointRecord& point, bool rotate);
// Whether the transformation can turn a triangle's plane (rotation, axis change, unequal or
// negative factors, noise): the normals are then computed again from the vertices.
bool TransformTurnsNormals(const PointTransform& transform);

struct TransformScope {
    bool Points = true;
    bool Cloud = false;
    bool Triangles = false;
    bool Images = false;
    // Object points: nil for every point of the source, else these numbers (rows of a list).
    const std::vector<int>* Numbers = nullptr;
    // Images: every image of the list, or only the current one.
    bool CurrentImageOnly = false;
};

struct TransformCounts {
    int Points = 0;
    int CloudPoints = 0;
    int Triangles = 0;
    int Images = 0;
};

// Transforms the source's data into the target (which may be the source). A missing source list,
// cloud or mesh transforms nothing. Points go in by number (replacing one of the same number),
// cloud points and triangles by position; image centres skip the rotation, their angles grow by
// the three angles and their matrices follow in the image's own rotation order. Progress goes to
// the bar (may be nil); abort (may be nil) is polled between blocks, and an aborted run returns
// zero counts with the target, the source and the images as they were.
TransformCounts TransformObjectData(const PointTransform& transform, const TBodyRecord& source, TBodyRecord& target,
                                    const TransformScope& scope, TImageListStructure* images,
                                    TImageRecord* currentImage, TevoServices* bar = nullptr,
                                    const std::atomic<bool>* abort = nullptr);
