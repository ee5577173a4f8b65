#pragma once
// The native camera file (".cam": lines of key "=" value, see the .cpp for the order written), the
// dispatcher that reads a camera in any supported format by a format code, and the camera writer for
// the native and the numeric interior-orientation format.
//
// Format codes: 0 native, 1 and 2 numeric ".ior", 3 Ax.Ori protocol, 4 panorama keyword file,
// 6 numeric ".ior" with A3, A4, A5, 7 LPS, 10 iWitness, 11 Agisoft sensors, 12 Agisoft calibration,
// 13 Pix4D; 5, 8, 9 and others have no reader.

#include "CameraImports.h"

#include <QString>

// The largest focal length (its magnitude, mm) that the camera and project files hold and the
// dialogs take: beyond 1 km a value is a damaged number, not a lens.
inline constexpr double MaxFocalLength = 1e6;

// Reads a native camera file into slot.Camera (a plain new record, owned by the slot, when the slot
// is empty). status: 0; the file status (the record then stays as it was and nothing joins the
// list); -1 when the file holds no "Camera" line (the record then holds what the lines gave). A value
// that does not read ("." is the decimal point: "Ck=-35,5" does not read) or lies outside its range
// is not taken: the field keeps its value; a mark line that does not read is left out; a lens map
// that is missing or does not read keeps its name with an empty table, so that the next write keeps
// it. Each is named in the read notes (ReadNotes.h), and the camera is taken with status 0.
// "Trans=" is read but never written: a saved camera's interior transformation follows its type.
// With add the camera goes into ProjectCameras (replacing one of the same name) and becomes
// CurrentCamera: a record the slot owns or a listed one is moved there, of any other record a copy
// is added; the slot then refers to the listed record.
void ReadCameraFile(const QString& fileName, TCameraSlot& slot, bool add, int& status);

// Writes the camera as a new native file; a nil camera writes nothing and leaves status as it was.
// Modified is cleared after a successful write.
void WriteCameraFile(const QString& fileName, TCameraRecord* camera, int& status);

// Reads cameras of the format; returns the number read (0 on failure, for formats without a reader
// and with a non-zero status). status -1 when a reader that counts found no camera. With a status
// other than 0 the camera that failed was not taken (CameraImportMessage says so); a file of several
// cameras keeps those read before it.
int ImportCamera(const QString& fileName, TCameraSlot& slot, int formatCode, int& status, bool add);

// What the user reads when a camera import of the file did not take its camera; empty for status 0.
QString CameraImportMessage(int status, const QString& fileName);

// Code 0 the native file, codes 1 and 6 the numeric file (appended to when append is set); other
// codes write nothing and leave status as it was.
void SaveCamera(const QString& fileName, TCameraRecord* camera, int formatCode, int& status, bool append);
