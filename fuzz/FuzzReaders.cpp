// libFuzzer harness of the file readers: the input becomes a file that the reader of this target
// reads. Any status is fine; crashes, hangs, leaks and huge allocations are findings.
#include "CameraFile.h"
#include "ContourFile.h"
#include "ImageCoordinateFile.h"
#include "ModelFile.h"
#include "ObjectFile.h"
#include "OrientationImports.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "ProjectFile.h"
#include "ProjectImports.h"
#include "ProjectScan.h"
#include "SideFiles.h"
#include "StlFile.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "StereoModels.h"
#include "TextFiles.h"
#include "TmcmImage.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The static folder is made on the first call and lives for the whole process, so every input goes
// to the same path, "input".
QString inputFile()
{
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("input"));
}

// Truncation keeps the tail of a longer earlier input out of the file. Returns false on a short
// write, and the caller then skips the input.
bool writeInput(const uint8_t* data, size_t size)
{
    QFile file(inputFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

// Image 1 in the project, empty, as the point and contour readers expect to find one.
TImageRecord* freshImage()
{
    // Image 1 is created once and then reused. Its points and contours are cleared on every call,
    // so each input starts from an empty image.
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    if (!image) {
        auto created = std::make_unique<TImageRecord>();
        created->ImageNumber = 1;
        image = created.get();
        AddImageRecord(ProjectImages, std::move(created), false);
    }
    image->ImagePoints.reset();
    // Cleared together with the contour list, so it does not point into the list that is being
    // reset.
    image->CurrentContour = nullptr;
    image->Contours.reset();
    return image;
}

}  // namespace

// Writes the input to the file, clears the cameras and image 1, then runs the one reader chosen at
// build time by a TEVO_FUZZ_ macro. Returns 0 for every input, so only crashes, leaks and similar
// failures count as findings. The first byte picks the variant and is also part of the file the
// reader sees; an empty input gives choice 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the variant of a reader that has several.
    const int choice = size > 0 ? data[0] : 0;
    if (!writeInput(data, size))
        return 0;
    const QString name = inputFile();
    // The camera readers start from no cameras and no current camera on every input, so one input
    // cannot leave state for the next.
    ProjectCameras.Clear();
    CurrentCamera = nullptr;
    TImageRecord* image = freshImage();
    TCameraSlot slot;
    // Each build uses only some of these variables, which is why they are cast to void.
    int status = 0, count = 0;
    (void)image;
    (void)choice;
    (void)count;
#if defined(TEVO_FUZZ_CAMERA_FILE)
    ReadCameraFile(name, slot, choice & 1, status);
#elif defined(TEVO_FUZZ_IOR_BLANK)
    // The three IOR targets call the same importer and differ only in the format code passed
    // second.
    ImportIorCameras(name, slot, 1, status, count, choice & 1);
#elif defined(TEVO_FUZZ_IOR_ZATRIX)
    ImportIorCameras(name, slot, 6, status, count, choice & 1);
#elif defined(TEVO_FUZZ_IOR_TAB)
    ImportIorCameras(name, slot, 2, status, count, choice & 1);
#elif defined(TEVO_FUZZ_IOR_NUMERIC)
    InteriorOrientation io;
    ReadInteriorOrientationNumeric(name, io, status);
#elif defined(TEVO_FUZZ_AX_ORI)
    ImportAxOriCameras(name, slot, choice & 1, status, count);
#elif defined(TEVO_FUZZ_BUNDLE)
    ImportBundleCameras(name, slot, choice & 1, status, count);
#elif defined(TEVO_FUZZ_AGISOFT_CALIBRATION)
    ImportAgisoftCalibration(name, slot, choice & 1, status, count);
#elif defined(TEVO_FUZZ_AGISOFT_SENSORS)
    ImportAgisoftSensors(name, slot, choice & 1, status, count);
#elif defined(TEVO_FUZZ_PIX4D)
    ImportPix4dCamera(name, slot, choice & 1, status, count);
#elif defined(TEVO_FUZZ_PANORAMA_CAMERA)
    ImportPanoramaCamera(name, slot, choice & 1, status);
#elif defined(TEVO_FUZZ_LPS)
    ImportLpsCamera(name, slot, choice & 1, status);
#elif defined(TEVO_FUZZ_IWITNESS)
    ImportIWitnessCamera(name, slot, choice & 1, status);
#elif defined(TEVO_FUZZ_IMAGE_COORDINATES)
    // Codes 0..11 and one without a layout of its own; by image or by line.
    const int code = (choice >> 1) % 13;
    // Bit 0 picks reading into image 1 (image number 1) or reading by line (nullptr, 0), and bit 7
    // is passed as the last flag. For example, choice 5 gives code 2, read into image 1.
    status = ImportImageCoordinates(name, (choice & 1) ? image : nullptr, (choice & 1) ? 1 : 0, code, choice & 0x80);
#elif defined(TEVO_FUZZ_PANORAMA_POINTS)
    status = ImportPanoramaImagePoints(name, (choice & 1) ? image : nullptr, (choice & 1) ? 1 : 0);
#elif defined(TEVO_FUZZ_CONTOUR_FILE)
    status = ReadContourFile(name);
#elif defined(TEVO_FUZZ_PROJECT_FILE)
    TProjectParameters project;
    ReadProjectFile(&project, name, status, choice & 1);
    // State loaded from the project file is reset, so it does not carry into the next input.
    ResetStereoModels();
    ResetProgramState();
#elif defined(TEVO_FUZZ_PROJECT_SCAN)
    std::int64_t memory = 0;
    ScanProject(name, (choice & 1) ? QStringLiteral("image") : QString(), count, status, memory);
    TProjectParameters project;
    // The scan's status is overwritten by the summary read. The remaining bits of the first byte
    // go to the image read.
    status = ReadProjectSummary(name, project);
    ReadProjectImages(name, choice >> 1, 0, status);
    ResetProgramState();
#elif defined(TEVO_FUZZ_OBJECT_FILE)
    // Every format of the object reader.
    TBodyStructure bodies;
    Transformation3D transformation;
    // Taking the modulus by ofFreeFormat+1 maps every byte onto a format from 0 to ofFreeFormat.
    ReadObjectFile(name, &bodies, nullptr, choice % (ofFreeFormat + 1), status, transformation, nullptr);
#elif defined(TEVO_FUZZ_MODEL_FILE)
    ReadModelFile(name, nullptr, status);
    ResetStereoModels();
#elif defined(TEVO_FUZZ_STL_FILE)
    TBodyStructure bodies;
    int vertices = 0;
    ReadStlFile(name, &bodies, nullptr, nullptr, status, count, vertices);
#elif defined(TEVO_FUZZ_PARAMETER_FILE)
    ReadParameterFile(name, status);
    ResetParameterFile();
    ResetProgramState();
#elif defined(TEVO_FUZZ_FOREIGN_ORIENTATIONS)
    // The entries 2..10 of the orientation import, for image 1 or (high bit) into the project.
    TImportText text;
    LoadImportText(name, text);
    // Bit 7 sends the import into the project (nullptr) instead of image 1.
    TImageRecord* target = (choice & 0x80) ? nullptr : image;
    // Bits 0 to 6 modulo 9 pick the entry. Case 8 reaches the default, the Aicon import in radians
    // with both flags off. For example, choice 0x83 gives 3, the LPS import, into the project.
    switch ((choice & 0x7f) % 9) {
    case 0: ImportAiconOrientations(text, target, status, choice & 1 ? AiconGon : AiconRadians, true, true); break;
    case 1: ImportAxOriOrientations(text, target, status, true); break;
    case 2: ImportBundleOrientations(text, target, status); break;
    case 3: ImportLpsOrientations(text, target, status, LpsGon); break;
    case 4: ImportIWitnessOrientations(text, target, status, true, true); break;
    case 5: ImportAgisoftXmlOrientations(text, target, status, true, true); break;
    case 6: ImportAgisoftTextOrientations(text, target, status, true, true); break;
    case 7: ImportPix4dOrientations(text, target, status, true, true); break;
    default: ImportAiconOrientations(text, target, status, AiconRadians, false, false); break;
    }
#elif defined(TEVO_FUZZ_AICON_IMAGE_LIST)
    ImportAiconImageList(name, QString(), status);
#elif defined(TEVO_FUZZ_FOREIGN_PROJECTS)
    std::uint16_t bits = 0;
    QString summary, title;
    // The image list is emptied before each project import and the objects are cleared afterwards,
    // so imported records do not pile up across inputs.
    ClearImageList(ProjectImages);
    switch (choice % 5) {
    case 0: ImportAiconProject(name, choice & 8, bits, summary); break;
    case 1: ImportAxOriProject(name, bits, summary); break;
    case 2: ImportBundleProject(name, bits, summary); break;
    case 3: ImportIWitnessProject(name, bits, summary, title); break;
    default: ImportAgisoftProject(name, bits, summary); break;
    }
    ProjectObjects.Clear();
#elif defined(TEVO_FUZZ_ORIENTATION_FILE)
    ReadOrientationFile(name, image, status);
#elif defined(TEVO_FUZZ_POINT_CLOUD)
    TBodyRecord body;
    // The byte modulo 3 picks one of three cloud variants.
    status = ImportPointCloud(name, &body, choice % 3, nullptr, Transformation3D());
#elif defined(TEVO_FUZZ_TRIANGLE_MESH)
    TBodyRecord body;
    body.Body = QStringLiteral("B");
    ImportTriangleMesh(name, choice & 1, choice & 2, &body, status, nullptr);
#elif defined(TEVO_FUZZ_POINT_IMAGES)
    TBodyRecord body;
    body.Body = QStringLiteral("B");
    status = ImportPointImages(name, &body);
#elif defined(TEVO_FUZZ_COVARIANCES)
    TBodyRecord body;
    status = ImportPointCovariances(name, &body, choice % 3);
#elif defined(TEVO_FUZZ_LENS_MAP)
    XYcoordinates table;
    ReadLensMapFile(name, table, status);
#elif defined(TEVO_FUZZ_PICTURE)
    // Found by content: PCX, SGI and TGA go through GraphicsMagick, the rest through Qt.
    TmcmImage picture;
    // The format comes from the file's content, so any byte sequence reaches one of the picture
    // decoders.
    status = picture.LoadFromFile(name);
#else
#error "no reader chosen for this fuzz target"
#endif
    (void)status;
    return 0;
}
