// The 3D transformation dialog (every method) and the object point calculations (every calculation,
// the best-fit plane with and without its outlier weighting) on a copy of the facade example, whose
// control points are exact: each case runs what the dialog runs, with the project's settings, and
// compares the result with what the points were made from.

#include "Bodies.h"
#include "CoordTransformation.h"
#include "CoordTransformationSimulation.h"
#include "FacadeTruth.h"
#include "ObjectCalculation.h"
#include "ObjectPoints.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TextFiles.h"
#include "TruthRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A body of the project made from the control points, point by point.
TBodyRecord* derivedBody(const QString& name, const std::function<void(ObjectPointRecord&)>& change)
{
    const TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    TBodyRecord* body = ProjectObjects.NewBody(name);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (ObjectPointRecord p : control->Points->Points) {
        change(p);
        AddPointXYZ(*body->Points, p);
    }
    return body;
}

// The control points as a survey in its own system gave them: object = t + s R local, the local
// coordinates rounded to 0.001 mm.
void toLocal(double s, ObjectPointRecord& p)
{
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.02, -0.03, 0.6);
    const double d[3] = {p.X - 5000.0, p.Y + 1500.0, p.Z - 200.0};
    const double step = 1e-3 / s;  // 0.001 mm in the local unit
    double l[3];
    for (int i = 1; i <= 3; ++i)
        l[i - 1] = std::round((R(1, i) * d[0] + R(2, i) * d[1] + R(3, i) * d[2]) / s / step) * step;
    p.X = l[0], p.Y = l[1], p.Z = l[2];
}

// A plan of the control points' X, Y: x = 100 + 0.02 (X cos 30 - Y sin 30), y = 200 + 0.02 (X sin 30
// + Y cos 30) (Helmert), the same with a shear (affine), with a vanishing line (projective).
void toPlan(int kind, ObjectPointRecord& p)
{
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    double x = 0.02 * (c * p.X - s * p.Y), y = 0.02 * (s * p.X + c * p.Y);
    if (kind == 1)
        x += 0.004 * p.Y;
    if (kind == 2) {
        const double w = 1.0 + 2e-5 * p.X - 1e-5 * p.Y;
        x /= w, y /= w;
    }
    p.X = 100.0 + x, p.Y = 200.0 + y, p.Z = 0.0;
}

class TransformationTruth : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenFacadeCopy(folder), 0); }
    void TearDown() override { CloseFacadeCopy(); }
    TempFolder folder;
};

// Every method of the 3D transformation dialog: Calculate on the checked pairs, then Apply to all
// source points into a new object, which must hold the control points (or, for the coded-point
// systems, the control points in the system of points 1, 2 and 3: X - 450, Z - 3150, -Y).
TEST_F(TransformationTruth, EveryMethodGivesTheControlPointsBack)
{
    TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(control && control->Points);
    TBodyRecord* localM = derivedBody("Local m", [](ObjectPointRecord& p) { toLocal(1000.0, p); });
    TBodyRecord* localMm = derivedBody("Local mm", [](ObjectPointRecord& p) { toLocal(1.0, p); });
    TBodyRecord* plans[3];
    for (int kind = 0; kind < 3; ++kind)
        plans[kind] = derivedBody(QStringLiteral("Plan %1").arg(kind), [kind](ObjectPointRecord& p) { toPlan(kind, p); });
    TBodyRecord* coded = derivedBody("Coded", [](ObjectPointRecord& p) { p.PointCode = p.PointNumber <= 3 ? 7 + p.PointNumber : 0; });

    const auto onControl = [](const ObjectPointRecord& p) { return p; };
    const auto inCodedSystem = [](const ObjectPointRecord& p) {
        ObjectPointRecord q = p;
        q.X = p.X - 450.0, q.Y = p.Z - 3150.0, q.Z = -p.Y;
        return q;
    };
    struct Case {
        const char* name;
        int method;
        TBodyRecord* source;
        TBodyRecord* target;
        std::vector<int> checked;  // source rows; empty: all
        int status;
        std::function<ObjectPointRecord(const ObjectPointRecord&)> truth;  // of each control point
        bool plane;                // compare X, Y only
        double tolerance;
        bool simulate = false;     // "Activate" of the simulation group, no noise: the means are used
    };
    const std::vector<int> all;
    // clang-format off
    const Case cases[] = {
        {"3D Helmert 7 Par., survey in metres", tmHelmert7, localM, control, all, 0, onControl, false, 0.01},
        {"3D Helmert 7 Par., four pairs",       tmHelmert7, localM, control, {1, 4, 9, 12}, 0, onControl, false, 0.01},
        {"3D Helmert 6 Par., survey in mm",     tmHelmert6, localMm, control, all, 0, onControl, false, 0.01},
        {"3D Eigenvalues, survey in metres",    tmEigen, localM, control, all, 0, onControl, false, 0.01},
        {"3D 6DOF, three pairs",                tm6Dof, localMm, control, {2, 3, 11}, 0, onControl, false, 0.01},
        {"3D 3-2-1 on points 1, 2, 3",          tm321, coded, nullptr, {1, 2, 3}, 0, inCodedSystem, false, 0.001},
        {"3D uvw on points 1, 2, 3",            tmUvw, coded, nullptr, {1, 2, 3}, 0, inCodedSystem, false, 0.001},
        {"2D Affine 6 Par.",                    tmAffine2D, plans[1], control, all, 0, onControl, true, 0.01},
        {"2D Helmert 4 Par.",                   tmHelmert2D, plans[0], control, all, 0, onControl, true, 0.01},
        {"2D Projective 8 Par.",                tmProjective2D, plans[2], control, all, 0, onControl, true, 0.01},
        {"2D Polynomial (order 1 of the project)", tmPolynomial2D, plans[1], control, all, 0, onControl, true, 0.01},
        {"2D Bilinear",                         tmBilinear2D, plans[1], control, all, Status::MethodNotAvailable, onControl, true, 0},
        {"simulation: 3D Helmert 7 Par.",       tmHelmert7, localM, control, all, 0, onControl, false, 0.01, true},
        {"simulation: 3D Helmert 6 Par.",       tmHelmert6, localMm, control, all, 0, onControl, false, 0.01, true},
        {"simulation: 3D Eigenvalues",          tmEigen, localM, control, all, 0, onControl, false, 0.01, true},
        {"simulation: 2D Affine 6 Par.",        tmAffine2D, plans[1], control, all, 0, onControl, true, 0.01, true},
        {"simulation: 2D Helmert 4 Par.",       tmHelmert2D, plans[0], control, all, 0, onControl, true, 0.01, true},
        {"simulation: 2D Projective 8 Par.",    tmProjective2D, plans[2], control, all, 0, onControl, true, 0.01, true},
        {"simulation: 2D Polynomial",           tmPolynomial2D, plans[1], control, all, 0, onControl, true, 0.01, true},
    };
    // clang-format on
    ASSERT_EQ(FunctionSettings.PolynomialOrder, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TTransformationPointList source, target;
        source.Fill(k.source);
        target.Fill(k.target);
        if (!k.checked.empty())
            for (int row = 0; row < source.RowCount(); ++row)
                source.SetChecked(row, std::find(k.checked.begin(), k.checked.end(), source.Point(row).PointNumber)
                                           != k.checked.end());
        TransferChecks(source, target);
        TTransformationState state;
        state.TransformParameters = k.source->Transformation;  // as the dialog loads it
        state.Method = k.method;
        int status = 0;
        if (k.simulate) {
            TSimulationInput input;
            input.Count = 10;
            input.PolynomialOrder = FunctionSettings.PolynomialOrder;
            input.ReportFile = ProtocolFileName(QStringLiteral("SimuTrans.txt"));
            TSimulationOutcome outcome;
            status = SimulateTransformation(state, source, target, input, outcome);
            EXPECT_EQ(outcome.Runs, 10);
            EXPECT_EQ(outcome.Failed, 0);
            for (size_t i = 0; i < outcome.StdDev.size(); ++i)
                ExpectNearTruth(k.name, "standard deviation " + std::to_string(i), 0.0, outcome.StdDev[i], 1e-6);
        } else {
            status = ComputeTransformation(state, source, target);
        }
        EXPECT_EQ(status, k.status);
        if (status != 0)
            continue;
        // Apply with "All": every source row checked, into a new object.
        source.SetAll(1);
        bool created = false;
        TBodyRecord* destination = ResolveDestination(ProjectObjects, QString::fromLatin1(k.name), created);
        ASSERT_TRUE(destination && created);
        ApplyTransformation(state.TransformParameters, k.method, FunctionSettings.PolynomialOrder, source, &target,
                            *destination, false);
        ASSERT_EQ(destination->Points->Points.size(), control->Points->Points.size());
        for (const ObjectPointRecord& p : control->Points->Points) {
            ObjectPointRecord got;
            ASSERT_GE(FindPointXYZ(*destination->Points, p.PointNumber, got), 0);
            const ObjectPointRecord truth = k.truth(p);
            const std::string point = "point " + std::to_string(p.PointNumber);
            ExpectNearTruth(k.name, point + " X", truth.X, got.X, k.tolerance);
            ExpectNearTruth(k.name, point + " Y", truth.Y, got.Y, k.tolerance);
            if (!k.plane)
                ExpectNearTruth(k.name, point + " Z", truth.Z, got.Z, k.tolerance);
        }
        if (k.method == tmHelmert7 || k.method == tmEigen)
            ExpectNearTruth(k.name, "mean scale", 1000.0, state.TransformParameters.MeanScale, 1e-4);
    }
}

// Every object point calculation on the facade's exact targets. Codes are given as the user gives
// them with the point attributes: 8 the point, 9 and 10 the line (foot point); 8-9 and 10-11 the two
// lines (angle).
TEST_F(TransformationTruth, ObjectCalculationsOnTheFacade)
{
    const TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    const TBodyRecord* check = ProjectObjects.Find(QStringLiteral("Check points"));
    ASSERT_TRUE(control && check);
    const auto pick = [&](std::vector<std::pair<int, int>> numbersAndCodes) {
        XYZcoordinates selected;
        for (const auto& [number, code] : numbersAndCodes) {
            ObjectPointRecord p;
            if (FindPointXYZ(*control->Points, number, p) < 0)
                EXPECT_GE(FindPointXYZ(*check->Points, number, p), 0) << number;
            p.PointCode = code;
            selected.push_back(p);
        }
        return selected;
    };
    // The wall's bottom edge 1-2 against the line from ground point 11 to wall corner 4.
    const double d2[3] = {11550.0 - 2500.0, 3000.0, 8650.0};
    const double angle = std::acos(d2[0] / std::hypot(d2[0], d2[1], d2[2]));
    struct Case {
        const char* name;
        int kind;
        std::vector<std::pair<int, int>> points;
        std::uint8_t outlierTest;  // of the best-fit plane's adjustment settings
        int status;
        ObjectPointRecord point;  // the result point (not for the angle)
        std::vector<double> values;  // value, then the further ones (a, b, c, d up to sign)
        double tolerance;
    };
    const auto P = [](double x, double y, double z) {
        ObjectPointRecord p;
        p.X = x, p.Y = y, p.Z = z;
        return p;
    };
    // clang-format off
    const Case cases[] = {
        {"centroid of the wall's corners", ocCentroid, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0, 0, P(6000, 0, 5900), {}, 1e-9},
        {"distance along the wall",         ocDistance, {{1, 0}, {2, 0}}, 0, 0, P(11100, 0, 0), {11100}, 1e-9},
        {"foot of 5 on the balcony edge",   ocFootPoint, {{5, 8}, {7, 9}, {8, 10}}, 0, 0, P(4800, -1100, 3650), {std::hypot(1100.0, 2500.0)}, 1e-9},
        {"angle of two lines",              ocAngle, {{1, 8}, {2, 9}, {11, 10}, {4, 11}}, 0, 0, P(0, 0, 0),
            {angle, std::atan2(3000.0, d2[0]), std::atan2(8650.0, d2[0])}, 1e-12},
        {"best-fit plane: the wall",        ocPlane, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, 0, 0,
            P(5225, 0, 30350.0 / 6), {0, 0, 1, 0, 0}, 1e-6},
        {"best-fit plane: the check points on the wall", ocPlane, {{101, 0}, {102, 0}, {103, 0}, {104, 0}, {105, 0}}, 0, 0,
            P(6930, 0, 4340), {0, 0, 1, 0, 0}, 1e-6},
        {"best-fit plane: the ground",      ocPlane, {{9, 0}, {10, 0}, {11, 0}, {12, 0}}, 0, 0,
            P(6000, -2250, 0), {0, 0, 0, 1, 0}, 1e-6},
        {"best-fit plane: the wall and a balcony target, outliers weighted down", ocPlane,
            {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, 1, 0, P(36550.0 / 7, 0, 34000.0 / 7), {NAN, 0, 1, 0, 0}, 0.01},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FunctionSettings.AdjustmentPar[BestFitPlaneAdjustment].OutlierDetection = k.outlierTest;
        TObjectCalcState state;
        const XYZcoordinates selected = pick(k.points);
        const TObjectCalcResult r = RunObjectCalculation(k.kind, selected, control->Points.get(), state);
        EXPECT_EQ(r.Status, k.status);
        if (k.kind != ocAngle) {
            ExpectNearTruth(k.name, "point X", k.point.X, r.Point.X, k.tolerance);
            ExpectNearTruth(k.name, "point Y", k.point.Y, r.Point.Y, k.tolerance);
            ExpectNearTruth(k.name, "point Z", k.point.Z, r.Point.Z, k.tolerance);
        }
        if (k.kind == ocPlane) {
            // sigma 0, then the plane Y = 0 or Z = 0 whichever way its normal points.
            if (!std::isnan(k.values[0]))  // the RMS of the distances, about the points' centroid
                ExpectNearTruth(k.name, "sigma 0 (RMS of the distances)", k.values[0], r.Value, k.tolerance);
            const double sign = (r.Further[0] + r.Further[1] + r.Further[2]) < 0 ? -1.0 : 1.0;
            ExpectNearTruth(k.name, "normal a", k.values[1], sign * r.Further[0], 1e-6);
            ExpectNearTruth(k.name, "normal b", k.values[2], sign * r.Further[1], 1e-6);
            ExpectNearTruth(k.name, "normal c", k.values[3], sign * r.Further[2], 1e-6);
            ExpectNearTruth(k.name, "plane d", k.values[4], r.D, k.tolerance);
        } else if (!k.values.empty()) {
            if (k.kind == ocAngle)  // line 1-2 has no extent in the plane YZ
                EXPECT_EQ(r.AngleDefined, (std::array<bool, 4>{true, true, true, false}));
            ExpectNearTruth(k.name, "value", k.values[0], r.Value, k.tolerance);
            for (size_t i = 1; i < k.values.size(); ++i)
                ExpectNearTruth(k.name, "further value " + std::to_string(i), k.values[i], r.Further[i - 1],
                                k.tolerance);
        }
    }
}

}  // namespace
