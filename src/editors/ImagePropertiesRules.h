#pragma once
// The rules of the image properties dialog without its widgets: the working copy of the image's
// orientation with its three flags, reading the pages back in their fixed order, storing into the
// image, moving between images, the sign of the principal distance, the sensor window from pixel
// size or format, and the texts of the picture's exposure data.

#include <QString>

#include <array>
#include <utility>
#include <vector>

#include "Orientation.h"
#include "PointTicks.h"

class TImageRecord;
class TImageListStructure;
struct InteriorOrientation;

// The interior edits in the order they are read back.
enum InteriorEdit : int {
    EditCk,
    EditXh,
    EditYh,
    EditR0,
    EditK0,
    EditA1,
    EditA2,
    EditA3,
    EditA4,
    EditA5,
    EditA6,
    EditA7,
    EditB1,
    EditB2,
    EditC1,
    EditC2,
    EditC3,
    EditFocal,
    InteriorEditCount
};

// The dialog's copy of the image's orientation. Orientation pages edit only Copy; it reaches the image
// on OK or when moving to another image.
struct TImagePropertiesState {
    ImageParameterSet Copy;
    bool DataModified = false;     // the user changed something that marks the project modified
    uint32_t InteriorEdited = 0;   // the interior edits typed in (bit i: InteriorEdit i): only those are read back
    uint8_t ExteriorEdited = 0;    // the exterior edits typed in (bit i: edit i): only those are read back
    uint8_t FormatEdited = 0;      // the pixel size and format edits typed in (bit i: field i): only those are read back
    bool RecordChanged = false;    // the last read-back changed the image record itself
};

// Copies the image's orientation and clears the flags.
void LoadImageState(TImagePropertiesState& state, const TImageRecord& image);

// Field numbers of TImagePageInput for the first invalid one.
inline constexpr int FieldPixelSizeX = 0;
inline constexpr int FieldPixelSizeY = 1;
inline constexpr int FieldFormatWidth = 2;
inline constexpr int FieldFormatHeight = 3;
inline constexpr int FieldInteriorFirst = 4;  // + InteriorEdit
inline constexpr int FieldExteriorFirst = FieldInteriorFirst + int(InteriorEditCount);  // X0 .. kappa
inline constexpr int FieldNone = -1;

// What the pages show, as the widgets hold it.
struct TImagePageInput {
    QString PixelSizeX, PixelSizeY, FormatWidth, FormatHeight;  // image length unit
    bool Active = true;
    QString Description;
    std::array<QString, InteriorEditCount> Interior;
    int CalibrationModel = 0;
    std::array<QString, 6> Exterior;  // X0, Y0, Z0 (object unit), omega, phi, kappa (angle unit)
    int RotationOrder = 0;
    int CoordSystem = 2;
    int ReferencePlane = 3;
    int ObjectIndex = -1;   // index in ProjectObjects of the object box, -1 none
    QString ObjectName;     // text of the object box
    // (index of the point in the image's list, ticked) per row of the point list.
    std::vector<std::pair<int, bool>> PointRows;
};

// Whether the principal distance of the image keeps its sign: panorama cameras (camera type 3, or the
// panoramic interior transformation for an image without camera).
bool IsPanoramaImage(const TImageRecord& image);
// Focal 0 becomes |Ck|; Ck becomes -|Ck| unless the camera is a panorama camera.
void ApplyPrincipalDistanceRule(InteriorOrientation& io, bool panorama);

// Reads the pages back in the dialog's order; numeric fields are read only while everything before
// them was valid. The active flag, description, object link and the points' active flags go into the
// image at once (RecordChanged says whether that changed it); the rest into the working copy. Returns
// the validity; invalidField gets the first field that failed (FieldNone when valid).
bool ReadImagePages(TImagePropertiesState& state, TImageRecord& image, const TImagePageInput& input,
                    int& invalidField);

// Writes the working copy into the image and renumbers it when numberText is a number the files can
// hold (ReadStorableNumber) that no other image has; the list is re-keyed. Returns whether the number
// changed.
bool StoreImageState(const TImagePropertiesState& state, TImageRecord& image, TImageListStructure& list,
                     const QString& numberText);

// The image after (next) or before the current one, cyclically; nil for an empty list. An image not in
// the list counts as index -1.
TImageRecord* NeighbourImage(const TImageListStructure& list, const TImageRecord* current, bool next);
// The image whose number the text names; nil when the text is no integer or no image has it.
TImageRecord* ImageForNumberText(const TImageListStructure& list, const QString& text);
// The number edit is shown valid: the text is a number the files can hold that is the image's own or
// unused.
bool IsImageNumberTextValid(const TImageListStructure& list, const QString& text, int ownNumber);

// xmax = Sx·Px/2, xmin = -xmax, likewise y; width and height from them.
void SetSensorWindow(InteriorOrientation& io);
// Px, Py given: the window follows. False (nothing changed) for sizes outside 0.00001 .. 1000.
bool FormatFromPixelSize(InteriorOrientation& io, double px, double py);
// Width and height given: Px = width/Sx, Py = height/Sy, then the window. False without columns or rows
// or for sizes outside 0.00001 .. 1000.
bool PixelSizeFromFormat(InteriorOrientation& io, double width, double height);

// "1/125 s" for 0.008 s; empty for a time that is not above 0.
QString ExposureTimeText(double seconds);
// "Greyvalues 8 bit", "Color values 8 bit", "RGB 24 bit" or "Unknown image format" for a picture
// format (TmcmImageFormat).
QString ColorDepthText(int format);
// "Properties of Image 3: name.png", or "Properties of: " without an image.
QString ImagePropertiesCaption(const TImageRecord* image);
