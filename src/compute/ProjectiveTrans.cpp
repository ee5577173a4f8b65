/*
 * Estimates the eight parameters of the plane projective transformation by least squares and
 * writes the protocol. AdjustProjectiveTransformation checks the input, calls
 * IterateProjectiveAdjustment on a copy of the parameters, and then computes forward and backward
 * residuals. IterateProjectiveAdjustment first calls InitProjectiveAdjustment, which sets start
 * values and creates the matrices. Each pass then calls BuildProjectiveEquations and solves the
 * normal equations. All working matrices sit in the single module object projective, so Init must
 * run before Build, and ResetProjectiveModule ends every adjustment.
 */
#include "ProjectiveTrans.h"

#include "ImagePoints.h"
#include "Matrix.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "Units.h"

#include <QString>

#include <cmath>

namespace {

// Largest number of passes; the loop stops earlier once the sum of the absolute corrections falls
// below correctionLimit.
constexpr int maxPasses = 10;
constexpr double correctionLimit = 1e-4;

// Working matrices indexed from 1, as in [k][1], with u = 8 unknowns and 2n observation rows. u
// sets the column count that Init uses.
struct ProjectiveState {
    int u = 8;
    int observations = 0;
    MatrixPointer A, l, N, h, dx, v, vtv;
    double sigma0 = 0.0;
};
// One instance for the whole module: two adjustments running at the same time would overwrite each
// other's matrices.
ProjectiveState projective;

void writeLine(TTextFile& out, const QString& text = QString())
{
    out.WriteLine(text);
}

void debugPrint(TTextFile& out, const QString& name, const MatrixPointer& M, int rows, int cols)
{
    MatrixDebugPrint(out, name, M, rows, cols, 10, 4);
}

QString coordinate(double value, int decimals)
{
    // Formats in the length unit family with a width of 17, so columns line up whatever the
    // decimals.
    return FormatValueUnit(value, LengthFamily, 1, 17, decimals, false);
}

}  // namespace

void ResetProjectiveModule()
{
    // Replaces the whole state with its defaults: u returns to 8 and the observation count to 0.
    projective = ProjectiveState{};
}

void InitProjectiveAdjustment(TransParameterSet& block, int n)
{
    // Two equations per pair: the x' rows are 1..n and the y' rows are n+1..2n.
    projective.observations = 2 * n;
    for (int k = 0; k < 8; ++k)
        block[static_cast<std::size_t>(k)] = 0.0;
    // Entries 0..7 are overwritten on every call, so whatever the caller had in them is never used
    // as a start value.
    block[0] = 1.0;
    block[3] = 1.0;
    const int rows = projective.observations, u = projective.u;
    MatrixCreate(projective.A, rows, u);
    MatrixCreate(projective.dx, u, 1);
    MatrixCreate(projective.l, rows, 1);
    MatrixCreate(projective.v, rows, 1);
    MatrixCreate(projective.vtv, 1, 1);
    MatrixCreate(projective.h, u, 1);
    MatrixCreate(projective.N, u, u);
}

void BuildProjectiveEquations(const XYcoordinates& B, const XYcoordinates& A, TransParameterSet& block,
                              int /*reportLevel*/, int n)
{
    // Adds the corrections of the previous pass before the rows are built, so the rows of pass k
    // use the parameters corrected by pass k-1.
    for (int k = 1; k <= projective.u; ++k)
        block[static_cast<std::size_t>(k - 1)] += projective.dx[k][1];
    const double a0 = block[0], a1 = block[1], a2 = block[2], b0 = block[3], b1 = block[4], b2 = block[5];
    const double c1 = block[6], c2 = block[7];
    for (int i = 1; i <= n; ++i) {
        const double X = B[static_cast<std::size_t>(i - 1)].X, Y = B[static_cast<std::size_t>(i - 1)].Y;
        const double x = A[static_cast<std::size_t>(i - 1)].X, y = A[static_cast<std::size_t>(i - 1)].Y;
        double* rx = projective.A[i];
        // Derivatives of F = a0 + a1 X + a2 Y - c1 X x - c2 Y x - x with respect to a0, a1, a2,
        // b0, b1, b2, c1, c2. They contain only observed values, not parameters, so A is the same
        // in every pass.
        rx[1] = 1, rx[2] = X, rx[3] = Y, rx[4] = 0, rx[5] = 0, rx[6] = 0, rx[7] = -X * x, rx[8] = -Y * x;
        // Misclosure -F at the current parameters. Because F is linear in all eight parameters,
        // the first pass reaches the least-squares solution from any start values, and the second
        // pass yields corrections near zero and stops.
        projective.l[i][1] = -(a0 + a1 * X + a2 * Y - c1 * X * x - c2 * Y * x - x);
        double* ry = projective.A[n + i];
        ry[1] = 0, ry[2] = 0, ry[3] = 0, ry[4] = 1, ry[5] = X, ry[6] = Y, ry[7] = -X * y, ry[8] = -Y * y;
        projective.l[n + i][1] = -(b0 + b1 * X + b2 * Y - c1 * X * y - c2 * Y * y - y);
    }
}

void IterateProjectiveAdjustment(const XYcoordinates& B, const XYcoordinates& A, TransParameterSet& block,
                                 int& status, TTextFile* report, int reportLevel, int n)
{
    // Start values and fresh matrices for 2n rows, taken before the first pass.
    InitProjectiveAdjustment(block, n);
    const int rows = projective.observations, u = projective.u;
    const bool writing = report != nullptr && reportLevel >= 1;
    const bool printing = report != nullptr && reportLevel >= 2;
    int pass = 0;
    bool stop = false;
    while (!stop) {
        ++pass;
        BuildProjectiveEquations(B, A, block, reportLevel, n);
        if (printing) {
            debugPrint(*report, QStringLiteral("l"), projective.l, rows, 1);
            debugPrint(*report, QStringLiteral("A"), projective.A, rows, u);
        }
        // Normal matrix N = At A and right-hand side h = At l.
        MatrixAtA(projective.A, projective.N, rows, u);
        if (printing)
            debugPrint(*report, QStringLiteral("N"), projective.N, u, u);
        MatrixAtl(projective.A, projective.l, projective.h, rows, u);
        if (printing)
            debugPrint(*report, QStringLiteral("n"), projective.h, u, 1);
        // Inverts in place, so N holds the cofactor matrix Q from here on. The standard deviations
        // below read its diagonal.
        MatrixInvert(projective.N, u, status);
        // Q is only partly formed: no correction can be trusted.
        if (status != 0)
            break;
        if (printing)
            debugPrint(*report, QStringLiteral("Q"), projective.N, u, u);
        MatrixAx(projective.N, projective.h, projective.dx, u, u);
        if (printing)
            debugPrint(*report, QStringLiteral("x"), projective.dx, u, 1);
        // Residuals v = A dx - l, in the two steps of this line and the next.
        MatrixAx(projective.A, projective.dx, projective.v, rows, u);
        MatrixSubtract(projective.v, projective.l, projective.v, rows, 1);
        if (printing)
            debugPrint(*report, QStringLiteral("v"), projective.v, rows, 1);
        // The 1 x 1 product vt v, the sum of squared residuals.
        MatrixAtA(projective.v, projective.vtv, rows, 1);
        if (printing)
            debugPrint(*report, QStringLiteral("rms"), projective.vtv, 1, 1);

        double corr = 0.0;
        for (int k = 1; k <= u; ++k)
            corr += std::fabs(projective.dx[k][1]);
        // Redundancy is 2n - 8: n = 4 leaves 0 and gives sigma 0 = 0, while n = 6 divides vtv by
        // 4.
        projective.sigma0 = rows - u >= 1 ? std::sqrt(projective.vtv[1][1] / (rows - u)) : 0.0;
        stop = pass >= maxPasses || corr < correctionLimit;

        if (writing) {
            TTextFile& out = *report;
            writeLine(out);
            writeLine(out, QStringLiteral("Iteration: ") + QString::number(pass));
            writeLine(out, QStringLiteral("Correction: ") + FloatToText(10, 5, corr));
            writeLine(out, QStringLiteral("Sigma 0   : ") + FloatToText(10, 5, projective.sigma0));
            writeLine(out);
            for (int k = 1; k <= u; ++k) {
                const double q = projective.N[k][k];
                const double s = q < 1e-30 ? 0.0 : std::sqrt(q) * projective.sigma0;
                writeLine(out, QStringLiteral("  [") + QString::number(k) + QStringLiteral("] : ")
                                   + FloatToText(15, 5, projective.dx[k][1]) + QStringLiteral("  +/- ") + FloatToText(15, 5, s));
            }
            writeLine(out);
            // The printed values are block plus this pass's dx. block itself takes dx only in the
            // next Build, so after the final pass it holds the values printed for the pass before.
            auto value = [&](int k) { return FloatToText(15, 5, block[static_cast<std::size_t>(k)] + projective.dx[k + 1][1]); };
            writeLine(out, QStringLiteral("a0=") + value(0) + QStringLiteral("  a1=") + value(1) + QStringLiteral("  a2=")
                               + value(2));
            writeLine(out, QStringLiteral("b0=") + value(3) + QStringLiteral("  b1=") + value(4) + QStringLiteral("  b2=")
                               + value(5));
            writeLine(out, QStringLiteral("c1=") + value(6) + QStringLiteral("  c2=") + value(7));
            writeLine(out);
        }
    }
    if (writing) {
        TTextFile& out = *report;
        writeLine(out, QStringLiteral("Number of iterations: ") + IntToText(pass, 10));
        writeLine(out, QStringLiteral("Number of observations: ") + IntToText(rows, 10));
        writeLine(out, QStringLiteral("Sigma 0: ") + FloatToText(10, 4, projective.sigma0));
        writeLine(out);
    }
}

void AdjustProjectiveTransformation(XYcoordinates& B, const XYcoordinates& A, int& n, double& sigma, int& status,
                                    int reportLevel, TTextFile* report, TransParameterSet& block)
{
    // Four pairs give the eight equations that the eight unknowns need.
    if (n < 4) {
        status = Status::TooFewObservations;
        return;
    }
    // Mends a count beyond the point lists reading past their ends.
    if (static_cast<std::size_t>(n) > B.size() || static_cast<std::size_t>(n) > A.size()) {
        // A count beyond either list stops here, before anything is written or allocated.
        status = -1;
        return;
    }
    const bool writing = report != nullptr && reportLevel > 0;
    const int decimalsImage = LayoutSettings.DecimalsImage;
    const int decimalsObject = LayoutSettings.DecimalsObject;
    if (writing) {
        WriteReportUserHeader(*report, CurrentUser, true);
        writeLine(*report, QStringLiteral("Calculation of Projective Transformation"));
        writeLine(*report, QStringLiteral("========================================="));
        writeLine(*report);
    }
    status = 0;
    projective.u = 8;
    // Works on a copy: the caller's block receives the estimate only when the inversion succeeded,
    // so an aborted run leaves it unchanged.
    TransParameterSet estimate = block;
    IterateProjectiveAdjustment(B, A, estimate, status, report, reportLevel, n);
    // Runs whatever the status, so the matrices never outlive the adjustment.
    ResetProjectiveModule();
    if (status != 0) {
        if (writing)
            writeLine(*report, QStringLiteral("!!! Aborted with error ") + QString::number(status));
        return;
    }
    block = estimate;

    if (writing) {
        TTextFile& out = *report;
        writeLine(out);
        writeLine(out, QStringLiteral("     a0 + a1*X + a2*Y                  b0 + b1*X + b2*Y"));
        writeLine(out, QStringLiteral("x' = ----------------             y' = ----------------"));
        writeLine(out, QStringLiteral("      1 + c1*X + c2*Y                   1 + c1*X + c2*Y"));
        writeLine(out);
        writeLine(out);
        writeLine(out, QStringLiteral("No.                 X                Y                 x'                 y'"));
        writeLine(out, QString(87, QLatin1Char('-')));
        for (int i = 0; i < n; ++i) {
            const ImagePointRecord& b = B[static_cast<std::size_t>(i)];
            const ImagePointRecord& a = A[static_cast<std::size_t>(i)];
            writeLine(out, IntToText(b.PointNumber, 7) + QStringLiteral("  ") + coordinate(b.X, decimalsObject)
                               + QStringLiteral(" ") + coordinate(b.Y, decimalsObject) + QStringLiteral(" ")
                               + coordinate(a.X, decimalsImage) + QStringLiteral(" ") + coordinate(a.Y, decimalsImage));
        }
        writeLine(out);
        static const char* const names[8] = {"a0 = ", "a1 = ", "a2 = ", "b0 = ", "b1 = ", "b2 = ", "c1 = ", "c2 = "};
        for (int k = 0; k < 8; ++k)
            writeLine(out, QLatin1String(names[k]) + FloatToText(0, 10, block[static_cast<std::size_t>(k)]));
        writeLine(out);
        writeLine(out);
        writeLine(out, QStringLiteral("No.                 xt                yt                  dx'                dy'"));
        writeLine(out, QString(92, QLatin1Char('-')));
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        ImagePointRecord& b = B[static_cast<std::size_t>(i)];
        const ImagePointRecord& a = A[static_cast<std::size_t>(i)];
        double xt = 0.0, yt = 0.0;
        // Forward transform of each source point through the estimate. The differences to the
        // observed target go into B's SX, SY, replacing what they held.
        ProjectiveTransformXY(xt, yt, block, b.X, b.Y);
        const double dx = a.X - xt, dy = a.Y - yt;
        b.SX = dx;
        b.SY = dy;
        sum += dx * dx + dy * dy;
        if (writing)
            writeLine(*report, IntToText(b.PointNumber, 7) + QStringLiteral("  ") + coordinate(xt, decimalsImage)
                                   + QStringLiteral(" ") + coordinate(yt, decimalsImage) + QStringLiteral(" ")
                                   + coordinate(dx, decimalsImage) + QStringLiteral(" ") + coordinate(dy, decimalsImage));
    }
    // Forward sigma on 2n - 8 degrees of freedom (n = 5 divides by 2). With exactly 4 pairs it is
    // 0.
    sigma = n > 4 ? std::sqrt(sum / (2 * n - 8)) : 0.0;
    if (writing) {
        TTextFile& out = *report;
        writeLine(out);
        writeLine(out, QStringLiteral("Sigma sx' = ") + FloatToText(0, 6, sigma));
        writeLine(out);
        writeLine(out);
        writeLine(out, QStringLiteral("No.                 Xt                Yt                  dX                 dY"));
        writeLine(out, QString(92, QLatin1Char('-')));
    }
    sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const ImagePointRecord& b = B[static_cast<std::size_t>(i)];
        const ImagePointRecord& a = A[static_cast<std::size_t>(i)];
        double Xt = 0.0, Yt = 0.0;
        // Backward check: each target point is carried through the inverse transformation into the
        // source frame and compared with B.
        ProjectiveInverseXY(Xt, Yt, block, a.X, a.Y);
        const double dX = b.X - Xt, dY = b.Y - Yt;
        sum += dX * dX + dY * dY;
        if (writing)
            writeLine(*report, IntToText(b.PointNumber, 7) + QStringLiteral("  ") + coordinate(Xt, decimalsImage)
                                   + QStringLiteral(" ") + coordinate(Yt, decimalsImage) + QStringLiteral(" ")
                                   + coordinate(dX, decimalsImage) + QStringLiteral(" ") + coordinate(dY, decimalsImage));
    }
    // Overwrites the forward sigma, so the caller receives the backward sigma and the forward one
    // appears only in the protocol.
    sigma = n > 4 ? std::sqrt(sum / (2 * n - 8)) : 0.0;
    if (writing) {
        writeLine(*report);
        writeLine(*report, QStringLiteral("Sigma sX = ") + FloatToText(0, 6, sigma));
        writeLine(*report);
        writeLine(*report);
    }
}
