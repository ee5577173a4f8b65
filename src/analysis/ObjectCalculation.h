#pragma once
// Simple geometry on selected points of one object: centroid, distance, foot of a perpendicular,
// angle between two lines (and its projections into the coordinate planes) and a best-fit plane.
// The result is a point plus up to four values; the point can be stored in the object, the plane as
// a plane object. The dialog over this only maps its controls.

#include "ObjectPoints.h"
#include "PlaneViews.h"
#include "StatusCodes.h"

#include <QString>

#include <array>

class TBodyRecord;
class TBodyStructure;

enum ObjectCalculationKind : int {
    ocCentroid = 0,
    ocDistance = 1,
    ocFootPoint = 2,
    ocAngle = 3,
    ocPlane = 4,
    ObjectCalculationCount = 5
};

// "Centroid", "Distance", "Foot point", "Angle between 2 straight lines", "Best-fit plane".
extern const std::array<QString, ObjectCalculationCount> ObjectCalculationNames;

inline constexpr int ObjectCalcMaxPlanePoints = 10000;
inline constexpr int ObjectCalcStatusTooFew = Status::TooFewObservations;
inline constexpr int ObjectCalcStatusCodes = Status::DegenerateGeometry;
inline constexpr int ObjectCalcStatusTooMany = Status::TooManyPlanePoints;

// Calculate is offered for a centroid of at least one row, for 1, 2, 3 with exactly 2, 3, 4 rows,
// for the plane with more than 2.
bool ObjectCalculationEnabled(int kind, int selectedRows);

// Which result controls the calculation shows.
struct TObjectCalcControls {
    QString ValueLabel;                  // "Distance", "Angle" or "Sigma"; empty: hidden
    std::array<QString, 3> FurtherLabels;  // "XY", "XZ", "YZ" or "a", "b", "c"; empty: hidden
    bool ShowD = false;
    bool PlaneReport = false;
};
TObjectCalcControls ObjectCalculationControls(int kind);

struct TObjectCalcResult {
    int Status = 0;
    bool PointSet = false;   // ResultPoint was computed (calculations 0, 1, 2, 4)
    ObjectPointRecord Point;
    double Value = 0.0;      // distance, angle (radians) or sigma 0
    std::array<double, 3> Further{};  // XY, XZ, YZ angles or a, b, c
    double D = 0.0;
    // The angle and its three projections: false where a vector of zero length leaves it undefined.
    std::array<bool, 4> AngleDefined{true, true, true, true};
};

// The headless state of the dialog that outlives one calculation.
struct TObjectCalcState {
    ObjectPointRecord ResultPoint;  // number 1, origin, code 0 when the dialog is shown
    ElementAdjustedPar PlaneResult;
    XYZcoordinates PlanePoints;     // the points of the last plane calculation
    bool PlaneValid = false;        // the last plane calculation succeeded
};

// Runs the calculation on the selected points (list order). points: the object's list, for the
// result number (the first number above 0 it does not use); may be nil. Statuses: 0; 2003 a count
// that does not fit; 2010 a wrong set of codes; 2020 a plane of more than 10000 points; -1 for a
// foot point on a line whose two points coincide; the plane adjustment's own codes. The plane writes
// "bestfit.txt". state.ResultPoint gets the result point; a plane fills PlaneResult and PlanePoints.
TObjectCalcResult RunObjectCalculation(int kind, const XYZcoordinates& selected, const TCoordinateListXYZ* points,
                                       TObjectCalcState& state);

// "Calculation error " and the status; empty for 0.
QString ObjectCalculationMessage(int status);

// Reads the result edits: number (an integer above 0), code (an integer), X, Y, Z as lengths in the
// unit. -1 when all read (point filled), else the index of the first edit that does not (0 number,
// 1 code, 2..4 X..Z).
int ReadObjectCalcResultPoint(const std::array<QString, 5>& texts, int lengthUnit, ObjectPointRecord& point);

// Stores the point in the object (a point of its number replaced without a question); the extents
// follow. Returns the index written.
int SaveResultPointToObject(TBodyRecord& body, const ObjectPointRecord& point);

// The destination of a plane: the object named output when the name is not empty and is not the
// calculation object's own (made and added when no object has it), else the calculation object.
// created tells whether one was made; nil for a nil calculation object without output name.
TBodyRecord* ResolvePlaneDestination(TBodyStructure& objects, TBodyRecord* calculationObject, const QString& output,
                                     bool& created);

// Makes the destination a plane object: body type 2, the plane's a, b, c, d as its type parameters,
// the plane's centre and its three reference points projected onto the plane as reference points,
// the frame of those points (x = unit(P2 - P1), z = unit(x × (P3 - P1)), y = z × x) as the columns
// of its rotation. A copy of each plane point with the code and, as standard deviations, the point's
// offset from its foot on the plane; a copy replaces a point of the same number, so a plane saved
// into its own object keeps one point per number. The extents follow. Returns the points written.
int SavePlaneToObject(TBodyRecord& destination, const TObjectCalcState& state, int code);
