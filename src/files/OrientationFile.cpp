/*
 * Writes one image's exterior orientation in one of three layouts and reads the keyword-block
 * layout back into an image record. Writing goes through a TNumberLineWriter over an opened
 * TTextFile. Reading goes through DataLines, which drops blank and "#" lines and can hold one line
 * back. This lets readNumberLines take the value lines after an "ExteriorOrient=" or
 * "RotationMatrix=" key and hand a key line it meets too early back to the main loop.
 * ReadOrientationFile runs the reader inside CatchAllocationFailure, whose result becomes the
 * status.
 */
#include "OrientationFile.h"

#include "ImageRecord.h"
#include "Matrix33.h"
#include "ObjectFile.h"
#include "ReadNotes.h"
#include "Orientation.h"
#include "ReaderGuards.h"
#include "Rotations.h"
#include "StatusCodes.h"
#include "TextFiles.h"

#include <QFileInfo>

namespace {

// Data lines (trimmed, neither empty nor "#") with one line of look-back, so that a value line that
// turns out to be a key line can be handed back.
class DataLines {
public:
    explicit DataLines(TTextFile& file) : file_(file) {}
    // A held line is given before anything new is read. Only one line can be held, so a second
    // Unread before Next replaces the first.
    bool Next(QString& line)
    {
        if (held_) {
            held_ = false;
            line = heldLine_;
            return true;
        }
        QString raw;
        while (file_.ReadLine(raw)) {
            const QString t = raw.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            line = t;
            return true;
        }
        return false;
    }
    void Unread(const QString& line)
    {
        heldLine_ = line;
        held_ = true;
    }

private:
    TTextFile& file_;
    QString heldLine_;
    bool held_ = false;
};

// Splits "key=value"; false without "=".
bool orientationSplitKey(const QString& line, QStringView& key, QStringView& value)
{
    // The split is at the first "=": "a=b=c" gives key "a" and value "b=c". Only the whole line
    // was trimmed, so "ImageNumber =5" gives the key "ImageNumber " and matches no key.
    const qsizetype p = line.indexOf(QLatin1Char('='));
    if (p < 0)
        return false;
    key = QStringView(line).left(p);
    value = QStringView(line).mid(p + 1);
    return true;
}

bool orientationIsKey(QStringView key, const char* name)
{
    return key.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

// lineCount lines of perLine numbers each. A key line met early ends the group and is handed back;
// the values after it stay 0. A line that holds no key is taken as the group's next line: a number of
// it that does not read stays 0 and the line is named, so that one damaged line costs only its values.
void readNumberLines(DataLines& lines, const TTextFile& file, double* values, int lineCount, int perLine)
{
    // All values are zeroed first, so those a short or early-ended group never reaches stay 0.
    for (int k = 0; k < lineCount * perLine; ++k)
        values[k] = 0.0;
    for (int l = 0; l < lineCount; ++l) {
        QString line;
        if (!lines.Next(line))
            return;
        // Any line holding "=" counts as a key line, even inside a value group.
        if (line.contains(QLatin1Char('='))) {
            lines.Unread(line);
            return;
        }
        // Tokens are blank-separated. A missing or unreadable token leaves its slot at 0, and the
        // line is named once.
        TNumberCutter cutter(line, QLatin1Char(' '));
        bool whole = true;
        for (int k = 0; k < perLine; ++k) {
            double v = 0;
            if (cutter.Real(v))
                values[l * perLine + k] = v;
            else
                whole = false;
        }
        if (!whole)
            NoteNotTaken(file.FileName(), file.LineNumber(), line, QLatin1String(NoteUnreadable));
    }
}

}  // namespace

void WriteOrientationFile(const QString& fileName, bool append, int layout, int imageNumber,
                          const ExteriorOrientation& exterior, int& status)
{
    const bool appending = append && WrittenFileExists(fileName);  // also what the save in progress wrote
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, appending ? tmAppend : tmRewrite, opened, status);
    if (!opened)
        return;
    {
        // This scope makes the writer's destructor flush before Close below. Closing first would
        // drop the gathered text.
        TNumberLineWriter out(file);
        const ExteriorOrientation& e = exterior;
        const Matrix3x3& R = e.RotationMatrix;
        switch (layout) {
        case ofKeywordBlock:
            out.Ascii("#  Exterior orientation of image ");
            out.Int(imageNumber);
            out.EndLine();
            out.Ascii("ImageNumber=");
            out.Int(imageNumber);
            out.EndLine();
            out.Ascii("RotationOrder=");
            out.Int(e.RotationOrder);
            out.EndLine();
            out.Ascii("ExteriorOrient=6");
            out.EndLine();
            // Six values, one per line, the shape the reader takes back with readNumberLines(...,
            // 6, 1).
            for (double v : {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa}) {
                out.EForm(v);
                out.EndLine();
            }
            out.Ascii("RotationMatrix=9");
            out.EndLine();
            // Three lines of three values, matching the reader's readNumberLines(..., 3, 3).
            for (int i = 1; i <= 3; ++i) {
                out.EForm(R(i, 1));
                out.Char(' ');
                out.EForm(R(i, 2));
                out.Char(' ');
                out.EForm(R(i, 3));
                out.EndLine();
            }
            out.Ascii("CoordSystem=");
            out.Int(e.CoordSystem);
            out.EndLine();
            // The blank line separates blocks; the reader skips empty lines.
            out.EndLine();
            break;
        case ofEorLine:
            // Both numbers are right-aligned in 10 characters: image 7 gives nine blanks, "7", six
            // blanks and "-999".
            out.Int(imageNumber, 10);
            out.Int(-999, 10);
            for (double v : {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa}) {
                out.Ascii("  ");
                out.EForm(v);
            }
            out.Ascii("   0  0  0");
            out.EndLine();
            break;
        case ofEoRLine:
            out.Int(imageNumber, 10);
            for (double v : {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa}) {
                out.Char(' ');
                out.EForm(v);
            }
            // All nine elements in their storage order.
            for (double v : R.e) {
                out.Char(' ');
                out.EForm(v);
            }
            out.EndLine();
            break;
        // Any other layout writes nothing, but the file was already opened (rewritten or appended
        // to) and is still closed.
        default:
            break;
        }
    }
    status = file.Close();
}

static int readOrientationFile(const QString& fileName, TImageRecord* image, int& status)
{
    if (!image) {
        status = -1;
        return 1;
    }
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened)
        return 1;

    ExteriorOrientation& e = image->Orientation.Exterior;
    const int number = image->ImageNumber;
    // target decides whether keys are applied; blockBegun marks that the wanted block has started.
    // Example for image 5 with blocks 3, 5 and 7: block 3 is skipped, block 5 is applied with
    // matches = 1, and "ImageNumber=7" breaks the loop. For image 0, keys before any
    // "ImageNumber=" line also apply.
    bool target = number == 0;  // an image numbered 0 takes the first block whatever its number
    bool blockBegun = false;
    int matches = 0;
    DataLines lines(file);
    QString line;
    while (lines.Next(line)) {
        QStringView key, value;
        if (!orientationSplitKey(line, key, value))
            continue;
        int n = 0;
        // Every key needs an integer value, so "ExteriorOrient=" without a count is ignored along
        // with its value lines, which then fail the split and are skipped.
        if (!ParseIntText(value, n))
            continue;  // a value that is not an integer: the key counts as absent
        if (orientationIsKey(key, "ImageNumber")) {
            // The next image's block ends this one.
            if (blockBegun)
                break;
            if (n == number) {
                ++matches;
                target = true;
                blockBegun = true;
            } else if (target) {
                blockBegun = true;
            }
            continue;
        }
        if (!target)
            continue;
        if (orientationIsKey(key, "RotationOrder")) {
            // Mends an order outside the rotation table, which would give no rotation matrix.
            if (n >= 0 && n <= 4)
                e.RotationOrder = uint8_t(n);
            else
                NoteNotTaken(fileName, file.LineNumber(), line, QLatin1String(NoteOutOfRange));
        } else if (orientationIsKey(key, "ExteriorOrient")) {
            // The matrix is rebuilt from the angles with the rotation order as it stands now, so
            // "RotationOrder=" must come earlier. A later "RotationMatrix=" replaces the result.
            double v[6];
            readNumberLines(lines, file, v, 6, 1);
            e.X0 = v[0];
            e.Y0 = v[1];
            e.Z0 = v[2];
            e.Omega = v[3];
            e.Phi = v[4];
            e.Kappa = v[5];
            RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        } else if (orientationIsKey(key, "RotationMatrix")) {
            if (n > 0) {
                Matrix3x3 R;
                readNumberLines(lines, file, R.e, 3, 3);
                // A matrix with determinant 0, for example one left all zero by a group cut short,
                // becomes the identity.
                if (Matrix33Determinant(R) == 0.0)
                    Matrix33Identity(R);
                e.RotationMatrix = R;
            }
        } else if (orientationIsKey(key, "CoordSystem")) {
            if (n >= 0 && n <= 5)
                e.CoordSystem = uint8_t(n);
            else
                NoteNotTaken(fileName, file.LineNumber(), line, QLatin1String(NoteOutOfRange));
        }
    }
    // The status is taken before Close, and Close's own result is not kept.
    status = file.Status();
    file.Close();
    return matches;
}

int ReadOrientationFile(const QString& fileName, TImageRecord* image, int& status)
{
    int result = 0;
    // The lambda stores the read status, and the wrapper's result then overwrites it.
    status = CatchAllocationFailure([&] {
        result = readOrientationFile(fileName, image, status);
        return status;
    });
    return result;
}
