#pragma once
// The docked frame "Polygons": the current object's polygons listed, created, deleted, closed, and
// their point lists edited from the object's points or by clicks near projected object points in
// the current image's window (mode 25). The edits themselves live in PolygonEdits.h.

#include <QPointer>
#include <QWidget>

#include "ProjectBound.h"

#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TBodyRecord;
class TChildForm1;
class TPolygonRecord;
struct GraphStyle;

class TFramePolygons : public QWidget {
    Q_OBJECT
public:
    explicit TFramePolygons(QWidget* parent = nullptr);
    ~TFramePolygons() override;

    void InitFrame();
    void PrepareFrame();
    void CleanUp();
    // The project closes: its object and window go (the records are about to be freed).
    void DropProject();
    // A record about to be freed: the frame's object going leaves the frame without object.
    void ForgetRecord(const TFreedRecord& freed);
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
    // Double click on a polygon: the object properties on their polygons page; OK shows the polygon
    // again and marks the project.
    void PolygonDoubleClick();
    void HelpClick();

    std::function<void()> Closed;
    // Asked before a polygon is deleted and before a clicked point is added; tests replace it.
    std::function<bool(const QString&)> Ask;
    // The polygon dialog ("Polygon properties") for the object with no polygon: the polygon it made
    // after OK, nil otherwise. Set by the main window (the dialog belongs to the editors).
    std::function<std::unique_ptr<TPolygonRecord>(TBodyRecord& object)> EditNewPolygon;
    // Edits a copy of the current polygon's style; false keeps the polygon's. Set by the main window.
    std::function<bool(GraphStyle&)> EditStyle;
    // The object properties dialog on a page; true after OK. Set by the main window.
    std::function<bool(int page)> EditObjectProperties;
    // The help frame at a topic with its manual keyword; without it the image windows' host shows it.
    std::function<void(int topic, const QString& keyword)> ShowHelp;

    TBodyRecord* FrameObject = nullptr;
    QLabel* Panel2 = nullptr;
    QToolButton *spFrameHelp = nullptr, *spCloseFrame = nullptr;
    QPushButton *Panel1 = nullptr, *BitBtn1 = nullptr;  // both "Close"
    // The boxes the user may collapse: the selection and the object.
    std::vector<QGroupBox*> CollapsibleBoxes() const { return {GroupBox3, GroupBox2}; }
    QGroupBox *GroupBox3 = nullptr, *GroupBox2 = nullptr;  // "Selection", "Object"
    QListWidget *PolygonListBox = nullptr, *PolyPointList = nullptr, *ObjectPointListBox = nullptr;
    QToolButton *spNewPolygon = nullptr, *spDeletePolygon = nullptr, *spClosePolygon = nullptr;
    QToolButton *IncludeButton = nullptr, *ExcludeButton = nullptr, *SpeedButton1 = nullptr,
                *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;

protected:
    // The list's double click is taken from the viewport: the click before it rebuilds the list,
    // which would swallow the view's own double-click signal.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    QPointer<TChildForm1> measuringWindow_;  // goes with its image
};
