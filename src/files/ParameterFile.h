#pragma once
// The parameter file ("Tevo.ini" in the per-user data folder) and the rules shared by its three
// keyword blocks (layout, function parameters, measuring operators), which stand in every project
// file as well.
//
// Writing: one "key=value" line each, no blanks around "=", integers in plain decimal, reals in the
// 23-character E-form always with ".". Reading: a key matches when the text before the line's
// first "=" equals it without regard to letter case; the value is the trimmed rest. A value that
// does not parse, an unknown key and a value out of range are ignored.

#include <QSet>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TImageRecord;
class TTextFile;

// "#" and 51 "-".
QString ParameterSeparatorLine();

// ---- Writing -----------------------------------------------------------------------------------

// The E-form with "." whatever the program-wide decimal sign holds.
QString ParameterRealText(double value);
void WriteKeyText(TTextFile& file, const QString& key, const QString& value);
void WriteKeyInt(TTextFile& file, const QString& key, int value);
void WriteKeyReal(TTextFile& file, const QString& key, double value);

// ---- Reading -----------------------------------------------------------------------------------

// The lines of a keyword file being read, with lines handed back: a group or value-line reader that
// meets a line it does not own gives it back to the main reader instead of losing it.
class TParameterReader {
public:
    explicit TParameterReader(TTextFile& file);

    // The next line as it stands (a handed-back line first); false at the end of the file.
    bool ReadRawLine(QString& line);
    // The next line that carries data: lines that are empty, begin with "#" or hold "//" are passed
    // over. raw is the line as read, trimmed the line trimmed. False at the end of the file.
    bool NextDataLine(QString& raw, QString& trimmed);
    // The next line is a value line of the key just read (numbers after a count). A line that is a
    // key line ("Name=...") is handed back instead: false.
    bool ReadValueLine(QString& line);
    // How ReadValueNumbers found the next value line.
    enum class ValueLine { Taken, LeftOut, Missing };
    // The next value line, which holds exactly count numbers (integers when asked for): its numbers
    // go into values. A line that holds more or fewer of them (a blank or a line break inside a
    // number) or a number that does not read is named and left out (LeftOut, values empty): no value
    // moves into another field. No value line (a key line, a line that begins with no number, the end
    // of the file): Missing, the line handed back.
    ValueLine ReadValueNumbers(int count, std::vector<double>& values, bool integers = false);
    // As ReadValueNumbers, but the count numbers may stand on several value lines: each line holds
    // numbers only, and the last one ends with the count-th number. Values that end before the
    // count (at a line that is no value line) or run past it on their last line, or a number that
    // does not read, are named and left out (LeftOut). No value line at all: Missing.
    ValueLine ReadValueNumbersOverLines(int count, std::vector<double>& values, bool integers = false);
    // The line is read again by the next ReadRawLine (with its number: the line read last, or the
    // number given).
    void HandBack(const QString& rawLine, int lineNumber = 0);
    // The next line as it stands (number: its line number), left to be read again; the line read
    // last stays the one LineNumber names. False at the end of the file.
    bool PeekRawLine(QString& line, int* number = nullptr);
    // Passes over the next line; the line read last stays the one LineNumber names.
    void DropRawLine();
    // The file and the number of the line ReadRawLine gave last (1 for the first line).
    QString FileName() const;
    int LineNumber() const { return lineNumber_; }
    // A key whose value did not read (or lay outside its range) was passed over: counted, and noted
    // with the file, the line read last and the reason (ReadNotes), so that the user learns which
    // value kept its old one.
    void Refuse(const char* why = nullptr);
    // The same with a reason of its own, for the line given (0: the line read last).
    void Refuse(const QString& why, int lineNumber = 0, const QString& line = QString());
    int Refused() const { return refused_; }
    // Images of this read that the next-free rule numbered (their block gave 0 and below, a number
    // past 2147483647 or a number already taken): a later block naming such a number takes it back.
    std::vector<TImageRecord*> RenumberedImages;
    // While set, the numbers of the lines read (and not handed back) go into the set.
    void RecordLines(QSet<int>* lines) { recorded_ = lines; }

private:
    QSet<int>* recorded_ = nullptr;
    TTextFile& file_;
    std::vector<std::pair<QString, int>> back_;
    QString line_;  // read last
    int lineNumber_ = 0;
    int refused_ = 0;
};

// The numbers of a value line, which holds exactly count of them (integers when asked for): true
// with them in values. False with why, values empty, for a line with more or fewer numbers (a blank
// or a line break inside a number) or with a number that does not read.
bool LineNumbers(const QString& line, int count, std::vector<double>& values, QString& why, bool integers = false);
// Why a value line with held numbers where count belong is left out.
QString ValueCountWhy(int held, int count);

// The line is "key=value" with a key of letters, digits and "_" only (a file name is never taken
// for one: it holds a dot, a blank or a folder separator before any "=").
bool IsKeyLine(const QString& trimmedLine);
// The upper-cased text before the first "=", empty when the line holds none.
QString KeyOfLine(const QString& trimmedLine);
// The trimmed text after the first "=".
QString ValueOfLine(const QString& trimmedLine);
// Number parsing of values: integers in plain or "$" hexadecimal notation, reals with ".".
bool ParameterInt(const QString& value, int& result);
bool ParameterReal(const QString& value, double& result);
// ParameterInt / ParameterReal of a key's value; a value that does not read is counted as refused.
bool TakeInt(TParameterReader& reader, const QString& value, int& result);
bool TakeReal(TParameterReader& reader, const QString& value, double& result);

// Numbers of a value line, taken in order across blanks; a written number may follow another
// without a blank when its sign stands in front. Reals read as TextToFloat reads ("." or a decimal
// comma); a number that does not read, or runs on into other text, is not taken.
class TValueScanner {
public:
    explicit TValueScanner(const QString& line) : text_(line) {}
    bool Int(int& value);
    bool Real(double& value);
    // Nothing but blanks is left.
    bool AtEnd();

private:
    void skipBlanks();
    bool endsAt(qsizetype i) const;
    QString text_;
    qsizetype pos_ = 0;
};

// ---- The function-parameter block ----------------------------------------------------------------

void WriteFunctionParameters(TTextFile& file);
// Applies the line when its key is one of the block's (true; the line is then used up even when its
// value was not taken). adjustment is the set chosen by the last valid "AdjustmentPar" line of the
// file (-1 before the first: the Adjust keys are then ignored). The line comes as its key in
// capitals (KeyOfLine) and its value (ValueOfLine).
bool ReadFunctionParameter(TParameterReader& reader, const QString& upperKey, const QString& value, int& adjustment);

// The key (in capitals) is one of the parameter file's: of the three blocks, "Version", "UserButtons"
// or "Button".
bool IsParameterKey(const QString& upperKey);
// The trimmed line could be the front of a key cut by a line break: letters, digits and "_" only.
bool IsKeyFragment(const QString& trimmedLine);
// A key line whose key, joined to the line before (a key fragment), makes a key that isKey knows: a
// line break inside that key. The joined key as written; empty otherwise. The line's value belongs to
// the joined key and must not be taken for its own.
QString SplitKeyOf(const QString& previousTrimmed, const QString& trimmedLine,
                   const std::function<bool(const QString&)>& isKey);

// ---- The parameter file --------------------------------------------------------------------------

// Writes "# Tevo", the header lines, "Version=Tevo Version" and the three blocks (template files
// with their folders) to ApplicationSettings.ParameterFile. Returns the file status; a file that
// cannot be written keeps its previous content.
int WriteParameterFile();
// Reads the keys of the three blocks from any keyword file into LayoutSettings, FunctionSettings and
// AlgorithmSettings, and sets up the user tool bar from "UserButtons" and "Button". Reading stops
// after a line "EXIT". status: 0, the open error, or 1004 when keys were refused because their
// value did not read or lay outside its range (those keep their value, the rest is read; logged).
void ReadParameterFile(const QString& fileName, int& status);
// The same; takenLines (when given) receives the numbers of the lines the three blocks took: their
// key lines and the value lines after them, so that a reader of the rest of the file knows them.
void ReadParameterFile(const QString& fileName, int& status, QSet<int>* takenLines);

// Back to the start state: no user tool-bar set.
void ResetParameterFile();
