#pragma once
// "Define area": minimum and maximum of X, Y (and Z) as lengths in a unit. OK closes only while
// every value is valid and, with CheckOrder, each maximum is above its minimum. Callers set the
// fields, run it modally and read Area back after OK.

#include <QDialog>

#include <array>
#include <cstdint>

#include "AreaCheck.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TEditAreaForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditAreaForm(QWidget* parent = nullptr);

    bool ShowZ = false;
    bool CheckOrder = true;
    TAreaBlock Area;  // mm
    std::uint8_t AreaUnit = 1;
    int AreaDecimals = 3;

    // Reads every shown edit into Area; marks the first invalid one.
    bool CheckValues();

    QLineEdit* Edit(int areaEdit) const { return edits_[std::size_t(areaEdit)]; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QLineEdit*, 6> edits_{};
    std::array<QLabel*, 3> rows_{};
    QPushButton* ok_ = nullptr;
};

// Registers "TEditAreaForm".
void RegisterEditAreaDialog();
