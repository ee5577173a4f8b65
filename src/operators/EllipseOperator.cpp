#include "EllipseOperator.h"

#include "AlgorithmParameters.h"
#include "CentroidOperators.h"
#include "CodedTargets.h"
#include "ElementPoints.h"
#include "OutlierStatistic.h"
#include "PixelAccess.h"
#include "StatusCodes.h"
#include "TextFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kUnknowns = 5;  // a, b, phi, xm, ym
using TVector5 = std::array<double, kUnknowns>;
using TMatrix5 = std::array<TVector5, kUnknowns>;

QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
QString Field(double v, int decimals) { return QStringLiteral("%1").arg(v, 10, 'f', decimals); }

void Line(TTextFile* protocol, const QString& text = QString())
{
    if (protocol)
        protocol->WriteLine(text);
}

// Design row (derivatives of u^2/a^2 + v^2/b^2 by a, b, phi, xm, ym) and misclosure of one point.
void DesignRow(const ImagePointRecord& p, double xm, double ym, double a, double b, double phi, TVector5& row,
               double& w)
{
    const double c = std::cos(phi), s = std::sin(phi);
    const double dx = p.X - xm, dy = p.Y - ym;
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    const double a2 = a * a, b2 = b * b;
    row[0] = -2 * u * u / (a2 * a);
    row[1] = -2 * v * v / (b2 * b);
    row[2] = 2 * u * v / a2 - 2 * u * v / b2;
    row[3] = -2 * u * c / a2 + 2 * v * s / b2;
    row[4] = -2 * u * s / a2 - 2 * v * c / b2;
    w = 1 - u * u / a2 - v * v / b2;
}

// Inverse of the normal equations by a Cholesky factorisation. An unknown the observations do not
// determine (the rotation of a circle) is held: its correction and cofactors are 0. False when no
// unknown is determined at all.
bool InvertNormals(const TMatrix5& N, TMatrix5& Q)
{
    TMatrix5 L{};
    bool any = false;
    for (int k = 0; k < kUnknowns; ++k) {
        double s = N[k][k];
        for (int j = 0; j < k; ++j)
            s -= L[k][j] * L[k][j];
        if (!(N[k][k] > 0) || !(s > 1e-13 * N[k][k]))
            continue;  // row k of L stays 0: held
        any = true;
        L[k][k] = std::sqrt(s);
        for (int i = k + 1; i < kUnknowns; ++i) {
            double t = N[i][k];
            for (int j = 0; j < k; ++j)
                t -= L[i][j] * L[k][j];
            L[i][k] = t / L[k][k];
        }
    }
    TMatrix5 inv{};  // L^-1 over the determined unknowns
    for (int i = 0; i < kUnknowns; ++i) {
        if (L[i][i] == 0)
            continue;
        inv[i][i] = 1 / L[i][i];
        for (int j = 0; j < i; ++j) {
            double t = 0;
            for (int k = j; k < i; ++k)
                t += L[i][k] * inv[k][j];
            inv[i][j] = -t / L[i][i];
        }
    }
    for (int i = 0; i < kUnknowns; ++i)
        for (int j = 0; j < kUnknowns; ++j) {
            double t = 0;
            for (int k = 0; k < kUnknowns; ++k)
                t += inv[k][i] * inv[k][j];
            Q[i][j] = t;
        }
    return any;
}

double Dot(const TVector5& a, const TVector5& b)
{
    double t = 0;
    for (int i = 0; i < kUnknowns; ++i)
        t += a[std::size_t(i)] * b[std::size_t(i)];
    return t;
}

double QuadraticForm(const TVector5& a, const TMatrix5& Q)
{
    double t = 0;
    for (int i = 0; i < kUnknowns; ++i)
        for (int j = 0; j < kUnknowns; ++j)
            t += a[std::size_t(i)] * Q[std::size_t(i)][std::size_t(j)] * a[std::size_t(j)];
    return t;
}

double StdDev(double s0sq, double q) { return q < 1e-30 ? 0.0 : std::sqrt(s0sq * q); }

// The grey patch of (2h + 1) x (2h + 1) pixels around (X0, Y0): the settings' channel of a colour
// picture, else the mean of the three. Pixels beyond the picture repeat its border, which adds no
// edge of its own; a patch cropped at the border would put the rays' origin beside the start point.
std::unique_ptr<TmcmImage> GreyPatch(const TmcmImage& image, int channels, int X0, int Y0, int h)
{
    const int size = 2 * h + 1;
    auto patch = CreateImage(IF_GREY8, size, size, 0);
    if (!patch)
        return nullptr;
    const int w = image.Width(), hh = image.Height(), bpp = image.BytesPerPixel();
    const int channel = channels == 1 ? 2 : channels == 2 ? 1 : channels == 3 ? 0 : -1;
    for (int j = 0; j < size; ++j) {
        const std::uint8_t* src = image.ScanLine(std::clamp(Y0 - h + j, 0, hh - 1));
        std::uint8_t* dst = patch->ScanLine(j);
        for (int i = 0; i < size; ++i) {
            const std::uint8_t* p = src + bpp * std::clamp(X0 - h + i, 0, w - 1);
            dst[i] = bpp == 1 ? p[0] : channel >= 0 ? p[channel] : std::uint8_t((p[0] + p[1] + p[2]) / 3);
        }
    }
    return patch;
}

// Green byte of a colour picture, the grey value of a grey one; 0 outside.
int GreenValue(const TmcmImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return 0;
    const std::uint8_t* p = image.ScanLine(y) + image.BytesPerPixel() * x;
    return image.BytesPerPixel() == 3 ? p[1] : p[0];
}

// Weighted sum of squared misclosures of the points on the ellipse (a, b, phi, xm, ym).
double Misfit(const XYcoordinates& points, const std::vector<double>& p, double a, double b, double phi, double xm,
              double ym)
{
    double sum = 0.0;
    TVector5 unused;
    for (std::size_t i = 0; i < p.size(); ++i) {
        double wi;
        DesignRow(points[i], xm, ym, a, b, phi, unused, wi);
        sum += p[i] * wi * wi;
    }
    return sum;
}

int VoteCodes(const std::array<int, 3>& c)
{
    if (c[0] == c[1] || c[0] == c[2])
        return c[0];
    if (c[1] == c[2])
        return c[1];
    return 0;
}

}  // namespace

double EllipseDampingFactor(int k)
{
    const double t = (k - 1) / 3.0;
    return std::min(1.0, 0.7 * t * t + 0.3);
}

double EllipseBlunderLimit(int n)
{
    if (n < 25) return 2.9;
    if (n < 50) return 3.16;
    if (n < 80) return 3.35;
    if (n < 150) return 3.52;
    if (n < 220) return 3.64;
    if (n < 300) return 3.72;
    return 3.75;
}

int AdjustEllipse(const XYcoordinates& points, int& count, double& xm, double& ym, double& a, double& b, double& phi,
                  double& sx, double& sy, double& s0sq, bool blunderTest, int reportLevel, TTextFile* file,
                  std::vector<double>* weights)
{
    TTextFile* protocol = reportLevel > 0 ? file : nullptr;
    const int n = std::clamp(count, 0, int(points.size()));
    std::vector<double> p(std::size_t(n), 1.0);
    if (weights)
        *weights = p;
    if (n < 5)
        return Status::TooFewObservations;
    const int redundancy = n - 5;
    Line(protocol, QStringLiteral("Observations") + QStringLiteral("%1").arg(n, 10));
    for (int i = 0; i < n; ++i)
        Line(protocol, Field(points[std::size_t(i)].X, 5) + QLatin1Char(' ') + Field(points[std::size_t(i)].Y, 5));
    Line(protocol);

    TVector5 row{};
    std::vector<TVector5> rows(static_cast<std::size_t>(n));
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int round = 1;; ++round) {
        TMatrix5 Q{};
        TVector5 d{};
        double mPrevious = 0.0;
        for (int k = 1;; ++k) {
            if (a < 1e-30 || b < 1e-30)
                return Status::SingularMatrix;
            if (std::fabs(a - b) < 1e-30)
                phi = 0.0;
            TMatrix5 N{};
            TVector5 nv{};
            double pww = 0.0;
            for (int i = 0; i < n; ++i) {
                double wi;
                DesignRow(points[std::size_t(i)], xm, ym, a, b, phi, row, wi);
                const double pi = p[std::size_t(i)];
                for (int r = 0; r < kUnknowns; ++r) {
                    const double pr = pi * row[std::size_t(r)];
                    nv[std::size_t(r)] += pr * wi;
                    for (int c = 0; c <= r; ++c)
                        N[std::size_t(r)][std::size_t(c)] += pr * row[std::size_t(c)];
                }
                pww += pi * wi * wi;
            }
            for (int r = 0; r < kUnknowns; ++r)
                for (int c = r + 1; c < kUnknowns; ++c)
                    N[std::size_t(r)][std::size_t(c)] = N[std::size_t(c)][std::size_t(r)];
            if (!InvertNormals(N, Q))
                return Status::SingularMatrix;
            for (int r = 0; r < kUnknowns; ++r)
                d[std::size_t(r)] = Dot(Q[std::size_t(r)], nv);
            const double pvv = pww - Dot(d, nv);
            s0sq = redundancy > 0 ? std::max(pvv / redundancy, 0.0) : 0.0;

            // Halving a worsening step: plain damped steps drove the semi-axis of ordinary thin targets below 0.
            const double damping = EllipseDampingFactor(k);
            double f = damping;
            for (int halving = 0; halving < 30; ++halving) {
                const double ta = a + f * d[0], tb = b + f * d[1];
                if (ta > 0 && tb > 0 && Misfit(points, p, ta, tb, phi + f * d[2], xm + f * d[3], ym + f * d[4]) <= pww)
                    break;
                f /= 2;
            }
            // A halved step counts as taken: its uncut correction would call the fit of a thin ellipse a runaway.
            TVector5 step = d;
            for (double& v : step)
                v *= f / damping;
            // The rotation counts by the rim shift (a - b) dphi: in radians it called near-circles runaways.
            step[2] *= a - b;
            const double m = std::sqrt(Dot(step, step) / kUnknowns);
            Line(protocol, QStringLiteral("%1. iteration, mean unknown increase = ").arg(k) + Field(m, 5));
            Line(protocol, QStringLiteral("xm = ") + Field(xm, 4));
            Line(protocol, QStringLiteral("ym = ") + Field(ym, 4));
            Line(protocol, QStringLiteral("aa = ") + Field(a, 4));
            Line(protocol, QStringLiteral("bb = ") + Field(b, 4));
            Line(protocol, QStringLiteral("phi= ") + Field(phi, 4));
            Line(protocol);
            Line(protocol);

            a += f * d[0];
            b += f * d[1];
            phi += f * d[2];
            phi -= std::trunc(phi / M_PI) * M_PI;
            xm += f * d[3];
            ym += f * d[4];

            // An error, not 0, for a fit that runs away: as a success it would hand on a wild ellipse.
            if (m - mPrevious > 200 || mPrevious > 200 || !std::isfinite(m))
                return kEllipseDiverged;
            const bool converged = m < 1e-4 || std::fabs(m - mPrevious) < 1e-5;
            // Mends a fit stopped unsettled by the iteration limit handed on as a success, without deviations.
            if (k > 16 && !converged)
                return kEllipseDiverged;
            mPrevious = m;
            if (converged)
                break;
        }

        std::vector<double> v(static_cast<std::size_t>(n));
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            double wi;
            DesignRow(points[std::size_t(i)], xm, ym, a, b, phi, rows[std::size_t(i)], wi);
            w[std::size_t(i)] = wi;
            v[std::size_t(i)] = Dot(rows[std::size_t(i)], d) - wi;
            const double pv = p[std::size_t(i)] * v[std::size_t(i)];
            sum += pv * pv;
        }
        if (reportLevel == 1) {
            Line(protocol, QStringLiteral("Residuals"));
            for (int i = 0; i < n; ++i)
                Line(protocol, QStringLiteral("%1").arg(i + 1, 5) + Field(v[std::size_t(i)], 5));
            Line(protocol, QStringLiteral("Mean =") + Field(std::sqrt(sum / n), 5));
        }

        bool blunders = false;
        // Below that redundancy the limit is infinite: "no blunders detected" would report a test never made.
        // Mends the test never made on ordinary targets: s0^2 of the unitless misclosure gated it by size and rays.
        if (blunderTest && s0sq > 0.0 && redundancy < OutlierTestMinRedundancy)
            Line(protocol, OutlierTestRedundancyLine(redundancy));
        else if (blunderTest && s0sq > 0.0) {
            // Not k(n) itself: with sigma 0 from the same residuals |t| <= sqrt(r) never reaches it with few points.
            const double limit = OutlierLimit(EllipseBlunderLimit(n), redundancy);
            for (int i = 0; i < n; ++i) {
                const double qvv = 1 / p[std::size_t(i)] - QuadraticForm(rows[std::size_t(i)], Q);
                // A point without redundancy (q_vv = 0) would divide by zero and always count as a blunder.
                if (!(qvv > 0))
                    continue;
                const double t = v[std::size_t(i)] / std::sqrt(qvv * s0sq);
                if (std::fabs(t) > limit && p[std::size_t(i)] == 1.0) {
                    Line(protocol, QStringLiteral("Blunder in observation %1").arg(i + 1));
                    p[std::size_t(i)] = 0.01;
                    blunders = true;
                }
            }
            if (!blunders)
                Line(protocol, QStringLiteral("no blunders detected"));
        }

        Line(protocol, QStringLiteral("Sigma = ") + Field(s0sq, 4));
        const TVector5 sigma{StdDev(s0sq, Q[0][0]), StdDev(s0sq, Q[1][1]), StdDev(s0sq, Q[2][2]),
                             StdDev(s0sq, Q[3][3]), StdDev(s0sq, Q[4][4])};
        Line(protocol, QStringLiteral("Adjusted ellipse parameters"));
        const double toDegrees = 180.0 / M_PI;
        const std::array<std::pair<const char*, std::pair<double, double>>, 5> values{{
            {"A = ", {a, sigma[0]}},
            {"B = ", {b, sigma[1]}},
            {"C = ", {phi * toDegrees, sigma[2] * toDegrees}},
            {"X = ", {xm, sigma[3]}},
            {"Y = ", {ym, sigma[4]}},
        }};
        for (const auto& [name, value] : values)
            Line(protocol, QLatin1String(name) + Field(value.first, 4) + QStringLiteral("  +/-") + Field(value.second, 5));
        sx = sigma[3];
        sy = sigma[4];
        if (weights)
            *weights = p;
        if (!blunders || round >= 5)
            return 0;
    }
}

int MeasureEllipse(const TmcmImage* image, AlgorithmParameters& s, double x0, double y0, double& x, double& y,
                   double& sx, double& sy)
{
    if (!image || image->IsEmpty() || (image->BytesPerPixel() != 1 && image->BytesPerPixel() != 3))
        return -1;
    TTextFile file;
    TTextFile* protocol = nullptr;
    if (s.Protocol > 0 && file.Open(ProtocolFileName(QStringLiteral("ellipse.txt")), tmRewrite) == 0)
        protocol = &file;

    const int L = std::max(s.Ell_WindowSize, 0), R = std::max(s.Ell_Rays, 0);
    const int S = 2 * RoundPixel(std::sqrt(2.0) * L) + 10, h = S / 2;
    const int X0 = int(std::trunc(x0)), Y0 = int(std::trunc(y0));
    sx = sy = 0.0;
    x = X0;
    y = Y0;
    // A start this far outside would crop an empty patch and cast every ray into nothing.
    if (X0 + h < 0 || Y0 + h < 0 || X0 - h >= image->Width() || Y0 - h >= image->Height()) {
        s.Ell_EdgePoints.clear();
        return Status::WindowOutsidePicture;
    }
    std::unique_ptr<TmcmImage> patch = GreyPatch(*image, s.Channels, X0, Y0, h);
    if (!patch)
        return Status::WindowOutsidePicture;
    const int pw = patch->Width(), ph = patch->Height();
    const int ox = X0 - pw / 2, oy = Y0 - ph / 2;  // the patch's origin in the picture
    int cx = pw / 2, cy = ph / 2;
    const int t = s.PointThreshold < 0 ? EstimateTargetThreshold(*patch, cx, cy, L) : s.PointThreshold;
    // The blob mask belongs to this patch: a centroid's mask of the same recipe lies in the window of
    // another position.
    std::unique_ptr<TmcmImage> mask;
    if (s.CoG_Blob) {
        int pixels = 0;
        ExtractBlob(*patch, mask, s, cx, cy, pw, ph, t, pixels);
    }

    // Only found edge points are kept: zero-filled slots would plot as false marks at pixel (0,0).
    XYcoordinates edge;
    edge.reserve(std::size_t(R));
    std::vector<int> profile, filtered;
    profile.reserve(std::size_t(L));
    int status = 0;
    bool stored = false;
    for (int pass = 1; pass <= 2; ++pass) {
        double amax = 0.0, amin = 1e30;
        edge.clear();
        Line(protocol);
        Line(protocol, QStringLiteral("Iteration %1").arg(pass));
        Line(protocol, QStringLiteral("Start values ") + Fixed(X0, 3) + QStringLiteral("  ") + Fixed(Y0, 3));
        Line(protocol, QStringLiteral("Window position ") + Fixed(cx, 3) + QStringLiteral("  ") + Fixed(cy, 3));
        for (int j = 1; j <= R; ++j) {
            const double angle = (j - 1) * 2 * M_PI / R;
            const double ca = std::cos(angle), sa = std::sin(angle);
            profile.clear();
            int m = 0;
            for (int i = 0; i < L; ++i) {
                const double px = cx + i * ca, py = cy + i * sa;
                if (!(px >= 0 && py >= 0) || int(px) > pw - 2 || int(py) > ph - 2)
                    break;  // the ray leaves the patch
                std::uint8_t g;
                InterpolateGreyBilinear(*patch, px, py, g);
                profile.push_back(g);
                if (mask) {
                    const int mx = RoundPixel(px), my = RoundPixel(py);
                    if (mx < mask->Width() && my < mask->Height() && mask->ScanLine(my)[mx] != 0)
                        ++m;
                }
            }
            if (mask && m == 0)
                continue;
            double r = 0.0;
            int contrast = 0;
            const int limit = mask ? m + 2 : std::numeric_limits<int>::max();
            if (!FindEdgeOnProfile(profile, filtered, limit, int(profile.size()), true, r, contrast) || !(r > 0) ||
                contrast == 0)
                continue;
            amax = std::max(amax, r);
            amin = std::min(amin, r);
            ImagePointRecord point;
            point.X = cx + r * ca + ox;
            point.Y = cy + r * sa + oy;
            edge.push_back(point);
        }
        x = ox + cx;
        y = oy + cy;
        sx = sy = 0.0;
        if (s.Ell_Adjustment) {
            int n = int(edge.size());
            double xm = x, ym = y, a = amax, b = amin, phi = 0.0, s0sq = 0.0, esx = 0.0, esy = 0.0;
            status = AdjustEllipse(edge, n, xm, ym, a, b, phi, esx, esy, s0sq, s.Ell_Blunders != 0, s.Protocol,
                                   protocol);
            s.Ell_Status = status;
            if (status == 0) {
                x = xm;
                y = ym;
                sx = esx;
                sy = esy;
                s.Ellipse = {x, y, a, b, -phi};
                stored = true;
                if (s.Ell_CentroidOption) {
                    const EllipseParameters e{x, y, a, b, -phi};
                    double mx = 0.0, my = 0.0;
                    for (int q = 0; q < 4; ++q) {
                        ImagePointRecord p;
                        EllipsePointAtAngle(e, p, q * M_PI / 2, -1.0, 1.0);
                        mx += p.X / 4;
                        my += p.Y / 4;
                    }
                    x = mx;
                    y = my;
                    s.Ellipse[0] = x;
                    s.Ellipse[1] = y;
                }
            }
        }
        if (status != 0)
            break;
        cx = int(std::trunc(cx + x - X0));
        cy = int(std::trunc(cy + y - Y0));
    }

    // Without a fit here the stored ellipse is the previous point's; its grey values would be wrong.
    if (stored) {
        const EllipseParameters e{s.Ellipse[0], s.Ellipse[1], s.Ellipse[2], s.Ellipse[3], s.Ellipse[4]};
        s.CenterGreyValue = GreenValue(*image, RoundPixel(e.CentreX), RoundPixel(e.CentreY));
        ImagePointRecord out;
        EllipsePointAtAngle(e, out, 0.0, -1.0, 1.5);
        s.OutsideGreyValue = GreenValue(*image, RoundPixel(out.X), RoundPixel(out.Y));
    }
    s.Ell_EdgePoints = s.PlotResult ? std::move(edge) : XYcoordinates{};

    // The ring lies around the ellipse fitted just now; without one there is nothing to read.
    if (status == 0 && stored && s.DetectCode != 0) {
        std::array<int, 3> codes{};
        const std::array<double, 3> offsets{0.0, 0.1, -0.1};
        int lastError = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const int st = ReadCodeRing(image, s, offsets[k]);
            codes[k] = st == 0 ? s.TargetCode : -1;
            if (st > 0)
                lastError = st;
        }
        s.TargetCode = VoteCodes(codes);
        if (s.TargetCode < 1)
            status = lastError;
    }
    if (protocol)
        file.Commit();
    return status;
}
