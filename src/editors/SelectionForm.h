#pragma once
// "Select points": marks rows of a caller's point list by numbers and ranges and, with
// "Coordinates", by coordinate and code ranges. The caller hands its rows in as a row model and
// takes them back on OK. One dialog serves every caller for the whole run (SelectForm); the number
// text, the "Coordinates" tick, the range ticks and values and the sort direction stay between its
// shows, from one caller to the next, until the project closes.

#include "SelectionRows.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;
class TPointRowsModel;

class TSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectForm(QWidget* parent = nullptr);
    ~TSelectForm() override;

    // Replaces the rows; captions: the caller's column captions (number first), used to label the
    // range criteria of the cells 1 to 4. The list keeps its own headers "P", "X", "Y", "Z", "C".
    void SetRows(SelectionRows rows, const QStringList& captions = {});
    // The rows with their check marks (after OK); the dialog's list is emptied.
    SelectionRows TakeRows();
    const TSelectionRowModel& Model() const { return *model_; }
    QString HelpKeyword;

    QTableView* ListView = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // "Select"
    QCheckBox* CheckBox1 = nullptr;  // "Activate"
    QLineEdit* Edit1 = nullptr;      // point numbers
    QPushButton* BitBtn3 = nullptr;  // Execute
    QLabel* Label2 = nullptr;        // selected count
    QLabel* Label3 = nullptr;        // activated count
    QCheckBox* CheckBox7 = nullptr;  // "Coordinates"
    QWidget* RangePanel = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // Code
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QCheckBox* CheckBox4 = nullptr;  // X
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QCheckBox* CheckBox5 = nullptr;  // Y
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QCheckBox* CheckBox6 = nullptr;  // Z
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort
    QPushButton* HelpButton = nullptr;

    void Execute();
    void SelectAll();
    void ToggleSelection();
    // Puts the entries back as they were at the start (project closed or opened).
    void ClearEntries();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Entries {
        QString Numbers;
        bool Coordinates = false;
        bool RangeTicks[4] = {};
        QString RangeTexts[8];
        bool Ascending = true;
    };
    Entries entries() const;
    void showEntries(const Entries& entries);
    QCheckBox* rangeBox(int i) const;
    QLineEdit* rangeEdit(int i) const;

    bool readRanges(SelectionRanges& ranges);
    void showCounts(const SelectionCounts& counts);
    void coordinatesChanged();
    void pushSelectionToView();
    void takeSelectionFromView(const class QItemSelection& selected, const class QItemSelection& deselected);

    TSelectionRowModel* model_ = nullptr;
    bool syncing_ = false;
    bool ascending_ = true;
    Entries defaults_;
};

// The dialog of the run, made on first use without a parent.
TSelectForm& SelectForm();
// Frees it (tests; the application's end does it too).
void ResetSelectForm();
// Nothing one project typed into the dialog carries into the next: called when a project closes.
void ClearSelectFormEntries();

// "&Select points" of a point table: its rows (caption, cells and tick, the row's point as reference)
// go to the dialog of the run with the help keyword; after OK the dialog's rows, in the order it left
// them and with their ticks, replace the table's rows. True after OK; Abort leaves the table alone.
bool SelectPointTableRows(TPointRowsModel& table, const QString& helpKeyword);
