/*
 * Formats numbers and text into one growing string and, when a device is attached, hands that
 * string to it in blocks of about one megabyte. Every line ends through Eol, which calls Flush
 * once the buffer reaches the block size. Flush also polls the stop request, so the writers see a
 * stop only at these block boundaries or at an explicit Flush. A failed device write is sticky:
 * later blocks are dropped and Flush keeps answering false. VrmlFixed and VrmlScientific use the
 * same private formatters as F and E, so labels and tests get exactly the file's forms.
 */
#include "VrmlText.h"

#include <algorithm>

#include <QDir>
#include <QIODevice>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The threshold Eol checks; the constructor reserves 4096 bytes more, so the line that crosses it
// normally fits without a reallocation.
constexpr size_t kVrmlFlushSize = 1u << 20;

// Fixed point into the array; "-0.00" becomes "0.00" so a value that rounds to zero has one form.
int vrmlFixedChars(char* out, double value, int decimals)
{
    const auto result = std::to_chars(out, out + 64, value, std::chars_format::fixed, decimals);
    int length = static_cast<int>(result.ptr - out);
    // Example: -0.001 with 2 decimals gives "-0.00"; every character after the sign is '0' or '.',
    // so the sign is shifted out, leaving "0.00". "-0.01" keeps its sign.
    if (length > 1 && out[0] == '-') {
        bool zero = true;
        for (int i = 1; i < length && zero; ++i)
            zero = out[i] == '0' || out[i] == '.';
        if (zero) {
            std::copy(out + 1, out + length, out);
            --length;
        }
    }
    return length;
}

int vrmlScientificChars(char* out, double value)
{
    // NaN and infinities keep to_chars' default text, without the leading blank or the four-digit
    // exponent.
    if (!std::isfinite(value)) {
        const auto result = std::to_chars(out, out + 64, value);
        return static_cast<int>(result.ptr - out);
    }
    char digits[64];
    // Formatted on the absolute value with 14 digits after the point, so the sign column is
    // written separately below.
    const auto result = std::to_chars(digits, digits + 64, std::fabs(value), std::chars_format::scientific, 14);
    const char* e = std::find(digits, result.ptr, 'e');
    int length = 0;
    // Negative zero also gets a blank, since value != 0.0 is false for it.
    out[length++] = std::signbit(value) && value != 0.0 ? '-' : ' ';
    for (const char* c = digits; c != e; ++c)
        out[length++] = *c;
    int exponent = 0;
    // Skips the 'e' and a '+' so from_chars reads "03" or "-03". Example: 1234.5 gives
    // "1.23450000000000e+03", written as " 1.23450000000000E+0003".
    std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
    out[length++] = 'E';
    out[length++] = exponent < 0 ? '-' : '+';
    exponent = std::abs(exponent);
    // Four digits from the thousands down, e.g. exponent 3 gives "0003".
    for (int divisor = 1000; divisor > 0; divisor /= 10)
        out[length++] = static_cast<char>('0' + (exponent / divisor) % 10);
    return length;
}

}  // namespace

TVrmlSink::TVrmlSink(QIODevice* device) : device_(device)
{
    if (device_)
        buffer_.reserve(kVrmlFlushSize + 4096);
}

TVrmlSink& TVrmlSink::Indent(int blanks)
{
    buffer_.append(static_cast<size_t>(std::max(0, blanks)), ' ');
    return *this;
}

TVrmlSink& TVrmlSink::Put(std::string_view text)
{
    buffer_.append(text);
    return *this;
}

TVrmlSink& TVrmlSink::PutText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    buffer_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    return *this;
}

TVrmlSink& TVrmlSink::F(double value, int decimals)
{
    char text[64];
    buffer_.append(text, static_cast<size_t>(vrmlFixedChars(text, value, decimals)));
    return *this;
}

// Example: 3.5 becomes "3.500000" (8 characters) after 4 blanks; values longer than 12 characters
// are not cut.
TVrmlSink& TVrmlSink::F12(double value)
{
    char text[64];
    const int length = vrmlFixedChars(text, value, 6);
    if (length < 12)
        buffer_.append(static_cast<size_t>(12 - length), ' ');
    buffer_.append(text, static_cast<size_t>(length));
    return *this;
}

TVrmlSink& TVrmlSink::E(double value)
{
    char text[64];
    buffer_.append(text, static_cast<size_t>(vrmlScientificChars(text, value)));
    return *this;
}

TVrmlSink& TVrmlSink::I(long long value)
{
    char text[32];
    const auto result = std::to_chars(text, text + 32, value);
    buffer_.append(text, result.ptr);
    return *this;
}

TVrmlSink& TVrmlSink::Rgb(TColor color, int decimals)
{
    double r = 0.0, g = 0.0, b = 0.0;
    ColorToRGBFloat(color, r, g, b);
    return F(r, decimals).Put(" ").F(g, decimals).Put(" ").F(b, decimals);
}

TVrmlSink& TVrmlSink::Eol()
{
    buffer_.push_back('\n');
    if (device_ && buffer_.size() >= kVrmlFlushSize)
        Flush();
    return *this;
}

bool TVrmlSink::Flush()
{
    // Once the request answers true, stopped_ stays set and the request is not asked again.
    if (stopRequest_ && !stopped_ && stopRequest_())
        stopped_ = true;
    // Without a device the buffer is the result (Text()) and is never cleared here.
    if (!device_ || buffer_.empty())
        return !failed_;
    if (!failed_) {
        const qint64 size = static_cast<qint64>(buffer_.size());
        if (device_->write(buffer_.data(), size) != size)
            failed_ = true;
        written_ += size;
    }
    // Cleared even after a failure, so memory stays bounded while the writers run on.
    buffer_.clear();
    return !failed_;
}

std::string VrmlFixed(double value, int decimals)
{
    char text[64];
    return std::string(text, static_cast<size_t>(vrmlFixedChars(text, value, decimals)));
}

std::string VrmlScientific(double value)
{
    char text[64];
    return std::string(text, static_cast<size_t>(vrmlScientificChars(text, value)));
}

QString VrmlUrlName(const QString& file, bool fullPath)
{
    QString name = QDir::fromNativeSeparators(file);
    // Without any '/', lastIndexOf gives -1 and mid(0) keeps the whole name.
    if (!fullPath)
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString escaped;
    escaped.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}
