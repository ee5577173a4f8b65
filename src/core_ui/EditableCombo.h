#pragma once
// Combo boxes in which a value may also be typed.

class QComboBox;

// Makes the box editable the way a desktop combo box is: Return or leaving the edit keeps the typed text
// as typed; it adds no row to the list and does not move to the first row of that text (Qt's editable
// box does both, which put stray names into the list and swapped a chosen row for the first of its name).
void MakeEditableCombo(QComboBox* box);
