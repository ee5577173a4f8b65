/*
 * Defines the program's global project state and the steps that keep its raw pointers from
 * outliving what they point to. Each delete or replace path first clears the links it knows of
 * (current selections, Source and texture links, image cameras, selected bodies). It then hands
 * the record to ForgetRecordEverywhere for every other holder, and only after that lets the owning
 * list free it. ResetProgramState tears everything down with referencing state cleared before the
 * lists that own its targets.
 */
#include "ProgramState.h"

#include <QFileInfo>

#include "OutputFile.h"
#include "TextFiles.h"

#include "AlgorithmParameters.h"
#include "Matrix.h"
#include "ProjectBound.h"
#include "Settings.h"
#include "StringUnit.h"

TImageListStructure ProjectImages;
TImageListStructure ImageClipboard;
TCameraListStructure ProjectCameras;
TImageRecord* CurrentImage = nullptr;
TCameraRecord* CurrentCamera = nullptr;
TBodyStructure ProjectObjects;
// Built as a referencing list, so clearing it or deleting from it frees no body; its entries must
// be taken out before ProjectObjects frees the body they name.
TBodyStructure SelectedObjects(TBodyStructure::ReferencesBodies);
TBodyStructure ObjectClipboard;
TBodyRecord* CurrentObject = nullptr;
int NewObjectCounter = 0;
ObjectPointRecord FloatingMarkPoint;
std::unique_ptr<TProjectParameters> CurrentProject;

void MarkProjectModifiedFlag()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

QString ProjectReportFolder(const TProjectParameters& project)
{
    // Asks the file system once; the two-argument overload keeps the rule itself free of it.
    return ProjectReportFolder(project, QFileInfo(project.Directory).isWritable());
}

QString ProjectReportFolder(const TProjectParameters& project, bool folderWritable)
{
    // Mends a write into a read-only project folder (an installed example) failing instead of landing.
    if (project.Directory.isEmpty() || (!project.WriteProtected && folderWritable))
        return project.Directory;
    const QString folder = UserDataFolder();
    MakeOutputFolder(folder);  // a refused folder shows when the protocol is written
    return folder;
}

namespace {

std::unique_ptr<TImageRecord>& DebugImageRecord()
{
    // A function-local static outside both image lists, so the list walks never see it;
    // ResetProgramState frees it.
    static std::unique_ptr<TImageRecord> record;
    return record;
}

template <class Visit>
void ForEachListedImage(Visit visit)
{
    // Project images first, then the clipboard; nil entries are skipped.
    for (TImageListStructure* list : {&ProjectImages, &ImageClipboard})
        for (int i = 0; i < list->Count(); ++i)
            if (TImageRecord* image = list->Object(i))
                visit(*image);
}

}  // namespace

void ResetProgramState()
{
    CurrentImage = nullptr;
    CurrentCamera = nullptr;
    CurrentObject = nullptr;
    // SelectedObjects only references bodies of ProjectObjects, so it is emptied before that list
    // frees them.
    SelectedObjects.Clear();
    ObjectClipboard.Clear();
    ProjectObjects.Clear();
    NewObjectCounter = 0;
    FloatingMarkPoint = ObjectPointRecord();
    CurrentProject.reset();
    ResetBodyNameCounters();
    // Images go before ProjectCameras because each image's Camera points into that list.
    ClearImageList(ImageClipboard);
    ClearImageList(ProjectImages);
    ProjectCameras.Clear();
    DebugImageRecord().reset();
    ResetTextFiles();
    ResetSettings();
    ResetAlgorithmSettings();
    ResetDecimalSign();
    ResetMatrixModule();
}

TImageRecord* GetDebugImageRecord()
{
    std::unique_ptr<TImageRecord>& record = DebugImageRecord();
    if (!record) {
        // Built only on the first call; later calls return the same record until ResetProgramState
        // frees it.
        record = std::make_unique<TImageRecord>();
        record->ImageFile = QStringLiteral("DebugImage");
        record->ImageNumber = 0;
        record->Picture = std::make_unique<TmcmImage>();
        record->Picture->SetEmptyFormat(IF_RGB24);
    }
    return record.get();
}

bool IsDebugImageRecord(const TImageRecord* record)
{
    // A nil record gives false even while no debug record exists.
    return record && record == DebugImageRecord().get();
}

void RepointCameraReferences(const TCameraRecord* camera, TCameraRecord* replacement)
{
    // A nil camera announces nothing, not even to ForgetRecordEverywhere.
    if (!camera)
        return;
    ForEachListedImage([&](TImageRecord& image) {
        if (image.Camera == camera)
            image.Camera = replacement;
    });
    if (CurrentCamera == camera)
        CurrentCamera = replacement;
    // Cameras copied from the old one lose their Source rather than taking the replacement.
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        if (TCameraRecord* other = ProjectCameras.Object(i); other && other->Source == camera)
            other->Source = nullptr;
    // What else holds it (an editor, a measuring session) lets go rather than follow the replacement.
    ForgetRecordEverywhere({.Camera = camera});
}

TCameraRecord* AddProjectCamera(std::unique_ptr<TCameraRecord> camera)
{
    if (!camera)
        return nullptr;
    // Matched by the Camera name field; re-adding the very same record moves no links, and
    // replacing the list entry is left to AddCamera.
    const TCameraRecord* existing = ProjectCameras.Find(camera->Camera);
    // Mends an orphan: a replaced camera left to its images would be edited and saved by nobody.
    if (existing && existing != camera.get())
        RepointCameraReferences(existing, camera.get());
    return ProjectCameras.AddCamera(std::move(camera));
}

bool DeleteProjectCamera(int index)
{
    if (!ProjectCameras.IsValidIndex(index))
        return false;
    // The links are cleared while the camera still exists; DeleteCamera frees it only afterwards.
    RepointCameraReferences(ProjectCameras.Object(index), nullptr);
    return ProjectCameras.DeleteCamera(index);
}

void ForgetImageReferences(const TImageRecord* image)
{
    if (!image)
        return;
    ForEachListedImage([&](TImageRecord& other) {
        if (other.Source == image)
            other.Source = nullptr;
    });
    if (CurrentImage == image)
        CurrentImage = nullptr;
    // The debug record is in neither list, so its Source is checked here on its own.
    if (DebugImageRecord() && DebugImageRecord()->Source == image)
        DebugImageRecord()->Source = nullptr;
    // SelectedObjects needs no walk: its bodies are those of ProjectObjects.
    for (const TBodyStructure* list : {&ProjectObjects, &ObjectClipboard})
        for (int i = 0; i < list->Count(); ++i)
            if (TBodyRecord* body = list->Object(i); body && body->BodyTexture == image)
                body->BodyTexture = nullptr;
    ForgetRecordEverywhere({.Image = image});
}

void ForgetBodyReferences(const TBodyRecord* body)
{
    if (!body)
        return;
    if (CurrentObject == body)
        CurrentObject = nullptr;
    // Walks backwards so a deletion does not skip the next entry; every entry for the body goes,
    // duplicates included.
    for (int i = SelectedObjects.Count() - 1; i >= 0; --i)
        if (SelectedObjects.Object(i) == body)
            SelectedObjects.DeleteBody(i);
    ForgetRecordEverywhere({.Body = body});
}

bool DeleteProjectObject(int index)
{
    if (!ProjectObjects.IsValidIndex(index))
        return false;
    ForgetBodyReferences(ProjectObjects.Object(index));
    return ProjectObjects.DeleteBody(index);
}
