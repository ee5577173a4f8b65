/*
 * Generates the points of one geometric element, chosen from ElementNames, either into the current
 * object or into a private preview body. Choosing an element in ListBox2 runs SelectElement, which
 * asks ElementControls which single tab and which of its edits to show. The edits feed one shared
 * TElementParameters through ReadPage, and ShowCount and showRasterCounts call ReadPage on each
 * edit so that the point count follows the typing. Create and Preview both read the start number
 * and the page, and then generate calls GenerateElement and stores each point. Create asks before
 * overwriting when Warning is ticked. The preview body is shown in an embedded 3D viewer whose
 * viewport lasts for the program run.
 */
#include "CreateElementsForm.h"
#include "EditableCombo.h"
#include "WidgetTeardown.h"

#include <utility>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "Bodies.h"
#include "CommandContracts.h"
#include "ElementGenerator.h"
#include "FrameParts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectRows.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"
#include "Units.h"
#include "Viewer3D.h"
#include "ViewerSurface.h"
#include "Viewport.h"

namespace {

// Manual keyword used both by Help and by the help of the "points created" message.
constexpr const char* kElementsHelpKeyword = "Objekte_Elemente";
// Radians per degree: angles are held in radians in the parameters.
constexpr double elementsDegree = std::numbers::pi / 180.0;

// The preview's view lasts for the program run.
TViewport& elementsViewport()
{
    // Built on first use and shared by every instance of the dialog, so the preview's zoom and
    // turn carry over from one opening to the next.
    static TViewport viewport(0);
    return viewport;
}

void elementsShowLength(QLineEdit* edit, double value)
{
    // Shown in the object's metric unit with the object decimals from the layout settings.
    ShowValueInEdit(edit, value, 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                    false);
}

void elementsShowAngle(QLineEdit* edit, double value)
{
    ShowValueInEdit(edit, value, 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0, LayoutSettings.DecimalsAngle, false);
}

// A hidden or disabled edit is not read and counts as valid: an old value the user cannot reach (a
// Cube's disabled deltas) must not make the element impossible to create.
bool elementsReadLength(QLineEdit* edit, double& value, double min = 0, double max = 0)
{
    return !edit->isVisibleTo(edit->window()) || !edit->isEnabled()
           || ReadLengthFromEdit(edit, value, LayoutSettings.MetricUnitsObject, min, max);
}

// Same rule as elementsReadLength, read in the layout's angle unit.
bool elementsReadAngle(QLineEdit* edit, double& value, double min = 0, double max = 0)
{
    return !edit->isVisibleTo(edit->window()) || !edit->isEnabled()
           || ReadAngleFromEdit(edit, value, LayoutSettings.AngleUnits, min, max);
}

QLineEdit* elementsEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

// Builds the left column (object, data source, element list, start number, options and buttons)
// and, on the right, the five tab pages and the preview. The parameters are seeded with a radius
// of 1, a 30-degree step, a limit angle of pi and a height of 1.
TCreateElementsForm::TCreateElementsForm(TMainServices& host, QWidget* parent)
    : QDialog(parent), host_(host), parameters_(std::make_unique<TElementParameters>())
{
    setWindowTitle(QStringLiteral("Create geometric elements"));
    TElementParameters& p = *parameters_;
    p.Circle.Radius = 1.0;
    p.Circle.StepAngle = 30.0 * elementsDegree;
    p.Circle.LimitAngle = std::numbers::pi;
    p.Height = 1.0;

    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    layout->addLayout(side);

    auto* objectRow = new QHBoxLayout;
    objectRow->addWidget(new QLabel(QStringLiteral("Object"), this));
    ComboBox1 = new QComboBox(this);
    // Editable, so that a new object name can be typed and then created with "+".
    MakeEditableCombo(ComboBox1);
    objectRow->addWidget(ComboBox1, 1);
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText(QStringLiteral("+"));
    SpeedButton4->setToolTip(QStringLiteral("Create new object"));
    objectRow->addWidget(SpeedButton4);
    side->addLayout(objectRow);
    // activated fires only on a user choice, so the setCurrentIndex in fillObjects does not
    // re-enter objectChosen.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { objectChosen(index); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { newObject(); });

    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(new QLabel(QStringLiteral("Data"), this));
    ComboBox2 = new QComboBox(this);
    // The row index is what ReadPage stores in TElementParameters::Data.
    ComboBox2->addItems({QStringLiteral("Object points"), QStringLiteral("Point cloud"), QStringLiteral("Triangles")});
    dataRow->addWidget(ComboBox2, 1);
    side->addLayout(dataRow);

    auto* elements = new QGroupBox(QStringLiteral("Elements"), this);
    auto* elementsLayout = new QVBoxLayout(elements);
    ListBox2 = new QListWidget(elements);
    for (const char* name : ElementNames)
        ListBox2->addItem(QString::fromLatin1(name));
    elementsLayout->addWidget(ListBox2);
    side->addWidget(elements, 1);
    // A row of -1, as when the list has no current row, is ignored.
    connect(ListBox2, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            SelectElement(row);
    });

    auto* numberRow = new QGridLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Point numbers from"), this), 0, 0);
    Edit1 = elementsEdit(this, QStringLiteral("Edit1"));
    Edit1->setText(QStringLiteral("1"));
    numberRow->addWidget(Edit1, 0, 1);
    numberRow->addWidget(new QLabel(QStringLiteral("Count"), this), 1, 0);
    // Point count of the current element, set by ShowCount.
    Label34 = new QLabel(QStringLiteral("0"), this);
    numberRow->addWidget(Label34, 1, 1);
    side->addLayout(numberRow);
    CheckBox2 = new QCheckBox(QStringLiteral("Warning"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Create polygon"), this);
    side->addWidget(CheckBox2);
    side->addWidget(CheckBox3);

    Button4 = new QPushButton(QStringLiteral("Preview"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Create"), this);
    BitBtn10 = new QPushButton(QStringLiteral("Options"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {Button4, BitBtn2, BitBtn10, BitBtn3, BitBtn1})
        side->addWidget(button);
    connect(Button4, &QPushButton::clicked, this, [this] { Preview(); });
    // CreateElement returns -1 when no object is current, no element is chosen or the start number
    // is unreadable; in those cases no message is shown. A count of 0 or more is reported.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        const int stored = CreateElement();
        if (stored < 0)
            return;
        ShowMessageBoxHelp(QString::number(stored) + QStringLiteral(" points created"), MessageKind::Information,
                           ButtonSet({MessageButton::OK}), QString::fromLatin1(kElementsHelpKeyword));
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        host_.OpenManualAt(ApplicationSettings.ManualFile, QString::fromLatin1(kElementsHelpKeyword));
    });
    connect(BitBtn10, &QPushButton::clicked, this, [this] {
        // After the options dialog has run, the preview is redrawn without refitting so that
        // changed display settings show.
        if (RunRegisteredDialog(host_, this, "TOptionsForm1", 20) != NoRegisteredDialog)
            redrawPreview(false);
    });

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    PageControl1 = new QTabWidget(this);
    right->addWidget(PageControl1);

    // Image selection
    auto* imagesPage = new QWidget;
    auto* imagesLayout = new QVBoxLayout(imagesPage);
    // A row reached with the keys is taken as a click on it: the count is shown again.
    ListBox1 = NewKeyChoiceList([this](int) { ShowCount(); }, imagesPage);
    // With MultiSelection each click toggles a row, so several images can be chosen without
    // modifier keys.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    CheckBox1 = new QCheckBox(QStringLiteral("Pt.No. = Image.No."), imagesPage);
    imagesLayout->addWidget(ListBox1);
    imagesLayout->addWidget(CheckBox1);
    PageControl1->addTab(imagesPage, QStringLiteral("Image selection"));
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ShowCount(); });

    // Straight line
    auto* linePage = new QWidget;
    auto* lineLayout = new QGridLayout(linePage);
    // Rows 0 and 1 hold the two end points. Edits 3k to 3k+2 are X, Y and Z of point k+1, and edit
    // 6 is the spacing.
    for (int k = 0; k < 2; ++k) {
        lineLayout->addWidget(new QLabel(QStringLiteral("Point ") + QString::number(k + 1), linePage), k, 0);
        for (int j = 0; j < 3; ++j) {
            LineEdits[size_t(3 * k + j)] = elementsEdit(linePage, QStringLiteral("LineEdit%1").arg(3 * k + j));
            lineLayout->addWidget(LineEdits[size_t(3 * k + j)], k, j + 1);
        }
        LinePick[size_t(k)] = new QPushButton(QStringLiteral("..."), linePage);
        lineLayout->addWidget(LinePick[size_t(k)], k, 4);
        // The index k makes PickPoint fill Point1 or Point2.
        connect(LinePick[size_t(k)], &QPushButton::clicked, this, [this, k] { PickPoint(k); });
    }
    lineLayout->addWidget(new QLabel(QStringLiteral("Point spacing"), linePage), 2, 0);
    LineEdits[6] = elementsEdit(linePage, QStringLiteral("LineEdit6"));
    lineLayout->addWidget(LineEdits[6], 2, 1);
    lineLayout->setRowStretch(3, 1);
    PageControl1->addTab(linePage, QStringLiteral("Straight line"));

    // Circle/Sphere
    auto* circlePage = new QWidget;
    auto* circleLayout = new QGridLayout(circlePage);
    circleLayout->addWidget(new QLabel(QStringLiteral("Circle center"), circlePage), 0, 0);
    for (int j = 0; j < 3; ++j) {
        CentreEdits[size_t(j)] = elementsEdit(circlePage, QStringLiteral("CentreEdit%1").arg(j));
        circleLayout->addWidget(CentreEdits[size_t(j)], 0, j + 1);
    }
    CentrePick = new QPushButton(QStringLiteral("..."), circlePage);
    circleLayout->addWidget(CentrePick, 0, 4);
    // Index 3 makes PickPoint fill the circle centre.
    connect(CentrePick, &QPushButton::clicked, this, [this] { PickPoint(3); });
    const char* angleNames[] = {"Omega", "Phi", "Kappa"};
    OrientationLabel = new QLabel(QStringLiteral("Orientation"), circlePage);
    circleLayout->addWidget(OrientationLabel, 1, 0);
    for (int j = 0; j < 3; ++j) {
        AngleLabels[size_t(j)] = new QLabel(QString::fromLatin1(angleNames[j]), circlePage);
        AngleEdits[size_t(j)] = elementsEdit(circlePage, QStringLiteral("AngleEdit%1").arg(j));
        circleLayout->addWidget(AngleLabels[size_t(j)], 2, j + 1);
        circleLayout->addWidget(AngleEdits[size_t(j)], 3, j + 1);
    }
    RadiusLabel = new QLabel(QStringLiteral("Radius"), circlePage);
    RadiusEdit = elementsEdit(circlePage, QStringLiteral("RadiusEdit"));
    StepLabel = new QLabel(QStringLiteral("Angle"), circlePage);
    StepEdit = elementsEdit(circlePage, QStringLiteral("StepEdit"));
    HeightLabel = new QLabel(QStringLiteral("Height"), circlePage);
    HeightEdit = elementsEdit(circlePage, QStringLiteral("HeightEdit"));
    circleLayout->addWidget(RadiusLabel, 4, 0);
    circleLayout->addWidget(RadiusEdit, 4, 1);
    circleLayout->addWidget(StepLabel, 5, 0);
    circleLayout->addWidget(StepEdit, 5, 1);
    circleLayout->addWidget(HeightLabel, 6, 0);
    circleLayout->addWidget(HeightEdit, 6, 1);
    CheckBox4 = new QCheckBox(QStringLiteral("Create center point"), circlePage);
    circleLayout->addWidget(CheckBox4, 7, 0, 1, 3);
    circleLayout->setRowStretch(8, 1);
    PageControl1->addTab(circlePage, QStringLiteral("Circle/Sphere"));
    // textEdited fires only on typing and not on setText, so showPage refilling these edits does
    // not recount.
    for (QLineEdit* edit : {RadiusEdit, StepEdit, HeightEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { ShowCount(); });
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { ShowCount(); });

    // Point raster
    auto* rasterPage = new QWidget;
    auto* rasterLayout = new QGridLayout(rasterPage);
    rasterLayout->addWidget(new QLabel(QStringLiteral("Min."), rasterPage), 0, 1);
    rasterLayout->addWidget(new QLabel(QStringLiteral("Max."), rasterPage), 0, 2);
    rasterLayout->addWidget(new QLabel(QStringLiteral("Delta"), rasterPage), 0, 3);
    const char* axes[] = {"X", "Y", "Z"};
    // Edits 3a, 3a+1 and 3a+2 are min, max and delta of axis a (X, Y, Z). Each one refreshes the
    // per-axis counts as it is typed.
    for (int a = 0; a < 3; ++a) {
        rasterLayout->addWidget(new QLabel(QString::fromLatin1(axes[a]), rasterPage), a + 1, 0);
        for (int j = 0; j < 3; ++j) {
            QLineEdit*& edit = RasterEdits[size_t(3 * a + j)];
            edit = elementsEdit(rasterPage, QStringLiteral("RasterEdit%1").arg(3 * a + j));
            rasterLayout->addWidget(edit, a + 1, j + 1);
            connect(edit, &QLineEdit::textEdited, this, [this] { showRasterCounts(); });
        }
        RasterCounts[size_t(a)] = new QLabel(QStringLiteral("1"), rasterPage);
        rasterLayout->addWidget(RasterCounts[size_t(a)], a + 1, 4);
    }
    PeriodGroup = new QGroupBox(QStringLiteral("Period"), rasterPage);
    auto* periodLayout = new QHBoxLayout(PeriodGroup);
    PeriodX = elementsEdit(PeriodGroup, QStringLiteral("PeriodX"));
    PeriodY = elementsEdit(PeriodGroup, QStringLiteral("PeriodY"));
    periodLayout->addWidget(new QLabel(QStringLiteral("pX"), PeriodGroup));
    periodLayout->addWidget(PeriodX);
    periodLayout->addWidget(new QLabel(QStringLiteral("pY"), PeriodGroup));
    periodLayout->addWidget(PeriodY);
    rasterLayout->addWidget(PeriodGroup, 4, 0, 1, 4);
    BarLabel = new QLabel(QStringLiteral("n"), rasterPage);
    BarEdit = elementsEdit(rasterPage, QStringLiteral("BarEdit"));
    rasterLayout->addWidget(BarLabel, 5, 0);
    rasterLayout->addWidget(BarEdit, 5, 1);
    connect(BarEdit, &QLineEdit::textEdited, this, [this] { showRasterCounts(); });
    rasterLayout->setRowStretch(6, 1);
    PageControl1->addTab(rasterPage, QStringLiteral("Point raster"));

    // Plane
    auto* planePage = new QWidget;
    auto* planeLayout = new QGridLayout(planePage);
    ComboBox3 = new QComboBox(planePage);
    ComboBox3->addItems({QStringLiteral("3 Points"), QStringLiteral("Best-fit plane")});
    planeLayout->addWidget(ComboBox3, 0, 0, 1, 2);
    // Switching between three points and the best-fit plane recomputes the plane from the current
    // object.
    connect(ComboBox3, &QComboBox::activated, this, [this] { showPlanePage(); });
    for (int k = 0; k < 3; ++k) {
        planeLayout->addWidget(new QLabel(QStringLiteral("Point ") + QString::number(k + 1), planePage), k + 1, 0);
        PlanePoints[size_t(k)] = new QLabel(QStringLiteral("0"), planePage);
        planeLayout->addWidget(PlanePoints[size_t(k)], k + 1, 1);
        PlanePick[size_t(k)] = new QPushButton(QStringLiteral("..."), planePage);
        planeLayout->addWidget(PlanePick[size_t(k)], k + 1, 2);
        // The plane's three picks share indices 0 to 2 with the line's picks, so they fill Point1
        // to Point3.
        connect(PlanePick[size_t(k)], &QPushButton::clicked, this, [this, k] { PickPoint(k); });
    }
    const char* coefficientNames[] = {"a", "b", "c", "d"};
    for (int k = 0; k < 4; ++k) {
        planeLayout->addWidget(new QLabel(QString::fromLatin1(coefficientNames[k]), planePage), 4 + k, 0);
        PlaneCoefficients[size_t(k)] = elementsEdit(planePage, QStringLiteral("PlaneCoefficient%1").arg(k));
        planeLayout->addWidget(PlaneCoefficients[size_t(k)], 4 + k, 1);
    }
    const char* extentNames[] = {"Xmin", "Xmax", "deltaX", "Ymin", "Ymax", "deltaY"};
    for (int k = 0; k < 6; ++k) {
        // k % 3 picks the row and k / 3 the column pair. Xmin, Xmax and deltaX go in columns 0 and
        // 1, and the Y set goes in columns 2 and 3.
        planeLayout->addWidget(new QLabel(QString::fromLatin1(extentNames[k]), planePage), 8 + k % 3, 2 * (k / 3));
        PlaneExtentEdits[size_t(k)] = elementsEdit(planePage, QStringLiteral("PlaneExtent%1").arg(k));
        planeLayout->addWidget(PlaneExtentEdits[size_t(k)], 8 + k % 3, 2 * (k / 3) + 1);
        connect(PlaneExtentEdits[size_t(k)], &QLineEdit::textEdited, this, [this] { showRasterCounts(); });
    }
    planeLayout->addWidget(new QLabel(QStringLiteral("alpha"), planePage), 11, 0);
    AlphaEdit = elementsEdit(planePage, QStringLiteral("AlphaEdit"));
    planeLayout->addWidget(AlphaEdit, 11, 1);
    PlaneCounts[0] = new QLabel(QStringLiteral("1"), planePage);
    PlaneCounts[1] = new QLabel(QStringLiteral("1"), planePage);
    planeLayout->addWidget(PlaneCounts[0], 12, 0);
    planeLayout->addWidget(PlaneCounts[1], 12, 1);
    ExtentsButton = new QPushButton(QStringLiteral("Extents"), planePage);
    planeLayout->addWidget(ExtentsButton, 12, 2);
    connect(ExtentsButton, &QPushButton::clicked, this, [this] {
        // The plane's X and Y range comes from ElementPlaneExtents, and then the edits and the
        // count are shown again.
        ElementPlaneExtents(*parameters_);
        showPage();
        ShowCount();
    });
    planeLayout->setRowStretch(13, 1);
    PageControl1->addTab(planePage, QStringLiteral("Plane"));
    // Each line edit recounts as it is typed.
    for (QLineEdit* edit : LineEdits)
        connect(edit, &QLineEdit::textEdited, this, [this] { ShowCount(); });

    auto* preview = new QGroupBox(QStringLiteral("Preview"), this);
    auto* previewLayout = new QVBoxLayout(preview);
    viewer_ = std::make_unique<T3Dviewer>();
    // Binds the viewer to the shared static viewport, so every instance of the dialog shows the
    // same view.
    viewer_->Viewport = &elementsViewport();
    Panel5 = new TViewerPanel(*viewer_, DetectViewerSurface(), preview);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setMinimumSize(240, 180);
    previewLayout->addWidget(Panel5);
    right->addWidget(preview, 1);
    // Reset restores the view and zooms onto the current object; Origin only restores the view.
    connect(Panel5, &TViewerPanel::ContextMenuAt, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("&Reset"), [this] {
            viewer_->ResetView();
            viewer_->Resize();
            viewer_->SetZoom(CurrentObject, 1.0);
            viewer_->Redraw();
        });
        menu.addAction(QStringLiteral("&Origin"), [this] {
            viewer_->ResetView();
            viewer_->Resize();
            viewer_->Redraw();
        });
        menu.exec(at);
    });
    resize(900, 640);
}

TCreateElementsForm::~TCreateElementsForm()
{
    // The preview panel draws through the viewer: it goes first.
    delete std::exchange(Panel5, nullptr);
    // The viewer is unbound from the preview body before the members are destroyed.
    if (viewer_)
        viewer_->Body = nullptr;
    DisconnectChildrenFrom(this);
}

// The setup runs once, on the first real show. Minimizing and restoring do not repeat it, so what
// the user chose survives.
void TCreateElementsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_ || IsMinimizeOrRestore(event))
        return;
    shown_ = true;
    previewBody_.reset();
    ListBox1->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ListBox1->addItem(ProjectImages.Key(i));
    fillObjects();
    TElementParameters& p = *parameters_;
    Edit1->setText(QStringLiteral("1"));
    // Numbering defaults to 1, or to the current object's first free number from 0. The raster
    // limits take the object's point bounds when it has points.
    if (CurrentObject && CurrentObject->Points) {
        const TCoordinateListXYZ& list = *CurrentObject->Points;
        if (const std::optional<int> next = NextFreeNumberXYZ(list, 0))
            Edit1->setText(QString::number(*next));
        if (list.Count > 0) {
            p.Xmin = list.MinX, p.Ymin = list.MinY, p.Zmin = list.MinZ;
            p.Xmax = list.MaxX, p.Ymax = list.MaxY, p.Zmax = list.MaxZ;
        }
    }
    BarEdit->setText(QString::number(p.BarPoints));
    // The viewer draws on the panel's surface and starts with no body and a reset view.
    viewer_->Host = Panel5->Surface();
    viewer_->RenderMode = LayoutSettings.Shading;
    viewer_->Body = nullptr;
    viewer_->ResetView();
    viewer_->Resize();
    viewer_->Redraw();
    // Selects the last chosen element again, or the first one when element_ is still below 0.
    // setCurrentRow then highlights the row.
    SelectElement(std::max(element_, 0));
    ListBox2->setCurrentRow(element_);
}

void TCreateElementsForm::wheelEvent(QWheelEvent* event)
{
    // The wheel over the dialog turns the preview as over the view itself.
    bool handled = false;
    // handled tells whether the viewer used the wheel; only otherwise does the dialog get the
    // event.
    viewer_->ViewerMouseWheel(ViewerShiftState(event->buttons(), event->modifiers()), event->angleDelta().y(),
                              handled);
    if (!handled)
        QDialog::wheelEvent(event);
}

void TCreateElementsForm::done(int result)
{
    // The working points, the preview body and the view's binding end with the dialog.
    parameters_->Circle.Points.clear();
    viewer_->Body = nullptr;
    previewBody_.reset();
    QDialog::done(result);
}

// Refills the object rows and selects the current object. The element list and Create are enabled
// only while an object is current.
void TCreateElementsForm::fillObjects()
{
    ComboBox1->clear();
    AddProjectObjectRows(ComboBox1);
    ComboBox1->setCurrentIndex(RowOfObject(ComboBox1, CurrentObject));
    ListBox2->setEnabled(CurrentObject != nullptr);
    BitBtn2->setEnabled(CurrentObject != nullptr);
}

// A failed lookup of index keeps the earlier current object.
void TCreateElementsForm::objectChosen(int index)
{
    TBodyRecord* body = nullptr;
    if (ProjectObjects.GetBodyByIndex(index, body) >= 0)
        CurrentObject = body;
    ListBox2->setEnabled(CurrentObject != nullptr);
    BitBtn2->setEnabled(CurrentObject != nullptr);
}

void TCreateElementsForm::newObject()
{
    // Trimmed, so a name made only of blanks counts as empty and nothing happens.
    const QString name = ComboBox1->currentText().trimmed();
    TBodyRecord* existing = nullptr;
    if (name.isEmpty())
        return;
    // A name that is taken means that object: it becomes the current one.
    // A chosen row means its own object: by the name the first of two of one name became current.
    existing = ObjectOfShownRow(ComboBox1);
    // The shown row is tried before the name lookup, because the lookup by name finds only the
    // first object of that name.
    if (existing || ProjectObjects.GetBody(name, existing) >= 0) {
        CurrentObject = existing;
        fillObjects();
        return;
    }
    if (ShowMessageBox(QStringLiteral("Create object \"") + name + QStringLiteral("\"?"), MessageKind::Confirmation,
                       ButtonSet({MessageButton::Yes, MessageButton::No}))
        != mrYes)
        return;
    // When NewBody returns null, nothing becomes current, but the combo is refilled either way.
    if (TBodyRecord* body = ProjectObjects.NewBody(name)) {
        CurrentObject = body;
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    fillObjects();
}

// Out-of-range indices are ignored. ElementControls decides which tab is shown and which edits of
// it are visible or enabled.
void TCreateElementsForm::SelectElement(int index)
{
    if (index < 0 || index >= ElementKindCount)
        return;
    element_ = index;
    const TElementControls c = ElementControls(index);
    PageControl1->setVisible(c.PageVisible);
    for (int page = 0; page < PageControl1->count(); ++page)
        PageControl1->setTabVisible(page, page == c.Page);
    PageControl1->setCurrentIndex(c.Page);
    static const char* pageNames[] = {"Image selection", "Straight line", "Circle/Sphere", "Point raster", "Plane"};
    // Renamed pages carry the element's name. The others get their fixed name back, since an
    // earlier element may have renamed the same tab.
    PageControl1->setTabText(c.Page, c.RenamePage ? QString::fromLatin1(ElementNames[size_t(index)])
                                                  : QString::fromLatin1(pageNames[c.Page]));
    for (int j = 0; j < 3; ++j) {
        AngleEdits[size_t(j)]->setVisible(c.Orientation);
        AngleLabels[size_t(j)]->setVisible(c.Orientation);
    }
    OrientationLabel->setVisible(c.Orientation);
    HeightEdit->setVisible(c.Height);
    HeightLabel->setVisible(c.Height);
    HeightLabel->setText(c.FocalLength ? QStringLiteral("Focal length") : QStringLiteral("Height"));
    for (QWidget* w : {static_cast<QWidget*>(RadiusEdit), static_cast<QWidget*>(RadiusLabel),
                       static_cast<QWidget*>(StepEdit), static_cast<QWidget*>(StepLabel)})
        w->setVisible(c.RadiusAndStep);
    CheckBox4->setVisible(c.CenterPoint);
    PeriodGroup->setVisible(c.Period);
    BarEdit->setVisible(c.BarCount);
    BarLabel->setVisible(c.BarCount);
    for (int a = 0; a < 3; ++a)
        RasterEdits[size_t(3 * a + 2)]->setEnabled(c.Deltas);
    // The values are shown first and then counted, since ShowCount reads the edits back.
    showPage();
    ShowCount();
}

// Writes every page's edits from the parameters, not only the visible page's. The values of one
// page therefore stay in place when the user switches elements.
void TCreateElementsForm::showPage()
{
    const TElementParameters& p = *parameters_;
    const ObjectPointRecord* ends[] = {&p.Point1, &p.Point2};
    for (int k = 0; k < 2; ++k) {
        elementsShowLength(LineEdits[size_t(3 * k)], ends[k]->X);
        elementsShowLength(LineEdits[size_t(3 * k + 1)], ends[k]->Y);
        elementsShowLength(LineEdits[size_t(3 * k + 2)], ends[k]->Z);
    }
    elementsShowLength(LineEdits[6], p.Spacing);
    elementsShowLength(CentreEdits[0], p.Circle.Centre.X);
    elementsShowLength(CentreEdits[1], p.Circle.Centre.Y);
    elementsShowLength(CentreEdits[2], p.Circle.Centre.Z);
    elementsShowAngle(AngleEdits[0], p.Circle.Omega);
    elementsShowAngle(AngleEdits[1], p.Circle.Phi);
    elementsShowAngle(AngleEdits[2], p.Circle.Kappa);
    elementsShowLength(RadiusEdit, p.Circle.Radius);
    elementsShowAngle(StepEdit, p.Circle.StepAngle);
    // The sphere reads the height edit as its limit angle.
    if (element_ == ekSphere)
        elementsShowAngle(HeightEdit, p.Circle.LimitAngle);
    else
        elementsShowLength(HeightEdit, p.Height);
    const double raster[] = {p.Xmin, p.Xmax, p.DeltaX, p.Ymin, p.Ymax, p.DeltaY, p.Zmin, p.Zmax, p.DeltaZ};
    for (size_t k = 0; k < 9; ++k)
        elementsShowLength(RasterEdits[k], raster[k]);
    PeriodX->setText(QString::number(p.PeriodX));
    PeriodY->setText(QString::number(p.PeriodY));
    BarEdit->setText(QString::number(p.BarPoints));
    // Only the plane element recomputes its plane from the current object here.
    if (element_ == ekPlane)
        showPlanePage();
    showRasterCounts();
}

// Takes the plane source from ComboBox3 and lets SetElementPlane fill the three points, the
// coefficients and the extents from the current object. It then shows them, with the coefficients
// at 8 decimals.
void TCreateElementsForm::showPlanePage()
{
    TElementParameters& p = *parameters_;
    p.PlaneSource = std::max(ComboBox3->currentIndex(), 0);
    SetElementPlane(p, CurrentObject);
    const ObjectPointRecord* points[] = {&p.Point1, &p.Point2, &p.Point3};
    for (size_t k = 0; k < 3; ++k)
        PlanePoints[k]->setText(QString::number(points[k]->PointNumber));
    const double coefficients[] = {p.Plane.PlaneA, p.Plane.PlaneB, p.Plane.PlaneC, p.Plane.PlaneD};
    for (size_t k = 0; k < 4; ++k)
        PlaneCoefficients[k]->setText(QString::number(coefficients[k], 'f', 8));
    const double extents[] = {p.Xmin, p.Xmax, p.DeltaX, p.Ymin, p.Ymax, p.DeltaY};
    for (size_t k = 0; k < 6; ++k)
        elementsShowLength(PlaneExtentEdits[k], extents[k]);
    elementsShowAngle(AlphaEdit, p.Alpha);
}

// ReadPage runs first, so the per-axis counts follow what is typed rather than the last stored
// values.
void TCreateElementsForm::showRasterCounts()
{
    const TElementParameters& p = *parameters_;
    if (element_ == ekPlane) {
        ReadPage();
        const int64_t nx = ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX);
        const int64_t ny = ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY);
        PlaneCounts[0]->setText(QStringLiteral("nx=") + QString::number(nx));
        PlaneCounts[1]->setText(QStringLiteral("ny=") + QString::number(ny));
    } else {
        // Only the raster page feeds these limits. On other pages the counts come from the stored
        // values, such as the object's bounds set in showEvent.
        if (ElementControls(element_).Page == epPointRaster)
            ReadPage();
        const int64_t n[] = {ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX), ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY),
                             ElementAxisCount(p.Zmin, p.Zmax, p.DeltaZ)};
        for (size_t a = 0; a < 3; ++a)
            RasterCounts[a]->setText(QString::number(n[a]));
    }
    ShowCount();
}

// Copies the visible page's edits into the parameters in order and stops at the first edit that
// fails, leaving the later values as they were; refused_ then names that edit. The data source,
// the centre-point box, image numbering and the image selection are read on every page.
bool TCreateElementsForm::ReadPage()
{
    TElementParameters& p = *parameters_;
    const TElementControls c = ElementControls(element_);
    refused_ = nullptr;
    // Each reader notes the edit that stopped the page, for the message of Create and Preview.
    auto length = [this](QLineEdit* edit, double& value, double min = 0.0, double max = 0.0) {
        return elementsReadLength(edit, value, min, max) || noteRefused(edit);
    };
    auto angle = [this](QLineEdit* edit, double& value, double min = 0.0, double max = 0.0) {
        return elementsReadAngle(edit, value, min, max) || noteRefused(edit);
    };
    p.Data = std::max(ComboBox2->currentIndex(), 0);
    p.CenterPoint = CheckBox4->isChecked();
    p.NumberByImage = CheckBox1->isChecked();
    p.Images.clear();
    // Rows are paired with ProjectImages by index; extra rows on either side are ignored.
    for (int i = 0; i < ListBox1->count() && i < ProjectImages.Count(); ++i)
        if (ListBox1->item(i)->isSelected())
            p.Images.push_back(ProjectImages.Object(i));
    // Elements without a page have nothing more to read.
    if (!c.PageVisible)
        return true;
    switch (c.Page) {
    case epStraightLine: {
        double* values[] = {&p.Point1.X, &p.Point1.Y, &p.Point1.Z, &p.Point2.X, &p.Point2.Y, &p.Point2.Z, &p.Spacing};
        for (size_t k = 0; k < 7; ++k)
            if (!length(LineEdits[k], *values[k]))
                return false;
        return true;
    }
    case epCircleSphere: {
        ObjectPointRecord& centre = p.Circle.Centre;
        // The radius must lie between 0.001 and 10000, and the step between 1 degree and 90
        // degrees.
        if (!length(CentreEdits[0], centre.X) || !length(CentreEdits[1], centre.Y)
            || !length(CentreEdits[2], centre.Z) || !length(RadiusEdit, p.Circle.Radius, 0.001, 10000)
            || !angle(StepEdit, p.Circle.StepAngle, elementsDegree, std::numbers::pi / 2.0))
            return false;
        // The number of points on the ring is derived from the step angle just read.
        p.Circle.PointCount = ElementRingCount(p.Circle.StepAngle);
        if (!angle(AngleEdits[0], p.Circle.Omega) || !angle(AngleEdits[1], p.Circle.Phi)
            || !angle(AngleEdits[2], p.Circle.Kappa))
            return false;
        if (element_ == ekSphere)
            return angle(HeightEdit, p.Circle.LimitAngle, 0.0, std::numbers::pi);
        return length(HeightEdit, p.Height);
    }
    case epPointRaster: {
        double* axes[3][3] = {{&p.Xmin, &p.Xmax, &p.DeltaX}, {&p.Ymin, &p.Ymax, &p.DeltaY}, {&p.Zmin, &p.Zmax, &p.DeltaZ}};
        for (size_t a = 0; a < 3; ++a) {
            // Max may not be below the min just read, and delta is bounded from 0 up to the span.
            // For example, a min of 0 and a max of 10 allow deltas up to 10.
            if (!length(RasterEdits[3 * a], *axes[a][0])
                || !length(RasterEdits[3 * a + 1], *axes[a][1], *axes[a][0], 1e30)
                || !length(RasterEdits[3 * a + 2], *axes[a][2], 0.0, *axes[a][1] - *axes[a][0]))
                return false;
        }
        // Both periods must lie between 0.001 and 1000. They are read only when the element uses
        // them.
        if (c.Period && (!(ReadFloatFromEdit(PeriodX, p.PeriodX, 0, 0, 0.001, 1000) || noteRefused(PeriodX))
                         || !(ReadFloatFromEdit(PeriodY, p.PeriodY, 0, 0, 0.001, 1000) || noteRefused(PeriodY))))
            return false;
        // The bar count must lie between 1 and 10, and it is read only when the element uses it.
        return !c.BarCount || ValidateIntEdit(BarEdit, p.BarPoints, 1, 10) || noteRefused(BarEdit);
    }
    case epPlane: {
        double* coefficients[] = {&p.Plane.PlaneA, &p.Plane.PlaneB, &p.Plane.PlaneC, &p.Plane.PlaneD};
        for (size_t k = 0; k < 4; ++k)
            if (!ValidateFloatEdit(PlaneCoefficients[k], *coefficients[k], 0, 0))
                return noteRefused(PlaneCoefficients[k]);
        // The && chain stops at the first failing edit, as the other pages do. Each max and delta
        // is checked against the values read just before it.
        return length(PlaneExtentEdits[0], p.Xmin) && length(PlaneExtentEdits[1], p.Xmax, p.Xmin, 1e30)
               && length(PlaneExtentEdits[2], p.DeltaX, 0.0, p.Xmax - p.Xmin) && length(PlaneExtentEdits[3], p.Ymin)
               && length(PlaneExtentEdits[4], p.Ymax, p.Ymin, 1e30)
               && length(PlaneExtentEdits[5], p.DeltaY, 0.0, p.Ymax - p.Ymin) && angle(AlphaEdit, p.Alpha);
    }
    default:
        return true;
    }
}

// Counts above ElementCountWarning are shown in red.
void TCreateElementsForm::ShowCount()
{
    if (element_ < 0)
        return;
    ReadPage();
    const int64_t count = ElementPointCount(element_, *parameters_);
    Label34->setText(QString::number(count));
    Label34->setStyleSheet(count > ElementCountWarning ? QStringLiteral("color: red;") : QString());
}

// Offers the point numbers of the current object in a single-choice list. The chosen point is
// copied into Point1, Point2, Point3 or the centre, according to which, clamped to 0 to 3.
void TCreateElementsForm::PickPoint(int which)
{
    if (!CurrentObject || !CurrentObject->Points)
        return;
    QStringList numbers;
    for (const ObjectPointRecord& point : CurrentObject->Points->Points)
        numbers << QString::number(point.PointNumber);
    TListSelectForm& chooser = ListSelectForm();
    chooser.setWindowTitle(QStringLiteral("Points"));
    chooser.SetMultiSelect(false);
    chooser.SourceItems = &numbers;
    chooser.SelectedIndex = -1;
    const int result = RunModal(chooser);
    // The chooser points at the local list only while it runs.
    chooser.SourceItems = nullptr;
    if (result != QDialog::Accepted || chooser.SelectedItems.isEmpty())
        return;
    ObjectPointRecord point;
    if (FindPointXYZText(*CurrentObject->Points, chooser.SelectedItems.first(), point) < 0)
        return;
    TElementParameters& p = *parameters_;
    ObjectPointRecord* targets[] = {&p.Point1, &p.Point2, &p.Point3, &p.Circle.Centre};
    *targets[std::clamp(which, 0, 3)] = point;
    showPage();
    ShowCount();
}

// Returns false so that it can end an || chain as the failing result.
bool TCreateElementsForm::noteRefused(QLineEdit* edit)
{
    refused_ = edit;
    return false;
}

// Returns false only when the start number is unreadable. A page that fails goes to
// MarkRefusedEdit with the edit that stopped it, and the outcome lands in pageValid.
bool TCreateElementsForm::readInputs(int& start, bool& pageValid)
{
    // Points numbered 0 or below would not come back from the object file as they were.
    if (!ReadNumberFromEdit(Edit1, start))
        return false;
    pageValid = ReadPage() || MarkRefusedEdit(refused_);
    return true;
}

// Generates the element from source into target and returns how many points were stored. Polygons
// are built only when "Create polygon" is ticked. Error statuses show their message and store
// nothing.
int TCreateElementsForm::generate(TBodyRecord* target, TBodyRecord* source, int start, bool ask)
{
    if (!target)
        return 0;
    XYZcoordinates points;
    std::vector<TElementPolygon> polygons;
    const int status =
        GenerateElement(element_, *parameters_, source, start, points, CheckBox3->isChecked() ? &polygons : nullptr);
    if (status == esTooManyPoints) {
        ShowMessageBox(QStringLiteral("Too many points (more than ") + QString::number(ElementPointLimit)
                           + QStringLiteral(")"),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
        return 0;
    }
    if (status == esNumbersPastRange) {
        ShowMessageBox(QStringLiteral("Point numbers from ") + QString::number(start) + QStringLiteral(": ")
                           + QString::number(ElementPointCount(element_, *parameters_))
                           + QStringLiteral(" points would pass ") + QString::number(INT_MAX),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
        return 0;
    }
    if (status != esDone)
        return 0;
    int stored = 0;
    std::unordered_set<int> storedNumbers;
    // Points are overwritten without a question when ask is off or Warning is unticked. "Yes to
    // all" stops the questions for the remaining points.
    bool overwriteAll = !ask || !CheckBox2->isChecked();
    for (const ObjectPointRecord& point : points) {
        if (!overwriteAll && target->Points && ObjectPointExists(*target->Points, point.PointNumber)) {
            const int answer = ShowMessageBox(QStringLiteral("Overwrite point") + QString::number(point.PointNumber)
                                                  + QLatin1Char('?'),
                                              MessageKind::Warning,
                                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::YesToAll}),
                                              ReturnAnswer(QuestionYes::ReplacesOtherData));
            if (answer == mrYesToAll)
                overwriteAll = true;
            else if (answer != mrYes)
                continue;
        }
        // Only points that StoreObjectPoint accepted are counted and may carry polygons.
        if (StoreObjectPoint(target, point, true) >= 0) {
            ++stored;
            storedNumbers.insert(point.PointNumber);
        }
    }
    // A polygon through a point kept at No joined the user's point into the element, unsaved: left out.
    std::erase_if(polygons, [&](const TElementPolygon& polygon) {
        return !std::all_of(polygon.Numbers.begin(), polygon.Numbers.end(),
                            [&](int n) { return storedNumbers.count(n) > 0; });
    });
    if (!polygons.empty())
        AddElementPolygons(*target, polygons, LayoutSettings.Polygon);
    // The target's point bounds are refreshed after the stores.
    if (target->Points)
        UpdateBoundsXYZ(*target->Points);
    return stored;
}

// Returns -1 without an object, an element or a readable start number. Otherwise it returns the
// stored count, which is 0 when the page was invalid. The project is marked modified even when
// nothing was stored.
int TCreateElementsForm::CreateElement()
{
    if (!CurrentObject || element_ < 0)
        return -1;
    int start = 0;
    bool pageValid = false;
    if (!readInputs(start, pageValid))
        return -1;
    const int stored = pageValid ? generate(CurrentObject, CurrentObject, start, true) : 0;
    if (stored > 0)
        UpdateBodyExtents(*CurrentObject);
    if (CurrentProject)
        CurrentProject->Modified = true;
    return stored;
}

// Rebuilds the preview body from empty on each run, seeded with the current object's bounds, and
// then fits the view to the result.
void TCreateElementsForm::Preview()
{
    int start = 0;
    bool pageValid = false;
    if (element_ < 0 || !readInputs(start, pageValid))
        return;
    if (!previewBody_) {
        previewBody_ = std::make_unique<TBodyRecord>();
        previewBody_->Body = QStringLiteral("Preview");
    }
    TBodyRecord& body = *previewBody_;
    body.Points.reset();
    body.Polygons.reset();
    if (CurrentObject) {
        body.MinPoint = CurrentObject->MinPoint;
        body.MaxPoint = CurrentObject->MaxPoint;
    }
    // The current object stays the source: the empty preview body gave Centroid and the best-fit plane nothing.
    if (pageValid)
        generate(&body, CurrentObject, start, false);
    redrawPreview(true);
}

// Binds the viewer to the preview body. With fit set and at least one point, the body's extents
// are updated and the view is centred and zoomed on it; otherwise the view is only redrawn.
void TCreateElementsForm::redrawPreview(bool fit)
{
    viewer_->Body = previewBody_.get();
    viewer_->RenderMode = LayoutSettings.Shading;
    if (fit && previewBody_ && previewBody_->Points && previewBody_->Points->Count > 0) {
        UpdateBodyExtents(*previewBody_);
        viewer_->Resize();
        viewer_->FitExtents(previewBody_.get(), true, false);
        // Centre the element and zoom so that it fills most of the view, whatever its size: the default
        // view (about 100 units round the origin) showed elements in project coordinates out of sight.
        CentreOnExtents(*viewer_->Viewport, 0.7);
    }
    viewer_->Resize();
    viewer_->Redraw();
    Panel5->UpdateView();
}

// The shared static viewport that the preview draws through.
const TViewport* TCreateElementsForm::PreviewViewport() const
{
    return viewer_ ? viewer_->Viewport : nullptr;
}

// Makes the dialog openable by its class name through the dialog registry.
void RegisterCreateElementsForm()
{
    RegisterDialog(QStringLiteral("TCreateElementsForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TCreateElementsForm(host, parent);
    });
}
