#include "SideFiles.h"
#include "OutputFile.h"

#include "Bodies.h"
#include "Matrix33.h"
#include "ObjectFile.h"
#include "PointImages.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "Settings.h"
#include "SaveTransaction.h"
#include "StatusCodes.h"
#include "TextFiles.h"
#include "Utilities.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <cmath>

namespace {

bool isKey(QStringView key, const char* name)
{
    return key.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

// Splits "key=value" (key trimmed); false without "=".
bool splitKey(QStringView line, QStringView& key, QStringView& value)
{
    const qsizetype p = line.indexOf(QLatin1Char('='));
    if (p < 0)
        return false;
    key = line.left(p).trimmed();
    value = line.mid(p + 1).trimmed();
    return true;
}

// The next line that holds something (trimmed); false at the end of the file.
bool nextFilledLine(TTextFile& file, QString& line)
{
    while (file.ReadLine(line)) {
        line = line.trimmed();
        if (!line.isEmpty())
            return true;
    }
    return false;
}

// Reads n numbers of one line; false when the line lacks one of them (or, when exact, holds more).
bool readNumbers(QStringView line, double* values, int n, bool exact = false)
{
    TNumberCutter cutter(line, QLatin1Char(' '));
    for (int k = 0; k < n; ++k)
        if (!cutter.Real(values[k]))
            return false;
    return !exact || cutter.AtEnd();
}

int writeFileOpenMode(const QString& fileName, bool append)
{
    return append && WrittenFileExists(fileName) ? tmAppend : tmRewrite;
}

// A path read from a side file: a relative one is taken from the side file's folder, never from the
// process's current folder.
QString resolvedPath(const QString& path, const QString& sideFile)
{
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(sideFile).absoluteDir().filePath(p);
}

}  // namespace

// ---- Point cloud -------------------------------------------------------------------------------------

static int importPointCloud(const QString& fileName, TBodyRecord* body, int format, TevoServices* progress,
                            const Transformation3D& transformation)
{
    if (!body)
        return -1;
    if (format < 0 || format > 2)
        return Status::FieldUnreadable;
    // The transformation may be the cloud's own, which is replaced below.
    const Transformation3D trans = transformation;
    TTextFile file;
    int status = OpenTextFile(file, fileName, tmRead);
    if (status != tsOk)
        return status;
    TFileProgress bar(progress);
    const long long lines = bar.Active() ? CountTextLines(file) : 0;

    if (!body->PointCloud)
        body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    cloud.CloudPoints.clear();
    cloud.CloudCount = 0;
    cloud.PointCloudFormat = uint8_t(format);
    cloud.PointCloudTrans = trans;
    cloud.MinPoint.X = cloud.MinPoint.Y = cloud.MinPoint.Z = 1e30;
    cloud.MaxPoint.X = cloud.MaxPoint.Y = cloud.MaxPoint.Z = -1e30;
    const double s = trans.Scale;

    QString line;
    long long k = 0;
    while (file.ReadLine(line)) {
        ++k;
        bar.Step(k, lines);
        TNumberCutter cutter(line, QLatin1Char(' '));
        if (cutter.AtEnd())
            continue;
        double x = 0, y = 0, z = 0;
        int r = 0, g = 0, b = 0;
        bool ok = true;
        if (format == 1) {
            ok = cutter.Real(z);
        } else {
            ok = cutter.Real(x) && cutter.Real(y) && cutter.Real(z);
            if (ok && format == 2)
                ok = cutter.Int(r) && cutter.Int(g) && cutter.Int(b);
        }
        // One damaged line costs only that line: the sound points after it are read as well.
        if (!ok) {
            NoteNotTaken(fileName, file.LineNumber(), line, QLatin1String(NoteUnreadable) + QStringLiteral("; the line is left out"));
            status = Status::FieldUnreadable;
            continue;
        }
        PointCloudPoint p;
        p.X = (x + trans.ShiftX) * s;
        p.Y = (y + trans.ShiftY) * s;
        p.Z = (z + trans.ShiftZ) * s;
        // Mends a component above 255 spilling into the next colour: each is held to 0..255.
        p.Color = format == 2 ? ComposeColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)) : 0;
        cloud.CloudPoints.push_back(p);
        cloud.MinPoint.X = std::min(cloud.MinPoint.X, p.X);
        cloud.MinPoint.Y = std::min(cloud.MinPoint.Y, p.Y);
        cloud.MinPoint.Z = std::min(cloud.MinPoint.Z, p.Z);
        cloud.MaxPoint.X = std::max(cloud.MaxPoint.X, p.X);
        cloud.MaxPoint.Y = std::max(cloud.MaxPoint.Y, p.Y);
        cloud.MaxPoint.Z = std::max(cloud.MaxPoint.Z, p.Z);
    }
    cloud.CloudCount = int(cloud.CloudPoints.size());
    cloud.InvalidateRasterIndex();
    if (body->Points) {
        body->Points->CloudMinPoint = cloud.MinPoint;
        body->Points->CloudMaxPoint = cloud.MaxPoint;
    }
    if (status == 0)
        status = file.Status();
    file.Close();
    return status;
}

int ImportPointCloud(const QString& fileName, TBodyRecord* body, int format, TevoServices* progress,
                     const Transformation3D& transformation)
{
    return CatchAllocationFailure([&] { return importPointCloud(fileName, body, format, progress, transformation); });
}

// ---- Triangle mesh -------------------------------------------------------------------------------

namespace {

// A line of a mesh file that is no vertex: a key, a comment or a bare count.
bool isMeshKeyLine(QStringView t)
{
    int n = 0;
    return t.startsWith(QLatin1Char('#')) || t.contains(QLatin1Char('=')) || ParseIntText(t, n);
}

// One vertex line of a block, as read.
struct MeshVertexLine {
    Vector3 Vertex;
    int Line = 0;          // 0: a line the text reader passed over
    bool Read = false;     // three numbers and nothing more
    bool Repeats = false;  // the same text as the line before it
};

class MeshReader {
public:
    MeshReader(TTextFile& file, const QString& fileName, TFileProgress& bar)
        : lines_(file), fileName_(fileName), bar_(bar)
    {
    }

    // Reads the vertex lines of a block: the lines up to the next key, comment or count line, or the
    // end of the file. The block's count (< 0: none that reads) is checked against them instead of
    // deciding which lines are vertices, so that a line too many or too few costs no other triangle.
    // Every coordinate is multiplied by the scale.
    void ReadBlock(int count, int countLine, const QString& countText, double scale, TriangleData& mesh);

    TLineSource lines_;
    int Result = 0;  // 1004 once something was not taken

private:
    void note(int line, const QString& text, const QString& why)
    {
        NoteNotTaken(fileName_, line, text, why);
        Result = Status::FieldUnreadable;
    }

    QString fileName_;
    TFileProgress& bar_;
};

void MeshReader::ReadBlock(int count, int countLine, const QString& countText, double scale, TriangleData& mesh)
{
    std::vector<MeshVertexLine> vertices;
    QString previous;
    QStringList repeatedText;  // the lines that repeat the line before them, in order
    QString line;
    bool ended = false;  // by the end of the file
    for (;;) {
        if (!lines_.Next(line)) {
            ended = true;
            break;
        }
        const QString t = line.trimmed();
        // A line passed over by the text reader stood in the block: its triangle is left out.
        for (int k = 0; k < lines_.Passed(); ++k) {
            vertices.push_back(MeshVertexLine{});
            Result = Status::FieldUnreadable;
        }
        if (t.isEmpty())
            continue;
        if (isMeshKeyLine(t)) {
            lines_.PutBack();
            break;
        }
        MeshVertexLine v;
        v.Line = lines_.Number();
        double xyz[3];
        v.Read = readNumbers(t, xyz, 3, true);
        if (v.Read)
            v.Vertex = Vector3{xyz[0] * scale, xyz[1] * scale, xyz[2] * scale};
        v.Repeats = !vertices.empty() && vertices.back().Line > 0 && t == previous;
        if (v.Repeats)
            repeatedText.push_back(t);
        if (!v.Read)
            note(v.Line, t,
                 QStringLiteral("a vertex does not read; triangle ") + QString::number(vertices.size() / 3 + 1) +
                     QStringLiteral(" is left out"));
        previous = t;
        vertices.push_back(v);
        if (vertices.size() % 1500 == 0 && count > 0)
            bar_.Step((long long)vertices.size() / 3, count);
    }

    // Mends a count too small dropping triangles, or one too large taking the next block's lines: the
    // lines up to the next key decide, and a count they disagree with is named.
    // A doubled line moved every later triangle by one line: when the lines too many are exactly the
    // lines that repeat the line before them, those are left out.
    if (count >= 0 && vertices.size() > size_t(count) * 3) {
        const size_t surplus = vertices.size() - size_t(count) * 3;
        const size_t repeated = size_t(std::count_if(vertices.begin(), vertices.end(),
                                                     [](const MeshVertexLine& v) { return v.Repeats; }));
        if (repeated == surplus) {
            std::vector<MeshVertexLine> kept;
            kept.reserve(vertices.size() - surplus);
            qsizetype r = 0;
            for (const MeshVertexLine& v : vertices) {
                if (v.Repeats)
                    note(v.Line, repeatedText.value(r++),
                         QStringLiteral("the vertex line repeats the line before it and the block holds a line too "
                                        "many; it is left out"));
                else
                    kept.push_back(v);
            }
            vertices = std::move(kept);
        }
    }

    const size_t triangles = vertices.size() / 3;
    if (count < 0) {
        const QString read = QStringLiteral("the ") + QString::number(triangles) +
                             QStringLiteral(" triangles that follow are read");
        if (countLine > 0)
            note(countLine, countText, QStringLiteral("the count of triangles does not read or lies below 0; ") + read);
        else
            note(0, QString(), QStringLiteral("a block has no count of triangles; ") + read);
    } else if (ended && vertices.size() < size_t(count) * 3) {
        note(countLine, countText,
             QStringLiteral("the file ends after line ") + QString::number(lines_.Number()) + QStringLiteral(" with ") +
                 QString::number(triangles) + QStringLiteral(" of ") + QString::number(count) +
                 QStringLiteral(" triangles; those are kept"));
    } else if (vertices.size() != size_t(count) * 3) {
        const QString where = ended ? QStringLiteral("the file ends after line ") + QString::number(lines_.Number())
                                    : QStringLiteral("the block ends after line ") + QString::number(lines_.Number() - 1);
        note(countLine, countText,
             where + QStringLiteral(" with ") + QString::number(vertices.size()) + QStringLiteral(" vertex lines for ") +
                 QString::number(count) + QStringLiteral(" triangles; the ") + QString::number(triangles) +
                 QStringLiteral(" complete triangles are read"));
    }
    if (vertices.size() % 3 != 0 && !(ended && count >= 0 && vertices.size() < size_t(count) * 3))
        note(vertices[triangles * 3].Line, QString(),
             QString::number(vertices.size() % 3) + QStringLiteral(" vertex line(s) from here on complete no triangle; "
                                                                  "they are left out"));

    mesh.Triangles.clear();
    mesh.Triangles.reserve(triangles);
    mesh.MinPoint.X = mesh.MinPoint.Y = mesh.MinPoint.Z = 1e30;
    mesh.MaxPoint.X = mesh.MaxPoint.Y = mesh.MaxPoint.Z = -1e30;
    for (size_t k = 0; k < triangles; ++k) {
        TriangleRecord triangle;
        bool read = true;
        for (size_t c = 0; c < 3; ++c) {
            const MeshVertexLine& v = vertices[3 * k + c];
            // The triangle is left out (its line was named); the triangles after it are read.
            read = read && v.Read;
            triangle.Vertices[c] = v.Vertex;
        }
        if (!read)
            continue;
        for (const Vector3& v : triangle.Vertices) {
            mesh.MinPoint.X = std::min(mesh.MinPoint.X, v.X);
            mesh.MinPoint.Y = std::min(mesh.MinPoint.Y, v.Y);
            mesh.MinPoint.Z = std::min(mesh.MinPoint.Z, v.Z);
            mesh.MaxPoint.X = std::max(mesh.MaxPoint.X, v.X);
            mesh.MaxPoint.Y = std::max(mesh.MaxPoint.Y, v.Y);
            mesh.MaxPoint.Z = std::max(mesh.MaxPoint.Z, v.Z);
        }
        mesh.Triangles.push_back(triangle);
    }
    mesh.TriangleCount = int(mesh.Triangles.size());
    UpdateTriangleNormals(mesh);
}

}  // namespace

static int importTriangleMesh(const QString& fileName, bool unitFlag, bool anyName, TBodyRecord* body, int& status,
                              TevoServices* progress, int nthOfName)
{
    status = Status::Cancelled;
    if (!body)
        return 0;
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return 0;
    double scale = 1.0;
    if (unitFlag)
        LengthUnitFactor(LayoutSettings.ImportOptions.ImportUnit, scale);
    TFileProgress bar(progress);
    MeshReader reader(file, fileName, bar);
    TLineSource& lines = reader.lines_;
    bool accepted = false;
    int lastBlock = 0;
    int ofName = 0;  // the blocks of the body's name met so far
    QString line;
    while (file.Status() == tsOk && lines.Next(line)) {
        const QStringView t = QStringView(line).trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        int count = 0;
        bool isCount = false;
        QStringView key, value;
        if (ParseIntText(t, count)) {
            // A bare number counts the triangles that follow, for the given body.
            isCount = true;
            accepted = true;
        } else if (splitKey(t, key, value)) {
            if (isKey(key, "Bodyname")) {
                const bool named = value.compare(body->Body, Qt::CaseInsensitive) == 0;
                ofName += named ? 1 : 0;
                // Mends a body taking the mesh of another body of its name: each takes its own block.
                accepted = anyName || (named && (nthOfName <= 0 || ofName == nthOfName));
                if (accepted) {
                    body->Triangles.Triangles.clear();
                    body->Triangles.TriangleCount = 0;
                }
            } else if (isKey(key, "Scale")) {
                // It replaces the unit's factor: the file says what its numbers are, and the program's own
                // "Scale=1" files read back as they were written.
                double v = 0;
                const bool read = ParseRealText(value, v);
                if (read && v != 0.0) {
                    scale = v;
                } else {
                    // A scale of 0 would put every vertex at the origin.
                    NoteNotTaken(fileName, lines.Number(), line,
                                 read ? QStringLiteral("the scale is 0; the line is left out")
                                      : QLatin1String(NoteUnreadable));
                    reader.Result = Status::FieldUnreadable;
                }
            } else if (isKey(key, "Count")) {
                isCount = true;
                // A count that does not read, or lies below 0, is left to the lines that follow.
                if (!ParseIntText(value, count) || count < 0)
                    count = -1;
            } else {
                NoteNotTaken(fileName, lines.Number(), line, QStringLiteral("the key is not known; the line is left out"));
                reader.Result = Status::FieldUnreadable;
            }
        } else {
            double xyz[3];
            if (accepted && readNumbers(t, xyz, 3, true)) {
                // Vertices of the accepted block without a count line before them.
                lines.PutBack();
                reader.ReadBlock(-1, 0, QString(), scale, body->Triangles);
                lastBlock = body->Triangles.TriangleCount;
                accepted = false;
                continue;
            } else if (!readNumbers(t, xyz, 3, true)) {
                NoteNotTaken(fileName, lines.Number(), line, QStringLiteral("not a line of a mesh file; it is left out"));
                reader.Result = Status::FieldUnreadable;
            }
        }
        if (!isCount || !accepted)
            continue;
        const int countLine = lines.Number();
        const QString countText = t.toString();
        reader.ReadBlock(count, countLine, countText, scale, body->Triangles);
        lastBlock = body->Triangles.TriangleCount;
        // A further block needs its own "Bodyname=".
        accepted = false;
    }
    const int readStatus = file.Status();
    file.Close();
    status = readStatus != tsOk ? readStatus : reader.Result;
    return lastBlock;
}

int ImportTriangleMesh(const QString& fileName, bool unitFlag, bool anyName, TBodyRecord* body, int& status,
                       TevoServices* progress, int nthOfName)
{
    int result = 0;
    status = CatchAllocationFailure([&] {
        result = importTriangleMesh(fileName, unitFlag, anyName, body, status, progress, nthOfName);
        return status;
    });
    return result;
}

int ExportTriangleMesh(const QString& fileName, const TBodyRecord* body, bool append, TevoServices* progress)
{
    if (!body || body->Triangles.Triangles.empty())
        return -1;
    TTextFile file;
    int status = OpenTextFile(file, fileName, writeFileOpenMode(fileName, append));
    if (status != tsOk)
        return status;
    TFileProgress bar(progress);
    {
        TNumberLineWriter out(file);
        const TriangleList& triangles = body->Triangles.Triangles;
        out.Line(u"#");
        out.Line(QStringLiteral("Bodyname=") + body->Body);
        out.Line(u"Scale=1");
        out.Ascii("Count=");
        out.Int(int(triangles.size()));
        out.EndLine();
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (i % 1000 == 0)
                bar.Step((long long)i, (long long)triangles.size());
            for (const Vector3& v : triangles[i].Vertices) {
                for (double c : {v.X, v.Y, v.Z}) {
                    out.EForm(c);
                    out.Ascii("  ");
                }
                out.EndLine();
            }
        }
    }
    return file.Close();
}

// ---- Point images --------------------------------------------------------------------------------

static int importPointImages(const QString& fileName, TBodyRecord* body, int nthOfName)
{
    if (!body)
        return -1;
    TTextFile file;
    int status = OpenTextFile(file, fileName, tmRead);
    if (status != tsOk)
        return status;
    if (!body->PointImages)
        body->PointImages = std::make_unique<TPointImageList>();
    TPointImageList& list = *body->PointImages;
    list.FileName = fileName;
    bool accepted = false;
    int lastBlock = 0;
    int ofName = 0;  // the blocks of the body's name met so far
    TLineSource lines(file);
    auto leftOut = [&](const QString& text, const QString& why) { NoteNotTaken(fileName, lines.Number(), text, why); };
    // A key or comment line; an entry's chip path may hold "=", but then a blank stands before it.
    auto isKeyLine = [](QStringView t) {
        const qsizetype p = t.indexOf(QLatin1Char('='));
        return t.startsWith(QLatin1Char('#')) || (p >= 0 && !t.left(p).contains(QLatin1Char(' ')));
    };
    QString line;
    while (lines.Next(line)) {
        const QStringView t = QStringView(line).trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        QStringView key, value;
        if (!isKeyLine(t) || !splitKey(t, key, value)) {
            leftOut(line, QStringLiteral("not a line of a point-image file; it is left out"));
            continue;
        }
        if (isKey(key, "Bodyname")) {
            const bool named = value.compare(body->Body, Qt::CaseInsensitive) == 0;
            ofName += named ? 1 : 0;
            // Mends a body taking the chips of another body of its name: each takes its own block.
            accepted = named && (nthOfName <= 0 || ofName == nthOfName);
            continue;
        }
        if (!isKey(key, "Count")) {
            leftOut(line, QStringLiteral("the key is not known; the line is left out"));
            continue;
        }
        int count = 0;
        const bool counted = ParseIntText(value, count) && count >= 0;
        const int countLine = lines.Number();
        const QString countText = line;
        // Mends a count too large taking the next body's lines as entries (and one damaged costing the
        // block): the entries are the lines up to the next key or comment line, and a count they
        // disagree with is named.
        int read = 0;
        QString entry;
        while (lines.Next(entry)) {
            const QStringView e = QStringView(entry).trimmed();
            if (e.isEmpty())
                continue;
            if (isKeyLine(e)) {
                lines.PutBack();
                break;
            }
            ++read;
            if (!accepted)
                continue;  // an entry of another body
            TNumberCutter cutter(entry, QLatin1Char(' '));
            int number = 0;
            if (!cutter.Int(number) || number <= 0) {
                leftOut(entry, QLatin1String(NoteUnreadable) + QStringLiteral("; the entry is left out"));
                continue;
            }
            const QString chipFile = resolvedPath(cutter.Rest().toString(), fileName);
            // Mends a reopen keeping only the last chip of a point: an object holds one per point and image.
            if (auto chip = LoadPointImage(list, number, chipFile)) {
                AddPointImage(list, number, std::move(chip), false);
                NoteFileRead(chipFile);  // read whole: a save may write the chip anew over it
            } else {
                leftOut(entry, QStringLiteral("the chip file does not exist or does not read; the entry is left out"));
            }
        }
        if (!accepted)
            continue;
        if (!counted)
            NoteNotTaken(fileName, countLine, countText,
                         QLatin1String(NoteRefused) + QStringLiteral("; the ") + QString::number(read) +
                             QStringLiteral(" entries that follow are read"));
        else if (read != count)
            NoteNotTaken(fileName, countLine, countText,
                         QStringLiteral("the block holds ") + QString::number(read) + QStringLiteral(" of ") +
                             QString::number(count) + QStringLiteral(" entries; those are read"));
        lastBlock = read;
        accepted = false;
    }
    // A file that stops reading part way (binary data) is named, so that a save keeps it as it is.
    if (file.Status() != tsOk) {
        list.FileNotRead = true;
        NoteFileNotRead(fileName, file.Status());
    }
    file.Close();
    return lastBlock;
}

int ImportPointImages(const QString& fileName, TBodyRecord* body, int nthOfName)
{
    return CatchAllocationFailure([&] { return importPointImages(fileName, body, nthOfName); });
}

// Whether the file's picture has the chip's pixels (a chip read from it has).
static bool chipFileHolds(const QString& file, const TmcmImage& chip)
{
    if (!QFileInfo::exists(file))
        return false;
    TmcmImage there;
    if (there.LoadFromFile(file) != 0 || there.IsEmpty() || there.Width() != chip.Width() ||
        there.Height() != chip.Height() || there.ImageFormat() != chip.ImageFormat())
        return false;
    const auto rowBytes = static_cast<std::size_t>(chip.Width()) * static_cast<std::size_t>(chip.BytesPerPixel());
    for (int y = 0; y < chip.Height(); ++y)
        if (std::memcmp(there.ScanLine(y), chip.ScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

int ExportPointImages(const QString& fileName, const TBodyRecord* body, bool append, bool relativeChips, int nthOfName)
{
    if (!body || !body->PointImages)
        return -1;
    const TPointImageList& list = *body->PointImages;
    // The autosave's list keeps its chips in a folder of its own: it writes no file of the project.
    const bool backup = QFileInfo(fileName).fileName().startsWith(QLatin1String("$Backup_"));
    const QString folder =
        QFileInfo(fileName).absoluteDir().filePath(backup ? QStringLiteral("$Backup_PointImages") : QStringLiteral("PointImages"));
    if (TSaveTransaction* save = ActiveSaveTransaction()) {
        if (const int st = save->MakeFolder(folder))
            return st;
    } else if (const int st = MakeOutputFolder(folder)) {
        return st;
    }
    // Mends a "Count=" above the chips written, which made the reader take the next body's block for chips.
    QStringList lines;
    int chipStatus = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TmcmImage* chip = list.Object(i);
        if (!chip || chip->IsEmpty())
            continue;
        const QString key = list.Key(i);
        // Mends a second body of a name listing the first one's chips, whose files its own would have.
        const QString nth = nthOfName > 1 ? QStringLiteral(" N=%1").arg(nthOfName) : QString();
        const QString chipFile = QDir(folder).filePath(QStringLiteral("O=") + SafeFileNamePart(body->Body) + nth +
                                                       QStringLiteral(" P=") + SafeFileNamePart(key) +
                                                       QStringLiteral(" I=") + QString::number(i) +
                                                       QStringLiteral(".jpg"));
        // Mends a list naming an older chip's picture: the names go by index, so a file is written anew
        // unless it already holds this picture (a JPEG written again loses a little each time).
        if (!chipFileHolds(chipFile, *chip)) {
            if (const int st = SavePointImage(list, body->Body, key, QString::number(i), chip, chipFile); st != 0) {
                if (chipStatus == 0)
                    chipStatus = st;
                continue;
            }
        }
        lines << key + QLatin1Char(' ') +
                     (relativeChips ? QFileInfo(fileName).absoluteDir().relativeFilePath(chipFile) : chipFile);
    }
    TTextFile file;
    int status = OpenTextFile(file, fileName, writeFileOpenMode(fileName, append));
    if (status != tsOk)
        return status;
    file.WriteLine(QStringLiteral("#"));
    file.WriteLine(QStringLiteral("Bodyname=") + body->Body);
    file.WriteLine(QStringLiteral("Count=") + QString::number(lines.size()));
    for (const QString& l : lines)
        file.WriteLine(l);
    status = file.Close();
    return status != 0 ? status : chipStatus;
}

// ---- Covariances ---------------------------------------------------------------------------------

namespace {

// The kind of a covariance file from what follows its first point line: one number is sigma 0,
// three a matrix row, anything else the next point.
int detectCovarianceKind(TTextFile& file)
{
    QString first, second;
    int kind = cfPointsOnly;
    if (nextFilledLine(file, first) && nextFilledLine(file, second)) {
        TNumberCutter cutter(second, QLatin1Char(' '));
        int numbers = 0;
        double v = 0;
        while (!cutter.AtEnd() && cutter.Real(v))
            ++numbers;
        if (cutter.AtEnd() && numbers == 1)
            kind = cfCovariancesSigma0;
        else if (cutter.AtEnd() && numbers == 3)
            kind = cfCovariances;
    }
    file.Reset();
    return kind;
}

}  // namespace

static int importPointCovariances(const QString& fileName, TBodyRecord* body, int kind)
{
    if (!body)
        return -1;
    TTextFile file;
    bool opened = false;
    int status = 0;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return -1;
    if (kind < cfPointsOnly || kind > cfCovariancesSigma0)
        kind = detectCovarianceKind(file);
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    TCoordinateListXYZ& points = *body->Points;
    int count = 0;
    TLineSource lines(file);
    auto nextFilled = [&](QString& line) {
        while (lines.Next(line)) {
            line = line.trimmed();
            if (!line.isEmpty())
                return true;
        }
        return false;
    };
    auto readPointLine = [](const QString& line, int& number, double& x, double& y, double& z) {
        TNumberCutter cutter(line, QLatin1Char(' '));
        return cutter.Int(number) && cutter.Real(x) && cutter.Real(y) && cutter.Real(z);
    };
    // Mends losing every point after a damaged record in silence: the record is named and left out,
    // and reading goes on with the next point line.
    bool skipping = false;  // the lines of a record already named
    QString line;
    while (nextFilled(line)) {
        int number = 0;
        double x = 0, y = 0, z = 0;
        if (!readPointLine(line, number, x, y, z)) {
            if (!skipping)
                NoteNotTaken(fileName, lines.Number(), line,
                             QStringLiteral("not a point line of the covariance file; the lines up to the next point "
                                            "line are left out"));
            skipping = true;
            continue;
        }
        skipping = false;
        const int recordLine = lines.Number();
        const QString recordText = line;
        Matrix3x3 covariance;
        bool ok = true;
        if (kind != cfPointsOnly) {
            double sigma0 = 1.0;
            int n = 0;
            double a = 0, b = 0, c = 0;
            // A point line in place of a row ends the broken record and is read as the next point.
            auto nextRow = [&](double* values, int columns) {
                if (!nextFilled(line))
                    return false;
                if (readNumbers(line, values, columns, true))
                    return true;
                if (readPointLine(line, n, a, b, c))
                    lines.PutBack();
                else
                    skipping = true;
                return false;
            };
            if (kind == cfCovariancesSigma0)
                ok = nextRow(&sigma0, 1);
            // Rows of exactly three numbers: a point line in their place shows a broken record.
            for (int row = 0; row < 3 && ok; ++row)
                ok = nextRow(&covariance.e[3 * row], 3);
            if (ok && kind == cfCovariancesSigma0)
                Matrix33Scale(covariance, covariance, sigma0 * sigma0);
            // A variance below zero is no covariance matrix.
            ok = ok && covariance(1, 1) >= 0 && covariance(2, 2) >= 0 && covariance(3, 3) >= 0;
        }
        if (!ok) {
            NoteNotTaken(fileName, recordLine, recordText,
                         QStringLiteral("the point's covariance record does not read; the point is left out"));
            continue;
        }
        ObjectPointRecord point;
        const int index = FindPointXYZ(points, number, point);
        point.Covariance = covariance;
        point.SX = std::sqrt(covariance(1, 1));
        point.SY = std::sqrt(covariance(2, 2));
        point.SZ = std::sqrt(covariance(3, 3));
        if (index >= 0) {
            points.Points[size_t(index)] = point;
        } else {
            point.PointNumber = number;
            point.X = x;
            point.Y = y;
            point.Z = z;
            AddPointXYZ(points, point);
        }
        ++count;
    }
    // Mends a file that stops reading part way (binary data) handing back its first points as the whole.
    if (file.Status() != tsOk)
        NoteFileNotRead(fileName, file.Status());
    file.Close();
    return count;
}

int ImportPointCovariances(const QString& fileName, TBodyRecord* body, int kind)
{
    return CatchAllocationFailure([&] { return importPointCovariances(fileName, body, kind); });
}
