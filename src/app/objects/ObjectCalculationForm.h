#pragma once
// "Object point calculations": centroid, distance, foot point, angle and best-fit plane of the
// selected points of one object, the result point saved into the object or a plane object. A thin
// view over ObjectCalculation; kept for the run, each opening takes the current object.

#include <QDialog>

#include <array>

#include "ObjectCalculation.h"
#include "ProjectBound.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;
class TBodyRecord;
class TMainServices;
class TObjectCalcPointModel;

class TObjectCalculationForm : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    explicit TObjectCalculationForm(TMainServices* host, QWidget* parent = nullptr);
    ~TObjectCalculationForm() override;

    TBodyRecord* CalculationObject = nullptr;
    bool LoadAllPoints = false;
    TObjectCalcState State;

    QListWidget* ListBox1 = nullptr;  // the calculations
    QPushButton* CalculateButton = nullptr;
    QCheckBox* AutomaticBox = nullptr;
    QPushButton* ReportButton = nullptr;
    QComboBox* ObjectCombo = nullptr;
    QTableView* ListView3 = nullptr;
    QLabel* CounterLabel = nullptr;
    std::array<QLineEdit*, 5> ResultEdits{};  // Pt.No., X, Y, Z, Code
    QToolButton* CodeButton = nullptr;
    QLabel* ValueLabel = nullptr;
    QLineEdit* ValueEdit = nullptr;
    std::array<QLabel*, 3> FurtherLabels{};
    std::array<QLineEdit*, 3> FurtherEdits{};
    QLabel* DLabel = nullptr;
    QLineEdit* DEdit = nullptr;
    QComboBox* OutputCombo = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QMenu* PopupMenu = nullptr;

    // Rows of the list in the order shown; selection.
    int RowCount() const;
    void SelectNumbers(const QList<int>& numbers);
    void SelectAll();
    void ToggleSelection();
    int SelectedCount() const;

    void UpdateControls();
    // Calculate (no enable test); the status.
    int Calculate();
    void Save();
    void ShowResultPoint();
    // Fills the list from the object (the question for large objects included).
    void ChooseObject(TBodyRecord* body);
    // The project closes: its object and points go from the lists.
    void DropProject() override;
    // An object about to be freed leaves the lists; the one calculated on leaves the form without object.
    void ForgetRecord(const TFreedRecord& freed) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fillObjectCombo();
    void selectionChanged();
    void editAttributes();
    void chooseCode();
    void selectPointsByNumbers();
    XYZcoordinates collectSelectedPoints() const;

    TMainServices* host_ = nullptr;
    TObjectCalcPointModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    int lastKind_ = -1;
};

