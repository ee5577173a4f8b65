#pragma once
// Anaglyph colour mixing: each output channel (red, green, blue) is a weighted sum of the six input
// channels left red, green, blue and right red, green, blue. The eight presets of AnaglyphModeNames
// fill the matrix; preset 7 takes the user's own matrix. One program-wide instance serves the
// anaglyph dialog and the stereo window.

#include <QString>

#include <array>
#include <cstdint>

// Coefficient order of a row.
enum AnaglyphInput : int { aiLeftRed, aiLeftGreen, aiLeftBlue, aiRightRed, aiRightGreen, aiRightBlue };

inline constexpr int kAnaglyphPresetCount = 8;
inline constexpr int kAnaglyphUserPreset = 7;

struct AnaglyphRow {
    std::array<double, 6> Coefficients{};
    double Sum = 0.0;     // sum of the stored coefficients
    double Factor = 1.0;  // the values were divided by it
};

// Rows 0, 1, 2: output red, green, blue.
struct AnaglyphMatrix {
    std::array<AnaglyphRow, 3> Rows{};
};

// The six weights of each output row of a preset 0..6 as the table gives them (no scaling);
// all zero for any other index.
std::array<std::array<double, 6>, 3> AnaglyphPresetWeights(int preset);

// Mixes n pixels of two rows of three bytes (blue, green, red) each into out (same layout).
void MixAnaglyphRow(const AnaglyphMatrix& matrix, const std::uint8_t* left, const std::uint8_t* right,
                    std::uint8_t* out, int n);

class TAnaglyphColors {
public:
    // Preset 1, auto scale off, matrix set; the user matrix a copy of it.
    TAnaglyphColors();

    bool AutoScale = false;
    std::uint8_t Preset = 1;
    AnaglyphMatrix Matrix;      // active
    AnaglyphMatrix UserMatrix;  // preset 7
    std::uint32_t LastColor = 0;  // red + 256 green + 65536 blue of the last mixed pixel

    // With auto scale the values are divided by their sum (the factor), else the factor is 1.
    void SetAnaglyphRow(int row, const std::array<double, 6>& values);
    // The three rows from the current preset; an index outside 0..7 leaves the matrix as it is.
    void SetAnaglyphMatrix();
    // left, right and out are three bytes blue, green, red; a grey g is passed as g, g, g.
    void MixAnaglyphPixel(const std::uint8_t* left, const std::uint8_t* right, std::uint8_t* out);

    // The eighteen coefficient texts (row by row) into the active matrix. Reading stops at the
    // first text that is no number, leaving it and every later coefficient as they were; false
    // then. On success the sums are updated and the user matrix becomes a copy of the active one.
    bool ReadUserMatrix(const std::array<std::array<QString, 6>, 3>& texts);
};

// The program-wide instance and its reset for tests.
TAnaglyphColors& AnaglyphColors();
void ResetAnaglyphColors();
