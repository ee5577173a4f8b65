// The AICON export is one set: a failure, a full disk or a kill at any step leaves the whole old set
// or the whole new one, never new aiconSetMembers beside old ones, and a member the project has no data for
// is removed with the set.

#include "SaveGenerations.h"

#include "Bodies.h"
#include "ExportAiconProject.h"
#include "FakeServices.h"
#include "ProgramState.h"
#include "ProjectImports.h"
#include "SaveTransaction.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const aiconSetMembers[] = {".pin", ".ior", ".phc", ".eor", ".obc"};

// The aiconSetMembers of the set named "set" in the folder with their bytes; absent aiconSetMembers are missing.
std::map<std::string, QByteArray> aiconSetIn(const QString& folder)
{
    std::map<std::string, QByteArray> set;
    for (const char* extension : aiconSetMembers) {
        QFile file(folder + QStringLiteral("/set") + QLatin1String(extension));
        if (file.open(QIODevice::ReadOnly))
            set[extension] = file.readAll();
    }
    return set;
}

void aiconPutSet(const QString& folder, const std::map<std::string, QByteArray>& set)
{
    for (const char* extension : aiconSetMembers)
        QFile::remove(folder + QStringLiteral("/set") + QLatin1String(extension));
    for (const auto& [extension, bytes] : set) {
        QFile file(folder + QStringLiteral("/set") + QString::fromStdString(extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

class ExportAiconSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        SignInGenerationUser();
        BuildGenerationProject(folder.path(), 3);
    }
    void TearDown() override
    {
        SetSaveFaultHook(nullptr);
        ResetEverything();
    }
    QString set() const { return folder.file(QStringLiteral("set.pin")); }

    // The set of generation 1 exported into the folder, and what generation 2 exports (made in a
    // folder of its own).
    void makeOldAndNew(std::map<std::string, QByteArray>& oldSet, std::map<std::string, QByteArray>& newSet)
    {
        StampGeneration(1);
        ASSERT_EQ(ExportAiconProject(set()), 0);
        oldSet = aiconSetIn(folder.path());
        ASSERT_EQ(oldSet.size(), 5u);
        StampGeneration(2);
        TempFolder other;
        ASSERT_EQ(ExportAiconProject(other.file(QStringLiteral("set.pin"))), 0);
        newSet = aiconSetIn(other.path());
        ASSERT_EQ(newSet.size(), 5u);
        ASSERT_NE(oldSet, newSet);
    }

    TempFolder folder;
    FakeServices services;
};

}  // namespace

TEST_F(ExportAiconSetTest, FailureOrKillAtEveryStepLeavesTheWholeOldOrTheWholeNewSet)
{
    std::map<std::string, QByteArray> oldSet, newSet;
    makeOldAndNew(oldSet, newSet);
    std::vector<std::string> steps;
    SetSaveFaultHook([&](const char* step, const QString&) {
        steps.emplace_back(step);
        return 0;
    });
    ASSERT_EQ(ExportAiconProject(set()), 0);
    SetSaveFaultHook(nullptr);
    ASSERT_EQ(aiconSetIn(folder.path()), newSet);
    const size_t commitStep = size_t(std::find(steps.begin(), steps.end(), "commit") - steps.begin());
    ASSERT_LT(commitStep, steps.size());

    for (bool kill : {false, true})
        for (size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE((kill ? "kill at step " : "failure at step ") + std::to_string(k) + " " + steps[k]);
            aiconPutSet(folder.path(), oldSet);
            size_t calls = 0;
            if (!kill) {
                SetSaveFaultHook([&](const char*, const QString&) { return calls++ == k ? int(tsWriteError) : 0; });
                EXPECT_EQ(ExportAiconProject(set()), tsWriteError);
                SetSaveFaultHook(nullptr);
            } else {
                EXPECT_EQ(ExitCodeWhenKilledAtSaveStep(k, [&] { ExportAiconProject(set()); }), 9);
            }
            // Reading the set finishes what a failed or killed export committed.
            std::uint16_t errors = 0;
            QString summary;
            ImportAiconProject(set(), false, errors, summary);
            ResetEverything();
            SignInGenerationUser();
            BuildGenerationProject(folder.path(), 3);
            StampGeneration(2);
            EXPECT_EQ(aiconSetIn(folder.path()), k > commitStep ? newSet : oldSet);
            EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
        }
}

TEST_F(ExportAiconSetTest, FullDiskKeepsTheWholeOldSet)
{
    std::map<std::string, QByteArray> oldSet, newSet;
    makeOldAndNew(oldSet, newSet);
    aiconPutSet(folder.path(), oldSet);
    {
        // Writes past a few bytes fail as on a full disk.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(ExportAiconProject(set()), tsWriteError);
    }
    EXPECT_EQ(aiconSetIn(folder.path()), oldSet);
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
}

TEST_F(ExportAiconSetTest, MemberWithoutDataIsRemovedSoThatReimportBringsNothingBack)
{
    ASSERT_EQ(ExportAiconProject(set()), 0);
    ASSERT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("set.obc"))));
    ProjectObjects.Clear();
    ASSERT_EQ(ExportAiconProject(set()), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("set.obc"))));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("set.phc"))));
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
}
