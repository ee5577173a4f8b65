#pragma once
// What the tools that make the example projects share: bodies of points, and the touches a written
// project file gets before it is shipped.

#include "CameraRecord.h"
#include "Orientation.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

class TBodyRecord;

// The example's folder from the command line (made when missing) and a program state reset for a new
// project whose image files are named without their path. False (said on stderr) when the folder
// cannot be made.
bool StartExampleProject(const char* argument, QDir& folder);

// Makes io a digital camera of w x h pixels of size px (mm) and principal distance c (mm), the format
// centred; its other fields stay.
void SetDigitalCameraInterior(InteriorOrientation& io, int w, int h, double px, double c);

// Approximate values for a resection: the true orientation moved by (dx, dy, dz) and turned by the
// angle differences (order 0 angles; the matrix follows them).
ExteriorOrientation ApproximateOrientation(const ExteriorOrientation& truth, double dx, double dy, double dz,
                                           double dOmega, double dPhi, double dKappa);

// Writes the project with its description as the file name in the folder, released for every user;
// false (said on stderr) when that fails.
bool WriteExampleProject(const QDir& folder, const QString& fileName, const QStringList& description);

// A new project body with an empty point list.
TBodyRecord* NewPointBody(const QString& name);

// Rewrites the text file line by line through edit; false when it cannot be read or written.
bool EditTextLines(const QString& path, const std::function<void(QString&)>& edit);

// Releases the project file for every user: the identity gets the prefix of its length.
bool ReleaseForEveryone(const QString& path);
