// The object point frame's main road on a copy of the demo project: images 1 and 2 oriented by
// resection, targets 101 and 102 clicked in both windows and stored by intersection.
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "ClickTargets.h"
#include "ImageWindows.h"
#include "DemoProject.h"
#include "MeasureTestSupport.h"
#include "ObjectPointCompute.h"
#include "ProgramState.h"
#include "ProjectBound.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Resection.h"
#include "Settings.h"
#include "StereoMouse.h"
#include "TFrameObjectMeas.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Transform2D.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A copy of the demo read as the program reads it, images 1 and 2 resected on the control points.
class ObjectMeasDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyDemoProject(folder);
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->AccessValidated = true;
        int status = 0;
        ReadProjectFile(CurrentProject.get(), folder.file("demo.tvj"), status, false);
        ASSERT_LE(status, 0);
        ReportFolder = folder.path() + QLatin1Char('/');
        int flags = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            LoadProjectImage(i, false, true, flags, false);
        control = ProjectObjects.Find(QStringLiteral("Control points"));
        truth = ProjectObjects.Find(QStringLiteral("New points"));
        ASSERT_TRUE(control && truth);
        images[0] = GetImageRecord(ProjectImages, 1);
        images[1] = GetImageRecord(ProjectImages, 2);
        for (TImageRecord* image : images) {
            ASSERT_TRUE(image && image->ImagePoints);
            ResectOnControlPoints(*image, *control);
        }
        LayoutSettings.PixelCenterShift = 1;
        LayoutSettings.EpipolarLine.Show = true;
        AlgorithmSettings.Algorithm = 0;
        FunctionSettings.ObjectMeasureMode = 0;
    }

    // The two images' windows in an MDI area and the object point frame on image 1, storing into a
    // new body.
    struct Measuring {
        QMdiArea area;
        TImageWindowManager manager{&area, nullptr};
        TChildForm1* windows[2] = {};
        TFrameObjectMeas frame;
    };
    void OpenWindows(Measuring& m, const QString& output)
    {
        m.area.resize(1400, 900);
        m.area.show();
        m.manager.ImageWindowWidth = 650;
        m.manager.ImageWindowHeight = 800;
        for (int k = 0; k < 2; ++k) {
            m.manager.ShowImageWindow(images[k]);
            m.windows[k] = dynamic_cast<TChildForm1*>(images[k]->Window);
            ASSERT_TRUE(m.windows[k]);
        }
        m.frame.show();
        m.frame.InitFrame();
        m.manager.SelectCurrentImage(images[0]);
        m.frame.PrepareFrame();
        m.frame.OutputObject = CreateOutputBody(output);
        ASSERT_TRUE(m.frame.OutputObject);
    }

    TempFolder folder;
    const TBodyRecord* control = nullptr;
    const TBodyRecord* truth = nullptr;
    TImageRecord* images[2] = {};
};

TEST_F(ObjectMeasDemo, TargetsClickedInTwoWindowsAreStoredNearTheirTrueCoordinates)
{
    FunctionSettings.StereoMatchingMode = 0;

    {
        Measuring m;
        ASSERT_NO_FATAL_FAILURE(OpenWindows(m, QStringLiteral("Measured")));
        TImageWindowManager& manager = m.manager;
        TChildForm1* const* windows = m.windows;
        TFrameObjectMeas& frame = m.frame;

        for (int number : {101, 102}) {
            SCOPED_TRACE(number);
            frame.EditPoint->setText(QString::number(number));
            for (int k = 0; k < 2; ++k) {
                manager.SelectCurrentImage(images[k]);
                frame.PrepareFrame();
                if (!frame.Measuring)
                    frame.ButtonMeasure->click();
                ASSERT_EQ(windows[k]->Mode(), TMeasureMode::MeasureObjectPoints);
                ImagePointRecord target;
                ASSERT_GE(FindPointXY(*images[k]->ImagePoints, number, target), 0);
                ClickTargets(*windows[k], *images[k], {target});
            }
            ASSERT_EQ(frame.Session.Rows.size(), 2u);
            EXPECT_TRUE(windows[0]->Mouse().HasEpipolarLine);  // the line of the click in image 2
            ASSERT_TRUE(frame.ButtonCalc->isEnabled());
            frame.ButtonCalc->click();
            EXPECT_TRUE(frame.Session.Rows.empty());
            EXPECT_EQ(frame.EditPoint->text(), QString::number(number + 1));
        }
        frame.CloseClick();
        EXPECT_EQ(windows[0]->Mode(), TMeasureMode::Nothing);
        EXPECT_FALSE(windows[0]->Mouse().HasEpipolarLine);
        manager.CloseAllImageWindows();
    }
    const TBodyRecord* measured = ProjectObjects.Find(QStringLiteral("Measured"));
    ASSERT_TRUE(measured && measured->Points);
    for (int number : {101, 102}) {
        ObjectPointRecord p, t;
        ASSERT_GE(FindPointXYZ(*measured->Points, number, p), 0) << number;
        ASSERT_GE(FindPointXYZ(*truth->Points, number, t), 0);
        EXPECT_LT(std::hypot(p.X - t.X, p.Y - t.Y, p.Z - t.Z), 10.0) << number;  // 1 cm; the demo is in mm
    }
    EXPECT_TRUE(CurrentProject->Modified);
    ResetProgramState();
}

// Stereo matching: the target is clicked exactly in image 1 and five pixels off in image 2. Without
// matching the stored point is off by more than 1 cm; correlation (plain, or along the epipolar line
// of the first click) moves the second ray back onto the dot, so the point is stored within 1 cm.
// Goto then marks the stored point in both windows.
TEST_F(ObjectMeasDemo, MatchingMovesAnOffClickOntoTheTarget)
{
    AlgorithmSettings.Corr_Subpixel = 1;
    MessageAnswerer answers(mrOK);

    struct Case {
        const char* name;
        int matching;
        bool epipolar;
        int number;
        bool within1cm;
    };
    // On a field of like dots the epipolar search takes the best of every dot near the line: the
    // target chosen has no other dot there.
    const Case cases[] = {{"no matching", 0, false, 104, false},
                          {"correlation", 1, false, 102, true},
                          {"correlation along the epipolar line", 1, true, 106, true}};
    Measuring m;
    ASSERT_NO_FATAL_FAILURE(OpenWindows(m, QStringLiteral("Matched")));
    TImageWindowManager& manager = m.manager;
    TChildForm1* const* windows = m.windows;
    TFrameObjectMeas& frame = m.frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionSettings.StereoMatchingMode = std::uint8_t(c.matching);
        AlgorithmSettings.Corr_EpipolarConstraint = c.epipolar ? 1 : 0;
        frame.EditPoint->setText(QString::number(c.number));
        ImagePointRecord targets[2];
        for (int k = 0; k < 2; ++k) {
            ASSERT_GE(FindPointXY(*images[k]->ImagePoints, c.number, targets[k]), 0);
            manager.SelectCurrentImage(images[k]);
            frame.PrepareFrame();
            if (!frame.Measuring)
                frame.ButtonMeasure->click();
            ImagePointRecord clicked = targets[k];
            if (k == 1) {
                // Four pixels right and three up of the target, inside the search window.
                ImagePointRecord pixel;
                TransformPointAffine(targets[k], pixel, images[k]->Orientation.ImageToPixel);
                pixel.X += 4;
                pixel.Y -= 3;
                TransformPointAffineInverse(pixel, clicked, images[k]->Orientation.ImageToPixel);
                ASSERT_TRUE(windows[1]->Mouse().HasEpipolarLine);
            }
            ClickTargets(*windows[k], *images[k], {clicked});
        }
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('|')).toStdString();
        // The second window's measured point: the matched one, on the dot (within a pixel), else the
        // click, pixels away.
        ImagePointRecord measured, target;
        TransformPointAffine(windows[1]->Mouse().LastMeasuredPoint, measured, images[1]->Orientation.ImageToPixel);
        TransformPointAffine(targets[1], target, images[1]->Orientation.ImageToPixel);
        const double offTarget = std::hypot(measured.X - target.X, measured.Y - target.Y);
        if (c.matching) {
            EXPECT_TRUE(frame.Label6->text().startsWith(QStringLiteral("r="))) << frame.Label6->text().toStdString();
            EXPECT_LT(offTarget, 1.0);
        } else {
            EXPECT_GT(offTarget, 3.0);
        }
        ASSERT_TRUE(frame.ButtonCalc->isEnabled());
        frame.ButtonCalc->click();
        ObjectPointRecord p, t;
        ASSERT_GE(FindPointXYZ(*frame.OutputObject->Points, c.number, p), 0);
        ASSERT_GE(FindPointXYZ(*truth->Points, c.number, t), 0);
        EXPECT_EQ(std::hypot(p.X - t.X, p.Y - t.Y, p.Z - t.Z) < 10.0, c.within1cm)  // 1 cm; the demo is in mm
            << std::hypot(p.X - t.X, p.Y - t.Y, p.Z - t.Z);

        // Goto the stored point: both windows mark its projection.
        frame.RadioButton2->setChecked(true);
        frame.EditPoint->setText(QString::number(c.number));
        frame.spGotoPoint->click();
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(windows[k]->Mouse().HasMarkPoint) << k;
            ImagePointRecord projected, pixel;
            ASSERT_TRUE(ProjectObjectPoint(*images[k], p, projected, true, pixel));
            EXPECT_NEAR(windows[k]->Mouse().MarkPoint.X, projected.X, 1e-9) << k;
            EXPECT_NEAR(windows[k]->Mouse().MarkPoint.Y, projected.Y, 1e-9) << k;
            windows[k]->Mouse().HasMarkPoint = false;
        }
        frame.RadioButton1->setChecked(true);
    }
    frame.CloseClick();
    manager.CloseAllImageWindows();
    ResetProgramState();
}

// Goto marks the found point in every window that shows it, drawn with its number in the point style
// of its body.
TEST_F(ObjectMeasDemo, GotoDrawsThePointWithItsNumberInItsBodysStyle)
{
    Measuring m;
    ASSERT_NO_FATAL_FAILURE(OpenWindows(m, QStringLiteral("Measured")));
    TFrameObjectMeas& frame = m.frame;
    TBodyRecord* body = ProjectObjects.Find(QStringLiteral("New points"));  // holds the targets
    ASSERT_TRUE(body && body->Points);
    body->PointStyle.Point.Color = 0x00FFFF;  // yellow, which the demo's pictures and overlay lack
    body->PointStyle.Point.ShowLabels = 1;
    body->PointStyle.Point.Size = 7;
    LayoutSettings.CursorSymbol.Show = 0;
    frame.InputObject = body;
    frame.RadioButton1->setChecked(true);
    frame.EditPoint->setText(QStringLiteral("101"));
    frame.spGotoPoint->click();
    const QRgb yellow = qRgb(255, 255, 0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TImageMouse& mouse = m.windows[k]->Mouse();
        ASSERT_TRUE(mouse.HasMarkPoint);
        EXPECT_EQ(mouse.MarkPoint.PointNumber, 101);
        ASSERT_TRUE(mouse.HasMarkStyle);
        EXPECT_EQ(mouse.MarkStyle.Color, body->PointStyle.Point.Color);
        EXPECT_EQ(mouse.MarkStyle.ShowLabels, 1);
        // On screen: the symbol and the number beside it, in the body's colour.
        const QImage shown = m.windows[k]->grab().toImage();
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ink += shown.pixel(x, y) == yellow;
        EXPECT_GT(ink, 30) << "pixels of the body's colour";
    }
    frame.CloseClick();
    m.manager.CloseAllImageWindows();
    ResetProgramState();
}

// The Goto mark and its number go with the frame, with the marked point and with its body: no window
// shows them afterwards.
TEST_F(ObjectMeasDemo, TheGotoMarkGoesWithTheFrameThePointAndItsBody)
{
    ObjectPointRecord target;
    ASSERT_GE(FindPointXYZ(*truth->Points, 101, target), 0);
    const QRgb yellow = qRgb(255, 255, 0);
    auto ink = [yellow](TChildForm1& window) {
        const QImage shown = window.grab().toImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                n += shown.pixel(x, y) == yellow;
        return n;
    };
    struct Case {
        const char* name;
        std::function<void(TFrameObjectMeas&, TBodyRecord*)> act;
    };
    const Case cases[] = {
        {"Close", [](TFrameObjectMeas& frame, TBodyRecord*) { frame.CloseClick(); }},
        {"the marked point deleted",
         [](TFrameObjectMeas& frame, TBodyRecord* body) {
             MessageAnswerer answers(mrYes);
             frame.spDeletePoint->click();
             EXPECT_EQ(body->Points->Count, 0);  // the last point: there is none to go to
         }},
        {"its body deleted",
         [](TFrameObjectMeas& frame, TBodyRecord* body) {
             TFreedRecord freed;
             freed.Body = body;
             frame.ForgetRecord(freed);
             ASSERT_TRUE(ProjectObjects.DeleteBody(ProjectObjects.IndexOfObject(body)));
         }},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Measuring m;
        ASSERT_NO_FATAL_FAILURE(OpenWindows(m, QStringLiteral("Measured")));
        TFrameObjectMeas& frame = m.frame;
        // A body of the target alone, drawn in yellow, which the demo's pictures and overlay lack.
        TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Marked %1").arg(++run));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        AddOrReplacePointXYZ(*body->Points, target);
        body->PointStyle.Point.Color = 0x00FFFF;
        body->PointStyle.Point.ShowLabels = 1;
        body->PointStyle.Point.Size = 7;
        LayoutSettings.CursorSymbol.Show = 0;
        frame.InputObject = body;
        frame.RadioButton1->setChecked(true);
        frame.EditPoint->setText(QStringLiteral("101"));
        frame.spGotoPoint->click();
        for (TChildForm1* window : m.windows)
            ASSERT_GT(ink(*window), 30) << "the mark before";
        c.act(frame, body);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FALSE(m.windows[k]->Mouse().HasMarkPoint);
            EXPECT_EQ(ink(*m.windows[k]), 0) << "pixels of the mark's colour";
        }
        frame.CloseClick();
        m.manager.CloseAllImageWindows();
    }
    ResetProgramState();
}

// A point computed at the floating mark (Enter) and not stored is no point to save over a browsed
// one: "3D floating mark" clicked, Measure, Enter, Esc, then a point of the body browsed to (by
// every way there is) and Save: the browsed point stays as it was and nothing is stored. A number
// typed and gone to that the body lacks is no browsed point: Save stores the computed point there.
TEST_F(ObjectMeasDemo, SaveAfterBrowsingKeepsTheBrowsedPoint)
{
    MessageAnswerer answers(mrOK);
    TBodyRecord* points = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(points && points->Points);
    struct Case {
        const char* name;
        std::function<void(TFrameObjectMeas&)> browse;
        int shown;  // the number browsed to
        bool stored;  // the computed point stored under it
    };
    const Case cases[] = {
        {"|< then >",
         [](TFrameObjectMeas& f) {
             f.sbFirst->click();
             f.sbNext->click();
         },
         2, false},
        {">|", [](TFrameObjectMeas& f) { f.sbLast->click(); }, 8, false},
        {">| then <",
         [](TFrameObjectMeas& f) {
             f.sbLast->click();
             f.sbPrevious->click();
         },
         7, false},
        {"Goto",
         [](TFrameObjectMeas& f) {
             f.EditPoint->setText(QStringLiteral("3"));
             f.spGotoPoint->click();
         },
         3, false},
        {"Enter in the number",
         [](TFrameObjectMeas& f) {
             f.EditPoint->setText(QStringLiteral("4"));
             QTest::keyClick(f.EditPoint, Qt::Key_Return);
         },
         4, false},
        {"a number the body lacks",
         [](TFrameObjectMeas& f) {
             f.EditPoint->setText(QStringLiteral("9"));
             f.spGotoPoint->click();
         },
         9, true},
    };
    ObjectPointRecord mark;
    SetObjectPointXYZ(mark, -23.6, -0.9, 12.5);  // mm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Measuring m;
        ASSERT_NO_FATAL_FAILURE(OpenWindows(m, QStringLiteral("Measured")));
        TFrameObjectMeas& frame = m.frame;
        frame.InputObject = frame.OutputObject = points;
        frame.PrepareFrame();
        FunctionSettings.ObjectMeasureMode = 0;
        frame.Label9->click();  // "3D floating mark"
        ASSERT_EQ(frame.Label9->text(), QStringLiteral("3D floating mark"));
        frame.ButtonMeasure->click();
        ASSERT_TRUE(StereoMouse);
        StereoMouse->MarkPoint = mark;
        ASSERT_TRUE(frame.EnterKey());
        ASSERT_TRUE(frame.Session.PointPending) << "the point at the mark is computed";
        frame.StopMeasuring();  // Esc
        ASSERT_FALSE(StereoMouse);
        const std::vector<ObjectPointRecord> before = points->Points->Points;

        c.browse(frame);
        EXPECT_EQ(frame.EditPoint->text(), QString::number(c.shown));
        frame.ButtonCalc->click();  // Save
        ObjectPointRecord after;
        const int index = FindPointXYZ(*points->Points, c.shown, after);
        if (c.stored) {
            ASSERT_GE(index, 0);
            EXPECT_DOUBLE_EQ(after.X, mark.X);
            EXPECT_DOUBLE_EQ(after.Z, mark.Z);
            EXPECT_EQ(points->Points->Count, int(before.size()) + 1);
            DeletePointXYZ(*points->Points, c.shown);
        } else {
            ObjectPointRecord was;
            ASSERT_GE(FindPointXYZ(*points->Points, c.shown, was), 0);
            EXPECT_EQ(points->Points->Count, int(before.size()));
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(points->Points->Points[i].PointNumber, before[i].PointNumber);
                EXPECT_DOUBLE_EQ(points->Points->Points[i].X, before[i].X) << before[i].PointNumber;
                EXPECT_DOUBLE_EQ(points->Points->Points[i].Y, before[i].Y) << before[i].PointNumber;
                EXPECT_DOUBLE_EQ(points->Points->Points[i].Z, before[i].Z) << before[i].PointNumber;
            }
            // Save says there is nothing new to store.
            EXPECT_FALSE(frame.Label19->isHidden());
            EXPECT_EQ(frame.Label19->text(), QStringLiteral("Error=2003"));
        }
        frame.CloseClick();
        m.manager.CloseAllImageWindows();
    }
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(QLatin1Char('|')).toStdString();
    FunctionSettings.ObjectMeasureMode = 0;
    ResetProgramState();
}

// Measure and Esc (StopMeasuring) bring the current image's window to the front of the others.
TEST_F(ObjectMeasDemo, MeasureAndEscBringTheCurrentImagesWindowToTheFront)
{
    Measuring m;
    ASSERT_NO_FATAL_FAILURE(OpenWindows(m, QStringLiteral("Measured")));
    TFrameObjectMeas& frame = m.frame;
    ASSERT_EQ(CurrentImage, images[0]);
    auto top = [&m] { return m.area.subWindowList(QMdiArea::StackingOrder).last(); };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool measuring;
    };
    const Step steps[] = {
        {"Measure", [&] { frame.ButtonMeasure->click(); }, true},
        {"Esc", [&] { frame.StopMeasuring(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m.windows[1]->SubWindow()->raise();
        ASSERT_EQ(top(), m.windows[1]->SubWindow());
        step.act();
        EXPECT_EQ(frame.Measuring, step.measuring);
        EXPECT_EQ(top(), m.windows[0]->SubWindow());
    }
    frame.CloseClick();
    m.manager.CloseAllImageWindows();
    ResetProgramState();
}

}  // namespace
