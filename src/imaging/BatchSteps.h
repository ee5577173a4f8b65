#pragma once
// Batch processing without windows: the six step kinds as plain values, their executors over the
// project's images, and the run of a step list with progress, abort, snapshot and report.
//
// Every executor takes its step and a run context (store flag, report level 0 "none" .. 3 "very long",
// report sink, progress, abort) and returns the step's status: its precondition status (2018 no or too
// few images, 2019 no object), else the FIRST non-zero status of its images (a failed image never
// stops the step), else the step's own result status. Images no longer in the project are skipped.
// Objects are referenced by name and looked up in ProjectObjects when the step runs.

#include "Orientation.h"
#include "RectificationModel.h"
#include "StatusCodes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <variant>
#include <vector>

class TBodyRecord;
class TCoordinateListXY;
class TCoordinateListXYZ;
class TImageRecord;
class TmcmImage;

// Status of a step whose method the batch does not offer, and the statuses of the executors.
inline constexpr int kBatchMethodNotAvailable = Status::MethodNotAvailable;
inline constexpr int kBatchNoImages = Status::NoImages;
inline constexpr int kBatchNoObject = Status::NoObject;
inline constexpr int kBatchNoPointComputed = Status::NoStartValues;
inline constexpr int kBatchTooFewPoints = Status::TooFewObservations;
inline constexpr int kBatchAborted = Status::Cancelled;

// Fields every step has: the display name (also the preset name key) and the image numbers it works on.
struct TBatchFunction {
    QString Name;
    std::vector<int> Images;
};

// Image coordinates simulated from the points of an object (method 0 "Simulation").
struct TFuncImageCoordinates : TBatchFunction {
    int Method = 0;
    QString SourceObject;  // body name; empty: none
    const TBodyRecord* Source = nullptr;  // the object chosen, while it is the project's under that name
};

// Contrast (lookup table), filter or light fall-off on each image's picture or last stack picture.
struct TFuncImageProcessing : TBatchFunction {
    int Kind = 0;            // 0 "Contrast", 1 "Filter", 2 "Light fall-off"
    int Method = 0;          // index into LookupMethodNames (Kind 0) or FilterMethodNames (Kind 1)
    bool Replace = false;    // a successful result replaces the image's picture
    int FilterSize = 1;
    int FilterEffect = 0;    // 0 "normal", 1 "medium", 2 "heavy"
    int FilterThreshold = 0;
    double Gain = 1.0;
    double Offset = 0.0;
    double Gamma = 1.0;
    double Noise = 0.0;
    int Gmin = 0;
    int Gmax = 255;
    int Nsteps = 256;
    std::array<std::array<std::uint8_t, 256>, 3> Tables{};  // red, green, blue: the last tables built
};

// Measuring operators at the image points present.
struct TFuncImageMeasurement : TBatchFunction {
    std::uint8_t Method = 0;  // index into PointOperatorNames
    QString SourceObject;     // kept for the dialog and the preset only
    int ReferenceCode = 0;
    int NewCode = 0;
    int ReferenceMode = 0;    // 0 "Existing points", 1 "Current points", 2 "Only with code"
    int Storing = 0;          // 0 "Append", 1 "Overwrite", 2 "File"
    QString OutputFile;       // "File" storing; empty writes nothing
    int ExportLayout = 9;     // column layout of ExportImageCoordinates: 9 ".pho", 8 ".phc"
};

// Space resection or DLT of each image on the control points of an object.
struct TFuncOrientation : TBatchFunction {
    std::uint8_t Method = 0;         // 0 "Space resection", 1 "Direct linear transform", 2 "Bundle adjustment"
    QString SourceObject;            // control points
    const TBodyRecord* Source = nullptr;  // the object chosen, while it is the project's under that name
    QString TargetObject;            // kept for the preset only
    ImageParameterSet WorkingSet;    // the last image's computed orientation (the mean calibration after a run)
    std::uint8_t Approximation = 0;  // 0 "Old orientations", 1 "Automatic", 2 "DLT"
    std::uint8_t Unknowns = 3;       // resection unknown groups (UnknownTranslation | UnknownRotation ...)
    double Sigma0 = 0.0;
    std::uint8_t Calibration = 0;    // 0 "None", 1 "Single image", 2 "Mean values"
};

// Forward intersection (method 0) or plane transformation (method 4) of the measured points.
struct TFunc3Dcoordinates : TBatchFunction {
    std::uint8_t Method = 0;  // index into ObjectMeasureModeNames
    QString SurfaceObject;    // never used by the run
    QString TargetObject;     // receives the object points
    const TBodyRecord* Target = nullptr;  // the object chosen, while it is the project's under that name
};

// Each image through the rectification engine into a new plane image.
struct TFuncRectification : TBatchFunction {
    std::uint8_t PlaneFunction = 0;  // index into Trans2DTypeNames
    bool AllImages = false;          // every image uses ParameterSet and the run's area
    ImageParameterSet ParameterSet;  // plane transformation coefficients of the dialog's grid
    TRectificationArea Area;         // the output area
};

using TBatchStep = std::variant<TFuncImageCoordinates, TFuncImageProcessing, TFuncImageMeasurement,
                                TFuncOrientation, TFunc3Dcoordinates, TFuncRectification>;

// One item of the step list: the step, whether it runs, and its text in the list (empty: the
// step's Name; a step read from a preset shows its kind and the name read, "Orientation (" + name + ")").
struct TBatchStepItem {
    TBatchStep Step;
    bool Selected = true;
    QString Caption{};
};
// The text of the item in the step list.
QString BatchStepCaption(const TBatchStepItem& item);
using TBatchStepList = std::vector<TBatchStepItem>;

const TBatchFunction& BatchFunctionOf(const TBatchStep& step);
TBatchFunction& BatchFunctionOf(TBatchStep& step);
// "Image coordinates", "Image processing", "Image measurement", "Orientation", "3D coordinates", "Rectification".
QString BatchKindText(const TBatchStep& step);
// The text of a status in reports and messages: its text in the status table, "Error " + code otherwise.
QString BatchStatusText(int status);

// Receives one report line as it is written.
using TBatchReportSink = std::function<void(const QString& line)>;

// Project data a storing run changes, kept at its start so that an abort can put everything back:
// orientations, point lists, pictures, stacks, object points; images added are removed.
class TBatchSnapshot {
public:
    TBatchSnapshot();
    ~TBatchSnapshot();
    TBatchSnapshot(const TBatchSnapshot&) = delete;
    TBatchSnapshot& operator=(const TBatchSnapshot&) = delete;
    // Orientations, point lists and object points of the whole project, and the images present.
    void Take();
    // The picture and the stack of an image, kept before the run first changes them. A picture
    // loaded only for the run (loadedForRun) is kept as none: the restore unloads it.
    void KeepPicture(const TImageRecord& image, bool loadedForRun = false);
    void KeepStack(const TImageRecord& image);
    // Everything back as it was at Take; images added since are deleted.
    void Restore();

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// What a run gives every executor.
struct TBatchContext {
    bool Store = true;                  // results go into the project (false: a test run)
    int ReportLevel = 1;
    TBatchReportSink Report;            // may be empty
    std::function<bool()> Aborted;      // asked between images; may be empty
    std::function<void()> ImageDone;    // after each image of a step (progress); may be empty
    // Progress (0..100) through the work of the next `units` images of the step, before ImageDone
    // counts them (the rows of a rectification, the points of an intersection); may be empty.
    std::function<void(int percent, int units)> PartProgress;
    // Rectification area for steps with AllImages; each image a storing run rectifies stores it as
    // the layout settings' last rectification area.
    TRectificationArea BatchArea;
    TBatchSnapshot* Snapshot = nullptr; // storing runs: kept before pictures and stacks change
    // Results of the run.
    std::set<int> BatchMarks;                // images whose processing succeeded
    std::unique_ptr<TmcmImage> Preview;      // the last result picture
    QString ProtocolFile;                    // "resection.txt" or "intersection.txt" of the last such step
    QString StoppedAt;                       // where an abort stopped: step name and image number
    int FailedImages = 0;                    // of the last step

    TBatchContext();
    ~TBatchContext();
    void Line(const QString& text) const;
};

// The executors. Each writes Name + " started", its image lines by report level, and closing lines:
// "  n images processed" and, when images failed, "  1 image failed" / "  n images failed".
int RunImageCoordinatesStep(TFuncImageCoordinates& step, TBatchContext& context);
int RunImageProcessingStep(TFuncImageProcessing& step, TBatchContext& context);
int RunImageMeasurementStep(TFuncImageMeasurement& step, TBatchContext& context);
int RunOrientationStep(TFuncOrientation& step, TBatchContext& context);
int Run3DCoordinatesStep(TFunc3Dcoordinates& step, TBatchContext& context);
int RunRectificationStep(TFuncRectification& step, TBatchContext& context);
// The control points of an image for an orientation step: its points whose numbers the body holds
// (the body's first point of each), corrected for distortion with every term of the camera but those
// the resection estimates (estimated: a set of the ResectionUnknowns groups; raw with the setting
// ResectionRawImageCoords), and those object points. Returns their number.
int CollectControlPoints(const TImageRecord& image, const TBodyRecord& body, TCoordinateListXY& imagePoints,
                         TCoordinateListXYZ& objectPoints, std::uint8_t estimated = 0);
// The engine's run for one image of a rectification step: the settings' run with the step's plane
// function and the fitted element the current object keeps.
TRectificationRun BatchRectificationRun(const TFuncRectification& step, TImageRecord& image,
                                        const TRectificationArea& area);
// The executor of the step's kind.
int RunBatchStep(TBatchStep& step, TBatchContext& context);

// The processing step's pieces, on the image-processing steps' lookup tables and filters.
// Fills the step's three tables for the picture; 2016 for methods 10..14 (and unknown ones).
int BuildBatchLookupTable(TFuncImageProcessing& step, const TmcmImage* source);
// The filter of the step's method and effect from source into result (made like the source); the
// morphology methods give 3004, "Adaptive contrast", "Block stretching", averaging "heavy" and a
// Wallis filter with an effect outside 0..2 give 2016.
int ApplyBatchFilter(const TFuncImageProcessing& step, const TmcmImage* source, TmcmImage* result);
// Light fall-off of the image's camera: every pixel divided by cos^4 of its half field angle.
int ApplyBatchLightFallOff(const TImageRecord& image, const TmcmImage* source, TmcmImage* result);

// ---- Run of a step list ------------------------------------------------------------------------

struct TBatchRunOptions {
    bool Test = false;                 // stores nothing; stacks are cleared afterwards
    int ReportLevel = 1;
    TBatchReportSink Report;           // each line as it is written; may be empty
    std::function<void(size_t index)> StepStarting;  // a selected step (its index in the list) is about to run
    std::function<bool()> Aborted;     // asked between images
    std::function<void(int percent)> Progress;  // through the images of each step, from 0 to 100
    // A step ended with a non-zero status: true stops the run before the next step. Empty: go on.
    std::function<bool(const QString& stepName, int status)> AskAbort;
    // A step ran and the run goes on: its status and the last result picture so far (may be nil).
    std::function<void(int status, const TmcmImage* preview)> StepDone;
    TRectificationArea BatchArea;
    QString ReportFile;                // empty: BatchReportFileName()
};

struct TBatchRunResult {
    int LastStatus = 0;              // status of the last step run
    bool Aborted = false;            // the user aborted; a storing run was put back
    bool ProcessingSucceeded = false;
    QString StoppedAt;               // step and image where the abort stopped
    QStringList Report;              // every report line
    int ReportStatus = 0;            // writing the report file: 0 or the file status
    std::unique_ptr<TmcmImage> Preview;
    QString ProtocolFile;
    std::set<int> BatchMarks;
    TBatchRunResult();
    ~TBatchRunResult();
    TBatchRunResult(TBatchRunResult&&) noexcept;
    TBatchRunResult& operator=(TBatchRunResult&&) noexcept;
};

// "BatchReport.txt" in the project folder, or in the per-user data folder without a project.
QString BatchReportFileName();
// Runs the selected steps in list order; writes the report file. A processing step at the head of
// the list starts from empty stacks; a test run leaves no stack picture; after a storing run in which a processing
// step succeeded, LayoutSettings.ImageSequenceState 1 clears the stacks and 2 gives marked images
// their last stack picture. An abort stops between images; a storing run is then restored.
TBatchRunResult RunBatch(TBatchStepList& steps, const TBatchRunOptions& options);
