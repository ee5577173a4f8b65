/*
 * Colours point-cloud points from oriented images in two steps. ComputeCloudColors turns each
 * point in use into an object point and lets ChooseCloudColorImage pick an image and pixel
 * position. It samples that picture bilinearly into a TCloudColoring, whose vectors follow the
 * cloud's point order. ApplyCloudColors later copies the found colours into the cloud and marks it
 * modified.
 */
#include "ColorPointClouds.h"

#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "Transform2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A one-pixel margin ensures that every bilinear neighbour of the position lies in the picture.
bool colorCloudInsidePicture(const TmcmImage& picture, double column, double row)
{
    return column >= 1.0 && column <= picture.Width() - 2.0 && row >= 1.0 && row <= picture.Height() - 2.0;
}

// RGB pixels come out with red in the low byte and blue in bits 16..23.
TColor colorCloudSample(const TmcmImage& picture, double column, double row)
{
    if (picture.ImageFormat() == IF_RGB24) {
        std::uint8_t bgr[3];
        InterpolateBgrBilinear(picture, column, row, bgr);
        return TColor(bgr[2]) | (TColor(bgr[1]) << 8) | (TColor(bgr[0]) << 16);
    }
    // Grey and palette pictures give grey; the palette is not looked up.
    std::uint8_t grey = 0;
    return InterpolateGreyBilinear(picture, column, row, grey);
}

}  // namespace

// q, the ideal image point, measures the distance from the image origin, and the projected pixel
// gives the position. column and row follow the nearest image during the loop and are replaced by
// the nearest holding image when there is one. They stay unchanged when -1 is returned. For
// example, if image 0 is nearest but its pixel lies outside, while image 2 holds the point, the
// result is 2.
int ChooseCloudColorImage(const std::vector<const TImageRecord*>& images, const ObjectPointRecord& point,
                          double& column, double& row)
{
    int chosen = -1, held = -1;
    double best = 1e30, bestHeld = 1e30;
    double heldColumn = 0.0, heldRow = 0.0;
    for (size_t k = 0; k < images.size(); ++k) {
        const TImageRecord* image = images[k];
        if (image == nullptr || image->Picture == nullptr || image->Picture->IsEmpty()) continue;
        ImagePointRecord q;
        if (!ObjectToImage(point, image->Orientation, q)) continue;
        // The ideal point's pixel lacked the principal point and the distortion: colours came from pixels off.
        ImagePointRecord measured, pixel;
        ProjectObjectPoint(*image, point, measured, true, pixel);
        const double distance = std::sqrt(q.X * q.X + q.Y * q.Y);
        if (distance < best) {
            best = distance;
            chosen = int(k);
            column = pixel.X;
            row = pixel.Y;
        }
        // Choosing by distance alone painted points black that the nearest picture misses and another holds.
        if (colorCloudInsidePicture(*image->Picture, pixel.X, pixel.Y) && distance < bestHeld) {
            bestHeld = distance;
            held = int(k);
            heldColumn = pixel.X;
            heldRow = pixel.Y;
        }
    }
    if (held >= 0) {
        column = heldColumn;
        row = heldRow;
        return held;
    }
    return chosen;
}

bool ComputeCloudColors(const TPointCloud& cloud, const std::vector<const TImageRecord*>& images,
                        TCloudColoring& coloring, const std::function<bool(int)>& progress)
{
    const int n = CloudPointsInUse(cloud);
    coloring.Colors.assign(size_t(n), 0);
    coloring.Found.assign(size_t(n), 0);
    coloring.FoundCount = 0;
    for (int i = 0; i < n; ++i) {
        const PointCloudPoint& c = cloud.CloudPoints[size_t(i)];
        ObjectPointRecord p;
        p.X = c.X;
        p.Y = c.Y;
        p.Z = c.Z;
        double column = 0.0, row = 0.0;
        const int k = ChooseCloudColorImage(images, p, column, row);
        if (k < 0) continue;  // no colour, no progress step
        const TmcmImage& picture = *images[size_t(k)]->Picture;
        // In the fallback case the chosen picture does not hold the pixel, so the point counts as
        // found but gets colour 0.
        coloring.Colors[size_t(i)] = colorCloudInsidePicture(picture, column, row) ? colorCloudSample(picture, column, row) : 0;
        coloring.Found[size_t(i)] = 1;
        ++coloring.FoundCount;
        // A false answer stops with Colors and Found filled only up to this point.
        if (progress && i % 100 == 0 && !progress(int(std::lround(100.0 * i / n)))) return false;
    }
    return true;
}

// Runs over the shorter of Found and the points in use, and skips unchanged colours so they are
// not counted.
int ApplyCloudColors(const TCloudColoring& coloring, TPointCloud& cloud)
{
    const size_t n = std::min(coloring.Found.size(), size_t(CloudPointsInUse(cloud)));
    int changed = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!coloring.Found[i] || cloud.CloudPoints[i].Color == coloring.Colors[i]) continue;
        cloud.CloudPoints[i].Color = coloring.Colors[i];
        ++changed;
    }
    if (changed > 0) cloud.CloudModified = 1;
    return changed;
}
