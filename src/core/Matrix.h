#pragma once
// Dense matrices of Doubles for the least-squares adjustments.
//
// A matrix owns one contiguous row-major block; M[i][j] addresses row i = 1..rows and column j = 1..cols.
// The operations take the sizes from the caller, as the adjustments always know them; a size that differs
// from the matrix's own is a caller error and trips an assertion in debug builds. Results go into matrices
// the caller has created with the right sizes. A product's result must be a different matrix from its
// operands; MatrixCopy, MatrixSubtract and MatrixScale may write into an operand.

#include <cassert>
#include <cstddef>
#include <vector>

class QString;
class QTextStream;
class TTextFile;

class MatrixPointer {
public:
    MatrixPointer() = default;
    MatrixPointer(int rows, int cols, double value = 0.0) { Assign(rows, cols, value); }

    // Row i (1-based) such that row[j] is element (i, j) with j 1-based.
    double* operator[](int i)
    {
        CheckRow(i);
        return Base() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(cols_);
    }
    const double* operator[](int i) const
    {
        CheckRow(i);
        return Base() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(cols_);
    }

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    bool IsEmpty() const { return storage_.empty(); }
    bool HasSize(int rows, int cols) const { return !storage_.empty() && rows_ == rows && cols_ == cols; }

    // Every element, row after row: Elements()[0] is element (1, 1).
    double* Elements() { return Base() + 1; }
    const double* Elements() const { return Base() + 1; }
    std::size_t Count() const { return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_); }

    void Assign(int rows, int cols, double value);
    void Release();

private:
    // Slot 0 of the storage is unused, so that 1-based row pointers never point before the block.
    double* Base() { return storage_.data(); }
    const double* Base() const { return storage_.data(); }
    void CheckRow([[maybe_unused]] int i) const { assert(i >= 1 && i <= rows_); }

    std::vector<double> storage_;
    int rows_ = 0;
    int cols_ = 0;
};

// Printout switch of MatrixDebugPrint; on at program start, the computations set it from their report level.
extern bool MatrixDebug;
// Restores the start-up state of this module (MatrixDebug on).
void ResetMatrixModule();

// Allocates rows x cols elements set to value; err := 0.
void MatrixCreate(MatrixPointer& M, int rows, int cols, double value, int& err);
void MatrixCreate(MatrixPointer& M, int rows, int cols, double value = 0.0);
// Releases the storage; err := 0.
void MatrixFree(MatrixPointer& M, int rows, int cols, int& err);
void MatrixFree(MatrixPointer& M, int rows, int cols);
// n x n: value on the diagonal, 0 elsewhere.
void MatrixSetDiagonal(MatrixPointer& M, int n, double value);

// While MatrixDebug is on: a titled printout of M, each element fixed-point in `width` characters.
void MatrixDebugPrint(QTextStream& file, const QString& name, const MatrixPointer& M, int rows, int cols,
                      int width, int decimals);
void MatrixDebugPrint(TTextFile& file, const QString& name, const MatrixPointer& M, int rows, int cols,
                      int width, int decimals);

// C = A B (rowsA x colsB).
void MatrixMultiply(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int colsA,
                    int rowsB, int colsB);
// C = At B (colsA x colsB).
void MatrixAtB(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int colsA, int rowsB,
               int colsB);
// C = A Bt (rowsA x rowsB).
void MatrixABt(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int colsA, int rowsB,
               int colsB);
// B = At (A rows x cols, B cols x rows).
void MatrixTranspose(const MatrixPointer& A, MatrixPointer& B, int rows, int cols);
void MatrixCopy(const MatrixPointer& A, MatrixPointer& B, int rows, int cols);
// N = At A (cols x cols).
void MatrixAtA(const MatrixPointer& A, MatrixPointer& N, int rows, int cols);
// N = At diag(p) A with the rows x 1 column of weights p.
void MatrixAtPAVector(const MatrixPointer& A, const MatrixPointer& p, MatrixPointer& N, int rows, int cols);
// N = At P A with a full rows x rows weight matrix P.
void MatrixAtPA(const MatrixPointer& A, const MatrixPointer& P, MatrixPointer& N, int rows, int cols);
// Q = A P At (rows x rows) with P cols x cols.
void MatrixAPAt(const MatrixPointer& A, const MatrixPointer& P, MatrixPointer& Q, int rows, int cols);
// n = At l (cols x 1).
void MatrixAtl(const MatrixPointer& A, const MatrixPointer& l, MatrixPointer& n, int rows, int cols);
// n[i] = sum over k of A[k][i] y[k] x[k]: weights and observations as rows x 1 columns, in either order.
void MatrixAtPlVector(const MatrixPointer& A, const MatrixPointer& x, const MatrixPointer& y, MatrixPointer& n,
                      int rows, int cols);
// n = At P l reading only the diagonal of the rows x rows matrix P.
void MatrixAtPlDiagonal(const MatrixPointer& A, const MatrixPointer& P, const MatrixPointer& l, MatrixPointer& n,
                        int rows, int cols);
// y = A x (rows x 1).
void MatrixAx(const MatrixPointer& A, const MatrixPointer& x, MatrixPointer& y, int rows, int cols);
// C = A - B element by element.
void MatrixSubtract(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rows, int cols);
// B = s A element by element.
void MatrixScale(const MatrixPointer& A, MatrixPointer& B, int rows, int cols, double s);

// In-place inverse by cyclic exchange steps without pivot search (meant for positive definite normal
// equations). err := 2001 when a pivot falls below 1e-15; M is then partly transformed and unusable.
void MatrixInvert(MatrixPointer& M, int n, int& err);
// In-place inverse of the diagonal; err := 2001 at the first diagonal element below 1e-15.
void MatrixInvertDiagonal(MatrixPointer& M, int n, int& err);

// Eigenvalues (diagonal of D) and eigenvectors (columns of V) of the symmetric n x n matrix A by five
// Jacobi sweeps. MaxIndex is the first index of the largest positive eigenvalue, MinIndex that of the
// smallest. Returns 0, or 2010 when no eigenvalue is positive (MaxIndex is then 0 and must not be used).
[[nodiscard]] int MatrixEigenJacobi(const MatrixPointer& A, MatrixPointer& D, MatrixPointer& V, int n,
                                    int& MinIndex, int& MaxIndex);
