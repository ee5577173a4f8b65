/*
 * Unit tests of RectifyImages and its neighbours on small synthetic sources whose plane points map
 * to pixels by a plain shift, so each expected colour can be worked out by hand. ShiftedImage
 * builds such sources. PlaneRun builds a run where target pixel (column, row) is plane point (u,
 * v) with nearest-neighbour sampling. Images keeps the sources alive and hands out the growing
 * pointer list. The tests cover mosaic combinations, windows and mirroring, failing preconditions,
 * a plane behind the camera and progress reporting. They also cover ComputeTransformedImageExtent,
 * RectifySingleImage with global settings, and palette pictures through four products.
 */
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "DistortionFree.h"
#include "FakeServices.h"
#include "ImageRecord.h"
#include "ImageToImage.h"
#include "ImageTransformation.h"
#include "Orientation.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "Settings.h"
#include "Transform2D.h"

#include <QRect>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

TColor Rgb(int r, int g, int b) { return ComposeColor(r, g, b); }

const TColor kFill = Rgb(7, 8, 9);
// Differs from kFill, so a pixel never written can be told from one given the background fill.
const TColor kUntouched = Rgb(1, 2, 3);  // what a target holds before a run

using ColourAt = std::function<TColor(int x, int y)>;

// A source whose image coordinates are its pixel positions and whose plane transformation shifts:
// plane point (u, v) shows pixel (u + du, v + dv).
std::unique_ptr<TImageRecord> ShiftedImage(int width, int height, double du, double dv, const ColourAt& colour,
                                           TmcmImageFormat format = IF_RGB24) {
    auto image = std::make_unique<TImageRecord>();
    image->Picture = std::make_unique<TmcmImage>(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->Picture->SetPixel(x, y, colour(x, y));
    InteriorOrientation& io = image->Orientation.Interior;
    io.FormatXmin = 0;
    io.FormatXmax = width - 1;
    io.FormatYmin = 0;
    io.FormatYmax = height - 1;
    io.Sx = width;
    io.Sy = height;
    // Image coordinates and pixel positions coincide, and the format spans 0 to width - 1 in both
    // axes.
    InitTransform2D(image->Orientation.ImageToPixel, 1, 1);
    // The projective block's terms follow the pattern shown in the extent test below: u' = du + 1
    // u + 0 v, v' = dv + 0 u + 1 v.
    SetTransform2D(image->Orientation.Exterior.ProjectivePar, du, 1, 0, dv, 0, 1, 0, 0);
    return image;
}

std::unique_ptr<TImageRecord> Uniform(TColor colour, int width = 8, int height = 6, double du = 0) {
    // A du of 100 on an 8-wide picture puts every plane point outside it.
    return ShiftedImage(width, height, du, 0, [colour](int, int) { return colour; });
}

std::unique_ptr<TImageRecord> Target(int width = 8, int height = 6, TmcmImageFormat format = IF_RGB24) {
    auto target = std::make_unique<TImageRecord>();
    target->Picture = std::make_unique<TmcmImage>(width, height, format);
    target->Picture->Fill(kUntouched);
    return target;
}

// Plane points are target pixels: u = column, v = row, nearest neighbour.
RectificationParameters PlaneRun(const std::vector<TImageRecord*>& images, TImageRecord* target) {
    RectificationParameters p;
    p.Images = images;
    p.Target = target;
    // Without a target the area defaults to 8 x 6, so the null-target check below still gets valid
    // parameters.
    const int w = target && target->Picture ? target->Picture->Width() : 8;
    const int h = target && target->Picture ? target->Picture->Height() : 6;
    p.Area.SpacingX = p.Area.SpacingY = 1.0;
    p.Area.MinX = p.Area.MinY = p.Area.MinZ = 0.0;
    // The maximum is the last pixel centre, w - 1, as spacing is 1 and the minimum is 0.
    p.Area.MaxX = w - 1;
    p.Area.MaxY = h - 1;
    p.Area.PixelWidth = w;
    p.Area.PixelHeight = h;
    p.Resampling = 0;
    p.FillColor = kFill;
    p.Window = QRect(0, 0, w, h);
    p.Options.RectificationMethod = rmProjective;
    return p;
}

bool AllPixels(const TmcmImage& picture, TColor colour) {
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.Pixel(x, y) != colour) return false;
    return true;
}

struct Images {
    std::vector<std::unique_ptr<TImageRecord>> owned;
    // Returns every stored source in insertion order, so a run built from the last Add sees all
    // earlier sources too.
    std::vector<TImageRecord*> Add(std::unique_ptr<TImageRecord> image) {
        owned.push_back(std::move(image));
        std::vector<TImageRecord*> all;
        for (const auto& i : owned) all.push_back(i.get());
        return all;
    }
};

struct EdgeCase {
    const char* name;
    // Builds the run (sources into the store), runs it and checks the target.
    std::function<void(Images&, TImageRecord&)> run;
};

void Mosaic(RectificationParameters& p, int combination) {
    // Mode 1 is the mosaic; runs left at the default take the single-image path, as the
    // single-image case below shows.
    p.Options.RectificationMode = 1;
    p.Combination = std::uint8_t(combination);
}

}  // namespace

TEST(Rectification, CombinationAndSamplingEdgeCases) {
    const std::vector<EdgeCase> cases{
        {"no image covers the area: every pixel is the fill colour",
         [](Images& s, TImageRecord& t) {
             auto p = PlaneRun(s.Add(Uniform(Rgb(50, 50, 50), 8, 6, 100.0)), &t);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_TRUE(AllPixels(*t.Picture, kFill));
             Mosaic(p, ccMean);
             // Refilled so the second run must write the fill itself rather than leave the first
             // run's pixels.
             t.Picture->Fill(kUntouched);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_TRUE(AllPixels(*t.Picture, kFill));
         }},
        {"Mean of red 100 and 201 gives 150",
         [](Images& s, TImageRecord& t) {
             s.Add(Uniform(Rgb(100, 10, 20)));
             auto p = PlaneRun(s.Add(Uniform(Rgb(201, 30, 41))), &t);
             Mosaic(p, ccMean);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             // (100 + 201) / 2 = 150.5 and (20 + 41) / 2 = 30.5 both give the lower value; green
             // is (10 + 30) / 2 = 20.
             EXPECT_TRUE(AllPixels(*t.Picture, Rgb(150, 20, 30)));
         }},
        {"Median, Maximum, Minimum and Mean of three images work channel by channel",
         [](Images& s, TImageRecord& t) {
             s.Add(Uniform(Rgb(10, 200, 30)));
             s.Add(Uniform(Rgb(20, 100, 90)));
             auto p = PlaneRun(s.Add(Uniform(Rgb(90, 150, 60))), &t);
             // Sorted per channel, red 10, 20, 90 gives median 20 and mean 40; green 100, 150, 200
             // gives 150; blue 30, 60, 90 gives 60.
             const std::pair<int, TColor> expected[] = {{ccMedian, Rgb(20, 150, 60)},
                                                        {ccMaximum, Rgb(90, 200, 90)},
                                                        {ccMinimum, Rgb(10, 100, 30)},
                                                        {ccMean, Rgb(40, 150, 60)}};
             for (const auto& [combination, colour] : expected) {
                 Mosaic(p, combination);
                 ASSERT_EQ(RectifyImages(p, nullptr), 0);
                 EXPECT_TRUE(AllPixels(*t.Picture, colour)) << "combination " << combination;
             }
         }},
        {"Median of one image is its colour, of two the brighter channels",
         [](Images& s, TImageRecord& t) {
             auto p = PlaneRun(s.Add(Uniform(Rgb(100, 60, 200))), &t);
             Mosaic(p, ccMedian);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_TRUE(AllPixels(*t.Picture, Rgb(100, 60, 200)));
             p = PlaneRun(s.Add(Uniform(Rgb(201, 50, 10))), &t);
             Mosaic(p, ccMedian);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             // Two values give the upper one per channel: red max(100, 201), green max(60, 50),
             // blue max(200, 10).
             EXPECT_TRUE(AllPixels(*t.Picture, Rgb(201, 60, 200)));
         }},
        {"Minimum of one image is its colour (channels start at 255)",
         [](Images& s, TImageRecord& t) {
             // 254 in green shows the start value of 255 is not returned when one image is
             // narrower.
             auto p = PlaneRun(s.Add(Uniform(Rgb(100, 254, 3))), &t);
             Mosaic(p, ccMinimum);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_TRUE(AllPixels(*t.Picture, Rgb(100, 254, 3)));
         }},
        {"single-image mode: the first covering image supplies the pixel whatever the combination",
         [](Images& s, TImageRecord& t) {
             s.Add(Uniform(Rgb(10, 10, 10), 4, 6));  // covers columns 0..3 only
             s.Add(Uniform(Rgb(20, 20, 20)));
             auto p = PlaneRun(s.Add(Uniform(Rgb(30, 30, 30))), &t);
             for (int combination : {ccMean, ccMaximum, ccMedian}) {
                 // Combination changes but the mode stays single-image, so the first covering
                 // image wins: columns 0 to 3 from the 4-wide source, the rest from the second.
                 p.Combination = std::uint8_t(combination);
                 ASSERT_EQ(RectifyImages(p, nullptr), 0);
                 for (int x = 0; x < 8; ++x)
                     EXPECT_EQ(t.Picture->Pixel(x, 2), x < 4 ? Rgb(10, 10, 10) : Rgb(20, 20, 20)) << x;
             }
             Mosaic(p, ccFirstImage);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_EQ(t.Picture->Pixel(3, 5), Rgb(10, 10, 10));
             EXPECT_EQ(t.Picture->Pixel(4, 5), Rgb(20, 20, 20));
         }},
        {"Best angle takes the image in which the point lies nearest the principal point",
         [](Images& s, TImageRecord& t) {
             s.Add(Uniform(Rgb(10, 0, 0)));  // principal point at (0, 0)
             auto p = PlaneRun(s.Add(Uniform(Rgb(20, 0, 0))), &t);
             // Set after p is built; p holds pointers, so the run still sees the new principal
             // point.
             s.owned[1]->Orientation.Interior.Xh = 6;
             s.owned[1]->Orientation.Interior.Yh = 4;
             Mosaic(p, ccBestAngle);
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_EQ(t.Picture->Pixel(0, 0), Rgb(10, 0, 0));
             EXPECT_EQ(t.Picture->Pixel(7, 5), Rgb(20, 0, 0));
             // Pixel (3, 2) lies sqrt(9 + 4) from both (0, 0) and (6, 4), and the tie goes to the
             // earlier image.
             EXPECT_EQ(t.Picture->Pixel(3, 2), Rgb(10, 0, 0));  // sqrt(13) from both: the earlier image
             // (6, 1) is sqrt(37) from (0, 0) but 3 from (6, 4).
             EXPECT_EQ(t.Picture->Pixel(6, 1), Rgb(20, 0, 0));
         }},
        {"Window (0, 0, width - 1, height - 1) computes the last column and row",
         [](Images& s, TImageRecord& t) {
             auto p = PlaneRun(s.Add(ShiftedImage(8, 6, 0, 0, [](int x, int y) { return Rgb(x * 30, y * 40, 5); })),
                               &t);
             // Qt's QRect(0, 0, 8, 6) ends inclusively at (7, 5), so this is the whole target.
             ASSERT_EQ(p.Window, QRect(QPoint(0, 0), QPoint(7, 5)));
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             for (int y = 0; y < 6; ++y)
                 for (int x = 0; x < 8; ++x) EXPECT_EQ(t.Picture->Pixel(x, y), Rgb(x * 30, y * 40, 5)) << x << "," << y;
         }},
        {"a window of part of the target samples from the area's minimum at its corner",
         [](Images& s, TImageRecord& t) {
             auto p = PlaneRun(s.Add(ShiftedImage(8, 6, 0, 0, [](int x, int y) { return Rgb(x * 30, y * 40, 5); })),
                               &t);
             p.Window = QRect(QPoint(2, 1), QPoint(4, 3));
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             for (int y = 0; y < 6; ++y)
                 for (int x = 0; x < 8; ++x) {
                     const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
                     // The window's top-left pixel shows the area minimum, so pixel (x, y) inside
                     // shows source pixel (x - 2, y - 1). Pixels outside the window get the fill,
                     // not kUntouched, so the whole target is filled first.
                     EXPECT_EQ(t.Picture->Pixel(x, y), inside ? Rgb((x - 2) * 30, (y - 1) * 40, 5) : kFill);
                 }
         }},
        {"MirrorRows writes the row of minimum v last, MirrorColumns the column of minimum u",
         [](Images& s, TImageRecord& t) {
             auto p = PlaneRun(s.Add(ShiftedImage(8, 6, 0, 0, [](int x, int y) { return Rgb(x * 30, y * 40, 5); })),
                               &t);
             p.MirrorRows = true;
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             // With rows mirrored, target row 5 shows v = 0 (green 0) and row 0 shows v = 5 (green
             // 200).
             EXPECT_EQ(t.Picture->Pixel(3, 5), Rgb(90, 0, 5));
             EXPECT_EQ(t.Picture->Pixel(3, 0), Rgb(90, 200, 5));
             p.MirrorRows = false;
             p.MirrorColumns = true;
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             // With columns mirrored, target column 7 shows u = 0 (red 0) and column 0 shows u = 7
             // (red 210).
             EXPECT_EQ(t.Picture->Pixel(7, 1), Rgb(0, 40, 5));
             EXPECT_EQ(t.Picture->Pixel(0, 1), Rgb(210, 40, 5));
         }},
        {"a window larger than the target writes only the target's pixels",
         [](Images& s, TImageRecord& t) {
             // A 40 x 30 source covers the enlarged area, so every target pixel can be checked
             // against one colour.
             auto p = PlaneRun(s.Add(Uniform(Rgb(60, 61, 62), 40, 30)), &t);
             p.Area.MaxX = 39;
             p.Area.MaxY = 29;
             p.Window = QRect(QPoint(-3, -2), QPoint(39, 29));
             p.MirrorRows = true;
             ASSERT_EQ(RectifyImages(p, nullptr), 0);
             EXPECT_TRUE(AllPixels(*t.Picture, Rgb(60, 61, 62)));
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Images sources;
        const auto target = Target();
        c.run(sources, *target);
    }
}

TEST(Rectification, GreyTargetReceivesTheRedByte) {
    const auto source = Uniform(Rgb(90, 10, 20));
    const auto target = Target(8, 6, IF_GREY8);
    const auto p = PlaneRun({source.get()}, target.get());
    // A grey target takes the red byte, 90, not a luminance of the three channels.
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(target->Picture->ScanLine(y)[x], 90);
}

TEST(Rectification, FailedPreconditionsAndMissingMethodsWriteNothing) {
    const auto source = Uniform(Rgb(90, 10, 20));
    struct Case {
        const char* name;
        std::function<void(RectificationParameters&)> change;
        int status;
        TColor left;  // what the target then holds
    };
    // Earlier failures return before the background fill and leave kUntouched; the resolution,
    // size and plane checks come after it and leave kFill. Modified stays false in every case.
    const std::vector<Case> cases{
        {"no images", [](RectificationParameters& p) { p.Images.clear(); }, -1, kUntouched},
        {"a height grid method without a grid",
         [](RectificationParameters& p) { p.Options.RectificationMethod = rmOrthophotoDTM; }, -1, kUntouched},
        {"a mesh method without a mesh",
         [](RectificationParameters& p) { p.Options.RectificationMethod = rmOrthophotoTIN; }, -1, kUntouched},
        {"bilinear has no mapping", [](RectificationParameters& p) { p.Options.RectificationMethod = rmBilinear; },
         kRectificationMethodNotAvailable, kUntouched},
        {"a code beyond the table", [](RectificationParameters& p) { p.Options.RectificationMethod = 8; },
         kRectificationMethodNotAvailable, kUntouched},
        {"resolution zero (after the background fill)", [](RectificationParameters& p) { p.Area.SpacingX = 0; }, -1,
         kFill},
        {"resolution not a number", [](RectificationParameters& p) { p.Area.SpacingY = std::nan(""); }, -1, kFill},
        {"no pixel width", [](RectificationParameters& p) { p.Area.PixelWidth = 0; }, -1, kFill},
        {"negative pixel height", [](RectificationParameters& p) { p.Area.PixelHeight = -3; }, -1, kFill},
        {"plane 3 without a fitted plane",
         [](RectificationParameters& p) {
             p.Options.RectificationMethod = rmExteriorOrientation;
             p.Options.CoordinatePlane = 3;
         },
         -1, kFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = Target();
        auto p = PlaneRun({source.get()}, target.get());
        c.change(p);
        EXPECT_EQ(RectifyImages(p, nullptr), c.status);
        EXPECT_TRUE(AllPixels(*target->Picture, c.left));
        EXPECT_FALSE(target->Modified);
    }
    // A null target and a target record without a picture both fail with -1.
    RectificationParameters p = PlaneRun({source.get()}, nullptr);
    EXPECT_EQ(RectifyImages(p, nullptr), -1);
    TImageRecord noPicture;
    p.Target = &noPicture;
    EXPECT_EQ(RectifyImages(p, nullptr), -1);
}

// A camera at (0, 0, 1) looking straight down: a plane above it lies behind the camera, where the
// collinearity equations give a mirrored position inside the format.
TEST(Rectification, PlaneBehindTheCameraIsNotCovered) {
    auto camera = std::make_unique<TImageRecord>();
    camera->Picture = std::make_unique<TmcmImage>(80, 60, IF_RGB24);
    camera->Picture->Fill(Rgb(40, 50, 60));
    InteriorOrientation& io = camera->Orientation.Interior;
    // The format is 8 x 6 with 80 x 60 pixels of 0.1, matching the SetImageToPixelTransform call.
    io.Ck = -10;
    io.FormatXmin = -4;
    io.FormatXmax = 4;
    io.FormatYmin = -3;
    io.FormatYmax = 3;
    io.Sx = 80;
    io.Sy = 60;
    SetImageToPixelTransform(80, 60, camera->Orientation.ImageToPixel, 0.1, 0.1);
    InitExteriorOrientation(camera->Orientation.Exterior);
    camera->Orientation.Exterior.Z0 = 1.0;
    camera->Orientation.Exterior.CoordSystem = 2;

    const auto target = Target(31, 31);
    auto p = PlaneRun({camera.get()}, target.get());
    p.Options.RectificationMethod = rmExteriorOrientation;
    p.Area.SpacingX = p.Area.SpacingY = 0.01;
    p.Area.MinX = p.Area.MinY = -0.15;
    p.Area.MaxX = p.Area.MaxY = 0.15 + 1e-9;
    p.Area.MinZ = 0.0;  // below the camera: seen
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    // Every target pixel is covered and shows the uniform source colour.
    EXPECT_TRUE(AllPixels(*target->Picture, Rgb(40, 50, 60)));
    p.Area.MinZ = 2.0;  // above it
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    // Covered by no image, every pixel takes the fill.
    EXPECT_TRUE(AllPixels(*target->Picture, kFill));
}

namespace {

// Records the progress positions and the threads that set them.
class ProgressRecorder : public TevoServices {
public:
    // A lock is held because with several threads the call could come from any of them; the
    // recorded ids let the test check that it does not.
    void SetProgressPosition(int position) override {
        std::lock_guard<std::mutex> lock(mutex);
        positions.push_back(position);
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<int> positions;
    std::vector<std::thread::id> threads;
};

}  // namespace

TEST(Rectification, ProgressEveryFiftyRowsFromTheCallingThread) {
    const auto source = Uniform(Rgb(1, 1, 1), 40, 400);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SetRectificationThreads(threads);
        const auto target = Target(40, 400);
        const auto p = PlaneRun({source.get()}, target.get());
        ProgressRecorder progress;
        ASSERT_EQ(RectifyImages(p, &progress), 0);
        if (threads == 1) {
            // Rows 50, 100, ..., 400 of 400 give 12.5, 25, 37.5, ... 100; the halves become 12,
            // 38, 62 and 88.
            EXPECT_EQ(progress.positions, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
        } else {
            ASSERT_FALSE(progress.positions.empty());
            // With four threads only the order and the upper bound are fixed.
            for (size_t k = 1; k < progress.positions.size(); ++k)
                EXPECT_LT(progress.positions[k - 1], progress.positions[k]);
            EXPECT_LE(progress.positions.back(), 100);
        }
        for (const std::thread::id& id : progress.threads) EXPECT_EQ(id, std::this_thread::get_id());
        EXPECT_TRUE(AllPixels(*target->Picture, Rgb(1, 1, 1)));
    }
    ResetRectificationThreads();
    // After the reset the thread count reads back as 0.
    EXPECT_EQ(RectificationThreads(), 0);
}

// The bar counts rows against the area's pixel height, not the target's: a target of 100 rows for an
// area of 200 ends half way.
TEST(Rectification, ProgressScaledByTheAreaPixelHeight) {
    const auto source = Uniform(Rgb(1, 1, 1), 40, 100);
    SetRectificationThreads(1);
    const auto target = Target(40, 100);
    auto p = PlaneRun({source.get()}, target.get());
    p.Area.PixelHeight = 200;
    ProgressRecorder progress;
    ASSERT_EQ(RectifyImages(p, &progress), 0);
    // 50 and 100 rows of 200 give 25 and 50, and no further position is reported.
    EXPECT_EQ(progress.positions, (std::vector<int>{25, 50}));
    ResetRectificationThreads();
}

// ---- ComputeTransformedImageExtent --------------------------------------------------------------

namespace {

std::unique_ptr<TImageRecord> ExtentImage(int width, int height) {
    auto image = std::make_unique<TImageRecord>();
    image->Picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    // Pixels of 0.125 mm, so 40 x 30 pixels span 5 x 3.75 mm.
    SetImageToPixelTransform(width, height, image->Orientation.ImageToPixel, 0.125, 0.125);
    return image;
}

class RectificationSettings : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

}  // namespace

TEST_F(RectificationSettings, TransformedExtentOfBorderPoints) {
    const auto image = ExtentImage(40, 30);
    TransParameterSet identity{};
    SetTransform2D(identity, 0, 1, 0, 0, 0, 1, 0, 0);
    TransParameterSet scaled{};  // pixel x -> 2 x + 5, y -> 2 y - 3
    SetTransform2D(scaled, 5, 2, 0, -3, 0, 2, 0, 0);

    struct Case {
        const char* name;
        std::uint16_t flags;
        double xh, yh;
        const TransParameterSet* transform;
        QRect expected;
    };
    const Case cases[] = {
        {"identity without distortion terms", 0, 0.625, 0.25, &identity, QRect(QPoint(0, 0), QPoint(40, 30))},
        // Left and top truncated (-2.5, 1.5), right and bottom rounded half to even (17.5, 16.5).
        {"inverse of a scaling", 0, 0, 0, &scaled, QRect(QPoint(-2, 1), QPoint(18, 16))},
        // Removing the principal point (0.625, 0.25) mm moves the picture 5 pixels left and 2 down.
        {"principal point removed", DistortionPrincipalPoint, 0.625, 0.25, &identity,
         QRect(QPoint(-5, 2), QPoint(35, 32))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extent reads the distortion flags from the global LayoutSettings.
        LayoutSettings.ImageCorrections = c.flags;
        image->Orientation.Interior.Xh = c.xh;
        image->Orientation.Interior.Yh = c.yh;
        // A non-empty start rectangle shows each case overwrites it.
        QRect rect(1, 2, 3, 4);
        ComputeTransformedImageExtent(image.get(), *c.transform, rect);
        EXPECT_EQ(rect, c.expected);
    }

    QRect unchanged(1, 2, 3, 4);
    // A null image or one without a picture leaves the rectangle as it was.
    ComputeTransformedImageExtent(nullptr, identity, unchanged);
    TImageRecord noPicture;
    ComputeTransformedImageExtent(&noPicture, identity, unchanged);
    EXPECT_EQ(unchanged, QRect(1, 2, 3, 4));
}

// ---- RectifySingleImage -------------------------------------------------------------------------

TEST_F(RectificationSettings, SingleImageWritesEveryPixelWithTheGlobalSettings) {
    // FakeServices records progress positions and visibility for the checks below.
    FakeServices services;
    LayoutSettings.BackgroundColor = kFill;
    FunctionSettings.ResamplingType = 0;
    FunctionSettings.RectificationOptions.RectificationMethod = rmProjective;
    // Source pixel (x, y) shows colour (10 x, 20 y); the plane is shifted by two columns.
    const auto source = ShiftedImage(8, 6, 2, 0, [](int x, int y) { return Rgb(10 * x, 20 * y, 1); });
    PointListSettings area;
    area.MinX = area.MinY = 0;
    area.MaxX = 8;
    // Area 0 to 8 by 0 to 6 with the target's 8 x 6 pixels.
    area.MaxY = 6;

    struct Case {
        const char* name;
        bool mirrorColumns, mirrorRows;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"mirrored columns", true, false},
                          Case{"mirrored rows", false, true}}) {
        SCOPED_TRACE(c.name);
        FunctionSettings.MirrorColumns = c.mirrorColumns;
        FunctionSettings.MirrorRows = c.mirrorRows;
        const auto target = Target();  // identity first block: pixel (j, i) is plane point (j, i)
        services.progressPositions.clear();
        ASSERT_EQ(RectifySingleImage(source.get(), target.get(), area, nullptr, nullptr, nullptr, &services), 0);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 8; ++j) {
                const int x = c.mirrorColumns ? 7 - j : j, y = c.mirrorRows ? 5 - i : i;
                // The shift of 2 makes target column j show source column j + 2, so columns 6 and
                // 7 find no source pixel and take the fill.
                EXPECT_EQ(target->Picture->Pixel(x, y), j + 2 <= 7 ? Rgb(10 * (j + 2), 20 * i, 1) : kFill)
                    << j << "," << i;
            }
        EXPECT_TRUE(target->Modified);
        // A single 0 is the only progress position recorded, and the bar ends hidden.
        EXPECT_EQ(services.progressPositions, std::vector<int>{0});
        EXPECT_FALSE(services.progressVisible);
    }

    const auto target = Target();
    FunctionSettings.RectificationOptions.RectificationMethod = rmBilinear;
    EXPECT_EQ(RectifySingleImage(source.get(), target.get(), area, nullptr, nullptr, nullptr, nullptr),
              kRectificationMethodNotAvailable);
    FunctionSettings.RectificationOptions.RectificationMethod = rmOrthophotoDTM;
    EXPECT_EQ(RectifySingleImage(source.get(), target.get(), area, nullptr, nullptr, nullptr, nullptr), -1);
    FunctionSettings.RectificationOptions.RectificationMethod = rmOrthophotoTIN;
    EXPECT_EQ(RectifySingleImage(source.get(), target.get(), area, nullptr, nullptr, nullptr, nullptr), -1);
    FunctionSettings.RectificationOptions.RectificationMethod = rmProjective;
    EXPECT_EQ(RectifySingleImage(nullptr, target.get(), area, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(RectifySingleImage(source.get(), nullptr, area, nullptr, nullptr, nullptr, nullptr), -1);
    // The four calls above fail before any pixel is written.
    EXPECT_TRUE(AllPixels(*target->Picture, kUntouched));
    area.MaxX = area.MinX;  // no width: after the background fill
    EXPECT_EQ(RectifySingleImage(source.get(), target.get(), area, nullptr, nullptr, nullptr, nullptr), -1);
    // The empty-width area fails only after the background fill has been written.
    EXPECT_TRUE(AllPixels(*target->Picture, kFill));
}

// ---- Palette pictures in every product ----------------------------------------------------------

// A palette picture of 32 x 24 pixels in blocks of 8 x 8, each block its own (not grey) palette entry;
// the fill colour is an entry too. Image coordinates are pixel positions.
namespace {
std::unique_ptr<TImageRecord> PaletteImage() {
    std::vector<std::uint32_t> palette(256, Rgb(255, 255, 255));
    // Twelve entries for the 4 x 3 blocks; the rest stay white.
    for (int k = 0; k < 12; ++k) palette[size_t(k)] = Rgb(20 * k + 15, 220 - 17 * k, (61 * k + 40) % 256);
    // Entry 12 is the fill colour, so background pixels also map to a palette index.
    palette[12] = kFill;
    auto image = ShiftedImage(32, 24, 0, 0, [](int, int) { return TColor(0); }, IF_PAL8);
    image->Picture->SetPalette(palette);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) image->Picture->ScanLine(y)[x] = std::uint8_t(x / 8 + 4 * (y / 8));
    return image;
}
}  // namespace

TEST_F(RectificationSettings, PalettePictureKeepsItsColoursInEveryProduct) {
    LayoutSettings.BackgroundColor = kFill;
    LayoutSettings.ImageCorrections = 0;
    FunctionSettings.ResamplingType = 1;
    const auto source = PaletteImage();
    struct Case {
        const char* name;
        // The product of the source, its pixel (x, y) made from the source's pixel (x, y).
        std::function<std::unique_ptr<TmcmImage>(TImageRecord&)> make;
    };
    const Case cases[] = {
        {"rectification",
         [](TImageRecord& image) {
             TImageRecord target;
             target.Picture = std::make_unique<TmcmImage>(32, 24, IF_PAL8);
             target.Picture->SetPalette(image.Picture->Palette());
             auto p = PlaneRun({&image}, &target);
             p.Resampling = 1;
             EXPECT_EQ(RectifyImages(p, nullptr), 0);
             return std::move(target.Picture);
         }},
        {"image transformation",
         [](TImageRecord& image) {
             ImageTransState state;
             PrepareImageTrans(state, image);
             ImageTransArea area;
             EXPECT_TRUE(ComputeImageTransArea(image, state, area));
             int status = -5;
             auto record = CreateTransformedRecord(image, image, area, state, nullptr, nullptr, status);
             EXPECT_EQ(status, 0);
             return record ? std::move(record->Picture) : nullptr;
         }},
        {"image to image",
         [](TImageRecord& image) {
             const ImageToImageArea area{0, 0, 32, 24, 1, 1, 32, 24};
             int status = -5;
             auto record = CreateImageToImageRecord(image, image, ImageToImageFit{}, area, rmProjective, 1, true,
                                                    false, nullptr, nullptr, status);
             EXPECT_EQ(status, 0);
             return record ? std::move(record->Picture) : nullptr;
         }},
        {"distortion-free",
         [](TImageRecord& image) {
             // Rows run from the maximum y down: with y up the rows keep their order.
             TImageRecord upward;
             upward.Orientation = image.Orientation;
             // A negative y scale flips the pixel rows, so the distortion-free area runs from y =
             // -23 to 0.
             SetTransform2D(upward.Orientation.ImageToPixel, 0, 1, 0, 0, 0, -1, 0, 0);
             upward.Picture = CloneImage(image.Picture.get());
             const DistFreeArea area{0, -23, 32, 0, 1, 1, 32, 24};
             TImageRecord target;
             EXPECT_EQ(RenderDistortionFreeImage(&upward, &target, area, false, nullptr), 0);
             return std::move(target.Picture);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TmcmImage> result = c.make(*source);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->ImageFormat(), IF_PAL8);
        EXPECT_EQ(result->Palette(), source->Picture->Palette());
        // Checked only at block centres, 4 pixels from every block edge, so bilinear resampling
        // there must return the block's own entry.
        for (int y = 4; y < 24; y += 8)
            for (int x = 4; x < 32; x += 8)
                EXPECT_EQ(result->Pixel(x, y), source->Picture->Pixel(x, y)) << x << "," << y;
    }
}
