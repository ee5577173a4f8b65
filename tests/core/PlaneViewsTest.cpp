/*
 * Tests the free functions that map between 3-D object order and a 2-D plane view: axis
 * reordering, lifting plane points back to 3-D, converting point records, and moving a point
 * list's settings block into and out of plane order. Plane 0 takes X,Y, plane 1 takes X,Z and
 * plane 2 takes Y,Z. The cases check that plane numbers outside these are ignored or marked
 * invalid. The last test checks how a floating mark's colour mode picks its two colours from the
 * layout settings, so it resets the global settings before and after.
 */
#include <gtest/gtest.h>

#include "ImagePoints.h"
#include "PlaneViews.h"
#include "Settings.h"

#include <cmath>

namespace {

// Exact double comparison works here because every expected value is copied through unchanged,
// with no arithmetic.
void expectVector(const Vector3& v, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(v.X, x);
    EXPECT_DOUBLE_EQ(v.Y, y);
    EXPECT_DOUBLE_EQ(v.Z, z);
}

// Each field gets a distinct value, so a lost or swapped field shows up as a wrong number.
ObjectPointRecord samplePoint()
{
    ObjectPointRecord p;
    SetObjectPoint(42, p, 1.0, 2.0, 3.0);
    p.PointCode = 7;
    p.SX = 0.1;
    p.SY = 0.2;
    p.SZ = 0.3;
    p.Color = 0x123456;
    return p;
}

// Objectborders starts at 0 so the tests can see the conversions set it. Every min, max and cloud
// coordinate is distinct (1..3, 11..13, 21..23, 31..33), so each reordered slot is traceable to
// its source.
PointListSettings sampleBlock()
{
    PointListSettings b;
    b.CentreX = 5;
    b.CentreY = 6;
    b.CentreZ = 7;
    b.Objectborders = 0;
    b.SpacingX = 2.5;
    b.SpacingY = 3.5;
    b.ReferencePlane = 1;
    b.MinX = 1;
    b.MinY = 2;
    b.MinZ = 3;
    b.MaxX = 11;
    b.MaxY = 12;
    b.MaxZ = 13;
    b.CloudMinPoint = MakeObjectPoint(0, 21, 22, 23);
    b.CloudMaxPoint = MakeObjectPoint(0, 31, 32, 33);
    return b;
}

}  // namespace

TEST(PlaneViews, AxesAreOrderedByPlaneAndUnknownPlanesLeaveTheOutput)
{
    struct Case {
        int plane;
        Vector3 ordered;
        Vector3 planePoint;  // PlanePointTo3D of (4, 5)
    };
    // Planes 3 and 7 are unknown, so the -9 sentinel written before each call must come back
    // untouched from both functions.
    const Case cases[] = {
        {0, {1, 2, 3}, {4, 5, 0}},
        {1, {1, 3, 2}, {4, 0, 5}},
        {2, {2, 3, 1}, {0, 4, 5}},
        {3, {-9, -9, -9}, {-9, -9, -9}},
        {7, {-9, -9, -9}, {-9, -9, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        Vector3 out{-9, -9, -9};
        OrderAxesByPlane({1, 2, 3}, c.plane, out);
        expectVector(out, c.ordered.X, c.ordered.Y, c.ordered.Z);
        out = {-9, -9, -9};
        PlanePointTo3D({4, 5}, c.plane, out);
        expectVector(out, c.planePoint.X, c.planePoint.Y, c.planePoint.Z);
    }
}

// Plane 3 maps (u, v) through the element: Centre + u*column0 + v*column1. With u=2, v=3 that is
// (10, 20+2, 30+3) = (10, 22, 33).
TEST(PlaneViews, ElementPlaneMapsThroughRotationAndCentre)
{
    ElementAdjustedPar element;
    SetObjectPoint(0, element.Centre, 10.0, 20.0, 30.0);
    // Plane axes u -> object Y, v -> object Z (columns of the rotation).
    element.RotationMatrix = Matrix3x3{{0, 0, 1, 1, 0, 0, 0, 1, 0}};
    Vector3 out;
    OrderAxesByPlaneOrElement({2, 3, 99}, 3, element, out);
    expectVector(out, 10.0, 22.0, 33.0);  // the third component plays no part

    // Planes 0..2 still use the fixed axis order, even when an element is given.
    OrderAxesByPlaneOrElement({1, 2, 3}, 2, element, out);
    expectVector(out, 2, 3, 1);
    out = {-9, -9, -9};
    // Plane 4 is neither a fixed plane nor the element plane, so the output keeps its sentinel.
    OrderAxesByPlaneOrElement({1, 2, 3}, 4, element, out);
    expectVector(out, -9, -9, -9);
}

TEST(PlaneViews, ObjectPointToPlaneKeepsTheRecordAndSetsTheHeight)
{
    struct Case {
        int plane;
        Vector3 expected;
    };
    // For planes 0..2 the two plane axes go into X and Y, and the height argument (9) replaces Z.
    // Any other plane copies the record unchanged.
    const Case cases[] = {
        {0, {1, 2, 9}},
        {1, {1, 3, 9}},
        {2, {2, 3, 9}},
        {3, {1, 2, 3}},  // plain copy
        {200, {1, 2, 3}},
    };
    const ObjectPointRecord p = samplePoint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        ObjectPointRecord out;
        ObjectPointToPlane(p, c.plane, out, 9.0);
        EXPECT_DOUBLE_EQ(out.X, c.expected.X);
        EXPECT_DOUBLE_EQ(out.Y, c.expected.Y);
        EXPECT_DOUBLE_EQ(out.Z, c.expected.Z);
        // Number, code, colour and standard deviations must carry over in every case, including
        // the plain-copy ones.
        EXPECT_EQ(out.PointNumber, 42);
        EXPECT_EQ(out.PointCode, 7);
        EXPECT_EQ(out.Color, 0x123456u);
        EXPECT_DOUBLE_EQ(out.SX, 0.1);
        EXPECT_DOUBLE_EQ(out.SY, 0.2);
        EXPECT_DOUBLE_EQ(out.SZ, 0.3);
    }
}

TEST(PlaneViews, ObjectPointToPlanePointSetsOnlyTheTwoCoordinates)
{
    struct Case {
        int plane;
        double x, y;
    };
    // Plane 3 projects like plane 0. Plane 4 writes nothing, so the preset (-1, -2) remains.
    const Case cases[] = {{0, 1, 2}, {1, 1, 3}, {2, 2, 3}, {3, 1, 2}, {4, -1, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        ImagePointRecord out;
        // The other fields are preset to show that only X and Y are written.
        SetImagePoint(5, 6, out, -1.0, -2.0);
        out.SX = 0.5;
        out.ImageNumber = 8;
        ObjectPointToPlanePoint(samplePoint(), c.plane, out);
        EXPECT_DOUBLE_EQ(out.X, c.x);
        EXPECT_DOUBLE_EQ(out.Y, c.y);
        EXPECT_EQ(out.PointNumber, 5);
        EXPECT_EQ(out.PointCode, 6);
        EXPECT_EQ(out.ImageNumber, 8);
        EXPECT_DOUBLE_EQ(out.SX, 0.5);
    }
}

TEST(PlaneViews, SettingsBlockIsReorderedIntoThePlaneAndBack)
{
    const PointListSettings block = sampleBlock();
    struct Case {
        int plane;
        double minX, minY, maxX, maxY;                // in plane order
        double cloudMinX, cloudMinY, cloudMaxX, cloudMaxY;  // the cloud's extent, in plane order too
    };
    const Case cases[] = {{0, 1, 2, 11, 12, 21, 22, 31, 32},
                          {1, 1, 3, 11, 13, 21, 23, 31, 33},
                          {2, 2, 3, 12, 13, 22, 23, 32, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        PointListSettings inPlane;
        PointListSettingsToPlane(block, c.plane, inPlane);
        // The block is marked valid even though the source's Objectborders was 0.
        EXPECT_EQ(inPlane.Objectborders, 1);
        EXPECT_DOUBLE_EQ(inPlane.MinX, c.minX);
        EXPECT_DOUBLE_EQ(inPlane.MinY, c.minY);
        EXPECT_DOUBLE_EQ(inPlane.MaxX, c.maxX);
        EXPECT_DOUBLE_EQ(inPlane.MaxY, c.maxY);
        // Only the two plane axes are reordered into the X and Y slots. For plane 2, MinZ stays 3
        // rather than receiving a moved value.
        EXPECT_DOUBLE_EQ(inPlane.MinZ, 3);  // Z slots keep their values
        EXPECT_DOUBLE_EQ(inPlane.MaxZ, 13);
        EXPECT_DOUBLE_EQ(inPlane.SpacingX, 2.5);
        EXPECT_DOUBLE_EQ(inPlane.CentreY, 6);
        EXPECT_DOUBLE_EQ(inPlane.CloudMinPoint.X, c.cloudMinX);
        EXPECT_DOUBLE_EQ(inPlane.CloudMinPoint.Y, c.cloudMinY);
        EXPECT_DOUBLE_EQ(inPlane.CloudMaxPoint.X, c.cloudMaxX);
        EXPECT_DOUBLE_EQ(inPlane.CloudMaxPoint.Y, c.cloudMaxY);
        EXPECT_DOUBLE_EQ(inPlane.CloudMinPoint.Z, 23);
        EXPECT_DOUBLE_EQ(inPlane.CloudMaxPoint.Z, 33);

        // Back to object order: the plane's two axes return to their slots; the cloud's extent
        // stays as it was in plane order.
        PointListSettings back;
        // Here the cloud points are not converted back, so their X and Y stay in plane order (for
        // plane 1, CloudMaxPoint.Y stays 33).
        PointListSettingsFromPlane(inPlane, c.plane, back);
        EXPECT_EQ(back.Objectborders, 1);
        EXPECT_DOUBLE_EQ(back.CloudMinPoint.X, c.cloudMinX);
        EXPECT_DOUBLE_EQ(back.CloudMaxPoint.Y, c.cloudMaxY);
        const double axes[2][2] = {{c.minX, c.maxX}, {c.minY, c.maxY}};
        // Plane 2 starts at Y (index 1), the others at X. Plane 0 ends at Y, the others at Z, e.g.
        // plane 1 maps back to slots 0 and 2.
        const int firstAxis = c.plane == 2 ? 1 : 0;           // X or Y
        const int secondAxis = c.plane == 0 ? 1 : 2;          // Y or Z
        const double mins[3] = {back.MinX, back.MinY, back.MinZ};
        const double maxs[3] = {back.MaxX, back.MaxY, back.MaxZ};
        EXPECT_DOUBLE_EQ(mins[firstAxis], axes[0][0]);
        EXPECT_DOUBLE_EQ(maxs[firstAxis], axes[0][1]);
        EXPECT_DOUBLE_EQ(mins[secondAxis], axes[1][0]);
        EXPECT_DOUBLE_EQ(maxs[secondAxis], axes[1][1]);
    }
}

TEST(PlaneViews, SettingsBlockOfAnUnknownPlaneIsMarkedInvalid)
{
    PointListSettings block = sampleBlock();
    block.Objectborders = 1;
    // For an unknown plane, both directions still copy the values but set Objectborders to 0, even
    // when the input had 1.
    for (int plane : {3, 5}) {
        PointListSettings out;
        PointListSettingsToPlane(block, plane, out);
        EXPECT_EQ(out.Objectborders, 0);
        EXPECT_DOUBLE_EQ(out.MinX, 1);
        EXPECT_DOUBLE_EQ(out.MaxY, 12);
        PointListSettingsFromPlane(block, plane, out);
        EXPECT_EQ(out.Objectborders, 0);
        EXPECT_DOUBLE_EQ(out.MinZ, 3);
    }
}

// PointListSettingsOf derives the extent from the source's points: Y spans -2..2 and Z spans 3..8.
// CentreX is 3, midway between X 1 and 5. SpacingX and ReferencePlane are copied as set.
TEST(PlaneViews, SettingsBlockTravelsBetweenPointLists)
{
    TCoordinateListXYZ source;
    ObjectPointRecord p;
    SetObjectPoint(1, p, 1, 2, 3);
    AddPointXYZ(source, p);
    SetObjectPoint(2, p, 5, -2, 8);
    AddPointXYZ(source, p);
    source.SpacingX = 4.0;
    source.ReferencePlane = 2;

    TCoordinateListXYZ target;
    AddPointXYZ(target, p);
    target.Selected = 0;
    // Applying the block changes the target's settings fields only, never its points or Selected
    // flag.
    SetPointListSettings(target, PointListSettingsOf(source));
    EXPECT_EQ(target.Count, 1);  // the points are not part of the block
    EXPECT_EQ(target.Selected, 0);
    EXPECT_EQ(target.Objectborders, 1);
    EXPECT_DOUBLE_EQ(target.MinY, -2);
    EXPECT_DOUBLE_EQ(target.MaxZ, 8);
    EXPECT_DOUBLE_EQ(target.CentreX, 3);
    EXPECT_DOUBLE_EQ(target.SpacingX, 4.0);
    EXPECT_EQ(target.ReferencePlane, 2);
}

TEST(PlaneViews, FloatingMarkColoursFollowTheModesLowBits)
{
    // Resets first because the test writes the global LayoutSettings, and resets again at the end
    // so later tests start clean.
    ResetSettings();
    LayoutSettings.CursorSymbol.Color = 0x00345678;
    struct Case {
        uint8_t mode;
        TColor left, right;
    };
    // Modes 0..4 pick fixed pairs. Mode 4 takes the cursor symbol's colour for both sides.
    const Case cases[] = {
        {0, 0xFFFFFF, 0xFFFFFF},
        {1, 0x000000, 0x000000},
        {2, 0x0000FF, 0x00FF00},     // red, green
        {0x82, 0x0000FF, 0x00FF00},  // the high bit plays no part
        {3, 0xFFFF00, 0xFF00FF},     // cyan, magenta
        {4, 0x345678, 0x345678},
        {9, 0xABCDEF, 0x123456},     // unknown scheme: colours kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TFloatingMark mark;
        mark.MarkColor1 = 0xABCDEF;
        mark.MarkColor2 = 0x123456;
        SetFloatingMarkColor(mark, c.mode);
        // The mode is stored as passed, high bit included, even though only its low bits choose
        // the colours.
        EXPECT_EQ(mark.MarkColorMode, c.mode);
        EXPECT_EQ(mark.MarkColor1, c.left);
        EXPECT_EQ(mark.MarkColor2, c.right);
    }
    ResetSettings();
}
