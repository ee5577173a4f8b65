// The coplanarity rows of the relative orientation: derivatives against central differences, and the
// model coordinates and y-parallax of an exact pair.
#include <gtest/gtest.h>

#include "Matrix33.h"
#include "RelativeOrientation.h"
#include "Rotations.h"

#include <array>
#include <cmath>

namespace {

// The unknowns of a method in the order of its row, as pointers into the record.
std::array<double*, 5> UnknownsOf(int method, RelOriUnknowns& u)
{
    if (method == 0)
        return {&u.By, &u.Bz, &u.Omega2, &u.Phi2, &u.Kappa2};
    return {&u.Omega2, &u.Phi1, &u.Kappa1, &u.Phi2, &u.Kappa2};
}

struct RowCase {
    int method;
    RelOriUnknowns u;
    double x1, y1, x2, y2;
};

TEST(RelOriEquations, DerivativesMatchCentralDifferences)
{
    RelOriUnknowns tilted;
    tilted.By = 0.08;
    tilted.Bz = -0.05;
    tilted.Omega2 = 0.3;
    tilted.Phi2 = -0.25;
    tilted.Kappa2 = 0.9;  // large angles: an approximation that holds only near zero shows here
    RelOriUnknowns independent;
    independent.Phi1 = 0.2;
    independent.Kappa1 = -0.6;
    independent.Omega2 = 0.15;
    independent.Phi2 = -0.3;
    independent.Kappa2 = 1.1;
    const RowCase cases[] = {
        {0, tilted, 12.5, -7.25, -9.5, 4.0},
        {0, tilted, -3.0, 15.0, 8.0, -11.0},
        {1, independent, 12.5, -7.25, -9.5, 4.0},
        {1, independent, -3.0, 15.0, 8.0, -11.0},
    };
    const double c = -50.0;
    for (const RowCase& rc : cases) {
        SCOPED_TRACE(testing::Message() << "method " << rc.method << " point " << rc.x1);
        RelOriRow row;
        RelOriEquationRow(rc.method, rc.u, rc.x1, rc.y1, c, rc.x2, rc.y2, c * 1.1, row);
        for (int j = 0; j < 5; ++j) {
            const double h = 1e-6;
            RelOriUnknowns plus = rc.u, minus = rc.u;
            *UnknownsOf(rc.method, plus)[static_cast<size_t>(j)] += h;
            *UnknownsOf(rc.method, minus)[static_cast<size_t>(j)] -= h;
            RelOriRow rp, rm;
            RelOriEquationRow(rc.method, plus, rc.x1, rc.y1, c, rc.x2, rc.y2, c * 1.1, rp);
            RelOriEquationRow(rc.method, minus, rc.x1, rc.y1, c, rc.x2, rc.y2, c * 1.1, rm);
            const double numeric = (rp.F - rm.F) / (2 * h);
            EXPECT_NEAR(row.a[j], numeric, 1e-6 * std::max(1.0, std::fabs(numeric))) << "unknown " << j + 1;
        }
    }
}

// The rays of an exact pair meet: the model point lies on both rays, the y-parallax vanishes.
TEST(RelOriEquations, ExactPairGivesPointOnBothRays)
{
    RelOriUnknowns u;
    u.By = 0.1;
    u.Bz = -0.05;
    u.Omega2 = 0.02;
    u.Phi2 = -0.03;
    u.Kappa2 = 0.04;
    const double c = -50.0;
    const Vector3 model{0.4, 0.3, -1.8};  // in units of bx
    // Left image at the origin unrotated; right image at the base with R2.
    const double x1 = c * model.X / model.Z, y1 = c * model.Y / model.Z;
    Matrix3x3 R2;
    RotationMatrix(R2, 0, u.Omega2, u.Phi2, u.Kappa2);
    Vector3 d{model.X - 1.0, model.Y - u.By, model.Z - u.Bz}, k;
    Matrix33Atx(R2, d, k);
    const double x2 = c * k.X / k.Z, y2 = c * k.Y / k.Z;

    RelOriRow row;
    RelOriEquationRow(0, u, x1, y1, c, x2, y2, c, row);
    EXPECT_NEAR(row.F, 0.0, 1e-10);
    EXPECT_NEAR(row.Py, 0.0, 1e-10);
    EXPECT_NEAR(row.Xm, model.X, 1e-12);
    EXPECT_NEAR(row.Ym, model.Y, 1e-12);
    EXPECT_NEAR(row.Zm, model.Z, 1e-12);

    // A y-parallax of the right point shows as py in image units, the model point half way between.
    RelOriEquationRow(0, u, x1, y1, c, x2, y2 + 0.01, c, row);
    EXPECT_GT(std::fabs(row.Py), 0.005);
    EXPECT_LT(std::fabs(row.Py), 0.02);
}

}  // namespace
