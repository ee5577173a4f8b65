#pragma once
// The demo project as the road tests use it: a writable copy of its files, and images oriented on its
// control points.
#include <QString>

class TBodyRecord;
class TImageRecord;
class TempFolder;

// Copies the demo project's files into the folder; returns the project file's path.
QString CopyDemoProject(const TempFolder& folder);

// Resects the image on the control points it shares with the body (translation and rotation only) and keeps
// the exterior orientation; a failing resection fails the test.
void ResectOnControlPoints(TImageRecord& image, const TBodyRecord& control);
