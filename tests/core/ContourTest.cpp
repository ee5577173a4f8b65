/*
 * Checks that a default-built contour has an empty name, nodes and points, zero type and mode,
 * start and end at (-1, -1), and fixed tuning values.
 */
#include <gtest/gtest.h>

#include "Contour.h"

TEST(Contour, NewContourHasTheFollowingDefaults)
{
    const TContour c;
    EXPECT_TRUE(c.Name.isEmpty());
    EXPECT_EQ(c.ContourType, 0);
    EXPECT_EQ(c.Mode, 0);
    EXPECT_EQ(c.StartPoint, QPoint(-1, -1));
    EXPECT_EQ(c.EndPoint, QPoint(-1, -1));
    EXPECT_TRUE(c.Nodes.empty());
    EXPECT_TRUE(c.Points.empty());
    EXPECT_EQ(c.StepWidth, 5);
    EXPECT_EQ(c.ProfileLength, 30);
    EXPECT_EQ(c.CatchRadius, 5);
    EXPECT_EQ(c.MaxPoints, 10000);
}
