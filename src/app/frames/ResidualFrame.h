#pragma once
// The bottom-docked "Residuals" frame: for image residuals, object residuals and deformations
// whether they are shown, the enlargement factor of their vectors (a slider of powers of ten and a
// spin for positive values) and the two ends of their colour scale.

#include "FrameRegistry.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

class TFrameResiduals : public TFrame {
    Q_OBJECT
public:
    TFrameResiduals(TMainServices& host, QWidget* parent);

    void InitFrame() override;
    void PrepareFrame() override;
    void RefreshView() override;

    void ShowFactor();
    void ShowScale();

    void ComboBox1Select(int kind);
    void TrackBar2Change(int position);
    void SpinChange(double value);
    void CheckBox1Click(bool checked);
    void Button1Click();  // Min
    void Button2Click();  // Max
    void EditsDone();

    QLabel* Panel2 = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QToolButton* spFrameHelp = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QDoubleSpinBox* EditFactorRealSpin1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button2 = nullptr;
    QWidget* PaintBox2 = nullptr;  // colour bar
    QWidget* PaintBox3 = nullptr;  // its labels

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int kind() const;
    void showSpin(double factor);

    bool fromSpin_ = false;
    bool showing_ = false;
};
