// The 3D window on a copy of the demo through the main window: resected images, Graphics > 3D
// viewer, "XY" and "Fit", colours where the headless projection puts control point 1 and image 1's
// projection centre, Copy, and the view kept over closing and reopening.
#include "GlPixels.h"
#include "AppTestSupport.h"
#include "GlDemoRoad.h"
#include "Photo3DViewForm.h"

#include "Bodies.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "Viewer3D.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Viewer3DRoad : public GlDemoRoad {};

TEST_F(Viewer3DRoad, DemoInTheXYViewAfterFit)
{
    ASSERT_NO_FATAL_FAILURE(Open(RegisterPhoto3DViewForm));
    TMainForm& form = *road->form;
    TBodyRecord* control = road->control;

    LayoutSettings.Shading = 1;
    LayoutSettings.ShowPoints = 1;
    LayoutSettings.ShowErrors = 0;
    LayoutSettings.ShowCoordinateAxes = 0;
    LayoutSettings.RasterLine.Show = 0;
    LayoutSettings.ShowCameras = 1;
    LayoutSettings.ShowCameraImage = 0;
    LayoutSettings.ShowLenses = 0;
    LayoutSettings.ShowPolygons = 0;
    LayoutSettings.CameraColor = 0x0000FF;
    LayoutSettings.BackgroundColor = 0x000000;
    LayoutSettings.PointSize = (control->MaxPoint.X - control->MinPoint.X) / 60;
    // Small camera symbols, so that they stay clear of the control points.
    LayoutSettings.CameraSize = LayoutSettings.PointSize * 2;

    form.Command(QStringLiteral("Grafik3DViewer1"))->trigger();
    TPhoto3DViewForm1* window = Photo3DViewWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EQ(window->PanelView()->Kind(), ViewerSurfaceKind::GLWidget);
    window->ComboBox1->setCurrentIndex(1);
    emit window->ComboBox1->activated(1);
    window->ComboBox2->setCurrentIndex(1);
    emit window->ComboBox2->activated(1);
    const TViewport& view = window->CurrentView();
    ASSERT_EQ(view.Kind, 1);
    EXPECT_EQ(view.MinCorner.X, control->MinPoint.X);

    const QImage shot = window->PanelView()->GrabView();
    ASSERT_FALSE(shot.isNull());
    const TViewMatrices& m = window->Viewer().Matrices();
    // "Fit" centres the object: point 1 at its corner lies under the status line, point 5 inside.
    ObjectPointRecord p5;
    ASSERT_GE(FindPointXYZ(*control->Points, 5, p5), 0);
    EXPECT_EQ(PixelUnderScenePoint(shot, m, view, p5.X, p5.Y, p5.Z), RgbOf(control->BodyColor));
    double cx = 0, cy = 0;
    ASSERT_TRUE(ProjectToWindow(m, view, (control->MinPoint.X + control->MaxPoint.X) / 2,
                                (control->MinPoint.Y + control->MaxPoint.Y) / 2, 0, cx, cy));
    EXPECT_NEAR(cx, view.Left + view.Width / 2.0, 1.0);
    EXPECT_NEAR(cy, view.Bottom + view.Height / 2.0, 1.0);

    // "Fit" frames the object alone; the cameras come into the view when the box takes them too.
    TViewport& wide = window->CurrentView();
    window->Viewer().FitExtents(nullptr, false, true);
    wide.Zoom = FitZoom(wide) * 0.9;
    const QImage withCameras = window->PanelView()->GrabView();
    const ExteriorOrientation& e = ProjectImages.Object(0)->Orientation.Exterior;
    EXPECT_EQ(PixelUnderScenePoint(withCameras, window->Viewer().Matrices(), wide, e.X0, e.Y0, e.Z0),
              RgbOf(LayoutSettings.CameraColor));

    // Copy: an image of the view's size.
    QAction* copy = window->PopupMenu()->findChild<QAction*>(QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    const QWidget* surface = window->PanelView()->Surface();
    EXPECT_EQ(copied.size(), surface->size() * surface->devicePixelRatio());

    // Closing stores the view; reopening starts again from the XY default, centred on the current
    // object, which still shows it.
    const std::array<double, 7> seen{view.Zoom, view.TransX, view.TransY, view.TransZ, view.Omega, view.Phi, view.Kappa};
    window->close();
    EXPECT_EQ(LayoutSettings.ViewingPosition, seen);
    CurrentObject = control;
    form.Command(QStringLiteral("Grafik3DViewer1"))->trigger();
    ASSERT_EQ(Photo3DViewWindow(), window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const TViewport& again = window->CurrentView();
    EXPECT_EQ(again.Kind, 1);
    EXPECT_EQ(again.Zoom, 1.0);
    EXPECT_EQ(again.TransX, control->Points->CentreX);
    EXPECT_EQ(again.TransY, control->Points->CentreY);
    window->close();

    // The options' test-graphics switch shows the test scene: the yellow sphere at the origin.
    LayoutSettings.TestGraphics = 1;
    CurrentObject = nullptr;
    form.Command(QStringLiteral("Grafik3DViewer1"))->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TViewport& test = window->CurrentView();
    test.Zoom = 50;
    const QImage scene = window->PanelView()->GrabView();
    EXPECT_EQ(PixelUnderScenePoint(scene, window->Viewer().Matrices(), test, -0.3, -0.3, 0.0), qRgb(255, 255, 0));
    LayoutSettings.TestGraphics = 0;
}

}  // namespace
