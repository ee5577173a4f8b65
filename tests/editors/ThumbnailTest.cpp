// Thumbnails decoded at thumbnail size: JPEGs are read from memory, other formats from the file.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "ThumbnailModel.h"

namespace {

// Left half red, right half blue, so a thumbnail shows whether the picture itself came through.
QImage TwoHalves(int width, int height)
{
    // The left fill takes width / 2 columns and the right one the rest, so odd widths leave no
    // column unpainted.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

}  // namespace

TEST(DecodeThumbnail, FitsTheSizeKeepsAspectAndContent)
{
    TempFolder temp;
    struct Case {
        const char* name;
        const char* format;
        QSize picture;
        QSize thumbnail;
    };
    // Each picture is fitted to 100 pixels on its longer side with the aspect kept. 800 × 600
    // gives 100 × 75, 300 × 900 gives 33 × 100 (33.3 rounded down), and 60 × 40 is not enlarged.
    const Case cases[] = {
        {"wide.jpg", "JPEG", {800, 600}, {100, 75}},
        {"tall.jpeg", "JPEG", {300, 900}, {33, 100}},
        {"small.jpg", "JPEG", {60, 40}, {60, 40}},
        {"wide.png", "PNG", {800, 400}, {100, 50}},
        {"jpeg-named.png", "JPEG", {800, 600}, {100, 75}},  // the content decides, not the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = temp.file(QString::fromLatin1(c.name));
        // Quality 95, saved in the case's format, which need not match the file's extension.
        ASSERT_TRUE(TwoHalves(c.picture.width(), c.picture.height()).save(file, c.format, 95));
        const QImage thumbnail = DecodeThumbnail(file, 100);
        ASSERT_EQ(thumbnail.size(), c.thumbnail);
        const int y = thumbnail.height() / 2;
        // Samples at one eighth and seven eighths of the width, away from the colour border. The
        // loose bounds allow for JPEG loss and blur from scaling.
        const QColor left = thumbnail.pixelColor(thumbnail.width() / 8, y);
        const QColor right = thumbnail.pixelColor(thumbnail.width() * 7 / 8, y);
        EXPECT_GT(left.red(), 200);
        EXPECT_LT(left.blue(), 60);
        EXPECT_GT(right.blue(), 200);
        EXPECT_LT(right.red(), 60);
    }
}

TEST(DecodeThumbnail, UnreadableFilesGiveNoPicture)
{
    TempFolder temp;
    ASSERT_TRUE(temp.write(QStringLiteral("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0") + " not a picture"));
    ASSERT_TRUE(temp.write(QStringLiteral("empty.jpg"), QByteArray()));
    ASSERT_TRUE(temp.write(QStringLiteral("text.png"), "plain text"));
    // A broken JPEG, an empty file, text named as PNG and a file that does not exist all give a
    // null image.
    for (const char* name : {"broken.jpg", "empty.jpg", "text.png", "missing.jpg"})
        EXPECT_TRUE(DecodeThumbnail(temp.file(QString::fromLatin1(name)), 100).isNull()) << name;
}
