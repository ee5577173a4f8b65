// The image-processing dialog's rules: moving a block of steps, the area of interest between view
// frame and pixels, the gamma slider, free-hand curves, and "Start" over several images with its
// all-or-nothing replacement of pictures and files.

#include <gtest/gtest.h>

#include "ImageCorrRun.h"
#include "ImageRecord.h"
#include "PictureChecks.h"
#include "PixelAccess.h"
#include "Services.h"
#include "TestSupport.h"
#include "TmcmImage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include <atomic>
#include <functional>
#include <memory>
#include <random>

namespace {

TImageStepList corrRunNamedSteps(const QStringList& names)
{
    TImageStepList steps;
    for (const QString& name : names) {
        TFuncColorMode s;
        s.Name = name;
        steps.push_back({name, s});
    }
    return steps;
}

QStringList corrRunNames(const TImageStepList& steps)
{
    QStringList names;
    for (const TImageStepItem& item : steps)
        names.append(StepName(item.Step));
    return names;
}

// The block goes one place above or below the focused step's former place, counted in the list
// without the block.
TEST(ImageCorrRules, MoveStepBlockKeepsTheOrderOfTheSelectedSteps)
{
    struct Case {
        std::vector<int> selected;
        int focused;
        bool up;
        QString order;
        std::vector<int> moved;
    };
    const Case cases[] = {
        {{1, 2}, 1, false, "adbce", {2, 3}},
        {{2, 1}, 1, true, "bcade", {0, 1}},
        {{1, 3}, 1, false, "acbde", {2, 3}},
        {{3, 1}, 1, true, "bdace", {0, 1}},
        {{1, 3}, 3, true, "acbde", {2, 3}},   // from the focused d, not the first selected b
        {{1, 3}, 3, false, "acebd", {3, 4}},  // at most the end of the list
        {{2, 4}, 2, false, "abdce", {3, 4}},
        {{0, 1}, 0, true, "abcde", {0, 1}},   // the focused step at the top
        {{2, 4}, 4, false, "abcde", {2, 4}},  // the focused step at the bottom
        {{2}, -1, true, "abcde", {2}},        // no focused step
        {{}, 2, false, "abcde", {}},
        {{7}, 2, true, "abcde", {}},          // out of range is dropped
    };
    for (const Case& c : cases) {
        TImageStepList steps = corrRunNamedSteps({"a", "b", "c", "d", "e"});
        const std::vector<int> moved = MoveStepBlock(steps, c.selected, c.focused, c.up);
        EXPECT_EQ(corrRunNames(steps).join(QString()), c.order) << c.order.toStdString();
        EXPECT_EQ(moved, c.moved) << c.order.toStdString();
    }
}

TEST(ImageCorrRules, AreaOfInterestFollowsPanAndZoom)
{
    const QSize picture(400, 300);
    // Zoom 0.5, picture corner at (10, 20): a frame at (60, 70) of 50 x 25 covers pixels 100..199 x 100..149.
    const QRect area = AreaOfInterestOfFrame(QRect(60, 70, 50, 25), 0.5, QPointF(10, 20), picture);
    EXPECT_EQ(area, QRect(100, 100, 100, 50));
    EXPECT_EQ(FrameOfAreaOfInterest(area, 0.5, QPointF(10, 20)), QRect(60, 70, 50, 25));
    // Panned and zoomed, the frame moves and grows but keeps the same pixels.
    const QRect panned = FrameOfAreaOfInterest(area, 2.0, QPointF(-150, -40));
    EXPECT_EQ(panned, QRect(50, 160, 200, 100));
    EXPECT_EQ(AreaOfInterestOfFrame(panned, 2.0, QPointF(-150, -40), picture), area);
    // Clipped to the picture; a frame beside the picture gives nothing.
    EXPECT_EQ(AreaOfInterestOfFrame(QRect(0, 0, 500, 500), 1.0, QPointF(-350, 0), picture), QRect(350, 0, 50, 300));
    EXPECT_TRUE(AreaOfInterestOfFrame(QRect(0, 0, 20, 20), 1.0, QPointF(100, 100), picture).isEmpty());
    EXPECT_TRUE(AreaOfInterestOfFrame(QRect(0, 0, 20, 20), 0.0, QPointF(), picture).isEmpty());
}

TEST(ImageCorrRules, GammaSliderAndEditMirrorEachOther)
{
    EXPECT_DOUBLE_EQ(GammaOfSlider(1), 0.001);
    EXPECT_DOUBLE_EQ(GammaOfSlider(100), 10.0);
    EXPECT_DOUBLE_EQ(GammaOfSlider(31), 0.961);
    EXPECT_EQ(SliderOfGamma(1.0), 31);   // sqrt(1000) = 31.6 truncated
    EXPECT_EQ(SliderOfGamma(10.0), 100);
    EXPECT_EQ(SliderOfGamma(0.001), 1);
    EXPECT_EQ(SliderOfGamma(0.0), 1);
    EXPECT_EQ(SliderOfGamma(GammaOfSlider(57)), 57);
}

TEST(ImageCorrRules, FreeHandSegmentFollowsTheLineInEitherDirection)
{
    for (const bool reverse : {false, true}) {
        TStepTable t;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = std::uint8_t(i);
        // From g = 20 (output 54) to g = 40 (output 74): slope 1.
        if (reverse)
            DrawFreeHandSegment(t, 20, 90, 10, 100);
        else
            DrawFreeHandSegment(t, 10, 100, 20, 90);
        const int after = reverse ? 21 : 41;  // the entry after the current one takes its value
        for (int g = 20; g <= 40; ++g)
            if (g != after)
                EXPECT_EQ(t[size_t(g)], g + 34) << g << (reverse ? " reverse" : "");
        EXPECT_EQ(t[size_t(after)], t[size_t(after - 1)]);
        EXPECT_EQ(t[19], 19);
        EXPECT_EQ(t[42], 42);
    }
    // The top corner: g = 254 and its neighbour 255 reach 254; a point above the diagram holds at 255.
    TStepTable t{};
    DrawFreeHandSegment(t, 127, 0, 127, 0);
    EXPECT_EQ(t[254], 254);
    EXPECT_EQ(t[255], 254);
    DrawFreeHandSegment(t, 0, -5, 0, -5);
    EXPECT_EQ(t[0], 255);
}

// ---- Start over images -----------------------------------------------------------------------------

TImageStepItem corrRunLut(int method)
{
    TFuncLookupTable s;
    BuildLookupTable(s, lcIntensity, method);
    s.Name = QStringLiteral("lut");
    return {StepCaption(s), s};
}

TImageStepItem corrRunColor(int mode)
{
    TFuncColorMode s;
    s.ColorMode = std::uint8_t(mode);
    s.Name = QStringLiteral("colour");
    return {StepCaption(s), s};
}

struct CorrRunImages {
    std::vector<std::unique_ptr<TImageRecord>> owned;
    std::vector<TImageRecord*> list;
    std::vector<std::unique_ptr<TmcmImage>> before;

    TImageRecord* add(std::unique_ptr<TmcmImage> picture, bool active = true)
    {
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = int(owned.size()) + 1;
        record->ImageActive = active;
        before.push_back(CloneImage(picture.get()));
        record->Picture = std::move(picture);
        list.push_back(record.get());
        owned.push_back(std::move(record));
        return list.back();
    }
    bool unchanged(size_t k) const
    {
        return owned[k]->Picture && SamePictureBytes(*owned[k]->Picture, *before[k]) && !owned[k]->Modified;
    }
};

TEST(ImageCorrStart, ReplacesActiveImagesAndSkipsInactiveOnes)
{
    CorrRunImages images;
    images.add(RandomPicture(40, 30, IF_GREY8, 1));
    images.add(RandomPicture(40, 30, IF_GREY8, 2), false);
    images.add(RandomPicture(35, 25, IF_RGB24, 3));
    TImageStepList steps{corrRunLut(1)};
    const TImageCorrRunResult r = RunImageCorrection(images.list, steps, {});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Changed, 2);
    EXPECT_TRUE(images.unchanged(1));
    for (size_t k : {size_t(0), size_t(2)}) {
        const TImageRecord& image = *images.owned[k];
        ASSERT_TRUE(image.Picture);
        EXPECT_TRUE(image.Modified);
        EXPECT_TRUE(image.Picture->Modified());
        EXPECT_TRUE(image.HistogramValid);
        const TmcmImage& was = *images.before[k];
        for (int y = 0; y < was.Height(); ++y)
            for (int i = 0; i < was.Width() * was.BytesPerPixel(); ++i)
                ASSERT_EQ(image.Picture->ScanLine(y)[i], 255 - was.ScanLine(y)[i]) << k;
    }
}

// The main window's bar as Start drives it: a look at the images after each one.
class CorrRunBar : public TevoServices {
public:
    void SetProgressPosition(int) override
    {
        if (afterImage)
            afterImage();
    }
    std::function<void()> afterImage;
};

// Each image in turn: when the bar moves after an image, that image holds its result (or, with
// overwrite, its file does and its picture is freed) while every later image is still as it was. An
// image whose steps fail keeps its picture and the others go on; an abort or a save that fails ends
// the run and keeps what was done.
TEST(ImageCorrStart, EachImageIsStoredBeforeTheNextIsMade)
{
    struct Case {
        const char* what;
        bool overwrite;
        bool refuseColour;    // a "Grey to RGB" step after the negative: the colour image fails
        int abortAfter;       // the image after which Abort is pressed, -1 none
        int unsaveable;       // an image held in memory whose file cannot be written, -1 none
        int status;
        std::vector<int> done;  // the images that end with their result
    };
    const Case cases[] = {
        {"in memory", false, false, -1, -1, 0, {0, 1, 2}},
        {"onto the files", true, false, -1, -1, 0, {0, 1, 2}},
        {"a refused image in the middle", true, true, -1, -1, kStepFormatRefused, {0, 2}},
        {"aborted after the first image", true, false, 0, -1, 1000, {0}},
        {"aborted in memory", false, false, 1, -1, 1000, {0, 1}},
        {"a save that fails", true, false, -1, 1, -1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CorrRunImages images;
        const TmcmImageFormat formats[] = {IF_GREY8, IF_RGB24, IF_GREY8};
        std::vector<QByteArray> bytes;
        for (int k = 0; k < 3; ++k) {
            const QString name = QStringLiteral("corr%1.png").arg(k);
            auto picture = RandomPicture(30, 20, formats[k], 20 + unsigned(k));
            ASSERT_EQ(SaveImageFile(picture.get(), folder.file(name)), 0);
            TImageRecord* image = images.add(std::move(picture));
            image->Modified = false;
            if (k == c.unsaveable) {
                image->ImageFile = folder.file(QStringLiteral("gone/") + name);  // no such folder
            } else {
                image->ImageFile = folder.file(name);
                image->Picture.reset();  // not loaded: Start loads the file
            }
            bytes.push_back(folder.read(name));
        }
        TImageStepList steps{corrRunLut(1)};
        if (c.refuseColour)
            steps.push_back(corrRunColor(3));
        // What the steps make of each picture, none where they fail.
        std::vector<std::unique_ptr<TmcmImage>> expected;
        for (const auto& was : images.before)
            expected.push_back(RunImagePipeline(steps, *was, int(steps.size()) - 1).Image);
        const auto holdsResult = [&](int k) {
            const TImageRecord& image = *images.owned[size_t(k)];
            if (c.overwrite && k != c.unsaveable) {
                TmcmImage saved;
                return !image.Picture && !image.Modified && saved.LoadFromFile(image.ImageFile) == 0 &&
                       SamePictureBytes(saved, *expected[size_t(k)]);
            }
            return image.Picture && image.Modified && image.Picture->Modified() &&
                   SamePictureBytes(*image.Picture, *expected[size_t(k)]);
        };
        const auto asItWas = [&](int k) {
            const TImageRecord& image = *images.owned[size_t(k)];
            const bool picture = k == c.unsaveable ? image.Picture && SamePictureBytes(*image.Picture, *images.before[size_t(k)])
                                                   : !image.Picture;
            return picture && !image.Modified &&
                   (k == c.unsaveable || folder.read(QStringLiteral("corr%1.png").arg(k)) == bytes[size_t(k)]);
        };

        std::atomic<bool> abort{false};
        CorrRunBar bar;
        int seen = 0;  // images the bar moved after
        bar.afterImage = [&] {
            // The image just run and every one before it are through; the later ones are untouched.
            for (int k = seen + 1; k < 3; ++k)
                EXPECT_TRUE(asItWas(k)) << "image " << k << " after image " << seen;
            if (expected[size_t(seen)] && seen != c.unsaveable)
                EXPECT_TRUE(holdsResult(seen)) << "image " << seen;
            if (seen == c.abortAfter)
                abort = true;
            ++seen;
        };
        std::vector<int> failed;
        TImageCorrRunOptions options;
        options.Overwrite = c.overwrite;
        options.Bar = &bar;
        options.Abort = &abort;
        options.OnFailure = [&](const TImageRecord& image, int status, int step) {
            failed.push_back(image.ImageNumber - 1);
            EXPECT_EQ(status, kStepFormatRefused);
            EXPECT_EQ(step, 1);
        };
        const TImageCorrRunResult r = RunImageCorrection(images.list, steps, options);
        if (c.status >= 0)
            EXPECT_EQ(r.Status, c.status);
        else
            EXPECT_GT(r.Status, 0);
        EXPECT_EQ(r.Changed, int(c.done.size()));
        EXPECT_EQ(r.SaveFailed, c.unsaveable >= 0);
        EXPECT_EQ(failed, c.refuseColour ? std::vector<int>{1} : std::vector<int>{});
        for (int k = 0; k < 3; ++k) {
            const bool done = std::find(c.done.begin(), c.done.end(), k) != c.done.end();
            if (k == c.unsaveable) {
                // The result stays in memory, unsaved; nothing was written.
                const TImageRecord& image = *images.owned[size_t(k)];
                ASSERT_TRUE(image.Picture);
                EXPECT_TRUE(image.Modified && image.Picture->Modified());
                EXPECT_TRUE(SamePictureBytes(*image.Picture, *expected[size_t(k)]));
                EXPECT_FALSE(QFileInfo::exists(image.ImageFile));
            } else {
                EXPECT_EQ(done ? holdsResult(k) : asItWas(k), true) << "image " << k;
            }
        }
    }
}

TEST(ImageCorrStart, AreaOfInterestChangesOnlyItsRectangle)
{
    CorrRunImages images;
    images.add(RandomPicture(50, 40, IF_RGB24, 6));
    TImageStepList steps{corrRunLut(1)};
    TImageCorrRunOptions options;
    options.UseAreaOfInterest = true;
    options.AreaOfInterest = QRect(10, 5, 20, 15);
    ASSERT_EQ(RunImageCorrection(images.list, steps, options).Status, 0);
    const TmcmImage& was = *images.before[0];
    const TmcmImage& now = *images.owned[0]->Picture;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool inside = options.AreaOfInterest.contains(x, y);
            for (int b = 0; b < 3; ++b) {
                const int v = was.ScanLine(y)[3 * x + b];
                ASSERT_EQ(now.ScanLine(y)[3 * x + b], inside ? 255 - v : v) << x << "," << y;
            }
        }
}

TEST(ImageCorrStart, OverwriteReplacesFilesAndFreesThePictures)
{
    TempFolder folder;
    CorrRunImages images;
    std::vector<QByteArray> bytes;
    for (int k = 0; k < 2; ++k) {
        const QString file = folder.file(QStringLiteral("picture%1.png").arg(k));
        auto picture = RandomPicture(24, 16, IF_GREY8, 10 + unsigned(k));
        ASSERT_EQ(SaveImageFile(picture.get(), file), 0);
        TImageRecord* image = images.add(std::move(picture));
        image->ImageFile = file;
        image->Picture.reset();  // not loaded: Start loads the file for the run
        image->Modified = true;  // cleared by the save
        bytes.push_back(folder.read(QStringLiteral("picture%1.png").arg(k)));
    }
    TImageCorrRunOptions options;
    options.Overwrite = true;

    // A refused step: both files stay byte for byte.
    TImageStepList refused{corrRunColor(1)};
    TImageCorrRunResult r = RunImageCorrection(images.list, refused, options);
    EXPECT_EQ(r.Status, kStepFormatRefused);
    EXPECT_EQ(r.Failed, images.list[0]);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(folder.read(QStringLiteral("picture%1.png").arg(k)), bytes[size_t(k)]);

    TImageStepList negative{corrRunLut(1)};
    r = RunImageCorrection(images.list, negative, options);
    ASSERT_EQ(r.Status, 0);
    EXPECT_EQ(r.Changed, 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_FALSE(images.owned[size_t(k)]->Picture);  // unloaded: the file holds the result
        EXPECT_FALSE(images.owned[size_t(k)]->Modified);
        TmcmImage saved;
        ASSERT_EQ(saved.LoadFromFile(images.owned[size_t(k)]->ImageFile), 0);
        const TmcmImage& was = *images.before[size_t(k)];
        for (int y = 0; y < was.Height(); ++y)
            for (int x = 0; x < was.Width(); ++x)
                ASSERT_EQ(saved.ScanLine(y)[x], 255 - was.ScanLine(y)[x]);
    }
}

}  // namespace
