// Forward intersection's state: numbers and observations of the chosen images, the observation
// list's row limit, the calculation with its store answers and abort, and stepping through points.

#include <gtest/gtest.h>

#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "IntersectionModel.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace {

using IntersectionAnswer = TIntersectionModel::Answer;

constexpr int SeenOnce = 7777;  // a number measured in the first image only

// Four oriented close-range images of the synthetic test field; the truth of every point in
// "Truth" (not an input of the intersection).
struct IntersectionScene {
    // The temporary folder the protocol file goes to, through ReportFolder.
    TempFolder folder;
    XYZcoordinates truth;
    std::vector<TImageRecord*> images;
    TIntersectionModel model;

    // Builds the global project state the model reads. It clears that state, points reports at the
    // folder, keeps the print level at 0, photographs the truth from four stations with all
    // distortion terms, and adds the lone point to image 1. CurrentProject must exist before
    // Create and Show, after which the model holds the four images and their points.
    IntersectionScene()
    {
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        LayoutSettings.ImageCorrections = DistortionAll;
        FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel = 0;
        truth = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);
        for (int station = 0; station < 4; ++station) {
            auto record = std::make_unique<TImageRecord>();
            record->ImageNumber = station + 1;
            record->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, station);
            record->ImagePoints = std::make_unique<TCoordinateListXY>();
            for (const ImagePointRecord& p : SyntheticPhotograph(record->Orientation, truth, DistortionAll))
                AddPointXY(*record->ImagePoints, p);
            if (station == 0) {
                // The lone point keeps default coordinates, since only its number matters.
                ImagePointRecord once;
                once.PointNumber = SeenOnce;
                AddPointXY(*record->ImagePoints, once);
            }
            // The raw pointer is taken before ownership moves into ProjectImages.
            images.push_back(record.get());
            AddImageRecord(ProjectImages, std::move(record), true);
        }
        CurrentProject = std::make_unique<TProjectParameters>();
        model.Create();
        model.Show();
    }
    // Resets the global state again so the next test starts from nothing.
    ~IntersectionScene() { ResetProgramState(); }

    const ObjectPointRecord* truthOf(int number) const
    {
        for (const ObjectPointRecord& p : truth)
            if (p.PointNumber == number)
                return &p;
        return nullptr;
    }
    // Points seen in at least two images.
    int intersectable() const
    {
        int count = 0;
        for (const PointImageRecord& r : model.IntersectionPoints)
            count += r.Observations.size() >= 2 ? 1 : 0;
        return count;
    }
};

struct Questions {
    std::deque<IntersectionAnswer> queue;
    std::vector<int> asked;
    // Returns an answer callback. It records each number asked about and answers from the queue in
    // order, with Yes once the queue is empty.
    TIntersectionModel::Ask ask()
    {
        return [this](int number) {
            asked.push_back(number);
            const IntersectionAnswer a = queue.empty() ? IntersectionAnswer::Yes : queue.front();
            if (!queue.empty())
                queue.pop_front();
            return a;
        };
    }
};

}  // namespace

TEST(IntersectionModel, NumbersInOrderOfFirstAppearanceWithTheirObservations)
{
    IntersectionScene scene;
    const TIntersectionModel& m = scene.model;
    ASSERT_EQ(m.IntersectionImages.size(), 4u);
    // The first image's points come first, the number seen once among them.
    const XYcoordinates& first = scene.images[0]->ImagePoints->Points;
    // The first image's numbers open the list in their own order, with SeenOnce among them.
    ASSERT_GE(m.IntersectionPointNumbers.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(m.IntersectionPointNumbers[i], first[i].PointNumber);
    ASSERT_EQ(m.IntersectionPoints.size(), m.IntersectionPointNumbers.size());
    for (const PointImageRecord& r : m.IntersectionPoints) {
        EXPECT_TRUE(r.Use);
        for (const IntersectionObservation& o : r.Observations)
            EXPECT_EQ(o.Point.PointNumber, r.PointNumber);
    }
    EXPECT_EQ(m.ImageCountText(), QStringLiteral("4 Images"));
    EXPECT_EQ(m.PointCountText(), QString::number(m.IntersectionPointNumbers.size()) + QStringLiteral(" Points"));
    EXPECT_TRUE(m.CalculateEnabled());
    // A copy with only one image cannot intersect, so Calculate is disabled, and the scene's model
    // is not touched.
    TIntersectionModel one = scene.model;
    one.SetImages({scene.images[0]});
    EXPECT_FALSE(one.CalculateEnabled());
}

TEST(IntersectionModel, CalculateIntoANewObjectStoresEveryComputedPoint)
{
    IntersectionScene scene;
    Questions questions;
    // The arguments are target name, save, warning, answer callback and progress callback. The
    // target is new, so no existing point needs a question.
    const IntersectionResult r = scene.model.Calculate(QStringLiteral("Intersected"), true, true, questions.ask(), {});
    ASSERT_FALSE(r.Aborted);
    EXPECT_EQ(r.Calculated, scene.intersectable());
    EXPECT_EQ(r.Stored, r.Calculated);
    EXPECT_TRUE(questions.asked.empty());  // nothing to overwrite in a new object
    TBodyRecord* body = ProjectObjects.Find(QStringLiteral("Intersected"));
    ASSERT_TRUE(body && body->Points);
    EXPECT_EQ(r.Target, body);
    EXPECT_EQ(body->Points->Count, r.Stored);
    // The number seen in one image cannot be computed, so it is not stored.
    EXPECT_FALSE(ObjectPointExists(*body->Points, SeenOnce));
    for (const ObjectPointRecord& p : body->Points->Points) {
        const ObjectPointRecord* t = scene.truthOf(p.PointNumber);
        ASSERT_TRUE(t);
        EXPECT_LT(std::hypot(p.X - t->X, p.Y - t->Y, p.Z - t->Z), 1e-6) << p.PointNumber;
        EXPECT_EQ(p.PointCode, 0);
        EXPECT_GT(p.TimeStamp, 0.0);
    }
    // The last stored point ends up selected.
    EXPECT_EQ(body->Points->Selected, body->Points->Count - 1);
    EXPECT_TRUE(CurrentProject->Modified);
}

// Every intersection rewrites the protocol with its own point: after a calculation over many points it
// holds the last one computed, the point the dialog then shows; a step to another point rewrites it with
// that point.
TEST(IntersectionModel, ProtocolHoldsThePointComputedLast)
{
    IntersectionScene scene;
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].PrintLevel = 1;
    // Reads the protocol file, whose lines end in CR LF, and returns the number after each "Point
    // No. " (10 characters). Each number must have its own result heading.
    const auto listed = [&scene] {
        QFile file(scene.folder.file(QStringLiteral("intersection.txt")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        std::vector<int> numbers;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Point No. ")))
                numbers.push_back(line.mid(10).toInt());
        EXPECT_EQ(lines.filter(QStringLiteral("Result of forward intersection")).size(), qsizetype(numbers.size()));
        return numbers;
    };
    // With no target and saving off, this run only computes and writes the protocol.
    const IntersectionResult r = scene.model.Calculate(QString(), false, false, {}, {});
    ASSERT_GT(r.Calculated, 20);
    ASSERT_TRUE(r.HasLast);
    EXPECT_EQ(listed(), std::vector<int>{r.Last.PointNumber});

    int status = -1;
    double parallax = 0.0;
    // Stepping to the first point recomputes it. That point is not the last one, so the protocol
    // must change.
    ASSERT_TRUE(scene.model.Navigate(TIntersectionModel::Step::First, status, parallax));
    ASSERT_EQ(status, 0);
    EXPECT_NE(scene.model.ShownPoint.PointNumber, r.Last.PointNumber);
    EXPECT_EQ(listed(), std::vector<int>{scene.model.ShownPoint.PointNumber});
}

TEST(IntersectionModel, SaveUntickedComputesButStoresNothing)
{
    IntersectionScene scene;
    const IntersectionResult r = scene.model.Calculate(QStringLiteral("Intersected"), false, false, {}, {});
    EXPECT_EQ(r.Calculated, scene.intersectable());
    EXPECT_EQ(r.Stored, 0);
    EXPECT_TRUE(r.HasLast);
    // The named object is made all the same, empty.
    TBodyRecord* body = ProjectObjects.Find(QStringLiteral("Intersected"));
    ASSERT_TRUE(body && body->Points);
    EXPECT_EQ(body->Points->Count, 0);
    // Nothing was stored, so the project is not marked modified.
    EXPECT_FALSE(CurrentProject->Modified);
}

TEST(IntersectionModel, OverwriteQuestionsAndTheirAnswers)
{
    struct Case {
        const char* name;
        bool warning;
        std::vector<IntersectionAnswer> answers;
        size_t asked;                 // per-point questions, about the existing points in turn
        std::optional<bool> replace;  // the one question without the warning (none: nobody to ask)
        std::vector<bool> kept;       // whether each existing point kept its old coordinates
        bool newStored;               // the points the target did not hold are stored
    };
    const Case cases[] = {
        // Points the target holds (its control points, perhaps) are replaced only after a yes, and
        // without it no new point joins them either.
        {"no warning: one question, yes", false, {}, 0, true, {false, false, false}, true},
        {"no warning: one question, no", false, {}, 0, false, {true, true, true}, false},
        {"no warning and nobody to ask", false, {}, 0, std::nullopt, {true, true, true}, false},
        {"Yes, Yes, Yes", true, {IntersectionAnswer::Yes, IntersectionAnswer::Yes, IntersectionAnswer::Yes}, 3,
         std::nullopt, {false, false, false}, true},
        {"No skips only that point", true, {IntersectionAnswer::No, IntersectionAnswer::Yes, IntersectionAnswer::Yes},
         3, std::nullopt, {true, false, false}, true},
        {"All stops the questions", true, {IntersectionAnswer::No, IntersectionAnswer::All}, 2, std::nullopt,
         {true, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntersectionScene scene;
        // The first three points that can be intersected already exist in the target.
        std::vector<int> existing;
        for (const PointImageRecord& r : scene.model.IntersectionPoints)
            if (r.Observations.size() >= 2 && existing.size() < 3)
                existing.push_back(r.PointNumber);
        ASSERT_EQ(existing.size(), 3u);
        TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Targets"));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int number : existing) {
            ObjectPointRecord old;
            // The old points sit at -50 in all three coordinates, so a point kept its old value
            // exactly when its X is still -50.
            SetObjectPoint(number, old, -50.0, -50.0, -50.0);
            AddPointXYZ(*body->Points, old);
        }
        Questions questions;
        questions.queue.assign(c.answers.begin(), c.answers.end());
        std::vector<std::vector<int>> replaceAsked;
        int newPoints = -1;
        TIntersectionModel::ConfirmReplace confirm;
        // Without a value the callback stays empty, which the model takes as nobody to ask.
        if (c.replace)
            confirm = [&](const std::vector<int>& numbers, int added) {
                replaceAsked.push_back(numbers);
                newPoints = added;
                return *c.replace;
            };
        const IntersectionResult r =
            scene.model.Calculate(QStringLiteral("Targets"), true, c.warning, questions.ask(), {}, confirm);
        // The questions go to the existing points in the order they were met. They stop after the
        // third, or once All answers the rest.
        EXPECT_EQ(questions.asked, std::vector<int>(existing.begin(), existing.begin() + long(c.asked)));
        std::vector<int> sorted = existing;
        std::sort(sorted.begin(), sorted.end());
        if (c.replace) {
            ASSERT_EQ(replaceAsked.size(), 1u);
            // The single question lists the existing numbers sorted, together with the count of
            // new points, Calculated - 3.
            EXPECT_EQ(replaceAsked.front(), sorted);
            EXPECT_EQ(newPoints, r.Calculated - 3);
        }
        int kept = 0;
        for (size_t i = 0; i < 3; ++i) {
            ObjectPointRecord p;
            ASSERT_GE(FindPointXYZ(*body->Points, existing[i], p), 0);
            EXPECT_EQ(p.X == -50.0, c.kept[i]) << existing[i];
            kept += c.kept[i] ? 1 : 0;
        }
        // With one point kept by No, Calculated - 1 points are stored and the object holds all
        // Calculated. When the replace question is refused or never asked, nothing is stored and
        // the three old points stay alone.
        EXPECT_EQ(r.Stored, c.newStored ? r.Calculated - kept : 0);
        EXPECT_EQ(body->Points->Count, c.newStored ? r.Calculated : 3);
        EXPECT_EQ(ProjectObjects.Count(), 1);
        // The project counts as modified only if something was stored.
        EXPECT_EQ(CurrentProject->Modified, r.Stored > 0);
    }
}

TEST(IntersectionModel, NumbersAreNamedAsRuns)
{
    struct Case {
        std::vector<int> numbers;
        int maxParts;
        const char* text;
    };
    // Numbers are sorted, duplicates dropped and consecutive ones joined as a-b. Past maxParts
    // parts the rest becomes "...", so 1, 3, 5, 7 with two parts gives "1, 3, ...".
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 12, "1-8"},
        {{8, 3, 1, 2}, 12, "1-3, 8"},
        {{101, 5, 12, 13, 5}, 12, "5, 12-13, 101"},
        {{7}, 12, "7"},
        {{}, 12, ""},
        {{1, 3, 5, 7}, 2, "1, 3, ..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointNumberRangesText(c.numbers, c.maxParts), QString::fromLatin1(c.text));
}

TEST(IntersectionModel, AnAbortWhileComputingChangesNothing)
{
    for (int stopAt : {0, 50, 100}) {
        SCOPED_TRACE(stopAt);
        IntersectionScene scene;
        std::vector<int> seen;
        // The progress callback returns false to stop. At 0 the first report stops the run, and at
        // 100 only a report of 100 does.
        const IntersectionResult r = scene.model.Calculate(QStringLiteral("Intersected"), true, false, {},
                                                           [&](int percent) {
                                                               seen.push_back(percent);
                                                               return percent < stopAt;
                                                           });
        EXPECT_TRUE(r.Aborted);
        EXPECT_EQ(r.Stored, 0);
        EXPECT_FALSE(seen.empty());
        // Unlike a run with saving off, an aborted run does not even create the object.
        EXPECT_EQ(ProjectObjects.Count(), 0);
        EXPECT_FALSE(CurrentProject->Modified);
    }
}

TEST(IntersectionModel, RowLimitCountsRowsPointByPointAndZeroMeansThePointCount)
{
    TIntersectionModel model;
    TImageRecord image;
    image.ImageNumber = 3;
    for (int n = 1; n <= 10; ++n) {
        PointImageRecord r;
        r.PointNumber = n;
        for (int k = 0; k < 3; ++k)
            r.Observations.push_back({&image, ImagePointRecord{}});
        model.IntersectionPoints.push_back(r);
    }
    struct Case {
        bool display;
        int limit;
        size_t rows;
    };
    // Points have three rows each; a point is listed whole once it is begun.
    for (const Case& c : {Case{false, 100, 0}, Case{true, 1, 3}, Case{true, 2, 6}, Case{true, 5, 9},
                          Case{true, 0, 12}, Case{true, 100, 30}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        // With ten points of three rows, display off lists nothing. Limit 0 acts as the point
        // count, 10, and gives 12 rows, four whole points. A limit of 100 lists all 30.
        const std::vector<IntersectionRow> rows = model.ObservationRows(c.display, c.limit);
        EXPECT_EQ(rows.size(), c.rows);
        if (!rows.empty()) {
            EXPECT_EQ(rows.front().PointNumber, 1);
            EXPECT_EQ(rows.front().ImageNumber, 3);
        }
    }
}

TEST(IntersectionModel, ImagesChosenAfterThePointsKeepTheNumbers)
{
    IntersectionScene scene;
    const std::vector<int> numbers = scene.model.IntersectionPointNumbers;
    scene.model.SetImages({scene.images[2], scene.images[3]});
    // The point list is rebuilt for images 3 and 4 only, while the numbers keep the order taken
    // from all four.
    scene.model.BuildPointImages();
    EXPECT_EQ(scene.model.IntersectionPointNumbers, numbers);
    const IntersectionResult r = scene.model.Calculate(QStringLiteral("Pair"), true, false, {}, {});
    // Only what the two images both see is computed; the rest is skipped silently.
    EXPECT_EQ(r.Calculated, scene.intersectable());
    EXPECT_EQ(scene.model.IntersectionPointNumbers, numbers);
}

TEST(IntersectionModel, NavigationStaysAtTheEndsAndStoresNothing)
{
    IntersectionScene scene;
    TIntersectionModel& m = scene.model;
    int status = 0;
    double parallax = 0.0;
    // Previous at the first point stays there and still computes it: status 0, the point matches
    // the truth and the parallax is small.
    ASSERT_TRUE(m.Navigate(TIntersectionModel::Step::Previous, status, parallax));
    EXPECT_EQ(m.IntersectionPointIndex, 0);
    EXPECT_EQ(status, 0);
    const ObjectPointRecord* t = scene.truthOf(m.ShownPoint.PointNumber);
    ASSERT_TRUE(t);
    EXPECT_LT(std::hypot(m.ShownPoint.X - t->X, m.ShownPoint.Y - t->Y, m.ShownPoint.Z - t->Z), 1e-6);
    EXPECT_LT(std::abs(parallax), 1e-3);

    const int last = int(m.IntersectionPointNumbers.size()) - 1;
    m.Navigate(TIntersectionModel::Step::Last, status, parallax);
    EXPECT_EQ(m.IntersectionPointIndex, last);
    // Next at the last point stays at the last.
    m.Navigate(TIntersectionModel::Step::Next, status, parallax);
    EXPECT_EQ(m.IntersectionPointIndex, last);
    m.Navigate(TIntersectionModel::Step::First, status, parallax);
    m.Navigate(TIntersectionModel::Step::Next, status, parallax);
    EXPECT_EQ(m.IntersectionPointIndex, 1);
    // Navigation computes but stores nothing and creates no object.
    EXPECT_EQ(ProjectObjects.Count(), 0);
    EXPECT_FALSE(CurrentProject->Modified);

    // The number seen once cannot be intersected.
    const auto once = std::find(m.IntersectionPointNumbers.begin(), m.IntersectionPointNumbers.end(), SeenOnce);
    ASSERT_NE(once, m.IntersectionPointNumbers.end());
    // This sets the index one before SeenOnce, so Next shows it. With a single observation the
    // status is 2003.
    m.IntersectionPointIndex = int(once - m.IntersectionPointNumbers.begin()) - 1;
    m.Navigate(TIntersectionModel::Step::Next, status, parallax);
    EXPECT_EQ(m.ShownPoint.PointNumber, SeenOnce);
    EXPECT_EQ(status, 2003);

    TIntersectionModel empty;
    // A model with no points has nothing to navigate to.
    EXPECT_FALSE(empty.Navigate(TIntersectionModel::Step::First, status, parallax));
}
