// Measure > Stereo on the demo project: images 1 and 2 resected and made a model; the window loads
// the model's anaglyph, goes to point 106, zooms by keys, picks a point by a click, lowers the mark
// by C over a correlation that peaks two steps up, and saves the mark as a new point 900 with Enter,
// asking before it would overwrite an existing one (No the default).

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "EventLoopChecks.h"
#include "AlgorithmParameters.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoAnaglyph.h"
#include "StereoForm.h"
#include "StereoModels.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "TreeCommandRules.h"
#include "Units.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>
#include <vector>

namespace {
QString stereoShownLength(double value)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                           false);
}
}  // namespace

TEST(StereoRoad, AnaglyphOfTheModelGotoPointHeightSearchAndSaveAsNewPoint)
{
    DemoRoad road([] { RegisterStereoForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = nullptr;
    TBodyRecord* newPoints = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), newPoints), 0);
    TImageRecord* images[2] = {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
    for (TImageRecord* image : images) {
        ASSERT_TRUE(image && image->ImagePoints);
        ResectOnControlPoints(*image, *control);
    }
    int counter = 0;
    TModelRecord* model = BuildStereoModel(ProjectModels, images[0], images[1], counter);
    ASSERT_TRUE(model);
    CurrentModel = model;
    CurrentObject = newPoints;
    CurrentProject->Modified = false;
    const int pointsBefore = newPoints->Points->Count;
    ObjectPointRecord truth106;
    ASSERT_GE(FindPointXYZ(*newPoints->Points, 106, truth106), 0);
    form.UpdateMenuState();

    ObjectPointRecord saved;
    bool drove = false;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TStereoForm*>(&dialog);
        ASSERT_TRUE(f);
        drove = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Stereo"));
        EXPECT_EQ(f->ComboBox1->currentText(), model->ModelName);
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("New points"));
        EXPECT_EQ(f->GroupBox1->title(), QStringLiteral("Left image: demo1.png"));
        EXPECT_EQ(f->GroupBox2->title(), QStringLiteral("Right image: demo2.png"));
        EXPECT_GT(f->State.ExpectedParallax, 0.0);
        EXPECT_FALSE(f->ButtonMeasure->isEnabled());  // no anaglyph yet

        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);  // Load
        ASSERT_TRUE(f->Anaglyph);
        EXPECT_EQ(f->Anaglyph->Width(), 800);
        EXPECT_EQ(f->Anaglyph->Height(), 600);
        EXPECT_EQ(f->Anaglyph->ImageFormat(), IF_RGB24);
        EXPECT_DOUBLE_EQ(f->State.Reduction, 1.0);
        EXPECT_TRUE(f->ButtonMeasure->isEnabled());
        // "Load" leaves the Display boxes as they are: with the left one off, its side stays black.
        f->CheckBox1->setChecked(false);
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
        EXPECT_FALSE(f->CheckBox1->isChecked());
        {
            std::unique_ptr<TmcmImage> rightOnly;
            ASSERT_EQ(BuildStereoAnaglyph(images[0]->Picture.get(), images[1]->Picture.get(), f->State.Parallax, 1,
                                          false, true, rightOnly),
                      0);
            ASSERT_TRUE(f->Anaglyph);
            EXPECT_TRUE(f->Anaglyph->Image() == rightOnly->Image());
        }
        f->CheckBox1->click();
        EXPECT_TRUE(f->CheckBox1->isChecked());

        f->EditNumber->setText(QStringLiteral("106"));
        QTest::mouseClick(f->spGotoPoint, Qt::LeftButton);
        EXPECT_EQ(f->State.Mark.Point.PointNumber, 106);
        EXPECT_DOUBLE_EQ(f->State.Mark.Point.X, truth106.X);
        EXPECT_DOUBLE_EQ(f->State.Mark.Point.Z, truth106.Z);
        EXPECT_FALSE(f->EditZ->text().isEmpty());
        // The mark projects onto target 106 as measured in the left image.
        QPointF l, r;
        bool lOk = false, rOk = false;
        ASSERT_TRUE(ProjectMark(f->State, f->State.Mark.Point, l, r, lOk, rOk) && lOk && rOk);
        ImagePointRecord measured, pixel;
        ASSERT_GE(FindPointXY(*images[0]->ImagePoints, 106, measured), 0);
        TransformPointAffine(measured, pixel, images[0]->Orientation.ImageToPixel);
        EXPECT_LT(std::hypot(l.x() - pixel.X, l.y() - pixel.Y), 1.5);
        // The x-parallax spin fuses the mark: its left and right positions in the anaglyph meet.
        const int half = static_cast<int>(std::lrint(f->State.ExpectedParallax / 2.0));
        const int spin = static_cast<int>(std::lrint((l.x() - r.x()) / 2.0)) - half;
        const TmcmImage* unfused = f->Anaglyph.get();
        f->mcmIntSpin3->setValue(spin);
        EXPECT_NE(f->Anaglyph.get(), unfused);  // built again
        EXPECT_EQ(f->State.Parallax.LeftX, spin + half);
        EXPECT_EQ(f->State.Parallax.RightX, -(spin + half));
        EXPECT_NEAR(StereoPixelToView(f->State, l, false).x(), StereoPixelToView(f->State, r, true).x(), 1.0);
        ASSERT_TRUE(f->Anaglyph);
        EXPECT_EQ(f->Anaglyph->Width(), 800);

        // The read-out over the mark shows the mark's pixels in both images.
        f->AnaglyphMove(StereoPixelToView(f->State, l, false).toPoint(), Qt::NoModifier);
        const QStringList readOut = f->Panel[0]->text().simplified().split(QLatin1Char(' '));
        ASSERT_EQ(readOut.size(), 4) << f->Panel[0]->text().toStdString();
        EXPECT_NEAR(readOut[0].mid(3).toDouble(), l.x(), 0.5);  // u1=
        EXPECT_NEAR(readOut[1].mid(3).toDouble(), l.y(), 0.5);  // v1=
        f->AnaglyphMove(StereoPixelToView(f->State, r, true).toPoint(), Qt::NoModifier);
        const QStringList rightOut = f->Panel[0]->text().simplified().split(QLatin1Char(' '));
        ASSERT_EQ(rightOut.size(), 4);
        EXPECT_NEAR(rightOut[2].mid(3).toDouble(), r.x(), 0.5);  // u2=
        EXPECT_NEAR(rightOut[3].mid(3).toDouble(), r.y(), 0.5);  // v2=

        // The next number above 106 that no point has.
        QTest::mouseClick(f->ButtonNextFree, Qt::LeftButton);
        EXPECT_EQ(f->EditNumber->text(), QStringLiteral("117"));
        EXPECT_EQ(f->State.Mark.Point.PointNumber, 117);

        // Another object becomes the current one and the mark goes to its first point.
        const int controlIndex = ProjectObjects.IndexOfObject(control);
        f->ComboBox2->setCurrentIndex(controlIndex);
        emit f->ComboBox2->activated(controlIndex);
        EXPECT_EQ(CurrentObject, control);
        EXPECT_EQ(f->State.Mark.Point.PointNumber, control->Points->Points.front().PointNumber);
        const int newIndex = ProjectObjects.IndexOfObject(newPoints);
        f->ComboBox2->setCurrentIndex(newIndex);
        emit f->ComboBox2->activated(newIndex);
        ASSERT_EQ(CurrentObject, newPoints);

        // Keys: + (also on the keypad) and - zoom.
        QTest::keyClick(f, Qt::Key_Plus);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 2.0);
        QTest::keyClick(f, Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 4.0);
        QTest::keyClick(f, Qt::Key_Plus);  // 8 is beyond the limit
        EXPECT_DOUBLE_EQ(f->State.Zoom, 4.0);
        QTest::keyClick(f, Qt::Key_Insert);  // Insert zooms out as well
        EXPECT_DOUBLE_EQ(f->State.Zoom, 2.0);
        QKeyEvent execute(QEvent::KeyRelease, Qt::Key_Execute, Qt::NoModifier);  // virtual key 43 zooms in
        QApplication::sendEvent(f, &execute);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 4.0);
        QTest::keyClick(f, Qt::Key_Insert);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 2.0);
        QTest::keyClick(f, Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 1.0);
        // Keys typed into the code or a spin stay there; a click on the anaglyph takes the keys from
        // the edits, so that + and - zoom again.
        f->EditCode->setFocus();
        f->EditCode->clear();
        QTest::keyClick(f->EditCode, Qt::Key_Minus);
        f->mcmIntSpin2->setFocus();
        QTest::keyClick(f->mcmIntSpin2, Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 1.0);
        EXPECT_EQ(f->EditCode->text(), QStringLiteral("-"));
        f->EditCode->setText(QStringLiteral("0"));
        f->EditCode->setFocus();
        QTest::mouseClick(f->AnaglyphWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(f->focusWidget());
        QTest::keyClick(f->focusWidget(), Qt::Key_Plus);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 2.0);
        QTest::keyClick(f->focusWidget(), Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(f->State.Zoom, 1.0);

        // Not measuring, a click near target 101 in the anaglyph picks point 101.
        ObjectPointRecord p101;
        ASSERT_GE(FindPointXYZ(*newPoints->Points, 101, p101), 0);
        ASSERT_TRUE(ProjectMark(f->State, p101, l, r, lOk, rOk) && lOk);
        f->AnaglyphClick(StereoPixelToView(f->State, l, false).toPoint() + QPoint(2, 1));
        EXPECT_EQ(f->State.Mark.Point.PointNumber, 101);
        EXPECT_EQ(f->EditNumber->text(), QStringLiteral("101"));

        // A click on target 101 in the small left view brings it into the middle of the zoomed anaglyph.
        f->SetZoom(4.0);
        ASSERT_TRUE(ProjectMark(f->State, p101, l, r, lOk, rOk) && lOk);
        f->SmallViewClick(false, l);
        const QPointF centred = StereoPixelToView(f->State, l, false);
        EXPECT_NEAR(centred.x(), f->State.View.width() / 2.0, 3.0);
        EXPECT_NEAR(centred.y(), f->State.View.height() / 2.0, 3.0);
        f->SetZoom(1.0);

        // The wheel moves the mark along the axis whose button is down, and with none down nothing.
        const double wheelStep = StereoStepSize(f->State.Mark.Step, Qt::NoModifier, LayoutSettings.WheelResolution);
        ASSERT_GT(wheelStep, 0.0);
        const auto turn = [f](int delta) {
            QWheelEvent wheel(QPointF(10, 10), f->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f, &wheel);
        };
        const double zBefore = f->State.Mark.Point.Z;
        turn(120);
        EXPECT_NEAR(f->State.Mark.Point.Z, zBefore + wheelStep, 1e-9);
        EXPECT_EQ(f->EditZ->text(), stereoShownLength(f->State.Mark.Point.Z));
        f->AxisZ->click();  // up: no axis
        turn(-120);
        EXPECT_NEAR(f->State.Mark.Point.Z, zBefore + wheelStep, 1e-9);
        f->AxisZ->click();

        // Measuring blinks the button's caption.
        QTest::mouseClick(f->ButtonMeasure, Qt::LeftButton);
        EXPECT_TRUE(f->Measuring);
        EXPECT_FALSE(f->BitBtn3->isEnabled());
        EXPECT_SOON_EQ(f->ButtonMeasure->text(), QStringLiteral("Active"));
        // With Shift held a move to the right moves the mark in X by ten steps.
        {
            const ObjectPointRecord before = f->State.Mark.Point;
            const QPoint from = f->State.LastMouse;
            ASSERT_NE(from.x(), kStereoNoMouse);
            f->AnaglyphMove(from + QPoint(6, 0), Qt::ShiftModifier);
            EXPECT_NEAR(f->State.Mark.Point.X,
                        before.X + StereoStepSize(f->State.Mark.Step, Qt::ShiftModifier, LayoutSettings.WheelResolution),
                        1e-9);
            EXPECT_DOUBLE_EQ(f->State.Mark.Point.Y, before.Y);
        }

        // C: the height search; the correlation peaks where the windows sit two steps above the mark.
        f->EditNumber->setText(QStringLiteral("106"));
        QTest::mouseClick(f->spGotoPoint, Qt::LeftButton);
        AlgorithmSettings.Corr_HeightSteps = 4;       // heights to each side
        AlgorithmSettings.Corr_ShowHeightSearch = 1;  // show the search and its diagram
        // The correlation's pixel step and the image windows' display switch are other settings.
        AlgorithmSettings.Corr_StepWidth = 1;
        AlgorithmSettings.PlotWindow = 0;
        const double z0 = f->State.Mark.Point.Z;
        const double step = f->State.Mark.Step;
        ObjectPointRecord peak = f->State.Mark.Point;
        peak.Z = z0 + 2 * step;
        QPointF peakLeft, peakRight;
        ASSERT_TRUE(ProjectMarkInside(f->State, peak, peakLeft, peakRight));
        const QPoint want(static_cast<int>(std::lrint(peakLeft.x())), static_cast<int>(std::lrint(peakLeft.y())));
        int correlations = 0;
        f->Correlation = [want, &correlations](QPoint left, QPoint) {
            ++correlations;
            return left == want ? 0.95 : 0.2;
        };
        // The search waits 2000 ms with the first windows shown, before the first correlation.
        std::vector<int> pauses;
        bool windowsShown = false;
        int correlatedBefore = -1;
        f->Pause = [&](int ms) {
            pauses.push_back(ms);
            windowsShown = !f->SearchWindows[0].isNull() && !f->SearchWindows[1].isNull();
            correlatedBefore = correlations;
        };
        QTest::keyClick(f, Qt::Key_C);
        EXPECT_EQ(pauses, std::vector<int>{2000});
        EXPECT_TRUE(windowsShown);
        EXPECT_EQ(correlatedBefore, 0);
        EXPECT_EQ(correlations, 8);  // 2n heights
        EXPECT_DOUBLE_EQ(f->State.Mark.Point.Z, z0 + 2 * step);
        EXPECT_EQ(f->Panel[2]->text(), QStringLiteral("r=0.95"));
        ASSERT_TRUE(f->Diagram);
        EXPECT_EQ(f->Diagram->Curve.size(), 9u);
        EXPECT_TRUE(f->Diagram->HasBest);
        EXPECT_EQ(f->Diagram->BestFrom.x(), 2 * 6 + 100);
        EXPECT_TRUE(f->SearchWindows[0].isNull());
        // Keypad 3 searches as well (the mark is at the peak already); the 3 above the letters does not.
        QTest::keyClick(f, Qt::Key_3);
        EXPECT_EQ(pauses.size(), 1u);
        QTest::keyClick(f, Qt::Key_3, Qt::KeypadModifier);
        EXPECT_EQ(pauses.size(), 2u);
        EXPECT_DOUBLE_EQ(f->State.Mark.Point.Z, z0 + 2 * step);
        saved = f->State.Mark.Point;

        // Enter in the number edit saves as 900 (answered Yes); 106 exists and asks first (answered No).
        f->EditNumber->setText(QStringLiteral("900"));
        f->EditNumber->setFocus();
        QTest::keyClick(f->EditNumber, Qt::Key_Return);
        ObjectPointRecord found;
        EXPECT_GE(FindPointXYZ(*newPoints->Points, 900, found), 0);
        f->EditNumber->setText(QStringLiteral("106"));
        QTest::mouseClick(f->SaveBitBtn, Qt::LeftButton);
        // A point saved by Enter on the window and deleted again (both answered Yes).
        f->EditNumber->setText(QStringLiteral("901"));
        QTest::keyClick(f, Qt::Key_Return);
        EXPECT_GE(FindPointXYZ(*newPoints->Points, 901, found), 0);
        QTest::mouseClick(f->spDeletePoint, Qt::LeftButton);
        EXPECT_LT(FindPointXYZ(*newPoints->Points, 901, found), 0);
        // A number the object lacks, answered Yes: nothing is deleted, the mark still goes to the
        // previous point and the project is marked modified.
        const int marked = f->State.Mark.Point.PointNumber;
        const int count = newPoints->Points->Count;
        CurrentProject->Modified = false;
        f->EditNumber->setText(QStringLiteral("902"));
        QTest::mouseClick(f->spDeletePoint, Qt::LeftButton);
        EXPECT_EQ(newPoints->Points->Count, count);
        EXPECT_NE(f->State.Mark.Point.PointNumber, marked);
        EXPECT_TRUE(CurrentProject->Modified);
        // Save on the existing 106 asks with No as the default, answered by Return; the release of
        // that Return reaches the window and must not ask again.
        f->EditNumber->setText(QStringLiteral("106"));
        const qsizetype asked = dialogs.shown.size();
        QTest::mouseClick(f->SaveBitBtn, Qt::LeftButton);
        QTest::keyRelease(f->SaveBitBtn, Qt::Key_Return);
        EXPECT_EQ(dialogs.shown.size(), asked + 1);
        QTest::mouseClick(f->ButtonMeasure, Qt::LeftButton);
        EXPECT_FALSE(f->Timer1->isActive());
        EXPECT_EQ(f->ButtonMeasure->text(), QStringLiteral("Measure"));
        f->reject();
    });
    QString overwriteDefault;
    dialogs.Press(mrYes).Press(mrNo).Press(mrYes).Press(mrYes).Press(mrYes).Then([&](QDialog& box) {
        for (const QPushButton* button : box.findChildren<QPushButton*>())
            if (button->isDefault())
                overwriteDefault = button->text();
        QTest::keyPress(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
    });
    QAction* command = form.Command(QStringLiteral("MessenStereo1"));
    ASSERT_TRUE(command && command->isVisible() && command->isEnabled());
    command->trigger();
    ASSERT_TRUE(drove);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Save point  900 ?")));
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Save point  106 ?\nOverwrite existing point?")));
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Delete point  901 ?")));
    EXPECT_EQ(overwriteDefault, QStringLiteral("&No"));

    ASSERT_EQ(newPoints->Points->Count, pointsBefore + 1);
    ObjectPointRecord p900, p106;
    ASSERT_GE(FindPointXYZ(*newPoints->Points, 900, p900), 0);
    EXPECT_DOUBLE_EQ(p900.X, saved.X);
    EXPECT_DOUBLE_EQ(p900.Z, saved.Z);
    ASSERT_GE(FindPointXYZ(*newPoints->Points, 106, p106), 0);
    EXPECT_DOUBLE_EQ(p106.Z, truth106.Z);  // declined: unchanged
    EXPECT_TRUE(CurrentProject->Modified);
}

// "Pt.No." takes only what the object file keeps: its validator lets 0 and an empty text stand while
// typing, and a text set from elsewhere passes it by. Each is refused with "Invalid input" before the
// save question; the object keeps its points.
TEST(StereoRoad, PointNumbersTheObjectFileCannotHoldAreRefused)
{
    DemoRoad road([] { RegisterStereoForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = nullptr;
    TBodyRecord* newPoints = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), newPoints), 0);
    TImageRecord* images[2] = {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
    for (TImageRecord* image : images) {
        ASSERT_TRUE(image && image->ImagePoints);
        ResectOnControlPoints(*image, *control);
    }
    int counter = 0;
    TModelRecord* model = BuildStereoModel(ProjectModels, images[0], images[1], counter);
    ASSERT_TRUE(model);
    CurrentModel = model;
    CurrentObject = newPoints;
    CurrentProject->Modified = false;
    const std::vector<ObjectPointRecord> before = newPoints->Points->Points;
    form.UpdateMenuState();

    const char* const texts[] = {"0", "-1", "abc", ""};
    bool drove = false;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TStereoForm*>(&dialog);
        ASSERT_TRUE(f);
        drove = true;
        for (const char* text : texts) {
            f->EditNumber->setText(QString::fromLatin1(text));
            f->SavePoint();
        }
        f->reject();
    });
    form.Command(QStringLiteral("MessenStereo1"))->trigger();
    ASSERT_TRUE(drove);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Invalid input")).size(), qsizetype(std::size(texts)));
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("Save point")).isEmpty());
    ASSERT_EQ(newPoints->Points->Points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(newPoints->Points->Points[i].PointNumber, before[i].PointNumber);
    EXPECT_FALSE(CurrentProject->Modified);
}

// Enter pressed and released in the x- or the y-parallax spin box saves as Enter on the window does.
TEST(StereoRoad, EnterInAParallaxSpinBoxSaves)
{
    DemoRoad road([] { RegisterStereoForm(); });
    ASSERT_TRUE(road.opened);
    TBodyRecord* control = nullptr;
    TBodyRecord* newPoints = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), newPoints), 0);
    TImageRecord* images[2] = {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
    for (TImageRecord* image : images) {
        ASSERT_TRUE(image && image->ImagePoints);
        ResectOnControlPoints(*image, *control);
    }
    int counter = 0;
    CurrentModel = BuildStereoModel(ProjectModels, images[0], images[1], counter);
    ASSERT_TRUE(CurrentModel);
    CurrentObject = newPoints;
    road.form->UpdateMenuState();

    bool drove = false;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TStereoForm*>(&dialog);
        ASSERT_TRUE(f);
        drove = true;
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);  // Load: the spins are enabled
        const std::pair<QSpinBox*, const char*> spins[] = {{f->mcmIntSpin3, "950"}, {f->mcmIntSpin2, "951"}};
        for (const auto& [spin, number] : spins) {
            ASSERT_TRUE(spin->isEnabled());
            f->EditNumber->setText(QString::fromLatin1(number));
            spin->setFocus();
            QTest::keyClick(spin, Qt::Key_Return);
        }
        f->reject();
    });
    road.dialogs.Press(mrNo).Press(mrNo);
    road.form->Command(QStringLiteral("MessenStereo1"))->trigger();
    ASSERT_TRUE(drove);
    EXPECT_EQ(road.dialogs.pending(), 0);
    for (const char* question : {"Save point  950 ?", "Save point  951 ?"})
        EXPECT_TRUE(road.dialogs.shown.contains(QString::fromLatin1(question)))
            << road.dialogs.shown.join('|').toStdString();
}
