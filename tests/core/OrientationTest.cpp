/*
 * Checks the defaults and reset helpers of the orientation records: a new exterior orientation and
 * image parameter set, InitExteriorOrientation, and the 2D and 3D transformation initialisers.
 * identityBlock is the parameter set with ones at indexes 1 and 5 and zeros elsewhere. The tests
 * compare whole blocks against it with ==.
 */
#include <gtest/gtest.h>

#include "Orientation.h"

namespace {
bool isIdentity(const Matrix3x3& m)
{
    // Matrix3x3 is indexed from 1 to 3, and every element must equal the identity exactly, with no
    // tolerance.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (m(i, j) != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}
const TransParameterSet identityBlock{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

TEST(ExteriorOrientation, NewRecordHasTheDefaults)
{
    const ExteriorOrientation e;
    EXPECT_EQ(e.MeanScale, 1.0);
    EXPECT_TRUE(isIdentity(e.RotationMatrix));
    EXPECT_EQ(e.ProjectivePar, identityBlock);
    EXPECT_EQ(e.CoordSystem, 2);
    EXPECT_EQ(e.ReferencePlane, 3);
    const ImageParameterSet set;
    // SavedExterior reads as a default exterior, with an identity rotation, even though nothing
    // was stored in it.
    EXPECT_TRUE(isIdentity(set.SavedExterior->RotationMatrix));
    EXPECT_EQ(set.Interior.Ck, -20.0);
}

TEST(ExteriorOrientation, InitResetsAllButSecondBlockAndQuaternion)
{
    ExteriorOrientation e;
    e.MeanScale = 0.002;
    e.X0 = 1;
    e.Y0 = 2;
    e.Z0 = 3;
    e.Omega = 0.1;
    e.Phi = 0.2;
    e.Kappa = 0.3;
    e.RotationMatrix(1, 2) = 0.5;
    e.RotationOrder = 4;
    e.ProjectivePar.fill(7.0);
    e.ProjectivePar2.fill(8.0);
    e.CoordSystem = 3;
    e.ReferencePlane = 1;
    e.Quaternion = {0.1, 0.2, 0.3, 0.9};

    // Resets scale, position, angles, rotation matrix and order, the first projective block,
    // coordinate system and reference plane. ProjectivePar2 and the quaternion keep their values.
    InitExteriorOrientation(e);
    EXPECT_EQ(e.MeanScale, 1.0);
    EXPECT_EQ(e.X0 + e.Y0 + e.Z0 + e.Omega + e.Phi + e.Kappa, 0.0);
    EXPECT_TRUE(isIdentity(e.RotationMatrix));
    EXPECT_EQ(e.RotationOrder, 0);
    EXPECT_EQ(e.ProjectivePar, identityBlock);
    EXPECT_EQ(e.CoordSystem, 2);
    EXPECT_EQ(e.ReferencePlane, 3);
    TransParameterSet eights;
    eights.fill(8.0);
    EXPECT_EQ(e.ProjectivePar2, eights);
    EXPECT_EQ(e.Quaternion, (std::array<double, 4>{0.1, 0.2, 0.3, 0.9}));
}

TEST(TransformationBlocks, InitTransform2DSetsOnlyScales)
{
    TransParameterSet block;
    block.fill(3.0);
    InitTransform2D(block, 1.0, 1.0);
    EXPECT_EQ(block, identityBlock);
    // The two scales go to indexes 1 and 5, and every other value becomes zero, including the 3.0
    // left from the fill.
    InitTransform2D(block, 0.5, -0.25);
    const TransParameterSet expected{0, 0.5, 0, 0, 0, -0.25, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block, expected);
}

TEST(TransformationBlocks, Transform3DInitAndFill)
{
    Transformation3D t{2.0, 1, 2, 3, 4, 5, 6};
    InitTransform3D(t);
    EXPECT_EQ(t.Scale, 1.0);
    EXPECT_EQ(t.ShiftX + t.ShiftY + t.ShiftZ + t.Omega + t.Phi + t.Kappa, 0.0);

    ExteriorOrientation e;
    e.MeanScale = 5.0;
    e.RotationMatrix(1, 1) = 0.0;
    e.CoordSystem = 3;
    // Sets position and angles to the given value and the scale to 1; the rotation matrix and
    // coordinate system are left as they were.
    FillTransform3D(e, 0.75);
    EXPECT_EQ(e.MeanScale, 1.0);
    for (double v : {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa})
        EXPECT_EQ(v, 0.75);
    EXPECT_EQ(e.RotationMatrix(1, 1), 0.0);  // untouched
    EXPECT_EQ(e.CoordSystem, 3);
}
