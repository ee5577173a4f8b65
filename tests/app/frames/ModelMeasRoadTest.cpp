// The model point command on the demo project: images 1 and 2 oriented, a model of them whose system
// is the object system shifted, Measure > Model coordinates, targets 101 and 102 clicked in both
// windows and stored into the model's points; another command hiding the frame gives the images
// their own orientations back.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "AlgorithmParameters.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "../measure/ClickTargets.h"
#include "CommandFramework.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "ProgramState.h"
#include "Resection.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StereoMouse.h"
#include "TFrameObjectMeas.h"
#include "TMainForm.h"

namespace {

// The model system: the object system shifted by this much (mm).
constexpr double kModelRoadShiftX = -1000.0;
constexpr double kModelRoadShiftY = 500.0;
}  // namespace

TEST(ModelMeasRoad, ModelPointsMeasuredInBothWindowsAndTheImagesOrientationsComeBack)
{
    DemoMeasureRoad road;
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    TImageRecord* const* images = road.pair.images;
    const ExteriorOrientation own[2] = {images[0]->Orientation.Exterior, images[1]->Orientation.Exterior};
    auto made = std::make_unique<TModelRecord>();
    TModelRecord* model = made.get();
    model->ModelName = QStringLiteral("Model 1-2");
    model->LeftImage = images[0];
    model->RightImage = images[1];
    model->ModelOriented = 1;
    ExteriorOrientation* modelSides[2] = {&model->LeftExterior, &model->RightExterior};
    for (int k = 0; k < 2; ++k) {
        *modelSides[k] = own[k];
        modelSides[k]->X0 += kModelRoadShiftX;
        modelSides[k]->Y0 += kModelRoadShiftY;
        modelSides[k]->CoordSystem = 1;
    }
    ProjectModels.Add(model->ModelName, std::move(made));
    CurrentModel = model;
    CurrentObject = road.pair.control;
    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    FunctionSettings.ObjectMeasureMode = 0;
    FunctionSettings.StereoMatchingMode = 0;
    form.UpdateMenuState();

    QAction* command = form.Command(QStringLiteral("MessenModellkoordinaten1"));
    ASSERT_TRUE(command && command->isVisible() && command->isEnabled());
    command->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FrameObjectMeas"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFrameObjectMeas*>();
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_EQ(frame->Panel2->text(), QStringLiteral("Model point measurement"));
    EXPECT_FALSE(frame->GroupBox4->isVisible());
    EXPECT_TRUE(frame->CheckBox4->isChecked());
    ASSERT_TRUE(model->ModelPoints);
    EXPECT_EQ(frame->OutputObject, model->ModelPoints.get());
    EXPECT_DOUBLE_EQ(images[0]->Orientation.Exterior.X0, own[0].X0 + kModelRoadShiftX);
    EXPECT_EQ(images[1]->Orientation.Exterior.CoordSystem, 1);
    {
        // Model coordinates are read and shown without a metric unit, whatever the object unit.
        const std::uint8_t objectUnit = LayoutSettings.MetricUnitsObject;
        LayoutSettings.MetricUnitsObject = 2;
        ObjectPointRecord typed;
        for (QLineEdit* edit : {frame->EditX, frame->EditY, frame->EditZ})
            edit->setText(QStringLiteral("1.5"));
        ASSERT_TRUE(frame->ReadPointFromEdits(typed));
        EXPECT_DOUBLE_EQ(typed.X, 1.5);
        LayoutSettings.MetricUnitsObject = objectUnit;
    }

    TChildForm1* windows[2] = {};
    for (int k = 0; k < 2; ++k) {
        windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
        ASSERT_TRUE(windows[k]) << "image " << k + 1 << " has no window";
    }
    for (int number : {101, 102}) {
        SCOPED_TRACE(number);
        ASSERT_NO_FATAL_FAILURE(MeasureInBothWindows(*frame, windows, images, number));
        EXPECT_EQ(frame->EditPoint->text(), QString::number(number + 1));  // the number moved on
    }
    // Goto marks a model point in both windows in the model point style.
    frame->EditPoint->setText(QStringLiteral("101"));
    QTest::mouseClick(frame->spGotoPoint, Qt::LeftButton);
    for (TChildForm1* window : windows) {
        ASSERT_TRUE(window->Mouse().HasMarkPoint && window->Mouse().HasMarkStyle);
        EXPECT_EQ(window->Mouse().MarkPoint.PointNumber, 101);
        EXPECT_EQ(window->Mouse().MarkStyle.Color, LayoutSettings.ModelPoint.Color);
        EXPECT_EQ(window->Mouse().MarkStyle.Type, LayoutSettings.ModelPoint.Type);
    }
    for (int number : {101, 102}) {
        ObjectPointRecord p, t;
        ASSERT_GE(FindPointXYZ(*model->ModelPoints->Points, number, p), 0) << number;
        ASSERT_GE(FindPointXYZ(*road.pair.truth->Points, number, t), 0);
        // Within 1 cm of the true point carried into the model system.
        EXPECT_LT(std::hypot(p.X - (t.X + kModelRoadShiftX), p.Y - (t.Y + kModelRoadShiftY), p.Z - t.Z), 10.0)
            << number;
        EXPECT_LT(FindPointXYZ(*road.pair.control->Points, number, t), 0);  // no project object got it
    }

    // Esc stops measuring; the frame stays and so do the model's orientations.
    if (!frame->Measuring)
        QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    ASSERT_TRUE(frame->Measuring);
    QTest::keyRelease(&form, Qt::Key_Escape);
    EXPECT_FALSE(frame->Measuring);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_DOUBLE_EQ(images[1]->Orientation.Exterior.X0, own[1].X0 + kModelRoadShiftX);

    // Another command hides the frame without its Close: the images' own orientations are back.
    form.Command(QStringLiteral("MessenPasspunkte1"))->trigger();
    EXPECT_FALSE(frame->isVisible());
    for (int k = 0; k < 2; ++k) {
        EXPECT_DOUBLE_EQ(images[k]->Orientation.Exterior.X0, own[k].X0) << k;
        EXPECT_DOUBLE_EQ(images[k]->Orientation.Exterior.Y0, own[k].Y0) << k;
        EXPECT_EQ(images[k]->Orientation.Exterior.CoordSystem, own[k].CoordSystem) << k;
    }
    // The object command afterwards measures into the current object again.
    form.Command(QStringLiteral("MessenObjektkoordinaten1"))->trigger();
    EXPECT_EQ(frame->OutputObject, road.pair.control);
    EXPECT_EQ(frame->Panel2->text(), QStringLiteral("Object point measurement"));
    EXPECT_DOUBLE_EQ(images[0]->Orientation.Exterior.X0, own[0].X0);
    QTest::mouseClick(frame->Panel4, Qt::LeftButton);

    // A floating mark running with no frame in sight: Esc stops it, and so does Edit > Reset.
    ObjectPointRecord start;
    ASSERT_TRUE(StartFloatingMark(start, &form));
    QTest::keyRelease(&form, Qt::Key_Escape);
    EXPECT_EQ(StereoMouse, nullptr);
    ASSERT_TRUE(StartFloatingMark(start, &form));
    form.Command(QStringLiteral("Zuruecksetzen1"))->trigger();
    EXPECT_EQ(StereoMouse, nullptr);
    StopFloatingMark();  // harmless when stopped; no grab left behind should the checks fail
    CurrentProject->Modified = false;  // no question about saving at the end
    ResetStereoModels();
}
