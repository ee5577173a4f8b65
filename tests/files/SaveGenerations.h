#pragma once
// A project in which every stored part carries the number of the save that wrote it, so that a
// project opened after an interrupted save shows whether it is one save throughout or a mix. Shared
// by the save tests and the helper program they kill in the middle of saves.

#include <QString>
#include <QStringList>

// The user who saves and opens the generation projects.
void SignInGenerationUser();

// Builds the project into the program state: the camera "Gen camera" with its file "gen.cam" in the
// folder, `images` images (picture files made in the folder) with five points and a contour each,
// and the fixture body with points, polygons, mesh, point cloud and one point-image chip.
void BuildGenerationProject(const QString& folder, int images);

// Marks every stored part of the project in the program state, built or opened, with the number:
// the description, the image points, the contour nodes, the body's points, mesh and cloud.
void StampGeneration(int generation);

// The number the opened project carries throughout; -1 when a part is missing or disagrees (reason
// says which).
int ProjectGeneration(QString& reason);

// What a save left in the folder and its sub-folders: temporaries and journals.
QStringList SaveLeftovers(const QString& folder);
