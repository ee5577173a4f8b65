#include "EditText.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QString EditText(const QPlainTextEdit& edit)
{
    // The raw text holds every character as it was set or typed; only the blocks end in U+2029.
    QString text = edit.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}
