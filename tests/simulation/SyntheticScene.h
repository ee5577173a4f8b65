#pragma once
// Small scenes of the simulation tests: a metric camera looking down on the plane Z = 0 and a
// textured rectangle on that plane.

#include "Bodies.h"
#include "ImageRecord.h"
#include "Orientation.h"
#include "Rotations.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <cstdint>

namespace synthscene {

// A metric camera: principal distance c, square pixels of the size, the format of columns x rows
// pixels centred, y up; X0, Y0, Z0 and angles as given. Shared with the rendering benchmark.
inline ImageParameterSet MetricCamera(double c, double pixel, int columns, int rows, double X0, double Y0, double Z0,
                                      double omega, double phi, double kappa)
{
    ImageParameterSet S;
    InteriorOrientation& io = S.Interior;
    io.Ck = -c;
    io.Sx = columns;
    io.Sy = rows;
    io.Px = io.Py = pixel;
    io.FormatWidth = columns * pixel;
    io.FormatHeight = rows * pixel;
    io.FormatXmin = -io.FormatWidth / 2;
    io.FormatXmax = io.FormatWidth / 2;
    io.FormatYmin = -io.FormatHeight / 2;
    io.FormatYmax = io.FormatHeight / 2;
    SetImageToPixelTransform(columns, rows, S.ImageToPixel, pixel, pixel);
    ExteriorOrientation& e = S.Exterior;
    e.X0 = X0;
    e.Y0 = Y0;
    e.Z0 = Z0;
    e.Omega = omega;
    e.Phi = phi;
    e.Kappa = kappa;
    RotationMatrix(e.RotationMatrix, 0, omega, phi, kappa);
    return S;
}

// c = 50 mm, a 36 x 24 mm format of 360 x 240 pixels, centred, y up; X0, Y0, Z0 and angles as given.
inline ImageParameterSet Camera(double X0, double Y0, double Z0, double omega = 0, double phi = 0, double kappa = 0,
                                int columns = 360, int rows = 240)
{
    return MetricCamera(50.0, 0.1, columns, rows, X0, Y0, Z0, omega, phi, kappa);
}

// Two triangles covering [x0, x1] x [y0, y1] at height z.
inline void AddRectangle(TriangleData& mesh, double x0, double y0, double x1, double y1, double z)
{
    TriangleRecord a, b;
    a.Vertices = {Vector3{x0, y0, z}, Vector3{x1, y0, z}, Vector3{x1, y1, z}};
    b.Vertices = {Vector3{x0, y0, z}, Vector3{x1, y1, z}, Vector3{x0, y1, z}};
    a.Normal = b.Normal = Vector3{0, 0, 1};
    mesh.Triangles.push_back(a);
    mesh.Triangles.push_back(b);
    mesh.TriangleCount = int(mesh.Triangles.size());
}

// A colour picture whose red byte is its column and green byte its row (modulo 256), blue 77.
inline TmcmImage CoordinatePicture(int width, int height)
{
    TmcmImage picture(width, height, IF_RGB24);
    for (int y = 0; y < height; ++y) {
        uint8_t* line = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = 77;
            line[3 * x + 1] = uint8_t(y & 0xFF);
            line[3 * x + 2] = uint8_t(x & 0xFF);
        }
    }
    return picture;
}

}  // namespace synthscene
