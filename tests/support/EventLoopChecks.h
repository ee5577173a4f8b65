#pragma once
// Checks that let the event loop run until they hold. Qt's QTRY_* macros report through QTest and
// return from the function, so inside a gtest body a timeout would pass unseen.
#include <QTest>

#include <gtest/gtest.h>

#define EXPECT_WITHIN(ms, condition)                                              \
    EXPECT_TRUE(QTest::qWaitFor([&]() -> bool { return bool(condition); }, (ms))) \
        << "still false after " << (ms) << " ms: " #condition
#define EXPECT_SOON(condition) EXPECT_WITHIN(5000, condition)
#define EXPECT_SOON_EQ(actual, expected)                                              \
    do {                                                                              \
        QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, 5000);     \
        EXPECT_EQ(actual, expected);                                                  \
    } while (0)
