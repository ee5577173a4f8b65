// The object point frame's main road on a copy of the demo project: images 1 and 2 oriented by
// resection, targets 101 and 102 clicked in both windows and stored by intersection.
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "ClickTargets.h"
#include "ImageWindows.h"
#include "ObjectPointCompute.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Resection.h"
#include "Settings.h"
#include "TFrameObjectMeas.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

void CopyDemo(const QString& to)
{
    QDirIterator it(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), QDir(to).filePath(it.fileName()));
    }
}

void Resect(TImageRecord& image, const TBodyRecord& control)
{
    TCoordinateListXY imagePoints;
    TCoordinateListXYZ objectPoints;
    for (const ObjectPointRecord& p : control.Points->Points) {
        ImagePointRecord q;
        if (FindPointXY(*image.ImagePoints, p.PointNumber, q) >= 0) {
            AddPointXY(imagePoints, q);
            AddPointXYZ(objectPoints, p);
        }
    }
    ImageParameterSet par = image.Orientation;
    int status = -7;
    double sigma0 = 1.0;
    ObjectPointRecord deviations;
    ComputeResection(&image, imagePoints, objectPoints, par, 1, imagePoints.Count, UnknownTranslation | UnknownRotation,
                     status, 0, sigma0, deviations);
    ASSERT_EQ(status, 0);
    image.Orientation.Exterior = par.Exterior;
}

TEST(ObjectMeasDemo, TargetsClickedInTwoWindowsAreStoredNearTheirTrueCoordinates)
{
    TempFolder folder;
    CopyDemo(folder.path());
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->AccessValidated = true;
    int status = 0;
    ReadProjectFile(CurrentProject.get(), folder.file("demo.tvj"), status, false);
    ASSERT_LE(status, 0);
    ReportFolder = folder.path() + QLatin1Char('/');
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, true, flags, false);
    const TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    const TBodyRecord* truth = ProjectObjects.Find(QStringLiteral("New points"));
    ASSERT_TRUE(control && truth);
    TImageRecord* images[2] = {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
    for (TImageRecord* image : images) {
        ASSERT_TRUE(image && image->ImagePoints);
        Resect(*image, *control);
    }
    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    FunctionSettings.ObjectMeasureMode = 0;
    FunctionSettings.StereoMatchingMode = 0;
    LayoutSettings.EpipolarLine.Show = true;

    {
        QMdiArea area;
        area.resize(1400, 900);
        area.show();
        TImageWindowManager manager(&area, nullptr);
        manager.ImageWindowWidth = 650;
        manager.ImageWindowHeight = 800;
        TChildForm1* windows[2] = {};
        for (int k = 0; k < 2; ++k) {
            manager.ShowImageWindow(images[k]);
            windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
            ASSERT_TRUE(windows[k]);
        }
        TFrameObjectMeas frame;
        frame.show();
        frame.InitFrame();
        manager.SelectCurrentImage(images[0]);
        frame.PrepareFrame();
        frame.OutputObject = CreateOutputBody(QStringLiteral("Measured"));
        ASSERT_TRUE(frame.OutputObject);

        for (int number : {101, 102}) {
            SCOPED_TRACE(number);
            frame.EditPoint->setText(QString::number(number));
            for (int k = 0; k < 2; ++k) {
                manager.SelectCurrentImage(images[k]);
                frame.PrepareFrame();
                if (!frame.Measuring)
                    frame.ButtonMeasure->click();
                ASSERT_EQ(windows[k]->Mode(), TMeasureMode::MeasureObjectPoints);
                ImagePointRecord target;
                ASSERT_GE(FindPointXY(*images[k]->ImagePoints, number, target), 0);
                ClickTargets(*windows[k], *images[k], {target});
            }
            ASSERT_EQ(frame.Session.Rows.size(), 2u);
            EXPECT_TRUE(windows[0]->Mouse().HasEpipolarLine);  // the line of the click in image 2
            ASSERT_TRUE(frame.ButtonCalc->isEnabled());
            frame.ButtonCalc->click();
            EXPECT_TRUE(frame.Session.Rows.empty());
            EXPECT_EQ(frame.EditPoint->text(), QString::number(number + 1));
        }
        frame.CloseClick();
        EXPECT_EQ(windows[0]->Mode(), TMeasureMode::Nothing);
        EXPECT_FALSE(windows[0]->Mouse().HasEpipolarLine);
        manager.CloseAllImageWindows();
    }
    const TBodyRecord* measured = ProjectObjects.Find(QStringLiteral("Measured"));
    ASSERT_TRUE(measured && measured->Points);
    for (int number : {101, 102}) {
        ObjectPointRecord p, t;
        ASSERT_GE(FindPointXYZ(*measured->Points, number, p), 0) << number;
        ASSERT_GE(FindPointXYZ(*truth->Points, number, t), 0);
        EXPECT_LT(std::hypot(p.X - t.X, p.Y - t.Y, p.Z - t.Z), 10.0) << number;  // 1 cm; the demo is in mm
    }
    EXPECT_TRUE(CurrentProject->Modified);
    ResetProgramState();
}

}  // namespace
