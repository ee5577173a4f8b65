#pragma once
// Cameras: the interior orientation (camera model) shared by cameras and images, the camera record
// with its presets by camera type, and the project's camera list keyed by camera name.

#include "ImagePoints.h"
#include "KeyedList.h"

#include <QString>
#include <QtContainerFwd>

#include <array>
#include <cstdint>
#include <memory>

// A 2D transformation block: 14 coefficients in the order a0, a1, a2, b0, b1, b2, c1, c2, a3, b3, c3
// and three spare places (index 0 is a0).
using TransParameterSet = std::array<double, 14>;

// The camera model, copied by value with its strings and point arrays.
struct InteriorOrientation {
    QString CameraName;  // the camera it was taken from: an image's link to its camera by name
    double Ck = -20.0;   // principal distance, kept negative
    double Xh = 0.0;
    double Yh = 0.0;
    double R0 = 0.0;     // radius of the zero crossing of radial distortion
    double K0 = 0.0;
    double A1 = 0.0, A2 = 0.0, A3 = 0.0, A4 = 0.0, A5 = 0.0, A6 = 0.0, A7 = 0.0;
    double B1 = 0.0, B2 = 0.0;
    double C1 = 0.0, C2 = 0.0, C3 = 0.0;
    double Pr = 0.0;     // panorama radius
    double Ps = 0.0;     // panorama sector, radians
    double FormatXmin = 0.0;
    double FormatXmax = 0.0;
    double FormatYmin = 0.0;
    double FormatYmax = 0.0;
    double FormatWidth = 0.0;
    double FormatHeight = 0.0;
    double Px = 1.0;     // pixel size, image units per pixel
    double Py = 1.0;
    int Sx = 0;          // picture size in pixels
    int Sy = 0;
    uint8_t TransMode = 0;  // interior-transformation type 0..8
    TransParameterSet PixelToImagePar{};
    TransParameterSet ImageToPixelPar{};
    int NumTransPar = 0;
    int NumRefPoints = 0;
    XYcoordinates RefPoints;  // measured fiducials or reseau crosses
    double PixelScaleX = 0.0;
    double PixelScaleY = 0.0;
    uint8_t Model = 0;        // calibration model
    double Focal = 20.0;
    XYcoordinates LensMapTable;
    QString LensMap;          // file of the lens map
};

// Resets the camera-model values (principal distance, principal point, distortion, pixel size,
// focal length, format window, lens map); the picture size, transformation blocks, reference marks
// and panorama values are kept.
void InitInteriorOrientation(InteriorOrientation& io);

class TCameraRecord {
public:
    TCameraRecord() = default;
    virtual ~TCameraRecord() = default;
    TCameraRecord(const TCameraRecord&) = default;
    TCameraRecord& operator=(const TCameraRecord&) = default;

    uint8_t CameraType = 0;  // 0..7
    QString Camera;          // name: the key in the camera list
    QString CameraFile;      // path of the file it was read from, or empty
    InteriorOrientation Interior;
    QString FormatName;      // "mm" or "pixel", at most 10 characters
    XYcoordinates Fiducials; // nominal positions of the marks
    int FiducialCount = 0;   // may be set while Fiducials is still empty
    std::shared_ptr<QStringList> Text;  // description lines; shared with copies
    bool Modified = false;
    QString Picture;
    const TCameraRecord* Source = nullptr;  // the record this one was copied from; not owned
};

// Resets the record and applies the preset of the camera type.
void InitCameraRecord(TCameraRecord& camera, uint8_t cameraType);
// Copies a camera into an existing record (CameraFile and Modified of the target stay; Fiducials
// only when the source has any). False, nothing done, for a nil target.
bool CopyCameraRecord(const TCameraRecord& source, TCameraRecord* target);

// The project's cameras keyed by name, in insertion order; lookups ignore letter case. The list
// owns its records: replaced and deleted cameras are freed, so holders of references to a camera
// (images, the current camera) must be re-pointed before it is replaced or deleted.
class TCameraListStructure : public TKeyedList<TCameraRecord> {
public:
    // Adds the camera under its name; an entry with the same name (any letter case) is removed and
    // its record freed. A record already in the list is taken out (Take) before it is added again.
    // Returns the added record.
    TCameraRecord* AddCamera(std::unique_ptr<TCameraRecord> camera);
    // Frees the camera at the index; false when the index is outside 0..count-1.
    bool DeleteCamera(int index);
};
