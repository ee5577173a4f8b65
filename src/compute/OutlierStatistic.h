#pragma once
// The limit of the outlier test of the adjustments. The normalised residual w = v / (sigma0 sqrt(Qvv))
// takes sigma 0 from the same residuals, so |w| cannot exceed sqrt(r): compared with a fixed k such as
// 4 it never fires with few observations. Its own distribution (Pope's tau, r degrees of freedom) gives
// the limit instead: the tau value whose two-sided tail probability equals that of k in the normal
// distribution. With many observations the limit tends to k itself.

class QString;

// Redundancy below which no observation can be told from the others (at r = 1 every |w| is 1).
inline constexpr int OutlierTestMinRedundancy = 2;

// The limit of |w| at redundancy r for the threshold k: tau_c = t sqrt(r) / sqrt(r - 1 + t^2), with t the
// Student-t quantile of r - 1 degrees of freedom at the normal tail of k. Infinite when r is below
// OutlierTestMinRedundancy; sqrt(r) (never exceeded) when the tail underflows; 0 for k <= 0.
double OutlierLimit(double k, int r);

// The protocol line of an outlier test that is not made because r is too small to single out an
// observation.
QString OutlierTestRedundancyLine(int r);
