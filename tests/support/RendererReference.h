/*
 * Rebuilds RenderSyntheticImage's output. It makes one surface per textured body, or one for the
 * job mesh, and indexes each mesh. For each target pixel it maps the pixel to an ideal image
 * point, intersects the ray with the surfaces, keeps the hit nearest the projection centre and
 * samples that surface's texture through TextureValue. Where projection fails or a point leaves a
 * palette texture, TextureValue returns white.
 */
#pragma once
// The synthetic renderer as a plain loop, pixel by pixel through the per-point interpolation and on
// one thread: the byte-for-byte reference of the row-form renderer.

#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "MonoPlotting.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "Settings.h"
#include "SyntheticRenderer.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <cmath>
#include <memory>
#include <vector>

namespace renderref {

inline constexpr TColor kWhite = 0xFFFFFF;

// Pairs a mesh with its search index and, when one is usable, a texture picture and orientation. A
// body without a usable texture keeps null pointers and renders white.
struct Surface {
    const TriangleData* Mesh = nullptr;
    TMonoplotMeshIndex Index;
    const TmcmImage* Picture = nullptr;
    const ImageParameterSet* Orientation = nullptr;
};

// An 8-bit result takes a palette texture's index at the nearest pixel.
inline TColor TextureValue(const TmcmImage& picture, const ImageParameterSet& orientation,
                           const ObjectPointRecord& hit, int method, bool index)
{
    ImagePointRecord image, pixel;
    if (!ProjectObjectPoint(orientation, hit, image, true, pixel))
        return kWhite;
    if (index && picture.ImageFormat() == IF_PAL8) {
        // The bounds test runs on the unrounded position so that rounding to the nearest centre
        // stays inside the picture; 4.6 rounds to column 5.
        if (!(pixel.X >= 0 && pixel.X <= picture.Width() - 1 && pixel.Y >= 0 && pixel.Y <= picture.Height() - 1))
            return kWhite;
        return picture.ScanLine(int(pixel.Y + 0.5))[int(pixel.X + 0.5)];  // the nearest centre
    }
    return InterpolatePixel(picture, pixel, method, kWhite);
}

// RenderSyntheticImage's picture for a job it renders (nil where it renders nothing).
inline std::unique_ptr<TmcmImage> RenderedPicture(const TRenderJob& job)
{
    if (!job.TexturePicture || job.TexturePicture->IsEmpty() || job.Width < 1 || job.Height < 1)
        return nullptr;
    std::vector<Surface> surfaces;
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
    for (Surface& s : surfaces)
        if (!s.Mesh->Triangles.empty())
            s.Index.Build(*s.Mesh);

    const TmcmImage& texture = *job.TexturePicture;
    // Bodies whose textures differ from the 8-bit texture in format or palette give a colour result.
    bool colour = texture.ImageFormat() == IF_RGB24;
    for (const Surface& s : surfaces)
        colour = colour || (!job.TextureBodies.empty() && s.Picture &&
                            (s.Picture->ImageFormat() != texture.ImageFormat() ||
                             (texture.ImageFormat() == IF_PAL8 && s.Picture->Palette() != texture.Palette())));
    auto picture = std::make_unique<TmcmImage>();
    if (!picture->Create(job.Width, job.Height, colour ? IF_RGB24 : texture.ImageFormat()))
        return nullptr;
    // An 8-bit result takes the job texture's palette, so the stored indices keep their colours.
    if (!colour)
        picture->SetPalette(texture.Palette());
    // Pixel i is placed at i times Sx / Width, spreading the rendered grid over the target's full
    // Sx by Sy size. With Sx 4000 and width 1000, pixel 3 maps to 12.
    const double sx = double(job.Target.Interior.Sx) / job.Width;
    const double sy = double(job.Target.Interior.Sy) / job.Height;
    const int method = FunctionSettings.ResamplingType;
    const uint16_t corrections = LayoutSettings.ImageCorrections;
    const bool moving = job.ExposureOn && job.Exposure.ShutterType != ShutterNone;
    for (int r = 0; r < job.Height; ++r) {
        TImageRecord ray;
        ray.Orientation = job.Target;
        InteriorOrientation interior = job.Target.Interior;
        uint8_t* line = picture->ScanLine(r);
        for (int i = 0; i < job.Width; ++i) {
            // With a moving shutter each pixel gets its own exterior orientation from
            // PixelExposureOrientation; otherwise the target's orientation serves every pixel.
            if (moving)
                ray.Orientation.Exterior = PixelExposureOrientation(job, i, r);
            ImagePointRecord pixel, measured, ideal;
            SetImagePointXY(pixel, i * sx, r * sy);
            // Pixels whose inverse pixel transform fails are skipped and keep whatever Create left
            // there.
            if (!TransformPointAffineInverse(pixel, measured, job.Target.ImageToPixel))
                continue;
            CorrectDistortion(measured, ideal, interior, corrections);
            const Surface* chosen = nullptr;
            ObjectPointRecord best;
            double bestDistance = 1e30;
            const Vector3 centre{ray.Orientation.Exterior.X0, ray.Orientation.Exterior.Y0,
                                 ray.Orientation.Exterior.Z0};
            for (const Surface& s : surfaces) {
                if (s.Mesh->Triangles.empty())
                    continue;
                ObjectPointRecord hit;
                // A nonzero result from MonoplotOnTriangles means the ray misses this surface.
                if (MonoplotOnTriangles(ideal, &ray, s.Index, job.Check3D, hit, true) != 0)
                    continue;
                // With a single surface the first hit is taken without measuring its distance.
                if (surfaces.size() == 1) {
                    chosen = &s;
                    best = hit;
                    break;
                }
                // Among several bodies the hit closest to the projection centre wins; the strict
                // comparison keeps the earlier surface on a tie.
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
                                     ? TextureValue(*chosen->Picture, *chosen->Orientation, best, method, !colour)
                                     : kWhite;
            if (colour)
                ColorToBGRBytes(value, line + 3 * i);
            else
                line[i] = uint8_t(value & 0xFF);
        }
    }
    return picture;
}

}  // namespace renderref
