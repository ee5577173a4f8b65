#pragma once
// Point images: small square chips cut around the pixel positions of object points (projected into
// oriented images) or of measured image points, kept in the point-image lists of their body or
// image, or written as JPEG files. Headless; the point-image dialog only chooses what goes in.

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class TBodyRecord;
class TImageRecord;
class TmcmImage;
struct PointStyleRecord;

// The pixel rectangle (corners inclusive) of half-size half around the pixel, clipped to the
// picture; an empty rectangle when nothing of it lies inside.
QRect PointChipRect(int column, int row, int half, int width, int height);

// A chip of the picture around the pixel position (rounded, halves to even). With a mark style the
// symbol (clear brush) is drawn at the point's own pixel within the chip, so a chip clipped at the
// border still marks the point. Nil for an empty picture or a position outside 0..width-1,
// 0..height-1.
std::unique_ptr<TmcmImage> CutPointChip(const TmcmImage& picture, double column, double row, int half,
                                        const PointStyleRecord* mark);

// An image taking part, with its position in the project's image list counted from 1.
struct TPointChipImage {
    TImageRecord* Image = nullptr;
    int ListPosition = 0;
};

struct TPointChipOptions {
    int HalfSize = 0;
    bool Mark = false;
    bool ToFile = false;  // JPEG files "O=.. P=.. I=...jpg" in the project's "PointImages" folder
};

struct TPointChipResult {
    int Chips = 0;       // kept or written
    int FileErrors = 0;  // chips whose file could not be written
    int LastError = 0;   // the writer's status of the last failure
};

// Chips of the body's points (numbers in order) in every image that shows them, in the body's
// point-image list (emptied first, one chip per point and image) or as files "O=" body name,
// " P=" number, " I=" list position.
TPointChipResult CreateObjectPointChips(TBodyRecord& body, const std::vector<int>& numbers,
                                        const std::vector<TPointChipImage>& images, const TPointChipOptions& options);
// Chips of every measured point of each image that has points, in the image's own list (emptied
// first) or as files "O=" image number, " P=" point number, " I=1".
TPointChipResult CreateImagePointChips(const std::vector<TPointChipImage>& images, const TPointChipOptions& options);
