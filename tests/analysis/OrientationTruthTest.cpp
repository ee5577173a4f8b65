// The orientations against the truth the examples were made from. Each case runs a command as its frame
// or dialog runs it (the resection frame's model, the intersection dialog's model, the relative
// orientation frame's state, the absolute orientation and the stereo model dialog's conversions, the
// interior orientation of the fiducial frame) on a copy of the facade or the demo and compares every
// number with the truth: facade-true.ori and the facade's exact control and check points, the stations
// and points of tools/make_demo.cpp.
//
// The facade's image points are the true projections rounded to 0.0001 mm. A number's tolerance is the
// worst the rounding can do to it: the command is run again with each image coordinate it reads moved
// by half that unit, and the changes of the number are added up. On the unrounded projections (made
// here from the truth) the command must come twenty times closer. The demo's image points are exact,
// so its numbers must meet the truth to the precision at which the iterations stop. A case whose input
// cannot decide the answer must end with a failure status instead.
//
// TEVO_PRINT_TRUTH=1 prints every row: case, number, truth, result, tolerance.

#include "AbsoluteOrientation.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "DemoProject.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "IntersectionModel.h"
#include "ObjectPoints.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "RelativeOrientationState.h"
#include "ResectionModel.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModelProperties.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "TruthRows.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double HalfUnit = 0.5e-4;  // the facade's image points are rounded to 0.0001 mm

// ---- Truth --------------------------------------------------------------------------------------------

struct Matrix3 {
    double m[3][3];
    double operator()(int r, int c) const { return m[r][c]; }
};

Matrix3 FromRecord(const Matrix3x3& R)
{
    Matrix3 A{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            A.m[r][c] = R(r + 1, c + 1);
    return A;
}

Matrix3 Times(const Matrix3& A, const Matrix3& B)
{
    Matrix3 C{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                C.m[r][c] += A.m[r][k] * B.m[k][c];
    return C;
}

Matrix3 Transposed(const Matrix3& A)
{
    Matrix3 T{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            T.m[r][c] = A.m[c][r];
    return T;
}

struct Vec {
    double x, y, z;
};

Vec Apply(const Matrix3& A, const Vec& v)
{
    return {A.m[0][0] * v.x + A.m[0][1] * v.y + A.m[0][2] * v.z, A.m[1][0] * v.x + A.m[1][1] * v.y + A.m[1][2] * v.z,
            A.m[2][0] * v.x + A.m[2][1] * v.y + A.m[2][2] * v.z};
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec Unit(const Vec& v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// Omega, phi, kappa of R = R(omega) R(phi) R(kappa), the program's rotation order 0.
struct Angles {
    double omega, phi, kappa;
};
Angles AnglesOf(const Matrix3& R)
{
    return {std::atan2(-R(1, 2), R(2, 2)), std::asin(std::clamp(R(0, 2), -1.0, 1.0)), std::atan2(-R(0, 1), R(0, 0))};
}

// A pose in object space: projection centre and the rotation from image into object space.
struct Pose {
    Vec centre;
    Matrix3 R;
};
Pose PoseOf(const ExteriorOrientation& e)
{
    return {{e.X0, e.Y0, e.Z0}, FromRecord(e.RotationMatrix)};
}

// The relative orientation two poses make, in the program's two forms. Dependent pairs: the left image
// at the origin unrotated, the base scaled to bx = 1 in its axes. Independent pairs: the base on the X
// axis with length 1, both images turned about it so that the left one has no omega.
struct Relative {
    double by, bz;                       // dependent pairs
    Angles left, right;                  // rotations in the model
    Matrix3 modelToObject;               // the rotation of the model axes in object space
    double scale;                        // object length of one model unit
};
Relative RelativeOf(const Pose& left, const Pose& right, int method)
{
    const Vec base{right.centre.x - left.centre.x, right.centre.y - left.centre.y, right.centre.z - left.centre.z};
    Relative r{};
    if (method == 0) {
        const Matrix3 Lt = Transposed(left.R);
        const Vec b = Apply(Lt, base);
        r.by = b.y / b.x;
        r.bz = b.z / b.x;
        r.left = {0, 0, 0};
        r.right = AnglesOf(Times(Lt, right.R));
        r.modelToObject = left.R;
        r.scale = b.x;
        return r;
    }
    const Vec u = Unit(base);
    const Vec z = Unit(Cross(u, Unit(Apply(left.R, {0, 1, 0}))));
    const Vec v = Cross(z, u);
    const Matrix3 B{{{u.x, v.x, z.x}, {u.y, v.y, z.y}, {u.z, v.z, z.z}}};
    const Matrix3 A = Times(Transposed(B), left.R);
    const double alpha = std::atan2(A(1, 2), A(2, 2));  // turns A(1, 2), the omega term, to zero
    const double c = std::cos(alpha), s = std::sin(alpha);
    const Matrix3 X{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    const Matrix3 S = Times(X, Transposed(B));  // object -> model axes
    r.left = AnglesOf(Times(S, left.R));
    r.right = AnglesOf(Times(S, right.R));
    r.modelToObject = Transposed(S);
    r.scale = std::sqrt(base.x * base.x + base.y * base.y + base.z * base.z);
    return r;
}

// The demo's true orientations: the stations of tools/make_demo.cpp, 80 % of the way from the field's
// centre, each camera looking at the centre without kappa.
ExteriorOrientation DemoTruth(int image)
{
    const Vec centre{1000.0, 750.0, 100.0};
    const Vec stations[4] = {{-1200, -1600, 3000}, {3300, -1500, 3100}, {3200, 3100, 2900}, {-1100, 3000, 3200}};
    const Vec& s = stations[image - 1];
    ExteriorOrientation e;
    e.X0 = centre.x + 0.8 * (s.x - centre.x);
    e.Y0 = centre.y + 0.8 * (s.y - centre.y);
    e.Z0 = centre.z + 0.8 * (s.z - centre.z);
    // The camera's -z axis points at the centre: its z axis, the third column of R, points away.
    const Vec zAxis = Unit({e.X0 - centre.x, e.Y0 - centre.y, e.Z0 - centre.z});
    e.Phi = std::asin(zAxis.x);
    e.Omega = std::atan2(-zAxis.y, zAxis.z);
    e.Kappa = 0.0;
    const double so = std::sin(e.Omega), co = std::cos(e.Omega), sp = std::sin(e.Phi), cp = std::cos(e.Phi);
    const double R[9] = {cp, 0, sp, so * sp, co, -so * cp, -co * sp, so, co * cp};
    for (int k = 0; k < 9; ++k)
        e.RotationMatrix(k / 3 + 1, k % 3 + 1) = R[k];
    return e;
}

// ---- Numbers of a case --------------------------------------------------------------------------------

enum class Kind { Length, Angle, Plain };

struct Number {
    std::string name;
    double value;
    double truth;
    Kind kind;
    double resolution = 0.0;  // the method's own step, where it is a search and not an adjustment
};

struct Outcome {
    int status = 0;
    std::vector<Number> numbers;
};

void AddLength(Outcome& o, const std::string& name, double value, double truth)
{
    o.numbers.push_back({name, value, truth, Kind::Length});
}

void AddAngle(Outcome& o, const std::string& name, double value, double truth)
{
    o.numbers.push_back({name, value, truth, Kind::Angle});
}

void AddPlain(Outcome& o, const std::string& name, double value, double truth)
{
    o.numbers.push_back({name, value, truth, Kind::Plain});
}

double Deviation(const Number& n)
{
    const double d = n.value - n.truth;
    return n.kind == Kind::Angle ? std::remainder(d, 2.0 * M_PI) : d;
}

void AddPose(Outcome& o, const std::string& prefix, const ExteriorOrientation& e, const ExteriorOrientation& t)
{
    AddLength(o, prefix + "X0", e.X0, t.X0);
    AddLength(o, prefix + "Y0", e.Y0, t.Y0);
    AddLength(o, prefix + "Z0", e.Z0, t.Z0);
    const Angles a = AnglesOf(FromRecord(e.RotationMatrix));
    const Angles b = AnglesOf(FromRecord(t.RotationMatrix));
    AddAngle(o, prefix + "omega", a.omega, b.omega);
    AddAngle(o, prefix + "phi", a.phi, b.phi);
    AddAngle(o, prefix + "kappa", a.kappa, b.kappa);
    // The angles the program keeps beside the matrix must be the matrix's.
    AddAngle(o, prefix + "omega (record)", e.Omega, b.omega);
    AddAngle(o, prefix + "phi (record)", e.Phi, b.phi);
    AddAngle(o, prefix + "kappa (record)", e.Kappa, b.kappa);
}

void AddAngles(Outcome& o, const std::string& prefix, const ExteriorOrientation& e, const Angles& t)
{
    const Angles a = AnglesOf(FromRecord(e.RotationMatrix));
    AddAngle(o, prefix + "omega", a.omega, t.omega);
    AddAngle(o, prefix + "phi", a.phi, t.phi);
    AddAngle(o, prefix + "kappa", a.kappa, t.kappa);
}

// ---- The example project ------------------------------------------------------------------------------

enum class Data { AsShipped, Exact };
// First: the command as the user runs it. Again: the same command on data moved by a rounding step,
// without protocols, iterations starting from the first result.
enum class Pass { First, Again };

class Project {
public:
    explicit Project(const char* name) : name_(name) {}

    void Open(Data data)
    {
        ResetProgramState();
        ResetStereoModels();
        ResetParameterFile();
        CurrentUser.Name = QStringLiteral("Student");
        CurrentUser.FirstName = QStringLiteral("Any");
        CurrentUser.RegNumber = QStringLiteral("123456");
        folder_ = std::make_unique<TempFolder>();
        const QString file = CopyExampleProject(*folder_, QString::fromLatin1(name_));
        CurrentProject = std::make_unique<TProjectParameters>();
        int status = -7;
        ReadProjectFile(CurrentProject.get(), file, status, false);
        ASSERT_EQ(status, 0);
        CurrentProject->FileName = file;
        CurrentProject->Directory = QFileInfo(file).absolutePath() + QLatin1Char('/');
        ReportFolder = CurrentProject->Directory;
        int flags = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            LoadProjectImage(i, false, true, flags, false);
        if (IsFacade()) {
            for (int i = 0; i < ProjectImages.Count(); ++i) {
                TImageRecord* image = ProjectImages.Object(i);
                TImageRecord read;
                read.ImageNumber = image->ImageNumber;
                int readStatus = -7;
                ASSERT_EQ(ReadOrientationFile(folder_->file(QStringLiteral("facade-true.ori")), &read, readStatus), 1);
                ASSERT_EQ(readStatus, 0);
                truth_[image->ImageNumber] = read.Orientation.Exterior;
            }
        } else {
            for (int i = 1; i <= 4; ++i)
                truth_[i] = DemoTruth(i);
        }
        if (data == Data::Exact)
            MakeExact();
    }
    ~Project()
    {
        ResetStereoModels();
        ResetProgramState();
        ResetParameterFile();
    }

    bool IsFacade() const { return std::string(name_) == "facade"; }
    const ExteriorOrientation& Truth(int image) const { return truth_.at(image); }
    TImageRecord* Image(int number) const { return GetImageRecord(ProjectImages, number); }
    TBodyRecord* Body(const char* name) const
    {
        TBodyRecord* body = nullptr;
        ProjectObjects.GetBody(QString::fromLatin1(name), body);
        return body;
    }
    TBodyRecord* Control() const { return Body("Control points"); }
    TBodyRecord* Check() const { return Body(IsFacade() ? "Check points" : "New points"); }
    // The true coordinates of a target.
    bool TruePoint(int number, ObjectPointRecord& p) const
    {
        return FindPointXYZ(*Control()->Points, number, p) >= 0 || FindPointXYZ(*Check()->Points, number, p) >= 0;
    }
    // The orientations become the true ones, as after an exact resection of every image.
    void OrientAll()
    {
        for (int i = 0; i < ProjectImages.Count(); ++i)
            ProjectImages.Object(i)->Orientation.Exterior = Truth(ProjectImages.Object(i)->ImageNumber);
    }

private:
    // Every image point becomes the unrounded projection of its target, distortion included.
    void MakeExact()
    {
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            TImageRecord* image = ProjectImages.Object(i);
            ImageParameterSet set = image->Orientation;
            set.Exterior = Truth(image->ImageNumber);
            for (ImagePointRecord& q : image->ImagePoints->Points) {
                ObjectPointRecord p;
                ASSERT_TRUE(TruePoint(q.PointNumber, p)) << q.PointNumber;
                ImagePointRecord exact, pixel;
                ASSERT_TRUE(ProjectObjectPoint(set, p, exact, true, pixel));
                ASSERT_NEAR(exact.X, q.X, 1.0001 * HalfUnit);
                ASSERT_NEAR(exact.Y, q.Y, 1.0001 * HalfUnit);
                q.X = exact.X;
                q.Y = exact.Y;
            }
        }
    }

    const char* name_;
    std::unique_ptr<TempFolder> folder_;
    std::map<int, ExteriorOrientation> truth_;
};

// ---- The commands as their windows run them ---------------------------------------------------------

// Protocols on the first pass as the project sets them, none on the others.
void ProtocolsFor(Pass pass)
{
    if (pass == Pass::Again)
        for (AdjustmentParameters& set : FunctionSettings.AdjustmentPar)
            set.PrintLevel = 0;
}

struct ResectionRun {
    int image = 0;
    std::vector<int> only;  // the pairs ticked (all when empty)
    bool interior = false;  // the image's interior orientation is compared too
};

// The single image orientation frame: Calculate and Save, both questions answered Yes. Again passes
// start from the image's stored orientation, which the first pass saved.
int ResectAsTheFrame(Project& p, const ResectionRun& r, Pass pass, std::string* message = nullptr)
{
    ProtocolsFor(pass);
    if (pass == Pass::Again)
        FunctionSettings.ResectionApprox = 2;
    TImageRecord* image = p.Image(r.image);
    TResectionModel model;
    model.Prepare(image, p.Control());
    if (!r.only.empty())
        for (int i = 0; i < model.ImageList.Count(); ++i)
            model.ImageList.SetChecked(
                i, std::find(r.only.begin(), r.only.end(), model.ImageList.At(i).Text.toInt()) != r.only.end());
    const int status = model.Compute({});
    if (message)
        *message = ResectionStatusMessage(status).toStdString();
    if (status <= 0)
        model.Save({}, [](const QString&) { return TResectionModel::Answer::Yes; });
    model.Close();
    return status;
}

Outcome ResectionOutcome(Project& p, const ResectionRun& r, Pass pass)
{
    Outcome o;
    o.status = ResectAsTheFrame(p, r, pass);
    const TImageRecord* image = p.Image(r.image);
    AddPose(o, "", image->Orientation.Exterior, p.Truth(r.image));
    if (r.interior) {
        const InteriorOrientation& io = image->Orientation.Interior;
        const InteriorOrientation& camera = image->Camera->Interior;
        AddLength(o, "c", io.Ck, camera.Ck);
        AddLength(o, "x'o", io.Xh, camera.Xh);
        AddLength(o, "y'o", io.Yh, camera.Yh);
        const uint8_t groups = FunctionSettings.ResectionUnknowns;
        if (FunctionSettings.ResectionMethod == ResectionSpace && (groups & UnknownRadial)) {
            AddPlain(o, "A1", io.A1, camera.A1);
            AddPlain(o, "A2", io.A2, camera.A2);
        }
        if (FunctionSettings.ResectionMethod == ResectionSpace && (groups & UnknownTangential)) {
            AddPlain(o, "B1", io.B1, camera.B1);
            AddPlain(o, "B2", io.B2, camera.B2);
        }
        if (FunctionSettings.ResectionMethod == ResectionSpace && (groups & UnknownAffinity)) {
            AddPlain(o, "C1", io.C1, camera.C1);
            AddPlain(o, "C2", io.C2, camera.C2);
        }
    }
    return o;
}

// The intersection dialog: all images, all points, Calculate into a new object, the check points compared.
Outcome IntersectionOutcome(Project& p, Pass pass)
{
    ProtocolsFor(pass);
    Outcome o;
    TIntersectionModel dialog;
    dialog.Create();
    dialog.Show();
    const IntersectionResult result = dialog.Calculate(
        QStringLiteral("Intersected"), true, false, [](int) { return TIntersectionModel::Answer::Yes; }, {},
        [](const std::vector<int>&, int) { return true; });
    dialog.Close();
    o.status = result.Target && result.Target->Points ? 0 : -1;
    if (o.status != 0)
        return o;
    for (const ObjectPointRecord& known : p.Check()->Points->Points) {
        ObjectPointRecord q;
        if (FindPointXYZ(*result.Target->Points, known.PointNumber, q) < 0) {
            o.status = -1;  // a check point seen twice was not intersected
            continue;
        }
        const std::string name = "point " + std::to_string(known.PointNumber) + " ";
        AddLength(o, name + "X", q.X, known.X);
        AddLength(o, name + "Y", q.Y, known.Y);
        AddLength(o, name + "Z", q.Z, known.Z);
    }
    return o;
}

// The relative orientation frame on a model of the two images: all common points, Calculate, and Save
// unless told otherwise. Returns the model (nil when it could not be made).
TModelRecord* RelativeOrientationAsTheFrame(int left, int right, int method, Pass pass, int& status)
{
    ProtocolsFor(pass);
    TModelRecord* model = nullptr;
    for (int i = 0; i < ProjectModels.Count() && !model; ++i)
        if (ProjectModels.Object(i)->LeftImage && ProjectModels.Object(i)->LeftImage->ImageNumber == left
            && ProjectModels.Object(i)->RightImage && ProjectModels.Object(i)->RightImage->ImageNumber == right)
            model = ProjectModels.Object(i);
    if (!model) {
        int counter = 10;
        model = NewStereoModel(ProjectModels, counter);
        model->LeftImage = GetImageRecord(ProjectImages, left);
        model->RightImage = GetImageRecord(ProjectImages, right);
    }
    model->Method = uint8_t(method);
    CurrentModel = model;
    TRelOriState frame;
    status = -1;
    if (!frame.Prepare(model))
        return nullptr;
    status = frame.Calculate(LayoutSettings.ImageCorrections, FunctionSettings.AdjustmentPar[RelativeAdjustment].PrintLevel);
    if (status == 0)
        frame.Save();
    frame.Release();
    return model;
}

// The y-parallax is compared unless a point with a gross error stays in, down-weighted: its y-parallax
// then belongs to the mean.
Outcome RelativeOutcome(Project& p, int left, int right, int method, Pass pass, bool parallax = true)
{
    Outcome o;
    const TModelRecord* model = RelativeOrientationAsTheFrame(left, right, method, pass, o.status);
    if (!model || o.status != 0)
        return o;
    const Relative t = RelativeOf(PoseOf(p.Truth(left)), PoseOf(p.Truth(right)), method);
    const ExteriorOrientation& L = model->LeftExterior;
    const ExteriorOrientation& R = model->RightExterior;
    AddPlain(o, "left X0", L.X0, 0.0);
    AddPlain(o, "left Y0", L.Y0, 0.0);
    AddPlain(o, "left Z0", L.Z0, 0.0);
    AddAngles(o, "left ", L, t.left);
    AddPlain(o, "right X0 (bx)", R.X0, 1.0);
    AddPlain(o, "right Y0 (by)", R.Y0, method == 0 ? t.by : 0.0);
    AddPlain(o, "right Z0 (bz)", R.Z0, method == 0 ? t.bz : 0.0);
    AddAngles(o, "right ", R, t.right);
    if (parallax)
        AddPlain(o, "y-parallax (RMS)", model->MeanYparallax, 0.0);
    return o;
}

// The absolute orientation dialog on the model after its relative orientation: all model points with
// control points, Calculate, Apply to the model. The transformation and both images compared.
Outcome AbsoluteOutcome(Project& p, int left, int right, int method, Pass pass)
{
    Outcome o;
    TModelRecord* model = RelativeOrientationAsTheFrame(left, right, method, pass, o.status);
    if (!model || o.status != 0)
        return o;
    if (!model->ModelPoints || !model->ModelPoints->Points) {
        o.status = -1;
        return o;
    }
    XYZcoordinates source, target;
    PairPointsByNumber(*model->ModelPoints->Points, *p.Control()->Points, source, target);
    ExteriorOrientation t;
    double sigma0 = 0.0;
    o.status = ComputeAbsoluteOrientation(model, source, target, t, sigma0, ProtocolFileName(QStringLiteral("3Dtrans.txt")));
    if (o.status != 0)
        return o;
    ApplyAbsoluteOrientation(*model, t, p.Control(), true);
    const Relative r = RelativeOf(PoseOf(p.Truth(left)), PoseOf(p.Truth(right)), method);
    AddPlain(o, "scale m", t.MeanScale, r.scale);
    const ExteriorOrientation& first = p.Truth(left);
    AddLength(o, "shift X0", t.X0, first.X0);
    AddLength(o, "shift Y0", t.Y0, first.Y0);
    AddLength(o, "shift Z0", t.Z0, first.Z0);
    const Angles rotation = AnglesOf(r.modelToObject);
    AddAngles(o, "rotation ", t, rotation);
    AddPose(o, "image " + std::to_string(left) + " ", p.Image(left)->Orientation.Exterior, p.Truth(left));
    AddPose(o, "image " + std::to_string(right) + " ", p.Image(right)->Orientation.Exterior, p.Truth(right));
    return o;
}

// The frame's "Initial values": the start values it computes and shows (nothing saved).
Outcome InitialValuesOutcome(Project& p, int image, Pass pass)
{
    ProtocolsFor(pass);
    TResectionModel model;
    model.Prepare(p.Image(image), p.Control());
    Outcome o;
    o.status = model.InitialValues();
    AddPose(o, "", model.Working.Exterior, p.Truth(image));
    model.Close();
    // The three-point search ends with steps of pi / 36000 of its circle angle: the rotation is found to
    // that step, the projection centre to it times the distance of the points.
    const double step = M_PI / 36000.0;
    const ExteriorOrientation& t = p.Truth(image);
    double distance = 0.0;
    for (const ObjectPointRecord& q : p.Control()->Points->Points)
        distance = std::max(distance, std::hypot(q.X - t.X0, q.Y - t.Y0, q.Z - t.Z0));
    for (Number& n : o.numbers)
        n.resolution = n.kind == Kind::Angle ? step : step * distance;
    return o;
}

// The interior orientation of the fiducial frame (Calculate) with the image's transformation type: both
// transformations against the demo camera's pixel grid (800 x 600 pixels of 0.01 mm, origin in the
// middle, y upwards); for "digital [pixel]" the identity.
Outcome InteriorOutcome(Project& p, int image, uint8_t transMode)
{
    TImageRecord* record = p.Image(image);
    record->Orientation.Interior.TransMode = transMode;
    Outcome o;
    ComputeInteriorOrientation(record, 1, o.status);
    const bool pixels = transMode == 2;
    const double toImage[8] = {pixels ? 0 : -4.0, pixels ? 1 : 0.01, 0, pixels ? 0 : 3.0, 0, pixels ? 1 : -0.01, 0, 0};
    const double toPixel[8] = {pixels ? 0 : 400.0, pixels ? 1 : 100.0, 0, pixels ? 0 : 300.0, 0, pixels ? 1 : -100.0, 0, 0};
    const char* names[8] = {"a0", "a1", "a2", "b0", "b1", "b2", "c1", "c2"};
    const int count = transMode == 8 ? 8 : 6;
    const InteriorOrientation& io = record->Orientation.Interior;
    for (int k = 0; k < count; ++k)
        AddPlain(o, std::string("pixel to image ") + names[k], io.PixelToImagePar[size_t(k)], toImage[k]);
    for (int k = 0; k < count; ++k)
        AddPlain(o, std::string("image to pixel ") + names[k], record->Orientation.ImageToPixel[size_t(k)], toPixel[k]);
    return o;
}

// The stereo model dialog's conversions on the pair with true exterior orientations: "Exterior to rel.
// orient." in the model's method, then (method 0) "Relative to ext. orient." with the true base, which
// gives the images their orientations in the model system of the left image.
Outcome ModelConversionOutcome(Project& p, int left, int right, int method, bool back)
{
    p.OrientAll();
    int counter = 20;
    TModelRecord* model = NewStereoModel(ProjectModels, counter);
    model->LeftImage = p.Image(left);
    model->RightImage = p.Image(right);
    model->Method = uint8_t(method);
    Outcome o;
    o.status = ExteriorToRelative(*model) ? 0 : -1;
    const Relative t = RelativeOf(PoseOf(p.Truth(left)), PoseOf(p.Truth(right)), method);
    if (!back) {
        AddPlain(o, "left X0", model->LeftExterior.X0, 0.0);
        AddPlain(o, "left Y0", model->LeftExterior.Y0, 0.0);
        AddPlain(o, "left Z0", model->LeftExterior.Z0, 0.0);
        AddAngles(o, "left ", model->LeftExterior, t.left);
        AddPlain(o, "right X0 (bx)", model->RightExterior.X0, 1.0);
        AddPlain(o, "right Y0 (by)", model->RightExterior.Y0, method == 0 ? t.by : 0.0);
        AddPlain(o, "right Z0 (bz)", model->RightExterior.Z0, method == 0 ? t.bz : 0.0);
        AddAngles(o, "right ", model->RightExterior, t.right);
        return o;
    }
    if (!RelativeToExterior(*model, t.scale))
        o.status = -1;
    ExteriorOrientation origin;
    ExteriorOrientation second;
    second.X0 = t.scale;
    second.Y0 = t.scale * t.by;
    second.Z0 = t.scale * t.bz;
    AddPose(o, "image " + std::to_string(left) + " ", p.Image(left)->Orientation.Exterior, origin);
    const Matrix3 M = Times(Transposed(FromRecord(p.Truth(left).RotationMatrix)), FromRecord(p.Truth(right).RotationMatrix));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            second.RotationMatrix(r + 1, c + 1) = M(r, c);
    const Angles a = AnglesOf(M);
    second.Omega = a.omega;
    second.Phi = a.phi;
    second.Kappa = a.kappa;
    AddPose(o, "image " + std::to_string(right) + " ", p.Image(right)->Orientation.Exterior, second);
    return o;
}

// "Relative to rel. orient.": the relative orientation computed by dependent pairs turned into the
// form of independent pairs.
Outcome RelativeToRelativeOutcome(Project& p, int left, int right, Pass pass)
{
    Outcome o;
    TModelRecord* model = RelativeOrientationAsTheFrame(left, right, 0, pass, o.status);
    if (!model || o.status != 0)
        return o;
    model->Method = 1;
    RelativeToRelative(*model);
    const Relative t = RelativeOf(PoseOf(p.Truth(left)), PoseOf(p.Truth(right)), 1);
    AddPlain(o, "left X0", model->LeftExterior.X0, 0.0);
    AddAngles(o, "left ", model->LeftExterior, t.left);
    AddPlain(o, "right X0 (bx)", model->RightExterior.X0, 1.0);
    AddPlain(o, "right Y0 (by)", model->RightExterior.Y0, 0.0);
    AddPlain(o, "right Z0 (bz)", model->RightExterior.Z0, 0.0);
    AddAngles(o, "right ", model->RightExterior, t.right);
    return o;
}

// ---- The table ----------------------------------------------------------------------------------------

struct TruthCase {
    std::string name;
    const char* example;
    std::function<void(Project&)> options;  // settings and data as the user leaves them before the command
    std::function<Outcome(Project&, Pass)> run;
    std::vector<int> images;  // whose image points the command reads (for the rounding tolerance)
    int failure = 0;          // a status the case must end with instead of numbers (0: numbers)
};

std::vector<TruthCase> Cases()
{
    std::vector<TruthCase> cases;
    const auto resection = [&](std::string name, const char* example, ResectionRun r,
                               std::function<void(Project&)> options) {
        cases.push_back({std::move(name), example, std::move(options),
                         [r](Project& p, Pass pass) { return ResectionOutcome(p, r, pass); }, {r.image}, 0});
    };
    const auto none = [](Project&) {};

    const auto settings = [](uint8_t method, uint8_t groups, uint8_t raw) {
        return [=](Project&) {
            FunctionSettings.ResectionMethod = method;
            FunctionSettings.ResectionUnknowns = groups;
            FunctionSettings.ResectionRawImageCoords = raw;
        };
    };
    const uint8_t tra = UnknownTranslation | UnknownRotation;
    const uint8_t pri = tra | UnknownPrincipal;
    const uint8_t rad = pri | UnknownRadial;
    const uint8_t all = rad | UnknownTangential | UnknownAffinity;
    const auto outliers = [](uint8_t weighting, double gross) {
        return [=](Project& p) {
            AdjustmentParameters& set = FunctionSettings.AdjustmentPar[ResectionAdjustment];
            set.OutlierDetection = 1;
            set.Weighting = weighting;
            // A point measured 0.05 mm (ten pixels) off.
            if (gross != 0.0)
                p.Image(3)->ImagePoints->Points[4].X += gross;
        };
    };

    // Space resection, three-point start values, translation and rotation: the road of every image.
    for (int image = 1; image <= 8; ++image)
        resection("facade resection image " + std::to_string(image), "facade", {image}, none);
    // Start values of the aerial case (nadir), and typed ones: the project's approximate orientation.
    resection("facade resection image 6, aerial start", "facade", {6},
              [](Project&) { FunctionSettings.ResectionApprox = 1; });
    resection("facade resection image 1, aerial start", "facade", {1},
              [](Project&) { FunctionSettings.ResectionApprox = 1; });
    resection("facade resection image 4, start from the stored values", "facade", {4},
              [](Project&) { FunctionSettings.ResectionApprox = 2; });
    // The outlier test: clean points, and a point 0.05 mm off eliminated or weighted down.
    for (uint8_t weighting : {0, 1, 2})
        resection("facade resection image 3, outlier test, handling " + std::to_string(weighting), "facade", {3},
                  outliers(weighting, 0.0));
    for (uint8_t weighting : {0, 1})
        resection("facade resection image 3, outlier 0.05 mm, handling " + std::to_string(weighting), "facade", {3},
                  outliers(weighting, 0.05));
    // The direct linear transformation; its interior orientation saved with the answer Yes.
    for (int image : {2, 6, 7})
        resection("facade DLT image " + std::to_string(image), "facade", {image, {}, true}, settings(1, tra, 0));
    // Calibration: the principal distance and point on corrected points, with the radial distortion on
    // raw and on corrected points, and every group on raw points.
    for (int image : {2, 4})
        resection("facade resection image " + std::to_string(image) + ", c and principal point", "facade",
                  {image, {}, true}, settings(0, pri, 0));
    for (int image : {2, 5})
        resection("facade resection image " + std::to_string(image) + ", c, principal point, radial, raw points",
                  "facade", {image, {}, true}, settings(0, rad, 1));
    resection("facade resection image 5, c, principal point, radial, corrected points", "facade", {5, {}, true},
              settings(0, rad, 0));
    resection("facade resection image 5, all groups, raw points", "facade", {5, {}, true}, settings(0, all, 1));

    // The demo: the road of worksheet 3, the DLT of worksheet 9, raw points of a camera without distortion.
    for (int image = 1; image <= 4; ++image)
        resection("demo resection image " + std::to_string(image), "demo", {image}, none);
    resection("demo DLT image 1", "demo", {1, {}, true}, settings(1, tra, 0));
    resection("demo resection image 3, raw points", "demo", {3}, settings(0, tra, 1));
    resection("demo resection image 2, c and principal point", "demo", {2, {}, true}, settings(0, pri, 0));

    // Inputs that cannot decide the answer: c and the principal point, or the eleven DLT parameters,
    // from points on one plane (the wall's control points 1 to 6).
    const std::vector<int> wall{1, 2, 3, 4, 5, 6};
    cases.push_back({"facade resection image 2, c and principal point from the wall alone", "facade",
                     settings(0, pri, 0),
                     [wall](Project& p, Pass pass) { return ResectionOutcome(p, {2, wall, true}, pass); }, {2},
                     Status::SingularMatrix});
    cases.push_back({"facade DLT image 2 from the wall alone", "facade", settings(1, tra, 0),
                     [wall](Project& p, Pass pass) { return ResectionOutcome(p, {2, wall, true}, pass); }, {2},
                     Status::SingularMatrix});

    // Forward intersection of the check points: from the true orientations, and on the road after the
    // resection of every image.
    const std::vector<int> facadeImages{1, 2, 3, 4, 5, 6, 7, 8};
    cases.push_back({"facade intersection, true orientations", "facade", [](Project& p) { p.OrientAll(); },
                     [](Project& p, Pass pass) { return IntersectionOutcome(p, pass); }, facadeImages, 0});
    cases.push_back({"facade intersection after the resections", "facade", none,
                     [](Project& p, Pass pass) {
                         Outcome o;
                         for (int image = 1; image <= 8 && o.status == 0; ++image)
                             o.status = ResectAsTheFrame(p, {image}, pass);
                         return o.status == 0 ? IntersectionOutcome(p, pass) : o;
                     },
                     facadeImages, 0});
    cases.push_back({"demo intersection after the resections", "demo", none,
                     [](Project& p, Pass pass) {
                         Outcome o;
                         for (int image = 1; image <= 4 && o.status == 0; ++image)
                             o.status = ResectAsTheFrame(p, {image}, pass);
                         return o.status == 0 ? IntersectionOutcome(p, pass) : o;
                     },
                     {1, 2, 3, 4}, 0});

    // Relative orientation: the normal-case pair and convergent pairs, dependent and independent pairs.
    struct Pair {
        int left, right, method;
    };
    for (const Pair m : {Pair{7, 8, 0}, Pair{7, 8, 1}, Pair{1, 2, 0}, Pair{1, 3, 1}, Pair{4, 5, 1}})
        cases.push_back({"facade relative orientation " + std::to_string(m.left) + "/" + std::to_string(m.right)
                             + (m.method == 0 ? ", dependent pairs" : ", independent pairs"),
                         "facade", none,
                         [m](Project& p, Pass pass) { return RelativeOutcome(p, m.left, m.right, m.method, pass); },
                         {m.left, m.right}, 0});
    // From zero start values the independent pairs of images 1 and 2 (25 degrees apart) do not reach
    // the solution: a failure, not a result.
    cases.push_back({"facade relative orientation 1/2, independent pairs", "facade", none,
                     [](Project& p, Pass pass) { return RelativeOutcome(p, 1, 2, 1, pass); }, {1, 2},
                     Status::Diverged});
    cases.push_back({"demo relative orientation 1/2, dependent pairs", "demo", none,
                     [](Project& p, Pass pass) { return RelativeOutcome(p, 1, 2, 0, pass); }, {1, 2}, 0});

    // Absolute orientation of the models on the control points, applied to the images.
    for (const Pair m : {Pair{7, 8, 0}, Pair{7, 8, 1}, Pair{1, 2, 0}})
        cases.push_back({"facade absolute orientation " + std::to_string(m.left) + "/" + std::to_string(m.right)
                             + (m.method == 0 ? " after dependent pairs" : " after independent pairs"),
                         "facade", none,
                         [m](Project& p, Pass pass) { return AbsoluteOutcome(p, m.left, m.right, m.method, pass); },
                         {m.left, m.right}, 0});
    cases.push_back({"demo absolute orientation 1/2 after dependent pairs", "demo", none,
                     [](Project& p, Pass pass) { return AbsoluteOutcome(p, 1, 2, 0, pass); }, {1, 2}, 0});

    // The stereo normal case of the pair set up without adjustment, and the relative orientation with
    // its outlier test (eliminating or weighting down).
    cases.push_back({"facade relative orientation 7/8, stereo normal case", "facade", none,
                     [](Project& p, Pass pass) {
                         Outcome o;
                         const TModelRecord* model = RelativeOrientationAsTheFrame(7, 8, 2, pass, o.status);
                         if (!model)
                             return o;
                         const Relative t = RelativeOf(PoseOf(p.Truth(7)), PoseOf(p.Truth(8)), 0);
                         AddPlain(o, "left X0", model->LeftExterior.X0, 0.0);
                         AddAngles(o, "left ", model->LeftExterior, t.left);
                         AddPlain(o, "right X0 (bx)", model->RightExterior.X0, 1.0);
                         AddPlain(o, "right Y0 (by)", model->RightExterior.Y0, t.by);
                         AddPlain(o, "right Z0 (bz)", model->RightExterior.Z0, t.bz);
                         AddAngles(o, "right ", model->RightExterior, t.right);
                         return o;
                     },
                     {}, 0});
    for (const Pair m : {Pair{1, 3, 0}, Pair{4, 5, 1}})
        for (uint8_t weighting : {0, 1})
            cases.push_back({"facade relative orientation " + std::to_string(m.left) + "/" + std::to_string(m.right)
                                 + (m.method == 0 ? ", dependent" : ", independent")
                                 + " pairs, outlier 0.05 mm, handling " + std::to_string(weighting),
                             "facade",
                             [weighting, m](Project& p) {
                                 AdjustmentParameters& set = FunctionSettings.AdjustmentPar[RelativeAdjustment];
                                 set.OutlierDetection = 1;
                                 set.Weighting = weighting;
                                 // A point measured 0.05 mm off in y in the right image.
                                 p.Image(m.right)->ImagePoints->Points[3].Y += 0.05;
                             },
                             [m, weighting](Project& p, Pass pass) {
                                 return RelativeOutcome(p, m.left, m.right, m.method, pass, weighting == 0);
                             },
                             {m.left, m.right}, 0});

    // The stereo model dialog's conversions.
    for (int method : {0, 1})
        cases.push_back({"facade model 1/2, exterior to relative orientation, method " + std::to_string(method),
                         "facade", none,
                         [method](Project& p, Pass) { return ModelConversionOutcome(p, 1, 2, method, false); }, {}, 0});
    cases.push_back({"facade model 1/2, relative to exterior orientation", "facade", none,
                     [](Project& p, Pass) { return ModelConversionOutcome(p, 1, 2, 0, true); }, {}, 0});
    cases.push_back({"facade model 1/2, dependent pairs turned into independent pairs", "facade", none,
                     [](Project& p, Pass pass) { return RelativeToRelativeOutcome(p, 1, 2, pass); }, {1, 2}, 0});

    // The start values of the frame's "Initial values" (three-point solutions).
    for (int image : {2, 6})
        cases.push_back({"facade initial values image " + std::to_string(image), "facade", none,
                         [image](Project& p, Pass pass) { return InitialValuesOutcome(p, image, pass); }, {image}, 0});
    cases.push_back({"demo initial values image 2", "demo", none,
                     [](Project& p, Pass pass) { return InitialValuesOutcome(p, 2, pass); }, {2}, 0});

    // The interior orientation of the demo's image 1 by each transformation type its fiducial frame offers.
    for (uint8_t mode : {1, 0, 2, 3, 4, 8})
        cases.push_back({"demo interior orientation image 1, type " + std::to_string(mode), "demo", none,
                         [mode](Project& p, Pass) { return InteriorOutcome(p, 1, mode); }, {}, 0});
    return cases;
}

struct Row {
    const Number* number;
    double tolerance;
};

// Numbers of the demo: its image points are exact, so only the stop of the iterations (corrections
// below 1e-7 mm and rad, 1e-6 for the intersection) stands between a result and the truth.
double DemoTolerance(const Number& n)
{
    switch (n.kind) {
    case Kind::Length:
        return 1e-5;
    case Kind::Angle:
        return 1e-8;
    default:
        return 1e-8 * std::max(1.0, std::fabs(n.truth));
    }
}

class OrientationTruthTest : public testing::TestWithParam<TruthCase> {};

TEST_P(OrientationTruthTest, GivesTheTruthOfTheExample)
{
    const TruthCase& c = GetParam();
    Project p(c.example);
    ASSERT_NO_FATAL_FAILURE(p.Open(Data::AsShipped));
    c.options(p);
    const Outcome result = c.run(p, Pass::First);
    if (c.failure != 0) {
        EXPECT_EQ(result.status, c.failure);
        return;
    }
    ASSERT_EQ(result.status, 0);
    ASSERT_FALSE(result.numbers.empty());

    std::vector<double> tolerance(result.numbers.size(), 0.0);
    if (p.IsFacade()) {
        // The worst the rounding can do: each image coordinate the command reads moved by half a unit.
        for (int number : c.images) {
            TImageRecord* image = p.Image(number);
            for (ImagePointRecord& q : image->ImagePoints->Points)
                for (double* coordinate : {&q.X, &q.Y}) {
                    const double kept = *coordinate;
                    *coordinate = kept + HalfUnit;
                    const Outcome moved = c.run(p, Pass::Again);
                    *coordinate = kept;
                    ASSERT_EQ(moved.status, 0) << "point " << q.PointNumber << " of image " << number;
                    ASSERT_EQ(moved.numbers.size(), result.numbers.size());
                    for (size_t k = 0; k < tolerance.size(); ++k)
                        tolerance[k] += std::fabs(moved.numbers[k].value - result.numbers[k].value);
                }
        }
    } else {
        for (size_t k = 0; k < tolerance.size(); ++k)
            tolerance[k] = DemoTolerance(result.numbers[k]);
    }
    for (size_t k = 0; k < tolerance.size(); ++k) {
        const Number& n = result.numbers[k];
        const double tol = tolerance[k] + n.resolution + 1e-9 * (1.0 + std::fabs(n.truth));
        const bool pass = std::fabs(Deviation(n)) <= tol;
        PrintTruthRow(c.name, n.name, n.truth, n.value, tol, pass);
        EXPECT_TRUE(pass) << n.name << ": " << n.value << " for the true " << n.truth << " (tolerance " << tol << ")";
    }

    if (!p.IsFacade())
        return;
    // On the unrounded projections the command comes twenty times closer.
    Project exact(c.example);
    ASSERT_NO_FATAL_FAILURE(exact.Open(Data::Exact));
    c.options(exact);
    const Outcome e = c.run(exact, Pass::First);
    ASSERT_EQ(e.status, 0);
    ASSERT_EQ(e.numbers.size(), result.numbers.size());
    for (size_t k = 0; k < tolerance.size(); ++k) {
        const Number& n = e.numbers[k];
        const double tol = tolerance[k] / 20.0 + n.resolution + 1e-9 * (1.0 + std::fabs(n.truth));
        const bool pass = std::fabs(Deviation(n)) <= tol;
        PrintTruthRow(c.name + " (exact points)", n.name, n.truth, n.value, tol, pass);
        EXPECT_TRUE(pass) << n.name << " on exact points: " << n.value << " for the true " << n.truth << " (tolerance "
                          << tol << ")";
    }
}

std::string CaseName(const testing::TestParamInfo<TruthCase>& info)
{
    std::string name;
    for (char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, OrientationTruthTest, testing::ValuesIn(Cases()), CaseName);

}  // namespace
