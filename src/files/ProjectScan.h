#pragma once
// Looking into project files without the full reader, and completing the images a project read:
// the list of a file's images with the memory their pictures will need, the summary for the
// project preview, the import of single images from another project, and the loading of an image's
// picture, camera and coordinates after a project was opened.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TImageRecord;
class TevoServices;
class TProjectParameters;

// Status flags of LoadProjectImage (the caller keeps them across images).
enum : int {
    ProjectImageCoordinatesUnread = 8,
    ProjectImageFileMissing = 0x20,
    ProjectImageCameraUnread = 0x100,
    ProjectImageSizeDiffers = 0x200,
};

// Without search text: the distinct image numbers (as decimal text) and image names of the file in
// the order found, the number of image blocks and the bytes their pictures will need (by the
// application setting LoadWindows: 0 and 1 twice the picture, 2 once for pictures loaded without a
// window, twice for pictures shown in one; a sum beyond 64 bits stays at the largest value); status 0.
// With a search text: an empty list and status := the number of lines holding the text (letter case
// ignored). Nil (count, status and memory 0) when the file does not open; nil with the read status
// (100; count and memory 0) when a read fails after opening.
std::unique_ptr<QStringList> ScanProject(const QString& fileName, const QString& searchText, int& imageCount,
                                         int& status, std::int64_t& memory);

// Description, image file names and the numbers of images, cameras and objects of a project file for
// the preview. 0, the open error, or the read error of a read that fails after opening.
int ReadProjectSummary(const QString& fileName, TProjectParameters& project);

// Reads the block of the image number from another project file into ProjectImages under newNumber
// (0: its own number, or the next free one when taken). The new image, or nil. status: the open
// error, else 1006 when some line was not an image-block line (always so for a whole project file).
TImageRecord* ReadProjectImages(const QString& fileName, int imageNumber, int newNumber, int& status);
// Reads the blocks of the wanted image numbers (number -> new number, 0 keeping its own) from
// another project file in one pass, with progress by the bytes read; a progress abort removes what
// was added (aborted := true). The images added, in file order. status as ReadProjectImages.
std::vector<TImageRecord*> ReadProjectImageSet(const QString& fileName, const std::map<int, int>& wanted,
                                               TevoServices* progress, bool& aborted, int& status);

// Completes ProjectImages[index] after a project was read: picture and window by the loading mode,
// its camera file, its image coordinate file (unless skipCoordinates; replace is passed to the
// coordinate reader). Problems set their bits in the status flags (a problem met again sets no other bit).
void LoadProjectImage(int index, bool replace, bool noBitmap, int& statusFlags, bool skipCoordinates);
// The files LoadProjectImage reads for the image besides its picture (a camera file an older
// project names, the image coordinate file).
QStringList ProjectImageSideFiles(int index, bool skipCoordinates);
