// The area dialog's rules: equal limits refused only with the order check, a maximum below its
// minimum always refused, hidden Z edits never read, units taken from the text or the default.
#include <gtest/gtest.h>

#include "AreaCheck.h"

TEST(AreaCheck, OrderRangeAndHiddenZ)
{
    struct Case {
        std::array<QString, 6> texts;
        bool showZ;
        bool checkOrder;
        int failing;
    };
    const QString stale = QStringLiteral("abc");
    const Case cases[] = {
        {{"2", "2", "0", "1", stale, stale}, false, true, AreaEditMaxX},
        {{"2", "2", "0", "1", stale, stale}, false, false, -1},
        {{"2", "1", "0", "1", stale, stale}, false, false, AreaEditMaxX},
        {{"0", "1", "5", "5", stale, stale}, false, true, AreaEditMaxY},
        {{"0", "1", "0", "1", stale, "1"}, true, true, AreaEditMinZ},
        {{"0", "1", "0", "1", "-3", "-3"}, true, true, AreaEditMaxZ},
        {{"0", "1", "0", "1", "-3", "-2"}, true, true, -1},
        {{"x", "1", "0", "1", "0", "1"}, false, true, AreaEditMinX},
    };
    for (const Case& c : cases) {
        TAreaBlock area;
        EXPECT_EQ(CheckAreaValues(c.texts, c.showZ, c.checkOrder, 1, area), c.failing)
            << c.texts[0].toStdString() << " " << c.texts[1].toStdString() << " z " << c.showZ;
    }
}

TEST(AreaCheck, ValuesComeBackInMillimetres)
{
    TAreaBlock area;
    ASSERT_EQ(CheckAreaValues({"1", "2.5", "-1", "20 mm", "0", "0"}, false, true, 2, area), -1);
    EXPECT_DOUBLE_EQ(area.AreaMinX, 1000);
    EXPECT_DOUBLE_EQ(area.AreaMaxX, 2500);
    EXPECT_DOUBLE_EQ(area.AreaMinY, -1000);
    EXPECT_DOUBLE_EQ(area.AreaMaxY, 20);
}
