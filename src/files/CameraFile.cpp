#include "CameraFile.h"

#include "InteriorOrientation.h"
#include "NameTables.h"
#include "ObjectFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

const QChar eq = QLatin1Char('=');

// Mends a line break in a value splitting its line: the camera read back renamed or with an unknown key.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// True when the line is the key's line; value is then the text behind "=", trimmed.
bool isKey(const QString& line, const char* key, QString& value)
{
    QString rest = line;
    return ReadKeyString(eq, rest, QLatin1String(key), value);
}

// The real fields in the order they are written.
struct RealKey {
    const char* key;
    double InteriorOrientation::*field;
};
constexpr std::array<RealKey, 19> realKeys = {{
    {"Ck", &InteriorOrientation::Ck}, {"Xh", &InteriorOrientation::Xh}, {"Yh", &InteriorOrientation::Yh},
    {"R0", &InteriorOrientation::R0}, {"K0", &InteriorOrientation::K0}, {"A1", &InteriorOrientation::A1},
    {"A2", &InteriorOrientation::A2}, {"A3", &InteriorOrientation::A3}, {"A4", &InteriorOrientation::A4},
    {"A5", &InteriorOrientation::A5}, {"A6", &InteriorOrientation::A6}, {"A7", &InteriorOrientation::A7},
    {"B1", &InteriorOrientation::B1}, {"B2", &InteriorOrientation::B2}, {"C1", &InteriorOrientation::C1},
    {"C2", &InteriorOrientation::C2}, {"C3", &InteriorOrientation::C3}, {"Pr", &InteriorOrientation::Pr},
    {"Ps", &InteriorOrientation::Ps},
}};

// The keys of the camera file, in capitals.
bool isCameraFileKey(const QString& upperKey)
{
    static const QSet<QString> keys = [] {
        QSet<QString> k;
        for (const RealKey& key : realKeys)
            k.insert(QString::fromLatin1(key.key).toUpper());
        for (const char* key : {"CAMERA", "FORMAT", "FIDUCIALS", "TYPE", "PX", "PY", "SX", "SY", "TEXT", "TRANS",
                                "PICTURE", "MODEL", "FOCAL", "LENSMAP"})
            k.insert(QLatin1String(key));
        return k;
    }();
    return keys.contains(upperKey);
}

// A real of the file (ReadKeyFloat). A value that does not parse keeps the field.
bool readReal(const QString& value, double& v)
{
    QString line = QStringLiteral("v=") + value;
    return ReadKeyFloat(eq, line, QStringLiteral("v"), v);
}

bool isMarkLine(const QString& line, ImagePointRecord& mark)
{
    if (line.contains(eq))
        return false;  // a key line: the marks have ended
    // Mends a cut or damaged mark line being taken with the next column's value or a zero for a coordinate.
    return ParseMarkLine(line, mark);
}

// Four reals of the format window from the lines behind "Format="; false (the line that is no number
// put back) when they are not there.
bool readFormatWindow(TLineSource& lines, std::array<double, 4>& values)
{
    int n = 0;
    QString line;
    while (n < 4 && lines.Next(line)) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int taken = 0;
        for (const QString& part : parts) {
            if (n == 4)
                break;
            if (!TextToFloat(part, values[size_t(n)])) {
                if (taken == 0)
                    lines.PutBack();
                return false;
            }
            ++n;
            ++taken;
        }
    }
    return n == 4;
}

// Reads the marks behind "Fiducials=": the mark lines up to the next line that is none, so that a
// count without marks leaves the following keys alone. A mark line whose numbers do not read is
// taken off and left out (refused gets its line). Returns the mark lines, taken or not.
int readMarks(TLineSource& lines, XYcoordinates& marks, const std::function<void(const QString&)>& refused)
{
    QString line;
    int read = 0;
    while (lines.Next(line)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        ImagePointRecord mark;
        if (!isMarkLine(trimmed, mark)) {
            if (trimmed.contains(eq) || !IsNumberLike(trimmed.section(QLatin1Char(' '), 0, 0))) {
                lines.PutBack();
                return read;
            }
            refused(line);
            ++read;
            continue;
        }
        marks.push_back(mark);
        ++read;
    }
    return read;
}

// An integer of the file within min..max; otherwise false with why naming the reason.
bool rangedInt(const QString& text, int min, int max, int& value, const char*& why)
{
    int v = 0;
    if (!TextToInt(text, v)) {
        why = NoteUnreadable;
        return false;
    }
    if (v < min || v > max) {
        why = NoteOutOfRange;
        return false;
    }
    value = v;
    return true;
}

// The record is put into ProjectCameras: moved when the slot owns it or the list holds it, else copied.
void addReadCamera(TCameraSlot& slot)
{
    TCameraRecord* camera = slot.Camera;
    if (slot.Owned.get() == camera) {
        DeliverCamera(std::move(slot.Owned), true, slot);
        return;
    }
    const int listed = ProjectCameras.IndexOfObject(camera);
    if (listed >= 0) {
        // Taken out and added again under its (possibly new) name; links to it stay valid.
        AddProjectCamera(ProjectCameras.Take(listed));
        CurrentCamera = camera;
        return;
    }
    DeliverCamera(std::make_unique<TCameraRecord>(*camera), true, slot);
}

}  // namespace

static void readCameraFile(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    status = 1;
    if (!slot.Camera)
        slot.SetOwned(NewPlainCamera());
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return;
    // Read into a copy: a camera that is not taken leaves the record as it was.
    TCameraRecord camera = *slot.Camera;
    InteriorOrientation& io = camera.Interior;

    TLineSource lines(file);
    bool cameraSeen = false;
    // A value that does not read, or lies outside its range, leaves its field as it was (a line of
    // integers is skipped) and the rest is read; each is named to the user once the camera is taken.
    // Mends byte fields taking an integer's low byte: "Type=259" became 3 (Panorama), and Ck was then overwritten by Pr.
    std::vector<TReadNote> notTaken;
    int keyLine = 0;
    QString keyText;
    const char* why = nullptr;
    auto refuse = [&](const char* reason) {
        notTaken.push_back({fileName, keyLine, keyText, QLatin1String(reason)});
    };
    auto refuseMark = [&](const QString& markLine) {
        notTaken.push_back(
            {fileName, lines.Number(), markLine, QLatin1String(NoteUnreadable) + QStringLiteral("; the mark is left out")});
    };
    QString raw;
    bool linePassed = false;  // the text reader left out a line (a NUL byte, an overlong line)
    QHash<QString, int> keyLines;  // the keys read, in capitals with their lines
    while (lines.Next(raw)) {
        linePassed = linePassed || lines.Passed() > 0;
        keyLine = lines.Number();
        keyText = raw;
        why = nullptr;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Mends a key met again taking the second value without a word ("Ck=" twice): the line and its
        // value lines are read into a copy that is let go, and the line is named; the first stays.
        const QString upperKey = KeyOfLine(line);
        const auto first = keyLines.constFind(upperKey);
        const bool again = first != keyLines.constEnd();
        std::optional<TCameraRecord> kept;
        const size_t notesBefore = notTaken.size();
        if (again)
            kept = camera;
        else if (isCameraFileKey(upperKey))
            keyLines.insert(upperKey, keyLine);
        [&] {
            QString value;
            int number = 0;
            if (isKey(line, "CAMERA", value)) {
                camera.Camera = value;
                cameraSeen = true;
                return;
            }
            bool real = false;
            for (const RealKey& key : realKeys) {
                if (isKey(line, key.key, value)) {
                    real = true;
                    double v = 0.0;
                    if (readReal(value, v))
                        io.*key.field = v;
                    else
                        refuse(NoteUnreadable);
                    break;
                }
            }
            if (real)
                return;
            double* otherReal = isKey(line, "PX", value)      ? &io.Px
                                : isKey(line, "PY", value)    ? &io.Py
                                : isKey(line, "FOCAL", value) ? &io.Focal
                                                              : nullptr;
            if (otherReal) {
                double v = 0.0;
                if (!readReal(value, v))
                    refuse(NoteUnreadable);
                // Mends a damaged focal length (beyond 1 km, which no lens has) taken without a word.
                else if (otherReal == &io.Focal && !(std::fabs(v) <= MaxFocalLength))
                    refuse(NoteOutOfRange);
                else
                    *otherReal = v;
            } else if (isKey(line, "FORMAT", value)) {
                camera.FormatName = value.left(10);
                std::array<double, 4> window{};
                if (readFormatWindow(lines, window)) {
                    io.FormatXmin = window[0];
                    io.FormatYmin = window[1];
                    io.FormatXmax = window[2];
                    io.FormatYmax = window[3];
                    io.FormatWidth = io.FormatXmax - io.FormatXmin;
                    io.FormatHeight = io.FormatYmax - io.FormatYmin;
                } else {
                    refuse("the four numbers of the format window that follow do not read");
                }
            } else if (isKey(line, "FIDUCIALS", value)) {
                if (rangedInt(value, 0, std::numeric_limits<int>::max(), number, why)) {
                    camera.FiducialCount = number;
                    if (number > 0) {
                        camera.Fiducials.clear();
                        // Mends a count that differs from its mark lines keeping marks that are not there
                        // or losing those beyond it: the lines decide, and the count is named.
                        const int read = readMarks(lines, camera.Fiducials, refuseMark);
                        if (read > 0)
                            camera.FiducialCount = int(camera.Fiducials.size());
                        if (read > 0 && read != number) {
                            notTaken.push_back({fileName, keyLine, keyText,
                                                QStringLiteral("the file holds %1 of %2 mark lines; those are read")
                                                    .arg(read)
                                                    .arg(number)});
                        }
                    }
                }
            } else if (isKey(line, "TYPE", value)) {
                if (rangedInt(value, 0, int(CameraTypeNames.size()) - 1, number, why)) {
                    camera.CameraType = uint8_t(number);
                    io.TransMode = GetDefaultInteriorTransformation(camera.CameraType);
                }
            } else if (isKey(line, "SX", value)) {
                rangedInt(value, 0, std::numeric_limits<int>::max(), io.Sx, why);
            } else if (isKey(line, "SY", value)) {
                rangedInt(value, 0, std::numeric_limits<int>::max(), io.Sy, why);
            } else if (isKey(line, "MODEL", value)) {
                if (rangedInt(value, 0, int(CalibrationModelNames.size()) - 1, number, why))
                    io.Model = uint8_t(number);
            } else if (isKey(line, "TRANS", value)) {
                if (rangedInt(value, 0, int(InteriorTransTypeNames.size()) - 1, number, why))
                    io.TransMode = uint8_t(number);
            } else if (isKey(line, "TEXT", value)) {
                if (rangedInt(value, 0, std::numeric_limits<int>::max(), number, why)) {
                    auto text = std::make_shared<QStringList>();
                    QString textLine;
                    // The count is not trusted for an allocation: the list grows with the lines there are.
                    // A line the text reader left out counts as one of the n, so that no key line is
                    // taken for a line of the text.
                    for (int i = 0; i < number && lines.Next(textLine); ++i) {
                        i += lines.Passed();
                        if (i < number)
                            text->append(textLine);
                        else
                            lines.PutBack();
                    }
                    camera.Text = std::move(text);
                }
            } else if (isKey(line, "PICTURE", value)) {
                camera.Picture = value;
            } else if (isKey(line, "LENSMAP", value)) {
                if (!value.isEmpty() && !QFileInfo(value).isFile()) {
                    // Mends a missing map dropped in silence: it is named and keeps its name for the next write.
                    io.LensMap = value;
                    io.LensMapTable.clear();
                    refuse("the lens map file does not exist");
                } else if (!value.isEmpty()) {
                    int mapStatus = 0;
                    XYcoordinates table = io.LensMapTable;
                    ReadLensMapFile(value, table, mapStatus);
                    if (mapStatus == tsOk) {
                        io.LensMapTable = std::move(table);
                        io.LensMap = value;
                    } else {
                        // Mends the name being dropped, and with it the map by the next write; no half table is taken.
                        io.LensMap = value;
                        io.LensMapTable.clear();
                        const QString text = StatusText(mapStatus);
                        notTaken.push_back({fileName, keyLine, keyText,
                                            QStringLiteral("the lens map file does not read: error ") +
                                                QString::number(mapStatus) +
                                                (text.isEmpty() ? QString() : QStringLiteral(" (") + text + QLatin1Char(')'))});
                    }
                }
            } else {
                refuse("the key is not known; the line is left out");
            }
            if (why)
                refuse(why);
        }();
        if (again) {
            camera = std::move(*kept);
            notTaken.resize(notesBefore);
            notTaken.push_back({fileName, keyLine, keyText,
                                QStringLiteral("the key stands in line %1 already; the line is left out").arg(*first)});
        }
    }
    status = file.Status();
    if (status == tsOk && !cameraSeen && linePassed) {
        // The "Camera=" line was the line left out: the camera is kept under the file's name
        // instead of every value of it being lost.
        camera.Camera = QFileInfo(fileName).completeBaseName();
        cameraSeen = true;
        notTaken.push_back({fileName, 0, QString(),
                            QStringLiteral("the file has no \"Camera=\" line; the camera is named \"") + camera.Camera +
                                QLatin1Char('"')});
    }
    if (status == tsOk && cameraSeen)
        for (const TReadNote& note : notTaken)
            NoteNotTaken(note.File, note.Line, note.Text, note.Why);

    if (cameraSeen) {
        camera.Modified = false;
        io.Ck = -std::fabs(io.Ck);
        if (!(io.Focal > 0.0))
            io.Focal = std::fabs(io.Focal);
        if (camera.CameraType == 3) {
            // The panorama's principal distance is its positive radius.
            if (!(io.Pr > 0.0))
                io.Pr = (io.FormatXmax - io.FormatXmin) / std::numbers::pi / 2.0;
            io.Ck = io.Pr;
        }
        const bool bare = !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
        camera.CameraFile = bare ? QDir::currentPath() + QLatin1Char('/') + fileName : fileName;
    } else {
        status = tsUnusable;
    }
    file.Close();
    // A file that could not be read is not taken (a file without a camera hands back what it held).
    if (status != tsOk && status != tsUnusable)
        return;
    *slot.Camera = std::move(camera);
    if (add && status == tsOk)
        addReadCamera(slot);
}

void ReadCameraFile(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    status = CatchAllocationFailure([&] {
        readCameraFile(fileName, slot, add, status);
        return status;
    });
}

void WriteCameraFile(const QString& fileName, TCameraRecord* camera, int& status)
{
    if (!camera)
        return;
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRewrite, opened, status);
    if (!opened)
        return;
    const InteriorOrientation& io = camera->Interior;
    auto keyLine = [&](const char* key, const QString& value) {
        file.WriteLine(QLatin1String(key) + eq + value);
    };
    keyLine("Camera", oneLine(camera->Camera));
    keyLine("Picture", oneLine(camera->Picture));
    keyLine("Type", QString::number(camera->CameraType));
    keyLine("Format", oneLine(camera->FormatName.left(10)));
    file.WriteLine(CameraFileReal(io.FormatXmin) + QLatin1Char(' ') + CameraFileReal(io.FormatYmin) +
                   QLatin1Char(' ') + CameraFileReal(io.FormatXmax) + QLatin1Char(' ') +
                   CameraFileReal(io.FormatYmax));
    keyLine("Px", CameraFileReal(io.Px));
    keyLine("Py", CameraFileReal(io.Py));
    keyLine("Sx", QString::number(io.Sx));
    keyLine("Sy", QString::number(io.Sy));
    for (const RealKey& key : realKeys)
        keyLine(key.key, CameraFileReal(io.*key.field));
    keyLine("Model", QString::number(io.Model));
    keyLine("Focal", CameraFileReal(io.Focal));
    keyLine("LensMap", oneLine(io.LensMap));
    // The count never exceeds the marks written; without marks it stands alone.
    const int marks = int(camera->Fiducials.size());
    const int count = std::max(0, marks > 0 ? std::min(camera->FiducialCount, marks) : camera->FiducialCount);
    keyLine("Fiducials", QString::number(count));
    if (marks > 0) {
        for (int i = 0; i < count; ++i) {
            const ImagePointRecord& mark = camera->Fiducials[size_t(i)];
            file.WriteLine(QString::number(mark.PointNumber) + QLatin1Char(' ') + CameraFileReal(mark.X) +
                           QLatin1Char(' ') + CameraFileReal(mark.Y));
        }
    }
    if (camera->Text) {
        keyLine("Text", QString::number(camera->Text->size()));
        for (const QString& line : *camera->Text)
            file.WriteLine(oneLine(line));
    }
    status = file.Close();
    if (status == tsOk)
        camera->Modified = false;
}

int ImportCamera(const QString& fileName, TCameraSlot& slot, int formatCode, int& status, bool add)
{
    int result = 1;
    status = tsOk;
    int count = 0;
    bool counting = true;
    switch (formatCode) {
    case 0:
        counting = false;
        ReadCameraFile(fileName, slot, add, status);
        break;
    case 1:
    case 2:
    case 6: ImportIorCameras(fileName, slot, formatCode, status, count, add); break;
    case 3: ImportAxOriCameras(fileName, slot, add, status, count); break;
    case 11: ImportAgisoftSensors(fileName, slot, add, status, count); break;
    case 12: ImportAgisoftCalibration(fileName, slot, add, status, count); break;
    case 13: ImportPix4dCamera(fileName, slot, add, status, count); break;
    case 4:
        counting = false;
        ImportPanoramaCamera(fileName, slot, add, status);
        break;
    case 7:
        counting = false;
        ImportLpsCamera(fileName, slot, add, status);
        break;
    case 10:
        counting = false;
        ImportIWitnessCamera(fileName, slot, add, status);
        break;
    default: return 0;
    }
    if (counting) {
        result = count;
        if (count == 0 && status == tsOk)
            status = tsUnusable;
    }
    if (status != tsOk)
        result = 0;
    return result;
}

void SaveCamera(const QString& fileName, TCameraRecord* camera, int formatCode, int& status, bool append)
{
    switch (formatCode) {
    case 0: WriteCameraFile(fileName, camera, status); break;
    case 1:
    case 6: WriteIorCamera(fileName, camera, append, status); break;
    default: break;
    }
}

QString CameraImportMessage(int status, const QString& fileName)
{
    if (status == tsOk)
        return {};
    const QString head = QStringLiteral("The camera of ") + fileName + QStringLiteral(" was not taken: ");
    if (status == tsUnusable)
        return head + QStringLiteral("the file holds no camera");
    if (status == StatusFieldUnreadable)
        return head + QStringLiteral("a value is missing, does not read or lies outside its range");
    const QString text = StatusText(status);
    return head + QStringLiteral("error ") + QString::number(status) +
           (text.isEmpty() ? QString() : QStringLiteral(" (") + text + QLatin1Char(')'));
}
