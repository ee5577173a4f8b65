#pragma once
// Point image chips: small pictures cut around a point, kept per image and per body under the point
// number in decimal. A number may hold several chips (appends without replace keep duplicates).

#include "KeyedList.h"
#include "TmcmImage.h"

#include <QString>

#include <memory>

// Entry key: the point number in decimal; entry object: the owned chip.
class TPointImageList : public TKeyedList<TmcmImage> {
public:
    QString FileName;  // the list file the chips were read from or written to
    bool FileNotRead = false;  // the open could not read FileName: a save names it again, untouched
};

// With replace the first entry of that number is removed and its chip freed; the chip is then
// appended under the number. A nil chip is not added.
void AddPointImage(TPointImageList& list, int pointNumber, std::unique_ptr<TmcmImage> picture, bool replace);
// A new chip loaded from the file (the list is not changed); nil when the file does not exist, the
// number is 0 or below, or the file cannot be read.
std::unique_ptr<TmcmImage> LoadPointImage(const TPointImageList& list, int pointNumber, const QString& file);
// Saves the chip as JPEG of quality 100 (the chip's compression settings are set so). Without a file
// name it goes to the folder "PointImages" of the project folder (the per-user data folder while no
// project is open) as "O=" + object + " P=" + point + " I=" + image + ".jpg", the three names reduced
// to characters safe in a file name; with a file name, its folder is created when missing.
// 0 success, 5 when the folder cannot be created, -1 without a chip, else the picture writer's status.
int SavePointImage(const TPointImageList& list, const QString& objectName, const QString& pointName,
                   const QString& imageName, TmcmImage* picture, const QString& fileName);
// Frees the chip and removes the entry; an invalid index is ignored.
void DeletePointImage(TPointImageList& list, int index);
// Removes every entry, from the last to the first.
void ClearPointImages(TPointImageList& list);
