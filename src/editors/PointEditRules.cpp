/*
 * Widget-free rules behind the point editor and the attribute dialog. StorePoint and RenamePoint
 * first check the entered texts, then change a TCoordinateListXYZ in place, and they ask the
 * overwrite question only when a number is already in use. The covariance helpers convert between
 * deviations and the diagonal of a 3x3 covariance. The date-time helpers turn the editor's texts
 * into a stamp and back, using the system short date and long time formats. ApplyPointAttribute
 * writes a code and an active flag onto listed points.
 */
#include "PointEditRules.h"

#include "NumericEdit.h"
#include "StringUnit.h"
#include "Units.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

StoreOutcome StorePoint(const PointEditInput& input, int lengthUnit, ObjectPointRecord& point,
                        TCoordinateListXYZ*& list, std::unique_ptr<TCoordinateListXYZ>& ownList,
                        const OverwriteQuestion& askOverwrite)
{
    int number = 0;
    int code = 0;
    // Number and code are checked before the list is searched, so a bad text never brings up the
    // overwrite question.
    if (!ReadStorableNumber(input.Number, number))
        return {StoreResult::BadNumber};
    if (!TextToInt(input.Code.trimmed(), code))
        return {StoreResult::BadCode};
    ObjectPointRecord existing;
    const int index = list ? FindPointXYZ(*list, number, existing) : -1;
    // The question comes before the six values are read, so a Yes followed by an unreadable value
    // still returns BadValue and leaves the list as it was.
    if (index >= 0 && !(askOverwrite && askOverwrite()))
        return {StoreResult::Declined};
    double v[6] = {};
    // Values run X, Y, Z, sX, sY, sZ, and the failing index goes back to the caller: an unreadable
    // sY gives BadValue with 4.
    for (int i = 0; i < 6; ++i)
        if (!ParseValueUnit(CommaToPoint(input.Values[size_t(i)]), LengthFamily, lengthUnit, v[i]))
            return {StoreResult::BadValue, i};

    // Starting from the existing record keeps the fields the editor does not show when a point is
    // replaced.
    ObjectPointRecord built = index >= 0 ? existing : ObjectPointRecord{};
    built.PointNumber = number;
    built.PointCode = code;
    // PointOff holds 0 for an active point and 1 for a switched-off one.
    built.PointOff = input.Active ? 0 : 1;
    // The covariance is not edited here; it is carried over from the point the editor holds.
    built.Covariance = point.Covariance;
    built.TimeStamp = EditorTimeStamp(input.Date, input.Time);
    built.X = v[0];
    built.Y = v[1];
    built.Z = v[2];
    built.SX = v[3];
    built.SY = v[4];
    built.SZ = v[5];
    // The list is made only now, after every check has passed, so a refused input never leaves an
    // empty owned list behind.
    if (!list) {
        ownList = std::make_unique<TCoordinateListXYZ>();
        list = ownList.get();
    }
    if (index >= 0) {
        list->Points[size_t(index)] = built;
        // Replacing in place changes the coordinates, so the list's bounds are worked out again.
        UpdateBoundsXYZ(*list);
        point = built;
    } else {
        AddPointXYZ(*list, built);
        // Read back from the list so that point holds the record as it was stored.
        point = list->Points.back();
    }
    // StoredAt is the replaced index, or the last index for an appended point.
    return {StoreResult::Stored, -1, index >= 0 ? index : int(list->Points.size()) - 1};
}

RenameResult RenamePoint(TCoordinateListXYZ& list, int oldNumber, const QString& newNumber,
                         const OverwriteQuestion& askOverwrite, int* deletedAt)
{
    if (deletedAt)
        *deletedAt = -1;
    int number = 0;
    if (!ReadStorableNumber(newNumber, number))
        return RenameResult::BadNumber;
    ObjectPointRecord point;
    // Number 0 counts as no point at all.
    if (oldNumber == 0 || FindPointXYZ(list, oldNumber, point) < 0)
        return RenameResult::NoPoint;
    if (number == oldNumber)
        return RenameResult::Unchanged;
    ObjectPointRecord other;
    if (const int at = FindPointXYZ(list, number, other); at >= 0) {
        if (!(askOverwrite && askOverwrite()))
            return RenameResult::Declined;
        DeletePointXYZAt(list, at);
        if (deletedAt)
            *deletedAt = at;
    }
    ObjectPointRecord found;
    // Searched again because deleting the other point may have shifted the old point's index.
    const int index = FindPointXYZ(list, oldNumber, found);
    list.Points[size_t(index)].PointNumber = number;
    // The number changed under any lookup index, so that index is invalidated.
    list.InvalidatePointIndex();
    if (list.Owner)
        list.Owner->BodyModified = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    return RenameResult::Renamed;
}

void CovarianceFromDeviations(double sx, double sy, double sz, Matrix3x3& covariance)
{
    covariance = Matrix3x3{};
    // Only the diagonal is set and every correlation is dropped: sx = 2 gives covariance(1, 1) =
    // 4.
    covariance(1, 1) = sx * sx;
    covariance(2, 2) = sy * sy;
    covariance(3, 3) = sz * sz;
}

void DeviationsFromCovariance(const Matrix3x3& covariance, double& sx, double& sy, double& sz)
{
    // Only the diagonal is read, so covariance(1, 1) = 4 gives sx = 2 whatever the other entries
    // hold.
    sx = std::sqrt(covariance(1, 1));
    sy = std::sqrt(covariance(2, 2));
    sz = std::sqrt(covariance(3, 3));
}

double EditorTimeStamp(const QString& date, const QString& time)
{
    const TFormatSettings& format = SystemFormatSettings();
    QDate d = QDate::fromString(date.trimmed(), format.ShortDateFormat);
    QTime t = QTime::fromString(time.trimmed(), format.LongTimeFormat);
    if (!d.isValid())
        d = QDate::currentDate();
    if (!t.isValid())
        t = QTime::currentTime();
    return EncodeDateTime(d, t);
}

void EditorDateTimeTexts(double stamp, QString& date, QString& time)
{
    QDate d;
    QTime t;
    // A stamp that does not decode leaves both fields empty.
    if (!DecodeDateTime(stamp, d, t)) {
        date.clear();
        time.clear();
        return;
    }
    const TFormatSettings& format = SystemFormatSettings();
    date = d.toString(format.ShortDateFormat);
    time = t.toString(format.LongTimeFormat);
}

bool ApplyPointAttribute(const QString& codeText, bool active, const QStringList& numbers,
                         TCoordinateListXYZ* list, int& code)
{
    int value = 0;
    if (!TextToInt(codeText.trimmed(), value))
        return false;
    code = value;
    if (!list)
        return true;
    // Numbers are looked up by their text; each match gets the same code and flag.
    for (const QString& text : numbers) {
        ObjectPointRecord point;
        const int index = FindPointXYZText(*list, text, point);
        if (index < 0)
            continue;
        ObjectPointRecord& target = list->Points[size_t(index)];
        target.PointCode = value;
        target.PointOff = active ? 0 : 1;
    }
    return true;
}
