#pragma once
// Eccentricity of imaged circles: a 3D circle (or a sphere's outline) is projected into oriented
// images, an ellipse is fitted to the projected points, and the fitted centre is compared with the
// projected circle centre, the centroid of the points and a star-operator centroid; the centres of
// several images are intersected in space. Parameters can be stepped through an interval, a batch
// runs over many points and writes "Eccentricity.txt", and an output log collects the runs.

#include "ElementPoints.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "StatusCodes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TImageRecord;
class TTextFile;

// A projection that failed ends the run.
inline constexpr int EllipseProjectionFailed = Status::DegenerateGeometry;
inline constexpr int EllipseTooFewImages = Status::NoImages;
// The store code of a fitted ellipse centre, and of the points of a test object.
inline constexpr int EllipseCentreCode = 2000;
inline constexpr int EllipseTestObjectCode = 3000;

// One simulated image.
struct TEllipseRecord {
    ImagePointRecord EllipseCentre;    // fitted centre; SX, SY its standard deviations
    ImagePointRecord ProjectedCentre;  // the circle centre projected
    ImagePointRecord Centroid;         // mean of the projected circle points
    double Xh = 0.0, Yh = 0.0;         // principal point
    double A = 0.0, B = 0.0;           // semi-axes
    double Theta = 0.0;                // radians
    double S0 = 0.0;
    double ImageScale = 0.0;           // distance to the projection centre over the image ray length
    int FitStatus = 0;
    XYcoordinates Points;              // the projected circle points
    int ImageNumber = 0;
    std::uint16_t Distortion = 0;      // the terms put on the points (0 none), taken off to intersect
};

struct TEllipseSimulationSettings {
    CircleParameters Circle;   // centre (number, X, Y, Z), angles, radius
    int PointCount = 8;        // n, at least 5
    int StarCount = 8;         // m, at least 1
    bool Sphere = false;       // the outline of a sphere instead of the circle
    bool WithDistortion = false;
    std::uint16_t Corrections = 0;
    bool ContourPoints = false;  // storing adds the projected points too
};

// The simulation over the images in their order, each on a copy of its orientation (with the
// exterior orientation given, when not nil). Each run adds one entry to the centre track (the last
// image's fitted centre). With store the images receive the fitted centre (code 2000, the
// eccentricity as second pair) and with ContourPoints the projected points (codes 1..n). With a
// batch file each image appends its "Ellipse" line. 0 or 2010 (a projection failed; the records made
// so far stay).
int SimulateEllipses(const std::vector<TImageRecord*>& images, TEllipseSimulationSettings& settings,
                     const ExteriorOrientation* exterior, bool store, TTextFile* batch,
                     std::vector<TEllipseRecord>& records, XYcoordinates& centreTrack);

// The fit of a record's ellipse to its points from the centre it holds: centre (with deviations),
// axes, direction, s0 and status.
void FitEllipseScaled(TEllipseRecord& record);
// Start values of the fit: a the largest, b the smallest distance of the points from the projected
// centre (b := a - 0.001 when they are equal to 12 digits), theta the direction of the points' maxima.
void EllipseStartValues(const XYcoordinates& points, const ImagePointRecord& centre, double& a, double& b,
                        double& theta);
// m points on the fitted ellipse at the parameter angles 2 pi i / m, and their mean.
XYcoordinates StarOperatorPoints(const TEllipseRecord& record, int m);
ImagePointRecord PointsCentroid(const XYcoordinates& points);
// "a/b" with three decimals, "undefiniert" when b is 0.
QString AxisRatioText(double a, double b);

// Forward intersection of the fitted ellipse centres (ellipse-based point) and of the projected
// circle centres (circle-based point) of the project images the records name, freed of the distortion
// the simulation put on them; both numbered. 2018
// below two records, the failure of the first intersection, else the status of the second.
int IntersectEllipseCentres(const std::vector<TEllipseRecord>& records, int number, ObjectPointRecord& ellipsePoint,
                            ObjectPointRecord& circlePoint);

// The n circle points of the settings (3D circle), or the sphere's outline seen from the viewpoint.
XYZcoordinates EllipseObjectPoints(TEllipseSimulationSettings& settings, const Vector3& viewpoint);
// A circle facing the mean of the projection centres: n points of radius r about the axis from that
// mean towards the circle centre, numbered 1..n with code 3000. Empty for no centres or a vertical axis.
XYZcoordinates EllipseTestObjectPoints(const std::vector<Vector3>& projectionCentres, const CircleParameters& circle,
                                       int n);
// Appends each record's projected circle centre (or fitted centre) to its project image's points
// (the list made when missing), under the circle centre number it was made for; the number of points stored.
int StoreEllipseCentres(const std::vector<TEllipseRecord>& records, bool fittedCentres);

// An interval of a parameter: values minimum, minimum + delta, ... up to maximum.
struct TSimulationInterval {
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Delta = 1.0;
    bool Active = false;
};
// The interval dialog's rule: all three numbers, maximum >= minimum and delta > 0 (a zero step
// would never end).
bool ReadSimulationInterval(const QString& minimum, const QString& maximum, const QString& delta,
                            TSimulationInterval& interval);
std::vector<double> IntervalValues(const TSimulationInterval& interval);
// The interval dialog's text of a value: as many decimals as it has (up to ten).
QString IntervalValueText(double value);

// Answers of the step-wise question.
enum class IntervalAnswer { Yes, Abort, All };
// Runs step(value) for every value; with ask, after each step (the last too) the answer decides:
// Abort ends, All goes on without asking. step returning false ends the run. The steps run.
int RunIntervalSteps(const std::vector<double>& values, const std::function<bool(double)>& step,
                     const std::function<IntervalAnswer()>& ask);

// The batch file lines (fields separated by ";", reals with 8 decimals, angles in radians).
QString EllipseCircleLine(const TEllipseSimulationSettings& settings);
QString EllipseRecordLine(int pointNumber, const TEllipseRecord& record);
QString EllipseXYZLine(const char* kind, const ObjectPointRecord& point, const ObjectPointRecord& nominal);

// An intersection of the centres: both points and the status of IntersectEllipseCentres (2018 while
// none was made).
struct TEllipseIntersection {
    ObjectPointRecord EllipsePoint, CirclePoint;
    ObjectPointRecord Nominal;  // the circle centre the intersected records were made from
    int Status = EllipseTooFewImages;
};

// Opens "Eccentricity.txt" in the project folder for a batch; 0 or the status, a failure told to the
// user with the file and its reason.
int OpenEllipseBatchFile(TTextFile& file);

// The batch into the file opened by OpenEllipseBatchFile: for every chosen point of the source the
// circle is centred there; "3D-Circle" and the "Ellipse" lines, and with two or more images the
// intersection's "XYZ Circle" and "XYZ Ellipse" lines and the ellipse-based point appended to the
// target (nil: none; not when the intersection failed) with the nominal minus intersected differences
// as its deviations. The images are simulated as by SimulateEllipses with the exterior orientation
// given (nil: their own). The file is closed at the end; its status, a failure told to the user. The
// batch stops at a failed projection, and when progress (after each point) returns false. last (when
// not nil) receives the last intersection made, with the centre of its point as the nominal.
int RunEllipseBatch(TTextFile& file, const std::vector<TImageRecord*>& images, TEllipseSimulationSettings& settings,
                    const ExteriorOrientation* exterior, const XYZcoordinates& points, bool store,
                    TCoordinateListXYZ* target, std::vector<TEllipseRecord>& records, XYcoordinates& centreTrack,
                    const std::function<bool(int done, int count)>& progress = {},
                    TEllipseIntersection* last = nullptr);

// The output log: opened on the first write after it was closed; one header of the chosen groups,
// then one run per call.
class TEllipseOutputLog {
public:
    TEllipseOutputLog();
    ~TEllipseOutputLog();
    bool Circle = true, Ellipse = true, Coordinates = true;
    // One run: the circle the records were made from, the records, and the ellipse-based point with
    // the nominal centre it is compared with. False when the file does not open (nothing written);
    // a log without a name, or that does not open or commit, is told once (ReportProtocolStatus).
    bool WriteRun(const QString& fileName, const CircleParameters& circle, const std::vector<TEllipseRecord>& records,
                  const ObjectPointRecord& ellipsePoint, const ObjectPointRecord& nominal);
    bool IsOpen() const;
    void Close();

private:
    std::unique_ptr<TTextFile> file_;
    bool toldNoName_ = false;
};
