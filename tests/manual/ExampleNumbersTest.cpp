// Every number that the worksheets (data/worksheets) and the manual (docs/manual) quote from the example
// projects is made here again from the examples, through the computations the student's windows run
// (the resection frame's model, the interior orientation session, the point operator of the image
// measurement, the intersection dialog's model, the relative orientation frame's state, the absolute
// orientation, the rectification's fit and area, the Monte Carlo resection with a fixed seed), formatted
// as the window or the protocol shows it, and looked up in the text. A change of the program that moves
// a number, or an edit of a sheet that changes one, fails here with the file, the text expected and the
// key of the number.
//
// The rows are quotes: the text as it stands in the file, with {=key} where a computed number goes (runs
// of blanks and line breaks count as one blank). Protocol excerpts of the manual (fenced blocks) are
// checked line by line against the protocol the computation wrote. Run with TEVO_PRINT_NUMBERS=1 to list
// every computed number.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest/QTest>

#include "AbsoluteOrientation.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "CameraEditRules.h"
#include "CameraRecord.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "InteriorMeasure.h"
#include "IntersectionModel.h"
#include "IntersectionSimulation.h"
#include "MeasureOperators.h"
#include "NameTables.h"
#include "ObjectCalculation.h"
#include "ObjectPoints.h"
#include "OutlierStatistic.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "Random.h"
#include "RectificationModel.h"
#include "RelativeOrientationState.h"
#include "ResectionModel.h"
#include "ResectionSimulation.h"
#include "StereoModelProperties.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TMainForm.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

namespace {

using NumberTable = std::map<QString, QString>;

const QString kSources = QStringLiteral(TEVO_SOURCE_DIR "/");

// ---- Formats as the windows show them ------------------------------------------------------------

// An object length in the display unit with the window's extra decimals ("-0.760000 m" in the
// resection frame: two more than the display's decimals).
QString objectLength(double mm, int extraDecimals = 0, bool unit = true)
{
    return FormatValueUnit(mm, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                           LayoutSettings.DecimalsObject + extraDecimals, unit);
}

QString imageLength(double mm, int extraDecimals = 0)
{
    return FormatValueUnit(mm, LengthFamily, LayoutSettings.MetricUnitsImage, 0,
                           LayoutSettings.DecimalsImage + extraDecimals, true);
}

QString angle(double radians, int extraDecimals = 0)
{
    return FormatValueUnit(radians, AngleFamily, LayoutSettings.AngleUnits, 0, LayoutSettings.DecimalsAngle + extraDecimals,
                           true);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Two significant digits: the figures of a simulation, which vary from run to run.
QString twoDigits(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    const int decimals = std::max(0, 1 - int(std::floor(std::log10(std::fabs(value)))));
    return QString::number(value, 'f', decimals);
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The rest of the first protocol line that starts with the label (blanks before it ignored), trimmed;
// empty when no line does. `after` skips to the first line holding that text first.
QString protocolValue(const QString& protocol, const QString& label, const QString& after = {})
{
    qsizetype from = 0;
    if (!after.isEmpty()) {
        from = protocol.indexOf(after);
        if (from < 0)
            return {};
    }
    for (const QString& line : protocol.mid(from).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(label))
            return trimmed.mid(label.size()).trimmed();
    }
    return {};
}

// ---- The road through an example ----------------------------------------------------------------------

// A copy of the example opened through Project > Open in a main window at 1366 x 768, signed in, the
// protocols going into the copy's folder.
struct ExampleRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString project;
    std::unique_ptr<TMainForm> form;
    bool opened = false;

    explicit ExampleRoad(const QString& name)
    {
        project = CopyExampleProject(folder, name);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        opened = ShowAndOpenThroughMenu(*form, dialogs, project, 0, QSize(1366, 768));
    }
    ~ExampleRoad()
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        if (form)
            form->close();
    }
    TBodyRecord* body(const QString& name) const
    {
        TBodyRecord* found = nullptr;
        ProjectObjects.GetBody(name, found);
        return found;
    }
    QString protocol(const QString& name) const { return readText(ProtocolFileName(name)); }
};

// The resection frame's Calculate and Save (answered Yes) on the image and the control points; the
// numbers the frame shows and the protocol's under the prefix. Returns the status.
int resectAsTheFrame(ExampleRoad& road, TImageRecord* image, TBodyRecord* control, const QString& prefix,
                     NumberTable& n)
{
    TResectionModel model;
    model.Prepare(image, control);
    const int status = model.Compute({});
    const ExteriorOrientation& e = model.Working.Exterior;
    n[prefix + QStringLiteral("X0")] = objectLength(e.X0, 2);
    n[prefix + QStringLiteral("Y0")] = objectLength(e.Y0, 2);
    n[prefix + QStringLiteral("Z0")] = objectLength(e.Z0, 2);
    n[prefix + QStringLiteral("omega")] = angle(e.Omega, 2);
    n[prefix + QStringLiteral("phi")] = angle(e.Phi, 2);
    n[prefix + QStringLiteral("kappa")] = angle(e.Kappa, 2);
    n[prefix + QStringLiteral("sigma0")] = fixed(model.Sigma0, 5);
    n[prefix + QStringLiteral("sX0")] = objectLength(model.Deviations.X, 2);
    n[prefix + QStringLiteral("somega")] = angle(model.Deviations.SX, 2);
    // Lengths rounded as the sheets give them (mm to the millimetre, m to the centimetre).
    n[prefix + QStringLiteral("X0.mm6")] = fixed(e.X0, 6);
    n[prefix + QStringLiteral("X0.mm")] = fixed(e.X0, 0);
    n[prefix + QStringLiteral("Y0.mm")] = fixed(e.Y0, 0);
    n[prefix + QStringLiteral("Z0.mm")] = fixed(e.Z0, 0);
    n[prefix + QStringLiteral("X0.m")] = fixed(e.X0 / 1000.0, 3);
    n[prefix + QStringLiteral("Y0.m")] = fixed(e.Y0 / 1000.0, 3);
    n[prefix + QStringLiteral("Z0.m")] = fixed(e.Z0 / 1000.0, 3);
    n[prefix + QStringLiteral("omega.deg")] = fixed(e.Omega * 180.0 / M_PI, 4);
    n[prefix + QStringLiteral("phi.deg")] = fixed(e.Phi * 180.0 / M_PI, 4);
    n[prefix + QStringLiteral("kappa.deg")] = fixed(e.Kappa * 180.0 / M_PI, 4);
    const QString protocol = road.protocol(QStringLiteral("resection.txt"));
    n[prefix + QStringLiteral("protocol")] = protocol;
    n[prefix + QStringLiteral("iterations")] = protocolValue(protocol, QStringLiteral("Number of iterations:"));
    n[prefix + QStringLiteral("final.sigma0")] =
        protocolValue(protocol, QStringLiteral("Sigma 0:"), QStringLiteral("Number of iterations:"));
    n[prefix + QStringLiteral("sigma0.8")] = fixed(model.Sigma0, 8);
    n[prefix + QStringLiteral("start.X0")] = protocolValue(protocol, QStringLiteral("X0 ="), QStringLiteral("Initial values"));
    n[prefix + QStringLiteral("start.Y0")] = protocolValue(protocol, QStringLiteral("Y0 ="), QStringLiteral("Initial values"));
    n[prefix + QStringLiteral("start.Z0")] = protocolValue(protocol, QStringLiteral("Z0 ="), QStringLiteral("Initial values"));
    n[prefix + QStringLiteral("reduction")] = protocolValue(protocol, QStringLiteral("Reduction to center of gravity:"));
    // The size of the correction of each iteration, in the protocol's words.
    const QRegularExpression correction(QStringLiteral("^Correction:\\s*(\\S+)"),
                                        QRegularExpression::MultilineOption);
    int k = 0;
    for (auto it = correction.globalMatch(protocol); it.hasNext();)
        n[prefix + QStringLiteral("correction%1").arg(++k)] = it.next().captured(1);
    const auto ask = [](const QString&) { return TResectionModel::Answer::Yes; };
    if (status <= 0)
        model.Save({}, ask);
    model.Close();
    return status;
}

// The resection frame's Calculate with the box of the automatic initial values unticked: the
// iteration starts from the values the frame shows, the image's stored orientation. Not saved. The
// protocol's iterations and first initial value under the prefix.
void resectFromTheFrameValues(ExampleRoad& road, TImageRecord* image, TBodyRecord* control, const QString& prefix,
                              NumberTable& n)
{
    TResectionModel model;
    model.Prepare(image, control);
    model.AutomaticInitialValues = false;
    const ExteriorOrientation& e = model.Working.Exterior;
    const TResectionTexts shown{objectLength(e.X0, 2), objectLength(e.Y0, 2), objectLength(e.Z0, 2),
                                angle(e.Omega, 2), angle(e.Phi, 2), angle(e.Kappa, 2)};
    EXPECT_LE(model.Compute(shown), 0);
    const QString protocol = road.protocol(QStringLiteral("resection.txt"));
    n[prefix + QStringLiteral("iterations")] = protocolValue(protocol, QStringLiteral("Number of iterations:"));
    n[prefix + QStringLiteral("start.X0")] = protocolValue(protocol, QStringLiteral("X0 ="), QStringLiteral("Initial values"));
    model.DropResults();
    model.Close();
}

// The dialog's "4 Images" and "24 Points" of the last intersection.
std::pair<QString, QString> LastIntersectionCounts;

// The intersection dialog's Calculate into the target: its message, and the protocol.
IntersectionResult intersectAsTheDialog(const QString& target)
{
    TIntersectionModel model;
    model.Create();
    model.Show();
    LastIntersectionCounts = {model.ImageCountText(), model.PointCountText()};
    const auto ask = [](int) { return TIntersectionModel::Answer::No; };
    return model.Calculate(target, true, true, ask, {});
}

// The dialog's buttons "|<" and then ">" until the point of the number is shown; false when it is not.
bool stepToAsTheDialog(int number)
{
    TIntersectionModel model;
    model.Create();
    model.Show();
    int status = 0;
    double parallax = 0.0;
    if (!model.Navigate(TIntersectionModel::Step::First, status, parallax))
        return false;
    for (size_t step = 0; step < model.IntersectionPointNumbers.size(); ++step) {
        if (model.ShownPoint.PointNumber == number)
            return status == 0;
        model.Navigate(TIntersectionModel::Step::Next, status, parallax);
    }
    return false;
}

// The image measurement's "Image sequence" with the operator: every point of the image measured again
// from its stored position, as the frame's series does.
void remeasureAsTheSeries(TImageRecord& image, std::vector<int>& notMeasured)
{
    ASSERT_TRUE(image.ImagePoints);
    ASSERT_TRUE(LoadImagePicture(image));
    for (ImagePointRecord& point : image.ImagePoints->Points) {
        ImagePointRecord pixel, measured;
        TransformPointAffine(point, pixel, image.Orientation.ImageToPixel);
        if (MeasureImagePoint(image.Picture.get(), AlgorithmSettings, pixel) != 0) {
            notMeasured.push_back(point.PointNumber);
            continue;
        }
        TransformPointAffineInverse(pixel, measured, image.Orientation.ImageToPixel);
        point.X = measured.X;
        point.Y = measured.Y;
    }
}


// The Monte Carlo resection of the image as the dialog runs it (the control points all ticked, 1000
// runs, image noise 0.002 mm; object noise 1 mm when asked), the random generator seeded with 1 instead
// of the clock. Sigma about the nominal orientation ("Nominal - Measured") and about the mean ("Mean
// values") under prefix + "nominal." and "mean.", in the dialog's units to two significant digits.
void simulateAsTheDialog(TImageRecord* image, const TBodyRecord& control, bool create, bool objectNoise,
                         const QString& prefix, NumberTable& n)
{
    TResectionSimulationInput input;
    input.Image = image;
    input.Reference = control.Points.get();
    for (const ObjectPointRecord& p : control.Points->Points)
        input.Numbers.push_back(p.PointNumber);
    input.Method = 1;
    input.CreateImagePoints = create;
    input.MaxSigmaLevel = FunctionSettings.MaxSigmaLevel;
    input.Corrections = LayoutSettings.ImageCorrections;
    input.Count = 1000;
    input.ImageX = SetNoiseValue(true, 0.002);
    input.ImageY = SetNoiseValue(true, 0.002);
    input.ObjectX = input.ObjectY = input.ObjectZ = SetNoiseValue(objectNoise, 1.0);
    const double objectUnit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
    SeedProgramRandom(1);
    std::vector<TResectionRunValues> runs;
    ASSERT_EQ(RunResectionSimulation(input, runs), 0);
    for (bool aboutMean : {false, true}) {
        const TResectionStatistics s = ComputeResectionStatistics(runs, image->Orientation.Exterior, aboutMean);
        const QString p = prefix + (aboutMean ? QStringLiteral("mean.") : QStringLiteral("nominal."));
        const char* names[] = {"X0", "Y0", "Z0", "omega", "phi", "kappa"};
        for (int k = 0; k < 6; ++k) {
            const double sigma = s.Sigma[size_t(k)];
            n[p + QLatin1String(names[k])] = k < 3 ? twoDigits(sigma / objectUnit) : twoDigits(sigma * 180.0 / M_PI);
        }
        n[p + QStringLiteral("meanX0")] = objectLength(s.Mean[0], 4, false);
        n[p + QStringLiteral("spanX0")] = twoDigits(s.Span(0) / objectUnit);
    }
    n[prefix + QStringLiteral("nominalX0")] = objectLength(image->Orientation.Exterior.X0, 4, false);
}

// ---- The demo ---------------------------------------------------------------------------------------

void demoNumbers(NumberTable& n)
{
    ExampleRoad road(QStringLiteral("demo"));
    ASSERT_TRUE(road.opened);
    ASSERT_EQ(ProjectImages.Count(), 4);
    TBodyRecord* control = road.body(QStringLiteral("Control points"));
    TBodyRecord* truth = road.body(QStringLiteral("New points"));
    ASSERT_TRUE(control && control->Points && truth && truth->Points);
    TImageRecord* images[4];
    for (int k = 0; k < 4; ++k) {
        images[k] = GetImageRecord(ProjectImages, k + 1);
        ASSERT_TRUE(images[k] && images[k]->ImagePoints && images[k]->Camera);
    }

    // The camera as its dialog shows it.
    const TCameraRecord& camera = *images[0]->Camera;
    const InteriorOrientation& io = images[0]->Orientation.Interior;
    const int imageUnit = LayoutSettings.MetricUnitsImage;
    n[QStringLiteral("cam.c")] = CameraEditLengthText(io.Ck, 10, imageUnit);
    n[QStringLiteral("cam.xh")] = CameraEditLengthText(io.Xh, 10, imageUnit);
    n[QStringLiteral("cam.yh")] = CameraEditLengthText(io.Yh, 10, imageUnit);
    n[QStringLiteral("cam.pixel")] = CameraEditLengthText(io.Px, 6, imageUnit);
    n[QStringLiteral("cam.columns")] = QString::number(io.Sx);
    n[QStringLiteral("cam.rows")] = QString::number(io.Sy);
    n[QStringLiteral("cam.xmin")] = CameraEditLengthText(io.FormatXmin, 6, imageUnit);
    n[QStringLiteral("cam.xmax")] = CameraEditLengthText(io.FormatXmax, 6, imageUnit);
    n[QStringLiteral("cam.ymin")] = CameraEditLengthText(io.FormatYmin, 6, imageUnit);
    n[QStringLiteral("cam.ymax")] = CameraEditLengthText(io.FormatYmax, 6, imageUnit);
    n[QStringLiteral("cam.c.abs")] = fixed(std::fabs(io.Ck), 0) + QStringLiteral(" mm");
    n[QStringLiteral("cam.c.mm")] = fixed(io.Ck, 0) + QStringLiteral(" mm");
    n[QStringLiteral("cam.marks")] = QString::number(camera.Fiducials.size());

    // Worksheet 1: the status bar at pixel (1, 1) and the interior orientation of image 1, first with
    // the stored marks, then with mark 1002 clicked at pixel (786, 12), near its corner.
    {
        ImagePointRecord pixel, point;
        SetImagePointXY(pixel, 1.0, 1.0);
        TransformPointAffineInverse(pixel, point, images[0]->Orientation.ImageToPixel);
        n[QStringLiteral("io.x1")] = imageLength(point.X);
        n[QStringLiteral("io.y1")] = imageLength(point.Y);
        SetImagePointXY(pixel, 400.0, 300.0);
        TransformPointAffineInverse(pixel, point, images[0]->Orientation.ImageToPixel);
        n[QStringLiteral("io.xcentre")] = imageLength(point.X);
        TInteriorSession session;
        session.Prepare(images[0]);
        EXPECT_EQ(session.Calculate(), 0);
        // The marks as the frame shows them: number, nominal x', y', measured u, v.
        for (int i = 0; i < session.MarkCount(); ++i) {
            const ImagePointRecord nominal = session.Nominal(i), measured = session.Measured(i);
            n[QStringLiteral("io.mark%1").arg(i + 1)] = QStringLiteral("%1 (x' = %2, y' = %3) at u = %4, v = %5")
                                                           .arg(nominal.PointNumber)
                                                           .arg(fixed(nominal.X, 4), fixed(nominal.Y, 4),
                                                                fixed(measured.X, 2) + QStringLiteral(" px"),
                                                                fixed(measured.Y, 2) + QStringLiteral(" px"));
        }
        const QString protocol = road.protocol(InteriorProtocolName(1));
        for (const char* name : {"a0", "a1", "a2", "b0", "b1", "b2"})
            n[QStringLiteral("io.") + QLatin1String(name)] = protocolValue(protocol, QLatin1String(name) + QStringLiteral(" ="));
        session.FiducialIndex = 1;
        ImagePointRecord click;
        SetImagePointXY(click, 786.0, 12.0);
        session.StoreFiducial(click);
        n[QStringLiteral("io.clicked.u")] = fixed(session.Measured(1).X, 2) + QStringLiteral(" px");
        EXPECT_EQ(session.Calculate(), 0);
        n[QStringLiteral("io.recalculated.u")] = fixed(session.Measured(1).X, 2) + QStringLiteral(" px");
        n[QStringLiteral("io.recalculated.v")] = fixed(session.Measured(1).Y, 2) + QStringLiteral(" px");
        n[QStringLiteral("io.recalculated.a0")] = protocolValue(road.protocol(InteriorProtocolName(1)), QStringLiteral("a0 ="));
        session.Restore();
    }

    // Worksheet 2: the stored image point 1 of image 1, as the point table shows it.
    ImagePointRecord stored;
    ASSERT_GE(FindPointXY(*images[0]->ImagePoints, 1, stored), 0);
    n[QStringLiteral("pt1.x")] = imageLength(stored.X);
    n[QStringLiteral("pt1.y")] = imageLength(stored.Y);
    n[QStringLiteral("img1.points")] = QString::number(images[0]->ImagePoints->Points.size());

    // The manual's stereo model of the demo: images 1 and 2 as they come, built from the tree (no initial
    // values of the relative orientation), dependent pairs on all common points, then the absolute orientation on the control points
    // (not applied: the images keep their approximate orientations for what follows).
    {
        int counter = 0;
        TModelRecord* model = NewStereoModel(ProjectModels, counter);
        ASSERT_TRUE(model);
        model->LeftImage = images[0];
        model->RightImage = images[1];
        model->Method = 0;
        FunctionSettings.AdjustmentPar[RelativeAdjustment].PrintLevel = 1;
        TRelOriState state;
        ASSERT_TRUE(state.Prepare(model));
        state.SelectAndTransferAll();
        state.CollectPointPairs(LayoutSettings.ImageCorrections);
        n[QStringLiteral("demorel.status")] = QString::number(state.Calculate(LayoutSettings.ImageCorrections, 1));
        n[QStringLiteral("demorel.protocol")] = road.protocol(QStringLiteral("relative.txt"));
        state.Save();
        state.Release();
        ASSERT_TRUE(model->ModelPoints && model->ModelPoints->Points);
        XYZcoordinates source, target;
        PairPointsByNumber(*model->ModelPoints->Points, *control->Points, source, target);
        ExteriorOrientation t;
        double sigma0 = 0.0;
        n[QStringLiteral("demoabs.status")] = QString::number(
            ComputeAbsoluteOrientation(model, source, target, t, sigma0, ProtocolFileName(QStringLiteral("3Dtrans.txt"))));
        n[QStringLiteral("demoabs.protocol")] = road.protocol(QStringLiteral("3Dtrans.txt"));
        n[QStringLiteral("demoabs.m6")] = fixed(t.MeanScale, 6);
        n[QStringLiteral("demoabs.m2")] = fixed(t.MeanScale, 2);
        // The model base (1, by, bz) of the relative orientation and the real base m times its length.
        const ExteriorOrientation& base = model->RightExterior;
        const double length = std::sqrt(base.X0 * base.X0 + base.Y0 * base.Y0 + base.Z0 * base.Z0);
        n[QStringLiteral("demorel.bx")] = fixed(base.X0, 0);
        n[QStringLiteral("demorel.by")] = fixed(base.Y0, 5);
        n[QStringLiteral("demorel.bz")] = fixed(base.Z0, 5);
        n[QStringLiteral("demorel.by.abs")] = fixed(std::fabs(base.Y0), 5);
        n[QStringLiteral("demorel.bz.abs")] = fixed(std::fabs(base.Z0), 5);
        n[QStringLiteral("demorel.length")] = fixed(length, 4);
        n[QStringLiteral("demoabs.base")] = fixed(t.MeanScale * length, 1) + QStringLiteral(" mm");
    }

    // Worksheet 7, last step: image 2 of the demo as it comes, its stored orientation only approximate,
    // the measured (exact) image points instead of created ones.
    ASSERT_NO_FATAL_FAILURE(simulateAsTheDialog(images[1], *control, false, false, QStringLiteral("sim.approx."), n));

    // Worksheet 3 on the demo's own (exact) image points, each resection saved (step 2); then its
    // question 3: image 4 once more with the box of the automatic initial values unticked, from the
    // values the frame shows, the orientation step 2 saved.
    for (int k = 0; k < 4; ++k)
        n[QStringLiteral("approx%1.X0").arg(k + 1)] = objectLength(images[k]->Orientation.Exterior.X0, 2);
    for (int k = 0; k < 4; ++k)
        ASSERT_LE(resectAsTheFrame(road, images[k], control, QStringLiteral("res%1.").arg(k + 1), n), 0);
    ASSERT_NO_FATAL_FAILURE(resectFromTheFrameValues(road, images[3], control, QStringLiteral("res4.saved."), n));

    // The real base of the demo pair is the distance of the resected projection centres of images 1 and 2.
    {
        const ExteriorOrientation& a = images[0]->Orientation.Exterior;
        const ExteriorOrientation& b = images[1]->Orientation.Exterior;
        EXPECT_EQ(fixed(std::hypot(b.X0 - a.X0, b.Y0 - a.Y0, b.Z0 - a.Z0), 1) + QStringLiteral(" mm"),
                  n[QStringLiteral("demoabs.base")]);
    }

    // The formulas chapter checks the rotation matrix on image 2 after its resection: its angles and the
    // elements of the matrix the resection stored with the image (the one resection.txt prints as "R =").
    {
        const ExteriorOrientation& e = images[1]->Orientation.Exterior;
        const auto degrees = [](double radians) { return fixed(radians * 180.0 / M_PI, 5) + QStringLiteral("°"); };
        n[QStringLiteral("res2.omega.deg5")] = degrees(e.Omega);
        n[QStringLiteral("res2.phi.deg5")] = degrees(e.Phi);
        n[QStringLiteral("res2.kappa.deg5")] = fixed(e.Kappa * 180.0 / M_PI, 5);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                n[QStringLiteral("res2.r%1%2").arg(i).arg(j)] = fixed(e.RotationMatrix(i, j), 5);
        // The camera looks along its -z axis: the third column of R, negated, in object axes.
        n[QStringLiteral("res2.axis")] = QStringLiteral("(%1, %2, %3)").arg(fixed(-e.RotationMatrix(1, 3), 2),
                                                                            fixed(-e.RotationMatrix(2, 3), 2),
                                                                            fixed(-e.RotationMatrix(3, 3), 2));
    }

    // The number in square brackets of image 1's window title after those initial values, with the
    // distance and image radius of control point 2 it comes from, and the image scale numbers of the
    // control points (distance over the image point's distance from the projection centre) beside it.
    {
        const ExteriorOrientation& e = images[0]->Orientation.Exterior;
        n[QStringLiteral("title.scale")] = FormatValueUnit(e.MeanScale, NumberFamily, 0, 0, 1, false);
        const double c = std::fabs(images[0]->Orientation.Interior.Ck);
        double smallest = 1e30, largest = 0, atTwo = 0;
        for (const ObjectPointRecord& p : control->Points->Points) {
            ImagePointRecord q;
            ASSERT_GE(FindPointXY(*images[0]->ImagePoints, p.PointNumber, q), 0);
            const double distance = std::hypot(p.X - e.X0, p.Y - e.Y0, p.Z - e.Z0);
            const double radius = std::hypot(q.X, q.Y);
            const double m = distance / std::hypot(radius, c);
            smallest = std::min(smallest, m);
            largest = std::max(largest, m);
            if (p.PointNumber == 2) {
                atTwo = m;
                n[QStringLiteral("title.distance")] = fixed(distance, 1);
                n[QStringLiteral("title.radius")] = fixed(radius, 3);
            }
        }
        n[QStringLiteral("title.mmin")] = fixed(std::round(smallest / 10) * 10, 0);
        n[QStringLiteral("title.mmax")] = fixed(std::round(largest / 10) * 10, 0);
        n[QStringLiteral("title.m2")] = fixed(std::round(atTwo / 10) * 10, 0);
    }

    // The manual's worked example on image scale: image 2's distance from the centre of the control points.
    {
        double cx = 0, cy = 0, cz = 0;
        for (const ObjectPointRecord& p : control->Points->Points) {
            cx += p.X;
            cy += p.Y;
            cz += p.Z;
        }
        const double count = double(control->Points->Points.size());
        cx /= count;
        cy /= count;
        cz /= count;
        n[QStringLiteral("demo.centre")] = QStringLiteral("(%1, %2, %3 mm)").arg(fixed(cx, 0), fixed(cy, 0), fixed(cz, 0));
        const ExteriorOrientation& e = images[1]->Orientation.Exterior;
        const double distance = std::sqrt((e.X0 - cx) * (e.X0 - cx) + (e.Y0 - cy) * (e.Y0 - cy) + (e.Z0 - cz) * (e.Z0 - cz));
        const double c = std::fabs(io.Ck), scale = std::round(distance / 10.0) * 10.0 / c;
        n[QStringLiteral("demo.distance")] = fixed(distance / 1000.0, 2) + QStringLiteral(" m");
        n[QStringLiteral("demo.distance.mm")] = fixed(std::round(distance / 10.0) * 10.0, 0);
        n[QStringLiteral("demo.scale")] = fixed(std::round(scale / 10.0) * 10.0, 0);
        n[QStringLiteral("demo.gsd")] = fixed(scale * io.Px, 1) + QStringLiteral(" mm");
        n[QStringLiteral("demo.gsd.tenth")] = fixed(scale * io.Px / 10.0, 1) + QStringLiteral(" mm");
        // Worksheet 7: the image noise of its simulation, 0.002 mm, on the object.
        n[QStringLiteral("demo.noise.object")] = fixed(scale * 0.002, 2) + QStringLiteral(" mm");
        n[QStringLiteral("demo.field")] = QStringLiteral("%1 x %2 m").arg(fixed((control->Points->Points[1].X - control->Points->Points[0].X) / 1000.0, 1),
                                                                      fixed((control->Points->Points[2].Y - control->Points->Points[0].Y) / 1000.0, 1));
    }

    // Worksheet 4 and the manual: the intersection of all points into a new object.
    {
        const IntersectionResult result = intersectAsTheDialog(QStringLiteral("Intersected"));
        n[QStringLiteral("int.images")] = LastIntersectionCounts.first;
        n[QStringLiteral("int.points")] = LastIntersectionCounts.second;
        n[QStringLiteral("int.calculated")] = QString::number(result.Calculated);
        n[QStringLiteral("int.stored")] = QString::number(result.Stored);
        TBodyRecord* intersected = road.body(QStringLiteral("Intersected"));
        ASSERT_TRUE(intersected && intersected->Points);
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*intersected->Points, 106, p), 0);
        n[QStringLiteral("int.106.X")] = objectLength(p.X);
        n[QStringLiteral("int.106.Y")] = objectLength(p.Y);
        n[QStringLiteral("int.106.Z")] = objectLength(p.Z);
        // The protocols the manual shows: each point's, as the dialog's buttons leave it.
        for (const int number : {8, 101}) {
            const QString key = QStringLiteral("int.protocol.%1").arg(number);
            n[key] = stepToAsTheDialog(number) ? road.protocol(QStringLiteral("intersection.txt")) : QString();
        }
    }

    // The manual's best-fit plane through control points 1 to 4 (Objects > Calculation), protocol bestfit.txt.
    {
        XYZcoordinates selected(control->Points->Points.begin(), control->Points->Points.begin() + 4);
        TObjectCalcState state;
        n[QStringLiteral("bestfit.status")] =
            QString::number(RunObjectCalculation(ocPlane, selected, control->Points.get(), state).Status);
        n[QStringLiteral("bestfit.protocol")] = road.protocol(QStringLiteral("bestfit.txt"));
    }

    // The manual's plane rectification of image 1 on the new points 101 to 116 (the XY plane), X 0 to 2 m,
    // Y 0 to 1.5 m at 0.002 m, with the dialog's protocol rectification.txt.
    {
        std::set<int> numbers;
        for (const ObjectPointRecord& p : truth->Points->Points)
            numbers.insert(p.PointNumber);
        XYcoordinates imagePairs, planePairs;
        CollectControlPairs(*images[0], numbers, numbers, *truth->Points, 0, LayoutSettings.ImageCorrections, imagePairs,
                            planePairs);
        TTextFile report;
        bool opened = false;
        int openStatus = 0;
        OpenTextFile(report, ProtocolFileName(QStringLiteral("rectification.txt")), tmRewrite, opened, openStatus);
        ASSERT_TRUE(opened);
        TRectificationFit fit;
        std::map<int, TPlaneResidual> residuals;
        n[QStringLiteral("demorect.status")] =
            QString::number(CalculateRectificationFit(0, 0, imagePairs, planePairs, &report, fit, residuals));
        report.Close();
        n[QStringLiteral("demorect.protocol")] = road.protocol(QStringLiteral("rectification.txt"));
        TRectificationArea area;
        ASSERT_TRUE(SetAreaMaximum(area, 0, 2000.0) && SetAreaMaximum(area, 1, 1500.0));
        ASSERT_TRUE(SetAreaMinimum(area, 0, 0.0) && SetAreaMinimum(area, 1, 0.0));
        ASSERT_TRUE(SetAreaResolution(area, 0, 2.0, true));
        n[QStringLiteral("demorect.size")] = QStringLiteral("%1x%2 px").arg(area.Width).arg(area.Height);
        n[QStringLiteral("demorect.size2")] = QStringLiteral("%1 x %2").arg(area.Width).arg(area.Height);
    }

    // The DLT of image 1 on the control points (worksheet 9): the frame with the method switched,
    // on a copy of the orientation that the resection left.
    {
        const ImageParameterSet kept = images[0]->Orientation;
        FunctionSettings.ResectionMethod = ResectionDlt;
        TResectionModel model;
        model.Prepare(images[0], control);
        n[QStringLiteral("dlt.pairs")] = QString::number(model.CollectPointPairs());
        n[QStringLiteral("dlt.status")] = QString::number(model.Compute({}));
        const ExteriorOrientation& e = model.Working.Exterior;
        n[QStringLiteral("dlt.X0")] = objectLength(e.X0, 2);
        n[QStringLiteral("dlt.Y0")] = objectLength(e.Y0, 2);
        n[QStringLiteral("dlt.Z0")] = objectLength(e.Z0, 2);
        n[QStringLiteral("dlt.omega")] = angle(e.Omega, 2);
        n[QStringLiteral("dlt.phi")] = angle(e.Phi, 2);
        n[QStringLiteral("dlt.kappa")] = angle(e.Kappa, 2);
        n[QStringLiteral("dlt.question")] = model.InteriorQuestion();
        n[QStringLiteral("dlt.c")] = fixed(model.Working.Interior.Ck, 6);
        n[QStringLiteral("dlt.xo")] = fixed(model.Working.Interior.Xh, 6);
        n[QStringLiteral("dlt.yo")] = fixed(model.Working.Interior.Yh, 6);
        n[QStringLiteral("dlt.protocol")] = road.protocol(QStringLiteral("resection.txt"));
        // Five pairs are one too few.
        int ticked = 0;
        for (int i = 0; i < model.ImageList.Count(); ++i)
            if (model.ImageList.IsChecked(i) && ++ticked > 5)
                model.ImageList.SetChecked(i, false);
        model.TransferImageToObject();
        n[QStringLiteral("dlt.five")] = QString::number(model.Compute({}));
        model.DropResults();
        model.Close();
        FunctionSettings.ResectionMethod = ResectionSpace;
        images[0]->Orientation = kept;
    }

    // The manual's Monte Carlo intersection of the new points on the resected demo: image noise
    // 0.001 mm, 200 runs, the generator seeded with 1; the protocol as the dialog writes it.
    {
        FunctionParameters settings = FunctionSettings;
        settings.UseImageNoise = 1;
        settings.UseOrientationNoise = 0;
        settings.UseInteriorNoise = 0;
        settings.SigmaXpic = SetNoiseValue(true, 0.001);
        settings.SigmaYpic = SetNoiseValue(true, 0.001);
        TIntersectionSimulationInput input;
        input.Runs = 200;
        for (int k = 0; k < 4; ++k)
            input.Images.push_back(k + 1);
        input.Object = truth;
        input.ReportFile = ProtocolFileName(QString::fromLatin1(IntersectionSimulationReport));
        SeedProgramRandom(1);
        TIntersectionSimulationResult result;
        n[QStringLiteral("mcsi.status")] = QString::number(RunIntersectionSimulation(input, settings, result));
        n[QStringLiteral("mcsi.protocol")] = road.protocol(QString::fromLatin1(IntersectionSimulationReport));
        n[QStringLiteral("mcsi.points")] = protocolValue(n[QStringLiteral("mcsi.protocol")], QStringLiteral("Number of points ="));
        // The standard deviations vary from run to run; the manual gives their range in mm.
        const double low = std::min({result.SX, result.SY, result.SZ}), high = std::max({result.SX, result.SY, result.SZ});
        n[QStringLiteral("mcsi.range")] = fixed(low, 1) + QStringLiteral(" to ") + fixed(high, 1) + QStringLiteral(" mm");
        // As the result shows them (m, four decimals): the spread of sX, sY, sZ and of their maxima.
        const double maxLow = std::min({result.MaxSX, result.MaxSY, result.MaxSZ});
        const double maxHigh = std::max({result.MaxSX, result.MaxSY, result.MaxSZ});
        const auto range = [](double a, double b) {
            return fixed(a / 1000.0, 4) == fixed(b / 1000.0, 4) ? fixed(a / 1000.0, 4)
                                                               : fixed(a / 1000.0, 4) + QStringLiteral(" to ") + fixed(b / 1000.0, 4);
        };
        n[QStringLiteral("mcsi.s.range")] = range(low, high);
        n[QStringLiteral("mcsi.max.range")] = range(maxLow, maxHigh);
        n[QStringLiteral("mcsi.error")] = fixed(result.MaxError / 1000.0, 4);
        n[QStringLiteral("mcsi.rms")] = fixed(std::max({result.RmsX, result.RmsY, result.RmsZ}) / 1000.0, 4);
        // The manual gives 0.0000 to 0.0001 m for the largest difference nominal - mean.
        EXPECT_LT(std::max({std::fabs(result.MaxDX), std::fabs(result.MaxDY), std::fabs(result.MaxDZ)}), 0.15);
    }

    // The manual's Monte Carlo resection of image 2 after its resection: image noise 0.001 mm, 2000
    // runs, "Nominal - Measured", seeded with 1; Sigma as the dialog shows it, rounded as the manual says it.
    {
        TResectionSimulationInput input;
        input.Image = images[1];
        input.Reference = control->Points.get();
        for (const ObjectPointRecord& p : control->Points->Points)
            input.Numbers.push_back(p.PointNumber);
        input.Corrections = LayoutSettings.ImageCorrections;
        input.Count = 2000;
        input.ImageX = SetNoiseValue(true, 0.001);
        input.ImageY = SetNoiseValue(true, 0.001);
        SeedProgramRandom(1);
        std::vector<TResectionRunValues> runs;
        ASSERT_EQ(RunResectionSimulation(input, runs), 0);
        const TResectionStatistics s = ComputeResectionStatistics(runs, images[1]->Orientation.Exterior, false);
        n[QStringLiteral("mcsr.XY")] = fixed(std::min(s.Sigma[0], s.Sigma[1]) / 1000.0, 4) + QStringLiteral(" to ") +
                                       fixed(std::max(s.Sigma[0], s.Sigma[1]) / 1000.0, 4) + QStringLiteral(" m");
        n[QStringLiteral("mcsr.Z")] = fixed(s.Sigma[2] / 1000.0, 4) + QStringLiteral(" m");
        const double angleLow = std::min({s.Sigma[3], s.Sigma[4], s.Sigma[5]}) * 180.0 / M_PI;
        const double angleHigh = std::max({s.Sigma[3], s.Sigma[4], s.Sigma[5]}) * 180.0 / M_PI;
        n[QStringLiteral("mcsr.angles")] = fixed(angleLow, 2) + QStringLiteral("\u00b0 to ") + fixed(angleHigh, 2) + QStringLiteral("\u00b0");
    }

    // Worksheet 7: Monte Carlo resection of image 2 after the resection, image noise alone and then
    // with object noise; without noise every run is the same.
    ASSERT_NO_FATAL_FAILURE(simulateAsTheDialog(images[1], *control, true, false, QStringLiteral("sim.image."), n));
    ASSERT_NO_FATAL_FAILURE(simulateAsTheDialog(images[1], *control, true, true, QStringLiteral("sim.both."), n));
    {
        TResectionSimulationInput input;
        input.Image = images[1];
        input.Reference = control->Points.get();
        for (const ObjectPointRecord& p : control->Points->Points)
            input.Numbers.push_back(p.PointNumber);
        input.Count = 10;
        std::vector<TResectionRunValues> runs;
        ASSERT_EQ(RunResectionSimulation(input, runs), 0);
        const TResectionStatistics s = ComputeResectionStatistics(runs, images[1]->Orientation.Exterior, true);
        n[QStringLiteral("sim.none.spanX0")] = objectLength(s.Span(0), 4, false);
    }

    // Worksheet 2 and what follows it: the Ellipse operator measures every point of every image again.
    {
        AlgorithmSettings.Algorithm = 3;
        int total = 0, stored = 0;
        QStringList notMeasured;
        for (int k = 0; k < 4; ++k) {
            const XYcoordinates before = images[k]->ImagePoints->Points;
            std::vector<int> failed;
            ASSERT_NO_FATAL_FAILURE(remeasureAsTheSeries(*images[k], failed));
            total += int(before.size());
            stored += int(before.size() - failed.size());
            for (int number : failed)
                notMeasured << QStringLiteral("point %1 of image %2").arg(number).arg(k + 1);
            double largest = 0.0, sum = 0.0;
            int largestNumber = 0;
            const XYcoordinates& after = images[k]->ImagePoints->Points;
            for (size_t i = 0; i < after.size(); ++i) {
                const double d = std::hypot(after[i].X - before[i].X, after[i].Y - before[i].Y);
                sum += d * d;
                if (d > largest) {
                    largest = d;
                    largestNumber = after[i].PointNumber;
                }
            }
            const QString p = QStringLiteral("ell%1.").arg(k + 1);
            n[p + QStringLiteral("largest")] = fixed(largest, 3) + QStringLiteral(" mm");
            n[p + QStringLiteral("largestPoint")] = QString::number(largestNumber);
            n[p + QStringLiteral("rms")] = fixed(std::sqrt(sum / double(after.size())), 4) + QStringLiteral(" mm");
            n[p + QStringLiteral("largest.px")] = fixed(largest / images[k]->Orientation.Interior.Px, 1);
        }
        // The series frame's count line and the points it could not fit.
        n[QStringLiteral("ell.stored")] = QStringLiteral("%1 of %2").arg(stored).arg(total);
        n[QStringLiteral("ell.notMeasured")] = notMeasured.join(QStringLiteral(", "));
        ImagePointRecord p1;
        ASSERT_GE(FindPointXY(*images[0]->ImagePoints, 1, p1), 0);
        n[QStringLiteral("ell.pt1.x")] = imageLength(p1.X);
        n[QStringLiteral("ell.pt1.y")] = imageLength(p1.Y);
        for (int k = 0; k < 4; ++k)
            ASSERT_LE(resectAsTheFrame(road, images[k], control, QStringLiteral("ellres%1.").arg(k + 1), n), 0);
        const IntersectionResult result = intersectAsTheDialog(QStringLiteral("Ellipse"));
        n[QStringLiteral("ellint.calculated")] = QString::number(result.Calculated);
        TBodyRecord* measured = road.body(QStringLiteral("Ellipse"));
        ASSERT_TRUE(measured && measured->Points);
        double smallest = 1e300, largest = 0.0, sum = 0.0;
        int count = 0;
        for (const ObjectPointRecord& t : truth->Points->Points) {
            ObjectPointRecord p;
            if (FindPointXYZ(*measured->Points, t.PointNumber, p) < 0)
                continue;
            const double d = std::sqrt((p.X - t.X) * (p.X - t.X) + (p.Y - t.Y) * (p.Y - t.Y) + (p.Z - t.Z) * (p.Z - t.Z));
            smallest = std::min(smallest, d);
            largest = std::max(largest, d);
            sum += d * d;
            ++count;
        }
        n[QStringLiteral("ellint.count")] = QString::number(count);
        // The control point the intersection reproduces worst.
        double worst = -1.0;
        for (const ObjectPointRecord& c : control->Points->Points) {
            ObjectPointRecord p;
            if (FindPointXYZ(*measured->Points, c.PointNumber, p) < 0)
                continue;
            const double d = std::sqrt((p.X - c.X) * (p.X - c.X) + (p.Y - c.Y) * (p.Y - c.Y) + (p.Z - c.Z) * (p.Z - c.Z));
            if (d > worst) {
                worst = d;
                n[QStringLiteral("ellint.worstcontrol")] = QString::number(c.PointNumber);
                n[QStringLiteral("ellint.worstcontrol.d")] = fixed(d, 1) + QStringLiteral(" mm");
            }
        }
        n[QStringLiteral("ellint.smallest")] = fixed(smallest, 2) + QStringLiteral(" mm");
        n[QStringLiteral("ellint.largest")] = fixed(largest, 1) + QStringLiteral(" mm");
        n[QStringLiteral("ellint.rms")] = fixed(std::sqrt(sum / std::max(1, count)), 1) + QStringLiteral(" mm");
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*measured->Points, 106, p), 0);
        n[QStringLiteral("ellint.106.X")] = objectLength(p.X);
        n[QStringLiteral("ellint.106.Y")] = objectLength(p.Y);
        n[QStringLiteral("ellint.106.Z")] = objectLength(p.Z);
        n[QStringLiteral("ellint.106.X.mm")] = fixed(p.X, 2);
        n[QStringLiteral("ellint.106.Y.mm")] = fixed(p.Y, 2);
        n[QStringLiteral("ellint.106.Z.mm")] = fixed(p.Z, 2);
    }
}


// Worksheet 3, question 3 goes on: the demo opened once more (the results went into exercise3.tvj),
// image 4 calculated from its stored approximate orientation with the box unticked.
void demoOpenedAgainNumbers(NumberTable& n)
{
    ExampleRoad road(QStringLiteral("demo"));
    ASSERT_TRUE(road.opened);
    TBodyRecord* control = road.body(QStringLiteral("Control points"));
    TImageRecord* image = GetImageRecord(ProjectImages, 4);
    ASSERT_TRUE(control && image && image->ImagePoints);
    EXPECT_EQ(objectLength(image->Orientation.Exterior.X0, 2), n[QStringLiteral("approx4.X0")]);
    ASSERT_NO_FATAL_FAILURE(resectFromTheFrameValues(road, image, control, QStringLiteral("res4.stored."), n));
}

// ---- The facade ---------------------------------------------------------------------------------------

// The numbers of an image's points that the body holds too, "1, 3, 5, 6, 7 and 8".
QString sharedNumbers(const TImageRecord& image, const TBodyRecord& body)
{
    QStringList numbers;
    for (const ObjectPointRecord& p : body.Points->Points) {
        ImagePointRecord q;
        if (FindPointXY(*image.ImagePoints, p.PointNumber, q) >= 0)
            numbers << QString::number(p.PointNumber);
    }
    if (numbers.size() < 2)
        return numbers.join(QString());
    const QString last = numbers.takeLast();
    return numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void facadeNumbers(NumberTable& n)
{
    ExampleRoad road(QStringLiteral("facade"));
    ASSERT_TRUE(road.opened);
    TBodyRecord* control = road.body(QStringLiteral("Control points"));
    TBodyRecord* check = road.body(QStringLiteral("Check points"));
    ASSERT_TRUE(control && control->Points && check && check->Points);
    TImageRecord* image1 = GetImageRecord(ProjectImages, 1);
    TImageRecord* left = GetImageRecord(ProjectImages, 7);
    TImageRecord* right = GetImageRecord(ProjectImages, 8);
    ASSERT_TRUE(image1 && left && right && left->ImagePoints && right->ImagePoints && image1->ImagePoints);
    const InteriorOrientation& io = left->Orientation.Interior;
    n[QStringLiteral("facade.xh")] = fixed(io.Xh, 3) + QStringLiteral(" mm");
    n[QStringLiteral("facade.yh")] = fixed(io.Yh, 3) + QStringLiteral(" mm");
    n[QStringLiteral("facade.pixel")] = fixed(io.Px, 3) + QStringLiteral(" mm");
    n[QStringLiteral("facade.size")] = QStringLiteral("%1 x %2").arg(io.Sx).arg(io.Sy);
    n[QStringLiteral("facade.c")] = fixed(std::fabs(io.Ck), 0) + QStringLiteral(" mm");
    n[QStringLiteral("facade.c.signed")] = fixed(io.Ck, 0) + QStringLiteral(" mm");
    n[QStringLiteral("f7.sees")] = sharedNumbers(*left, *control);
    n[QStringLiteral("f8.sees")] = sharedNumbers(*right, *control);
    // The check point on the balcony as the stereo window shows it, and the first number no check point has.
    {
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*check->Points, 106, p), 0);
        n[QStringLiteral("chk106.X")] = objectLength(p.X, 0, false);
        n[QStringLiteral("chk106.Y")] = objectLength(p.Y, 0, false);
        n[QStringLiteral("chk106.Z")] = objectLength(p.Z, 0, false);
        int largest = 0;
        for (const ObjectPointRecord& q : check->Points->Points)
            largest = std::max(largest, q.PointNumber);
        n[QStringLiteral("chk.nextfree")] = QString::number(largest + 1);
    }

    // Worksheet 5: images 7 and 8 resected, the base and the x-parallaxes of the wall and the balcony.
    ASSERT_LE(resectAsTheFrame(road, left, control, QStringLiteral("f7."), n), 0);
    ASSERT_LE(resectAsTheFrame(road, right, control, QStringLiteral("f8."), n), 0);
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image2);
    ASSERT_LE(resectAsTheFrame(road, image2, control, QStringLiteral("f2."), n), 0);
    {
        const ExteriorOrientation& a = left->Orientation.Exterior;
        const ExteriorOrientation& b = right->Orientation.Exterior;
        // c as stored (negative): -c is the principal distance, and the formulas are the program's.
        const double base = std::hypot(b.X0 - a.X0, b.Y0 - a.Y0), c = io.Ck;
        const double wall = -0.5 * (a.Y0 + b.Y0), balcony = wall - 1100.0;
        // The parallax formula px = x' - x'' = -c B / h against the collinearity equations: the wall
        // point in the middle between the two images, projected into both resected images.
        {
            ObjectPointRecord onWall;
            onWall.X = 0.5 * (a.X0 + b.X0);
            onWall.Y = 0.0;
            onWall.Z = 0.5 * (a.Z0 + b.Z0);
            ImagePointRecord inLeft, inRight;
            ASSERT_TRUE(ObjectToImage(onWall, left->Orientation, inLeft));
            ASSERT_TRUE(ObjectToImage(onWall, right->Orientation, inRight));
            // The resected images are normal only to a few thousandths of a degree: the two agree to
            // the digits the texts quote.
            const double px = inLeft.X - inRight.X;
            EXPECT_LT(c, 0.0);
            EXPECT_EQ(fixed(px, 2), fixed(-c * base / wall, 2));
            EXPECT_EQ(fixed(px / io.Px, 0), fixed(-c * base / wall / io.Px, 0));
            // The anaglyph reads the right picture at column u + its x-parallax: the wall's two copies
            // meet at the right image's column minus the left one's, a negative number.
            ImagePointRecord leftPixel, rightPixel;
            TransformPointAffine(inLeft, leftPixel, left->Orientation.ImageToPixel);
            TransformPointAffine(inRight, rightPixel, right->Orientation.ImageToPixel);
            n[QStringLiteral("f.wall.rightx")] = fixed(rightPixel.X - leftPixel.X, 0);
        }
        n[QStringLiteral("f.base")] = fixed(base / 1000.0, 1) + QStringLiteral(" m");
        n[QStringLiteral("f.distance")] = fixed(wall / 1000.0, 1) + QStringLiteral(" m");
        n[QStringLiteral("f.height")] = fixed(0.5 * (a.Z0 + b.Z0) / 1000.0, 1) + QStringLiteral(" m");
        n[QStringLiteral("f.base0")] = fixed(base / 1000.0, 0) + QStringLiteral(" m");
        n[QStringLiteral("f.wall.mm")] = fixed(-c * base / wall, 2) + QStringLiteral(" mm");
        n[QStringLiteral("f.wall.px")] = fixed(-c * base / wall / io.Px, 0);
        n[QStringLiteral("f.balcony.distance")] = fixed(balcony / 1000.0, 1) + QStringLiteral(" m");
        n[QStringLiteral("f.balcony.mm")] = fixed(-c * base / balcony, 2) + QStringLiteral(" mm");
        n[QStringLiteral("f.balcony.px")] = fixed(-c * base / balcony / io.Px, 0);
        n[QStringLiteral("f.ratio")] = QStringLiteral("1 : ") + fixed(wall / base, 2);
        n[QStringLiteral("f.ratio.v")] = fixed(wall / base, 2);
        n[QStringLiteral("f.scale")] = fixed(wall / -c, 1);
        const double front = wall - 1000.0, spx = 0.5 * io.Px;
        n[QStringLiteral("f.front.mm")] = fixed(-c * base / front, 3) + QStringLiteral(" mm");
        n[QStringLiteral("f.front.px")] = fixed(-c * base / front / io.Px, 0);
        n[QStringLiteral("f.spx")] = fixed(spx, 4) + QStringLiteral(" mm");
        n[QStringLiteral("f.spx.v")] = fixed(spx, 4);
        n[QStringLiteral("f.sY")] = fixed(wall * wall / (-c * base) * spx, 0) + QStringLiteral(" mm");
    }

    // Worksheet 6: the plane projective rectification of image 1 onto the wall (XZ plane) on the
    // control points 1 to 6, 0 to 12 m by 0 to 9 m at 1 cm.
    {
        std::set<int> numbers;
        for (int k = 1; k <= 6; ++k)
            numbers.insert(k);
        XYcoordinates imagePairs, planePairs;
        const int pairs = CollectControlPairs(*image1, numbers, numbers, *control->Points, 1, LayoutSettings.ImageCorrections,
                                              imagePairs, planePairs);
        n[QStringLiteral("rect.pairs")] = QString::number(pairs);
        n[QStringLiteral("rect.observations")] = QString::number(2 * pairs);
        QStringList seen;
        for (const ImagePointRecord& p : imagePairs)
            seen << QString::number(p.PointNumber);
        const QString lastSeen = seen.takeLast();
        n[QStringLiteral("rect.seen")] = seen.join(QStringLiteral(", ")) + QStringLiteral(" and ") + lastSeen;
        TRectificationFit fit;
        std::map<int, TPlaneResidual> residuals;
        ASSERT_EQ(CalculateRectificationFit(0, 0, imagePairs, planePairs, nullptr, fit, residuals), 0);
        double largest = 0.0;
        for (const auto& [number, r] : residuals)
            largest = std::max(largest, std::hypot(r.U, r.V));
        n[QStringLiteral("rect.residual")] = objectLength(largest);
        n[QStringLiteral("rect.sigma")] = fixed(fit.Sigma0, 4);
        TRectificationArea area;
        ASSERT_TRUE(SetAreaMaximum(area, 0, 12000.0) && SetAreaMaximum(area, 1, 9000.0));
        ASSERT_TRUE(SetAreaMinimum(area, 0, 0.0) && SetAreaMinimum(area, 1, 0.0));
        ASSERT_TRUE(SetAreaResolution(area, 0, 10.0, true));
        n[QStringLiteral("rect.size")] = QStringLiteral("%1 x %2").arg(area.Width).arg(area.Height);
        n[QStringLiteral("rect.sizepx")] = QStringLiteral("%1x%2 px").arg(area.Width).arg(area.Height);
        ObjectPointRecord target;
        ASSERT_GE(FindPointXYZ(*control->Points, 5, target), 0);
        n[QStringLiteral("rect.t5.X")] = fixed(target.X / 1000.0, 2) + QStringLiteral(" m");
        n[QStringLiteral("rect.t5.Z")] = fixed(target.Z / 1000.0, 2) + QStringLiteral(" m");
        n[QStringLiteral("rect.t5.col")] = fixed((target.X - area.MinU) / area.ResU, 0);
        n[QStringLiteral("rect.t5.row")] = fixed((area.MaxV - target.Z) / area.ResV, 0);
        n[QStringLiteral("rect.t5.below")] = fixed((area.MaxV - target.Z) / 1000.0, 2) + QStringLiteral(" m");
        // Where the rectification puts the balcony's targets, which stand in front of the wall.
        ImageParameterSet plane = image1->Orientation;
        plane.Exterior.ProjectivePar = fit.Block;
        for (int number : {7, 106, 8}) {
            const TBodyRecord* body = number > 100 ? check : control;
            ObjectPointRecord p;
            ImagePointRecord q, onWall;
            ASSERT_GE(FindPointXYZ(*body->Points, number, p), 0);
            ASSERT_GE(FindPointXY(*image1->ImagePoints, number, q), 0) << number;
            ASSERT_TRUE(PlaneProjectiveInverse(CorrectedImagePoint(*image1, q), onWall, plane));
            const QString key = QStringLiteral("rect.b%1.").arg(number);
            n[key + QStringLiteral("X")] = fixed(p.X / 1000.0, 1);
            n[key + QStringLiteral("Z")] = fixed(p.Z / 1000.0, 2);
            n[key + QStringLiteral("Y")] = fixed(p.Y / 1000.0, 1);
            n[key + QStringLiteral("onwall.X")] = fixed(onWall.X / 1000.0, 2);
            n[key + QStringLiteral("onwall.Z")] = fixed(onWall.Y / 1000.0, 2);
            n[key + QStringLiteral("shift.X")] = fixed((onWall.X - p.X) / 1000.0, 2);
            n[key + QStringLiteral("shift.Z")] = fixed((onWall.Y - p.Z) / 1000.0, 2);
            n[key + QStringLiteral("col")] = fixed((p.X - area.MinU) / area.ResU, 0);
            n[key + QStringLiteral("row")] = fixed((area.MaxV - p.Z) / area.ResV, 0);
        }
    }

    // Worksheet 8: the model "Stereo pair" oriented relatively (dependent pairs) on every point of both
    // images, then absolutely on the control points; the images' orientations compared with the
    // resection's.
    {
        TModelRecord* model = nullptr;
        for (int i = 0; i < ProjectModels.Count(); ++i)
            if (ProjectModels.Object(i)->ModelName == QStringLiteral("Stereo pair"))
                model = ProjectModels.Object(i);
        ASSERT_TRUE(model);
        n[QStringLiteral("rel.method")] = RelOriMethodNames[model->Method];
        FunctionSettings.AdjustmentPar[RelativeAdjustment].PrintLevel = 1;
        TRelOriState state;
        ASSERT_TRUE(state.Prepare(model));
        state.SelectAndTransferAll();
        n[QStringLiteral("rel.pairs")] = QString::number(state.CollectPointPairs(LayoutSettings.ImageCorrections));
        n[QStringLiteral("rel.status")] = QString::number(state.Calculate(LayoutSettings.ImageCorrections, 1));
        const TModelRecord& m = *state.Working();
        const auto relAngle = [](double value) { return FormatValueUnit(value, AngleFamily, LayoutSettings.AngleUnits, 0, 6, true); };
        n[QStringLiteral("rel.bx")] = fixed(m.iv_bx, 6);
        n[QStringLiteral("rel.by")] = fixed(m.iv_by, 6);
        n[QStringLiteral("rel.bz")] = fixed(m.iv_bz, 6);
        n[QStringLiteral("rel.o2")] = relAngle(m.iv_omega2);
        n[QStringLiteral("rel.p2")] = relAngle(m.iv_phi2);
        n[QStringLiteral("rel.k2")] = relAngle(m.iv_kappa2);
        n[QStringLiteral("rel.py")] = FloatToText(0, 4, m.MeanYparallax);
        n[QStringLiteral("rel.protocol")] = road.protocol(QStringLiteral("relative.txt"));
        state.Save();
        state.Release();
        ASSERT_TRUE(model->ModelPoints && model->ModelPoints->Points);
        n[QStringLiteral("rel.modelpoints")] = QString::number(model->ModelPoints->Points->Points.size());
        XYZcoordinates source, target;
        n[QStringLiteral("abs.pairs")] =
            QString::number(PairPointsByNumber(*model->ModelPoints->Points, *control->Points, source, target));
        QStringList numbers;
        for (const ObjectPointRecord& p : source)
            numbers << QString::number(p.PointNumber);
        n[QStringLiteral("abs.numbers")] = numbers.join(QStringLiteral(", "));
        ExteriorOrientation t;
        double sigma0 = 0.0;
        n[QStringLiteral("abs.status")] =
            QString::number(ComputeAbsoluteOrientation(model, source, target, t, sigma0, ProtocolFileName(QStringLiteral("3Dtrans.txt"))));
        n[QStringLiteral("abs.X0")] = objectLength(t.X0, 4);
        n[QStringLiteral("abs.Y0")] = objectLength(t.Y0, 4);
        n[QStringLiteral("abs.Z0")] = objectLength(t.Z0, 4);
        n[QStringLiteral("abs.omega")] = angle(t.Omega, 4);
        n[QStringLiteral("abs.phi")] = angle(t.Phi, 4);
        n[QStringLiteral("abs.kappa")] = angle(t.Kappa, 4);
        n[QStringLiteral("abs.m")] = QString::number(t.MeanScale, 'f', 10);
        n[QStringLiteral("abs.m.short")] = fixed(t.MeanScale, 0);
        n[QStringLiteral("abs.sigma")] = QStringLiteral("Sigma = ") + objectLength(sigma0);
        n[QStringLiteral("abs.sigma.value")] = objectLength(sigma0);
        n[QStringLiteral("abs.protocol")] = road.protocol(QStringLiteral("3Dtrans.txt"));
        // The projection centres the resections gave, to compare with.
        const ExteriorOrientation resected[2] = {left->Orientation.Exterior, right->Orientation.Exterior};
        ApplyAbsoluteOrientation(*model, t, control, true);
        double apart = 0.0;
        for (int k = 0; k < 2; ++k) {
            const ExteriorOrientation& e = (k == 0 ? left : right)->Orientation.Exterior;
            apart = std::max(apart, std::sqrt((e.X0 - resected[k].X0) * (e.X0 - resected[k].X0) +
                                              (e.Y0 - resected[k].Y0) * (e.Y0 - resected[k].Y0) +
                                              (e.Z0 - resected[k].Z0) * (e.Z0 - resected[k].Z0)));
        }
        n[QStringLiteral("abs.apart")] = fixed(apart, 0) + QStringLiteral(" mm");
        for (TImageRecord* image : {left, right}) {
            const QString key = QStringLiteral("abs.img%1.").arg(image->ImageNumber);
            const ExteriorOrientation& e = image->Orientation.Exterior;
            n[key + QStringLiteral("X0")] = objectLength(e.X0, 2);
            n[key + QStringLiteral("Y0")] = objectLength(e.Y0, 2);
            n[key + QStringLiteral("Z0")] = objectLength(e.Z0, 2);
            n[key + QStringLiteral("omega")] = angle(e.Omega, 2);
            n[key + QStringLiteral("phi")] = angle(e.Phi, 2);
            n[key + QStringLiteral("kappa")] = angle(e.Kappa, 2);
        }
    }
}

// ---- The formulas -------------------------------------------------------------------------------------

// The limit of the outlier test that the formulas quote, and the share of clean observations the
// threshold k stands for in the normal distribution.
void formulaNumbers(NumberTable& n)
{
    n[QStringLiteral("limit.k4.share")] = QString::number(100 * std::erfc(4.0 / std::sqrt(2.0)), 'f', 4) + QStringLiteral(" %");
    n[QStringLiteral("limit.k256.share")] = QString::number(100 * std::erfc(2.56 / std::sqrt(2.0)), 'f', 2) + QStringLiteral(" %");
    for (const int r : {6, 12, 20, 30, 100})
        n[QStringLiteral("limit.k4.r%1").arg(r)] = QString::number(OutlierLimit(4.0, r), 'f', 2);
    // The limit of the resection's test of a point's two coordinates together.
    for (const int r : {6, 12, 20, 30})
        n[QStringLiteral("pointlimit.k4.r%1").arg(r)] = QString::number(PointOutlierLimit(4.0, r), 'f', 3);
    n[QStringLiteral("pointline.r2")] = PointOutlierTestRedundancyLine(2);
    n[QStringLiteral("line.r1")] = OutlierTestRedundancyLine(1);
}

// ---- The quotes ------------------------------------------------------------------------------------

struct Quote {
    const char* File;  // below the source folder
    const char* Text;  // as in the file, {=key} for each computed number
};

// The worksheets' and the teacher's sheets' numbers, then the manual's.
const Quote kQuotes[] = {
#include "ExampleNumbersQuotes.inc"
};

// A protocol excerpt of the manual: the block of text lines from its first line on (an indented or a
// fenced block), every line with a digit in it standing in the protocol, in the same order.
struct ProtocolBlock {
    const char* File;
    const char* FirstLine;  // as in the file, trimmed
    const char* Protocol;   // the key of the protocol the computation wrote
    int Occurrence = 1;     // which block of the file starts with that line
};

const ProtocolBlock kProtocolBlocks[] = {
    {"docs/manual/45-orientation.md", "Space resection", "res2.protocol"},
    {"docs/manual/45-orientation.md", "Number of iterations: 3", "res2.protocol"},
    {"docs/manual/45-orientation.md", "Result of forward intersection", "int.protocol.8"},
    {"docs/manual/25-measure.md", "Result of forward intersection", "int.protocol.101"},
    {"docs/manual/45-orientation.md", "Mean y-parallax:    0.0000", "demorel.protocol"},
    {"docs/manual/45-orientation.md", "Number of iterations: 3", "demoabs.protocol", 2},
    {"docs/manual/50-rectification.md", "Calculation of Projective Transformation", "demorect.protocol"},
    {"docs/manual/55-objects.md", "Number of iterations:          1        Sigma 0:     0.0000", "bestfit.protocol"},
};

// A number of the manual that a protocol holds: the file's text and the protocol's.
struct ProtocolNumber {
    const char* File;
    const char* Text;
    const char* Protocol;
    const char* InProtocol;
};

const ProtocolNumber kProtocolNumbers[] = {
    {"docs/manual/45-orientation.md", "turn about its y axis) have 0.98882", "res2.protocol", "0.98882"},
    {"docs/manual/45-orientation.md", "(for example `py[101] :   0.274549` in the first iteration on the demo pair 1-2)", "demorel.protocol",
     "py[101] :   0.274549"},
    {"docs/manual/50-rectification.md", "(a0 = -2.0200000854 ...)", "demorect.protocol", "-2.0200000854"},
};

QString collapsed(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// The text with every {=key} replaced; the keys not computed go into missing.
QString filledIn(const QString& text, const NumberTable& numbers, QStringList& missing)
{
    QString result;
    const QRegularExpression key(QStringLiteral("\\{=([A-Za-z0-9_.]+)\\}"));
    qsizetype last = 0;
    for (auto it = key.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        const auto found = numbers.find(m.captured(1));
        if (found == numbers.end())
            missing << m.captured(1);
        else
            result += found->second;
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

NumberTable& computedNumbers()
{
    static NumberTable numbers;
    return numbers;
}

}  // namespace

TEST(ExampleNumbers, EveryQuotedNumberIsWhatTheExamplesGive)
{
    NumberTable& n = computedNumbers();
    ASSERT_NO_FATAL_FAILURE(demoNumbers(n));
    ASSERT_NO_FATAL_FAILURE(demoOpenedAgainNumbers(n));
    ASSERT_NO_FATAL_FAILURE(facadeNumbers(n));
    formulaNumbers(n);
    // A table gives the unit in its head: every length or angle also without its unit, under key + ".v".
    std::vector<std::pair<QString, QString>> bare;
    for (const auto& [key, value] : n)
        for (const QString unit : {QStringLiteral(" m"), QStringLiteral(" \u00b0")})
            if (value.endsWith(unit))
                bare.emplace_back(key + QStringLiteral(".v"), value.chopped(unit.size()));
    n.insert(bare.begin(), bare.end());
    if (qEnvironmentVariableIsSet("TEVO_PRINT_NUMBERS"))
        for (const auto& [key, value] : n)
            if (!key.contains(QStringLiteral("protocol")))
                std::cout << key.toStdString() << " = " << value.toStdString() << "\n";
    if (qEnvironmentVariableIsSet("TEVO_PRINT_PROTOCOL"))
        std::cout << n[qEnvironmentVariable("TEVO_PRINT_PROTOCOL")].toStdString() << "\n";

    std::map<QString, QString> files;
    const auto fileText = [&files](const char* name) -> const QString& {
        const QString file = QString::fromUtf8(name);
        if (!files.count(file))
            files[file] = readText(kSources + file);
        return files[file];
    };
    for (const Quote& quote : kQuotes) {
        SCOPED_TRACE(quote.File);
        const QString text = collapsed(fileText(quote.File));
        ASSERT_FALSE(text.isEmpty());
        QStringList missing;
        const QString expected = collapsed(filledIn(QString::fromUtf8(quote.Text), n, missing));
        EXPECT_TRUE(missing.isEmpty()) << "not computed: " << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(text.contains(expected)) << "the file does not say \"" << expected.toStdString() << "\"\n  ("
                                             << quote.Text << ")";
    }

    for (const ProtocolBlock& block : kProtocolBlocks) {
        SCOPED_TRACE(std::string(block.File) + ": " + block.FirstLine);
        const QStringList lines = fileText(block.File).split(QLatin1Char('\n'));
        qsizetype first = -1;
        int seen = 0;
        for (qsizetype i = 0; i < lines.size() && first < 0; ++i)
            if (lines[i].trimmed() == QString::fromUtf8(block.FirstLine) && ++seen == block.Occurrence)
                first = i;
        ASSERT_GE(first, 0) << "no such line";
        const bool fenced = first > 0 && lines[first - 1].trimmed().startsWith(QStringLiteral("```"));
        const auto found = n.find(QString::fromUtf8(block.Protocol));
        ASSERT_TRUE(found != n.end() && !found->second.isEmpty()) << block.Protocol;
        const QStringList protocol = found->second.split(QLatin1Char('\n'));
        qsizetype at = 0;
        int checked = 0;
        for (qsizetype i = first; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (fenced ? line.trimmed().startsWith(QStringLiteral("```"))
                       : !line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("    ")))
                break;
            const QString wanted = collapsed(line.trimmed());
            if (!wanted.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                continue;
            while (at < protocol.size() && collapsed(protocol[at].trimmed()) != wanted)
                ++at;
            EXPECT_LT(at, protocol.size()) << "the protocol has no line \"" << wanted.toStdString()
                                           << "\" here (or not in this order)";
            if (at >= protocol.size())
                break;
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }

    for (const ProtocolNumber& number : kProtocolNumbers) {
        SCOPED_TRACE(number.File);
        EXPECT_TRUE(collapsed(fileText(number.File)).contains(collapsed(QString::fromUtf8(number.Text)))) << number.Text;
        const auto found = n.find(QString::fromUtf8(number.Protocol));
        ASSERT_TRUE(found != n.end()) << number.Protocol;
        EXPECT_TRUE(found->second.contains(QString::fromUtf8(number.InProtocol)))
            << number.Protocol << " does not hold " << number.InProtocol;
    }
}
