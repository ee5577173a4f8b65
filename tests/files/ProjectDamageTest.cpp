// One damaged line of a project file: it is read whole, or what was not taken is named, and no
// damage changes another value.

#include "Bodies.h"
#include "DemoProject.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "ReadNotes.h"
#include "SaveTransaction.h"
#include "StringUnit.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sys/stat.h>

#include <functional>

namespace {

// What an open of a project gives, for comparing two opens.
struct ProjectContent {
    int images = 0;
    int cameras = 0;
    int objects = 0;
    int objectPoints = 0;
    int models = 0;
    int imagePoints = 0;
    QStringList description;
    QStringList imageBlocks;  // per image: number, file, description, camera, orientation, points
    QString pointBannerPointColor;
    QString pointColor;
    double catchRadius = 0;
    QString adjustment;  // the first two adjustments' largest errors
    QStringList modelImages;  // per model: its left and right image numbers
};

// Compares every field, so that EXPECT_EQ can match the content of a damaged open against the
// sound example's content once a case's lost function has edited it; a field left out here would
// let a damage that changes only that value pass unseen.
bool operator==(const ProjectContent& a, const ProjectContent& b)
{
    return a.images == b.images && a.cameras == b.cameras && a.objects == b.objects &&
           a.objectPoints == b.objectPoints && a.models == b.models && a.imagePoints == b.imagePoints &&
           a.description == b.description && a.imageBlocks == b.imageBlocks &&
           a.pointBannerPointColor == b.pointBannerPointColor && a.pointColor == b.pointColor && a.catchRadius == b.catchRadius &&
           a.adjustment == b.adjustment &&
           a.modelImages == b.modelImages;
}

// Lets googletest print a ProjectContent when an EXPECT_EQ fails, so the differing field can be
// found by eye; the counts and settings come on one line, then one line per image block.
void PrintTo(const ProjectContent& c, std::ostream* os)
{
    *os << "images " << c.images << ", cameras " << c.cameras << ", objects " << c.objects << " ("
        << c.objectPoints << " points), models " << c.models << ", image points " << c.imagePoints
        << ", description [" << c.description.join(QStringLiteral(" | ")).toStdString() << "], point colours "
        << c.pointBannerPointColor.toStdString() << " " << c.pointColor.toStdString() << ", catch radius " << c.catchRadius << ", adjustments " << c.adjustment.toStdString() << ", model images "
        << c.modelImages.join(QLatin1Char(' ')).toStdString() << "\n"
        << c.imageBlocks.join(QLatin1Char('\n')).toStdString();
}

// Reads the program's global project lists, the current project's description and the layout and
// function settings into a ProjectContent; it is meant to be called right after open(), so it
// shows what the reader took.
ProjectContent content()
{
    ProjectContent c;
    c.images = ProjectImages.Count();
    c.cameras = ProjectCameras.Count();
    c.objects = ProjectObjects.Count();
    // Points are summed over all bodies; a null entry or a body without a point list adds nothing
    // but still counts in objects.
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (const TBodyRecord* body = ProjectObjects.Object(i); body && body->Points)
            c.objectPoints += body->Points->Count;
    c.models = ProjectModels.Count();
    // The description is copied only when a project exists and holds one, so an open that leaves
    // it null compares as an empty list.
    if (CurrentProject && CurrentProject->Description)
        c.description = *CurrentProject->Description;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        // A null image entry counts in images but adds no block, so the image count and the number
        // of blocks can differ.
        if (!image)
            continue;
        // An image without an image point list counts zero points, both in its block and in the
        // project's total.
        const int points = image->ImagePoints ? int(image->ImagePoints->Points.size()) : 0;
        c.imagePoints += points;
        const ExteriorOrientation& e = image->Orientation.Exterior;
        const InteriorOrientation& io = image->Orientation.Interior;
        QStringList interior = {QString::number(io.Ck), QString::number(io.Xh), QString::number(io.Yh),
                                QString::number(io.Focal)};
        // The six image-to-pixel coefficients follow the four interior values, so each block ends
        // with ten numbers joined by slashes.
        for (int k = 0; k < 6; ++k)
            interior << QString::number(image->Orientation.ImageToPixel[static_cast<size_t>(k)]);
        // QString::arg fills the lowest free placeholder, so the three-string arg takes %2 to %4,
        // X0 is %5, Kappa %6, the mark count %7, the point count %8 and the modes %9. E.g. an
        // image with 4 marks and 12 points reads "... 4 12 points ..."; the cases' lost functions
        // edit this text with regular expressions, so a change to this format must go with them.
        c.imageBlocks << QStringLiteral("%1 %2 \"%3\" %4 %5 %6 %7 %8 points, modes %9, interior ")
                             .arg(QStringLiteral("%1 (station %2)").arg(image->ImageNumber).arg(image->StationNumber))
                             .arg(QFileInfo(image->ImageFile).fileName(), image->ImageDescription,
                                  image->Camera ? image->Camera->Camera : QStringLiteral("-"))
                             .arg(e.X0)
                             .arg(e.Kappa)
                             .arg(image->Orientation.Interior.RefPoints.size())
                             .arg(points)
                             .arg(QStringLiteral("%1/%2/%3/%4/%5/%6")
                                      .arg(image->Orientation.Interior.TransMode)
                                      .arg(e.RotationOrder)
                                      .arg(e.CoordSystem)
                                      .arg(e.ReferencePlane)
                                      .arg(image->ImageMode)
                                      .arg(image->OpticShutterType)) +
                             interior.join(QLatin1Char('/'));
    }
    // Each model appears as its left and right image numbers; a missing side reads 0, e.g. "3/0".
    for (int i = 0; i < ProjectModels.Count(); ++i)
        if (const TModelRecord* model = ProjectModels.Object(i))
            c.modelImages << QStringLiteral("%1/%2")
                                 .arg(model->LeftImage ? model->LeftImage->ImageNumber : 0)
                                 .arg(model->RightImage ? model->RightImage->ImageNumber : 0);
    // Only the point banner's point colour, size and type and its line colour are compared, joined
    // as e.g. "0/3/1/255".
    const GraphStyle& banner = LayoutSettings.PointBanner;
    c.pointBannerPointColor = QStringList{QString::number(banner.Point.Color), QString::number(banner.Point.Size),
                                          QString::number(banner.Point.Type), QString::number(banner.Line.Color)}
                                  .join(QLatin1Char('/'));
    c.pointColor = QString::number(LayoutSettings.PointColor);
    c.catchRadius = LayoutSettings.CatchRadiusImage;
    // Only the first two adjustment parameter sets are compared, each by its largest allowed
    // error, written as "first/second".
    c.adjustment = QStringLiteral("%1/%2").arg(FunctionSettings.AdjustmentPar[0].MaxError).arg(FunctionSettings.AdjustmentPar[1].MaxError);
    return c;
}

// Every test starts and ends with the program's global state reset and a student set by name,
// first name and number, so nothing one test reads reaches the next.
class ProjectDamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        CurrentUser.Name = QStringLiteral("Student");
        CurrentUser.FirstName = QStringLiteral("Any");
        CurrentUser.RegNumber = QStringLiteral("123456");
    }
    void TearDown() override { ResetEverything(); }

    // Opens the project as the main window does, side files included, whatever the reader's status.
    int open(const QString& path, QString* message = nullptr)
    {
        // The reset and the user come first on every open, so several opens in one test each start
        // from the same state under the same student.
        ResetEverything();
        CurrentUser.Name = QStringLiteral("Student");
        CurrentUser.FirstName = QStringLiteral("Any");
        CurrentUser.RegNumber = QStringLiteral("123456");
        // notes is declared before the read; its Count() is taken again before the side-file
        // import and its Text() becomes the message, so it gathers what the whole open notes.
        const TReadNotes notes;
        // A fresh project object per open, so no field of an earlier open survives into this one.
        CurrentProject = std::make_unique<TProjectParameters>();
        // Declared before ReadProjectFile and bound to the path, it stays alive until open()
        // returns, over the read, the image loads and the import.
        const TProjectReadScope reading(path);
        // The status starts nonzero, so an open counts as clean only when the reader sets it to 0.
        int status = -7;
        ReadProjectFile(CurrentProject.get(), path, status, false);
        // FileName is set after the read to the path just opened, as the main window's own open is
        // copied here.
        CurrentProject->FileName = path;
        int flags = 0;
        // Each image is loaded in turn; flags collects what the loads report and is not checked
        // here.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            LoadProjectImage(i, false, true, flags, true);
        QString side;
        // The side file is the project's path with the ".pho" extension, e.g. "demo.tvj" gives
        // "demo.pho".
        ForceExtension(path, QStringLiteral(".pho"), true, side);
        // The side file is read only when at least one image names image coordinates; the || stops
        // looking once one is found.
        bool named = false;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            named = named || (ProjectImages.Object(i) && !ProjectImages.Object(i)->ImageCoords.isEmpty());
        // Taken before the import, so any note the import adds shows as a count above this one.
        const int before = notes.Count();
        // A missing side file is passed over without a note.
        if (named && QFileInfo::exists(side))
            ImportImageCoordinates(side, nullptr, 0, 0, false);
        // A point line left out counts as a value not taken, as in the project's other files.
        if (status == 0 && notes.Count() > before)
            status = Status::FieldUnreadable;
        // The message is optional; callers that only need the status pass none.
        if (message)
            *message = notes.Text();
        return status;
    }

    // A temporary folder of the fixture, used by the test that copies the demo project into it.
    TempFolder folder;
    // Constructed for each test and kept for its whole run.
    FakeServices services;
};

}  // namespace

// Each damage of one line of an example's project file: the project reads whole, or the one message
// of the open names the line (or the file it names) and nothing else changes. Before, each of these
// was passed over in silence, moved a block's lines into another image, or took other values.
TEST_F(ProjectDamageTest, OneDamagedLineIsReadWholeOrNamedAndChangesNothingElse)
{
    // One damage: the text of one line in one example's file is replaced, and the open must give
    // the named message and the content the lost function describes.
    struct Case {
        // Shown by SCOPED_TRACE on failure, and also matched to find the one case whose image
        // count scans one higher.
        const char* what;
        // The example it applies to, "demo" or "facade"; the loop skips cases of the other.
        const char* project;
        const char* after;  // the damaged line is the first one after this text
        // The exact text of the line to replace; the search adds CRLF to it, so it must be a whole
        // line of the file.
        const char* from;
        // A byte array, since the replacement may hold a NUL byte or CRLFs that add lines after
        // it.
        QByteArray to;
        const char* named;  // the open's message names this; empty: it reads whole and says nothing
        // Edits the sound content into what the damaged open must give; nothing leaves it as it
        // is.
        std::function<void(ProjectContent&)> lost;
        const char* file = nullptr;  // the file damaged, when not the project file
    };
    // For damages that must leave every compared value as in the sound open.
    const auto nothing = [](ProjectContent&) {};
    // An object file that is not read leaves no bodies, and so no object points.
    const auto noObjects = [](ProjectContent& c) { c.objects = c.objectPoints = 0; };
    // The description is lost when its key line no longer reads as a key.
    const auto noDescription = [](ProjectContent& c) { c.description.clear(); };
    // The first image's mark count drops from 4 to 3 while its point count, captured as \1, stays;
    // e.g. " 4 12 points" becomes " 3 12 points".
    const auto oneMarkLess = [](ProjectContent& c) {
        c.imageBlocks[0].replace(QRegularExpression(QStringLiteral(" 4 (\\d+) points")), QStringLiteral(" 3 \\1 points"));
    };
    const Case cases[] = {
        {"object file key damaged", "demo", "", "ObjectFile=demo.xyz", "ObjectFileOdemo.xyz", "\"ObjectFileOdemo.xyz\"",
         noObjects},
        {"object file key cut", "demo", "", "ObjectFile=demo.xyz", "ObjectFil", "\"ObjectFil\"", noObjects},
        {"object file name damaged", "demo", "", "ObjectFile=demo.xyz", "ObjectFile=demo.xyQ",
         "demo.xyQ: the file could not be read: error 2", noObjects},
        {"camera key damaged", "demo", "", "Camera=DemoCamera.cam", "CameraQDemoCamera.cam",
         "\"CameraQDemoCamera.cam\"",
         [](ProjectContent& c) {
             // Without the camera file the project has no camera, and each image shows "-" in its
             // camera column.
             c.cameras = 0;
             // The blank and quotes around the name keep the replacement to the camera column of
             // each block.
             c.imageBlocks.replaceInStrings(QStringLiteral("\" DemoCamera "), QStringLiteral("\" - "));
         }},
        {"model file name damaged", "facade", "", "ModelFile=facade.mod", "ModelFile=Oacade.mod",
         "Oacade.mod: the file could not be read: error 2", [](ProjectContent& c) { c.models = 0, c.modelImages.clear(); }},
        {"model file name cut", "facade", "", "ModelFile=facade.mod", "ModelFile=", "no model file is named",
         [](ProjectContent& c) { c.models = 0, c.modelImages.clear(); }},
        {"description count a letter", "demo", "", "Description=3", "Description=O", "\"Description=O\"", nothing},
        {"description count negative", "demo", "", "Description=3", "Description=-1", "\"Description=-1\"", nothing},
        {"description count too large", "demo", "", "Description=3", "Description=2147483648",
         "\"Description=2147483648\"", nothing},
        {"description count cut", "demo", "", "Description=3", "Description=", "\"Description=\"", nothing},
        {"description count larger", "demo", "", "Description=3", "Description=9", "the description has 3 lines, not 9",
         nothing},
        {"description count below its lines", "demo", "", "Description=3", "Description=2",
         "the description has 3 lines, not 2", nothing},
        {"country does not read", "demo", "", "Country=1033", "Country=1O33", "\"Country=1O33\"", nothing},
        {"path rule does not read", "demo", "", "IgnorePathNames=1", "IgnorePathNames=l", "\"IgnorePathNames=l\"", nothing},
        {"object format does not read", "demo", "", "ObjectFormat=0", "ObjectFormat=O", "\"ObjectFormat=O\"", nothing},
        {"current object does not read", "demo", "", "CurrentObject=0", "CurrentObject=O", "\"CurrentObject=O\"", nothing},
        {"description key cut", "demo", "", "Description=3", "Descr", "\"Descr\"", noDescription},
        {"image number cut", "demo", "", "ImageNumber=3", "ImageNu", "\"ImageNu\"", nothing},
        {"image number a letter", "demo", "", "ImageNumber=3", "ImageNumber=O", "\"ImageNumber=O\"", nothing},
        {"image number cut to empty", "demo", "", "ImageNumber=3", "ImageNumber=", "\"ImageNumber=\"", nothing},
        {"image number doubled", "demo", "", "ImageNumber=3", "ImageNumber=3\r\nImageNumber=3", "stands twice", nothing},
        {"image number key damaged", "facade", "", "ImageNumber=8", "IQageNumber=8", "\"IQageNumber=8\"", nothing},
        {"exterior orientation cut", "demo", "ImageNumber=3", "ExteriorOrient=6", "Exterior", "\"Exterior\"",
         [](ProjectContent& c) {
             // Image 3 keeps no orientation; its value lines are named as well.
             c.imageBlocks[2].replace(QRegularExpression(QStringLiteral("DemoCamera \\S+ \\S+ ")),
                                      QStringLiteral("DemoCamera 0 0 "));
         }},
        {"line feed inside a key", "demo", "", "PointBannerPointColor=0", "PointBanner\nPointColor=0",
         "a line break inside the key \"PointBannerPointColor\"", nothing},
        {"transformation mode out of range", "demo", "", "TransMode=1", "TransMode=9", "\"TransMode=9\"", nothing},
        {"rotation order out of range", "demo", "", "RotationOrder=0", "RotationOrder=7", "\"RotationOrder=7\"", nothing},
        {"coordinate system out of range", "demo", "", "CoordSystem=2", "CoordSystem=6", "\"CoordSystem=6\"", nothing},
        {"mark count below its lines", "demo", "", "NumRefPoints=4", "NumRefPoints=3",
         "the block holds 4 of 3 mark lines", nothing},
        {"mark count above its lines", "demo", "", "NumRefPoints=4", "NumRefPoints=6",
         "the block holds 4 of 6 mark lines", nothing},
        {"a mark that does not read", "demo", "NumRefPoints=4", "1002   8.00000000000000E+0002   0.00000000000000E+0000",
         "1002   8.00000000000000E+0002   O.00000000000000E+0000", "\"1002   8.00000000000000E+0002   O.0",
         oneMarkLess},
        {"a mark line cut", "demo", "NumRefPoints=4", "1002   8.00000000000000E+0002   0.00000000000000E+0000",
         "1002   8.00000000000000E+0002",
         "\"1002   8.00000000000000E+0002\" was not taken: the value does not read; the mark is left out",
         oneMarkLess},
        {"a word for a mark's x", "demo", "NumRefPoints=4", "1002   8.00000000000000E+0002   0.00000000000000E+0000",
         "1002   abc   0.00000000000000E+0000",
         "\"1002   abc   0.00000000000000E+0000\" was not taken: the value does not read; the mark is left out",
         oneMarkLess},
        {"picture mode out of range", "demo", "", "ImageMode=0", "ImageMode=258", "\"ImageMode=258\"", nothing},
        {"shutter type out of range", "demo", "", "OpticShutterType=0", "OpticShutterType=259",
         "\"OpticShutterType=259\"", nothing},
        {"a NUL byte in a value", "demo", "", "ImageDescription=Station 2", QByteArray("ImageDescription=Stat\0ion 2", 27),
         "the line holds a NUL byte",
         [](ProjectContent& c) { c.imageBlocks[1].replace(QStringLiteral("\"Station 2\""), QStringLiteral("\"\"")); }},
        // A blank or a line break inside a number of a value line: the line is named and left out, and
        // no value moves into another field (the pairs after it were taken shifted).
        {"a blank inside a number of a value line", "facade", "ImageNumber=5",
         "2.00000000000000E+0002\r\n 0.00000000000000E+0000   0.00000000000000E+0000",
         "2.00000000000000E+0002\r\n 0.0000000 000000E+0000   0.00000000000000E+0000",
         ", line 873: \"0.0000000 000000E+0000   0.00000000000000E+0000\" was not taken: the line holds 3 numbers "
         "where 2 numbers belong",
         nothing},
        {"a line break inside a number of a value line", "facade", "ImageNumber=4",
         "-8.00000000000000E+0000  1.20000000000000E-0002 -8.00000000000000E-0003",
         "-8.0\r\n0000000000000E+0000  1.20000000000000E-0002 -8.00000000000000E-0003",
         ", line 790: \"-8.0\" was not taken: the line holds 1 number where 3 numbers belong",
         nothing},  // the principal point stays the camera's, as in the block
        // A line that stands twice: the second is named and left out.
        {"object file line doubled", "demo", "", "ObjectFile=demo.xyz", "ObjectFile=demo.xyz\r\nObjectFile=demo.xyz",
         "\"ObjectFile=demo.xyz\" was not taken: the object file is read already", nothing},
        {"model file line doubled", "facade", "", "ModelFile=facade.mod", "ModelFile=facade.mod\r\nModelFile=facade.mod",
         "\"ModelFile=facade.mod\" was not taken: the model file is read already", nothing},
        {"description met again", "demo", "", "Version=Tevo 2.5",
         "Version=Tevo 2.5\r\nDescription=1\r\nAnother description\r\n#---------------------------------------------------",
         "demo.tvj, line 14: \"Description=3\" was not taken: the key stands in line 10 already; the line is left out",
         [](ProjectContent& c) { c.description = QStringList{QStringLiteral("Another description")}; }},
        {"a key of the project met again", "demo", "", "CurrentObject=0", "CurrentObject=0\r\nCurrentObject=1",
         "\"CurrentObject=1\" was not taken: the key stands in line", nothing},
        {"camera line doubled", "demo", "", "Camera=DemoCamera.cam", "Camera=DemoCamera.cam\r\nCamera=DemoCamera.cam",
         "demo.tvj, line 496: \"Camera=DemoCamera.cam\" was not taken: the camera file is read already", nothing},
        {"object point line doubled", "demo", "Body Control points",
         "           2  2.00000000000000E+0003  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000 "
         " 0.00000000000000E+0000  0.00000000000000E+0000 0",
         "           2  2.00000000000000E+0003  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000 "
         " 0.00000000000000E+0000  0.00000000000000E+0000 0\r\n"
         "           2  2.00000000000000E+0003  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000 "
         " 0.00000000000000E+0000  0.00000000000000E+0000 0",
         "demo.xyz, line 40: \"2  2.00000000000000E+0003", nothing, "demo.xyz"},
        {"image point line doubled", "demo", "",
         "           1          101 -0.6417906299 -1.7982133231 0.0000000000 0.0000000000          0",
         "           1          101 -0.6417906299 -1.7982133231 0.0000000000 0.0000000000          0\r\n"
         "           1          101 -0.6417906299 -1.7982133231 0.0000000000 0.0000000000          0",
         "demo.pho, line 3: \"1          101 -0.6417906299 -1.7982133231 0.0000000000 0.0000000000          0\" was "
         "not taken: point 101 stands in the image already", nothing, "demo.pho"},
        // A key met again inside an image block: named and left out, the first stays, and no image is
        // made that the file does not number. Before, the second line started a fifth image.
        {"station doubled", "demo", "", "StationNumber=0", "StationNumber=0\r\nStationNumber=0",
         "demo.tvj, line 504: \"StationNumber=0\" was not taken: image 1: the line repeats the key", nothing},
        {"focal length doubled", "demo", "", "FocalLength= 8.00000000000000E+0000",
         "FocalLength= 8.00000000000000E+0000\r\nFocalLength= 8.00000000000000E+0000", "image 1: the line repeats",
         nothing},
        {"principal point doubled", "demo", "", "PrincipalPoint=3", "PrincipalPoint=3\r\nPrincipalPoint=3",
         "image 1: the line repeats", nothing},
        {"radial distortion doubled", "demo", "", "RadialDistortion=4", "RadialDistortion=4\r\nRadialDistortion=4",
         "image 1: the line repeats", nothing},
        {"image file doubled", "demo", "", "ImageFile=demo1.png", "ImageFile=demo1.png\r\nImageFile=demo1.png",
         "image 1: the line repeats", nothing},
        {"image coordinates doubled", "demo", "", "ImageCoords=demo.pho", "ImageCoords=demo.pho\r\nImageCoords=demo.pho",
         "image 1: the line repeats", nothing},
        {"exterior orientation doubled", "demo", "", "ExteriorOrient=6", "ExteriorOrient=6\r\nExteriorOrient=6",
         "image 1: the line repeats", nothing},
        {"mark count doubled", "demo", "", "NumRefPoints=4", "NumRefPoints=4\r\nNumRefPoints=4",
         "image 1: the line repeats", nothing},
        {"keys met again further on with other values", "demo", "", "ObjectModelName=",
         "ObjectModelName=\r\nStationNumber=7\r\nExteriorOrient=6\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"
         "CameraName=DemoCamera\r\nImageFile=demo2.png\r\nImageDescription=Station 9",
         "demo.tvj, line 588: \"ExteriorOrient=6\" was not taken: image 1 has this key in line 546 already; the "
         "line and its 6 value lines are left out",
         nothing},
        // A settings key met again further on, with another value: named and left out, the first stays.
        {"catch radius met again", "demo", "Background=0", "PointColor=0", "PointColor=0\r\nCatchRadiusImage=7",
         "demo.tvj, line 301: \"CatchRadiusImage=7\" was not taken: the key stands in line 215 already; the line is "
         "left out",
         nothing},
        {"style group met again", "demo", "Background=0", "PointColor=0",
         "PointColor=0\r\nPointBannerStyle=1\r\nPointBannerPointStyle=1\r\nPointBannerPointColor=255",
         "line 301: \"PointBannerStyle=1\" was not taken: the key stands in line 78 already; the line and the 2 lines "
         "after it are left out",
         nothing},
        {"group member met again", "demo", "", "PointBannerPointColor=0",
         "PointBannerPointColor=0\r\nPointBannerPointColor=255",
         "line 88: \"PointBannerPointColor=255\" was not taken: the key stands in line 87 already", nothing},
        {"adjustment key met again in its adjustment", "demo", "", "  AdjustMaxError= 1.00000000000000E-0002",
         "  AdjustMaxError= 1.00000000000000E-0002\r\n  AdjustMaxError= 5.00000000000000E-0002",
         "line 313: \"AdjustMaxError= 5.00000000000000E-0002\" was not taken: the key stands in line 312 already",
         nothing},
        {"object body met again further on", "demo", "Body New points", "XY",
         "XY\r\nBody Control points\r\n           9  1.0E+0003  0.0E+0000  0.0E+0000", "demo.xyz, line 118: \"Body Control "
         "points\" was not taken: the body stands in line 1 already; this body is left out",
         nothing, "demo.xyz"},
        // Values outside the range their dialogs take are named and not taken.
        {"catch radius below one pixel", "demo", "", "CatchRadiusImage= 1.50000000000000E+0001", "CatchRadiusImage=-1",
         "\"CatchRadiusImage=-1\" was not taken: the value lies outside its range", nothing},
        {"catch radius past any picture", "demo", "", "CatchRadiusImage= 1.50000000000000E+0001",
         "CatchRadiusImage=2147483648", "\"CatchRadiusImage=2147483648\" was not taken: the value lies outside its range",
         nothing},
        {"focal length below zero", "demo", "", "FocalLength= 8.00000000000000E+0000", "FocalLength=-1",
         "\"FocalLength=-1\" was not taken: image 1, a value is missing", nothing},
        {"focal length past 1 km", "demo", "", "FocalLength= 8.00000000000000E+0000", "FocalLength=2147483648",
         "\"FocalLength=2147483648\" was not taken: image 1, a value is missing", nothing},
    };
    // Each example is first opened sound in its own copy, then each of its cases damages that copy
    // and is undone before the next.
    for (const char* name : {"demo", "facade"}) {
        TempFolder copy;
        const QString path = CopyExampleProject(copy, QLatin1String(name));
        QString message;
        // The sound example must read with status 0 and no message, so every message below comes
        // from the damage alone.
        ASSERT_EQ(open(path, &message), 0) << name;
        ASSERT_EQ(message.toStdString(), "");  // the sound example reads whole
        const ProjectContent sound = content();
        for (const Case& c : cases) {
            // qstrcmp compares the C strings; a case of the other example is skipped.
            if (qstrcmp(c.project, name) != 0)
                continue;
            SCOPED_TRACE(c.what);
            // A case names the file it damages, e.g. "demo.xyz"; without one the project file
            // itself is damaged.
            const QString target = c.file ? QLatin1String(c.file) : QFileInfo(path).fileName();
            const QByteArray original = copy.read(target);
            // The search for the line starts at the first place of after; an empty after gives 0,
            // so the first such line of the file is damaged.
            const qsizetype anchor = original.indexOf(c.after);
            // CRLF is appended, so from matches a whole line and not a longer one that starts with
            // it, e.g. "Description=3" does not match "Description=30".
            const qsizetype at = original.indexOf(QByteArray(c.from) + "\r\n", anchor);
            ASSERT_GE(at, 0);
            // Only the bytes of from are replaced and the CRLF after them stays, so a to that
            // holds CRLFs adds lines before it.
            ASSERT_TRUE(copy.write(target, QByteArray(original).replace(at, qstrlen(c.from), c.to)));
            // The guard writes the original back when the iteration ends, also when an ASSERT
            // below leaves the test early, so no damage reaches the next case.
            const auto restore = qScopeGuard([&] { copy.write(target, original); });
            const int status = open(path, &message);
            ProjectContent expected = sound;
            c.lost(expected);
            // Every compared value must match: a damage may cost only what lost takes away, never
            // move a value into another field.
            EXPECT_EQ(content(), expected);
            EXPECT_TRUE(message.contains(QLatin1String(c.named))) << message.toStdString();
            // Every case gives FieldUnreadable: no damage reads as clean, and none is refused.
            EXPECT_EQ(status, Status::FieldUnreadable) << message.toStdString();
            // A damaged file must never be reported as a denial of access.
            EXPECT_FALSE(message.contains(QStringLiteral("Access denied"))) << message.toStdString();
            // The images the file names are counted as the reader takes them; a doubled number line
            // is listed once but counted twice, so the open warns of the inconsistent count.
            int declared = 0, scanStatus = 0;
            // memory receives a value from ScanProject that this test does not check.
            std::int64_t memory = 0;
            // The scan lists the file's images and sets declared; the list must exist for each
            // damage.
            const auto listed = ScanProject(path, QString(), declared, scanStatus, memory);
            ASSERT_TRUE(listed);
            // Only the doubled image number is counted once more than it is listed, as the comment
            // above says.
            const int doubled = qstrcmp(c.what, "image number doubled") == 0 ? 1 : 0;
            EXPECT_EQ(declared, int(listed->size()) + doubled);
        }
    }

    // Lines ended by CR CR LF (a second line-end conversion) read as the file was.
    const QString path = CopyDemoProject(folder);
    // The demo project in the fixture's folder, opened sound to give the content to compare
    // against.
    QString message;
    ASSERT_EQ(open(path, &message), 0);
    const ProjectContent sound = content();
    // Each CRLF becomes CR CR LF, e.g. "Version=Tevo 2.5\r\n" turns into "Version=Tevo 2.5\r\r\n".
    ASSERT_TRUE(folder.write(QStringLiteral("demo.tvj"), folder.read(QStringLiteral("demo.tvj")).replace("\r\n", "\r\r\n")));
    // The file with doubled carriage returns must read with status 0, no message and the same
    // content.
    EXPECT_EQ(open(path, &message), 0);
    EXPECT_EQ(message.toStdString(), "");
    EXPECT_EQ(content(), sound);
}

// An object file that does not read to its end or is no file to read: the one message of the open names
// it with the true reason and each body it cost, the bodies before stay, and nothing hangs. Before, the
// body before a tail of zeros went without a word, a file of gigabytes of zeros with a line feed now and
// then was read to its end, and a pipe or a device was told as a file that is not there.
TEST_F(ProjectDamageTest, AnObjectFileThatDoesNotReadWholeIsNamedWithWhatItCost)
{
    // One way the object file of a fresh demo copy is spoiled, with the message and the bodies
    // that must remain.
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;  // damages the object file at the path
        QString named;                                // as the message gives it, after the folder
        // Each remaining body as "name:point count", joined by blanks; empty when no body remains.
        QString bodies;
    };
    // Each case runs on its own copy of the demo project, so the damages never stack.
    const Case cases[] = {
        {"a tail of zeros (what a crash leaves)",
         [](const QString& file) {
             QFile f(file);
             // Appends 1 MiB plus 4096 NUL bytes, 1,052,672 in all; the case fails if the file
             // cannot be opened or nothing is written.
             return f.open(QIODevice::Append) && f.write(QByteArray((1 << 20) + 4096, '\0')) > 0;
         },
         QStringLiteral("demo.xyz, line 57: \"Body New points\" was not taken: the file does not read to its end; "
                        "this body is left out"),
         QStringLiteral("Control points:8")},
        {"many lines with a NUL byte before a tail of zeros",
         [](const QString& file) {
             QFile f(file);
             QByteArray lines;
             // 995 lines of "1", a NUL, CR and LF; the length 4 is given so the NUL stays in the
             // bytes.
             for (int i = 0; i < 995; ++i)
                 lines += QByteArray("1\0\r\n", 4);
             // The lines come before the same zero tail as in the first case, so the reader meets
             // them first.
             return f.open(QIODevice::Append) && f.write(lines + QByteArray((1 << 20) + 4096, '\0')) > 0;
         },
         QStringLiteral("demo.xyz, line 57: \"Body New points\" was not taken: the file does not read to its end; "
                        "this body is left out"),
         QStringLiteral("Control points:8")},
        {"gigabytes of zeros with a line feed every 1,000,000 bytes",
         [](const QString& file) { return WriteSparseLines(file, qint64(4) << 30, 1000000); },
         QStringLiteral("demo.xyz, line 1000: 1000 of the 1000 lines read are no text or cannot be placed; the rest of the file is not read"),
         QString()},
        // Most of what is read cannot be placed, though a line between keeps any run short: the
        // reading is given up and the body being filled left out, as at a read error.
        {"lines of zeros with an empty line or \"#\" after every 500th",
         [](const QString& file) {
             QFile f(file);
             QByteArray zeros;
             // 500 lines of 1000 NUL bytes, each ended by a line feed: 500,500 bytes a block.
             for (int i = 0; i < 500; ++i)
                 zeros += QByteArray(1000, '\0') + "\n";
             bool written = f.open(QIODevice::Append);
             // Three blocks, each followed by an empty line and a "#" line, 1506 lines in all; the
             // loop stops at the first failed write.
             for (int k = 0; k < 3 && written; ++k)
                 written = f.write(zeros + "\n#\n") > 0;
             return written;
         },
         QStringLiteral("demo.xyz, line 1122: 1000 of the 1120 lines read are no text or cannot be placed; the rest "
                        "of the file is not read"),
         QStringLiteral("Control points:8")},
        {"lines no key knows, after the bodies",
         [](const QString& file) {
             QFile f(file);
             // 1500 lines of "zz 1 2 3" after the file's bodies, none of them starting with a key.
             return f.open(QIODevice::Append) && f.write(QByteArray("zz 1 2 3\n").repeated(1500)) > 0;
         },
         QStringLiteral("demo.xyz, line 1121: 1000 of the 1120 lines read are no text or cannot be placed; the rest "
                        "of the file is not read"),
         QStringLiteral("Control points:8")},
        {"a pipe",
         [](const QString& file) {
             // The object file is replaced by a FIFO readable and writable by the owner only;
             // nothing writes to it, so the test ends only if the open does not wait on it.
             return QFile::remove(file) && ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
         },
         QStringLiteral("demo.xyz: the file could not be read: it is no regular file (a pipe or a device)"), QString()},
        {"a link to a device",
         [](const QString& file) { return QFile::remove(file) && QFile::link(QStringLiteral("/dev/zero"), file); },
         QStringLiteral("demo.xyz: the file could not be read: it is no regular file (a pipe or a device)"), QString()},
    };
    // A fresh copy folder per case, so each damage meets an untouched demo project.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder copy;
        const QString path = CopyDemoProject(copy);
        const QString objects = copy.file(QStringLiteral("demo.xyz"));
        ASSERT_TRUE(c.make(objects));
        QString message;
        // The status is not checked here; only the message and what remains of the project are.
        open(path, &message);
        // The message gives the object file's full path with native separators, then the case's
        // text.
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(copy.path()) + QDir::separator() + c.named))
            << message.toStdString();
        // Named before the lines left out, not behind them.
        const qsizetype line = message.indexOf(QStringLiteral("the line holds a NUL byte"));
        // When a NUL byte line is also noted, the file's own message must come before it in the
        // message.
        EXPECT_TRUE(line < 0 || message.indexOf(c.named) < line) << message.toStdString();
        // The could-not-be-read text with "error 2 ", which the misnamed files of the test above
        // get, must not appear for these files.
        EXPECT_FALSE(message.contains(QStringLiteral("error 2 "))) << message.toStdString();
        QStringList bodies;
        // A body without a point list counts 0 points in the listed text.
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            bodies << ProjectObjects.Key(i) + QLatin1Char(':') +
                          QString::number(ProjectObjects.Object(i)->Points ? ProjectObjects.Object(i)->Points->Count : 0);
        EXPECT_EQ(bodies.join(QLatin1Char(' ')), c.bodies);
        // The damage of the object file must cost none of the demo project's four images.
        EXPECT_EQ(ProjectImages.Count(), 4);  // the rest of the project is there
        // The object file, or the pipe or link a case made in its place, is removed before the
        // copy folder goes.
        QFile::remove(objects);
    }
}
