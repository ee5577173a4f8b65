#pragma once
// "Attribute": the code (by number or by its datum role) and the active flag of listed object
// points, or only a code for an edit. Kept for the run.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TCoordinateListXYZ;

class TPointAttributeForm : public QDialog {
    Q_OBJECT
public:
    explicit TPointAttributeForm(QWidget* parent = nullptr);
    ~TPointAttributeForm() override;

    int Code = 0;                            // shown at opening; after OK the code entered
    QStringList PointNumbers;                // numbers of the rows to change (the selected rows)
    TCoordinateListXYZ* PointList = nullptr; // the points of those rows; nil when none
    QLineEdit* CodeEdit = nullptr;           // receives the code on OK; nil when none

    QCheckBox* CheckBox1 = nullptr;     // Active
    QLineEdit* mcmIntEdit1 = nullptr;   // Code
    QComboBox* ComboBox1 = nullptr;     // Attribute
    QPushButton* BitBtn1 = nullptr;     // OK
    QPushButton* BitBtn2 = nullptr;     // Abort

    // OK: a code that is no whole number marks the edit and keeps the dialog open.
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// The instance kept for the run (made on first use) and its release (tests).
TPointAttributeForm& PointAttributeForm();
void ResetPointAttributeForm();
