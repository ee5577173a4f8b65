#pragma once
// Combo boxes in which a value may also be typed.

class QComboBox;

// Makes the box editable so that what is typed is kept as typed: Return or leaving the edit adds no row
// to the list, does not move to the first row of that text and does not complete it to a longer row's
// text (Qt's editable box does all three, which put stray names into the list, swapped a chosen row for
// the first of its name and turned new names into existing ones).
void MakeEditableCombo(QComboBox* box);

// Whether the box's text was typed since a row was last chosen (with the mouse or the keys, or set by the
// program): typed text names an object by its name even when it equals the shown row's text.
bool TypedSinceRowChosen(const QComboBox* box);
