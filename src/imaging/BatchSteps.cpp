/*
 * Runs the steps of a batch list over the project's images and reports on each one. There is one
 * executor per step kind: image coordinates, image processing, image measurement, orientation, 3D
 * coordinates and rectification. RunBatchStep picks the executor by the step's variant index, and
 * RunBatch drives the selected steps in list order. All steps share one TBatchContext, which
 * carries the store flag (off in test mode), the report sink, the abort and progress callbacks,
 * the last preview picture and the numbers of the images that were processed. Each executor
 * returns 0, its first failing status, or kBatchAborted when the user stopped. In store mode a
 * TBatchSnapshot is taken before the first step. It keeps the orientations and point lists at
 * once, and each picture and stack only when a step first changes it. After an abort it puts them
 * back and deletes the images the run added.
 */
#include "BatchSteps.h"

#include "AlgorithmParameters.h"
#include "BestFitPlane.h"
#include "CameraModel.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ImageSteps.h"
#include "Intersection.h"
#include "MeasureOperators.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Resection.h"
#include "ResectionApprox.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Transform2D.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A new picture for the image, moved into its existing picture object: an open window keeps its
// pointer to that object and is told to redraw.
void batchSetPicture(TImageRecord& image, std::unique_ptr<TmcmImage> picture)
{
    // With both pictures present, the new one is moved into the existing object so the window's
    // pointer stays valid. Otherwise the record simply takes the new pointer, so a null `picture`
    // clears the image's picture.
    if (image.Picture && picture)
        image.Picture->Assign(std::move(*picture));
    else
        image.Picture = std::move(picture);
    // The window is told even when the picture was cleared, so it never draws a stale picture.
    if (image.Window)
        image.Window->PictureChanged();
}

QString batchNumber(long long value)
{
    return QString::number(value);
}

QString batchReal(double value, int decimals)
{
    // FloatToText is called with 0 as its first argument and the given number of decimals.
    return FloatToText(0, decimals, value);
}

TBodyRecord* batchBody(const QString& name, const TBodyRecord* chosen)
{
    // The object chosen for the step: by the name alone the first of two objects of one name came.
    const int index = chosen ? ProjectObjects.IndexOfObject(chosen) : -1;
    // The chosen pointer wins only while it is still in the project under the same key. If the
    // object was deleted or renamed, the name lookup below decides instead.
    if (index >= 0 && ProjectObjects.Key(index) == name)
        return ProjectObjects.Object(index);
    TBodyRecord* body = nullptr;
    // An empty name with no usable chosen object leaves the result null; the executors report that
    // as kBatchNoObject.
    if (!name.isEmpty())
        ProjectObjects.GetBody(name, body);
    return body;
}

// The first failure stays the step's status: the last image's alone would report it as success.
void batchKeepFirst(int& first, int status)
{
    // Example: image statuses 0, 5, 7 leave `first` at 5, and a later 0 never resets it.
    if (first == 0 && status != 0)
        first = status;
}

// The closing lines every executor writes.
void batchClosing(const TBatchContext& context, int processed, int failed, const QString& noun = QStringLiteral("images"))
{
    // `noun` only changes the processed line; the failure line always says "image" or "images".
    // Zero failures write no failure line at all.
    context.Line(QStringLiteral("  ") + batchNumber(processed) + QLatin1Char(' ') + noun + QStringLiteral(" processed"));
    if (failed == 1)
        context.Line(QStringLiteral("  1 image failed"));
    else if (failed > 1)
        context.Line(QStringLiteral("  ") + batchNumber(failed) + QStringLiteral(" images failed"));
}

// A failed image is always named, whatever the report level.
void batchImageError(const TBatchContext& context, int imageNumber, int status)
{
    // The same line format serves failures and, in batchImageResult, successes at report level 1,
    // where the success line ends in "Error 0".
    context.Line(QStringLiteral("  Image ") + batchNumber(imageNumber) + QStringLiteral("   Error ") +
                 batchNumber(status));
}

// An image that failed: counted, its status kept when it is the step's first, named in the report.
void batchImageFailed(const TBatchContext& context, int imageNumber, int status, int& failed, int& first)
{
    // Kept in this order so the count, the step status and the report line are updated together
    // for every failure.
    ++failed;
    batchKeepFirst(first, status);
    batchImageError(context, imageNumber, status);
}

// Asked before each image; on an abort the place is kept for the report.
bool batchStopHere(TBatchContext& context, const TBatchFunction& step, int imageNumber)
{
    // Without an Aborted callback the loop can never be stopped. Setting StoppedAt is what lets
    // RunBatch tell a user stop from other kBatchAborted returns.
    if (!context.Aborted || !context.Aborted())
        return false;
    context.StoppedAt = step.Name + QStringLiteral(", before image ") + batchNumber(imageNumber);
    return true;
}

void batchImageDone(const TBatchContext& context)
{
    if (context.ImageDone)
        context.ImageDone();
}

// The per-image loop of the steps: the user may stop before each image, a number without an image
// (or one `work` is not for) is passed over, and every image counts as done for the progress.
// False when the user stopped.
template <class Work>
bool batchEachImage(TBatchContext& context, const TBatchFunction& step, const std::vector<int>& numbers, Work work)
{
    // Numbers are taken in the order of the step's list, so a number listed twice is worked twice.
    // A number without a record still advances the progress, so the bar reaches its end.
    for (int number : numbers) {
        if (batchStopHere(context, step, number))
            return false;
        // Only the user stop ends the loop early; `work` cannot stop it.
        if (TImageRecord* image = GetImageRecord(ProjectImages, number))
            work(number, image);
        batchImageDone(context);
    }
    return true;
}

// One image's result: counted when it went well, else failed with its status kept; a failure is
// always named, a success only from report level 1 on.
void batchImageResult(const TBatchContext& context, int imageNumber, int status, int& counted, int& failed, int& first)
{
    // Successes and failures are counted separately, so the closing lines can show both, and only
    // a failure touches `first`.
    if (status == 0) {
        ++counted;
    } else {
        ++failed;
        batchKeepFirst(first, status);
    }
    if (context.ReportLevel >= 1 || status != 0)
        batchImageError(context, imageNumber, status);
}

// The picture an image step works on: the last stack picture, else the loaded picture, else the
// picture loaded for this image only (loadedHere; the caller unloads it again).
const TmcmImage* batchWorkingPicture(TImageRecord& image, bool& loadedHere, int& status)
{
    // Both outputs are reset first, so a caller that reuses its variables never sees an earlier
    // image's values.
    loadedHere = false;
    status = 0;
    // A null top entry on the stack falls through to the record's picture instead of being
    // returned.
    if (!image.ImageStack.empty() && image.ImageStack.back())
        return image.ImageStack.back().get();
    if (image.Picture)
        return image.Picture.get();
    int loadStatus = 0;
    if (!LoadImagePicture(image, &loadStatus)) {
        // Status 2 stands in when the loader failed without giving its own code, so the failure is
        // never reported as 0.
        status = loadStatus != 0 ? loadStatus : 2;
        return nullptr;
    }
    loadedHere = true;
    return image.Picture.get();
}

// The order of these pointers matches kBatchCalibrationNames and the `sums` array in
// RunOrientationStep; summing and averaging rely on that index pairing.
std::array<double*, 10> batchCalibrationValues(InteriorOrientation& interior)
{
    return {&interior.Ck, &interior.Xh, &interior.Yh, &interior.A1, &interior.A2,
            &interior.A3, &interior.B1, &interior.B2, &interior.C1, &interior.C2};
}

const std::array<QString, 10> kBatchCalibrationNames = {
    QStringLiteral("ck: "), QStringLiteral("x0: "), QStringLiteral("y0: "), QStringLiteral("A1: "), QStringLiteral("A2: "),
    QStringLiteral("A3: "), QStringLiteral("B1: "), QStringLiteral("B2: "), QStringLiteral("C1: "), QStringLiteral("C2: ")};

}  // namespace

// ---- Steps ---------------------------------------------------------------------------------------

const TBatchFunction& BatchFunctionOf(const TBatchStep& step)
{
    // Every alternative of the variant derives from TBatchFunction, so one generic lambda returns
    // the shared base for any kind.
    return std::visit([](const auto& s) -> const TBatchFunction& { return s; }, step);
}

TBatchFunction& BatchFunctionOf(TBatchStep& step)
{
    return std::visit([](auto& s) -> TBatchFunction& { return s; }, step);
}

QString BatchKindText(const TBatchStep& step)
{
    // The order must match the variant's alternatives, since the variant index selects the text.
    static const std::array<QString, 6> kinds = {
        QStringLiteral("Image coordinates"), QStringLiteral("Image processing"), QStringLiteral("Image measurement"),
        QStringLiteral("Orientation"),       QStringLiteral("3D coordinates"),   QStringLiteral("Rectification")};
    return kinds[step.index()];
}

QString BatchStepCaption(const TBatchStepItem& item)
{
    // An empty caption falls back to the step's name.
    return item.Caption.isEmpty() ? BatchFunctionOf(item.Step).Name : item.Caption;
}

QString BatchStatusText(int status)
{
    const QString text = StatusText(status);
    // A status that StatusText does not know still reads as "Error" plus its number, e.g. "Error
    // 3004".
    return !text.isEmpty() ? text : QStringLiteral("Error ") + batchNumber(status);
}

// ---- Snapshot ------------------------------------------------------------------------------------

struct TBatchSnapshot::Data {
    // Pictures and stacks are large, so they are copied only when a step first changes them. The
    // Kept flags tell "not kept" apart from "kept as no picture".
    struct ImageState {
        TImageRecord* Image = nullptr;
        ImageParameterSet Orientation;
        std::unique_ptr<TCoordinateListXY> Points;
        bool Modified = false;
        bool PictureKept = false;
        std::unique_ptr<TmcmImage> Picture;
        bool StackKept = false;
        std::vector<std::unique_ptr<TmcmImage>> Stack;
    };
    struct BodyState {
        TBodyRecord* Body = nullptr;
        std::unique_ptr<TCoordinateListXYZ> Points;
    };
    std::vector<ImageState> Images;
    // Maps each record that existed at Take to its position in Images. Restore also uses it to
    // find the records the run added.
    std::map<const TImageRecord*, size_t> IndexOf;
    std::vector<BodyState> Bodies;

    // A record unknown to the snapshot gives null, so KeepPicture and KeepStack do nothing for
    // images added during the run.
    ImageState* find(const TImageRecord& image)
    {
        const auto it = IndexOf.find(&image);
        return it == IndexOf.end() ? nullptr : &Images[it->second];
    }
};

TBatchSnapshot::TBatchSnapshot() : data_(std::make_unique<Data>()) {}
TBatchSnapshot::~TBatchSnapshot() = default;

void TBatchSnapshot::Take()
{
    // A fresh Data drops whatever an earlier Take kept, so each run starts its own record.
    data_ = std::make_unique<Data>();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (!image)
            continue;
        Data::ImageState state;
        state.Image = image;
        state.Orientation = image->Orientation;
        if (image->ImagePoints)
            state.Points = std::make_unique<TCoordinateListXY>(*image->ImagePoints);
        state.Modified = image->Modified;
        // The index is stored before push_back, so it equals the entry's position in Images.
        data_->IndexOf[image] = data_->Images.size();
        data_->Images.push_back(std::move(state));
    }
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        TBodyRecord* body = ProjectObjects.Object(i);
        if (!body)
            continue;
        Data::BodyState state;
        state.Body = body;
        // A body without points keeps a null list; Restore then removes any points the run gave
        // it.
        if (body->Points) {
            state.Points = std::make_unique<TCoordinateListXYZ>();
            CopyPointListXYZ(*body->Points, state.Points.get());
        }
        data_->Bodies.push_back(std::move(state));
    }
}

// Only the first call per image records anything, so later changes in the same run never overwrite
// the state from before the run.
void TBatchSnapshot::KeepPicture(const TImageRecord& image, bool loadedForRun)
{
    Data::ImageState* state = data_->find(image);
    if (!state || state->PictureKept)
        return;
    state->PictureKept = true;
    // A picture that the run loaded itself was not in memory before the run, so nothing is cloned
    // and Restore unloads the image instead.
    state->Picture = image.Picture && !loadedForRun ? CloneImage(image.Picture.get()) : nullptr;
    // The clone takes the original's modified flag, so a restored picture shows the same unsaved
    // state as before.
    if (state->Picture)
        state->Picture->SetModified(image.Picture->Modified());
}

// Only the first call per image copies the stack, entry by entry; a null entry stays null in the
// copy.
void TBatchSnapshot::KeepStack(const TImageRecord& image)
{
    Data::ImageState* state = data_->find(image);
    if (!state || state->StackKept)
        return;
    state->StackKept = true;
    for (const auto& picture : image.ImageStack)
        state->Stack.push_back(picture ? CloneImage(picture.get()) : nullptr);
}

// Restore deletes added images, then puts back each surviving record's orientation, points, kept
// picture and stack and its Modified flag, then each body's points.
void TBatchSnapshot::Restore()
{
    // Images added by the run go first, from the last.
    for (int i = ProjectImages.Count() - 1; i >= 0; --i)
        if (!data_->IndexOf.count(ProjectImages.Object(i)))
            DeleteImageRecord(ProjectImages, i);
    for (Data::ImageState& state : data_->Images) {
        TImageRecord* image = state.Image;
        // A record that is no longer in the project is skipped rather than touched.
        if (ProjectImages.IndexOfObject(image) < 0)
            continue;
        image->Orientation = state.Orientation;
        // An image that had points gets a full copy of them back; one that had none loses any
        // points the run created.
        if (state.Points) {
            if (!image->ImagePoints)
                image->ImagePoints = std::make_unique<TCoordinateListXY>();
            *image->ImagePoints = *state.Points;
            image->ImagePoints->InvalidatePointIndex();
        } else {
            image->ImagePoints.reset();
        }
        // The flags are cleared after use because the kept picture and stack are moved out, so a
        // second Restore cannot apply them again.
        if (state.PictureKept) {
            if (state.Picture)
                batchSetPicture(*image, std::move(state.Picture));
            else
                UnloadImage(*image);
            state.PictureKept = false;
        }
        if (state.StackKept) {
            image->ImageStack = std::move(state.Stack);
            state.StackKept = false;
        }
        // Modified is set last, so it is not left changed by the picture replacement just above
        // it.
        image->Modified = state.Modified;
    }
    for (Data::BodyState& state : data_->Bodies) {
        if (ProjectObjects.IndexOfObject(state.Body) < 0)
            continue;
        // A body without points before the run loses the list the run created for it.
        if (!state.Points) {
            state.Body->Points.reset();
            continue;
        }
        if (!state.Body->Points)
            state.Body->Points = std::make_unique<TCoordinateListXYZ>(state.Body);
        CopyPointListXYZ(*state.Points, state.Body->Points.get());
    }
    UpdateImageMemory(ProjectImages);
}

// ---- Context -------------------------------------------------------------------------------------

TBatchContext::TBatchContext() = default;
TBatchContext::~TBatchContext() = default;

// With no Report sink, the executors' report lines are dropped.
void TBatchContext::Line(const QString& text) const
{
    if (Report)
        Report(text);
}

// ---- Image coordinates ---------------------------------------------------------------------------

int RunImageCoordinatesStep(TFuncImageCoordinates& step, TBatchContext& context)
{
    // The source object and its points are checked before the image list, so a missing object is
    // reported even when no images are listed.
    TBodyRecord* body = batchBody(step.SourceObject, step.Source);
    if (!body || !body->Points)
        return kBatchNoObject;
    if (step.Images.empty())
        return kBatchNoImages;
    // This step never fails an image, so its failure count is always 0.
    context.FailedImages = 0;
    context.Line(step.Name + QStringLiteral(" started"));
    long long total = 0;
    const bool finished = batchEachImage(context, step, step.Images, [&](int number, TImageRecord* image) {
        // In store mode each image's point list is emptied first, so it ends up holding only the
        // points projected now. Test mode leaves the lists alone and only counts.
        if (context.Store) {
            if (!image->ImagePoints)
                image->ImagePoints = std::make_unique<TCoordinateListXY>();
            ClearPointsXY(*image->ImagePoints);
        }
        const InteriorOrientation& interior = image->Orientation.Interior;
        const double xmin = interior.FormatXmin, xmax = interior.FormatXmax;
        const double ymin = interior.FormatYmin, ymax = interior.FormatYmax;
        // The pre-test without distortion takes a tenth of the format more on every side, so a point
        // near a negative minimum is never dropped before the exact test.
        const double wx = 0.1 * (xmax - xmin), wy = 0.1 * (ymax - ymin);
        int count = 0;
        for (const ObjectPointRecord& objectPoint : body->Points->Points) {
            ImagePointRecord imagePoint, pixelPoint;
            // A point that cannot be projected is skipped without a report line.
            if (!ProjectObjectPoint(*image, objectPoint, imagePoint, false, pixelPoint))
                continue;
            if (imagePoint.X < xmin - wx || imagePoint.X > xmax + wx || imagePoint.Y < ymin - wy ||
                imagePoint.Y > ymax + wy)
                continue;
            // The second projection passes true where the pre-test passed false, and only its
            // result is checked against the real format.
            if (!ProjectObjectPoint(*image, objectPoint, imagePoint, true, pixelPoint))
                continue;
            if (imagePoint.X < xmin || imagePoint.X > xmax || imagePoint.Y < ymin || imagePoint.Y > ymax)
                continue;
            // The image point takes the object point's number, which ties it to its object point
            // in later steps.
            imagePoint.PointNumber = objectPoint.PointNumber;
            if (context.Store)
                AddPointXY(*image->ImagePoints, imagePoint);
            // Counted in test mode too, so a test run reports how many points would be stored.
            ++count;
        }
        total += count;
        if (context.ReportLevel >= 1)
            context.Line(QStringLiteral("  Image ") + batchNumber(number) + QStringLiteral("  ") + batchNumber(count) +
                         QStringLiteral(" Points"));
    });
    if (!finished)
        return kBatchAborted;
    // The step returns 0 even when no point fell inside any image.
    context.Line(QStringLiteral("  ") + batchNumber(total) + QStringLiteral(" points processed"));
    return 0;
}

// ---- Image processing ----------------------------------------------------------------------------

int BuildBatchLookupTable(TFuncImageProcessing& step, const TmcmImage* source)
{
    // Only methods 0 to 9 build a table.
    if (step.Method < 0 || step.Method > 9)
        return kBatchMethodNotAvailable;
    // Fresh tables for every picture: a palette picture under equalization would take the last one's.
    TFuncLookupTable lut;
    lut.Gain = step.Gain;
    lut.Offset = step.Offset;
    lut.Gamma = step.Gamma;
    // The grey limits are clamped to the 8-bit range, e.g. a Gmin of -5 becomes 0 and a Gmax of
    // 300 becomes 255.
    lut.Gmin = std::clamp(step.Gmin, 0, 255);
    lut.Gmax = std::clamp(step.Gmax, 0, 255);
    lut.Nsteps = step.Nsteps;
    // The histogram of the picture processed, not the record's: after an earlier step that is a stack picture.
    BuildLookupTable(lut, lcAll, step.Method, source);
    // The builder may change the step count, and the tables go back into the step. The step is
    // therefore rewritten for every picture, and the last picture's tables remain on it.
    step.Nsteps = lut.Nsteps;
    step.Tables = {lut.Red, lut.Green, lut.Blue};
    return 0;
}

int ApplyBatchFilter(const TFuncImageProcessing& step, const TmcmImage* source, TmcmImage* result)
{
    const int method = step.Method;
    const int effect = step.FilterEffect;
    // Methods the batch does not offer, whatever the image-processing steps do with them.
    if (method < 0 || method >= 18 || (method == 1 && effect == 2) || (method == 8 && (effect < 0 || effect > 2)))
        return kBatchMethodNotAvailable;
    TFuncFilter filter;
    filter.FilterMethod = std::uint8_t(method);
    filter.FilterEffect = effect;
    // The step's size is clamped to 1..kFilterSizeMax and its threshold to ±kFilterThresholdLimit
    // before the filter sees them.
    filter.FilterSize = std::clamp(step.FilterSize, 1, kFilterSizeMax);
    filter.FilterThreshold = std::clamp(step.FilterThreshold, -kFilterThresholdLimit, kFilterThresholdLimit);
    filter.NoiseLevel = step.Noise;
    filter.GaussianNoise = FunctionSettings.GaussianNoise != 0;
    // The batch sizes the user kernel by the step and the Wallis window by the measuring settings,
    // the other way round from the image-processing steps.
    AlgorithmParameters algorithm = AlgorithmSettings;
    if (method == 7)
        algorithm.FilterSize = filter.FilterSize;
    if (method == 8 && effect == 0)
        filter.FilterSize = std::clamp(AlgorithmSettings.FilterSize, 1, kFilterSizeMax);
    TImageStepContext context;
    context.Algorithm = &algorithm;
    // An effect outside 0..2 fails: the filter's last code may be 0 and pass an unfiltered picture as done.
    // A batch step holds no structuring picture: the morphology methods end with 3004.
    return ApplyFilterStep(filter, source, result, context);
}

// Light fall-off takes its parameters from the image's own orientation, not from the step.
int ApplyBatchLightFallOff(const TImageRecord& image, const TmcmImage* source, TmcmImage* result)
{
    TFuncLightFallOff step;
    step.Parameters = image.Orientation;
    return ApplyLightFallOff(step, source, result);
}

int RunImageProcessingStep(TFuncImageProcessing& step, TBatchContext& context)
{
    if (step.Images.empty())
        return kBatchNoImages;
    context.Line(step.Name + QStringLiteral(" started"));
    int first = 0;
    int processed = 0;
    int failed = 0;
    // Each image: take the working picture, build a result of the same format, apply the step's
    // kind, and on success push the result onto the stack (and replace the picture if asked).
    const bool finished = batchEachImage(context, step, step.Images, [&](int number, TImageRecord* image) {
        bool loadedHere = false;
        int status = 0;
        // An image with a stack works on the stack's top, so a second processing step continues
        // from the first step's result.
        const TmcmImage* source = batchWorkingPicture(*image, loadedHere, status);
        if (!source) {
            // Named as a failure: skipped with status 0, an image that did not load would pass unseen.
            batchImageFailed(context, number, status, failed, first);
            return;
        }
        // The result has the source's format, so lookup tables and filters write into a picture of
        // matching layout.
        std::unique_ptr<TmcmImage> result = CreateImageLike(source, source->ImageFormat());
        if (!result) {
            status = Status::NoPicture;
        } else if (step.Kind == 0) {
            status = BuildBatchLookupTable(step, source);
            if (status == 0) {
                TFuncLookupTable lut;
                lut.Red = step.Tables[0];
                lut.Green = step.Tables[1];
                lut.Blue = step.Tables[2];
                status = ApplyLookupTableStep(lut, source, result.get());
            }
        } else if (step.Kind == 1) {
            status = ApplyBatchFilter(step, source, result.get());
        } else if (step.Kind == 2) {
            status = ApplyBatchLightFallOff(*image, source, result.get());
        } else {
            status = kBatchMethodNotAvailable;
        }
        // Every image with a picture counts as processed, also when it then failed, so "processed"
        // may include the failed ones.
        ++processed;
        if (context.ReportLevel >= 1)
            context.Line(QStringLiteral("  Image ") + batchNumber(number) + QStringLiteral("  ") + step.Name);
        // Only a successful result goes on the stack or replaces the picture: a failed filter's blank
        // result would otherwise take the place of the image's picture.
        if (status == 0) {
            // The stack is kept before it grows, so an abort brings back the stack as it was
            // before the run.
            if (context.Snapshot)
                context.Snapshot->KeepStack(*image);
            AddToImageStack(*image, result.get());
            // Each success replaces the preview, so the last image processed is the one shown.
            context.Preview = CloneImage(result.get());
            // In test mode the picture is never replaced, whatever Replace says; the result only
            // goes on the stack.
            if (step.Replace && context.Store) {
                if (context.Snapshot)
                    context.Snapshot->KeepPicture(*image, loadedHere);
                batchSetPicture(*image, CloneImage(result.get()));
                image->Modified = true;
                image->HistogramValid = false;
                loadedHere = false;  // the new picture stays
            }
            // These marks let RunBatch later copy the stack top into the picture when the sequence
            // setting asks for it.
            context.BatchMarks.insert(number);
        } else {
            batchImageFailed(context, number, status, failed, first);
        }
        // A picture loaded just for this image is unloaded again; one that was replaced stays
        // loaded.
        if (loadedHere)
            UnloadImage(*image);
    });
    if (!finished)
        return kBatchAborted;
    if (first != 0)
        context.Line(QStringLiteral("  ****  ") + BatchStatusText(first));
    context.FailedImages = failed;
    batchClosing(context, processed, failed);
    return first;
}

// ---- Image measurement ---------------------------------------------------------------------------

int RunImageMeasurementStep(TFuncImageMeasurement& step, TBatchContext& context)
{
    if (step.Images.empty())
        return kBatchNoImages;
    TCoordinateListXY collection;
    context.Line(step.Name + QStringLiteral(" started"));
    int first = 0;
    int images = 0;
    int failed = 0;
    long long points = 0;
    const bool finished = batchEachImage(context, step, step.Images, [&](int number, TImageRecord* image) {
        // An image without any point list is passed over silently: not counted, not failed and not
        // reported.
        if (!image->ImagePoints)
            return;
        bool loadedHere = false;
        int status = 0;
        const TmcmImage* picture = batchWorkingPicture(*image, loadedHere, status);
        if (!picture) {
            // Named as a failure: skipped unseen, an image that did not load would look measured.
            batchImageFailed(context, number, status, failed, first);
            return;
        }
        // This changes the global algorithm setting, and the change remains after the step.
        AlgorithmSettings.Algorithm = step.Method;
        const TransParameterSet& toPixel = image->Orientation.ImageToPixel;
        // `present` is taken before the loop, so points that Storing 0 appends in this loop are
        // not measured again. The second bound also holds should the list get shorter.
        const int present = image->ImagePoints->Count;
        int count = 0;
        for (int k = 0; k < present && k < image->ImagePoints->Count; ++k) {
            const ImagePointRecord point = image->ImagePoints->Points[size_t(k)];
            // Reference mode 0 takes only points with image number 0, mode 1 takes every point,
            // and mode 2 takes points whose code equals ReferenceCode.
            const bool taken = (step.ReferenceMode == 0 && point.ImageNumber == 0) || step.ReferenceMode == 1 ||
                               (step.ReferenceMode == 2 && point.PointCode == step.ReferenceCode);
            if (!taken)
                continue;
            ImagePointRecord pixel;
            // The point goes through ImageToPixel into pixels for measuring, and the measured
            // pixel comes back through the inverse of the same transform.
            TransformPointAffine(point, pixel, toPixel);
            pixel.PointNumber = point.PointNumber;
            pixel.PointCode = point.PointCode;
            const int pointStatus = MeasureImagePoint(picture, AlgorithmSettings, pixel);
            if (context.ReportLevel >= 1)
                context.Line(QStringLiteral("  Image ") + batchNumber(number) + QStringLiteral("  Point ") +
                             batchNumber(point.PointNumber) + QStringLiteral("   Error ") + batchNumber(pointStatus));
            // A point that did not measure is skipped; the image still counts as done, since only
            // a picture that did not load fails it.
            if (pointStatus != 0)
                continue;
            ImagePointRecord back;
            TransformPointAffineInverse(pixel, back, toPixel);
            ImagePointRecord measured = point;
            measured.X = back.X;
            measured.Y = back.Y;
            if (step.NewCode != 0)
                measured.PointCode = step.NewCode;
            // The raised image number also keeps reference mode 0 from choosing this point on a
            // later run.
            measured.ImageNumber += 1;  // measured points no longer count as existing
            // Storing 0 appends the measured point next to the original, Storing 1 adds or
            // replaces it by number, and Storing 2 writes nothing to the image.
            if (context.Store) {
                if (step.Storing == 0)
                    AddPointXY(*image->ImagePoints, measured);
                else if (step.Storing == 1)
                    AddOrReplacePointXY(*image->ImagePoints, measured);
            }
            // The collection is filled in test mode too; it is only written to a file after the
            // loop.
            if (step.Storing == 2) {
                // In the collection the image number holds the source image's number, so the
                // exported file tells the images apart.
                measured.ImageNumber = number;
                AddPointXY(collection, measured);
            }
            if (context.ReportLevel >= 2)
                context.Line(QStringLiteral("    xp=") + batchReal(pixel.X, 5) + QStringLiteral("  yp=") +
                             batchReal(pixel.Y, 5) + QStringLiteral("   xp=") + batchReal(back.X, 5) +
                             QStringLiteral("  yp=") + batchReal(back.Y, 5));
            ++count;
        }
        if (context.ReportLevel >= 1)
            context.Line(QStringLiteral("  Image ") + batchNumber(number) + QStringLiteral("  ") + batchNumber(count) +
                         QStringLiteral("  points processed"));
        ++images;
        points += count;
        if (loadedHere)
            UnloadImage(*image);
    });
    if (!finished)
        return kBatchAborted;
    // Without an output file name the collected points are not written anywhere.
    if (step.Storing == 2 && !step.OutputFile.isEmpty()) {
        int status = 0;
        // The step's own layout: the dialog's last choice wrote an earlier step's ".pho" in another file's layout.
        ExportImageCoordinates(step.OutputFile, false, false, step.ExportLayout, 0, &collection, status);
        // A file that could not be written is the step's failure, not a silent success.
        if (status != 0)
            context.Line(QStringLiteral("  ****  ") + step.OutputFile + QStringLiteral(": ") + BatchStatusText(status));
        // A failed export becomes the step's status when no image failed before it.
        batchKeepFirst(first, status);
    }
    context.FailedImages = failed;
    batchClosing(context, images, failed);
    // The point total counts only the points that measured, across all images.
    context.Line(QStringLiteral("  ") + batchNumber(points) + QStringLiteral(" points processed"));
    return first;
}

// ---- Orientation ---------------------------------------------------------------------------------

int CollectControlPoints(const TImageRecord& image, const TBodyRecord& body, TCoordinateListXY& imagePoints,
                         TCoordinateListXYZ& objectPoints, std::uint8_t estimated)
{
    // The two lists are filled in step: entry k of each belongs to the same point number.
    if (!image.ImagePoints || !body.Points)
        return 0;
    InteriorOrientation interior = image.Orientation.Interior;
    for (const ImagePointRecord& p : image.ImagePoints->Points) {
        ObjectPointRecord q;
        // An image point without an object point of the same number is left out.
        if (FindPointXYZ(*body.Points, p.PointNumber, q) < 0)
            continue;
        ImagePointRecord corrected = p;
        // With the raw-coordinates setting, the points go to the resection uncorrected.
        if (!FunctionSettings.ResectionRawImageCoords)
            CorrectForResection(p, corrected, interior, DistortionAll, estimated);
        AddPointXY(imagePoints, corrected);
        AddPointXYZ(objectPoints, q);
    }
    // The count is that of the list passed in; the callers pass empty lists, so it equals the
    // number of pairs added.
    return imagePoints.Count;
}

namespace {

int batchMinimumResectionPoints()
{
    // Resection method 0 needs 4 points, method 1 needs 6, and any other method sets no minimum.
    switch (FunctionSettings.ResectionMethod) {
    case 0: return 4;
    case 1: return 6;
    default: return 0;
    }
}

int batchOrientImage(TFuncOrientation& step, const TImageRecord& image, const TBodyRecord& body)
{
    // Sigma0 is reset, so an image that fails early does not report the previous image's sigma.
    step.Sigma0 = 0.0;
    TCoordinateListXY imagePoints;
    TCoordinateListXYZ objectPoints;
    // Corrected for the terms to estimate too, the points gave only leftovers, stored as the interior.
    const std::uint8_t estimated = step.Method == 1 ? std::uint8_t(UnknownPrincipal) : step.Unknowns;
    const int count = CollectControlPoints(image, body, imagePoints, objectPoints, estimated);
    // Taken before the point count: the report of an image with too few points shows its own
    // orientation, not the previous image's result.
    step.WorkingSet = image.Orientation;
    if (count < batchMinimumResectionPoints())
        return kBatchTooFewPoints;
    int status = 0;
    double sigma = 0.0;
    ObjectPointRecord deviations;
    // Method 0 first gets start values: approximation 1 uses the general approximation, 2 a
    // resection of mode 0 whose interior is then put back, and any other value starts from the
    // image's own orientation. The adjustment of mode 1 with the step's unknowns follows only if
    // those start values succeeded.
    if (step.Method == 0) {
        if (step.Approximation == 1)
            ApproximateResectionGeneral(imagePoints, objectPoints, step.WorkingSet, count, status);
        else if (step.Approximation == 2) {
            ComputeResection(&image, imagePoints, objectPoints, step.WorkingSet, 0, count, 0, status, 0, sigma,
                             deviations);
            // The DLT's own interior, held fixed by the adjustment, put the exterior orientation off by mm.
            step.WorkingSet.Interior = image.Orientation.Interior;
        }
        if (status == 0)
            ComputeResection(&image, imagePoints, objectPoints, step.WorkingSet, 1, count, step.Unknowns, status, 0,
                             step.Sigma0, deviations);
    } else if (step.Method == 1) {
        ComputeResection(&image, imagePoints, objectPoints, step.WorkingSet, 0, count, 0, status, 0, step.Sigma0,
                         deviations);
    }
    return status;
}

void batchOrientationLines(const TFuncOrientation& step, const TBatchContext& context)
{
    const ExteriorOrientation& e = step.WorkingSet.Exterior;
    const InteriorOrientation& i = step.WorkingSet.Interior;
    context.Line(QStringLiteral("    Sigma: ") + batchReal(step.Sigma0, 8));
    context.Line(QStringLiteral("    X0:    ") + batchReal(e.X0, 8));
    context.Line(QStringLiteral("    Y0:    ") + batchReal(e.Y0, 8));
    context.Line(QStringLiteral("    Z0:    ") + batchReal(e.Z0, 8));
    context.Line(QStringLiteral("    Omega: ") + batchReal(e.Omega, 8));
    context.Line(QStringLiteral("    Phi:   ") + batchReal(e.Phi, 8));
    context.Line(QStringLiteral("    Kappa: ") + batchReal(e.Kappa, 8));
    // Which interior groups are listed depends on the global ResectionUnknowns bits, not on the
    // step's own unknowns.
    const std::uint8_t groups = FunctionSettings.ResectionUnknowns;
    const auto group = [&](std::uint8_t bit, std::initializer_list<std::pair<const char*, double>> values) {
        if (!(groups & bit))
            return;
        for (const auto& [name, value] : values)
            context.Line(QStringLiteral("       ") + QLatin1String(name) + batchReal(value, 8));
    };
    group(UnknownPrincipal, {{"ck: ", i.Ck}, {"x0: ", i.Xh}, {"y0: ", i.Yh}});
    group(UnknownRadial, {{"A1: ", i.A1}, {"A2: ", i.A2}, {"A3: ", i.A3}});
    group(UnknownTangential, {{"B1: ", i.B1}, {"B2: ", i.B2}});
    group(UnknownAffinity, {{"C1: ", i.C1}, {"C2: ", i.C2}});
}

}  // namespace

int RunOrientationStep(TFuncOrientation& step, TBatchContext& context)
{
    // The protocol file is set before the checks, so even a failed check reports this step's file.
    context.ProtocolFile = ProtocolFileName(QStringLiteral("resection.txt"));
    TBodyRecord* body = batchBody(step.SourceObject, step.Source);
    if (!body)
        return kBatchNoObject;
    if (step.Images.empty())
        return kBatchNoImages;
    context.Line(step.Name + QStringLiteral(" started"));
    // The sums collect the ten calibration values of each image that oriented successfully;
    // `counted` is the divisor for the mean.
    std::array<double, 10> sums{};
    int counted = 0;
    int failed = 0;
    int first = 0;
    std::vector<TImageRecord*> oriented;
    const bool finished = batchEachImage(context, step, step.Images, [&](int number, TImageRecord* image) {
        // WorkingSet is reused for each image and holds the current image's result until the next
        // image starts.
        const int status = batchOrientImage(step, *image, *body);
        if (status == 0) {
            const auto values = batchCalibrationValues(step.WorkingSet.Interior);
            for (size_t k = 0; k < values.size(); ++k)
                sums[k] += *values[k];
        }
        batchImageResult(context, number, status, counted, failed, first);
        if (context.ReportLevel >= 2)
            batchOrientationLines(step, context);
        // Exterior orientation is always stored, interior only when Calibration is not 0, and only
        // the images stored here get the mean later.
        if (context.Store && status == 0) {
            image->Orientation.Exterior = step.WorkingSet.Exterior;
            if (step.Calibration != 0)
                image->Orientation.Interior = step.WorkingSet.Interior;
            image->Modified = true;
            oriented.push_back(image);
        }
    });
    if (!finished)
        return kBatchAborted;
    // Calibration 2 averages over the successful images, e.g. ck values of 10.0 and 10.2 give
    // 10.1. The mean also goes into the step's WorkingSet. In test mode it is reported but given
    // to no image, because `oriented` stays empty.
    if (step.Calibration == 2 && counted > 0) {
        const auto values = batchCalibrationValues(step.WorkingSet.Interior);
        context.Line(QStringLiteral("Mean calibration"));
        for (size_t k = 0; k < values.size(); ++k) {
            *values[k] = sums[k] / counted;
            context.Line(QStringLiteral("  ") + kBatchCalibrationNames[k] + batchReal(*values[k], 8));
        }
        // Every image the step oriented gets the mean, not only the last one.
        for (TImageRecord* image : oriented) {
            const auto target = batchCalibrationValues(image->Orientation.Interior);
            for (size_t k = 0; k < target.size(); ++k)
                *target[k] = *values[k];
        }
    }
    context.FailedImages = failed;
    batchClosing(context, counted, failed);
    return first;
}

// ---- 3D coordinates ------------------------------------------------------------------------------

namespace {

int batchIntersectPoints(const TFunc3Dcoordinates& step, TBodyRecord& target, TBatchContext& context, bool& aborted)
{
    // Only images that exist and have point lists give rays.
    std::vector<TImageRecord*> images;
    for (int number : step.Images)
        if (TImageRecord* image = GetImageRecord(ProjectImages, number); image && image->ImagePoints)
            images.push_back(image);
    std::vector<int> numbers;
    std::set<int> seen;
    // Point numbers are collected without duplicates, in the order first met, so each point is
    // intersected once.
    for (const TImageRecord* image : images)
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            if (seen.insert(p.PointNumber).second)
                numbers.push_back(p.PointNumber);
    if (context.Store && !target.Points)
        target.Points = std::make_unique<TCoordinateListXYZ>(&target);
    // Interiors are copied once per image instead of being read again for every point.
    std::map<const TImageRecord*, InteriorOrientation> interiors;
    for (const TImageRecord* image : images)
        interiors[image] = image->Orientation.Interior;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    int count = 0;
    // `units` weighs this step's part of the bar. Example: point 25 of 50 with three images gives
    // percent 50 and units 3, which RunBatch turns into (0 + 3·50)/3 = 50 %.
    const int units = int(step.Images.size());
    for (size_t index = 0; index < numbers.size(); ++index) {
        const int number = numbers[index];
        if (context.PartProgress)
            context.PartProgress(int(index * 100 / numbers.size()), units);
        // The stop is asked before each point, not each image, so StoppedAt names a point number.
        if (context.Aborted && context.Aborted()) {
            context.StoppedAt = step.Name + QStringLiteral(", before point ") + batchNumber(number);
            aborted = true;
            return count;
        }
        TCoordinateListXY rays;
        for (const TImageRecord* image : images) {
            ImagePointRecord p;
            if (FindPointXY(*image->ImagePoints, number, p) < 0)
                continue;
            // The ray carries the number of the image it came from, set on the point and on its
            // corrected copy.
            p.ImageNumber = image->ImageNumber;
            ImagePointRecord corrected = p;
            // Distortion is corrected with the image's interior and the layout's correction flags.
            CorrectDistortion(p, corrected, interiors[image], flags);
            corrected.ImageNumber = image->ImageNumber;
            AddPointXY(rays, corrected);
        }
        // A point seen in fewer than two images is skipped without a report line.
        if (rays.Count < 2)
            continue;
        ObjectPointRecord point;
        point.PointNumber = number;
        double relative = 0.0, spatial = 0.0;
        const int status = ForwardIntersection(&rays, point, true, relative, spatial);
        // Failed points are listed too: with successes alone a point that did not intersect passes unseen.
        if (context.ReportLevel >= 1)
            context.Line(QStringLiteral("  Point ") + batchNumber(number) + QStringLiteral("   Error ") +
                         batchNumber(status));
        if (status != 0)
            continue;
        ++count;
        point.PointNumber = number;
        // Add-or-replace, so running the step again overwrites points of the same number instead
        // of adding them twice.
        if (context.Store)
            AddOrReplacePointXYZ(*target.Points, point);
    }
    return count;
}

int batchPlaneTransformPoints(const TFunc3Dcoordinates& step, TBodyRecord& target, TBatchContext& context,
                              bool& aborted)
{
    // The target gets a point list in store mode only; test mode just counts.
    if (context.Store && !target.Points)
        target.Points = std::make_unique<TCoordinateListXYZ>(&target);
    int count = 0;
    const size_t units = step.Images.size();
    for (size_t index = 0; index < units; ++index) {
        const int number = step.Images[index];
        if (context.PartProgress)
            context.PartProgress(int(index * 100 / units), int(units));
        if (batchStopHere(context, step, number)) {
            aborted = true;
            return count;
        }
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        if (!image || !image->ImagePoints)
            continue;
        if (context.ReportLevel >= 1)
            context.Line(QStringLiteral("  Image ") + batchNumber(number));
        for (const ImagePointRecord& p : image->ImagePoints->Points) {
            // Points that are switched off are left out.
            if (p.PointOff != 0)
                continue;
            ObjectPointRecord q;
            ClearObjectPoint(q);
            // Each point is mapped with mode 3 at height 0.0, and its object point takes the image
            // number as its code.
            ImageToObjectAtHeight(p, image->Orientation, 3, 0.0, q);
            q.PointNumber = p.PointNumber;
            q.PointCode = number;
            ++count;
            if (context.ReportLevel >= 2)
                context.Line(QStringLiteral("    Point ") + batchNumber(p.PointNumber));
            if (context.Store)
                AddPointXYZ(*target.Points, q);
        }
    }
    return count;
}

}  // namespace

int Run3DCoordinatesStep(TFunc3Dcoordinates& step, TBatchContext& context)
{
    context.ProtocolFile = ProtocolFileName(QStringLiteral("intersection.txt"));
    TBodyRecord* target = batchBody(step.TargetObject, step.Target);
    if (!target)
        return kBatchNoObject;
    // At least two images are required for either method.
    if (step.Images.size() < 2)
        return kBatchNoImages;
    context.Line(step.Name + QStringLiteral(" started"));
    bool aborted = false;
    int count = 0;
    // Methods other than 0 and 4 compute nothing and end with kBatchNoPointComputed.
    if (step.Method == 0)
        count = batchIntersectPoints(step, *target, context, aborted);
    else if (step.Method == 4)
        count = batchPlaneTransformPoints(step, *target, context, aborted);
    if (aborted)
        return kBatchAborted;
    // Both loops go by point or call PartProgress themselves, so the images count as done only
    // here, all at once.
    for (size_t i = 0; i < step.Images.size(); ++i)
        batchImageDone(context);
    context.Line(QStringLiteral("  ") + batchNumber(count) + QStringLiteral(" points calculated"));
    // A step with no computed point fails, in test mode too.
    return count == 0 ? kBatchNoPointComputed : 0;
}

// ---- Rectification -------------------------------------------------------------------------------

namespace {

// The source's orientation for one run: with AllImages the step's plane coefficients replace the
// image's own while the engine runs.
class TBatchOrientationSwap {
public:
    // The original orientation is copied before any change; without AllImages nothing is swapped.
    TBatchOrientationSwap(TImageRecord& image, const TFuncRectification& step) : image_(image), kept_(image.Orientation)
    {
        if (!step.AllImages)
            return;
        image.Orientation.Exterior.ProjectivePar = step.ParameterSet.Exterior.ProjectivePar;
        image.Orientation.PolynomialParX = step.ParameterSet.PolynomialParX;
        image.Orientation.PolynomialParY = step.ParameterSet.PolynomialParY;
    }
    // The destructor puts the whole original orientation back, on every way out of the scope.
    ~TBatchOrientationSwap() { image_.Orientation = kept_; }
    TBatchOrientationSwap(const TBatchOrientationSwap&) = delete;
    TBatchOrientationSwap& operator=(const TBatchOrientationSwap&) = delete;

private:
    TImageRecord& image_;
    ImageParameterSet kept_;
};

// The engine's progress within one image, handed on as the run's progress.
class TBatchRowProgress final : public TevoServices {
public:
    explicit TBatchRowProgress(const TBatchContext& context) : context_(context) {}
    void SetProgressPosition(int position) override
    {
        if (context_.PartProgress)
            context_.PartProgress(position, 1);
    }

private:
    const TBatchContext& context_;
};

int batchRectifyImage(const TFuncRectification& step, TImageRecord& image, const TRectificationArea& area,
                      TBatchContext& context)
{
    const TmcmImage* source = image.Picture.get();
    // -1 is returned for an image without a picture or a missing, invalid or empty area.
    if (!source || !area.Valid() || area.Width < 1 || area.Height < 1)
        return -1;
    const TRectificationRun run = BatchRectificationRun(step, image, area);
    const RectificationOptions& options = run.Options;
    auto target = std::make_unique<TImageRecord>();
    // The target picture has the source's format, the area's size, and the layout's background
    // colour wherever no source pixel falls.
    target->Picture = CreateImage(source->ImageFormat(), area.Width, area.Height, LayoutSettings.BackgroundColor);
    if (!target->Picture)
        return Status::NoPicture;
    // Pictures with one byte per pixel also take the source's palette.
    if (source->BytesPerPixel() == 1)
        target->Picture->SetPalette(source->Palette());
    int status = 0;
    {
        TBatchOrientationSwap swap(image, step);
        TBatchRowProgress progress(context);
        status = RunRectification(run, *target, &progress, {});
    }
    if (status != 0)
        return status;
    // A preview is produced even in test mode; only storing the image waits for Store.
    context.Preview = CloneImage(target->Picture.get());
    if (!context.Store)
        return 0;
    // The plane-type orientation of every rectified image: a copy of the source's orientation would
    // read the new picture's pixels as the source camera's.
    SetRectifiedImageOrientation(target->Orientation, area, run.MirrorColumns, run.MirrorRows, options.CoordinatePlane);
    target->Picture->SetModified(true);
    target->Modified = true;
    const QString name = FreeProductImageName(RectifiedImageName(false, image.ImageNumber, 0));
    // The record is released to the services. If they did not add it, it joins the list here under
    // the next free number, or 0 when none is free.
    TImageRecord* raw = target.release();
    Services().AddImageToProject(raw, name, 0);
    if (ProjectImages.IndexOfObject(raw) < 0) {
        // No main window to take it: the record joins the list here.
        raw->ImageFile = name;
        raw->ImageNumber = NextFreeImageNumber(ProjectImages, 0).value_or(0);
        AddImageRecord(ProjectImages, std::unique_ptr<TImageRecord>(raw), false);
    }
    return 0;
}

}  // namespace

TRectificationRun BatchRectificationRun(const TFuncRectification& step, TImageRecord& image,
                                        const TRectificationArea& area)
{
    // Every other option comes from the settings for this one image and area.
    TRectificationRun run = RectificationRunFromSettings({&image}, area);
    // The step's own plane function: the settings' method would make every step run the method last
    // chosen anywhere (an orthophoto method included).
    run.Options.RectificationMethod = step.PlaneFunction;
    // The fitted element the current object keeps; without one the element stays empty, which the
    // plane functions do not read.
    if (CurrentObject)
        BodyFittedPlane(*CurrentObject, run.Element);
    return run;
}

int RunRectificationStep(TFuncRectification& step, TBatchContext& context)
{
    context.ProtocolFile = ProtocolFileName(QStringLiteral("resection.txt"));
    if (step.Images.empty())
        return kBatchNoImages;
    context.Line(step.Name + QStringLiteral(" started"));
    int first = 0;
    int counted = 0;
    int failed = 0;
    // Numbers first: the images the step adds join the same list.
    const std::vector<int> numbers = step.Images;
    const bool finished = batchEachImage(context, step, numbers, [&](int number, TImageRecord* image) {
        bool loadedHere = false;
        int status = 0;
        // Only a missing picture is loaded, and loadedHere remembers to unload it after the image.
        if (!image->Picture) {
            int loadStatus = 0;
            // Named as a failure: skipped unseen, an image that did not load would look rectified.
            if (!LoadImagePicture(*image, &loadStatus))
                status = loadStatus != 0 ? loadStatus : 2;
            else
                loadedHere = true;
        }
        if (status == 0)
            status = batchRectifyImage(step, *image, step.AllImages ? context.BatchArea : step.Area, context);
        if (status == 0 && context.Store)
            StoreLayoutRectificationArea(context.BatchArea);
        // Load failures, invalid areas and engine failures all go through the same result
        // handling.
        batchImageResult(context, number, status, counted, failed, first);
        if (loadedHere)
            UnloadImage(*image);
    });
    if (!finished)
        return kBatchAborted;
    context.FailedImages = failed;
    batchClosing(context, counted, failed);
    return first;
}

int RunBatchStep(TBatchStep& step, TBatchContext& context)
{
    // The cases follow the variant's alternatives; the default stands for index 5, rectification.
    switch (step.index()) {
    case 0: return RunImageCoordinatesStep(std::get<0>(step), context);
    case 1: return RunImageProcessingStep(std::get<1>(step), context);
    case 2: return RunImageMeasurementStep(std::get<2>(step), context);
    case 3: return RunOrientationStep(std::get<3>(step), context);
    case 4: return Run3DCoordinatesStep(std::get<4>(step), context);
    default: return RunRectificationStep(std::get<5>(step), context);
    }
}

// ---- Run -----------------------------------------------------------------------------------------

TBatchRunResult::TBatchRunResult() = default;
TBatchRunResult::~TBatchRunResult() = default;
TBatchRunResult::TBatchRunResult(TBatchRunResult&&) noexcept = default;
TBatchRunResult& TBatchRunResult::operator=(TBatchRunResult&&) noexcept = default;

QString BatchReportFileName()
{
    // The default report file goes into the protocol folder.
    return ProtocolFileName(QStringLiteral("BatchReport.txt"));
}

namespace {

void batchClearAllStacks(TBatchSnapshot* snapshot)
{
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (!image || image->ImageStack.empty())
            continue;
        // With a snapshot, the stack is kept before it is cleared, so Restore can bring it back.
        // Passing null clears it for good.
        if (snapshot)
            snapshot->KeepStack(*image);
        ClearImageStack(*image);
    }
}

}  // namespace

TBatchRunResult RunBatch(TBatchStepList& steps, const TBatchRunOptions& options)
{
    TBatchRunResult result;
    TBatchSnapshot snapshot;
    TBatchContext context;
    // Test mode is simply a run that stores nothing; no snapshot is taken for it.
    context.Store = !options.Test;
    context.ReportLevel = options.ReportLevel;
    context.BatchArea = options.BatchArea;
    context.Aborted = options.Aborted;
    // Each line is kept for the report file and also passed on live when the caller listens.
    context.Report = [&](const QString& line) {
        result.Report << line;
        if (options.Report)
            options.Report(line);
    };
    if (context.Store) {
        snapshot.Take();
        context.Snapshot = &snapshot;
    }
    // The bar runs from 0 to 100 through the images of each step, rounded to the nearest percent.
    long long total = 1;
    long long done = 0;
    // Progress is in hundredths divided by the images of the step, rounded and clamped. Example:
    // total 4 and done 1 give 100/4 = 25 %.
    const auto percentOf = [&](double hundredths) {
        return int(std::clamp(std::nearbyint(hundredths / double(total)), 0.0, 100.0));
    };
    const auto progress = [&] {
        if (options.Progress)
            options.Progress(percentOf(double(done) * 100));
    };
    context.ImageDone = [&] {
        ++done;
        progress();
    };
    // A step's partial progress adds units × percent to the finished images, clamped to 0..100
    // percent and at least 0 units.
    context.PartProgress = [&](int percent, int units) {
        if (options.Progress)
            options.Progress(percentOf(double(done) * 100 + double(std::max(0, units)) * std::clamp(percent, 0, 100)));
    };

    for (size_t index = 0; index < steps.size(); ++index) {
        TBatchStepItem& item = steps[index];
        if (!item.Selected)
            continue;
        const bool processing = item.Step.index() == 1;
        // Only a processing step that heads the list starts from empty stacks; one further down works
        // on the stacks the steps before it (or an earlier run) left.
        if (processing && index == 0)
            batchClearAllStacks(context.Snapshot);
        if (options.StepStarting)
            options.StepStarting(index);
        // At least 1, so a step without images never divides by zero.
        total = std::max<long long>(1, (long long)BatchFunctionOf(item.Step).Images.size());
        done = 0;
        progress();
        const int status = RunBatchStep(item.Step, context);
        // `done` is set to the total after the step, so the bar reaches 100 % whatever the step
        // counted.
        done = total;
        progress();
        result.LastStatus = status;
        if (processing && status == 0)
            result.ProcessingSucceeded = true;
        // Only a user stop, shown by a non-empty StoppedAt, marks the run aborted and leads to the
        // restore below.
        if (status == kBatchAborted && !context.StoppedAt.isEmpty()) {
            result.Aborted = true;
            break;
        }
        // Any failure asks the caller whether to stop. Stopping here ends the run without
        // restoring the project, and the failed step gets no StepDone call.
        if (status != 0 && options.AskAbort && options.AskAbort(BatchFunctionOf(item.Step).Name, status))
            break;
        // The preview handed on may be an earlier step's, since a step only sets it on success.
        if (options.StepDone)
            options.StepDone(status, context.Preview.get());
    }

    if (result.Aborted) {
        result.StoppedAt = context.StoppedAt;
        context.Line(QStringLiteral("Batch processing aborted: ") + context.StoppedAt);
        if (context.Store) {
            snapshot.Restore();
            context.Line(QStringLiteral("The project was restored as it was before the run"));
        }
        // The marks are cleared so no picture is replaced from a stack and the caller gets none
        // back.
        context.BatchMarks.clear();
    }
    // After a test run or an abort all stacks are dropped; they are not kept in the snapshot,
    // which has already been restored.
    if (options.Test || result.Aborted) {
        batchClearAllStacks(nullptr);
    } else if (result.ProcessingSucceeded) {
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            TImageRecord* image = ProjectImages.Object(i);
            if (!image)
                continue;
            // Sequence state 1 drops every stack. State 2 gives each marked image with a stack its
            // top picture and keeps the stack; other values leave everything as is.
            if (LayoutSettings.ImageSequenceState == 1) {
                ClearImageStack(*image);
            } else if (LayoutSettings.ImageSequenceState == 2 && context.BatchMarks.count(image->ImageNumber) &&
                       !image->ImageStack.empty()) {
                batchSetPicture(*image, CloneImage(image->ImageStack.back().get()));
                image->Modified = true;
                image->HistogramValid = false;
            }
        }
    }

    // The report is written after every run, including aborted and test runs; a file that cannot
    // be opened or committed shows only in ReportStatus.
    TTextFile report;
    const QString reportFile = options.ReportFile.isEmpty() ? BatchReportFileName() : options.ReportFile;
    result.ReportStatus = report.Open(reportFile, tmRewrite);
    if (result.ReportStatus == 0) {
        for (const QString& line : result.Report)
            report.WriteLine(line);
        result.ReportStatus = report.Commit();
    }
    // The bar ends at 100 also when the run stopped early.
    if (options.Progress)
        options.Progress(100);
    // The preview moves out of the context, so the result owns it.
    result.Preview = std::move(context.Preview);
    result.ProtocolFile = context.ProtocolFile;
    result.BatchMarks = context.BatchMarks;
    return result;
}
