/*
 * Writes the program's parameter file as key=value lines and reads it back, offering each key to
 * the layout, function and algorithm block readers in turn. TParameterReader wraps a TTextFile
 * with a stack of handed-back lines, so a block reader can read the value lines after its key and
 * return a line that belongs to the next key; refusals are counted and noted against file and
 * line. TValueScanner splits runs of numbers, including numbers written back to back with only
 * their signs between them. readParameterFile drives the loop: it skips comments, mends keys split
 * over two lines, leaves out doubled keys together with their lines, handles the user buttons
 * itself and can record every line it consumed in a set. The function keys sit in one table built
 * on first use, and an AdjustmentPar line sets the adjustment index that the Adjust lines after it
 * use.
 */
#include "ParameterFile.h"
#include "KeyTable.h"

#include "AlgorithmBlock.h"
#include "LayoutBlock.h"
#include "ProjectFile.h"
#include "ProjectImageBlocks.h"
#include "ReaderGuards.h"
#include "Services.h"
#include "Settings.h"
#include "KeyText.h"
#include "ReadNotes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

// The line written above the Version key and above the function block; the reader passes over it
// like any line starting with '#'.
QString ParameterSeparatorLine()
{
    return QStringLiteral("#---------------------------------------------------");
}

// ---- Writing -------------------------------------------------------------------------------------

QString ParameterRealText(double value)
{
    // The value is formatted through FloatToText and the program-wide decimal sign is then swapped
    // for '.', so a file written under a comma setting still reads back through ParameterReal,
    // which takes '.' only: a text "2,5" becomes "2.5".
    QString text = FloatToText(-1, 0, value);
    if (DecimalSign() != QLatin1Char('.'))
        text.replace(DecimalSign(), QLatin1Char('.'));
    return text;
}

void WriteKeyText(TTextFile& file, const QString& key, const QString& value)
{
    // A value must stay on its line.
    QString oneLine = value;
    // Both CR and LF are replaced, so "a\r\nb" is written as "a  b" with two blanks.
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    file.WriteLine(key + QLatin1Char('=') + oneLine);
}

void WriteKeyInt(TTextFile& file, const QString& key, int value)
{
    file.WriteLine(key + QLatin1Char('=') + QString::number(value));
}

void WriteKeyReal(TTextFile& file, const QString& key, double value)
{
    file.WriteLine(key + QLatin1Char('=') + ParameterRealText(value));
}

// ---- Reading -------------------------------------------------------------------------------------

TParameterReader::TParameterReader(TTextFile& file) : file_(file) {}

// Handed-back lines are served first, the last one handed back first, each with the line number it
// had. Only lines read from the file enter the recorded set, because HandBack took the handed-back
// ones out of it. line_ and lineNumber_ name the line for later refusals.
bool TParameterReader::ReadRawLine(QString& line)
{
    if (!back_.empty()) {
        line = std::move(back_.back().first);
        lineNumber_ = back_.back().second;
        back_.pop_back();
        line_ = line;
        return true;
    }
    if (!file_.ReadLine(line))
        return false;
    line_ = line;
    lineNumber_ = file_.LineNumber();
    if (recorded_)
        recorded_->insert(lineNumber_);
    return true;
}

QString TParameterReader::FileName() const
{
    return file_.FileName();
}

void TParameterReader::Refuse(const char* why)
{
    Refuse(QLatin1String(why ? why : NoteUnreadable));
}

// A positive lineNumber names that line with the given text; otherwise the current line and its
// text are named. Each call adds one to the refused count that readParameterFile reports at the
// end.
void TParameterReader::Refuse(const QString& why, int lineNumber, const QString& line)
{
    ++refused_;
    NoteNotTaken(file_.FileName(), lineNumber > 0 ? lineNumber : lineNumber_, lineNumber > 0 ? line : line_, why);
}

// Blank lines, comment lines and any line holding "//" anywhere, not only at its start, are passed
// over; false comes only at the end of the input. raw keeps the untrimmed text.
bool TParameterReader::NextDataLine(QString& raw, QString& trimmed)
{
    while (ReadRawLine(raw)) {
        trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.contains(QLatin1String("//")))
            continue;
        return true;
    }
    return false;
}

// A key line ends the values of the key before it: the line is handed back for the main loop and
// the call returns false, as it does at the end of the file.
bool TParameterReader::ReadValueLine(QString& line)
{
    if (!ReadRawLine(line))
        return false;
    if (IsKeyLine(line.trimmed())) {
        HandBack(line);
        return false;
    }
    return true;
}

// One line must hold exactly count numbers. A line whose first word is not number-like is taken as
// another kind of line, handed back and reported Missing without a note; a numeric line of the
// wrong size, or a blank one, is named and LeftOut. With count 3, "1 2" gives "the line holds 2
// numbers where 3 numbers belong".
TParameterReader::ValueLine TParameterReader::ReadValueNumbers(int count, std::vector<double>& values, bool integers)
{
    values.clear();
    QString line;
    if (!ReadValueLine(line))
        return ValueLine::Missing;
    QString why;
    if (LineNumbers(line, count, values, why, integers))
        return ValueLine::Taken;
    const QString first = line.trimmed().section(QLatin1Char(' '), 0, 0);
    if (!first.isEmpty() && !IsNumberLike(first)) {
        HandBack(line);
        return ValueLine::Missing;
    }
    ++refused_;
    NoteNotTaken(file_.FileName(), lineNumber_, line_, why);
    return ValueLine::LeftOut;
}

// Gathers count numbers from as many lines as it takes. Each line that starts with a number-like
// word, or is blank, adds its numbers; a non-numeric line is handed back and ends the gathering.
// Nothing gathered gives Missing; a short, overlong or unreadable run is named at the last numeric
// line, with values emptied. With count 6, "1 2 3" then "4 5 6" is Taken, while "1 2 3" then "4 5
// 6 7" holds 7 and is LeftOut.
TParameterReader::ValueLine TParameterReader::ReadValueNumbersOverLines(int count, std::vector<double>& values,
                                                                       bool integers)
{
    values.clear();
    const auto leftOut = [&](int line, const QString& text, const QString& why) {
        ++refused_;
        NoteNotTaken(file_.FileName(), line, text, why);
        values.clear();
        return ValueLine::LeftOut;
    };
    const auto countWhy = [&] {
        return QStringLiteral("the lines hold %1 numbers where %2 belong; their values are left out")
            .arg(values.size())
            .arg(count);
    };
    // The last numeric line is kept for the notes because after a hand-back the current line is
    // the non-numeric one, which the note must not name.
    int lastLine = 0;
    QString lastText;
    while (static_cast<int>(values.size()) < count) {
        QString line;
        if (ReadValueLine(line)) {
            const QString first = line.trimmed().section(QLatin1Char(' '), 0, 0);
            if (first.isEmpty() || IsNumberLike(first)) {
                lastLine = lineNumber_;
                lastText = line_;
                TValueScanner scan(line);
                for (;;) {
                    double v = 0.0;
                    int n = 0;
                    if (!(integers ? scan.Int(n) : scan.Real(v)))
                        break;
                    values.push_back(integers ? double(n) : v);
                }
                // Text left after the numbers, as in "1 2 x", makes the whole run unreadable, not
                // only this line.
                if (!scan.AtEnd())
                    return leftOut(lastLine, lastText,
                                   QLatin1String(NoteUnreadable) + QStringLiteral("; the values are left out"));
                continue;
            }
            HandBack(line);
        }
        if (values.empty())
            return ValueLine::Missing;
        return leftOut(lastLine, lastText, countWhy());
    }
    // The loop stops as soon as count is reached, so an excess can only come from the last line
    // read.
    if (static_cast<int>(values.size()) > count)
        return leftOut(lastLine, lastText, countWhy());
    return ValueLine::Taken;
}

// Lines are pushed onto a stack, so lines handed back together come out in reverse order. The line
// also leaves the recorded set; it is recorded again only if it is read from the file anew, which
// a handed-back line is not.
void TParameterReader::HandBack(const QString& rawLine, int lineNumber)
{
    const int number = lineNumber > 0 ? lineNumber : lineNumber_;
    if (recorded_)
        recorded_->remove(number);
    back_.emplace_back(rawLine, number);
}

// line_ and lineNumber_ are restored after the look, so a refusal right after a peek still names
// the line the caller is on.
bool TParameterReader::PeekRawLine(QString& line, int* number)
{
    const QString last = line_;
    const int lastNumber = lineNumber_;
    if (!ReadRawLine(line))
        return false;
    if (number)
        *number = lineNumber_;
    HandBack(line);
    line_ = last;
    lineNumber_ = lastNumber;
    return true;
}

// Unlike PeekRawLine this consumes the next line, yet it keeps the current line for notes. A
// dropped line that came from the file still enters the recorded set.
void TParameterReader::DropRawLine()
{
    const QString last = line_;
    const int lastNumber = lineNumber_;
    QString dropped;
    ReadRawLine(dropped);
    line_ = last;
    lineNumber_ = lastNumber;
}

QString ValueCountWhy(int held, int count)
{
    // One number is written in the singular: ValueCountWhy(1, 3) reads "the line holds 1 number
    // where 3 numbers belong; its values are left out".
    const auto numbers = [](int n) { return QString::number(n) + (n == 1 ? QStringLiteral(" number") : QStringLiteral(" numbers")); };
    return QStringLiteral("the line holds %1 where %2 belong; its values are left out").arg(numbers(held), numbers(count));
}

// Reads numbers until the scanner stops. The result is true only if nothing but blanks follows and
// exactly count numbers were read. On false, values is empty and why says whether the count was
// off or the text unreadable.
bool LineNumbers(const QString& line, int count, std::vector<double>& values, QString& why, bool integers)
{
    values.clear();
    TValueScanner scan(line);
    for (;;) {
        double v = 0.0;
        int n = 0;
        if (!(integers ? scan.Int(n) : scan.Real(v)))
            break;
        values.push_back(integers ? double(n) : v);
    }
    const bool whole = scan.AtEnd();
    if (whole && static_cast<int>(values.size()) == count)
        return true;
    // Mends a blank or a line break inside a number moving the values after it into other fields.
    why = whole ? ValueCountWhy(static_cast<int>(values.size()), count)
                : QLatin1String(NoteUnreadable) + QStringLiteral("; the values of the line are left out");
    values.clear();
    return false;
}

bool IsKeyLine(const QString& trimmedLine)
{
    // Needs '=' after at least one character, with only letters, digits and '_' before it; "Key
    // =1" and "=7" are not key lines.
    const qsizetype p = trimmedLine.indexOf(QLatin1Char('='));
    if (p <= 0)
        return false;
    for (qsizetype i = 0; i < p; ++i) {
        const QChar c = trimmedLine[i];
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

QString KeyOfLine(const QString& trimmedLine)
{
    // The text before the first '=' goes through UpperKey, and the callers compare the result with
    // upper-case names. The result is empty when there is no '=' or when '=' comes first; the
    // characters are not checked here, unlike in IsKeyLine.
    const qsizetype p = trimmedLine.indexOf(QLatin1Char('='));
    return p < 0 ? QString() : UpperKey(QStringView(trimmedLine).left(p));
}

QString ValueOfLine(const QString& trimmedLine)
{
    // Any later '=' belongs to the value: "A=b=c" gives "b=c".
    const qsizetype p = trimmedLine.indexOf(QLatin1Char('='));
    return p < 0 ? QString() : trimmedLine.mid(p + 1).trimmed();
}

bool ParameterInt(const QString& value, int& result)
{
    return TextToInt(value, result);
}

bool ParameterReal(const QString& value, double& result)
{
    // The key readers' rule: "." is the decimal point, whatever the program-wide sign.
    QString line = QStringLiteral("V=") + value;
    double v = 0.0;
    if (!ReadKeyFloat(QLatin1Char('='), line, QStringLiteral("V"), v) || !std::isfinite(v))
        return false;
    result = v;
    return true;
}

void TValueScanner::skipBlanks()
{
    // Every character up to code 32, control characters such as tab included, counts as a blank.
    while (pos_ < text_.size() && text_[pos_].unicode() <= 32)
        ++pos_;
}

// A number ends at a blank, the end of the line or the sign of the next number (written forms
// stand back to back: "1.0E+0000-4.0E+0000").
bool TValueScanner::endsAt(qsizetype i) const
{
    return i >= text_.size() || text_[i].unicode() <= 32 || text_[i] == QLatin1Char('-') ||
           text_[i] == QLatin1Char('+');
}

bool TValueScanner::Int(int& value)
{
    // An optional sign and digits must end at a blank, at the end of the line or at the next sign:
    // "12.5" fails at the '.', while "3-4" yields 3 and then -4. On failure the position stays
    // where it was.
    skipBlanks();
    qsizetype i = pos_;
    if (i < text_.size() && (text_[i] == QLatin1Char('-') || text_[i] == QLatin1Char('+')))
        ++i;
    const qsizetype first = i;
    while (i < text_.size() && text_[i].unicode() >= '0' && text_[i].unicode() <= '9')
        ++i;
    if (i == first || !endsAt(i))
        return false;
    int v = 0;
    if (!TextToInt(text_.mid(pos_, i - pos_), v))
        return false;
    value = v;
    pos_ = i;
    return true;
}

bool TValueScanner::Real(double& value)
{
    // Accepts a sign, digits, then a '.' (or a ',' after digits) with more digits, then an
    // exponent only when digits follow the 'E'. An 'E' without digits is left unread, endsAt fails
    // on it and the number is refused: "1.5E" does not read. On failure the position stays.
    skipBlanks();
    qsizetype i = pos_;
    auto digit = [&](qsizetype k) { return k < text_.size() && text_[k].unicode() >= '0' && text_[k].unicode() <= '9'; };
    auto is = [&](qsizetype k, char c) { return k < text_.size() && text_[k] == QLatin1Char(c); };
    if (is(i, '-') || is(i, '+'))
        ++i;
    const qsizetype first = i;
    while (digit(i))
        ++i;
    // A decimal comma only after a digit: in front of the digits a comma is no part of a number.
    if (is(i, '.') || (i > first && is(i, ',')))
        for (++i; digit(i);)
            ++i;
    if (is(i, 'E') || is(i, 'e')) {
        qsizetype k = i + 1;
        if (is(k, '-') || is(k, '+'))
            ++k;
        if (digit(k)) {
            while (digit(k))
                ++k;
            i = k;
        }
    }
    double v = 0.0;
    if (!endsAt(i) || !ParseFloatText(QStringView(text_).mid(pos_, i - pos_), v))
        return false;
    value = v;
    pos_ = i;
    return true;
}

bool TValueScanner::AtEnd()
{
    // Blanks are skipped before the check, so trailing blanks are not counted as left-over text;
    // the position moves past them.
    skipBlanks();
    return pos_ >= text_.size();
}

// ---- The function-parameter block ----------------------------------------------------------------

void WriteFunctionParameters(TTextFile& f)
{
    // Each adjustment set is written as an "AdjustmentPar=i" line followed by its indented Adjust
    // keys. The reader applies Adjust keys to the set named by the last AdjustmentPar, so this
    // order is what binds them; the leading blanks go when the reader trims the line.
    const FunctionParameters& p = FunctionSettings;
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(ParameterSeparatorLine());
    for (int i = 0; i < AdjustmentSetCount; ++i) {
        const AdjustmentParameters& a = p.AdjustmentPar[static_cast<size_t>(i)];
        f.WriteLine(QStringLiteral("# ") + a.FunctionName);
        WriteKeyInt(f, QStringLiteral("AdjustmentPar"), i);
        WriteKeyReal(f, QStringLiteral("  AdjustMaxError"), a.MaxError);
        WriteKeyInt(f, QStringLiteral("  AdjustPrintLevel"), a.PrintLevel);
        WriteKeyInt(f, QStringLiteral("  AdjustMaxIterations"), a.MaxIterations);
        WriteKeyInt(f, QStringLiteral("  AdjustErrorModel"), a.ErrorModel);
        WriteKeyInt(f, QStringLiteral("  AdjustSigmaLevel"), a.SigmaLevel);
        WriteKeyInt(f, QStringLiteral("  AdjustOutlierDetection"), a.OutlierDetection);
        WriteKeyInt(f, QStringLiteral("  AdjustWeighting"), a.Weighting);
        WriteKeyReal(f, QStringLiteral("  AdjustKtest"), a.kTest);
        WriteKeyReal(f, QStringLiteral("  AdjustOutlierFactor"), a.OutlierFactor);
    }
    const RectificationOptions& r = p.RectificationOptions;
    WriteKeyInt(f, QStringLiteral("IntersectionSystem"), p.IntersectionSystem);
    WriteKeyInt(f, QStringLiteral("ResamplingType"), p.ResamplingType);
    WriteKeyInt(f, QStringLiteral("RectificationColor"), p.RectificationColor);
    WriteKeyInt(f, QStringLiteral("ColorCombinations"), p.ColorCombinations);
    WriteKeyInt(f, QStringLiteral("DistortionFree"), p.DistortionFree);
    WriteKeyInt(f, QStringLiteral("UseImagePolygon"), p.UseImagePolygon);
    WriteKeyInt(f, QStringLiteral("RectificationMode"), r.RectificationMode);
    WriteKeyInt(f, QStringLiteral("RectificationMethod"), r.RectificationMethod);
    WriteKeyInt(f, QStringLiteral("OrthophotoMethod"), r.OrthophotoMethod);
    WriteKeyInt(f, QStringLiteral("PlaneRectMethod"), r.PlaneRectMethod);
    WriteKeyInt(f, QStringLiteral("DiffRectMethod"), r.DiffRectMethod);
    WriteKeyInt(f, QStringLiteral("CoordinatePlane"), r.CoordinatePlane);
    WriteKeyInt(f, QStringLiteral("PolynomialOrder"), p.PolynomialOrder);
    WriteKeyInt(f, QStringLiteral("ResectionMethod"), p.ResectionMethod);
    WriteKeyInt(f, QStringLiteral("ResectionApprox"), p.ResectionApprox);
    WriteKeyInt(f, QStringLiteral("ResectionRawImageCoords"), p.ResectionRawImageCoords);
    static const char* const unknownNames[] = {"Tra", "Rot", "Pri", "Rad", "Tan", "Aff"};
    // Bit i of ResectionUnknowns gives the i-th name: bits 0 and 1 give "Tra Rot " with its
    // trailing blank, and no bit gives an empty value.
    QString unknowns;
    for (int i = 0; i < 6; ++i)
        if (p.ResectionUnknowns & (1u << i))
            unknowns += QLatin1String(unknownNames[i]) + QLatin1Char(' ');
    WriteKeyText(f, QStringLiteral("ResectionUnknowns"), unknowns);
    WriteKeyInt(f, QStringLiteral("UseObjectNoise"), p.UseObjectNoise);
    const std::pair<const char*, const OptionalValue*> objectNoise[] = {
        {"SigmaXref", &p.SigmaXref}, {"SigmaYref", &p.SigmaYref}, {"SigmaZref", &p.SigmaZref},
        {"SigmaXloc", &p.SigmaXloc}, {"SigmaYloc", &p.SigmaYloc}, {"SigmaZloc", &p.SigmaZloc},
    };
    // Only the Value member of each noise entry is written, and only that member is read back.
    for (const auto& [key, noise] : objectNoise)
        WriteKeyReal(f, QLatin1String(key), noise->Value);
    WriteKeyReal(f, QStringLiteral("MaxSigmaLevel"), p.MaxSigmaLevel);
    WriteKeyInt(f, QStringLiteral("UseImageNoise"), p.UseImageNoise);
    WriteKeyInt(f, QStringLiteral("GaussianNoise"), p.GaussianNoise);
    const std::pair<const char*, const OptionalValue*> imageNoise[] = {
        {"SigmaXpic", &p.SigmaXpic},           {"SigmaYpic", &p.SigmaYpic},
        {"NoiseX0", &p.NoiseX0},               {"NoiseY0", &p.NoiseY0},
        {"NoiseZ0", &p.NoiseZ0},               {"NoiseOmega", &p.NoiseOmega},
        {"NoisePhi", &p.NoisePhi},             {"NoiseKappa", &p.NoiseKappa},
        {"PrincDistNoise", &p.PrincDistNoise}, {"PrincPtXNoise", &p.PrincPtXNoise},
        {"PrincPtYNoise", &p.PrincPtYNoise},   {"A1Noise", &p.A1Noise},
        {"A2Noise", &p.A2Noise},               {"A3Noise", &p.A3Noise},
        {"B1Noise", &p.B1Noise},               {"B2Noise", &p.B2Noise},
        {"C1Noise", &p.C1Noise},               {"C2Noise", &p.C2Noise},
    };
    for (const auto& [key, noise] : imageNoise)
        WriteKeyReal(f, QLatin1String(key), noise->Value);
    WriteKeyInt(f, QStringLiteral("PixelSystem"), p.PixelSystem);
    WriteKeyInt(f, QStringLiteral("PixelCorrection"), p.PixelCorrection);
    WriteKeyInt(f, QStringLiteral("EpipolarDistortion"), p.EpipolarDistortion);
}

// Parses the value or refuses the current line with the default unreadable note; false tells the
// caller not to apply the value.
bool TakeInt(TParameterReader& reader, const QString& value, int& result)
{
    if (ParameterInt(value, result))
        return true;
    reader.Refuse();
    return false;
}

bool TakeReal(TParameterReader& reader, const QString& value, double& result)
{
    if (ParameterReal(value, result))
        return true;
    reader.Refuse();
    return false;
}

namespace {

// The key table of the function block. The int& handed to each handler is the adjustment index
// that readParameterFile keeps across lines: AdjustmentPar sets it and the Adjust keys read it.
class TFunctionKeys : public TKeyTable<int&> {
public:
    TFunctionKeys() { build(); }

private:
    // An Adjust key: applied to the adjustment chosen by the last valid "AdjustmentPar".
    void addAdjustInt(const QString& key, std::function<void(AdjustmentParameters&, int)> apply)
    {
        // Before any valid AdjustmentPar the index is -1, and an out-of-range one sets it to -1 as
        // well; the line is then skipped without parsing its value and without a note of its own.
        add(key, [apply](const QString& value, TParameterReader& reader, int& adjustment) {
            int v = 0;
            if (adjustment >= 0 && adjustment < AdjustmentSetCount && TakeInt(reader, value, v))
                apply(FunctionSettings.AdjustmentPar[static_cast<size_t>(adjustment)], v);
        });
    }
    void addAdjustReal(const QString& key, std::function<void(AdjustmentParameters&, double)> apply)
    {
        add(key, [apply](const QString& value, TParameterReader& reader, int& adjustment) {
            double v = 0.0;
            if (adjustment >= 0 && adjustment < AdjustmentSetCount && TakeReal(reader, value, v))
                apply(FunctionSettings.AdjustmentPar[static_cast<size_t>(adjustment)], v);
        });
    }
    void build();
};

void TFunctionKeys::build()
{
    FunctionParameters* p = &FunctionSettings;
    // A value that does not read is refused and leaves the index as it was. A value outside 0 to
    // AdjustmentSetCount - 1 sets -1, so the Adjust lines after it fall through until the next
    // valid AdjustmentPar.
    add(QStringLiteral("AdjustmentPar"), [](const QString& value, TParameterReader& reader, int& adjustment) {
        int v = 0;
        if (TakeInt(reader, value, v)) {
            adjustment = v >= 0 && v < AdjustmentSetCount ? v : -1;
            // Named, as every other range key: its Adjust lines have no adjustment to go to.
            if (adjustment < 0)
                reader.Refuse("the value lies outside its range; the Adjust lines after it are left out");
        }
    });
    addAdjustReal(QStringLiteral("AdjustMaxError"), [](AdjustmentParameters& a, double v) { a.MaxError = v; });
    addAdjustInt(QStringLiteral("AdjustPrintLevel"), [](AdjustmentParameters& a, int v) { a.PrintLevel = v; });
    addAdjustInt(QStringLiteral("AdjustMaxIterations"), [](AdjustmentParameters& a, int v) { a.MaxIterations = v; });
    addAdjustInt(QStringLiteral("AdjustErrorModel"), [](AdjustmentParameters& a, int v) { a.ErrorModel = lowByte(v); });
    addAdjustInt(QStringLiteral("AdjustSigmaLevel"), [](AdjustmentParameters& a, int v) { a.SigmaLevel = v; });
    addAdjustInt(QStringLiteral("AdjustOutlierDetection"),
                 [](AdjustmentParameters& a, int v) { a.OutlierDetection = lowByte(v); });
    addAdjustInt(QStringLiteral("AdjustWeighting"), [](AdjustmentParameters& a, int v) { a.Weighting = lowByte(v); });
    addAdjustReal(QStringLiteral("AdjustkTest"), [](AdjustmentParameters& a, double v) { a.kTest = v; });
    addAdjustReal(QStringLiteral("AdjustOutlierFactor"), [](AdjustmentParameters& a, double v) { a.OutlierFactor = v; });

    RectificationOptions* r = &p->RectificationOptions;
    addRange(QStringLiteral("IntersectionSystem"), &p->IntersectionSystem, 0, 5);
    addRange(QStringLiteral("ResamplingType"), &p->ResamplingType, 0, 2);
    addByte(QStringLiteral("RectificationColor"), &p->RectificationColor);
    addRange(QStringLiteral("ColorCombinations"), &p->ColorCombinations, 0, 5);
    addByte(QStringLiteral("DistortionFree"), &p->DistortionFree);
    addByte(QStringLiteral("UseImagePolygon"), &p->UseImagePolygon);
    addRange(QStringLiteral("RectificationMode"), &r->RectificationMode, 0, 2);
    addRange(QStringLiteral("RectificationMethod"), &r->RectificationMethod, 0, 7);
    addRange(QStringLiteral("OrthophotoMethod"), &r->OrthophotoMethod, 0, 2);
    addRange(QStringLiteral("PlaneRectMethod"), &r->PlaneRectMethod, 0, 4);
    addRange(QStringLiteral("DiffRectMethod"), &r->DiffRectMethod, 0, 1);
    addRange(QStringLiteral("CoordinatePlane"), &r->CoordinatePlane, 0, 3);
    addInt(QStringLiteral("PolynomialOrder"), [p](int v) { p->PolynomialOrder = v; });
    addByte(QStringLiteral("ResectionMethod"), &p->ResectionMethod);
    addByte(QStringLiteral("ResectionApprox"), &p->ResectionApprox);
    addByte(QStringLiteral("ResectionRawImageCoords"), &p->ResectionRawImageCoords);
    add(QStringLiteral("ResectionUnknowns"), [p](const QString& value, TParameterReader&, int&) {
        // Any name found anywhere in the upper-cased value sets its bit, so case and separators do
        // not matter and other words are ignored: "tra,rot" gives 3. The field starts again from
        // 0, so an empty value clears every bit.
        static const char* const names[] = {"TRA", "ROT", "PRI", "RAD", "TAN", "AFF"};
        const QString upper = value.toUpper();
        p->ResectionUnknowns = 0;
        for (int i = 0; i < 6; ++i)
            if (upper.contains(QLatin1String(names[i])))
                p->ResectionUnknowns |= static_cast<std::uint8_t>(1u << i);
    });
    addByte(QStringLiteral("UseObjectNoise"), &p->UseObjectNoise);
    const std::pair<const char*, OptionalValue*> noise[] = {
        {"SigmaXref", &p->SigmaXref},           {"SigmaYref", &p->SigmaYref},
        {"SigmaZref", &p->SigmaZref},           {"SigmaXloc", &p->SigmaXloc},
        {"SigmaYloc", &p->SigmaYloc},           {"SigmaZloc", &p->SigmaZloc},
        {"SigmaXpic", &p->SigmaXpic},           {"SigmaYpic", &p->SigmaYpic},
        {"NoiseX0", &p->NoiseX0},               {"NoiseY0", &p->NoiseY0},
        {"NoiseZ0", &p->NoiseZ0},               {"NoiseOmega", &p->NoiseOmega},
        {"NoisePhi", &p->NoisePhi},             {"NoiseKappa", &p->NoiseKappa},
        {"PrincDistNoise", &p->PrincDistNoise}, {"PrincPtXNoise", &p->PrincPtXNoise},
        {"PrincPtYNoise", &p->PrincPtYNoise},   {"A1Noise", &p->A1Noise},
        {"A2Noise", &p->A2Noise},               {"A3Noise", &p->A3Noise},
        {"B1Noise", &p->B1Noise},               {"B2Noise", &p->B2Noise},
        {"C1Noise", &p->C1Noise},               {"C2Noise", &p->C2Noise},
    };
    // The same noise keys the writer gives, object and image noise alike, each bound to its Value
    // member.
    for (const auto& [key, value] : noise)
        addReal(QLatin1String(key), &value->Value);
    addReal(QStringLiteral("MaxSigmaLevel"), &p->MaxSigmaLevel);
    addByte(QStringLiteral("UseImageNoise"), &p->UseImageNoise);
    addByte(QStringLiteral("GaussianNoise"), &p->GaussianNoise);
    addByte(QStringLiteral("PixelSystem"), &p->PixelSystem);
    addByte(QStringLiteral("PixelCorrection"), &p->PixelCorrection);
    addByte(QStringLiteral("EpipolarDistortion"), &p->EpipolarDistortion);

    // Older files.
    addReal(QStringLiteral("MaxErrorInterior"), &p->AdjustmentPar[InteriorAdjustment].MaxError);
    addReal(QStringLiteral("MaxErrorRelative"), &p->AdjustmentPar[RelativeAdjustment].MaxError);
    // The iterations are raised to at least 20: 5 becomes 20, while 30 stays 30.
    addInt(QStringLiteral("MaxRelOriIterations"),
           [p](int v) { p->AdjustmentPar[RelativeAdjustment].MaxIterations = std::max(v, 20); });
}

}  // namespace

// The table is built once, on the first call, and shared by IsParameterKey and
// ReadFunctionParameter.
static const TFunctionKeys& functionKeys()
{
    static const TFunctionKeys keys;
    return keys;
}

// Takes an upper-case key. True for the keys the main loop handles itself and for any key of the
// layout, function or algorithm block, so doubled and split keys are judged against one list.
bool IsParameterKey(const QString& upperKey)
{
    return upperKey == QLatin1String("VERSION") || upperKey == QLatin1String("USERBUTTONS") ||
           upperKey == QLatin1String("BUTTON") || IsLayoutKey(upperKey) || functionKeys().find(upperKey) ||
           IsAlgorithmKey(upperKey);
}

bool IsKeyFragment(const QString& trimmedLine)
{
    // A bare piece of a key: 1 to 64 letters, digits or '_' and nothing else, as a line break
    // inside a key leaves it.
    if (trimmedLine.isEmpty() || trimmedLine.size() > 64)
        return false;
    return std::all_of(trimmedLine.begin(), trimmedLine.end(),
                       [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

QString SplitKeyOf(const QString& previousTrimmed, const QString& trimmedLine,
                   const std::function<bool(const QString&)>& isKey)
{
    // The piece on the previous data line is joined with the key part of this line, and the joined
    // key is returned only if isKey knows it: "Catch" then "Radius=3" gives "CatchRadius" only
    // when CATCHRADIUS is a known key.
    if (!IsKeyFragment(previousTrimmed) || !IsKeyLine(trimmedLine))
        return {};
    const QString joined = previousTrimmed + trimmedLine.left(trimmedLine.indexOf(QLatin1Char('=')));
    return isKey(UpperKey(joined)) ? joined : QString();
}

bool ReadFunctionParameter(TParameterReader& reader, const QString& upperKey, const QString& value, int& adjustment)
{
    // False for a key the function block does not know, so the caller offers it to the algorithm
    // block next. True even when the handler refused the value, since the key still belongs to
    // this block.
    const TFunctionKeys::Handler* handler = functionKeys().find(upperKey);
    if (!handler)
        return false;
    (*handler)(value, reader, adjustment);
    return true;
}

// ---- The parameter file --------------------------------------------------------------------------

namespace {

// The user tool-bar set made by the reader; UserButtons() points at it.
std::unique_ptr<TExercise>& ownedUserButtons()
{
    // Owns the set only when this file made it; a set that UserButtons() points at from elsewhere
    // is used but not owned.
    static std::unique_ptr<TExercise> buttons;
    return buttons;
}

TExercise& userButtonSet()
{
    // An owned set is made, and UserButtons() pointed at it, only when there is no set yet.
    TExercise*& buttons = UserButtons();
    if (!buttons) {
        ownedUserButtons() = std::make_unique<TExercise>();
        buttons = ownedUserButtons().get();
    }
    return *buttons;
}

}  // namespace

int WriteParameterFile()
{
    TTextFile f;
    // The file named in ApplicationSettings is rewritten; if it does not open, nothing is written
    // and the open status is returned.
    int status = OpenTextFile(f, ApplicationSettings.ParameterFile, tmRewrite);
    if (status != tsOk)
        return status;
    QString created;
    DateTimeToText(false, SystemFormatSettings(), created,
                   EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
    f.WriteLine(QStringLiteral("# Tevo"));
    f.WriteLine(QStringLiteral("# Default settings of the program"));
    f.WriteLine(QStringLiteral("# Created on: ") + created);
    f.WriteLine(QStringLiteral("# Global layout parameters"));
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(QStringLiteral("# CAUTION: This protocol should not be edited!"));
    f.WriteLine(QStringLiteral("#"));
    // The reader takes the Version line and ignores its value. The three blocks follow, with the
    // function block's AdjustmentPar lines ahead of their Adjust lines.
    f.WriteLine(ParameterSeparatorLine());
    f.WriteLine(QStringLiteral("Version=Tevo Version"));
    WriteLayoutParameters(f);
    WriteFunctionParameters(f);
    WriteAlgorithmParameters(f, false);
    return f.Commit();
}

// A key the file gave already (first in line first): the line is named and left out, with the lines
// that belong to it (value lines, a style group's members, a list's names) up to the next key of the
// file, so that neither its values nor those lines are taken.
static void leaveOutDoubledKey(TParameterReader& reader, const std::function<bool(const QString&)>& isKey, int first,
                               QSet<int>* taken, const QString& raw)
{
    // The doubled key's line and every line swallowed after it go into the taken set when one is
    // given.
    const int keyLine = reader.LineNumber();
    if (taken)
        taken->insert(keyLine);
    QString next;
    int lines = 0;
    // The run stops at a blank line, a comment, a line holding "//" or a key line of a parameter,
    // image-block or project-file key; that line is handed back to the main loop. Any other line,
    // including the line of a key none of these know, counts as belonging to the doubled key.
    while (reader.ReadRawLine(next)) {
        const QString t = next.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')) || t.contains(QLatin1String("//")) ||
            (IsKeyLine(t) && (isKey(KeyOfLine(t)) || IsProjectFileKey(KeyOfLine(t))))) {
            reader.HandBack(next);
            break;
        }
        if (taken)
            taken->insert(reader.LineNumber());
        ++lines;
    }
    reader.Refuse(QStringLiteral("the key stands in line %1 already; ").arg(first) +
                  (lines == 0 ? QStringLiteral("the line is left out")
                              : QStringLiteral("the line and the %1 line%2 after it are left out")
                                    .arg(lines)
                                    .arg(lines == 1 ? QString() : QStringLiteral("s"))),
                  keyLine, raw);
}

// When taken is given, every line that belongs to a key goes into it. If the file does not open,
// status keeps what OpenTextFile set and nothing is read.
static void readParameterFile(const QString& fileName, int& status, QSet<int>* taken)
{
    TTextFile f;
    bool opened = false;
    OpenTextFile(f, fileName, tmRead, opened, status);
    if (!opened)
        return;
    status = tsOk;
    // The folder of the file, handed to the algorithm block for names written relative to it.
    const QString baseFolder = QFileInfo(fileName).absolutePath();
    TParameterReader reader(f);
    // Stays -1 until a valid AdjustmentPar line sets it.
    int adjustment = -1;
    bool buttonsStarted = false;
    QString raw;
    QString previous;  // the data line before
    const auto isKey = [](const QString& upperKey) { return IsParameterKey(upperKey) || IsImageBlockUpperKey(upperKey); };
    // The keys taken so far, with their lines; an Adjust key counts once per adjustment.
    QHash<QString, int> keyLines;
    while (reader.ReadRawLine(raw)) {
        // On a SeparatorChars line tabs become "<TAB>" before trimming, so a tab given as a
        // separator is not trimmed away.
        if (raw.contains(QLatin1String("SeparatorChars")))
            raw.replace(QLatin1Char('\t'), QLatin1String("<TAB>"));
        const QString line = raw.trimmed();
        // "EXIT" in any case ends the file; the lines after it are not read.
        if (line.compare(QLatin1String("EXIT"), Qt::CaseInsensitive) == 0)
            break;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.contains(QLatin1String("//")))
            continue;
        // previous moves on with every data line, key or not, before the split check, so a piece
        // can only join the line right after it. A mended line is skipped whole: its value goes
        // neither to the joined key nor to its own key.
        const QString before = std::exchange(previous, line);
        // Mends a line break inside a key giving its value to another key ("PointBanner" + "PointColor=0").
        if (!SplitKeyOf(before, line, isKey).isEmpty())
            continue;
        const QString key = KeyOfLine(line);
        // Lines without '=', or starting with '=', give no key and are passed over; a bare piece
        // of a key waits here for the next line.
        if (key.isEmpty())
            continue;
        const QString value = ValueOfLine(line);
        int v = 0;
        // The loop handles these three keys itself, so their lines are marked here and not by a
        // block reader.
        if (taken && (key == QLatin1String("VERSION") || key == QLatin1String("USERBUTTONS") ||
                      key == QLatin1String("BUTTON")))
            taken->insert(reader.LineNumber());
        if (key == QLatin1String("VERSION"))
            continue;
        // Mends a key met again taking the second value without a word ("CatchRadiusImage=15" then "=7").
        if (key != QLatin1String("BUTTON") && key != QLatin1String("ADJUSTMENTPAR") && IsParameterKey(key) &&
            !IsImageBlockUpperKey(key)) {
            // Adjust keys are counted per adjustment as "KEY#index", so AdjustMaxError for set 0
            // and for set 1 is not a doubled key; while the index is -1 they are not counted.
            // BUTTON, ADJUSTMENTPAR and image-block keys are not checked for doubles.
            const bool adjustKey = key.startsWith(QLatin1String("ADJUST"));
            if (!adjustKey || adjustment >= 0) {
                const QString counted = adjustKey ? key + QLatin1Char('#') + QString::number(adjustment) : key;
                if (const auto first = keyLines.constFind(counted); first != keyLines.constEnd()) {
                    leaveOutDoubledKey(reader, isKey, *first, taken, raw);
                    continue;
                }
                keyLines.insert(counted, reader.LineNumber());
            }
        }
        if (key == QLatin1String("USERBUTTONS")) {
            // Any nonzero integer shows the user tool bar and 0 hides it; a value that does not
            // read is refused.
            if (TakeInt(reader, value, v))
                LayoutHost().SetUserToolBarVisible(v != 0);
            continue;
        }
        if (key == QLatin1String("BUTTON")) {
            // The value splits at its first colon: "Points:File/Import" gives the caption "Points"
            // and the path "File/Import", looked up as ":File:Import" in the main menu. Without a
            // colon the whole value is the caption and the path is empty. A path the menu lacks
            // gives an empty object name; the path as written is kept on the newest button.
            TExercise& buttons = userButtonSet();
            // A file's buttons replace those of an earlier file instead of piling up behind them.
            if (!buttonsStarted)
                buttons.Buttons.clear();
            buttonsStarted = true;
            const qsizetype colon = value.indexOf(QLatin1Char(':'));
            const QString caption = colon < 0 ? value : value.left(colon);
            const QString path = colon < 0 ? QString() : value.mid(colon + 1);
            QString lookup = path;
            lookup.replace(QLatin1Char('/'), QLatin1Char(':'));
            const std::vector<TMenuItemInfo> menu = LayoutHost().MainMenu();
            const TMenuItemInfo* item = FindMenuItem(menu, QLatin1Char(':') + lookup);
            SetButtonAction(buttons, -1, caption, item ? item->ObjectName : QString());
            buttons.Buttons.back().MenuPath = path;
            continue;
        }
        // The key is taken from the line once for all three blocks.
        const int keyLine = reader.LineNumber();
        reader.RecordLines(taken);
        const bool known = ReadLayoutParameter(reader, key, value) ||
                           ReadFunctionParameter(reader, key, value, adjustment) ||
                           ReadAlgorithmParameter(reader, key, value, baseFolder);
        reader.RecordLines(nullptr);
        if (known && taken)
            taken->insert(keyLine);
    }
    f.Close();
    // The tool bar is built from whatever set UserButtons() points at, even when this file gave no
    // BUTTON line.
    if (const TExercise* buttons = UserButtons())
        Services().BuildButtonToolBar(*buttons);
    // Only a good status is changed: any refusal logs the count and turns the status into
    // tsFieldUnreadable.
    if (status == tsOk && reader.Refused() > 0) {
        // What did read stays; the refused keys are reported.
        LogRefusedLines(fileName, reader.Refused());
        status = tsFieldUnreadable;
    }
}

void ReadParameterFile(const QString& fileName, int& status)
{
    // Reads without recording the lines taken.
    ReadParameterFile(fileName, status, nullptr);
}

void ReadParameterFile(const QString& fileName, int& status, QSet<int>* takenLines)
{
    // The reading runs inside CatchAllocationFailure, and its result becomes the status; on a
    // normal run that is the status the reader set.
    status = CatchAllocationFailure([&] {
        readParameterFile(fileName, status, takenLines);
        return status;
    });
}

void ResetParameterFile()
{
    // The pointer is cleared first, and only when it points at the owned set, so UserButtons()
    // never keeps the destroyed set; a set owned elsewhere stays in place.
    if (UserButtons() == ownedUserButtons().get())
        UserButtons() = nullptr;
    ownedUserButtons().reset();
}
