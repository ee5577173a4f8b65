/*
 * Reads an exercise file of KEY=value lines into TExerciseRecord entries and resolves each step's
 * and button's menu path to the object name of a main-window action. Paths are matched one level
 * at a time against action captions, with ampersands removed and without regard to case. The other
 * functions turn these records into interface: the worksheet path, the warning about buttons left
 * out, wrapped captions for a tool bar whose buttons trigger the named actions, and the reason
 * texts for greyed steps and controls.
 */
#include "Exercises.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "Settings.h"
#include "TextFiles.h"

namespace {

QString exerciseCaptionKey(QString caption)
{
    // Captions are compared without their '&' mnemonic marks, trimmed and in lower case; for
    // example, "&File " matches the part "file".
    return caption.remove(QLatin1Char('&')).trimmed().toLower();
}

QAction* exerciseFindChild(const QList<QAction*>& items, const QString& caption)
{
    const QString wanted = caption.trimmed().toLower();
    // Separators are skipped; when captions repeat, the first match wins.
    for (QAction* item : items)
        if (!item->isSeparator() && exerciseCaptionKey(item->text()) == wanted)
            return item;
    return nullptr;
}

QString exerciseWithSlash(const QString& folder)
{
    // An empty folder stays empty, so a missing MAINDIRECTORY does not turn a relative folder into
    // a root path; a trailing backslash also counts as a separator.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

bool exerciseBreakChar(QChar c)
{
    // The range '-' to '/' holds '-', '.' and '/', so captions may break after these characters as
    // well as after blanks.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || (c >= QLatin1Char('-') && c <= QLatin1Char('/'));
}

}  // namespace

QAction* FindMenuItemByPath(const QList<QAction*>& items, const QString& path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString part = (slash < 0 ? path : path.left(slash)).trimmed();
    if (part.isEmpty())
        return nullptr;
    QString rest = slash < 0 ? QString() : path.mid(slash + 1);
    // Leading slashes are dropped, so "File//Open" resolves like "File/Open".
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    QAction* found = exerciseFindChild(items, part);
    // An empty rest ends the search at the item found, submenu or not; a deeper path through an
    // item that has no submenu gives null.
    if (!found || rest.trimmed().isEmpty())
        return found;
    return found->menu() ? FindMenuItemByPath(found->menu()->actions(), rest) : nullptr;
}

QAction* ResolveMenuPath(const QList<QAction*>& topLevel, const QString& path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // A path needs a top-level menu and at least one item below it; a bare "File" gives null.
    if (slash < 0)
        return nullptr;
    QAction* menu = exerciseFindChild(topLevel, path.left(slash));
    if (!menu || !menu->menu())
        return nullptr;
    return FindMenuItemByPath(menu->menu()->actions(), path.mid(slash + 1));
}

std::pair<QString, QString> SplitExerciseLine(const QString& line)
{
    const qsizetype open = line.indexOf(QLatin1Char('['));
    if (open < 0)
        return {line.trimmed(), QString()};
    QString path = line.mid(open + 1);
    // For example, "Open file [File/Open]" gives {"Open file", "File/Open"}; a line without '['
    // has only a caption.
    path.chop(1);  // the closing bracket
    return {line.left(open).trimmed(), path};
}

int ReadExerciseFile(const QString& fileName, TExerciseList* list, const QList<QAction*>& topLevel,
                     const QString& programFolder)
{
    if (!list)
        return 0;
    QString name = fileName;
    if (!QFileInfo::exists(name)) {
        // A missing file is tried again without its first ".EN"; for example, "Tasks.EN.txt"
        // becomes "Tasks.txt".
        const qsizetype en = name.indexOf(QLatin1String(".EN"));
        if (en >= 0)
            name.remove(en, 3);
        if (!QFileInfo::exists(name))
            return 0;
    }
    TTextFile file;
    bool opened = false;
    int status = 0;
    OpenTextFile(file, name, tmRead, opened, status);
    if (!opened)
        return 0;
    QStringList lines;
    QString line;
    // All lines are read first so that readEntries can check a count against the lines left.
    while (file.ReadLine(line))
        lines << line;
    file.Close();

    int count = 0;
    QString base;
    TExerciseRecord* current = nullptr;
    qsizetype at = 0;
    // Past the end the lambda returns an empty string, which reads as an entry with an empty
    // caption and no path.
    auto nextLine = [&]() -> QString { return at < lines.size() ? lines[at++].trimmed() : QString(); };
    // n entries read from the next lines; an unbelievable count reads none.
    auto readEntries = [&](const QString& value, int most, auto&& store) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // The count may not exceed the lines left plus kExerciseCountSlack. A rejected count
        // consumes no lines, so they are read again as KEY=value lines.
        if (!ok || n < 0 || n > lines.size() - at + kExerciseCountSlack)
            return 0;
        for (int i = 0; i < n; ++i) {
            if (i >= most) {
                // Entries past the limit are still consumed so that they are not read as keys.
                nextLine();  // passed over, counted
                continue;
            }
            const auto [caption, path] = SplitExerciseLine(nextLine());
            QString target = path;
            if (!target.endsWith(QLatin1Char('/')))
                target += QLatin1Char('/');
            // A path that does not resolve stores an empty object name, and the step later reports
            // a syntax error when run.
            const QAction* item = path.isEmpty() ? nullptr : ResolveMenuPath(topLevel, target);
            store(caption, path, item ? item->objectName() : QString());
        }
        // Returns the number left out; for example, 12 entries with a limit of 10 return 2.
        return std::max(0, n - most);
    };
    while (at < lines.size()) {
        const QString text = nextLine();
        if (text.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // Skips lines without '=' and lines that start with it.
        if (eq <= 0)
            continue;
        const QString key = text.left(eq);
        // The key stands directly before "=".
        if (key != key.trimmed())
            continue;
        const QString upper = key.toUpper();
        const QString value = text.mid(eq + 1).trimmed();
        if (upper == QLatin1String("MAINDIRECTORY")) {
            base = exerciseWithSlash(value);
            // Only later DIRECTORY lines use base; a folder that does not exist clears it.
            if (!QFileInfo(base).isDir())
                base.clear();
        } else if (upper == QLatin1String("EXERCISE")) {
            auto made = std::make_unique<TExerciseRecord>();
            made->Name = value;
            current = made.get();
            list->push_back(std::move(made));
            ++count;
        } else if (!current) {
            continue;
        } else if (upper == QLatin1String("SHEET")) {
            current->Sheet = value;
        } else if (upper == QLatin1String("WEBPAGE")) {
            current->WebPage = value;
        } else if (upper == QLatin1String("DIRECTORY")) {
            QString folder = value;
            if (folder.contains(QLatin1String("[ProgramDir]")))
                folder = exerciseWithSlash(programFolder) + folder.remove(QLatin1String("[ProgramDir]"));
            // Ends in a slash unless it is empty, so ExerciseSheetFile can append the sheet name
            // directly.
            current->Directory = exerciseWithSlash(base + folder);
        } else if (upper == QLatin1String("STEPS")) {
            // A repeated STEPS or BUTTONS line replaces the earlier list instead of adding to it.
            current->Steps.clear();
            readEntries(value, std::numeric_limits<int>::max(),
                        [&](const QString& caption, const QString& path, const QString& item) {
                            current->Steps.push_back({caption, path, item});
                        });
        } else if (upper == QLatin1String("BUTTONS")) {
            current->Buttons.clear();
            current->ButtonsLeftOut =
                readEntries(value, kMaxExerciseButtons, [&](const QString& caption, const QString& path, const QString& item) {
                    current->Buttons.push_back({caption, path, item});
                });
            if (current->ButtonsLeftOut > 0)
                WriteLogLine(QStringLiteral("Button set \"") + current->Name + QStringLiteral("\": ") +
                             QString::number(current->ButtonsLeftOut) + QStringLiteral(" buttons past the first ") +
                             QString::number(kMaxExerciseButtons) + QStringLiteral(" left out"));
        }
    }
    return count;
}

QString ExerciseSheetFile(const TExerciseRecord& exercise, const QStringList& dataFolders)
{
    const QString inFolder = exercise.Directory + exercise.Sheet;
    // The path is used as is when there is no sheet, when the file lies in the exercise folder, or
    // when the sheet path is absolute.
    if (exercise.Sheet.isEmpty() || QFileInfo(inFolder).isFile() || !QFileInfo(exercise.Sheet).isRelative())
        return inFolder;
    // Sheets shipped with the program lie in its data folder, whatever the exercise's working folder.
    const QString shipped = LocateResourceFile(exercise.Sheet, dataFolders);
    // Falls back to the in-folder path, so the caller gets a path even when no file is found.
    return QFileInfo(shipped).isFile() ? shipped : inFolder;
}

QString ButtonsLeftOutMessage(const TExerciseList& list)
{
    QStringList names;
    for (const auto& set : list)
        if (set && set->ButtonsLeftOut > 0)
            names << QLatin1Char('"') + set->Name + QLatin1Char('"');
    if (names.isEmpty())
        return QString();
    return QStringLiteral("A button set holds at most ") + QString::number(kMaxExerciseButtons) +
           QStringLiteral(" buttons; the rest were left out in ") + names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void SetButtonAction(TExercise& set, int index, const QString& caption, const QAction* item)
{
    // Only the action's object name is stored. A negative index appends a button, and an index
    // past the end changes nothing.
    const QString name = item ? item->objectName() : QString();
    if (index < 0) {
        set.Buttons.push_back({caption, QString(), name});
        return;
    }
    if (static_cast<size_t>(index) < set.Buttons.size()) {
        set.Buttons[static_cast<size_t>(index)].Caption = caption;
        set.Buttons[static_cast<size_t>(index)].MenuItem = name;
    }
}

void CopyButtonActions(const TExercise& source, TExercise* target)
{
    if (!target)
        return;
    // Only the name and the buttons are copied; the target's steps, sheet, web page and folder
    // stay as they were.
    target->Name = source.Name;
    target->Buttons = source.Buttons;
}

QString WrapButtonCaption(const QString& caption, int columns)
{
    QStringList lines;
    QString line;
    for (const QChar c : caption) {
        line += c;
        // Characters are added one at a time; once the line is longer than columns, it breaks
        // after the last break character. With columns 8, "Open file dialog" becomes
        // "Open\nfile\ndialog"; a run with no break character keeps growing.
        if (line.size() <= columns)
            continue;
        // Break after the last break character that leaves something on the new line.
        qsizetype breakAt = -1;
        for (qsizetype i = line.size() - 2; i >= 0 && breakAt < 0; --i)
            if (exerciseBreakChar(line[i]))
                breakAt = i + 1;
        if (breakAt <= 0)
            continue;
        const QString head = line.left(breakAt);
        // A head that is all blanks is kept as is; any other head loses its trailing blanks and
        // tabs, while a hyphen stays at the end of the first line.
        lines << (head.trimmed().isEmpty() ? head : QString(head).remove(QRegularExpression(QStringLiteral("[ \\t]+$"))));
        line = line.mid(breakAt);
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

std::vector<std::pair<QAbstractButton*, QString>> BuildButtonBar(
    QToolBar& bar, const TExercise& set, const std::function<QAction*(const QString&)>& command)
{
    // Every action on the bar is removed and deleted before the set's buttons are added.
    for (QAction* old : bar.actions()) {
        bar.removeAction(old);
        delete old;
    }
    std::vector<std::pair<QAbstractButton*, QString>> live;
    // Buttons are at least 1.5 times the bar's height wide, and never under 40 pixels; for
    // example, a 32-pixel bar gives 48.
    const int width = std::max(40, bar.height() * 3 / 2);
    for (const TButtonAction& action : set.Buttons) {
        auto* button = new QToolButton(&bar);
        button->setText(WrapButtonCaption(action.Caption));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumWidth(width);
        // With no lookup function, no name or no action found, the button gets no icon and no
        // click handler, and its pair carries an empty name.
        QAction* item = action.MenuItem.isEmpty() || !command ? nullptr : command(action.MenuItem);
        if (item) {
            button->setIcon(item->icon());
            QObject::connect(button, &QToolButton::clicked, item, &QAction::trigger);
        }
        bar.addWidget(button);
        live.emplace_back(button, item ? action.MenuItem : QString());
    }
    return live;
}

QString GreyedStepText(const QString& itemPath, const QString& itemTip, bool projectOpen, bool commandRunning)
{
    QString why = itemTip;
    // The item's own tip comes first; otherwise the reason is chosen by project first, then by
    // running command.
    if (why.isEmpty())
        why = !projectOpen     ? QStringLiteral("open or start a project first")
              : commandRunning ? QStringLiteral("end the running command first (close its frame)")
                               : QStringLiteral("what it needs is not there yet: do the steps before it first");
    return itemPath + QStringLiteral(" is greyed: ") + why;
}

TExerciseEnabling ExerciseEnabling(bool projectOpen, bool exerciseChosen)
{
    TExerciseEnabling e;
    if (projectOpen) {
        e.List = QStringLiteral("A project is open: close it to choose an exercise");
        e.Start = QStringLiteral("A project is open: close it to start an exercise");
    } else if (!exerciseChosen) {
        e.Start = QStringLiteral("Choose an exercise in the list first");
    }
    // Terminate and the steps take the place of Start.
    if (!exerciseChosen)
        e.Terminate = QStringLiteral("Choose an exercise in the list first");
    else if (!projectOpen)
        e.Terminate = QStringLiteral("No project is open: Start the exercise first");
    // The steps share Terminate's reason. An empty text means there is no reason: with a project
    // open and an exercise chosen, only List and Start carry one.
    e.Steps = e.Terminate;
    return e;
}
