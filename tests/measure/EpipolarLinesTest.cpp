// Epipolar lines: depth scale, the line through the true projection, clipping to the format, the
// distorted curve, and the windows that get a line.
#include "CameraModel.h"
#include "ChildForm.h"
#include "EpipolarLines.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a free-standing image record with the synthetic close-range orientation of the given
// station; the caller owns it, and nothing here adds it to ProjectImages.
std::unique_ptr<TImageRecord> Oriented(int number, int station)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, station);
    return image;
}

// Distance in pixels from the point to the line through a and b (all image coordinates).
double PixelDistance(const TImageRecord& image, const ImagePointRecord& p, const ImagePointRecord& a,
                     const ImagePointRecord& b)
{
    ImagePointRecord P, A, B;
    TransformPointAffine(p, P, image.Orientation.ImageToPixel);
    TransformPointAffine(a, A, image.Orientation.ImageToPixel);
    TransformPointAffine(b, B, image.Orientation.ImageToPixel);
    // The cross product of P−A with B−A, divided by the length of B−A, is the perpendicular
    // distance. For example, A=(0,0), B=(10,0) and P=(3,4) give |3·0 − 4·10| / 10 = 4 pixels.
    const double dx = B.X - A.X, dy = B.Y - A.Y;
    return std::fabs((P.X - A.X) * dy - (P.Y - A.Y) * dx) / std::hypot(dx, dy);
}

TEST(Epipolar, DepthScaleFromPointsOrOtherCentresElse100)
{
    auto a = Oriented(1, 0), b = Oriented(2, 1);
    const ExteriorOrientation& e = a->Orientation.Exterior;
    const double c = std::fabs(a->Orientation.Interior.Ck);
    // With neither object points nor other images, the depth scale falls back to 100.
    EXPECT_DOUBLE_EQ(EpipolarDepthScale(*a, nullptr, {}), 100.0);
    const ExteriorOrientation& f = b->Orientation.Exterior;
    // With one other image and no points, the scale is the distance between the two projection
    // centres divided by |Ck|.
    EXPECT_NEAR(EpipolarDepthScale(*a, nullptr, {b.get()}), std::hypot(f.X0 - e.X0, f.Y0 - e.Y0, f.Z0 - e.Z0) / c,
                1e-9);
    TCoordinateListXYZ points;
    ObjectPointRecord p;
    SetObjectPoint(1, p, 1.0, 1.0, 0.0);
    AddPointXYZ(points, p);
    // Given object points, the scale is taken from the point (1, 1, 0) instead of the other
    // centre: its distance from this centre, over |Ck|.
    EXPECT_NEAR(EpipolarDepthScale(*a, &points, {b.get()}), std::hypot(1.0 - e.X0, 1.0 - e.Y0, -e.Z0) / c, 1e-9);
}

TEST(Epipolar, TheLinePassesThroughTheTrueProjection)
{
    auto a = Oriented(1, 0), b = Oriented(2, 1);
    const uint16_t savedFlags = LayoutSettings.ImageCorrections;
    // Corrections are switched off for the run so the projections and the line agree; the saved
    // flags are put back at the end.
    LayoutSettings.ImageCorrections = 0;
    for (const ObjectPointRecord& truth : SyntheticObjectPoints(SyntheticCameraKind::CloseRange)) {
        ImagePointRecord measured, expected;
        // Points that fail to project into either image are skipped.
        if (!ObjectToImage(truth, a->Orientation, measured) || !ObjectToImage(truth, b->Orientation, expected))
            continue;
        for (bool format : {false, true}) {
            TEpipolarLine line;
            // Each point is tried with and without the format: only the format run carries a
            // 200-point curve.
            ASSERT_TRUE(ComputeEpipolarLine(*a, measured, EpipolarDepthScale(*a, nullptr, {b.get()}), *b, format, line));
            EXPECT_LT(PixelDistance(*b, expected, line.Start, line.End), 0.5) << truth.PointNumber;
            EXPECT_EQ(line.Curve.size(), format ? 200u : 0u);
        }
    }
    LayoutSettings.ImageCorrections = savedFlags;
}

TEST(Epipolar, ClippedToTheFormatOrKeptWhenItMisses)
{
    auto a = Oriented(1, 0), b = Oriented(2, 1);
    // The ends are compared with the format before distortion.
    const uint16_t savedFlags = LayoutSettings.ImageCorrections;
    LayoutSettings.ImageCorrections = 0;
    const InteriorOrientation& io = b->Orientation.Interior;
    ImagePointRecord centre;
    TEpipolarLine clipped;
    // A default-constructed point with depth scale 5.0; with the format on, both ends are clipped
    // to the other image's limits.
    ASSERT_TRUE(ComputeEpipolarLine(*a, centre, 5.0, *b, true, clipped));
    for (const ImagePointRecord* end : {&clipped.Start, &clipped.End}) {
        // An end counts as clipped when it lies within 0.05 mm of any one of the four format
        // limits.
        const bool onEdge = std::fabs(end->X - io.FormatXmin) < 0.05 || std::fabs(end->X - io.FormatXmax) < 0.05 ||
                            std::fabs(end->Y - io.FormatYmin) < 0.05 || std::fabs(end->Y - io.FormatYmax) < 0.05;
        EXPECT_TRUE(onEdge) << end->X << " " << end->Y;
    }

    // Far outside the other image's format: the unclipped ends.
    b->Orientation.Interior.FormatXmin = 1000.0;
    b->Orientation.Interior.FormatXmax = 1001.0;
    TEpipolarLine missed, plain;
    // Moved format limits that the line cannot reach: the clipped call must give exactly the ends
    // of the unclipped one.
    ASSERT_TRUE(ComputeEpipolarLine(*a, centre, 5.0, *b, true, missed));
    ASSERT_TRUE(ComputeEpipolarLine(*a, centre, 5.0, *b, false, plain));
    EXPECT_DOUBLE_EQ(missed.Start.X, plain.Start.X);
    EXPECT_DOUBLE_EQ(missed.End.Y, plain.End.Y);
    LayoutSettings.ImageCorrections = savedFlags;
}

TEST(Epipolar, OnlyOtherOpenWindowsGetALine)
{
    // The program state is reset before and after, so ProjectImages holds only these two records
    // during the test.
    ResetProgramState();
    TImageRecord* records[2] = {};
    for (int k = 0; k < 2; ++k) {
        auto image = Oriented(k + 1, k);
        image->Picture = std::make_unique<TmcmImage>(600, 400, IF_GREY8);
        records[k] = image.get();
        // ProjectImages takes ownership; records keeps only raw pointers for the windows.
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    auto first = std::make_unique<TChildForm1>();
    first->SetImage(records[0]);
    ImagePointRecord measurement;
    measurement.ImageNumber = 1;
    // The only open window shows the measured image itself, so no window gets a line and the count
    // is 0.
    EXPECT_EQ(DrawEpipolarLines(measurement, nullptr), 0);  // one window: nothing
    EXPECT_FALSE(first->Mouse().HasEpipolarLine);

    auto second = std::make_unique<TChildForm1>();
    second->SetImage(records[1]);
    // The second window gets the line; the window of the measured image still gets none.
    EXPECT_EQ(DrawEpipolarLines(measurement, nullptr), 1);
    EXPECT_FALSE(first->Mouse().HasEpipolarLine);
    EXPECT_TRUE(second->Mouse().HasEpipolarLine);
    ClearEpipolarLines();
    EXPECT_FALSE(second->Mouse().HasEpipolarLine);
    // The windows go before the records they point to are freed by the reset.
    first.reset();
    second.reset();
    ResetProgramState();
}

}  // namespace
