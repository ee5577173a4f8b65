#pragma once
// The entries of the Project > Import open dialogs. Opening a foreign project offers the same ones
// when it searches a missing file, and the 1-based entry picks the reader in both.
#include <QStringList>

inline const QStringList& ImageCoordinateImportFilters()
{
    static const QStringList filters = {
        QStringLiteral("Image coordinates (*.pho)"),
        QStringLiteral("AICON (*.phc)"),
        QStringLiteral("AXIOS Ax.Ori (*.htm *.html)"),
        QStringLiteral("Individual format (*.*)"),
    };
    return filters;
}

inline const QStringList& OrientationImportFilters()
{
    static const QStringList filters = {
        QStringLiteral("Tevo (*.tvj)"),          QStringLiteral("AICON DPA-Win/CDW (*.eor)"),
        QStringLiteral("AICON 3D-Studio (*.eor)"), QStringLiteral("AXIOS Ax.Ori (*.htm)"),
        QStringLiteral("Bundle (*.html)"),        QStringLiteral("LPS Export (*.dat)"),
        QStringLiteral("iWitness (*.txt)"),       QStringLiteral("AgiSoft XML (*.xml)"),
        QStringLiteral("AgiSoft Export (*.txt)"), QStringLiteral("Pix4D Export (*.txt)"),
        QStringLiteral("Free Format (*.*)"),
    };
    return filters;
}

inline const QStringList& ObjectImportFilters()
{
    static const QStringList filters = {
        QStringLiteral("Tevo (*.xyz)"),    QStringLiteral("AICON (*.obc)"),      QStringLiteral("STL (*.stl)"),
        QStringLiteral("Ax.Ori (*.htm)"),  QStringLiteral("Bundle (*.html)"),    QStringLiteral("Points XYZ (*.*)"),
        QStringLiteral("Individual format (*.*)"),
    };
    return filters;
}
