/*
 * Checks the general one-based MatrixPointer routines against reference helpers in the anonymous
 * namespace: FromRows, Random, Product and Transposed. Result matrices come from Stale, which
 * fills them with 99, so an element the routine fails to write breaks the comparison. Random
 * inputs use fixed seeds, so every run sees the same matrices. Every routine receives the sizes
 * explicitly, next to the matrices. The tests cover creation, products, weighted normal equations,
 * in-place element-wise operations, inversion with its pivot error 2001, Jacobi eigen
 * decomposition with its error 2010, and the global debug print switch.
 */
#include "Matrix.h"

#include <QString>
#include <QTextStream>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// The column count is taken from the first row, and an empty list gives a 0x0 matrix. err starts
// at -5 so the check proves that MatrixCreate stores 0 on success.
MatrixPointer FromRows(const Rows& rows)
{
    const int r = static_cast<int>(rows.size());
    const int c = r ? static_cast<int>(rows[0].size()) : 0;
    MatrixPointer M;
    int err = -5;
    MatrixCreate(M, r, c, 0.0, err);
    EXPECT_EQ(err, 0);
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= c; ++j)
            M[i][j] = rows[i - 1][j - 1];
    return M;
}

// Values are uniform in [-2, 2) and drawn from the caller's generator, so each matrix depends on
// the seed and on the order of the Random calls.
MatrixPointer Random(std::mt19937& gen, int rows, int cols)
{
    std::uniform_real_distribution<double> dist(-2.0, 2.0);
    MatrixPointer M(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            M[i][j] = dist(gen);
    return M;
}

// Textbook triple loop as the reference for the products.
MatrixPointer Product(const MatrixPointer& A, const MatrixPointer& B)
{
    MatrixPointer C(A.Rows(), B.Cols());
    for (int i = 1; i <= A.Rows(); ++i)
        for (int j = 1; j <= B.Cols(); ++j) {
            double s = 0;
            // The inner dimension is taken from A.Cols(); callers pass a B with that many rows.
            for (int k = 1; k <= A.Cols(); ++k)
                s += A[i][k] * B[k][j];
            C[i][j] = s;
        }
    return C;
}

MatrixPointer Transposed(const MatrixPointer& A)
{
    MatrixPointer T(A.Cols(), A.Rows());
    for (int i = 1; i <= A.Rows(); ++i)
        for (int j = 1; j <= A.Cols(); ++j)
            T[j][i] = A[i][j];
    return T;
}

// Shapes are asserted first so the element loop never indexes past either matrix; a failed ASSERT
// returns only from this helper.
void ExpectNear(const MatrixPointer& actual, const MatrixPointer& expected, double tol)
{
    ASSERT_EQ(actual.Rows(), expected.Rows());
    ASSERT_EQ(actual.Cols(), expected.Cols());
    for (int i = 1; i <= actual.Rows(); ++i)
        for (int j = 1; j <= actual.Cols(); ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tol) << "element " << i << "," << j;
}

// A result matrix full of stale values, to show that every element is overwritten.
MatrixPointer Stale(int rows, int cols)
{
    return MatrixPointer(rows, cols, 99.0);
}

} // namespace

TEST(Matrix, CreateFillsEveryElementAndAddressesOneBased)
{
    MatrixPointer M;
    int err = -1;
    // The arguments are the target, rows, columns, fill value and error out-parameter.
    MatrixCreate(M, 3, 2, 7.5, err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(M.Rows(), 3);
    ASSERT_EQ(M.Cols(), 2);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            EXPECT_EQ(M[i][j], 7.5);
    // With 2 columns, element [2][1] sits at (2-1)·2 + 0 = 2 and [3][2] at (3-1)·2 + 1 = 5 in the
    // flat storage.
    M[2][1] = 1.0;
    M[3][2] = 2.0;
    // Rows are contiguous, row after row.
    EXPECT_EQ(M.Elements()[2], 1.0);
    EXPECT_EQ(M.Elements()[5], 2.0);

    // Freeing takes the same sizes and leaves M empty, which allows the MatrixCreate below with
    // other sizes.
    MatrixFree(M, 3, 2, err);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(M.IsEmpty());
    // A freed matrix can be created again with other sizes.
    MatrixCreate(M, 1, 4, -1.0, err);
    EXPECT_EQ(M[1][4], -1.0);
}

TEST(Matrix, SetDiagonalClearsTheRest)
{
    MatrixPointer M = Stale(3, 3);
    // The 99s off the diagonal must become 0, not merely the diagonal be set.
    MatrixSetDiagonal(M, 3, 1.0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(M[i][j], i == j ? 1.0 : 0.0);
}

TEST(Matrix, ProductsMatchTheDefinitionAndOverwriteStaleResults)
{
    std::mt19937 gen(1234);
    const int r = 7, c = 4, m = 5;
    const MatrixPointer A = Random(gen, r, c);
    const MatrixPointer B = Random(gen, c, m);
    // Bsame shares A's row count for AtB (r×c by r×m gives c×m); Bwide shares A's column count for
    // ABt (r×c by m×c gives r×m).
    const MatrixPointer Bsame = Random(gen, r, m);
    const MatrixPointer Bwide = Random(gen, m, c);

    MatrixPointer C = Stale(r, m);
    // The size arguments list A's rows and columns, then B's rows and columns.
    MatrixMultiply(A, B, C, r, c, c, m);
    ExpectNear(C, Product(A, B), 1e-13);

    MatrixPointer AtB = Stale(c, m);
    MatrixAtB(A, Bsame, AtB, r, c, r, m);
    ExpectNear(AtB, Product(Transposed(A), Bsame), 1e-13);

    MatrixPointer ABt = Stale(r, m);
    MatrixABt(A, Bwide, ABt, r, c, m, c);
    ExpectNear(ABt, Product(A, Transposed(Bwide)), 1e-13);

    MatrixPointer T = Stale(c, r);
    MatrixTranspose(A, T, r, c);
    ExpectNear(T, Transposed(A), 0.0);

    MatrixPointer N = Stale(c, c);
    MatrixAtA(A, N, r, c);
    ExpectNear(N, Product(Transposed(A), A), 1e-13);
    // The mirrored elements must be bitwise equal, not just near, so AtA has to yield an exactly
    // symmetric result.
    for (int i = 1; i <= c; ++i)
        for (int j = 1; j <= c; ++j)
            EXPECT_EQ(N[i][j], N[j][i]);
}

TEST(Matrix, WeightedNormalEquationsMatchTheDefinition)
{
    std::mt19937 gen(99);
    const int r = 9, c = 3;
    const MatrixPointer A = Random(gen, r, c);
    MatrixPointer p = Random(gen, r, 1);
    // Weights are forced to at least 0.1, keeping every weight positive.
    for (int k = 1; k <= r; ++k)
        p[k][1] = std::fabs(p[k][1]) + 0.1;
    const MatrixPointer l = Random(gen, r, 1);
    MatrixPointer Pdiag(r, r);
    for (int k = 1; k <= r; ++k)
        Pdiag[k][k] = p[k][1];
    // Off-diagonal weights are ignored by the diagonal form but used by the full form.
    MatrixPointer Pfull = Random(gen, r, r);
    const MatrixPointer Pc = Random(gen, c, c);
    const MatrixPointer At = Transposed(A);

    MatrixPointer N = Stale(c, c);
    // Here the weights come as an r×1 column, which must act like the diagonal matrix Pdiag.
    MatrixAtPAVector(A, p, N, r, c);
    ExpectNear(N, Product(Product(At, Pdiag), A), 1e-13);

    MatrixPointer Nfull = Stale(c, c);
    MatrixAtPA(A, Pfull, Nfull, r, c);
    ExpectNear(Nfull, Product(Product(At, Pfull), A), 1e-12);

    MatrixPointer Q = Stale(r, r);
    // Pc is c×c, so A·Pc·Aᵀ is r×r.
    MatrixAPAt(A, Pc, Q, r, c);
    ExpectNear(Q, Product(Product(A, Pc), At), 1e-12);

    const MatrixPointer expectedAtPl = Product(Product(At, Pdiag), l);
    MatrixPointer n = Stale(c, 1);
    MatrixAtPlVector(A, p, l, n, r, c);
    ExpectNear(n, expectedAtPl, 1e-13);
    MatrixAtPlVector(A, l, p, n, r, c); // weights and observations in either order
    ExpectNear(n, expectedAtPl, 1e-13);

    MatrixPointer PwithNoise = Pdiag;
    // A large off-diagonal value must not change the result, which shows MatrixAtPlDiagonal reads
    // only the diagonal of P.
    PwithNoise[1][2] = 1000.0;
    n = Stale(c, 1);
    MatrixAtPlDiagonal(A, PwithNoise, l, n, r, c);
    ExpectNear(n, expectedAtPl, 1e-13);

    n = Stale(c, 1);
    MatrixAtl(A, l, n, r, c);
    ExpectNear(n, Product(At, l), 1e-13);

    const MatrixPointer x = Random(gen, c, 1);
    MatrixPointer y = Stale(r, 1);
    MatrixAx(A, x, y, r, c);
    ExpectNear(y, Product(A, x), 1e-13);
}

TEST(Matrix, ElementWiseOperationsMayWriteIntoAnOperand)
{
    MatrixPointer A = FromRows({{1, 2}, {3, 4}});
    const MatrixPointer B = FromRows({{0.5, 1}, {-1, 2}});
    // (1,2;3,4) - (0.5,1;-1,2) = (0.5,1;4,2), written back into A.
    MatrixSubtract(A, B, A, 2, 2);
    ExpectNear(A, FromRows({{0.5, 1}, {4, 2}}), 0.0);
    // The argument order is source, destination, rows, columns, factor.
    MatrixScale(A, A, 2, 2, -2.0);
    ExpectNear(A, FromRows({{-1, -2}, {-8, -4}}), 0.0);
    MatrixPointer C = Stale(2, 2);
    MatrixCopy(A, C, 2, 2);
    ExpectNear(C, A, 0.0);
}

TEST(Matrix, InvertGivesTheKnownInverses)
{
    struct Case {
        Rows m;
        Rows inverse;
    };
    // The 2x2 has determinant 5, so its inverse is (3,-1;-1,2)/5. The 3x3 has determinant 4·14 -
    // 2·6 = 44, which gives the /44 entries.
    const Case cases[] = {
        {{{4}}, {{0.25}}},
        {{{2, 1}, {1, 3}}, {{0.6, -0.2}, {-0.2, 0.4}}},
        {{{4, 2, 0}, {2, 5, 1}, {0, 1, 3}},
         {{14 / 44.0, -6 / 44.0, 2 / 44.0}, {-6 / 44.0, 12 / 44.0, -4 / 44.0}, {2 / 44.0, -4 / 44.0, 16 / 44.0}}},
    };
    for (const Case& c : cases) {
        MatrixPointer M = FromRows(c.m);
        const int n = M.Rows();
        int err = -1;
        // The matrix is inverted in place, and err is 0 on success.
        MatrixInvert(M, n, err);
        EXPECT_EQ(err, 0);
        ExpectNear(M, FromRows(c.inverse), 1e-14);
    }
}

TEST(Matrix, InvertOfPositiveDefiniteNormalEquations)
{
    std::mt19937 gen(7);
    const int n = 12;
    // AᵀA from a 40×12 random A is used as a positive definite system; the looser 1e-10 bound
    // leaves room for its conditioning.
    const MatrixPointer A = Random(gen, 40, n);
    MatrixPointer N(n, n);
    MatrixAtA(A, N, 40, n);
    MatrixPointer Ninv = N;
    int err = -1;
    MatrixInvert(Ninv, n, err);
    ASSERT_EQ(err, 0);
    MatrixPointer I(n, n);
    MatrixSetDiagonal(I, n, 1.0);
    ExpectNear(Product(N, Ninv), I, 1e-10);
}

TEST(Matrix, InvertReportsSmallPivotsWithoutSearchingForOthers)
{
    struct Case {
        Rows m;
        int err;
    };
    // Pivots come from the diagonal in order. |pivot| < 1e-15 gives 2001, and {1,2;2,4} fails
    // because its second pivot is 4 - 2·2 = 0.
    const Case cases[] = {
        {{{0, 1}, {1, 0}}, 2001}, // regular, but no pivot search
        {{{1e-16, 0}, {0, 1}}, 2001},
        {{{-1e-16, 0}, {0, 1}}, 2001},
        {{{1e-15, 0}, {0, 1}}, 0}, // exactly the limit still proceeds
        {{{1, 2}, {2, 4}}, 2001},  // singular: the second pivot vanishes
    };
    for (const Case& c : cases) {
        MatrixPointer M = FromRows(c.m);
        int err = -1;
        MatrixInvert(M, 2, err);
        EXPECT_EQ(err, c.err) << c.m[0][0];
    }
    MatrixPointer M = FromRows({{1e-15, 0}, {0, 1}});
    int err = -1;
    MatrixInvert(M, 2, err);
    // The reciprocal of the 1e-15 pivot shows that the inversion went on past the limit.
    EXPECT_DOUBLE_EQ(M[1][1], 1e15);
}

TEST(Matrix, InvertOfSizeZeroChangesNothing)
{
    MatrixPointer M(0, 0);
    int err = -1;
    MatrixInvert(M, 0, err);
    EXPECT_EQ(err, 0);
    err = -1;
    MatrixInvertDiagonal(M, 0, err);
    EXPECT_EQ(err, 0);
}

TEST(Matrix, InvertDiagonalStopsAtTheFirstZero)
{
    // Diagonal elements are replaced by their reciprocals in order until the first zero. [1][1]
    // becomes 0.5, but [3][3] stays 4 because row 2 stops the work.
    MatrixPointer M = FromRows({{2, 7, 0}, {0, 0, 0}, {0, 0, 4}});
    int err = -1;
    MatrixInvertDiagonal(M, 3, err);
    EXPECT_EQ(err, 2001);
    EXPECT_EQ(M[1][1], 0.5);
    EXPECT_EQ(M[3][3], 4.0);

    MatrixPointer G = FromRows({{2, 7, 0}, {0, -8, 0}, {0, 0, 4}});
    MatrixInvertDiagonal(G, 3, err);
    EXPECT_EQ(err, 0);
    // The off-diagonal 7 is left as it was; only the diagonal is inverted.
    ExpectNear(G, FromRows({{0.5, 7, 0}, {0, -0.125, 0}, {0, 0, 0.25}}), 0.0);
}

TEST(Matrix, EigenJacobiOfTheIdentityKeepsIt)
{
    MatrixPointer A(3, 3);
    MatrixSetDiagonal(A, 3, 1.0);
    MatrixPointer D = Stale(3, 3), V = Stale(3, 3);
    int minIndex = -1, maxIndex = -1;
    // 0 means success. D receives the eigenvalues on its diagonal and V the eigenvectors as
    // columns, and the indices are one-based. With all eigenvalues equal, both indices report 1.
    EXPECT_EQ(MatrixEigenJacobi(A, D, V, 3, minIndex, maxIndex), 0);
    ExpectNear(D, A, 0.0);
    ExpectNear(V, A, 0.0);
    EXPECT_EQ(maxIndex, 1);
    EXPECT_EQ(minIndex, 1);
}

TEST(Matrix, EigenJacobiOfTwoByTwo)
{
    const MatrixPointer A = FromRows({{2, 1}, {1, 2}});
    MatrixPointer D(2, 2), V(2, 2);
    int minIndex = -1, maxIndex = -1;
    EXPECT_EQ(MatrixEigenJacobi(A, D, V, 2, minIndex, maxIndex), 0);
    // (2,1;1,2) has eigenvalues 3 and 1, with eigenvectors (1,1)/√2 and (-1,1)/√2.
    ExpectNear(D, FromRows({{3, 0}, {0, 1}}), 1e-15);
    const double h = std::sqrt(0.5);
    ExpectNear(V, FromRows({{h, -h}, {h, h}}), 1e-15);
    EXPECT_EQ(maxIndex, 1);
    EXPECT_EQ(minIndex, 2);
    EXPECT_EQ(A[1][2], 1.0); // the input is not changed
}

TEST(Matrix, EigenJacobiDecomposesASymmetricMatrix)
{
    // The 4x4 matrix of a 3D similarity: eigenvalues of both signs.
    std::mt19937 gen(4242);
    // A = B + Bᵀ is symmetric by construction.
    MatrixPointer B = Random(gen, 4, 4);
    MatrixPointer A(4, 4);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            A[i][j] = B[i][j] + B[j][i];
    MatrixPointer D(4, 4), V(4, 4);
    int minIndex = 0, maxIndex = 0;
    ASSERT_EQ(MatrixEigenJacobi(A, D, V, 4, minIndex, maxIndex), 0);
    // A V = V diag(D), V orthonormal, D diagonal.
    MatrixPointer Dd(4, 4);
    for (int k = 1; k <= 4; ++k)
        Dd[k][k] = D[k][k];
    // Only the diagonal of D is copied into Dd, so any off-diagonal residue in D cannot affect the
    // check.
    ExpectNear(Product(A, V), Product(V, Dd), 1e-10);
    MatrixPointer I(4, 4);
    MatrixSetDiagonal(I, 4, 1.0);
    ExpectNear(Product(Transposed(V), V), I, 1e-12);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_LE(D[k][k], D[maxIndex][maxIndex]);
        EXPECT_GE(D[k][k], D[minIndex][minIndex]);
    }
    // The maximum eigenvalue must be positive, which is the condition the next test shows failing.
    EXPECT_GT(D[maxIndex][maxIndex], 0.0);
}

TEST(Matrix, EigenJacobiWithoutPositiveEigenvalueFails)
{
    const Rows cases[] = {
        {{-2, 1}, {1, -3}},
        {{0, 0}, {0, 0}},
    };
    for (const Rows& rows : cases) {
        const MatrixPointer A = FromRows(rows);
        MatrixPointer D(2, 2), V(2, 2);
        int minIndex = -1, maxIndex = -1;
        // Both eigenvalues of {-2,1;1,-3} are negative (trace -5, determinant 5), and the zero
        // matrix has only 0, so each case returns 2010 with maxIndex 0.
        EXPECT_EQ(MatrixEigenJacobi(A, D, V, 2, minIndex, maxIndex), 2010);
        EXPECT_EQ(maxIndex, 0);
    }
}

TEST(Matrix, DebugPrintWritesOnlyWhileSwitchedOn)
{
    // MatrixDebug is global state shared by all tests; the reset here and again at the end keeps
    // it switched on for other tests.
    ResetMatrixModule();
    EXPECT_TRUE(MatrixDebug);
    const MatrixPointer M = FromRows({{1.5, -2}, {1234.56789, 0}});
    QString text;
    {
        QTextStream out(&text);
        // Width 9 and precision 3 right-align each value in 9 characters with 3 decimals, followed
        // by " | ". Every line, including the header, ends in \r\n.
        MatrixDebugPrint(out, QStringLiteral("N"), M, 2, 2, 9, 3);
    }
    EXPECT_EQ(text, QStringLiteral("\r\nMatrix: N : 2 rows x 2 columns\r\n"
                                   "    1.500 |    -2.000 | \r\n"
                                   " 1234.568 |     0.000 | \r\n"
                                   "\r\n"));

    MatrixDebug = false;
    QString none;
    {
        QTextStream out(&none);
        MatrixDebugPrint(out, QStringLiteral("N"), M, 2, 2, 9, 3);
    }
    // Once MatrixDebug is false, not even the header is written.
    EXPECT_TRUE(none.isEmpty());
    ResetMatrixModule();
    EXPECT_TRUE(MatrixDebug);
}
