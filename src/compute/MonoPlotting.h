#pragma once
// Monoplotting: the object point of a point measured in one oriented image, where its image ray meets
// a known surface, either a triangle mesh or a height grid (a gridded point cloud). The image point is
// used as given (no principal-point shift, no distortion correction); the ray runs from the
// projection centre of the image's exterior orientation.
//
// Results: 0 found; 5003 no image; 2014 no surface or no ray; 2015 no intersection; on a height grid
// also -1 when the only intersections lay where the grid cannot be interpolated. The object point
// always carries the image point's number; its X, Y, Z are 0 unless a point was found (or, for -1,
// hold the X, Y of the last such intersection).
//
// Nothing here keeps state: rays may be cast from several threads at once (a height grid needs its
// raster lookup built first, see BuildRasterIndex).

#include "StatusCodes.h"

#include <memory>

struct ImagePointRecord;
struct ObjectPointRecord;
struct TriangleData;
class TImageRecord;
class TPointCloud;

inline constexpr int MonoplotNoImage = Status::NoPicture;
inline constexpr int MonoplotNoSurface = Status::NoTrianglesOrMemory;
inline constexpr int MonoplotNoIntersection = Status::NoIntersection;

// A search structure over a mesh's triangles for casting many rays: the same hits as the plain
// search through the triangle list, found in logarithmic time. It holds its own copy of the
// triangles, so it describes the mesh as it was when built.
class TMonoplotMeshIndex {
public:
    TMonoplotMeshIndex();
    explicit TMonoplotMeshIndex(const TriangleData& mesh);
    ~TMonoplotMeshIndex();
    TMonoplotMeshIndex(TMonoplotMeshIndex&&) noexcept;
    TMonoplotMeshIndex& operator=(TMonoplotMeshIndex&&) noexcept;

    // Rebuilds the index over the mesh's triangles; 0, or MonoplotNoSurface for a mesh without
    // triangles (or when memory runs out: the index is then empty).
    int Build(const TriangleData& mesh);
    // Number of triangles the index was built over.
    int TriangleCount() const;

    struct Data;

private:
    std::unique_ptr<Data> data_;
    friend int MonoplotOnTriangles(const ImagePointRecord&, const TImageRecord*, const TMonoplotMeshIndex&, bool,
                                   ObjectPointRecord&, bool);
};

// The ray of the image point P meets the mesh's triangles, taken as a whole line (a triangle behind
// the projection centre counts too) unless aheadOnly keeps to hits in front of the projection centre,
// as a camera sees them. nearest false: the first triangle of the list that is hit; true: the hit
// nearest to the projection centre (of equally distant hits the first in the list).
int MonoplotOnTriangles(const ImagePointRecord& P, const TImageRecord* image, const TriangleData& mesh, bool nearest,
                        ObjectPointRecord& Q, bool aheadOnly = false);
// The same result through an index built over the mesh, for many rays.
int MonoplotOnTriangles(const ImagePointRecord& P, const TImageRecord* image, const TMonoplotMeshIndex& index,
                        bool nearest, ObjectPointRecord& Q, bool aheadOnly = false);

// The ray of the image point P meets the height grid: a vertical profile below the ray, from below
// the projection centre to below the ray's point at height 0, sampled about every half grid diagonal
// and interpolated bilinearly; the first profile segment from the projection centre outward that the
// ray crosses gives X and Y, and the grid's height there gives Z. A vertical ray takes the height
// below the projection centre. Once the ray has its ground point, the current body (when it has a
// point list) receives the projection centre as point 90000 and the ground point as 80000 (with P's
// code), replacing points of those numbers.
int MonoplotOnHeightGrid(const ImagePointRecord& P, const TImageRecord* image, const TPointCloud* grid,
                         ObjectPointRecord& Q);
