/*
 * Computes source positions for a chunk of target columns, four columns per step, and prepares the
 * target picture for the row writer. ResampleChunkColumns fills X, Y and Mapped for one row, and
 * the projective, quadratic, affine-inverse and affine steps then rewrite X and Y in place. The
 * later steps can only clear Mapped, so a column missed once stays missed. Each step is built as
 * an AVX2 clone and a default one. PreparedResampleTarget decides whether the target is cleared
 * first or left for the writer, which then needs the background bytes for missed columns.
 */
#include "ResampleRows.h"

#include "ImageRecord.h"
#include "ImageRows.h"
#include "Settings.h"

#include <cmath>

// Each step rounds n up to whole groups of four (the chunk has the room); AVX2 has no fused
// multiply-add, so nothing is contracted and every lane computes what the per-point function does.

namespace {

// Four doubles filling one 32-byte register; the vector extension applies arithmetic lane by lane.
typedef double RowLanes __attribute__((vector_size(32)));
// A comparison of two RowLanes gives this type, with -1 in a true lane and 0 in a false one, the
// same encoding Mapped uses.
typedef long long RowLaneMask __attribute__((vector_size(32)));

#define TEVO_ROW_SPLAT(v) RowLanes{(v), (v), (v), (v)}
#define TEVO_ROW_CLONES __attribute__((target_clones("avx2", "default")))

int resampleWholeGroups(int n)
{
    // Rounds up to a multiple of four: 5 gives 8, 256 stays 256 and 0 gives 0, so a chunk of at
    // most kResampleRowChunk columns stays inside its arrays.
    return (n + 3) & ~3;
}

}  // namespace

TEVO_ROW_CLONES void ResampleChunkColumns(ResampleChunk& c, int c0, int n, double x0, double dx, double y)
{
    const int m = resampleWholeGroups(n);
    const RowLanes origin = TEVO_ROW_SPLAT(x0), step = TEVO_ROW_SPLAT(dx), row = TEVO_ROW_SPLAT(y);
    const RowLanes lane = {0.0, 1.0, 2.0, 3.0};
    const RowLaneMask reached = {-1, -1, -1, -1};
    for (int k = 0; k < m; k += 4) {
        // Whole numbers below 2^53: the column's double is exact either way.
        const RowLanes column = TEVO_ROW_SPLAT(double(c0 + k)) + lane;
        // Lane j gets x0 + (c0 + k + j) dx: with x0 10, dx 0.5 and c0 + k 256 the lanes are 138,
        // 138.5, 139 and 139.5. Lanes past n are written as well.
        const RowLanes x = origin + column * step;
        std::memcpy(c.X + k, &x, sizeof x);
        std::memcpy(c.Y + k, &row, sizeof row);
        std::memcpy(c.Mapped + k, &reached, sizeof reached);
    }
}

TEVO_ROW_CLONES void ResampleChunkProjective(ResampleChunk& c, int n, const TransParameterSet& T)
{
    // T holds a0 a1 a2 b0 b1 b2 c1 c2, so the column becomes (a0 + a1 x + a2 y) / (1 + c1 x + c2
    // y) and the row takes the b terms over the same denominator.
    const RowLanes a0 = TEVO_ROW_SPLAT(T[0]), a1 = TEVO_ROW_SPLAT(T[1]), a2 = TEVO_ROW_SPLAT(T[2]);
    const RowLanes b0 = TEVO_ROW_SPLAT(T[3]), b1 = TEVO_ROW_SPLAT(T[4]), b2 = TEVO_ROW_SPLAT(T[5]);
    const RowLanes c1 = TEVO_ROW_SPLAT(T[6]), c2 = TEVO_ROW_SPLAT(T[7]);
    const RowLanes one = TEVO_ROW_SPLAT(1.0), tiny = TEVO_ROW_SPLAT(1e-30);
    const bool affine = T[6] == 0.0 && T[7] == 0.0;
    const int m = resampleWholeGroups(n);
    for (int k = 0; k < m; k += 4) {
        RowLanes x, y;
        RowLaneMask mapped;
        std::memcpy(&x, c.X + k, sizeof x);
        std::memcpy(&y, c.Y + k, sizeof y);
        // The incoming mask is ANDed with the new test, so a column an earlier step missed stays
        // missed.
        std::memcpy(&mapped, c.Mapped + k, sizeof mapped);
        const RowLanes nx = a0 + a1 * x + a2 * y;
        const RowLanes ny = b0 + b1 * x + b2 * y;
        const RowLanes N = one + c1 * x + c2 * y;
        // IsNonZero: |N| > 1e-30, false for NaN.
        mapped &= (N > tiny) | (N < -tiny);
        // Without the denominator's terms N is 1 exactly wherever the column is reached (x or y not
        // finite make it NaN), and a division by 1 changes no bit: the slow divisions are left out.
        const RowLanes px = affine ? nx : nx / N;
        const RowLanes py = affine ? ny : ny / N;
        std::memcpy(c.X + k, &px, sizeof px);
        std::memcpy(c.Y + k, &py, sizeof py);
        std::memcpy(c.Mapped + k, &mapped, sizeof mapped);
    }
}

TEVO_ROW_CLONES void ResampleChunkQuadratic(ResampleChunk& c, int n, const std::array<double, 6>& B,
                                            const std::array<double, 6>& C)
{
    RowLanes b[6], d[6];
    for (int t = 0; t < 6; ++t) {
        b[t] = TEVO_ROW_SPLAT(B[size_t(t)]);
        d[t] = TEVO_ROW_SPLAT(C[size_t(t)]);
    }
    const RowLanes one = TEVO_ROW_SPLAT(1.0), zero = TEVO_ROW_SPLAT(0.0);
    const int m = resampleWholeGroups(n);
    for (int k = 0; k < m; k += 4) {
        RowLanes x, y;
        std::memcpy(&x, c.X + k, sizeof x);
        std::memcpy(&y, c.Y + k, sizeof y);
        // Sums start from zero and add the terms in this order: B = {1, 2, 0, 0, 0, 0} at x = 3
        // gives 0 + 1 = 1, then 1 + 6 = 7. Mapped is not touched.
        const RowLanes terms[6] = {one, x, y, x * x, x * y, y * y};
        RowLanes column = zero, row = zero;
        for (int t = 0; t < 6; ++t) {
            column += b[t] * terms[t];
            row += d[t] * terms[t];
        }
        std::memcpy(c.X + k, &column, sizeof column);
        std::memcpy(c.Y + k, &row, sizeof row);
    }
}

TEVO_ROW_CLONES void ResampleChunkAffineInverse(ResampleChunk& c, int n, const TransParameterSet& T)
{
    const int m = resampleWholeGroups(n);
    // The forward map is x = a0 + a1 u + a2 v, y = b0 + b1 u + b2 v, and it is solved by Cramer's
    // rule with this determinant's sign folded into the numerators.
    const double det = T[2] * T[4] - T[1] * T[5];
    // The negated test also catches a NaN determinant. Mapped is cleared for the rounded-up count,
    // and X and Y keep their values.
    if (!(std::abs(det) > 1e-30)) {
        for (int k = 0; k < m; ++k)
            c.Mapped[k] = 0;
        return;
    }
    const RowLanes a0 = TEVO_ROW_SPLAT(T[0]), a1 = TEVO_ROW_SPLAT(T[1]), a2 = TEVO_ROW_SPLAT(T[2]);
    const RowLanes b0 = TEVO_ROW_SPLAT(T[3]), b1 = TEVO_ROW_SPLAT(T[4]), b2 = TEVO_ROW_SPLAT(T[5]);
    const RowLanes D = TEVO_ROW_SPLAT(det);
    for (int k = 0; k < m; k += 4) {
        RowLanes x, y;
        std::memcpy(&x, c.X + k, sizeof x);
        std::memcpy(&y, c.Y + k, sizeof y);
        // With a1 2, b2 1 and the rest 0, det is -2, and (4, 3) gives u = -4 / -2 = 2 and v = -6 /
        // -2 = 3, which the forward map takes back to (4, 3).
        const RowLanes u = (a2 * (y - b0) + b2 * (a0 - x)) / D;
        const RowLanes v = (a1 * (b0 - y) + b1 * (x - a0)) / D;
        std::memcpy(c.X + k, &u, sizeof u);
        std::memcpy(c.Y + k, &v, sizeof v);
    }
}

TEVO_ROW_CLONES void ResampleChunkAffine(ResampleChunk& c, int n, const TransParameterSet& T)
{
    const RowLanes a0 = TEVO_ROW_SPLAT(T[0]), a1 = TEVO_ROW_SPLAT(T[1]), a2 = TEVO_ROW_SPLAT(T[2]);
    const RowLanes b0 = TEVO_ROW_SPLAT(T[3]), b1 = TEVO_ROW_SPLAT(T[4]), b2 = TEVO_ROW_SPLAT(T[5]);
    const int m = resampleWholeGroups(n);
    for (int k = 0; k < m; k += 4) {
        RowLanes x, y;
        std::memcpy(&x, c.X + k, sizeof x);
        std::memcpy(&y, c.Y + k, sizeof y);
        const RowLanes u = a0 + a1 * x + a2 * y;
        const RowLanes v = b0 + b1 * x + b2 * y;
        std::memcpy(c.X + k, &u, sizeof u);
        std::memcpy(c.Y + k, &v, sizeof v);
    }
}

#undef TEVO_ROW_SPLAT
#undef TEVO_ROW_CLONES

ResampleMissed ResampleClearedBytes(TmcmImageFormat format, TColor colour)
{
    // What the picture's own clearing writes, so the two never part.
    ResampleMissed missed;
    // A 1 x 1 picture of the format is filled with the colour and its first pixel's bytes are
    // copied. If that picture cannot be made, Write stays false.
    TmcmImage probe(1, 1, format);
    if (probe.IsEmpty())
        return missed;
    probe.Fill(colour);
    missed.Write = true;
    std::memcpy(missed.Bytes, probe.ScanLine(0), size_t(probe.BytesPerPixel()));
    return missed;
}

TmcmImage* PreparedResampleTarget(const TImageRecord* source, TImageRecord* target, ResampleMissed& missed)
{
    // The reset comes first, so every return leaves missed defined, with Write false except on the
    // uncleared path.
    missed = ResampleMissed{};
    if (!source || !source->Picture || source->Picture->IsEmpty() || !target || !target->Picture
        || target->Picture->IsEmpty())
        return nullptr;
    TmcmImage& picture = *target->Picture;
    if (!ResampleRowsFit(*source->Picture, picture))
        return ClearedResampleTarget(source, target);
    // The target comes back uncleared, so the writer must put these background bytes into missed
    // columns itself.
    missed = ResampleClearedBytes(picture.ImageFormat(), LayoutSettings.BackgroundColor);
    return &picture;
}
