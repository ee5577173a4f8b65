/*
 * Exercises the text helpers of StringUnit and KeyText: cutting tokens from data lines, formatting
 * and parsing numbers and dates, keyword lines, path helpers, the keyed scramble and upper-case
 * key matching. SetDecimalSign and SetSystemFormatSettings change module-wide state that later
 * calls read, so the fixture restores both defaults around every test. Most tests run a table of
 * input, expected result and expected leftover line in a loop, with SCOPED_TRACE naming the
 * failing row. In failure cases the output starts at a sentinel such as 42, 99, 7 or "old", which
 * shows whether a failed call leaves it alone or clears it.
 */
#include <gtest/gtest.h>

#include "KeyText.h"
#include "StringUnit.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cstdlib>
#include <limits>

namespace {

// Reads the literal as UTF-8, so the byte escapes in the tables stand for non-ASCII characters
// rather than Latin-1 bytes.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Every test starts and ends with "." as decimal sign and fresh date settings.
class StringUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting here as well as in TearDown means each test starts from the defaults whatever
        // ran before it.
        ResetDecimalSign();
        ResetFormatSettings();
    }
    void TearDown() override
    {
        ResetDecimalSign();
        ResetFormatSettings();
    }
};

// ---- Tokens ----------------------------------------------------------------------------------

TEST_F(StringUnit, CutTokenTakesLengthOrTextBeforeSeparatorAndTrimsTheRest)
{
    // A length of 0 cuts at the separator; a positive length cuts that many characters and ignores
    // the separator.
    struct Case {
        const char* line;
        int length;
        char separator;
        bool ok;
        const char* token;
        const char* rest;
    };
    // Trace of the first row: leading blanks are dropped, the text up to ';' becomes "12 ", and
    // the rest " 34" is trimmed to "34".
    const Case cases[] = {
        {"  12 ; 34", 0, ';', true, "12 ", "34"},      // token keeps its trailing blank
        {"abc", 0, ';', true, "abc", ""},               // no separator: the whole line
        {"a;b;c", 0, ';', true, "a", "b;c"},            // only the first separator
        {"  ;x", 0, ';', false, "", "x"},               // empty token
        {"", 0, ';', false, "", ""},
        {"\t x y \r", 0, ' ', true, "x", "y"},          // tabs and control characters are trimmed
        {"abcdef", 3, ';', true, "abc", "def"},         // fixed length, separator ignored
        {"ab;cd", 3, ';', true, "ab;", "cd"},
        {"  ab   cd ", 2, ';', true, "ab", "cd"},
        {"ab", 5, ';', true, "ab", ""},                 // shorter than the length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The token starts as "old", so the rows that expect "" show it is overwritten even when
        // the call fails.
        QString line = S(c.line), token = QStringLiteral("old");
        // An empty token returns false, but the line is still advanced past the separator, as the
        // "  ;x" row shows.
        EXPECT_EQ(CutToken(line, c.length, token, QLatin1Char(c.separator)), c.ok);
        EXPECT_EQ(token, S(c.token));
        EXPECT_EQ(line, S(c.rest));
    }
}

TEST_F(StringUnit, CutTokenAtCutsAtAWholeSeparatorString)
{
    struct Case {
        const char* line;
        const char* separator;
        bool ok;
        const char* token;
        const char* rest;
    };
    // The separator must match as a whole string, so a lone ':' in "a:b" does not cut.
    const Case cases[] = {
        {" a::b::c", "::", true, "a", "b::c"},
        {"a:b", "::", true, "a:b", ""},       // absent: the whole line
        {"::b", "::", false, "", "b"},
        {"x -> y", "->", true, "x ", "y"},
        {"abc", "", true, "abc", ""},         // an empty separator is never found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QString line = S(c.line), token;
        EXPECT_EQ(CutTokenAt(line, token, S(c.separator)), c.ok);
        EXPECT_EQ(token, S(c.token));
        EXPECT_EQ(line, S(c.rest));
    }
}

TEST_F(StringUnit, CutFloatAndIntTokensLeaveTheRestUntrimmedAndValueUntouchedOnFailure)
{
    struct Case {
        const char* line;
        char separator;
        bool ok;
        double value;
        const char* rest;
    };
    // Unlike CutToken, the rest after a number keeps its leading blank; a token that is not a
    // number returns false, but it is still removed from the line.
    const Case floats[] = {
        {"1.5", ';', true, 1.5, ""},                 // no separator: the whole line
        {"  2.5; rest ", ';', true, 2.5, " rest"},   // the rest keeps its leading blank
        {"-1e3 7", ' ', true, -1000, "7"},
        {"x;3", ';', false, 42, "3"},
        {";3", ';', false, 42, "3"},
    };
    for (const Case& c : floats) {
        SCOPED_TRACE(c.line);
        QString line = S(c.line);
        // The sentinel 42 must survive every failing row.
        double v = 42;
        EXPECT_EQ(CutFloatToken(line, v, QLatin1Char(c.separator)), c.ok);
        EXPECT_DOUBLE_EQ(v, c.value);
        EXPECT_EQ(line, S(c.rest));
    }
    // Integers also accept the $ hexadecimal form ("$1F" is 31), but a decimal point makes the
    // token fail.
    const Case ints[] = {
        {"$1F 7", ' ', true, 31, "7"},
        {"12,3", ',', true, 12, "3"},
        {"12x,3", ',', false, 42, "3"},
        {"1.5,3", ',', false, 42, "3"},
    };
    for (const Case& c : ints) {
        SCOPED_TRACE(c.line);
        QString line = S(c.line);
        int v = 42;
        EXPECT_EQ(CutIntToken(line, v, QLatin1Char(c.separator)), c.ok);
        EXPECT_EQ(v, int(c.value));
        EXPECT_EQ(line, S(c.rest));
    }
}

TEST_F(StringUnit, CutFloatTokenReadsTheDecimalSign)
{
    // With a decimal comma, ';' separates the values: "1,5" reads as 1.5, then "2,25" as 2.25, and
    // the line ends empty.
    SetDecimalSign(QLatin1Char(','));
    QString line = QStringLiteral("1,5;2,25");
    double v = 0;
    ASSERT_TRUE(CutFloatToken(line, v, QLatin1Char(';')));
    EXPECT_DOUBLE_EQ(v, 1.5);
    ASSERT_TRUE(CutFloatToken(line, v, QLatin1Char(';')));
    EXPECT_DOUBLE_EQ(v, 2.25);
    EXPECT_TRUE(line.isEmpty());
}

TEST_F(StringUnit, CutDateTimeTokenReadsDateAndTimeColumnsWithTheSystemSettings)
{
    SetSystemFormatSettings(FormatSettingsOfLocale(QLocale(QLocale::German, QLocale::Germany)));
    const TDateTime expected = EncodeDateTime(QDate(2021, 7, 4), QTime(13, 5, 9));

    // The column is a 'd', the date in dd.MM.yyyy, a 't' and the time in hh:mm:ss, then the
    // separator.
    QString line = QStringLiteral("d04.07.2021t13:05:09 rest");
    TDateTime v = 0;
    ASSERT_TRUE(CutDateTimeToken(line, v, QLatin1Char(' ')));
    EXPECT_DOUBLE_EQ(v, expected);
    EXPECT_EQ(line, QStringLiteral("rest"));

    // The time is characters 13 to 22 of the column, so nothing may follow it there.
    line = QStringLiteral("d04.07.2021t13:05:0912 x");
    // The sentinel 7 shows that a rejected column leaves the value alone.
    v = 7;
    EXPECT_FALSE(CutDateTimeToken(line, v, QLatin1Char(' ')));
    EXPECT_EQ(v, 7);

    // The digits fit the format, but 31 February does not exist, so the column is rejected.
    line = QStringLiteral("d31.02.2021t13:05:09 x");  // no such day
    v = 7;
    EXPECT_FALSE(CutDateTimeToken(line, v, QLatin1Char(' ')));
    EXPECT_EQ(v, 7);
    line.clear();
    // An empty line fails as well.
    EXPECT_FALSE(CutDateTimeToken(line, v, QLatin1Char(' ')));
}

TEST_F(StringUnit, DateTimeColumnsReadBackInEveryLocale)
{
    const TDateTime stamp = EncodeDateTime(QDate(2022, 12, 31), QTime(21, 59, 58));
    // Seven locales, C among them, are made the system settings in turn. The column must read back
    // under each.
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::Hungarian, QLocale::Hungary),
                               QLocale(QLocale::Slovak, QLocale::Slovakia), QLocale(QLocale::Korean, QLocale::SouthKorea),
                               QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        SetSystemFormatSettings(FormatSettingsOfLocale(locale));
        // DateTimeTokenText writes the column in the form CutDateTimeToken expects, whichever
        // settings are in force.
        QString line = DateTimeTokenText(stamp) + QStringLiteral(" rest");
        TDateTime v = 0;
        ASSERT_TRUE(CutDateTimeToken(line, v, QLatin1Char(' '))) << locale.name().toStdString();
        EXPECT_DOUBLE_EQ(v, stamp) << locale.name().toStdString();
        EXPECT_EQ(line, QStringLiteral("rest"));
        // A time zone in brackets leaves no empty brackets behind.
        QString text;
        // DateTimeToText with false follows the system settings passed in, so any time-zone part a
        // locale format carries is checked here.
        DateTimeToText(false, SystemFormatSettings(), text, stamp);
        EXPECT_FALSE(text.contains(QStringLiteral("()"))) << locale.name().toStdString() << " " << text.toStdString();
    }
    // After the loop the German settings of the last locale are still in force, and the column
    // keeps its fixed shape.
    EXPECT_EQ(DateTimeTokenText(stamp), QStringLiteral("d31.12.2022t21:59:58"));
}

// ---- Numbers ---------------------------------------------------------------------------------

TEST_F(StringUnit, FloatToTextFixedAndExponentForms)
{
    struct Case {
        // A width of -1 selects the exponent form. A positive width with decimals of -1 fits the
        // exponent form to that width.
        int width, decimals;
        char sign;
        double value;
        const char* text;
    };
    // Traces: 0.125 is exact in binary, so it is a true half and goes to 0.13. -0.04 at one
    // decimal rounds to 0.0, drops the sign and is padded to six characters. The width-12 exponent
    // form is 1 sign slot + 1 digit + 1 decimal sign + 3 decimals + 'E' + exponent sign + 4 digits
    // = 12. In the 9.999999999999999e9 row the mantissa rounds up to 10, so the exponent moves
    // from 9 to 10.
    const Case cases[] = {
        {6, 2, '.', 1.5, "  1.50"},
        {6, 2, ',', 1.5, "  1,50"},
        {0, 3, '.', -2.0, "-2.000"},
        {0, 0, '.', 1234.0, "1234"},
        {3, 1, '.', 12345.678, "12345.7"},    // longer than the width
        {0, 3, ',', 1e6, "1000000,000"},
        {0, 0, '.', 2.5, "3"},                // exact halves are rounded away from zero
        {0, 0, '.', -2.5, "-3"},
        {0, 2, '.', 0.125, "0.13"},
        {0, 1, '.', 0.25, "0.3"},
        {0, 1, '.', 0.5, "0.5"},
        {0, 1, '.', 0.15, "0.1"},             // the double lies below 0.15
        {0, 8, '.', -1e-12, "0.00000000"},    // rounded to zero: no sign
        {0, 2, '.', -0.0, "0.00"},
        {6, 1, ',', -0.04, "   0,0"},
        {0, 2, '.', -0.005, "-0.01"},
        {0, 0, '.', 1.5625, "2"},
        {-1, 0, '.', 1.5, " 1.50000000000000E+0000"},
        {-1, 3, '.', -1234.5, "-1.23450000000000E+0003"},  // decimals play no part
        {-1, 0, ',', 1.5e-10, " 1,50000000000000E-0010"},
        {-1, 0, '.', 0.0, " 0.00000000000000E+0000"},
        {-1, 0, '.', 1e300, " 1.00000000000000E+0300"},
        {-1, 0, '.', 9.999999999999999e9, " 1.00000000000000E+0010"},  // rounding carries
        {12, -1, '.', 1.5, " 1.500E+0000"},  // exponent form fitted to the width
        {0, 2, '.', std::numeric_limits<double>::infinity(), "Inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The decimal sign is module state, so each row sets its own before formatting.
        SetDecimalSign(QLatin1Char(c.sign));
        QString text;
        FloatToText(c.width, c.decimals, text, c.value);
        EXPECT_EQ(text, S(c.text));
    }
}

TEST_F(StringUnit, ExponentFormIs23CharactersAndReadsBack)
{
    // The values include the largest finite double, the smallest normal one and the smallest
    // subnormal one.
    for (const char sign : {'.', ','}) {
        SetDecimalSign(QLatin1Char(sign));
        for (const double v : {1.0, -1.0, 0.1, 123456.789012345, -6.02214076e23, 1.7976931348623157e308,
                               2.2250738585072014e-308, 4.9406564584124654e-324, -3.14159265358979}) {
            SCOPED_TRACE(v);
            const QString text = FloatToText(-1, 0, v);
            // The length is 1 sign slot + 1 digit + 1 decimal sign + 14 decimals + 'E' + exponent
            // sign + 4 exponent digits = 23, whatever the value.
            EXPECT_EQ(text.size(), 23);
            double back = 0;
            ASSERT_TRUE(TextToFloat(text, back)) << text.toStdString();
            // The tolerance scales with the magnitude, so it allows about the last digit of the 15
            // significant ones written.
            EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
        }
    }
}

TEST_F(StringUnit, TextToFloatAcceptsWholeNumbersOnly)
{
    struct Case {
        char sign;
        const char* text;
        bool ok;
        double value;
    };
    // The whole text, apart from surrounding blanks, must be one number. Inf, NaN and 0x forms are
    // refused. Overflow fails, while underflow gives 0. With ',' in force a point is accepted too,
    // but not both signs in one number.
    const Case cases[] = {
        {'.', "1.5", true, 1.5},
        {'.', "  -2.5e3  ", true, -2500},
        {'.', "+.5", true, 0.5},
        {'.', "1.", true, 1},
        {'.', "1E-2", true, 0.01},
        {'.', "-1.5E+0002", true, -150},
        {'.', "1,5", false, 0},  // the program-wide sign decides: no decimal comma
        {'.', ",5", false, 0},
        {'.', "", false, 0},
        {'.', "   ", false, 0},
        {'.', "abc", false, 0},
        {'.', "1.5x", false, 0},
        {'.', "1.2.3", false, 0},
        {'.', "1e", false, 0},
        {'.', "e5", false, 0},
        {'.', ".", false, 0},
        {'.', "- 1", false, 0},
        {'.', "1 2", false, 0},
        {'.', "inf", false, 0},
        {'.', "nan", false, 0},
        {'.', "0x10", false, 0},
        {'.', "1e999", false, 0},  // beyond the range of a double
        {'.', "-1e-999", true, 0},  // below it: zero
        {',', "1,5", true, 1.5},
        {',', "1.5", true, 1.5},   // a point is read as well
        {',', "-1,5E+2", true, -150},
        {',', " 2,25e-1 ", true, 0.225},
        {',', "1,5,5", false, 0},
        {',', "1,5.5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.sign) + " " + c.text);
        SetDecimalSign(QLatin1Char(c.sign));
        double v = 42;
        EXPECT_EQ(TextToFloat(S(c.text), v), c.ok);
        // A failed parse must not write a partial value.
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 42.0);  // untouched on failure
    }
}

TEST_F(StringUnit, IntToTextAlignsToWidth)
{
    // Short numbers are padded on the left. A width of -1, or a width below the number's length,
    // never cuts digits.
    EXPECT_EQ(IntToText(12, 5), QStringLiteral("   12"));
    EXPECT_EQ(IntToText(-3, -1), QStringLiteral("-3"));
    EXPECT_EQ(IntToText(123456, 2), QStringLiteral("123456"));
    // The most negative int is written in full; it is spelled as an expression because 2147483648
    // does not fit in an int literal.
    EXPECT_EQ(IntToText(-2147483647 - 1, 0), QStringLiteral("-2147483648"));
}

TEST_F(StringUnit, TextToIntReadsDecimalAndDollarHexadecimal)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The $ form reads the full 32-bit pattern, so $FFFFFFFF is -1 and $80000000 is the most
    // negative int. Nine hex digits, or decimals beyond the int range, fail instead of wrapping.
    const Case cases[] = {
        {" 42 ", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"$1F", true, 31},
        {"$ff", true, 255},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},  // the whole 32-bit pattern
        {"$80000000", true, -2147483647 - 1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"$1G", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = 42;
        EXPECT_EQ(TextToInt(S(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 42);
    }
}

TEST_F(StringUnit, TextToCardinalReadsTheUnsignedRange)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // The top of the unsigned range is accepted in both forms. "-0" passes because its value is
    // zero, while "-1" fails.
    const Case cases[] = {
        {"4294967295", true, 4294967295u},
        {"$FFFFFFFF", true, 4294967295u},
        {" 0 ", true, 0},
        {"-0", true, 0},
        {"4294967296", false, 0},
        {"-1", false, 0},
        {"x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t v = 42;
        EXPECT_EQ(TextToCardinal(S(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 42u);
    }
}

TEST_F(StringUnit, CommaToPointReplacesOnlyTheFirstComma)
{
    QString r;
    // Only the first comma changes; the second stays a comma.
    CommaToPoint(QStringLiteral("1,5,6"), r);
    EXPECT_EQ(r, QStringLiteral("1.5,6"));
    CommaToPoint(QStringLiteral("abc"), r);
    EXPECT_EQ(r, QStringLiteral("abc"));
}

// ---- Dates -----------------------------------------------------------------------------------

TEST_F(StringUnit, GermanDateTimeTextsRoundTrip)
{
    struct Case {
        QDate date;
        QTime time;
        const char* text;
    };
    // Day 0 is 30.12.1899, so the last two rows give day 0 itself and negative day numbers.
    const Case cases[] = {
        {QDate(2024, 3, 31), QTime(2, 30, 15), "31.03.2024 02:30:15"},  // inside a daylight-saving gap
        {QDate(1999, 12, 31), QTime(23, 59, 59), "31.12.1999 23:59:59"},
        {QDate(1899, 12, 30), QTime(0, 0), "30.12.1899 00:00:00"},
        {QDate(1850, 6, 1), QTime(6, 0), "01.06.1850 06:00:00"},       // before day 0
    };
    const TFormatSettings other = FormatSettingsOfLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TDateTime v = EncodeDateTime(c.date, c.time);
        QString text;
        DateTimeToText(true, other, text, v);  // the German flag overrides the settings passed
        EXPECT_EQ(text, S(c.text));
        // Reading back with the same flag and settings gives the exact number, including the time
        // that falls in a daylight-saving gap.
        EXPECT_DOUBLE_EQ(TextToDateTime(text, true, other), v);
    }
}

TEST_F(StringUnit, TextToDateTimeReadsADateAloneAndGivesZeroForNoDate)
{
    const TFormatSettings& g = GermanFormatSettings();
    EXPECT_EQ(g.ShortDateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(g.LongTimeFormat, QStringLiteral("hh:mm:ss"));
    // Day 0 is 30.12.1899, so 01.01.1900 is day 2, and noon on 02.01.1900 is day 3.5. Blanks
    // around the text are tolerated.
    EXPECT_DOUBLE_EQ(TextToDateTime(QStringLiteral("01.01.1900"), true, g), 2.0);
    EXPECT_DOUBLE_EQ(TextToDateTime(QStringLiteral(" 2.1.1900 12:00:00 "), true, g), 3.5);
    // Each malformed, impossible or foreign-format text gives 0.0, the number of 30.12.1899 00:00.
    for (const char* bad : {"", "garbage", "32.01.2024", "29.02.2023", "01.01.2024 25:00:00", "01.01.2024 x",
                            "2024-01-01"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TextToDateTime(S(bad), true, g), 0.0);
    }
}

TEST_F(StringUnit, LocaleSettingsKeepWidthAndCenturyAndRoundTrip)
{
    const TFormatSettings us = FormatSettingsOfLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Locale-derived formats keep a four-digit year and the seconds, so written text reads back to
    // the same number.
    EXPECT_TRUE(us.ShortDateFormat.contains(QLatin1String("yyyy")));
    EXPECT_TRUE(us.LongTimeFormat.contains(QLatin1String("ss")));
    EXPECT_FALSE(us.LongTimeFormat.contains(QLatin1Char('t')));  // no time zone

    const TFormatSettings de = FormatSettingsOfLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(de.LongTimeFormat, QStringLiteral("HH:mm:ss"));

    // SystemFormatSettings are the fixture's defaults here, since this test sets none.
    for (const TFormatSettings& s : {us, de, SystemFormatSettings()}) {
        SCOPED_TRACE(s.ShortDateFormat.toStdString() + " " + s.LongTimeFormat.toStdString());
        for (const TDateTime v : {EncodeDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)),
                                  EncodeDateTime(QDate(1960, 11, 30), QTime(18, 59, 1))}) {
            QString text;
            DateTimeToText(false, s, text, v);
            EXPECT_DOUBLE_EQ(TextToDateTime(text, false, s), v) << text.toStdString();
        }
    }
}

TEST_F(StringUnit, DayNumbersFollowTheEpochOf1899)
{
    // 1.1.1970 is 25569 days after day 0. 86400 + 43200 seconds is 1.5 days, so that input gives
    // 25570.5.
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(86400 + 43200), 25570.5);
    // The full unsigned 32-bit range is accepted without going negative.
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(4294967295u), 25569.0 + 4294967295.0 / 86400.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(QDate(1970, 1, 1), QTime(0, 0)), 25569.0);
    // The date part -1 is 29.12.1899, and the quarter day of 06:00 is added away from zero, giving
    // -1.25 rather than -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);

    QDate d;
    QTime t;
    ASSERT_TRUE(DecodeDateTime(-1.25, d, t));
    EXPECT_EQ(d, QDate(1899, 12, 29));
    EXPECT_EQ(t, QTime(6, 0));
    ASSERT_TRUE(DecodeDateTime(UnixTimeToDateTime(1700000000), d, t));
    // 1700000000 seconds is 19675 whole days plus 80000 seconds, that is 22:13:20 on 14.11.2023.
    EXPECT_EQ(d, QDate(2023, 11, 14));
    EXPECT_EQ(t, QTime(22, 13, 20));
    // NaN and numbers far outside the date range cannot be decoded.
    EXPECT_FALSE(DecodeDateTime(std::nan(""), d, t));
    EXPECT_FALSE(DecodeDateTime(1e300, d, t));
    QString text = QStringLiteral("old");
    DateTimeToText(true, GermanFormatSettings(), text, std::nan(""));
    // For NaN the output is cleared rather than left as "old".
    EXPECT_TRUE(text.isEmpty());
}

// ---- Keyword lines ---------------------------------------------------------------------------

TEST_F(StringUnit, ReadKeyMatchesTheWholeKeyWithoutCaseAndTrimming)
{
    // Selects which of the three keyword readers a row uses.
    enum Kind { Str, Int, Flt };
    struct Case {
        Kind kind;
        char sign;  // decimal sign in force
        char separator;
        const char* line;
        const char* key;
        bool ok;
        const char* value;  // expected value as text; "keep" for untouched
        const char* lineAfter;
    };
    // Rules the rows trace. The key must match the text before the first separator whole and
    // untrimmed, with case ignored. On a match the line becomes the text after that separator.
    // With no separator, both the line and the value stay as they were. With another key, the line
    // stays but the value is cleared. A number may have leading blanks but nothing after it, and
    // it always uses '.', whatever sign is in force. Strings are returned trimmed.
    const Case cases[] = {
        {Int, '.', '=', "TYPE=3", "Type", true, "3", "3"},
        {Int, '.', '=', "Type= 3", "Type", true, "3", " 3"},      // leading blanks allowed
        {Int, '.', '=', "Type=3x", "Type", false, "0", "3x"},     // key cut off, value cleared
        {Int, '.', '=', "Type=3 ", "Type", false, "0", "3 "},     // trailing blanks are an error
        {Int, '.', '=', "Type=$1F", "Type", true, "31", "$1F"},
        {Int, '.', '=', "Type=", "Type", false, "0", ""},
        {Int, '.', '=', "Model=3", "Type", false, "0", "Model=3"},  // another key: line untouched
        {Int, '.', '=', "Type =3", "Type", false, "0", "Type =3"},  // the key is not trimmed
        {Int, '.', '=', " Type=3", "Type", false, "0", " Type=3"},
        {Int, '.', '=', "Type 3", "Type", false, "keep", "Type 3"},  // no separator at all
        {Flt, '.', '=', "CK=-12.5", "ck", true, "-12.5", "-12.5"},
        {Flt, ',', '=', "CK=1.5", "CK", true, "1.5", "1.5"},      // always a point in files
        {Flt, ',', '=', "CK=1,5", "CK", false, "0", "1,5"},
        {Flt, '.', '=', "CK=1,5", "CK", false, "0", "1,5"},
        {Flt, '.', '=', "CK=1e-3 ", "CK", false, "0", "1e-3 "},
        {Flt, '.', '=', "ck = 5", "CK", false, "0", "ck = 5"},
        {Flt, '.', '=', "CK", "CK", false, "keep", "CK"},
        {Str, '.', '=', "Name=  Foo Bar  ", "NAME", true, "Foo Bar", "  Foo Bar  "},
        {Str, '.', '=', "Name=", "Name", true, "", ""},
        {Str, '.', '=', "A=b=c", "a", true, "b=c", "b=c"},         // only the first separator
        {Str, '.', '=', "Other=x", "Name", false, "", "Other=x"},
        {Str, '.', '=', "NoSeparator", "Name", false, "keep", "NoSeparator"},
        {Str, '.', ' ', "Pt 12 3", "PT", true, "12 3", "12 3"},    // object files: a blank separates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetDecimalSign(QLatin1Char(c.sign));
        const QChar sep = QLatin1Char(c.separator);
        // "keep" marks rows where the sentinel (99 or "keep") must survive, instead of an expected
        // value.
        const bool keep = QByteArray(c.value) == "keep";
        QString line = S(c.line);
        bool ok = false;
        switch (c.kind) {
        case Str: {
            QString v = QStringLiteral("keep");
            ok = ReadKeyString(sep, line, S(c.key), v);
            EXPECT_EQ(v, S(c.value));
            break;
        }
        case Int: {
            int v = 99;
            ok = ReadKeyInt(sep, line, S(c.key), v);
            EXPECT_EQ(v, keep ? 99 : S(c.value).toInt());
            break;
        }
        case Flt: {
            double v = 99;
            ok = ReadKeyFloat(sep, line, S(c.key), v);
            EXPECT_DOUBLE_EQ(v, keep ? 99 : S(c.value).toDouble());
            break;
        }
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(line, S(c.lineAfter));
    }
}

// ---- Paths and captions ----------------------------------------------------------------------

TEST_F(StringUnit, PathHelpers)
{
    struct Ext {
        const char* file;
        const char* ext;
        bool force;
        const char* result;
    };
    // With force the extension is replaced; without it one is added only when the name has none.
    // Only the name after the last '/' or '\' is searched for a dot.
    const Ext exts[] = {
        {"a.txt", ".cam", true, "a.cam"},
        {"a.txt", ".cam", false, "a.txt"},
        {"a", ".cam", false, "a.cam"},
        {"a", ".cam", true, "a.cam"},
        {"a.b.c", ".d", true, "a.b.d"},
        {"dir.d/file", ".x", false, "dir.d/file.x"},          // a dot in the folder is no extension
        {"C:\\dir.d\\file", ".x", false, "C:\\dir.d\\file.x"},
        {"", ".x", false, ".x"},
    };
    for (const Ext& c : exts) {
        SCOPED_TRACE(c.file);
        QString r;
        ForceExtension(S(c.file), S(c.ext), c.force, r);
        EXPECT_EQ(r, S(c.result));
    }

    struct Join {
        const char* file;
        const char* folder;
        const char* result;
    };
    // JoinPath keeps only the file name, split at either kind of delimiter, and puts it into the
    // folder. An empty folder returns the file unchanged.
    const Join joins[] = {
        {"img.jpg", "/data", "/data/img.jpg"},
        {"/x/y/img.jpg", "/data/", "/data/img.jpg"},
        {"C:\\old\\img.jpg", "/data", "/data/img.jpg"},  // names from projects made elsewhere
        {"", "/data", ""},
        {"/x/img.jpg", "", "/x/img.jpg"},
    };
    for (const Join& c : joins) {
        SCOPED_TRACE(c.file);
        QString r;
        JoinPath(S(c.file), S(c.folder), r);
        EXPECT_EQ(r, S(c.result));
    }

    QString r;
    // An empty path stays empty rather than becoming a lone delimiter.
    AddPathDelimiter(QString(), r);
    EXPECT_EQ(r, QString());
    AddPathDelimiter(QStringLiteral("/a"), r);
    EXPECT_EQ(r, QStringLiteral("/a/"));
    AddPathDelimiter(QStringLiteral("/a/"), r);
    EXPECT_EQ(r, QStringLiteral("/a/"));
    // A trailing backslash already counts as a delimiter, so nothing is added.
    AddPathDelimiter(QStringLiteral("C:\\a\\"), r);
    EXPECT_EQ(r, QStringLiteral("C:\\a\\"));

    // Each '&' is dropped, so "&&" leaves the blanks on both sides of it, which gives two blanks
    // in a row.
    RemoveAmpersands(QStringLiteral("&File && &Open"), r);
    EXPECT_EQ(r, QStringLiteral("File  Open"));
}

// ---- Keyed text scramble ---------------------------------------------------------------------

TEST_F(StringUnit, ScrambleInterleavesFillerAndShiftedCodes)
{
    QString s;
    // A text of n characters becomes 2n + 1: "abc" gives 7 characters. Filler sits at indexes 0,
    // 2, 4 and 6, and the payload at 1, 3 and 5.
    ScrambleText(QStringLiteral("abc"), QStringLiteral("XY"), s);
    ASSERT_EQ(s.size(), 7);
    for (qsizetype i = 0; i < s.size(); i += 2) {  // filler at the odd (1-based) positions
        EXPECT_GE(s[i].unicode(), 33);
        EXPECT_LE(s[i].unicode(), 122);
    }
    // A keyed payload character is the text code plus the key code, modulo 256.
    EXPECT_EQ(s[1].unicode(), ('a' + 'X') % 256);
    EXPECT_EQ(s[3], QLatin1Char('b'));  // every L-th character gets no key
    // With a two-character key, the third character is shifted by 'X' again after the unkeyed
    // second one.
    EXPECT_EQ(s[5].unicode(), ('c' + 'X') % 256);

    // Codes wrap at 256; "ÿ" is 255 in the 8-bit set.
    ScrambleText(QStringLiteral("zz"), S("\xc3\xbf" "A"), s);
    EXPECT_EQ(s[1].unicode(), ('z' + 255) % 256);

    QString back;
    UnscrambleText(s, S("\xc3\xbf" "A"), back);
    EXPECT_EQ(back, QStringLiteral("zz"));
}

TEST_F(StringUnit, ScrambleRoundTripsAndUsesFreshFiller)
{
    const QString key = QStringLiteral("Kx7#pQ!r2Lm9$Tz");  // 15 characters, as the identity key
    const QString texts[] = {S("M\xc3\xbcller!x#Anna!x#0815"), S("\xe2\x82\xac" "uro \xc5\xa0\xc5\xa1"),
                             QStringLiteral("a"), S("31.12.1999 23:59:59"), QString(40, QLatin1Char('~'))};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        QString s1, s2, back;
        ScrambleText(t, key, s1);
        ScrambleText(t, key, s2);
        // Holds for every text in the list: one filler before each payload character and one at
        // the end.
        EXPECT_EQ(s1.size(), 2 * t.size() + 1);
        UnscrambleText(s1, key, back);
        EXPECT_EQ(back, t);
        UnscrambleText(s2, key, back);
        EXPECT_EQ(back, t);
        if (t.size() > 3) {
            // Filler comes from a random source, so two scrambles of the same longer text differ.
            // Texts of three or fewer characters are skipped, since their filler may repeat by
            // chance.
            EXPECT_NE(s1, s2);  // new filler every time
        }
    }
    // A character without an 8-bit code is stored as "?".
    QString s, back;
    ScrambleText(S("\xc5\x81" "a"), key, s);
    UnscrambleText(s, key, back);
    EXPECT_EQ(back, QStringLiteral("?a"));
}

// Names of any script pass the scramble as UTF-8 bytes of the code page's characters and come back
// whole; text of the code page's own characters, mojibake-like pairs included, is left alone.
TEST_F(StringUnit, ScrambleAlphabetCarriesEveryScriptAndLeavesTheCodePageAlone)
{
    const QString key = QStringLiteral("Kx7#pQ!r2Lm9$Tz");
    const QString texts[] = {QStringLiteral("张伟"), QStringLiteral("Übung Ж 🙂.tvj"), QStringLiteral("a?b"),
                             QStringLiteral("Ã©"), QStringLiteral("Müller €"), QString()};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        // Converts the text into the code page's characters so that the scramble can carry it.
        // FromScrambleAlphabet must restore the original exactly, the empty string included.
        const QString alphabet = ToScrambleAlphabet(t);
        QString scrambled, back;
        ScrambleText(alphabet, key, scrambled);
        UnscrambleText(scrambled, key, back);
        EXPECT_EQ(back, alphabet);
        EXPECT_EQ(FromScrambleAlphabet(back), t);
    }
    // Text already made of code-page characters passes unchanged.
    EXPECT_EQ(ToScrambleAlphabet(QStringLiteral("Müller €")), QStringLiteral("Müller €"));
    // Different characters outside the code page must not collapse to the same replacement.
    EXPECT_NE(ToScrambleAlphabet(QStringLiteral("张")), ToScrambleAlphabet(QStringLiteral("李")));
}

TEST_F(StringUnit, UnscrambleCopesWithEmptyOddAndTamperedTexts)
{
    QString r = QStringLiteral("old");
    // An empty text or an empty key gives an empty result and clears the old content.
    ScrambleText(QString(), QStringLiteral("k"), r);
    EXPECT_TRUE(r.isEmpty());
    ScrambleText(QStringLiteral("abc"), QString(), r);
    EXPECT_TRUE(r.isEmpty());

    // The payload count is the length divided by two, rounded down: 7 gives 3, here blanks because
    // there is no key. 6 also gives 3, 8 gives 4 and 1 gives 0.
    UnscrambleText(QStringLiteral("1234567"), QString(), r);
    EXPECT_EQ(r, QStringLiteral("   "));  // no key: blanks
    UnscrambleText(QString(), QStringLiteral("k"), r);
    EXPECT_TRUE(r.isEmpty());
    UnscrambleText(QStringLiteral("x"), QStringLiteral("k"), r);
    EXPECT_TRUE(r.isEmpty());

    const QString key = QStringLiteral("secret");
    QString s;
    ScrambleText(QStringLiteral("abc"), key, s);
    UnscrambleText(s.left(6), key, r);  // a character lost at the end: still three
    EXPECT_EQ(r, QStringLiteral("abc"));
    UnscrambleText(s + QLatin1Char('Z'), key, r);  // one more pair of which only the filler exists
    EXPECT_EQ(r.size(), 4);
    EXPECT_EQ(r.left(3), QStringLiteral("abc"));

    QString filler = s;
    // Only filler positions are altered, so the recovered text must not change.
    filler[0] = QLatin1Char('!');
    filler[6] = QChar(0x2603);  // even a character outside the 8-bit set
    UnscrambleText(filler, key, r);
    EXPECT_EQ(r, QStringLiteral("abc"));  // the filler is ignored

    QString payload = s;
    // The payload at index 3 rises by one, and unscrambling subtracts the same key as before, so
    // 'b' comes back as 'c' and nothing else moves.
    payload[3] = QChar(char16_t(payload[3].unicode() + 1));
    UnscrambleText(payload, key, r);
    EXPECT_EQ(r, QStringLiteral("acc"));  // exactly the tampered character changes

    // A wrong key recovers different text instead of failing.
    UnscrambleText(s, QStringLiteral("other"), r);
    EXPECT_NE(r, QStringLiteral("abc"));
}

TEST_F(StringUnit, ScrambleLeavesTheProgramRandomSequenceAlone)
{
    // Reseeding with 7 and comparing the sequence around a scramble shows that the scramble takes
    // no values from std::rand.
    std::srand(7);
    const int expected[3] = {std::rand(), std::rand(), std::rand()};
    std::srand(7);
    QString s;
    const int first = std::rand();
    ScrambleText(QStringLiteral("identity"), QStringLiteral("key"), s);
    EXPECT_EQ(first, expected[0]);
    EXPECT_EQ(std::rand(), expected[1]);
    EXPECT_EQ(std::rand(), expected[2]);
}

TEST_F(StringUnit, DecimalSignIsModuleStateWithReset)
{
    EXPECT_EQ(DecimalSign(), QLatin1Char('.'));
    SetDecimalSign(QLatin1Char(','));
    // The three-argument FloatToText returns the text and follows the sign in force.
    EXPECT_EQ(FloatToText(0, 1, 2.5), QStringLiteral("2,5"));
    ResetDecimalSign();
    EXPECT_EQ(DecimalSign(), QLatin1Char('.'));
    EXPECT_EQ(FloatToText(0, 1, 2.5), QStringLiteral("2.5"));
}

}  // namespace

// The quick ASCII way gives what QString::toUpper gives, also where upper-casing changes the length
// or maps a letter outside ASCII onto one inside.
TEST(KeyText, UpperKeysAgreeWithQStringToUpper)
{
    // The byte-escaped entries are pairs whose lengths differ before upper-casing, or that hold
    // letters outside ASCII whose upper case is inside it.
    const char* texts[] = {"", "ImageNumber", "IMAGENUMBER", "imagenumber", "Optic_Kell_Factor 2", "[x]{z}@`~",
                           "Stra\xc3\x9f" "e", "STRASSE", "Acc\xc4\xb1ssTime", "ACCISSTIME", "\xc3\xa4rger", "\xc3\x84RGER"};
    for (const char* a : texts) {
        const QString text = S(a);
        EXPECT_EQ(UpperKey(text), text.toUpper()) << a;
        for (const char* b : texts)
            EXPECT_EQ(SameUpperKey(text, S(b)), text.toUpper() == S(b).toUpper()) << a << " / " << b;
    }
    EXPECT_TRUE(SameUpperKey(S("Stra\xc3\x9f" "e"), S("strasse")));
    // A key that is a prefix of another does not match it.
    EXPECT_FALSE(SameUpperKey(S("ImageNumbe"), S("ImageNumber")));
}

TEST_F(StringUnit, SymbolFontTextShowsTheGreekLettersOfTheFont)
{
    // Only the lower-case w, j and k change here. 'D', 'X', digits and the empty text pass
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"w", "\u03c9"}, {"j", "\u03c6"}, {"k", "\u03ba"}, {"Dw", "D\u03c9"}, {"X0", "X0"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SymbolFontText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}
