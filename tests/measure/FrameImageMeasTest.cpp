// The image measurement frame: the store rule, the measured values, the Measure switch, the
// series measurement with Stop, and the operators' debug picture.
#include "AlgorithmParameters.h"
#include "ChildForm.h"
#include "CodedTargets.h"
#include "FrameImageMeas.h"
#include "ImageCtrl.h"
#include "ImageMeasRules.h"
#include "ImageWindows.h"
#include "MeasureTestSupport.h"
#include "OperatorHooks.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "SyntheticTargets.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

class FrameImageMeasTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        auto owned = MakeImage(1, 100, 80);
        image = owned.get();
        AddImageRecord(ProjectImages, std::move(owned), false);
        CurrentImage = image;
        frame = std::make_unique<TFrameImageMeas>();
        frame->InitFrame();
        frame->PrepareFrame();
    }
    void TearDown() override
    {
        frame.reset();
        SetPointOperator({});
        LastOperatorStatus = 0;
        ResetProgramState();
    }
    // What the window hands the frame after a click at the pixel position.
    void Measure(double x, double y)
    {
        SetImagePoint(0, 0, frame->MeasuredPixelPoint, x, y);
        TransformPointAffineInverse(frame->MeasuredPixelPoint, frame->MeasuredPoint, image->Orientation.ImageToPixel);
        frame->StoreImagePoint();
    }
    int Count(int number) const
    {
        int n = 0;
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            n += p.PointNumber == number;
        return n;
    }

    TImageRecord* image = nullptr;
    std::unique_ptr<TFrameImageMeas> frame;
};

TEST_F(FrameImageMeasTest, SaveOffShowsTheValuesButStoresNothing)
{
    frame->CheckBox1->setChecked(false);
    frame->EditPoint->setValue(4);
    Measure(12.5, 7.25);
    EXPECT_TRUE(image->ImagePoints->Points.empty());
    EXPECT_EQ(frame->EditPoint->value(), 4);
    EXPECT_FALSE(frame->Label5->text().isEmpty());
}

TEST_F(FrameImageMeasTest, StoringAdvancesToTheNextFreeNumberAndOverwriteOffAppendsADuplicate)
{
    frame->EditPoint->setValue(3);
    Measure(10, 10);
    EXPECT_EQ(Count(3), 1);
    EXPECT_EQ(frame->EditPoint->value(), 4);
    EXPECT_EQ(image->ImagePoints->Selected, 0);
    EXPECT_TRUE(CurrentProject->Modified);

    frame->EditPoint->setValue(3);
    Measure(20, 20);  // Overwrite on: replaced
    EXPECT_EQ(Count(3), 1);
    EXPECT_DOUBLE_EQ(image->ImagePoints->Points[0].X, 20.0);

    frame->CheckBox3->setChecked(false);
    frame->EditPoint->setValue(3);
    Measure(30, 30);
    EXPECT_EQ(Count(3), 2);
}

TEST_F(FrameImageMeasTest, WarningAsksOnlyForExistingNumbersAndADeclinedOverwriteStillAdvances)
{
    frame->CheckBox2->setChecked(true);
    MessageAnswerer answer(mrNo);
    frame->EditPoint->setValue(5);
    Measure(10, 10);
    EXPECT_TRUE(answer.texts.isEmpty());
    EXPECT_EQ(Count(5), 1);

    frame->EditPoint->setValue(5);
    Measure(40, 40);
    ASSERT_EQ(answer.texts.size(), 1);
    EXPECT_EQ(answer.texts[0], "Overwrite existing point?");
    EXPECT_DOUBLE_EQ(image->ImagePoints->Points[0].X, 10.0);  // declined: unchanged
    EXPECT_EQ(frame->EditPoint->value(), 6);
}

// The largest number is stored; no number follows it: the frame says so and keeps it, and "+" too.
TEST_F(FrameImageMeasTest, AfterTheLargestNumberThereIsNoNextOne)
{
    MessageAnswerer answer(mrOK);
    frame->EditPoint->setValue(INT_MAX - 1);
    Measure(10, 10);
    EXPECT_EQ(frame->EditPoint->value(), INT_MAX);
    EXPECT_TRUE(answer.texts.isEmpty());
    Measure(20, 20);
    EXPECT_EQ(Count(INT_MAX), 1);
    EXPECT_EQ(frame->EditPoint->value(), INT_MAX);
    EXPECT_EQ(answer.texts, QStringList{QStringLiteral("No free number: numbers end at 2147483647")});

    answer.texts.clear();
    frame->NextFreeNumberClick();
    EXPECT_EQ(frame->EditPoint->value(), INT_MAX);
    EXPECT_EQ(answer.texts, QStringList{QStringLiteral("No free number: numbers end at 2147483647")});
}

TEST_F(FrameImageMeasTest, AFailedOperatorStoresNothingAndShowsTheCode)
{
    LastOperatorStatus = 3010;
    frame->EditPoint->setValue(2);
    Measure(10, 10);
    EXPECT_TRUE(image->ImagePoints->Points.empty());
    EXPECT_EQ(frame->EditPoint->value(), 2);
    EXPECT_FALSE(frame->Label19->isHidden());
    EXPECT_EQ(frame->Label19->text(), "Error=3010: No target in the window");
}

TEST_F(FrameImageMeasTest, PixelUnitsShowThreeDecimalsAndPx)
{
    frame->MeasuredPixelPoint.SX = 0.01234;
    Measure(12.34567, 7.5);
    frame->ToggleUnits();
    EXPECT_EQ(frame->Label5->text(), "12.346");
    EXPECT_EQ(frame->Label6->text(), "7.500");
    EXPECT_EQ(frame->Label2->text(), "px");
    EXPECT_EQ(frame->Label3->text(), "px");
    frame->ToggleUnits();
    EXPECT_EQ(frame->Label2->text(), "mm");
}

TEST_F(FrameImageMeasTest, MeasureSwitchesTheWindowIntoTheModeOfTheOperator)
{
    TChildForm1 window;
    window.SetImage(image);
    AlgorithmSettings.Algorithm = 6;
    AlgorithmSettings.Edge_Direction = 2;
    frame->ButtonMeasureClick();
    EXPECT_EQ(window.Mode(), TMeasureMode::MeasureEdgeVer);
    EXPECT_TRUE(frame->ButtonMeasure->isChecked());
    EXPECT_TRUE(frame->Timer1->isActive());
    frame->ButtonMeasureClick();
    EXPECT_EQ(window.Mode(), TMeasureMode::Nothing);
    EXPECT_FALSE(frame->ButtonMeasure->isChecked());
    AlgorithmSettings.Algorithm = 0;
    frame->ButtonMeasureClick();
    EXPECT_EQ(window.Mode(), TMeasureMode::MeasureImagePoints);
    window.Reset1Click();
}

// Prepared again while measuring (the window of the same image, or of another one, comes active), the
// frame stops the blinking and leaves the switch as it stands: down, captioned "Measure".
TEST_F(FrameImageMeasTest, PreparingAgainStopsTheBlinkAndLeavesTheSwitch)
{
    auto owned = MakeImage(4, 100, 80);
    TImageRecord* other = owned.get();
    AddImageRecord(ProjectImages, std::move(owned), false);
    for (TImageRecord* prepared : {image, other}) {
        SCOPED_TRACE(prepared->ImageNumber);
        TChildForm1 window, otherWindow;
        window.SetImage(image);
        otherWindow.SetImage(other);
        CurrentImage = image;
        frame->PrepareFrame();
        frame->ButtonMeasureClick();
        ASSERT_EQ(window.Mode(), TMeasureMode::MeasureImagePoints);
        ASSERT_TRUE(frame->Timer1->isActive());
        CurrentImage = prepared;
        frame->PrepareFrame();
        EXPECT_TRUE(frame->ButtonMeasure->isChecked());
        EXPECT_FALSE(frame->Timer1->isActive());
        EXPECT_EQ(frame->ButtonMeasure->text(), QStringLiteral("Measure"));
        EXPECT_EQ(window.Mode(), TMeasureMode::MeasureImagePoints);
        window.Reset1Click();
        frame->ButtonMeasure->setChecked(false);
    }
}

// A coded target measured with the ellipse operator in the window: "No.:" shows, in blue, the code
// its ring decodes to, not the point code the operator gives the point.
TEST_F(FrameImageMeasTest, TheDecodedTargetCodeIsShownInBlue)
{
    InstallMeasuringOperators();
    const QString bits = QStringLiteral("101100100010");
    int code = -1;
    ASSERT_EQ(DecodeRingCode(bits, 1, code), 0);
    image->Picture = CodedTarget(81, 40.3, 39.8, 12, bits, 0.2);
    frame->PrepareFrame();
    AlgorithmSettings.Algorithm = 3;
    AlgorithmSettings.DetectCode = 1;
    AlgorithmSettings.Ell_WindowSize = 20;
    AlgorithmSettings.PointThreshold = -1;
    ASSERT_NE(code, AlgorithmSettings.Ell_Pointcode);
    TChildForm1 window;
    window.SetImage(image);
    window.SizeImageWindow(true, 0, 0, 1.0);
    frame->ButtonMeasureClick();
    ASSERT_EQ(window.Mode(), TMeasureMode::MeasureImagePoints);
    Click(window.Mouse(), QPoint(41, 39));
    EXPECT_EQ(LastOperatorStatus, 0);
    EXPECT_EQ(AlgorithmSettings.TargetCode, code);
    EXPECT_EQ(frame->Label13->text(), QString::number(code));
    EXPECT_TRUE(frame->Label13->styleSheet().contains(QStringLiteral("blue")));
    EXPECT_EQ(Count(1), 1);  // the point itself keeps its number
    window.Reset1Click();
}

TEST_F(FrameImageMeasTest, StepsThroughThePointsAndAnEmptyListSelectsNothing)
{
    EXPECT_EQ(StepSelection(TPointStep::Previous, -1, 0), -1);
    EXPECT_EQ(StepSelection(TPointStep::Next, 2, 3), 2);
    EXPECT_EQ(StepSelection(TPointStep::Previous, 0, 3), 0);
    EXPECT_EQ(StepSelection(TPointStep::Last, 0, 3), 2);
    frame->StepClick(TPointStep::Previous);
    EXPECT_EQ(frame->Label8->text(), "- - -");
}

TEST_F(FrameImageMeasTest, ASeriesOfAnUnloadedImageLoadsMeasuresAndFreesIt)
{
    TempFolder folder;
    image->ImageFile = folder.file("series.png");
    ASSERT_EQ(image->Picture->SaveToFile(image->ImageFile), 0);
    image->Picture.reset();
    for (int n : {1, 2, 3}) {
        ImagePointRecord p;
        SetImagePoint(n, 0, p, 10.0 * n, 5.0 * n);
        AddPointXY(*image->ImagePoints, p);
    }
    int runs = 0;
    SetPointOperator([&](const TmcmImage& bitmap, AlgorithmParameters&, ImagePointRecord& p) {
        EXPECT_EQ(bitmap.Width(), 100);
        ++runs;
        p.X += 0.5;
        return 0;
    });
    AlgorithmSettings.Algorithm = 2;
    EXPECT_TRUE(frame->RemeasureImage(image));
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(image->Picture);
    ASSERT_EQ(image->ImagePoints->Points.size(), 3u);
    EXPECT_DOUBLE_EQ(image->ImagePoints->Points[1].X, 20.5);
    // The status of the last point measured, 0 included.
    EXPECT_TRUE(frame->Label19->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->Label19->text(), "Error=0: No error");

    // A file that cannot be loaded: False, points unchanged.
    const QString loadable = image->ImageFile;
    image->ImageFile = folder.file("missing.png");
    EXPECT_FALSE(frame->RemeasureImage(image));
    EXPECT_DOUBLE_EQ(image->ImagePoints->Points[1].X, 20.5);

    // An image without points: True and 0.
    image->ImageFile = loadable;
    image->ImagePoints->Points.clear();
    frame->Label19->hide();
    EXPECT_TRUE(frame->RemeasureImage(image));
    EXPECT_TRUE(frame->Label19->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->Label19->text(), "Error=0: No error");
}

TEST_F(FrameImageMeasTest, StopEndsTheSeriesAndPutsThePointsBack)
{
    for (int n : {1, 2, 3, 4}) {
        ImagePointRecord p;
        SetImagePoint(n, 0, p, 10.0 * n, 5.0 * n);
        AddPointXY(*image->ImagePoints, p);
    }
    const XYcoordinates before = image->ImagePoints->Points;
    int runs = 0;
    SetPointOperator([&](const TmcmImage&, AlgorithmParameters&, ImagePointRecord& p) {
        if (++runs == 2)
            frame->BitBtn5->click();  // Stop while the second point is measured
        p.X += 1.0;
        return 0;
    });
    AlgorithmSettings.Algorithm = 2;
    frame->SingleImageClick();
    EXPECT_EQ(runs, 2);  // ended after the current point
    EXPECT_FALSE(frame->SeriesRunning());
    ASSERT_EQ(image->ImagePoints->Points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_DOUBLE_EQ(image->ImagePoints->Points[i].X, before[i].X);
}

// "Edge point" picked by mistake for a series over targets: nothing is stored, and the frame says
// what the code means and how many points were stored, not only the bare code.
TEST_F(FrameImageMeasTest, ASeriesSaysWhatItsErrorMeansAndHowManyPointsItStored)
{
    for (int n : {1, 2, 3}) {
        ImagePointRecord p;
        SetImagePoint(n, 0, p, 20.0 * n, 30.0);
        AddPointXY(*image->ImagePoints, p);
    }
    const XYcoordinates before = image->ImagePoints->Points;
    // The edge operator finds no edge through a target's centre.
    SetPointOperator([](const TmcmImage&, AlgorithmParameters&, ImagePointRecord& p) {
        p.X += 0.25;
        return Status::NoEdge;
    });
    AlgorithmSettings.Algorithm = 6;
    frame->SingleImageClick();
    ASSERT_EQ(image->ImagePoints->Points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_DOUBLE_EQ(image->ImagePoints->Points[i].X, before[i].X);
    EXPECT_FALSE(frame->Label19->isHidden());
    EXPECT_EQ(frame->Label19->text(), "Error=3030: No edge found");
    EXPECT_EQ(frame->Label25->text(), "0 of 3 points stored");

    // One point fails, the last succeeds: the line shows the last status, the count tells the rest.
    int runs = 0;
    SetPointOperator([&](const TmcmImage&, AlgorithmParameters&, ImagePointRecord& p) {
        p.X += 0.25;
        return ++runs == 2 ? Status::NoTarget : Status::Ok;
    });
    AlgorithmSettings.Algorithm = 2;
    frame->SingleImageClick();
    EXPECT_EQ(frame->Label25->text(), "2 of 3 points stored");
    EXPECT_EQ(frame->Label19->text(), "Error=0: No error");
    // Save off: measured, but nothing stored.
    frame->CheckBox1->setChecked(false);
    frame->SingleImageClick();
    EXPECT_EQ(frame->Label25->text(), "0 of 3 points stored");
    // A code the status table lacks stays a bare code.
    EXPECT_EQ(OperatorStatusText(123456), "Error=123456");
}

TEST_F(FrameImageMeasTest, TheOperatorsPixelPrecisionsAreStoredInImageUnits)
{
    // Pixels of 0.01 mm by 0.02 mm: the point list holds sx', sy' in mm like x', y'; the frame keeps px.
    SetImageToPixelTransform(100, 80, image->Orientation.ImageToPixel, 0.01, 0.02);
    const auto findPoint = [&](int number) {
        ImagePointRecord p;
        EXPECT_GE(FindPointXY(*image->ImagePoints, number, p), 0);
        return p;
    };

    // A click: what the window hands over carries the operator's deviations in pixels.
    frame->EditPoint->setValue(7);
    SetImagePoint(0, 0, frame->MeasuredPixelPoint, 40.0, 30.0);
    frame->MeasuredPixelPoint.SX = 0.05;
    frame->MeasuredPixelPoint.SY = 0.1;
    TransformPointAffineInverse(frame->MeasuredPixelPoint, frame->MeasuredPoint, image->Orientation.ImageToPixel);
    frame->StoreImagePoint();
    EXPECT_NEAR(findPoint(7).SX, 0.0005, 1e-12);
    EXPECT_NEAR(findPoint(7).SY, 0.002, 1e-12);
    EXPECT_EQ(frame->Label16->text(), QStringLiteral("0.0500 px"));

    // The series measurement stores the same way.
    SetPointOperator([](const TmcmImage&, AlgorithmParameters&, ImagePointRecord& p) {
        p.SX = 0.2;
        p.SY = 0.3;
        return 0;
    });
    AlgorithmSettings.Algorithm = 3;
    EXPECT_TRUE(frame->RemeasureImage(image));
    EXPECT_NEAR(findPoint(7).SX, 0.002, 1e-12);
    EXPECT_NEAR(findPoint(7).SY, 0.006, 1e-12);
}

TEST_F(FrameImageMeasTest, TheOperatorsDebugPictureGetsAWindowButNeverJoinsTheProject)
{
    QMdiArea area;
    TImageWindowManager manager(&area, nullptr);
    AlgorithmSettings.PlotWindow = 1;
    TImageRecord* debug = GetDebugImageRecord();
    debug->Picture = MakeGreyPicture(30, 30);
    area.resize(800, 600);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    manager.ShowImageWindow(image);
    Measure(10, 10);
    EXPECT_TRUE(debug->Window);
    EXPECT_EQ(GetImageRecord(ProjectImages, 0), nullptr);
    EXPECT_EQ(ProjectImages.Count(), 1);
    // Its window comes up beside; the measured image stays current, so the frame keeps measuring in it.
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentImage, image);
    frame->PrepareFrame();
    EXPECT_EQ(frame->TargetImage, image);
    Measure(20, 20);
    EXPECT_EQ(image->ImagePoints->Points.size(), 2u);
    EXPECT_TRUE(!debug->ImagePoints || debug->ImagePoints->Points.empty());
    manager.CloseAllImageWindows();
    EXPECT_FALSE(debug->Window);
}

// The result window of the ellipse operator: a failed measurement crosses the whole overview out in
// red, a fitted ellipse is drawn in yellow about its centre; a click on the image box brings the
// whole image back.
TEST_F(FrameImageMeasTest, TheResultWindowShowsTheEllipseOrCrossesItOut)
{
    frame->resize(320, 900);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->PrepareFrame();
    AlgorithmSettings.PlotWindow = 1;
    AlgorithmSettings.Algorithm = 3;
    AlgorithmSettings.Ell_WindowSize = 10;  // a result window of half side 20
    SetPointOperator([](const TmcmImage&, AlgorithmParameters&, ImagePointRecord&) { return 0; });
    frame->Ergebnisbild1->trigger();
    ASSERT_TRUE(frame->Ergebnisbild1->isChecked());
    TmcmImageCtrl& view = *frame->OverviewImageCtrl;
    auto shot = [&view] {
        QCoreApplication::processEvents();
        return view.viewport()->grab().toImage();
    };
    auto near = [](const QImage& image, QPoint at, const QColor& colour) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.valid(at + QPoint(dx, dy)) && image.pixelColor(at + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    };

    SetImagePoint(0, 0, frame->ResultCentre, 50, 40);
    LastOperatorStatus = 3010;
    Measure(50, 40);
    ASSERT_TRUE(frame->ResultShown);
    QImage failed = shot();
    const int w = failed.width(), h = failed.height();
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1), QPoint(w - 1, 0)})
        EXPECT_EQ(failed.pixelColor(corner), QColor(Qt::red)) << corner.x() << "," << corner.y();

    LastOperatorStatus = 0;
    AlgorithmSettings.Ellipse = {50.0, 40.0, 8.0, 5.0, 0.0};
    Measure(50, 40);
    const QImage fitted = shot();
    EXPECT_NE(fitted.pixelColor(0, 0), QColor(Qt::red));
    const double s = view.Scale(), half = LayoutSettings.PixelCenterShift ? 0.5 : 0.0;
    ASSERT_EQ(frame->ResultHalfSize, 20);
    const int cx = int(std::nearbyint(s * (half + 20))), cy = int(std::nearbyint(s * (half + 20)));
    const QPoint right = view.ToViewport(QPoint(cx + int(std::lround(8 * s)), cy));
    EXPECT_TRUE(near(fitted, right, QColor(Qt::yellow)));

    QTest::mouseClick(frame->GroupBox1, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_FALSE(frame->ResultShown);
    EXPECT_TRUE(frame->Originalbild1->isChecked());
    EXPECT_FALSE(frame->Ergebnisbild1->isChecked());
}

TEST(ImageMeasRules, ResultWindowSizeByOperator)
{
    AlgorithmParameters settings;
    settings.CoG_WindowSize = 15;
    settings.Ell_WindowSize = 9;
    settings.CatchRadius = 12;
    EXPECT_EQ(ResultHalfSize(2, settings), 15);
    EXPECT_EQ(ResultHalfSize(3, settings), 18);
    EXPECT_EQ(ResultHalfSize(0, settings), 12);
    EXPECT_EQ(MeasureToggleMode(TMeasureMode::MeasureEdgeVer, 6, 2), TMeasureMode::Nothing);
    EXPECT_EQ(MeasureToggleMode(TMeasureMode::Nothing, 6, 1), TMeasureMode::MeasureEdgeHor);
    EXPECT_EQ(MeasureToggleMode(TMeasureMode::Nothing, 6, 0), TMeasureMode::MeasureEdgeAny);
    EXPECT_EQ(MeasureToggleMode(TMeasureMode::Nothing, 3, 2), TMeasureMode::MeasureImagePoints);
}

}  // namespace
