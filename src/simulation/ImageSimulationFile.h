#pragma once
// The image simulation file: blocks of keyword lines ("NewImage", "IntOri", "ExtOri", "Triangles",
// "TextureImage" with "=") each ended by a line starting with "ENDIMAGE", which renders one image
// with the block's camera, orientation and mesh and the project image named as texture. Values carry
// over from one block to the next; a line holding "#" is a comment.

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class TevoServices;
class TImageListStructure;
class TImageRecord;
struct TRenderJob;

struct TSimulatedImage {
    std::unique_ptr<TImageRecord> Image;
    QString Name;  // the block's "NewImage"
};

// Files the blocks name are read relative to the simulation file's folder (absolute names as they
// stand); they are only read. The texture is the image of the list whose file is the named file (its
// full path, else its file name), with its picture loaded; none: 2013. Every block rendered is
// appended to images. Returns 0 (also for a file without ENDIMAGE), the open status of the file, or
// the first error of a block (camera, orientation, mesh, texture, 5002 a size beyond the rendering
// limits with the size left in the job, rendering, 1000 aborted), which ends the reading.
int ReadImageSimulationFile(const QString& fileName, TRenderJob& job, const TImageListStructure& textures,
                            std::vector<TSimulatedImage>& images, TevoServices* progress = nullptr,
                            const std::atomic<bool>* abort = nullptr);
