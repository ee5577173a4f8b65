/*
 * Holds the global AlgorithmSettings record and fills it with fixed default values for each
 * algorithm's parameters. FillFilterKernel writes a square block centred in a filter mask and
 * returns the sum of its entries. ResetAlgorithmSettings rebuilds the global record from scratch.
 */
#include "AlgorithmParameters.h"

#include <algorithm>

AlgorithmParameters AlgorithmSettings;

void InitAlgorithmParameters(AlgorithmParameters& p)
{
    p.CatchRadius = 15;
    p.PatternType = 0;
    p.PointThreshold = -1;
    p.Protocol = 0;
    p.PlotResult = 0;
    p.PlotWindow = 0;
    p.Process.clear();
    p.ShowErrors = 0;
    p.Man_Pointcode = 0;
    p.Channels = 0;

    p.ThresholdMin = 180;
    p.ThresholdMax = 255;
    p.BlobMinSize = 25;
    p.BlobMaxSize = 400;
    p.Blob_Pointcode = 5;

    p.CoG_WindowSize = 15;
    p.CoG_Blob = 1;
    p.CoG_Greyvalues = 1;
    p.CoG_Pointcode = 10;

    p.Ell_WindowSize = 15;
    p.Ell_FilterSize = 5;
    p.Ell_Pointcode = 20;
    p.Ell_Rays = 16;
    p.Ell_Adjustment = 1;
    p.Ell_Blunders = 0;
    p.Ell_EdgePoints.clear();

    // No template is current, so the record references none either.
    p.TM_Mode = 0;
    p.CurrentTemplate = nullptr;
    p.CurrentWeight = nullptr;
    p.TM_Pointcode = 30;
    p.TM_Flag = 1;
    p.TM_MaxIter = 50;
    p.TM_Precision = 0.1;
    p.TM_LSMstatistics = 0;
    p.TM_UseWeightImage = 0;
    p.TM_MosaicX = 0;
    p.TM_MosaicY = 0;
    p.TM_ResultX = 0.0;
    p.TM_ResultY = 0.0;
    p.TM_SumDifferences = 0.0;
    p.TM_SX = 0.0;
    p.TM_SY = 0.0;
    // Every entry of TM_Coefficients starts switched on.
    p.TM_Coefficients.fill(true);
    p.TM_CurrentTemplate = -1;
    p.TM_CurrentWeight = -1;

    p.Corr_Reference = nullptr;
    p.Corr_Template = -1;
    p.Corr_RefWindowSizeX = 11;
    p.Corr_RefWindowSizeY = 11;
    p.Corr_SearchWindowSizeX = 21;
    p.Corr_SearchWindowSizeY = 21;
    p.Corr_StepWidth = 1;
    p.Corr_Subpixel = 0;
    p.Corr_Threshold = 0.5;
    p.Corr_Best = 0.0;
    p.Corr_Option2 = 100;
    p.Corr_Channels = 0;
    p.Corr_Pointcode = 40;
    p.Corr_HeightSteps = 5;
    p.Corr_ShowHeightSearch = 0;

    p.ProfileStart = {};
    p.ProfileEnd = {};
    p.Edge_Type = 0;
    p.Edge_FilterSize = 5;
    p.Edge_WindowSize = 15;
    p.Edge_PointCode = 50;
    p.Edge_Direction = 0;
    p.ContourByte = 0;

    p.InterestSize = 5;
    p.InterestStep = 1;
    p.MoravecVmin = 200;
    p.FoerstnerWmin = 1000;
    p.FoerstnerQmin = 50;
    p.SusanBrightness = 10;
    p.Interest_Xraster = 1;
    p.Interest_Yraster = 1;
    p.Interest_RasterPoints = 10;
    p.Interest_MinDistance = 5;
    p.Interest_PointCode = 50;
    p.Interest_PointOffset = 0;
    p.InterestOperator = 0;

    p.FilterMethod = 0;
    p.FilterSize = 5;
    // The whole mask is zeroed here; FillFilterKernel later writes only a centred block, so cells
    // outside that block keep these zeros.
    for (auto& row : p.FilterMask)
        row.fill(0);
    p.FilterFactor = 1;
    p.WallisB = 0.6;
    p.WallisC = 1.6;
    p.WallisMean = 120.0;
    p.WallisSigma = 60.0;
}

void FillFilterKernel(int mode, int size, int value, AlgorithmParameters::TFilterMask& mask, int& sum)
{
    // The half width is capped at the mask's half size. For example, size 5 or 4 both give h = 2,
    // a 5 x 5 block; size 0 or 1 gives only the centre cell.
    const int h = std::min(size / 2, AlgorithmParameters::FilterMaskHalf);
    const int c = AlgorithmParameters::FilterMaskHalf;
    sum = 0;
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j) {
            std::int32_t& m = mask[c + i][c + j];
            // Mode 0 fills the block with value, and mode 1 fills it with ones (size 5 gives sum
            // 25). Any other mode leaves the entries as they are and only adds them up.
            if (mode == 0)
                m = value;
            else if (mode == 1)
                m = 1;
            sum += m;
        }
    // A block that sums to zero reports 1 instead, so sum is never 0.
    if (sum == 0)
        sum = 1;
}

void ResetAlgorithmSettings()
{
    // Value-initialising the record first clears any field that InitAlgorithmParameters does not
    // set. The defaults are then written on top.
    AlgorithmSettings = AlgorithmParameters{};
    InitAlgorithmParameters(AlgorithmSettings);
}
