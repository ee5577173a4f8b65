// The image scale and point cloud frames as a user runs them on a copy of the demo project: the
// menu command opens each; the scale frame takes only clicked distances, builds its table and
// picks image points; the point cloud frame fills a new object's cloud from an image raster and an
// object raster on the control points' mesh once an image row is clicked, keeps the cloud when Esc
// aborts a run, keeps the object an aborted run made, and refuses a zero step with a message.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "FrameRegistry.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "MessageForms.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "ProjectTree.h"
#include "SelectForms.h"
#include "Settings.h"
#include "TFrameImageScale.h"
#include "TFramePointCloud.h"
#include "TMainForm.h"
#include "Triangulation.h"
#include "Units.h"

namespace {

struct ScaleCloudRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    TBodyRecord* control = nullptr;
    TImageRecord* image = nullptr;

    bool open()
    {
        RegisterMeasureFrames();
        RegisterPointMeasureFrames();
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        if (!ShowAndOpenThroughMenu(*form, dialogs, demo))
            return false;
        ProjectObjects.GetBody(QStringLiteral("Control points"), control);
        image = GetImageRecord(ProjectImages, 1);
        if (!control || !image || !image->Window)
            return false;
        ResectOnControlPoints(*image, *control);
        CurrentObject = control;
        dynamic_cast<TChildForm1*>(image->Window)->FormActivate();
        return CurrentImage == image;
    }
    template <class Frame>
    Frame* frame(const char* name)
    {
        TFrame* dock = form->Frame(QString::fromLatin1(name));
        return dock ? dock->findChild<Frame*>() : nullptr;
    }
    bool shown(const char* name)
    {
        TFrame* dock = form->Frame(QString::fromLatin1(name));
        return dock && !form->DockOf(dock)->isHidden();
    }
    // The user clicks the image's row in "Images".
    void clickImageRow(TFramePointCloud& cloud)
    {
        QListWidget* rows = cloud.CheckListBox1;
        QListWidgetItem* item = rows->item(ProjectImages.IndexOfObject(image));
        ASSERT_TRUE(item);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(item).center());
        ASSERT_EQ(rows->currentItem(), item);
    }
};

TEST(ScaleCloudRoad, ImageScaleTakesClickedDistancesKeepsATableAndPicksImagePoints)
{
    ScaleCloudRoad road;
    ASSERT_TRUE(road.open());
    QAction* command = road.form->Command(QStringLiteral("MessenBildmassstab1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    auto* frame = road.frame<TFrameImageScale>("FrameImageScale");
    ASSERT_TRUE(frame && road.shown("FrameImageScale"));
    EXPECT_EQ(VisibleImageScaleFrame(), frame);
    EXPECT_EQ(frame->Panel2->text(), QStringLiteral("Image scale number"));
    EXPECT_DOUBLE_EQ(frame->State.PrincipalDistance, std::fabs(road.image->Orientation.Interior.Ck));
    // The demo camera's c is stored as -8 mm: the frame's c is the positive principal distance.
    ASSERT_EQ(road.image->Orientation.Interior.Ck, -8.0);
    EXPECT_EQ(frame->LabelPrincipalDistance->text() + QLatin1Char(' ') + frame->Edit8->text(),
              QStringLiteral("c = 8.0000 mm"));
    const double pixelSize = road.image->Orientation.Interior.Px;
    ASSERT_GT(pixelSize, 0.0);

    // Mouse movement hands its distance without the take-over flag: nothing changes.
    frame->TakeOver = false;
    frame->TakeDistance(2, 100.0, 0.5, 0.0);
    EXPECT_EQ(frame->State.PixelDistance, 0.0);
    EXPECT_EQ(frame->Edit1->text(), QStringLiteral("0.00"));
    // A click gives s and s'; the object distance typed then gives the scale.
    frame->TakeOver = true;
    frame->TakeDistance(2, 100.0, 0.5, 0.0);
    EXPECT_EQ(frame->Edit1->text(), QStringLiteral("100.00"));
    EXPECT_EQ(frame->Edit2->text(), QStringLiteral("0.5000 mm"));
    EXPECT_EQ(frame->Edit4->text(), QStringLiteral("0.000000"));  // no object distance yet
    frame->Edit3->setText(QStringLiteral("2 m"));
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(frame->State.ObjectDistance, 2000.0);
    EXPECT_EQ(frame->Edit4->text(), QStringLiteral("4000.00"));
    EXPECT_EQ(frame->Edit5->text(), FormatValueUnit(4000.0 * pixelSize, LengthFamily, 2, 0, 4, true));
    QTest::mouseClick(frame->SpeedButton4, Qt::LeftButton);

    // The next click keeps the object distance.
    frame->TakeDistance(2, 200.0, 1.0, 0.0);
    EXPECT_EQ(frame->Edit4->text(), QStringLiteral("2000.00"));
    QTest::mouseClick(frame->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(frame->StringGrid1->rowCount(), 3);
    EXPECT_EQ(frame->StringGrid1->item(0, 0)->text(), QStringLiteral("Scale"));
    EXPECT_EQ(frame->StringGrid1->item(2, 0)->text(), QStringLiteral("2000.00"));
    EXPECT_EQ(frame->Edit6->text(), QStringLiteral("3000.00"));
    EXPECT_EQ(frame->Label3->text(), QStringLiteral("±1414.214"));
    QTest::mouseClick(frame->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(frame->StringGrid1->rowCount(), 2);
    EXPECT_EQ(frame->Label3->text(), QStringLiteral("±0.000"));

    // An invalid object distance is marked and changes nothing.
    frame->Edit3->setText(QStringLiteral("zero"));
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(frame->Edit4->text(), QStringLiteral("2000.00"));

    // Pick: the first two chosen image points give s' and s.
    ASSERT_TRUE(road.image->ImagePoints && road.image->ImagePoints->Count >= 2);
    const ImagePointRecord p1 = road.image->ImagePoints->Points[0], p2 = road.image->ImagePoints->Points[1];
    road.dialogs.Then([](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Image points"));
        chooser->ListBox1->item(0)->setSelected(true);
        chooser->ListBox1->item(1)->setSelected(true);
        chooser->BitBtn1->click();
    });
    QTest::mouseClick(frame->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_DOUBLE_EQ(frame->State.PixelDistance, DistancePointsXY(p1, p2) / pixelSize);
    EXPECT_NEAR(frame->State.Scale, 2000.0 / DistancePointsXY(p1, p2), 1e-3 * frame->State.Scale);

    // A pixel size of 0: "Calculate metric distance" changes nothing.
    const QString before = frame->Edit2->text();
    const double s = frame->State.PixelDistance;
    road.image->Orientation.Interior.Px = 0.0;
    frame->Edit1->setText(QStringLiteral("500"));
    QTest::mouseClick(frame->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(frame->State.PixelDistance, s);
    EXPECT_EQ(frame->Edit2->text(), before);
    road.image->Orientation.Interior.Px = pixelSize;
    QTest::mouseClick(frame->SpeedButton2, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(frame->State.ImageDistance, 500.0 * pixelSize);

    QTest::mouseClick(frame->Panel1, Qt::LeftButton);
    EXPECT_FALSE(road.shown("FrameImageScale"));
    EXPECT_EQ(VisibleImageScaleFrame(), nullptr);
    EXPECT_EQ(CommandMode, 0);

    // The scale frame stays beside a running command, and closing it leaves that command running.
    road.form->Command(QStringLiteral("MessenPunktwolke1"))->trigger();
    ASSERT_NE(CommandMode, 0);
    command->trigger();
    EXPECT_TRUE(road.shown("FrameImageScale"));
    EXPECT_TRUE(road.shown("FramePointCloud"));
    QTest::mouseClick(frame->spCloseFrame, Qt::LeftButton);
    EXPECT_FALSE(road.shown("FrameImageScale"));
    EXPECT_NE(CommandMode, 0);
    EXPECT_TRUE(road.shown("FramePointCloud"));
    road.form->close();
}

// Clicks in the image window reach the frame through the main window's read-outs; movements do not.
TEST(ScaleCloudRoad, ImageWindowClicksReachTheImageScaleFrame)
{
    ScaleCloudRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("MessenBildmassstab1"))->trigger();
    auto* frame = road.frame<TFrameImageScale>("FrameImageScale");
    ASSERT_TRUE(frame && road.shown("FrameImageScale"));
    auto* window = dynamic_cast<TChildForm1*>(road.image->Window);
    TImageMouse& mouse = window->Mouse();
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    const double afterFirstClick = frame->State.PixelDistance;
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(40, 50));
    EXPECT_EQ(frame->State.PixelDistance, afterFirstClick);
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    EXPECT_NEAR(frame->State.PixelDistance, 50.0 / window->Scale(), 1.0 / window->Scale() + 1.0);
    EXPECT_NE(frame->Edit1->text(), QStringLiteral("0.00"));
    road.form->close();
}

TEST(ScaleCloudRoad, PointCloudFromImageAndObjectRastersSurvivesAnAbort)
{
    ScaleCloudRoad road;
    ASSERT_TRUE(road.open());
    int triangles = 0;
    ASSERT_EQ(TriangulateObject(road.control, TriangulateObjectPoints, triangles, nullptr), 0);
    ASSERT_GE(triangles, 6);
    FunctionSettings.ObjectMeasureMode = 2;

    QAction* command = road.form->Command(QStringLiteral("MessenPunktwolke1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    auto* frame = road.frame<TFramePointCloud>("FramePointCloud");
    ASSERT_TRUE(frame && road.shown("FramePointCloud"));
    EXPECT_EQ(frame->Label9->text(), QStringLiteral("Monoplotting DTM"));
    EXPECT_FALSE(frame->ButtonMeasure->isEnabled());
    QTest::mouseClick(frame->Label9, Qt::LeftButton);
    EXPECT_EQ(frame->Label9->text(), QStringLiteral("Monoplotting TIN"));
    EXPECT_TRUE(frame->ButtonMeasure->isEnabled());
    EXPECT_EQ(frame->ButtonMeasure->text(), QStringLiteral("Measure"));
    EXPECT_FALSE(frame->Label2->isEnabled());
    // The operator cycles only with the intersection method; matching shows its next name at once.
    const auto algorithm = AlgorithmSettings.Algorithm;
    QTest::mouseClick(frame->Label2, Qt::LeftButton);
    EXPECT_EQ(AlgorithmSettings.Algorithm, algorithm);
    FunctionSettings.StereoMatchingMode = 2;
    QTest::mouseClick(frame->Label4, Qt::LeftButton);
    EXPECT_EQ(FunctionSettings.StereoMatchingMode, 0);
    EXPECT_EQ(frame->Label4->text(), QStringLiteral("No matching"));

    // No image row is chosen on opening, so Measure does nothing until one is clicked.
    EXPECT_EQ(frame->CheckListBox1->currentRow(), -1);
    frame->ComboBox2->setCurrentText(QStringLiteral("Surface cloud"));
    CurrentProject->Modified = false;
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    EXPECT_EQ(ProjectObjects.Find(QStringLiteral("Surface cloud")), nullptr);
    EXPECT_FALSE(CurrentProject->Modified);
    // Nor does tabbing into the list, which only puts the focus on a row.
    QApplication::setActiveWindow(road.form.get());
    frame->CheckListBox1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(frame->CheckListBox1->hasFocus());
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    EXPECT_EQ(ProjectObjects.Find(QStringLiteral("Surface cloud")), nullptr);
    EXPECT_FALSE(CurrentProject->Modified);

    // The image's row clicked: the whole 800 x 600 image at steps of 1, then 20.
    road.clickImageRow(*frame);
    EXPECT_EQ(frame->Edit3->text(), QStringLiteral("799"));
    EXPECT_EQ(frame->Label16->text(), QStringLiteral("481401"));
    frame->Edit7->setText(QStringLiteral("20"));
    frame->Edit8->setText(QStringLiteral("20"));
    frame->ComboBox2->setCurrentText(QStringLiteral("Surface cloud"));
    CurrentProject->Modified = false;
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    TBodyRecord* target = ProjectObjects.Find(QStringLiteral("Surface cloud"));
    ASSERT_TRUE(target && target->PointCloud) << "a new name makes the object";
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_GE(frame->ComboBox2->findText(QStringLiteral("Surface cloud")), 0);
    const TPointCloud& cloud = *target->PointCloud;
    ASSERT_EQ(cloud.CloudCount, 40 * 30);
    int hits = 0;
    for (int k = 0; k < cloud.CloudCount; ++k) {
        const PointCloudPoint& p = cloud.CloudPoints[size_t(k)];
        if (p.X == 0.0 && p.Y == 0.0 && p.Z == 0.0)
            continue;
        ++hits;
        // A hit lies on the tent of control points and projects back to its raster pixel.
        const int x = 20 * (k % 40), y = 20 * (k / 40);
        EXPECT_GE(p.Z, -1e-6);
        EXPECT_LE(p.Z, 408.0);  // the hit test's tolerance reaches a little beyond the sides
        ObjectPointRecord P;
        SetObjectPointXYZ(P, p.X, p.Y, p.Z);
        ImagePointRecord imagePoint, pixel;
        ASSERT_TRUE(ProjectObjectPoint(*road.image, P, imagePoint, false, pixel));
        EXPECT_NEAR(pixel.X, x, 1e-3);
        EXPECT_NEAR(pixel.Y, y, 1e-3);
        EXPECT_EQ(p.Color, road.image->Picture->Pixel(x, y));
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, cloud.CloudCount) << "the image shows more than the mesh";

    // The object raster over the control points' extent, 100 mm apart; the project is marked.
    frame->ComboBox1->setCurrentIndex(1);
    frame->ShowArea();
    EXPECT_EQ(frame->Edit3->text(), QStringLiteral("2.0000 m"));
    EXPECT_EQ(frame->Label16->text(), QStringLiteral("30000"));
    frame->Edit7->setText(QStringLiteral("100 mm"));
    frame->Edit8->setText(QStringLiteral("0.1"));
    CurrentProject->Modified = false;
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    EXPECT_TRUE(CurrentProject->Modified);
    ASSERT_EQ(target->PointCloud->CloudCount, 20 * 15);
    const PointCloudPoint corner = target->PointCloud->CloudPoints[0];
    EXPECT_EQ(corner.X, 0.0);
    EXPECT_NEAR(corner.Z, 0.0, 1e-9);
    const PointCloudPoint inner = target->PointCloud->CloudPoints[size_t(5 * 20 + 10)];  // (1000, 500)
    EXPECT_DOUBLE_EQ(inner.X, 1000.0);
    EXPECT_DOUBLE_EQ(inner.Y, 500.0);
    EXPECT_GT(inner.Z, 0.0);
    EXPECT_LE(inner.Z, 400.0 + 1e-6);

    // Esc during a run and Yes to the question: the earlier cloud stays.
    frame->Edit7->setText(QStringLiteral("50 mm"));
    frame->Edit8->setText(QStringLiteral("50 mm"));
    road.dialogs.Press(mrYes);
    QCoreApplication::postEvent(frame->ButtonMeasure, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    CurrentProject->Modified = false;
    frame->ButtonMeasureClick();  // the posted Esc arrives while the run takes window messages
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(road.dialogs.shown.contains(QStringLiteral("Abort measurement?")));
    ASSERT_TRUE(target->PointCloud);
    EXPECT_EQ(target->PointCloud->CloudCount, 20 * 15);
    EXPECT_DOUBLE_EQ(target->PointCloud->CloudPoints[size_t(5 * 20 + 10)].Z, inner.Z);
    EXPECT_FALSE(CurrentProject->Modified);

    // An aborted run into a new name keeps the object it made, without points, and marks the project.
    frame->ComboBox2->setCurrentText(QStringLiteral("Scratch"));
    road.dialogs.Press(mrYes);
    QCoreApplication::postEvent(frame->ButtonMeasure, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    CurrentProject->Modified = false;
    frame->ButtonMeasureClick();
    EXPECT_EQ(road.dialogs.pending(), 0);
    TBodyRecord* scratch = ProjectObjects.Find(QStringLiteral("Scratch"));
    ASSERT_TRUE(scratch);
    EXPECT_FALSE(scratch->PointCloud && scratch->PointCloud->CloudCount > 0);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_GE(frame->ComboBox2->findText(QStringLiteral("Scratch")), 0);

    // An image-raster run over the existing target aborted: its cloud stays and the project is marked.
    frame->ComboBox2->setCurrentText(QStringLiteral("Surface cloud"));
    frame->ComboBox1->setCurrentIndex(0);
    frame->ShowArea();
    frame->Edit7->setText(QStringLiteral("20"));
    frame->Edit8->setText(QStringLiteral("20"));
    road.dialogs.Press(mrYes);
    QCoreApplication::postEvent(frame->ButtonMeasure, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    CurrentProject->Modified = false;
    frame->ButtonMeasureClick();
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_TRUE(target->PointCloud);
    EXPECT_EQ(target->PointCloud->CloudCount, 20 * 15);
    EXPECT_TRUE(CurrentProject->Modified);

    // A step of 0 is refused with a message, before any object is made.
    frame->ComboBox2->setCurrentText(QStringLiteral("Refused"));
    frame->ComboBox1->setCurrentIndex(0);
    frame->ShowArea();
    frame->Edit7->setText(QStringLiteral("0"));
    road.dialogs.Press(mrOK);
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    EXPECT_TRUE(road.dialogs.shown.contains(QStringLiteral("The raster steps must be greater than 0.")))
        << road.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ProjectObjects.Find(QStringLiteral("Refused")), nullptr);

    QTest::mouseClick(frame->Panel1, Qt::LeftButton);
    EXPECT_FALSE(road.shown("FramePointCloud"));
    EXPECT_EQ(CommandMode, 0);
    road.form->close();
}

// Start with a new target name makes that object first, also when the current object has no mesh:
// the run computes nothing, and the empty object is in the target list and the project tree.
TEST(ScaleCloudRoad, PointCloudStartMakesTheTargetObjectWithoutAMesh)
{
    ScaleCloudRoad road;
    ASSERT_TRUE(road.open());
    ASSERT_TRUE(road.control->Triangles.Triangles.empty());
    FunctionSettings.ObjectMeasureMode = 3;  // "Monoplotting TIN"
    road.form->Command(QStringLiteral("MessenPunktwolke1"))->trigger();
    auto* frame = road.frame<TFramePointCloud>("FramePointCloud");
    ASSERT_TRUE(frame && road.shown("FramePointCloud"));
    ASSERT_TRUE(frame->ButtonMeasure->isEnabled());
    road.clickImageRow(*frame);
    frame->Edit7->setText(QStringLiteral("50"));
    frame->Edit8->setText(QStringLiteral("50"));
    frame->ComboBox2->setCurrentText(QStringLiteral("Empty target"));
    CurrentProject->Modified = false;
    const QStringList before = road.dialogs.shown;
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);

    TBodyRecord* made = ProjectObjects.Find(QStringLiteral("Empty target"));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->PointCloud);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_GE(frame->ComboBox2->findText(QStringLiteral("Empty target")), 0);
    TProjectTreeModel& tree = road.form->ProjectTree().Model();
    const QModelIndex objects = tree.GroupIndex(TreeNodeKind::Objects);
    QStringList names;
    for (int row = 0; row < tree.rowCount(objects); ++row)
        names << tree.data(tree.index(row, 0, objects)).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("Empty target"))) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(road.dialogs.shown, before) << "no message";
    road.form->close();
}

}  // namespace
