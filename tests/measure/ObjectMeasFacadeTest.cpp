// The object point frame on a copy of the facade project, whose camera has a principal point off the
// centre and barrel distortion: a point clicked in an image is taken free of both, so monoplotting on
// the facade's mesh finds the targets where they are, and the epipolar line of a click runs through the
// target in the other image.
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "DemoProject.h"
#include "ImageWindows.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "ProjectBound.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "TFrameObjectMeas.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>


namespace {

// Clicks the display pixel nearest the target's pixel centre (hand measurement shifts a click by half
// a pixel back), as a user aims at a target; gives the image coordinates the click measures.
ImagePointRecord ClickOnTarget(TChildForm1& window, const TImageRecord& image, const ImagePointRecord& target)
{
    ImagePointRecord pixel;
    TransformPointAffine(target, pixel, image.Orientation.ImageToPixel);
    window.CenterOnPoint(pixel.X, pixel.Y);
    const double s = window.Scale();
    const QPoint display(int(std::lround((pixel.X + 0.5) * s)), int(std::lround((pixel.Y + 0.5) * s)));
    const QPoint at = window.ImageCtrl1->ToViewport(display);
    QWidget* viewport = window.ImageCtrl1->viewport();
    QTest::mouseMove(viewport, at);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    ImagePointRecord clicked, measured;
    SetImagePoint(0, 0, clicked, display.x() / s - 0.5, display.y() / s - 0.5);
    TransformPointAffineInverse(clicked, measured, image.Orientation.ImageToPixel);
    return measured;
}

class ObjectMeasFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->AccessValidated = true;
        int status = 0;
        ReadProjectFile(CurrentProject.get(), project, status, false);
        ASSERT_LE(status, 0);
        ReportFolder = folder.path() + QLatin1Char('/');
        control = ProjectObjects.Find(QStringLiteral("Control points"));
        mesh = ProjectObjects.Find(QStringLiteral("Facade model"));
        ASSERT_TRUE(control && control->Points && mesh);
        ASSERT_GT(mesh->Triangles.TriangleCount, 0);
        int flags = 0;
        for (int k = 0; k < 2; ++k) {
            images[k] = GetImageRecord(ProjectImages, k + 1);
            ASSERT_TRUE(images[k]);
            LoadProjectImage(ProjectImages.IndexOfObject(images[k]), false, true, flags, false);
            ASSERT_TRUE(images[k]->ImagePoints);
            ResectOnControlPoints(*images[k], *control);
        }
        LayoutSettings.PixelCenterShift = 1;
        AlgorithmSettings.Algorithm = 0;
        FunctionSettings.StereoMatchingMode = 0;
    }
    void TearDown() override
    {
        FunctionSettings.ObjectMeasureMode = 0;
        LayoutSettings.EpipolarLine.Show = false;
        ResetProgramState();
    }

    // Both images' windows at scale 4 and the frame on image 1 with the method and input body, measuring.
    void Open(int method, TBodyRecord* input)
    {
        area.resize(1400, 900);
        area.show();
        manager.ImageWindowWidth = 650;
        manager.ImageWindowHeight = 800;
        for (int k = 0; k < 2; ++k) {
            manager.ShowImageWindow(images[k]);
            windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
            ASSERT_TRUE(windows[k]);
            windows[k]->ZoomAtPoint(true, 4.0, 800, 600);
        }
        FunctionSettings.ObjectMeasureMode = std::uint8_t(method);
        frame.show();
        frame.InitFrame();
        frame.StartObjectKind(input);
        manager.SelectCurrentImage(images[0]);
        frame.PrepareFrame();
        frame.ButtonMeasure->click();
        ASSERT_TRUE(frame.Measuring);
    }
    void Close()
    {
        frame.CloseClick();
        manager.CloseAllImageWindows();
    }

    TempFolder folder;
    TBodyRecord* control = nullptr;
    TBodyRecord* mesh = nullptr;
    TImageRecord* images[2] = {};
    QMdiArea area;
    TImageWindowManager manager{&area, nullptr};
    TChildForm1* windows[2] = {};
    TFrameObjectMeas frame;
};

// "Monoplotting TIN" on the facade's mesh: each control target clicked in image 1 gives a point within
// 5 mm of the target (the click as measured puts it 2 to 3 cm off), and its row shows the click free
// of the principal point and the distortion.
TEST_F(ObjectMeasFacade, MonoplottingTakesTheClickFreeOfDistortion)
{
    ASSERT_NO_FATAL_FAILURE(Open(3, mesh));
    int measured = 0;
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8}) {
        ImagePointRecord target;
        if (FindPointXY(*images[0]->ImagePoints, number, target) < 0)
            continue;
        SCOPED_TRACE(number);
        frame.EditPoint->setText(QString::number(number));
        const ImagePointRecord clicked = ClickOnTarget(*windows[0], *images[0], target);
        ASSERT_FALSE(frame.Session.Rows.empty());
        const TRayRow row = frame.Session.Rows.back();
        const ImagePointRecord corrected = CorrectedImagePoint(*images[0], clicked);
        EXPECT_NEAR(row.X, corrected.X, 1e-9);
        EXPECT_NEAR(row.Y, corrected.Y, 1e-9);
        ObjectPointRecord truth;
        ASSERT_GE(FindPointXYZ(*control->Points, number, truth), 0);
        const ObjectPointRecord& p = frame.Session.CurrentPoint;
        const double off = std::hypot(p.X - truth.X, p.Y - truth.Y, p.Z - truth.Z);
        EXPECT_LT(off, 5.0) << "point " << number << " (mm off)";
        ++measured;
    }
    EXPECT_GE(measured, 4);
    Close();
}

// Intersection with epipolar lines, the control points as input (their centre gives the depth of the
// line): each control target clicked in image 1 gives a line in image 2's window that runs through
// that target to within 0.25 pixel (the click as measured: 1.5 to 2.3 pixels
// away).
TEST_F(ObjectMeasFacade, TheEpipolarLineOfAClickRunsThroughTheTargetInTheOtherImage)
{
    LayoutSettings.EpipolarLine.Show = true;
    ASSERT_NO_FATAL_FAILURE(Open(0, control));
    int measured = 0;
    for (const ImagePointRecord& target : images[0]->ImagePoints->Points) {
        ImagePointRecord other;
        ObjectPointRecord unused;
        if (FindPointXY(*images[1]->ImagePoints, target.PointNumber, other) < 0 ||
            FindPointXYZ(*control->Points, target.PointNumber, unused) < 0)
            continue;
        SCOPED_TRACE(target.PointNumber);
        frame.EditPoint->setText(QString::number(target.PointNumber));
        windows[1]->Mouse().HasEpipolarLine = false;
        ClickOnTarget(*windows[0], *images[0], target);
        const TImageMouse& mouse = windows[1]->Mouse();
        ASSERT_TRUE(mouse.HasEpipolarLine);
        // In pixels of image 2: the distance of the target from the line through the two ends.
        ImagePointRecord a, b, t;
        TransformPointAffine(mouse.EpipolarStart, a, images[1]->Orientation.ImageToPixel);
        TransformPointAffine(mouse.EpipolarEnd, b, images[1]->Orientation.ImageToPixel);
        TransformPointAffine(other, t, images[1]->Orientation.ImageToPixel);
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double distance = std::fabs(dx * (t.Y - a.Y) - dy * (t.X - a.X)) / std::hypot(dx, dy);
        EXPECT_LT(distance, 0.25) << "point " << target.PointNumber << " (pixels off its line)";
        ++measured;
    }
    EXPECT_GE(measured, 4);
    Close();
}

}  // namespace
