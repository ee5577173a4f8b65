/*
 * Free functions on orientation records that callers pass by reference; apart from constant tables
 * and the matrix reader's separator pattern, they keep no state of their own. Angles and rotation
 * matrix are kept in step: code that changes the angles rebuilds the matrix for the record's
 * rotation order, and code that sets the matrix derives the angles from it. The unit rescaling
 * starts from UnitTransformFactor and IsAngleTransformLinear, which choose per angle between a
 * plain factor and TransformAngleUnit. It then runs through TransformExteriorUnits and, for a
 * whole image list, TransformAllExteriorUnits.
 */
#include "OrientationRules.h"

#include "CameraRecord.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "Units.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {
// Index of the angle unit handled as a slope, which is converted through the tangent times 1000
// instead of by a factor.
constexpr int AngleSlope = 4;
}

void InvertExteriorOrientation(ExteriorOrientation& eo)
{
    // The transpose is built before the record is written, because the new position needs it: with
    // R the identity and X0 = (1, 2, 3), the result is X0 = (-1, -2, -3).
    Matrix3x3 rt;
    Matrix33Transpose(eo.RotationMatrix, rt);
    Vector3 x0;
    Vector3Set(x0, eo.X0, eo.Y0, eo.Z0);
    Vector3 moved;
    Matrix33Ax(rt, x0, moved);
    eo.RotationMatrix = rt;
    eo.X0 = -moved.X;
    eo.Y0 = -moved.Y;
    eo.Z0 = -moved.Z;
    bool ok = false;
    RotationAngles(rt, eo.Omega, eo.Phi, eo.Kappa, eo.RotationOrder, ok);
}

void ResetExteriorOrientation(ExteriorOrientation& eo)
{
    eo.X0 = eo.Y0 = eo.Z0 = 0;
    eo.Omega = eo.Phi = eo.Kappa = 0;
    // The matrix is rebuilt from zero angles for the record's own order; the order, MeanScale and
    // the projective values stay as they were.
    RotationMatrix(eo.RotationMatrix, eo.RotationOrder, 0, 0, 0);
}

bool SameExteriorOrientation(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    // Every double is compared exactly, the nine matrix elements included, so a value that differs
    // only by rounding counts as a change.
    return a.MeanScale == b.MeanScale && a.X0 == b.X0 && a.Y0 == b.Y0 && a.Z0 == b.Z0 && a.Omega == b.Omega &&
           a.Phi == b.Phi && a.Kappa == b.Kappa &&
           std::equal(std::begin(a.RotationMatrix.e), std::end(a.RotationMatrix.e), std::begin(b.RotationMatrix.e)) &&
           a.RotationOrder == b.RotationOrder && a.ProjectivePar == b.ProjectivePar &&
           a.ProjectivePar2 == b.ProjectivePar2 && a.CoordSystem == b.CoordSystem &&
           a.ReferencePlane == b.ReferencePlane && a.Quaternion == b.Quaternion;
}

void ResetDistortionParameters(InteriorOrientation& io)
{
    io.K0 = 0;
    io.A1 = io.A2 = io.A3 = io.A4 = io.A5 = io.A6 = io.A7 = 0;
    io.B1 = io.B2 = 0;
    io.C1 = io.C2 = io.C3 = 0;
}

int ReadRotationMatrixFile(const QString& fileName, ExteriorOrientation& eo)
{
    TTextFile file;
    if (const int status = file.Open(fileName, tmRead); status != 0)
        return status;
    Matrix3x3 m;
    int row = 0;
    QString line;
    // Fields are split at any run of whitespace or semicolons, so "1;0 ; 0" and "1 0 0" read
    // alike.
    static const QRegularExpression blanks(QStringLiteral("[\\s;]+"));
    while (file.ReadLine(line)) {
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        const QStringList parts = t.split(blanks, Qt::SkipEmptyParts);
        // A fourth non-blank line, or a line with other than three fields, ends the read before
        // the record is touched.
        if (row >= 3 || parts.size() != 3)
            return Status::FieldUnreadable;
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            if (!TextToFloat(parts[j], v) || !std::isfinite(v))
                return Status::FieldUnreadable;
            m(row + 1, j + 1) = v;
        }
        ++row;
    }
    // A read error of the file is returned ahead of the row count check.
    if (file.Status() != 0)
        return file.Status();
    if (row != 3)
        return Status::FieldUnreadable;
    // The record is written only here, after all three rows passed.
    eo.RotationMatrix = m;
    bool ok = false;
    RotationAngles(m, eo.Omega, eo.Phi, eo.Kappa, eo.RotationOrder, ok);
    return 0;
}

int TransformGridRowCount(int kind)
{
    switch (kind) {
    case GridPixel: return 6;
    case GridProjective: return 8;
    case GridProjective3D: return 11;
    default: return 0;
    }
}

QString TransformGridRowName(int row)
{
    static const char* names[] = {"a0", "a1", "a2", "b0", "b1", "b2", "c1", "c2", "a3", "b3", "c3"};
    return row >= 0 && row < 11 ? QString::fromLatin1(names[row]) : QString();
}

double TransformGridValue(const ImageParameterSet& set, int kind, int row)
{
    const TransParameterSet& block = kind == GridPixel ? set.ImageToPixel : set.Exterior.ProjectivePar;
    // Rows outside 0..10 read as 0; the row index selects the block entry directly, so the pixel
    // kind uses entries 0..5.
    return row >= 0 && row < 11 ? block[size_t(row)] : 0.0;
}

bool ExecuteTransformGrid(ImageParameterSet& set, int kind, int action)
{
    if (kind == GridPixel) {
        const InteriorOrientation& io = set.Interior;
        switch (action) {
        case GridReset: SetTransform2D(set.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0); return true;
        // The two pixel actions differ only in the last two arguments: 1, 1 here, and the
        // interior's Px, Py for the metric one.
        case GridPixelToPixel: SetImageToPixelTransform(io.Sx, io.Sy, set.ImageToPixel, 1, 1); return true;
        case GridPixelToMetric: SetImageToPixelTransform(io.Sx, io.Sy, set.ImageToPixel, io.Px, io.Py); return true;
        default: return false;
        }
    }
    // Both projective kinds accept only the reset; any other action, or an unknown kind, returns
    // false and leaves the set unchanged.
    if ((kind == GridProjective || kind == GridProjective3D) && action == GridReset) {
        SetTransform2D(set.Exterior.ProjectivePar, 0, 1, 0, 0, 0, 1, 0, 0);
        return true;
    }
    return false;
}

TCameraRecord* NewCameraFromImage(const TImageRecord& image)
{
    // The unique_ptr owns the record until AddProjectCamera takes it; the pointer returned is the
    // one that call gives back.
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Camera Image ") + QString::number(image.ImageNumber);
    camera->Interior = image.Orientation.Interior;
    camera->Interior.CameraName = camera->Camera;
    return AddProjectCamera(std::move(camera));
}

// The result is the ratio of the two units' factors: with factor(from) = 2 and factor(to) = 6, a
// value is multiplied by 3.
double UnitTransformFactor(int family, int from, int to)
{
    return GetUnitFactor(UnitFamily(family), to, 0.0) / GetUnitFactor(UnitFamily(family), from, 0.0);
}

bool IsAngleTransformLinear(int from, int to)
{
    // Equal units are a factor too: through the tangent, "mm/m" to "mm/m" moved angles beyond 90° by pi.
    return from == to || (from != AngleSlope && to != AngleSlope);
}

// Example from the slope unit: an angle of 0.01 shows as tan(0.01) × 1000 ≈ 10.0003 and is then
// multiplied by the factor of the "to" unit. The angle goes straight into tan and atan, so it is
// in radians.
double TransformAngleUnit(double angle, int from, int to)
{
    // The number the "from" unit shows (FormatValueUnit's conversion) ...
    const double shown =
        from == AngleSlope ? std::tan(angle) * 1000.0 : angle / GetUnitFactor(AngleFamily, from, 0.0);
    // ... read as a number of the "to" unit (ParseAngleUnit's conversion).
    return to == AngleSlope ? std::atan(shown / 1000.0) : shown * GetUnitFactor(AngleFamily, to, 0.0);
}

void TransformExteriorUnits(ExteriorOrientation& eo, const TUnitTransform& t)
{
    eo.X0 *= t.TranslationFactor;
    eo.Y0 *= t.TranslationFactor;
    eo.Z0 *= t.TranslationFactor;
    double* angles[] = {&eo.Omega, &eo.Phi, &eo.Kappa};
    // All three angles see the same unit pair, so they all take the same branch.
    for (double* a : angles)
        *a = IsAngleTransformLinear(t.AngleFrom, t.AngleTo) ? *a * t.RotationFactor
                                                             : TransformAngleUnit(*a, t.AngleFrom, t.AngleTo);
    // Mends a stale matrix: computations use the matrix, which would still turn by the unscaled angles.
    RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
}

int TransformAllExteriorUnits(TImageListStructure& list, const TUnitTransform& t)
{
    for (int i = 0; i < list.Count(); ++i)
        TransformExteriorUnits(list.Object(i)->Orientation.Exterior, t);
    return list.Count();
}
