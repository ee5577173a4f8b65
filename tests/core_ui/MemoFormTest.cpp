/*
 * Tests TMemoForm, a text viewer that loads a protocol file, shows it with its path as title and
 * its row count, sorts the lines, and saves them. ShowTextFile runs the form modally, so each test
 * answers through the modal hook. The hook sees the save dialog and message forms as well and
 * tells them apart with qobject_cast. SaveLines returns an error code (0 on success) and can give
 * a reason. TearDown clears the hook and resets the message forms.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DialogTestSupport.h"
#include "FakeServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "OutputFile.h"
#include "TestSupport.h"

namespace {
class MemoFormTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetModalHook({});
        ResetMessageForms();
    }
    TempFolder folder;
};
}  // namespace

TEST_F(MemoFormTest, LoadsSortsAndSavesProtocol)
{
    // A protocol as an older version wrote it: CR LF lines, Windows-1252 degree sign.
    const QByteArray protocol = "Space resection\r\n===============\r\nomega = 12.5\xB0\r\nAlpha\r\nbeta\r\n";
    // The file is written as raw bytes so that the form reads CR LF line ends and a byte that is
    // not UTF-8.
    ASSERT_TRUE(folder.write("resection.txt", protocol));
    const QString saved = folder.file("sorted.txt");

    TMemoForm form;
    QString title, count;
    QStringList loaded;
    ScopedModalHook hook([&](QDialog& dialog) {
        // The hook runs for both the memo and its save dialog; the file-dialog branch picks the
        // target and returns, so the rest runs only for the memo.
        if (auto* save = qobject_cast<QFileDialog*>(&dialog)) {
            save->selectFile(saved);
            // The call goes through QDialog because QFileDialog declares its accept override
            // protected; the virtual call still reaches that override.
            static_cast<QDialog*>(save)->accept();
            return;
        }
        title = form.windowTitle();
        count = form.Label1->text();
        loaded = form.Lines();
        form.BitBtn2->click();  // a - Z
        form.BitBtn4->click();  // save, answered above
        form.BitBtn1->click();  // close
    });
    form.ShowTextFile(folder.file("resection.txt"));

    // Two runs: the memo itself and the save dialog it opened.
    EXPECT_EQ(hook.runs, 2);
    EXPECT_EQ(title, folder.file("resection.txt"));
    // Five CR LF lines give "5 Rows"; the final line end does not add an empty row.
    EXPECT_EQ(count, QStringLiteral("5 Rows"));
    EXPECT_EQ(loaded, (QStringList{"Space resection", "===============", QStringLiteral("omega = 12.5°"), "Alpha",
                                   "beta"}));
    // The order is by character code: '=' before 'A', and 'S' before lowercase 'b' and 'o'. Lines
    // are saved with CR LF, and the degree sign comes back as the two bytes shown, not the single
    // byte that was read.
    EXPECT_EQ(folder.read("sorted.txt"),
              QByteArray("===============\r\nAlpha\r\nSpace resection\r\nbeta\r\nomega = 12.5\xC2\xB0\r\n"));
    // The shown file itself is left alone.
    EXPECT_EQ(folder.read("resection.txt"), protocol);
}

TEST_F(MemoFormTest, SaveWritesEveryCharacterAsShown)
{
    // A name quoted in a protocol may hold a no-break space (typed, or byte A0 of a Windows-1252 file)
    // or a line separator inside its line: the saved copy holds them as the file does, sorted or not.
    const QByteArray protocol = "Zeta\r\nCamera: Wide\xC2\xA0" "angle\r\nPoint 12\xE2\x80\xA8x\r\n";
    ASSERT_TRUE(folder.write("protocol.txt", protocol));
    TMemoForm form;
    QString count;
    // The targets are used in order: the first save writes the unsorted copy and the second writes
    // the sorted one.
    QStringList targets{folder.file("copy.txt"), folder.file("sorted.txt")};
    ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* save = qobject_cast<QFileDialog*>(&dialog)) {
            save->selectFile(targets.takeFirst());
            static_cast<QDialog*>(save)->accept();
            return;
        }
        count = form.Label1->text();
        form.BitBtn4->click();  // save as shown
        form.BitBtn2->click();  // a - Z
        form.BitBtn4->click();
        form.BitBtn1->click();
    });
    form.ShowTextFile(folder.file("protocol.txt"));
    // The line separator inside "Point 12" does not split the line, so the file counts 3 rows.
    EXPECT_EQ(count, QStringLiteral("3 Rows"));
    EXPECT_EQ(folder.read("copy.txt"), protocol);
    EXPECT_EQ(folder.read("sorted.txt"),
              QByteArray("Camera: Wide\xC2\xA0" "angle\r\nPoint 12\xE2\x80\xA8x\r\nZeta\r\n"));
}

TEST_F(MemoFormTest, SortsByCharacterCode)
{
    struct SortCase {
        QStringList lines, ascending, descending;
    };
    const std::vector<SortCase> cases = {
        {{"b", "B", "a"}, {"B", "a", "b"}, {"b", "a", "B"}},
        {{"ab", "a", "abc"}, {"a", "ab", "abc"}, {"abc", "ab", "a"}},
        {{"x", "a", "x", "b"}, {"a", "b", "x", "x"}, {"x", "x", "b", "a"}},
        {{"", "z", ""}, {"", "", "z"}, {"z", "", ""}},
        {{}, {}, {}},
    };
    TMemoForm form;
    for (const SortCase& c : cases) {
        // SortLines reorders the memo's lines in place, so the lines are set again before each
        // direction.
        form.SetLines(c.lines);
        form.SortLines(true);
        EXPECT_EQ(form.Lines(), c.ascending) << c.lines.join(',').toStdString();
        form.SetLines(c.lines);
        form.SortLines(false);
        EXPECT_EQ(form.Lines(), c.descending) << c.lines.join(',').toStdString();
    }
}

TEST_F(MemoFormTest, EmptyFileShowsNoRows)
{
    ASSERT_TRUE(folder.write("empty.txt", QByteArray()));
    TMemoForm form;
    // The text starts as "unset" so that an empty result shows the hook really read the memo.
    QString count, text = QStringLiteral("unset");
    ScopedModalHook hook([&](QDialog&) {
        count = form.Label1->text();
        text = form.Memo1->toPlainText();
    });
    form.ShowTextFile(folder.file("empty.txt"));
    EXPECT_EQ(count, QStringLiteral("0 Rows"));
    EXPECT_EQ(text, QString());
}

TEST_F(MemoFormTest, MissingFileOrFolderShowsNothing)
{
    TMemoForm form;
    // The hook only counts runs; a missing file and a folder both return without showing the form.
    ScopedModalHook hook([](QDialog&) {});
    form.ShowTextFile(folder.file("missing.txt"));
    form.ShowTextFile(folder.path());
    EXPECT_EQ(hook.runs, 0);
}

TEST_F(MemoFormTest, AMissingProtocolIsNamedInTheStatusBar)
{
    ASSERT_TRUE(folder.write("resection.txt", "Resection\r\n"));
    const struct {
        const char* File;
        bool Shown;
    } cases[] = {{"resection.txt", true}, {"relative.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // A fresh FakeServices for each case starts the status notes empty. A shown file records
        // one empty note, and a missing one records its name as it is returned by folder.file.
        FakeServices services;
        TMemoForm form;
        ScopedModalHook hook([](QDialog&) {});
        form.ShowTextFile(folder.file(c.File));
        EXPECT_EQ(hook.runs, c.Shown ? 1 : 0);
        // A protocol shown clears an earlier note.
        EXPECT_EQ(services.statusNotes, QStringList{c.Shown ? QString()
                                                            : QStringLiteral("No protocol yet: ") + QLatin1String(c.File)});
    }
}

TEST_F(MemoFormTest, SavesEditsAndReportsWriteFailure)
{
    TMemoForm form;
    form.SetLines({"first"});
    form.Memo1->moveCursor(QTextCursor::End);
    form.Memo1->insertPlainText(QStringLiteral("typed by the user"));
    ASSERT_TRUE(folder.write("out.txt", "old contents"));
    // 0 means success; the old contents are replaced, and every line, including the text typed by
    // the user, ends in CR LF.
    EXPECT_EQ(form.SaveLines(folder.file("out.txt")), 0);
    EXPECT_EQ(folder.read("out.txt"), QByteArray("first\r\ntyped by the user\r\n"));

    // A folder that does not exist: error 3 and nothing written.
    EXPECT_EQ(form.SaveLines(folder.file("no/such/folder/out.txt")), 3);
    EXPECT_FALSE(QFileInfo::exists(folder.file("no")));

    // Through the Save button the user is told: the chosen folder vanishes before the write.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("gone")));
    const QString target = folder.file("gone/out.txt");
    QStringList message;
    ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* save = qobject_cast<QFileDialog*>(&dialog)) {
            save->selectFile(target);
            static_cast<QDialog*>(save)->accept();
            // The chosen folder is removed after the dialog is accepted but before the Save
            // button's write, so the write fails with error 3.
            QDir(folder.file("gone")).removeRecursively();
        } else if (auto* box = qobject_cast<TMessageForm1*>(&dialog)) {
            message = box->MessageLines();
        }
    });
    form.BitBtn4->click();
    // The message has three lines: the error code, the target path, and a reason that names the
    // missing folder.
    ASSERT_EQ(message.size(), 3);
    EXPECT_EQ(message.mid(0, 2), (QStringList{"Error 3 writing file", target}));
    EXPECT_TRUE(message[2].contains(QStringLiteral("does not exist"))) << message[2].toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // A read-only file is refused with the reason, also for the superuser.
    ASSERT_TRUE(folder.write("protected.txt", "kept"));
    // Only read permissions are set, so the write is refused with code 5 and a reason that says
    // read-only.
    ASSERT_TRUE(QFile::setPermissions(folder.file("protected.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QString reason;
    EXPECT_EQ(form.SaveLines(folder.file("protected.txt"), &reason), 5);
    EXPECT_TRUE(reason.contains(QStringLiteral("read-only"))) << reason.toStdString();
    EXPECT_EQ(folder.read("protected.txt"), QByteArray("kept"));
}

TEST_F(MemoFormTest, AProtocolWhoseLastWriteFailedIsNotShownAsThisRunsProtocol)
{
    ASSERT_TRUE(folder.write("resection.txt", "earlier run\r\n"));
    const QString protocol = folder.file("resection.txt");
    ASSERT_TRUE(QFile::setPermissions(protocol, QFileDevice::ReadOwner));
    // The failed write of this run's text is recorded as code 5, while the file still holds the
    // earlier run's text.
    ASSERT_EQ(WriteOutputFile(protocol, QByteArray("this run\r\n")), 5);

    TMemoForm form;
    QStringList message;
    QStringList shown;
    ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<TMessageForm1*>(&dialog))
            message = box->MessageLines();
        else if (&dialog == &form)
            shown = form.Lines();
    });
    form.ShowTextFile(protocol);
    // shown stays empty: the earlier run's text is not shown as this run's; a message naming the
    // protocol is shown instead.
    EXPECT_EQ(shown, QStringList());
    ASSERT_GE(message.size(), 3) << message.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(message[0], QStringLiteral("The protocol of the last calculation was not written:"));
    EXPECT_TRUE(message[1].contains(QStringLiteral("is read-only"))) << message[1].toStdString();
    EXPECT_TRUE(message.join(QLatin1Char(' ')).contains(protocol));

    // Written again: shown as it is.
    ASSERT_TRUE(QFile::setPermissions(protocol, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // A successful write clears the failure, so the file is shown again with no message.
    ASSERT_EQ(WriteOutputFile(protocol, QByteArray("this run\r\n")), 0);
    message.clear();
    form.ShowTextFile(protocol);
    EXPECT_EQ(shown, QStringList{"this run"});
    EXPECT_EQ(message, QStringList());
}
