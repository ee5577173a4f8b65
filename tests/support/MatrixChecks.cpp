/*
 * Scans all nine elements and keeps the largest absolute difference, which is zero for equal
 * matrices.
 */
#include "MatrixChecks.h"

#include <algorithm>
#include <cmath>

double MaxElementDifference(const Matrix3x3& a, const Matrix3x3& b)
{
    double d = 0;
    for (int i = 0; i < 9; ++i)
        d = std::max(d, std::fabs(a.e[i] - b.e[i]));
    return d;
}
