#pragma once
// The "Anaglyph calculation" dialog: the colour preset, auto scale and the 3 x 6 colour matrix of
// the program-wide anaglyph colour mixing (AnaglyphColors.h). One instance for the whole run; the
// anaglyph windows show it modally. "Abort" drops what the dialog changed; after an OK that failed
// the dialog stays open until an OK succeeds.

#include <QDialog>

#include "AnaglyphColors.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

class TAnaglyphColorsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAnaglyphColorsForm(QWidget* parent = nullptr);
    ~TAnaglyphColorsForm() override;

    QComboBox* ComboBox1 = nullptr;  // colour mode
    QCheckBox* CheckBoxAutoScale = nullptr;
    QTableWidget* Grid = nullptr;  // 3 output rows x (6 coefficients, sum, factor)
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonAbort = nullptr;
    QPushButton* ButtonHelp = nullptr;

    // The mixing state the dialog edits (the program-wide one).
    TAnaglyphColors& Colors() const;
    // Fills the matrix from the current preset and shows it.
    void SetAnaglyphMatrix();
    // Shows the active matrix; coefficient cells are editable only for "User".
    void ShowMatrix();
    // Closes with OK unless the user matrix holds a cell that is no number.
    void OkClick();

public slots:
    // Abort, Esc and the title bar: back to the state of the dialog's showing, unless the last OK
    // failed, when the dialog stays open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TAnaglyphColors saved_;
    bool okFailed_ = false;  // the last OK met an unreadable cell
};

// The one instance, made on first use and kept until the application ends.
TAnaglyphColorsForm& AnaglyphColorsForm();
// Destroys it and resets the mixing state (tests).
void ResetAnaglyphColorsForm();
