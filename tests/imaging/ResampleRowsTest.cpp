#include <gtest/gtest.h>

#include "CameraModel.h"
#include "CameraRecord.h"
#include "ImagePoints.h"
#include "ImageTransformation.h"
#include "ResampleRows.h"
#include "Transform2D.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool rowsSameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

TransParameterSet rowsBlock(double a0, double a1, double a2, double b0, double b1, double b2, double c1, double c2)
{
    TransParameterSet T{};
    SetTransform2D(T, a0, a1, a2, b0, b1, b2, c1, c2);
    return T;
}

}  // namespace

TEST(ResampleRows, ChunkChainGivesThePerPointPositionsBitForBit)
{
    // The chain of the image transformation (and, without its inverse step, of image to image and
    // the distortion-free copy): the columns of a row, the plane mapping (projective, affine, the
    // six-term polynomial), image coordinates from the pixel block, the distortion, the pixel
    // position; against the per-point functions on the same columns, the doubles bit for bit and the
    // columns the mapping misses the same. Rows include one where a denominator vanishes on a column
    // (X = 10 is met exactly), one past the denominator's root, a NaN row; chunks of every length
    // class and a later chunk of the row.
    ImageTransState polynomial;
    polynomial.Kind = itPolynomial;
    polynomial.B = {0.5, 0.8, 0.1, 0.004, -0.002, 0.001};
    polynomial.C = {-1.0, 0.05, 0.9, -0.001, 0.003, 0.002};
    const struct {
        const char* name;
        TransParameterSet block;
        bool quadratic;
    } mappings[] = {
        {"identity", rowsBlock(0, 1, 0, 0, 0, 1, 0, 0), false},
        {"rotation with scale", rowsBlock(0, 0.7 / 1.3, 0.3 / 1.3, 0, -0.3 / 1.3, 0.7 / 1.3, 0, 0), false},
        {"projective, zero denominator at X = 10", rowsBlock(1.5, 0.9, 0.05, -2.0, -0.03, 1.1, -0.1, 0), false},
        {"projective, both terms", rowsBlock(1.5, 0.9, 0.05, -2.0, -0.03, 1.1, -0.01, 0.004), false},
        {"polynomial", {}, true},
    };
    TransParameterSet pixelCamera{}, pixelFlipped{};
    SetImageToPixelTransform(37, 23, pixelCamera, 0.0044, 0.0044);
    SetImageToPixelTransform(1, 1, pixelFlipped, 1.0, 1.0);
    const struct {
        const char* name;
        TransParameterSet toPixel;
    } pixels[] = {{"camera", pixelCamera},
                  {"unit", pixelFlipped},
                  {"sheared", rowsBlock(10.5, 0.9, 0.2, 7.0, -0.15, -1.1, 0, 0)},
                  {"singular", rowsBlock(3, 1, 2, 4, 2, 4, 0, 0)}};
    InteriorOrientation camera;
    InitInteriorOrientation(camera);
    camera.Xh = 0.013;
    camera.Yh = -0.021;
    camera.A1 = 2e-4;
    camera.B1 = 3e-6;
    camera.C1 = 1e-5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double rows[] = {-3.25, 0.0, 4.75, 1000.0, nan};
    for (const auto& m : mappings)
        for (const auto& p : pixels)
            for (const uint16_t flags : {uint16_t(0), DistortionAll})
                for (const double y : rows)
                    for (const int c0 : {0, 250})
                        for (const int n : {1, 3, 4, 7, kResampleRowChunk}) {
                            const double x0 = -5.0, dx = 0.5;
                            ResampleChunk c;
                            ResampleChunkColumns(c, c0, n, x0, dx, y);
                            if (m.quadratic)
                                ResampleChunkQuadratic(c, n, polynomial.B, polynomial.C);
                            else
                                ResampleChunkProjective(c, n, m.block);
                            ResampleChunkAffineInverse(c, n, p.toPixel);
                            ApplyDistortionXY(c.X, c.Y, n, camera, flags);
                            ResampleChunkAffine(c, n, p.toPixel);
                            for (int k = 0; k < n; ++k) {
                                const double X = x0 + (c0 + k) * dx;
                                ImagePointRecord plane, image, distorted, pixel;
                                bool mapped = m.quadratic
                                                  ? ImageTransSourcePosition(polynomial, m.block, X, y, plane.X, plane.Y)
                                                  : ProjectiveTransformXY(plane.X, plane.Y, m.block, X, y);
                                mapped = mapped && AffineInversePoint(plane, p.toPixel, image);
                                InteriorOrientation io = camera;
                                ApplyDistortion(image, distorted, io, flags);
                                AffineTransformPoint(distorted, p.toPixel, pixel);
                                const auto where = [&] {
                                    return std::string(m.name) + ", " + p.name + ", flags " + std::to_string(flags)
                                           + ", row " + std::to_string(y) + ", column " + std::to_string(c0 + k)
                                           + " of " + std::to_string(n);
                                };
                                ASSERT_EQ(c.Mapped[k], mapped ? -1 : 0) << where();
                                if (mapped)
                                    ASSERT_TRUE(rowsSameDouble(c.X[k], pixel.X) && rowsSameDouble(c.Y[k], pixel.Y))
                                        << where() << ": " << c.X[k] << ", " << c.Y[k] << " against " << pixel.X
                                        << ", " << pixel.Y;
                            }
                        }
}
