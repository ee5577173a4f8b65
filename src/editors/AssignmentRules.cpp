/*
 * Changes the image assignments that the assignments dialog offers: numbers, stations, cameras,
 * the image file and the list order. Each function works on the images it is handed and reports an
 * AssignmentStatus or a count instead of showing messages, so the caller picks the text. Functions
 * that change image numbers re-key the image list at the end, so the list is only re-keyed after
 * the numbers are final.
 */
#include "AssignmentRules.h"

#include "ImagePropertiesRules.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "NumericEdit.h"
#include "StringUnit.h"

#include <QFileInfo>

#include <limits>

TNumberText ParseImageNumberText(const QString& text)
{
    TNumberText r;
    const QString t = text.trimmed();
    r.IsOffset = t.contains(QLatin1Char('+')) || t.contains(QLatin1Char('-'));
    // Only a leading "+" is removed; a "-" stays, so "-3" reads as the offset -3 and "+5" as 5.
    QString digits = t;
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    // A single number must be one the files can hold; an offset is any whole number.
    r.Valid = r.IsOffset ? TextToInt(digits, r.Value) : ReadStorableNumber(digits, r.Value);
    return r;
}

int RenumberImage(TImageListStructure& list, TImageRecord& image, int number)
{
    // The order of checks matters: below 1 comes first, then the image's own number, so an image
    // is never told that its own number is taken.
    if (number < 1)
        return AssignInvalid;
    if (number == image.ImageNumber)
        return AssignNothing;
    if (ImageNumberExists(list, number))
        return AssignNumberTaken;
    image.ImageNumber = number;
    RekeyImageList(list);
    return AssignDone;
}

int OffsetImageNumbers(TImageListStructure& list, const std::vector<TImageRecord*>& images, int offset)
{
    int status = AssignDone;
    for (TImageRecord* image : images) {
        if (!image)
            break;
        // The sum is formed in 64 bits so that a large offset cannot overflow before the range
        // checks.
        const long long n = (long long)image->ImageNumber + offset;
        // The check runs against the list as it is at that step. Example: images 3 and 4 with
        // offset +1 stop at once, because 4 is still held by the second image. With offset -1, 3
        // becomes 2 (if free), then 4 becomes 3, now free.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()
            && ImageNumberExists(list, int(n))) {
            status = AssignNumberTaken;
            break;
        }
        // A number past the largest would wrap: it is kept like one not above 0.
        if (n > 0 && n <= std::numeric_limits<int>::max())
            image->ImageNumber = int(n);
    }
    // Runs after a stop as well, so numbers changed before the stop are re-keyed too.
    RekeyImageList(list);
    return status;
}

int SetStationNumbers(const std::vector<TImageRecord*>& images, const QString& text)
{
    int station = 0;
    if (!TextToInt(text.trimmed(), station))
        return AssignNothing;
    for (TImageRecord* image : images)
        image->StationNumber = station;
    return AssignDone;
}

int AssignCamera(const std::vector<TImageRecord*>& images, TCameraRecord* camera)
{
    int mismatches = 0;
    // A nil camera changes no image and reports no mismatch.
    if (!camera)
        return 0;
    for (TImageRecord* image : images)
        if (AssignCameraToImage(camera, image) != 0)
            ++mismatches;
    return mismatches;
}

int ReassignCameras(const std::vector<TImageRecord*>& images)
{
    int mismatches = 0;
    for (TImageRecord* image : images) {
        if (image->Camera) {
            if (AssignCameraToImage(image->Camera, image) != 0)
                ++mismatches;
        } else {
            SetSensorWindow(image->Orientation.Interior);
        }
    }
    return mismatches;
}

void RemoveCameras(const std::vector<TImageRecord*>& images)
{
    for (TImageRecord* image : images)
        image->Camera = nullptr;
}

bool ReplaceImageFile(TImageRecord& image, const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    image.ImageFile = fileName;
    // Only a picture that is already loaded is reloaded. The old size is read before UnloadImage
    // so that it can be compared with the new file's size.
    if (image.Picture && !image.Picture->IsEmpty()) {
        const int width = image.Picture->Width();
        const int height = image.Picture->Height();
        UnloadImage(image);
        TmcmImage* loaded = LoadImagePicture(image);
        // When the reload yields no picture, the camera link stays.
        if (loaded && (loaded->Width() != width || loaded->Height() != height))
            image.Camera = nullptr;
    }
    return true;
}

void ReorderImageList(TImageListStructure& list, const std::vector<TImageRecord*>& order)
{
    int position = 0;
    for (TImageRecord* image : order) {
        const int at = list.IndexOfObject(image);
        // A missing image, or one found before the position (already placed, e.g. named twice), is
        // skipped and does not advance the position. Example: list A,B,C with order C,A: C moves
        // from 2 to 0, giving C,A,B; A is already at 1; the result is C,A,B.
        if (at < 0 || at < position)
            continue;
        if (at != position) {
            // The key goes with the image, so the moved entry keeps its key.
            const QString key = list.Key(at);
            std::unique_ptr<TImageRecord> taken = list.Take(at);
            list.Insert(position, key, std::move(taken));
        }
        ++position;
    }
}

QString NumberTakenText()
{
    return QStringLiteral("Image number already existing");
}
