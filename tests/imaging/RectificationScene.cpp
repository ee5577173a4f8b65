/*
 * Renders synthetic oblique photographs of the checkerboard and supplies the helpers that measure
 * it again. BoardCamera builds the orientation of one of three stations. PhotographBoard sends
 * each pixel corner through GroundAt (pixel to image coordinates, distortion removed, ray cut with
 * the plane or the surface), then averages 4 x 4 bilinearly interpolated samples of BoardValue per
 * pixel. BoardControlPoints projects the inner corners into an image for plane fits. MeasureCorner
 * finds a corner in a rectified picture by averaging the mid-grey crossings that Crossing locates.
 */
#include "RectificationScene.h"

#include "CameraModel.h"
#include "PixelAccess.h"
#include "Rotations.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"

#include <cmath>

namespace scene {

namespace {

// With kPixel of 0.04 mm these 900 x 600 pixels make a 36 x 24 mm format.
constexpr int kWidth = 900;
constexpr int kHeight = 600;
constexpr double kPixel = 0.04;  // mm
// Sixteen samples per pixel, averaged, so pixels cut by an edge get intermediate greys.
constexpr int kSamples = 4;      // per pixel and axis

// Valid stations are 0, 1 and 2 only, since the station table has three entries.
ImageParameterSet BoardCamera(int station)
{
    ImageParameterSet S;
    // Starts from the synthetic close-range camera, then replaces its pixel size and count with
    // this scene's.
    S.Interior = SyntheticInterior(SyntheticCameraKind::CloseRange, CalibrationDefault);
    S.Interior.Px = S.Interior.Py = kPixel;
    S.Interior.Sx = kWidth;
    S.Interior.Sy = kHeight;
    // The same pixel transformation is stored on the set and in the interior, so both agree on the
    // reduced format.
    SetImageToPixelTransform(kWidth, kHeight, S.ImageToPixel, kPixel, kPixel);
    S.Interior.ImageToPixelPar = S.ImageToPixel;
    ExteriorOrientation& E = S.Exterior;
    InitExteriorOrientation(E);
    E.CoordSystem = 2;
    // Oblique views from the front, the front left and the front right, each turned a little.
    const Vector3 stations[3] = {{0.6, -0.9, 1.4}, {-0.5, -0.6, 1.5}, {1.7, -0.7, 1.3}};
    // The aim point is the board's centre: 12 x 0.1 by 9 x 0.1 gives (0.6, 0.45).
    const Vector3 target{0.6, 0.45, 0.0};
    Matrix3x3 R;
    LookAtOrientation(stations[station], target, E.Omega, E.Phi, E.Kappa, R);
    // The added turn is 0.08, 0.16 or 0.24 for stations 0 to 2.
    E.Kappa += 0.08 * (station + 1);
    E.X0 = stations[station].X;
    E.Y0 = stations[station].Y;
    E.Z0 = stations[station].Z;
    // Rebuilt after the Kappa change so the matrix matches the stored angles; the R from
    // LookAtOrientation no longer does.
    RotationMatrix(E.RotationMatrix, 0, E.Omega, E.Phi, E.Kappa);
    S.SavedExterior = E;
    return S;
}

// Ground position seen at a pixel position: pixel -> image coordinates -> distortion removed -> ray.
Vector2 GroundAt(const ImageParameterSet& S, InteriorOrientation& io, double column, double row,
                 const Surface& surface)
{
    // Steps: pixel to measured image coordinates through the inverse pixel transformation, then
    // the distortion terms of kFlags removed, then the ray cut at height h.
    ImagePointRecord pixel, measured, ideal;
    pixel.X = column;
    pixel.Y = row;
    TransformPointAffineInverse(pixel, measured, S.ImageToPixel);
    CorrectDistortion(measured, ideal, io, kFlags);
    ObjectPointRecord Q;
    double h = 0.0;
    ImageRayAtHeight(ideal, S, Q, h);
    if (surface) {
        // The height where the ray meets the surface: secant steps on surface(ray(h)) - h.
        double h0 = 0.0, g0 = surface(Q.X, Q.Y);
        double h1 = g0;
        for (int pass = 0; pass < 40; ++pass) {
            ImageRayAtHeight(ideal, S, Q, h1);
            const double g1 = surface(Q.X, Q.Y) - h1;
            // Stops when the residual is below 1e-9 or stops changing, where the secant step would
            // divide by zero. For a flat surface of 0.2: h1 = 0.2, the residual is 0 and Q stays
            // at height 0.2.
            if (std::abs(g1) < 1e-9 || g1 == g0)
                break;
            const double h2 = h1 - g1 * (h1 - h0) / (g1 - g0);
            h0 = h1;
            g0 = g1;
            h1 = h2;
        }
    }
    return {Q.X, Q.Y};
}

// Returns the sub-pixel position along a row (alongRow, line is the row) or a column nearest to
// expected where the grey passes mid-grey; found is false and 0 is returned when no crossing lies
// within 8 pixels.
double Crossing(const TmcmImage& picture, bool alongRow, int line, double expected, bool& found)
{
    // Halfway between the board's two greys: (30 + 220) / 2 = 125.
    const double mid = 0.5 * (kDark + kBright);
    const int limit = alongRow ? picture.Width() : picture.Height();
    const auto value = [&](int k) {
        return double(alongRow ? picture.ScanLine(line)[k] : picture.ScanLine(k)[line]);
    };
    double best = 0.0, bestDistance = 1e30;
    found = false;
    for (int k = int(expected) - 8; k <= int(expected) + 8; ++k) {
        // Needs both k and k + 1 inside the line; the line index itself is checked by the caller.
        if (k < 0 || k + 1 >= limit)
            continue;
        const double a = value(k), b = value(k + 1);
        // Skips pairs on the same side of mid-grey; a pixel exactly at mid-grey gives a product of
        // 0 and is kept.
        if (a == b || (a - mid) * (b - mid) > 0.0)
            continue;
        // Linear interpolation between the pair: a = 30 at k = 100 and b = 220 give 100 + 95 / 190
        // = 100.5.
        const double position = k + (mid - a) / (b - a);
        if (std::abs(position - expected) < bestDistance) {
            best = position;
            bestDistance = std::abs(position - expected);
            found = true;
        }
    }
    return best;
}

}  // namespace

int BoardValue(double X, double Y)
{
    if (X < 0 || Y < 0 || X >= kSquare * kSquaresX || Y >= kSquare * kSquaresY)
        return 120;
    // Square (0, 0) is dark; colours alternate with i + j.
    const int i = int(std::floor(X / kSquare)), j = int(std::floor(Y / kSquare));
    return (i + j) % 2 == 0 ? kDark : kBright;
}

std::unique_ptr<TImageRecord> PhotographBoard(int station, const Surface& surface)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = station + 1;
    image->Orientation = BoardCamera(station);
    const ImageParameterSet& S = image->Orientation;
    InteriorOrientation io = S.Interior;

    // Ground positions of the pixel corners; inside a pixel they are interpolated bilinearly.
    const int cw = kWidth + 1, ch = kHeight + 1;
    // A (901 x 601) grid of corners: neighbouring pixels share corners, so each ray is traced
    // once. Corner (c - 0.5, r - 0.5) puts pixel centres on integer positions.
    std::vector<Vector2> corners(size_t(cw) * ch);
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c)
            corners[size_t(r) * cw + c] = GroundAt(S, io, c - 0.5, r - 0.5, surface);

    image->Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_GREY8);
    for (int r = 0; r < kHeight; ++r) {
        std::uint8_t* line = image->Picture->ScanLine(r);
        for (int c = 0; c < kWidth; ++c) {
            const Vector2& p00 = corners[size_t(r) * cw + c];
            const Vector2& p10 = corners[size_t(r) * cw + c + 1];
            const Vector2& p01 = corners[size_t(r + 1) * cw + c];
            const Vector2& p11 = corners[size_t(r + 1) * cw + c + 1];
            int sum = 0;
            for (int a = 0; a < kSamples; ++a)
                for (int b = 0; b < kSamples; ++b) {
                    // Sample fractions 0.125, 0.375, 0.625 and 0.875 along each axis of the pixel
                    // quad.
                    const double fx = (b + 0.5) / kSamples, fy = (a + 0.5) / kSamples;
                    const double X = (1 - fy) * ((1 - fx) * p00.X + fx * p10.X) + fy * ((1 - fx) * p01.X + fx * p11.X);
                    const double Y = (1 - fy) * ((1 - fx) * p00.Y + fx * p10.Y) + fy * ((1 - fx) * p01.Y + fx * p11.Y);
                    sum += BoardValue(X, Y);
                }
            // A pixel half dark and half bright gives (8 x 30 + 8 x 220) / 16 = 125.
            line[c] = std::uint8_t(RoundPixel(double(sum) / (kSamples * kSamples)));
        }
    }
    return image;
}

void BoardControlPoints(const TImageRecord& image, XYcoordinates& imagePoints, XYcoordinates& planePoints)
{
    imagePoints.clear();
    planePoints.clear();
    int number = 1;
    for (int j = 1; j < kSquaresY; ++j)
        for (int i = 1; i < kSquaresX; ++i, ++number) {
            ObjectPointRecord P;
            P.PointNumber = number;
            P.X = i * kSquare;
            P.Y = j * kSquare;
            ImagePointRecord x;
            // A corner that does not project is left out of both lists, which keeps them paired by
            // index.
            if (!ObjectToImage(P, image.Orientation, x))
                continue;
            ImagePointRecord plane;
            plane.PointNumber = number;
            plane.X = P.X;
            plane.Y = P.Y;
            imagePoints.push_back(x);
            planePoints.push_back(plane);
        }
}

bool MeasureCorner(const TmcmImage& picture, double u0, double v0, double step, double X, double Y, double& column,
                   double& row)
{
    // Expected column and row in the picture: X = 0.1 with u0 = 0.05 and step 0.002 gives c0 = 25.
    const double c0 = (X - u0) / step, r0 = (Y - v0) / step;
    // Profiles 8 to 18 pixels away from the corner on both sides, where the other edge is far.
    double sumColumn = 0.0, sumRow = 0.0;
    int n = 0;
    for (int d = 8; d <= 18; d += 2)
        for (int side : {-1, 1}) {
            bool foundColumn = false, foundRow = false;
            const int rowLine = int(std::lround(r0)) + side * d;
            const int columnLine = int(std::lround(c0)) + side * d;
            // Any profile outside the picture fails the whole measurement, leaving column and row
            // unchanged.
            if (rowLine < 0 || rowLine >= picture.Height() || columnLine < 0 || columnLine >= picture.Width())
                return false;
            // A row profile crosses the vertical edge and gives the column; a column profile
            // crosses the horizontal edge and gives the row.
            sumColumn += Crossing(picture, true, rowLine, c0, foundColumn);
            sumRow += Crossing(picture, false, columnLine, r0, foundRow);
            if (!foundColumn || !foundRow)
                return false;
            ++n;
        }
    // n is 12: six distances (8 to 18 in steps of 2) on two sides.
    column = sumColumn / n;
    row = sumRow / n;
    return true;
}

}  // namespace scene
