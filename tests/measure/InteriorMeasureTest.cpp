// The fiducial measurement: the cyclic order of the marks, Reset, and Abort restoring the marks and
// the interior orientation even after a Calculate, while Save keeps them.
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "InteriorMeasure.h"
#include "ProgramState.h"
#include "MeasureTestSupport.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test starts from fresh program state, a report folder in a temporary folder, a project, a
// four-mark camera and image 3. That image already holds two reference points and ImageToPixel[0]
// = 7, so the tests can tell what Prepare, Restore and Save change.
class InteriorMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The trailing slash matters because the protocol file checked after Calculate is written
        // into this folder.
        ReportFolder = folder.path() + QLatin1Char('/');
        CurrentProject = std::make_unique<TProjectParameters>();
        MakeFourMarkCamera(camera);
        image.ImageNumber = 3;
        image.Camera = &camera;
        image.Orientation.Interior.TransMode = 3;
        image.Orientation.Interior.RefPoints = {Pixel(0, 0.0), Pixel(1, 0.0)};  // earlier measurements
        image.Orientation.Interior.NumRefPoints = 2;
        image.Orientation.ImageToPixel[0] = 7.0;
    }
    void TearDown() override { ResetProgramState(); }

    // Where mark i lies in the picture: 10 px per mm about (500, 500), y downwards, plus a shift.
    ImagePointRecord Pixel(int i, double shift) const
    {
        ImagePointRecord p;
        // Mark positions in mm map to pixels with y flipped; e.g. a mark at (2, -3) mm with shift
        // 0 lies at (520, 530).
        SetImagePoint(0, 0, p, 500 + 10 * camera.Fiducials[size_t(i)].X + shift,
                      500 - 10 * camera.Fiducials[size_t(i)].Y + shift);
        return p;
    }
    void MeasureAll(TInteriorSession& s, double shift)
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(s.StoreFiducial(Pixel(i, shift)));
    }

    TempFolder folder;
    TCameraRecord camera;
    TImageRecord image;
};

TEST_F(InteriorMeasure, MeasuringWrapsToTheFirstMark)
{
    TInteriorSession s;
    s.Prepare(&image);
    // Prepare grows the two earlier points to one entry per camera mark.
    ASSERT_EQ(image.Orientation.Interior.RefPoints.size(), 4u);
    EXPECT_EQ(image.Orientation.Interior.RefPoints[3].X, 0.0);  // new entries zero
    MeasureAll(s, 0.0);
    // After the fourth mark is stored, the index wraps back to the first.
    EXPECT_EQ(s.FiducialIndex, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.Measured(i).PointNumber, i + 1);
        EXPECT_EQ(s.Measured(i).PointCode, 1);
    }
    // Storing again overwrites mark 0 and moves on to mark 1.
    ASSERT_TRUE(s.StoreFiducial(Pixel(0, 2.0)));
    EXPECT_DOUBLE_EQ(s.Measured(0).X, Pixel(0, 2.0).X);
    EXPECT_EQ(s.FiducialIndex, 1);

    s.Last();
    EXPECT_EQ(s.FiducialIndex, 3);
    s.Next();
    // Next at the last mark and Previous at the first do not wrap, unlike storing.
    EXPECT_EQ(s.FiducialIndex, 3);
    s.First();
    s.Previous();
    EXPECT_EQ(s.FiducialIndex, 0);
}

TEST_F(InteriorMeasure, ResetZeroesEveryMark)
{
    TInteriorSession s;
    s.Prepare(&image);
    MeasureAll(s, 0.0);
    s.Next();
    s.Reset();
    EXPECT_EQ(s.FiducialIndex, 0);
    ASSERT_EQ(image.Orientation.Interior.RefPoints.size(), 4u);
    for (const ImagePointRecord& mark : image.Orientation.Interior.RefPoints)
        EXPECT_TRUE(mark.X == 0.0 && mark.Y == 0.0 && mark.PointNumber == 0);
}

TEST_F(InteriorMeasure, AbortAfterCalculateRestoresSaveKeeps)
{
    {
        TInteriorSession s;
        s.Prepare(&image);
        MeasureAll(s, 0.0);
        EXPECT_EQ(s.Calculate(), 0);
        EXPECT_NE(image.Orientation.ImageToPixel[0], 7.0);
        EXPECT_TRUE(QFile::exists(folder.file(InteriorProtocolName(3))));
        // Restore without Save brings back ImageToPixel and the earlier points. The list stays
        // four long with the new entries zero, and NumRefPoints returns to 2.
        s.Restore();
        EXPECT_FALSE(s.Active());
        EXPECT_EQ(image.Orientation.ImageToPixel[0], 7.0);
        ASSERT_EQ(image.Orientation.Interior.RefPoints.size(), 4u);
        EXPECT_DOUBLE_EQ(image.Orientation.Interior.RefPoints[0].X, Pixel(0, 0.0).X);
        EXPECT_EQ(image.Orientation.Interior.RefPoints[2].X, 0.0);
        EXPECT_EQ(image.Orientation.Interior.NumRefPoints, 2);
        s.Restore();  // a second close does nothing
    }
    {
        // Cleared first, so the check after Save shows that Save marked the project modified.
        CurrentProject->Modified = false;
        TInteriorSession s;
        s.Prepare(&image);
        MeasureAll(s, 1.0);
        EXPECT_EQ(s.Save(), 0);
        EXPECT_TRUE(CurrentProject->Modified);
        // The marks carry a shift of 1 px at 10 px/mm about 500, so x' = 0 maps to u = 501.
        EXPECT_DOUBLE_EQ(image.Orientation.ImageToPixel[0], 501.0);  // u of x' = 0
        s.Restore();  // after Save nothing is taken back
        EXPECT_DOUBLE_EQ(image.Orientation.ImageToPixel[0], 501.0);
    }
}

TEST_F(InteriorMeasure, WithoutACameraNothingIsMeasured)
{
    // Without a camera, Prepare leaves the two points as they are and every store is refused.
    image.Camera = nullptr;
    TInteriorSession s;
    s.Prepare(&image);
    EXPECT_FALSE(s.StoreFiducial(Pixel(0, 0.0)));
    EXPECT_EQ(image.Orientation.Interior.RefPoints.size(), 2u);
}

}  // namespace
