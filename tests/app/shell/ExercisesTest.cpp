// Exercise files, menu paths, button sets and the button bar, on a menu bar made here.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include "Exercises.h"
#include "TestSupport.h"

namespace {

// Project (New project, Import > Image coordinates), Measure (Image coordinates), Windows (Arrange).
struct ExerciseMenus {
    // Owns every menu and action built below, so they live as long as the fixture; tests find
    // items through its children by object name.
    QMenuBar bar;
    // Builds three top menus, with Import nested under Project so that one path runs three levels
    // deep.
    ExerciseMenus()
    {
        QMenu* project = bar.addMenu(QStringLiteral("&Project"));
        project->addAction(QStringLiteral("&New project"))->setObjectName(QStringLiteral("NeuesProjekt1"));
        QMenu* import = project->addMenu(QStringLiteral("&Import"));
        import->addAction(QStringLiteral("&Image coordinates"))->setObjectName(QStringLiteral("ImportBildkoordinaten1"));
        QMenu* measure = bar.addMenu(QStringLiteral("&Measure"));
        // Same caption as the Import item but under another top menu, so a match depends on the
        // top menu the path starts with.
        measure->addAction(QStringLiteral("&Image coordinates"))->setObjectName(QStringLiteral("MessenBildkoordinaten1"));
        QMenu* windows = bar.addMenu(QStringLiteral("&Windows"));
        windows->addAction(QStringLiteral("&Arrange"))->setObjectName(QStringLiteral("FensterAnordnen1"));
    }
    // The top-level actions, one per menu in the order added; every resolution in these tests
    // starts from them.
    QList<QAction*> top() const { return bar.actions(); }
};

// Maps a resolved action to its object name, or to "-" when nothing matched, so each expected
// result fits in one string of a case table.
QString exerciseItemName(const QAction* item)
{
    return item ? item->objectName() : QStringLiteral("-");
}

}  // namespace

TEST(Exercises, MenuPathsResolveByCaptionsBelowATopMenu)
{
    ExerciseMenus menus;
    struct Case {
        const char* path;
        const char* expected;
    };
    // Matching ignores letter case, the '&' in captions, blanks around '/' and one trailing '/'. A
    // path that stops at a menu, an empty path, or one with an unknown part gives null.
    const Case cases[] = {
        {"Measure/Image coordinates", "MessenBildkoordinaten1"},
        {"measure/IMAGE COORDINATES/", "MessenBildkoordinaten1"},
        {"Project/Import/Image coordinates", "ImportBildkoordinaten1"},
        {"Project / New project", "NeuesProjekt1"},
        {"Windows/Arrange/", "FensterAnordnen1"},
        {"Measure", "-"},  // one level names a menu, not an item
        {"Measure/", "-"},
        {"", "-"},
        {"Measure/Nothing", "-"},
        {"Nothing/Image coordinates", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exerciseItemName(ResolveMenuPath(menus.top(), QLatin1String(c.path))), QLatin1String(c.expected))
            << c.path;
    // Below a given menu the first part names an item of it.
    EXPECT_EQ(exerciseItemName(FindMenuItemByPath(menus.top(), QStringLiteral("Windows/Arrange"))),
              QStringLiteral("FensterAnordnen1"));
    // A leading '/' leaves an empty first part, which names no item, so nothing is found.
    EXPECT_EQ(FindMenuItemByPath(menus.top(), QStringLiteral("/Windows")), nullptr);
}

TEST(Exercises, FileKeysStepsAndButtons)
{
    ExerciseMenus menus;
    TempFolder folder;
    // Keys match in any case, but a blank before '=' hides the key. So "Exercise = Second" and
    // "WEBPAGE = ..." are skipped and the lines after them still belong to First. A Sheet before
    // any exercise is dropped.
    folder.write(QStringLiteral("ex.txt"),
                 "# Test exercises\r\n"
                 "Sheet=ignored before the first exercise\r\n"
                 "MainDirectory=/no/such/folder\r\n"
                 "exercise=First\r\n"
                 "Exercise = Second\r\n"
                 "Sheet=sheet1.pdf\r\n"
                 "WEBPAGE = https://example.org/one\r\n"
                 "Directory=[ProgramDir]data\r\n"
                 "Buttons=2\r\n"
                 "Arrange them [Windows/Arrange]\r\n"
                 "Nowhere [Windows/Nothing]\r\n"
                 "Exercise=Second\r\n"
                 "Directory=work\r\n"
                 "Steps=-1\r\n"
                 "Steps=99999\r\n"
                 "Steps=3\r\n"
                 "Measure image points [Measure/Image coordinates]\r\n"
                 "[Measure]\r\n");
    TExerciseList list;
    // Returns the count of exercises read: First and the later Second, 2 in all. "[ProgramDir]"
    // becomes the given program folder, so "[ProgramDir]data" with "/prog" yields "/prog/data/".
    EXPECT_EQ(ReadExerciseFile(folder.file(QStringLiteral("ex.txt")), &list, menus.top(), QStringLiteral("/prog")), 2);
    ASSERT_EQ(list.size(), 2u);

    const TExerciseRecord& first = *list[0];
    EXPECT_EQ(first.Name, QStringLiteral("First"));
    EXPECT_EQ(first.Sheet, QStringLiteral("sheet1.pdf"));
    EXPECT_TRUE(first.WebPage.isEmpty());  // a blank before "=" hides the key
    EXPECT_EQ(first.Directory, QStringLiteral("/prog/data/"));
    ASSERT_EQ(first.Buttons.size(), 2u);
    EXPECT_EQ(first.Buttons[0].Caption, QStringLiteral("Arrange them"));
    EXPECT_EQ(first.Buttons[0].MenuItem, QStringLiteral("FensterAnordnen1"));
    EXPECT_EQ(first.Buttons[1].Caption, QStringLiteral("Nowhere"));
    // A path that resolves to no item keeps the button, with its caption intact and its MenuItem
    // empty.
    EXPECT_TRUE(first.Buttons[1].MenuItem.isEmpty());

    const TExerciseRecord& second = *list[1];
    // The missing main folder was dropped; the folder stands as written.
    EXPECT_EQ(second.Directory, QStringLiteral("work/"));
    // Absurd counts read nothing; three with two lines left gives an empty third step.
    ASSERT_EQ(second.Steps.size(), 3u);
    EXPECT_EQ(second.Steps[0].Caption, QStringLiteral("Measure image points"));
    EXPECT_EQ(second.Steps[0].MenuItem, QStringLiteral("MessenBildkoordinaten1"));
    EXPECT_EQ(second.Steps[1].Caption, QString());
    // A line holding only a bracketed path gives an empty caption. Its path is kept even though it
    // names a menu rather than an item, and so resolves to nothing.
    EXPECT_EQ(second.Steps[1].MenuPath, QStringLiteral("Measure"));
    EXPECT_TRUE(second.Steps[1].MenuItem.isEmpty());
    EXPECT_TRUE(second.Steps[2].Caption.isEmpty());
    EXPECT_TRUE(second.Steps[2].MenuItem.isEmpty());
}

TEST(Exercises, MainFolderMissingListAndLanguageSuffix)
{
    ExerciseMenus menus;
    TempFolder folder;
    QDir(folder.path()).mkpath(QStringLiteral("base"));
    // This main folder exists, so it prefixes the relative Directory: "one" becomes
    // <folder>/base/one/ with a trailing slash.
    const QByteArray text = QStringLiteral("MainDirectory=%1/base\r\nExercise=A\r\nDirectory=one\r\n").arg(folder.path()).toUtf8();
    folder.write(QStringLiteral("set.txt"), text);

    TExerciseList list;
    // The English name falls back to the plain one.
    EXPECT_EQ(ReadExerciseFile(folder.file(QStringLiteral("set.EN.txt")), &list, menus.top(), QString()), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Directory, folder.path() + QStringLiteral("/base/one/"));
    // A null list reads nothing and returns 0, and so does a missing file; the earlier list keeps
    // its single entry.
    EXPECT_EQ(ReadExerciseFile(folder.file(QStringLiteral("set.txt")), nullptr, menus.top(), QString()), 0);
    EXPECT_EQ(ReadExerciseFile(folder.file(QStringLiteral("absent.txt")), &list, menus.top(), QString()), 0);
    EXPECT_EQ(list.size(), 1u);
}

// Breaks fall at a blank, a tab, after '-' or at '/' wherever a line would pass ten columns.
// "Open/Save" (9) stays whole, and a word with no break point stays whole however long.
TEST(Exercises, CaptionsWrapAtTenColumnsWhereTheyMayBreak)
{
    struct Case {
        const char* caption;
        const char* expected;
    };
    const Case cases[] = {
        {"Arrange", "Arrange"},
        {"Measure image points", "Measure\nimage\npoints"},
        {"Tile-horizontal", "Tile-\nhorizontal"},
        {"Open/Save files", "Open/Save\nfiles"},
        {"Orientations", "Orientations"},  // nowhere to break
        {"Image\tcoordinates", "Image\ncoordinates"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapButtonCaption(QLatin1String(c.caption)), QLatin1String(c.expected)) << c.caption;
}

TEST(Exercises, ButtonSetsAreSetAndCopied)
{
    ExerciseMenus menus;
    const QAction* arrange = ResolveMenuPath(menus.top(), QStringLiteral("Windows/Arrange"));
    TExercise set;
    set.Name = QStringLiteral("Mine");
    // Index -1 appends, even with a null action. Index 1 replaces the second button. Index 5 lies
    // past the end and adds nothing, so the set ends with two buttons.
    SetButtonAction(set, -1, QStringLiteral("One"), arrange);
    SetButtonAction(set, -1, QStringLiteral("Two"), static_cast<const QAction*>(nullptr));
    SetButtonAction(set, 1, QStringLiteral("Second"), arrange);
    SetButtonAction(set, 5, QStringLiteral("Beyond"), arrange);
    ASSERT_EQ(set.Buttons.size(), 2u);
    EXPECT_EQ(set.Buttons[0].MenuItem, QStringLiteral("FensterAnordnen1"));
    EXPECT_EQ(set.Buttons[1].Caption, QStringLiteral("Second"));
    EXPECT_EQ(set.Buttons[1].MenuItem, QStringLiteral("FensterAnordnen1"));

    TExercise copy;
    // Copies the set's name and buttons into the target.
    CopyButtonActions(set, &copy);
    EXPECT_EQ(copy.Name, QStringLiteral("Mine"));
    ASSERT_EQ(copy.Buttons.size(), 2u);
    EXPECT_EQ(copy.Buttons[1].Caption, QStringLiteral("Second"));
    // A null target must be accepted without failing.
    CopyButtonActions(set, nullptr);
}

// The list while no project is open, Start with it and a chosen exercise, Terminate and the steps
// in Start's place; a greyed control says why.
TEST(Exercises, EnablingFollowsTheOpenProjectAndTheChosenExercise)
{
    struct Case {
        bool projectOpen, chosen;
        bool list, start, terminate;
    };
    // Each row gives project open and exercise chosen, then whether the list, Start and Terminate
    // are enabled. Enabled means an empty reason string; for example, open and chosen leaves the
    // list and Start greyed and Terminate enabled.
    const Case cases[] = {
        {false, false, true, false, false},
        {false, true, true, true, false},
        {true, false, false, false, false},
        {true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "project " << c.projectOpen << ", chosen " << c.chosen);
        const TExerciseEnabling e = ExerciseEnabling(c.projectOpen, c.chosen);
        EXPECT_EQ(e.List.isEmpty(), c.list);
        EXPECT_EQ(e.Start.isEmpty(), c.start);
        EXPECT_EQ(e.Terminate.isEmpty(), c.terminate);
        // The steps enable exactly when Terminate does, with the same reason text.
        EXPECT_EQ(e.Steps, e.Terminate);
    }
    EXPECT_EQ(ExerciseEnabling(true, true).Start, QStringLiteral("A project is open: close it to start an exercise"));
    EXPECT_EQ(ExerciseEnabling(false, false).Start, QStringLiteral("Choose an exercise in the list first"));
}

TEST(Exercises, BarButtonsTriggerTheirItemsAndGoWithTheNextBuild)
{
    ExerciseMenus menus;
    QAction* arrange = ResolveMenuPath(menus.top(), QStringLiteral("Windows/Arrange"));
    int arranged = 0;
    QObject::connect(arrange, &QAction::triggered, [&] { ++arranged; });
    TExercise set;
    set.Buttons = {{QStringLiteral("Arrange windows"), QString(), QStringLiteral("FensterAnordnen1")},
                   {QStringLiteral("Nothing"), QString(), QString()}};
    auto find = [&](const QString& name) { return menus.bar.findChild<QAction*>(name); };
    QToolBar bar;
    // Returns one pair per button: the button and its item's object name. An empty name marks a
    // button with no item, and its caption is wrapped as WrapButtonCaption does.
    auto live = BuildButtonBar(bar, set, find);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].second, QStringLiteral("FensterAnordnen1"));
    EXPECT_TRUE(live[1].second.isEmpty());
    EXPECT_EQ(live[0].first->text(), QStringLiteral("Arrange\nwindows"));
    live[0].first->click();
    // The button without an item is clicked too, to show that it triggers nothing, so the count
    // stays at 1.
    live[1].first->click();
    EXPECT_EQ(arranged, 1);

    // The QPointer turns null once the old button is deleted, which shows that a rebuild removes
    // the previous buttons.
    QPointer<QAbstractButton> old = live[0].first;
    live = BuildButtonBar(bar, set, find);
    EXPECT_TRUE(old.isNull());
    int nothing = 0;
    // Counting by text proves the rebuild left one "Nothing" button, not two.
    for (const QToolButton* button : bar.findChildren<QToolButton*>())
        nothing += button->text() == QStringLiteral("Nothing");
    EXPECT_EQ(nothing, 1);
}
