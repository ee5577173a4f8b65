// Decimal spin boxes read a typed comma as a point and write the point, whatever the user's locale.
#include <gtest/gtest.h>

#include "DecimalSpinBox.h"

#include <QLocale>
#include <QTest>

TEST(DecimalSpinBox, ATypedCommaOrPointIsTheDecimalSignInAnyLocale)
{
    const struct {
        QLocale::Language User;
        const char* Typed;
        double Value;
    } cases[] = {{QLocale::C, "2,5", 2.5},      {QLocale::C, "2.5", 2.5},      {QLocale::English, "12,25", 12.25},
                 {QLocale::German, "2,5", 2.5}, {QLocale::German, "2.5", 2.5}, {QLocale::German, "1000,5", 1000.5}};
    // The default locale is kept here and restored after the loop, so the locales set for each
    // case do not carry over into later tests.
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(QLocale::languageToString(c.User).toStdString() + " " + c.Typed);
        QLocale::setDefault(QLocale(c.User));
        TDecimalSpinBox box;
        box.setRange(0, 10000);
        // With three decimals the expected text of 12.25 is "12.250", which QString::number with
        // 'f' writes with a point in every locale.
        box.setDecimals(3);
        box.setValue(1);
        box.show();
        // The whole text is selected so that the typed text replaces the starting 1 instead of
        // being added to it.
        box.selectAll();
        QTest::keyClicks(&box, QString::fromLatin1(c.Typed));
        box.interpretText();
        EXPECT_DOUBLE_EQ(box.value(), c.Value);
        EXPECT_EQ(box.text(), QString::number(c.Value, 'f', 3));
    }
    QLocale::setDefault(before);
}
