#pragma once
// Interest operators: distinctive points (corners, textured spots) found by the Moravec, Förstner or
// Susan operator in a raster of cells over a rectangle of an 8-bit grey picture; in each cell the
// strongest candidates are selected with a minimum distance between them.

#include "ImageRecord.h"
#include "MeasureProgress.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class QRect;
class TmcmImage;
struct AlgorithmParameters;

// A candidate of one cell. State 0 candidate, 1 selected, 2 suppressed.
struct TRasterCandidate {
    std::int32_t X = 0;  // 32 bits: pictures may be wider than 32767 pixels
    std::int32_t Y = 0;
    std::int32_t Value = 0;
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0;
    std::uint8_t State = 0;
};
using RasterArray = std::vector<TRasterCandidate>;

// A cell keeps at most this many candidates: the strongest, in the order met.
inline constexpr int kMaxCellCandidates = 10000;

// The operator's values over a block of pixels, the first step of FindInterestPoints. Value holds
// Moravec's v where v > MoravecVmin; Förstner's w (and q in Value2) where w > FoerstnerWmin and
// q > FoerstnerQmin; Susan's threshold - n where n < threshold; kNoInterestValue elsewhere. The Max
// fields take the largest values over all pixels.
inline constexpr std::int32_t kNoInterestValue = INT_MIN;
struct TInterestMaps {
    int X0 = 0, Y0 = 0, Width = 0, Height = 0;  // the block, set by the caller
    std::unique_ptr<std::int32_t[]> Value, Value2;  // row by row; Value2 with Förstner only
    std::int64_t MaxMoravec = 0, MaxW = 0, MaxQ = 0, MaxSusan = 0;
    size_t Size() const { return size_t(std::max(Width, 0)) * size_t(std::max(Height, 0)); }
    // Room for the maps, not cleared: every pixel is written.
    void Allocate(bool second)
    {
        Value = std::make_unique_for_overwrite<std::int32_t[]>(Size());
        Value2 = second ? std::make_unique_for_overwrite<std::int32_t[]>(Size()) : nullptr;
    }
    std::int32_t* Row(const std::unique_ptr<std::int32_t[]>& m, int y) const
    {
        return m.get() + size_t(y - Y0) * size_t(Width);
    }
};

// The maps of InterestOperator with window InterestSize (at least 2) over the block of maps, whose
// windows and their differences must lie inside the picture (8-bit grey). Rows run on MeasureThreads
// threads; 1000 on an abort, else 0.
int ComputeInterestMaps(const TmcmImage& image, const AlgorithmParameters& settings, TInterestMaps& maps,
                        const TProgressCallback& progress);

// The candidates (pixels with a value) of the cell left .. right, top .. bottom of maps, in the
// order met (row by row); a cell of more than kMaxCellCandidates keeps the strongest, of equals the
// first met. values is work space.
void CellCandidates(const TInterestMaps& maps, int left, int top, int right, int bottom, RasterArray& cell,
                    std::vector<std::int32_t>& values);

// Points of the operator InterestOperator (0 Moravec, 1 Förstner, 2 Susan) in the rectangle, cells of
// Interest_Xraster x Interest_Yraster (values below 1 are set to 1 in the settings). With append the
// selected points are appended to points, numbered from Interest_PointOffset + 1, code and
// attributes their values. A 24-bit picture is measured by its channel mean. Returns the number
// appended; 0 for a missing picture or another format than 8-bit grey or 24-bit colour, an empty
// rectangle, another operator, or an abort (Esc; the list is then left as it was). The largest
// values of the run go into the settings.
int FindInterestPoints(const TmcmImage* image, AlgorithmParameters& settings, const QRect& rect, bool append,
                       InterestPointArray& points, const TProgressCallback& progress);

// Selection inside one cell from candidate current (already selected; selected counts it): each round
// suppresses the candidates closer than minDistance to the last selection and selects the strongest
// of the rest (the first met of equals); rounds go on while selected stays below wanted - 1.
void SelectRasterPoints(RasterArray& candidates, int wanted, int current, int minDistance, int count, int& selected);
