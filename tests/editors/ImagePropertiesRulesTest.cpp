// The image properties dialog's rules: working copy and flags, reading the pages back, storing and
// renumbering, moving between images, time stamps and exposure texts, and the orientation operations.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstring>

#include <numbers>

#include "EditorTestSupport.h"
#include "ImageMetadata.h"
#include "ImagePropertiesRules.h"
#include "ImageRecord.h"
#include "OrientationRules.h"
#include "Rotations.h"
#include "StringUnit.h"
#include "TimeStampRules.h"
#include "Units.h"

namespace {

// Creates an image record with the given number and a file path under a folder that does not
// exist, hands it to ProjectImages and returns a pointer to it for the test to change;
// ResetProgramState empties the list between cases.
TImageRecord* AddImage(int number)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->ImageFile = QStringLiteral("/nowhere/image%1.png").arg(number);
    // The pointer is taken before the move, because the unique_ptr is empty once AddImageRecord
    // owns the record.
    TImageRecord* raw = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    return raw;
}

// What the pages show for the image right after loading it.
TImagePageInput ShownInput(const TImagePropertiesState& state)
{
    // Fills in every text field as the pages show a freshly loaded image, so a test changes only
    // the fields it cares about; the untyped Ck and focal cases below expect a fresh image to hold
    // Ck -20 and focal 20.
    TImagePageInput in;
    const InteriorOrientation& io = state.Copy.Interior;
    // Seventeen significant digits let a double survive the trip to text and back unchanged, so
    // reading the pages back does not move the pixel size or format by rounding.
    in.PixelSizeX = QString::number(io.Px, 'g', 17);
    in.PixelSizeY = QString::number(io.Py, 'g', 17);
    in.FormatWidth = QString::number(io.FormatWidth, 'g', 17);
    in.FormatHeight = QString::number(io.FormatHeight, 'g', 17);
    for (auto& text : in.Interior)
        text = QStringLiteral("0");
    in.Interior[EditCk] = QStringLiteral("20");
    for (auto& text : in.Exterior)
        text = QStringLiteral("0");
    in.CoordSystem = state.Copy.Exterior.CoordSystem;
    return in;
}

// The edited masks hold one bit per field index; shifts bind tighter than |, so this is (1 <<
// EditCk) | (1 << EditFocal), marking exactly those two fields as typed in.
constexpr uint32_t CkAndFocalTyped = 1u << EditCk | 1u << EditFocal;

class ImagePropertiesRulesTest : public EditorTest {};

TEST_F(ImagePropertiesRulesTest, InteriorEditsAreReadOnlyWhenTypedAndTheSignRuleHolds)
{
    struct Case {
        const char* name;
        bool typed;
        const char* ck;
        const char* focal;
        uint8_t cameraType;  // 255: no camera
        double wantCk;
        double wantFocal;
    };
    const Case cases[] = {
        {"untyped edits keep the stored values", false, "5.0", "0", 255, -20.0, 20.0},
        {"positive Ck becomes negative", true, "5.0", "12", 255, -5.0, 12.0},
        {"focal 0 becomes |Ck|", true, "-7.5", "0", 255, -7.5, 7.5},
        {"digital camera forced negative", true, "5.0", "3", 0, -5.0, 3.0},
        {"panorama camera keeps its sign", true, "5.0", "0", 3, 5.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty project, so number 1 is free again and no record from the
        // previous case remains.
        ResetProgramState();
        TImageRecord* image = AddImage(1);
        // The camera lives on the stack only for this iteration, so its address is cleared from
        // the image at the end of the loop body before it goes out of scope.
        TCameraRecord camera;
        camera.CameraType = c.cameraType;
        if (c.cameraType != 255)
            image->Camera = &camera;
        TImagePropertiesState state;
        LoadImageState(state, *image);
        // With the mask at 0 the typed "5.0" must be ignored, which is why the first case expects
        // the stored -20 and 20.
        state.InteriorEdited = c.typed ? CkAndFocalTyped : 0u;
        TImagePageInput in = ShownInput(state);
        in.Interior[EditCk] = QString::fromLatin1(c.ck);
        in.Interior[EditFocal] = QString::fromLatin1(c.focal);
        int invalid = 0;
        ASSERT_TRUE(ReadImagePages(state, *image, in, invalid));
        EXPECT_DOUBLE_EQ(state.Copy.Interior.Ck, c.wantCk);
        EXPECT_DOUBLE_EQ(state.Copy.Interior.Focal, c.wantFocal);
        image->Camera = nullptr;
    }
}

// The project file holds a focal length up to 1 km: beyond it the field is refused, in whatever unit
// it is typed, and the interior orientation keeps its values.
TEST_F(ImagePropertiesRulesTest, FocalLengthIsTakenUpToOneKilometre)
{
    // "1000000" and "1 km" are the same focal length and are taken; half a unit more or "1.5 km"
    // is refused, and so is a value too large for a 32-bit int.
    const struct {
        const char* focal;
        bool taken;
    } cases[] = {{"1000000", true}, {"1 km", true}, {"1000000.5", false}, {"1.5 km", false}, {"2147483648", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focal);
        ResetProgramState();
        TImageRecord* image = AddImage(1);
        TImagePropertiesState state;
        LoadImageState(state, *image);
        state.InteriorEdited = CkAndFocalTyped;
        TImagePageInput in = ShownInput(state);
        in.Interior[EditCk] = QStringLiteral("35");
        in.Interior[EditFocal] = QString::fromLatin1(c.focal);
        // Starting from FieldNone shows that a taken reading leaves the invalid index untouched.
        int invalid = FieldNone;
        EXPECT_EQ(ReadImagePages(state, *image, in, invalid), c.taken);
        // A refused focal is reported by its own field index, the interior block's first index
        // plus EditFocal.
        EXPECT_EQ(invalid, c.taken ? int(FieldNone) : int(FieldInteriorFirst + EditFocal));
        EXPECT_DOUBLE_EQ(state.Copy.Interior.Focal, c.taken ? 1e6 : 20.0);
        // Ck is left at -20 when the focal is refused, even though a valid "35" was typed, so the
        // typed interior values are not written when the focal is refused.
        EXPECT_DOUBLE_EQ(state.Copy.Interior.Ck, c.taken ? -35.0 : -20.0);
    }
}

// Pixel size Y is read before the interior and exterior fields, so "abc" there stops the reading
// and Ck 35 and X0 7 stay unread, while activity, description, coordinate system, reference plane
// and the point rows are written regardless.
TEST_F(ImagePropertiesRulesTest, ReadingStopsAtTheFirstInvalidFieldButStillWritesTheDirectFields)
{
    TImageRecord* image = AddImage(1);
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    image->ImagePoints->Points = {ImagePointRecord{}, ImagePointRecord{}};
    TImagePropertiesState state;
    LoadImageState(state, *image);
    state.InteriorEdited = 1u << EditCk;
    state.ExteriorEdited = 0x3F;  // all six typed in
    state.FormatEdited = 0xF;     // and the four of the Image page
    // Starts from the loaded texts so that "abc" is the only invalid entry.
    TImagePageInput in = ShownInput(state);
    in.PixelSizeY = QStringLiteral("abc");
    in.Interior[EditCk] = QStringLiteral("35");
    in.Exterior[0] = QStringLiteral("7");
    in.Active = false;
    in.Description = QStringLiteral("typed");
    in.CoordSystem = 3;
    in.ReferencePlane = 1;
    // These two rows set PointOff to 0 for the first image point and to 1 for the second, as the
    // checks below show.
    in.PointRows = {{1, false}, {0, true}};
    int invalid = FieldNone;
    EXPECT_FALSE(ReadImagePages(state, *image, in, invalid));
    EXPECT_EQ(invalid, FieldPixelSizeY);
    // Ck -20 is the loaded value, not the typed 35.
    EXPECT_DOUBLE_EQ(state.Copy.Interior.Ck, -20.0);  // after the invalid field: not read
    EXPECT_DOUBLE_EQ(state.Copy.Exterior.X0, 0.0);
    EXPECT_FALSE(image->ImageActive);                  // "always" fields are written all the same
    EXPECT_EQ(image->ImageDescription, QStringLiteral("typed"));
    EXPECT_EQ(state.Copy.Exterior.CoordSystem, 3);
    EXPECT_EQ(state.Copy.Exterior.ReferencePlane, 1);
    EXPECT_EQ(image->ImagePoints->Points[0].PointOff, 0);
    EXPECT_EQ(image->ImagePoints->Points[1].PointOff, 1);

    // An invalid angle leaves the matrix as it was; a valid one rebuilds it from the read angles.
    in.PixelSizeY = in.PixelSizeX;
    // Exterior[3] is the first of the three angle fields here: the bad text is reported as
    // FieldExteriorFirst + 3, and the value 10 later feeds the matrix's first angle.
    in.Exterior[3] = QStringLiteral("x");
    const Matrix3x3 before = state.Copy.Exterior.RotationMatrix;
    EXPECT_FALSE(ReadImagePages(state, *image, in, invalid));
    EXPECT_EQ(invalid, FieldExteriorFirst + 3);
    // memcmp compares the matrix bit for bit, so even a recomputation that came out equal would
    // not pass unnoticed.
    EXPECT_EQ(std::memcmp(&before, &state.Copy.Exterior.RotationMatrix, sizeof before), 0);
    in.Exterior[3] = QStringLiteral("10");
    in.RotationOrder = 4;
    // This time every field reads, so the matrix is rebuilt with rotation order 4 from the typed
    // angle, 10 read as degrees, which is 10·pi/180 in radians.
    EXPECT_TRUE(ReadImagePages(state, *image, in, invalid));
    Matrix3x3 expected;
    RotationMatrix(expected, 4, 10 * std::numbers::pi / 180, 0, 0);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(state.Copy.Exterior.RotationMatrix.e[k], expected.e[k], 1e-15);
    // The typed 7 is stored as 7000, a factor of 1000 from the shown unit.
    EXPECT_DOUBLE_EQ(state.Copy.Exterior.X0, 7000.0);  // object unit m
}

// Reading the pages only fills the working copy; the image record changes on StoreImageState,
// which writes the copy even when the number text is refused and renumbers only to a free, valid
// number.
TEST_F(ImagePropertiesRulesTest, OnlyStoringWritesTheWorkingCopyAndRenumbersToFreeNumbers)
{
    TImageRecord* image = AddImage(1);
    AddImage(2);
    TImagePropertiesState state;
    LoadImageState(state, *image);
    state.InteriorEdited = 1u << EditCk;
    TImagePageInput in = ShownInput(state);
    in.Interior[EditCk] = QStringLiteral("35");
    int invalid = 0;
    ASSERT_TRUE(ReadImagePages(state, *image, in, invalid));  // a page change reads the pages
    EXPECT_DOUBLE_EQ(image->Orientation.Interior.Ck, -20.0);   // Close now would leave the image as it was

    // Number 2 belongs to the second image, so the call returns false and number 1 stays, yet the
    // working copy's Ck -35 is written in the same call.
    EXPECT_FALSE(StoreImageState(state, *image, ProjectImages, QStringLiteral("2")));  // used: ignored
    EXPECT_EQ(image->ImageNumber, 1);
    EXPECT_DOUBLE_EQ(image->Orientation.Interior.Ck, -35.0);
    EXPECT_TRUE(StoreImageState(state, *image, ProjectImages, QStringLiteral("7")));
    // After renumbering, the list finds the record under 7 and no longer under its old key "1".
    EXPECT_EQ(GetImageRecord(ProjectImages, 7), image);
    EXPECT_EQ(ProjectImages.IndexOf(QStringLiteral("1")), -1);
    // The caption uses the new number and only the file name, not the folder of the stored path.
    EXPECT_EQ(ImagePropertiesCaption(image), QStringLiteral("Properties of Image 7: image1.png"));
    // The image's own number counts as valid; a number held by another image or a non-integer text
    // does not.
    EXPECT_TRUE(IsImageNumberTextValid(ProjectImages, QStringLiteral("7"), 7));
    EXPECT_FALSE(IsImageNumberTextValid(ProjectImages, QStringLiteral("2"), 7));
    EXPECT_FALSE(IsImageNumberTextValid(ProjectImages, QStringLiteral("2.5"), 7));
    // Numbers the project file cannot hold are neither shown valid nor stored.
    for (const char* text : {"0", "-1", "abc", ""}) {
        SCOPED_TRACE(text);
        // Zero, negative, non-numeric and empty texts fail both the check and the store, and the
        // number stays 7 after each.
        EXPECT_FALSE(IsImageNumberTextValid(ProjectImages, QString::fromLatin1(text), 7));
        EXPECT_FALSE(StoreImageState(state, *image, ProjectImages, QString::fromLatin1(text)));
        EXPECT_EQ(image->ImageNumber, 7);
    }
}

// Four images numbered 1 to 4: stepping back from the first gives the last, four steps forward
// from the first return to it, and a number text is found only when it names an existing image.
TEST_F(ImagePropertiesRulesTest, NavigationIsCyclicAndTheNumberJumpNeedsAnExistingImage)
{
    std::vector<TImageRecord*> images;
    for (int n : {1, 2, 3, 4})
        images.push_back(AddImage(n));
    EXPECT_EQ(NeighbourImage(ProjectImages, images[0], false), images[3]);
    TImageRecord* at = images[0];
    for (int k = 0; k < 4; ++k)
        at = NeighbourImage(ProjectImages, at, true);
    EXPECT_EQ(at, images[0]);
    // Spaces around the number are ignored: " 3 " finds image 3.
    EXPECT_EQ(ImageForNumberText(ProjectImages, QStringLiteral(" 3 ")), images[2]);
    EXPECT_EQ(ImageForNumberText(ProjectImages, QStringLiteral("9")), nullptr);
    EXPECT_EQ(ImageForNumberText(ProjectImages, QStringLiteral("x")), nullptr);
    ClearImageList(ProjectImages);
    // On an empty list, asking for the neighbour of no image returns no image.
    EXPECT_EQ(NeighbourImage(ProjectImages, nullptr, true), nullptr);
}

// The format is centred on the sensor: 800 × 600 pixels at 0.01 × 0.02 give width 8 (x from -4 to
// 4) and height 12 (y from -6 to 6); back from a 16 × 6 format the pixel size is 16/800 = 0.02 by
// 6/600 = 0.01, with x from -8.
TEST_F(ImagePropertiesRulesTest, SensorWindowFromPixelSizeOrFormat)
{
    InteriorOrientation io;
    io.Sx = 800;
    io.Sy = 600;
    ASSERT_TRUE(FormatFromPixelSize(io, 0.01, 0.02));
    EXPECT_DOUBLE_EQ(io.FormatXmax, 4.0);
    EXPECT_DOUBLE_EQ(io.FormatYmin, -6.0);
    EXPECT_DOUBLE_EQ(io.FormatHeight, 12.0);
    ASSERT_TRUE(PixelSizeFromFormat(io, 16.0, 6.0));
    EXPECT_DOUBLE_EQ(io.Px, 0.02);
    EXPECT_DOUBLE_EQ(io.Py, 0.01);
    EXPECT_DOUBLE_EQ(io.FormatXmin, -8.0);
    // A pixel size of zero is refused.
    EXPECT_FALSE(FormatFromPixelSize(io, 0.0, 0.01));
    io.Sx = 0;
    // Without a pixel count no pixel size can be derived; the call fails and Px keeps 0.02.
    EXPECT_FALSE(PixelSizeFromFormat(io, 16.0, 6.0));
    EXPECT_DOUBLE_EQ(io.Px, 0.02);
}

TEST_F(ImagePropertiesRulesTest, ExposureAndColourTexts)
{
    // The exposure time is shown as 1/n seconds: 0.008 s is 1/125 s, 0.5 s is 1/2 s, and a time of
    // 0 gives an empty text.
    EXPECT_EQ(ExposureTimeText(0.008), QStringLiteral("1/125 s"));
    EXPECT_EQ(ExposureTimeText(0.5), QStringLiteral("1/2 s"));
    EXPECT_EQ(ExposureTimeText(0.0), QString());
    EXPECT_EQ(ColorDepthText(IF_GREY8), QStringLiteral("Greyvalues 8 bit"));
    EXPECT_EQ(ColorDepthText(IF_PAL8), QStringLiteral("Color values 8 bit"));
    EXPECT_EQ(ColorDepthText(IF_RGB24), QStringLiteral("RGB 24 bit"));
    EXPECT_EQ(ColorDepthText(IF_NONE), QStringLiteral("Unknown image format"));
}

TEST_F(ImagePropertiesRulesTest, TimeStampSplitAndComposed)
{
    // 12:34:56.789 in milliseconds since midnight: (754 minutes · 60 + 56) s · 1000 + 789 =
    // 45296789.
    const int msec = ((12 * 60 + 34) * 60 + 56) * 1000 + 789;
    // A stored day 0 is shown as day 1, while the hour, minute and seconds come from the
    // milliseconds.
    const TTimeStamp shown = SplitTimeStamp(msec, 0);
    EXPECT_EQ(shown.Days, 1);
    EXPECT_EQ(shown.Hour, 12);
    EXPECT_EQ(shown.Minute, 34);
    EXPECT_DOUBLE_EQ(SecondsField(shown), 56.789);
    // Composing the shown fields gives back the same milliseconds and day 1 rather than the stored
    // day 0.
    const TTimeStamp back = ComposeTimeStamp(shown.Days, shown.Hour, shown.Minute, SecondsField(shown));
    EXPECT_EQ(back.Msec, msec);
    EXPECT_EQ(back.Days, 1);
    // One minute more adds 60000 ms.
    EXPECT_EQ(ComposeTimeStamp(1, 12, 35, 56.789).Msec, msec + 60000);
    // The last millisecond of a day stays within that day: 23:59:59.999 gives MsecPerDay - 1 and
    // keeps day 3.
    const TTimeStamp last = ComposeTimeStamp(3, 23, 59, 59.999);
    EXPECT_EQ(last.Millisecond, 999);
    EXPECT_EQ(last.Msec, MsecPerDay - 1);
    EXPECT_EQ(last.Days, 3);
    // Only showing a stored day 0 gives day 1; a day field of 0 is composed as day 0.
    const TTimeStamp dayZero = ComposeTimeStamp(0, 12, 34, 56.789);
    EXPECT_EQ(dayZero.Days, 0);
    EXPECT_EQ(dayZero.Msec, msec);
}

TEST_F(ImagePropertiesRulesTest, PictureMetadataFromTheFileHeader)
{
    // The JPEG comes from the test support and carries an Exif block; make, model and the four
    // exposure values are read from the file header.
    ASSERT_TRUE(temp.write(QStringLiteral("exif.jpg"), JpegWithExif()));
    const TPictureMetadata m = ReadPictureMetadata(temp.file(QStringLiteral("exif.jpg")));
    EXPECT_EQ(m.Make, QStringLiteral("Tevo"));
    EXPECT_EQ(m.Model, QStringLiteral("T1"));
    ASSERT_TRUE(m.HasExif);
    EXPECT_EQ(ExposureTimeText(m.ExposureTime), QStringLiteral("1/125 s"));
    EXPECT_DOUBLE_EQ(m.FNumber, 5.6);
    EXPECT_DOUBLE_EQ(m.FocalLength, 50.0);
    EXPECT_EQ(m.Iso, 200);

    QImage(8, 8, QImage::Format_Grayscale8).save(temp.file(QStringLiteral("plain.png")));
    // A PNG without Exif and a file that does not exist both give HasExif false rather than a
    // failure.
    EXPECT_FALSE(ReadPictureMetadata(temp.file(QStringLiteral("plain.png"))).HasExif);
    EXPECT_FALSE(ReadPictureMetadata(temp.file(QStringLiteral("missing.jpg"))).HasExif);
    struct Case {
        const char* text;
        double value;
    };
    // Exif numbers are fractions or decimals: "1/125" is 0.008 and "56/10" is 5.6, while a zero
    // denominator, an empty text or a non-number all give 0.
    const Case cases[] = {{"1/125", 0.008}, {"56/10", 5.6}, {"0.5", 0.5}, {"1/0", 0.0}, {"", 0.0}, {"f/2", 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseExifNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

// ---- Orientation operations --------------------------------------------------------------------

ExteriorOrientation Oriented(int order, double omega, double phi, double kappa)
{
    // Builds an exterior orientation at a fixed position whose matrix is computed from the given
    // angles and order, so angles and matrix agree before a test changes them.
    ExteriorOrientation eo;
    eo.X0 = 1200;
    eo.Y0 = -300;
    eo.Z0 = 5000;
    eo.Omega = omega;
    eo.Phi = phi;
    eo.Kappa = kappa;
    eo.RotationOrder = uint8_t(order);
    RotationMatrix(eo.RotationMatrix, order, omega, phi, kappa);
    return eo;
}

// Across rotation orders 0 to 4, inverting moves X0 by more than 1, so it is not a no-op, and
// inverting again restores position and angles to within rounding.
TEST_F(ImagePropertiesRulesTest, InvertTwiceRestoresTheOrientation)
{
    for (int order = 0; order <= 4; ++order) {
        SCOPED_TRACE(order);
        const ExteriorOrientation first = Oriented(order, 0.1, -0.25, 1.2);
        ExteriorOrientation eo = first;
        InvertExteriorOrientation(eo);
        EXPECT_GT(std::fabs(eo.X0 - first.X0), 1.0);
        InvertExteriorOrientation(eo);
        EXPECT_NEAR(eo.X0, first.X0, 1e-9);
        EXPECT_NEAR(eo.Y0, first.Y0, 1e-9);
        EXPECT_NEAR(eo.Z0, first.Z0, 1e-9);
        EXPECT_NEAR(eo.Omega, first.Omega, 1e-12);
        EXPECT_NEAR(eo.Phi, first.Phi, 1e-12);
        EXPECT_NEAR(eo.Kappa, first.Kappa, 1e-12);
    }
}

TEST_F(ImagePropertiesRulesTest, UnitTransformationScalesAndRebuildsEveryMatrix)
{
    const double degree = std::numbers::pi / 180;
    // The factor multiplies the stored values: 5000 with the m -> mm factor 0.001 becomes 5 below.
    EXPECT_NEAR(UnitTransformFactor(LengthFamily, 2, 1), 0.001, 1e-15);  // m -> mm
    // Printed with eight decimals because the factor is 10/9, which no double holds exactly.
    EXPECT_EQ(FloatToText(0, 8, UnitTransformFactor(AngleFamily, 2, 1)), QStringLiteral("1.11111111"));  // gon -> °
    EXPECT_DOUBLE_EQ(UnitTransformFactor(AngleFamily, 1, 1), 1.0);

    TImageRecord* a = AddImage(1);
    TImageRecord* b = AddImage(2);
    a->Orientation.Exterior = Oriented(0, 0.5, 0.1, -0.2);
    a->Orientation.Exterior.X0 = 5000;
    b->Orientation.Exterior = Oriented(4, 0.3, 0.0, 0.0);
    TUnitTransform t;
    t.LengthFrom = 2;
    t.LengthTo = 1;
    t.AngleFrom = 2;
    t.AngleTo = 1;
    t.TranslationFactor = UnitTransformFactor(LengthFamily, 2, 1);
    t.RotationFactor = UnitTransformFactor(AngleFamily, 2, 1);
    // Returns 2, one for each image in the project.
    EXPECT_EQ(TransformAllExteriorUnits(ProjectImages, t), 2);
    const ExteriorOrientation& ea = a->Orientation.Exterior;
    EXPECT_NEAR(ea.X0, 5.0, 1e-12);
    // Omega 0.5 times the angle factor 1.11111111 gives about 0.5556.
    EXPECT_NEAR(ea.Omega, 0.5556, 1e-4);
    // After the angles change, each image's matrix must equal the one rebuilt from its new angles
    // and its own rotation order, 0 for a and 4 for b.
    for (const TImageRecord* image : {a, b}) {
        const ExteriorOrientation& eo = image->Orientation.Exterior;
        Matrix3x3 expected;
        RotationMatrix(expected, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(eo.RotationMatrix.e[k], expected.e[k], 1e-15);
    }

    // The slope unit is no factor: the shown slope is read as a value of the other unit and back.
    struct Case {
        int from, to;
        double angle, expected;
    };
    // Unit 4 is the slope: a stored atan(0.002) is shown as 2 mm/m, so moving to radians keeps the
    // number 2 and stores 2 rad; the other way round, 2 rad becomes atan(0.002).
    const Case cases[] = {
        {4, 0, std::atan(0.002), 2.0},                 // shown 2 mm/m, meant 2 rad
        {0, 4, 2.0, std::atan(0.002)},                 // shown 2 rad, meant 2 mm/m
        {4, 1, std::atan(0.03), 30 * degree},          // shown 30 mm/m, meant 30°
        {3, 1, 0.3, 0.3},                              // dms and degrees are the same angle
        {1, 2, 90 * degree, std::numbers::pi / 200 * 90},
    };
    for (const Case& c : cases) {
        // from·10 + to names the case, for example 40 for slope to radians.
        SCOPED_TRACE(c.from * 10 + c.to);
        EXPECT_EQ(IsAngleTransformLinear(c.from, c.to), c.from != 4 && c.to != 4);  // only the slope has no factor
        EXPECT_NEAR(TransformAngleUnit(c.angle, c.from, c.to), c.expected, 1e-12);
        // The same conversion must come out of TransformExteriorUnits, as it does from
        // TransformAngleUnit.
        ExteriorOrientation eo = Oriented(0, c.angle, 0, 0);
        TUnitTransform s;
        s.AngleFrom = c.from;
        s.AngleTo = c.to;
        s.RotationFactor = UnitTransformFactor(AngleFamily, c.from, c.to);
        TransformExteriorUnits(eo, s);
        EXPECT_NEAR(eo.Omega, c.expected, 1e-12);
    }
}

// Equal angle units change no angle, "mm/m" included: angles beyond 90 degrees are not moved by pi.
TEST_F(ImagePropertiesRulesTest, EqualAngleUnitsLeaveTheAnglesAlone)
{
    const char* names[] = {"rad", "degree", "gon", "dms", "mm/m"};
    for (int unit = 0; unit < 5; ++unit) {
        SCOPED_TRACE(names[unit]);
        EXPECT_TRUE(IsAngleTransformLinear(unit, unit));
        TUnitTransform t;
        t.AngleFrom = t.AngleTo = unit;
        t.RotationFactor = UnitTransformFactor(AngleFamily, unit, unit);
        // Even for equal units the factor is checked through its printed form, which must read
        // exactly one.
        EXPECT_EQ(FloatToText(0, 8, t.RotationFactor), QStringLiteral("1.00000000"));
        for (const double a : {2.0, -2.0, 3.0, -3.0}) {
            ExteriorOrientation eo = Oriented(0, 0.1, a, -a);
            TransformExteriorUnits(eo, t);
            EXPECT_EQ(eo.Omega, 0.1) << a;
            EXPECT_EQ(eo.Phi, a) << a;
            EXPECT_EQ(eo.Kappa, -a) << a;
        }
    }
}

// The file must hold exactly three rows of three numbers; blank lines around them are accepted,
// and on success the angles are taken from the read matrix, otherwise the orientation is left as
// it was.
TEST_F(ImagePropertiesRulesTest, RotationMatrixFileIsReadStrictly)
{
    const ExteriorOrientation original = Oriented(0, 0.1, 0.2, 0.3);
    const ExteriorOrientation target = Oriented(0, -0.4, 0.05, 1.0);
    QString valid;
    // Each row is written with 17 significant digits so that the read matrix matches the target to
    // within 1e-15.
    for (int i = 1; i <= 3; ++i)
        valid += QStringLiteral("%1 %2 %3\n")
                     .arg(target.RotationMatrix(i, 1), 0, 'g', 17)
                     .arg(target.RotationMatrix(i, 2), 0, 'g', 17)
                     .arg(target.RotationMatrix(i, 3), 0, 'g', 17);
    struct Case {
        const char* name;
        QString text;
        int status;
    };
    const Case cases[] = {
        {"three rows of three numbers", QStringLiteral("\n") + valid + QStringLiteral("\n"), 0},
        {"two rows", QStringLiteral("1 0 0\n0 1 0\n"), 1004},
        {"four rows", valid + QStringLiteral("1 2 3\n"), 1004},
        {"four numbers in a row", QStringLiteral("1 0 0 0\n0 1 0\n0 0 1\n"), 1004},
        {"a word", QStringLiteral("1 0 0\n0 one 0\n0 0 1\n"), 1004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(temp.write(QStringLiteral("m.txt"), c.text.toUtf8()));
        ExteriorOrientation eo = original;
        EXPECT_EQ(ReadRotationMatrixFile(temp.file(QStringLiteral("m.txt")), eo), c.status);
        // On status 0 the angles and matrix must match the target; on any other status they must
        // still match the original.
        const ExteriorOrientation& want = c.status == 0 ? target : original;
        EXPECT_NEAR(eo.Omega, want.Omega, 1e-12);
        EXPECT_NEAR(eo.Kappa, want.Kappa, 1e-12);
        EXPECT_NEAR(eo.RotationMatrix(2, 3), want.RotationMatrix(2, 3), 1e-15);
    }
    ExteriorOrientation eo = original;
    // A file that does not exist gives status 2 and leaves Omega unchanged.
    EXPECT_EQ(ReadRotationMatrixFile(temp.file(QStringLiteral("missing.txt")), eo), 2);
    EXPECT_DOUBLE_EQ(eo.Omega, original.Omega);
}

// Resetting the projective grid sets rows 1 and 5 to 1 and the others to 0 without moving X0; the
// pixel-to-metric action is refused on the projective grid but works on the pixel grid.
TEST_F(ImagePropertiesRulesTest, GridActionsAndResets)
{
    ImageParameterSet set;
    set.Interior.Sx = 800;
    set.Interior.Sy = 600;
    set.Interior.Px = 0.01;
    set.Interior.Py = 0.01;
    set.Exterior = Oriented(0, 0.1, 0.2, 0.3);
    set.Exterior.ProjectivePar = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0};
    ASSERT_TRUE(ExecuteTransformGrid(set, GridProjective3D, GridReset));
    for (int row = 0; row < TransformGridRowCount(GridProjective3D); ++row)
        EXPECT_DOUBLE_EQ(TransformGridValue(set, GridProjective, row), row == 1 || row == 5 ? 1.0 : 0.0)
            << TransformGridRowName(row).toStdString();
    EXPECT_DOUBLE_EQ(set.Exterior.X0, 1200.0);
    EXPECT_FALSE(ExecuteTransformGrid(set, GridProjective, GridPixelToMetric));
    ASSERT_TRUE(ExecuteTransformGrid(set, GridPixel, GridPixelToMetric));
    // Half of 800 columns is 400, and 1 / 0.01 mm gives 100 pixels per mm.
    EXPECT_DOUBLE_EQ(TransformGridValue(set, GridPixel, 0), 400.0);  // column of x' = 0
    EXPECT_DOUBLE_EQ(TransformGridValue(set, GridPixel, 1), 100.0);  // pixels per mm
    // The pixel-to-pixel action sets the scale row back to 1.
    ASSERT_TRUE(ExecuteTransformGrid(set, GridPixel, GridPixelToPixel));
    EXPECT_DOUBLE_EQ(TransformGridValue(set, GridPixel, 1), 1.0);

    // The exterior reset puts the projection centre at zero and the matrix at identity.
    ResetExteriorOrientation(set.Exterior);
    EXPECT_DOUBLE_EQ(set.Exterior.Z0, 0.0);
    EXPECT_DOUBLE_EQ(set.Exterior.RotationMatrix(1, 1), 1.0);
    set.Interior.K0 = 1;
    set.Interior.A7 = 2;
    set.Interior.C3 = 3;
    set.Interior.Ck = -35;
    set.Interior.R0 = 4;
    // Only distortion terms are cleared: K0, A7 and C3 become 0 while the camera constant Ck and
    // R0 keep their values.
    ResetDistortionParameters(set.Interior);
    EXPECT_EQ(set.Interior.K0 + set.Interior.A7 + set.Interior.C3, 0.0);
    EXPECT_DOUBLE_EQ(set.Interior.Ck, -35.0);
    EXPECT_DOUBLE_EQ(set.Interior.R0, 4.0);
}

// An existing camera named "Camera Image 1" is linked to the other image; the new camera from
// image 1 takes its place, keeping one camera, moving that link to the new one and leaving image 1
// without a camera.
TEST_F(ImagePropertiesRulesTest, NewCameraReplacesASameNamedCameraWithoutLeavingLinksBehind)
{
    TImageRecord* image = AddImage(1);
    TImageRecord* other = AddImage(2);
    image->Orientation.Interior.Ck = -42;
    auto old = std::make_unique<TCameraRecord>();
    old->Camera = QStringLiteral("Camera Image 1");
    other->Camera = AddProjectCamera(std::move(old));
    TCameraRecord* made = NewCameraFromImage(*image);
    ASSERT_TRUE(made);
    EXPECT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(other->Camera, made);
    EXPECT_EQ(image->Camera, nullptr);
    // The new camera copies the image's interior orientation, here Ck -42.
    EXPECT_DOUBLE_EQ(made->Interior.Ck, -42.0);
}

}  // namespace
