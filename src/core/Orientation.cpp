/*
 * Resets exterior orientations and 2D and 3D transformation blocks to starting values.
 */
#include "Orientation.h"

void InitExteriorOrientation(ExteriorOrientation& exterior)
{
    InitTransform2D(exterior.ProjectivePar, 1.0, 1.0);
    exterior.MeanScale = 1.0;
    exterior.X0 = exterior.Y0 = exterior.Z0 = 0.0;
    exterior.Omega = exterior.Phi = exterior.Kappa = 0.0;
    exterior.RotationOrder = 0;
    exterior.CoordSystem = 2;
    exterior.ReferencePlane = 3;
    Matrix33Identity(exterior.RotationMatrix);
}

void InitTransform2D(TransParameterSet& block, double a1, double b2)
{
    block.fill(0.0);
    // Index 1 is a1 and index 5 is b2; with both set to 1.0 the block equals ProjectivePar's
    // identity default.
    block[1] = a1;
    block[5] = b2;
}

void InitTransform3D(Transformation3D& transformation)
{
    // Assigning a fresh record restores every member initialiser.
    transformation = Transformation3D{};
}

void FillTransform3D(ExteriorOrientation& exterior, double value)
{
    exterior.MeanScale = 1.0;
    exterior.X0 = exterior.Y0 = exterior.Z0 = value;
    exterior.Omega = exterior.Phi = exterior.Kappa = value;
}
