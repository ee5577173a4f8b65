/*
 * Backs the camera manager: the file-dialog filter list and the per-filter rules for import code,
 * readability, the modified mark and saving, plus loading, saving, library copies and removal of
 * project cameras. Filter indices are 1-based positions in filterEntries, the same order
 * CameraNameFilters returns. Loading and new names check ProjectCameras through cameraNameInUse,
 * so a new or imported camera does not take a listed name or key. CameraManagerButtons and the
 * text helpers turn the window's state into what it shows.
 */
#include "CameraManagerRules.h"
#include "OutputFile.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>

#include "CameraFile.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SideFiles.h"
#include "Units.h"

namespace {
struct CameraFilterEntry {
    const char* Text;
    int ImportCode;
};
// Filter index i uses entry i-1; the numeric tests below (6 and 7 unreadable, 1 native, 3, 9 and
// 10 needing the note) depend on this order.
constexpr std::array<CameraFilterEntry, CameraFilterCount> filterEntries{{
    {"Tevo (*.cam)", 0},
    {"AICON (*.ior)", 1},
    {"Ax.Ori (*.htm)", 3},
    {"Zatrix (*.ior)", 6},
    {"LPS (*.cam)", 7},
    {"SocetSet (*.*)", 8},
    {"Tevo (*.tvj)", 9},
    {"iWitness (*.txt)", 10},
    {"AgiSoft (*.xml)", 11},
    {"AgiSoft Calibration (*.xml)", 12},
    {"Pix4D (*.txt)", 13},
}};

bool validEntry(int index)
{
    // An index outside 1..11 makes CameraImportFormatCode return 0, the same code as filter 1.
    return index >= 1 && index <= CameraFilterCount;
}

// A listed camera's name or its entry's key, in any letter case.
bool cameraNameInUse(const QString& name)
{
    // Names are compared without letter case; a name matching only a list key also counts as in
    // use.
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        if (ProjectCameras.Object(i)->Camera.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    // Mends a camera replaced by one added under its old name, the key Apply leaves until the native save.
    return ProjectCameras.IndexOf(name) >= 0;
}
}  // namespace

QStringList CameraNameFilters()
{
    QStringList filters;
    for (const CameraFilterEntry& entry : filterEntries)
        filters << QString::fromLatin1(entry.Text);
    return filters;
}

int CameraImportFormatCode(int filterIndex)
{
    return validEntry(filterIndex) ? filterEntries[static_cast<size_t>(filterIndex - 1)].ImportCode : 0;
}

bool CameraFilterReadable(int filterIndex)
{
    // Filters 6 (SocetSet) and 7 (Tevo ".tvj") cannot be loaded; any other index counts as
    // readable.
    return filterIndex != 6 && filterIndex != 7;
}

bool CameraFilterMarksModified(int filterIndex)
{
    // Only a native ".cam" load starts unmodified; every other format marks the camera modified.
    return filterIndex != 1;
}

bool CameraFilterNeedsPixelSizeNote(int filterIndex)
{
    return filterIndex == 3 || filterIndex == 9 || filterIndex == 10;
}

int CameraSaveFormatCode(int filterIndex)
{
    // Filter 1 saves the native form (code 0); filters 2 and 4 save code 1; the rest cannot be
    // saved.
    switch (filterIndex) {
    case 1:
        return 0;
    case 2:
    case 4:
        return 1;
    default:
        return -1;
    }
}

QString CameraSaveExtension(int filterIndex)
{
    return filterIndex == 1 ? QStringLiteral(".cam") : QStringLiteral(".ior");
}

QString NextNewCameraName(int& counter)
{
    // Mends lost cameras: a new camera under a taken name would push the listed one out of the project.
    QString name;
    // The counter rises before each try, so names start at counter + 1 and every taken name still
    // uses up a number.
    do
        name = QStringLiteral("New camera %1").arg(++counter);
    while (cameraNameInUse(name));
    return name;
}

QString ClashFreeCameraName(const QString& fileName, QString name, int& counter)
{
    const QString bare = QFileInfo(fileName).fileName();
    // Each retry wraps the previous name: "a.cam" with "Cam" and counter 0 gives "a.cam Cam 1",
    // then "a.cam a.cam Cam 1 2" if that is taken too.
    while (cameraNameInUse(name))
        name = bare + QLatin1Char(' ') + name + QLatin1Char(' ') + QString::number(++counter);
    return name;
}

QString LibraryBaseName(const TCameraRecord& camera)
{
    // |Ck| is rounded: Ck -35.2 with 6000 by 4000 pixels gives "<name> c35 [6000x4000]".
    const auto ck = static_cast<long long>(std::llround(std::fabs(camera.Interior.Ck)));
    return SafeFileNamePart(camera.Camera) + QStringLiteral(" c%1 [%2x%3]").arg(ck).arg(camera.Interior.Sx).arg(
                                                   camera.Interior.Sy);
}

QString LibraryFileName(const QString& folder, const TCameraRecord& camera)
{
    const QDir dir(folder);
    QString base = LibraryBaseName(camera);
    QString path = dir.filePath(base + QStringLiteral(".cam"));
    // Appends '+' until the name is free: "X.cam" taken gives "X+.cam", then "X++.cam".
    while (QFileInfo::exists(path)) {
        base += QLatin1Char('+');
        path = dir.filePath(base + QStringLiteral(".cam"));
    }
    // The name is made safe already; this guards the folder itself against a name that resolves
    // elsewhere.
    const QString root = QDir::cleanPath(dir.absolutePath()) + QLatin1Char('/');
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The path must lie directly in the folder; a further '/' after the root means a sub-folder.
    // An empty result makes CopyCameraToLibrary return StatusOutsideLibrary.
    if (!cleaned.startsWith(root) || cleaned.indexOf(QLatin1Char('/'), root.size()) >= 0)
        return {};
    return cleaned;
}

TCameraRecord* LoadCameraFile(const QString& fileName, int filterIndex, int& counter, int& status)
{
    status = 0;
    if (!CameraFilterReadable(filterIndex)) {
        status = StatusFormatNotSupported;
        return nullptr;
    }
    if (!QFileInfo(fileName).isFile()) {
        status = -1;
        return nullptr;
    }
    TCameraSlot slot;
    auto initial = std::make_unique<TCameraRecord>();
    // The slot owns an initialised record before the import fills it.
    InitCameraRecord(*initial, 0);
    slot.SetOwned(std::move(initial));
    const int count = ImportCamera(fileName, slot, CameraImportFormatCode(filterIndex), status, false);
    // An import reporting success with no camera still counts as a failure.
    if (status == 0 && count <= 0)
        status = -1;
    if (status != 0 || !slot.Owned)
        return nullptr;
    std::unique_ptr<TCameraRecord> camera = std::move(slot.Owned);
    // slot.Camera is cleared once the record has been moved out of the slot.
    slot.Camera = nullptr;
    // The camera is renamed before it is added, so it cannot displace a listed camera of the same
    // name.
    camera->Camera = ClashFreeCameraName(fileName, camera->Camera, counter);
    camera->Source = nullptr;
    camera->Modified = CameraFilterMarksModified(filterIndex);
    // Only the native filter records the loaded file as the camera's own file, and only when the
    // import set none.
    if (camera->CameraFile.isEmpty() && filterIndex == 1)
        camera->CameraFile = fileName;
    return AddProjectCamera(std::move(camera));
}

int SaveCameraAs(TCameraRecord* camera, const QString& chosenFile, int filterIndex, QString& file)
{
    file.clear();
    if (!camera)
        return -1;
    const int code = CameraSaveFormatCode(filterIndex);
    if (code < 0)
        return StatusFormatNotSupported;
    const QFileInfo info(chosenFile);
    // The chosen suffix is replaced by the filter's: "a.b.txt" under filter 1 becomes "a.b.cam".
    file = info.dir().filePath(info.completeBaseName() + CameraSaveExtension(filterIndex));
    int status = 0;
    if (code == 0) {
        WriteCameraFile(file, camera, status);
        if (status == 0) {
            // Only a native save updates the list key, the camera's file and its mark; other
            // formats leave all three.
            const int index = ProjectCameras.IndexOfObject(camera);
            if (index >= 0)
                ProjectCameras.SetKey(index, camera->Camera);
            camera->CameraFile = file;
            camera->Modified = false;
        }
    } else {
        SaveCamera(file, camera, code, status, false);
    }
    return status;
}

int CopyCameraToLibrary(TCameraRecord* camera, const QString& folder, QString& file)
{
    file.clear();
    if (!camera)
        return -1;
    // A nonzero status from creating the folder is returned unchanged.
    if (const int st = MakeOutputFolder(folder))
        return st;
    file = LibraryFileName(folder, *camera);
    if (file.isEmpty())
        return StatusOutsideLibrary;
    // The library copy is not the camera's own file: its file name stays.
    const bool modified = camera->Modified;
    int status = 0;
    WriteCameraFile(file, camera, status);
    // Mends an edit lost on saving: the copy cleared the mark while the camera's own file stayed old.
    if (!camera->CameraFile.isEmpty())
        camera->Modified = modified;
    return status;
}

int RemoveProjectCamera(TCameraRecord* camera)
{
    // Images are unlinked by record, not by name: another camera of the same name keeps its images.
    const int index = camera ? ProjectCameras.IndexOfObject(camera) : -1;
    if (index >= 0)
        DeleteProjectCamera(index);
    return index;
}

TCameraManagerButtons CameraManagerButtons(const TCameraManagerState& state)
{
    TCameraManagerButtons buttons;
    // Save, Edit and Remove follow the selection alone; Image and All also need the selected
    // camera unmodified, and OK needs no camera modified.
    buttons.Save = buttons.Edit = buttons.Remove = state.Selected;
    buttons.Image = state.Selected && state.HasCurrentImage && !state.SelectedModified;
    buttons.All = state.Selected && state.HasImages && !state.SelectedModified;
    buttons.OK = !state.AnyModified;
    return buttons;
}

QString CameraRowText(const TCameraRecord& camera)
{
    // A trailing '*' marks a modified camera in its row.
    return camera.Modified ? camera.Camera + QLatin1Char('*') : camera.Camera;
}

QString CameraLengthText(double value)
{
    // Uses the layout's image unit and decimals, where CameraEditLengthText takes them as
    // arguments.
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsImage, 0, LayoutSettings.DecimalsImage,
                           true);
}
