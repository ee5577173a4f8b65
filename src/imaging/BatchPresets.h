#pragma once
// Batch steps in preset files (".tvr", the framing of the image-processing presets): a "PresetName="
// line, then one "Class=" block per step with indented "key=value" lines. Rectification steps are
// never written. Reading is defensive: a value outside its field's range drops the step's block
// (status 1004); the good blocks still load.

#include "BatchSteps.h"

#include <QString>
#include <QStringList>

#include <vector>

// The block of one step, in writing order; empty for a rectification step.
QStringList BatchPresetBlock(const TBatchStep& step);

// Writes every step of the list (selected or not). 0 written; -1 for an empty list or file name;
// else the file status (the previous file stays whole).
int SaveBatchPreset(const TBatchStepList& steps, const QString& name, const QString& fileName);

// Appends the file's steps (selected, on the given images) and returns the preset's name: the
// "PresetName" value, else the file's name without folder; empty when the file does not open.
// Target objects named by steps that are taken and missing in the project are created; a dropped
// block creates nothing. At most kMaxPresetSteps steps are taken (capped := true). Fields a preset
// does not carry stay at their start values ("Replace" off, "Existing points", no output file).
// status: 0, 1004 when a block was dropped or steps were left out, or the file status.
QString LoadBatchPreset(const QString& fileName, const std::vector<int>& images, TBatchStepList& steps, int& status,
                        bool* capped = nullptr);
