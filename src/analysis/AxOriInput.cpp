/*
 * Builds the text input of the outside adjustment program and starts that program on it.
 * BuildAxOriLines writes, in order, the header lines, the camera block, one exterior-orientation
 * line per image and the ticked control and new points. The camera block is an #ior line from the
 * first record's flags, then one line per ticked camera. EncodeAxOriText turns the lines into
 * single-byte text with CR LF, and SaveAxOriFile writes those bytes. The camera records are shared
 * with the dialog: MakeAxOriCameraRecords creates them, StoreAxOriParameters fills them and
 * BuildAxOriLines renews their numbers. StartAdjustment runs either the replaceable starter held
 * in one function-local static or QProcess.
 */
#include "AxOriInput.h"

#include "Bodies.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "OutputFile.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cmath>

// The order matches AxOriCameraValues, so index i names Values[i] and Flags[i] of every record and
// the same column of the #ior line.
const std::array<QString, AxOriParameterCount> AxOriParameterNames = {
    QStringLiteral("ck"), QStringLiteral("xh"), QStringLiteral("yh"), QStringLiteral("A1"), QStringLiteral("A2"),
    QStringLiteral("A3"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("C1"), QStringLiteral("C2")};

namespace {

// Unicode of the Windows-1252 codes 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> axOriCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives one byte per UTF-16 unit, so a character outside the basic plane, being two units, becomes
// two '?' bytes.
char axOriByteOf(QChar c)
{
    const char16_t u = c.unicode();
    // In this range the Unicode number and the Windows-1252 byte are equal, so the unit is cast
    // directly; for example U+00E4 gives byte 0xE4.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    // A linear search over the 32 entries; a match at index i gives byte 0x80 + i, and zero slots
    // are skipped so they never match.
    for (size_t i = 0; i < axOriCp1252High.size(); ++i)
        if (axOriCp1252High[i] != 0 && axOriCp1252High[i] == u)
            return static_cast<char>(0x80 + i);
    return '?';
}

// The 14-character exponent form " d.dddddE+dddd".
QString axOriE14(double value)
{
    return FloatToText(14, -1, value);
}

// Empty until SetAdjustmentStarter gives it a target; StartAdjustment tests it for emptiness on
// every call.
AdjustmentStarter& axOriStarter()
{
    static AdjustmentStarter starter;
    return starter;
}

// Each ticked row gives one line: number and code 10 wide, X, Y and Z 18 wide with 6 decimals,
// then the same accuracy text three times. Nothing is written without a body or point list, and
// rows beyond the tick vector count as unticked.
void axOriPointLines(QStringList& lines, const TAxOriPointSource& source, const QString& accuracy)
{
    if (!source.Body || !source.Body->Points)
        return;
    const XYZcoordinates& points = source.Body->Points->Points;
    for (size_t row = 0; row < points.size(); ++row) {
        if (row >= source.Ticked.size() || !source.Ticked[row])
            continue;
        const ObjectPointRecord& p = points[row];
        QString line = QStringLiteral("  ") + IntToText(p.PointNumber, 10) + QStringLiteral("  ")
                       + IntToText(p.PointCode, 10);
        for (double v : {p.X, p.Y, p.Z})
            line += QStringLiteral("  ") + FloatToText(18, 6, v);
        for (int i = 0; i < 3; ++i)
            line += QStringLiteral("  ") + accuracy;
        lines << line;
    }
}

}  // namespace

// A name " 12 " trims to "12" and gives 12; a name that is not a whole number gives the position,
// so the third camera is numbered 2.
int AxOriCameraNumber(const TCameraRecord& camera, int position)
{
    int number = 0;
    return TextToInt(camera.Camera.trimmed(), number) ? number : position;
}

// The records keep the struct defaults; only Number is set here.
std::vector<TAxOriCameraRecord> MakeAxOriCameraRecords(const TCameraListStructure& cameras)
{
    std::vector<TAxOriCameraRecord> records(static_cast<size_t>(cameras.Count()));
    for (int i = 0; i < cameras.Count(); ++i)
        records[size_t(i)].Number = AxOriCameraNumber(*cameras.Object(i), i);
    return records;
}

std::array<double, AxOriParameterCount> AxOriCameraValues(const TCameraRecord& camera)
{
    const InteriorOrientation& io = camera.Interior;
    return {io.Ck, io.Xh, io.Yh, io.A1, io.A2, io.A3, io.B1, io.B2, io.C1, io.C2};
}

std::array<QString, AxOriParameterCount> AxOriCameraValueTexts(const TCameraRecord& camera, int lengthUnit)
{
    const std::array<double, AxOriParameterCount> values = AxOriCameraValues(camera);
    std::array<QString, AxOriParameterCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = i < 3 ? FormatValueUnit(values[i], LengthFamily, lengthUnit, 0, 4, true)
                         : FormatValueUnit(values[i], LengthFamily, lengthUnit, 14, -1, false).trimmed();
    return texts;
}

QString AxOriValueText(double value, int lengthUnit)
{
    return FormatValueUnit(value, LengthFamily, lengthUnit, 14, -1, false).trimmed();
}

TAxOriStoreStop StoreAxOriParameters(TAxOriCameraRecord& record, int state,
                                     const std::array<QString, AxOriParameterCount>& flags,
                                     const std::function<bool(int row, double& value)>& readValue)
{
    // The state is set before any row is read, so it is kept even when row 0 fails.
    record.State = state;
    for (int i = 0; i < AxOriParameterCount; ++i) {
        double value = 0.0;
        // A value that reads as NaN or infinity stops the store like an unreadable one; Flag false
        // tells the caller that the value edit, not the flag, failed.
        if (!readValue(i, value) || !std::isfinite(value))
            return {i, false};
        int flag = 0;
        if (!TextToInt(flags[size_t(i)].trimmed(), flag))
            return {i, true};
        // Value and flag are stored together only after both have read, so no row is left
        // half-written; for example, a bad flag in row 3 returns {3, true} with rows 0 to 2
        // stored.
        record.Values[size_t(i)] = value;
        record.Flags[size_t(i)] = flag;
    }
    return {};
}

int SetAxOriPointCodes(TBodyRecord& body, const std::vector<int>& rows, int code)
{
    if (!body.Points)
        return 0;
    XYZcoordinates& points = body.Points->Points;
    int changed = 0;
    // A row listed twice is counted twice, so the result counts listed rows that were in range,
    // not distinct points.
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(points.size())) {
            points[size_t(row)].PointCode = code;
            ++changed;
        }
    return changed;
}

QStringList BuildAxOriLines(const TAxOriInputData& data)
{
    QStringList lines;
    lines << QStringLiteral("@proxyz 0@") << QString() << QStringLiteral("// Erzeugt von Tevo am ") + data.DateText
          << QStringLiteral("// Projekt: ") + data.ProjectFile << QString() << QStringLiteral("// Kameradaten");

    const int cameraCount = data.Cameras ? data.Cameras->Count() : 0;
    std::vector<TAxOriCameraRecord> fallback;
    // Without caller records the lines come from default records in a local vector; with them the
    // caller's vector is changed through the const data.
    std::vector<TAxOriCameraRecord>& records = data.CameraRecords ? *data.CameraRecords : fallback;
    // The vector is only grown, never shrunk, so records past the camera count stay as they are.
    if (records.size() < size_t(cameraCount))
        records.resize(size_t(cameraCount));
    // The parameter list comes from the first camera's flags alone, whether or not that camera is
    // ticked; no other camera's flags change it.
    if (cameraCount > 0) {
        QString ior = QStringLiteral("#ior  ");
        for (size_t k = 0; k < size_t(AxOriParameterCount); ++k)
            if (records[0].Flags[k] == 1)
                ior += AxOriParameterNames[k] + QStringLiteral("  ");
        lines << ior;
    }
    for (int i = 0; i < cameraCount; ++i) {
        if (size_t(i) >= data.CameraTicked.size() || !data.CameraTicked[size_t(i)])
            continue;
        TAxOriCameraRecord& record = records[size_t(i)];
        // Only ticked cameras get their number renewed; the image lines below read their camera
        // numbers from these same records.
        record.Number = AxOriCameraNumber(*data.Cameras->Object(i), i);
        QString line =
            QStringLiteral(" ") + IntToText(record.Number, 8) + QStringLiteral(" ") + IntToText(record.State, 6);
        // Ten values, each followed by two blanks, and then two fixed zero columns close the line.
        for (double value : record.Values)
            line += QStringLiteral(" ") + axOriE14(value) + QStringLiteral("  ");
        line += QStringLiteral("      0        0");
        lines << line;
    }

    lines << QString() << QStringLiteral("// Äußere Orientierungen") << QStringLiteral("#eor air rad ");
    for (const TImageRecord* image : data.Images) {
        if (!image)
            continue;
        // An image without a camera, or with one not in the list, gets the literal "1", which
        // unlike the found numbers is not padded to 8 wide.
        const int position = data.Cameras && image->Camera ? data.Cameras->IndexOfObject(image->Camera) : -1;
        const QString camera = position >= 0 && size_t(position) < records.size()
                                   ? IntToText(records[size_t(position)].Number, 8)
                                   : QStringLiteral("1");
        const ExteriorOrientation& e = image->Orientation.Exterior;
        QString line = QStringLiteral(" ") + IntToText(image->ImageNumber, 8) + QStringLiteral(" ") + camera
                       + QStringLiteral(" ") + IntToText(1, 8);
        // The projection centre and the three angles are written as stored, with 10 decimals and
        // no fixed width.
        for (double v : {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa})
            line += QStringLiteral("  ") + FloatToText(0, 10, v);
        lines << line;
    }

    lines << QString() << QStringLiteral("// Objektpunkte") << QStringLiteral("#obko");
    // One accuracy text is used for every coordinate of every point, and control points are
    // written before new points.
    const QString accuracy = FloatToText(18, 6, data.ObjectAccuracy);
    axOriPointLines(lines, data.ControlPoints, accuracy);
    axOriPointLines(lines, data.NewPoints, accuracy);
    return lines;
}

// Every line, the last one included, is followed by CR LF.
QByteArray EncodeAxOriText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        for (QChar c : line)
            bytes.append(axOriByteOf(c));
        bytes.append("\r\n");
    }
    return bytes;
}

// The status of WriteOutputFile is returned unchanged.
int SaveAxOriFile(const QString& fileName, const QByteArray& bytes)
{
    return WriteOutputFile(fileName, bytes);
}

// Only the emptiness test trims the name; QFileInfo gets it as typed. A folder exists but is not a
// file, so it gets tsAccessDenied.
int CheckAdjustmentProgram(const QString& program)
{
    if (program.trimmed().isEmpty())
        return tsFileNotFound;
    const QFileInfo info(program);
    if (!info.exists())
        return tsFileNotFound;
    if (!info.isFile() || !info.isExecutable())
        return tsAccessDenied;
    return tsOk;
}

// An empty input file gives no argument at all rather than an empty one; the output name is built
// by ProtocolFileName.
TAdjustmentLaunch MakeAdjustmentLaunch(const QString& program, const QString& inputFile)
{
    return TAdjustmentLaunch{program, inputFile.isEmpty() ? QStringList() : QStringList{inputFile},
                             ProtocolFileName(QStringLiteral("AxOri.txt"))};
}

int StartAdjustment(const TAdjustmentLaunch& launch, QString* message)
{
    if (message)
        message->clear();
    // The output file is made like every file the program writes (never through a link, never a
    // device, pipe or read-only file): new and empty beside the target, where the program writes
    // into it whatever its name; it takes the target's place once the program has started, so a
    // program that does not start leaves the previous output as it was.
    TOutputFile output;
    // When the output file cannot be made, the function returns before any program is started.
    if (const int st = output.Open(launch.OutputFile)) {
        if (message)
            *message = output.Message();
        return st;
    }
    bool started = false;
    // A set test starter takes the place of QProcess, but the output file opened above is still
    // cancelled or committed the same way.
    if (const AdjustmentStarter& starter = axOriStarter()) {
        started = starter(launch);
    } else {
        // An exception thrown while setting up the process counts as not started, so the temporary
        // file is cancelled.
        try {
            QProcess process;
            process.setProgram(launch.Program);
            process.setArguments(launch.Arguments);
            // The open temporary itself, not a name that could be swapped before the program opens it.
            process.setStandardOutputFile(QStringLiteral("/dev/fd/%1").arg(output.Device()->handle()));
            // The program runs in the folder of the output file.
            process.setWorkingDirectory(QFileInfo(launch.OutputFile).absolutePath());
            started = process.startDetached();
        } catch (const std::exception&) {
            started = false;
        }
    }
    if (!started) {
        output.Cancel();
        return AdjustmentNotStarted;
    }
    // Commit is reached only after a start, so a failing commit is reported while the program is
    // already running.
    if (const int st = output.Commit()) {
        if (message)
            *message = output.Message();
        return st;
    }
    return tsOk;
}

void SetAdjustmentStarter(AdjustmentStarter starter)
{
    // Moving an empty function in makes the next StartAdjustment use QProcess again.
    axOriStarter() = std::move(starter);
}
