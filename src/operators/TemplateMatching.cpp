/*
 * Estimates by least squares the affine geometric and linear radiometric transformation that
 * carries the current template onto the image. The design matrix comes from the template's own
 * grey gradients and is built once, and its normal matrix is inverted once. Each iteration then
 * resamples the image bilinearly at the transformed template pixels, takes the grey differences
 * and adds the corrections Q A'P l to the parameters that the coefficient flags switch on. An
 * optional mosaic image receives the template and every iteration's predicted patch as tiles, with
 * a frame on the last tile. MeasureTemplateMatch wraps this for recipe letter "T" and sizes the
 * mosaic from the iteration limit.
 */
#include "TemplateMatching.h"

#include "AlgorithmParameters.h"
#include "Matrix.h"
#include "PixelAccess.h"
#include "StatusCodes.h"
#include "TextFiles.h"

#include <QRect>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Parameter order of the match: a0, a1, a2, b0, b1, b2, r0, r1.
enum { A0, A1, A2, B0, B1, B2, R0, R1, ParameterCount };

// Which coefficient flag c1..c7 switches each parameter (shear a2 and b1 share c5).
constexpr std::array<int, ParameterCount> kFlagOf{0, 2, 4, 1, 4, 3, 5, 6};

// The frame colour of the last tile: kLime on status 0, kRed on any other status.
constexpr TColor kLime = 0x00FF00;
constexpr TColor kRed = 0x0000FF;

// Grey value of a template pixel; the channel mean for a colour template.
double TemplateGrey(const TmcmImage& t, int x, int y)
{
    // Any format other than IF_GREY8 is read as three bytes per pixel.
    if (t.ImageFormat() == IF_GREY8)
        return t.ScanLine(y)[x];
    const std::uint8_t* p = t.ScanLine(y) + 3 * x;
    return (p[0] + p[1] + p[2]) / 3.0;
}

// Bilinear grey value at (x, y) with 0 <= x <= width - 1 and 0 <= y <= height - 1 (the last column
// and row need no neighbour beyond them); the channel mean in a colour image.
double ImageGrey(const TmcmImage& image, double x, double y)
{
    const int w = image.Width(), h = image.Height();
    int c = int(x), r = int(y);
    // The cell is clamped to the last full 2 x 2 cell: with width 10 and x = 9.0, c becomes 8 and
    // fx 1, so the result is column 9 alone.
    if (c > w - 2)
        c = std::max(w - 2, 0);
    if (r > h - 2)
        r = std::max(h - 2, 0);
    const double fx = x - c, fy = y - r;
    // Clamped as well for an image one pixel wide or high: there c and c1 are both 0.
    const int c1 = std::min(c + 1, w - 1), r1 = std::min(r + 1, h - 1);
    const int n = image.ImageFormat() == IF_GREY8 ? 1 : 3;
    const std::uint8_t* p0 = image.ScanLine(r);
    const std::uint8_t* p1 = image.ScanLine(r1);
    double sum = 0;
    for (int k = 0; k < n; ++k)
        sum += (1 - fx) * (1 - fy) * p0[n * c + k] + fx * (1 - fy) * p0[n * c1 + k] + (1 - fx) * fy * p1[n * c + k] +
               fx * fy * p1[n * c1 + k];
    return sum / n;
}

// Tiles are placed left to right with a one-pixel gap for the frame, and wrap to the next row when
// the next tile would pass the right edge.
struct TMosaic {
    TmcmImage* image = nullptr;
    std::unique_ptr<TmcmImage> patch;  // 24-bit, the template's size
    int x = 0, y = 0;                  // current tile

    bool Fits(int w, int h) const { return x >= 0 && y >= 0 && x + w <= image->Width() && y + h <= image->Height(); }
    void Advance(int w, int h)
    {
        // With w = 20, a tile at x = 0 is followed by one at x = 21.
        x += w + 1;
        if (x + w > image->Width()) {
            x = 0;
            y += h + 1;
        }
    }
    // Draws a one-pixel rectangle just outside the tile; pixels outside the image are skipped.
    void Frame(int w, int h, TColor colour)
    {
        for (int i = x - 1; i <= x + w; ++i)
            for (int j : {y - 1, y + h})
                if (i >= 0 && j >= 0 && i < image->Width() && j < image->Height())
                    image->SetPixel(i, j, colour);
        for (int j = y - 1; j <= y + h; ++j)
            for (int i : {x - 1, x + w})
                if (i >= 0 && j >= 0 && i < image->Width() && j < image->Height())
                    image->SetPixel(i, j, colour);
    }
};

}  // namespace

int TemplateMatch(const TmcmImage* image, TmcmImage* mosaicImage, const QRect& rect, AlgorithmParameters& s,
                  double& x, double& y, double& sx, double& sy, TTemplateMatchParameters* parameters)
{
    if (!image || image->IsEmpty())
        return Status::NoPicture;
    const TTemplateRecord* tr = s.CurrentTemplate;
    if (!tr || !tr->TemplateImage || tr->TemplateImage->IsEmpty())
        return Status::NoTemplate;
    const TmcmImage& t = *tr->TemplateImage;
    // QRect's right() and bottom() are inclusive, so a rectangle from 90 to 110 gives the start
    // 100.
    const double startX = (rect.left() + rect.right()) / 2.0;
    const double startY = (rect.top() + rect.bottom()) / 2.0;
    // Overwritten on every call, so the accuracy limit below is always 0.1 pixel.
    s.TM_Precision = 0.1;

    const int w = t.Width(), h = t.Height(), n = w * h;
    // Offsets e and f are measured from this integer centre, so a0 and b0 are the image position
    // of template pixel (cx, cy).
    const int cx = w / 2, cy = h / 2;
    // The start is an identity mapping at the start point with r0 = 0 and r1 = 1; parameters that
    // are not estimated keep these values.
    std::array<double, ParameterCount> p{startX, 1, 0, startY, 0, 1, 0, 1};
    std::vector<int> estimated;
    // Keeps the indices of the switched-on parameters in enum order, and these become the u
    // columns. With only c0 and c1 on, estimated is {A0, B0} and only the shift is estimated.
    for (int k = 0; k < ParameterCount; ++k)
        if (s.TM_Coefficients[size_t(kFlagOf[size_t(k)])])
            estimated.push_back(k);
    const int u = int(estimated.size());

    TMosaic mosaic;
    if (mosaicImage && !mosaicImage->IsEmpty()) {
        mosaic.image = mosaicImage;
        // A patch that cannot be made drops the mosaic altogether.
        mosaic.patch = CreateImage(IF_RGB24, w, h, 0);
        if (mosaic.patch)
            CopyPixelsAt(&t, mosaic.patch.get(), 0, 0);
        else
            mosaic.image = nullptr;
        mosaic.x = s.TM_MosaicX;
        mosaic.y = s.TM_MosaicY;
    }

    std::vector<double> g(static_cast<size_t>(n));
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            g[size_t(i * w + j)] = TemplateGrey(t, j, i);
    // Weights default to 1. A weight image gives grey/255, so 0..1, and template pixels beyond it
    // get weight 0.
    std::vector<double> weight(static_cast<size_t>(n), 1.0);
    const bool weighted = s.TM_UseWeightImage && s.CurrentWeight && s.CurrentWeight->TemplateImage &&
                          !s.CurrentWeight->TemplateImage->IsEmpty();
    if (weighted) {
        const TmcmImage& wi = *s.CurrentWeight->TemplateImage;
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                weight[size_t(i * w + j)] =
                    (j < wi.Width() && i < wi.Height() ? GetGreyValue(wi, j, i) : 0) / 255.0;
    }

    // The design matrix depends on the template alone; rows of u columns.
    std::vector<double> A(static_cast<size_t>(n) * size_t(std::max(u, 1)));
    // Holds the normal matrix and, after inversion, its inverse; indices start at 1.
    MatrixPointer Q;
    // The template's grey values (a colour template's channel mean) into the mosaic's first tile.
    auto paintTemplate = [&] {
        if (!mosaic.image)
            return;
        // Painted at the mosaic's top-left corner, not at the start tile.
        for (int i = 0; i < h && i < mosaic.image->Height(); ++i)
            for (int j = 0; j < w && j < mosaic.image->Width(); ++j)
                mosaic.image->SetPixel(j, i, GreyColor(ClampToByte(RoundPixel(g[size_t(i * w + j)]))));
    };
    // Returns -1 when nothing is estimated, SingularMatrix when the inversion fails, else 0.
    auto formDesign = [&]() -> int {
        paintTemplate();
        if (u == 0)
            return -1;
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const double* row = &g[size_t(i * w)];
                double gx, gy;
                // Central differences inside the template, one-sided at its borders and 0 along a
                // dimension of one pixel: the row 10, 14, 20 gives gx = 5 at j = 1.
                if (w < 2)
                    gx = 0;
                else if (j == 0)
                    gx = row[1] - row[0];
                else if (j == w - 1)
                    gx = row[w - 1] - row[w - 2];
                else
                    gx = (row[j + 1] - row[j - 1]) / 2;
                auto at = [&](int r) { return g[size_t(r * w + j)]; };
                if (h < 2)
                    gy = 0;
                else if (i == 0)
                    gy = at(1) - at(0);
                else if (i == h - 1)
                    gy = at(h - 1) - at(h - 2);
                else
                    gy = (at(i + 1) - at(i - 1)) / 2;
                const double e = j - cx, f = i - cy;
                // The partial derivatives of the predicted grey for each parameter; the r0 column
                // is 1 and the r1 column takes the template's own grey value.
                const std::array<double, ParameterCount> full{gx, gx * e, gx * f, gy, gy * e, gy * f, 1.0, row[j]};
                double* a = &A[size_t(i * w + j) * size_t(u)];
                for (int k = 0; k < u; ++k)
                    a[k] = full[size_t(estimated[size_t(k)])];
            }
        // Only the upper triangle of A'PA is summed; the loop below mirrors it.
        Q.Assign(u, u, 0.0);
        for (int k = 0; k < n; ++k) {
            const double* a = &A[size_t(k) * size_t(u)];
            const double pk = weight[size_t(k)];
            for (int r = 0; r < u; ++r)
                for (int c = r; c < u; ++c)
                    Q[r + 1][c + 1] += a[r] * pk * a[c];
        }
        for (int r = 1; r <= u; ++r)
            for (int c = 1; c < r; ++c)
                Q[r][c] = Q[c][r];
        int err = 0;
        // A flat template gives zero gradient columns and so a singular matrix.
        MatrixInvert(Q, u, err);
        return err ? Status::SingularMatrix : 0;
    };

    int status = formDesign();
    // Returns before any iteration: the settings get -1 positions and 1e30 sigmas, x and y the
    // start, and sx and sy stay as they were.
    if (status != 0) {
        s.TM_ResultX = -1;
        s.TM_ResultY = -1;
        s.TM_SX = 1e30;
        s.TM_SY = 1e30;
        x = startX;
        y = startY;
        return status;
    }

    std::vector<double> l(static_cast<size_t>(n)), correction(static_cast<size_t>(u));
    std::vector<std::uint8_t> predicted(static_cast<size_t>(n));
    const double maxX = image->Width() - 1, maxY = image->Height() - 1;
    double sumDifferences = 0;
    for (int k = 1;; ++k) {
        // The design matrix would come out the same; only its painting into the mosaic is repeated.
        paintTemplate();
        // Reset on every pass, so only the last iteration's leaving of the image counts.
        status = 0;
        sumDifferences = 0;
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const double e = j - cx, f = i - cy;
                const double xi = p[A0] + p[A1] * e + p[A2] * f;
                const double yi = p[B0] + p[B1] * e + p[B2] * f;
                double gi = 0;
                // A transformed pixel outside the image reads grey 0 and marks TemplateLeftImage.
                if (xi >= 0 && xi <= maxX && yi >= 0 && yi <= maxY)
                    gi = ImageGrey(*image, xi, yi);
                else
                    status = Status::TemplateLeftImage;
                const double v = p[R1] * gi + p[R0];
                // Bounded before rounding and then clamped to a byte; a value that is not finite
                // becomes 0.
                const int pr = ClampToByte(std::isfinite(v) ? RoundPixel(std::clamp(v, -1e6, 1e6)) : 0);
                predicted[size_t(i * w + j)] = std::uint8_t(pr);
                // l is the observed minus the predicted grey value.
                l[size_t(i * w + j)] = g[size_t(i * w + j)] - pr;
                sumDifferences += std::fabs(l[size_t(i * w + j)]);
            }
        // Corrections Q A'P l.
        std::vector<double> atl(static_cast<size_t>(u), 0.0);
        for (int m = 0; m < n; ++m) {
            const double* a = &A[size_t(m) * size_t(u)];
            const double pl = weight[size_t(m)] * l[size_t(m)];
            for (int r = 0; r < u; ++r)
                atl[size_t(r)] += a[r] * pl;
        }
        // Q now holds the inverse, so correction = Q (A'P l).
        for (int r = 0; r < u; ++r) {
            double c = 0;
            for (int q = 0; q < u; ++q)
                c += Q[r + 1][q + 1] * atl[size_t(q)];
            correction[size_t(r)] = c;
        }
        // Only the shifts decide convergence; a0 or b0 that is not estimated leaves its correction
        // at 0.
        double da0 = 0, db0 = 0;
        for (int r = 0; r < u; ++r) {
            const int par = estimated[size_t(r)];
            p[size_t(par)] += correction[size_t(r)];
            if (par == A0)
                da0 = correction[size_t(r)];
            if (par == B0)
                db0 = correction[size_t(r)];
        }
        if (mosaic.image) {
            for (int i = 0; i < h; ++i)
                for (int j = 0; j < w; ++j) {
                    const int v = predicted[size_t(i * w + j)];
                    // The grey value is repeated in all three channels.
                    SetRgbPixel(*mosaic.patch, j, i, v | (v << 8) | (v << 16));
                }
            CopyPixelsAt(mosaic.patch.get(), mosaic.image, mosaic.x, mosaic.y);
            mosaic.Advance(w, h);
        }
        if (s.TM_StoreImages && mosaic.patch)
            SaveImageFile(mosaic.patch.get(), ProtocolFileName(QStringLiteral("TM_%1.bmp").arg(k - 1)));
        // The test runs only from the third iteration on. With TM_MaxIter 10 and a shift below
        // 0.001 at k = 5, the loop ends after five passes; with TM_MaxIter 2, or an error from the
        // first pass, it still runs three.
        const bool moving = std::fabs(da0) >= 0.001 || std::fabs(db0) >= 0.001;
        if (k >= 3 && !(status == 0 && k <= s.TM_MaxIter && moving))
            break;
    }

    double sigmaX = 0, sigmaY = 0;
    // Without statistics both sigmas stay 0, so the precision test below cannot fire.
    if (s.TM_LSMstatistics) {
        double vpv = 0;
        for (int m = 0; m < n; ++m) {
            const double* a = &A[size_t(m) * size_t(u)];
            // Residual v = A correction - l, from the last iteration's differences and
            // corrections.
            double v = -l[size_t(m)];
            for (int r = 0; r < u; ++r)
                v += a[r] * correction[size_t(r)];
            vpv += weight[size_t(m)] * v * v;
        }
        // s0 from the weighted squared residuals over the redundancy n - u; 0 when there is none.
        const double s0 = n - u >= 1 ? std::sqrt(vpv / (n - u)) : 0.0;
        for (int r = 0; r < u; ++r) {
            // The sigma of a0 or b0 is s0 times the root of its diagonal element in Q; a negative
            // diagonal counts as 0.
            if (estimated[size_t(r)] == A0)
                sigmaX = s0 * std::sqrt(std::max(Q[r + 1][r + 1], 0.0));
            if (estimated[size_t(r)] == B0)
                sigmaY = s0 * std::sqrt(std::max(Q[r + 1][r + 1], 0.0));
        }
    }
    // An error of the last iteration stays the status; the precision warning applies to a match.
    if (status == 0 && std::sqrt(sigmaX * sigmaX + sigmaY * sigmaY) > s.TM_Precision)
        status = Status::AccuracyBelowLimit;

    // The last predicted patch goes into one more tile, framed, but only where it fits.
    if (mosaic.image && mosaic.Fits(w, h)) {
        CopyPixelsAt(mosaic.patch.get(), mosaic.image, mosaic.x, mosaic.y);
        mosaic.Frame(w, h, status == 0 ? kLime : kRed);
    }

    if (parameters)
        *parameters = {p[A0], p[A1], p[A2], p[B0], p[B1], p[B2], p[R0], p[R1]};
    // The settings get the last estimate whatever the status; the caller's x, y, sx, sy get it
    // only on status 0.
    s.TM_ResultX = p[A0];
    s.TM_ResultY = p[B0];
    s.TM_SumDifferences = sumDifferences;
    s.TM_SX = sigmaX;
    s.TM_SY = sigmaY;
    s.TM_CenterX = p[A0];
    s.TM_CenterY = p[B0];
    if (status == 0) {
        x = p[A0];
        y = p[B0];
        sx = sigmaX;
        sy = sigmaY;
    } else {
        x = startX;
        y = startY;
    }
    return status;
}

int MeasureTemplateMatch(const TmcmImage& image, AlgorithmParameters& s, int cx, int cy, double& x, double& y,
                         double& sx, double& sy)
{
    // Checked before TemplateMatch so that the letter gives -1 rather than NoTemplate.
    const TTemplateRecord* tr = s.CurrentTemplate;
    if (!tr || !tr->TemplateImage || tr->TemplateImage->IsEmpty())
        return -1;
    const int w = tr->TemplateImage->Width(), h = tr->TemplateImage->Height();
    // Template-sized around (cx, cy): w = 21 gives columns cx - 10 .. cx + 10.
    const QRect rect(QPoint(cx - w / 2, cy - h / 2), QPoint(cx + w / 2, cy + h / 2));
    TmcmImage* plot = s.ResultImage;
    if (plot) {
        // A 21 x 21 template with TM_MaxIter 20 gives a 105 x 126 plot; a plot that cannot be
        // created means no mosaic.
        const int pw = w * (s.TM_MaxIter / 4), ph = h * 6;
        // Mends tiles drawn into a mosaic of no width (fewer than four iterations): it is left empty.
        if (!plot->Create(pw, ph, IF_RGB24))
            plot = nullptr;
        else
            plot->Fill(0);
    }
    return TemplateMatch(&image, plot, rect, s, x, y, sx, sy);
}
