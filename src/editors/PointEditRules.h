#pragma once
// Storing and renaming one object point as the point editor does, and setting the code and active
// flag of listed points as the attribute dialog does; free of widgets.

#include "ObjectPoints.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

// The editor's texts: number, code, X, Y, Z, sX, sY, sZ (lengths), date and time.
struct PointEditInput {
    QString Number;
    QString Code;
    bool Active = true;
    std::array<QString, 6> Values;
    QString Date;
    QString Time;
};

enum class StoreResult { Stored, BadNumber, BadCode, Declined, BadValue };
struct StoreOutcome {
    StoreResult Result = StoreResult::Stored;
    int BadValue = -1;  // 0..5 for BadValue
    int StoredAt = -1;  // the index the point was stored at
};

// Answers "Overwrite existing point?": true for Yes.
using OverwriteQuestion = std::function<bool()>;

// Reads the input into a point and stores it (BadNumber for a number the object file cannot hold:
// it keeps only numbers from 1 up, a switched-off point as its negative number): a point of the number already in the list is
// replaced in place after the question (fields the editor does not show kept from it, the entered
// time kept); a new point is appended and stamped now. Without a list one is made into ownList and
// list points to it. point becomes the stored point; its covariance is the one it carried.
StoreOutcome StorePoint(const PointEditInput& input, int lengthUnit, ObjectPointRecord& point,
                        TCoordinateListXYZ*& list, std::unique_ptr<TCoordinateListXYZ>& ownList,
                        const OverwriteQuestion& askOverwrite);

enum class RenameResult { Renamed, BadNumber, NoPoint, Declined, Unchanged };
// The point of the old number gets the new number (BadNumber as for StorePoint). When another point has it, the question is asked
// and Yes removes that other point first, so that no two points share a number. The old number
// itself is in use: Unchanged, nothing is renamed. deletedAt, when given, receives the index the other
// point had, -1 when none was removed.
RenameResult RenamePoint(TCoordinateListXYZ& list, int oldNumber, const QString& newNumber,
                         const OverwriteQuestion& askOverwrite, int* deletedAt = nullptr);

// Covariance diagonal sX², sY², sZ² (all else 0), and the deviations back from a covariance.
void CovarianceFromDeviations(double sx, double sy, double sz, Matrix3x3& covariance);
void DeviationsFromCovariance(const Matrix3x3& covariance, double& sx, double& sy, double& sz);

// The date-time of the editor's date and time texts (system formats with four-digit years); a text
// that does not read takes the present date or time.
double EditorTimeStamp(const QString& date, const QString& time);
// The texts of a date-time for the editor.
void EditorDateTimeTexts(double stamp, QString& date, QString& time);

// The attribute dialog's OK: false (nothing written) when the code is not a whole number; else the
// points of the listed numbers (missing ones skipped) get the code and, active or not, their flag.
bool ApplyPointAttribute(const QString& codeText, bool active, const QStringList& numbers,
                         TCoordinateListXYZ* list, int& code);
