#pragma once
// The docked relative-orientation frame: a thin view over TRelOriState. It shows the current stereo
// model's two images as overviews, takes the points measured in the two image windows (measuring
// mode 19), lists and ticks the point numbers of both images, computes and, on closing, asks whether
// to save the working copy into the model.

#include "FrameRegistry.h"
#include "RelativeOrientationState.h"

#include <QPointer>

#include <array>

class QAbstractListModel;
class QAction;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TCheckListModel;
class TOverviewBox;
struct TMeasureClick;

class TFrameRelOri : public TFrame {
    Q_OBJECT
public:
    TFrameRelOri(TMainServices& host, QWidget* parent);
    ~TFrameRelOri() override;

    void InitFrame() override;
    void PrepareFrame() override;
    void CleanUpFrame() override;
    void DropProject() override;
    void ForgetRecord(const TFreedRecord& freed) override;

    // Called for a click of an image window in measuring mode 19: the point takes the current number.
    void StoreModelPoint(TMeasureClick& click);
    void ShowResults();
    void RefreshLists(bool keepRows = true);
    int CollectPointPairs();

    // Handlers (tests press them as the user does).
    void ButtonCalcClick();
    void ButtonMeasureClick();
    // Save, the title's close and Abort (aborting): unsaved values are asked about; Return saves them
    // unless the user pressed Abort.
    void CloseClick(bool aborting = false);
    void MethodClick();
    void TransferClick(int from);  // 0 left -> right, 1 right -> left
    void SelectAllAndTransferClick();
    void ModelDialogClick();
    void ChooseModelClick();
    void DeleteClick(int side);
    // "&Select points" on the list the pop-up was opened on: ticks by typed numbers; with automatic
    // transfer on, that list's transfer follows.
    void SelectPointsClick();

    TRelOriState& State() { return state_; }

    QLabel* Panel2 = nullptr;
    QLabel* Label3 = nullptr;   // model name
    QLabel* Label9 = nullptr;   // left image number
    QLabel* Label11 = nullptr;  // right image number
    QPushButton* Button1 = nullptr;  // "..." model dialog
    QPushButton* Label2 = nullptr;   // method name, click for the next
    QSpinBox* EditPoint = nullptr;
    QPushButton* BitBtn5 = nullptr;  // next free number
    QPushButton* ButtonMeasure = nullptr;
    QListView* clbLeftPoints = nullptr;
    QListView* clbRightPoints = nullptr;
    QPushButton* BitBtn2 = nullptr;  // left -> right
    QPushButton* BitBtn3 = nullptr;  // right -> left
    QPushButton* BitBtn7 = nullptr;  // all
    QToolButton* SpeedButton7 = nullptr;  // automatic transfer
    QPushButton* ButtonCalc = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // output log
    QToolButton* SpeedButton5 = nullptr;  // reset
    QGroupBox* GroupBox3 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* ResultCaptions[6] = {};
    QLabel* ResultValues[6] = {};
    QLabel* Label18 = nullptr;  // mean y-parallax
    QPushButton* BitBtn4 = nullptr;  // Save
    QPushButton* BitBtn1 = nullptr;  // Abort
    QPushButton* Panel3 = nullptr;   // Close
    QToolButton* spFrameHelp = nullptr;
    QLabel* Label5 = nullptr;        // "No.:"
    std::array<QWidget*, 5> Shapes{};  // Shape1 .. Shape5: the group boxes' corners
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;  // pop-up of both point lists
    QAction* Punkteauswaehlen1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadModelImages();
    void DrawOverviews();
    void ListClicked(int side, int row);
    void ListTicked(int side);
    void PopupTickAll(int mode);
    void SetMeasuring(bool on);
    void ShowMeasureButton(bool down);
    void MarkModified();

    TRelOriState state_;
    TCheckListModel* leftModel_ = nullptr;
    TCheckListModel* rightModel_ = nullptr;
    TOverviewBox* leftOverview_ = nullptr;
    TOverviewBox* rightOverview_ = nullptr;
    bool blink_ = false;
    int popupSide_ = 0;  // the list the pop-up was opened on: 0 left, 1 right
};
