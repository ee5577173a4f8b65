#pragma once
// Exercise files: exercises with worksheet, web page, working folder, process steps and buttons,
// each step and button bound to a main-menu item by its caption path ("Measure/Image coordinates").
// Also the button sets of the button tool bar, which use the same file format.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Services.h"

class QAbstractButton;
class QAction;
class QToolBar;

struct TExerciseStep {
    QString Caption;
    QString MenuPath;
    QString MenuItem;  // object name of the resolved menu action; empty when the path names none
};

// An exercise: the button set of the tool bar grown by what the exercise frame shows.
struct TExerciseRecord : TExercise {
    QString Sheet;
    QString Directory;  // ends with "/" when set
    QString WebPage;
    std::vector<TExerciseStep> Steps;
    int ButtonsLeftOut = 0;  // buttons of the file past kMaxExerciseButtons
};

using TExerciseList = std::vector<std::unique_ptr<TExerciseRecord>>;

// The item a path names below the given items (captions without "&", case ignored, "/" between
// levels); nil for an empty path or a caption that is not there.
QAction* FindMenuItemByPath(const QList<QAction*>& items, const QString& path);
// A path from the top-level menus: it must name at least one item below a menu.
QAction* ResolveMenuPath(const QList<QAction*>& topLevel, const QString& path);

// Reads the exercises of the file and appends them to the list; returns how many were read (0 for a
// nil list or a file that does not open; a missing name ending ".EN" is tried without it).
// "[ProgramDir]" in a Directory stands for programFolder.
int ReadExerciseFile(const QString& fileName, TExerciseList* list, const QList<QAction*>& topLevel,
                     const QString& programFolder);

// The worksheet's file: the exercise's folder + the sheet; a relative sheet that is not there is looked
// up in the program's data folders (where the shipped worksheets are), else the folder's name stays.
QString ExerciseSheetFile(const TExerciseRecord& exercise, const QStringList& dataFolders);

// Steps and Buttons counts beyond this many lines past the end of the file are not believed.
inline constexpr int kExerciseCountSlack = 16;
// A button set holds at most this many buttons (a tool bar of more is of no use and takes long to
// build); the rest of the file's buttons are passed over and counted in ButtonsLeftOut.
inline constexpr int kMaxExerciseButtons = 500;
// The message about the sets whose buttons were cut to kMaxExerciseButtons; empty when none was.
QString ButtonsLeftOutMessage(const TExerciseList& list);

// "Caption [Menu/Item]" split into caption and path (the path without its closing bracket).
std::pair<QString, QString> SplitExerciseLine(const QString& line);

// Button set helpers: index < 0 appends; an index inside the set replaces caption and item.
void SetButtonAction(TExercise& set, int index, const QString& caption, const QAction* item);
// Nothing without a target; else the name and a copy of the actions.
void CopyButtonActions(const TExercise& source, TExercise* target);

// The status text of a step whose menu item is greyed: the item's menu path ("Measure > Image
// coordinates") and why it is greyed, from its own status tip when it has one, else from what greys
// items at that moment (no project, a running command, data the earlier steps make).
QString GreyedStepText(const QString& itemPath, const QString& itemTip, bool projectOpen, bool commandRunning);

// The exercise frame's enabling rule: the list while no project is open; Start while the list is
// and an exercise is chosen; Terminate and the steps while an exercise is chosen and Start is not.
// Each greyed control says why; an empty text is an enabled control.
struct TExerciseEnabling {
    QString List;
    QString Start;
    QString Terminate;
    QString Steps;
};
TExerciseEnabling ExerciseEnabling(bool projectOpen, bool exerciseChosen);

// A caption broken into lines of at most columns characters where it can break: after blanks,
// tabs and the characters "-" to "/".
QString WrapButtonCaption(const QString& caption, int columns = 10);

// The bar rebuilt with one button per action of the set (all earlier buttons freed): the wrapped
// caption, the item's icon, a click triggers the item. command finds an item by object name.
// Returns the live buttons with their items' names, for the enabling rules to follow.
std::vector<std::pair<QAbstractButton*, QString>> BuildButtonBar(
    QToolBar& bar, const TExercise& set, const std::function<QAction*(const QString&)>& command);
