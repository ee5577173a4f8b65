// The object properties dialog's actions on the project's objects, the point editor's store and
// rename, and the attribute dialog's OK, without widgets.

#include "EditorTestSupport.h"
#include "Geometry.h"
#include "ObjectActions.h"
#include "ObjectFile.h"
#include "PointEditRules.h"
#include "PointMakers.h"
#include "ReadNotes.h"

#include <QDate>

#include <numbers>

// Fixture for the object actions called as plain functions: it runs the shared editor setup, then
// gives each test a project of its own, so CurrentProject->Modified can be read and no project
// state is carried from one test to the next.
class ObjectActionsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Made after EditorTest::SetUp, so whatever that setup leaves in CurrentProject is
        // replaced by a fresh project here.
        CurrentProject = std::make_unique<TProjectParameters>();
    }
};

// With Object3 taken and the counter at 2, the name Object4 and the final counter of 4 show that
// the first name tried is one past the counter (Object3); being taken, the counter moves on to 4
// and keeps that value.
TEST_F(ObjectActionsTest, NewObjectTakesTheFirstFreeCounterValue)
{
    ProjectObjects.NewBody(QStringLiteral("Object3"));
    NewObjectCounter = 2;
    // Besides returning the new record, the call makes it the current object and marks the project
    // modified, as the expectations below check.
    TBodyRecord* body = NewProjectObject();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->Body, QStringLiteral("Object4"));
    EXPECT_EQ(NewObjectCounter, 4);
    EXPECT_EQ(CurrentObject, body);
    EXPECT_TRUE(CurrentProject->Modified);
}

// Deleting the current object at index 0 moves the current object to the record that takes index 0
// (B); deleting that one leaves no current object, and a delete on the empty list reports false.
TEST_F(ObjectActionsTest, DeletingTheOnlyObjectLeavesNoCurrentObject)
{
    TBodyRecord* a = ProjectObjects.NewBody(QStringLiteral("A"));
    TBodyRecord* b = ProjectObjects.NewBody(QStringLiteral("B"));
    CurrentObject = a;
    ASSERT_TRUE(DeleteProjectObjectAt(0));
    EXPECT_EQ(CurrentObject, b);
    ASSERT_TRUE(DeleteProjectObjectAt(0));
    EXPECT_EQ(CurrentObject, nullptr);
    EXPECT_EQ(ProjectObjects.Count(), 0);
    EXPECT_FALSE(DeleteProjectObjectAt(0));
    // Without a current object the control states turn the pages off.
    EXPECT_FALSE(ObjectControls(CurrentObject, 0).Pages);
}

// Names are not kept unique: after the rename both records are called A, and the call still
// reports success.
TEST_F(ObjectActionsTest, RenameAcceptsANameAnotherObjectHas)
{
    ProjectObjects.NewBody(QStringLiteral("A"));
    ProjectObjects.NewBody(QStringLiteral("B"));
    ASSERT_TRUE(RenameProjectObject(1, QStringLiteral("A")));
    EXPECT_EQ(ProjectObjects.Object(1)->Body, QStringLiteral("A"));
    EXPECT_EQ(ProjectObjects.Object(0)->Body, QStringLiteral("A"));
}

// Objects renamed to one name, and polygons of one object renamed to one name in the polygon editor, are
// saved each with its own lines; the next open gives every one of them back, in order, without a word.
TEST_F(ObjectActionsTest, ObjectsAndPolygonsOfOneNameComeBackFromTheObjectFile)
{
    // Object A gets points 1 to 3 and object B points 11 to 13, each at (n, 2n, 0.5); after both
    // are named A, the first point number read back tells them apart.
    for (const char* name : {"A", "B"}) {
        TBodyRecord* body = ProjectObjects.NewBody(QLatin1String(name));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        const int first = body->Body == QLatin1String("A") ? 1 : 11;
        for (int n = first; n < first + 3; ++n)
            AddPointXYZ(*body->Points, ObjectPointAt(n, 2 * n, 0.5, n));
    }
    TBodyRecord& a = *ProjectObjects.Object(0);
    a.Polygons = std::make_unique<TPolygonList>();
    // Polygon P gets points 1 and 2, Q gets 1 to 3, so their point counts (2 and 3) tell them
    // apart once both are named P.
    for (const char* name : {"P", "Q"}) {
        auto polygon = std::make_unique<TPolygonRecord>(0, &a, LayoutSettings.Polygon);
        polygon->Polygon = QLatin1String(name);
        for (int n = 1; n <= (polygon->Polygon == QLatin1String("P") ? 2 : 3); ++n)
            AddPolygonPoint(*polygon, n);
        AddPolygon(*a.Polygons, std::move(polygon), true);
    }
    // What the polygon page does with the editor's new name.
    a.Polygons->Object(1)->Polygon = QStringLiteral("P");
    // The list's key is set together with the record's name; the read-back below compares keys, so
    // both must say P.
    a.Polygons->SetKey(1, QStringLiteral("P"));
    // Object B now also takes the name A, so the file holds two objects and two polygons of one
    // name.
    ASSERT_TRUE(RenameProjectObject(1, QStringLiteral("A")));
    const QString file = temp.file(QStringLiteral("p.xyz"));
    // Points and polygons of all project objects are written in the internal format; a result of 0
    // means the export went through.
    ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &ProjectObjects, -1, esPoints | esPolygons, nullptr),
              0);

    TBodyStructure opened;
    Transformation3D identity;
    // Starts at -5 so that a read which never sets the status cannot pass the check for 0.
    int status = -5;
    // Checked empty after the read; on failure its text is printed to show what was noted.
    const TReadNotes notes;
    ReadObjectFile(file, &opened, nullptr, ofInternal, status, identity, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
    QStringList read;
    for (int i = 0; i < opened.Count(); ++i) {
        const TBodyRecord& b = *opened.Object(i);
        // Each object becomes "key:first point number" followed by " key/point count" for each
        // polygon, for example "A:1 P/2 P/3".
        QString text = opened.Key(i) + QLatin1Char(':') + QString::number(b.Points ? b.Points->Points.front().PointNumber : 0);
        for (int k = 0; b.Polygons && k < b.Polygons->Count(); ++k)
            text += QLatin1Char(' ') + b.Polygons->Key(k) + QLatin1Char('/') +
                    QString::number(b.Polygons->Object(k)->PointCount);
        read << text;
    }
    // The first A comes back with its points from 1 and with P of 2 points before P of 3 points,
    // then the second A with points from 11 and no polygons.
    EXPECT_EQ(read.join(QStringLiteral(", ")).toStdString(), "A:1 P/2 P/3, A:11");
}

// ReadTransformation returns the index of the first field it cannot read, or -1 when all seven
// read.
TEST_F(ObjectActionsTest, ReadTransformationWritesOrderZeroAndKeepsOtherFields)
{
    ExteriorOrientation t;
    t.CoordSystem = 3;
    // Lengths in m, angles in degrees.
    EXPECT_EQ(ReadTransformation({"1", "2", "x", "0", "0", "0", "1"}, 2, 1, t), 2);
    EXPECT_DOUBLE_EQ(t.X0, 0.0);  // nothing written on failure
    // With the length unit 2, the X0 of 1 is stored as 1000, a thousandfold of the entered metres;
    // the seventh field, 2, becomes the mean scale.
    EXPECT_EQ(ReadTransformation({"1", "2", "3", "10", "20", "30", "2"}, 2, 1, t), -1);
    EXPECT_DOUBLE_EQ(t.X0, 1000.0);
    EXPECT_DOUBLE_EQ(t.MeanScale, 2.0);
    // The rotation order is written as 0 while CoordSystem, set to 3 beforehand, survives the
    // call.
    EXPECT_EQ(t.RotationOrder, 0);
    EXPECT_EQ(t.CoordSystem, 3);
    // The three angle fields (10, 20, 30) are taken as omega, phi and kappa in that order.
    const double phi = 20 * std::numbers::pi / 180;
    const double kappa = 30 * std::numbers::pi / 180;
    const double omega = 10 * std::numbers::pi / 180;
    // These are elements of R = R(omega) R(phi) R(kappa): r11 = cos phi cos kappa, r12 = -cos phi
    // sin kappa, r13 = sin phi, r33 = cos omega cos phi.
    EXPECT_NEAR(t.RotationMatrix(1, 1), std::cos(phi) * std::cos(kappa), 1e-12);
    EXPECT_NEAR(t.RotationMatrix(1, 2), -std::cos(phi) * std::sin(kappa), 1e-12);
    EXPECT_NEAR(t.RotationMatrix(1, 3), std::sin(phi), 1e-12);
    EXPECT_NEAR(t.RotationMatrix(3, 3), std::cos(omega) * std::cos(phi), 1e-12);
}

TEST_F(ObjectActionsTest, TransformObjectPointsClearsSigmaAndTime)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("A"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    ObjectPointRecord p = ObjectPointAt(1, 2, 3, 7);
    p.PointCode = 4;
    p.SX = p.SY = p.SZ = 0.5;
    p.Covariance(1, 1) = 0.25;
    AddPointXYZ(*body->Points, p);
    ExteriorOrientation t;
    // Unit 1 keeps the 10 of X0 as it is; kappa is 90 degrees and the scale 2.
    ASSERT_EQ(ReadTransformation({"10", "0", "0", "0", "0", "90", "2"}, 1, 1, t), -1);
    // One point in the object, and 1 is returned.
    EXPECT_EQ(TransformObjectPoints(t, *body), 1);
    // Turning (1, 2, 3) by 90 degrees about Z gives (-2, 1, 3); scaled by 2 that is (-4, 2, 6),
    // and shifted by 10 in X it is (6, 2, 6).
    const ObjectPointRecord& q = body->Points->Points[0];
    EXPECT_NEAR(q.X, 10 - 4, 1e-9);  // 10 + 2 R (1, 2, 3), R a turn of 90° about Z
    EXPECT_NEAR(q.Y, 2, 1e-9);
    EXPECT_NEAR(q.Z, 6, 1e-9);
    // Number and code are kept, while the deviations, the time stamp and the covariance are reset
    // to 0.
    EXPECT_EQ(q.PointNumber, 7);
    EXPECT_EQ(q.PointCode, 4);
    EXPECT_EQ(q.SX, 0.0);
    EXPECT_EQ(q.TimeStamp, 0.0);
    EXPECT_EQ(q.Covariance(1, 1), 0.0);
}

// ApplyDimensions reads Xmin, Xmax, Ymin, Ymax, Zmin and Zmax and returns the index of the first
// field it refuses, or -1.
TEST_F(ObjectActionsTest, DimensionsStopAtTheFirstInvalidValue)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("A"));
    // A box corner of (1, 1, 1) set first, so a refused call that wrote anything would show.
    SetObjectPoint(0, body->MinPoint, 1, 1, 1);
    // Field 1 is refused because Xmax 4 is below Xmin 5.
    EXPECT_EQ(ApplyDimensions({"5", "4", "0", "1", "0", "1"}, 1, *body), 1);  // Xmax < Xmin
    EXPECT_EQ(ApplyDimensions({"0", "4", "0", "x", "0", "1"}, 1, *body), 3);
    // The refused call wrote nothing, not even its valid field 0.
    EXPECT_DOUBLE_EQ(body->MinPoint.X, 1.0);  // unchanged
    // With unit 2 each value is multiplied by 1000: Xmax 4 gives 4000, Ymin -1 gives -1000, Zmax 2
    // gives 2000; Zmin equal to Zmax is accepted.
    EXPECT_EQ(ApplyDimensions({"0", "4", "-1", "1", "2", "2"}, 2, *body), -1);
    EXPECT_DOUBLE_EQ(body->MaxPoint.X, 4000.0);
    EXPECT_DOUBLE_EQ(body->MinPoint.Y, -1000.0);
    EXPECT_DOUBLE_EQ(body->MaxPoint.Z, 2000.0);
}

// ---- Point editor ------------------------------------------------------------------------------

class PointEditTest : public EditorTest {
protected:
    // The list holds points 1 to 9 at (n, n, n); target points at it, and own receives a list that
    // StorePoint makes when the target is null.
    TCoordinateListXYZ list;
    std::unique_ptr<TCoordinateListXYZ> own;
    TCoordinateListXYZ* target = &list;

    void SetUp() override
    {
        EditorTest::SetUp();
        for (int n = 1; n <= 9; ++n)
            AddPointXYZ(list, ObjectPointAt(n, n, n, n));
    }
    // Input with code 3, X, Y, Z of 1, 2, 3 and deviations of 0.1, 0.2, 0.3; the date does not
    // read, and the second test still stores with it.
    static PointEditInput input(const QString& number)
    {
        PointEditInput in;
        in.Number = number;
        in.Code = "3";
        in.Values = {"1", "2", "3", "0.1", "0.2", "0.3"};
        in.Date = QStringLiteral("not a date");
        in.Time = QStringLiteral("12:00:00");
        return in;
    }
};

TEST_F(PointEditTest, StoreAsksBeforeOverwritingAndKeepsTheEnteredTime)
{
    ObjectPointRecord point;
    int asked = 0;
    PointEditInput in = input("7");
    // The date is written in the system's short format, the form StorePoint reads it back in.
    in.Date = QDate(2031, 5, 6).toString(SystemFormatSettings().ShortDateFormat);
    // Point 7 exists, so the callback is asked once; its false declines the store.
    EXPECT_EQ(StorePoint(in, 1, point, target, own, [&] { ++asked; return false; }).Result, StoreResult::Declined);
    EXPECT_EQ(asked, 1);
    // The second answer, true, stores over point 7 in place: the list keeps its 9 points and point
    // 7 stays at index 6.
    EXPECT_EQ(StorePoint(in, 1, point, target, own, [&] { ++asked; return true; }).Result, StoreResult::Stored);
    EXPECT_EQ(list.Count, 9);
    ObjectPointRecord stored;
    ASSERT_EQ(FindPointXYZ(list, 7, stored), 6);  // in place
    EXPECT_DOUBLE_EQ(stored.SZ, 0.3);
    QDate date;
    QTime time;
    ASSERT_TRUE(DecodeDateTime(stored.TimeStamp, date, time));
    EXPECT_EQ(date, QDate(2031, 5, 6));  // four-digit year read back
    // StorePoint has set point.PointNumber to 7; points 8 and 9 are taken, so the next free number
    // is 10.
    EXPECT_EQ(NextFreeNumberXYZ(list, point.PointNumber), 10);  // "Next" after 7
}

TEST_F(PointEditTest, StoreRejectsBadTextsAndAppendsNewPoints)
{
    ObjectPointRecord point;
    // Text, and numbers the object file cannot hold (it writes a switched-off point as its negative
    // number and keeps no 0).
    for (const char* text : {"x", "", "0", "-1"}) {
        // Bad numbers are refused before any overwrite question, so no callback is given.
        EXPECT_EQ(StorePoint(input(text), 1, point, target, own, {}).Result, StoreResult::BadNumber) << text;
        EXPECT_EQ(RenamePoint(list, 2, text, {}), RenameResult::BadNumber) << text;
    }
    EXPECT_EQ(list.Count, 9);
    PointEditInput in = input("20");
    in.Code = "1.5";
    // A code of 1.5 is not a whole number.
    EXPECT_EQ(StorePoint(in, 1, point, target, own, {}).Result, StoreResult::BadCode);
    in = input("20");
    in.Values[4] = "wide";
    const StoreOutcome bad = StorePoint(in, 1, point, target, own, {});
    EXPECT_EQ(bad.Result, StoreResult::BadValue);
    // BadValue is the index into Values: 4 is the fifth field, the Y deviation.
    EXPECT_EQ(bad.BadValue, 4);
    // Number 20 is free, so the point is appended as the tenth.
    EXPECT_EQ(StorePoint(input("20"), 1, point, target, own, {}).Result, StoreResult::Stored);
    EXPECT_EQ(list.Count, 10);
    EXPECT_GT(list.Points.back().TimeStamp, 40000.0);  // a new point is stamped now

    // With a null target StorePoint makes a new list, hands it to own and points the target at it.
    TCoordinateListXYZ* none = nullptr;
    EXPECT_EQ(StorePoint(input("1"), 1, point, none, own, {}).Result, StoreResult::Stored);
    ASSERT_TRUE(own);
    EXPECT_EQ(none, own.get());
}

TEST_F(PointEditTest, RenameOntoAUsedNumberReplacesTheOtherPointOnYes)
{
    // Point 2 renamed to 5, which exists; the callback's false leaves the list as it was.
    EXPECT_EQ(RenamePoint(list, 2, "5", [] { return false; }), RenameResult::Declined);
    EXPECT_EQ(list.Count, 9);
    // With true, point 5 is replaced: one point 5 is left, and its X of 2 shows it is the former
    // point 2.
    EXPECT_EQ(RenamePoint(list, 2, "5", [] { return true; }), RenameResult::Renamed);
    int fives = 0;
    for (const ObjectPointRecord& p : list.Points)
        fives += p.PointNumber == 5;
    EXPECT_EQ(fives, 1);
    ObjectPointRecord p;
    ASSERT_GE(FindPointXYZ(list, 5, p), 0);
    EXPECT_DOUBLE_EQ(p.X, 2.0);  // the renamed point
    // Number 30 is free, so point 3 is renamed without asking.
    EXPECT_EQ(RenamePoint(list, 3, "30", {}), RenameResult::Renamed);
    // The point's own number: nothing is renamed, asked or stamped.
    bool asked = false;
    const std::vector<ObjectPointRecord> before = list.Points;
    // Blanks around the number are ignored, so " 4 " is point 4's own number.
    EXPECT_EQ(RenamePoint(list, 4, " 4 ", [&asked] { return asked = true; }), RenameResult::Unchanged);
    EXPECT_FALSE(asked);
    ASSERT_EQ(list.Points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(list.Points[i].PointNumber, before[i].PointNumber) << i;
    // No point has number 0.
    EXPECT_EQ(RenamePoint(list, 0, "31", {}), RenameResult::NoPoint);
    // Point 1 exists, but "a" is no number.
    EXPECT_EQ(RenamePoint(list, 1, "a", {}), RenameResult::BadNumber);
}

TEST_F(PointEditTest, CovarianceAndDeviations)
{
    Matrix3x3 c;
    // Each deviation is squared onto the diagonal: 0.01 gives 0.0001, and the off-diagonal terms
    // stay 0.
    CovarianceFromDeviations(0.01, 0.02, 0.03, c);
    EXPECT_DOUBLE_EQ(c(1, 1), 0.0001);
    EXPECT_DOUBLE_EQ(c(1, 2), 0.0);
    double sx = 0, sy = 0, sz = 0;
    // Converting back takes the square root of the diagonal: 0.0009 gives 0.03.
    DeviationsFromCovariance(c, sx, sy, sz);
    EXPECT_DOUBLE_EQ(sz, 0.03);
}

TEST_F(PointEditTest, AttributeSetsCodeAndActiveOfTheListedPoints)
{
    int code = -1;
    // 2.5 is not a whole code: false is returned and code keeps -1.
    EXPECT_FALSE(ApplyPointAttribute("2.5", true, {"1"}, &list, code));
    EXPECT_EQ(code, -1);
    // Code 25 and inactive go to the listed points 1 and 3; 99 is not in the list and is passed
    // over, and point 2 keeps code 0.
    EXPECT_TRUE(ApplyPointAttribute("25", false, {"1", "3", "99"}, &list, code));
    EXPECT_EQ(code, 25);
    EXPECT_EQ(list.Points[0].PointCode, 25);
    EXPECT_EQ(list.Points[0].PointOff, 1);
    EXPECT_EQ(list.Points[1].PointCode, 0);
    EXPECT_TRUE(ApplyPointAttribute("9", true, {}, nullptr, code));  // only the code
    EXPECT_EQ(code, 9);
}

// The style button depends on the page: off on pages 0 and 1, on on pages 2 and 5, on page 3 with
// a current polygon, on page 4 with a point cloud.
TEST_F(ObjectActionsTest, StyleButtonFollowsThePageAndWhatTheObjectHas)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("A"));
    struct Case {
        int page;
        bool polygon;
        bool cloud;
        bool style;
    };
    const Case cases[] = {{0, true, true, false}, {1, true, true, false}, {2, false, false, true},
                          {3, false, false, false}, {3, true, false, true}, {4, false, false, false},
                          {4, false, true, true}, {5, false, false, true}};
    for (const Case& c : cases) {
        body->Polygons = std::make_unique<TPolygonList>();
        // -1 stands for no current polygon, so page 3 turns its button off.
        body->Polygons->Current = c.polygon ? 0 : -1;
        body->PointCloud = c.cloud ? std::make_unique<TPointCloud>() : nullptr;
        const ObjectControlStates s = ObjectControls(body, c.page);
        EXPECT_TRUE(s.Pages);
        EXPECT_EQ(s.StyleButton, c.style) << c.page << c.polygon << c.cloud;
    }
    // With no object the button is off whatever the page.
    EXPECT_FALSE(ObjectControls(nullptr, 2).StyleButton);
}
