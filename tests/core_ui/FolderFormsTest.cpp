/*
 * Tests the folder-selection form TSelectDirForm1 and the filter form TFilterFileForm. Each test
 * runs a form with RunModal while a modal hook reads the form's widgets and clicks its buttons in
 * place of a user. The fixture fills a temporary folder with five files of mixed-case extensions,
 * a hidden file, and a folder named sub.txt. It calls ResetFolderForms before and after each test
 * and clears the hook in TearDown, so nothing a test leaves on the forms or the hook reaches the
 * next test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "FolderForms.h"
#include "TestSupport.h"

namespace {
class FolderFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFolderForms();
        for (const char* name : {"a.dat", "B.Dat", "c.txt", "d.TXT", "e.txt.bak", ".hidden.txt"})
            ASSERT_TRUE(folder.write(name, "x"));
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub.txt")));
    }
    void TearDown() override
    {
        SetModalHook({});
        ResetFolderForms();
    }
    TempFolder folder;
};

// Names the tree shows under the folder once the file-system model has listed it.
QStringList shownEntries(TSelectDirForm1& form, const QString& path)
{
    // The tree's model is a sort-and-filter proxy over a QFileSystemModel, so rows are read from
    // the proxy, which holds only what the tree lets through.
    QAbstractItemModel* model = form.ShellTreeView1->model();
    auto index = [&] {
        // The search walks up from the tree's current row to its ancestors until it finds the row
        // whose path, once cleaned, equals the folder.
        for (QModelIndex i = form.ShellTreeView1->currentIndex(); i.isValid(); i = i.parent())
            if (QDir::cleanPath(model->data(i, QFileSystemModel::FilePathRole).toString()) == QDir::cleanPath(path))
                return i;
        return QModelIndex();
    };
    // The model lists folders on a thread of its own; wait (bounded) until all six plain entries
    // have arrived, whatever the tree then lets through.
    auto* files = qobject_cast<QFileSystemModel*>(qobject_cast<QSortFilterProxyModel*>(model)->sourceModel());
    // The wait is bounded at 5000 ms so a slow listing cannot hang the test; a miss fails the
    // check below, but the names are still gathered.
    const bool listed = QTest::qWaitFor([&] { return files->rowCount(files->index(path)) >= 6; }, 5000);
    EXPECT_TRUE(listed);
    QStringList names;
    const QModelIndex parent = index();
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->index(row, 0, parent).data().toString();
    // QStringList::sort is case-sensitive by default, so "B.Dat" comes before "a.dat", as in the
    // expected lists.
    names.sort();
    return names;
}
}  // namespace

TEST_F(FolderFormsTest, CountsFilesWithExtensionWithOrWithoutDot)
{
    // Only c.txt and d.TXT count: the match ignores case but does not count e.txt.bak,
    // .hidden.txt, or the folder sub.txt.
    EXPECT_EQ(CountFilesWithExtension(folder.path(), QStringLiteral("txt")), 2);  // c.txt, d.TXT
    EXPECT_EQ(CountFilesWithExtension(folder.path(), QStringLiteral(".txt")), 2);
    EXPECT_EQ(CountFilesWithExtension(folder.path(), QStringLiteral(".DAT")), 2);
    EXPECT_EQ(CountFilesWithExtension(folder.path(), QStringLiteral("pdf")), 0);
    // An empty extension counts nothing, and so does a folder that does not exist.
    EXPECT_EQ(CountFilesWithExtension(folder.path(), QString()), 0);
    EXPECT_EQ(CountFilesWithExtension(folder.file("missing"), QString()), 0);
}

TEST_F(FolderFormsTest, TreeShowsFoldersAndFilesOfTheExtension)
{
    TSelectDirForm1& form = SelectDirForm1();
    struct TreeCase {
        QString extension;
        QStringList shown;
        QString title;
    };
    const std::vector<TreeCase> cases = {
        {QStringLiteral(".DAT"), {"B.Dat", "a.dat", "sub.txt"}, QStringLiteral("Select *.DAT")},
        {QStringLiteral("dat"), {"B.Dat", "a.dat", "sub.txt"}, QStringLiteral("Select *dat")},
        {QString(), {"sub.txt"}, QStringLiteral("Select")},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        form.Folder = folder.path();
        form.Extension = c.extension;
        QStringList shown;
        QString title;
        // The hook is declared inside the loop, so each case installs its own hook and removes it
        // at the end of that case.
        ScopedModalHook hook([&](QDialog&) {
            title = form.windowTitle();
            shown = shownEntries(form, folder.path());
        });
        RunModal(form);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(FolderFormsTest, OkTakesCurrentFolderAndCountsItsFiles)
{
    TSelectDirForm1& form = SelectDirForm1();
    form.Folder = folder.path();
    form.Extension = QStringLiteral("DAT");
    // shownCount starts at -1 and FileCount at 7. Reading 0 in the hook shows that the form clears
    // the count when it opens, and 2 after OK shows that OK counts the two .dat files.
    int shownCount = -1;
    ScopedModalHook hook([&](QDialog&) {
        shownCount = form.FileCount;
        form.BitBtn1->click();
    });
    form.FileCount = 7;
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(shownCount, 0);
    EXPECT_EQ(QDir::cleanPath(form.Folder), QDir::cleanPath(folder.path()));
    EXPECT_EQ(form.FileCount, 2);

    // Abort leaves the caller's folder alone.
    form.Folder = folder.file("sub.txt");
    SetModalHook([&](QDialog&) {
        // OpenAt moves the tree away from the caller's folder before Abort, so the check below
        // shows that Abort does not take the tree's current path.
        form.OpenAt(folder.path());
        form.BitBtn2->click();
    });
    EXPECT_EQ(RunModal(form), mrAbort);
    EXPECT_EQ(form.Folder, folder.file("sub.txt"));
}

// The model lists the path's levels after the tree opened at the folder; the rows of 200 folders
// sorted before it must not push it out of view. Once the user opens another branch, the tree stays.
TEST_F(FolderFormsTest, TreeShowsTheFolderItOpensAtOnceThePathIsListed)
{
    // The folders a000 to a199 sort before zzz, so once the model has sorted them the row of zzz
    // lies far down the list.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("zzz")));
    TSelectDirForm1& form = SelectDirForm1();
    form.Folder = folder.file("zzz");
    form.Extension.clear();
    // The 40 subfolders of a198 give the branch opened later something to list and sort while the
    // view is being checked.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir(folder.file("a198")).mkdir(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'))));
    bool listed = false;
    bool inView = false;
    bool treeStays = false;
    ScopedModalHook hook([&](QDialog&) {
        QTreeView* tree = form.ShellTreeView1;
        auto* files = qobject_cast<QFileSystemModel*>(qobject_cast<QSortFilterProxyModel*>(tree->model())->sourceModel());
        // Listed and sorted: the folder's row has moved below the 200 others.
        listed = QTest::qWaitFor(
            [&] {
                const QModelIndex opened = files->index(folder.file("zzz"));
                const QModelIndex last = files->index(folder.file("a199"));
                // 207 rows means 200 aNNN folders, zzz, sub.txt and the five files other than the
                // hidden one. zzz lying below a199 shows that the sort has run.
                return files->rowCount(files->index(folder.path())) >= 207 && opened.row() > last.row();
            },
            5000);
        const auto shown = [&] {
            const QRect row = tree->visualRect(tree->currentIndex());
            // The current row counts as in view only when it is laid out and its centre lies
            // inside the viewport.
            return row.isValid() && tree->viewport()->rect().contains(row.center());
        };
        inView = QTest::qWaitFor(shown, 3000);
        EXPECT_EQ(QDir::cleanPath(form.CurrentPath()), QDir::cleanPath(folder.file("zzz")));

        // A branch the user opens stays where it is while its folders are listed and sorted.
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(tree->model());
        const auto sibling = [&] { return proxy->mapFromSource(files->index(folder.file("a198"))); };
        const auto siblingShown = [&] {
            const QRect row = tree->visualRect(sibling());
            return row.isValid() && tree->viewport()->rect().contains(row.center());
        };
        QTest::qWait(500);  // the listing of the path settles
        // Scrolling a198 to the top acts as the user moving to another branch; the scroll bar
        // value read next is the position that must be kept.
        tree->scrollTo(sibling(), QAbstractItemView::PositionAtTop);
        EXPECT_TRUE(siblingShown());
        // Compared by the scroll bar: other programs' folders coming and going in the temporary folder
        // above move the rows, not the tree.
        const int userAt = tree->verticalScrollBar()->value();
        tree->expand(sibling());
        EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(folder.file("a198"))) >= 40; }, 5000));
        QTest::qWait(300);  // the model's later sort and the tree's layout
        // The tree has stayed put if the scroll bar has not moved after a198 was expanded and its
        // 40 folders were listed.
        treeStays = tree->verticalScrollBar()->value() == userAt;
        form.BitBtn2->click();
    });
    RunModal(form);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(inView);
    EXPECT_TRUE(treeStays);
}

TEST_F(FolderFormsTest, NewFolderIsCreatedInsideCurrentFolderOnly)
{
    TSelectDirForm1& form = SelectDirForm1();
    form.Folder = folder.path();
    form.Extension.clear();
    ScopedModalHook hook([&](QDialog&) {
        // A plain name creates the folder, moves the tree into it, and clears the edit.
        form.Edit1->setText(QStringLiteral("images"));
        form.BitBtn3->click();
        EXPECT_TRUE(QFileInfo(folder.file("images")).isDir());
        EXPECT_EQ(QDir::cleanPath(form.CurrentPath()), QDir::cleanPath(folder.file("images")));
        EXPECT_TRUE(form.Edit1->text().isEmpty());

        // An existing name changes nothing and keeps the text.
        form.OpenAt(folder.path());
        form.Edit1->setText(QStringLiteral("sub.txt"));
        form.BitBtn3->click();
        EXPECT_EQ(QDir::cleanPath(form.CurrentPath()), QDir::cleanPath(folder.path()));
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("sub.txt"));

        // A name that would leave the current folder is refused.
        for (const char* name : {"../escaped", "x/y", ".."}) {
            // A name with a separator or ".." is refused and keeps its text, so the user can
            // correct it.
            form.Edit1->setText(QString::fromLatin1(name));
            form.BitBtn3->click();
            EXPECT_EQ(form.Edit1->text(), QString::fromLatin1(name));
        }
        form.BitBtn2->click();
    });
    RunModal(form);
    // The checks after the run show that nothing was created above the folder and that "x/y" made
    // no "x" folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).absoluteFilePath(QStringLiteral("../escaped"))));
    EXPECT_FALSE(QFileInfo::exists(folder.file("x")));
}

TEST_F(FolderFormsTest, FilterDialogBoundsFollowTheCheckBoxes)
{
    TFilterFileForm form;
    // Before any run, the lower bound is already the picker's minimum, so it excludes no date.
    EXPECT_EQ(form.CreatedAfter, form.DateTimePicker1->minimumDateTime());
    form.Extension = QStringLiteral(".jpg");
    form.FilterText = QStringLiteral("IMG");

    ScopedModalHook hook([&](QDialog&) {
        EXPECT_EQ(form.Edit1->text(), QStringLiteral(".jpg"));
        // The extension is shown but cannot be edited in this form.
        EXPECT_FALSE(form.Edit1->isEnabled());
        EXPECT_EQ(form.Edit2->text(), QStringLiteral("IMG"));
        form.Edit2->setText(QStringLiteral("DSC"));
        form.BitBtn1->click();
    });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(form.FilterText, QStringLiteral("DSC"));
    EXPECT_EQ(form.Extension, QStringLiteral(".jpg"));
    // Both boxes unchecked: every date passes.
    EXPECT_EQ(form.CreatedAfter, form.DateTimePicker1->minimumDateTime());
    EXPECT_EQ(form.CreatedBefore, form.DateTimePicker2->maximumDateTime());
    // Unchecked, the bounds sit before 1900 and after 9000, so any realistic creation date passes.
    EXPECT_LT(form.CreatedAfter, QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_GT(form.CreatedBefore, QDateTime(QDate(9000, 1, 1), QTime(0, 0)));

    const QDateTime after(QDate(2020, 5, 1), QTime(8, 30, 0));
    const QDateTime before(QDate(2021, 1, 31), QTime(17, 0, 0));
    SetModalHook([&](QDialog&) {
        form.DateTimeCheck1->setChecked(true);
        form.DateTimePicker1->setDateTime(after);
        form.DateTimeCheck2->setChecked(true);
        form.DateTimePicker2->setDateTime(before);
        form.BitBtn1->click();
    });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(form.CreatedAfter, after);
    EXPECT_EQ(form.CreatedBefore, before);

    // The second button closes the form with mrCancel.
    SetModalHook([&](QDialog&) { form.BitBtn2->click(); });
    EXPECT_EQ(RunModal(form), mrCancel);
}

// The filter dialog stands over the main window, not over the browser that opened it.
TEST_F(FolderFormsTest, FilterDialogIsCentredOverTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(40, 30, 500, 400);
    main.show();
    QDialog browser;
    browser.setGeometry(420, 300, 300, 200);
    browser.show();
    // The form's parent is the browser dialog, yet the test expects it centred over the main
    // window.
    TFilterFileForm form(&browser);
    QPoint formCentre;
    ScopedModalHook hook([&](QDialog& dialog) {
        formCentre = dialog.frameGeometry().center();
        form.BitBtn2->click();
    });
    RunModal(form);
    const QPoint mainCentre = main.frameGeometry().center();
    // A distance of at most 6 pixels counts as centred. A form centred over the browser, near
    // (570,400), would be about 450 pixels from the main window's centre near (290,230).
    EXPECT_LE((formCentre - mainCentre).manhattanLength(), 6) << formCentre.x() << "," << formCentre.y();
}
