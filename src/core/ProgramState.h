#pragma once
// The program's global state in one place: the project's lists, the current image, camera and object, and
// the protocol folder (ReportFolder, kept with the text files). ResetProgramState brings everything
// (settings and module switches included) back to the start state, so that tests start clean.

#include "Bodies.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "TextFiles.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TFilesRead;

// An object file that the project named for a body of its own ("Object" line) and that did not read.
struct TUnreadObjectFile {
    QString Key;     // "ObjectFile" or "ObjectCoords"
    int Format = 0;  // the body's "ObjectFormat"
    QString File;    // absolute path
};

// A camera, model or object file that a line of the project file named and that could not be read:
// the project holds nothing of it, and the next save says where the file stays.
struct TUnreadSideFile {
    QString What;  // "camera file", "model file", "object file"
    QString File;  // absolute path
};

// The open project. Dates are TDateTime values (days since 1899-12-30).
class TProjectParameters {
public:
    TProjectParameters() = default;
    virtual ~TProjectParameters() = default;
    TProjectParameters(const TProjectParameters&) = delete;
    TProjectParameters& operator=(const TProjectParameters&) = delete;

    std::unique_ptr<QStringList> Description;  // free description lines; nil until needed
    QString FileName;                          // full path of the project file
    bool Modified = false;                     // unsaved changes
    QString Directory;                         // folder of the project file with a trailing separator
    QString Operator;                          // edited in the project information; not stored
    std::unique_ptr<QStringList> ImageFiles;   // image files of the project summary; nil until needed
    int ImageCount = 0;                        // counts of the project summary
    int CameraCount = 0;
    int ObjectCount = 0;
    bool WriteProtected = false;               // the file is a sample that must be saved under another name
    bool Unblocked = false;                    // released for every user
    double CreationDate = 0.0;                 // date of the last save
    double CreationTime = 0.0;                 // time of day of the last save
    bool AccessValidated = false;              // the per-user access check has been passed
    QString AccessInfo;                        // the "AccessInfo" value as read (scrambled)
    QString AccessTimeText;                    // the "AccessTime" value unscrambled
    QString AccessTime;                        // the "AccessTime" value as read (scrambled)
    // The files the open read and which of them not whole; nil for a project not read from a file.
    std::shared_ptr<TFilesRead> FilesRead;
    // Named again by every save, so that a body whose file did not read is not dropped from the project.
    std::vector<TUnreadObjectFile> UnreadObjectFiles;
    // Told by the first save that commits, then forgotten.
    std::vector<TUnreadSideFile> UnreadSideFiles;
};

extern TImageListStructure ProjectImages;
extern TImageListStructure ImageClipboard;  // images copied for pasting
extern TCameraListStructure ProjectCameras;
extern TImageRecord* CurrentImage;    // not owned; nil when none is selected
extern TCameraRecord* CurrentCamera;  // not owned; nil when none is selected
extern TBodyStructure ProjectObjects;
extern TBodyStructure SelectedObjects;  // bodies of ProjectObjects chosen for a command; owns none
extern TBodyStructure ObjectClipboard;  // copies of bodies for pasting
extern TBodyRecord* CurrentObject;      // not owned; nil when none is selected
extern int NewObjectCounter;            // last number of the "Object" names the commands give
extern std::unique_ptr<TProjectParameters> CurrentProject;  // nil while no project is open
extern ObjectPointRecord FloatingMarkPoint;  // the floating mark's position (origin at start); the 3D viewer draws it

// The open project, if any, is marked modified.
void MarkProjectModifiedFlag();

// The folder the project's protocols and temporary files go to: its own, but a sample's (whose folder
// is not the user's) and one whose folder cannot be written go to the user's data folder.
QString ProjectReportFolder(const TProjectParameters& project);
// The same rule with the writability of the project's folder given.
QString ProjectReportFolder(const TProjectParameters& project, bool folderWritable);

// Frees the lists, the open project and the debug image, clears the current references and the
// object name counters, puts the floating mark back at the origin, and resets the settings
// records, the measuring-operator settings, the decimal sign, the matrix module and the text files
// (log name, report folder).
void ResetProgramState();

// The one image record that the measuring functions use for a picture of their own, created on first
// use: file "DebugImage", number 0, an empty picture.
TImageRecord* GetDebugImageRecord();
// True for the record GetDebugImageRecord made; never makes it.
bool IsDebugImageRecord(const TImageRecord* record);

// Every link to the camera (images of the project and of the clipboard, the current camera) is set to
// the replacement (nil clears it); the cameras copied from it forget it, and so does every other
// holder (ForgetRecordEverywhere). Must run before the camera list frees the camera.
void RepointCameraReferences(const TCameraRecord* camera, TCameraRecord* replacement);
// Adds the camera to ProjectCameras; a camera of the same name is replaced and its links re-pointed
// to the new record. Returns the added record (nil for nil).
TCameraRecord* AddProjectCamera(std::unique_ptr<TCameraRecord> camera);
// Clears the links to the camera, then frees it; False for an invalid index.
bool DeleteProjectCamera(int index);

// Clears the links to an image that is about to be freed: the current image, the Source link of the
// images of the project and of the clipboard, the texture of the bodies, then every other holder
// (ForgetRecordEverywhere). Every way an image record is freed runs it first.
void ForgetImageReferences(const TImageRecord* image);

// Clears the links to a body that is about to be freed: the current object, its entries in
// SelectedObjects, then every other holder (ForgetRecordEverywhere). Every way a body of the project
// is freed runs it first.
void ForgetBodyReferences(const TBodyRecord* body);
// Clears the links to the body at the index of ProjectObjects, then frees it; False for an invalid
// index.
bool DeleteProjectObject(int index);
