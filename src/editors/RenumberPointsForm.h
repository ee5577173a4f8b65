#pragma once
// "New numbering of points": adds an offset to the numbers of all or the selected rows' points of
// the current object and, when asked, to its polygons' vertices. An offset that is no whole number
// or that a number cannot take is refused with "Invalid input" and the dialog stays open; with
// nothing to renumber it ends with Cancel, so the caller changes nothing. "Offset" and "Polygons"
// are kept from one use to the next.

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TPointNumbersForm : public QDialog {
    Q_OBJECT
public:
    explicit TPointNumbersForm(QWidget* parent = nullptr);
    ~TPointNumbersForm() override;

    // The point numbers of the caller's rows (all of them and the selected ones); set before showing.
    std::vector<int> RowNumbers;
    std::vector<int> SelectedNumbers;
    bool HasRows = false;

    QComboBox* ComboBox1 = nullptr;     // Object
    QLineEdit* mcmIntEdit1 = nullptr;   // Offset
    QCheckBox* CheckBox1 = nullptr;     // Polygons
    QRadioButton* RadioButton1 = nullptr;  // All points
    QRadioButton* RadioButton2 = nullptr;  // Selected points
    QPushButton* BitBtn1 = nullptr;     // OK
    QPushButton* BitBtn2 = nullptr;     // Abort
    QPushButton* BitBtn3 = nullptr;     // Help

    void ComboBox1Select(int index);
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// Forgets the offset and tick kept from the last use (tests).
void ResetPointNumbersFormContents();
