#include "AlgorithmBlock.h"
#include "MeasureTestSupport.h"
#include "OperatorHooks.h"
#include "PixelAccess.h"
#include "TemplateList.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The program's start-up hands the template lists to the parameter files; before it they see the
// stand-in host, which holds no list.
TEST(OperatorHooks, InstallingMakesTheTemplateListsReachable)
{
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("target.bmp"));
    auto picture = MakeGreyPicture(9, 9);
    ASSERT_EQ(SaveImageFile(picture.get(), file), 0);

    InstallTemplateHost(nullptr);
    EXPECT_EQ(TemplateHost().LoadTemplate(file, TemplateListTemplates), nullptr);
    InstallMeasuringOperators();
    EXPECT_NE(TemplateHost().LoadTemplate(file, TemplateListTemplates), nullptr);
    EXPECT_TRUE(TemplateHost().ListExists(TemplateListTemplates));
    EXPECT_EQ(TemplateHost().TemplateFiles(TemplateListTemplates), QStringList{QFileInfo(file).absoluteFilePath()});
    InstallTemplateHost(nullptr);
    ResetTemplateLists();
}
