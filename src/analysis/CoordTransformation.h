#pragma once
// Transformation of one object's points into the system of another: two check lists over the
// bodies' points paired by point number, eleven methods (3D similarities, systems from three coded
// points, 2D transformations of the X, Y plane), the text of the results and the apply that writes
// transformed copies into a destination object.
//
// A row of a check list is the point at the same position in its body's list; pairing goes through
// the point lists' own number index, so no list is ever searched row by row.

#include "NameTables.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "TransformationNumberIndex.h"

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class TBodyRecord;
class TBodyStructure;
struct ImagePointRecord;
struct LayoutParameters;
using XYcoordinates = std::vector<ImagePointRecord>;

// ---- Methods ------------------------------------------------------------------------------------

enum TransformationMethod : int {
    tmHelmert7 = 0,
    tmHelmert6 = 1,
    tmEigen = 2,
    tm321 = 3,
    tmUvw = 4,
    tm6Dof = 5,
    tmAffine2D = 6,
    tmHelmert2D = 7,
    tmProjective2D = 8,
    tmPolynomial2D = 9,
    tmBilinear2D = 10,
    TransformationMethodCount = 11
};
// Their names: TransformationMethodNames of the name tables.

inline bool IsMethod3D(int method) { return method >= 0 && method <= tm6Dof; }
inline bool IsMethod2D(int method) { return method >= tmAffine2D && method < TransformationMethodCount; }

// Codes of the points that define a system for "3-2-1" and "uvw".
inline constexpr int CodeP1 = 8;
inline constexpr int CodeP2 = 9;
inline constexpr int CodeP3 = 10;

// ---- Check lists --------------------------------------------------------------------------------

class TTransformationPointList {
public:
    // Rows := the body's points, a row checked when its point is active. Nil or no points: no rows.
    void Fill(TBodyRecord* body);
    void Clear() { Fill(nullptr); }

    TBodyRecord* Body() const { return body_; }
    const TCoordinateListXYZ* Points() const { return points_; }
    int RowCount() const { return static_cast<int>(checks_.size()); }
    const ObjectPointRecord& Point(int row) const { return points_->Points[order_[static_cast<size_t>(row)]]; }
    // The rows in a new order with new checks, each given by its point (an address in the body's
    // points); rows not given keep their order after those given.
    void Reorder(const std::vector<std::pair<const ObjectPointRecord*, bool>>& rows);

    bool IsChecked(int row) const { return checks_[static_cast<size_t>(row)] != 0; }
    void SetChecked(int row, bool checked) { checks_[static_cast<size_t>(row)] = checked ? 1 : 0; }
    int CheckedCount() const;
    // 0 none, 1 all, any other value inverts every row.
    void SetAll(int mode);
    // Checks the rows whose number is in the list (others keep their checks); rows checked.
    int CheckNumbers(const std::vector<int>& numbers);
    // The row of the first point with the number; -1 when none.
    int RowOfNumber(int number) const;
    // Whether the point of that number has a checked row.
    bool IsNumberChecked(int number) const;

private:
    TBodyRecord* body_ = nullptr;
    const TCoordinateListXYZ* points_ = nullptr;
    std::vector<uint8_t> checks_;
    std::vector<size_t> order_;         // row -> index into the body's points
    std::vector<int> rowOf_;            // index into the body's points -> row
    TTransformationNumberIndex index_;  // numbers -> index into the body's points
};

// Unchecks every row of to, then checks each row whose number is checked in from. The number of
// rows of to that found a checked partner.
int TransferChecks(const TTransformationPointList& from, TTransformationPointList& to);

// ---- Point arrays -------------------------------------------------------------------------------

// One pair per checked source row whose number is checked in the target: the two points.
int CollectPointPairs3D(const TTransformationPointList& source, const TTransformationPointList& target,
                        XYZcoordinates& sourcePoints, XYZcoordinates& targetPoints);
// The same pairs as plane points (x = X, y = Y, number and code kept); a source point without a
// checked partner gives no pair.
int CollectPointPairs2D(const TTransformationPointList& source, const TTransformationPointList& target,
                        XYcoordinates& sourcePoints, XYcoordinates& targetPoints);
int CollectCheckedPoints(const TTransformationPointList& list, XYZcoordinates& points);

// P1, P2, P3 of the checked points by their codes 8, 9, 10. 2010 when a role is missing or another
// code is checked; else 0.
int FindCodedPoints(const XYZcoordinates& checked, ObjectPointRecord& P1, ObjectPointRecord& P2,
                    ObjectPointRecord& P3);
// Rows u = unit(P2 - P1), w = unit(u x (P3 - P1)), v = w x u. 2010 (R untouched) when the points
// coincide or lie on one line; else 0.
int CodedPointFrame(const ObjectPointRecord& P1, const ObjectPointRecord& P2, const ObjectPointRecord& P3,
                    Matrix3x3& R);

// ---- Computation --------------------------------------------------------------------------------

struct TTransformationState {
    uint8_t TransformMode = 0;             // 0 objects, 1 absolute orientation of a model
    int Method = tmHelmert7;
    ExteriorOrientation TransformParameters;  // the working result; 2D block in ProjectivePar,
                                              // polynomial y' coefficients in ProjectivePar2
    double Sigma0 = 0.0;
    bool WithScale = true;
    QString ReportName;                    // full path of the last report
};

// The report of the method: "3Dtrans.txt" for 3D methods, "transformation.txt" for 2D ones.
QString TransformationReportFile(int method);

// Runs the method of the state on the checked pairs of the two lists. Settings: the absolute
// orientation adjustment set (report level, largest sigma 0) and the polynomial order. Statuses:
// 0; 2003 too few pairs; 2010 coded points missing or degenerate; 2016 method not available; the
// computations' own codes; -3005 when a sigma 0 above the configured maximum turned a success into
// a warning. Sets ReportName.
int ComputeTransformation(TTransformationState& state, const TTransformationPointList& source,
                          const TTransformationPointList& target);

// Whether a computation's status is shown as a message, and its text ("Calculation error\r" or
// "Calculation terminated with warning\r" with the code); empty for 0 and for a silent 2003.
QString TransformationStatusMessage(int status, bool silent);
// Statuses the dialog passes over in silence: too few pairs for methods 0, 1, 2 and 5.
bool IsSilentStatus(int method, int status);

// ---- Result texts -------------------------------------------------------------------------------

struct TTransformationTexts {
    std::array<QString, 8> Labels;
    std::array<QString, 8> Values;  // 3D: X0, Y0, Z0, omega, phi, kappa, m and an empty eighth
    QString Sigma;
    bool ShowEighth = false;
};
TTransformationTexts ResultTexts3D(const ExteriorOrientation& p, double sigma0, const LayoutParameters& layout);
TTransformationTexts ResultTexts2D(const ExteriorOrientation& p, double sigma0);

// Reads the edits back: a text equal to the one shown keeps the working value exactly, any other
// (every text when `shown` is empty) is parsed (lengths in the object unit, angles in the angle
// unit, m and the 2D values as plain numbers). -1 when all read, else the first edit that does not.
// Changed angles rebuild the rotation matrix (order 0); unchanged ones keep the working matrix.
int ReadParameters3D(const std::array<QString, 8>& texts, const std::array<QString, 8>& shown,
                     const ExteriorOrientation& working, const LayoutParameters& layout, ExteriorOrientation& applied);
int ReadParameters2D(const std::array<QString, 8>& texts, const std::array<QString, 8>& shown,
                     const ExteriorOrientation& working, ExteriorOrientation& applied);

// ---- Apply --------------------------------------------------------------------------------------

// X' = X0 + m R X; number and code kept, deviations zero.
void TransformPoint3D(const ExteriorOrientation& p, const ObjectPointRecord& in, ObjectPointRecord& out);
// The 2D transformation of the method's type (polynomial of the given order); Z = 0.
void TransformPoint2DByMethod(const ExteriorOrientation& p, int method, int order, const ObjectPointRecord& in,
                              ObjectPointRecord& out);

// The body of that name in the objects; a name not found creates (and adds) a new body, an empty
// name gives nil. created tells which.
TBodyRecord* ResolveDestination(TBodyStructure& objects, const QString& name, bool& created);

struct TApplyCounts {
    int Added = 0;
    int Replaced = 0;
    int Kept = 0;
};
// Writes the transformed checked source points into the destination (a point list made when
// missing): new numbers are added, existing ones replaced only when overwriting. Each written
// point's deviations hold the reference list's point of its number minus the transformed point
// (zero when the reference lacks the number); reference may be nil and may show the destination
// itself. Methods 0-5 transform in 3D, 6-9 in 2D; 10 writes nothing.
// Asks the system for large pages under a large block not yet written (no effect elsewhere).
void AdviseLargePages(const void* start, size_t bytes);

TApplyCounts ApplyTransformation(const ExteriorOrientation& applied, int method, int order,
                                 const TTransformationPointList& source, const TTransformationPointList* reference,
                                 TBodyRecord& destination, bool overwrite);
