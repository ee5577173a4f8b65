// The main road on the demo project: open image 1, measure three targets by hand, save the project
// under another name and read it again.
#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"
#include "ChildForm.h"
#include "ClickTargets.h"
#include "FrameImageMeas.h"
#include "ImageCtrl.h"
#include "ImageWindows.h"
#include "MeasureOperators.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "TemplateList.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMdiArea>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), QDir(to).filePath(it.fileName()));
    }
}

std::unique_ptr<TProjectParameters> ReadProject(const QString& file)
{
    ResetProgramState();
    auto project = std::make_unique<TProjectParameters>();
    project->AccessValidated = true;
    int status = 0;
    ReadProjectFile(project.get(), file, status, false);
    EXPECT_LE(status, 0) << "reading " << file.toStdString();
    project->FileName = file;
    project->Directory = QFileInfo(file).absolutePath() + QLatin1Char('/');
    // The images' point files, as the main window completes an opened project; no pictures yet.
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, true, flags, false);
    return project;
}

// An MDI area and window manager with the image's window open.
struct DemoWindow {
    explicit DemoWindow(TImageRecord* image) : manager(&area, nullptr)
    {
        area.resize(1100, 900);
        area.show();
        manager.ImageWindowWidth = 1000;
        manager.ImageWindowHeight = 800;
        manager.ShowImageWindow(image);
        window = dynamic_cast<TChildForm1*>(image->Window);
    }
    QMdiArea area;
    TImageWindowManager manager;
    TChildForm1* window = nullptr;
};

TEST(DemoMeasurement, ThreeHandMeasuredTargetsSurviveSavingAndReopening)
{
    TempFolder folder;
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
    CurrentProject = ReadProject(folder.file("demo.tvj"));
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ImagePoints && image->ImagePoints->Points.size() >= 3);
    const XYcoordinates targets(image->ImagePoints->Points.begin(), image->ImagePoints->Points.begin() + 3);

    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    std::vector<ImagePointRecord> expected;
    {
        DemoWindow demo(image);
        TImageWindowManager& manager = demo.manager;
        TChildForm1* window = demo.window;
        ASSERT_TRUE(window);
        manager.SelectCurrentImage(image);
        TFrameImageMeas frame;
        frame.InitFrame();
        frame.PrepareFrame();
        frame.ButtonMeasure->click();
        ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);
        frame.EditPoint->setValue(501);

        expected = ClickTargets(*window, *image, targets);
        EXPECT_EQ(frame.EditPoint->value(), 504);
        frame.ButtonMeasure->click();
        EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
        manager.CloseAllImageWindows();
    }
    const QString saved = folder.file("measured.tvj");
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), saved, false), 0);

    CurrentProject = ReadProject(saved);
    TImageRecord* reread = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(reread && reread->ImagePoints);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ImagePointRecord point;
        ASSERT_GE(FindPointXY(*reread->ImagePoints, 501 + i, point), 0);
        EXPECT_NEAR(point.X, expected[size_t(i)].X, 1e-4);
        EXPECT_NEAR(point.Y, expected[size_t(i)].Y, 1e-4);
    }
    ResetProgramState();
}

}  // namespace

namespace {

// A template cut around target 101 finds target 102 when the user clicks near it with the operator
// "Template matching"; the stored point agrees with the example's own measurement.
TEST(DemoMeasurement, TemplateMatchingStoresTheTargetNearTheClick)
{
    TempFolder folder;
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
    CurrentProject = ReadProject(folder.file("demo.tvj"));
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints);
    ImagePointRecord t101, t102, p101, p102;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 101, t101), 0);
    ASSERT_GE(FindPointXY(*image->ImagePoints, 102, t102), 0);

    LayoutSettings.PixelCenterShift = 1;
    InstallMeasuringOperators();
    {
        DemoWindow demo(image);
        TImageWindowManager& manager = demo.manager;
        TChildForm1* window = demo.window;
        ASSERT_TRUE(window && image->Picture);
        TransformPointAffine(t101, p101, image->Orientation.ImageToPixel);
        TransformPointAffine(t102, p102, image->Orientation.ImageToPixel);

        // The template: 31 x 31 pixels around target 101, saved and loaded as the user would.
        const int cx = int(std::lround(p101.X)), cy = int(std::lround(p101.Y));
        TmcmImage cut;
        ASSERT_TRUE(image->Picture->CopyRegion(cut, cx - 15, cy - 15, 31, 31));
        if (cut.ImageFormat() != IF_GREY8)
            ASSERT_TRUE(cut.ConvertTo(IF_GREY8));
        const QString templateFile = folder.file("target101.bmp");
        ASSERT_EQ(cut.SaveToFile(templateFile), 0);
        AlgorithmSettings.TM_Template = LoadTemplate(templateFile, nullptr, 0);
        ASSERT_TRUE(AlgorithmSettings.TM_Template);
        AlgorithmSettings.TM_CurrentTemplate = 0;

        manager.SelectCurrentImage(image);
        TFrameImageMeas frame;
        frame.InitFrame();
        frame.PrepareFrame();
        const int method = frame.cbMethods->findText(QStringLiteral("Template matching"));
        frame.cbMethods->setCurrentIndex(method);
        emit frame.cbMethods->activated(method);  // as the user's choice
        ASSERT_EQ(AlgorithmSettings.Algorithm, 4);
        frame.ButtonMeasure->click();
        ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);
        frame.EditPoint->setValue(901);

        // A click three pixels off the target.
        ImagePointRecord offTarget, click;
        SetImagePoint(0, 0, offTarget, p102.X + 3, p102.Y - 2);
        TransformPointAffineInverse(offTarget, click, image->Orientation.ImageToPixel);
        ClickTargets(*window, *image, XYcoordinates{click});
        frame.ButtonMeasure->click();
        manager.CloseAllImageWindows();
    }
    ImagePointRecord stored, pixel;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 901, stored), 0);
    EXPECT_EQ(stored.PointCode, AlgorithmSettings.TM_Pointcode);
    TransformPointAffine(stored, pixel, image->Orientation.ImageToPixel);
    EXPECT_NEAR(pixel.X, p102.X, 1.0);
    EXPECT_NEAR(pixel.Y, p102.Y, 1.0);
    InstallTemplateHost(nullptr);
    ResetTemplateLists();
    ResetProgramState();
}

}  // namespace
