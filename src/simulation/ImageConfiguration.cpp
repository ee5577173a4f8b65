/*
 * Computes camera stations for each image scheme and turns them into oriented image records in the
 * project. PlanImageBlock checks the values with CheckBlockParameters, then fills a TBlockPlan
 * from an aerial grid, rings or sphere points aimed by LookingAtOrigin, a stereo pair or object
 * points. CreateBlockImages hands each station's record to an adder such as AddNewImageToProject,
 * sets camera and exterior orientation, and adds noise only after all records exist. Preview
 * records are flagged by MarkPreviewImages and later removed from the shared ProjectImages list by
 * DeletePreviewImages.
 */
#include "ImageConfiguration.h"

#include "CameraRecord.h"
#include "ElementPoints.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "Matrix33.h"
#include "Noise.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Services.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kImgCfgPi = std::numbers::pi;

bool imgCfgInRange(double value, double minimum, double maximum)
{
    // NaN and infinities fail; both bounds are inclusive.
    return std::isfinite(value) && value >= minimum && value <= maximum;
}

// Rounding to the nearest integer with halves to the even neighbour (the default rounding mode).
double imgCfgRoundEven(double value)
{
    // nearbyint follows the current rounding mode; under the default mode 2.5 gives 2 and 3.5
    // gives 4.
    return std::nearbyint(value);
}

TImageStation imgCfgStation(double x, double y, double z, double omega, double phi, double kappa)
{
    return TImageStation{x, y, z, omega, phi, kappa};
}

// Stations of a ring: n = round(2 pi / angle); none for an angle outside (0, pi] or fewer than
// minimum stations.
int imgCfgRingCount(double angle, int minimum)
{
    // The negated test also rejects NaN. Example: angle pi/2 gives n = 4, while angle pi gives n =
    // 2, which is too few for a minimum of 3 but enough for a minimum of 2.
    if (!(angle > 0.0) || angle > kImgCfgPi)
        return 0;
    const int n = static_cast<int>(imgCfgRoundEven(2.0 * kImgCfgPi / angle));
    return n < minimum ? 0 : n;
}

void imgCfgAerialStations(int scheme, const TImageBlockParameters& p, const TBlockCamera& camera, TBlockPlan& plan)
{
    // The image scale divides by C, so a zero or NaN principal distance leaves the plan empty with
    // Count 0.
    if (!(camera.C > 0.0))
        return;
    const double m = p.Distance / camera.C;
    // Example: Distance 5000, C 100 and Width 230 give m = 50; with Overlap 0.6, bx = 0.4 * 230 *
    // 50 = 4600.
    const double bx = (1.0 - p.Overlap) * camera.Width * m;
    const double by = (1.0 - p.Sidelap) * camera.Height * m;
    const double lx = p.XTo - p.XFrom, ly = p.YTo - p.YFrom;
    if (!(bx > 0.0) || !(by > 0.0) || !(lx > 0.0) || !(ly > 0.0))
        return;
    // Example: lx = 10000 and bx = 4600 give round(2.17) + 1 = 3 stations per strip, so the last
    // station need not land exactly on XTo.
    const double nxd = imgCfgRoundEven(lx / bx) + 1.0, nyd = imgCfgRoundEven(ly / by) + 1.0;
    const double perStation = scheme == SchemeOblique ? 5.0 : 1.0;
    const double total = nxd * nyd * perStation;
    // Clamping before the cast keeps a huge total inside the long long range; Count is set even
    // for a refused plan so the caller can report the size.
    plan.Count = total > 9e18 ? static_cast<long long>(9e18) : static_cast<long long>(total);
    // The refusal comes before any push, so a refused plan has no stations.
    if (total > MaxBlockImages) {
        plan.Refused = true;
        return;
    }
    const int nx = static_cast<int>(nxd), ny = static_cast<int>(nyd);
    const double a = p.Direction, g = p.ObliqueAngle;
    double kappa = -a;
    double s = 1.0;
    for (int j = 0; j < ny; ++j) {
        if (j > 0) {
            // Alternate strips are flown in the opposite direction.
            kappa = kImgCfgPi / 2.0 - a - s * kImgCfgPi / 2.0;
            s = -s;
        }
        const double y = j * by;
        for (int i = 0; i < nx; ++i) {
            const double x = i * bx;
            // Strip coordinates (x along, y across) are rotated by Direction about (XFrom, YFrom);
            // with a = 0 this is simply XFrom + x, YFrom + y.
            const double X0 = p.XFrom + std::cos(a) * x + std::sin(a) * y;
            const double Y0 = p.YFrom - std::sin(a) * x + std::cos(a) * y;
            plan.Stations.push_back(imgCfgStation(X0, Y0, p.Distance, 0.0, 0.0, kappa));
            // Four tilted views per station (plus and minus g in omega, then in phi) after the
            // vertical one, which matches perStation = 5.
            if (scheme == SchemeOblique) {
                plan.Stations.push_back(imgCfgStation(X0, Y0, p.Distance, g, 0.0, kappa));
                plan.Stations.push_back(imgCfgStation(X0, Y0, p.Distance, -g, 0.0, kappa));
                plan.Stations.push_back(imgCfgStation(X0, Y0, p.Distance, 0.0, g, kappa));
                plan.Stations.push_back(imgCfgStation(X0, Y0, p.Distance, 0.0, -g, kappa));
            }
        }
    }
}

}  // namespace

QStringList SchemeCategoryNames()
{
    // The position in this list is the category index that SchemesOfCategory takes.
    return {QStringLiteral("Aerial image flight"), QStringLiteral("Close range"), QStringLiteral("Miscellaneous")};
}

std::vector<TSchemeEntry> SchemesOfCategory(int category)
{
    // Each entry's State is the ImageScheme value passed on to PlanImageBlock.
    switch (category) {
    case 0:
        return {{QStringLiteral("Default"), SchemeAerial}, {QStringLiteral("Oblique images"), SchemeOblique}};
    case 1:
        return {{QStringLiteral("Closed"), SchemeClosed},
                {QStringLiteral("Semi sphere"), SchemeSemiSphere},
                {QStringLiteral("Sphere"), SchemeSphere},
                {QStringLiteral("All around"), SchemeAllAround},
                {QStringLiteral("Test field calibration 8"), -1}};
    case 2:
        return {{QStringLiteral("Single image"), SchemeSingleImage},
                {QStringLiteral("Stereo model"), SchemeStereoModel},
                {QStringLiteral("Object points"), SchemeObjectPoints}};
    default:
        return {};
    }
}

bool CheckBlockParameters(int scheme, const TImageBlockParameters& p)
{
    // Noise values are checked for every scheme, including object points, before the
    // scheme-specific ranges.
    if (!std::isfinite(p.PositionNoise) || !std::isfinite(p.AngleNoise))
        return false;
    const double big = 1e30, pi = kImgCfgPi;
    // The lower bound 1e-30 excludes a zero or negative distance.
    const bool distance = imgCfgInRange(p.Distance, 1e-30, big);
    switch (scheme) {
    case SchemeAerial:
    case SchemeOblique:
        // XTo may equal XFrom here; the empty extent then makes imgCfgAerialStations return
        // without stations.
        return distance && imgCfgInRange(p.XFrom, -big, big) && imgCfgInRange(p.YFrom, -big, big)
               && imgCfgInRange(p.XTo, p.XFrom, big) && imgCfgInRange(p.YTo, p.YFrom, big)
               && imgCfgInRange(p.Overlap, 1e-30, 1.0) && imgCfgInRange(p.Sidelap, 1e-30, 1.0)
               && (scheme != SchemeOblique || imgCfgInRange(p.ObliqueAngle, 0.01, pi))
               && imgCfgInRange(p.Direction, 0.0, pi / 2.0);
    case SchemeClosed:
        return distance && imgCfgInRange(p.HorizontalAngle, 0.001, 2.0 * pi);
    case SchemeSemiSphere:
        return distance && imgCfgInRange(p.HorizontalAngle, 0.001, pi) && imgCfgInRange(p.ObliqueAngle, 0.001, pi / 2.0);
    case SchemeSphere:
        return distance && imgCfgInRange(p.HorizontalAngle, 0.001, pi / 2.0) && imgCfgInRange(p.ObliqueAngle, 0.001, pi);
    case SchemeAllAround:
    case SchemeSingleImage:
        return distance;
    case SchemeStereoModel:
        return distance && imgCfgInRange(p.BaseLength, 1e-30, big) && std::isfinite(p.HorizontalAngle);
    case SchemeObjectPoints:
        return true;
    default:
        // An unknown scheme fails, so PlanImageBlock returns an empty plan for it.
        return false;
    }
}

TBlockCamera BlockCameraOf(const TCameraRecord& camera)
{
    const InteriorOrientation& io = camera.Interior;
    // The absolute value gives a positive scale whatever the sign of Ck.
    return TBlockCamera{std::fabs(io.Ck), io.FormatXmax - io.FormatXmin, io.FormatYmax - io.FormatYmin};
}

TImageStation LookingAtOrigin(double x, double y, double z)
{
    TImageStation s = imgCfgStation(x, y, z, 0.0, 0.0, 0.0);
    Matrix3x3 R;
    // Only the angles are kept; the matrix R is filled but not returned.
    LookAtOrientation(Vector3{x, y, z}, Vector3{0.0, 0.0, 0.0}, s.Omega, s.Phi, s.Kappa, R);
    // The general rule leaves a station on the X axis looking down; it looks along X by phi instead.
    if (y == 0.0 && z == 0.0 && x != 0.0)
        s.Phi = x > 0.0 ? kImgCfgPi / 2.0 : -kImgCfgPi / 2.0;
    return s;
}

TBlockPlan PlanImageBlock(int scheme, const TImageBlockParameters& p, const TBlockCamera& camera,
                          const TCoordinateListXYZ* points)
{
    TBlockPlan plan;
    // Out-of-range values give Count 0 and Refused false, unlike a refusal.
    if (!CheckBlockParameters(scheme, p))
        return plan;
    const double d = p.Distance;
    switch (scheme) {
    case SchemeAerial:
    case SchemeOblique:
        // Returning here keeps the Count set by imgCfgAerialStations; the line at the end would
        // overwrite a refused plan's count with 0.
        imgCfgAerialStations(scheme, p, camera, plan);
        return plan;
    case SchemeClosed: {
        const int n = imgCfgRingCount(p.HorizontalAngle, 3);
        for (int k = 0; k < n; ++k) {
            // Equal steps of 2 pi / n around a circle of radius d at z = 0. Example: angle pi/3
            // gives n = 6 stations 60 degrees apart.
            const double t = 2.0 * kImgCfgPi * k / n;
            plan.Stations.push_back(LookingAtOrigin(d * std::cos(t), d * std::sin(t), 0.0));
        }
        break;
    }
    case SchemeSemiSphere: {
        const int n = imgCfgRingCount(p.HorizontalAngle, 3);
        // Skipping n = 0 avoids a division by zero in the step angle.
        if (n == 0)
            break;
        CircleParameters sphere;
        sphere.Radius = d;
        sphere.StepAngle = 2.0 * kImgCfgPi / n;
        sphere.LimitAngle = p.ObliqueAngle;
        CreateSpherePoints(sphere, 1);
        for (const ObjectPointRecord& q : sphere.Points)
            plan.Stations.push_back(LookingAtOrigin(q.X, q.Y, q.Z));
        break;
    }
    case SchemeSphere: {
        const int n = imgCfgRingCount(p.HorizontalAngle, 2);
        for (int k = 0; k < n; ++k) {
            const double t = 2.0 * kImgCfgPi * k / n;
            // Each station lies on a ring of radius d at height d * sin(ObliqueAngle), so its
            // distance from the origin exceeds d whenever that height is not zero.
            plan.Stations.push_back(LookingAtOrigin(d * std::cos(t), d * std::sin(t), d * std::sin(p.ObliqueAngle)));
        }
        break;
    }
    case SchemeAllAround:
        // Four vertical images at height d with kappa turned by 90 degrees each, then four
        // stations at distance d from the origin, raised by 45 degrees and aimed at it: 8 in all.
        for (int k = 0; k < 4; ++k)
            plan.Stations.push_back(imgCfgStation(0.0, 0.0, d, 0.0, 0.0, k * kImgCfgPi / 2.0));
        for (int k = 0; k < 4; ++k) {
            const double b = k * kImgCfgPi / 2.0;
            plan.Stations.push_back(
                LookingAtOrigin(d * std::cos(b) / std::sqrt(2.0), d * std::sin(b) / std::sqrt(2.0), d / std::sqrt(2.0)));
        }
        break;
    case SchemeSingleImage:
        plan.Stations.push_back(imgCfgStation(0.0, 0.0, d, 0.0, 0.0, 0.0));
        break;
    case SchemeStereoModel:
        // The base is centred on the origin, and the two stations get opposite phi values.
        plan.Stations.push_back(imgCfgStation(-p.BaseLength / 2.0, 0.0, d, 0.0, -p.HorizontalAngle, 0.0));
        plan.Stations.push_back(imgCfgStation(p.BaseLength / 2.0, 0.0, d, 0.0, p.HorizontalAngle, 0.0));
        break;
    case SchemeObjectPoints:
        // Without points, the plan stays empty with Count 0.
        if (points) {
            // Count is set before the refusal test so that a refused plan reports how many points
            // there were.
            plan.Count = static_cast<long long>(points->Points.size());
            if (plan.Count > MaxBlockImages) {
                plan.Refused = true;
                return plan;
            }
            for (const ObjectPointRecord& q : points->Points)
                plan.Stations.push_back(LookingAtOrigin(q.X, q.Y, q.Z));
        }
        break;
    default:
        break;
    }
    // For every scheme except aerial, Count is the number of stations made.
    plan.Count = static_cast<long long>(plan.Stations.size());
    return plan;
}

TImageRecord* AddNewImageToProject(std::unique_ptr<TImageRecord> record, int number)
{
    const QString name = FreeProductImageName(QStringLiteral("Image") + QString::number(Services().NewImageCounter()));
    TImageRecord* raw = record.get();
    TImageRecord* added = Services().AddImageToProject(raw, name, number);
    // Success needs the services to keep the same pointer and the record to be present in
    // ProjectImages; releasing it then stops the unique_ptr from deleting a listed record.
    if (added == raw && ProjectImages.IndexOfObject(raw) >= 0) {
        (void)record.release();  // the project's list owns it now
        return raw;
    }
    // Without a main window: numbered and listed here; none when no number is left for it.
    const std::optional<int> chosen = IsImageNumberFree(ProjectImages, number, -1) && number >= 1
                                          ? std::optional<int>(number)
                                          : NextFreeImageNumber(ProjectImages, std::max(number, 1));
    // Returning here destroys the record, since the unique_ptr still owns it.
    if (!chosen)
        return nullptr;
    raw->ImageFile = name;
    raw->ImageNumber = *chosen;
    AddImageRecord(ProjectImages, std::move(record), false);
    return raw;
}

std::vector<TImageRecord*> CreateBlockImages(const TBlockPlan& plan, int scheme, TCameraRecord& camera,
                                             const TImageBlockParameters& p, const TBlockCreation& how,
                                             const TImageAdder& add, int& nextNumber, int* missingBitmaps)
{
    std::vector<TImageRecord*> made;
    // nextNumber is reset even when nothing is made, so a refused plan reports FirstNumber.
    nextNumber = how.FirstNumber;
    if (missingBitmaps)
        *missingBitmaps = 0;
    if (plan.Refused)
        return made;
    // The range relies on the enum order: SingleImage, StereoModel and ObjectPoints.
    const bool bitmaps = how.Bitmaps && scheme >= SchemeSingleImage && scheme <= SchemeObjectPoints;
    bool ended = false;  // an image got 2147483647: no number follows it
    for (const TImageStation& s : plan.Stations) {
        if (ended)
            break;
        auto record = std::make_unique<TImageRecord>();
        if (bitmaps)
            record->Picture = CreateImage(IF_GREY8, camera.Interior.Sx, camera.Interior.Sy, 0);
        const bool bitmapMissing = bitmaps && !record->Picture;
        TImageRecord* image = add(std::move(record), nextNumber);
        // A dropped record does not advance nextNumber, so the next station asks for the same
        // number again.
        if (!image)
            continue;
        if (bitmapMissing && missingBitmaps)
            ++*missingBitmaps;
        // The wanted number grows by one per image, whichever free number the image got.
        ended = !NumberAfter(image->ImageNumber);
        // Example: FirstNumber 10 is taken and the image gets 11; nextNumber becomes 11, and the
        // adder gives the next station the next free number.
        nextNumber = ended ? 0 : NumberAfter(nextNumber).value_or(0);
        AssignCameraToImage(&camera, image);
        ExteriorOrientation& e = image->Orientation.Exterior;
        e.X0 = s.X0;
        e.Y0 = s.Y0;
        e.Z0 = s.Z0;
        e.Omega = s.Omega;
        e.Phi = s.Phi;
        e.Kappa = s.Kappa;
        // The matrix is rebuilt from the angles in the record's own rotation order.
        RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        made.push_back(image);
    }
    if (how.Noise) {
        std::vector<TImageRecord*> ordered = made;
        // Noise is drawn image by image in ascending number; the stable sort keeps creation order
        // among equal numbers.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const TImageRecord* a, const TImageRecord* b) { return a->ImageNumber < b->ImageNumber; });
        for (TImageRecord* image : ordered) {
            ExteriorOrientation& e = image->Orientation.Exterior;
            e.X0 += RandomError(true, true, p.PositionNoise, 0.0);
            e.Y0 += RandomError(true, true, p.PositionNoise, 0.0);
            e.Z0 += RandomError(true, true, p.PositionNoise, 0.0);
            e.Omega += RandomError(true, true, p.AngleNoise, 0.0);
            e.Phi += RandomError(true, true, p.AngleNoise, 0.0);
            e.Kappa += RandomError(true, true, p.AngleNoise, 0.0);
            // The angles changed, so the matrix is recomputed to match them.
            RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        }
    }
    return made;
}

std::vector<TImageRecord*> CreateSingleImages(int count, const TImageRecord* templateImage, int firstNumber,
                                              const TImageAdder& add, int& nextNumber)
{
    std::vector<TImageRecord*> made;
    nextNumber = firstNumber;
    bool ended = false;  // an image got 2147483647: no number follows it
    for (int i = 0; i < count && !ended; ++i) {
        TImageRecord* image = add(std::make_unique<TImageRecord>(), nextNumber);
        // A dropped record still uses up one of the count tries, so fewer than count images may
        // come back.
        if (!image)
            continue;
        if (templateImage) {
            // Only the pixel transformation, interior orientation and camera link are copied; the
            // exterior orientation keeps the new record's defaults.
            image->Orientation.ImageToPixel = templateImage->Orientation.ImageToPixel;
            image->Orientation.Interior = templateImage->Orientation.Interior;
            image->Camera = templateImage->Camera;
        }
        ended = !NumberAfter(image->ImageNumber);
        nextNumber = ended ? 0 : NumberAfter(nextNumber).value_or(0);
        made.push_back(image);
    }
    return made;
}

void MarkPreviewImages(const std::vector<TImageRecord*>& images)
{
    for (TImageRecord* image : images)
        image->PreviewImage = true;
}

int DeletePreviewImages()
{
    int deleted = 0;
    // Walking down from the end keeps deletions from shifting entries that have not been visited
    // yet.
    for (int i = ProjectImages.Count() - 1; i >= 0; --i) {
        if (ProjectImages.Object(i)->PreviewImage) {
            DeleteImageRecord(ProjectImages, i);
            ++deleted;
        }
    }
    return deleted;
}

int PreviewImageCount()
{
    int count = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        count += ProjectImages.Object(i)->PreviewImage ? 1 : 0;
    return count;
}

QString MissingBitmapsMessage(int missing, const TCameraRecord& camera)
{
    const int width = camera.Interior.Sx, height = camera.Interior.Sy;
    const QString size = QString::number(width) + QStringLiteral(" x ") + QString::number(height) +
                         QStringLiteral(" pixels");
    QString why;
    // The reasons are tested in order: no pixel size first, then the data limit, otherwise lack of
    // memory.
    if (width < 1 || height < 1)
        why = QStringLiteral("the camera ") + camera.Camera + QStringLiteral(" has no sensor size in pixels");
    else if (double(ImageDataSize(IF_GREY8, width, height)) > kMaxImageDataSize)
        why = QStringLiteral("a bitmap of ") + size + QStringLiteral(" needs more than the limit of ") +
              QString::number(qint64(kMaxImageDataSize) / 1000000) + QStringLiteral(" MB of picture data");
    else
        why = QStringLiteral("not enough memory for a bitmap of ") + size;
    // Example: missing 1 gives "1 image created without a bitmap: ...".
    return QString::number(missing) + (missing == 1 ? QStringLiteral(" image") : QStringLiteral(" images")) +
           QStringLiteral(" created without a bitmap: ") + why;
}
