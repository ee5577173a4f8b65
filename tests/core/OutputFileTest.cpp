// The shared output file: the whole new file or the whole old one, the old file's permissions kept,
// no temporary left behind, and every refusal and failure told with its status and the file's name.

#include <gtest/gtest.h>

#include "OutputFile.h"
#include "SaveTransaction.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lists every entry, hidden dot-files included, so a leftover temporary with its leading dot shows
// up.
QStringList outputFileEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(OutputFile, ReplacesTheWholeFileKeepingItsPermissions)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("report.txt"));
    ASSERT_TRUE(folder.write(QStringLiteral("report.txt"), "old content"));
    // The old file's mode 0640 must carry over to the replacement.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    EXPECT_EQ(WriteOutputFile(target, QByteArray("new")), 0);
    EXPECT_EQ(folder.read(QStringLiteral("report.txt")), QByteArray("new"));
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u);
    // Only the target remains: the temporary the write went through was renamed into place.
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("report.txt")});

    // Appending starts from the old content.
    TOutputFile file;
    // With append set, the temporary starts with the old content. Commit returns 0 on success.
    ASSERT_EQ(file.Open(target, true), 0);
    file.Device()->write(" and more");
    EXPECT_EQ(file.Commit(), 0);
    EXPECT_EQ(folder.read(QStringLiteral("report.txt")), QByteArray("new and more"));
}

TEST(OutputFile, AFailureAtAnyStepKeepsTheOldFileAndSaysWhich)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("data.txt"));
    for (const char* failing : {"create", "write", "rename"}) {
        SCOPED_TRACE(failing);
        ASSERT_TRUE(folder.write(QStringLiteral("data.txt"), "old"));
        // The hook gets each step name and fails only the chosen one with tsWriteError, covering
        // failure at creating, writing or renaming the temporary.
        SetSaveFaultHook([&](const char* step, const QString&) {
            return QLatin1String(step) == QLatin1String(failing) ? int(tsWriteError) : 0;
        });
        QString message;
        EXPECT_EQ(WriteOutputFile(target, QByteArray("new"), &message), tsWriteError);
        // Cleared right after the call so the later writes in this test run without it.
        SetSaveFaultHook(nullptr);
        EXPECT_TRUE(message.contains(QStringLiteral("data.txt"))) << message.toStdString();
        EXPECT_EQ(folder.read(QStringLiteral("data.txt")), QByteArray("old"));
        EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("data.txt")});
    }
    // The writer's own failure commits nothing either.
    EXPECT_EQ(WriteOutputFile(target, [](QIODevice& device) { device.write("half"); return 101; }), 101);
    EXPECT_EQ(folder.read(QStringLiteral("data.txt")), QByteArray("old"));
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("data.txt")});
}

TEST(OutputFile, RefusalsGiveTheirStatusAndReason)
{
    TempFolder folder;
    TempFolder outside;
    // link.txt points at a missing file in another folder; the outside folder must stay empty, so
    // writing does not follow the link.
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("x")), folder.file(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // A named pipe, which must be refused by its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(QStringLiteral("pipe.txt"))).constData(), 0666), 0);
    // Read-only by the owner's bit: refused also for the superuser, whom the bits do not stop.
    for (const char* name : {"readonly.txt", "ownerreadonly.txt"})
        ASSERT_TRUE(folder.write(QLatin1String(name), "protected"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file(QStringLiteral("readonly.txt"))).constData(), 0444), 0);
    // 0464 gives the group write permission but not the owner.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file(QStringLiteral("ownerreadonly.txt"))).constData(), 0464), 0);
    struct Case {
        const char* name;
        int status;
        const char* reason;
    } const cases[] = {
        {"link.txt", 5, "symbolic link"},
        {"sub", 5, "folder"},
        {"pipe.txt", 5, "device or pipe"},
        {"readonly.txt", 5, "is read-only"},
        {"ownerreadonly.txt", 5, "is read-only"},
        {"missing/file.txt", 3, "does not exist"},
    };
    // Status 5 marks a target that cannot be written and 3 a folder that does not exist.
    // CheckOutputTarget must give the same status without writing, and the message must contain
    // the reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = folder.file(QLatin1String(c.name));
        QString message;
        EXPECT_EQ(WriteOutputFile(target, QByteArray("x"), &message), c.status);
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        EXPECT_EQ(CheckOutputTarget(target), c.status);
        // Appending in place (the log) and through a temporary are refused alike.
        TOutputFile append;
        // Append mode refuses the same targets, with 5 for every case except the missing folder.
        EXPECT_EQ(append.Open(target, true), c.status == 3 ? 3 : 5);
        if (QLatin1String(c.reason) == QLatin1String("is read-only"))
            EXPECT_EQ(AppendToOutputFile(target, QByteArray("x")), 5);
    }
    for (const char* name : {"readonly.txt", "ownerreadonly.txt"})
        EXPECT_EQ(folder.read(QLatin1String(name)), QByteArray("protected"));
    EXPECT_EQ(outputFileEntries(outside.path()), QStringList());
    // Five entries: the link, sub, the pipe and the two read-only files.
    EXPECT_EQ(outputFileEntries(folder.path()).size(), 5);  // no temporary left
}

TEST(OutputFile, EachWriteHasItsOwnTemporary)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("report.txt"));
    TOutputFile first;
    TOutputFile second;
    // Both writers open the same target at once, each with its own temporary.
    ASSERT_EQ(first.Open(target), 0);
    ASSERT_EQ(second.Open(target), 0);
    const QStringList temporaries = outputFileEntries(folder.path());
    ASSERT_EQ(temporaries.size(), 2);
    EXPECT_NE(temporaries[0], temporaries[1]);
    for (const QString& name : temporaries) {
        // Each temporary sits beside the target as a dot-file: ".~", the target's name, a dot, a
        // random part that keeps the two names apart, and a fixed suffix.
        EXPECT_TRUE(name.startsWith(QStringLiteral(".~report.txt."))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".tevo-out"))) << name.toStdString();
    }
    // Cancel removes only this writer's temporary.
    first.Cancel();
    EXPECT_EQ(outputFileEntries(folder.path()).size(), 1);  // only its own went
    second.Device()->write("kept");
    EXPECT_EQ(second.Commit(), 0);
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("report.txt")});
}

TEST(OutputFile, TwoWritersOfOneFileEachRenameTheirWholeFileAndTellTheTruth)
{
    // Interleaved as two programs would: both open, both write, one commits, then the other.
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("shared.txt"));
    ASSERT_TRUE(folder.write(QStringLiteral("shared.txt"), "old"));
    TOutputFile a;
    TOutputFile b;
    ASSERT_EQ(a.Open(target), 0);
    ASSERT_EQ(b.Open(target), 0);
    a.Device()->write("written by a");
    b.Device()->write("written by b, ");
    // a commits first and its whole content lands.
    EXPECT_EQ(a.Commit(), 0);
    EXPECT_EQ(folder.read(QStringLiteral("shared.txt")), QByteArray("written by a"));
    b.Device()->write("whole");
    // b still holds its own temporary, so its commit also succeeds and replaces a's file with b's
    // whole content.
    EXPECT_EQ(b.Commit(), 0) << b.Message().toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("shared.txt")), QByteArray("written by b, whole"));
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("shared.txt")});
}

TEST(OutputFile, TwoProcessesWritingOneFileNeverLeaveHalfAFile)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("race.txt"));
    // Two different 256 KiB payloads, so a mix of them or a cut-off copy equals neither. The file
    // starts out holding the first.
    const QByteArray payloads[] = {QByteArray(256 * 1024, 'a'), QByteArray(256 * 1024, 'b')};
    ASSERT_TRUE(folder.write(QStringLiteral("race.txt"), payloads[0]));
    constexpr int writes = 60;
    pid_t children[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            // The child's exit code: how many of its writes failed or left something else behind.
            int failed = 0;
            for (int i = 0; i < writes; ++i) {
                TOutputFile file;
                // A failed open is counted and skipped. The exit code is capped at 100 to fit an
                // exit status, and the parent expects 0.
                if (file.Open(target) != 0) {
                    ++failed;
                    continue;
                }
                // Written in pieces, so the other process runs in between.
                const QByteArray& payload = payloads[k];
                for (qsizetype at = 0; at < payload.size(); at += 4096)
                    file.Device()->write(payload.constData() + at, 4096);
                failed += file.Commit() != 0;
            }
            ::_exit(std::min(failed, 100));
        }
    }
    // Whatever the file holds at any moment is one writer's whole content.
    int torn = 0;
    int finished = 0;
    int codes[2] = {-1, -1};
    // The parent keeps reading the target until both children have exited. Every successful read
    // must equal one whole payload; a failed open is simply skipped.
    while (finished < 2) {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray now = file.readAll();
            torn += now != payloads[0] && now != payloads[1];
        }
        for (int k = 0; k < 2; ++k) {
            int status = 0;
            if (codes[k] < 0 && ::waitpid(children[k], &status, WNOHANG) == children[k]) {
                // A child that did not exit normally is recorded as 200, which fails the checks
                // below.
                codes[k] = WIFEXITED(status) ? WEXITSTATUS(status) : 200;
                ++finished;
            }
        }
    }
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("race.txt")});
}

TEST(OutputFile, ASweepTakesOnlyTheTemporariesOfWritersThatDied)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("data.txt"));
    const QString other = folder.file(QStringLiteral("other.txt"));
    // A live writer in another process: opens, says so, and commits when told (or when this
    // process goes without telling).
    int ready[2];
    int go[2];
    // ready tells the parent the live writer has its temporary open; go tells the writer to
    // commit.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        TOutputFile file;
        // The child's exit status is 0 only if both its open and its commit succeed.
        const int opened = file.Open(other);
        if (opened == 0)
            file.Device()->write("mine");
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        ::_exit(opened == 0 && file.Commit() == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    // Lets the live writer finish whatever happens here; its exit status.
    struct LiveWriter {
        pid_t pid;
        int go;
        // Writes one byte to go, closes it and waits for the child. It returns the child's exit
        // code, or −1 if the child did not exit normally. pid is set to −1, so a second call, such
        // as the destructor's, returns −1 without waiting again.
        int finish()
        {
            if (pid <= 0)
                return -1;
            const char c = 'g';
            (void)!::write(go, &c, 1);
            ::close(go);
            int status = -1;
            const pid_t ended = ::waitpid(pid, &status, 0);
            pid = -1;
            return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Runs finish even when an ASSERT returns early, so the child is not left blocked on its
        // read.
        ~LiveWriter() { finish(); }
    } liveWriter{live, go[1]};
    char c = 0;
    // Waits until the live writer has opened its temporary, so that temporary exists when the
    // sweep runs.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Killed after writing, before the rename: its temporary stays behind. Its own first write
    // into the folder passes the live writer's temporary over.
    EXPECT_EQ(ExitCodeWhenKilledAtSaveStep(1, [&] { WriteOutputFile(target, QByteArray("lost")); }), 9);
    const QStringList withDead = outputFileEntries(folder.path());
    // Two entries: the dead write's temporary for data.txt and the live writer's temporary for
    // other.txt, which is not committed yet.
    ASSERT_EQ(withDead.size(), 2) << withDead.join(QLatin1Char(' ')).toStdString();
    QString dead;
    for (const QString& name : withDead)
        if (name.startsWith(QStringLiteral(".~data.txt.")))
            dead = name;
    ASSERT_FALSE(dead.isEmpty());

    // The user's files that look like temporaries: none is the program's to take.
    struct Kept {
        const char* name;
        mode_t mode;
        bool otherUser;
    };
    // Each name looks like a temporary but fails one of the sweep's conditions, so every one must
    // survive.
    const Kept kept[] = {
        {".~x.tevo-out", 0644, false},           // no random part
        {".~x.Q1w2e3r4.tevo-out", 0644, false},  // not a random part of ours
        {".~x.abcd1234.tevo-out", 0444, false},  // read-only
        {".~y.abcd1234.tevo-out", 0644, true},   // another user's
        {"sub/.~x.abcd1234.tevo-out", 0644, false},
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(folder.write(QLatin1String(k.name), "the user's"));
        const QByteArray path = QFile::encodeName(folder.file(QLatin1String(k.name)));
        ASSERT_EQ(::chmod(path.constData(), k.mode), 0);
        // When the file cannot be given to another user, it is removed, so that case is skipped
        // rather than tested as this user's own file.
        if (k.otherUser && (::geteuid() != 0 || ::chown(path.constData(), 65534, 65534) != 0))
            QFile::remove(folder.file(QLatin1String(k.name)));  // only the superuser can give a file away
    }
    // A symbolic link named like a temporary, pointing at a missing file, must also be left alone.
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("a.txt")), folder.file(QStringLiteral(".~z.abcd1234.tevo-out"))));
    const QStringList before = outputFileEntries(folder.path());

    // This write runs the sweep: the dead write's temporary goes, everything else listed in before
    // stays, and data.txt appears.
    EXPECT_EQ(WriteOutputFile(target, QByteArray("new")), 0);
    QStringList expected = before;
    expected.removeOne(dead);
    expected << QStringLiteral("data.txt");
    expected.sort();
    QStringList after = outputFileEntries(folder.path());
    after.sort();
    EXPECT_EQ(after, expected);
    // Temporaries in a subfolder are not swept.
    EXPECT_EQ(outputFileEntries(folder.file(QStringLiteral("sub"))), QStringList{QStringLiteral(".~x.abcd1234.tevo-out")});

    // The live writer's temporary survived the sweep, so its commit succeeds and other.txt holds
    // its data.
    EXPECT_EQ(liveWriter.finish(), 0);
    EXPECT_EQ(folder.read(QStringLiteral("other.txt")), QByteArray("mine"));
    EXPECT_EQ(folder.read(QStringLiteral("data.txt")), QByteArray("new"));
}

TEST(OutputFile, TheLastFailedWriteOfATargetIsKeptUntilOneSucceeds)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("protocol.txt"));
    ASSERT_TRUE(folder.write(QStringLiteral("protocol.txt"), "earlier run"));
    // No failure has been recorded for this target yet.
    EXPECT_EQ(LastOutputFailure(target), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    // The read-only file is refused with 5, and the reason is recorded for this target.
    EXPECT_EQ(WriteOutputFile(target, QByteArray("this run")), 5);
    EXPECT_TRUE(LastOutputFailure(target).contains(QStringLiteral("read-only"))) << LastOutputFailure(target).toStdString();
    // Also a failure late in the write.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    SetSaveFaultHook([](const char* step, const QString&) { return QLatin1String(step) == QLatin1String("write") ? 101 : 0; });
    EXPECT_EQ(WriteOutputFile(target, QByteArray("this run")), 101);
    SetSaveFaultHook(nullptr);
    // The failure is also found through a path containing "/./", so the lookup matches the same
    // file under a differently written path.
    EXPECT_TRUE(LastOutputFailure(folder.path() + QStringLiteral("/./protocol.txt")).contains(QStringLiteral("protocol.txt")));
    EXPECT_EQ(WriteOutputFile(target, QByteArray("next run")), 0);
    // A successful write clears the recorded failure.
    EXPECT_EQ(LastOutputFailure(target), QString());
}
