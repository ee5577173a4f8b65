// The graphics frame's rules without widgets: row binding, the edit and step rules, the record of
// changed values that Reset and closing undo, the image-point picture and Fit of the 3D view.

#include "GraphicsFrameModel.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"
#include "Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Each test starts and ends with ResetProgramState, so images that addImage puts into the shared
// project cannot carry over from one test into the next. The `simulation` member is a free object
// point that the object-point rows bind to, apart from any image.
class GraphicsFrameModelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Builds an image record with a synthetic close-range orientation and moves it into
    // ProjectImages. The raw pointer it returns is only usable while the project still holds the
    // record; one test deletes the record and then expects its rows to read as unbound.
    TImageRecord* addImage(int number, int station = 0)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        // The number goes into the file name, so image 1 gets "/p/image1.png" and every image in a
        // test has its own file.
        image->ImageFile = QStringLiteral("/p/image%1.png").arg(number);
        image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, station);
        // The pointer is taken before the move, because `image` is empty once it has been handed
        // to AddImageRecord.
        TImageRecord* record = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return record;
    }

    // Each family gets a different unit and decimal count, so a test can tell which setting a row
    // picked up. For example, X0 rows show unit 2 with 4 decimals, angle rows unit 2 with 5, and
    // the interior c row unit 1 with 3.
    LayoutParameters layout()
    {
        LayoutParameters l;
        l.MetricUnitsImage = 1;
        l.DecimalsImage = 3;
        l.MetricUnitsObject = 2;
        l.DecimalsObject = 4;
        l.AngleUnits = 2;
        l.DecimalsAngle = 5;
        return l;
    }

    // The target of the object-point rows. Writes to it are never entered in the edit log, because
    // it belongs to no image.
    ObjectPointRecord simulation;
};

// Builds a row by hand instead of through BindDataRows, so that parsing and stepping can be
// checked on a chosen family, unit and decimal count. The step defaults to 1.0.
TDataRow graphicsRowFor(TDataField field, UnitFamily family, int unit, int decimals, double step = 1.0)
{
    TDataRow row;
    row.Field = field;
    row.Family = family;
    row.Unit = unit;
    row.Decimals = decimals;
    row.Step = step;
    return row;
}

}  // namespace

// Every mode binds exactly six rows. An unused row has field None, is hidden, and carries family
// 1, unit 0 and 4 decimals.
TEST_F(GraphicsFrameModelTest, RowsOfEachDataSet)
{
    TImageRecord* image = addImage(1);
    const LayoutParameters l = layout();
    struct Case {
        int mode;
        std::array<const char*, 6> names;
        std::array<TDataField, 6> fields;
        std::array<UnitFamily, 6> families;
        std::array<int, 6> units;
        std::array<int, 6> decimals;
    };
    using F = TDataField;
    // The distortion rows A1 and A2 use family 0 and unit 0 with 8 decimals. They are not length
    // or angle values.
    const Case cases[] = {
        {DataSetNone, {"-", "-", "-", "-", "-", "-"}, {F::None, F::None, F::None, F::None, F::None, F::None},
         {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {4, 4, 4, 4, 4, 4}},
        {DataSetInterior, {"c", "x'o", "y'o", "A1", "A2", "-"}, {F::Ck, F::Xh, F::Yh, F::A1, F::A2, F::None},
         {1, 1, 1, 0, 0, 1}, {1, 1, 1, 0, 0, 0}, {3, 3, 3, 8, 8, 4}},
        {DataSetExterior,
         {"X0", "Y0", "Z0", "\u03C9", "\u03C6", "\u03BA"},
         {F::X0, F::Y0, F::Z0, F::Omega, F::Phi, F::Kappa},
         {1, 1, 1, 7, 7, 7}, {2, 2, 2, 2, 2, 2}, {4, 4, 4, 5, 5, 5}},
        {DataSetObjectPoint, {"X", "Y", "Z", "-", "-", "-"}, {F::PointX, F::PointY, F::PointZ, F::None, F::None, F::None},
         {1, 1, 1, 1, 1, 1}, {2, 2, 2, 0, 0, 0}, {4, 4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The rows are read by index, from 0 to 5, in the order of the table.
        const TDataRows rows = BindDataRows(c.mode, image, l);
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].Name, QString::fromUtf8(c.names[i]));
            EXPECT_EQ(rows[i].Field, c.fields[i]);
            // A row is visible exactly when it has a field.
            EXPECT_EQ(rows[i].Visible, c.fields[i] != F::None);
            EXPECT_EQ(rows[i].Family, c.families[i]);
            EXPECT_EQ(rows[i].Unit, c.units[i]);
            EXPECT_EQ(rows[i].Decimals, c.decimals[i]);
            // Only the distortion rows bring step edit settings of their own.
            EXPECT_EQ(rows[i].StepEditValue.has_value(), c.fields[i] == F::A1 || c.fields[i] == F::A2);
        }
    }
    const TDataRows interior = BindDataRows(DataSetInterior, image, l);
    // For A1 the step increment is a tenth of the step edit value (0.0001 gives 0.00001).
    // StepRuleFor, further down, follows the same ratio.
    EXPECT_DOUBLE_EQ(*interior[3].StepEditValue, 0.0001);
    EXPECT_DOUBLE_EQ(interior[3].StepEditIncrement, 0.00001);
    EXPECT_EQ(interior[3].StepEditDecimals, 8);
    // Without an image nothing is bound, whatever the mode.
    for (const TDataRow& row : BindDataRows(DataSetExterior, nullptr, l))
        EXPECT_FALSE(row.Visible || BoundValue(row, simulation));
}

TEST_F(GraphicsFrameModelTest, BoundValuesFollowTheImageAndEndWithIt)
{
    TImageRecord* image = addImage(1);
    // BoundValue returns the address of the field inside the image's orientation, so a write
    // through it changes the image itself.
    const TDataRows exterior = BindDataRows(DataSetExterior, image, layout());
    EXPECT_EQ(BoundValue(exterior[2], simulation), &image->Orientation.Exterior.Z0);
    EXPECT_EQ(BoundValue(exterior[5], simulation), &image->Orientation.Exterior.Kappa);
    const TDataRows interior = BindDataRows(DataSetInterior, image, layout());
    EXPECT_EQ(BoundValue(interior[0], simulation), &image->Orientation.Interior.Ck);
    const TDataRows point = BindDataRows(DataSetObjectPoint, image, layout());
    // Object-point rows point into the fixture's simulation point, not into the image.
    EXPECT_EQ(BoundValue(point[1], simulation), &simulation.Y);
    // X0 in m with 4 decimals.
    image->Orientation.Exterior.X0 = 1234.5;
    // 1234.5 in base units, shown in unit 2 with 4 decimals, reads "1.2345", that is, divided by
    // 1000.
    EXPECT_EQ(RowValueText(exterior[0], simulation), QStringLiteral("1.2345"));

    // The image leaves the project: its rows read as unbound, the simulation point stays.
    DeleteImageRecord(ProjectImages, ProjectImages.IndexOfObject(image));
    // After the delete, the binding yields nullptr and the text is empty, instead of reaching into
    // the freed record.
    EXPECT_EQ(BoundValue(exterior[2], simulation), nullptr);
    EXPECT_EQ(RowValueText(exterior[2], simulation), QString());
    EXPECT_EQ(BoundValue(point[1], simulation), &simulation.Y);
}

TEST_F(GraphicsFrameModelTest, TypedTextAndStepRules)
{
    struct ParseCase {
        TDataRow row;
        const char* text;
        std::optional<double> value;  // base units
    };
    // Angles are stored in radians, so "100" typed into a row whose angle unit is gon becomes
    // 100·π/200 = π/2.
    const double gon = std::numbers::pi / 200.0;
    // "1.5" in unit 2 gives 1500 base units. A unit name in the text, as in "25 mm", overrides the
    // row's unit. A comma is taken as the decimal mark, and text that is empty or not a number
    // gives no value.
    const ParseCase parses[] = {
        {graphicsRowFor(TDataField::X0, LengthFamily, 2, 4), "1.5", 1500.0},
        {graphicsRowFor(TDataField::X0, LengthFamily, 2, 4), "25 mm", 25.0},
        {graphicsRowFor(TDataField::X0, LengthFamily, 2, 4), "abc", std::nullopt},
        {graphicsRowFor(TDataField::X0, LengthFamily, 2, 4), "", std::nullopt},
        {graphicsRowFor(TDataField::Kappa, AngleFamily, 2, 5), "100", 100.0 * gon},
        {graphicsRowFor(TDataField::A1, NumberFamily, 0, 8), "0,0001", 0.0001},
    };
    for (const ParseCase& c : parses) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = ParseRowText(c.row, QString::fromUtf8(c.text));
        // The check on has_value comes first, so a missing value is never dereferenced below.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value)
            EXPECT_NEAR(*value, *c.value, 1e-12);
    }

    struct StepCase {
        const char* shown;
        double step;
        int decimals;
        int direction;
        std::optional<QString> result;
    };
    // A step adds direction × step to the shown number and formats the result with the row's
    // decimals: -0.25 + 1 gives "0.750" with 3 decimals. Shown text that is not a bare number
    // gives no result.
    const StepCase steps[] = {
        {"1.00", 0.5, 2, +1, QStringLiteral("1.50")},
        {"1.00", 0.5, 2, -1, QStringLiteral("0.50")},
        {"-0.25", 1.0, 3, +1, QStringLiteral("0.750")},
        {"12 mm", 1.0, 2, +1, std::nullopt},  // a unit name is not a plain number
        {"x", 1.0, 2, +1, std::nullopt},
    };
    for (const StepCase& c : steps) {
        SCOPED_TRACE(c.shown);
        // Only the step and the decimal count change between cases. The field, family and unit
        // stay those of Z0 in unit 2.
        const TDataRow row = graphicsRowFor(TDataField::Z0, LengthFamily, 2, c.decimals, c.step);
        EXPECT_EQ(SteppedRowText(row, QString::fromUtf8(c.shown), c.direction), c.result);
    }

    struct RuleCase {
        double edit, step, increment;
    };
    // The step is the magnitude of the edit value and the increment a tenth of it: -2 gives step 2
    // and increment 0.2, and 0 gives 0 for both.
    for (const RuleCase& c : {RuleCase{0.5, 0.5, 0.05}, RuleCase{-2.0, 2.0, 0.2}, RuleCase{0.0, 0.0, 0.0}}) {
        const TStepRule rule = StepRuleFor(c.edit);
        EXPECT_DOUBLE_EQ(rule.Step, c.step);
        EXPECT_DOUBLE_EQ(rule.Increment, c.increment);
    }
}

TEST_F(GraphicsFrameModelTest, RestoreUndoesOnlyWhatTheRowsChangedAndAcceptDidNotKeep)
{
    // What happens to X0 (row 0 of the exterior set) and c (row 0 of the interior set).
    enum class Between { Nothing, OtherWrite, KeepExterior, KeepInterior, SecondWrite, ImageDeleted };
    struct Case {
        const char* name;
        Between between;
        bool x0Restored;
        bool ckRestored;
    };
    // The two flags say whether Restore put back the original X0 and c. Their sum is the count
    // Restore must return, so "plain" expects 2 and "resection meanwhile" expects 1.
    const Case cases[] = {
        {"plain", Between::Nothing, true, true},
        {"resection meanwhile", Between::OtherWrite, false, true},
        {"accepted exterior", Between::KeepExterior, false, true},
        {"accepted interior", Between::KeepInterior, true, false},
        {"written twice", Between::SecondWrite, true, true},
        {"image deleted", Between::ImageDeleted, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the project from scratch. The second image is there to prove that
        // Restore touches only the image the rows were bound to.
        ResetProgramState();
        TImageRecord* image = addImage(1);
        TImageRecord* other = addImage(2, 1);
        const ExteriorOrientation e0 = image->Orientation.Exterior;
        const double ck0 = image->Orientation.Interior.Ck;
        const double otherX0 = other->Orientation.Exterior.X0;
        const TDataRows exterior = BindDataRows(DataSetExterior, image, layout());
        const TDataRows interior = BindDataRows(DataSetInterior, image, layout());
        TGraphicsEditLog log;
        // Write returns true for a bound row and records the old value so that it can be undone.
        ASSERT_TRUE(log.Write(exterior[0], e0.X0 + 100.0, simulation));
        ASSERT_TRUE(log.Write(interior[0], ck0 - 1.0, simulation));
        // An outside write of X0 after the logged one. Restore must then leave X0 at this value,
        // because the field no longer holds what the log wrote.
        const double resected = e0.X0 + 3.0;
        switch (c.between) {
        case Between::Nothing: break;
        case Between::OtherWrite: image->Orientation.Exterior.X0 = resected; break;
        // Keep with false accepts the exterior changes and Keep with true the interior ones. Per
        // the table, only the other set is restored.
        case Between::KeepExterior: log.Keep(image, false); break;
        case Between::KeepInterior: log.Keep(image, true); break;
        // A second write to the same row still restores to the value from before the first write,
        // e0.X0.
        case Between::SecondWrite: log.Write(exterior[0], e0.X0 + 200.0, simulation); break;
        // Index 0 is `image`, the first record added. Restore then puts back nothing and must not
        // write to the freed record.
        case Between::ImageDeleted: DeleteImageRecord(ProjectImages, 0); break;
        }
        const int restored = log.Restore();
        EXPECT_EQ(restored, int(c.x0Restored) + int(c.ckRestored));
        // Whatever was restored, the log is empty afterwards.
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(other->Orientation.Exterior.X0, otherX0);
        if (c.between == Between::ImageDeleted)
            continue;
        const double x0 = image->Orientation.Exterior.X0;
        if (c.x0Restored)
            EXPECT_EQ(x0, e0.X0);
        else
            EXPECT_EQ(x0, c.between == Between::OtherWrite ? resected : e0.X0 + 100.0);
        EXPECT_EQ(image->Orientation.Interior.Ck, c.ckRestored ? ck0 : ck0 - 1.0);
    }
}

TEST_F(GraphicsFrameModelTest, AnglesTurnTheRotationMatrixAndTurnItBack)
{
    TImageRecord* image = addImage(1);
    ExteriorOrientation& e = image->Orientation.Exterior;
    const Matrix3x3 before = e.RotationMatrix;
    const TDataRows rows = BindDataRows(DataSetExterior, image, layout());
    TGraphicsEditLog log;
    // Row 5 is κ. Writing an angle through the log also rebuilds the rotation matrix from the
    // three angles and the rotation order.
    ASSERT_TRUE(log.Write(rows[5], e.Kappa + 0.3, simulation));
    Matrix3x3 expected;
    RotationMatrix(expected, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(e.RotationMatrix.e[k], expected.e[k]) << k;
    // Makes sure the write really moved the matrix, so the check after Restore is not passed by
    // doing nothing.
    EXPECT_GT(std::fabs(e.RotationMatrix.e[0] - before.e[0]), 0.01);
    // Restoring κ brings the matrix back to within 1e-12 of its first state.
    log.Restore();
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(e.RotationMatrix.e[k], before.e[k], 1e-12) << k;
    // The simulation point has no image: written, never recorded.
    const TDataRows point = BindDataRows(DataSetObjectPoint, image, layout());
    ASSERT_TRUE(log.Write(point[2], 7.0, simulation));
    EXPECT_EQ(simulation.Z, 7.0);
    EXPECT_TRUE(log.Entries().empty());
    // A default row has no field and nothing bound, so Write refuses it.
    EXPECT_FALSE(log.Write(TDataRow{}, 1.0, simulation));
}

TEST_F(GraphicsFrameModelTest, PictureOfTheFormat)
{
    TImageRecord* image = addImage(1);
    // With an 800 × 600 format, the room is the width less 4 and the height less 20, and the scale
    // is the smaller fit. A 404 × 320 picture gives 400/800 = 0.5 and 300/600 = 0.5, so the box is
    // 400 × 300.
    image->Orientation.Interior.Sx = 800;
    image->Orientation.Interior.Sy = 600;
    struct Case {
        QPoint corner;
        int width, height;
        QRect box;
        double scale;
    };
    const Case cases[] = {
        {{0, 0}, 404, 320, QRect(0, 0, 400, 300), 0.5},
        {{5, 7}, 204, 420, QRect(5, 7, 200, 150), 0.25},   // narrow: the width decides
        {{0, 0}, 1004, 170, QRect(0, 0, 200, 150), 0.25},  // low: the height decides
        {{0, 0}, 4, 20, QRect(), 0.0},                     // nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const TImagePointPicture p = ImagePointPictureFor(image, c.corner, c.width, c.height);
        // The box is only compared when something could be drawn.
        if (c.scale > 0.0)
            EXPECT_EQ(p.Box, c.box);
        EXPECT_DOUBLE_EQ(p.Scale, c.scale);
    }
    // With no image there is nothing to fit, so the scale is 0.
    EXPECT_DOUBLE_EQ(ImagePointPictureFor(nullptr, {}, 404, 320).Scale, 0.0);

    // Which images each choice draws.
    TImageRecord* windowed = addImage(2);
    TImageRecord* plain = addImage(3);
    // The window link is never followed here. A non-null value is enough to mark the image as
    // shown in a window.
    windowed->Window = reinterpret_cast<TImageWindowLink*>(windowed);  // only compared with nil
    struct ChoiceCase {
        TImageChoice choice;
        std::array<bool, 3> drawn;  // current, windowed, plain
    };
    const ChoiceCase choices[] = {
        {TImageChoice::Current, {true, false, false}},
        {TImageChoice::Windowed, {false, true, false}},
        {TImageChoice::All, {true, true, true}},
        {TImageChoice::None, {false, false, false}},
    };
    for (const ChoiceCase& c : choices) {
        // The third argument to DrawsImage is the current image, which decides what Current draws.
        const std::array<const TImageRecord*, 3> images{image, windowed, plain};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(DrawsImage(c.choice, *images[i], image), c.drawn[i]) << int(c.choice) << " " << i;
    }
    // The fake link is cleared again, so nothing is left holding a pointer that is not a real
    // window link.
    windowed->Window = nullptr;
}

TEST_F(GraphicsFrameModelTest, MarksOfMeasuredReprojectedAndSimulationPoints)
{
    TImageRecord* image = addImage(1);
    // Without distortion the measured and the reprojected marks of a point coincide.
    InteriorOrientation& io = image->Orientation.Interior;
    // With every distortion term and the principal point at zero, projecting an object point lands
    // where its synthetic measurement lies, up to rounding.
    io.A1 = io.A2 = io.A3 = io.A4 = io.A5 = io.A6 = io.A7 = io.B1 = io.B2 = io.C1 = io.C2 = io.C3 = io.Xh = io.Yh = 0.0;
    const XYZcoordinates points = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (const ImagePointRecord& p : SyntheticPhotograph(image->Orientation, points, 0))
        AddPointXY(*image->ImagePoints, p);
    // The checks below index Points[2] and need more than three points.
    ASSERT_GT(image->ImagePoints->Count, 3);
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    for (const ObjectPointRecord& p : points)
        AddPointXYZ(*body->Points, p);
    // The simulation point is the first object point, so its mark must equal the first reprojected
    // mark.
    simulation = points.front();
    const double scale = 0.125;

    struct Case {
        bool measured, reprojected;
        bool withObject;
        bool expectMeasured, expectReprojected;
    };
    // The simulation mark appears exactly when reprojected marks do. Without a body, both are left
    // out even when reprojection is asked for.
    const Case cases[] = {
        {true, false, true, true, false},
        {false, true, true, false, true},
        {true, true, false, true, false},  // no object: no reprojection and no simulation point
        {false, false, true, false, false},
    };
    // The same marks object is reused for every call. The exact sizes expected show that each call
    // replaces what the previous one left in it.
    TImagePointMarks marks;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measured << c.reprojected << c.withObject);
        CollectImagePointMarks(*image, scale, c.measured, c.reprojected, c.withObject ? body.get() : nullptr,
                               simulation, marks);
        EXPECT_EQ(marks.Measured.size(), c.expectMeasured ? size_t(image->ImagePoints->Count) : 0u);
        EXPECT_EQ(marks.Reprojected.empty(), !c.expectReprojected);
        EXPECT_EQ(marks.Simulation.has_value(), c.expectReprojected);
    }

    CollectImagePointMarks(*image, scale, true, true, body.get(), simulation, marks);
    // A measured point: through the image-to-pixel block, scaled, rounded.
    ImagePointRecord pixel;
    // A measured mark is the image point taken to pixels through the ImageToPixel block, then
    // multiplied by 0.125 and rounded.
    TransformPointAffine(image->ImagePoints->Points[2], pixel, image->Orientation.ImageToPixel);
    EXPECT_EQ(marks.Measured[2], QPoint(int(std::lround(pixel.X * scale)), int(std::lround(pixel.Y * scale))));
    // The simulation point lands where its reprojection does (it is the first object point).
    ImagePointRecord imagePoint;
    ASSERT_TRUE(ProjectObjectPoint(*image, points.front(), imagePoint, true, pixel));
    const QPoint first(int(std::lround(pixel.X * scale)), int(std::lround(pixel.Y * scale)));
    EXPECT_EQ(marks.Reprojected.front(), first);
    EXPECT_EQ(*marks.Simulation, first);
    // The measurement of the same point lies within a picture pixel of it.
    const int index = IndexOfPointXY(*image->ImagePoints, points.front().PointNumber);
    ASSERT_GE(index, 0);
    // The measured and reprojected positions are rounded separately, so they may differ by one
    // picture pixel in total.
    EXPECT_LE((marks.Measured[size_t(index)] - first).manhattanLength(), 1);
}

TEST_F(GraphicsFrameModelTest, FitKeepsTheZoomWithoutExtent)
{
    struct Case {
        const char* name;
        ObjectPointRecord min, max;
        double zoom;     // expected
        bool changed;
    };
    auto at = [](double x, double y, double z) {
        ObjectPointRecord p;
        p.X = x, p.Y = y, p.Z = z;
        return p;
    };
    // A 100 × 50 box in a 400 × 300 view gives min(4, 6) = 4. An extent of zero along one axis is
    // ignored, so "flat in Y" gives 400/200 = 2. A single point keeps the zoom but still
    // recentres. A box whose minimum lies above its maximum changes nothing.
    const Case cases[] = {
        {"box", at(0, 0, 0), at(100, 50, 9), std::min(400 / 100.0, 300 / 50.0), true},
        {"single point", at(5, 5, 5), at(5, 5, 5), 7.0, true},
        {"flat in Y", at(0, 2, 0), at(200, 2, 9), 400 / 200.0, true},
        {"flat in X", at(1, 0, 0), at(1, 60, 0), 300 / 60.0, true},
        {"empty box", at(1.7e308, 1.7e308, 1.7e308), at(-1.7e308, -1.7e308, -1.7e308), 7.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewport v(0);
        v.Width = 400;
        v.Height = 300;
        v.Zoom = 7.0;
        // The pans and translations start off zero, so that both a reset and an untouched view can
        // be seen.
        v.PanX = v.PanY = v.PanZ = 3.0;
        v.TransX = v.TransY = -1.0;
        v.MinCorner = c.min;
        v.MaxCorner = c.max;
        EXPECT_EQ(FitFrameView(v), c.changed);
        EXPECT_DOUBLE_EQ(v.Zoom, c.zoom);
        EXPECT_TRUE(std::isfinite(v.Zoom));
        if (c.changed) {
            // A fit clears all three pans and centres the translation on the middle of the box.
            EXPECT_EQ(v.PanX + v.PanY + v.PanZ, 0.0);
            EXPECT_DOUBLE_EQ(v.TransX, (c.min.X + c.max.X) / 2);
            EXPECT_DOUBLE_EQ(v.TransY, (c.min.Y + c.max.Y) / 2);
        } else {
            EXPECT_EQ(v.TransX, -1.0);
            EXPECT_EQ(v.PanX, 3.0);
        }
    }
}

TEST_F(GraphicsFrameModelTest, MarksAreSquareOutlinesClippedToThePicture)
{
    struct Case {
        QPoint mark;
        int painted;  // pixels in the colour
    };
    // A mark is a 3 × 3 square without its centre, 8 pixels in all. Clipping cuts it down: 3 in a
    // corner, 5 on the right edge, 3 when the centre lies one pixel outside, and none when the
    // centre is two or more pixels away.
    const Case cases[] = {
        {{5, 5}, 8},    // the whole outline, centre left
        {{0, 0}, 3},    // a corner: only the right, lower and diagonal neighbours
        {{9, 4}, 5},    // the right edge cuts a column
        {{-1, 4}, 3},   // just outside: its right column shows
        {{-2, 4}, 0},
        {{4, 11}, 0},
    };
    const QRgb colour = qRgb(200, 10, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mark.x() << "," << c.mark.y());
        // A fresh black 10 × 10 picture for each case, so the count only sees this mark.
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::black);
        StampMarks(picture, {c.mark}, colour);
        int painted = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                painted += picture.pixel(x, y) == colour;
        EXPECT_EQ(painted, c.painted);
        // When the centre lies inside the picture, it is left unpainted.
        if (QRect(0, 0, 10, 10).contains(c.mark))
            EXPECT_NE(picture.pixel(c.mark), colour);
    }
}
