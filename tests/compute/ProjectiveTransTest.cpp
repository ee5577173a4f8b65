/*
 * Tests the least-squares fit of an eight-parameter projective transformation from pairs of point
 * lists. A local helper maps source points through known parameters to build exact target lists.
 * The fixture resets settings and the projective module before each test. Its wrapper runs the
 * adjustment, optionally writing the protocol to a temporary file and reading the text back. The
 * tests cover an exact fit from four points, affine and identity data, noisy data whose residuals
 * land in the source list, and the error codes for too few or collinear points.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <random>

#include "ImagePoints.h"
#include "PointMakers.h"
#include "ProjectiveTrans.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

namespace {

// Computes x = (T0 + T1 X + T2 Y)/N and y = (T3 + T4 X + T5 Y)/N with N = 1 + T6 X + T7 Y. For the
// first test's truth at (10, 10), N = 1 + 0.1 - 0.2 = 0.9. Entries from 8 on are ignored, and
// copying the source keeps point numbers.
XYcoordinates projected(const XYcoordinates& source, const TransParameterSet& T)
{
    XYcoordinates target = source;
    for (auto& p : target) {
        const double N = 1 + T[6] * p.X + T[7] * p.Y;
        const double x = (T[0] + T[1] * p.X + T[2] * p.Y) / N;
        const double y = (T[3] + T[4] * p.X + T[5] * p.Y) / N;
        p.X = x;
        p.Y = y;
    }
    return target;
}

class ProjectiveTransTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both resets run before each test so that state left by one test cannot change the next.
        ResetSettings();
        ResetProjectiveModule();
    }
    void TearDown() override { ResetSettings(); }

    // With level > 0 the protocol goes to a file whose text lands in `protocol`.
    int estimate(XYcoordinates& B, const XYcoordinates& A, TransParameterSet& block, double& sigma, int level = 0)
    {
        int n = static_cast<int>(B.size());
        int status = 99;
        TTextFile file;
        if (level > 0) {
            bool opened = false;
            int openStatus = 0;
            OpenTextFile(file, folder.file(QStringLiteral("p.txt")), tmRewrite, opened, openStatus);
            EXPECT_TRUE(opened);
        }
        // A file is passed only when level > 0; otherwise the call gets nullptr and no protocol
        // file is opened.
        AdjustProjectiveTransformation(B, A, n, sigma, status, level, level > 0 ? &file : nullptr, block);
        if (level > 0) {
            EXPECT_EQ(file.Close(), 0);
            protocol = QString::fromUtf8(folder.read(QStringLiteral("p.txt")));
        }
        return status;
    }
    TempFolder folder;
    QString protocol;
};

TEST_F(ProjectiveTransTest, FourPointsGiveAnExactFitInTwoPasses)
{
    XYcoordinates B = NumberedImagePoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 101);
    const TransParameterSet truth{2, 1.5, 0.2, -3, 0.1, 0.9, 0.01, -0.02, 0, 0, 0, 0, 0, 0};
    const XYcoordinates A = projected(B, truth);
    TransParameterSet block{};
    block[9] = 77;  // beyond the eight parameters nothing is touched
    double sigma = -1;
    ASSERT_EQ(estimate(B, A, block, sigma, 1), 0);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(block[k], truth[k], 1e-10) << k;
    EXPECT_EQ(block[9], 77);
    // Four points give eight equations for eight unknowns, so there is no redundancy and sigma
    // comes out exactly zero.
    EXPECT_EQ(sigma, 0);
    for (const auto& p : B) {
        EXPECT_NEAR(p.SX, 0, 1e-10);
        EXPECT_NEAR(p.SY, 0, 1e-10);
    }
    // Protocol lines end in CR LF and the count is right-aligned, so the whole line is matched.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Number of iterations:          2\r\n"))) << qPrintable(protocol);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Calculation of Projective Transformation\r\n")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Sigma sX = 0.000000\r\n")));
}

TEST_F(ProjectiveTransTest, AffineAndIdentityDataGiveZeroPerspectiveTerms)
{
    XYcoordinates B = NumberedImagePoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 7}, {-3, 2}}, 101);
    const TransParameterSet affine{5, 2, -0.5, 7, 0.3, 1.2, 0, 0, 0, 0, 0, 0, 0, 0};
    const TransParameterSet identity{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const TransParameterSet& truth : {affine, identity}) {
        const XYcoordinates A = projected(B, truth);
        TransParameterSet block{};
        double sigma = -1;
        ASSERT_EQ(estimate(B, A, block, sigma), 0);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(block[k], truth[k], 1e-10) << k;
        EXPECT_NEAR(sigma, 0, 1e-10);
    }
}

TEST_F(ProjectiveTransTest, NoisyDataGiveForwardResidualsInTheSourceList)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-50, 50);
    std::normal_distribution<double> noise(0, 0.01);
    XYcoordinates B;
    for (int i = 0; i < 30; ++i)
        B.push_back(NumberedImagePoints({{u(rng), u(rng)}}, 101)[0]);
    const TransParameterSet truth{100, 0.5, 0.1, 200, -0.1, 0.5, 0.001, 0.0005, 0, 0, 0, 0, 0, 0};
    XYcoordinates A = projected(B, truth);
    // Noise goes only on the target list A, so B stays on the exact grid positions the fit starts
    // from.
    for (auto& p : A)
        p.X += noise(rng), p.Y += noise(rng);
    TransParameterSet block{};
    double sigma = -1;
    ASSERT_EQ(estimate(B, A, block, sigma), 0);
    EXPECT_GT(sigma, 0);
    // Forward residual = observed minus computed.
    const XYcoordinates fitted = projected(B, block);
    for (std::size_t i = 0; i < B.size(); ++i) {
        // The residuals of each pair are stored in SX and SY of the source point, not in A.
        EXPECT_NEAR(B[i].SX, A[i].X - fitted[i].X, 1e-12);
        EXPECT_NEAR(B[i].SY, A[i].Y - fitted[i].Y, 1e-12);
    }
}

TEST_F(ProjectiveTransTest, TooFewOrDegeneratePointsLeaveTheBlockAlone)
{
    TransParameterSet block{};
    block.fill(3.0);
    double sigma = -1;
    XYcoordinates three = NumberedImagePoints({{0, 0}, {1, 0}, {0, 1}}, 101);
    // Three points give six equations for eight unknowns: code 2003, and the protocol stays empty.
    EXPECT_EQ(estimate(three, three, block, sigma, 1), 2003);
    EXPECT_TRUE(protocol.isEmpty());

    XYcoordinates collinear = NumberedImagePoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 101);
    // Points on one line end with 2001, leave all fourteen block entries at 3 and put the abort
    // line in the protocol.
    EXPECT_EQ(estimate(collinear, collinear, block, sigma, 1), 2001);
    for (double b : block)
        EXPECT_EQ(b, 3.0);
    EXPECT_TRUE(protocol.contains(QStringLiteral("!!! Aborted with error 2001")));
}

}  // namespace
