#include "ProjectImageBlocks.h"
#include "ReadNotes.h"

#include "CameraFile.h"

#include "ContourFile.h"
#include "FolderListings.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "KeyText.h"
#include "NameTables.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "SaveTransaction.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// ---- Writing -------------------------------------------------------------------------------------

QString real(double value)
{
    return ParameterRealText(value);
}

void key(TTextFile& f, const char* name, const QString& value)
{
    f.WriteLine(QLatin1String(name) + QLatin1Char('=') + value);
}

void key(TTextFile& f, const char* name, int value)
{
    key(f, name, QString::number(value));
}

void keyReal(TTextFile& f, const char* name, double value)
{
    key(f, name, real(value));
}

// Mends a line break in a value ("ImageDescription=", "CameraName=") corrupting the project file.
QString imageOneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Values each followed by one blank.
QString valueList(const double* values, int count)
{
    QString line;
    for (int i = 0; i < count; ++i)
        line += real(values[i]) + QLatin1Char(' ');
    return line;
}

QString joined(std::initializer_list<double> values, const QString& separator = QStringLiteral(" "))
{
    QStringList parts;
    for (double v : values)
        parts << real(v);
    return parts.join(separator);
}

bool hasPoints(const TImageRecord& image)
{
    return image.ImagePoints && !image.ImagePoints->Points.empty();
}

bool hasContours(const TImageRecord& image)
{
    return image.Contours && image.Contours->Count() > 0;
}

QString imageWithExtension(const QString& base, const char* extension)
{
    QString result;
    ForceExtension(base, QLatin1String(extension), true, result);
    return result;
}

}  // namespace

void WriteImageRecord(TTextFile& f, int index, const QString& base, bool namesOnly,
                      const QHash<QString, QString>* archiveNames)
{
    if (!ProjectImages.IsValidIndex(index) || !ProjectImages.Object(index))
        return;
    TImageRecord& image = *ProjectImages.Object(index);
    InteriorOrientation& io = image.Orientation.Interior;
    ExteriorOrientation& eo = image.Orientation.Exterior;

    f.WriteLine(QStringLiteral("#"));
    key(f, "ImageNumber", image.ImageNumber);
    key(f, "ImageActive", image.ImageActive ? 1 : 0);
    key(f, "ImageDescription", imageOneLine(image.ImageDescription));
    key(f, "StationNumber", image.StationNumber);
    key(f, "TimeStampDays", image.TimeStampDays);
    key(f, "TimeStampMsec", image.TimeStampMsec);
    const QString fullImageFile = image.ImageFile.isEmpty() ? QString() : QFileInfo(image.ImageFile).absoluteFilePath();
    QString listedImageFile = fullImageFile;
    // Mends a lost picture: a bare name is found only in the project's folder, so one elsewhere keeps its path.
    const bool elsewhere = !archiveNames && QFileInfo::exists(fullImageFile) &&
                           QFileInfo(fullImageFile).absolutePath() != QFileInfo(base).absolutePath();
    if (namesOnly && !elsewhere)
        listedImageFile = archiveNames && archiveNames->contains(fullImageFile) ? archiveNames->value(fullImageFile)
                                                                               : FileNameOnly(image.ImageFile);
    // Mends a picture lost at the next open: one the program made and the user did not save is named
    // by no file, so the project names none for it.
    if (PictureNeverWritten(image, QFileInfo(base).absolutePath()))
        listedImageFile.clear();
    key(f, "ImageFile", listedImageFile);
    if (image.Camera)
        key(f, "CameraName", imageOneLine(image.Camera->Camera));
    key(f, "NumRefPoints", static_cast<int>(io.RefPoints.size()));
    for (const ImagePointRecord& p : io.RefPoints)
        f.WriteLine(QString::number(p.PointNumber) + QStringLiteral("  ") + real(p.X) + QStringLiteral("  ") + real(p.Y));
    key(f, "TransMode", io.TransMode);
    // The six affine coefficients; a projective transformation keeps its c1 and c2 as well.
    if (io.NumTransPar != 8)
        io.NumTransPar = 6;
    key(f, "NumTransPar", io.NumTransPar);
    for (int i = 0; i < io.NumTransPar; ++i)
        f.WriteLine(QStringLiteral("0  ") + real(image.Orientation.ImageToPixel[static_cast<size_t>(i)]));
    key(f, "CalibrationModel", io.Model);
    key(f, "PrincipalPoint", 3);
    f.WriteLine(joined({io.Ck, io.Xh, io.Yh}));
    keyReal(f, "FocalLength", io.Focal);
    key(f, "RadialDistortion", 4);
    f.WriteLine(joined({io.R0, io.A1, io.A2, io.A3}));
    key(f, "LinearTerm", 1);
    f.WriteLine(real(io.K0));
    key(f, "AngularDistortion", 7);
    f.WriteLine(joined({io.A1, io.A2, io.A3, io.A4, io.A5, io.A6, io.A7}));
    key(f, "TangentialDistortion", 2);
    f.WriteLine(joined({io.B1, io.B2}));
    key(f, "AffinitySheering", 2);
    f.WriteLine(joined({io.C1, io.C2}));
    keyReal(f, "PanRadius", io.Pr);
    keyReal(f, "PanSector", io.Ps);
    key(f, "SensorFormat", 4);
    f.WriteLine(joined({io.FormatXmin, io.FormatXmax, io.FormatYmin, io.FormatYmax}));
    key(f, "ImageWidth", io.Sx);
    key(f, "ImageHeight", io.Sy);
    keyReal(f, "PixelSizeX", io.Px);
    keyReal(f, "PixelSizeY", io.Py);
    keyReal(f, "PixelScaleX", io.PixelScaleX);
    keyReal(f, "PixelScaleY", io.PixelScaleY);
    key(f, "RotationOrder", eo.RotationOrder);
    key(f, "ExteriorOrient", 6);
    for (double v : {eo.X0, eo.Y0, eo.Z0, eo.Omega, eo.Phi, eo.Kappa})
        f.WriteLine(real(v));
    key(f, "RotationMatrix", 9);
    for (int row = 0; row < 3; ++row)
        f.WriteLine(joined({eo.RotationMatrix.e[3 * row], eo.RotationMatrix.e[3 * row + 1], eo.RotationMatrix.e[3 * row + 2]}));
    key(f, "CoordSystem", eo.CoordSystem);
    key(f, "ReferencePlane", eo.ReferencePlane);
    keyReal(f, "MeanScale", eo.MeanScale);
    key(f, "ProjectivePar", 11);
    f.WriteLine(valueList(eo.ProjectivePar.data(), 11));
    key(f, "PolynomialPar", 14);
    f.WriteLine(valueList(image.Orientation.PolynomialParX.get().data(), 14));
    f.WriteLine(valueList(image.Orientation.PolynomialParY.get().data(), 14));
    keyReal(f, "OpticAperture", image.OpticAperture);
    keyReal(f, "OpticDistance", image.OpticDistance);
    keyReal(f, "OpticImageScale", image.OpticImageScale);
    keyReal(f, "OpticImageDistance", image.OpticImageDistance);
    keyReal(f, "OpticCircleOfConfusion", image.OpticCircleOfConfusion);
    keyReal(f, "OpticMinFocus", image.OpticMinFocus);
    keyReal(f, "OpticMaxFocus", image.OpticMaxFocus);
    keyReal(f, "OpticDepthOfFocus", image.OpticDepthOfFocus);
    keyReal(f, "OpticHorAngle", image.OpticHorAngle);
    keyReal(f, "OpticVerAngle", image.OpticVerAngle);
    keyReal(f, "OpticFieldOfView", image.OpticFieldOfView);
    keyReal(f, "OpticKell_Factor", image.OpticKell_Factor);
    keyReal(f, "OpticImageResolution", image.OpticImageResolution);
    keyReal(f, "OpticObjectResolution", image.OpticObjectResolution);
    keyReal(f, "OpticImageBlur", image.OpticImageBlur);
    keyReal(f, "OpticObjectBlur", image.OpticObjectBlur);
    key(f, "OpticASA", image.OpticASA);
    keyReal(f, "OpticShutterTime", image.OpticShutterTime);
    key(f, "OpticShutterType", image.OpticShutterType);
    keyReal(f, "OpticImageCircle", image.OpticImageCircle);
    const bool pictureLoaded = image.Picture && !image.Picture->IsEmpty();
    if (pictureLoaded)
        key(f, "ImageColor", static_cast<int>(image.Picture->ImageFormat()));
    image.ImageMode = image.Window ? 2 : (pictureLoaded ? 1 : 0);
    key(f, "ImageMode", image.ImageMode);
    key(f, "ObjectModelName", imageOneLine(image.ObjectModelName));
    if (image.Window) {
        image.Window->ReadWindowPlace(image.WindowPos);
        key(f, "WindowPos", 0);
        f.WriteLine(QStringLiteral("%1  %2  %3  %4")
                        .arg(image.WindowPos.Left)
                        .arg(image.WindowPos.Top)
                        .arg(image.WindowPos.Right)
                        .arg(image.WindowPos.Bottom));
    }
    image.ImageCoords = imageWithExtension(base, ".pho");
    if (hasPoints(image))
        key(f, "ImageCoords", namesOnly ? FileNameOnly(image.ImageCoords) : QFileInfo(image.ImageCoords).absoluteFilePath());
}

int WriteImageSideFiles(const QString& base)
{
    const QString pointFile = imageWithExtension(base, ".pho");
    const QString contourFile = imageWithExtension(base, ".con");
    bool anyPoints = false;
    bool anyContours = false;
    size_t total = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        if (!image)
            continue;
        if (hasPoints(*image)) {
            anyPoints = true;
            total += image->ImagePoints->Points.size();
        }
        anyContours = anyContours || hasContours(*image);
    }
    int result = tsOk;
    // No image names the point file without points: the next open would not read an emptied one, and
    // a later save would have to keep it as a file it did not read. It goes with the save instead.
    TSaveTransaction* save = ActiveSaveTransaction();
    if (!anyPoints && save && QFileInfo::exists(pointFile)) {
        result = save->Remove(pointFile);
    } else if (anyPoints || QFileInfo::exists(pointFile)) {
        // One list with each point's image number: the file is written in one piece.
        TCoordinateListXY all;
        all.Points.reserve(total);
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            if (!image || !hasPoints(*image))
                continue;
            for (ImagePointRecord p : image->ImagePoints->Points) {
                p.ImageNumber = image->ImageNumber;
                all.Points.push_back(p);
            }
        }
        all.Count = static_cast<int>(all.Points.size());
        int status = tsOk;
        ExportImageCoordinates(pointFile, false, false, 0, 0, &all, status);
        if (status != tsOk)
            result = status;
    }
    if (anyContours || QFileInfo::exists(contourFile)) {
        const int status = WriteProjectContourFile(contourFile);
        if (status != tsOk && result == tsOk)
            result = status;
    }
    return result;
}

// ---- Reading -------------------------------------------------------------------------------------

namespace {

enum class Key {
    ImageNumber, ImageDescription, StationNumber, ImageActive, ImageColor, ImageMode, OrientationType,
    TimeStampDays, TimeStampMsec, ImageFile, ImageCoords, CameraFile, CameraName, NumRefPoints, TransMode,
    NumTransPar, PrincipalPoint, FocalLength, RadialDistortion, LinearTerm, AngularDistortion,
    TangentialDistortion, AffinitySheering, PanRadius, PanSector, SensorFormat, ImageWidth, ImageHeight,
    PixelSizeX, PixelSizeY, PixelScaleX, PixelScaleY, RotationOrder, ExteriorOrient, RotationMatrix,
    CoordSystem, ReferencePlane, RectificationPar, ProjectivePar, PolynomialPar, ObjectModelName, OpticReal,
    OpticASA, OpticShutterType, WindowPos,
};

const QHash<QString, Key>& keyTable()
{
    static const QHash<QString, Key> table = [] {
        QHash<QString, Key> t;
        const std::pair<const char*, Key> keys[] = {
            {"ImageNumber", Key::ImageNumber}, {"ImageDescription", Key::ImageDescription},
            {"StationNumber", Key::StationNumber}, {"ImageActive", Key::ImageActive},
            {"ImageColor", Key::ImageColor}, {"ImageMode", Key::ImageMode},
            {"OrientationType", Key::OrientationType}, {"TimeStampDays", Key::TimeStampDays},
            {"TimeStampMsec", Key::TimeStampMsec}, {"ImageFile", Key::ImageFile},
            {"ImageCoords", Key::ImageCoords}, {"CameraFile", Key::CameraFile},
            {"CameraName", Key::CameraName}, {"NumRefPoints", Key::NumRefPoints},
            {"TransMode", Key::TransMode}, {"NumTransPar", Key::NumTransPar},
            {"PrinciplePoint", Key::PrincipalPoint}, {"PrincipalPoint", Key::PrincipalPoint},
            {"FocalLength", Key::FocalLength}, {"RadialDistortion", Key::RadialDistortion},
            {"LinearTerm", Key::LinearTerm}, {"AngularDistortion", Key::AngularDistortion},
            {"TangentialDistortion", Key::TangentialDistortion}, {"AffinitySheering", Key::AffinitySheering},
            {"PanRadius", Key::PanRadius}, {"PanSector", Key::PanSector},
            {"SensorFormat", Key::SensorFormat}, {"ImageWidth", Key::ImageWidth},
            {"ImageHeight", Key::ImageHeight}, {"PixelSizeX", Key::PixelSizeX},
            {"PixelSizeY", Key::PixelSizeY}, {"PixelScaleX", Key::PixelScaleX},
            {"PixelScaleY", Key::PixelScaleY}, {"RotationOrder", Key::RotationOrder},
            {"ExteriorOrient", Key::ExteriorOrient}, {"RotationMatrix", Key::RotationMatrix},
            {"CoordSystem", Key::CoordSystem}, {"ReferencePlane", Key::ReferencePlane},
            {"RectificationPar", Key::RectificationPar}, {"ProjectivePar", Key::ProjectivePar},
            {"PolynomialPar", Key::PolynomialPar}, {"ObjectModelName", Key::ObjectModelName},
            {"OpticAperture", Key::OpticReal}, {"OpticDistance", Key::OpticReal},
            {"OpticImageScale", Key::OpticReal}, {"OpticImageDistance", Key::OpticReal},
            {"OpticCircleOfConfusion", Key::OpticReal}, {"OpticMinFocus", Key::OpticReal},
            {"OpticMaxFocus", Key::OpticReal}, {"OpticDepthOfFocus", Key::OpticReal},
            {"OpticHorAngle", Key::OpticReal}, {"OpticVerAngle", Key::OpticReal},
            {"OpticFieldOfView", Key::OpticReal}, {"OpticKell_Factor", Key::OpticReal},
            {"OpticImageResolution", Key::OpticReal}, {"OpticObjectResolution", Key::OpticReal},
            {"OpticImageBlur", Key::OpticReal}, {"OpticObjectBlur", Key::OpticReal},
            {"OpticShutterTime", Key::OpticReal}, {"OpticImageCircle", Key::OpticReal},
            {"OpticASA", Key::OpticASA}, {"OpticShutterType", Key::OpticShutterType},
            {"WindowPos", Key::WindowPos},
        };
        for (const auto& [name, k] : keys)
            t.insert(QString::fromLatin1(name).toUpper(), k);
        return t;
    }();
    return table;
}

// The block's upper-case keys as plain text, for look-ups without a copy of the line's key.
const std::unordered_map<std::u16string_view, Key>& viewTable()
{
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> n;
        for (auto it = keyTable().constBegin(); it != keyTable().constEnd(); ++it)
            n.push_back(it.key().toStdU16String());
        return n;
    }();
    static const std::unordered_map<std::u16string_view, Key> table = [] {
        std::unordered_map<std::u16string_view, Key> t;
        for (const std::u16string& name : names)
            t.emplace(name, keyTable().value(QString::fromStdU16String(name)));
        return t;
    }();
    return table;
}

// The key of a trimmed line, or -1. Most lines of a large project are image keys: an ASCII key is
// upper-cased on the stack instead of into a new string; any other goes by the full rule.
int keyOf(const QString& trimmedLine)
{
    const qsizetype p = trimmedLine.indexOf(QLatin1Char('='));
    if (p < 0)
        return -1;
    const QStringView key = QStringView(trimmedLine).left(p);
    constexpr qsizetype longest = 32;  // longer than any key of the block
    char16_t upper[longest];
    bool ascii = true;
    for (qsizetype i = 0; ascii && i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        ascii = c < 0x80;
        if (ascii && i < longest)
            upper[i] = c >= 'a' && c <= 'z' ? char16_t(c - 'a' + 'A') : c;
    }
    if (ascii) {
        if (key.size() > longest)
            return -1;
        const auto found = viewTable().find(std::u16string_view(upper, size_t(key.size())));
        return found == viewTable().end() ? -1 : int(found->second);
    }
    const auto found = keyTable().constFind(UpperKey(key));
    return found == keyTable().constEnd() ? -1 : int(found.value());
}

double* opticField(TImageRecord& image, const QString& upperKey)
{
    const std::pair<const char*, double TImageRecord::*> fields[] = {
        {"OPTICAPERTURE", &TImageRecord::OpticAperture},
        {"OPTICDISTANCE", &TImageRecord::OpticDistance},
        {"OPTICIMAGESCALE", &TImageRecord::OpticImageScale},
        {"OPTICIMAGEDISTANCE", &TImageRecord::OpticImageDistance},
        {"OPTICCIRCLEOFCONFUSION", &TImageRecord::OpticCircleOfConfusion},
        {"OPTICMINFOCUS", &TImageRecord::OpticMinFocus},
        {"OPTICMAXFOCUS", &TImageRecord::OpticMaxFocus},
        {"OPTICDEPTHOFFOCUS", &TImageRecord::OpticDepthOfFocus},
        {"OPTICHORANGLE", &TImageRecord::OpticHorAngle},
        {"OPTICVERANGLE", &TImageRecord::OpticVerAngle},
        {"OPTICFIELDOFVIEW", &TImageRecord::OpticFieldOfView},
        {"OPTICKELL_FACTOR", &TImageRecord::OpticKell_Factor},
        {"OPTICIMAGERESOLUTION", &TImageRecord::OpticImageResolution},
        {"OPTICOBJECTRESOLUTION", &TImageRecord::OpticObjectResolution},
        {"OPTICIMAGEBLUR", &TImageRecord::OpticImageBlur},
        {"OPTICOBJECTBLUR", &TImageRecord::OpticObjectBlur},
        {"OPTICSHUTTERTIME", &TImageRecord::OpticShutterTime},
        {"OPTICIMAGECIRCLE", &TImageRecord::OpticImageCircle},
    };
    for (const auto& [name, field] : fields)
        if (upperKey == QLatin1String(name))
            return &(image.*field);
    return nullptr;
}

std::uint8_t lowByte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Reads `lines` value lines of `perLine` numbers each into values, row by row; values holds the
// fields' values when called. Each line holds its numbers: one with more or fewer (a blank or a line
// break inside a number) or with a number that does not read is named and left out, its fields
// keeping their values, so that no value moves into another field. False when a line was left out
// or the value lines end early (a key line or a line without numbers is left to the main reader).
bool readValueLines(TParameterReader& reader, int lines, int perLine, std::vector<double>& values)
{
    values.resize(static_cast<size_t>(std::max(lines, 0) * std::max(perLine, 0)));
    bool whole = true;
    std::vector<double> line;
    for (int i = 0; i < lines; ++i) {
        const auto read = reader.ReadValueNumbers(perLine, line);
        if (read == TParameterReader::ValueLine::Missing)
            return false;
        if (read == TParameterReader::ValueLine::LeftOut) {
            whole = false;
            continue;
        }
        std::copy(line.begin(), line.end(), values.begin() + std::ptrdiff_t(i) * perLine);
    }
    return whole;
}

// The first count entries of an array, for readValueLines.
std::vector<double*> entries(double* first, int count)
{
    std::vector<double*> fields;
    for (int i = 0; i < count; ++i)
        fields.push_back(first + i);
    return fields;
}

// The folder relative names are looked up in.
QDir lookupFolder(const QString& baseFolder)
{
    return baseFolder.isEmpty() ? QDir::current() : QDir(baseFolder);
}

// The file a name read from a project refers to: in import mode the name in the settings' folder,
// otherwise the name against the base folder; when no file is there, the bare name in the base
// folder. missing receives whether neither exists.
QString resolveFile(const QString& value, const QString& importFolder, bool importMode, const QString& baseFolder,
                    TFolderListings* listings, bool& missing)
{
    auto exists = [listings](const QString& file) { return listings ? listings->Exists(file) : QFileInfo::exists(file); };
    missing = false;
    if (value.isEmpty()) {
        missing = true;
        return QString();
    }
    const QDir folder = lookupFolder(baseFolder);
    QString path;
    if (importMode)
        JoinPath(value, importFolder, path);
    else
        path = value;
    if (!QFileInfo(path).isAbsolute())
        path = folder.filePath(path);
    if (exists(path))
        return QFileInfo(path).absoluteFilePath();
    const QString bare = folder.filePath(FileNameOnly(value));
    if (bare != path && exists(bare))
        return QFileInfo(bare).absoluteFilePath();
    missing = true;
    return path;
}

// An image of this read that the next-free rule numbered gives way to the block that names its number.
// Mends the rule taking a later block's own number, which that block then lost.
void freeRenumbered(TParameterReader& reader, int number)
{
    TImageRecord* holder = number >= 1 ? GetImageRecord(ProjectImages, number) : nullptr;
    if (!holder || std::find(reader.RenumberedImages.begin(), reader.RenumberedImages.end(), holder) ==
                       reader.RenumberedImages.end())
        return;
    const std::optional<int> moved = ForeignImageNumber(ProjectImages, std::nullopt).Number;
    if (!moved)
        return;
    holder->ImageNumber = *moved;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i) == holder)
            ProjectImages.SetKey(i, QString::number(*moved));
}

TImageRecord* startImage(TParameterReader& reader, int number)
{
    freeRenumbered(reader, number);
    TImageRecord* image = Services().AddImageToProject(nullptr, QString(), number);
    if (image) {
        if (image->ImageNumber != number)
            reader.RenumberedImages.push_back(image);
        return image;
    }
    // No main window to create it: the record is made and listed here, without a picture.
    auto record = std::make_unique<TImageRecord>();
    TImageRecord* raw = record.get();
    // The list's index answers at once (a scan of every record per block made large projects slow);
    // a number already taken leaves the record with us.
    if (number >= 1) {
        record->ImageNumber = number;
        AddImageRecord(ProjectImages, std::move(record), false);
        if (!record)
            return raw;
    }
    record->ImageNumber = ForeignImageNumber(ProjectImages, std::nullopt).Number.value_or(0);
    AddImageRecord(ProjectImages, std::move(record), false);
    reader.RenumberedImages.push_back(raw);
    return raw;
}

}  // namespace

bool IsImageBlockKey(const QString& line)
{
    return keyOf(line.trimmed()) >= 0;
}

int ImageBlockKeyOf(const QString& trimmedLine)
{
    return keyOf(trimmedLine);
}

bool ImageBlockKeyHasValueLines(int key)
{
    switch (static_cast<Key>(key)) {
    case Key::NumRefPoints: case Key::NumTransPar: case Key::PrincipalPoint: case Key::RadialDistortion:
    case Key::LinearTerm: case Key::AngularDistortion: case Key::TangentialDistortion: case Key::AffinitySheering:
    case Key::SensorFormat: case Key::ExteriorOrient: case Key::RotationMatrix: case Key::RectificationPar:
    case Key::ProjectivePar: case Key::PolynomialPar: case Key::WindowPos:
        return true;
    default:
        return false;
    }
}

bool IsImageBlockUpperKey(const QString& upperKey)
{
    return keyTable().contains(upperKey);
}

bool ReadImageKeyword(TParameterReader& reader, const QString& line, int filter, int& status, TImageRecord*& image,
                      bool importMode, int newNumber, const QString& baseFolder, TFolderListings* listings)
{
    const QString trimmed = line.trimmed();
    const int key = keyOf(trimmed);
    if (key < 0)
        return true;
    return ReadImageBlockLine(reader, trimmed, key, filter, status, image, importMode, newNumber, baseFolder, listings);
}

bool ReadImageBlockLine(TParameterReader& reader, const QString& trimmed, int key, int filter, int& status,
                        TImageRecord*& image, bool importMode, int newNumber, const QString& baseFolder,
                        TFolderListings* listings)
{
    if (key < 0 || key > static_cast<int>(Key::WindowPos))
        return true;
    const QString value = ValueOfLine(trimmed);
    const Key k = static_cast<Key>(key);
    const int keyLine = reader.LineNumber();
    // The value is read as a number only for keys that hold one: most lines of a block are text or
    // counts, and reading every value both ways cost more than the rest of the line.
    int iv = 0;
    double dv = 0.0;
    int intState = -1;  // -1 not read yet
    auto isInt = [&] {
        if (intState < 0)
            intState = ParameterInt(value, iv) ? 1 : 0;
        return intState == 1;
    };

    // A value that does not read is refused (status 1004, field untouched): a made-up number would
    // stand in the image's orientation.
    auto unreadable = [&] { status = ImageBlockFieldUnreadable; };
    auto intOk = [&] {
        const bool ok = isInt();
        if (!ok)
            unreadable();
        return ok;
    };
    auto realOk = [&] {
        const bool ok = ParameterReal(value, dv);
        if (!ok)
            unreadable();
        return ok;
    };

    if (k == Key::ImageNumber) {
        if (!isInt()) {
            // Mends a block dropped for a number past 2147483647: it is numbered like 0 and below.
            if (ReadWholeNumber(value)) {
                iv = 0;
            } else {
                unreadable();
                image = nullptr;  // the block's lines must not go to the image before it
                return true;
            }
        }
        if (filter == 0 || filter == iv) {
            image = startImage(reader, newNumber != 0 ? newNumber : iv);
        } else {
            image = nullptr;
        }
        return true;
    }
    if (!image)
        return true;

    InteriorOrientation& io = image->Orientation.Interior;
    ExteriorOrientation& eo = image->Orientation.Exterior;
    // The fields of a key's value lines, row by row: a line left out (named) or missing keeps its
    // fields' values (status 1004).
    auto readInto = [&](int lines, int perLine, const std::vector<double*>& fields) {
        std::vector<double> values;
        values.reserve(fields.size());
        for (const double* field : fields)
            values.push_back(*field);
        const bool whole = readValueLines(reader, lines, perLine, values);
        for (size_t i = 0; i < fields.size(); ++i)
            *fields[i] = values[i];
        if (!whole)
            unreadable();
        return whole;
    };
    // A count line: false (status 1004, value lines left) when the count is no number or outside
    // 0..limit.
    auto countInRange = [&](int limit) {
        if (isInt() && iv >= 0 && iv <= limit)
            return true;
        unreadable();
        return false;
    };
    bool missing = false;

    switch (k) {
    case Key::ImageNumber: break;
    case Key::ImageDescription: image->ImageDescription = value; break;
    case Key::StationNumber: if (intOk()) image->StationNumber = iv; break;
    case Key::ImageActive: if (intOk()) image->ImageActive = lowByte(iv) != 0; break;
    case Key::ImageColor: if (intOk()) image->ImageColor = lowByte(iv); break;
    // Mends taking any number's low byte: "ImageMode=258" opened the picture window at load.
    case Key::ImageMode:
        if (intOk()) {
            if (iv >= 0 && iv <= 2)
                image->ImageMode = static_cast<std::uint8_t>(iv);
            else
                unreadable();
        }
        break;
    case Key::OrientationType: break;
    case Key::TimeStampDays: if (intOk()) image->TimeStampDays = iv; break;
    case Key::TimeStampMsec: if (intOk()) image->TimeStampMsec = iv; break;
    case Key::ImageFile: {
        const QString file = resolveFile(value, LayoutSettings.ImageDirectory, importMode, baseFolder, listings, missing);
        // A picture that is not there keeps its name, so that saving does not lose it.
        image->ImageFile = file;
        break;
    }
    case Key::ImageCoords: {
        const QString file = resolveFile(value, LayoutSettings.DataDirectory, importMode, baseFolder, listings, missing);
        image->ImageCoords = missing ? QString() : file;
        break;
    }
    case Key::CameraFile: {
        const QString file = resolveFile(value, LayoutSettings.CameraDirectory, importMode, baseFolder, listings, missing);
        io.CameraName = missing ? FileNameOnly(value) : file;
        break;
    }
    case Key::CameraName:
        if (TCameraRecord* camera = ProjectCameras.Find(value))
            AssignCameraToImage(camera, image);
        break;
    case Key::NumRefPoints: {
        if (!countInRange(100000))
            break;
        io.RefPoints.clear();
        io.NumRefPoints = iv;
        const int countLine = reader.LineNumber();
        // Mends a count that differs from its mark lines losing marks or the key after them, and a
        // damaged mark being named on the count's line: the mark lines decide, each damaged one is named
        // on its own line, and a count they disagree with is named.
        int lines = 0;
        QString pointLine;
        while (reader.ReadValueLine(pointLine)) {
            ++lines;
            // Mends a cut mark line, or one with a word for a number, taken with a wrong or zero coordinate.
            ImagePointRecord p;
            if (!ParseMarkLine(pointLine, p)) {
                status = ImageBlockFieldUnreadable;
                NoteNotTaken(reader.FileName(), reader.LineNumber(), pointLine.trimmed(),
                             QLatin1String(NoteUnreadable) + QStringLiteral("; the mark is left out"));
                continue;
            }
            io.RefPoints.push_back(p);
        }
        if (lines != iv) {
            status = ImageBlockFieldUnreadable;
            io.NumRefPoints = lines;
            NoteNotTaken(reader.FileName(), countLine, QStringLiteral("NumRefPoints=") + QString::number(iv),
                         QStringLiteral("the block holds %1 of %2 mark lines; those are read").arg(lines).arg(iv));
        }
        break;
    }
    // An enumeration outside its range is refused and named; the field keeps its value.
    case Key::TransMode:
        if (intOk()) {
            if (iv >= 0 && iv <= 8)
                io.TransMode = static_cast<std::uint8_t>(iv);
            else
                unreadable();
        }
        break;
    case Key::NumTransPar: {
        if (!countInRange(static_cast<int>(io.ImageToPixelPar.size())))
            break;
        std::vector<double*> fields;
        for (size_t i = 0; i < static_cast<size_t>(iv); ++i)
            fields.insert(fields.end(), {&io.PixelToImagePar[i], &io.ImageToPixelPar[i]});
        readInto(iv, 2, fields);
        io.NumTransPar = iv;
        image->Orientation.ImageToPixel = io.ImageToPixelPar;
        break;
    }
    case Key::PrincipalPoint: readInto(1, 3, {&io.Ck, &io.Xh, &io.Yh}); break;
    // Mends a damaged focal length (below zero, or beyond 1 km, which no lens has) taken without a word.
    case Key::FocalLength:
        if (realOk()) {
            if (dv >= 0.0 && dv <= MaxFocalLength)
                io.Focal = dv;
            else
                unreadable();
        }
        break;
    case Key::RadialDistortion: readInto(1, 4, {&io.R0, &io.A1, &io.A2, &io.A3}); break;
    case Key::LinearTerm: readInto(1, 1, {&io.K0}); break;
    case Key::AngularDistortion: readInto(1, 7, {&io.A1, &io.A2, &io.A3, &io.A4, &io.A5, &io.A6, &io.A7}); break;
    case Key::TangentialDistortion: readInto(1, 2, {&io.B1, &io.B2}); break;
    case Key::AffinitySheering: readInto(1, 2, {&io.C1, &io.C2}); break;
    case Key::PanRadius: if (realOk()) io.Pr = dv == 0.0 ? io.Ck : dv; break;
    case Key::PanSector: if (realOk()) io.Ps = dv == 0.0 ? 2.0 * std::numbers::pi : dv; break;
    case Key::SensorFormat:
        if (readInto(1, 4, {&io.FormatXmin, &io.FormatXmax, &io.FormatYmin, &io.FormatYmax})) {
            if (io.FormatXmin == io.FormatXmax) {
                io.FormatXmin = 0;
                io.FormatXmax = io.Sx - 1;
            }
            if (io.FormatYmin == io.FormatYmax) {
                io.FormatYmin = 0;
                io.FormatYmax = io.Sy - 1;
            }
            io.FormatWidth = io.FormatXmax - io.FormatXmin;
            io.FormatHeight = io.FormatYmax - io.FormatYmin;
        }
        break;
    case Key::ImageWidth: if (intOk()) io.Sx = iv == 0 ? 1024 : iv; break;
    case Key::ImageHeight: if (intOk()) io.Sy = iv == 0 ? 767 : iv; break;
    case Key::PixelSizeX: if (realOk()) io.Px = dv == 0.0 ? 1.0 : dv; break;
    case Key::PixelSizeY: if (realOk()) io.Py = dv == 0.0 ? 1.0 : dv; break;
    case Key::PixelScaleX: if (realOk()) io.PixelScaleX = dv == 0.0 ? 1.0 : dv; break;
    case Key::PixelScaleY: if (realOk()) io.PixelScaleY = dv == 0.0 ? 1.0 : dv; break;
    case Key::RotationOrder:
        // Mends an order outside 0..4 leaving the matrix of the angles unmade without a word.
        if (intOk()) {
            if (iv >= 0 && iv <= 4)
                eo.RotationOrder = lowByte(iv);
            else
                unreadable();
        }
        break;
    case Key::ExteriorOrient:
        readInto(6, 1, {&eo.X0, &eo.Y0, &eo.Z0, &eo.Omega, &eo.Phi, &eo.Kappa});
        RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
        break;
    case Key::RotationMatrix:
        if (!intOk() || iv <= 0)
            break;
    {
        // The matrix is one value: with a row left out it stays the one of the angles, and says so.
        Matrix3x3 m = eo.RotationMatrix;
        if (!readInto(3, 3, entries(m.e, 9))) {
            NoteNotTaken(reader.FileName(), keyLine, trimmed,
                         QStringLiteral("a row of the matrix is not taken; the matrix of the angles stays"));
            break;
        }
        eo.RotationMatrix = m;
        if (Matrix33Determinant(eo.RotationMatrix) == 0.0)
            Matrix33Identity(eo.RotationMatrix);
        break;
    }
    case Key::CoordSystem:
        if (intOk()) {
            if (iv >= 0 && iv <= 5)
                eo.CoordSystem = static_cast<std::uint8_t>(iv);
            else
                unreadable();
        }
        break;
    case Key::ReferencePlane:
        if (intOk()) {
            if (iv >= 0 && iv <= 3)
                eo.ReferencePlane = static_cast<std::uint8_t>(iv);
            else
                unreadable();
        }
        break;
    case Key::RectificationPar:
        if (!countInRange(static_cast<int>(eo.ProjectivePar.size())))
            break;
    {
        // Two lines of n values into the same entries: the second one stays.
        const std::vector<double*> fields = entries(eo.ProjectivePar.data(), iv);
        readInto(1, iv, fields);
        readInto(1, iv, fields);
        break;
    }
    case Key::ProjectivePar:
        if (!countInRange(static_cast<int>(eo.ProjectivePar.size())))
            break;
        readInto(1, iv, entries(eo.ProjectivePar.data(), iv));
        break;
    case Key::PolynomialPar: {
        TransParameterSet px = image->Orientation.PolynomialParX;
        TransParameterSet py = image->Orientation.PolynomialParY;
        if (!countInRange(static_cast<int>(px.size())))
            break;
        std::vector<double*> fields = entries(px.data(), iv);
        const std::vector<double*> y = entries(py.data(), iv);
        fields.insert(fields.end(), y.begin(), y.end());
        readInto(2, iv, fields);
        // Most images write zero blocks: those take no memory.
        image->Orientation.PolynomialParX.AssignKeepingEmpty(px);
        image->Orientation.PolynomialParY.AssignKeepingEmpty(py);
        break;
    }
    case Key::ObjectModelName: image->ObjectModelName = value; break;
    case Key::OpticReal:
        if (realOk())
            if (double* field = opticField(*image, KeyOfLine(trimmed)))
                *field = dv;
        break;
    case Key::OpticASA: if (intOk()) image->OpticASA = iv; break;
    // Mends taking any number's low byte: a shutter type outside the known ones.
    case Key::OpticShutterType:
        if (intOk()) {
            if (iv >= 0 && iv < static_cast<int>(ShutterTypeNames.size()))
                image->OpticShutterType = static_cast<std::uint8_t>(iv);
            else
                unreadable();
        }
        break;
    case Key::WindowPos: {
        if (!intOk())
            break;
        std::vector<double> b;
        if (reader.ReadValueNumbers(4, b, true) == TParameterReader::ValueLine::Taken)
            image->WindowPos = TWindowBounds{int(b[0]), int(b[1]), int(b[2]), int(b[3])};
        else
            unreadable();
        break;
    }
    }
    if (!(io.Focal > 0.0))
        io.Focal = std::fabs(io.Ck);
    return true;
}
