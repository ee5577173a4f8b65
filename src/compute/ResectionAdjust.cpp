#include "ResectionAdjust.h"

#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "OutlierStatistic.h"
#include "ResectionDLT.h"
#include "ResectionState.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

TResectionState state;

struct GroupInfo {
    std::uint8_t bit;
    int count;
    const char* names[3];
};

// The groups in the order of the unknown vector.
constexpr GroupInfo Groups[] = {
    {UnknownTranslation, 3, {"X0", "Y0", "Z0"}}, {UnknownRotation, 3, {"a", "b", "c"}},
    {UnknownPrincipal, 3, {"ck", "xh", "yh"}},   {UnknownRadial, 2, {"A1", "A2", nullptr}},
    {UnknownTangential, 2, {"B1", "B2", nullptr}}, {UnknownAffinity, 2, {"C1", "C2", nullptr}},
};

// What one call of AdjustResection works on; StartResectionAdjustment reads it.
struct RunContext {
    TCoordinateListXY* image = nullptr;
    TCoordinateListXYZ* object = nullptr;
    ImageParameterSet* par = nullptr;
    int count = 0;
    int method = ResectionMethodCollinearity;
    std::uint8_t flags = 0;
    AdjustmentParameters settings;
    ImageParameterSet restart;    // the parameter set as it was at the (re)start
    std::vector<int> active;      // list indices of the points that give observations
    int pass = 0;
    bool redundancyTold = false;  // the protocol says why no outlier test was made
};

void Transpose(const Matrix3x3& A, Matrix3x3& B)
{
    Matrix33TransposeSafe(A, B);
}

// The active points: PointOff 0 and present in both lists.
void CollectActive(RunContext& run)
{
    run.active.clear();
    for (int i = 0; i < run.count; ++i)
        if (run.image->Points[static_cast<std::size_t>(i)].PointOff == 0)
            run.active.push_back(i);
}

// (Re)start: observations of the active points, restart copy, unit weights, working form of the
// orientation. Returns 2003, with the parameter set untouched, when the points are too few; after an
// elimination the observations counted stay those of the passes that ran.
int StartResectionAdjustment(RunContext& run, bool restart)
{
    CollectActive(run);
    // Rows of the active points only: zero rows of switched-off points would shrink sigma 0 and every deviation.
    const int n = 2 * static_cast<int>(run.active.size());
    // Fewer observations than unknowns already at the first start: a singular N would pass for a result.
    if (n < state.u) {
        if (!restart)
            state.n = n;
        return Status::TooFewObservations;
    }
    AllocResectionMatrices(n, state.u, run.settings.OutlierDetection == 1);
    run.restart = *run.par;
    ExteriorOrientation& ext = run.par->Exterior;
    if (run.method == ResectionMethodCollinearity) {
        // Camera-system form: p = R X + T with R = Rext transposed and T = -R X0.
        Matrix3x3 R;
        Transpose(ext.RotationMatrix, R);
        const Vector3 X0{ext.X0, ext.Y0, ext.Z0};
        Vector3 T;
        Matrix33Ax(R, X0, T);
        ext.RotationMatrix = R;
        ext.X0 = -T.X;
        ext.Y0 = -T.Y;
        ext.Z0 = -T.Z;
    }
    ext.Quaternion = {0.0, 0.0, 0.0, 1.0};
    run.pass = 0;
    return 0;
}

// Result copy in the stored form: projection centre and the matrix from image into object space.
ExteriorOrientation StoredForm(const ExteriorOrientation& working, int method)
{
    ExteriorOrientation result = working;
    if (method != ResectionMethodCollinearity)
        return result;
    Transpose(working.RotationMatrix, result.RotationMatrix);
    const Vector3 T{working.X0, working.Y0, working.Z0};
    Vector3 X0;
    Matrix33Ax(result.RotationMatrix, T, X0);
    result.X0 = -X0.X;
    result.Y0 = -X0.Y;
    result.Z0 = -X0.Z;
    bool ok = false;
    RotationAngles(result.RotationMatrix, result.Omega, result.Phi, result.Kappa, result.RotationOrder, ok);
    return result;
}

double StdDevOf(double q, double sigma0)
{
    return q < 1e-30 ? 0.0 : sigma0 * std::sqrt(q);
}

void WriteFirstBlock(const RunContext& run, const ExteriorOrientation& result)
{
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("X0=   ") + ResectionFixed(result.X0, 18, 6) + QStringLiteral("  Y0= ")
                       + ResectionFixed(result.Y0, 18, 6) + QStringLiteral("  Z0=   ")
                       + ResectionFixed(result.Z0, 18, 6));
    ResectionWriteLine(QStringLiteral("omega=") + ResectionFixed(result.Omega, 18, 6) + QStringLiteral("  phi=")
                       + ResectionFixed(result.Phi, 18, 6) + QStringLiteral("  kappa=")
                       + ResectionFixed(result.Kappa, 18, 6));
    const Matrix3x3& R = result.RotationMatrix;
    for (int i = 1; i <= 3; ++i) {
        QString line;
        for (int j = 1; j <= 3; ++j) {
            if (j > 1)
                line += QStringLiteral("    ");
            line += QStringLiteral("r%1%2=").arg(i).arg(j) + ResectionFixed(R(i, j), 12, 6);
        }
        ResectionWriteLine(line);
    }
    ResectionWriteLine(QString());
    if (run.method == ResectionMethodCollinearity) {
        const InteriorOrientation& io = run.par->Interior;
        if (run.flags & UnknownPrincipal)
            ResectionWriteLine(QStringLiteral("ck=") + ResectionFixed(io.Ck, 10, 5) + QStringLiteral("  xo=")
                               + ResectionFixed(io.Xh, 10, 5) + QStringLiteral("  yo=")
                               + ResectionFixed(io.Yh, 10, 5));
        if (run.flags & UnknownRadial)
            ResectionWriteLine(QStringLiteral("A1=") + ResectionFixed(io.A1, 0, 12) + QStringLiteral("  A2=")
                               + ResectionFixed(io.A2, 0, 12));
        if (run.flags & UnknownTangential)
            ResectionWriteLine(QStringLiteral("B1=") + ResectionFixed(io.B1, 0, 12) + QStringLiteral("  B2=")
                               + ResectionFixed(io.B2, 0, 12));
        if (run.flags & UnknownAffinity)
            ResectionWriteLine(QStringLiteral("C1=") + ResectionFixed(io.C1, 0, 12) + QStringLiteral("  C2=")
                               + ResectionFixed(io.C2, 0, 12));
    }
    ResectionWriteLine(QString());
}

void WriteSecondBlock(const RunContext& run, const std::vector<QString>& names, double s,
                      const ExteriorOrientation& result, double sOmega, double sPhi, double sKappa)
{
    const int u = state.u;
    const QChar degree(0xB0);
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Correction: ") + ResectionFixed(s, 0, 8));
    ResectionWriteLine(QStringLiteral("Sigma 0:    ") + ResectionFixed(state.sigma0, 0, 8));
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Corrections of unknowns:"));
    for (int i = 1; i <= u; ++i)
        ResectionWriteLine(names[static_cast<std::size_t>(i - 1)].rightJustified(3) + QStringLiteral("  [")
                           + QString::number(i) + QStringLiteral("] : ") + ResectionFixed(state.x[i][1], 10, 5)
                           + QStringLiteral("  +/- ") + ResectionFixed(StdDevOf(state.N[i][i], state.sigma0), 10, 5));
    ResectionWriteLine(QString());
    if (run.method == ResectionMethodCollinearity) {
        QuaternionRecord q;
        RotationToQuaternion(result.RotationMatrix, q);
        ResectionWriteLine(QStringLiteral("Quaternions"));
        ResectionWriteLine(QStringLiteral("a = ") + ResectionFixed(q.q1, 12, 8));
        ResectionWriteLine(QStringLiteral("b = ") + ResectionFixed(q.q2, 12, 8));
        ResectionWriteLine(QStringLiteral("c = ") + ResectionFixed(q.q3, 12, 8));
        ResectionWriteLine(QStringLiteral("d = ") + ResectionFixed(q.q0, 12, 8));
    }
    ResectionWriteLine(QStringLiteral("Rotation angles"));
    const auto angleLine = [&](const char* label, double angle, double sigma) {
        ResectionWriteLine(QLatin1String(label) + ResectionFixed(angle * ResectionRadToDeg, 12, 8) + degree
                           + QStringLiteral(" +/- ") + ResectionFixed(sigma * ResectionRadToDeg, 12, 8));
    };
    angleLine("Omega = ", result.Omega, sOmega);
    angleLine("Phi   = ", result.Phi, sPhi);
    angleLine("Kappa = ", result.Kappa, sKappa);
    ResectionWriteLine(QString());
    ResectionWriteLine(QString());
    ResectionWriteLine(QStringLiteral("Correlations: "));
    for (int j = 1; j <= u; ++j) {
        QString line = names[static_cast<std::size_t>(j - 1)].rightJustified(2) + QStringLiteral("   ");
        for (int k = 1; k <= j; ++k) {
            const double d = std::sqrt(state.N[k][k]) * std::sqrt(state.N[j][j]);
            const double r = d != 0.0 ? state.N[j][k] / d : 0.0;
            line += QStringLiteral("  ") + ResectionFixed(r, 10, 5);
        }
        ResectionWriteLine(line);
    }
    QString line = QStringLiteral("  ");
    for (const QString& name : names)
        line += name.rightJustified(12);
    ResectionWriteLine(line);
    ResectionWriteLine(QString());
    ResectionWriteLine(QString());
}

bool PrintMatrices(int verbosity)
{
    return verbosity > 1 && MatrixDebug && state.protocol != nullptr;
}

void DebugPrint(const QString& name, const MatrixPointer& M, int rows, int cols)
{
    MatrixDebugPrint(*state.protocol, name, M, rows, cols, 10, 4);
}

// N = At diag(p) A and h = At diag(p) l in one pass over the rows (unit weights without p).
void NormalEquations(const double* p)
{
    const int n = state.n;
    const int u = state.u;
    const std::size_t uu = static_cast<std::size_t>(u);
    std::vector<double> upper(uu * uu, 0.0);
    std::vector<double> rhs(uu, 0.0);
    double* __restrict nn = upper.data();
    double* __restrict hh = rhs.data();
    for (int k = 1; k <= n; ++k) {
        const double* __restrict a = state.A[k] + 1;  // a[0 .. u-1]
        const double pk = p ? p[k] : 1.0;
        const double lk = state.l[k][1];
        for (int i = 0; i < u; ++i) {
            const double pa = a[i] * pk;
            hh[i] += pa * lk;
            double* __restrict row = nn + static_cast<std::size_t>(i) * uu;
            for (int j = i; j < u; ++j)
                row[j] += pa * a[j];
        }
    }
    for (int i = 1; i <= u; ++i) {
        state.h[i][1] = hh[i - 1];
        for (int j = i; j <= u; ++j)
            state.N[i][j] = state.N[j][i] = nn[static_cast<std::size_t>(i - 1) * uu + static_cast<std::size_t>(j - 1)];
    }
}

// v := A x - l and vv := vt v; with the outlier test also the 2 x 2 blocks of Qvv = Qll - A Q At of
// the points (the diagonal and the element between a point's x and y rows), without any n x n matrix.
void ResidualsAndCofactors()
{
    const int n = state.n;
    const int u = state.u;
    const std::size_t uu = static_cast<std::size_t>(u);
    std::vector<double> Q(uu * uu, 0.0), xs(uu), qa(uu);
    for (int i = 1; i <= u; ++i) {
        xs[static_cast<std::size_t>(i - 1)] = state.x[i][1];
        for (int j = i; j <= u; ++j)
            Q[static_cast<std::size_t>(i - 1) * uu + static_cast<std::size_t>(j - 1)] =
                i == j ? state.N[i][i] : state.N[i][j] + state.N[j][i];
    }
    const double* __restrict q = Q.data();
    const double* __restrict xv = xs.data();
    const bool cofactors = state.outlierTest;
    const unsigned char* reweighted = cofactors ? state.reweighted.data() : nullptr;
    double vv = 0.0;
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
        const double* __restrict a = state.A[i] + 1;
        double ax = 0.0;
        for (int k = 0; k < u; ++k)
            ax += a[k] * xv[k];
        const double vi = ax - state.l[i][1];
        state.v[i][1] = vi;
        if (!cofactors) {
            vv += vi * vi;
            continue;
        }
        if (reweighted[i] == 0) {
            vv += vi * vi;
            ++kept;
        }
        // a Q at over the upper triangle of the symmetric Q (the doubled off-diagonal part is in q).
        double sum = 0.0;
        for (int k = 0; k < u; ++k) {
            const double* __restrict qk = q + static_cast<std::size_t>(k) * uu;
            double row = 0.0;
            for (int j = k; j < u; ++j)
                row += qk[j] * a[j];
            sum += a[k] * row;
        }
        state.qvv[i][1] = 1.0 / state.p[i][1] - sum;
        if (i % 2 == 1 && i < n) {
            // -a_x Q a_yt for the point whose x row this is (Qll has no element off the diagonal).
            const double* __restrict ay = state.A[i + 1] + 1;
            for (int k = 0; k < u; ++k) {
                double row = 0.0;
                for (int j = 0; j < u; ++j)
                    row += state.N[k + 1][j + 1] * ay[j];
                qa[static_cast<std::size_t>(k)] = row;
            }
            double cross = 0.0;
            for (int k = 0; k < u; ++k)
                cross += a[k] * qa[static_cast<std::size_t>(k)];
            state.qvvxy[i][1] = -cross;
        }
    }
    state.vv[1][1] = vv;
    state.kept = cofactors ? kept : n;
}

// The normal equations of the pass, their inverse in N, x, v and vv. Returns the inversion's code.
int SolveNormalEquations(int verbosity)
{
    const int n = state.n;
    const int u = state.u;
    const bool print = PrintMatrices(verbosity);
    if (print) {
        DebugPrint(QStringLiteral("l"), state.l, n, 1);
        DebugPrint(QStringLiteral("A"), state.A, n, u);
    }
    NormalEquations(state.outlierTest ? state.p.Elements() - 1 : nullptr);
    if (print && state.outlierTest) {
        // The full weight matrix only for the printout.
        MatrixPointer P(n, n);
        for (int i = 1; i <= n; ++i)
            P[i][i] = state.p[i][1];
        DebugPrint(QStringLiteral("P"), P, n, n);
    }
    if (print) {
        DebugPrint(QStringLiteral("N"), state.N, u, u);
        DebugPrint(QStringLiteral("n"), state.h, u, 1);
    }
    int err = 0;
    MatrixInvert(state.N, u, err);
    if (err != 0) {
        // The partly transformed matrix is no inverse: no corrections, no cofactors.
        for (int i = 1; i <= u; ++i) {
            state.x[i][1] = 0.0;
            std::fill_n(state.N[i] + 1, u, 0.0);
        }
    } else {
        MatrixAx(state.N, state.h, state.x, u, u);
    }
    ResidualsAndCofactors();
    if (print) {
        DebugPrint(QStringLiteral("Q"), state.N, u, u);
        DebugPrint(QStringLiteral("x"), state.x, u, 1);
        DebugPrint(QStringLiteral("v"), state.v, n, 1);
        DebugPrint(QStringLiteral("rms"), state.vv, 1, 1);
    }
    return err;
}

// The largest change of a computed image coordinate that the pass's corrections make (|A x|).
double LargestCorrectionEffect()
{
    double largest = 0.0;
    for (int i = 1; i <= state.n; ++i) {
        double ax = 0.0;
        for (int k = 1; k <= state.u; ++k)
            ax += state.A[i][k] * state.x[k][1];
        largest = std::max(largest, std::fabs(ax));
    }
    return largest;
}

enum class OutlierAction { None, Eliminated, Reweighted, Reported };

OutlierAction OutlierTest(RunContext& run, int verbosity, int r)
{
    const int n = state.n;
    std::vector<double> w(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        // By the residual's standard deviation: divided by the cofactor itself, clean points would pass kTest.
        const double qvv = state.qvv[i][1];
        const double d = state.sigma0 * std::sqrt(qvv);
        w[static_cast<std::size_t>(i)] = qvv > 0.0 && d > 0.0 ? state.v[i][1] / d : 0.0;
    }
    if (PrintMatrices(verbosity)) {
        const int u = state.u;
        MatrixPointer Qa(n, n);
        MatrixAPAt(state.A, state.N, Qa, n, u);
        DebugPrint(QStringLiteral("Qll_a = A * Q * At"), Qa, n, n);
        MatrixPointer Qvv(n, n);
        for (int i = 1; i <= n; ++i)
            Qvv[i][i] = 1.0 / state.p[i][1];
        MatrixSubtract(Qvv, Qa, Qvv, n, n);
        DebugPrint(QStringLiteral("Qvv"), Qvv, n, n);
        MatrixPointer W(n, 1);
        for (int i = 1; i <= n; ++i)
            W[i][1] = w[static_cast<std::size_t>(i)];
        DebugPrint(QStringLiteral("W"), W, n, 1);
    }
    // Both coordinates of a point together: a per-coordinate test cannot see an error split over x and y.
    // u = vt Qvv^-1 v / vt v over the point's 2 x 2 block, against its limit at the redundancy (not kTest
    // itself: with sigma 0 from the same residuals a normalised residual never reaches it with few points).
    // Every point, down-weighted ones too: one found again is weighted down once more, and the pass
    // limit bounds the passes that follow.
    // A point of full weight against every observation, weighted (vt P v at r = n - u): without the share
    // of a down-weighted point a clean point was named as the outlier and weighted down. A down-weighted
    // point against the kept ones, so that it is weighted down until its share is that of the noise.
    const double kept = state.vv[1][1];
    double vv = 0.0;
    for (int i = 1; i <= n; ++i)
        vv += state.p[i][1] * state.v[i][1] * state.v[i][1];
    double largest = PointOutlierLimit(run.settings.kTest, r);
    int candidate = 0;  // x row of the point
    for (int i = 1; i + 1 <= n && vv > 0.0; i += 2) {
        const double qxx = state.qvv[i][1], qyy = state.qvv[i + 1][1], qxy = state.qvvxy[i][1];
        const double det = qxx * qyy - qxy * qxy;
        // A block without redundancy in some direction cannot be tested on its own.
        if (!(qxx > 0.0) || !(qyy > 0.0) || !(det > 1e-12 * qxx * qyy))
            continue;
        const double vx = state.v[i][1], vy = state.v[i + 1][1];
        const double ui = (qyy * vx * vx - 2.0 * qxy * vx * vy + qxx * vy * vy) / det
                          / (state.reweighted[static_cast<std::size_t>(i)] != 0 ? kept : vv);
        if (ui > largest) {
            largest = ui;
            candidate = i;
        }
    }
    if (candidate == 0)
        return OutlierAction::None;
    // The point's observation with the larger normalised residual names it.
    const int k = std::fabs(w[static_cast<std::size_t>(candidate + 1)]) > std::fabs(w[static_cast<std::size_t>(candidate)])
                      ? candidate + 1
                      : candidate;
    ++state.outliers;
    const int activeIndex = (k - 1) / 2;
    const int listIndex = run.active[static_cast<std::size_t>(activeIndex)];
    ImagePointRecord& point = run.image->Points[static_cast<std::size_t>(listIndex)];
    if (verbosity > 0)
        ResectionWriteLine(QStringLiteral("*** Outlier at observation ") + QString::number(k)
                           + QStringLiteral("   Point No. ") + QString::number(point.PointNumber));
    const int partner = (k % 2 == 1) ? k + 1 : k - 1;
    switch (run.settings.Weighting) {
    case 0:
        if (verbosity > 0)
            ResectionWriteLine(QStringLiteral("*** eliminated"));
        *run.par = run.restart;
        point.PointOff = 1;
        return OutlierAction::Eliminated;
    case 1:
        for (const int i : {k, partner}) {
            state.p[i][1] *= run.settings.OutlierFactor;
            state.reweighted[static_cast<std::size_t>(i)] = 1;
            if (verbosity > 0)
                ResectionWriteLine(QStringLiteral("*** New weight             ") + ResectionInt(i, 5)
                                   + QStringLiteral(" ") + ResectionFixed(state.p[i][1], 0, 12));
        }
        return OutlierAction::Reweighted;
    default:
        return OutlierAction::Reported;
    }
}

} // namespace

// ---- Module state and protocol helpers --------------------------------------------------------

TResectionState& ResectionState()
{
    return state;
}

void ResectionWriteLine(const QString& text)
{
    if (state.protocol)
        *state.protocol << text << QStringLiteral("\r\n");
}

QString ResectionFixed(double value, int width, int decimals)
{
    return QString::number(value, 'f', decimals).rightJustified(width);
}

QString ResectionInt(long long value, int width)
{
    return QString::number(value).rightJustified(width);
}

QString ResectionSci(double value)
{
    if (!std::isfinite(value))
        return QString::number(value).rightJustified(23);
    QString text = QString::number(std::fabs(value), 'E', 14);  // d.ddddddddddddddE+xx
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    const QString mantissa = text.left(e);
    const QChar sign = text.at(e + 1);
    const QString digits = text.mid(e + 2).rightJustified(4, QLatin1Char('0'));
    return (std::signbit(value) ? QStringLiteral("-") : QStringLiteral(" ")) + mantissa + QLatin1Char('E') + sign
        + digits;
}

std::vector<double>& ResectionStdDev()
{
    return state.stdDev;
}

double ResectionSigma0()
{
    return state.sigma0;
}

int ResectionObservationCount()
{
    return state.n;
}

int ResectionOutlierCount()
{
    return state.outliers;
}

void SetResectionProtocol(QTextStream* protocol)
{
    state.protocol = protocol;
}

QTextStream* ResectionProtocol()
{
    return state.protocol;
}

void ResetResectionModule()
{
    state = TResectionState();
}

// ---- Unknowns -----------------------------------------------------------------------------------

int ResectionUnknownCount(int Method, std::uint8_t Flags)
{
    if (Method == ResectionMethodDLT)
        return 11;
    int u = 0;
    for (const GroupInfo& g : Groups)
        if (Flags & g.bit)
            u += g.count;
    return u;
}

int ResectionGroupPosition(std::uint8_t Flags, std::uint8_t group)
{
    if (!(Flags & group))
        return 0;
    int position = 1;
    for (const GroupInfo& g : Groups) {
        if (g.bit == group)
            return position;
        if (Flags & g.bit)
            position += g.count;
    }
    return 0;
}

std::vector<QString> ResectionUnknownNames(int Method, std::uint8_t Flags)
{
    std::vector<QString> names;
    if (Method == ResectionMethodDLT) {
        for (int i = 1; i <= 11; ++i)
            names.push_back(QStringLiteral("L") + QString::number(i));
        return names;
    }
    for (const GroupInfo& g : Groups)
        if (Flags & g.bit)
            for (int i = 0; i < g.count; ++i)
                names.push_back(QLatin1String(g.names[i]));
    return names;
}

// ---- Matrices -----------------------------------------------------------------------------------

void AllocResectionMatrices(int n, int u, bool outlierTest)
{
    state.n = n;
    state.u = u;
    state.L.fill(0.0);
    MatrixCreate(state.A, n, u);
    MatrixCreate(state.l, n, 1);
    MatrixCreate(state.x, u, 1);
    MatrixCreate(state.N, u, u);
    MatrixCreate(state.h, u, 1);
    MatrixCreate(state.v, n, 1);
    MatrixCreate(state.vv, 1, 1);
    MatrixCreate(state.dltM, 3, 3);
    MatrixCreate(state.dltm, 3, 1);
    state.outlierTest = outlierTest;
    state.reweighted.assign(outlierTest ? static_cast<std::size_t>(n) + 1 : 0, 0);
    state.kept = n;
    if (outlierTest) {
        MatrixCreate(state.p, n, 1, 1.0);
        MatrixCreate(state.qvv, n, 1);
        MatrixCreate(state.qvvxy, n, 1);
    } else {
        state.p.Release();
        state.qvv.Release();
        state.qvvxy.Release();
    }
}

void FreeResectionMatrices()
{
    for (MatrixPointer* M : {&state.A, &state.l, &state.x, &state.N, &state.h, &state.v, &state.vv, &state.p,
                             &state.qvv, &state.qvvxy, &state.dltM, &state.dltm})
        M->Release();
}

// ---- Pass step of the collinearity model --------------------------------------------------------

void ApplyResectionCorrections(ImageParameterSet& par, std::uint8_t Flags)
{
    ExteriorOrientation& ext = par.Exterior;
    InteriorOrientation& io = par.Interior;
    const MatrixPointer& x = state.x;
    int j = 1;  // next element of x
    if (Flags & UnknownTranslation) {
        ext.X0 += x[j][1];
        ext.Y0 += x[j + 1][1];
        ext.Z0 += x[j + 2][1];
        j += 3;
    }
    Matrix3x3 dR;
    Matrix33Identity(dR);
    if (Flags & UnknownRotation) {
        const double a = x[j][1], b = x[j + 1][1], c = x[j + 2][1];
        // A correction of half a turn or more has no unit quaternion with this vector part; the
        // normalisation in QuaternionToRotation then takes the nearest one.
        const double d = std::sqrt(std::max(0.0, 1.0 - a * a - b * b - c * c));
        ext.Quaternion = {a, b, c, d};
        QuaternionToRotation(dR, a, b, c, d);
        j += 3;
    } else {
        ext.Quaternion = {0.0, 0.0, 0.0, 1.0};
    }
    if (Flags & UnknownPrincipal) {
        io.Ck += x[j][1];
        io.Xh += x[j + 1][1];
        io.Yh += x[j + 2][1];
        j += 3;
    }
    if (Flags & UnknownRadial) {
        io.A1 += x[j][1];
        io.A2 += x[j + 1][1];
        j += 2;
    }
    if (Flags & UnknownTangential) {
        io.B1 += x[j][1];
        io.B2 += x[j + 1][1];
        j += 2;
    }
    if (Flags & UnknownAffinity) {
        io.C1 += x[j][1];
        io.C2 += x[j + 1][1];
    }
    Matrix3x3 R;
    Matrix33Multiply(dR, ext.RotationMatrix, R);
    ext.RotationMatrix = R;
    const Vector3 T0{ext.X0, ext.Y0, ext.Z0};
    Vector3 T;
    Matrix33Ax(dR, T0, T);
    ext.X0 = T.X;
    ext.Y0 = T.Y;
    ext.Z0 = T.Z;
}

int BuildResectionEquations(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                            ImageParameterSet& par, int Count, std::uint8_t Flags)
{
    ApplyResectionCorrections(par, Flags);
    const ExteriorOrientation& ext = par.Exterior;
    const InteriorOrientation& io = par.Interior;
    const Matrix3x3& R = ext.RotationMatrix;
    const Vector3 T{ext.X0, ext.Y0, ext.Z0};
    const bool tra = Flags & UnknownTranslation, rot = Flags & UnknownRotation, pri = Flags & UnknownPrincipal,
               rad = Flags & UnknownRadial, tan = Flags & UnknownTangential, aff = Flags & UnknownAffinity;
    const double k = -std::fabs(io.Ck);
    int row = 1;
    for (int i = 0; i < Count; ++i) {
        const ImagePointRecord& ip = imagePoints.Points[static_cast<std::size_t>(i)];
        if (ip.PointOff != 0)
            continue;
        const ObjectPointRecord& op = objectPoints.Points[static_cast<std::size_t>(i)];
        const double pu = R(1, 1) * op.X + R(1, 2) * op.Y + R(1, 3) * op.Z + T.X;
        const double pv = R(2, 1) * op.X + R(2, 2) * op.Y + R(2, 3) * op.Z + T.Y;
        const double pw = R(3, 1) * op.X + R(3, 2) * op.Y + R(3, 3) * op.Z + T.Z;
        if (std::fabs(pw) <= 1e-30)  // a status, not a quiet early end: later rows would keep stale values
            return Status::DegenerateGeometry;
        const double x0 = k * pu / pw;
        const double y0 = k * pv / pw;
        const double rho2 = x0 * x0 + y0 * y0;
        const double rho4 = rho2 * rho2;
        // The distortion terms are those of the camera model: evaluated at the ideal point, relative
        // to the principal point. Built term on term instead, the calibration found would not be the camera's.
        double xc = x0, yc = y0;
        if (pri) {
            xc += io.Xh;
            yc += io.Yh;
        }
        if (rad) {
            const double f = io.A1 * rho2 + io.A2 * rho4 + io.A3 * rho4 * rho2;
            xc += f * x0;
            yc += f * y0;
        }
        if (tan) {
            xc += io.B1 * (rho2 + 2 * x0 * x0) + 2 * io.B2 * x0 * y0;
            yc += io.B2 * (rho2 + 2 * y0 * y0) + 2 * io.B1 * x0 * y0;
        }
        if (aff)
            xc += io.C1 * x0 + io.C2 * y0;
        state.l[row][1] = ip.X - xc;
        state.l[row + 1][1] = ip.Y - yc;

        // Derivatives of the computed point by the ideal point (identity without distortion terms):
        // the columns of the central projection go through them, which keeps the iteration
        // quadratic when calibration unknowns are estimated.
        // Unchained, the iteration stopped off the least-squares solution and "+/-" came from a wrong Q.
        double jxx = 1.0, jxy = 0.0, jyx = 0.0, jyy = 1.0;
        if (rad) {
            const double f = io.A1 * rho2 + io.A2 * rho4 + io.A3 * rho4 * rho2;
            const double g = 2.0 * (io.A1 + 2.0 * io.A2 * rho2 + 3.0 * io.A3 * rho4);  // df/d(rho2) * 2
            jxx += f + g * x0 * x0;
            jxy += g * x0 * y0;
            jyx += g * x0 * y0;
            jyy += f + g * y0 * y0;
        }
        if (tan) {
            jxx += 6.0 * io.B1 * x0 + 2.0 * io.B2 * y0;
            jxy += 2.0 * io.B1 * y0 + 2.0 * io.B2 * x0;
            jyx += 2.0 * io.B2 * x0 + 2.0 * io.B1 * y0;
            jyy += 6.0 * io.B2 * y0 + 2.0 * io.B1 * x0;
        }
        if (aff) {
            jxx += io.C1;
            jxy += io.C2;
        }
        double* ax = state.A[row];
        double* ay = state.A[row + 1];
        const auto chain = [&](int col, double dx0, double dy0) {
            ax[col] = jxx * dx0 + jxy * dy0;
            ay[col] = jyx * dx0 + jyy * dy0;
        };
        int c = 1;
        const double w2 = pw * pw;
        if (tra) {
            chain(c, k / pw, 0.0);
            chain(c + 1, 0.0, k / pw);
            chain(c + 2, -k * pu / w2, -k * pv / w2);
            c += 3;
        }
        if (rot) {
            chain(c, -2 * k * pu * pv / w2, -2 * k * (1 + pv * pv / w2));
            chain(c + 1, 2 * k * (1 + pu * pu / w2), 2 * k * pu * pv / w2);
            chain(c + 2, -2 * k * pv / pw, 2 * k * pu / pw);
            c += 3;
        }
        if (pri) {
            chain(c, pu / pw, pv / pw);
            ax[c + 1] = 1.0;
            ax[c + 2] = 0.0;
            ay[c + 1] = 0.0;
            ay[c + 2] = 1.0;
            c += 3;
        }
        if (rad) {
            ax[c] = rho2 * x0;
            ax[c + 1] = rho4 * x0;
            ay[c] = rho2 * y0;
            ay[c + 1] = rho4 * y0;
            c += 2;
        }
        if (tan) {
            ax[c] = rho2 + 2 * x0 * x0;
            ax[c + 1] = 2 * x0 * y0;
            ay[c] = 2 * x0 * y0;
            ay[c + 1] = rho2 + 2 * y0 * y0;
            c += 2;
        }
        if (aff) {
            ax[c] = x0;
            ax[c + 1] = y0;
            ay[c] = 0.0;
            ay[c + 1] = 0.0;
        }
        row += 2;
    }
    return 0;
}

// ---- Deviations ---------------------------------------------------------------------------------

namespace {

constexpr double AngleStep = 1e-6;

// Derivatives of omega, phi, kappa by `count` parameters, by central differences; anglesOf(k, step,
// angles) gives the angles with parameter k moved by step. False when a conversion failed; the
// derivatives from that parameter on are then 0.
template <class AnglesOf>
bool AngleJacobian(int count, AnglesOf anglesOf, double J[3][4])
{
    for (int r = 0; r < 3; ++r)
        std::fill_n(J[r], 4, 0.0);
    for (int c = 0; c < count; ++c) {
        double plus[3] = {}, minus[3] = {};
        if (!anglesOf(c, AngleStep, plus) || !anglesOf(c, -AngleStep, minus))
            return false;
        // Differences across the +-pi seam are taken the short way round.
        for (int r = 0; r < 3; ++r)
            J[r][c] = std::remainder(plus[r] - minus[r], 2.0 * M_PI) / (2.0 * AngleStep);
    }
    return true;
}

// Square roots of the diagonal of J C Jt, C being the count x count covariance (row by row).
void PropagateToAngles(const double J[3][4], const double* C, int count, double out[3])
{
    for (int r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (int a = 0; a < count; ++a)
            for (int b = 0; b < count; ++b)
                sum += J[r][a] * C[a * count + b] * J[r][b];
        out[r] = std::sqrt(std::max(0.0, sum));
    }
}

// The unknowns are the translation T in camera axes, and the rotation increment turns R and T
// together, so a change dT moves the projection centre -Rext T by -Rext dT: the centre's
// covariance is Rext Q_TT Rext^t, whatever the rotation does.
void CentreDeviations(const Matrix3x3& Rext, int pos, double* out)
{
    Matrix3x3 Q, RQ, C;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            Q(i, j) = state.N[pos + i - 1][pos + j - 1];
    Matrix33Multiply(Rext, Q, RQ);
    Matrix33ABt(RQ, Rext, C);
    for (int k = 0; k < 3; ++k)
        out[k] = StdDevOf(C(k + 1, k + 1), state.sigma0);
}

// An increment s of the rotation unknowns makes the stored matrix Rext dR(s)^t; the angles (in the
// result's rotation order) get the covariance J Q_ss J^t with J their derivatives by s. The rotation
// unknowns are correlated with one another, so the whole block goes in.
void AngleDeviations(const ExteriorOrientation& result, int pos, double out[3])
{
    double J[3][4];
    AngleJacobian(
        3,
        [&](int c, double step, double angles[3]) {
            double v[3] = {0.0, 0.0, 0.0};
            v[c] = step;
            Matrix3x3 dR, R;
            QuaternionToRotation(dR, v[0], v[1], v[2], std::sqrt(1.0 - step * step));
            Matrix33ABt(result.RotationMatrix, dR, R);
            bool ok = false;
            RotationAngles(R, angles[0], angles[1], angles[2], result.RotationOrder, ok);
            return ok;
        },
        J);
    const double s2 = state.sigma0 * state.sigma0;
    double C[9];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            C[3 * a + b] = s2 * state.N[pos + a][pos + b];
    PropagateToAngles(J, C, 3, out);
}

} // namespace

bool QuaternionAngleDeviations(const QuaternionRecord& q, double& sOmega, double& sPhi, double& sKappa, double sa,
                               double sb, double sc, double sd)
{
    double J[3][4];
    const bool ok = AngleJacobian(
        4,
        [&](int c, double step, double angles[3]) {
            QuaternionRecord moved = q;
            double* component[4] = {&moved.q1, &moved.q2, &moved.q3, &moved.q0};
            *component[c] += step;
            return QuaternionRecordToAngles(moved, angles[0], angles[1], angles[2]);
        },
        J);
    const double C[16] = {sa * sa, 0, 0, 0, 0, sb * sb, 0, 0, 0, 0, sc * sc, 0, 0, 0, 0, sd * sd};
    double s[3];
    PropagateToAngles(J, C, 4, s);
    sOmega = s[0];
    sPhi = s[1];
    sKappa = s[2];
    return ok;
}

// ---- The adjustment -----------------------------------------------------------------------------

void AdjustResection(TCoordinateListXY& imagePoints, TCoordinateListXYZ& objectPoints, ImageParameterSet& par,
                     int& Status, int Verbosity, int Count, int Method, std::uint8_t Flags)
{
    RunContext run;
    run.image = &imagePoints;
    run.object = &objectPoints;
    run.par = &par;
    run.count = std::clamp(Count, 0,
                           static_cast<int>(std::min(imagePoints.Points.size(), objectPoints.Points.size())));
    run.method = Method == ResectionMethodDLT ? ResectionMethodDLT : ResectionMethodCollinearity;
    run.flags = run.method == ResectionMethodDLT ? 0 : Flags;
    run.settings = FunctionSettings.AdjustmentPar[ResectionAdjustment];
    if (!state.protocol)
        Verbosity = 0;

    state.u = ResectionUnknownCount(run.method, run.flags);
    state.outliers = 0;
    state.sigma0 = 0.0;
    state.stdDev.assign(static_cast<std::size_t>(state.u), 0.0);
    const std::vector<QString> names = ResectionUnknownNames(run.method, run.flags);
    const int traPos = ResectionGroupPosition(run.flags, UnknownTranslation);
    const int rotPos = ResectionGroupPosition(run.flags, UnknownRotation);

    Status = StartResectionAdjustment(run, false);
    ExteriorOrientation result = par.Exterior;
    bool pendingRestart = false;
    bool diverged = false;
    bool ended = Status != 0;  // ended without results (too few observations, a point at depth 0)
    while (!ended) {
        if (pendingRestart) {
            FreeResectionMatrices();
            Status = StartResectionAdjustment(run, true);
            if (Status != 0) {
                ended = true;
                break;
            }
            pendingRestart = false;
        }
        ++run.pass;
        if (Verbosity > 0) {
            ResectionWriteLine(QString());
            ResectionWriteLine(QStringLiteral("Iteration:  ") + QString::number(run.pass));
        }
        const int stepStatus = run.method == ResectionMethodDLT
                                    ? BuildDltEquations(imagePoints, objectPoints, par, Verbosity, run.count)
                                    : BuildResectionEquations(imagePoints, objectPoints, par, run.count, run.flags);
        if (stepStatus != 0) {
            Status = stepStatus;
            par = run.restart;
            ended = true;
            break;
        }
        result = StoredForm(par.Exterior, run.method);
        if (Verbosity > 0)
            WriteFirstBlock(run, result);

        const int invert = SolveNormalEquations(Verbosity);
        Status = invert;
        const int u = state.u;
        double s = 0.0;
        for (int i = 1; i <= u; ++i)
            s += std::fabs(state.x[i][1]);
        // A NaN correction counts as divergence: s > 1e8 is false for NaN, and NaN results would end as a mere warning.
        diverged = !(s <= ResectionDivergenceLimit);
        // Over the kept observations: a down-weighted gross error left in sigma 0 would hide every smaller one.
        const int r = state.kept - u;
        state.sigma0 = r >= 1 ? std::sqrt(state.vv[1][1] / r) : 0.0;

        // The test weighs every observation, down-weighted ones included.
        const int rTest = state.n - u;
        OutlierAction action = OutlierAction::None;
        if (state.outlierTest && rTest < PointOutlierTestMinRedundancy && !run.redundancyTold && Verbosity > 0) {
            ResectionWriteLine(PointOutlierTestRedundancyLine(rTest));
            run.redundancyTold = true;
        }
        // Mends clean points named outliers for the linearisation error of a pass whose corrections still move them.
        if (state.outlierTest && rTest >= PointOutlierTestMinRedundancy && invert == 0
            && LargestCorrectionEffect() <= state.sigma0)
            action = OutlierTest(run, Verbosity, rTest);

        // A pass that removed a point or changed weights is followed by the pass that uses them.
        // A singular N ends the run: the next pass would build on what the failed inversion left.
        bool stop = invert != 0 || run.pass >= run.settings.MaxIterations || s < ResectionConvergenceLimit
                    || diverged;
        if (action == OutlierAction::Eliminated) {
            stop = false;
            pendingRestart = true;
        } else if (action == OutlierAction::Reweighted && !diverged && run.pass < run.settings.MaxIterations) {
            stop = false;
        }

        // Standard deviations.
        double sOmega = 0.0, sPhi = 0.0, sKappa = 0.0;
        if (run.method == ResectionMethodCollinearity) {
            for (int i = 1; i <= u; ++i)
                state.stdDev[static_cast<std::size_t>(i - 1)] = StdDevOf(state.N[i][i], state.sigma0);
            // Deviations of the centre and the angles, not of T and the increments: those are in turned axes.
            if (traPos > 0)
                CentreDeviations(result.RotationMatrix, traPos, &state.stdDev[static_cast<std::size_t>(traPos - 1)]);
            if (rotPos > 0) {
                double s3[3] = {};
                AngleDeviations(result, rotPos, s3);
                sOmega = s3[0];
                sPhi = s3[1];
                sKappa = s3[2];
                std::copy_n(s3, 3, &state.stdDev[static_cast<std::size_t>(rotPos - 1)]);
            }
        } else {
            std::fill(state.stdDev.begin(), state.stdDev.end(), 0.0);
        }
        if (Verbosity > 0)
            WriteSecondBlock(run, names, s, result, sOmega, sPhi, sKappa);
        if (stop)
            break;
    }

    if (!ended) {
        int row = 1;
        for (const int i : run.active) {
            ImagePointRecord& point = imagePoints.Points[static_cast<std::size_t>(i)];
            point.SX = state.v[row][1];
            point.SY = state.v[row + 1][1];
            row += 2;
        }
        // The corrections of the last pass are reported, not applied: the result is the orientation
        // about which that pass was linearised.
        par.Exterior = result;
        // A singular normal matrix stays the result; the warnings only follow a solved pass.
        if (Status <= 0) {
            if (run.pass >= run.settings.MaxIterations)
                Status = Status::IterationLimit;
            if (run.settings.MaxError > 0 && state.sigma0 > run.settings.MaxError)
                Status = Status::AccuracyBelowLimit;
            if (diverged)
                Status = Status::Diverged;
        }
    }
    if (Verbosity > 0) {
        ResectionWriteLine(QStringLiteral("Number of iterations: ") + QString::number(run.pass));
        ResectionWriteLine(QStringLiteral("Sigma 0: ") + ResectionFixed(state.sigma0, 0, 8));
        ResectionWriteLine(QStringLiteral("Number of observations: ") + QString::number(state.n));
        ResectionWriteLine(QStringLiteral("Number of outliers: ") + QString::number(state.outliers));
        ResectionWriteLine(QString());
    }
}
