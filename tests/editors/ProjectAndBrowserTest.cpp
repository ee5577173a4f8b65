// Project information, the camera browser and the image browser on real widgets.
#include <QCheckBox>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "EventLoopChecks.h"
#include "AlgorithmBlock.h"
#include "BrowserForm.h"
#include "CameraBrowserForm.h"
#include "CameraBrowserRules.h"
#include "CameraFile.h"
#include "CameraRecord.h"
#include "EditorTestSupport.h"
#include "ImageWindows.h"
#include "ModalAnswers.h"
#include "ProjectForm.h"
#include "ProjectInfo.h"
#include "Services.h"
#include "StringUnit.h"
#include "ThumbnailModel.h"

using ProjectInfoTest = EditorTest;

namespace {
// A date format far from the German one, and a file time whose every field shows in it.
struct UsDateFormat {
    // Installs a month-first date and a 12-hour clock with AM/PM for as long as the object lives,
    // so a test builds it before any form that should format dates with it.
    UsDateFormat() { SetSystemFormatSettings({QStringLiteral("MM/dd/yyyy"), QStringLiteral("hh:mm:ss AP")}); }
    // Restores the format settings on scope exit, so an ASSERT that returns early still does not
    // carry the US format into the next test.
    ~UsDateFormat() { ResetFormatSettings(); }
};
// Month 3, day 4, hour 13, minute 2 and second 3 all differ, so a swapped day and month or a
// 24-hour clock is visible: in the US format this reads 03/04/2021 01:02:03 PM.
const QDateTime knownFileTime(QDate(2021, 3, 4), QTime(13, 2, 3));

void SetFileTime(const QString& file, const QDateTime& time)
{
    // setFileTime works only on an open device, hence the read-write open; an ASSERT failing here
    // returns from this helper only, and the calling test goes on.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Only the modification time is set, which is the time the project form and the camera browser
    // are expected to show.
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}
}  // namespace

TEST_F(ProjectInfoTest, MegabytesAndProcFigures)
{
    // 1572864 bytes is 1.5 × 1024 × 1024, so the divisor is 1024² and the second argument is the
    // count of decimals; 3.5 × 1024³ bytes with no decimals gives 3584.
    EXPECT_EQ(FormatMegabytes(1572864, 2), QStringLiteral("1.50 MB"));
    EXPECT_EQ(FormatMegabytes(0, 2), QStringLiteral("0.00 MB"));
    EXPECT_EQ(FormatMegabytes(3.5 * 1024 * 1024 * 1024, 0), QStringLiteral("3584 MB"));
    // The first text is read like a meminfo listing and the second like a process status listing;
    // MemFree is present but only MemAvailable feeds Available, and every kB figure comes back in
    // bytes.
    const TMemoryStatus m = ParseMemoryStatus("MemTotal:       16384 kB\nMemFree: 1 kB\nMemAvailable:    8192 kB\n",
                                              "Name:\ttevo\nVmRSS:\t   2048 kB\n");
    EXPECT_DOUBLE_EQ(m.Total, 16384.0 * 1024);
    EXPECT_DOUBLE_EQ(m.Available, 8192.0 * 1024);
    EXPECT_DOUBLE_EQ(m.WorkingSet, 2048.0 * 1024);
    // Empty input gives zero figures rather than a failure.
    EXPECT_DOUBLE_EQ(ParseMemoryStatus("", "").Total, 0.0);
    // This reads the running system, so only a positive total can be required.
    EXPECT_GT(ReadMemoryStatus().Total, 0.0);
}

TEST_F(ProjectInfoTest, OkStoresOperatorDescriptionAndReadOnlyAttribute)
{
    // The project file must exist on disk so that OK can change its read-only attribute.
    ASSERT_TRUE(temp.write(QStringLiteral("p.tvj"), "x"));
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->FileName = temp.file(QStringLiteral("p.tvj"));
    // WriteProtected is set before the first show, yet the expectations below still require
    // CheckBox1 to start unchecked.
    CurrentProject->WriteProtected = true;
    TProjectForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Description is still null here, so the memo starts empty; Label12 shows the existing file's
    // date, and CheckBox2 stays hidden.
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(form.Label12->text().isEmpty());
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox2->isVisible());
    form.Edit1->setText(QStringLiteral("Ann"));
    // A no-break space stays what it is.
    form.Memo1->setPlainText(QStringLiteral("line\u00A0one\nline two"));
    form.CheckBox1->setChecked(true);
    // OK copies the operator, the memo lines and the read-only choice into CurrentProject and
    // marks it modified.
    form.BitBtn1->click();
    EXPECT_EQ(CurrentProject->Operator, QStringLiteral("Ann"));
    ASSERT_TRUE(CurrentProject->Description);
    // The memo text is split at the newline only, so the no-break space inside the first line
    // survives.
    EXPECT_EQ(*CurrentProject->Description, (QStringList{QStringLiteral("line\u00A0one"), QStringLiteral("line two")}));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_TRUE(CurrentProject->WriteProtected);
    // The checked box sets the read-only attribute on the file itself, seen both through
    // IsFileReadOnly and through the missing owner-write bit.
    EXPECT_TRUE(IsFileReadOnly(CurrentProject->FileName));
    EXPECT_FALSE(QFile::permissions(CurrentProject->FileName) & QFileDevice::WriteOwner);

    // Showing again reloads the state, and the box now comes up checked.
    form.show();
    EXPECT_TRUE(form.CheckBox1->isChecked());
    form.CheckBox1->setChecked(false);
    form.BitBtn1->click();
    // Unchecking and pressing OK again clears the attribute on the file.
    EXPECT_FALSE(IsFileReadOnly(CurrentProject->FileName));
}

// The description holds the lines as typed: Return after the last line starts no new one, an empty
// line typed between two stays, and an empty line typed after the last one is kept as one.
TEST_F(ProjectInfoTest, OkStoresTheDescriptionLinesAsTyped)
{
    struct Case {
        const char* what;
        QStringList keys;  // texts, each followed by Return but the last
        // The Description expected after OK for these keys.
        QStringList lines;
    } const cases[] = {
        {"two lines, each ended", {"line one", "line two", ""}, {"line one", "line two"}},
        {"two lines, the last open", {"line one", "line two"}, {"line one", "line two"}},
        {"an empty line between", {"a", "", "b", ""}, {"a", "", "b"}},
        {"an empty line after", {"a", "", ""}, {"a", ""}},
        {"nothing", {""}, {}},
    };
    CurrentProject = std::make_unique<TProjectParameters>();
    TProjectForm form;
    // One form serves every case, so each pass also proves that a new show refills the memo from
    // Description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no Description the memo must show empty, which the ASSERT below checks before
        // typing.
        CurrentProject->Description.reset();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(form.Memo1->toPlainText().isEmpty());
        // Focus goes to the memo so the typed text and the Return presses are edits in it.
        form.Memo1->setFocus();
        for (qsizetype k = 0; k < c.keys.size(); ++k) {
            QTest::keyClicks(form.Memo1, c.keys[k]);
            // Return goes only between texts: for {"a", "", ""} the memo receives a, Return,
            // Return, that is "a\n\n", and the expected lines are {"a", ""}.
            if (k + 1 < c.keys.size())
                QTest::keyClick(form.Memo1, Qt::Key_Return);
        }
        form.BitBtn1->click();
        ASSERT_TRUE(CurrentProject->Description);
        EXPECT_EQ(*CurrentProject->Description, c.lines);
        // Shown again, the same lines come back.
        form.show();
        form.BitBtn1->click();
        EXPECT_EQ(*CurrentProject->Description, c.lines);
        // Hidden so the next case's show loads the memo afresh.
        form.hide();
    }
}

// The date shows in the user's own short date format, without the time; an unsaved project shows none.
TEST_F(ProjectInfoTest, DateFollowsTheProgramsDateFormat)
{
    // Built before the form, so the form formats with the US settings.
    UsDateFormat format;
    ASSERT_TRUE(temp.write(QStringLiteral("p.tvj"), "x"));
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->FileName = temp.file(QStringLiteral("p.tvj"));
    SetFileTime(CurrentProject->FileName, knownFileTime);
    TProjectForm form;
    form.show();
    // Only the date part of the known time shows, in the month-first format.
    EXPECT_EQ(form.Label12->text(), QStringLiteral("03/04/2021"));
    form.hide();
    // This file is never written, so it does not exist on disk.
    CurrentProject->FileName = temp.file(QStringLiteral("unsaved.tvj"));
    // The label is refilled on each show, and with no file it stays empty.
    form.show();
    EXPECT_TRUE(form.Label12->text().isEmpty());
}

TEST_F(ProjectInfoTest, TemplatesCountTheLoadedTemplateList)
{
    struct TwoTemplates : TTemplateHost {
        // Answers 2 only for the template list and 5 for any other, so a "2" proves the form asks
        // for TemplateListTemplates.
        int TemplateCount(int list) const override { return list == TemplateListTemplates ? 2 : 5; }
    } host;
    CurrentProject = std::make_unique<TProjectParameters>();
    TProjectForm form;
    form.show();
    // With no host installed the count shows 0.
    EXPECT_EQ(form.LabelTemplates->text(), QStringLiteral("0"));
    form.hide();
    // The host is installed just around show: the label keeps what show computed.
    InstallTemplateHost(&host);
    form.show();
    // Uninstalled at once, so the global never points at this local object after the test.
    InstallTemplateHost(nullptr);
    EXPECT_EQ(form.LabelTemplates->text(), QStringLiteral("2"));
}

// ---- Camera browser ----------------------------------------------------------------------------------

namespace {
// The fixture folder holds a.cam with one camera "A" of 800 × 600, b.ior with three cameras "11",
// "12" and "13", and an empty c.txt that is no camera file.
class CameraBrowserTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        folder = temp.file(QStringLiteral("cams"));
        QDir().mkpath(folder);
        TCameraRecord camera;
        // The record is filled with defaults first, then only name and size are set.
        InitCameraRecord(camera, 0);
        camera.Camera = QStringLiteral("A");
        camera.Interior.Sx = 800;
        camera.Interior.Sy = 600;
        int status = 0;
        WriteCameraFile(QDir(folder).filePath(QStringLiteral("a.cam")), &camera, status);
        // A status of 0 is required as success after every write.
        ASSERT_EQ(status, 0);
        for (const char* name : {"11", "12", "13"}) {
            camera.Camera = QString::fromLatin1(name);
            // The last argument is false only for the first camera and true for the other two; the
            // tests below count three cameras in b.ior.
            SaveCamera(QDir(folder).filePath(QStringLiteral("b.ior")), &camera, 1, status, camera.Camera != "11");
            ASSERT_EQ(status, 0);
        }
        QFile text(QDir(folder).filePath(QStringLiteral("c.txt")));
        // Opening for writing creates the empty c.txt.
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    }
    QString folder;
};
}  // namespace

TEST_F(CameraBrowserTest, ListsCameraFilesWithTheirCounts)
{
    // Non-recursive and with an empty filter: c.txt is not listed, and the rows are expected in
    // name order.
    const std::vector<TCameraFileRow> rows = FindCameraFiles(folder, false, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(QFileInfo(rows[0].File).fileName(), QStringLiteral("a.cam"));
    EXPECT_EQ(rows[0].Cameras, 1);
    EXPECT_EQ(QFileInfo(rows[1].File).fileName(), QStringLiteral("b.ior"));
    EXPECT_EQ(rows[1].Cameras, 3);

    // A copy of a.cam in a sub-folder is found only when the recursive flag is true.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("sub")));
    QFile::copy(QDir(folder).filePath(QStringLiteral("a.cam")), QDir(folder).filePath(QStringLiteral("sub/d.cam")));
    EXPECT_EQ(FindCameraFiles(folder, false, {}).size(), 2u);
    EXPECT_EQ(FindCameraFiles(folder, true, {}).size(), 3u);
    TCameraFileFilter filter;
    filter.Active = true;
    filter.Text = QStringLiteral("camera=a");  // in the native files only
    // With the text filter, b.ior drops out and a.cam and sub/d.cam remain.
    EXPECT_EQ(FindCameraFiles(folder, true, filter).size(), 2u);
    // A lower bound of tomorrow on the file time excludes every file, though the text still
    // matches.
    filter.After = QDateTime::currentDateTime().addDays(1);
    EXPECT_EQ(FindCameraFiles(folder, true, filter).size(), 0u);

    // Each camera is added once.
    EXPECT_EQ(AddCameraFilesToProject({rows[0].File, rows[1].File, QDir(folder).filePath(QStringLiteral("c.txt"))}), 4);
    // One camera from a.cam and three from b.ior make 4; c.txt adds none, and the return value
    // counts the cameras added.
    EXPECT_EQ(ProjectCameras.Count(), 4);
}

TEST_F(CameraBrowserTest, FormShowsCountsDataAndKeepsUndeletableRows)
{
    // ModalAnswers collects the texts of the message boxes the form raises, so the test can count
    // them and read them.
    ModalAnswers answers;
    TCameraBrowserForm form;
    form.Folder = folder;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.RowCameras(0), 1);
    EXPECT_EQ(form.RowCameras(1), 3);
    EXPECT_EQ(form.StatusFiles->text(), QStringLiteral("2 Files"));
    // Selecting a row and calling the click handler fills the detail labels from the first camera
    // of that file.
    form.SelectRows({0});
    form.ListView1Click();
    EXPECT_EQ(form.LabelName->text(), QStringLiteral("A"));
    // The width label shows Interior.Sx followed by " px".
    EXPECT_EQ(form.LabelWidth->text(), QStringLiteral("800 px"));

    // A file in a folder without write permission cannot be deleted: its row stays, named.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    form.SelectRows({0, 1});
    // BitBtn3 removes the selected files; two messages are expected, the question first and then
    // one that names a.cam.
    form.BitBtn3->click();
    // Permissions come back before any check, so the next removal and the fixture's cleanup can
    // delete the files.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root ignores the folder permission and deletes the files anyway, so the checks only hold
    // when a.cam is still there.
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("a.cam")))) {  // not as root
        EXPECT_EQ(form.RowCount(), 2);
        ASSERT_EQ(answers.messages.size(), 2);
        EXPECT_TRUE(answers.messages[1].contains(QStringLiteral("a.cam")));
    }
    form.SelectRows({0, 1});
    form.BitBtn3->click();
    // With write permission back, both rows go and the files leave the disk.
    EXPECT_EQ(form.RowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("b.ior"))));
    // Remove asks its question also with nothing selected.
    const size_t asked = answers.messages.size();
    form.SelectRows({});
    form.BitBtn3->click();
    EXPECT_EQ(answers.messages.size(), asked + 1);

    // SetFolder reloads the rows from the folder as it now is.
    form.SetFolder(folder);
    form.SelectRows({});
    form.ButtonLoadClick();
    // Load with nothing selected still accepts the dialog, leaving SelectedFiles empty.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.SelectedFiles.isEmpty());
}

TEST_F(CameraBrowserTest, DateColumnFollowsTheProgramsDateFormat)
{
    UsDateFormat format;
    SetFileTime(QDir(folder).filePath(QStringLiteral("a.cam")), knownFileTime);
    TCameraBrowserForm form;
    form.Folder = folder;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.RowCount(), 2);
    // The row order is not relied upon: the a.cam row is found by name and then checked.
    const int row = QFileInfo(form.RowFile(0)).fileName() == QStringLiteral("a.cam") ? 0 : 1;
    ASSERT_EQ(QFileInfo(form.RowFile(row)).fileName(), QStringLiteral("a.cam"));
    // Column 1 shows date and time in the US format, so 13:02:03 appears as 01:02:03 PM.
    EXPECT_EQ(form.ListView1->model()->index(row, 1).data().toString(), QStringLiteral("03/04/2021 01:02:03 PM"));
}

// "Library" with no library folder on the disk lists nothing, asks nothing and leaves the disk as it was.
TEST_F(CameraBrowserTest, LibraryButtonLeavesAMissingLibraryFolderAbsent)
{
    ModalAnswers answers;
    // The library folder comes from the settings and must be absent for this test to mean
    // anything.
    const QString library = ApplicationSettings.CameraLibrary;
    ASSERT_FALSE(QFileInfo::exists(library));
    TCameraBrowserForm form;
    form.Folder = folder;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.RowCount(), 2);
    // BitBtn4 switches to the library: the list empties, no folder is created and no message
    // appears.
    form.BitBtn4->click();
    EXPECT_FALSE(QFileInfo::exists(library));
    EXPECT_EQ(form.RowCount(), 0);
    EXPECT_EQ(form.StatusFiles->text(), QStringLiteral("0 Files"));
    EXPECT_TRUE(answers.messages.empty());
}

// A row shows the file's bare name; with "Scan sub-directories" every row shows the file's full path,
// the shown folder's files as well as the sub-folders'.
TEST_F(CameraBrowserTest, RowsNameTheirFolderWhenSubFoldersAreScanned)
{
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath(QStringLiteral("a.cam")), QDir(folder).filePath(QStringLiteral("sub/d.cam"))));
    TCameraBrowserForm form;
    form.Folder = folder;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Reads column 0 of every row and sorts the texts, so the comparison does not depend on row
    // order.
    auto captions = [&form] {
        QStringList texts;
        for (int r = 0; r < form.RowCount(); ++r)
            texts << form.ListView1->model()->index(r, 0).data().toString();
        texts.sort();
        return texts;
    };
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("a.cam"), QStringLiteral("b.ior")}));
    // Ticking the box rescans at once: every caption becomes the absolute path in native
    // separators, sub/d.cam included.
    form.CheckBox1->setChecked(true);
    const QDir base(folder);
    EXPECT_EQ(captions(), (QStringList{QDir::toNativeSeparators(base.absoluteFilePath(QStringLiteral("a.cam"))),
                                       QDir::toNativeSeparators(base.absoluteFilePath(QStringLiteral("b.ior"))),
                                       QDir::toNativeSeparators(base.absoluteFilePath(QStringLiteral("sub/d.cam")))}));
    // Unticking goes back to bare names and drops the sub-folder's file.
    form.CheckBox1->setChecked(false);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("a.cam"), QStringLiteral("b.ior")}));
}

// ---- Image browser -----------------------------------------------------------------------------------

namespace {
// The services of the main window as far as images go: the image windows' manager numbers them.
class ImageServices : public TevoServices {
public:
    // Constructing installs this object as the global services and destroying it removes them, so
    // it must outlive every form that calls them, and the manager must outlive it.
    explicit ImageServices(TImageWindowManager& manager) : manager_(manager) { InstallServices(this); }
    ~ImageServices() override { InstallServices(nullptr); }
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& file, int number) override
    {
        // The manager assigns the image number and creates the record it returns.
        return manager_.AddImageToProject(record, file, number);
    }
    void ShowImageWindow(TImageRecord* record) override
    {
        // Each record is noted before it is passed on, so a test can see which image got a window.
        shown << record;
        manager_.ShowImageWindow(record);
    }
    QList<TImageRecord*> shown;

private:
    TImageWindowManager& manager_;
};
}  // namespace

// The browser opens at the process's current folder: each test makes its folder the current one and
// the fixture puts the previous one back.
class ImageBrowserTest : public EditorTest {
protected:
    // The current folder goes back before EditorTest::TearDown, so nothing after the test keeps
    // the test's temporary folder as current.
    void TearDown() override
    {
        QDir::setCurrent(previousFolder_);
        EditorTest::TearDown();
    }

private:
    // Initialised when the fixture is constructed, before the test body changes the current
    // folder.
    QString previousFolder_ = QDir::currentPath();
};

TEST_F(ImageBrowserTest, ColorTextsByPixelFormat)
{
    // Only Grayscale8, Indexed8 and RGB32 have names; 16-bit grey and ARGB32 fall to the unknown
    // text.
    EXPECT_EQ(ImageColorText(QImage::Format_Grayscale8), QStringLiteral("Greyvalues 8 bit"));
    EXPECT_EQ(ImageColorText(QImage::Format_Indexed8), QStringLiteral("Color values 8 bit"));
    EXPECT_EQ(ImageColorText(QImage::Format_RGB32), QStringLiteral("RGB 24 bit"));
    EXPECT_EQ(ImageColorText(QImage::Format_Grayscale16), QStringLiteral("Unknown image format"));
    EXPECT_EQ(ImageColorText(QImage::Format_ARGB32), QStringLiteral("Unknown image format"));
}

namespace {
// A 4 x 2 BMP (BI_RGB) of the given bits per pixel, with a grey colour table where it needs one.
QByteArray BmpBytes(int bits)
{
    // Each BMP row is padded to a multiple of 4 bytes: 4 pixels of 24 bits are 96 bits, (96 + 31)
    // / 32 = 3 words, 12 bytes; at 4 bits, 16 bits round up to one word, 4 bytes.
    const int w = 4, h = 2, rowBytes = ((w * bits + 31) / 32) * 4;
    // Only depths up to 8 bits carry a table: 256 entries at 8 bits, 16 at 4, none at 16, 24 or
    // 32.
    const int colours = bits <= 8 ? 1 << bits : 0;
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per table
    // entry: 1078 at 8 bits, 54 at 24.
    const int offset = 14 + 40 + colours * 4;
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // File header: the two magic bytes, the total file size, a reserved zero and the pixel offset.
    s << quint8('B') << quint8('M') << quint32(offset + rowBytes * h) << quint32(0) << quint32(offset);
    // Info header: its own size 40, width, positive height (rows bottom-up), one plane, the depth,
    // compression 0 (BI_RGB), the pixel data size, two resolution fields, the colours used and 0
    // important colours.
    s << quint32(40) << qint32(w) << qint32(h) << quint16(1) << quint16(bits) << quint32(0)
      << quint32(rowBytes * h) << qint32(2835) << qint32(2835) << quint32(colours) << quint32(0);
    // Entry i is grey i × 255 / (colours − 1) in blue, green and red, then a zero byte; at 4 bits
    // entry 1 is 17. With no table the loop never runs, so the division is never reached.
    for (int i = 0; i < colours; ++i)
        s << quint8(i * 255 / (colours - 1)) << quint8(i * 255 / (colours - 1)) << quint8(i * 255 / (colours - 1))
          << quint8(0);
    // The pixel bytes are i × 7 cut to 8 bits; only the depth in the header matters to these
    // tests.
    for (int i = 0; i < rowBytes * h; ++i)
        s << quint8(i * 7);
    return b;
}
}  // namespace

// The colour text follows the depth the file holds: Qt reads 16- and 32-bit BMPs and 16-bit PPMs as
// 24-bit colour and 4-bit BMPs as 8-bit palettes; those show "Unknown image format".
TEST_F(ImageBrowserTest, ColorTextFollowsTheFilesOwnDepth)
{
    const QString folder = temp.file(QStringLiteral("depths"));
    QDir().mkpath(folder);
    // EXPECT rather than ASSERT, because the lambda returns the path and an ASSERT needs a void
    // function.
    auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // JPEG and PNG written from RGB32 complete the set with formats Qt itself writes.
    QImage colour(4, 2, QImage::Format_RGB32);
    colour.fill(QColor(200, 30, 10));
    ASSERT_TRUE(colour.save(QDir(folder).filePath(QStringLiteral("rgb.jpg"))));
    ASSERT_TRUE(colour.save(QDir(folder).filePath(QStringLiteral("rgb.png"))));
    const struct {
        QString file;
        const char* color;
    } cases[] = {
        {write("b24.bmp", BmpBytes(24)), "RGB 24 bit"},
        {write("b32.bmp", BmpBytes(32)), "Unknown image format"},
        {write("b16.bmp", BmpBytes(16)), "Unknown image format"},
        {write("b8.bmp", BmpBytes(8)), "Greyvalues 8 bit"},
        {write("b4.bmp", BmpBytes(4)), "Unknown image format"},
        {write("p8.ppm", QByteArray("P6\n# eight\n2 2\n255\n").append(QByteArray(12, '\x10'))), "RGB 24 bit"},
        {write("p16.ppm", QByteArray("P6\n# sixteen\n2 2\n65535\n").append(QByteArray(24, '\x10'))),
         "Unknown image format"},
        {QDir(folder).filePath(QStringLiteral("rgb.jpg")), "RGB 24 bit"},
        {QDir(folder).filePath(QStringLiteral("rgb.png")), "RGB 24 bit"},
    };
    // ImageFileColorText is asked about each file by path; on failure the path is printed next to
    // the mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(ImageFileColorText(c.file), QString::fromLatin1(c.color)) << c.file.toStdString();

    // Clicked in the browser, the 32-bit BMP says so too.
    TBrowserForm form;
    // The current folder is set after the form is built and before it is shown.
    ASSERT_TRUE(QDir::setCurrent(folder));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Waits, with a bound of 10000, until the thumbnail reading has finished, so every row and
    // file is known.
    EXPECT_WITHIN(10000, !form.Thumbnails()->Running());
    int row = -1;
    // The row is found by name; the loop keeps the last match.
    for (int r = 0; r < form.Thumbnails()->rowCount(); ++r)
        if (QFileInfo(form.Thumbnails()->File(r)).fileName() == QStringLiteral("b32.bmp"))
            row = r;
    ASSERT_GE(row, 0);
    form.SelectThumbnails({row});
    // The click handler fills the labels from the selected thumbnail's file.
    form.ThumbClick();
    EXPECT_EQ(form.LabelColor->text(), QStringLiteral("Unknown image format"));
}

// Qt reads every 8-bit BMP as palette: one whose table is grey is shown as grey values, as it loads.
TEST_F(ImageBrowserTest, EightBitBmpColorFollowsItsColourTable)
{
    const QString folder = temp.file(QStringLiteral("bmps"));
    QDir().mkpath(folder);
    QImage grey(30, 20, QImage::Format_Grayscale8);
    // Saved from Grayscale8, this 8-bit BMP carries a grey table.
    grey.fill(90);
    ASSERT_TRUE(grey.save(QDir(folder).filePath(QStringLiteral("a_grey.bmp"))));
    QImage palette(30, 20, QImage::Format_Indexed8);
    QList<QRgb> table(17, qRgb(0, 0, 0));  // more than 16 colours: written with 8 bits
    table[1] = qRgb(200, 30, 10);
    palette.setColorTable(table);
    // Every pixel uses index 1, the red entry, so this table is not grey.
    palette.fill(1);
    ASSERT_TRUE(palette.save(QDir(folder).filePath(QStringLiteral("b_palette.bmp"))));

    TBrowserForm form;
    ASSERT_TRUE(QDir::setCurrent(folder));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The a_ and b_ prefixes order the two files, and the file-name ASSERT below fails loudly if
    // the rows come otherwise.
    ASSERT_EQ(form.Thumbnails()->rowCount(), 2);
    EXPECT_WITHIN(10000, !form.Thumbnails()->Running());
    const struct {
        int row;
        const char* file;
        const char* color;
    } cases[] = {{0, "a_grey.bmp", "Greyvalues 8 bit"}, {1, "b_palette.bmp", "Color values 8 bit"}};
    for (const auto& c : cases) {
        form.SelectThumbnails({c.row});
        form.ThumbClick();
        ASSERT_EQ(QFileInfo(form.StatusFile->text()).fileName(), QString::fromLatin1(c.file));
        EXPECT_EQ(form.LabelColor->text(), QString::fromLatin1(c.color)) << c.file;
    }
}

TEST_F(ImageBrowserTest, SelectedThumbnailsBecomeConsecutiveImages)
{
    const QString folder = temp.file(QStringLiteral("pics"));
    QDir().mkpath(folder);
    for (int i = 0; i < 4; ++i) {
        // Widths 400 to 403 keep the four JPEGs apart; q16.png adds a 16-bit grey file of 50 × 40.
        QImage image(400 + i, 300, QImage::Format_RGB32);
        image.fill(QColor(60 * i, 100, 200));
        ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i))));
    }
    QImage grey(50, 40, QImage::Format_Grayscale16);
    grey.fill(0);
    ASSERT_TRUE(grey.save(QDir(folder).filePath(QStringLiteral("q16.png"))));
    ApplicationSettings.LoadWindows = 2;
    auto existing = std::make_unique<TImageRecord>();
    existing->ImageNumber = 1;
    // An image numbered 1 is already in the project, so the browser's images must be numbered from
    // 2.
    AddImageRecord(ProjectImages, std::move(existing), false);

    QMdiArea area;
    TImageWindowManager manager(&area, nullptr);
    // Installed before the form exists, so loading with a window goes through this object.
    ImageServices services(manager);
    TBrowserForm form;
    ASSERT_TRUE(QDir::setCurrent(folder));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TThumbnailModel* model = form.Thumbnails();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_WITHIN(10000, !model->Running());
    for (int r = 0; r < 5; ++r) {
        // Once reading stops every row has a thumbnail, scaled to at most 100 pixels on its longer
        // side.
        ASSERT_TRUE(model->HasThumbnail(r)) << r;
        const QPixmap icon = model->index(r).data(Qt::DecorationRole).value<QPixmap>();
        EXPECT_LE(std::max(icon.width(), icon.height()), 100);
    }
    EXPECT_EQ(form.StatusFiles->text(), QStringLiteral("5 Files"));
    // Row 4 is q16.png, the last in name order after p0 to p3.
    form.SelectThumbnails({4});
    form.ThumbClick();
    EXPECT_EQ(form.LabelColor->text(), QStringLiteral("Unknown image format"));
    EXPECT_EQ(form.LabelWidth->text(), QStringLiteral("50"));

    form.SelectThumbnails({0, 1, 2});
    // Load gives mrOK; loading without windows opens none, which is why shown stays empty.
    form.ButtonLoad->click();
    EXPECT_EQ(form.result(), int(mrOK));
    EXPECT_EQ(AddBrowserImages(form.SelectedFiles(), false), 3);
    ASSERT_EQ(ProjectImages.Count(), 4);
    // The three new images follow the existing one as 2, 3 and 4, and the last of them is p2.jpg.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(ProjectImages.Object(i)->ImageNumber, i + 1);
    EXPECT_EQ(QFileInfo(ProjectImages.Object(3)->ImageFile).fileName(), QStringLiteral("p2.jpg"));
    EXPECT_TRUE(services.shown.isEmpty());

    // Shown again, the form can load once more.
    form.show();
    form.SelectThumbnails({3});
    // "Load in window" gives mrAll; with the flag true exactly one window is shown, that image
    // becomes CurrentImage and it takes the next number, 5.
    form.ButtonLoadWindow->click();
    EXPECT_EQ(form.result(), int(mrAll));
    EXPECT_EQ(AddBrowserImages(form.SelectedFiles(), true), 1);
    ASSERT_EQ(services.shown.size(), 1);
    EXPECT_EQ(CurrentImage, services.shown.first());
    EXPECT_EQ(CurrentImage->ImageNumber, 5);
}

// The thumbnails follow the folder tree's current folder however it moves (keys move it without a click).
TEST_F(ImageBrowserTest, ThumbnailsFollowTheTreesFolder)
{
    const QString first = temp.file(QStringLiteral("first"));
    const QString second = temp.file(QStringLiteral("second"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(QDir(second).filePath(QStringLiteral("a.png"))));
    TBrowserForm form;
    ASSERT_TRUE(QDir::setCurrent(first));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first folder is empty, so no thumbnails show.
    EXPECT_EQ(form.Thumbnails()->rowCount(), 0);
    auto* folders = qobject_cast<QFileSystemModel*>(form.ShellTreeView1->model());
    ASSERT_TRUE(folders);
    // Setting the tree's current index, as keys would, without a click, must move the form's
    // folder and reload the thumbnails.
    form.ShellTreeView1->setCurrentIndex(folders->index(QDir(second).absolutePath()));
    EXPECT_EQ(form.Folder, QDir(second).absolutePath());
    EXPECT_EQ(form.Thumbnails()->Folder(), QDir(second).absolutePath());
    EXPECT_EQ(form.Thumbnails()->rowCount(), 1);
}

// Every showing goes to the process's current folder (the project's): also when the caller hands over
// the folder of the last browse, and after images were loaded from another folder.
TEST_F(ImageBrowserTest, ShowingOpensAtTheProcessCurrentFolder)
{
    const QString other = QDir(temp.file(QStringLiteral("elsewhere"))).absolutePath();
    QDir().mkpath(temp.file(QStringLiteral("project")));
    QDir().mkpath(other);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(QDir(other).filePath(QStringLiteral("a.png"))));
    ASSERT_TRUE(QDir::setCurrent(temp.file(QStringLiteral("project"))));
    const QString project = QDir::currentPath();
    TBrowserForm form;
    // The folder handed in before show is ignored: showing goes to the process's current folder.
    form.Folder = other;  // as the main window hands over the folder it kept
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Folder, project);
    EXPECT_EQ(form.Thumbnails()->Folder(), project);

    // SetFolder reads the other folder at once, so its single image is there.
    form.SetFolder(other);  // the user moves to another folder and loads from there
    ASSERT_EQ(form.Thumbnails()->rowCount(), 1);
    form.SelectThumbnails({0});
    form.ButtonLoad->click();
    EXPECT_EQ(form.SelectedFiles(), QStringList{QDir(other).filePath(QStringLiteral("a.png"))});
    // After loading, Folder holds the folder the files came from.
    EXPECT_EQ(form.Folder, other);  // what the caller keeps
    // A new show goes back to the project folder, for the form, the thumbnails and the tree's
    // current index alike.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Folder, project);
    EXPECT_EQ(form.Thumbnails()->Folder(), project);
    auto* folders = qobject_cast<QFileSystemModel*>(form.ShellTreeView1->model());
    ASSERT_TRUE(folders);
    EXPECT_EQ(QDir(folders->filePath(form.ShellTreeView1->currentIndex())).absolutePath(), project);
}

TEST_F(ImageBrowserTest, EscapeStopsReading)
{
    const QString folder = temp.file(QStringLiteral("many"));
    QDir().mkpath(folder);
    // 200 copies of a 1600 × 1200 JPEG give the reading enough work that Escape arrives while it
    // still runs.
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("0.jpg"))));
    for (int i = 1; i < 200; ++i)
        QFile::copy(QDir(folder).filePath(QStringLiteral("0.jpg")), QDir(folder).filePath(QStringLiteral("%1.jpg").arg(i)));
    TBrowserForm form;
    ASSERT_TRUE(QDir::setCurrent(folder));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Escape stops the thumbnail reading but leaves the form open.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.Thumbnails()->Running());
    EXPECT_TRUE(form.isVisible());
    // Nothing arrives after the stop; what was read stays.
    const int decoded = form.Thumbnails()->Decoded();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Five rounds of event processing after the stop must add no decoded thumbnails.
    EXPECT_EQ(form.Thumbnails()->Decoded(), decoded);
}
