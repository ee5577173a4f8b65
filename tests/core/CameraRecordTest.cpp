/*
 * Tests the camera record helpers: resetting an interior orientation, filling a record from a type
 * preset, copying one record into another, and the owning camera list keyed by name. Each test
 * seeds a record with sentinel values, calls one helper, and checks which fields change and which
 * survive. The list tests count live CountedCamera objects through one global counter. They reset
 * it at the start and read it again once the list is gone, to see which records were freed.
 */
#include <gtest/gtest.h>

#include "CameraRecord.h"

#include <QStringList>

#include <numbers>

namespace {

// Counts live camera records to see what the camera list frees.
int liveCameras = 0;
// The counts only balance if destroying a record through the list's base-class pointer reaches
// this destructor.
struct CountedCamera : TCameraRecord {
    CountedCamera() { ++liveCameras; }
    ~CountedCamera() { --liveCameras; }
};

// Returns the record as a base-class unique_ptr, the form AddCamera takes; the default ck of -20
// matches the constant that preset 0 gives.
std::unique_ptr<TCameraRecord> cameraNamed(const QString& name, double ck = -20.0)
{
    auto camera = std::make_unique<CountedCamera>();
    // The preset must come first because it overwrites Camera with "<Digital camera>", which would
    // otherwise erase the name set below.
    InitCameraRecord(*camera, 0);
    camera->Camera = name;
    camera->Interior.Ck = ck;
    return camera;
}

ImagePointRecord mark(int number, double x, double y)
{
    ImagePointRecord p;
    SetImagePoint(number, 0, p, x, y);
    return p;
}

}  // namespace

// Fields set before the "Kept" line must come back at their defaults; the ones after it must
// survive the reset unchanged.
TEST(InteriorOrientation, InitResetsModelAndKeepsPictureData)
{
    InteriorOrientation io;
    io.CameraName = QStringLiteral("Cam");
    io.Ck = -50.0;
    io.Xh = io.Yh = 0.1;
    io.A1 = io.A7 = io.B2 = io.C3 = io.K0 = io.R0 = 0.5;
    io.Px = io.Py = 0.006;
    io.Focal = 50.0;
    io.Model = 2;
    io.FormatXmin = -12.0;
    io.FormatYmax = 8.0;
    io.LensMapTable.push_back(mark(1, 1, 1));
    io.LensMap = QStringLiteral("lens.map");
    // Kept:
    io.Pr = 2.0;
    io.Ps = 3.0;
    io.Sx = 4000;
    io.Sy = 3000;
    io.TransMode = 4;
    io.PixelToImagePar[1] = 0.006;
    io.ImageToPixelPar[5] = -166.0;
    io.NumTransPar = 6;
    io.NumRefPoints = 1;
    io.RefPoints.push_back(mark(7, 2, 3));
    io.FormatWidth = 24.0;
    io.FormatHeight = 16.0;

    InitInteriorOrientation(io);
    EXPECT_EQ(io.Ck, -20.0);
    EXPECT_EQ(io.Xh + io.Yh + io.A1 + io.A7 + io.B2 + io.C3 + io.K0 + io.R0, 0.0);
    EXPECT_EQ(io.Px, 1.0);
    EXPECT_EQ(io.Py, 1.0);
    EXPECT_EQ(io.Focal, 20.0);
    EXPECT_EQ(io.Model, 0);
    EXPECT_EQ(io.FormatXmin, 0.0);
    EXPECT_EQ(io.FormatYmax, 0.0);
    EXPECT_TRUE(io.LensMapTable.empty());
    EXPECT_TRUE(io.LensMap.isEmpty());

    EXPECT_EQ(io.CameraName, QStringLiteral("Cam"));
    EXPECT_EQ(io.Pr, 2.0);
    EXPECT_EQ(io.Ps, 3.0);
    EXPECT_EQ(io.Sx, 4000);
    EXPECT_EQ(io.Sy, 3000);
    EXPECT_EQ(io.TransMode, 4);
    EXPECT_EQ(io.PixelToImagePar[1], 0.006);
    EXPECT_EQ(io.ImageToPixelPar[5], -166.0);
    EXPECT_EQ(io.NumTransPar, 6);
    EXPECT_EQ(io.NumRefPoints, 1);
    ASSERT_EQ(io.RefPoints.size(), 1u);
    EXPECT_EQ(io.FormatWidth, 24.0);
    EXPECT_EQ(io.FormatHeight, 16.0);
}

// Each row is one preset. A null format name or a transMode of -1 means the preset must leave that
// field at the sentinel the loop puts in. A Pr and Ps of 9 mean they are untouched; only type 3
// sets them, to 1 and 2 pi.
TEST(CameraRecord, TypePresets)
{
    const double twoPi = 2.0 * std::numbers::pi;
    struct Case {
        int type;
        int cameraType;
        const char* formatName;  // nullptr: left as it was
        int transMode;           // -1: left as it was
        double ck, r0, formatMin, formatMax;
        int fiducialCount;
        double pr, ps;
        int model;
    } cases[] = {
        {0, 0, "mm", 1, -20, 0, 0, 0, 0, 9, 9, 0},
        {1, 1, "mm", 3, -20, 0, 0, 0, 0, 9, 9, 0},
        {2, 2, "mm", 3, -60, 35, -30, 30, 121, 9, 9, 0},
        {3, 3, "pixel", 5, -20, 0, 0, 0, 0, 1, twoPi, 0},
        {4, 1, "mm", 3, -305, 200, -115, 115, 4, 9, 9, 0},
        {5, 5, "mm", 3, -20, 0, 0, 0, 0, 9, 9, 5},
        {6, 6, nullptr, -1, -20, 0, 0, 0, 0, 9, 9, 0},
        {7, 7, "pixel", 8, -20, 0, 0, 0, 0, 9, 9, 0},
        {9, 9, nullptr, -1, -20, 0, 0, 0, 0, 9, 9, 0},
    };
    // A fresh record each pass, seeded so that any field the preset skips still shows its
    // sentinel: "before", TransMode 6, Pr and Ps 9, one fiducial.
    for (const Case& c : cases) {
        TCameraRecord camera;
        camera.FormatName = QStringLiteral("before");
        camera.Interior.TransMode = 6;
        camera.Interior.Pr = 9;
        camera.Interior.Ps = 9;
        camera.Fiducials.push_back(mark(1, 0, 0));
        camera.FiducialCount = 1;
        camera.CameraFile = QStringLiteral("/tmp/a.cam");
        camera.Picture = QStringLiteral("a.jpg");
        camera.Camera = QStringLiteral("Old name");

        InitCameraRecord(camera, static_cast<uint8_t>(c.type));
        SCOPED_TRACE(c.type);
        EXPECT_EQ(camera.CameraType, c.cameraType);
        EXPECT_EQ(camera.FormatName, c.formatName ? QString::fromUtf8(c.formatName) : QStringLiteral("before"));
        EXPECT_EQ(camera.Interior.TransMode, c.transMode < 0 ? 6 : c.transMode);
        EXPECT_EQ(camera.Interior.Ck, c.ck);
        EXPECT_EQ(camera.Interior.R0, c.r0);
        EXPECT_EQ(camera.Interior.FormatXmin, c.formatMin);
        EXPECT_EQ(camera.Interior.FormatYmin, c.formatMin);
        EXPECT_EQ(camera.Interior.FormatXmax, c.formatMax);
        EXPECT_EQ(camera.Interior.FormatYmax, c.formatMax);
        EXPECT_EQ(camera.FiducialCount, c.fiducialCount);
        // The marks are always dropped, while FiducialCount takes the preset's number, e.g. 121
        // for type 2 or 4 for type 4.
        EXPECT_TRUE(camera.Fiducials.empty());
        EXPECT_DOUBLE_EQ(camera.Interior.Pr, c.pr);
        EXPECT_DOUBLE_EQ(camera.Interior.Ps, c.ps);
        EXPECT_EQ(camera.Interior.Model, c.model);
        // Every preset renames the camera, marks it modified and clears its file and picture,
        // whatever the type.
        EXPECT_EQ(camera.Camera, QStringLiteral("<Digital camera>"));
        EXPECT_TRUE(camera.Modified);
        EXPECT_TRUE(camera.CameraFile.isEmpty());
        EXPECT_TRUE(camera.Picture.isEmpty());
    }
}

TEST(CameraRecord, CopySharesTextAndKeepsTargetFileState)
{
    TCameraRecord source;
    InitCameraRecord(source, 2);
    source.Camera = QStringLiteral("Reseau 1");
    // Twelve characters; the copy must keep only the first ten, "millimetre".
    source.FormatName = QStringLiteral("millimetres!");  // longer than a format name may be
    source.Interior.Ck = -61.5;
    source.Interior.RefPoints.push_back(mark(3, 1, 2));
    source.Text = std::make_shared<QStringList>(QStringList{QStringLiteral("calibrated 2020")});
    source.Picture = QStringLiteral("reseau.jpg");
    source.Fiducials.push_back(mark(1, -20, -20));

    TCameraRecord target;
    target.CameraFile = QStringLiteral("/data/target.cam");
    target.Modified = false;
    // A null target is refused with false rather than dereferenced.
    EXPECT_FALSE(CopyCameraRecord(source, nullptr));
    ASSERT_TRUE(CopyCameraRecord(source, &target));
    EXPECT_EQ(target.CameraType, 2);
    EXPECT_EQ(target.Camera, QStringLiteral("Reseau 1"));
    EXPECT_EQ(target.FormatName, QStringLiteral("millimetre"));
    EXPECT_EQ(target.Interior.Ck, -61.5);
    ASSERT_EQ(target.Interior.RefPoints.size(), 1u);
    EXPECT_EQ(target.Picture, QStringLiteral("reseau.jpg"));
    // The count comes from the type-2 preset (121), but the one mark the source holds is what gets
    // copied.
    EXPECT_EQ(target.FiducialCount, 121);
    EXPECT_EQ(target.Fiducials.size(), 1u);
    // The copy records which record it came from.
    EXPECT_EQ(target.Source, &source);
    // The target's own file path and unmodified state survive the copy, so copying does not make
    // the target look edited.
    EXPECT_EQ(target.CameraFile, QStringLiteral("/data/target.cam"));
    EXPECT_FALSE(target.Modified);
    // One description list for both.
    ASSERT_EQ(target.Text, source.Text);
    // Appending through the source must show through the target, proving the pointer is shared
    // rather than the list duplicated.
    source.Text->append(QStringLiteral("second line"));
    EXPECT_EQ(target.Text->size(), 2);

    // A source without fiducials leaves the target's marks alone.
    TCameraRecord bare;
    InitCameraRecord(bare, 0);
    // With a fiducial count of 0 the count is still copied, but the target's existing mark (X =
    // -20) must stay.
    bare.FiducialCount = 0;
    ASSERT_TRUE(CopyCameraRecord(bare, &target));
    EXPECT_EQ(target.FiducialCount, 0);
    ASSERT_EQ(target.Fiducials.size(), 1u);
    EXPECT_EQ(target.Fiducials[0].X, -20.0);
}

TEST(CameraList, ReplacesSameNameIgnoringCaseAndFreesTheOldRecord)
{
    // The counter is global across tests, so it is zeroed before counting.
    liveCameras = 0;
    {
        TCameraListStructure cameras;
        // The list keeps ownership; the returned pointer stays valid only while the record is in
        // the list.
        TCameraRecord* first = cameras.AddCamera(cameraNamed(QStringLiteral("Nikon D3"), -24));
        cameras.AddCamera(cameraNamed(QStringLiteral("Canon"), -35));
        ASSERT_EQ(cameras.Count(), 2);
        EXPECT_EQ(cameras.Object(0), first);
        EXPECT_EQ(liveCameras, 2);

        // The name differs from "Nikon D3" only in case, so it counts as the same camera. The old
        // record is deleted, the count stays 2, and the new one is appended at the end under its
        // own spelling.
        TCameraRecord* replacement = cameras.AddCamera(cameraNamed(QStringLiteral("NIKON d3"), -25));
        EXPECT_EQ(cameras.Count(), 2);
        EXPECT_EQ(liveCameras, 2);  // the replaced record was freed
        // Removed from its place and appended under the new spelling.
        EXPECT_EQ(cameras.Key(0), QStringLiteral("Canon"));
        EXPECT_EQ(cameras.Key(1), QStringLiteral("NIKON d3"));
        EXPECT_EQ(cameras.Find(QStringLiteral("nikon D3")), replacement);
        EXPECT_EQ(replacement->Interior.Ck, -25.0);

        // A null record is rejected with a null result and leaves the list as it was.
        EXPECT_EQ(cameras.AddCamera(nullptr), nullptr);
        EXPECT_EQ(cameras.Count(), 2);
    }
    // Leaving the scope destroys the list, which must free both records it still holds.
    EXPECT_EQ(liveCameras, 0);  // the list frees what it holds
}

TEST(CameraList, DeleteChecksIndexAndFrees)
{
    liveCameras = 0;
    TCameraListStructure cameras;
    cameras.AddCamera(cameraNamed(QStringLiteral("A")));
    cameras.AddCamera(cameraNamed(QStringLiteral("B")));
    // -1 and 2 (equal to Count) both lie outside 0..Count-1 and must be refused without removing
    // anything.
    for (int index : {-1, 2}) {
        EXPECT_FALSE(cameras.DeleteCamera(index)) << index;
        EXPECT_EQ(cameras.Count(), 2);
    }
    EXPECT_TRUE(cameras.DeleteCamera(0));
    EXPECT_EQ(cameras.Count(), 1);
    EXPECT_EQ(liveCameras, 1);
    // IndexOf ignores case like Find and gives -1 for a name no longer present.
    EXPECT_EQ(cameras.IndexOf(QStringLiteral("b")), 0);
    EXPECT_EQ(cameras.IndexOf(QStringLiteral("a")), -1);
}
