#pragma once
// The image simulation file: blocks of keyword lines ("NewImage", "IntOri", "ExtOri", "Triangles",
// "TextureImage" with "=") each ended by a line starting with "ENDIMAGE", which renders one image
// with the block's camera, orientation and mesh and the project image named as texture. Values carry
// over from one block to the next; a line holding "#" is a comment. A file may hold many thousands of
// blocks: each image is handed on as it is made, and the writer below puts it on disk at once.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TevoServices;
class TImageListStructure;
class TImageRecord;
struct TRenderJob;

struct TSimulatedImage {
    std::unique_ptr<TImageRecord> Image;
    QString Name;  // the block's "NewImage"
};

// Takes each rendered image the moment it is made, so that the reader keeps none; a status other
// than 0 ends the reading with that status.
using TSimulatedImageSink = std::function<int(TSimulatedImage&)>;

// Files the blocks name are read relative to the simulation file's folder (absolute names as they
// stand); they are only read. The texture is the image of the list whose file is the named file (its
// full path, else its file name), with its picture loaded; none: 2013. Every block rendered goes to
// the sink. Returns 0 (also for a file without ENDIMAGE), the open status of the file, or the first
// error of a block (camera, orientation, mesh, texture, 5002 a size beyond the rendering limits with
// the size left in the job, rendering, 1000 aborted) or of the sink, which ends the reading.
int ReadImageSimulationFile(const QString& fileName, TRenderJob& job, const TImageListStructure& textures,
                            const TSimulatedImageSink& sink, TevoServices* progress = nullptr,
                            const std::atomic<bool>* abort = nullptr);

// The sink of a simulation file run: writes each image's picture into a folder as it is made and
// releases it, so that memory does not grow with the number of images. The images, without pictures,
// are kept until they join a list.
class TSimulatedImageWriter {
public:
    // defaultName names the images of blocks without "NewImage".
    TSimulatedImageWriter(const QString& folder, const QString& defaultName);

    // Writes the picture as the block's name made safe for a file name, with ".png" unless the name
    // ends in an image file extension, under a name that no file of the folder has ("name_2.png",
    // "name_3.png", ... when it is taken): nothing is replaced. The image then names that file, takes
    // the picture's size and is kept without its picture. The write's status when it fails.
    int Write(TSimulatedImage& image);
    // The images written so far, in the order made, without pictures.
    const std::vector<TSimulatedImage>& Images() const { return images_; }
    // The images join the list under the next free numbers (1 and up), marked modified; returns how
    // many. The writer is empty afterwards.
    int AddTo(TImageListStructure& list);
    // Removes the files written and forgets the images: an aborted run leaves nothing behind.
    void Discard();

private:
    QString freeFileName(const QString& name);

    QString folder_;
    QString defaultName_;
    std::vector<TSimulatedImage> images_;
    std::unordered_set<QString> taken_;       // file names written by this writer, in lower case
    std::unordered_map<QString, int> next_;   // per name (lower case): the next suffix to try
};
