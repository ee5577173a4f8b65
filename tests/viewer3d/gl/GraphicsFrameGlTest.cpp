// The "Graphics" frame's 3D view on a copy of the demo under a display: after Fit control point 1
// shows in the object's colour where the headless projection puts it, and two up-clicks on Z0
// move image 1's camera symbol (the current image's colour) to its new projection centre.
#include "GlPixels.h"
#include "AppTestSupport.h"
#include "GlDemoRoad.h"
#include "Frame3DGraphics.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "InfoFrames.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "Viewer3D.h"
#include "ViewerSurface.h"
#include "Units.h"
#include "Viewport.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GraphicsFrameGl : public GlDemoRoad {};

TEST_F(GraphicsFrameGl, FitShowsTheObjectAndZ0StepsMoveTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Open(RegisterInfoFrames));
    TMainForm& form = *road->form;
    TBodyRecord* control = road->control;

    LayoutParameters& l = LayoutSettings;
    l.Shading = 1;
    l.ShowPoints = 1;
    l.ShowErrors = 0;
    l.ShowCoordinateAxes = 0;
    l.RasterLine.Show = 0;
    l.ShowCameras = 1;
    l.ShowCameraImage = 0;
    l.ShowLenses = 0;
    l.ShowPolygons = 0;
    l.ShowImageRays = 0;
    l.CameraColor = 0x0000FF;
    l.SelectColor = 0x00FF00;  // the current image's camera
    l.BackgroundColor = 0x000000;
    l.PointSize = (control->MaxPoint.X - control->MinPoint.X) / 60;
    l.CameraSize = l.PointSize * 2;
    // The floating mark (at the origin, control point 1) far away.
    FloatingMarkPoint.X = FloatingMarkPoint.Y = 1e7;

    form.Command(QStringLiteral("FrameGrafikFenster1"))->trigger();
    auto* frame = dynamic_cast<TFrame3DGraphics*>(form.Frame(QStringLiteral("Frame3DGraphics")));
    ASSERT_TRUE(frame && frame->Panel5);
    ASSERT_EQ(frame->Panel5->Kind(), ViewerSurfaceKind::GLWidget);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->Panel5->Surface()));
    frame->Einpassen1->trigger();
    TViewport& view = *frame->Viewport();
    const QImage fitted = frame->Panel5->GrabView();
    ASSERT_FALSE(fitted.isNull());
    EXPECT_EQ(PixelUnderScenePoint(fitted, frame->Viewer()->Matrices(), view, p1.X, p1.Y, p1.Z),
              RgbOf(control->BodyColor));

    // The cameras into the box, then image 1's Z0 up by two steps of a tenth of the object's size.
    frame->Viewer()->FitExtents(nullptr, false, true);
    ASSERT_TRUE(FitFrameView(view));
    view.Zoom *= 0.5;
    TImageRecord* image1 = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image1);
    emit frame->ComboBox3->activated(ProjectImages.IndexOfObject(image1));
    frame->ComboBox4->setCurrentIndex(DataSetExterior);
    emit frame->ComboBox4->activated(DataSetExterior);
    const double unit = GetUnitFactor(LengthFamily, l.MetricUnitsObject, 0.0);
    frame->StepEdits[2]->setValue((control->MaxPoint.X - control->MinPoint.X) / 10.0 / unit);
    const double z0 = image1->Orientation.Exterior.Z0;
    QTest::mouseClick(frame->UpButtons[2], Qt::LeftButton);
    QTest::mouseClick(frame->UpButtons[2], Qt::LeftButton);
    const ExteriorOrientation& e = image1->Orientation.Exterior;
    ASSERT_GT(e.Z0 - z0, (control->MaxPoint.X - control->MinPoint.X) / 10.0);
    const QImage moved = frame->Panel5->GrabView();
    EXPECT_EQ(PixelUnderScenePoint(moved, frame->Viewer()->Matrices(), view, e.X0, e.Y0, e.Z0),
              RgbOf(l.SelectColor));
}

}  // namespace
