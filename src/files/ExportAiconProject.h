#pragma once
// The project as the AICON file set: ".pin" image list, ".ior" cameras, ".phc" image points, ".eor"
// orientations (angles in radians, as 3D-Studio reads them) and ".obc" object points, all under the
// given name with those extensions. Each camera is written once under its number in the set, and the
// ".eor" lines name it, so the images find their camera when the set is read again.

#include <QString>

// The members are written as one set (the project save's journal): the whole new set or the whole
// old one, and a member the project has no data for is removed. 0, or the status of the first file
// that failed (nothing changed then).
int ExportAiconProject(const QString& fileName);
// The name of the set's temporaries and journal, for the reader to finish an interrupted export.
QString AiconSetName(const QString& fileName);
