#pragma once
// Reading and writing picture files. BMP, JPEG, PNG, TIFF, ICO, PNM and GIF (reading) go through Qt's
// image plugins; PCX, SGI, TGA and GIF writing through GraphicsMagick. The statuses are those of
// TmcmImage::LoadFromFile and TmcmImage::SaveToFile.

#include "TmcmImage.h"

class QString;

// Fills the picture from the file (the format is found from the content) and reports the format read.
int ReadImageFile(const QString& fileName, TmcmImage& image, TmcmFileFormat& format);
// GraphicsMagick set up once for the whole program, with the reading limits its decoders check:
// every user of the library calls this first.
void EnsureMagick();

// Writes the picture in the format (FF_DETECT: the one the name's extension gives).
int WriteImageFile(const QString& fileName, const TmcmImage& image, TmcmFileFormat format,
                   TmcmCompress compression, int quality);

// The format belonging to a file name's extension; FF_DETECT when none does.
TmcmFileFormat FileFormatFromName(const QString& fileName);
// The usual extension (without the dot) of a format for the picture ("pgm" or "ppm" by its
// layout); empty for FF_DETECT.
QString FileExtensionOfFormat(TmcmFileFormat format, const TmcmImage& image);
