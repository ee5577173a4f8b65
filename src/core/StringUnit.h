#pragma once
// Text and number primitives of every file reader and writer: token cutting, numbers with the
// program-wide decimal character, the two fixed date formats, keyword lines, small path helpers
// and the keyed text scramble of stored identities.
//
// Character positions and lengths count characters of the QString; "var" arguments of the
// original interface are references. Numbers are always formatted in the C locale.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

class QDate;
class QTime;
class QLocale;

// Days since 1899-12-30; the fraction is the time of day (before that day the fraction is
// subtracted, so -1.25 is 1899-12-29 06:00).
using TDateTime = double;

// ---- Module state -------------------------------------------------------------------------

// The decimal separator of every number written and read here; "." at start.
QChar DecimalSign();
void SetDecimalSign(QChar sign);
void ResetDecimalSign();

// Date and time patterns (Qt format strings) used to write and read date-time texts.
struct TFormatSettings {
    QString ShortDateFormat;
    QString LongTimeFormat;
};

// The user's locale, with two-digit day and month and a four-digit year so that texts keep their
// width and century; and the fixed German form "dd.MM.yyyy hh:mm:ss".
const TFormatSettings& SystemFormatSettings();
const TFormatSettings& GermanFormatSettings();
// Fills both settings anew from the current system locale (start-up and tests).
void ResetFormatSettings();
void SetSystemFormatSettings(const TFormatSettings& settings);
// The settings of a locale, normalised as for the system settings.
TFormatSettings FormatSettingsOfLocale(const QLocale& locale);

// ---- Tokens (the line is shortened) --------------------------------------------------------

bool CutToken(QString& line, int length, QString& token, QChar separator);
bool CutTokenAt(QString& line, QString& token, const QString& separator);
bool CutFloatToken(QString& line, double& value, QChar separator);
bool CutIntToken(QString& line, int& value, QChar separator);
bool CutDateTimeToken(QString& line, TDateTime& value, QChar separator);
// The column CutDateTimeToken reads: "d", the date, "t", the time ("d01.02.2020t10:11:12").
QString DateTimeTokenText(TDateTime value);

// A word of a line split at blanks (space and control characters) and where it begins.
struct TLineWord {
    QStringView text;
    qsizetype start;
};
// The blank-separated words of a line, at most `limit` of them: the foreign camera and orientation
// files separate their values so. The words view the line.
std::vector<TLineWord> BlankSeparatedWords(QStringView line, int limit = 1 << 30);

// ---- Numbers and dates ---------------------------------------------------------------------

// width >= 0: fixed with `decimals` decimals right-aligned in width (exponent form fitted to the
// width when decimals < 0); width < 0: the 23-character exponent form " d.ddddddddddddddE+dddd".
void FloatToText(int width, int decimals, QString& text, double value);
QString FloatToText(int width, int decimals, double value);
// A whole text (trimmed) as a real. The decimal point is "." or the program-wide sign (its first
// occurrence). Infinities, NaN and values beyond the range of a double do not read; a value below
// the smallest double reads as 0.
bool TextToFloat(const QString& text, double& value);
bool ParseFloatText(QStringView text, double& value);
// A number typed into an edit or a table cell of a window: either decimal separator, its first ","
// read as the point, then as TextToFloat.
bool TypedTextToFloat(const QString& text, double& value);
// The token is meant as a number (a digit, with or without sign or a leading decimal point, or a
// written infinity or NaN), whether or not it reads: a text column is not.
bool IsNumberLike(QStringView token);
void IntToText(int value, int width, QString& text);
QString IntToText(int value, int width);
bool TextToInt(const QString& text, int& value);
bool TextToCardinal(const QString& text, uint32_t& value);
// A whole number of any size, as another program's file may give one: what TextToInt reads, else a
// sign and decimal digits alone, held at the limits of long long when longer. None for any other text.
std::optional<long long> ReadWholeNumber(QStringView text);
void CommaToPoint(const QString& text, QString& result);
QString CommaToPoint(const QString& text);

void DateTimeToText(bool german, const TFormatSettings& settings, QString& text, TDateTime value);
// 0 when the text is no date.
TDateTime TextToDateTime(const QString& text, bool german, const TFormatSettings& settings);
TDateTime UnixTimeToDateTime(uint32_t seconds);
TDateTime EncodeDateTime(const QDate& date, const QTime& time);
// False for a value outside the calendar (NaN, infinite or beyond year 9999).
bool DecodeDateTime(TDateTime value, QDate& date, QTime& time);

// ---- Keyword lines: key, separator, value ---------------------------------------------------

bool ReadKeyString(QChar separator, QString& line, const QString& key, QString& value);
bool ReadKeyInt(QChar separator, QString& line, const QString& key, int& value);
// The value of ReadKeyFloat reads with "." as decimal point whatever the program-wide sign, with
// leading blanks only.
bool ReadKeyFloat(QChar separator, QString& line, const QString& key, double& value);

// ---- Paths and captions --------------------------------------------------------------------
// A name part (object, point, image, camera name) made safe for a file name: characters that could
// leave the folder or upset a file system become "_", and so does a leading ".".
QString SafeFileNamePart(const QString& name);
// Both "/" and "\" end a folder in names read from files (projects made on other systems);
// folders are joined with "/".

void ForceExtension(const QString& file, const QString& extension, bool force, QString& result);
// The name after the last folder separator; names from other systems may use either separator.
QString FileNameOnly(const QString& path);
void JoinPath(const QString& file, const QString& folder, QString& result);
void AddPathDelimiter(const QString& folder, QString& result);
void RemoveAmpersands(const QString& caption, QString& result);
// A caption written for the Symbol font as that font shows it: its Latin small letters become the
// Greek ones in their places ("w", "j", "k" read omega, phi, kappa); other characters stay.
QString SymbolFontText(const QString& text);

// ---- Keyed text scramble -------------------------------------------------------------------
// Works on the 8-bit (Windows-1252) codes of the characters, as the stored values were made;
// a character without such a code counts as "?".

void ScrambleText(const QString& text, const QString& key, QString& result);
void UnscrambleText(const QString& text, const QString& key, QString& result);
// Names for the scramble (user, project file): a character without a Windows-1252 code goes as its
// UTF-8 bytes, so that a name in any script comes back whole; back, such byte runs become their
// characters again. Text of Windows-1252 characters passes both ways unchanged.
QString ToScrambleAlphabet(const QString& text);
QString FromScrambleAlphabet(const QString& text);
// A scrambled value as it stands in a text file (project access lines, user settings, protocol
// header) and back: the control characters a scramble can produce become the Unicode "control
// pictures" U+2400..U+241F, so the value never breaks its line nor puts control bytes into the text.
QString EncodeAccessValue(const QString& scrambled);
QString DecodeAccessValue(const QString& stored);
