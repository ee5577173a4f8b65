// The object point frame's Calculate with the intersection: py' and the permitted-error warning
// follow the intersection it stores with, and the coordinates table is refilled with object points
// and the stored point's row.
#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TFrameObjectMeas.h"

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

}  // namespace
