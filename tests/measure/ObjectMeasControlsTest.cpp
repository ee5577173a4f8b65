// The object point frame's object and method controls: "Create" shows the body the points then go
// to, and clicking a method's name steps to the next option without touching typed coordinates.
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "NameTables.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TFrameObjectMeas.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ObjectMeasControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        FunctionSettings.ObjectMeasureMode = 0;
        FunctionSettings.StereoMatchingMode = 0;
        AlgorithmSettings.Algorithm = 0;
        alpha = ProjectObjects.NewBody(QStringLiteral("Alpha"));
        beta = ProjectObjects.NewBody(QStringLiteral("Beta"));
        frame.InitFrame();
        frame.StartObjectKind(beta);
        frame.PrepareFrame();
    }
    void TearDown() override
    {
        FunctionSettings.ObjectMeasureMode = 0;
        FunctionSettings.StereoMatchingMode = 0;
        AlgorithmSettings.Algorithm = 0;
        ResetProgramState();
    }

    TBodyRecord* alpha = nullptr;
    TBodyRecord* beta = nullptr;
    TFrameObjectMeas frame;
};

// "Create" with the name of a body the project has takes that body, and "Output" shows it; a new name
// makes a new body, the last entry.
TEST_F(ObjectMeasControls, CreateShowsTheBodyThePointsGoTo)
{
    struct Case {
        const char* name;
        int bodies;  // in the project afterwards
    };
    const Case cases[] = {{"Alpha", 2}, {"Gamma", 3}, {"Beta", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.ComboBox2->setEditText(QString::fromLatin1(c.name));
        frame.SpeedButton6->click();
        ASSERT_TRUE(frame.OutputObject);
        EXPECT_EQ(frame.OutputObject->Body, QString::fromLatin1(c.name));
        EXPECT_EQ(frame.ComboBox2->currentText(), QString::fromLatin1(c.name));
        EXPECT_EQ(frame.ComboBox2->currentIndex(), ProjectObjects.IndexOfObject(frame.OutputObject));
        EXPECT_EQ(ProjectObjects.Count(), c.bodies);
        EXPECT_EQ(frame.ComboBox1->currentText(), QStringLiteral("Beta"));  // the input keeps its choice
    }
}

// Clicking the operator's, the method's or the matching's name shows the next one; coordinates typed
// into the edits stay as typed (the chosen body has a point that could be shown instead).
TEST_F(ObjectMeasControls, ClickingANameStepsToTheNextOptionAndKeepsTheTypedCoordinates)
{
    beta->Points = std::make_unique<TCoordinateListXYZ>(beta);
    ObjectPointRecord point;
    SetObjectPoint(1, point, 0.0, 0.0, 0.0);
    AddPointXYZ(*beta->Points, point);
    frame.ShowPoint(-1);
    struct Case {
        const char* name;
        QPushButton* label;
        std::function<QString()> next;  // the name the click must show
        const char* calc;                // ButtonCalc's caption for the method afterwards
    };
    const Case cases[] = {
        {"operator", frame.Label2, [] { return PointOperatorNames[1]; }, "Calculate"},
        {"method", frame.Label9, [] { return ObjectMeasureModeNames[1]; }, "Save"},  // "3D floating mark"
        {"matching", frame.Label4, [] { return StereoMatchingNames[1]; }, "Calculate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionSettings.ObjectMeasureMode = 0;  // so that every name can be clicked
        frame.UpdateControls();
        frame.EditX->setText(QStringLiteral("7 m"));
        frame.EditY->setText(QStringLiteral("8 m"));
        frame.EditZ->setText(QStringLiteral("9 m"));
        for (QLineEdit* edit : {frame.EditX, frame.EditY, frame.EditZ})
            edit->setStyleSheet(QString());
        ASSERT_TRUE(c.label->isEnabled());
        c.label->click();
        EXPECT_EQ(c.label->text(), c.next());
        EXPECT_EQ(frame.EditX->text(), QStringLiteral("7 m"));
        EXPECT_EQ(frame.EditY->text(), QStringLiteral("8 m"));
        EXPECT_EQ(frame.EditZ->text(), QStringLiteral("9 m"));
        for (QLineEdit* edit : {frame.EditX, frame.EditY, frame.EditZ})
            EXPECT_TRUE(edit->styleSheet().isEmpty()) << "greyed";
        EXPECT_EQ(frame.ButtonCalc->text(), QLatin1String(c.calc));
    }
}

}  // namespace

// Of two bodies named "Alpha", "Create" with the second one's row chosen keeps that body, not the
// first of the name.
TEST_F(ObjectMeasControls, CreateWithTheRowOfTheSecondOfTwoOfOneNameKeepsIt)
{
    TBodyRecord* twin = ProjectObjects.NewBody(QStringLiteral("Made"));
    ASSERT_TRUE(twin);
    const int row = ProjectObjects.IndexOfObject(twin);
    ProjectObjects.RenameBody(row, QStringLiteral("Alpha"));
    frame.PrepareFrame();
    frame.ComboBox2->setCurrentIndex(row);
    emit frame.ComboBox2->activated(row);
    ASSERT_EQ(frame.OutputObject, twin);
    frame.SpeedButton6->click();
    EXPECT_EQ(frame.OutputObject, twin);
    EXPECT_EQ(frame.ComboBox2->currentIndex(), row);
    EXPECT_EQ(ProjectObjects.Count(), 3);
}
