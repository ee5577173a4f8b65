#include "CameraImports.h"

#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Utilities.h"

#include <QFileInfo>
#include <QStringList>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

const char* const NoteNumericStop =
    "the value does not read or lies outside its range: this camera and the ones after it are not read";
const char* const NotePixelSize = "the pixel size does not read or is 0: the camera is not taken";

namespace {

const QChar quote = QLatin1Char('"');

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// A number with "." as decimal point only, whatever the program-wide decimal sign is.
bool readDotReal(const QString& text, double& value)
{
    if (DecimalSign() != QLatin1Char('.') && text.contains(DecimalSign()))
        return false;
    return TextToFloat(text, value);
}

// A whole count (columns, rows) written as a real: rounded, halves to even; it must fit an int and
// not be negative.
bool roundCount(double value, int& count)
{
    if (!std::isfinite(value) || value < -0.5 || value > double(std::numeric_limits<int>::max()))
        return false;
    count = int(std::nearbyint(value));
    return count >= 0;
}

// The text behind the first occurrence of the separator; the whole text when it has none.
QString after(const QString& text, const QString& separator)
{
    const qsizetype p = text.indexOf(separator);
    return p < 0 ? text : text.mid(p + separator.size());
}

// The text up to the first blank (the whole text without one).
QString firstWord(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isBlank(text[i]))
            return text.left(i);
    return text;
}

QStringList words(const QString& line)
{
    QStringList result;
    for (const TLineWord& word : BlankSeparatedWords(line))
        result.append(word.text.toString());
    return result;
}

bool openForReading(TTextFile& file, const QString& name, int& status)
{
    bool opened = false;
    OpenTextFile(file, name, tmRead, opened, status);
    return opened;
}

// A numeric camera file stops at a value that does not read; the line is named with what was lost.
void noteNumericStop(const TTextFile& file, const QString& line)
{
    NoteNotTaken(file.FileName(), file.LineNumber(), line.trimmed(), QLatin1String(NoteNumericStop));
}

// Blank-separated numbers read across line ends, as the numeric files were always read: a value
// missing at the end of a line comes from the next one.
class NumberStream {
public:
    explicit NumberStream(TTextFile& file) : file_(file) {}

    // False at the end of the file.
    bool next(QString& token)
    {
        for (;;) {
            while (pos_ < rest_.size() && isBlank(rest_[pos_]))
                ++pos_;
            if (pos_ < rest_.size()) {
                const qsizetype start = pos_;
                while (pos_ < rest_.size() && !isBlank(rest_[pos_]))
                    ++pos_;
                token = rest_.mid(start, pos_ - start);
                return true;
            }
            if (!file_.ReadLine(rest_))
                return false;
            pos_ = 0;
        }
    }
    // Drops the rest of the current line.
    void endLine()
    {
        rest_.clear();
        pos_ = 0;
    }
    // True when only blanks are left.
    bool atEnd()
    {
        for (;;) {
            while (pos_ < rest_.size() && isBlank(rest_[pos_]))
                ++pos_;
            if (pos_ < rest_.size())
                return false;
            if (!file_.ReadLine(rest_))
                return true;
            pos_ = 0;
        }
    }
    // 100 when the file ended in the middle of a group, 1004 for a token that is no number: a block
    // with a value missing is refused, since the camera would be taken with wrong numbers.
    int status = tsOk;

    bool real(double& value)
    {
        QString token;
        if (!take(token))
            return false;
        if (readDotReal(token, value))
            return true;
        refuse();
        return false;
    }
    bool integer(int& value)
    {
        QString token;
        if (!take(token))
            return false;
        if (TextToInt(token, value))
            return true;
        refuse();
        return false;
    }
    // A count written as an integer (not negative).
    bool wholeCount(int& value)
    {
        if (!integer(value))
            return false;
        if (value >= 0)
            return true;
        refuse();
        return false;
    }
    bool count(int& value)
    {
        double real = 0.0;
        if (!this->real(real))
            return false;
        if (roundCount(real, value))
            return true;
        refuse();
        return false;
    }

private:
    void refuse()
    {
        status = StatusFieldUnreadable;
        noteNumericStop(file_, rest_);
    }
    bool take(QString& token)
    {
        if (status != tsOk)
            return false;
        if (next(token))
            return true;
        status = file_.Status() != tsOk ? file_.Status() : int(tsReadError);
        return false;
    }

    TTextFile& file_;
    QString rest_;
    qsizetype pos_ = 0;
};

// One camera of a numeric file.
struct IorBlock {
    int number = 0;
    double ck = 0, xh = 0, yh = 0, a1 = 0, a2 = 0, r0 = 0;
    double a3 = 0, a4 = 0, a5 = 0;
    double b1 = 0, b2 = 0, c1 = 0, c2 = 0;
    double width = 0, height = 0;
    int columns = 0, rows = 0;
};

void setCentredFormat(InteriorOrientation& io, double width, double height)
{
    io.FormatXmin = -width / 2.0;
    io.FormatXmax = width / 2.0;
    io.FormatYmin = -height / 2.0;
    io.FormatYmax = height / 2.0;
    io.FormatWidth = io.FormatXmax - io.FormatXmin;
    io.FormatHeight = io.FormatYmax - io.FormatYmin;
}

// The block's values in the interior orientation (the camera name and focal length excepted).
void interiorOfBlock(const IorBlock& b, InteriorOrientation& io)
{
    io.Ck = b.ck;
    io.Xh = b.xh;
    io.Yh = b.yh;
    io.R0 = b.r0;
    io.A1 = b.a1;
    io.A2 = b.a2;
    io.A3 = b.a3;
    io.A4 = b.a4;
    io.A5 = b.a5;
    io.B1 = b.b1;
    io.B2 = b.b2;
    io.C1 = b.c1;
    io.C2 = b.c2;
    setCentredFormat(io, b.width, b.height);
    io.Sx = b.columns;
    io.Sy = b.rows;
    // Without a pixel count the pixel size keeps its value instead of becoming infinite.
    if (IsNonZero(io.Sx))
        io.Px = b.width / io.Sx;
    if (IsNonZero(io.Sy))
        io.Py = b.height / io.Sy;
}

std::unique_ptr<TCameraRecord> cameraOfBlock(const IorBlock& b)
{
    auto camera = NewPlainCamera();
    camera->Camera = QString::number(b.number);
    interiorOfBlock(b, camera->Interior);
    camera->Modified = true;
    return camera;
}

// The five lines of the blank layout; false with s.status set when they do not read. Columns and
// rows are rounded from reals, or with integerCounts read only as integers.
bool readBlankBlock(NumberStream& s, IorBlock& b, int formatCode, bool integerCounts = false)
{
    bool ok = s.integer(b.number);
    int unused = 0;
    ok = ok && s.integer(unused) && s.real(b.ck) && s.real(b.xh) && s.real(b.yh) && s.real(b.a1) &&
         s.real(b.a2) && s.real(b.r0);
    s.endLine();
    ok = ok && s.real(b.a3);
    if (formatCode == 6)
        ok = ok && s.real(b.a4) && s.real(b.a5);
    s.endLine();
    ok = ok && s.real(b.b1) && s.real(b.b2);
    s.endLine();
    ok = ok && s.real(b.c1) && s.real(b.c2);
    s.endLine();
    const auto count = [&](int& value) { return integerCounts ? s.wholeCount(value) : s.count(value); };
    ok = ok && s.real(b.width) && s.real(b.height) && count(b.columns) && count(b.rows);
    s.endLine();
    return ok;
}

// One tab-separated line of the tab layout; false when a value is missing or no number (noted).
bool readTabLine(TTextFile& file, std::initializer_list<double*> reals, QString* raw = nullptr)
{
    QString line;
    if (!file.ReadLine(line))
        return false;
    const QString read = line;
    if (raw)
        *raw = read;
    for (double* value : reals)
        if (!CutFloatToken(line, *value, QLatin1Char('\t'))) {
            noteNumericStop(file, read);
            return false;
        }
    return true;
}

// Skips blank lines; false when the file has nothing else. The first line that is not blank is
// then read again from the start of the block.
// Mends a sound file that ends in an empty line being reported as holding a value that does not read.
bool skipToBlock(TTextFile& file, QString& first)
{
    while (file.ReadLine(first))
        if (!first.trimmed().isEmpty())
            return true;
    return false;
}

bool readTabBlock(TTextFile& file, const QString& firstLine, IorBlock& b)
{
    int unused = 0;
    QString line = firstLine;
    bool ok = CutIntToken(line, b.number, QLatin1Char('\t')) && CutIntToken(line, unused, QLatin1Char('\t'));
    for (double* value : {&b.ck, &b.xh, &b.yh, &b.a1, &b.a2, &b.r0})
        ok = ok && CutFloatToken(line, *value, QLatin1Char('\t'));
    if (!ok) {
        noteNumericStop(file, firstLine);
        return false;
    }
    ok = readTabLine(file, {&b.b1, &b.b2}) && readTabLine(file, {&b.c1, &b.c2});
    double columns = 0.0, rows = 0.0;
    QString last;
    ok = ok && readTabLine(file, {&b.width, &b.height, &columns, &rows}, &last);
    if (ok && !(roundCount(columns, b.columns) && roundCount(rows, b.rows))) {
        noteNumericStop(file, last);
        return false;
    }
    return ok;
}

// Value of a protocol line "label: value ...": the first word after the first ":".
bool protocolValue(const QString& line, const QString& cutFrom, double& value)
{
    QString text = after(line, QStringLiteral(":")).trimmed();
    if (cutFrom.isEmpty()) {
        text = firstWord(text);
    } else {
        const qsizetype p = text.indexOf(cutFrom);
        if (p >= 0)
            text.truncate(p);
    }
    return TextToFloat(text.trimmed(), value);
}

// Tag extraction of the Agisoft readers: the value after the start text up to the end text (the
// whole rest in the rest form); the line loses everything up to the end text.
QString extractTag(QString& line, const QString& start, const QString& end, bool rest)
{
    const qsizetype p = line.indexOf(start);
    if (p < 0)
        return QString();
    line.remove(0, p + start.size());
    const qsizetype e = line.indexOf(end);
    QString value = rest ? line : (e < 0 ? QString() : line.left(e));
    if (e >= 0)
        line.remove(0, e + end.size());
    return value;
}

// The line just read names a value that did not read; the field keeps its value.
void noteUnreadable(const TTextFile& file, const QString& line)
{
    NoteNotTaken(file.FileName(), file.LineNumber(), line.trimmed(), QLatin1String(NoteUnreadable));
}

// False when the tag is in the line and its value does not read (the field keeps its value).
bool realTag(QString& line, const QString& start, double& field)
{
    if (!line.contains(start))
        return true;
    double value = 0.0;
    if (!TextToFloat(extractTag(line, start, QStringLiteral("<"), false), value))
        return false;
    field = value;
    return true;
}

bool intTag(QString& line, const QString& start, int& field)
{
    if (!line.contains(start))
        return true;
    int value = 0;
    if (!TextToInt(extractTag(line, start, QStringLiteral("<"), false), value))
        return false;
    field = value;
    return true;
}

// The camera-model tags shared by both Agisoft files; false when one of them did not read.
bool readCalibrationTags(QString& line, InteriorOrientation& io)
{
    bool read = true;
    for (const auto& [tag, field] : std::array<std::pair<const char*, double*>, 11>{{
             {"<f>", &io.Ck}, {"<cx>", &io.Xh}, {"<cy>", &io.Yh}, {"<k1>", &io.A1}, {"<k2>", &io.A2},
             {"<k3>", &io.A3}, {"<k4>", &io.A4}, {"<p1>", &io.B1}, {"<p2>", &io.B2}, {"<b1>", &io.C1},
             {"<b2>", &io.C2}}})
        read = realTag(line, QLatin1String(tag), *field) && read;
    return read;
}

// The attribute's quoted value in the line.
QString attribute(const QString& line, const QString& name)
{
    QString copy = line;
    return extractTag(copy, name + QStringLiteral("=\""), QString(quote), false);
}

// Final step of both Agisoft readers: pixel counts checked, format window from them.
int finishAgisoft(TCameraRecord& camera)
{
    InteriorOrientation& io = camera.Interior;
    // Refused: a negative pixel count would give the camera a wrong format window.
    if (io.Sx < 0 || io.Sy < 0)
        return StatusFieldUnreadable;
    io.R0 = 0.0;
    setCentredFormat(io, io.Sx * io.Px, io.Sy * io.Py);
    camera.Modified = true;
    return tsOk;
}

// Reads lines up to the first one holding the text; false at the end of the file.
bool findLine(TTextFile& file, const QString& text, QString& line)
{
    while (file.ReadLine(line))
        if (line.contains(text))
            return true;
    return false;
}

// The file's own status when reading failed, else the given one.
int endStatus(const TTextFile& file, int otherwise)
{
    return file.Status() != tsOk ? file.Status() : otherwise;
}

// The numbers of one line of count blank-separated reals; a value that is missing or does not read is
// NaN and the line is noted. False (status set) only when the file has no further line.
bool realsOfLine(TTextFile& file, int count, std::vector<double>& values, int& status)
{
    QString line;
    if (!file.ReadLine(line)) {
        status = endStatus(file, tsReadError);
        return false;
    }
    const QStringList parts = words(line);
    values.assign(size_t(count), std::numeric_limits<double>::quiet_NaN());
    bool all = true;
    for (int i = 0; i < count; ++i) {
        double value = 0.0;
        if (i < parts.size() && TextToFloat(parts[i], value) && std::isfinite(value))
            values[size_t(i)] = value;
        else
            all = false;
    }
    if (!all)
        noteUnreadable(file, line);
    return true;
}

// The field takes the value when it read; otherwise it keeps the value it has.
void takeRead(double& field, double value)
{
    if (!std::isnan(value))
        field = value;
}

// "text before" helper of the iWitness lines: the text between the first `from` and the first
// `to` behind it (to the end without one), trimmed.
QString between(const QString& line, const QString& from, const QString& to)
{
    const qsizetype p = line.indexOf(from);
    QString text = p < 0 ? line : line.mid(p + from.size());
    if (!to.isEmpty()) {
        const qsizetype q = text.indexOf(to);
        if (q >= 0)
            text.truncate(q);
    }
    return text.trimmed();
}

// A camera of an adjustment protocol replaces the listed camera of its name in place; a new one
// takes the camera type of its protocol.
void deliverProtocolCamera(std::unique_ptr<TCameraRecord> camera, int newType, bool add, TCameraSlot& slot,
                           int& count)
{
    camera->Interior.Focal = std::fabs(camera->Interior.Ck);
    camera->Modified = true;
    if (add && !ProjectCameras.Find(camera->Camera))
        camera->CameraType = newType;
    DeliverCamera(std::move(camera), add, slot, true);
    ++count;
}

// Last step of the one-camera readers: the file is closed (its own read error comes first) and the
// camera delivered only when everything read; true when it was.
bool closeAndDeliver(TTextFile& file, std::unique_ptr<TCameraRecord> camera, int readStatus, bool add,
                     TCameraSlot& slot, int& status)
{
    const int closed = file.Close();
    status = closed != tsOk ? closed : readStatus;
    if (status != tsOk)
        return false;
    DeliverCamera(std::move(camera), add, slot);
    return true;
}

// Start of the one-camera readers: the file opened and a plain camera for its values; null when the
// file does not open.
std::unique_ptr<TCameraRecord> openCameraFile(TTextFile& file, const QString& fileName, int& status)
{
    return openForReading(file, fileName, status) ? NewPlainCamera() : nullptr;
}

// Start of both Agisoft readers: the file read up to the line that opens the camera block; the
// camera is called "Agisoft" until the file names it. Null with the status set when there is no block.
std::unique_ptr<TCameraRecord> startAgisoft(TTextFile& file, const QString& fileName, const QString& opening,
                                            int& status)
{
    auto camera = openCameraFile(file, fileName, status);
    if (!camera)
        return nullptr;
    QString line;
    if (!findLine(file, opening, line) || file.Eof()) {
        status = endStatus(file, StatusFieldUnreadable);
        file.Close();
        return nullptr;
    }
    camera->Interior.Px = camera->Interior.Py = 1.0;
    camera->Camera = QStringLiteral("Agisoft");
    return camera;
}

}  // namespace

// ---- Slot and add step ---------------------------------------------------------------------------

void TCameraSlot::Clear()
{
    Owned.reset();
    Camera = nullptr;
}

void TCameraSlot::SetOwned(std::unique_ptr<TCameraRecord> camera)
{
    Camera = camera.get();
    Owned = std::move(camera);
}

void TCameraSlot::SetListed(TCameraRecord* camera)
{
    if (Owned.get() != camera)
        Owned.reset();
    else
        Owned.release();  // the list holds it now
    Camera = camera;
}

std::unique_ptr<TCameraRecord> NewPlainCamera()
{
    auto camera = std::make_unique<TCameraRecord>();
    InteriorOrientation& io = camera->Interior;
    io.Ck = 0.0;
    io.Px = io.Py = 0.0;
    io.Focal = 0.0;
    return camera;
}

void DeliverCamera(std::unique_ptr<TCameraRecord> camera, bool add, TCameraSlot& slot, bool inPlace)
{
    if (!camera)
        return;
    if (!add) {
        slot.SetOwned(std::move(camera));
        return;
    }
    TCameraRecord* record = camera.get();
    const int index = ProjectCameras.IndexOf(record->Camera);
    if (inPlace && index >= 0) {
        // Mends an orphan: the replaced camera's images kept a record no list holds, saved by nobody.
        RepointCameraReferences(ProjectCameras.Object(index), record);
        ProjectCameras.Delete(index);
        ProjectCameras.Insert(index, record->Camera, std::move(camera));
    } else {
        AddProjectCamera(std::move(camera));
    }
    CurrentCamera = record;
    slot.SetListed(record);
}

QString CameraFileReal(double value)
{
    QString text = FloatToText(-1, 0, value);
    if (DecimalSign() != QLatin1Char('.'))
        text.replace(DecimalSign(), QLatin1Char('.'));
    return text;
}

// ---- Numeric interior-orientation files -----------------------------------------------------------

static void importIorCameras(const QString& fileName, TCameraSlot& slot, int formatCode, int& status, int& count,
                             bool add)
{
    count = 0;
    TTextFile file;
    if (!openForReading(file, fileName, status))
        return;
    const bool tabLayout = FindTabLine(file, 0);
    status = file.Status();
    NumberStream numbers(file);
    QString first;
    // The next block in the file's layout; false at the end or, with the status set, at a damaged block.
    auto nextBlock = [&](IorBlock& block) {
        if (tabLayout) {
            if (!skipToBlock(file, first))
                return false;
            if (readTabBlock(file, first, block))
                return true;
            status = endStatus(file, StatusFieldUnreadable);  // the block's camera is not taken
            return false;
        }
        if (numbers.atEnd())
            return false;
        if (readBlankBlock(numbers, block, formatCode))
            return true;
        status = numbers.status;
        return false;
    };
    while (status == tsOk) {
        IorBlock block;
        if (!nextBlock(block))
            break;
        DeliverCamera(cameraOfBlock(block), add, slot);
        ++count;
    }
    if (status == tsOk)
        status = file.Status();
    if (count == 0)
        slot.Clear();
    file.Close();
}

void ImportIorCameras(const QString& fileName, TCameraSlot& slot, int formatCode, int& status, int& count, bool add)
{
    GuardReader(status, [&] { importIorCameras(fileName, slot, formatCode, status, count, add); });
}

static void readInteriorOrientationNumeric(const QString& fileName, InteriorOrientation& io, int& status)
{
    TTextFile file;
    if (!openForReading(file, fileName, status))
        return;
    NumberStream s(file);
    IorBlock b;
    if (!readBlankBlock(s, b, 1, true)) {
        status = s.status;
        file.Close();
        return;
    }
    io.CameraName = fileName;
    interiorOfBlock(b, io);  // the one-camera layout has no A4 and A5: they become 0
    io.Focal = std::fabs(io.Ck);
    status = file.Close();
}

void ReadInteriorOrientationNumeric(const QString& fileName, InteriorOrientation& io, int& status)
{
    GuardReader(status, [&] { readInteriorOrientationNumeric(fileName, io, status); });
}

void WriteIorCamera(const QString& fileName, const TCameraRecord* camera, bool append, int& status)
{
    if (!camera) {
        status = tsUnusable;
        return;
    }
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, append ? tmAppend : tmRewrite, opened, status);
    if (!opened)
        return;
    const InteriorOrientation& io = camera->Interior;
    int number = 1;
    if (!TextToInt(camera->Camera, number))
        number = 1;
    const QString two = QStringLiteral("  ");
    file.WriteLine(QString::number(number) + two + QStringLiteral("-999") + QStringLiteral("   ") +
                   CameraFileReal(io.Ck) + two + CameraFileReal(io.Xh) + two + CameraFileReal(io.Yh) + two +
                   CameraFileReal(io.A1) + two + CameraFileReal(io.A2) + two + CameraFileReal(io.R0));
    file.WriteLine(CameraFileReal(io.A3));
    file.WriteLine(CameraFileReal(io.B1) + two + CameraFileReal(io.B2));
    file.WriteLine(CameraFileReal(io.C1) + two + CameraFileReal(io.C2));
    file.WriteLine(CameraFileReal(io.FormatWidth) + QLatin1Char(' ') + CameraFileReal(io.FormatHeight) +
                   QLatin1Char(' ') + QString::number(io.Sx) + QLatin1Char(' ') + QString::number(io.Sy));
    status = file.Close();
}

// ---- Bundle protocols ------------------------------------------------------------------------------

static void importAxOriCameras(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    count = 0;
    TTextFile file;
    if (!openForReading(file, fileName, status))
        return;
    QString line;
    if (!findLine(file, QStringLiteral("Version"), line)) {
        // No protocol of the adjustment program at all.
        status = endStatus(file, StatusFieldUnreadable);
        file.Close();
        return;
    }
    const bool english = line.contains(QLatin1String("Protocol of bundle adjustment"));
    const QString marker =
        english ? QStringLiteral("*** Interior orientation ***") : QStringLiteral("*** Innere Orientierungen ***");
    findLine(file, marker, line);
    const QString baseName = QFileInfo(fileName).completeBaseName();

    status = tsOk;
    for (;;) {
        bool found = false;
        while (file.ReadLine(line)) {
            if (line.contains(QLatin1String("/R0"))) {
                found = true;
                break;
            }
            if (line.contains(QLatin1String("*** Ext")))
                break;
        }
        if (!found)
            break;
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        QString text = after(line, QStringLiteral(":")).trimmed();
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString shortName = blank < 0 ? QString() : text.left(blank + 1).trimmed();
        camera->Camera = baseName + QStringLiteral(" cam") + shortName;
        text = after(after(text, QStringLiteral(" ")), QStringLiteral(")")).trimmed();
        InteriorOrientation& io = camera->Interior;
        // A value that does not read keeps the preset's and is noted; the rest of the camera is taken.
        double value = 0.0;
        if (TextToFloat(text, value))
            io.R0 = value;
        else
            noteUnreadable(file, line);
        for (double* field : {&io.Ck, &io.Xh, &io.Yh, &io.A1, &io.A2, &io.A3, &io.B1, &io.B2, &io.C1, &io.C2}) {
            if (!file.ReadLine(line)) {
                status = endStatus(file, tsReadError);
                break;
            }
            if (protocolValue(line, QString(), value))
                *field = value;
            else
                noteUnreadable(file, line);
        }
        if (status != tsOk)
            break;
        deliverProtocolCamera(std::move(camera), 0, add, slot, count);
    }
    if (status == tsOk)
        status = file.Status();
    file.Close();
}

void ImportAxOriCameras(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    GuardReader(status, [&] { importAxOriCameras(fileName, slot, add, status, count); });
}

static void importBundleCameras(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    count = 0;
    TTextFile file;
    if (!openForReading(file, fileName, status))
        return;
    QString line;
    while (status == tsOk && findLine(file, QStringLiteral("Panoramakamera-Parameter"), line)) {
        auto camera = NewPlainCamera();
        camera->Camera = line.mid(24, 80).trimmed();
        InteriorOrientation& io = camera->Interior;
        const std::array<double*, 12> fields = {&io.Px, &io.Ck, &io.Xh, &io.Yh, &io.A1, &io.A2,
                                                &io.A3, &io.B1, &io.B2, &io.C1, &io.C2, &io.R0};
        bool pixelSizeRead = true;
        for (int i = 0; i < 2 + int(fields.size()) && status == tsOk; ++i) {
            double value = 0.0;
            if (!file.ReadLine(line))
                status = endStatus(file, tsReadError);
            else if (i < 2)
                continue;
            else if (protocolValue(line, QStringLiteral("+/-"), value) && (i > 2 || IsNonZero(value)))
                *fields[size_t(i - 2)] = value;
            else if (i > 2)
                noteUnreadable(file, line);  // the plain camera's value stays; the rest is taken
            else {
                // Refused, not taken with the plain camera's pixel size 0: every pixel conversion would be infinite.
                pixelSizeRead = false;
                NoteNotTaken(file.FileName(), file.LineNumber(), line.trimmed(), QLatin1String(NotePixelSize));
            }
        }
        if (status != tsOk)
            break;
        if (!pixelSizeRead)
            continue;
        io.Py = io.Px;
        deliverProtocolCamera(std::move(camera), 1, add, slot, count);
    }
    if (status == tsOk)
        status = file.Status();
    file.Close();
}

void ImportBundleCameras(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    GuardReader(status, [&] { importBundleCameras(fileName, slot, add, status, count); });
}

// ---- Agisoft ---------------------------------------------------------------------------------------

static void importAgisoftCalibration(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    count = 0;
    TTextFile file;
    auto camera = startAgisoft(file, fileName, QStringLiteral("<calibration"), status);
    if (!camera)
        return;
    InteriorOrientation& io = camera->Interior;
    QString line;
    while (file.ReadLine(line)) {
        const QString raw = line;
        const QString label = extractTag(line, QStringLiteral("label=\""), QString(quote), false);
        if (!label.isEmpty())
            camera->Camera = label;
        bool read = intTag(line, QStringLiteral("<width>"), io.Sx);
        read = intTag(line, QStringLiteral("<height>"), io.Sy) && read;
        read = realTag(line, QStringLiteral("<pixel_width value>"), io.Px) && read;
        read = realTag(line, QStringLiteral("<pixel_height value>"), io.Py) && read;
        read = realTag(line, QStringLiteral("<focal_length value"), io.Focal) && read;
        read = readCalibrationTags(line, io) && read;
        if (!read)
            noteUnreadable(file, raw);
    }
    const int finished = finishAgisoft(*camera);
    if (closeAndDeliver(file, std::move(camera), finished, add, slot, status))
        count = 1;
}

void ImportAgisoftCalibration(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    GuardReader(status, [&] { importAgisoftCalibration(fileName, slot, add, status, count); });
}

static void importAgisoftSensors(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    count = 0;
    TTextFile file;
    auto camera = startAgisoft(file, fileName, QStringLiteral("<sensors next_id"), status);
    if (!camera)
        return;
    InteriorOrientation& io = camera->Interior;
    QString line;
    const QString space = QStringLiteral(" ");
    const QString less = QStringLiteral("<");
    while (file.ReadLine(line)) {
        QString rest = line;
        bool read = true;
        if (!extractTag(rest, QStringLiteral("<sensor id"), space, true).isEmpty()) {
            const QString label = attribute(line, QStringLiteral("label"));
            if (!label.isEmpty())
                camera->Camera = label;
        }
        if (!extractTag(rest, QStringLiteral("<resolution"), space, true).isEmpty()) {
            int value = 0;
            if (TextToInt(attribute(line, QStringLiteral("width")), value))
                io.Sx = value;
            else
                read = false;
            if (TextToInt(attribute(line, QStringLiteral("height")), value))
                io.Sy = value;
            else
                read = false;
        }
        const std::array<std::pair<QString, double*>, 3> properties = {{
            {QStringLiteral("pixel_width"), &io.Px},
            {QStringLiteral("pixel_height"), &io.Py},
            {QStringLiteral("focal_length"), &io.Focal},
        }};
        for (const auto& [name, field] : properties) {
            if (!extractTag(rest, name, less, true).isEmpty()) {
                double value = 0.0;
                if (TextToFloat(attribute(line, QStringLiteral("value")), value))
                    *field = value;
                else
                    read = false;
            }
        }
        if (!readCalibrationTags(rest, io) || !read)
            noteUnreadable(file, line);
    }
    const int finished = finishAgisoft(*camera);
    if (closeAndDeliver(file, std::move(camera), finished, add, slot, status))
        count = 1;
}

void ImportAgisoftSensors(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    GuardReader(status, [&] { importAgisoftSensors(fileName, slot, add, status, count); });
}

// ---- Pix4D -----------------------------------------------------------------------------------------

static void importPix4dCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    count = 0;
    TTextFile file;
    auto camera = openCameraFile(file, fileName, status);
    if (!camera)
        return;
    InteriorOrientation& io = camera->Interior;
    QString line;
    if (!findLine(file, QStringLiteral("camera model"), line)) {
        status = file.Status();
        file.Close();
        return;
    }
    if (!file.ReadLine(line) || !file.ReadLine(line)) {
        status = endStatus(file, tsReadError);
        file.Close();
        return;
    }
    const QStringList name = words(line);
    // The picture size is needed for the principal point: a name line without it is unreadable.
    if (name.size() < 3 || !TextToInt(name[1], io.Sx) || !TextToInt(name[2], io.Sy) || io.Sx < 0 || io.Sy < 0) {
        status = StatusFieldUnreadable;
        file.Close();
        return;
    }
    camera->Camera = name[0].left(name[0].indexOf(QLatin1Char('.')));  // indexOf -1: the whole name
    std::vector<double> k1, k2, k3, radial, tangential;
    status = tsOk;
    if (!realsOfLine(file, 3, k1, status) || !realsOfLine(file, 3, k2, status) || !realsOfLine(file, 3, k3, status) ||
        !realsOfLine(file, 3, radial, status) || !realsOfLine(file, 2, tangential, status)) {
        file.Close();
        return;
    }
    // A value that did not read was noted; what is made of it keeps the plain camera's value.
    io.Px = io.Py = 1.0;
    takeRead(io.Ck, -(k1[0] * io.Px + k2[1] * io.Py) / 2.0);
    io.Focal = std::fabs(io.Ck);
    // Image x runs to the right from the picture centre like the columns, y upwards against the rows.
    // Not Sx/2 - K13, which puts the principal point on the mirrored side of the pixel transform.
    takeRead(io.Xh, (k1[2] - io.Sx / 2.0) * io.Px);
    takeRead(io.Yh, (io.Sy / 2.0 - k2[2]) * io.Py);
    takeRead(io.A1, radial[0]);
    takeRead(io.A2, radial[1]);
    takeRead(io.A3, radial[2]);
    takeRead(io.B1, tangential[0]);
    takeRead(io.B2, tangential[1]);
    io.R0 = 0.0;
    setCentredFormat(io, io.Sx * io.Px, io.Sy * io.Py);
    camera->Modified = true;
    if (closeAndDeliver(file, std::move(camera), tsOk, add, slot, status))
        count = 1;
}

void ImportPix4dCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count)
{
    GuardReader(status, [&] { importPix4dCamera(fileName, slot, add, status, count); });
}

// ---- Keyword and label texts ------------------------------------------------------------------------

// A line of one of the panorama keys, whatever its value.
static bool isPanoramaKey(const QString& line)
{
    for (const char* key : {"BildNr", "BildSektor_in_Pixel", "Bildhoehe_in_Pixel", "Pixel_Delta", "ZylinderHorizont"}) {
        QString l = line, value;
        if (ReadKeyString(QLatin1Char('='), l, QLatin1String(key), value))
            return true;
    }
    return false;
}

static void importPanoramaCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    TTextFile file;
    auto camera = openCameraFile(file, fileName, status);
    if (!camera)
        return;
    camera->CameraType = 3;
    int number = 0, sector = 0, height = 0;
    bool named = false;
    double delta = 0.0, horizon = 0.0;
    const QChar eq = QLatin1Char('=');
    QString line;
    while (file.ReadLine(line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        QString l = line;
        int i = 0;
        double r = 0.0;
        if ((l = line, ReadKeyInt(eq, l, QStringLiteral("BildNr"), i))) {
            number = i;
            named = true;
        } else if ((l = line, ReadKeyInt(eq, l, QStringLiteral("BildSektor_in_Pixel"), i))) {
            sector = i;
        } else if ((l = line, ReadKeyInt(eq, l, QStringLiteral("Bildhoehe_in_Pixel"), i))) {
            height = i;
        } else if ((l = line, ReadKeyFloat(eq, l, QStringLiteral("Pixel_Delta"), r))) {
            delta = r;
        } else if ((l = line, ReadKeyFloat(eq, l, QStringLiteral("ZylinderHorizont"), r))) {
            horizon = r;
        } else if (isPanoramaKey(line)) {
            // Named, not passed over: the camera would come with a sector or height of 0 unsaid.
            noteUnreadable(file, line);
        }
    }
    status = file.Close();
    if (status != tsOk)
        return;
    // The radius is 1 / angle per pixel: without a positive angle there is no cylinder.
    if (!(delta > 0.0) || sector < 0 || height < 0) {
        status = StatusFieldUnreadable;
        return;
    }
    if (named)
        camera->Camera = QString::number(number);
    InteriorOrientation& io = camera->Interior;
    const double radiansPerPixel = delta * std::numbers::pi / 200.0;
    io.Ps = radiansPerPixel * sector;
    io.Pr = 1.0 / radiansPerPixel;
    io.Ck = io.Pr;
    io.Focal = std::fabs(io.Ck);
    io.Xh = 0.0;
    io.Yh = height / 2.0 - horizon;
    io.A1 = io.A2 = io.A3 = io.B1 = io.B2 = io.C1 = io.C2 = io.C3 = 0.0;
    io.FormatXmin = -0.5;
    io.FormatXmax = sector - 0.5;
    io.FormatYmin = -height / 2.0;
    io.FormatYmax = height / 2.0;
    io.FormatWidth = sector;
    io.FormatHeight = height;
    io.Sx = sector;
    io.Sy = height;
    io.Px = io.Py = 1.0;
    camera->Modified = true;
    DeliverCamera(std::move(camera), add, slot);
}

void ImportPanoramaCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    GuardReader(status, [&] { importPanoramaCamera(fileName, slot, add, status); });
}

static void importLpsCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    TTextFile file;
    auto camera = openCameraFile(file, fileName, status);
    if (!camera)
        return;
    InteriorOrientation& io = camera->Interior;
    const QString colon = QStringLiteral(":");
    auto valueOf = [&](const QString& text, double& field) {
        double value = 0.0;
        if (TextToFloat(after(text, colon).trimmed(), value))
            field = value;
        else
            noteUnreadable(file, text);
    };
    // The values that follow a label line; false when the file ends first.
    auto nextValues = [&](std::initializer_list<double*> fields) {
        QString next;
        for (double* field : fields) {
            if (!file.ReadLine(next))
                return false;
            valueOf(next.trimmed(), *field);
        }
        return true;
    };
    QString line;
    status = tsOk;
    while (status == tsOk && file.ReadLine(line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.contains(QLatin1String("Camera Name"))) {
            const qsizetype first = line.indexOf(quote);
            const qsizetype last = line.lastIndexOf(quote);
            if (first >= 0 && last > first)
                camera->Camera = line.mid(first + 1, last - first - 1);
        } else if (line.contains(QLatin1String("Focal Length"))) {
            valueOf(line, io.Ck);
            io.Ck = -std::fabs(io.Ck);
            io.Focal = std::fabs(io.Ck);
        } else if (line.contains(QLatin1String("Principal Point"))) {
            if (!nextValues({&io.Xh, &io.Yh}))
                status = endStatus(file, tsReadError);
        } else if (line.contains(QLatin1String("Radial Lens"))) {
            QString skipped;
            if (!file.ReadLine(skipped) || !nextValues({&io.A1, &io.A2}))
                status = endStatus(file, tsReadError);
        }
    }
    const int closed = file.Close();
    if (status == tsOk)
        status = closed;
    if (status != tsOk)
        return;
    DeliverCamera(std::move(camera), add, slot);
}

void ImportLpsCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    GuardReader(status, [&] { importLpsCamera(fileName, slot, add, status); });
}

static void importIWitnessCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    TTextFile file;
    auto camera = openCameraFile(file, fileName, status);
    if (!camera)
        return;
    InteriorOrientation& io = camera->Interior;
    const QString eq = QStringLiteral("=");
    const QString mm = QStringLiteral("mm");
    QString line;
    auto setReal = [&](const QString& text, double& field) {
        double value = 0.0;
        if (TextToFloat(text, value))
            field = value;
        else
            noteUnreadable(file, line);
    };
    // The sign of the distortion terms is the opposite of ours.
    auto setNegated = [&](const QString& text, double& field) {
        setReal(text, field);
        field = -field;
    };
    while (file.ReadLine(line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.contains(QLatin1String("Camera number"))) {
            camera->Camera = between(line, QStringLiteral(":"), QStringLiteral(","));
        } else if (line.contains(QLatin1String("Resolution"))) {
            QString rest = after(line, QStringLiteral(":")).trimmed();
            if (rest.contains(QLatin1Char(':')))
                rest = after(rest, QStringLiteral(":"));
            const qsizetype x = rest.indexOf(QLatin1Char('x'));
            int value = 0;
            if (x >= 0 && TextToInt(rest.left(x).trimmed(), value))
                io.Sx = value;
            else
                noteUnreadable(file, line);
            if (x >= 0)
                rest.remove(0, x + 2);
            const QString pixels = QStringLiteral("pixels");
            const qsizetype p = rest.indexOf(pixels);
            if (p >= 0 && TextToInt(rest.left(p).trimmed(), value))
                io.Sy = value;
            else
                noteUnreadable(file, line);
            if (p >= 0)
                rest.remove(0, p + pixels.size());
            setReal(between(rest, eq, mm), io.Px);
            io.Py = io.Px;
            const double w = io.Sx * io.Px;
            const double h = io.Sy * io.Px;
            io.FormatWidth = w;
            io.FormatHeight = h;
            io.FormatXmin = -w / 2.0;
            io.FormatXmax = w / 2.0;
            io.FormatYmin = -h / 2.0;
            io.FormatYmax = h / 2.0;
        } else if (line.contains(QLatin1String("c ="))) {
            setReal(between(line, eq, mm), io.Ck);
            io.Ck = -std::fabs(io.Ck);
            io.Focal = std::fabs(io.Ck);
        } else if (line.contains(QLatin1String("xp ="))) {
            setReal(between(line, eq, mm), io.Xh);
        } else if (line.contains(QLatin1String("yp ="))) {
            setReal(between(line, eq, mm), io.Yh);
        } else if (line.contains(QLatin1String("K1 ="))) {
            setNegated(between(line, eq, QString()), io.A1);
        } else if (line.contains(QLatin1String("K2 ="))) {
            setNegated(between(line, eq, QString()), io.A2);
        } else if (line.contains(QLatin1String("K3 ="))) {
            setNegated(between(line, eq, QString()), io.A3);
        } else if (line.contains(QLatin1String("P1 ="))) {
            setNegated(between(line, eq, QString()), io.B1);
        } else if (line.contains(QLatin1String("P2 ="))) {
            setNegated(between(line, eq, QString()), io.B2);
        } else if (line.contains(QLatin1String("B1 ="))) {
            setNegated(between(line, eq, QString()), io.C1);
        } else if (line.contains(QLatin1String("B2 ="))) {
            setNegated(between(line, eq, QString()), io.C2);
        }
    }
    status = file.Close();
    if (status != tsOk)
        return;
    // Refused: a negative pixel count would give the camera a wrong format window.
    if (io.Sx < 0 || io.Sy < 0) {
        status = StatusFieldUnreadable;
        return;
    }
    DeliverCamera(std::move(camera), add, slot);
}

void ImportIWitnessCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status)
{
    GuardReader(status, [&] { importIWitnessCamera(fileName, slot, add, status); });
}
