#pragma once
// The arithmetic of the image scale frame: image scale number m from an image and an object
// distance, ground sample distance, imaging distance, and the table of results with means and
// standard deviations. One state for the program run; nothing here touches the project.

#include <QString>

#include <vector>

struct TImageScaleEntry {
    double Scale = 0.0;
    double Gsd = 0.0;
};

struct TImageScaleState {
    double PixelDistance = 0.0;      // s
    double ImageDistance = 0.0;      // s', mm
    double ObjectDistance = 0.0;     // S, base length unit
    double Scale = 1.0;              // m
    bool HasGsd = false;             // only with a current image
    double Gsd = 0.0;
    double PrincipalDistance = 0.0;  // c, mm, kept positive
    double ImagingDistance = 0.0;    // h
    int ScaleDecimals = 2;           // 2 for m >= 1, else 6
    std::vector<TImageScaleEntry> Table;
};

struct TImageScaleSummary {
    double MeanScale = 0.0;
    double MeanGsd = 0.0;
    double DeviationScale = 0.0;  // sample standard deviations, 0 below two entries
    double DeviationGsd = 0.0;
};

// m, its decimals, GSD (pixel size of the current image; hasImage false clears it) and h.
void RecomputeImageScale(TImageScaleState& state, bool hasImage, double pixelSize);
// s' := s x pixel size. A missing image or a pixel size of 0 or less changes nothing (false).
bool MetricDistanceFromPixels(TImageScaleState& state, double pixelSize);
// The typed s, then s' from it: nothing changes (false) without a current image or with a pixel size
// of 0 or less.
bool CalculateMetricDistance(TImageScaleState& state, double pixelDistance, bool hasImage, double pixelSize);
// s' and S from the edits, each within 0.00001 .. 1e30; false (nothing changed) otherwise.
bool CalculateImageScale(TImageScaleState& state, double imageDistance, double objectDistance, bool hasImage,
                         double pixelSize);
// c from its edit within 0.00001 .. 1e30; false otherwise.
bool CalculateImagingDistance(TImageScaleState& state, double principalDistance, bool hasImage, double pixelSize);
// A distance of two picked image points: s' := it, s := s' / pixel size. A pixel size of 0 or less
// changes nothing (false).
bool TakePickedImageDistance(TImageScaleState& state, double imageDistance, double pixelSize);
// The window's measured distance; only clicks (takeOver set) count, never mouse movement.
bool TakeImageScaleDistance(TImageScaleState& state, bool takeOver, double pixelDistance, double imageDistance,
                            bool hasImage, double pixelSize);

TImageScaleSummary SummarizeImageScaleTable(const std::vector<TImageScaleEntry>& table);
// m with the state's scale decimals.
QString ImageScaleText(const TImageScaleState& state, double scale);

// What the table shows: one row per entry (at least two grid rows with the header), the means and
// "±" with the sample deviations, one decimal more than the values. Scale numbers follow the decimals
// of the latest computation; GSDs are lengths in the object unit.
struct TImageScaleTableText {
    int RowCount = 2;  // grid rows, the header included
    std::vector<QString> Scales, Gsds;
    QString MeanScale, MeanGsd, DeviationScale, DeviationGsd;
};
TImageScaleTableText ImageScaleTableTexts(const TImageScaleState& state, int objectUnit, int objectDecimals);
