/*
 * Wraps a QImage that holds either 8-bit indexed pixels (IF_GREY8, IF_PAL8) or 24-bit pixels
 * stored blue, green, red in memory (IF_RGB24), and caches a row pointer, stride, size, bytes per
 * pixel and a 256-entry palette of packed colours beside it. Every replacement of the QImage or
 * its colour table is followed by Attach, which refreshes that cache; Pixel, SetPixel, Fill, Paste
 * and the conversions then work on the cached rows. TmcmImageTransform::Resize resamples separably
 * with taps computed once per axis, and TmcmImageColor builds a new picture from source_ and hands
 * it to result_ only on success.
 */
#include "TmcmImage.h"

#include "ImageIO.h"
#include "StatusCodes.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Packs a colour as used throughout: red in bits 0 to 7, green in 8 to 15, blue in 16 to 23;
// qRgb(10, 20, 30) gives 0x1E140A.
std::uint32_t RgbToColour(QRgb rgb) {
    return std::uint32_t(qRed(rgb)) | (std::uint32_t(qGreen(rgb)) << 8) | (std::uint32_t(qBlue(rgb)) << 16);
}

QRgb ColourToRgb(std::uint32_t colour) {
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Integer mean of the three channels, rounded down: red 10, green 20, blue 31 gives 61 / 3 = 20.
int ColourMean(std::uint32_t colour) {
    return (int(colour & 0xFF) + int((colour >> 8) & 0xFF) + int((colour >> 16) & 0xFF)) / 3;
}

// Entry i holds i in every channel, so index 128 is 0x808080 and a byte's value is its grey level.
std::vector<std::uint32_t> GreyPalette() {
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    return palette;
}

QList<QRgb> ToColourTable(const std::vector<std::uint32_t>& palette) {
    QList<QRgb> table;
    table.reserve(qsizetype(palette.size()));
    for (std::uint32_t c : palette) table.append(ColourToRgb(c));
    return table;
}

// Only checks that each entry has equal channels; order is ignored and an empty table counts as
// grey.
bool IsGreyTable(const QList<QRgb>& table) {
    for (QRgb c : table)
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

// Any format other than IF_RGB24 gets indexed bytes; BGR888 puts blue first in memory, which is
// why Pixel reads byte 2 as red.
QImage::Format BackingFormat(TmcmImageFormat format) {
    return format == IF_RGB24 ? QImage::Format_BGR888 : QImage::Format_Indexed8;
}

}  // namespace

// Squared RGB distance; on a tie the first entry wins, and an exact match ends the search. Against
// the grey palette, 0x808080 gives index 128 at distance 0; an empty palette gives 0.
int NearestPaletteIndex(const std::vector<std::uint32_t>& palette, std::uint32_t colour) {
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < int(palette.size()); ++i) {
        const int dr = r - int(palette[i] & 0xFF);
        const int dg = g - int((palette[i] >> 8) & 0xFF);
        const int db = b - int((palette[i] >> 16) & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// Only an Indexed8 QImage whose first 256 table entries are all grey; a Grayscale8 QImage gives
// false.
bool IsGreyPalettePicture(const QImage& image) {
    if (image.format() != QImage::Format_Indexed8) return false;
    QList<QRgb> table = image.colorTable();
    if (table.size() > 256) table.resize(256);
    return IsGreyTable(table);
}

TmcmImage::TmcmImage() : image_(std::make_unique<QImage>()) {}

TmcmImage::TmcmImage(int width, int height, TmcmImageFormat format) : TmcmImage() {
    Create(width, height, format);
}

TmcmImage::~TmcmImage() = default;
TmcmImage::TmcmImage(TmcmImage&& other) noexcept : TmcmImage() { *this = std::move(other); }

// The picture and its cached fields are swapped, so this one's old picture ends in other and is
// dropped by other.Clear(); the file settings are copied, and other keeps its own.
TmcmImage& TmcmImage::operator=(TmcmImage&& other) noexcept {
    if (this == &other) return *this;
    image_.swap(other.image_);
    std::swap(bits_, other.bits_);
    std::swap(stride_, other.stride_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(bytesPerPixel_, other.bytesPerPixel_);
    std::swap(format_, other.format_);
    palette_.swap(other.palette_);
    modified_ = other.modified_;
    fileFormat_ = other.fileFormat_;
    compression_ = other.compression_;
    quality_ = other.quality_;
    error_ = other.error_;
    other.Clear();
    return *this;
}

// format_ must be set before the call: bytes per pixel and the palette follow it, not the QImage's
// format. A null QImage resets every cached field, format_ included, to empty.
void TmcmImage::Attach() {
    if (!image_) image_ = std::make_unique<QImage>();
    if (image_->isNull()) {
        *image_ = QImage();
        bits_ = nullptr;
        stride_ = 0;
        width_ = height_ = bytesPerPixel_ = 0;
        format_ = IF_NONE;
        palette_.clear();
        return;
    }
    bits_ = image_->bits();  // detaches: this picture's rows are never shared
    stride_ = image_->bytesPerLine();
    width_ = image_->width();
    height_ = image_->height();
    bytesPerPixel_ = format_ == IF_RGB24 ? 3 : 1;
    if (format_ == IF_RGB24) {
        palette_.clear();
    } else {
        // Indexed formats always get 256 entries, missing ones black, so palette_[byte] stays in
        // range for any byte.
        palette_.assign(256, 0);
        const QList<QRgb> table = image_->colorTable();
        for (qsizetype i = 0; i < table.size() && i < 256; ++i) palette_[size_t(i)] = RgbToColour(table[i]);
    }
}

// Clear comes first, so a refused size or format leaves an empty picture. IF_PAL8 starts with the
// grey table too, and all bytes zero give black in every format.
bool TmcmImage::Create(int width, int height, TmcmImageFormat format) {
    Clear();
    if (width < 1 || height < 1 || (format != IF_GREY8 && format != IF_PAL8 && format != IF_RGB24))
        return false;
    QImage image(width, height, BackingFormat(format));
    if (image.isNull()) return false;  // no memory, or a size QImage cannot address
    if (format != IF_RGB24) image.setColorTable(ToColourTable(GreyPalette()));
    // Row padding too: writers copy whole rows into files.
    std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    *image_ = std::move(image);
    format_ = format;
    Attach();
    return true;
}

void TmcmImage::Clear() {
    *image_ = QImage();
    format_ = IF_NONE;
    Attach();
}

// Ignored for RGB pictures; fewer than 256 colours are padded with black and extra ones are cut.
// Pixel bytes stay as they are; only their colours change.
void TmcmImage::SetPalette(const std::vector<std::uint32_t>& colours) {
    if (format_ != IF_GREY8 && format_ != IF_PAL8) return;
    std::vector<std::uint32_t> palette(256, 0);
    std::copy_n(colours.begin(), std::min<size_t>(256, colours.size()), palette.begin());
    image_->setColorTable(ToColourTable(palette));
    Attach();
}

void TmcmImage::SetGreyPalette() { SetPalette(GreyPalette()); }

void TmcmImage::SetQuality(int quality) { quality_ = std::clamp(quality, 1, 100); }

// x and y must lie inside the picture; nothing is checked here.
std::uint32_t TmcmImage::Pixel(int x, int y) const {
    const std::uint8_t* p = ScanLine(y) + x * bytesPerPixel_;
    if (format_ == IF_RGB24) return std::uint32_t(p[2]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[0]) << 16);
    return palette_[p[0]];
}

// Grey stores the channel mean, palette the nearest entry; pure red 0x0000FF stored in a grey
// picture becomes 255 / 3 = 85.
void TmcmImage::SetPixel(int x, int y, std::uint32_t colour) {
    std::uint8_t* p = ScanLine(y) + x * bytesPerPixel_;
    switch (format_) {
    case IF_RGB24:
        p[0] = std::uint8_t(colour >> 16);
        p[1] = std::uint8_t(colour >> 8);
        p[2] = std::uint8_t(colour);
        break;
    case IF_GREY8: p[0] = std::uint8_t(ColourMean(colour)); break;
    case IF_PAL8: p[0] = std::uint8_t(NearestPaletteIndex(palette_, colour)); break;
    default: break;
    }
}

// RGB fills the first row and copies it into the others; indexed pictures set each row with one
// byte. Row padding is left alone.
void TmcmImage::Fill(std::uint32_t colour) {
    if (IsEmpty()) return;
    if (format_ == IF_RGB24) {
        std::uint8_t* first = ScanLine(0);
        for (int x = 0; x < width_; ++x) {
            first[3 * x] = std::uint8_t(colour >> 16);
            first[3 * x + 1] = std::uint8_t(colour >> 8);
            first[3 * x + 2] = std::uint8_t(colour);
        }
        for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), first, size_t(width_) * 3);
        return;
    }
    const int value = format_ == IF_GREY8 ? ColourMean(colour) : NearestPaletteIndex(palette_, colour);
    for (int y = 0; y < height_; ++y) std::memset(ScanLine(y), value, size_t(width_));
}

// Clips the rectangle to the picture, using long long so left + width cannot overflow: left -5 and
// width 20 on a 10-wide picture copy columns 0 to 9. On false the target is untouched.
bool TmcmImage::CopyRegion(TmcmImage& target, int left, int top, int width, int height) const {
    if (IsEmpty()) return false;
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = int(std::min<long long>(static_cast<long long>(left) + width, width_));
    const int y1 = int(std::min<long long>(static_cast<long long>(top) + height, height_));
    if (x1 <= x0 || y1 <= y0) return false;
    QImage part = image_->copy(x0, y0, x1 - x0, y1 - y0);
    if (part.isNull()) return false;
    *target.image_ = std::move(part);
    target.format_ = format_;
    target.Attach();
    return true;
}

// Source pixel (sx, sy) lands at (x + sx, y + sy); x = -3 skips the first three source columns.
// With the same format, and for palette pictures the same palette, rows are copied byte for byte;
// otherwise each pixel goes through its colour, so RGB into grey averages and into a palette picks
// the nearest entry.
void TmcmImage::Paste(const TmcmImage& source, int x, int y) {
    if (IsEmpty() || source.IsEmpty()) return;
    // Pasted row by row into itself, a shifted picture would read pixels it had already overwritten.
    if (&source == this) {
        TmcmImage copy;
        if (copy.Assign(*this)) Paste(copy, x, y);
        return;
    }
    const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
    const int sx1 = int(std::min<long long>(source.width_, static_cast<long long>(width_) - x));
    const int sy1 = int(std::min<long long>(source.height_, static_cast<long long>(height_) - y));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const bool sameBytes = source.format_ == format_ &&
                           (format_ != IF_PAL8 || source.palette_ == palette_);
    for (int sy = sy0; sy < sy1; ++sy) {
        if (sameBytes) {
            std::memcpy(ScanLine(y + sy) + size_t(x + sx0) * bytesPerPixel_,
                        source.ScanLine(sy) + size_t(sx0) * bytesPerPixel_, size_t(sx1 - sx0) * bytesPerPixel_);
        } else {
            for (int sx = sx0; sx < sx1; ++sx) SetPixel(x + sx, y + sy, source.Pixel(sx, sy));
        }
    }
}

// Deep copy; false when the copy cannot be made, and this picture then stays as it was.
bool TmcmImage::Assign(const TmcmImage& source) {
    if (&source == this) return true;
    if (source.IsEmpty()) {
        Clear();
        return true;
    }
    QImage copy = source.image_->copy();
    if (copy.isNull()) return false;
    *image_ = std::move(copy);
    format_ = source.format_;
    Attach();
    return true;
}

// Takes the source's QImage; this picture's old one goes to source and is dropped by
// source.Clear(). File settings are not moved.
void TmcmImage::Assign(TmcmImage&& source) {
    if (&source == this) return;
    image_.swap(source.image_);
    format_ = source.format_;
    Attach();
    source.Clear();
}

// GREY8 to PAL8 only relabels, keeping the grey table; RGB to PAL8 is refused. Other conversions
// build a new picture: to RGB through the palette, from RGB by channel mean, PAL8 to GREY8 by the
// mean of each palette colour. On failure the picture is unchanged.
bool TmcmImage::ConvertTo(TmcmImageFormat format) {
    if (IsEmpty() || format == IF_NONE) return false;
    if (format == format_) return true;
    if (format == IF_PAL8) {
        if (format_ != IF_GREY8) return false;
        format_ = IF_PAL8;
        return true;
    }
    TmcmImage result(width_, height_, format);
    if (result.IsEmpty()) return false;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* s = ScanLine(y);
        std::uint8_t* d = result.ScanLine(y);
        if (format == IF_RGB24) {
            for (int x = 0; x < width_; ++x, d += 3) {
                const std::uint32_t c = palette_[s[x]];
                d[0] = std::uint8_t(c >> 16);
                d[1] = std::uint8_t(c >> 8);
                d[2] = std::uint8_t(c);
            }
        } else if (format_ == IF_RGB24) {
            for (int x = 0; x < width_; ++x, s += 3) d[x] = std::uint8_t((s[0] + s[1] + s[2]) / 3);
        } else {
            for (int x = 0; x < width_; ++x) d[x] = std::uint8_t(ColourMean(palette_[s[x]]));
        }
    }
    *image_ = std::move(*result.image_);
    format_ = format;
    Attach();
    return true;
}

// Maps any QImage onto the three formats: 1-bit goes to indexed, 16-bit grey to 8-bit grey,
// Grayscale8 is reinterpreted as indexed with the grey table, and other formats go to BGR888. On
// false the picture is empty.
bool TmcmImage::FromQImage(QImage image) {
    Clear();
    if (image.isNull()) return false;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        image.convertTo(QImage::Format_Indexed8);
        break;
    case QImage::Format_Grayscale16:
        image.convertTo(QImage::Format_Grayscale8);
        break;
    default: break;
    }
    if (image.format() == QImage::Format_Grayscale8) {
        if (!image.reinterpretAsFormat(QImage::Format_Indexed8)) return false;
        image.setColorTable(ToColourTable(GreyPalette()));
        format_ = IF_GREY8;
    } else if (image.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = image.colorTable();
        if (table.size() > 256) table.resize(256);
        if (IsGreyTable(table)) {
            // Grey palettes of any order become grey values, so that a byte is its grey value.
            std::uint8_t map[256];
            bool identity = true;
            for (int i = 0; i < 256; ++i) {
                // Each entry's red channel becomes its grey level: in an inverted table, byte 0
                // (white) becomes 255. Indices beyond the table become 0.
                map[i] = std::uint8_t(i < table.size() ? qRed(table[i]) : 0);
                identity = identity && map[i] == i;
            }
            if (!identity) {
                for (int y = 0; y < image.height(); ++y) {
                    uchar* row = image.scanLine(y);
                    for (int x = 0; x < image.width(); ++x) row[x] = map[row[x]];
                }
            }
            image.setColorTable(ToColourTable(GreyPalette()));
            format_ = IF_GREY8;
        } else {
            while (table.size() < 256) table.append(qRgb(0, 0, 0));
            // The table is padded to 256 black entries so that Attach and the byte-indexed palette
            // lookups cover every byte.
            image.setColorTable(table);
            format_ = IF_PAL8;
        }
    } else {
        image.convertTo(QImage::Format_BGR888);
        if (image.format() != QImage::Format_BGR888) return false;
        format_ = IF_RGB24;
    }
    if (image.isNull()) {
        format_ = IF_NONE;
        return false;
    }
    *image_ = std::move(image);
    Attach();
    return true;
}

const QImage& TmcmImage::Image() const { return *image_; }

// The detected file format becomes the one SaveToFile writes; on failure the picture is emptied
// and error_ keeps the status.
int TmcmImage::LoadFromFile(const QString& fileName) {
    TmcmFileFormat format = FF_DETECT;
    error_ = ReadImageFile(fileName, *this, format);
    if (error_ != 0) {
        Clear();
        return error_;
    }
    fileFormat_ = format;
    modified_ = false;
    return 0;
}

// Writes with the stored file format, compression and quality; modified_ is cleared only on
// success.
int TmcmImage::SaveToFile(const QString& fileName) {
    error_ = WriteImageFile(fileName, *this, fileFormat_, compression_, quality_);
    if (error_ == 0) modified_ = false;
    return error_;
}

// ---- resampling -------------------------------------------------------------------------------------

namespace {

// Kernel(0) = 1 and Kernel(±1) = Kernel(±2) = 0, so a sample lying exactly on a source pixel
// reproduces it.
double Kernel(double t) {  // cubic convolution with parameter -1
    const double a = std::fabs(t);
    if (a < 1) return a * a * a - 2 * a * a + 1;
    if (a < 2) return -a * a * a + 5 * a * a - 8 * a + 4;
    return 0;
}

// Flat arrays: the taps of target position t lie at t * n up to t * n + n - 1.
struct Taps {
    std::vector<int> index;      // taps per target position, n each
    std::vector<float> weight;
    int n = 0;
};

// Source positions of the target centres: s = (t + 0.5) * scale - 0.5, the usual centre alignment.
Taps MakeTaps(int source, int target, int mode) {
    Taps taps;
    // Mode 0 is the nearest pixel (1 tap), 1 linear (2 taps), 2 cubic (4 taps).
    taps.n = mode == 0 ? 1 : mode == 1 ? 2 : 4;
    taps.index.resize(size_t(target) * size_t(taps.n));
    taps.weight.resize(taps.index.size());
    const double scale = double(source) / double(target);
    for (int t = 0; t < target; ++t) {
        int* idx = &taps.index[size_t(t) * size_t(taps.n)];
        float* w = &taps.weight[size_t(t) * size_t(taps.n)];
        if (mode == 0) {
            // Shrinking 10 to 4 gives scale 2.5, so targets 0 to 3 take source pixels floor(1.25),
            // floor(3.75), floor(6.25), floor(8.75) = 1, 3, 6, 8.
            idx[0] = std::clamp(int(std::floor((t + 0.5) * scale)), 0, source - 1);
            w[0] = 1;
            continue;
        }
        // Clamping holds the edges: enlarging 2 to 4 (scale 0.5) gives s = 0, 0.25, 0.75, 1; at s
        // = 0.25 the linear weights are 0.75 and 0.25.
        const double s = std::clamp((t + 0.5) * scale - 0.5, 0.0, double(source - 1));
        const int i0 = int(std::floor(s));
        const double f = s - i0;
        if (mode == 1) {
            idx[0] = i0;
            idx[1] = std::min(i0 + 1, source - 1);
            w[0] = float(1 - f);
            w[1] = float(f);
        } else {
            for (int j = -1; j <= 2; ++j) {
                // Taps past an edge repeat the edge pixel. Cubic weights can be negative, so a sum
                // may leave 0 to 255 and is clamped when stored.
                idx[j + 1] = std::clamp(i0 + j, 0, source - 1);
                w[j + 1] = float(Kernel(f - j));
            }
        }
    }
    return taps;
}

// Source and result must both have Channels bytes per pixel. Zero vertical weights skip their
// rows; each result byte is rounded and clamped to 0 to 255.
template <int Channels>
void ResampleRows(const TmcmImage& source, TmcmImage& result, const Taps& tx, const Taps& ty) {
    const int width = result.Width();
    std::vector<float> line(size_t(source.Width()) * Channels);
    for (int y = 0; y < result.Height(); ++y) {
        // Vertical pass into one float line, then the horizontal pass into the result row.
        std::fill(line.begin(), line.end(), 0.0f);
        for (int k = 0; k < ty.n; ++k) {
            const float w = ty.weight[size_t(y) * size_t(ty.n) + size_t(k)];
            if (w == 0.0f) continue;
            const std::uint8_t* s = source.ScanLine(ty.index[size_t(y) * size_t(ty.n) + size_t(k)]);
            for (size_t i = 0; i < line.size(); ++i) line[i] += w * float(s[i]);
        }
        std::uint8_t* d = result.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int* idx = &tx.index[size_t(x) * size_t(tx.n)];
            const float* w = &tx.weight[size_t(x) * size_t(tx.n)];
            for (int c = 0; c < Channels; ++c) {
                float v = 0;
                for (int k = 0; k < tx.n; ++k) v += w[k] * line[size_t(idx[k]) * Channels + size_t(c)];
                d[x * Channels + c] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
}

}  // namespace

// On any error status result_ is untouched. result_ must be another picture than source_, because
// the rows being read would be replaced.
int TmcmImageTransform::Resize(int mode) {
    if (!source_ || !result_) return Status::NoTargetRecord;
    if (mode < 0 || mode > 2 || resultWidth_ < 1 || resultHeight_ < 1) return Status::InvalidValue;
    if (source_->IsEmpty()) return Status::NoPicture;
    if (result_ == source_) return Status::InvalidValue;
    TmcmImage out(resultWidth_, resultHeight_, source_->ImageFormat());
    if (out.IsEmpty()) return Status::NoPicture;
    // Palette indices cannot be blended: palette pictures are resampled by the nearest pixel.
    const int effective = source_->ImageFormat() == IF_PAL8 ? 0 : mode;
    if (source_->ImageFormat() != IF_RGB24) out.SetPalette(source_->Palette());
    const Taps tx = MakeTaps(source_->Width(), resultWidth_, effective);
    const Taps ty = MakeTaps(source_->Height(), resultHeight_, effective);
    if (source_->ImageFormat() == IF_RGB24)
        ResampleRows<3>(*source_, out, tx, ty);
    else
        ResampleRows<1>(*source_, out, tx, ty);
    // result_ takes the new pixels and drops its previous picture; its file settings stay.
    result_->Assign(std::move(out));
    return 0;
}

// ---- colour operations ------------------------------------------------------------------------------

TmcmImageColor::TmcmImageColor() = default;
TmcmImageColor::~TmcmImageColor() = default;

int TmcmImageColor::GetIntensity() { return GetChannel(-1); }

// Only RGB pictures. Channel -1 gives the mean; 0 to 2 pick a byte in memory order, where 0 is
// blue and 2 is red. result_ is replaced only on success.
int TmcmImageColor::GetChannel(int channel) {
    if (!source_ || source_->IsEmpty()) return Status::NoPicture;
    if (source_->ImageFormat() != IF_RGB24) return Status::PixelFormatRefused;
    if (channel < -1 || channel > 2) return Status::InvalidValue;
    auto result = std::make_unique<TmcmImage>(source_->Width(), source_->Height(), IF_GREY8);
    if (result->IsEmpty()) return Status::NoPicture;
    for (int y = 0; y < source_->Height(); ++y) {
        const std::uint8_t* s = source_->ScanLine(y);
        std::uint8_t* d = result->ScanLine(y);
        if (channel < 0) {
            for (int x = 0; x < source_->Width(); ++x, s += 3) d[x] = std::uint8_t((s[0] + s[1] + s[2]) / 3);
        } else {
            for (int x = 0; x < source_->Width(); ++x, s += 3) d[x] = s[channel];
        }
    }
    result_ = std::move(result);
    return 0;
}

// gain = (255 + c) / (255 - c); contrast 85 gives 340 / 170 = 2, so byte 160 becomes (160 - 128) *
// 2 + 128 = 192 before brightness is added. Clamping contrast to ±254 keeps the divisor at least
// 1. Palette pictures change their palette entries and keep their indices.
int TmcmImageColor::BrightnessContrast(int brightness, int contrast) {
    if (!source_ || source_->IsEmpty()) return Status::NoPicture;
    brightness = std::clamp(brightness, -255, 255);
    contrast = std::clamp(contrast, -254, 254);
    const double gain = (255.0 + contrast) / (255.0 - contrast);
    std::uint8_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = std::uint8_t(std::clamp(std::lround((i - 128) * gain + 128 + brightness), 0L, 255L));
    auto result = std::make_unique<TmcmImage>();
    if (!result->Assign(*source_) || result->IsEmpty()) return Status::NoPicture;
    if (source_->ImageFormat() == IF_PAL8) {
        std::vector<std::uint32_t> palette = source_->Palette();
        for (std::uint32_t& c : palette)
            c = std::uint32_t(lut[c & 0xFF]) | (std::uint32_t(lut[(c >> 8) & 0xFF]) << 8) |
                (std::uint32_t(lut[(c >> 16) & 0xFF]) << 16);
        result->SetPalette(palette);
    } else {
        // Only the pixel bytes of a row are mapped; row padding is left as it is.
        const size_t rowBytes = size_t(result->Width()) * size_t(result->BytesPerPixel());
        for (int y = 0; y < result->Height(); ++y) {
            std::uint8_t* d = result->ScanLine(y);
            for (size_t i = 0; i < rowBytes; ++i) d[i] = lut[d[i]];
        }
    }
    result_ = std::move(result);
    return 0;
}
