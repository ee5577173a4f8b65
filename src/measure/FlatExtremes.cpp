#include "FlatExtremes.h"

#include "TmcmImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace {

cv::Mat MatOver(const TmcmImage& image)
{
    return cv::Mat(image.Height(), image.Width(), image.BytesPerPixel() == 3 ? CV_8UC3 : CV_8UC1,
                   const_cast<std::uint8_t*>(image.ScanLine(0)), size_t(image.LineBytes()));
}

}  // namespace

bool FlatExtremeBlock(const TmcmImage& source, TmcmImage& destination, bool maximum, int nx, int ny, int x0, int x1,
                      int y0, int y1)
{
    const int bpp = source.BytesPerPixel();
    if (source.IsEmpty() || (bpp != 1 && bpp != 3) || destination.Width() != source.Width() ||
        destination.Height() != source.Height() || destination.BytesPerPixel() != bpp ||
        source.ScanLine(0) == destination.ScanLine(0) || nx < 1 || ny < 1 || nx % 2 == 0 || ny % 2 == 0 ||
        x0 < 0 || y0 < 0 || x1 > source.Width() || y1 > source.Height())
        return false;
    if (x1 <= x0 || y1 <= y0)
        return true;
    try {
        // Sub-matrices of the whole pictures: without BORDER_ISOLATED OpenCV reads the pixels beyond
        // the block from the whole picture and repeats only at its real edges.
        const cv::Rect block(x0, y0, x1 - x0, y1 - y0);
        const cv::Mat in = MatOver(source)(block);
        cv::Mat out = MatOver(destination)(block);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(nx, ny));
        // Run as a nested parallel region: OpenCV then keeps the work on this thread, so the thread
        // count stays the program's own.
        cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
            if (maximum)
                cv::dilate(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            else
                cv::erode(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        });
        return out.data == destination.ScanLine(y0) + size_t(x0) * size_t(bpp);
    } catch (const cv::Exception&) {
        return false;
    }
}
