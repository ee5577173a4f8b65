// The object point frame storing points one after another without retyping the number: each store
// is a point of its own and the number moves on, whichever body is browsed; a refused number is
// marked until a store takes one; the floating-mark buttons keep the typed number; a point of another
// method or a mark moved by its buttons takes no precisions from an intersected one; Save without a
// new point stores no duplicate; Calculate and Save carry their pictures; a
// frame whose object went measures into "New object".
#include "Bodies.h"
#include "CameraModel.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "ProjectBound.h"
#include "Settings.h"
#include "StereoMouse.h"
#include "SyntheticCameras.h"
#include "TFrameObjectMeas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

class ObjectMeasStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        AddCloseRangePair(images);
        FunctionSettings.ObjectMeasureMode = 0;
        FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError = 0.0;
        frame.InitFrame();
    }
    void TearDown() override { ResetProgramState(); }

    // The point measured exactly in both images (or the second ray off in x' by the shift, mm), as
    // the windows hand it over.
    void MeasureBoth(const ObjectPointRecord& point, double shift = 0.0)
    {
        for (int k = 0; k < 2; ++k) {
            ImagePointRecord q;
            ASSERT_TRUE(ObjectToImage(point, images[k]->Orientation, q));
            if (k == 1)
                q.X += shift;
            frame.Session.AddRow(k + 1, q.X, q.Y);
            frame.Session.AddRay(q, k + 1);
        }
        frame.UpdateControls();
        ASSERT_TRUE(frame.ButtonCalc->isEnabled());
    }
    QColor NumberColour() const { return frame.EditPoint->palette().color(QPalette::Text); }

    TImageRecord* images[2] = {};
    TFrameObjectMeas frame;
};

// The menu's default measures into one body for input and output; "Output" browses the output body.
TEST_F(ObjectMeasStore, TwoCalculatesInARowStoreTwoPointsUnderNumbersThatMoveOn)
{
    struct Case {
        const char* name;
        bool inputIsOutput;
        bool outputTicked;
    };
    const Case cases[] = {
        {"input = output, Input ticked", true, false},
        {"input = output, Output ticked", true, true},
        {"input apart, Output ticked", false, true},
        {"input apart, Input ticked", false, false},
    };
    ObjectPointRecord first, second;
    SetObjectPoint(0, first, 1.2, 0.9, 0.3);
    SetObjectPoint(0, second, 0.8, 1.1, 0.1);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Body %1").arg(++run));
        frame.StartObjectKind(output);
        if (!c.inputIsOutput)
            frame.InputObject = ProjectObjects.NewBody(QStringLiteral("Input %1").arg(run));
        frame.PrepareFrame();
        ASSERT_EQ(frame.OutputObject, output);
        (c.outputTicked ? frame.RadioButton2 : frame.RadioButton1)->setChecked(true);

        frame.EditPoint->setText(QStringLiteral("900"));
        ASSERT_NO_FATAL_FAILURE(MeasureBoth(first));
        frame.ButtonCalc->click();
        EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("901"));
        ASSERT_NO_FATAL_FAILURE(MeasureBoth(second));
        frame.ButtonCalc->click();
        EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("902"));

        ASSERT_TRUE(output->Points);
        EXPECT_EQ(output->Points->Count, 2);
        const ObjectPointRecord* truths[2] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            ObjectPointRecord p;
            ASSERT_GE(FindPointXYZ(*output->Points, 900 + i, p), 0) << 900 + i;
            EXPECT_LT(std::hypot(p.X - truths[i]->X, p.Y - truths[i]->Y, p.Z - truths[i]->Z), 1e-6) << 900 + i;
        }
    }
}

// A point of another method stored (Save ticked) after an intersected one has no precisions: neither
// the intersected point's sX, sY, sZ nor its covariance.
TEST_F(ObjectMeasStore, APointOfAnotherMethodTakesNoPrecisionsFromTheIntersectedOne)
{
    MessageAnswerer answers(mrOK);
    TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Measured"));
    frame.StartObjectKind(output);
    frame.PrepareFrame();
    frame.CheckBox1->setChecked(true);
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].ErrorModel = 1;  // with its covariance
    ObjectPointRecord point;
    SetObjectPoint(0, point, 1.2, 0.9, 0.3);
    struct Case {
        const char* name;
        int method;
    };
    const Case cases[] = {{"3D floating mark, by Enter", 1}, {"projective transformation, by a click", 4}};
    int number = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionSettings.ObjectMeasureMode = 0;
        frame.EditPoint->setText(QString::number(number));
        ASSERT_NO_FATAL_FAILURE(MeasureBoth(point, 0.05));
        frame.ButtonCalc->click();
        ObjectPointRecord stored;
        ASSERT_GE(FindPointXYZ(*output->Points, number, stored), 0);
        ASSERT_GT(stored.SX, 0.0) << "the intersected point has precisions";
        ASSERT_NE(stored.Covariance(1, 1), 0.0);
        ++number;
        ASSERT_EQ(frame.EditPoint->text(), QString::number(number));

        FunctionSettings.ObjectMeasureMode = std::uint8_t(c.method);
        if (c.method == 1) {
            ASSERT_TRUE(StartFloatingMark(point, nullptr));
            frame.CalculatePoint(nullptr);  // as the main window's Enter does
            StopFloatingMark();
        } else {
            TMeasureClick click;
            click.Mode = TMeasureMode::MeasureMonoPlotting;
            click.Image = images[0];
            SetImagePoint(0, 0, click.ImagePoint, 3.0, -2.0);
            click.Corrected = click.ImagePoint;
            frame.CalculatePoint(&click);
        }
        ASSERT_GE(FindPointXYZ(*output->Points, number, stored), 0);
        EXPECT_EQ(stored.SX, 0.0);
        EXPECT_EQ(stored.SY, 0.0);
        EXPECT_EQ(stored.SZ, 0.0);
        EXPECT_EQ(stored.PointCode, 0);  // the intersection's count of rays
        for (double e : stored.Covariance.e)
            EXPECT_EQ(e, 0.0);
        ++number;
    }
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(ObjectMeasStore, AStoreTakesTheRefusalMarkOffTheNumber)
{
    MessageAnswerer answers(mrOK);
    TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Measured"));
    frame.StartObjectKind(output);
    frame.PrepareFrame();
    ObjectPointRecord point;
    SetObjectPoint(0, point, 1.2, 0.9, 0.3);
    ASSERT_NO_FATAL_FAILURE(MeasureBoth(point));
    frame.EditPoint->setText(QStringLiteral("0"));
    frame.ButtonCalc->click();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Invalid input")});
    EXPECT_EQ(NumberColour(), QColor(Qt::red));
    EXPECT_FALSE(output->Points && output->Points->Count > 0);

    frame.EditPoint->setText(QStringLiteral("5"));
    frame.ButtonCalc->click();
    ASSERT_TRUE(output->Points);
    EXPECT_EQ(output->Points->Count, 1);
    EXPECT_EQ(NumberColour(), QColor(Qt::black));
    EXPECT_EQ(answers.texts.size(), 1);
}

// The step buttons move the mark; the number typed for the point to be saved stays.
TEST_F(ObjectMeasStore, MovingTheMarkByItsButtonsKeepsTheTypedNumberForSave)
{
    MessageAnswerer answers(mrOK);
    LayoutSettings.DeltaFloatingMarkX = 0.5;
    LayoutSettings.DeltaFloatingMarkZ = 0.25;
    FunctionSettings.ObjectMeasureMode = 1;
    TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Marked"));
    frame.StartObjectKind(output);
    frame.PrepareFrame();
    frame.EditPoint->setText(QStringLiteral("55"));
    frame.MoveFloatingMark(2.0, 0.0, 0.0);
    frame.MoveFloatingMark(0.0, 0.0, -4.0);
    frame.StepButtonUp();
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("55"));
    EXPECT_EQ(frame.ButtonCalc->text(), QStringLiteral("Save"));
    ASSERT_TRUE(frame.ButtonCalc->isEnabled());
    frame.ButtonCalc->click();
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('|')).toStdString();
    ObjectPointRecord stored;
    ASSERT_TRUE(output->Points);
    ASSERT_GE(FindPointXYZ(*output->Points, 55, stored), 0);
    EXPECT_DOUBLE_EQ(stored.X, 1.0);
    EXPECT_DOUBLE_EQ(stored.Z, -1.0);
}

// A mark moved by its buttons after an intersected store is a point of its own: no sX, covariance
// or code of the point stored before.
TEST_F(ObjectMeasStore, AMarkMovedByItsButtonsTakesNoPrecisionsFromTheStoredPoint)
{
    MessageAnswerer answers(mrOK);
    TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Measured"));
    frame.StartObjectKind(output);
    frame.PrepareFrame();
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].ErrorModel = 1;  // with its covariance
    LayoutSettings.DeltaFloatingMarkX = 0.5;
    ObjectPointRecord point;
    SetObjectPoint(0, point, 1.2, 0.9, 0.3);
    frame.EditPoint->setText(QStringLiteral("70"));
    ASSERT_NO_FATAL_FAILURE(MeasureBoth(point, 0.05));
    frame.ButtonCalc->click();
    ObjectPointRecord stored;
    ASSERT_GE(FindPointXYZ(*output->Points, 70, stored), 0);
    ASSERT_GT(stored.SX, 0.0) << "the intersected point has precisions";
    ASSERT_NE(stored.PointCode, 0);

    FunctionSettings.ObjectMeasureMode = 1;
    frame.UpdateControls();
    frame.MoveFloatingMark(2.0, 0.0, 0.0);
    frame.StepButtonUp();
    frame.ButtonCalc->click();
    ASSERT_GE(FindPointXYZ(*output->Points, 71, stored), 0);
    EXPECT_DOUBLE_EQ(stored.X, 1.0);
    EXPECT_EQ(stored.SX, 0.0);
    EXPECT_EQ(stored.SY, 0.0);
    EXPECT_EQ(stored.SZ, 0.0);
    EXPECT_EQ(stored.PointCode, 0);
    for (double e : stored.Covariance.e)
        EXPECT_EQ(e, 0.0);
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('|')).toStdString();
}

// Save with nothing computed or placed since the last store (or since the frame opened) stores
// nothing and says so; the next computed point is stored as usual.
TEST_F(ObjectMeasStore, SaveWithoutANewPointStoresNoDuplicate)
{
    MessageAnswerer answers(mrOK);
    LayoutSettings.DeltaFloatingMarkY = 0.5;
    ObjectPointRecord point;
    SetObjectPoint(0, point, 1.2, 0.9, 0.3);
    struct Case {
        const char* name;
        int method;
        bool buttons;  // the mark placed by its buttons, not by Enter
        bool saveTicked;
    };
    const Case cases[] = {
        {"3D floating mark, by Enter", 1, false, false},
        {"3D floating mark, by its buttons", 1, true, false},
        {"projective transformation, by a click", 4, false, false},
        {"projective transformation, Save ticked", 4, false, true},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyRecord* output = ProjectObjects.NewBody(QStringLiteral("Body %1").arg(++run));
        frame.StartObjectKind(output);
        frame.PrepareFrame();
        frame.CheckBox1->setChecked(c.saveTicked);
        FunctionSettings.ObjectMeasureMode = std::uint8_t(c.method);
        frame.UpdateControls();
        frame.EditPoint->setText(QStringLiteral("10"));
        const auto count = [&] { return output->Points ? output->Points->Count : 0; };
        const auto refused = [&] {
            return !frame.Label19->isHidden() && frame.Label19->text() == QStringLiteral("Error=2003");
        };

        frame.ButtonCalc->click();  // nothing measured yet
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(refused());

        const auto measure = [&](double shift) {
            if (c.buttons) {
                frame.MoveFloatingMark(0.0, shift, 0.0);
                frame.StepButtonUp();
            } else if (c.method == 1) {
                ObjectPointRecord at = point;
                at.Y += shift;
                ASSERT_TRUE(StartFloatingMark(at, nullptr));
                frame.CalculatePoint(nullptr);  // as the main window's Enter does
                StopFloatingMark();
            } else {
                TMeasureClick click;
                click.Mode = TMeasureMode::MeasureMonoPlotting;
                click.Image = images[0];
                SetImagePoint(0, 0, click.ImagePoint, 3.0 + shift, -2.0);
                click.Corrected = click.ImagePoint;
                frame.CalculatePoint(&click);
            }
        };
        ASSERT_NO_FATAL_FAILURE(measure(1.0));
        if (!c.saveTicked)
            frame.ButtonCalc->click();
        ASSERT_EQ(count(), 1);
        EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("11"));

        frame.ButtonCalc->click();  // again, without a new point
        EXPECT_EQ(count(), 1) << "the last point again under the next number";
        EXPECT_TRUE(refused());
        EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("11"));

        ASSERT_NO_FATAL_FAILURE(measure(2.0));
        if (!c.saveTicked)
            frame.ButtonCalc->click();
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("12"));
    }
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(ObjectMeasStore, CalculateAndSaveShowTheirPicturesBesideTheText)
{
    frame.StartObjectKind(ProjectObjects.NewBody(QStringLiteral("Measured")));
    frame.PrepareFrame();
    QImage pictures[2];
    const char* texts[2] = {"Calculate", "Save"};
    for (int method = 0; method < 2; ++method) {
        FunctionSettings.ObjectMeasureMode = std::uint8_t(method);
        frame.UpdateControls();
        EXPECT_EQ(frame.ButtonCalc->text(), QLatin1String(texts[method]));
        ASSERT_FALSE(frame.ButtonCalc->icon().isNull()) << texts[method];
        pictures[method] = frame.ButtonCalc->icon().pixmap(16, 16).toImage();
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

// The frame's own object deleted: when the frame is prepared again it measures into a body "New
// object", not into whichever object is current.
TEST_F(ObjectMeasStore, AFrameWhoseObjectWentMeasuresIntoNewObject)
{
    TBodyRecord* own = ProjectObjects.NewBody(QStringLiteral("Own"));
    CurrentObject = ProjectObjects.NewBody(QStringLiteral("Other"));
    frame.StartObjectKind(own);
    frame.PrepareFrame();
    ASSERT_EQ(frame.ComboBox2->currentText(), QStringLiteral("Own"));

    TFreedRecord freed;
    freed.Body = own;
    frame.ForgetRecord(freed);
    ASSERT_TRUE(ProjectObjects.DeleteBody(ProjectObjects.IndexOfObject(own)));
    frame.PrepareFrame();  // as a new current image does
    for (TBodyRecord* body : {frame.InputObject, frame.OutputObject}) {
        ASSERT_TRUE(body);
        EXPECT_EQ(body->Body, QStringLiteral("New object"));
        EXPECT_GE(ProjectObjects.IndexOfObject(body), 0);  // kept with the project
    }
    EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("New object"));
    EXPECT_EQ(frame.ComboBox2->currentText(), QStringLiteral("New object"));
}

}  // namespace
