#pragma once
// The stereo model dialog ("Properties of: " + name) and its small per-axis transformation of model
// points ("Transform points"): thin views over the rules of StereoModelProperties. The dialog works on
// CurrentModel directly.

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TBodyRecord;
class TEdit3DPointForm;

class TModelPropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TModelPropertiesForm(QWidget* parent = nullptr);
    ~TModelPropertiesForm() override;

    void ShowInfo();
    void ShowOrientations();
    void ShowAbsoluteOrientation();
    void FillModelPoints();
    bool ReadEdits();

    // Handlers (tests press them as the user does).
    void NewModelClick();
    void RenameClick();
    void ImageSelect();
    void MethodSelect(int index);
    void RelativeToExteriorClick();
    void ExteriorToRelativeClick();
    void RelativeToRelativeClick();
    void OkClick();
    void NewPointClick();
    void EditPointClick();
    void DeletePointsClick();
    void CopyPointsClick();
    void PastePointsClick();
    void TransformClick();
    void ToObjectClick();
    void PointClicked();

    // The numbers of the selected rows, in row order.
    std::vector<int> SelectedNumbers() const;

    QTabWidget* Pages = nullptr;
    QComboBox* ComboBox2 = nullptr;  // models
    QLineEdit* Edit1 = nullptr;      // name
    QPushButton* Button1 = nullptr;  // Rename
    QPushButton* Button2 = nullptr;  // Delete (no action)
    QPushButton* Button8 = nullptr;  // New
    QComboBox* ComboBox1 = nullptr;  // left image
    QComboBox* ComboBox3 = nullptr;  // right image
    QComboBox* ComboBox4 = nullptr;  // method
    QLineEdit* Edit8 = nullptr;      // base length
    QPushButton* Button3 = nullptr;  // relative -> exterior
    QPushButton* Button4 = nullptr;  // exterior -> relative
    QPushButton* Button6 = nullptr;  // relative -> relative
    QCheckBox* CheckBox1 = nullptr;  // model oriented
    std::array<QLineEdit*, 6> LeftEdits{};   // Edit13..Edit18: X0, Y0, Z0, omega, phi, kappa
    std::array<QLineEdit*, 6> RightEdits{};  // Edit2..Edit7
    QTreeWidget* ListView3DCoords = nullptr;
    QLabel* Label47 = nullptr;
    QPushButton* BitBtn4 = nullptr;  // Transform
    QPushButton* Button5 = nullptr;  // -> Object
    QRadioButton* DisplayNone = nullptr;
    QRadioButton* DisplayModel = nullptr;
    std::array<QLineEdit*, 7> AbsoluteEdits{};  // X0, Y0, Z0, three angles, m
    QTableWidget* StringGrid3 = nullptr;
    QLabel* Label11 = nullptr;  // reference object
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn8 = nullptr;  // Help
    QMenu* PointMenu = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void MarkModified();
    TEdit3DPointForm* pointEditor_ = nullptr;
};

// The dialog's single instance while one lives; nil once it is freed, so no holder keeps a freed one.
TModelPropertiesForm* ModelPropertiesInstance();
// Which model point a click shows in the model's image windows: 0 none, 1 the stereo model.
extern int ModelImageDisplay;

class TTransModelCoordForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransModelCoordForm(QWidget* parent = nullptr);

    // The body whose points move; the numbers of the list's selected rows and whether the list
    // exists (without one every point moves).
    TBodyRecord* Body = nullptr;
    std::vector<int> SelectedNumbers;
    bool HasList = false;

    void OkClick();

    std::array<QCheckBox*, 3> Axes{};
    std::array<QLineEdit*, 3> Offsets{};  // Edit1, Edit3, Edit5
    std::array<QLineEdit*, 3> Factors{};  // Edit2, Edit4, Edit6
    QToolButton* SpeedButton1 = nullptr;  // link
    QRadioButton* RadioButton1 = nullptr;  // all points
    QRadioButton* RadioButton2 = nullptr;  // selected points
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort
    QPushButton* BitBtn3 = nullptr;  // Help

private:
    void Link(std::array<QLineEdit*, 3>& edits, QLineEdit* changed);
};
