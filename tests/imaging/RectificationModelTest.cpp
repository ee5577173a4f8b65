/*
 * Exercises the rectification model through its public helpers: fitting plane-to-image
 * transformations from control-point pairs, reading and formatting coefficients, assigning a fit
 * under an orientation backup, editing and checking the rectification area, the plan-view mapping
 * and drawing, producing rectified images, the rectangle around a point, run setup from settings,
 * the Create and Preview button reasons, and fitted planes taken from bodies. Two helpers build
 * synthetic inputs. One images control points on a plane through a known projective truth, and the
 * other builds a grey picture with one bright dot whose image coordinates are its pixel positions.
 * Most tests are tables of cases, each named with SCOPED_TRACE. The settings test writes the
 * global FunctionSettings and LayoutSettings, so it resets program state both before and after.
 */
#include <gtest/gtest.h>

#include "Bodies.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PictureMakers.h"
#include "ProgramState.h"
#include "RectificationModel.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <QPointF>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

// Plane -> image of the control-point images: a mild projective transformation.
const TransParameterSet kRectModelTruth{3.0, 0.9, 0.1, -2.0, -0.05, 1.1, 0.02, -0.01, 0, 0, 0, 0, 0, 0};

// A control-point scene: the image record with its measured points, the plane's object points, and
// the point numbers, which serve as both the checked-image and the checked-object set.
struct RectModelScene {
    TImageRecord image;
    TCoordinateListXYZ objects;
    std::set<int> numbers;
};

// n control points on a 3 x 3 grid of the plane (z 0), imaged through the truth; no distortion.
std::unique_ptr<RectModelScene> RectModelControl(int n)
{
    auto scene = std::make_unique<RectModelScene>();
    // The point list is created here because AddPointXY below dereferences it.
    scene->image.ImagePoints = std::make_unique<TCoordinateListXY>();
    // Nine fixed plane positions, so n may be at most 9. The first four are the corners of a 4 x 3
    // rectangle and the fifth is its centre, which keeps the first three or more points from all
    // lying on one line.
    const double grid[9][2] = {{0, 0}, {4, 0}, {0, 3}, {4, 3}, {2, 1.5}, {1, 2}, {3, 0.5}, {0.5, 1}, {3.5, 2.5}};
    for (int k = 0; k < n; ++k) {
        ObjectPointRecord p;
        // Numbers start at 101, so a scene of n points uses 101 to 100 + n, the numbers the later
        // tests select by.
        p.PointNumber = 101 + k;
        p.X = grid[k][0];
        p.Y = grid[k][1];
        AddPointXYZ(scene->objects, p);
        ImagePointRecord q;
        q.PointNumber = p.PointNumber;
        // Each image point is the exact projection of its plane point through the truth, so an
        // exact model fitted to these pairs reproduces them with zero residuals.
        ProjectiveTransformXY(q.X, q.Y, kRectModelTruth, p.X, p.Y);
        AddPointXY(*scene->image.ImagePoints, q);
        scene->numbers.insert(p.PointNumber);
    }
    return scene;
}

// One fit case: code is the method code (0 projective, 1 affine, 2 polynomial, 3 bilinear, 4
// Helmert, going by the case names), degree is the polynomial degree, points is the number of
// control points, status is the expected return, and rowNames are the coefficient rows expected
// for that method.
struct RectFitCase {
    const char* name;
    int code;
    int degree;
    int points;
    int status;
    std::vector<const char*> rowNames;
};

TEST(RectificationFit, StatusRowsAndWhatIsKeptPerMethod)
{
    // Eight rows for the block methods that carry c1 and c2, and six for the methods without them.
    // Polynomial degree 1 also lists six rows, while degree 2 lists twelve.
    const std::vector<const char*> eight{"a0", "a1", "a2", "b0", "b1", "b2", "c1", "c2"};
    const std::vector<const char*> six{"a0", "a1", "a2", "b0", "b1", "b2"};
    // The cases set the minimum point counts. Projective fails with 2003 at three points and
    // succeeds at five, polynomial degree 1 and affine succeed at three, and Helmert succeeds at
    // two but not at one. Bilinear returns 0 even though it computes nothing.
    const RectFitCase cases[] = {
        {"projective, three points", 0, 1, 3, 2003, eight},
        {"projective, five points", 0, 1, 5, 0, eight},
        {"bilinear computes nothing", 3, 1, 5, 0, eight},
        {"polynomial degree 1, three points", 2, 1, 3, 0, six},
        {"polynomial degree 1, two points", 2, 1, 2, 2003, six},
        {"polynomial degree 2, six points", 2, 2, 6, 0,
         {"a0", "a1", "a2", "a3", "a4", "a5", "b0", "b1", "b2", "b3", "b4", "b5"}},
        {"affine, three points", 1, 1, 3, 0, six},
        {"helmert, two points", 4, 1, 2, 0, six},
        {"helmert, one point", 4, 1, 1, 2003, six},
    };
    for (const RectFitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = RectModelControl(c.points);
        XYcoordinates imagePairs, planePairs;
        // The same number set is passed as the checked images and the checked objects, with plane
        // 0 (the plane z 0) and 0 for the last setting, so every point of the scene forms a pair.
        ASSERT_EQ(CollectControlPairs(scene->image, scene->numbers, scene->numbers, scene->objects, 0, 0, imagePairs,
                                      planePairs),
                  c.points);
        TRectificationFit fit;
        // Sentinels: a block value, a sigma and a residual for point 999 that no scene holds.
        // Whether they survive the call shows whether it overwrote the fit.
        fit.Block[0] = 42.0;  // a previous fit
        fit.Sigma0 = 7.0;
        std::map<int, TPlaneResidual> residuals{{999, {1.0, 1.0}}};
        // The row names are checked even when the fit fails, because RectificationCoefficientRows
        // depends only on the code and the degree.
        const int status = CalculateRectificationFit(c.code, c.degree, imagePairs, planePairs, nullptr, fit, residuals);
        EXPECT_EQ(status, c.status);
        const std::vector<TCoefficientRow> rows = RectificationCoefficientRows(c.code, c.degree, fit);
        ASSERT_EQ(rows.size(), c.rowNames.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Name, QString::fromLatin1(c.rowNames[i]));
        // Bilinear is excluded even though its status is 0, because it leaves the previous fit in
        // place.
        const bool computes = status == 0 && c.code != 3;
        if (!computes) {
            // A refused or bilinear call must leave every part of the earlier fit alone, including
            // the residual map.
            EXPECT_EQ(fit.Block[0], 42.0) << "a failed or empty fit keeps the previous one";
            EXPECT_EQ(fit.Sigma0, 7.0);
            EXPECT_TRUE(residuals.contains(999));
            continue;
        }
        // The residual map is replaced rather than merged: the 999 entry disappears, and exactly
        // one entry remains per control point.
        EXPECT_FALSE(residuals.contains(999));
        EXPECT_EQ(residuals.size(), static_cast<std::size_t>(c.points));
        // Every computing case is either exact for the truth or without redundancy: no residuals.
        for (const auto& [number, r] : residuals) {
            EXPECT_NEAR(r.U, 0.0, 1e-6) << number;
            EXPECT_NEAR(r.V, 0.0, 1e-6) << number;
        }
        // The kept parameters take a plane point to its image point (plane -> image, as the engine reads).
        const ImagePointRecord& plane = planePairs[1];
        const ImagePointRecord& image = imagePairs[1];
        ImagePointRecord mapped;
        // The polynomial keeps its coefficients in PolyX and PolyY. Every other method keeps them
        // in Block and is read as a projective transformation, with the affine and Helmert fits
        // leaving the projective terms unset.
        if (c.code == 2)
            PolynomialTransformPoint(plane, c.degree, fit.PolyX, fit.PolyY, mapped);
        else
            ProjectiveTransformXY(mapped.X, mapped.Y, fit.Block, plane.X, plane.Y);
        EXPECT_NEAR(mapped.X, image.X, 1e-6);
        EXPECT_NEAR(mapped.Y, image.Y, 1e-6);
    }
}

// Only a number checked in both sets and held both as an image point and as an object point yields
// a pair.
TEST(RectificationFit, PairsNeedBothListsCheckedAndTheObjectPoint)
{
    auto scene = RectModelControl(5);
    XYcoordinates imagePairs, planePairs;
    // 101 is checked only as an image and 105 only as an object, while 777 is checked in both but
    // has no points. That leaves 102, 103 and 104, three pairs.
    const std::set<int> images{101, 102, 103, 104, 777};
    const std::set<int> objects{102, 103, 104, 105, 777};  // 777 has no points at all
    EXPECT_EQ(CollectControlPairs(scene->image, images, objects, scene->objects, 0, 0, imagePairs, planePairs), 3);
    ASSERT_EQ(planePairs.size(), 3u);
    // The first pair is 102, the lowest number that survives, so the pairs come back with the
    // lowest number first.
    EXPECT_EQ(planePairs[0].PointNumber, 102);
    // Plane 1 (XZ) takes X and Z of the object point.
    ObjectPointRecord p;
    p.PointNumber = 200;
    p.X = 5;
    p.Y = 6;
    p.Z = 7;
    // Point 200 lies off the z 0 plane (Y 6, Z 7), so the plane choice decides which two
    // coordinates become the plane pair. Its image point keeps the record's default coordinates,
    // since only the plane side is checked.
    AddPointXYZ(scene->objects, p);
    ImagePointRecord q;
    q.PointNumber = 200;
    AddPointXY(*scene->image.ImagePoints, q);
    // The output lists are refilled rather than appended to: the three earlier pairs are gone, and
    // only point 200 remains.
    CollectControlPairs(scene->image, {200}, {200}, scene->objects, 1, 0, imagePairs, planePairs);
    ASSERT_EQ(planePairs.size(), 1u);
    // For plane 1 the pair is (X, Z) = (5, 7). The object Y of 6 is dropped.
    EXPECT_EQ(planePairs[0].X, 5.0);
    EXPECT_EQ(planePairs[0].Y, 7.0);
}

// texts holds one entry per coefficient row in row order, and reads is whether
// ReadRectificationCoefficients should accept the whole list.
struct RectCoefficientCase {
    const char* name;
    int code;
    QStringList texts;
    bool reads;
};

TEST(RectificationFit, EditedCoefficientsAreTakenOnlyWhenAllRead)
{
    // Acceptance is all or nothing. One unreadable entry, an empty entry, or a count that differs
    // from the method's row count (eight for projective, six for affine and Helmert) refuses the
    // whole list.
    const RectCoefficientCase cases[] = {
        {"all read", 1, {"1", "2", "3", "4", "5", "6"}, true},
        {"third unreadable", 1, {"1", "2", "x", "4", "5", "6"}, false},
        {"last unreadable", 0, {"1", "2", "3", "4", "5", "6", "7", "?"}, false},
        {"empty text", 4, {"1", "", "3", "4", "5", "6"}, false},
        {"row count differs", 1, {"1", "2", "3"}, false},
        {"polynomial a and b", 2, {"1", "2", "3", "4", "5", "6"}, true},
    };
    for (const RectCoefficientCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRectificationFit fit;
        // A nonzero sentinel, copied into before, so a refused read can be seen to have written
        // nothing to Block or PolyX.
        fit.PolyX[0] = 0.5;
        const TRectificationFit before = fit;
        EXPECT_EQ(ReadRectificationCoefficients(c.code, 1, c.texts, fit), c.reads);
        if (!c.reads) {
            EXPECT_EQ(fit.Block, before.Block) << "nothing of a partly unreadable list is taken";
            EXPECT_EQ(fit.PolyX, before.PolyX);
            continue;
        }
        // The rows are listed after the read and must give back each typed number in the same
        // order. For polynomial degree 1, the six texts fill a0 to a2 and then b0 to b2.
        const std::vector<TCoefficientRow> rows = RectificationCoefficientRows(c.code, 1, fit);
        for (qsizetype i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(rows[i].Value, c.texts[i].toDouble()) << rows[i].Name.toStdString();
    }
}

TEST(RectificationFit, CoefficientTexts)
{
    // Ten decimals in fixed notation: 1.5 becomes "1.5000000000" and -12.25 becomes
    // "-12.2500000000".
    EXPECT_EQ(FormatRectificationCoefficient(1.5), QStringLiteral("1.5000000000"));
    EXPECT_EQ(FormatRectificationCoefficient(-12.25), QStringLiteral("-12.2500000000"));
    // The small value comes out 16 characters long and may carry blanks, so it is trimmed before
    // TextToFloat. The value read back must equal 2.5e-5 to within EXPECT_DOUBLE_EQ's tolerance.
    const QString small = FormatRectificationCoefficient(2.5e-5);
    EXPECT_EQ(small.size(), 16);
    double back = 0;
    ASSERT_TRUE(TextToFloat(small.trimmed(), back));
    EXPECT_DOUBLE_EQ(back, 2.5e-5);
}

TEST(RectificationFit, AssignWritesTheImageAndTheBackupRestoresTheRest)
{
    TImageRecord assigned, untouched;
    const TransParameterSet original = assigned.Orientation.Exterior.ProjectivePar;
    TOrientationBackup backup;
    // Take records the state of both images before any change. Restore below returns each image to
    // this state, except for what Keep has since recorded.
    backup.Take({&assigned, &untouched});
    TRectificationFit fit;
    fit.Block = kRectModelTruth;
    fit.PolyX[1] = 2.0;
    fit.PolyY[2] = 3.0;
    // Changes made while the dialog is open (the collected orientation type, a fit) that are not assigned.
    untouched.Orientation.Exterior.CoordSystem = 3;
    untouched.Orientation.Exterior.ProjectivePar = kRectModelTruth;
    // Assigning a projective fit writes the block both to the live exterior orientation and to its
    // saved copy.
    AssignRectificationFit(assigned, 0, fit);
    EXPECT_EQ(assigned.Orientation.Exterior.ProjectivePar, kRectModelTruth);
    EXPECT_EQ(assigned.Orientation.SavedExterior.get().ProjectivePar, kRectModelTruth);
    assigned.Orientation.Exterior.CoordSystem = 3;  // changed while open, not part of the assignment
    // Keep records assigned's assignment as it stands now. The CoordSystem change made just before
    // is not part of it, so Restore returns CoordSystem to the 2 recorded by Take.
    backup.Keep(assigned);
    // A polynomial assigned after Keep is live until Restore, but is not kept, so its coefficient
    // returns to 0.
    AssignRectificationFit(assigned, 2, fit);  // the polynomial after Keep: not kept
    EXPECT_EQ(assigned.Orientation.PolynomialParX.get()[1], 2.0);

    // After Restore, assigned keeps the projective block recorded by Keep, while untouched gets
    // back its original block and its CoordSystem of 2.
    backup.Restore({&assigned, &untouched});
    EXPECT_EQ(assigned.Orientation.Exterior.ProjectivePar, kRectModelTruth);
    EXPECT_EQ(assigned.Orientation.PolynomialParX.get()[1], 0.0);
    EXPECT_EQ(assigned.Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(untouched.Orientation.Exterior.ProjectivePar, original);
    EXPECT_EQ(untouched.Orientation.Exterior.CoordSystem, 2);
}

TEST(RectificationMethod, NamesAndPlaneLabels)
{
    // The function texts for argument 0 hold Helmert at index 4, the same index as the Helmert
    // method code used in the fit cases, while argument 1 gives an empty list.
    EXPECT_TRUE(RectificationFunctionTexts(1).isEmpty());
    EXPECT_EQ(RectificationFunctionTexts(0).at(4), QStringLiteral("Helmert"));
    // Index 5 of the code names is the exterior orientation, the method code 5 that the button
    // cases use.
    EXPECT_EQ(RectificationCodeNames().at(5), QStringLiteral("Exterior Orient."));
    // On plane 1, which takes X and Z as the plane coordinates, the height field is labelled Y.
    EXPECT_EQ(RectificationPlaneLabels(1).Height, QStringLiteral("Y="));
    EXPECT_EQ(RectificationPlaneLabels(3).Plane, QStringLiteral("Best-fit plane"));
    int plane = 0;
    // Four steps of NextRectificationPlane return to plane 0, so the planes cycle through four
    // values.
    for (int i = 0; i < 4; ++i)
        plane = NextRectificationPlane(plane);
    EXPECT_EQ(plane, 0);
}

// ---- Area -------------------------------------------------------------------------------------

TRectificationArea RectModelArea()
{
    // A consistent area: 2000 x 1500 units at resolution 2 gives exactly 1000 x 750 pixels. Every
    // edit case starts from this area.
    TRectificationArea area;
    area.MinU = 0;
    area.MaxU = 2000;
    area.MinV = 0;
    area.MaxV = 1500;
    area.ResU = area.ResV = 2;
    area.Width = 1000;
    area.Height = 750;
    return area;
}

// edit applies one change and returns whether it was accepted. The other fields are the pixel size
// and resolutions expected afterwards.
struct RectAreaEditCase {
    const char* name;
    std::function<bool(TRectificationArea&)> edit;
    bool accepted;
    int width, height;
    double resU, resV;
};

TEST(RectificationArea, ResolutionAndSizeStayCoupled)
{
    // Resolution and pixel count stay coupled through the extent. ResU 4 gives 2000 / 4 = 500
    // columns. A locked ResV of 5 sets both resolutions, giving 400 x 300. A width of 500.9
    // truncates to 500 and gives ResU 4. A locked height of 300 gives resolution 5 and width 400.
    // Moving MinU to 1000 leaves 1000 units, so 500 columns. A MaxV of 3001 gives 1500.5,
    // truncated to 1500 rows. A zoom of 10 widens each side by 10 % of the extent: MinU -200, so
    // 2400 by 1800, which is 1200 x 900. A zoom of -10 narrows each side the same way: MaxV 1350,
    // so 800 x 600. Refused edits change nothing.
    const RectAreaEditCase cases[] = {
        {"resolution u", [](auto& a) { return SetAreaResolution(a, 0, 4, false); }, true, 500, 750, 4, 2},
        {"resolution v locked", [](auto& a) { return SetAreaResolution(a, 1, 5, true); }, true, 400, 300, 5, 5},
        {"resolution 0 refused", [](auto& a) { return SetAreaResolution(a, 0, 0, true); }, false, 1000, 750, 2, 2},
        {"width", [](auto& a) { return SetAreaImageSize(a, 0, 500.9, false); }, true, 500, 750, 4, 2},
        {"height locked", [](auto& a) { return SetAreaImageSize(a, 1, 300, true); }, true, 400, 300, 5, 5},
        {"size 0 refused", [](auto& a) { return SetAreaImageSize(a, 0, 0.5, false); }, false, 1000, 750, 2, 2},
        {"minimum u", [](auto& a) { return SetAreaMinimum(a, 0, 1000); }, true, 500, 750, 2, 2},
        {"minimum at maximum refused", [](auto& a) { return SetAreaMinimum(a, 1, 1500); }, false, 1000, 750, 2, 2},
        {"maximum below minimum refused", [](auto& a) { return SetAreaMaximum(a, 0, -1); }, false, 1000, 750, 2, 2},
        {"maximum v", [](auto& a) { return SetAreaMaximum(a, 1, 3001); }, true, 1000, 1500, 2, 2},
        {"enlarge", [](auto& a) { ZoomRectificationArea(a, 10); return a.MinU == -200; }, true, 1200, 900, 2, 2},
        {"reduce", [](auto& a) { ZoomRectificationArea(a, -10); return a.MaxV == 1350; }, true, 800, 600, 2, 2},
    };
    for (const RectAreaEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh area, so no case depends on the one before it.
        TRectificationArea area = RectModelArea();
        EXPECT_EQ(c.edit(area), c.accepted);
        EXPECT_EQ(area.Width, c.width);
        EXPECT_EQ(area.Height, c.height);
        EXPECT_DOUBLE_EQ(area.ResU, c.resU);
        EXPECT_DOUBLE_EQ(area.ResV, c.resV);
    }
}

TEST(RectificationArea, BoundingBoxWithoutExtentIsRefused)
{
    // Refused point sets: none, one point, two identical points, and two points on one horizontal
    // line. Each lacks either width or height.
    const std::vector<std::vector<QPointF>> refused{{}, {{1, 1}}, {{1, 1}, {1, 1}}, {{0, 1}, {5, 1}}};
    for (const auto& points : refused) {
        TRectificationArea area = RectModelArea();
        // A refused box must leave the area as it was, which MaxU 2000 shows.
        EXPECT_FALSE(AreaFromBoundingBox(points, area)) << points.size();
        EXPECT_EQ(area.MaxU, 2000);
    }
    TRectificationArea area = RectModelArea();
    // The box is the minimum and maximum over all points, here 100..300 by 50..250. At the kept
    // resolution of 2, the 200-unit width gives 100 pixels.
    ASSERT_TRUE(AreaFromBoundingBox({{100, 50}, {300, 250}, {200, 100}}, area));
    EXPECT_EQ(area.MinU, 100);
    EXPECT_EQ(area.MaxV, 250);
    EXPECT_EQ(area.Width, 100);
}

// change alters the valid texts or the check record for one case. message is the expected result,
// with an empty string meaning accepted.
struct RectInputCase {
    const char* name;
    std::function<void(TRectificationInputTexts&, TRectificationInputCheck&)> change;
    const char* message;
};

TEST(RectificationArea, InputCheck)
{
    const RectInputCase cases[] = {
        {"valid", [](auto&, auto&) {}, ""},
        {"no image", [](auto&, auto& c) { c.CheckedImages = 0; }, "No image selected"},
        {"width 1", [](auto& t, auto&) { t.Width = "1"; }, "Maximum permitted image size exceeded"},
        {"width 2", [](auto& t, auto&) { t.Width = "2"; }, ""},
        {"height 20000", [](auto& t, auto&) { t.Height = "20000"; }, ""},
        {"height 20001", [](auto& t, auto&) { t.Height = "20001"; }, "Maximum permitted image size exceeded"},
        {"minimum at maximum", [](auto& t, auto&) { t.MinU = "2"; }, "Invalid input"},
        {"zero extent", [](auto& t, auto&) { t.MinV = t.MaxV = "1"; }, "Invalid input"},
        {"maximum unreadable", [](auto& t, auto&) { t.MaxV = "abc"; }, "Invalid input"},
        {"resolution above extent", [](auto& t, auto&) { t.ResU = "2.5"; }, "Invalid input"},
        {"resolution 0", [](auto& t, auto&) { t.ResV = "0"; }, "Invalid input"},
        {"angle unreadable", [](auto& t, auto&) { t.Angle = "x"; }, "Invalid input"},
        {"mesh beside the area", [](auto&, auto& c) {
             c.MethodCode = 7;
             c.HasSurface = true;
             c.SurfaceMinU = 5000;
             c.SurfaceMaxU = 6000;
             c.SurfaceMaxV = 1000;
         }, "No surface model in work area"},
        {"mesh overlapping", [](auto&, auto& c) {
             c.MethodCode = 7;
             c.HasSurface = true;
             c.SurfaceMinU = 1000;
             c.SurfaceMaxU = 6000;
             c.SurfaceMaxV = 1000;
         }, ""},
        {"no height model", [](auto&, auto& c) { c.MethodCode = 6; }, "No surface model in work area"},
    };
    for (const RectInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Metres typed, millimetres kept.
        TRectificationInputTexts texts{"0", "2", "0", "1.5", "0.002", "0.002", "1000", "750", "0", "0.5", "0"};
        TRectificationInputCheck check;
        check.CheckedImages = 1;
        check.LengthUnit = 2;
        c.change(texts, check);
        TRectificationArea area;
        double spacing = -1;
        // A width of 1 and a height of 20001 draw the size message, while a width of 2 and a
        // height of 20000 pass. A resolution larger than the extent (2.5 m against 2 m), a
        // resolution of 0, a zero extent, or any unreadable text gives "Invalid input". For method
        // 7 the surface must overlap the area's u range of 0..2000, so 5000..6000 fails and
        // 1000..6000 passes. Method 6 fails when no height model is present.
        EXPECT_EQ(CheckRectificationInput(texts, check, area, spacing), QString::fromLatin1(c.message));
        // The message is empty exactly when its first character is the terminating zero.
        if (*c.message == 0) {
            EXPECT_DOUBLE_EQ(area.MaxU, 2000.0);
            EXPECT_DOUBLE_EQ(area.ResV, 2.0);
            EXPECT_DOUBLE_EQ(spacing, 500.0);
        } else {
            // -1 is a sentinel that no accepted spacing takes, so it shows that the refusal wrote
            // nothing.
            EXPECT_EQ(spacing, -1) << "a refused input sets nothing";
        }
    }
}

// Only the area edits (the plot area taking the area): no image, grid spacing, size or surface check;
// the pixel counts follow the extents and resolutions read.
TEST(RectificationArea, AreaOnlyInputReadsTheAreaEdits)
{
    const RectInputCase cases[] = {
        {"no image", [](auto&, auto& c) { c.CheckedImages = 0; }, ""},
        {"width 20001", [](auto& t, auto&) { t.Width = "20001"; }, ""},
        {"spacing unreadable", [](auto& t, auto&) { t.GridSpacing = "x"; }, ""},
        {"no height model", [](auto&, auto& c) { c.MethodCode = 6; }, ""},
        {"maximum unreadable", [](auto& t, auto&) { t.MaxU = "abc"; }, "Invalid input"},
        {"width unreadable", [](auto& t, auto&) { t.Width = "w"; }, "Invalid input"},
        {"resolution above extent", [](auto& t, auto&) { t.ResU = "3.5"; }, "Invalid input"},
    };
    for (const RectInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // MaxU is "3" here, so the accepted area spans 3000 mm. At 2 mm that is 1500 columns,
        // which replaces the typed width of 1000 rather than being checked against it.
        TRectificationInputTexts texts{"0", "3", "0", "1.5", "0.002", "0.002", "1000", "750", "0", "0.5", "0"};
        TRectificationInputCheck check;
        check.CheckedImages = 1;
        check.LengthUnit = 2;
        check.AreaOnly = true;
        c.change(texts, check);
        TRectificationArea area;
        double spacing = -1;
        EXPECT_EQ(CheckRectificationInput(texts, check, area, spacing), QString::fromLatin1(c.message));
        // In area-only mode the grid spacing is never read, so it keeps the sentinel even when the
        // input is accepted.
        EXPECT_EQ(spacing, -1);
        if (*c.message == 0) {
            EXPECT_DOUBLE_EQ(area.MaxU, 3000.0);
            EXPECT_EQ(area.Width, 1500);
            EXPECT_EQ(area.Height, 750);
        }
    }
}

TEST(RectificationArea, OutputSizeLimit)
{
    // The cases place the limit between the two 24-bit sizes: 8660 x 8660 passes and 10000 x 10000
    // fails, while 10000 x 10000 in 8-bit grey passes.
    EXPECT_TRUE(RectifiedImageTooLarge(IF_RGB24, 10000, 10000));
    EXPECT_FALSE(RectifiedImageTooLarge(IF_GREY8, 10000, 10000));
    EXPECT_FALSE(RectifiedImageTooLarge(IF_RGB24, 8660, 8660));
}

// ---- Plan view --------------------------------------------------------------------------------

TEST(RectificationPlanView, MappingPerMirrorAndRoundTrip)
{
    // With margins of 10, a 420 x 320 view has 400 x 300 pixels inside them, and 400 / 2000 = 300
    // / 1500 = 0.2 pixels per unit. Unmirrored, u grows to the right from x 10 and v grows upward
    // from y 310. Mirroring the columns moves MinU to x 410, and mirroring the rows moves MinV to
    // y 10.
    const TRectificationArea plot = RectModelArea();
    struct Case {
        bool mc, mr;
        QPointF minCorner;  // where (MinU, MinV) lands in a 420 x 320 view with margins 10
    } cases[] = {
        {false, false, {10, 310}}, {true, false, {410, 310}}, {false, true, {10, 10}}, {true, true, {410, 10}}};
    // Each mirror case also maps a point to the view and back, which must return the same plane
    // point.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mc) + std::to_string(c.mr));
        TPlanViewMapping m;
        ASSERT_TRUE(m.Set(plot, 420, 320, 10, 10, c.mc, c.mr));
        EXPECT_DOUBLE_EQ(m.Scale(), 0.2);
        const QPointF p = m.ToView(plot.MinU, plot.MinV);
        EXPECT_NEAR(p.x(), c.minCorner.x(), 1e-9);
        EXPECT_NEAR(p.y(), c.minCorner.y(), 1e-9);
        double u = 0, v = 0;
        m.FromView(m.ToView(1234, 567), u, v);
        EXPECT_NEAR(u, 1234, 1e-9);
        EXPECT_NEAR(v, 567, 1e-9);
    }
    TRectificationArea flat = plot;
    flat.MaxV = flat.MinV;
    TPlanViewMapping m;
    // Set refuses an area with no v extent, and also a view 15 pixels wide, whose two 10-pixel
    // margins leave no room.
    EXPECT_FALSE(m.Set(flat, 420, 320, 10, 10, false, false)) << "no extent, no scale";
    EXPECT_FALSE(m.Set(plot, 15, 320, 10, 10, false, false)) << "no room inside the margins";
}

TEST(RectificationPlanView, DragSetsTheAreaUnlessItHasNoWidthOrHeight)
{
    TPlanViewMapping m;
    ASSERT_TRUE(m.Set(RectModelArea(), 420, 320, 10, 10, false, false));
    TRectificationArea area = RectModelArea();
    // A vertical drag has no width and a horizontal drag has no height. Both are refused, leaving
    // the area at MaxU 2000.
    EXPECT_FALSE(AreaFromDrag(m, {50, 50}, {50, 100}, area));
    EXPECT_FALSE(AreaFromDrag(m, {50, 50}, {90, 50}, area));
    EXPECT_EQ(area.MaxU, 2000);
    // The drag runs from the upper right to the lower left, so the corner order does not matter.
    // Going back through scale 0.2, x 10..110 gives u 0..500 and y 310..210 gives v 0..500. The
    // 500 units at resolution 2 give 250 columns.
    ASSERT_TRUE(AreaFromDrag(m, {110, 210}, {10, 310}, area));
    EXPECT_NEAR(area.MinU, 0, 1e-9);
    EXPECT_NEAR(area.MaxU, 500, 1e-9);
    EXPECT_NEAR(area.MinV, 0, 1e-9);
    EXPECT_NEAR(area.MaxV, 500, 1e-9);
    EXPECT_EQ(area.Width, 250);
}

// Plot area 0..2000 x 0..1500 in a 420 x 320 view with margins 10 (scale 0.2); the largest deviation
// 4 spans 20 pixels. The point (1000, 500) lies at (210, 210) unmirrored.
TEST(RectificationPlanView, DeviationsAsVectorsOrEllipses)
{
    // Expected shape for a deviation (du, dv) at plane point (1000, 500). The largest deviation,
    // 4, spans 20 pixels, which is 5 pixels per unit. For example, (2, -1) puts the tip at (210 +
    // 10, 210 + 5), because a smaller v lies lower in the view. Mirroring the columns turns the x
    // step to -10, and mirroring the rows puts the centre at y 10 + 500 * 0.2 = 110 with the tip
    // at 105.
    struct Case {
        const char* name;
        bool mirrorColumns, mirrorRows;
        double du, dv, largest;
        int mode;
        bool drawn, ellipse;
        QPointF centre, tip;
        double semiU, semiV;
    } cases[] = {
        {"vector", false, false, 2, -1, 4, 1, true, false, {210, 210}, {220, 215}, 0, 0},
        {"vector mode 0", false, false, 4, 0, 4, 0, true, false, {210, 210}, {230, 210}, 0, 0},
        {"vector mirrored columns", true, false, 2, -1, 4, 1, true, false, {210, 210}, {200, 215}, 0, 0},
        {"vector mirrored rows", false, true, 2, -1, 4, 1, true, false, {210, 110}, {220, 105}, 0, 0},
        {"ellipse", false, false, 2, -1, 4, 2, true, true, {210, 210}, {210, 210}, 10, 5},
        {"ellipse covariance mode", true, true, -4, 3, 4, 3, true, true, {210, 110}, {210, 110}, 20, 15},
        {"ellipse of a zero deviation", false, false, 0, 0, 4, 2, true, true, {210, 210}, {210, 210}, 0, 0},
        {"no largest deviation", false, false, 0, 0, 0, 2, false, false, {}, {}, 0, 0},
        {"largest not a number", false, false, 1, 1, std::nan(""), 1, false, false, {}, {}, 0, 0},
    };
    TRectificationArea plot = RectModelArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPlanViewMapping m;
        ASSERT_TRUE(m.Set(plot, 420, 320, 10, 10, c.mirrorColumns, c.mirrorRows));
        TPlanDeviationShape shape;
        // Modes 0 and 1 draw vectors, and modes 2 and 3 draw ellipses whose semi-axes are the
        // absolute deviations times 5: (-4, 3) gives 20 and 15. A largest deviation of 0 or NaN
        // draws nothing.
        ASSERT_EQ(PlanViewDeviation(m, 1000, 500, c.du, c.dv, c.largest, 20, c.mode, shape), c.drawn);
        if (!c.drawn)
            continue;
        EXPECT_EQ(shape.Ellipse, c.ellipse);
        EXPECT_NEAR(shape.Centre.x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(shape.Centre.y(), c.centre.y(), 1e-9);
        EXPECT_NEAR(shape.Tip.x(), c.tip.x(), 1e-9);
        EXPECT_NEAR(shape.Tip.y(), c.tip.y(), 1e-9);
        EXPECT_NEAR(shape.SemiU, c.semiU, 1e-9);
        EXPECT_NEAR(shape.SemiV, c.semiV, 1e-9);
    }
}

TEST(RectificationPlanView, Ticks)
{
    // The ticks are the multiples of the step inside the range, including the ends: -0.5..2.1
    // gives 0, 1, 2 and 100..300 gives 100, 200, 300. A step of 0 gives none.
    EXPECT_EQ(PlanViewTicks(-0.5, 2.1, 1.0), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(PlanViewTicks(100, 300, 100), (std::vector<double>{100, 200, 300}));
    EXPECT_TRUE(PlanViewTicks(0, 1, 0).empty());
}

// Labels keep the decimals the step needs in the display unit (lengths are held in mm).
TEST(RectificationPlanView, TickLabelsShowTheStepInTheDisplayUnit)
{
    // Lengths are held in millimetres, and unit selects mm, m or km. The label keeps as many
    // decimals as the step needs in that unit. A 200 mm step is 0.2 m, so one decimal, giving
    // "1.0" and "0.0". A 1000 mm step is 1 m, so "2" with none. A 50000 mm step is 0.05 km, so two
    // decimals, giving "0.25". A step of one third of a metre gives three decimals, "0.333".
    struct Case {
        double value, step;
        int unit;  // 1 mm, 2 m, 3 km
        const char* label;
    } cases[] = {
        {200, 200, 2, "0.2"},     {1000, 200, 2, "1.0"},  {0, 200, 2, "0.0"},      {-400, 200, 2, "-0.4"},
        {1500, 500, 1, "1500"},   {1500, 500, 2, "1.5"},  {2000, 1000, 2, "2"},    {250000, 50000, 3, "0.25"},
        {12.5, 2.5, 1, "12.5"},   {1000.0 / 3, 1000.0 / 3, 2, "0.333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanViewTickLabel(c.value, c.step, c.unit), QLatin1String(c.label))
            << c.value << " step " << c.step << " unit " << c.unit;
}

// ---- New image --------------------------------------------------------------------------------

// A source whose image coordinates are its pixel positions and whose plane transformation is the
// identity: plane (u, v) shows pixel (u, v). One bright dot in grey.
std::unique_ptr<TImageRecord> RectModelDotImage(int dotX, int dotY)
{
    // A 60 x 50 grey picture filled with 0x10, with one pixel at 0xFF. Both values differ from the
    // fill colours the rectification tests use, so every pixel of a result can be told apart.
    auto image = std::make_unique<TImageRecord>();
    image->Picture = std::make_unique<TmcmImage>(60, 50, IF_GREY8);
    image->Picture->SetGreyPalette();
    image->Picture->Fill(0x101010);
    image->Picture->SetPixel(dotX, dotY, 0xFFFFFF);
    InteriorOrientation& io = image->Orientation.Interior;
    // The format window runs to 59 x 49 with 60 x 50 pixels, and ImageToPixel is initialised as
    // stated above, so image coordinates are the pixel positions. CoordSystem 3 is set here, and
    // the rectified result is checked to carry it.
    io.FormatXmax = 59;
    io.FormatYmax = 49;
    io.Sx = 60;
    io.Sy = 50;
    InitTransform2D(image->Orientation.ImageToPixel, 1, 1);
    image->Orientation.Exterior.CoordSystem = 3;
    return image;
}

TEST(RectifiedImage, PixelTransformationMatchesTheComputedPixelsForEveryMirror)
{
    // The area 10..40 by 20..45 at resolution 1 gives 30 x 25 pixels, and it holds the dot at
    // plane (23, 31).
    auto source = RectModelDotImage(23, 31);
    TRectificationArea area;
    area.MinU = 10;
    area.MaxU = 40;
    area.MinV = 20;
    area.MaxV = 45;
    area.ResU = area.ResV = 1;
    area.Width = 30;
    area.Height = 25;
    for (int mirror = 0; mirror < 4; ++mirror) {
        SCOPED_TRACE(mirror);
        TRectificationRun run;
        run.Images = {source.get()};
        run.Area = area;
        run.Resampling = 0;
        // The fill colour 0x30 matches neither the source background nor the dot, so any pixel
        // left unfilled shows up in the scan below.
        run.FillColor = 0x303030;
        // Bit 0 of mirror mirrors the columns and bit 1 mirrors the rows, so the loop covers all
        // four combinations.
        run.MirrorColumns = mirror & 1;
        run.MirrorRows = mirror & 2;
        TImageRecord target;
        target.Picture = std::make_unique<TmcmImage>(area.Width, area.Height, IF_GREY8);
        target.Picture->SetGreyPalette();
        ASSERT_EQ(RunRectification(run, target, nullptr, {}, 7), 0);
        // The target's orientation comes from the area and the mirror flags. Inverting its
        // ImageToPixel must take the pixel found for the dot back to plane (23, 31), so the
        // written pixels and the stored transformation agree.
        SetRectifiedImageOrientation(target.Orientation, area, run.MirrorColumns, run.MirrorRows, 0);
        int found = 0, fx = -1, fy = -1;
        for (int y = 0; y < area.Height; ++y)
            for (int x = 0; x < area.Width; ++x) {
                const std::uint32_t c = target.Picture->Pixel(x, y);
                EXPECT_NE(c & 0xFF, 0x30u) << "every pixel computed: " << x << "," << y;
                if ((c & 0xFF) == 0xFF) {
                    ++found;
                    fx = x;
                    fy = y;
                }
            }
        // Exactly one pixel may show the dot. A second one would mean a source pixel had been
        // sampled twice.
        ASSERT_EQ(found, 1);
        ImagePointRecord pixel, plane;
        pixel.X = fx;
        pixel.Y = fy;
        ASSERT_TRUE(TransformPointAffineInverse(pixel, plane, target.Orientation.ImageToPixel));
        EXPECT_NEAR(plane.X, 23, 1e-9);
        EXPECT_NEAR(plane.Y, 31, 1e-9);
        // Without mirrored rows the first row is the one of maximum v.
        ImagePointRecord top, topPixel;
        // Row 0 starts one resolution step inside the top edge. Without mirrored rows that is v 44
        // (MaxV 45 minus 1), and with mirrored rows it is MinV 20.
        top.X = 10;
        top.Y = run.MirrorRows ? 20 : 44;
        TransformPointAffine(top, topPixel, target.Orientation.ImageToPixel);
        EXPECT_NEAR(topPixel.Y, 0, 1e-9);
        EXPECT_EQ(target.Orientation.Exterior.CoordSystem, 3);
    }
}

// A rectified image joined to the project (no camera) and used again as the source of a plane
// rectification over its own area (a mosaic of rectified images) gives back every pixel, the columns
// and rows far from the plane's origin included; a resolution of 1 makes it a picture measured in pixels.
TEST(RectifiedImage, UsedAgainAsASourceOverItsOwnAreaGivesBackEveryPixel)
{
    // The grey pattern (7x + 13y) mod 200 + 40 stays within 40..239, so it never matches the 0x0A
    // fill, and neighbouring pixels differ.
    auto source = RectModelDotImage(23, 31);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            source->Picture->SetPixel(x, y, 0x010101u * std::uint32_t((7 * x + 13 * y) % 200 + 40));
    // The resolutions include unequal (1 x 2) and finer-than-source (0.5) cases. Widths and
    // heights are the extents 30 and 24 divided by the resolution, truncated.
    const double resolutions[][2] = {{1, 1}, {1, 2}, {0.5, 0.5}};
    for (const auto& res : resolutions)
        for (int mirror = 0; mirror < 4; ++mirror) {
            SCOPED_TRACE(testing::Message() << res[0] << " x " << res[1] << ", mirror " << mirror);
            TRectificationArea area;
            area.MinU = 10;
            area.MaxU = 40;
            area.MinV = 20;
            area.MaxV = 44;
            area.ResU = res[0];
            area.ResV = res[1];
            area.Width = int(30 / res[0]);
            area.Height = int(24 / res[1]);
            TRectificationRun run;
            run.Images = {source.get()};
            run.Area = area;
            run.Resampling = 0;
            run.FillColor = 0x0A0A0A;
            run.MirrorColumns = mirror & 1;
            run.MirrorRows = mirror & 2;
            TImageRecord first;
            first.Picture = std::make_unique<TmcmImage>(area.Width, area.Height, IF_GREY8);
            first.Picture->SetGreyPalette();
            ASSERT_EQ(RunRectification(run, first, nullptr, {}, 7), 0);
            // The orientation and the picture size make the first result usable as a source. The
            // second run over the same area must then reproduce it pixel for pixel.
            SetRectifiedImageOrientation(first.Orientation, area, run.MirrorColumns, run.MirrorRows, 0);
            TakePictureSize(first, area.Width, area.Height);
            TImageRecord again;
            again.Picture = std::make_unique<TmcmImage>(area.Width, area.Height, IF_GREY8);
            again.Picture->SetGreyPalette();
            run.Images = {&first};
            ASSERT_EQ(RunRectification(run, again, nullptr, {}, 7), 0);
            for (int y = 0; y < area.Height; ++y)
                for (int x = 0; x < area.Width; ++x) {
                    // The first result must be fully covered, so equality with the second is not
                    // just two matching sets of fill pixels.
                    ASSERT_NE(first.Picture->Pixel(x, y) & 0xFF, 0x0Au) << x << "," << y;
                    ASSERT_EQ(again.Picture->Pixel(x, y), first.Picture->Pixel(x, y)) << x << "," << y;
                }
        }
}

// A picture loaded without a camera (pixel size 1) is measured in the image coordinates of its
// image-to-pixel transformation: centred in image coordinates, the picture's corner in the others. A
// plane rectification whose block maps the area onto the whole picture covers every pixel of it.
TEST(RectifiedImage, APictureWithoutACameraIsCoveredWhole)
{
    constexpr int W = 60, H = 40;
    TempFolder folder;
    auto picture = MakeGreyPicture(W, H);
    picture->Fill(0xC8C8C8);
    const QString file = folder.file(QStringLiteral("plain.png"));
    ASSERT_EQ(picture->SaveToFile(file), 0);
    struct Case {
        std::uint8_t system;
        // The format window after loading is centred for systems 0 and 5, and starts at the corner
        // (0..W, 0..H) for system 2.
        double xmin, xmax, ymin, ymax;  // the format window after loading
    } cases[] = {
        {0, -W / 2.0, W / 2.0, -H / 2.0, H / 2.0},  // image coordinates: column W/2 + x, row H/2 - y
        {5, -W / 2.0, W / 2.0, -H / 2.0, H / 2.0},  // no system: the same
        {2, 0, W, 0, H},                            // object coordinates: the identity of a new image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "coordinate system " << int(c.system));
        TImageRecord image;
        image.ImageFile = file;
        image.Orientation.Exterior.CoordSystem = c.system;
        image.Picture.reset(LoadImageFile(image, nullptr, nullptr));
        ASSERT_TRUE(image.Picture);
        const InteriorOrientation& io = image.Orientation.Interior;
        EXPECT_DOUBLE_EQ(io.FormatXmin, c.xmin);
        EXPECT_DOUBLE_EQ(io.FormatXmax, c.xmax);
        EXPECT_DOUBLE_EQ(io.FormatYmin, c.ymin);
        EXPECT_DOUBLE_EQ(io.FormatYmax, c.ymax);
        // Plane (u, v), 0..W x 0..H, onto the image coordinates of pixel (u, v).
        const TransParameterSet& A = image.Orientation.ImageToPixel;
        // Taking ImageToPixel as column = A0 + A1 x + A2 y and row = A3 + A4 x + A5 y, the block
        // below is its inverse, so pixel (u, v) maps to image coordinates. For system 0 (A0 30, A1
        // 1, A3 20, A5 -1) the determinant is -1, which gives x = u - 30 and y = 20 - v.
        const double d = A[1] * A[5] - A[2] * A[4];
        ASSERT_NE(d, 0.0);
        TransParameterSet block{};
        block[1] = A[5] / d;
        block[2] = -A[2] / d;
        block[0] = -(block[1] * A[0] + block[2] * A[3]);
        block[4] = -A[4] / d;
        block[5] = A[1] / d;
        block[3] = -(block[4] * A[0] + block[5] * A[3]);
        image.Orientation.Exterior.ProjectivePar = block;
        TRectificationRun run;
        run.Images = {&image};
        run.Area.MinU = 0;
        run.Area.MaxU = W;
        run.Area.MinV = 0;
        run.Area.MaxV = H;
        // At resolution 1 over 0..W by 0..H, each target pixel corresponds to one source pixel.
        // With the uniform 0xC8 picture, any other value means a pixel was not covered.
        run.Area.ResU = run.Area.ResV = 1;
        run.Area.Width = W;
        run.Area.Height = H;
        run.Resampling = 0;
        run.FillColor = 0x0A0A0A;
        TImageRecord target;
        target.Picture = std::make_unique<TmcmImage>(W, H, IF_GREY8);
        target.Picture->SetGreyPalette();
        ASSERT_EQ(RunRectification(run, target, nullptr, {}), 0);
        int uncovered = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                uncovered += (target.Picture->Pixel(x, y) & 0xFF) != 0xC8;
        EXPECT_EQ(uncovered, 0);
    }
}

TEST(RectifiedImage, AbortStopsBetweenStripsAndNames)
{
    auto source = RectModelDotImage(5, 5);
    TRectificationRun run;
    run.Images = {source.get()};
    run.Area.MinU = 0;
    run.Area.MaxU = 40;
    run.Area.MinV = 0;
    run.Area.MaxV = 40;
    run.Area.Width = run.Area.Height = 40;
    TImageRecord target;
    target.Picture = std::make_unique<TmcmImage>(40, 40, IF_GREY8);
    int asked = 0;
    // The abort callback answers true on its third call. The run must return 1000 after exactly
    // three questions and leave the target not modified.
    EXPECT_EQ(RunRectification(run, target, nullptr, [&] { return ++asked == 3; }, 10), 1000);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(target.Modified);
    // A single rectification is named after its source image number (1), and a mosaic after its
    // own count (9).
    EXPECT_EQ(RectifiedImageName(false, 1, 9), QStringLiteral("Rectification from image 1"));
    EXPECT_EQ(RectifiedImageName(true, 1, 9), QStringLiteral("Mosaic 9"));
}

// ---- Rectangle around a point -----------------------------------------------------------------

TEST(RectAroundPoint, EditsMoveAndResizeTheArea)
{
    // Each rectangle is built around the area's centre (1000, 750). ApplyRectAroundPoint writes
    // the extents back as the reference point plus the distances.
    const TRectificationArea area = RectModelArea();
    struct Case {
        const char* name;
        std::function<void(TRectAroundPoint&)> edit;
        double minU, maxU, minV, maxV;
    } cases[] = {
        {"no edit", [](auto&) {}, 0, 2000, 0, 1500},
        {"reference moved", [](auto& r) { r.RefU += 100; r.RefV -= 50; }, 100, 2100, -50, 1450},
        {"negative distance to maximum", [](auto& r) { r.ToMaxU = -100; }, 0, 900, 0, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRectAroundPoint rect = RectAroundPoint(area, 1000, 750);
        c.edit(rect);
        TRectificationArea edited = area;
        ApplyRectAroundPoint(rect, edited);
        EXPECT_DOUBLE_EQ(edited.MinU, c.minU);
        EXPECT_DOUBLE_EQ(edited.MaxU, c.maxU);
        EXPECT_DOUBLE_EQ(edited.MinV, c.minV);
        EXPECT_DOUBLE_EQ(edited.MaxV, c.maxV);
    }
}

// The preview, Create and the batch step all start from the settings this way.
TEST(RectificationRun, TakesTheSettings)
{
    // The run reads global settings, so they are reset before and after to keep other tests
    // independent of this one.
    ResetProgramState();
    FunctionSettings.RectificationOptions.RectificationMethod = 3;
    FunctionSettings.RectificationOptions.CoordinatePlane = 2;
    FunctionSettings.ResamplingType = 2;
    FunctionSettings.ColorCombinations = 4;
    FunctionSettings.MirrorColumns = 1;
    FunctionSettings.MirrorRows = 0;
    LayoutSettings.BackgroundColor = 0x123456;
    LayoutSettings.ImageCorrections = 5;
    TImageRecord image;
    TRectificationArea area;
    area.MinU = 10;
    area.MaxU = 20;
    // Order 0 becomes degree 1 and order 3 stays degree 3. Every other field is copied from the
    // settings whatever the order.
    for (const auto& [order, degree] : {std::pair{0, 1}, std::pair{3, 3}}) {
        FunctionSettings.PolynomialOrder = order;
        const TRectificationRun run = RectificationRunFromSettings({&image}, area);
        EXPECT_EQ(run.PolynomialDegree, degree) << "order " << order;
        ASSERT_EQ(run.Images.size(), 1u);
        EXPECT_EQ(run.Images[0], &image);
        EXPECT_EQ(run.Area.MaxU, 20);
        EXPECT_EQ(run.Options.RectificationMethod, 3);
        EXPECT_EQ(run.Options.CoordinatePlane, 2);
        EXPECT_EQ(run.Resampling, 2);
        EXPECT_EQ(run.Combination, 4);
        EXPECT_EQ(run.FillColor, TColor(0x123456));
        EXPECT_TRUE(run.MirrorColumns);
        EXPECT_FALSE(run.MirrorRows);
        // The layout's image corrections become the distortion flags, and without a surface model
        // both Dtm and Mesh stay null.
        EXPECT_EQ(run.DistortionFlags, 5);
        EXPECT_EQ(run.Dtm, nullptr);
        EXPECT_EQ(run.Mesh, nullptr);
    }
    ResetProgramState();
}

}  // namespace

// Create stays greyed, and says why, while it would make nothing of use: a plane rectification of an
// image that holds no plane transformation (a new image's identity, or no polynomial for the
// polynomial), a picture not loaded, a surface the orthophoto lacks. A rectified image's coordinates
// are plane coordinates already; the exterior orientation needs no plane transformation.
TEST(RectificationButtons, CreateNeedsAssignedParametersThePictureAndTheSurface)
{
    // fresh has no assigned fit. projective and polynomial get the truth block and a polynomial
    // whose first x coefficient is 5, through AssignRectificationFit.
    TImageRecord fresh, projective, polynomial;
    fresh.ImageNumber = 1;
    TRectificationFit fit;
    fit.Block = kRectModelTruth;
    fit.PolyX[0] = 5.0;
    AssignRectificationFit(projective, 0, fit);
    AssignRectificationFit(polynomial, 2, fit);
    struct Case {
        const char* name;
        const TImageRecord* image;
        int code;
        bool planeCoordinates;
        bool loaded;
        bool mesh;
        const char* preview;
        const char* create;
        // plane defaults to 0, and fittedPlane to false, for the cases that leave them out.
        int plane = 0;
        bool fittedPlane = false;
    } cases[] = {
        {"new image, projective", &fresh, 0, false, true, false, "",
         "Image 1 has no transformation parameters (Calculate, Assign)"},
        {"new image, Helmert", &fresh, 4, false, true, false, "",
         "Image 1 has no transformation parameters (Calculate, Assign)"},
        {"rectified image", &fresh, 0, true, true, false, "", ""},
        {"assigned projective", &projective, 1, false, true, false, "", ""},
        {"projective only, polynomial asked", &projective, 2, false, true, false, "",
         "Image 1 has no transformation parameters (Calculate, Assign)"},
        {"assigned polynomial", &polynomial, 2, false, true, false, "", ""},
        {"exterior orientation", &fresh, 5, false, true, false, "", ""},
        {"not loaded", &projective, 0, false, false, false, "",
         "The picture of image 1 is not loaded (Show all)"},
        {"not loaded, nothing assigned", &fresh, 0, false, false, false, "",
         "The picture of image 1 is not loaded (Show all); "
         "Image 1 has no transformation parameters (Calculate, Assign)"},
        {"orthophoto without mesh", &fresh, 7, false, true, false,
         "Orthophoto TIN needs a triangle mesh: object \"Wall\" has none",
         "Orthophoto TIN needs a triangle mesh: object \"Wall\" has none"},
        {"orthophoto with mesh", &fresh, 7, false, true, true, "", ""},
        {"no image", nullptr, 0, false, false, false, "", "No image selected"},
        {"best-fit plane without a fitted plane", &fresh, 5, false, true, false,
         "Best-fit plane needs a fitted plane: object \"Wall\" has none (Objects > Calculations)",
         "Best-fit plane needs a fitted plane: object \"Wall\" has none (Objects > Calculations)", 3, false},
        {"best-fit plane with the object's fitted plane", &fresh, 6, false, true, false,
         "Orthophoto DTM needs a point cloud: object \"Wall\" has none",
         "Orthophoto DTM needs a point cloud: object \"Wall\" has none", 3, true},
        {"best-fit plane, plane function", &projective, 0, false, true, false, "", "", 3, false},
        {"best-fit plane, exterior orientation", &fresh, 5, false, true, false, "", "", 3, true},
        {"wall plane without a fitted plane", &fresh, 5, false, true, false, "", "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRectificationButtonInput input;
        input.MethodCode = c.code;
        input.Plane = c.plane;
        input.ObjectName = QStringLiteral("Wall");
        input.HasMesh = c.mesh;
        input.HasFittedPlane = c.fittedPlane;
        if (c.image) {
            input.CurrentImage = 1;
            // WithoutParameters collects the numbers of the images that lack parameters. Only
            // image 1 is ever added here.
            input.CurrentLoaded = c.loaded;
            if (!HasRectificationParameters(c.image->Orientation, c.code, c.planeCoordinates))
                input.WithoutParameters.push_back(1);
        }
        const TRectificationButtonReasons why = RectificationButtonReasons(input);
        EXPECT_EQ(why.Preview, QString::fromUtf8(c.preview));
        EXPECT_EQ(why.Create, QString::fromUtf8(c.create));
    }
}

// A body keeps a fitted plane only as a plane object (body type 2) with a normal: its coefficients,
// its centre and the three points of the plane it was saved with are the plane the rectification
// takes; any other body leaves the element as it was.
TEST(RectificationFittedPlane, OnlyAPlaneObjectWithANormalHasOne)
{
    // Only body type 2 whose coefficients are all numbers and whose normal is nonzero yields a
    // plane. The other bodies must leave the element untouched, which the PlaneD sentinel of 99
    // shows.
    struct Case {
        const char* name;
        int type;
        std::array<double, 4> plane;
        bool has;
    } cases[] = {
        {"plane object", 2, {0, 1, 0, -5}, true},
        {"default body", 0, {0, 1, 0, -5}, false},
        {"straight line", 1, {0, 1, 0, -5}, false},
        {"plane without a normal", 2, {0, 0, 0, 0}, false},
        {"unreadable coefficient", 2, {0, std::nan(""), 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyRecord body;
        body.BodyType = std::uint8_t(c.type);
        for (size_t k = 0; k < 4; ++k)
            body.BodyTypeParameters[k] = c.plane[k];
        for (size_t k = 0; k < 4; ++k) {
            // The reference points differ in X and Z, so the expected start points can show which
            // reference point each one came from.
            body.ReferencePoints[k].X = 10.0 * double(k);
            body.ReferencePoints[k].Y = 5.0;
            body.ReferencePoints[k].Z = double(k * k);
        }
        body.BodyRotation(1, 2) = 7.0;
        ElementAdjustedPar element;
        element.PlaneD = 99.0;
        EXPECT_EQ(BodyFittedPlane(body, element), c.has);
        if (!c.has) {
            EXPECT_EQ(element.PlaneD, 99.0);
            continue;
        }
        EXPECT_EQ(std::make_tuple(element.PlaneA, element.PlaneB, element.PlaneC, element.PlaneD),
                  std::make_tuple(c.plane[0], c.plane[1], c.plane[2], c.plane[3]));
        EXPECT_EQ(element.Centre.X, 0.0);
        // Start point k must equal reference point k + 1 (X 10, 20, 30 and Z 1, 4, 9), so
        // reference point 0 is not one of the three.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(std::make_tuple(element.StartPoints[k].X, element.StartPoints[k].Z),
                      std::make_tuple(10.0 * double(k + 1), double((k + 1) * (k + 1))));
        // The body's rotation is copied into the element, as the single 7.0 entry shows.
        EXPECT_EQ(element.RotationMatrix(1, 2), 7.0);
    }
}
