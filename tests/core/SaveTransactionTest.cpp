// The save transaction on its own: text writers write into it, appends build on what the save
// already wrote, and the journal of an interrupted save is rolled forward only within its folder.

#include "SaveTransaction.h"

#include "OutputFile.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The committed journal and a temporary of a save whose random part is "abcd1234".
QString journalPath(const TempFolder& folder, const QString& name)
{
    return folder.file(SaveTemporaryPrefix(name) + QStringLiteral("abcd1234.journal"));
}

QString temporaryPath(const QString& target, const QString& name)
{
    return QFileInfo(target).path() + QLatin1Char('/') + SaveTemporaryPrefix(name) + QStringLiteral("abcd1234.f.") +
           QFileInfo(target).fileName();
}

QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

int writeText(const QString& file, int mode, const QString& line)
{
    TTextFile text;
    if (const int st = text.Open(file, mode))
        return st;
    text.WriteLine(line);
    return text.Commit();
}

}  // namespace

TEST(SaveTransactionTest, FilesAppearOnlyAtTheCommitAndAppendsBuildOnTheSave)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("a.txt"), "old a\r\n"));
    {
        TSaveTransaction save(folder.path(), QStringLiteral("p"));
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("new a")), 0);
        // Not on the disk yet, but an append finds what the save wrote.
        EXPECT_EQ(writeText(folder.file(QStringLiteral("b.txt")), tmRewrite, QStringLiteral("b 1")), 0);
        EXPECT_TRUE(WrittenFileExists(folder.file(QStringLiteral("b.txt"))));
        EXPECT_EQ(writeText(folder.file(QStringLiteral("b.txt")), tmAppend, QStringLiteral("b 2")), 0);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("c.txt")), tmAppend, QStringLiteral("c")), tsFileNotFound);
        EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("old a\r\n"));
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("b.txt"))));
        EXPECT_EQ(save.Commit(), 0);
    }
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("new a\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("b.txt")), QByteArray("b 1\r\nb 2\r\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Abandoned: nothing changes, no temporary stays, and the log is no part of the save.
    LogFileName = folder.file(QStringLiteral("log.txt"));
    {
        TSaveTransaction save(folder.path(), QStringLiteral("p"));
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("lost")), 0);
        StartLogFile(QStringLiteral("logged"), true);
    }
    LogFileName.clear();
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("new a\r\n"));
    EXPECT_TRUE(folder.read(QStringLiteral("log.txt")).contains("logged"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(SaveTransactionTest, JournalIsRolledForwardOnlyInsideItsFolder)
{
    TempFolder outside;
    ASSERT_TRUE(outside.write(QStringLiteral("victim.txt"), "keep\n"));
    struct Case {
        const char* entry;
        bool valid;
    };
    const Case cases[] = {
        {"target.txt", true},
        {"sub/target.txt", true},
        {"../target.txt", false},
        {"sub/../../target.txt", false},
        {"a/b/target.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TempFolder folder;
        QDir(folder.path()).mkdir(QStringLiteral("sub"));
        const QString entry = QLatin1String(c.entry);
        const QString target = folder.file(entry);
        const QString temporary = temporaryPath(target, QStringLiteral("p"));
        QDir().mkpath(QFileInfo(temporary).path());
        QFile file(temporary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new\n");
        file.close();
        ASSERT_TRUE(folder.write(QFileInfo(journalPath(folder, QStringLiteral("p"))).fileName(),
                                 "Tevo save journal 2\n" + entry.toUtf8() + "\nend\n"));
        EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("p")), 0);
        EXPECT_FALSE(QFile::exists(journalPath(folder, QStringLiteral("p"))));
        if (c.valid) {
            EXPECT_EQ(folder.read(entry), QByteArray("new\n"));
            EXPECT_FALSE(QFile::exists(temporary));
        }
        EXPECT_EQ(outside.read(QStringLiteral("victim.txt")), QByteArray("keep\n"));
        EXPECT_FALSE(QFile::exists(QFileInfo(folder.path()).path() + QStringLiteral("/target.txt")));
        QFile::remove(temporary);
    }

    // A journal cut short is no commit: its temporaries go, the targets stay.
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("target.txt"), "old\n"));
    ASSERT_TRUE(folder.write(QFileInfo(temporaryPath(folder.file(QStringLiteral("target.txt")), QStringLiteral("p"))).fileName(), "new\n"));
    ASSERT_TRUE(folder.write(QFileInfo(journalPath(folder, QStringLiteral("p"))).fileName(), "Tevo save journal 2\ntarget.txt\n"));
    EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("p")), 0);
    EXPECT_EQ(folder.read(QStringLiteral("target.txt")), QByteArray("old\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.txt")});
}

TEST(SaveTransactionTest, RecoveryRemovesOnlyWhatASaveThatDiedNamed)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("other")));
    ASSERT_TRUE(folder.write(QStringLiteral("a.txt"), "old a"));
    // A live save, holding its journal.
    TSaveTransaction live(folder.path(), QStringLiteral("p"));
    {
        const TSaveScope scope(&live);
        ASSERT_EQ(writeText(folder.file(QStringLiteral("c.txt")), tmRewrite, QStringLiteral("live c")), 0);
    }
    // A save that died while it wrote its second file, into the folder and a sub-folder.
    const QStringList clean = entriesBelow(folder.path());
    EXPECT_EQ(ExitCodeWhenKilledAtSaveStep(3, [&] {
                  TSaveTransaction save(folder.path(), QStringLiteral("p"));
                  const TSaveScope scope(&save);
                  writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("lost a"));
                  writeText(folder.file(QStringLiteral("sub/b.txt")), tmRewrite, QStringLiteral("lost b"));
              }),
              9);
    QStringList dead = entriesBelow(folder.path());
    for (const QString& entry : clean)
        dead.removeOne(entry);
    ASSERT_EQ(dead.size(), 3) << dead.join(QLatin1Char(' ')).toStdString();  // journal and two temporaries


    // Files that look like a save's but are not one that died: all stay.
    struct Kept {
        const char* name;
        mode_t mode;
        bool otherUser;
    };
    const Kept kept[] = {
        {".~p.tevo-save.f.a.txt", 0644, false},                 // no random part
        {".~p.tevo-save.abcd1234.f.a.txt", 0644, false},        // no journal names it
        {"other/.~p.tevo-save.zzzz9999.f.x.txt", 0644, false},  // a folder no save wrote
        {".~p.tevo-save.rdonly99.pending", 0444, false},        // read-only
        {".~p.tevo-save.notmine9.pending", 0644, true},         // another user's
        {".~p.tevo-save.notajrnl.pending", 0644, false},        // not a journal of ours
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        const QByteArray content = QByteArray(k.name).endsWith(".pending") && !QByteArray(k.name).contains("notajrnl")
                                       ? QByteArray("Tevo save journal 2\na.txt\n")
                                       : QByteArray("the user's");
        ASSERT_TRUE(folder.write(QLatin1String(k.name), content));
        const QByteArray path = QFile::encodeName(folder.file(QLatin1String(k.name)));
        ASSERT_EQ(::chmod(path.constData(), k.mode), 0);
        if (k.otherUser && (::geteuid() != 0 || ::chown(path.constData(), 65534, 65534) != 0))
            QFile::remove(folder.file(QLatin1String(k.name)));  // only the superuser can give a file away
    }
    // A save killed as it made its journal: the journal is empty.
    ASSERT_TRUE(folder.write(QStringLiteral(".~p.tevo-save.empty123.pending"), QByteArray()));
    dead << QStringLiteral(".~p.tevo-save.empty123.pending");
    const QStringList before = entriesBelow(folder.path());

    EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("p")), 0);
    QStringList expected = before;
    for (const QString& entry : dead)
        expected.removeOne(entry);
    EXPECT_EQ(entriesBelow(folder.path()), expected);
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("old a"));

    // The live save commits its own file as if nothing had happened.
    EXPECT_EQ(live.Commit(), 0) << live.Message().toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("c.txt")), QByteArray("live c\r\n"));
}

TEST(SaveTransactionTest, AProjectOpenInAnotherCopyIsToldAndItsMarkGoesWithTheLastHolder)
{
    TempFolder folder;
    const QString project = folder.file(QStringLiteral("p.tvj"));
    ASSERT_TRUE(folder.write(QStringLiteral("p.tvj"), "project"));
    {
        TProjectInUse alone;
        EXPECT_FALSE(alone.Hold(project));
        EXPECT_EQ(alone.Held(), project);
    }
    EXPECT_EQ(entriesBelow(folder.path()), QStringList{QStringLiteral("p.tvj")});

    PausingChild other([&](const auto& pause) {
        TProjectInUse copy;
        copy.Hold(project);
        pause();
        return 0;
    });
    ASSERT_TRUE(other.Paused());
    TProjectInUse mine;
    EXPECT_TRUE(mine.Hold(project));
    // The other copy ends: the mark stays while this one holds it, and goes with it.
    EXPECT_EQ(other.Finish(), 0);
    EXPECT_FALSE(mine.Hold(project));
    EXPECT_EQ(entriesBelow(folder.path()).size(), 2);
    mine.Release();
    EXPECT_EQ(entriesBelow(folder.path()), QStringList{QStringLiteral("p.tvj")});
}

TEST(SaveTransactionTest, ACommittedSaveIsFinishedOnlyOverTheFilesItWasCommittedOver)
{
    // What happens between a save's death and the next recovery, with the journal out of sight (a
    // copy that could not take it, an older program).
    using Change = std::function<void(const TempFolder&)>;
    const Change nothing = [](const TempFolder&) {};
    const Change newerSave = [](const TempFolder& folder) {
        TSaveTransaction save(folder.path(), QStringLiteral("p"));
        {
            const TSaveScope scope(&save);
            writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("newer a"));
            writeText(folder.file(QStringLiteral("b.txt")), tmRewrite, QStringLiteral("newer b"));
        }
        save.Commit();
    };
    const Change userWritesB = [](const TempFolder& folder) {
        QFile::remove(folder.file(QStringLiteral("b.txt")));
        folder.write(QStringLiteral("b.txt"), "user's b\r\n");
    };
    const Change userRemovesA = [](const TempFolder& folder) { QFile::remove(folder.file(QStringLiteral("a.txt"))); };
    // The file system comes back under another device number with its files numbered anew (a
    // remount, a stick in another port): the journal's numbers are no longer the folder's. There a
    // file system may keep its times to two seconds only.
    const auto remount = [](const TempFolder& folder, bool coarseTimes) {
        const QString text = QString::fromUtf8(folder.read(QStringLiteral("hidden journal")));
        QString renumbered;
        const QRegularExpression identity(QStringLiteral("(\\d+):(\\d+):(\\d+):(\\d+)\\.(\\d+)"));
        qsizetype at = 0;
        for (const QRegularExpressionMatch& m : identity.globalMatch(text)) {
            const qint64 nanoseconds = m.captured(5).toLongLong();
            renumbered += text.mid(at, m.capturedStart() - at) +
                          QStringLiteral("%1:%2:%3:%4.%5")
                              .arg(m.captured(1).toULongLong() + 1)
                              .arg(m.captured(2).toULongLong() + 7)
                              .arg(m.captured(3), m.captured(4))
                              .arg(coarseTimes ? (nanoseconds + 1) % 1000000000 : nanoseconds);
            at = m.capturedEnd();
        }
        renumbered += text.mid(at);
        ASSERT_NE(renumbered, text);
        ASSERT_TRUE(folder.write(QStringLiteral("hidden journal"), renumbered.toUtf8()));
    };
    const Change remounted = [&](const TempFolder& folder) { remount(folder, false); };
    const Change movedWithCoarseTimes = [&](const TempFolder& folder) { remount(folder, true); };
    const Change newerSaveRemounted = [&](const TempFolder& folder) {
        newerSave(folder);
        remount(folder, false);
    };
    struct Case {
        const char* what;
        int renamesDone;  // files of the dead save already in place
        Change meanwhile;
        const char* a;
        const char* b;
    };
    const Case cases[] = {
        {"nothing changed", 0, nothing, "saved a\r\n", "saved b\r\n"},
        {"nothing changed, one file in place", 1, nothing, "saved a\r\n", "saved b\r\n"},
        {"a newer save", 0, newerSave, "newer a\r\n", "newer b\r\n"},
        {"a newer save after one file was in place", 1, newerSave, "newer a\r\n", "newer b\r\n"},
        {"a file written anew", 0, userWritesB, "old a\r\n", "user's b\r\n"},
        {"a file written anew after the other was in place", 1, userWritesB, "saved a\r\n", "user's b\r\n"},
        {"a file removed", 0, userRemovesA, nullptr, "old b\r\n"},
        {"the folder remounted", 0, remounted, "saved a\r\n", "saved b\r\n"},
        {"the folder remounted after one file was in place", 1, remounted, "saved a\r\n", "saved b\r\n"},
        {"a newer save, then the folder remounted", 0, newerSaveRemounted, "newer a\r\n", "newer b\r\n"},
        {"the folder in another port, its times kept to seconds", 1, movedWithCoarseTimes, "saved a\r\n",
         "saved b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ASSERT_TRUE(folder.write(QStringLiteral("a.txt"), "old a\r\n"));
        ASSERT_TRUE(folder.write(QStringLiteral("b.txt"), "old b\r\n"));
        ASSERT_EQ(ExitCodeAsUser(::geteuid(), [&] {
                      int renames = 0;
                      SetSaveFaultHook([&](const char* step, const QString&) {
                          if (QLatin1String(step) == QLatin1String("rename") && renames++ == c.renamesDone)
                              _exit(9);
                          return 0;
                      });
                      TSaveTransaction save(folder.path(), QStringLiteral("p"));
                      {
                          const TSaveScope scope(&save);
                          writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("saved a"));
                          writeText(folder.file(QStringLiteral("b.txt")), tmRewrite, QStringLiteral("saved b"));
                      }
                      save.Commit();
                      return 0;
                  }),
                  9);
        const QStringList journals = QDir(folder.path()).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(journals.size(), 1);
        const QString journal = folder.file(journals.front());
        const QString hidden = folder.file(QStringLiteral("hidden journal"));
        ASSERT_TRUE(QFile::rename(journal, hidden));
        c.meanwhile(folder);
        ASSERT_TRUE(QFile::rename(hidden, journal));

        EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("p")), 0);
        if (c.a)
            EXPECT_EQ(folder.read(QStringLiteral("a.txt")).toStdString(), c.a);
        else
            EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("a.txt"))));
        EXPECT_EQ(folder.read(QStringLiteral("b.txt")).toStdString(), c.b);
        QStringList left = entriesBelow(folder.path());
        left.removeAll(QStringLiteral("a.txt"));
        left.removeAll(QStringLiteral("b.txt"));
        EXPECT_EQ(left, QStringList());
    }
}

// A file the save must keep is kept byte for byte under the first free ".unread" name before it is
// written over; a file that takes that name before the kept one is put in place stays, and the kept
// one takes the next free name; a save of its own files only refuses any other name.
TEST(SaveTransactionTest, AKeptFileGoesUnderAFreeNameCheckedAtTheCommit)
{
    TempFolder folder;
    const QByteArray damaged("damaged\0bytes\r\n", 15);
    ASSERT_TRUE(folder.write(QStringLiteral("a.pho"), damaged));
    ASSERT_TRUE(folder.write(QStringLiteral("a.pho.unread"), "the user's\r\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("b.pho"), "sound\r\n"));
    const QString a = folder.file(QStringLiteral("a.pho"));
    const auto keepA = [&](const QString& file) { return file == a; };
    {
        TSaveTransaction save(folder.path(), QStringLiteral("a"));
        save.KeepBeforeReplacing(keepA);
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(a, tmRewrite, QStringLiteral("new a")), 0);
        EXPECT_EQ(writeText(a, tmAppend, QStringLiteral("more a")), 0);  // kept once
        EXPECT_EQ(writeText(folder.file(QStringLiteral("b.pho")), tmRewrite, QStringLiteral("new b")), 0);
        ASSERT_EQ(save.Kept().size(), 1u);
        EXPECT_EQ(save.Kept()[0].File, a);
        EXPECT_EQ(save.Kept()[0].KeptAs, folder.file(QStringLiteral("a.pho.2.unread")));
        EXPECT_FALSE(QFile::exists(save.Kept()[0].KeptAs));  // only at the commit
        EXPECT_EQ(save.Commit(), 0);
        EXPECT_TRUE(save.Committed());
    }
    EXPECT_EQ(folder.read(QStringLiteral("a.pho.2.unread")), damaged);
    EXPECT_EQ(folder.read(QStringLiteral("a.pho.unread")), QByteArray("the user's\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("a.pho")), QByteArray("new a\r\nmore a\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("b.pho")), QByteArray("new b\r\n"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("b.pho.unread"))));

    // The chosen name taken by another program before the commit, or while the save puts its files in
    // place: the save goes on, the newcomer stays, and the kept file takes the next free name.
    for (const bool atRename : {false, true}) {
        SCOPED_TRACE(atRename ? "taken while the files are put in place" : "taken before the commit");
        ASSERT_TRUE(folder.write(QStringLiteral("a.pho"), damaged));
        const QStringList before = entriesBelow(folder.path());
        const QString chosen = folder.file(atRename ? QStringLiteral("a.pho.5.unread") : QStringLiteral("a.pho.3.unread"));
        const QString next = folder.file(atRename ? QStringLiteral("a.pho.6.unread") : QStringLiteral("a.pho.4.unread"));
        {
            TSaveTransaction save(folder.path(), QStringLiteral("a"));
            save.KeepBeforeReplacing(keepA);
            const TSaveScope scope(&save);
            EXPECT_EQ(writeText(a, tmRewrite, QStringLiteral("newer a")), 0);
            ASSERT_EQ(save.Kept().size(), 1u);
            EXPECT_EQ(save.Kept()[0].KeptAs, chosen);
            if (atRename)
                SetSaveFaultHook([&](const char* step, const QString& file) {
                    if (QLatin1String(step) == QLatin1String("rename") && file == chosen)
                        folder.write(QFileInfo(chosen).fileName(), "came meanwhile\r\n");
                    return 0;
                });
            else
                ASSERT_TRUE(folder.write(QFileInfo(chosen).fileName(), "came meanwhile\r\n"));
            EXPECT_EQ(save.Commit(), 0) << save.Message().toStdString();
            SetSaveFaultHook(nullptr);
            EXPECT_TRUE(save.Committed());
            ASSERT_EQ(save.Kept().size(), 1u);
            EXPECT_EQ(save.Kept()[0].KeptAs, next);
        }
        EXPECT_EQ(folder.read(QStringLiteral("a.pho")), QByteArray("newer a\r\n"));
        EXPECT_EQ(folder.read(QFileInfo(chosen).fileName()), QByteArray("came meanwhile\r\n"));
        EXPECT_EQ(folder.read(QFileInfo(next).fileName()), damaged);
        QStringList expected = before;
        expected << QFileInfo(chosen).fileName() << QFileInfo(next).fileName();
        expected.sort();
        EXPECT_EQ(entriesBelow(folder.path()), expected);
    }

    // Own files only: another name fails the save.
    ASSERT_TRUE(folder.write(QStringLiteral("a.pho"), damaged));
    {
        TSaveTransaction save(folder.path(), QStringLiteral("$Backup_a"));
        save.WriteOnlyNamesStartingWith(QStringLiteral("$Backup_"));
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("$Backup_a.pho")), tmRewrite, QStringLiteral("x")), 0);
        EXPECT_NE(writeText(a, tmRewrite, QStringLiteral("x")), 0);
        EXPECT_NE(save.Commit(), 0);
    }
    EXPECT_EQ(folder.read(QStringLiteral("a.pho")), damaged);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("$Backup_a.pho"))));
}

// A save that died after its commit, a file of another program under the kept file's name before the
// next open: the recovery puts the save's files in place, the newcomer stays, the kept file takes the
// next free name, and what was kept where is told once.
TEST(SaveTransactionTest, ARecoveryKeepsUnderTheNextFreeNameAndTellsIt)
{
    TempFolder folder;
    const QByteArray damaged("damaged\0bytes\r\n", 15);
    ASSERT_TRUE(folder.write(QStringLiteral("a.pho"), damaged));
    const QString a = folder.file(QStringLiteral("a.pho"));
    {
        TSaveTransaction save(folder.path(), QStringLiteral("a"));
        save.KeepBeforeReplacing([&](const QString& file) { return file == a; });
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(a, tmRewrite, QStringLiteral("new a")), 0);
        // Dies as it puts the first file in place.
        SetSaveFaultHook([](const char* step, const QString&) {
            return QLatin1String(step) == QLatin1String("rename") ? int(tsWriteError) : 0;
        });
        EXPECT_NE(save.Commit(), 0);
        SetSaveFaultHook(nullptr);
        EXPECT_TRUE(save.Committed());
    }
    ASSERT_TRUE(folder.write(QStringLiteral("a.pho.unread"), "came meanwhile\r\n"));
    EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("a")), 0);
    EXPECT_EQ(folder.read(QStringLiteral("a.pho")), QByteArray("new a\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("a.pho.unread")), QByteArray("came meanwhile\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("a.pho.2.unread")), damaged);
    EXPECT_EQ(entriesBelow(folder.path()),
              (QStringList{QStringLiteral("a.pho"), QStringLiteral("a.pho.2.unread"), QStringLiteral("a.pho.unread")}));
    // Told to the one who asks for this project, once.
    EXPECT_TRUE(TakeKeptByRecovery(folder.path(), QStringLiteral("b")).empty());
    const std::vector<TSaveTransaction::TKept> kept = TakeKeptByRecovery(folder.path(), QStringLiteral("a"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].File, a);
    EXPECT_EQ(kept[0].KeptAs, folder.file(QStringLiteral("a.pho.2.unread")));
    EXPECT_TRUE(TakeKeptByRecovery(folder.path(), QStringLiteral("a")).empty());
}

// A file to be made in a folder that does not exist: path not found (3), not file not found, for a
// save of several files as for a single one; no folder is made on the way.
TEST(SaveTransactionTest, AFolderThatDoesNotExistIsPathNotFound)
{
    TempFolder folder;
    const QString missing = folder.file(QStringLiteral("no/such"));
    {
        TSaveTransaction save(missing, QStringLiteral("p"));
        EXPECT_EQ(save.Status(), tsPathNotFound) << save.Message().toStdString();
    }
    TOutputFile single;
    EXPECT_EQ(single.Open(missing + QStringLiteral("/a.txt")), tsPathNotFound);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("no"))));
}
