/*
 * Reads camera make, model, date and exposure values from a picture's EXIF attributes through
 * Magick++. Pinging the file reads its header without loading the pixels. attribute wraps each
 * lookup so that a missing or failing tag gives an empty string, and ParseExifNumber turns the
 * text values, which may be fractions, into doubles.
 */
#include "ImageMetadata.h"

#include "ImageIO.h"

#include <Magick++.h>

#include <QFileInfo>

#include <cmath>
#include <mutex>

namespace {

// Any exception from the lookup gives an empty string, which ParseExifNumber turns into 0.
QString attribute(Magick::Image& image, const char* name)
{
    try {
        return QString::fromStdString(image.attribute(name)).trimmed();
    } catch (...) {
        return {};
    }
}

}  // namespace

// For example, "56/10" splits at the slash into 56 and 10 and gives 5.6. "1/0" clears ok1 and
// gives 0, as does unparsable text such as "abc".
double ParseExifNumber(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    bool ok1 = false, ok2 = true;
    double value = 0;
    if (slash < 0) {
        value = t.toDouble(&ok1);
    } else {
        const double n = t.left(slash).toDouble(&ok1);
        const double d = t.mid(slash + 1).toDouble(&ok2);
        if (ok1 && ok2 && d != 0)
            value = n / d;
        else
            ok1 = false;
    }
    return ok1 && ok2 && std::isfinite(value) ? value : 0.0;
}

TPictureMetadata ReadPictureMetadata(const QString& fileName)
{
    TPictureMetadata m;
    if (!QFileInfo(fileName).isFile())
        return m;
    EnsureMagick();
    try {
        Magick::Image image;
        image.ping(QFileInfo(fileName).absoluteFilePath().toStdString());
        m.Make = attribute(image, "EXIF:Make");
        m.Model = attribute(image, "EXIF:Model");
        m.DateTime = attribute(image, "EXIF:DateTimeOriginal");
        // The general DateTime tag is used only when DateTimeOriginal is absent.
        if (m.DateTime.isEmpty())
            m.DateTime = attribute(image, "EXIF:DateTime");
        m.ExposureTime = ParseExifNumber(attribute(image, "EXIF:ExposureTime"));
        m.FNumber = ParseExifNumber(attribute(image, "EXIF:FNumber"));
        m.FocalLength = ParseExifNumber(attribute(image, "EXIF:FocalLength"));
        m.Iso = int(ParseExifNumber(attribute(image, "EXIF:ISOSpeedRatings")));
        // HasExif is set as soon as any one of the four values is positive, not only when all four
        // are.
        m.HasExif = m.ExposureTime > 0 || m.FNumber > 0 || m.FocalLength > 0 || m.Iso > 0;
    } catch (...) {
        // A file GraphicsMagick cannot read has no metadata for us.
    }
    return m;
}
