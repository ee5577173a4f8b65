/*
 * Value arithmetic for the image windows, with no shared state: zoom ratios, target scales, scroll
 * centring, captions, the rubber band and its read-outs, thumbnail clicks, overview zoom steps,
 * image numbers, stereo halves, cascading and keeping windows on screen. A scale is display pixels
 * per picture pixel. Display positions go back to picture pixels through 1/scale, and a scale of 0
 * or below is taken as 1 there. A result of 0.0 from the scale functions means the change is
 * refused.
 */
#include "ViewRules.h"

#include "ImageRecord.h"
#include "Geometry.h"
#include "TmcmImage.h"
#include "Utilities.h"

#include <QString>

#include <algorithm>
#include <cmath>

// Enlargements round to a whole numerator and reductions to a whole denominator: 2.6 gives 3:1,
// and 0.3 gives 1:3 (1/0.3 ≈ 3.33). Zero or negative scales give 1:1.
ZoomRatio ZoomRatioFromScale(double scale)
{
    if (scale >= 1.0)
        return {std::max(1, RoundToInt(scale)), 1};
    if (scale <= 0.0)
        return {1, 1};
    return {1, std::max(1, RoundToInt(1.0 / scale))};
}

ZoomRatio FitZoomRatio(double factor)
{
    ZoomRatio ratio;
    // A zero, negative or NaN factor returns the default ratio.
    if (!(factor > 0.0))
        return ratio;
    if (factor >= 1.0) {
        // Rounded up: an enlarged picture may exceed the window by less than one step.
        while (ratio.Numerator < factor)
            ++ratio.Numerator;
    } else {
        // Here the denominator grows until 1/Denominator no longer exceeds the factor, so a
        // reduction is rounded down and always fits.
        while (1.0 / ratio.Denominator > factor)
            ++ratio.Denominator;
    }
    return ratio;
}

ZoomRatio FitZoomRatio(int clientWidth, int clientHeight, int bitmapWidth, int bitmapHeight)
{
    if (bitmapWidth < 1 || bitmapHeight < 1)
        return {};
    // Compared in whole pixels as the picture control sizes itself (truncated): a window that was
    // shrunk to its fitted picture takes the same ratio again instead of the next smaller one, so
    // fitting over and over never walks the picture down to a thumbnail.
    const auto fits = [&](const ZoomRatio& r) {
        const double s = r.Scale();
        return std::trunc(bitmapWidth * s) <= clientWidth && std::trunc(bitmapHeight * s) <= clientHeight;
    };
    ZoomRatio ratio;
    // Example: a client of 800x600 and a picture of 300x200 give min(ceil(800/300) = 3,
    // ceil(600/200) = 3), which is a ratio of 3:1.
    if (fits(ratio)) {
        // Rounded up: the first whole ratio that fills the client in one direction; the picture may
        // exceed the window by less than one step (scroll bars).
        ratio.Numerator = std::max(1, std::min((clientWidth + bitmapWidth - 1) / bitmapWidth,
                                               (clientHeight + bitmapHeight - 1) / bitmapHeight));
        return ratio;
    }
    // A picture of n pixels shows as at least one pixel up to 1/n.
    const int last = std::max(bitmapWidth, bitmapHeight);
    // Otherwise, each larger denominator is tried until the picture fits, up to 1/max(width,
    // height).
    while (ratio.Denominator < last && !fits(ratio))
        ++ratio.Denominator;
    return ratio;
}

ZoomRatio StepZoomRatio(ZoomRatio ratio, int direction, double currentScale)
{
    if (direction > 0) {
        // Zooming in is refused above kMaxZoomScale and zooming out at or below 0.05. A refused
        // step returns the ratio unchanged. Example going in: 1:2 becomes 1:1, then 2:1.
        if (currentScale <= kMaxZoomScale) {
            if (ratio.Numerator == 1 && ratio.Denominator >= 2)
                --ratio.Denominator;
            else
                ++ratio.Numerator;
        }
    } else if (direction < 0) {
        if (currentScale > 0.05) {
            if (ratio.Numerator == 1)
                ++ratio.Denominator;
            else
                --ratio.Numerator;
        }
    } else {
        // A direction of 0 resets the ratio to the default.
        ratio = {};
    }
    ratio.Numerator = std::max(1, ratio.Numerator);
    ratio.Denominator = std::max(1, ratio.Denominator);
    return ratio;
}

double ZoomTargetScale(bool absolute, double factor, double currentScale, int bitmapWidth, int bitmapHeight)
{
    if (!(factor > 0.0))
        return 0.0;
    double target = absolute ? factor : factor * currentScale;
    if (target >= kMaxZoomScale)
        return 0.0;
    if (target > 1.0 && bitmapWidth > 0 && bitmapHeight > 0) {
        const double w = bitmapWidth;
        const double pixels = w * double(bitmapHeight);
        // Enlargements are capped at 2e8 display pixels and 4e4 display columns. Example: a
        // 10000x10000 picture at a target of 4 gives min(4e8, 2e8) / 1e8 * 1e4 = 2e4 columns,
        // which means a scale of 2.
        const double limited = std::min(std::min(2e8, target * pixels) / pixels * w, 4e4) / w;
        // Mends a scale of 0 for pictures beyond the memory limits (a window at scale 0, ratio 1/inf).
        target = std::max(1, RoundToInt(limited));
    }
    // After the rounding: a target that rounds to 8 is refused too.
    if (target >= kMaxZoomScale || target == currentScale)
        return 0.0;
    return target;
}

QPoint CenterScrollPosition(double x, double y, double scale, QSize client, QPoint range)
{
    // This scrolls so that picture point (x, y) lands at the middle of the client area, clamped to
    // the scroll range. A negative range counts as 0.
    const int h = std::clamp(RoundToInt(scale * x - client.width() / 2.0), 0, std::max(0, range.x()));
    const int v = std::clamp(RoundToInt(scale * y - client.height() / 2.0), 0, std::max(0, range.y()));
    return {h, v};
}

QString CaptionBase(const QString& number, const QString& text)
{
    if (number.isEmpty())
        return text;
    // Positions counted from 1, 0 when there is no colon: p + q - 1 characters go.
    const int p = text.indexOf(QLatin1Char(':')) + 1;
    const int second = p > 0 ? text.indexOf(QLatin1Char(':'), p) : -1;
    const int q = second < 0 ? 0 : second - p + 1;
    // The result keeps the text from its second colon onwards, or from the first colon if there is
    // only one, or the whole text if there are none. Example: number "5" and text "Image :3:name"
    // give "Image :5:name".
    return QStringLiteral("Image :") + number + text.mid(std::max(0, p + q - 1));
}

QString WindowCaption(const QString& base, ZoomRatio ratio, bool displayModified, bool recordModified)
{
    QString caption = base + QStringLiteral(" (%1:%2)").arg(ratio.Numerator).arg(ratio.Denominator);
    // Each of the two flags adds its own star, so a caption can end in " * *".
    if (displayModified)
        caption += QStringLiteral(" *");
    if (recordModified)
        caption += QStringLiteral(" *");
    return caption;
}

void BandCorners(int modifierCode, QPoint press, QPoint mouse, QRect& band)
{
    const int x = mouse.x(), y = mouse.y();
    // Code 1 makes a square from the band's top-left corner, with a side equal to the larger of
    // the two drags. Code 2 makes a square centred on the press point: a press at (10, 10) and a
    // mouse at (13, 12) give (7, 7)-(13, 13). Any other code takes the mouse as a free corner.
    if (modifierCode == 1) {
        const int d = std::max(x - band.left(), y - band.top());
        band.setRight(band.left() + d);
        band.setBottom(band.top() + d);
    } else if (modifierCode == 2) {
        const int d = std::max(x - press.x(), y - press.y());
        band.setCoords(press.x() - d, press.y() - d, press.x() + d, press.y() + d);
    } else {
        band.setRight(x);
        band.setBottom(y);
    }
}

QString BandReadout(const QRect& band, double scale)
{
    const double f = scale > 0.0 ? 1.0 / scale : 1.0;
    const int x1 = RoundToInt(band.left() * f), y1 = RoundToInt(band.top() * f);
    const int x2 = RoundToInt(band.right() * f), y2 = RoundToInt(band.bottom() * f);
    // The size is inclusive, in picture pixels. At scale 0.5, the band (10, 20)-(29, 39) reads
    // "20/40 [39x39]".
    return QStringLiteral("%1/%2 [%3x%4]").arg(x1).arg(y1).arg(x2 - x1 + 1).arg(y2 - y1 + 1);
}

void NormalizeBand(QRect& band, int controlWidth, int controlHeight, double scale, QRect& pixelBand)
{
    int l = band.left(), t = band.top(), r = band.right(), b = band.bottom();
    // Corners are ordered and clamped to the control first, so pixelBand always runs from top-left
    // to bottom-right.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, controlWidth - 1);
    b = std::min(b, controlHeight - 1);
    band.setCoords(l, t, r, b);
    const double f = scale > 0.0 ? 1.0 / scale : 1.0;
    pixelBand.setCoords(RoundToInt(l * f), RoundToInt(t * f), RoundToInt(r * f), RoundToInt(b * f));
}

double MagnifierScale(const QRect& band, QSize client, double scale)
{
    const int w = std::abs(band.right() - band.left());
    const int h = std::abs(band.bottom() - band.top());
    if (w == 0 || h == 0)
        return 0.0;
    // The smaller of the two client-to-band ratios keeps the whole band visible. Example: a 100x50
    // band in a 400x300 client at scale 1 gives min(6, 4) = 4, unless 4 reaches kMaxZoomScale.
    const double r = std::min(double(client.height()) / h, double(client.width()) / w);
    const double target = scale * r;
    return target >= kMaxZoomScale ? 0.0 : target;
}

QString CopyColorValuesText(const TmcmImage& bitmap, const QRect& band, double scale)
{
    // Empty text comes only when the band has no extent in both directions.
    if (band.left() >= band.right() && band.top() >= band.bottom())
        return {};
    const double f = scale > 0.0 ? 1.0 / scale : 1.0;
    // A band to the picture's last column or row rounds past it at zoom above 1: a read beyond the picture.
    const int x1 = std::max(0, RoundToInt(band.left() * f));
    const int y1 = std::max(0, RoundToInt(band.top() * f));
    const int x2 = std::min(bitmap.Width() - 1, RoundToInt(band.right() * f));
    const int y2 = std::min(bitmap.Height() - 1, RoundToInt(band.bottom() * f));
    QString text;
    const QChar tab(QLatin1Char('\t'));
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (bitmap.ImageFormat() == IF_GREY8) {
                text += QString::number(bitmap.ScanLine(y)[x]) + tab;
            } else if (bitmap.ImageFormat() == IF_RGB24) {
                const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
                // Each 24-bit pixel is written with its third stored byte first. Formats other
                // than 8-bit grey and 24-bit colour add no values, only the row ends.
                text += QString::number(p[2]) + tab + QString::number(p[1]) + tab + QString::number(p[0]) + tab;
            }
        }
        // Every row ends with a carriage return, and every value is followed by a tab.
        text += QChar(13);
    }
    return text;
}

bool EpipolarSnapFoot(QPoint cursorPixel, QPoint start, QPoint end, double catchRadius, QPoint& foot)
{
    double distance = 0.0;
    QPoint f;
    PerpendicularFootTPoint(cursorPixel, start, end, f, distance);
    // foot is written only when true is returned, and is left unchanged otherwise.
    if (std::fabs(distance) <= catchRadius)
        return false;
    foot = f;
    return true;
}

QPoint ThumbnailToBitmap(QPoint click, QSize sender, QSize bitmap)
{
    if (sender.width() < 1 || sender.height() < 1)
        return {};
    // The 64-bit product keeps large pictures from overflowing. A click at (50, 25) on a 100x50
    // thumbnail of a 1000x500 picture maps to (500, 250). A sender with no size gives (0, 0).
    return {int((long long)bitmap.width() * click.x() / sender.width()),
            int((long long)bitmap.height() * click.y() / sender.height())};
}

double OverviewZoomStep(double scale, int direction)
{
    if (direction > 0)
        return scale >= 1.0 ? scale + 1.0 : scale * 2.0;
    // Mends a scale of 0 from 1 (an empty overview that zooming in never brings back): halved instead.
    if (direction < 0)
        return scale > 1.0 ? scale - 1.0 : scale / 2.0;
    return scale;
}

std::optional<int> ChooseImageNumber(const TImageListStructure& list, int wanted)
{
    // A wanted number that is 1 or more and still free is used as it is. Otherwise the search for
    // a free number starts from wanted, or from 0 if wanted is negative.
    if (wanted >= 1 && !ImageNumberExists(list, wanted))
        return wanted;
    return NextFreeImageNumber(list, std::max(wanted, 0));
}

void StereoPairRects(int areaWidth, int areaHeight, int frameWidth, QRect& left, QRect& right)
{
    const int half = (areaWidth - frameWidth) / 2;
    left = QRect(0, 0, half, areaHeight);
    // Each half is (areaWidth - frameWidth) / 2 wide, and the right half starts 4 pixels after the
    // left one ends. An area 1004 wide with a frame of 4 gives halves 500 wide, the right one at x
    // 504.
    right = QRect(half + 4, 0, half, areaHeight);
}

QPoint CascadePosition(int index, QSize window, QSize area, int step)
{
    if (step < 1 || index < 0)
        return {0, 0};
    const int across = std::max(0, area.width() - window.width()) / step;
    const int down = std::max(0, area.height() - window.height()) / step;
    // The index wraps over min(across, down) + 1 diagonal positions. An 800x600 area, a 500x400
    // window and a step of 20 give 11 positions, so index 12 lands at (20, 20).
    const int k = index % (std::min(across, down) + 1);
    return {k * step, k * step};
}

QRect KeptInside(QRect rect, QRect area)
{
    if (area.isEmpty())
        return rect;
    // The rectangle is first shrunk to the area and then moved fully inside it. An empty area
    // returns it unchanged.
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}
