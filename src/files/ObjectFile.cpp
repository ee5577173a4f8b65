#include "ObjectFile.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "Rotations.h"
#include "Services.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StatusCodes.h"
#include "StlFile.h"
#include "StringUnit.h"
#include "SaveTransaction.h"
#include "TextFiles.h"
#include "Units.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

// ---- Number forms -------------------------------------------------------------------------------

namespace {

bool isBlankChar(char16_t c)
{
    return c <= 32;
}

QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankChar(s[b].unicode()))
        ++b;
    while (e > b && isBlankChar(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b);
}

// Writes the E-form into out (room for 40 characters); returns the end.
char* writeEForm(char* out, double value)
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    *out++ = value < 0 ? '-' : ' ';
    // Straight into place: "d.dddddddddddddde+XX" (two or three exponent digits), the exponent then
    // widened to four digits where it stands.
    const auto [end, ec] = std::to_chars(out, out + 38, std::fabs(value), std::chars_format::scientific, 14);
    if (ec != std::errc() || end - out < 20 || out[16] != 'e')
        return ec == std::errc() ? end : out;
    out[16] = 'E';
    const char d0 = out[18], d1 = out[19];
    if (end - out == 20) {
        out[18] = '0';
        out[19] = '0';
        out[20] = d0;
        out[21] = d1;
    } else {
        const char d2 = out[20];
        out[18] = '0';
        out[19] = d0;
        out[20] = d1;
        out[21] = d2;
    }
    return out + 22;
}

// Fixed point with the decimals; exact halves rounded away from zero. buf must hold 400 + decimals.
char* writeFForm(char* buf, size_t size, double value, int decimals)
{
    if (!std::isfinite(value))
        return writeEForm(buf, value);
    decimals = std::max(decimals, 0);
    // A double lies exactly halfway at `decimals` places when |value| * 2^(decimals + 1) is an odd
    // integer; it is nudged outwards so that the half goes away from zero.
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    if (std::isfinite(scaled) && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0)
        value = std::copysign(std::nextafter(std::fabs(value), std::numeric_limits<double>::infinity()), value);
    const auto [end, ec] = std::to_chars(buf, buf + size, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? end : buf;
}

char* writeInt(char* out, int value, int width)
{
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    const int n = int(end - buf);
    for (int k = n; k < width; ++k)
        *out++ = ' ';
    std::memcpy(out, buf, size_t(n));
    return out + n;
}

bool parseReal(QStringView text, double& value)
{
    return ParseFloatText(text, value);
}

}  // namespace

QString EFormText(double value)
{
    char buf[40];
    const char* end = writeEForm(buf, value);
    return QString::fromLatin1(buf, end - buf);
}

QString FFormText(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 1000);
    std::string buf(size_t(400 + std::max(decimals, 0)), '\0');
    const char* end = writeFForm(buf.data(), buf.size(), value, decimals);
    return QString::fromLatin1(buf.data(), end - buf.data());
}

QString IFormText(int value, int width)
{
    char buf[32 + 16];
    const char* end = writeInt(buf, value, std::min(width, 32));
    QString text = QString::fromLatin1(buf, end - buf);
    return width > 32 ? text.rightJustified(width) : text;
}

bool LengthUnitFactor(int unit, double& factor)
{
    if (unit < 0 || unit > 5)
        return false;
    factor = GetUnitFactor(LengthFamily, unit, 0.0);
    return true;
}

bool ParseRealText(QStringView text, double& value)
{
    return parseReal(text, value);
}

bool ParseIntText(QStringView text, int& value)
{
    return TextToInt(trimmedView(text).toString(), value);
}

// ---- TNumberLineWriter ---------------------------------------------------------------------------

namespace {
constexpr size_t writerChunk = size_t(1) << 20;
// Room kept behind the chunk for one number of any form (fixed point of the largest double).
constexpr size_t writerReserve = 1024;
}

TNumberLineWriter::TNumberLineWriter(TTextFile& file) : file_(file)
{
    buffer_.resize(writerChunk + writerReserve);
}

TNumberLineWriter::~TNumberLineWriter()
{
    Flush();
}

char* TNumberLineWriter::room(size_t n)
{
    if (used_ + n > buffer_.size()) {
        Flush();
        if (n > buffer_.size())
            buffer_.resize(n);
    }
    return buffer_.data() + used_;
}

void TNumberLineWriter::put(const char* text, size_t n)
{
    std::memcpy(room(n), text, n);
    used_ += n;
}

void TNumberLineWriter::Text(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    put(bytes.constData(), size_t(bytes.size()));
}

void TNumberLineWriter::Ascii(const char* text)
{
    put(text, std::strlen(text));
}

void TNumberLineWriter::Char(char c)
{
    *room(1) = c;
    ++used_;
}

void TNumberLineWriter::EForm(double value)
{
    char* at = room(40);
    used_ += size_t(writeEForm(at, value) - at);
}

void TNumberLineWriter::FForm(double value, int decimals)
{
    // More decimals than a double holds digits are written as zeros; a setting beyond any sense
    // is cut so that the buffer stays bounded.
    decimals = std::clamp(decimals, 0, 1000);
    const size_t size = size_t(400 + decimals);
    char* at = room(size);
    used_ += size_t(writeFForm(at, size, value, decimals) - at);
}

void TNumberLineWriter::Int(int value, int width)
{
    if (width > 32) {
        Text(IFormText(value, width));
        return;
    }
    char* at = room(48);
    used_ += size_t(writeInt(at, value, width) - at);
}

void TNumberLineWriter::EndLine()
{
    char* at = room(2);
    at[0] = '\r';
    at[1] = '\n';
    used_ += 2;
    if (used_ >= writerChunk)
        Flush();
}

void TNumberLineWriter::Flush()
{
    if (used_ == 0)
        return;
    file_.Write(QString::fromUtf8(buffer_.data(), qsizetype(used_)));
    used_ = 0;
}

// ---- TNumberCutter -------------------------------------------------------------------------------

QStringView TNumberCutter::Token()
{
    rest_ = trimmedView(rest_);
    const qsizetype p = rest_.indexOf(separator_);
    QStringView token;
    if (p < 0) {
        token = rest_;
        rest_ = QStringView();
    } else {
        token = rest_.left(p);
        rest_ = rest_.mid(p + 1);
    }
    return token;
}

QStringView TNumberCutter::Rest() const
{
    return trimmedView(rest_);
}

bool TNumberCutter::noteFailure(QStringView token)
{
    if (!token.isEmpty() && unreadToken_.isNull())
        unreadToken_ = token.toString();
    if (IsNumberLike(token)) {
        if (!garbled_)
            garbledToken_ = token.toString();
        garbled_ = true;
    }
    return false;
}

bool TNumberCutter::Real(double& value)
{
    const QStringView token = Token();
    return parseReal(token, value) || noteFailure(token);
}

bool TNumberCutter::RoundedInt(int& value)
{
    const QStringView token = Token();
    double v = 0;
    if (!parseReal(token, v))
        return noteFailure(token);
    const double r = std::nearbyint(v);
    if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max()))) {
        if (unreadToken_.isNull())
            unreadToken_ = token.toString();
        if (!garbled_)
            garbledToken_ = token.toString();
        garbled_ = true;
        return false;
    }
    value = int(r);
    return true;
}

bool TNumberCutter::Int(int& value)
{
    const QStringView token = Token();
    return ParseIntText(token, value) || noteFailure(token);
}

// ---- TLineSource ---------------------------------------------------------------------------------

bool TLineSource::Next(QString& line)
{
    if (back_) {
        back_ = false;
        line = last_;
        passed_ = 0;
        return true;
    }
    const int before = file_.LineNumber();
    if (!file_.ReadLine(line))
        return false;
    number_ = file_.LineNumber();
    passed_ = std::max(0, number_ - before - 1);
    last_ = line;
    return true;
}

// ---- TFileProgress -------------------------------------------------------------------------------

TFileProgress::TFileProgress(TevoServices* services) : services_(services)
{
    if (services_) {
        services_->ShowProgressBar();
        services_->SetProgressPosition(0);
    }
}

TFileProgress::~TFileProgress()
{
    if (services_)
        services_->HideProgressBar();
}

void TFileProgress::Step(long long done, long long total)
{
    if (!services_ || total <= 0)
        return;
    const int position = int(std::clamp<long long>(std::llround(double(done) * 100.0 / double(total)), 0, 100));
    if (position != position_) {
        position_ = position;
        services_->SetProgressPosition(position);
    }
}

// ---- Object file reader --------------------------------------------------------------------------

namespace {

bool isKeyWord(QStringView key, const char* name)
{
    return key.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

// A table of style keys whose fields share one type.
template <class Field>
struct KeyField {
    const char* key;
    Field* field;
};

// The field of the table's key the line holds takes the value in the field's type (a byte keeps the
// low 8 bits); false when the table has no such key.
template <class Field, std::size_t N>
bool takeKeyField(QStringView key, const KeyField<Field> (&keys)[N], int n)
{
    for (const KeyField<Field>& k : keys)
        if (isKeyWord(key, k.key)) {
            *k.field = static_cast<Field>(n);
            return true;
        }
    return false;
}

// The date the writer gives a body without a date (an invalid one it leaves empty): no damage.
QString zeroDateText()
{
    QString text;
    DateTimeToText(true, GermanFormatSettings(), text, 0);
    return text;
}

bool startsPointLine(QStringView line)
{
    if (line.isEmpty())
        return false;
    const char16_t c = line[0].unicode();
    return (c >= u'0' && c <= u'9') || c == u'-';
}

// A path read from the object file: a relative one is taken from the object file's folder.
QString resolvedSidePath(const QString& path, const QString& objectFile)
{
    if (path.isEmpty())
        return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(p).isAbsolute())
        return p;
    return QFileInfo(objectFile).absoluteDir().filePath(p);
}

struct PointLineValues {
    ObjectPointRecord point;
    bool deviations = false;
    bool active = true;
    bool hasMatrix = false;
};

// A point line takes at least a number, three coordinates and a line end ("1 1 1 1" CR LF).
constexpr qint64 minimumPointLineBytes = 9;
// Point storage is sized from the file once a list holds this many points.
constexpr size_t reserveAfterPoints = 1024;

// The keys of the native object file.
bool isNativeKey(QStringView key)
{
    static const char* const keys[] = {
        "Point", "Body", "BodyCreated", "BodyModified", "MinMax", "BodyType", "ReferencePoints", "BodyRotation",
        "Transformation", "ObjectBorders", "Layer", "PointCloudTrans", "Polygon", "Unit", "Pointcloud",
        "PointcloudRasterX", "PointcloudRasterY", "Triangles", "PointImages", "BodyCovariances", "BodyTexture",
        "PointShow", "PointTextShow", "PointSymbol", "PointBrushStyle", "LineType", "LineShow", "PointSize",
        "PointTextSize", "LineWidth", "BodyColor", "PointColor", "PointBrushColor", "LineColor", "BodyActive",
        "ReferencePlane", "PolyColor", "PolyStyle", "Copies", "Closing", "PolygonActive", "PointCloudFormat",
        "PointCloudOrder", "PointcloudWidth", "PointcloudHeight",
    };
    return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return isKeyWord(key, k); });
}

class ObjectReader {
public:
    ObjectReader(TTextFile& file, const QString& fileName, TBodyStructure* structure, TBodyRecord* given, int format,
                 Transformation3D& trans, TevoServices* progress)
        : file_(file),
          fileName_(fileName),
          structure_(structure),
          given_(given),
          current_(given),
          format_(format),
          trans_(trans),
          progress_(progress),
          bar_(progress),
          lines_(file)
    {
    }

    TBodyRecord* Run(int& status);

private:
    // The next raw line (trimmed). A file that ends before the key's lines ends reading: what was read
    // stays and the key is named (a read error fails the file).
    bool valueLine(QString& line)
    {
        if (lines_.Next(line)) {
            if (lines_.Passed() > 0) {
                // A line the text reader left out stood here: the key keeps its values, and the line
                // read stays for the next value or key instead of taking the lost line's place.
                lines_.PutBack();
                line.clear();
                markKeyGarbled(lines_.Number() - 1, QString());
                return true;
            }
            line = line.trimmed();
            return true;
        }
        if (file_.Status() != 0) {
            fail(file_.Status());
            return false;
        }
        ++refused_;
        stop_ = true;
        NoteNotTaken(fileName_, keyLine_, keyText_.toString(),
                     QStringLiteral("the file ends before the lines of this key; reading ends here"));
        return false;
    }
    void markKeyGarbled(int line, const QString& token)
    {
        if (keyGarbled_)
            return;
        keyGarbled_ = true;
        garbledLine_ = line;
        garbledToken_ = token;
    }
    // The n numbers of the next line into values. A line that holds a number that does not read, a
    // number too few or too many (a blank inside a number) marks the key refused: no value of the
    // line moves into another field.
    bool valueNumbers(double* values, int n)
    {
        QString line;
        if (!valueLine(line))
            return false;
        if (keyGarbled_ && line.isEmpty())
            return true;
        TNumberCutter cutter(line, QLatin1Char(' '));
        double read[16] = {};
        bool all = true;
        for (int k = 0; k < n; ++k)
            all = cutter.Real(read[k]) && all;
        if (!all || !cutter.AtEnd()) {
            markKeyGarbled(lines_.Number(), line);
            return true;
        }
        std::copy(read, read + n, values);
        return true;
    }
    // The key's value lines held a number that did not read: the key is refused and named.
    bool keyRefused()
    {
        if (!keyGarbled_)
            return false;
        refuse(garbledLine_, garbledToken_,
               QLatin1String(NoteUnreadable) + QStringLiteral("; \"") + keyText_.toString() +
                   QStringLiteral("\" keeps its values"));
        return true;
    }
    // A line or value not taken: counted for the status, and named with its line.
    void refuse(int line, const QString& text, const QString& why)
    {
        ++refused_;
        NoteNotTaken(fileName_, line, text, why);
    }
    void refuse(const QString& text, const QString& why) { refuse(lines_.Number(), text, why); }
    void reservePoints(TCoordinateListXYZ& list);
    void fail(int status)
    {
        if (status_ == 0)
            status_ = status;
    }
    // A key's value outside its range: the field keeps its value, the rest is read.
    void outOfRange()
    {
        refuse(keyLine_, keyText_.toString(),
               QLatin1String(NoteOutOfRange) + QStringLiteral("; the field keeps its value"));
    }

    void skipHeader();
    void handleLine(QString& line);
    void handleKey(QStringView key, QStringView value);
    void handlePointLine(QStringView columns);
    bool parseColumns(QStringView columns, PointLineValues& v);
    void storePoint(PointLineValues& v);
    void newBody(const QString& name);
    void ensureBody();
    void keepFileModified();

    TTextFile& file_;
    QString fileName_;
    TBodyStructure* structure_;
    TBodyRecord* given_;
    TBodyRecord* current_;
    // Per body, the first point of its list that this file gave.
    std::unordered_map<const TBodyRecord*, size_t> firstOfRead_;
    TBodyRecord* created_ = nullptr;  // the body being filled, made by this call
    int createdLine_ = 0;             // the line that made it
    TPolygonRecord* polygon_ = nullptr;
    bool cloudFileExists_ = false;
    TBodyRecord* modifiedOf_ = nullptr;  // the body whose "BodyModified" line was read
    TDateTime fileModified_ = 0;
    int format_;
    Transformation3D& trans_;
    TevoServices* progress_;
    TFileProgress bar_;
    double unit_ = 1.0;  // factor of the file's "Unit" line
    int status_ = 0;
    int pointsRead_ = 0;
    QChar separator_ = QLatin1Char(' ');
    bool stop_ = false;  // the list of a foreign protocol has ended
    const char* endMarker_ = "Minimum";  // the end of an Ax.Ori protocol's list, by its language
    bool keyGarbled_ = false;
    int garbledLine_ = 0;
    QString garbledToken_;
    TLineSource lines_;
    int linesInBody_ = 0;   // lines handled since the current body's "Body" line
    int keyLine_ = 0;       // the line being handled
    QStringView keyText_;   // its text, while it is handled
    int refused_ = 0;  // lines and values not taken (each named)
    qint64 pointLineBytes_ = 0;  // text of the point lines read so far
    qint64 lineBytes_ = 0;       // of the line being handled
    // What stands once: the bodies this call made, and the keys of the current body and polygon, each
    // with its line (in capitals). One met again is named and left out, the first stays.
    QHash<QString, int> bodyLines_;
    QHash<QString, int> bodyKeys_;
    QHash<QString, int> polygonKeys_;
    QHash<QString, int> polygonLines_;  // the current body's polygons
    bool skipping_ = false;             // the lines of a body met again are passed over
    TBodyRecord* beforeSkip_ = nullptr;  // the body filled before it
    bool leaveOutKeyMetAgain(QStringView key, QStringView value);
    void passOverKey(QStringView key, QStringView value);
};

// Reads the key's lines as for no body, so that its value lines are neither taken nor read as keys.
void ObjectReader::passOverKey(QStringView key, QStringView value)
{
    TBodyRecord* const body = std::exchange(current_, nullptr);
    TPolygonRecord* const polygon = std::exchange(polygon_, nullptr);
    handleKey(key, value);
    current_ = body;
    polygon_ = polygon;
}

// Mends a key met again in its body or polygon taking the second value without a word: it is named and
// left out with its value lines. True when the line is used up so.
bool ObjectReader::leaveOutKeyMetAgain(QStringView key, QStringView value)
{
    static const QSet<QString> polygonKeys = {QStringLiteral("POLYCOLOR"), QStringLiteral("POLYSTYLE"),
                                              QStringLiteral("COPIES"), QStringLiteral("CLOSING"),
                                              QStringLiteral("POLYGONACTIVE")};
    // Keys that stand many times in a body, or once in the file.
    static const QSet<QString> many = {QStringLiteral("POINT"), QStringLiteral("BODY"), QStringLiteral("POLYGON"),
                                       QStringLiteral("LAYER"), QStringLiteral("UNIT")};
    if (!current_ || format_ != ofInternal || !isNativeKey(key))
        return false;
    const QString upper = key.toString().toUpper();
    if (many.contains(upper))
        return false;
    const bool ofPolygon = polygonKeys.contains(upper);
    if (ofPolygon && !polygon_)
        return false;
    QHash<QString, int>& seen = ofPolygon ? polygonKeys_ : bodyKeys_;
    const auto first = seen.constFind(upper);
    if (first == seen.constEnd()) {
        seen.insert(upper, keyLine_);
        return false;
    }
    const int line = keyLine_;
    const QString text = keyText_.toString();
    const QString owner = ofPolygon ? QStringLiteral("polygon ") + polygon_->Polygon
                                    : QStringLiteral("body ") + current_->Body;
    const int firstLine = *first;
    passOverKey(key, value);
    refuse(line, text,
           owner + QStringLiteral(" has this key in line %1 already; the line is left out").arg(firstLine));
    return true;
}

void ObjectReader::skipHeader()
{
    QString line;
    if (format_ == ofAxOri) {
        const char* section = "*** Objektpunkte";
        const char* header = "Punkt Nr.";
        while (file_.ReadLine(line)) {
            if (line.contains(QLatin1String("Version"))) {
                if (line.contains(QLatin1String("Protocol of bundle adjustment"))) {
                    section = "*** Object points ***";
                    header = "Point no.";
                    endMarker_ = "minimum";
                }
                break;
            }
        }
        while (file_.ReadLine(line) && !line.contains(QLatin1String(section))) {
        }
        while (file_.ReadLine(line) && !line.contains(QLatin1String(header))) {
        }
    } else if (format_ == ofBundleDresden) {
        while (file_.ReadLine(line) && !line.contains(QLatin1String("        nr.       X            Y            Z"))) {
        }
        file_.ReadLine(line);
    }
}

// Reading a body's points and extents stamps it as changed now; the time its file names wins.
void ObjectReader::keepFileModified()
{
    if (modifiedOf_ && modifiedOf_ == current_)
        current_->BodyModified = fileModified_;
    modifiedOf_ = nullptr;
}

void ObjectReader::newBody(const QString& name)
{
    keepFileModified();
    polygon_ = nullptr;
    cloudFileExists_ = false;
    if (given_) {
        // The given body takes the name; in a list that refers to bodies it is added under it.
        if (structure_) {
            const int index = structure_->IndexOfObject(given_);
            if (index >= 0)
                structure_->RenameBody(index, name);
            else if (!structure_->OwnsItsBodies())
                structure_->AddBodyReference(given_, name, false);
        }
        given_->Body = name;
        current_ = given_;
        return;
    }
    auto body = std::make_unique<TBodyRecord>();
    TBodyRecord* raw = body.get();
    if (!structure_ || structure_->AddBody(body, name, true) < 0) {
        fail(-1);
        return;
    }
    current_ = raw;
    created_ = raw;
    createdLine_ = keyLine_;
}

void ObjectReader::ensureBody()
{
    if (current_)
        return;
    // Mends points before any "Body" line going into a body no list holds when its generated name was taken.
    QString name;
    do {
        ++NewObjectCounter;
        name = QStringLiteral("Object") + QString::number(NewObjectCounter);
    } while (structure_ && structure_->IndexOf(name) >= 0);
    newBody(name);
}

bool ObjectReader::parseColumns(QStringView columns, PointLineValues& v)
{
    ObjectPointRecord& p = v.point;
    const QChar sep = columns.contains(separator_) ? separator_ : QLatin1Char(' ');
    TNumberCutter c(columns, sep);
    bool numberRead = false;
    auto number = [&](bool signedActive) {
        int n = 0;
        if (c.RoundedInt(n)) {
            numberRead = true;
            if (signedActive && n < 0) {
                v.active = false;
                n = n == std::numeric_limits<int>::min() ? 0 : -n;
            }
            p.PointNumber = n;
        }
    };
    // A point needs its three coordinates: a line of other text is no point at the origin.
    bool coordinates = false;
    bool someRead = false;  // a coordinate read: a point line, not a line of words
    auto xyz = [&]() {
        const bool x = c.Real(p.X);
        const bool y = c.Real(p.Y);
        const bool z = c.Real(p.Z);
        coordinates = x && y && z;
        someRead = x || y || z;
    };
    int deviationColumns = 0;  // how many of the three deviation columns the line holds
    auto deviations = [&]() {
        double sx = 0, sy = 0, sz = 0;
        const auto cut = [&](double& value) {
            deviationColumns += c.AtEnd() ? 0 : 1;
            return c.Real(value);
        };
        const bool a = cut(sx);
        const bool b = cut(sy);
        const bool d = cut(sz);
        if (a && b && d) {
            p.SX = sx;
            p.SY = sy;
            p.SZ = sz;
            v.deviations = true;
        }
    };
    auto code = [&]() {
        int n = 0;
        if (c.RoundedInt(n))
            p.PointCode = n;
    };
    switch (format_) {
    case ofInternal:
    case ofPtXYZSigmaCode:
        number(true);
        xyz();
        deviations();
        code();
        break;
    case ofAicon:
    case ofPtXYZSigma:
    case ofBundleDresden:
        number(false);
        xyz();
        deviations();
        break;
    case ofAxOri:
        if (columns.contains(QLatin1String("***")))
            return false;
        number(false);
        if (c.Rest().contains(QLatin1Char('(')))
            c.Token();
        xyz();
        deviations();
        break;
    case ofPtXYZCode:
        number(false);
        xyz();
        code();
        break;
    case ofPtXYZ:
        number(false);
        xyz();
        break;
    case ofXYZ:
        xyz();
        break;
    case ofXYZSigma:
        xyz();
        deviations();
        code();
        break;
    case ofXYZRGB: {
        xyz();
        int r = 0, g = 0, b = 0;
        if (c.RoundedInt(r) && c.RoundedInt(g) && c.RoundedInt(b))
            p.Color = ComposeColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        break;
    }
    case ofPtXYZSigmaCodeTime: {
        number(true);
        xyz();
        deviations();
        code();
        QString rest = c.Rest().toString();
        TDateTime stamp = 0;
        if (CutDateTimeToken(rest, stamp, sep))
            p.TimeStamp = stamp;
        break;
    }
    case ofPtXYZEig:
    case ofPtXYZCov: {
        number(false);
        xyz();
        if (format_ == ofPtXYZEig) {
            QString skipped;
            for (int k = 0; k < 3 && status_ == 0 && !stop_; ++k)
                valueLine(skipped);
        }
        for (int row = 0; row < 3 && status_ == 0 && !stop_; ++row)
            valueNumbers(&p.Covariance.e[3 * row], 3);
        if (status_ != 0 || stop_)
            return false;
        // Variances below zero are no covariance matrix: the deviations stay 0.
        const Matrix3x3& m = p.Covariance;
        if (m(1, 1) >= 0 && m(2, 2) >= 0 && m(3, 3) >= 0) {
            p.SX = std::sqrt(m(1, 1));
            p.SY = std::sqrt(m(2, 2));
            p.SZ = std::sqrt(m(3, 3));
        } else {
            outOfRange();
        }
        v.deviations = true;
        v.hasMatrix = true;
        break;
    }
    case ofFreeFormat: {
        int image = 0;
        constexpr double unread = std::numeric_limits<double>::quiet_NaN();
        double sx = unread, sy = unread, sz = unread;
        const QString layout = LayoutSettings.ImportOptions.FormatString;
        const int st = ParsePointColumns(columns.toString(), layout, image, p.PointNumber, p.PointCode, p.X, p.Y, p.Z,
                                         sx, sy, sz);
        if (st != 0) {
            fail(-1);
            return false;
        }
        coordinates = true;
        if (!std::isnan(sx) && !std::isnan(sy) && !std::isnan(sz)) {
            p.SX = sx;
            p.SY = sy;
            p.SZ = sz;
            v.deviations = true;
        }
        break;
    }
    default:
        return false;
    }
    if ((format_ == ofInternal || format_ == ofPtXYZSigmaCode) && numberRead && !c.Garbled() && !keyGarbled_ &&
        (c.Unread() || !c.AtEnd())) {
        // A column that does not read, or one too many (a blank inside a number), would move a
        // value into another field: the line is named and left out.
        refuse(lines_.Number(), c.Unread() ? c.UnreadToken() : QString(keyText_.toString()),
               (c.Unread() ? QLatin1String(NoteUnreadable)
                           : QStringLiteral("the line holds more columns than a point line")) +
                   QStringLiteral("; the point of this line is left out"));
        return false;
    }
    if (c.Garbled() || keyGarbled_) {
        const bool inLine = c.Garbled();
        refuse(inLine ? lines_.Number() : garbledLine_, inLine ? c.GarbledToken() : garbledToken_,
               QLatin1String(NoteUnreadable) + QStringLiteral("; point ") + QString::number(p.PointNumber) +
                   QStringLiteral(" is left out"));
        return false;
    }
    // One or two deviation columns where a code follows them: a column is missing, and which one is not
    // known: the point keeps no deviations and code 0, as the columns give, and the line is named.
    // Mends the code being taken for a deviation, and dropped with them, in silence.
    const bool codeFollows = format_ == ofInternal || format_ == ofPtXYZSigmaCode || format_ == ofXYZSigma ||
                             format_ == ofPtXYZSigmaCodeTime;
    if (coordinates && codeFollows && deviationColumns > 0 && deviationColumns < 3) {
        refuse(lines_.Number(), keyText_.toString(),
               QStringLiteral("a column is missing; point ") + QString::number(p.PointNumber) +
                   QStringLiteral(" is kept without standard deviations and code"));
    }
    // Mends a point line without its three coordinates being dropped in silence, and then by the next save.
    if (!coordinates && (numberRead || someRead))
        refuse(lines_.Number(), keyText_.toString(),
               (c.Unread() ? QLatin1String(NoteUnreadable) : QStringLiteral("a coordinate is missing")) +
                   QStringLiteral("; point ") + QString::number(p.PointNumber) + QStringLiteral(" is left out"));
    return coordinates;
}

void ObjectReader::storePoint(PointLineValues& v)
{
    ObjectPointRecord& p = v.point;
    if (p.PointNumber <= 0)
        return;
    ensureBody();
    if (!current_)
        return;
    const double s = trans_.Scale;
    p.X = (p.X * unit_ + trans_.ShiftX) * s;
    p.Y = (p.Y * unit_ + trans_.ShiftY) * s;
    p.Z = (p.Z * unit_ + trans_.ShiftZ) * s;
    if (v.deviations) {
        const double f = unit_ * s;
        p.SX *= f;
        p.SY *= f;
        p.SZ *= f;
        if (v.hasMatrix)
            Matrix33Scale(p.Covariance, p.Covariance, f * f);
    } else {
        p.SX = p.SY = p.SZ = 0;
    }
    // A value that the unit or the transformation carries beyond the range of a double.
    bool finite = std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) && std::isfinite(p.SX) &&
                  std::isfinite(p.SY) && std::isfinite(p.SZ);
    for (const double e : p.Covariance.e)
        finite = finite && std::isfinite(e);
    if (!finite) {
        refuse(keyLine_, keyText_.toString(),
               QStringLiteral("a value lies beyond the range of numbers; point ") + QString::number(p.PointNumber) +
                   QStringLiteral(" is left out"));
        return;
    }
    p.PointOff = v.active ? 0 : 1;
    if (!current_->Points)
        current_->Points = std::make_unique<TCoordinateListXYZ>(current_);
    // Appended directly: the list's index of numbers follows each point, and the body's extents and
    // stamp are renewed once at the end.
    TCoordinateListXYZ& list = *current_->Points;
    // Mends a doubled point line being taken twice: a number this file gave the body before is named.
    const auto first = firstOfRead_.try_emplace(current_, list.Points.size()).first->second;
    if (const int before = list.Index.Find(list.Points, p.PointNumber); before >= 0 && size_t(before) >= first) {
        refuse(keyLine_, keyText_.toString(),
               QStringLiteral("point ") + QString::number(p.PointNumber) +
                   QStringLiteral(" stands in the body already; this line is left out"));
        return;
    }
    if (list.Points.size() == reserveAfterPoints)
        reservePoints(list);
    list.Points.push_back(p);
    list.Index.NoteAppended(list.Points);
    list.Count = int(list.Points.size());
    list.MinX = std::min(list.MinX, p.X);
    list.MinY = std::min(list.MinY, p.Y);
    list.MinZ = std::min(list.MinZ, p.Z);
    list.MaxX = std::max(list.MaxX, p.X);
    list.MaxY = std::max(list.MaxY, p.Y);
    list.MaxZ = std::max(list.MaxZ, p.Z);
    list.CentreX = (list.MinX + list.MaxX) / 2.0;
    list.CentreY = (list.MinY + list.MaxY) / 2.0;
    list.CentreZ = (list.MinZ + list.MaxZ) / 2.0;
    list.Objectborders = 1;
    ++pointsRead_;
    pointLineBytes_ += lineBytes_;
}

// Sizes the list once for the points the rest of the file can hold, at the size of the point lines
// read so far (never below the shortest point line), instead of growing it step by step. A count
// written in the file is never used for this.
void ObjectReader::reservePoints(TCoordinateListXYZ& list)
{
    const qint64 left = file_.BytesLeft();
    if (left <= 0 || pointsRead_ <= 0)
        return;
    const qint64 perLine = std::max(minimumPointLineBytes, pointLineBytes_ / pointsRead_);
    const size_t wanted = list.Points.size() + size_t(left / perLine) + 1;
    try {
        list.Points.reserve(wanted);
    } catch (...) {
        // Without the room the list grows as it goes.
    }
}

void ObjectReader::handlePointLine(QStringView columns)
{
    PointLineValues v;
    v.point.PointNumber = pointsRead_ + 1;
    keyGarbled_ = false;
    if (parseColumns(columns, v) && status_ == 0)
        storePoint(v);
}

void ObjectReader::handleLine(QString& line)
{
    if (format_ == ofBundleDresden) {
        // Fixed columns of the protocol.
        const QString rebuilt = line.mid(3, 21) + QStringLiteral("  ") + line.mid(26, 12) + QStringLiteral("  ") +
                                line.mid(39, 12) + QStringLiteral("  ") + line.mid(58, 12) + QStringLiteral("  ") +
                                line.mid(74, 12) + QStringLiteral("  ") + line.mid(90, 12);
        if (rebuilt.trimmed().startsWith(QLatin1String("-------"))) {
            stop_ = true;
            return;  // the line under the list, no point
        }
        line = rebuilt;
    } else if (format_ == ofAxOri) {
        if (line.contains(QLatin1String(endMarker_)) || line.contains(QLatin1String("Minimale Standard")))
            stop_ = true;
    }
    const QStringView t = QStringView(line).trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return;
    keyLine_ = lines_.Number();
    ++linesInBody_;
    keyText_ = t;
    // The lines of a body met again are left out with it, up to the next body.
    if (skipping_ && (startsPointLine(t) || t.startsWith(QLatin1String("Point "), Qt::CaseInsensitive)))
        return;
    if (startsPointLine(t)) {
        handlePointLine(t);
        return;
    }
    qsizetype blank = 0;
    while (blank < t.size() && t[blank].unicode() > 32)
        ++blank;
    if (leaveOutKeyMetAgain(t.left(blank), t.mid(blank).trimmed()))
        return;
    handleKey(t.left(blank), t.mid(blank).trimmed());
}

void ObjectReader::handleKey(QStringView key, QStringView value)
{
    int n = 0;
    const bool isInt = ParseIntText(value, n);
    TBodyRecord* b = current_;

    keyGarbled_ = false;
    if (format_ == ofInternal && !isNativeKey(key)) {
        refuse(keyText_.toString(), QStringLiteral("the key is not known; the line is left out"));
        return;
    }
    // The count or field of a key followed by value lines does not read: the lines are read all
    // the same, so that they are not taken for points or keys.
    auto countUnread = [&] {
        if (!isInt)
            refuse(keyText_.toString(), QLatin1String(NoteUnreadable) + QStringLiteral("; the lines that follow it are read"));
    };
    if (isKeyWord(key, "Point")) {
        handlePointLine(value);
        return;
    }
    if (isKeyWord(key, "Body")) {
        if (created_ && current_ == created_ && linesInBody_ == 1 && current_->Body == value) {
            // A body line repeated at once would add an empty second body of the same name.
            refuse(keyText_.toString(), QStringLiteral("the line repeats the body line before it; it is left out"));
            return;
        }
        const QString upper = value.toString().toUpper();
        // Mends a body met again further on making a second body of one name: it is named and left
        // out with its lines, the first stays.
        if (!given_ && bodyLines_.contains(upper)) {
            refuse(keyText_.toString(), QStringLiteral("the body stands in line %1 already; this body is left out")
                                            .arg(bodyLines_.value(upper)));
            if (!skipping_)
                beforeSkip_ = current_;
            skipping_ = true;
            current_ = nullptr;
            polygon_ = nullptr;
            linesInBody_ = 0;
            return;
        }
        if (skipping_) {
            skipping_ = false;
            current_ = beforeSkip_;
        }
        bodyLines_.insert(upper, keyLine_);
        bodyKeys_.clear();
        polygonKeys_.clear();
        polygonLines_.clear();
        newBody(value.toString());
        linesInBody_ = 0;
        return;
    }
    if (isKeyWord(key, "BodyCreated") || isKeyWord(key, "BodyModified")) {
        const TDateTime t = TextToDateTime(value.toString(), true, GermanFormatSettings());
        if (t == 0 && !value.isEmpty() && value != zeroDateText()) {
            // Mends a date that does not read passing in silence.
            refuse(keyText_.toString(), QLatin1String(NoteUnreadable) + QStringLiteral("; the field keeps its value"));
            return;
        }
        if (b && t != 0) {
            if (isKeyWord(key, "BodyCreated")) {
                b->BodyCreated = t;
            } else {
                b->BodyModified = t;
                modifiedOf_ = b;
                fileModified_ = t;
            }
        }
        return;
    }
    // Keys followed by lines of numbers: the lines are read with or without a body.
    if (isKeyWord(key, "MinMax")) {
        countUnread();
        double v[6] = {};
        if (b) {
            v[0] = b->MinPoint.X, v[1] = b->MinPoint.Y, v[2] = b->MinPoint.Z;
            v[3] = b->MaxPoint.X, v[4] = b->MaxPoint.Y, v[5] = b->MaxPoint.Z;
        }
        if (valueNumbers(v, 3) && valueNumbers(v + 3, 3) && !keyRefused() && b) {
            b->MinPoint.X = v[0], b->MinPoint.Y = v[1], b->MinPoint.Z = v[2];
            b->MaxPoint.X = v[3], b->MaxPoint.Y = v[4], b->MaxPoint.Z = v[5];
        }
        return;
    }
    if (isKeyWord(key, "BodyType")) {
        countUnread();
        if (b && isInt) {
            if (n >= 0 && n <= 2)
                b->BodyType = uint8_t(n);
            else
                outOfRange();
        }
        std::array<double, 8> values{};
        if (b)
            values = b->BodyTypeParameters;
        for (double& v : values)
            if (!valueNumbers(&v, 1))
                return;
        if (b && !keyRefused())
            b->BodyTypeParameters = values;
        return;
    }
    if (isKeyWord(key, "ReferencePoints")) {
        countUnread();
        double v[4][3] = {};
        for (int k = 0; k < 4; ++k) {
            if (b) {
                const ObjectPointRecord& r = b->ReferencePoints[size_t(k)];
                v[k][0] = r.X, v[k][1] = r.Y, v[k][2] = r.Z;
            }
            if (!valueNumbers(v[k], 3))
                return;
        }
        if (!b || keyRefused())
            return;
        for (int k = 0; k < 4; ++k) {
            ObjectPointRecord& r = b->ReferencePoints[size_t(k)];
            r.X = v[k][0], r.Y = v[k][1], r.Z = v[k][2];
        }
        return;
    }
    if (isKeyWord(key, "BodyRotation")) {
        countUnread();
        Matrix3x3 m = b ? b->BodyRotation : Matrix3x3{};
        for (int row = 0; row < 3; ++row)
            if (!valueNumbers(&m.e[3 * row], 3))
                return;
        if (b && !keyRefused())
            b->BodyRotation = m;
        return;
    }
    if (isKeyWord(key, "Transformation")) {
        countUnread();
        double v[7] = {1, 0, 0, 0, 0, 0, 0};
        if (b) {
            const ExteriorOrientation& e = b->Transformation;
            v[0] = e.MeanScale, v[1] = e.X0, v[2] = e.Y0, v[3] = e.Z0, v[4] = e.Omega, v[5] = e.Phi, v[6] = e.Kappa;
        }
        if (!valueNumbers(v, 7) || keyRefused() || !b)
            return;
        ExteriorOrientation& e = b->Transformation;
        if (isInt && n >= 0 && n <= 4)
            e.RotationOrder = uint8_t(n);
        else if (isInt)
            outOfRange();
        e.MeanScale = v[0] == 0.0 ? 1.0 : v[0];
        e.X0 = v[1], e.Y0 = v[2], e.Z0 = v[3], e.Omega = v[4], e.Phi = v[5], e.Kappa = v[6];
        RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        return;
    }
    if (isKeyWord(key, "ObjectBorders")) {
        countUnread();
        double v[11] = {};
        TCoordinateListXYZ* list = b ? b->Points.get() : nullptr;
        if (b && !list) {
            b->Points = std::make_unique<TCoordinateListXYZ>(b);
            list = b->Points.get();
        }
        if (list) {
            const double old[11] = {list->MinX,    list->MaxX,    list->MinY,    list->MaxY,
                                    list->MinZ,    list->MaxZ,    list->CentreX, list->CentreY,
                                    list->CentreZ, list->SpacingX, list->SpacingY};
            std::copy(old, old + 11, v);
        }
        const int perLine[5] = {2, 2, 2, 3, 2};
        double* at = v;
        for (int l = 0; l < 5; ++l) {
            if (!valueNumbers(at, perLine[l]))
                return;
            at += perLine[l];
        }
        QString xy;
        if (!valueLine(xy) || keyRefused() || !list)
            return;
        const double f = unit_ * trans_.Scale;
        double* targets[11] = {&list->MinX,    &list->MaxX,    &list->MinY,    &list->MaxY,
                               &list->MinZ,    &list->MaxZ,    &list->CentreX, &list->CentreY,
                               &list->CentreZ, &list->SpacingX, &list->SpacingY};
        for (int k = 0; k < 11; ++k)
            *targets[k] = v[k] * f;
        if (isInt)
            list->Objectborders = uint8_t(n);
        return;
    }
    if (isKeyWord(key, "Layer")) {
        countUnread();
        QString ignored;
        valueLine(ignored);
        return;
    }
    if (isKeyWord(key, "PointCloudTrans")) {
        countUnread();
        TPointCloud* cloud = b ? b->PointCloud.get() : nullptr;
        double v[4] = {1, 0, 0, 0};
        if (cloud)
            v[0] = cloud->PointCloudTrans.Scale, v[1] = cloud->PointCloudTrans.ShiftX,
            v[2] = cloud->PointCloudTrans.ShiftY, v[3] = cloud->PointCloudTrans.ShiftZ;
        for (double& x : v)
            if (!valueNumbers(&x, 1))
                return;
        if (cloud && !keyRefused()) {
            cloud->PointCloudTrans.Scale = v[0] == 0.0 ? 1.0 : v[0];
            cloud->PointCloudTrans.ShiftX = v[1];
            cloud->PointCloudTrans.ShiftY = v[2];
            cloud->PointCloudTrans.ShiftZ = v[3];
        }
        return;
    }
    if (isKeyWord(key, "Polygon")) {
        QString numbers;
        if (!valueLine(numbers))
            return;
        polygonKeys_.clear();
        if (!b) {
            polygon_ = nullptr;
            return;
        }
        // Mends a polygon met again in its body replacing the first: it is named and left out.
        const QString upper = value.toString().toUpper();
        if (const auto first = polygonLines_.constFind(upper); first != polygonLines_.constEnd()) {
            refuse(keyLine_, keyText_.toString(), QStringLiteral("body ") + b->Body +
                                            QStringLiteral(" has this polygon in line %1 already; it is left out")
                                                .arg(*first));
            polygon_ = nullptr;
            return;
        }
        polygonLines_.insert(upper, keyLine_);
        auto polygon = std::make_unique<TPolygonRecord>(0, b, LayoutSettings.Polygon);
        polygon->Polygon = value.toString();
        polygon->PolygonTag = 0;
        TNumberCutter cutter(numbers, QLatin1Char(' '));
        while (!cutter.AtEnd()) {
            int number = 0;
            if (cutter.Int(number))
                AddPolygonPoint(*polygon, number);
        }
        if (cutter.Garbled()) {
            refuse(cutter.GarbledToken(), QStringLiteral("a point number does not read; polygon ") +
                                              polygon->Polygon + QStringLiteral(" is left out"));
            polygon_ = nullptr;
            return;
        }
        if (!b->Polygons)
            b->Polygons = std::make_unique<TPolygonList>();
        polygon_ = AddPolygon(*b->Polygons, std::move(polygon), true);
        return;
    }
    if (isKeyWord(key, "Unit")) {
        // Mends a file written in a unit reading back off by its factor: the file's own unit line decides.
        // The unit the file's coordinates are written in; other names are not lengths.
        LengthUnitFactor(FindUnitIndex(value.toString(), LengthFamily), unit_);
        return;
    }
    if (isKeyWord(key, "Pointcloud")) {
        const QString path = resolvedSidePath(value.toString(), fileName_);
        cloudFileExists_ = false;
        if (b && !path.isEmpty()) {
            b->PointCloud = std::make_unique<TPointCloud>();
            b->PointCloud->PointCloud = path;
            cloudFileExists_ = QFileInfo(ReadPathOf(path)).isFile();
            // Mends forgetting a missing cloud file in silence: it is named, and the empty cloud keeps
            // its name and settings, so that the next save names the file again.
            if (!cloudFileExists_)
                refuse(keyText_.toString(), QStringLiteral("the point cloud file does not exist"));
        }
        return;
    }
    if (isKeyWord(key, "PointcloudRasterX") || isKeyWord(key, "PointcloudRasterY")) {
        double v = 0;
        if (!ParseRealText(value, v)) {
            // Mends a spacing of other text than a number passing in silence.
            refuse(keyText_.toString(), QLatin1String(NoteUnreadable) + QStringLiteral("; the field keeps its value"));
            return;
        }
        if (b && b->PointCloud) {
            if (isKeyWord(key, "PointcloudRasterX"))
                b->PointCloud->PointCloudRasterX = v;
            else
                b->PointCloud->PointCloudRasterY = v;
            b->PointCloud->InvalidateRasterIndex();
        }
        return;
    }
    if (isKeyWord(key, "Triangles")) {
        const QString path = resolvedSidePath(value.toString(), fileName_);
        if (b && !path.isEmpty() && QFileInfo(ReadPathOf(path)).isFile()) {
            int st = 0;
            const int read = ImportTriangleMesh(path, false, false, b, st, progress_);
            b->Triangles.MeshName = path;
            // The mesh reader named what it left out and kept the triangles it read.
            if (st == Status::FieldUnreadable) {
                ++refused_;
            } else if (st != 0) {
                NoteFileNotRead(path, st);
                fail(st);
            } else if (read == 0 && b->Triangles.Triangles.empty()) {
                refuse(keyText_.toString(), QStringLiteral("the mesh file holds no triangles of body ") + b->Body);
            }
        } else if (b && path.isEmpty()) {
            refuse(keyText_.toString(), QStringLiteral("the line names no mesh file"));
        } else if (b) {
            // Mends forgetting a missing mesh file: the body keeps its name, so that the next save names
            // the file again.
            b->Triangles.MeshName = path;
            refuse(keyText_.toString(), QStringLiteral("the mesh file does not exist"));
        }
        return;
    }
    if (isKeyWord(key, "PointImages")) {
        const QString path = resolvedSidePath(value.toString(), fileName_);
        if (b && !path.isEmpty() && QFileInfo(ReadPathOf(path)).isFile()) {
            const int st = ImportPointImages(path, b);
            // A file that does not open is named and keeps its name for the next save, as a missing one.
            if (!b->PointImages || b->PointImages->FileName != path) {
                if (!b->PointImages)
                    b->PointImages = std::make_unique<TPointImageList>();
                b->PointImages->FileName = path;
                b->PointImages->FileNotRead = true;
                NoteFileNotRead(path, st);
            }
        } else if (b && !path.isEmpty()) {
            // Mends forgetting a missing point-image file in silence: it is named, and the empty list
            // keeps its name, so that the next save names the file again.
            if (!b->PointImages)
                b->PointImages = std::make_unique<TPointImageList>();
            b->PointImages->FileName = path;
            b->PointImages->FileNotRead = true;
            refuse(keyText_.toString(), QStringLiteral("the point-image file does not exist"));
        }
        return;
    }
    if (isKeyWord(key, "BodyCovariances")) {
        const QString path = resolvedSidePath(value.toString(), fileName_);
        if (!b || !b->Points)
            return;
        if (path.isEmpty()) {
            refuse(keyText_.toString(), QStringLiteral("the line names no covariance file"));
            return;
        }
        // The file's own kind: kind 0 would zero every point's deviations and read matrix rows as points.
        const TReadNotes named;  // what the covariance reader named itself
        const int read = QFileInfo(ReadPathOf(path)).isFile() ? ImportPointCovariances(path, b, cfDetect) : -2;
        if (!named.Empty())
            ++refused_;
        // Mends a covariance file that is missing or gives no point passing in silence and being dropped by
        // the next save: it is named, and the body keeps its name.
        b->BodyCovariances = path;
        if (read == -2)
            refuse(keyText_.toString(), QStringLiteral("the covariance file does not exist"));
        else if (read < 0)
            NoteFileNotRead(path, tsAccessDenied);
        else if (read == 0 && named.Empty())
            refuse(keyText_.toString(), QStringLiteral("the covariance file holds no point"));
        return;
    }
    if (isKeyWord(key, "BodyTexture")) {
        // Mends an image number that does not read passing in silence.
        if (!isInt)
            refuse(keyText_.toString(), QLatin1String(NoteUnreadable) + QStringLiteral("; the field keeps its value"));
        else if (b)
            b->BodyTexture = GetImageRecord(ProjectImages, n);
        return;
    }

    // Keys of one integer value.
    if (!isInt && format_ == ofInternal) {
        refuse(keyText_.toString(), QLatin1String(NoteUnreadable) + QStringLiteral("; the field keeps its value"));
        return;
    }
    if (!isInt || !b)
        return;
    GraphStyle& style = b->PointStyle;
    const KeyField<uint8_t> byteKeys[] = {
        {"PointShow", &style.Point.Show},        {"PointTextShow", &style.Point.ShowLabels},
        {"PointSymbol", &style.Point.Type},      {"PointBrushStyle", &style.Point.BrushType},
        {"LineType", &style.Line.LineType},      {"LineShow", &style.Line.Show},
    };
    if (takeKeyField(key, byteKeys, n))
        return;
    const KeyField<int32_t> intKeys[] = {
        {"PointSize", &style.Point.Size},
        {"PointTextSize", &style.Point.TextSize},
        {"LineWidth", &style.Line.LineWidth},
    };
    if (takeKeyField(key, intKeys, n))
        return;
    const KeyField<TColor> colorKeys[] = {
        {"BodyColor", &b->BodyColor},
        {"PointColor", &style.Point.Color},
        {"PointBrushColor", &style.Point.BrushColor},
        {"LineColor", &style.Line.Color},
    };
    if (takeKeyField(key, colorKeys, n))
        return;
    if (isKeyWord(key, "BodyActive")) {
        b->BodyActive = (n & 0xFF) != 0;
    } else if (isKeyWord(key, "ReferencePlane")) {
        if (b->Points) {
            if (n >= 0 && n <= 3)
                b->Points->ReferencePlane = uint8_t(n);
            else
                outOfRange();
        }
    } else if (isKeyWord(key, "PolyColor")) {
        if (polygon_)
            polygon_->PolygonStyle.Line.Color = TColor(uint32_t(n));
    } else if (isKeyWord(key, "PolyStyle")) {
        if (polygon_)
            polygon_->PolygonStyle.Line.LineType = uint8_t(n & 0xFF);
    } else if (isKeyWord(key, "Copies")) {
        if (polygon_)
            polygon_->Copies = n;
    } else if (isKeyWord(key, "Closing")) {
        if (polygon_)
            polygon_->Closing = n != 0;
    } else if (isKeyWord(key, "PolygonActive")) {
        if (polygon_)
            polygon_->PolygonActive = n != 0 ? 1 : 0;
    } else if (b->PointCloud) {
        TPointCloud& cloud = *b->PointCloud;
        if (isKeyWord(key, "PointCloudFormat")) {
            if (n >= 0 && n <= 2)
                cloud.PointCloudFormat = uint8_t(n);
            else
                outOfRange();
            if (cloudFileExists_) {
                const Transformation3D own = cloud.PointCloudTrans;
                const int st = ImportPointCloud(cloud.PointCloud, b, cloud.PointCloudFormat, progress_, own);
                // Its lines were named by the reader; a file that does not open or read is named here.
                if (st != 0 && st != Status::FieldUnreadable)
                    NoteFileNotRead(cloud.PointCloud, st);
                cloudFileExists_ = false;
            }
        } else if (isKeyWord(key, "PointCloudOrder")) {
            if (n >= 0 && n <= 3)
                cloud.PointCloudOrder = uint8_t(n);
            else
                outOfRange();
            cloud.InvalidateRasterIndex();
        } else if (isKeyWord(key, "PointcloudWidth") || isKeyWord(key, "PointcloudHeight")) {
            if (n < 0) {
                outOfRange();
                return;
            }
            (isKeyWord(key, "PointcloudWidth") ? cloud.PointCloudWidth : cloud.PointCloudHeight) = n;
            cloud.InvalidateRasterIndex();
        }
    }
}

TBodyRecord* ObjectReader::Run(int& status)
{
    if (trans_.Scale == 0.0)
        trans_.Scale = 1.0;
    if (format_ != ofAxOri && format_ != ofBundleDresden && !LayoutSettings.SeparatorChars.isEmpty())
        separator_ = LayoutSettings.SeparatorChars[0];
    const long long lines = bar_.Active() ? CountTextLines(file_) : 0;
    skipHeader();
    QString line;
    long long k = 0;
    qint64 position = file_.BytesRead();
    while (status_ == 0 && !stop_ && lines_.Next(line)) {
        // A line the text reader left out (and named) is a line not taken.
        refused_ += lines_.Passed();
        ++k;
        if (lines > 0)
            bar_.Step(k, lines);
        const qint64 next = file_.BytesRead();
        lineBytes_ = next - position;
        position = next;
        handleLine(line);
    }
    if (status_ == 0)
        status_ = file_.Status();
    file_.Close();
    if (skipping_)
        current_ = beforeSkip_;
    if (status_ == 0 && refused_ > 0) {
        // What did read stays; the refused lines are reported.
        LogRefusedLines(fileName_, refused_);
        status = tsFieldUnreadable;
        if (current_) {
            UpdateBodyExtents(*current_);
            current_->BodySetting = uint8_t(format_);
        }
        keepFileModified();
        return current_;
    }
    status = status_;
    if (status_ != 0) {
        if (created_ && structure_) {
            const int index = structure_->IndexOfObject(created_);
            if (index >= 0) {
                // Mends the body being read going with the rest of a file that does not read, unnamed.
                NotePartLeftOut(fileName_, createdLine_, QStringLiteral("Body ") + created_->Body,
                                QStringLiteral("the file does not read to its end; this body is left out"));
                ForgetBodyReferences(created_);
                structure_->DeleteBody(index);
            }
        }
        return nullptr;
    }
    if (current_) {
        UpdateBodyExtents(*current_);
        current_->BodySetting = uint8_t(format_);
    }
    keepFileModified();
    return current_;
}

}  // namespace

TBodyRecord* ReadObjectFile(const QString& fileName, TBodyStructure* structure, TBodyRecord* body, int format,
                            int& status, Transformation3D& transformation, TevoServices* progress)
{
    if ((!structure && !body) || format < ofInternal || format > ofFreeFormat) {
        status = -1;
        return nullptr;
    }
    TTextFile file;
    status = OpenTextFile(file, fileName, tmRead);
    if (status != tsOk)
        return nullptr;
    TBodyRecord* result = body;
    status = CatchAllocationFailure([&] {
        ObjectReader reader(file, fileName, structure, body, format, transformation, progress);
        result = reader.Run(status);
        return status;
    });
    return result;
}

TBodyRecord* ImportObjects(const QString& fileName, TBodyStructure* structure, TBodyRecord* body, int kind, int& status,
                           TevoServices* progress)
{
    Transformation3D transformation = LayoutSettings.ImportOptions.Transformation;
    int format = -1;
    switch (kind) {
    case 1: format = ofInternal; break;
    case 2: format = ofAicon; break;
    case 3: {
        int facets = 0, vertices = 0;
        TBodyRecord* result = ReadStlFile(fileName, structure, body, progress, status, facets, vertices);
        if (body)
            UpdateBodyExtents(*body);
        return result;
    }
    case 4: format = ofAxOri; break;
    case 5: format = ofBundleDresden; break;
    case 6: format = ofXYZ; break;
    case 7: format = LayoutSettings.ImportOptions.FormatsObject; break;
    default:
        status = -1;
        return nullptr;
    }
    return ReadObjectFile(fileName, structure, body, format, status, transformation, progress);
}

int CountBodiesInFile(const QString& fileName)
{
    TTextFile file;
    if (file.Open(fileName, tmRead) != 0)
        return 0;
    int count = 0;
    QString line;
    while (file.ReadLine(line)) {
        const QStringView t = QStringView(line).trimmed();
        if (t.startsWith(QLatin1Char('#')))
            continue;
        if (t.size() > 4 && t.left(4).compare(QLatin1StringView("Body"), Qt::CaseInsensitive) == 0 && t[4] == u' ')
            ++count;
    }
    file.Close();
    return count;
}

// ---- Object file writer --------------------------------------------------------------------------

namespace {

// The factor the coordinates are divided by when the export converts units; 1 otherwise.
double exportUnitFactor(bool unitFlag)
{
    double factor = 1.0;
    if (unitFlag)
        LengthUnitFactor(LayoutSettings.MetricUnitsObject, factor);
    return factor;
}

bool hasWriter(int format)
{
    switch (format) {
    case ofInternal:
    case ofAicon:
    case ofPtXYZCode:
    case ofPtXYZ:
    case ofXYZ:
    case ofPtXYZSigma:
    case ofPtXYZSigmaCode:
    case ofXYZRGB:
    case ofPtXYZSigmaCodeTime:
        return true;
    default:
        return false;
    }
}

void writePointLine(TNumberLineWriter& out, const ObjectPointRecord& p, const ObjectPointRecord& dev, double factor,
                    int format, int decimals, int number)
{
    bool first = true;  // fields are separated by one blank
    auto value = [&](double v) {
        if (!first)
            out.Char(' ');
        first = false;
        if (decimals < 0 || format == ofInternal)
            out.EForm(v);
        else
            out.FForm(v, std::max(decimals, 10));
    };
    auto xyz = [&]() {
        value(p.X / factor);
        value(p.Y / factor);
        value(p.Z / factor);
    };
    // Mends deviations reading back off by the unit factor: they are written in the file's unit too.
    auto deviations = [&]() {
        value(dev.SX / factor);
        value(dev.SY / factor);
        value(dev.SZ / factor);
    };
    auto pointNumber = [&]() {
        out.Int(number, 12);
        first = false;
    };
    switch (format) {
    case ofInternal:
    case ofPtXYZSigmaCode:
        pointNumber();
        xyz();
        deviations();
        out.Char(' ');
        out.Int(p.PointCode);
        break;
    case ofAicon:
    case ofPtXYZSigma:
        pointNumber();
        xyz();
        deviations();
        break;
    case ofPtXYZCode:
        pointNumber();
        xyz();
        out.Char(' ');
        out.Int(p.PointCode, 10);
        break;
    case ofPtXYZ:
        pointNumber();
        xyz();
        break;
    case ofXYZ:
        xyz();
        break;
    case ofXYZRGB: {
        int r = 0, g = 0, b = 0;
        SplitColorRGB(p.Color, r, g, b);
        out.EForm(p.X / factor);
        out.Char(' ');
        out.EForm(p.Y / factor);
        out.Char(' ');
        out.EForm(p.Z / factor);
        for (int c : {r, g, b}) {
            out.Char(' ');
            out.Int(c);
        }
        break;
    }
    case ofPtXYZSigmaCodeTime: {
        pointNumber();
        xyz();
        deviations();
        out.Char(' ');
        out.Int(p.PointCode);
        out.Char(' ');
        out.Text(DateTimeTokenText(p.TimeStamp));
        break;
    }
    default:
        return;
    }
    out.EndLine();
}

}  // namespace

void WritePointLine(TNumberLineWriter& out, const ObjectPointRecord& point, const ObjectPointRecord& deviations,
                    bool unitFlag, int format, int decimals)
{
    writePointLine(out, point, deviations, exportUnitFactor(unitFlag), format, decimals, point.PointNumber);
}

void WritePointList(TNumberLineWriter& out, const std::vector<ObjectPointRecord>& points, bool unitFlag, int format,
                    int decimals, bool skipInactive)
{
    const double factor = exportUnitFactor(unitFlag);
    for (const ObjectPointRecord& p : points) {
        if (p.PointOff && skipInactive)
            continue;
        // Only the native file keeps the switched-off state, in the number's sign.
        const int number = p.PointOff && format == ofInternal ? -p.PointNumber : p.PointNumber;
        writePointLine(out, p, p, factor, format, decimals, number);
    }
}

namespace {

void writeCloudLines(TNumberLineWriter& out, const TPointCloud& cloud, bool unitFlag, int format, TFileProgress& bar)
{
    const double factor = exportUnitFactor(unitFlag);
    const ObjectPointRecord zero;
    ObjectPointRecord p;
    const int n = CloudPointsInUse(cloud);
    for (int i = 0; i < n; ++i) {
        const PointCloudPoint& c = cloud.CloudPoints[size_t(i)];
        p.PointNumber = i + 1;
        p.X = c.X;
        p.Y = c.Y;
        p.Z = c.Z;
        p.Color = format == ofXYZRGB ? c.Color : 0;
        writePointLine(out, p, zero, factor, format, 16, p.PointNumber);
        if (i % 1000 == 0)
            bar.Step(i, n);
    }
}

}  // namespace

int ExportPointCloud(const QString& fileName, const TBodyRecord* body, bool unitFlag, int format, bool append,
                     TevoServices* progress)
{
    if (!body || !body->PointCloud)
        return -1;
    TTextFile file;
    int status = OpenTextFile(file, fileName, append && WrittenFileExists(fileName) ? tmAppend : tmRewrite);
    if (status != tsOk)
        return status;
    TFileProgress bar(progress);
    {
        TNumberLineWriter out(file);
        writeCloudLines(out, *body->PointCloud, unitFlag, format, bar);
    }
    return file.Close();
}

namespace {

// What one native export shares between its bodies.
struct NativeExport {
    explicit NativeExport(TNumberLineWriter& writer) : out(writer) {}
    TNumberLineWriter& out;
    QString objectFile;
    QString folder;    // of the object file: every side file goes there
    QString sideBase;  // side files are named after the real project, never after a backup
    bool backup = false;  // the autosave's object file: its side files are its own, and the bodies keep theirs
    bool archive = false;
    bool namesOnly = false;  // side files named without folders (archive, or the project's setting)
    bool skipInactive = false;
    int exportSet = 0;
    bool unitFlag = false;
    double unitFactor = 1.0;
    TevoServices* progress = nullptr;
    int status = 0;
    QSet<QString> written;  // side files this export has written to

    void fail(int st)
    {
        if (status == 0 && st != 0)
            status = st;
    }
    QString pathOf(const QString& baseName) const { return QDir(folder).filePath(baseName); }
    // Where a side file of that base name is written: the backup's own are "$Backup_" + the name.
    QString sidePath(const QString& baseName) const
    {
        return pathOf(backup ? QStringLiteral("$Backup_") + baseName : baseName);
    }
    // The name the object file and the body keep for a side file written to path.
    QString storedName(const QString& path) const { return archive ? QFileInfo(path).fileName() : path; }
    // The name the object file lists for a side file: without its folder when names only are asked
    // for and it lies beside the object file, where the reader looks for a bare name.
    QString listedName(const QString& stored) const
    {
        if (!namesOnly || stored.isEmpty())
            return stored;
        const QFileInfo info(resolvedSidePath(stored, objectFile));
        return info.absolutePath() == QFileInfo(objectFile).absolutePath() ? info.fileName() : stored;
    }
};

QString baseNameOf(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return SafeFileNamePart(QFileInfo(n).fileName());
}

void writeTriple(TNumberLineWriter& out, double x, double y, double z, bool trailing)
{
    out.EForm(x);
    out.Ascii("  ");
    out.EForm(y);
    out.Ascii("  ");
    out.EForm(z);
    if (trailing)
        out.Ascii("  ");
    out.EndLine();
}

void keyInt(TNumberLineWriter& out, const char* key, int value)
{
    out.Ascii(key);
    out.Char(' ');
    out.Int(value);
    out.EndLine();
}

void writeCloudKeys(NativeExport& x, const TPointCloud& cloud, const QString& file, int format,
                    const Transformation3D& transformation);

// True for a side file named by the project that is not there: its name is kept as it was read.
bool missingSideFile(const NativeExport& x, const QString& stored)
{
    return !stored.isEmpty() && !QFileInfo(resolvedSidePath(stored, x.objectFile)).exists();
}

void writeCloudSideFile(NativeExport& x, TBodyRecord& body)
{
    TPointCloud& cloud = *body.PointCloud;
    const QString stored = cloud.PointCloud;
    // A save that is not committed leaves the cloud to be written by the next one.
    if (TSaveTransaction* save = ActiveSaveTransaction())
        save->OnAbandon([&cloud, stored, modified = cloud.CloudModified, format = cloud.PointCloudFormat,
                         trans = cloud.PointCloudTrans] {
            cloud.PointCloud = stored;
            cloud.CloudModified = modified;
            cloud.PointCloudFormat = format;
            cloud.PointCloudTrans = trans;
        });
    const QString current = stored.isEmpty() ? QString() : resolvedSidePath(stored, x.objectFile);
    // An unchanged cloud whose file is there and is not shared with an earlier body keeps its file.
    const bool mustWrite = cloud.CloudModified || x.archive || stored.isEmpty() || !QFileInfo(current).isFile() ||
                           x.written.contains(QFileInfo(current).absoluteFilePath());
    if (!mustWrite) {
        x.written.insert(QFileInfo(current).absoluteFilePath());
        writeCloudKeys(x, cloud, cloud.PointCloud, cloud.PointCloudFormat, cloud.PointCloudTrans);
        return;
    }
    QString base = stored.isEmpty() ? x.sideBase + QStringLiteral(".dtm") : baseNameOf(stored);
    if (QFileInfo(base).suffix().isEmpty())
        base += QStringLiteral(".dtm");
    QString path = x.sidePath(base);
    // A cloud file holds one cloud: a name an earlier body of this export wrote gets a suffix.
    for (int k = 1; x.written.contains(QFileInfo(path).absoluteFilePath()); ++k)
        path = x.sidePath(x.sideBase + QLatin1Char('_') + SafeFileNamePart(body.Body) +
                          (k > 1 ? QLatin1Char('_') + QString::number(k) : QString()) + QStringLiteral(".dtm"));
    const int st = ExportPointCloud(path, &body, false, ofXYZRGB, false, x.progress);
    x.written.insert(QFileInfo(path).absoluteFilePath());
    x.fail(st);
    // The file now holds the points as they are: colours, no transformation.
    Transformation3D plain = cloud.PointCloudTrans;
    plain.Scale = 1.0;
    plain.ShiftX = plain.ShiftY = plain.ShiftZ = 0.0;
    if (x.backup) {
        // The backup names its own file; the cloud keeps its file and its mark for the project's save.
        writeCloudKeys(x, cloud, x.storedName(path), st == 0 ? 2 : cloud.PointCloudFormat,
                       st == 0 ? plain : cloud.PointCloudTrans);
        return;
    }
    if (st == 0) {
        cloud.CloudModified = 0;
        cloud.PointCloudFormat = 2;
        cloud.PointCloudTrans = plain;
    }
    cloud.PointCloud = x.storedName(path);
    writeCloudKeys(x, cloud, cloud.PointCloud, cloud.PointCloudFormat, cloud.PointCloudTrans);
}

// The cloud's keys in the object file, naming its file.
void writeCloudKeys(NativeExport& x, const TPointCloud& cloud, const QString& file, int format,
                    const Transformation3D& transformation)
{
    TNumberLineWriter& out = x.out;
    out.Line(QStringLiteral("PointCloud ") + x.listedName(file));
    out.Line(u"PointCloudTrans 4");
    for (double v : {transformation.Scale == 0.0 ? 1.0 : transformation.Scale, transformation.ShiftX,
                     transformation.ShiftY, transformation.ShiftZ}) {
        out.EForm(v);
        out.EndLine();
    }
    keyInt(out, "PointCloudFormat", format);
    keyInt(out, "PointCloudOrder", cloud.PointCloudOrder);
    out.Ascii("PointCloudRasterX ");
    out.EForm(cloud.PointCloudRasterX);
    out.EndLine();
    out.Ascii("PointCloudRasterY ");
    out.EForm(cloud.PointCloudRasterY);
    out.EndLine();
    keyInt(out, "PointCloudWidth", cloud.PointCloudWidth);
    keyInt(out, "PointCloudHeight", cloud.PointCloudHeight);
}

// Path of a mesh or point-image file; true when an earlier body of this export wrote it.
bool sideFilePath(NativeExport& x, const QString& stored, const char* extension, QString& path)
{
    const QString base = stored.isEmpty() ? x.sideBase + QLatin1String(extension) : baseNameOf(stored);
    path = x.sidePath(base);
    const QString key = QFileInfo(path).absoluteFilePath();
    const bool earlier = x.written.contains(key);
    x.written.insert(key);
    return earlier;
}

void writeBodyBlock(NativeExport& x, TBodyRecord& body)
{
    TNumberLineWriter& out = x.out;
    const GraphStyle& style = body.PointStyle;
    out.Line(QStringLiteral("Body ") + body.Body);
    keyInt(out, "BodyActive", body.BodyActive ? 1 : 0);
    keyInt(out, "BodyColor", int(body.BodyColor));
    keyInt(out, "PointShow", style.Point.Show);
    keyInt(out, "PointColor", int(style.Point.Color));
    keyInt(out, "PointSize", style.Point.Size);
    keyInt(out, "PointTextSize", style.Point.TextSize);
    keyInt(out, "PointTextShow", style.Point.ShowLabels);
    keyInt(out, "PointSymbol", style.Point.Type);
    keyInt(out, "PointBrushStyle", style.Point.BrushType);
    keyInt(out, "PointBrushColor", int(style.Point.BrushColor));
    keyInt(out, "LineColor", int(style.Line.Color));
    keyInt(out, "LineWidth", style.Line.LineWidth);
    keyInt(out, "LineType", style.Line.LineType);
    keyInt(out, "LineShow", style.Line.Show);
    QString text;
    DateTimeToText(true, GermanFormatSettings(), text, body.BodyCreated);
    out.Line(QStringLiteral("BodyCreated ") + text);
    DateTimeToText(true, GermanFormatSettings(), text, body.BodyModified);
    out.Line(QStringLiteral("BodyModified ") + text);
    out.Line(u"ReferencePoints 4");
    for (const ObjectPointRecord& r : body.ReferencePoints)
        writeTriple(out, r.X, r.Y, r.Z, true);
    out.Line(u"BodyRotation 3");
    for (int i = 1; i <= 3; ++i)
        writeTriple(out, body.BodyRotation(i, 1), body.BodyRotation(i, 2), body.BodyRotation(i, 3), true);
    keyInt(out, "BodyType", body.BodyType);
    for (double v : body.BodyTypeParameters) {
        out.EForm(v);
        out.EndLine();
    }
    if (body.BodyTexture)
        keyInt(out, "BodyTexture", body.BodyTexture->ImageNumber);
    ExteriorOrientation& t = body.Transformation;
    if (t.MeanScale == 0.0)
        t.MeanScale = 1.0;
    keyInt(out, "Transformation", t.RotationOrder);
    bool first = true;
    for (double v : {t.MeanScale, t.X0, t.Y0, t.Z0, t.Omega, t.Phi, t.Kappa}) {
        if (!first)
            out.Char(' ');
        first = false;
        out.EForm(v);
    }
    out.EndLine();

    if (TCoordinateListXYZ* list = body.Points.get()) {
        WritePointList(out, list->Points, x.unitFlag, ofInternal, -1, x.skipInactive);
        keyInt(out, "ReferencePlane", list->ReferencePlane);
        keyInt(out, "Objectborders", list->Objectborders);
        const double f = x.unitFactor;
        const double borders[5][3] = {{list->MinX, list->MaxX, 0},
                                      {list->MinY, list->MaxY, 0},
                                      {list->MinZ, list->MaxZ, 0},
                                      {list->CentreX, list->CentreY, list->CentreZ},
                                      {list->SpacingX, list->SpacingY, 0}};
        const int perLine[5] = {2, 2, 2, 3, 2};
        for (int l = 0; l < 5; ++l) {
            for (int k = 0; k < perLine[l]; ++k) {
                if (k > 0)
                    out.Ascii("  ");
                out.EForm(borders[l][k] / f);  // in the file's unit, as the reader takes them
            }
            out.EndLine();
        }
        out.Line(u"XY");
        if (!body.BodyCovariances.isEmpty())
            out.Line(QStringLiteral("BodyCovariances ") + body.BodyCovariances);
    }
    out.Line(u"MinMax 2");
    writeTriple(out, body.MinPoint.X, body.MinPoint.Y, body.MinPoint.Z, false);
    writeTriple(out, body.MaxPoint.X, body.MaxPoint.Y, body.MaxPoint.Z, false);

    if ((x.exportSet & esPolygons) && body.Polygons) {
        for (int i = 0; i < body.Polygons->Count(); ++i) {
            const TPolygonRecord* polygon = body.Polygons->Object(i);
            if (!polygon)
                continue;
            out.Line(QStringLiteral("Polygon ") + polygon->Polygon);
            const int n = std::clamp(polygon->PointCount, 0, int(polygon->PointNumbers.size()));
            for (int k = 0; k < n; ++k) {
                out.Int(polygon->PointNumbers[size_t(k)]);
                out.Char(' ');
            }
            out.EndLine();
            keyInt(out, "PolyColor", int(polygon->PolygonStyle.Line.Color));
            keyInt(out, "PolyStyle", polygon->PolygonStyle.Line.LineType);
            if (polygon->Closing)
                out.Line(u"Closing 1");
            keyInt(out, "Copies", polygon->Copies);
            // The flag itself: an active polygon must come back active.
            keyInt(out, "PolygonActive", polygon->PolygonActive ? 1 : 0);
        }
    }
    if ((x.exportSet & esPointCloud) && body.PointCloud && CloudPointsInUse(*body.PointCloud) > 0)
        writeCloudSideFile(x, body);
    else if ((x.exportSet & esPointCloud) && body.PointCloud &&
             (missingSideFile(x, body.PointCloud->PointCloud) ||
              (!body.PointCloud->PointCloud.isEmpty() && !body.PointCloud->CloudModified)))
        // Mends the save forgetting a cloud file missing or not read at the open.
        writeCloudKeys(x, *body.PointCloud, body.PointCloud->PointCloud, body.PointCloud->PointCloudFormat,
                       body.PointCloud->PointCloudTrans);
    if ((x.exportSet & esTriangles) && !body.Triangles.Triangles.empty()) {
        QString path;
        const bool append = sideFilePath(x, body.Triangles.MeshName, ".tin", path);
        const int st = ExportTriangleMesh(path, &body, append, x.progress);
        x.fail(st);
        if (st == 0) {
            if (!x.backup)
                body.Triangles.MeshName = x.storedName(path);
            out.Line(QStringLiteral("Triangles ") + x.listedName(x.storedName(path)));
        }
    } else if ((x.exportSet & esTriangles) && missingSideFile(x, body.Triangles.MeshName)) {
        // Mends the save forgetting a mesh file missing at the open.
        out.Line(QStringLiteral("Triangles ") + x.listedName(body.Triangles.MeshName));
    }
    if ((x.exportSet & esPointImages) && body.PointImages && body.PointImages->Count() > 0) {
        QString path;
        const bool append = sideFilePath(x, body.PointImages->FileName, ".pim", path);
        const int st = ExportPointImages(path, &body, append, x.namesOnly);
        x.fail(st);
        if (st == 0) {
            if (!x.backup) {
                body.PointImages->FileName = x.storedName(path);
                body.PointImages->FileNotRead = false;
            }
            out.Line(QStringLiteral("PointImages ") + x.listedName(x.storedName(path)));
        }
    } else if ((x.exportSet & esPointImages) && body.PointImages &&
               (missingSideFile(x, body.PointImages->FileName) || body.PointImages->FileNotRead)) {
        // Mends the save forgetting a point-image file missing or not read at the open.
        out.Line(QStringLiteral("PointImages ") + x.listedName(body.PointImages->FileName));
    }
}

}  // namespace

int ExportObjects(const QString& fileName, bool append, bool skipInactive, bool archive, int format,
                  TBodyStructure* structure, int index, int exportSet, TevoServices* progress, bool namesOnly)
{
    if (!structure || !hasWriter(format) || index >= structure->Count())
        return -1;
    std::vector<TBodyRecord*> bodies;
    for (int i = index < 0 ? 0 : index; i < (index < 0 ? structure->Count() : index + 1); ++i)
        if (TBodyRecord* b = structure->Object(i))
            bodies.push_back(b);
    if (format != ofInternal) {
        // A plain list that would stay empty is not written at all.
        bool anything = false;
        for (const TBodyRecord* b : bodies)
            anything = anything || ((exportSet & esPoints) && b->Points && !b->Points->Points.empty()) ||
                       ((exportSet & esPointCloud) && b->PointCloud && CloudPointsInUse(*b->PointCloud) > 0);
        if (!anything)
            return -1;
    }
    TTextFile file;
    int status = OpenTextFile(file, fileName, append && WrittenFileExists(fileName) ? tmAppend : tmRewrite);
    if (status != tsOk)
        return status;
    const bool unitFlag = LayoutSettings.ExportOptions.TransformUnits != 0 &&
                          LayoutSettings.MetricUnitsObject <= 5;
    int result = 0;
    {
        TNumberLineWriter out(file);
        if (format == ofInternal) {
            NativeExport x(out);
            x.objectFile = fileName;
            x.folder = QFileInfo(fileName).absolutePath();
            QString base = QFileInfo(fileName).completeBaseName();
            // Mends the autosave writing over the project's side files (its mesh file).
            x.backup = base.startsWith(QLatin1String("$Backup_"));
            if (x.backup)
                base.remove(0, 8);
            x.sideBase = SafeFileNamePart(base);
            x.archive = archive;
            x.namesOnly = archive || namesOnly;
            x.skipInactive = skipInactive;
            x.exportSet = exportSet;
            x.unitFlag = unitFlag;
            x.unitFactor = exportUnitFactor(unitFlag);
            x.progress = progress;
            if (unitFlag)
                out.Line(QStringLiteral("Unit ") + UnitName(LengthFamily, LayoutSettings.MetricUnitsObject));
            if (exportSet != 0)
                for (TBodyRecord* b : bodies)
                    writeBodyBlock(x, *b);
            result = x.status;
        } else {
            TFileProgress bar(progress);
            for (TBodyRecord* b : bodies) {
                if ((exportSet & esPoints) && b->Points)
                    WritePointList(out, b->Points->Points, unitFlag, format, LayoutSettings.DecimalsObject, skipInactive);
                // A cloud follows in the same file: its own file is the project's side file, which a
                // list in another layout must not replace.
                if ((exportSet & esPointCloud) && b->PointCloud)
                    writeCloudLines(out, *b->PointCloud, unitFlag, LayoutSettings.ExportOptions.FormatsObject, bar);
            }
        }
    }
    const int closed = file.Close();
    return closed != 0 ? closed : result;
}
