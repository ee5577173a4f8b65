/*
 * Prints the residual cofactors A Q At and Qvv = Qll - A Q At, and diagonal weight matrices,
 * through MatrixDebugPrint. Both printers do nothing without MatrixDebug or rows, then choose by
 * whole(): up to WholeCofactorObservations rows they print the square matrix, beyond it only the
 * diagonal as a column. The first diagonal printout of a computation is preceded by the line from
 * CofactorLimitLine, tracked through the caller's limitTold flag.
 */
#include "CofactorPrintout.h"

#include "Matrix.h"

#include <QString>
#include <QTextStream>

namespace {

const QString aqaName = QStringLiteral("Qll_a = A * Q * At");
const QString qvvName = QStringLiteral("Qvv");

bool whole(int rows)
{
    return rows <= WholeCofactorObservations;
}

void tellLimit(QTextStream& out, int rows, bool& limitTold)
{
    if (limitTold)
        return;
    // Written once per computation, however many printouts follow.
    out << "\r\n" << CofactorLimitLine(rows) << "\r\n";
    limitTold = true;
}

}  // namespace

QString CofactorLimitLine(int rows)
{
    return QStringLiteral("Square matrices of %1 observations are printed as their diagonals (whole up to %2 "
                          "observations).")
        .arg(rows)
        .arg(WholeCofactorObservations);
}

void PrintResidualCofactors(QTextStream& out, const MatrixPointer& A, const MatrixPointer& Q,
                            const MatrixPointer& qll, int rows, int unknowns, int width, int decimals,
                            bool& limitTold)
{
    if (!MatrixDebug || rows < 1)
        return;
    // m holds A Q At first, then is overwritten in place with Qvv: qll minus m on the diagonal,
    // and -m off it.
    if (whole(rows)) {
        MatrixPointer m(rows, rows);
        MatrixAPAt(A, Q, m, rows, unknowns);
        MatrixDebugPrint(out, aqaName, m, rows, rows, width, decimals);
        for (int i = 1; i <= rows; ++i) {
            double* row = m[i];
            for (int j = 1; j <= rows; ++j)
                row[j] = (i == j ? qll[i][1] : 0.0) - row[j];
        }
        MatrixDebugPrint(out, qvvName, m, rows, rows, width, decimals);
        return;
    }
    // Only the diagonals: a_i Q a_i^T row by row.
    MatrixPointer aqa(rows, 1), qvv(rows, 1);
    // Each diagonal element is a_i (Q a_iT), costing rows x unknowns^2 products instead of rows^2
    // elements; 1000 observations with 4 unknowns need 16000 products.
    for (int i = 1; i <= rows; ++i) {
        const double* a = A[i];
        double sum = 0.0;
        for (int r = 1; r <= unknowns; ++r) {
            const double* q = Q[r];
            double t = 0.0;
            for (int c = 1; c <= unknowns; ++c)
                t += q[c] * a[c];
            sum += a[r] * t;
        }
        aqa[i][1] = sum;
        qvv[i][1] = qll[i][1] - sum;
    }
    tellLimit(out, rows, limitTold);
    MatrixDebugPrint(out, aqaName, aqa, rows, 1, width, decimals);
    MatrixDebugPrint(out, qvvName, qvv, rows, 1, width, decimals);
}

void PrintDiagonalMatrix(QTextStream& out, const QString& name, const MatrixPointer& d, int rows, int width,
                         int decimals, bool& limitTold)
{
    if (!MatrixDebug || rows < 1)
        return;
    if (!whole(rows)) {
        tellLimit(out, rows, limitTold);
        MatrixDebugPrint(out, name, d, rows, 1, width, decimals);
        return;
    }
    // Up to the limit, the column becomes the diagonal of a rows x rows matrix.
    MatrixPointer full(rows, rows);
    for (int i = 1; i <= rows; ++i)
        full[i][i] = d[i][1];
    MatrixDebugPrint(out, name, full, rows, rows, width, decimals);
}
