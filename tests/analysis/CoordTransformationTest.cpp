// The coordinate transformation's headless part: check lists paired by number, the eleven methods
// on synthetic point sets, the sigma 0 warning, reading edited results and applying into an object.

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Bodies.h"
#include "CoordTransformation.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "Units.h"

namespace {

struct Fixture {
    Fixture()
    {
        // Each test starts from a fresh global state; the report folder is then pointed into the
        // temporary folder, with a trailing slash so a report file name can be appended to it
        // directly.
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
    }
    // Resetting again on destruction keeps one test's global changes, such as the MaxError set in
    // the sigma test, from reaching the next test, as far as ResetProgramState covers them.
    ~Fixture() { ResetProgramState(); }
    // Members are destroyed after the destructor body runs, so the reset above happens while the
    // temporary folder still exists.
    TempFolder folder;
};

std::unique_ptr<TBodyRecord> MakeBody(const QString& name, const std::vector<ObjectPointRecord>& points)
{
    // The body is heap-allocated, so the back-pointer given to the point list stays valid when the
    // unique_ptr is moved out to the caller.
    auto body = std::make_unique<TBodyRecord>();
    body->Body = name;
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    // Points are added in vector order, and the tests rely on list rows following it: the recovery
    // test unchecks every row from c.pairs on to keep only the first pairs.
    for (const ObjectPointRecord& p : points)
        AddPointXYZ(*body->Points, p);
    return body;
}

ObjectPointRecord Pt(int number, double x, double y, double z, int code = 0)
{
    ObjectPointRecord p;
    // PointCode defaults to 0; the coded-system test gives codes 8, 9 and 10 to mark the three
    // defining points.
    SetObjectPoint(number, p, x, y, z);
    p.PointCode = code;
    return p;
}

// A known similarity: scale, angles (order 0) and shift.
ExteriorOrientation KnownSimilarity(double m)
{
    ExteriorOrientation t;
    t.MeanScale = m;
    t.Omega = 0.1;
    t.Phi = -0.2;
    t.Kappa = 0.3;
    // The matrix is built from the same three angles with order 0, so matrix and angles agree; the
    // read-back test relies on this when it rebuilds the matrix from edited angles with the same
    // order.
    RotationMatrix(t.RotationMatrix, 0, t.Omega, t.Phi, t.Kappa);
    // Point 1 of SourceCube sits at the origin, so its image is this shift scaled by nothing; the
    // apply test expects X = 1000 for it, and the sigma test expects X0 near 1000.
    t.X0 = 1000.0;
    t.Y0 = -500.0;
    t.Z0 = 250.0;
    return t;
}

// Six numbered points with differing Z, so the 3D methods get a non-planar set; the plane tests
// use only X and Y of the same points.
const std::vector<ObjectPointRecord> SourceCube = {Pt(1, 0, 0, 0),     Pt(2, 100, 0, 10),   Pt(3, 0, 120, -5),
                                                    Pt(4, 90, 110, 40), Pt(5, 50, 40, 80), Pt(6, -30, 60, 20)};

std::vector<ObjectPointRecord> Transformed(const std::vector<ObjectPointRecord>& points, const ExteriorOrientation& t)
{
    std::vector<ObjectPointRecord> out;
    for (const ObjectPointRecord& p : points) {
        ObjectPointRecord q;
        // Pairing by number later depends on each transformed point keeping the number of its
        // source point.
        TransformPoint3D(t, p, q);
        out.push_back(q);
    }
    return out;
}

}  // namespace

TEST(CoordTransformationLists, PairsByNumberAndTransfersChecks)
{
    Fixture fixture;
    auto source = MakeBody("S", {Pt(1, 0, 0, 0), Pt(2, 1, 0, 0), Pt(3, 2, 0, 0), Pt(4, 3, 0, 0), Pt(5, 4, 0, 0)});
    // Row 4 holds point 5; switching it off leaves 4 of the 5 source rows checked after Fill,
    // while all 5 target rows start checked.
    source->Points->Points[4].PointOff = 1;  // inactive: unchecked at fill
    auto target = MakeBody("T", {Pt(7, 9, 9, 9), Pt(4, 30, 0, 0), Pt(3, 20, 0, 0), Pt(2, 10, 0, 0), Pt(5, 40, 0, 0)});
    TTransformationPointList s, t;
    s.Fill(source.get());
    t.Fill(target.get());
    EXPECT_EQ(s.CheckedCount(), 4);
    EXPECT_EQ(t.CheckedCount(), 5);

    // Target rows follow the source's checks by number, whatever their order; 7 has no partner.
    EXPECT_EQ(TransferChecks(s, t), 3);
    EXPECT_FALSE(t.IsChecked(0));
    EXPECT_TRUE(t.IsNumberChecked(4));
    EXPECT_FALSE(t.IsNumberChecked(5));

    XYZcoordinates from, to;
    // The three pairs are numbers 2, 3 and 4, and each target X is ten times its source X: 1→10,
    // 2→20, 3→30.
    ASSERT_EQ(CollectPointPairs3D(s, t, from, to), 3);
    for (size_t i = 0; i < from.size(); ++i) {
        EXPECT_EQ(from[i].PointNumber, to[i].PointNumber);
        EXPECT_DOUBLE_EQ(to[i].X, 10.0 * from[i].X);
    }
    // Unchecking a target row removes its pair though the source row stays checked; in 2D too, and a
    // source point without a partner never enters as a zero point.
    t.SetChecked(t.RowOfNumber(3), false);
    EXPECT_EQ(CollectPointPairs3D(s, t, from, to), 2);
    XYcoordinates from2, to2;
    ASSERT_EQ(CollectPointPairs2D(s, t, from2, to2), 2);
    for (size_t i = 0; i < from2.size(); ++i)
        EXPECT_NE(to2[i].X, 0.0);

    // SetAll(0) clears every row; CheckNumbers then checks only numbers present in the list, so 99
    // is skipped and the count is 2.
    s.SetAll(2);
    EXPECT_EQ(s.CheckedCount(), 1);
    s.SetAll(0);
    EXPECT_EQ(s.CheckNumbers({2, 4, 99}), 2);
    // Transfer then checks target rows 2 and 4, overriding the earlier unchecking of 3.
    EXPECT_EQ(TransferChecks(s, t), 2);
    // A null body empties the list, and a number that is absent gives row -1.
    s.Fill(nullptr);
    EXPECT_EQ(s.RowCount(), 0);
    EXPECT_EQ(s.RowOfNumber(1), -1);
}

TEST(CoordTransformationMethods, RecoverKnownTransformationsAndWriteTheirReports)
{
    struct Case {
        int method;
        double scale;  // of the synthetic data
        int pairs;     // checked pairs
        int status;
        bool checkScale;
        const char* report;
    };
    // Each method is given a working pair count and a count it rejects with 2003. The
    // six-parameter and 6Dof cases get unit-scale data, and only the 6Dof case skips the scale
    // check. A report file is checked only where a name is given.
    const Case cases[] = {
        {tmHelmert7, 1.5, 4, 0, true, "3Dtrans.txt"},   {tmHelmert6, 1.0, 6, 0, true, "3Dtrans.txt"},
        {tmEigen, 1.5, 5, 0, true, "3Dtrans.txt"},      {tm6Dof, 1.0, 3, 0, false, nullptr},
        {tmHelmert7, 1.5, 2, 2003, false, nullptr},     {tmHelmert6, 1.0, 2, 2003, false, nullptr},
        {tmEigen, 1.5, 2, 2003, false, nullptr},        {tm6Dof, 1.0, 4, 2003, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " pairs " << c.pairs);
        Fixture fixture;
        const ExteriorOrientation truth = KnownSimilarity(c.scale);
        auto source = MakeBody("S", SourceCube);
        auto target = MakeBody("T", Transformed(SourceCube, truth));
        TTransformationPointList s, t;
        s.Fill(source.get());
        t.Fill(target.get());
        for (int row = c.pairs; row < s.RowCount(); ++row)
            s.SetChecked(row, false);
        TTransformationState state;
        state.Method = c.method;
        // Sigma0 is preset to 7 so a failing case can show the state was left untouched.
        state.Sigma0 = 7.0;
        const int status = ComputeTransformation(state, s, t);
        EXPECT_EQ(status, c.status);
        // Status 2003 is silent for every method tried; the sigma test shows a silent status gives
        // an empty message.
        EXPECT_TRUE(IsSilentStatus(c.method, 2003));
        if (c.status != 0) {
            // Truth has X0 = 1000, so a default 0 shows no parameters were written on failure.
            EXPECT_DOUBLE_EQ(state.TransformParameters.X0, 0.0);  // nothing written
            EXPECT_DOUBLE_EQ(state.Sigma0, 7.0);
            continue;
        }
        const ExteriorOrientation& r = state.TransformParameters;
        EXPECT_NEAR(r.X0, truth.X0, 1e-6);
        EXPECT_NEAR(r.Y0, truth.Y0, 1e-6);
        EXPECT_NEAR(r.Z0, truth.Z0, 1e-6);
        EXPECT_NEAR(r.Omega, truth.Omega, 1e-9);
        EXPECT_NEAR(r.Phi, truth.Phi, 1e-9);
        EXPECT_NEAR(r.Kappa, truth.Kappa, 1e-9);
        if (c.checkScale)
            EXPECT_NEAR(r.MeanScale, c.scale, 1e-9);
        // The target points are exact images of the source points, so the residual sigma is close
        // to zero.
        EXPECT_NEAR(state.Sigma0, 0.0, 1e-6);
        if (c.report) {
            EXPECT_EQ(state.ReportName, fixture.folder.file(QLatin1String(c.report)));
            EXPECT_TRUE(QFile::exists(state.ReportName));
        }
    }
}

// The Helmert truth 0.8, −0.6, 0.6, 0.8 is a pure rotation, since 0.8² + 0.6² = 1. Target Z is set
// to 99, yet the applied points come out with Z = 0. Bilinear is rejected with 2016, which is not
// silent, so a message is produced.
TEST(CoordTransformationMethods, PlaneMethodsByTypeAndBilinearUnavailable)
{
    // x' = 5 + 2X - 0.5Y, y' = -3 + 0.25X + 1.5Y: affine; the Helmert case uses a similarity.
    struct Case {
        int method;
        std::array<double, 6> truth;  // a0 a1 a2 b0 b1 b2
        int status;
    };
    const Case cases[] = {
        {tmAffine2D, {5, 2, -0.5, -3, 0.25, 1.5}, 0},
        {tmHelmert2D, {5, 0.8, -0.6, -3, 0.6, 0.8}, 0},
        {tmProjective2D, {5, 2, -0.5, -3, 0.25, 1.5}, 0},
        {tmPolynomial2D, {5, 2, -0.5, -3, 0.25, 1.5}, 0},
        {tmBilinear2D, {5, 2, -0.5, -3, 0.25, 1.5}, 2016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Fixture fixture;
        const auto& a = c.truth;
        std::vector<ObjectPointRecord> targetPoints;
        for (const ObjectPointRecord& p : SourceCube)
            targetPoints.push_back(Pt(p.PointNumber, a[0] + a[1] * p.X + a[2] * p.Y, a[3] + a[4] * p.X + a[5] * p.Y, 99));
        auto source = MakeBody("S", SourceCube);
        auto target = MakeBody("T", targetPoints);
        TTransformationPointList s, t;
        s.Fill(source.get());
        t.Fill(target.get());
        TTransformationState state;
        state.Method = c.method;
        EXPECT_EQ(ComputeTransformation(state, s, t), c.status);
        if (c.status != 0) {
            EXPECT_EQ(TransformationStatusMessage(c.status, IsSilentStatus(c.method, c.status)),
                      QStringLiteral("Calculation error\r2016"));
            continue;
        }
        // Plane methods write transformation.txt into the report folder, where the 3D methods
        // write 3Dtrans.txt.
        EXPECT_EQ(state.ReportName, fixture.folder.file(QStringLiteral("transformation.txt")));
        EXPECT_TRUE(QFile::exists(state.ReportName));
        // Every source point lands on its target in X, Y with Z = 0.
        TBodyRecord destination;
        // With the target list given, each added point's SX holds target minus transformed, which
        // is zero for exact data. The destination starts empty, so all 6 source points are added.
        const TApplyCounts counts = ApplyTransformation(state.TransformParameters, c.method, FunctionSettings.PolynomialOrder,
                                                        s, &t, destination, false);
        EXPECT_EQ(counts.Added, 6);
        for (const ObjectPointRecord& p : destination.Points->Points) {
            ObjectPointRecord q;
            ASSERT_GE(FindPointXYZ(*target->Points, p.PointNumber, q), 0);
            EXPECT_NEAR(p.X, q.X, 1e-6);
            EXPECT_NEAR(p.Y, q.Y, 1e-6);
            EXPECT_DOUBLE_EQ(p.Z, 0.0);
            EXPECT_NEAR(p.SX, 0.0, 1e-6);  // target minus transformed
        }
        if (c.method != tmPolynomial2D) {
            // For the non-polynomial methods the eighth field is shown, labelled c2, and value 1
            // is a1 formatted by FloatToText(0, 8, …).
            const TTransformationTexts texts = ResultTexts2D(state.TransformParameters, state.Sigma0);
            EXPECT_EQ(texts.Labels[7], QStringLiteral("c2"));
            EXPECT_TRUE(texts.ShowEighth);
            EXPECT_EQ(texts.Values[1], FloatToText(0, 8, a[1]));
        }
    }
}

TEST(CoordTransformationMethods, CodedPointSystems)
{
    struct Case {
        const char* name;
        int method;
        std::vector<ObjectPointRecord> points;
        int status;
    };
    // Codes 8, 9 and 10 mark P1, P2 and P3. In the tilted set P2 − P1 = (3, 4, 0), so d12 = 5 and
    // P2 must land at (5, 0, 0).
    const std::vector<ObjectPointRecord> unit = {Pt(1, 0, 0, 0, 8), Pt(2, 1, 0, 0, 9), Pt(3, 0, 1, 0, 10)};
    const std::vector<ObjectPointRecord> tilted = {Pt(1, 10, 20, 30, 8), Pt(2, 13, 24, 30, 9), Pt(3, 7, 24, 35, 10)};
    // Status 2010 is returned for collinear or coincident defining points, for a missing role, and
    // for a point carrying a code outside the three roles.
    const Case cases[] = {
        {"uvw unit", tmUvw, unit, 0},
        {"uvw tilted", tmUvw, tilted, 0},
        {"3-2-1 tilted", tm321, tilted, 0},
        {"uvw collinear", tmUvw, {Pt(1, 0, 0, 0, 8), Pt(2, 1, 1, 1, 9), Pt(3, 3, 3, 3, 10)}, 2010},
        {"uvw coincident", tmUvw, {Pt(1, 5, 5, 5, 8), Pt(2, 5, 5, 5, 9), Pt(3, 0, 1, 0, 10)}, 2010},
        {"3-2-1 collinear", tm321, {Pt(1, 0, 0, 0, 8), Pt(2, 1, 1, 1, 9), Pt(3, 3, 3, 3, 10)}, 2010},
        {"role missing", tmUvw, {Pt(1, 0, 0, 0, 8), Pt(2, 1, 0, 0, 9)}, 2010},
        {"other code", tm321, {Pt(1, 0, 0, 0, 8), Pt(2, 1, 0, 0, 9), Pt(3, 0, 1, 0, 10), Pt(4, 1, 1, 1, 3)}, 2010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        auto source = MakeBody("S", c.points);
        TTransformationPointList s, t;
        s.Fill(source.get());
        TTransformationState state;
        state.Method = c.method;
        state.Sigma0 = 3.0;
        const int status = ComputeTransformation(state, s, t);
        EXPECT_EQ(status, c.status);
        if (status != 0) {
            EXPECT_EQ(TransformationStatusMessage(status, IsSilentStatus(c.method, status)),
                      QStringLiteral("Calculation error\r2010"));
            continue;
        }
        if (c.method == tmUvw)
            EXPECT_DOUBLE_EQ(state.Sigma0, 0.0);
        // P1 goes to the origin, P2 onto the X axis, P3 into the X, Y plane, distances kept.
        TBodyRecord destination;
        // No target list is given and overwrite is on; the destination is empty, so its three
        // points follow the source order with their codes.
        ApplyTransformation(state.TransformParameters, c.method, 1, s, nullptr, destination, true);
        const auto& out = destination.Points->Points;
        ASSERT_EQ(out.size(), 3u);
        const double d12 = std::hypot(c.points[1].X - c.points[0].X, c.points[1].Y - c.points[0].Y,
                                      c.points[1].Z - c.points[0].Z);
        EXPECT_EQ(out[0].PointCode, 8);
        EXPECT_EQ(out[2].PointCode, 10);
        EXPECT_NEAR(out[0].X, 0.0, 1e-9);
        EXPECT_NEAR(out[0].Y, 0.0, 1e-9);
        EXPECT_NEAR(out[0].Z, 0.0, 1e-9);
        EXPECT_NEAR(out[1].X, d12, 1e-9);
        EXPECT_NEAR(out[1].Y, 0.0, 1e-9);
        EXPECT_NEAR(out[1].Z, 0.0, 1e-9);
        EXPECT_GT(out[2].Y, 0.0);
        EXPECT_NEAR(out[2].Z, 0.0, 1e-9);
        // The unit points already lie on the axes, so the recovered rotation is the identity and
        // the shift is zero.
        if (std::string(c.name) == "uvw unit") {
            const ExteriorOrientation& r = state.TransformParameters;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    EXPECT_DOUBLE_EQ(r.RotationMatrix(i, j), i == j ? 1.0 : 0.0);
            EXPECT_DOUBLE_EQ(r.X0, 0.0);
            EXPECT_DOUBLE_EQ(r.Y0, 0.0);
            EXPECT_DOUBLE_EQ(r.Z0, 0.0);
        }
    }
}

TEST(CoordTransformationMethods, SigmaAboveTheMaximumIsAWarningOnlyWhenAMaximumIsSet)
{
    Fixture fixture;
    auto source = MakeBody("S", SourceCube);
    // Offsets of 0.8 in X and −0.6 in Z break the exact fit, so sigma ends above 0.01.
    std::vector<ObjectPointRecord> noisy = Transformed(SourceCube, KnownSimilarity(1.0));
    noisy[2].X += 0.8;
    noisy[4].Z -= 0.6;
    auto target = MakeBody("T", noisy);
    TTransformationPointList s, t;
    s.Fill(source.get());
    t.Fill(target.get());
    struct Case {
        double maxError;
        int status;
    };
    // A MaxError of 0 disables the check, and 100 is not exceeded. With 0.01 the negative status
    // −3005 is a warning, and the parameters are still written. Method is left at the state's
    // default.
    for (const Case c : {Case{0.0, 0}, Case{0.01, -3005}, Case{100.0, 0}}) {
        FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxError = c.maxError;
        TTransformationState state;
        EXPECT_EQ(ComputeTransformation(state, s, t), c.status) << c.maxError;
        EXPECT_GT(state.Sigma0, 0.01);
        EXPECT_NEAR(state.TransformParameters.X0, 1000.0, 1.0);  // the result stays usable
    }
    EXPECT_EQ(TransformationStatusMessage(-3005, false), QStringLiteral("Calculation terminated with warning\r-3005"));
    EXPECT_TRUE(TransformationStatusMessage(2003, true).isEmpty());
}

TEST(CoordTransformationResults, EditsReadBackExactlyAndEditedAnglesRebuildTheMatrix)
{
    Fixture fixture;
    LayoutParameters layout = LayoutSettings;
    // Lengths are shown in m with 3 decimals and angles with 4. The scale is shown with 10
    // decimals, so 1.0000123456789 rounds to 1.0000123457.
    layout.MetricUnitsObject = 2;  // m
    layout.DecimalsObject = 3;
    layout.AngleUnits = 1;
    layout.DecimalsAngle = 4;
    ExteriorOrientation working = KnownSimilarity(1.0000123456789);
    const TTransformationTexts shown = ResultTexts3D(working, 0.5, layout);
    EXPECT_EQ(shown.Labels[0], QStringLiteral("X0"));
    EXPECT_FALSE(shown.ShowEighth);
    EXPECT_TRUE(shown.Values[0].endsWith(QStringLiteral(" m")));
    EXPECT_EQ(shown.Values[6], QStringLiteral("1.0000123457"));
    EXPECT_TRUE(shown.Sigma.startsWith(QStringLiteral("Sigma = ")));

    // Unchanged texts give the working values bit for bit.
    ExteriorOrientation applied;
    // −1 means every field was read. Passing the shown texts as the previous texts lets unchanged
    // fields keep the exact working values rather than their rounded text.
    EXPECT_EQ(ReadParameters3D(shown.Values, shown.Values, working, layout, applied), -1);
    EXPECT_EQ(applied.X0, working.X0);
    EXPECT_EQ(applied.MeanScale, working.MeanScale);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(applied.RotationMatrix.e[k], working.RotationMatrix.e[k]);

    // An edited kappa and X0: the matrix follows the angles, the length is read in the object unit.
    std::array<QString, 8> edited = shown.Values;
    // 2.5 m is read back as 2500 internal units, per the expectation below.
    edited[0] = QStringLiteral("2.5");
    edited[5] = FormatValueUnit(0.0, AngleFamily, layout.AngleUnits, 0, 4, true);
    EXPECT_EQ(ReadParameters3D(edited, shown.Values, working, layout, applied), -1);
    EXPECT_DOUBLE_EQ(applied.X0, 2500.0);
    EXPECT_DOUBLE_EQ(applied.Kappa, 0.0);
    Matrix3x3 expected;
    // With kappa edited to 0, the matrix is rebuilt from the kept omega and phi with the same
    // order 0.
    RotationMatrix(expected, 0, working.Omega, working.Phi, 0.0);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(applied.RotationMatrix.e[k], expected.e[k], 1e-12);

    edited[2] = QStringLiteral("abc");
    // An unreadable field returns its index, here 2.
    EXPECT_EQ(ReadParameters3D(edited, shown.Values, working, layout, applied), 2);

    const TTransformationTexts plane = ResultTexts2D(working, 0.25);
    std::array<QString, 8> values2 = plane.Values;
    // A comma decimal is accepted: "7,5" reads as 7.5, while the untouched field 1 keeps the
    // working value exactly.
    values2[3] = QStringLiteral("7,5");
    EXPECT_EQ(ReadParameters2D(values2, plane.Values, working, applied), -1);
    EXPECT_DOUBLE_EQ(applied.ProjectivePar[3], 7.5);
    EXPECT_EQ(applied.ProjectivePar[1], working.ProjectivePar[1]);
    values2[7] = QStringLiteral("x");
    EXPECT_EQ(ReadParameters2D(values2, plane.Values, working, applied), 7);

    // With no texts shown every edit is read as it stands: an emptied one keeps nothing.
    const std::array<QString, 8> none{};
    std::array<QString, 8> cleared = plane.Values;
    cleared[1].clear();
    // With no previous texts, the cleared field 1 cannot fall back to a working value and fails
    // with its index, in both readers.
    EXPECT_EQ(ReadParameters2D(cleared, none, working, applied), 1);
    EXPECT_EQ(ReadParameters3D(cleared, none, working, layout, applied), 1);
}

TEST(CoordTransformationApply, OverwriteChoiceDeviationsAndDestinations)
{
    Fixture fixture;
    const ExteriorOrientation truth = KnownSimilarity(2.0);
    auto source = MakeBody("S", SourceCube);
    std::vector<ObjectPointRecord> reference = Transformed(SourceCube, truth);
    // Point 1 maps to (1000, −500, 250). Its reference is 0.5 further in X, so after replacement
    // SX is 0.5. Point 6 has no reference, so its deviations are zero.
    reference[0].X += 0.5;  // point 1 of the reference sits 0.5 off
    reference.pop_back();    // point 6 has no reference
    auto target = MakeBody("T", reference);
    TTransformationPointList s, t;
    s.Fill(source.get());
    t.Fill(target.get());

    for (int method : {tmHelmert7, tmEigen, tmUvw, tmAffine2D, tmBilinear2D}) {
        SCOPED_TRACE(method);
        // The destination holds points 1 and 2 with marker coordinates.
        auto destination = MakeBody("D", {Pt(1, -1, -1, -1), Pt(2, -2, -2, -2)});
        ExteriorOrientation applied = truth;
        // For the affine case these parameters send point 1 at (0, 0) to (1, 2), as checked below.
        SetTransform2D(applied.ProjectivePar, 1, 1, 0, 2, 0, 1, 0, 0);
        // Without overwrite, points 1 and 2 keep their marker coordinates (Kept 2), and points 3
        // to 6 are added (Added 4). Bilinear adds nothing and leaves the 2 existing points.
        const TApplyCounts kept = ApplyTransformation(applied, method, 1, s, &t, *destination, false);
        if (method == tmBilinear2D) {
            EXPECT_EQ(kept.Added, 0);
            EXPECT_EQ(destination->Points->Count, 2);
            continue;
        }
        EXPECT_EQ(kept.Added, 4);
        EXPECT_EQ(kept.Kept, 2);
        ObjectPointRecord p;
        FindPointXYZ(*destination->Points, 1, p);
        EXPECT_DOUBLE_EQ(p.X, -1.0);
        FindPointXYZ(*destination->Points, 6, p);
        EXPECT_DOUBLE_EQ(p.SX, 0.0);  // no reference point: zero deviations
        EXPECT_DOUBLE_EQ(p.SY, 0.0);

        // With overwrite, all 6 points are replaced and none are added, so the count stays 6.
        const TApplyCounts replaced = ApplyTransformation(applied, method, 1, s, &t, *destination, true);
        EXPECT_EQ(replaced.Replaced, 6);
        EXPECT_EQ(destination->Points->Count, 6);
        FindPointXYZ(*destination->Points, 1, p);
        if (method == tmHelmert7 || method == tmEigen) {
            EXPECT_NEAR(p.X, truth.X0, 1e-9);
            EXPECT_NEAR(p.SX, 0.5, 1e-9);  // reference minus transformed
            EXPECT_NEAR(p.SY, 0.0, 1e-9);
        }
        if (method == tmAffine2D) {
            EXPECT_DOUBLE_EQ(p.X, 1.0);
            EXPECT_DOUBLE_EQ(p.Y, 2.0);
            EXPECT_DOUBLE_EQ(p.Z, 0.0);
            EXPECT_DOUBLE_EQ(p.SZ, 0.0);
        }
        FindPointXYZ(*destination->Points, 3, p);
        EXPECT_GT(p.TimeStamp, 40000.0);
    }

    TBodyStructure objects;
    bool created = false;
    // A blank name resolves to no body.
    EXPECT_EQ(ResolveDestination(objects, QStringLiteral(" "), created), nullptr);
    // A new name creates a body; a second lookup differing only in case returns the same body
    // without creating another.
    TBodyRecord* made = ResolveDestination(objects, QStringLiteral("Result"), created);
    ASSERT_TRUE(made);
    EXPECT_TRUE(created);
    EXPECT_EQ(objects.Count(), 1);
    EXPECT_EQ(ResolveDestination(objects, QStringLiteral("result"), created), made);
    EXPECT_FALSE(created);
}

TEST(CoordTransformationLists, NumberIndexDenseSparseAndGrowing)
{
    struct Case {
        const char* name;
        std::vector<int> numbers;
    };
    // Number 3 repeats in the dense case and 42 in the sparse one. Each lookup must return the
    // first row of its number, for example 3 → row 1 and 42 → row 2.
    const Case cases[] = {
        {"dense", {5, 3, 4, 3, 7}},
        {"sparse", {1000000000, -7, 42, 42, 2000000000}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTransformationNumberIndex index;
        index.Build(c.numbers);
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            const auto first = std::find(c.numbers.begin(), c.numbers.end(), c.numbers[i]) - c.numbers.begin();
            EXPECT_EQ(index.Find(c.numbers[i]), int(first));  // the first row of a repeated number
        }
        EXPECT_EQ(index.Find(6), -1);
        // The minimum int is written as −2147483647 − 1 because 2147483648 does not fit in int, so
        // negating that literal would not give an int.
        EXPECT_EQ(index.Find(-2147483647 - 1), -1);
        // Inserts near and far: the far one moves a dense index to the hash; present numbers stay.
        index.Insert(8, 100);
        index.Insert(2100000000, 101);
        index.Insert(-500000000, 102);
        // 300 more numbers spaced 977 apart grow the index; the last one, 10000 + 299·977, must
        // map to row 499.
        for (int n = 0; n < 300; ++n)
            index.Insert(10000 + n * 977, 200 + n);
        EXPECT_EQ(index.Find(8), 100);
        EXPECT_EQ(index.Find(2100000000), 101);
        EXPECT_EQ(index.Find(-500000000), 102);
        EXPECT_EQ(index.Find(10000 + 299 * 977), 499);
        if (!c.numbers.empty()) {
            // Inserting a number already present leaves its first row, 0, in place.
            index.Insert(c.numbers[0], 999);
            EXPECT_EQ(index.Find(c.numbers[0]), 0);
        }
    }
}
