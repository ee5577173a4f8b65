#pragma once
// The programs the user settings name (PDF reader, browser, VRML viewer) and how they are started,
// and the desktop entries they are found in.
//
// A setting is either the path of a program, which gets the document as its argument, or a command
// in the form of a desktop entry's Exec line: the program followed by arguments, with a field code
// (%f, %F, %u or %U) where the document goes, for example
//     /usr/bin/flatpak run org.gnome.Evince @@ %f @@
// A program is an executable regular file; it is started with its argument list, never through a
// shell, and the document is always exactly one argument. A command whose program is a shell or
// another interpreter (directly or behind env) is refused: such a program runs a command text or
// the document itself as a script.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Desktop entries, mimeapps.list and mimeinfo.cache are read only when they are regular files of at
// most this size; anything else (a FIFO, a device, a huge file) is passed over unread.
inline constexpr qint64 MaxDesktopFileBytes = qint64(1) << 20;

// The whole file when it is a regular file of at most limit bytes. A FIFO or device is never waited
// for (it is opened without blocking and refused); false for anything that is not read whole.
bool ReadSmallRegularFile(const QString& name, qint64 limit, QByteArray& bytes);

// The main group ("[Desktop Entry]") of a desktop entry, string escapes undone.
struct TDesktopEntry {
    QString Location;  // the file
    QString Type;
    QString Name;
    QString Icon;
    QString Exec;
    QString TryExec;
    QStringList MimeTypes;
    bool Hidden = false;
    bool Terminal = false;
};
// False when the file is not a readable desktop entry (see ReadSmallRegularFile) or has no main group.
bool ReadDesktopEntry(const QString& fileName, TDesktopEntry& entry);
// The value of a desktop entry string: \s, \n, \t, \r and \\ undone; other backslashes stay.
QString UnescapeDesktopString(const QString& value);

// One argument of an Exec line, quoted when it needs quoting, with the escapes of the desktop entry
// rules; "%" is doubled.
QString QuoteDesktopExecArgument(const QString& argument);
// The arguments of an Exec line (string escapes already undone): quotes and their backslash escapes
// removed; field codes and "%%" stay as they stand. False for a line that breaks the quoting rules:
// an open quote, a reserved character outside quotes, a backslash escape other than \" \` \$ \\.
bool SplitDesktopExec(const QString& exec, QStringList& arguments);

// A program with its arguments and the place of the document among them.
struct TProgramCommand {
    QString Program;        // absolute path of an executable regular file
    QStringList Arguments;  // after the program; Arguments[DocumentIndex] holds the document at DocumentAt
    int DocumentIndex = 0;
    qsizetype DocumentAt = 0;
    // The setting named the program alone: it takes the arguments its caller makes (a manual reader
    // its named destination) in place of the document.
    bool Bare = true;
};

// The command of a desktop entry: its Exec line with the field codes expanded (%i, %c, %k from the
// entry, %% as %, the deprecated codes dropped), the program found (an absolute path, or a name on
// PATH). False for an Exec line that breaks the rules (an unknown field code, more than one file or
// URL code, a field code in the program's place), without a file or URL code (the entry takes no
// document), whose program or TryExec is not an executable file, or whose program runs a command
// text (RunsCommandText).
bool CommandOfDesktopEntry(const TDesktopEntry& entry, TProgramCommand& command);
// The command of a setting: a setting that names a file as a whole is that program (bare);
// otherwise the setting is read as an Exec line (a line without a file code gets the document at
// its end). False for an empty setting and for anything CommandOfDesktopEntry refuses.
bool ParseProgramCommand(const QString& setting, TProgramCommand& command);
// The setting that gives the command back: the program's path for a command that takes the
// document alone, else the Exec line.
QString ProgramCommandText(const TProgramCommand& command);
// The arguments to start the command with: a bare command takes the caller's arguments; any other
// puts the document (the last of them) in its place as one argument.
QStringList CommandArguments(const TProgramCommand& command, const QStringList& documentArguments);
// The program of the setting when it can be started; empty otherwise.
QString CommandProgram(const QString& setting);

// True when the program (or the program env starts, or env -S) is a shell or an interpreter that
// would run a command text or the document as a script, or when env's program is the document.
bool RunsCommandText(const TProgramCommand& command);

// A regular file with the suffix ".pdf" (any case) that begins with "%PDF-".
bool IsPdfDocument(const QString& fileName);
