#pragma once
// Synthetic images: a camera at an exterior orientation looks at textured triangle meshes; every
// pixel's ray meets the mesh in front of the camera (first hit in mesh order, or the nearest) and
// takes the grey value or colour that the hit point has in an oriented texture image. Optionally the
// orientation moves during the exposure under a focal-plane shutter. Rows run on all cores; the result does not depend on the
// number of threads.

#include "Bodies.h"
#include "ExposureModel.h"
#include "Orientation.h"
#include "StatusCodes.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class TevoServices;
class TImageRecord;
class TmcmImage;

// One rendering job.
struct TRenderJob {
    QString NewImageName;          // "NewImage" of a simulation file
    ImageParameterSet Target;      // camera and orientation of the image to render
    QString CameraFile;            // "IntOri"
    QString OrientationFile;       // "ExtOri"
    QString TextureFile;           // "TextureImage"
    const TmcmImage* TexturePicture = nullptr;  // not owned
    ImageParameterSet Texture;     // orientation of the texture picture
    QString TriangleFile;          // "Triangles"
    TriangleData Mesh;
    // Non-empty: each body's own mesh with its own texture image (BodyTexture); not owned.
    std::vector<const TBodyRecord*> TextureBodies;
    int Width = 0;                 // pixel columns and rows of the result
    int Height = 0;
    bool Check3D = false;          // nearest hit instead of the first
    bool ExposureOn = false;
    ExposureSettings Exposure;
};

// Statuses besides 0: 2013 no texture picture, 2014 no triangles, 1000 aborted, 5002 larger than the
// limits below, 5003 no picture made (memory ran out).
inline constexpr int RenderNoTexture = Status::ImageNotFound;
inline constexpr int RenderNoTriangles = Status::NoTrianglesOrMemory;
inline constexpr int RenderAborted = Status::Cancelled;
inline constexpr int RenderTooLarge = Status::BadParameter;
inline constexpr int RenderNoPicture = Status::NoPicture;

// The largest image rendered, as for the program's other image products: 20000 pixels a side and at
// most kMaxImageDataSize bytes of picture data (ImageDataSize: 4 bytes counted per colour pixel).
inline constexpr int RenderMaxSide = 20000;
// RenderTooLarge when Width x Height of the job, in the pixel format its texture gives, passes those
// limits; else 0.
int RenderSizeStatus(const TRenderJob& job);
// What a rendering status says to the user: "Error " and the code, followed for RenderTooLarge by the
// image size and the limit it passes, for RenderNoPicture by the size that found no memory, for
// RenderNoTexture by the texture file that is not a loaded project image, for RenderNoTriangles by the
// missing triangles.
QString RenderStatusText(int status, const TRenderJob& job);

// The rendered image (its orientation the job's target, its picture Width x Height pixels in the
// texture's format: 8-bit grey or palette with the texture's palette, else colour; with texture bodies
// colour unless every body texture has that 8-bit format and palette), or nil with the status. Rays
// that miss stay black; hits outside the texture picture take the value 255: white in a grey or colour
// result, palette entry 255 in a palette one. useIndex false searches the triangle list for every ray
// (the same hits, for comparison).
std::unique_ptr<TImageRecord> RenderSyntheticImage(const TRenderJob& job, TevoServices* progress = nullptr,
                                                   const std::atomic<bool>* abort = nullptr, int* status = nullptr,
                                                   bool useIndex = true);

// The exterior orientation of result pixel (column, row) of the job: E0 of the target, moved by the
// exposure when it is on.
ExteriorOrientation PixelExposureOrientation(const TRenderJob& job, int column, int row);
