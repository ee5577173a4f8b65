#pragma once
// The rules of the area dialog: minimum and maximum of two or three axes read as lengths, each
// maximum at least its minimum and, with the order check, above it.

#include <QString>

#include <array>

struct TAreaBlock {
    double AreaMinX = 0.0;
    double AreaMinY = 0.0;
    double AreaMinZ = 0.0;
    double AreaMaxX = 0.0;
    double AreaMaxY = 0.0;
    double AreaMaxZ = 0.0;
};

// Edit order of the texts: min X, max X, min Y, max Y, min Z, max Z.
enum AreaEdit : int { AreaEditMinX, AreaEditMaxX, AreaEditMinY, AreaEditMaxY, AreaEditMinZ, AreaEditMaxZ };

// Reads the texts in edit order (Z only with showZ) in the unit, stopping at the first failure.
// Returns -1 when everything is valid (area then holds the values in mm), else the failing edit.
// The values read before a failure are written to area all the same.
int CheckAreaValues(const std::array<QString, 6>& texts, bool showZ, bool checkOrder, int unit, TAreaBlock& area);
