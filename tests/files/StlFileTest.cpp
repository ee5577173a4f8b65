/*
 * Tests for the text STL reader and writer: ReadStlFile turns a text file into a body's triangle
 * mesh and bounds, and WriteStlFile writes triangles or polygons back with ten decimals and a
 * progress bar. Each test writes its input into the fixture's TempFolder, reads or writes through
 * the two functions, and checks the returned body, status, counts and notes. The fixture resets
 * program state and body name counters around every test, because the names the reader hands out
 * (STL_1, STL_7) and the layout settings the writer and reader use are shared state that one test
 * would otherwise pass to the next.
 */
#include "StlFile.h"

#include "Bodies.h"
#include "BodyFixtures.h"
#include "FakeServices.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

class StlFileTest : public ::testing::Test {
protected:
    // Resetting before each test gives every test the same starting name numbers and default
    // layout settings, whatever order the tests run in.
    void SetUp() override
    {
        ResetProgramState();
        ResetBodyNameCounters();
    }
    // Resetting again afterwards keeps settings changed here, such as the triangulation line or
    // unit options, out of other suites.
    void TearDown() override { ResetProgramState(); }

    // The text is copied by pointer and length, not as a C string, so the binary case's NUL bytes
    // reach the file; an ASSERT failure here ends only this helper, not the calling test.
    void writeText(const char* name, std::string_view text)
    {
        ASSERT_TRUE(dir.write(QLatin1String(name), QByteArray(text.data(), qsizetype(text.size()))));
    }

    TempFolder dir;
};

// Three facets in CRLF lines, nine vertices in all; across them x runs 0 to 1, y runs -3 to 1 (the
// third facet) and z runs 0 to 2.5 (the second facet), the bounds the first test expects.
const char* const threeFacets =
    "solid cube\r\n"
    " facet normal 0 0 1\r\n  outer loop\r\n   vertex 0 0 0\r\n   vertex 1 0 0\r\n   vertex 1 1 0\r\n  endloop\r\n"
    " endfacet\r\n"
    " facet normal 0 -1 0\r\n  outer loop\r\n   vertex 0 0 0\r\n   vertex 1 0 0\r\n   vertex 1 0 2.5\r\n"
    "  endloop\r\n endfacet\r\n"
    " facet normal -1 0 0\r\n  outer loop\r\n   vertex 0 0 0\r\n   vertex 0 -3 0\r\n   vertex 0 0 1\r\n"
    "  endloop\r\n endfacet\r\n"
    "endsolid cube\r\n";

}  // namespace

TEST_F(StlFileTest, OneSolidBecomesANewBodyWithItsFacets)
{
    writeText("cube.stl", threeFacets);
    TBodyStructure bodies;
    // With the counter at 6 the one solid read takes the next number, so the body is named STL_7.
    NewObjectCounter = 6;
    // The -5 start shows that the reader wrote each out value rather than leaving it as it was.
    int status = -5, facets = 0, vertices = 0;
    TBodyRecord* body = ReadStlFile(dir.file("cube.stl"), &bodies, nullptr, nullptr, status, facets, vertices);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(facets, 3);
    EXPECT_EQ(vertices, 9);
    EXPECT_EQ(body->Body, QStringLiteral("STL_7"));
    ASSERT_EQ(bodies.Count(), 1);
    EXPECT_EQ(bodies.Key(0), QStringLiteral("STL_7"));
    const TriangleData& mesh = body->Triangles;
    ASSERT_EQ(mesh.Triangles.size(), 3u);
    EXPECT_EQ(mesh.TriangleCount, 3);
    EXPECT_EQ(mesh.Triangles[1].Normal.Y, -1.0);
    EXPECT_EQ(mesh.Triangles[1].Vertices[2].Z, 2.5);
    EXPECT_EQ(mesh.Triangles[2].Vertices[1].Y, -3.0);
    // The bounds are the per-axis minimum and maximum over all nine vertices, not over the
    // normals.
    EXPECT_EQ(mesh.MinPoint.X, 0.0);
    EXPECT_EQ(mesh.MinPoint.Y, -3.0);
    EXPECT_EQ(mesh.MinPoint.Z, 0.0);
    EXPECT_EQ(mesh.MaxPoint.X, 1.0);
    EXPECT_EQ(mesh.MaxPoint.Y, 1.0);
    EXPECT_EQ(mesh.MaxPoint.Z, 2.5);
    // The reader gives the new body a point list, but an empty one: the mesh holds the vertices.
    ASSERT_NE(body->Points, nullptr);
    EXPECT_EQ(body->Points->Count, 0);
    EXPECT_TRUE(body->Triangles.MeshStyle.Show);
    EXPECT_TRUE(body->Triangles.MeshStyle.Line.Show);
}

TEST_F(StlFileTest, SeveralSolidsGoIntoOneBodyNamedAfterTheLast)
{
    // The second solid has mixed case, leading tabs and spaces, tab-separated numbers and a bare
    // endsolid, so the keywords are matched without regard to case or indentation.
    const QByteArray text = QByteArray(threeFacets) +
                            "  SoLiD second\r\n\tFaCeT   NoRmAl 0 0 -1\r\n OUTER LOOP\r\n  VERTEX 5 5 5\r\n"
                             "  Vertex 6 5 5\r\n    vertex\t6\t6\t5\r\n ENDLOOP\r\n ENDFACET\r\nendsolid\r\n";
    writeText("two.stl", std::string_view(text.constData(), size_t(text.size())));
    TBodyStructure bodies;
    int status = -5, facets = 0, vertices = 0;
    TBodyRecord* body = ReadStlFile(dir.file("two.stl"), &bodies, nullptr, nullptr, status, facets, vertices);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(status, 0);
    // Both solids land in one body; after the resets the first takes STL_1 and the second STL_2,
    // and the body keeps the last name.
    EXPECT_EQ(bodies.Count(), 1);
    EXPECT_EQ(body->Body, QStringLiteral("STL_2"));
    EXPECT_EQ(bodies.Key(0), QStringLiteral("STL_2"));
    ASSERT_EQ(body->Triangles.Triangles.size(), 4u);
    // The mixed-case, indented facet is read like any other.
    EXPECT_EQ(body->Triangles.Triangles[3].Normal.Z, -1.0);
    EXPECT_EQ(body->Triangles.Triangles[3].Vertices[2].Y, 6.0);
    // The bounds cover both solids: x reaches 6 only through the second solid's vertices.
    EXPECT_EQ(body->Triangles.MaxPoint.X, 6.0);
}

TEST_F(StlFileTest, GivenBodyReceivesTheMesh)
{
    writeText("cube.stl", threeFacets);
    // The fixture body already has a mesh and a style of its own, which the read overwrites.
    auto body = MakeFixtureBody();
    // A style of its own is replaced by the layout's mesh style, shown.
    GraphStyle& style = body->Triangles.MeshStyle;
    style.Line.Color = 0x123456;
    style.Line.LineWidth = 7;
    style.Line.Show = 0;
    style.Brush = 4;
    style.Show = 0;
    // The layout's triangulation line is set with Show 0, yet the style read back has Show 1: the
    // colour, width and type come from the layout while both show flags are switched on.
    LayoutSettings.TriangulationLine.Color = 0x00ABCDEF;
    LayoutSettings.TriangulationLine.LineWidth = 2;
    LayoutSettings.TriangulationLine.LineType = 3;
    LayoutSettings.TriangulationLine.Show = 0;
    int status = -5, facets = 0, vertices = 0;
    // Given a body and no structure, the reader fills that body and returns the same pointer.
    EXPECT_EQ(ReadStlFile(dir.file("cube.stl"), nullptr, body.get(), nullptr, status, facets, vertices), body.get());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(body->Triangles.Triangles.size(), 3u);
    EXPECT_EQ(body->Body, QStringLiteral("STL_1"));
    // A freshly initialised style gives the brush values the read is expected to restore.
    GraphStyle expected;
    InitGraphStyle(expected);
    EXPECT_EQ(style.Line.Color, 0x00ABCDEF);
    EXPECT_EQ(style.Line.LineWidth, 2);
    EXPECT_EQ(style.Line.LineType, 3);
    EXPECT_EQ(style.Line.Show, 1);
    EXPECT_EQ(style.Show, 1);
    EXPECT_EQ(style.Brush, expected.Brush);
    EXPECT_EQ(style.BrushColor, expected.BrushColor);

    // A structure of reference bodies is refused with status -1 and no body, as is a call with
    // neither a structure nor a body.
    TBodyStructure references(TBodyStructure::ReferencesBodies);
    EXPECT_EQ(ReadStlFile(dir.file("cube.stl"), &references, nullptr, nullptr, status, facets, vertices), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ReadStlFile(dir.file("cube.stl"), nullptr, nullptr, nullptr, status, facets, vertices), nullptr);
    EXPECT_EQ(status, -1);
}

TEST_F(StlFileTest, WrittenMeshReadsBackWithTenDecimals)
{
    auto body = MakeFixtureBody();
    // These values test the ten-decimal format: twelve digits cut to ten, a tiny negative printed
    // as -0.0000000000 with its sign, and 1e6/3 printed as 333333.3333333333.
    body->Triangles.Triangles[0].Vertices[1] = Vector3{3.123456789012, -0.00000000004, 1e6 / 3.0};
    // The normals are recomputed so that the written normal matches the changed vertex.
    UpdateTriangleNormals(body->Triangles);
    // With these two unit settings the writer adds a Unit m line after the solid line.
    LayoutSettings.ExportOptions.TransformUnits = 1;
    LayoutSettings.MetricUnitsObject = 2;
    ASSERT_EQ(WriteStlFile(dir.file("mesh.stl"), *body, StlTriangles, nullptr), 0);
    const QByteArray bytes = dir.read("mesh.stl");
    EXPECT_TRUE(bytes.startsWith("solid ascii\r\nUnit m\r\n facet normal "));
    EXPECT_TRUE(bytes.endsWith(" endfacet\r\nendsolid\r\n"));
    EXPECT_TRUE(bytes.contains("   vertex 3.1234567890 -0.0000000000 333333.3333333333\r\n"));

    TBodyStructure bodies;
    int status = -5, facets = 0, vertices = 0;
    TBodyRecord* back = ReadStlFile(dir.file("mesh.stl"), &bodies, nullptr, nullptr, status, facets, vertices);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(back->Triangles.Triangles.size(), body->Triangles.Triangles.size());
    // Ten decimals round to within 0.5e-10, so 0.6e-10 allows that rounding plus a little
    // floating-point slack.
    for (size_t i = 0; i < back->Triangles.Triangles.size(); ++i) {
        const TriangleRecord& a = body->Triangles.Triangles[i];
        const TriangleRecord& b = back->Triangles.Triangles[i];
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR(a.Vertices[size_t(c)](k), b.Vertices[size_t(c)](k), 0.6e-10);
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(a.Normal(k), b.Normal(k), 0.6e-10);
    }
}

// The bar moves with every triangle written, at round(i x 100 / count), whatever the count.
TEST_F(StlFileTest, TheBarFollowsEveryTriangleWritten)
{
    // For 3 triangles the positions are round(0), round(33.3) and round(66.7), giving 0, 33, 67
    // and never 100; for 200 and 5000 the last triangle rounds up to 100 (199 x 100 / 200 = 99.5),
    // and each position appears once, so neighbouring triangles with the same rounded value report
    // it only once.
    const struct {
        size_t triangles;
        std::vector<int> positions;  // empty: every position from 0 to 100
    } cases[] = {{3, {0, 33, 67}}, {200, {}}, {5000, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.triangles);
        auto body = MakeFixtureBody();
        body->Triangles.Triangles.assign(c.triangles, TriangleRecord{});
        FakeServices services;
        ASSERT_EQ(WriteStlFile(dir.file("bar.stl"), *body, StlTriangles, &services), 0);
        std::vector<int> expected = c.positions;
        if (expected.empty())
            for (int p = 0; p <= 100; ++p)
                expected.push_back(p);
        EXPECT_EQ(services.progressPositions, expected);
        // The bar must be hidden again once the file is written.
        EXPECT_FALSE(services.progressVisible);
    }
}

TEST_F(StlFileTest, PolygonsBecomeFacetsOfTheirFoundPoints)
{
    auto body = MakeFixtureBody();
    // Outline is a four-point polygon of the fixture body, which the writer turns into one facet.
    TPolygonRecord* outline = body->Polygons->Find(QStringLiteral("Outline"));
    ASSERT_NE(outline, nullptr);
    // Point 99 is not in the body's point list, so the writer skips it and the facet keeps only
    // the four found corners.
    AddPolygonPoint(*outline, 99);  // not a point of the body: left out
    outline->ReferencePoint.X = 0.5;
    outline->ReferencePoint.Y = -1;
    outline->ReferencePoint.Z = 2;
    ASSERT_EQ(WriteStlFile(dir.file("poly.stl"), *body, StlPolygons, nullptr), 0);
    const QString text = QString::fromUtf8(dir.read("poly.stl"));
    const QString expectedOutline = QStringLiteral(
        " facet normal 0.5000000000 -1.0000000000 2.0000000000\r\n"
        "  outer loop\r\n"
        "   vertex 0.0000000000 0.0000000000 0.0000000000\r\n"
        "   vertex 3.0000000000 0.0000000000 0.0000000000\r\n"
        "   vertex 3.0000000000 4.0000000000 0.0000000000\r\n"
        "   vertex 0.0000000000 4.0000000000 0.0000000000\r\n"
        "  endloop\r\n"
        " endfacet\r\n");
    EXPECT_TRUE(text.startsWith(QStringLiteral("solid ascii\r\n") + expectedOutline)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("facet normal")), 2);
    // With the unit settings at their reset defaults no Unit line is written.
    EXPECT_FALSE(text.contains(QStringLiteral("Unit")));

    // A polygon of four points gives a facet with a fourth corner, which the reader leaves out.
    TBodyStructure bodies;
    int status = -5, facets = 0, vertices = 0;
    TBodyRecord* back = ReadStlFile(dir.file("poly.stl"), &bodies, nullptr, nullptr, status, facets, vertices);
    ASSERT_NE(back, nullptr);
    // Reading back gives the same status as the damaged four-corner case below, because each
    // fourth vertex line is not taken.
    EXPECT_EQ(status, 1004);
    EXPECT_EQ(back->Triangles.Triangles.size(), 2u);
    EXPECT_EQ(back->Triangles.Triangles[1].Vertices[1].Z, 12.0);  // the two-point polygon
}

TEST_F(StlFileTest, DamagedFilesGiveStatusesNotCrashes)
{
    // One damaged input: its expected status, the triangles kept, and the line numbers that must
    // be noted as left out.
    struct Case {
        const char* name;
        std::string_view text;
        int status;
        size_t triangles;
        std::vector<int> notedLines;  // the lines named as not taken, in file order
    };
    using namespace std::literals;
    // Binary data: more than a line's worth of bytes with NULs among them.
    static const std::string binary = std::string(2 << 20, '\0') + "\xff\xfe solid\x01\n\x80\x81";
    // Cases keep what can be read: a facet after stray lines still gives one triangle, an
    // unreadable normal line or out-of-range corner is noted while the facet stays, and an empty
    // file gives status 0 with nothing noted.
    const Case cases[] = {
        {"empty", ""sv, 0, 0, {}},
        {"facets without a solid", " facet normal 1 2 3\n vertex 1 1 1\n"sv, 1004, 0, {1, 2}},
        {"facets before the solid", "facet normal 1 0 0\nvertex 9 9 9\nsolid\nfacet normal 0 0 1\nvertex 1 2 3\n"sv, 1004,
         1, {1, 2}},
        {"vertex before any facet", "solid\n vertex 1 2 3\n facet normal 0 0 1\n"sv, 1004, 1, {2}},
        {"four corners", "solid\nfacet\nvertex 1 1 1\nvertex 1 1 1\nvertex 1 1 1\nvertex 2 2 2\n"sv, 1004, 1, {6}},
        {"garbage numbers", "solid\nfacet normal x y\nvertex 1e999 abc 2\nvertex\n"sv, 1004, 1, {2, 3, 4}},
        {"unreadable normal only", "solid\nfacet normal 0 0 1,5e\nvertex 1 2 3\n"sv, 1004, 1, {2}},
        {"out-of-range corner", "solid\nfacet normal 0 0 1\nvertex 1 2 1e400\n"sv, 1004, 1, {3}},
        {"truncated mid-facet", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 2"sv, 1004, 1, {4}},
        {"binary noise", binary, 100, 0, {}},  // no text file
    };
    for (const Case& c : cases) {
        writeText("bad.stl", c.text);
        TBodyStructure bodies;
        int status = -5, facets = 0, vertices = 0;
        // A fresh notes object per case, made before the read; the checks below expect it to hold
        // just the notes this read raised.
        const TReadNotes notes;
        TBodyRecord* body = ReadStlFile(dir.file("bad.stl"), &bodies, nullptr, nullptr, status, facets, vertices);
        EXPECT_EQ(status, c.status) << c.name;
        // What was left out is named with its file and line, never passed over in silence.
        std::vector<int> noted;
        for (const TReadNote& note : notes.Notes()) {
            EXPECT_EQ(note.File, dir.file("bad.stl")) << c.name;
            noted.push_back(note.Line);
        }
        EXPECT_EQ(noted, c.notedLines) << c.name;
        // A structure holds a body exactly when the reader returned one.
        EXPECT_EQ(bodies.Count(), body ? 1 : 0) << c.name;
        if (body)
            EXPECT_EQ(body->Triangles.Triangles.size(), c.triangles) << c.name;
    }
    int status = -5, facets = 0, vertices = 0;
    TBodyStructure bodies;
    // A missing file gives status 2 and no body; a target in a folder that does not exist gives
    // the writer status 3.
    EXPECT_EQ(ReadStlFile(dir.file("missing.stl"), &bodies, nullptr, nullptr, status, facets, vertices), nullptr);
    EXPECT_EQ(status, 2);
    auto body = MakeFixtureBody();
    EXPECT_EQ(WriteStlFile(dir.file("no/folder/x.stl"), *body, StlTriangles, nullptr), 3);
}
