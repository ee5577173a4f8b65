/*
 * Checks unit conversion and text formatting. FormatValueUnit turns a value in base units into a
 * text in a chosen unit of a family, and the Parse...Unit functions read such texts back,
 * including feet-and-inches and degree-minute-second forms. Factors, names and indices come from
 * tables reached through GetUnitFactor, UnitName, FindUnitIndex and UnitCount. The decimal sign is
 * global state set by SetDecimalSign, so the fixture resets it before and after each test to keep
 * a comma from reaching the next one. SignificantDecimals, RoundToLeadingDigit and FormatRatio are
 * covered at the end.
 */
#include <gtest/gtest.h>

#include "StringUnit.h"
#include "Units.h"

#include <cmath>
#include <numbers>

namespace {

// Radians per degree; the functions take and return angles in radians.
constexpr double deg = std::numbers::pi / 180.0;

QString Utf8(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class Units : public ::testing::Test {
protected:
    void SetUp() override { ResetDecimalSign(); }
    void TearDown() override { ResetDecimalSign(); }
};

TEST_F(Units, FormatValueUnitConvertsFromBaseUnits)
{
    struct Case {
        double value;
        int family, unit, width, decimals;
        bool showUnit;
        const char* text;
    };
    // The value is divided by the unit's factor: 1500 / 1000 gives 1.500 m, 2000 / (1/3.6) gives
    // 7200.0 kJ, and π / (π/200) gives 200.0 gon. The width pads on the left, as the eight places
    // around 0.0015 show. 0.1 rad as mm/m is tan(0.1)·1000 ≈ 100.3, and the data size and
    // frequency rows show no decimals.
    const Case cases[] = {
        {1500, 1, 2, 0, 3, true, "1.500 m"},
        {1500, 1, 3, 0, 2, false, "0.00"},
        {1500, 1, 3, 8, 4, true, "  0.0015 km"},
        {25.4, 1, 4, 0, 1, true, "1.0 \""},
        {2.5, 1, 0, 0, 0, true, "2500 \xc2\xb5m"},
        {12.5, 1, 8, 0, 2, true, "12.50 px"},               // no pixel size here: factor 1
        {2.5e6, 2, 2, 0, 1, true, "2.5 m\xc2\xb2"},
        {2.5e6, 2, 6, 0, 0, true, "2500000 "},              // a unit without a name
        {1500, 3, 1, 0, 1, true, "1.5 kW"},
        {2000, 5, 3, 0, 1, true, "7200.0 kJ"},
        {1500, 6, 1, 0, 1, false, "1.5"},
        {0.25, 8, 1, 0, 0, true, "25 %"},
        {5400, 9, 1, 0, 0, true, "90 min"},
        {std::numbers::pi, 7, 1, 0, 2, true, "180.00 \xc2\xb0"},
        {std::numbers::pi, 7, 2, 7, 1, true, "  200.0 gon"},
        {0.1, 7, 4, 0, 1, true, "100.3 mm/m"},
        {0.1, 7, 4, 9, 1, false, "100.3"},                  // the slope ignores the width
        {1600, 11, 1, 0, 3, true, "2 KB"},                  // data size: always 0 decimals
        {2.5e9, 13, 3, 0, 2, true, "3 GHz"},
        {10, 14, 1, 0, 2, true, "36 km/h"},
        {1.5, 0, 2, 6, 2, true, "  1.50"},                  // plain number: never a unit
        {1.5, 10, 0, 0, 2, true, ""},
        {1.5, 15, 0, 0, 2, true, ""},
        {1.5, 1, 99, 0, 1, true, "1.5 "},                   // unknown unit: factor 1, no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatValueUnit(c.value, UnitFamily(c.family), c.unit, c.width, c.decimals, c.showUnit), Utf8(c.text));
    }
}

TEST_F(Units, FeetWithUnitShownGiveFeetAndInches)
{
    // 5.5 ft splits into 5 whole feet and 0.5·12 = 6 inches, with the decimals going to the
    // inches; a negative length signs both parts, and with the unit hidden the text is plain
    // decimal feet.
    EXPECT_EQ(FormatValueUnit(5.5 * 304.8, 1, 5, 0, 2, true), Utf8("5ft 6.00\""));
    EXPECT_EQ(FormatValueUnit(-5.5 * 304.8, 1, 5, 0, 2, true), Utf8("-5ft -6.00\""));
    EXPECT_EQ(FormatValueUnit(0.5 * 304.8, 1, 5, 0, 1, true), Utf8("0ft 6.0\""));
    EXPECT_EQ(FormatValueUnit(5.5 * 304.8, 1, 5, 0, 2, false), Utf8("5.50"));
}

TEST_F(Units, FeetAndInchesTextsReadBack)
{
    // What the editors show in feet must read back to the same length when the dialog is confirmed.
    for (const double feet : {5.5, -5.5, 0.5, -0.5, 1.0, 12.25, -100.75}) {
        SCOPED_TRACE(feet);
        // The base value is feet·304.8, and both the length parser and the generic parser must
        // recover it.
        const QString text = FormatValueUnit(feet * 304.8, 1, 5, 0, 2, true);
        double back = 0;
        ASSERT_TRUE(ParseLengthUnit(text, 1, back)) << text.toStdString();
        EXPECT_NEAR(back, feet * 304.8, 1e-9);
        ASSERT_TRUE(ParseValueUnit(text, 1, 1, back));
        EXPECT_NEAR(back, feet * 304.8, 1e-9);
    }

    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"5ft 6\"", 5 * 304.8 + 6 * 25.4},
        {"5 ft", 5 * 304.8},
        {"5ft abc", 5 * 304.8},              // a rest that is no inches part is dropped as before
        {"5ft 6", 5 * 304.8},                // inches only with their mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 0;
        ASSERT_TRUE(ParseLengthUnit(Utf8(c.text), 1, v));
        EXPECT_NEAR(v, c.value, 1e-9);
    }

    SetDecimalSign(QLatin1Char(','));
    // The round trip must also hold when the inches are written with a comma.
    const QString comma = FormatValueUnit(5.5 * 304.8, 1, 5, 0, 2, true);
    double v = 0;
    ASSERT_TRUE(ParseLengthUnit(comma, 1, v)) << comma.toStdString();
    EXPECT_NEAR(v, 5.5 * 304.8, 1e-9);
}

TEST_F(Units, DegreesMinutesSecondsAreTruncatedAndSignedOnce)
{
    struct Case {
        double degrees;
        const char* text;
    };
    // Each part is truncated: 0.5 rad is 28.6479°, 0.6479·60 = 38.87 gives 38', and 0.87·60 ≈ 52.2
    // gives 52". A tiny negative whose parts are all zero shows no sign.
    const Case cases[] = {
        {0.5 / deg, "28\xc2\xb0 38' 52\""},   // 0.5 rad
        {30, "30\xc2\xb0 0' 0\""},             // not 29° 59' 59" from rounding noise
        {12.51, "12\xc2\xb0 30' 36\""},
        {-12.5, "-12\xc2\xb0 30' 0\""},
        {-0.5, "-0\xc2\xb0 30' 0\""},          // the sign survives a zero degree part
        {-1e-12, "0\xc2\xb0 0' 0\""},
        {359.9999, "359\xc2\xb0 59' 59\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Width, decimals and the unit flag play no part.
        EXPECT_EQ(FormatValueUnit(c.degrees * deg, 7, 3, 12, 4, false), Utf8(c.text));
    }
}

TEST_F(Units, EveryDmsTextWrittenReadsBack)
{
    // The step 7.3291 gives fractional degrees over two full turns; truncation may lose up to a
    // second, and the parsed sign must match.
    for (double d = -360; d <= 360; d += 7.3291) {
        SCOPED_TRACE(d);
        const QString text = FormatValueUnit(d * deg, 7, 3, 0, 0, true);
        double back = 99;
        ASSERT_TRUE(ParseAngleUnit(text, 3, back)) << text.toStdString();
        EXPECT_NEAR(back / deg, d, 1.0 / 3600.0);  // within the truncated second
        EXPECT_EQ(back < 0, d < 0);
    }
}

TEST_F(Units, UnitFactorsAndNames)
{
    // The third argument serves the pixel units: it is used when positive, replaced by 1 at zero
    // or below, and squared in family 2 (0.01² = 1e-4), while family 2 unit 2 ignores it and gives
    // 1e6.
    EXPECT_DOUBLE_EQ(GetUnitFactor(1, 8, 0.0065), 0.0065);
    EXPECT_DOUBLE_EQ(GetUnitFactor(1, 8, 0), 1);
    EXPECT_DOUBLE_EQ(GetUnitFactor(1, 8, -1), 1);
    EXPECT_DOUBLE_EQ(GetUnitFactor(2, 2, 0.5), 1e6);
    EXPECT_DOUBLE_EQ(GetUnitFactor(2, 8, 0.01), 1e-4);
    EXPECT_DOUBLE_EQ(GetUnitFactor(1, 4, 0), 25.4);
    EXPECT_DOUBLE_EQ(GetUnitFactor(5, 3, 0), 1 / 3.6);
    EXPECT_DOUBLE_EQ(GetUnitFactor(7, 2, 0), std::numbers::pi / 200);
    EXPECT_DOUBLE_EQ(GetUnitFactor(9, 4, 0), 365.0 * 86400);
    // 2^40.
    EXPECT_DOUBLE_EQ(GetUnitFactor(11, 4, 0), 1099511627776.0);
    EXPECT_DOUBLE_EQ(GetUnitFactor(12, 1, 0), 1 / 25.4);
    // Family 0, 10 and 15, and 200 beyond any family, all give the factor 1.
    for (const int family : {0, 10, 15, 200})
        EXPECT_DOUBLE_EQ(GetUnitFactor(UnitFamily(family), 1, 5), 1);

    struct Find {
        const char* name;
        int family, index;
    };
    // Matching ignores case, as "MM" and "PX" show; -1 means no name matched.
    const Find finds[] = {
        {"MM", 1, 1}, {"", 1, 6}, {"", 2, 7}, {"M\xc2\xb2", 2, 2}, {"DMS", 7, 3}, {"\xc2\xb0", 7, 1},
        {"PX", 8, 2}, {"", 8, 0}, {"W", 3, -1}, {"s", 9, -1}, {"yard", 1, -1},
    };
    for (const Find& f : finds) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(FindUnitIndex(Utf8(f.name), UnitFamily(f.family)), f.index);
    }

    // Family 1 has nine units and family 0 none; UnitName(3, 3) gives an empty name.
    EXPECT_EQ(UnitCount(1), 9);
    EXPECT_EQ(UnitCount(0), 0);
    EXPECT_EQ(UnitName(12, 0), QStringLiteral("Lp/mm"));
    EXPECT_EQ(UnitName(8, 4), QStringLiteral("kWh/kWp"));
    EXPECT_EQ(UnitName(3, 3), QString());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(LengthUnitNames[size_t(i)], UnitName(1, i));
    // One default decimal count per unit of family 1, in the same order as the names.
    EXPECT_EQ(LengthUnitDecimals, (std::array<int, 9>{1, 4, 3, 0, 1, 0, 0, 0, 2}));

    // The position is 1-based ("KM" starts at 3 in "5 km"), and 0 means absent or an empty search
    // text.
    EXPECT_EQ(PosIgnoreCase(QStringLiteral("KM"), QStringLiteral("5 km")), 3);
    EXPECT_EQ(PosIgnoreCase(QStringLiteral("x"), QStringLiteral("5 km")), 0);
    EXPECT_EQ(PosIgnoreCase(QString(), QStringLiteral("5 km")), 0);
}

TEST_F(Units, FamilyParsersTakeTheLongestUnitNameAndDropWhatFollows)
{
    struct Case {
        int family;
        const char* text;
        int defaultUnit;
        bool ok;
        double value;
    };
    // The longest matching name wins, so "5 mm" reads mm rather than m; with no name the default
    // unit applies, 5·1000 = 5000. Scaling must stay finite: 1e303·1e6 passes the largest double,
    // while 1e302·1e6 = 1e308 still fits. A refused text leaves v at -1.
    const Case cases[] = {
        {1, "5 km", 1, true, 5e6},
        {1, "5 mm", 2, true, 5},
        {1, "5", 2, true, 5000},              // the default unit
        {1, "5 xyz", 1, false, 0},
        {1, "5 mm abc", 2, true, 5},           // all from the unit name on is dropped
        {1, "5 \xc2\xb5m", 1, true, 0.005},
        {1, "2\"", 1, true, 50.8},
        {1, "3 FT", 1, true, 914.4},
        {1, "12 px", 1, true, 12},
        {1, "km", 1, false, 0},
        {1, "", 1, false, 0},
        {2, "2.5 m\xc2\xb2", 1, true, 2.5e6},
        {2, "1 mm\xc2\xb2", 2, true, 1},
        {2, "3", 2, true, 3e6},
        {3, "1.5 MW", 0, true, 1.5e6},
        {4, "2 kWp", 0, true, 2000},
        {6, "2 kg", 0, true, 2000},
        {6, "1 lb", 0, true, 453.592292},
        {8, "100%", 0, true, 1},
        {8, "4 px", 1, true, 4},
        {8, "7", 1, true, 0.07},
        {9, "2 h", 0, true, 7200},
        {9, "90 min", 0, true, 5400},
        {9, "1 a", 0, true, 365.0 * 86400},
        {12, "300 dpi", 0, true, 300 / 25.4},
        {14, "36 km/h", 0, true, 10},
        {14, "1 mph", 0, true, 0.44704},
        {0, "2.5", 3, true, 2.5},
        {0, "2.5 m", 3, false, 0},
        {10, "1", 0, false, 0},
        // Finite numbers that overflow once their unit is applied are refused, not read as infinity.
        {1, "1e303 km", 1, false, 0},
        {1, "1e306", 3, false, 0},
        {1, "-1e303 km", 1, false, 0},
        {2, "1e300 km\xc2\xb2", 1, false, 0},
        {9, "1e306 a", 0, false, 0},
        {1, "1e302 km", 1, true, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(ParseValueUnit(Utf8(c.text), UnitFamily(c.family), c.defaultUnit, v), c.ok);
        if (c.ok) {
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12);
        } else {
            EXPECT_EQ(v, -1);
        }
    }

    // The named parsers read the same tables.
    double v = 0;
    ASSERT_TRUE(ParseLengthUnit(QStringLiteral("5 km"), 1, v));
    EXPECT_DOUBLE_EQ(v, 5e6);
    ASSERT_TRUE(ParsePowerUnit(QStringLiteral("2 kW"), 0, v));
    EXPECT_DOUBLE_EQ(v, 2000);
    ASSERT_TRUE(ParsePeakPowerUnit(QStringLiteral("2 MWp"), 0, v));
    EXPECT_DOUBLE_EQ(v, 2e6);
    ASSERT_TRUE(ParseMassUnit(QStringLiteral("3 t"), 0, v));
    EXPECT_DOUBLE_EQ(v, 3e6);
    ASSERT_TRUE(ParseRatioUnit(QStringLiteral("50 %"), 0, v));
    EXPECT_DOUBLE_EQ(v, 0.5);
    ASSERT_TRUE(ParseTimeUnit(QStringLiteral("1 d"), 0, v));
    EXPECT_DOUBLE_EQ(v, 86400);
    ASSERT_TRUE(ParseResolutionUnit(QStringLiteral("40 Lp/mm"), 1, v));
    EXPECT_DOUBLE_EQ(v, 40);
    ASSERT_TRUE(ParseSpeedUnit(QStringLiteral("5 m/s"), 1, v));
    EXPECT_DOUBLE_EQ(v, 5);
}

TEST_F(Units, ParsersReadTheDecimalSign)
{
    // Once a comma is set, parsing and formatting both use it; the fixture restores the default
    // afterwards.
    SetDecimalSign(QLatin1Char(','));
    double v = 0;
    ASSERT_TRUE(ParseLengthUnit(QStringLiteral("1,5 m"), 1, v));
    EXPECT_DOUBLE_EQ(v, 1500);
    EXPECT_EQ(FormatValueUnit(1500, 1, 2, 0, 3, true), QStringLiteral("1,500 m"));
}

TEST_F(Units, AngleParserReadsNamesSlopesAndDegreeTexts)
{
    struct Case {
        const char* text;
        int defaultUnit;
        bool ok;
        double degrees;
    };
    // A leading sign applies to the whole angle; minutes must lie from 0 to 59, and degrees must
    // be whole and at most 360 when minutes follow. A plain number takes the default unit: 0 reads
    // degrees, 1 radians, 3 decimal degrees. For failing texts v is not checked.
    const Case cases[] = {
        {"12\xc2\xb0 30' 36\"", 0, true, 12.51},
        {"-12\xc2\xb0 30'", 0, true, -12.5},        // the sign applies to the whole angle
        {"-0\xc2\xb0 30' 0\"", 0, true, -0.5},
        {"28\xc2\xb0 38' 52\"", 0, true, 28 + 38 / 60.0 + 52 / 3600.0},
        {"30'", 0, true, 0.5},                       // minutes alone
        {"12\xc2\xb0 60'", 0, false, 12},            // minutes above 59
        {"400\xc2\xb0 0'", 0, false, 0},             // degrees above 360
        {"12.5\xc2\xb0 30'", 0, false, 0},           // degrees must be whole
        {"12\xc2\xb0 -30'", 0, false, 12},
        {"12.5\xc2\xb0", 0, true, 12.5},             // the name is cut off; a plain number is left
        {"12.5 \xc2\xb0", 0, true, 12.5},
        {"1 rad", 1, true, 1 / deg},
        {"100 gon", 0, true, 90},
        {"45 DMS", 0, true, 45},
        {"45", 3, true, 45},                         // "dms" as default: decimal degrees
        {"2", 0, true, 2 / deg},
        {"2", 1, true, 2},
        {"x", 1, false, 0},
        {"", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 99;
        EXPECT_EQ(ParseAngleUnit(Utf8(c.text), c.defaultUnit, v), c.ok);
        if (c.ok)
            EXPECT_NEAR(v / deg, c.degrees, 1e-9);
    }

    double v = 0;
    // 100 mm/m is the slope 0.1, read as the angle atan(0.1) in radians; default unit 4 treats a
    // plain number as such a slope, and ParseValueUnit with family 7 reads it regardless of case.
    ASSERT_TRUE(ParseAngleUnit(QStringLiteral("100 mm/m"), 0, v));
    EXPECT_DOUBLE_EQ(v, std::atan(0.1));
    ASSERT_TRUE(ParseAngleUnit(QStringLiteral("100"), 4, v));
    EXPECT_DOUBLE_EQ(v, std::atan(0.1));
    ASSERT_TRUE(ParseValueUnit(QStringLiteral("100 MM/M"), 7, 0, v));
    EXPECT_DOUBLE_EQ(v, std::atan(0.1));
}

TEST_F(Units, AngleFormatsReadBack)
{
    for (const int unit : {0, 1, 2, 4}) {
        SCOPED_TRACE(unit);
        // Twelve decimals keep the read-back within 1e-9, and the unit name written into each text
        // overrides the default 0.
        const QString text = FormatValueUnit(0.3, 7, unit, 0, 12, true);
        double v = 0;
        ASSERT_TRUE(ParseAngleUnit(text, 0, v)) << text.toStdString();
        EXPECT_NEAR(v, 0.3, 1e-9);
    }
}

TEST_F(Units, SignificantDecimalsAndLeadingDigit)
{
    // The first significant digit of 0.0035 sits at the third decimal, so 3 beats the asked 2;
    // zero or a larger value keeps the asked count, and a tiny value is capped at 10 unless more
    // were asked.
    EXPECT_EQ(SignificantDecimals(2, 0.0035), 3);
    EXPECT_EQ(SignificantDecimals(2, 0), 2);
    EXPECT_EQ(SignificantDecimals(2, 12.5), 2);
    EXPECT_EQ(SignificantDecimals(0, -0.04), 2);
    EXPECT_EQ(SignificantDecimals(3, 1e-20), 10);  // at most 10
    EXPECT_EQ(SignificantDecimals(12, 1e-20), 12);

    struct Case {
        double x, result;
    };
    // As the rows show, 347, 950, 99.9 and 12345.6 keep only their leading digit rounded down,
    // 0.37 and 1 come back unchanged, and -347.6 only loses its fraction.
    const Case cases[] = {{347, 300}, {950, 900}, {10, 10}, {100, 100}, {1000, 1000}, {1, 1},
                          {0.37, 0.37}, {0, 0}, {-347.6, -347}, {12345.6, 10000}, {99.9, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(RoundToLeadingDigit(c.x), c.result);
    }
    // Non-finite values come back as they are instead of looping for ever.
    EXPECT_TRUE(std::isinf(RoundToLeadingDigit(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(RoundToLeadingDigit(std::nan(""))));
}

// py' of the intersection is a ratio of the order of 1e-5: with the image decimals alone it would read
// 0.000; it shows two significant digits and never fewer decimals than asked.
TEST_F(Units, RatioShowsTwoSignificantDigits)
{
    struct Case {
        double x;
        int decimals;
        const char* text;
    };
    // 4.3e-5 needs six decimals for two significant digits, more than the asked 3, and 1.26e-4
    // rounds to 0.00013; 0.05 with 5 keeps all five decimals, since the asked count is a floor.
    const Case cases[] = {{4.3e-5, 3, "0.000043"}, {1.26e-4, 4, "0.00013"}, {0.05, 3, "0.050"},
                          {0.05, 5, "0.05000"},    {2.5, 1, "2.5"},           {0.0, 3, "0.000"},
                          {-3.1e-6, 2, "-0.0000031"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FormatRatio(c.x, c.decimals), QString::fromLatin1(c.text));
    }
    SetDecimalSign(QLatin1Char(','));
    // The small ratio is written with the comma as well.
    EXPECT_EQ(FormatRatio(4.3e-5, 3), QStringLiteral("0,000043"));
}

}  // namespace
