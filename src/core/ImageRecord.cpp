#include "ImageRecord.h"

#include "CameraModel.h"
#include "CameraRecord.h"
#include "Geometry.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "PlaneViews.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "Transform2D.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRect>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <utility>

namespace {

// Paths in projects may come from other systems: "\" ends a folder as well as "/".
int LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString FolderOf(const QString& path)
{
    const int separator = LastSeparator(path);
    return separator < 0 ? QString() : path.left(separator);
}

QString FileNameOf(const QString& path)
{
    return path.mid(LastSeparator(path) + 1);
}

// The name of a file without folder and extension.
QString BaseNameOf(const QString& path)
{
    const QString name = FileNameOf(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

QString JoinFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Every value is +0.0 (a -0.0 is not: a copy must keep its sign).
template <size_t N>
bool AllBitsZero(const std::array<double, N>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::bit_cast<std::uint64_t>(v) == 0; });
}

void FillPixelFrame(InteriorOrientation& interior, int width, int height, const TransParameterSet& toPixel)
{
    double xmin = 0.0, xmax = width, ymin = 0.0, ymax = height;
    ImagePointRecord corner, q;
    for (int k = 0; k < 4; ++k) {
        corner.X = (k & 1) ? width : 0.0;
        corner.Y = (k & 2) ? height : 0.0;
        if (!TransformPointAffineInverse(corner, q, toPixel)) {
            xmin = 0.0, xmax = width, ymin = 0.0, ymax = height;
            break;
        }
        xmin = k == 0 ? q.X : std::min(xmin, q.X);
        xmax = k == 0 ? q.X : std::max(xmax, q.X);
        ymin = k == 0 ? q.Y : std::min(ymin, q.Y);
        ymax = k == 0 ? q.Y : std::max(ymax, q.Y);
    }
    interior.FormatXmin = xmin;
    interior.FormatXmax = xmax;
    interior.FormatYmin = ymin;
    interior.FormatYmax = ymax;
}

}  // namespace

// ---- Image record ------------------------------------------------------------------------------

namespace {

// Blocks of image records. Opening a project of many images spends most of its time on the first
// touch of fresh memory; records carved from large blocks (huge pages where the system offers them)
// cost one allocation and far fewer page faults per block. The blocks go when the last record does.
class TImageRecordPool {
public:
    void* Take()
    {
        const std::lock_guard lock(mutex_);
        if (!free_)
            grow();
        Slot* slot = free_;
        free_ = slot->Next;
        ++live_;
        return slot;
    }

    void Give(void* p) noexcept
    {
        const std::lock_guard lock(mutex_);
        auto* slot = static_cast<Slot*>(p);
        slot->Next = free_;
        free_ = slot;
        if (--live_ == 0)
            release();
    }

    static constexpr std::size_t SlotBytes =
        (sizeof(TImageRecord) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

private:
    struct Slot {
        Slot* Next;
    };
    static constexpr std::size_t BlockBytes = std::size_t(2) << 20;

    static void* allocateBlock([[maybe_unused]] bool hugePages)
    {
#ifdef __linux__
        // Twice the size, then trimmed to a block on a block boundary: huge pages need the alignment.
        void* raw = mmap(nullptr, 2 * BlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + BlockBytes - 1) & ~(std::uintptr_t(BlockBytes) - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        if (const std::uintptr_t tail = start + 2 * BlockBytes - (aligned + BlockBytes); tail > 0)
            munmap(reinterpret_cast<void*>(aligned + BlockBytes), tail);
        void* block = reinterpret_cast<void*>(aligned);
        // A small project stays in small pages; a large one faults in a whole block at once.
        if (hugePages)
            madvise(block, BlockBytes, MADV_HUGEPAGE);
        return block;
#else
        return ::operator new(BlockBytes);
#endif
    }

    static void freeBlock(void* block) noexcept
    {
#ifdef __linux__
        munmap(block, BlockBytes);
#else
        ::operator delete(block);
#endif
    }

    void grow()
    {
        blocks_.reserve(blocks_.size() + 1);
        void* block = allocateBlock(!blocks_.empty());
        blocks_.push_back(block);
        auto* bytes = static_cast<std::byte*>(block);
        // Taken from the lowest address up.
        for (std::size_t i = BlockBytes / SlotBytes; i-- > 0;) {
            auto* slot = reinterpret_cast<Slot*>(bytes + i * SlotBytes);
            slot->Next = free_;
            free_ = slot;
        }
    }

    void release() noexcept
    {
        for (void* block : blocks_)
            freeBlock(block);
        blocks_.clear();
        blocks_.shrink_to_fit();
        free_ = nullptr;
    }

    std::mutex mutex_;
    Slot* free_ = nullptr;
    std::size_t live_ = 0;
    std::vector<void*> blocks_;
};

TImageRecordPool& imageRecordPool()
{
    // Never destroyed: records freed during static destruction still find it.
    static auto* pool = new TImageRecordPool;
    return *pool;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define TEVO_POOL_IMAGE_RECORDS 0  // the sanitizer watches each record on its own
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEVO_POOL_IMAGE_RECORDS 0
#endif
#endif
#ifndef TEVO_POOL_IMAGE_RECORDS
#define TEVO_POOL_IMAGE_RECORDS 1
#endif

void* TImageRecord::operator new(std::size_t size)
{
    // A derived record of another size is not pooled.
    if (!TEVO_POOL_IMAGE_RECORDS || size != sizeof(TImageRecord))
        return ::operator new(size);
    return imageRecordPool().Take();
}

void TImageRecord::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (!TEVO_POOL_IMAGE_RECORDS || size != sizeof(TImageRecord)) {
        ::operator delete(p);
        return;
    }
    imageRecordPool().Give(p);
}

TImageRecord::TImageRecord()
{
    SetImageRecordDefaults(*this);
}

TImageRecord::~TImageRecord() = default;

void SetImageRecordDefaults(TImageRecord& image)
{
    image.ImageFile.clear();
    image.Picture.reset();
    image.Modified = false;
    image.HistogramValid = false;
    image.ImageActive = true;
    image.StationNumber = 0;
    image.LargeImage = false;
    image.ImageMemory = 0.0;
    InitInteriorOrientation(image.Orientation.Interior);
    InitExteriorOrientation(image.Orientation.Exterior);
    // The initialised exterior is the default one unless it kept a second block or a quaternion: the
    // saved copy then needs no memory of its own.
    const ExteriorOrientation& exterior = image.Orientation.Exterior;
    if (AllBitsZero(exterior.ProjectivePar2) && AllBitsZero(exterior.Quaternion))
        image.Orientation.SavedExterior.Reset();
    else
        image.Orientation.SavedExterior = exterior;
    InitTransform2D(image.Orientation.ImageToPixel, 1.0, 1.0);
    image.WindowPos = TWindowBounds{};
    image.OpticAperture = 0.0;
    image.OpticDistance = 1000.0;
    image.OpticImageScale = 1.0;
    image.OpticImageDistance = 0.0;
    image.OpticCircleOfConfusion = 0.005;
    image.OpticMinFocus = 0.0;
    image.OpticMaxFocus = 0.0;
    image.OpticDepthOfFocus = 0.0;
    image.OpticReserved = 0.0;
    image.OpticKell_Factor = 2.8;
    image.OpticASA = 0;
    image.OpticShutterTime = 0.0;
}

void CopyImageBase(const TImageRecord& source, TImageRecord& target)
{
    target.ImageFile = source.ImageFile;
    if (source.Picture) {
        auto copy = std::make_unique<TmcmImage>();
        if (source.Picture->IsEmpty() || copy->Assign(*source.Picture))
            target.Picture = std::move(copy);
        else
            target.Picture.reset();  // no memory for the copy: the target has no picture
    }
    target.Window = nullptr;
    target.Source = &source;
}

std::unique_ptr<TImageRecord> CopyImageBase(const TImageRecord& source)
{
    auto target = std::make_unique<TImageRecord>();
    CopyImageBase(source, *target);
    return target;
}

bool CopyImageRecord(const TImageRecord& source, TImageRecord* target)
{
    if (!target)
        return false;
    if (target == &source)
        return true;
    CopyImageBase(source, *target);
    if (source.ImagePoints) {
        auto points = std::make_unique<TCoordinateListXY>();
        CopyPointListXY(*source.ImagePoints, points.get());
        target->ImagePoints = std::move(points);
    }
    target->InterestPoints = source.InterestPoints;
    // The stack alone owns its pictures (they are copies): emptying it without freeing them would leak them.
    target->ImageStack.clear();
    target->ImageFile = source.ImageFile;
    target->Orientation = source.Orientation;
    target->ImageDescription = source.ImageDescription;
    target->ImageMode = source.ImageMode;
    target->ImageActive = source.ImageActive;
    target->StationNumber = source.StationNumber;
    target->StereoModelNumber = source.StereoModelNumber;
    target->ImageColor = source.ImageColor;
    target->Camera = source.Camera;
    target->OpticAperture = source.OpticAperture;
    target->OpticDistance = source.OpticDistance;
    target->OpticImageScale = source.OpticImageScale;
    target->OpticImageDistance = source.OpticImageDistance;
    target->OpticCircleOfConfusion = source.OpticCircleOfConfusion;
    target->OpticMinFocus = source.OpticMinFocus;
    target->OpticMaxFocus = source.OpticMaxFocus;
    target->OpticDepthOfFocus = source.OpticDepthOfFocus;
    target->OpticReserved = source.OpticReserved;
    target->OpticHorAngle = source.OpticHorAngle;
    target->OpticVerAngle = source.OpticVerAngle;
    target->OpticFieldOfView = source.OpticFieldOfView;
    target->OpticKell_Factor = source.OpticKell_Factor;
    target->OpticImageResolution = source.OpticImageResolution;
    target->OpticObjectResolution = source.OpticObjectResolution;
    target->OpticImageBlur = source.OpticImageBlur;
    target->OpticObjectBlur = source.OpticObjectBlur;
    target->OpticASA = source.OpticASA;
    target->OpticShutterTime = source.OpticShutterTime;
    target->OpticShutterType = source.OpticShutterType;
    target->OpticImageCircle = source.OpticImageCircle;
    target->ObjectModelName = source.ObjectModelName;
    target->Histogram = source.Histogram ? std::make_unique<HistogramRecord>(*source.Histogram) : nullptr;
    target->HistogramValid = source.HistogramValid;
    target->LargeImage = source.LargeImage;
    target->ImageMemory = source.ImageMemory;
    target->TimeStampMsec = source.TimeStampMsec;
    target->TimeStampDays = source.TimeStampDays;
    return true;
}

bool UnloadImage(TImageRecord& image)
{
    if (!image.Picture)
        return false;
    // The record forgets the window first: a window that unloads its image while closing finds
    // nothing left to close.
    if (TImageWindowLink* window = std::exchange(image.Window, nullptr))
        window->CloseImageWindow();
    image.Picture.reset();
    return true;
}

void ClearImageStack(TImageRecord& image)
{
    image.ImageStack.clear();
}

int AddToImageStack(TImageRecord& image, const TmcmImage* picture)
{
    if (!picture)
        return Status::NoTargetRecord;
    auto copy = std::make_unique<TmcmImage>();
    if (!picture->IsEmpty() && !copy->Assign(*picture))
        return Status::NoPicture;
    image.ImageStack.push_back(std::move(copy));
    return 0;
}

void TakePictureSize(TImageRecord& image, int width, int height)
{
    image.LargeImage = width >= 8000 || height >= 8000;
    InteriorOrientation& interior = image.Orientation.Interior;
    interior.Sx = width;
    interior.Sy = height;
    // A plane image's window of the picture's size stays: moved to 0, a rectified image lost far columns.
    const bool planeWindow = image.Orientation.Exterior.CoordSystem == 3 &&
                             std::abs(interior.FormatXmax - interior.FormatXmin - width) < 1e-6 * width &&
                             std::abs(interior.FormatYmax - interior.FormatYmin - height * interior.Py) <
                                 1e-6 * height * interior.Py;
    if (!image.Camera && interior.Px == 1.0 && !planeWindow) {
        // Without a camera the picture itself is the sensor, measured in pixels.
        const uint8_t system = image.Orientation.Exterior.CoordSystem;
        if (system == 0 || system == 5)
            SetImageToPixelTransform(width, height, image.Orientation.ImageToPixel, 1.0, 1.0);
        // A window of 0..width, 0..height in centred image coordinates held one quadrant of the picture.
        FillPixelFrame(interior, width, height, image.Orientation.ImageToPixel);
    }
}

TmcmImage* LoadImageFile(TImageRecord& image, TmcmImage* picture, int* status)
{
    int result = 0;
    if (image.ImageFile.isEmpty() || !QFileInfo(image.ImageFile).isFile()) {
        if (status)
            *status = Status::FileNotFound;
        return nullptr;
    }
    // Read into a picture of our own: a damaged file must not wipe the picture held so far.
    TmcmImage loaded;
    result = loaded.LoadFromFile(image.ImageFile);
    // An empty picture from a file that read without error was handed on as a loaded bitmap.
    if (result == 0 && loaded.IsEmpty())
        result = Status::ReadError;
    if (status)
        *status = result;
    if (result != 0)
        return nullptr;

    TmcmImage* target = picture ? picture : new TmcmImage;
    *target = std::move(loaded);

    TakePictureSize(image, target->Width(), target->Height());
    image.ImageFolder = FolderOf(image.ImageFile);
    if (image.ImageFolder.isEmpty())
        image.ImageFolder = QDir::currentPath();
    ComputeImageMemory(image, target);
    return target;
}

TmcmImage* LoadImagePicture(TImageRecord& image, int* status)
{
    std::unique_ptr<TmcmImage> fresh(LoadImageFile(image, nullptr, status));
    if (!fresh)
        return nullptr;
    if (image.Picture)
        *image.Picture = std::move(*fresh);
    else
        image.Picture = std::move(fresh);
    return image.Picture.get();
}

double ComputeImageMemory(TImageRecord& image, const TmcmImage* picture)
{
    if (!picture)
        picture = image.Picture.get();
    if (!picture || picture->IsEmpty())
        image.ImageMemory = 0.0;
    else
        image.ImageMemory = double(picture->Width()) * double(picture->Height()) * double(picture->BitCount() / 8);
    return image.ImageMemory;
}

TmcmImage* CreateThumbnailImage(TImageRecord& image, int size)
{
    if (!image.Picture)
        return nullptr;
    image.Thumbnail.reset();
    // An empty picture would make the thumbnail's size of 0 / 0, a value no int can hold.
    if (image.Picture->IsEmpty())
        return nullptr;
    const double w = image.Picture->Width();
    const double h = image.Picture->Height();
    int width = size;
    int height = size;
    if (w > h)
        height = int(std::trunc(size * h / w));
    else
        width = int(std::trunc(size * w / h));
    image.Thumbnail = ResampleImage(image.Picture.get(), QRect(0, 0, width, height), 1);
    return image.Thumbnail.get();
}

void UpdateImageState(TImageRecord& image)
{
    if (image.Picture) {
        if (image.Picture->Modified())
            image.StateCode = ImageStatePictureModified;
        else if (image.Window)
            image.StateCode = ImageStateWindowOpen;
        else
            image.StateCode = ImageStatePictureLoaded;
    } else {
        image.StateCode = QFileInfo::exists(image.ImageFile) ? ImageStateNoPicture : ImageStateFileMissing;
    }
}

bool ProjectObjectPoint(const TImageRecord& image, const ObjectPointRecord& objectPoint, ImagePointRecord& imagePoint,
                        bool distortion, ImagePointRecord& pixelPoint)
{
    return ProjectObjectPoint(image.Orientation, objectPoint, imagePoint, distortion, pixelPoint);
}

bool ProjectObjectPoint(const ImageParameterSet& set, const ObjectPointRecord& objectPoint, ImagePointRecord& imagePoint,
                        bool distortion, ImagePointRecord& pixelPoint)
{
    ImagePointRecord projected = imagePoint;
    bool result = false;
    switch (set.Exterior.CoordSystem) {
    case 1:
    case 2:
        result = ObjectToImage(objectPoint, set, projected);
        break;
    case 3: {
        ImagePointRecord inPlane = projected;
        ObjectPointToPlanePoint(objectPoint, set.Exterior.ReferencePlane, inPlane);
        // A point on the plane's vanishing line has no image: that is a failure, not a projection.
        result = PlaneProjectiveForward(inPlane, projected, set);
        break;
    }
    default:
        return false;
    }
    if (distortion) {
        // The distortion terms may write the fish-eye radius into the interior orientation: a copy
        // keeps the image as it is.
        InteriorOrientation interior = set.Interior;
        ApplyDistortion(projected, imagePoint, interior, LayoutSettings.ImageCorrections);
    } else {
        imagePoint = projected;
    }
    TransformPointAffine(imagePoint, pixelPoint, set.ImageToPixel);
    for (ImagePointRecord* p : {&imagePoint, &pixelPoint}) {
        p->PointNumber = objectPoint.PointNumber;
        p->PointCode = 0;
        p->ImageNumber = 0;
        p->PointOff = objectPoint.PointOff;
        p->SX = 0.0;
        p->SY = 0.0;
    }
    return result;
}

bool IsInImageFormat(const TImageRecord& image, const ImagePointRecord& point, double factor)
{
    const InteriorOrientation& io = image.Orientation.Interior;
    const double e = factor * (io.FormatXmax - io.FormatXmin);
    const double f = factor * (io.FormatYmax - io.FormatYmin);
    return point.X >= io.FormatXmin - e && point.X <= io.FormatXmax + e && point.Y >= io.FormatYmin - f &&
           point.Y <= io.FormatYmax + f;
}

bool IsInPixelArea(const TImageRecord& image, const ImagePointRecord& point)
{
    return IsInResamplingArea(image, point, 0);
}

bool IsInResamplingArea(const TImageRecord& image, const ImagePointRecord& point, int method)
{
    const InteriorOrientation& io = image.Orientation.Interior;
    const double border = std::clamp(method, 0, 2);
    return point.X >= border && point.X <= io.Sx - 1 - border && point.Y >= border && point.Y <= io.Sy - 1 - border;
}

void SelectPointsInRect(TImageRecord& image, const ImagePointRecord& corner1, const ImagePointRecord& corner2,
                        bool add)
{
    if (!image.ImagePoints)
        return;
    if (!image.SelectedPoints)
        image.SelectedPoints = std::make_unique<TCoordinateListXY>();
    if (!add)
        ClearPointsXY(*image.SelectedPoints);
    for (const ImagePointRecord& p : image.ImagePoints->Points)
        if (p.X >= corner1.X && p.X <= corner2.X && p.Y >= corner1.Y && p.Y <= corner2.Y)
            AddPointXY(*image.SelectedPoints, p);
}

int FindNearestImagePoint(const TImageRecord& image, const ImagePointRecord& position, ImagePointRecord& point,
                          double maximum)
{
    if (!image.ImagePoints)
        return -1;
    int best = -1;
    double bestDistance = 1.7e308;
    const XYcoordinates& points = image.ImagePoints->Points;
    for (size_t i = 0; i < points.size(); ++i) {
        const double distance = DistancePointsXY(position, points[i]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
            point = points[i];
        }
    }
    return bestDistance > maximum ? -1 : best;
}

void ComputeResidualRMS(TImageRecord& image)
{
    image.ResidualRMSX = image.ResidualRMSY = 0.0;
    image.ResidualMaxX = image.ResidualMaxY = 0.0;
    if (!image.ImagePoints || image.ImagePoints->Points.empty())
        return;
    double sumX = 0.0, sumY = 0.0;
    for (const ImagePointRecord& p : image.ImagePoints->Points) {
        sumX += p.SX * p.SX;
        sumY += p.SY * p.SY;
        image.ResidualMaxX = std::max(image.ResidualMaxX, p.SX);
        image.ResidualMaxY = std::max(image.ResidualMaxY, p.SY);
    }
    const double n = double(image.ImagePoints->Points.size());
    image.ResidualRMSX = std::sqrt(sumX / n);
    image.ResidualRMSY = std::sqrt(sumY / n);
}

void ComputeImageHistogram(TImageRecord& image, const TmcmImage* picture, const QRect& rect)
{
    if (!picture)
        picture = image.Picture.get();
    if (!picture || picture->IsEmpty())
        return;
    if (!image.Histogram)
        image.Histogram = std::make_unique<HistogramRecord>();
    image.HistogramValid = ComputeHistograms(picture, rect, 0.0, *image.Histogram);
}

// ---- Image list --------------------------------------------------------------------------------

int AddImageRecord(TImageListStructure& list, std::unique_ptr<TImageRecord>&& image, bool replace)
{
    if (!image)
        return 0;
    const QString key = QString::number(image->ImageNumber);
    const int existing = list.IndexOf(key);
    if (existing >= 0 && !replace)
        return existing;
    if (existing >= 0) {
        TImageRecord* old = list.Object(existing);
        list.ImageMemoryTotal -= ComputeImageMemory(*old);
        if (old == image.get()) {
            // The record is already this entry (a caller holding it twice): move it, do not free it.
            (void)list.Take(existing).release();
        } else {
            if (TImageWindowLink* window = std::exchange(old->Window, nullptr))
                window->FreeImageWindow();
            ForgetImageReferences(old);
            // The list alone owns its records: taking the entry out without freeing it would leak it.
            list.Delete(existing);
        }
    }
    list.ImageMemoryTotal += ComputeImageMemory(*image);
    return list.Add(key, std::move(image));
}

TImageRecord* GetImageRecord(const TImageListStructure& list, int number)
{
    return list.Find(QString::number(number));
}

TImageRecord* FindImageByFileName(const TImageListStructure& list, const QString& text, int& index)
{
    index = -1;
    // An empty text is contained in every file name and would find the first image for any caller.
    if (text.isEmpty())
        return nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Object(i)->ImageFile.contains(text, Qt::CaseInsensitive)) {
            index = i;
            return list.Object(i);
        }
    }
    const QString name = FileNameOf(text);
    if (name.isEmpty())
        return nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        if (FileNameOf(list.Object(i)->ImageFile).compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            return list.Object(i);
        }
    }
    return nullptr;
}

void DeleteImageRecord(TImageListStructure& list, int index)
{
    if (!list.IsValidIndex(index))
        return;
    TImageRecord* image = list.Object(index);
    if (image) {
        if (TImageWindowLink* window = std::exchange(image->Window, nullptr))
            window->FreeImageWindow();
        ForgetImageReferences(image);
    }
    list.Delete(index);
}

void ClearImageList(TImageListStructure& list)
{
    for (int i = list.Count() - 1; i >= 0; --i)
        if (TImageRecord* image = list.Object(i))
            if (TImageWindowLink* window = std::exchange(image->Window, nullptr))
                window->FreeImageWindow();
    // The records leave the list before their references are forgotten: forgetting looks through every
    // listed image, and once per record of a list still full made closing a large project quadratic.
    std::vector<std::unique_ptr<TImageRecord>> leaving;
    leaving.reserve(size_t(list.Count()));
    for (int i = list.Count() - 1; i >= 0; --i)
        leaving.push_back(list.Take(i));
    list.Clear();
    for (std::unique_ptr<TImageRecord>& image : leaving) {
        ForgetImageReferences(image.get());
        image.reset();
    }
    list.ImageMemoryTotal = 0.0;
    list.WindowMemoryTotal = 0.0;
}

bool ImageNumberExists(const TImageListStructure& list, int number)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Object(i) && list.Object(i)->ImageNumber == number)
            return true;
    return false;
}

bool IsImageNumberFree(const TImageListStructure& list, int newNumber, int oldNumber)
{
    return newNumber == oldNumber || !ImageNumberExists(list, newNumber);
}

std::optional<int> NextFreeImageNumber(const TImageListStructure& list, int start)
{
    std::unordered_set<int> used;
    used.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        if (list.Object(i))
            used.insert(list.Object(i)->ImageNumber);
    return FirstFreeNumberAbove(start, [&](int number) { return used.count(number) > 0; });
}

TForeignImageNumber ForeignImageNumber(const TImageListStructure& list, std::optional<long long> wanted)
{
    if (wanted && IsImageNumber(*wanted))
        return {static_cast<int>(*wanted), false};
    return {NextFreeImageNumber(list, 0), true};
}

double UpdateImageMemory(TImageListStructure& list)
{
    list.ImageMemoryTotal = 0.0;
    list.WindowMemoryTotal = 0.0;
    for (int i = 0; i < list.Count(); ++i) {
        TImageRecord* image = list.Object(i);
        if (!image)
            continue;
        const double memory = ComputeImageMemory(*image);
        list.ImageMemoryTotal += memory;
        if (image->Window)
            list.WindowMemoryTotal += memory;
    }
    return list.ImageMemoryTotal;
}

void RekeyImageList(TImageListStructure& list)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Object(i))
            list.SetKey(i, QString::number(list.Object(i)->ImageNumber));
}

namespace {

// The name, else the name numbered on ("name 2", "name 3", ... before its extension) until taken
// (given a file name without folder) says no.
QString NumberedOn(const QString& name, const std::function<bool(const QString&)>& taken)
{
    const QString fileName = FileNameOnly(name);
    if (fileName.isEmpty() || !taken(fileName))
        return name;
    const QFileInfo info(fileName);
    const QString head = name.left(name.size() - fileName.size());
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString numbered = base + QLatin1Char(' ') + QString::number(n) + suffix;
        if (!taken(numbered))
            return head + numbered;
    }
}

// The base names (letter case folded) of the list's images' files, self left out.
std::unordered_set<QString> ImageBaseNames(const TImageListStructure& list, const TImageRecord* self)
{
    std::unordered_set<QString> names;
    for (int i = 0; i < list.Count(); ++i)
        if (const TImageRecord* image = list.Object(i); image && image != self && !image->ImageFile.isEmpty())
            names.insert(QFileInfo(FileNameOnly(image->ImageFile)).completeBaseName().toCaseFolded());
    return names;
}

QString CaseFoldedBase(const QString& file)
{
    return QFileInfo(file).completeBaseName().toCaseFolded();
}

}  // namespace

QString FreeImageName(const QString& name, const QString& folder, const TImageListStructure& list,
                      const TImageRecord* self)
{
    std::unordered_set<QString> taken = ImageBaseNames(list, self);
    if (!folder.isEmpty())
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            taken.insert(CaseFoldedBase(entry));
    return NumberedOn(name, [&taken](const QString& file) { return taken.count(CaseFoldedBase(file)) > 0; });
}

QString FreeProductImageName(const QString& name)
{
    const std::unordered_set<QString> images = ImageBaseNames(ProjectImages, nullptr);
    const QString folder = CurrentProject ? CurrentProject->Directory : QString();
    const QString head = name.left(name.size() - FileNameOnly(name).size());
    return NumberedOn(name, [&](const QString& file) {
        // A file the name itself names would be read as this image's picture and listed as its file.
        return images.count(CaseFoldedBase(file)) > 0 ||
               (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(head + file)));
    });
}

bool PictureNeverWritten(const TImageRecord& image, const QString& folder)
{
    if (!image.Picture || image.Picture->IsEmpty() || !image.Picture->Modified())
        return false;
    if (image.ImageFile.isEmpty())
        return true;
    QString file = image.ImageFile;
    if (QFileInfo(file).isRelative() && !folder.isEmpty())
        file = QDir(folder).filePath(file);
    return !QFileInfo(file).isFile();
}

// ---- Without a list ----------------------------------------------------------------------------

bool IsValidImageFile(const QString& file)
{
    TmcmImage picture;
    return picture.LoadFromFile(file) == 0 && picture.Width() >= 1 && picture.Height() >= 1;
}

double GetImageFileMemory(const QString& file)
{
    TmcmImage picture;
    if (picture.LoadFromFile(file) != 0 || picture.IsEmpty())
        return 0.0;
    const double pixels = double(picture.Width()) * double(picture.Height());
    return picture.ImageFormat() == IF_RGB24 ? 3.0 * pixels : pixels;
}

namespace {

// The folder of the image's file, known before the picture was ever loaded.
QString ImageFolderOf(const TImageRecord& image)
{
    return image.ImageFolder.isEmpty() ? FolderOf(image.ImageFile) : image.ImageFolder;
}

// The bitmap's name as the image's folder may already hold it: "$$_" and the file name.
QString BesideImageTextureName(const TImageRecord& image)
{
    return JoinFolder(ImageFolderOf(image), QStringLiteral("$$_") + BaseNameOf(image.ImageFile) + QStringLiteral(".bmp"));
}

// A name of this image alone: its number and a digest of its file's path, so that neither another image
// of the project nor one deleted since (whose bitmap stays) can have it.
QString OwnTextureName(const TImageRecord& image)
{
    return OwnSideFileName(image, QStringLiteral(".bmp"));
}

// Another image of the project whose bitmap beside it would have the same name (same folder, same name
// with another extension): such a bitmap may show either picture.
bool BesideNameShared(const TImageRecord& image)
{
    const QString name = QDir::cleanPath(BesideImageTextureName(image));
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* other = ProjectImages.Object(i);
        if (other && other != &image && QDir::cleanPath(BesideImageTextureName(*other)) == name)
            return true;
    }
    return false;
}

}  // namespace

QString OwnSideFileName(const TImageRecord& image, const QString& extension)
{
    const QString path = QFileInfo(image.ImageFile).isRelative()
        ? JoinFolder(ImageFolderOf(image), FileNameOf(image.ImageFile))
        : image.ImageFile;
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("$$_") + QString::number(image.ImageNumber) + QLatin1Char('_') + BaseNameOf(image.ImageFile)
        + QLatin1Char('_') + QString::fromLatin1(digest) + extension;
}

int CreateTextureFiles(TevoServices* progress)
{
    int written = 0;
    const int count = ProjectImages.Count();
    for (int i = 0; i < count; ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (!image || !image->ImageActive)
            continue;
        if (progress)
            progress->SetProgressPosition(int(std::lrint(i * 100.0 / count)));
        // Named by the file name alone, same-named pictures of two folders shared one bitmap and showed one picture.
        const QString name = OwnTextureName(*image);
        const QString besideImage = BesideImageTextureName(*image);
        const QString ownBeside = JoinFolder(ImageFolderOf(*image), name);
        const QString inProject = ReportFolder.isEmpty() ? QString() : JoinFolder(ReportFolder, name);
        bool found = false;
        for (const QString& existing : {BesideNameShared(*image) ? QString() : besideImage, ownBeside, inProject}) {
            if (!existing.isEmpty() && QFileInfo::exists(existing)) {
                image->TextureFile = existing;
                found = true;
                break;
            }
        }
        if (found)
            continue;
        // A project names its image folders: writing there would let a project file place files anywhere, so
        // new bitmaps go into the project's own folder (beside the image only while no project is open).
        const QString target = inProject.isEmpty() ? ownBeside : inProject;
        const bool loadedHere = !image->Picture;
        if (loadedHere && !LoadImagePicture(*image))
            continue;
        if (!image->Thumbnail)
            CreateThumbnailImage(*image, 160);
        bool saved = false;
        if (image->Thumbnail) {
            if (image->Thumbnail->ImageFormat() != IF_RGB24)
                image->Thumbnail->ConvertTo(IF_RGB24);
            saved = SaveImageFile(image->Thumbnail.get(), target) == 0;
            image->Thumbnail.reset();
        }
        // Counted and named after a failed write, a texture file that does not exist was reported as made.
        if (saved) {
            ++written;
            image->TextureFile = target;
        }
        if (loadedHere)
            image->Picture.reset();
    }
    return written;
}
