#pragma once
// The example projects as the road tests use them: a writable copy of its files, and images oriented on its
// control points.
#include <QString>

class TBodyRecord;
class TImageRecord;
class TempFolder;

// Copies the files of the example project examples/<name> into the folder; returns the path of its
// project file <name>.tvj.
QString CopyExampleProject(const TempFolder& folder, const QString& name);
// Copies the demo project's files into the folder; returns the project file's path.
QString CopyDemoProject(const TempFolder& folder);

// Resects the image on the control points it shares with the body (translation and rotation only, the image
// points corrected as the program corrects them) and keeps the exterior orientation; a failing resection
// fails the test.
void ResectOnControlPoints(TImageRecord& image, const TBodyRecord& control);
