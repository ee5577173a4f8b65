// The one save dialog of the program asks about the file the command writes (the entry's extension
// added or put in place of the one typed), through the program's own question: No (Return) keeps the
// file and the dialog open for another name, Yes accepts the name asked about.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "MessageForms.h"
#include "SaveFileDialog.h"
#include "TestSupport.h"

namespace {

// Each test gets its own temporary folder. TearDown installs an empty modal hook and resets the
// message forms, so an answering function or a changed form from one test cannot answer or show in
// the next.
class SaveFileDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An empty hook replaces whatever answering function the test installed, so later modal
        // dialogs are not answered automatically.
        SetModalHook({});
        ResetMessageForms();
    }
    TempFolder folder;
};

// The question ends with this text after the bare file name, e.g. "old.txt already exists.\nDo you
// want to replace it?"; the folder path is not part of it.
const QString question = QStringLiteral(" already exists.\nDo you want to replace it?");

}  // namespace

TEST_F(SaveFileDialogTest, AsksAboutTheNameItWrites)
{
    ASSERT_TRUE(folder.write("old.txt", "mine"));
    ASSERT_TRUE(folder.write("old.csv", "mine"));
    ASSERT_TRUE(folder.write("old.dat", "mine"));
    ASSERT_TRUE(folder.write("bare", "mine"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // A flag of true puts the entry's extension in place of a typed one ("old.txt" under the csv
    // entry writes "old.csv"). Without the flag the extension is added only when none was typed
    // ("old.dat" stays). The empty second entry of added adds nothing.
    const QList<EntryExtension> forced = {{QStringLiteral("txt"), true}, {QStringLiteral("csv"), true}};
    const QList<EntryExtension> added = {{QStringLiteral("txt")}, {}};
    struct Case {
        const char* what;
        QList<EntryExtension> entries;
        int entry;          // 1-based
        const char* typed;
        const char* asked;  // the file asked about; empty when nothing is asked
        const char* written;
    };
    // Trace of the second case: "old.txt" is typed under the csv entry, the forced extension gives
    // "old.csv", which exists, so the question names old.csv and that is the file written. In "a
    // new name", new.txt does not exist, so nothing is asked.
    const Case cases[] = {
        {"forced, no extension typed", forced, 1, "old", "old.txt", "old.txt"},
        {"forced, another extension typed", forced, 2, "old.txt", "old.csv", "old.csv"},
        {"forced, the typed file is no matter", forced, 2, "new.txt", "", "new.csv"},
        {"added, no extension typed", added, 1, "old", "old.txt", "old.txt"},
        {"added, an extension typed stays", added, 1, "old.dat", "old.dat", "old.dat"},
        {"no extension of the entry", added, 2, "bare", "bare", "bare"},
        {"no entries at all", {}, 0, "bare", "bare", "bare"},
        {"a new name", forced, 1, "new", "", "new.txt"},
    };
    const QStringList filters = {QStringLiteral("Text (*.txt)"), QStringLiteral("Table (*.csv)")};
    for (const Case& c : cases) {
        // Every case runs twice, once answered No and once Yes, on a dialog built fresh each time.
        for (const int answer : {int(mrNo), int(mrYes)}) {
            SCOPED_TRACE(std::string(c.what) + (answer == mrYes ? ", Yes" : ", No"));
            TSaveFileDialog dialog(nullptr, QStringLiteral("Save"), c.entries);
            dialog.setNameFilters(filters);
            if (c.entry > 0)
                dialog.selectNameFilter(filters.at(c.entry - 1));
            dialog.setDirectory(folder.path());
            dialog.show();
            QStringList asked;
            // Answers every modal box with the current answer, but records the text only of the
            // program's own message form, so the expectation compares exactly the questions asked.
            ScopedModalHook hook([&](QDialog& box) {
                if (auto* message = qobject_cast<TMessageForm1*>(&box))
                    asked << message->MessageLines().join(QLatin1Char('\n'));
                box.done(answer);
            });
            // The edit is found by its object name. An ASSERT failing here ends the whole test,
            // not only this case.
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setFocus();
            edit->setText(QLatin1String(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            // An empty asked string marks a case in which no question may appear.
            const bool questioned = *c.asked != '\0';
            EXPECT_EQ(asked, questioned ? QStringList{QLatin1String(c.asked) + question} : QStringList());
            // With no question the dialog accepts even under No. For "a new name" the answer is
            // never read and new.txt is selected.
            const bool accepted = !questioned || answer == mrYes;
            EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
            EXPECT_EQ(dialog.isVisible(), !accepted) << "No leaves the dialog open for another name";
            if (accepted)
                EXPECT_EQ(dialog.selectedFiles().value(0), folder.file(c.written));
        }
    }
    // The dialog only selects a name, so the existing file keeps its content after all sixteen
    // runs.
    EXPECT_EQ(folder.read("old.txt"), "mine");
}

// A folder typed is opened, not asked about nor given the entry's extension.
TEST_F(SaveFileDialogTest, AFolderTypedIsOpened)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    TSaveFileDialog dialog(nullptr, QStringLiteral("Save"), {{QStringLiteral("txt"), true}});
    dialog.setNameFilters({QStringLiteral("Text (*.txt)")});
    dialog.setDirectory(folder.path());
    dialog.show();
    // The hook would answer Yes, but runs stays 0 when no modal box is shown at all.
    ScopedModalHook hook([](QDialog& box) { box.done(mrYes); });
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->setText(QStringLiteral("sub"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(hook.runs, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Return on a folder name moves the dialog into that folder and leaves it open, not accepted.
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(folder.file("sub")).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(folder.file("sub.txt")));
}

// The question defaults to No, names only the file, and is not asked where nothing is replaced.
TEST_F(SaveFileDialogTest, TheQuestionKeepsTheFileOnReturn)
{
    ASSERT_TRUE(folder.write("old.txt", "mine"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QStringList asked;
    // Presses Return on whatever has the focus in the box, or on the box itself if nothing has it,
    // so the outcome is the box's default answer.
    ScopedModalHook hook([&](QDialog& box) {
        if (auto* message = qobject_cast<TMessageForm1*>(&box))
            asked << message->MessageLines().join(QLatin1Char('\n'));
        QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
    });
    // Return on the question gives No, so the existing file is kept and the call reports false.
    EXPECT_FALSE(ConfirmFileReplace(folder.file("old.txt")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("old.txt") + question});
    asked.clear();
    // A file that does not exist and a folder both return true without any box being recorded.
    EXPECT_TRUE(ConfirmFileReplace(folder.file("new.txt")));
    EXPECT_TRUE(ConfirmFileReplace(folder.file("sub")));
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
}
