#include "ImageCoordinateFile.h"

#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QFileInfo>

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString panoramaHeader = QStringLiteral("Panoramabild-Punkte von Img_");

QString integerColumn(int value, int width)
{
    return IntToText(value, width);
}

// Fixed point with 10 decimals in at least 12 characters, always with ".".
QString realColumn(double value)
{
    QString text = FloatToText(12, 10, value);
    if (DecimalSign() != QLatin1Char('.'))
        text.replace(DecimalSign(), QLatin1Char('.'));
    return text;
}

// The column separator of the exchange files: the first of the configured separators.
QChar configuredSeparator()
{
    const QString& chars = LayoutSettings.SeparatorChars;
    return chars.isEmpty() ? QLatin1Char(' ') : chars.front();
}

QString layoutOfCode(int code)
{
    switch (code) {
    case 0: return QStringLiteral("IPXYxyC");
    case 1: return QStringLiteral("IPXYC");
    case 2: return QStringLiteral("PXYC");
    case 3: return QStringLiteral("PXY");
    case 4: return QStringLiteral("XY");
    case 5: return QStringLiteral("PXYxyC");
    case 6: return QStringLiteral("-IPXYxyC");
    case 7: return QStringLiteral("PIXYxy");
    case 8: return QStringLiteral("IPXY--xy-C");
    case 9: return QStringLiteral("IPXYxyC");
    case 10: return QStringLiteral("PXYxy");
    case 11: return LayoutSettings.ImportOptions.ImageLayout;
    default: return QStringLiteral("IPXYC");
    }
}

// The line of one point in the code's layout; empty for codes that are not written.
QString pointLine(int code, int image, const ImagePointRecord& p, QChar separator)
{
    const QString I = integerColumn(image, 12);
    const QString P = integerColumn(p.PointNumber, 12);
    const QString C = integerColumn(p.PointCode, 10);
    const QString X = realColumn(p.X), Y = realColumn(p.Y), x = realColumn(p.SX), y = realColumn(p.SY);
    QStringList columns;
    switch (code) {
    case 0:
    case 9: columns = {I, P, X, Y, x, y, C}; break;
    case 1: columns = {I, P, X, Y, C}; break;
    case 2: columns = {P, X, Y, C}; break;
    case 3: columns = {P, X, Y}; break;
    case 4: columns = {X, Y}; break;
    case 5: columns = {P, X, Y, x, y, C}; break;
    case 8: columns = {I, P, X, Y, x, y, QStringLiteral("  0.0  0.0  1 1 1")}; break;
    default: return QString();
    }
    return columns.join(separator);
}

// True when the line begins as a point line does: with a digit, or a sign or point before one.
bool beginsLikePointLine(QStringView line)
{
    const QStringView t = line.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    if (i < t.size() && t[i] == QLatin1Char('.'))
        ++i;
    return i < t.size() && t[i].isDigit();
}

// The next point line, as the core point-line reader reads it, with two differences: a line holding
// "**" (a placeholder of other programs) sets placeholder and stores nothing, and tabs and the
// configured column separator split columns like a blank, so that files written with them read back.
// A line that does not read is named (its point is left out), except, with inTable, a line that does
// not begin like a point line: that one ends the table (ended), as the text after a protocol's
// table does.
int readPoint(TTextFile& file, int& imageNumber, ImagePointRecord& point, const QString& layout, bool& placeholder,
              bool inTable, bool& ended, QString* read = nullptr)
{
    placeholder = false;
    ended = false;
    QString line = NextNonEmptyLine(file);
    if (read)
        *read = line;
    if (file.Status() != tsOk)
        return file.Status();
    if (line.contains(QLatin1String("**"))) {
        // Mends storing a placeholder as a point at (0, 0) that was never measured.
        placeholder = true;
        return tsOk;
    }
    if (line.contains(QLatin1String("---")))
        return tsEndOfTable;
    // Columns are padded with blanks, and a blank would split before any other separator.
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QChar separator = configuredSeparator();
    if (separator != QLatin1Char(' '))
        line.replace(separator, QLatin1Char(' '));
    double z = 0.0, sz = 0.0;
    const QString columns = layout.isEmpty() ? QStringLiteral("IPXYC") : layout;
    // The coordinates the layout asks for start unread, so that a line short of one is seen.
    constexpr double unread = std::numeric_limits<double>::quiet_NaN();
    if (columns.contains(QLatin1Char('X')))
        point.X = unread;
    if (columns.contains(QLatin1Char('Y')))
        point.Y = unread;
    int status = ParsePointColumns(line, columns, imageNumber, point.PointNumber, point.PointCode, point.X, point.Y, z,
                                   point.SX, point.SY, sz);
    if (status == tsUnusable && (line.trimmed().isEmpty() || (inTable && !beginsLikePointLine(line)))) {
        ended = true;
        return status;
    }
    if (status == tsUnusable) {
        NoteNotTaken(file.FileName(), file.LineNumber(), line,
                     QStringLiteral("the line does not read; its point is left out"));
    } else if (std::isnan(point.X) || std::isnan(point.Y)) {
        // Mends a line short of a coordinate column being stored with 0 for it, unnamed.
        NoteNotTaken(file.FileName(), file.LineNumber(), line,
                     QStringLiteral("a column is missing; its point is left out"));
        status = tsUnusable;
    }
    return status;
}

// A point numbered 0 or below is named, not dropped in silence.
void notePointNumber(const TTextFile& file, const QString& text)
{
    NoteNotTaken(file.FileName(), file.LineNumber(), text,
                 QLatin1String(NoteOutOfRange) + QStringLiteral("; the point is left out"));
}

// The points a file gave each image: a number met again in the file is a point of its own (paste
// and a second import make such numbers), appended even when the import replaces points.
class TPointsOfFile {
public:
    bool firstTime(const TImageRecord& image, int pointNumber)
    {
        return numbers_[&image].insert(pointNumber).second;
    }

private:
    std::unordered_map<const TImageRecord*, std::unordered_set<int>> numbers_;
};

void storePoint(TImageRecord& image, const ImagePointRecord& point, bool replace)
{
    if (!image.ImagePoints)
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
    if (replace)
        AddOrReplacePointXY(*image.ImagePoints, point);
    else
        AddPointXY(*image.ImagePoints, point);
}

// Code 7: moves the file behind the header of the image-coordinate table of the protocol.
int findProtocolTable(TTextFile& file)
{
    QString line;
    QString header = QStringLiteral("PnkNr.|BldNr.");
    int skip = 1;
    while (file.ReadLine(line)) {
        if (line.contains(QLatin1String("Version"))) {
            if (line.contains(QLatin1String("Protocol of bundle adjustment"))) {
                header = QStringLiteral("*** Image coordinates ***");
                skip = 3;
            } else {
                header = QStringLiteral("*** Bildkoordinaten ***");
                skip = 5;
            }
            break;
        }
    }
    if (file.Status() != tsOk)
        return file.Status();
    file.Reset();
    bool found = false;
    while (file.ReadLine(line)) {
        if (line.contains(header)) {
            found = true;
            break;
        }
    }
    if (file.Status() != tsOk)
        return file.Status();
    if (!found)
        return ImageCoordSectionMissing;
    for (int i = 0; i < skip; ++i)
        file.ReadLine(line);
    return file.Status();
}

// Takes the panorama block header line: its image number (kept when the header holds none), and
// the file placed behind the two lines that follow it.
void enterPanoramaBlock(TTextFile& file, const QString& header, int& imageNumber)
{
    int number = 0;
    if (TextToInt(header.trimmed().mid(panoramaHeader.size()).trimmed(), number))
        imageNumber = number;
    QString skipped;
    file.ReadLine(skipped);
    file.ReadLine(skipped);
}

// Reads on to the next panorama block header and enters it; false at the end of the file.
bool findPanoramaBlock(TTextFile& file, int& imageNumber)
{
    QString line;
    while (file.ReadLine(line)) {
        if (line.startsWith(panoramaHeader)) {
            enterPanoramaBlock(file, line, imageNumber);
            return true;
        }
    }
    return false;
}

}  // namespace

void ExportImageCoordinates(const QString& fileName, bool append, bool skipOff, int formatCode, int imageNumber,
                            const TCoordinateListXY* list, int& status)
{
    status = tsOk;
    if (!list)
        return;
    TTextFile file;
    bool opened = false;
    const int mode = append && WrittenFileExists(fileName) ? tmAppend : tmRewrite;
    OpenTextFile(file, fileName, mode, opened, status);
    if (!opened)
        return;
    const QChar separator = (formatCode == 0 || formatCode == 8) ? QLatin1Char(' ') : configuredSeparator();
    for (const ImagePointRecord& point : list->Points) {
        if (skipOff && point.PointOff != 0)
            continue;
        const int image = imageNumber != 0 ? imageNumber : point.ImageNumber;
        const QString line = pointLine(formatCode, image, point, separator);
        if (!line.isEmpty())
            file.WriteLine(line);
    }
    status = file.Close();
}

// Start of both image point readers: ImageCoordNoImage when a given image number has no image, else
// the file's open status.
static int openImagePointFile(TTextFile& file, const QString& fileName, const TImageRecord* image, int imageNumber)
{
    if (!image && imageNumber != 0)
        return ImageCoordNoImage;
    return OpenTextFile(file, fileName, tmRead);
}

static int importImageCoordinates(const QString& fileName, TImageRecord* image, int imageNumber, int formatCode,
                                  bool replace)
{
    TTextFile file;
    int status = openImagePointFile(file, fileName, image, imageNumber);
    if (status != tsOk)
        return status;
    const bool byLine = imageNumber == 0;
    const QString layout = layoutOfCode(formatCode);
    if (formatCode == 7) {
        status = findProtocolTable(file);
        if (status != tsOk) {
            file.Close();
            return status;
        }
    }
    TImageRecord* target = byLine ? nullptr : image;
    TImageRecord* lastTarget = target;
    TPointsOfFile taken;
    int count = 0;
    int number = imageNumber;
    // The table of a protocol section ends at its first line that is no point line.
    const bool inTable = formatCode == 7;
    int lineLeftOut = tsOk;
    while (status == tsOk && !file.Eof()) {
        // Mends reporting -1 for every such file: after the last block there is no point line to read.
        if (formatCode == 10 && !findPanoramaBlock(file, number))
            break;
        ImagePointRecord point;
        point.PointNumber = count + 1;
        bool placeholder = false;
        const int before = number;
        QString text;
        bool ended = false;
        status = readPoint(file, number, point, layout, placeholder, inTable, ended, &text);
        if (status == tsUnusable && !(inTable && ended)) {
            // Mends losing every point after one damaged line: that line alone is left out (and noted).
            lineLeftOut = status;
            status = tsOk;
            number = before;
            continue;
        }
        if (status != tsOk)
            continue;
        if (placeholder) {
            // Mends the points after a placeholder being renumbered: it stores nothing but uses up its number.
            ++count;
            continue;
        }
        // A point no image can take is named, not dropped in silence.
        if (number <= 0 && layout.contains(QLatin1Char('I'))) {
            NoteNotTaken(file.FileName(), file.LineNumber(), text,
                         QLatin1String(NoteOutOfRange) + QStringLiteral("; the point is left out"));
            lineLeftOut = tsUnusable;
            number = before;
            continue;
        }
        if (byLine) {
            target = GetImageRecord(ProjectImages, number);
            if (!target && point.PointNumber > 0) {
                NoteNotTaken(file.FileName(), file.LineNumber(), text,
                             QStringLiteral("the project has no image ") + QString::number(number) +
                                 QStringLiteral("; the point is left out"));
            }
        } else if (number != imageNumber) {
            continue;
        }
        if (target)
            lastTarget = target;
        if (point.PointNumber <= 0) {
            notePointNumber(file, text);
            lineLeftOut = tsUnusable;
            continue;
        }
        if (point.PointNumber <= 0 || !target)
            continue;
        // Mends a point number met again in the file being left out: the program makes such numbers.
        storePoint(*target, point, replace && taken.firstTime(*target, point.PointNumber));
        ++count;
    }
    file.Close();
    if (lastTarget)
        ComputeResidualRMS(*lastTarget);
    return status != tsOk ? status : lineLeftOut;
}

int ImportImageCoordinates(const QString& fileName, TImageRecord* image, int imageNumber, int formatCode,
                           bool replace)
{
    return CatchAllocationFailure(
        [&] { return importImageCoordinates(fileName, image, imageNumber, formatCode, replace); });
}

static int importPanoramaImagePoints(const QString& fileName, TImageRecord* image, int imageNumber)
{
    TTextFile file;
    int status = openImagePointFile(file, fileName, image, imageNumber);
    if (status != tsOk)
        return status;
    const bool byLine = imageNumber == 0;
    const QString layout = QStringLiteral("PXYxy");
    TImageRecord* target = byLine ? nullptr : image;
    TImageRecord* lastTarget = target;
    int number = imageNumber;
    int lineLeftOut = tsOk;
    ImagePointRecord point;  // not cleared between the lines of a block
    bool inBlock = findPanoramaBlock(file, number);
    while (status == tsOk && inBlock) {
        if (byLine)
            target = GetImageRecord(ProjectImages, number);
        if (target)
            lastTarget = target;
        const bool matches = byLine || (target && number == target->ImageNumber);
        // Mends dropping the points of a block for an image the project has not in silence: the first
        // point line of the block names them.
        bool unplacedNamed = !byLine || target;
        inBlock = false;
        for (;;) {
            bool placeholder = false, ended = false;
            QString text;
            const int read = readPoint(file, number, point, layout, placeholder, true, ended, &text);
            if (read == tsEndOfTable)
                break;
            if (read == tsUnusable && ended) {
                if (text.startsWith(panoramaHeader)) {
                    // The block's "---" line is missing: the next block begins here.
                    enterPanoramaBlock(file, text, number);
                    inBlock = true;
                } else if (text.trimmed().isEmpty()) {
                    status = read;  // the file ends inside the block
                } else {
                    NoteNotTaken(file.FileName(), file.LineNumber(), text,
                                 QStringLiteral("the line does not read; the block ends here"));
                    lineLeftOut = read;
                }
                break;
            }
            // Mends losing the rest of the file after one damaged line: that line alone is left out.
            if (read == tsUnusable) {
                lineLeftOut = read;
                continue;
            }
            if (read != tsOk) {
                status = read;
                break;
            }
            if (placeholder)
                continue;
            if (point.PointNumber <= 0 && target && matches) {
                notePointNumber(file, text);
                lineLeftOut = tsUnusable;
                continue;
            }
            if (!unplacedNamed) {
                NoteNotTaken(file.FileName(), file.LineNumber(), text,
                             QStringLiteral("the project has no image ") + QString::number(number) +
                                 QStringLiteral("; the points of this block are left out"));
                unplacedNamed = true;
            }
            // Mends a point number met again in the file being left out: the program makes such numbers.
            if (target && matches && point.PointNumber > 0)
                storePoint(*target, point, false);
        }
        if (status == tsOk && !inBlock)
            inBlock = findPanoramaBlock(file, number);
    }
    if (status == tsOk)
        status = file.Status();
    file.Close();
    if (lastTarget)
        ComputeResidualRMS(*lastTarget);
    return status != tsOk ? status : lineLeftOut;
}

int ImportPanoramaImagePoints(const QString& fileName, TImageRecord* image, int imageNumber)
{
    return CatchAllocationFailure([&] { return importPanoramaImagePoints(fileName, image, imageNumber); });
}
