// Objects > Color point cloud on the demo project: a cloud on the control points, coloured from the
// four resected images; the preview leaves the cloud alone, OK colours it and modifies the project.

#include <gtest/gtest.h>

#include <QDir>

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ColorPointCloudsForm.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TmcmImage.h"

// Drives the color point cloud command on the demo project with four resected images. The first
// test builds a cloud from the control points plus one far point and checks three things: the
// preview leaves the colours alone and draws only mid-plan, OK recolours the points and paints the
// far point black, and the project is marked modified. The second test gives two clouds one name
// and checks that OK colours only the cloud of the chosen row. Each test builds its objects
// directly, scripts the modal dialog with `dialogs.Then` before triggering the menu command, and
// checks the results once the command returns.
TEST(ColorPointCloudsRoad, PreviewLeavesTheCloudAndOkColoursIt)
{
    DemoResectedRoad road(RegisterColorPointCloudsForm);
    ASSERT_TRUE(road.ready);
    // The dialog's `selectAll` on the image list relies on these four images, each with a
    // non-empty picture.
    ASSERT_EQ(ProjectImages.Count(), 4);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TBodyRecord* control = road.control;
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->Picture && !image->Picture->IsEmpty()) << number;
    }

    // The cloud: the control points and one point far outside every picture, all of one colour.
    constexpr TColor seed = 0x123456;
    TBodyRecord* cloudBody = ProjectObjects.NewBody(QStringLiteral("Cloud"));
    ASSERT_TRUE(cloudBody);
    cloudBody->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *cloudBody->PointCloud;
    for (const ObjectPointRecord& p : control->Points->Points)
        cloud.CloudPoints.push_back({seed, p.X, p.Y, p.Z});
    const ObjectPointRecord& first = control->Points->Points.front();
    // Offset by 1e5 in X and Y, this point falls outside every picture; it is pushed last so the
    // count below can skip it.
    cloud.CloudPoints.push_back({seed, first.X + 1e5, first.Y + 1e5, first.Z});
    cloud.CloudCount = int(cloud.CloudPoints.size());
    // The box starts at ±1e30 so the loop below takes the first point's X and Y; Z is not tracked.
    cloud.MinPoint = cloud.MaxPoint = ObjectPointRecord{};
    cloud.MinPoint.X = cloud.MinPoint.Y = 1e30;
    cloud.MaxPoint.X = cloud.MaxPoint.Y = -1e30;
    for (const PointCloudPoint& p : cloud.CloudPoints) {
        cloud.MinPoint.X = std::min(cloud.MinPoint.X, p.X);
        cloud.MinPoint.Y = std::min(cloud.MinPoint.Y, p.Y);
        cloud.MaxPoint.X = std::max(cloud.MaxPoint.X, p.X);
        cloud.MaxPoint.Y = std::max(cloud.MaxPoint.Y, p.Y);
    }
    // Two object points far on both sides: the preview spans the object's box, not the cloud's.
    cloudBody->Points = std::make_unique<TCoordinateListXYZ>(cloudBody);
    // The corners get point numbers 1 and 2 and sit 1e7 below and above the first control point,
    // so the control points land in the middle of the object's box.
    for (const double offset : {-1e7, 1e7}) {
        ObjectPointRecord corner = first;
        corner.PointNumber = offset < 0 ? 1 : 2;
        corner.X += offset;
        corner.Y += offset;
        AddPointXYZ(*cloudBody->Points, corner);
    }
    UpdateBoundsXYZ(*cloudBody->Points);
    UpdateBodyExtents(*cloudBody);
    CurrentObject = cloudBody;
    // Cleared here so the final check shows that OK alone set the flag.
    CurrentProject->Modified = false;
    form.UpdateMenuState();

    int previewPixels = -1;
    bool cloudKeptByPreview = false;
    // The script runs when the modal dialog opens on the trigger below; `dialogs.pending()` then
    // tells whether it ran.
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TColorPointCloudsForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Color point clouds"));
        EXPECT_EQ(f->ListBox1->currentItem()->text(), QStringLiteral("Cloud"));
        // No image selected: nothing to do.
        EXPECT_FALSE(f->Preview());
        f->ListBox2->selectAll();
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        // Read right after the preview click and before OK, so any colour change at this point
        // would come from the preview.
        cloudKeptByPreview = std::all_of(cloud.CloudPoints.begin(), cloud.CloudPoints.end(),
                                         [&](const PointCloudPoint& p) { return p.Color == seed; });
        // Pixel (0, 0) is taken as the background colour.
        const QColor background = f->PreviewImage.pixelColor(0, 0);
        previewPixels = 0;
        // The control points sit mid-plan (the object's box reaches 1e7 beyond them on both sides).
        const QRect middle(f->PreviewImage.width() / 2 - 3, f->PreviewImage.height() / 2 - 3, 7, 7);
        for (int y = 0; y < f->PreviewImage.height(); ++y)
            for (int x = 0; x < f->PreviewImage.width(); ++x)
                if (f->PreviewImage.pixelColor(x, y) != background)
                    previewPixels += middle.contains(x, y) ? 1 : -1000;
        // Setting the environment variable saves a screenshot of the dialog to the temp folder.
        if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
            dialog.grab().save(QDir::temp().filePath(QStringLiteral("ColorPointClouds.png")));
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    form.Command(QStringLiteral("ObjektePunktwolkenEinfaerben1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(cloudKeptByPreview);
    EXPECT_GT(previewPixels, 0);

    int coloured = 0;
    // Stopping at `i + 1 < size` leaves out the far point appended last.
    for (size_t i = 0; i + 1 < cloud.CloudPoints.size(); ++i)
        coloured += cloud.CloudPoints[i].Color != seed;
    // More than half the cloud's size: with 16 control points plus the far point, 17 / 2 gives 8,
    // so at least 9 must change.
    EXPECT_GT(coloured, int(cloud.CloudPoints.size()) / 2);
    EXPECT_EQ(cloud.CloudPoints.back().Color, 0u);  // outside every picture: black
    EXPECT_EQ(cloud.CloudModified, 1);
    EXPECT_TRUE(CurrentProject->Modified);
}

// Two clouds may carry one name: OK colours the cloud of the row chosen, here the second, and
// leaves the first of that name alone.
TEST(ColorPointCloudsRoad, OkColoursTheChosenRowsCloudOfTwoOfOneName)
{
    DemoResectedRoad road(RegisterColorPointCloudsForm);
    ASSERT_TRUE(road.ready);
    constexpr TColor seed = 0x123456;
    TBodyRecord* clouds[2] = {};
    for (TBodyRecord*& body : clouds) {
        // The count makes each temporary name unique; the rename that follows gives both bodies
        // the same name.
        body = ProjectObjects.NewBody(QStringLiteral("Cloud %1").arg(ProjectObjects.Count()));
        ASSERT_TRUE(body);
        ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(body), QStringLiteral("Cloud"));
        body->PointCloud = std::make_unique<TPointCloud>();
        for (const ObjectPointRecord& p : road.control->Points->Points)
            body->PointCloud->CloudPoints.push_back({seed, p.X, p.Y, p.Z});
        body->PointCloud->CloudCount = int(body->PointCloud->CloudPoints.size());
    }
    // A lookup by name yields the first cloud, so only a choice by row can reach the second.
    ASSERT_EQ(ProjectObjects.Find(QStringLiteral("Cloud")), clouds[0]);
    CurrentObject = clouds[0];
    road.form->UpdateMenuState();
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TColorPointCloudsForm*>(&dialog);
        ASSERT_TRUE(f);
        // The row is taken from the object's index, so this step relies on the list rows following
        // the object order.
        f->ListBox1->setCurrentRow(ProjectObjects.IndexOfObject(clouds[1]));
        f->ListBox2->selectAll();
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("ObjektePunktwolkenEinfaerben1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    const auto coloured = [&](const TBodyRecord* body) {
        const std::vector<PointCloudPoint>& points = body->PointCloud->CloudPoints;
        return int(std::count_if(points.begin(), points.end(), [&](const PointCloudPoint& p) { return p.Color != seed; }));
    };
    EXPECT_EQ(coloured(clouds[0]), 0);
    EXPECT_GT(coloured(clouds[1]), 0);
    CurrentProject->Modified = false;
}
