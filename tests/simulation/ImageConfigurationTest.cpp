// Image configuration design: station counts per scheme, strip kappas, ring positions, viewing
// directions, the block limit, creation with camera and noise, and the preview images.

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "CameraRecord.h"
#include "ImageConfiguration.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Random.h"
#include "Rotations.h"

namespace {

// Angles in the plan parameters are in radians; kImgCfgTestDeg converts degrees for the test
// cases.
constexpr double kImgCfgTestPi = std::numbers::pi;
constexpr double kImgCfgTestDeg = kImgCfgTestPi / 180.0;

// c = 100 mm and a 16 x 100 mm format: at 5000 mm the footprint is 800 x 5000 mm.
TCameraRecord imgCfgTestCamera()
{
    // The scale is 5000 / 100 = 50. The 16 mm X extent therefore covers 800 mm, which at 50 %
    // overlap gives the 400 mm base, and the 100 mm Y extent covers 5000 mm, giving 2500 mm
    // between strips.
    TCameraRecord camera;
    camera.Camera = QStringLiteral("Block");
    camera.Interior.CameraName = camera.Camera;
    camera.Interior.Ck = -100.0;
    camera.Interior.FormatXmin = -8.0;
    camera.Interior.FormatXmax = 8.0;
    camera.Interior.FormatYmin = -50.0;
    camera.Interior.FormatYmax = 50.0;
    camera.Interior.FormatWidth = camera.Interior.FormatHeight = 100.0;
    // Sx and Sy are the sensor size in pixels. The created bitmap takes its width, 1000, from
    // them.
    camera.Interior.Px = camera.Interior.Py = 0.1;
    camera.Interior.Sx = camera.Interior.Sy = 1000;
    return camera;
}

// Overlap 50 %: base 400 mm; area 1000 x 1000 mm with sidelap 50 % (strips 2500 mm apart): one strip.
TImageBlockParameters imgCfgTestAerial()
{
    TImageBlockParameters p;
    p.Overlap = 0.5;
    p.Sidelap = 0.5;
    p.XFrom = 0;
    p.XTo = 1000;
    p.YFrom = 0;
    p.YTo = 1000;
    return p;
}

// The camera's viewing axis (-z) in object space.
Vector3 imgCfgTestViewingAxis(const TImageStation& s)
{
    // The rotation is built in order 0 and applied to (0, 0, -1), giving the direction the station
    // looks in object space.
    Matrix3x3 R;
    RotationMatrix(R, 0, s.Omega, s.Phi, s.Kappa);
    Vector3 axis;
    Matrix33Ax(R, Vector3{0, 0, -1}, axis);
    return axis;
}

}  // namespace

TEST(ImageConfiguration, CountsOfTheSchemes)
{
    // The three object points lie 1000 apart on the X axis. The object-points scheme makes one
    // station per point, and none when no point list is given.
    const TBlockCamera camera = BlockCameraOf(imgCfgTestCamera());
    TCoordinateListXYZ three;
    for (int i = 1; i <= 3; ++i) {
        ObjectPointRecord q;
        SetObjectPoint(i, q, 1000.0 * i, 0, 100);
        three.Points.push_back(q);
    }
    three.Count = 3;
    struct Case {
        const char* name;
        int scheme;
        std::function<void(TImageBlockParameters&)> set;
        const TCoordinateListXYZ* points;
        long long count;
    };
    const auto angles = [](double h, double v) {
        return [h, v](TImageBlockParameters& p) {
            p.HorizontalAngle = h * kImgCfgTestDeg;
            p.ObliqueAngle = v * kImgCfgTestDeg;
        };
    };
    // Expected counts: oblique makes 5 per aerial station (3 × 5 = 15), closed makes 360 / angle
    // stations (120 → 3, 90 → 4), and semi-sphere 60/80 makes the zenith plus a ring of 6.
    const Case cases[] = {
        {"Lx 1000, bx 400: nx = round(2.5) + 1 = 3", SchemeAerial, [](TImageBlockParameters&) {}, nullptr, 3},
        {"overlap 100 % gives base 0", SchemeAerial, [](TImageBlockParameters& p) { p.Overlap = 1.0; }, nullptr, 0},
        {"sidelap 100 %", SchemeAerial, [](TImageBlockParameters& p) { p.Sidelap = 1.0; }, nullptr, 0},
        {"empty area", SchemeAerial, [](TImageBlockParameters& p) { p.XTo = p.XFrom; }, nullptr, 0},
        {"direction above 90 degrees refused", SchemeAerial, [](TImageBlockParameters& p) { p.Direction = 2.0; },
         nullptr, 0},
        {"five oblique images per station", SchemeOblique, [](TImageBlockParameters& p) { p.ObliqueAngle = 0.3; },
         nullptr, 15},
        {"closed 120", SchemeClosed, angles(120, 0), nullptr, 3},
        {"closed 90", SchemeClosed, angles(90, 0), nullptr, 4},
        {"closed 180 gives two stations: none", SchemeClosed, angles(180, 0), nullptr, 0},
        {"closed 200", SchemeClosed, angles(200, 0), nullptr, 0},
        {"semi sphere 60/80: zenith and one ring", SchemeSemiSphere, angles(60, 80), nullptr, 7},
        {"semi sphere 60/50: zenith only", SchemeSemiSphere, angles(60, 50), nullptr, 1},
        {"semi sphere vertical above 90 refused", SchemeSemiSphere, angles(60, 100), nullptr, 0},
        {"sphere 60", SchemeSphere, angles(60, 30), nullptr, 6},
        {"all around", SchemeAllAround, [](TImageBlockParameters&) {}, nullptr, 8},
        {"single image", SchemeSingleImage, [](TImageBlockParameters&) {}, nullptr, 1},
        {"stereo model", SchemeStereoModel, [](TImageBlockParameters&) {}, nullptr, 2},
        {"object points without an object", SchemeObjectPoints, [](TImageBlockParameters&) {}, nullptr, 0},
        {"object points", SchemeObjectPoints, [](TImageBlockParameters&) {}, &three, 3},
    };
    for (const Case& c : cases) {
        TImageBlockParameters p = imgCfgTestAerial();
        c.set(p);
        const TBlockPlan plan = PlanImageBlock(c.scheme, p, camera, c.points);
        EXPECT_EQ(plan.Count, c.count) << c.name;
        EXPECT_EQ(static_cast<long long>(plan.Stations.size()), c.count) << c.name;
        // None of these plans reaches the block limit, so a count of 0 here comes from the setting
        // itself, not from refusal.
        EXPECT_FALSE(plan.Refused) << c.name;
    }
    // "Test field calibration 8" is listed without a generator.
    const std::vector<TSchemeEntry> close = SchemesOfCategory(1);
    ASSERT_EQ(close.size(), 5u);
    EXPECT_EQ(close[4].Caption, QStringLiteral("Test field calibration 8"));
    EXPECT_EQ(close[4].State, -1);
}

TEST(ImageConfiguration, BlocksAboveTheLimitAreRefused)
{
    // 80000 / 400 = 200 bases give 201 images per strip, and 150000 / 2500 = 60 give 61 strips.
    // The limit lies between the 9849 images that pass and the 12261 that are refused.
    TImageBlockParameters p = imgCfgTestAerial();
    p.XTo = 400.0 * 200;  // 201 images per strip
    p.YTo = 2500.0 * 60;  // 61 strips: 12261 images
    const TBlockPlan plan = PlanImageBlock(SchemeAerial, p, BlockCameraOf(imgCfgTestCamera()), nullptr);
    EXPECT_TRUE(plan.Refused);
    // A refused plan still reports its count but carries no stations.
    EXPECT_EQ(plan.Count, 201LL * 61);
    EXPECT_TRUE(plan.Stations.empty());
    p.YTo = 2500.0 * 48;  // 49 strips: 9849 images
    EXPECT_FALSE(PlanImageBlock(SchemeAerial, p, BlockCameraOf(imgCfgTestCamera()), nullptr).Refused);
}

TEST(ImageConfiguration, StripsAlternateKappaAndFollowTheDirection)
{
    TImageBlockParameters p = imgCfgTestAerial();
    // YTo 5000 at 2500 spacing gives strips at 0, 2500 and 5000.
    p.YTo = 5000;  // by 2500: three strips
    TBlockPlan plan = PlanImageBlock(SchemeAerial, p, BlockCameraOf(imgCfgTestCamera()), nullptr);
    ASSERT_EQ(plan.Stations.size(), 9u);
    const double kappas[] = {0.0, 0.0, kImgCfgTestPi};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Stations are stored strip by strip, so station i of strip j sits at index 3j + i.
            const TImageStation& s = plan.Stations[size_t(3 * j + i)];
            EXPECT_NEAR(s.Kappa, kappas[j], 1e-12) << j;
            EXPECT_NEAR(s.X0, 400.0 * i, 1e-9);
            EXPECT_NEAR(s.Y0, 2500.0 * j, 1e-9);
            EXPECT_EQ(s.Z0, 5000.0);
        }
    // Turned by 90 degrees: the strip runs along -Y, kappa -a.
    p.Direction = kImgCfgTestPi / 2.0;
    plan = PlanImageBlock(SchemeAerial, p, BlockCameraOf(imgCfgTestCamera()), nullptr);
    ASSERT_EQ(plan.Stations.size(), 9u);
    EXPECT_NEAR(plan.Stations[1].X0, 0.0, 1e-9);
    EXPECT_NEAR(plan.Stations[1].Y0, -400.0, 1e-9);
    EXPECT_NEAR(plan.Stations[0].Kappa, -kImgCfgTestPi / 2.0, 1e-12);
    EXPECT_NEAR(plan.Stations[6].Kappa, kImgCfgTestPi / 2.0, 1e-12);
}

TEST(ImageConfiguration, ConvergentStationsLookAtTheOrigin)
{
    TImageBlockParameters p;
    p.HorizontalAngle = 90 * kImgCfgTestDeg;
    p.ObliqueAngle = 80 * kImgCfgTestDeg;
    const TBlockCamera camera = BlockCameraOf(imgCfgTestCamera());
    const TBlockPlan closed = PlanImageBlock(SchemeClosed, p, camera, nullptr);
    ASSERT_EQ(closed.Stations.size(), 4u);
    // The four closed stations sit 5000 from the origin at 90 degree steps, starting on +X and
    // going anticlockwise, all at height 0.
    const double expected[4][2] = {{5000, 0}, {0, 5000}, {-5000, 0}, {0, -5000}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(closed.Stations[k].X0, expected[k][0], 1e-9) << k;
        EXPECT_NEAR(closed.Stations[k].Y0, expected[k][1], 1e-9) << k;
        EXPECT_EQ(closed.Stations[k].Z0, 0.0);
    }
    std::vector<TImageStation> all = closed.Stations;
    for (int scheme : {SchemeSemiSphere, SchemeSphere})
        for (const TImageStation& s : PlanImageBlock(scheme, p, camera, nullptr).Stations)
            all.push_back(s);
    const TBlockPlan around = PlanImageBlock(SchemeAllAround, p, camera, nullptr);
    ASSERT_EQ(around.Stations.size(), 8u);
    // The first four all-around stations only step kappa by π/2. Only the last four are put into
    // the viewing check.
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(around.Stations[k].Kappa, k * kImgCfgTestPi / 2.0, 1e-12);
        all.push_back(around.Stations[k + 4]);
    }
    // Each station must look at the origin: its viewing axis equals minus its position divided by
    // its distance, to within 1e-7.
    for (const TImageStation& s : all) {
        const Vector3 axis = imgCfgTestViewingAxis(s);
        const double length = std::sqrt(s.X0 * s.X0 + s.Y0 * s.Y0 + s.Z0 * s.Z0);
        EXPECT_NEAR(axis.X, -s.X0 / length, 1e-7) << s.X0 << " " << s.Y0 << " " << s.Z0;
        EXPECT_NEAR(axis.Y, -s.Y0 / length, 1e-7) << s.X0 << " " << s.Y0 << " " << s.Z0;
        EXPECT_NEAR(axis.Z, -s.Z0 / length, 1e-7) << s.X0 << " " << s.Y0 << " " << s.Z0;
    }
}

TEST(ImageConfiguration, CreatedImagesCarryCameraOrientationAndNoise)
{
    // Resetting clears the global ProjectImages, so the image counts below start from nothing.
    ResetProgramState();
    TCameraRecord camera = imgCfgTestCamera();
    TImageBlockParameters p;
    p.BaseLength = 400;
    p.HorizontalAngle = 0.1;
    const TBlockPlan plan = PlanImageBlock(SchemeStereoModel, p, BlockCameraOf(camera), nullptr);
    // Number 1 is taken: the images get the next free numbers, and the numbers go on from 1 + 2.
    AddNewImageToProject(std::make_unique<TImageRecord>(), 1);
    int next = 0;
    std::vector<TImageRecord*> made =
        CreateBlockImages(plan, SchemeStereoModel, camera, p, {.Bitmaps = true, .FirstNumber = 1},
                          AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->ImageNumber, 2);
    EXPECT_EQ(made[1]->ImageNumber, 3);
    EXPECT_EQ(next, 3);
    // The two new images plus the one added first make 3.
    EXPECT_EQ(ProjectImages.Count(), 3);
    const ExteriorOrientation& right = made[1]->Orientation.Exterior;
    // A base of 400 puts the right image at X0 = 200, and the horizontal angle 0.1 becomes its
    // phi.
    EXPECT_EQ(right.X0, 200.0);
    EXPECT_EQ(right.Z0, 5000.0);
    EXPECT_EQ(right.Phi, 0.1);
    Matrix3x3 R;
    RotationMatrix(R, 0, 0, 0.1, 0);
    EXPECT_NEAR(right.RotationMatrix(1, 3), R(1, 3), 1e-15);
    // The image keeps the address of the caller's camera record, so the camera must outlive the
    // images made from it.
    EXPECT_EQ(made[0]->Camera, &camera);
    EXPECT_EQ(made[0]->Orientation.Interior.Ck, -100.0);
    ASSERT_TRUE(made[0]->Picture);
    EXPECT_EQ(made[0]->Picture->Width(), 1000);

    // Noise 0 leaves the stations; with noise every angle moves and the matrix follows the angles.
    p.PositionNoise = 0;
    p.AngleNoise = 0;
    // Each call continues from the previous call's next number.
    made = CreateBlockImages(plan, SchemeStereoModel, camera, p, {.Noise = true, .FirstNumber = next},
                             AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->Orientation.Exterior.X0, 200.0);
    EXPECT_FALSE(made[1]->Picture);  // bitmaps off
    // Seeding makes the noisy orientation repeatable from run to run.
    SeedProgramRandom(11);
    p.PositionNoise = 10;
    p.AngleNoise = 0.01;
    made = CreateBlockImages(plan, SchemeStereoModel, camera, p, {.Noise = true, .FirstNumber = next},
                             AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 2u);
    const ExteriorOrientation& noisy = made[1]->Orientation.Exterior;
    EXPECT_NE(noisy.X0, 200.0);
    // The bound is six times the position noise of 10.
    EXPECT_LT(std::fabs(noisy.X0 - 200.0), 60.0);
    EXPECT_NE(noisy.Kappa, 0.0);
    // The stored matrix must be rebuilt from the noisy angles, not carried over from the plan.
    RotationMatrix(R, 0, noisy.Omega, noisy.Phi, noisy.Kappa);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(noisy.RotationMatrix(i, j), R(i, j), 1e-15);
    // Bitmaps are made only for schemes 6 to 8.
    const TBlockPlan ring = PlanImageBlock(SchemeAllAround, p, BlockCameraOf(camera), nullptr);
    // The all-around plan asks for bitmaps, but its images get none.
    made = CreateBlockImages(ring, SchemeAllAround, camera, p, {.Bitmaps = true, .FirstNumber = next},
                             AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 8u);
    EXPECT_FALSE(made[0]->Picture);
    ResetProgramState();
}

// Numbered images end at 2147483647: the images that would follow it are not made, and the number
// after the last is none (0), which the caller says; nothing is numbered past it.
TEST(ImageConfiguration, ImagesAreNotNumberedPastTheLargestInteger)
{
    ResetProgramState();
    int next = 1;
    // Three images are asked from INT_MAX - 1, but only two numbers remain, so two are made and
    // next becomes 0.
    std::vector<TImageRecord*> made = CreateSingleImages(3, nullptr, INT_MAX - 1, AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->ImageNumber, INT_MAX - 1);
    EXPECT_EQ(made[1]->ImageNumber, INT_MAX);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(ProjectImages.Count(), 2);
    // Asked for a taken number with none free above it: nothing is added.
    EXPECT_EQ(AddNewImageToProject(std::make_unique<TImageRecord>(), INT_MAX), nullptr);
    EXPECT_EQ(ProjectImages.Count(), 2);

    TCameraRecord camera = imgCfgTestCamera();
    TImageBlockParameters p;
    p.BaseLength = 400;
    const TBlockPlan plan = PlanImageBlock(SchemeStereoModel, p, BlockCameraOf(camera), nullptr);
    // Clearing the project frees INT_MAX. The stereo pair then gets only one image, and next again
    // becomes 0.
    ResetProgramState();
    made = CreateBlockImages(plan, SchemeStereoModel, camera, p, {.FirstNumber = INT_MAX}, AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->ImageNumber, INT_MAX);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(ProjectImages.Count(), 1);
    ResetProgramState();
}

// Asked bitmaps that cannot be made (beyond the 300 MB limit of picture data, no pixel size) are
// counted, and the message names the size and the limit; the images themselves are made.
TEST(ImageConfiguration, BitmapsThatCannotBeMadeAreCountedAndSaid)
{
    struct Case {
        int width, height;
        int missing;
        const char* message;
    };
    const Case cases[] = {
        {1000, 1000, 0, ""},
        {20000, 20000, 2,
         "2 images created without a bitmap: a bitmap of 20000 x 20000 pixels needs more than the limit of 300 MB of "
         "picture data"},
        {0, 1000, 2, "2 images created without a bitmap: the camera Block has no sensor size in pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResetProgramState();
        TCameraRecord camera = imgCfgTestCamera();
        camera.Interior.Sx = c.width;
        camera.Interior.Sy = c.height;
        TImageBlockParameters p;
        const TBlockPlan plan = PlanImageBlock(SchemeStereoModel, p, BlockCameraOf(camera), nullptr);
        // missing starts at -1, so the expected 0 in the first case shows the count is written
        // even when nothing is missing.
        int next = 0, missing = -1;
        const std::vector<TImageRecord*> made =
            CreateBlockImages(plan, SchemeStereoModel, camera, p, {.Bitmaps = true, .FirstNumber = 1},
                              AddNewImageToProject, next, &missing);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(missing, c.missing);
        EXPECT_EQ(made[0]->Picture == nullptr, c.missing > 0);
        if (c.missing > 0)
            EXPECT_EQ(MissingBitmapsMessage(missing, camera), QString::fromLatin1(c.message));
    }
    TCameraRecord camera = imgCfgTestCamera();
    // A 1000 x 1000 camera is under the size limit and has a pixel size, so the message uses the
    // not-enough-memory wording.
    EXPECT_EQ(MissingBitmapsMessage(1, camera),
              QStringLiteral("1 image created without a bitmap: not enough memory for a bitmap of 1000 x 1000 pixels"));
    ResetProgramState();
}

// Images 1 to 5 present, two new ones asked from number 1: they get 6 and 7, and the numbers go on
// from 1 + 2 = 3, for single images and blocks alike.
TEST(ImageConfiguration, NumbersGoOnFromTheFirstPlusTheImagesMade)
{
    TCameraRecord camera = imgCfgTestCamera();
    TImageBlockParameters p;
    const TBlockPlan pair = PlanImageBlock(SchemeStereoModel, p, BlockCameraOf(camera), nullptr);
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "image block" : "single images");
        ResetProgramState();
        // Numbers 1 to 5 are taken, so the first free numbers from 1 are 6 and 7. next is 1 + 2
        // regardless of the numbers actually used.
        for (int number = 1; number <= 5; ++number)
            AddNewImageToProject(std::make_unique<TImageRecord>(), number);
        int next = 0;
        const std::vector<TImageRecord*> made =
            block ? CreateBlockImages(pair, SchemeStereoModel, camera, p, {.FirstNumber = 1}, AddNewImageToProject, next)
                  : CreateSingleImages(2, nullptr, 1, AddNewImageToProject, next);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0]->ImageNumber, 6);
        EXPECT_EQ(made[1]->ImageNumber, 7);
        EXPECT_EQ(next, 3);
    }
    ResetProgramState();
}

TEST(ImageConfiguration, SingleImagesCopyTheTemplate)
{
    ResetProgramState();
    TCameraRecord camera = imgCfgTestCamera();
    // The template takes number 5, so images asked from 5 skip to 6 and 7, and next is 5 + 2.
    TImageRecord* templ = AddNewImageToProject(std::make_unique<TImageRecord>(), 5);
    templ->Camera = &camera;
    templ->Orientation.Interior.Ck = -42.0;
    templ->Orientation.ImageToPixel[0] = 17.0;
    templ->Orientation.Exterior.X0 = 99.0;
    int next = 0;
    const std::vector<TImageRecord*> made = CreateSingleImages(2, templ, 5, AddNewImageToProject, next);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->ImageNumber, 6);
    EXPECT_EQ(made[1]->ImageNumber, 7);
    EXPECT_EQ(next, 7);  // the first number plus the images made
    EXPECT_EQ(made[1]->Camera, &camera);
    EXPECT_EQ(made[1]->Orientation.Interior.Ck, -42.0);
    EXPECT_EQ(made[1]->Orientation.ImageToPixel[0], 17.0);
    EXPECT_EQ(made[1]->Orientation.Exterior.X0, 0.0);  // the exterior orientation is not copied
    // With no template, the new image has no camera.
    const std::vector<TImageRecord*> plain = CreateSingleImages(1, nullptr, 1, AddNewImageToProject, next);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->Camera, nullptr);
    ResetProgramState();
}

TEST(ImageConfiguration, ASecondPreviewReplacesTheFirst)
{
    ResetProgramState();
    TCameraRecord camera = imgCfgTestCamera();
    TImageRecord* kept = AddNewImageToProject(std::make_unique<TImageRecord>(), 1);
    TImageBlockParameters p;
    p.HorizontalAngle = 120 * kImgCfgTestDeg;
    int next = 0;
    const TBlockPlan ring = PlanImageBlock(SchemeClosed, p, BlockCameraOf(camera), nullptr);
    // Three stations at 120 degrees are numbered 2 to 4 next to the kept image 1, and marked as
    // preview.
    MarkPreviewImages(CreateBlockImages(ring, SchemeClosed, camera, p, {.FirstNumber = 2}, AddNewImageToProject, next));
    EXPECT_EQ(ProjectImages.Count(), 4);
    // The next preview first removes the earlier one.
    EXPECT_EQ(DeletePreviewImages(), 3);
    p.HorizontalAngle = 90 * kImgCfgTestDeg;
    MarkPreviewImages(CreateBlockImages(PlanImageBlock(SchemeClosed, p, BlockCameraOf(camera), nullptr), SchemeClosed,
                                        camera, p, {.FirstNumber = 2}, AddNewImageToProject, next));
    EXPECT_EQ(ProjectImages.Count(), 5);
    // Image 5 is the fourth station of the 90 degree ring, at (0, -5000).
    EXPECT_NEAR(GetImageRecord(ProjectImages, 5)->Orientation.Exterior.Y0, -5000.0, 1e-9);
    // Closing removes them; the project's own image stays.
    EXPECT_EQ(DeletePreviewImages(), 4);
    ASSERT_EQ(ProjectImages.Count(), 1);
    EXPECT_EQ(ProjectImages.Object(0), kept);
    // With no preview left, nothing is removed and the kept image stays first.
    EXPECT_EQ(DeletePreviewImages(), 0);
    ResetProgramState();
}
