#include "ImageIO.h"

#include "OutputFile.h"
#include "StatusCodes.h"
#include "TextFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <Magick++.h>
#include <magick/magick.h>
#include <magick/version.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr qint64 kReadLimitBytes = qint64(kImageReadLimitMB) * 1024 * 1024;

void EnsureReaderLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kImageReadLimitMB); });
}

// Bytes of one quantum (colour channel) in the installed GraphicsMagick, as the library reports
// its build ("Q8", "Q16", "Q32"); the headers' value when it does not say.
qint64 MagickQuantumBytes() {
    static const qint64 bytes = [] {
        const char* version = MagickLib::GetMagickVersion(nullptr);
        const std::string text = version ? version : "";
        if (text.find(" Q32 ") != std::string::npos) return qint64(4);
        if (text.find(" Q16 ") != std::string::npos) return qint64(2);
        if (text.find(" Q8 ") != std::string::npos) return qint64(1);
        return qint64(sizeof(MagickLib::Quantum));
    }();
    return bytes;
}

// What GraphicsMagick's decoders hold per pixel: the pixel cache (four quantums), the colour indices
// of palette pictures (one quantum) and the raw rows that some decoders (PCX, SGI) unpack first.
qint64 MagickBytesPerPixel() { return 5 * MagickQuantumBytes() + 4; }

}  // namespace

void EnsureMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No signal handlers: the program keeps its own.
        MagickLib::ExceptionInfo exception;
        MagickLib::GetExceptionInfo(&exception);
        MagickLib::InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        MagickLib::DestroyExceptionInfo(&exception);
        // The decoders check these before they allocate: a header that slips past our own check
        // still cannot take more than the reading limit, nor spill the pixel cache onto the disk.
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kReadLimitBytes / MagickBytesPerPixel());
        MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, kReadLimitBytes);
        MagickLib::SetMagickResourceLimit(MagickLib::MapResource, kReadLimitBytes);
        MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
    });
}

namespace {

// Width and height come from headers (up to 2^32 each): compared by division, never multiplied.
bool TooLarge(qint64 width, qint64 height, qint64 bytesPerPixel) {
    return width < 1 || height < 1 || height > kReadLimitBytes / bytesPerPixel / width;
}

// Decoding through GraphicsMagick holds its own pixels and the picture they are copied into.
bool TooLargeForMagick(qint64 width, qint64 height) {
    return TooLarge(width, height, MagickBytesPerPixel() + 3);
}

// ---- content tests -------------------------------------------------------------------------------

bool LooksLikePcx(const QByteArray& head) {
    if (head.size() < 128) return false;
    const auto b = [&](int i) { return quint8(head[i]); };
    return b(0) == 0x0A && (b(1) <= 5 && b(1) != 1) && b(2) <= 1 &&
           (b(3) == 1 || b(3) == 2 || b(3) == 4 || b(3) == 8);
}

bool LooksLikeSgi(const QByteArray& head) {
    if (head.size() < 512) return false;
    const auto b = [&](int i) { return quint8(head[i]); };
    return b(0) == 0x01 && b(1) == 0xDA && b(2) <= 1 && (b(3) == 1 || b(3) == 2);
}

bool LooksLikeTga(const QByteArray& head, const QByteArray& tail) {
    if (tail.size() >= 18 && tail.mid(tail.size() - 18, 16) == "TRUEVISION-XFILE") return true;
    if (head.size() < 18) return false;
    const auto b = [&](int i) { return quint8(head[i]); };
    const int type = b(2);
    const int bits = b(16);
    const int width = b(12) | (b(13) << 8), height = b(14) | (b(15) << 8);
    return b(1) <= 1 && (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) &&
           (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32) && width > 0 && height > 0;
}

// Qt takes any header of two zero bytes and a type for an icon; a TGA header often starts that way.
bool LooksLikeIco(const QByteArray& head, qint64 fileSize) {
    if (head.size() < 22) return false;
    const auto b = [&](int i) { return quint32(quint8(head[i])); };
    const quint32 count = b(4) | (b(5) << 8);
    const quint32 bytes = b(14) | (b(15) << 8) | (b(16) << 16) | (b(17) << 24);
    const quint32 offset = b(18) | (b(19) << 8) | (b(20) << 16) | (b(21) << 24);
    return b(0) == 0 && b(1) == 0 && b(2) == 1 && b(3) == 0 && count >= 1 && b(9) == 0 &&
           offset >= 6 + 16 * count && qint64(offset) + qint64(bytes) <= fileSize;
}

TmcmFileFormat QtFormat(const QByteArray& name) {
    const QByteArray n = name.toLower();
    if (n == "bmp") return FF_BMP;
    if (n == "jpeg" || n == "jpg") return FF_JPEG;
    if (n == "png") return FF_PNG;
    if (n == "tiff" || n == "tif") return FF_TIFF;
    if (n == "ico") return FF_ICO;
    if (n == "pbm" || n == "pgm" || n == "ppm") return FF_PNM;
    if (n == "gif") return FF_GIF;
    return FF_DETECT;  // formats the program does not take (tga goes through GraphicsMagick)
}

// libjpeg pads a JPEG cut before its end-of-image marker with grey and reports no error; walking the
// markers tells a complete file from a cut one.
bool JpegComplete(const uchar* data, qint64 size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    qint64 i = 2;
    bool inScan = false;
    while (i < size) {
        if (inScan) {
            const void* ff = std::memchr(data + i, 0xFF, size_t(size - i));
            if (!ff) return false;
            i = static_cast<const uchar*>(ff) - data;
            if (i + 1 >= size) return false;
            const uchar m = data[i + 1];
            if (m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0xFF) {
                i += (m == 0xFF) ? 1 : 2;
                continue;
            }
            inScan = false;
            continue;  // a marker: handled below
        }
        if (data[i] != 0xFF) return false;
        while (i < size && data[i] == 0xFF) ++i;  // fill bytes
        if (i >= size) return false;
        const uchar m = data[i++];
        if (m == 0xD9) return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // markers without a length
        if (i + 2 > size) return false;
        const int length = (data[i] << 8) | data[i + 1];
        if (length < 2 || i + length > size) return false;
        i += length;
        if (m == 0xDA) inScan = true;
    }
    return false;
}

bool AllGrey(const TmcmImage& image) {
    if (image.ImageFormat() != IF_RGB24) return false;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

// Qt's GIF reader keeps the frames it got from a cut file; a complete file ends with its trailer block.
bool GifComplete(const uchar* data, qint64 size) {
    if (size < 13 || std::memcmp(data, "GIF8", 4) != 0) return false;
    qint64 i = 13;
    if (data[10] & 0x80) i += 3 * (qint64(1) << ((data[10] & 7) + 1));
    const auto skipSubBlocks = [&]() {
        while (i < size) {
            const int length = data[i++];
            if (length == 0) return true;
            i += length;
        }
        return false;
    };
    while (i < size) {
        const uchar block = data[i++];
        if (block == 0x3B) return true;
        if (block == 0x21) {
            ++i;  // label
            if (!skipSubBlocks()) return false;
        } else if (block == 0x2C) {
            if (i + 9 > size) return false;
            const uchar flags = data[i + 8];
            i += 9;
            if (flags & 0x80) i += 3 * (qint64(1) << ((flags & 7) + 1));
            ++i;  // LZW code size
            if (!skipSubBlocks()) return false;
        } else {
            return false;
        }
    }
    return false;
}

// Qt's BMP reader leaves the rows a cut file lacks black; uncompressed data has a known length.
bool BmpComplete(const QByteArray& head, qint64 size) {
    if (head.size() < 30) return false;
    const auto u16 = [&](int at) { return quint32(quint8(head[at])) | (quint32(quint8(head[at + 1])) << 8); };
    const auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
    const qint64 offset = u32(10);
    const quint32 headerSize = u32(14);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (headerSize == 12) {
        width = u16(18);
        height = u16(20);
        bits = u16(24);
    } else if (headerSize >= 40 && head.size() >= 34) {
        width = qint32(u32(18));
        height = qint32(u32(22));
        bits = u16(28);
        compression = u32(30);
    } else {
        return false;
    }
    if (compression != 0 && compression != 3 && compression != 6) return true;  // run-length: Qt checks
    // Header fields are up to 32 bits each: the row count is compared by division.
    const qint64 rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
    if (offset > size) return false;
    return rowBytes == 0 || std::abs(height) <= (size - offset) / rowBytes;
}

// Formats whose Qt reader fills what a cut file lacks instead of failing are checked first.
bool QtFileComplete(TmcmFileFormat format, QFile& file, const QByteArray& head) {
    if (format == FF_BMP) return BmpComplete(head, file.size());
    if (format != FF_JPEG && format != FF_GIF) return true;
    const auto check = [&](const uchar* data, qint64 size) {
        return format == FF_JPEG ? JpegComplete(data, size) : GifComplete(data, size);
    };
    if (uchar* mapped = file.map(0, file.size())) {
        const bool complete = check(mapped, file.size());
        file.unmap(mapped);
        return complete;
    }
    const QByteArray all = file.readAll();
    file.seek(0);
    return check(reinterpret_cast<const uchar*>(all.constData()), all.size());
}

// ---- Qt path ---------------------------------------------------------------------------------------

int ReadWithQt(QFile& file, TmcmImage& image) {
    EnsureReaderLimit();
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && TooLarge(size.width(), size.height(), 4)) return Status::FieldUnreadable;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull()) {
        return reader.error() == QImageReader::DeviceError ? Status::ReadError : Status::ReadError;
    }
    if (!image.FromQImage(std::move(decoded))) return Status::ReadError;
    return 0;
}

// ---- GraphicsMagick path ---------------------------------------------------------------------------

int ReadWithMagick(QFile& file, const char* magick, TmcmImage& image) {
    const qint64 size = file.size();
    if (size > kReadLimitBytes) return Status::FieldUnreadable;
    EnsureMagick();
    try {
        // The blob takes the bytes over: the file is held once, not twice.
        Magick::Blob blob;
        {
            auto bytes = std::make_unique_for_overwrite<char[]>(size_t(std::max<qint64>(size, 1)));
            if (file.read(bytes.get(), size) != size) return Status::ReadError;
            blob.updateNoCopy(bytes.release(), size_t(size), Magick::Blob::NewAllocator);
        }
        // The header first: the decoder's memory is known before it allocates any.
        Magick::Image probe;
        probe.magick(magick);
        probe.ping(blob);
        if (TooLargeForMagick(probe.columns(), probe.rows())) return Status::FieldUnreadable;
        Magick::Image picture;
        picture.magick(magick);
        picture.read(blob);
        if (TooLargeForMagick(picture.columns(), picture.rows())) return Status::FieldUnreadable;
        const int width = int(picture.columns()), height = int(picture.rows());
        const Magick::ImageType type = picture.type();
        const bool grey = type == Magick::BilevelType || type == Magick::GrayscaleType ||
                          type == Magick::GrayscaleMatteType;
        if (!image.Create(width, height, grey ? IF_GREY8 : IF_RGB24)) return Status::ReadError;
        for (int y = 0; y < height; ++y)
            picture.write(0, y, unsigned(width), 1, grey ? "I" : "BGR", Magick::CharPixel, image.ScanLine(y));
        return 0;
    } catch (const Magick::ErrorResourceLimit&) {
        image.Clear();
        return Status::FieldUnreadable;
    } catch (const std::exception&) {
        // Errors and warnings alike: a file GraphicsMagick complains about is damaged.
        image.Clear();
        return Status::ReadError;
    }
}

QByteArray MagickName(TmcmFileFormat format) {
    switch (format) {
    case FF_PCX: return "PCX";
    case FF_SGI: return "SGI";
    case FF_TGA: return "TGA";
    case FF_GIF: return "GIF";
    default: return {};
    }
}

// GIF holds at most 256 colours: grey and palette pictures keep their bytes as indices, colour
// pictures get an exact palette of their colours. False for a colour picture of more colours.
bool IndexedPixels(const TmcmImage& image, std::vector<std::uint32_t>& palette, std::vector<std::uint8_t>& indices) {
    const int width = image.Width(), height = image.Height();
    indices.resize(size_t(width) * size_t(height));
    if (image.ImageFormat() != IF_RGB24) {
        palette = image.Palette();
        for (int y = 0; y < height; ++y)
            std::memcpy(indices.data() + size_t(y) * size_t(width), image.ScanLine(y), size_t(width));
        return true;
    }
    palette.clear();
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = image.ScanLine(y);
        std::uint8_t* d = indices.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, s += 3) {
            const std::uint32_t c = std::uint32_t(s[2]) | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[0]) << 16);
            auto found = index.find(c);
            if (found == index.end()) {
                if (palette.size() == 256) return false;
                found = index.emplace(c, std::uint8_t(palette.size())).first;
                palette.push_back(c);
            }
            d[x] = found->second;
        }
    }
    return true;
}

Magick::Quantum ToQuantum(std::uint32_t byte) { return Magick::Quantum((byte & 0xFF) * (MaxRGB / 255)); }

Magick::Color ToMagickColor(std::uint32_t c) {
    return Magick::Color(ToQuantum(c), ToQuantum(c >> 8), ToQuantum(c >> 16));
}

int EncodeWithMagick(const TmcmImage& image, TmcmFileFormat format, TmcmCompress compression,
                     QByteArray& out) {
    EnsureMagick();
    const bool grey = image.ImageFormat() == IF_GREY8;
    const int width = image.Width(), height = image.Height();
    try {
        Magick::Image picture;
        std::vector<std::uint32_t> palette;
        std::vector<std::uint8_t> indices;
        // GIF and 8-bit PCX go through an exact palette: GraphicsMagick's own colour reduction is not
        // exact, and its PCX writer overruns its buffer on grey pictures built from intensities.
        if ((format == FF_GIF || (format == FF_PCX && image.ImageFormat() != IF_RGB24)) &&
            IndexedPixels(image, palette, indices)) {
            picture = Magick::Image(Magick::Geometry(unsigned(width), unsigned(height)), ToMagickColor(palette[0]));
            picture.modifyImage();
            picture.classType(Magick::PseudoClass);
            picture.colorMapSize(unsigned(palette.size()));
            for (size_t i = 0; i < palette.size(); ++i) picture.colorMap(unsigned(i), ToMagickColor(palette[i]));
            for (int y = 0; y < height; ++y) {
                Magick::PixelPacket* pixels = picture.setPixels(0, y, unsigned(width), 1);
                Magick::IndexPacket* pixelIndices = picture.getIndexes();
                if (!pixels || !pixelIndices) return Status::WriteError;
                const std::uint8_t* row = indices.data() + size_t(y) * size_t(width);
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t c = palette[row[x]];
                    pixelIndices[x] = row[x];
                    pixels[x].red = ToQuantum(c);
                    pixels[x].green = ToQuantum(c >> 8);
                    pixels[x].blue = ToQuantum(c >> 16);
                    pixels[x].opacity = 0;
                }
                picture.syncPixels();
            }
        } else {
            const int channels = grey ? 1 : 3;
            std::vector<std::uint8_t> packed(size_t(width) * size_t(height) * size_t(channels));
            for (int y = 0; y < height; ++y) {
                std::uint8_t* d = packed.data() + size_t(y) * size_t(width) * size_t(channels);
                if (image.ImageFormat() == IF_PAL8) {
                    for (int x = 0; x < width; ++x, d += 3) {
                        const std::uint32_t c = image.Pixel(x, y);
                        d[0] = std::uint8_t(c >> 16);
                        d[1] = std::uint8_t(c >> 8);
                        d[2] = std::uint8_t(c);
                    }
                } else {
                    std::memcpy(d, image.ScanLine(y), size_t(width) * size_t(channels));
                }
            }
            picture.read(unsigned(width), unsigned(height), grey ? "I" : "BGR", Magick::CharPixel, packed.data());
            if (grey) picture.type(Magick::GrayscaleType);
        }
        picture.depth(8);
        if (format == FF_TGA || format == FF_SGI)
            picture.compressType(compression == CP_RLE ? Magick::RLECompression : Magick::NoCompression);
        Magick::Blob blob;
        picture.magick(MagickName(format).constData());
        picture.write(&blob);
        out = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
        return 0;
    } catch (const std::exception&) {
        return Status::WriteError;
    }
}

}  // namespace

TmcmFileFormat FileFormatFromName(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == "bmp" || ext == "dib") return FF_BMP;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return FF_JPEG;
    if (ext == "png") return FF_PNG;
    if (ext == "tif" || ext == "tiff") return FF_TIFF;
    if (ext == "ico") return FF_ICO;
    if (ext == "pnm" || ext == "pbm" || ext == "pgm" || ext == "ppm") return FF_PNM;
    if (ext == "gif") return FF_GIF;
    if (ext == "pcx") return FF_PCX;
    if (ext == "sgi" || ext == "rgb" || ext == "bw") return FF_SGI;
    if (ext == "tga" || ext == "vda" || ext == "icb" || ext == "vst") return FF_TGA;
    return FF_DETECT;
}

QString FileExtensionOfFormat(TmcmFileFormat format, const TmcmImage& image) {
    switch (format) {
    case FF_BMP: return QStringLiteral("bmp");
    case FF_GIF: return QStringLiteral("gif");
    case FF_ICO: return QStringLiteral("ico");
    case FF_JPEG: return QStringLiteral("jpg");
    case FF_PCX: return QStringLiteral("pcx");
    case FF_PNG: return QStringLiteral("png");
    case FF_PNM: return image.ImageFormat() == IF_GREY8 ? QStringLiteral("pgm") : QStringLiteral("ppm");
    case FF_SGI: return QStringLiteral("sgi");
    case FF_TGA: return QStringLiteral("tga");
    case FF_TIFF: return QStringLiteral("tif");
    default: return QString();
    }
}

int ReadImageFile(const QString& fileName, TmcmImage& image, TmcmFileFormat& format) {
    image.Clear();
    format = FF_DETECT;
    if (fileName.isEmpty()) return Status::FileNotFound;
    if (QFileInfo(fileName).isDir()) return Status::ReadError;
    // A pipe or device the project names would block the reading for ever.
    QFile file;
    if (const int status = OpenRegularFile(fileName, file); status != 0) return status;

    try {
        const QByteArray head = file.peek(512);
        QByteArray tail;
        if (file.size() >= 26 && file.seek(file.size() - 26)) tail = file.read(26);
        if (!file.seek(0)) return Status::ReadError;

        if (LooksLikePcx(head)) {
            format = FF_PCX;
            return ReadWithMagick(file, "PCX", image);
        }
        if (LooksLikeSgi(head)) {
            format = FF_SGI;
            return ReadWithMagick(file, "SGI", image);
        }
        QByteArray qtName;
        {
            QImageReader probe(&file);
            qtName = probe.format();
        }
        if (!file.seek(0)) return Status::ReadError;
        format = QtFormat(qtName);
        if (format == FF_ICO && !LooksLikeIco(head, file.size())) format = FF_DETECT;
        if (format != FF_DETECT && !QtFileComplete(format, file, head)) return Status::ReadError;
        if (format != FF_DETECT) {
            const int status = ReadWithQt(file, image);
            // Qt hands GIF pictures over as colour; a GIF of grey entries is a grey picture.
            if (status == 0 && format == FF_GIF && AllGrey(image)) image.ConvertTo(IF_GREY8);
            return status;
        }
        if (LooksLikeTga(head, tail)) {
            format = FF_TGA;
            return ReadWithMagick(file, "TGA", image);
        }
        return Status::ReadError;
    } catch (const std::exception&) {
        image.Clear();
        return Status::ReadError;
    }
}

int WriteImageFile(const QString& fileName, const TmcmImage& image, TmcmFileFormat format,
                   TmcmCompress compression, int quality) {
    if (image.IsEmpty()) return -1;
    TmcmFileFormat target = FileFormatFromName(fileName);
    if (target == FF_DETECT) target = format;
    if (target == FF_DETECT) return Status::InvalidValue;
    if (target == FF_ICO && (image.Width() > 256 || image.Height() > 256)) return Status::BadParameter;

    // Encoded into a temporary beside the file (or into the save in progress) that then takes
    // the file's place.
    return WriteOutputFile(fileName, [&](QIODevice& out) -> int {
        try {
            if (!MagickName(target).isEmpty()) {
                QByteArray encoded;
                const int status = EncodeWithMagick(image, target, compression, encoded);
                if (status != 0) return status;
                return out.write(encoded) == encoded.size() ? 0 : Status::WriteError;
            }
            QByteArray qtName;
            switch (target) {
            case FF_BMP: qtName = "bmp"; break;
            case FF_JPEG: qtName = "jpeg"; break;
            case FF_PNG: qtName = "png"; break;
            case FF_TIFF: qtName = "tiff"; break;
            case FF_ICO: qtName = "ico"; break;
            case FF_PNM: qtName = image.ImageFormat() == IF_GREY8 ? "pgm" : "ppm"; break;
            default: return Status::InvalidValue;
            }
            QImageWriter writer(&out, qtName);
            if (target == FF_JPEG) writer.setQuality(quality);
            if (target == FF_TIFF) writer.setCompression(compression == CP_NOCOMP ? 0 : 1);
            return writer.write(image.Image()) ? 0 : Status::WriteError;
        } catch (const std::exception&) {
            return Status::WriteError;
        }
    });
}
