/*
 * Computes thin-lens quantities for one image's optics values and draws them as a diagram. Values
 * are copied out of an image record, given defaults where they are not positive, and recomputed or
 * solved for one chosen quantity. The focal length and format come from the interior orientation,
 * and the focus solver may overwrite that focal length. Storing zeroes every non-finite value, and
 * drawing returns early on inputs that would give infinite coordinates.
 */
#include "Optics.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <limits>

#include "CameraRecord.h"
#include "ImageRecord.h"

namespace {

// Diagram coordinates stay in a range the painter takes (the far limit may be 1e30).
int opticsPixel(double value)
{
    // NaN is not below 0, so it maps to +1e6, as +inf does; for example 1e30 becomes 1000000.
    if (!std::isfinite(value))
        return value < 0 ? -1000000 : 1000000;
    // Finite values are clamped to ±1e6 before rounding, so the cast to int cannot overflow.
    return static_cast<int>(std::lround(std::clamp(value, -1.0e6, 1.0e6)));
}

}  // namespace

OpticsValues OpticsValuesOf(const TImageRecord& image)
{
    OpticsValues v;
    v.Aperture = image.OpticAperture;
    v.Distance = image.OpticDistance;
    v.ImageScale = image.OpticImageScale;
    v.ImageDistance = image.OpticImageDistance;
    v.CircleOfConfusion = image.OpticCircleOfConfusion;
    v.MinFocus = image.OpticMinFocus;
    v.MaxFocus = image.OpticMaxFocus;
    v.DepthOfField = image.OpticDepthOfFocus;
    v.Speed = image.OpticReserved;
    v.HorAngle = image.OpticHorAngle;
    v.VerAngle = image.OpticVerAngle;
    v.FieldOfView = image.OpticFieldOfView;
    v.KellFactor = image.OpticKell_Factor;
    v.ImageResolution = image.OpticImageResolution;
    v.ObjectResolution = image.OpticObjectResolution;
    v.ImageBlur = image.OpticImageBlur;
    v.ObjectBlur = image.OpticObjectBlur;
    v.Iso = image.OpticASA;
    v.ShutterTime = image.OpticShutterTime;
    v.ShutterType = image.OpticShutterType;
    v.ImageCircle = image.OpticImageCircle;
    return v;
}

void StoreOpticsValues(const OpticsValues& v, TImageRecord& image)
{
    // What could not be computed is kept as 0 rather than written as NaN into the project file.
    const auto kept = [](double value) { return std::isfinite(value) ? value : 0.0; };
    // Each double passes through kept; Iso and ShutterType are integers and are stored unchanged.
    image.OpticAperture = kept(v.Aperture);
    image.OpticDistance = kept(v.Distance);
    image.OpticImageScale = kept(v.ImageScale);
    image.OpticImageDistance = kept(v.ImageDistance);
    image.OpticCircleOfConfusion = kept(v.CircleOfConfusion);
    image.OpticMinFocus = kept(v.MinFocus);
    image.OpticMaxFocus = kept(v.MaxFocus);
    image.OpticDepthOfFocus = kept(v.DepthOfField);
    image.OpticReserved = kept(v.Speed);
    image.OpticHorAngle = kept(v.HorAngle);
    image.OpticVerAngle = kept(v.VerAngle);
    image.OpticFieldOfView = kept(v.FieldOfView);
    image.OpticKell_Factor = kept(v.KellFactor);
    image.OpticImageResolution = kept(v.ImageResolution);
    image.OpticObjectResolution = kept(v.ObjectResolution);
    image.OpticImageBlur = kept(v.ImageBlur);
    image.OpticObjectBlur = kept(v.ObjectBlur);
    image.OpticASA = v.Iso;
    image.OpticShutterTime = kept(v.ShutterTime);
    image.OpticShutterType = v.ShutterType;
    image.OpticImageCircle = kept(v.ImageCircle);
}

void ApplyOpticsDefaults(OpticsValues& values, InteriorOrientation& interior)
{
    // The negated test also catches NaN and negative values, not only 0.
    if (!(interior.Focal > 0.0))
        interior.Focal = std::fabs(interior.Ck);
    if (!(values.Aperture > 0.0))
        values.Aperture = 2.8;
    if (!(values.CircleOfConfusion > 0.0))
        values.CircleOfConfusion = 0.005;
    if (!(values.ShutterTime > 0.0))
        values.ShutterTime = 0.004;
}

OpticsDerived UpdateOpticsValues(OpticsValues& v, const InteriorOrientation& interior)
{
    const double f = interior.Focal;
    const double w = interior.FormatWidth;
    const double h = interior.FormatHeight;
    const double p = interior.Px;
    OpticsDerived derived;
    // Without a focus distance a' and the scale keep their values; f = 0 or a = f give infinities.
    if (v.Distance != 0.0)
        v.ImageDistance = 1.0 / (1.0 / f - 1.0 / v.Distance);
    // Example: f 50 mm, a 5000 mm gives a' = 1 / (0.02 − 0.0002) ≈ 50.505 mm and a scale ≈ 0.0101.
    derived.Diagonal = std::sqrt(w * w + h * h);
    v.HorAngle = 2.0 * std::atan(w / 2.0 / f);
    v.VerAngle = 2.0 * std::atan(h / 2.0 / f);
    v.FieldOfView = 2.0 * std::atan(derived.Diagonal / 2.0 / f);
    // The resolution is zero when either factor is zero; for example Kell factor 2 and pixel 0.005
    // mm give 100.
    v.ImageResolution = v.KellFactor != 0.0 && p != 0.0 ? 1.0 / v.KellFactor / p : 0.0;
    if (v.Distance != 0.0)
        v.ImageScale = v.ImageDistance / v.Distance;
    // The object pixel is the pixel size divided by the scale, so a scale of 0 makes it infinite.
    derived.ObjectPixel = p / v.ImageScale;
    // Speed in m/s times 1000 gives mm/s; t 0.004 s at 1 m/s blurs 4 mm in the object and 4 ×
    // scale mm in the image.
    v.ObjectBlur = v.ShutterTime * v.Speed * 1000.0;
    v.ImageBlur = v.ObjectBlur * v.ImageScale;
    return derived;
}

int CalculateFocus(FocusCalculation calculation, OpticsValues& v, InteriorOrientation& interior)
{
    double& f = interior.Focal;
    const double k = v.Aperture;
    const double a = v.Distance;
    const double u = v.CircleOfConfusion;
    const double nearLimit = v.MinFocus;
    const double farLimit = v.MaxFocus;
    // q is the relative half-spread of the limits, (far − near) / (far + near), and is 0 when the
    // limits sum to 0.
    const double sum = farLimit + nearLimit;
    const double q = sum != 0.0 ? (farLimit - nearLimit) / sum : 0.0;
    switch (calculation) {
    case FocusCalculation::DepthOfField: {
        if (f == 0.0)
            return 1;
        // e is the relative depth term; f 50, k 2.8, u 0.005, a 5000 give e ≈ 0.0277, near ≈ 4865
        // mm, far ≈ 5143 mm.
        const double e = (a - f) * k * u / (f * f);
        v.MinFocus = 1.0 + e > 0.0 ? a / (1.0 + e) : 0.0;
        // When 1 − e is not positive the focus lies at or beyond the hyperfocal distance, so the
        // far limit is set to 1e30.
        v.MaxFocus = 1.0 - e > 0.0 ? a / (1.0 - e) : 1.0e30;
        break;
    }
    case FocusCalculation::Aperture:
        if (u == 0.0 || sum == 0.0 || a - f == 0.0)
            return 2;
        // Solves q = (a − f)·k·u / f² for k.
        v.Aperture = f * f * q / u / (a - f);
        break;
    case FocusCalculation::FocalLength: {
        if (farLimit == nearLimit || q == 0.0)
            return 2;
        // The same relation as the quadratic q·f² + k·u·f − k·u·a = 0; with c = k·u / 2q its
        // positive root is √(c² + k·u·a / q) − c.
        const double c = k * u / 2.0 / q;
        const double g = c * c + k * u * a / q;
        if (g == 0.0)
            return 2;
        // f refers to interior.Focal, so this case changes the interior orientation.
        f = std::sqrt(g) - c;
        break;
    }
    case FocusCalculation::FocusDistance:
        if (u == 0.0 || k == 0.0)
            return 2;
        // The same relation solved for a: a = f²·q / (k·u) + f.
        v.Distance = (f * f * q / u + f * k) / k;
        break;
    case FocusCalculation::CircleOfConfusion:
        if (k == 0.0 || sum == 0.0 || a - f == 0.0)
            return 2;
        v.CircleOfConfusion = f * f * q / k / (a - f);
        break;
    }
    // Reached only on success; apart from the depth-of-field case the near and far limits are
    // kept, so the depth of field is their difference as they are.
    v.DepthOfField = v.MaxFocus - v.MinFocus;
    v.ImageDistance = 1.0 / (1.0 / f - 1.0 / v.Distance);
    v.ImageScale = v.ImageDistance / v.Distance;
    return 0;
}

void DrawOpticsDiagram(QPainter& painter, const QSize& size, const OpticsValues& v,
                       const InteriorOrientation& interior, const OpticsDiagramSettings& settings)
{
    // The early return has its own restore, so every save is matched.
    painter.save();
    painter.fillRect(0, 0, size.width(), size.height(), Qt::white);
    const double f = interior.Focal;
    const double w = interior.FormatWidth;
    const double h = interior.FormatHeight;
    const int y0 = size.height() / 2;
    // h or f of 0 and an infinite a' or scale handed infinite coordinates to the painter.
    if (!(h > 0.0) || !(f != 0.0) || !std::isfinite(v.ImageDistance) || !std::isfinite(v.ImageScale)) {
        painter.restore();
        return;
    }
    // Horizontal mm-to-pixel factor; at zoom 0 the format height h spans y0 − 20 pixels, and each
    // zoom step doubles or halves it.
    const double ea = std::pow(2.0, settings.HorizontalZoom) * (y0 - 20) / h;
    // The vertical factor is the horizontal one further scaled by 2^VerticalZoom.
    const double et = ea * std::pow(2.0, settings.VerticalZoom);
    const double format = settings.Vertical ? h : w;
    // g is the drawn length of the image plane; at both zooms 0 with h chosen it equals y0 − 20.
    const int g = opticsPixel(et * format);
    QFont font = painter.font();
    font.setPointSize(std::max(0, settings.HorizontalZoom) + 8);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const auto pen = [&](const QColor& color, int width, Qt::PenStyle style = Qt::SolidLine) {
        painter.setPen(QPen(color, width, style));
    };
    const QColor grey(160, 160, 160);
    const QColor green(0, 150, 0);
    const int xB = size.width() - 10;
    // The image plane sits 10 px from the right edge, the lens a' to its left; every object-side
    // position is measured leftwards from the lens.
    const int xO = xB - opticsPixel(v.ImageDistance * ea);

    // Image plane and the rays from O' to its ends.
    pen(Qt::blue, 1);
    painter.drawLine(xB, y0 - g / 2, xB, y0 + g / 2);
    painter.drawText(xO + 3, y0 - 3, QStringLiteral("O'"));
    painter.drawLine(xO, y0, xB, y0 - g / 2);
    painter.drawLine(xO, y0, xB, y0 + g / 2);

    // Depth of field.
    const int xFar = xO - opticsPixel(v.MaxFocus * ea);
    const int xNear = xO - opticsPixel(v.MinFocus * ea);
    painter.fillRect(QRect(QPoint(std::min(xFar, xNear), y0 - 5), QPoint(std::max(xFar, xNear), y0 + 5)), grey);

    // Axis, lens plane and aperture stop.
    pen(Qt::black, 1, Qt::DashLine);
    painter.drawLine(20, y0, size.width(), y0);
    painter.drawLine(xO, y0 - g, xO, y0 + g);
    pen(Qt::black, 3);
    // f / k is the diameter of the aperture opening; the stop is drawn as two bars from that
    // opening out to three quarters of g.
    const int stop = v.Aperture != 0.0 ? opticsPixel(et * f / v.Aperture) : 0;
    const int stopEnd = (g / 4) * 3;
    painter.drawLine(xO, y0 - stop, xO, y0 - stopEnd);
    painter.drawLine(xO, y0 + stop, xO, y0 + stopEnd);

    // Field rays to the object distance.
    const int xP = xO - opticsPixel(v.Distance * ea);
    // By similar triangles the half field at distance a is a / f times half the format.
    const int field = opticsPixel(et * (v.Distance / f) * (format / 2.0));
    pen(Qt::blue, 2);
    painter.drawLine(xO, y0, xP, y0 - field);
    painter.drawLine(xO, y0, xP, y0 + field);

    // Focal points.
    const int xF1 = xO + opticsPixel(f * ea);
    const int xF = xO - opticsPixel(f * ea);
    pen(Qt::black, 1);
    painter.drawText(xF1, y0 + 15, QStringLiteral("F'"));
    painter.drawText(xF, y0 + 15, QStringLiteral("F"));

    // Object P, image P' and the construction rays.
    const int yP = y0 - opticsPixel(settings.Offset * et);
    pen(green, 3);
    painter.drawLine(xP, y0, xP, yP);
    // P' is drawn below the axis, inverted, with a length of g/2 times the image scale.
    painter.drawLine(xB, y0, xB, y0 + opticsPixel(g / 2.0 * v.ImageScale));
    painter.drawText(xP - 12, yP, QStringLiteral("P"));
    painter.drawText(xB - 16, y0 + opticsPixel(g / 2.0 * v.ImageScale), QStringLiteral("P'"));
    pen(Qt::red, 1);
    // The red rays run from P parallel to the axis and then through F', and from P through the
    // lens centre.
    painter.drawLine(xP, yP, xO, yP);
    pen(Qt::red, 2);
    painter.drawLine(xO, yP, xF1, y0);
    painter.drawLine(xP, yP, xO, y0);

    if (settings.Caption) {
        const int below = y0 + g + 15;
        const auto label = [&](const QColor& color, int x1, int x2, int y, const QString& text) {
            pen(color, 1);
            // Each caption sits at the x midpoint of the span it names, whichever end is left.
            painter.drawText((x1 + x2) / 2, y, text);
        };
        label(Qt::blue, xO, xF1, below, QStringLiteral("f'"));
        label(Qt::blue, xF, xO, below, QStringLiteral("f"));
        label(Qt::blue, xF1, xB, below, QStringLiteral("z'"));
        label(Qt::blue, xP, xF, below, QStringLiteral("z"));
        label(green, xP, xO, below + 15, QStringLiteral("a"));
        label(green, xO, xB, below + 15, QStringLiteral("a'"));
        label(grey, xFar, xNear, y0 - 8, QStringLiteral("t"));
    }

    // Lens outline: two arcs about O' closed by a line.
    pen(grey, 1);
    // The lower bounds keep the lens visible when g is tiny or negative.
    const int half = std::max(4, g);
    const int bulge = std::max(3, half / 6);
    QPainterPath lens;
    lens.moveTo(xO, y0 - half);
    lens.quadTo(xO + 2 * bulge, y0, xO, y0 + half);
    lens.quadTo(xO - 2 * bulge, y0, xO, y0 - half);
    lens.closeSubpath();
    painter.drawPath(lens);
    painter.restore();
}
