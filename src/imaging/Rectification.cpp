#include "Rectification.h"

#include "BestFitPlane.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Triangulation.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <ranges>
#include <span>
#include <system_error>
#include <thread>

namespace {

int gThreads = 0;

constexpr int kProgressRows = 50;     // the bar moves every this many rows
constexpr int kChunkColumns = 256;    // columns mapped together before they are sampled
constexpr int kRowsPerBlock = 8;      // rows a thread takes at a time

// Distortion terms that change a point; the other bits only steer the correction's bookkeeping.
bool DistortionChangesPoints(std::uint16_t flags)
{
    return (flags & ~(DistortionNone | DistortionCorrect)) != 0;
}

int ProgressPosition(long long rows, int height)
{
    return int(std::nearbyint(double(rows) * 100.0 / double(height)));
}

// The sampling positions of a run along one axis: from the minimum in steps of the resolution, by
// repeated addition, while the position does not pass the maximum and the index stays within
// first..last. Indexes that the target does not have (beyond limit) are not needed.
std::vector<double> SamplingPositions(double minimum, double maximum, double step, int first, int last, int limit)
{
    std::vector<double> positions;
    const long long end = std::min<long long>(last, limit - 1LL);
    double value = minimum;
    for (long long index = first; value <= maximum && index <= end; ++index) {
        positions.push_back(value);
        value += step;
    }
    return positions;
}

// ---- Source images ------------------------------------------------------------------------------

// What the pixel loop needs of one source image, prepared once per run. The bounds are those of
// IsInImageFormat (widened by a tenth, and exact) and IsInResamplingArea, computed the same way.
struct SourceImage {
    const TImageRecord* Record = nullptr;
    const TmcmImage* Picture = nullptr;
    const ImageParameterSet* Set = nullptr;
    InteriorOrientation Interior;  // each thread its own: the distortion model may write to it
    bool Distorts = false;
    // The picture holds the whole resampling area (Sx, Sy): every position that passes the area test
    // lies in the interpolation's own range, so the interpolation can skip that test.
    bool Direct = false;
    double WideX0 = 0, WideX1 = 0, WideY0 = 0, WideY1 = 0;
    double FormatX0 = 0, FormatX1 = 0, FormatY0 = 0, FormatY1 = 0;
    double SampleX0 = 0, SampleX1 = 0, SampleY0 = 0, SampleY1 = 0;
};

bool PrepareSource(const TImageRecord* record, int resampling, std::uint16_t flags, SourceImage& source)
{
    if (!record || !record->Picture || record->Picture->IsEmpty())
        return false;
    source.Record = record;
    source.Picture = record->Picture.get();
    source.Set = &record->Orientation;
    source.Interior = record->Orientation.Interior;
    source.Distorts = DistortionChangesPoints(flags);
    const InteriorOrientation& io = record->Orientation.Interior;
    const double e = 0.1 * (io.FormatXmax - io.FormatXmin);
    const double f = 0.1 * (io.FormatYmax - io.FormatYmin);
    source.WideX0 = io.FormatXmin - e;
    source.WideX1 = io.FormatXmax + e;
    source.WideY0 = io.FormatYmin - f;
    source.WideY1 = io.FormatYmax + f;
    source.FormatX0 = io.FormatXmin;
    source.FormatX1 = io.FormatXmax;
    source.FormatY0 = io.FormatYmin;
    source.FormatY1 = io.FormatYmax;
    const double border = std::clamp(resampling, 0, 2);
    source.SampleX0 = border;
    source.SampleX1 = io.Sx - 1 - border;
    source.SampleY0 = border;
    source.SampleY1 = io.Sy - 1 - border;
    source.Direct = source.Picture->Width() >= io.Sx && source.Picture->Height() >= io.Sy &&
                    (source.Picture->ImageFormat() == IF_GREY8 || source.Picture->ImageFormat() == IF_RGB24);
    return true;
}

// The collinearity equations, and the point must lie in front of the camera: behind it the
// equations give a mirrored position that the camera never saw.
bool ProjectIntoImage(const ObjectPointRecord& P, const ImageParameterSet& set, ImagePointRecord& Q)
{
    if (!ObjectToImage(P, set, Q))
        return false;
    const ExteriorOrientation& E = set.Exterior;
    const Matrix3x3& R = E.RotationMatrix;
    const double N = R(1, 3) * (P.X - E.X0) + R(2, 3) * (P.Y - E.Y0) + R(3, 3) * (P.Z - E.Z0);
    return N * set.Interior.Ck > 0.0;
}

// ---- Colour combination -------------------------------------------------------------------------

struct PixelCombination {
    int Mode = ccFirstImage;
    int Red = 0, Green = 0, Blue = 0;
    double Best = 0.0;
    std::uint8_t* Median = nullptr;  // one red-green-blue triple per source image
    std::uint8_t* Sorted = nullptr;  // one byte per source image

    void ResetPixelCombination()
    {
        const int start = Mode == ccMinimum ? 255 : 0;
        Red = Green = Blue = start;
        Best = 1.7e308;
    }

    // The new contribution count.
    int AddPixelCombination(TColor colour, int count, double distance)
    {
        int r, g, b;
        SplitColorRGB(colour, r, g, b);
        switch (Mode) {
        case ccMean:
            Red += r;
            Green += g;
            Blue += b;
            return count + 1;
        case ccMaximum:
            Red = std::max(Red, r);
            Green = std::max(Green, g);
            Blue = std::max(Blue, b);
            return 1;
        case ccMinimum:
            Red = std::min(Red, r);
            Green = std::min(Green, g);
            Blue = std::min(Blue, b);
            return 1;
        case ccBestAngle:
            if (distance < Best) {
                Red = r;
                Green = g;
                Blue = b;
                Best = distance;
            }
            return 1;
        case ccMedian: {
            std::uint8_t* slot = Median + 3 * count;
            slot[0] = std::uint8_t(r);
            slot[1] = std::uint8_t(g);
            slot[2] = std::uint8_t(b);
            return count + 1;
        }
        case ccFirstImage:
        default:
            return 1;
        }
    }

    // Each channel sorted on its own; the element at count div 2.
    TColor MedianColor(int count) const
    {
        int channel[3];
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < count; ++i)
                Sorted[i] = Median[3 * i + k];
            std::nth_element(Sorted, Sorted + count / 2, Sorted + count);
            channel[k] = Sorted[count / 2];
        }
        return ComposeColor(channel[0], channel[1], channel[2]);
    }

    TColor FinishPixelCombination(TColor value, int count) const
    {
        switch (Mode) {
        case ccMean:
            return ComposeColor(Red / count, Green / count, Blue / count);
        case ccMaximum:
        case ccMinimum:
        case ccBestAngle:
            return ComposeColor(Red, Green, Blue);
        case ccMedian:
            return MedianColor(count);
        case ccFirstImage:
        default:
            return value;
        }
    }
};

inline void StorePixel(const TmcmImage& target, std::uint8_t* line, int column, TColor value)
{
    const TmcmImageFormat format = target.ImageFormat();
    if (format == IF_GREY8) {
        line[column] = std::uint8_t(value);
    } else if (format == IF_RGB24) {
        std::uint8_t* p = line + 3 * column;
        p[0] = std::uint8_t(value >> 16);
        p[1] = std::uint8_t(value >> 8);
        p[2] = std::uint8_t(value);
    } else if (format == IF_PAL8) {
        // The nearest entry of the target's palette: left unwritten, a palette result held only the fill.
        line[column] = std::uint8_t(NearestPaletteIndex(target.Palette(), value));
    }
}

// ---- Surfaces -----------------------------------------------------------------------------------

// The unit normal of planes 0 to 2 (Z, Y, X); plane 3 has none to follow. The normal itself, not the
// direction from the pixel's point towards height 100: that one failed for a plane at height 100.
bool PlaneNormal(int plane, Vector3& normal)
{
    switch (plane) {
    case 0: normal = {0, 0, 1}; return true;
    case 1: normal = {0, 1, 0}; return true;
    case 2: normal = {1, 0, 0}; return true;
    default: return false;
    }
}

// Where the line through P along the direction first meets a triangle (in the given order) that
// contains the crossing; P takes that point.
template <class Indexes>
bool FirstTriangleHit(const TriangleList& triangles, const Indexes& indexes, const Vector3& direction,
                      ObjectPointRecord& P)
{
    const Vector3 point{P.X, P.Y, P.Z};
    for (const auto index : indexes) {
        if (index < 0 || size_t(index) >= triangles.size())
            continue;
        const TriangleRecord& t = triangles[size_t(index)];
        Vector3 crossing;
        if (!IntersectLinePlane(point, t.Vertices[0], direction, t.Normal, crossing))
            continue;
        if (PointInTriangle3D(crossing, t.Vertices[0], t.Vertices[1], t.Vertices[2])) {
            P.X = crossing.X;
            P.Y = crossing.Y;
            P.Z = crossing.Z;
            return true;
        }
    }
    return false;
}

// The triangles that the mesh's grid index lists at plane position (u, v); nil when none.
const TQuadPoints* GridCellAt(const TriangleData& mesh, int plane, double u, double v)
{
    int column = 0, row = 0;
    if (!TriangleGridCell(mesh, column, row, u, v, std::uint8_t(plane)))
        return nullptr;
    if (row < 0 || size_t(row) >= mesh.TriangleGrid.size() || column < 0 ||
        size_t(column) >= mesh.TriangleGrid[size_t(row)].size())
        return nullptr;
    const TQuadPoints& cell = mesh.TriangleGrid[size_t(row)][size_t(column)];
    return cell.Indexes.empty() ? nullptr : &cell;
}

// The next point of an output cloud: the slots the caller made are filled first, then it grows.
void StoreCloudPoint(TPointCloud& cloud, size_t& next, const ObjectPointRecord& P)
{
    if (next >= cloud.CloudPoints.size())
        cloud.CloudPoints.emplace_back();
    PointCloudPoint& slot = cloud.CloudPoints[next++];
    slot.X = P.X;
    slot.Y = P.Y;
    slot.Z = P.Z;
}

// ---- The run of RectifyImages -------------------------------------------------------------------

enum class MapKind { Plane, Polynomial, Object };

struct Run {
    const RectificationParameters* P = nullptr;
    TmcmImage* Target = nullptr;
    TmcmImageFormat Format = IF_NONE;
    int Width = 0, Height = 0;
    int Code = 0;
    int Plane = 0;
    bool Mosaic = false;
    int Combination = ccFirstImage;
    int Resampling = 1;
    TColor Fill = 0;
    std::uint16_t Flags = 0;
    ElementAdjustedPar Element;   // plane 3 with its frame
    double Height0 = 0.0;         // plane height w
    int Left = 0, Top = 0;
    std::vector<double> Us, Vs;   // sampling positions of the columns and rows
    int Columns = 0;              // Us has three more (padding for the four-lane mapping)
    // Every source's picture holds its resampling area, in 8-bit grey or 24-bit colour, so does the
    // target, and the resampling is one of the three: positions that pass the tests are sampled a row
    // chunk at a time.
    bool RowSampling = false;
    bool SameLayout = false;      // every source's picture in the same format
    bool FirstOnly = false;       // single-image mode or "First image": the first covering source's value
    std::vector<SourceImage> Sources;
    const TPointCloud* Dtm = nullptr;    // code 6
    const TriangleData* Mesh = nullptr;  // code 7
    bool HasNormal = false;              // code 7 follows the plane normal
    Vector3 Normal;
    TPointCloud* PointsOut = nullptr;    // code 7, on one thread
    // One row of background: each worker lays it under the rows it computes, while they are in the
    // cache, instead of a pass over the whole picture first. Empty for a palette target (filled whole).
    std::vector<std::uint8_t> Background;
};

// Four lanes of Doubles: one AVX2 register, or two SSE2 registers on processors without it. Each
// lane computes exactly what the scalar expression computes, in the same order (AVX2 brings no fused
// multiply-add), so results do not depend on the lanes or the processor.
typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneMask __attribute__((vector_size(32)));
constexpr int kLanes = 4;

// n plane points (us[c], v) through a source's plane projective block as PlaneProjectiveForward
// computes it: the image coordinates, NaN where the denominator vanishes. The lane functions read
// and write whole groups of four: the arrays have room up to n rounded up.
__attribute__((target_clones("avx2", "default"))) void PlaneLanes(const double* us, int n, double v,
                                                                  const SourceImage& s, double* xs, double* ys)
{
    const TransParameterSet& T = s.Set->Exterior.ProjectivePar;
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Lanes nan = {none, none, none, none};
    const Lanes vv = {v, v, v, v};
    const Lanes a0 = {T[0], T[0], T[0], T[0]};
    const Lanes a1 = {T[1], T[1], T[1], T[1]};
    const Lanes a2 = {T[2], T[2], T[2], T[2]};
    const Lanes b0 = {T[3], T[3], T[3], T[3]};
    const Lanes b1 = {T[4], T[4], T[4], T[4]};
    const Lanes b2 = {T[5], T[5], T[5], T[5]};
    const Lanes c1 = {T[6], T[6], T[6], T[6]};
    const Lanes c2 = {T[7], T[7], T[7], T[7]};
    const Lanes one = {1.0, 1.0, 1.0, 1.0};
    const Lanes tiny = {1e-30, 1e-30, 1e-30, 1e-30};
    for (int c = 0; c < n; c += kLanes) {
        Lanes u;
        std::memcpy(&u, us + c, sizeof u);
        const Lanes nx = a0 + a1 * u + a2 * vv;
        const Lanes ny = b0 + b1 * u + b2 * vv;
        const Lanes N = one + c1 * u + c2 * vv;
        const LaneMask valid = (N > tiny) | (N < -tiny);
        const Lanes x = valid ? nx / N : nan;
        const Lanes y = valid ? ny / N : nan;
        std::memcpy(xs + c, &x, sizeof x);
        std::memcpy(ys + c, &y, sizeof y);
    }
}

// n object points through the collinearity equations as ObjectToImage computes them, in front of the
// camera as ProjectIntoImage asks: the image coordinates, NaN where there are none (NaN object
// points give NaN).
__attribute__((target_clones("avx2", "default"))) void CollinearityLanes(const double* X, const double* Y,
                                                                         const double* Z, int n, const SourceImage& s,
                                                                         double* xs, double* ys)
{
    const ExteriorOrientation& E = s.Set->Exterior;
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (E.CoordSystem == 0) {
        std::fill_n(xs, n, none);
        std::fill_n(ys, n, none);
        return;
    }
    const Matrix3x3& R = E.RotationMatrix;
    const double ck = s.Set->Interior.Ck;
    const Lanes nan = {none, none, none, none};
    const Lanes x0 = {E.X0, E.X0, E.X0, E.X0};
    const Lanes y0 = {E.Y0, E.Y0, E.Y0, E.Y0};
    const Lanes z0 = {E.Z0, E.Z0, E.Z0, E.Z0};
    const Lanes r11 = {R(1, 1), R(1, 1), R(1, 1), R(1, 1)};
    const Lanes r21 = {R(2, 1), R(2, 1), R(2, 1), R(2, 1)};
    const Lanes r31 = {R(3, 1), R(3, 1), R(3, 1), R(3, 1)};
    const Lanes r12 = {R(1, 2), R(1, 2), R(1, 2), R(1, 2)};
    const Lanes r22 = {R(2, 2), R(2, 2), R(2, 2), R(2, 2)};
    const Lanes r32 = {R(3, 2), R(3, 2), R(3, 2), R(3, 2)};
    const Lanes r13 = {R(1, 3), R(1, 3), R(1, 3), R(1, 3)};
    const Lanes r23 = {R(2, 3), R(2, 3), R(2, 3), R(2, 3)};
    const Lanes r33 = {R(3, 3), R(3, 3), R(3, 3), R(3, 3)};
    const Lanes c = {ck, ck, ck, ck};
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    const Lanes tiny = {1e-30, 1e-30, 1e-30, 1e-30};
    for (int k = 0; k < n; k += kLanes) {
        Lanes px, py, pz;
        std::memcpy(&px, X + k, sizeof px);
        std::memcpy(&py, Y + k, sizeof py);
        std::memcpy(&pz, Z + k, sizeof pz);
        const Lanes dX = px - x0;
        const Lanes dY = py - y0;
        const Lanes dZ = pz - z0;
        const Lanes kx = r11 * dX + r21 * dY + r31 * dZ;
        const Lanes ky = r12 * dX + r22 * dY + r32 * dZ;
        const Lanes N = r13 * dX + r23 * dY + r33 * dZ;
        const LaneMask valid = ((N > tiny) | (N < -tiny)) & (N * c > zero);
        const Lanes x = valid ? c * kx / N : nan;
        const Lanes y = valid ? c * ky / N : nan;
        std::memcpy(xs + k, &x, sizeof x);
        std::memcpy(ys + k, &y, sizeof y);
    }
}

// For a source that does not distort: the pixel positions of n image points, NaN when a point misses
// the format or the resampling area (a point in the format lies in the widened one too).
__attribute__((target_clones("avx2", "default"))) void PixelLanes(const double* xs, const double* ys, int n,
                                                                  const SourceImage& s, double* pxs, double* pys)
{
    const TransParameterSet& A = s.Set->ImageToPixel;
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Lanes nan = {none, none, none, none};
    const Lanes p0 = {A[0], A[0], A[0], A[0]};
    const Lanes p1 = {A[1], A[1], A[1], A[1]};
    const Lanes p2 = {A[2], A[2], A[2], A[2]};
    const Lanes q0 = {A[3], A[3], A[3], A[3]};
    const Lanes q1 = {A[4], A[4], A[4], A[4]};
    const Lanes q2 = {A[5], A[5], A[5], A[5]};
    const Lanes fx0 = {s.FormatX0, s.FormatX0, s.FormatX0, s.FormatX0};
    const Lanes fx1 = {s.FormatX1, s.FormatX1, s.FormatX1, s.FormatX1};
    const Lanes fy0 = {s.FormatY0, s.FormatY0, s.FormatY0, s.FormatY0};
    const Lanes fy1 = {s.FormatY1, s.FormatY1, s.FormatY1, s.FormatY1};
    const Lanes sx0 = {s.SampleX0, s.SampleX0, s.SampleX0, s.SampleX0};
    const Lanes sx1 = {s.SampleX1, s.SampleX1, s.SampleX1, s.SampleX1};
    const Lanes sy0 = {s.SampleY0, s.SampleY0, s.SampleY0, s.SampleY0};
    const Lanes sy1 = {s.SampleY1, s.SampleY1, s.SampleY1, s.SampleY1};
    for (int c = 0; c < n; c += kLanes) {
        Lanes x, y;
        std::memcpy(&x, xs + c, sizeof x);
        std::memcpy(&y, ys + c, sizeof y);
        const Lanes px = p0 + p1 * x + p2 * y;
        const Lanes py = q0 + q1 * x + q2 * y;
        const LaneMask covered = (x >= fx0) & (x <= fx1) & (y >= fy0) & (y <= fy1) & (px >= sx0) & (px <= sx1) &
                                 (py >= sy0) & (py <= sy1);
        const Lanes pxOut = covered ? px : nan;
        const Lanes pyOut = covered ? py : nan;
        std::memcpy(pxs + c, &pxOut, sizeof pxOut);
        std::memcpy(pys + c, &pyOut, sizeof pyOut);
    }
}

// One thread's share: its own copies of the source records and its scratch memory.
class Worker {
public:
    explicit Worker(const Run& run)
        : run_(run), sources_(run.Sources), median_(4 * std::max<size_t>(run.Sources.size(), 1))
    {
        combination_.Mode = run.Combination;
        combination_.Median = median_.data();
        combination_.Sorted = median_.data() + 3 * std::max<size_t>(run.Sources.size(), 1);
        const size_t n = sources_.size() * kChunkColumns;
        xs_.resize(n);
        ys_.resize(n);
        pxs_.resize(n);
        pys_.resize(n);
        samples_.resize(3 * std::max<size_t>(sources_.size(), 1) * kChunkColumns);
        taken_.resize(kChunkColumns);
        freeXs_.resize(kChunkColumns);
        objectXs_.resize(kChunkColumns);
        objectYs_.resize(kChunkColumns);
        objectZs_.resize(kChunkColumns);
        distortedXs_.resize(kChunkColumns);
        distortedYs_.resize(kChunkColumns);
        inside_.resize(kChunkColumns);
    }

    void Row(int r)
    {
        const int i = run_.Top + r;
        const int ti = run_.P->MirrorRows ? run_.Height - 1 - i : i;
        if (ti < 0 || ti >= run_.Height)
            return;
        std::uint8_t* line = run_.Target->ScanLine(ti);
        if (!run_.Background.empty())
            std::memcpy(line, run_.Background.data(), run_.Background.size());
        const double v = run_.Vs[size_t(r)];
        const int columns = run_.Columns;
        for (int c0 = 0; c0 < columns; c0 += kChunkColumns) {
            const int n = std::min(kChunkColumns, columns - c0);
            switch (run_.Code) {
            case rmProjective:
            case rmAffine:
            case rmSimilarity:
                MapPlaneChunk(c0, n, v);
                break;
            case rmPolynomial:
                MapPointChunk<MapKind::Polynomial>(c0, n, v);
                break;
            default:
                if (run_.PointsOut)
                    MapPointChunk<MapKind::Object>(c0, n, v);
                else
                    MapObjectChunk(c0, n, v);
                break;
            }
            if (!run_.RowSampling)
                CombineChunk<false>(line, c0, n);
            else if (run_.FirstOnly && run_.SameLayout)
                FirstCoveringChunk(line, c0, n);
            else
                SampleChunk(line, c0, n);
        }
    }

private:
    static constexpr double kNoPosition = std::numeric_limits<double>::quiet_NaN();

    // A chunk of plane points through each source's plane projective block.
    void MapPlaneChunk(int c0, int n, double v)
    {
        const double* us = run_.Us.data() + c0;
        for (size_t k = 0; k < sources_.size(); ++k)
            PlaneLanes(us, n, v, sources_[k], xs_.data() + k * kChunkColumns, ys_.data() + k * kChunkColumns);
        PixelChunk(n);
    }

    // The object points of a chunk (NaN where no image is asked), then through each source's
    // collinearity equations. Not for an output cloud: its points follow pixel by pixel.
    void MapObjectChunk(int c0, int n, double v)
    {
        ObjectPointRecord object;
        for (int c = 0; c < n; ++c) {
            const int j = run_.Left + c0 + c;
            const int tj = run_.P->MirrorColumns ? run_.Width - 1 - j : j;
            const bool hit =
                tj >= 0 && tj < run_.Width && ObjectPointAt(run_.Us[size_t(c0 + c)], v, object) == PointState::Hit;
            objectXs_[size_t(c)] = hit ? object.X : kNoPosition;
            objectYs_[size_t(c)] = object.Y;
            objectZs_[size_t(c)] = object.Z;
        }
        for (size_t k = 0; k < sources_.size(); ++k)
            CollinearityLanes(objectXs_.data(), objectYs_.data(), objectZs_.data(), n, sources_[k],
                              xs_.data() + k * kChunkColumns, ys_.data() + k * kChunkColumns);
        PixelChunk(n);
    }

    // The pixel positions of the chunk's image points, in lanes.
    void PixelChunk(int n)
    {
        if (sources_.empty())
            return;
        if (!sources_[0].Distorts) {
            for (size_t k = 0; k < sources_.size(); ++k)
                PixelLanes(xs_.data() + k * kChunkColumns, ys_.data() + k * kChunkColumns, n, sources_[k],
                           pxs_.data() + k * kChunkColumns, pys_.data() + k * kChunkColumns);
            return;
        }
        // The points inside a source's widened format are distorted together (the same doubles as
        // point by point); the others become NaN, which no test passes. The rest as for the others:
        // the combination later takes the first covering source.
        const double none = std::numeric_limits<double>::quiet_NaN();
        for (size_t k = 0; k < sources_.size(); ++k) {
            SourceImage& s = sources_[k];
            double* xs = xs_.data() + k * kChunkColumns;
            double* ys = ys_.data() + k * kChunkColumns;
            int m = 0;
            for (int c = 0; c < n; ++c)
                if (InsideWide(s, xs[c], ys[c])) {
                    distortedXs_[size_t(m)] = xs[c];
                    distortedYs_[size_t(m)] = ys[c];
                    inside_[size_t(m++)] = c;
                } else {
                    xs[c] = none;
                    ys[c] = none;
                }
            if (s.Distorts) {
                ApplyDistortionXY(distortedXs_.data(), distortedYs_.data(), m, s.Interior, run_.Flags);
                for (int i = 0; i < m; ++i) {
                    xs[inside_[size_t(i)]] = distortedXs_[size_t(i)];
                    ys[inside_[size_t(i)]] = distortedYs_[size_t(i)];
                }
            }
            PixelLanes(xs, ys, n, s, pxs_.data() + k * kChunkColumns, pys_.data() + k * kChunkColumns);
        }
    }

    // The polynomial method, and the object methods with an output cloud, point by point: the cloud's
    // points in the order of the pixels and sources, up to the source that supplies a pixel.
    template <MapKind Kind>
    void MapPointChunk(int c0, int n, double v)
    {
        const size_t count = sources_.size();
        const auto uncovered = [&](int c) {
            for (size_t k = 0; k < count; ++k)
                pxs_[k * kChunkColumns + size_t(c)] = kNoPosition;
        };
        ObjectPointRecord object;
        for (int c = 0; c < n; ++c) {
            const int j = run_.Left + c0 + c;
            const int tj = run_.P->MirrorColumns ? run_.Width - 1 - j : j;
            if (tj < 0 || tj >= run_.Width) {
                uncovered(c);
                continue;
            }
            const double u = run_.Us[size_t(c0 + c)];
            bool hit = true;
            if constexpr (Kind == MapKind::Object) {
                const PointState state = ObjectPointAt(u, v, object);
                hit = state == PointState::Hit;
                if (state == PointState::None || (!hit && !run_.PointsOut)) {
                    uncovered(c);
                    continue;
                }
            }
            bool taken = false;
            for (size_t k = 0; k < count; ++k) {
                const size_t at = k * kChunkColumns + size_t(c);
                if (taken) {
                    pxs_[at] = kNoPosition;
                    continue;
                }
                if constexpr (Kind == MapKind::Object) {
                    if (run_.PointsOut)
                        StoreCloudPoint(*run_.PointsOut, pointsStored_, object);
                }
                ImagePointRecord point;
                if (!hit || !MapPoint<Kind>(k, u, v, object, point)) {
                    pxs_[at] = kNoPosition;
                    continue;
                }
                taken = Position(k, true, point, at);
            }
        }
    }

    // The image point of pixel (u, v) in source k, and whether the source may cover it.
    template <MapKind Kind>
    bool MapPoint(size_t k, double u, double v, const ObjectPointRecord& object, ImagePointRecord& point)
    {
        if constexpr (Kind == MapKind::Polynomial) {
            ImagePointRecord plane;
            plane.X = u;
            plane.Y = v;
            const ImageParameterSet& set = *sources_[k].Set;
            PolynomialTransformPoint(plane, run_.P->PolynomialDegree, set.PolynomialParX.get(), set.PolynomialParY.get(), point);
            return true;
        } else {
            return ProjectIntoImage(object, *sources_[k].Set, point);
        }
    }

    // Slot at of source k: the pixel position of the image point (and the distorted image point, which
    // the best angle measures), or none when the source does not cover it or is not asked. Whether a
    // first-covering run has its value from this source.
    bool Position(size_t k, bool asked, ImagePointRecord& point, size_t at)
    {
        SourceImage& s = sources_[k];
        double px, py;
        if (!asked || !PixelPosition(s, point, px, py)) {
            pxs_[at] = kNoPosition;
            return false;
        }
        pxs_[at] = px;
        pys_[at] = py;
        xs_[at] = point.X;
        ys_[at] = point.Y;
        // Sampled by rows, every position that passes the tests has a value; otherwise a picture
        // format without colour values covers nothing.
        return run_.FirstOnly &&
               (run_.RowSampling || InterpolatePixelAt(*s.Picture, px, py, run_.Resampling, run_.Fill) != clNone);
    }

    static bool InsideWide(const SourceImage& s, double x, double y)
    {
        return x >= s.WideX0 && x <= s.WideX1 && y >= s.WideY0 && y <= s.WideY1;
    }

    // Widened format, distortion, exact format, pixel position and resampling area; the pixel
    // position when the source covers the point. point leaves as the (distorted) image point.
    bool PixelPosition(SourceImage& s, ImagePointRecord& point, double& px, double& py)
    {
        if (!InsideWide(s, point.X, point.Y))
            return false;
        if (s.Distorts) {
            ImagePointRecord distorted;
            ApplyDistortion(point, distorted, s.Interior, run_.Flags);
            point = distorted;
        }
        if (!(point.X >= s.FormatX0 && point.X <= s.FormatX1 && point.Y >= s.FormatY0 && point.Y <= s.FormatY1))
            return false;
        const TransParameterSet& A = s.Set->ImageToPixel;
        px = A[0] + A[1] * point.X + A[2] * point.Y;
        py = A[3] + A[4] * point.X + A[5] * point.Y;
        return px >= s.SampleX0 && px <= s.SampleX1 && py >= s.SampleY0 && py <= s.SampleY1;
    }

    // The first covering source supplies each pixel, all sources in one layout: a position of a
    // covering source lies in the interpolation's range, an uncovered one is NaN, so that
    // InterpolatePixelsAt samples exactly the covered pixels.
    void FirstCoveringChunk(std::uint8_t* line, int c0, int n)
    {
        const int width = run_.Width;
        const bool mirror = run_.P->MirrorColumns;
        const int first = run_.Left + c0;
        const size_t count = sources_.size();
        const TmcmImage& picture0 = *sources_[0].Picture;
        const int bytes = picture0.BytesPerPixel();
        if (count == 1 && !mirror && first >= 0 && first + n <= width && picture0.ImageFormat() == run_.Format) {
            // Straight into the target row: uncovered pixels keep the background.
            InterpolatePixelsAt(picture0, pxs_.data(), pys_.data(), n, run_.Resampling, line + size_t(bytes) * size_t(first));
            return;
        }
        // Each pixel from the first source that covers it: a later source sees the pixels an earlier
        // one took as uncovered.
        std::fill_n(taken_.begin(), n, std::uint8_t(0));
        for (size_t k = 0; k < count; ++k) {
            const double* pxs = pxs_.data() + k * kChunkColumns;
            const double* pys = pys_.data() + k * kChunkColumns;
            if (k > 0) {
                for (int c = 0; c < n; ++c)
                    freeXs_[size_t(c)] = taken_[size_t(c)] ? kNoPosition : pxs[c];
                pxs = freeXs_.data();
            }
            InterpolatePixelsAt(*sources_[k].Picture, pxs, pys, n, run_.Resampling, samples_.data());
            for (int c = 0; c < n; ++c)
                taken_[size_t(c)] |= std::uint8_t(!std::isnan(pxs[c]));
        }
        for (int c = 0; c < n; ++c) {
            const int j = first + c;
            const int tj = mirror ? width - 1 - j : j;
            if (!taken_[size_t(c)] || tj < 0 || tj >= width)
                continue;
            const std::uint8_t* sample = samples_.data() + bytes * c;
            // As StorePixel stores the colour the per-point sampler returns.
            if (run_.Format == IF_GREY8) {
                line[tj] = bytes == 1 ? sample[0] : sample[2];
            } else if (run_.Format == IF_RGB24) {
                std::uint8_t* p = line + 3 * tj;
                if (bytes == 1) {
                    p[0] = p[1] = p[2] = sample[0];
                } else {
                    p[0] = sample[0];
                    p[1] = sample[1];
                    p[2] = sample[2];
                }
            }
        }
    }

    // Every source's covered positions sampled at once, each into its own part of the samples, then
    // combined pixel by pixel.
    void SampleChunk(std::uint8_t* line, int c0, int n)
    {
        for (size_t k = 0; k < sources_.size(); ++k)
            InterpolatePixelsAt(*sources_[k].Picture, pxs_.data() + k * kChunkColumns, pys_.data() + k * kChunkColumns,
                                n, run_.Resampling, samples_.data() + k * 3 * kChunkColumns);
        switch (run_.Mosaic ? run_.Combination : ccFirstImage) {
        case ccMean: CombineChannels<ccMean>(line, c0, n); break;
        case ccMaximum: CombineChannels<ccMaximum>(line, c0, n); break;
        case ccMinimum: CombineChannels<ccMinimum>(line, c0, n); break;
        default: CombineChunk<true>(line, c0, n); break;
        }
    }

    // Mean, maximum and minimum straight from the samples' bytes, channel by channel as
    // PixelCombination combines the colours (a grey sample in all three channels).
    template <int Mode>
    void CombineChannels(std::uint8_t* line, int c0, int n)
    {
        const size_t count = sources_.size();
        const int start = Mode == ccMinimum ? 255 : 0;
        for (int c = 0; c < n; ++c) {
            const int j = run_.Left + c0 + c;
            const int tj = run_.P->MirrorColumns ? run_.Width - 1 - j : j;
            if (tj < 0 || tj >= run_.Width)
                continue;
            int red = start, green = start, blue = start, covered = 0;
            for (size_t k = 0; k < count; ++k) {
                if (std::isnan(pxs_[k * kChunkColumns + size_t(c)]))
                    continue;
                const std::uint8_t* bytes = samples_.data() + k * 3 * kChunkColumns;
                int r, g, b;
                if (sources_[k].Picture->ImageFormat() == IF_GREY8) {
                    r = g = b = bytes[c];
                } else {
                    b = bytes[3 * c];
                    g = bytes[3 * c + 1];
                    r = bytes[3 * c + 2];
                }
                if constexpr (Mode == ccMean) {
                    red += r, green += g, blue += b;
                } else if constexpr (Mode == ccMaximum) {
                    red = std::max(red, r), green = std::max(green, g), blue = std::max(blue, b);
                } else {
                    red = std::min(red, r), green = std::min(green, g), blue = std::min(blue, b);
                }
                ++covered;
            }
            if (covered == 0)
                continue;
            if constexpr (Mode == ccMean)
                red /= covered, green /= covered, blue /= covered;
            if (run_.Format == IF_GREY8) {
                line[tj] = std::uint8_t(red);
            } else if (run_.Format == IF_RGB24) {
                std::uint8_t* p = line + 3 * tj;
                p[0] = std::uint8_t(blue);
                p[1] = std::uint8_t(green);
                p[2] = std::uint8_t(red);
            }
        }
    }

    // The covering sources' values of each pixel combined as the mode says: with Sampled from the
    // chunk's samples, otherwise each sampled here (InterpolatePixelAt, which also serves pictures
    // smaller than their resampling areas and formats without colour values).
    template <bool Sampled>
    void CombineChunk(std::uint8_t* line, int c0, int n)
    {
        const bool mosaic = run_.Mosaic;
        const size_t count = sources_.size();
        for (int c = 0; c < n; ++c) {
            const int j = run_.Left + c0 + c;
            const int tj = run_.P->MirrorColumns ? run_.Width - 1 - j : j;
            if (tj < 0 || tj >= run_.Width)
                continue;
            TColor value = run_.Fill;
            int covered = 0;
            if (mosaic)
                combination_.ResetPixelCombination();
            for (size_t k = 0; k < count; ++k) {
                const size_t at = k * kChunkColumns + size_t(c);
                const double px = pxs_[at];
                if (std::isnan(px))
                    continue;
                const SourceImage& s = sources_[k];
                TColor sample;
                if constexpr (Sampled) {
                    const std::uint8_t* bytes = samples_.data() + k * 3 * kChunkColumns;
                    sample = s.Picture->ImageFormat() == IF_GREY8 ? GreyColor(bytes[c]) : BgrToColor(bytes + 3 * c);
                } else {
                    sample = InterpolatePixelAt(*s.Picture, px, pys_[at], run_.Resampling, run_.Fill);
                    if (sample == clNone)
                        continue;  // a picture format without colour values covers nothing
                }
                value = sample;
                if (!mosaic) {
                    covered = 1;
                    break;
                }
                const double distance =
                    run_.Combination == ccBestAngle ? Distance2D(xs_[at], ys_[at], s.Interior.Xh, s.Interior.Yh) : 0.0;
                covered = combination_.AddPixelCombination(sample, covered, distance);
                if (run_.Combination == ccFirstImage)
                    break;
            }
            if (covered == 0)
                continue;
            if (mosaic)
                value = combination_.FinishPixelCombination(value, covered);
            StorePixel(*run_.Target, line, tj, value);
        }
    }

    enum class PointState { None, Miss, Hit };

    // The object point of a pixel for codes 5 to 7: on the plane, with its height from the grid, or
    // where the plane normal through it meets the mesh. None: no image is asked (outside the height
    // grid; no normal to follow); Miss: the mesh was not hit, the images only record the point.
    PointState ObjectPointAt(double u, double v, ObjectPointRecord& P) const
    {
        const double w = run_.Height0;
        switch (run_.Plane) {
        case 0:
            P.X = u, P.Y = v, P.Z = w;
            break;
        case 1:
            P.X = u, P.Y = w, P.Z = v;
            break;
        case 2:
            P.X = w, P.Y = u, P.Z = v;
            break;
        default: {
            Vector3 object;
            OrderAxesByPlaneOrElement(Vector3{u, v, w}, 3, run_.Element, object);
            P.X = object.X, P.Y = object.Y, P.Z = object.Z;
            break;
        }
        }
        if (run_.Code == rmOrthophotoDTM) {
            int status = 0;
            const double Z = InterpolateRasterZ(*run_.Dtm, P, status);
            if (status != 0)
                return PointState::None;
            P.Z = Z;
        } else if (run_.Code == rmOrthophotoTIN) {
            if (!run_.HasNormal)
                return PointState::None;
            const TQuadPoints* cell = GridCellAt(*run_.Mesh, run_.Plane, u, v);
            if (!cell || !FirstTriangleHit(run_.Mesh->Triangles, cell->Indexes, run_.Normal, P))
                return PointState::Miss;
        }
        return PointState::Hit;
    }

public:
    size_t PointsStored() const { return pointsStored_; }

private:
    const Run& run_;
    std::vector<SourceImage> sources_;
    std::vector<std::uint8_t> median_;  // the median's triples, then its sorting space
    std::vector<double> xs_, ys_;       // (distorted) image coordinates of a chunk, per source
    std::vector<double> pxs_, pys_;     // pixel positions of a chunk per source, NaN where not covered
    std::vector<std::uint8_t> samples_; // a chunk's samples in the sources' layouts, per source
    std::vector<std::uint8_t> taken_;   // whether a source covered the chunk's pixel
    std::vector<double> freeXs_;        // a source's positions, NaN where an earlier source covered
    std::vector<double> objectXs_, objectYs_, objectZs_;  // a chunk's object points
    std::vector<double> distortedXs_, distortedYs_;        // a source's points inside its widened format
    std::vector<int> inside_;                              // and their columns
    PixelCombination combination_;
    size_t pointsStored_ = 0;           // into the run's output cloud
};


int EffectiveThreads()
{
    const int n = gThreads > 0 ? gThreads : QThread::idealThreadCount();
    return std::max(1, n);
}

// Runs the rows on the calling thread and up to threads - 1 helpers; only the calling thread talks to
// the progress bar. Every row is computed the same way whichever thread takes it; the helpers take
// blocks of rows. There is no abort: a run goes on to its last row.
void RunRows(const Run& run, int threads, TevoServices* progress)
{
    const int rows = int(run.Vs.size());
    std::vector<std::unique_ptr<Worker>> workers;
    threads = std::clamp(threads, 1, std::max(1, rows / kRowsPerBlock));
    for (int t = 0; t < threads; ++t)
        workers.push_back(std::make_unique<Worker>(run));

    if (threads == 1) {
        for (int r = 0; r < rows; ++r) {
            workers[0]->Row(r);
            if (progress && (r + 1) % kProgressRows == 0)
                progress->SetProgressPosition(ProgressPosition(r + 1, run.P->Area.PixelHeight));
        }
        if (run.PointsOut)
            run.PointsOut->CloudCount = int(std::max<size_t>(workers[0]->PointsStored(), size_t(run.PointsOut->CloudCount)));
        return;
    }

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const auto work = [&](Worker& worker) {
        for (;;) {
            const int first = next.fetch_add(kRowsPerBlock, std::memory_order_relaxed);
            if (first >= rows)
                return;
            const int last = std::min(rows, first + kRowsPerBlock);
            for (int r = first; r < last; ++r)
                worker.Row(r);
            done.fetch_add(last - first, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, std::ref(*workers[size_t(t)]));
        } catch (const std::system_error&) {
            break;  // fewer threads: the remaining rows still get done
        }
    }
    int reported = 0;
    for (;;) {
        const int first = next.fetch_add(kRowsPerBlock, std::memory_order_relaxed);
        if (first >= rows)
            break;
        const int last = std::min(rows, first + kRowsPerBlock);
        for (int r = first; r < last; ++r)
            workers[0]->Row(r);
        done.fetch_add(last - first, std::memory_order_relaxed);
        const int reached = done.load(std::memory_order_relaxed) / kProgressRows * kProgressRows;
        if (progress && reached > reported) {
            reported = reached;
            progress->SetProgressPosition(ProgressPosition(reached, run.P->Area.PixelHeight));
        }
    }
    for (std::thread& helper : helpers)
        helper.join();
    // The helpers may have taken every block: the last position is still reported from this thread.
    const int reached = rows / kProgressRows * kProgressRows;
    if (progress && reached > reported)
        progress->SetProgressPosition(ProgressPosition(reached, run.P->Area.PixelHeight));
}

int RectifyImagesRun(const RectificationParameters& p, TevoServices* progress)
{
    if (p.Images.empty() || !p.Target || !p.Target->Picture || p.Target->Picture->IsEmpty())
        return -1;
    const int code = p.Options.RectificationMethod;
    if (code == rmOrthophotoDTM && !p.Dtm)
        return -1;
    if (code == rmOrthophotoTIN && !p.TinGrid)
        return -1;
    if (code == rmBilinear || code > rmOrthophotoTIN)
        return kRectificationMethodNotAvailable;
    // Refused: a mesh on the best-fit plane or a height grid off the XY plane gave a blank or false picture as made.
    if (!OrthophotoPlaneAvailable(code, p.Options.CoordinatePlane))
        return kRectificationMethodNotAvailable;

    TmcmImage& picture = *p.Target->Picture;
    const PointListSettings& area = p.Area;
    if (area.PixelWidth <= 0 || area.PixelHeight <= 0 || !(area.SpacingX > 0.0) || !(area.SpacingY > 0.0)) {
        picture.Fill(p.FillColor);
        return -1;
    }

    Run run;
    run.P = &p;
    run.Target = &picture;
    run.Format = picture.ImageFormat();
    run.Width = picture.Width();
    run.Height = picture.Height();
    run.Code = code;
    run.Plane = p.Options.CoordinatePlane;
    run.Mosaic = p.Options.RectificationMode != 0;
    run.Combination = p.Combination;
    run.Resampling = p.Resampling;
    run.Fill = p.FillColor;
    run.Flags = p.DistortionFlags;
    run.Element = p.Element;
    run.Height0 = area.MinZ;
    // Refused: with no plane frame (collinear or missing reference points) a blank result was reported as success.
    if (run.Plane == 3 && code >= rmExteriorOrientation && !ElementFrameFromStartPoints(run.Element)) {
        picture.Fill(p.FillColor);
        return -1;
    }

    run.Left = p.Window.left();
    run.Top = p.Window.top();
    run.Us = SamplingPositions(area.MinX, area.MaxX, area.SpacingX, p.Window.left(), p.Window.right(), run.Width);
    run.Vs = SamplingPositions(area.MinY, area.MaxY, area.SpacingY, p.Window.top(), p.Window.bottom(), run.Height);
    run.Columns = int(run.Us.size());
    run.Us.resize(run.Us.size() + kLanes - 1, run.Us.empty() ? area.MinX : run.Us.back());
    for (const TImageRecord* image : p.Images) {
        SourceImage source;
        if (PrepareSource(image, run.Resampling, run.Flags, source))
            run.Sources.push_back(std::move(source));
    }

    run.RowSampling = !run.Sources.empty() && run.Resampling <= 2 && (run.Format == IF_GREY8 || run.Format == IF_RGB24) &&
                      std::all_of(run.Sources.begin(), run.Sources.end(),
                                  [](const SourceImage& source) { return source.Direct; });
    run.SameLayout = std::all_of(run.Sources.begin(), run.Sources.end(), [&](const SourceImage& source) {
        return source.Picture->ImageFormat() == run.Sources[0].Picture->ImageFormat();
    });
    run.FirstOnly = !run.Mosaic || run.Combination == ccFirstImage;

    run.Dtm = p.Dtm;
    run.Mesh = p.TinGrid;
    run.HasNormal = PlaneNormal(run.Plane, run.Normal);
    run.PointsOut = code == rmOrthophotoTIN ? p.PointsOut : nullptr;
    // The output cloud keeps the order of the pixels only on one thread; the height grid's lookup is
    // shared by the threads only once it is built.
    int threads = EffectiveThreads();
    if (run.PointsOut || (code == rmOrthophotoDTM && !BuildRasterIndex(*run.Dtm)))
        threads = 1;
    // The background: under the rows the workers compute they lay it themselves, the others get it here.
    if (run.Sources.empty() || (run.Format != IF_GREY8 && run.Format != IF_RGB24)) {
        picture.Fill(p.FillColor);
    } else {
        TmcmImage row(run.Width, 1, run.Format);
        row.Fill(p.FillColor);
        run.Background.assign(row.ScanLine(0), row.ScanLine(0) + size_t(run.Width) * size_t(row.BytesPerPixel()));
        std::vector<bool> computed(size_t(run.Height), false);
        for (int r = 0; r < int(run.Vs.size()); ++r) {
            const int i = run.Top + r;
            const int ti = p.MirrorRows ? run.Height - 1 - i : i;
            if (ti >= 0 && ti < run.Height)
                computed[size_t(ti)] = true;
        }
        for (int y = 0; y < run.Height; ++y)
            if (!computed[size_t(y)])
                std::memcpy(picture.ScanLine(y), run.Background.data(), run.Background.size());
    }
    if (!run.Sources.empty())
        RunRows(run, threads, progress);
    p.Target->Modified = true;
    return 0;
}

} // namespace

bool OrthophotoPlaneAvailable(int code, int plane)
{
    if (code == rmOrthophotoDTM)
        return plane == 0;
    if (code == rmOrthophotoTIN)
        return plane >= 0 && plane <= 2;
    return true;
}

void SetRectificationThreads(int count)
{
    gThreads = std::max(0, count);
}

int RectificationThreads()
{
    return gThreads;
}

void ResetRectificationThreads()
{
    gThreads = 0;
}

int RectifyImages(const RectificationParameters& parameters, TevoServices* progress)
{
    try {
        return RectifyImagesRun(parameters, progress);
    } catch (const std::bad_alloc&) {
        return Status::NoPicture;
    } catch (const std::exception&) {
        return Status::NoPicture;
    }
}

int RectifySingleImage(TImageRecord* source, TImageRecord* target, const PointListSettings& area,
                       const TPointCloud* heightModel, const TriangleList* triangles, TPointCloud* pointsOut,
                       TevoServices* progress)
{
    (void)pointsOut;
    if (!source || !source->Picture || source->Picture->IsEmpty() || !target || !target->Picture ||
        target->Picture->IsEmpty())
        return -1;
    const int code = FunctionSettings.RectificationOptions.RectificationMethod;
    if (code == rmOrthophotoDTM && !heightModel)
        return -1;
    if (code == rmOrthophotoTIN && !triangles)
        return -1;
    if (code == rmBilinear || code > rmOrthophotoTIN)
        return kRectificationMethodNotAvailable;

    TmcmImage& picture = *target->Picture;
    const TColor background = LayoutSettings.BackgroundColor;
    picture.Fill(background);
    const int width = picture.Width(), height = picture.Height();
    const double dX = (area.MaxX - area.MinX) / width;
    const double dY = (area.MaxY - area.MinY) / height;
    if (!(dX > 0.0) || !(dY > 0.0))
        return -1;

    if (progress) {
        progress->ShowProgressBar();
        progress->SetProgressPosition(0);
    }
    if (pointsOut) {
        pointsOut->CloudPoints.assign(size_t(width) * size_t(height), PointCloudPoint{});
        pointsOut->CloudCount = width * height;
        pointsOut->PointCloudWidth = width;
        pointsOut->PointCloudHeight = height;
        pointsOut->PointCloudRasterX = dX;
        pointsOut->PointCloudRasterY = dY;
        pointsOut->PointCloudOrder = 2;  // row by row
        pointsOut->InvalidateRasterIndex();
    }
    const Vector3 up{0, 0, 1};
    const int resampling = FunctionSettings.ResamplingType;
    const int degree = FunctionSettings.PolynomialOrder;
    const bool mirrorColumns = FunctionSettings.MirrorColumns != 0;
    const bool mirrorRows = FunctionSettings.MirrorRows != 0;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const TmcmImage& sourcePicture = *source->Picture;
    ImageParameterSet& set = source->Orientation;
    const double h = area.MinZ;

    // Pictures in 8-bit grey or 24-bit colour are sampled a row at a time: the positions within the
    // method's range go to InterpolatePixelsAt, the others keep the background.
    const TmcmImageFormat sourceFormat = sourcePicture.ImageFormat();
    const bool rowSampling = (sourceFormat == IF_GREY8 || sourceFormat == IF_RGB24) && resampling <= 2;
    const size_t columns = size_t(width);
    std::vector<double> pxs(columns), pys(columns);
    std::vector<std::uint8_t> samples(size_t(sourcePicture.BytesPerPixel()) * columns);
    std::vector<TColor> values(columns);
    for (int i = 0; i < height; ++i) {
        const double Y = area.MinY + i * dY;
        std::uint8_t* line = picture.ScanLine(mirrorRows ? height - 1 - i : i);
        for (int j = 0; j < width; ++j) {
            const double X = area.MinX + j * dX;
            ImagePointRecord point;
            bool covered = false;
            switch (code) {
            case rmProjective:
            case rmAffine:
            case rmSimilarity:
            case rmPolynomial: {
                ImagePointRecord pixel, planePoint;
                pixel.X = j;
                pixel.Y = i;
                AffineTransformPoint(pixel, target->Orientation.ImageToPixel, planePoint);
                if (code == rmPolynomial) {
                    PolynomialTransformPoint(planePoint, degree, set.PolynomialParX.get(), set.PolynomialParY.get(), point);
                    covered = true;
                } else {
                    covered = PlaneProjectiveForward(planePoint, point, set);
                }
                break;
            }
            default: {
                ObjectPointRecord object;
                object.X = X;
                object.Y = Y;
                object.Z = h;
                bool found = true;
                if (code == rmOrthophotoDTM) {
                    int status = 0;
                    const double Z = InterpolateRasterZ(*heightModel, object, status);
                    found = status == 0;
                    object.Z = Z;
                } else if (code == rmOrthophotoTIN) {
                    found = FirstTriangleHit(*triangles, std::views::iota(0, int(triangles->size())), up, object);
                    if (pointsOut) {
                        size_t slot = size_t(i) * size_t(width) + size_t(j);
                        StoreCloudPoint(*pointsOut, slot, object);
                    }
                }
                covered = found && ProjectIntoImage(object, set, point);
                break;
            }
            }
            values[size_t(j)] = background;
            pxs[size_t(j)] = std::numeric_limits<double>::quiet_NaN();
            // Far off the format the distortion polynomial turns back into the picture: ghosts beside its edges.
            if (!covered || !IsInImageFormat(*source, point, 0.1))
                continue;
            ImagePointRecord distorted, pixel;
            ApplyDistortion(point, distorted, set.Interior, flags);
            TransformPointAffine(distorted, pixel, set.ImageToPixel);
            if (rowSampling) {
                if (pixel_detail::InMethodRange(sourcePicture, pixel.X, pixel.Y, resampling)) {
                    pxs[size_t(j)] = pixel.X;
                    pys[size_t(j)] = pixel.Y;
                }
            } else {
                const TColor value = InterpolatePixel(sourcePicture, pixel, resampling, background);
                values[size_t(j)] = value == clNone ? background : value;
            }
        }
        if (rowSampling) {
            InterpolatePixelsAt(sourcePicture, pxs.data(), pys.data(), width, resampling, samples.data());
            for (int j = 0; j < width; ++j)
                if (!std::isnan(pxs[size_t(j)]))
                    values[size_t(j)] = sourceFormat == IF_GREY8 ? GreyColor(samples[size_t(j)])
                                                                 : BgrToColor(samples.data() + 3 * size_t(j));
        }
        for (int j = 0; j < width; ++j)
            StorePixel(picture, line, mirrorColumns ? width - 1 - j : j, values[size_t(j)]);
        if (progress && (i + 1) % kProgressRows == 0)
            progress->SetProgressPosition(ProgressPosition(i + 1, height));
    }
    if (progress)
        progress->HideProgressBar();
    target->Modified = true;
    return 0;
}

void ComputeTransformedImageExtent(const TImageRecord* image, const TransParameterSet& transform, QRect& rect)
{
    if (!image || !image->Picture || image->Picture->IsEmpty())
        return;
    const double w = image->Picture->Width(), h = image->Picture->Height();
    const double border[8][2] = {{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2}, {w, h}, {w / 2, h}, {0, h}, {0, h / 2}};
    InteriorOrientation interior = image->Orientation.Interior;
    const TransParameterSet& toPixel = image->Orientation.ImageToPixel;
    double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483647.0, maxY = -2147483647.0;
    for (const auto& corner : border) {
        ImagePointRecord pixel, point, corrected;
        pixel.X = corner[0];
        pixel.Y = corner[1];
        TransformPointAffineInverse(pixel, point, toPixel);
        CorrectDistortion(point, corrected, interior, LayoutSettings.ImageCorrections);
        TransformPointAffine(corrected, pixel, toPixel);
        double x = pixel.X, y = pixel.Y;
        ProjectiveInverseXY(x, y, transform, pixel.X, pixel.Y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Positions beyond the integer range (a nearly singular transformation) are held at its ends; a
    // transformation that gives no position at all gives no extent.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) {
        rect = QRect();
        return;
    }
    const auto limit = [](double v) { return std::clamp(v, -2147483647.0, 2147483647.0); };
    rect.setCoords(int(std::trunc(limit(minX))), int(std::trunc(limit(minY))), int(std::nearbyint(limit(maxX))),
                   int(std::nearbyint(limit(maxY))));
}
