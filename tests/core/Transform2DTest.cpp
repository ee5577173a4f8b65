/*
 * Checks the 2D point transformations: affine, projective and polynomial forms, the image-to-pixel
 * set-up, their inverses, rounding to pixels, the type dispatch in TransformPoint2D and a few
 * numeric helpers. Each test builds a coefficient block with the local Block helper and transforms
 * ImagePointRecord values made by ImagePointAt. Most tests compare a forward call with a
 * hand-computed sum and then run the matching inverse back to the start point. Failure paths are
 * checked for a false return and for what the output then holds.
 */
#include "ImagePoints.h"
#include "Orientation.h"
#include "PointMakers.h"
#include "Transform2D.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <array>

namespace {

// Every place is first filled with 99, so a test can see which places SetTransform2D writes; c1
// and c2 default to zero, which leaves the block purely affine.
TransParameterSet Block(double a0, double a1, double a2, double b0, double b1, double b2, double c1 = 0,
                        double c2 = 0)
{
    TransParameterSet T;
    T.fill(99.0);
    SetTransform2D(T, a0, a1, a2, b0, b1, b2, c1, c2);
    return T;
}

} // namespace

TEST(Transform2D, SetTransformZeroesTheFirstTwelvePlacesOnly)
{
    const TransParameterSet T = Block(1, 2, 3, 4, 5, 6, 7, 8);
    // The two trailing 99s show that places 0 to 11 are written: the eight given values, then four
    // zeros.
    const TransParameterSet expected{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 99, 99};
    EXPECT_EQ(T, expected);
}

TEST(Transform2D, ImageToPixelOfAThousandByEightHundredPicture)
{
    TransParameterSet T{};
    SetImageToPixelTransform(1000, 800, T, 0.01, 0.01);
    // With pixel size 0.01 the centre (0, 0) lands on (500, 400) and one image unit spans 100
    // pixels, rows falling as y rises: (1, 1) gives column 500 + 100 = 600 and row 400 - 100 =
    // 300, and the extremes ±5, ±4 reach the picture's corners.
    const struct {
        double x, y, column, row;
    } cases[] = {{0, 0, 500, 400}, {1, 1, 600, 300}, {-5, 4, 0, 0}, {5, -4, 1000, 800}};
    for (const auto& c : cases) {
        ImagePointRecord q;
        AffineTransformPoint(ImagePointAt(c.x, c.y), T, q);
        EXPECT_NEAR(q.X, c.column, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(q.Y, c.row, 1e-9) << c.x << "," << c.y;
        // And back from the pixel position to image coordinates.
        ImagePointRecord back;
        ASSERT_TRUE(AffineInversePoint(q, T, back));
        EXPECT_NEAR(back.X, c.x, 1e-12);
        EXPECT_NEAR(back.Y, c.y, 1e-12);
    }
    // An odd picture size keeps the real half.
    SetImageToPixelTransform(1001, 801, T, 0.01, 0.02);
    // Half of 1001 stays 500.5 rather than being rounded; T[5] = -1 / 0.02 = -50 is the row step
    // per unit of y.
    EXPECT_DOUBLE_EQ(T[0], 500.5);
    EXPECT_DOUBLE_EQ(T[3], 400.5);
    EXPECT_DOUBLE_EQ(T[5], -50.0);
}

TEST(Transform2D, AffineInverseUndoesTheTransformationAndRefusesASingularBlock)
{
    const TransParameterSet T = Block(3.5, 1.2, -0.3, -7.25, 0.4, 0.9);
    const ImagePointRecord p = ImagePointAt(12.5, -3.75, 17, 4);
    ImagePointRecord q;
    AffineTransformPoint(p, T, q);
    // a0 + a1 x + a2 y = 3.5 + 15 + 1.125, while the point number and code pass through unchanged.
    EXPECT_DOUBLE_EQ(q.X, 3.5 + 1.2 * 12.5 + 0.3 * 3.75);
    EXPECT_EQ(q.PointNumber, 17);
    EXPECT_EQ(q.PointCode, 4);
    ImagePointRecord back;
    ASSERT_TRUE(AffineInversePoint(q, T, back));
    EXPECT_NEAR(back.X, p.X, 1e-12);
    EXPECT_NEAR(back.Y, p.Y, 1e-12);

    // With a1 = a2 = 0 the determinant a1 b2 - a2 b1 is zero; on refusal r takes the input's X, Y
    // and number instead of keeping its own (-1, -1).
    const TransParameterSet singular = Block(1, 0, 0, 2, 0.5, 0.7);
    ImagePointRecord r = ImagePointAt(-1, -1);
    EXPECT_FALSE(AffineInversePoint(p, singular, r));
    EXPECT_EQ(r.X, p.X);
    EXPECT_EQ(r.Y, p.Y);
    EXPECT_EQ(r.PointNumber, 17);
}

TEST(Transform2D, InPlaceTransformationsReadTheInputFirst)
{
    const TransParameterSet T = Block(1, 2, 3, 4, 5, 6);
    ImagePointRecord p = ImagePointAt(1, 2);
    // Input and output are the same record; (9, 21) only comes out if both coordinates are read
    // before either is written.
    TransformPointAffine(p, p, T);
    EXPECT_DOUBLE_EQ(p.X, 1 + 2 * 1 + 3 * 2);
    EXPECT_DOUBLE_EQ(p.Y, 4 + 5 * 1 + 6 * 2);
    ASSERT_TRUE(TransformPointAffineInverse(p, p, T));
    EXPECT_NEAR(p.X, 1, 1e-12);
    EXPECT_NEAR(p.Y, 2, 1e-12);
}

TEST(Transform2D, RoundedPixelsTakeHalvesToEven)
{
    const TransParameterSet identity = Block(0, 1, 0, 0, 0, 1);
    // Halves go to the even neighbour: 2.5 → 2, 3.5 → 4, -2.5 → -2, -0.5 → 0, while values just
    // off a half round normally.
    const struct {
        double x, y;
        int column, row;
    } cases[] = {{2.5, 3.5, 2, 4}, {-2.5, -0.5, -2, 0}, {2.4999, 2.5001, 2, 3}};
    for (const auto& c : cases) {
        QPoint pixel;
        TransformPointAffineRounded(ImagePointAt(c.x, c.y), pixel, identity);
        EXPECT_EQ(pixel, QPoint(c.column, c.row)) << c.x << "," << c.y;
    }
    TransParameterSet T{};
    SetImageToPixelTransform(1000, 800, T, 0.01, 0.01);
    ImagePointRecord q = ImagePointAt(7, 7, 3);
    // Pixel (600, 300) returns to image (1, 1), the second case of the image-to-pixel test,
    // overwriting the record's 7, 7.
    ASSERT_TRUE(TransformTPointAffineInverse(QPoint(600, 300), q, T));
    EXPECT_NEAR(q.X, 1.0, 1e-12);
    EXPECT_NEAR(q.Y, 1.0, 1e-12);
}

TEST(Transform2D, ProjectiveForwardAndInverse)
{
    // Without c1, c2 the projective transformation is the affine one.
    const TransParameterSet affine = Block(1, 2, 3, 4, 5, 6);
    double x = 0, y = 0;
    // With c1 = c2 = 0 the divisor is 1, so x = 1 + 2·1.5 + 3·(-2) = -2.
    ASSERT_TRUE(ProjectiveTransformXY(x, y, affine, 1.5, -2));
    EXPECT_DOUBLE_EQ(x, 1 + 3 - 6);
    EXPECT_DOUBLE_EQ(y, 4 + 7.5 - 12);

    const TransParameterSet T = Block(10, 1.1, 0.2, -5, -0.15, 0.95, 0.002, -0.001);
    // The round trip runs at four points away from the vanishing line, where the divisor stays
    // nonzero.
    for (const auto& p : {std::array<double, 2>{0, 0}, {120, -80}, {-300, 45.5}, {17.25, 260}}) {
        double u = 0, v = 0;
        ASSERT_TRUE(ProjectiveTransformXY(u, v, T, p[0], p[1]));
        double bx = 0, by = 0;
        ASSERT_TRUE(ProjectiveInverseXY(bx, by, T, u, v));
        EXPECT_NEAR(bx, p[0], 1e-9);
        EXPECT_NEAR(by, p[1], 1e-9);
    }

    // On the vanishing line 1 + c1 x + c2 y = 0: false with the undivided numerators.
    ASSERT_FALSE(ProjectiveTransformXY(x, y, T, -500, 0));
    // 1 + 0.002·(-500) = 0, so x and y keep the numerators 10 - 550 = -540 and -5 + 75 = 70.
    EXPECT_DOUBLE_EQ(x, 10 - 1.1 * 500);
    EXPECT_DOUBLE_EQ(y, -5 + 0.15 * 500);

    // A block that maps everything onto one point has no inverse.
    const TransParameterSet flat = Block(1, 0, 0, 2, 0, 0);
    EXPECT_FALSE(ProjectiveInverseXY(x, y, flat, 1, 2));
}

TEST(Transform2D, PlaneProjectiveUsesTheExteriorBlock)
{
    // Only the projective block of S.Exterior is set; the result must equal a direct
    // ProjectiveTransformXY with that block.
    ImageParameterSet S;
    SetTransform2D(S.Exterior.ProjectivePar, 2, 0.5, 0.1, -1, 0.05, 0.6, 1e-3, 2e-3);
    const ImagePointRecord plane = ImagePointAt(30, 40, 8, 2);
    ImagePointRecord image;
    ASSERT_TRUE(PlaneProjectiveForward(plane, image, S));
    EXPECT_EQ(image.PointNumber, 8);
    double u = 0, v = 0;
    ProjectiveTransformXY(u, v, S.Exterior.ProjectivePar, 30, 40);
    EXPECT_DOUBLE_EQ(image.X, u);
    EXPECT_DOUBLE_EQ(image.Y, v);
    ImagePointRecord back;
    ASSERT_TRUE(PlaneProjectiveInverse(image, back, S));
    EXPECT_NEAR(back.X, 30, 1e-10);
    EXPECT_NEAR(back.Y, 40, 1e-10);
    EXPECT_EQ(back.PointCode, 2);
}

TEST(Transform2D, PolynomialTermsByDegreeAndFallingPowerOfX)
{
    const std::array<double, 3> A{1, 2, 3};
    const std::array<double, 3> B{-1, 0.5, 4};
    ImagePointRecord q = ImagePointAt(0, 0, 5, 6);
    q.SX = 0.25;
    // Degree 1 uses three coefficients per axis: 1 + 2·2 + 3·(-3) = -4 and -1 + 0.5·2 + 4·(-3) =
    // -12; the preset number and SX show that only X and Y are written.
    PolynomialTransformPoint(ImagePointAt(2, -3), 1, A, B, q);
    EXPECT_DOUBLE_EQ(q.X, 1 + 2 * 2 + 3 * -3);
    EXPECT_DOUBLE_EQ(q.Y, -1 + 0.5 * 2 + 4 * -3);
    EXPECT_EQ(q.PointNumber, 5);  // other fields untouched
    EXPECT_EQ(q.SX, 0.25);
    PolynomialTransformPoint(ImagePointAt(0, 0), 1, A, B, q);
    EXPECT_DOUBLE_EQ(q.X, 1);
    EXPECT_DOUBLE_EQ(q.Y, -1);

    // Degree 3: one coefficient per term, 1; x, y; x², xy, y²; x³, x²y, xy², y³.
    const double x = 1.5, y = -0.5;
    const double terms[10] = {1, x, y, x * x, x * y, y * y, x * x * x, x * x * y, x * y * y, y * y * y};
    // A coefficient array with a single 1 picks out term k alone, so each pass checks where one
    // term sits in the order given above.
    for (int k = 0; k < 10; ++k) {
        TransParameterSet unit{};
        unit[static_cast<std::size_t>(k)] = 1.0;
        PolynomialTransformPoint(ImagePointAt(x, y), 3, unit, unit, q);
        EXPECT_DOUBLE_EQ(q.X, terms[k]) << "term " << k;
        EXPECT_DOUBLE_EQ(q.Y, terms[k]) << "term " << k;
    }
    // A degree beyond the coefficients reads no further than the array.
    const std::array<double, 2> shortA{1, 1};
    // With two coefficients at degree 5, only 1 + 1·2 = 3 is summed.
    PolynomialTransformPoint(ImagePointAt(2, 3), 5, shortA, shortA, q);
    EXPECT_DOUBLE_EQ(q.X, 3);
}

TEST(Transform2D, TransformPoint2DByType)
{
    // T carries c1 = 0.01 and c2 = 0.02 for the projective type; B's first three places -1, 1, 1
    // serve as the Y coefficients of the polynomial type.
    const TransParameterSet T = Block(1, 2, 3, 4, 5, 6, 0.01, 0.02);
    const TransParameterSet B = Block(-1, 1, 1, 0, 0, 0);
    ImagePointRecord p = ImagePointAt(2, 1, 12, 7);
    p.SX = 0.5;
    p.PointOff = 1;

    // The affine types go through the affine point transformation, which starts from a copy of P like
    // the copy type; the others start from the cleared record.
    const struct {
        uint8_t type;
        double x, y;
        bool fieldsOfP;
    } cases[] = {
        {6, 1 + 4 + 3, 4 + 10 + 6, true},
        {7, 1 + 4 + 3, 4 + 10 + 6, true},
        {8, (1 + 4 + 3) / 1.04, (4 + 10 + 6) / 1.04, false},
        {9, 1 + 2 * 2 + 3 * 1, -1 + 2 + 1, false},
        {10, 2, 1, true},
        {5, 0, 0, false},
    };
    for (const auto& c : cases) {
        ImagePointRecord q = ImagePointAt(55, 66);
        q.SY = 3;
        // Type 8 divides by 1 + 0.01·2 + 0.02·1 = 1.04; type 9 takes X from T's first three
        // places, 1 + 4 + 3 = 8, and Y from B's, -1 + 2 + 1 = 2; type 10 copies P, and type 5
        // leaves the cleared record at (0, 0).
        TransformPoint2D(p, c.type, 1, T, B, q);
        EXPECT_NEAR(q.X, c.x, 1e-12) << "type " << int(c.type);
        EXPECT_NEAR(q.Y, c.y, 1e-12) << "type " << int(c.type);
        EXPECT_EQ(q.PointNumber, 12);
        EXPECT_EQ(q.PointCode, 7);
        EXPECT_EQ(q.SY, 0.0) << "type " << int(c.type);  // never Q's old value
        EXPECT_EQ(q.SX, c.fieldsOfP ? 0.5 : 0.0) << "type " << int(c.type);
        EXPECT_EQ(q.PointOff, c.fieldsOfP ? 1 : 0) << "type " << int(c.type);
    }
    // In place.
    TransformPoint2D(p, 6, 1, T, B, p);
    EXPECT_DOUBLE_EQ(p.X, 8);
}

TEST(Transform2D, SmallNumerics)
{
    // 10 + (2.5 - 2)·(20 - 10)/(4 - 2) = 12.5; outside [2, 4] the same line extrapolates to 10 +
    // 4·5 = 30.
    EXPECT_DOUBLE_EQ(LinearInterpolation(2.5, 2, 10, 4, 20), 12.5);
    EXPECT_DOUBLE_EQ(LinearInterpolation(6, 2, 10, 4, 20), 30);  // beyond the ends

    const std::array<double, 4> a{2, -1, 0.5, 3};
    // Coefficients are in rising powers: 2 - 2 + 0.5·4 + 3·8 = 26. Degree 1 stops at 2 - 2 = 0,
    // and degree 7 at x = 1 sums only the four given, 2 - 1 + 0.5 + 3 = 4.5.
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(3, a, 2), 2 - 2 + 2 + 24);
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(1, a, 2), 0);
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(3, a, 0), 2);
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(7, a, 1), 4.5);

    // t² - 3t + 2 = 0 has the roots 1 and 2; the tie at 1.5 goes to sqrt(q) - p = 2.
    const std::array<double, 3> c{2, -3, 1};
    // c holds c0, c1 and c2 of c0 + c1 t + c2 t², and the root nearest the start is chosen, so a
    // start of -7 gives 1.
    for (const auto& [start, root] : {std::pair{1.8, 2.0}, {1.2, 1.0}, {1.5, 2.0}, {-7.0, 1.0}}) {
        double t = start;
        ASSERT_TRUE(SolveQuadraticNearest(c, t));
        EXPECT_DOUBLE_EQ(t, root) << "start " << start;
    }
    double t = 0.3;
    EXPECT_FALSE(SolveQuadraticNearest({1, 2, 0}, t));  // not quadratic
    EXPECT_FALSE(SolveQuadraticNearest({5, 0, 1}, t));  // no real root
    // On each failure t keeps its start value 0.3.
    EXPECT_EQ(t, 0.3);
}
