/*
 * Holds inline reference routines in namespace rectref. ReferenceRectify walks the target window
 * row by row; for object-space methods it gets an object point from ReferenceObjectPoint. It then
 * projects the point into each source with ReferenceImagePoint, applies distortion and the pixel
 * transform, samples, and merges the samples through CombineReference before StoreReferencePixel
 * writes them. ReferenceRectifySingleImage does the same for one source and reads its method,
 * resampling, corrections, mirroring and background from the global FunctionSettings and
 * LayoutSettings.
 */
#pragma once
// The rectification engine's per-pixel evaluation, kept as a plain loop: every target pixel is mapped
// into each source, tested, sampled with InterpolatePixelAt and combined, one pixel after the other.
// The engine maps and samples whole rows; its pictures must equal these byte for byte. Planes 0 to 2
// (plane 3 needs the engine's own frame of the fitted plane); no output cloud.

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "Rectification.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Triangulation.h"
#include "Utilities.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rectref {

// A test case's colour combination: a ColorCombinationCode in mosaic mode, or single-image mode.
inline constexpr int kSingleImage = -1;
inline void SetCombination(RectificationParameters& p, int combination) {
    // Single-image mode stores ccFirstImage as the combination; any other value is passed through
    // as the mosaic code.
    p.Options.RectificationMode = combination == kSingleImage ? 0 : 1;
    p.Combination = std::uint8_t(combination == kSingleImage ? ccFirstImage : combination);
}

inline void StoreReferencePixel(TmcmImage& picture, int column, int row, TColor value) {
    // Only grey and RGB pictures are written; a picture in any other format is left unchanged.
    if (picture.ImageFormat() == IF_GREY8) {
        picture.ScanLine(row)[column] = std::uint8_t(value);
    } else if (picture.ImageFormat() == IF_RGB24) {
        std::uint8_t* q = picture.ScanLine(row) + 3 * column;
        // The byte at shift 16 is written first and the lowest byte last, the reverse of the
        // value's byte order.
        q[0] = std::uint8_t(value >> 16);
        q[1] = std::uint8_t(value >> 8);
        q[2] = std::uint8_t(value);
    }
}

// The object point of plane position (u, v) for codes 5 to 7; false where no image is asked or the
// mesh is not met.
inline bool ReferenceObjectPoint(const RectificationParameters& p, double u, double v, ObjectPointRecord& P) {
    // The plane's constant coordinate always comes from Area.MinZ. normal is the axis
    // perpendicular to the chosen plane and serves as the line direction for the mesh search.
    const double w = p.Area.MinZ;
    Vector3 normal;
    switch (p.Options.CoordinatePlane) {
    // Plane 0 puts (u, v) in X and Y with the constant in Z. Plane 1 puts v in Z and the constant
    // in Y. Any other plane puts u and v in Y and Z.
    case 0: P.X = u, P.Y = v, P.Z = w, normal = {0, 0, 1}; break;
    case 1: P.X = u, P.Y = w, P.Z = v, normal = {0, 1, 0}; break;
    default: P.X = w, P.Y = u, P.Z = v, normal = {1, 0, 0}; break;
    }
    if (p.Options.RectificationMethod == rmOrthophotoDTM) {
        int status = 0;
        // A nonzero status means the raster gives no height here, so this position has no object
        // point.
        const double Z = InterpolateRasterZ(*p.Dtm, P, status);
        if (status != 0) return false;
        P.Z = Z;
    } else if (p.Options.RectificationMethod == rmOrthophotoTIN) {
        const TriangleData& mesh = *p.TinGrid;
        int column = 0, row = 0;
        // The returned cell is checked against the grid sizes, so an out-of-range cell gives no
        // point rather than an out-of-bounds read.
        if (!TriangleGridCell(mesh, column, row, u, v, std::uint8_t(p.Options.CoordinatePlane)) || row < 0 ||
            size_t(row) >= mesh.TriangleGrid.size() || column < 0 ||
            size_t(column) >= mesh.TriangleGrid[size_t(row)].size())
            return false;
        const Vector3 start{P.X, P.Y, P.Z};
        // The first listed triangle that the line along the plane normal crosses inside wins, so
        // overlapping triangles are resolved by index order; invalid indices are skipped.
        for (const int index : mesh.TriangleGrid[size_t(row)][size_t(column)].Indexes) {
            if (index < 0 || size_t(index) >= mesh.Triangles.size()) continue;
            const TriangleRecord& t = mesh.Triangles[size_t(index)];
            Vector3 crossing;
            if (IntersectLinePlane(start, t.Vertices[0], normal, t.Normal, crossing) &&
                PointInTriangle3D(crossing, t.Vertices[0], t.Vertices[1], t.Vertices[2])) {
                P.X = crossing.X, P.Y = crossing.Y, P.Z = crossing.Z;
                return true;
            }
        }
        return false;
    }
    return true;
}

// Image point of plane position (u, v) in the image; false where the method gives none (the
// projective denominator vanishes, the point lies behind the camera).
inline bool ReferenceImagePoint(const RectificationParameters& p, const TImageRecord& image, double u, double v,
                                const ObjectPointRecord& P, ImagePointRecord& x) {
    const ImageParameterSet& S = image.Orientation;
    const int code = p.Options.RectificationMethod;
    // Methods numbered below rmExteriorOrientation map the plane position (u, v) directly and
    // ignore P.
    if (code < rmExteriorOrientation) {
        ImagePointRecord plane;
        plane.X = u;
        plane.Y = v;
        if (code == rmPolynomial) {
            // The polynomial yields a point for any input, so this path never reports a gap.
            PolynomialTransformPoint(plane, p.PolynomialDegree, S.PolynomialParX.get(), S.PolynomialParY.get(), x);
            return true;
        }
        return PlaneProjectiveForward(plane, x, S);
    }
    if (!ObjectToImage(P, S, x)) return false;
    const ExteriorOrientation& E = S.Exterior;
    const Matrix3x3& R = E.RotationMatrix;
    // N is the point's third coordinate in the rotated camera frame. Its sign must match Ck's,
    // otherwise the point lies behind the camera and is rejected even though ObjectToImage
    // returned a point.
    const double N = R(1, 3) * (P.X - E.X0) + R(2, 3) * (P.Y - E.Y0) + R(3, 3) * (P.Z - E.Z0);
    return N * S.Interior.Ck > 0.0;
}

// One pixel's colour from the samples of the covering images in their order.
inline TColor CombineReference(int combination, const std::vector<TColor>& samples,
                               const std::vector<double>& distances) {
    // Colours are split into per-channel lists so each rule works on red, green and blue
    // separately. A mean, median, maximum or minimum can therefore mix channels from different
    // images.
    std::vector<int> channels[3];
    for (const TColor c : samples) {
        int r, g, b;
        SplitColorRGB(c, r, g, b);
        channels[0].push_back(r);
        channels[1].push_back(g);
        channels[2].push_back(b);
    }
    const int n = int(samples.size());
    int out[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        std::vector<int>& v = channels[k];
        switch (combination) {
        case ccMean: {
            int sum = 0;
            for (const int x : v) sum += x;
            // The caller never passes an empty list, so n is at least 1. Integer division
            // truncates: samples 10 and 13 give 11.
            out[k] = sum / n;
            break;
        }
        case ccMaximum: out[k] = *std::max_element(v.begin(), v.end()); break;
        case ccMinimum: out[k] = *std::min_element(v.begin(), v.end()); break;
        case ccBestAngle: {
            // The first image with the smallest distance.
            size_t best = 0;
            for (size_t i = 1; i < v.size(); ++i)
                if (distances[i] < distances[best]) best = i;
            out[k] = v[best];
            break;
        }
        case ccMedian:
            std::sort(v.begin(), v.end());
            // With an even count the upper middle is taken: for 3, 5, 8 and 9, index 2 gives 8.
            out[k] = v[size_t(n / 2)];
            break;
        // Any code not listed above returns the first sample unchanged.
        default: return samples.front();
        }
    }
    return ComposeColor(out[0], out[1], out[2]);
}

// RectifyImages' picture, pixel by pixel (the status checks of RectifyImages are not repeated). With a
// row step above 1 only every so many rows of the window are evaluated, the others keep the fill.
inline void ReferenceRectify(const RectificationParameters& p, TmcmImage& picture, int rowStep = 1) {
    // Pixels outside the window, rows skipped by the row step, and pixels no image covers keep
    // this fill colour.
    picture.Fill(p.FillColor);
    const int w = picture.Width(), h = picture.Height();
    const bool mosaic = p.Options.RectificationMode != 0;
    const int code = p.Options.RectificationMethod;
    double v = p.Area.MinY;
    // Row i and plane coordinate v advance together, so the window's top row is Area.MinY and each
    // following row adds SpacingY. The loop stops at the window bottom, the picture height or
    // MaxY, whichever comes first.
    for (int i = p.Window.top(); i <= p.Window.bottom() && i < h && v <= p.Area.MaxY; ++i, v += p.Area.SpacingY) {
        // Mirroring changes only where the pixel is stored; the plane coordinate still follows i.
        const int row = p.MirrorRows ? h - 1 - i : i;
        // The loop header advances v even for skipped rows, so with rowStep 3 the rows top, top +
        // 3, top + 6 are evaluated at their own plane positions.
        if ((i - p.Window.top()) % rowStep != 0) continue;
        double u = p.Area.MinX;
        for (int j = p.Window.left(); j <= p.Window.right() && j < w && u <= p.Area.MaxX; ++j, u += p.Area.SpacingX) {
            const int column = p.MirrorColumns ? w - 1 - j : j;
            // This catches window positions that lie outside the picture, such as a negative left
            // edge or a mirrored index below zero.
            if (column < 0 || column >= w || row < 0 || row >= h) continue;
            ObjectPointRecord P;
            if (code >= rmExteriorOrientation && !ReferenceObjectPoint(p, u, v, P)) continue;
            std::vector<TColor> samples;
            std::vector<double> distances;
            for (const TImageRecord* image : p.Images) {
                if (!image || !image->Picture || image->Picture->IsEmpty()) continue;
                ImagePointRecord x;
                // The ideal point is tested with a margin of 0.1 and the distorted point below
                // with none, so a point that distortion moves outside the format is dropped.
                if (!ReferenceImagePoint(p, *image, u, v, P, x) || !IsInImageFormat(*image, x, 0.1)) continue;
                InteriorOrientation io = image->Orientation.Interior;
                ImagePointRecord distorted, pixel;
                ApplyDistortion(x, distorted, io, p.DistortionFlags);
                if (!IsInImageFormat(*image, distorted, 0.0)) continue;
                TransformPointAffine(distorted, pixel, image->Orientation.ImageToPixel);
                if (!IsInResamplingArea(*image, pixel, p.Resampling)) continue;
                const TColor value = InterpolatePixel(*image->Picture, pixel, p.Resampling, p.FillColor);
                if (value == clNone) continue;
                samples.push_back(value);
                // The distance of the distorted point from the principal point (Xh, Yh) is what
                // ccBestAngle compares.
                distances.push_back(Distance2D(distorted.X, distorted.Y, io.Xh, io.Yh));
                // Single-image mode and ccFirstImage keep the first image that yields a sample, so
                // the order of p.Images decides the result.
                if (!mosaic || p.Combination == ccFirstImage) break;
            }
            // A pixel with no sample keeps the fill, so CombineReference never receives an empty
            // list.
            if (samples.empty()) continue;
            StoreReferencePixel(picture, column, row,
                                mosaic ? CombineReference(p.Combination, samples, distances) : samples.front());
        }
    }
}

// RectifySingleImage's picture, pixel by pixel, with the global settings it reads: plane methods map
// the pixel through the target's pixel transformation, the mesh is searched in list order.
inline void ReferenceRectifySingleImage(TImageRecord& source, TImageRecord& target, const PointListSettings& area,
                                        const TPointCloud* heightModel, const TriangleList* triangles) {
    TmcmImage& picture = *target.Picture;
    const TColor background = LayoutSettings.BackgroundColor;
    picture.Fill(background);
    const int width = picture.Width(), height = picture.Height();
    // Each output pixel spans dX by dY in object units; for example, an area 100 wide over 200
    // columns gives 0.5. Pixel j is placed at MinX + j dX, its lower edge.
    const double dX = (area.MaxX - area.MinX) / width, dY = (area.MaxY - area.MinY) / height;
    const int code = FunctionSettings.RectificationOptions.RectificationMethod;
    const int resampling = FunctionSettings.ResamplingType;
    ImageParameterSet& S = source.Orientation;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            ImagePointRecord x;
            bool covered = false;
            if (code < rmExteriorOrientation) {
                ImagePointRecord pixel, plane;
                pixel.X = j;
                pixel.Y = i;
                // For plane methods the pixel (j, i) is mapped to plane coordinates through the
                // target's ImageToPixel; area, dX and dY are used only by the object-space
                // methods.
                AffineTransformPoint(pixel, target.Orientation.ImageToPixel, plane);
                if (code == rmPolynomial) {
                    PolynomialTransformPoint(plane, FunctionSettings.PolynomialOrder, S.PolynomialParX.get(),
                                             S.PolynomialParY.get(), x);
                    covered = true;
                } else {
                    covered = PlaneProjectiveForward(plane, x, S);
                }
            } else {
                ObjectPointRecord P;
                P.X = area.MinX + j * dX;
                P.Y = area.MinY + i * dY;
                P.Z = area.MinZ;
                bool found = true;
                if (code == rmOrthophotoDTM) {
                    int status = 0;
                    P.Z = InterpolateRasterZ(*heightModel, P, status);
                    found = status == 0;
                } else if (code == rmOrthophotoTIN) {
                    found = false;
                    const Vector3 start{P.X, P.Y, P.Z};
                    // The vertical line through the point is intersected with the triangles in
                    // list order, and the first crossing that lies inside a triangle is taken.
                    for (const TriangleRecord& t : *triangles) {
                        Vector3 crossing;
                        if (IntersectLinePlane(start, t.Vertices[0], Vector3{0, 0, 1}, t.Normal, crossing) &&
                            PointInTriangle3D(crossing, t.Vertices[0], t.Vertices[1], t.Vertices[2])) {
                            P.X = crossing.X, P.Y = crossing.Y, P.Z = crossing.Z;
                            found = true;
                            break;
                        }
                    }
                }
                // A fresh parameter set with rmExteriorOrientation sends ReferenceImagePoint down
                // its collinearity path, where u and v are not used.
                RectificationParameters p;
                p.Options.RectificationMethod = rmExteriorOrientation;
                covered = found && ReferenceImagePoint(p, source, 0, 0, P, x);
            }
            TColor value = background;
            if (covered) {
                ImagePointRecord distorted, pixel;
                ApplyDistortion(x, distorted, S.Interior, LayoutSettings.ImageCorrections);
                TransformPointAffine(distorted, pixel, S.ImageToPixel);
                value = InterpolatePixel(*source.Picture, pixel, resampling, background);
                // A clNone sample is stored as the background, so every pixel is written.
                if (value == clNone) value = background;
            }
            // Mirroring changes only the stored position: with width 10, column 0 is written to
            // column 9.
            StoreReferencePixel(picture, FunctionSettings.MirrorColumns ? width - 1 - j : j,
                                FunctionSettings.MirrorRows ? height - 1 - i : i, value);
        }
}

}  // namespace rectref
