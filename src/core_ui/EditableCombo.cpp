#include "EditableCombo.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
const char* const typedProperty = "tevoTypedSinceRowChosen";
}

void MakeEditableCombo(QComboBox* box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Qt's box also moves to the first row of the typed text when the edit is left or Return pressed.
    QObject::disconnect(box->lineEdit(), SIGNAL(editingFinished()), box, nullptr);
    // Its inline completion widened a typed start to a longer row: a new object "New" became the
    // existing "New points", whose points were then replaced.
    box->setCompleter(nullptr);
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [box] { box->setProperty(typedProperty, true); });
    const auto chosen = [box] { box->setProperty(typedProperty, false); };
    QObject::connect(box, &QComboBox::currentIndexChanged, box, chosen);
    QObject::connect(box, &QComboBox::activated, box, chosen);  // also the row already shown
}

bool TypedSinceRowChosen(const QComboBox* box)
{
    return box && box->property(typedProperty).toBool();
}
