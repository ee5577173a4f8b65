/*
 * Tests for RunImagePipeline, which runs a list of image steps up to a given index on a picture
 * and returns a status, the index of the failing step and a new image. The helpers build a
 * fixed-seed random picture and three kinds of step: a lookup-table negative, a filter chosen by
 * method number and a colour-mode change. The tests check the order of the steps and the progress
 * reports, and that the first failing step stops the run with no image and leaves the input's
 * bytes as they were. They also check that an area of interest limits the steps to its rectangle,
 * and that a light fall-off step takes its interior orientation from the options' camera data.
 */
#include <gtest/gtest.h>

#include "ImagePipeline.h"
#include "PixelAccess.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <cstring>
#include <random>

namespace {

// The fixed seed 11 gives the same bytes for the same size and format on every call, so results
// repeat. Each scan line is filled only up to width times bytes per pixel.
TmcmImage pipelinePicture(int w, int h, TmcmImageFormat f)
{
    TmcmImage image(w, h, f);
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * image.BytesPerPixel(); ++i)
            image.ScanLine(y)[i] = std::uint8_t(rng() & 255);
    return image;
}

// Method 1 on intensity builds the table these tests treat as a negative: each byte v becomes 255
// - v, as RunsTheStepsInOrder checks after running only the first step.
TImageStepItem pipelineNegative()
{
    TFuncLookupTable s;
    BuildLookupTable(s, lcIntensity, 1);
    s.Name = QStringLiteral("Negative");
    return {StepCaption(s), s};
}

// Method 9 needs a structuring element, method 8 fails on colour and effect 5 is refused, as
// StopsAtTheFirstFailingStep expects.
TImageStepItem pipelineFilter(int method, int effect = 0)
{
    TFuncFilter s;
    s.FilterMethod = std::uint8_t(method);
    s.FilterEffect = effect;
    s.Name = QStringLiteral("f");
    return {StepCaption(s), s};
}

// The step has no name. On RGB24 input, mode 4 gives a grey picture holding byte 2 of each pixel,
// and mode 3 is refused.
TImageStepItem pipelineColor(int mode)
{
    TFuncColorMode s;
    s.ColorMode = std::uint8_t(mode);
    return {StepCaption(s), s};
}

}  // namespace

TEST(ImagePipeline, RunsTheStepsInOrder)
{
    const TmcmImage in = pipelinePicture(13, 9, IF_RGB24);
    TImageStepList steps = {pipelineNegative(), pipelineColor(4), pipelineNegative()};
    std::vector<int> progress;
    TImagePipelineOptions options;
    options.Progress = [&](int p) { progress.push_back(p); };
    // Index 2 runs all three steps, and the callback's last report is 100.
    const TImagePipelineResult r = RunImagePipeline(steps, in, 2, options);
    ASSERT_EQ(r.Status, 0);
    ASSERT_TRUE(r.Image);
    EXPECT_EQ(r.Image->ImageFormat(), IF_GREY8);
    // Negative, red channel, negative again: the red byte.
    EXPECT_EQ(r.Image->ScanLine(4)[6], in.ScanLine(4)[3 * 6 + 2]);
    EXPECT_EQ(progress.back(), 100);
    // Up to a step only.
    const TImagePipelineResult first = RunImagePipeline(steps, in, 0);
    ASSERT_EQ(first.Status, 0);
    // With index 0 only the first negative runs, so byte 0 is 255 minus the input's byte.
    EXPECT_EQ(first.Image->ScanLine(0)[0], 255 - in.ScanLine(0)[0]);
    // An index beyond the list runs nothing.
    EXPECT_FALSE(RunImagePipeline(steps, in, 3).Image);
}

TEST(ImagePipeline, StopsAtTheFirstFailingStep)
{
    const TmcmImage in = pipelinePicture(10, 8, IF_RGB24);
    TmcmImage before;
    // The input's bytes as they stood before the failing runs, compared with memcmp after them.
    before.Assign(in);
    struct Case {
        const char* what;
        TImageStepList steps;
        int failed;
        int status;
    };
    // Each case gives the index of the step expected to fail and its status. The steps after it,
    // such as the trailing negatives, must not change the outcome, and no image comes back.
    const std::vector<Case> cases = {
        {"refused colour mode, then contrast", {pipelineColor(3), pipelineNegative()}, 0, kStepFormatRefused},
        {"morphology without structuring, then contrast", {pipelineNegative(), pipelineFilter(9), pipelineNegative()},
         1, kStepNoStructuring},
        {"grey-only Wallis on colour", {pipelineFilter(8), pipelineNegative()}, 0, 5001},
        {"unknown effect", {pipelineFilter(2, 5)}, 0, kStepBadParameter},
    };
    for (Case c : cases) {
        const TImagePipelineResult r = RunImagePipeline(c.steps, in, int(c.steps.size()) - 1);
        EXPECT_EQ(r.Status, c.status) << c.what;
        EXPECT_EQ(r.FailedStep, c.failed) << c.what;
        EXPECT_FALSE(r.Image) << c.what;
    }
    for (int y = 0; y < in.Height(); ++y)
        ASSERT_EQ(std::memcmp(in.ScanLine(y), before.ScanLine(y), size_t(3 * in.Width())), 0);
    // An abort before a step gives 1000 and nothing.
    std::atomic<bool> abort{true};
    TImagePipelineOptions options;
    options.Abort = &abort;
    TImageStepList steps = {pipelineNegative()};
    const TImagePipelineResult r = RunImagePipeline(steps, in, 0, options);
    EXPECT_EQ(r.Status, 1000);
    EXPECT_FALSE(r.Image);
}

TEST(ImagePipeline, AreaOfInterestChangesOnlyItsRectangle)
{
    for (const TmcmImageFormat f : {IF_GREY8, IF_RGB24}) {
        const TmcmImage in = pipelinePicture(20, 15, f);
        TImageStepList steps = {pipelineNegative(), pipelineFilter(3)};
        TImagePipelineOptions options;
        options.UseAreaOfInterest = true;
        // QRect built from two points includes both corners, so the area is 8 x 7 pixels: x 4..11
        // and y 3..9.
        options.AreaOfInterest = QRect(QPoint(4, 3), QPoint(11, 9));  // corners inclusive
        const TImagePipelineResult r = RunImagePipeline(steps, in, 1, options);
        ASSERT_EQ(r.Status, 0);
        ASSERT_EQ(r.Image->Width(), 20);
        // The same steps on the crop alone.
        TmcmImage crop;
        // The same 8 x 7 area copied out at (4, 3). Running the steps on it alone gives the
        // expected inside values, so filter 3 inside the area sees what it would see on the crop
        // by itself.
        in.CopyRegion(crop, 4, 3, 8, 7);
        const TImagePipelineResult alone = RunImagePipeline(steps, crop, 1);
        ASSERT_EQ(alone.Status, 0);
        const int bpp = in.BytesPerPixel();
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                for (int c = 0; c < bpp; ++c) {
                    const bool inside = x >= 4 && x <= 11 && y >= 3 && y <= 9;
                    // An inside pixel maps to the crop at (x - 4, y - 3). An outside pixel must
                    // equal the input.
                    const int expected = inside ? alone.Image->ScanLine(y - 3)[(x - 4) * bpp + c]
                                                : in.ScanLine(y)[x * bpp + c];
                    ASSERT_EQ(r.Image->ScanLine(y)[x * bpp + c], expected) << x << "," << y;
                }
    }
}

TEST(ImagePipeline, LightFallOffTakesTheCameraData)
{
    const TmcmImage in = pipelinePicture(9, 7, IF_GREY8);
    TFuncLightFallOff light;
    light.Parameters.Interior.Ck = 0;  // would be refused
    TImageStepList steps = {{StepCaption(light), light}};
    // Without camera data the step keeps its own Ck of 0 and the run ends with a nonzero status.
    EXPECT_NE(RunImagePipeline(steps, in, 0).Status, 0);
    ImageParameterSet camera;
    camera.Interior.Ck = -50;
    // Gives the camera a transform from image to pixel coordinates for a 9 x 7 picture.
    SetImageToPixelTransform(9, 7, camera.ImageToPixel, 1, 1);
    TImagePipelineOptions options;
    options.CameraData = &camera;
    const TImagePipelineResult r = RunImagePipeline(steps, in, 0, options);
    EXPECT_EQ(r.Status, 0);
    // The run writes the camera's interior orientation into the step held in the list, so
    // afterwards the list's step has Ck -50.
    EXPECT_EQ(std::get<TFuncLightFallOff>(steps[0].Step).Parameters.Interior.Ck, -50);
}
