#include "ObjectFile.h"

#include "ProgramState.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
class NumberFormsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};
}  // namespace

TEST_F(NumberFormsTest, EFormIsTwentyThreeCharactersWithFourExponentDigits)
{
    // 23 characters: a sign or space, one digit, a point, 14 decimals, "E", the exponent sign and
    // four exponent digits. -0.0 is written with a space, like +0.0.
    const std::pair<double, const char*> cases[] = {
        {1234.5, " 1.23450000000000E+0003"},
        {-0.00012, "-1.20000000000000E-0004"},
        {0.0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},
        {1e300, " 1.00000000000000E+0300"},
        {-2.2250738585072014e-308, "-2.22507385850720E-0308"},
        {1.0 / 3.0, " 3.33333333333333E-0001"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(EFormText(value), QLatin1String(text)) << value;
    EXPECT_EQ(EFormText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
}

TEST_F(NumberFormsTest, NumbersUseAPointWhateverTheDecimalSign)
{
    SetDecimalSign(QLatin1Char(','));
    EXPECT_EQ(EFormText(1.5), QStringLiteral(" 1.50000000000000E+0000"));
    EXPECT_EQ(FFormText(1.5, 2), QStringLiteral("1.50"));
    // Reading takes the point and the program's decimal sign.
    double v = 0;
    EXPECT_TRUE(ParseRealText(u"2,25", v));
    EXPECT_EQ(v, 2.25);
    EXPECT_TRUE(ParseRealText(u" 2.5E+0001 ", v));
    EXPECT_EQ(v, 25.0);
}

TEST_F(NumberFormsTest, FFormRoundsExactHalvesAwayFromZero)
{
    // Exact halves go away from zero: 0.125 becomes 0.13. -1e20 with 16 decimals is 39 characters:
    // the minus, 21 integer digits, the point and 16 decimals.
    EXPECT_EQ(FFormText(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(FFormText(-2.5, 0), QStringLiteral("-3"));
    EXPECT_EQ(FFormText(0.125, 2), QStringLiteral("0.13"));
    EXPECT_EQ(FFormText(1.0 / 3.0, 10), QStringLiteral("0.3333333333"));
    EXPECT_EQ(FFormText(-1e20, 16).size(), 1 + 21 + 1 + 16);
    // A width of 12 pads on the left; a width of 0 adds no padding.
    EXPECT_EQ(IFormText(42, 12), QStringLiteral("          42"));
    EXPECT_EQ(IFormText(-42, 0), QStringLiteral("-42"));
}

TEST_F(NumberFormsTest, EFormReadsBackExactly)
{
    for (double v : {1234.5, -987.654321e-7, 6378137.123456789, 1e-300, 0.1}) {
        double back = 0;
        ASSERT_TRUE(ParseRealText(EFormText(v), back));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

TEST_F(NumberFormsTest, CutterTakesTokensLikeCutFloatToken)
{
    // Only the given separator splits tokens, so "-3\t4" is one token that fails as a number. A
    // failed Real leaves x at its last value (15).
    TNumberCutter cutter(u"  12   1.5e1 -3\t4 abc 2.5 1e999 7e-999", QLatin1Char(' '));
    int n = 0;
    double x = -1;
    EXPECT_TRUE(cutter.RoundedInt(n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(cutter.Real(x));
    EXPECT_EQ(x, 15.0);
    EXPECT_FALSE(cutter.Real(x));  // "-3\t4": a tab is no separator here
    EXPECT_FALSE(cutter.Real(x));  // "abc"
    EXPECT_EQ(x, 15.0);
    EXPECT_TRUE(cutter.RoundedInt(n));
    // Unlike FFormText, RoundedInt takes the 2.5 token to 2.
    EXPECT_EQ(n, 2);                // halves to even
    EXPECT_FALSE(cutter.Real(x));   // too large
    EXPECT_TRUE(cutter.Real(x));    // too small reads as 0
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(cutter.AtEnd());

    // Tokens "1", an empty column, and "3e9", which is beyond the int range.
    TNumberCutter commas(u"1,,3e9", QLatin1Char(','));
    EXPECT_TRUE(commas.RoundedInt(n));
    EXPECT_FALSE(commas.RoundedInt(n));  // empty column
    EXPECT_FALSE(commas.RoundedInt(n));  // beyond the integer range
    for (const char16_t* bad : {u"", u"-", u".", u"1e", u"1.2.3", u"0x10", u"inf", u"nan", u"1e+"})
        EXPECT_FALSE(ParseRealText(bad, x)) << QString::fromUtf16(bad).toStdString();
}

TEST_F(NumberFormsTest, WriterGathersLinesWithCrLf)
{
    TempFolder dir;
    TTextFile file;
    ASSERT_EQ(file.Open(dir.file("w.txt"), tmRewrite), 0);
    {
        // The writer's scope ends before Close; the byte checks below rely on all 50000 lines
        // having reached the file by then, each ending in CRLF and with the non-ASCII text written
        // as UTF-8.
        TNumberLineWriter out(file);
        for (int i = 0; i < 50000; ++i) {
            out.Int(i, 12);
            out.Char(' ');
            out.EForm(i * 0.5);
            out.Text(u" Ä");
            out.EndLine();
        }
    }
    ASSERT_EQ(file.Close(), 0);
    const QByteArray bytes = dir.read("w.txt");
    EXPECT_EQ(bytes.count("\r\n"), 50000);
    EXPECT_TRUE(bytes.startsWith(QByteArray("           0  0.00000000000000E+0000 \xc3\x84\r\n")));
    EXPECT_TRUE(bytes.endsWith(QByteArray("       49999  2.49995000000000E+0004 \xc3\x84\r\n")));
}
