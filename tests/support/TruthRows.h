#pragma once
// One row of a truth test's table, printed only when the environment variable TEVO_PRINT_TRUTH is set:
// | case | number | truth | result | tolerance | pass |
// The caller decides pass exactly as it asserts, so the table shows what the test checked.

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

inline void PrintTruthRow(const std::string& testCase, const std::string& number, double truth, double result,
                          double tolerance, bool pass)
{
    if (!qEnvironmentVariableIsSet("TEVO_PRINT_TRUTH"))
        return;
    std::printf("| %s | %s | %.10g | %.10g | %.3g | %s |\n", testCase.c_str(), number.c_str(), truth, result,
                tolerance, pass ? "pass" : "FAULT");
}

// EXPECT_NEAR(result, truth, tolerance) with its row printed: the number computed once for both.
inline void ExpectNearTruth(const std::string& testCase, const std::string& number, double truth, double result,
                            double tolerance)
{
    EXPECT_NEAR(result, truth, tolerance) << testCase << ": " << number;
    PrintTruthRow(testCase, number, truth, result, tolerance, result == truth || std::fabs(result - truth) <= tolerance);
}
