#pragma once
// The file work of the Project > Import and Project > Export commands on chosen images, without
// dialogs: the commands ask their questions and hand the answers in.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TBodyRecord;
class TImageRecord;
class TevoServices;

// Progress of a long import in percent (0..100); false asks to abort. The import then gives
// ImportStepAborted and the images it touched are as they were before.
using ImportProgress = std::function<bool(int percent)>;
inline constexpr int ImportStepAborted = -2;

// ---- Import > Image coordinates -----------------------------------------------------------------

// Layout code of the dialog's entry: 1 gives 0 (".pho"), 2 gives 8 (AICON), 3 gives 7 (Ax.Ori), any
// other the import options' FormatsImage.
int ImportCoordinateLayout(int filterIndex);

enum class OverwriteAnswer { Yes, No, All };
// Whether each image (list order) is read with replace: an image with points is asked until the
// answer All, which answers for the rest; an image without points takes the All given so far.
std::vector<bool> DecideOverwrite(const std::vector<TImageRecord*>& images,
                                  const std::function<OverwriteAnswer(TImageRecord&)>& ask);

// Reads the file's points into the images, each with its replace flag; the import options'
// FormatsImage 10 reads panorama points whatever the layout. Layouts that name the image are read
// once for all images of a flag; the others once per image. Returns 0 or the last failing status.
int ImportImageCoordinatesInto(const QString& fileName, const std::vector<TImageRecord*>& images,
                               const std::vector<bool>& replace, int layout,
                               const ImportProgress& progress = {});

// ---- Import > Orientations ----------------------------------------------------------------------

// Entries 1 (native orientation file) to 10 of the dialog, applied to each image from one reading
// of the file. Returns 0 or the last failing status (-1 for an entry without reader).
int ImportOrientationsInto(const QString& fileName, int filterIndex, const std::vector<TImageRecord*>& images,
                           const ImportProgress& progress = {});

// ---- Import > Point cloud, Triangular mesh, Point covariances ------------------------------------

// Entries 1 (X Y Z) and 2 (X Y Z R G B) of the dialog into the body's cloud, read with the import
// options' transformation; the other entries have no reader (1005). On success the cloud names the
// file and the body is stamped now; a cloud read in part (1004 with the line noted, or a read error)
// keeps what was read and is written by the next save. replaced := whether the body's cloud was
// emptied and read (the file opened). 0 or the reader's status.
int ImportPointCloudEntry(const QString& fileName, int filterIndex, TBodyRecord* body, TevoServices* progress,
                          bool* replaced = nullptr);

// Entries 1 (mesh file, any body block, units by the import options) and 2 (STL) into the body's
// mesh; count := the triangles created. On success the body is stamped now. 0, the reader's status,
// 1005 for an entry without reader, 1000 for a nil body.
int ImportTriangleMeshEntry(const QString& fileName, int filterIndex, TBodyRecord* body, TevoServices* progress,
                            int& count);

// Entries 1 (covariances) and 2 (covariances with sigma 0) into the body's points; when points were
// read the body's covariance file becomes the file. The number of points read, -1 when the file
// does not open or there is no body.
int ImportPointCovariancesEntry(const QString& fileName, int filterIndex, TBodyRecord* body);

// ---- Import > Images from project ---------------------------------------------------------------

enum class RenumberAnswer { Yes, No, Abort, All };
struct ImagesFromProjectResult {
    int Added = 0;         // images put into ProjectImages
    bool Read = false;     // the file was read for at least one chosen image and not stopped
    bool Aborted = false;  // the user stopped at a question or the reading
};
// Images of another project file by their chooser texts (leading number; other texts skipped) into
// ProjectImages. A number already taken is asked about (with the first free number above it) until
// the answer All, which renumbers every later clash without asking; No skips that image. A free
// number is always kept.
// The file is read once for all chosen images, with progress and abort through progress (an abort
// adds nothing).
ImagesFromProjectResult ImportImagesFromProject(
    const QString& fileName, const QStringList& chosen,
    const std::function<RenumberAnswer(int number, int proposed)>& ask, TevoServices* progress = nullptr);

// ---- Exports ------------------------------------------------------------------------------------

// The orientations of the images into one file (the first rewrites it, the rest append) in the
// layout of the dialog's entry (1 keyword block, 2 ".eor", 3 "EO + R"); inactive images are left
// out with activeOnly. 0 or the first failing status (the loop ends there).
int ExportOrientationsOf(const QString& fileName, int layout, const std::vector<TImageRecord*>& images,
                         bool activeOnly);
// The images' points into one file in the layout; 0 or the first failing status.
int ExportImageCoordinatesOf(const QString& fileName, int layout, const std::vector<TImageRecord*>& images,
                             bool activeOnly);

// ---- Export > Object elements -------------------------------------------------------------------

class TBodyStructure;

// What the object chooser offers for an entry of the dialog (1 ".xyz", 2 DXF, 3 Leica, 4 STL,
// 5 AICON ".obc", 6 all files); Writable is false for the entries without writer.
struct ObjectExportEntry {
    bool Writable = false;
    bool Points = false;
    bool Cloud = false;
    bool Polygons = false;
    bool Triangles = false;
    bool MultiSelect = false;
};
ObjectExportEntry ObjectExportEntryOf(int filterIndex);

// Writes the chosen kinds of the chosen objects by the entry: 1 the native file, 4 the current
// object's polygons and/or triangles as STL, 5 AICON (which becomes the export options' object
// format), 6 the export options' object format (".csv" added to a name without extension).
// fileName comes back as the name written. 0 or the writer's status; -1 for an entry without
// writer, 1000 for STL without a current object.
int ExportObjectElements(QString& fileName, int filterIndex, int kinds, bool activeOnly, TBodyStructure* selected,
                         const TBodyRecord* current, TevoServices* progress);

// ---- Import > Object elements -------------------------------------------------------------------

// The import options' transformation becomes the body's (scale, shifts, angles).
void TakeImportTransformation(TBodyRecord& body);

struct ObjectImportResult {
    TBodyRecord* Last = nullptr;  // the body of the last file, nil when that file gave none
    int Status = 0;               // the last reader status
    int Added = 0;                // bodies named and listed
};
// Reads each file with the entry's reader (1 native, 2 AICON, 3 STL, 4 Ax.Ori, 5 Bundle, 6 X Y Z,
// 7 the import options' format) into ProjectObjects. Each body returned is named by its file
// (without folder), a blank and NewObjectCounter, the counter raised while the name is taken; it
// remembers its file and, with applyTransformation, takes the import options' transformation.
ObjectImportResult ImportObjectFiles(const QStringList& files, int filterIndex, bool applyTransformation,
                                     TevoServices* progress);
