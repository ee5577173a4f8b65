/*
 * Drives the resection frame for one image and one object: two check lists of point numbers, a
 * working parameter set copied from the image, and the results (sigma 0, deviations, residuals).
 * Compute pairs the numbers ticked in both lists, corrects the image points unless raw coordinates
 * are chosen, and runs space resection with automatic or typed start values, or DLT. The residuals
 * it writes into the image's points are saved first and put back by restoreResiduals unless store
 * accepts the result. Save asks the caller through Ask and copies all, or only the exterior,
 * values into the image. Close, Forget and DropProject end the session; DropProject leaves the
 * records untouched.
 */
#include "ResectionModel.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "NameTables.h"
#include "ProgramState.h"
#include "Resection.h"
#include "StringUnit.h"
#include "ResectionApprox.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Units.h"

#include <QStringList>

#include <cmath>
#include <map>
#include <numbers>

QString ResectionMethodName(std::uint8_t method)
{
    return method < ResectionApproxNames.size() ? ResectionApproxNames[method] : QString();
}

std::uint8_t NextResectionMethod(std::uint8_t method)
{
    // The manual method and any higher value lead back to space resection; every other method
    // steps up by one.
    return method >= ResectionManual ? std::uint8_t(ResectionSpace) : std::uint8_t(method + 1);
}

// Space resection needs 4 points and DLT 6; the manual method and any other value need none.
int ResectionMinPoints(std::uint8_t method)
{
    switch (method) {
    case ResectionSpace:
        return 4;
    case ResectionDlt:
        return 6;
    default:
        return 0;
    }
}

// A positive status is an error, a negative one a warning, and zero gives no message.
QString ResectionStatusMessage(int status)
{
    if (status > 0)
        return QStringLiteral("Orientation not computed, error:") + QString::number(status);
    if (status < 0)
        return QStringLiteral("Calculation terminated with warning ") + QString::number(status);
    return {};
}

TResectionModel::TResectionModel() = default;
TResectionModel::~TResectionModel() = default;

void TResectionModel::Prepare(TImageRecord* image, TBodyRecord* object)
{
    // The lists are filled fresh, then every image row is ticked and transferred both ways.
    ValuesToSave = false;
    LoadImage(image, object);
    SelectAndTransferAll();
}

void TResectionModel::LoadImage(TImageRecord* image, TBodyRecord* object)
{
    // Keeping the flag here would let Save store the stored values as if they were the calculated ones.
    DropResults();
    Image = image;
    Object = object;
    fillLists(false);
    if (Image)
        Working = Image->Orientation;
}

void TResectionModel::RefreshLists()
{
    fillLists(true);
}

void TResectionModel::fillLists(bool keepTicks)
{
    // A number's ticks in list order, so that two points of one number keep theirs each.
    const auto ticksOf = [keepTicks](const TResectionCheckList& list) {
        std::multimap<QString, bool> ticks;
        if (keepTicks)
            for (int i = 0; i < list.Count(); ++i)
                ticks.emplace(list.At(i).Text, list.IsChecked(i));
        return ticks;
    };
    const auto tick = [](std::multimap<QString, bool>& ticks, const QString& text, bool fresh) {
        const auto found = ticks.find(text);
        if (found == ticks.end())
            return fresh;
        const bool kept = found->second;
        ticks.erase(found);
        return kept;
    };
    std::multimap<QString, bool> imageTicks = ticksOf(ImageList);
    std::multimap<QString, bool> objectTicks = ticksOf(ObjectList);
    ImageList.Clear();
    ObjectList.Clear();
    if (Image && Image->ImagePoints)
        for (const ImagePointRecord& p : Image->ImagePoints->Points) {
            const QString text = QString::number(p.PointNumber);
            ImageList.Add(text, tick(imageTicks, text, p.PointOff == 0));
        }
    if (Object && Object->Points)
        for (const ObjectPointRecord& p : Object->Points->Points) {
            const QString text = QString::number(p.PointNumber);
            ObjectList.Add(text, tick(objectTicks, text, false));
        }
    if (AutomaticTransfer)
        TransferImageToObject();
}

void TResectionModel::clearResults()
{
    Sigma0 = 0.0;
    Computed = false;
    restoreResiduals();
}

void TResectionModel::restoreResiduals()
{
    if (residualImage_ && residualImage_->ImagePoints) {
        // By point number, not list position: a sorted or edited list gave each point another's residual.
        std::multimap<int, const KeptResidual*> byNumber;  // equal numbers stay in list order
        for (const KeptResidual& kept : savedResiduals_)
            byNumber.emplace(kept.Number, &kept);
        for (ImagePointRecord& p : residualImage_->ImagePoints->Points) {
            // lower_bound finds the first saved entry of this number, and erasing it lets a second
            // point of the same number take the next one.
            const auto found = byNumber.lower_bound(p.PointNumber);
            if (found == byNumber.end() || found->first != p.PointNumber)
                continue;
            p.SX = found->second->SX;
            p.SY = found->second->SY;
            byNumber.erase(found);
        }
    }
    residualImage_ = nullptr;
    savedResiduals_.clear();
}

void TResectionModel::keepResiduals()
{
    // This image's originals are already kept; a second Compute must not replace them with the
    // previous calculation's residuals.
    if (residualImage_ == Image)
        return;
    // Another image's kept residuals go back into that image before this one's are taken.
    restoreResiduals();
    if (!Image || !Image->ImagePoints)
        return;
    residualImage_ = Image;
    savedResiduals_.reserve(Image->ImagePoints->Points.size());
    for (const ImagePointRecord& p : Image->ImagePoints->Points)
        savedResiduals_.push_back({p.PointNumber, p.SX, p.SY});
}

void TResectionModel::DropResults()
{
    clearResults();
    ValuesToSave = false;
    if (Image)
        Working = Image->Orientation;
}

void TResectionModel::SelectAndTransferAll()
{
    ImageList.SetAll(1);
    TransferImageToObject();
    TransferObjectToImage();
}

int TResectionModel::MinPoints() const
{
    return ResectionMinPoints(FunctionSettings.ResectionMethod);
}

namespace {

// What the lists lack for a step that needs `minimum` points in each; empty when nothing.
QString resectionPointsMissing(const QString& step, int minimum, const TImageRecord* image,
                               const TBodyRecord* object, int imagePoints, int objectPoints)
{
    // Example: minimum 4, image with 5 points and object with 2 give "step needs at least 4
    // points: object "name" has 2 points".
    if (imagePoints >= minimum && objectPoints >= minimum)
        return {};
    QStringList lacking;
    if (imagePoints < minimum)
        lacking << (image ? QStringLiteral("image ") + QString::number(image->ImageNumber) + QStringLiteral(" has ")
                                + QString::number(imagePoints) + QStringLiteral(" image points")
                          : QStringLiteral("no image is chosen"));
    if (objectPoints < minimum)
        lacking << (object ? QStringLiteral("object \"") + object->Body + QStringLiteral("\" has ")
                                 + QString::number(objectPoints) + QStringLiteral(" points")
                           : QStringLiteral("no object is active"));
    return step + QStringLiteral(" needs at least ") + QString::number(minimum) + QStringLiteral(" points: ")
           + lacking.join(QStringLiteral(", "));
}

// A typed value of the edit at index (0..2 lengths, 3..5 angles within a full turn); false when it
// does not read.
bool readResectionText(size_t index, const QString& text, double& value)
{
    constexpr double fullTurn = 2.0 * std::numbers::pi;
    // A comma is read as a decimal point. An angle must lie within ±2π after parsing, and NaN or
    // infinite values are refused for both kinds.
    const bool ok = index < 3 ? ParseLengthUnit(CommaToPoint(text), LayoutSettings.MetricUnitsObject, value)
                              : ParseAngleUnit(CommaToPoint(text), LayoutSettings.AngleUnits, value) && value >= -fullTurn
                                    && value <= fullTurn;
    return ok && std::isfinite(value);
}

}  // namespace

QString TResectionModel::InitialValuesMissing() const
{
    return resectionPointsMissing(QStringLiteral("Initial values"), 3, Image, Object, ImageList.Count(),
                                  ObjectList.Count());
}

QString TResectionModel::CalculateMissing() const
{
    return resectionPointsMissing(ResectionMethodName(FunctionSettings.ResectionMethod), MinPoints(), Image, Object,
                                  ImageList.Count(), ObjectList.Count());
}

int TResectionModel::FirstInvalidManualValue(const TResectionTexts& typed)
{
    // Stops at the first text that fails, so only one field is named.
    for (size_t i = 0; i < typed.size(); ++i) {
        double value = 0.0;
        if (!readResectionText(i, typed[i], value))
            return int(i);
    }
    return -1;
}

QString TResectionModel::ManualValuesMissing(const TResectionTexts& typed)
{
    static const std::array<const char*, 6> names{"Xo", "Yo", "Zo", "\u03c9", "\u03c6", "\u03ba"};
    const int i = FirstInvalidManualValue(typed);
    if (i < 0)
        return {};
    return QStringLiteral("Save needs all six values: ") + QString::fromUtf8(names[size_t(i)])
           + (i < 3 ? QStringLiteral(" is no length") : QStringLiteral(" is no angle within a full turn"));
}

int TResectionModel::CollectPointPairs()
{
    // Fresh lists on every call, so even a return of 0 leaves empty lists, never null ones, for
    // Compute to dereference.
    WorkImagePoints = std::make_unique<TCoordinateListXY>();
    WorkObjectPoints = std::make_unique<TCoordinateListXYZ>();
    if (!Image || !Image->ImagePoints || !Object || !Object->Points)
        return 0;
    const XYcoordinates& points = Image->ImagePoints->Points;
    const bool raw = FunctionSettings.ResectionRawImageCoords != 0;
    InteriorOrientation interior = Image->Orientation.Interior;
    // Corrected for the terms to estimate too, the points gave only corrections, which Save stored as the terms.
    const std::uint8_t method = FunctionSettings.ResectionMethod;
    const std::uint8_t estimated = method == ResectionDlt     ? std::uint8_t(UnknownPrincipal)
                                   : method == ResectionSpace ? FunctionSettings.ResectionUnknowns
                                                              : std::uint8_t(0);
    int pairs = 0;
    // i indexes both the list and the points, which holds because fillLists adds rows in point
    // order; the loop stops at the shorter of the two.
    for (int i = 0; i < ImageList.Count() && i < int(points.size()); ++i) {
        if (!ImageList.IsChecked(i))
            continue;
        // Every ticked object row of the same text yields a pair, so a repeated object number can
        // pair one image point several times.
        for (int j = ObjectList.IndexOf(ImageList.At(i).Text); j >= 0; j = ObjectList.NextOf(j)) {
            if (!ObjectList.IsChecked(j))
                continue;
            ImagePointRecord p = points[size_t(i)];
            ObjectPointRecord q;
            // A ticked number the object no longer had went in as a point at the origin: an orientation far off.
            if (FindPointXYZ(*Object->Points, p.PointNumber, q) < 0)
                continue;
            ++pairs;
            if (!raw) {
                ImagePointRecord corrected = p;
                CorrectForResection(p, corrected, interior, LayoutSettings.ImageCorrections, estimated);
                p = corrected;
            }
            AddPointXY(*WorkImagePoints, p);
            AddPointXYZ(*WorkObjectPoints, q);
        }
    }
    return pairs;
}

int TResectionModel::Compute(const TResectionTexts& typed)
{
    int status = 0;
    Sigma0 = 0.0;
    Computed = false;
    // Kept until the results are saved, so that dropping them takes their residuals back. Taken
    // before the calculation: sigma 0 and the deviations it makes are what the frame shows.
    keepResiduals();
    const int pairs = CollectPointPairs();
    const std::uint8_t method = FunctionSettings.ResectionMethod;
    const int verbosity = FunctionSettings.AdjustmentPar[ResectionAdjustment].PrintLevel;
    // Too few pairs for the method sets the status. The manual method needs 0 and matches neither
    // branch, so it ends with status 0, values to save, and Computed false.
    if (pairs < MinPoints()) {
        status = Status::TooFewObservations;
    } else if (method == ResectionSpace) {
        // ResectionApprox 0 is the general and 1 the aerial approximation; any other value keeps
        // Working's current exterior as start values.
        if (AutomaticInitialValues) {
            if (FunctionSettings.ResectionApprox == 0)
                ApproximateResectionGeneral(*WorkImagePoints, *WorkObjectPoints, Working, pairs, status);
            else if (FunctionSettings.ResectionApprox == 1)
                ApproximateResectionAerial(*WorkImagePoints, *WorkObjectPoints, Working, status);
        } else if (!ReadManualValues(typed)) {
            status = Status::SimulationInputRefused;
        }
        if (status == 0)
            ComputeResection(Image, *WorkImagePoints, *WorkObjectPoints, Working, 1, pairs,
                             FunctionSettings.ResectionUnknowns, status, verbosity, Sigma0, Deviations);
    } else if (method == ResectionDlt) {
        // DLT is called with the mode argument 0 and no extra unknowns.
        ComputeResection(Image, *WorkImagePoints, *WorkObjectPoints, Working, 0, pairs, 0, status, verbosity, Sigma0,
                         Deviations);
    }
    // The residuals, whatever the status: the image windows draw what the computation left.
    if (Image && Image->ImagePoints) {
        TCoordinateListXY& own = *Image->ImagePoints;
        for (const ImagePointRecord& pair : WorkImagePoints->Points) {
            const int index = IndexOfPointXY(own, pair.PointNumber);
            if (index >= 0) {
                own.Points[size_t(index)].SX = pair.SX;
                own.Points[size_t(index)].SY = pair.SY;
            }
        }
    }
    // Warnings (negative status) are still offered for saving; errors are not.
    if (status <= 0) {
        ValuesToSave = true;
        Computed = method != ResectionManual;
    }
    return status;
}

int TResectionModel::InitialValues()
{
    clearResults();  // they belong to the calculated orientation, not to the start values
    if (Image)
        Working = Image->Orientation;
    const int pairs = CollectPointPairs();
    // Fewer than 3 pairs returns -1 directly, not a status code from the approximation.
    if (pairs < 3)
        return -1;
    int status = 0;
    if (FunctionSettings.ResectionApprox == 0)
        ApproximateResectionGeneral(*WorkImagePoints, *WorkObjectPoints, Working, pairs, status);
    else if (FunctionSettings.ResectionApprox == 1)
        ApproximateResectionAerial(*WorkImagePoints, *WorkObjectPoints, Working, status);
    return status;
}

bool TResectionModel::ReadManualValues(const TResectionTexts& typed, int* firstInvalid)
{
    // The order Xo, Yo, Zo, ω, φ, κ matches the text order. Values before a failing text are
    // already written into Working when false returns.
    std::array<double*, 6> targets{&Working.Exterior.X0,    &Working.Exterior.Y0,  &Working.Exterior.Z0,
                                   &Working.Exterior.Omega, &Working.Exterior.Phi, &Working.Exterior.Kappa};
    for (size_t i = 0; i < typed.size(); ++i) {
        double value = 0.0;
        if (!readResectionText(i, typed[i], value)) {
            if (firstInvalid)
                *firstInvalid = int(i);
            return false;
        }
        *targets[i] = value;
    }
    // Typed angles must agree with the matrix that the rest of the program reads.
    ExteriorOrientation& e = Working.Exterior;
    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    if (firstInvalid)
        *firstInvalid = -1;
    return true;
}

bool TResectionModel::ManualEdited(const TResectionTexts& typed)
{
    // Set even when a text fails, so Save stays available; for the manual method store reads the
    // texts again and stores nothing if they still fail.
    ValuesToSave = true;
    const ExteriorOrientation before = Working.Exterior;
    const bool valid = ReadManualValues(typed);
    // A typed change replaces the calculated orientation: its sigma 0 and residuals no longer apply.
    const ExteriorOrientation& e = Working.Exterior;
    // Only a real change of one of the six values clears the results, so retyping the same number
    // keeps sigma 0 and residuals.
    if (e.X0 != before.X0 || e.Y0 != before.Y0 || e.Z0 != before.Z0 || e.Omega != before.Omega
        || e.Phi != before.Phi || e.Kappa != before.Kappa)
        clearResults();
    return valid;
}

QString TResectionModel::InteriorQuestion() const
{
    const auto number = [](double value) { return QString::number(value, 'f', 6); };
    // The lines of the question are separated by carriage returns.
    return QStringLiteral("Save also interior orientation values?\r c = ") + number(Working.Interior.Ck) +
           QStringLiteral("\r xo= ") + number(Working.Interior.Xh) + QStringLiteral("\r yo= ") +
           number(Working.Interior.Yh);
}

TResectionModel::Saved TResectionModel::Save(const TResectionTexts& typed, const Ask& ask)
{
    // The first question comes only when there is something to save; any answer but Yes stores
    // nothing.
    if (!ValuesToSave || !Image)
        return Saved::Nothing;
    if (ask(QStringLiteral("Save displayed orientation values?")) != Answer::Yes)
        return Saved::Nothing;
    return store(typed, ask);
}

TResectionModel::Saved TResectionModel::store(const TResectionTexts& typed, const Ask& ask)
{
    // The project is marked modified as soon as storing starts, even if a later answer stores
    // nothing.
    if (CurrentProject)
        CurrentProject->Modified = true;
    Saved saved = Saved::Nothing;
    switch (FunctionSettings.ResectionMethod) {
    case ResectionSpace: {
        constexpr std::uint8_t interiorGroups =
            UnknownPrincipal | UnknownRadial | UnknownTangential | UnknownAffinity;
        saved = Saved::Exterior;
        // The interior question is asked only when interior terms were estimated: Abort stores
        // nothing, Yes stores everything, and any other answer stores the exterior only.
        if (FunctionSettings.ResectionUnknowns & interiorGroups) {
            const Answer answer = ask(InteriorQuestion());
            saved = answer == Answer::Abort ? Saved::Nothing : answer == Answer::Yes ? Saved::Whole : Saved::Exterior;
        }
        break;
    }
    case ResectionDlt: {
        const Answer answer = ask(InteriorQuestion());
        // For DLT only Yes or No store; any other answer, such as Abort, stores nothing.
        saved = answer == Answer::Yes ? Saved::Whole : answer == Answer::No ? Saved::Exterior : Saved::Nothing;
        break;
    }
    case ResectionManual:
        // The typed values are read again, so manual values are stored only when all six read.
        saved = ReadManualValues(typed) ? Saved::Exterior : Saved::Nothing;
        break;
    default:
        break;
    }
    if (saved == Saved::Whole)
        Image->Orientation = Working;
    else if (saved == Saved::Exterior)
        Image->Orientation.Exterior = Working.Exterior;
    if (saved != Saved::Nothing) {
        // The residuals in the points now belong to the stored orientation.
        residualImage_ = nullptr;
        savedResiduals_.clear();
    }
    return saved;
}

void TResectionModel::Reset()
{
    DropResults();
}

void TResectionModel::Close()
{
    // The project is still there: an unsaved calculation's residuals go back into its points, or the
    // points would show residuals of an orientation that was never stored.
    restoreResiduals();
    // The pair lists are freed here; CollectPointPairs creates new ones before they are used
    // again.
    WorkImagePoints.reset();
    WorkObjectPoints.reset();
    Image = nullptr;
    Object = nullptr;
    ValuesToSave = false;
    Computed = false;
}

bool TResectionModel::Forget(const TFreedRecord& freed)
{
    // A freed image, either the current one or the one whose residuals are kept, ends the whole
    // session without restoring into it. A freed object only clears the object side and the
    // results.
    if (freed.Is(Image) || freed.Is(residualImage_)) {
        DropProject();
        return true;
    }
    if (!freed.Is(Object))
        return false;
    DropResults();
    Object = nullptr;
    WorkObjectPoints.reset();
    ObjectList.Clear();
    return true;
}

void TResectionModel::DropProject()
{
    // The records are not to be touched any more: nothing is restored into them.
    residualImage_ = nullptr;
    savedResiduals_.clear();
    Close();
    ImageList.Clear();
    ObjectList.Clear();
    Working = ImageParameterSet();
    Sigma0 = 0.0;
    Deviations = ObjectPointRecord();
    Computed = false;
    ValuesToSave = false;
}
