/*
 * Reads the code of a circular coded target and finds candidate targets as blobs in a picture.
 * ReadCodeRing samples channel 2 of the picture along a ring scaled from the settings' stored
 * ellipse and filters the samples into edge responses. FindRingTransition then picks out
 * alternating transitions, and the arcs between them become a bit string that DecodeRingCode turns
 * into a number through BitStringToInteger. DetectTargets thresholds a rectangle into a mask and
 * labels 4-connected blobs with a stack fill. It keeps blobs by size and by the contrast of their
 * centre against the corners outside their box, and appends their centres as interest points. The
 * settings carry both inputs and results: ellipse, grey values and code type in; TargetCode,
 * Ell_EdgePoints and ThresholdMax out.
 */
#include "CodedTargets.h"

#include "AlgorithmParameters.h"
#include "EdgeOperators.h"
#include "ElementPoints.h"
#include "PixelAccess.h"
#include "StatusCodes.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

// Cap on the targets one DetectTargets call keeps; the scan of the mask stops once it is reached.
constexpr int kMaxTargets = 3969;
// Blobs larger than this are dropped before the user's size range is checked.
constexpr int kMaxBlobPixels = 3969;

int Sign(int v) { return (v > 0) - (v < 0); }

// Index modulo n that stays in 0 .. n-1 for negative i too, e.g. Wrap(-1, 12) = 11; the ring code
// relies on it to read before index 0 and past n - 1.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

int CodeRingBits(int codeType)
{
    return codeType == 1 ? 12 : codeType == 2 ? 14 : 0;
}

// Scans candidate indices a from start to last and returns at the first crossing that passes all
// three tests. On success, sign is overwritten so the caller can flip it and force the next
// transition to run the other way.
int FindRingTransition(const std::vector<int>& F, int start, int last, int& sign, int minimumStep, int* unwrapped)
{
    const int n = int(F.size());
    if (n == 0)
        return -1;
    for (int a = start; a <= last; ++a) {
        // The samples a - 1 and a + 2 straddle a, so a crossing between them is credited to a.
        const int i1 = Wrap(a - 1, n), i2 = Wrap(a + 2, n);
        const int f1 = F[std::size_t(i1)], f2 = F[std::size_t(i2)];
        const int d = f2 - f1;
        // With sign 0, required becomes sign(-d), and the test Sign(d) == Sign(required) then only
        // holds for d = 0, so any real step passes. With sign +1 or -1, only a step of the
        // opposite sign of d passes.
        const int required = sign != 0 ? sign : Sign(-d);
        // The product is taken in 64 bits so large responses cannot overflow. Example: f1 = -30,
        // f2 = 60 gives d = 90; with sign 0 and minimumStep 50 this is accepted.
        if (!(std::int64_t(f1) * f2 < 0) || Sign(d) == Sign(required) || std::abs(d) <= std::abs(minimumStep))
            continue;
        // Five samples a - 2 .. a + 2, wrapped around the ring, are fitted with a quadratic whose
        // root is solved starting from a.
        XYcoordinates points(5);
        for (int j = 0; j < 5; ++j) {
            points[std::size_t(j)].X = a - 2 + j;
            points[std::size_t(j)].Y = F[std::size_t(Wrap(a - 2 + j, n))];
        }
        double rms = 0.0, position = a;
        std::array<double, 6> c{};
        if (FitPolynomial(points, 5, 2, rms, c) != 0 || !SolveQuadraticNearest({c[0], c[1], c[2]}, position))
            position = (a - 1) - 3.0 * f1 / d;
        sign = Sign(-d);
        if (unwrapped)
            *unwrapped = RoundPixel(position);
        // The unwrapped value may be -1 or n; the returned index is always within 0 .. n - 1.
        return Wrap(RoundPixel(position), n);
    }
    return -1;
}

// Character i (counted from 1) weighs 2^i, and i < 31 keeps the shift within int. Example:
// "10100000" with length 8 gives 2 + 8 = 10.
int BitStringToInteger(const QString& bits, int length)
{
    if (bits.size() < length)
        return 0;
    int value = 0;
    for (int i = 1; i <= length && i < 31; ++i)
        if (bits[i - 1] == QLatin1Char('1'))
            value += 1 << i;
    return value;
}

void RotateBitString(const QString& bits, int length, QString& result)
{
    length = std::min<int>(length, int(bits.size()));
    // Rotates left by one after capping length at the string size, e.g. "1100" becomes "1001"; an
    // empty string stays empty.
    result = length > 0 ? bits.mid(1, length - 1) + bits[0] : QString();
}

// Only code type 1 with exactly 12 characters is read.
int DecodeRingCode(const QString& bits, int codeType, int& code)
{
    code = -1;
    constexpr int n = 12;
    if (codeType != 1 || bits.size() != n)
        return Status::CodeRingNotDecoded;
    const auto one = [&](int i) { return bits[Wrap(i, n)] == QLatin1Char('1'); };
    const auto zero = [&](int i) { return bits[Wrap(i, n)] == QLatin1Char('0'); };
    int marker = -1, before = 0;
    // First pattern: two '1's six apart, each followed by a '0'. Every offset is tried with this
    // pattern before the second pattern is tried.
    for (int o = 0; o < 6 && marker < 0; ++o)
        if (one(o) && one(o + 6) && zero(o + 1) && zero(o + 7))
            marker = o;
    // Second pattern: the same pair of '1's, each preceded by a '0'. before records which
    // neighbours belong to the marker.
    for (int o = 0; o < 6 && marker < 0; ++o)
        if (one(o) && one(o + 6) && zero(o - 1) && zero(o + 5)) {
            marker = o;
            before = 1;
        }
    if (marker < 0)
        return Status::CodeRingNotDecoded;
    // The two marker ones and their two zero neighbours become 'X', so the 8 remaining characters
    // carry the data.
    QString marked = bits;
    for (int i : {marker, marker + 6})
        marked[Wrap(i, n)] = QLatin1Char('X');
    for (int i : {before ? marker - 1 : marker + 1, before ? marker + 5 : marker + 7})
        marked[Wrap(i, n)] = QLatin1Char('X');
    // Reads from a start index: rotates so that index comes first, drops the 'X's and converts the
    // 8 data bits.
    const auto reading = [&](int from) {
        const QString rotated = marked.mid(from) + marked.left(from);
        QString rest = rotated;
        rest.remove(QLatin1Char('X'));
        return BitStringToInteger(rest, 8);
    };
    // Reading from both markers and taking the smaller makes the code independent of which marker
    // the bit string happens to meet first.
    code = std::min(reading(marker), reading(marker + 6));
    return 0;
}

int ReadCodeRing(const TmcmImage* image, AlgorithmParameters& s, double radiusOffset)
{
    // The code type comes from s.DetectCode, and types other than 1 and 2 stop here.
    const int bits = CodeRingBits(s.DetectCode);
    if (bits == 0)
        return Status::NoCodeType;
    QString bitString(bits, QLatin1Char('0'));
    const EllipseParameters e{s.Ellipse[0], s.Ellipse[1], s.Ellipse[2], s.Ellipse[3], s.Ellipse[4]};
    // Scale of the sampled ring relative to the measured ellipse, passed to EllipsePointAtAngle.
    const double f = 2.5 + radiusOffset;
    // The perimeter of the unscaled ellipse sets the sample count, about one sample per pixel of
    // that perimeter.
    const double perimeter = EllipseArcLength(e, 0.0, 2 * M_PI);
    // Mends a ring sized negatively: a perimeter that is no number or past the int range has no sample count.
    if (!image || image->IsEmpty() || !std::isfinite(perimeter) || perimeter < 0 ||
        perimeter > double(std::numeric_limits<int>::max() - 4))
        return Status::CodeRingNotDecoded;
    const int n = RoundPixel(perimeter);

    // Two padding samples at each end are copied cyclically below, so the five-tap filter can read
    // across the seam of the ring.
    std::vector<int> ring(std::size_t(n + 4), 0);
    int value = 0;
    for (int k = 0; k < n; ++k) {
        ImagePointRecord p;
        EllipsePointAtAngle(e, p, 2 * M_PI * k / n, -1.0, f);
        // A position outside the picture keeps the previous value.
        SampleChannelBilinear(*image, 2, p.X, p.Y, value);
        ring[std::size_t(k + 2)] = value;
    }
    ring[0] = ring[std::size_t(n)];
    ring[1] = ring[std::size_t(n + 1)];
    ring[std::size_t(n + 2)] = ring[2];
    ring[std::size_t(n + 3)] = ring[3];
    std::vector<int> F(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int* q = &ring[std::size_t(k)];  // q[2] is sample k
        // The weights 2, -1, -2, -1, 2 sum to zero and give zero on any straight ramp, so flat
        // parts give no response. A step flips the sign: samples 0,0,0,1,1 give +1 and samples
        // 0,0,1,1,1 give -1.
        F[std::size_t(k)] = 2 * q[0] - q[1] - 2 * q[2] - q[3] + 2 * q[4];
    }
    // Minimum step for a transition: twice the centre-to-outside grey difference of the target,
    // rounded.
    const int T = RoundPixel(2.0 * std::abs(s.CenterGreyValue - s.OutsideGreyValue));

    struct TTransition {
        int Position;
        int Sign;
    };
    std::vector<TTransition> transitions;
    // sign 0 lets the first transition take either direction; after each one it is negated so the
    // transitions alternate.
    int sign = 0, m = 0;
    while (m < n - 1) {
        int position = 0;
        // position receives the unwrapped index, which the wrap test below compares against the
        // first transition.
        const int p = FindRingTransition(F, m, n - 1, sign, T, &position);
        if (p < 0)
            break;
        // Near the end of the ring the first transition is met again from the other side.
        if (!transitions.empty() && position >= transitions.front().Position + n - 1)
            break;
        // A code of b bits has at most b transitions: more are noise, and the reading is refused.
        if (int(transitions.size()) == bits)
            return Status::CodeRingNotDecoded;
        transitions.push_back({position, sign});
        sign = -sign;
        // A position rounded back to the front of the ring (from the search at its start) does not
        // send the search past the end.
        m = std::max(position + 2, m + 1);
    }
    // Every transition found is stored as an edge point, even when the ring later fails to decode.
    for (const TTransition& t : transitions) {
        ImagePointRecord p;
        EllipsePointAtAngle(e, p, 2 * M_PI * t.Position / n, -1.0, f);
        s.Ell_EdgePoints.push_back(p);
    }
    // Only an even, non-empty count is turned into bits. Otherwise bitString stays all '0', and
    // DecodeRingCode finds no marker in it.
    if (transitions.size() % 2 == 0 && !transitions.empty()) {
        const int L = RoundPixel(EllipseArcLength(e, 0.0, 2 * M_PI));
        int next = 0;
        for (std::size_t i = 0; i < transitions.size(); ++i) {
            const double a1 = 2 * M_PI * transitions[i].Position / n;
            double a2 = 2 * M_PI * transitions[(i + 1) % transitions.size()].Position / n;
            if (a1 > a2)
                a2 += 2 * M_PI;
            // Bits per segment are the segment's share of the whole ring length. Example: 12 bits,
            // L = 120 and an arc of 30 give 3 bits.
            const int b = RoundPixel(double(bits) * RoundPixel(EllipseArcLength(e, a1, a2)) / L);
            // Segments rounded each by itself may add up to more than the code holds: such a
            // reading is refused rather than cut.
            if (next + b > bits)
                return Status::CodeRingNotDecoded;
            // A segment after a dark-to-bright transition (sign +1) is bright and becomes '1's.
            // The string starts at the first transition, since the markers are found at any
            // rotation.
            if (transitions[i].Sign > 0)
                for (int k = next; k < next + b; ++k)
                    bitString[k] = QLatin1Char('1');
            next += b;
        }
    }
    int code = -1;
    const int status = DecodeRingCode(bitString, s.DetectCode, code);

    // TargetCode is changed only on success.
    if (status == 0)
        s.TargetCode = code;
    return status;
}

int DetectTargets(const TmcmImage* image, AlgorithmParameters& s, const QRect& area, bool append,
                  InterestPointArray& points)
{
    if (!image || image->IsEmpty() || area.isEmpty())
        return 0;
    // Palette indices read as grey values found blobs of index ranges instead of bright targets.
    std::unique_ptr<TmcmImage> converted;
    // The picture used from here on may be a converted copy held by converted.
    image = OperatorPicture(image, converted);
    // With ThresholdMax fixed at 255, type 0 accepts every grey value from ThresholdMin up.
    s.ThresholdMax = 255;
    const QRect rect = area.intersected(QRect(0, 0, image->Width(), image->Height()));
    // The rectangle is clipped to the picture first; anything narrower or lower than 3 pixels
    // yields no targets.
    if (rect.width() < 3 || rect.height() < 3)
        return 0;
    const int bpp = image->BytesPerPixel();
    if (bpp != 1 && bpp != 3)
        return 0;
    const int x0 = rect.left(), y0 = rect.top(), w = rect.width(), h = rect.height();
    const int type = s.PatternType, tmin = s.ThresholdMin, tmax = s.ThresholdMax;
    // Passing pixels are stored as ThresholdMin itself, so the mask holds only 0 and this one
    // label.
    const std::uint8_t label = std::uint8_t(tmin);
    if (label == 0)
        return 0;  // passing pixels would not stand out in the mask

    // The mask covers the rectangle; (i, j) is picture pixel (x0 + i, y0 + j).
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h), 0);
    // Types 0 (inside the range) and 1 (below ThresholdMin) test grey, which is the mean of the
    // three bytes in colour. Types 2, 3 and 4 test bytes 2, 1 and 0 of a colour pixel and reject
    // every grey pixel.
    const auto passes = [&](const std::uint8_t* p) {
        if (bpp == 1) {
            const int v = p[0];
            return type == 0 ? (tmin <= v && v <= tmax) : type == 1 ? v < tmin : false;
        }
        const int v = (p[0] + p[1] + p[2]) / 3;
        switch (type) {
        case 0: return tmin <= v && v <= tmax;
        case 1: return v < tmin;
        case 2: return p[2] > tmin;
        case 3: return p[1] > tmin;
        case 4: return p[0] > tmin;
        default: return false;
        }
    };
    // A two-pixel margin at the left and top, and a smaller one at the right and bottom, stays
    // zero in the mask.
    for (int j = 2; j <= h - 2; ++j) {
        const std::uint8_t* src = image->ScanLine(y0 + j) + bpp * x0;
        std::uint8_t* dst = &mask[std::size_t(j) * std::size_t(w)];
        for (int i = 2; i <= w - 3; ++i)
            if (passes(src + bpp * i))
                dst[i] = label;
    }

    struct TTarget {
        int X, Y;
        int Left, Top, Right, Bottom;
    };
    std::vector<TTarget> targets;
    std::vector<std::int32_t> stack;
    const int minSize = s.BlobMinSize, maxSize = s.BlobMaxSize;
    // Both sizes zero means no size range is applied.
    const bool limited = !(minSize == 0 && maxSize == 0);
    for (int j = 1; j <= h - 2 && int(targets.size()) < kMaxTargets; ++j) {
        for (int i = 1; i <= w - 2; ++i) {
            const std::uint8_t start = mask[std::size_t(j) * std::size_t(w) + std::size_t(i)];
            if (start == 0)
                continue;
            int count = 0, left = i, right = i, top = j, bottom = j;
            stack.clear();
            stack.push_back(j * w + i);
            // A pixel is cleared when it is pushed, so each one enters the stack only once.
            mask[std::size_t(j) * std::size_t(w) + std::size_t(i)] = 0;
            while (!stack.empty()) {
                const int k = stack.back();
                stack.pop_back();
                // Stack entries are k = cj * w + ci within the rectangle.
                const int ci = k % w, cj = k / w;
                ++count;
                left = std::min(left, ci);
                right = std::max(right, ci);
                top = std::min(top, cj);
                bottom = std::max(bottom, cj);
                const std::array<int, 4> neighbours{k + 1, k - 1, k + w, k - w};
                // The fill stays in columns 1 .. w - 2 and rows 1 .. h - 2. This keeps the box at
                // least one pixel inside the rectangle, so the corners read below lie within the
                // picture.
                const std::array<bool, 4> inside{ci + 1 <= w - 2, ci - 1 >= 1, cj + 1 <= h - 2, cj - 1 >= 1};
                for (std::size_t q = 0; q < 4; ++q) {
                    if (!inside[q])
                        continue;
                    std::uint8_t& m = mask[std::size_t(neighbours[q])];
                    // Every set mask pixel holds the same label, so any nonzero neighbour joins
                    // the blob.
                    if (m != 0 && m >= start) {
                        m = 0;
                        stack.push_back(neighbours[q]);
                    }
                }
            }
            // A fill beyond the limit is no target, however large the allowed size.
            if (count > kMaxBlobPixels)
                continue;
            if (limited && (count < minSize || count > maxSize))
                continue;
            if (int(targets.size()) >= kMaxTargets)
                break;
            // The centre is the midpoint of the bounding box, rounded down, in picture
            // coordinates.
            targets.push_back({x0 + (left + right) / 2, y0 + (top + bottom) / 2, x0 + left, y0 + top, x0 + right,
                               y0 + bottom});
        }
    }

    const int c = s.Blob_Contrast;
    const auto pixel = [&](int x, int y) { return image->ScanLine(y) + bpp * x; };
    const auto grey = [&](const std::uint8_t* p) { return bpp == 1 ? int(p[0]) : (p[0] + p[1] + p[2]) / 3; };
    int added = 0;
    for (const TTarget& t : targets) {
        const std::uint8_t* centre = pixel(t.X, t.Y);
        // The four corners lie diagonally one pixel outside the blob's bounding box, and all four
        // must pass the test.
        const std::array<const std::uint8_t*, 4> corners{pixel(t.Left - 1, t.Top - 1), pixel(t.Left - 1, t.Bottom + 1),
                                                         pixel(t.Right + 1, t.Top - 1), pixel(t.Right + 1, t.Bottom + 1)};
        bool accepted = true;
        for (const std::uint8_t* corner : corners) {
            bool ok;
            switch (type) {
            // Type 0 (bright target): the centre must exceed each corner by more than
            // Blob_Contrast. Type 1: the difference must stay below it.
            case 0: ok = grey(centre) - grey(corner) > c; break;
            case 1: ok = grey(centre) - grey(corner) < c; break;
            case 2:
            case 3:
            case 4: {
                // Blue, green, red bytes; a grey picture has one.
                const int k = bpp == 1 ? 0 : 4 - type;
                ok = int(centre[k]) - int(corner[k]) > c;
                break;
            }
            default: ok = false; break;
            }
            accepted = accepted && ok;
        }
        // Without append nothing is added, and the result stays 0.
        if (!accepted || !append)
            continue;
        InterestPointRecord p;
        // Numbers continue from Interest_PointOffset + 1, one per accepted target.
        p.PointNumber = s.Interest_PointOffset + 1 + added;
        p.PointCode = 1;
        p.X = t.X;
        p.Y = t.Y;
        points.push_back(p);
        ++added;
    }
    return added;
}
