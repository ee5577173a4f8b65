#pragma once
// Normal-case (epipolar) image pairs: both images of an oriented pair are turned into the system of
// the stereo base (X along the base from the left to the right projection centre, base length 1) and
// re-projected, each from its own centre, onto the plane Z = c of that system, so that corresponding
// points share a row. Here live the geometry of the pair, the output format modes, the size check,
// the window rectangles, the new images' orientations and the resampling through the rectification
// engine; the dialog only maps its controls onto these.
//
// Plane coordinates X, Y of an area are coordinates in the plane Z = c of the base system; a
// normal-case picture shows X growing to the right and Y growing upwards (mirrored rows).

#include "Orientation.h"
#include "StatusCodes.h"
#include "PlaneViews.h"  // PointListSettings
#include "TmcmImage.h"   // TmcmImageFormat

#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TImageListStructure;
class TImageRecord;
class TModelRecord;
class TevoServices;

// The output format modes of the dialog's drop-down.
enum NormalFormatMode : std::uint8_t { nfInputImage = 0, nfOptimalSize = 1, nfUserDefined = 2, nfWindow = 3 };

// The two projection centres coincide: there is no base to turn the pair about.
inline constexpr int kNormalCentresCoincide = Status::DegenerateGeometry;

// One side's normal-case image in the plane Z = c.
struct NormalCaseArea {
    double MinX = 0.0;
    double MaxX = 0.0;
    double MinY = 0.0;
    double MaxY = 0.0;
    double Z = 0.0;     // the principal distance c of the normal-case image, negative like Ck
    double ResX = 0.0;  // plane units per pixel
    double ResY = 0.0;
    int Width = 0;      // pixels
    int Height = 0;
};

// Width and height from the extent and the resolution, each rounded (halves to even); 0 where the
// resolution is 0.
void ComputeNormalAreaSize(NormalCaseArea& area);

// The pair in the base system: relative orientation of independent pairs (method 1) with the left
// centre at (0, 0, 0) and the right one at (1, 0, 0). 0, or kNormalCentresCoincide (outputs untouched)
// when the centres lie closer than 1e-9 times their distance from the origin (at least 1e-9 apart).
int NormalCasePair(const ExteriorOrientation& left, const ExteriorOrientation& right, ExteriorOrientation& leftModel,
                   ExteriorOrientation& rightModel);

// The image corner (x, y), corrected for distortion, through the image's rotation onto the plane
// Z = c from the image's centre at the origin; the area's extent is widened to hold it. False (area
// untouched) when the corner's ray does not meet the plane in front of the camera.
bool ProjectCornerToNormalImage(const ImageParameterSet& image, NormalCaseArea& area, double c, double x, double y);

// Output format of the modes Input image and Optimal size for the pair (images in the base system
// with their centres at the origin); the left area's resolution and Z come from the left image, and
// in Optimal size each area spans its image's footprint along the rows, both the left one's across
// them, so that corresponding points share a row. False
// when an image is missing, a pixel size is 0, or a corner misses the plane. The other modes keep
// their extents: their sizes come from ComputeNormalAreaSize.
bool ComputeNormalFormat(std::uint8_t mode, const TImageRecord& left, const TImageRecord& right,
                         NormalCaseArea& leftArea, NormalCaseArea& rightArea);

// The reduction of the output: bytes of the left area's picture (ImageDataSize of the format);
// above 3e8 the factor is bytes / 3e8 rounded, plus 1, else 1.
struct NormalReduction {
    double Bytes = 0.0;
    double Factor = 1.0;
    bool NeedsReduction = false;
};
NormalReduction NormalReductionFor(TmcmImageFormat format, int width, int height);

// A window rectangle (display pixels over a view W x H) onto the reference area's extent, the
// rectangle's top at MaxY. A maximum not above its minimum becomes minimum + 1; size recomputed.
void WindowRectToArea(const NormalCaseArea& reference, const QRect& rect, int viewWidth, int viewHeight,
                      NormalCaseArea& area);

// The plane position of pixel (x, y) of a picture w x h that spans the area (row 0 at MaxY).
void NormalPlanePosition(const NormalCaseArea& area, double x, double y, int width, int height, double& X,
                         double& Y);

// The new image's orientation: a default interior orientation with Ck := c, the area as format
// (centred on the picture), pixel size and counts from the picture (area size without one), the
// principal point where the plane's origin lies, and the image-to-pixel block of the picture;
// exterior: E's scale and centre, rotation E.R x transpose of the input's present (base-system)
// rotation with its angles in the new record's rotation order; orientation kind from the input.
// The new record's backup slots take the new orientation.
void SetNormalImageOrientation(const TImageRecord& input, TImageRecord& image, const ExteriorOrientation& E,
                               const NormalCaseArea& area);

// The engine's area of a normal-case picture: plane extent, resolution, MinZ = c.
PointListSettings NormalEngineArea(const NormalCaseArea& area);

// Resamples the source (oriented in the base system, centre at the origin) into the target's picture
// over the area with RectifySingleImage, in bands of rows so that a run can be stopped between bands.
// The rectification settings (method 5, mirror flags, resampling) are the caller's. 0; -1 without
// pictures or with an empty area; 1000 when aborted (the target's picture is then incomplete).
int RenderNormalImage(TImageRecord* source, TImageRecord* target, const NormalCaseArea& area, TevoServices* progress,
                      const std::atomic<bool>* abort);

// A new record whose picture is like the source's (format and palette), the area's size divided by
// the factor, rendered over the area at the reduced resolution and oriented by
// SetNormalImageOrientation with E. Nil with status: -1 no source picture, 5003 picture not made,
// 1000 aborted, or the engine's status.
std::unique_ptr<TImageRecord> CreateNormalImage(TImageRecord* source, const NormalCaseArea& area, double factor,
                                                const ExteriorOrientation& E, TevoServices* progress,
                                                const std::atomic<bool>* abort, int& status);

// "Model " + left number + "-" + right number.
QString NormalModelName(int leftNumber, int rightNumber);
// The model of a normal-case pair: both images, the normal case as its relative orientation (no
// rotations, base (1, 0, 0)), oriented, method 1, base length 1.
std::unique_ptr<TModelRecord> MakeNormalCaseModel(const QString& name, TImageRecord* left, TImageRecord* right);

// The rectification settings while the dialog is open: method 5 and mirrored rows; Restore puts back
// what Switch found.
struct NormalSettingsBackup {
    std::uint8_t Method = 0;
    std::uint8_t MirrorColumns = 0;
    std::uint8_t MirrorRows = 0;
    void Switch();
    void Restore() const;
};

// Every image's interior and exterior orientation as the dialog found them, put back when it closes
// for the images kept that are still listed; images made meanwhile are kept as they were made. Held here rather
// than in the records' backup slots, which other tools keep their own values in.
class TNormalOrientationBackup {
public:
    void Take(const TImageListStructure& images);
    void Restore(const TImageListStructure& images) const;
    // Adds an image made while the dialog is open with the orientation it has now (done nothing when
    // the image is kept already).
    void Keep(TImageRecord* image);
    // The exterior orientation the image had when the backup was taken; nil for an image made later.
    const ExteriorOrientation* SavedExterior(const TImageRecord* image) const;
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        TImageRecord* Image = nullptr;
        InteriorOrientation Interior;
        ExteriorOrientation Exterior;
    };
    std::vector<Entry> entries_;
};
