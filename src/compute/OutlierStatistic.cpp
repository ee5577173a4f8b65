/*
 * Computes the limits of the two outlier tests declared in the header and the protocol lines
 * written when a test is skipped. Each limit carries the normal tail probability of k over to the
 * distribution of its own statistic at redundancy r.
 */
#include "OutlierStatistic.h"

#include <QString>

#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <limits>

double OutlierLimit(double k, int r)
{
    if (r < OutlierTestMinRedundancy)
        return std::numeric_limits<double>::infinity();
    if (!(k > 0.0))
        return 0.0;
    const double bound = std::sqrt(static_cast<double>(r));
    // Upper tail of k in the normal distribution (half the two-sided probability).
    const double tail = 0.5 * std::erfc(k / std::sqrt(2.0));
    if (!(tail > 0.0))
        return bound;
    double t = 0.0;
    try {
        // Student-t quantile of r - 1 degrees of freedom at the upper tail. The library throws on
        // arguments outside its domain, and sqrt(r) is then kept as a limit that no |w| exceeds.
        t = boost::math::quantile(boost::math::complement(boost::math::students_t(r - 1.0), tail));
    } catch (...) {
        return bound;
    }
    if (!std::isfinite(t))
        return bound;
    return t * bound / std::sqrt(r - 1.0 + t * t);
}

QString OutlierTestRedundancyLine(int r)
{
    return QStringLiteral("*** No outlier test: redundancy ") + QString::number(r)
        + QStringLiteral(" is too small to single out an observation");
}

double PointOutlierLimit(double k, int r)
{
    if (r < 3)
        return std::numeric_limits<double>::infinity();
    if (!(k > 0.0))
        return 0.0;
    // Two-sided tail of k in the normal distribution.
    const double alpha = std::erfc(k / std::sqrt(2.0));
    if (!(alpha > 0.0))
        return 1.0;
    // P(u > c) = (1 - c)^((r - 2) / 2) for Beta(1, (r - 2) / 2).
    return -std::expm1(std::log(alpha) * 2.0 / (r - 2.0));
}

QString PointOutlierTestRedundancyLine(int r)
{
    return QStringLiteral("*** No outlier test: redundancy ") + QString::number(r)
        + QStringLiteral(" is too small to single out a point");
}
