// The zoom window as a user drives it: keys, wheel, held arrow buttons and the cross, alone and
// opened from an image window whose measurement takes the pick.
#include "AlgorithmParameters.h"
#include "EventLoopChecks.h"
#include "ChildForm.h"
#include "ImageWindowHost.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "ReadOut.h"
#include "Settings.h"
#include "TZoomForm1.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A mouse movement without a button over the view (QTest's moves do not reach offscreen widgets).
void zoomMove(QWidget* view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

class ZoomFormTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override
    {
        SetModalHook({});
        SetZoomWindowProvider({});
        RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints, {});
        ResetProgramState();
    }
    // Opens the form modally around the pixel; the hook drives it.
    void Run(TZoomForm1& form, const TmcmImage& picture, int cx, int cy, std::function<void(TZoomForm1&)> drive)
    {
        form.ShowZoomAround(&picture, cx, cy, QPoint(400, 300));
        SetModalHook([drive](QDialog& dialog) { drive(static_cast<TZoomForm1&>(dialog)); });
        RunModal(form);
        SetModalHook({});
    }
};

TEST_F(ZoomFormTest, KeysChangeBrightnessContrastChannelsAndFactorWithinTheirLimits)
{
    const auto picture = MakeColourPicture(200, 150);
    TZoomForm1 form;
    form.Z = 8.0;
    Run(form, *picture, 5, 5, [&](TZoomForm1& f) {
        // A cursor at (5, 5): the view starts at the corner, not centred on the cursor.
        EXPECT_EQ(f.View.L, 0);
        EXPECT_EQ(f.View.T, 0);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Zoom factor 838%  "));
        EXPECT_EQ(f.ViewImage().Width(), 24);
        EXPECT_EQ(f.ViewImage().Pixel(3, 2), picture->Pixel(3, 2));

        for (int i = 0; i < 200; ++i)
            QTest::keyClick(&f, Qt::Key_H);
        EXPECT_EQ(f.ZoomBrightness, -255);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Zoom factor 838%  RGB 24 bit"));
        for (int i = 0; i < 200; ++i)
            QTest::keyClick(&f, Qt::Key_K, Qt::ShiftModifier);
        EXPECT_EQ(f.ZoomContrast, 254);
        QTest::keyClick(&f, Qt::Key_0);
        EXPECT_EQ(f.ZoomBrightness, 0);
        EXPECT_EQ(f.ZoomContrast, 0);
        EXPECT_EQ(f.ViewImage().Pixel(7, 9), picture->Pixel(7, 9));

        // The green channel of the cut as grey values; the original view again with O.
        QTest::keyClick(&f, Qt::Key_G);
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("Green")));
        ASSERT_EQ(f.ViewImage().ImageFormat(), IF_GREY8);
        EXPECT_EQ(f.ViewImage().ScanLine(9)[7], 9);  // green holds y
        QTest::keyClick(&f, Qt::Key_O);
        EXPECT_EQ(f.ViewImage().ImageFormat(), IF_RGB24);
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("RGB 24 bit")));

        // The plus key keeps 8; the minus key and the wheel step down and re-cut the view.
        QTest::keyClick(&f, Qt::Key_Plus);
        EXPECT_EQ(f.windowTitle().left(16), QStringLiteral("Zoom factor 838%"));
        QTest::keyClick(&f, Qt::Key_Minus);
        EXPECT_EQ(f.View.H, 13);  // Trunc(201 / (2 x 7.375))
        EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Zoom factor 773%")));
        for (int i = 0; i < 10; ++i)
            f.WheelTurned(-120);
        EXPECT_EQ(f.View.H, 100);
        EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Zoom factor 100%")));
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(form.Tag, 0);
    EXPECT_FALSE(form.isVisible());

    // A grey picture has no blue channel: view and text stay.
    const auto grey = MakeGreyPicture(100, 100);
    Run(form, *grey, 50, 50, [](TZoomForm1& f) {
        QTest::keyClick(&f, Qt::Key_O);
        const QString title = f.windowTitle();
        QTest::keyClick(&f, Qt::Key_B);
        EXPECT_EQ(f.windowTitle(), title);
        EXPECT_EQ(f.ViewImage().ImageFormat(), IF_GREY8);
        f.reject();
    });
}

TEST_F(ZoomFormTest, HeldArrowButtonRepeatsUntilReleasedAndArrowKeysStepOnce)
{
    const auto picture = MakeColourPicture(400, 300);
    TZoomForm1 form;
    form.Z = 8.0;
    Run(form, *picture, 200, 150, [](TZoomForm1& f) {
        const int left = f.View.L;
        const QPoint where = f.pos();
        QTest::keyClick(&f, Qt::Key_Right);
        EXPECT_EQ(f.View.L, left + 4);  // Round(30 / 8.375)
        EXPECT_EQ(f.pos(), where);      // the form stays where it is
        QTest::keyClick(&f, Qt::Key_Up);
        EXPECT_EQ(f.View.T, 150 - 12 - 4);

        QTest::mousePress(f.SpeedButton3, Qt::LeftButton);
        EXPECT_TRUE(f.Timer1->isActive());
        EXPECT_EQ(f.Timer1->interval(), 100);
        EXPECT_WITHIN(3000, f.View.L <= left - 8);
        QTest::mouseRelease(f.SpeedButton3, Qt::LeftButton);
        EXPECT_FALSE(f.Timer1->isActive());
        EXPECT_EQ(f.HeldButton, nullptr);
        f.reject();
    });
}

TEST_F(ZoomFormTest, TheCrossPicksWithThePixelCorrectionAndFeedsTheReadouts)
{
    const auto picture = MakeColourPicture(200, 150);
    struct Case {
        int correction;
        double dx;
    };
    const Case cases[] = {{0, 100.0 / 4.02}, {1, 100.5 / 4.02 - 0.5}};
    struct StatusHost : TImageWindowHost {
        void ShowStatusText(int panel, const QString& text) override
        {
            if (panel == 2)
                status = text;
        }
        QString status;
    } host;
    InstallImageWindowHost(&host);
    for (const Case& c : cases) {
        FunctionSettings.PixelCorrection = std::uint8_t(c.correction);
        TZoomForm1 form;
        form.Z = 4.0;
        Run(form, *picture, 100, 70, [&host](TZoomForm1& f) {
            zoomMove(f.ZoomImage, QPoint(40, 60));
            EXPECT_EQ(f.Cross, QPoint(40, 60));
            // View position, then the picked pixel position with one decimal.
            EXPECT_EQ(host.status, QStringLiteral("40/60    %1/%2")
                                       .arg(f.Picked.X, 0, 'f', 1)
                                       .arg(f.Picked.Y, 0, 'f', 1));
            QTest::mouseClick(f.ZoomImage, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        });
        EXPECT_EQ(form.Tag, 1);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(form.Result.X, form.View.L + c.dx) << c.correction;
        EXPECT_DOUBLE_EQ(form.Result.Y, form.View.T + c.dx) << c.correction;
        EXPECT_NEAR(form.Result.X - form.View.L, c.correction == 0 ? 24.88 : 24.5, 0.005);
    }
    InstallImageWindowHost(nullptr);
}

// The image window's zoom window: the pick is measured once shifted by half a pixel, by the
// correction or by the window's rule, and the window's read-outs follow the cross, read it where it
// is measured and take the pixel under it.
TEST_F(ZoomFormTest, OpenedFromTheImageWindowItsPickIsMeasured)
{
    auto image = MakeImage(1, 300, 200);
    image->Picture = MakeColourPicture(300, 200);
    TChildForm1 window;
    window.resize(300, 200);
    window.SetImage(image.get());
    window.SizeImageWindow(true, 0, 0, 1.0);
    QWidget owner;
    InstallZoomWindow(&owner);
    LayoutSettings.ZoomFactor = 4;
    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    std::vector<ImagePointRecord> received;
    RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints,
                            [&](TMeasureClick& click) { received.push_back(click.Position); });
    window.SetMeasuringMode(TMeasureMode::MeasureImagePoints);

    struct Case {
        int correction;
        double x;  // relative to the view's left column
    };
    const Case cases[] = {{0, 100.0 / 4.02 - 0.5}, {1, 100.5 / 4.02 - 0.5}, {2, 99.5 / 4.02 + 0.5}};
    for (const Case& c : cases) {
        FunctionSettings.PixelCorrection = std::uint8_t(c.correction);
        received.clear();
        int left = -1;
        double trackedX = -1.0;
        QPoint trackedPixel;
        SetModalHook([&](QDialog& dialog) {
            auto& zoom = static_cast<TZoomForm1&>(dialog);
            EXPECT_TRUE(zoom.windowTitle().startsWith(QStringLiteral("Zoom factor 402%")));
            left = zoom.View.L;
            zoomMove(zoom.ZoomImage, QPoint(100, 100));
            trackedX = window.Mouse().CursorPixelX;
            trackedPixel = window.Mouse().CursorPixel;
            QTest::mouseClick(zoom.ZoomImage, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        });
        window.Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(150, 100));
        window.Mouse().MouseUp(Qt::RightButton, Qt::NoModifier, QPoint(150, 100));
        SetModalHook({});
        ASSERT_EQ(received.size(), 1u) << c.correction;
        EXPECT_EQ(left, 150 - 25);
        EXPECT_NEAR(received[0].X, left + c.x, 1e-9) << c.correction;
        // The read-outs took the pick where it is measured.
        EXPECT_NEAR(trackedX, received[0].X, 1e-9) << c.correction;
        // Their pixel is the one under the cross, 24.9 zoomed pixels into the view, whatever the correction.
        EXPECT_EQ(trackedPixel.x(), left + 24) << c.correction;
    }

    // Esc in the zoom window measures nothing.
    received.clear();
    SetModalHook([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    window.Mouse().MouseUp(Qt::RightButton, Qt::NoModifier, QPoint(150, 100));
    SetModalHook({});
    EXPECT_TRUE(received.empty());
}

// Insert (the popup's "Zoom window") measures the pick: the click's read-out is taken where the point
// is stored, and the next click's distance is the one between the two stored points.
TEST_F(ZoomFormTest, AnInsertPickIsReadWhereItIsStored)
{
    auto image = MakeImage(1, 300, 200);
    image->Picture = MakeColourPicture(300, 200);
    TChildForm1 window;
    window.resize(300, 200);
    window.SetImage(image.get());
    window.SizeImageWindow(true, 0, 0, 1.0);
    QWidget owner;
    InstallZoomWindow(&owner);
    LayoutSettings.ZoomFactor = 4;
    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    struct ClickHost : TImageWindowHost {
        void UpdateReadouts(const TImageMouse& mouse, TImageRecord* record, const TmcmImage* bitmap, bool onClick,
                            TColor colour) override
        {
            if (onClick)
                clicks.push_back(ComputeReadoutValues(CursorReadoutOf(mouse, record, bitmap, true, colour), 0));
        }
        std::vector<TReadoutValues> clicks;
    } host;
    InstallImageWindowHost(&host);
    std::vector<ImagePointRecord> received;
    RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints,
                            [&](TMeasureClick& click) { received.push_back(click.Position); });
    window.SetMeasuringMode(TMeasureMode::MeasureImagePoints);

    for (const int correction : {0, 1, 2}) {
        FunctionSettings.PixelCorrection = std::uint8_t(correction);
        received.clear();
        host.clicks.clear();
        SetModalHook([](QDialog& dialog) {
            auto& zoom = static_cast<TZoomForm1&>(dialog);
            zoomMove(zoom.ZoomImage, QPoint(100, 100));
            QTest::mouseClick(zoom.ZoomImage, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        });
        window.Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(150, 100));
        window.Zoom1Click();
        SetModalHook({});
        // An ordinary click 40 pixels further right, stored at 189.5 by the pixel-centre rule.
        window.Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(190, 100));
        window.Mouse().MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(190, 100));
        ASSERT_EQ(received.size(), 2u) << correction;
        ASSERT_EQ(host.clicks.size(), 2u) << correction;
        EXPECT_NEAR(host.clicks[0].X, received[0].X, 1e-9) << correction;
        EXPECT_NEAR(host.clicks[0].Y, received[0].Y, 1e-9) << correction;
        EXPECT_DOUBLE_EQ(received[1].X, 189.5);
        EXPECT_NEAR(host.clicks[1].SImage, std::hypot(received[1].X - received[0].X, received[1].Y - received[0].Y),
                    1e-9)
            << correction;
    }
    InstallImageWindowHost(nullptr);
}

}  // namespace
