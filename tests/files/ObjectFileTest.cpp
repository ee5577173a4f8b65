/*
 * Tests body reading and writing through ExportObjects, ReadObjectFile and ImportObjects, in the
 * native layout and in the plain point-list layouts. richBody gives every field the native file
 * stores a value of its own, and expectSameBody compares an original with the body read back, part
 * by part: style, orientation, points, polygons, triangles, cloud and point images. Most tests
 * write, read into a fresh TBodyStructure with an identity transformation, and compare. Others
 * feed hand-written text and check the status, the read notes and which bodies remain. Tests
 * change LayoutSettings and the system format settings, and the plain-layout loops reset the name
 * counters so each read body is named Object1 again.
 */
#include "ObjectFile.h"

#include "Bodies.h"
#include "BodyFixtures.h"
#include "ImageRecord.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Rotations.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StlFile.h"
#include "TestSupport.h"
#include "TmcmImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <string_view>
#include <vector>

namespace {

class ObjectFileTest : public BodyFileTest {
protected:
    // Reads a file of the test folder as UTF-8 text.
    QString text(const QString& name) const { return QString::fromUtf8(dir.read(name)); }
};

bool closeEnough(double a, double b)
{
    // Same rule as a relative tolerance of 1e-14, but never below 1e-14 absolute.
    return std::fabs(a - b) <= 1e-14 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

#define EXPECT_CLOSE(a, b) EXPECT_PRED2(closeEnough, a, b)

// The fixture body made richer: every field the native file holds carries a value of its own.
std::unique_ptr<TBodyRecord> richBody(const char* name)
{
    // Starts from the fixture body, so its points, polygons, triangles and cloud are there; the
    // lines below give those parts and the body fields values that differ from their defaults.
    auto body = MakeFixtureBody();
    body->Body = QLatin1String(name);
    body->BodyActive = false;
    body->BodyColor = 0x00123456;
    GraphStyle& s = body->PointStyle;
    s.Point.Show = 1;
    s.Point.Color = 0x000000FF;
    s.Point.Size = 7;
    s.Point.TextSize = 11;
    s.Point.ShowLabels = 1;
    s.Point.Type = 3;
    s.Point.BrushType = 2;
    s.Point.BrushColor = 0xFF000018;  // a system colour
    s.Line.Color = 0x00FF00;
    s.Line.LineWidth = 3;
    s.Line.LineType = 4;
    s.Line.Show = 0;
    body->BodyType = 2;
    for (size_t k = 0; k < 8; ++k)
        body->BodyTypeParameters[k] = 0.125 * double(k) - 1.0 / 3.0;
    for (size_t k = 0; k < 4; ++k) {
        body->ReferencePoints[k].X = 100.0 + double(k);
        body->ReferencePoints[k].Y = -2.5 * double(k);
        body->ReferencePoints[k].Z = 1e-7 * double(k);
    }
    RotationMatrix(body->BodyRotation, 0, 0.1, 0.2, 0.3);
    ExteriorOrientation& t = body->Transformation;
    t.MeanScale = 1.5;
    t.X0 = 1000.25;
    t.Y0 = -2000.5;
    t.Z0 = 3.75;
    t.Omega = 0.01;
    t.Phi = -0.02;
    t.Kappa = 1.2;
    t.RotationOrder = 3;
    RotationMatrix(t.RotationMatrix, t.RotationOrder, t.Omega, t.Phi, t.Kappa);
    body->BodyCreated = EncodeDateTime(QDate(2021, 3, 4), QTime(5, 6, 7));

    // Points: deviations, codes, an inactive one, awkward values.
    TCoordinateListXYZ& points = *body->Points;
    for (size_t i = 0; i < points.Points.size(); ++i) {
        ObjectPointRecord& p = points.Points[i];
        p.PointCode = int(i) * 10 - 5;
        p.SX = 0.001 * double(i + 1);
        p.SY = 0.002 * double(i + 1);
        p.SZ = 0.003 * double(i + 1);
        // Adding 6378137.123456789 to X makes the values need all significant digits of the E
        // form; subtracting 1/7 from Y adds a non-terminating fraction.
        p.X += 6378137.123456789;
        p.Y -= 1.0 / 7.0;
    }
    // Point 1 inactive, a flag the round trip must keep.
    points.Points[1].PointOff = 1;
    points.ReferencePlane = 2;
    points.SpacingX = 2.5;
    points.SpacingY = 0.75;

    // Polygons: one active and closed, one inactive.
    TPolygonRecord* outline = body->Polygons->Find(QStringLiteral("Outline"));
    outline->Copies = 2;
    outline->PolygonStyle.Line.Color = 0x0000AA;
    outline->PolygonStyle.Line.LineType = 1;
    TPolygonRecord* edge = body->Polygons->Find(QStringLiteral("Edge"));
    edge->PolygonActive = 0;

    // Point images.
    body->PointImages = std::make_unique<TPointImageList>();
    // A 5 by 4 grey chip for point 3; the side-file test expects its file name to carry "P=3".
    auto chip = std::make_unique<TmcmImage>(5, 4, IF_GREY8);
    chip->Fill(0x808080);
    AddPointImage(*body->PointImages, 3, std::move(chip), false);

    // The cloud is marked modified, so the export writes it again; the round-trip test expects the
    // flag back at 0 afterwards.
    body->PointCloud->CloudModified = 1;
    UpdateBodyExtents(*body);
    // Last: every change above stamps the body as changed now.
    body->BodyModified = EncodeDateTime(QDate(2022, 8, 9), QTime(10, 11, 12));
    return body;
}

// a is the original and b the body read back. Floating values go through closeEnough; flags,
// styles and counts must match exactly.
void expectSameBody(const TBodyRecord& a, const TBodyRecord& b)
{
    SCOPED_TRACE(a.Body.toStdString());
    EXPECT_EQ(a.Body, b.Body);
    EXPECT_EQ(a.BodyActive, b.BodyActive);
    EXPECT_EQ(a.BodyColor, b.BodyColor);
    const GraphStyle& s = a.PointStyle;
    const GraphStyle& t = b.PointStyle;
    EXPECT_EQ(s.Point.Show, t.Point.Show);
    EXPECT_EQ(s.Point.Color, t.Point.Color);
    EXPECT_EQ(s.Point.Size, t.Point.Size);
    EXPECT_EQ(s.Point.TextSize, t.Point.TextSize);
    EXPECT_EQ(s.Point.ShowLabels, t.Point.ShowLabels);
    EXPECT_EQ(s.Point.Type, t.Point.Type);
    EXPECT_EQ(s.Point.BrushType, t.Point.BrushType);
    EXPECT_EQ(s.Point.BrushColor, t.Point.BrushColor);
    EXPECT_EQ(s.Line.Color, t.Line.Color);
    EXPECT_EQ(s.Line.LineWidth, t.Line.LineWidth);
    EXPECT_EQ(s.Line.LineType, t.Line.LineType);
    EXPECT_EQ(s.Line.Show, t.Line.Show);
    EXPECT_NEAR(a.BodyCreated, b.BodyCreated, 1.0 / 86400.0);
    // The time the file names, not the time it was read (reading the points changes the body).
    EXPECT_NEAR(a.BodyModified, b.BodyModified, 1.0 / 86400.0);
    EXPECT_EQ(a.BodyType, b.BodyType);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_CLOSE(a.BodyTypeParameters[k], b.BodyTypeParameters[k]);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_CLOSE(a.ReferencePoints[k].X, b.ReferencePoints[k].X);
        EXPECT_CLOSE(a.ReferencePoints[k].Y, b.ReferencePoints[k].Y);
        EXPECT_CLOSE(a.ReferencePoints[k].Z, b.ReferencePoints[k].Z);
    }
    for (int k = 0; k < 9; ++k) {
        EXPECT_CLOSE(a.BodyRotation.e[k], b.BodyRotation.e[k]);
        // Rotation matrix entries lie within [-1, 1], so an absolute 1e-14 is used for them.
        EXPECT_NEAR(a.Transformation.RotationMatrix.e[k], b.Transformation.RotationMatrix.e[k], 1e-14);
    }
    const ExteriorOrientation& e = a.Transformation;
    const ExteriorOrientation& f = b.Transformation;
    EXPECT_EQ(e.RotationOrder, f.RotationOrder);
    for (auto [x, y] : {std::pair{e.MeanScale, f.MeanScale}, {e.X0, f.X0}, {e.Y0, f.Y0}, {e.Z0, f.Z0},
                        {e.Omega, f.Omega}, {e.Phi, f.Phi}, {e.Kappa, f.Kappa}})
        EXPECT_CLOSE(x, y);

    ASSERT_EQ(a.Points != nullptr, b.Points != nullptr);
    if (a.Points) {
        ASSERT_EQ(a.Points->Points.size(), b.Points->Points.size());
        // After reading, Count must agree with the size of the point vector.
        EXPECT_EQ(b.Points->Count, int(b.Points->Points.size()));
        for (size_t i = 0; i < a.Points->Points.size(); ++i) {
            const ObjectPointRecord& p = a.Points->Points[i];
            const ObjectPointRecord& q = b.Points->Points[i];
            EXPECT_EQ(p.PointNumber, q.PointNumber) << i;
            EXPECT_EQ(p.PointOff, q.PointOff) << i;
            EXPECT_EQ(p.PointCode, q.PointCode) << i;
            for (auto [x, y] : {std::pair{p.X, q.X}, {p.Y, q.Y}, {p.Z, q.Z}, {p.SX, q.SX}, {p.SY, q.SY}, {p.SZ, q.SZ}})
                EXPECT_CLOSE(x, y);
        }
        EXPECT_EQ(a.Points->ReferencePlane, b.Points->ReferencePlane);
        EXPECT_CLOSE(a.Points->SpacingX, b.Points->SpacingX);
        EXPECT_CLOSE(a.Points->SpacingY, b.Points->SpacingY);
        // Any point lookup finds the points read.
        ObjectPointRecord found;
        // Looking up the last point's number must find it (index 0 or more) in the list that was
        // read.
        EXPECT_GE(FindPointXYZ(*b.Points, a.Points->Points.back().PointNumber, found), 0);
    }

    ASSERT_EQ(a.Polygons != nullptr, b.Polygons != nullptr);
    if (a.Polygons) {
        ASSERT_EQ(a.Polygons->Count(), b.Polygons->Count());
        for (int i = 0; i < a.Polygons->Count(); ++i) {
            const TPolygonRecord& p = *a.Polygons->Object(i);
            const TPolygonRecord& q = *b.Polygons->Object(i);
            EXPECT_EQ(p.Polygon, q.Polygon);
            // Each polygon's list key is its name, and its Owner points back at the body that
            // holds it.
            EXPECT_EQ(b.Polygons->Key(i), q.Polygon);
            EXPECT_EQ(p.PointNumbers, q.PointNumbers);
            EXPECT_EQ(p.PointCount, q.PointCount);
            EXPECT_EQ(p.PolygonActive, q.PolygonActive) << p.Polygon.toStdString();
            EXPECT_EQ(p.Closing, q.Closing);
            EXPECT_EQ(p.Copies, q.Copies);
            EXPECT_EQ(p.PolygonStyle.Line.Color, q.PolygonStyle.Line.Color);
            EXPECT_EQ(p.PolygonStyle.Line.LineType, q.PolygonStyle.Line.LineType);
            EXPECT_EQ(q.Owner, &b);
        }
    }

    const TriangleList& ta = a.Triangles.Triangles;
    const TriangleList& tb = b.Triangles.Triangles;
    ASSERT_EQ(ta.size(), tb.size());
    for (size_t i = 0; i < ta.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            for (int k = 1; k <= 3; ++k) {
                EXPECT_CLOSE(ta[i].Vertices[c](k), tb[i].Vertices[c](k));
                EXPECT_NEAR(ta[i].Normal(k), tb[i].Normal(k), 1e-14);
            }

    ASSERT_EQ(a.PointCloud != nullptr, b.PointCloud != nullptr);
    if (a.PointCloud) {
        const TPointCloud& c = *a.PointCloud;
        const TPointCloud& d = *b.PointCloud;
        // Only the points in use are compared, one by one, with their colours.
        ASSERT_EQ(CloudPointsInUse(c), CloudPointsInUse(d));
        for (int i = 0; i < CloudPointsInUse(c); ++i) {
            const PointCloudPoint& p = c.CloudPoints[size_t(i)];
            const PointCloudPoint& q = d.CloudPoints[size_t(i)];
            EXPECT_CLOSE(p.X, q.X);
            EXPECT_CLOSE(p.Y, q.Y);
            EXPECT_CLOSE(p.Z, q.Z);
            EXPECT_EQ(p.Color, q.Color);
        }
        EXPECT_EQ(c.PointCloudOrder, d.PointCloudOrder);
        EXPECT_EQ(c.PointCloudWidth, d.PointCloudWidth);
        EXPECT_EQ(c.PointCloudHeight, d.PointCloudHeight);
        EXPECT_CLOSE(c.PointCloudRasterX, d.PointCloudRasterX);
        EXPECT_CLOSE(c.PointCloudRasterY, d.PointCloudRasterY);
        EXPECT_EQ(c.PointCloudFormat, d.PointCloudFormat);
    }

    ASSERT_EQ(a.PointImages != nullptr, b.PointImages != nullptr);
    if (a.PointImages) {
        ASSERT_EQ(a.PointImages->Count(), b.PointImages->Count());
        for (int i = 0; i < a.PointImages->Count(); ++i) {
            EXPECT_EQ(a.PointImages->Key(i), b.PointImages->Key(i));
            // Point images are compared by key and image width only.
            EXPECT_EQ(a.PointImages->Object(i)->Width(), b.PointImages->Object(i)->Width());
        }
    }
}

// All five part flags, for exports that must write every part of a body.
constexpr int allParts = esPoints | esPointCloud | esPolygons | esTriangles | esPointImages;

}  // namespace

TEST_F(ObjectFileTest, NativeFileRoundTripsEveryBodyPart)
{
    TBodyStructure bodies;
    {
        auto first = richBody("First body");
        auto second = richBody("Second");
        // The second body differs from the first in its active flag, one inactive point and one
        // cloud height, so a mix-up between the two bodies would show.
        second->BodyActive = true;
        second->Points->Points[3].PointOff = 1;
        second->PointCloud->CloudPoints[0].Z = -99.5;
        // Both clouds come without a file name: each must get a file of its own.
        bodies.AddBody(first, QStringLiteral("First body"), true);
        bodies.AddBody(second, QStringLiteral("Second"), true);
    }

    const QString file = dir.file("project.xyz");
    // -1 exports every body: in the plain-export test, -1 writes both bodies, 0 writes only the
    // first, and 5 fails with -1.
    ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &bodies, -1, allParts, nullptr), 0);
    // Side files are named after the project file: one mesh file, one point-image file, and one
    // cloud file for each of the two bodies.
    EXPECT_TRUE(QFileInfo::exists(dir.file("project.tin")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("project.pim")));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.dtm")}).size(), 2);
    // Writing the cloud clears its modified flag.
    EXPECT_EQ(bodies.Object(0)->PointCloud->CloudModified, 0);
    const QString written = text(QStringLiteral("project.xyz"));
    EXPECT_TRUE(written.contains(QStringLiteral("PolygonActive 1\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("PolygonActive 0\r\n")));

    TBodyStructure back;
    Transformation3D identity;
    int status = -5;
    // The returned pointer is the last body read.
    TBodyRecord* last = ReadObjectFile(file, &back, nullptr, ofInternal, status, identity, nullptr);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(last, back.Object(1));
    expectSameBody(*bodies.Object(0), *back.Object(0));
    expectSameBody(*bodies.Object(1), *back.Object(1));

    // A second save of what was read writes the same object file.
    const QString again = dir.file("again/project.xyz");
    QDir(dir.path()).mkpath(QStringLiteral("again"));
    // A second save from the bodies read back, into a subfolder so it does not overwrite the first
    // files; reading that save must give the same second body again.
    ASSERT_EQ(ExportObjects(again, false, false, false, ofInternal, &back, -1, allParts, nullptr), 0);
    TBodyStructure third;
    ReadObjectFile(again, &third, nullptr, ofInternal, status, identity, nullptr);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(third.Count(), 2);
    expectSameBody(*back.Object(1), *third.Object(1));
}

TEST_F(ObjectFileTest, CloudsOfEveryFormatComeBackAfterASave)
{
    Transformation3D trans;
    trans.Scale = 2.0;
    trans.ShiftX = 100.0;
    trans.ShiftZ = -1.0;
    struct Case {
        int format;
        std::string_view text;
    };
    using namespace std::literals;
    // Format 0 has three columns, format 1 one value per line, and format 2 six columns; each case
    // is exported once unchanged and once marked modified.
    const Case cases[] = {{0, "1 2 3\n4 5 6\n"sv}, {1, "7\n8\n9\n"sv}, {2, "1 2 3 10 20 30\n4 5 6 40 50 60\n"sv}};
    for (const Case& c : cases) {
        for (const bool modified : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << (modified ? " modified" : " unchanged"));
            const QString cloudFile = QStringLiteral("scan%1.txt").arg(c.format);
            writeText(cloudFile, c.text);
            TBodyStructure bodies;
            TBodyRecord* body = bodies.NewBody(QStringLiteral("Scan"));
            ASSERT_EQ(ImportPointCloud(dir.file(cloudFile), body, c.format, nullptr, trans), 0);
            body->PointCloud->CloudModified = modified ? 1 : 0;
            // The cloud names the scan it was imported from, so an unchanged cloud has a file to
            // refer to.
            body->PointCloud->PointCloud = dir.file(cloudFile);
            const QString file = dir.file("p.xyz");
            ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &bodies, 0, esPointCloud, nullptr), 0);
            // The stored format is the one of the file named.
            EXPECT_EQ(body->PointCloud->PointCloudFormat, modified ? 2 : c.format);
            TBodyStructure back;
            Transformation3D identity;
            int status = -5;
            ASSERT_NE(ReadObjectFile(file, &back, nullptr, ofInternal, status, identity, nullptr), nullptr);
            ASSERT_EQ(status, 0);
            ASSERT_NE(back.Object(0)->PointCloud, nullptr);
            // The body read back, with an identity transformation, must hold the same cloud points
            // as the body imported with trans.
            expectSameBody(*body, *back.Object(0));
        }
    }
}

TEST_F(ObjectFileTest, UnitConversionIsUndoneOnReading)
{
    TBodyStructure bodies;
    auto body = richBody("Metric");
    body->Points->Points[0].X = 1234.5;
    bodies.AddBody(body, QStringLiteral("Metric"), true);
    // Export converts units, while import leaves the decision to the file's own "Unit" line.
    LayoutSettings.ExportOptions.TransformUnits = 1;
    LayoutSettings.ImportOptions.TransformUnits = 0;  // the file's own unit line decides
    LayoutSettings.MetricUnitsObject = 2;             // m
    const QString file = dir.file("units.xyz");
    ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &bodies, 0, esPoints, nullptr), 0);
    const QString written = text(QStringLiteral("units.xyz"));
    EXPECT_TRUE(written.startsWith(QStringLiteral("Unit m\r\nBody Metric\r\n")));
    // 1234.5 is written as 1.2345, a division by 1000; reading back with the "Unit m" line must
    // restore 1234.5.
    EXPECT_TRUE(written.contains(QStringLiteral("           1  1.23450000000000E+0000 ")));
    TBodyStructure back;
    Transformation3D identity;
    int status = -5;
    ReadObjectFile(file, &back, nullptr, ofInternal, status, identity, nullptr);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(back.Count(), 1);
    const TBodyRecord& original = *bodies.Object(0);
    const TBodyRecord& read = *back.Object(0);
    ASSERT_EQ(read.Points->Points.size(), original.Points->Points.size());
    for (size_t i = 0; i < read.Points->Points.size(); ++i) {
        EXPECT_CLOSE(read.Points->Points[i].X, original.Points->Points[i].X);
        // Deviations go through the same conversion and must also come back.
        EXPECT_CLOSE(read.Points->Points[i].SZ, original.Points->Points[i].SZ);
    }
    EXPECT_CLOSE(read.Points->SpacingX, original.Points->SpacingX);
}

TEST_F(ObjectFileTest, PlainLayoutsReadTheirExampleLines)
{
    struct Case {
        const char* name;
        int format;
        std::string_view text;
        int number;
        double x, y, z, sx;
        int code;
        bool active;
    };
    using namespace std::literals;
    // A negative point number marks the point inactive and keeps its absolute value. ofXYZ numbers
    // the lines from 1, so the second line is point 2. Two deviations instead of three leave SX at
    // 0. A covariance of 0.04 gives SX 0.2 and an eigenvalue of 0.09 gives 0.3; the eigen layout
    // passes over three lines first. The separator setting lets semicolons split the columns.
    const Case cases[] = {
        {"internal, inactive", ofInternal, "-7 1 2 3 0.1 0.2 0.3 44\n"sv, 7, 1, 2, 3, 0.1, 44, false},
        {"AICON", ofAicon, "  12  1.5  2.5  3.5  0.01 0.02 0.03\n"sv, 12, 1.5, 2.5, 3.5, 0.01, 0, true},
        {"Pt X Y Z code", ofPtXYZCode, "12 1.5 2.5 3.5 9\n"sv, 12, 1.5, 2.5, 3.5, 0, 9, true},
        {"Pt X Y Z", ofPtXYZ, "12 1.5 2.5 3.5\n"sv, 12, 1.5, 2.5, 3.5, 0, 0, true},
        {"X Y Z numbered", ofXYZ, "1 1 1\n1.5 2.5 3.5\n"sv, 2, 1.5, 2.5, 3.5, 0, 0, true},
        {"deviations missing", ofPtXYZSigma, "12 1.5 2.5 3.5 0.1 0.2\n"sv, 12, 1.5, 2.5, 3.5, 0, 0, true},
        {"with code", ofPtXYZSigmaCode, "12 1.5 2.5 3.5 0.1 0.2 0.3 -4\n"sv, 12, 1.5, 2.5, 3.5, 0.1, -4, true},
        {"X Y Z sigma code", ofXYZSigma, "1.5 2.5 3.5 0.1 0.2 0.3 6\n"sv, 1, 1.5, 2.5, 3.5, 0.1, 6, true},
        {"colours", ofXYZRGB, "1.5 2.5 3.5 1 2 3\n"sv, 1, 1.5, 2.5, 3.5, 0, 0, true},
        {"time stamp", ofPtXYZSigmaCodeTime, "-12 1.5 2.5 3.5 0.1 0.2 0.3 5 d01.02.2020t10:11:12\n"sv, 12, 1.5, 2.5,
         3.5, 0.1, 5, false},
        {"covariance", ofPtXYZCov, "12 1.5 2.5 3.5\n0.04 0 0\n0 1 0\n0 0 1\n"sv, 12, 1.5, 2.5, 3.5, 0.2, 0, true},
        {"eigenvalues", ofPtXYZEig, "12 1.5 2.5 3.5\na\nb\nc\n0.09 0 0\n0 1 0\n0 0 1\n"sv, 12, 1.5, 2.5, 3.5, 0.3, 0,
         true},
        {"semicolons", ofPtXYZ, "12;1.5;2.5;3.5\n"sv, 12, 1.5, 2.5, 3.5, 0, 0, true},
    };
    // With a dd.MM.yyyy date, "d01.02.2020" reads as the first day of the second month.
    SetSystemFormatSettings(TFormatSettings{QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")});
    LayoutSettings.SeparatorChars = QStringLiteral(";");
    for (const Case& c : cases) {
        writeText(QStringLiteral("plain.txt"), c.text);
        TBodyStructure bodies;
        Transformation3D identity;
        int status = -5;
        TBodyRecord* body = ReadObjectFile(dir.file("plain.txt"), &bodies, nullptr, c.format, status, identity, nullptr);
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(body->Body, QStringLiteral("Object1")) << c.name;
        EXPECT_EQ(body->BodySetting, c.format) << c.name << ": the body names the format it was read in";
        ASSERT_TRUE(body->Points) << c.name;
        const ObjectPointRecord& p = body->Points->Points.back();
        EXPECT_EQ(p.PointNumber, c.number) << c.name;
        EXPECT_EQ(p.X, c.x) << c.name;
        EXPECT_EQ(p.Y, c.y) << c.name;
        EXPECT_EQ(p.Z, c.z) << c.name;
        EXPECT_NEAR(p.SX, c.sx, 1e-15) << c.name;
        EXPECT_EQ(p.PointCode, c.code) << c.name;
        EXPECT_EQ(p.PointOff == 0, c.active) << c.name;
        if (c.format == ofXYZRGB)
            EXPECT_EQ(p.Color, ComposeColor(1, 2, 3));
        if (c.format == ofPtXYZSigmaCodeTime)
            EXPECT_NEAR(p.TimeStamp, EncodeDateTime(QDate(2020, 2, 1), QTime(10, 11, 12)), 1e-8);
        // Without this reset the next case's body would get another number and the name check
        // would fail.
        ResetBodyNameCounters();
        NewObjectCounter = 0;
    }
}

// One or two columns between Z and the code: which one is missing is not known, so the deviations and
// the code are not taken, the point is kept at its coordinates and the line is named.
TEST_F(ObjectFileTest, AMissingDeviationColumnKeepsThePointWithoutDeviations)
{
    struct Case {
        int format;
        const char* line;
        int number;
        const char* next;  // a sound line after it
    };
    // Each line has one or two numeric columns too few between Z and the code for a layout that
    // wants three deviations and a code, and the next line is a complete point.
    const Case cases[] = {
        {ofInternal, "12 1.5 2.5 3.5 9", 12, "30 7 8 9 0.1 0.2 0.3 4"},
        {ofInternal, "12 1.5 2.5 3.5 0.1 9", 12, "30 7 8 9 0.1 0.2 0.3 4"},
        {ofPtXYZSigmaCode, "12 1.5 2.5 3.5 9", 12, "30 7 8 9 0.1 0.2 0.3 4"},
        {ofPtXYZSigmaCode, "-12 1.5 2.5 3.5 0.1 9", 12, "30 7 8 9 0.1 0.2 0.3 4"},
        {ofXYZSigma, "1.5 2.5 3.5 0.1 9", 1, "7 8 9 0.1 0.2 0.3 4"},
        {ofPtXYZSigmaCodeTime, "12 1.5 2.5 3.5 9", 12, "30 7 8 9 0.1 0.2 0.3 4 d01.02.2020t10:11:12"},
    };
    SetSystemFormatSettings(TFormatSettings{QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << ": " << c.line);
        writeText(QStringLiteral("plain.txt"), std::string(c.line) + "\n" + c.next + "\n");
        TReadNotes notes;
        TBodyStructure bodies;
        Transformation3D identity;
        int status = -5;
        TBodyRecord* body = ReadObjectFile(dir.file("plain.txt"), &bodies, nullptr, c.format, status, identity, nullptr);
        ResetBodyNameCounters();
        NewObjectCounter = 0;
        EXPECT_EQ(status, 1004);
        ASSERT_EQ(notes.Count(), 1);
        EXPECT_EQ(notes.Notes()[0].Line, 1);
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->Points);
        ASSERT_EQ(body->Points->Points.size(), 2u);
        const ObjectPointRecord& p = body->Points->Points[0];
        EXPECT_EQ(p.PointNumber, c.number);
        EXPECT_EQ(p.X, 1.5);
        EXPECT_EQ(p.Y, 2.5);
        EXPECT_EQ(p.Z, 3.5);
        EXPECT_EQ(p.SX, 0.0);
        EXPECT_EQ(p.SY, 0.0);
        EXPECT_EQ(p.SZ, 0.0);
        EXPECT_EQ(p.PointCode, 0);
    }
}

// An Ax.Ori point list ends at the end marker of its protocol's language ("minimum" in the English
// protocol, "Minimum" in the German one), or at "Minimale Standard" in either.
TEST_F(ObjectFileTest, AxOriListEndsAtTheMarkerOfItsLanguage)
{
    const char* const english = "Protocol of bundle adjustment, Version 3\n*** Object points ***\nPoint no. X Y Z\n";
    const char* const german = "Bündelausgleichung, Version 3\n*** Objektpunkte ***\nPunkt Nr. X Y Z\n";
    struct Case {
        const char* head;
        const char* list;
        std::vector<int> numbers;
    };
    // In English, "Minimum" does not end the list but the later "minimum" does, so 5 and 6 are
    // read; in German it is the other way round. "Minimale Standardabweichung" ends either list
    // after 5. Marker lines are never stored as points.
    const Case cases[] = {
        {english, "5 1 2 3\nMinimum 0 0 0\n6 4 5 6\nminimum 1 1 1\n7 8 9 10\n", {5, 6}},
        {german, "5 1 2 3\nminimum 0 0 0\n6 4 5 6\nMinimum 1 1 1\n7 8 9 10\n", {5, 6}},
        {english, "5 1 2 3\nMinimale Standardabweichung\n6 4 5 6\n", {5}},
        {german, "5 1 2 3\nMinimale Standardabweichung\n6 4 5 6\n", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        writeText(QStringLiteral("axori.txt"), std::string(c.head) + c.list);
        TReadNotes notes;
        TBodyStructure bodies;
        Transformation3D identity;
        int status = -5;
        TBodyRecord* body = ReadObjectFile(dir.file("axori.txt"), &bodies, nullptr, ofAxOri, status, identity, nullptr);
        ResetBodyNameCounters();
        NewObjectCounter = 0;
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->Points);
        std::vector<int> numbers;
        for (const ObjectPointRecord& p : body->Points->Points)
            numbers.push_back(p.PointNumber);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(ObjectFileTest, ProtocolSectionsAndFreeFormat)
{
    // Ax.Ori: the section and column header of the English protocol, a skipped name column.
    writeText(QStringLiteral("axori.txt"),
              "Protocol of bundle adjustment, Version 3\n 1 2 3 4\n*** Object points ***\nPoint no. X Y Z\n"
              "  5 (ctl) 1.5 2.5 3.5 0.1 0.2 0.3\n *** not a point\n  6 4 5 6\nminimum 1 1 1\n  7 8 9 10\n");
    TBodyStructure bodies;
    Transformation3D identity;
    int status = -5;
    TBodyRecord* body = ReadObjectFile(dir.file("axori.txt"), &bodies, nullptr, ofAxOri, status, identity, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Points->Points.size(), 2u);
    EXPECT_EQ(body->Points->Points[0].PointNumber, 5);
    EXPECT_EQ(body->Points->Points[0].X, 1.5);
    EXPECT_EQ(body->Points->Points[0].SZ, 0.3);
    EXPECT_EQ(body->Points->Points[1].Z, 6.0);

    // Bundle Dresden: fixed columns after the header line, up to the dashes.
    const QByteArray header = "        nr.       X            Y            Z\n";
    QByteArray line(110, ' ');
    // from is a 1-based column, so the value is written from index from - 1 on.
    auto put = [&](int from, const char* value) { line.replace(from - 1, qsizetype(strlen(value)), value); };
    // Point number 101 at column 4, X, Y and Z at columns 27, 40 and 59, and only two deviations,
    // at columns 75 and 91.
    put(4, "101");
    put(27, "11.5");
    put(40, "12.5");
    put(59, "13.5");
    put(75, "0.5");
    put(91, "0.6");
    // An intro line, the header, one line passed over, the data line, the dashes, then the data
    // line again, which is not read because the dashes end the list.
    const QByteArray file = "intro\n" + header + "skipped\n" + line + "\n" + QByteArray(110, '-') + "\n" + line + "\n";
    writeText(QStringLiteral("dresden.txt"), std::string_view(file.constData(), size_t(file.size())));
    body = ReadObjectFile(dir.file("dresden.txt"), &bodies, nullptr, ofBundleDresden, status, identity, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Points->Points.size(), 1u);
    EXPECT_EQ(body->Points->Points[0].PointNumber, 101);
    EXPECT_EQ(body->Points->Points[0].Z, 13.5);
    EXPECT_EQ(body->Points->Points[0].SX, 0.0);  // only two of three deviations

    // Free format by the column letters; a line that does not fit ends reading with -1.
    LayoutSettings.ImportOptions.FormatString = QStringLiteral("PXYZxyz");
    // The "x" in the second line's Z makes the whole read fail with -1, and no body is added.
    writeText(QStringLiteral("free.txt"), "8 name 1 2 3 0.1 0.2 0.3\n9 name 4 5 x\n");
    TBodyStructure free;
    EXPECT_EQ(ReadObjectFile(dir.file("free.txt"), &free, nullptr, ofFreeFormat, status, identity, nullptr), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(free.Count(), 0);
    writeText(QStringLiteral("free.txt"), "8 name 1 2 3 0.1 0.2 0.3\n9 name 1 2 3 0.1 0.2\n");
    body = ReadObjectFile(dir.file("free.txt"), &free, nullptr, ofFreeFormat, status, identity, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Points->Points.size(), 2u);
    EXPECT_EQ(body->Points->Points[0].PointNumber, 8);
    EXPECT_EQ(body->Points->Points[0].SZ, 0.3);
    // The first line's non-numeric "name" column is passed over, so point 8 keeps SZ 0.3.
    EXPECT_EQ(body->Points->Points[1].SX, 0.0);  // deviations count only as a set of three
}

TEST_F(ObjectFileTest, ImportTransformationAndBodyLines)
{
    writeText(QStringLiteral("t.xyz"),
              "# comment\nBody A\nTransformation 2\n0 10 20 30 0.1 0.2 0.3\n1 1 2 3\nBody A\n2 5 5 5\n");
    TBodyStructure bodies;
    Transformation3D trans;
    trans.Scale = 0;  // taken as 1
    trans.ShiftX = 1;
    int status = -5;
    TBodyRecord* last = ReadObjectFile(dir.file("t.xyz"), &bodies, nullptr, ofInternal, status, trans, nullptr);
    EXPECT_EQ(status, Status::FieldUnreadable);  // the body met again is named and left out
    // The zero scale is written back into trans as 1.
    EXPECT_EQ(trans.Scale, 1.0);
    ASSERT_EQ(bodies.Count(), 1);
    EXPECT_EQ(last, bodies.Object(0));
    const TBodyRecord& a = *bodies.Object(0);
    EXPECT_EQ(a.Transformation.MeanScale, 1.0);
    EXPECT_EQ(a.Transformation.RotationOrder, 2);
    Matrix3x3 R;
    RotationMatrix(R, 2, 0.1, 0.2, 0.3);
    // The stored matrix must equal the one RotationMatrix builds from order 2 and the three angles
    // exactly, not only within a tolerance.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(a.Transformation.RotationMatrix.e[k], R.e[k]);
    // Points are moved by the import transformation only, not by the body's.
    EXPECT_EQ(a.Points->Points[0].X, 2.0);
    EXPECT_EQ(a.Points->Points.size(), 1u);

    // A given body takes everything and the last name.
    auto given = std::make_unique<TBodyRecord>();
    Transformation3D identity;
    EXPECT_EQ(ReadObjectFile(dir.file("t.xyz"), nullptr, given.get(), ofInternal, status, identity, nullptr),
              given.get());
    // With a given body, both blocks land in it, so it gets both points.
    EXPECT_EQ(given->Points->Points.size(), 2u);
    EXPECT_EQ(given->Body, QStringLiteral("A"));
}

// A body, a body's key, a polygon or a polygon's key met again, next to it or further on: named with
// its line and left out with its lines, the first stays. Before, a second body or polygon of one name
// was made (or replaced the first) and the second value of a key was taken without a word.
TEST_F(ObjectFileTest, ABodyKeyOrPolygonMetAgainIsNamedAndLeftOut)
{
    const std::string head = "Body A\nBodyColor 5\nBodyType 1\n1\n2\n3\n4\n5\n6\n7\n8\n1 1 2 3\n"
                             "Polygon P\n1 2\nPolyColor 4\n";
    const std::string tail = "Body B\n7 7 8 9\n";
    struct Case {
        const char* what;
        const char* inserted;  // between the head and the tail
        const char* bodies;    // name:points:colour:type:parameter 1:polygons (name/vertices/colour)
        const char* named;
    };
    const Case cases[] = {
        {"nothing met again", "", "A:1:5:1:1:P/2/4 B:1:32768:0:0:", ""},
        {"a body met again further on", "2 4 5 6\nBody a\n3 1 1 1\nBodyColor 9\nPolygon Q\n3\n",
         "A:2:5:1:1:P/2/4 B:1:32768:0:0:", "line 17: \"Body a\" was not taken: the body stands in line 1 already; this body is left out"},
        {"a body key met again with another value", "BodyColor 9\n", "A:1:5:1:1:P/2/4 B:1:32768:0:0:",
         "line 16: \"BodyColor 9\" was not taken: body A has this key in line 2 already; the line is left out"},
        {"a key and its value lines met again", "BodyType 2\n9\n9\n9\n9\n9\n9\n9\n9\n",
         "A:1:5:1:1:P/2/4 B:1:32768:0:0:", "body A has this key in line 3 already"},
        {"a polygon met again", "Polygon p\n1 2 3\nPolyColor 6\n", "A:1:5:1:1:P/2/4 B:1:32768:0:0:",
         "line 16: \"Polygon p\" was not taken: body A has this polygon in line 13 already; it is left out"},
        {"a polygon key met again", "PolyColor 6\n", "A:1:5:1:1:P/2/4 B:1:32768:0:0:",
         "line 16: \"PolyColor 6\" was not taken: polygon P has this key in line 15 already; the line is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(QStringLiteral("again.xyz"), head + c.inserted + tail);
        TBodyStructure bodies;
        Transformation3D identity;
        int status = -5;
        const TReadNotes notes;
        ReadObjectFile(dir.file("again.xyz"), &bodies, nullptr, ofInternal, status, identity, nullptr);
        QStringList read;
        for (int i = 0; i < bodies.Count(); ++i) {
            const TBodyRecord& b = *bodies.Object(i);
            QStringList polygons;
            for (int k = 0; b.Polygons && k < b.Polygons->Count(); ++k) {
                const TPolygonRecord& p = *b.Polygons->Object(k);
                polygons << QStringLiteral("%1/%2/%3").arg(p.Polygon).arg(p.PointCount).arg(p.PolygonStyle.Line.Color);
            }
            read << QStringLiteral("%1:%2:%3:%4:%5:%6")
                        .arg(b.Body)
                        .arg(b.Points ? b.Points->Count : 0)
                        .arg(b.BodyColor)
                        .arg(b.BodyType)
                        .arg(b.BodyTypeParameters[0])
                        .arg(polygons.join(QLatin1Char(',')));
        }
        EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), c.bodies);
        // A note goes with Status::FieldUnreadable; no note goes with 0.
        EXPECT_EQ(status, *c.named ? Status::FieldUnreadable : 0);
        EXPECT_EQ(notes.Count(), *c.named ? 1 : 0) << notes.Text().toStdString();
        EXPECT_TRUE(notes.Text().contains(QLatin1String(c.named))) << notes.Text().toStdString();
    }
}

TEST_F(ObjectFileTest, PlainExportsFollowTheDecimalsAndHoldAllBodies)
{
    TBodyStructure bodies;
    auto a = MakeFixtureBody();
    // Point 1 of the first body inactive and its point 0 coloured 7 8 9, for the skip and colour
    // checks.
    a->Points->Points[1].PointOff = 1;
    a->Points->Points[0].Color = ComposeColor(7, 8, 9);
    auto b = MakeFixtureBody();
    b->Body = QStringLiteral("Other");
    b->Points->Points[0].X = 1.0 / 3.0;
    bodies.AddBody(a, QStringLiteral("Fixture"), true);
    bodies.AddBody(b, QStringLiteral("Other"), true);
    struct Case {
        int format;
        int decimals;
        const char* firstLine;
    };
    // Decimals of -1 give the E form. The ofXYZRGB row shows that layout writing E form whatever
    // the decimals.
    const Case cases[] = {
        {ofPtXYZ, 4, "           1 0.0000000000 0.0000000000 0.0000000000"},
        {ofPtXYZ, -1, "           1  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000"},
        {ofPtXYZCode, 12, "           1 0.000000000000 0.000000000000 0.000000000000          0"},
        {ofXYZ, 10, "0.0000000000 0.0000000000 0.0000000000"},
        {ofXYZRGB, 3, " 0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000 7 8 9"},
    };
    for (const Case& c : cases) {
        LayoutSettings.DecimalsObject = c.decimals;
        const QString file = dir.file("plain.txt");
        ASSERT_EQ(ExportObjects(file, false, false, false, c.format, &bodies, -1, esPoints, nullptr), 0);
        const QStringList lines = text(QStringLiteral("plain.txt")).split(QStringLiteral("\r\n"));
        // Two 5-point bodies give 10 lines, plus an empty piece after the last CRLF.
        ASSERT_EQ(lines.size(), 11) << c.format;
        EXPECT_EQ(lines[0], QLatin1String(c.firstLine)) << c.format;
        // Inactive points keep their numbers in plain lists.
        if (c.format == ofPtXYZ)
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("           2 "))) << c.format;
        // Piece 5 is the second body's first point, whose X is 1/3.
        EXPECT_TRUE(lines[5].contains(QStringLiteral("3333333333"))) << c.format;
    }
    // Leaving inactive points out; formats without a writer write nothing.
    ASSERT_EQ(ExportObjects(dir.file("skip.txt"), false, true, false, ofPtXYZ, &bodies, 0, esPoints, nullptr), 0);
    EXPECT_EQ(text(QStringLiteral("skip.txt")).count(QStringLiteral("\r\n")), 4);
    // ofPtXYZCov has no writer: -1 and no file.
    EXPECT_EQ(ExportObjects(dir.file("none.txt"), false, false, false, ofPtXYZCov, &bodies, -1, esPoints, nullptr), -1);
    EXPECT_FALSE(QFileInfo::exists(dir.file("none.txt")));
    // Body index 5 is beyond the two bodies, and a null structure has none; both give -1.
    EXPECT_EQ(ExportObjects(dir.file("none.txt"), false, false, false, ofPtXYZ, &bodies, 5, esPoints, nullptr), -1);
    EXPECT_EQ(ExportObjects(dir.file("none.txt"), false, false, false, ofPtXYZ, nullptr, -1, esPoints, nullptr), -1);

    // Format 10 reads back its colours; format 11 its time stamps.
    ASSERT_EQ(ExportObjects(dir.file("rgb.txt"), false, false, false, ofXYZRGB, &bodies, 0, esPoints, nullptr), 0);
    TBodyStructure back;
    Transformation3D identity;
    int status = -5;
    TBodyRecord* read = ReadObjectFile(dir.file("rgb.txt"), &back, nullptr, ofXYZRGB, status, identity, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Points->Points[0].Color, ComposeColor(7, 8, 9));
    // The second coordinate of the third point, 4.0, is read back exactly.
    EXPECT_EQ(read->Points->Points[2].Y, 4.0);
    // In any locale, also where the system's date or time is longer than 10 + 8 characters.
    bodies.Object(0)->Points->Points[2].TimeStamp = EncodeDateTime(QDate(2022, 12, 31), QTime(23, 59, 58));
    // A slash date, the C locale and the US English locale; in each, the time stamp written must
    // read back within 1e-8.
    for (const TFormatSettings& system :
         {TFormatSettings{QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss")},
          FormatSettingsOfLocale(QLocale::c()), FormatSettingsOfLocale(QLocale(QLocale::English, QLocale::UnitedStates))}) {
        SetSystemFormatSettings(system);
        ASSERT_EQ(
            ExportObjects(dir.file("t.txt"), false, false, false, ofPtXYZSigmaCodeTime, &bodies, 0, esPoints, nullptr), 0);
        TBodyStructure timed;
        read = ReadObjectFile(dir.file("t.txt"), &timed, nullptr, ofPtXYZSigmaCodeTime, status, identity, nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_NEAR(read->Points->Points[2].TimeStamp, bodies.Object(0)->Points->Points[2].TimeStamp, 1e-8)
            << system.ShortDateFormat.toStdString();
    }
}

TEST_F(ObjectFileTest, PlainExportKeepsCloudsInTheSameFile)
{
    TBodyStructure bodies;
    auto body = MakeFixtureBody();
    body->PointCloud->PointCloud = dir.file("native.dtm");
    writeText(QStringLiteral("native.dtm"), "1 2 3\n");
    bodies.AddBody(body, QStringLiteral("Fixture"), true);
    LayoutSettings.ExportOptions.FormatsObject = ofPtXYZ;
    ASSERT_EQ(ExportObjects(dir.file("all.txt"), false, false, false, ofPtXYZ, &bodies, 0, esPoints | esPointCloud,
                            nullptr),
              0);
    // 5 points plus the 12 points of the cloud, all in the one plain file; native.dtm is only
    // read.
    EXPECT_EQ(text(QStringLiteral("all.txt")).count(QStringLiteral("\r\n")), 5 + 12);
    EXPECT_EQ(text(QStringLiteral("native.dtm")), QStringLiteral("1 2 3\n"));
}

// The autosave's object file writes side files of its own, named after the project, and leaves the
// bodies naming theirs: it writes no file of the project.
TEST_F(ObjectFileTest, BackupSavesWriteSideFilesOfTheirOwn)
{
    TBodyStructure bodies;
    auto body = richBody("B");
    bodies.AddBody(body, QStringLiteral("B"), true);
    const TBodyRecord& b = *bodies.Object(0);
    const QString cloud = b.PointCloud->PointCloud;
    const QString mesh = b.Triangles.MeshName;
    const QString pointImages = b.PointImages->FileName;
    // The "$Backup_" prefix marks the autosave; the side files are named "$Backup_project" with
    // their own extensions.
    const QString backup = dir.file("$Backup_project.xyz");
    ASSERT_EQ(ExportObjects(backup, false, false, false, ofInternal, &bodies, -1, allParts, nullptr), 0);
    EXPECT_EQ(b.PointCloud->PointCloud, cloud);
    EXPECT_EQ(b.Triangles.MeshName, mesh);
    EXPECT_EQ(b.PointImages->FileName, pointImages);
    // Besides the four files, a "$Backup_PointImages" folder is expected for the chips.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("$Backup_PointImages"), QStringLiteral("$Backup_project.dtm"),
                           QStringLiteral("$Backup_project.pim"), QStringLiteral("$Backup_project.tin"),
                           QStringLiteral("$Backup_project.xyz")}));
    const QString written = text(QStringLiteral("$Backup_project.xyz"));
    // The object file must name the backup side files, not the bodies' own ones.
    for (const char* line : {"\r\nPointCloud ", "\r\nTriangles ", "\r\nPointImages "})
        EXPECT_TRUE(written.contains(QLatin1String(line) + dir.file(QStringLiteral("$Backup_project."))))
            << line << written.toStdString();
}

TEST_F(ObjectFileTest, SideFilesAreWrittenOnlyIntoTheProjectFolder)
{
    QDir(dir.path()).mkpath(QStringLiteral("project"));
    QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    TBodyStructure bodies;
    // A body name with parent-folder parts and side names pointing into "elsewhere", one of them
    // with backslashes.
    auto body = richBody("../../evil/name");
    body->Triangles.MeshName = dir.file("elsewhere/mesh.tin");
    body->PointImages->FileName = QStringLiteral("../../elsewhere/chips.pim");
    body->PointCloud->PointCloud = QStringLiteral("..\\elsewhere\\cloud");
    bodies.AddBody(body, QStringLiteral("../../evil/name"), true);
    const QString file = dir.file("project/p.xyz");
    ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &bodies, -1, allParts, nullptr), 0);
    // Only the last part of each side name is used, inside the project folder; nothing is written
    // into "elsewhere".
    EXPECT_TRUE(QDir(dir.file("elsewhere")).isEmpty());
    const QStringList inProject = QDir(dir.file("project")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(inProject, (QStringList{QStringLiteral("chips.pim"), QStringLiteral("cloud.dtm"), QStringLiteral("mesh.tin"),
                                      QStringLiteral("p.xyz")}));
    const QStringList chips = QDir(dir.file("project/PointImages")).entryList(QDir::Files);
    ASSERT_EQ(chips.size(), 1);
    // The chip file's name carries the body name with its folder parts flattened, the point number
    // and an image index.
    EXPECT_EQ(chips[0], QStringLiteral("O=_._.._evil_name P=3 I=0.jpg"));

    // A side file named elsewhere is read from there; in archive mode the names lose their folders.
    ASSERT_EQ(ExportObjects(file, false, false, true, ofInternal, &bodies, -1, allParts, nullptr), 0);
    const QString archived = text(QStringLiteral("project/p.xyz"));
    EXPECT_TRUE(archived.contains(QStringLiteral("\r\nPointCloud cloud.dtm\r\n")));
    EXPECT_TRUE(archived.contains(QStringLiteral("\r\nTriangles mesh.tin\r\n")));
    TBodyStructure back;
    Transformation3D identity;
    int status = -5;
    TBodyRecord* read = ReadObjectFile(file, &back, nullptr, ofInternal, status, identity, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(status, 0);
    // Both side files are found again in the project folder: the 2 fixture triangles and the 12
    // cloud points.
    EXPECT_EQ(read->Triangles.Triangles.size(), 2u);
    EXPECT_EQ(read->PointCloud->CloudCount, 12);
}

TEST_F(ObjectFileTest, CovarianceFileIsReadBackWithItsMatrices)
{
    // Point 1, then a sigma0 of 2, then its 3 by 3 matrix. Scaled by 2² = 4: Cov(1,2) 1 becomes 4,
    // Cov(3,3) 16 becomes 64, and SY = sqrt(9 * 4) = 6.
    writeText(QStringLiteral("cov.txt"), "1 0 0 0\n2\n4 1 0\n1 9 0\n0 0 16\n");
    TBodyStructure bodies;
    auto body = MakeFixtureBody();
    // 1 is expected from this call on the one-point file.
    ASSERT_EQ(ImportPointCovariances(dir.file("cov.txt"), body.get(), cfCovariancesSigma0), 1);
    body->BodyCovariances = dir.file("cov.txt");
    bodies.AddBody(body, QStringLiteral("Fixture"), true);
    ASSERT_EQ(ExportObjects(dir.file("c.xyz"), false, false, false, ofInternal, &bodies, -1, esPoints, nullptr), 0);
    TBodyStructure back;
    Transformation3D identity;
    int status = -5;
    TBodyRecord* read = ReadObjectFile(dir.file("c.xyz"), &back, nullptr, ofInternal, status, identity, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->BodyCovariances, dir.file("cov.txt"));
    const ObjectPointRecord& p = read->Points->Points[0];
    EXPECT_EQ(p.Covariance(1, 2), 4.0);
    EXPECT_EQ(p.Covariance(3, 3), 64.0);
    EXPECT_EQ(p.SY, 6.0);
}

// A value outside its range or a file that ends inside a key's lines costs only that value: the body
// being read and the one before it stay; binary data (more than a line's worth of bytes with NULs)
// ends the reading and takes the body being read away again.
TEST_F(ObjectFileTest, DamagedValuesCostOnlyThemselvesAndReadErrorsLeaveNoHalfBody)
{
    // A mesh file with a "Count=2" line followed by three vertex lines; the cases use it as a mesh
    // that fails to read and as a cloud with a bad format.
    writeText(QStringLiteral("bad.tin"), "Bodyname=Broken\nCount=2\n0 0 0\n1 0 0\n0 1 0\n");
    struct Case {
        const char* name;
        std::string_view text;
        int status;
        int bodies;
    };
    using namespace std::literals;
    // "Body Broken\n1 1 2 3\n" is 20 characters, followed by 2097152 NUL bytes.
    static const std::string binary = "Body Broken\n1 1 2 3\n" + std::string(2 << 20, '\0') + "\x01\n";
    const Case cases[] = {
        {"truncated borders", "Body Broken\n1 1 2 3\nObjectborders 1\n0 1\n0 1\n"sv, 1004, 2},
        {"truncated reference points", "Body Broken\nReferencePoints 4\n1 2 3\n"sv, 1004, 2},
        {"truncated polygon", "Body Broken\nPolygon P"sv, 1004, 2},
        {"body type out of range", "Body Broken\nBodyType 9\n1\n2\n3\n4\n5\n6\n7\n8\n"sv, 1004, 2},
        {"rotation order out of range", "Body Broken\nTransformation 7\n1 0 0 0 0 0 0\n"sv, 1004, 2},
        {"cloud format out of range", "Body Broken\nPointCloud bad.tin\nPointCloudFormat 5\n"sv, 1004, 2},
        {"reference plane out of range", "Body Broken\n1 1 1 1\nReferencePlane 200\n"sv, 1004, 2},
        {"damaged mesh file", "Body Broken\nTriangles bad.tin\n"sv, 1004, 2},
        {"bytes that are no text", binary, 100, 1},
    };
    for (const Case& c : cases) {
        // Each case follows a sound body "Good", which must remain in every case.
        writeText(QStringLiteral("bad.xyz"), std::string("Body Good\n5 1 2 3\n") + std::string(c.text));
        TBodyStructure bodies;
        Transformation3D identity;
        int status = -5;
        const TBodyRecord* read = ReadObjectFile(dir.file("bad.xyz"), &bodies, nullptr, ofInternal, status, identity, nullptr);
        EXPECT_EQ(status, c.status) << c.name;
        // A body is returned only when "Broken" stays.
        EXPECT_EQ(read != nullptr, c.bodies == 2) << c.name;
        ASSERT_EQ(bodies.Count(), c.bodies) << c.name;
        EXPECT_EQ(bodies.Key(0), QStringLiteral("Good")) << c.name;
        if (c.bodies == 2) {
            EXPECT_EQ(bodies.Key(1), QStringLiteral("Broken")) << c.name;
            // Out-of-range values are not taken: the body type and rotation order stay 0.
            EXPECT_EQ(bodies.Object(1)->BodyType, 0) << c.name;
            EXPECT_EQ(bodies.Object(1)->Transformation.RotationOrder, 0) << c.name;
        }
    }

    // Garbage is skipped: no body from lines that are no keys, points without numbers not stored;
    // binary data (more than a line's worth of bytes with NULs) ends the reading. Keys that are not
    // known and values that do not read are named (1004).
    const std::pair<std::string_view, int> garbage[] = {
        {std::string_view(binary).substr(20), 100},  // the body lines of the case above cut off
        {"Body\nPolygonActive x\nPoint\nPoint a b c\n0 1 2 3\nUnit parsec\n-- -\nBodyColor 99999999999\n"sv, 1004},
        {"Polygon lonely\n1 2 3\nMinMax 2\n1 1 1\n2 2 2\nLayer 1\n1 2 3\n"sv, 0},
    };
    for (const auto& [g, expected] : garbage) {
        writeText(QStringLiteral("garbage.xyz"), g);
        TBodyStructure bodies;
        Transformation3D identity;
        int status = -5;
        ReadObjectFile(dir.file("garbage.xyz"), &bodies, nullptr, ofInternal, status, identity, nullptr);
        EXPECT_EQ(status, expected);
        for (int i = 0; i < bodies.Count(); ++i)
            EXPECT_TRUE(!bodies.Object(i)->Points || bodies.Object(i)->Points->Points.empty());
    }

    TBodyStructure bodies;
    Transformation3D identity;
    int status = -5;
    // A missing file gives 2.
    EXPECT_EQ(ReadObjectFile(dir.file("missing.xyz"), &bodies, nullptr, ofInternal, status, identity, nullptr), nullptr);
    EXPECT_EQ(status, 2);
    // With neither a structure nor a body there is nowhere to read into: -1.
    EXPECT_EQ(ReadObjectFile(dir.file("bad.xyz"), nullptr, nullptr, ofInternal, status, identity, nullptr), nullptr);
    EXPECT_EQ(status, -1);
    // Layout 15 is not accepted: -1.
    EXPECT_EQ(ReadObjectFile(dir.file("bad.xyz"), &bodies, nullptr, 15, status, identity, nullptr), nullptr);
    EXPECT_EQ(status, -1);
    // A folder that does not exist gives 3.
    EXPECT_EQ(ExportObjects(dir.file("no/folder/x.xyz"), false, false, false, ofInternal, &bodies, -1, 1, nullptr), 3);
}

TEST_F(ObjectFileTest, ImportCommandAndBodyCount)
{
    writeText(QStringLiteral("two.xyz"), "Body A\n1 1 2 3\n# Body commented\nBody B\nBodyColor 3\nBodyless\n");
    // Only uncommented lines starting with "Body " count; "# Body commented" and "Bodyless" do
    // not. A missing file counts 0.
    EXPECT_EQ(CountBodiesInFile(dir.file("two.xyz")), 2);
    EXPECT_EQ(CountBodiesInFile(dir.file("none.xyz")), 0);

    TBodyStructure bodies;
    int status = -5;
    EXPECT_NE(ImportObjects(dir.file("two.xyz"), &bodies, nullptr, 1, status, nullptr), nullptr);
    EXPECT_EQ(bodies.Count(), 2);
    writeText(QStringLiteral("xyz.txt"), "1 2 3\n4 5 6\n");
    // The import setting's scale 10 turns Z 6 into 60, and the setting itself keeps the value 10.
    LayoutSettings.ImportOptions.Transformation.Scale = 10;
    TBodyRecord* body = ImportObjects(dir.file("xyz.txt"), &bodies, nullptr, 6, status, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Points->Points[1].PointNumber, 2);
    EXPECT_EQ(body->Points->Points[1].Z, 60.0);
    EXPECT_EQ(LayoutSettings.ImportOptions.Transformation.Scale, 10.0);

    auto fixture = MakeFixtureBody();
    ASSERT_EQ(WriteStlFile(dir.file("m.stl"), *fixture, StlTriangles, nullptr), 0);
    body = ImportObjects(dir.file("m.stl"), &bodies, nullptr, 3, status, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Triangles.Triangles.size(), 2u);
    // The STL file read with layout 8 gives no body and status -1.
    EXPECT_EQ(ImportObjects(dir.file("m.stl"), &bodies, nullptr, 8, status, nullptr), nullptr);
    EXPECT_EQ(status, -1);
}
