#include "AnaglyphImages.h"

#include "PixelAccess.h"

#include <QRect>

#include <algorithm>

AnaglyphPreviewGeometry AnaglyphPreviewSize(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight)
{
    AnaglyphPreviewGeometry g;
    if (pictureWidth < 1 || pictureHeight < 1 || viewWidth < 1 || viewHeight < 1)
        return g;
    if (viewWidth < viewHeight) {
        g.Height = viewHeight;
        g.Width = int(std::int64_t(pictureWidth) * viewHeight / pictureHeight);
    } else {
        g.Width = viewWidth;
        g.Height = int(std::int64_t(pictureHeight) * viewWidth / pictureWidth);
    }
    // A picture far longer than the view gave a side of 0, and f and the steps divided by it.
    g.Width = std::max(1, g.Width);
    g.Height = std::max(1, g.Height);
    g.Scale = double(pictureWidth) / g.Width;
    return g;
}

AnaglyphBuildSettings AnaglyphPreviewSettings(const AnaglyphPreviewGeometry& preview, int leftX, int leftY,
                                              int rightX, int rightY, bool useLeft, bool useRight)
{
    AnaglyphBuildSettings s;
    s.Width = preview.Width;
    s.Height = preview.Height;
    // Whole-number steps showed another part of the picture than a window laid over it makes (at f).
    s.StepX = preview.Scale;
    s.StepY = preview.Scale;
    s.LeftX = leftX;
    s.LeftY = leftY;
    s.RightX = rightX;
    s.RightY = rightY;
    s.UseLeft = useLeft;
    s.UseRight = useRight;
    return s;
}

AnaglyphBuildSettings AnaglyphFrameArea(const QRect& frame, double scale, int pictureWidth, int pictureHeight)
{
    const int x0 = RoundPixel(frame.left() * scale);
    const int y0 = RoundPixel(frame.top() * scale);
    const int x1 = RoundPixel((frame.left() + frame.width()) * scale);
    const int y1 = RoundPixel((frame.top() + frame.height()) * scale);
    return AnaglyphWindowArea(pictureWidth, pictureHeight, QRect(QPoint(x0, y0), QPoint(x1, y1)));
}

QString AnaglyphFrameReadout(const QRect& frame, double scale, int pictureWidth, int pictureHeight)
{
    // Mends a wrong number: the raw frame values differ from the area Create makes (cut, corners inclusive).
    const AnaglyphBuildSettings a = AnaglyphFrameArea(frame, scale, pictureWidth, pictureHeight);
    return QStringLiteral("x=") + QString::number(a.OriginX) + QStringLiteral("  y=") + QString::number(a.OriginY)
           + QStringLiteral("  ") + QStringLiteral("Size") + QStringLiteral("=") + QString::number(a.Width)
           + QStringLiteral("x") + QString::number(a.Height);
}

QString AnaglyphImageName(int leftNumber, int rightNumber)
{
    return QStringLiteral("Anaglyphs ") + QString::number(leftNumber) + QStringLiteral("_")
           + QString::number(rightNumber);
}
