#pragma once
// The limit of the outlier test of the adjustments. The normalised residual w = v / (sigma0 sqrt(Qvv))
// takes sigma 0 from the same residuals, so |w| cannot exceed sqrt(r): compared with a fixed k such as
// 4 it never fires with few observations. Its own distribution (Pope's tau, r degrees of freedom) gives
// the limit instead: the tau value whose two-sided tail probability equals that of k in the normal
// distribution. With many observations the limit tends to k itself.

class QString;

// Redundancy below which no observation can be told from the others (at r = 1 every |w| is 1).
inline constexpr int OutlierTestMinRedundancy = 2;

// Redundancy from which a test of single observations is made. At r = 2 the limit of k = 4 lies within
// 1e-8 of sqrt(2), the largest |w| there is, and only an error of some 10000 times the noise passes it.
// A test at r = 2 found no gross error and said nothing, as if the observations had none.
inline constexpr int OutlierTestLeastRedundancy = 3;

// The limit of |w| at redundancy r for the threshold k: tau_c = t sqrt(r) / sqrt(r - 1 + t^2), with t the
// Student-t quantile of r - 1 degrees of freedom at the normal tail of k. Infinite when r is below
// OutlierTestMinRedundancy; sqrt(r) (never exceeded) when the tail underflows; 0 for k <= 0.
double OutlierLimit(double k, int r);

// The protocol line of an outlier test that is not made because r is too small to single out an
// observation.
QString OutlierTestRedundancyLine(int r);

// The test of a point measured in two coordinates (x and y of an image point) takes both together: a gross
// error that moves both shares itself between them, and neither normalised residual then reaches the
// limit above. Its statistic is u = vt Qvv^-1 v / (vt P v), with v the point's two residuals and Qvv its
// 2 x 2 block of the residual cofactors; without a gross error u follows Beta(1, (r - 2) / 2).

// Redundancy below which no point can be told from the others. At r = 2 every u is 1; at r = 3 the limit
// 1 - alpha^2 leaves the other residuals a share of alpha^2, which an error passes only at 1 / alpha times
// the noise (16000 at k = 4).
// A test at r = 3 found no gross error and said nothing, as if the points had none.
inline constexpr int PointOutlierTestMinRedundancy = 4;

// The limit of u at redundancy r for the threshold k: 1 - alpha^(2 / (r - 2)), alpha being the two-sided
// tail of k in the normal distribution, which a clean point passes with probability alpha. Infinite
// when r is below 3 (every u is 1); 1 (never exceeded) when alpha underflows; 0 for k <= 0.
double PointOutlierLimit(double k, int r);

// The protocol line of a point test that is not made because r is too small to single out a point.
QString PointOutlierTestRedundancyLine(int r);
