#pragma once
// Image configuration design: the camera stations of a scheme (aerial flight, oblique images, rings
// and spheres of convergent images, a stereo pair, one station per object point) and the creation of
// oriented image records from them, with the preview images that a later preview or the closing of
// the dialog removes again.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCameraRecord;
class TCoordinateListXYZ;
class TImageRecord;

// Larger blocks are refused: each image is a record with a window slot and a tree row.
inline constexpr int MaxBlockImages = 10000;

enum ImageScheme : int {
    SchemeAerial = 0,
    SchemeOblique = 1,
    SchemeClosed = 2,
    SchemeSemiSphere = 3,
    SchemeSphere = 4,
    SchemeAllAround = 5,
    SchemeSingleImage = 6,
    SchemeStereoModel = 7,
    SchemeObjectPoints = 8,
};

// One entry of a category's scheme list; State -1: listed but without a generator (shown disabled).
struct TSchemeEntry {
    QString Caption;
    int State = -1;
};
QStringList SchemeCategoryNames();
std::vector<TSchemeEntry> SchemesOfCategory(int category);

// The stored block values in base units (mm, radians, overlaps as fractions). The stereo convergence
// angle is the horizontal angle, the vertical angle the oblique angle: one value each.
struct TImageBlockParameters {
    double Distance = 5000.0;
    double Overlap = 0.6;
    double Sidelap = 0.2;
    double XFrom = -5000.0, XTo = 5000.0;
    double YFrom = -5000.0, YTo = 5000.0;
    double Direction = 0.0;
    double ObliqueAngle = 0.0;     // also the vertical angle
    double HorizontalAngle = 0.0;  // also the stereo convergence angle
    double BaseLength = 200.0;
    double PositionNoise = 0.0;
    double AngleNoise = 0.0;
};

// The value ranges of the scheme's edits; false at the first value outside its range.
bool CheckBlockParameters(int scheme, const TImageBlockParameters& p);

// What the schemes need of the camera: |principal distance| and the format size in mm.
struct TBlockCamera {
    double C = 0.0;
    double Width = 0.0;
    double Height = 0.0;
};
TBlockCamera BlockCameraOf(const TCameraRecord& camera);

struct TImageStation {
    double X0 = 0.0, Y0 = 0.0, Z0 = 0.0;
    double Omega = 0.0, Phi = 0.0, Kappa = 0.0;
};

struct TBlockPlan {
    long long Count = 0;  // images of the scheme, also when refused
    bool Refused = false; // more than MaxBlockImages: no stations
    std::vector<TImageStation> Stations;
};

// The stations of a scheme; points: the current object's points (scheme 8), may be nil. Parameters
// out of range give no stations.
TBlockPlan PlanImageBlock(int scheme, const TImageBlockParameters& p, const TBlockCamera& camera,
                          const TCoordinateListXYZ* points);

// Omega, phi (kappa 0) of a camera at the station whose viewing axis (-z) points at the origin.
TImageStation LookingAtOrigin(double x, double y, double z);

// Adds a new record to the project under the wanted number (the next free one when taken) and
// returns it; the project's image list owns it afterwards. Nil (the record dropped) when the wanted
// number is taken and none is free above it.
using TImageAdder = std::function<TImageRecord*(std::unique_ptr<TImageRecord> record, int number)>;
// Through the installed services (the main window numbers, names and lists it); without them
// straight into the project's image list.
TImageRecord* AddNewImageToProject(std::unique_ptr<TImageRecord> record, int number);

struct TBlockCreation {
    bool Noise = false;
    bool Bitmaps = false;  // a black picture per image in schemes 6 to 8
    int FirstNumber = 1;
};

// The images of the block, oriented and with the camera assigned, noise added afterwards when asked.
// nextNumber: the first number plus the number of images made (an image whose number is taken gets
// the next free one, and the number still grows by one); 0 when an image got 2147483647, after which
// no image is made (no number follows it: the caller says so). missingBitmaps (when given): how many images that were
// to get a bitmap got none (the camera's size beyond the picture limit, or no memory).
std::vector<TImageRecord*> CreateBlockImages(const TBlockPlan& plan, int scheme, TCameraRecord& camera,
                                             const TImageBlockParameters& p, const TBlockCreation& how,
                                             const TImageAdder& add, int& nextNumber, int* missingBitmaps = nullptr);
// What is said when images asked with bitmaps got none: how many, and why (the camera's pixel size
// with the limit of picture data it passes, no pixel size, or no memory for it).
QString MissingBitmapsMessage(int missing, const TCameraRecord& camera);

// count empty images; with a template its pixel transformation, interior orientation and camera link.
// nextNumber as for CreateBlockImages.
std::vector<TImageRecord*> CreateSingleImages(int count, const TImageRecord* templateImage, int firstNumber,
                                              const TImageAdder& add, int& nextNumber);

// The images a preview made carry the record flag PreviewImage.
void MarkPreviewImages(const std::vector<TImageRecord*>& images);
// Deletes every project image whose PreviewImage flag is set, walking the list from its end; how many went.
int DeletePreviewImages();
int PreviewImageCount();
