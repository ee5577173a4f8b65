#pragma once
// The matrix printouts of an outlier test by normalised residuals: "Qll_a = A * Q * At" and "Qvv" of
// the observations, and diagonal weight matrices. A whole matrix has the square of the number of
// observations as elements; past a limit the protocol gets the diagonal instead, so that it stays small
// enough to be held, written and shown.

class MatrixPointer;
class QString;
class QTextStream;

// Observations up to which the square matrices are printed whole.
inline constexpr int WholeCofactorObservations = 300;

// Through MatrixDebugPrint (so only while MatrixDebug is on): A Q At and Qvv = Qll - A Q At of `rows`
// observations and `unknowns` unknowns, Qll diagonal, given as a rows x 1 column. Whole up to
// WholeCofactorObservations rows; beyond it both diagonals as columns.
void PrintResidualCofactors(QTextStream& out, const MatrixPointer& A, const MatrixPointer& Q,
                            const MatrixPointer& qll, int rows, int unknowns, int width, int decimals,
                            bool& limitTold);

// The diagonal matrix whose diagonal is the rows x 1 column d, likewise: whole up to the limit, beyond
// it the column itself.
void PrintDiagonalMatrix(QTextStream& out, const QString& name, const MatrixPointer& d, int rows, int width,
                         int decimals, bool& limitTold);

// Beyond the limit the first diagonal printout of a computation follows one line that says why;
// limitTold, false at the start of the computation, is set once that line is written.
QString CofactorLimitLine(int rows);
