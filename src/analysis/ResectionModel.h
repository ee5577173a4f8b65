#pragma once
// What the single image orientation frame holds and does, free of widgets: the image and its
// working copy of the orientation, the two check lists of image and object points, point pairs,
// initial values, the resection by method, manual input, and the rules of Save.

#include "ObjectPoints.h"
#include "Orientation.h"
#include "ProjectBound.h"
#include "ResectionCheckList.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TBodyRecord;
class TCoordinateListXY;
class TImageRecord;

// Methods of the "ResectionMethod" setting.
enum : std::uint8_t { ResectionSpace = 0, ResectionDlt = 1, ResectionManual = 2 };

// The method's name for the method label; empty for a value outside the table.
QString ResectionMethodName(std::uint8_t method);
// The method after a click on the label: 0 -> 1 -> 2 -> 0; a value outside the table starts again at 0.
std::uint8_t NextResectionMethod(std::uint8_t method);
// Point pairs a method needs: 4 space resection, 6 direct linear transformation, 0 otherwise.
int ResectionMinPoints(std::uint8_t method);
// The message of a calculation status: empty for 0, "Orientation not computed, error:<n>" above 0,
// "Calculation terminated with warning <n>" below 0.
QString ResectionStatusMessage(int status);

// The six exterior values in the order of the frame's edits: X0, Y0, Z0 (lengths), omega, phi,
// kappa (angles).
using TResectionTexts = std::array<QString, 6>;

class TResectionModel {
public:
    TResectionModel();
    ~TResectionModel();
    TResectionModel(const TResectionModel&) = delete;
    TResectionModel& operator=(const TResectionModel&) = delete;

    TImageRecord* Image = nullptr;
    TBodyRecord* Object = nullptr;  // the object whose points are the control points
    ImageParameterSet Working;      // the image record changes only through Save
    TResectionCheckList ImageList;  // item i is point i of the image's point list
    TResectionCheckList ObjectList; // item j is point j of the object
    std::unique_ptr<TCoordinateListXY> WorkImagePoints;
    std::unique_ptr<TCoordinateListXYZ> WorkObjectPoints;
    // X, Y, Z of the projection centre; SX, SY, SZ of omega, phi, kappa: those of the last calculation
    // that wrote them, whatever happened since.
    ObjectPointRecord Deviations;
    double Sigma0 = 0.0;  // of the last Calculate; 0 when it computed nothing
    // The working orientation is the one a calculation made (nothing has replaced it since).
    bool Computed = false;
    bool ValuesToSave = false;
    bool AutomaticTransfer = true;
    bool AutomaticInitialValues = true;

    // Clears the values-to-save flag, loads the image, ticks every image point and transfers both ways.
    void Prepare(TImageRecord* image, TBodyRecord* object);
    // Lists and working orientation from the image and the object. Unsaved results are dropped
    // (DropResults): what is shown afterwards is the stored orientation.
    void LoadImage(TImageRecord* image, TBodyRecord* object);
    // Lists rebuilt from the points as they are now, ticks kept by number; the results stay.
    void RefreshLists();

    void TransferImageToObject() { TransferChecks(ImageList, ObjectList); }
    void TransferObjectToImage() { TransferChecks(ObjectList, ImageList); }
    void SelectAndTransferAll();

    // Minimum point count of the current "ResectionMethod".
    int MinPoints() const;
    bool InitialValuesEnabled() const { return InitialValuesMissing().isEmpty(); }
    bool CalculateEnabled() const { return CalculateMissing().isEmpty(); }
    // Why "Initial values" (three points) or "Calculate" (the method's minimum) cannot run: the image
    // or object short of points; empty when it can.
    QString InitialValuesMissing() const;
    QString CalculateMissing() const;
    // Why "Save" cannot take the typed values: the first one that does not read; empty when all do.
    static QString ManualValuesMissing(const TResectionTexts& typed);
    // The first typed value (0..5) that does not read, as ReadManualValues reads them; -1 when all do.
    static int FirstInvalidManualValue(const TResectionTexts& typed);

    // New working lists of the ticked pairs; the number of pairs. Unless raw coordinates are set, the points
    // are corrected by the image's interior orientation, except for the terms the method estimates.
    int CollectPointPairs();
    // The calculation of the current method; its status. Residuals go into the image's points.
    int Compute(const TResectionTexts& typed);
    // Initial values into the working orientation (the stored orientation first); -1 when fewer
    // than three pairs are ticked, else the status of the computation.
    int InitialValues();
    // Typed values into the working exterior orientation; false at the first invalid text, whose
    // index goes to firstInvalid (and nothing after it is read).
    bool ReadManualValues(const TResectionTexts& typed, int* firstInvalid = nullptr);
    // A key release in an edit: the flag is set; whether Save may be used (all six texts valid).
    bool ManualEdited(const TResectionTexts& typed);

    // Save. ask shows a confirmation (Yes, No, Abort, Help) and returns the answer: the first
    // question "Save displayed orientation values?", the second about the interior orientation.
    enum class Saved { Nothing, Exterior, Whole };
    enum class Answer { Yes, No, Abort, Other };
    using Ask = std::function<Answer(const QString& text)>;
    Saved Save(const TResectionTexts& typed, const Ask& ask);
    // The second question's text with the working interior values.
    QString InteriorQuestion() const;

    // Working orientation := the image's stored orientation; the results go (DropResults).
    void Reset();
    // Drops unsaved results: the working orientation from the image, no sigma 0 or deviations, the
    // values-to-save flag off, and the residuals the calculation wrote into the image's points
    // taken back.
    void DropResults();
    // Takes an unsaved calculation's residuals back, releases the working lists and forgets the image and
    // the object, which may go with their project before the frame is opened again.
    void Close();
    // The project closes: image, object, lists and results go without touching the project's
    // records, which are about to be freed.
    void DropProject();
    // A record about to be freed: the image going is as DropProject; the object going takes the
    // unsaved results back and leaves the model without object and its list. Whether the model held it.
    bool Forget(const TFreedRecord& freed);

private:
    // Sigma 0 forgotten, the residuals of an unsaved calculation taken back.
    void clearResults();
    // The residuals of an unsaved calculation back into the points they were taken from.
    void restoreResiduals();
    // Keeps the image's residuals, once per unsaved calculation, before a calculation overwrites them.
    void keepResiduals();
    // Both lists from Image and Object; keepTicks keeps the ticks of numbers still there.
    void fillLists(bool keepTicks);
    Saved store(const TResectionTexts& typed, const Ask& ask);

    // The image points' residuals as they were before the first unsaved calculation, with their numbers;
    // points of a repeated number are matched in list order.
    struct KeptResidual {
        int Number;
        double SX, SY;
    };
    TImageRecord* residualImage_ = nullptr;
    std::vector<KeptResidual> savedResiduals_;
};
