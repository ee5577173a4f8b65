#pragma once
// Image assignments of all project images at once: numbers (single or shifted by an offset),
// stations, cameras, the image file and the order of the image list.

#include <QString>

#include <vector>

class TCameraRecord;
class TImageListStructure;
class TImageRecord;

enum AssignmentStatus : int {
    AssignDone = 0,
    AssignNothing = 1,      // text not usable or nothing to do
    AssignNumberTaken = 2,  // "Image number already existing"
    AssignInvalid = 3,      // "Invalid input": a number the files cannot hold
};

// The number edit's text: a single number, or an offset when it holds "+" or "-". A single number is
// valid only when the files can hold it (1 and up, ReadStorableNumber); an offset is any whole number.
struct TNumberText {
    bool IsOffset = false;
    bool Valid = false;
    int Value = 0;
};
TNumberText ParseImageNumberText(const QString& text);

// The image gets the number unless another image has it. AssignNothing when it already has it,
// AssignInvalid for a number below 1.
int RenumberImage(TImageListStructure& list, TImageRecord& image, int number);
// The images, in the rows' order, get their numbers plus the offset one after the other; a number
// that would not stay above 0 (or past the largest) is kept. A nil image (a row naming none) stops
// the walk; so does a new number that an image of the list already has (AssignNumberTaken). Numbers
// changed before a stop stay changed. The list is re-keyed in every case.
int OffsetImageNumbers(TImageListStructure& list, const std::vector<TImageRecord*>& images, int offset);
// The station number of the images; AssignNothing for a text that is no integer.
int SetStationNumbers(const std::vector<TImageRecord*>& images, const QString& text);
// Assigns the camera to each image; returns how many reported a picture of another size.
int AssignCamera(const std::vector<TImageRecord*>& images, TCameraRecord* camera);
// Images with a camera get it again; those without have their sensor window set from their own pixel
// counts and sizes. Returns how many reported a picture of another size.
int ReassignCameras(const std::vector<TImageRecord*>& images);
void RemoveCameras(const std::vector<TImageRecord*>& images);
// The image's file becomes the given one when it exists; a loaded picture is replaced by the new
// file's, and when that has another size the camera link is dropped. False when the file is missing.
bool ReplaceImageFile(TImageRecord& image, const QString& fileName);
// Reorders the list into the given order of images (images not named keep their relative order at
// the end).
void ReorderImageList(TImageListStructure& list, const std::vector<TImageRecord*>& order);
// "Image number already existing".
QString NumberTakenText();
