#pragma once
// The docked frame "Polygons": the current object's polygons listed, created, deleted, closed, and
// their point lists edited from the object's points or by clicks near projected object points in
// the current image's window (mode 25). The edits themselves live in PolygonEdits.h.

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QToolButton;
class TBodyRecord;
class TChildForm1;
struct GraphStyle;

class TFramePolygons : public QWidget {
    Q_OBJECT
public:
    explicit TFramePolygons(QWidget* parent = nullptr);
    ~TFramePolygons() override;

    void InitFrame();
    void PrepareFrame();
    void CleanUp();
    void ShowPolygon(int index);
    void ShowObjectPointList();
    // A clicked object point: appended to the current polygon after a Yes.
    void TakeNearestPoint(int number);

    void NewPolygonClick();
    void DeletePolygonClick();
    void ClosePolygonClick();
    void IncludeClick();
    void ExcludeClick();
    void MoveClick(int step);
    void ReverseClick();
    void StyleClick();

    std::function<void()> Closed;
    // Asked before a polygon is deleted and before a clicked point is added; tests replace it.
    std::function<bool(const QString&)> Ask;
    // The name of a new polygon; false cancels. Tests replace it.
    std::function<bool(QString&)> AskName;
    // Edits a copy of the current polygon's style; false keeps the polygon's. Set by the main window.
    std::function<bool(GraphStyle&)> EditStyle;

    TBodyRecord* FrameObject = nullptr;
    QLabel* Panel2 = nullptr;
    QListWidget *PolygonListBox = nullptr, *PolyPointList = nullptr, *ObjectPointListBox = nullptr;
    QToolButton *spNewPolygon = nullptr, *spDeletePolygon = nullptr, *spClosePolygon = nullptr;
    QToolButton *IncludeButton = nullptr, *ExcludeButton = nullptr, *SpeedButton1 = nullptr,
                *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;

private:
    void redraw();
    TChildForm1* measuringWindow_ = nullptr;
};
