#include "EditableCombo.h"

#include <QComboBox>
#include <QLineEdit>

void MakeEditableCombo(QComboBox* box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Qt's box also moves to the first row of the typed text when the edit is left or Return pressed.
    QObject::disconnect(box->lineEdit(), SIGNAL(editingFinished()), box, nullptr);
    // Its inline completion widened a typed start to a longer row: a new object "New" became the
    // existing "New points", whose points were then replaced.
    box->setCompleter(nullptr);
}
