#pragma once
// Image points of one image as object points: each point at (x', y', c) in the image's coordinate
// system, optionally freed of lens distortion first and carried into object space by the exterior
// orientation or by the inverse plane projective transformation.

#include <QString>

#include <cstdint>

class TBodyRecord;
class TBodyStructure;
class TImageRecord;

enum ImageToObjectTransform : std::uint8_t { itoNone, itoExterior, itoProjective };

struct ImageToObjectOptions {
    bool CorrectDistortion = false;  // every camera-model term removed
    ImageToObjectTransform Transform = itoNone;
    bool Overwrite = false;          // points of the same number are replaced, else kept
};

struct ImageToObjectResult {
    int Added = 0;
    int Replaced = 0;
    int Kept = 0;      // existing numbers left alone without Overwrite
    int Skipped = 0;   // no inverse of the projective transformation
    TBodyRecord* Target = nullptr;  // nil when nothing was done
    bool Created = false;           // the target was made by this call
};

// The default object name of an image's list entry: "Image " + the entry text.
QString ImageToObjectName(const QString& imageEntry);

// Converts every image point, in list order, into the body of that name (created and added to the
// list when absent), or into `chosen` when the caller names the body itself (a row picked from a list,
// where two bodies can share the name). Nothing without an image, without a point list, or with an
// empty name.
ImageToObjectResult ImageToObject(const TImageRecord* image, TBodyStructure& objects, const QString& name,
                                  const ImageToObjectOptions& options, TBodyRecord* chosen = nullptr);
