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

QStringList EditLines(const QPlainTextEdit& edit)
{
    const QString text = EditText(edit);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void SetEditLines(QPlainTextEdit& edit, const QStringList& lines)
{
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        text += QLatin1Char('\n');
    edit.setPlainText(text);
}
