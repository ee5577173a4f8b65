// The manual's drawn diagrams as the build wrote them (SVG): every label lies inside the picture and
// clear of the other labels, and a point's label stands at the point it names.

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct FigureLabel {
    QString Text;
    QRectF Box;   // of the ink the text takes, in the picture's units
    QPointF End;  // where the text's baseline ends
};

struct FigureDrawing {
    QRectF Canvas;
    std::vector<FigureLabel> Labels;
    std::vector<QPointF> Dots;  // centres of the filled circles
};

// The size of a font in the picture's units (pixels), as QSvgGenerator writes it.
double figureFontPixels(const QString& size)
{
    static const QRegularExpression number(QStringLiteral("^([0-9.]+)(px|pt)?$"));
    const QRegularExpressionMatch m = number.match(size.trimmed());
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(1).toDouble();
    return m.captured(2) == QLatin1String("pt") ? value * 96.0 / 72.0 : value;
}

FigureDrawing readFigure(const QString& name)
{
    FigureDrawing drawing;
    QFile file(QStringLiteral(TEVO_DIAGRAMS_DIR) + QStringLiteral("/figures/") + name + QStringLiteral(".svg"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QXmlStreamReader xml(&file);
    // Font attributes may sit on an enclosing group.
    std::vector<QXmlStreamAttributes> open;
    auto attribute = [&open](const QString& key) {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (it->hasAttribute(key))
                return it->value(key).toString();
        return QString();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        open.push_back(xml.attributes());
        const QStringView element = xml.name();
        if (element == QLatin1String("svg")) {
            const QStringList box = attribute(QStringLiteral("viewBox")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (box.size() == 4)
                drawing.Canvas = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
        } else if (element == QLatin1String("ellipse") || element == QLatin1String("circle")) {
            drawing.Dots.emplace_back(attribute(QStringLiteral("cx")).toDouble(), attribute(QStringLiteral("cy")).toDouble());
        } else if (element == QLatin1String("text")) {
            const QPointF at(attribute(QStringLiteral("x")).toDouble(), attribute(QStringLiteral("y")).toDouble());
            QFont font(attribute(QStringLiteral("font-family")));
            font.setPixelSize(int(std::lround(figureFontPixels(attribute(QStringLiteral("font-size"))))));
            font.setItalic(attribute(QStringLiteral("font-style")) == QLatin1String("italic"));
            const QString text = xml.readElementText();
            open.pop_back();
            const QFontMetricsF metrics(font);
            const QRectF ink = metrics.tightBoundingRect(text).translated(at);
            // A label in two scripts ("Δs: ...") comes as two texts, the second where the first ends.
            if (!drawing.Labels.empty() && std::abs(drawing.Labels.back().End.y() - at.y()) < 0.5 &&
                std::abs(drawing.Labels.back().End.x() - at.x()) < 1.0) {
                FigureLabel& label = drawing.Labels.back();
                label.Text += text;
                label.Box = label.Box.united(ink);
                label.End = at + QPointF(metrics.horizontalAdvance(text), 0);
            } else {
                drawing.Labels.push_back(FigureLabel{text, ink, at + QPointF(metrics.horizontalAdvance(text), 0)});
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return drawing;
}

double distanceTo(const QRectF& box, const QPointF& p)
{
    const double dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
    const double dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
    return std::hypot(dx, dy);
}

// The dot nearest to the label's box, and how far it is.
std::pair<QPointF, double> nearestDot(const FigureDrawing& drawing, const FigureLabel& label)
{
    std::pair<QPointF, double> nearest{QPointF(), 1e9};
    for (const QPointF& dot : drawing.Dots)
        if (const double d = distanceTo(label.Box, dot); d < nearest.second)
            nearest = {dot, d};
    return nearest;
}

const FigureLabel* findLabel(const FigureDrawing& drawing, const QString& text)
{
    for (const FigureLabel& label : drawing.Labels)
        if (label.Text == text)
            return &label;
    return nullptr;
}

}  // namespace

// The image-coordinate figure cut "row down;" off at its right edge, its y' ran into the title, and
// the side view named P' away from where the ray meets the image plane. Each figure's labels lie in
// the picture, clear of each other, and a label that names a point (once) stands at its dot.
TEST(ManualFigures, ImageCoordinateLabelsLieInsideClearOfEachOtherAndAtTheirPoints)
{
    struct Case {
        const char* Figure;
        std::vector<const char*> Points;
    };
    const Case cases[] = {
        {"image-coordinates", {"P'", "P (object point)"}},
        {"normal-case", {"P'", "P''", "P (X, h)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Figure);
        const FigureDrawing drawing = readFigure(QString::fromLatin1(c.Figure));
        ASSERT_FALSE(drawing.Canvas.isEmpty());
        ASSERT_GT(drawing.Labels.size(), 10u);
        for (size_t i = 0; i < drawing.Labels.size(); ++i) {
            const FigureLabel& label = drawing.Labels[i];
            SCOPED_TRACE(label.Text.toStdString());
            EXPECT_TRUE(drawing.Canvas.contains(label.Box));
            for (size_t j = i + 1; j < drawing.Labels.size(); ++j)
                EXPECT_FALSE(label.Box.intersects(drawing.Labels[j].Box)) << "runs into " << drawing.Labels[j].Text.toStdString();
        }
        for (const char* point : c.Points) {
            SCOPED_TRACE(point);
            int named = 0;
            for (const FigureLabel& label : drawing.Labels) {
                if (label.Text != QString::fromUtf8(point))
                    continue;
                ++named;
                EXPECT_LT(nearestDot(drawing, label).second, 12.0);
            }
            EXPECT_EQ(named, 1);
        }
    }
}

// c is stored negative: the first figure labelled the distance from O' to the image plane "c" where
// the normal case labels it "-c", and showed nothing beyond the image plane to tell on which side of
// O' it lies. Now both say "−c", the first draws the object point with the image plane between it and
// O', and the normal case names the point by the coordinates drawn to it (X along the base, the
// depth h), as its formulas do, where it said "P (X, Y)".
TEST(ManualFigures, ThePrincipalDistanceIsMinusCOnTheObjectSideAndTheAxesAreTheFormulas)
{
    for (const char* name : {"image-coordinates", "normal-case"}) {
        SCOPED_TRACE(name);
        const FigureDrawing drawing = readFigure(QString::fromLatin1(name));
        EXPECT_TRUE(findLabel(drawing, QStringLiteral("−c")));
        EXPECT_FALSE(findLabel(drawing, QStringLiteral("c")));
    }

    const FigureDrawing side = readFigure(QStringLiteral("image-coordinates"));
    const FigureLabel* centre = findLabel(side, QStringLiteral("O' (projection centre)"));
    const FigureLabel* image = findLabel(side, QStringLiteral("P'"));
    const FigureLabel* object = findLabel(side, QStringLiteral("P (object point)"));
    ASSERT_TRUE(centre && image && object);
    const double o = nearestDot(side, *centre).first.y(), i = nearestDot(side, *image).first.y(),
                 p = nearestDot(side, *object).first.y();
    EXPECT_LT(o, i);
    EXPECT_LT(i, p);

    const FigureDrawing normal = readFigure(QStringLiteral("normal-case"));
    EXPECT_TRUE(findLabel(normal, QStringLiteral("P (X, h)")));
    for (const char* dimension : {"X", "h"})
        EXPECT_TRUE(findLabel(normal, QString::fromLatin1(dimension))) << dimension;
    EXPECT_TRUE(findLabel(normal, QStringLiteral("X = x' · h / (−c)")));
}
