#pragma once
// Images of the project: the image record (file, number, orientation, image points, picture,
// thumbnail, window and camera links), the image list keyed by image number, and the small
// operations on an image that many parts use: loading the picture, thumbnails and texture bitmaps,
// projecting object points, range tests and memory totals.

#include "Contour.h"
#include "Histograms.h"
#include "ImagePoints.h"
#include "KeyedList.h"
#include "Orientation.h"
#include "PointImages.h"
#include "TmcmImage.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QRect;
class TCameraRecord;
class TevoServices;
struct ObjectPointRecord;

// A point found by an interest operator.
struct InterestPointRecord {
    int PointNumber = 0;
    int PointCode = 0;
    int Attribute1 = 0;  // meaning given by the operator that found the point
    int Attribute2 = 0;
    double X = 0.0;
    double Y = 0.0;
};
using InterestPointArray = std::vector<InterestPointRecord>;

// Last bounds of an image window in pixels.
struct TWindowBounds {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// What an image record needs of its image window. The windows belong to the measuring library,
// which implements this; the record holds its window without owning it. After either call the
// window must not use the record any more (the record has already forgotten it).
class TImageWindowLink {
public:
    virtual ~TImageWindowLink() = default;
    // The picture is being unloaded: the window closes.
    virtual void CloseImageWindow() = 0;
    // The record is being deleted: the window object goes with it.
    virtual void FreeImageWindow() = 0;
    // The record's picture was replaced or changed outside the window: the window redraws.
    virtual void PictureChanged() {}
    // Puts the window's place (left, top, right, bottom in pixels of the image window area) into
    // `place`; a window that has none leaves it.
    virtual void ReadWindowPlace(TWindowBounds& /*place*/) const {}
};

// Standard deviations of the interior orientation parameters of an image (image units for Ck,
// Xh, Yh); all 0 until a computation gives them.
struct InteriorDeviations {
    double Ck = 0.0;
    double Xh = 0.0;
    double Yh = 0.0;
    double A1 = 0.0;
    double A2 = 0.0;
    double A3 = 0.0;
    double B1 = 0.0;
    double B2 = 0.0;
    double C1 = 0.0;
    double C2 = 0.0;
};

// StateCode values shown in the images tree.
enum : int {
    ImageStateNoPicture = 7,
    ImageStatePictureModified = 11,
    ImageStateWindowOpen = 12,
    ImageStatePictureLoaded = 13,
    ImageStateFileMissing = 18,
};

class TImageRecord {
public:
    TImageRecord();  // SetImageRecordDefaults
    virtual ~TImageRecord();
    // Copies go through CopyImageRecord.
    TImageRecord(const TImageRecord&) = delete;
    TImageRecord& operator=(const TImageRecord&) = delete;
    // Records come from shared blocks: a large project's records are one allocation per block,
    // not one per image.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    QString ImageFile;    // full path
    QString ImageFolder;  // folder of ImageFile, without a trailing separator
    QString TextureFile;  // the 160-pixel texture bitmap
    int ImageNumber = 0;  // the key in the image list
    int StationNumber = 0;
    int StereoModelNumber = 0;  // the model counter at the last "Build stereo model" that took the image
    int AxOriState = 1;         // the image's state for the outside bundle adjustment (its input dialog)
    ImageParameterSet Orientation;
    // Statistics of the residuals (SX, SY) of the image points.
    double ResidualRMSX = 0.0;
    double ResidualRMSY = 0.0;
    double ResidualMaxX = 0.0;  // signed largest SX/SY, starting at 0
    double ResidualMaxY = 0.0;
    TOutOfLine<InteriorDeviations> InteriorStdDev;  // empty (all 0) for most images
    QString ImageDescription;
    std::unique_ptr<TCoordinateListXY> ImagePoints;
    std::unique_ptr<TCoordinateListXY> SelectedPoints;  // points selected by a rectangle
    InterestPointArray InterestPoints;
    TContour* CurrentContour = nullptr;              // one of Contours; not owned
    std::unique_ptr<TKeyedList<TContour>> Contours;  // keyed by contour name
    QString ImageCoords;  // name of the image coordinate file
    bool Modified = false;
    bool PreviewImage = false;  // made by a preview of the image configuration dialog
    bool LargeImage = false;  // a side of the picture is 8000 pixels or more
    double ImageMemory = 0.0; // bytes of the loaded picture
    bool ImageActive = true;  // takes part in computations
    uint8_t ImageMode = 0;    // 0 no picture, 1 picture loaded, 2 window open
    TWindowBounds WindowPos;
    std::unique_ptr<TmcmImage> Picture;
    std::unique_ptr<TmcmImage> Thumbnail;
    uint8_t ImageColor = 0;   // colour format of the picture as stored in the project
    const TImageRecord* Source = nullptr;  // the record this one was copied from; not owned
    TImageWindowLink* Window = nullptr;    // not owned; freed with the record by DeleteImageRecord
    TCameraRecord* Camera = nullptr;       // a camera of the project's camera list; not owned
    // Made by the first histogram computation: most records of a large project never need one.
    std::unique_ptr<HistogramRecord> Histogram;
    bool HistogramValid = false;
    QString ObjectModelName;
    // Values of the optics calculator.
    double OpticAperture = 0.0;
    double OpticDistance = 1000.0;
    double OpticImageScale = 1.0;
    double OpticImageDistance = 0.0;
    double OpticCircleOfConfusion = 0.005;
    double OpticMinFocus = 0.0;
    double OpticMaxFocus = 0.0;
    double OpticDepthOfFocus = 0.0;  // maximum - minimum focus
    double OpticReserved = 0.0;
    double OpticHorAngle = 0.0;
    double OpticVerAngle = 0.0;
    double OpticFieldOfView = 0.0;
    double OpticKell_Factor = 2.8;
    double OpticImageResolution = 0.0;
    double OpticObjectResolution = 0.0;
    double OpticImageBlur = 0.0;
    double OpticObjectBlur = 0.0;
    int OpticASA = 0;
    double OpticShutterTime = 0.0;
    uint8_t OpticShutterType = 0;  // ShutterTypeNames
    double OpticImageCircle = 0.0;
    int StateCode = 0;  // see UpdateImageState
    std::unique_ptr<TPointImageList> PointImages;
    int TimeStampMsec = 0;  // acquisition time
    int TimeStampDays = 0;
    std::vector<std::unique_ptr<TmcmImage>> ImageStack;  // pictures of an image sequence
};

// Image sets of rectification and batch processing; the records are not owned.
using ImageArray = std::vector<TImageRecord*>;

// ---- Image record ------------------------------------------------------------------------------

// Picture nil, not modified, active, station 0, not large, no memory, default interior and exterior
// orientation (the saved exterior equal to it), identity ImageToPixel, window bounds 0, optics
// defaults. Everything else keeps its value.
void SetImageRecordDefaults(TImageRecord& image);
// The target gets the source's ImageFile and its own copy of the source's picture (when the source has
// one; an earlier target picture is released); target Window := nil, Source := source.
void CopyImageBase(const TImageRecord& source, TImageRecord& target);
std::unique_ptr<TImageRecord> CopyImageBase(const TImageRecord& source);
// CopyImageBase, then points, interest points, file, orientation, description, mode, active flag,
// station, colour, camera link, optics, object model, histogram, large flag, memory and time stamp.
// Number, folder, texture file, selection, contours, coordinate file, modified flag, window bounds,
// thumbnail, state, point images and residual statistics stay. The target's image stack is emptied.
// False for a nil target.
bool CopyImageRecord(const TImageRecord& source, TImageRecord* target);
// With a picture loaded: the window (if any) closes, the picture is freed, True. Else False.
bool UnloadImage(TImageRecord& image);
void ClearImageStack(TImageRecord& image);
// Appends a copy of the picture; 0 (1001 for a nil picture, 5003 when it cannot be copied).
int AddToImageStack(TImageRecord& image, const TmcmImage* picture);
// Loads ImageFile into the picture, or with a nil picture into a new one that the caller owns (the
// image's own Picture is not touched). Sets the large flag, the pixel counts, the folder and the
// memory, and for an image without camera and with pixel size 1 the format window (and, for
// coordinate systems 0 and 5, ImageToPixel) from the picture size. Returns the picture holding the
// pixels, or nil when the file is missing (status 2) or cannot be read (the reader's status): the
// picture and the record then stay as they were.
TmcmImage* LoadImageFile(TImageRecord& image, TmcmImage* picture = nullptr, int* status = nullptr);
// LoadImageFile into the image's own Picture (the same picture object when there is one, so views
// showing it stay valid); the picture or nil, the old picture kept when loading fails.
TmcmImage* LoadImagePicture(TImageRecord& image, int* status = nullptr);
// The record takes the size of its picture as its image size (stored as the image width and height);
// without a camera and with a pixel size of 1 the picture is the sensor, measured in pixels.
void TakePictureSize(TImageRecord& image, int width, int height);
// ImageMemory := width x height x bytes per pixel of the picture (the image's own when nil), 0 without
// one; returned.
double ComputeImageMemory(TImageRecord& image, const TmcmImage* picture = nullptr);
// Replaces the image's Thumbnail by a copy of its picture reduced to size pixels on the longer side
// (the shorter side truncated). Nil, and the thumbnail kept, without a picture; nil (thumbnail
// freed) when the reduction fails. The thumbnail stays owned by the image.
TmcmImage* CreateThumbnailImage(TImageRecord& image, int size);
// StateCode from picture, window and file: 11, 12, 13, 7 or 18 (see ImageState...).
void UpdateImageState(TImageRecord& image);
// The object point projected into the image by the exterior orientation's CoordSystem: 1 and 2
// central projection, 3 plane projective transformation; other kinds give False with the outputs'
// coordinates untouched. With distortion the distortion of the interior orientation is applied with
// the layout's ImageCorrections. The pixel point is the image point through ImageToPixel. Both outputs
// carry the object point's number and off-flag, code 0, image 0, deviations 0. False also when the
// point cannot be projected (behind the vanishing plane of the projection).
bool ProjectObjectPoint(const TImageRecord& image, const ObjectPointRecord& objectPoint, ImagePointRecord& imagePoint,
                        bool distortion, ImagePointRecord& pixelPoint);
// The same with an orientation other than the image's own (a stereo model's, say).
bool ProjectObjectPoint(const ImageParameterSet& set, const ObjectPointRecord& objectPoint, ImagePointRecord& imagePoint,
                        bool distortion, ImagePointRecord& pixelPoint);
// Inside the format window widened on each side by factor times its width and height (bounds inclusive).
bool IsInImageFormat(const TImageRecord& image, const ImagePointRecord& point, double factor);
// Inside 0..Sx-1, 0..Sy-1 (inclusive).
bool IsInPixelArea(const TImageRecord& image, const ImagePointRecord& point);
// IsInPixelArea narrowed by a border of 0, 1 or 2 pixels for methods 0, 1 and 2 (nearest, bilinear,
// bicubic).
bool IsInResamplingArea(const TImageRecord& image, const ImagePointRecord& point, int method);
// Collects into SelectedPoints (created when missing; emptied unless add) the image points within
// corner1..corner2, bounds inclusive (corners are not reordered). Nothing without ImagePoints.
void SelectPointsInRect(TImageRecord& image, const ImagePointRecord& corner1, const ImagePointRecord& corner2,
                        bool add);
// Index of the image point nearest to the position (the first of equal distances), -1 when it is
// farther than maximum or there are no points; point gets the nearest one in both cases.
int FindNearestImagePoint(const TImageRecord& image, const ImagePointRecord& position, ImagePointRecord& point,
                          double maximum);
// RMS of SX and SY over the image points and the signed largest SX/SY, starting at 0; all 0 without
// points.
void ComputeResidualRMS(TImageRecord& image);
// Histogram of the rectangle of the picture (the image's own when nil); nothing without a picture.
void ComputeImageHistogram(TImageRecord& image, const TmcmImage* picture, const QRect& rect);

// ---- Image list --------------------------------------------------------------------------------

// The images keyed by image number in decimal, in insertion order; the list owns its records.
class TImageListStructure : public TKeyedList<TImageRecord> {
public:
    double ImageMemoryTotal = 0.0;   // bytes of the loaded pictures
    double WindowMemoryTotal = 0.0;  // bytes of the pictures shown in windows
};

// Adds the image under its number. Absent: appended, its memory counted, its index returned.
// Present with replace: the old record is freed (its memory taken off), the image appended at the end,
// its index returned. Present without replace: nothing changes, the existing index is returned and the
// image stays with the caller. A nil image: 0. The list takes the image only when it adds it.
int AddImageRecord(TImageListStructure& list, std::unique_ptr<TImageRecord>&& image, bool replace);
TImageRecord* GetImageRecord(const TImageListStructure& list, int number);
// The first image whose file contains the text (letter case ignored), else the first whose file name
// without folder equals the text's; index -1 and nil when none (and for an empty text).
TImageRecord* FindImageByFileName(const TImageListStructure& list, const QString& text, int& index);
// Frees the image's window and the image and removes the entry; nothing for an invalid index.
// References to the image (the current image, copies' Source links) are cleared. The memory totals
// are not changed.
void DeleteImageRecord(TImageListStructure& list, int index);
// DeleteImageRecord of every entry, from the last; the totals become 0.
void ClearImageList(TImageListStructure& list);
// Some image has the number (the records are compared, not the keys).
bool ImageNumberExists(const TImageListStructure& list, int number);
// True when newNumber equals oldNumber, else when no image has it.
bool IsImageNumberFree(const TImageListStructure& list, int newNumber, int oldNumber);
// The first number above start that no image has; none past 2147483647 (FirstFreeNumberAbove).
std::optional<int> NextFreeImageNumber(const TImageListStructure& list, int start);
// Image numbers run from 1 to 2147483647.
inline bool IsImageNumber(long long number)
{
    return number >= 1 && number <= 2147483647LL;
}
// The number of an image that another program's file brings in. wanted: the number the file gives
// (of any size; none when it gives none that reads). Within 1 to 2147483647 it is taken as it
// stands; any other gets the next free number, the first above 0 that no image of the list has,
// and Renumbered tells the import to say so. Every import that numbers images follows this rule.
struct TForeignImageNumber {
    std::optional<int> Number;  // none only when every number is taken
    bool Renumbered = false;
};
TForeignImageNumber ForeignImageNumber(const TImageListStructure& list, std::optional<long long> wanted);
// Recomputes both totals; returns ImageMemoryTotal.
double UpdateImageMemory(TImageListStructure& list);
// Every entry's key becomes its image's current number.
void RekeyImageList(TImageListStructure& list);
// A name for a picture the program makes that the save dialog can take as it is: the name, else the
// name numbered on ("Anaglyphs 7_8 2", "Anaglyphs 7_8 3", ...) until no entry of the folder and no
// other image of the list has its base name (folder and extension left out, letter case ignored).
// An empty folder is not looked into.
QString FreeImageName(const QString& name, const QString& folder, const TImageListStructure& list,
                      const TImageRecord* self = nullptr);
// The name a new image joins the open project under: the name it is given, numbered on as
// FreeImageName does only while another image of the project has its base name (two images of one
// name would save into one file) or a file of the project's folder is named exactly so (it would be
// read as the new image's picture). Another file of the folder under that base name does not count:
// saving the picture there proposes a free name and asks before replacing a file.
QString FreeProductImageName(const QString& name);
// A picture the program made that no file holds yet: a changed picture whose name is no file (a
// name without folder is looked for in the folder). A project names no file for it.
bool PictureNeverWritten(const TImageRecord& image, const QString& folder);

// ---- Without a list ----------------------------------------------------------------------------

// The file loads with a width and height of at least 1.
bool IsValidImageFile(const QString& file);
// Bytes of the file's picture: width x height x 3 for 24-bit colour, x 1 otherwise; 0 when it does
// not load.
double GetImageFileMemory(const QString& file);
// A side file name of this image alone: "$$_" + image number, "_", base name, "_", 16 hex digits of a
// digest of the picture's path, then the extension (with its dot).
QString OwnSideFileName(const TImageRecord& image, const QString& extension);
// Texture bitmaps for the active images of the project, each image its own: "$$_" + image number,
// base name and a digest of the picture's path, ".bmp". A bitmap of that name beside the image or in
// the project folder is taken as it is, and so is "$$_" + base name + ".bmp" beside the image while no
// other image has that base name; new ones are written into the project folder (beside the image
// while no project is open).
// The progress goes to the services when given. Returns the number of bitmaps written.
int CreateTextureFiles(TevoServices* progress);
