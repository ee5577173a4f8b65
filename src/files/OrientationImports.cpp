#include "OrientationImports.h"

#include "CameraImports.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "Rotations.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

struct TAgisoftCameraCache {
    struct Camera {
        int id = 0;
        bool validId = false;
        QString idText;
        int line = 0;
        QString label;
        bool hasTransform = false;
        double m[16] = {};
        // A transform whose 16 numbers do not all read: its line and text, for the note.
        bool transformDamaged = false;
        int transformLine = 0;
        QString transformText;
    };
    std::vector<Camera> cameras;
    int status = 0;
};

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

bool real(QStringView text, double& value)
{
    return ParseFloatText(text.trimmed(), value);
}

bool integer(QStringView text, int& value)
{
    return TextToInt(text.trimmed().toString(), value);
}

QString withJpg(const QString& label)
{
    const QFileInfo info(label);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? label : label.left(label.size() - suffix.size() - 1);
    return base + QStringLiteral(".jpg");
}

// The label names the image's file: its whole name, with or without the extension, whatever the folder.
// Mends "the file name contains the label", which gave image IMG_10 the orientation of IMG_1.
bool labelNamesImage(const TImageRecord& image, const QString& label)
{
    const QString name = FileNameOnly(label.trimmed());
    if (name.isEmpty())
        return false;
    const QString file = FileNameOnly(image.ImageFile);
    if (file.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && QStringView(file).left(dot).compare(name, Qt::CaseInsensitive) == 0;
}

// The first of the project's first count images whose file the label names.
TImageRecord* imageNamed(const QString& label, int count)
{
    count = std::min(count, ProjectImages.Count());
    for (int i = 0; i < count; ++i)
        if (TImageRecord* image = ProjectImages.Object(i); image && labelNamesImage(*image, label))
            return image;
    return nullptr;
}

// The label holds the number as one whole run of digits, leading zeros aside ("IMG_0042.jpg" for 42).
// Mends "the label contains the number", which gave image 1 the line of IMG_0010.
bool labelHoldsNumber(const QString& label, int number)
{
    QString name = FileNameOnly(label.trimmed());
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    const QString wanted = QString::number(number);
    const auto digit = [&](qsizetype i) { return name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9'); };
    for (qsizetype i = 0; i < name.size();) {
        if (!digit(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && digit(end))
            ++end;
        QStringView run = QStringView(name).mid(i, end - i);
        while (run.size() > 1 && run[0] == QLatin1Char('0'))
            run = run.mid(1);
        if (run == wanted)
            return true;
        i = end;
    }
    return false;
}

void applyAngles(ExteriorOrientation& e, double x, double y, double z, double omega, double phi, double kappa,
                 int order = 0)
{
    e.X0 = x;
    e.Y0 = y;
    e.Z0 = z;
    e.Omega = omega;
    e.Phi = phi;
    e.Kappa = kappa;
    e.CoordSystem = 2;
    e.RotationOrder = std::uint8_t(order);
    RotationMatrix(e.RotationMatrix, order, omega, phi, kappa);
}

void applyMatrix(ExteriorOrientation& e, double x, double y, double z, const Matrix3x3& r)
{
    e.X0 = x;
    e.Y0 = y;
    e.Z0 = z;
    e.RotationMatrix = r;
    e.CoordSystem = 2;
    e.RotationOrder = 0;
    bool ok = false;
    RotationAngles(r, e.Omega, e.Phi, e.Kappa, 0, ok);
}

// The target of one record when no image was given: a project image, or a new record that goes
// into the list only with the add flag.
class TargetSlot {
public:
    TImageRecord* existing(int number) { return GetImageRecord(ProjectImages, number); }
    TImageRecord* make(int number, const QString& file = QString())
    {
        fresh_ = std::make_unique<TImageRecord>();
        fresh_->ImageNumber = number;
        fresh_->ImageFile = file;
        return fresh_.get();
    }
    TImageRecord* byNumber(int number)
    {
        if (TImageRecord* image = existing(number))
            return image;
        return make(number);
    }
    // The image asked for, else the project's image of the number (a new one when there is none).
    TImageRecord* target(TImageRecord* image, int number) { return image ? image : byNumber(number); }
    // New records go into the list with the add flag; otherwise they are dropped.
    // Mends a dangling list entry: an image passed in (the image dialog's temporary) is never put into the list.
    void finish(bool add)
    {
        if (fresh_ && add)
            AddImageRecord(ProjectImages, std::move(fresh_), true);
        fresh_.reset();
    }
    // finish, the orientation counted; true when only the one image was asked for and reading ends.
    bool finishCounted(bool add, int& count, const TImageRecord* image)
    {
        finish(add);
        ++count;
        return image != nullptr;
    }

private:
    std::unique_ptr<TImageRecord> fresh_;
};

// What the imports could not take as the file gives it, one line each, until the caller takes them.
QStringList& importNotes()
{
    thread_local QStringList notes;
    return notes;
}

void noteLine(const TImportText& text, int line, const QString& what)
{
    importNotes() << QFileInfo(text.FileName).fileName() + QStringLiteral(", line ") + QString::number(line) +
                         QStringLiteral(": ") + what;
}

// A record of the image whose values do not read: the image keeps its orientation, the line is named.
void noteRecordNotTaken(const TImportText& text, qsizetype index, const QString& why = QLatin1String(NoteRefused))
{
    NoteNotTaken(text.FileName, int(index + 1), text.Lines.value(index).trimmed(), why);
}

// A record the file ends inside: the image keeps its orientation, the record's first line is named.
void noteRecordCut(const TImportText& text, qsizetype index)
{
    noteRecordNotTaken(text, index, QStringLiteral("the file ends inside its block"));
}

// A record line whose image number does not read: it belongs to no image, so it is skipped, and named.
// Mends such lines passing in silence; taking their values would put them onto another image.
void noteNumberNotRead(const TImportText& text, qsizetype index)
{
    if (!text.Lines.value(index).trimmed().isEmpty())
        noteRecordNotTaken(text, index, QStringLiteral("its image number does not read"));
}

QString outsideRange(const QString& number)
{
    return QStringLiteral("image number ") + number + QStringLiteral(" lies outside 1 to 2147483647");
}

// New images whose record gives no image number from 1 to 2147483647. They are filled as read and
// numbered by the next-free rule after the file's own numbers are in the list, so that none takes
// a number that a later record of the file names.
class TRenumberedImages {
public:
    TImageRecord* make(const QString& what, int line, const QString& file = QString())
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageFile = file;
        TImageRecord* raw = image.get();
        items_.push_back({std::move(image), what, line});
        return raw;
    }
    // Numbers and lists them with the add flag, each said in the notes; without it they are dropped.
    void finish(const TImportText& text, bool add)
    {
        for (Item& item : items_) {
            if (!add)
                continue;
            // Their own number is none an image may have: the next free one.
            const TForeignImageNumber number = ForeignImageNumber(ProjectImages, std::nullopt);
            if (!number.Number) {
                noteLine(text, item.line, item.what + QStringLiteral("; no image number is free, it was not taken"));
                continue;
            }
            item.image->ImageNumber = *number.Number;
            AddImageRecord(ProjectImages, std::move(item.image), true);
            noteLine(text, item.line,
                     item.what + QStringLiteral("; its orientation went to new image ") +
                         QString::number(*number.Number));
        }
        items_.clear();
    }

private:
    struct Item {
        std::unique_ptr<TImageRecord> image;
        QString what;
        int line;
    };
    std::vector<Item> items_;
};

// The target of a record numbered wanted: the given image, else the project's image of the number
// or a new one; a number outside 1 to 2147483647 makes a new image that is numbered at the end.
// Mends images stored as 0 and below (renumbered at the next open) and longer numbers dropped unsaid.
TImageRecord* numberedTarget(TImageRecord* image, TargetSlot& slot, TRenumberedImages& renumbered, long long wanted,
                             QStringView shown, int line)
{
    if (image)
        return image;
    if (IsImageNumber(wanted))
        return slot.byNumber(static_cast<int>(wanted));
    return renumbered.make(outsideRange(shown.toString()), line);
}

int endStatus(const TImportText& text, int status)
{
    return status != 0 ? status : text.Status;
}

template <class Work>
int guarded(int& status, Work&& work)
{
    int count = 0;
    const int caught = CatchAllocationFailure([&] {
        count = work();
        return status;
    });
    status = caught;
    return count;
}

// ---- AICON --------------------------------------------------------------------------------------

int aiconOrientations(const TImportText& text, TImageRecord* image, int& status, int variant, bool cameraFlag,
                      bool addFlag)
{
    status = text.Status;
    if (text.Lines.isEmpty() && text.Status != 0)
        return 0;
    const double s = ImportUnitScale();
    int count = 0;
    TRenumberedImages renumbered;
    for (qsizetype at = 0; at < text.Lines.size(); ++at) {
        const QString& line = text.Lines[at];
        // The number first: a given image skips the other lines without reading their values.
        const auto head = BlankSeparatedWords(line, 1);
        const std::optional<long long> number = head.empty() ? std::nullopt : ReadWholeNumber(head[0].text);
        if (!number) {
            noteNumberNotRead(text, at);
            continue;
        }
        if (image && image->ImageNumber != 0 && image->ImageNumber != *number)
            continue;
        const auto w = BlankSeparatedWords(line, 11);
        int camera = 0, flag = 0;
        double v[6];
        bool ok = w.size() >= 9 && integer(w[1].text, camera) && integer(w[8].text, flag);
        for (int i = 0; i < 6 && ok; ++i)
            ok = real(w[size_t(2 + i)].text, v[i]);
        if (!ok) {
            // The image keeps its orientation; the line is named, not passed over unsaid.
            NoteNotTaken(text.FileName, int(at + 1), line, QLatin1String(NoteRefused));
            noteLine(text, int(at + 1), QStringLiteral("the line does not read; it was not taken"));
            continue;
        }
        TargetSlot slot;
        TImageRecord* target = numberedTarget(image, slot, renumbered, *number, head[0].text, int(at + 1));
        double omega = v[3], phi = v[4], kappa = v[5];
        if (variant == AiconGon) {
            omega /= GonPerRadian;
            phi /= GonPerRadian;
            kappa /= GonPerRadian;
        }
        int order = 0;
        if (flag == 1) {
            order = 3;
            omega += std::numbers::pi / 2.0;
        }
        ExteriorOrientation& e = target->Orientation.Exterior;
        applyAngles(e, v[0] * s, v[1] * s, v[2] * s, omega, phi, kappa, order);
        if (cameraFlag)
            target->Orientation.Interior.CameraName = QString::number(camera);
        slot.finish(addFlag);
        ++count;
        if (image && image->ImageNumber == 0)
            break;
    }
    renumbered.finish(text, addFlag);
    return count;
}

// ---- Agisoft ------------------------------------------------------------------------------------

using AgisoftCamera = TAgisoftCameraCache::Camera;

// Cameras of the XML file, in file order. 1004 without a camera list or for XML that does not
// parse; 100 when the text ends early. Cameras read before an error are returned.
// Mends line matching, which misread valid files written on one line or indented otherwise.
int readAgisoftCameras(const QByteArray& bytes, std::vector<AgisoftCamera>& cameras)
{
    QXmlStreamReader xml(bytes);
    bool inList = false;
    bool sawList = false;
    AgisoftCamera* current = nullptr;
    int depth = 0;
    int cameraDepth = -1;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (!inList && name == QLatin1String("cameras") && xml.attributes().hasAttribute(QLatin1String("next_id"))) {
                inList = sawList = true;
            } else if (inList && name == QLatin1String("camera") && cameraDepth < 0) {
                AgisoftCamera c;
                const auto attributes = xml.attributes();
                c.idText = attributes.value(QLatin1String("id")).toString();
                c.validId = integer(c.idText, c.id);
                c.line = int(xml.lineNumber());
                c.label = attributes.value(QLatin1String("label")).toString();
                cameras.push_back(std::move(c));
                current = &cameras.back();
                cameraDepth = depth;
            } else if (current && name == QLatin1String("transform")) {
                const int line = int(xml.lineNumber());
                const QString numbers = xml.readElementText(QXmlStreamReader::SkipChildElements);
                --depth;
                const auto w = BlankSeparatedWords(numbers, 17);
                bool ok = w.size() == 16;
                double m[16];
                for (int i = 0; i < 16 && ok; ++i)
                    ok = real(w[size_t(i)].text, m[i]);
                current->hasTransform = ok;
                current->transformDamaged = !ok;
                if (ok) {
                    std::copy(m, m + 16, current->m);
                } else {
                    current->transformLine = line;
                    current->transformText = numbers.trimmed();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == cameraDepth) {
                cameraDepth = -1;
                current = nullptr;
            }
            --depth;
            if (inList && xml.name() == QLatin1String("cameras"))
                break;
        }
    }
    if (xml.hasError()) {
        if (!sawList)
            return StatusFieldUnreadable;
        return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? int(tsReadError)
                                                                           : int(StatusFieldUnreadable);
    }
    return sawList ? 0 : StatusFieldUnreadable;
}

// A camera whose transform does not read is not taken: its transform is named with the camera.
// Mends it passing unsaid and counted, the image keeping its old orientation or, made new, having none.
bool agisoftTransformRefused(const TImportText& text, const AgisoftCamera& c)
{
    if (!c.transformDamaged)
        return false;
    NoteNotTaken(text.FileName, c.transformLine, c.transformText,
                 QLatin1String(NoteRefused) + QStringLiteral("; camera ") + c.idText + QStringLiteral(" (") + c.label +
                     QStringLiteral(") was not taken"));
    return true;
}

void applyAgisoftCamera(const AgisoftCamera& c, TImageRecord& target, double s, bool cameraFlag)
{
    if (!c.hasTransform)
        return;
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.e[3 * i + j] = c.m[4 * i + j];
    applyMatrix(target.Orientation.Exterior, c.m[3] * s, c.m[7] * s, c.m[11] * s, r);
    if (cameraFlag && c.validId)
        target.Orientation.Interior.CameraName = QString::number(c.id);
}

int agisoftXmlOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag, bool cameraFlag)
{
    status = text.Status;
    if (text.Bytes.isEmpty() && text.Status != 0)
        return 0;
    // Parsed once for all the images a command applies the file to.
    if (!text.AgisoftCameras) {
        auto parsed = std::make_shared<TAgisoftCameraCache>();
        parsed->status = readAgisoftCameras(text.Bytes, parsed->cameras);
        text.AgisoftCameras = std::move(parsed);
    }
    const std::vector<AgisoftCamera>& cameras = text.AgisoftCameras->cameras;
    const int xmlStatus = text.AgisoftCameras->status;
    const double s = ImportUnitScale();
    const int before = ProjectImages.Count();
    int count = 0;
    TRenumberedImages renumbered;
    // The images this import made, by their file, and the camera each came from.
    QHash<QString, const AgisoftCamera*> made;
    for (const AgisoftCamera& c : cameras) {
        if (c.label.isEmpty())
            continue;
        if (image) {
            if (!labelNamesImage(*image, c.label)) {
                ++count;
                continue;
            }
            if (agisoftTransformRefused(text, c))
                break;
            ++count;
            // An id that does not read costs the camera name it gives, not the orientation.
            // Mends such a camera counted as imported while its image kept the old orientation, unsaid.
            if (cameraFlag && !c.validId)
                NoteNotTaken(text.FileName, c.line, QStringLiteral("id=\"") + c.idText + QLatin1Char('"'),
                             QLatin1String(NoteUnreadable));
            applyAgisoftCamera(c, *image, s, cameraFlag);
            break;
        }
        // Among the images that were there before the import: the file's own are matched below.
        if (imageNamed(c.label, before)) {
            ++count;
            continue;  // an image of the project keeps its orientation
        }
        if (agisoftTransformRefused(text, c))
            continue;  // no image is made for it
        ++count;
        const QString file = withJpg(c.label);
        // Cameras dropped without a word: a repeated label, and an id that does not read or gives no
        // image number.
        if (const AgisoftCamera* first = made.value(file.toLower())) {
            noteLine(text, c.line,
                     QStringLiteral("camera ") + c.idText + QStringLiteral(" (") + c.label +
                         QStringLiteral(") was not taken: camera ") + first->idText +
                         QStringLiteral(" of line ") + QString::number(first->line) + QStringLiteral(" has the same label"));
            continue;
        }
        made.insert(file.toLower(), &c);
        // The camera's id + 1, or the next free number above the id when that is taken.
        // Mends the orientation replacing the project's image that already has number id + 1.
        TargetSlot slot;
        TImageRecord* target = nullptr;
        const long long wanted = c.validId ? static_cast<long long>(c.id) + 1 : 0;
        const QString camera = QStringLiteral("camera ") + c.idText + QStringLiteral(" (") + c.label + QStringLiteral(")");
        QString what;
        if (!c.validId)
            what = QStringLiteral("camera id \"") + c.idText + QStringLiteral("\" (") + c.label +
                   QStringLiteral(") does not read as a number");
        else if (!IsImageNumber(wanted))
            what = camera + QStringLiteral(": ") + outsideRange(QString::number(wanted));
        else if (const std::optional<int> number = NextFreeImageNumber(ProjectImages, c.id))
            target = slot.make(*number, file);
        else
            what = camera + QStringLiteral(": no image number is free above ") + c.idText;
        if (!target)
            target = renumbered.make(what, c.line, file);
        applyAgisoftCamera(c, *target, s, cameraFlag);
        slot.finish(addFlag);
    }
    renumbered.finish(text, addFlag);
    status = endStatus(text, xmlStatus);
    return count;
}

int agisoftTextOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag, bool cameraFlag)
{
    status = text.Status;
    const double s = ImportUnitScale();
    int count = 0;
    for (qsizetype i = 2; i < text.Lines.size(); ++i) {
        const QString& line = text.Lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const QString label = line.left(line.indexOf(QLatin1Char('\t'))).trimmed();
        if (image && !labelHoldsNumber(label, image->ImageNumber))
            continue;
        const QStringList columns = line.split(QLatin1Char('\t'));
        double v[6];
        bool ok = !label.isEmpty() && columns.size() >= 7;
        for (int k = 0; k < 6 && ok; ++k)
            ok = real(columns[k + 1], v[k]);
        if (!ok) {
            noteRecordNotTaken(text, i);  // not passed over unsaid
            continue;
        }
        int camera = 0;
        if (columns.size() > 16)
            integer(columns[16], camera);
        TargetSlot slot;
        TImageRecord* target = nullptr;
        if (image) {
            target = image;
        } else {
            if (imageNamed(label, ProjectImages.Count()))
                continue;  // an image of the project keeps its orientation
            const std::optional<int> number = ForeignImageNumber(ProjectImages, std::nullopt).Number;
            if (!number) {
                noteLine(text, int(i + 1), label + QStringLiteral(": no image number is free, it was not taken"));
                continue;
            }
            target = slot.make(*number, withJpg(label));
        }
        applyAngles(target->Orientation.Exterior, v[0] * s, v[1] * s, v[2] * s, v[3] / DegreePerRadian,
                    v[4] / DegreePerRadian, v[5] / DegreePerRadian);
        if (cameraFlag)
            target->Orientation.Interior.CameraName = QString::number(camera);
        if (slot.finishCounted(addFlag, count, image))
            break;
    }
    return count;
}

// ---- Pix4D --------------------------------------------------------------------------------------

bool numbersOf(const QString& line, int n, double* values)
{
    const auto w = BlankSeparatedWords(line, n);
    if (int(w.size()) < n)
        return false;
    for (int i = 0; i < n; ++i)
        if (!real(w[size_t(i)].text, values[i]))
            return false;
    return true;
}

int pix4dOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag, bool cameraFlag)
{
    status = text.Status;
    const QStringList& lines = text.Lines;
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].contains(QLatin1String("camera model")))
        ++i;
    i += 2;
    const double s = ImportUnitScale();
    int count = 0;
    while (i < lines.size()) {
        // A blank line is no name line: taken as one, it would shift every later block by one line.
        if (lines[i].trimmed().isEmpty()) {
            ++i;
            continue;
        }
        const auto nameWords = BlankSeparatedWords(lines[i], 1);
        const QString name = nameWords.empty() ? QString() : nameWords[0].text.toString();
        const qsizetype block = i;
        i += 10;
        if (image ? !labelNamesImage(*image, name) : (name.isEmpty() || imageNamed(name, ProjectImages.Count())))
            continue;
        // Mends the block the file ends inside being dropped unsaid, with status 0.
        if (block + 9 >= lines.size()) {
            noteRecordCut(text, block);
            break;
        }
        std::optional<int> number;  // of the new image, without a given one
        if (!image) {
            number = ForeignImageNumber(ProjectImages, std::nullopt).Number;
            if (!number) {
                noteLine(text, int(block + 1), name + QStringLiteral(": no image number is free, it was not taken"));
                continue;
            }
        }
        double xyz[3], r[9];
        // All four lines or none: a position with the previous rotation would be a wrong orientation.
        qsizetype failed = -1;
        for (int k = 0; k < 4 && failed < 0; ++k)
            if (!numbersOf(lines[block + 6 + k], 3, k == 0 ? xyz : r + 3 * (k - 1)))
                failed = block + 6 + k;
        if (failed >= 0) {
            // Read before an image is made: mends a new image without orientation added for a block not taken.
            noteRecordNotTaken(text, failed);
            break;
        }
        TargetSlot slot;
        TImageRecord* target = image ? image : slot.make(*number, name);
        Matrix3x3 m;
        std::copy(r, r + 9, m.e);
        applyMatrix(target->Orientation.Exterior, xyz[0] * s, xyz[1] * s, xyz[2] * s, m);
        ++count;
        (void)cameraFlag;  // the export names no camera
        slot.finish(addFlag);
        break;
    }
    return count;
}

// ---- LPS ----------------------------------------------------------------------------------------

int lpsOrientations(const TImportText& text, TImageRecord* image, int& status, int variant)
{
    status = text.Status;
    const double s = ImportUnitScale() * 1000.0;
    int count = 0;
    TRenumberedImages renumbered;
    for (qsizetype i = 1; i < text.Lines.size(); ++i) {
        QString line = text.Lines[i];
        line.replace(QLatin1Char('\t'), QStringLiteral("   "));
        // number, file, a 16-character camera column, a text column, then the six values.
        const auto head = BlankSeparatedWords(line, 2);
        if (head.empty())
            continue;
        const std::optional<long long> number = ReadWholeNumber(head[0].text);
        if (!number) {
            noteNumberNotRead(text, i);
            continue;
        }
        if (image && image->ImageNumber != *number)
            continue;
        if (head.size() < 2) {
            noteRecordNotTaken(text, i);
            continue;
        }
        const QString file = head[1].text.toString();
        qsizetype p = head[1].start + head[1].text.size();
        while (p < line.size() && isBlank(line[p]))
            ++p;
        const QString camera = line.mid(p, 16).trimmed();
        const auto tail = BlankSeparatedWords(QStringView(line).mid(std::min(p + 16, line.size())), 7);
        double v[6];
        bool ok = tail.size() >= 7;
        for (int k = 0; k < 6 && ok; ++k)
            ok = real(tail[size_t(k + 1)].text, v[k]);
        if (!ok) {
            noteRecordNotTaken(text, i);
            continue;
        }
        TargetSlot slot;
        TImageRecord* target = numberedTarget(image, slot, renumbered, *number, head[0].text, int(i + 1));
        double angles[3] = {v[3], v[4], v[5]};
        if (variant == LpsGon)
            for (double& a : angles)
                a /= GonPerRadian;
        applyAngles(target->Orientation.Exterior, v[0] * s, v[1] * s, v[2] * s, angles[0], angles[1], angles[2]);
        if (target->ImageFile.isEmpty())
            target->ImageFile = file;
        if (target->Orientation.Interior.CameraName.isEmpty())
            target->Orientation.Interior.CameraName = camera;
        slot.finish(true);
        ++count;
    }
    renumbered.finish(text, true);
    return count;
}

// ---- iWitness -----------------------------------------------------------------------------------


// Camera number, image name and three numbers of a line after its first two characters.
bool iwitnessLine(const QString& line, int& camera, QString& name, double* v)
{
    const QString rest = line.mid(2).trimmed();
    const auto w = BlankSeparatedWords(rest, 5);
    if (w.size() < 5 || !integer(w[0].text, camera))
        return false;
    name = w[1].text.toString();
    for (int i = 0; i < 3; ++i)
        if (!real(w[size_t(i + 2)].text, v[i]))
            return false;
    return true;
}

int iwitnessOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag, bool cameraFlag)
{
    status = text.Status;
    const QStringList& lines = text.Lines;
    qsizetype header = 0;
    while (header < lines.size() && !IsIWitnessHeader(lines[header]))
        ++header;
    if (header >= lines.size())
        return 0;
    // Mends an image past the position table taking a line of the next table as its position.
    qsizetype tableEnd = header + 1;
    while (tableEnd < lines.size() && !lines[tableEnd].trimmed().isEmpty() && !IsIWitnessHeader(lines[tableEnd]))
        ++tableEnd;
    const double s = ImportUnitScale();
    int count = 0;
    // The k-th line after the header belongs to image k; one pass serves every image.
    for (int k = image ? image->ImageNumber : 1; k >= 1; ++k) {
        const qsizetype at = header + k;
        if (at >= tableEnd)
            break;
        int camera = 0;
        QString name;
        double xyz[3];
        if (iwitnessLine(lines[at], camera, name, xyz)) {
            double angles[3] = {};
            // Only the line of this very name: IMG_1's angles are not taken from IMG_10's line.
            qsizetype angleLine = -1;
            for (qsizetype j = at + 1; j < lines.size() && angleLine < 0; ++j) {
                if (lines[j].indexOf(name, 2) < 0)
                    continue;
                const auto w = BlankSeparatedWords(QStringView(lines[j]).mid(2), 2);
                if (w.size() == 2 && w[1].text == name)
                    angleLine = j;
            }
            int angleCamera = 0;
            QString angleName;
            // Mends a position without its angles being applied with the image's old ones and counted.
            if (angleLine < 0) {
                noteRecordNotTaken(text, at, QStringLiteral("its angles were not found"));
            } else if (!iwitnessLine(lines[angleLine], angleCamera, angleName, angles)) {
                noteRecordNotTaken(text, angleLine);
            } else {
                TargetSlot slot;
                TImageRecord* target = slot.target(image, k);
                applyAngles(target->Orientation.Exterior, xyz[0] * s, xyz[1] * s, xyz[2] * s, angles[0], angles[1],
                            angles[2]);
                if (cameraFlag)
                    target->Orientation.Interior.CameraName = QString::number(camera);
                slot.finish(addFlag);
                ++count;
            }
        } else {
            noteRecordNotTaken(text, at);
        }
        if (image)
            break;
    }
    return count;
}

// ---- Ax.Ori -------------------------------------------------------------------------------------

int axOriOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag)
{
    status = text.Status;
    const QStringList& lines = text.Lines;
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].contains(QLatin1String("Version")))
        ++i;
    if (i >= lines.size())
        return 0;
    const bool english = lines[i].contains(QLatin1String("Protocol of bundle adjustment"));
    const QString section =
        english ? QStringLiteral("*** Exterior orientation ***") : QStringLiteral("*** Äussere Orientierungen ***");
    bool correlations = false;
    for (const QString& line : lines) {
        if (english ? line.contains(QLatin1String("Correlations:"))
                    : (line.contains(QLatin1String("Korrelation:")) || line.contains(QLatin1String("Korrelationen:")))) {
            correlations = true;
            break;
        }
    }
    const int follow = correlations ? 11 : 2;
    i = 0;
    while (i < lines.size() && !lines[i].contains(section))
        ++i;
    if (i >= lines.size())
        return 0;
    i += 6;
    const QString cameraBase = QFileInfo(text.FileName).completeBaseName() + QStringLiteral(" cam");
    const double s = ImportUnitScale();
    int count = 0;
    TRenumberedImages renumbered;
    // Mends the fixed steps passing over the "***" line that ends the section into later sections.
    qsizetype end = i;
    while (end < lines.size() && !lines[end].contains(QLatin1String("***")))
        ++end;
    while (i < end) {
        const qsizetype at = i;
        const QString& first = lines[i];
        if (!image && first.trimmed().isEmpty())
            break;
        const bool cut = at + 1 >= end;  // the section ends after the record's first line
        const QString second = cut ? QString() : lines[at + 1];
        i += 2 + follow;
        int camera = 0;
        double xyz[3], angles[3];
        const QStringView numberText = QStringView(first).left(8).trimmed();
        const std::optional<long long> number = ReadWholeNumber(numberText);
        if (!number) {
            noteNumberNotRead(text, at);
            continue;
        }
        if (image && image->ImageNumber != *number)
            continue;
        const auto w = BlankSeparatedWords(QStringView(first).mid(12), 4);
        bool ok = w.size() == 4 && integer(w[0].text, camera);
        for (int k = 0; k < 3 && ok; ++k)
            ok = real(w[size_t(k + 1)].text, xyz[k]);
        // Both lines or neither: a new position with the old angles would be a wrong orientation.
        if (!ok || !numbersOf(second.mid(22), 3, angles)) {
            if (at + 1 >= lines.size())
                noteRecordCut(text, at);
            else
                noteRecordNotTaken(text, ok && !cut ? at + 1 : at);
            continue;
        }
        TargetSlot slot;
        TImageRecord* target = numberedTarget(image, slot, renumbered, *number, numberText, int(at + 1));
        applyAngles(target->Orientation.Exterior, xyz[0] * s, xyz[1] * s, xyz[2] * s, angles[0], angles[1], angles[2]);
        target->Orientation.Interior.CameraName = cameraBase + QString::number(camera);
        if (slot.finishCounted(addFlag, count, image))
            break;
    }
    renumbered.finish(text, addFlag);
    return count;
}

// ---- Bundle (Dresden) ---------------------------------------------------------------------------

int bundleOrientations(const TImportText& text, TImageRecord* image, int& status)
{
    status = text.Status;
    const QStringList& lines = text.Lines;
    const double s = ImportUnitScale();
    int count = 0;
    TRenumberedImages renumbered;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.contains(QLatin1String("<h3><u>Zusammenfassung Unbekannte</u></h3>")))
            break;
        if (!line.startsWith(QLatin1String("Panorama Img")))
            continue;
        const qsizetype at = i;
        const auto w = BlankSeparatedWords(QStringView(line).mid(13), 1);
        const std::optional<long long> number = w.empty() ? std::nullopt : ReadWholeNumber(w[0].text);
        if (!number) {
            noteNumberNotRead(text, at);
            continue;
        }
        if (image && image->ImageNumber != *number) {
            i += 7;
            continue;
        }
        // Mends the block the file ends inside being dropped unsaid, with status 0.
        if (i + 7 >= lines.size()) {
            noteRecordCut(text, at);
            break;
        }
        double v[6];
        bool ok = true;
        qsizetype valueAt = i + 2;
        for (int k = 0; k < 6 && ok; ++k) {
            valueAt = i + 2 + k;
            const QString& valueLine = lines[valueAt];
            const qsizetype colon = valueLine.indexOf(QLatin1Char(':'));
            QString value = colon < 0 ? QString() : valueLine.mid(colon + 1);
            const qsizetype pm = value.indexOf(QLatin1String("+/-"));
            if (pm >= 0)
                value.truncate(pm);
            ok = colon >= 0 && real(value, v[k]);
        }
        i += 7;
        // All six values or none: new positions with old angles would be a wrong orientation.
        if (!ok) {
            noteRecordNotTaken(text, valueAt);
            continue;
        }
        TargetSlot slot;
        TImageRecord* target = numberedTarget(image, slot, renumbered, *number, w[0].text, int(at + 1));
        // The camera name stays: the protocol's blocks name no camera number.
        applyAngles(target->Orientation.Exterior, v[0] * s, v[1] * s, v[2] * s, v[3] / GonPerRadian,
                    v[4] / GonPerRadian, v[5] / GonPerRadian);
        slot.finish(true);
        ++count;
    }
    renumbered.finish(text, true);
    return count;
}

// ---- AICON image list ---------------------------------------------------------------------------

int aiconImageList(const TImportText& text, const QString& imageFolder, int& status)
{
    status = text.Status;
    const QString folder =
        imageFolder.isEmpty() ? QFileInfo(text.FileName).absolutePath() : QDir(imageFolder).absolutePath();
    int count = 0;
    for (qsizetype at = 0; at < text.Lines.size(); ++at) {
        const QString& line = text.Lines[at];
        if (line.trimmed().isEmpty())
            continue;
        const auto w = BlankSeparatedWords(line, 8);
        int v[7];
        bool ok = w.size() >= 8;
        for (int k = 1; k < 7 && ok; ++k)
            ok = integer(w[size_t(k)].text, v[k]);
        const std::optional<long long> number = w.empty() ? std::nullopt : ReadWholeNumber(w[0].text);
        // Lines of images the project does not have are skipped, damaged or not.
        if (number && IsImageNumber(*number) && !GetImageRecord(ProjectImages, static_cast<int>(*number)))
            continue;
        if (!ok || !number) {
            // Unsaid, the image would stay without its file and no missing file would be reported.
            noteLine(text, int(at + 1), QStringLiteral("the line does not read; its image file was not taken"));
            continue;
        }
        // No image can have such a number: the line's file is said instead of dropped without a word.
        if (!IsImageNumber(*number)) {
            noteLine(text, int(at + 1),
                     outsideRange(w[0].text.toString()) + QStringLiteral("; its image file was not taken"));
            continue;
        }
        v[0] = static_cast<int>(*number);
        TImageRecord* image = GetImageRecord(ProjectImages, v[0]);
        if (!image)
            continue;
        const QString name = line.mid(w[7].start).trimmed();
        image->ImageFile = ResolveImportedImageFile(folder, name);
        image->ImageFolder = QFileInfo(image->ImageFile).absolutePath();
        image->Orientation.Interior.Sx = v[1];
        image->Orientation.Interior.Sy = v[2];
        ++count;
    }
    return count;
}

}  // namespace

// ---- Public -------------------------------------------------------------------------------------

int LoadImportText(const QString& fileName, TImportText& text)
{
    text = TImportText();
    text.FileName = fileName;
    text.Status = CatchAllocationFailure([&] {
        TTextFile file;
        int status = OpenTextFile(file, fileName, tmRead);
        if (status != tsOk)
            return status;
        QString line;
        while (file.ReadLine(line))
            text.Lines.append(line);
        status = file.Close();
        QFile raw;
        if (OpenRegularFile(fileName, raw) == tsOk)
            text.Bytes = raw.readAll();
        return status;
    });
    return text.Status;
}

double ImportUnitScale()
{
    const FileFormatOptions& options = LayoutSettings.ImportOptions;
    if (!options.TransformUnits)
        return 1.0;
    return GetUnitFactor(LengthFamily, options.ImportUnit, 0.0);
}

QString ResolveImportedImageFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString written = QDir::cleanPath(dir.absoluteFilePath(name));
    if (QFileInfo(written).isFile())
        return written;
    QString bare = name;
    bare.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bare = QFileInfo(bare).fileName();
    const QString beside = QDir::cleanPath(dir.absoluteFilePath(bare));
    if (!bare.isEmpty() && QFileInfo(beside).isFile())
        return beside;
    return written;
}

#define TEVO_IMPORT_PAIR(Name, impl, params, args)                                          \
    int Name(const TImportText& text, TImageRecord* image, int& status params)               \
    {                                                                                         \
        return guarded(status, [&] { return impl(text, image, status args); });              \
    }                                                                                         \
    int Name(const QString& fileName, TImageRecord* image, int& status params)               \
    {                                                                                         \
        TImportText text;                                                                     \
        LoadImportText(fileName, text);                                                       \
        return Name(text, image, status args);                                                \
    }
#define TEVO_COMMA ,

TEVO_IMPORT_PAIR(ImportAiconOrientations, aiconOrientations,
                 TEVO_COMMA int variant TEVO_COMMA bool cameraFlag TEVO_COMMA bool addFlag,
                 TEVO_COMMA variant TEVO_COMMA cameraFlag TEVO_COMMA addFlag)
TEVO_IMPORT_PAIR(ImportAgisoftXmlOrientations, agisoftXmlOrientations,
                 TEVO_COMMA bool addFlag TEVO_COMMA bool cameraFlag, TEVO_COMMA addFlag TEVO_COMMA cameraFlag)
TEVO_IMPORT_PAIR(ImportAgisoftTextOrientations, agisoftTextOrientations,
                 TEVO_COMMA bool addFlag TEVO_COMMA bool cameraFlag, TEVO_COMMA addFlag TEVO_COMMA cameraFlag)
TEVO_IMPORT_PAIR(ImportPix4dOrientations, pix4dOrientations, TEVO_COMMA bool addFlag TEVO_COMMA bool cameraFlag,
                 TEVO_COMMA addFlag TEVO_COMMA cameraFlag)
TEVO_IMPORT_PAIR(ImportLpsOrientations, lpsOrientations, TEVO_COMMA int variant, TEVO_COMMA variant)
TEVO_IMPORT_PAIR(ImportIWitnessOrientations, iwitnessOrientations, TEVO_COMMA bool addFlag TEVO_COMMA bool cameraFlag,
                 TEVO_COMMA addFlag TEVO_COMMA cameraFlag)
TEVO_IMPORT_PAIR(ImportAxOriOrientations, axOriOrientations, TEVO_COMMA bool addFlag, TEVO_COMMA addFlag)
TEVO_IMPORT_PAIR(ImportBundleOrientations, bundleOrientations, , )

#undef TEVO_IMPORT_PAIR
#undef TEVO_COMMA

int ImportAiconImageList(const QString& fileName, const QString& imageFolder, int& status)
{
    TImportText text;
    LoadImportText(fileName, text);
    return guarded(status, [&] { return aiconImageList(text, imageFolder, status); });
}

int ImportOrientationByFilterIndex(int filterIndex, const TImportText& text, TImageRecord* image, int& status)
{
    switch (filterIndex) {
    case 2: return ImportAiconOrientations(text, image, status, AiconGon, true, false);
    case 3: return ImportAiconOrientations(text, image, status, AiconRadians, true, false);
    case 4: return ImportAxOriOrientations(text, image, status, true);
    case 5: return ImportBundleOrientations(text, image, status);
    case 6: return ImportLpsOrientations(text, image, status, LpsGon);
    case 7: return ImportIWitnessOrientations(text, image, status, false, false);
    case 8: return ImportAgisoftXmlOrientations(text, image, status, false, false);
    case 9: return ImportAgisoftTextOrientations(text, image, status, false, false);
    case 10: return ImportPix4dOrientations(text, image, status, false, false);
    default: status = -1; return 0;
    }
}

QStringList TakeImportNotes()
{
    return std::exchange(importNotes(), QStringList());
}

bool IsIWitnessHeader(const QString& line)
{
    return line.startsWith(QLatin1String("Camera")) && line.contains(QLatin1String("Image"));
}
