#pragma once
// The docked "Single image orientation" frame: a thin view over TResectionModel. Its two check
// lists are list views over the model's check lists.

#include "FrameRegistry.h"
#include "ResectionModel.h"

#include <QAbstractListModel>
#include <QRect>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMouseEvent;
class QPushButton;
class QToolButton;

// A check list as a list model: one checkable row per item, changes reported to the frame.
class TResectionCheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TResectionCheckListModel(TResectionCheckList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The list was filled anew, or many ticks changed at once.
    void Reload();
    void ChecksChanged();

signals:
    // A tick the user changed.
    void Ticked(int row);

private:
    TResectionCheckList& list_;
};

class TFrameResect : public TFrame {
    Q_OBJECT
public:
    TFrameResect(TMainServices& host, QWidget* parent);
    ~TFrameResect() override;

    void InitFrame() override;
    void PrepareFrame() override;
    void CleanUpFrame() override;
    void DropProject() override;
    void ForgetRecord(const TFreedRecord& freed) override;

    void LoadImage();
    void ShowValues();
    void DrawOverview();

    // Handlers, one per control.
    void Label2Click();
    void Label5Click();
    void Label7Click();
    void ComboBox1Select(int index);
    void Button2Click();
    void clbImagePointsClickCheck();
    void clbObjectPointsClickCheck();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn7Click();
    void PopupSetAll(int mode);
    void Punkteauswaehlen1Click();
    void Koordinatenanzeigen1Click();
    void Button1Click();
    void ButtonCalcClick();
    void BitBtn4Click();
    void Edit13KeyUp();
    void SpeedButton5Click();
    void SpeedButton1Click();
    void spOptionsClick();
    void spCloseFrameClick();

    TResectionModel& Model() { return model_; }
    TResectionTexts TypedValues() const;

    QLabel* Panel2 = nullptr;
    QToolButton* spFrameHelp = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QToolButton* spOptions = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // overview, captioned with the image number
    QWidget* PaintBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label2 = nullptr;  // method name
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;  // image number
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;  // object name
    QListView* clbImagePoints = nullptr;
    QListView* clbObjectPoints = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QToolButton* SpeedButton7 = nullptr;  // automatic transfer
    QMenu* PopupMenu1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // automatic initial values
    QPushButton* Button1 = nullptr;
    QPushButton* ButtonCalc = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // output log
    QGroupBox* GroupBox5 = nullptr;
    std::array<QLineEdit*, 6> Edits{};   // Edit13 .. Edit18
    std::array<QLabel*, 6> Deviations{};  // Label3, Label9, Label12, Label8, Label10, Label11
    QLabel* Label18 = nullptr;            // sigma 0
    QPushButton* BitBtn4 = nullptr;       // Save
    QToolButton* SpeedButton5 = nullptr;  // Reset
    QPushButton* Panel4 = nullptr;        // Close
    std::array<QWidget*, 5> Shapes{};     // Shape1 .. Shape5: the group boxes' corners

    // Where the image's picture is drawn in PaintBox1; empty without an image with a loaded picture.
    QRect OverviewPicture() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A mouse event of the overview handed to the image window's preview handlers.
    void overviewMouse(const QMouseEvent& event, bool released);
    // The model's save questions asked with their Return answers.
    TResectionModel::Ask SaveQuestions();
    void transferFrom(bool imageList);
    void listsChanged();
    int runDialog(const char* name, int page);
    // Colours the typed values as their reading goes: read ones valid, the first that does not invalid.
    void markTypedValues();
    QListView* popupList_ = nullptr;

    TResectionModel model_;
    TResectionTexts shownTexts_;  // the edits as last shown or read
    TResectionCheckListModel* imageModel_ = nullptr;
    TResectionCheckListModel* objectModel_ = nullptr;
};
