// Thin-lens relations: depth of field and its four inversions, what cannot be computed, defaults
// and the diagram's parts.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "CameraRecord.h"
#include "ImageRecord.h"
#include "Optics.h"

namespace {

struct OpticsSetUp {
    OpticsValues values;
    InteriorOrientation interior;
};

// f 50 mm focused at 5 m, f/8, circle of confusion 0.03 mm on a 36 x 24 mm format.
OpticsSetUp opticsExample()
{
    OpticsSetUp s;
    s.interior.Focal = 50.0;
    s.interior.Ck = -50.0;
    s.interior.FormatWidth = 36.0;
    s.interior.FormatHeight = 24.0;
    s.interior.Px = 0.006;
    s.values.Distance = 5000.0;
    s.values.Aperture = 8.0;
    s.values.CircleOfConfusion = 0.03;
    s.values.KellFactor = 2.0;
    return s;
}

}  // namespace

TEST(Optics, DepthOfFieldAndItsInversionsAgree)
{
    OpticsSetUp s = opticsExample();
    ASSERT_EQ(CalculateFocus(FocusCalculation::DepthOfField, s.values, s.interior), 0);
    EXPECT_NEAR(s.values.MinFocus, 5000.0 / 1.4752, 1e-9);
    EXPECT_NEAR(s.values.MinFocus, 3389.4, 0.05);
    EXPECT_NEAR(s.values.MaxFocus, 9527.4, 0.05);
    EXPECT_NEAR(s.values.DepthOfField, s.values.MaxFocus - s.values.MinFocus, 1e-9);
    EXPECT_NEAR(s.values.ImageDistance, 1.0 / (1.0 / 50.0 - 1.0 / 5000.0), 1e-9);
    EXPECT_NEAR(s.values.ImageScale, s.values.ImageDistance / 5000.0, 1e-12);

    // Each of the other calculations, given the near and far limits, returns the value it solves for.
    struct Case {
        FocusCalculation calculation;
        double OpticsValues::*field;  // null: the focal length
        double expected;
    };
    const Case cases[] = {{FocusCalculation::Aperture, &OpticsValues::Aperture, 8.0},
                          {FocusCalculation::FocalLength, nullptr, 50.0},
                          {FocusCalculation::FocusDistance, &OpticsValues::Distance, 5000.0},
                          {FocusCalculation::CircleOfConfusion, &OpticsValues::CircleOfConfusion, 0.03}};
    for (const Case& c : cases) {
        OpticsSetUp t = s;
        if (c.field)
            t.values.*c.field = 1.0;  // a wrong start the calculation must replace
        else
            t.interior.Focal = 49.0;
        ASSERT_EQ(CalculateFocus(c.calculation, t.values, t.interior), 0);
        const double got = c.field ? t.values.*c.field : t.interior.Focal;
        EXPECT_NEAR(got, c.expected, c.expected * 1e-9) << static_cast<int>(c.calculation);
    }
}

TEST(Optics, HyperfocalAndImpossibleCalculations)
{
    OpticsSetUp s = opticsExample();
    s.values.Distance = 50000.0;  // beyond the hyperfocal distance: e >= 1
    ASSERT_EQ(CalculateFocus(FocusCalculation::DepthOfField, s.values, s.interior), 0);
    EXPECT_EQ(s.values.MaxFocus, 1.0e30);
    EXPECT_GT(s.values.MinFocus, 0.0);

    OpticsSetUp noFocal = opticsExample();
    noFocal.interior.Focal = 0.0;
    EXPECT_EQ(CalculateFocus(FocusCalculation::DepthOfField, noFocal.values, noFocal.interior), 1);

    // Equal limits: the inversions have nothing to work with and change nothing.
    OpticsSetUp equal = opticsExample();
    equal.values.MinFocus = equal.values.MaxFocus = 4000.0;
    const OpticsValues before = equal.values;
    EXPECT_EQ(CalculateFocus(FocusCalculation::FocalLength, equal.values, equal.interior), 2);
    equal.values.CircleOfConfusion = 0.0;
    EXPECT_EQ(CalculateFocus(FocusCalculation::Aperture, equal.values, equal.interior), 2);
    EXPECT_EQ(equal.values.Aperture, before.Aperture);
    EXPECT_EQ(equal.interior.Focal, 50.0);
}

TEST(Optics, ShownValuesAndWhatCannotBeComputed)
{
    OpticsSetUp s = opticsExample();
    s.values.ShutterTime = 0.004;
    s.values.Speed = 10.0;
    const OpticsDerived d = UpdateOpticsValues(s.values, s.interior);
    EXPECT_NEAR(d.Diagonal, std::sqrt(36.0 * 36.0 + 24.0 * 24.0), 1e-12);
    EXPECT_NEAR(s.values.HorAngle, 2.0 * std::atan(18.0 / 50.0), 1e-12);
    EXPECT_NEAR(s.values.VerAngle, 2.0 * std::atan(12.0 / 50.0), 1e-12);
    EXPECT_NEAR(s.values.ImageResolution, 1.0 / 2.0 / 0.006, 1e-9);
    EXPECT_NEAR(d.ObjectPixel, 0.006 / s.values.ImageScale, 1e-9);
    EXPECT_NEAR(s.values.ObjectBlur, 40.0, 1e-12);  // 4 ms at 10 m/s
    EXPECT_NEAR(s.values.ImageBlur, 40.0 * s.values.ImageScale, 1e-12);

    s.values.KellFactor = 0.0;
    UpdateOpticsValues(s.values, s.interior);
    EXPECT_EQ(s.values.ImageResolution, 0.0);

    // Divisions by zero are not trapped: without a focal length a' is 0, the format angles 180 degrees
    // and the GSD infinite; a format of width 0 as well gives an undefined angle, stored as 0.
    OpticsSetUp flat = opticsExample();
    flat.interior.Focal = 0.0;
    flat.interior.FormatWidth = 0.0;
    const OpticsDerived none = UpdateOpticsValues(flat.values, flat.interior);
    EXPECT_EQ(flat.values.ImageDistance, 0.0);
    EXPECT_EQ(flat.values.ImageScale, 0.0);
    EXPECT_TRUE(std::isnan(flat.values.HorAngle));
    EXPECT_DOUBLE_EQ(flat.values.VerAngle, std::numbers::pi);
    EXPECT_TRUE(std::isinf(none.ObjectPixel));
    TImageRecord image;
    StoreOpticsValues(flat.values, image);
    EXPECT_EQ(image.OpticHorAngle, 0.0);
    EXPECT_EQ(image.OpticAperture, 8.0);
    // Without a focus distance a' and the scale keep their values.
    OpticsSetUp unfocused = opticsExample();
    unfocused.values.Distance = 0.0;
    unfocused.values.ImageDistance = 52.5;
    unfocused.values.ImageScale = 0.25;
    const OpticsDerived kept = UpdateOpticsValues(unfocused.values, unfocused.interior);
    EXPECT_EQ(unfocused.values.ImageDistance, 52.5);
    EXPECT_EQ(unfocused.values.ImageScale, 0.25);
    EXPECT_NEAR(kept.ObjectPixel, 0.006 / 0.25, 1e-12);
}

TEST(Optics, DefaultsAndTheImageRoundTrip)
{
    OpticsValues v;
    InteriorOrientation io;
    io.Focal = 0.0;
    io.Ck = -35.5;
    ApplyOpticsDefaults(v, io);
    EXPECT_EQ(io.Focal, 35.5);
    EXPECT_EQ(v.Aperture, 2.8);
    EXPECT_EQ(v.CircleOfConfusion, 0.005);
    EXPECT_EQ(v.ShutterTime, 0.004);
    v.Aperture = 11.0;
    ApplyOpticsDefaults(v, io);
    EXPECT_EQ(v.Aperture, 11.0);

    TImageRecord image;
    OpticsValues stored = opticsExample().values;
    stored.Speed = 3.0;
    stored.ShutterType = 2;
    stored.Iso = 400;
    StoreOpticsValues(stored, image);
    const OpticsValues back = OpticsValuesOf(image);
    EXPECT_EQ(back.Distance, 5000.0);
    EXPECT_EQ(back.Speed, 3.0);
    EXPECT_EQ(back.ShutterType, 2);
    EXPECT_EQ(back.Iso, 400);
}

TEST(Optics, DiagramDrawsImagePlaneObjectAndRays)
{
    // A close-up (20 cm) so that object and image side both take pixels.
    OpticsSetUp s = opticsExample();
    s.values.Distance = 200.0;
    ASSERT_EQ(CalculateFocus(FocusCalculation::DepthOfField, s.values, s.interior), 0);
    UpdateOpticsValues(s.values, s.interior);
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(Qt::black);
    OpticsDiagramSettings settings;
    settings.HorizontalZoom = -2;
    settings.VerticalZoom = 0;
    settings.Offset = 20.0;
    {
        QPainter painter(&picture);
        DrawOpticsDiagram(painter, picture.size(), s.values, s.interior, settings);
    }
    EXPECT_EQ(picture.pixel(2, 2), qRgb(255, 255, 255));
    const int y0 = 150;
    // The image plane: blue at 10 pixels from the right edge, above the axis.
    EXPECT_EQ(picture.pixel(590, y0 - 2), qRgb(0, 0, 255));
    // The object P: green at its distance from the lens.
    const double ea = std::pow(2.0, -2) * (y0 - 20) / 24.0;
    const int xO = 590 - static_cast<int>(std::lround(s.values.ImageDistance * ea));
    const int xP = xO - static_cast<int>(std::lround(200.0 * ea));
    if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
        picture.save(QStringLiteral("/tmp/optics_diagram.png"));
    const QRgb atP = picture.pixel(xP, y0 - 3);
    EXPECT_GT(qGreen(atP), 100);
    EXPECT_LT(qRed(atP), 50);

    // Without a focal length there is nothing to draw but the white box.
    OpticsSetUp none = opticsExample();
    none.interior.Focal = 0.0;
    UpdateOpticsValues(none.values, none.interior);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        DrawOpticsDiagram(painter, picture.size(), none.values, none.interior, settings);
    }
    EXPECT_EQ(picture.pixel(590, y0 - 2), qRgb(255, 255, 255));
}
