#include "SyntheticRenderer.h"

#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "MonoPlotting.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "ResampleRows.h"
#include "Services.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The value 255 taken as a colour painted pure red where a colour texture has no pixel.
constexpr TColor kRendererWhite = 0xFFFFFF;

// A mesh with its texture, ready for many rays.
struct TRendererSurface {
    const TriangleData* Mesh = nullptr;
    TMonoplotMeshIndex Index;
    const TmcmImage* Picture = nullptr;
    const ImageParameterSet* Orientation = nullptr;
};

// The texture's value at a hit as the per-point reader gives it: white where the hit projects nowhere,
// for an 8-bit result from a palette texture the palette index of the nearest pixel (255 outside), else
// the interpolated value. With `row` set, an 8-bit grey or 24-bit colour texture of the picture's own
// format leaves the interpolation to the row form: the pixel position goes into column, row and false
// is returned.
bool rendererTextureValue(const TmcmImage& picture, const ImageParameterSet& orientation,
                          const ObjectPointRecord& hit, int method, bool index, bool row, TColor& value,
                          double& column, double& line)
{
    ImagePointRecord image, pixel;
    if (!ProjectObjectPoint(orientation, hit, image, true, pixel)) {
        value = kRendererWhite;
        return true;
    }
    if (index && picture.ImageFormat() == IF_PAL8) {
        // Nearest pixel whatever the resampling: a mean of palette indices is a colour neither pixel has.
        const bool inside = pixel.X >= 0 && pixel.X <= picture.Width() - 1 && pixel.Y >= 0 &&
                            pixel.Y <= picture.Height() - 1;
        // The pixel whose centre is nearest, as the nearest colour of any other texture.
        value = inside ? picture.ScanLine(int(pixel.Y + 0.5))[int(pixel.X + 0.5)] : kRendererWhite;
        return true;
    }
    if (row) {
        column = pixel.X;
        line = pixel.Y;
        return false;
    }
    value = InterpolatePixel(picture, pixel, method, kRendererWhite);
    return true;
}

// The result has the 8-bit format of an 8-bit texture (grey or palette), else colour. In the
// texture-bodies mode it stays 8-bit only while every body texture has that format (a palette one the
// same palette), since each body samples its own texture.
bool rendererColour(const TRenderJob& job)
{
    if (!job.TexturePicture)
        return false;
    const TmcmImage& texture = *job.TexturePicture;
    if (texture.ImageFormat() == IF_RGB24)
        return true;
    // Body textures in wrong colours: a colour body's red byte was kept as a grey value or palette index.
    for (const TBodyRecord* body : job.TextureBodies) {
        const TImageRecord* image = body ? body->BodyTexture : nullptr;
        if (!image || !image->Picture || image->Picture->IsEmpty())
            continue;
        const TmcmImage& own = *image->Picture;
        if (own.ImageFormat() != texture.ImageFormat() ||
            (own.ImageFormat() == IF_PAL8 && own.Palette() != texture.Palette()))
            return true;
    }
    return false;
}

QString rendererSize(const TRenderJob& job)
{
    return QString::number(job.Width) + QStringLiteral(" x ") + QString::number(job.Height) +
           QStringLiteral(" pixels");
}

}  // namespace

int RenderSizeStatus(const TRenderJob& job)
{
    if (job.Width > RenderMaxSide || job.Height > RenderMaxSide)
        return RenderTooLarge;
    const TmcmImageFormat format = rendererColour(job) ? IF_RGB24 : IF_GREY8;
    if (job.Width >= 1 && job.Height >= 1 && double(ImageDataSize(format, job.Width, job.Height)) > kMaxImageDataSize)
        return RenderTooLarge;
    return 0;
}

QString RenderStatusText(int status, const TRenderJob& job)
{
    QString text = QStringLiteral("Error ") + QString::number(status);
    if (status == RenderTooLarge) {
        text += QStringLiteral(": the image of ") + rendererSize(job);
        if (job.Width > RenderMaxSide || job.Height > RenderMaxSide)
            text += QStringLiteral(" is larger than ") + QString::number(RenderMaxSide) + QStringLiteral(" pixels a side");
        else
            text += QStringLiteral(" needs more than the limit of ") + QString::number(qint64(kMaxImageDataSize) / 1000000) +
                    QStringLiteral(" MB of picture data");
    } else if (status == RenderNoPicture) {
        text += QStringLiteral(": not enough memory for an image of ") + rendererSize(job);
    } else if (status == RenderNoTexture) {
        text += job.TextureFile.isEmpty()
                    ? QStringLiteral(": no texture image is named (TextureImage=)")
                    : QStringLiteral(": the texture image ") + job.TextureFile +
                          QStringLiteral(" is not loaded; it must be an image of the project with its picture loaded "
                                         "(open it in an image window)");
    } else if (status == RenderNoTriangles) {
        text += QStringLiteral(": there are no triangles to render");
    }
    return text;
}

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
    if (RenderSizeStatus(job) != 0) {
        result = RenderTooLarge;
        return nullptr;
    }

    const TmcmImage& texture = *job.TexturePicture;
    const bool colour = rendererColour(job);
    auto record = std::make_unique<TImageRecord>();
    record->Orientation = job.Target;
    record->Picture = std::make_unique<TmcmImage>();
    if (!record->Picture->Create(job.Width, job.Height, colour ? IF_RGB24 : texture.ImageFormat())) {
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
    // Textures the row form samples straight into the picture's rows.
    std::vector<std::uint8_t> rowForm(surfaces.size());
    for (size_t k = 0; k < surfaces.size(); ++k)
        rowForm[k] = surfaces[k].Picture && ResampleRowsFit(*surfaces[k].Picture, picture);
    const int bytes = picture.BytesPerPixel();
    const auto renderRow = [&](int r) {
        // Rays need an image record; each row has its own, so rows may run on any thread.
        TImageRecord ray;
        ray.Orientation = job.Target;
        InteriorOrientation interior = job.Target.Interior;
        uint8_t* line = picture.ScanLine(r);
        // Per chunk of columns: the texture positions left to the row form (NaN elsewhere) and the
        // surface each belongs to.
        double xs[kResampleRowChunk], ys[kResampleRowChunk];
        int from[kResampleRowChunk];
        for (int c0 = 0; c0 < job.Width; c0 += kResampleRowChunk) {
            const int n = std::min(kResampleRowChunk, job.Width - c0);
            int firstSurface = -1;
            bool mixed = false;
            for (int k = 0; k < n; ++k) {
                xs[k] = ys[k] = std::numeric_limits<double>::quiet_NaN();
                from[k] = -1;
                const int i = c0 + k;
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
                const int surface = int(chosen - surfaces.data());
                TColor value = kRendererWhite;
                if (chosen->Picture && chosen->Orientation
                    && !rendererTextureValue(*chosen->Picture, *chosen->Orientation, best, method, !colour,
                                             rowForm[size_t(surface)] != 0, value, xs[k], ys[k])) {
                    // Sampled below; white stays where the position lies outside the texture.
                    from[k] = surface;
                    mixed = mixed || (firstSurface >= 0 && firstSurface != surface);
                    if (firstSurface < 0)
                        firstSurface = surface;
                }
                if (colour)
                    ColorToBGRBytes(value, line + 3 * i);
                else
                    line[i] = uint8_t(value & 0xFF);
            }
            if (firstSurface < 0)
                continue;
            std::uint8_t* out = line + size_t(bytes) * size_t(c0);
            if (!mixed) {
                InterpolatePixelsAt(*surfaces[size_t(firstSurface)].Picture, xs, ys, n, method, out);
                continue;
            }
            // Rays of one chunk met several textures: each samples its own columns.
            double sxs[kResampleRowChunk], sys[kResampleRowChunk];
            for (size_t s = 0; s < surfaces.size(); ++s) {
                bool any = false;
                for (int k = 0; k < n; ++k) {
                    const bool own = from[k] == int(s);
                    any = any || own;
                    sxs[k] = own ? xs[k] : std::numeric_limits<double>::quiet_NaN();
                    sys[k] = own ? ys[k] : std::numeric_limits<double>::quiet_NaN();
                }
                if (any)
                    InterpolatePixelsAt(*surfaces[s].Picture, sxs, sys, n, method, out);
            }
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
