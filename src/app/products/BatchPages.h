#pragma once
// The pages of the batch dialog without widgets: the values their controls hold, the step a page
// makes and the page values a step shows, the page checks, the plane coefficient rows of the
// rectification page and its output area.

#include "BatchSteps.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Pages in order; also the step kinds' indices in TBatchStep.
enum TBatchPage : int {
    BatchPageImageCoordinates = 0,
    BatchPageImageProcessing = 1,
    BatchPageImageMeasurement = 2,
    BatchPageOrientation = 3,
    BatchPage3DCoordinates = 4,
    BatchPageRectification = 5,
    BatchPageCount = 6
};

// Captions of the pages (and the first word of their steps' names).
extern const std::array<QString, BatchPageCount> BatchPageCaptions;
// The options dialog page of each batch page ("Options" button).
extern const std::array<int, BatchPageCount> BatchOptionsTags;
// The processing functions and the storing choices of the measurement page.
extern const std::array<QString, 3> BatchFunctionNames;     // "Contrast", "Filter", "Light fall-off"
extern const std::array<QString, 3> BatchStoringNames;      // "Append", "Overwrite", "File"
extern const std::array<QString, 3> BatchReferenceNames;    // "Existing points", "Current points", "Only with code"
extern const std::array<QString, 3> BatchApproximationNames; // "Old orientations", "Automatic", "DLT"
extern const std::array<QString, 3> BatchCalibrationNames;  // "None", "Single image", "Mean values"

// What the controls of every page hold. Objects by name; "" is none.
struct TBatchPageValues {
    int Page = BatchPageImageCoordinates;
    // Image coordinates.
    int CoordMethod = 0;
    QString CoordObject;
    const TBodyRecord* CoordBody = nullptr;  // the row's own object (two may carry one name)
    // Image processing. The contrast spins: first and second (their meaning follows the method).
    int Function = 0;
    int ProcessMethod = 0;
    QString ProcessMethodText;  // the method combo's text, also what light fall-off leaves in it
    bool Replace = false;
    int Effect = 0;
    int FilterSize = 1;
    int Threshold = 0;
    double Noise = 1.0;
    int FirstSpin = 0;
    int SecondSpin = 0;
    double Gamma = 1.0;
    // Image measurement.
    int MeasureMethod = 0;
    QString MeasureObject;
    int Storing = 0;
    int Reference = 0;
    int NewCode = 0;
    int ReferenceCode = 0;
    QString OutputFile;
    int ExportLayout = 9;
    // Orientation.
    int OrientMethod = 0;
    QString ControlObject;
    const TBodyRecord* ControlBody = nullptr;
    int InitialValues = 0;
    int Calibration = 0;
    // 3D coordinates.
    int Method3D = 0;
    QString TargetObject;
    const TBodyRecord* TargetBody = nullptr;
    QString SurfaceObject;
    // Rectification.
    int PlaneFunction = 0;
    bool AllImages = false;
    ImageParameterSet Coefficients;
    TRectificationArea Area;
};

// The message of a failing page check ("Not enough images selected", "No object selected"), "" when
// the page may make a step. objectChosen: the page's object exists (pages 0, 3 and 4).
QString BatchPageCheck(int page, int selectedImages, bool objectChosen);

// The processing method's text as the method combo shows it for the function.
QString BatchProcessMethodText(int function, int method);
// The step of the page: Name = caption + " (" + detail + ")", Images = images. resectionUnknowns:
// the unknown groups of the settings, used unless the calibration is "None".
TBatchStep BatchStepFromPage(const TBatchPageValues& page, const std::vector<int>& images,
                             std::uint8_t resectionUnknowns);
// The step's fields into the page values of its kind (Page := the kind); other pages stay. A
// rectification step brings its plane function and "All images"; the coefficients and the area stay.
void BatchPageFromStep(const TBatchStep& step, TBatchPageValues& page);

// The contrast spin ranges of the processing methods: label texts ("" hidden) and limits.
struct TBatchSpinSetup {
    QString FirstLabel;
    int FirstMin = 0, FirstMax = 255;
    QString SecondLabel;
    int SecondMin = 0, SecondMax = 255;
    bool Gamma = false;
};
TBatchSpinSetup BatchLookupSpinSetup(int method);
// The effect label under the track bar.
QString BatchEffectText(int method, int effect);

// Coefficient grid of the rectification page: "a0".. rows by plane function (degree: polynomial).
struct TBatchCoefficientRow {
    QString Name;
    double Value = 0.0;
};
std::vector<TBatchCoefficientRow> BatchCoefficientRows(const ImageParameterSet& set, int planeFunction, int degree);
// FloatToText with 10 decimals, exponent form 16 wide below 1e-4.
QString BatchCoefficientText(double value);
// Reads the grid's texts back by plane function; stops at the first that does not parse (false).
bool ReadBatchCoefficients(const QStringList& texts, int planeFunction, int degree, ImageParameterSet& set);

// The output area from its five values (minimum and maximum X and Y, pixel size); false when the
// size gives no pixel. The area takes the values as they are.
bool BatchAreaFromValues(double minX, double maxX, double minY, double maxY, double pixelSize, double planeHeight,
                         TRectificationArea& area);
// "w x h px" or "Invalid input".
QString BatchAreaSizeText(const TRectificationArea& area, bool valid);
