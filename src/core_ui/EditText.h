#pragma once
// The text of a plain-text edit as it stands, lines ended by '\n'.

#include <QStringList>

class QPlainTextEdit;

// Mends text changed on its way back from the edit: toPlainText() gives U+00A0 as a blank and U+2028 as
// a line break, so a protocol, description or list shown and written again was no longer what it was.
QString EditText(const QPlainTextEdit& edit);

// The edit's lines as a memo holds them: a line break after the last line ends it and starts no empty
// one; empty lines typed between or after stay.
QStringList EditLines(const QPlainTextEdit& edit);
// The lines of a text whose lines end at CR LF, CR or LF; a final line break adds no empty line.
QStringList SplitTextLines(QString text);
// Shows the lines so that EditLines reads them back: a last empty line gets its line break.
void SetEditLines(QPlainTextEdit& edit, const QStringList& lines);
