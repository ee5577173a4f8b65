#pragma once
// The project's objects kept with the rows of the list boxes and combo boxes that offer them. Two
// objects may carry one name, so a row gives its own object, never the first of its name; a row
// whose object has left the project (or was renamed) since the list was filled gives none.

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QString;
class QVariant;
class TBodyRecord;

// Adds a row of the text, keeping the object with it.
QListWidgetItem* AddObjectRow(QListWidget* box, const QString& text, TBodyRecord* body);
void AddObjectRow(QComboBox* box, const QString& text, TBodyRecord* body);
// Adds a row for each project object, named by its key, in the project's order.
void AddProjectObjectRows(QListWidget* box);
void AddProjectObjectRows(QComboBox* box);
// The object kept with the row, while it is still one of the project's under the row's text;
// nullptr otherwise.
TBodyRecord* ObjectOfRow(const QListWidgetItem* item);
TBodyRecord* ObjectOfRow(const QComboBox* box, int index);
// For a box in which a name may also be typed: the current row's object while the box shows that
// row's text and nothing was typed since the row was chosen; nullptr for a typed name (found by name
// then) or a row whose object has gone.
TBodyRecord* ObjectOfShownRow(const QComboBox* box);
// The row whose ObjectOfRow is the object; -1 when none is.
int RowOfObject(const QListWidget* box, const TBodyRecord* body);
int RowOfObject(const QComboBox* box, const TBodyRecord* body);
