#pragma once
// Cameras from other programs' files: numeric interior-orientation files (".ior", blank and tab
// layouts), the bundle protocols of Ax.Ori and of the panorama bundle program, Agisoft XML, Pix4D,
// LPS and iWitness texts and the panorama keyword file; and the writer of the numeric file.
//
// Every reader creates new records. With "add" a camera read goes into ProjectCameras (a camera of
// the same name is replaced) and becomes CurrentCamera; without it the caller owns the record.
// Statuses: 0, the file statuses of TTextFile (2, 3, 5, 100 unexpected end), -1 no name,
// 1004 a start line missing or a value that does not read or lies outside its range.

#include "CameraRecord.h"
#include "StatusCodes.h"

#include <QString>

#include <memory>

inline constexpr int StatusFieldUnreadable = Status::FieldUnreadable;

// A camera handed to and from the readers. Camera is the record (nil: none); Owned holds it when the
// caller owns it, and is empty for a record of ProjectCameras. A reader that reads a camera replaces
// both (a record owned before is freed); one that reads none leaves the slot as it was unless stated.
struct TCameraSlot {
    TCameraRecord* Camera = nullptr;
    std::unique_ptr<TCameraRecord> Owned;

    void Clear();
    void SetOwned(std::unique_ptr<TCameraRecord> camera);
    void SetListed(TCameraRecord* camera);
};

// Why the readers leave out what they do not take (see ReadNotes.h): a numeric file stops at a value that
// does not read; a panorama camera without a pixel size is not taken.
extern const char* const NoteNumericStop;
extern const char* const NotePixelSize;

// A new camera record with every value zero or empty: no preset.
std::unique_ptr<TCameraRecord> NewPlainCamera();

// The add step of the readers: with add the camera goes into ProjectCameras (replacing one of the
// same name; inPlace keeps the replaced camera's list position) and becomes CurrentCamera; without,
// the slot owns it. The slot refers to the camera afterwards.
void DeliverCamera(std::unique_ptr<TCameraRecord> camera, bool add, TCameraSlot& slot, bool inPlace = false);

// All cameras of a numeric ".ior" file; formatCode 6 reads A3, A4, A5 from the second line of the
// blank layout, other codes A3 alone. slot := the last camera read (cleared when none).
void ImportIorCameras(const QString& fileName, TCameraSlot& slot, int formatCode, int& status, int& count,
                      bool add);
// The first camera of a blank-layout ".ior" file into io (see the .cpp for the fields set). Its
// columns and rows must be integers: a real there is a read error, and io is left as it was.
void ReadInteriorOrientationNumeric(const QString& fileName, InteriorOrientation& io, int& status);
// One camera in the ".ior" layout; append adds to an existing file. Nil camera: status -1.
void WriteIorCamera(const QString& fileName, const TCameraRecord* camera, bool append, int& status);

void ImportAxOriCameras(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count);
void ImportBundleCameras(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count);
void ImportAgisoftCalibration(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count);
void ImportAgisoftSensors(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count);
void ImportPix4dCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status, int& count);
void ImportPanoramaCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status);
void ImportLpsCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status);
void ImportIWitnessCamera(const QString& fileName, TCameraSlot& slot, bool add, int& status);

// The 23-character exponent form of the camera files, always with "." as decimal point.
QString CameraFileReal(double value);
