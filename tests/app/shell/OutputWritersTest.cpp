// Every writer of the program refuses a target that is a link (to a file outside, dangling, or to a
// device node) or a pipe, and writes nothing outside through it; folders it creates are refused
// when a link stands in their place.

#include "AppTestSupport.h"

#include "AxOriInput.h"
#include "Bodies.h"
#include "ExportAiconProject.h"
#include "ImageCoordinateFile.h"
#include "ImageIO.h"
#include "MemoForm.h"
#include "ObjectFile.h"
#include "OutputFile.h"
#include "PixelAccess.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "SideFiles.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "UserSettings.h"
#include "VrmlExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Pairs the label that names the row in a failure trace with a call that writes one target path; a
// nonzero result counts as a refusal.
struct OutputWriter {
    const char* name;
    // Writes the target; returns the writer's status.
    std::function<int(const QString& target)> write;
};

// An 8 by 6 RGB picture whose pixels change with x + y; the largest value, at x + y = 12, is
// 0x102030 * 12 = 0xC18240, which still fits in 24 bits.
TmcmImage outputWriterPicture()
{
    TmcmImage picture(8, 6, IF_RGB24);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, TColor(0x102030 * (x + y)));
    return picture;
}

int outputWriterText(const QString& target, int mode)
{
    TTextFile file;
    // A nonzero status from Open is returned at once, so no line is written and Commit is never
    // reached for a refused target.
    if (const int st = file.Open(target, mode))
        return st;
    file.WriteLine(QStringLiteral("protocol line"));
    return file.Commit();
}

std::vector<OutputWriter> outputWriters()
{
    // Each lambda builds its own inputs on every call, so rows share nothing but the program state
    // that the fixture resets.
    return {
        {"protocol or report (text file)", [](const QString& t) { return outputWriterText(t, tmRewrite); }},
        {"protocol appended to", [](const QString& t) { return outputWriterText(t, tmAppend); }},
        {"bitmap through QImageWriter",
         [](const QString& t) {
             const TmcmImage p = outputWriterPicture();
             return WriteImageFile(t, p, FF_PNG, CP_NOCOMP, 90);
         }},
        {"bitmap through GraphicsMagick",
         [](const QString& t) {
             const TmcmImage p = outputWriterPicture();
             return WriteImageFile(t, p, FF_PCX, CP_NOCOMP, 90);
         }},
        {"screenshot, thumbnail or texture (picture save)",
         [](const QString& t) {
             TmcmImage p = outputWriterPicture();
             return SaveImageFile(&p, t);
         }},
        {"point-image chip",
         [](const QString& t) {
             TmcmImage p = outputWriterPicture();
             TPointImageList list;
             return SavePointImage(list, QStringLiteral("O"), QStringLiteral("1"), QStringLiteral("2"), &p, t);
         }},
        {"VRML file",
         [](const QString& t) {
             TVrmlCounts counts;
             return WriteVrmlFile(t, &ProjectObjects, counts);
         }},
        {"AxOri.txt", [](const QString& t) { return SaveAxOriFile(t, QByteArray("1 2 3\r\n")); }},
        {"image coordinates export",
         [](const QString& t) {
             TCoordinateListXY points;
             int status = 0;
             // The status comes back through the last argument, not as the return value, so the
             // variable is what the row reports.
             ExportImageCoordinates(t, false, false, 1, 1, &points, status);
             return status;
         }},
        {"AICON set", [](const QString& t) { return ExportAiconProject(t); }},
        {"user settings file", [](const QString& t) { return WriteUserSettings(t, {QStringLiteral("a.tvj")}); }},
        {"text window saved",
         [](const QString& t) {
             TMemoForm memo;
             memo.SetLines({QStringLiteral("line")});
             return memo.SaveLines(t);
         }},
        {"any other file (shared writer)", [](const QString& t) { return WriteOutputFile(t, QByteArray("x")); }},
        {"log line", [](const QString& t) { return AppendToOutputFile(t, QByteArray("log\r\n")); }},
    };
}

// Every entry below the folder with its bytes (links as their targets, devices and pipes by kind).
std::map<QString, QByteArray> outputWriterEntries(const QString& folder)
{
    // Keyed by the path relative to the folder, so two snapshots compare equal only when no entry
    // was added, removed or changed, a left-over temporary included.
    std::map<QString, QByteArray> all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat does not follow links, so a link is recorded by its target text and never by the
        // contents of what it points to; a failed lstat leaves st_mode 0 and falls into the last
        // branch.
        struct stat s {};
        ::lstat(QFile::encodeName(path).constData(), &s);
        QByteArray value;
        if (S_ISLNK(s.st_mode)) {
            value = "link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
        } else if (S_ISREG(s.st_mode)) {
            QFile file(path);
            value = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        } else {
            // The S_IFMT bits set a pipe apart from a character device without opening either, so
            // a pipe is never blocked on.
            value = "kind " + QByteArray::number(int(s.st_mode & S_IFMT));
        }
        all[QDir(folder).relativeFilePath(path)] = value;
    }
    return all;
}

enum class OutputTrap { LinkToFileOutside, DanglingLink, LinkToDevice, Fifo, ReadOnlyFile };

const char* outputTrapName(OutputTrap trap)
{
    switch (trap) {
    case OutputTrap::LinkToFileOutside: return "link to a file outside";
    case OutputTrap::DanglingLink: return "dangling link";
    case OutputTrap::LinkToDevice: return "link to a device node";
    case OutputTrap::Fifo: return "pipe";
    case OutputTrap::ReadOnlyFile: return "read-only file";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

class OutputWritersTest : public ::testing::Test {
protected:
    // Writers such as the VRML one read global project state, so each test starts and ends from a
    // reset program.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

}  // namespace

TEST_F(OutputWritersTest, EveryWriterRefusesLinksDevicesPipesAndReadOnlyFilesAndWritesNothingOutside)
{
    // Checked once; it only decides whether the device-node row can run.
    const bool root = ::geteuid() == 0;
    for (const OutputWriter& writer : outputWriters()) {
        for (OutputTrap trap : {OutputTrap::LinkToFileOutside, OutputTrap::DanglingLink, OutputTrap::LinkToDevice,
                                OutputTrap::Fifo, OutputTrap::ReadOnlyFile}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + outputTrapName(trap));
            if (trap == OutputTrap::LinkToDevice && !root)
                continue;  // only root makes device nodes; the other rows still run
            // New folders for every writer and trap pair, so nothing from an earlier row is in the
            // snapshots.
            TempFolder project;
            TempFolder outside;
            ASSERT_TRUE(outside.write(QStringLiteral("victim.txt"), "keep me"));
            if (trap == OutputTrap::LinkToDevice)
                ASSERT_EQ(::mknod(QFile::encodeName(outside.file(QStringLiteral("null"))).constData(),
                                  S_IFCHR | 0666, makedev(1, 3)),
                          0);
            // AICON sets are named by their first member.
            const QString name = QStringLiteral("target.") +
                                 (QLatin1String(writer.name) == QLatin1String("AICON set") ? QStringLiteral("pin")
                                  : QLatin1String(writer.name).contains(QLatin1String("bitmap")) ||
                                          QLatin1String(writer.name).contains(QLatin1String("picture")) ||
                                          QLatin1String(writer.name).contains(QLatin1String("chip"))
                                      ? QStringLiteral("png")
                                      : QStringLiteral("txt"));
            const QString target = project.file(name);
            QString pointsTo;
            switch (trap) {
            case OutputTrap::LinkToFileOutside: pointsTo = outside.file(QStringLiteral("victim.txt")); break;
            // created.txt does not exist yet; a writer that followed the link would create it, and
            // the outside snapshot would then differ.
            case OutputTrap::DanglingLink: pointsTo = outside.file(QStringLiteral("created.txt")); break;
            case OutputTrap::LinkToDevice: pointsTo = outside.file(QStringLiteral("null")); break;
            case OutputTrap::Fifo:
            case OutputTrap::ReadOnlyFile: break;
            }
            // A pipe or a read-only file stands at the target itself, so these two traps need no
            // link.
            if (trap == OutputTrap::Fifo) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            } else if (trap == OutputTrap::ReadOnlyFile) {
                // By the owner's bit, which stops the superuser too.
                ASSERT_TRUE(project.write(name, "protected"));
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
            } else
                ASSERT_TRUE(QFile::link(pointsTo, target));
            // Taken after the trap is in place, so the trap is part of the state that must survive
            // unchanged.
            const auto outsideBefore = outputWriterEntries(outside.path());
            const auto projectBefore = outputWriterEntries(project.path());

            // Any nonzero status passes, whatever the reason the writer gives.
            EXPECT_NE(writer.write(target), 0);

            EXPECT_EQ(outputWriterEntries(outside.path()), outsideBefore);
            EXPECT_EQ(outputWriterEntries(project.path()), projectBefore);  // the trap stays, no temporary is left
            if (trap == OutputTrap::ReadOnlyFile)
                ::chmod(QFile::encodeName(target).constData(), 0644);
        }
    }
}

TEST_F(OutputWritersTest, FoldersTheProgramCreatesIntoAreRefusedWhenALinkStandsInTheirPlace)
{
    TempFolder project;
    TempFolder outside;
    // A chip into a linked folder, and the chips of a body into a linked "PointImages" folder.
    ASSERT_TRUE(QFile::link(outside.path(), project.file(QStringLiteral("chips"))));
    ASSERT_TRUE(QFile::link(outside.path(), project.file(QStringLiteral("PointImages"))));
    TmcmImage picture = outputWriterPicture();
    TPointImageList list;
    // The chip's folder "sub" does not exist, so saving it would mean creating a folder through
    // the linked "chips".
    EXPECT_NE(SavePointImage(list, QStringLiteral("O"), QStringLiteral("1"), QStringLiteral("2"), &picture,
                             project.file(QStringLiteral("chips/sub/chip.jpg"))),
              0);
    TBodyRecord body;
    body.Body = QStringLiteral("B");
    body.PointImages = std::make_unique<TPointImageList>();
    // One chip in the body, so the export has something to write into "PointImages".
    AddPointImage(*body.PointImages, 1, std::make_unique<TmcmImage>(outputWriterPicture()), true);
    EXPECT_NE(ExportPointImages(project.file(QStringLiteral("p.pim")), &body, false), 0);
    // Outside stays empty: no chip and no created subfolder got through either link.
    EXPECT_EQ(outputWriterEntries(outside.path()), (std::map<QString, QByteArray>{}));

    QString message;
    // Asked directly, the folder maker refuses the linked name with status 5 and a message that
    // names the link.
    EXPECT_EQ(MakeOutputFolder(project.file(QStringLiteral("PointImages")), &message), 5);
    EXPECT_TRUE(message.contains(QStringLiteral("symbolic link"))) << message.toStdString();
    // Two missing levels below a real folder are made with status 0, which shows the refusal comes
    // from the link and not from the folder being missing.
    EXPECT_EQ(MakeOutputFolder(project.file(QStringLiteral("new/deeper")), &message), 0);
    EXPECT_TRUE(IsRealFolder(project.file(QStringLiteral("new/deeper"))));
}
