#pragma once
// Working state of the space resection, shared by the collinearity adjustment and the direct linear
// transformation step. One resection runs at a time; nothing here is re-entrant.
// Internal to the resection sources: other code goes through ResectionAdjust.h.

#include "Matrix.h"
#include "TextFiles.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QTextStream;

struct TResectionState {
    int n = 0;  // observations: two rows per active point
    int u = 0;  // unknowns
    MatrixPointer A;   // n x u design matrix
    MatrixPointer l;   // n x 1 observed minus computed
    MatrixPointer x;   // u x 1 corrections
    MatrixPointer N;   // u x u normal matrix, inverted in place into Q
    MatrixPointer h;   // u x 1 right-hand side
    MatrixPointer v;   // n x 1 residuals
    MatrixPointer vv;  // 1 x 1 sum of squared residuals
    // Only with the outlier test: the weights as an n x 1 diagonal, the diagonal of Qvv, and at the x row
    // of each point the element of Qvv between its x and y rows.
    MatrixPointer p;
    MatrixPointer qvv;
    MatrixPointer qvvxy;
    bool outlierTest = false;
    // Observations whose weight the outlier test lowered (index 1 ... n), and how many are not.
    // vv and sigma0 describe the kept observations only: a down-weighted gross error left in them
    // would hold sigma0 up and hide every smaller one from the test.
    std::vector<unsigned char> reweighted;
    int kept = 0;

    // Direct linear transformation: the matrix and column of the projection centre, L[1..11].
    MatrixPointer dltM;  // 3 x 3
    MatrixPointer dltm;  // 3 x 1
    std::array<double, 12> L{};

    QTextStream* protocol = nullptr;  // not owned
    double sigma0 = 0.0;
    int outliers = 0;                 // outliers found in the latest call
    std::vector<double> stdDev;       // standard deviations of the unknowns
};

TResectionState& ResectionState();

struct ImageParameterSet;
// The corrections x of the latest pass applied to the working form of the orientation and the
// estimated interior fields (method 1).
void ApplyResectionCorrections(ImageParameterSet& par, std::uint8_t Flags);

// Protocol helpers: a whole line (CR LF appended) into the open protocol, nothing without one.
void ResectionWriteLine(const QString& text);
// Fixed point with `decimals` decimals right-aligned in `width` (0: no padding); "." as decimal point.
QString ResectionFixed(double value, int width, int decimals);
// An integer right-aligned in `width`.
QString ResectionInt(long long value, int width);
// Scientific notation in 23 characters: sign or blank, one digit, ".", 14 digits, "E", the
// exponent's sign and four digits.
QString ResectionSci(double value);

inline constexpr double ResectionRadToDeg = 57.295779513082320877;

// A protocol file: the passes write into Stream(); Close() hands the text to the file and commits
// it, so a failed run never leaves a half-replaced protocol behind.
class TResectionProtocolFile {
public:
    TResectionProtocolFile();
    ~TResectionProtocolFile();
    TResectionProtocolFile(const TResectionProtocolFile&) = delete;
    TResectionProtocolFile& operator=(const TResectionProtocolFile&) = delete;

    // The name goes through ProtocolFileName; mode tmRewrite or tmAppend. Returns the open status.
    int Open(const QString& name, int mode);
    // nullptr while not open.
    QTextStream* Stream();
    // The underlying file, for writers of their own; what the stream holds is moved there first.
    TTextFile& File();
    // Writes what is left and commits; the file's status (0 when nothing was open).
    int Close();

private:
    void Flush();
    TTextFile file_;
    QString text_;
    std::unique_ptr<QTextStream> stream_;
};
