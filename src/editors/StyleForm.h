#pragma once
// "Properties" of a drawing style: the Points page (display, caption, colour, symbol, size, fill
// colour and pattern) and the Lines page (display, colour, pen style, width). Edits a copy of a
// GraphStyle; the fields it does not show stay as they were. Kept for the run.

#include "Settings.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TColorPanel;
class TPatternCombo;

class TGraphStyleForm : public QDialog {
    Q_OBJECT
public:
    explicit TGraphStyleForm(QWidget* parent = nullptr);
    ~TGraphStyleForm() override;

    GraphStyle Style;       // the defaults at creation, then what each caller sets
    std::uint8_t Mode = 0;  // 3 opens the Lines page, anything else the Points page

    void ShowPointPart();
    void ShowLinePart();
    void ReadPointPart();
    void ReadLinePart();

    QTabWidget* PageControl1 = nullptr;
    QCheckBox* CheckBox25 = nullptr;  // Points: Display
    QCheckBox* CheckBox1 = nullptr;   // Caption
    TColorPanel* Panel16 = nullptr;   // Color
    TPatternCombo* ComboBox20 = nullptr;  // Symbol
    QSpinBox* mcmIntSpin1 = nullptr;  // Size
    TColorPanel* Panel17 = nullptr;   // Fill color
    TPatternCombo* ComboBox21 = nullptr;  // Pattern
    QCheckBox* CheckBox2 = nullptr;   // Lines: Display
    TColorPanel* Panel2 = nullptr;    // Color
    TPatternCombo* ComboBox1 = nullptr;   // Style
    QSpinBox* mcmIntSpin2 = nullptr;  // Width
    QPushButton* BitBtn1 = nullptr;   // OK
    QPushButton* BitBtn2 = nullptr;   // Abort

protected:
    void showEvent(QShowEvent* event) override;
};

TGraphStyleForm& GraphStyleForm();
void ResetGraphStyleForm();
