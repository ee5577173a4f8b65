/*
 * Text conversions shared by the file readers and writers: reals and integers, dates and times,
 * tokens cut from the front of a line, keyword lines, paths and captions, and a keyed character
 * scramble. Parsing is strict and hand-written, so a number must fill its whole text, while output
 * goes through std::to_chars in fixed widths. Module state steers both directions: the decimal
 * sign, which FloatToText writes and ParseFloatText turns back into ".", and the lazily filled
 * pair of system and fixed German format settings that the date functions choose between. Token
 * dates are always written in the fixed form and read in it first, so files stay readable under
 * any locale.
 */
#include "StringUnit.h"

#include "KeyText.h"

#include <QDate>
#include <QLocale>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// Used by FloatToText when writing and by ParseFloatText and IsNumberLike when reading; only the
// first "." or sign in a text is ever exchanged.
QChar decimalSign = QLatin1Char('.');

// Blanks and control characters, as the line readers have always trimmed them.
bool isTrimmed(QChar c)
{
    // Every code unit up to 32 counts: blank, tab, CR and LF alike. Non-ASCII spaces such as
    // U+00A0 are kept.
    return c.unicode() <= 32;
}

QStringView trimView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    // An all-blank text gives an empty view. The view points into s, so s must outlive it.
    return s.mid(b, e - b);
}

QString trimText(const QString& s)
{
    return trimView(s).toString();
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Longest number text read: far beyond any written form, short enough for a buffer on the stack.
constexpr qsizetype maxNumberText = 1024;

// A real with "." as decimal point: leading blanks, sign, digits with an optional point, an optional
// exponent; nothing may follow. Values beyond the range of a double, infinities and NaN are refused;
// a value below the smallest double reads as 0.
bool parseReal(QStringView s, double& value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Only blanks are skipped here, not tabs; callers that need more trim with trimView first.
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    // Every character copied into buf comes from s[i..n), so this bound keeps k within the buffer;
    // the sign is never copied.
    if (n - i > maxNumberText)
        return false;
    std::array<char, maxNumberText + 8> buf;
    int k = 0;
    // The sign is kept apart and applied at the end because std::from_chars refuses a leading "+";
    // "-0" thus reads as -0.0.
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // Copies the digits from i on and counts them.
    auto copyDigits = [&] {
        int count = 0;
        while (i < n && isDigit(s[i])) {
            buf[size_t(k++)] = char(s[i].unicode());
            ++i;
            ++count;
        }
        return count;
    };
    // "5." and ".5" are accepted; "." alone and "-" alone fail because no mantissa digit was seen.
    int mantissaDigits = copyDigits();
    if (i < n && s[i] == QLatin1Char('.')) {
        buf[size_t(k++)] = '.';
        ++i;
        mantissaDigits += copyDigits();
    }
    if (mantissaDigits == 0)
        return false;
    // An exponent needs at least one digit: "1e" and "1e+" fail.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        buf[size_t(k++)] = 'e';
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            buf[size_t(k++)] = char(s[i].unicode());
            ++i;
        }
        if (copyDigits() == 0)
            return false;
    }
    // Anything left over fails the whole text: a trailing blank, a second point or a letter, as in
    // "1.5x".
    if (i != n)
        return false;
    const char* first = buf.data();
    const char* last = first + k;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (end != last)
        return false;
    // On result_out_of_range from_chars leaves v untouched, so the text is read again with the
    // wider long double to tell an underflow from an overflow.
    if (ec == std::errc::result_out_of_range) {
        // A text below the smallest double reads as 0; the largest double written with 15
        // digits lies just above it and must read back.
        long double wide = 0;
        const auto [wideEnd, wideEc] = std::from_chars(first, last, wide);
        if (wideEnd != last || !std::isfinite(wide))
            return false;
        // Where long double has no wider range than double both reads fail, and only the
        // exponent's sign decides.
        if (wideEc == std::errc::result_out_of_range) {
            // Beyond even a long double: the exponent's sign tells an underflow (0) from an overflow.
            const std::string_view text(first, size_t(k));
            if (text.find("e-") == std::string_view::npos)
                return false;
            wide = 0.0L;
        }
        constexpr double maxValue = std::numeric_limits<double>::max();
        // Examples: "1e-400" gives 0. "1.79769313486232e308", the largest double written with 15
        // digits, exceeds the maximum by far less than the relative 1e-13 allowed and reads as the
        // maximum. "1.8e308" is about 0.13 % above and is refused.
        if (wide < 1.0L)
            v = 0.0;
        else if (wide <= static_cast<long double>(maxValue) * (1.0L + 1e-13L))
            v = maxValue;
        else
            return false;
    } else if (ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

// An integer: leading blanks, sign, decimal digits or "$" and hexadecimal digits.
// The magnitude is returned; anything beyond 32 bits fails.
bool parseInteger(QStringView s, bool& negative, bool& hex, uint64_t& magnitude)
{
    // Example: "-$1F" gives negative true, hex true and magnitude 31. "$", "+" or an empty text
    // fail because no digit follows. Leading zeros are allowed.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    hex = i < n && s[i] == QLatin1Char('$');
    if (hex)
        ++i;
    const int base = hex ? 16 : 10;
    magnitude = 0;
    int count = 0;
    for (; i < n; ++i, ++count) {
        const char16_t c = s[i].unicode();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        // The magnitude is at most 0xFFFFFFFF before each step, so multiplying by 16 and adding 15
        // still fits in 64 bits; the check below stops the loop at the first digit past 32 bits.
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    return count > 0;
}

bool parseInt32(QStringView s, int& value)
{
    bool negative = false, hex = false;
    uint64_t magnitude = 0;
    if (!parseInteger(s, negative, hex, magnitude))
        return false;
    int64_t v = 0;
    if (hex) {
        // Hexadecimal covers the whole 32-bit pattern: $FFFFFFFF is -1.
        v = int32_t(uint32_t(magnitude));
    } else {
        v = int64_t(magnitude);
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = int(v);
    return true;
}

QString rightAligned(const QString& s, int width)
{
    // Only pads on the left; a text longer than width is returned whole, never cut.
    return width > s.size() ? s.rightJustified(width, QLatin1Char(' ')) : s;
}

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

// Sign or blank, one digit, ".", `decimals` digits, "E", sign, four exponent digits.
QString exponentForm(double value, int decimals)
{
    char buf[64];
    // to_chars writes one digit, the point and `decimals` digits, then an exponent of at least two
    // digits. Example: -1234.0 with 3 decimals gives "1.234e+03" and becomes "-1.234E+0003".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, decimals);
    if (ec != std::errc())
        return QString();
    const std::string s(buf, end);
    const size_t e = s.find('e');
    const std::string mantissa = s.substr(0, e);
    const char expSign = s[e + 1];
    std::string exponent = s.substr(e + 2);
    while (exponent.size() < 4)
        exponent.insert(exponent.begin(), '0');
    // A blank stands in for a plus sign, so positive and negative results have the same width.
    QString text(QLatin1Char(value < 0 ? '-' : ' '));
    text += QLatin1String(mantissa.data(), qsizetype(mantissa.size()));
    text += QLatin1Char('E');
    text += QLatin1Char(expSign);
    text += QLatin1String(exponent.data(), qsizetype(exponent.size()));
    return text;
}

// Correctly rounded, with exact halves rounded away from zero (2.5 gives 3, 0.125 gives 0.13).
QString fixedForm(double value, int decimals)
{
    // A double is exactly halfway at `decimals` places when it has exactly decimals + 1 binary
    // places, i.e. when |value| * 2^(decimals + 1) is an odd integer.
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    // Examples: 2.5 at 0 places scales to 5, which is odd, so the value is nudged just above 2.5
    // and to_chars, which would round the exact half to the even "2", writes "3". For 0.125 at 2
    // places the scaled value is 1, giving "0.13". 0.1 is not exact in binary and is left alone.
    // The nudge works on the magnitude, so negative halves also move away from zero.
    if (std::isfinite(scaled) && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0)
        value = std::copysign(std::nextafter(std::fabs(value), std::numeric_limits<double>::infinity()), value);
    // Large enough for the longest double in fixed notation plus the decimals asked for.
    std::string buf(size_t(400 + decimals), '\0');
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return QString();
    // A value that rounds to zero has no sign: "-0.000" reads as a result that is not there.
    const char* first = buf.data();
    // Example: -0.0004 at 3 places is written "-0.000" and returned as "0.000".
    if (*first == '-' && std::all_of(first + 1, static_cast<const char*>(end), [](char c) { return c == '0' || c == '.'; }))
        ++first;
    return QString::fromLatin1(first, qsizetype(end - first));
}

// ---- Dates -----------------------------------------------------------------------------------

const QDate& dateZero()
{
    // Day zero of every TDateTime here: value 0 is this date at midnight, and EncodeDateTime and
    // DecodeDateTime count whole days from it.
    static const QDate zero(1899, 12, 30);
    return zero;
}

// Qt pattern of a locale made fixed-width: dd, MM, yyyy, hh/HH, mm, ss; time-zone parts dropped.
QString normalisedPattern(const QString& pattern)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const QChar c = pattern[i];
        // An unclosed quote copies the rest of the pattern; i then lies past the end and the loop
        // stops.
        if (c == QLatin1Char('\'')) {  // quoted literal, copied as is
            qsizetype j = i + 1;
            while (j < n && pattern[j] != QLatin1Char('\''))
                ++j;
            out += pattern.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        qsizetype j = i;
        while (j < n && pattern[j] == c)
            ++j;
        const qsizetype run = j - i;
        switch (c.unicode()) {
        case 'd':
            // Runs of one or two letters become two-digit fields; longer runs are day or month
            // names and are kept, so "d.M.yy" becomes "dd.MM.yyyy".
            out += run <= 2 ? QStringLiteral("dd") : pattern.mid(i, run);
            break;
        case 'M':
            out += run <= 2 ? QStringLiteral("MM") : pattern.mid(i, run);
            break;
        case 'y':
            out += QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
        case 'm':
        case 's':
            out += QString(2, c);
            break;
        // Example: "HH:mm:ss (t)" becomes "HH:mm:ss": the blanks are dropped, then "(" and ")" go
        // with the zone field because a ")" follows at once.
        case 't':  // time zone: dropped together with the blank before it
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            // and with brackets around it, which would stay as "()"
            if (out.endsWith(QLatin1Char('(')) && j < n && pattern[j] == QLatin1Char(')')) {
                out.chop(1);
                ++j;
                while (out.endsWith(QLatin1Char(' ')))
                    out.chop(1);
            }
            break;
        default:
            out += pattern.mid(i, run);
        }
        i = j;
    }
    // A dropped field may leave blanks at either end, which are removed.
    return out.trimmed();
}

// The pattern with one-letter day, month and time fields, which read one or two digits.
QString lenientPattern(QString pattern)
{
    // Example: "dd.MM.yyyy" becomes "d.M.yyyy" and "hh:mm:ss" becomes "h:m:s"; year fields are
    // never touched.
    for (const char* twin : {"dd", "MM", "hh", "HH", "mm", "ss"}) {
        const QString from = QLatin1String(twin);
        qsizetype p = 0;
        while ((p = pattern.indexOf(from, p)) >= 0) {
            // Leave longer runs (day and month names) alone.
            const bool longer = (p + 2 < pattern.size() && pattern[p + 2] == from[0]) ||
                                (p > 0 && pattern[p - 1] == from[0]);
            // In "MMM" the first pair has an M behind it and the third letter one before it, so
            // the name stays whole.
            if (longer) {
                p += 2;
                continue;
            }
            pattern.remove(p, 1);
            p += 1;
        }
    }
    return pattern;
}

QDate parseDate(const QString& text, const QString& pattern)
{
    // The strict pattern first, then the lenient one: "01.02.2020" matches the first, "1.2.2020"
    // only the second.
    QDate d = QDate::fromString(text, pattern);
    if (!d.isValid())
        d = QDate::fromString(text, lenientPattern(pattern));
    return d;
}

QTime parseTime(const QString& text, const QString& pattern)
{
    QTime t = QTime::fromString(text, pattern);
    if (!t.isValid())
        t = QTime::fromString(text, lenientPattern(pattern));
    return t;
}

// Date and time joined by one blank, or a date alone. Date and time are read apart so that
// no time zone or daylight-saving gap can move or reject a value.
bool parseDateTime(const QString& rawText, const TFormatSettings& settings, TDateTime& value)
{
    const QString text = trimText(rawText);
    if (text.isEmpty())
        return false;
    // The date's own blanks are skipped so that the split falls on the blank after the date: with
    // "dd. MM yyyy" the third blank splits, with "dd.MM.yyyy" the first. With fewer blanks the
    // whole text is read as a date.
    const qsizetype blanksInDate = settings.ShortDateFormat.count(QLatin1Char(' '));
    qsizetype split = -1;
    for (qsizetype k = 0, from = 0; k <= blanksInDate; ++k) {
        split = text.indexOf(QLatin1Char(' '), from);
        if (split < 0)
            break;
        from = split + 1;
    }
    const QString datePart = split < 0 ? text : text.left(split);
    const QDate date = parseDate(datePart, settings.ShortDateFormat);
    if (!date.isValid())
        return false;
    // A date without a time means midnight. Extra blanks before the time are trimmed, and value is
    // written only on success.
    QTime time(0, 0);
    if (split >= 0) {
        time = parseTime(trimText(text.mid(split + 1)), settings.LongTimeFormat);
        if (!time.isValid())
            return false;
    }
    value = EncodeDateTime(date, time);
    return true;
}

// filled stays false until ResetFormatSettings has put both sets in place.
struct FormatSettingsState {
    TFormatSettings system;
    TFormatSettings german;
    bool filled = false;
};

FormatSettingsState formatState;

FormatSettingsState& formatSettings()
{
    // Every accessor and SetSystemFormatSettings come through here, so a set value is not replaced
    // by a later lazy fill.
    if (!formatState.filled)
        ResetFormatSettings();
    return formatState;
}

// ---- Scramble ----------------------------------------------------------------------------------

// Unicode of the Windows-1252 codes 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int ansiCode(QChar c)
{
    const char16_t u = c.unicode();
    // Code units up to 0xFF are their own code; the rest are looked up in the table, and any
    // character the table lacks becomes '?'.
    if (u <= 0xFF)
        return u;
    for (size_t i = 0; i < cp1252High.size(); ++i)
        if (cp1252High[i] == u)
            return int(0x80 + i);
    return '?';
}

QChar ansiChar(int code)
{
    // Only the low byte counts. A code in 0x80..0x9F with a table entry gives that character,
    // every other code the code unit of the same number, so ansiChar(ansiCode(c)) returns c for
    // each character the code page holds.
    code &= 0xFF;
    if (code >= 0x80 && code <= 0x9F && cp1252High[size_t(code - 0x80)] != 0)
        return QChar(cp1252High[size_t(code - 0x80)]);
    return QChar(char16_t(code));
}

// Key shift of the i-th (1-based) character: every L-th character gets none.
int keyShift(const QString& key, qsizetype i)
{
    // Example with a three-character key: positions 1 and 2 use key characters 1 and 2, position 3
    // gets no shift, position 4 starts over with key character 1. The key must not be empty; both
    // callers return early when it is.
    const qsizetype r = i % key.size();
    return r == 0 ? 0 : ansiCode(key[r - 1]);
}

std::mt19937& scrambleGenerator()
{
    // Own generator: the filler must not disturb any other random sequence of the program.
    thread_local std::mt19937 generator(
        std::random_device{}() ^ uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

}  // namespace

// ---- Module state ------------------------------------------------------------------------------

QChar DecimalSign()
{
    return decimalSign;
}

void SetDecimalSign(QChar sign)
{
    // Module-wide: every later FloatToText, ParseFloatText and IsNumberLike uses the new sign.
    decimalSign = sign;
}

void ResetDecimalSign()
{
    decimalSign = QLatin1Char('.');
}

TFormatSettings FormatSettingsOfLocale(const QLocale& locale)
{
    TFormatSettings s;
    s.ShortDateFormat = normalisedPattern(locale.dateFormat(QLocale::ShortFormat));
    s.LongTimeFormat = normalisedPattern(locale.timeFormat(QLocale::LongFormat));
    // A locale time form without seconds is replaced, so written times always keep their seconds.
    if (!s.LongTimeFormat.contains(QLatin1String("ss")))
        s.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return s;
}

const TFormatSettings& SystemFormatSettings()
{
    return formatSettings().system;
}

const TFormatSettings& GermanFormatSettings()
{
    return formatSettings().german;
}

void SetSystemFormatSettings(const TFormatSettings& settings)
{
    formatSettings().system = settings;
}

void ResetFormatSettings()
{
    // Also discards any settings given earlier to SetSystemFormatSettings.
    formatState.system = FormatSettingsOfLocale(QLocale::system());
    formatState.german.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    formatState.german.LongTimeFormat = QStringLiteral("hh:mm:ss");
    formatState.filled = true;
}

// ---- Tokens --------------------------------------------------------------------------------------

namespace {
// The text before position p (all of it when p < 0) is cut off with the separator behind it.
QString cutBefore(QString& line, qsizetype p, qsizetype separatorSize)
{
    QString token;
    // With no separator the whole line is the token and the line is left empty. The token itself
    // is not trimmed.
    if (p < 0) {
        token = line;
        line.clear();
    } else {
        token = line.left(p);
        line.remove(0, p + separatorSize);
    }
    return token;
}

// The text before the first separator (all when none) is cut off with the separator; the rest
// keeps its blanks.
QString cutPlainToken(QString& line, QChar separator)
{
    line = trimText(line);
    // Example: "  1.5; 2" with ';' gives the token "1.5" and leaves " 2". A blank before the
    // separator stays in the token, which the number readers trim away.
    return cutBefore(line, line.indexOf(separator), 1);
}
}  // namespace

bool CutToken(QString& line, int length, QString& token, QChar separator)
{
    line = trimText(line);
    // A fixed-width field takes up to length characters, or fewer when the line is shorter.
    if (length > 0) {
        token = line.left(length);
        line.remove(0, token.size());
    } else {
        token = cutPlainToken(line, separator);
    }
    line = trimText(line);
    // An empty token reports false although its separator was still removed: ";x" gives the token
    // "" and the line "x".
    return !token.isEmpty();
}

bool CutTokenAt(QString& line, QString& token, const QString& separator)
{
    line = trimText(line);
    // An empty separator takes the whole line as the token.
    token = cutBefore(line, separator.isEmpty() ? -1 : line.indexOf(separator), separator.size());
    line = trimText(line);
    return !token.isEmpty();
}

bool CutFloatToken(QString& line, double& value, QChar separator)
{
    // The token is cut off even when it does not parse; value changes only when it does.
    return TextToFloat(cutPlainToken(line, separator), value);
}

bool CutIntToken(QString& line, int& value, QChar separator)
{
    return TextToInt(cutPlainToken(line, separator), value);
}

bool CutDateTimeToken(QString& line, TDateTime& value, QChar separator)
{
    QString token;
    if (!CutToken(line, 0, token, separator))
        return false;
    // The column holds a marker, the date, a marker and the time ("d01.02.2020t10:11:12").
    const QString text = token.mid(1, 10) + QLatin1Char(' ') + token.mid(12, 10);
    // The fixed form first: the system's form is not always 10 + 8 characters wide, and a file
    // written in it lost every time stamp here.
    return parseDateTime(text, GermanFormatSettings(), value) || parseDateTime(text, SystemFormatSettings(), value);
}

QString DateTimeTokenText(TDateTime value)
{
    QDate date;
    QTime time;
    // A value that cannot be decoded is written as day zero at midnight, so the column keeps its
    // width.
    if (!DecodeDateTime(value, date, time)) {
        date = dateZero();
        time = QTime(0, 0);
    }
    // Written in the fixed form whatever the locale: its width is what the reader cuts.
    const TFormatSettings& f = GermanFormatSettings();
    // "d", dd.MM.yyyy, "t" and hh:mm:ss make 20 characters for a four-digit year, the positions
    // CutDateTimeToken cuts.
    return QLatin1Char('d') + date.toString(f.ShortDateFormat) + QLatin1Char('t') + time.toString(f.LongTimeFormat);
}

std::vector<TLineWord> BlankSeparatedWords(QStringView line, int limit)
{
    const auto blank = [](QChar c) { return c.unicode() <= 32; };
    std::vector<TLineWord> result;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // At most limit words are collected, none when limit is 0 or less. Each word is a view into
    // line with its start index, so line must outlive the result.
    while (i < n && int(result.size()) < limit) {
        while (i < n && blank(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !blank(line[i]))
            ++i;
        if (i > start)
            result.push_back({line.mid(start, i - start), start});
    }
    return result;
}

// ---- Numbers -------------------------------------------------------------------------------------

void FloatToText(int width, int decimals, QString& text, double value)
{
    // Four cases: non-finite values as "NaN", "Inf" or "-Inf", a negative width as exponent form
    // with 14 decimals, negative decimals as exponent form fitted to the width, otherwise fixed
    // form.
    if (!std::isfinite(value))
        text = nonFiniteText(value);
    else if (width < 0)
        text = exponentForm(value, 14);
    else if (decimals < 0)
        text = exponentForm(value, std::clamp(width - 9, 1, 14));  // as many digits as the width holds
    else
        text = fixedForm(value, decimals);
    if (width > 0)
        text = rightAligned(text, width);
    // Only the first "." is exchanged, and each form holds at most one.
    if (decimalSign != QLatin1Char('.')) {
        const qsizetype p = text.indexOf(QLatin1Char('.'));
        if (p >= 0)
            text[p] = decimalSign;
    }
}

QString FloatToText(int width, int decimals, double value)
{
    QString text;
    FloatToText(width, decimals, text, value);
    return text;
}

bool TextToFloat(const QString& text, double& value)
{
    return ParseFloatText(text, value);
}

bool ParseFloatText(QStringView text, double& value)
{
    const QStringView t = trimView(text);
    if (decimalSign == QLatin1Char('.'))
        return parseReal(t, value);
    // Only the first decimal sign becomes "."; with "," as sign, "1,5" reads as 1.5 and "1.5"
    // still reads too, because its point is left as it is.
    QString dotted = t.toString();
    const qsizetype p = dotted.indexOf(decimalSign);
    if (p >= 0)
        dotted[p] = QLatin1Char('.');
    return parseReal(dotted, value);
}

bool TypedTextToFloat(const QString& text, double& value)
{
    // A comma is turned into a point first, so "1,5" reads as 1.5 whatever the decimal sign.
    return TextToFloat(CommaToPoint(text), value);
}

bool IsNumberLike(QStringView token)
{
    // Looks only at the start, it does not validate: "12abc", ".5" and "-inf" are number-like,
    // "e5" and "+" are not.
    QStringView t = trimView(token);
    if (!t.isEmpty() && (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')))
        t = t.mid(1);
    if (t.isEmpty())
        return false;
    if (isDigit(t[0]))
        return true;
    if (t.size() > 1 && (t[0] == QLatin1Char('.') || t[0] == decimalSign) && isDigit(t[1]))
        return true;
    return t.startsWith(QLatin1String("nan"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("inf"), Qt::CaseInsensitive);
}

void IntToText(int value, int width, QString& text)
{
    text = QString::number(value);
    // A width of 0 or less leaves the text unpadded.
    if (width >= 0)
        text = rightAligned(text, width);
}

QString IntToText(int value, int width)
{
    QString text;
    IntToText(value, width, text);
    return text;
}

bool TextToInt(const QString& text, int& value)
{
    return parseInt32(trimView(text), value);
}

std::optional<long long> ReadWholeNumber(QStringView text)
{
    const QStringView t = trimView(text);
    int value = 0;
    // Texts within int32, hexadecimal ones included, are read first under parseInt32's rules; the
    // loop below reads only plain decimal digits.
    if (parseInt32(t, value))
        return value;
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t[0] == QLatin1Char('-');
    if (!t.isEmpty() && (t[0] == QLatin1Char('+') || negative))
        ++i;
    if (i >= t.size())
        return std::nullopt;
    long long magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        // The guard keeps magnitude * 10 + 9 within long long. Beyond it the value saturates, so
        // "-99999999999999999999" gives minus the largest long long instead of failing.
        if (magnitude <= (std::numeric_limits<long long>::max() - 9) / 10)
            magnitude = magnitude * 10 + (c - '0');
        else
            magnitude = std::numeric_limits<long long>::max();
    }
    return negative ? -magnitude : magnitude;
}

bool TextToCardinal(const QString& text, uint32_t& value)
{
    bool negative = false, hex = false;
    uint64_t magnitude = 0;
    if (!parseInteger(trimView(text), negative, hex, magnitude))
        return false;
    // "-0" is accepted as 0; any other negative text fails. Decimal and "$" texts both reach up to
    // 0xFFFFFFFF.
    if (negative && magnitude != 0)
        return false;
    value = uint32_t(magnitude);
    return true;
}

void CommaToPoint(const QString& text, QString& result)
{
    result = text;
    // Only the first comma changes: "1,234,5" becomes "1.234,5".
    const qsizetype p = result.indexOf(QLatin1Char(','));
    if (p >= 0)
        result[p] = QLatin1Char('.');
}

QString CommaToPoint(const QString& text)
{
    QString result;
    CommaToPoint(text, result);
    return result;
}

// ---- Dates ---------------------------------------------------------------------------------------

TDateTime EncodeDateTime(const QDate& date, const QTime& time)
{
    const double days = double(dateZero().daysTo(date));
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    // Before day zero the fraction is subtracted, so the day before day zero at 06:00 gives -1.25:
    // the whole part counts days, the fraction is always the time of day. An invalid time counts
    // as midnight.
    return days < 0 ? days - fraction : days + fraction;
}

bool DecodeDateTime(TDateTime value, QDate& date, QTime& time)
{
    // Whole milliseconds; the calendar is limited to what a four-digit year can write.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return false;
    // Rounding to whole milliseconds first lets a value just below midnight carry into the next
    // day. Example: -1.25 gives 108000000 ms, one day back and 06:00.
    const int64_t ms = std::llround(std::fabs(value) * 86400000.0);
    int64_t days = ms / 86400000;
    const int64_t msOfDay = ms % 86400000;
    if (value < 0)
        days = -days;
    date = dateZero().addDays(days);
    time = QTime::fromMSecsSinceStartOfDay(int(msOfDay));
    return date.isValid();
}

void DateTimeToText(bool german, const TFormatSettings& settings, QString& text, TDateTime value)
{
    // The german flag takes priority over the settings passed in; a value that cannot be decoded
    // gives an empty text.
    const TFormatSettings& s = german ? GermanFormatSettings() : settings;
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, date, time)) {
        text.clear();
        return;
    }
    text = date.toString(s.ShortDateFormat) + QLatin1Char(' ') + time.toString(s.LongTimeFormat);
}

TDateTime TextToDateTime(const QString& text, bool german, const TFormatSettings& settings)
{
    TDateTime value = 0;
    // A failure returns 0, the same value as day zero at midnight.
    if (!parseDateTime(text, german ? GermanFormatSettings() : settings, value))
        return 0;
    return value;
}

TDateTime UnixTimeToDateTime(uint32_t seconds)
{
    // Whole seconds become days, then a fixed day offset is added; no time zone is applied.
    return seconds / 86400.0 + 25569.0;
}

// ---- Keyword lines -------------------------------------------------------------------------------

namespace {
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}
}  // namespace

QString UpperKey(QStringView text)
{
    // Outside ASCII the full Unicode rule applies and may change the length; inside, only a to z
    // change.
    if (!isAscii(text))
        return text.toString().toUpper();
    QString upper(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    for (QChar c : text)
        *out++ = asciiUpper(c.unicode());
    return upper;
}

bool SameUpperKey(QStringView a, QStringView b)
{
    // Outside ASCII upper-casing may change the length ("ß" -> "SS"): the full rule decides.
    if (!isAscii(a) || !isAscii(b))
        return a.toString().toUpper() == b.toString().toUpper();
    // Example: "Width" and "wIDTH" match; "Width " does not match "Width", because blanks count.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](QChar x, QChar y) { return asciiUpper(x.unicode()) == asciiUpper(y.unicode()); });
}

namespace {
// Steps 1 to 3 of every key reader: -1 no separator (nothing touched), 0 another key,
// 1 the key matched and was cut off the line together with the separator.
int matchKey(QChar separator, QString& line, const QString& key)
{
    // The key is compared with the whole text before the first separator, untrimmed: with '=' the
    // line "Width = 5" does not match the key "Width". The line changes only when the key matches.
    const qsizetype p = line.indexOf(separator);
    if (p < 0)
        return -1;
    if (!SameUpperKey(QStringView(line).left(p), key))
        return 0;
    line.remove(0, p + 1);
    return 1;
}
}  // namespace

bool ReadKeyString(QChar separator, QString& line, const QString& key, QString& value)
{
    const int m = matchKey(separator, line, key);
    if (m < 0)
        return false;
    // On another key value is cleared and false returned; with no separator at all value is left
    // untouched.
    value = m > 0 ? trimText(line) : QString();
    return m > 0;
}

bool ReadKeyInt(QChar separator, QString& line, const QString& key, int& value)
{
    const int m = matchKey(separator, line, key);
    if (m < 0)
        return false;
    // The number must fill the rest: only leading blanks are skipped, so "Width=5 " fails and
    // value becomes 0.
    if (m > 0 && parseInt32(line, value))
        return true;
    value = 0;
    return false;
}

bool ReadKeyFloat(QChar separator, QString& line, const QString& key, double& value)
{
    const int m = matchKey(separator, line, key);
    if (m < 0)
        return false;
    // Read with "." as decimal point whatever the module's decimal sign.
    if (m > 0 && parseReal(line, value))
        return true;
    value = 0.0;
    return false;
}

// ---- Paths and captions --------------------------------------------------------------------------

namespace {
bool isPathDelimiter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype lastDelimiter(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathDelimiter(path[i]))
            return i;
    return -1;
}
}  // namespace

QString FileNameOnly(const QString& path)
{
    // Both delimiters count; a path without any is returned whole.
    const qsizetype p = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(p + 1);
}

void ForceExtension(const QString& file, const QString& extension, bool force, QString& result)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot before the last delimiter belongs to a folder: "a.dir/b" with ".csv" gives
    // "a.dir/b.csv", and "a/b.txt" forced gives "a/b.csv".
    const bool hasExtension = dot >= 0 && dot > lastDelimiter(file);
    if (hasExtension && !force) {
        result = file;
        return;
    }
    result = (hasExtension ? file.left(dot) : file) + extension;
}

void JoinPath(const QString& file, const QString& folder, QString& result)
{
    // With an empty file or folder the file is returned unchanged.
    if (file.isEmpty() || folder.isEmpty()) {
        result = file;
        return;
    }
    AddPathDelimiter(folder, result);
    // Only the file's name is kept: "x/y.txt" joined with "out" gives "out/y.txt".
    result += file.mid(lastDelimiter(file) + 1);
}

void AddPathDelimiter(const QString& folder, QString& result)
{
    result = folder;
    // An empty folder stays empty, and a folder ending in either delimiter gets none added.
    if (!result.isEmpty() && !isPathDelimiter(result.back()))
        result += QLatin1Char('/');
}

QString SafeFileNamePart(const QString& name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        // Letters and digits of any script are kept; every other character outside this list
        // becomes '_'.
        const bool safe = c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
                          c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('=') ||
                          c == QLatin1Char('+') || c == QLatin1Char('(') || c == QLatin1Char(')');
        result += safe ? c : QLatin1Char('_');
    }
    // The result never starts with a dot: "..a" becomes "_.a".
    if (result.startsWith(QLatin1Char('.')))
        result[0] = QLatin1Char('_');
    return result;
}

void RemoveAmpersands(const QString& caption, QString& result)
{
    result = caption;
    // Every '&' is removed, so "&&" disappears too.
    result.remove(QLatin1Char('&'));
}

QString SymbolFontText(const QString& text)
{
    // a..z in the Symbol font; "j" is phi in the form the other captions use.
    static const char16_t greek[26] = {u'\u03b1', u'\u03b2', u'\u03c7', u'\u03b4', u'\u03b5', u'\u03c6', u'\u03b3',
                                       u'\u03b7', u'\u03b9', u'\u03c6', u'\u03ba', u'\u03bb', u'\u03bc', u'\u03bd',
                                       u'\u03bf', u'\u03c0', u'\u03b8', u'\u03c1', u'\u03c3', u'\u03c4', u'\u03c5',
                                       u'\u03d6', u'\u03c9', u'\u03be', u'\u03c8', u'\u03b6'};
    QString result = text;
    // Only lowercase a to z are replaced by the entry at their alphabet index; capitals and every
    // other character are kept.
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(greek[c.unicode() - u'a']);
    return result;
}

// ---- Keyed text scramble -------------------------------------------------------------------------

void ScrambleText(const QString& text, const QString& key, QString& result)
{
    result.clear();
    if (text.isEmpty() || key.isEmpty())
        return;
    const qsizetype n = text.size();
    std::uniform_int_distribution<int> filler(33, 122);
    std::mt19937& generator = scrambleGenerator();
    // The result has 2n + 1 characters: filler at the even positions and character i at position
    // 2i - 1. Example: "AB" gives five characters with the text at positions 1 and 3.
    result.resize(2 * n + 1);
    for (qsizetype i = 0; i < result.size(); ++i)
        result[i] = QChar(char16_t(filler(generator)));
    for (qsizetype i = 1; i <= n; ++i)
        result[2 * i - 1] = ansiChar((ansiCode(text[i - 1]) + keyShift(key, i)) % 256);
}

void UnscrambleText(const QString& text, const QString& key, QString& result)
{
    // 2n + 1 characters give n again; the even filler positions are never read.
    const qsizetype n = text.size() / 2;
    result = QString(n, QLatin1Char(' '));
    if (text.isEmpty() || key.isEmpty())
        return;
    for (qsizetype i = 1; i <= n; ++i)
        result[i - 1] = ansiChar((ansiCode(text[2 * i - 1]) - keyShift(key, i) + 256) % 256);
}

QString ToScrambleAlphabet(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character with a code-page code is kept as it is; '?' needs its own test because
        // ansiCode also answers '?' for characters it lacks.
        if (!c.isSurrogate() && (c == QLatin1Char('?') || ansiCode(c) != '?')) {
            result += c;
            continue;
        }
        // A character outside the code page, or a surrogate pair taken as one character, is
        // written as its UTF-8 bytes, one code-page character per byte: a character of three bytes
        // becomes three characters.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        for (const char byte : QStringView(text).mid(i, length).toUtf8())
            result += ansiChar(static_cast<unsigned char>(byte));
        i += length - 1;
    }
    return result;
}

QString FromScrambleAlphabet(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int lead = ansiCode(text[i]);
        // Lead bytes 0xC2..0xF4 announce one to three continuation bytes, and the check below
        // makes sure that many characters follow.
        const int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
        if (lead <= 0xF4 && continuation > 0 && i + continuation < text.size()) {
            QByteArray bytes(1, char(lead));
            for (int k = 1; k <= continuation; ++k) {
                const int b = ansiCode(text[i + k]);
                // A byte outside 0x80..0xBF ends the sequence early, and the lead character is
                // then copied as it is.
                if (b < 0x80 || b > 0xBF)
                    break;
                bytes += char(b);
            }
            if (bytes.size() == continuation + 1) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString decoded = utf8(bytes);
                // Only a character the code page lacks was written as bytes; "Ã©" stays "Ã©".
                if (!utf8.hasError() && !decoded.isEmpty() && ToScrambleAlphabet(decoded) != decoded) {
                    result += decoded;
                    i += continuation;
                    continue;
                }
            }
        }
        result += text[i];
    }
    return result;
}

namespace {
constexpr char16_t scrambleControlPictures = 0x2400;
}  // namespace

// Code units below 0x20, which a scrambled text can hold, are moved into the block U+2400..U+241F;
// DecodeAccessValue moves that block back.
QString EncodeAccessValue(const QString& scrambled)
{
    QString text = scrambled;
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = QChar(char16_t(scrambleControlPictures + c.unicode()));
    return text;
}

QString DecodeAccessValue(const QString& stored)
{
    QString text = stored;
    // Only U+2400..U+241F are moved back; every other character is kept.
    for (QChar& c : text)
        if (c.unicode() >= scrambleControlPictures && c.unicode() < scrambleControlPictures + 0x20)
            c = QChar(char16_t(c.unicode() - scrambleControlPictures));
    return text;
}
