#include <gtest/gtest.h>

#include "TMainForm.h"

TEST(MainForm, CarriesProgramTitle)
{
    TMainForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo 2.5"));
    form.SetStartProject(QStringLiteral("demo.tvj"));
    EXPECT_EQ(form.StartProject(), QStringLiteral("demo.tvj"));
}
