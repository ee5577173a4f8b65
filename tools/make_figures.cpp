// Draws the manual's diagrams as SVG files (vector drawings the manual's builder places in the PDF):
//   image-coordinates    the image coordinate system (origin at the sensor's centre, x right, y up,
//                        principal point) and the pixel coordinate system (origin top left, column
//                        right, row down, pixel size); below, seen from the side, the image plane at
//                        z = c, -c in front of the projection centre towards the object (c is stored
//                        negative)
//   rotation-axes        omega about X, phi about Y, kappa about Z, as the program's rotation order 0
//                        builds R = Rx(omega) Ry(phi) Rz(kappa), positive counter-clockwise seen from the
//                        axis' tip
//   normal-case          two cameras on the base B, principal distance -c (c is stored negative),
//                        parallax px = x' - x'' and depth h = -c B / px; the object point at X (along
//                        the base) and h (the depth), as the formulas beside it name them
//   relief-displacement  a point above the rectification plane displaced radially in the rectified image
//
//   tevo_make_figures <output folder>

#include "OutputFile.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

const QColor kInk(20, 20, 20);
const QColor kAxis(0, 70, 160);
const QColor kRay(170, 40, 30);
const QColor kGrey(120, 120, 120);

QFont labelFont(double size = 11, bool italic = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(size * 1.3));  // the figures are set at about three quarters of their size
    font.setItalic(italic);
    return font;
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 1.4, double head = 9)
{
    p.save();
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to - QPointF(head * std::cos(angle - 0.35), head * std::sin(angle - 0.35)));
    tip.lineTo(to - QPointF(head * std::cos(angle + 0.35), head * std::sin(angle + 0.35)));
    tip.closeSubpath();
    p.fillPath(tip, colour);
    p.restore();
}

// A measure between two points with arrows at both ends and its label beside the middle.
void dimension(QPainter& p, QPointF a, QPointF b, const QString& label, QPointF labelOffset, const QColor& colour = kInk)
{
    arrow(p, (a + b) / 2, a, colour, 1.0, 7);
    arrow(p, (a + b) / 2, b, colour, 1.0, 7);
    p.save();
    p.setPen(colour);
    p.setFont(labelFont(12, true));
    p.drawText((a + b) / 2 + labelOffset, label);
    p.restore();
}

void text(QPainter& p, QPointF at, const QString& s, double size = 11, bool italic = false, const QColor& colour = kInk)
{
    p.save();
    p.setPen(colour);
    p.setFont(labelFont(size, italic));
    p.drawText(at, s);
    p.restore();
}

void dot(QPainter& p, QPointF at, const QColor& colour, double r = 3)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(at, r, r);
    p.restore();
}

void cross(QPainter& p, QPointF at, const QColor& colour, double r = 5)
{
    p.save();
    p.setPen(QPen(colour, 1.4));
    p.drawLine(at - QPointF(r, 0), at + QPointF(r, 0));
    p.drawLine(at - QPointF(0, r), at + QPointF(0, r));
    p.restore();
}

void imageCoordinates(QPainter& p)
{
    // Left: the image coordinate system on the sensor, in millimetres. The axes stay inside the
    // sensor, clear of the title above it.
    const QRectF sensor(30, 46, 300, 220);
    p.setPen(QPen(kInk, 1.5));
    p.drawRect(sensor);
    text(p, QPointF(30, 28), QStringLiteral("Image coordinate system (mm)"), 12);
    const QPointF m = sensor.center();
    arrow(p, m, m + QPointF(165, 0), kAxis);
    arrow(p, m, m + QPointF(0, -92), kAxis);
    text(p, m + QPointF(168, 5), QStringLiteral("x'"), 13, true, kAxis);
    text(p, m + QPointF(8, -78), QStringLiteral("y'"), 13, true, kAxis);
    dot(p, m, kAxis);
    text(p, m + QPointF(-16, 16), QStringLiteral("M"), 11, false, kAxis);
    // Principal point near the centre.
    const QPointF h = m + QPointF(22, -16);
    cross(p, h, kRay);
    text(p, h + QPointF(6, -6), QStringLiteral("H' (x'o, y'o)"), 11, true, kRay);
    // An image point with its coordinates.
    const QPointF point = m + QPointF(-105, -60);
    dot(p, point, kInk);
    text(p, point + QPointF(6, -6), QStringLiteral("P' (x', y')"), 11, true);
    p.setPen(QPen(kGrey, 1, Qt::DashLine));
    p.drawLine(point, QPointF(point.x(), m.y()));
    p.drawLine(point, QPointF(m.x(), point.y()));
    text(p, QPointF(30, 290), QStringLiteral("Origin M at the sensor's centre,"), 11);
    text(p, QPointF(30, 306), QStringLiteral("x' right, y' up."), 11);

    // Middle: the pixel coordinate system of the same picture.
    const QPointF o(390, 46);
    const double s = 22;  // one pixel
    text(p, QPointF(390, 28), QStringLiteral("Pixel coordinate system"), 12);
    p.setPen(QPen(kGrey, 0.8));
    for (int i = 0; i <= 8; ++i) {
        p.drawLine(o + QPointF(i * s, 0), o + QPointF(i * s, 7 * s));
        if (i <= 7)
            p.drawLine(o + QPointF(0, i * s), o + QPointF(8 * s, i * s));
    }
    p.fillRect(QRectF(o + QPointF(3 * s, 2 * s), QSizeF(s, s)), QColor(250, 200, 120));
    arrow(p, o, o + QPointF(9.5 * s, 0), kAxis);
    arrow(p, o, o + QPointF(0, 8.2 * s), kAxis);
    text(p, o + QPointF(9.6 * s, 5), QStringLiteral("column"), 12, true, kAxis);
    text(p, o + QPointF(5, 8.6 * s), QStringLiteral("row"), 12, true, kAxis);
    text(p, o + QPointF(-16, -4), QStringLiteral("0"), 11, false, kAxis);
    dimension(p, o + QPointF(3 * s, 4.4 * s), o + QPointF(4 * s, 4.4 * s), QStringLiteral("Δs"), QPointF(-8, 16));
    text(p, QPointF(390, 290), QStringLiteral("Origin at the top left pixel,"), 11);
    text(p, QPointF(390, 306), QStringLiteral("column right, row down;"), 11);
    text(p, QPointF(390, 322), QStringLiteral("Δs: pixel size (mm)."), 11);

    // Bottom: the principal distance, seen from the side. c is stored negative: the camera looks along
    // its -z axis, so the image plane z = c lies -c in front of O', on the side of the object, and P'
    // lies where the ray from the object point P to O' meets it.
    const double y0 = 450;
    const QPointF centre(210, y0 - 70);
    const QPointF hh(210, y0);
    arrow(p, centre, centre + QPointF(0, -46), kAxis);
    text(p, centre + QPointF(8, -34), QStringLiteral("z"), 13, true, kAxis);
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(60, y0), QPointF(360, y0));
    text(p, QPointF(250, y0 + 18), QStringLiteral("image plane z = c"), 11);
    cross(p, hh, kRay);
    text(p, hh + QPointF(6, 16), QStringLiteral("H'"), 11, true, kRay);
    dot(p, centre, kInk, 4);
    text(p, centre + QPointF(10, 4), QStringLiteral("O' (projection centre)"), 11);
    dimension(p, centre, hh, QStringLiteral("−c"), QPointF(6, 4));
    const QPointF imagePoint(160, y0);
    const QPointF object = centre + (imagePoint - centre) * 2.3;
    p.setPen(QPen(kGrey, 1, Qt::DashLine));
    p.drawLine(centre, object);
    dot(p, imagePoint, kInk);
    text(p, imagePoint + QPointF(-20, -4), QStringLiteral("P'"), 11, true);
    dot(p, object, kInk, 4);
    text(p, object + QPointF(10, 5), QStringLiteral("P (object point)"), 11, true);
    text(p, QPointF(455, y0 - 76), QStringLiteral("c: principal distance, stored"), 11);
    text(p, QPointF(455, y0 - 60), QStringLiteral("negative. The camera looks along"), 11);
    text(p, QPointF(455, y0 - 44), QStringLiteral("its −z axis: the image plane lies"), 11);
    text(p, QPointF(455, y0 - 28), QStringLiteral("−c in front of O', towards the"), 11);
    text(p, QPointF(455, y0 - 12), QStringLiteral("object (the positive), with H'"), 11);
    text(p, QPointF(455, y0 + 4), QStringLiteral("at the foot of the perpendicular."), 11);
}

// A curved arrow on an ellipse around an axis, turning as the right hand's fingers when the thumb
// points along the axis (counter-clockwise seen from the axis' tip).
void turn(QPainter& p, QPointF centre, QPointF u, QPointF v, double from, double to, const QColor& colour,
          const QString& label, QPointF labelAt)
{
    QPainterPath path;
    const int steps = 40;
    QPointF last, before;
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        const QPointF q = centre + u * std::cos(a) + v * std::sin(a);
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
        before = last;
        last = q;
    }
    p.save();
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
    arrow(p, before, last, colour, 1.8, 10);
    text(p, labelAt, label, 16, true, colour);
}

void rotationAxes(QPainter& p)
{
    // Oblique view: X to the right, Y into the picture (up and right), Z up.
    const QPointF o(200, 250);
    const QPointF ex(1, 0), ey(0.55, -0.38), ez(0, -1);
    const double len = 170;
    const QColor colours[3] = {QColor(180, 40, 40), QColor(30, 130, 50), QColor(30, 70, 170)};
    const QPointF axes[3] = {ex, ey, ez};
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        arrow(p, o, o + axes[i] * len, colours[i], 2.0, 12);
        text(p, o + axes[i] * (len + 14) + QPointF(-5, 5), QString::fromLatin1(names[i]), 16, false, colours[i]);
    }
    // Each turn drawn around its axis near the tip; going from the second axis towards the third
    // (Y to Z about X, Z to X about Y, X to Y about Z) is the positive sense.
    const double r = 34;
    turn(p, o + ex * 120, ey * r, ez * r * 0.8, -0.4, 4.6, colours[0], QStringLiteral("ω"), o + ex * 120 + QPointF(-6, 52));
    turn(p, o + ey * 120, ez * r * 0.8, ex * r, -0.4, 4.6, colours[1], QStringLiteral("φ"), o + ey * 120 + QPointF(38, 8));
    turn(p, o + ez * 120, ex * r, ey * r, -0.4, 4.6, colours[2], QStringLiteral("κ"), o + ez * 120 + QPointF(-58, 6));
    dot(p, o, kInk);

    const double x = 440;
    text(p, QPointF(x, 60), QStringLiteral("Rotation order Omega-Phi-Kappa:"), 13);
    text(p, QPointF(x, 86), QStringLiteral("R = Rx(ω) · Ry(φ) · Rz(κ)"), 14, true);
    text(p, QPointF(x, 118), QStringLiteral("ω about the X axis,"), 12);
    text(p, QPointF(x, 136), QStringLiteral("φ about the Y axis turned by ω,"), 12);
    text(p, QPointF(x, 154), QStringLiteral("κ about the Z axis turned by ω and φ."), 12);
    text(p, QPointF(x, 186), QStringLiteral("A positive angle turns counter-clockwise"), 12);
    text(p, QPointF(x, 204), QStringLiteral("seen from the axis' tip towards the origin"), 12);
    text(p, QPointF(x, 222), QStringLiteral("(right-hand rule)."), 12);
    // The ray as CameraModel computes it (ImageRayToObject): c is stored negative, so (x̄, ȳ, c)
    // points from the projection centre towards the object.
    text(p, QPointF(x, 254), QStringLiteral("R turns the ray of an image point into"), 12);
    text(p, QPointF(x, 272), QStringLiteral("object space (c < 0, λ > 0):"), 12);
    text(p, QPointF(x, 294), QStringLiteral("X = X0 + λ · R · (x̄, ȳ, c)"), 13, true);
    text(p, QPointF(x, 316), QStringLiteral("x̄ = x' − x'o − Δx',  ȳ = y' − y'o − Δy'"), 12, true);
}

void normalCase(QPainter& p)
{
    const double baseY = 60;           // projection centres
    const double planeY = baseY + 70;  // image planes (drawn as positives in front of the centres)
    const QPointF o1(110, baseY), o2(390, baseY);
    const QPointF object(200, 400);
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(30, planeY), QPointF(200, planeY));
    p.drawLine(QPointF(310, planeY), QPointF(480, planeY));
    const QPointF h1(o1.x(), planeY), h2(o2.x(), planeY);
    cross(p, h1, kAxis);
    cross(p, h2, kAxis);
    text(p, h1 + QPointF(-26, -6), QStringLiteral("H'"), 12, true, kAxis);
    text(p, h2 + QPointF(8, -6), QStringLiteral("H''"), 12, true, kAxis);
    // Rays from the object point to the projection centres, through the image planes.
    auto onPlane = [&](QPointF centre) {
        const double t = (planeY - object.y()) / (centre.y() - object.y());
        return object + (centre - object) * t;
    };
    const QPointF i1 = onPlane(o1), i2 = onPlane(o2);
    p.setPen(QPen(kRay, 1.3));
    p.drawLine(object, o1);
    p.drawLine(object, o2);
    dot(p, i1, kRay);
    dot(p, i2, kRay);
    text(p, i1 + QPointF(6, -6), QStringLiteral("P'"), 12, true, kRay);
    text(p, i2 + QPointF(-24, -6), QStringLiteral("P''"), 12, true, kRay);
    // x' and x'' from the principal points (x'' is negative here).
    dimension(p, QPointF(h1.x(), planeY + 22), QPointF(i1.x(), planeY + 22), QStringLiteral("x'"), QPointF(-6, 18));
    dimension(p, QPointF(h2.x(), planeY + 22), QPointF(i2.x(), planeY + 22), QStringLiteral("x''"), QPointF(-8, 18));
    // Projection centres, the base and c.
    dot(p, o1, kInk, 4);
    dot(p, o2, kInk, 4);
    text(p, o1 + QPointF(-30, 0), QStringLiteral("O'"), 12, true);
    text(p, o2 + QPointF(10, 0), QStringLiteral("O''"), 12, true);
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    p.drawLine(o1, o2);
    dimension(p, o1 + QPointF(0, -26), o2 + QPointF(0, -26), QStringLiteral("B"), QPointF(-4, -6));
    // c is stored negative: the planes lie at z = c, on the object side; -c is the distance drawn.
    dimension(p, QPointF(o1.x() - 60, baseY), QPointF(o1.x() - 60, planeY), QStringLiteral("−c"), QPointF(-30, 4));
    // The object point with the coordinates the formulas use in this plane: X along the base from
    // O', the depth h along the axes; Y (as y') stands at right angles to the drawing.
    dot(p, object, kInk, 4);
    text(p, object + QPointF(10, 16), QStringLiteral("P (X, h)"), 12, true);
    p.setPen(QPen(kGrey, 1, Qt::DotLine));
    p.drawLine(object, QPointF(520, object.y()));
    p.drawLine(o2, QPointF(520, baseY));
    p.drawLine(QPointF(o1.x(), planeY + 55), QPointF(o1.x(), object.y() + 36));
    p.drawLine(object, QPointF(object.x(), object.y() + 36));
    dimension(p, QPointF(510, baseY), QPointF(510, object.y()), QStringLiteral("h"), QPointF(10, 4));
    dimension(p, QPointF(o1.x(), object.y() + 30), QPointF(object.x(), object.y() + 30), QStringLiteral("X"),
              QPointF(-6, 18));

    // The program's convention, as the formulas chapter writes it: c < 0, so -c is the distance.
    text(p, QPointF(550, 90), QStringLiteral("Normal case: parallel axes,"), 12);
    text(p, QPointF(550, 110), QStringLiteral("base B along X, depth h;"), 12);
    text(p, QPointF(550, 130), QStringLiteral("Y (as y') at right angles"), 12);
    text(p, QPointF(550, 150), QStringLiteral("to the drawing."), 12);
    text(p, QPointF(550, 170), QStringLiteral("c < 0: the image planes lie at z = c,"), 12);
    text(p, QPointF(550, 190), QStringLiteral("−c in front of O' and O''."), 12);
    text(p, QPointF(550, 230), QStringLiteral("parallax  px = x' − x'' = −c · B / h"), 13, true);
    text(p, QPointF(550, 258), QStringLiteral("depth  h = −c · B / px"), 13, true);
    text(p, QPointF(550, 286), QStringLiteral("X = x' · h / (−c)"), 13, true);
    text(p, QPointF(550, 310), QStringLiteral("Y = y' · h / (−c)"), 13, true);
    text(p, QPointF(550, 348), QStringLiteral("σh = h² / (−c · B) · σpx"), 13, true);
}

void reliefDisplacement(QPainter& p)
{
    const double planeY = 380;
    const QPointF centre(120, 60);
    const QPointF nadir(centre.x(), planeY);
    const QPointF top(380, 240);              // the point above the plane
    const QPointF foot(top.x(), planeY);      // where it belongs in the rectified image
    const double t = (planeY - centre.y()) / (top.y() - centre.y());
    const QPointF shown = centre + (top - centre) * t;  // where the ray meets the plane

    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(40, planeY), QPointF(640, planeY));
    text(p, QPointF(500, planeY + 36), QStringLiteral("rectification plane"), 12);
    // The camera.
    dot(p, centre, kInk, 5);
    text(p, centre + QPointF(10, -6), QStringLiteral("O (projection centre)"), 12);
    p.setPen(QPen(kGrey, 1, Qt::DashLine));
    p.drawLine(centre, nadir);
    dot(p, nadir, kInk);
    text(p, nadir + QPointF(-6, 20), QStringLiteral("N"), 12, true);
    dimension(p, QPointF(70, centre.y()), QPointF(70, planeY), QStringLiteral("H"), QPointF(-20, 4));
    // The raised point, its foot and the ray.
    p.setPen(QPen(kInk, 3));
    p.drawLine(foot, top);
    dot(p, top, kInk, 4);
    text(p, top + QPointF(8, -4), QStringLiteral("P"), 13, true);
    dot(p, foot, kInk, 4);
    text(p, foot + QPointF(-16, 22), QStringLiteral("P0"), 12, true);
    dimension(p, QPointF(top.x() - 24, top.y()), QPointF(foot.x() - 24, planeY), QStringLiteral("h"), QPointF(-16, 4));
    p.setPen(QPen(kRay, 1.3));
    p.drawLine(centre, shown);
    dot(p, shown, kRay, 4);
    text(p, shown + QPointF(-4, 22), QStringLiteral("P̄"), 13, true, kRay);
    // Radial distance and displacement.
    dimension(p, QPointF(nadir.x(), planeY + 50), QPointF(foot.x(), planeY + 50), QStringLiteral("r"), QPointF(-4, 16));
    dimension(p, QPointF(foot.x(), planeY - 16), QPointF(shown.x(), planeY - 16), QStringLiteral("Δr"), QPointF(-10, -8), kRay);

    text(p, QPointF(420, 90), QStringLiteral("A point at height h above the plane"), 12);
    text(p, QPointF(420, 108), QStringLiteral("appears displaced radially away from"), 12);
    text(p, QPointF(420, 126), QStringLiteral("the nadir N in the rectified image:"), 12);
    text(p, QPointF(420, 160), QStringLiteral("Δr = r · h / (H − h)"), 14, true);
}

struct Figure {
    const char* Name;
    QSize Size;
    std::function<void(QPainter&)> Draw;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tevo_make_figures <output folder>\n");
        return 64;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.absolutePath())) {
        std::fprintf(stderr, "tevo_make_figures: cannot make %s\n", argv[1]);
        return 1;
    }
    const Figure figures[] = {
        {"image-coordinates", QSize(700, 570), imageCoordinates},
        {"rotation-axes", QSize(820, 340), rotationAxes},
        {"normal-case", QSize(850, 470), normalCase},
        {"relief-displacement", QSize(780, 460), reliefDisplacement},
    };
    for (const Figure& figure : figures) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(figure.Size);
        svg.setViewBox(QRect(QPoint(0, 0), figure.Size));
        svg.setResolution(96);
        svg.setTitle(QString::fromLatin1(figure.Name));
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        figure.Draw(painter);
        painter.end();
        const QString target = folder.filePath(QString::fromLatin1(figure.Name) + QStringLiteral(".svg"));
        QString message;
        if (const int status = WriteOutputFile(target, buffer.data(), &message); status != 0) {
            std::fprintf(stderr, "tevo_make_figures: error %d writing %s: %s\n", status, qPrintable(target),
                         qPrintable(message));
            return 1;
        }
    }
    return 0;
}
