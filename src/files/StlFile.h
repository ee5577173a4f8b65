#pragma once
// ASCII STL: a body's triangle mesh (and its polygons as facets) exchanged with other programs.

#include <QString>

class TBodyRecord;
class TBodyStructure;
class TevoServices;

// Export set bits of the STL writer (the object export's bits).
enum : int {
    StlPolygons = 4,
    StlTriangles = 8,
};

// Reads every facet of the file into the mesh of one body: the given one, or a new body added to
// the structure at the first "solid" line and named "STL_" + NewObjectCounter. Normals are kept as
// read; the mesh's extent spans the vertices. Returns the body, nil when the file does not open
// (status := its code) or when there is neither a body nor a structure (status -1). status := 0,
// or 1004 when facets or vertices stand outside their place (they are left out) or numbers do not
// read (the values keep theirs); each such line is named as not taken (ReadNotes.h).
TBodyRecord* ReadStlFile(const QString& fileName, TBodyStructure* structure, TBodyRecord* body, TevoServices* progress,
                         int& status, int& facetCount, int& vertexCount);

// Writes the body's polygons (StlPolygons) and/or triangles (StlTriangles) as facets, numbers with
// 10 decimals; the file is always rewritten. Returns 0 or the file's open or write status.
int WriteStlFile(const QString& fileName, const TBodyRecord& body, int exportSet, TevoServices* progress);
