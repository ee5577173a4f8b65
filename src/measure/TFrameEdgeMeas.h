#pragma once
// The docked frame "Contour measurement": the current image's contours in a list ending in
// "[New contour]", with New, Delete and Properties in its popup menu; the contour method, nodes clicked
// in the image window (mode 34) and following. The rules live in ContourMeasRules.h.

#include "ContourFollowing.h"
#include "ImagePoints.h"
#include "ProjectBound.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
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
    // The project closes: its image, contour and window go (the records are about to be freed).
    void DropProject();
    // A record about to be freed: the frame's image going leaves the frame without image.
    void ForgetRecord(const TFreedRecord& freed);
    std::function<void()> Closed;
    std::function<void()> ShowProperties;  // the image properties dialog, set by the main window
    // The help frame at a topic with its manual keyword; without it the image windows' host shows it.
    std::function<void(int topic, const QString& keyword)> ShowHelp;
    // The program options on a page; without it the image windows' host shows them.
    std::function<void(int page)> ShowOptions;
    void HelpClick();
    void OptionsClick();
    // The overview of the frame image: the picture fitted into the image group with its aspect
    // ratio; empty without a picture.
    void ShowOverview(const TImageRecord* image);

    TImageRecord* FrameImage = nullptr;
    QPointer<TChildForm1> MeasureWindow;  // goes with its image
    TContour* SelectedContour = nullptr;
    ImagePointRecord Node;  // the next node's number
    // What the last following searched, drawn over the measuring window until the next one.
    std::vector<TContourSearchMark> SearchMarks;
    void ClearSearchMarks();

    QLabel* Panel2 = nullptr;
    QToolButton *spFrameHelp = nullptr, *spOptions = nullptr, *spCloseFrame = nullptr;
    QPushButton* Panel4 = nullptr;  // "Close" in the title row; BitBtn1 is the one below
    QLabel* OverviewImageCtrl = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    // The boxes the user may collapse: the image, the method and the contours.
    std::vector<QGroupBox*> CollapsibleBoxes() const { return {GroupBox1, GroupBox2, GroupBox3}; }
    QComboBox* cbMethods = nullptr;
    QListWidget* ListBox1 = nullptr;
    // The list's popup menu: "&New", "&Delete", "&Properties".
    QMenu* PopupMenu2 = nullptr;
    QAction *Neu1 = nullptr, *Loeschen1 = nullptr, *Eigenschaften1 = nullptr;
    QPushButton *PolygonButton = nullptr, *ButtonMeasure = nullptr, *BitBtn1 = nullptr;
    QLabel* Label19 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<TChildForm1> markedWindow_;  // the window drawing the search marks
};
