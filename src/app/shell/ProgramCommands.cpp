/*
 * Reads desktop entry files and user command settings and turns them into a program path, an
 * argument list and one marked place for a document. SplitDesktopExec breaks Exec text into
 * tokens, expandFieldCodes replaces the field codes, and commandOfExec resolves the program and
 * records DocumentIndex and DocumentAt. RunsCommandText then refuses commands that would hand text
 * to a shell or interpreter, directly or through a wrapper such as env. ProgramCommandText writes
 * a command back as Exec text, and CommandArguments places the document when the command is
 * started.
 */
#include "ProgramCommands.h"

#include "TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

// Characters that the desktop entry rules allow in an Exec argument only inside double quotes.
const QString execReservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// Programs that run a command text or take their first operand as a script: shells and the usual
// interpreters, by file name.
bool isInterpreterName(const QString& fileName)
{
    // The pattern is anchored at both ends and matches the file name only; a version suffix such
    // as python3.11 still matches through [\d.]*.
    static const QRegularExpression names(QStringLiteral(
        "^(sh|bash|rbash|dash|zsh|ksh\\d*|mksh|pdksh|lksh|oksh|yash|posh|ash|csh|tcsh|fish|rc|es|busybox|toybox|"
        "python[\\d.]*|pypy[\\d.]*|perl[\\d.]*|ruby[\\d.]*|node|nodejs|lua[\\d.]*|luajit|php[\\d.]*|tclsh[\\d.]*|"
        "wish[\\d.]*|pwsh|osascript|awk|gawk|mawk|nawk)$"));
    return names.match(fileName).hasMatch();
}

// The program itself or the file a link of it points to is an interpreter.
bool isInterpreter(const QString& program)
{
    // Checks the name as given and then the name of the resolved link target. canonicalFilePath is
    // empty for a file that does not exist, and such a file counts only by its own name.
    const QFileInfo info(program);
    if (isInterpreterName(info.fileName()))
        return true;
    const QString target = info.canonicalFilePath();
    return !target.isEmpty() && isInterpreterName(QFileInfo(target).fileName());
}

// Programs that start their first operand as a program.
bool isProgramWrapperName(const QString& fileName)
{
    // Matched exactly by file name, so a path must be reduced to its file name before the lookup.
    static const QSet<QString> names{
        QStringLiteral("env"),     QStringLiteral("nice"),     QStringLiteral("nohup"), QStringLiteral("setsid"),
        QStringLiteral("stdbuf"),  QStringLiteral("timeout"),  QStringLiteral("time"),  QStringLiteral("xargs"),
        QStringLiteral("exec"),    QStringLiteral("sudo"),     QStringLiteral("doas"),  QStringLiteral("pkexec"),
        QStringLiteral("firejail"), QStringLiteral("chrt"),    QStringLiteral("taskset"), QStringLiteral("ionice"),
        QStringLiteral("command"), QStringLiteral("systemd-run"), QStringLiteral("flatpak-spawn"),
    };
    return names.contains(fileName);
}

// An absolute path of an executable regular file, or a name found on PATH; empty otherwise.
QString resolveExecutable(const QString& name)
{
    if (name.isEmpty())
        return QString();
    // A name that contains a slash must be an absolute path to an executable regular file. A
    // relative path such as bin/tool gives an empty result rather than a PATH search.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? name : QString();
    }
    return QStandardPaths::findExecutable(name);
}

// Arguments of a field-code expansion, or false for a line that breaks the field-code rules.
bool expandFieldCodes(const QStringList& tokens, const TDesktopEntry& entry, QStringList& arguments,
                      int& documentIndex, qsizetype& documentAt)
{
    // documentIndex is -1 when no file or URL code appears; otherwise it is the argument that
    // holds the document. documentAt is the character offset inside that argument: the token
    // "--file=%f" gives "--file=" with documentAt 7.
    arguments.clear();
    documentIndex = -1;
    documentAt = 0;
    for (const QString& token : tokens) {
        // %i standing alone becomes two arguments, or none when the entry has no icon.
        if (token == QLatin1String("%i")) {
            if (!entry.Icon.isEmpty())
                arguments << QStringLiteral("--icon") << entry.Icon;
            continue;
        }
        QString text;
        bool holdsDocument = false;
        bool droppedCode = false;
        for (qsizetype j = 0; j < token.size(); ++j) {
            const QChar c = token[j];
            if (c != QLatin1Char('%')) {
                text += c;
                continue;
            }
            // A lone "%" at the end of a token is a broken code, so the whole line is refused.
            if (j + 1 >= token.size())
                return false;
            const char16_t code = token[++j].unicode();
            switch (code) {
            case u'%': text += QLatin1Char('%'); break;
            case u'f':
            case u'u':
            case u'F':
            case u'U':
                // One document at most; the list codes only as an argument of their own.
                if (documentIndex >= 0 || holdsDocument)
                    return false;
                // The list codes must be the whole token, exactly "%F" or "%U" with size 2; "x%F"
                // is refused.
                if ((code == u'F' || code == u'U') && token.size() != 2)
                    return false;
                holdsDocument = true;
                documentAt = text.size();
                break;
            case u'c': text += entry.Name; break;
            case u'k': text += entry.Location; break;
            case u'd':
            case u'D':
            case u'n':
            case u'N':
            case u'v':
            case u'm': droppedCode = true; break;  // deprecated: removed
            default: return false;                 // %i inside an argument, unknown codes
            }
        }
        // A token made only of deprecated codes, such as "%d", disappears, while "x%d" stays as
        // "x".
        if (holdsDocument)
            documentIndex = static_cast<int>(arguments.size());
        else if (droppedCode && text.isEmpty())
            continue;
        arguments << text;
    }
    return true;
}

// The command of an Exec line; needsDocument refuses a line without a file or URL code (a desktop
// entry that takes no document), otherwise the document goes at the end.
bool commandOfExec(const TDesktopEntry& entry, bool needsDocument, TProgramCommand& command)
{
    command = TProgramCommand();
    QStringList tokens;
    if (!SplitDesktopExec(entry.Exec, tokens) || tokens.isEmpty())
        return false;
    QStringList arguments;
    int documentIndex = -1;
    qsizetype documentAt = 0;
    if (!expandFieldCodes(tokens, entry, arguments, documentIndex, documentAt) || arguments.isEmpty())
        return false;
    // A document code in the first token would put the document in the program's place, so the
    // line is refused.
    if (documentIndex == 0)
        return false;  // the document in the program's place
    if (documentIndex < 0) {
        if (needsDocument)
            return false;
        // Without a document code and when none is required, an empty argument is appended as the
        // document's slot at the end.
        documentIndex = static_cast<int>(arguments.size());
        documentAt = 0;
        arguments << QString();
    }
    // Removing the program shifts every index by one, hence DocumentIndex - 1 below. For "viewer
    // --page 1 %f", arguments become [--page, 1, ""] and DocumentIndex becomes 2.
    command.Program = resolveExecutable(arguments.takeFirst());
    if (command.Program.isEmpty())
        return false;
    command.Arguments = arguments;
    command.DocumentIndex = documentIndex - 1;
    command.DocumentAt = documentAt;
    // Bare means the command is the program followed by nothing but the empty document slot.
    command.Bare = command.Arguments.size() == 1 && command.Arguments[0].isEmpty();
    return !RunsCommandText(command);
}

// The desktop entry string value of a key-file line; keys may have blanks around "=".
bool splitKeyLine(const QString& line, QString& key, QString& value)
{
    // A line without "=" or with "=" first has no key and is skipped.
    const qsizetype at = line.indexOf(QLatin1Char('='));
    if (at <= 0)
        return false;
    key = line.left(at).trimmed();
    value = line.mid(at + 1).trimmed();
    return true;
}

}  // namespace

// Checks the size first, then reads one byte more than the limit, so a file that grew after the
// size check is still refused. Any failure leaves bytes empty.
bool ReadSmallRegularFile(const QString& name, qint64 limit, QByteArray& bytes)
{
    bytes.clear();
    QFile file;
    if (name.isEmpty() || OpenRegularFile(name, file) != tsOk)
        return false;
    if (file.size() > limit)
        return false;
    bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError) {
        bytes.clear();
        return false;
    }
    return true;
}

// Handles \s, \n, \t, \r and \\: "a\sb" becomes "a b". A trailing backslash and any other escape
// are copied unchanged.
QString UnescapeDesktopString(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            result += c;
            continue;
        }
        switch (value[i + 1].unicode()) {
        case u's': result += QLatin1Char(' '); break;
        case u'n': result += QLatin1Char('\n'); break;
        case u't': result += QLatin1Char('\t'); break;
        case u'r': result += QLatin1Char('\r'); break;
        case u'\\': result += QLatin1Char('\\'); break;
        default: result += c; continue;  // the backslash stays for the Exec quoting rules
        }
        ++i;
    }
    return result;
}

// Only the first [Desktop Entry] group is read, and reading stops at the next group header. For a
// repeated key the first value wins. Type and MimeType are taken without unescaping.
bool ReadDesktopEntry(const QString& fileName, TDesktopEntry& entry)
{
    entry = TDesktopEntry();
    QByteArray bytes;
    if (!ReadSmallRegularFile(fileName, MaxDesktopFileBytes, bytes))
        return false;
    entry.Location = fileName;
    bool inMain = false;
    bool seenMain = false;
    QSet<QString> keys;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inMain)
                break;  // the main group has ended
            // A group header before the main group leaves inMain false, so that group's keys are
            // skipped.
            inMain = !seenMain && line == QLatin1String("[Desktop Entry]");
            seenMain = seenMain || inMain;
            continue;
        }
        QString key, value;
        if (!inMain || !splitKeyLine(line, key, value) || keys.contains(key))
            continue;
        keys.insert(key);
        if (key == QLatin1String("Type"))
            entry.Type = value;
        else if (key == QLatin1String("Name"))
            entry.Name = UnescapeDesktopString(value);
        else if (key == QLatin1String("Icon"))
            entry.Icon = UnescapeDesktopString(value);
        else if (key == QLatin1String("Exec"))
            entry.Exec = UnescapeDesktopString(value);
        else if (key == QLatin1String("TryExec"))
            entry.TryExec = UnescapeDesktopString(value);
        else if (key == QLatin1String("MimeType"))
            entry.MimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("Hidden"))
            entry.Hidden = value == QLatin1String("true");
        else if (key == QLatin1String("Terminal"))
            entry.Terminal = value == QLatin1String("true");
    }
    // A readable file without a [Desktop Entry] group returns false, though Location and any
    // earlier fields have been set.
    return seenMain;
}

QString QuoteDesktopExecArgument(const QString& argument)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = text.isEmpty();
    for (QChar c : text)
        needsQuotes = needsQuotes || execReservedCharacters.contains(c);
    if (!needsQuotes)
        return text;
    QString quoted;
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Quoted and unquoted pieces next to each other join into one argument because current is not
// cleared between them. "" alone gives an empty argument. A false return leaves arguments partly
// filled.
bool SplitDesktopExec(const QString& exec, QStringList& arguments)
{
    arguments.clear();
    QString current;
    bool inArgument = false;
    const qsizetype n = exec.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char('"')) {
            inArgument = true;
            bool closed = false;
            for (++i; i < n; ++i) {
                const QChar q = exec[i];
                if (q == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (q == QLatin1Char('\\')) {
                    // Inside quotes a backslash may only escape ", `, $ or \; anything else
                    // refuses the line.
                    if (i + 1 >= n || !QStringLiteral("\"`$\\").contains(exec[i + 1]))
                        return false;
                    current += exec[++i];
                    continue;
                }
                if (q == QLatin1Char('`') || q == QLatin1Char('$'))
                    return false;
                // Field codes do not belong inside quotes; a literal "%" is written "%%".
                if (q == QLatin1Char('%')) {
                    if (i + 1 >= n || exec[i + 1] != QLatin1Char('%'))
                        return false;
                    // The doubled "%" is kept so that expandFieldCodes later turns it into one
                    // literal "%".
                    current += QStringLiteral("%%");
                    ++i;
                    continue;
                }
                current += q;
            }
            if (!closed)
                return false;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (execReservedCharacters.contains(c)) {
            // Reserved characters outside quotes, such as | or ;, refuse the whole line rather
            // than being taken literally.
            return false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return true;
}

bool RunsCommandText(const TProgramCommand& command)
{
    if (isInterpreter(command.Program))
        return true;
    // A shell anywhere before the document: a wrapper (nohup, setsid, flatpak-spawn, ...) starts it.
    for (int i = 0; i < command.DocumentIndex && i < command.Arguments.size(); ++i) {
        const QString& argument = command.Arguments[i];
        if (!argument.startsWith(QLatin1Char('-')) && isInterpreterName(QFileInfo(argument).fileName()))
            return true;
    }
    const QString wrapper = QFileInfo(command.Program).fileName();
    if (!isProgramWrapperName(wrapper))
        return false;
    // The program the wrapper starts: after its options, assignments and numbers (nice -n 5,
    // timeout 10s). It must not be the document, which would then run as a program or a script.
    const bool env = wrapper == QLatin1String("env");
    // Matches plain durations and numbers such as "5", "0.5" and "10s", so they are skipped when
    // looking for the started program.
    static const QRegularExpression number(QStringLiteral("^[0-9.]+[smhd]?$"));
    for (int i = 0; i < command.Arguments.size(); ++i) {
        if (i == command.DocumentIndex)
            return true;
        const QString& argument = command.Arguments[i];
        if (env && (argument.startsWith(QLatin1String("-S")) || argument.startsWith(QLatin1String("--split-string"))))
            return true;  // env splits a command text of its own
        // These env options take a separate value, so the following argument is skipped.
        if (env && (argument == QLatin1String("-u") || argument == QLatin1String("-C") ||
                    argument == QLatin1String("--unset") || argument == QLatin1String("--chdir"))) {
            ++i;
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')) || argument.contains(QLatin1Char('=')) ||
            number.match(argument).hasMatch())
            continue;
        // For any wrapper except env, the first plain operand is its program, and that program is
        // not the document.
        if (!env)
            return false;
        // env starts a program that must be there and must not be a shell.
        const QString program = resolveExecutable(argument);
        // A program that cannot be found, an interpreter, or another wrapper each make env refuse
        // the command.
        return program.isEmpty() || isInterpreter(program) || isProgramWrapperName(QFileInfo(program).fileName());
    }
    return env;  // env that starts nothing
}

bool CommandOfDesktopEntry(const TDesktopEntry& entry, TProgramCommand& command)
{
    // A TryExec that names no executable makes the entry unusable before its Exec line is even
    // read.
    if (!entry.TryExec.isEmpty() && resolveExecutable(entry.TryExec).isEmpty())
        return false;
    return commandOfExec(entry, true, command);
}

bool ParseProgramCommand(const QString& setting, TProgramCommand& command)
{
    command = TProgramCommand();
    if (setting.trimmed().isEmpty())
        return false;
    const QFileInfo info(setting);
    // A path to an existing file must be executable, and it gets a single empty argument as the
    // document's slot.
    if (info.isFile()) {
        if (!info.isExecutable())
            return false;
        command.Program = info.absoluteFilePath();
        command.Arguments = QStringList{QString()};
        return !RunsCommandText(command);
    }
    TDesktopEntry entry;
    entry.Exec = setting;
    // Any other setting is read as Exec text, where a line without a document code still gets a
    // document slot at the end.
    return commandOfExec(entry, false, command);
}

QString ProgramCommandText(const TProgramCommand& command)
{
    if (command.Bare)
        return command.Program;
    // The document argument is split at DocumentAt and "%f" goes unquoted between the quoted
    // parts, so "--file=" with DocumentAt 7 comes out as "--file=%f".
    QStringList parts{QuoteDesktopExecArgument(command.Program)};
    for (int i = 0; i < command.Arguments.size(); ++i) {
        const QString& argument = command.Arguments[i];
        if (i != command.DocumentIndex) {
            parts << QuoteDesktopExecArgument(argument);
            continue;
        }
        const QString before = argument.left(command.DocumentAt);
        const QString after = argument.mid(command.DocumentAt);
        parts << (before.isEmpty() ? QString() : QuoteDesktopExecArgument(before)) + QStringLiteral("%f") +
                     (after.isEmpty() ? QString() : QuoteDesktopExecArgument(after));
    }
    return parts.join(QLatin1Char(' '));
}

QStringList CommandArguments(const TProgramCommand& command, const QStringList& documentArguments)
{
    // A bare command gets exactly the document arguments it is given.
    if (command.Bare)
        return documentArguments;
    QStringList arguments = command.Arguments;
    if (command.DocumentIndex >= 0 && command.DocumentIndex < arguments.size())
        arguments[command.DocumentIndex].insert(command.DocumentAt, documentArguments.value(documentArguments.size() - 1));
    return arguments;
}

QString CommandProgram(const QString& setting)
{
    TProgramCommand command;
    // An unusable setting gives an empty string.
    return ParseProgramCommand(setting, command) ? command.Program : QString();
}

bool IsPdfDocument(const QString& fileName)
{
    // Requires both the .pdf extension, in any case, and the "%PDF-" signature in the first five
    // bytes.
    if (!fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return false;
    QFile file;
    if (OpenRegularFile(fileName, file) != tsOk)
        return false;
    return file.read(5) == "%PDF-";
}
