#pragma once
// Object and model point measurement without its widgets: the current point's measurements (one per
// image; measuring an image again replaces its ray and moves its row last), the six ways of computing
// the point, the store rule, the polygon of the stored points, the output body, and the stepping and
// timeout of the floating-mark buttons.

#include "ImagePoints.h"
#include "ObjectPoints.h"

#include <QPoint>
#include <QString>
#include <qnamespace.h>

#include <functional>
#include <optional>
#include <vector>

class TBodyRecord;
class TImageRecord;

// One row of the measurement list: the image and its x', y' free of distortion and principal point.
struct TRayRow {
    int ImageNumber = 0;
    double X = 0.0;
    double Y = 0.0;
};

class TObjectMeasSession {
public:
    TCoordinateListXY ImageRays;    // free of distortion, number = image number: the intersection's input
    TCoordinateListXY MatchPoints;  // pixel positions handed to stereo matching, number = image number
    std::vector<TRayRow> Rows;
    ObjectPointRecord CurrentPoint;  // the last computed point; its number is the frame's
    ObjectPointRecord WorkPoint;     // moved by the floating-mark buttons
    bool PointPending = false;       // CurrentPoint was computed or placed since the last store

    // The point just computed becomes the one Save stores.
    void TakePoint(const ObjectPointRecord& point);
    // The mark placed by its buttons: its X, Y, Z under the current number, without precisions or
    // code of its own, becomes the one Save stores.
    void PlaceMark(const ObjectPointRecord& mark);

    // The image's row is removed and appended anew.
    void AddRow(int imageNumber, double x, double y);
    // The image's ray is replaced (or added), numbered with the image number.
    void AddRay(const ImagePointRecord& corrected, int imageNumber);
    // Removes the rows at the indices (any order) and their images' rays.
    void DeleteRows(std::vector<int> rows);
    void Clear();
};

// Methods: 0 intersection, 1 floating mark, 2 monoplotting on the input object's height grid,
// 3 on its triangle mesh, 4 the image's plane projective transformation, 5 the image's object model.
struct TObjectMeasInput {
    int Method = 0;
    TImageRecord* Image = nullptr;  // the measured image
    ImagePointRecord Measured;      // image coordinates free of distortion and principal point
    ImagePointRecord Pixel;         // its pixel position
    const ObjectPointRecord* FloatingMark = nullptr;  // the running mark, nil when none runs
    const TBodyRecord* InputObject = nullptr;
    double PermittedError = 0.0;  // 0: no test
};

struct TObjectMeasResult {
    int Status = -1;
    ObjectPointRecord Point;         // a copy of the session's CurrentPoint with the computed X, Y, Z
    double IntersectionError = 0.0;  // py'
    bool ErrorExceeded = false;      // above the permitted error: a warning only
    bool ReportError = false;        // a failure worth a message (two rays or more)
};

// Computes the point of the current measurement (method 0: the session's rays as they stand). With
// fewer than two rays method 0 computes nothing and reports nothing; without a running mark method 1
// neither. Method 5 without an object model with a point cloud gives 2014.
TObjectMeasResult ComputeObjectPoint(const TObjectMeasSession& session, const TObjectMeasInput& input);

// The intersection of the session's rays (start from two rays); status and py'.
int IntersectRays(const TCoordinateListXY& rays, ObjectPointRecord& point, double& intersectionError);

// The body named by the image's object model, when it has a point cloud; nil otherwise.
const TBodyRecord* ImageObjectModel(const TImageRecord& image);

// The stereo matching of the second ray: mode 1 correlation (along the epipolar segment when one is
// given), mode 2 is not available and reports -1, mode 0 does nothing (0).
int MatchSecondRay(TCoordinateListXY& matchPoints, int mode, const QPoint* epipolarStart, const QPoint* epipolarEnd);

struct TObjectStoreOutcome {
    int Status = 0;       // of the method 0 intersection; nothing stored unless 0
    double IntersectionError = 0.0;  // py' of that intersection
    bool Stored = false;
    bool Asked = false;   // the overwrite question was put
    int Index = -1;       // where the point went in the output list
    int Number = 0;       // the stored number
    std::optional<int> NextNumber;  // after a store: the number that follows; none past 2147483647
    bool NumberRefused = false;  // the number text is no point number the files keep (1 and up)
};

// Stores the session's CurrentPoint (method 0: intersected again from the rays) under the number of
// the text into the output list (created when missing). Methods 1..5 store only a point computed or
// placed since the last store; else TooFewObservations and nothing stored. The number must be one the files keep
// (ReadStorableNumber: a whole number from 1 up), else NumberRefused; with
// warning and the number present confirm(number) must say yes. After a store the session's rays and
// rows are empty and its CurrentPoint's number has advanced to the first number above the stored one
// that the browsed list does not hold (browsed nil: the output list); with none it stays.
TObjectStoreOutcome StoreComputedPoint(TBodyRecord& output, TObjectMeasSession& session, int method,
                                       const QString& numberText, bool warning,
                                       const std::function<bool(int number)>& confirm,
                                       const TCoordinateListXYZ* browsed = nullptr);

// The body that receives points: the given one, else a body "New object" that joins the project's
// objects (an existing one of that name is taken). It has a point list.
TBodyRecord* EnsureMeasuringBody(TBodyRecord* body);
// "Create": the body of the name joins the project's objects (an existing one is taken); nil for an
// empty name. Marks the project modified.
TBodyRecord* CreateOutputBody(const QString& name);

// Appends the number to the polygon of that name (created with the default polygon style when
// missing); the project is marked modified. Nothing for an empty name.
void AppendPolygonPoint(TBodyRecord& body, const QString& name, int number);
// Marks the polygon of that name closed (created when missing); the project is marked modified.
void ClosePolygon(TBodyRecord& body, const QString& name);

// Factor of a held floating-mark button: Ctrl 10, else Shift 100, else Alt 0.1, else 1.
double ButtonStepFactor(Qt::KeyboardModifiers modifiers);
// axis 1 X, 2 Y, 3 Z grows by steps times the axis's DeltaFloatingMark.
void MoveWorkPoint(ObjectPointRecord& point, int axis, double steps);

// The floating-mark run's timeout: a tick counts, a change of the mark resets; more than 20 ticks end it.
struct TMarkTimeout {
    int Ticks = 0;
    bool Tick() { return ++Ticks > 20; }
    void Reset() { Ticks = 0; }
};

