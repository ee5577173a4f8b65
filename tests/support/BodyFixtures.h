#pragma once
// Bodies built in code for the tests: points, polygons, a mesh and a gridded point cloud.

#include "Bodies.h"
#include "ProgramState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include <array>
#include <functional>
#include <memory>

// Height of the fixture clouds: bilinear in X and Y, so bilinear interpolation reproduces it exactly.
double FixtureHeight(double x, double y);

// A columns x rows grid from (x0, y0) with the spacings, Z = FixtureHeight, stored in the raster
// order (0 X ascending outer / Y ascending inner, 1 both descending, 2 Y ascending outer / X
// ascending inner, 3 both descending); colours encode the storage index. A height function, when
// given, replaces FixtureHeight.
std::unique_ptr<TPointCloud> MakeGridCloud(int columns, int rows, double dx, double dy, double x0, double y0,
                                           uint8_t order, const std::function<double(double, double)>& height = {});

// The body "Fixture":
// - points 1 (0,0,0), 2 (3,0,0), 3 (3,4,0), 4 (0,4,0) and 5 (0,4,12);
// - polygons "Outline" (1 2 3 4, closed: length 14) and "Edge" (4 5, open: length 12);
// - a mesh of two triangles over the rectangle 1 2 3 4, sharing the edge 1-3;
// - a 4 x 3 grid cloud, spacings 2 and 3, from (10, 20).
std::unique_ptr<TBodyRecord> MakeFixtureBody();

// A new project body of that name with the points {number, X, Y, Z}; returns it.
TBodyRecord* AddPointBody(const QString& name, const std::vector<std::array<double, 4>>& points);

// Tests of the files bodies are written to and read from: a clean program state with fresh body-name
// counters, and a folder for the files.
class BodyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetBodyNameCounters();
    }
    void TearDown() override { ResetProgramState(); }

    void writeText(const QString& name, std::string_view text)
    {
        ASSERT_TRUE(dir.write(name, QByteArray(text.data(), qsizetype(text.size()))));
    }

    TempFolder dir;
};
