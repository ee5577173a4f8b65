#include "FlatExtremes.h"

#include "FilterRows.h"
#include "TmcmImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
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

int FlatExtremeRows(const TmcmImage& source, TmcmImage& destination, bool maximum, int nx, int ny, int x0, int x1,
                    int y0, int y1, const TProgressCallback& progress,
                    const std::function<void(int begin, int end)>& alongside)
{
    // Units of sixteen rows: OpenCV filters the rows a block reads above and below it as well.
    constexpr int unit = 16;
    std::atomic<bool> failed{false};
    int status = 0;
    // One parallel region of OpenCV's held by the calling thread for the whole run. Its mark of a
    // running region is one flag for the process: with a region per block, one thread's region could
    // end while another thread's block is inside erode or dilate, which would then spread that block
    // over OpenCV's own threads beside ours.
    cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
        status = RunFilterRows((y1 - y0 + unit - 1) / unit, [&](int begin, int end) {
            const int from = y0 + begin * unit, to = std::min(y0 + end * unit, y1);
            if (!FlatExtremeBlock(source, destination, maximum, nx, ny, x0, x1, from, to))
                failed = true;
            if (alongside)
                alongside(from, to);
        }, progress);
    });
    return status != 0 ? status : (failed ? 5003 : 0);
}
