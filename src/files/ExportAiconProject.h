#pragma once
// The project as the AICON file set: ".pin" image list, ".ior" cameras, ".phc" image points, ".eor"
// orientations (angles in radians, as 3D-Studio reads them) and ".obc" object points, all under the
// given name with those extensions. Each camera is written once under its number in the set, and the
// ".eor" lines name it, so the images find their camera when the set is read again.

#include <QString>

// 0, or the status of the first file that failed (later files are not written then).
int ExportAiconProject(const QString& fileName);
