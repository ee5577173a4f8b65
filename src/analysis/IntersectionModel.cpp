/*
 * Holds the forward intersection's state: the chosen images, the point numbers found in them, and
 * each number's observations, with the calculation and the step-by-step navigation built on it.
 * Show fills the images, then the numbers, then the records. Calculate rebuilds the records,
 * intersects each record's distortion-corrected observations, and only then picks the target and
 * writes into its point list. Navigate moves an index over the numbers and computes only the shown
 * point, storing nothing. A per-run cache lets each image's interior orientation be copied once
 * rather than once per observation.
 */
#include "IntersectionModel.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace {

// Days since 1899-12-30, the program's time stamps.
double nowStamp()
{
    // Whole days from the epoch plus the day's fraction, e.g. 1899-12-31 at noon gives 1 +
    // 43200000 / 86400000 = 1.5.
    const QDateTime t = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// Each image's interior orientation copied once: the distortion correction takes it by reference
// and a copy per observation would cost more than the intersection itself.
class TInteriorCache {
public:
    // Keyed by the image's address. The copies sit behind unique_ptr, so a returned reference
    // stays valid while the vector grows.
    InteriorOrientation& Of(const TImageRecord& image)
    {
        auto it = index_.constFind(&image);
        if (it != index_.constEnd())
            return *interiors_[size_t(it.value())];
        index_.insert(&image, int(interiors_.size()));
        interiors_.push_back(std::make_unique<InteriorOrientation>(image.Orientation.Interior));
        return *interiors_.back();
    }

private:
    QHash<const TImageRecord*, int> index_;
    std::vector<std::unique_ptr<InteriorOrientation>> interiors_;
};

// Fills work with the record's corrected observations and intersects them. Observations whose
// image or image point list is gone are left out. Each copy gets the record's number and its
// image's number before correction. The flags come from LayoutSettings.ImageCorrections. Returns
// ForwardIntersection's status, and the spatial residual is dropped.
int intersect(const PointImageRecord& record, TCoordinateListXY& work, ObjectPointRecord& point, double& parallax,
              TInteriorCache& interiors)
{
    work.Points.clear();
    // The index is dropped along with the points it was built over, since work is reused from
    // record to record.
    work.InvalidatePointIndex();
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    for (const IntersectionObservation& o : record.Observations) {
        if (!o.Image || !o.Image->ImagePoints)
            continue;
        ImagePointRecord p = o.Point;
        p.PointNumber = record.PointNumber;
        p.ImageNumber = o.Image->ImageNumber;
        ImagePointRecord corrected = p;
        CorrectDistortion(p, corrected, interiors.Of(*o.Image), flags);
        work.Points.push_back(corrected);
    }
    work.Count = int(work.Points.size());
    point.PointNumber = record.PointNumber;
    double spatial = 0.0;
    parallax = 0.0;
    return ForwardIntersection(&work, point, true, parallax, spatial);
}

}  // namespace

// Example: {8, 1, 2, 3, 12, 12} sorts and loses the duplicate to {1, 2, 3, 8, 12}, giving "1-3, 8,
// 12". With maxParts 2 it gives "1-3, 8, ...". The check runs before a part is appended, so at
// most maxParts numbered parts appear, and maxParts 0 yields "..." alone. An empty vector gives an
// empty string.
QString PointNumberRangesText(std::vector<int> numbers, int maxParts)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList parts;
    for (size_t i = 0; i < numbers.size();) {
        size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1)
            ++end;
        if (int(parts.size()) == maxParts) {
            parts << QStringLiteral("...");
            break;
        }
        parts << (end == i ? QString::number(numbers[i])
                           : QString::number(numbers[i]) + QLatin1Char('-') + QString::number(numbers[end]));
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

void TIntersectionModel::Create()
{
    SetObjectPoint(1, ShownPoint, 0.0, 0.0, 0.0);
    // An index of -1 means nothing has been navigated yet; Navigate clamps it into range.
    IntersectionPointIndex = -1;
}

void TIntersectionModel::Show()
{
    // The order matters: the numbers are collected from the images, and the records are built from
    // the numbers.
    SelectAllImages();
    CollectPointNumbers();
    BuildPointImages();
    Target = CurrentObject;
}

void TIntersectionModel::Close()
{
    for (PointImageRecord& record : IntersectionPoints)
        record.Observations.clear();
    IntersectionImages.clear();
}

void TIntersectionModel::SelectAllImages()
{
    IntersectionImages.clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        IntersectionImages.push_back(ProjectImages.Object(i));
}

void TIntersectionModel::SetImages(std::vector<TImageRecord*> images)
{
    IntersectionImages = std::move(images);
}

// The numbers come in first-seen order, image by image in list order, not sorted. A number
// measured in several images is listed once.
void TIntersectionModel::CollectPointNumbers()
{
    IntersectionPointIndex = 0;
    IntersectionPointNumbers.clear();
    QSet<int> seen;
    for (const TImageRecord* image : IntersectionImages) {
        if (!image || !image->ImagePoints)
            continue;
        for (const ImagePointRecord& p : image->ImagePoints->Points) {
            if (!seen.contains(p.PointNumber)) {
                seen.insert(p.PointNumber);
                IntersectionPointNumbers.push_back(p.PointNumber);
            }
        }
    }
}

// Each record gets one observation per image that holds its number, in image order, each a copy of
// that image's point. The lookup runs once per image and number. Use is set back to true on every
// rebuild.
void TIntersectionModel::BuildPointImages()
{
    // Records are rebuilt in place, so that their observation arrays keep their memory between builds.
    IntersectionPoints.resize(IntersectionPointNumbers.size());
    for (size_t i = 0; i < IntersectionPointNumbers.size(); ++i) {
        PointImageRecord& record = IntersectionPoints[i];
        record.PointNumber = IntersectionPointNumbers[i];
        record.Use = true;
        record.Observations.clear();
        record.Observations.reserve(IntersectionImages.size());
    }
    for (TImageRecord* image : IntersectionImages) {
        if (!image || !image->ImagePoints)
            continue;
        const TCoordinateListXY& list = *image->ImagePoints;
        for (PointImageRecord& record : IntersectionPoints) {
            const int index = IndexOfPointXY(list, record.PointNumber);
            if (index >= 0)
                record.Observations.push_back({image, list.Points[size_t(index)]});
        }
    }
}

std::vector<IntersectionRow> TIntersectionModel::ObservationRows(bool display, int limit) const
{
    std::vector<IntersectionRow> rows;
    if (!display)
        return rows;
    if (limit == 0)
        limit = int(IntersectionPoints.size());
    for (const PointImageRecord& record : IntersectionPoints) {
        // The check runs before a record, so a record's rows go in whole. With limit 2 and three
        // observations per record, the rows go 3, then 6, and the loop stops because 5 > 2.
        if (int(rows.size()) - 1 > limit)
            break;
        for (const IntersectionObservation& o : record.Observations)
            rows.push_back({record.PointNumber, o.Image ? o.Image->ImageNumber : 0, o.Point.X, o.Point.Y});
    }
    return rows;
}

QString TIntersectionModel::CalculateMissing() const
{
    QStringList lacking;
    if (IntersectionImages.size() < 2)
        lacking << QStringLiteral("at least 2 images (") + QString::number(IntersectionImages.size())
                       + QStringLiteral(" chosen under \"Image selection\")");
    // The check is on the built records, not on the numbers, so it holds only after
    // BuildPointImages.
    if (IntersectionPoints.empty())
        lacking << QStringLiteral("a point (none chosen under \"Point selection\")");
    return lacking.isEmpty() ? QString() : QStringLiteral("Intersection needs ") + lacking.join(QStringLiteral(" and "));
}

QString TIntersectionModel::ImageCountText() const
{
    return QString::number(IntersectionImages.size()) + QStringLiteral(" Images");
}

QString TIntersectionModel::PointCountText() const
{
    return QString::number(IntersectionPointNumbers.size()) + QStringLiteral(" Points");
}

int TIntersectionModel::IntersectRecord(const PointImageRecord& record, TCoordinateListXY& work,
                                        ObjectPointRecord& point, double& parallax) const
{
    // Each call uses a fresh cache, so the interiors are copied anew every time.
    TInteriorCache interiors;
    return intersect(record, work, point, parallax, interiors);
}

IntersectionResult TIntersectionModel::Calculate(const QString& targetName, bool save, bool warning, const Ask& ask,
                                                 const Progress& progress, const ConfirmReplace& confirmReplace)
{
    IntersectionResult result;
    // The records are rebuilt first so that the observations hold the images' current points.
    BuildPointImages();

    // Every point first: nothing in the project changes until all are computed, so an Abort leaves no
    // half-replaced target.
    std::vector<ObjectPointRecord> computed;
    computed.reserve(IntersectionPoints.size());
    TCoordinateListXY work;
    TInteriorCache interiors;
    const size_t total = IntersectionPoints.size();
    for (size_t i = 0; i < total; ++i) {
        // (i & 511) == 0 asks at i = 0, 512, 1024, and so on. The max guards the division for an
        // empty set.
        if (progress && (i & 511) == 0 && !progress(int(100 * i / std::max<size_t>(total, 1)))) {
            result.Aborted = true;
            return result;
        }
        ObjectPointRecord point;
        double parallax = 0.0;
        // A record whose intersection returns a nonzero status is dropped, without counting it.
        if (intersect(IntersectionPoints[i], work, point, parallax, interiors) != 0)
            continue;
        computed.push_back(point);
        result.LastParallax = parallax;
    }
    if (progress && !progress(100)) {
        result.Aborted = true;
        return result;
    }
    result.Calculated = int(computed.size());
    result.HasLast = !computed.empty();
    if (result.HasLast)
        result.Last = computed.back();

    if (!targetName.isEmpty()) {
        // Without a name, Target keeps the object set by Show or by an earlier run.
        TBodyRecord* body = ProjectObjects.Find(targetName);
        if (!body) {
            auto made = std::make_unique<TBodyRecord>();
            const int index = ProjectObjects.AddBody(made, targetName, false);
            body = ProjectObjects.Object(index);
        }
        Target = body;
    }
    if (Target && !Target->Points)
        Target->Points = std::make_unique<TCoordinateListXYZ>(Target);
    result.Target = Target;

    if (save && Target) {
        // Where each point goes, looked up before anything is appended. The list is written directly
        // with one time stamp for the run: a stamp per point would cost more than its intersection.
        TCoordinateListXYZ& list = *Target->Points;
        // Indices are taken before any write. Replacements go in place and new points are appended
        // at the end, so the indices stay valid throughout. A value of -2 marks a point to be left
        // out, and any other negative value marks a point to append.
        std::vector<int> existing(computed.size());
        int found = 0;
        for (size_t i = 0; i < computed.size(); ++i) {
            existing[i] = list.Index.Find(list.Points, computed[i].PointNumber);
            found += existing[i] >= 0 ? 1 : 0;
        }
        // Without the per-point questions, one question before any point the target holds (a control
        // point, perhaps) is replaced; without a yes the target stays as it is.
        if (found > 0 && !warning) {
            std::vector<int> replaced;
            for (size_t i = 0; i < computed.size(); ++i)
                if (existing[i] >= 0)
                    replaced.push_back(computed[i].PointNumber);
            std::sort(replaced.begin(), replaced.end());
            if (!confirmReplace || !confirmReplace(replaced, int(computed.size()) - found))
                existing.assign(computed.size(), -2);
        }
        const double stamp = nowStamp();
        bool all = false;
        for (size_t i = 0; i < computed.size(); ++i) {
            if (existing[i] == -2)
                continue;  // the answer above stores nothing
            ObjectPointRecord& point = computed[i];
            // With the warning on, each existing point is asked about until one answer is All.
            // Without an ask callback the answer is Yes.
            if (existing[i] >= 0 && warning && !all) {
                const Answer answer = ask ? ask(point.PointNumber) : Answer::Yes;
                if (answer == Answer::No) {
                    existing[i] = -2;  // skipped
                    continue;
                }
                all = answer == Answer::All;
            }
            // Code and flag are cleared and the run's single stamp is set here, only on points
            // that will be stored.
            point.PointCode = 0;
            point.PointFlag = 0;
            point.TimeStamp = stamp;
            ++result.Stored;
        }
        // found == 0 means no point was marked -2, so every computed point is stored and the
        // vector can be moved in whole.
        if (list.Points.empty() && found == 0) {
            // A new object takes the computed points as they are.
            list.Points = std::move(computed);
            list.Selected = int(list.Points.size()) - 1;
        } else {
            list.Points.reserve(list.Points.size() + size_t(result.Stored));
            for (size_t i = 0; i < existing.size(); ++i) {
                if (existing[i] == -2)
                    continue;
                // Selected follows the last point written, whether it was replaced or appended.
                if (existing[i] >= 0) {
                    list.Points[size_t(existing[i])] = computed[i];
                    list.Selected = existing[i];
                } else {
                    list.Points.push_back(computed[i]);
                    list.Selected = int(list.Points.size()) - 1;
                }
            }
        }
        if (result.Stored > 0) {
            // The index is rebuilt later over the changed points, Count is kept equal to the
            // vector's size, and the body carries the run's stamp.
            list.InvalidatePointIndex();
            list.Count = int(list.Points.size());
            Target->BodyModified = stamp;
            if (CurrentProject)
                CurrentProject->Modified = true;
        }
    }
    // Extents are updated whenever there is a target, even when nothing was stored.
    if (Target)
        UpdateBodyExtents(*Target);
    return result;
}

void TIntersectionModel::ChoosePointNumbers(std::vector<int> numbers, std::optional<int> currentNumber)
{
    IntersectionPointNumbers = std::move(numbers);
    // Mends the chooser's row in the whole list being taken as a place among the chosen numbers.
    IntersectionPointIndex = 0;
    if (!currentNumber)
        return;
    const auto at = std::find(IntersectionPointNumbers.begin(), IntersectionPointNumbers.end(), *currentNumber);
    if (at != IntersectionPointNumbers.end())
        IntersectionPointIndex = int(at - IntersectionPointNumbers.begin());
}

bool TIntersectionModel::Navigate(Step step, int& status, double& parallax)
{
    const int count = int(IntersectionPointNumbers.size());
    if (count == 0)
        return false;
    switch (step) {
    case Step::First:
        IntersectionPointIndex = 0;
        break;
    case Step::Previous:
        IntersectionPointIndex = std::max(IntersectionPointIndex - 1, 0);
        break;
    case Step::Next:
        IntersectionPointIndex = std::min(IntersectionPointIndex + 1, count - 1);
        break;
    case Step::Last:
        IntersectionPointIndex = count - 1;
        break;
    }
    // This covers an index left stale by a shorter number list. For example, index 5 with 3
    // numbers under Previous becomes 4, then 2 after the clamp. From -1, Next gives 0.
    IntersectionPointIndex = std::clamp(IntersectionPointIndex, 0, count - 1);
    ShownPoint.PointNumber = IntersectionPointNumbers[size_t(IntersectionPointIndex)];
    status = ComputeShownPoint(parallax);
    return true;
}

int TIntersectionModel::ComputeShownPoint(double& parallax)
{
    parallax = 0.0;
    // All records are rebuilt on every step, so the shown point uses the images' current
    // measurements.
    BuildPointImages();
    const auto it = std::find_if(IntersectionPoints.begin(), IntersectionPoints.end(),
                                 [this](const PointImageRecord& r) { return r.PointNumber == ShownPoint.PointNumber; });
    // -1 means the shown number has no record.
    if (it == IntersectionPoints.end())
        return -1;
    TCoordinateListXY work;
    return IntersectRecord(*it, work, ShownPoint, parallax);
}
