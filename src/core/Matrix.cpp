/*
 * Implements the dense-matrix operations of the adjustments: storage set-up and release, products
 * built on three loop kernels, element-wise arithmetic, in-place inversion and a Jacobi eigen
 * decomposition. Each public routine first checks the caller's sizes and, for products, that the
 * result is not an operand, then runs a kernel or an inline loop over 1-based row pointers.
 * Outputs are overwritten rather than added to: each routine clears or assigns every element it
 * produces. MatrixDebug is the only shared state, and it gates both printout routines.
 */
#include "Matrix.h"

#include "StatusCodes.h"
#include "TextFiles.h"

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numbers>

// Both printout routines test this at entry; ResetMatrixModule puts back this start value.
bool MatrixDebug = true;

void ResetMatrixModule()
{
    MatrixDebug = true;
}

namespace {

// Debug-build check that the caller passes the sizes the matrix was created with.
inline void CheckSize([[maybe_unused]] const MatrixPointer& M, [[maybe_unused]] int rows, [[maybe_unused]] int cols)
{
    assert(M.HasSize(rows, cols));
}

// Debug-build check that a product does not write into one of its operands.
inline void CheckDistinct([[maybe_unused]] const MatrixPointer& result, [[maybe_unused]] const MatrixPointer& operand)
{
    assert(&result != &operand);
}

void Clear(MatrixPointer& M)
{
    // Clears only the rows x cols elements; slot 0 before them stays as Assign left it.
    std::fill_n(M.Elements(), M.Count(), 0.0);
}

// C = At B for A rows x colsA, B rows x colsB: streams once over the rows of A and B, each sum over k in order.
void AtBKernel(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rows, int colsA, int colsB)
{
    // C must start at zero because the k loop adds the contribution of each row pair into every
    // element. Example: A = [1; 2] and B = [3; 4] give C = 1*3 + 2*4 = 11.
    Clear(C);
    for (int k = 1; k <= rows; ++k) {
        const double* __restrict a = A[k];
        const double* __restrict b = B[k];
        for (int i = 1; i <= colsA; ++i) {
            const double aki = a[i];
            double* __restrict c = C[i];
            for (int j = 1; j <= colsB; ++j)
                c[j] += aki * b[j];
        }
    }
}

// C = A B for A rowsA x inner, B inner x colsB.
void MultiplyKernel(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int inner,
                    int colsB)
{
    for (int i = 1; i <= rowsA; ++i) {
        const double* __restrict a = A[i];
        double* __restrict c = C[i];
        // c + 1 is element 1 because row pointers are 1-based; each row of C is zeroed just before
        // its sums, so no Clear of the whole matrix is needed.
        std::fill_n(c + 1, colsB, 0.0);
        for (int k = 1; k <= inner; ++k) {
            const double aik = a[k];
            const double* __restrict b = B[k];
            for (int j = 1; j <= colsB; ++j)
                c[j] += aik * b[j];
        }
    }
}

// C = A Bt for A rowsA x inner, B rowsB x inner: dot products of rows.
void ABtKernel(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int inner, int rowsB)
{
    for (int i = 1; i <= rowsA; ++i) {
        const double* __restrict a = A[i];
        double* __restrict c = C[i];
        for (int j = 1; j <= rowsB; ++j) {
            const double* __restrict b = B[j];
            double sum = 0.0;
            for (int k = 1; k <= inner; ++k)
                sum += a[k] * b[k];
            // Each element is assigned, not added to, so C needs no clearing beforehand.
            c[j] = sum;
        }
    }
}

// Copies the upper triangle of the symmetric n x n matrix N into its lower triangle.
void MirrorUpper(MatrixPointer& N, int n)
{
    // Row 1 has no element left of the diagonal, so mirroring starts at row 2.
    for (int i = 2; i <= n; ++i) {
        double* row = N[i];
        for (int j = 1; j < i; ++j)
            row[j] = N[j][i];
    }
}

} // namespace

void MatrixPointer::Assign(int rows, int cols, double value)
{
    assert(rows >= 0 && cols >= 0);
    // In release builds a negative size becomes 0, which leaves only slot 0 in the storage.
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    // One extra element for the unused slot 0; assign also drops any earlier contents.
    storage_.assign(Count() + 1, value);
    // Slot 0 holds 0 whatever the fill value, so only the rows x cols elements carry value.
    storage_[0] = 0.0;
}

void MatrixPointer::Release()
{
    // Swapping with an empty vector gives the capacity back, which clear() would keep.
    std::vector<double>().swap(storage_);
    rows_ = 0;
    cols_ = 0;
}

void MatrixCreate(MatrixPointer& M, int rows, int cols, double value, int& err)
{
    M.Assign(rows, cols, value);
    err = 0;
}

void MatrixCreate(MatrixPointer& M, int rows, int cols, double value)
{
    M.Assign(rows, cols, value);
}

void MatrixFree(MatrixPointer& M, int rows, int cols, int& err)
{
    MatrixFree(M, rows, cols);
    err = 0;
}

void MatrixFree(MatrixPointer& M, [[maybe_unused]] int rows, [[maybe_unused]] int cols)
{
    // A matrix that is already released passes the check, so a second free does no harm.
    assert(M.IsEmpty() || M.HasSize(rows, cols));
    M.Release();
}

void MatrixSetDiagonal(MatrixPointer& M, int n, double value)
{
    CheckSize(M, n, n);
    // M may hold an earlier result, so it is cleared first and only the diagonal is then written.
    Clear(M);
    for (int i = 1; i <= n; ++i)
        M[i][i] = value;
}

void MatrixDebugPrint(QTextStream& file, const QString& name, const MatrixPointer& M, int rows, int cols,
                      int width, int decimals)
{
    if (!MatrixDebug)
        return;
    CheckSize(M, rows, cols);
    QString text;
    // The title and every row end in CR LF; each element is right-justified to width characters
    // and followed by a bar separator.
    text += QStringLiteral("\r\nMatrix: ") + name + QStringLiteral(" : ") + QString::number(rows)
        + QStringLiteral(" rows x ") + QString::number(cols) + QStringLiteral(" columns\r\n");
    for (int i = 1; i <= rows; ++i) {
        const double* row = M[i];
        for (int j = 1; j <= cols; ++j)
            text += QString::number(row[j], 'f', decimals).rightJustified(width) + QStringLiteral(" | ");
        text += QStringLiteral("\r\n");
    }
    text += QStringLiteral("\r\n");
    file << text;
}

void MatrixDebugPrint(TTextFile& file, const QString& name, const MatrixPointer& M, int rows, int cols,
                      int width, int decimals)
{
    if (!MatrixDebug)
        return;
    QString text;
    // The text is gathered through a stream so the QTextStream overload does all the formatting;
    // flush moves the stream's buffer into text before it is written in one call.
    QTextStream stream(&text);
    MatrixDebugPrint(stream, name, M, rows, cols, width, decimals);
    stream.flush();
    file.Write(text);
}

void MatrixMultiply(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int colsA,
                    int rowsB, int colsB)
{
    CheckSize(A, rowsA, colsA);
    CheckSize(B, rowsB, colsB);
    assert(rowsB == colsA);
    CheckSize(C, rowsA, colsB);
    CheckDistinct(C, A);
    CheckDistinct(C, B);
    // colsA is the inner length of each sum; C is filled row after row from one row of A and every
    // row of B.
    MultiplyKernel(A, B, C, rowsA, colsA, colsB);
}

void MatrixAtB(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int colsA, int rowsB,
               int colsB)
{
    CheckSize(A, rowsA, colsA);
    CheckSize(B, rowsB, colsB);
    assert(rowsB == rowsA);
    CheckSize(C, colsA, colsB);
    CheckDistinct(C, A);
    CheckDistinct(C, B);
    // rowsA is the summation length: At B sums over the rows that A and B share.
    AtBKernel(A, B, C, rowsA, colsA, colsB);
}

void MatrixABt(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rowsA, int colsA, int rowsB,
               int colsB)
{
    CheckSize(A, rowsA, colsA);
    CheckSize(B, rowsB, colsB);
    assert(colsB == colsA);
    CheckSize(C, rowsA, rowsB);
    CheckDistinct(C, A);
    CheckDistinct(C, B);
    // colsA is the inner length; each element of C is the dot product of a row of A with a row of
    // B.
    ABtKernel(A, B, C, rowsA, colsA, rowsB);
}

void MatrixTranspose(const MatrixPointer& A, MatrixPointer& B, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(B, cols, rows);
    CheckDistinct(B, A);
    // A is read row by row and B written column by column.
    for (int i = 1; i <= rows; ++i) {
        const double* a = A[i];
        for (int j = 1; j <= cols; ++j)
            B[j][i] = a[j];
    }
}

void MatrixCopy(const MatrixPointer& A, MatrixPointer& B, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(B, rows, cols);
    // std::copy_n must not write into its own source range, so the copy is skipped when A and B
    // are one matrix.
    if (&A != &B)
        std::copy_n(A.Elements(), A.Count(), B.Elements());
}

void MatrixAtA(const MatrixPointer& A, MatrixPointer& N, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(N, cols, cols);
    CheckDistinct(N, A);
    // One pass over the rows of A; the upper triangle is summed and mirrored, which gives the same
    // values as summing every element, since a[i]*a[j] == a[j]*a[i] exactly.
    Clear(N);
    for (int k = 1; k <= rows; ++k) {
        const double* __restrict a = A[k];
        for (int i = 1; i <= cols; ++i) {
            const double aki = a[i];
            double* __restrict nrow = N[i];
            for (int j = i; j <= cols; ++j)
                nrow[j] += aki * a[j];
        }
    }
    MirrorUpper(N, cols);
}

void MatrixAtPAVector(const MatrixPointer& A, const MatrixPointer& p, MatrixPointer& N, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(p, rows, 1);
    CheckSize(N, cols, cols);
    CheckDistinct(N, A);
    CheckDistinct(N, p);
    Clear(N);
    // As in MatrixAtA, only the upper triangle is summed, each product weighted by p[k], and then
    // mirrored.
    for (int k = 1; k <= rows; ++k) {
        const double* __restrict a = A[k];
        // p is a rows x 1 column, so its element k sits at p[k][1].
        const double pk = p[k][1];
        for (int i = 1; i <= cols; ++i) {
            const double aki = a[i];
            double* __restrict nrow = N[i];
            for (int j = i; j <= cols; ++j)
                nrow[j] += aki * a[j] * pk;
        }
    }
    MirrorUpper(N, cols);
}

void MatrixAtPA(const MatrixPointer& A, const MatrixPointer& P, MatrixPointer& N, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(P, rows, rows);
    CheckSize(N, cols, cols);
    CheckDistinct(N, A);
    CheckDistinct(N, P);
    // A cols x rows temporary holds At P, then N = (At P) A; the temporary is freed when the
    // function returns.
    MatrixPointer T(cols, rows);
    AtBKernel(A, P, T, rows, cols, rows);
    MultiplyKernel(T, A, N, cols, rows, cols);
}

void MatrixAPAt(const MatrixPointer& A, const MatrixPointer& P, MatrixPointer& Q, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(P, cols, cols);
    CheckSize(Q, rows, rows);
    CheckDistinct(Q, A);
    CheckDistinct(Q, P);
    // A rows x cols temporary holds A P, then Q = (A P) At comes from dot products of rows of T
    // and rows of A.
    MatrixPointer T(rows, cols);
    MultiplyKernel(A, P, T, rows, cols, cols);
    ABtKernel(T, A, Q, rows, cols, rows);
}

void MatrixAtl(const MatrixPointer& A, const MatrixPointer& l, MatrixPointer& n, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(l, rows, 1);
    CheckSize(n, cols, 1);
    CheckDistinct(n, A);
    CheckDistinct(n, l);
    // n is rebuilt from zero; each row k of A adds a[i] l[k] to element i.
    Clear(n);
    // Elements() - 1 is slot 0 of the storage, so the shifted pointer still lies inside the block.
    double* __restrict out = n.Elements() - 1; // out[i] is n[i][1]
    for (int k = 1; k <= rows; ++k) {
        const double* __restrict a = A[k];
        const double lk = l[k][1];
        for (int i = 1; i <= cols; ++i)
            out[i] += a[i] * lk;
    }
}

void MatrixAtPlVector(const MatrixPointer& A, const MatrixPointer& x, const MatrixPointer& y, MatrixPointer& n,
                      int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(x, rows, 1);
    CheckSize(y, rows, 1);
    CheckSize(n, cols, 1);
    CheckDistinct(n, A);
    CheckDistinct(n, x);
    CheckDistinct(n, y);
    // One pass over the rows of A as in MatrixAtl, each term scaled by both column elements of row
    // k.
    Clear(n);
    double* __restrict out = n.Elements() - 1;
    for (int k = 1; k <= rows; ++k) {
        const double* __restrict a = A[k];
        const double yk = y[k][1];
        const double xk = x[k][1];
        for (int i = 1; i <= cols; ++i)
            out[i] += a[i] * yk * xk;
    }
}

void MatrixAtPlDiagonal(const MatrixPointer& A, const MatrixPointer& P, const MatrixPointer& l, MatrixPointer& n,
                        int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(P, rows, rows);
    CheckSize(l, rows, 1);
    CheckSize(n, cols, 1);
    CheckDistinct(n, A);
    CheckDistinct(n, P);
    CheckDistinct(n, l);
    Clear(n);
    double* __restrict out = n.Elements() - 1;
    for (int k = 1; k <= rows; ++k) {
        const double* __restrict a = A[k];
        const double lk = l[k][1];
        // Only the diagonal element P[k][k] is read; off-diagonal weights play no part.
        const double pk = P[k][k];
        for (int i = 1; i <= cols; ++i)
            out[i] += a[i] * lk * pk;
    }
}

void MatrixAx(const MatrixPointer& A, const MatrixPointer& x, MatrixPointer& y, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(x, cols, 1);
    CheckSize(y, rows, 1);
    CheckDistinct(y, A);
    CheckDistinct(y, x);
    // x is cols x 1, so in[k] is its element k, with the pointer shifted onto slot 0 as in
    // MatrixAtl.
    const double* __restrict in = x.Elements() - 1;
    for (int i = 1; i <= rows; ++i) {
        const double* __restrict a = A[i];
        double sum = 0.0;
        for (int k = 1; k <= cols; ++k)
            sum += a[k] * in[k];
        // Each element of y gets a fresh sum, so y needs no clearing.
        y[i][1] = sum;
    }
}

void MatrixSubtract(const MatrixPointer& A, const MatrixPointer& B, MatrixPointer& C, int rows, int cols)
{
    CheckSize(A, rows, cols);
    CheckSize(B, rows, cols);
    CheckSize(C, rows, cols);
    const double* a = A.Elements();
    const double* b = B.Elements();
    double* c = C.Elements();
    const std::size_t count = A.Count();
    // Each element is read before the same index is written, so C may be A or B.
    for (std::size_t k = 0; k < count; ++k)
        c[k] = a[k] - b[k];
}

void MatrixScale(const MatrixPointer& A, MatrixPointer& B, int rows, int cols, double s)
{
    CheckSize(A, rows, cols);
    CheckSize(B, rows, cols);
    const double* a = A.Elements();
    double* b = B.Elements();
    const std::size_t count = A.Count();
    // Same element-wise pattern as MatrixSubtract, so B may be A.
    for (std::size_t k = 0; k < count; ++k)
        b[k] = s * a[k];
}

void MatrixInvert(MatrixPointer& M, int n, int& err)
{
    err = 0;
    // With no elements there is nothing to invert; err stays 0 and M is untouched.
    if (n <= 0)
        return;
    CheckSize(M, n, n);
    // Holds the current pivot row with its pivot replaced by the reciprocal; index 0 is unused.
    std::vector<double> work(static_cast<std::size_t>(n) + 1);
    double* p = work.data(); // p[1..n]
    for (int step = 1; step <= n; ++step) {
        const double* first = M[1];
        // Only the magnitude is tested, so a negative pivot is accepted; rows are never exchanged.
        if (std::fabs(first[1]) < 1e-15) {
            err = Status::SingularMatrix;
            return;
        }
        p[1] = 1.0 / first[1];
        for (int j = 2; j <= n; ++j)
            p[j] = first[j];
        // Every row moves one up and one left, so the next pivot is again M[1][1].
        for (int i = 2; i <= n; ++i) {
            double* cur = M[i];
            // Row i-1 was already read, as cur in the previous pass or copied into p for row 1, so
            // overwriting it here loses nothing.
            double* prev = M[i - 1];
            // cur[1] becomes minus the row's first element divided by the pivot and serves as the
            // multiplier m.
            cur[1] = -p[1] * cur[1];
            const double m = cur[1];
            for (int k = 2; k <= n; ++k)
                prev[k - 1] = m * p[k] + cur[k];
            prev[n] = m;
        }
        // The pivot row comes back as the last row: its elements divided by the pivot, and the
        // reciprocal in the last column. Example: [[2,1],[1,3]] becomes [[2.5,-0.5],[0.5,0.5]]
        // after step 1 and [[0.6,-0.2],[-0.2,0.4]] after step 2, its inverse.
        double* last = M[n];
        for (int j = 2; j <= n; ++j)
            last[j - 1] = p[1] * p[j];
        last[n] = p[1];
    }
}

void MatrixInvertDiagonal(MatrixPointer& M, int n, int& err)
{
    err = 0;
    if (n <= 0)
        return;
    CheckSize(M, n, n);
    for (int i = 1; i <= n; ++i) {
        double& d = M[i][i];
        // Diagonal elements before the failing one are already inverted when err is set;
        // off-diagonal elements are never touched.
        if (std::fabs(d) < 1e-15) {
            err = Status::SingularMatrix;
            return;
        }
        d = 1.0 / d;
    }
}

int MatrixEigenJacobi(const MatrixPointer& A, MatrixPointer& D, MatrixPointer& V, int n, int& MinIndex,
                      int& MaxIndex)
{
    CheckSize(A, n, n);
    CheckSize(D, n, n);
    CheckSize(V, n, n);
    assert(&D != &V);
    // V starts as the identity and collects every rotation; D starts as a copy of A, which is only
    // read.
    MatrixSetDiagonal(V, n, 1.0);
    MatrixCopy(A, D, n, n);

    // D := Rt D R and V := V R for each plane rotation R; only rows and columns i and j change.
    for (int sweep = 0; sweep < 5; ++sweep) {
        for (int i = 1; i <= n - 1; ++i) {
            for (int j = i + 1; j <= n; ++j) {
                const double dii = D[i][i];
                const double djj = D[j][j];
                const double dij = D[i][j];
                double theta;
                // With equal diagonal elements the atan argument would divide by zero, so its
                // limit of plus or minus pi/4 is used, or no rotation at all when dij is also 0.
                // Example: [[2,1],[1,2]] gets theta = pi/4 and becomes diag(3, 1).
                if (dii == djj)
                    theta = dij == 0.0 ? 0.0 : std::copysign(std::numbers::pi / 4.0, dij);
                else
                    theta = 0.5 * std::atan(2.0 * dij / (dii - djj));
                const double c = std::cos(theta);
                const double s = std::sin(theta);

                // D R: columns i and j.
                for (int r = 1; r <= n; ++r) {
                    double* row = D[r];
                    const double a = row[i];
                    const double b = row[j];
                    row[i] = a * c + b * s;
                    row[j] = a * -s + b * c;
                }
                // Rt (D R): rows i and j.
                double* ri = D[i];
                double* rj = D[j];
                for (int col = 1; col <= n; ++col) {
                    const double a = ri[col];
                    const double b = rj[col];
                    ri[col] = c * a + s * b;
                    rj[col] = -s * a + c * b;
                }
                // V R: columns i and j.
                for (int r = 1; r <= n; ++r) {
                    double* row = V[r];
                    const double a = row[i];
                    const double b = row[j];
                    row[i] = a * c + b * s;
                    row[j] = a * -s + b * c;
                }
            }
        }
    }

    // Strict comparisons keep the first index on ties; largest starts at 0, so only a positive
    // eigenvalue can set MaxIndex.
    MinIndex = 0;
    MaxIndex = 0;
    double largest = 0.0;
    double smallest = 1e40;
    for (int k = 1; k <= n; ++k) {
        const double d = D[k][k];
        if (d > largest) {
            largest = d;
            MaxIndex = k;
        }
        if (d < smallest) {
            smallest = d;
            MinIndex = k;
        }
    }
    // Mends a silent fault: with no positive eigenvalue MaxIndex 0 would have callers read column 0.
    return MaxIndex == 0 ? Status::DegenerateGeometry : 0;
}
