/*
 * Applies one coordinate transformation to an object's points, point cloud, triangle mesh and
 * image orientations: axis reordering, rotation about a centre, per-axis scale and offset, and
 * optional noise. ReadPointTransform parses the dialog texts into a PointTransform and builds its
 * rotation matrix; transformCoordinates and TransformWorkPoint apply the transformation to one
 * coordinate triple or one point. TransformObjectData works through the source in blocks of 65536
 * items, reporting progress and checking for an abort between blocks. Results are written into the
 * target only after the final check, except for a cloud written in place, so the target may be the
 * source itself.
 */
#include "TransformPoints.h"

#include "Bodies.h"
#include "EditorRunProgress.h"
#include "ImageRecord.h"
#include "Noise.h"
#include "ObjectPoints.h"
#include "PointConversions.h"
#include "Rotations.h"
#include "StringUnit.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Every step but the code on plain coordinates, so clouds and meshes go without point records.
inline void transformCoordinates(const PointTransform& t, double& x, double& y, double& z, bool rotate)
{
    const double in[3] = {x, y, z};
    // Axes holds 1-based source indices, so Axes {2,1,3} turns (1,2,3) into (2,1,3). Callers check
    // them with transformAxesValid first, because an index outside 1..3 would read outside in.
    double p[3] = {in[t.Axes[0] - 1], in[t.Axes[1] - 1], in[t.Axes[2] - 1]};
    if (rotate) {
        // The point is rotated about Centre as C + R(p - C), with Rotation.e read in row-major
        // order.
        const double d[3] = {p[0] - t.Centre.X, p[1] - t.Centre.Y, p[2] - t.Centre.Z};
        const double* r = t.Rotation.e;
        p[0] = t.Centre.X + r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
        p[1] = t.Centre.Y + r[3] * d[0] + r[4] * d[1] + r[5] * d[2];
        p[2] = t.Centre.Z + r[6] * d[0] + r[7] * d[1] + r[8] * d[2];
    }
    // Scale and offset apply only to the axes that are switched on; the other axes keep their
    // rotated value.
    for (int a = 0; a < 3; ++a)
        if (t.AxisOn[size_t(a)])
            p[a] = p[a] * t.Factor[size_t(a)] + t.Offset[size_t(a)];
    // A separate random error from RandomError, scaled by Sigma, is added to each coordinate.
    if (t.Noise)
        for (double& c : p)
            c += RandomError(true, true, t.Sigma, 0.0);
    x = p[0];
    y = p[1];
    z = p[2];
}

// Asks for large pages under a big new array before it is first written: first touches of small
// pages cost more than the transformation itself on clouds of millions of points.
void transformAdviseLargePages(void* data, size_t bytes)
{
#ifdef __linux__
    // The range is shrunk inward to whole 2 MiB pages. For example, 5 MiB starting at 0x1F0000
    // gives begin 0x200000 and end 0x600000, so 4 MiB are advised; an array that does not cover
    // one whole page gets no advice.
    constexpr uintptr_t huge = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

bool transformAxesValid(const PointTransform& t)
{
    // Rejects any axis index outside 1..3; repeated indices such as {1,1,3} pass.
    for (const int a : t.Axes)
        if (a < 1 || a > 3)
            return false;
    return true;
}

}  // namespace

int ReadPointTransform(const std::array<QString, TransformFieldCount>& texts, int lengthUnit, int angleUnit,
                       int rotationOrder, PointTransform& transform)
{
    // v is indexed by the field enum, while the integer code is kept separately.
    double v[TransformFieldCount] = {};
    int code = 0;
    // The index of the first field that fails to parse is returned, and the transform is left
    // untouched, because every assignment comes after the loop.
    for (int i = 0; i < TransformFieldCount; ++i) {
        const QString& text = texts[size_t(i)];
        bool ok = false;
        switch (i) {
        case tfCode: ok = TextToInt(text.trimmed(), code); break;
        case tfFactorX:
        case tfFactorY:
        case tfFactorZ:
        case tfSigma: ok = TypedTextToFloat(text.trimmed(), v[i]); break;
        case tfAngle1:
        case tfAngle2:
        // Angles are parsed in angleUnit and the remaining fields as lengths in lengthUnit; the
        // factors and sigma are plain numbers, and the code must be an integer.
        case tfAngle3: ok = ParseValueUnit(CommaToPoint(text), AngleFamily, angleUnit, v[i]); break;
        default: ok = ParseValueUnit(CommaToPoint(text), LengthFamily, lengthUnit, v[i]); break;
        }
        if (!ok)
            return i;
    }
    // Axes, AxisOn, Noise and SetCode are not set here, so they keep the caller's values.
    transform.Factor = {v[tfFactorX], v[tfFactorY], v[tfFactorZ]};
    transform.Sigma = v[tfSigma];
    transform.Code = code;
    transform.Offset = {v[tfOffsetX], v[tfOffsetY], v[tfOffsetZ]};
    transform.Angles = {v[tfAngle1], v[tfAngle2], v[tfAngle3]};
    transform.Centre = Vector3{v[tfCentreX], v[tfCentreY], v[tfCentreZ]};
    transform.RotationOrder = rotationOrder;
    RotationMatrix(transform.Rotation, rotationOrder, v[tfAngle1], v[tfAngle2], v[tfAngle3]);
    return -1;
}

void TransformWorkPoint(const PointTransform& transform, ObjectPointRecord& point, bool rotate)
{
    if (!transformAxesValid(transform))
        return;
    // The whole record is reordered, and the copy then gets Axes {1,2,3} so that
    // transformCoordinates does not reorder it a second time.
    ObjectPointRecord reordered;
    ReorderObjectPointAxes(point, transform.Axes[0], transform.Axes[1], transform.Axes[2], reordered);
    point = reordered;
    PointTransform rest = transform;
    rest.Axes = {1, 2, 3};  // already assigned
    transformCoordinates(rest, point.X, point.Y, point.Z, rotate);
    // The point code is replaced only when SetCode is on.
    if (transform.SetCode)
        point.PointCode = transform.Code;
}

bool TransformTurnsNormals(const PointTransform& t)
{
    // Returns false only when normals keep their direction: identity axes, no noise, an exactly
    // identity rotation and one common positive factor, where an axis that is off counts as 1.
    // Factors (2,2,2) on all axes give false; with z off, z counts as 1, which differs from 2 and
    // gives true. Offsets never matter.
    if (t.Axes != std::array<int, 3>{1, 2, 3} || t.Noise)
        return true;
    for (int i = 0; i < 9; ++i)
        if (t.Rotation.e[i] != (i % 4 == 0 ? 1.0 : 0.0))
            return true;
    const double f0 = t.AxisOn[0] ? t.Factor[0] : 1.0;
    for (int a = 0; a < 3; ++a) {
        const double f = t.AxisOn[size_t(a)] ? t.Factor[size_t(a)] : 1.0;
        // Writing the test as !(f > 0.0) also catches NaN.
        if (!(f > 0.0) || f != f0)
            return true;
    }
    return false;
}

TransformCounts TransformObjectData(const PointTransform& transform, const TBodyRecord& source, TBodyRecord& target,
                                    const TransformScope& scope, TImageListStructure* images,
                                    TImageRecord* currentImage, TevoServices* bar, const std::atomic<bool>* abort)
{
    TransformCounts counts;
    if (!transformAxesValid(transform))
        return counts;

    // Everything is computed aside and stored only at the end, so that an abort changes nothing.
    // Without an abort flag the cloud of a large enough target is written in place (no second array).
    constexpr long long block = 1 << 16;
    // Stop(done, total) reports progress and returns true when an abort was requested.
    TEditorRunProgress progress(bar, abort);
    const bool doPoints = scope.Points && source.Points;
    const bool doCloud = scope.Cloud && source.PointCloud;
    const bool doTriangles = scope.Triangles && !source.Triangles.Triangles.empty();
    // Only the cloud points in use count, which may be fewer than the array holds.
    const long long cloudCount = doCloud ? CloudPointsInUse(*source.PointCloud) : 0;
    // The total first covers the cloud and the triangles; the points are added once the snapshot's
    // size is known.
    long long total = cloudCount + (doTriangles ? static_cast<long long>(source.Triangles.Triangles.size()) : 0);
    long long done = 0;

    // A snapshot: the target may be the source, and a replaced point must not be read again.
    XYZcoordinates taken;
    if (doPoints) {
        // Listed numbers missing from the source are skipped, and a number listed twice is taken
        // twice.
        if (scope.Numbers) {
            ObjectPointRecord p;
            for (const int number : *scope.Numbers)
                if (FindPointXYZ(*source.Points, number, p) >= 0)
                    taken.push_back(p);
        } else {
            taken = source.Points->Points;
        }
        total += static_cast<long long>(taken.size());
        for (size_t first = 0; first < taken.size(); first += block) {
            // An abort returns empty counts and leaves the target unchanged.
            if (progress.Stop(done, total))
                return {};
            const size_t last = std::min(taken.size(), first + size_t(block));
            for (size_t i = first; i < last; ++i)
                TransformWorkPoint(transform, taken[i], true);
            done += static_cast<long long>(last - first);
        }
    }

    PointCloudArray grown;
    bool cloudInPlace = false;
    if (doCloud) {
        const int n = static_cast<int>(cloudCount);
        const PointCloudPoint* in = source.PointCloud->CloudPoints.data();
        const PointCloudArray* kept = target.PointCloud ? &target.PointCloud->CloudPoints : nullptr;
        const size_t keptSize = kept ? kept->size() : 0;
        // The cloud is written in place only when there is no abort flag and the target's array
        // already holds at least n points; otherwise a fresh array is built.
        cloudInPlace = !abort && keptSize >= static_cast<size_t>(n);
        if (!cloudInPlace) {
            // A fresh array written in one pass; the target's colours and its points beyond the
            // source's count stay.
            grown.reserve(std::max(static_cast<size_t>(n), keptSize));
            transformAdviseLargePages(grown.data(), grown.capacity() * sizeof(PointCloudPoint));
            for (long long first = 0; first < n; first += block) {
                if (progress.Stop(done, total))
                    return {};
                const int last = static_cast<int>(std::min<long long>(n, first + block));
                for (int i = static_cast<int>(first); i < last; ++i) {
                    // Each point takes the colour of the target's point at the same index, or 0
                    // past its end, and the coordinates of the source point.
                    PointCloudPoint p{static_cast<size_t>(i) < keptSize ? (*kept)[size_t(i)].Color : TColor(0), in[i].X,
                                      in[i].Y, in[i].Z};
                    transformCoordinates(transform, p.X, p.Y, p.Z, true);
                    grown.push_back(p);
                }
                done += last - first;
            }
            // Target points beyond the source's count are appended unchanged.
            for (size_t i = static_cast<size_t>(n); i < keptSize; ++i)
                grown.push_back((*kept)[i]);
        } else {
            // In place, on the target itself: no abort is possible here.
            PointCloudPoint* out = target.PointCloud->CloudPoints.data();
            for (long long first = 0; first < n; first += block) {
                // The return value is ignored here, so this call only reports progress.
                progress.Stop(done, total);
                const int last = static_cast<int>(std::min<long long>(n, first + block));
                for (int i = static_cast<int>(first); i < last; ++i) {
                    double x = in[i].X, y = in[i].Y, z = in[i].Z;
                    transformCoordinates(transform, x, y, z, true);
                    out[i].X = x;
                    out[i].Y = y;
                    out[i].Z = z;
                }
                done += last - first;
            }
        }
    }

    TriangleList mesh;
    if (doTriangles) {
        mesh = source.Triangles.Triangles;  // the target may be the source
        // Normals follow a turned plane: copied unchanged they would point off the transformed triangle.
        const bool turn = TransformTurnsNormals(transform);
        for (size_t first = 0; first < mesh.size(); first += block) {
            if (progress.Stop(done, total))
                return {};
            const size_t last = std::min(mesh.size(), first + size_t(block));
            for (size_t i = first; i < last; ++i) {
                TriangleRecord& t = mesh[i];
                for (Vector3& v : t.Vertices)
                    transformCoordinates(transform, v.X, v.Y, v.Z, true);
                if (turn) {
                    Vector3 normal;
                    // A triangle whose normal cannot be computed, for example a degenerate one,
                    // gets a zero normal.
                    t.Normal = PlaneNormalFromPoints(t.Vertices[0], t.Vertices[1], t.Vertices[2], normal, true)
                                   ? normal
                                   : Vector3{};
                }
            }
            done += static_cast<long long>(last - first);
        }
    }
    // This is the last point at which an abort leaves the target unchanged.
    if (progress.Stop(total, total))
        return {};

    if (doPoints) {
        if (!target.Points)
            target.Points = std::make_unique<TCoordinateListXYZ>(&target);
        // Each transformed point is added to the target, or replaces its existing entry, through
        // AddOrReplacePointXYZ, and the bounds are recomputed afterwards.
        for (const ObjectPointRecord& p : taken)
            AddOrReplacePointXYZ(*target.Points, p);
        UpdateBoundsXYZ(*target.Points);
        counts.Points = static_cast<int>(taken.size());
    }

    if (doCloud) {
        if (!target.PointCloud)
            target.PointCloud = std::make_unique<TPointCloud>();
        TPointCloud& to = *target.PointCloud;
        if (!cloudInPlace)
            to.CloudPoints.swap(grown);
        // CloudCount is set to the source's count in use, even when the target's array is longer.
        to.CloudCount = static_cast<int>(cloudCount);
        to.CloudModified = 1;
        to.InvalidateRasterIndex();
        counts.CloudPoints = static_cast<int>(cloudCount);
    }

    if (doTriangles) {
        // A target with more triangles keeps its further ones.
        TriangleList& to = target.Triangles.Triangles;
        // The target's triangle list only grows and never shrinks; its first mesh.size() triangles
        // are overwritten.
        if (to.size() < mesh.size())
            to.resize(mesh.size());
        std::copy(mesh.begin(), mesh.end(), to.begin());
        target.Triangles.TriangleCount = static_cast<int>(to.size());
        counts.Triangles = static_cast<int>(mesh.size());
    }

    if (scope.Images && images) {
        auto moveImage = [&](TImageRecord* image) {
            if (!image)
                return;
            ExteriorOrientation& e = image->Orientation.Exterior;
            // The projection centre is passed with rotate false, so it gets the axis order, scale,
            // offset and noise but is not rotated about Centre; the angles are added to omega, phi
            // and kappa instead.
            transformCoordinates(transform, e.X0, e.Y0, e.Z0, false);
            e.Omega += transform.Angles[0];
            e.Phi += transform.Angles[1];
            e.Kappa += transform.Angles[2];
            // In the image's own order: the dialog's order would leave a matrix that its angles do not give.
            RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
            ++counts.Images;
        };
        if (scope.CurrentImageOnly) {
            // The current image is moved only if it is in the image list.
            if (currentImage && images->IndexOfObject(currentImage) >= 0)
                moveImage(currentImage);
        } else {
            for (int i = 0; i < images->Count(); ++i)
                moveImage(images->Object(i));
        }
    }
    return counts;
}
