#pragma once
// Comparisons of 3 x 3 matrices for the tests.

#include "Matrix33.h"

// The largest absolute difference of corresponding elements.
double MaxElementDifference(const Matrix3x3& a, const Matrix3x3& b);
