#pragma once
// Exterior orientations of other programs taken over into the project's images: AICON ".eor"
// (DPA-Win with angles in gon, 3D-Studio in radians) and its image list ".pin", Agisoft cameras XML
// and orientation text, Pix4D and LPS exports, iWitness text exports and the protocols of Ax.Ori and
// of the Dresden bundle program.
//
// Every importer takes the file (or a TImportText read once for many calls), an image or nil, and
// returns the number of orientations applied. With an image only the file's record of that image is
// applied (by number, or by file name where the format names images by file: the whole file name,
// with or without its extension; an Agisoft text line by the number as a whole run of digits of its
// label). Without one the
// importer finds the project image of the record's number or name, or makes a new one; the add flag
// puts new images into ProjectImages (images made but not added are dropped), the camera flag sets
// the image's camera name from the file's camera number. X0, Y0, Z0 are scaled by the import options'
// length unit when TransformUnits is set.
//
// Image numbers follow ForeignImageNumber: a record whose number lies outside 1 to 2147483647 (an
// Agisoft camera whose id + 1 does, or whose id does not read) makes a new image under the next free
// number once the file's own numbers are taken, and the import notes say so. An Agisoft camera whose
// label repeats an earlier camera's is not taken, and said; one whose transform does not read is
// neither taken nor counted (no image is made for it), and named in the read notes.
//
// Statuses: 0; the open status; 100 when the file ends in a read error (orientations applied before
// stay); 1004 when a marker the format needs is missing (Agisoft XML) or the XML does not parse.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TImageRecord;
struct TAgisoftCameraCache;

// A foreign file read once: its lines, and its bytes for the XML readers.
struct TImportText {
    QString FileName;
    QStringList Lines;
    QByteArray Bytes;
    int Status = 0;  // open or read status; the lines before a read error are kept
    // The cameras of the XML, parsed on first use.
    mutable std::shared_ptr<const TAgisoftCameraCache> AgisoftCameras;
};

// Reads the file; returns (and keeps) the status.
int LoadImportText(const QString& fileName, TImportText& text);

// What the imports since the last call renumbered or did not take, one line each naming file and
// line, for the message the user sees; the list is emptied.
QStringList TakeImportNotes();

// gon and degrees to radians.
inline constexpr double GonPerRadian = 63.661977236758134;
inline constexpr double DegreePerRadian = 57.295779513082321;

// The length factor of the import options: the unit's millimetres with TransformUnits, else 1.
double ImportUnitScale();

enum AiconAngleVariant : int { AiconRadians = 0, AiconGon = 2 };
// LPS variant with the angles in gon.
inline constexpr int LpsGon = 2;

int ImportAiconOrientations(const TImportText& text, TImageRecord* image, int& status, int variant, bool cameraFlag,
                            bool addFlag);
int ImportAgisoftXmlOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag,
                                 bool cameraFlag);
int ImportAgisoftTextOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag,
                                  bool cameraFlag);
int ImportPix4dOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag, bool cameraFlag);
int ImportLpsOrientations(const TImportText& text, TImageRecord* image, int& status, int variant);
int ImportIWitnessOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag,
                               bool cameraFlag);
int ImportAxOriOrientations(const TImportText& text, TImageRecord* image, int& status, bool addFlag);
int ImportBundleOrientations(const TImportText& text, TImageRecord* image, int& status);

// The same, reading the file first.
int ImportAiconOrientations(const QString& fileName, TImageRecord* image, int& status, int variant, bool cameraFlag,
                            bool addFlag);
int ImportAgisoftXmlOrientations(const QString& fileName, TImageRecord* image, int& status, bool addFlag,
                                 bool cameraFlag);
int ImportAgisoftTextOrientations(const QString& fileName, TImageRecord* image, int& status, bool addFlag,
                                  bool cameraFlag);
int ImportPix4dOrientations(const QString& fileName, TImageRecord* image, int& status, bool addFlag, bool cameraFlag);
int ImportLpsOrientations(const QString& fileName, TImageRecord* image, int& status, int variant);
int ImportIWitnessOrientations(const QString& fileName, TImageRecord* image, int& status, bool addFlag,
                               bool cameraFlag);
int ImportAxOriOrientations(const QString& fileName, TImageRecord* image, int& status, bool addFlag);
int ImportBundleOrientations(const QString& fileName, TImageRecord* image, int& status);

// The line heading an iWitness image table.
bool IsIWitnessHeader(const QString& line);

// The AICON image list: for each project image named by a line its file (looked up in the folder,
// the ".pin" file's folder when empty; as written, else by its bare name) and its pixel counts.
// Returns the number of images set; status: the open or read status.
int ImportAiconImageList(const QString& fileName, const QString& imageFolder, int& status);

// The file an image list names: resolved against the folder as written, else its bare file name in
// the folder when that exists; the written form (made absolute) otherwise. The process's current
// folder is never used.
QString ResolveImportedImageFile(const QString& folder, const QString& name);

// The orientation readers of the Import > Orientations dialog by its filter index (2 to 10; 1 is the
// native orientation file, 11 the free format), applied to one image of a file read once. -1 for an
// index without a reader here.
int ImportOrientationByFilterIndex(int filterIndex, const TImportText& text, TImageRecord* image, int& status);
