#pragma once
// Settings of the image measuring operators: which operator or recipe measures a clicked point,
// the parameters and point codes of each operator, the interest operators and the image filter.
// Each field carries the name of its key in the settings and project files.

#include <QString>
#include <array>
#include <cstdint>

class TTemplateRecord;

struct AlgorithmParameters {
    std::uint8_t Algorithm = 0;        // operator: 0 manually, 1 recipe, 2 centroid, 3 ellipse, ...
    std::int32_t CatchRadius = 0;      // pixels
    std::uint8_t PatternType = 0;      // target kind 0..5: bright, dark, red, green, blue, any
    std::int32_t PointThreshold = 0;   // grey threshold; negative = automatic
    std::uint8_t Protocol = 0;         // report level of the operator protocols
    std::uint8_t PlotResult = 0;
    std::uint8_t PlotWindow = 0;
    QString Process;                   // the user recipe
    std::int32_t Man_Pointcode = 0;
    std::uint8_t Channels = 0;         // 1 red, 2 green, 3 blue, other: mean of the three
    std::int32_t ThresholdMin = 0;
    std::int32_t ThresholdMax = 0;
    std::int32_t BlobMinSize = 0;
    std::int32_t BlobMaxSize = 0;
    std::int32_t Blob_Pointcode = 0;
    std::int32_t Blob_Contrast = 0;
    std::int32_t CoG_WindowSize = 0;
    std::uint8_t CoG_Greyvalues = 0;   // 1 grey-value centroid, 0 gradient centroid
    std::int32_t CoG_Pointcode = 0;
    std::int32_t Ell_WindowSize = 0;
    std::int32_t Ell_FilterSize = 0;
    std::int32_t Ell_Pointcode = 0;
    std::int32_t Ell_Rays = 0;
    std::uint8_t Ell_Adjustment = 0;
    std::uint8_t Ell_Blunders = 0;
    std::uint8_t DetectCode = 0;       // coded targets: 0 none, 1 12 bit, 2 14 bit
    TTemplateRecord* TM_Template = nullptr;  // current template (not owned)
    TTemplateRecord* TM_Weight = nullptr;    // current weight image (not owned)
    std::int32_t TM_Pointcode = 0;
    std::int32_t TM_MaxIter = 0;
    std::uint8_t TM_LSMstatistics = 0;
    std::uint8_t TM_UseWeightImage = 0;
    std::array<bool, 7> TM_Coefficients{};  // which match parameters are estimated
    std::int32_t TM_CurrentTemplate = 0;    // index into the template list, -1 none
    std::int32_t TM_CurrentWeight = 0;      // index into the weight list, -1 none
    std::int32_t Corr_Template = 0;
    std::int32_t Corr_RefWindowSizeX = 0;
    std::int32_t Corr_RefWindowSizeY = 0;
    std::int32_t Corr_SearchWindowSizeX = 0;
    std::int32_t Corr_SearchWindowSizeY = 0;
    std::int32_t Corr_StepWidth = 0;
    std::uint8_t Corr_Subpixel = 0;
    double Corr_Threshold = 0.0;
    std::int32_t Corr_Pointcode = 0;
    std::uint8_t Edge_Type = 0;        // 0 ramp, 1 line
    std::int32_t Edge_FilterSize = 0;
    std::int32_t Edge_WindowSize = 0;  // half profile length
    std::int32_t Edge_PointCode = 0;
    std::uint8_t Edge_Direction = 0;   // 0 any, 1 horizontal, 2 vertical
    std::int32_t InterestSize = 0;
    std::int32_t InterestStep = 0;
    std::int32_t MoravecVmin = 0;
    std::int32_t FoerstnerWmin = 0;
    std::int32_t FoerstnerQmin = 0;    // percent
    std::int32_t SusanBrightness = 0;
    std::int32_t Interest_Xraster = 0;
    std::int32_t Interest_Yraster = 0;
    std::int32_t Interest_RasterPoints = 0;
    std::int32_t Interest_MinDistance = 0;
    std::int32_t Interest_PointCode = 0;
    std::int32_t Interest_PointOffset = 0;
    std::uint8_t InterestOperator = 0; // 0 Moravec, 1 Foerstner, 2 Susan, 3 targets
    std::uint8_t FilterMethod = 0;     // 0..19
    std::int32_t FilterSize = 0;
    // Rows and columns -5..5 are stored at index + FilterMaskHalf.
    static constexpr int FilterMaskHalf = 5;
    std::array<std::array<std::int32_t, 11>, 11> FilterMask{};
    std::int32_t FilterFactor = 0;

    // Mask value at row and column -5..5.
    std::int32_t& Mask(int row, int column) { return FilterMask[row + FilterMaskHalf][column + FilterMaskHalf]; }
    std::int32_t Mask(int row, int column) const { return FilterMask[row + FilterMaskHalf][column + FilterMaskHalf]; }
};

// The measuring-operator settings of the run.
extern AlgorithmParameters AlgorithmSettings;

// Sets the defaults; the operator choice, the blob contrast and the code type keep their values.
void InitAlgorithmParameters(AlgorithmParameters& p);

// Back to the start state: the record cleared, then given its defaults.
void ResetAlgorithmSettings();
