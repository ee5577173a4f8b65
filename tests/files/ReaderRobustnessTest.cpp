// Every file reader given damaged files: cut short, counts out of range, words in place of numbers,
// over-long lines and binary garbage. Each must come back with a status of its documented set, keep
// what it hands back consistent and never hang.
#include "CameraFile.h"
#include "ContourFile.h"
#include "ImageCoordinateFile.h"
#include "ModelFile.h"
#include "ObjectFile.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "SideFiles.h"
#include "StlFile.h"

#include "Bodies.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ImageRecord.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "ReaderGuards.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "TmcmImage.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

namespace {

// Runs every file reader against damaged copies of a file it reads cleanly and checks that each
// returns a status from a fixed set. allReaders builds a table that pairs each reader with a valid
// sample and a lambda that calls it and returns its status, and damagedVariants derives the
// damaged copies from that sample. The first test resets program state and adds image 1 before
// each reader, then feeds it the valid file and every variant. The second test ties specific
// damage to a specific status, count or note, and the third caps the address space so that an STL
// read runs out of memory.
QByteArray sampleBytes(const char* name)
{
    QFile f(QStringLiteral(TEVO_TEST_DATA_DIR "/cameras/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The demo project lies two folders above the test data folder. A file that cannot be opened gives
// empty bytes, which the first test then rejects.
QByteArray demoBytes(const char* name)
{
    QFile f(QStringLiteral(TEVO_TEST_DATA_DIR "/../../examples/demo/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture in the format of the name's extension, as the program writes it.
QByteArray pictureBytes(const char* name)
{
    // The picture is saved into a temporary folder and read back, so the bytes are whatever the
    // program's own writer produces for that extension.
    TempFolder folder;
    TmcmImage picture(24, 16, IF_RGB24);
    // The low byte is x*10 and the next byte y*15, with 0x80 in the third, so values stay in
    // range: at x=23 and y=15 they are 230 and 225.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, std::uint32_t(x * 10) | (std::uint32_t(y * 15) << 8) | (0x80u << 16));
    // Any nonzero save result gives empty bytes, which the first test's check on the valid sample
    // turns into a failure.
    return picture.SaveToFile(folder.file(QLatin1String(name))) == 0 ? folder.read(QLatin1String(name)) : QByteArray();
}

// Readers that return a count: a count is no failure.
int countOrStatus(int result)
{
    // Negative results pass through as statuses and counts become 0: a read that returns 2 points
    // gives 0, one that returns -1 gives -1.
    return result < 0 ? result : 0;
}

// One entry per reader. The read function returns the status that the first test compares with the
// documented set.
struct Reader {
    const char* name;
    QByteArray valid;                      // a file the reader reads without error
    std::function<int(const QString&)> read;
};

int cameraReader(const std::function<void(const QString&, TCameraSlot&, int&)>& reader, const QString& file)
{
    TCameraSlot slot;
    // The preset lies outside the documented set, so a reader that never writes its status fails
    // the test.
    int status = -12345;
    reader(file, slot, status);
    // What the reader hands back is either nothing or a whole record.
    if (slot.Camera && slot.Owned)
        EXPECT_EQ(slot.Camera, slot.Owned.get());
    return status;
}

std::vector<Reader> allReaders()
{
    using Slot = TCameraSlot;
    // Wraps readers that take a count argument. The count is dropped, true is passed as the flag
    // and only the status is returned.
    auto counting = [](void (*f)(const QString&, Slot&, bool, int&, int&)) {
        return [f](const QString& file) {
            return cameraReader([f](const QString& n, Slot& s, int& st) { int c = 0; f(n, s, true, st, c); }, file);
        };
    };
    // The same wrapping for readers that have no count argument.
    auto single = [](void (*f)(const QString&, Slot&, bool, int&)) {
        return [f](const QString& file) {
            return cameraReader([f](const QString& n, Slot& s, int& st) { f(n, s, true, st); }, file);
        };
    };
    std::vector<Reader> readers = {
        {"ior blank", sampleBytes("blank.ior"),
         [](const QString& file) {
             return cameraReader([](const QString& n, Slot& s, int& st) { int c = 0; ImportIorCameras(n, s, 1, st, c, true); },
                                 file);
         }},
        {"ior zatrix", sampleBytes("zatrix.ior"),
         [](const QString& file) {
             return cameraReader([](const QString& n, Slot& s, int& st) { int c = 0; ImportIorCameras(n, s, 6, st, c, false); },
                                 file);
         }},
        {"ior tab", sampleBytes("tab.ior"),
         [](const QString& file) {
             return cameraReader([](const QString& n, Slot& s, int& st) { int c = 0; ImportIorCameras(n, s, 2, st, c, true); },
                                 file);
         }},
        {"ior numeric", sampleBytes("blank.ior"),
         [](const QString& file) {
             // The numeric reader of interior orientations shares the blank sample with the first
             // camera import.
             InteriorOrientation io;
             int status = -12345;
             ReadInteriorOrientationNumeric(file, io, status);
             return status;
         }},
        {"ax.ori", sampleBytes("p1.htm"), counting(ImportAxOriCameras)},
        {"bundle", sampleBytes("bundle.html"), counting(ImportBundleCameras)},
        {"agisoft calibration", sampleBytes("agisoft_calibration.xml"), counting(ImportAgisoftCalibration)},
        {"agisoft sensors", sampleBytes("agisoft_sensors.xml"), counting(ImportAgisoftSensors)},
        {"pix4d", sampleBytes("pix4d.txt"), counting(ImportPix4dCamera)},
        {"panorama", sampleBytes("panorama.txt"), single(ImportPanoramaCamera)},
        {"lps", sampleBytes("lps.cam"), single(ImportLpsCamera)},
        {"iwitness", sampleBytes("iwitness.txt"), single(ImportIWitnessCamera)},
        {"native camera",
         "Camera=a\r\nType=1\r\nTrans=4\r\nFormat=mm\r\n-18 -12 18 12\r\nPx=0.006\r\nSx=6000\r\nCk=-35\r\nModel=2\r\n"
         "Fiducials=2\r\n1 -17 11\r\n2 17 11\r\nText=2\r\nline one\r\nline two\r\n",
         [](const QString& file) {
             return cameraReader([](const QString& n, Slot& s, int& st) { ReadCameraFile(n, s, true, st); }, file);
         }},
        {"contours",
         "Image=1\r\nContour=a\r\n  ContourType=1\r\n  Mode=2\r\n  StepWidth=4\r\n  CatchRadius=3\r\n  Nodes=2\r\n"
         "  1 1.5 2.5\r\n  2 3.5 4.5\r\n  Points=1\r\n  3 5.5 6.5\r\n",
         [](const QString& file) { return ReadContourFile(file); }},
        {"panorama points",
         "Panoramabild-Punkte von Img_1\r\nhead\r\n----\r\n101 1.5 2.5 0.1 0.2\r\n102 3.5 4.5 0.1 0.2\r\n---\r\n",
         [](const QString& file) { return ImportPanoramaImagePoints(file, nullptr, 0); }},
    };
    // Project, object and side files. The project file also serves the readers that take their keys
    // from any keyword file.
    const QByteArray project = demoBytes("demo.tvj");
    // Several of these readers take the demo project file as their valid input, so they are tried
    // on damaged keyword text as well.
    const std::vector<Reader> projectAndObjects = {
        {"project file", project,
         [](const QString& file) {
             TProjectParameters parameters;
             int status = -12345;
             ReadProjectFile(&parameters, file, status, false);
             return status;
         }},
        {"project scan", project,
         [](const QString& file) {
             int count = 0, status = -12345;
             std::int64_t memory = 0;
             ScanProject(file, QString(), count, status, memory);
             // Even on damaged input the memory estimate must not come out negative.
             EXPECT_GE(memory, 0);
             return status;
         }},
        {"project summary", project,
         [](const QString& file) {
             TProjectParameters parameters;
             return ReadProjectSummary(file, parameters);
         }},
        {"parameter file", project,
         [](const QString& file) {
             int status = -12345;
             ReadParameterFile(file, status);
             return status;
         }},
        {"orientation file", project,
         [](const QString& file) {
             TImageRecord image;
             // Image 1 matches the record that the first test adds before each reader.
             image.ImageNumber = 1;
             int status = -12345;
             ReadOrientationFile(file, &image, status);
             return status;
         }},
        {"object file", demoBytes("demo.xyz"),
         [](const QString& file) {
             TBodyStructure bodies;
             Transformation3D identity;
             int status = -12345;
             ReadObjectFile(file, &bodies, nullptr, ofInternal, status, identity, nullptr);
             return status;
         }},
        {"model file",
         "ModelName=One\r\nLeftImageNumber=1\r\nRightImageNumber=2\r\nMethod=3\r\nModelName=Two\r\n"
         "startpoint=5\r\n1 2 3\r\niv_BX=2.5\r\n",
         [](const QString& file) {
             int status = -12345;
             ReadModelFile(file, nullptr, status);
             return status;
         }},
        {"STL",
         "solid cube\r\n facet normal 0 0 1\r\n  outer loop\r\n   vertex 0 0 0\r\n   vertex 1 0 0\r\n"
         "   vertex 1 1 0\r\n  endloop\r\n endfacet\r\n facet normal 0 -1 0\r\n  outer loop\r\n"
         "   vertex 0 0 0\r\n   vertex 1 0 0\r\n   vertex 1 0 2.5\r\n  endloop\r\n endfacet\r\nendsolid cube\r\n",
         [](const QString& file) {
             TBodyStructure bodies;
             int status = -12345, facets = 0, vertices = 0;
             ReadStlFile(file, &bodies, nullptr, nullptr, status, facets, vertices);
             return status;
         }},
        {"point cloud", "1 2 3 10 20 30\r\n4.5 5.5 -6 40 50 60\r\n",
         [](const QString& file) {
             TBodyRecord body;
             // Both reads go into the same body, first with mode 0 and then with mode 2. The first
             // nonzero status wins, and the cloud count must still match the points that are held.
             const int xyz = ImportPointCloud(file, &body, 0, nullptr, Transformation3D());
             const int rgb = ImportPointCloud(file, &body, 2, nullptr, Transformation3D());
             EXPECT_EQ(body.PointCloud->CloudCount, int(body.PointCloud->CloudPoints.size()));
             return xyz != 0 ? xyz : rgb;
         }},
        {"triangle mesh", "Bodyname=B\r\nScale=1\r\nCount=2\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n1 0 1\r\n0 1 1\r\n",
         [](const QString& file) {
             TBodyRecord body;
             body.Body = QStringLiteral("B");
             int status = -12345;
             ImportTriangleMesh(file, false, false, &body, status, nullptr);
             // Whatever the reader stopped on, its triangle count must equal the triangles it
             // actually holds.
             EXPECT_EQ(body.Triangles.TriangleCount, int(body.Triangles.Triangles.size()));
             return status;
         }},
        {"point images", "Bodyname=B\r\nCount=2\r\n4 a.jpg\r\n5 b.jpg\r\n",
         [](const QString& file) {
             TBodyRecord body;
             body.Body = QStringLiteral("B");
             return countOrStatus(ImportPointImages(file, &body));
         }},
        {"covariances", "1 0 0 0\r\n2\r\n4 1 0\r\n1 9 0\r\n0 0 16\r\n",
         [](const QString& file) {
             TBodyRecord body;
             return countOrStatus(ImportPointCovariances(file, &body, cfCovariancesSigma0));
         }},
        {"lens map", "1.5 2.5\r\n3.5 4.5\r\n",
         [](const QString& file) {
             XYcoordinates table;
             int status = -12345;
             ReadLensMapFile(file, table, status);
             return status;
         }},
    };
    // The project and object readers follow the camera readers in the same table.
    readers.insert(readers.end(), projectAndObjects.begin(), projectAndObjects.end());
    // Pictures of the formats that go through GraphicsMagick.
    for (const char* name : {"a.pcx", "a.sgi", "a.tga"})
        readers.push_back({name, pictureBytes(name), [](const QString& file) {
                               TmcmImage picture;
                               const int status = picture.LoadFromFile(file);
                               // A load succeeds exactly when it leaves a picture behind, so a
                               // failed load never hands back a half-filled image.
                               EXPECT_EQ(status == 0, !picture.IsEmpty());
                               return status;
                           }});
    // The column layouts, by image and by line.
    for (int code = 0; code <= 11; ++code) {
        // One sample per column layout, indexed by code, so texts[3] is the input for code 3.
        static const std::array<QByteArray, 12> texts = {
            "1 5 1.5 2.5 0.1 0.2 3\r\n1 6 1.5 2.5 0.1 0.2 3\r\n",
            "1 5 1.5 2.5 3\r\n",
            "5 1.5 2.5 3\r\n",
            "5 1.5 2.5\r\n",
            "1.5 2.5\r\n3.5 4.5\r\n",
            "5 1.5 2.5 0.1 0.2 3\r\n",
            "0 1 5 1.5 2.5 0.1 0.2 3\r\n",
            "Version 5\r\n*** Bildkoordinaten ***\r\n1\r\n2\r\n3\r\n4\r\n5\r\n5 1 1.5 2.5 0.1 0.2\r\n",
            "1 5 1.5 2.5 0 0 0.1 0.2 1 3\r\n",
            "1 5 1.5 2.5 0.1 0.2 3\r\n",
            "Panoramabild-Punkte von Img_1\r\nhead\r\n----\r\n101 1.5 2.5 0.1 0.2\r\n---\r\n",
            "1 5 1.5 2.5 3\r\n",
        };
        // The names live in a static array because Reader keeps only a const char*, and c_str of a
        // temporary string would dangle once the loop moved on.
        static const std::array<std::string, 12> names = [] {
            std::array<std::string, 12> n;
            for (int i = 0; i < 12; ++i)
                n[size_t(i)] = "image coordinates code " + std::to_string(i);
            return n;
        }();
        readers.push_back({names[size_t(code)].c_str(), texts[size_t(code)], [code](const QString& file) {
                               // Reading by image needs image 1 in the project list, which the
                               // first test adds before each reader. The same file is then read by
                               // line with no image, and the first nonzero status is returned.
                               const int byImage = ImportImageCoordinates(file, GetImageRecord(ProjectImages, 1), 1, code, true);
                               const int byLine = ImportImageCoordinates(file, nullptr, 0, code, false);
                               return byImage != 0 ? byImage : byLine;
                           }});
    }
    return readers;
}

// Damaged variants of a valid file.
std::vector<std::pair<std::string, QByteArray>> damagedVariants(const QByteArray& valid, std::mt19937& random)
{
    // Each variant is paired with a label that appears in the failure message.
    std::vector<std::pair<std::string, QByteArray>> variants;
    for (int k = 1; k < 10; ++k)
        variants.emplace_back("cut at " + std::to_string(k) + "/10", valid.left(valid.size() * k / 10));
    // The search starts at size-2 so the final newline is skipped and the whole last line goes.
    // With no earlier newline, -1+1 gives an empty file.
    variants.emplace_back("last line cut", valid.left(valid.lastIndexOf('\n', valid.size() - 2) + 1));
    // Matches only standalone integers. In "Sx=6000" and "-18" the whole number matches, but
    // neither part of "1.5" does, because a dot before or after is excluded.
    const QRegularExpression integer(QStringLiteral("(?<![\\d.eE+-])-?\\d+(?![\\d.eE])"));
    const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?([eE][+-]?\\d+)?"));
    // Latin-1 maps each byte to one character, so the replaced text converts back byte for byte.
    const QString text = QString::fromLatin1(valid);
    // The five counts are the largest and smallest 32-bit values, a value beyond any 64-bit
    // integer, minus one and zero.
    for (const char* count : {"2147483647", "-2147483648", "99999999999999999999", "-1", "0"})
        variants.emplace_back(std::string("integers ") + count, QString(text).replace(integer, QLatin1String(count)).toLatin1());
    variants.emplace_back("numbers are words", QString(text).replace(number, QStringLiteral("abc")).toLatin1());
    // Every dot becomes a comma, including dots inside names such as "a.jpg".
    variants.emplace_back("numbers with commas", QString(text).replace(QLatin1Char('.'), QLatin1Char(',')).toLatin1());
    variants.emplace_back("huge reals", QString(text).replace(number, QStringLiteral("1e308")).toLatin1());
    // Points to the start of the line after the first newline at or past the middle. Without such
    // a newline, -1+1 gives 0 and the insert goes to the front.
    const int middle = valid.indexOf('\n', valid.size() / 2) + 1;
    // A line of 1 MiB of digits before the valid content.
    variants.emplace_back("long line first", QByteArray(1 << 20, '7') + "\r\n" + valid);
    variants.emplace_back("long line inside", valid.left(middle) + QByteArray(1 << 20, 'x') + "\r\n" + valid.mid(middle));
    // A number with 400000 digits before its fraction, on a line inserted in the middle.
    variants.emplace_back("long number", valid.left(middle) + "1 " + QByteArray(400000, '9') + ".5\r\n" + valid.mid(middle));
    // CRLF first becomes CR, and any bare LF left over becomes CR too.
    variants.emplace_back("line ends CR only", QByteArray(valid).replace("\r\n", "\r").replace('\n', '\r'));
    // Every space turns into a NUL, so the fields run together through zero bytes.
    variants.emplace_back("NUL bytes", QByteArray(valid).replace(' ', '\0'));
    for (int g = 0; g < 5; ++g) {
        // Random garbage of 0 to 4095 bytes, so the length may be zero.
        QByteArray garbage(int(random() % 4096), '\0');
        for (char& c : garbage)
            c = char(random() & 0xFF);
        variants.emplace_back("garbage " + std::to_string(g), garbage);
        QByteArray flipped = valid;
        // Up to eight random positions are overwritten, and the same position may be hit twice.
        for (int i = 0; i < 8 && !flipped.isEmpty(); ++i)
            flipped[int(random() % uint32_t(flipped.size()))] = char(random() & 0xFF);
        variants.emplace_back("bytes flipped " + std::to_string(g), flipped);
    }
    variants.emplace_back("empty", QByteArray());
    return variants;
}

TEST(ReaderRobustness, DamagedFilesGiveAStatusAndNothingElse)
{
    // Any other status, including the -12345 preset, counts as a failure.
    const std::set<int> documented = {0,    -1,   -99,  2,    3,    5,   100, 1001, 1004, 1006, 1007,
                                      4004, 9005, StatusOutOfMemory};
    TempFolder folder;
    FakeServices services;
    FakeLayoutHost layout;
    FakeTemplateHost templates;
    // A fixed seed gives the same garbage and flipped bytes on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20240611);
    // The files the demo project names are there: a project naming files that are not is named.
    for (const char* side : {"demo.xyz", "DemoCamera.cam", "demo.pho"})
        folder.write(QLatin1String(side), demoBytes(side));
    for (const Reader& reader : allReaders()) {
        // An empty sample means the data file was not found, and the reader would be tested
        // against nothing.
        ASSERT_FALSE(reader.valid.isEmpty()) << reader.name;
        // Each reader starts from a reset program with only image 1 in the project list.
        ResetEverything();
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = 1;
        AddImageRecord(ProjectImages, std::move(image), false);
        folder.write(QStringLiteral("valid"), reader.valid);
        // The valid sample must read with status 0 before its damaged copies mean anything.
        EXPECT_EQ(reader.read(folder.file(QStringLiteral("valid"))), 0) << reader.name;
        for (const auto& [what, bytes] : damagedVariants(reader.valid, random)) {
            folder.write(QStringLiteral("damaged"), bytes);
            const int status = reader.read(folder.file(QStringLiteral("damaged")));
            // The message names the reader, the variant and the status that came back.
            EXPECT_TRUE(documented.count(status)) << reader.name << ", " << what << ": status " << status;
        }
        // Point lists and camera lists hold only what was read.
        for (int i = 0; i < ProjectCameras.Count(); ++i)
            EXPECT_NE(ProjectCameras.Object(i), nullptr);
        // Resetting again keeps this reader's cameras and images out of the next reader's run.
        ResetEverything();
    }
}

// Some damage has one answer whatever the reader is.
TEST(ReaderRobustness, TypicalDamageGivesItsStatus)
{
    TempFolder folder;
    // Starts with empty program state, so the camera count checked below holds only what these
    // imports add.
    ResetProgramState();
    TCameraSlot slot;
    int status = 0, count = 0;
    auto file = [&](const QByteArray& bytes) {
        folder.write(QStringLiteral("f"), bytes);
        return folder.file(QStringLiteral("f"));
    };
    const QByteArray ior = sampleBytes("blank.ior");
    // Cutting the last 12 bytes leaves the file ending inside its last camera.
    ImportIorCameras(file(ior.left(ior.size() - 12)), slot, 1, status, count, true);
    EXPECT_EQ(status, 100);  // the file ends inside a camera
    EXPECT_EQ(count, 1);     // the complete one stays
    EXPECT_EQ(ProjectCameras.Count(), 1);
    // The status and count variables are reused across calls, so each check reads the values the
    // latest call wrote.
    ImportIorCameras(file(QByteArray(ior).replace("-999", "x")), slot, 1, status, count, true);
    EXPECT_EQ(status, StatusFieldUnreadable);
    ImportIorCameras(file(QByteArray(ior).replace("6000 4000", "-6000 4000")), slot, 1, status, count, false);
    EXPECT_EQ(status, StatusFieldUnreadable);
    ImportIorCameras(file(QByteArray(ior).replace("6000 4000", "1e12 4000")), slot, 1, status, count, false);
    EXPECT_EQ(status, StatusFieldUnreadable);

    const QByteArray axori = sampleBytes("p1.htm");
    // The file stops just before the line starting with "   A2", so no camera is complete.
    ImportAxOriCameras(file(axori.left(axori.indexOf("   A2"))), slot, false, status, count);
    EXPECT_EQ(status, 100);
    EXPECT_EQ(count, 0);
    {
        const TReadNotes notes;  // the damaged value is named, the camera taken
        ImportBundleCameras(file(QByteArray(sampleBytes("bundle.html")).replace("-35.1234", "minus")), slot, false,
                            status, count);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(notes.Count(), 1);
    }
    {
        const TReadNotes notes;  // the damaged value is named, the camera taken
        ImportPix4dCamera(file(QByteArray(sampleBytes("pix4d.txt")).replace("0.0 3002.0", "0.0 x")), slot, false,
                          status, count);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(notes.Count(), 1);
    }
    ImportAgisoftSensors(file(QByteArray(sampleBytes("agisoft_sensors.xml")).replace("5616", "-5616")), slot, false,
                         status, count);
    EXPECT_EQ(status, StatusFieldUnreadable);
    EXPECT_EQ(ReadContourFile(file("Image=1\nContour=a\nPoints=2147483647\n1 1 1\n")), 0);  // no such image
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Set when GCC's sanitizer define is present, or clang reports the sanitizer through
// __has_feature.
#define TEVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEVO_ADDRESS_SANITIZER 1
#endif
#endif

// Memory that runs out inside a reader gives a status; the program goes on.
TEST(ReaderRobustness, MemoryRunningOutGivesAStatus)
{
#ifdef TEVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves address space of its own";
#endif
    TempFolder folder;
    // Every facet line of an STL file makes the reader hold a triangle: 6 bytes of file, 96 of memory.
    ASSERT_TRUE(folder.write(QStringLiteral("big.stl"), "solid a\n" + QByteArray("facet\n").repeated(1 << 20)));
    long pages = 0;
    // The first field of /proc/self/statm is the total program size in pages. Where the file is
    // absent or unreadable, pages stays 0 and the test is skipped.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0)
        GTEST_SKIP() << "the process size is not known here";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    // The limit is the current size plus 48 MiB. The reader needs about 96 MiB for 1,048,576 facet
    // lines at 96 bytes each, far more than the headroom allows.
    tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(48) << 20);
    // The test never lowers itself into a tighter existing limit, since the result would then
    // depend on that limit rather than on this one.
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < tight.rlim_cur)
        GTEST_SKIP() << "already limited";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    TBodyStructure bodies;
    int status = -12345, facets = 0, vertices = 0;
    ReadStlFile(folder.file(QStringLiteral("big.stl")), &bodies, nullptr, nullptr, status, facets, vertices);
    // The old limit is restored before the check, so the rest of the run is not capped even when
    // the check fails.
    setrlimit(RLIMIT_AS, &before);
    EXPECT_EQ(status, StatusOutOfMemory);
}
