// The project preview: listing with and without sub-folders, summary lines, the tiles of the
// Images view, reduced decoding, and the window from Project > Preview project to opening a project.

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFileSystemModel>
#include <QLayout>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSemaphore>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "MainServices.h"
#include "PreviewProjectForm.h"
#include "ProgramState.h"
#include "ProjectPreview.h"
#include "TMainForm.h"

namespace {

// The demo project with its files copied into the folder's sub-folder "sub"; nothing at the top.
QString previewDemoInSubFolder(const TempFolder& folder)
{
    // Only files are moved; entryList with QDir::Files leaves folders at the top. The returned
    // path points to the project inside "sub".
    const QString demo = CopyDemoProject(folder);
    QDir top(folder.path());
    top.mkpath(QStringLiteral("sub"));
    for (const QString& name : top.entryList(QDir::Files)) {
        QFile::copy(top.filePath(name), top.filePath(QStringLiteral("sub/") + name));
        QFile::remove(top.filePath(name));
    }
    return top.filePath(QStringLiteral("sub/") + QFileInfo(demo).fileName());
}

// The preview window on its own, started in an empty current folder.
class DetachedPreview {
public:
    // The current folder is set before the form is created, because without a project the form
    // starts in the current folder.
    DetachedPreview()
    {
        QDir::setCurrent(current_.path());
        form = std::make_unique<TPreviewProjectForm>(host_, nullptr);
        form->resize(900, 600);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    ~DetachedPreview()
    {
        // The form goes first, and the folder is restored in the body. current_ is destroyed only
        // after the body, so the process never sits in a removed folder.
        form.reset();
        QDir::setCurrent(before_);
    }
    // Collects the text of column 0 of each top-level row in the project list.
    QStringList rowNames() const
    {
        QStringList names;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
            names << form->ListView1->topLevelItem(i)->text(0);
        return names;
    }

    std::unique_ptr<TPreviewProjectForm> form;

private:
    // The initializer runs before the constructor body changes folders, so it captures the folder
    // in use before the test.
    const QString before_ = QDir::currentPath();
    TempFolder current_;
    TDetachedMainServices host_;
};

}  // namespace

TEST(ProjectPreview, SubFoldersListRelativeNamesThatResolve)
{
    AppEnvironment environment;
    TempFolder folder;
    const QString project = previewDemoInSubFolder(folder);
    folder.write(QStringLiteral("top.tvj"), "# no images\r\n");
    folder.write(QStringLiteral("old.prj"), "# no images\r\n");
    folder.write(QStringLiteral("notes.txt"), "not a project\r\n");

    const FileFilterRecord noFilter;
    // Without sub-folders, only the top-level .tvj and .prj files are listed, in this order;
    // notes.txt is left out.
    const TPreviewListing flat = ListPreviewProjects(folder.path(), false, noFilter);
    QStringList flatNames;
    for (const TPreviewRow& row : flat.Rows)
        flatNames << row.Name;
    EXPECT_EQ(flatNames, (QStringList{QStringLiteral("top.tvj"), QStringLiteral("old.prj")}));
    EXPECT_EQ(PreviewCountText(flat), QStringLiteral("2 of 2 Files"));

    // With sub-folders, the demo appears under the relative name "sub/demo.tvj", and its full path
    // must resolve to the moved project.
    const TPreviewListing deep = ListPreviewProjects(folder.path(), true, noFilter);
    const TPreviewRow* sub = nullptr;
    for (const TPreviewRow& row : deep.Rows)
        if (row.Name == QStringLiteral("sub/demo.tvj"))
            sub = &row;
    ASSERT_TRUE(sub) << deep.Rows.size();
    EXPECT_EQ(QFileInfo(sub->FullPath).canonicalFilePath(), QFileInfo(project).canonicalFilePath());
    EXPECT_EQ(sub->Images, 4);
    EXPECT_EQ(deep.Rows.size(), 3u);
    EXPECT_FALSE(deep.Aborted);

    // An abort stops before the next file is read.
    std::atomic_bool stop{true};
    const TPreviewListing aborted = ListPreviewProjects(folder.path(), true, noFilter, &stop);
    EXPECT_TRUE(aborted.Aborted);
    EXPECT_TRUE(aborted.Rows.empty());

    // A missing folder lists nothing; a filter that no file passes still counts what it examined.
    EXPECT_TRUE(ListPreviewProjects(folder.file(QStringLiteral("absent")), true, noFilter).Rows.empty());
    // No file passes this filter, yet Examined counts the three project files read; notes.txt is
    // not one of them.
    FileFilterRecord strict;
    strict.Active = true;
    strict.Text = QStringLiteral("no such text anywhere");
    strict.DateTo = 1e9;
    const TPreviewListing filtered = ListPreviewProjects(folder.path(), true, strict);
    EXPECT_TRUE(filtered.Rows.empty());
    EXPECT_EQ(filtered.Examined, 3);
}

TEST(ProjectPreview, DetailsLinesAndFullPaths)
{
    TProjectParameters project;
    project.ImageCount = 4;
    project.CameraCount = 1;
    project.ObjectCount = 2;
    // Without a description there are just the three count lines.
    EXPECT_EQ(PreviewDetailsLines(project),
              (QStringList{QStringLiteral("Number of images: 4"), QStringLiteral("Number of cameras: 1"),
                           QStringLiteral("Number of objects: 2")}));
    project.Description = std::make_unique<QStringList>(QStringList{QStringLiteral("Bridge"), QStringLiteral("2019")});
    // A description adds a "Description: " line after the three counts, followed by its own lines.
    EXPECT_EQ(PreviewDetailsLines(project).mid(3),
              (QStringList{QStringLiteral("Description: "), QStringLiteral("Bridge"), QStringLiteral("2019")}));

    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
    // A relative name is joined to the folder, with or without a trailing slash. An absolute name
    // is kept unchanged.
    const Case cases[] = {{"/data", "a.tvj", "/data/a.tvj"},
                          {"/data/", "sub/a.tvj", "/data/sub/a.tvj"},
                          {"/data", "/elsewhere/a.tvj", "/elsewhere/a.tvj"}};
    for (const Case& c : cases)
        EXPECT_EQ(PreviewFullPath(QLatin1String(c.folder), QLatin1String(c.name)), QLatin1String(c.expected));
}

TEST(ProjectPreview, TilesRunFromTheLastImageAndSkipMissingFiles)
{
    TempFolder folder;
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("p%1.png").arg(i);
        QImage(8, 6, QImage::Format_RGB32).save(folder.file(name));
        files << folder.file(name);
    }
    std::vector<int> captions;
    for (const TPreviewTile& tile : PreviewTiles(files, folder.path()))
        captions.push_back(tile.Caption);
    // Captions number the images from 1 and the tiles run from the last image down, so 12 images
    // give 12 down to 1.
    EXPECT_EQ(captions, (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

    // The fifth entry, caption 5, names a missing file and gets no tile. The sixth is relative and
    // is found in the folder, so 11 tiles remain.
    files[4] = QStringLiteral("gone.png");
    // Relative names are found beside the project.
    files[5] = QStringLiteral("p5.png");
    captions.clear();
    for (const TPreviewTile& tile : PreviewTiles(files, folder.path()))
        captions.push_back(tile.Caption);
    EXPECT_EQ(std::count(captions.begin(), captions.end(), 5), 0);
    EXPECT_EQ(captions.size(), 11u);
}

TEST(ProjectPreview, PicturesAreDecodedFittedToTheBox)
{
    TempFolder folder;
    QImage(400, 300, QImage::Format_RGB32).save(folder.file(QStringLiteral("wide.png")));
    QImage(30, 20, QImage::Format_RGB32).save(folder.file(QStringLiteral("small.png")));
    struct Case {
        const char* file;
        QSize box;
        QSize expected;
    };
    // The picture is scaled to fit the box and keep its shape. 400x300 in 100x100 scales by 0.25
    // to 100x75. In 200x50 it scales by 1/6, giving 66.67 cut to 66 by 50. The small 30x20 is
    // enlarged by 10/3 to 100x66.
    const Case cases[] = {{"wide.png", QSize(100, 100), QSize(100, 75)},
                          {"wide.png", QSize(200, 50), QSize(66, 50)},
                          {"small.png", QSize(100, 100), QSize(100, 66)}};
    for (const Case& c : cases)
        EXPECT_EQ(DecodePreviewPicture(folder.file(QLatin1String(c.file)), c.box).size(), c.expected) << c.file;
    EXPECT_TRUE(DecodePreviewPicture(folder.file(QStringLiteral("none.png")), QSize(100, 100)).isNull());

    // The hint names the picture's own size, not the reduced one shown.
    QSize own;
    // own receives the picture's full size, 400x300, which the hint then uses.
    EXPECT_EQ(DecodePreviewPicture(folder.file(QStringLiteral("wide.png")), QSize(100, 100), &own).size(), QSize(100, 75));
    EXPECT_EQ(PreviewTileHint(folder.file(QStringLiteral("wide.png")), own), QStringLiteral("wide.png (400 x 300)"));
}

TEST(ProjectPreview, StartsInTheProjectsFolderElseInTheCurrentFolder)
{
    TempFolder folder;
    TempFolder current;
    const QString before = QDir::currentPath();
    const auto restoreFolder = qScopeGuard([&before] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    struct Case {
        QString projectFile;
        QString expected;
    };
    // A project in an existing folder starts there. No project, or a project whose folder is gone,
    // starts in the current folder.
    const Case cases[] = {{folder.file(QStringLiteral("p.tvj")), QDir(folder.path()).absolutePath()},
                          {QString(), QDir::currentPath()},
                          {folder.file(QStringLiteral("gone/p.tvj")), QDir::currentPath()}};
    for (const Case& c : cases)
        EXPECT_EQ(PreviewStartFolder(c.projectFile), c.expected) << c.projectFile.toStdString();
}

TEST(ProjectPreview, WindowPreviewsSortsByDateAndOpensTheChosenProject)
{
    AppEnvironment environment;
    RegisterPreviewProjectForm();
    TempFolder folder;
    const QString project = previewDemoInSubFolder(folder);
    // Dates whose day-first texts sort otherwise than their times.
    struct Dated {
        const char* name;
        QDateTime time;
    };
    // Sorted as day-first text these would come c, a, b; by time they come c, b, a. Only a real
    // date sort gives the expected c, b, a.
    const Dated dated[] = {{"a.tvj", QDateTime(QDate(2025, 1, 5), QTime(10, 0))},
                           {"b.tvj", QDateTime(QDate(2024, 12, 20), QTime(10, 0))},
                           {"c.tvj", QDateTime(QDate(2024, 3, 1), QTime(10, 0))}};
    for (const Dated& d : dated) {
        folder.write(QLatin1String(d.name), "# none\r\n");
        QFile file(folder.file(QLatin1String(d.name)));
        // The file is opened read-write so its modification time can be set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(d.time, QFileDevice::FileModificationTime));
    }

    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Without a project the window starts in the process's current folder.
    TempFolder current;
    const QString before = QDir::currentPath();
    const auto restoreFolder = qScopeGuard([&before] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    // The status panel is expected to show the current folder in the form PreviewFolder gives.
    const QString currentFolder = PreviewFolder(QDir::currentPath());

    QStringList sortedByDate;
    QString details;
    QString startFolder;
    std::vector<QString> tileTitles;
    std::vector<QString> tilesFromLeft;
    QStringList tileHints;
    dialogs.Then([&](QDialog& dialog) {
        auto* preview = dynamic_cast<TPreviewProjectForm*>(&dialog);
        ASSERT_TRUE(preview);
        startFolder = preview->StatusPanel1->text();
        preview->ListFolder(folder.path());
        QHeaderView* header = preview->ListView1->header();
        // A click 5 pixels into header section 1, the Date column, sorts the list by date.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        for (int i = 0; i < preview->ListView1->topLevelItemCount(); ++i)
            sortedByDate << preview->ListView1->topLevelItem(i)->text(0);

        // The sub-folder box is checked and the folder listed again, so the demo in "sub" appears.
        preview->CheckBox1->setChecked(true);
        preview->ListFolder(folder.path());
        QTreeWidgetItem* sub = nullptr;
        for (int i = 0; i < preview->ListView1->topLevelItemCount(); ++i)
            if (preview->ListView1->topLevelItem(i)->text(0) == QStringLiteral("sub/demo.tvj"))
                sub = preview->ListView1->topLevelItem(i);
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->text(2), QStringLiteral("4"));
        // Making the row current fills Memo1 with the project's summary, which is read right
        // after.
        preview->ListView1->setCurrentItem(sub);
        details = preview->Memo1->toPlainText();
        // The images view builds the tiles read below.
        preview->RadioImages->click();
        ASSERT_TRUE(preview->Thumbnails());
        for (const QGroupBox* tile : preview->Thumbnails()->findChildren<QGroupBox*>(QStringLiteral("Tile"))) {
            tileTitles.push_back(tile->title());
            // Square tiles that fill the box's height, not stamps in the middle of it.
            EXPECT_EQ(tile->width(), tile->height());
            EXPECT_GT(tile->height(), preview->Thumbnails()->height() * 2 / 3)
                << tile->height() << " of " << preview->Thumbnails()->height();
        }
        for (const QLabel* picture : preview->Thumbnails()->findChildren<QLabel*>(QStringLiteral("TilePicture")))
            tileHints << picture->toolTip();
        // The layout is activated so the tiles' x positions are final before they are sorted by
        // position.
        preview->Thumbnails()->widget()->layout()->activate();
        std::vector<const QGroupBox*> row;
        for (const QGroupBox* tile : preview->Thumbnails()->findChildren<QGroupBox*>(QStringLiteral("Tile")))
            row.push_back(tile);
        std::sort(row.begin(), row.end(), [](const QGroupBox* a, const QGroupBox* b) { return a->x() < b->x(); });
        for (const QGroupBox* tile : row)
            tilesFromLeft.push_back(tile->title());
        // BitBtn2 opens the chosen project, which is checked through CurrentProject after the
        // command returns.
        preview->BitBtn2->click();
    });
    form.Command(QStringLiteral("Projektvorschau1"))->trigger();

    EXPECT_EQ(startFolder, currentFolder);
    // The demo's pictures are 800 x 600; the tiles show them reduced.
    ASSERT_EQ(tileHints.size(), 4);
    for (const QString& hint : tileHints)
        EXPECT_TRUE(hint.endsWith(QStringLiteral(" (800 x 600)"))) << hint.toStdString();

    EXPECT_EQ(sortedByDate.mid(0, 3), (QStringList{QStringLiteral("c.tvj"), QStringLiteral("b.tvj"), QStringLiteral("a.tvj")}));
    EXPECT_TRUE(details.startsWith(QStringLiteral("Number of images: 4"))) << details.toStdString();
    // findChildren gives the tiles in creation order, from image 4 down, while their positions run
    // from image 1 on the left.
    EXPECT_EQ(tileTitles, (std::vector<QString>{QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    // Made from the last image down, shown from the first on the left.
    EXPECT_EQ(tilesFromLeft, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(QFileInfo(CurrentProject->FileName).canonicalFilePath(), QFileInfo(project).canonicalFilePath());
    EXPECT_EQ(ProjectImages.Count(), 4);
}

// The start folder's node is shown in the folder tree even when many folders beside it are read
// only after the window has opened.
TEST(ProjectPreview, StartFolderNodeIsBroughtIntoViewAfterItsNeighboursLoad)
{
    AppEnvironment environment;
    RegisterPreviewProjectForm();
    TempFolder folder;
    // Three levels, each with many folders sorted before the one on the way down.
    QString path = folder.path();
    // At each of three levels, 150 folders a000 to a149 sort before "zz", which leads down to the
    // next level. The current folder is the deepest "zz".
    for (int level = 0; level < 3; ++level) {
        QDir here(path);
        for (int i = 0; i < 150; ++i)
            ASSERT_TRUE(here.mkpath(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(here.mkpath(QStringLiteral("zz")));
        path = here.filePath(QStringLiteral("zz"));
    }
    const QString before = QDir::currentPath();
    const auto restoreFolder = qScopeGuard([&before] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(path));

    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    bool inView = false;
    QString node;
    dialogs.Then([&](QDialog& dialog) {
        auto* preview = dynamic_cast<TPreviewProjectForm*>(&dialog);
        ASSERT_TRUE(preview);
        QTreeView* tree = preview->ShellTreeView1;
        // The node counts as shown once it is current, its parent holds more than 150 rows (all
        // 151 entries loaded), and its centre lies inside the viewport.
        const auto shown = [tree] {
            const QModelIndex current = tree->currentIndex();
            return current.isValid() && tree->model()->rowCount(current.parent()) > 150 &&
                   tree->viewport()->rect().contains(tree->visualRect(current).center());
        };
        // The folder model loads in the background, so the check is polled for up to 10 seconds.
        inView = QTest::qWaitFor(shown, 10000);
        node = tree->currentIndex().data().toString();
        dialog.reject();
    });
    form.Command(QStringLiteral("Projektvorschau1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(node, QStringLiteral("zz"));
    EXPECT_TRUE(inView);
}

// A folder clicked while another is still read is listed once that listing ends: the tree, status
// panel 1 and the rows all name the clicked folder.
TEST(ProjectPreview, AFolderClickedDuringAListingIsListedAfterIt)
{
    AppEnvironment environment;
    TempFolder first;
    TempFolder second;
    first.write(QStringLiteral("old.tvj"), "# none\r\n");
    const QString demo = CopyDemoProject(second);
    DetachedPreview preview;
    TPreviewProjectForm& form = *preview.form;

    // The listing of the first folder is held until the second has been clicked.
    QSemaphore go;
    std::atomic_bool holding{false};
    std::atomic_bool released{false};
    // The hook receives folders in the form PreviewFolder gives, so the held folder is formed the
    // same way.
    const QString held = PreviewFolder(QDir::cleanPath(first.path()));
    // Only the first folder's listing is held, for up to 10 seconds or until go is released;
    // holding and released record what happened.
    SetPreviewListingHook([&go, &holding, &released, held](const QString& folder) {
        if (folder != held)
            return;
        holding = true;
        released = go.tryAcquire(1, 10000);
    });
    // The hook is removed even if an assertion leaves the test early.
    const auto unhook = qScopeGuard([] { SetPreviewListingHook(nullptr); });
    bool waitNoteShown = false;
    // The timer can only fire while listing the first folder is running and processing events. It
    // records whether the abort note is visible, clicks the second folder, then releases the held
    // listing.
    QTimer::singleShot(0, &form, [&] {
        waitNoteShown = form.AbortListing->isVisible();
        form.ListFolder(second.path());
        go.release();
    });
    form.ListFolder(first.path());

    ASSERT_TRUE(holding);
    EXPECT_TRUE(released);
    EXPECT_TRUE(waitNoteShown);
    // Only the second folder's project is listed, so the first listing's rows did not survive.
    EXPECT_EQ(preview.rowNames(), QStringList{QFileInfo(demo).fileName()});
    EXPECT_EQ(form.StatusPanel1->text(), PreviewFolder(QDir::cleanPath(second.path())));
    EXPECT_EQ(form.StatusPanel0->text(), QStringLiteral("1 of 1 Files"));
    const auto* folders = static_cast<const QFileSystemModel*>(form.ShellTreeView1->model());
    EXPECT_EQ(folders->filePath(form.ShellTreeView1->currentIndex()), QDir::cleanPath(second.path()));
    // The abort note is gone once both listings have ended.
    EXPECT_FALSE(form.AbortListing->isVisible());
}

// Each preview reads the summary afresh: the description shows once, whatever view came before.
TEST(ProjectPreview, DetailsAfterImagesShowTheDescriptionOnce)
{
    AppEnvironment environment;
    TempFolder folder;
    CopyDemoProject(folder);
    DetachedPreview preview;
    TPreviewProjectForm& form = *preview.form;
    form.ListFolder(folder.path());
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 1);
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
    const QString first = form.Memo1->toPlainText();
    // The demo's description is counted by its "Demo project:" heading and must appear exactly
    // once.
    EXPECT_EQ(first.count(QStringLiteral("Demo project:")), 1) << first.toStdString();
    form.RadioImages->click();
    // Details are shown again after other views, and the text must match the first reading each
    // time.
    form.RadioDetails->click();
    EXPECT_EQ(form.Memo1->toPlainText(), first);
    form.RadioText->click();
    form.RadioImages->click();
    form.RadioImages->click();
    form.RadioDetails->click();
    EXPECT_EQ(form.Memo1->toPlainText(), first);
}

// The project list draws lines between its rows and between its columns.
TEST(ProjectPreview, ProjectListShowsGridLines)
{
    AppEnvironment environment;
    TempFolder folder;
    for (const char* name : {"a.tvj", "b.tvj", "c.tvj"})
        folder.write(QLatin1String(name), "# none\r\n");
    DetachedPreview preview;
    QTreeWidget* list = preview.form->ListView1;
    preview.form->ListFolder(folder.path());
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QImage shown = list->viewport()->grab().toImage();
    QStyleOptionViewItem option;
    option.initFrom(list);
    // The grid colour comes from the list's own style, so the test does not depend on a fixed
    // colour.
    const QColor grid = QColor::fromRgba(static_cast<QRgb>(list->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, list)));
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // Beside the short names the cells are empty: only the lines have the grid colour.
    const int blankX = list->columnViewportPosition(1) - 20;
    const int columnEdge = list->columnViewportPosition(1) - 1;
    const auto at = [&shown](int x, int y) { return shown.pixelColor(x, y).name().toStdString(); };
    EXPECT_EQ(at(blankX, row.bottom()), grid.name().toStdString());
    EXPECT_NE(at(blankX, row.center().y()), grid.name().toStdString());
    EXPECT_EQ(at(columnEdge, row.center().y()), grid.name().toStdString());
    EXPECT_NE(at(columnEdge - 3, row.center().y()), grid.name().toStdString());
}

// The list's captions and fixed widths; the images column keeps the default.
TEST(ProjectPreview, ProjectListColumnsHaveTheirWidths)
{
    AppEnvironment environment;
    DetachedPreview preview;
    QTreeWidget* list = preview.form->ListView1;
    ASSERT_EQ(list->columnCount(), 3);
    const char* captions[] = {"Project", "Date", "Images"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(list->headerItem()->text(c).toStdString(), captions[c]);
    // Only the first two columns are checked; the images column keeps its default width.
    EXPECT_EQ(list->columnWidth(0), 300);
    EXPECT_EQ(list->columnWidth(1), 120);
}
