#pragma once
// The docked frame "Contour measurement": the current image's contours in a list ending in
// "[New contour]", New and Delete, the contour method, nodes clicked in the image window (mode 34) and
// following. The rules live in ContourMeasRules.h.

#include "ImagePoints.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class TChildForm1;
class TContour;
class TImageRecord;

class TFrameEdgeMeas : public QWidget {
    Q_OBJECT
public:
    explicit TFrameEdgeMeas(QWidget* parent = nullptr);
    ~TFrameEdgeMeas() override;

    void InitFrame();
    void PrepareFrame();
    void ShowContourList();
    void TakeMeasuredNode(const ImagePointRecord& pixel);
    void ListClick(int row);
    void NewClick();
    void DeleteClick();
    void MethodSelect(int index);
    // Properties of the selected contour's image on its contours page, then the list again.
    void PropertiesClick();
    void PolygonButtonClick();
    void ButtonMeasureClick();
    // Leaves node measuring.
    void CleanUp();
    std::function<void()> Closed;
    std::function<void()> ShowProperties;  // the image properties dialog, set by the main window

    TImageRecord* FrameImage = nullptr;
    TChildForm1* MeasureWindow = nullptr;
    TContour* SelectedContour = nullptr;
    ImagePointRecord Node;  // the next node's number

    QLabel* Panel2 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    QComboBox* cbMethods = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton *Neu1 = nullptr, *Loeschen1 = nullptr, *PolygonButton = nullptr, *ButtonMeasure = nullptr,
                *BitBtn1 = nullptr;
    QLabel* Label19 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
};
