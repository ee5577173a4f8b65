#pragma once
// Preset files (".tvr") of the image-processing step list: a "PresetName=" line, then one block per
// step opened by "Class=" and its class word, with "key=value" lines (keys without regard to case,
// indentation ignored). Contrast, filter, colour, text and light fall-off steps are written; a
// correlation block is read as well (its template is found by name when the step runs).
//
// Reading keeps one current step per kind: a "Class=" line starts a new one with every field zero or
// empty (not the dialog's defaults), and every key line acts
// on the current step of its kind, also after a block of another kind. A step joins the list when
// its name line is read (a block without one adds nothing). A line that does not read, or whose code
// names nothing the step can do, is ignored; other values are held to the ranges of the step fields.

#include "ImageSteps.h"

#include <QString>

// Writes the list (correlation steps are left out). 0 written; -1 for an empty list or file name;
// else the file status (the previous file stays whole).
int SavePreset(const TImageStepList& steps, const QString& name, const QString& fileName);

// Appends the file's steps with their captions to the list and returns the preset's name: the
// "PresetName" value, else the file's name without folder; empty, with nothing added, when the file
// does not open. A line that does not read (status 100) or a colour table of fewer than 768 numbers
// (status 100) ends the load: the name is empty, the steps named before it stay in the list (not
// the step of that table), errorLine gets the line. status: 0, or the file status. Guards against
// huge files: at most kMaxPresetSteps steps (capped := true) and a million lines are read, the rest
// is not (status 1004).
QString LoadPreset(const QString& fileName, TImageStepList& steps, int& status, bool* capped = nullptr,
                   int* errorLine = nullptr);

// The most steps one preset file gives (image processing and batch): no preset of use holds more,
// and many more take long to read and much memory to hold.
inline constexpr int kMaxPresetSteps = 1000;

// The real as the preset files write it: " 1.00000000000000E+0000" (23 characters, "." always).
QString PresetRealText(double value);
