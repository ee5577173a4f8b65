#pragma once
// Checks several benchmarks share, so that a wrong result cannot pass: every element of what was
// timed is compared (never a sample of it), and a bound on an estimate's error is set from the noise
// the benchmark put in (the covariance the least-squares design gives that noise), so that a
// systematic error of a few standard deviations fails.

#include "Matrix.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace benchchecks {

// True when `read` is what a number form of `digits` significant digits (E-form: one digit before
// the point) gives back for `written`: half a unit in the last digit written, whose place the decimal
// exponent sets (a leading 9 gets no more room than a leading 1), and the read's own rounding.
inline bool SameToDigits(double written, double read, int digits)
{
    const double a = std::abs(written);
    if (!std::isfinite(a))
        return read == written;
    if (a == 0)
        return read == 0;
    int exponent = int(std::floor(std::log10(a)));
    // A value that rounds up to the next power of ten is written with the next exponent.
    if (std::round(a / std::pow(10.0, exponent + 1 - digits)) >= std::pow(10.0, digits))
        ++exponent;
    const double halfUnit = 0.5 * std::pow(10.0, exponent + 1 - digits);
    const double ulp = std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
    return std::abs(written - read) <= halfUnit * (1 + 1e-12) + ulp;
}

// Bytes of two pictures of the same size compared over every row and column.
struct ByteDifferences {
    long long far = 0;  // bytes more than the tolerance apart
    long long all = 0;  // bytes compared
    int worst = 0;      // largest difference
};

// Compares the bytes of `rows` rows of `rowBytes` bytes each, rows given by a(y) and b(y); `use(y, x)`
// says whether byte x of row y takes part (all by default).
template <class RowA, class RowB, class Use>
ByteDifferences CompareRows(int rows, std::size_t rowBytes, RowA&& a, RowB&& b, int tolerance, Use&& use)
{
    ByteDifferences d;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* p = a(y);
        const std::uint8_t* q = b(y);
        for (std::size_t x = 0; x < rowBytes; ++x) {
            if (!use(y, x))
                continue;
            const int difference = std::abs(int(p[x]) - int(q[x]));
            ++d.all;
            d.far += difference > tolerance;
            if (difference > d.worst)
                d.worst = difference;
        }
    }
    return d;
}

template <class RowA, class RowB>
ByteDifferences CompareRows(int rows, std::size_t rowBytes, RowA&& a, RowB&& b, int tolerance = 0)
{
    return CompareRows(rows, rowBytes, a, b, tolerance, [](int, std::size_t) { return true; });
}

// The error of a least-squares estimate, built observation by observation of its design: the
// covariance N^-1 M N^-1 with N = sum w a a' (the estimator's weights) and M = sum w^2 v a a' (the
// variance v each observation really has), which is N^-1 when every weight is 1 / variance; and the
// shift N^-1 sum w a e that known errors e of the observations cause (to first order).
class Normals {
public:
    explicit Normals(int unknowns)
        : n_(unknowns), N_(size_t(unknowns) * size_t(unknowns), 0.0), M_(N_.size(), 0.0), b_(size_t(unknowns), 0.0)
    {
    }

    // One observation: its derivatives by the unknowns, its variance, the estimator's weight and a
    // known error it carries besides its noise.
    void Add(const double* row, double variance, double weight, double knownError = 0.0)
    {
        for (int i = 0; i < n_; ++i) {
            for (int j = 0; j < n_; ++j) {
                N_[size_t(i * n_ + j)] += weight * row[i] * row[j];
                M_[size_t(i * n_ + j)] += weight * weight * variance * row[i] * row[j];
            }
            b_[size_t(i)] += weight * row[i] * knownError;
        }
    }
    // An observation weighted by its variance.
    void Add(const double* row, double variance) { Add(row, variance, 1.0 / variance); }

    // The covariance (row-major, n x n); empty when the design leaves an unknown undetermined.
    std::vector<double> Covariance() const
    {
        const std::vector<double> Ninv = Inverse();
        if (Ninv.empty())
            return {};
        std::vector<double> NM(N_.size(), 0.0), Q(N_.size(), 0.0);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                for (int k = 0; k < n_; ++k)
                    NM[size_t(i * n_ + j)] += Ninv[size_t(i * n_ + k)] * M_[size_t(k * n_ + j)];
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                for (int k = 0; k < n_; ++k)
                    Q[size_t(i * n_ + j)] += NM[size_t(i * n_ + k)] * Ninv[size_t(k * n_ + j)];
        return Q;
    }

    // The shift of the unknowns the known errors cause; empty as for Covariance.
    std::vector<double> Shift() const
    {
        const std::vector<double> Ninv = Inverse();
        if (Ninv.empty())
            return {};
        std::vector<double> x(size_t(n_), 0.0);
        for (int i = 0; i < n_; ++i)
            for (int k = 0; k < n_; ++k)
                x[size_t(i)] += Ninv[size_t(i * n_ + k)] * b_[size_t(k)];
        return x;
    }

private:
    // N^-1, the unknowns scaled to unit diagonal for the inverse, as their units may lie orders apart.
    std::vector<double> Inverse() const
    {
        std::vector<double> scale(static_cast<size_t>(n_));
        for (int i = 0; i < n_; ++i) {
            const double d = N_[size_t(i * n_ + i)];
            if (!(d > 0))
                return {};
            scale[size_t(i)] = 1.0 / std::sqrt(d);
        }
        MatrixPointer inverse(n_, n_);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                inverse[i + 1][j + 1] = N_[size_t(i * n_ + j)] * scale[size_t(i)] * scale[size_t(j)];
        int err = 0;
        MatrixInvert(inverse, n_, err);
        if (err != 0)
            return {};
        std::vector<double> Ninv(N_.size());
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                Ninv[size_t(i * n_ + j)] = inverse[i + 1][j + 1] * scale[size_t(i)] * scale[size_t(j)];
        return Ninv;
    }

    int n_;
    std::vector<double> N_, M_, b_;
};

// The squared length of the error e (three components) in standard deviations of the covariance
// Q (3 x 3, row-major): e' Q^-1 e, chi-square distributed with three degrees of freedom when e is
// the estimate's error alone. Negative when Q is singular.
inline double Mahalanobis3(const double* e, const double* Q)
{
    const double a = Q[0], b = Q[1], c = Q[2], d = Q[4], f = Q[5], g = Q[8];
    // The inverse through the cofactors of the symmetric matrix.
    const double A = d * g - f * f, B = c * f - b * g, C = b * f - c * d;
    const double det = a * A + b * B + c * C;
    if (!(det > 0))
        return -1.0;
    const double D = a * g - c * c, F = b * c - a * f, G = a * d - b * b;
    return (A * e[0] * e[0] + D * e[1] * e[1] + G * e[2] * e[2] + 2 * (B * e[0] * e[1] + C * e[0] * e[2] + F * e[1] * e[2])) /
           det;
}

// Upper bound on a chi-square variable of `dof` degrees of freedom at k standard deviations
// (mean dof, variance 2 dof; for dof in the thousands the distribution is near normal).
inline double ChiSquareBound(double dof, double k)
{
    return dof + k * std::sqrt(2.0 * dof);
}

// The chi-square value of `dof` degrees of freedom that a standard normal z marks (Wilson-Hilferty):
// z = 5 is passed once in 3.5 million. Unlike ChiSquareBound it holds for few degrees of freedom,
// whose distribution is far from normal.
inline double ChiSquareQuantile(double dof, double z)
{
    const double a = 2.0 / (9.0 * dof);
    const double t = 1.0 - a + z * std::sqrt(a);
    return dof * t * t * t;
}

// e' Q^-1 e for the error e of n unknowns and their covariance Q (n x n, row-major): chi-square with
// n degrees of freedom when e is the estimate's error alone. Through the Cholesky factor of Q scaled
// to unit diagonal, as the unknowns' units may lie orders apart. Negative when Q is not positive
// definite.
inline double Mahalanobis(const std::vector<double>& e, const std::vector<double>& Q)
{
    const std::size_t n = e.size();
    if (n == 0 || Q.size() != n * n)
        return -1.0;
    std::vector<double> scale(n), L(n * n, 0.0), z(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(Q[i * n + i] > 0))
            return -1.0;
        scale[i] = 1.0 / std::sqrt(Q[i * n + i]);
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = Q[i * n + j] * scale[i] * scale[j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= L[i * n + k] * L[j * n + k];
            if (i == j) {
                if (!(sum > 0))
                    return -1.0;
                L[i * n + i] = std::sqrt(sum);
            } else {
                L[i * n + j] = sum / L[j * n + j];
            }
        }
    double chi2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = e[i] * scale[i];
        for (std::size_t k = 0; k < i; ++k)
            sum -= L[i * n + k] * z[k];
        z[i] = sum / L[i * n + i];
        chi2 += z[i] * z[i];
    }
    return chi2;
}

}  // namespace benchchecks
