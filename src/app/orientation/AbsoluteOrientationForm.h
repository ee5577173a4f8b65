#pragma once
// "Absolute orientation": the model points of a stereo model (source) and the points of a control
// object (target) in two check lists paired by number, the 7-parameter similarity transformation
// between them, and carrying the result into a model and its images. A thin view over
// AbsoluteOrientation.

#include "Orientation.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBodyRecord;
class TMainServices;

class TAbsoluteOrientationForm : public QDialog {
    Q_OBJECT
public:
    // host: told when the apply changes the project's objects (nil: nobody).
    explicit TAbsoluteOrientationForm(QWidget* parent = nullptr, TMainServices* host = nullptr);

    TBodyRecord* TargetObject = nullptr;
    ExteriorOrientation TransformParameters;
    double Sigma0 = 0.0;

    // The combos, and the lists asked for.
    void FillPointLists(bool source = true, bool target = true);
    void ShowParameters();
    bool ReadParameters(ExteriorOrientation& applied);

    // Handlers (tests press them as the user does). Calculate returns the status.
    int CalculateClick();
    void ApplyModelClick();
    // "Object": the checked model points, transformed, into the object named in ObjectCombo.
    void ApplyObjectClick();
    void OkClick();
    void TransferClick(int from);  // 0 source -> target, 1 target -> source
    void CheckAllClick();
    void TargetPropertiesClick();
    // The lists' popup, on the list given.
    void SelectAllClick(QTreeWidget* list);
    void ToggleSelectionClick(QTreeWidget* list);
    void SelectNumbersClick(QTreeWidget* list);
    void SelectPointsClick(QTreeWidget* list);
    void AttributesClick(QTreeWidget* list);

    QComboBox* SourceCombo = nullptr;  // models
    QPushButton* SourceProperties = nullptr;
    QTreeWidget* ListView3 = nullptr;  // model points
    QComboBox* ComboBoxEx2 = nullptr;  // control object
    QPushButton* TargetProperties = nullptr;  // the control object's properties
    QTreeWidget* ListView1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // method, fixed
    QPushButton* CalculateButton = nullptr;
    QPushButton* OutputLogButton = nullptr;
    QPushButton* ToTargetButton = nullptr;
    QPushButton* ToSourceButton = nullptr;
    QPushButton* CheckAllButton = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // automatic transfer
    std::array<QLineEdit*, 7> ResultEdits{};  // X0, Y0, Z0, Omega, Phi, Kappa, m
    QCheckBox* EditBox = nullptr;
    QLabel* SigmaLabel = nullptr;
    QComboBox* ObjectCombo = nullptr;  // editable: an object's name, a new name makes it
    QPushButton* ApplyObjectButton = nullptr;
    QComboBox* ModelCombo = nullptr;
    QPushButton* ApplyModelButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QMenu* PopupMenu1 = nullptr;  // both lists

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // Each row's check from checked(row).
    void setChecks(QTreeWidget* list, const std::function<bool(QTreeWidgetItem*)>& checked);
    // Whether the shown parameters were calculated since the window opened or are typed (Edit).
    bool HasOwnParameters() const;
    int AskApply() const;
    void FillObjectCombos();  // target and "Object" combos, the target chosen
    void FillSource();
    // In the object unit with its decimals; likeSource (another target chosen): as the source list.
    void FillTarget(bool likeSource = false);
    // With automatic transfer on, the checks of the list go to the other list.
    void ListClicked(QTreeWidget* view);
    TMainServices* host_ = nullptr;
    bool calculated_ = false;
    std::array<QString, 7> shown_;  // the result edits' texts as last shown
    QTreeWidget* popupList_ = nullptr;  // the list the popup was opened on
};
