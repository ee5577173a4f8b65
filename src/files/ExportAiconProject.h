#pragma once
// The project as the AICON file set: ".pin" image list, ".ior" cameras, ".phc" image points, ".eor"
// orientations (angles in radians, as 3D-Studio reads them) and ".obc" object points, all under the
// given name with those extensions.

#include <QString>

// 0, or the status of the first file that failed (later files are not written then).
int ExportAiconProject(const QString& fileName);
