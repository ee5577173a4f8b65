/*
 * Widget-free rules for the image commands: each function maps plain values to a decision, a
 * rectangle, a text or a file name. Only NextScreenShotFile looks at the disk. Counters passed by
 * reference carry the number used from one call to the next.
 */
#include "ImageCommandRules.h"

#include "ImageRecord.h"
#include "StringUnit.h"
#include "Units.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <unordered_set>

// Worked example with the 3e8 limit and four bitmaps of 1e8 each: the sums 1e8, 2e8 and 3e8 stay
// within the limit, and 4e8 exceeds it at i=3, so 3 is returned. When the summed file sizes alone
// exceed the limit, 0 is returned and every file goes in without a bitmap. An empty bitmapMemory
// adds nothing, so fileCount comes back.
int FirstFileWithoutBitmap(std::int64_t fileSizeSum, int fileCount, const std::function<double(int)>& bitmapMemory,
                           bool bitmapsOff)
{
    if (fileCount <= 0)
        return 0;
    if (bitmapsOff || static_cast<double>(fileSizeSum) > ImageLoadMemoryLimit)
        return 0;
    double sum = 0.0;
    for (int i = 0; i < fileCount; ++i) {
        if (bitmapMemory)
            sum += bitmapMemory(i);
        if (sum > ImageLoadMemoryLimit)
            return i;
    }
    return fileCount;
}

QString PrefixedImageFileName(const QString& file, const QString& prefix, const QString& suffix)
{
    const QFileInfo info(file);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is the part after the last dot (a leading dot names a file without one): cutting
    // its first occurrence out of the name made another picture's name, overwritten without a question.
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString base = dot > 0 ? name.left(dot) : name;
    // Cutting the name's length off the end keeps the folder with its trailing separator. For
    // example, "C:/p/a.b.jpg" with "x_" and "_2" gives "C:/p/x_a.b_2.jpg", and ".cfg" gives
    // "C:/p/x_.cfg_2.bmp".
    const QString folder = file.left(file.size() - name.size());
    return folder + prefix + base + suffix + (extension.isEmpty() ? QStringLiteral(".bmp") : extension);
}

QRect CopiedPictureRect(const QPoint& corner1, const QPoint& corner2, double scale, const QSize& picture)
{
    const QRect whole(QPoint(0, 0), picture);
    // Only corners equal in both coordinates count as empty. A zero-width selection with height
    // still reaches the clipping and returns QRect(). The test !(scale > 0) also catches NaN.
    const bool empty = corner1.x() == corner2.x() && corner1.y() == corner2.y();
    if (empty || !(scale > 0.0))
        return whole;
    QPoint a, b;
    ScalePoint(corner1, a, 1.0 / scale);
    ScalePoint(corner2, b, 1.0 / scale);
    // Corners as the window keeps them: the right and bottom ones lie just outside the band.
    const int left = std::max(std::min(a.x(), b.x()), 0);
    const int top = std::max(std::min(a.y(), b.y()), 0);
    const int right = std::min(std::max(a.x(), b.x()), picture.width());
    const int bottom = std::min(std::max(a.y(), b.y()), picture.height());
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(left, top, right - left, bottom - top);
}

QString PastedImageName(const TImageListStructure& images, int& counter)
{
    // Only the file-name parts are compared, case-folded, so images in other folders still block a
    // number.
    std::unordered_set<QString> names;
    names.reserve(static_cast<size_t>(images.Count()));
    for (int i = 0; i < images.Count(); ++i)
        if (const TImageRecord* image = images.Object(i))
            names.insert(QFileInfo(image->ImageFile).fileName().toCaseFolded());
    // A negative counter starts at 0. For example, with "New image0" and "new image1" in the list
    // and counter 0, the result is "New image2" and counter becomes 2.
    counter = std::max(counter, 0);
    QString name = QStringLiteral("New image") + QString::number(counter);
    while (names.count(name.toCaseFolded())) {
        ++counter;
        name = QStringLiteral("New image") + QString::number(counter);
    }
    return name;
}

QString PaintColorHint(TColor color)
{
    int r = 0, g = 0, b = 0;
    SplitColorRGB(color, r, g, b);
    return QStringLiteral("R=%1 G=%2 B=%3").arg(r).arg(g).arg(b);
}

namespace {
constexpr int percentUnit = 1;  // "%" of the ratio family
}

QString ZoomText(double scale)
{
    return FormatValueUnit(scale, RatioFamily, percentUnit, 0, 0, true);
}

bool ReadZoomText(const QString& text, double& scale)
{
    double value = 0.0;
    // Mends a scale of 0 or below: it sized the window to a 0 x 0 picture.
    if (!ParseValueUnit(CommaToPoint(text), RatioFamily, 0, value) || !std::isfinite(value) || value <= 0.0)
        return false;
    scale = value;
    return true;
}

double ImageScalePrincipalDistance(double principalDistance)
{
    return std::fabs(principalDistance);
}

QString NextScreenShotFile(const QString& folder, int& counter)
{
    const QDir dir(folder);
    // The search starts at counter+1. For example, counter 3 with files 4 and 5 present returns
    // ScreenShot_6.bmp and sets counter to 6.
    int n = std::max(counter, 0);
    QString path;
    // Past files that exist: the counter starts afresh each run and would overwrite an earlier run's shots.
    do {
        ++n;
        path = dir.filePath(QStringLiteral("ScreenShot_") + QString::number(n) + QStringLiteral(".bmp"));
    } while (QFileInfo::exists(path));
    counter = n;
    return path;
}

int SteppedImageIndex(const std::vector<bool>& hasWindow, int current, bool forward, bool leftButton)
{
    const int count = static_cast<int>(hasWindow.size());
    if (count == 0 || current < 0 || current >= count)
        return -1;
    if (std::find(hasWindow.begin(), hasWindow.end(), true) == hasWindow.end())
        return -1;
    // Another button ignores the windows and jumps to an end of the list.
    if (!leftButton)
        return forward ? count - 1 : 0;
    int index = current;
    // Worked example: with hasWindow {t,f,f,t}, stepping forward from 0 visits 1, 2 and 3 and
    // returns 3; stepping backward returns 3 at once. After count steps the loop is back at
    // current, so a lone window returns current.
    for (int step = 0; step < count; ++step) {
        index = forward ? NextIndexCyclic(index, count) : PreviousIndexCyclic(index, count);
        if (hasWindow[static_cast<size_t>(index)])
            return index;
    }
    return -1;
}
