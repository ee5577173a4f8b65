#pragma once
// Operations of the image coordinates, interest point and contour pages on an image's lists, and
// the image point editor's and the image coordinate transformation's rules. Rows of the point list
// are given as indices into the image's point vector (a row refers to its point, whatever the order
// in which the view shows the rows).

#include <QString>

#include <cstdint>
#include <vector>

#include "ImagePoints.h"

class TContour;
class TImageRecord;
struct InteriorOrientation;

// ---- Point list page ---------------------------------------------------------------------------

// The value a cell shows before formatting: columns 1 x', 2 y', 4 sx', 5 sy' (divided by the pixel
// size with pixel coordinates; a pixel size not above 0 counts as 1) and with distortion 6 r',
// 7 dr', 8 dx', 9 dy', 10 xc, 11 yc; column 0 the number and 3 the code.
struct TPointDisplay {
    bool Pixel = false;
    bool Distortion = false;
    double Px = 1.0, Py = 1.0;
    double Xh = 0.0, Yh = 0.0;
    const InteriorOrientation* Interior = nullptr;  // for the distortion columns
    uint16_t Corrections = 0;
    int Decimals = 3;
};
inline constexpr int PointColumnCount = 6;
inline constexpr int PointColumnCountWithDistortion = 12;
TPointDisplay MakePointDisplay(const TImageRecord& image, bool pixel, bool distortion);
double PointCellValue(const ImagePointRecord& point, int column, const TPointDisplay& display);
QString PointCellText(const ImagePointRecord& point, int column, const TPointDisplay& display);
// "Point", "x' [mm]" ... with u = "px" for pixel coordinates; the distortion captions when shown.
QString PointColumnCaption(int column, const TPointDisplay& display);

// Rows (positions in rows) whose point number occurs in more than one row.
std::vector<int> RowsWithRepeatedNumbers(const XYcoordinates& points, const std::vector<int>& rows);
// Rows whose point lies inside the image's sensor window.
std::vector<int> RowsInImageFormat(const TImageRecord& image, const std::vector<int>& rows);
// Removes the points at the indices (any order, repeats allowed); the others keep their order.
void DeletePointsAt(TCoordinateListXY& list, std::vector<int> indices);
// Sets or clears the inactive flag of the points at the indices.
void SetPointsActive(TCoordinateListXY& list, const std::vector<int>& indices, bool active);
// The points at the indices, from the last to the first.
XYcoordinates CopyPointsReversed(const XYcoordinates& points, const std::vector<int>& indices);
// Appends the points in their order (numbers already present as well); creates the list when missing.
void PastePoints(TImageRecord& image, const XYcoordinates& clipboard);
// The decimal separator of the system locale, which the copied tables use so that a spreadsheet of the
// user's locale reads them.
QString SystemDecimalSeparator();
// A real of a copied table: fixed with 4 decimals after rounding to 15 significant digits, without group
// separators, with the given decimal separator.
QString TableNumberText(double value, const QString& decimal);
// Text of "Copy table": a heading line, then one line per point, CR-separated.
QString PointTableText(const TImageRecord& image, const std::vector<int>& indices,
                       const QString& decimal = SystemDecimalSeparator());
// The number "&New" proposes: count + 1, 1 without points.
int NewPointNumber(const TImageRecord& image);

// ---- Image point editor ------------------------------------------------------------------------

// The number is taken by another point of the list. While editing a point of the list its own number
// (the one it had when the editor opened) does not count.
bool IsPointNumberTaken(const TCoordinateListXY* list, int number, bool editing, int ownNumber);
// "Next free point number": with a list, the first free number after the point's (none past
// 2147483647); else the point's.
std::optional<int> EditorNextFreeNumber(const TCoordinateListXY* list, int number);

// ---- Image coordinate transformation -----------------------------------------------------------

enum ImageCoordKind : int {
    CoordNone,
    CoordImageToPixel,
    CoordPixelToImage,
    CoordSwap,
    CoordRotate,  // y = x, x = -y
    CoordLinear
};
enum ImageCoordModel : int { ModelNothing, ModelCorrect, ModelApply };

struct TCorrectionChoice {
    bool All = true;
    bool PrincipalPoint = false, Radial = false, Angular = false, Decentring = false, Affinity = false;
    bool Spherical = false, LensMap = false;
};
// The flag word of the distortion functions for the choice: all terms (0x20) for "All", the built
// word for "Selection".
uint16_t CorrectionSwitches(const TCorrectionChoice& choice);

struct TImageCoordTransform {
    int Kind = CoordNone;
    double A = 0.0, B = 1.0, C = 0.0, D = 1.0;  // new x = A + B x', new y = C + D y'
    int Model = ModelNothing;
    uint16_t Switches = 0x20;
    bool Append = false;        // else overwrite the point of the same number
    bool SelectedOnly = false;  // the image's selection list instead of its points
};
// The linear edits: a text that is no number keeps the edit's default.
void ReadLinearCoefficients(const QString& a, const QString& b, const QString& c, const QString& d,
                            TImageCoordTransform& t);
// Converts the image's points (the number of points taken at the start); false when the image has no
// such list.
bool TransformImageCoordinates(TImageRecord& image, const TImageCoordTransform& t);

// ---- Interest points and contours --------------------------------------------------------------

// Stores every interest point as an image point (same number replaced); the count stored.
int StoreInterestPoints(TImageRecord& image);
// One line per interest point: x, y, the two attributes.
QString InterestPointText(const TImageRecord& image);
// A contour named "Contour " + (count + 1) with the defaults; it becomes current. The list is created
// when missing. Returns the new contour.
TContour* AddNewContour(TImageRecord& image);
// Frees the contour at the index; the image is left without current contour.
bool DeleteContour(TImageRecord& image, int index);
// Renames the contour at the index and its list entry.
bool RenameContour(TImageRecord& image, int index, const QString& name);
