#pragma once
// Object files: the native ".xyz" file of the project's bodies, plain point lists in the column
// layouts of ObjectFormatNames and the object-point sections of foreign protocols.
//
// The number forms below are shared by every file that follows the object file's rules (side
// files, STL, orientation and model files). Reals in these files always use "." as decimal point,
// whatever the program-wide decimal sign holds.

#include <QString>
#include <QStringView>

#include <vector>

class TBodyRecord;
class TBodyStructure;
class TTextFile;
class TevoServices;
class TNumberLineWriter;
struct ObjectPointRecord;
struct Transformation3D;

// Format codes (ObjectFormatNames).
enum ObjectFileFormat : int {
    ofInternal = 0,
    ofAicon = 1,
    ofAxOri = 2,
    ofPtXYZCode = 3,
    ofPtXYZ = 4,
    ofXYZ = 5,
    ofPtXYZSigma = 6,
    ofPtXYZSigmaCode = 7,
    ofXYZSigma = 8,
    ofBundleDresden = 9,
    ofXYZRGB = 10,
    ofPtXYZSigmaCodeTime = 11,
    ofPtXYZEig = 12,
    ofPtXYZCov = 13,
    ofFreeFormat = 14,
};

// Export set bits.
enum ObjectExportSet : int {
    esPoints = 1,
    esPointCloud = 2,
    esPolygons = 4,
    esTriangles = 8,
    esPointImages = 16,
};

// ---- Object files -------------------------------------------------------------------------------

// Reads the file in the format into the structure. Without a body every "Body" line creates one
// (added to the structure, also under a name already present); a given body receives everything.
// Returns the last body filled after its extents are updated, nil on failure. status := 0, the open
// or read status, -1 (nothing read: no body and no structure, an unknown format, or a line that
// does not fit the free format), 100 when the file ends inside a key's lines, 1004 for a value out
// of range, or a side file's status. On failure a body this call created is taken out again and
// freed; bodies completed before it stay, a given body keeps what was read.
// A point line or a key whose numbers are there but do not read (out of range, infinite, NaN,
// mistyped, or carried out of range by the unit) is refused and counted; the rest of the file is
// read, the count goes to the log, and the status is 1004 with the bodies read returned. Coordinates c become
// (c x unit + shift) x scale, with the unit of the file's "Unit" line (1 without); a scale of 0
// in the transformation is set to 1. Side files named by relative paths are taken from the object
// file's folder.
TBodyRecord* ReadObjectFile(const QString& fileName, TBodyStructure* structure, TBodyRecord* body, int format,
                            int& status, Transformation3D& transformation, TevoServices* progress);

// The import command: kind 1 native, 2 AICON, 3 STL, 4 Ax.Ori, 5 Bundle Dresden, 6 X Y Z, 7 the
// import options' format; the import options' transformation is used on a copy. Nil for any other
// kind (status -1).
TBodyRecord* ImportObjects(const QString& fileName, TBodyStructure* structure, TBodyRecord* body, int kind,
                           int& status, TevoServices* progress);

// Writes the body at the index, or every body when the index is < 0, in the format. Native files
// (format 0) hold the body keys and points always and, by the export set, polygons and the side
// files of cloud, mesh and point images; these are written into the object file's folder under
// their base names (the cloud only when modified, in archive mode, or when its file is missing),
// named after the object file with any "$Backup_" prefix dropped. A "$Backup_" object file (the
// autosave's) writes its side files as "$Backup_" + those names and leaves the bodies' names and
// marks as they are. With archive or namesOnly the
// object file names its side files beside it without folders. Plain lists hold the points and, with esPointCloud, the
// clouds in the same file. Returns 0, the open or write status, a side file's status, or -1 when
// nothing was written (no structure, an index out of range, a format without writer, nothing to
// write in a plain list).
int ExportObjects(const QString& fileName, bool append, bool skipInactive, bool archive, int format,
                  TBodyStructure* structure, int index, int exportSet, TevoServices* progress,
                  bool namesOnly = false);

// Point lines of the format (see ExportObjects); with unitFlag X, Y, Z and the deviations are
// divided by the factor of the current object unit. Decimals < 0 give the E-form, otherwise the
// F-form with at least 10 decimals. Format 0 writes inactive points with their numbers negated
// unless skipInactive leaves them out.
void WritePointList(TNumberLineWriter& out, const std::vector<ObjectPointRecord>& points, bool unitFlag, int format,
                    int decimals, bool skipInactive);
// One point line: coordinates, code and number of the point, SX, SY, SZ of the deviation record.
void WritePointLine(TNumberLineWriter& out, const ObjectPointRecord& point, const ObjectPointRecord& deviations,
                    bool unitFlag, int format, int decimals);

// The body's cloud as object-point lines of the format (numbered 1, 2, ...; format 10 with the
// colours), 16 decimals. Returns 0, the open or write status, or -1 without a cloud.
int ExportPointCloud(const QString& fileName, const TBodyRecord* body, bool unitFlag, int format, bool append,
                     TevoServices* progress);

// Lines (not comments) whose first word is "Body"; 0 when the file does not open.
int CountBodiesInFile(const QString& fileName);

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
    char* room(size_t n);  // space for n bytes at the end of the text
    void put(const char* text, size_t n);

    TTextFile& file_;
    std::vector<char> buffer_;  // UTF-8; the first used_ bytes hold text
    size_t used_ = 0;
};

// Cuts numbers off the front of a line the way CutFloatToken does (the line is trimmed, the token
// ends at the first separator, which is dropped), without allocating. Reals read as TextToFloat
// reads them: "." or the program-wide decimal sign, or a "," after a digit, as decimal point.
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
    // Some token cut so far was meant as a number but did not read (IsNumberLike): a value out of
    // range, infinite, NaN or mistyped, as opposed to a word.
    bool Garbled() const { return garbled_; }
    // The first such token, for the user's message.
    QString GarbledToken() const { return garbledToken_; }
    // Some token cut so far was there but did not read, a word among them.
    bool Unread() const { return !unreadToken_.isNull(); }
    QString UnreadToken() const { return unreadToken_; }

private:
    bool noteFailure(QStringView token);

    QStringView rest_;
    QChar separator_;
    bool garbled_ = false;
    QString garbledToken_;
    QString unreadToken_;
};

// The lines of an open text file, with the line given last able to be given again, and the count
// of lines the text reader passed over right before it (a NUL byte, an overlong line: each named
// by the reader), so that a reader of a group of value lines sees a line missing from the group
// instead of taking the next line in its place.
class TLineSource {
public:
    explicit TLineSource(TTextFile& file) : file_(file) {}
    // False at the end of the file or on a read error.
    bool Next(QString& line);
    // The line Next gave last is given again by the next call (with no lines passed over).
    void PutBack() { back_ = true; }
    // The file line of the line Next gave last (1 for the first).
    int Number() const { return number_; }
    // Lines passed over right before the line Next gave last.
    int Passed() const { return passed_; }
    TTextFile& File() { return file_; }

private:
    TTextFile& file_;
    QString last_;
    bool back_ = false;
    int number_ = 0;
    int passed_ = 0;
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

// A whole line (trimmed) as one real or integer in the rules above (TextToFloat, TextToInt).
bool ParseRealText(QStringView text, double& value);
bool ParseIntText(QStringView text, int& value);
