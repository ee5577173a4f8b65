/*
 * Runs a space resection or a direct linear transformation for one image and writes an optional
 * protocol. ComputeResection moves the object points and the initial projection centre to the
 * points' centre of gravity, then runs AdjustResection. It then reads the standard deviations of
 * the translation and rotation groups and restores the caller's coordinates before the protocol
 * reports the final values. CorrectForResection prepares image coordinates, leaving out each
 * distortion group that the adjustment estimates.
 */
#include "Resection.h"

#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "ResectionAdjust.h"
#include "ResectionState.h"
#include "TextFiles.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QDate>
#include <QTextStream>
#include <QTime>

#include <cmath>
#include <cstdlib>

namespace {

QString Repeat(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

// Reads a 1-based position in the standard-deviation list. A position outside 1..size gives 0, so
// a short or empty list prints as zero instead of faulting.
double Deviation(const std::vector<double>& s, int position)
{
    return position >= 1 && position <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(position - 1)] : 0.0;
}

// Writes the start values and one table row per point pair. Count must not exceed either list's
// size, which ComputeResection ensures by clamping. The centroid C is only printed here; the
// reduction itself happens in the caller.
void WriteHeader(TTextFile& file, const TImageRecord* image, const TCoordinateListXY& imagePoints,
                 const TCoordinateListXYZ& objectPoints, const ImageParameterSet& par, int Method, int Count,
                 const ObjectPointRecord& C)
{
    WriteReportUserHeader(file, CurrentUser, true);
    QString now;
    DateTimeToText(false, SystemFormatSettings(), now, EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
    ResectionWriteLine(QStringLiteral("Tevo 2.5   ") + now);
    ResectionWriteLine(QString());
    ResectionWriteLine(Method == ResectionMethodDLT ? QStringLiteral("Direct linear transformation")
                                                    : QStringLiteral("Space resection"));
    ResectionWriteLine(Repeat('=', 42));
    if (image) {
        ResectionWriteLine(QStringLiteral("Image: ") + QString::number(image->ImageNumber));
        ResectionWriteLine(image->ImageFile);
    }
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Initial values:"));
    const ExteriorOrientation& e = par.Exterior;
    ResectionWriteLine(QStringLiteral("X0 =    ") + ResectionFixed(e.X0, 0, 8));
    ResectionWriteLine(QStringLiteral("Y0 =    ") + ResectionFixed(e.Y0, 0, 8));
    ResectionWriteLine(QStringLiteral("Z0 =    ") + ResectionFixed(e.Z0, 0, 8));
    ResectionWriteLine(QStringLiteral("Omega = ") + ResectionFixed(e.Omega, 0, 8));
    ResectionWriteLine(QStringLiteral("Phi   = ") + ResectionFixed(e.Phi, 0, 8));
    ResectionWriteLine(QStringLiteral("Kappa = ") + ResectionFixed(e.Kappa, 0, 8));
    ResectionWriteLine(QString());
    ResectionWriteLine(
        QStringLiteral("  Point No.      x              y              X               Y               Z"));
    ResectionWriteLine(Repeat('-', 87));
    for (int i = 0; i < Count; ++i) {
        const ImagePointRecord& p = imagePoints.Points[static_cast<std::size_t>(i)];
        const ObjectPointRecord& q = objectPoints.Points[static_cast<std::size_t>(i)];
        ResectionWriteLine(ResectionInt(p.PointNumber, 10) + QStringLiteral("  ") + ResectionFixed(p.X, 12, 4)
                           + QStringLiteral("  ") + ResectionFixed(p.Y, 12, 4) + QStringLiteral(" | ")
                           + ResectionFixed(q.X, 12, 4) + QStringLiteral("  ") + ResectionFixed(q.Y, 12, 4)
                           + QStringLiteral("  ") + ResectionFixed(q.Z, 12, 4));
    }
    ResectionWriteLine(QString::number(Count) + QStringLiteral(" Points "));
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Reduction to center of gravity: Xc=") + ResectionFixed(C.X, 0, 4)
                       + QStringLiteral("  Yc=") + ResectionFixed(C.Y, 0, 4) + QStringLiteral("  Zc=")
                       + ResectionFixed(C.Z, 0, 4));
    ResectionWriteLine(QString());
}

void WriteMatrixRows(const Matrix3x3& M)
{
    for (int i = 1; i <= 3; ++i) {
        QString line;
        for (int j = 1; j <= 3; ++j)
            line += ResectionFixed(M(i, j), 12, 8);
        ResectionWriteLine(line);
    }
}

// Group positions come from Flags; a position of 0 or less means the group was not estimated, and
// the dev lambda then gives 0. For DLT the interior orientation is always printed, with its
// deviations read from position 7 onward, for example c at 7, x'o at 8 and y'o at 9.
void WriteFinalBlock(const ImageParameterSet& par, int Method, std::uint8_t Flags, int Status,
                     const std::vector<double>& s)
{
    const int tra = ResectionGroupPosition(Flags, UnknownTranslation);
    const int rot = ResectionGroupPosition(Flags, UnknownRotation);
    const int pri = Method == ResectionMethodDLT ? 7 : ResectionGroupPosition(Flags, UnknownPrincipal);
    const auto dev = [&](int group, int k) { return group > 0 ? Deviation(s, group + k) : 0.0; };
    const ExteriorOrientation& e = par.Exterior;
    const QChar degree(0xB0);
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Final result:"));
    ResectionWriteLine(Repeat('=', 73));
    ResectionWriteLine(QStringLiteral("Error code: ") + QString::number(Status));
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Orientation parameters:"));
    const double centre[3] = {e.X0, e.Y0, e.Z0};
    const char* centreNames[3] = {"X0   =", "Y0   =", "Z0   ="};
    for (int k = 0; k < 3; ++k)
        ResectionWriteLine(QLatin1String(centreNames[k]) + ResectionFixed(centre[k], 20, 6)
                           + QStringLiteral("        +/- ") + ResectionFixed(dev(tra, k), 0, 6));
    const double angles[3] = {e.Omega, e.Phi, e.Kappa};
    const char* angleNames[3] = {"omega=", "  phi=", "kappa="};
    // Each angle is shown in radians with its degree value in brackets; its deviation is converted
    // to degrees with the same factor.
    for (int k = 0; k < 3; ++k)
        ResectionWriteLine(QLatin1String(angleNames[k]) + ResectionFixed(angles[k], 10, 6) + QStringLiteral(" (")
                           + ResectionFixed(angles[k] * ResectionRadToDeg, 10, 5) + degree + QStringLiteral(")")
                           + QStringLiteral("    +/- ") + ResectionFixed(dev(rot, k) * ResectionRadToDeg, 0, 10)
                           + degree);
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("R ="));
    WriteMatrixRows(e.RotationMatrix);
    ResectionWriteLine(QString());
    // R(t)R is the rotation matrix transposed times itself. For an orthonormal R it is the
    // identity, so off-diagonal values show how far R departs from that.
    ResectionWriteLine(QStringLiteral("R(t)R ="));
    Matrix3x3 RtR;
    Matrix33AtA(e.RotationMatrix, RtR);
    WriteMatrixRows(RtR);
    if (pri > 0) {
        const InteriorOrientation& io = par.Interior;
        ResectionWriteLine(QString());
        ResectionWriteLine(QStringLiteral("Interior orientation"));
        ResectionWriteLine(QStringLiteral("c   =") + ResectionFixed(io.Ck, 14, 6) + QStringLiteral("        +/- ")
                           + ResectionFixed(dev(pri, 0), 0, 6));
        ResectionWriteLine(QStringLiteral("x'o =") + ResectionFixed(io.Xh, 14, 6) + QStringLiteral("        +/- ")
                           + ResectionFixed(dev(pri, 1), 0, 6));
        ResectionWriteLine(QStringLiteral("y'o =") + ResectionFixed(io.Yh, 14, 6) + QStringLiteral("        +/- ")
                           + ResectionFixed(dev(pri, 2), 0, 6));
    }
}

} // namespace

void ComputeResection(const TImageRecord* image, TCoordinateListXY& imagePoints,
                      TCoordinateListXYZ& objectPoints, ImageParameterSet& par, int Method, int Count,
                      std::uint8_t Flags, int& Status, int Verbosity, double& Sigma0, ObjectPointRecord& deviations)
{
    Status = 0;
    // Count is limited to 0..min of both list sizes, so every loop below can index both lists. For
    // example, Count 12 with 10 image points and 11 object points becomes 10; a negative Count
    // becomes 0.
    Count = std::clamp(Count, 0, static_cast<int>(std::min(imagePoints.Points.size(), objectPoints.Points.size())));
    // Any method other than DLT runs as collinearity. DLT ignores the caller's Flags, so its group
    // positions are computed from flags 0.
    const int method = Method == ResectionMethodDLT ? ResectionMethodDLT : ResectionMethodCollinearity;
    const std::uint8_t flags = method == ResectionMethodDLT ? 0 : Flags;

    TResectionProtocolFile protocol;
    const QString protocolName = QStringLiteral("resection.txt");
    const bool protocolWanted = Verbosity != 0;
    int protocolStatus = 0;
    if (protocolWanted) {
        // A negative Verbosity appends to the protocol and a positive one rewrites it. If opening
        // fails, Verbosity becomes 0 so nothing is written, but protocolStatus keeps the error so
        // it can be reported at the end.
        protocolStatus = protocol.Open(protocolName, Verbosity < 0 ? tmAppend : tmRewrite);
        if (protocolStatus != 0)
            Verbosity = 0;
        Verbosity = std::abs(Verbosity);
    }
    // ResectionWriteLine writes through this shared stream. It is reset to nullptr before
    // returning, so no later call writes into a closed file.
    SetResectionProtocol(Verbosity > 0 ? protocol.Stream() : nullptr);

    ObjectPointRecord C;
    ComputeCentroidXYZ(objectPoints, C);
    const int u = ResectionUnknownCount(method, flags);
    // The list gets one zeroed entry per unknown before the adjustment fills it.
    ResectionStdDev().assign(static_cast<std::size_t>(u), 0.0);
    if (Verbosity > 0)
        WriteHeader(protocol.File(), image, imagePoints, objectPoints, par, method, Count, C);

    // The reduction is undone from the saved coordinates, so the caller's points come back unchanged
    // to the last bit.
    std::vector<Vector3> saved(static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        ObjectPointRecord& p = objectPoints.Points[static_cast<std::size_t>(i)];
        saved[static_cast<std::size_t>(i)] = Vector3{p.X, p.Y, p.Z};
        p.X -= C.X;
        p.Y -= C.Y;
        p.Z -= C.Z;
    }
    // The initial projection centre is reduced by the same centroid as the points, so both stay in
    // one system during the adjustment.
    par.Exterior.X0 -= C.X;
    par.Exterior.Y0 -= C.Y;
    par.Exterior.Z0 -= C.Z;

    AdjustResection(imagePoints, objectPoints, par, Status, Verbosity, Count, method, flags);

    const std::vector<double>& s = ResectionStdDev();
    const int tra = ResectionGroupPosition(flags, UnknownTranslation);
    const int rot = ResectionGroupPosition(flags, UnknownRotation);
    // Translation deviations go to X, Y and Z, and rotation deviations to SX, SY and SZ. Each is 0
    // when its group is not among the unknowns.
    deviations.X = tra > 0 ? Deviation(s, tra) : 0.0;
    deviations.Y = tra > 0 ? Deviation(s, tra + 1) : 0.0;
    deviations.Z = tra > 0 ? Deviation(s, tra + 2) : 0.0;
    deviations.SX = rot > 0 ? Deviation(s, rot) : 0.0;
    deviations.SY = rot > 0 ? Deviation(s, rot + 1) : 0.0;
    deviations.SZ = rot > 0 ? Deviation(s, rot + 2) : 0.0;
    FreeResectionMatrices();

    for (int i = 0; i < Count; ++i) {
        ObjectPointRecord& p = objectPoints.Points[static_cast<std::size_t>(i)];
        const Vector3& q = saved[static_cast<std::size_t>(i)];
        p.X = q.X;
        p.Y = q.Y;
        p.Z = q.Z;
    }
    // The adjusted centre is shifted back into the caller's system. For example, with Xc = 100 an
    // adjusted X0 of 2.5 becomes 102.5.
    par.Exterior.X0 += C.X;
    par.Exterior.Y0 += C.Y;
    par.Exterior.Z0 += C.Z;

    if (Verbosity > 0)
        WriteFinalBlock(par, method, flags, Status, s);
    SetResectionProtocol(nullptr);
    // Close always runs, but its result replaces protocolStatus only when opening succeeded, so
    // the first error is the one reported.
    if (const int closed = protocol.Close(); protocolStatus == 0)
        protocolStatus = closed;
    // A protocol that could not be written does not stop the calculation, but the user is told.
    if (protocolWanted)
        ReportProtocolStatus(ProtocolFileName(protocolName), protocolStatus);
    // Sigma0 is read from the adjustment state. Swapping with an empty vector then releases the
    // deviation list's memory, not just its size.
    Sigma0 = ResectionSigma0();
    std::vector<double>().swap(ResectionStdDev());
}

// Builds the correction flags from the requested ones. DistortionAll is replaced by its four
// single flags, then every group listed in estimated is removed, so a group the adjustment solves
// for is not also corrected here. For example, DistortionAll with UnknownRadial estimated leaves
// principal point, decentring and affinity.
void CorrectForResection(const ImagePointRecord& P, ImagePointRecord& Q, InteriorOrientation& interior,
                         std::uint16_t flags, std::uint8_t estimated)
{
    if (flags & DistortionAll)
        flags = std::uint16_t((flags & ~DistortionAll) | DistortionPrincipalPoint | DistortionRadial
                              | DistortionDecentring | DistortionAffinity);
    if (estimated & UnknownRadial)
        flags &= std::uint16_t(~DistortionRadial);
    if (estimated & UnknownTangential)
        flags &= std::uint16_t(~DistortionDecentring);
    if (estimated & UnknownAffinity)
        flags &= std::uint16_t(~DistortionAffinity);
    // Q starts as a copy of P, so every field that CorrectDistortion does not set carries over
    // unchanged.
    Q = P;
    CorrectDistortion(P, Q, interior, flags);
    // The principal point offset is added only when it is both estimated and still selected for
    // correction. For example, Xh = 0.02 moves a corrected x of 1.50 to 1.52.
    if ((estimated & UnknownPrincipal) && (flags & DistortionPrincipalPoint)) {
        Q.X += interior.Xh;
        Q.Y += interior.Yh;
    }
}
