#pragma once
// The docked frame "Control point measurement": a point measured in the current image (mode 38)
// and its typed object coordinates stored under one number, as an image point of the image and an
// object point of the current object; browsing and deleting both. The store rule lives in
// GCPMeasRules.h.

#include "GCPMeasRules.h"
#include "ProjectBound.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QTimer;
class QToolButton;
class TChildForm1;
class TImageRecord;
class TmcmImage;
class TmcmImageCtrl;

class TFrameGCPMeas : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGCPMeas(QWidget* parent = nullptr);
    ~TFrameGCPMeas() override;

    void InitFrame();
    void PrepareFrame();
    void TakeMeasuredPoint(const ImagePointRecord& imagePoint);
    bool ReadInputs();
    void SaveClick();
    void NextFreeClick();
    void ImageStep(int step);   // 0 first, 1 previous, 2 next, 3 last
    void ObjectStep(int step);
    void GotoClick();
    // A key in the point number edit: Goto, then the image point of that number (or none) shown.
    void EditPointKeyUp();
    void DeleteImagePointClick();
    void DeleteObjectPointClick();
    void ButtonMeasureClick();
    void ShowImagePoint(int index);
    void ShowObjectPoint(int number);
    void ShowPointCounts();
    void CleanUp();
    // The project closes: its image and window go (the records are about to be freed).
    void DropProject();
    // A record about to be freed: the frame's image going leaves the frame without image.
    void ForgetRecord(const TFreedRecord& freed);
    std::function<void()> Closed;
    // The main window's side: the quick help at a topic with its keyword, the options dialog at the
    // page of a tag, the image properties at a page. Without them the image windows' host is asked.
    std::function<void(int topic, const QString& keyword)> ShowHelp;
    std::function<void(int tag)> ShowOptions;
    std::function<void(int page)> ShowImageProperties;

    // The overview of the frame image with its points: the reduced picture ("Original image"), fitted
    // ("Fit"), zoomed, or the whole bitmap (a click on the group box); the marks on top.
    void DrawOverview();
    void OriginalImageClick();
    void FullImageClick();
    void OverviewFit();
    void OverviewZoom(int direction);  // +1 in, -1 out

    TImageRecord* FrameImage = nullptr;
    ImagePointRecord ImagePoint;
    bool ImagePointMeasured = false;  // x', y' come from a measurement since a stored point was shown
    ObjectPointRecord ObjectPoint;

    QLabel* Panel2 = nullptr;
    QPushButton* Panel4 = nullptr;        // "Close"
    QToolButton* spCloseFrame = nullptr;  // "x", hint "Close"
    QGroupBox *GroupBox1 = nullptr, *GroupBox3 = nullptr, *GroupBox6 = nullptr;
    // The boxes the user may collapse: the image, the point selection and the window's zoom.
    std::vector<QGroupBox*> CollapsibleBoxes() const { return {GroupBox1, GroupBox3, GroupBox6}; }
    QLineEdit *EditPoint = nullptr, *Editximage1 = nullptr, *Edityimage1 = nullptr;
    QLineEdit *EditX = nullptr, *EditY = nullptr, *EditZ = nullptr, *Edit1 = nullptr;
    QLabel *Label8 = nullptr, *Label9 = nullptr, *Label11 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox4 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QPushButton *ButtonMeasure = nullptr, *BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;
    QToolButton *spFrameHelp = nullptr, *spOptions = nullptr;
    TmcmImageCtrl* OverviewImageCtrl = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Originalbild1 = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int EditNumber() const;
    // x', y' of the point in the image unit with the image decimals.
    void ShowImageCoordinates(const ImagePointRecord& point);
    void PaintOverview(QPainter& painter);
    void ClearOverview();

    std::unique_ptr<TmcmImage> overviewPicture_;
};

extern TChildForm1* GCPMeasureWindow;
