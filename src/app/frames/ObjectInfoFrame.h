#pragma once
// The right-docked "Object properties" frame: the current object's times and element count, and
// the display style of its points, polygons, point cloud or triangles, changed on the spot.
// Every stored change marks the project modified; showing an object never stores anything.

#include "FrameRegistry.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TColorPanel;
class TPatternCombo;
struct TObjectStyleControls;

class TFrameObjectInfo : public TFrame {
    Q_OBJECT
public:
    TFrameObjectInfo(TMainServices& host, QWidget* parent);

    void InitFrame() override;
    void PrepareFrame() override;
    void RefreshView() override;

    void ShowObject();
    // The controls of the chosen element kind into the current object.
    void StoreStyle();

    void ComboBox1Select(int index);
    void ComboBox2Select(int index);
    void BitBtn1Click();
    void Button1Click();
    void spCloseFrameClick();

    bool StoreEnabled = false;

    QLabel* Panel2 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // objects
    QToolButton* Button1 = nullptr;
    QComboBox* ComboBox2 = nullptr;  // element kind
    QLabel* LabelCount = nullptr;
    QLabel* LabelCreatedDate = nullptr;
    QLabel* LabelCreatedTime = nullptr;
    QLabel* LabelModifiedDate = nullptr;
    QLabel* LabelModifiedTime = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // points
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    TPatternCombo* ComboBox21 = nullptr;
    QSpinBox* mcmIntSpin1 = nullptr;
    TColorPanel* Panel4 = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // lines
    QCheckBox* CheckBox2 = nullptr;
    TPatternCombo* ComboBox3 = nullptr;
    QSpinBox* mcmIntSpin2 = nullptr;
    TColorPanel* Panel5 = nullptr;
    TPatternCombo* ComboBox4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QToolButton* spFrameHelp = nullptr;

private:
    void readControls(TObjectStyleControls& controls) const;
    void writeControls(const TObjectStyleControls& controls);
    void controlChanged();

    bool filling_ = false;  // controls set by ShowObject: nothing is stored
};
