// The image configuration dialog's preview on a GL widget: the cameras of a previewed ring are drawn
// where the headless projection puts their projection centres, and closing removes the images.
#include "GlPixels.h"
#include "AppTestSupport.h"
#include "NewImagesForm.h"

#include "CameraRecord.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Viewer3D.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <numbers>

namespace {

using NewImagesGlHost = TDetachedMainServices;

}  // namespace

// Needs an xcb display with GL; the environment and host give the form its services, and one
// camera with a 36 × 24 format is registered for the ring.
TEST(NewImagesPreviewGl, PreviewCamerasAreDrawnAtTheirStations)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !OffscreenGLAvailable())
        GTEST_SKIP() << "no display with GL (run under xvfb-run)";
    AppEnvironment environment;
    NewImagesGlHost host;
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Ring");
    camera->Interior.Ck = -50;
    camera->Interior.FormatXmin = -18;
    camera->Interior.FormatXmax = 18;
    camera->Interior.FormatYmin = -12;
    camera->Interior.FormatYmax = 12;
    ProjectCameras.AddCamera(std::move(camera));
    // Cameras and field-of-view lines share one colour on a black background with axes, raster and
    // lenses off, so any camera pixel is unambiguous.
    LayoutSettings.Shading = 1;
    LayoutSettings.ShowCoordinateAxes = 0;
    LayoutSettings.RasterLine.Show = 0;
    LayoutSettings.ShowCameras = 1;
    LayoutSettings.ShowLenses = 0;
    LayoutSettings.CameraColor = 0x0000FF;
    LayoutSettings.FieldOfViewLine.Color = 0x0000FF;
    LayoutSettings.BackgroundColor = 0x000000;
    LayoutSettings.CameraSize = 300;

    // The preview is built on a GL widget, and the test checks it really got one before probing
    // pixels.
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::GLWidget);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.PanelPreview->Kind(), ViewerSurfaceKind::GLWidget);
    // Category 1 with the "Closed" scheme and π/2 as the second parameter makes the preview create
    // the four images the assertion expects; activated is emitted by hand because setCurrentIndex
    // alone does not emit it.
    form.ComboCategory->setCurrentIndex(1);
    emit form.ComboCategory->activated(1);
    form.ComboScheme->setCurrentIndex(0);  // "Closed"
    emit form.ComboScheme->activated(0);
    ShowValueInEdit(form.ParamEdits[1], std::numbers::pi / 2, 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0, 6, false);
    ASSERT_EQ(form.PreviewClick(), 4);

    form.PopupCommand(3);  // 2D-XY
    TViewport& view = form.CurrentView();
    // Fits the extents with the cameras included, then zooms to 0.8 of the fit so symbols near the
    // rim stay inside the image.
    form.Viewer().FitExtents(nullptr, true, true);
    view.Zoom = FitZoom(view) * 0.8;
    const QImage shot = form.PanelPreview->GrabView();
    ASSERT_FALSE(shot.isNull());
    // Projects each image's projection centre with the preview's own matrices; every one must land
    // on a pixel in the camera colour.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const ExteriorOrientation& e = ProjectImages.Object(i)->Orientation.Exterior;
        EXPECT_EQ(PixelUnderScenePoint(shot, form.Viewer().Matrices(), view, e.X0, e.Y0, e.Z0),
                  RgbOf(LayoutSettings.CameraColor))
            << i;
    }
    // Rejecting the dialog must remove the previewed images from ProjectImages, leaving none.
    form.done(QDialog::Rejected);
    EXPECT_EQ(ProjectImages.Count(), 0);
}
