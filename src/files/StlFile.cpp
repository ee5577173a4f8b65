/*
 * Reads and writes ASCII STL text for a body's triangle mesh. readStlFile makes two passes over
 * the file. The first counts the "facet" lines so the triangle list can be sized once. The second
 * fills that list facet by facet: "solid" lines name the target body, which is created in the
 * structure when none is given, and "vertex" lines set a facet's corners in order. A line that
 * cannot be taken is named through NoteNotTaken and the rest of the file is still read, so a body
 * can come back together with a FieldUnreadable status. ReadStlFile wraps the reader for
 * allocation failures, and WriteStlFile writes the body's polygons and triangles as facets.
 */
#include "StlFile.h"

#include "Bodies.h"
#include "Geometry.h"
#include "ObjectFile.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TextFiles.h"
#include "Units.h"

#include <algorithm>
#include <limits>

namespace {

// Words of an STL line, split at blanks and tabs.
class Words {
public:
    explicit Words(QStringView line) : rest_(line) {}
    // Skips separators, takes the run of non-separators after them and keeps the rest of the line.
    // Any character at or below code 32 separates words, not only blanks and tabs. At the end of
    // the line it returns an empty view, which matches no key.
    QStringView Next()
    {
        qsizetype i = 0;
        while (i < rest_.size() && rest_[i].unicode() <= 32)
            ++i;
        qsizetype j = i;
        while (j < rest_.size() && rest_[j].unicode() > 32)
            ++j;
        const QStringView word = rest_.mid(i, j - i);
        rest_ = rest_.mid(j);
        return word;
    }
    // The next word as a number; a word that is no number leaves the value unchanged.
    // False, with the value kept, for a missing or unreadable number.
    bool Number(double& value)
    {
        double v = 0;
        if (!ParseRealText(Next(), v))
            return false;
        value = v;
        return true;
    }
    // The bitwise & reads all three words even when one fails, so each readable coordinate is
    // stored and a bad X does not leave Y and Z unread. The result is true only when all three
    // read.
    bool Numbers(Vector3& v) { return Number(v.X) & Number(v.Y) & Number(v.Z); }

private:
    QStringView rest_;
};

// Keys compare without case, so "FACET", "facet" and "Facet" are the same key.
bool isWord(QStringView word, const char* name)
{
    return word.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

static TBodyRecord* readStlFile(const QString& fileName, TBodyStructure* structure, TBodyRecord* body,
                                TevoServices* progress, int& status, int& facetCount, int& vertexCount)
{
    facetCount = 0;
    vertexCount = 0;
    TTextFile file;
    // -1 without opening the file when there is neither a body to fill nor a structure to add one
    // to.
    status = body || structure ? OpenTextFile(file, fileName, tmRead) : -1;
    if (status != tsOk)
        return nullptr;
    TFileProgress bar(progress);

    // First pass: the facets of the whole file size the triangle list.
    long long facetsInFile = 0;
    QString line;
    while (file.ReadLine(line)) {
        Words words(line);
        if (isWord(words.Next(), "FACET"))
            ++facetsInFile;
    }
    // A read error or a facet count beyond int ends the read here, before any body or structure is
    // changed.
    if (file.Status() != 0 || facetsInFile > std::numeric_limits<int>::max()) {
        status = file.Status() != 0 ? file.Status() : Status::FieldUnreadable;  // beyond what a mesh counts
        file.Close();
        return nullptr;
    }
    file.Reset();

    TBodyRecord* target = body;
    bool sized = false;  // a "solid" line has prepared the target's mesh
    // facet is the index of the current facet among all facets of the file. It starts at -1 so the
    // first facet line makes it 0. corner is the next vertex slot of that facet.
    long long facet = -1;
    int corner = 0;
    int result = 0;
    long long facetsLeftOut = 0;  // facets before the first "solid" line: their places stay empty
    // What is not taken keeps its value and is named; the rest of the file is read.
    auto refuse = [&](const QString& why) {
        result = Status::FieldUnreadable;
        NoteNotTaken(fileName, file.LineNumber(), line, why);
    };
    while (file.ReadLine(line)) {
        Words words(line);
        const QStringView first = words.Next();
        if (isWord(first, "SOLID")) {
            // Each "solid" line takes a new number from the global counter. With several solids in
            // one file, the target is renamed each time and keeps the last name, while the facets
            // of all solids go into the one mesh sized at the first.
            ++NewObjectCounter;
            const QString name = QStringLiteral("STL_") + QString::number(NewObjectCounter);
            if (!target) {
                auto created = std::make_unique<TBodyRecord>();
                TBodyRecord* raw = created.get();
                // structure is not null here: with no body given, the check before opening already
                // required one.
                if (structure->AddBody(created, name, true) < 0) {
                    // A list that only refers to bodies cannot take a new one.
                    file.Close();
                    status = -1;
                    return nullptr;
                }
                target = raw;
            }
            if (structure) {
                const int index = structure->IndexOfObject(target);
                if (index >= 0)
                    structure->RenameBody(index, name);
                else
                    target->Body = name;
            } else {
                target->Body = name;
            }
            // Each "solid" line drops the body's earlier points and leaves an empty point list.
            target->Points = std::make_unique<TCoordinateListXYZ>(target);
            // The layout's mesh style, shown, whatever style the body had.
            GraphStyle& style = target->Triangles.MeshStyle;
            InitGraphStyle(style);
            style.Line = LayoutSettings.TriangulationLine;
            style.Show = 1;
            style.Line.Show = 1;
            if (!sized) {
                TriangleData& mesh = target->Triangles;
                // Every facet of the file gets a place, including facets before this line.
                // MinPoint and MaxPoint start inverted so the first vertex sets both.
                mesh.Triangles.assign(size_t(facetsInFile), TriangleRecord{});
                mesh.TriangleCount = int(mesh.Triangles.size());
                mesh.MinPoint.X = mesh.MinPoint.Y = mesh.MinPoint.Z = 1e30;
                mesh.MaxPoint.X = mesh.MaxPoint.Y = mesh.MaxPoint.Z = -1e30;
                sized = true;
            }
        } else if (isWord(first, "FACET")) {
            ++facet;
            corner = 0;
            bar.Step(facet + 1, facetsInFile);
            // Facets before the first "solid" still advance facet, so the filled facets keep their
            // file positions. Example: 2 facets, then "solid", then 3 facets give a list of 5 with
            // places 0 and 1 empty.
            if (!sized || facet >= (long long)target->Triangles.Triangles.size()) {
                ++facetsLeftOut;
                refuse(QStringLiteral("a facet before any \"solid\" line is left out"));
                continue;
            }
            ++facetCount;
            // A facet line without the word normal keeps the value-initialised normal of its
            // record.
            if (isWord(words.Next(), "NORMAL")) {
                if (!words.Numbers(target->Triangles.Triangles[size_t(facet)].Normal))
                    refuse(QLatin1String(NoteUnreadable) + QStringLiteral("; the normal keeps the values read"));
            }
        } else if (isWord(first, "VERTEX")) {
            // Only the first three vertex lines of a facet are taken as corners. A polygon facet
            // written with more points loses the rest when read back.
            if (!sized || facet < 0 || facet >= (long long)target->Triangles.Triangles.size() || corner >= 3) {
                refuse(corner >= 3 ? QStringLiteral("a fourth corner of a facet is left out")
                                   : QStringLiteral("a vertex outside a facet is left out"));
                continue;
            }
            // vertexCount also counts corners whose numbers did not all read.
            ++vertexCount;
            TriangleData& mesh = target->Triangles;
            Vector3& v = mesh.Triangles[size_t(facet)].Vertices[size_t(corner++)];
            if (!words.Numbers(v))  // never a corner made up from a number that is not there
                refuse(QLatin1String(NoteUnreadable) + QStringLiteral("; the corner keeps the values read"));
            WidenExtent(mesh.MinPoint, mesh.MaxPoint, v.X, v.Y, v.Z);
        }
    }
    const int readStatus = file.Status();
    file.Close();
    // The facets left out all come before the first "solid", so their empty places are the first
    // facetsLeftOut entries of the list. In the example above, erasing 2 leaves the 3 filled
    // triangles.
    if (sized && facetsLeftOut > 0) {
        // Mends empty places of facets left out, which the mesh would keep as triangles at the origin.
        TriangleData& mesh = target->Triangles;
        mesh.Triangles.erase(mesh.Triangles.begin(), mesh.Triangles.begin() + std::min<long long>(
                                                                                 facetsLeftOut, mesh.Triangles.size()));
        mesh.TriangleCount = int(mesh.Triangles.size());
    }
    // A read error outranks FieldUnreadable. The target is returned either way, so the caller gets
    // the body with what was taken; with no "solid" line and no body given, the target is nullptr.
    status = readStatus != 0 ? readStatus : result;
    return target;
}

TBodyRecord* ReadStlFile(const QString& fileName, TBodyStructure* structure, TBodyRecord* body, TevoServices* progress,
                         int& status, int& facetCount, int& vertexCount)
{
    // result starts as body, so body is returned if the lambda does not finish. status takes what
    // CatchAllocationFailure returns, which is the reader's status when the lambda does finish.
    TBodyRecord* result = body;
    status = CatchAllocationFailure([&] {
        result = readStlFile(fileName, structure, body, progress, status, facetCount, vertexCount);
        return status;
    });
    return result;
}

int WriteStlFile(const QString& fileName, const TBodyRecord& body, int exportSet, TevoServices* progress)
{
    TTextFile file;
    int status = OpenTextFile(file, fileName, tmRewrite);
    if (status != tsOk)
        return status;
    TFileProgress bar(progress);
    {
        TNumberLineWriter out(file);
        auto triple = [&](double x, double y, double z) {
            out.FForm(x, 10);
            out.Char(' ');
            out.FForm(y, 10);
            out.Char(' ');
            out.FForm(z, 10);
            out.EndLine();
        };
        out.Line(u"solid ascii");
        // The "Unit" line is no STL key; readStlFile passes it by, as it does any line whose first
        // word is none of its keys.
        if (LayoutSettings.ExportOptions.TransformUnits)
            out.Line(QStringLiteral("Unit ") + UnitName(LengthFamily, LayoutSettings.MetricUnitsObject));
        if ((exportSet & StlPolygons) && body.Polygons) {
            const int count = body.Polygons->Count();
            for (int k = 0; k < count; ++k) {
                bar.Step(k, count);
                const TPolygonRecord* polygon = body.Polygons->Object(k);
                if (!polygon)
                    continue;
                // The reference point's coordinates stand for the facet's normal.
                out.Ascii(" facet normal ");
                triple(polygon->ReferencePoint.X, polygon->ReferencePoint.Y, polygon->ReferencePoint.Z);
                out.Line(u"  outer loop");
                // Both PointCount and the stored numbers bound the loop. A number with no point in
                // the body is left out, so a polygon facet may list fewer or more than three
                // vertices.
                const int n = std::min<int>(polygon->PointCount, int(polygon->PointNumbers.size()));
                for (int i = 0; i < n; ++i) {
                    ObjectPointRecord p;
                    if (!body.Points || FindPointXYZ(*body.Points, polygon->PointNumbers[size_t(i)], p) < 0)
                        continue;
                    out.Ascii("   vertex ");
                    triple(p.X, p.Y, p.Z);
                }
                out.Line(u"  endloop");
                out.Line(u" endfacet");
            }
        }
        if (exportSet & StlTriangles) {
            const TriangleList& triangles = body.Triangles.Triangles;
            const size_t count = triangles.size();
            for (size_t i = 0; i < count; ++i) {
                bar.Step((long long)i, (long long)count);
                const TriangleRecord& t = triangles[i];
                out.Ascii(" facet normal ");
                triple(t.Normal.X, t.Normal.Y, t.Normal.Z);
                out.Line(u"  outer loop");
                // Triangles are written in list order with their three corners, the layout
                // readStlFile fills.
                for (const Vector3& v : t.Vertices) {
                    out.Ascii("   vertex ");
                    triple(v.X, v.Y, v.Z);
                }
                out.Line(u"  endloop");
                out.Line(u" endfacet");
            }
        }
        out.Line(u"endsolid");
    }
    return file.Close();
}
