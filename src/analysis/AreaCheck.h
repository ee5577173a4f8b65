#pragma once
// The rules of the area dialog: minimum and maximum of two or three axes read as lengths, each
// maximum at least its minimum and, with the order check, above it.

#include <QString>

#include <array>
#include <functional>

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

// Reads one edit's value in mm within min .. max (both 0: no range); false when it does not read.
using AreaValueReader = std::function<bool(int edit, double min, double max, double& value)>;

// Reads the edits in edit order (Z only with showZ), each maximum within its minimum .. 1e30 and,
// with the order check, above it; stops at the first failure. Returns -1 when everything is valid
// (area then holds the values in mm), else the failing edit. The values read before a failure are
// written to area all the same.
int CheckAreaValues(const AreaValueReader& read, bool showZ, bool checkOrder, TAreaBlock& area);
// The same on texts in the unit.
int CheckAreaValues(const std::array<QString, 6>& texts, bool showZ, bool checkOrder, int unit, TAreaBlock& area);
