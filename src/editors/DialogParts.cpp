#include "DialogParts.h"

#include "ProgramState.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

QHBoxLayout* DialogButtonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

bool RejectWithoutCurrentObject(QDialog* dialog)
{
    if (CurrentObject)
        return false;
    // Not from within the show event itself: the dialog is still being shown.
    QTimer::singleShot(0, dialog, &QDialog::reject);
    return true;
}
