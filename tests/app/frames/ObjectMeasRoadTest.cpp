// The object point command as a user runs it on the demo project: images 1 and 2 oriented, Measure
// > Object coordinates, a new output object, targets 101 and 102 clicked in both windows and stored,
// Close ending the command. With TEVO_ROAD_PNG set the main window is saved there as a picture.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

#include "AlgorithmParameters.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "../measure/ClickTargets.h"
#include "CommandFramework.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "InfoFrames.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "ProgramState.h"
#include "Resection.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TFrameObjectMeas.h"
#include "TMainForm.h"

TEST(ObjectMeasRoad, TwoTargetsMeasuredInTwoWindowsThroughTheMainWindow)
{
    DemoMeasureRoad road(RegisterInfoFrames);
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    TImageRecord* const* images = road.pair.images;
    TChildForm1* windows[2] = {};
    for (int k = 0; k < 2; ++k) {
        windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
        ASSERT_TRUE(windows[k]) << "image " << k + 1 << " has no window";
    }
    CurrentObject = road.pair.control;
    LayoutSettings.PixelCenterShift = 1;
    LayoutSettings.EpipolarLine.Show = true;
    LayoutSettings.MetricUnitsImage = 0;  // µm: py' must not take it
    AlgorithmSettings.Algorithm = 0;
    FunctionSettings.ObjectMeasureMode = 0;
    windows[0]->FormActivate();

    QAction* command = form.Command(QStringLiteral("MessenObjektkoordinaten1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FrameObjectMeas"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFrameObjectMeas*>();
    ASSERT_TRUE(frame && frame->isVisible());

    // A new output object typed into the output box and created.
    frame->ComboBox2->setEditText(QStringLiteral("Measured"));
    QTest::mouseClick(frame->SpeedButton6, Qt::LeftButton);
    TBodyRecord* measured = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Measured"), measured), 0);
    EXPECT_EQ(frame->OutputObject, measured);

    for (int number : {101, 102}) {
        SCOPED_TRACE(number);
        ASSERT_NO_FATAL_FAILURE(MeasureInBothWindows(*frame, windows, images, number));
        EXPECT_EQ(frame->EditPoint->text(), QString::number(number + 1));  // the number advanced
        // py', the spatial standard deviation over the ray length, is a ratio shown without a unit.
        const QString py = frame->LabelpY->text();
        ASSERT_TRUE(py.startsWith(QStringLiteral("py'= "))) << py.toStdString();
        double ratio = -1.0;
        EXPECT_TRUE(TextToFloat(py.mid(5), ratio)) << py.toStdString();
        EXPECT_GE(ratio, 0.0);
        EXPECT_LT(ratio, 0.01);
    }
    // A number the files cannot keep is refused where it is typed: said, and nothing stored.
    for (const char* number : {"0", "-101"}) {
        SCOPED_TRACE(number);
        road.dialogs.shown.clear();
        const int before = measured->Points->Count;
        for (int k = 0; k < 2; ++k) {
            windows[k]->FormActivate();
            if (!frame->Measuring)
                QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
            ImagePointRecord target;
            ASSERT_GE(FindPointXY(*images[k]->ImagePoints, 101, target), 0);
            ClickTargets(*windows[k], *images[k], {target});
        }
        frame->EditPoint->setText(QLatin1String(number));
        ASSERT_TRUE(frame->ButtonCalc->isEnabled());
        QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
        EXPECT_EQ(road.dialogs.shown, QStringList{QStringLiteral("Invalid input")});
        EXPECT_EQ(measured->Points->Count, before);
    }
    // Esc stops measuring; the rays taken so far stay in the table.
    if (!frame->Measuring)
        QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    const int rays = frame->ListView1->model()->rowCount();
    ASSERT_GT(rays, 0);
    form.HandleShortcutKey(Qt::Key_Escape, 0);
    EXPECT_FALSE(frame->Measuring);
    EXPECT_EQ(frame->ListView1->model()->rowCount(), rays);
    EXPECT_EQ(windows[0]->Mode(), TMeasureMode::Nothing);
    if (const QString png = qEnvironmentVariable("TEVO_ROAD_PNG"); !png.isEmpty())
        form.grab().save(png);
    for (int number : {101, 102}) {
        ObjectPointRecord p, t;
        ASSERT_GE(FindPointXYZ(*measured->Points, number, p), 0) << number;
        ASSERT_GE(FindPointXYZ(*road.pair.truth->Points, number, t), 0);
        EXPECT_LT(std::hypot(p.X - t.X, p.Y - t.Y, p.Z - t.Z), 10.0) << number;  // 1 cm in mm
    }
    EXPECT_TRUE(CurrentProject->Modified);

    // A click on an object point in the coordinates table puts its number into No.
    TFrame* table = form.Frame(QStringLiteral("FramePoints"));
    ASSERT_TRUE(table);
    auto* points = qobject_cast<TFramePoints*>(table);
    if (!points)
        points = table->findChild<TFramePoints*>();
    ASSERT_TRUE(points);
    form.ShowFrame(table, true);
    CurrentObject = measured;
    points->FillTable(ptObjectPoints);
    points->SelectPoint(101);
    points->ListView1Click();
    EXPECT_EQ(frame->EditPoint->text(), QStringLiteral("101"));

    QTest::mouseClick(frame->Panel4, Qt::LeftButton);  // Close
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(CommandMode, 0);
    EXPECT_EQ(windows[0]->Mode(), TMeasureMode::Nothing);
    CurrentProject->Modified = false;  // no question about saving at the end
}
