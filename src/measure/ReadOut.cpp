/*
 * Formats scale numbers, pixel counts, lengths and angles for the measuring read-out. Also gathers
 * a grid of pixel values around the cursor, samples a colour profile along a line and builds the
 * polyline that plots it. CursorReadoutOf copies the mouse state into a TCursorReadout, which
 * ComputeReadoutValues turns into coordinates, colour, distances to the last click, ray angles and
 * a scale number using the image's orientation.
 */
#include "ReadOut.h"

#include <cmath>
#include <cstdlib>

#include "CameraModel.h"
#include "Geometry.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "TmcmImage.h"
#include "Units.h"
#include "Utilities.h"

QString ScaleNumberText(double m)
{
    // Scale numbers of 1 or more show no decimals, smaller ones show six: 250.4 gives "1 : 250"
    // and 0.5 gives "1 : 0.500000".
    return QStringLiteral("1 : ") + QString::number(m, 'f', m >= 1.0 ? 0 : 6);
}

double DistanceScaleNumber(double imageDistance, double objectDistance)
{
    // A zero or negative image distance gives 1 instead of dividing by it.
    return imageDistance > 0.0 ? objectDistance / imageDistance : 1.0;
}

QString PixelText(double value, int decimals)
{
    return QString::number(value, 'f', std::max(0, decimals)) + QStringLiteral(" px");
}

QString LengthText(double value, int unit, int decimals)
{
    return FormatValueUnit(value, LengthFamily, unit, 0, decimals, true);
}

QString AngleText(double radians, int unit, int decimals)
{
    return FormatValueUnit(radians, AngleFamily, unit, 0, decimals, true);
}

int NextCursorOption(int option)
{
    // Options run 0, 1, 2, 3 and then wrap to 0; any value outside that range also restarts at 0.
    return option >= 3 || option < 0 ? 0 : option + 1;
}

int PixelGridHalfSize(const TmcmImage& image)
{
    return image.ImageFormat() == IF_GREY8 ? 3 : 2;
}

std::vector<TPixelCell> PixelValueCells(const TmcmImage& image, int x, int y)
{
    std::vector<TPixelCell> cells;
    if (image.IsEmpty())
        return cells;
    // Grey images get a 7 by 7 grid, others 5 by 5. Cells off the image are skipped, so at corner
    // (0,0) of a grey image only 16 of 49 remain, each keeping its grid Column and Row.
    const int k = PixelGridHalfSize(image);
    const bool grey = image.ImageFormat() == IF_GREY8;
    cells.reserve(size_t((2 * k + 1) * (2 * k + 1)));
    for (int row = 0; row <= 2 * k; ++row) {
        const int py = y - k + row;
        if (py < 0 || py >= image.Height())
            continue;
        for (int col = 0; col <= 2 * k; ++col) {
            const int px = x - k + col;
            if (px < 0 || px >= image.Width())
                continue;
            TPixelCell cell;
            cell.Column = col;
            cell.Row = row;
            cell.Grey = grey;
            cell.Centre = px == x && py == y;
            if (grey) {
                cell.Values[0] = image.ScanLine(py)[px];
            } else {
                int r = 0, g = 0, b = 0;
                SplitColorRGB(image.Pixel(px, py), r, g, b);
                // Colour cells hold red, green and blue in that order; grey cells use only the
                // first value.
                cell.Values = {r, g, b};
            }
            cells.push_back(cell);
        }
    }
    return cells;
}

QString CellValueText(int value)
{
    // Right-aligned to three characters, so 7 gives two spaces followed by 7.
    return QStringLiteral("%1").arg(value, 3);
}

std::vector<TProfileSample> SampleColorProfile(const TmcmImage& image, QPoint from, QPoint to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    // One sample per step along the longer axis, with the end point excluded: from (0,0) to (4,2)
    // samples (0,0), (1,0), (2,1) and (3,1).
    const int n = std::max(std::abs(dx), std::abs(dy));
    std::vector<TProfileSample> samples(static_cast<size_t>(n));
    if (n == 0)
        return samples;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    int x = from.x();
    int y = from.y();
    const bool colour = !image.IsEmpty() && image.ImageFormat() != IF_GREY8;
    for (int i = 0; i < n; ++i) {
        TProfileSample& s = samples[static_cast<size_t>(i)];
        // Positions off the image keep the sample as the vector constructed it.
        if (!image.IsEmpty() && x >= 0 && y >= 0 && x < image.Width() && y < image.Height()) {
            if (colour) {
                // Images of three or more bytes per pixel are read in memory order; narrower
                // colour formats go through Pixel and are stored blue, green, red in the same
                // layout.
                const std::uint8_t* p = image.ScanLine(y) + x * image.BytesPerPixel();
                if (image.BytesPerPixel() >= 3) {
                    s = {p[0], p[1], p[2]};
                } else {
                    int r = 0, g = 0, b = 0;
                    SplitColorRGB(image.Pixel(x, y), r, g, b);
                    s = {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)};
                }
            } else {
                const std::uint8_t v = image.ScanLine(y)[x];
                s = {v, v, v};
            }
        }
        const int next = i + 1;
        if (xMajor) {
            x += stepX;
            // The minor coordinate is recomputed from the start at each step rather than
            // accumulated, and truncation rounds it toward zero.
            y = from.y() + static_cast<int>(std::trunc(double(next) * dy / std::abs(dx)));
        } else {
            y += stepY;
            x = from.x() + static_cast<int>(std::trunc(double(next) * dx / std::abs(dy)));
        }
    }
    return samples;
}

QPolygon ProfilePolyline(const std::vector<TProfileSample>& samples, int channel, int height)
{
    // Samples hold blue, green, red.
    const size_t byte = channel == 0 ? 2 : channel == 1 ? 1 : 0;
    QPolygon line;
    line.reserve(static_cast<int>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        line << QPoint(static_cast<int>(i), height - samples[i][byte] * height / 256);
    return line;
}

TReadoutValues ComputeReadoutValues(const TCursorReadout& cursor, std::uint16_t imageCorrections)
{
    TReadoutValues v;
    v.X = cursor.ImagePoint.X;
    v.Y = cursor.ImagePoint.Y;
    SplitColorRGB(cursor.Color, v.R, v.G, v.B);
    // Whole pixels on both sides: the position read is half a pixel off them under the pixel-centre rule.
    v.S = TPointDistance(cursor.Pixel, cursor.LastClickPixel);
    v.SImage = DistancePointsXY(cursor.ImagePoint, cursor.LastClickImagePoint);
    v.SObject = DistancePointsXYZ(cursor.ObjectPoint, cursor.LastClickObjectPoint);
    // Without an image only position, colour and the three distances are filled.
    if (!cursor.Image)
        return v;
    InteriorOrientation interior = cursor.Image->Orientation.Interior;
    ImagePointRecord corrected;
    CorrectDistortion(cursor.ImagePoint, corrected, interior, imageCorrections);
    const double xc = corrected.X, yc = corrected.Y;
    const double x0 = interior.Xh, y0 = interior.Yh;
    // DX and DY are the measured point minus its distortion-corrected position and the principal
    // point.
    v.DX = v.X - xc - x0;
    v.DY = v.Y - yc - y0;
    // Mends the ray angle and scale number taken from the image origin: xc, yc stay reduced to the principal point.
    if (imageCorrections & ((1u << 1) | (1u << 5))) {
        v.X0 = x0;
        v.Y0 = y0;
    }
    const double c = interior.Ck;
    // A uses the corrected coordinates and T the measured ones; both divide the radial distance by
    // -c.
    v.A = std::atan(std::sqrt(xc * xc + yc * yc) / -c);
    v.T = std::atan(std::sqrt(v.X * v.X + v.Y * v.Y) / -c);
    // With principal distance 0 at the principal point the angle is 0 / 0, a value that is not a number.
    if (std::isnan(v.A))
        v.A = 0.0;
    if (std::isnan(v.T))
        v.T = 0.0;
    // The scale number stays 0 where the ray has no length (principal distance 0 at the principal point).
    const double ray = std::sqrt(xc * xc + yc * yc + c * c);
    const ExteriorOrientation& e = cursor.Image->Orientation.Exterior;
    if (ray > 0.0)
        v.M = Distance3DCoords(cursor.ObjectPoint.X, cursor.ObjectPoint.Y, cursor.ObjectPoint.Z, e.X0, e.Y0, e.Z0) / ray;
    return v;
}

TCursorReadout CursorReadoutOf(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                               std::uint32_t colour)
{
    TCursorReadout cursor;
    cursor.Image = image;
    cursor.U = mouse.CursorPixelX;
    cursor.V = mouse.CursorPixelY;
    cursor.Pixel = mouse.CursorPixel;
    cursor.ImagePoint = mouse.CursorImagePoint;
    cursor.ObjectPoint = mouse.CursorObjectPoint;
    cursor.LastClickPixel = mouse.LastClickPixel;
    cursor.LastClickImagePoint = mouse.LastClickImagePoint;
    cursor.LastClickObjectPoint = mouse.LastClickObjectPoint;
    cursor.OnClick = onClick;
    cursor.Tracking = mouse.Tracking;
    cursor.Color = colour;
    cursor.Bitmap = bitmap;
    return cursor;
}
