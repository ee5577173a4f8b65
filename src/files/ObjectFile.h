#pragma once
// Object files: the native ".xyz" file of the project's bodies, plain point lists in the column
// layouts of ObjectFormatNames and the object-point sections of foreign protocols.
//
// The number forms below are shared by every file that follows the object file's rules (side
// files, STL, orientation and model files). Reals in these files always use "." as decimal point,
// whatever the program-wide decimal sign holds.

#include <QString>
#include <QStringView>

#include <string>

class TTextFile;
class TevoServices;

// ---- Number forms -------------------------------------------------------------------------------

// E-form: 23 characters, a blank or "-", one digit, ".", 14 digits, "E", sign, four exponent digits
// (1234.5 gives " 1.23450000000000E+0003"). Non-finite values give "NaN", "Inf" or "-Inf".
QString EFormText(double value);
// F-form(n): fixed point with n decimals, no padding; exact halves are rounded away from zero.
QString FFormText(double value, int decimals);
// I-form(w): the integer right-aligned in w characters (w <= 0: plain decimal).
QString IFormText(int value, int width);

// Gathers lines of text and numbers and hands them to a writer in large pieces, so that writing a
// million number lines costs no allocation per number.
class TNumberLineWriter {
public:
    explicit TNumberLineWriter(TTextFile& file);
    ~TNumberLineWriter();  // flushes
    TNumberLineWriter(const TNumberLineWriter&) = delete;
    TNumberLineWriter& operator=(const TNumberLineWriter&) = delete;

    void Text(QStringView text);
    void Ascii(const char* text);
    void Char(char c);
    void EForm(double value);
    void FForm(double value, int decimals);
    void Int(int value, int width = 0);
    void EndLine();  // CR LF
    void Line(QStringView text)
    {
        Text(text);
        EndLine();
    }
    // Hands what was gathered to the file.
    void Flush();

private:
    TTextFile& file_;
    QString buffer_;
    std::string scratch_;
};

// Cuts numbers off the front of a line the way CutFloatToken does (the line is trimmed, the token
// ends at the first separator, which is dropped), without allocating. Reals accept "." and the
// program-wide decimal sign as decimal point.
class TNumberCutter {
public:
    TNumberCutter(QStringView line, QChar separator) : rest_(line), separator_(separator) {}

    // A real; false (value untouched) when the token is no number. The token is cut either way.
    bool Real(double& value);
    // A real rounded to the nearest integer (halves to even); false for no number or one outside
    // the integer range.
    bool RoundedInt(int& value);
    // A whole number in plain or "$" hexadecimal notation (TextToInt).
    bool Int(int& value);
    // The next token as text.
    QStringView Token();
    // The uncut rest of the line, trimmed.
    QStringView Rest() const;
    bool AtEnd() const { return Rest().isEmpty(); }

private:
    QStringView rest_;
    QChar separator_;
};

// The progress bar of a file routine: shown at 0 when made (with services given), moved only when
// the position changes, hidden when it goes.
class TFileProgress {
public:
    explicit TFileProgress(TevoServices* services);
    ~TFileProgress();
    TFileProgress(const TFileProgress&) = delete;
    TFileProgress& operator=(const TFileProgress&) = delete;
    bool Active() const { return services_ != nullptr; }
    // Position round(done x 100 / total), 0 for no total.
    void Step(long long done, long long total);

private:
    TevoServices* services_;
    int position_ = 0;
};

// The factor to millimetres of a length unit 0..5 (µm, mm, m, km, inch, ft); false (factor
// untouched) for any other index.
bool LengthUnitFactor(int unit, double& factor);

// A whole line (trimmed) as one real or integer in the rules above.
bool ParseRealText(QStringView text, double& value);
bool ParseIntText(QStringView text, int& value);
