/*
 * Checks that InitAlgorithmParameters writes every listed default over whatever a record held
 * before, keeps the three fields it is meant to keep, and that ResetAlgorithmSettings also clears
 * those three on the global AlgorithmSettings. Two tables pair each int32 or uint8 field, through
 * a pointer-to-member, with its expected default and a key that is printed only when a check
 * fails. scrambled() walks the same tables to build a record that differs from the defaults in
 * every field, so a passing Init test shows real overwriting rather than matching leftovers. The
 * last test pins the Mask(i, j) index mapping onto FilterMask.
 */
#include <gtest/gtest.h>

#include "AlgorithmParameters.h"

namespace {

// One row of the int table: because field is a pointer-to-member, a single loop can both set and
// read any int32 field of a record.
struct IntDefault {
    const char* key;
    std::int32_t AlgorithmParameters::*field;
    std::int32_t expected;
};

// Expected int32 defaults; scrambled() and the Init test both loop over this table, so a row added
// here is covered by both.
const IntDefault intDefaults[] = {
    {"CatchRadius", &AlgorithmParameters::CatchRadius, 15},
    {"PointThreshold", &AlgorithmParameters::PointThreshold, -1},
    {"Man_Pointcode", &AlgorithmParameters::Man_Pointcode, 0},
    {"ThresholdMin", &AlgorithmParameters::ThresholdMin, 180},
    {"ThresholdMax", &AlgorithmParameters::ThresholdMax, 255},
    {"BlobMinSize", &AlgorithmParameters::BlobMinSize, 25},
    {"BlobMaxSize", &AlgorithmParameters::BlobMaxSize, 400},
    {"Blob_Pointcode", &AlgorithmParameters::Blob_Pointcode, 5},
    {"CoG_WindowSize", &AlgorithmParameters::CoG_WindowSize, 15},
    {"CoG_Pointcode", &AlgorithmParameters::CoG_Pointcode, 10},
    {"Ell_WindowSize", &AlgorithmParameters::Ell_WindowSize, 15},
    {"Ell_FilterSize", &AlgorithmParameters::Ell_FilterSize, 5},
    {"Ell_Pointcode", &AlgorithmParameters::Ell_Pointcode, 20},
    {"Ell_Rays", &AlgorithmParameters::Ell_Rays, 16},
    {"TM_Pointcode", &AlgorithmParameters::TM_Pointcode, 30},
    {"TM_MaxIter", &AlgorithmParameters::TM_MaxIter, 50},
    {"TM_CurrentTemplate", &AlgorithmParameters::TM_CurrentTemplate, -1},
    {"TM_CurrentWeight", &AlgorithmParameters::TM_CurrentWeight, -1},
    {"Corr_Template", &AlgorithmParameters::Corr_Template, -1},
    {"Corr_RefWindowSizeX", &AlgorithmParameters::Corr_RefWindowSizeX, 11},
    {"Corr_RefWindowSizeY", &AlgorithmParameters::Corr_RefWindowSizeY, 11},
    {"Corr_SearchWindowSizeX", &AlgorithmParameters::Corr_SearchWindowSizeX, 21},
    {"Corr_SearchWindowSizeY", &AlgorithmParameters::Corr_SearchWindowSizeY, 21},
    {"Corr_StepWidth", &AlgorithmParameters::Corr_StepWidth, 1},
    {"Corr_Pointcode", &AlgorithmParameters::Corr_Pointcode, 40},
    {"Corr_HeightSteps", &AlgorithmParameters::Corr_HeightSteps, 5},
    {"Edge_FilterSize", &AlgorithmParameters::Edge_FilterSize, 5},
    {"Edge_WindowSize", &AlgorithmParameters::Edge_WindowSize, 15},
    {"Edge_PointCode", &AlgorithmParameters::Edge_PointCode, 50},
    {"InterestSize", &AlgorithmParameters::InterestSize, 5},
    {"InterestStep", &AlgorithmParameters::InterestStep, 1},
    {"MoravecVmin", &AlgorithmParameters::MoravecVmin, 200},
    {"FoerstnerWmin", &AlgorithmParameters::FoerstnerWmin, 1000},
    {"FoerstnerQmin", &AlgorithmParameters::FoerstnerQmin, 50},
    {"SusanBrightness", &AlgorithmParameters::SusanBrightness, 10},
    {"Interest_Xraster", &AlgorithmParameters::Interest_Xraster, 1},
    {"Interest_Yraster", &AlgorithmParameters::Interest_Yraster, 1},
    {"Interest_RasterPoints", &AlgorithmParameters::Interest_RasterPoints, 10},
    {"Interest_MinDistance", &AlgorithmParameters::Interest_MinDistance, 5},
    {"Interest_PointCode", &AlgorithmParameters::Interest_PointCode, 50},
    {"Interest_PointOffset", &AlgorithmParameters::Interest_PointOffset, 0},
    {"FilterSize", &AlgorithmParameters::FilterSize, 5},
    {"FilterFactor", &AlgorithmParameters::FilterFactor, 1},
};

// Separate from IntDefault because a pointer-to-member's type fixes the field's type, and these
// fields are uint8.
struct ByteDefault {
    const char* key;
    std::uint8_t AlgorithmParameters::*field;
    std::uint8_t expected;
};

// Expected uint8 defaults; the largest is 1, so adding 3 in scrambled() cannot wrap past 255.
const ByteDefault byteDefaults[] = {
    {"PatternType", &AlgorithmParameters::PatternType, 0},
    {"Protocol", &AlgorithmParameters::Protocol, 0},
    {"PlotResult", &AlgorithmParameters::PlotResult, 0},
    {"PlotWindow", &AlgorithmParameters::PlotWindow, 0},
    {"Channels", &AlgorithmParameters::Channels, 0},
    {"CoG_Greyvalues", &AlgorithmParameters::CoG_Greyvalues, 1},
    {"Ell_Adjustment", &AlgorithmParameters::Ell_Adjustment, 1},
    {"Ell_Blunders", &AlgorithmParameters::Ell_Blunders, 0},
    {"TM_LSMstatistics", &AlgorithmParameters::TM_LSMstatistics, 0},
    {"TM_UseWeightImage", &AlgorithmParameters::TM_UseWeightImage, 0},
    {"Corr_Subpixel", &AlgorithmParameters::Corr_Subpixel, 0},
    {"Edge_Type", &AlgorithmParameters::Edge_Type, 0},
    {"Edge_Direction", &AlgorithmParameters::Edge_Direction, 0},
    {"InterestOperator", &AlgorithmParameters::InterestOperator, 0},
    {"FilterMethod", &AlgorithmParameters::FilterMethod, 0},
};

// A record whose every field differs from its default.
AlgorithmParameters scrambled()
{
    AlgorithmParameters p;
    // Offsetting by 7 makes every int field differ from its default, for example CatchRadius 15
    // becomes 22 and PointThreshold -1 becomes 6.
    for (const auto& d : intDefaults)
        p.*d.field = d.expected + 7;
    // The cast brings the int sum back to uint8: a default of 0 becomes 3, a default of 1 becomes
    // 4.
    for (const auto& d : byteDefaults)
        p.*d.field = static_cast<std::uint8_t>(d.expected + 3);
    p.Process = QStringLiteral("SE");
    p.Corr_Threshold = 0.9;
    p.TM_Coefficients.fill(false);
    // A corner cell of the filter mask, so the Init test also shows the whole 11 by 11 mask is
    // cleared, not just its centre.
    p.Mask(-5, 5) = 4;
    // Any non-null address serves: the tests only compare CurrentTemplate with nullptr and never
    // follow it.
    p.CurrentTemplate = reinterpret_cast<TTemplateRecord*>(&p);
    return p;
}

}  // namespace

TEST(AlgorithmParameters, InitSetsEveryDefaultOverEarlierValues)
{
    // Starting from the scrambled record means a field Init skips would keep its offset value and
    // fail its row check.
    AlgorithmParameters p = scrambled();
    InitAlgorithmParameters(p);
    for (const auto& d : intDefaults)
        EXPECT_EQ(p.*d.field, d.expected) << d.key;
    for (const auto& d : byteDefaults)
        EXPECT_EQ(p.*d.field, d.expected) << d.key;
    EXPECT_TRUE(p.Process.isEmpty());
    EXPECT_DOUBLE_EQ(p.Corr_Threshold, 0.5);
    for (bool c : p.TM_Coefficients)
        EXPECT_TRUE(c);
    EXPECT_EQ(p.Mask(-5, 5), 0);
    EXPECT_EQ(p.CurrentTemplate, nullptr);
    EXPECT_EQ(p.CurrentWeight, nullptr);
}

// Algorithm, Blob_Contrast and DetectCode are left as they were by Init, so an operator choice
// survives a defaults reset on the same record.
TEST(AlgorithmParameters, InitKeepsOperatorChoiceBlobContrastAndCodeType)
{
    AlgorithmParameters p;
    p.Algorithm = 4;
    p.Blob_Contrast = 33;
    p.DetectCode = 2;
    InitAlgorithmParameters(p);
    EXPECT_EQ(p.Algorithm, 4);
    EXPECT_EQ(p.Blob_Contrast, 33);
    EXPECT_EQ(p.DetectCode, 2);
}

// ResetAlgorithmSettings takes no argument and acts on the global AlgorithmSettings; unlike Init
// it sets the three kept fields to 0 and then applies the same defaults, sampled here by
// CatchRadius and TM_CurrentTemplate.
TEST(AlgorithmParameters, ResetClearsKeptFieldsAndAppliesDefaults)
{
    AlgorithmSettings = scrambled();
    AlgorithmSettings.Algorithm = 5;
    AlgorithmSettings.Blob_Contrast = 12;
    AlgorithmSettings.DetectCode = 1;
    ResetAlgorithmSettings();
    EXPECT_EQ(AlgorithmSettings.Algorithm, 0);
    EXPECT_EQ(AlgorithmSettings.Blob_Contrast, 0);
    EXPECT_EQ(AlgorithmSettings.DetectCode, 0);
    EXPECT_EQ(AlgorithmSettings.CatchRadius, 15);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, -1);
}

// Mask(i, j) addresses FilterMask[i + 5][j + 5], so each index runs from -5 to 5: Mask(-1, 1)
// lands in FilterMask[4][6] and Mask(5, -5) in FilterMask[10][0].
TEST(AlgorithmParameters, FilterMaskIndexesRunFromMinusFiveToFive)
{
    AlgorithmParameters p;
    p.Mask(-5, -5) = 1;
    p.Mask(0, 0) = 2;
    p.Mask(5, -5) = 3;
    p.Mask(-1, 1) = 4;
    EXPECT_EQ(p.FilterMask[0][0], 1);
    EXPECT_EQ(p.FilterMask[5][5], 2);
    EXPECT_EQ(p.FilterMask[10][0], 3);
    EXPECT_EQ(p.FilterMask[4][6], 4);
    // Reading through a const reference checks that the const overload of Mask uses the same
    // mapping.
    const AlgorithmParameters& c = p;
    EXPECT_EQ(c.Mask(5, -5), 3);
}
