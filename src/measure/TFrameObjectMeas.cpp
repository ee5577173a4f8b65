/*
 * Measures 3D points from clicks in the image windows and stores them in a project body, or in a
 * stereo model's point body when FrameKind is 1. BuildControls makes and wires every control.
 * Clicks in the object-point and mono-plotting modes reach CalculatePoint through the receivers
 * registered in the constructor. CalculatePoint adds one row per image to Session, may match a
 * second ray, and runs ComputeObjectPoint. ButtonCalcClick then stores the result with
 * StoreComputedPoint. Method 1 drives a floating mark through StereoMouse, the step buttons and
 * three timers. StartObjectKind or StartModelKind choose the kind before PrepareFrame; CleanUp
 * ends a run on close or hide.
 */
#include "TFrameObjectMeas.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ChildForm.h"
#include "EditableCombo.h"
#include "EpipolarLines.h"
#include "FrameParts.h"
#include "FloatingMark.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MeasureFrameParts.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModelMeasureOrientations.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectRows.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StereoMouse.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "StringUnit.h"
#include "Units.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The image window the frame measures in. PrepareFrame, ButtonMeasureClick and StopMeasuring set
// it, and DropProject clears it; other methods only repaint it when it is non-null.
TChildForm1* ObjectMeasureWindow = nullptr;

namespace {
const QString kObjectMeasHelpKeyword = QStringLiteral("Messen_Objektkoordinaten");

// Gives every project image that has an open window the mode and its matching cursor; images
// without a window are skipped.
void SetAllWindowsMode(TMeasureMode mode)
{
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i))) {
            window->SetMeasuringMode(mode);
            window->SetModeCursor(mode);
        }
}

// Repaints each open image window of the project, for example after a point was stored, deleted or
// a polygon closed.
void RedrawAllWindows()
{
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i)))
            window->Repaint();
}

// Takes the Goto mark (with its number) off the windows: all marks, or only those of the point number.
void ClearGotoMarks(int number = 0)
{
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TChildForm1* window = ImageWindowOf(ProjectImages.Object(i));
        if (!window || !window->Mouse().HasMarkPoint)
            continue;
        // A number of 0 clears every mark; any other number clears only marks carrying that point
        // number, so deleting point 12 leaves a mark of point 7 in place.
        if (number != 0 && window->Mouse().MarkPoint.PointNumber != number)
            continue;
        window->Mouse().HasMarkPoint = false;
        window->Mouse().HasMarkStyle = false;
        window->Repaint();
    }
}

// Maps FunctionSettings.ObjectMeasureMode to a window mode: 0 gives intersection of rays, 1 the 3D
// floating mark, and every other value gives mono plotting, so mode 3 yields MeasureMonoPlotting.
TMeasureMode MethodMode(int method)
{
    if (method == 0)
        return TMeasureMode::MeasureObjectPoints;
    if (method == 1)
        return TMeasureMode::Measure3Dmark;
    return TMeasureMode::MeasureMonoPlotting;
}

}  // namespace

// The measurements of the current point, one row per image.
class TRayRowsModel : public QAbstractTableModel {
public:
    // Holds a reference to Session.Rows, not a copy, so the table reads the session's vector
    // directly; the vector must outlive the model.
    explicit TRayRowsModel(const std::vector<TRayRow>& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}
    // A flat table: child indexes have no rows, and there are three columns, image number, x' and
    // y'.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the vector's end give no data, which covers a view asking before Reset after
        // the vector shrank.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size()))
            return {};
        const TRayRow& r = rows_[size_t(index.row())];
        switch (index.column()) {
        case 0: return QString::number(r.ImageNumber);
        // Image coordinates use the image decimals; trimmed removes the padding FloatToText adds
        // for column alignment.
        case 1: return FloatToText(0, LayoutSettings.DecimalsImage, r.X).trimmed();
        default: return FloatToText(0, LayoutSettings.DecimalsImage, r.Y).trimmed();
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return {};
        return section == 0 ? QStringLiteral("Image") : section == 1 ? QStringLiteral("x'") : QStringLiteral("y'");
    }
    // Begin and end with nothing between, since the rows already changed in place; views then
    // re-read the whole vector. RowsChanged calls this after each change to Session.Rows.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<TRayRow>& rows_;
};

// The same receiver serves the intersection and mono-plotting modes, both ending in
// CalculatePoint; 3D-mark clicks are not registered here, and that method computes through
// EnterKey instead.
TFrameObjectMeas::TFrameObjectMeas(QWidget* parent) : QWidget(parent)
{
    BuildControls();
    auto receiver = [this](TMeasureClick& click) { CalculatePoint(&click); };
    RegisterMeasureReceiver(TMeasureMode::MeasureObjectPoints, receiver);
    RegisterMeasureReceiver(TMeasureMode::MeasureMonoPlotting, receiver);
}

TFrameObjectMeas::~TFrameObjectMeas()
{
    // Empty receivers replace the ones bound to this frame, so later clicks in these modes no
    // longer call into it.
    RegisterMeasureReceiver(TMeasureMode::MeasureObjectPoints, {});
    RegisterMeasureReceiver(TMeasureMode::MeasureMonoPlotting, {});
    // A floating mark still running when the frame goes is stopped here.
    if (StereoMouse)
        StopFloatingMark();
}

// Creates all child controls and assigns the member pointers the other methods use, so it has to
// run before any of them; the constructor calls it first.
void TFrameObjectMeas::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel(QStringLiteral("Object point measurement"));
    Panel4 = NewFrameCloseButton();
    spCloseFrame = NewFrameCloseCross();
    spFrameHelp = NewFrameToolButton(QStringLiteral("?"), QStringLiteral("Help"));
    spOptions = NewFrameToolButton(QStringLiteral("..."), QStringLiteral("Programm options"));
    AddFrameTitle(layout, Panel2, {spFrameHelp, spOptions, Panel4, spCloseFrame});
    connect(Panel4, &QPushButton::clicked, this, &TFrameObjectMeas::CloseClick);
    connect(spCloseFrame, &QToolButton::clicked, this, &TFrameObjectMeas::CloseClick);
    // With no ShowHelp handler set, the image windows' host shows quick-help topic 7 with the same
    // keyword.
    connect(spFrameHelp, &QToolButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(7, kObjectMeasHelpKeyword);
        else
            ImageWindowHost().ShowQuickHelp(7, kObjectMeasHelpKeyword);
    });
    // Tag 10 picks the page of the program options that opens.
    connect(spOptions, &QToolButton::clicked, this, [this] { OptionsClick(10); });
    // Below the title row with its Close, the parts scroll when the dock is lower than they need.
    auto* middle = new TFrameMiddle(this);
    layout->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    // Small tool buttons parented to the frame, with a text and a tooltip.
    auto tool = [this](const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    // Flat push buttons that look like links; each click steps its setting to the next value, see
    // CycleOperator, CycleMethod and CycleMatching.
    auto link = [this](QPushButton* b) {
        b->setFlat(true);
        b->setToolTip(QStringLiteral("Click for next option"));
        return b;
    };

    auto* method = new QGroupBox(QStringLiteral("Method"));
    auto* mg = new QGridLayout(method);
    mg->addWidget(new QLabel(QStringLiteral("Method")), 0, 0);
    // Label2 shows the point operator, Label9 the 3D method and Label4 the matching mode. Label6
    // shows the last matching score and is visible only when matching is on.
    mg->addWidget(Label2 = link(new QPushButton), 0, 1);
    mg->addWidget(new QLabel(QStringLiteral("3D calculation")), 1, 0);
    mg->addWidget(Label9 = link(new QPushButton), 1, 1);
    mg->addWidget(new QLabel(QStringLiteral("Matching:")), 2, 0);
    mg->addWidget(Label4 = link(new QPushButton), 2, 1);
    mg->addWidget(Label6 = new QLabel, 2, 2);
    parts->addWidget(method);
    connect(Label2, &QPushButton::clicked, this, &TFrameObjectMeas::CycleOperator);
    connect(Label9, &QPushButton::clicked, this, &TFrameObjectMeas::CycleMethod);
    connect(Label4, &QPushButton::clicked, this, &TFrameObjectMeas::CycleMatching);

    auto* objects = GroupBox4 = new QGroupBox(QStringLiteral("Object"));
    auto* og = new QGridLayout(objects);
    og->addWidget(RadioButton1 = new QRadioButton(QStringLiteral("Input")), 0, 0);
    og->addWidget(ComboBox1 = new QComboBox, 0, 1);
    og->addWidget(RadioButton2 = new QRadioButton(QStringLiteral("Output")), 1, 0);
    og->addWidget(ComboBox2 = new QComboBox, 1, 1);
    og->addWidget(SpeedButton6 = tool(QStringLiteral("+"), QStringLiteral("Create")), 1, 2);
    MakeEditableCombo(ComboBox2);
    RadioButton1->setChecked(true);
    parts->addWidget(objects);
    // The combo index is taken as a position in ProjectObjects, which holds because
    // FillObjectCombos adds the entries in that order. EnsureMeasuringBody may hand back a
    // different body than the one listed.
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) {
        if (FrameKind != 0)
            return;  // the models are listed for show; the command chose the model
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(i, body) >= 0)
            InputObject = EnsureMeasuringBody(body);
        ShowPoint(-1);
    });
    // Choosing an output body also ticks "Output", so the points shown and browsed are those of
    // the body just chosen.
    connect(ComboBox2, &QComboBox::activated, this, [this](int i) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(i, body) >= 0)
            OutputObject = EnsureMeasuringBody(body);
        RadioButton2->setChecked(true);
        ShowPoint(-1);
    });
    // The two radio buttons are exclusive, so this signal fires on every switch between Input and
    // Output, and the shown point follows the chosen body.
    connect(RadioButton1, &QRadioButton::toggled, this, [this] { ShowPoint(-1); });
    connect(SpeedButton6, &QToolButton::clicked, this, &TFrameObjectMeas::CreateClick);

    auto* points = new QGroupBox(QStringLiteral("Point selection"));
    auto* pg = new QGridLayout(points);
    pg->addWidget(new QLabel(QStringLiteral("No.:")), 0, 0);
    pg->addWidget(EditPoint = new QLineEdit(QStringLiteral("1")), 0, 1);
    pg->addWidget(EditCode = new QLineEdit(QStringLiteral("0")), 0, 2);
    auto* nav = new QHBoxLayout;
    nav->addWidget(ButtonNextFree = tool(QStringLiteral("#"), QStringLiteral("Next free point number")));
    nav->addWidget(sbFirst = tool(QStringLiteral("|<"), QStringLiteral("First point")));
    nav->addWidget(sbPrevious = tool(QStringLiteral("<"), QStringLiteral("Previous point")));
    nav->addWidget(sbNext = tool(QStringLiteral(">"), QStringLiteral("Next point")));
    nav->addWidget(sbLast = tool(QStringLiteral(">|"), QStringLiteral("Last point")));
    nav->addWidget(spGotoPoint = tool(QStringLiteral("Go"), QStringLiteral("Goto point")));
    nav->addWidget(spDeletePoint = tool(QStringLiteral("Del"), QStringLiteral("Delete point")));
    pg->addLayout(nav, 1, 0, 1, 3);
    pg->addWidget(ButtonMeasure = new QPushButton(QStringLiteral("Measure")), 2, 0, 1, 2);
    ButtonMeasure->setCheckable(true);
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    pg->addWidget(ButtonCalc = new QPushButton(QStringLiteral("Calculate")), 2, 2);
    // Builds the X, Y and Z rows in one loop: an edit, a label for the precision or step, and a
    // step button.
    const char* axes[3] = {"X", "Y", "Z"};
    QLineEdit** edits[3] = {&EditX, &EditY, &EditZ};
    QLabel** sigmas[3] = {&LabelSx, &LabelSy, &LabelSz};
    QToolButton** steps[3] = {&SpeedButton1, &SpeedButton2, &SpeedButton3};
    for (int a = 0; a < 3; ++a) {
        pg->addWidget(new QLabel(QString::fromLatin1(axes[a])), 3 + a, 0);
        pg->addWidget(*edits[a] = new QLineEdit, 3 + a, 1);
        pg->addWidget(*sigmas[a] = new QLabel, 3 + a, 2);
        (*sigmas[a])->installEventFilter(this);  // a click opens the options of the 3D calculation
        auto* step = tool(QStringLiteral("<>"), QStringLiteral("Left/right mouse button for floating mark control"));
        step->installEventFilter(this);
        // eventFilter recognises the step buttons by this property: 1 stands for X, 2 for Y and 3
        // for Z.
        step->setProperty("axis", a + 1);
        *steps[a] = step;
        pg->addWidget(step, 3 + a, 3);
        // Any typed coordinate restarts the idle timeout. When all three edits parse, the windows
        // are centred on the typed point, without setting a point mark.
        connect(*edits[a], &QLineEdit::textEdited, this, [this] {
            Timeout.Reset();
            ObjectPointRecord typed;
            if (ReadPointFromEdits(typed))
                ZoomWindowsTo(typed, nullptr);
        });
    }
    // The intersection error label, shown only for method 0 by ShowObjectPoint and
    // ShowIntersectionError.
    pg->addWidget(LabelpY = new QLabel, 6, 1);
    // The red message line stays hidden until a computation, match or store reports something;
    // CalculatePoint hides it at its start.
    pg->addWidget(Label19 = new QLabel, 7, 0, 1, 4);
    Label19->setStyleSheet(QStringLiteral("color: red"));
    Label19->hide();
    pg->addWidget(new QLabel(QStringLiteral("Polygon")), 8, 0);
    pg->addWidget(EditPolygon = new QLineEdit, 8, 1);
    pg->addWidget(SpeedButton4 = tool(QStringLiteral("Close"), QStringLiteral("Close and store current polygon")), 8, 2);
    pg->addWidget(SpeedButton5 = tool(QStringLiteral("A"), QStringLiteral("Attribute")), 0, 3);
    auto* checks = new QHBoxLayout;
    checks->addWidget(CheckBox1 = new QCheckBox(QStringLiteral("Save")));
    checks->addWidget(CheckBox2 = new QCheckBox(QStringLiteral("Warning")));
    checks->addWidget(CheckBox3 = new QCheckBox(QStringLiteral("Epipolar")));
    checks->addWidget(CheckBox4 = new QCheckBox(QStringLiteral("Image coordinates")));
    // Kept hidden, though PrepareFrame still sets its tick from LayoutSettings.EpipolarSnap.
    CheckBox3->hide();
    pg->addLayout(checks, 9, 0, 1, 4);
    auto* tools = new QHBoxLayout;
    tools->addWidget(SpeedButton11 = tool(QStringLiteral("Reset"), QStringLiteral("Reset")));
    auto* log = tool(QStringLiteral("Log"), QStringLiteral("Output log"));
    tools->addWidget(log);
    tools->addStretch(1);
    pg->addLayout(tools, 10, 0, 1, 4);
    parts->addWidget(points);

    GroupBox5 = new QGroupBox(QStringLiteral("Image"));
    auto* zoom = new QHBoxLayout(GroupBox5);
    zoom->addWidget(SpeedButton7 = tool(QStringLiteral("+"), QStringLiteral("Zoom in")));
    zoom->addWidget(SpeedButton8 = tool(QStringLiteral("-"), QStringLiteral("Zoom out")));
    zoom->addWidget(SpeedButton9 = tool(QStringLiteral("Refresh"), QStringLiteral("Refresh image graphics")));
    zoom->addStretch(1);

    auto* rays = new QGroupBox(QStringLiteral("Image coordinates"));
    auto* rl = new QVBoxLayout(rays);
    // The rows model refers to Session.Rows, so each change to the rows must be followed by
    // RowsChanged.
    rows_ = new TRayRowsModel(Session.Rows, this);
    ListView1 = new QTableView;
    ListView1->setModel(rows_);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->verticalHeader()->hide();
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    rl->addWidget(ListView1);
    parts->addWidget(rays, 1);
    parts->addWidget(GroupBox5);
    // The context menu deletes the selected rows or all rows; both paths end in RowsChanged.
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu;
        menu.addAction(QStringLiteral("&Delete"), this, [this] { DeleteRowsClick(false); });
        menu.addAction(QStringLiteral("Delete &all"), this, [this] { DeleteRowsClick(true); });
        menu.exec(ListView1->viewport()->mapToGlobal(at));
    });

    connect(ButtonMeasure, &QPushButton::clicked, this, &TFrameObjectMeas::ButtonMeasureClick);
    connect(ButtonCalc, &QPushButton::clicked, this, &TFrameObjectMeas::ButtonCalcClick);
    connect(ButtonNextFree, &QToolButton::clicked, this, &TFrameObjectMeas::NextFreeClick);
    // Step codes for NavigateClick: 0 is first, 1 previous, 2 next and 3 last.
    connect(sbFirst, &QToolButton::clicked, this, [this] { NavigateClick(0); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { NavigateClick(1); });
    connect(sbNext, &QToolButton::clicked, this, [this] { NavigateClick(2); });
    connect(sbLast, &QToolButton::clicked, this, [this] { NavigateClick(3); });
    connect(spGotoPoint, &QToolButton::clicked, this, &TFrameObjectMeas::GotoPointClick);
    connect(EditPoint, &QLineEdit::returnPressed, this, &TFrameObjectMeas::GotoPointClick);
    connect(spDeletePoint, &QToolButton::clicked, this, &TFrameObjectMeas::DeletePointClick);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrameObjectMeas::ClosePolygonClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFrameObjectMeas::AttributeClick);
    connect(SpeedButton11, &QToolButton::clicked, this, &TFrameObjectMeas::ResetClick);
    connect(SpeedButton9, &QToolButton::clicked, this, [] { ClearEpipolarLines(); });
    connect(SpeedButton7, &QToolButton::clicked, this, [] { ZoomCurrentImageWindow(+1); });
    connect(SpeedButton8, &QToolButton::clicked, this, [] { ZoomCurrentImageWindow(-1); });
    // Shows the protocol file intersection.txt in a memo form that lives only for the length of
    // this handler.
    connect(log, &QToolButton::clicked, this, [this] {
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("intersection.txt")));
    });
    // Ticking sets snapping to the epipolar line and turns the lines on. Unticking clears snapping
    // only and leaves the lines shown.
    connect(CheckBox3, &QCheckBox::clicked, this, [this](bool on) {
        LayoutSettings.EpipolarSnap = on ? 1 : 0;
        LayoutSettings.EpipolarLine.Show = true;
    });

    // While measuring, the button text alternates between "Measure" and "Active" every 500 ms as a
    // blink. In method 1, a run whose floating mark has gone is ended on the next tick.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] {
        ButtonMeasure->setText(ButtonMeasure->text() == QLatin1String("Measure") ? QStringLiteral("Active")
                                                                                 : QStringLiteral("Measure"));
        if (FunctionSettings.ObjectMeasureMode == 1 && Measuring && !StereoMouse)
            StopMeasuring();
    });
    // While a step button is held, moves the mark every 100 ms along StepAxis by StepSign times
    // StepFactor. With axis 2, the right button and a factor of 1.0, each tick passes dy = -1.0
    // and dx = dz = 0.
    TimerButton = new QTimer(this);
    TimerButton->setInterval(100);
    connect(TimerButton, &QTimer::timeout, this, [this] {
        const double s = StepSign * StepFactor;
        MoveFloatingMark(StepAxis == 1 ? s : 0.0, StepAxis == 2 ? s : 0.0, StepAxis == 3 ? s : 0.0);
    });
    // A one-second tick feeding the idle timeout of the floating mark, see TimeoutTick.
    TimeoutTimer = new QTimer(this);
    TimeoutTimer->setInterval(1000);
    connect(TimeoutTimer, &QTimer::timeout, this, &TFrameObjectMeas::TimeoutTick);
}

// Resets the session's current point to number 1 at the origin.
void TFrameObjectMeas::InitFrame()
{
    SetObjectPoint(1, Session.CurrentPoint, 0, 0, 0);
}

// Any model orientation swapped in earlier is restored before the frame turns to bodies. One body
// then serves as both input and output.
void TFrameObjectMeas::StartObjectKind(TBodyRecord* object)
{
    ModelSwap.Restore();
    FrameKind = 0;
    InputObject = OutputObject = object;
}

// Begins the model swap, then measures into the model's point body for both input and output. The
// image-coordinates box is ticked, so the measured image points are kept as well.
void TFrameObjectMeas::StartModelKind(TModelRecord* model)
{
    FrameKind = 1;
    ModelSwap.Begin(model);
    InputObject = OutputObject = ModelPointBody(model);
    CheckBox4->setChecked(true);
}

// Refills both lists from the project. ProjectObjects.IndexOfObject is used for the selection, so
// a missing body selects nothing (-1).
void TFrameObjectMeas::FillObjectCombos()
{
    ComboBox1->clear();
    ComboBox2->clear();
    // In model kind only the models are listed, in ComboBox1; ComboBox2 stays empty and the object
    // group is hidden by PrepareFrame.
    if (FrameKind == 1) {
        for (int i = 0; i < ProjectModels.Count(); ++i)
            ComboBox1->addItem(ProjectModels.Key(i));
        ComboBox1->setCurrentIndex(ProjectModels.IndexOfObject(ModelSwap.Model()));
        return;
    }
    // Both lists follow ProjectObjects position by position. The activated handlers and
    // ForgetRecord rely on this when they use an index as a project position.
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        ComboBox1->addItem(ProjectObjects.Key(i));
        AddObjectRow(ComboBox2, ProjectObjects.Key(i), ProjectObjects.Object(i));
    }
    ComboBox1->setCurrentIndex(InputObject ? ProjectObjects.IndexOfObject(InputObject) : -1);
    ComboBox2->setCurrentIndex(OutputObject ? ProjectObjects.IndexOfObject(OutputObject) : -1);
}

// Readies the frame for the current image and the chosen kind: window size, bodies, measuring
// mode, lists, title and shown point. StartObjectKind or StartModelKind should have set the kind
// before.
void TFrameObjectMeas::PrepareFrame()
{
    ImageWindowHost().UpdateQuickHelp(7);
    CheckBox3->setChecked(LayoutSettings.EpipolarSnap != 0);
    LabelpY->hide();
    ObjectMeasureWindow = ImageWindowOf(CurrentImage);
    // Only when not already measuring: the window is resized and the rows cleared. Preparing again
    // during a run keeps the rays measured so far.
    if (ObjectMeasureWindow && !Measuring) {
        // The image at its scale in the area the frame leaves.
        ObjectMeasureWindow->SizeImageWindow(true, 0, 0, ObjectMeasureWindow->Scale());
        Session.Clear();
        RowsChanged();
    }
    if (FrameKind == 1) {
        // The model's points: input and output alike, kept by the model.
        InputObject = OutputObject = ModelPointBody(ModelSwap.Model());
    } else {
        // A missing body is made and joins the project's objects, so its points are kept.
        InputObject = EnsureMeasuringBody(InputObject);
        OutputObject = EnsureMeasuringBody(OutputObject);
    }
    // A run that continues resumes its blink. The mode is then set again on the window that is now
    // current.
    if (Measuring)
        Timer1->start();
    if (ObjectMeasureWindow && Measuring) {
        const TMeasureMode mode = MethodMode(FunctionSettings.ObjectMeasureMode);
        ObjectMeasureWindow->SetMeasuringMode(mode);
        ObjectMeasureWindow->SetModeCursor(mode);
    }
    // Model points are drawn only in model kind.
    LayoutSettings.ModelPoint.Show = FrameKind == 1;
    GroupBox4->setVisible(FrameKind == 0);
    FillObjectCombos();
    Panel2->setText(FrameKind == 0 ? QStringLiteral("Object point measurement") : QStringLiteral("Model point measurement"));
    // Tells the host that the object points may have changed, with 0 as the point number.
    if (FrameKind == 0)
        ImageWindowHost().ObjectPointsChanged(0);
    ShowPoint(-1);
}

TBodyRecord* TFrameObjectMeas::ChosenObject() const
{
    return RadioButton1->isChecked() ? InputObject : OutputObject;
}

// With index -1 only the labels and the current number are refreshed. A valid index shows that
// listed point in full and drops all rows.
void TFrameObjectMeas::ShowPoint(int index)
{
    TBodyRecord* body = ChosenObject();
    if (body && body->Points && body->Points->Count > 0) {
        // The session's current point shows first, greyed. A listed point shown after it replaces
        // the grey values.
        ShowObjectPoint(Session.CurrentPoint, true);
        if (index >= 0 && index < body->Points->Count) {
            ShowObjectPoint(body->Points->Points[size_t(index)], false);
            DeleteRowsClick(true);
            // Mends Save storing the point computed before over the point browsed to.
            Session.PointPending = false;
        }
    }
    bool ok = false;
    // A parsable number in the edit becomes the current point's number; other text leaves the
    // number as it was.
    const int number = EditPoint->text().trimmed().toInt(&ok);
    if (ok)
        Session.CurrentPoint.PointNumber = number;
    // The indexes are clamped to the name tables, so a stored method 7 shows the name of method 5.
    Label2->setText(PointOperatorNames[std::min<size_t>(AlgorithmSettings.Algorithm, PointOperatorNames.size() - 1)]);
    Label9->setText(ObjectMeasureModeNames[std::min<size_t>(FunctionSettings.ObjectMeasureMode, 5)]);
    Label4->setText(StereoMatchingNames[std::min<size_t>(FunctionSettings.StereoMatchingMode, 2)]);
    Label6->setVisible(FunctionSettings.StereoMatchingMode != 0);
    UpdateControls();
}

// With greyed set, the coordinates show grey, the third column is cleared, and the number edit
// keeps what the user typed. Otherwise the point's number is written, and the third column shows
// the standard deviations for method 0, the floating-mark steps for method 1, and nothing for the
// other methods.
void TFrameObjectMeas::ShowObjectPoint(const ObjectPointRecord& point, bool greyed)
{
    const int method = FunctionSettings.ObjectMeasureMode;
    const int unit = DisplayUnit();
    LabelpY->setVisible(method == 0);
    // Values are formatted in DisplayUnit, the object unit in object kind and unit 6 in model
    // kind. ReadPointFromEdits parses the edits in the same unit.
    auto text = [&](double v) { return FormatValueUnit(v, LengthFamily, unit, 0, LayoutSettings.DecimalsObject, true); };
    EditX->setText(text(point.X));
    EditY->setText(text(point.Y));
    EditZ->setText(text(point.Z));
    const QString colour = greyed ? QStringLiteral("color: grey") : QString();
    for (QLineEdit* e : {EditX, EditY, EditZ})
        e->setStyleSheet(colour);
    if (greyed) {
        for (QLabel* l : {LabelSx, LabelSy, LabelSz})
            l->clear();
        return;
    }
    EditPoint->setText(QString::number(point.PointNumber));
    if (method == 0) {
        LabelSx->setText(QStringLiteral("sX = ±") + text(point.SX));
        LabelSy->setText(QStringLiteral("sY = ±") + text(point.SY));
        LabelSz->setText(QStringLiteral("sZ = ±") + text(point.SZ));
    } else if (method == 1) {
        LabelSx->setText(QStringLiteral("DX = ±") + text(LayoutSettings.DeltaFloatingMarkX));
        LabelSy->setText(QStringLiteral("DY = ±") + text(LayoutSettings.DeltaFloatingMarkY));
        LabelSz->setText(QStringLiteral("DZ = ±") + text(LayoutSettings.DeltaFloatingMarkZ));
    } else {
        for (QLabel* l : {LabelSx, LabelSy, LabelSz})
            l->clear();
    }
}

// Derives the controls' state from the method, FrameKind, Measuring and the row count. Each method
// that changes one of these calls it.
void TFrameObjectMeas::UpdateControls()
{
    const int method = FunctionSettings.ObjectMeasureMode;
    if (!Measuring)
        ButtonMeasure->setText(QStringLiteral("Measure"));
    QToolButton* steps[3] = {SpeedButton1, SpeedButton2, SpeedButton3};
    // A step button works only in method 1, and only for an axis whose entry in
    // LayoutSettings.MarkMoves is non-zero.
    for (int a = 0; a < 3; ++a)
        steps[a]->setEnabled(method == 1 && LayoutSettings.MarkMoves[size_t(a)] != 0);
    Label2->setEnabled(method != 1);
    Label4->setEnabled(method == 0);
    // The cursor symbol is hidden only while a method-1 run is measuring.
    LayoutSettings.CursorSymbol.Show = method != 1 || !Measuring;
    if (method == 0) {
        ButtonCalc->setText(QStringLiteral("Calculate"));
        ButtonCalc->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        // Intersection needs at least two rays, so Calculate stays disabled until two rows exist.
        // The other methods show Save, which is always enabled.
        ButtonCalc->setEnabled(Session.Rows.size() > 1);
    } else {
        ButtonCalc->setText(QStringLiteral("Save"));
        ButtonCalc->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        ButtonCalc->setEnabled(true);
    }
    EditPolygon->setEnabled(FrameKind == 0);
    SpeedButton4->setEnabled(FrameKind == 0);
    // The method can be changed only in object kind and only while not measuring.
    Label9->setEnabled(EditPolygon->isEnabled() && !Measuring);
}

int TFrameObjectMeas::DisplayUnit() const
{
    return FrameKind == 0 ? LayoutSettings.MetricUnitsObject : 6;
}

// All three edits must parse; on any failure false is returned and the point is left unchanged.
bool TFrameObjectMeas::ReadPointFromEdits(ObjectPointRecord& point)
{
    // Mends model coordinates read in the object unit: the edits are read in the unit they show.
    const int unit = DisplayUnit();
    double x = 0, y = 0, z = 0;
    if (!ReadFloatFromEdit(EditX, x, LengthFamily, unit, 0, 0) ||
        !ReadFloatFromEdit(EditY, y, LengthFamily, unit, 0, 0) ||
        !ReadFloatFromEdit(EditZ, z, LengthFamily, unit, 0, 0))
        return false;
    SetObjectPointXYZ(point, x, y, z);
    return true;
}

// Moves the running floating mark's point, or the session's work point when no mark runs, one axis
// at a time. The result is then copied back into WorkPoint.
void TFrameObjectMeas::MoveFloatingMark(double dx, double dy, double dz)
{
    ObjectPointRecord& p = StereoMouse ? StereoMouse->MarkPoint : Session.WorkPoint;
    MoveWorkPoint(p, 1, dx);
    MoveWorkPoint(p, 2, dy);
    MoveWorkPoint(p, 3, dz);
    Session.WorkPoint = p;
    Timeout.Reset();
    ShowFloatingMark(p, true, true);
    const QString typed = EditPoint->text();
    ShowObjectPoint(p, false);
    // Mends the typed number lost to the mark's own (0 before any point), which Save then refused.
    EditPoint->setText(typed);
}

void TFrameObjectMeas::ShowIntersectionError(double error)
{
    // Mends py' scaled and named as an image length: it is a ratio (spatial deviation / ray length).
    LabelpY->setText(QStringLiteral("py'= ") + FormatRatio(error, LayoutSettings.DecimalsImage));
    LabelpY->show();
}

// Required after every change to Session.Rows, because the table reads that vector by reference.
// Calculate's enabled state depends on the row count.
void TFrameObjectMeas::RowsChanged()
{
    rows_->Reset();
    UpdateControls();
}

// Keeps the measured, uncorrected image point in the clicked image under the object point's
// number, replacing an entry of that number. The image's point list is made when missing.
void TFrameObjectMeas::StoreImageCoordinates(const TMeasureClick& click, int number)
{
    if (!click.Image)
        return;
    if (!click.Image->ImagePoints)
        click.Image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord point = click.ImagePoint;
    point.PointNumber = number;
    AddOrReplacePointXY(*click.Image->ImagePoints, point);
    MarkProjectModifiedFlag();
}

// Finds the second ray by image matching. The epipolar line bounds the search only when that
// constraint is on, at least two match points exist, and the second image's window currently has a
// line.
int TFrameObjectMeas::MatchStereo(int& status)
{
    QPoint start, end;
    bool epipolar = false;
    if (AlgorithmSettings.Corr_EpipolarConstraint && Session.MatchPoints.Count > 1) {
        // Mends a search along a stale or empty line: without a line in the second window the plain correlation runs.
        TImageRecord* second = ProjectImages.Find(QString::number(Session.MatchPoints.Points[1].PointNumber));
        if (TChildForm1* w = ImageWindowOf(second); w && w->Mouse().HasEpipolarLine) {
            start = w->Mouse().EpipolarStartPixel;
            end = w->Mouse().EpipolarEndPixel;
            epipolar = true;
        }
    }
    status = MatchSecondRay(Session.MatchPoints, FunctionSettings.StereoMatchingMode, epipolar ? &start : nullptr,
                            epipolar ? &end : nullptr);
    // Mode 1 shows the best correlation coefficient, such as r=0.87. The other modes show a fixed
    // s=0.00.
    Label6->setText(FunctionSettings.StereoMatchingMode == 1
                        ? QStringLiteral("r=") + QString::number(AlgorithmSettings.Corr_Best, 'f', 2)
                        : QStringLiteral("s=") + QString::number(0.0, 'f', 2));
    return status;
}

// The result for one click, or for the Enter key in method 1 with click null. Text in the number
// edit that does not parse ends the call before anything changes.
void TFrameObjectMeas::CalculatePoint(TMeasureClick* click)
{
    Label19->hide();
    bool ok = false;
    const int number = EditPoint->text().trimmed().toInt(&ok);
    if (!ok)
        return;
    // Mends a point of another method taking the last intersected point's precisions: number only.
    Session.CurrentPoint = ObjectPointRecord{};
    Session.CurrentPoint.PointNumber = number;
    Session.PointPending = false;  // a failed computation leaves nothing for Save
    const int method = FunctionSettings.ObjectMeasureMode;
    TObjectMeasInput in;
    in.Method = method;
    in.InputObject = InputObject;
    in.PermittedError = FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError;
    if (StereoMouse)
        in.FloatingMark = &StereoMouse->MarkPoint;
    // Each click adds one row, with the image number and the corrected coordinates. Image
    // coordinates are kept when that box is ticked.
    if (click) {
        click->Number = number;
        in.Image = click->Image;
        // The methods, the row and the epipolar lines take the point free of distortion and principal point.
        in.Measured = click->Corrected;
        in.Measured.PointNumber = number;
        in.Pixel = click->Position;
        const int image = click->Image ? click->Image->ImageNumber : 0;
        Session.AddRow(image, click->Corrected.X, click->Corrected.Y);
        RowsChanged();
        if (CheckBox4->isChecked())
            StoreImageCoordinates(*click, number);
        // A positive click status is shown, but the computation still goes on with this ray.
        if (click->Status > 0) {
            Label19->setText(QStringLiteral("Error=") + QString::number(click->Status));
            Label19->show();
        }
        if (method == 0) {
            Session.AddRay(click->Corrected, image);
            // With matching on, the clicked pixel enters the match list under its image number.
            // Once two rays exist, the second image's match is turned from pixel to image
            // coordinates by the inverse affine, corrected for distortion and added as a further
            // ray. That image's window shows it as its last measured point.
            if (FunctionSettings.StereoMatchingMode != 0) {
                ImagePointRecord match = click->Position;
                match.PointNumber = image;
                match.ImageNumber = image;  // the matcher finds the pictures by it
                AddOrReplacePointXY(Session.MatchPoints, match);
                Label6->show();
                if (Session.ImageRays.Count > 1) {
                    int status = 0;
                    MatchStereo(status);
                    // A failed match is reported, and the point is still computed from the rays
                    // already held.
                    if (status != 0) {
                        ShowMessageBoxHelp(QStringLiteral("Matching failed, Error ") + QString::number(status),
                                           MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                           kObjectMeasHelpKeyword);
                    } else if (Session.MatchPoints.Count > 1) {
                        const ImagePointRecord& matched = Session.MatchPoints.Points[1];
                        if (TImageRecord* second = ProjectImages.Find(QString::number(matched.PointNumber))) {
                            ImagePointRecord imagePoint, corrected;
                            TransformPointAffineInverse(matched, imagePoint, second->Orientation.ImageToPixel);
                            InteriorOrientation io = second->Orientation.Interior;
                            CorrectDistortion(imagePoint, corrected, io, LayoutSettings.ImageCorrections);
                            Session.AddRay(corrected, second->ImageNumber);
                            if (TChildForm1* w = ImageWindowOf(second)) {
                                w->Mouse().LastMeasuredPoint = imagePoint;
                                w->Mouse().HasLastMeasuredPoint = true;
                            }
                        }
                    }
                }
            }
        }
    }
    // The computation runs for every call, also without a click, so Enter in method 1 computes
    // from the floating mark.
    const TObjectMeasResult r = ComputeObjectPoint(Session, in);
    if (method == 0) {
        ShowIntersectionError(r.IntersectionError);
        if (click && LayoutSettings.EpipolarLine.Show) {
            ImagePointRecord measured = click->Corrected;
            measured.ImageNumber = click->Image ? click->Image->ImageNumber : 0;
            DrawEpipolarLines(measured, InputObject ? InputObject->Points.get() : nullptr);
        }
    }
    if (r.ErrorExceeded) {
        Label19->setText(QStringLiteral("Permitted intersection error exceeded"));
        Label19->show();
    }
    // On success the point becomes the session's current and work point and joins the open
    // polygon. With "Save" ticked it is stored at once through ButtonCalcClick.
    if (r.Status == 0) {
        ShowObjectPoint(r.Point, false);
        Session.TakePoint(r.Point);
        Session.WorkPoint = r.Point;
        if (!EditPolygon->text().trimmed().isEmpty() && OutputObject)
            AppendPolygonPoint(*OutputObject, EditPolygon->text(), number);
        if (CheckBox1->isChecked())
            ButtonCalcClick();
    } else if (r.ReportError) {
        ShowMessageBoxHelp(QStringLiteral("Error for 3D point calculation: ") + QString::number(r.Status),
                           MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), kObjectMeasHelpKeyword);
    }
    if (ObjectMeasureWindow)
        ObjectMeasureWindow->Repaint();
    // Set after every attempt, also after a failed computation.
    PointComputed = true;
    UpdateControls();
}

// Stores the session's computed point in the output body under the number in the edit. Depending
// on the warning box, an existing number may be overwritten only after the user confirms.
void TFrameObjectMeas::ButtonCalcClick()
{
    // Model points go to the model's body only; without a model there is nowhere to store.
    OutputObject = FrameKind == 1 ? OutputObject : EnsureMeasuringBody(OutputObject);
    if (!OutputObject)
        return;
    const int method = FunctionSettings.ObjectMeasureMode;
    const TObjectStoreOutcome out = StoreComputedPoint(
        *OutputObject, Session, method, EditPoint->text(), CheckBox2->isChecked(),
        [](int number) {
            return ShowMessageBoxHelp(QStringLiteral("Overwrite point ") + QString::number(number) + QStringLiteral(" ?"),
                                      MessageKind::Confirmation,
                                      ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                      ReturnAnswer(QuestionYes::ReplacesOtherData), kObjectMeasHelpKeyword) == mrYes;
        },
        ChosenObject() && ChosenObject()->Points ? ChosenObject()->Points.get() : nullptr);
    if (method == 0)
        ShowIntersectionError(out.IntersectionError);
    // A failed store shows its status and leaves the edit and the shown point untouched.
    if (out.Status != 0) {
        Label19->setText(QStringLiteral("Error=") + QString::number(out.Status));
        Label19->show();
        return;
    }
    const double permitted = FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError;
    // The warning does not stop the store: a point beyond the permitted error is still kept.
    if (method == 0 && permitted > 0.0 && out.IntersectionError > permitted) {
        Label19->setText(QStringLiteral("Permitted intersection error exceeded"));
        Label19->show();
    }
    // A refused number marks the edit and leaves the rest as it was, so the user can type another
    // number.
    if (out.NumberRefused) {
        RefuseEdit(EditPoint);
        return;
    }
    if (!out.Stored)
        return;
    MarkValidEdit(EditPoint);  // a number refused before is taken now
    // The stored point shows with its own number, then the number moves on past it, so that the
    // next point is a point of its own.
    const int next = Session.CurrentPoint.PointNumber;
    // Only when the chosen object is the output: with "Input" ticked the index is the input body's point,
    // and its number would be taken for the next point.
    ShowPoint(ChosenObject() == OutputObject ? out.Index : -1);
    EditPoint->setText(QString::number(next));
    ShowPoint(-1);
    if (CheckBox1->isChecked()) {
        Label19->setText(QStringLiteral("Pt.No. ") + QString::number(out.Number) + QStringLiteral(" has been stored"));
        Label19->show();
    }
    ImageWindowHost().ObjectPointsChanged(out.Number);
    RowsChanged();
    RedrawAllWindows();
    // Said once the stored point shows; the number stays.
    if (!out.NextNumber)
        ShowNoFreeNumber();
}

// Moves to the next free number in the chosen body. Without a body or points, the number simply
// follows the current one through NumberAfter.
void TFrameObjectMeas::NextFreeClick()
{
    TBodyRecord* body = ChosenObject();
    const int current = Session.CurrentPoint.PointNumber;
    const std::optional<int> next = body && body->Points ? NextFreeNumberXYZ(*body->Points, current)
                                                         : NumberAfter(current);
    if (!HaveNextFreeNumber(next))
        return;
    Session.CurrentPoint.PointNumber = *next;
    EditPoint->setText(QString::number(Session.CurrentPoint.PointNumber));
    ShowPoint(-1);
}

// Moves the chosen body's selection and goes to the point there; an empty or missing list does
// nothing.
void TFrameObjectMeas::NavigateClick(int step)
{
    TBodyRecord* body = ChosenObject();
    if (!body || !body->Points || body->Points->Count == 0)
        return;
    TCoordinateListXYZ& list = *body->Points;
    const int last = list.Count - 1;
    int& s = list.Selected;
    // The ends are clamped. With 5 points and Selected 4, Next stays at 4. With Selected -1, left
    // by a failed Goto, Previous gives max(0, -2) = 0 and Next gives min(0, 4) = 0.
    s = step == 0 ? 0 : step == 3 ? last : step == 1 ? std::max(0, s - 1) : std::min(s + 1, last);
    EditPoint->setText(QString::number(list.Points[size_t(s)].PointNumber));
    ShowPoint(s);
    GotoPointClick();
}

// Centres every open window that can show the point on its projection. With a style given, the
// windows also get the object-point mark; with style null only the view moves.
void TFrameObjectMeas::ZoomWindowsTo(const ObjectPointRecord& point, const PointStyleRecord* style)
{
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        TChildForm1* window = ImageWindowOf(image);
        // Model points lie in the model's system: only its two images can show them.
        if (!window || (FrameKind == 1 && !IsModelImage(ModelSwap.Model(), image)))
            continue;
        ImagePointRecord imagePoint, pixel;
        // An image the point does not project into is skipped.
        if (!ProjectObjectPoint(*image, point, imagePoint, true, pixel)) {
            // A mark of an earlier point would name the wrong one here.
            if (style)
                window->Mouse().HasMarkPoint = false;
            continue;
        }
        // At the window's scale: only centred (a zoom to the same scale would leave it unmoved).
        window->CenterOnPoint(std::nearbyint(pixel.X), std::nearbyint(pixel.Y));
        if (style) {
            // The window's object-point marker: the point with its number in the style, and the
            // cursor symbol on it.
            window->Mouse().MarkPoint = imagePoint;
            window->Mouse().MarkPoint.PointNumber = point.PointNumber;
            window->Mouse().HasMarkPoint = true;
            window->Mouse().MarkStyle = *style;
            window->Mouse().HasMarkStyle = true;
        }
    }
}

// Looks up the edit's number in the chosen body. The index found, or -1, becomes the list's
// selection.
void TFrameObjectMeas::GotoPointClick()
{
    TBodyRecord* body = ChosenObject();
    if (!body || !body->Points)
        return;
    ObjectPointRecord found;
    const int index = FindPointXYZText(*body->Points, EditPoint->text(), found);
    body->Points->Selected = index;
    // A point that is found becomes the work point, gets a mark on every window it projects into,
    // and receives the floating mark. The style is the model-point style in model kind and the
    // body's point style otherwise.
    if (index >= 0) {
        Session.WorkPoint = found;
        ZoomWindowsTo(found, FrameKind == 1 ? &LayoutSettings.ModelPoint : &body->PointStyle.Point);
        LayoutSettings.CursorSymbol.Show = true;
        PlaceFloatingMark(found);
        RedrawAllWindows();
    }
    // With -1 only the labels refresh; the coordinates shown stay as they were.
    ShowPoint(index);
}

// Deletes the edit's point from the chosen body after confirmation. Number 0 or text that does not
// parse is ignored.
void TFrameObjectMeas::DeletePointClick()
{
    TBodyRecord* body = ChosenObject();
    bool ok = false;
    const int number = EditPoint->text().trimmed().toInt(&ok);
    if (!ok || number == 0 || !body || !body->Points || body->Points->Count == 0)
        return;
    if (ShowMessageBoxHelp(QStringLiteral("Delete point  ") + EditPoint->text() + QStringLiteral(" ?"),
                           MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData), kObjectMeasHelpKeyword) != mrYes)
        return;
    DeletePointXYZ(*body->Points, number);
    UpdateBoundsXYZ(*body->Points);
    // Mends the mark of the deleted point staying on the windows (also when no point is left to go to).
    ClearGotoMarks(number);
    MarkProjectModifiedFlag();
    if (ObjectMeasureWindow)
        ObjectMeasureWindow->Repaint();
    // Afterwards the previous point is selected and shown. When the list is now empty,
    // NavigateClick returns without change.
    NavigateClick(1);
}

void TFrameObjectMeas::CreateClick()
{
    // A chosen row means its own body: by the name the first of two of one name got the points.
    TBodyRecord* shown = ObjectOfShownRow(ComboBox2);
    // Without a shown row, a body is made from the combo's typed text. A null result leaves
    // everything as it was.
    TBodyRecord* body = shown ? EnsureMeasuringBody(shown) : CreateOutputBody(ComboBox2->currentText());
    if (!body)
        return;
    OutputObject = body;
    // Refilling clears the input list, so its index is kept across the refill.
    const int keep = ComboBox1->currentIndex();
    FillObjectCombos();
    ComboBox1->setCurrentIndex(keep);
    // Mends "Output" showing the last body while an existing body of the name receives the points.
    ComboBox2->setCurrentIndex(ProjectObjects.IndexOfObject(body));
    ImageWindowHost().UpdateMenuState();
}

// Closes the polygon of that name in the output body and clears the name; without a name or output
// body nothing happens.
void TFrameObjectMeas::ClosePolygonClick()
{
    if (EditPolygon->text().trimmed().isEmpty() || !OutputObject)
        return;
    ClosePolygon(*OutputObject, EditPolygon->text());
    EditPolygon->clear();
    RedrawAllWindows();
}

// Clears the shown coordinates while keeping the current number, and drops all rows of the
// session.
void TFrameObjectMeas::ResetClick()
{
    ObjectPointRecord empty;
    empty.PointNumber = Session.CurrentPoint.PointNumber;
    ShowObjectPoint(empty, false);
    DeleteRowsClick(true);
}

// Removes either the whole session or only the selected table rows, by row position, from the
// session.
void TFrameObjectMeas::DeleteRowsClick(bool all)
{
    if (all) {
        Session.Clear();
    } else {
        std::vector<int> rows;
        for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
            rows.push_back(index.row());
        Session.DeleteRows(rows);
    }
    RowsChanged();
}

// Seven operators, wrapping around, so operator 6 steps to 0. The setting is global and kept for
// the other measurements.
void TFrameObjectMeas::CycleOperator()
{
    AlgorithmSettings.Algorithm = std::uint8_t((AlgorithmSettings.Algorithm + 1) % 7);
    Label2->setText(PointOperatorNames[AlgorithmSettings.Algorithm]);
}

// Six methods, wrapping around. ChosenMode records the method picked here, and EnterKey computes
// only when it is 1.
void TFrameObjectMeas::CycleMethod()
{
    FunctionSettings.ObjectMeasureMode = std::uint8_t((FunctionSettings.ObjectMeasureMode + 1) % 6);
    ChosenMode = FunctionSettings.ObjectMeasureMode;
    Label9->setText(ObjectMeasureModeNames[FunctionSettings.ObjectMeasureMode]);
    UpdateControls();
}

// Three matching modes, wrapping around; Label6 shows only for a mode other than 0.
void TFrameObjectMeas::CycleMatching()
{
    FunctionSettings.StereoMatchingMode = std::uint8_t((FunctionSettings.StereoMatchingMode + 1) % 3);
    Label4->setText(StereoMatchingNames[FunctionSettings.StereoMatchingMode]);
    UpdateControls();
}

// Toggles measuring. For methods other than 1 it switches the current window's mode on or off. For
// method 1 it starts or stops the floating mark.
void TFrameObjectMeas::ButtonMeasureClick()
{
    // Without a current image window nothing starts.
    TChildForm1* window = CurrentImageWindowOrReset(ButtonMeasure);
    if (!window)
        return;
    const int method = FunctionSettings.ObjectMeasureMode;
    LayoutSettings.CursorSymbol.Show = method != 1;
    if (method != 1) {
        ObjectMeasureWindow = window;
        const TMeasureMode mode = MethodMode(method);
        // If the window is already in the method's mode, the click turns it off, and every window
        // is then set back to Nothing.
        const TMeasureMode next = window->Mode() == mode ? TMeasureMode::Nothing : mode;
        window->SetMeasuringMode(next);
        window->SetModeCursor(next);
        window->BringToFront();
        Measuring = next == mode;
        ButtonMeasure->setChecked(Measuring);
        if (Measuring)
            Timer1->start();
        else {
            Timer1->stop();
            SetAllWindowsMode(TMeasureMode::Nothing);
        }
    } else if (StereoMouse) {
        StopMeasuring();
        return;
    } else {
        // The mark starts at the session's work point. Its Stepped callback writes each position
        // into the edits with 4 decimals.
        TStereoMouse* mouse = StartFloatingMark(Session.WorkPoint, this->window());
        if (mouse)
            mouse->Stepped = [this](const ObjectPointRecord& p, bool moved) {
                // Only a move counts as an edit: at rest the run still times out.
                if (moved)
                    Timeout.Reset();
                // Mends a model point's edits turning from model to object unit at the mark's steps.
                const int unit = DisplayUnit();
                EditX->setText(FormatValueUnit(p.X, LengthFamily, unit, 0, 4, false));
                EditY->setText(FormatValueUnit(p.Y, LengthFamily, unit, 0, 4, false));
                EditZ->setText(FormatValueUnit(p.Z, LengthFamily, unit, 0, 4, false));
            };
        SetAllWindowsMode(TMeasureMode::Measure3Dmark);
        // A mark that could not start leaves the button unticked and no timers running.
        Measuring = mouse != nullptr;
        ButtonMeasure->setChecked(Measuring);
        Timeout.Reset();
        if (Measuring) {
            Timer1->start();
            TimeoutTimer->start();
            ShowFloatingMark(Session.WorkPoint, true, true);
        }
        window->setFocus();
    }
    UpdateControls();
}

// Ends any run: the current window leaves its mode, the floating mark stops, all timers stop,
// every window gets Nothing, and the button and cursor symbol are reset.
void TFrameObjectMeas::StopMeasuring()
{
    const int method = FunctionSettings.ObjectMeasureMode;
    if (method != 1) {
        if (TChildForm1* window = ImageWindowOf(CurrentImage)) {
            ObjectMeasureWindow = window;
            window->SetMeasuringMode(TMeasureMode::Nothing);
            window->SetModeCursor(TMeasureMode::Nothing);
            window->BringToFront();
        }
    }
    if (StereoMouse)
        StopFloatingMark();
    Measuring = false;
    Timeout.Reset();
    Timer1->stop();
    TimeoutTimer->stop();
    SetAllWindowsMode(TMeasureMode::Nothing);
    ButtonMeasure->setChecked(false);
    ButtonMeasure->setText(QStringLiteral("Measure"));
    LayoutSettings.CursorSymbol.Show = true;
    UpdateControls();
}

// Ends a method-1 run once Timeout.Tick reports the idle time used up. Moves of the mark and typed
// coordinates restart it through Timeout.Reset.
void TFrameObjectMeas::TimeoutTick()
{
    if (FunctionSettings.ObjectMeasureMode == 1 && StereoMouse && Timeout.Tick())
        StopMeasuring();
}

// The left button steps forward and the right button backward. Any other button gives a sign of 0,
// so the timer runs without moving the mark.
void TFrameObjectMeas::StepButtonDown(int axis, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    StepSign = button == Qt::LeftButton ? +1 : button == Qt::RightButton ? -1 : 0;
    StepFactor = ButtonStepFactor(modifiers);
    StepAxis = axis;
    TimerButton->start();
}

// Releasing a step button stops the repeat and places the session's mark at the position reached.
void TFrameObjectMeas::StepButtonUp()
{
    StepSign = 0;
    StepFactor = 1.0;
    TimerButton->stop();
    Session.PlaceMark(Session.WorkPoint);
}

// Returns true for any key press while measuring, so the key is taken. It computes only when
// method 1 is both set and was chosen through CycleMethod.
bool TFrameObjectMeas::EnterKey()
{
    if (!Measuring)
        return false;
    if (ChosenMode == 1 && FunctionSettings.ObjectMeasureMode == 1)
        CalculatePoint(nullptr);
    return true;
}

// Lets the EditAttribute handler edit the code. handed tells whether the edit held a number; when
// it does not, the code passed is 0. The edit is updated only when the handler returns true.
void TFrameObjectMeas::AttributeClick()
{
    if (!EditAttribute)
        return;
    bool handed = false;
    int code = EditCode->text().trimmed().toInt(&handed);
    if (EditAttribute(code, handed))
        EditCode->setText(QString::number(code));
}

// Opens the options at the tag's page through ShowOptions or, without it, through the host.
void TFrameObjectMeas::OptionsClick(int tag)
{
    if (ShowOptions)
        ShowOptions(tag);
    else
        ImageWindowHost().ShowOptions(tag);
    // The operator and the methods may have changed there.
    Label2->setText(PointOperatorNames[std::min<size_t>(AlgorithmSettings.Algorithm, PointOperatorNames.size() - 1)]);
    Label9->setText(ObjectMeasureModeNames[std::min<size_t>(FunctionSettings.ObjectMeasureMode, 5)]);
    Label4->setText(StereoMatchingNames[std::min<size_t>(FunctionSettings.StereoMatchingMode, 2)]);
    UpdateControls();
}

// A click on any precision label opens option page 17. Step buttons handle press and release
// themselves, so holding one keeps the repeat running; disabled step buttons fall through to the
// default handling.
bool TFrameObjectMeas::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == LabelSx || watched == LabelSy || watched == LabelSz) && event->type() == QEvent::MouseButtonRelease) {
        OptionsClick(17);
        return true;
    }
    const QVariant axis = watched->property("axis");
    if (axis.isValid() && static_cast<QWidget*>(watched)->isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            static_cast<QToolButton*>(watched)->setDown(true);
            StepButtonDown(axis.toInt(), e->button(), e->modifiers());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            static_cast<QToolButton*>(watched)->setDown(false);
            StepButtonUp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Stops any run, clears rows, epipolar lines, the floating mark and the Goto marks, and hides the
// cursor symbol. Close, hiding, project close and freed records all pass through it.
void TFrameObjectMeas::CleanUp()
{
    if (Measuring || StereoMouse)
        StopMeasuring();
    TimerButton->stop();
    Session.Clear();
    rows_->Reset();
    ClearEpipolarLines();
    ClearFloatingMark();
    // Mends the Goto mark and its number outliving the frame.
    ClearGotoMarks();
    LayoutSettings.CursorSymbol.Show = false;
}

// Restores the swapped model orientation as well, then tells the owner through Closed.
void TFrameObjectMeas::CloseClick()
{
    CleanUp();
    ModelSwap.Restore();
    if (Closed)
        Closed();
}

// Beyond CleanUp, the frame forgets its kind, its bodies, its window and its lists, since all of
// them belong to the closing project.
void TFrameObjectMeas::DropProject()
{
    CleanUp();
    ModelSwap.Restore();
    FrameKind = 0;
    InputObject = OutputObject = nullptr;
    ObjectMeasureWindow = nullptr;
    ComboBox1->clear();
    ComboBox2->clear();
}

// Ends the session when the freed record is the model measured in or one of the bodies held. held
// is true when either pointer was dropped.
void TFrameObjectMeas::ForgetRecord(const TFreedRecord& freed)
{
    const bool model = FrameKind == 1 && freed.Is(ModelSwap.Model());
    ModelSwap.Forget(freed);
    bool held = freed.Drop(InputObject);
    held = freed.Drop(OutputObject) || held;
    if (model || held) {
        CleanUp();
        InputObject = OutputObject = nullptr;
        RowsChanged();
    }
    // The lists follow the project's lists by position: the entry that goes leaves them.
    if (FrameKind == 0 && freed.Body) {
        const int index = ProjectObjects.IndexOfObject(freed.Body);
        for (QComboBox* box : {ComboBox1, ComboBox2})
            if (index >= 0 && index < box->count())
                box->removeItem(index);
    } else if (FrameKind == 1 && freed.Model) {
        const int index = ProjectModels.IndexOfObject(freed.Model);
        if (index >= 0 && index < ComboBox1->count())
            ComboBox1->removeItem(index);
    }
    if (model || held) {
        ComboBox1->setCurrentIndex(-1);
        ComboBox2->setCurrentIndex(-1);
        ShowPoint(-1);
    }
}

// A minimise or restore only stops the floating mark and the step repeat. Any other hide ends the
// session.
void TFrameObjectMeas::hideEvent(QHideEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        // Mends a minimise dropping the rays measured so far: only the floating mark, which holds the mouse, stops.
        if (StereoMouse)
            StopMeasuring();
        TimerButton->stop();
        QWidget::hideEvent(event);
        return;
    }
    // Hidden by another command as well as by Close: measuring must not go on unseen.
    CleanUp();
    // The images get their own orientations back whichever way the frame went; Esc only stops
    // measuring and keeps them.
    ModelSwap.Restore();
    QWidget::hideEvent(event);
}
