/*
 * Reads a plain-text edit's contents as newline-separated text or lines, and writes lines back so
 * that EditLines returns the same list.
 */
#include "EditText.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextDocument>

QString EditText(const QPlainTextEdit& edit)
{
    // The raw text holds every character as it was set or typed; only the blocks end in U+2029.
    QString text = edit.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QStringList SplitTextLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final break ends the last line rather than starting an empty one: "a\nb\n" gives two
    // lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList EditLines(const QPlainTextEdit& edit)
{
    return SplitTextLines(EditText(edit));
}

void SetEditLines(QPlainTextEdit& edit, const QStringList& lines)
{
    QString text = lines.join(QLatin1Char('\n'));
    // An empty last line needs one more break, because the reader drops a trailing empty piece:
    // ["a", ""] becomes "a\n\n".
    if (!lines.isEmpty() && lines.last().isEmpty())
        text += QLatin1Char('\n');
    edit.setPlainText(text);
}
