#pragma once
// The point filter without widgets: range criteria joined by AND, OR and NOT, read from the texts of
// a page, tested on image points, object points, triangles and images, counted and applied.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TBodyRecord;
class TImageRecord;
struct TriangleRecord;

// One criterion.
struct FilterElement {
    bool Active = false;
    bool Match = true;
    bool HasNewValue = false;
    std::uint8_t Combinator = 0;  // 0 AND, 1 OR, 2 NOT (AND NOT)
    double FromValue = 0.0;       // both limits inclusive
    double ToValue = 0.0;
    double NewValue = 0.0;
};
using FilterCriteria = std::vector<FilterElement>;

enum : std::uint8_t { FilterAnd = 0, FilterOr = 1, FilterNot = 2 };
enum class FilterAction : std::uint8_t { Activate = 0, Deactivate = 1, Replace = 2, Delete = 3 };

// Rows of the pages, in the order of their criteria arrays.
enum ImagePointCriterion { ipNumber, ipX, ipY, ipSigmaX, ipSigmaY, ipCode, ipRadius, ipIdentical, ImagePointCriterionCount };
enum ObjectPointCriterion { opNumber, opX, opY, opZ, opSigmaX, opSigmaY, opSigmaZ, opCode, opDistance, ObjectPointCriterionCount };
enum TriangleCriterion { trArea, trShortest, trLongest, trSmallestAngle, trNormal, TriangleCriterionCount };
enum ImageCriterion { imWindow, imBitmap, imCoordinates, imActive, ImageCriterionCount };

// ---- Reading a page -----------------------------------------------------------------------------

// How a row's texts read: whole numbers, codes (a "to" below "from" gives "from"), lengths, areas
// (in the area unit of the length unit) or angles; Switch rows have no limits.
enum class FilterValueKind : std::uint8_t { Integer, Code, Length, Area, Angle, Switch };

struct FilterRowRule {
    FilterValueKind Kind = FilterValueKind::Length;
    double Min = 0.0;  // Min = Max = 0: no limits
    double Max = 0.0;
    bool HasNewValue = false;  // the row has a "New value" edit
    bool ReadAlways = false;   // its texts are read (and may fail) also while the row is unticked
    // Min .. Max also bounds the "from" and "to" limits; else it bounds the new value and the hint only.
    bool RangedLimits = true;
};

struct FilterRowInput {
    bool Active = false;
    int Combinator = 0;
    QString From;
    QString To;
    QString NewValue;
};

// Which text failed: the row and 0 "from", 1 "to". Row -1: every text read.
struct FilterReadResult {
    int Row = -1;
    int Field = -1;
    bool Ok() const { return Row < 0; }
};

// Reads the rows into the criteria (resized to the rows). Limits and new values are read only for
// ticked rows and rows read always; reading stops at the first invalid limit. An empty or invalid new value leaves the
// row without one. Ends with the first-OR rule.
FilterReadResult ReadFilterRows(const std::vector<FilterRowInput>& rows, const std::vector<FilterRowRule>& rules,
                                int lengthUnit, int angleUnit, FilterCriteria& criteria);
// The first active criterion joined by OR acts as AND; every criterion's Match := not Active and
// HasNewValue only for active ones.
void ApplyFirstOrRule(FilterCriteria& criteria);

// The rules of the four pages.
const std::vector<FilterRowRule>& ImagePointRowRules();
const std::vector<FilterRowRule>& ObjectPointRowRules();
const std::vector<FilterRowRule>& TriangleRowRules();
const std::vector<FilterRowRule>& ImageRowRules();

// ---- Testing ------------------------------------------------------------------------------------

// values[i] is the value of criterion i (read only for active ones).
bool FilterPasses(const FilterCriteria& criteria, const double* values);

// The measures a triangle is tested by; axis 0 XY, 1 XZ, 2 YZ, 3 XYZ (zero vector, angle 0).
struct TriangleMeasures {
    double Area = 0.0;
    double Shortest = 0.0;
    double Longest = 0.0;
    double SmallestAngle = 0.0;
    double NormalAngle = 0.0;
};
TriangleMeasures MeasureTriangle(const TriangleRecord& triangle, int axis);

// ---- Counting and applying ----------------------------------------------------------------------

// Called now and then while counting with the items done and the total; false aborts the count
// (the functions then return -1 and have changed nothing). Not consulted while applying.
using FilterProgress = std::function<bool(long long done, long long total)>;

// Each returns the number of passing items and, with apply, performs the action on them.
// Deletion compacts the list in one pass.
long long FilterImagePoints(TImageRecord& image, const FilterCriteria& criteria, FilterAction action, bool apply,
                            const FilterProgress& progress = {});
// Points of the numbers that every image with a point list holds and that the reference (the first
// image with points) does not have deactivated. Replace changes nothing.
long long FilterIdenticalPoints(const std::vector<TImageRecord*>& images, FilterAction action, bool apply,
                                const FilterProgress& progress = {});
// With apply: BodyModified := now; a deletion purges the polygons once.
long long FilterObjectPoints(TBodyRecord& body, const FilterCriteria& criteria, FilterAction action, bool apply,
                             const FilterProgress& progress = {});
// Only Delete acts on triangles.
long long FilterTriangles(TBodyRecord& body, const FilterCriteria& criteria, int axis, FilterAction action,
                          bool apply);
// Images: only Activate and Deactivate; deletion goes through DeleteFilteredImages.
bool ImagePasses(const TImageRecord& image, const FilterCriteria& criteria);
// The image actions (Delete maps to DeleteFilteredImages by the caller). Returns the count.
long long FilterImages(const std::vector<TImageRecord*>& images, const FilterCriteria& criteria, FilterAction action,
                       bool apply);
// Removes the passing images of the project as the main window does (stereo models lose their
// references, window and record are freed, the current image cleared), from the last to the first.
// Returns the count.
long long DeleteFilteredImages(const std::vector<TImageRecord*>& images, const FilterCriteria& criteria, bool apply);

// "<count> Matches", a line break, "Action: <action>".
QString FilterQuestion(long long count, const QString& action);
