#pragma once
// Point-by-point comparison of two bodies: differences object 1 - object 2 of the points sharing a
// number, their statistics and protocol, the text and CSV export, and renumbering object 2 after
// the nearest points of object 1.
#include "ObjectPoints.h"

#include <QString>
#include <QStringList>

#include <array>

class TBodyRecord;

struct TDeformationAxis {
    double Sum = 0.0;
    double SumSquares = 0.0;
    double Max = 0.0;    // the difference of largest magnitude, with its sign
    int MaxPoint = 0;    // its point number; 0 until a difference other than 0
};

struct TDeformationResult {
    // Object 1's points; SX, SY, SZ hold the differences dX, dY, dZ.
    XYZcoordinates Differences;
    std::array<TDeformationAxis, 3> Axes{};
    int Count() const { return static_cast<int>(Differences.size()); }
    double Mean(int axis) const;
    double Rms(int axis) const;
};

// The differences and the protocol's lines (head, one line per matched point, count, and with a
// match the mean, RMS and maximum per axis formatted by the length unit). False (nothing filled)
// when a body or its point list is missing.
bool ComputeDeformations(const TBodyRecord* body1, const TBodyRecord* body2, TDeformationResult& result,
                         QStringList& protocol);
// One line per difference: ".txt" with 23-character exponent fields after two blanks, ".csv" with
// ";" and the shortest form in the program's decimal character.
QStringList DeformationExportLines(const TDeformationResult& result, bool csv);
// Adds (or replaces) every difference record in the body's point list (made when missing).
void StoreDeformations(const TDeformationResult& result, TBodyRecord& body);
// Each point of body 1 gives its number to the nearest point of body 2, which hands its own number
// to the point that held it; the count of points whose number changed. 0 for the same body or a
// body without points.
int SynchronizePointNumbers(const TBodyRecord* body1, TBodyRecord* body2);
