#pragma once
// The make, model, date and exposure data a picture file carries (EXIF), read from its header.

#include <QString>

struct TPictureMetadata {
    QString Make;
    QString Model;
    QString DateTime;       // date of exposure as the file gives it
    bool HasExif = false;   // exposure time, aperture, focal length and ISO are known
    double ExposureTime = 0.0;  // s
    double FNumber = 0.0;
    double FocalLength = 0.0;   // mm
    int Iso = 0;
};

// Reads the file's header only; an unreadable file gives an empty record.
TPictureMetadata ReadPictureMetadata(const QString& fileName);
// "1/125", "56/10", "0.008" as a number; 0 for anything else (also a zero denominator).
double ParseExifNumber(const QString& text);
