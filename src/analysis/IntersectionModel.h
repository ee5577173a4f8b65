#pragma once
// What the forward intersection dialog holds and does, free of widgets: the chosen images and point
// numbers, the observations of each number, the rows of the observation list, the calculation with
// its store answers, and stepping through the points one by one.
//
// A calculation computes every point first and stores afterwards, so that an abort while computing
// leaves the project as it was.

#include "ImagePoints.h"
#include "ObjectPoints.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TBodyRecord;
class TImageRecord;

struct IntersectionObservation {
    TImageRecord* Image = nullptr;
    ImagePointRecord Point;  // a copy of the image's point
};

struct PointImageRecord {
    int PointNumber = 0;
    bool Use = true;
    std::vector<IntersectionObservation> Observations;
};

// One row of the observation list.
struct IntersectionRow {
    int PointNumber = 0;
    int ImageNumber = 0;
    double X = 0.0;
    double Y = 0.0;
};

// What a calculation did.
struct IntersectionResult {
    int Calculated = 0;
    int Stored = 0;
    bool Aborted = false;
    bool HasLast = false;           // a point was computed; the last one follows
    ObjectPointRecord Last;
    double LastParallax = 0.0;      // y-parallax of the last computed point
    TBodyRecord* Target = nullptr;  // the object stored into (nil when none)
};

// Point numbers as the user reads them: ascending, runs of consecutive numbers as "1-8", parts
// separated by ", " ("1-8, 12, 101-103"); after `maxParts` parts the rest is left as ", ...".
QString PointNumberRangesText(std::vector<int> numbers, int maxParts = 12);

class TIntersectionModel {
public:
    std::vector<TImageRecord*> IntersectionImages;
    std::vector<int> IntersectionPointNumbers;
    int IntersectionPointIndex = -1;
    std::vector<PointImageRecord> IntersectionPoints;
    ObjectPointRecord ShownPoint;  // what the navigation computes into
    TBodyRecord* Target = nullptr;

    // Shown point := number 1 at the origin; index -1.
    void Create();
    // Images := all of the project; numbers and observations anew; target := the current object.
    void Show();
    // Empties the observations and the images; numbers and index stay.
    void Close();

    void SelectAllImages();
    void SetImages(std::vector<TImageRecord*> images);
    void CollectPointNumbers();
    // The numbers chosen in the point chooser; the index is the place among them of the chooser's
    // current number (the first place when that one is not chosen).
    void ChoosePointNumbers(std::vector<int> numbers, std::optional<int> currentNumber);
    void BuildPointImages();

    // The list's rows: none unless display; limit 0 stands for the number of point records. Rows
    // are added point by point until the last row's index exceeds the limit.
    std::vector<IntersectionRow> ObservationRows(bool display, int limit) const;
    bool CalculateEnabled() const { return CalculateMissing().isEmpty(); }
    // Why "Calculate" cannot run (fewer than two images or no point chosen); empty when it can.
    QString CalculateMissing() const;
    QString ImageCountText() const;
    QString PointCountText() const;

    // The corrected observations of a record into the list (reused between points); the
    // intersection of them into point; its status; py' into parallax.
    int IntersectRecord(const PointImageRecord& record, TCoordinateListXY& work, ObjectPointRecord& point,
                        double& parallax) const;

    // Asked when storing over an existing point with the warning on: Yes, No or All.
    enum class Answer { Yes, No, All };
    using Ask = std::function<Answer(int pointNumber)>;
    // Asked once, before anything is stored, when the warning is off and computed points would
    // replace points the target holds (they may be its control points): the numbers replaced (in
    // ascending order) and how many points are new. True stores every point; false leaves the
    // target as it is, so that new points do not join a set of control points either.
    using ConfirmReplace = std::function<bool(const std::vector<int>& numbers, int newPoints)>;
    // Called with the share done (0..100) every few hundred points; false stops the calculation.
    using Progress = std::function<bool(int percent)>;
    // The whole calculation. targetName (the combo's text) chooses or creates the target object
    // when not empty; save and warning are the dialog's two check boxes. Without confirmReplace
    // nothing is stored over existing points with the warning off.
    IntersectionResult Calculate(const QString& targetName, bool save, bool warning, const Ask& ask,
                                 const Progress& progress, const ConfirmReplace& confirmReplace = {});

    // Navigation: 0 first, 1 previous, 2 next, 3 last. Computes the shown point; its status
    // (-1 when the number has no record); nothing stored. False (nothing done) without numbers.
    enum class Step { First, Previous, Next, Last };
    bool Navigate(Step step, int& status, double& parallax);
    int ComputeShownPoint(double& parallax);
};
