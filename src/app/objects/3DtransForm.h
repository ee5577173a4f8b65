#pragma once
// "3D Transformation": transforms the points of one object into the system of another by one of
// eleven methods and writes transformed copies into an object of the user's choice. A thin view
// over CoordTransformation: two check lists paired by point number, the method, the result edits
// and the apply. Created per use with the current object as source.

#include <QDialog>

#include <array>
#include <functional>

#include "CoordTransformation.h"
#include "CoordTransformationSimulation.h"
#include "ProjectBound.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TBodyRecord;
class TMainServices;
class TTransformationListModel;

class QAbstractItemView;

// The report of the last transformation or absolute orientation, kept for the run ("Output log").
extern QString TransformReportName;

// Runs the action after each mouse click into the view, once the view has taken the click (a check
// box changes on the release).
void CallAfterEveryClick(QAbstractItemView* view, std::function<void()> action);

// While it is open the object properties it opens may delete the source or the target.
class TPhoto3DtransForm1 : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    TPhoto3DtransForm1(TMainServices* host, QWidget* parent = nullptr);
    ~TPhoto3DtransForm1() override;

    void DropProject() override;
    // The source or target about to be freed leaves the dialog: its list shows no points.
    void ForgetRecord(const TFreedRecord& freed) override;

    // Set by the creator before the dialog is shown.
    uint8_t TransformMode = 0;
    TBodyRecord* SourceObject = nullptr;
    TBodyRecord* TargetObject = nullptr;

    TTransformationState State;
    ExteriorOrientation AppliedParameters;

    // Source and target combos, their "..." buttons and lists.
    QComboBox* ComboBoxEx1 = nullptr;
    QPushButton* SourceButton = nullptr;
    QTableView* ListView3 = nullptr;
    QComboBox* ComboBoxEx2 = nullptr;
    QPushButton* TargetButton = nullptr;
    QTableView* ListView1 = nullptr;
    // Middle bar.
    QComboBox* ComboBox1 = nullptr;        // method
    QPushButton* CalculateButton = nullptr;
    QPushButton* LogButton = nullptr;
    QToolButton* ToTargetButton = nullptr;  // transfer source -> target
    QToolButton* ToSourceButton = nullptr;  // transfer target -> source
    QToolButton* CheckAllButton = nullptr;
    QToolButton* SpeedButton1 = nullptr;    // automatic transfer
    // Result.
    std::array<QLabel*, 8> ResultLabels{};
    std::array<QLineEdit*, 8> ResultEdits{};
    QCheckBox* EditBox = nullptr;
    QLabel* SigmaLabel = nullptr;
    // Apply.
    QComboBox* ComboBox3 = nullptr;  // "Object"
    QPushButton* ApplyButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // Simulation.
    QGroupBox* SimulationBox = nullptr;
    QCheckBox* ActivateBox = nullptr;
    QLineEdit* CountEdit = nullptr;
    QLineEdit* SigmaSourceEdit = nullptr;  // "Sigma xyz"
    QLineEdit* SigmaTargetEdit = nullptr;  // "Sigma XYZ"
    TSimulationOutcome LastSimulation;

    TTransformationListModel& SourceModel() { return *sourceModel_; }
    TTransformationListModel& TargetModel() { return *targetModel_; }

    // Fills the combos and the lists of the given sides.
    void FillPointLists(bool source, bool target);
    // Calculate: the method's computation, its message and the result edits; returns the status.
    int Calculate();
    void ShowParameters3D();
    void ShowParameters2D();
    void ApplyToObject();
    void ShowLog();
    // Calculate with "Activate" ticked: the Monte Carlo of the method with progress and Abort;
    // returns its status.
    int Simulate();
    // Transfers of checks between the lists.
    void TransferToTarget();
    void TransferToSource();
    void CheckAllAndTransfer();
    // The popup's actions on one list.
    void SelectAll(QTableView* view);
    void ToggleSelection(QTableView* view);
    void SelectNumbers(QTableView* view);
    void SelectPoints(QTableView* view);
    void EditAttributes(QTableView* view);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sourceChosen(int index);
    void targetChosen(int index);
    void openProperties(bool source);
    // With automatic transfer on, the checks of the list go to the other list.
    void transferFrom(QTableView* view);
    TTransformationListModel* modelOf(QTableView* view) const;
    bool readEdits();
    void setEditsReadOnly(bool readOnly);
    void okClick();
    void buildSimulation(QLayout* lower);

    TMainServices* host_ = nullptr;
    TTransformationListModel* sourceModel_ = nullptr;
    TTransformationListModel* targetModel_ = nullptr;
    std::array<QString, 8> shown_{};
    bool shown3D_ = true;  // shown_ holds the 3D texts, else the 2D ones
    bool shownOnce_ = false;
};
