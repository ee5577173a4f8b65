/*
 * A dialog that edits a box given as minimum and maximum X, Y and, when ShowZ is set, Z lengths.
 * The edits are reloaded from Area on each real show. Every user edit re-runs CheckValues, which
 * reads all shown edits through the length reader and enables OK only when CheckAreaValues accepts
 * them; it also copies the values into Area in that case. OK checks once more before accepting,
 * and Abort rejects.
 */
#include "EditAreaForm.h"
#include "FrameParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "FrameRegistry.h"
#include "NumericEdit.h"

TEditAreaForm::TEditAreaForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Define area"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Min."), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max."), this), 0, 2);
    const char* const names[3] = {"X", "Y", "Z"};
    for (int row = 0; row < 3; ++row) {
        rows_[std::size_t(row)] = new QLabel(QString::fromLatin1(names[row]), this);
        grid->addWidget(rows_[std::size_t(row)], row + 1, 0);
        for (int column = 0; column < 2; ++column) {
            QLineEdit* edit = new QLineEdit(this);
            // The index is row*2+column: X min 0, X max 1, Y min 2, Y max 3, Z min 4, Z max 5.
            // This is the same order as the values array in showEvent.
            edits_[std::size_t(row * 2 + column)] = edit;
            grid->addWidget(edit, row + 1, column + 1);
            // textEdited fires only on user input, not on setText, so loading values in showEvent
            // doesn't trigger it. Each keystroke that leaves every value valid already writes
            // Area.
            connect(edit, &QLineEdit::textEdited, this, [this] { ok_->setEnabled(CheckValues()); });
        }
    }
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    auto* abort = new QPushButton(QStringLiteral("Abort"), this);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (CheckValues())
            accept();
    });
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(abort);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TEditAreaForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    rows_[2]->setVisible(ShowZ);
    edits_[AreaEditMinZ]->setVisible(ShowZ);
    edits_[AreaEditMaxZ]->setVisible(ShowZ);
    const double values[6] = {Area.AreaMinX, Area.AreaMaxX, Area.AreaMinY, Area.AreaMaxY, Area.AreaMinZ, Area.AreaMaxZ};
    for (int i = 0; i < 6; ++i)
        ShowValueInEdit(edits_[std::size_t(i)], values[i], 0, 0, LengthFamily, AreaUnit, 0, AreaDecimals, true);
    ok_->setEnabled(CheckValues());
    QDialog::showEvent(event);
}

bool TEditAreaForm::CheckValues()
{
    TAreaBlock read = Area;
    // The program's length reader marks an edit that does not read; edits after it keep their marks.
    const auto readEdit = [this](int edit, double min, double max, double& value) {
        return ReadLengthFromEdit(edits_[std::size_t(edit)], value, AreaUnit, min, max);
    };
    // A result of zero or more means a rejected edit, and Area then stays as it was.
    if (CheckAreaValues(readEdit, ShowZ, CheckOrder, read) >= 0)
        return false;
    Area = read;
    return true;
}

void RegisterEditAreaDialog()
{
    RegisterDialog(QStringLiteral("TEditAreaForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TEditAreaForm(parent); });
}
