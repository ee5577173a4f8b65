#pragma once
// The docked frame "Object point measurement": the method, the input and output bodies, the point
// number, Measure, Calculate/Save, the coordinates, the floating-mark buttons, the polygon, the list
// of the current point's measurements and the timers. The rules live in ObjectPointCompute.h, the
// floating mark in StereoMouse.h, the epipolar lines in EpipolarLines.h.

#include "ModelMeasureOrientations.h"
#include "ObjectPointCompute.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;
class TBodyRecord;
class TChildForm1;
class TModelRecord;
class TRayRowsModel;
struct PointStyleRecord;
struct TMeasureClick;

class TFrameObjectMeas : public QWidget {
    Q_OBJECT
public:
    explicit TFrameObjectMeas(QWidget* parent = nullptr);
    ~TFrameObjectMeas() override;

    void InitFrame();
    // The two commands: object points into the body (both references), or model points of the model
    // into its point body with its orientations in its images until the frame goes.
    void StartObjectKind(TBodyRecord* object);
    void StartModelKind(TModelRecord* model);
    void PrepareFrame();
    // After a measurement in modes 7 and 9 (also Enter while the floating mark runs: click nil).
    void CalculatePoint(TMeasureClick* click);
    void StopMeasuring();
    void ShowPoint(int index);
    void ShowObjectPoint(const ObjectPointRecord& point, bool greyed);
    void UpdateControls();
    bool ReadPointFromEdits(ObjectPointRecord& point);
    void MoveFloatingMark(double dx, double dy, double dz);

    // Controls' actions.
    void ButtonMeasureClick();
    void ButtonCalcClick();
    void NextFreeClick();
    void NavigateClick(int step);  // 0 first, 1 previous, 2 next, 3 last
    void GotoPointClick();
    void DeletePointClick();
    void CreateClick();
    void ClosePolygonClick();
    void ResetClick();
    void DeleteRowsClick(bool all);
    void CycleOperator();
    void CycleMethod();
    void CycleMatching();
    void StepButtonDown(int axis, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void StepButtonUp();
    void TimeoutTick();
    // Measuring off, floating mark stopped, epipolar lines cleared, windows back to Nothing; run
    // whenever the frame goes out of sight. Harmless when repeated.
    void CleanUp();
    // Close: the clean-up, then the host hides the frame and ends the command.
    void CloseClick();
    // The project closes: the images get their own orientations back; bodies and window go.
    void DropProject();
    // A record about to be freed: an object or model going leaves the lists; the frame's own input,
    // output or model going ends the measurement and leaves the frame without it.
    void ForgetRecord(const TFreedRecord& freed);
    std::function<void()> Closed;
    // The main window's side: the quick help at a topic with its keyword and the options dialog at the
    // page of a tag (without them the image windows' host is asked); the attribute dialog for a code,
    // handed in when known: true on OK with the code chosen.
    std::function<void(int topic, const QString& keyword)> ShowHelp;
    std::function<void(int tag)> ShowOptions;
    std::function<bool(int& code, bool handed)> EditAttribute;
    void AttributeClick();
    // The main window's Enter: while measuring the key is the frame's (true), and with the floating
    // mark, chosen by clicking the method (ChosenMode), it computes the point at the mark.
    bool EnterKey();
    void OptionsClick(int tag);

    TObjectMeasSession Session;
    TBodyRecord* InputObject = nullptr;
    TBodyRecord* OutputObject = nullptr;
    int FrameKind = 0;
    // Length unit of X, Y, Z: the object unit, or for model points the unit without a name (the
    // model system has no metric scale).
    int DisplayUnit() const;
    TModelOrientationSwap ModelSwap;  // the images' own orientations while model points are measured
    bool Measuring = false;
    bool PointComputed = false;
    std::uint8_t ChosenMode = 0;  // the method last chosen by clicking Label9
    TMarkTimeout Timeout;
    int StepSign = 0;
    double StepFactor = 1.0;
    int StepAxis = 0;

    QLabel* Panel2 = nullptr;
    QPushButton* Panel4 = nullptr;        // "Close"
    QToolButton* spCloseFrame = nullptr;  // "x", hint "Close"
    QGroupBox* GroupBox5 = nullptr;       // "Image": the window's zoom and refresh
    QPushButton *Label2 = nullptr, *Label9 = nullptr, *Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QLineEdit *EditPoint = nullptr, *EditCode = nullptr;
    QToolButton *ButtonNextFree = nullptr, *sbFirst = nullptr, *sbPrevious = nullptr, *sbNext = nullptr,
                *sbLast = nullptr, *spGotoPoint = nullptr, *spDeletePoint = nullptr;
    QPushButton *ButtonMeasure = nullptr, *ButtonCalc = nullptr;
    QLineEdit *EditX = nullptr, *EditY = nullptr, *EditZ = nullptr;
    QLabel *LabelSx = nullptr, *LabelSy = nullptr, *LabelSz = nullptr, *LabelpY = nullptr, *Label19 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    QLineEdit* EditPolygon = nullptr;
    QToolButton *SpeedButton4 = nullptr, *SpeedButton11 = nullptr, *SpeedButton9 = nullptr;
    QToolButton *SpeedButton7 = nullptr, *SpeedButton8 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr;
    QTableView* ListView1 = nullptr;
    QTimer *Timer1 = nullptr, *TimerButton = nullptr, *TimeoutTimer = nullptr;
    QToolButton *spFrameHelp = nullptr, *spOptions = nullptr, *SpeedButton5 = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillObjectCombos();
    TBodyRecord* ChosenObject() const;
    void RowsChanged();
    // py' of the intersection in LabelpY.
    void ShowIntersectionError(double error);
    void StoreImageCoordinates(const TMeasureClick& click, int number);
    // Every window that can show the point zooms to it at its scale; with a style it marks it there,
    // drawn in that style with its number.
    void ZoomWindowsTo(const ObjectPointRecord& point, const PointStyleRecord* style);
    int MatchStereo(int& status);

    TRayRowsModel* rows_ = nullptr;
};

// The window in which object points are measured.
extern TChildForm1* ObjectMeasureWindow;
