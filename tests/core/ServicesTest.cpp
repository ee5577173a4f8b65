/*
 * Checks the Services() access point. With nothing installed, each call does nothing and returns
 * fixed values. A FakeServices object receives the calls while it is in scope. The last test
 * checks where SetButtonAction puts captions and menu items in an exercise's button list, by
 * index.
 */
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "Services.h"

TEST(Services, NoOpWhenNoneInstalled)
{
    // Without a main window every call must be harmless and give sensible values.
    Services().ShowProgressBar();
    Services().SetProgressPosition(50);
    Services().HideProgressBar();
    EXPECT_EQ(Services().AddImageToProject(nullptr, QStringLiteral("a.jpg"), 1), nullptr);
    int major = 0, minor = 0;
    // With an empty file name the fixed version text comes back, and its first two numbers, 2 and
    // 5, are written into major and minor.
    EXPECT_EQ(Services().GetFileVersionText(QString(), major, minor), QStringLiteral("2.5.0.0"));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 5);
}

TEST(Services, InstalledFakeReceivesCallsAndUninstallsItself)
{
    {
        // Constructing the fake installs it. Leaving the block destroys it, and later calls must
        // go back to the no-op services.
        FakeServices fake;
        Services().ShowProgressBar();
        Services().SetProgressPosition(30);
        Services().OpenManualAt(QStringLiteral("Tevo.EN"), QStringLiteral("Kameras_Kameraliste"));
        EXPECT_TRUE(fake.progressVisible);
        EXPECT_EQ(fake.progressPositions, std::vector<int>{30});
        EXPECT_EQ(fake.manualTopics, QStringList{QStringLiteral("Kameras_Kameraliste")});
    }
    // Back to the no-op services: this must not touch the destroyed fake.
    Services().SetProgressPosition(70);
}

TEST(Services, SetButtonActionAppendsOrReplaces)
{
    TExercise ex;
    // Index -1 appends, so these two calls give Open and Save at indexes 0 and 1. Index 0 then
    // overwrites the first entry, and index 3 grows the list from two to four entries.
    SetButtonAction(ex, -1, QStringLiteral("Open"), QStringLiteral("OpenProject1"));
    SetButtonAction(ex, -1, QStringLiteral("Save"), QStringLiteral("SaveProject1"));
    SetButtonAction(ex, 0, QStringLiteral("Load"), QString());
    SetButtonAction(ex, 3, QStringLiteral("Far"), QString());
    ASSERT_EQ(ex.Buttons.size(), 4u);
    EXPECT_EQ(ex.Buttons[0].Caption, QStringLiteral("Load"));
    EXPECT_TRUE(ex.Buttons[0].MenuItem.isEmpty());
    EXPECT_EQ(ex.Buttons[1].MenuItem, QStringLiteral("SaveProject1"));
    EXPECT_EQ(ex.Buttons[3].Caption, QStringLiteral("Far"));
}
