// Comparing two bodies point by point: differences, statistics and protocol, exports, storing and
// renumbering by nearest points.
#include "Deformations.h"

#include "Bodies.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

// Builds a named body that owns its point list and adds the points in the order given; the tests
// below read results by index and rely on that order.
std::unique_ptr<TBodyRecord> deformationBody(const QString& name, std::initializer_list<std::tuple<int, double, double, double>> points)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Body = name;
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    for (const auto& [number, x, y, z] : points) {
        ObjectPointRecord p;
        p.PointNumber = number;
        p.X = x;
        p.Y = y;
        p.Z = z;
        AddOrReplacePointXYZ(*body->Points, p);
    }
    return body;
}

class DeformationsTest : public ::testing::Test {
protected:
    // Protocol and export text depends on these settings: object units in millimetres with three
    // decimals, which gives the "-0.833" in the protocol's Y line.
    void SetUp() override
    {
        ResetProgramState();
        LayoutSettings.MetricUnitsObject = 1;  // mm
        LayoutSettings.DecimalsObject = 3;
    }
    // ExportLinesAndStore switches the decimal sign to a comma, so it is reset here before the
    // next test runs.
    void TearDown() override { ResetDecimalSign(); }
};

}  // namespace

TEST_F(DeformationsTest, DifferencesStatisticsAndProtocol)
{
    // Point 3 has no partner; point 1 is unchanged; the largest Y difference is negative.
    auto before = deformationBody(QStringLiteral("Before"), {{1, 0, 0, 0}, {2, 10, 10, 5}, {3, 1, 1, 1}, {4, 20, 0, 0}});
    auto after = deformationBody(QStringLiteral("After"), {{4, 19, 0.5, 0}, {2, 10, 12, 5}, {1, 0, 0, 0}, {9, 1, 1, 1}});
    TDeformationResult result;
    QStringList protocol;
    ASSERT_TRUE(ComputeDeformations(before.get(), after.get(), result, protocol));
    ASSERT_EQ(result.Count(), 3);
    EXPECT_EQ(result.Differences[1].PointNumber, 2);
    EXPECT_DOUBLE_EQ(result.Differences[1].X, 10.0) << "object 1's coordinates are kept";
    EXPECT_DOUBLE_EQ(result.Differences[1].SY, -2.0);
    // Matched points are 1, 2 and 4. Differences are before minus after, for example Y of point 2
    // is 10 - 12 = -2. X: 0, 0, 1 gives max 1 at point 4, mean 1/3. Y: 0, -2, -0.5 gives mean
    // -2.5/3 and RMS sqrt((4 + 0.25)/3) = 1.190. The max is the largest magnitude with its sign
    // kept. All Z differences are 0, so MaxPoint stays 0.
    const struct {
        int Axis;
        double Max;
        int At;
        double Mean, Rms;
    } rows[] = {{0, 1.0, 4, 1.0 / 3, std::sqrt(1.0 / 3)},
                {1, -2.0, 2, -2.5 / 3, std::sqrt(4.25 / 3)},
                {2, 0.0, 0, 0.0, 0.0}};
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(result.Axes[row.Axis].Max, row.Max) << row.Axis;
        EXPECT_EQ(result.Axes[row.Axis].MaxPoint, row.At) << row.Axis;
        EXPECT_NEAR(result.Mean(row.Axis), row.Mean, 1e-12) << row.Axis;
        EXPECT_NEAR(result.Rms(row.Axis), row.Rms, 1e-12) << row.Axis;
    }
    ASSERT_EQ(protocol.size(), 5 + 3 + 3 + 3);
    EXPECT_EQ(protocol[1], QStringLiteral("Object 1:Before"));
    // A row lists the first body's number and coordinates, then the second body's, then the three
    // differences.
    EXPECT_EQ(protocol[6],
              QStringLiteral("         2  ") + QStringLiteral("        10.0000  ") + QStringLiteral("        10.0000") +
                  QStringLiteral("         5.0000  ") + QStringLiteral("         2  ") +
                  QStringLiteral("        10.0000  ") + QStringLiteral("        12.0000") +
                  QStringLiteral("         5.0000  ") + QStringLiteral("         0.0000  ") +
                  QStringLiteral("        -2.0000") + QStringLiteral("         0.0000  "));
    EXPECT_EQ(protocol[9], QStringLiteral("3 Points"));
    EXPECT_EQ(protocol[12], QStringLiteral("Mean Y       -0.833    RMS=       1.190   Max=      -2.000"));

    // Nothing matched: the protocol ends after the count.
    auto other = deformationBody(QStringLiteral("Other"), {{50, 0, 0, 0}});
    // Point 50 matches nothing. The result is still true with zero differences, and the protocol
    // stops at the count line.
    ASSERT_TRUE(ComputeDeformations(before.get(), other.get(), result, protocol));
    EXPECT_EQ(result.Count(), 0);
    EXPECT_EQ(protocol.size(), 8);
    TBodyRecord empty;
    // A body without a point list is refused.
    EXPECT_FALSE(ComputeDeformations(before.get(), &empty, result, protocol));
}

TEST_F(DeformationsTest, ExportLinesAndStore)
{
    // SX = 1.5 - 1 = 0.5 and SZ = 1e-7 - 0. The tiny Z shows that CSV writes the shortest form,
    // while the other format always uses a fixed scientific layout.
    auto before = deformationBody(QStringLiteral("Before"), {{7, 1.5, -2, 1e-7}});
    auto after = deformationBody(QStringLiteral("After"), {{7, 1, -2, 0}});
    TDeformationResult result;
    QStringList protocol;
    ASSERT_TRUE(ComputeDeformations(before.get(), after.get(), result, protocol));
    SetDecimalSign(QLatin1Char(','));
    const struct {
        bool Csv;
        const char* Line;
    } rows[] = {{true, "7;1,5;-2;1e-07;0,5;0;1e-07"},
                {false, "7   1,50000000000000E+0000  -2,00000000000000E+0000   1,00000000000000E-0007"
                        "   5,00000000000000E-0001   0,00000000000000E+0000   1,00000000000000E-0007"}};
    for (const auto& row : rows)
        EXPECT_EQ(DeformationExportLines(result, row.Csv), QStringList{QString::fromLatin1(row.Line)}) << row.Csv;

    auto target = deformationBody(QStringLiteral("Target"), {{7, 0, 0, 0}, {8, 1, 1, 1}});
    // Point 7 already exists in the target, so it takes the first body's coordinates with the
    // differences as S values. Point 8 is left in place, and the count stays 2.
    StoreDeformations(result, *target);
    ObjectPointRecord stored;
    ASSERT_GE(FindPointXYZ(*target->Points, 7, stored), 0);
    EXPECT_DOUBLE_EQ(stored.X, 1.5);
    EXPECT_DOUBLE_EQ(stored.SX, 0.5);
    EXPECT_EQ(target->Points->Count, 2);
    TBodyRecord fresh;
    // A body with no point list gets one made for the stored differences.
    StoreDeformations(result, fresh);
    ASSERT_TRUE(fresh.Points);
    EXPECT_EQ(fresh.Points->Count, 1);
}

TEST_F(DeformationsTest, SynchronizeSwapsNumbersOnceOnly)
{
    auto reference = deformationBody(QStringLiteral("Reference"), {{1, 0, 0, 0}, {2, 10, 0, 0}, {3, 0, 10, 0}});
    // Measured again with other numbers: 20 lies at 1, 1 lies at 2, 3 at 3 (already right), 40 far off.
    auto measured =
        deformationBody(QStringLiteral("Measured"), {{20, 0.1, 0, 0}, {1, 10.1, 0, 0}, {3, 0, 10.1, 0}, {40, 50, 50, 0}});
    // Each measured point takes the number of the reference point nearest to it. 20 becomes 1 and
    // the old 1 becomes 2, so there are two changes. Point 3 already matches. Point 40 has no
    // reference point near it and keeps its number.
    EXPECT_EQ(SynchronizePointNumbers(reference.get(), measured.get()), 2);
    const XYZcoordinates& points = measured->Points->Points;
    EXPECT_EQ(points[0].PointNumber, 1);
    EXPECT_EQ(points[1].PointNumber, 2);
    EXPECT_EQ(points[2].PointNumber, 3);
    EXPECT_EQ(points[3].PointNumber, 40);
    ObjectPointRecord found;
    // Index 1 is the former point 1, now found under number 2.
    EXPECT_EQ(FindPointXYZ(*measured->Points, 2, found), 1) << "lookups see the new numbers";
    // A second run finds every number already right, and a body matched against itself changes
    // nothing.
    EXPECT_EQ(SynchronizePointNumbers(reference.get(), measured.get()), 0);
    EXPECT_EQ(SynchronizePointNumbers(reference.get(), reference.get()), 0);
}
