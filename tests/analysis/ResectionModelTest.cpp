// The single image orientation's state: ticks by common numbers, pairs and the minimum counts of the
// methods, the resection on a synthetic close-range image, manual input, and the rules of Save.

#include <gtest/gtest.h>

#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ResectionModel.h"
#include "Rotations.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <tuple>
#include <utility>

namespace {

using ResectionAnswer = TResectionModel::Answer;
using Saved = TResectionModel::Saved;

// Point number of the extra image point the scene adds. Tests use it to check that an image point
// with no object partner is never ticked, paired or given a residual.
constexpr int Unpartnered = 9999;  // an image point without an object point
// Number of the extra control point at (99, 99, 0), which the image does not show.
// RefreshedListsKeepTicksAndTheCalculation later gives the image a point with this number so that
// it gains a partner.
constexpr int ObjectOnly = 5555;   // an object point the image does not show

// A close-range image of the synthetic test field with its control points in "Control points". The
// image's stored orientation is the truth moved a little, as a user's approximate one would be.
struct ResectionScene {
    // The constructor points ReportFolder here, so the protocol resection.txt is written into this
    // temporary folder and tests can look for it.
    TempFolder folder;
    // The exact orientation the points are photographed with; computed orientations are compared
    // against it.
    ImageParameterSet truth;
    // Set before the record is moved into ProjectImages, because the unique_ptr is empty after
    // std::move.
    TImageRecord* image = nullptr;
    TBodyRecord* object = nullptr;
    // Each scene has its own model; it knows no image until Prepare or LoadImage is called.
    TResectionModel model;

    // Every test in this file uses the default count. The loop below takes min(controlCount,
    // number of synthetic points) control points.
    explicit ResectionScene(int controlCount = 63)
    {
        // The scene works through globals (ProjectImages, ProjectObjects, the Current pointers,
        // FunctionSettings). A reset first keeps values left by an earlier test out of this one.
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        // Matches the DistortionAll used for SyntheticPhotograph below, so the correction model
        // and the simulated image coordinates agree.
        LayoutSettings.ImageCorrections = DistortionAll;
        FunctionSettings.ResectionApprox = 0;
        truth = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
        const XYZcoordinates points = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);

        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 1;
        record->Orientation = truth;
        // Stored orientation = truth shifted by 0.3 in X0 and 0.05 in Kappa. A resection must move
        // it back, and SpaceResection checks that the stored X0 stays at truth + 0.3 until Save.
        record->Orientation.Exterior.X0 += 0.3;
        record->Orientation.Exterior.Kappa += 0.05;
        record->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (const ImagePointRecord& p : SyntheticPhotograph(truth, points, DistortionAll))
            AddPointXY(*record->ImagePoints, p);
        // Default record apart from its number. It is added to the image only, so
        // PrepareTicksCommonNumbersOnly expects exactly one image item without a partner.
        ImagePointRecord stray;
        stray.PointNumber = Unpartnered;
        AddPointXY(*record->ImagePoints, stray);
        image = record.get();
        AddImageRecord(ProjectImages, std::move(record), true);

        object = ProjectObjects.NewBody(QStringLiteral("Control points"));
        object->Points = std::make_unique<TCoordinateListXYZ>(object);
        for (int i = 0; i < controlCount && i < int(points.size()); ++i)
            AddPointXYZ(*object->Points, points[size_t(i)]);
        // Present only in the object, so the object list has an item that Prepare must leave
        // unticked.
        ObjectPointRecord far;
        SetObjectPoint(ObjectOnly, far, 99.0, 99.0, 0.0);
        AddPointXYZ(*object->Points, far);
        // Prepare and LoadImage receive the image and object directly; the globals are set as well
        // for code that reads them.
        CurrentImage = image;
        CurrentObject = object;
        // A fresh project per scene, so CurrentProject->Modified starts false and the Save tests
        // can check whether a save marked it.
        CurrentProject = std::make_unique<TProjectParameters>();
    }
    // Resets the globals again, so settings a test changed (method, unknowns, MaxIterations) do
    // not reach the next test.
    ~ResectionScene() { ResetProgramState(); }

    // Ticks exactly n items of the image list that have a partner, spread over the field, then
    // transfers.
    void TickPairs(int n)
    {
        // Collects image-list indices whose text also occurs in the object list. Only these can
        // become pairs, so ticking n of them gives n pairs.
        std::vector<int> partnered;
        for (int i = 0; i < model.ImageList.Count(); ++i)
            if (model.ObjectList.IndexOf(model.ImageList.At(i).Text) >= 0)
                partnered.push_back(i);
        // Mode 0 unticks everything (see SetAllModes), so only the items chosen below end up
        // ticked.
        model.ImageList.SetAll(0);
        // Spreads the ticks evenly over the partnered items. For example, 60 partnered and n = 4
        // tick indices 0, 15, 30 and 45. With n = 0 the loop never runs, so the division is never
        // reached.
        for (int k = 0; k < n && !partnered.empty(); ++k)
            model.ImageList.SetChecked(partnered[size_t(k) * partnered.size() / size_t(n)], true);
        // Copies the image ticks onto the object list. TransferChecks recomputes every target
        // tick, so object items left over from Prepare are unticked.
        model.TransferImageToObject();
    }

    bool checkedInImage(int number) const
    {
        // Lists hold point numbers as text, and IndexOf is negative when the number is absent. An
        // absent point therefore reads as unticked instead of failing.
        const int index = model.ImageList.IndexOf(QString::number(number));
        return index >= 0 && model.ImageList.IsChecked(index);
    }
    bool checkedInObject(int number) const
    {
        const int index = model.ObjectList.IndexOf(QString::number(number));
        return index >= 0 && model.ObjectList.IsChecked(index);
    }
};

// Answers the questions in turn and records them.
struct Answers {
    // Answers are consumed front first, one per question. Once the queue is empty every further
    // question gets Other, which SaveRules treats like Help.
    std::deque<ResectionAnswer> queue;
    QStringList asked;
    // The lambda captures this, so the Answers object must outlive every call of the returned Ask;
    // each test keeps it as a local for the whole Save.
    TResectionModel::Ask ask()
    {
        return [this](const QString& text) {
            // Recorded before an answer is chosen, so asked counts every question, including those
            // met with an empty queue.
            asked << text;
            if (queue.empty())
                return ResectionAnswer::Other;
            const ResectionAnswer a = queue.front();
            queue.pop_front();
            return a;
        };
    }
};

// Builds the six edit texts in the order X0, Y0, Z0, Omega, Phi, Kappa, which is the index order
// typed[3], typed[4] and typed[5] rely on later. Lengths get 6 decimals and " mm", angles 9
// decimals and " rad"; for example, Kappa 0.05 becomes "0.050000000 rad".
TResectionTexts typedTexts(const ExteriorOrientation& e)
{
    const auto length = [](double mm) { return QString::number(mm, 'f', 6) + QStringLiteral(" mm"); };
    const auto angle = [](double rad) { return QString::number(rad, 'f', 9) + QStringLiteral(" rad"); };
    return {length(e.X0), length(e.Y0), length(e.Z0), angle(e.Omega), angle(e.Phi), angle(e.Kappa)};
}

}  // namespace

TEST(ResectionChecks, TransferTicksPartnersByTextAndUnticksSourcesWithoutOne)
{
    // Source 1,2,3,7 all ticked, then "3" (index 2) unticked. Target 9,2,1,2,3 all ticked, so
    // every expected change comes from the transfer.
    TResectionCheckList source, target;
    for (const char* text : {"1", "2", "3", "7"})
        source.Add(QString::fromLatin1(text), true);
    source.SetChecked(2, false);
    for (const char* text : {"9", "2", "1", "2", "3"})
        target.Add(QString::fromLatin1(text), true);
    TransferChecks(source, target);
    // Ticked "1" and "2" find partners (every "2" of the target); "3" was not ticked; "7" has none.
    EXPECT_EQ(std::vector<bool>({target.IsChecked(0), target.IsChecked(1), target.IsChecked(2), target.IsChecked(3),
                                 target.IsChecked(4)}),
              std::vector<bool>({false, true, true, true, false}));
    // "1" found a partner and stays ticked. "7" found none and is unticked in the source itself.
    EXPECT_TRUE(source.IsChecked(0));
    EXPECT_FALSE(source.IsChecked(3));
    // Texts compare exactly: "01" is not "1".
    TResectionCheckList padded;
    // A ticked "01" matches no target text. Every target tick is recomputed from the source, so
    // all five become unticked, and "01" loses its own tick.
    padded.Add(QStringLiteral("01"), true);
    TransferChecks(padded, target);
    EXPECT_EQ(target.CheckedCount(), 0);
    EXPECT_FALSE(padded.IsChecked(0));
}

TEST(ResectionChecks, SetAllModes)
{
    TResectionCheckList list;
    list.Add(QStringLiteral("1"), true);
    list.Add(QStringLiteral("2"), false);
    // Mode 2 inverts each tick: "1" ticked becomes unticked, "2" unticked becomes ticked.
    list.SetAll(2);
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_TRUE(list.IsChecked(1));
    list.SetAll(1);
    EXPECT_EQ(list.CheckedCount(), 2);
    list.SetAll(0);
    EXPECT_EQ(list.CheckedCount(), 0);
}

TEST(ResectionModel, PrepareTicksCommonNumbersOnly)
{
    ResectionScene scene;
    // A deactivated point starts unticked after loading but is ticked by Prepare.
    const int deactivated = scene.image->ImagePoints->Points[3].PointNumber;
    // PointOff marks the point deactivated. LoadImage must start it unticked, while Prepare ticks
    // it because its number is common to image and object.
    scene.image->ImagePoints->Points[3].PointOff = 1;
    scene.model.LoadImage(scene.image, scene.object);
    EXPECT_FALSE(scene.checkedInImage(deactivated));

    scene.model.Prepare(scene.image, scene.object);
    // Prepare leaves nothing waiting to be saved.
    EXPECT_FALSE(scene.model.ValuesToSave);
    EXPECT_TRUE(scene.checkedInImage(deactivated));
    EXPECT_TRUE(scene.checkedInObject(deactivated));
    EXPECT_FALSE(scene.checkedInImage(Unpartnered));
    EXPECT_FALSE(scene.checkedInObject(ObjectOnly));
    // One less than the image list count, because only the stray Unpartnered point lacks a
    // partner; the object-only point is not in the image list at all.
    const int common = scene.model.ImageList.Count() - 1;  // every image point but the stray one
    EXPECT_EQ(scene.model.ImageList.CheckedCount(), common);
    EXPECT_EQ(scene.model.ObjectList.CheckedCount(), common);
    // CollectPointPairs returns the number of pairs it built, which here equals the number of
    // common ticked numbers.
    EXPECT_EQ(scene.model.CollectPointPairs(), common);
}

TEST(ResectionModel, MethodsNeedTheirPointCounts)
{
    struct Case {
        std::uint8_t method;
        int pairs;
        int status;  // 0: success or a warning
    };
    // Each method is tried with its minimum pair count and one less: space resection needs 4, DLT
    // 6, manual input 0, as ResectionMinPoints reports. One pair short gives status 2003.
    const Case cases[] = {
        {ResectionSpace, 3, 2003}, {ResectionSpace, 4, 0}, {ResectionDlt, 5, 2003},
        {ResectionDlt, 6, 0},      {ResectionManual, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << int(c.method) << ", " << c.pairs << " pairs");
        ResectionScene scene;
        FunctionSettings.ResectionMethod = c.method;
        scene.model.Prepare(scene.image, scene.object);
        scene.TickPairs(c.pairs);
        // Kept to show that manual input computes nothing and leaves the working orientation as
        // Prepare set it.
        const ExteriorOrientation before = scene.model.Working.Exterior;
        const int status = scene.model.Compute({});
        // Positive statuses are errors with nothing to save. Zero or negative (warnings such as
        // -2002) still leave the result saveable.
        if (c.status > 0) {
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(ResectionStatusMessage(status), QStringLiteral("Orientation not computed, error:2003"));
            EXPECT_FALSE(scene.model.ValuesToSave);
        } else {
            EXPECT_LE(status, 0);
            EXPECT_TRUE(scene.model.ValuesToSave);
        }
        if (c.method == ResectionManual) {
            // Nothing computed, no protocol.
            EXPECT_EQ(scene.model.Working.Exterior.X0, before.X0);
            EXPECT_EQ(scene.model.Sigma0, 0.0);
            // No protocol file is written for manual input, unlike a computed resection.
            EXPECT_FALSE(QFileInfo::exists(scene.folder.file(QStringLiteral("resection.txt"))));
        }
    }
}

TEST(ResectionModel, SpaceResectionFindsTheOrientationAndWritesResidualsIntoThePoints)
{
    // 0 lets the model find its own initial values. 1 clears AutomaticInitialValues and types the
    // shifted stored orientation as the start.
    for (int approx : {0, 1}) {
        SCOPED_TRACE(approx == 0 ? "general initial values" : "typed initial values");
        ResectionScene scene;
        scene.model.Prepare(scene.image, scene.object);
        // Sets every residual to 1 beforehand, so the check below proves Compute overwrote the
        // residuals of the paired points.
        for (ImagePointRecord& p : scene.image->ImagePoints->Points)
            p.SX = p.SY = 1.0;  // residuals of an earlier run
        TResectionTexts typed{};
        if (approx == 1) {
            scene.model.AutomaticInitialValues = false;
            typed = typedTexts(scene.image->Orientation.Exterior);
        }
        const int status = scene.model.Compute(typed);
        ASSERT_EQ(status, 0);
        const ExteriorOrientation& e = scene.model.Working.Exterior;
        EXPECT_NEAR(e.X0, scene.truth.Exterior.X0, 1e-4);
        EXPECT_NEAR(e.Y0, scene.truth.Exterior.Y0, 1e-4);
        EXPECT_NEAR(e.Z0, scene.truth.Exterior.Z0, 1e-4);
        EXPECT_NEAR(e.Kappa, scene.truth.Exterior.Kappa, 1e-6);
        EXPECT_LT(scene.model.Sigma0, 1e-4);
        // The stored orientation stays until Save.
        EXPECT_NEAR(scene.image->Orientation.Exterior.X0, scene.truth.Exterior.X0 + 0.3, 1e-12);
        for (const ImagePointRecord& p : scene.image->ImagePoints->Points) {
            // The stray point is in no pair, so its preset residual is not tested.
            if (p.PointNumber != Unpartnered)
                EXPECT_LT(std::hypot(p.SX, p.SY), 1e-4) << p.PointNumber;
        }
        EXPECT_TRUE(QFileInfo::exists(scene.folder.file(QStringLiteral("resection.txt"))));
    }
}

// The first calculation on an image showed sigma 0 and the standard deviations as 0, whatever its
// protocol said: keeping the residuals to restore forgot the results just computed. The frame shows
// what the protocol says, after the first Calculate as after the second.
TEST(ResectionModel, FirstCalculationKeepsTheSigma0AndDeviationsOfItsProtocol)
{
    ResectionScene scene;
    int k = 0;
    // Adds a pattern of -0.002, 0 or +0.002 to X (k % 3 - 1) and Y ((k / 3) % 3 - 1). For example,
    // k = 0 shifts both by -0.002 and k = 4 shifts neither. The fit then has residuals, so sigma 0
    // and the deviations are nonzero.
    for (ImagePointRecord& p : scene.image->ImagePoints->Points) {
        p.X += 0.002 * double(k % 3 - 1);
        p.Y += 0.002 * double((k / 3) % 3 - 1);
        ++k;
    }
    scene.model.Prepare(scene.image, scene.object);
    ASSERT_EQ(scene.model.Compute({}), 0);
    const double sigma0 = scene.model.Sigma0;
    // Deviations is an ObjectPointRecord; fields X and SZ are checked here as samples of it.
    const ObjectPointRecord deviations = scene.model.Deviations;
    EXPECT_TRUE(scene.model.Computed);
    EXPECT_GT(sigma0, 1e-4);
    EXPECT_GT(deviations.X, 0.0);
    EXPECT_GT(deviations.SZ, 0.0);
    // The protocol's final sigma 0 (8 decimals).
    QFile file(scene.folder.file(QStringLiteral("resection.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString protocol = QString::fromUtf8(file.readAll());
    // The search for "Sigma 0:" starts after "Number of iterations:", so it reads the final value
    // and not one printed earlier in the protocol.
    const qsizetype end = protocol.indexOf(QStringLiteral("Number of iterations:"));
    const qsizetype at = protocol.indexOf(QStringLiteral("Sigma 0:"), end);
    ASSERT_TRUE(end >= 0 && at > end);
    // at + 8 skips the 8 characters of "Sigma 0:". The number runs to the end of that line and is
    // trimmed before parsing.
    const double written = protocol.mid(at + 8, protocol.indexOf(QLatin1Char('\n'), at) - at - 8).trimmed().toDouble();
    EXPECT_NEAR(sigma0, written, 1e-8);
    // A second Compute on the same points must reproduce the first run's values.
    ASSERT_EQ(scene.model.Compute({}), 0);
    EXPECT_DOUBLE_EQ(scene.model.Sigma0, sigma0);
    EXPECT_DOUBLE_EQ(scene.model.Deviations.X, deviations.X);
}

// The deviations are those of the last calculation: nothing that computes none (manual input, too
// few pairs, initial values, a reset, a reload) changes them.
TEST(ResectionModel, DeviationsStayThoseOfTheLastCalculation)
{
    struct Case {
        const char* name;
        std::function<void(ResectionScene&)> action;
    };
    // Each action runs after a successful space resection and must leave all six fields of
    // Deviations as that calculation set them.
    const Case cases[] = {
        {"manual input", [](ResectionScene& s) {
             FunctionSettings.ResectionMethod = ResectionManual;
             // Manual input succeeds with status 0 and sets Sigma0 to 0, yet the deviations must
             // stay.
             EXPECT_EQ(s.model.Compute({}), 0);
             EXPECT_EQ(s.model.Sigma0, 0.0);
         }},
        {"too few pairs", [](ResectionScene& s) {
             // 3 pairs is one short of the space resection minimum, giving 2003.
             s.TickPairs(3);
             EXPECT_EQ(s.model.Compute({}), 2003);
         }},
        {"initial values", [](ResectionScene& s) { EXPECT_EQ(s.model.InitialValues(), 0); }},
        {"reset", [](ResectionScene& s) { s.model.Reset(); }},
        {"reload", [](ResectionScene& s) { s.model.LoadImage(s.image, s.object); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResectionScene scene;
        FunctionSettings.ResectionMethod = ResectionSpace;
        scene.model.Prepare(scene.image, scene.object);
        ASSERT_EQ(scene.model.Compute({}), 0);
        const ObjectPointRecord deviations = scene.model.Deviations;
        ASSERT_GT(deviations.X, 0.0);
        c.action(scene);
        EXPECT_EQ(scene.model.Deviations.X, deviations.X);
        EXPECT_EQ(scene.model.Deviations.Y, deviations.Y);
        EXPECT_EQ(scene.model.Deviations.Z, deviations.Z);
        EXPECT_EQ(scene.model.Deviations.SX, deviations.SX);
        EXPECT_EQ(scene.model.Deviations.SY, deviations.SY);
        EXPECT_EQ(scene.model.Deviations.SZ, deviations.SZ);
        FunctionSettings.ResectionMethod = ResectionSpace;
    }
}

// The frame closed, then its project: opening the frame on the next project dropped the results of
// the image it had before, reading a record that was gone (the program crashed). Closing forgets the
// image and the object.
TEST(ResectionModel, ClosingForgetsTheImageAndTheObjectOfItsProject)
{
    // Held on the heap so that a second scene, whose constructor resets the program state, can be
    // built while the first model is still alive.
    auto scene = std::make_unique<ResectionScene>();
    scene->model.Prepare(scene->image, scene->object);
    ASSERT_EQ(scene->model.Compute({}), 0);
    // Close clears Image and Object and the pending values. Prepare on another image must then not
    // touch the first scene's records, which the next scene's reset clears from the program state.
    scene->model.Close();
    EXPECT_EQ(scene->model.Image, nullptr);
    EXPECT_EQ(scene->model.Object, nullptr);
    EXPECT_FALSE(scene->model.ValuesToSave);
    // The next project's image: nothing of the last one is touched.
    TResectionModel& model = scene->model;
    ResectionScene next;
    model.Prepare(next.image, next.object);
    EXPECT_EQ(model.Image, next.image);
    EXPECT_EQ(model.Compute({}), 0);
}

// A ticked control point that leaves the object while the lists still show it (the object edited
// after they were filled) went into the resection at the origin and gave an orientation far off. A
// pair needs the object's point; the others still give the true orientation.
TEST(ResectionModel, AControlPointGoneFromTheObjectMakesNoPair)
{
    const struct {
        const char* name;
        std::uint8_t method;
    } cases[] = {{"space resection", ResectionSpace}, {"direct linear transformation", ResectionDlt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResectionScene scene;
        FunctionSettings.ResectionMethod = c.method;
        scene.model.Prepare(scene.image, scene.object);
        const int ticked = scene.model.ObjectList.CheckedCount();
        // A point that Prepare ticked is deleted from the body afterwards, so the lists still show
        // it while the object no longer has it.
        const int gone = scene.object->Points->Points[2].PointNumber;
        ASSERT_TRUE(scene.checkedInObject(gone));
        ASSERT_TRUE(DeletePointXYZ(*scene.object->Points, gone));
        // The deleted point no longer forms a pair, giving one pair fewer than the ticked count,
        // and no work object point carries number 0.
        EXPECT_EQ(scene.model.CollectPointPairs(), ticked - 1);
        for (const ObjectPointRecord& q : scene.model.WorkObjectPoints->Points)
            EXPECT_NE(q.PointNumber, 0);
        // The remaining control points still give the true orientation within 1e-3 for both
        // methods.
        ASSERT_LE(scene.model.Compute({}), 0);
        const ExteriorOrientation& e = scene.model.Working.Exterior;
        EXPECT_NEAR(e.X0, scene.truth.Exterior.X0, 1e-3);
        EXPECT_NEAR(e.Y0, scene.truth.Exterior.Y0, 1e-3);
        EXPECT_NEAR(e.Z0, scene.truth.Exterior.Z0, 1e-3);
        EXPECT_NEAR(e.Kappa, scene.truth.Exterior.Kappa, 1e-6);
        FunctionSettings.ResectionMethod = ResectionSpace;
    }
}

// Points changed in a dialog beside the frame: the lists follow them, a user's ticks stay on the numbers
// still there, and an unsaved calculation stays ready to save (a reload put the stored orientation back).
TEST(ResectionModel, RefreshedListsKeepTicksAndTheCalculation)
{
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic transfer" : "no automatic transfer");
        ResectionScene scene;
        scene.model.AutomaticTransfer = automatic;
        scene.model.Prepare(scene.image, scene.object);
        ASSERT_LE(scene.model.Compute({}), 0);
        const ExteriorOrientation calculated = scene.model.Working.Exterior;
        const double sigma0 = scene.model.Sigma0;
        // SetChecked(5) on the image list relies on that list holding the points in the order of
        // ImagePoints.
        const int unticked = scene.image->ImagePoints->Points[5].PointNumber;
        scene.model.ImageList.SetChecked(5, false);
        scene.model.ObjectList.SetChecked(scene.model.ObjectList.IndexOf(QString::number(unticked)), false);
        const int gone = scene.image->ImagePoints->Points[2].PointNumber;
        // Deletes the point at index 2 from the image only; its object item stays and has no
        // partner any more.
        ASSERT_TRUE(DeletePointXY(*scene.image->ImagePoints, gone));
        ImagePointRecord added = scene.image->ImagePoints->Points[0];
        added.PointNumber = ObjectOnly;  // the object has it, the image gains it
        // A copy of point 0 renumbered to ObjectOnly, so the image gains a point that already
        // exists in the object.
        AddPointXY(*scene.image->ImagePoints, added);

        scene.model.RefreshLists();
        EXPECT_EQ(scene.model.ImageList.Count(), int(scene.image->ImagePoints->Points.size()));
        EXPECT_LT(scene.model.ImageList.IndexOf(QString::number(gone)), 0);
        EXPECT_FALSE(scene.checkedInImage(unticked));
        EXPECT_FALSE(scene.checkedInObject(unticked));
        // Like loading, a new active point starts ticked in the image. Its object item is ticked
        // only when the transfer runs automatically.
        EXPECT_TRUE(scene.checkedInImage(ObjectOnly));  // a new active point starts ticked, as on loading
        EXPECT_EQ(scene.checkedInObject(ObjectOnly), automatic);
        // With automatic transfer, the object item of the deleted image point loses its tick
        // because it has no source. Without transfer it keeps the tick set by Prepare.
        EXPECT_EQ(scene.checkedInObject(gone), !automatic);  // no partner: unticked only by a transfer
        // Refreshing the lists must not drop the computed orientation, sigma 0 or the pending
        // save.
        EXPECT_TRUE(scene.model.Computed);
        EXPECT_TRUE(scene.model.ValuesToSave);
        EXPECT_EQ(scene.model.Sigma0, sigma0);
        EXPECT_EQ(scene.model.Working.Exterior.X0, calculated.X0);
        EXPECT_EQ(scene.model.Working.Exterior.Kappa, calculated.Kappa);
    }
}

TEST(ResectionModel, InvalidTypedInitialValuesStopWith4002)
{
    ResectionScene scene;
    scene.model.Prepare(scene.image, scene.object);
    scene.model.AutomaticInitialValues = false;
    TResectionTexts typed = typedTexts(scene.image->Orientation.Exterior);
    // Index 4 is Phi. A non-numeric text there stops Compute with 4002 and leaves nothing to save.
    typed[4] = QStringLiteral("north");
    EXPECT_EQ(scene.model.Compute(typed), 4002);
    EXPECT_FALSE(scene.model.ValuesToSave);
}

TEST(ResectionModel, IterationLimitIsAWarningThatKeepsTheResultSaveable)
{
    ResectionScene scene;
    // One iteration from the shifted orientation cannot converge. Compute ends with warning -2002,
    // and the result can still be saved.
    FunctionSettings.AdjustmentPar[ResectionAdjustment].MaxIterations = 1;
    scene.model.Prepare(scene.image, scene.object);
    scene.model.AutomaticInitialValues = false;
    const int status = scene.model.Compute(typedTexts(scene.image->Orientation.Exterior));
    ASSERT_EQ(status, -2002);
    EXPECT_EQ(ResectionStatusMessage(status), QStringLiteral("Calculation terminated with warning -2002"));
    EXPECT_TRUE(scene.model.ValuesToSave);
    Answers answers;
    answers.queue = {ResectionAnswer::Yes};
    // A single Yes is enough: the scene's default unknowns raise no second question, and the
    // exterior orientation is stored.
    EXPECT_EQ(scene.model.Save({}, answers.ask()), Saved::Exterior);
}

TEST(ResectionModel, InitialValuesStartFromTheStoredOrientationAndLeaveTheFlag)
{
    ResectionScene scene;
    scene.model.Prepare(scene.image, scene.object);
    // 2 pairs are too few, and InitialValues returns -1.
    scene.TickPairs(2);
    EXPECT_EQ(scene.model.InitialValues(), -1);
    scene.TickPairs(10);
    // InitialValues starts from the stored orientation, so this value must disappear. The result
    // lands within 0.05 of truth, closer than the stored 0.3 offset.
    scene.model.Working.Exterior.X0 = 1e9;  // unsaved values are dropped
    EXPECT_EQ(scene.model.InitialValues(), 0);
    EXPECT_NEAR(scene.model.Working.Exterior.X0, scene.truth.Exterior.X0, 0.05);
    // Initial values are not a result to save, so the Save below returns Nothing without asking
    // anything.
    EXPECT_FALSE(scene.model.ValuesToSave);
    // Save after initial values alone does nothing.
    Answers answers;
    EXPECT_EQ(scene.model.Save({}, answers.ask()), Saved::Nothing);
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST(ResectionModel, ManualInputIsReadInOrderAndStopsAtTheFirstInvalidEdit)
{
    ResectionScene scene;
    scene.model.Prepare(scene.image, scene.object);
    // Texts in edit order. "1,5" uses a decimal comma and a metre default, giving 1500 mm. "3000
    // mm" stays 3000. "10" has no unit and reads as degrees. 6.2 rad passes, while 7 rad and -6.3
    // rad are rejected below.
    const TResectionTexts valid{QStringLiteral("1,5"), QStringLiteral("2 m"),   QStringLiteral("3000 mm"),
                                QStringLiteral("10"),  QStringLiteral("-0.1 rad"), QStringLiteral("6.2 rad")};
    EXPECT_TRUE(scene.model.ManualEdited(valid));
    EXPECT_TRUE(scene.model.ValuesToSave);
    const ExteriorOrientation& e = scene.model.Working.Exterior;
    EXPECT_DOUBLE_EQ(e.X0, 1500.0);  // metres are the display unit, millimetres the base
    EXPECT_DOUBLE_EQ(e.Z0, 3000.0);
    EXPECT_NEAR(e.Omega, 10.0 * M_PI / 180.0, 1e-12);
    // The matrix follows the typed angles.
    Matrix3x3 expected;
    RotationMatrix(expected, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(e.RotationMatrix.e[k], expected.e[k], 1e-15);

    struct Case {
        int edit;
        const char* text;
    };
    // Each case makes one edit invalid: "two" in Y0, "7 rad" in Omega, "-6.3 rad" in Kappa, and an
    // empty X0. ReadManualValues reports the index of the first invalid edit.
    for (const Case& c : {Case{1, "two"}, Case{3, "7 rad"}, Case{5, "-6.3 rad"}, Case{0, ""}}) {
        SCOPED_TRACE(c.text);
        TResectionTexts typed = valid;
        typed[size_t(c.edit)] = QString::fromUtf8(c.text);
        // Kappa gets a new valid text unless Kappa is the edit under test.
        typed[5] = c.edit == 5 ? typed[5] : QStringLiteral("0.5 rad");
        // Starts at -2, an index no edit has, so the check below proves ReadManualValues wrote the
        // index.
        int invalid = -2;
        EXPECT_FALSE(scene.model.ReadManualValues(typed, &invalid));
        EXPECT_EQ(invalid, c.edit);
        // Edits after the invalid one keep their values.
        if (c.edit < 5) {
            EXPECT_NEAR(scene.model.Working.Exterior.Kappa, 6.2, 1e-12);
        }
    }
}

TEST(ResectionModel, SaveRules)
{
    struct Case {
        const char* name;
        std::uint8_t method;
        std::uint8_t unknowns;
        std::vector<ResectionAnswer> answers;
        bool typedValid;
        Saved saved;
        int questions;
        bool modified;
    };
    const std::uint8_t exterior = UnknownTranslation | UnknownRotation;
    const std::uint8_t withFocal = exterior | UnknownPrincipal;
    // The first question decides whether anything is saved: No or Other stores nothing and leaves
    // the project unmodified. A second question about the interior orientation follows for DLT, or
    // for space resection with UnknownPrincipal. There Yes stores the whole set, No or Other only
    // the exterior, and Abort nothing, although the project is still marked modified. Manual input
    // stores only when all six typed texts are valid.
    const Case cases[] = {
        {"first question No", ResectionSpace, exterior, {ResectionAnswer::No}, true, Saved::Nothing, 1, false},
        {"first question Help", ResectionSpace, exterior, {ResectionAnswer::Other}, true, Saved::Nothing, 1, false},
        {"space, exterior unknowns: no second question", ResectionSpace, exterior, {ResectionAnswer::Yes}, true, Saved::Exterior, 1, true},
        {"space with interior, Yes", ResectionSpace, withFocal, {ResectionAnswer::Yes, ResectionAnswer::Yes}, true, Saved::Whole, 2, true},
        {"space with interior, No", ResectionSpace, withFocal, {ResectionAnswer::Yes, ResectionAnswer::No}, true, Saved::Exterior, 2, true},
        {"space with interior, Help", ResectionSpace, withFocal, {ResectionAnswer::Yes, ResectionAnswer::Other}, true, Saved::Exterior, 2, true},
        {"space with interior, Abort", ResectionSpace, withFocal, {ResectionAnswer::Yes, ResectionAnswer::Abort}, true, Saved::Nothing, 2, true},
        {"DLT Yes", ResectionDlt, exterior, {ResectionAnswer::Yes, ResectionAnswer::Yes}, true, Saved::Whole, 2, true},
        {"DLT No", ResectionDlt, exterior, {ResectionAnswer::Yes, ResectionAnswer::No}, true, Saved::Exterior, 2, true},
        {"DLT Abort", ResectionDlt, exterior, {ResectionAnswer::Yes, ResectionAnswer::Abort}, true, Saved::Nothing, 2, true},
        {"manual, six valid edits", ResectionManual, exterior, {ResectionAnswer::Yes}, true, Saved::Exterior, 1, true},
        {"manual, an invalid edit", ResectionManual, exterior, {ResectionAnswer::Yes}, false, Saved::Nothing, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResectionScene scene;
        FunctionSettings.ResectionMethod = c.method;
        FunctionSettings.ResectionUnknowns = c.unknowns;
        scene.model.Prepare(scene.image, scene.object);
        // Forced on so that Save asks without a calculation; Working is truth with Ck = -24.5, a
        // value the second question must show.
        scene.model.ValuesToSave = true;
        scene.model.Working = scene.truth;
        scene.model.Working.Interior.Ck = -24.5;
        TResectionTexts typed = typedTexts(scene.truth.Exterior);
        if (!c.typedValid)
            typed[3] = QStringLiteral("7 rad");
        const double storedCk = scene.image->Orientation.Interior.Ck;
        const double storedX0 = scene.image->Orientation.Exterior.X0;
        Answers answers;
        answers.queue.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(scene.model.Save(typed, answers.ask()), c.saved);
        ASSERT_EQ(answers.asked.size(), c.questions);
        EXPECT_EQ(answers.asked.front(), QStringLiteral("Save displayed orientation values?"));
        if (c.questions > 1) {
            // The question text separates its lines with \r and gives c with six decimals.
            EXPECT_TRUE(answers.asked[1].startsWith(QStringLiteral("Save also interior orientation values?\r c = -24.500000\r xo= ")))
                << answers.asked[1].toStdString();
        }
        EXPECT_EQ(CurrentProject->Modified, c.modified);
        const ImageParameterSet& stored = scene.image->Orientation;
        // Ck changes only for Whole; X0 changes for every answer that stores anything.
        EXPECT_EQ(stored.Interior.Ck, c.saved == Saved::Whole ? -24.5 : storedCk);
        if (c.saved == Saved::Nothing)
            EXPECT_EQ(stored.Exterior.X0, storedX0);
        else
            EXPECT_NEAR(stored.Exterior.X0, scene.truth.Exterior.X0, 1e-6);
    }
}

TEST(ResectionModel, AnotherImageOrResetDropsTheResults)
{
    ResectionScene scene;
    scene.model.Prepare(scene.image, scene.object);
    // Residuals preset to 1: Compute replaces them, and Reset must put these values back.
    for (ImagePointRecord& p : scene.image->ImagePoints->Points)
        p.SX = p.SY = 1.0;
    ASSERT_EQ(scene.model.Compute({}), 0);
    EXPECT_NE(scene.image->ImagePoints->Points[0].SX, 1.0);
    scene.model.Reset();
    EXPECT_FALSE(scene.model.Computed);
    EXPECT_FALSE(scene.model.ValuesToSave);
    EXPECT_EQ(scene.model.Sigma0, 0.0);
    EXPECT_EQ(scene.image->ImagePoints->Points[0].SX, 1.0);
    // A second calculation after a reload takes its residuals back as well.
    ASSERT_EQ(scene.model.Compute({}), 0);
    // LoadImage after a second Compute also restores the residuals from before it and returns
    // Working to the stored orientation.
    scene.model.LoadImage(scene.image, scene.object);
    EXPECT_FALSE(scene.model.Computed);
    EXPECT_EQ(scene.image->ImagePoints->Points[0].SY, 1.0);
    EXPECT_EQ(scene.model.Working.Exterior.X0, scene.image->Orientation.Exterior.X0);
}

// Calculate, then re-order the image's points or replace one in the image properties, then OK, which
// reloads the image: each point must get its own residual back, and a point added since none.
TEST(ResectionModel, ReloadAfterTheListChangedGivesEachPointItsOwnResidual)
{
    constexpr int Added = 8888;
    const struct {
        const char* name;
        std::function<void(XYcoordinates&)> edit;
    } cases[] = {
        {"reversed order", [](XYcoordinates& points) { std::reverse(points.begin(), points.end()); }},
        {"one point deleted, one added",
         [](XYcoordinates& points) {
             points.erase(points.begin());
             ImagePointRecord added;
             added.PointNumber = Added;
             points.push_back(added);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResectionScene scene;
        scene.model.Prepare(scene.image, scene.object);
        // Residuals keyed by point number, e.g. point 12 gets (0.0012, -0.0012), so each point's
        // value can be recognised after the list is reordered.
        const auto before = [](int number) { return std::pair(number * 1e-4, -number * 1e-4); };
        for (ImagePointRecord& p : scene.image->ImagePoints->Points)
            std::tie(p.SX, p.SY) = before(p.PointNumber);
        ASSERT_EQ(scene.model.Compute({}), 0);
        // Edits the image's point list behind the model's back, as the image properties would.
        c.edit(scene.image->ImagePoints->Points);
        // Makes lookups by number see the new order before LoadImage restores residuals by number.
        scene.image->ImagePoints->InvalidatePointIndex();
        scene.model.LoadImage(scene.image, scene.object);
        for (const ImagePointRecord& p : scene.image->ImagePoints->Points) {
            // The added point had no residual before Compute and must end with (0, 0).
            const auto expected = p.PointNumber == Added ? std::pair(0.0, 0.0) : before(p.PointNumber);
            EXPECT_EQ(p.SX, expected.first) << p.PointNumber;
            EXPECT_EQ(p.SY, expected.second) << p.PointNumber;
        }
    }
}

TEST(ResectionModel, SaveBeforeAnyCalculationAsksNothing)
{
    ResectionScene scene;
    scene.model.Prepare(scene.image, scene.object);
    Answers answers;
    // Two Yes answers are queued, yet no question may be asked, since nothing was computed or
    // edited.
    answers.queue = {ResectionAnswer::Yes, ResectionAnswer::Yes};
    const double before = scene.image->Orientation.Exterior.X0;
    EXPECT_EQ(scene.model.Save(typedTexts(scene.truth.Exterior), answers.ask()), Saved::Nothing);
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_EQ(scene.image->Orientation.Exterior.X0, before);
    EXPECT_FALSE(CurrentProject->Modified);
}

// Saving keeps the values waiting: a second Save asks again, so a user who stored only the exterior
// orientation (No to the interior question) can still store the whole set.
TEST(ResectionModel, ASecondSaveAsksAgainAndCanStoreTheWholeSet)
{
    ResectionScene scene;
    FunctionSettings.ResectionMethod = ResectionDlt;
    scene.model.Prepare(scene.image, scene.object);
    ASSERT_LE(scene.model.Compute({}), 0);
    // DLT computes the interior orientation too. The stored Ck is moved 1 away from it so that a
    // whole-set save is visible.
    const double computedCk = scene.model.Working.Interior.Ck;
    scene.image->Orientation.Interior.Ck = computedCk + 1.0;
    Answers first;
    first.queue = {ResectionAnswer::Yes, ResectionAnswer::No};
    EXPECT_EQ(scene.model.Save({}, first.ask()), Saved::Exterior);
    EXPECT_EQ(scene.image->Orientation.Interior.Ck, computedCk + 1.0);
    // The values are still pending after storing only the exterior orientation, so the next Save
    // asks both questions again.
    EXPECT_TRUE(scene.model.ValuesToSave);
    Answers second;
    second.queue = {ResectionAnswer::Yes, ResectionAnswer::Yes};
    EXPECT_EQ(scene.model.Save({}, second.ask()), Saved::Whole);
    ASSERT_EQ(second.asked.size(), 2);
    EXPECT_EQ(second.asked.front(), QStringLiteral("Save displayed orientation values?"));
    EXPECT_EQ(scene.image->Orientation.Interior.Ck, computedCk);
}

TEST(ResectionModel, ResetTakesTheStoredOrientationBack)
{
    ResectionScene scene;
    scene.model.Prepare(scene.image, scene.object);
    // Z0 changed in Working only; Reset copies the stored orientation back over it.
    scene.model.Working.Exterior.Z0 = -1.0;
    scene.model.Reset();
    EXPECT_EQ(scene.model.Working.Exterior.Z0, scene.image->Orientation.Exterior.Z0);
}

TEST(ResectionMethodLabel, CyclesThroughTheThreeMethods)
{
    EXPECT_EQ(NextResectionMethod(0), 1);
    EXPECT_EQ(NextResectionMethod(1), 2);
    EXPECT_EQ(NextResectionMethod(2), 0);
    // Any value outside 0 to 2 steps to 0, and ResectionMethodName gives it an empty name.
    EXPECT_EQ(NextResectionMethod(4), 0);  // a value read from an old file starts again
    EXPECT_EQ(ResectionMethodName(0), QStringLiteral("Space resection"));
    EXPECT_EQ(ResectionMethodName(1), QStringLiteral("Directe linear transform"));
    EXPECT_EQ(ResectionMethodName(2), QStringLiteral("Manual input"));
    EXPECT_EQ(ResectionMethodName(4), QString());
    // Minimum pair counts per method: space resection 4, DLT 6, manual input 0, as
    // MethodsNeedTheirPointCounts checks through Compute.
    EXPECT_EQ(ResectionMinPoints(0), 4);
    EXPECT_EQ(ResectionMinPoints(1), 6);
    EXPECT_EQ(ResectionMinPoints(2), 0);
}
