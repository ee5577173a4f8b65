// The image scale frame's Return: in every edit of the distances group it calculates the scale, the
// read-only m and GSD included; in the principal distance it calculates the imaging distance. Both
// columns of the table fit the frame's width.
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TFrameImageScale.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ImageScaleFrame, ReturnRunsTheCalculationOfTheGroupBeingEdited)
{
    ResetProgramState();
    TImageRecord image;
    image.Orientation.Interior.Px = 0.01;
    CurrentImage = &image;
    TFrameImageScale frame;
    frame.InitFrame();
    frame.resize(340, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Both columns of the table in view at the frame's width.
    EXPECT_LE(frame.StringGrid1->columnWidth(0) + frame.StringGrid1->columnWidth(1),
              frame.StringGrid1->viewport()->width());

    struct Case {
        const char* name;
        QLineEdit* edit;
        double scale;      // m after Return
        double imaging;    // h after Return
    };
    const Case cases[] = {
        {"s", frame.Edit1, 4000.0, 0.0},
        {"s'", frame.Edit2, 4000.0, 0.0},
        {"S", frame.Edit3, 4000.0, 0.0},
        {"m, read-only", frame.Edit4, 4000.0, 0.0},
        {"GSD, read-only", frame.Edit5, 4000.0, 0.0},
        {"c", frame.Edit8, 1.0, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.State = TImageScaleState{};
        frame.Recompute();
        frame.Edit2->setText(QStringLiteral("0.5 mm"));
        frame.Edit3->setText(QStringLiteral("2 m"));
        frame.Edit8->setText(QStringLiteral("50 mm"));
        c.edit->setFocus();
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(frame.State.Scale, c.scale);
        EXPECT_DOUBLE_EQ(frame.State.ImagingDistance, c.imaging);
    }
    ResetProgramState();
}

}  // namespace
