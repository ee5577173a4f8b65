/*
 * Builds repeatable camera setups from per-kind constants. base gives the geometry of each kind,
 * and SyntheticInterior turns it into an interior orientation. The distortion coefficients are
 * scaled by the format-corner radius and the kind's amplitude as the calibration model requires.
 * SyntheticObjectPoints lays out a jittered point field, and SyntheticImage places the camera at a
 * numbered station. SyntheticPhotograph projects the points, distorts them and keeps those inside
 * the format window. jitter is a fixed function of index and seed, so every result repeats
 * exactly. AddCloseRangePair places its images into the global ProjectImages.
 */
#include "SyntheticCameras.h"

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Transform2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// A repeatable jitter in [-1, 1] for index i.
double jitter(int i, double seed)
{
    // The fractional part of a scaled sine, in [0, 1), is stretched to [-1, 1). The seed picks
    // another sequence for the same index; the point generators use seeds 1 to 4 for a point's
    // coordinates, and SyntheticImage uses 5 and 6.
    const double v = std::sin(i * 12.9898 + seed * 78.233) * 43758.5453;
    return 2.0 * (v - std::floor(v)) - 1.0;
}

// The braced initialisers in base fill these fields in declaration order. ck is negative for every
// kind.
struct KindBase {
    double ck, xh, yh;     // principal distance and point
    double halfW, halfH;   // half the format window
    double px;             // pixel size
    int sx, sy;            // picture size
    double amplitude;      // distortion relative to a consumer close-range lens
    const char* unit;
};

// Any kind value not listed falls through to the close-range constants.
KindBase base(SyntheticCameraKind kind)
{
    switch (kind) {
    case SyntheticCameraKind::Aerial:
        // Aerial lenses are corrected to a few micrometres.
        return {-153.12, 0.008, -0.011, 115.0, 115.0, 0.015, 15333, 15333, 0.03, "mm"};
    case SyntheticCameraKind::CloseRangePixels: {
        const double p = 0.006;
        // The millimetre constants are divided by the pixel size, so px becomes 1. For example, ck
        // = -24.3 / 0.006 = -4050 and halfW = 18 / 0.006 = 3000.
        return {-24.3 / p, 0.083 / p, -0.114 / p, 18.0 / p, 12.0 / p, 1.0, 6000, 4000, 1.0, "pixel"};
    }
    case SyntheticCameraKind::CloseRange:
    default:
        return {-24.3, 0.083, -0.114, 18.0, 12.0, 0.006, 6000, 4000, 1.0, "mm"};
    }
}

// Field angle (degrees) -> image radius of a lens with f tan(theta) (1 + m theta²), every 2 degrees
// from 0 until the radius passes the limit.
XYcoordinates lensMapTable(double focal, double m, double radiusLimit)
{
    // The entry that first passes the limit is kept before the loop stops, so the table covers the
    // whole limit. For the close-range camera (focal 24.3, m -0.03, limit 2 * 21.63), 60 degrees
    // gives about 40.7 and 62 degrees about 44.1. That makes 32 entries, from 0 to 62 degrees.
    XYcoordinates table;
    for (int k = 0;; ++k) {
        const double angle = 2.0 * k;
        const double theta = angle * pi / 180.0;
        ImagePointRecord e;
        e.X = angle;
        e.Y = focal * std::tan(theta) * (1.0 + m * theta * theta);
        table.push_back(e);
        // The 80-degree stop also keeps theta well below 90 degrees, where tan grows without
        // bound.
        if (e.Y > radiusLimit || angle >= 80.0)
            break;
    }
    return table;
}

void setRadial(InteriorOrientation& io, double rc, double amplitude)
{
    // The powers of the corner radius make A1 rc², A2 rc⁴ and A3 rc⁶ equal -0.012, 0.004 and
    // -0.0008 times the amplitude. The size of the terms at the corners is therefore the same in
    // millimetres and in pixels.
    io.A1 = -0.012 * amplitude / (rc * rc);
    io.A2 = 0.004 * amplitude / std::pow(rc, 4);
    io.A3 = -0.0008 * amplitude / std::pow(rc, 6);
}

void setDecentringAndAffinity(InteriorOrientation& io, double rc, double amplitude)
{
    // B1 and B2 are divided by rc once, while the affinity terms C1 and C2 depend only on the
    // amplitude.
    io.B1 = 1e-4 * amplitude / rc;
    io.B2 = -6e-5 * amplitude / rc;
    io.C1 = 1.5e-4 * amplitude;
    io.C2 = -8e-5 * amplitude;
}

} // namespace

const std::vector<SyntheticModelCase>& SyntheticModelCases()
{
    constexpr uint16_t PPt = DistortionPrincipalPoint, Rad = DistortionRadial, Tan = DistortionDecentring,
                       Aff = DistortionAffinity, All = DistortionAll, Ang = DistortionAngular,
                       SpA = DistortionFisheyeStereo, SpO = DistortionFisheyeOrthographic,
                       SpG = DistortionFisheyeEquidistant, Map = DistortionLensMap;
    // A function-local static, built on the first call and returned by reference afterwards.
    // CalibrationNoModel appears once with 0 and once with DistortionNone as its flags.
    static const std::vector<SyntheticModelCase> cases{
        {"Default All", CalibrationDefault, All},
        {"Default PPt", CalibrationDefault, PPt},
        {"Default Rad", CalibrationDefault, Rad},
        {"Default Tan", CalibrationDefault, Tan},
        {"Default Aff", CalibrationDefault, Aff},
        {"Default Rad Tan Aff", CalibrationDefault, uint16_t(Rad | Tan | Aff)},
        {"Angle Ang", CalibrationAngle, Ang},
        {"Angle PPt Tan Aff Ang", CalibrationAngle, uint16_t(PPt | Tan | Aff | Ang)},
        {"Brown All", CalibrationBrown, All},
        {"Spherical PPt SpA", CalibrationSpherical, uint16_t(PPt | SpA)},
        {"Spherical PPt SpO", CalibrationSpherical, uint16_t(PPt | SpO)},
        {"Spherical PPt SpG", CalibrationSpherical, uint16_t(PPt | SpG)},
        {"Spherical SpG", CalibrationSpherical, SpG},
        {"Spherical SpA SpG", CalibrationSpherical, uint16_t(SpA | SpG)},
        {"Lens map Map", CalibrationLensMap, Map},
        {"Lens map PPt Map", CalibrationLensMap, uint16_t(PPt | Map)},
        {"No model none", CalibrationNoModel, 0},
        {"No model None", CalibrationNoModel, DistortionNone},
        {"No model PPt", CalibrationNoModel, PPt},
        {"Mixed All Map", CalibrationMixed, uint16_t(All | Map)},
        {"Mixed PPt Tan Aff Map", CalibrationMixed, uint16_t(PPt | Tan | Aff | Map)},
    };
    return cases;
}

const std::vector<SyntheticCameraKind>& SyntheticCameraKinds()
{
    static const std::vector<SyntheticCameraKind> kinds{SyntheticCameraKind::CloseRange, SyntheticCameraKind::Aerial,
                                                        SyntheticCameraKind::CloseRangePixels};
    return kinds;
}

const char* SyntheticCameraKindName(SyntheticCameraKind kind)
{
    switch (kind) {
    case SyntheticCameraKind::Aerial:
        return "aerial";
    case SyntheticCameraKind::CloseRangePixels:
        return "close range in pixels";
    case SyntheticCameraKind::CloseRange:
    default:
        return "close range";
    }
}

double SyntheticMillimetresPerUnit(SyntheticCameraKind kind)
{
    // The same 0.006 that base divides by for the pixel kind.
    return kind == SyntheticCameraKind::CloseRangePixels ? 0.006 : 1.0;
}

InteriorOrientation SyntheticInterior(SyntheticCameraKind kind, uint8_t model)
{
    const KindBase b = base(kind);
    InteriorOrientation io;
    InitInteriorOrientation(io);
    io.CameraName = QStringLiteral("Synthetic %1").arg(QString::fromLatin1(SyntheticCameraKindName(kind)));
    io.Ck = b.ck;
    io.Xh = b.xh;
    io.Yh = b.yh;
    io.FormatXmin = -b.halfW;
    io.FormatXmax = b.halfW;
    io.FormatYmin = -b.halfH;
    io.FormatYmax = b.halfH;
    io.FormatWidth = 2.0 * b.halfW;
    io.FormatHeight = 2.0 * b.halfH;
    io.Px = b.px;
    io.Py = b.px;
    io.Sx = b.sx;
    io.Sy = b.sy;
    // Focal is the positive size of Ck. The spherical model below changes both together.
    io.Focal = std::abs(b.ck);
    io.Model = model;
    SetImageToPixelTransform(b.sx, b.sy, io.ImageToPixelPar, b.px, b.px);
    // For the close-range kind the arguments are -18, 0.006, 0, 12, 0 and -0.006: half the format
    // in millimetres and the pixel size, with a negative y scale.
    SetTransform2D(io.PixelToImagePar, -b.sx / 2.0 * b.px, b.px, 0, b.sy / 2.0 * b.px, 0, -b.px, 0, 0);

    // For example, hypot(18, 12) = 21.63 mm for close range, hypot(115, 115) = 162.6 mm for
    // aerial, and 3605.6 px for the pixel kind.
    const double rc = std::hypot(b.halfW, b.halfH);  // radius of the format corners
    const double amp = b.amplitude;
    switch (model) {
    case CalibrationDefault:
        // For close range, R0 = 0.7 * 21.63 = 15.14 mm.
        io.R0 = 0.7 * rc;
        setRadial(io, rc, amp);
        setDecentringAndAffinity(io, rc, amp);
        break;
    case CalibrationAngle:
        // Unlike setRadial, the angle model's coefficients are multiplied by rc, not divided by
        // its powers.
        io.A1 = -0.01 * amp * rc;
        io.A2 = 0.004 * amp * rc;
        io.A3 = -0.002 * amp * rc;
        io.A4 = 5e-4 * amp * rc;
        io.A5 = -1e-4 * amp * rc;
        io.A6 = 2e-5 * amp * rc;
        io.A7 = -5e-6 * amp * rc;
        setDecentringAndAffinity(io, rc, amp);
        break;
    case CalibrationBrown:
        io.K0 = 2e-4 * amp;
        setRadial(io, rc, amp);
        setDecentringAndAffinity(io, rc, amp);
        break;
    case CalibrationSpherical:
        // A short principal distance: the format corners lie near 50 degrees off the axis.
        io.Ck = -1.25 * rc;
        // For close range this gives Ck -27.04 and Focal 27.04 mm. The other distortion parameters
        // stay as InitInteriorOrientation left them.
        io.Focal = 1.25 * rc;
        break;
    case CalibrationLensMap:
        // The table is built with the positive focal length, out to twice the corner radius.
        io.LensMapTable = lensMapTable(io.Focal, -0.03 * amp, 2.0 * rc);
        io.LensMap = QStringLiteral("synthetic.map");
        break;
    case CalibrationMixed:
        // The default model's parameters together with the lens-map table.
        io.R0 = 0.7 * rc;
        setRadial(io, rc, amp);
        setDecentringAndAffinity(io, rc, amp);
        io.LensMapTable = lensMapTable(io.Focal, -0.03 * amp, 2.0 * rc);
        io.LensMap = QStringLiteral("synthetic.map");
        break;
    case CalibrationNoModel:
    // The no-model case and any unknown model get only the base geometry.
    default:
        break;
    }
    return io;
}

TCameraRecord SyntheticCamera(SyntheticCameraKind kind, uint8_t model)
{
    TCameraRecord camera;
    InitCameraRecord(camera, kind == SyntheticCameraKind::Aerial ? 4 : 0);
    camera.Interior = SyntheticInterior(kind, model);
    camera.Camera = camera.Interior.CameraName;
    // The format name is the unit string of the kind, "mm" or "pixel".
    camera.FormatName = QString::fromLatin1(base(kind).unit);
    camera.Modified = false;
    return camera;
}

XYZcoordinates SyntheticObjectPoints(SyntheticCameraKind kind)
{
    XYZcoordinates points;
    // Numbers keep counting across the rows. The aerial field has 9 x 13 = 117 points (1001 to
    // 1117), the other kinds 7 x 9 = 63 points (1001 to 1063).
    int number = 1001;
    if (kind == SyntheticCameraKind::Aerial) {
        for (int j = 0; j < 9; ++j) {
            for (int i = 0; i < 13; ++i, ++number) {
                ObjectPointRecord p;
                p.PointNumber = number;
                p.X = 200.0 * i + 40.0 * jitter(number, 1);
                p.Y = 200.0 * j + 40.0 * jitter(number, 2);
                // A 200 m grid, moved up to 40 m. Heights lie within 250 ± 70 m, because the wave
                // adds up to ±50 m and the jitter ±20 m.
                p.Z = 250.0 + 50.0 * std::sin(p.X / 400.0) * std::cos(p.Y / 300.0) + 20.0 * jitter(number, 3);
                points.push_back(p);
            }
        }
        return points;
    }
    // A field on the ground with every third point on a post up to a metre high.
    for (int j = 0; j < 7; ++j) {
        for (int i = 0; i < 9; ++i, ++number) {
            ObjectPointRecord p;
            p.PointNumber = number;
            p.X = -2.0 + 0.5 * i + 0.1 * jitter(number, 1);
            p.Y = -1.5 + 0.5 * j + 0.1 * jitter(number, 2);
            // A number divisible by 3 (1002, 1005, ...) gets a height of 0.2 to 1.0 m; all others
            // lie within ±0.02 m of the ground.
            p.Z = number % 3 == 0 ? 0.6 + 0.4 * jitter(number, 3) : 0.02 * jitter(number, 4);
            points.push_back(p);
        }
    }
    return points;
}

double SyntheticObjectExtent(const XYZcoordinates& points)
{
    // No points give an extent of 0. Otherwise the ±1e300 starting bounds are replaced by the
    // first point.
    if (points.empty())
        return 0.0;
    double lo[3] = {1e300, 1e300, 1e300};
    double hi[3] = {-1e300, -1e300, -1e300};
    for (const ObjectPointRecord& p : points) {
        const double v[3] = {p.X, p.Y, p.Z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

int SyntheticStationCount(SyntheticCameraKind kind)
{
    return kind == SyntheticCameraKind::Aerial ? 4 : 6;
}

ImageParameterSet SyntheticImage(SyntheticCameraKind kind, uint8_t model, int station)
{
    ImageParameterSet S;
    S.Interior = SyntheticInterior(kind, model);
    // The image set gets its own image-to-pixel block from the interior's pixel count and size.
    SetImageToPixelTransform(S.Interior.Sx, S.Interior.Sy, S.ImageToPixel, S.Interior.Px, S.Interior.Py);
    ExteriorOrientation& E = S.Exterior;
    InitExteriorOrientation(E);
    E.CoordSystem = 2;
    E.RotationOrder = 0;
    if (kind == SyntheticCameraKind::Aerial) {
        // The aerial stations advance 900 m along X per station. Omega alternates its sign, and
        // Phi grows by 0.01 per station.
        E.X0 = 500.0 + 900.0 * station;
        E.Y0 = 800.0 + 15.0 * jitter(station, 5);
        E.Z0 = 1750.0 + 10.0 * jitter(station, 6);
        E.Omega = 0.01 * (station % 2 == 0 ? 1.0 : -1.0);
        E.Phi = -0.015 + 0.01 * station;
        E.Kappa = 0.02;
    } else {
        // Around the field, 4 m out and 3.5 m up, every other image turned to portrait.
        const double azimuth = station * pi / 3.0 + 0.2;
        const Vector3 P0{4.0 * std::cos(azimuth), 4.0 * std::sin(azimuth), 3.5};
        const Vector3 P1{0.0, 0.0, 0.3};
        Matrix3x3 R;
        LookAtOrientation(P0, P1, E.Omega, E.Phi, E.Kappa, R);
        // Kappa is adjusted after the look-at angles: 0.1 more on even stations, pi/2 on odd ones.
        // The rotation matrix must then be built from the final angles, which is why
        // RotationMatrix follows.
        E.Kappa += station % 2 == 0 ? 0.1 : pi / 2;
        E.X0 = P0.X;
        E.Y0 = P0.Y;
        E.Z0 = P0.Z;
    }
    RotationMatrix(E.RotationMatrix, 0, E.Omega, E.Phi, E.Kappa);
    const double distance = kind == SyntheticCameraKind::Aerial ? 1500.0 : 5.3;
    // For example, 5.3 / 24.3 = 0.218 for close range, 5.3 / 4050 for the pixel kind, and 1500 /
    // 153.12 = 9.80 for aerial.
    E.MeanScale = distance / std::abs(S.Interior.Ck);
    // SavedExterior holds the finished exterior orientation, matrix included.
    S.SavedExterior = E;
    return S;
}

XYcoordinates SyntheticPhotograph(const ImageParameterSet& image, const XYZcoordinates& points, uint16_t flags)
{
    XYcoordinates measured;
    InteriorOrientation io = image.Interior;
    const ExteriorOrientation& E = image.Exterior;
    const Matrix3x3& R = E.RotationMatrix;
    for (const ObjectPointRecord& P : points) {
        // In front of the camera: the viewing direction is the camera's -z axis.
        const double depth = -(R(1, 3) * (P.X - E.X0) + R(2, 3) * (P.Y - E.Y0) + R(3, 3) * (P.Z - E.Z0));
        if (depth <= 0.0)
            continue;
        ImagePointRecord ideal;
        if (!ObjectToImage(P, image, ideal))
            continue;
        ImagePointRecord m;
        // The distortion uses a copy of the interior orientation and the caller's flags.
        ApplyDistortion(ideal, m, io, flags);
        // The format test uses the distorted position, so a point counts as inside by where it
        // would be measured. Points exactly on the edge are kept.
        if (m.X < io.FormatXmin || m.X > io.FormatXmax || m.Y < io.FormatYmin || m.Y > io.FormatYmax)
            continue;
        m.PointNumber = P.PointNumber;
        m.ImageNumber = 0;
        measured.push_back(m);
    }
    return measured;
}

XYcoordinates FormatGrid(const InteriorOrientation& io, int n)
{
    XYcoordinates grid;
    // The grid is numbered row by row from 1. n of 1 gives a single point at the window centre, n
    // of 3 gives u = 0, 0.5, 1, and n of 0 or less gives an empty grid.
    grid.reserve(static_cast<std::size_t>(n * n));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            ImagePointRecord p;
            p.PointNumber = j * n + i + 1;
            const double u = n > 1 ? static_cast<double>(i) / (n - 1) : 0.5;
            const double v = n > 1 ? static_cast<double>(j) / (n - 1) : 0.5;
            p.X = io.FormatXmin + u * (io.FormatXmax - io.FormatXmin);
            p.Y = io.FormatYmin + v * (io.FormatYmax - io.FormatYmin);
            grid.push_back(p);
        }
    }
    return grid;
}

void SetFullFrameFormat(InteriorOrientation& io)
{
    // Fixed millimetre values, whatever the unit of the camera.
    io.FormatXmin = -18.0;
    io.FormatXmax = 18.0;
    io.FormatYmin = -12.0;
    io.FormatYmax = 12.0;
    io.FormatWidth = 36.0;
    io.FormatHeight = 24.0;
}

void AddCloseRangePair(TImageRecord* images[2])
{
    for (int k = 0; k < 2; ++k) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k + 1;
        image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, k);
        // The raw pointer is taken before the unique_ptr is moved into the project's list.
        images[k] = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
    }
}
