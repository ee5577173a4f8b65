#include "ContourFile.h"

#include "Contour.h"
#include "ImageRecord.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QFileInfo>
#include <QHash>

#include <limits>
#include <type_traits>
#include <utility>

namespace {

const QChar contourEq = QLatin1Char('=');

// A text that must stay on one line of the file.
QString contourOneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Fixed point with 12 decimals, always with ".".
QString coordinate(double value)
{
    QString text = FloatToText(0, 12, value);
    if (DecimalSign() != QLatin1Char('.'))
        text.replace(DecimalSign(), QLatin1Char('.'));
    return text;
}

void writePoints(TTextFile& file, const QString& key, const XYcoordinates& points)
{
    file.WriteLine(QStringLiteral("  ") + key + QString::number(points.size()));
    for (const ImagePointRecord& p : points)
        file.WriteLine(QStringLiteral("  ") + QString::number(p.PointNumber) + QLatin1Char(' ') + coordinate(p.X) +
                       QLatin1Char(' ') + coordinate(p.Y));
}

// True when the line is the key's; value is then the text behind "=".
bool isKey(const QString& line, const QString& key, QString& value)
{
    QString rest = line;
    return ReadKeyString(contourEq, rest, key, value);
}

// "number x y" of a node or point line.
bool readPointLine(const QString& line, ImagePointRecord& point)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return false;
    point = ImagePointRecord{};
    return TextToInt(parts[0], point.PointNumber) && TextToFloat(parts[1], point.X) && TextToFloat(parts[2], point.Y);
}

// A key of the contour file.
bool isContourKey(const QString& line)
{
    QString value;
    for (const char* key : {"Image", "Contour", "ContourType", "Mode", "StepWidth", "DefaultStepWidth",
                            "ProfileLength", "CatchRadius", "MaxPoints", "Nodes", "Points"})
        if (isKey(line, QLatin1String(key), value))
            return true;
    return false;
}

}  // namespace

void WriteContour(const TContour& contour, TTextFile& file)
{
    file.WriteLine(QStringLiteral("Contour=") + contourOneLine(contour.Name));
    file.WriteLine(QStringLiteral("  ContourType=") + QString::number(contour.ContourType));
    file.WriteLine(QStringLiteral("  Mode=") + QString::number(contour.Mode));
    file.WriteLine(QStringLiteral("  StepWidth=") + QString::number(contour.StepWidth));
    file.WriteLine(QStringLiteral("  ProfileLength=") + QString::number(contour.ProfileLength));
    file.WriteLine(QStringLiteral("  CatchRadius=") + QString::number(contour.CatchRadius));
    file.WriteLine(QStringLiteral("  MaxPoints=") + QString::number(contour.MaxPoints));
    writePoints(file, QStringLiteral("Nodes="), contour.Nodes);
    writePoints(file, QStringLiteral("Points="), contour.Points);
}

namespace {

void writeImageBlock(TTextFile& file, const TImageRecord& image)
{
    if (!image.Contours)
        return;
    file.WriteLine(QStringLiteral("Image=") + QString::number(image.ImageNumber));
    for (int i = 0; i < image.Contours->Count(); ++i)
        if (const TContour* contour = image.Contours->Object(i))
            WriteContour(*contour, file);
}

}  // namespace

int WriteContourFile(const QString& fileName, bool append, const TImageRecord* image)
{
    TTextFile file;
    bool opened = false;
    int status = tsOk;
    const int mode = append && WrittenFileExists(fileName) ? tmAppend : tmRewrite;
    OpenTextFile(file, fileName, mode, opened, status);
    if (!opened)
        return status;
    if (image)
        writeImageBlock(file, *image);
    // A write that fails after the open (a full disk) is reported, not passed off as written.
    return file.Close();
}

int WriteProjectContourFile(const QString& fileName)
{
    TTextFile file;
    bool opened = false;
    int status = tsOk;
    OpenTextFile(file, fileName, tmRewrite, opened, status);
    if (!opened)
        return status;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (const TImageRecord* image = ProjectImages.Object(i); image && image->Contours && image->Contours->Count() > 0)
            writeImageBlock(file, *image);
    // A write that fails after the open (a full disk) is reported, not passed off as written.
    return file.Close();
}

static int readContourFile(const QString& fileName, const std::map<int, TImageRecord*>* images)
{
    TTextFile file;
    bool opened = false;
    int status = tsOk;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return ContourFileError;

    TImageRecord* image = nullptr;
    TContour* contour = nullptr;
    // A line that ended a node or point list early is read again as a key line.
    QString pending;
    int pendingNumber = 0;
    bool hasPending = false;
    int lineNumber = 0;
    QString current;  // the line read last
    auto nextLine = [&](QString& line) {
        if (hasPending) {
            line = pending;
            lineNumber = pendingNumber;
            hasPending = false;
        } else if (file.ReadLine(line)) {
            lineNumber = file.LineNumber();
        } else {
            return false;
        }
        current = line;
        return true;
    };
    // A value out of its range, or a list cut short: the field keeps its value, the rest is read.
    auto refuse = [&](int number, const QString& text, const QString& why) {
        NoteNotTaken(fileName, number, text, why);
    };
    // An integer value within its range; otherwise the field keeps its value.
    auto setInt = [&](const QString& text, int min, int max, auto& field) {
        int value = 0;
        if (TextToInt(text, value) && value >= min && value <= max)
            field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        else
            refuse(lineNumber, current, QLatin1String(NoteRefused) + QStringLiteral("; the contour keeps its value"));
    };
    // Mends a count too small dropping points, or one too large taking a key for a point: the lines decide.
    // The list's lines are the point lines that follow its key, up to the next other line; the
    // count is checked against them, so that a count damaged or cut short costs no point and no
    // point line is taken for a key. A line that begins like a number but does not read is left out.
    auto readList = [&](const QString& text, XYcoordinates& list) {
        int count = 0;
        list.clear();
        const int keyNumber = lineNumber;
        const QString keyText = current;
        const bool counted = TextToInt(text, count) && count >= 0;
        int lines = 0;
        bool ended = true;  // by the end of the file
        QString line;
        while (nextLine(line)) {
            const QString t = line.trimmed();
            if (t.isEmpty())
                continue;
            ImagePointRecord point;
            if (readPointLine(t, point)) {
                list.push_back(point);
                ++lines;
                continue;
            }
            if (!t.contains(contourEq) && !t.startsWith(QLatin1Char('#')) && IsNumberLike(t.section(QLatin1Char(' '), 0, 0))) {
                refuse(lineNumber, line, QLatin1String(NoteUnreadable) + QStringLiteral("; the line is left out"));
                ++lines;
                continue;
            }
            pending = line;
            pendingNumber = lineNumber;
            hasPending = true;
            ended = false;
            break;
        }
        if (!counted)
            refuse(keyNumber, keyText,
                   QLatin1String(NoteRefused) +
                       (lines == 0 ? QStringLiteral("; the list stays empty")
                                   : QStringLiteral("; the ") + QString::number(lines) +
                                         QStringLiteral(" lines that follow are read")));
        else if (lines != count)
            refuse(keyNumber, keyText,
                   (ended ? QStringLiteral("the file ends after ") : QStringLiteral("the list ends after ")) +
                       QString::number(lines) + QStringLiteral(" of ") + QString::number(count) +
                       QStringLiteral(" lines; those are kept"));
    };

    constexpr int maxInt = std::numeric_limits<int>::max();
    // Lines left out with a group already named are not named one by one.
    bool groupNamed = false;
    // What stands once: each image's contours (by image number and name) and the current contour's
    // keys, in capitals with their lines. One met again is named and left out, the first stays.
    QHash<QString, int> contourLines;
    QHash<QString, int> contourKeys;
    // Mends a key met again in its contour taking the second value without a word; a list's lines go with it.
    auto metAgain = [&](const QString& key, const QString& value, const QString& raw) {
        const QString upper = key == QLatin1String("DefaultStepWidth") ? QStringLiteral("STEPWIDTH") : key.toUpper();
        const auto first = contourKeys.constFind(upper);
        if (first == contourKeys.constEnd()) {
            contourKeys.insert(upper, lineNumber);
            return false;
        }
        const int line = lineNumber;
        const int firstLine = *first;
        if (key == QLatin1String("Nodes") || key == QLatin1String("Points")) {
            XYcoordinates passedOver;
            readList(value, passedOver);
        }
        refuse(line, raw,
               QStringLiteral("contour %1 has this key in line %2 already; the line is left out").arg(contour->Name).arg(firstLine));
        return true;
    };
    QString raw;
    bool contourFresh = false;  // the line before made the contour
    while (nextLine(raw)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString value;
        // Mends a doubled line adding a second, empty contour: the line right after it is left out.
        const bool freshBefore = std::exchange(contourFresh, false);
        if (isKey(line, QStringLiteral("Contour"), value) && contour && freshBefore && contour->Name == value) {
            refuse(lineNumber, raw, QStringLiteral("the line repeats the line before it; it is left out"));
            contourFresh = true;
            continue;
        }
        if (isKey(line, QStringLiteral("Image"), value)) {
            int number = 0;
            // Keys behind an image line belong to that image only.
            contour = nullptr;
            const bool readable = TextToInt(value, number);
            image = !readable ? nullptr
                    : images  ? (images->count(number) ? images->at(number) : nullptr)
                              : GetImageRecord(ProjectImages, number);
            if (image && !image->Contours)
                image->Contours = std::make_unique<TKeyedList<TContour>>();
            groupNamed = !image;
            if (!image)
                refuse(lineNumber, raw,
                       (readable ? QStringLiteral("the project has no image of this number")
                                 : QLatin1String(NoteUnreadable)) +
                           QStringLiteral("; the contours up to the next \"Image=\" line are left out"));
        } else if (isKey(line, QStringLiteral("Contour"), value)) {
            contour = nullptr;
            // What cannot be placed is named: a contour before any "Image=" line.
            if (!image && !groupNamed) {
                refuse(lineNumber, raw, QStringLiteral("no \"Image=\" line stands before the contour; it is left out"));
                groupNamed = true;
            }
            const QString named = image ? QString::number(image->ImageNumber) + QLatin1Char('\n') + value.toUpper() : QString();
            // Mends a contour met again further on adding a second one of its name: named and left out with its lines.
            if (image && image->Contours && (contourLines.contains(named) || image->Contours->Find(value))) {
                const int first = contourLines.value(named);
                refuse(lineNumber, raw,
                       QStringLiteral("image %1 has this contour ").arg(image->ImageNumber) +
                           (first > 0 ? QStringLiteral("in line %1 already").arg(first) : QStringLiteral("already")) +
                           QStringLiteral("; it is left out with its lines"));
                groupNamed = true;
            } else if (image && image->Contours) {
                contourLines.insert(named, lineNumber);
                contourKeys.clear();
                auto created = std::make_unique<TContour>();
                created->Name = value;
                contour = created.get();
                image->CurrentContour = contour;
                image->Contours->Add(value, std::move(created));
                contourFresh = true;
            }
        } else if (!contour && !line.contains(contourEq) && IsNumberLike(line.section(QLatin1Char(' '), 0, 0))) {
            if (!groupNamed)
                refuse(lineNumber, raw, QStringLiteral("the line stands before any \"Contour=\" line; it is left out"));
            continue;  // a node or point line of a skipped contour
        } else if (!isContourKey(line)) {
            // A damaged or unknown line. One that stands where "Image=" or "Contour=" lines stand (not
            // indented) may have opened another image: it ends the contour and the image, so that the
            // lines after it never go into the contour or image before it.
            const bool top = !raw.startsWith(QLatin1Char(' ')) && !raw.startsWith(QLatin1Char('\t'));
            refuse(lineNumber, raw,
                   top ? QStringLiteral("not a line of the contour file; the contours up to the next \"Image=\" "
                                        "line are left out")
                       : QStringLiteral("not a line of the contour file; it is left out"));
            if (top) {
                contour = nullptr;
                image = nullptr;
                groupNamed = true;
            }
        } else if (!contour) {
            if (!groupNamed)
                refuse(lineNumber, raw, QStringLiteral("the line stands before any \"Contour=\" line; it is left out"));
            continue;  // keys of a skipped contour, or before any
        } else if (isKey(line, QStringLiteral("ContourType"), value)) {
            if (!metAgain(QStringLiteral("ContourType"), value, raw))
                setInt(value, 0, 1, contour->ContourType);
        } else if (isKey(line, QStringLiteral("Mode"), value)) {
            if (!metAgain(QStringLiteral("Mode"), value, raw))
                setInt(value, 0, 2, contour->Mode);
        } else if (isKey(line, QStringLiteral("StepWidth"), value) ||
                   isKey(line, QStringLiteral("DefaultStepWidth"), value)) {
            if (!metAgain(QStringLiteral("StepWidth"), value, raw))
                setInt(value, 0, maxInt, contour->StepWidth);
        } else if (isKey(line, QStringLiteral("ProfileLength"), value)) {
            if (!metAgain(QStringLiteral("ProfileLength"), value, raw))
                setInt(value, 0, maxInt, contour->ProfileLength);
        } else if (isKey(line, QStringLiteral("MaxPoints"), value)) {
            if (!metAgain(QStringLiteral("MaxPoints"), value, raw))
                setInt(value, 0, maxInt, contour->MaxPoints);
        } else if (isKey(line, QStringLiteral("CatchRadius"), value)) {
            metAgain(QStringLiteral("CatchRadius"), value, raw);
        } else if (isKey(line, QStringLiteral("Nodes"), value)) {
            if (!metAgain(QStringLiteral("Nodes"), value, raw))
                readList(value, contour->Nodes);
        } else if (isKey(line, QStringLiteral("Points"), value)) {
            if (!metAgain(QStringLiteral("Points"), value, raw))
                readList(value, contour->Points);
        }
    }
    if (file.Close() != tsOk)
        return ContourFileError;
    return tsOk;
}

int ReadContourFile(const QString& fileName, const std::map<int, TImageRecord*>* images)
{
    return CatchAllocationFailure([&] { return readContourFile(fileName, images); });
}
