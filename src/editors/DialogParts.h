#pragma once
// Pieces the point tool dialogs build the same way.

#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;

// The foot of a dialog: its buttons right-aligned in the order given.
QHBoxLayout* DialogButtonRow(std::initializer_list<QPushButton*> buttons);
// A dialog about the current object closes again at once when there is none; true then.
bool RejectWithoutCurrentObject(QDialog* dialog);
