#pragma once
// Batch steps in preset files (".tvr", the framing of the image-processing presets): a "PresetName="
// line, then one "Class=" block per step with indented "key=value" lines. Rectification steps are
// never written. Reading keeps one current step per kind, as the image-processing presets do: key
// lines act on it also after a block of another kind, and a step joins the list at its name line. A
// line that does not read, or whose code names nothing the step can do, is ignored.

#include "BatchSteps.h"

#include <QString>
#include <QStringList>

#include <vector>

// The block of one step, in writing order; empty for a rectification step.
QStringList BatchPresetBlock(const TBatchStep& step);

// Writes every step of the list (selected or not). 0 written; -1 for an empty list or file name;
// else the file status (the previous file stays whole).
int SaveBatchPreset(const TBatchStepList& steps, const QString& name, const QString& fileName);

// Appends the file's steps (unselected, on the given images) and returns the preset's name: the
// "PresetName" value, else the file's name without folder; empty, with nothing added, when the file
// does not open; empty when a line does not read (status: the file status), the steps named before
// it added. Each step's list text is its kind
// and the name read: "Orientation (" + name + ")".
// A target object named by a step and missing in the project is created when its line is read.
// Fields a preset does not carry stay at their start values ("Replace" off, "Existing points", no
// output file). status: 0, or the file status; a guard against huge files takes at most
// kMaxPresetSteps steps (capped := true, status 1004).
QString LoadBatchPreset(const QString& fileName, const std::vector<int>& images, TBatchStepList& steps, int& status,
                        bool* capped = nullptr);
