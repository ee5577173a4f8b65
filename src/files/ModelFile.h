#pragma once
// The model file (".mod"): the project's stereo models with their orientations, initial values,
// start point and model points.

#include <QString>

class TModelRecord;

// Writes every model of ProjectModels (appended to the file when append is set and it exists) and
// sets each model's ModelFile to the name. Returns 0 or the file's open or write status.
int WriteModelFile(const QString& fileName, bool append);

// The largest mean y-parallax a model file gives that is taken: no picture is a kilometre (or a
// million pixels) high.
inline constexpr double MaxModelYparallax = 1e6;

// Reads the models of the file: with model nil each "ModelName=" line starts a new model added to
// ProjectModels; a given model takes every block (and keeps its place in ProjectModels when it has
// one). A key met again in a model's block is named and left out with its value lines, the first
// stays; in a file whose blocks begin with "#Model No." lines, a name line inside a block starts a
// model only when the key after it stands in the block already. Images are found in ProjectImages
// by number. error := 0, the open or read status, or 1004 when a number does not read or a value is
// out of range (reading goes on; what was read stays).
void ReadModelFile(const QString& fileName, TModelRecord* model, int& error);
