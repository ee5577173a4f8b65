#include "ObjectFile.h"

#include "Services.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>

// ---- Number forms -------------------------------------------------------------------------------

namespace {

bool isBlankChar(char16_t c)
{
    return c <= 32;
}

QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankChar(s[b].unicode()))
        ++b;
    while (e > b && isBlankChar(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b);
}

// Writes the E-form into out (at least 24 characters); returns the end.
char* writeEForm(char* out, double value)
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    *out++ = value < 0 ? '-' : ' ';
    char buf[40];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    if (ec != std::errc())
        return out;
    // buf holds "d.dddddddddddddde+XX" (two or three exponent digits).
    const char* e = buf;
    while (e < end && *e != 'e')
        ++e;
    const size_t mantissa = size_t(e - buf);
    std::memcpy(out, buf, mantissa);
    out += mantissa;
    *out++ = 'E';
    if (e + 1 < end) {
        *out++ = e[1];
        const int digits = int(end - (e + 2));
        for (int k = digits; k < 4; ++k)
            *out++ = '0';
        std::memcpy(out, e + 2, size_t(digits));
        out += digits;
    }
    return out;
}

// Fixed point with the decimals; exact halves rounded away from zero. buf must hold 400 + decimals.
char* writeFForm(char* buf, size_t size, double value, int decimals)
{
    if (!std::isfinite(value))
        return writeEForm(buf, value);
    decimals = std::max(decimals, 0);
    // A double lies exactly halfway at `decimals` places when |value| * 2^(decimals + 1) is an odd
    // integer; it is nudged outwards so that the half goes away from zero.
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    if (std::isfinite(scaled) && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0)
        value = std::copysign(std::nextafter(std::fabs(value), std::numeric_limits<double>::infinity()), value);
    const auto [end, ec] = std::to_chars(buf, buf + size, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? end : buf;
}

char* writeInt(char* out, int value, int width)
{
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    const int n = int(end - buf);
    for (int k = n; k < width; ++k)
        *out++ = ' ';
    std::memcpy(out, buf, size_t(n));
    return out + n;
}

// A real with "." (or the program-wide decimal sign) as decimal point: sign, digits with an
// optional point, an optional exponent; nothing else. A value too small for a double reads as 0,
// one too large does not read.
bool parseReal(QStringView text, double& value)
{
    const QStringView s = trimmedView(text);
    const qsizetype n = s.size();
    if (n == 0 || n > 120)
        return false;
    const char16_t decimal = DecimalSign().unicode();
    char buf[128];
    qsizetype i = 0;
    int k = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
        buf[k++] = char(s[i].unicode());
        ++i;
        ++mantissaDigits;
    }
    if (i < n && (s[i] == u'.' || s[i] == decimal)) {
        buf[k++] = '.';
        ++i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            buf[k++] = char(s[i].unicode());
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    bool negativeExponent = false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        buf[k++] = 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            buf[k++] = char(s[i].unicode());
            ++i;
        }
        int exponentDigits = 0;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            buf[k++] = char(s[i].unicode());
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(buf, buf + k, v);
    if (end != buf + k)
        return false;
    if (ec == std::errc::result_out_of_range) {
        if (!negativeExponent)
            return false;
        v = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

QString EFormText(double value)
{
    char buf[40];
    const char* end = writeEForm(buf, value);
    return QString::fromLatin1(buf, end - buf);
}

QString FFormText(double value, int decimals)
{
    std::string buf(size_t(400 + std::max(decimals, 0)), '\0');
    const char* end = writeFForm(buf.data(), buf.size(), value, decimals);
    return QString::fromLatin1(buf.data(), end - buf.data());
}

QString IFormText(int value, int width)
{
    char buf[32 + 16];
    const char* end = writeInt(buf, value, std::min(width, 32));
    QString text = QString::fromLatin1(buf, end - buf);
    return width > 32 ? text.rightJustified(width) : text;
}

bool LengthUnitFactor(int unit, double& factor)
{
    if (unit < 0 || unit > 5)
        return false;
    factor = GetUnitFactor(LengthFamily, unit, 0.0);
    return true;
}

bool ParseRealText(QStringView text, double& value)
{
    return parseReal(text, value);
}

bool ParseIntText(QStringView text, int& value)
{
    return TextToInt(trimmedView(text).toString(), value);
}

// ---- TNumberLineWriter ---------------------------------------------------------------------------

namespace {
constexpr qsizetype writerChunk = qsizetype(1) << 19;
}

TNumberLineWriter::TNumberLineWriter(TTextFile& file) : file_(file)
{
    buffer_.reserve(writerChunk + 4096);
}

TNumberLineWriter::~TNumberLineWriter()
{
    Flush();
}

void TNumberLineWriter::Text(QStringView text)
{
    buffer_.append(text);
}

void TNumberLineWriter::Ascii(const char* text)
{
    buffer_.append(QLatin1StringView(text));
}

void TNumberLineWriter::Char(char c)
{
    buffer_.append(QLatin1Char(c));
}

void TNumberLineWriter::EForm(double value)
{
    char buf[40];
    const char* end = writeEForm(buf, value);
    buffer_.append(QLatin1StringView(buf, end - buf));
}

void TNumberLineWriter::FForm(double value, int decimals)
{
    const size_t size = size_t(400 + std::max(decimals, 0));
    if (scratch_.size() < size)
        scratch_.resize(size);
    const char* end = writeFForm(scratch_.data(), scratch_.size(), value, decimals);
    buffer_.append(QLatin1StringView(scratch_.data(), end - scratch_.data()));
}

void TNumberLineWriter::Int(int value, int width)
{
    if (width > 32) {
        buffer_.append(IFormText(value, width));
        return;
    }
    char buf[48];
    const char* end = writeInt(buf, value, width);
    buffer_.append(QLatin1StringView(buf, end - buf));
}

void TNumberLineWriter::EndLine()
{
    buffer_.append(QLatin1StringView("\r\n"));
    if (buffer_.size() >= writerChunk)
        Flush();
}

void TNumberLineWriter::Flush()
{
    if (buffer_.isEmpty())
        return;
    file_.Write(buffer_);
    buffer_.resize(0);
}

// ---- TNumberCutter -------------------------------------------------------------------------------

QStringView TNumberCutter::Token()
{
    rest_ = trimmedView(rest_);
    const qsizetype p = rest_.indexOf(separator_);
    QStringView token;
    if (p < 0) {
        token = rest_;
        rest_ = QStringView();
    } else {
        token = rest_.left(p);
        rest_ = rest_.mid(p + 1);
    }
    return token;
}

QStringView TNumberCutter::Rest() const
{
    return trimmedView(rest_);
}

bool TNumberCutter::Real(double& value)
{
    return parseReal(Token(), value);
}

bool TNumberCutter::RoundedInt(int& value)
{
    double v = 0;
    if (!parseReal(Token(), v))
        return false;
    const double r = std::nearbyint(v);
    if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max())))
        return false;
    value = int(r);
    return true;
}

bool TNumberCutter::Int(int& value)
{
    return ParseIntText(Token(), value);
}

// ---- TFileProgress -------------------------------------------------------------------------------

TFileProgress::TFileProgress(TevoServices* services) : services_(services)
{
    if (services_) {
        services_->ShowProgressBar();
        services_->SetProgressPosition(0);
    }
}

TFileProgress::~TFileProgress()
{
    if (services_)
        services_->HideProgressBar();
}

void TFileProgress::Step(long long done, long long total)
{
    if (!services_ || total <= 0)
        return;
    const int position = int(std::clamp<long long>(std::llround(double(done) * 100.0 / double(total)), 0, 100));
    if (position != position_) {
        position_ = position;
        services_->SetProgressPosition(position);
    }
}
