#pragma once
// Relative orientation of a stereo model from homologous image points: an iterative least-squares
// adjustment of the coplanarity condition with five unknowns, for dependent pairs (method 0: left image
// unrotated, by, bz and the right image's angles) or independent pairs (method 1: base along x, phi and
// kappa of the left image, the right image's angles), with outlier detection by normalised residuals.
// Method 2 sets up the stereo normal case without adjustment. Model coordinates are in units of bx = 1.
//
// Status codes: -1 unusable input (nothing changed); 0 success; 2001 singular normal equations;
// 2003 eliminations left fewer points than unknowns; 2012 the iteration ended with points behind a
// camera (no solution from these start values); 2016 a method without observation equations.

#include "Matrix.h"
#include "Matrix33.h"
#include "ObjectPoints.h"

#include <cstdint>
#include <vector>

class QTextStream;
class TModelRecord;
class TCoordinateListXY;
struct ExteriorOrientation;

// Orients the model from its LeftPoints and RightPoints (points with PointOff set are left out) with
// the model's Method and initial values and the relative-orientation adjustment settings. Fills
// LeftExterior, RightExterior (CoordSystem 1), MeanYparallax, NumModelPoints, StartPoint, the initial
// values (the final unknowns) and the ModelPoints body. An eliminated outlier gets PointOff in
// LeftPoints. printLevel > 0 writes "relative.txt". sigma0 receives sigma 0 of the last pass after an
// adjustment. The images are not touched: AcceptRelativeOrientation marks them once the user keeps the
// result.
void ComputeRelativeOrientation(TModelRecord* model, int& status, int printLevel, double& sigma0);

// Keeps a computed orientation: ModelOriented := 1, the result copied into the target model (when it
// is another record) and both images' exterior CoordSystem := 1 ("Model coordinates").
void AcceptRelativeOrientation(TModelRecord& result, TModelRecord* target);

// Relative orientation from two exterior orientations. Method 0: left image at the origin unrotated,
// base scaled to bx = 1 in the left image's system. Method 1: base on the model X axis with length 1,
// both rotations turned about it so that the left image's rotation has no omega. Other methods: plain
// copies. The outputs may be the inputs.
void ExteriorToRelativeOrientation(const ExteriorOrientation& leftIn, const ExteriorOrientation& rightIn,
                                   ExteriorOrientation& leftOut, ExteriorOrientation& rightOut, uint8_t method);

// Position, angles, coordinate system and rotation order, and the matrix of the angles; the other
// fields stay.
void SetModelExterior(ExteriorOrientation& exterior, uint8_t coordSystem, uint8_t order, double X0, double Y0,
                      double Z0, double omega, double phi, double kappa);

// One row of the coplanarity equations of a point pair (x', y') and (x", y") with the principal
// distances c1, c2 (negative), about the unknowns as given. Method 0 unknowns in order By, Bz, Omega2,
// Phi2, Kappa2; method 1 Omega2, Phi1, Kappa1, Phi2, Kappa2 (Bx = 1, Omega1 = 0 and, for method 1,
// By = Bz = 0 as the methods fix them).
struct RelOriUnknowns {
    double Bx = 1.0, By = 0.0, Bz = 0.0;
    double Omega1 = 0.0, Phi1 = 0.0, Kappa1 = 0.0;
    double Omega2 = 0.0, Phi2 = 0.0, Kappa2 = 0.0;
};
struct RelOriRow {
    double F = 0.0;        // the coplanarity determinant; the observation is -F
    double a[5] = {};      // derivatives of F by the five unknowns
    double Lambda = 0.0;   // scale of the left ray
    double Mue = 0.0;      // scale of the right ray
    double Py = 0.0;       // residual y-parallax in image units
    double Xm = 0.0, Ym = 0.0, Zm = 0.0;  // model coordinates
};
void RelOriEquationRow(int method, const RelOriUnknowns& u, double x1, double y1, double c1, double x2,
                       double y2, double c2, RelOriRow& row);

// The worker of one computation.
class TRelativeOrientation {
public:
    TModelRecord* Model = nullptr;  // not owned
    int NumUnknowns = 5;
    int NumObservations = 0;        // rows of the current equation system: the points in use
    int RequestedObservations = 0;  // rows of the next rebuild
    int NumPoints = 0;              // points in LeftPoints at the start
    int Status = 0;
    int PrintLevel = 0;
    RelOriUnknowns Unknowns;
    double UnitValue = 1.0;         // replaces a zero ApproxBaseLength
    double Sigma0 = 0.0;
    Matrix3x3 R1, R2;
    XYZcoordinates ModelCoords;     // one per point of LeftPoints (same positions)
    uint8_t OutlierTest = 0;
    double C1 = 0.0;                // principal distances of the left and right image, negative
    double C2 = 0.0;

    // Matrices (1-based). Weights are diagonal, so P and Qll hold the diagonal only (n x 1).
    MatrixPointer V, L, VV, X, Atl, Py, A, N, Qll, P;
    std::vector<int> RowIndex;   // list position of the point of each row
    std::vector<int> RowNumber;  // point number of each row

    QTextStream* Report = nullptr;  // the protocol while PrintLevel > 0, else nil
    bool CofactorLimitTold = false; // the protocol says why it holds diagonals of n x n matrices
    bool RedundancyTold = false;    // the protocol says why no outlier test was made
    int BehindCamera = 0;           // rows of the last pass whose point lies behind a camera
};

void AllocRelOriMatrices(TRelativeOrientation& worker);
void FreeRelOriMatrices(TRelativeOrientation& worker);
// Adds the previous corrections to the unknowns, then builds one row per point in use.
void BuildRelOriEquations(TRelativeOrientation& worker);
// (Re)start: matrices from the initial values of the model, the table of the points in use.
void StartRelOriAdjustment(TRelativeOrientation& worker, int& pass, bool& restart);
void AdjustRelativeOrientation(TRelativeOrientation& worker);
