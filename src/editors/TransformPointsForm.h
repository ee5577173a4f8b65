#pragma once
// "Transform points": axis assignment, rotation about a point, code, factor and offset per axis and
// noise, applied to the current object's points, cloud and triangles and the images' orientations,
// written into a target object (made when its name is new, only after every field read). Its fields
// show what was typed at its last use, from any command. OK only when the transformation ran.

#include "TransformPoints.h"

#include <QDialog>

#include <array>

class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TTransCoordForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransCoordForm(QWidget* parent = nullptr);
    ~TTransCoordForm() override;

    // Rows of object points of the current object (column 0: the number); nil: every point.
    QAbstractItemView* PointListView = nullptr;

    // Set by the caller before showing: the rows of points (nil: none) and the ticked data kinds.
    void SetSources(QAbstractItemView* rows, bool objectPoints, bool pointCloud, bool triangles);

    // Reads, makes the target when needed and transforms; false (nothing changed, the first invalid
    // field marked) when a field does not read.
    bool Execute();
    void ChooseRotationPoint(int index);
    void ChooseUnit(int index);

    std::array<QLineEdit*, TransformFieldCount> Fields{};  // in TransformField order
    QComboBox* ComboBox2 = nullptr;   // target
    QComboBox* ComboBox3 = nullptr;   // rotation order
    QComboBox* ComboBox1 = nullptr;   // rotation point
    QComboBox* UnitComboBox = nullptr;
    std::array<QCheckBox*, 3> AxisBoxes{};   // X, Y, Z
    std::array<QComboBox*, 3> AxisCombos{};  // source axis of new X, Y, Z
    QCheckBox* CheckBox5 = nullptr;   // code
    QCheckBox* CheckBox4 = nullptr;   // noise
    QRadioButton* RadioButton1 = nullptr;  // all
    QRadioButton* RadioButton2 = nullptr;  // selection
    QCheckBox* cbObjectPoints = nullptr;
    QCheckBox* cbPointCloud = nullptr;
    QCheckBox* cbTriangles = nullptr;
    QCheckBox* cbImages = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // link
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort
    QPushButton* BitBtn3 = nullptr;  // Help

    // Keeps what the form holds for its next use.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restoreContents();
    bool sourcesGiven_ = false;  // SetSources chose the data kinds
};

// Forgets what the form held at its last use (tests).
void ResetTransCoordFormContents();

// The run's last rotation order of the dialog.
extern int LastRotationOrder;
