/*
 * Holds the state behind the relative-orientation frame. Prepare copies the model into a private
 * working record, refills the left and right check lists from the two images' points and ticks
 * every number present in both. StoreModelPoint writes measured points under CurrentNumber and
 * advances it only after each image has received one; DeletePoint removes a number from both
 * images. Calculate either sets up the stereo normal case directly, or collects the commonly
 * ticked points as distortion-corrected pairs into lists this state owns and runs Adjust; a zero
 * status enables Save, which hands the working copy to the model it was prepared from. Release and
 * Forget clear everything when the frame closes or a referenced record is freed.
 */
#include "RelativeOrientationState.h"

#include <QStringList>

#include "CameraModel.h"
#include "ImageRecord.h"
#include "NameTables.h"
#include "Orientation.h"
#include "RelativeOrientation.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// A null image gives null, so callers treat a missing image and an image without a point list
// alike.
TCoordinateListXY* PointsOf(const TImageRecord* image)
{
    return image ? image->ImagePoints.get() : nullptr;
}

QString Number10(double value)
{
    // Five decimals, left-padded to ten characters so the protocol columns line up; a wider value
    // is not cut, it just pushes the line out.
    return QString::number(value, 'f', 5).rightJustified(10);
}

void WriteNormalCaseProtocol(const TModelRecord& m)
{
    TTextFile file;
    bool opened = false;
    int status = 0;
    // The protocol is rewritten each time; if it cannot be opened the function returns quietly,
    // and the normal case the caller already set stays computed.
    OpenTextFile(file, ProtocolFileName(QStringLiteral("relative.txt")), tmRewrite, opened, status);
    if (!opened)
        return;
    WriteReportUserHeader(file, CurrentUser, true);
    QString now;
    DateTimeToText(false, SystemFormatSettings(), now, EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
    file.WriteLine(QStringLiteral("Tevo 2.5   ") + now);
    file.WriteLine(QString());
    file.WriteLine(QStringLiteral("Relative orientation"));
    file.WriteLine(QString(30, QLatin1Char('=')));
    file.WriteLine(QStringLiteral("Left image: ") + QString::number(m.LeftImage ? m.LeftImage->ImageNumber : 0));
    file.WriteLine(m.LeftImage ? m.LeftImage->ImageFile : QString());
    file.WriteLine(QStringLiteral("Right image: ") + QString::number(m.RightImage ? m.RightImage->ImageNumber : 0));
    file.WriteLine(m.RightImage ? m.RightImage->ImageFile : QString());
    // A method index outside the name table prints an empty name instead of indexing past the
    // table.
    file.WriteLine(QStringLiteral("Method: ") + (m.Method < RelOriMethodNames.size() ? RelOriMethodNames[m.Method] : QString()));
    file.WriteLine(QString());
    file.WriteLine(QStringLiteral("bx=") + Number10(m.iv_bx));
    file.WriteLine(QStringLiteral("by=") + Number10(m.iv_by) + QStringLiteral("  bz=") + Number10(m.iv_bz) +
                   QStringLiteral("  om2=") + Number10(m.iv_omega2) + QStringLiteral("  ph2=") + Number10(m.iv_phi2) +
                   QStringLiteral("  ka2=") + Number10(m.iv_kappa2));
    file.Commit();
}

}  // namespace

// Ticks are remembered by number before the list is cleared; then each image point gets a row in
// point order. Example: rows {3 ticked, 5 unticked} and points 5, 3, 8 give rows 5 unticked, 3
// ticked, 8 unticked. Numbers no longer present vanish, and a null point list leaves the list
// empty. With duplicate numbers in the old list, emplace keeps the first row's tick.
void RefillCheckList(TCheckList& list, const TCoordinateListXY* points)
{
    std::unordered_map<int, bool> ticks;
    ticks.reserve(list.size());
    for (const TCheckItem& item : list)
        ticks.emplace(item.Number, item.Ticked);
    list.clear();
    if (!points)
        return;
    list.reserve(points->Points.size());
    for (const ImagePointRecord& p : points->Points) {
        const auto it = ticks.find(p.PointNumber);
        list.push_back({p.PointNumber, it != ticks.end() && it->second});
    }
}

// The ticked numbers go into a set, so matching is linear. Example: from {1 ticked, 2 unticked, 4
// ticked}, to {4, 2, 7} gives 4 ticked, 2 and 7 unticked, and returns 1.
int TransferTicks(const TCheckList& from, TCheckList& to)
{
    std::unordered_set<int> ticked;
    for (const TCheckItem& item : from)
        if (item.Ticked)
            ticked.insert(item.Number);
    int count = 0;
    for (TCheckItem& item : to) {
        item.Ticked = ticked.count(item.Number) > 0;
        count += item.Ticked;
    }
    return count;
}

void SetAllTicked(TCheckList& list, int mode)
{
    for (TCheckItem& item : list)
        item.Ticked = mode == 0 ? false : mode == 1 ? true : !item.Ticked;
}

// From 0 the cycle only visits 0, 1 and 2, because 3 and 4 are entered only when already set; 4
// and any larger value lead back to 0.
uint8_t NextRelOriMethod(uint8_t method)
{
    switch (method) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 4;
    default: return 0;  // 2 back to the start; 4 and anything out of the table too
    }
}

// The result is set without any points: oriented flags, the two exteriors differing only in their
// third argument, and of the nine parameters only bx nonzero.
void ComputeNormalCase(TModelRecord& model, int printLevel)
{
    model.ModelFlag = 1;
    model.ModelOriented = 1;
    SetModelExterior(model.LeftExterior, 1, 0, 0, 0, 0, 0, 0, 0);
    SetModelExterior(model.RightExterior, 1, 0, 1, 0, 0, 0, 0, 0);
    model.LeftExterior.MeanScale = model.RightExterior.MeanScale = 1.0;
    // Example: ApproxBaseLength 2.5 gives bx 2.5; 0 gives bx 1, so the base never collapses to
    // zero.
    model.iv_bx = model.ApproxBaseLength != 0.0 ? model.ApproxBaseLength : 1.0;
    model.iv_by = model.iv_bz = 0.0;
    model.iv_omega2 = model.iv_phi2 = model.iv_kappa2 = 0.0;
    if (printLevel > 0)
        WriteNormalCaseProtocol(model);
}

// The default adjustment discards sigma0 and reports only the status of the relative orientation
// computation.
TRelOriState::TRelOriState()
    : Adjust([](TModelRecord& model, int printLevel) {
          int status = 0;
          double sigma0 = 0.0;
          ComputeRelativeOrientation(&model, status, printLevel, sigma0);
          return status;
      })
{
}

TRelOriState::~TRelOriState()
{
    Release();
}

bool TRelOriState::Prepare(TModelRecord* model)
{
    // An earlier copy is released first, so a second Prepare starts clean; a null model leaves the
    // state released.
    Release();
    if (!model)
        return false;
    source_ = model;
    working_ = std::make_unique<TModelRecord>();
    CopyModel(*model, working_.get());
    RefillPointLists();
    auto firstFree = [](const TImageRecord* image) {
        const TCoordinateListXY* points = PointsOf(image);
        // A list with no free number, or no list at all, counts as 1. Example: left first free 7
        // and right 4 give CurrentNumber 7, so a new point can take that number in both images.
        return points ? NextFreePointNumberXY(*points, 0).value_or(1) : 1;
    };
    CurrentNumber = std::max(firstFree(working_->LeftImage), firstFree(working_->RightImage));
    ValuesToSave = false;
    PairCount = 0;
    LastLeft = LastRight = nullptr;
    // Leaves exactly the numbers present in both images ticked.
    SelectAndTransferAll();
    return true;
}

void TRelOriState::Release()
{
    if (working_) {
        // These pointers refer to leftPairs_ and rightPairs_, which this state owns. They are
        // cleared before the lists are freed, so the record never points into freed lists.
        working_->LeftPoints = nullptr;
        working_->RightPoints = nullptr;
    }
    working_.reset();
    leftPairs_.reset();
    rightPairs_.reset();
    source_ = nullptr;
    Left.clear();
    Right.clear();
    PairCount = 0;
    ValuesToSave = false;
    LastLeft = LastRight = nullptr;
}

bool TRelOriState::Forget(const TFreedRecord& freed)
{
    freed.Drop(LastLeft);
    freed.Drop(LastRight);
    const TModelRecord* w = working_.get();
    // Only the source model or the working copy's images or control body release the state; any
    // other freed record only reaches the two Drop calls.
    const bool held = freed.Is(source_) ||
                      (w && (freed.Is(w->LeftImage) || freed.Is(w->RightImage) || freed.Is(w->ControlBody)));
    if (held)
        Release();
    return held;
}

void TRelOriState::Reload(TModelRecord* model)
{
    if (!working_ || !model)
        return;
    // Points of the model the frame was prepared with would otherwise be saved into another one.
    if (model != source_ && !model->ModelPoints)
        working_->ModelPoints.reset();
    // The new model becomes the save target from now on.
    source_ = model;
    CopyModel(*model, working_.get());
    // The refill dropped the calculated blocks: Yes would store the model's old ones as oriented.
    ValuesToSave = false;
    RefillPointLists();
}

int TRelOriState::MinimumPoints() const
{
    // Method 2 is the normal case, which uses no points and so has no minimum.
    return working_ && working_->Method == 2 ? 0 : 5;
}

QString TRelOriState::CalculateMissing() const
{
    if (!working_)
        return QStringLiteral("No stereo model");
    // Direct input is reported before any point counts, because counts do not matter for it.
    if (!MethodEditable())
        return MethodClosedReason();
    const int minimum = MinimumPoints();
    QStringList lacking;
    if (int(Left.size()) < minimum)
        lacking << QStringLiteral("the left image has ") + QString::number(Left.size());
    if (int(Right.size()) < minimum)
        lacking << QStringLiteral("the right image has ") + QString::number(Right.size());
    // PairCount is whatever the last CollectPointPairs left (0 after Prepare). It is reported only
    // when both lists are long enough, so the message names the first real shortage. Example:
    // minimum 5, left 6 rows, right 4 gives "the right image has 4"; both 6 with PairCount 3 gives
    // "3 are ticked in both lists".
    if (lacking.isEmpty() && PairCount < minimum)
        lacking << QString::number(PairCount) + QStringLiteral(" are ticked in both lists");
    if (lacking.isEmpty())
        return {};
    return QStringLiteral("Relative orientation needs at least ") + QString::number(minimum)
           + QStringLiteral(" points in both images: ") + lacking.join(QStringLiteral(", "));
}

QString TRelOriState::MethodClosedReason() const
{
    return MethodEditable() ? QString()
                            : QStringLiteral("Direct parameter input: no points are measured or calculated "
                                             "(click the method for another)");
}

QString TRelOriState::SaveMissing() const
{
    return ValuesToSave ? QString() : QStringLiteral("Nothing to save: Calculate first");
}

bool TRelOriState::MethodEditable() const
{
    return !working_ || working_->Method != 3;
}

void TRelOriState::RefillPointLists(int side)
{
    if (!working_)
        return;
    // side -1 passes both tests, so both lists are refilled.
    if (side != 1)
        RefillCheckList(Left, PointsOf(working_->LeftImage));
    if (side != 0)
        RefillCheckList(Right, PointsOf(working_->RightImage));
}

void TRelOriState::SelectAndTransferAll()
{
    // Ticking all left rows and sending them right ticks every right row whose number is on the
    // left. Sending back unticks left rows missing on the right, so only common numbers remain
    // ticked in both lists.
    SetAllTicked(Left, 1);
    TransferTicks(Left, Right);
    TransferTicks(Right, Left);
}

int TRelOriState::CollectPointPairs(uint16_t corrections)
{
    // Reset first, so every early return leaves the count at 0.
    PairCount = 0;
    if (!working_)
        return 0;
    if (!leftPairs_)
        leftPairs_ = std::make_unique<TCoordinateListXY>();
    if (!rightPairs_)
        rightPairs_ = std::make_unique<TCoordinateListXY>();
    ClearPointsXY(*leftPairs_);
    ClearPointsXY(*rightPairs_);
    // The working model is pointed at the emptied lists even if an image has no points below, so
    // the adjustment sees empty lists rather than old pairs.
    working_->LeftPoints = leftPairs_.get();
    working_->RightPoints = rightPairs_.get();
    TImageRecord* leftImage = working_->LeftImage;
    TImageRecord* rightImage = working_->RightImage;
    const TCoordinateListXY* leftPoints = PointsOf(leftImage);
    const TCoordinateListXY* rightPoints = PointsOf(rightImage);
    if (!leftPoints || !rightPoints)
        return 0;
    // Pairs follow the left list's order, and only numbers ticked in both lists take part.
    std::unordered_set<int> rightTicked;
    for (const TCheckItem& item : Right)
        if (item.Ticked)
            rightTicked.insert(item.Number);
    for (const TCheckItem& item : Left) {
        if (!item.Ticked || !rightTicked.count(item.Number))
            continue;
        ImagePointRecord left, right;
        // A ticked number that one image no longer holds is skipped rather than paired with a
        // blank point.
        if (FindPointXY(*leftPoints, item.Number, left) < 0 || FindPointXY(*rightPoints, item.Number, right) < 0)
            continue;
        ImagePointRecord corrected;
        // The number is set again after each correction, so both pair lists carry the same numbers
        // in the same order.
        CorrectDistortion(left, corrected, leftImage->Orientation.Interior, corrections);
        corrected.PointNumber = left.PointNumber;
        // The adjustment reads only the left list's flag: a point switched off in the right image still counted.
        corrected.PointOff = left.PointOff != 0 || right.PointOff != 0 ? 1 : 0;
        AddPointXY(*leftPairs_, corrected);
        CorrectDistortion(right, corrected, rightImage->Orientation.Interior, corrections);
        corrected.PointNumber = right.PointNumber;
        AddPointXY(*rightPairs_, corrected);
        ++PairCount;
    }
    return PairCount;
}

int TRelOriState::StoreModelPoint(TImageRecord* image, const ImagePointRecord& measured)
{
    if (!working_ || !image)
        return -1;
    // An image that is both the left and the right one counts as left.
    const bool isLeft = image == working_->LeftImage;
    const bool isRight = !isLeft && image == working_->RightImage;
    if (!isLeft && !isRight)
        return -1;
    if (!image->ImagePoints)
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord point = measured;
    point.PointNumber = CurrentNumber;
    // A point already holding the current number is replaced, so measuring the same side twice
    // overwrites rather than duplicates.
    const int index = AddOrReplacePointXY(*image->ImagePoints, point);
    image->ImagePoints->Selected = index;
    image->Modified = true;
    const int side = isLeft ? 0 : 1;
    (isLeft ? LastLeft : LastRight) = image;
    // Only the measured side is refilled. Its row at the returned index is ticked, which relies on
    // rows following point order as RefillCheckList builds them; an index outside the list ticks
    // nothing.
    RefillPointLists(side);
    TCheckList& list = isLeft ? Left : Right;
    if (index >= 0 && size_t(index) < list.size())
        list[size_t(index)].Ticked = true;
    NoFreeNumber = false;
    // The number advances only once both sides have a point since the last advance. Example:
    // CurrentNumber 7, left measured, then right measured; the next free number above 7 is
    // searched in the right image's points, and both last pointers are cleared. With none free,
    // NoFreeNumber is set and the number stays 7.
    if (LastLeft && LastRight) {
        const std::optional<int> next = NextFreePointNumberXY(*image->ImagePoints, CurrentNumber);
        NoFreeNumber = !next;
        CurrentNumber = next.value_or(CurrentNumber);
        LastLeft = LastRight = nullptr;
    }
    return side;
}

bool TRelOriState::DeletePoint(int side, int row)
{
    if (!working_ || (side != 0 && side != 1))
        return false;
    const TCheckList& list = side == 0 ? Left : Right;
    if (row < 0 || size_t(row) >= list.size())
        return false;
    // The row gives only the number; the point is then found by number, because list rows and
    // point indices may differ after edits.
    const int number = list[size_t(row)].Number;
    TImageRecord* here = side == 0 ? working_->LeftImage : working_->RightImage;
    TImageRecord* other = side == 0 ? working_->RightImage : working_->LeftImage;
    TCoordinateListXY* points = PointsOf(here);
    if (!points)
        return false;
    const int index = IndexOfPointXY(*points, number);
    if (index < 0)
        return false;
    DeletePointXYByIndex(*points, index);
    here->Modified = true;
    // The other image may not hold the number; then only this side is marked modified.
    if (TCoordinateListXY* otherPoints = PointsOf(other); otherPoints && DeletePointXY(*otherPoints, number))
        other->Modified = true;
    // Both lists are refilled, because both images may have lost a point.
    RefillPointLists();
    return true;
}

int TRelOriState::Calculate(uint16_t corrections, int printLevel)
{
    if (!working_)
        return -1;
    int status = 0;
    // The normal case needs no pairs, so collection is skipped for it.
    if (working_->Method == 2) {
        ComputeNormalCase(*working_, printLevel);
    } else {
        CollectPointPairs(corrections);
        status = Adjust(*working_, printLevel);
    }
    // A warning is no result to save: only a clean calculation is offered.
    if (status == 0)
        ValuesToSave = true;
    return status;
}

void TRelOriState::Save()
{
    if (!working_)
        return;
    // Into the prepared model, not CurrentModel: a model chosen elsewhere meanwhile would be overwritten.
    TModelRecord* target = source_;
    // The pair lists belong to this state, never to the model.
    AcceptRelativeOrientation(*working_, target);
    // One calculation allows one save; another Calculate is needed to save again.
    ValuesToSave = false;
}

void TRelOriState::CycleMethod()
{
    if (working_)
        working_->Method = NextRelOriMethod(working_->Method);
}

void TRelOriState::ResetParameters()
{
    if (!working_)
        return;
    TModelRecord& m = *working_;
    // Unlike the normal case, this also clears the left image's three rotations.
    m.iv_bx = 1.0;
    m.iv_by = m.iv_bz = 0.0;
    m.iv_omega1 = m.iv_phi1 = m.iv_kappa1 = 0.0;
    m.iv_omega2 = m.iv_phi2 = m.iv_kappa2 = 0.0;
}
