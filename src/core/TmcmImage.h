#pragma once
// The picture container of the program: 8-bit grey (grey palette), 8-bit palette (only as read from
// files) and 24-bit colour with the bytes blue, green, red. Rows are addressed directly (row 0 at the
// top) so that pixel loops run on plain pointers. Colours are 0x00BBGGRR values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QString;

// The numbers are the colour-format codes the project file stores for a loaded picture.
enum TmcmImageFormat : int {
    IF_NONE = 0,   // no picture; as an argument: "take the other image's format"
    IF_GREY8 = 3,  // one byte per pixel, the byte is the grey value
    IF_PAL8 = 5,   // one byte per pixel, an index into a colour palette
    IF_RGB24 = 7,  // three bytes per pixel: blue, green, red
};

enum TmcmFileFormat : int {
    FF_DETECT = 0,  // unknown: saving goes by the file name's extension
    FF_BMP,
    FF_GIF,
    FF_ICO,
    FF_JPEG,
    FF_PCX,
    FF_PNG,
    FF_PNM,
    FF_SGI,
    FF_TGA,
    FF_TIFF,
};

enum TmcmCompress : int {
    CP_NOCOMP = 0,
    CP_RLE,    // TGA and SGI run-length coding
    CP_LZW,    // TIFF
    CP_JPEG,   // lossy, with the quality setting
    CP_ZIP,    // TIFF (written as LZW, the lossless kind Qt offers)
};

class TmcmImage {
public:
    TmcmImage();
    TmcmImage(int width, int height, TmcmImageFormat format);  // empty when Create fails
    ~TmcmImage();
    TmcmImage(TmcmImage&& other) noexcept;
    TmcmImage& operator=(TmcmImage&& other) noexcept;
    TmcmImage(const TmcmImage&) = delete;             // deep copies go through Assign
    TmcmImage& operator=(const TmcmImage&) = delete;

    // A new picture of that size and format, all bytes 0; an 8-bit picture gets the grey palette.
    // False (picture emptied) for a size below 1, IF_NONE or when the memory is not available.
    bool Create(int width, int height, TmcmImageFormat format);
    void Clear();
    // An empty picture that already carries the format its pixels will have.
    void SetEmptyFormat(TmcmImageFormat format) { if (IsEmpty()) format_ = format; }

    bool IsEmpty() const { return bits_ == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    TmcmImageFormat ImageFormat() const { return format_; }
    int BitCount() const { return 8 * bytesPerPixel_; }  // 8, 24, or 0 when empty
    int BytesPerPixel() const { return bytesPerPixel_; }
    std::ptrdiff_t LineBytes() const { return stride_; }  // distance between rows (rows are padded)

    // Row access without checks: y in 0..Height()-1.
    std::uint8_t* ScanLine(int y) { return bits_ + y * stride_; }
    const std::uint8_t* ScanLine(int y) const { return bits_ + y * stride_; }

    // 256 entries for the 8-bit formats, empty otherwise.
    const std::vector<std::uint32_t>& Palette() const { return palette_; }
    // Sets the palette of an 8-bit picture (missing entries black); IF_GREY8 keeps its format, so the
    // bytes still count as grey values for the pixel functions.
    void SetPalette(const std::vector<std::uint32_t>& colours);
    void SetGreyPalette();

    // Pixel as a colour: 8-bit pictures through the palette. No bounds checks.
    std::uint32_t Pixel(int x, int y) const;
    // IF_GREY8 stores the mean of red, green and blue; IF_PAL8 the nearest palette entry.
    void SetPixel(int x, int y, std::uint32_t colour);
    void Fill(std::uint32_t colour);

    // The target becomes the part (left, top, width, height) clipped to this picture, with this
    // picture's format and palette. False and the target unchanged when nothing of it lies inside.
    bool CopyRegion(TmcmImage& target, int left, int top, int width, int height) const;
    // Copies the source with its top-left corner at (x, y), clipped on every side. Same formats copy
    // bytes; different formats copy colours.
    void Paste(const TmcmImage& source, int x, int y);
    // Deep copy of format, size, palette and pixels (file settings and modified mark stay).
    bool Assign(const TmcmImage& source);
    // The same without copying: the source's pixels move over and the source is left empty.
    void Assign(TmcmImage&& source);
    // Converts between the formats: to IF_RGB24 through the palette, to IF_GREY8 by the mean of red,
    // green and blue. IF_PAL8 is reached only from IF_GREY8 (same bytes). False when not possible.
    bool ConvertTo(TmcmImageFormat format);

    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    TmcmFileFormat FileFormat() const { return fileFormat_; }
    void SetFileFormat(TmcmFileFormat format) { fileFormat_ = format; }
    TmcmCompress Compression() const { return compression_; }
    void SetCompression(TmcmCompress compression) { compression_ = compression; }
    int Quality() const { return quality_; }
    void SetQuality(int quality);  // 1..100

    // 0 success; 2 file not found, 3 path not found, 5 access denied, 100 unreadable, damaged or
    // unknown format, 1004 picture larger than the reader's limit. On failure the picture is empty.
    int LoadFromFile(const QString& fileName);
    // The format is the one of the name's extension, else FileFormat(). 0 success; -1 empty picture;
    // 3, 5, 101 write error, 2004 no known format, 5002 a size the format cannot hold.
    // Written through a temporary file: a failed save keeps an earlier file.
    int SaveToFile(const QString& fileName);
    int Error() const { return error_; }  // status of the last load or save

    // Takes over a QImage of any format: grey data becomes IF_GREY8, other palettes IF_PAL8, everything
    // else IF_RGB24 (alpha dropped). Conversions run in place where Qt allows, so no second copy of the
    // pixels is made. False (picture emptied) for a null image.
    bool FromQImage(QImage image);
    // The backing image, for drawing. Take a QImage::copy() when keeping it beyond the next change.
    const QImage& Image() const;

private:
    void Attach();  // caches size, format and row pointer of image_

    std::unique_ptr<QImage> image_;
    std::uint8_t* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_ = 0;
    TmcmImageFormat format_ = IF_NONE;
    std::vector<std::uint32_t> palette_;
    bool modified_ = false;
    TmcmFileFormat fileFormat_ = FF_DETECT;
    TmcmCompress compression_ = CP_NOCOMP;
    int quality_ = 90;
    int error_ = 0;
};

// Resampling of a whole picture into a new size.
class TmcmImageTransform {
public:
    void SetSourceImage(const TmcmImage* image) { source_ = image; }  // not owned
    void SetResultImage(TmcmImage* image) { result_ = image; }        // not owned
    void SetResultSize(int width, int height) { resultWidth_ = width; resultHeight_ = height; }
    // Mode 0 nearest neighbour, 1 bilinear, 2 cubic convolution; the result takes the source's format
    // and palette. 0 success; 2004 bad mode or size, 1001 no source or result, 5003 empty source or
    // no memory for the result.
    int Resize(int mode);

private:
    const TmcmImage* source_ = nullptr;
    TmcmImage* result_ = nullptr;
    int resultWidth_ = 0;
    int resultHeight_ = 0;
};

// Colour channels and brightness/contrast of a picture; each operation leaves a new result image.
class TmcmImageColor {
public:
    TmcmImageColor();
    ~TmcmImageColor();
    void SetSourceImage(const TmcmImage* image) { source_ = image; }  // not owned

    // 8-bit grey results of a 24-bit source: (red + green + blue) div 3, or one channel
    // (0 blue, 1 green, 2 red). 0 success; 5001 source not 24-bit, 5003 no source.
    int GetIntensity();
    int GetChannel(int channel);
    // brightness -255..255 is added, contrast -254..254 scales around 128 by (255 + c) / (255 - c);
    // 0, 0 leaves the values. Grey and colour pictures map their bytes, palette pictures their palette.
    int BrightnessContrast(int brightness, int contrast);

    TmcmImage* ResultImage() { return result_.get(); }  // nil before the first operation
    std::unique_ptr<TmcmImage> TakeResultImage() { return std::move(result_); }

private:
    const TmcmImage* source_ = nullptr;
    std::unique_ptr<TmcmImage> result_;
};

// The index of the palette entry nearest to the colour (red, green, blue distance; the first of
// equals).
int NearestPaletteIndex(const std::vector<std::uint32_t>& palette, std::uint32_t colour);

// An 8-bit palette picture whose colour table holds only greys: loading makes it 8-bit grey.
bool IsGreyPalettePicture(const QImage& image);

// Reader allocation limit in MB (the decoder's buffer, 4 bytes per colour pixel): a 500-megapixel
// colour picture; Qt's own default would refuse ordinary camera pictures.
constexpr int kImageReadLimitMB = 2048;
// A picture of that size the memory limit cannot hold (counted as the reader counts, 4 bytes a
// pixel); also true for a size below 1. Checked before allocating a picture of a size read from a file.
inline bool PictureExceedsMemoryLimit(std::int64_t width, std::int64_t height)
{
    return width < 1 || height < 1 || height > (std::int64_t(kImageReadLimitMB) << 20) / 4 / width;
}
