#pragma once
// Point clouds filled by monoplotting a regular raster onto the triangle mesh of an object: an image
// raster (pixels of an oriented image, each pixel's ray cast onto the mesh, first hit in the mesh's
// list) or an object raster (vertical lines through X, Y positions, first triangle of the list that
// holds the crossing). Every visited position gives one point; a miss is (0, 0, 0) with colour 0.
//
// A run works on the target object's cloud; an aborted run gives the target back its earlier cloud
// (or none). Rasters whose steps are not positive or whose point array would be absurdly large are
// refused before anything is allocated.

#include <QString>

#include <cstdint>
#include <functional>

class TBodyRecord;
class TBodyStructure;
class TImageRecord;

// Pixels, both upper bounds excluded from the visit.
struct TImageRaster {
    int XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    int XStep = 1, YStep = 1;
};

// Object coordinates in base length units, both upper bounds excluded from the visit.
struct TObjectRaster {
    double XMin = 0.0, XMax = 0.0, YMin = 0.0, YMax = 0.0;
    double DX = 1.0, DY = 1.0;
};

// More points than this are refused (about 2 GB of cloud).
inline constexpr std::int64_t MaxRasterPoints = std::int64_t(1) << 26;

// The count shown under the raster: ((xmax - xmin + 1) div x step + 1) x ((ymax - ymin + 1) div
// y step + 1) for the image, round((Xmax - Xmin) / dX x (Ymax - Ymin) / dY) for the object; 0 where
// a step is not positive.
std::int64_t ImageRasterShownCount(const TImageRaster& raster);
double ObjectRasterShownCount(const TObjectRaster& raster);

enum class TRasterCheck { Ok, BadStep, TooLarge };
// The point array a run makes (image: as its shown count; object: round(((Xmax - Xmin) / dX + 1) x
// ((Ymax - Ymin) / dY + 1))), or why the raster is refused.
TRasterCheck CheckImageRaster(const TImageRaster& raster, std::int64_t& arraySize);
TRasterCheck CheckObjectRaster(const TObjectRaster& raster, std::int64_t& arraySize);
QString RasterCheckMessage(TRasterCheck check);

// Visited positions per row and rows of a raster (the upper bounds excluded).
std::int64_t ImageRasterColumns(const TImageRaster& raster);
std::int64_t ImageRasterRows(const TImageRaster& raster);
std::int64_t ObjectRasterColumns(const TObjectRaster& raster);
std::int64_t ObjectRasterRows(const TObjectRaster& raster);

// Called after every row on the calling thread.
struct TRasterRunHooks {
    std::function<void(int percent)> Progress;  // rows done in percent
    std::function<bool()> Abort;                 // true ends the run (the earlier cloud comes back)
};

enum TRasterRunStatus : int {
    RasterDone = 0,
    RasterAborted = 1,
    RasterRefused = 2,     // steps or size (see CheckImageRaster)
    RasterNoMemory = 3,
    RasterMissing = -1,    // no image, no mesh or no target: nothing computed
};

// The image raster onto the surface object's mesh; the target's cloud gets the points, format 2.
// visited := the positions visited (the cloud's count).
int MonoplotImageRaster(const TImageRecord* image, const TImageRaster& raster, TBodyRecord* target,
                        const TBodyRecord* surface, const TRasterRunHooks& hooks);
// The object raster onto the surface object's mesh (the image is required but not used).
int MonoplotObjectRaster(const TImageRecord* image, const TObjectRaster& raster, const TBodyRecord* surface,
                         const TRasterRunHooks& hooks, TBodyRecord* target);

// One run as the frame's Start makes it: the raster is checked first (message := why it is refused);
// the target is the object of that name, or a new one added to the objects, also when there is no
// mesh to compute on; the object made stays, an aborted run's too; the project is marked modified
// after a completed run or when an object was made. target := the target after a completed run or
// the object made (nil otherwise). objectRaster selects the kind.
struct TPointCloudRun {
    bool ObjectRaster = false;
    TImageRaster Image;
    TObjectRaster Object;
    TImageRecord* Picture = nullptr;  // the image worked on
    TBodyRecord* Surface = nullptr;   // the object with the mesh
    QString TargetName;
    TBodyRecord* Target = nullptr;    // the object of the row chosen; nil: the object of TargetName
};
int RunPointCloudRaster(TBodyStructure& objects, const TPointCloudRun& run, const TRasterRunHooks& hooks,
                        TBodyRecord*& target, QString& message);
