#include "ResectionAdjust.h"
#include "ResectionDLT.h"
#include "ResectionFixture.h"
#include "ResectionState.h"

#include "Matrix.h"
#include "Rotations.h"
#include "Settings.h"

#include <QBuffer>
#include <QTextStream>

#include <boost/math/distributions/chi_squared.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint8_t TraRot = UnknownTranslation | UnknownRotation;
constexpr std::uint8_t Calibration = TraRot | UnknownPrincipal | UnknownRadial;

AdjustmentParameters& ResectionSettings()
{
    return FunctionSettings.AdjustmentPar[ResectionAdjustment];
}

class ResectionAdjustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetResectionModule();
        ResetMatrixModule();
    }
    void TearDown() override
    {
        FreeResectionMatrices();
        ResetResectionModule();
    }

    int Run(ResectionScene& scene, ImageParameterSet& par, int method, std::uint8_t flags)
    {
        int status = -1;
        AdjustResection(scene.image, scene.object, par, status, 0, scene.Count(), method, flags);
        return status;
    }
};

// Largest element difference of two rotation matrices.
double RotationError(const Matrix3x3& a, const Matrix3x3& b)
{
    double e = 0;
    for (int i = 0; i < 9; ++i)
        e = std::max(e, std::fabs(a.e[i] - b.e[i]));
    return e;
}

double CentreError(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    return std::max({std::fabs(a.X0 - b.X0), std::fabs(a.Y0 - b.Y0), std::fabs(a.Z0 - b.Z0)});
}

struct RecoveryCase {
    const char* name;
    bool aerial;
    std::uint8_t flags;
};

} // namespace

TEST_F(ResectionAdjustTest, RecoversTheOrientationFromErrorFreePoints)
{
    const RecoveryCase cases[] = {
        {"convergent", false, TraRot},
        {"convergent with calibration", false, Calibration},
        {"aerial", true, TraRot},
        {"aerial with calibration", true, Calibration},
    };
    for (const RecoveryCase& c : cases) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
            SceneOptions opt;
            opt.aerial = c.aerial;
            opt.distortion = (c.flags & UnknownRadial) != 0;
            opt.points = 30;
            opt.seed = seed;
            ResectionScene scene(opt);
            ImageParameterSet par = scene.Start(0.02, 0.03, opt.distortion, seed + 100);
            ASSERT_EQ(Run(scene, par, ResectionMethodCollinearity, c.flags), 0);
            const ExteriorOrientation& e = par.Exterior;
            EXPECT_LE(CentreError(e, scene.truth.Exterior), 1e-9 * scene.distance);
            EXPECT_LE(RotationError(e.RotationMatrix, scene.truth.Exterior.RotationMatrix), 1e-9);
            const InteriorOrientation& io = par.Interior;
            const InteriorOrientation& t = scene.truth.Interior;
            EXPECT_LE(std::fabs(io.Ck - t.Ck), 1e-9 * std::fabs(t.Ck));
            EXPECT_LE(std::fabs(io.Xh - t.Xh), 1e-9 * std::fabs(t.Ck));
            EXPECT_LE(std::fabs(io.Yh - t.Yh), 1e-9 * std::fabs(t.Ck));
            // Distortion compared by its effect at the edge of the picture.
            const double rho = c.aerial ? 115.0 : 18.0;
            EXPECT_LE(std::fabs(io.A1 - t.A1) * std::pow(rho, 3), 1e-9 * std::fabs(t.Ck));
            EXPECT_LE(std::fabs(io.A2 - t.A2) * std::pow(rho, 5), 1e-9 * std::fabs(t.Ck));
            for (const ImagePointRecord& p : scene.image.Points) {
                EXPECT_LE(std::fabs(p.SX), 1e-9);
                EXPECT_LE(std::fabs(p.SY), 1e-9);
            }
        }
    }
}

