#include "SyntheticRenderer.h"

#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "MonoPlotting.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "Services.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <cmath>

namespace {

constexpr TColor kRendererWhite = 0xFFFFFF;

// A mesh with its texture, ready for many rays.
struct TRendererSurface {
    const TriangleData* Mesh = nullptr;
    TMonoplotMeshIndex Index;
    const TmcmImage* Picture = nullptr;
    const ImageParameterSet* Orientation = nullptr;
};

TColor rendererTextureValue(const TmcmImage& picture, const ImageParameterSet& orientation,
                            const ObjectPointRecord& hit, int method)
{
    ImagePointRecord image, pixel;
    if (!ProjectObjectPoint(orientation, hit, image, true, pixel))
        return kRendererWhite;
    if (picture.ImageFormat() == IF_PAL8) {
        const long x = std::lrint(pixel.X), y = std::lrint(pixel.Y);
        if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
            return kRendererWhite;
        return picture.Pixel(int(x), int(y));
    }
    return InterpolatePixel(picture, pixel, method, kRendererWhite);
}

}  // namespace

ExteriorOrientation PixelExposureOrientation(const TRenderJob& job, int column, int row)
{
    const ExteriorOrientation& e0 = job.Target.Exterior;
    if (!job.ExposureOn)
        return e0;
    return PixelExposureOrientation(e0, job.Exposure, column, row, job.Width, job.Height);
}

std::unique_ptr<TImageRecord> RenderSyntheticImage(const TRenderJob& job, TevoServices* progress,
                                                   const std::atomic<bool>* abort, int* status, bool useIndex)
{
    int dummy = 0;
    int& result = status ? *status : dummy;
    result = 0;
    if (!job.TexturePicture || job.TexturePicture->IsEmpty()) {
        result = RenderNoTexture;
        return nullptr;
    }
    std::vector<TRendererSurface> surfaces;
    if (job.TextureBodies.empty()) {
        surfaces.resize(1);
        surfaces[0].Mesh = &job.Mesh;
        surfaces[0].Picture = job.TexturePicture;
        surfaces[0].Orientation = &job.Texture;
    } else {
        surfaces.resize(job.TextureBodies.size());
        for (size_t b = 0; b < job.TextureBodies.size(); ++b) {
            const TBodyRecord* body = job.TextureBodies[b];
            surfaces[b].Mesh = &body->Triangles;
            const TImageRecord* texture = body->BodyTexture;
            if (texture && texture->Picture && !texture->Picture->IsEmpty()) {
                surfaces[b].Picture = texture->Picture.get();
                surfaces[b].Orientation = &texture->Orientation;
            }
        }
    }
    bool anyTriangles = false;
    for (TRendererSurface& s : surfaces) {
        anyTriangles = anyTriangles || !s.Mesh->Triangles.empty();
        if (useIndex && !s.Mesh->Triangles.empty())
            s.Index.Build(*s.Mesh);
    }
    if (!anyTriangles || job.Width < 1 || job.Height < 1) {
        result = RenderNoTriangles;
        return nullptr;
    }
    if (PictureExceedsMemoryLimit(job.Width, job.Height)) {
        result = RenderNoPicture;
        return nullptr;
    }

    const TmcmImage& texture = *job.TexturePicture;
    const bool colour = texture.ImageFormat() != IF_GREY8;
    auto record = std::make_unique<TImageRecord>();
    record->Orientation = job.Target;
    record->Picture = std::make_unique<TmcmImage>();
    if (!record->Picture->Create(job.Width, job.Height, colour ? IF_RGB24 : IF_GREY8)) {
        result = RenderNoPicture;
        return nullptr;
    }
    if (!colour)
        record->Picture->SetPalette(texture.Palette());
    TmcmImage& picture = *record->Picture;

    const double sx = double(job.Target.Interior.Sx) / job.Width;
    const double sy = double(job.Target.Interior.Sy) / job.Height;
    const int method = FunctionSettings.ResamplingType;
    const uint16_t corrections = LayoutSettings.ImageCorrections;
    const bool moving = job.ExposureOn && job.Exposure.ShutterType != ShutterNone;

    if (progress)
        progress->SetProgressPosition(0);
    const auto renderRow = [&](int r) {
        // Rays need an image record; each row has its own, so rows may run on any thread.
        TImageRecord ray;
        ray.Orientation = job.Target;
        InteriorOrientation interior = job.Target.Interior;
        uint8_t* line = picture.ScanLine(r);
        for (int i = 0; i < job.Width; ++i) {
            if (moving)
                ray.Orientation.Exterior = PixelExposureOrientation(job, i, r);
            ImagePointRecord pixel, measured, ideal;
            SetImagePointXY(pixel, i * sx, r * sy);
            if (!TransformPointAffineInverse(pixel, measured, job.Target.ImageToPixel))
                continue;
            CorrectDistortion(measured, ideal, interior, corrections);
            const TRendererSurface* chosen = nullptr;
            ObjectPointRecord best;
            double bestDistance = 1e30;
            const Vector3 centre{ray.Orientation.Exterior.X0, ray.Orientation.Exterior.Y0,
                                 ray.Orientation.Exterior.Z0};
            for (const TRendererSurface& s : surfaces) {
                if (s.Mesh->Triangles.empty())
                    continue;
                ObjectPointRecord hit;
                // A camera sees only what lies in front of it: ground behind it must not show
                // where a ray looks up into the open.
                const int found = useIndex ? MonoplotOnTriangles(ideal, &ray, s.Index, job.Check3D, hit, true)
                                           : MonoplotOnTriangles(ideal, &ray, *s.Mesh, job.Check3D, hit, true);
                if (found != 0)
                    continue;
                if (surfaces.size() == 1) {
                    chosen = &s;
                    best = hit;
                    break;
                }
                const double d = Distance3D(centre, Vector3{hit.X, hit.Y, hit.Z});
                if (d < bestDistance) {
                    bestDistance = d;
                    chosen = &s;
                    best = hit;
                }
            }
            if (!chosen)
                continue;
            const TColor value = chosen->Picture && chosen->Orientation
                                     ? rendererTextureValue(*chosen->Picture, *chosen->Orientation, best, method)
                                     : kRendererWhite;
            if (colour)
                ColorToBGRBytes(value, line + 3 * i);
            else
                line[i] = uint8_t(value & 0xFF);
        }
    };
    const int rows = RunImageRows(job.Height, renderRow, progress, abort);
    if (progress)
        progress->SetProgressPosition(0);
    if (rows == kImageRowsAborted) {
        result = RenderAborted;
        return nullptr;
    }
    return record;
}
