#pragma once
// Settings of the image measuring operators: which operator or recipe measures a clicked point,
// the parameters and point codes of each operator, the interest operators and the image filter.
// Each field carries the name of its key in the settings and project files.

#include "ImagePoints.h"
#include "TmcmImage.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TTemplateRecord;

// A picture made during one measurement and freed at its end. Copies of the settings record never
// share it: a copy starts without one.
struct TWorkImage {
    std::unique_ptr<TmcmImage> Image;
    TWorkImage() = default;
    TWorkImage(const TWorkImage&) {}
    TWorkImage(TWorkImage&&) noexcept = default;
    TWorkImage& operator=(const TWorkImage& other) {
        if (this != &other) Image.reset();
        return *this;
    }
    TWorkImage& operator=(TWorkImage&&) noexcept = default;
};

// A whole-pixel position of the settings (profile ends, epipolar segment).
struct TPixelPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

struct AlgorithmParameters {
    std::uint8_t Algorithm = 0;        // operator: 0 manually, 1 recipe, 2 centroid, 3 ellipse, ...
    std::int32_t PointOffset = 0;      // offset for point numbers (options)
    std::int32_t CatchRadius = 0;      // pixels
    std::uint8_t PatternType = 0;      // target kind 0..5: bright, dark, red, green, blue, any
    std::int32_t PointThreshold = 0;   // grey threshold; negative = automatic
    std::uint8_t Protocol = 0;         // report level of the operator protocols
    std::uint8_t PlotResult = 0;
    std::uint8_t PlotWindow = 0;
    std::uint8_t ShowErrors = 0;       // options
    std::uint8_t VisiblePartOnly = 0;  // options
    QString Process;                   // the user recipe
    std::int32_t Man_Pointcode = 0;
    std::int32_t LastStatus = 0;       // status of the last operator of the last recipe
    TmcmImage* ResultImage = nullptr;  // drawing target of the results while PlotResult is on (not owned)
    std::uint8_t Channels = 0;         // 1 red, 2 green, 3 blue, other: mean of the three
    std::int32_t ThresholdMin = 0;
    std::int32_t ThresholdMax = 0;
    std::int32_t BlobMinSize = 0;
    std::int32_t BlobMaxSize = 0;
    std::int32_t Blob_Pointcode = 0;
    std::int32_t Blob_Contrast = 0;
    std::int32_t CenterGreyValue = 0;  // results of the ellipse operator
    std::int32_t OutsideGreyValue = 0;
    TWorkImage WorkImage;              // blob mask of the running recipe
    std::int32_t CoG_WindowSize = 0;
    std::uint8_t CoG_Blob = 1;         // blob segmentation for the centroid and the ellipse (target mark)
    std::uint8_t CoG_Greyvalues = 0;   // 1 grey-value centroid, 0 gradient centroid
    std::int32_t CoG_Pointcode = 0;
    std::int32_t Ell_WindowSize = 0;
    std::int32_t Ell_FilterSize = 0;
    std::int32_t Ell_Pointcode = 0;
    std::int32_t Ell_Rays = 0;
    std::uint8_t Ell_Adjustment = 0;
    std::uint8_t Ell_Blunders = 0;
    std::uint8_t Ell_CentroidOption = 0;    // options
    XYcoordinates Ell_EdgePoints;           // result of the ellipse operator
    std::int32_t Ell_Status = 0;            // status of the last ellipse adjustment
    std::array<double, 5> Ellipse{};        // centre x, y, semi-axes a, b, rotation (sign reversed)
    std::uint8_t DetectCode = 0;       // coded targets: 0 none, 1 12 bit, 2 14 bit
    std::int32_t TargetCode = 0;       // result of the code-ring reader

    std::uint8_t TM_Mode = 0;
    std::uint8_t TM_StoreImages = 0;        // options
    double TM_CenterX = 0.0;                // match centre
    double TM_CenterY = 0.0;
    TTemplateRecord* CurrentTemplate = nullptr;  // current template (not owned)
    TTemplateRecord* CurrentWeight = nullptr;    // current weight image (not owned)
    std::int32_t TM_Pointcode = 0;
    std::uint8_t TM_Flag = 1;
    std::int32_t TM_MaxIter = 0;
    double TM_Precision = 0.1;              // pixels; set again by every match
    std::uint8_t TM_LSMstatistics = 0;
    std::uint8_t TM_UseWeightImage = 0;
    std::int32_t TM_MosaicX = 0;            // start tile of the iteration mosaic
    std::int32_t TM_MosaicY = 0;
    double TM_ResultX = 0.0;                // results of the last match
    double TM_ResultY = 0.0;
    double TM_SumDifferences = 0.0;
    double TM_SX = 0.0;
    double TM_SY = 0.0;
    std::array<bool, 7> TM_Coefficients{};  // which match parameters are estimated
    std::int32_t TM_CurrentTemplate = 0;    // index into the template list, -1 none
    std::int32_t TM_CurrentWeight = 0;      // index into the weight list, -1 none

    // Correlation block; callers of the correlation work on copies of these fields.
    TmcmImage* Corr_Reference = nullptr;    // reference image (not owned)
    std::int32_t Corr_Template = 0;
    std::int32_t Corr_RefX = 0;             // reference centre
    std::int32_t Corr_RefY = 0;
    std::int32_t Corr_SearchX = 0;          // search centre
    std::int32_t Corr_SearchY = 0;
    std::int32_t Corr_RefWindowSizeX = 0;
    std::int32_t Corr_RefWindowSizeY = 0;
    std::int32_t Corr_SearchWindowSizeX = 0;
    std::int32_t Corr_SearchWindowSizeY = 0;
    std::int32_t Corr_Reserved = 0;
    std::int32_t Corr_StepWidth = 0;
    std::int32_t Corr_RefMean = 0;          // mean grey values (results)
    std::int32_t Corr_SearchMean = 0;
    std::uint8_t Corr_Subpixel = 0;
    std::uint8_t Corr_Flag = 0;             // set by the recipe
    double Corr_Threshold = 0.0;
    double Corr_Best = 0.0;                 // best correlation coefficient (result)
    std::int32_t Corr_EpipolarRange = 0;    // options
    std::int32_t Corr_Option2 = 100;        // options
    std::uint8_t Corr_EpipolarConstraint = 0;  // epipolar condition (options)
    std::vector<TPixelPoint> Corr_EpipolarSegment;  // start and end in the search image
    std::uint8_t Corr_Channels = 0;         // 1 red, 2 green, 3 blue, else the mean
    std::int32_t Corr_Pointcode = 0;
    std::int32_t Corr_HeightSteps = 0;      // stereo height search: heights to each side of the mark
    std::uint8_t Corr_ShowHeightSearch = 0; // stereo height search: show the windows and the diagram
    TPixelPoint ProfileStart;               // edge profile ends, set by the image window
    TPixelPoint ProfileEnd;
    std::uint8_t Edge_Type = 0;        // 0 ramp, 1 line
    std::int32_t Edge_FilterSize = 0;
    std::int32_t Edge_WindowSize = 0;  // half profile length
    std::int32_t Edge_PointCode = 0;
    std::uint8_t Edge_Direction = 0;   // 0 any, 1 horizontal, 2 vertical
    std::uint8_t ContourByte = 0;      // used by the contour frame
    std::int32_t InterestSize = 0;
    std::int32_t InterestStep = 0;
    std::int32_t MoravecVmin = 0;
    std::int32_t MoravecMax = 0;       // results of the interest operators
    std::int32_t FoerstnerWmin = 0;
    std::int32_t FoerstnerQmin = 0;    // percent
    std::int32_t FoerstnerWMax = 0;
    std::int32_t FoerstnerQMax = 0;
    std::int32_t SusanMax = 0;
    std::int32_t SusanBrightness = 0;
    std::int32_t SusanThreshold = 0;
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
    using TFilterMask = std::array<std::array<std::int32_t, 11>, 11>;
    TFilterMask FilterMask{};
    std::int32_t FilterFactor = 0;
    double WallisB = 0.6;              // brightness forcing
    double WallisC = 1.6;              // contrast expansion
    double WallisMean = 120.0;         // target mean
    double WallisSigma = 60.0;         // target standard deviation

    // Mask value at row and column -5..5.
    std::int32_t& Mask(int row, int column) { return FilterMask[row + FilterMaskHalf][column + FilterMaskHalf]; }
    std::int32_t Mask(int row, int column) const { return FilterMask[row + FilterMaskHalf][column + FilterMaskHalf]; }
};

// The measuring-operator settings of the run.
extern AlgorithmParameters AlgorithmSettings;

// Sets the defaults; the operator choice, the point number offset, the visible-part switch, the blob
// contrast, the ellipse centroid option, the code type and the save-images flag keep their values.
void InitAlgorithmParameters(AlgorithmParameters& p);

// Mode 0 sets the centred square of (size div 2) * 2 + 1 rows and columns of the 11 x 11 mask to the
// value, mode 1 to 1, other modes leave it. Returns the sum of that square, 1 when it is 0. Sizes
// beyond the mask are held to the whole mask.
void FillFilterKernel(int mode, int size, int value, AlgorithmParameters::TFilterMask& mask, int& sum);

// Back to the start state: the record cleared, then given its defaults.
void ResetAlgorithmSettings();
