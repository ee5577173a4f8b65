#pragma once
// The text of a plain-text edit as it stands, lines ended by '\n'.

class QPlainTextEdit;
class QString;

// Mends text changed on its way back from the edit: toPlainText() gives U+00A0 as a blank and U+2028 as
// a line break, so a protocol, description or list shown and written again was no longer what it was.
QString EditText(const QPlainTextEdit& edit);
