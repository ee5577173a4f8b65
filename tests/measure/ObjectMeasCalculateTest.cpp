// The object point frame's Calculate with the intersection: py' and the permitted-error warning
// follow the intersection it stores with, and the coordinates table is refilled with object points
// and the stored point's row. Monoplotting and the projective method take the click free of the
// camera's distortion and principal point, and so does the click's row.
#include "BodyFixtures.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "ProjectiveTrans.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TFrameObjectMeas.h"
#include "Transform2D.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class TableHost : public TImageWindowHost {
public:
    void ImagePointsChanged(TImageRecord*, int number) override { image.push_back(number); }
    void ObjectPointsChanged(int number) override { object.push_back(number); }
    std::vector<int> image, object;
};

TEST(ObjectMeasCalculate, CalculateShowsPyTheWarningAndRefillsTheTableWithObjectPoints)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* images[2] = {};
    AddCloseRangePair(images);
    ObjectPointRecord truth;
    SetObjectPoint(0, truth, 1.2, 0.9, 0.3);
    TableHost host;
    InstallImageWindowHost(&host);
    FunctionSettings.ObjectMeasureMode = 0;

    TFrameObjectMeas frame;
    frame.InitFrame();
    TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Measured"));
    frame.StartObjectKind(output);
    frame.PrepareFrame();
    ASSERT_EQ(frame.OutputObject, output);
    host.object.clear();

    struct Case {
        const char* name;
        double shift;      // of the second ray, mm
        double permitted;  // 0: no test
        bool warned;
    };
    const Case cases[] = {
        {"exact rays", 0.0, 0.001, false},
        {"a ray off by 0.05 mm", 0.05, 0.001, true},
        {"off, without a permitted error", 0.05, 0.0, false},
    };
    int number = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError = c.permitted;
        for (int k = 0; k < 2; ++k) {
            ImagePointRecord q;
            ASSERT_TRUE(ObjectToImage(truth, images[k]->Orientation, q));
            if (k == 1)
                q.X += c.shift;
            frame.Session.AddRow(k + 1, q.X, q.Y);
            frame.Session.AddRay(q, k + 1);
        }
        frame.LabelpY->hide();
        frame.EditPoint->setText(QString::number(number));
        host.object.clear();
        frame.UpdateControls();
        ASSERT_TRUE(frame.ButtonCalc->isEnabled());
        frame.ButtonCalc->click();
        ObjectPointRecord stored;
        ASSERT_GE(FindPointXYZ(*output->Points, number, stored), 0);
        EXPECT_FALSE(frame.LabelpY->isHidden());
        EXPECT_TRUE(frame.LabelpY->text().startsWith(QStringLiteral("py'= ")));
        EXPECT_EQ(!frame.Label19->isHidden() &&
                      frame.Label19->text() == QStringLiteral("Permitted intersection error exceeded"),
                  c.warned);
        EXPECT_EQ(host.object, std::vector<int>{number});
        EXPECT_TRUE(host.image.empty());
        frame.Label19->hide();
        ++number;
    }
    InstallImageWindowHost(nullptr);
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError = 0.0;
    ResetProgramState();
}

// A click in image 1 of the close-range pair on the ground point (1.2, 0.9, 0): the window hands on
// the point as measured (with the principal point and the distortion) and free of both. Each method
// on the ground plane finds the ground point from the point free of them (as measured it lands
// about 3 cm off) under the frame's number; the row shows it too, and "Image coordinates" stores the
// point as measured.
TEST(ObjectMeasCalculate, MonoplottingAndTheProjectiveMethodTakeTheClickFreeOfDistortion)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* images[2] = {};
    AddCloseRangePair(images);
    TImageRecord& image = *images[0];
    ObjectPointRecord truth;
    SetObjectPoint(0, truth, 1.2, 0.9, 0.0);

    // The ground Z = 0 as a mesh, as a height grid, and as the image's plane projective transformation.
    TBodyRecord* ground = ProjectObjects.NewBody(QStringLiteral("Ground"));
    TriangleRecord a, b;
    a.Vertices = {Vector3{-5, -5, 0}, Vector3{10, -5, 0}, Vector3{10, 10, 0}};
    b.Vertices = {Vector3{-5, -5, 0}, Vector3{10, 10, 0}, Vector3{-5, 10, 0}};
    ground->Triangles.Triangles = {a, b};
    ground->Triangles.TriangleCount = 2;
    UpdateTriangleNormals(ground->Triangles);
    ground->PointCloud = MakeGridCloud(61, 61, 0.25, 0.25, -5.0, -5.0, 0, [](double, double) { return 0.0; });
    UpdateBodyExtents(*ground);
    XYcoordinates plane, projected;
    for (double x : {-1.0, 1.0, 3.0})
        for (double y : {-1.0, 1.0, 3.0}) {
            ObjectPointRecord p;
            SetObjectPoint(0, p, x, y, 0.0);
            ImagePointRecord q, onPlane;
            ASSERT_TRUE(ObjectToImage(p, image.Orientation, q));
            SetImagePointXY(onPlane, x, y);
            plane.push_back(onPlane);
            projected.push_back(q);
        }
    int n = int(plane.size()), status = -1;
    double sigma = 0.0;
    AdjustProjectiveTransformation(plane, projected, n, sigma, status, 0, nullptr, image.Orientation.Exterior.ProjectivePar);
    ASSERT_EQ(status, 0);

    // The click as the image window hands it on.
    const XYcoordinates photo = SyntheticPhotograph(image.Orientation, {truth}, LayoutSettings.ImageCorrections);
    ASSERT_EQ(photo.size(), 1u);
    TMeasureClick click;
    click.Mode = TMeasureMode::MeasureMonoPlotting;
    click.Image = &image;
    click.ImagePoint = photo.front();
    click.ImagePoint.PointNumber = 29;  // the window's point keeps the number of its last measurement
    click.Corrected = CorrectedImagePoint(image, click.ImagePoint);
    click.Corrected.ImageNumber = image.ImageNumber;
    TransformPointAffine(click.ImagePoint, click.Position, image.Orientation.ImageToPixel);
    ImagePointRecord ideal;
    ASSERT_TRUE(ObjectToImage(truth, image.Orientation, ideal));
    ASSERT_NEAR(click.Corrected.X, ideal.X, 1e-6);
    ASSERT_NEAR(click.Corrected.Y, ideal.Y, 1e-6);
    ASSERT_GT(std::hypot(click.ImagePoint.X - ideal.X, click.ImagePoint.Y - ideal.Y), 0.1);  // mm

    TFrameObjectMeas frame;
    frame.InitFrame();
    frame.StartObjectKind(ground);
    frame.PrepareFrame();
    frame.CheckBox4->setChecked(true);  // "Image coordinates"
    struct Case {
        const char* name;
        int method;
    };
    const Case cases[] = {{"Monoplotting DTM", 2}, {"Monoplotting TIN", 3}, {"Projective transformation", 4}};
    int number = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionSettings.ObjectMeasureMode = std::uint8_t(c.method);
        frame.EditPoint->setText(QString::number(number));
        TMeasureClick handed = click;
        frame.CalculatePoint(&handed);
        ASSERT_TRUE(frame.Session.PointPending);
        const ObjectPointRecord& p = frame.Session.CurrentPoint;
        EXPECT_LT(std::hypot(p.X - truth.X, p.Y - truth.Y, p.Z - truth.Z), 1e-4) << p.X << " " << p.Y << " " << p.Z;
        EXPECT_EQ(p.PointNumber, number);  // the point keeps the frame's number
        EXPECT_EQ(frame.EditPoint->text(), QString::number(number));
        ASSERT_FALSE(frame.Session.Rows.empty());
        EXPECT_NEAR(frame.Session.Rows.back().X, ideal.X, 1e-6);
        EXPECT_NEAR(frame.Session.Rows.back().Y, ideal.Y, 1e-6);
        ImagePointRecord stored;
        ASSERT_TRUE(image.ImagePoints);
        ASSERT_GE(FindPointXY(*image.ImagePoints, number, stored), 0);
        EXPECT_DOUBLE_EQ(stored.X, click.ImagePoint.X);
        EXPECT_DOUBLE_EQ(stored.Y, click.ImagePoint.Y);
        ++number;
    }
    FunctionSettings.ObjectMeasureMode = 0;
    ResetProgramState();
}

}  // namespace
