// The point cloud frame's image list: the image row clicked, or reached with the keys, is the image
// worked on.
#include "ImageRecord.h"
#include "ProgramState.h"
#include "TFramePointCloud.h"
#include "TmcmImage.h"

#include <QListWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

// An image row reached with the keys is taken as a click on it: its image becomes the current one and
// the image raster its whole picture. Space ticks the row and changes neither.
TEST(PointCloudFrame, AnImageRowReachedWithTheKeysIsTheImageWorkedOn)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    const int widths[] = {40, 64, 20};
    for (int number = 1; number <= 3; ++number) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        const int width = widths[number - 1];
        image->Picture = std::make_unique<TmcmImage>(width, width / 2, IF_GREY8);
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    CurrentImage = ProjectImages.Object(0);
    TFramePointCloud frame;
    frame.InitFrame();
    frame.PrepareFrame();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_EQ(frame.CheckListBox1->count(), 3);
    frame.CheckListBox1->setCurrentRow(0);
    frame.CheckListBox1->setFocus();
    const struct {
        Qt::Key key;
        int row;  // the current image's row afterwards
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 2}, {Qt::Key_Space, 2}, {Qt::Key_Home, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key);
        TFramePointCloud::ImageRaster = {};
        QTest::keyClick(frame.CheckListBox1, step.key);
        ASSERT_EQ(CurrentImage, ProjectImages.Object(step.row));
        const TImageRaster& raster = TFramePointCloud::ImageRaster;
        if (step.key == Qt::Key_Space) {
            EXPECT_EQ(raster.XMax, 0) << "nothing chosen";
            continue;
        }
        EXPECT_EQ(raster.XMax, widths[step.row] - 1);
        EXPECT_EQ(raster.YMax, widths[step.row] / 2 - 1);
    }
    EXPECT_EQ(frame.CheckListBox1->item(2)->checkState(), Qt::Checked);
    frame.hide();
    ResetProgramState();
}
