#pragma once
// The docked frame "Interior orientation": the current image's fiducial marks measured one after
// the other in its window (mode 6), Calculate, Save, Abort and Close. The rules live in
// InteriorMeasure.h; whenever the frame goes out of sight without Save, the image gets back what it
// had and its window its icons (a minimised main window only hides it for the while).

#include "InteriorMeasure.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPainter;
class QPushButton;
class QTimer;
class QToolButton;
class TChildForm1;
class TImageRecord;
class TmcmImage;
class TmcmImageCtrl;
struct TMeasureClick;

class TFrameInterior : public QWidget {
    Q_OBJECT
public:
    explicit TFrameInterior(QWidget* parent = nullptr);
    ~TFrameInterior() override;

    void InitFrame();
    void PrepareFrame();
    // Another image became current while the frame is open: the frame is prepared for it.
    void FollowCurrentImage();
    void StoreFiducial(const ImagePointRecord& pixel);
    void ShowFiducial();
    void ButtonMeasureClick();
    void ResetClick();
    void CalculateClick();
    void SaveClick();
    void AbortClick();
    // Leaves measuring, gives the window back its icons and, unless saved, restores the image.
    void CleanUp();
    // The project closes: the measurement ends and its image, camera and window go.
    void DropProject();
    // A record about to be freed: the session on that image or camera ends and the frame shows none.
    void ForgetRecord(const TFreedRecord& freed);
    std::function<void()> Closed;
    // The quick help at a topic with its keyword; without it the image windows' host shows the topic.
    std::function<void(int topic, const QString& keyword)> ShowHelp;
    // The overview's marks: each measured fiducial, the current one in the selection colour.
    void DrawFiducials(QPainter& painter);

    TInteriorSession Session;
    bool FiducialMeasured = false;

    QLabel* Panel2 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    // The boxes the user may collapse: the image, the method and the fiducials.
    std::vector<QGroupBox*> CollapsibleBoxes() const { return {GroupBox1, GroupBox2, GroupBox3}; }
    QLabel *Label2 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    QLineEdit* EditPoint = nullptr;
    QPushButton *ButtonMeasure = nullptr, *Button1 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QToolButton *SpeedButton5 = nullptr, *sbFirst = nullptr, *sbPrevious = nullptr, *sbNext = nullptr, *sbLast = nullptr;
    QTimer* Timer1 = nullptr;
    QToolButton *spFrameHelp = nullptr, *spCloseFrame = nullptr;
    QPushButton* Panel3 = nullptr;  // "Close"; with the "x" and Abort it closes without keeping the marks
    TmcmImageCtrl* IntOriImageCtrl1 = nullptr;  // the image's overview with the marks on top

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FixWindow(bool fixed);
    void LoadOverview(TImageRecord* image);
    void ClearOverview();

    std::unique_ptr<TmcmImage> overviewPicture_;
    int overviewImage_ = 0;
    const TImageRecord* preparedFor_ = nullptr;  // the current image at the last preparation, only compared
    bool preparing_ = false;
    QPointer<QMdiSubWindow> fixedWindow_;  // the window without its icons while the frame is open
    int savedWindowFlags_ = 0;             // its flags before, given back when it is released  // the number of the image shown, for the clicks into the overview
};

extern TChildForm1* InteriorMeasureWindow;
// The mark the open interior orientation measures next in that image, -1 when none measures it.
int FiducialIndexOf(const TImageRecord* image);
