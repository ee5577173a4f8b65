#pragma once
// The headless state and rules of the rectification dialog: method choice, control-point pairs and
// the plane fit, coefficient texts, the output area with its resolution/size coupling, the input
// checks, the plan view's mapping and the geometry of a newly created rectified image.
// Lengths are in base units (mm); the dialog converts to the user's unit at its edits.

#include "BestFitPlane.h"  // BodyFittedPlane
#include "PlaneViews.h"   // PointListSettings, ElementAdjustedPar
#include "RectificationParameters.h"
#include "Utilities.h"    // TColor
#include "TmcmImage.h"    // TmcmImageFormat

#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TBodyRecord;
class TImageRecord;
class TPointCloud;
class TTextFile;
class TevoServices;
struct TriangleData;
struct ExteriorOrientation;
struct ImageParameterSet;
struct ImagePointRecord;
using XYcoordinates = std::vector<ImagePointRecord>;
using TransParameterSet = std::array<double, 14>;

// ---- Method choice ----------------------------------------------------------------------------

// "Plane rectification", "Exterior orientation", "Diff. rectification".
const QStringList& RectificationMethodTexts();
// The function list of a method (empty for the exterior orientation).
QStringList RectificationFunctionTexts(int orthophotoMethod);
// The eight method names of the codes 0..7 ("Projective" .. "Orthophoto TIN").
const QStringList& RectificationCodeNames();

struct TPlaneLabels {
    QString U, V, Height, Plane;
};
TPlaneLabels RectificationPlaneLabels(int plane);
inline int NextRectificationPlane(int plane) { return plane >= 3 ? 0 : plane + 1; }

// ---- Control points and fit -------------------------------------------------------------------

// The fitted parameters: the block of the projective, affine and Helmert fits, the polynomial
// coefficients (plane -> image, as the engine reads them) and sigma 0 of the last fit.
struct TRectificationFit {
    TransParameterSet Block{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    TransParameterSet PolyX{};
    TransParameterSet PolyY{};
    double Sigma0 = 0.0;
};

// A control point's deviation in plane coordinates (u, v).
struct TPlaneResidual {
    double U = 0.0;
    double V = 0.0;
};

// Pairs of every checked image point whose number is also a checked object point of the list: the
// image point corrected for distortion with the flags, and the object point's plane coordinates.
// Returns the number of pairs.
int CollectControlPairs(const TImageRecord& image, const std::set<int>& imageNumbers,
                        const std::set<int>& objectNumbers, const TCoordinateListXYZ& objectPoints, int plane,
                        std::uint16_t flags, XYcoordinates& imagePairs, XYcoordinates& planePairs);

// Fits the plane transformation of the method code. 2003 with fewer pairs than the method needs
// (nothing changes); code 3 and codes 5..7 compute nothing and return 0; else the fit's status.
// On success the fit and the residuals (keyed by point number) are replaced; on failure both stay.
int CalculateRectificationFit(int code, int degree, XYcoordinates& imagePairs, XYcoordinates& planePairs,
                              TTextFile* report, TRectificationFit& fit, std::map<int, TPlaneResidual>& residuals);

struct TCoefficientRow {
    QString Name;
    double Value = 0.0;
};
// The listed coefficients: 8 rows a0..c2 for codes 0 and 3, 6 rows a0..b2 for 1 and 4, k rows a0..
// and k rows b0.. for the polynomial of degree n (k = (n+1)(n+2)/2); none for codes 5..7.
std::vector<TCoefficientRow> RectificationCoefficientRows(int code, int degree, const TRectificationFit& fit);
// Below 1e-4 in magnitude exponent form (width 16), otherwise 10 decimals.
QString FormatRectificationCoefficient(double value);
// Reads the edited texts back in row order into a copy; only when every text reads does the fit
// take them. False (fit unchanged) otherwise.
bool ReadRectificationCoefficients(int code, int degree, const QStringList& texts, TRectificationFit& fit);
// Writes the fit into the image: the polynomial coefficients for code 2, otherwise the block into the
// exterior orientation's plane transformation.
void AssignRectificationFit(TImageRecord& image, int code, const TRectificationFit& fit);

// Orientations of images as they were when the dialog opened; Assign keeps an image's new one.
class TOrientationBackup {
public:
    void Take(const std::vector<TImageRecord*>& images);
    // The image's present plane transformation and polynomial coefficients become the ones restored
    // (an image not yet taken is taken whole).
    void Keep(TImageRecord& image);
    // Every image taken back to its kept orientation (images no longer present are skipped).
    void Restore(const std::vector<TImageRecord*>& images) const;
    // The exterior orientation the image goes back to; nil when it was not taken.
    const ExteriorOrientation* Kept(const TImageRecord& image) const;

private:
    struct Entry;
    std::map<const TImageRecord*, std::shared_ptr<Entry>> entries_;
};

// Whether the image holds a plane transformation for the method (codes 0..4): polynomial
// coefficients for code 2, else a plane block other than the identity a new image has. An image whose
// coordinates are already plane coordinates (orientation type 3, a rectified image) needs none.
bool HasRectificationParameters(const ImageParameterSet& set, int code, bool planeCoordinates);

// The frame in which the rectification takes a fitted plane's coordinates: x from the first to the
// second of its points projected onto the plane, z its normal through the third, y = z x x, the
// origin its centre. False for a plane whose points give no frame.
struct TPlaneFrame {
    double Origin[3] = {0, 0, 0};
    double X[3] = {1, 0, 0};
    double Y[3] = {0, 1, 0};
    double Z[3] = {0, 0, 1};
};
bool FittedPlaneFrame(const ElementAdjustedPar& plane, TPlaneFrame& frame);
// An object point's plane coordinates (u, v) in the frame.
QPointF FittedPlanePoint(const TPlaneFrame& frame, double X, double Y, double Z);
// Where the ray of an image point (corrected for distortion with the flags) meets the plane, in plane
// coordinates; false when it runs along the plane or meets it behind the camera.
bool ImagePointOnFittedPlane(const ImageParameterSet& set, double x, double y, std::uint16_t flags,
                             const TPlaneFrame& frame, QPointF& uv);

// What "Preview" and "Create" need and lack, as the dialog knows it.
struct TRectificationButtonInput {
    int MethodCode = 0;
    int Plane = 0;                 // the coordinate plane, 3 the best-fit plane
    QString ObjectName;            // the current body's, empty when there is none
    bool HasPointCloud = false;    // of the current body (code 6)
    bool HasMesh = false;          // of the current body (code 7)
    bool HasFittedPlane = false;   // of the current body (plane 3 with codes 5..7)
    int CurrentImage = 0;          // its number, 0 when none is selected
    bool CurrentLoaded = false;    // its picture is loaded
    std::vector<int> WithoutParameters;  // images to rectify without a plane transformation (codes 0..4)
};
// Why each button is greyed; empty where it may run. Create needs what Preview needs, the current
// image's picture and, for a plane rectification, parameters assigned to the images.
struct TRectificationButtonReasons {
    QString Preview;
    QString Create;
};
TRectificationButtonReasons RectificationButtonReasons(const TRectificationButtonInput& input);

// ---- Output area ------------------------------------------------------------------------------

// The output area in plane order: extent of u and v, resolution (length per pixel), pixel counts
// and the plane height.
struct TRectificationArea {
    double MinU = 0.0, MaxU = 1.0, MinV = 0.0, MaxV = 1.0;
    double ResU = 1.0, ResV = 1.0;
    int Width = 1, Height = 1;
    double PlaneHeight = 0.0;

    double ExtentU() const { return MaxU - MinU; }
    double ExtentV() const { return MaxV - MinV; }
    bool Valid() const;  // finite, maximum above minimum on both axes, resolutions above 0
};

// Extent over resolution, rounded to the nearest integer (halves to even); 0 when not finite.
int RectificationPixelCount(double extent, double resolution);
// Axis 0 u, 1 v. Each returns False (area unchanged) for a value it refuses.
bool SetAreaMinimum(TRectificationArea& area, int axis, double value);  // below the maximum
bool SetAreaMaximum(TRectificationArea& area, int axis, double value);  // above the minimum
// Above 0: stored and the pixel count recomputed; with the lock the other axis follows.
bool SetAreaResolution(TRectificationArea& area, int axis, double value, bool locked);
// Above 0 (truncated): resolution := extent / count; with the lock the other axis takes it.
bool SetAreaImageSize(TRectificationArea& area, int axis, double count, bool locked);
// Widens (percent > 0) or narrows the extent by percent/100 of it on each side; counts follow.
void ZoomRectificationArea(TRectificationArea& area, double percent);
// The bounding box of points (u, v) as the area, resolutions kept; False (area unchanged) without a
// point or when the box has no extent on an axis.
bool AreaFromBoundingBox(const std::vector<QPointF>& points, TRectificationArea& area);

// The area to and from the settings block in plane order (MinX/MaxX u, MinY/MaxY v, SpacingX/Y the
// resolutions, MinZ the plane height).
TRectificationArea AreaFromSettings(const PointListSettings& settings);
void AreaToSettings(const TRectificationArea& area, PointListSettings& settings);
// The layout settings' last rectification area; while it is not valid, 0..1000 on both axes at 10.
TRectificationArea LayoutRectificationArea();
// The area becomes the layout settings' last rectification area.
void StoreLayoutRectificationArea(const TRectificationArea& area);

// The texts of the area edits, read in this order by the input check.
struct TRectificationInputTexts {
    QString MinU, MaxU, MinV, MaxV, ResU, ResV, Width, Height, PlaneHeight, GridSpacing, Angle;
};
struct TRectificationInputCheck {
    int CheckedImages = 0;
    int MethodCode = 0;
    int LengthUnit = 1;       // default unit of the length texts
    int AngleUnit = 0;
    // Codes 6 and 7: the surface model's extent in plane coordinates (u, v); none means no model.
    bool HasSurface = false;
    double SurfaceMinU = 0.0, SurfaceMaxU = 0.0, SurfaceMinV = 0.0, SurfaceMaxV = 0.0;
    // Only the area edits are read (the plot area taking the area): no image, grid, size or surface
    // check; the pixel counts follow the extents and resolutions read, and the grid spacing is left.
    bool AreaOnly = false;
};
// Empty on success (area and grid spacing set), else the message: "No image selected", "Invalid
// input", "Maximum permitted image size exceeded" or "No surface model in work area".
QString CheckRectificationInput(const TRectificationInputTexts& texts, const TRectificationInputCheck& check,
                                TRectificationArea& area, double& gridSpacing);
// True when the picture's data would exceed the program's limit ("Output image too large").
bool RectifiedImageTooLarge(TmcmImageFormat format, int width, int height);

// ---- Plan view --------------------------------------------------------------------------------

// Plane (u, v) <-> view pixels: u grows to the right and v upward unless mirrored; one scale for both.
class TPlanViewMapping {
public:
    // False for a plot area without extent or a view without room inside the margins.
    bool Set(const TRectificationArea& plot, int viewWidth, int viewHeight, int marginX, int marginY,
             bool mirrorColumns, bool mirrorRows);
    QPointF ToView(double u, double v) const;
    void FromView(const QPointF& p, double& u, double& v) const;
    double Scale() const { return scale_; }

private:
    TRectificationArea plot_;
    double scale_ = 1.0;
    int marginX_ = 0, marginY_ = 0, viewWidth_ = 0, viewHeight_ = 0;
    bool mirrorColumns_ = false, mirrorRows_ = false;
};
// A dragged rectangle's corners as the area's extent; False (area unchanged) without width or height.
bool AreaFromDrag(const TPlanViewMapping& mapping, const QPointF& from, const QPointF& to, TRectificationArea& area);
// Tick positions from the first multiple of step at or above min up to max; none for a step not above 0.
std::vector<double> PlanViewTicks(double min, double max, double step);
// A tick's label in the length unit (no unit name), with the decimals the step needs in that unit:
// 0.2 m ticks read 0.2, 0.4, ... and not 0, 0, ...
QString PlanViewTickLabel(double value, double step, int unit);
// How a point's deviation (du, dv) is drawn: a vector from the point or, for the object residual
// display modes 2 and 3, an ellipse around it with the deviations as semi-axes. Both are scaled so
// the largest deviation spans reach pixels; False (nothing to draw) while the largest is not above 0.
struct TPlanDeviationShape {
    bool Ellipse = false;
    QPointF Centre;       // the point in the view
    QPointF Tip;          // the vector's end
    double SemiU = 0.0;   // the ellipse's semi-axes in view pixels, along the view's x and y
    double SemiV = 0.0;
};
bool PlanViewDeviation(const TPlanViewMapping& mapping, double u, double v, double du, double dv, double largest,
                       double reach, int residualMode, TPlanDeviationShape& shape);

// ---- New image --------------------------------------------------------------------------------

// "Rectification from image " + the rectified image's number, or "Mosaic " + the counter.
QString RectifiedImageName(bool mosaic, int imageNumber, int newImageCounter);
// The orientation of a created image: image coordinates are plane coordinates, the pixel
// transformation maps the area onto the pixels exactly as the engine sampled them, type 3, plane
// selector, pixel sizes = the resolutions, format window of width x Px by height x Py.
void SetRectifiedImageOrientation(ImageParameterSet& set, const TRectificationArea& area, bool mirrorColumns,
                                  bool mirrorRows, int plane);

// One rectification into a target picture sized Width x Height of the area (the dialog's Create).
struct TRectificationRun {
    std::vector<TImageRecord*> Images;
    TRectificationArea Area;
    RectificationOptions Options;
    int Resampling = 1;
    int Combination = 0;
    int PolynomialDegree = 1;
    ElementAdjustedPar Element;
    TColor FillColor = 0;
    bool MirrorColumns = false;  // the settings' flags; rows are written top down from maximum v unless mirrored
    bool MirrorRows = false;
    std::uint16_t DistortionFlags = 0;
    const TPointCloud* Dtm = nullptr;
    const TriangleData* Mesh = nullptr;
};
// A run over the images and area with the program's rectification settings: options, resampling,
// colour combination, polynomial order (at least 1), background colour, mirroring and image
// corrections. The plane element, height grid and mesh are the caller's.
TRectificationRun RectificationRunFromSettings(const std::vector<TImageRecord*>& images,
                                               const TRectificationArea& area);
// The engine's record of a run into the target's picture: the run's images, area (plane byte :=
// the options' plane), surfaces, codes, fitted plane and flags; rows go from maximum v down (the
// engine's row mirror is the negated flag) and the window is the whole picture.
struct RectificationParameters;
RectificationParameters RectificationParametersOf(const TRectificationRun& run, TImageRecord& target);
// Runs the engine in strips of rows, setting the progress (0..100) after each and asking aborted
// between them: 0, 1000 when aborted (the picture is then incomplete), or the engine's status.
int RunRectification(const TRectificationRun& run, TImageRecord& target, TevoServices* progress,
                     const std::function<bool()>& aborted, int stripRows = 64);

// ---- Rectangle around a reference point -------------------------------------------------------

struct TRectAroundPoint {
    double RefU = 0.0, RefV = 0.0;
    double ToMinU = 0.0, ToMaxU = 0.0, ToMinV = 0.0, ToMaxV = 0.0;
};
TRectAroundPoint RectAroundPoint(const TRectificationArea& area, double refU, double refV);
// The area's extent from the reference point and the four distances (not checked).
void ApplyRectAroundPoint(const TRectAroundPoint& rect, TRectificationArea& area);
