/*
 * Runs a fiducial-mark measuring session on one image. Prepare remembers the image's interior
 * orientation, its image-to-pixel transform and its measured marks, and sizes the measured marks
 * to the camera's mark count. StoreFiducial fills the marks in turn, and Calculate computes the
 * orientation from them. A session ends by Save (compute and mark the project changed), by Leave
 * (keep the marks and flag a change only if any moved) or by Restore (put back all Prepare saved);
 * Forget handles a freed camera or image.
 */
#include "InteriorMeasure.h"

#include "CameraRecord.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "ObjectPointCompute.h"

#include <algorithm>

int TInteriorSession::MarkCount() const
{
    return camera_ ? int(camera_->Fiducials.size()) : 0;
}

void TInteriorSession::Prepare(TImageRecord* image)
{
    image_ = image;
    camera_ = image ? image->Camera : nullptr;
    FiducialIndex = 0;
    if (!image_)
        return;
    InteriorOrientation& io = image_->Orientation.Interior;
    savedInterior_ = io;
    savedImageToPixel_ = image_->Orientation.ImageToPixel;
    const int n = MarkCount();
    savedFiducials_ = io.RefPoints;
    // The saved copy is kept at least as long as the camera's mark count, so Leave and Restore can
    // trim it to exactly that count.
    savedFiducials_.resize(size_t(std::max(n, int(savedFiducials_.size()))));
    savedCount_ = io.NumRefPoints;
    if (camera_) {
        // Without a camera the measured marks are left as they are.
        io.RefPoints.resize(size_t(n));
        io.NumRefPoints = n;
    }
}

bool TInteriorSession::StoreFiducial(const ImagePointRecord& pixel)
{
    const int n = MarkCount();
    if (!image_ || n == 0)
        return false;
    FiducialIndex = std::clamp(FiducialIndex, 0, n - 1);
    ImagePointRecord mark = pixel;
    // The mark takes the point number of the camera's mark it stands for and code 1; the index
    // then wraps, so with 4 marks storing at index 3 moves to 0.
    mark.PointNumber = camera_->Fiducials[size_t(FiducialIndex)].PointNumber;
    mark.PointCode = 1;
    InteriorOrientation& io = image_->Orientation.Interior;
    if (int(io.RefPoints.size()) < n)
        io.RefPoints.resize(size_t(n));
    io.RefPoints[size_t(FiducialIndex)] = mark;
    FiducialIndex = FiducialIndex + 1 >= n ? 0 : FiducialIndex + 1;
    return true;
}

void TInteriorSession::Last()
{
    if (MarkCount() > 0)
        FiducialIndex = MarkCount() - 1;
}

// Unlike StoreFiducial, Previous, Next and Last stop at the ends instead of wrapping.
void TInteriorSession::Previous()
{
    if (MarkCount() > 0)
        FiducialIndex = std::max(0, FiducialIndex - 1);
}

void TInteriorSession::Next()
{
    if (MarkCount() > 0)
        FiducialIndex = std::min(FiducialIndex + 1, MarkCount() - 1);
}

void TInteriorSession::Reset()
{
    if (image_) {
        InteriorOrientation& io = image_->Orientation.Interior;
        // The saved copy is untouched, so Restore can still bring the marks back.
        io.RefPoints.assign(size_t(MarkCount()), ImagePointRecord{});
        io.NumRefPoints = MarkCount();
    }
    FiducialIndex = 0;
}

int TInteriorSession::Calculate()
{
    // Stays -1 when no image is being measured; otherwise ComputeInteriorOrientation sets it.
    int status = -1;
    if (image_)
        ComputeInteriorOrientation(image_, 1, status);
    return status;
}

int TInteriorSession::Save()
{
    const int status = Calculate();
    MarkProjectModifiedFlag();
    image_ = nullptr;
    camera_ = nullptr;
    return status;
}

void TInteriorSession::Leave()
{
    if (!image_)
        return;
    XYcoordinates saved = savedFiducials_;
    saved.resize(size_t(MarkCount()));
    const XYcoordinates& now = image_->Orientation.Interior.RefPoints;
    // Only X and Y count as a change; a different point number or code alone does not flag the
    // project.
    bool changed = now.size() != saved.size();
    for (size_t i = 0; !changed && i < now.size(); ++i)
        changed = now[i].X != saved[i].X || now[i].Y != saved[i].Y;
    // Marks kept without a save must not be lost at Close without its question.
    if (changed)
        MarkProjectModifiedFlag();
    image_ = nullptr;
    camera_ = nullptr;
}

void TInteriorSession::Restore()
{
    if (!image_)
        return;
    InteriorOrientation& io = image_->Orientation.Interior;
    // Mends an abort after Calculate that kept the orientation computed from the discarded marks.
    io = savedInterior_;
    if (camera_) {
        io.RefPoints = savedFiducials_;
        io.RefPoints.resize(size_t(MarkCount()));
        io.NumRefPoints = savedCount_;
    }
    // ImageToPixel comes back whether or not there is a camera.
    image_->Orientation.ImageToPixel = savedImageToPixel_;
    image_ = nullptr;
    camera_ = nullptr;
}

void TInteriorSession::Forget(const TFreedRecord& freed)
{
    // A freed camera restores the image while both pointers are still set; a freed image only
    // drops them, since there is nothing left to restore into.
    if (freed.Is(camera_))
        Restore();
    if (freed.Is(image_)) {
        image_ = nullptr;
        camera_ = nullptr;
    }
}

ImagePointRecord TInteriorSession::Nominal(int index) const
{
    if (!camera_ || index < 0 || index >= MarkCount())
        return {};
    return camera_->Fiducials[size_t(index)];
}

ImagePointRecord TInteriorSession::Measured(int index) const
{
    if (!image_ || index < 0 || index >= int(image_->Orientation.Interior.RefPoints.size()))
        return {};
    return image_->Orientation.Interior.RefPoints[size_t(index)];
}

QString InteriorProtocolName(int imageNumber)
{
    return QStringLiteral("interior %1.txt").arg(imageNumber);
}
