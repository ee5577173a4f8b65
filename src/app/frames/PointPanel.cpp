/*
 * Helpers behind the point selection panel, with no widgets of their own. They navigate image and
 * object point lists, which also moves each list's selected entry. They also give the heights
 * toggled by two buttons and the image window mode numbers for each kind. For chips, they find a
 * point's entries and build the file names they are exported under. ExportPointImages builds each
 * path with ChipFilePath, which cleans every name part with SafeChipNamePart, and hands it to
 * SavePointImage.
 */
#include "PointPanel.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "PointImages.h"

int PanelTargetIndex(PanelKind kind, int count, int found, int navigation)
{
    // An empty list yields nothing for every navigation, NavigateFirst included.
    if (count <= 0)
        return -1;
    int index = -1;
    switch (navigation) {
    case NavigateGiven: index = found; break;
    case NavigateFirst: index = 0; break;
    case NavigateLast: index = count - 1; break;
    case NavigatePrevious:
        // Object points step from an absent number to nothing; image points clamp to the first.
        index = found < 0 && kind == PanelObjectPoint ? -1 : std::max(found - 1, 0);
        break;
    // Next from an absent number (found -1) reaches index 0. From the last entry it stays there:
    // count 5, found 4 gives 4.
    case NavigateNext: index = std::min(found + 1, count - 1); break;
    default: break;
    }
    // An unknown navigation, or NavigateGiven for a number absent from the list, ends here as -1.
    return index >= 0 && index < count ? index : -1;
}

int SelectPanelPointXY(TCoordinateListXY* list, int number, int navigation, ImagePointRecord& point, int& index)
{
    index = -1;
    if (number < 0 || !list)
        return number;
    const int found = IndexOfPointXY(*list, number);
    // An empty image list needs no check of its own, since PanelTargetIndex gives -1 for count 0.
    index = PanelTargetIndex(PanelImagePoint, static_cast<int>(list->Points.size()), found, navigation);
    if (index < 0)
        return number;
    point = list->Points[static_cast<size_t>(index)];
    list->Selected = index;
    return point.PointNumber;
}

int SelectPanelPointXYZ(TCoordinateListXYZ* list, int number, int navigation, ObjectPointRecord& point, int& index)
{
    index = -1;
    if (number < 0 || !list || list->Points.empty())
        return number;
    // The record found by number is not used; only its index counts. The point returned is the
    // entry that navigation reaches.
    ObjectPointRecord scratch;
    const int found = FindPointXYZ(*list, number, scratch);
    index = PanelTargetIndex(PanelObjectPoint, static_cast<int>(list->Points.size()), found, navigation);
    if (index < 0)
        return number;
    point = list->Points[static_cast<size_t>(index)];
    list->Selected = index;
    return point.PointNumber;
}

int PanelHeightAfterCoordinates(int height)
{
    // Toggles between 101 and 171: 101 gives 171, while 171 or 301 give 101.
    return height < 102 ? 171 : 101;
}

int PanelHeightAfterImages(int height)
{
    // Toggles between 171 and 301: 101 or 171 give 301, and 301 gives 171.
    return height < 172 ? 301 : 171;
}

double ChipScale(int position)
{
    // Positions outside 1..10 are clamped first: 0 gives 0.1, 7 gives 0.7 and 15 gives 1.0.
    return std::clamp(position, 1, 10) / 10.0;
}

int CatchPointMode(PanelKind kind)
{
    return kind == PanelImagePoint ? 30 : 25;
}

int ChipCuttingMode(PanelKind kind)
{
    return kind == PanelImagePoint ? 36 : 35;
}

std::vector<int> ChipEntries(const TPointImageList* list, int number)
{
    std::vector<int> entries;
    if (!list)
        return entries;
    // Keys are compared as text, so a key such as "07" does not match number 7.
    const QString key = QString::number(number);
    for (int i = 0; i < list->Count(); ++i)
        if (list->Key(i) == key)
            entries.push_back(i);
    return entries;
}

int ChipEntryOfPicture(const TPointImageList* list, int number, int picture)
{
    const std::vector<int> entries = ChipEntries(list, number);
    // The picture index counts only the point's own chips: with entries {2, 5, 9}, picture 1 gives
    // list position 5.
    return picture >= 0 && picture < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(picture)] : -1;
}

QString SafeChipNamePart(const QString& part)
{
    QString safe;
    safe.reserve(part.size());
    for (const QChar ch : part) {
        // Path separators, dots and control characters all become underscores, so "../x" turns
        // into "___x" before trimming.
        const bool ok = ch.isLetterOrNumber() || ch == QLatin1Char(' ') || ch == QLatin1Char('-') ||
                        ch == QLatin1Char('_') || ch == QLatin1Char('+') || ch == QLatin1Char('(') ||
                        ch == QLatin1Char(')');
        safe.append(ok ? ch : QLatin1Char('_'));
    }
    return safe.trimmed();
}

QString ChipFilePath(const QString& folder, const QString& object, const QString& point, const QString& image)
{
    // An empty folder gives an empty path before any QDir use, and the export treats that as a
    // failure.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    const QString name = QStringLiteral("O=") + SafeChipNamePart(object) + QStringLiteral(" P=") +
                         SafeChipNamePart(point) + QStringLiteral(" I=") + SafeChipNamePart(image) +
                         QStringLiteral(".jpg");
    const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
    // The name is one plain file name, so the cleaned path must name a file directly in the folder.
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(dir.absolutePath()))
        return {};
    return path;
}

int ExportPointImages(const TPointImageList& list, const QString& objectPart, bool perObject, const QString& folder,
                      int& written)
{
    written = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TmcmImage* chip = list.Object(i);
        // Entries without a chip are skipped and are not counted in written.
        if (!chip)
            continue;
        // For an object's list, the image part is the 1-based position, so the third entry writes
        // "I=3". For an image's list, every chip writes "I=1".
        const QString image = perObject ? QString::number(i + 1) : QStringLiteral("1");
        const QString path = ChipFilePath(folder, objectPart, list.Key(i), image);
        // A path that would leave the folder stops the whole export with 3. The chips already
        // written stay on disk, and written keeps their count.
        if (path.isEmpty())
            return 3;
        const int status = SavePointImage(list, objectPart, list.Key(i), image, chip, path);
        if (status != 0)
            return status;
        ++written;
    }
    return 0;
}
