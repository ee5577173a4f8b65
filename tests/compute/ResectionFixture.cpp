/*
 * Builds the synthetic resection scenes the tests use and the environment they run in. The scene
 * constructor draws a synthetic camera and a true exterior orientation, aerial or close-range. It
 * then places object points either on a plane grid or at random in a box around the object centre,
 * keeping only those whose projection through ProjectPoint lands inside the image format. Start,
 * AddNoise, AddGrossError and MovePoint then derive starting values or disturb the image points in
 * place. Every random value comes from generators seeded by the caller, so a given seed always
 * yields the same scene.
 */
#include "ResectionFixture.h"

#include "CameraModel.h"
#include "Matrix.h"
#include "ResectionAdjust.h"
#include "Settings.h"
#include "TextFiles.h"
#include "Rotations.h"
#include "SyntheticCameras.h"

#include <cmath>

namespace {

double Uniform(std::mt19937& rng, double a, double b)
{
    // A fresh distribution is made on each call and only the generator carries state, so the order
    // of the calls decides which number each value gets; reordering them changes every scene of a
    // seed.
    return std::uniform_real_distribution<double>(a, b)(rng);
}

} // namespace

bool ProjectPoint(const ImageParameterSet& par, const ObjectPointRecord& object, ImagePointRecord& image)
{
    ImagePointRecord ideal;
    // On failure the function returns false before image is written, and the constructor skips
    // that point.
    if (!ObjectToImage(object, par, ideal))
        return false;
    InteriorOrientation io = par.Interior;
    ApplyDistortion(ideal, image, io, DistortionAll);
    // The point number is copied so that image and object points pair up by number.
    image.PointNumber = object.PointNumber;
    return true;
}

ResectionScene::ResectionScene(const SceneOptions& opt)
    : options(opt)
{
    // The camera, the orientation and all the points come from this one generator, so equal
    // options give equal scenes.
    std::mt19937 rng(opt.seed);
    InteriorOrientation& io = truth.Interior;
    io = SyntheticInterior(opt.aerial ? SyntheticCameraKind::Aerial : SyntheticCameraKind::CloseRange,
                           CalibrationNoModel);
    if (!opt.distortion) {
        // Without calibration unknowns the image points are ideal and relative to the principal point.
        io.Xh = 0.0;
        io.Yh = 0.0;
    }
    ExteriorOrientation& e = truth.Exterior;
    double halfW = 0, halfH = 0;
    Vector3 centre;
    double depth = 0;  // half extent of the object volume along Z
    double half = 0;   // half extent in X and Y
    if (opt.aerial) {
        halfW = io.FormatXmax;
        halfH = io.FormatYmax;
        flyingHeight = 1500.0;
        terrainZ = opt.terrainZ;
        centre = Vector3{5000.0, 8000.0, terrainZ};
        Vector3 P0{centre.X + Uniform(rng, -50, 50), centre.Y + Uniform(rng, -50, 50), terrainZ + flyingHeight};
        // A nearly vertical image: omega and phi stay within 0.03 radians.
        const double omega = Uniform(rng, -0.03, 0.03), phi = Uniform(rng, -0.03, 0.03);
        // value_or gets its argument evaluated before the call, so a number is drawn even when
        // kappa is fixed; the draws for the points that follow are the same either way.
        const double kappa = opt.kappa.value_or(Uniform(rng, -opt.maxKappa, opt.maxKappa));
        e.X0 = P0.X;
        e.Y0 = P0.Y;
        e.Z0 = P0.Z;
        RotationMatrix(e.RotationMatrix, 0, omega, phi, kappa);
        e.Omega = omega;
        e.Phi = phi;
        e.Kappa = kappa;
        distance = flyingHeight;
        // Points fill a box 2200 wide in X and Y and 160 deep around the terrain height.
        half = 1100.0;
        depth = 80.0;
        if (opt.distortion) {
            io.A1 = -3e-7;
            io.A2 = 4e-12;
            if (opt.decentring) {
                io.B1 = 2e-7;
                io.B2 = -1e-7;
                io.C1 = 1e-4;
                io.C2 = -5e-5;
            }
        }
    } else {
        halfW = io.FormatXmax;
        halfH = io.FormatYmax;
        centre = Vector3{120.0, -40.0, 15.0};
        distance = 6.0;
        const bool grid = opt.gridColumns > 0 && opt.gridRows > 0;
        const double azimuth = Uniform(rng, 0, 2 * M_PI);
        // With a grid the elevation is 90 degrees minus the tilt, so a tilt of 30 to 50 degrees
        // puts the camera 40 to 60 degrees above the plane; otherwise it lies between 0.3 and 1.1
        // radians.
        const double elevation =
            grid ? M_PI / 2 - Uniform(rng, opt.minTilt, opt.maxTilt) : Uniform(rng, 0.3, 1.1);
        // The camera sits on a sphere of radius distance around the centre, at the drawn azimuth
        // and elevation.
        const Vector3 P0{centre.X + distance * std::cos(elevation) * std::cos(azimuth),
                         centre.Y + distance * std::cos(elevation) * std::sin(azimuth),
                         centre.Z + distance * std::sin(elevation)};
        double omega = 0, phi = 0, kappa = 0;
        Matrix3x3 R;
        // omega and phi come from pointing the camera at the centre. kappa is then replaced, again
        // with a draw made even when it is fixed.
        LookAtOrientation(P0, centre, omega, phi, kappa, R);
        kappa = opt.kappa.value_or(Uniform(rng, -opt.maxKappa, opt.maxKappa));
        RotationMatrix(e.RotationMatrix, 0, omega, phi, kappa);
        e.X0 = P0.X;
        e.Y0 = P0.Y;
        e.Z0 = P0.Z;
        e.Omega = omega;
        e.Phi = phi;
        e.Kappa = kappa;
        half = 1.2;
        depth = 0.8;
        if (opt.distortion) {
            io.A1 = -5e-5;
            io.A2 = 1e-8;
            if (opt.decentring) {
                io.B1 = 2e-5;
                io.B2 = -1.5e-5;
                io.C1 = 1e-4;
                io.C2 = -5e-5;
            }
        }
    }
    if (opt.gridColumns > 0 && opt.gridRows > 0) {
        // Targets on the plane Z = centre.Z; those outside the picture are left out.
        int number = 1;
        for (int r = 0; r < opt.gridRows; ++r)
            for (int c = 0; c < opt.gridColumns; ++c, ++number) {
                ObjectPointRecord p;
                const double d = opt.gridSpacing;
                // The grid is centred on the object centre: with 5 columns the offsets run from -2
                // to 2 spacings. number counts every cell, skipped ones too, so row 1, column 2 of
                // a 5-column grid is point 8.
                SetObjectPoint(number, p, centre.X + d * (c - 0.5 * (opt.gridColumns - 1)),
                               centre.Y + d * (r - 0.5 * (opt.gridRows - 1)), centre.Z);
                ImagePointRecord q;
                if (!ProjectPoint(truth, p, q) || std::fabs(q.X) > halfW || std::fabs(q.Y) > halfH)
                    continue;
                AddPointXYZStamped(object, p, 0.0);
                AddPointXY(image, q);
            }
    }
    // Points spread over the picture; only those inside the format are kept.
    for (int number = 1; opt.gridColumns <= 0 && image.Count < opt.points; ++number) {
        // Coordinates on a binary grid, so that the shifted scene holds exactly the same points.
        const auto grid = [](double v) { return std::ldexp(std::round(std::ldexp(v, 20)), -20); };
        // Rejected points still use up a number, so the kept points can have gaps in their
        // numbering; the loop ends once opt.points points are kept.
        ObjectPointRecord p;
        // Scaling by 2^20, rounding and scaling back puts each coordinate on a multiple of 2^-20,
        // about 9.5e-7.
        SetObjectPoint(number, p, grid(centre.X + Uniform(rng, -half, half)), grid(centre.Y + Uniform(rng, -half, half)),
                       grid(centre.Z + Uniform(rng, -depth, depth)));
        ImagePointRecord q;
        if (!ProjectPoint(truth, p, q) || std::fabs(q.X) > halfW || std::fabs(q.Y) > halfH)
            continue;
        AddPointXYZStamped(object, p, 0.0);
        AddPointXY(image, q);
    }
    // Object points and projection centre move by the same amount, so the image points stay valid;
    // the bounds are recomputed for the moved points.
    if (opt.shiftX != 0.0) {
        for (ObjectPointRecord& p : object.Points)
            p.X += opt.shiftX;
        e.X0 += opt.shiftX;
        UpdateBoundsXYZ(object);
    }
}

// Each coordinate moves by a uniform draw of up to position times distance either way; e.g.
// position 0.01 at close range moves it by up to 0.06. The rotation matrix is rebuilt so that it
// agrees with the moved angles.
ImageParameterSet ResectionScene::Start(double position, double angle, bool plainInterior, unsigned seed) const
{
    std::mt19937 rng(seed);
    ImageParameterSet start = truth;
    ExteriorOrientation& e = start.Exterior;
    e.X0 += Uniform(rng, -position, position) * distance;
    e.Y0 += Uniform(rng, -position, position) * distance;
    e.Z0 += Uniform(rng, -position, position) * distance;
    e.Omega += Uniform(rng, -angle, angle);
    e.Phi += Uniform(rng, -angle, angle);
    e.Kappa += Uniform(rng, -angle, angle);
    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    if (plainInterior) {
        InteriorOrientation& io = start.Interior;
        io.Ck *= 1.01;
        io.Xh = io.Yh = 0.0;
        io.A1 = io.A2 = io.A3 = 0.0;
        io.B1 = io.B2 = io.C1 = io.C2 = 0.0;
    }
    return start;
}

void ResectionScene::AddNoise(double sigma, std::mt19937& rng)
{
    // Each coordinate gets its own draw, so x and y are disturbed independently. The rng keeps its
    // state between calls, so repeated calls add different noise.
    std::normal_distribution<double> noise(0.0, sigma);
    for (ImagePointRecord& p : image.Points) {
        p.X += noise(rng);
        p.Y += noise(rng);
    }
}

void ResectionScene::AddGrossError(int index, double size, std::mt19937& rng)
{
    ImagePointRecord& p = image.Points[static_cast<std::size_t>(index)];
    // index must be below Count(). One uniform draw picks the sign, each with probability one
    // half, and y stays as it is.
    p.X += Uniform(rng, 0, 1) < 0.5 ? -size : size;
}

void ResectionScene::MovePoint(int index, double size, double angle)
{
    ImagePointRecord& p = image.Points[static_cast<std::size_t>(index)];
    // For example, an angle of pi/2 moves the point by size in y only.
    p.X += size * std::cos(angle);
    p.Y += size * std::sin(angle);
}

ResectionTestEnvironment::ResectionTestEnvironment()
{
    // Global state is reset first, so no earlier test leaks settings, open text files or module
    // state into this one.
    ResetSettings();
    ResetTextFiles();
    ResetResectionModule();
    ResetMatrixModule();
    ReportFolder = folder.path() + QLatin1Char('/');
}

ResectionTestEnvironment::~ResectionTestEnvironment()
{
    ResetTextFiles();
    ResetResectionModule();
}
