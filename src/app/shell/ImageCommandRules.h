#pragma once
// The rules behind the Images menu, the clipboard items and the tool-bar commands of the main window,
// free of widgets: when loading switches to images without bitmaps, the names that Save all images,
// Paste and the screen shots give, the picture part that Copy takes, the zoom text, the pencil colour
// hint and stepping through the images that have windows.

#include "Utilities.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TImageListStructure;

// Bytes of bitmaps above which Load image adds the remaining files without bitmaps.
inline constexpr double ImageLoadMemoryLimit = 3e8;

// Index of the first file that Load image adds without bitmap and window (fileCount when every file
// gets its bitmap). fileSizeSum: the summed sizes of the chosen files; bitmapMemory(i): the bitmap
// bytes of file i, asked only while bitmaps are still loaded and in file order; bitmapsOff: the user
// already chose to add images without bitmaps. The file whose bitmap makes the sum pass the limit is
// the first one without.
int FirstFileWithoutBitmap(std::int64_t fileSizeSum, int fileCount, const std::function<double(int)>& bitmapMemory,
                           bool bitmapsOff);

// The file Save all images writes: the same folder, prefix + base name + suffix, the same extension
// (".bmp" when there is none).
QString PrefixedImageFileName(const QString& file, const QString& prefix, const QString& suffix);

// The part of the picture that Copy takes for a selection rectangle of an image window: the corners
// in window pixels divided by the zoom scale (rounded), put in order and clipped to the picture. An
// empty selection (no extent in either direction) or a scale of 0 or less takes the whole picture; a
// selection outside the picture gives an empty rectangle.
QRect CopiedPictureRect(const QPoint& corner1, const QPoint& corner2, double scale, const QSize& picture);

// The file name a pasted picture gets: "New image" + counter, the counter advanced past the numbers
// whose name some image of the list already has. counter keeps the number used.
// The advance mends a lost picture: the counter starts afresh each run, so a reopened project's "New image1"
// met a second one and one picture file replaced the other.
QString PastedImageName(const TImageListStructure& images, int& counter);

// The hint of the pencil colour panel: "R=" red " G=" green " B=" blue.
QString PaintColorHint(TColor color);

// The zoom edit: the scale in percent (unit family 8) and back; a text that is no positive scale
// reads as false and leaves scale unchanged.
QString ZoomText(double scale);
bool ReadZoomText(const QString& text, double& scale);

// The principal distance the image scale frame starts with: the camera's principal distance without
// its sign.
double ImageScalePrincipalDistance(double principalDistance);

// The next screen-shot file in the folder: "ScreenShot_" + n + ".bmp" for the first n above counter
// whose file does not exist yet; counter keeps n. Files of earlier runs are never overwritten.
QString NextScreenShotFile(const QString& folder, int& counter);

// The image that the previous / next image buttons go to. hasWindow: for each image of the list
// whether it has a window; current: the index of the current image. With the left button the list is
// stepped through cyclically from current until an image with a window comes (at most once round;
// current itself when it is the only one); with another button the first (previous) or the last
// (next) image, window or not. -1 when nothing changes (no image, current not in the list, no window
// at all).
int SteppedImageIndex(const std::vector<bool>& hasWindow, int current, bool forward, bool leftButton);
