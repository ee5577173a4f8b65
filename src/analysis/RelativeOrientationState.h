#pragma once
// The relative-orientation frame without its widgets: a working copy of the stereo model, the two
// ticked point lists, the numbering of points measured alternately in the two images, the point
// pairs handed to the computation, the stereo normal case with its protocol, and saving on close.

#include "ImagePoints.h"
#include "ProjectBound.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TImageRecord;
class TModelRecord;

// One row of a point list: a point number of the image and its tick.
struct TCheckItem {
    int Number = 0;
    bool Ticked = false;
};
using TCheckList = std::vector<TCheckItem>;

// The list becomes one unticked row per point of the list (in list order); numbers that were there
// before keep their tick.
void RefillCheckList(TCheckList& list, const TCoordinateListXY* points);
// Every row of the receiving list is unticked, then ticked where its number is ticked in the
// sending list. Returns the number of ticked rows of the receiver.
int TransferTicks(const TCheckList& from, TCheckList& to);
// 0 none, 1 all, other: toggle.
void SetAllTicked(TCheckList& list, int mode);

// The method label's cycle: 0 -> 1 -> 2 -> 0; 3 -> 4; 4 -> 0 (stays within the five methods).
uint8_t NextRelOriMethod(uint8_t method);

// The stereo normal case: both images unrotated, the right one at bx = ApproxBaseLength (1 when that
// is 0) on the X axis. With printLevel > 0 "relative.txt" is written into the protocol folder; a
// protocol that cannot be written is skipped. Sets the model oriented.
void ComputeNormalCase(TModelRecord& model, int printLevel);

class TRelOriState {
public:
    TRelOriState();
    ~TRelOriState();
    TRelOriState(const TRelOriState&) = delete;
    TRelOriState& operator=(const TRelOriState&) = delete;

    // A working copy of the model (false, and no copy, without one): lists refilled from both
    // images, all common numbers ticked, the current number the larger first free number of the two
    // images, nothing to save.
    bool Prepare(TModelRecord* model);
    // Drops the working copy (the frame closes).
    void Release();
    // A record about to be freed: the model or one of its images going releases the working copy.
    // Whether the state held it.
    bool Forget(const TFreedRecord& freed);

    TModelRecord* Working() const { return working_.get(); }
    TModelRecord* Source() const { return source_; }
    // The working copy is filled again from the model, which becomes its source (after the model
    // dialog, which may have made another model current). Nothing without a working copy or a model.
    void Reload(TModelRecord* model);

    TCheckList Left, Right;
    int CurrentNumber = 1;
    bool NoFreeNumber = false;  // the last pair found no free number above it: CurrentNumber stayed
    int PairCount = 0;
    bool ValuesToSave = false;
    const TImageRecord* LastLeft = nullptr;
    const TImageRecord* LastRight = nullptr;

    // 5, or 0 for the stereo normal case.
    int MinimumPoints() const;
    bool CanCalculate() const { return CalculateMissing().isEmpty(); }
    bool MethodEditable() const;  // points and calculation are open unless the method is direct input
    // Why "Calculate" cannot run: no model, too few points or pairs, or direct input; empty when it can.
    QString CalculateMissing() const;
    // Why the points and the calculation are closed (direct input); empty when they are open.
    QString MethodClosedReason() const;
    // Why "Save" is greyed: nothing calculated or typed since the last save; empty when there is.
    QString SaveMissing() const;

    // Refills one side (0 left, 1 right) or both (-1) from the images, keeping ticks.
    void RefillPointLists(int side = -1);
    // Ticks every left row and transfers left -> right -> left.
    void SelectAndTransferAll();
    // Pairs of the ticked numbers present in both lists, corrected for distortion with the flags,
    // into the working model's pair lists. Returns (and keeps) their count.
    int CollectPointPairs(uint16_t corrections);

    // A point measured in the image (its x, y; the number is the current one). Returns the side it
    // went to (0 left, 1 right) or -1 when the image is not one of the model's. The number advances
    // only once the point was measured in both images.
    int StoreModelPoint(TImageRecord* image, const ImagePointRecord& measured);
    // Deletes the point of that row from this side's image and the point of the same number from
    // the other image; both lists refilled.
    bool DeletePoint(int side, int row);

    // Computes by the working model's method: the normal case here, the others by Adjust. Status as
    // the computation gives it; only a result with status 0 is offered for saving (any other status
    // leaves the values-to-save flag as it was).
    int Calculate(uint16_t corrections, int printLevel);
    // The adjustment of the dependent and independent pair methods on the working copy (pair lists
    // filled); its status. The relative orientation computation unless a test puts another in.
    std::function<int(TModelRecord& model, int printLevel)> Adjust;
    // The save answer Yes: the working copy goes into the model, which becomes oriented.
    void Save();

    void CycleMethod();
    void ResetParameters();  // bx := 1, the other eight := 0

private:
    TModelRecord* source_ = nullptr;
    std::unique_ptr<TModelRecord> working_;
    std::unique_ptr<TCoordinateListXY> leftPairs_, rightPairs_;
};
