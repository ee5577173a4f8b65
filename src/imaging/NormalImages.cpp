/*
 * Builds a normal-case image pair from two oriented images. NormalCasePair derives a common
 * orientation for both, ComputeNormalFormat finds each output's plane extent and pixel counts, and
 * NormalReductionFor gives a factor when the data would be too large. CreateNormalImage renders
 * each picture in row bands through RectifySingleImage and gives it an interior and exterior
 * orientation to match, and MakeNormalCaseModel joins the pair into a model. NormalSettingsBackup
 * changes the global settings the rendering reads and puts them back, and TNormalOrientationBackup
 * keeps image orientations so they can be restored later.
 */
#include "NormalImages.h"

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImagePoints.h"
#include "ImageRows.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "RelativeOrientation.h"
#include "Rotations.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

constexpr int kNormalBandRows = 32;  // rows resampled between two looks at the abort flag

// Pixel counts from a division: NaN, infinity, negative values and anything above 2e9 give 0
// instead of overflowing the int cast. For example, 12.4 / 0.01 gives 1240.
int normalRounded(double value)
{
    if (!std::isfinite(value) || value < 0.0 || value > 2.0e9)
        return 0;
    return int(std::nearbyint(value));
}

}  // namespace

// A zero resolution gives a zero side. The sign of the resolution is ignored, but a reversed
// extent (Max < Min) gives 0 through normalRounded.
void ComputeNormalAreaSize(NormalCaseArea& area)
{
    area.Width = IsNonZero(area.ResX) ? normalRounded((area.MaxX - area.MinX) / std::abs(area.ResX)) : 0;
    area.Height = IsNonZero(area.ResY) ? normalRounded((area.MaxY - area.MinY) / std::abs(area.ResY)) : 0;
}

int NormalCasePair(const ExteriorOrientation& left, const ExteriorOrientation& right, ExteriorOrientation& leftModel,
                   ExteriorOrientation& rightModel)
{
    // Three-argument hypot gives the Euclidean distance of the projection centres.
    const double base = std::hypot(right.X0 - left.X0, right.Y0 - left.Y0, right.Z0 - left.Z0);
    // The threshold scales with the size of the coordinates, with a floor of 1. For example,
    // centres near 1000 need a base above 1e-6, so a base of 1e-7 is refused.
    const double reach = std::max({1.0, std::hypot(left.X0, left.Y0, left.Z0), std::hypot(right.X0, right.Y0, right.Z0)});
    // Refused: coinciding centres give no base direction, and the pair came out wrongly oriented.
    if (!(base > 1e-9 * reach))
        return kNormalCentresCoincide;
    // Writes both model orientations before the direction test below inspects the left one's
    // rotation matrix.
    ExteriorToRelativeOrientation(left, right, leftModel, rightModel, 1);
    // A base running down from the left image turned the system away from the pictures: half a turn about it.
    if (leftModel.RotationMatrix(3, 3) < 0.0) {
        // Negating rows 2 and 3 of each rotation matrix is a turn of 180 degrees about the first
        // axis. Both images get it so they stay consistent, and their angles are recomputed from
        // the new matrices.
        for (ExteriorOrientation* e : {&leftModel, &rightModel}) {
            for (int c = 1; c <= 3; ++c) {
                e->RotationMatrix(2, c) = -e->RotationMatrix(2, c);
                e->RotationMatrix(3, c) = -e->RotationMatrix(3, c);
            }
            bool ok = false;
            RotationAngles(e->RotationMatrix, e->Omega, e->Phi, e->Kappa, e->RotationOrder, ok);
        }
    }
    return 0;
}

// Grows area by the projection of one image corner onto the plane at distance c; the caller must
// seed Min and Max (ComputeNormalFormat uses ±1e30). False leaves area as it was.
bool ProjectCornerToNormalImage(const ImageParameterSet& image, NormalCaseArea& area, double c, double x, double y)
{
    ImagePointRecord corner, corrected;
    corner.X = x;
    corner.Y = y;
    // Copied because CorrectDistortion is given a non-const interior; the image's own record is
    // never passed to it.
    InteriorOrientation interior = image.Interior;
    CorrectDistortion(corner, corrected, interior, LayoutSettings.ImageCorrections);
    // The image seen from the origin of the base system with the plane as its image plane: the
    // transposed rotation turns the camera's ray into that system.
    ImageParameterSet working;
    // The working camera sits at the origin with principal distance c and default interior values,
    // so the plane point comes from the ray's direction alone.
    InitInteriorOrientation(working.Interior);
    working.Interior.Ck = c;
    working.Exterior = image.Exterior;
    working.Exterior.X0 = working.Exterior.Y0 = working.Exterior.Z0 = 0.0;
    Matrix33Transpose(image.Exterior.RotationMatrix, working.Exterior.RotationMatrix);
    if (working.Exterior.CoordSystem == 0)
        working.Exterior.CoordSystem = 1;
    ObjectPointRecord ray;
    ray.X = corrected.X;
    ray.Y = corrected.Y;
    // The image's own c: the left image's would give a right camera of another c a wrong footprint.
    ray.Z = image.Interior.Ck;
    const Matrix3x3& R = image.Exterior.RotationMatrix;
    // The ray must meet the plane on the side the camera looks to.
    const double depth = R(3, 1) * ray.X + R(3, 2) * ray.Y + R(3, 3) * ray.Z;
    // Negated test: a NaN depth also fails, and so does a corner whose ray points away from the
    // plane side given by the sign of c.
    if (!(depth * c > 0.0))
        return false;
    ImagePointRecord plane;
    if (!ObjectToImage(ray, working, plane))
        return false;
    // The extent is the bounding box of all projected corners, so a tilted image gives a larger
    // rectangle than its own format.
    area.MinX = std::min(area.MinX, plane.X);
    area.MaxX = std::max(area.MaxX, plane.X);
    area.MinY = std::min(area.MinY, plane.Y);
    area.MaxY = std::max(area.MaxY, plane.Y);
    return true;
}

// The resolution and Z start from the left image for both modes. Any mode other than the two
// handled returns false after writing only those three values of leftArea.
bool ComputeNormalFormat(std::uint8_t mode, const TImageRecord& left, const TImageRecord& right,
                         NormalCaseArea& leftArea, NormalCaseArea& rightArea)
{
    const InteriorOrientation& li = left.Orientation.Interior;
    leftArea.ResX = li.Px;
    leftArea.ResY = li.Py;
    leftArea.Z = li.Ck;
    const TImageRecord* images[2] = {&left, &right};
    NormalCaseArea* areas[2] = {&leftArea, &rightArea};
    // Each image keeps its own format and pixel size but takes the left image's principal distance
    // as Z, so both planes lie at the same depth.
    if (mode == nfInputImage) {
        for (int k = 0; k < 2; ++k) {
            const InteriorOrientation& io = images[k]->Orientation.Interior;
            if (!IsNonZero(io.Px) || !IsNonZero(io.Py))
                return false;
            NormalCaseArea& area = *areas[k];
            area.MinX = io.FormatXmin;
            area.MaxX = io.FormatXmax;
            area.MinY = io.FormatYmin;
            area.MaxY = io.FormatYmax;
            area.ResX = io.Px;
            area.ResY = io.Py;
            area.Z = leftArea.Z;
            ComputeNormalAreaSize(area);
        }
        return true;
    }
    if (mode == nfOptimalSize) {
        // Sentinels so the first projected corner sets Min and Max; the copy into rightArea also
        // carries the left image's resolution and Z.
        leftArea.MinX = leftArea.MinY = 1e30;
        leftArea.MaxX = leftArea.MaxY = -1e30;
        rightArea = leftArea;
        for (int k = 0; k < 2; ++k) {
            const InteriorOrientation& io = images[k]->Orientation.Interior;
            const double corners[4][2] = {{io.FormatXmin, io.FormatYmin},
                                          {io.FormatXmin, io.FormatYmax},
                                          {io.FormatXmax, io.FormatYmax},
                                          {io.FormatXmax, io.FormatYmin}};
            // Both images are projected with the left image's Z as c. One corner that misses the
            // plane or fails to project makes the whole format fail.
            for (const auto& corner : corners)
                if (!ProjectCornerToNormalImage(images[k]->Orientation, *areas[k], leftArea.Z, corner[0], corner[1]))
                    return false;
        }
        // The right image keeps the left one's rows: its own vertical extent put corresponding points on other rows.
        rightArea.MinY = leftArea.MinY;
        rightArea.MaxY = leftArea.MaxY;
        // The sizes are derived after the rows are shared, so both images get the same height.
        ComputeNormalAreaSize(leftArea);
        ComputeNormalAreaSize(rightArea);
        // Only the left extent is tested; the right area's width may still be zero.
        return leftArea.MaxX > leftArea.MinX && leftArea.MaxY > leftArea.MinY;
    }
    return false;
}

// Bytes is always set; Factor keeps its default unless the data exceeds kMaxImageDataSize.
NormalReduction NormalReductionFor(TmcmImageFormat format, int width, int height)
{
    NormalReduction reduction;
    reduction.Bytes = double(ImageDataSize(format, width, height));
    if (reduction.Bytes > kMaxImageDataSize) {
        reduction.NeedsReduction = true;
        // Rounded ratio plus one. For example, data 2.4 times the limit gives 2 + 1 = 3.
        // CreateNormalImage divides each side by it, so the data shrinks by about its square.
        reduction.Factor = std::nearbyint(reduction.Bytes / kMaxImageDataSize) + 1.0;
    }
    return reduction;
}

// Maps a rectangle drawn in a view of the reference area onto the plane, with the view's top edge
// at MaxY. An empty view returns the reference unchanged.
void WindowRectToArea(const NormalCaseArea& reference, const QRect& rect, int viewWidth, int viewHeight,
                      NormalCaseArea& area)
{
    area = reference;
    if (viewWidth < 1 || viewHeight < 1)
        return;
    const double X0 = reference.MinX, X1 = reference.MaxX, Y0 = reference.MinY, Y1 = reference.MaxY;
    const double W = viewWidth, H = viewHeight;
    // For example, X 0..100 in a view 200 wide with rect left 50 and width 100 gives MinX 25 and
    // MaxX 75.
    area.MinX = X0 + (X1 - X0) * rect.left() / W;
    area.MaxX = X0 + (X1 - X0) * (rect.left() + rect.width()) / W;
    // Y is flipped. For example, Y 0..100 in a view 200 high with rect top 20 and height 40 gives
    // MinY 70 and MaxY 90.
    area.MinY = Y1 - (Y1 - Y0) * (rect.top() + rect.height()) / H;
    area.MaxY = Y1 - (Y1 - Y0) * rect.top() / H;
    // A rectangle of zero size is widened by one plane unit so the sides stay positive.
    if (!(area.MaxX > area.MinX))
        area.MaxX = area.MinX + 1.0;
    if (!(area.MaxY > area.MinY))
        area.MaxY = area.MinY + 1.0;
    // The resolution stays the reference's, so the pixel counts follow the new extent.
    ComputeNormalAreaSize(area);
}

// The point form of WindowRectToArea: x across width and y down height, with y = 0 at MaxY. A
// width or height below 1 counts as 1, which avoids dividing by zero.
void NormalPlanePosition(const NormalCaseArea& area, double x, double y, int width, int height, double& X, double& Y)
{
    // For example, MinX 0, MaxX 100, width 200 and x = 50 give X = 25.
    X = area.MinX + (area.MaxX - area.MinX) * x / std::max(1, width);
    Y = area.MaxY - (area.MaxY - area.MinY) * y / std::max(1, height);
}

// Must run after the picture is rendered, because the pixel counts come from the picture when it
// exists and from area only otherwise.
void SetNormalImageOrientation(const TImageRecord& input, TImageRecord& image, const ExteriorOrientation& E,
                               const NormalCaseArea& area)
{
    ImageParameterSet& set = image.Orientation;
    InteriorOrientation io;
    InitInteriorOrientation(io);
    io.Ck = area.Z;
    // The format is centred on the picture with the full plane extent. For example, X -10..30
    // gives fw = 40 and a format of -20..20.
    const double fw = area.MaxX - area.MinX;
    const double fh = area.MaxY - area.MinY;
    // The area's extent as window lay off the picture by the principal point: "Input image" or "Size Image 1" cut it.
    io.FormatXmin = -fw / 2.0;
    io.FormatXmax = fw / 2.0;
    io.FormatYmin = -fh / 2.0;
    io.FormatYmax = fh / 2.0;
    io.FormatWidth = fw;
    io.FormatHeight = fh;
    io.TransMode = 1;
    const bool picture = image.Picture && !image.Picture->IsEmpty();
    io.Sx = picture ? image.Picture->Width() : area.Width;
    io.Sy = picture ? image.Picture->Height() : area.Height;
    // The pixel size the picture really has (the input's, times the reduction factor).
    io.Px = io.Sx > 0 ? fw / io.Sx : input.Orientation.Interior.Px;
    io.Py = io.Sy > 0 ? fh / io.Sy : input.Orientation.Interior.Py;
    // The plane's origin, the foot of the normal from the projection centre, is the principal point.
    io.Xh = -(area.MaxX + area.MinX) / 2.0;
    io.Yh = -(area.MaxY + area.MinY) / 2.0;
    SetImageToPixelTransform(io.Sx, io.Sy, set.ImageToPixel, io.Px, io.Py);
    // Pixel to image: x starts at -Sx/2·Px and grows with the column; y starts at +Sy/2·Py and
    // falls with the row, so row 0 is the top edge.
    SetTransform2D(io.PixelToImagePar, -io.Sx / 2.0 * io.Px, io.Px, 0.0, io.Sy / 2.0 * io.Py, 0.0, -io.Py, 0.0, 0.0);
    // Mirrored columns (column width - 1 - j shows column j): the block said the picture was not mirrored.
    if (FunctionSettings.MirrorColumns != 0) {
        set.ImageToPixel[0] = io.Sx - 1 - set.ImageToPixel[0];
        set.ImageToPixel[1] = -set.ImageToPixel[1];
        io.PixelToImagePar[0] = (io.Sx / 2.0 - 1.0) * io.Px;
        io.PixelToImagePar[1] = -io.Px;
    }
    // The pixel block is written into the interior only after the mirror change, so both copies
    // agree.
    io.ImageToPixelPar = set.ImageToPixel;
    set.Interior = io;

    ExteriorOrientation& X = set.Exterior;
    X.MeanScale = E.MeanScale;
    X.X0 = E.X0;
    X.Y0 = E.Y0;
    X.Z0 = E.Z0;
    X.Omega = E.Omega;
    X.Phi = E.Phi;
    X.Kappa = E.Kappa;
    X.CoordSystem = input.Orientation.Exterior.CoordSystem;
    // The centre and angles come from E, but the matrix is rebuilt from E's and the input's
    // rotations, and the angles are recomputed from it. So the angles copied from E do not
    // survive.
    Matrix33ABt(E.RotationMatrix, input.Orientation.Exterior.RotationMatrix, X.RotationMatrix);
    bool ok = false;
    RotationAngles(X.RotationMatrix, X.Omega, X.Phi, X.Kappa, X.RotationOrder, ok);
    // The saved exterior and second interior start equal to the new ones.
    set.SavedExterior = X;
    set.Interior2 = io;
}

// A flat object area for RectifySingleImage: object borders switched on, reference plane 0, both Z
// limits at the plane's depth, and spacing equal to the output resolution.
PointListSettings NormalEngineArea(const NormalCaseArea& area)
{
    PointListSettings settings;
    settings.Objectborders = 1;
    settings.ReferencePlane = 0;
    settings.MinX = area.MinX;
    settings.MaxX = area.MaxX;
    settings.MinY = area.MinY;
    settings.MaxY = area.MaxY;
    settings.MinZ = settings.MaxZ = area.Z;
    settings.SpacingX = area.ResX;
    settings.SpacingY = area.ResY;
    return settings;
}

// Fails with -1 without both pictures or with an empty extent. Target and band pictures share the
// target's format, so whole rows can be copied byte for byte.
int RenderNormalImage(TImageRecord* source, TImageRecord* target, const NormalCaseArea& area, TevoServices* progress,
                      const std::atomic<bool>* abort)
{
    if (!source || !source->Picture || source->Picture->IsEmpty() || !target || !target->Picture ||
        target->Picture->IsEmpty())
        return -1;
    TmcmImage& picture = *target->Picture;
    const int width = picture.Width(), height = picture.Height();
    // Only the row step is used; the column step is left to RectifySingleImage through the area's
    // extent and resolution.
    const double dY = (area.MaxY - area.MinY) / height;
    if (!(area.MaxX > area.MinX) || !(dY > 0.0))
        return -1;
    const bool mirrorRows = FunctionSettings.MirrorRows != 0;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(picture.BytesPerPixel());
    if (progress) {
        progress->ShowProgressBar();
        progress->SetProgressPosition(0);
    }
    int status = 0;
    TImageRecord band;
    // Works in bands of kNormalBandRows so the abort flag and progress are looked at between
    // bands; an abort gives kImageRowsAborted, with the earlier bands already written.
    for (int first = 0; first < height; first += kNormalBandRows) {
        if (abort && abort->load()) {
            status = kImageRowsAborted;
            break;
        }
        const int rows = std::min(kNormalBandRows, height - first);
        // The band picture is reused and rebuilt only when the band height changes, which happens
        // for the last, shorter band.
        if (!band.Picture || band.Picture->Height() != rows) {
            band.Picture = CreateImageAs(picture, width, rows, 0);
            if (!band.Picture) {
                status = Status::NoPicture;
                break;
            }
        }
        // The band's rows: mirrored, row r shows the plane line MaxY - r dY (so that the new image's
        // pixel block, whose row 0 is the top edge MaxY, meets its content); unmirrored MinY + r dY.
        NormalCaseArea part = area;
        if (mirrorRows) {
            // For example, MaxY 100, dY 1, first 0 and 32 rows give a band from 69 to 101.
            part.MinY = area.MaxY - (first + rows - 1) * dY;
            part.MaxY = area.MaxY - (first - 1) * dY;
        } else {
            part.MinY = area.MinY + first * dY;
            part.MaxY = part.MinY + rows * dY;
        }
        // Each band is rectified on its own, with the band extent as the object area and no
        // optional outputs.
        status = RectifySingleImage(source, &band, NormalEngineArea(part), nullptr, nullptr, nullptr, nullptr);
        if (status != 0)
            break;
        // The rows go into the target in order, so row r of the band becomes row first + r.
        for (int r = 0; r < rows; ++r)
            std::memcpy(picture.ScanLine(first + r), band.Picture->ScanLine(r), rowBytes);
        // For example, a height of 100 with a last band from 96 to 100 reports 100 percent.
        if (progress)
            progress->SetProgressPosition(int(std::nearbyint(100.0 * (first + rows) / height)));
    }
    if (progress)
        progress->HideProgressBar();
    // A failed or aborted run returns without marking the partly written picture as modified.
    if (status == 0)
        picture.SetModified(true);
    return status;
}


// Renders a reduced copy: the resolution grows by factor and each side shrinks by it. Status -1
// for a missing or empty source picture.
std::unique_ptr<TImageRecord> CreateNormalImage(TImageRecord* source, const NormalCaseArea& area, double factor,
                                                const ExteriorOrientation& E, TevoServices* progress,
                                                const std::atomic<bool>* abort, int& status)
{
    status = -1;
    if (!source || !source->Picture || source->Picture->IsEmpty())
        return nullptr;
    // Negated test, so NaN and factors below 1 both become 1.
    if (!(factor >= 1.0))
        factor = 1.0;
    NormalCaseArea reduced = area;
    reduced.ResX *= factor;
    reduced.ResY *= factor;
    // For example, 4000 × 3000 with factor 3 gives 1333 × 1000; each side is at least 1.
    reduced.Width = std::max(1, int(std::nearbyint(area.Width / factor)));
    reduced.Height = std::max(1, int(std::nearbyint(area.Height / factor)));
    std::unique_ptr<TImageRecord> record;
    // Allocation failure is caught and reported as Status::NoPicture instead of being passed on.
    try {
        record = std::make_unique<TImageRecord>();
    } catch (const std::exception&) {
        status = Status::NoPicture;
        return nullptr;
    }
    const TmcmImage& input = *source->Picture;
    record->Picture = CreateImageAs(input, reduced.Width, reduced.Height, LayoutSettings.BackgroundColor);
    if (!record->Picture) {
        status = Status::NoPicture;
        return nullptr;
    }
    status = RenderNormalImage(source, record.get(), reduced, progress, abort);
    if (status != 0)
        return nullptr;
    // Only after a successful render, so the orientation reads the picture's real size.
    SetNormalImageOrientation(*source, *record, E, reduced);
    record->Modified = true;
    record->Picture->SetModified(true);
    return record;
}

// For example, images 3 and 4 give "Model 3-4".
QString NormalModelName(int leftNumber, int rightNumber)
{
    return QStringLiteral("Model ") + QString::number(leftNumber) + QLatin1Char('-') + QString::number(rightNumber);
}

std::unique_ptr<TModelRecord> MakeNormalCaseModel(const QString& name, TImageRecord* left, TImageRecord* right)
{
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = name;
    model->LeftImage = left;
    model->RightImage = right;
    // Mends a wrongly oriented model: the inputs' rotations (or no orientations) do not fit unrotated pictures.
    SetModelExterior(model->LeftExterior, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    // The two model exteriors differ only in the 1.0 given to the right one, the same value as
    // ApproxBaseLength.
    SetModelExterior(model->RightExterior, 1, 0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    model->ApproxBaseLength = 1.0;
    model->ModelOriented = 1;
    model->ModelFlag = 1;
    model->Method = 1;
    return model;
}

// Saves all three settings but changes only the method and row mirroring. Restore writes back all
// three, including MirrorColumns, which Switch never changed.
void NormalSettingsBackup::Switch()
{
    Method = FunctionSettings.RectificationOptions.RectificationMethod;
    MirrorColumns = FunctionSettings.MirrorColumns;
    MirrorRows = FunctionSettings.MirrorRows;
    FunctionSettings.RectificationOptions.RectificationMethod = rmExteriorOrientation;
    FunctionSettings.MirrorRows = 1;
}

void NormalSettingsBackup::Restore() const
{
    FunctionSettings.RectificationOptions.RectificationMethod = Method;
    FunctionSettings.MirrorColumns = MirrorColumns;
    FunctionSettings.MirrorRows = MirrorRows;
}

// Replaces earlier entries with the current interior and exterior of every image that is not null.
void TNormalOrientationBackup::Take(const TImageListStructure& images)
{
    entries_.clear();
    for (int i = 0; i < images.Count(); ++i)
        if (TImageRecord* image = images.Object(i))
            entries_.push_back({image, image->Orientation.Interior, image->Orientation.Exterior});
}

void TNormalOrientationBackup::Restore(const TImageListStructure& images) const
{
    for (const Entry& entry : entries_)
        if (images.IndexOfObject(entry.Image) >= 0) {
            entry.Image->Orientation.Interior = entry.Interior;
            entry.Image->Orientation.Exterior = entry.Exterior;
        }
}

// An image already recorded is not added again, so its first saved state is the one Restore puts
// back.
void TNormalOrientationBackup::Keep(TImageRecord* image)
{
    if (image && !SavedExterior(image))
        entries_.push_back({image, image->Orientation.Interior, image->Orientation.Exterior});
}

// Linear search by pointer; nullptr when the image was never kept.
const ExteriorOrientation* TNormalOrientationBackup::SavedExterior(const TImageRecord* image) const
{
    for (const Entry& entry : entries_)
        if (entry.Image == image)
            return &entry.Exterior;
    return nullptr;
}
