/*
 * A rectification dialog. The user picks images and an object body, fits a transformation for a
 * single image from checked pairs of control points, sets an area in plane coordinates, previews
 * the rectified result in a plan view and creates a new project image from it. TRectPlanView only
 * paints the canvas that the form renders, and it sends mouse moves, drags and resizes back to the
 * form. The form owns the area (area_), the plot area framed in the view (plot_), the view mapping
 * and the residuals of the last fit. Edits, buttons and check boxes change the shared settings or
 * the area, then call showArea, areaChanged and SchedulePreview, whose single-shot timer turns a
 * burst of changes into one RedrawView. Image orientations are backed up on the first show and
 * restored in done, so only what Assign keeps outlasts the dialog; TEditRectForm edits the plot
 * area as a reference point with a distance to each side.
 */
#include "RectificationForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "CommandContracts.h"
#include "EditAreaForm.h"
#include "FrameRegistry.h"
#include "GreyedReason.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "OptionsModel.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "Rectification.h"
#include "ScreenFit.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Trans2D.h"
#include "Triangulation.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>

namespace {

// Manual keyword for the Help button, the quick help and every message box here that offers Help.
const QString kRectHelpKeyword = QStringLiteral("Entzerrung_Ebene_Entzerrung");
// The quick-help topic named "Rectification".
constexpr int kRectQuickHelpTopic = 22;
// Side in pixels of the square thumbnail label; showThumbnail scales pictures into it and keeps
// their aspect ratio.
constexpr int kRectThumbnailSize = 120;
// Page of the options dialog that openOptions opens for the combination, resampling and Options
// buttons.
constexpr int kRectOptionsPage = 18;

// Unit index for every length this dialog shows or reads, taken from the layout settings' object
// unit.
int rectUnit()
{
    return LayoutSettings.MetricUnitsObject;
}

// Decimal count for object lengths, clamped at zero, so a negative setting shows whole units
// instead of reaching the formatter.
int rectDecimals()
{
    return std::max(0, static_cast<int>(LayoutSettings.DecimalsObject));
}

// Formats a length in the dialog's unit and decimals; used for the size label, the sigma read-out
// and the region confirmation.
QString rectLength(double value)
{
    return FormatValueUnit(value, LengthFamily, rectUnit(), 0, rectDecimals(), false);
}

// Enough decimals that the resolution reads back as the pixel count it gives.
int rectResolutionDecimals(double value)
{
    // The value is converted into the display unit before its significant decimals are counted; a
    // zero or negative factor leaves it unconverted. Three decimals are added and the total is
    // capped at 10.
    const double factor = GetUnitFactor(LengthFamily, rectUnit(), 0.0);
    return std::min(10, SignificantDecimals(rectDecimals(), factor > 0.0 ? value / factor : value) + 3);
}

// Unpacks a TColor with red in the lowest byte, green in the next and blue in the third; for
// example 0x00FF00 gives green 255 with red and blue 0.
QColor rectColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Names indexed by FunctionSettings.ColorCombinations; an index past the end gives an empty label,
// because QStringList::value returns a default string.
const QStringList& rectCombinationNames()
{
    static const QStringList names{QStringLiteral("First image"), QStringLiteral("Mean"),
                                   QStringLiteral("Maximum"),     QStringLiteral("Minimum"),
                                   QStringLiteral("Best angle"),  QStringLiteral("Median")};
    return names;
}

// Names indexed by FunctionSettings.ResamplingType, with the same empty label for an index out of
// range.
const QStringList& rectResamplingNames()
{
    static const QStringList names{QStringLiteral("Nearest neighbour"), QStringLiteral("Bilinear"),
                                   QStringLiteral("Bicubic")};
    return names;
}

// Point numbers of the checked rows, read back from each row's text. A text that is not a number
// becomes 0, and repeated numbers count once in the set.
std::set<int> rectCheckedNumbers(const QListWidget* list)
{
    std::set<int> numbers;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            numbers.insert(list->item(i)->text().toInt());
    return numbers;
}

// Projects an object point into the U/V coordinates of the given reference plane through
// ObjectPointToPlanePoint and keeps only the X and Y of the result.
QPointF rectPlanePoint(const ObjectPointRecord& p, int plane)
{
    ImagePointRecord q;
    ObjectPointToPlanePoint(p, plane, q);
    return {q.X, q.Y};
}

}  // namespace

// ---- Plan view --------------------------------------------------------------------------------

TRectPlanView::TRectPlanView(TRectificationForm& form, QWidget* parent) : QWidget(parent), form_(form)
{
    // With tracking on, mouseMoveEvent fires with no button pressed, so the coordinate read-out
    // follows the pointer.
    setMouseTracking(true);
    setMinimumSize(420, 280);
}

// Paints the canvas that the form rendered at the origin and, during a drag, a dashed rubber band
// between the press point and the current point.
void TRectPlanView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The canvas is null until the form renders for the first time; until then the view stays
    // white.
    if (!Canvas.isNull())
        painter.drawImage(0, 0, Canvas);
    if (Dragging) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(QRectF(DragFrom, DragTo).normalized());
    }
}

// Only the left button starts a rubber-band drag; other buttons leave the drag state as it was.
void TRectPlanView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Dragging = true;
    DragFrom = DragTo = event->position();
}

// Every move goes to the form for the status read-out; the view repaints only while a drag is
// under way.
void TRectPlanView::mouseMoveEvent(QMouseEvent* event)
{
    form_.ViewMouseMoved(event->position());
    if (Dragging) {
        DragTo = event->position();
        update();
    }
}

// A release that did not begin a drag is ignored. Otherwise both corners go to the form in view
// pixels, and the form turns them into area coordinates and asks for confirmation.
void TRectPlanView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!Dragging || event->button() != Qt::LeftButton)
        return;
    Dragging = false;
    DragTo = event->position();
    update();
    form_.ViewDragged(DragFrom, DragTo);
}

// A new size needs a canvas of that size, so the form is asked for a delayed preview; with Auto
// preview off, nothing is redrawn.
void TRectPlanView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    form_.SchedulePreview();
}

// The right button offers only one action, copying the rendered canvas to the clipboard.
void TRectPlanView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Copy"), this, [this] { form_.CopyView(); });
    menu.exec(event->globalPos());
}

// ---- Form -------------------------------------------------------------------------------------

TRectificationForm::TRectificationForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Rectification"));
    buildControls();
    // The timer is single-shot, and each SchedulePreview restarts it, so it fires 150 ms after the
    // last change of a burst.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(150);
    // Many changes in a row give one preview.
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        TRectificationArea area;
        double spacing = 0.0;
        // The check is quiet: input that is invalid while the user types shows no message, and the
        // view is still redrawn with the area as it was before.
        if (checkInput(area, spacing, true)) {
            area_ = area;
            gridSpacing_ = spacing;
            takeAreaAsPlot();
        }
        RedrawView();
    });
}

TRectificationForm::~TRectificationForm() = default;

// Builds the widget tree: a scrolling left column with the image, method, control point,
// transformation and object groups; a right column with the dimension grid, the tool rows, the
// plan view and the buttons; then the status panels. Signals are connected last, after every
// widget the lambdas use exists.
void TRectificationForm::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* root = new QHBoxLayout;
    outer->addLayout(root, 1);
    // The left column scrolls where a small screen cannot hold it.
    auto* leftScroll = leftScroll_ = new QScrollArea(this);
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    // The panel fills the width of the scroll area because setWidgetResizable is set, and it
    // scrolls vertically when it is taller than the column.
    auto* leftPanel = new QWidget(leftScroll);
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    leftScroll->setWidget(leftPanel);
    root->addWidget(leftScroll, 0);

    auto* images = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(images);
    // Rows follow ProjectImages index by index; checkedImages, SelectImage and imageItemChanged
    // all take row i to be project image i.
    ImageList = new QListWidget(images);
    // The menu requested here is offered in mosaic mode only; see the handler below.
    ImageList->setContextMenuPolicy(Qt::CustomContextMenu);
    imagesLayout->addWidget(ImageList);
    Thumbnail = new QLabel(images);
    Thumbnail->setFixedSize(kRectThumbnailSize, kRectThumbnailSize);
    Thumbnail->setAlignment(Qt::AlignCenter);
    imagesLayout->addWidget(Thumbnail);
    left->addWidget(images);

    // Index 0 is single image and 1 is image mosaic; the activated handler stores the index as
    // RectificationMode.
    ModeCombo = new QComboBox(this);
    ModeCombo->addItems({QStringLiteral("Single image"), QStringLiteral("Image mosaic")});
    MethodCombo = new QComboBox(this);
    // The index is stored as OrthophotoMethod, and the function list below is chosen from it in
    // refreshMethod.
    MethodCombo->addItems(RectificationMethodTexts());
    FunctionCombo = new QComboBox(this);
    auto* methodLayout = new QGridLayout;
    methodLayout->addWidget(new QLabel(QStringLiteral("Mode"), this), 0, 0);
    methodLayout->addWidget(ModeCombo, 0, 1);
    methodLayout->addWidget(new QLabel(QStringLiteral("Method"), this), 1, 0);
    methodLayout->addWidget(MethodCombo, 1, 1);
    methodLayout->addWidget(new QLabel(QStringLiteral("Function"), this), 2, 0);
    methodLayout->addWidget(FunctionCombo, 2, 1);
    methodLayout->addWidget(new QLabel(QStringLiteral("Color combination"), this), 3, 0);
    // Flat buttons that read like labels; a click on either opens the options page.
    CombinationLabel = new QPushButton(this);
    CombinationLabel->setFlat(true);
    methodLayout->addWidget(CombinationLabel, 3, 1);
    methodLayout->addWidget(new QLabel(QStringLiteral("Resampling"), this), 4, 0);
    ResamplingLabel = new QPushButton(this);
    ResamplingLabel->setFlat(true);
    methodLayout->addWidget(ResamplingLabel, 4, 1);
    OptionsButton = new QPushButton(QStringLiteral("Options"), this);
    methodLayout->addWidget(OptionsButton, 5, 1);
    left->addLayout(methodLayout);

    // refreshMethod shows this group only for a single image with a method code below 5.
    ControlGroup = new QGroupBox(QStringLiteral("Control points"), this);
    auto* control = new QGridLayout(ControlGroup);
    ImageLabel = new QLabel(QStringLiteral("Image:"), ControlGroup);
    ObjectButton = new QPushButton(QStringLiteral("Object:"), ControlGroup);
    ObjectButton->setFlat(true);
    ObjectPropertiesButton = new QPushButton(QStringLiteral("Properties"), ControlGroup);
    // Checkable lists of the current image's points and the body's points; Calculate pairs the
    // checked numbers of the two lists.
    clbImagePoints = new QListWidget(ControlGroup);
    clbObjectPoints = new QListWidget(ControlGroup);
    TransferRight = new QPushButton(QStringLiteral(">"), ControlGroup);
    TransferRight->setToolTip(QStringLiteral("Transfer of selected points from left to right list"));
    TransferLeft = new QPushButton(QStringLiteral("<"), ControlGroup);
    TransferLeft->setToolTip(QStringLiteral("Transfer of selected points from right to left list"));
    // Checks every image point and then matches the checks from the image list to the object list
    // and back again.
    TransferAll = new QPushButton(QStringLiteral("<>"), ControlGroup);
    TransferAll->setToolTip(QStringLiteral("Selection and transfer of all points"));
    AutoTransfer = new QCheckBox(QStringLiteral("Auto"), ControlGroup);
    AutoTransfer->setToolTip(QStringLiteral("Automatic point transfer on/off"));
    // Bounds the area on the checked object points only, where the Points tool button takes all of
    // the body's points.
    auto* controlPointsButton = new QPushButton(QStringLiteral("Update dimensions from object points"), ControlGroup);
    control->addWidget(ImageLabel, 0, 0);
    auto* objectRow = new QHBoxLayout;
    objectRow->addWidget(ObjectButton, 1);
    objectRow->addWidget(ObjectPropertiesButton);
    control->addLayout(objectRow, 0, 2);
    control->addWidget(clbImagePoints, 1, 0, 5, 1);
    control->addWidget(TransferRight, 1, 1);
    control->addWidget(TransferLeft, 2, 1);
    control->addWidget(TransferAll, 3, 1);
    control->addWidget(AutoTransfer, 4, 1);
    control->addWidget(clbObjectPoints, 1, 2, 5, 1);
    control->addWidget(controlPointsButton, 6, 0, 1, 3);
    left->addWidget(ControlGroup);

    TransformationGroup = new QGroupBox(QStringLiteral("Transformation"), this);
    auto* trans = new QGridLayout(TransformationGroup);
    CalculateButton = new QPushButton(QStringLiteral("Calculate"), TransformationGroup);
    CalculateButton->setToolTip(QStringLiteral("Calculate transformation"));
    AssignButton = new QPushButton(QStringLiteral("Assign"), TransformationGroup);
    AssignButton->setToolTip(QStringLiteral("Assign displayed parameters to current image"));
    AutoCalculate = new QCheckBox(QStringLiteral("Auto"), TransformationGroup);
    AutoCalculate->setToolTip(QStringLiteral("Automatic calculation on/off"));
    LogButton = new QPushButton(QStringLiteral("Log"), TransformationGroup);
    LogButton->setToolTip(QStringLiteral("Create result log file"));
    SigmaLabel = new QLabel(QStringLiteral("s="), TransformationGroup);
    // Two columns: the parameter name, which is read-only, and its coefficient, which stays
    // editable and which Assign reads back.
    Coefficients = new QTableWidget(0, 2, TransformationGroup);
    Coefficients->setHorizontalHeaderLabels({QStringLiteral("Par."), QStringLiteral("Coefficient")});
    Coefficients->horizontalHeader()->setStretchLastSection(true);
    Coefficients->verticalHeader()->hide();
    trans->addWidget(CalculateButton, 0, 0);
    trans->addWidget(AssignButton, 0, 1);
    trans->addWidget(AutoCalculate, 0, 2);
    trans->addWidget(LogButton, 0, 3);
    trans->addWidget(SigmaLabel, 1, 0, 1, 4);
    trans->addWidget(Coefficients, 2, 0, 1, 4);
    left->addWidget(TransformationGroup);

    ObjectGroup = new QGroupBox(QStringLiteral("Object"), this);
    auto* objectLayout = new QVBoxLayout(ObjectGroup);
    ObjectCounts = new QLabel(ObjectGroup);
    objectLayout->addWidget(ObjectCounts);
    left->addWidget(ObjectGroup);

    // Right side: dimensions, view tool bar, plan view, status.
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    auto* dims = new QGroupBox(QStringLiteral("Dimensions"), this);
    auto* grid = new QGridLayout(dims);
    // Each click moves to the next coordinate plane through NextPlane.
    PlaneLabel = new QPushButton(dims);
    PlaneLabel->setFlat(true);
    PlaneLabel->setToolTip(QStringLiteral("Click for next option"));
    // As wide as the longest plane name from the start: sized to its empty text, the first showing
    // cut "XY Plane" to ":Y Plan".
    int widestPlane = 0;
    // All four plane labels are measured; the last text set here is replaced by the first
    // showArea.
    for (int plane = 0; plane < 4; ++plane) {
        PlaneLabel->setText(RectificationPlaneLabels(plane).Plane);
        widestPlane = std::max(widestPlane, PlaneLabel->sizeHint().width());
    }
    PlaneLabel->setMinimumWidth(widestPlane);
    AxisULabel = new QLabel(dims);
    AxisVLabel = new QLabel(dims);
    auto edit = [dims] { return new QLineEdit(dims); };
    MinU = edit();
    MaxU = edit();
    MinV = edit();
    MaxV = edit();
    ResU = edit();
    ResV = edit();
    SizeU = edit();
    SizeV = edit();
    PlaneHeight = edit();
    GridSpacing = edit();
    // Rotation angle edit, hidden until the 0° button toggles it; checkInput reads its text even
    // while it is hidden.
    AngleEdit = edit();
    AngleEdit->setText(QStringLiteral("0"));
    AngleEdit->hide();
    // Checked at start; readAreaEdit passes its state to the setters for resolution and image
    // size.
    ResolutionLock = new QCheckBox(QStringLiteral("Lock"), dims);
    ResolutionLock->setChecked(true);
    HeightLabel = new QLabel(dims);
    SizeLabel = new QLabel(dims);
    grid->addWidget(PlaneLabel, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Min."), dims), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max."), dims), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Resolution"), dims), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Image size"), dims), 0, 4);
    grid->addWidget(AxisULabel, 1, 0);
    grid->addWidget(MinU, 1, 1);
    grid->addWidget(MaxU, 1, 2);
    grid->addWidget(ResU, 1, 3);
    grid->addWidget(SizeU, 1, 4);
    grid->addWidget(AxisVLabel, 2, 0);
    grid->addWidget(MinV, 2, 1);
    grid->addWidget(MaxV, 2, 2);
    grid->addWidget(ResV, 2, 3);
    grid->addWidget(SizeV, 2, 4);
    grid->addWidget(ResolutionLock, 1, 5);
    grid->addWidget(HeightLabel, 3, 0);
    grid->addWidget(PlaneHeight, 3, 1);
    grid->addWidget(SizeLabel, 3, 2, 1, 2);
    right->addWidget(dims);

    auto* tools = new QVBoxLayout;
    // Makes a push button on the form, with a tool tip only when a hint is given.
    auto button = [this](const QString& text, const QString& hint = QString()) {
        auto* b = new QPushButton(text, this);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        return b;
    };
    auto* enlargeDims = button(QStringLiteral("+"), QStringLiteral("Enlarge dimensionens"));
    auto* reduceDims = button(QStringLiteral("-"), QStringLiteral("Reduce dimensions"));
    auto* enlargeArea = button(QStringLiteral("Enlarge area"));
    auto* reduceArea = button(QStringLiteral("Reduce area"));
    // While it is checked, areaChanged copies every change of the area into the plot area.
    DimensionsIsPlot = new QCheckBox(QStringLiteral("="), this);
    DimensionsIsPlot->setToolTip(QStringLiteral("Dimensions = plot area"));
    auto* toPlot = button(QStringLiteral(">>"), QStringLiteral("Transfer object dimensions to plot area"));
    auto* toArea = button(QStringLiteral("<<"), QStringLiteral("Transfer plot dimensions to object area"));
    AroundCentreButton = button(QStringLiteral("Centre"), QStringLiteral("Define area around center point"));
    RegionButton = button(QStringLiteral("Region"));
    auto* fromPoints = button(QStringLiteral("Points"), QStringLiteral("Update dimensions from object points"));
    auto* fromImages = button(QStringLiteral("Stations"), QStringLiteral("Update dimensions from image positions"));
    // Fits the area to the footprints of the checked images, with no confirmation, and previews at
    // once.
    auto* autoScale = button(QStringLiteral("Auto scaling"));
    MirrorY = new QCheckBox(QStringLiteral("Mirror Y"), this);
    MirrorY->setToolTip(QStringLiteral("Mirror on Y axis"));
    MirrorX = new QCheckBox(QStringLiteral("Mirror X"), this);
    MirrorX->setToolTip(QStringLiteral("Mirror on X axis"));
    // Unchecked at start, so no timer preview runs until the user checks it; the Preview button
    // and the display check boxes still draw.
    AutoPreview = new QCheckBox(QStringLiteral("Auto"), this);
    AutoPreview->setToolTip(QStringLiteral("Automatic preview on/off"));
    auto* clear = button(QStringLiteral("Clear preview"));
    auto* angle = button(QStringLiteral("0°"));
    PreviewButton = button(QStringLiteral("Preview"));
    ShowGrid = new QCheckBox(QStringLiteral("Grid"), this);
    ShowImages = new QCheckBox(QStringLiteral("Images"), this);
    ShowImages->setChecked(true);
    ShowFootprints = new QCheckBox(QStringLiteral("Footprints"), this);
    ShowPath = new QCheckBox(QStringLiteral("Imaging path"), this);
    ShowObjectPoints = new QCheckBox(QStringLiteral("Object points"), this);
    ShowObjectPoints->setChecked(true);
    // Four rows of their own, so that the tools fit a 1366 pixel wide screen beside the left column.
    const std::initializer_list<std::initializer_list<QWidget*>> toolRows = {
        {enlargeDims, reduceDims, enlargeArea, reduceArea, DimensionsIsPlot, toPlot, toArea},
        {AroundCentreButton, RegionButton, fromPoints, fromImages, autoScale},
        {MirrorY, MirrorX, AutoPreview, clear, angle, AngleEdit, PreviewButton},
        {ShowGrid, GridSpacing, ShowImages, ShowFootprints, ShowPath, ShowObjectPoints},
    };
    for (const auto& widgets : toolRows) {
        auto* row = new QHBoxLayout;
        for (QWidget* w : widgets)
            row->addWidget(w);
        row->addStretch();
        tools->addLayout(row);
    }
    right->addLayout(tools);

    // The view keeps a reference to the form and calls back into it; as a child widget it is
    // deleted together with the form.
    PlanView = new TRectPlanView(*this, this);
    right->addWidget(PlanView, 1);

    // The panels in a row of their own across the dialog's foot, one line each: wrapped beside the
    // buttons, one mouse read-out grew them over the plan view.
    auto* status = new QHBoxLayout;
    // Three panels: the method name, the wide panel for the image and the button tips, and the
    // mouse read-out. Only the second one gets stretch.
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(this);
        panel->setFrameShape(QFrame::StyledPanel);
        status->addWidget(panel, &panel == &StatusPanels[1] ? 1 : 0);
    }
    // The panels never widen the dialog: the method's panel is as wide as the longest method name,
    // the read-out's as wide as a read-out of large coordinates, the image's takes the rest.
    const auto frameOf = [](const QLabel* panel) { return 2 * panel->frameWidth() + 2 * panel->margin() + 4; };
    int widestCode = 0;
    for (const QString& name : RectificationCodeNames())
        widestCode = std::max(widestCode, StatusPanels[0]->fontMetrics().horizontalAdvance(name));
    StatusPanels[0]->setMinimumWidth(widestCode + frameOf(StatusPanels[0]));
    // An ignored horizontal policy lets a long text be cut off instead of widening the dialog.
    StatusPanels[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusPanels[1]->setMinimumWidth(widestCode + frameOf(StatusPanels[1]));
    // Fixed at the width of a sample read-out with wide coordinates and the widest colour values,
    // so moving the mouse never resizes it.
    StatusPanels[2]->setFixedWidth(
        StatusPanels[2]->fontMetrics().horizontalAdvance(
            QStringLiteral("-9999/-9999  X=-99999999.99  Y=-99999999.99  R=255 G=255 B=255"))
        + frameOf(StatusPanels[2]));
    outer->addLayout(status);
    // Pointing at a greyed button shows what it lacks in the widest panel, for as long as it points.
    ShowStatusTipsIn(*this, *StatusPanels[1]);
    // Create, Help and Close sit at the foot of the right column, under the plan view.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    CreateButton = button(QStringLiteral("Create"));
    auto* help = button(QStringLiteral("Help"));
    auto* close = button(QStringLiteral("Close"));
    bottom->addWidget(CreateButton);
    bottom->addWidget(help);
    bottom->addWidget(close);
    right->addLayout(bottom);

    // Connections.
    connect(ImageList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            SelectImage(row);
    });
    connect(ImageList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { imageItemChanged(item); });
    connect(ImageList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { showImageProperties(); });
    // In single-image mode the right button does nothing on this list.
    connect(ImageList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (FunctionSettings.RectificationOptions.RectificationMode != 1)
            return;
        QMenu menu(this);
        // The second argument to SetAllChecked follows the menu texts: 1 checks all rows, 0
        // unchecks them and 2 toggles them.
        menu.addAction(QStringLiteral("Select &all"), this, [this] { SetAllChecked(ImageList, 1); });
        menu.addAction(QStringLiteral("Select &none"), this, [this] { SetAllChecked(ImageList, 0); });
        menu.addAction(QStringLiteral("&Toggle selection"), this, [this] { SetAllChecked(ImageList, 2); });
        menu.addAction(QStringLiteral("Select num&bers"), this, [this] { SelectCheckListNumbers(ImageList); });
        menu.addAction(QStringLiteral("Properties"), this, [this] { showImageProperties(); });
        menu.exec(ImageList->mapToGlobal(pos));
    });
    // The same pop-up on the two point lists, always offered; Properties shows the image's or the body's.
    for (QListWidget* list : {clbImagePoints, clbObjectPoints}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            // Runs one change of the checks with filling_ set, so the per-item itemChanged handler
            // stays silent, then reacts once through pointChecksChanged.
            const auto checks = [this, list](const std::function<void()>& change) {
                filling_ = true;
                change();
                filling_ = false;
                pointChecksChanged(list == clbImagePoints);
            };
            QMenu menu(this);
            menu.addAction(QStringLiteral("Select &all"), this, [list, checks] { checks([list] { SetAllChecked(list, 1); }); });
            menu.addAction(QStringLiteral("Select &none"), this, [list, checks] { checks([list] { SetAllChecked(list, 0); }); });
            menu.addAction(QStringLiteral("&Toggle selection"), this,
                           [list, checks] { checks([list] { SetAllChecked(list, 2); }); });
            // The numbers dialog runs with filling_ set; only an OK answer triggers the single
            // follow-up, through an empty change.
            menu.addAction(QStringLiteral("Select num&bers"), this, [this, list, checks] {
                filling_ = true;
                const int answer = SelectCheckListNumbers(list);
                filling_ = false;
                if (answer == mrOK)
                    checks([] {});
            });
            menu.addAction(QStringLiteral("Properties"), this, [this, list] {
                if (list == clbImagePoints)
                    showImageProperties();
                else
                    showObjectProperties();
            });
            menu.exec(list->mapToGlobal(pos));
        });
    }
    // activated fires on user choices only, not on the setCurrentIndex in showEvent, so the mode
    // setting is written only when the user changes it.
    connect(ModeCombo, &QComboBox::activated, this, [this](int index) {
        FunctionSettings.RectificationOptions.RectificationMode = static_cast<std::uint8_t>(index);
        if (index == 0) {
            // One checked image in single-image mode: the current one.
            filling_ = true;
            for (int i = 0; i < ImageList->count(); ++i)
                if (i != ImageList->currentRow())
                    ImageList->item(i)->setCheckState(Qt::Unchecked);
            filling_ = false;
        }
        refreshMethod();
        SchedulePreview();
    });
    connect(MethodCombo, &QComboBox::activated, this, [this](int index) {
        FunctionSettings.RectificationOptions.OrthophotoMethod = static_cast<std::uint8_t>(index);
        refreshMethod();
        SchedulePreview();
    });
    // The function index goes to the plane method setting when OrthophotoMethod is 0 and to the
    // differential method setting otherwise.
    connect(FunctionCombo, &QComboBox::activated, this, [this](int index) {
        RectificationOptions& o = FunctionSettings.RectificationOptions;
        if (o.OrthophotoMethod == 0)
            o.PlaneRectMethod = static_cast<std::uint8_t>(index);
        else
            o.DiffRectMethod = static_cast<std::uint8_t>(index);
        refreshMethod();
        SchedulePreview();
    });
    for (QPushButton* b : {CombinationLabel, ResamplingLabel, OptionsButton})
        connect(b, &QPushButton::clicked, this, [this] { openOptions(); });
    connect(ObjectButton, &QPushButton::clicked, this, [this] { chooseObject(); });
    connect(ObjectPropertiesButton, &QPushButton::clicked, this, [this] { showObjectProperties(); });
    connect(clbImagePoints, &QListWidget::itemChanged, this, [this] { pointChecksChanged(true); });
    connect(clbObjectPoints, &QListWidget::itemChanged, this, [this] { pointChecksChanged(false); });
    connect(TransferRight, &QPushButton::clicked, this, [this] { transfer(0); });
    connect(TransferLeft, &QPushButton::clicked, this, [this] { transfer(1); });
    connect(TransferAll, &QPushButton::clicked, this, [this] { transfer(2); });
    connect(controlPointsButton, &QPushButton::clicked, this, [this] { UpdateFromControlPoints(); });
    connect(CalculateButton, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(AssignButton, &QPushButton::clicked, this, [this] { Assign(); });
    // Shows the rectification protocol that Calculate writes, in a memo window.
    connect(LogButton, &QPushButton::clicked, this, [] {
        TMemoForm memo;
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("rectification.txt")));
    });
    connect(PlaneLabel, &QPushButton::clicked, this, [this] { NextPlane(); });
    // Index i tells readAreaEdit which value the edit holds: 0 to 3 are the bounds, 4 and 5 the
    // resolutions, 6 and 7 the image sizes, 8 the plane height.
    const std::array<QLineEdit*, 9> areaEdits{MinU, MaxU, MinV, MaxV, ResU, ResV, SizeU, SizeV, PlaneHeight};
    for (int i = 0; i < 9; ++i)
        connect(areaEdits[i], &QLineEdit::editingFinished, this, [this, e = areaEdits[i], i] {
            // A refused value leaves area_ unchanged, colours the text red and redraws nothing.
            if (readAreaEdit(e, i)) {
                showArea();
                areaChanged();
                SchedulePreview();
            }
        });
    connect(GridSpacing, &QLineEdit::editingFinished, this, [this] { SchedulePreview(); });
    // ZoomRectificationArea with 10 enlarges the area itself and with -10 reduces it; the edits,
    // the plot area link and the preview follow.
    connect(enlargeDims, &QPushButton::clicked, this, [this] {
        ZoomRectificationArea(area_, 10);
        showArea();
        areaChanged();
        SchedulePreview();
    });
    connect(reduceDims, &QPushButton::clicked, this, [this] {
        ZoomRectificationArea(area_, -10);
        showArea();
        areaChanged();
        SchedulePreview();
    });
    // These zoom a copy of the plot area and preview it; area_ is not touched.
    connect(enlargeArea, &QPushButton::clicked, this, [this] {
        TRectificationArea plot = plot_;
        ZoomRectificationArea(plot, 10);
        applyPlotArea(plot, true);
    });
    connect(reduceArea, &QPushButton::clicked, this, [this] {
        TRectificationArea plot = plot_;
        ZoomRectificationArea(plot, -10);
        applyPlotArea(plot, true);
    });
    // Turning it on copies the area into the plot area and previews at once; turning it off leaves
    // the plot area as it is.
    connect(DimensionsIsPlot, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            applyPlotArea(area_, true);
    });
    // Checks only the area fields and shows a message when they are invalid, then makes the
    // checked area the plot area.
    connect(toPlot, &QPushButton::clicked, this, [this] {
        TRectificationArea area;
        double spacing = 0.0;
        if (checkInput(area, spacing, false, true)) {
            area_ = area;
            applyPlotArea(area_, true);
        }
    });
    // Copies the plot bounds into the area and recomputes its pixel sizes from the current U
    // resolution, unlocked, before a preview with messages.
    connect(toArea, &QPushButton::clicked, this, [this] {
        area_.MinU = plot_.MinU;
        area_.MaxU = plot_.MaxU;
        area_.MinV = plot_.MinV;
        area_.MaxV = plot_.MaxV;
        SetAreaResolution(area_, 0, area_.ResU, false);
        showArea();
        Preview();
    });
    connect(AroundCentreButton, &QPushButton::clicked, this, [this] { DefineAroundCentre(); });
    connect(RegionButton, &QPushButton::clicked, this, [this] { DefineRegion(); });
    connect(fromPoints, &QPushButton::clicked, this, [this] { UpdateFromObjectPoints(); });
    connect(fromImages, &QPushButton::clicked, this, [this] { UpdateFromImagePositions(); });
    connect(autoScale, &QPushButton::clicked, this, [this] { AutoScaling(); });
    // The mirror flags live in the function settings; RedrawView passes them to the view mapping.
    connect(MirrorY, &QCheckBox::toggled, this, [this](bool on) {
        FunctionSettings.MirrorColumns = on ? 1 : 0;
        SchedulePreview();
    });
    connect(MirrorX, &QCheckBox::toggled, this, [this](bool on) {
        FunctionSettings.MirrorRows = on ? 1 : 0;
        SchedulePreview();
    });
    // Clears only the canvas; the next redraw paints everything again.
    connect(clear, &QPushButton::clicked, this, [this] {
        PlanView->Canvas.fill(Qt::white);
        PlanView->update();
    });
    connect(angle, &QPushButton::clicked, this, [this] { AngleEdit->setVisible(!AngleEdit->isVisible()); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { Preview(); });
    // Each display check box redraws at once through Preview, which checks the input and reports
    // what is wrong.
    for (QCheckBox* box : {ShowGrid, ShowImages, ShowFootprints, ShowPath, ShowObjectPoints})
        connect(box, &QCheckBox::toggled, this, [this] { Preview(); });
    connect(CreateButton, &QPushButton::clicked, this, [this] { Create(); });
    connect(help, &QPushButton::clicked, this, [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kRectHelpKeyword); });
    // Close ends the dialog through done, which restores the orientations and stores the area in
    // the body.
    connect(close, &QPushButton::clicked, this, [this] { done(mrOK); });
}

// Initialisation runs on the first real show only; minimising, restoring and later shows skip it.
void TRectificationForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_ || IsMinimizeOrRestore(event))
        return;
    shown_ = true;
    std::vector<TImageRecord*> all;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        all.push_back(ProjectImages.Object(i));
    // Every project image's orientation is backed up before a preview can change its coordinate
    // system.
    backup_.Take(all);
    MirrorY->setChecked(FunctionSettings.MirrorColumns != 0);
    MirrorX->setChecked(FunctionSettings.MirrorRows != 0);
    const RectificationOptions& o = FunctionSettings.RectificationOptions;
    // Stored settings beyond the combo ranges show as the last entry; the stored values themselves
    // are not changed here.
    ModeCombo->setCurrentIndex(std::min<int>(o.RectificationMode, 1));
    MethodCombo->setCurrentIndex(std::min<int>(o.OrthophotoMethod, 2));
    // The body starts as the program's current object, and its stored bounds become the area.
    body_ = CurrentObject;
    loadAreaFromBody();
    // The first grid spacing is a tenth of the area's U extent; for example 25 for an area 250
    // units wide.
    gridSpacing_ = area_.ExtentU() / 10.0;
    ShowValueInEdit(GridSpacing, gridSpacing_, 0, 0, LengthFamily, rectUnit(), 0, rectDecimals(), false);
    // Only a plot area that is still unset takes the area.
    if (!plotValid_)
        applyPlotArea(area_, false);
    host_.UpdateQuickHelp(kRectQuickHelpTopic, kRectHelpKeyword);
    fillImageList();
    refreshMethod();
    refreshPointLists();
    showArea();
    // The current image is selected and, in single-image mode, checked.
    if (CurrentImage) {
        const int row = ProjectImages.IndexOfObject(CurrentImage);
        if (row >= 0) {
            ImageList->setCurrentRow(row);
            if (o.RectificationMode == 0)
                ImageList->item(row)->setCheckState(Qt::Checked);
        }
    }
    // Fitted only after the method groups are shown or hidden, since refreshMethod refits only
    // once the dialog is visible.
    fitToScreen();
    SchedulePreview();
}

void TRectificationForm::fitToScreen()
{
    // The left column as wide as its contents ask (they change with the method), up to two fifths
    // of the screen (it scrolls beyond), and the dialog no larger than the screen.
    const QScreen* screen = this->screen();
    // With no screen known, a desktop of 1366 by 768 is assumed.
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1366, 768);
    // Invalidating the column's layout drops cached size hints, so a group just shown or hidden is
    // counted.
    if (QLayout* column = leftScroll_->widget()->layout())
        column->invalidate();
    // Column width is the panel's hint, capped at two fifths of the screen, plus a scroll bar; for
    // example a 600 pixel hint on a 1366 wide screen gives 546 plus the bar.
    leftScroll_->setFixedWidth(std::min(leftScroll_->widget()->sizeHint().width(), available.width() * 2 / 5) +
                               leftScroll_->verticalScrollBar()->sizeHint().width());
    // The wider column would grow the dialog only at its next layout pass, after it was placed on
    // the screen; grown now, it is placed with its real size.
    if (layout())
        layout()->activate();
    // The dialog is shrunk to the available area, then moved fully onto the screen.
    resize(size().boundedTo(available));
    KeepOnScreen(*this);
}

// Every ending of the dialog passes here: the timer stops so no preview runs afterwards, the
// orientations are restored, the area is stored and the mesh index grid is freed.
void TRectificationForm::done(int result)
{
    previewTimer_->stop();
    std::vector<TImageRecord*> all;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        all.push_back(ProjectImages.Object(i));
    // Orientations survive only through Assign.
    backup_.Restore(all);
    // The area, not the plot area, goes back into the body's point list settings.
    storeAreaInBody(area_);
    showThumbnail(nullptr);
    // The triangle index grid that buildMeshIndex made for method 7 is freed, and its flag is
    // cleared so it is not freed a second time.
    if (body_ && body_->Triangles.GridAllocated) {
        FreeQuadGrid(body_->Triangles.TriangleGrid, body_->Triangles.GridRows, body_->Triangles.GridColumns);
        body_->Triangles.GridAllocated = false;
    }
    QDialog::done(result);
}

// Error box with OK and Help; Help opens the manual at the rectification keyword.
void TRectificationForm::message(const QString& text) const
{
    ShowMessageBoxHelp(text, MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), kRectHelpKeyword);
}

// Combines the three stored method indices into one code; the dialog tests this code (below 5, 6,
// 7) to choose groups, surfaces and coordinate systems.
int TRectificationForm::MethodCode() const
{
    const RectificationOptions& o = FunctionSettings.RectificationOptions;
    return RectificationMethodCode(o.OrthophotoMethod, o.PlaneRectMethod, o.DiffRectMethod);
}

// Rebuilds the list from ProjectImages; check states and the current row carry over by row
// position, not by image.
void TRectificationForm::fillImageList()
{
    // filling_ keeps the currentRowChanged and itemChanged handlers silent while rows are created.
    filling_ = true;
    std::vector<Qt::CheckState> states;
    for (int i = 0; i < ImageList->count(); ++i)
        states.push_back(ImageList->item(i)->checkState());
    const int row = ImageList->currentRow();
    ImageList->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        auto* item = new QListWidgetItem(QString::number(image->ImageNumber), ImageList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i < static_cast<int>(states.size()) ? states[i] : Qt::Unchecked);
        // Loaded pictures are marked.
        QPixmap mark(10, 10);
        // Dark green marks an image with a picture loaded, light grey one without.
        mark.fill(image->Picture ? Qt::darkGreen : Qt::lightGray);
        item->setIcon(QIcon(mark));
    }
    // The old current row comes back only if it still exists.
    if (row >= 0 && row < ImageList->count())
        ImageList->setCurrentRow(row);
    filling_ = false;
}

// Images of the checked rows; with loadedOnly, only those with a non-empty picture. The loop stops
// at the shorter of the list and the project.
std::vector<TImageRecord*> TRectificationForm::checkedImages(bool loadedOnly) const
{
    std::vector<TImageRecord*> images;
    for (int i = 0; i < ImageList->count() && i < ProjectImages.Count(); ++i)
        if (ImageList->item(i)->checkState() == Qt::Checked) {
            TImageRecord* image = ProjectImages.Object(i);
            if (!loadedOnly || (image->Picture && !image->Picture->IsEmpty()))
                images.push_back(image);
        }
    return images;
}

// Makes the row's image current for the dialog and for the program, shows its thumbnail, and
// refreshes the status, the point lists and the method groups.
void TRectificationForm::SelectImage(int row)
{
    if (row < 0 || row >= ProjectImages.Count())
        return;
    current_ = ProjectImages.Object(row);
    CurrentImage = current_;
    ImageLabel->setText(QStringLiteral("Image: ") + QString::number(current_->ImageNumber));
    // The stored thumbnail is preferred; without one, the full picture is scaled into the label.
    showThumbnail(current_->Thumbnail ? current_->Thumbnail.get() : current_->Picture.get());
    // A single image is the selected one: Calculate and Assign work on it, so Preview and Create
    // rectify it too, never an image left checked from before (the one current when the dialog opened).
    if (FunctionSettings.RectificationOptions.RectificationMode == 0 && row < ImageList->count()
        && ImageList->item(row)->checkState() != Qt::Checked && !filling_)
        ImageList->item(row)->setCheckState(Qt::Checked);
    refreshStatus();
    refreshPointLists();
    refreshMethod();
    SchedulePreview();
}

// Reacts to a check change by the user; in single-image mode a row that was just checked unchecks
// all the others.
void TRectificationForm::imageItemChanged(QListWidgetItem* item)
{
    if (filling_ || !item)
        return;
    if (item->checkState() == Qt::Checked && FunctionSettings.RectificationOptions.RectificationMode == 0) {
        filling_ = true;
        for (int i = 0; i < ImageList->count(); ++i)
            if (ImageList->item(i) != item)
                ImageList->item(i)->setCheckState(Qt::Unchecked);
        filling_ = false;
    }
    // A checked image shows the coefficients stored in it.
    const int row = ImageList->row(item);
    if (item->checkState() == Qt::Checked && row >= 0 && row < ProjectImages.Count()) {
        const ImageParameterSet& set = ProjectImages.Object(row)->Orientation;
        // The checked image's projective block and polynomial coefficients replace fit_, so the
        // table shows what that image holds.
        fit_.Block = set.Exterior.ProjectivePar;
        fit_.PolyX = set.PolynomialParX.get();
        fit_.PolyY = set.PolynomialParY.get();
        refreshCoefficients();
    }
    refreshButtons();
    SchedulePreview();
}

// Panel 0 gets the method's name and panel 1 the current image's number, file name and coordinate
// system.
void TRectificationForm::refreshStatus()
{
    const int code = MethodCode();
    StatusPanels[0]->setText(RectificationCodeNames().value(code));
    if (current_) {
        // Coordinate systems 0 to 4 have names; any other value shows the last text.
        static const QStringList systems{QStringLiteral("Image coordinates"), QStringLiteral("Model coordinates"),
                                         QStringLiteral("Object coordinates"), QStringLiteral("Projective"),
                                         QStringLiteral("Object model"), QStringLiteral("No system")};
        StatusPanels[1]->setText(QStringLiteral("Image: ") + QString::number(current_->ImageNumber)
                                 + QStringLiteral("   File: ") + FileNameOnly(current_->ImageFile)
                                 + QStringLiteral("   Coordinate system: ")
                                 + systems.value(current_->Orientation.Exterior.CoordSystem, systems.last()));
    }
}

// Stores the combined method code, reloads the function combo when its texts differ and chooses
// which groups show, then refreshes the buttons, the status and the coefficients.
void TRectificationForm::refreshMethod()
{
    const RectificationOptions& o = FunctionSettings.RectificationOptions;
    FunctionSettings.RectificationOptions.RectificationMethod = static_cast<std::uint8_t>(MethodCode());
    const QStringList functions = RectificationFunctionTexts(o.OrthophotoMethod);
    // The combo is refilled only when its count or its first text differs, so an unchanged list
    // keeps its entries.
    if (FunctionCombo->count() != functions.size()
        || (functions.size() > 0 && FunctionCombo->itemText(0) != functions.first())) {
        FunctionCombo->clear();
        FunctionCombo->addItems(functions);
    }
    // The index comes from whichever function setting belongs to the current orthophoto method.
    FunctionCombo->setCurrentIndex(o.OrthophotoMethod == 0 ? o.PlaneRectMethod : o.DiffRectMethod);
    // Methods with no functions hide the combo.
    FunctionCombo->setVisible(!functions.isEmpty());
    const int code = MethodCode();
    const bool single = o.RectificationMode == 0;
    ControlGroup->setVisible(single && code < 5);
    TransformationGroup->setVisible(single && code < 5);
    ObjectGroup->setVisible(code >= 5 || !single);
    // A mosaic's images are picked several at a time (Ctrl, Shift); a single image alone.
    const auto selection = single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    if (ImageList->selectionMode() != selection) {
        ImageList->setSelectionMode(selection);
        // On a switch to single selection, only the current item stays selected.
        if (single && ImageList->currentItem()) {
            ImageList->clearSelection();
            ImageList->currentItem()->setSelected(true);
        }
    }
    CombinationLabel->setText(rectCombinationNames().value(FunctionSettings.ColorCombinations));
    ResamplingLabel->setText(rectResamplingNames().value(FunctionSettings.ResamplingType));
    ObjectButton->setText(QStringLiteral("Object: ") + (body_ ? body_->Body : QString()));
    // Counts of the body's points, triangles and cloud points; a list that is missing counts as
    // zero.
    if (body_)
        ObjectCounts->setText(QStringLiteral("Object points: ") + QString::number(body_->Points ? body_->Points->Count : 0)
                              + QStringLiteral("\nTriangles: ") + QString::number(body_->Triangles.TriangleCount)
                              + QStringLiteral("\nPoint cloud: ")
                              + QString::number(body_->PointCloud ? body_->PointCloud->CloudCount : 0));
    refreshButtons();
    refreshStatus();
    refreshCoefficients();
    // Other groups show for another method: the columns are fitted to them again.
    if (shown_ && isVisible())
        fitToScreen();
}

// Gathers what Preview and Create depend on and lets RectificationButtonReasons decide;
// EnableOrSayWhy then enables each button or gives it the reason.
void TRectificationForm::refreshButtons()
{
    TRectificationButtonInput input;
    input.MethodCode = MethodCode();
    input.Plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    if (body_) {
        input.ObjectName = body_->Body;
        input.HasPointCloud = body_->PointCloud && body_->PointCloud->CloudCount > 0;
        input.HasMesh = !body_->Triangles.Triangles.empty();
        ElementAdjustedPar plane;
        input.HasFittedPlane = BodyFittedPlane(*body_, plane);
    }
    if (current_) {
        input.CurrentImage = current_->ImageNumber;
        input.CurrentLoaded = current_->Picture && !current_->Picture->IsEmpty();
    }
    // The images Create rectifies with their own parameters; the preview may have set their type to
    // plane coordinates, so the type they came with counts.
    std::vector<TImageRecord*> images = checkedImages(false);
    // With no image checked, the current image is tested in its place.
    if (images.empty() && current_)
        images.push_back(current_);
    for (const TImageRecord* image : images) {
        // The coordinate system kept in the backup counts where there is one; otherwise the
        // image's own system counts.
        const ExteriorOrientation* kept = backup_.Kept(*image);
        const int system = kept ? kept->CoordSystem : image->Orientation.Exterior.CoordSystem;
        // Whether that system is 3 goes to the parameter test; images that fail it are listed by
        // number.
        if (!HasRectificationParameters(image->Orientation, input.MethodCode, system == 3))
            input.WithoutParameters.push_back(image->ImageNumber);
    }
    const TRectificationButtonReasons why = RectificationButtonReasons(input);
    EnableOrSayWhy(PreviewButton, why.Preview);
    EnableOrSayWhy(CreateButton, why.Create);
}

// Refills both point lists, all unchecked, from the current image and the body, with filling_ set;
// checks made before are lost.
void TRectificationForm::refreshPointLists()
{
    filling_ = true;
    clbImagePoints->clear();
    if (current_ && current_->ImagePoints)
        for (const ImagePointRecord& p : current_->ImagePoints->Points) {
            auto* item = new QListWidgetItem(QString::number(p.PointNumber), clbImagePoints);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    clbObjectPoints->clear();
    if (body_ && body_->Points)
        for (const ObjectPointRecord& p : body_->Points->Points) {
            auto* item = new QListWidgetItem(QString::number(p.PointNumber), clbObjectPoints);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    filling_ = false;
}

// With Auto transfer on, the checks are matched into the other list, and transfer may calculate;
// otherwise Auto calculate runs directly.
void TRectificationForm::pointChecksChanged(bool fromImageList)
{
    if (filling_)
        return;
    if (AutoTransfer->isChecked()) {
        transfer(fromImageList ? 0 : 1);
        return;
    }
    if (AutoCalculate->isChecked())
        Calculate();
}

// Direction 0 matches the checks from the image list to the object list, 1 the other way, and 2
// checks all image points and matches both ways. Auto calculate runs once afterwards.
void TRectificationForm::transfer(int direction)
{
    filling_ = true;
    if (direction == 0)
        MatchCheckedItems(clbImagePoints, clbObjectPoints);
    else if (direction == 1)
        MatchCheckedItems(clbObjectPoints, clbImagePoints);
    else {
        SetAllChecked(clbImagePoints, 1);
        MatchCheckedItems(clbImagePoints, clbObjectPoints);
        MatchCheckedItems(clbObjectPoints, clbImagePoints);
    }
    filling_ = false;
    if (AutoCalculate->isChecked())
        Calculate();
}

// Rows appear only for codes below 5 with orthophoto method 0; otherwise the table is emptied. A
// polynomial order below 1 counts as 1.
void TRectificationForm::refreshCoefficients()
{
    const std::vector<TCoefficientRow> rows =
        MethodCode() < 5 && FunctionSettings.RectificationOptions.OrthophotoMethod == 0
            ? RectificationCoefficientRows(MethodCode(), std::max(1, static_cast<int>(FunctionSettings.PolynomialOrder)), fit_)
            : std::vector<TCoefficientRow>{};
    Coefficients->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto* name = new QTableWidgetItem(rows[i].Name);
        // Names are read-only; the values stay editable, and Assign reads them back.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Coefficients->setItem(i, 0, name);
        Coefficients->setItem(i, 1, new QTableWidgetItem(FormatRectificationCoefficient(rows[i].Value)));
    }
}

// Fits the current image's transformation from pairs of checked image and object points, and
// writes the protocol file on the way.
void TRectificationForm::Calculate()
{
    // Needs at least one checked image and a current image.
    if (checkedImages(false).empty() || !current_) {
        message(QStringLiteral("No image selected"));
        return;
    }
    // The wait cursor stays for the whole method; every box shown below lifts it first and sets it
    // again afterwards.
    TWaitCursor wait;
    const int code = MethodCode();
    const int degree = std::max(1, static_cast<int>(FunctionSettings.PolynomialOrder));
    XYcoordinates imagePairs, planePairs;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    // An empty list is passed when there is no body or no point list.
    static const TCoordinateListXYZ noPoints;
    // n is the number of pairs found; the layout's image corrections are passed along for the
    // image coordinates.
    const int n = CollectControlPairs(*current_, rectCheckedNumbers(clbImagePoints), rectCheckedNumbers(clbObjectPoints),
                                      body_ && body_->Points ? *body_->Points : noPoints, plane,
                                      LayoutSettings.ImageCorrections, imagePairs, planePairs);
    int status = 0;
    // Too few pairs for the method and degree set the status without fitting, so fit_ and the
    // table keep their previous values.
    if (n < GetRectificationMinPoints(static_cast<std::uint8_t>(code), degree)) {
        status = Status::TooFewObservations;
    } else {
        TTextFile report;
        bool opened = false;
        int openStatus = 0;
        const QString protocol = ProtocolFileName(QStringLiteral("rectification.txt"));
        // The protocol is rewritten on each run; a file that does not open gives no report, and
        // the fit still runs.
        OpenTextFile(report, protocol, tmRewrite, opened, openStatus);
        // The residuals stay with the dialog for its plan view: written into the object points'
        // deviation fields they replaced the points' standard deviations.
        status = CalculateRectificationFit(code, degree, imagePairs, planePairs, opened ? &report : nullptr, fit_,
                                           residuals_);
        // Said when it failed: unseen, the log button showed the previous fit's protocol as this one's.
        const int written = opened ? report.Close() : openStatus;
        // The status of the written protocol is always reported; on failure the cursor is lifted
        // for the box and set again.
        if (written != tsOk)
            QApplication::restoreOverrideCursor();
        ReportProtocolStatus(protocol, written);
        if (written != tsOk)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The status comes either from the test for too few pairs or from the fit.
    if (status != 0) {
        QApplication::restoreOverrideCursor();
        message(QStringLiteral("Transformation can not be computed, error: ") + QString::number(status)
                + QStringLiteral(")"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    refreshCoefficients();
    // The fit's sigma shows as a length in the dialog's unit.
    SigmaLabel->setText(QStringLiteral("s=") + rectLength(fit_.Sigma0));
    SchedulePreview();
}

// Reads the coefficients back from the table, as the user may have edited them, and writes them
// into the current image or, with All, into every project image.
void TRectificationForm::Assign()
{
    if (!current_)
        return;
    const int code = MethodCode();
    // Codes 5 and above have no coefficients to assign.
    if (code >= 5 || Coefficients->rowCount() == 0)
        return;
    QStringList texts;
    for (int i = 0; i < Coefficients->rowCount(); ++i)
        texts << (Coefficients->item(i, 1) ? Coefficients->item(i, 1)->text() : QString());
    const int degree = std::max(1, static_cast<int>(FunctionSettings.PolynomialOrder));
    TRectificationFit edited = fit_;
    // Reading into a copy leaves fit_ unchanged when the input is invalid.
    if (!ReadRectificationCoefficients(code, degree, texts, edited)) {
        message(QStringLiteral("Invalid input"));
        return;
    }
    // Return assigns the fit to the current image, as Assign asked; All, which replaces every other
    // image's parameters, only when pressed.
    const int answer = ShowMessageBoxHelp(QStringLiteral("Assign transformation parameters to current image?"),
                                          MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::All}),
                                          ReturnAnswer(QuestionYes::KeepsRequestedWork), kRectHelpKeyword);
    // Reports to the host whether the parameters were kept, with the text given for the case they
    // were not.
    ShowWhetherKept(host_, answer == mrYes || answer == mrAll,
                    QStringLiteral("Transformation parameters not assigned"));
    if (answer != mrYes && answer != mrAll)
        return;
    fit_ = edited;
    std::vector<TImageRecord*> targets;
    if (answer == mrAll)
        for (int i = 0; i < ProjectImages.Count(); ++i)
            targets.push_back(ProjectImages.Object(i));
    else
        targets.push_back(current_);
    for (TImageRecord* image : targets) {
        AssignRectificationFit(*image, code, fit_);
        // Each assigned image is kept in the backup, so done does not restore its old orientation.
        backup_.Keep(*image);
    }
    if (CurrentProject)
        CurrentProject->Modified = true;
    refreshCoefficients();
    refreshButtons();
}

// ---- Area -------------------------------------------------------------------------------------

void TRectificationForm::loadAreaFromBody()
{
    // Only a body with a point list has stored bounds to load.
    if (!body_ || !body_->Points)
        return;
    const PointListSettings stored = PointListSettingsOf(*body_->Points);
    // Bounds never set (borders flag 0, or ±1e30) would fill the edits with an area of 1e30 units.
    const auto held = [](double value) { return std::isfinite(value) && std::fabs(value) < 1e29; };
    if (stored.Objectborders == 0 || !held(stored.MinX) || !held(stored.MaxX) || !held(stored.MinY) ||
        !held(stored.MaxY) || !held(stored.MinZ) || !held(stored.MaxZ))
        return;
    PointListSettings planeOrder;
    // The object's X, Y, Z bounds are reordered into the plane's U, V and height before they
    // become an area.
    PointListSettingsToPlane(stored, FunctionSettings.RectificationOptions.CoordinatePlane, planeOrder);
    TRectificationArea area = AreaFromSettings(planeOrder);
    // Also an object that spans nothing in this plane: the edits show its own extent, not the one of
    // the object or plane chosen before.
    area_ = area;
    // A loaded area counts as a change while Dimensions = plot area is checked.
    areaChanged();
}

// Writes an area back into the body's point list settings, converted from plane order into object
// order, with the plane recorded as reference; bodies without points and invalid areas are
// skipped.
void TRectificationForm::storeAreaInBody(const TRectificationArea& area) const
{
    if (!body_ || !body_->Points || body_->Points->Count == 0 || !area.Valid())
        return;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    PointListSettings planeOrder;
    // The stored settings are the base, so any field AreaToSettings does not set keeps its stored
    // value.
    PointListSettingsToPlane(PointListSettingsOf(*body_->Points), plane, planeOrder);
    AreaToSettings(area, planeOrder);
    PointListSettings objectOrder;
    PointListSettingsFromPlane(planeOrder, plane, objectOrder);
    objectOrder.ReferencePlane = static_cast<std::uint8_t>(plane);
    SetPointListSettings(*body_->Points, objectOrder);
}

// Writes area_ into all edits in the dialog's unit and names the axes for the current plane; image
// sizes show as plain pixel counts.
void TRectificationForm::showArea()
{
    const int unit = rectUnit();
    const int decimals = rectDecimals();
    ShowValueInEdit(MinU, area_.MinU, 0, 0, LengthFamily, unit, 0, decimals, false);
    ShowValueInEdit(MaxU, area_.MaxU, 0, 0, LengthFamily, unit, 0, decimals, false);
    ShowValueInEdit(MinV, area_.MinV, 0, 0, LengthFamily, unit, 0, decimals, false);
    ShowValueInEdit(MaxV, area_.MaxV, 0, 0, LengthFamily, unit, 0, decimals, false);
    ShowValueInEdit(ResU, area_.ResU, 0, 0, LengthFamily, unit, 0, rectResolutionDecimals(area_.ResU), false);
    ShowValueInEdit(ResV, area_.ResV, 0, 0, LengthFamily, unit, 0, rectResolutionDecimals(area_.ResV), false);
    SizeU->setText(QString::number(area_.Width));
    SizeV->setText(QString::number(area_.Height));
    ShowValueInEdit(PlaneHeight, area_.PlaneHeight, 0, 0, LengthFamily, unit, 0, decimals, false);
    const TPlaneLabels labels = RectificationPlaneLabels(FunctionSettings.RectificationOptions.CoordinatePlane);
    PlaneLabel->setText(labels.Plane);
    AxisULabel->setText(labels.U);
    AxisVLabel->setText(labels.V);
    HeightLabel->setText(labels.Height);
    SizeLabel->setText(rectLength(area_.ExtentU()) + QStringLiteral(" x ") + rectLength(area_.ExtentV()));
}

// Parses one edit into area_ through the setter for its index; the text turns red when the value
// is refused and black when it is taken.
bool TRectificationForm::readAreaEdit(QLineEdit* edit, int which)
{
    double value = 0.0;
    bool ok = false;
    const bool locked = ResolutionLock->isChecked();
    if (which == 6 || which == 7) {
        // Image sizes must lie between 1 and 20000 pixels; the lock state is passed on to the
        // setter.
        ok = ValidateFloatEdit(edit, value, 1, 20000) && SetAreaImageSize(area_, which - 6, value, locked);
    } else if (ReadLengthFromEdit(edit, value, rectUnit(), 0, 0)) {
        switch (which) {
            case 0: ok = SetAreaMinimum(area_, 0, value); break;
            case 1: ok = SetAreaMaximum(area_, 0, value); break;
            case 2: ok = SetAreaMinimum(area_, 1, value); break;
            case 3: ok = SetAreaMaximum(area_, 1, value); break;
            // A resolution must be at least 1e-10 and no larger than the extent, so at least one
            // pixel fits: 0.5 on an extent of 100 is taken, 150 is refused.
            case 4: ok = value >= 1e-10 && value <= area_.ExtentU() && SetAreaResolution(area_, 0, value, locked); break;
            case 5: ok = value >= 1e-10 && value <= area_.ExtentV() && SetAreaResolution(area_, 1, value, locked); break;
            default:
                // The plane height needs no test beyond parsing.
                area_.PlaneHeight = value;
                ok = true;
        }
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, ok ? Qt::black : Qt::red);
    edit->setPalette(palette);
    return ok;
}

// Gathers all edit texts and their context, and CheckRectificationInput fills area and spacing; an
// empty text means the input is valid. quiet suppresses the message, and areaOnly limits the check
// to the area.
bool TRectificationForm::checkInput(TRectificationArea& area, double& spacing, bool quiet, bool areaOnly)
{
    TRectificationInputTexts texts{MinU->text(), MaxU->text(), MinV->text(), MaxV->text(), ResU->text(),
                                   ResV->text(), SizeU->text(), SizeV->text(), PlaneHeight->text(),
                                   GridSpacing->text(), AngleEdit->text()};
    TRectificationInputCheck check;
    // Counts the checked images whether they are loaded or not.
    check.CheckedImages = static_cast<int>(checkedImages(false).size());
    check.MethodCode = MethodCode();
    check.LengthUnit = rectUnit();
    check.AngleUnit = LayoutSettings.AngleUnits;
    check.AreaOnly = areaOnly;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    // The model's extent in plane coordinates, as the area: its X, Y refused or passed a wall's area.
    auto surfaceFrom = [&](const ObjectPointRecord& min, const ObjectPointRecord& max) {
        const QPointF a = rectPlanePoint(min, plane);
        const QPointF b = rectPlanePoint(max, plane);
        check.HasSurface = true;
        check.SurfaceMinU = std::min(a.x(), b.x());
        check.SurfaceMaxU = std::max(a.x(), b.x());
        check.SurfaceMinV = std::min(a.y(), b.y());
        check.SurfaceMaxV = std::max(a.y(), b.y());
    };
    // Method 7 takes the mesh's bounds and method 6 the point cloud's bounds as the surface the
    // area is checked against.
    if (check.MethodCode == 7 && body_ && !body_->Triangles.Triangles.empty())
        surfaceFrom(body_->Triangles.MinPoint, body_->Triangles.MaxPoint);
    if (check.MethodCode == 6 && body_ && body_->PointCloud && body_->PointCloud->CloudCount > 0)
        surfaceFrom(body_->PointCloud->MinPoint, body_->PointCloud->MaxPoint);
    // The check works on a copy of area_; area_ changes only where a caller takes the result.
    area = area_;
    const QString text = CheckRectificationInput(texts, check, area, spacing);
    if (text.isEmpty())
        return true;
    if (!quiet)
        message(text);
    return false;
}

// Asks whether to accept the region and lists its U and V bounds as X and Y; only Yes accepts it.
bool TRectificationForm::confirmRegion(const TRectificationArea& area)
{
    const QString text = QStringLiteral("Accept new region?\rXmin = ") + rectLength(area.MinU) + QStringLiteral("\r")
                         + QStringLiteral("Ymin = ") + rectLength(area.MinV) + QStringLiteral("\r")
                         + QStringLiteral("Xmax = ") + rectLength(area.MaxU) + QStringLiteral("\r")
                         + QStringLiteral("Ymax = ") + rectLength(area.MaxV);
    return ShowMessageBoxHelp(text, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                              kRectHelpKeyword)
           == mrYes;
}

void TRectificationForm::applyPlotArea(const TRectificationArea& area, bool preview)
{
    // Zero, negative or NaN extents are ignored; the negated comparisons also refuse NaN.
    if (!(area.ExtentU() > 0.0) || !(area.ExtentV() > 0.0))
        return;
    plot_ = area;
    plotValid_ = true;
    if (preview)
        Preview();
}

// Moves to the next coordinate plane, reloads the body's bounds in that plane and refreshes;
// without valid stored bounds the area stays as it was.
void TRectificationForm::NextPlane()
{
    RectificationOptions& o = FunctionSettings.RectificationOptions;
    o.CoordinatePlane = static_cast<std::uint8_t>(NextRectificationPlane(o.CoordinatePlane));
    loadAreaFromBody();
    showArea();
    refreshButtons();
    SchedulePreview();
}

// All of the body's points in plane coordinates; with no body or no point list, the list stays
// empty.
void TRectificationForm::UpdateFromObjectPoints()
{
    std::vector<QPointF> points;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    if (body_ && body_->Points)
        for (const ObjectPointRecord& p : body_->Points->Points)
            points.push_back(planePoint(p, plane));
    takeBoundingBox(points);
}

// The area becomes the bounding box of the points, once the user agrees.
void TRectificationForm::takeBoundingBox(const std::vector<QPointF>& points)
{
    // AreaFromBoundingBox works on a copy of area_, which becomes the area only after the user
    // confirms.
    TRectificationArea area = area_;
    if (!AreaFromBoundingBox(points, area)) {
        message(QStringLiteral("Invalid input"));
        return;
    }
    if (confirmRegion(area)) {
        area_ = area;
        showArea();
        areaChanged();
        SchedulePreview();
    }
}

// The projection centres X0, Y0, Z0 of the checked images, in plane coordinates.
void TRectificationForm::UpdateFromImagePositions()
{
    std::vector<QPointF> points;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    for (const TImageRecord* image : checkedImages(false)) {
        ObjectPointRecord p;
        p.X = image->Orientation.Exterior.X0;
        p.Y = image->Orientation.Exterior.Y0;
        p.Z = image->Orientation.Exterior.Z0;
        points.push_back(planePoint(p, plane));
    }
    takeBoundingBox(points);
}

// Does nothing when no object point is checked or the body has no points.
void TRectificationForm::UpdateFromControlPoints()
{
    const std::set<int> numbers = rectCheckedNumbers(clbObjectPoints);
    if (numbers.empty() || !body_ || !body_->Points)
        return;
    std::vector<QPointF> points;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    for (const ObjectPointRecord& p : body_->Points->Points)
        if (numbers.contains(p.PointNumber))
            points.push_back(planePoint(p, plane));
    takeBoundingBox(points);
}

// The best-fit plane of the exterior orientation and the orthophotos: the frame of the body's fitted
// plane, in which the rectification takes its plane coordinates.
bool TRectificationForm::fittedFrame(TPlaneFrame& frame) const
{
    ElementAdjustedPar plane;
    // All conditions must hold: a code of 5 or above, plane 3, a body, and a fitted plane from
    // which a frame can be built.
    return MethodCode() >= 5 && FunctionSettings.RectificationOptions.CoordinatePlane == 3 && body_
           && BodyFittedPlane(*body_, plane) && FittedPlaneFrame(plane, frame);
}

QPointF TRectificationForm::planePoint(const ObjectPointRecord& p, int plane) const
{
    // On the best-fit plane points, stations and footprints take the plane's own coordinates, those
    // the rectification uses: taken as X and Y they stood beside the rectified picture.
    TPlaneFrame frame;
    if (fittedFrame(frame))
        return FittedPlanePoint(frame, p.X, p.Y, p.Z);
    return rectPlanePoint(p, plane);
}

// Projects the four corners of the image format into plane coordinates; a corner that does not
// project is dropped, so fewer than four points can come back.
std::vector<QPointF> TRectificationForm::footprint(const TImageRecord& image) const
{
    const InteriorOrientation& io = image.Orientation.Interior;
    const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
    // Corners go around the format in order, so the polygon drawn from them does not cross itself.
    const double corners[4][2] = {{io.FormatXmin, io.FormatYmin},
                                  {io.FormatXmax, io.FormatYmin},
                                  {io.FormatXmax, io.FormatYmax},
                                  {io.FormatXmin, io.FormatYmax}};
    std::vector<QPointF> points;
    TPlaneFrame frame;
    bool onPlane = fittedFrame(frame);
    const int system = image.Orientation.Exterior.CoordSystem;
    if (!onPlane && (plane == 1 || plane == 2) && (system == 1 || system == 2)) {
        // A camera's footprint on the XZ or YZ plane is where its rays meet that plane: met with the
        // height Z it collapsed onto a line there.
        const double h = area_.PlaneHeight;
        // Plane 1 gets a frame at Y = height spanned by X and Z, plane 2 one at X = height spanned
        // by Y and Z.
        frame = plane == 1 ? TPlaneFrame{{0, h, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}
                           : TPlaneFrame{{h, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        onPlane = true;
    }
    for (const auto& c : corners) {
        QPointF uv;
        if (onPlane) {
            // A corner whose ray does not meet the plane is skipped.
            if (ImagePointOnFittedPlane(image.Orientation, c[0], c[1], LayoutSettings.ImageCorrections, frame, uv))
                points.push_back(uv);
            continue;
        }
        ImagePointRecord p;
        p.X = c[0];
        p.Y = c[1];
        ObjectPointRecord q;
        // NaN coordinates mark a corner that ImageToObjectAtHeight leaves unset; the finiteness
        // test below drops it.
        q.X = q.Y = q.Z = std::numeric_limits<double>::quiet_NaN();
        ImageToObjectAtHeight(p, image.Orientation, image.Orientation.Exterior.CoordSystem, area_.PlaneHeight, q);
        const QPointF point = rectPlanePoint(q, plane);
        if (std::isfinite(point.x()) && std::isfinite(point.y()))
            points.push_back(point);
    }
    return points;
}

// Bounds the area on every footprint corner of the checked images, with no confirmation, and
// previews with messages.
void TRectificationForm::AutoScaling()
{
    std::vector<QPointF> points;
    for (const TImageRecord* image : checkedImages(false)) {
        const std::vector<QPointF> f = footprint(*image);
        points.insert(points.end(), f.begin(), f.end());
    }
    TRectificationArea area = area_;
    if (!AreaFromBoundingBox(points, area)) {
        message(QStringLiteral("Invalid input"));
        return;
    }
    area_ = area;
    showArea();
    areaChanged();
    Preview();
}

// Opens the reference-point dialog through its registered factory, on the plot area centred at its
// middle; OK replaces the plot area and previews.
void TRectificationForm::DefineAroundCentre()
{
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TEditRectForm"));
    if (!factory)
        return;
    // The dialog is owned here and deleted on return.
    std::unique_ptr<QDialog> dialog((*factory)(host_, this));
    auto* form = qobject_cast<TEditRectForm*>(dialog.get());
    if (!form)
        return;
    form->Area = plot_;
    form->RefU = (plot_.MinU + plot_.MaxU) / 2.0;
    form->RefV = (plot_.MinV + plot_.MaxV) / 2.0;
    form->Unit = rectUnit();
    form->Decimals = rectDecimals();
    if (RunModal(*form) == mrOK)
        applyPlotArea(form->Area, true);
}

void TRectificationForm::DefineRegion()
{
    // The area dialog of the analysis tools, reached by its registered name.
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TEditAreaForm"));
    if (!factory)
        return;
    std::unique_ptr<QDialog> dialog((*factory)(host_, this));
    auto* form = qobject_cast<TEditAreaForm*>(dialog.get());
    if (!form)
        return;
    // Z stays hidden; the plot's U and V bounds travel as the dialog's X and Y.
    form->ShowZ = false;
    form->CheckOrder = true;
    form->AreaUnit = static_cast<std::uint8_t>(rectUnit());
    form->AreaDecimals = rectDecimals();
    form->Area.AreaMinX = plot_.MinU;
    form->Area.AreaMaxX = plot_.MaxU;
    form->Area.AreaMinY = plot_.MinV;
    form->Area.AreaMaxY = plot_.MaxV;
    if (RunModal(*form) != mrOK)
        return;
    TRectificationArea plot = plot_;
    plot.MinU = form->Area.AreaMinX;
    plot.MaxU = form->Area.AreaMaxX;
    plot.MinV = form->Area.AreaMinY;
    plot.MaxV = form->Area.AreaMaxY;
    applyPlotArea(plot, true);
}

// Runs only when the image properties dialog is registered; afterwards the list, status, point
// lists and buttons are refreshed, since the image may have changed.
void TRectificationForm::showImageProperties()
{
    if (!current_ || !FindDialogFactory(QStringLiteral("TImagePropertiesForm")))
        return;
    CurrentImage = current_;
    if (RunRegisteredDialog(host_, this, "TImagePropertiesForm", 0) == NoRegisteredDialog)
        return;
    fillImageList();
    refreshStatus();
    refreshPointLists();
    refreshButtons();
}

void TRectificationForm::showObjectProperties()
{
    if (!body_ || !FindDialogFactory(QStringLiteral("TObjectPropertiesForm")))
        return;
    CurrentObject = body_;
    if (RunRegisteredDialog(host_, this, "TObjectPropertiesForm", 0) == NoRegisteredDialog)
        return;
    // The dialog may have deleted the body or changed its points.
    if (ProjectObjects.IndexOfObject(body_) < 0) {
        body_ = CurrentObject;
        loadAreaFromBody();
        showArea();
    }
    // Residuals of the old fit are dropped, since the points they belong to may have changed.
    residuals_.clear();
    refreshPointLists();
    refreshMethod();
    SchedulePreview();
}

// Lets the user choose one project object; choosing nothing, or the same body, changes nothing.
void TRectificationForm::chooseObject()
{
    TListSelectForm& chooser = ListSelectForm();
    const QStringList bodies = ProjectObjectKeys();
    chooser.setWindowTitle(QStringLiteral("Objects"));
    chooser.SourceItems = &bodies;
    chooser.SetMultiSelect(false);
    chooser.SelectedIndex = body_ ? ProjectObjects.IndexOfObject(body_) : -1;
    const int result = RunModal(chooser);
    // Cleared before the local list it points to goes out of scope.
    chooser.SourceItems = nullptr;
    if (result != QDialog::Accepted || chooser.SelectedItems.isEmpty())
        return;
    // By the row's place in the list: by its name the first of two objects of one name came.
    const int index = chooser.SelectedSource;
    TBodyRecord* chosen = ProjectObjects.IsValidIndex(index) ? ProjectObjects.Object(index) : nullptr;
    if (!chosen || chosen == body_)
        return;
    body_ = chosen;
    CurrentObject = body_;
    loadAreaFromBody();
    residuals_.clear();
    refreshPointLists();
    refreshMethod();
    showArea();
    SchedulePreview();
}

// Refreshes after OK, because the options page may have changed what the labels and the edits
// show.
void TRectificationForm::openOptions()
{
    if (RunRegisteredDialog(host_, this, "TOptionsForm1", kRectOptionsPage) == mrOK) {
        refreshMethod();
        showArea();
    }
}

// Restarts the single-shot timer, so a pending preview is pushed back; with Auto off, nothing
// happens.
void TRectificationForm::SchedulePreview()
{
    if (AutoPreview && AutoPreview->isChecked())
        previewTimer_->start();
}

// ---- Plan view drawing ------------------------------------------------------------------------

// The checked area and grid spacing become the form's; false when the input is not valid.
bool TRectificationForm::takeInput()
{
    TRectificationArea area;
    double spacing = 0.0;
    // Not quiet: invalid input shows a message.
    if (!checkInput(area, spacing))
        return false;
    area_ = area;
    gridSpacing_ = spacing;
    return true;
}

// An immediate preview with messages; the plot area takes the area if it is still unset.
void TRectificationForm::Preview()
{
    if (!takeInput())
        return;
    takeAreaAsPlot();
    RedrawView();
}

// The plot area takes the area while it is not valid; otherwise it stays as the user set it (or as
// the area's last change set it while "Dimensions = plot area" is down).
void TRectificationForm::takeAreaAsPlot()
{
    if (!plotValid_) {
        plot_ = area_;
        plotValid_ = true;
    }
}

// Every change of the area is copied into the plot area while "Dimensions = plot area" is down.
void TRectificationForm::areaChanged()
{
    if (DimensionsIsPlot->isChecked())
        applyPlotArea(area_, false);
}

// Renders the whole view into a new canvas: the preview clipped to the plot frame, the area and
// plot outlines, footprints, the imaging path, object points with residuals, then ticks and grid.
void TRectificationForm::RedrawView()
{
    const QSize size = PlanView->size();
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    previewRect_ = QRectF();
    QPainter painter(&canvas);
    const QFontMetrics metrics(painter.font());
    // Margins leave room for tick labels: the width of a 13-character number on the left and a
    // text line below; ViewMouseMoved computes the same margins.
    const int marginX = metrics.horizontalAdvance(QStringLiteral("123456789.000")) + 10;
    const int marginY = metrics.height() + 10;
    const bool mirrorColumns = FunctionSettings.MirrorColumns != 0;
    const bool mirrorRows = FunctionSettings.MirrorRows != 0;
    // Without a valid plot area, or a mapping that fits the view, an empty white canvas is shown
    // and the mouse read-out stops.
    mappingValid_ = plotValid_
                    && mapping_.Set(plot_, size.width(), size.height(), marginX, marginY, mirrorColumns, mirrorRows);
    if (!mappingValid_) {
        painter.end();
        PlanView->Canvas = canvas;
        PlanView->update();
        return;
    }
    ++previewRuns_;
    const QRectF frame = QRectF(mapping_.ToView(plot_.MinU, plot_.MinV), mapping_.ToView(plot_.MaxU, plot_.MaxV)).normalized();
    const QRectF areaRect =
        QRectF(mapping_.ToView(area_.MinU, area_.MinV), mapping_.ToView(area_.MaxU, area_.MaxV)).normalized();
    if (ShowImages->isChecked()) {
        // Only what lies inside the plot frame is shown.
        painter.save();
        painter.setClipRect(frame);
        runPreviewInto(painter, area_);
        painter.restore();
    }
    // The area's outline is drawn in grey and the plot frame in black over it.
    painter.setPen(Qt::gray);
    painter.drawRect(areaRect);
    painter.setPen(Qt::black);
    painter.drawRect(frame);

    const std::vector<TImageRecord*> images = checkedImages(false);
    if (ShowFootprints->isChecked())
        for (const TImageRecord* image : images) {
            const std::vector<QPointF> f = footprint(*image);
            // Footprints with fewer than three corners make no polygon and are skipped.
            if (f.size() < 3)
                continue;
            QPolygonF polygon;
            for (const QPointF& p : f)
                polygon << mapping_.ToView(p.x(), p.y());
            painter.setPen(Qt::darkGreen);
            painter.drawPolygon(polygon);
            // The image number as a labelled symbol, drawn as the object points are.
            const QPointF centre = polygon.boundingRect().center();
            painter.drawEllipse(centre, 3, 3);
            painter.drawText(centre + QPointF(4, -4), QString::number(image->ImageNumber));
        }
    // The path joins the projection centres of the checked images in list order and needs at least
    // two of them.
    if (ShowPath->isChecked() && images.size() > 1) {
        painter.setPen(Qt::blue);
        const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
        QPolygonF path;
        for (const TImageRecord* image : images) {
            ObjectPointRecord p;
            p.X = image->Orientation.Exterior.X0;
            p.Y = image->Orientation.Exterior.Y0;
            p.Z = image->Orientation.Exterior.Z0;
            const QPointF q = planePoint(p, plane);
            path << mapping_.ToView(q.x(), q.y());
        }
        painter.drawPolyline(path);
    }
    if (ShowObjectPoints->isChecked() && body_ && body_->Points) {
        const int plane = FunctionSettings.RectificationOptions.CoordinatePlane;
        const std::set<int> control = rectCheckedNumbers(clbObjectPoints);
        double largest = 0.0;
        // The largest residual length scales every deviation shape and the colour range.
        for (const auto& [number, r] : residuals_)
            largest = std::max(largest, std::hypot(r.U, r.V));
        // The largest deviation spans a fortieth of the view.
        const double reach = std::min(size.width(), size.height()) / 40.0;
        for (const ObjectPointRecord& p : body_->Points->Points) {
            const QPointF q = planePoint(p, plane);
            const QPointF v = mapping_.ToView(q.x(), q.y());
            const bool isControl = control.contains(p.PointNumber);
            painter.setPen(isControl ? Qt::red : Qt::darkGreen);
            painter.drawEllipse(v, 3, 3);
            painter.drawText(v + QPointF(4, -4), QString::number(p.PointNumber));
            const auto found = residuals_.find(p.PointNumber);
            TPlanDeviationShape shape;
            // A deviation is drawn only for points that have a residual PlanViewDeviation can
            // place.
            if (found != residuals_.end()
                && PlanViewDeviation(mapping_, q.x(), q.y(), found->second.U, found->second.V, largest, reach,
                                     LayoutSettings.ShowObjectResiduals, shape)) {
                const double size0 = std::hypot(found->second.U, found->second.V);
                // Colour runs over the palette from 0 up to the largest residual.
                painter.setPen(rectColor(ValueToPaletteColor(LayoutSettings.ColorMap, LayoutSettings.ColorRight,
                                                             LayoutSettings.ColorLeft, size0, 0.0, largest, 0)));
                if (shape.Ellipse)
                    painter.drawEllipse(shape.Centre, shape.SemiU, shape.SemiV);
                else
                    painter.drawLine(shape.Centre, shape.Tip);
            }
        }
    }
    // Axes with ticks every grid step; grid lines across the view with "Grid".
    double step = gridSpacing_;
    // Without Grid, or with no positive spacing, ticks come every tenth of the plot's U extent;
    // for example every 25 on a plot 250 wide.
    if (!ShowGrid->isChecked() || !(step > 0.0))
        step = plot_.ExtentU() / 10.0;
    painter.setPen(Qt::black);
    // A label under every tick, centred.
    for (double u : PlanViewTicks(plot_.MinU, plot_.MaxU, step)) {
        const QPointF a = mapping_.ToView(u, mirrorRows ? plot_.MaxV : plot_.MinV);
        const double x = a.x();
        painter.drawLine(QPointF(x, frame.bottom()), QPointF(x, frame.bottom() + 4));
        const QString label = PlanViewTickLabel(u, step, rectUnit());
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2.0, frame.bottom() + metrics.height() + 2),
                         label);
        if (ShowGrid->isChecked()) {
            painter.setPen(Qt::lightGray);
            painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
            painter.setPen(Qt::black);
        }
    }
    // V ticks use the same step and are drawn to the left of the frame, with labels right-aligned
    // to them.
    for (double v : PlanViewTicks(plot_.MinV, plot_.MaxV, step)) {
        const double y = mapping_.ToView(plot_.MinU, v).y();
        painter.drawLine(QPointF(frame.left() - 4, y), QPointF(frame.left(), y));
        const QString label = PlanViewTickLabel(v, step, rectUnit());
        painter.drawText(QPointF(frame.left() - 6 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2.0),
                         label);
        if (ShowGrid->isChecked()) {
            painter.setPen(Qt::lightGray);
            painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
            painter.setPen(Qt::black);
        }
    }
    painter.end();
    PlanView->Canvas = canvas;
    PlanView->update();
}

// Rectifies the loaded checked images over the visible part of the area at one sample per view
// pixel, and draws the result into the plan view.
void TRectificationForm::runPreviewInto(QPainter& painter, const TRectificationArea& area)
{
    std::vector<TImageRecord*> images = checkedImages(true);
    if (images.empty() || !area.Valid())
        return;
    // Only the part of the area inside the plot frame is computed: a plot area much smaller than the
    // area asked for a picture far larger than the view, beyond the memory there is.
    TRectificationArea shown = area;
    shown.MinU = std::max(area.MinU, plot_.MinU);
    shown.MaxU = std::min(area.MaxU, plot_.MaxU);
    shown.MinV = std::max(area.MinV, plot_.MinV);
    shown.MaxV = std::min(area.MaxV, plot_.MaxV);
    if (!shown.Valid())
        return;
    const QRectF rect =
        QRectF(mapping_.ToView(shown.MinU, shown.MinV), mapping_.ToView(shown.MaxU, shown.MaxV)).normalized();
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    // A picture one pixel wide or high, or smaller, is not computed.
    if (width <= 1 || height <= 1)
        return;
    const int code = MethodCode();
    if (!surfaceReady(code))
        return;
    const TmcmImage* reference = referencePicture(images);
    // The images' coordinate systems are set before the run; done restores them from the backup.
    setCoordinateSystems(images, code);
    // Preview index cells are the smaller extent over 200; for example 1 unit for an area of 200
    // by 300.
    if (code == 7 && !buildMeshIndex(area, 200.0)) {
        ShowMessageBox(QStringLiteral("Index grid could not be created"), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        return;
    }
    // One view pixel a sample, from the area's minimum up to and including its maximum: the picture
    // is two pixels larger than the rectangle.
    TRectificationArea preview = shown;
    // For example an extent of 100 drawn 400 pixels wide gives 0.25 a sample.
    preview.ResU = shown.ExtentU() / width;
    preview.ResV = shown.ExtentV() / height;
    TImageRecord target;
    target.Picture = targetPicture(*reference, width + 2, height + 2);
    if (!target.Picture) {
        // A preview picture that could not be made showed nothing and said nothing.
        message(NoImageMemoryText(width + 2, height + 2));
        return;
    }
    const TRectificationRun run = rectificationRun(images, preview);
    RectificationParameters parameters = RectificationParametersOf(run, target);
    // The window covers the whole target picture, margin pixels included.
    parameters.Window = QRect(0, 0, width + 2, height + 2);
    int status = 0;
    {
        TWaitCursor wait;
        host_.ShowProgressBar();
        status = RectifyImages(parameters, &host_);
        host_.HideProgressBar();
    }
    if (status == 0) {
        // previewRect_ records where the picture was drawn, in view pixels.
        previewRect_ = QRectF(rect.topLeft(), QSizeF(width + 2, height + 2));
        painter.drawImage(rect.topLeft(), target.Picture->Image());
        // The thumbnail shows the preview's result, not the current image.
        showThumbnail(target.Picture.get());
    }
}

// The picture whose format the result takes: the last colour one, else the first.
const TmcmImage* TRectificationForm::referencePicture(const std::vector<TImageRecord*>& images)
{
    // Callers pass loaded images only, as each picture is dereferenced without a test.
    const TmcmImage* reference = nullptr;
    for (TImageRecord* image : images) {
        if (!reference)
            reference = image->Picture.get();
        if (image->Picture->ImageFormat() == IF_RGB24)
            reference = image->Picture.get();
    }
    return reference;
}

void TRectificationForm::setCoordinateSystems(const std::vector<TImageRecord*>& images, int code)
{
    // Codes up to 4 set system 3 and all others system 2 on every image passed, in place.
    for (TImageRecord* image : images)
        image->Orientation.Exterior.CoordSystem = code <= 4 ? 3 : 2;
}

// The point cloud (method 6) or the mesh (method 7) the method needs is there.
bool TRectificationForm::surfaceReady(int code) const
{
    return !((code == 6 && !(body_ && body_->PointCloud)) ||
             (code == 7 && !(body_ && !body_->Triangles.Triangles.empty())));
}

// The mesh's index grid with cells of the area's smaller extent divided by divisions; false when empty.
bool TRectificationForm::buildMeshIndex(const TRectificationArea& area, double divisions)
{
    body_->Triangles.GridCellWidth = body_->Triangles.GridCellHeight =
        std::min(area.ExtentU(), area.ExtentV()) / divisions;
    int cells = 0;
    // cells receives the number of grid cells built.
    BuildTriangleGrid(FunctionSettings.RectificationOptions.CoordinatePlane, body_, cells);
    return cells != 0;
}

std::unique_ptr<TmcmImage> TRectificationForm::targetPicture(const TmcmImage& reference, int width, int height)
{
    // Same format as the reference, filled with the layout's background colour; callers test the
    // result for null.
    return CreateImageAs(reference, width, height, LayoutSettings.BackgroundColor);
}

// The run of the preview and of Create: the settings' options over the given images and area.
TRectificationRun TRectificationForm::rectificationRun(const std::vector<TImageRecord*>& images,
                                                       const TRectificationArea& area) const
{
    // Options come from the function settings; the body's cloud and mesh are attached when there
    // is a body.
    TRectificationRun run = RectificationRunFromSettings(images, area);
    run.Dtm = body_ ? body_->PointCloud.get() : nullptr;
    run.Mesh = body_ ? &body_->Triangles : nullptr;
    // The body's fitted plane goes with the run: without it the best-fit plane rectified nothing.
    if (body_)
        BodyFittedPlane(*body_, run.Element);
    return run;
}

void TRectificationForm::showThumbnail(const TmcmImage* picture)
{
    // A null or empty picture clears the label.
    if (!picture || picture->IsEmpty()) {
        Thumbnail->clear();
        return;
    }
    Thumbnail->setPixmap(QPixmap::fromImage(picture->Image().scaled(Thumbnail->size(), Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation)));
}

// Shows the pixel offset from the frame margins, the plane coordinates under the pointer and the
// canvas colour there.
void TRectificationForm::ViewMouseMoved(const QPointF& p)
{
    if (!mappingValid_)
        return;
    double u = 0.0, v = 0.0;
    mapping_.FromView(p, u, v);
    const QPoint pixel = p.toPoint();
    QRgb colour = qRgb(255, 255, 255);
    // Outside the canvas the colour reads as white.
    if (PlanView->Canvas.rect().contains(pixel))
        colour = PlanView->Canvas.pixel(pixel);
    const QFontMetrics metrics(PlanView->font());
    const int marginX = metrics.horizontalAdvance(QStringLiteral("123456789.000")) + 10;
    const int marginY = metrics.height() + 10;
    StatusPanels[2]->setText(QString::number(pixel.x() - marginX) + QStringLiteral("/")
                             + QString::number(pixel.y() - marginY) + QStringLiteral("  X=")
                             + QString::number(u, 'f', 2) + QStringLiteral("  Y=") + QString::number(v, 'f', 2)
                             + QStringLiteral("  R=") + QString::number(qRed(colour)) + QStringLiteral(" G=")
                             + QString::number(qGreen(colour)) + QStringLiteral(" B=")
                             + QString::number(qBlue(colour)));
}

// A drag becomes the new area after confirmation; refused, the view is redrawn without the red
// outline, accepted, it is redrawn and the new area is outlined in red.
void TRectificationForm::ViewDragged(const QPointF& from, const QPointF& to)
{
    if (!mappingValid_)
        return;
    TRectificationArea area = area_;
    if (!AreaFromDrag(mapping_, from, to, area))
        return;
    drawAreaRed(area);
    if (!confirmRegion(area)) {
        RedrawView();
        return;
    }
    area_ = area;
    showArea();
    areaChanged();
    RedrawView();
    drawAreaRed(area_);
}

// A region taken from the view is outlined in red until the view is drawn again.
void TRectificationForm::drawAreaRed(const TRectificationArea& area)
{
    if (!mappingValid_ || PlanView->Canvas.isNull())
        return;
    QPainter painter(&PlanView->Canvas);
    painter.setPen(Qt::red);
    painter.drawRect(QRectF(mapping_.ToView(area.MinU, area.MinV), mapping_.ToView(area.MaxU, area.MaxV)).normalized());
    painter.end();
    PlanView->update();
}

void TRectificationForm::CopyView()
{
    // Copies the rendered canvas; the dashed drag band is not part of it.
    QApplication::clipboard()->setImage(PlanView->Canvas);
}

// ---- Create -----------------------------------------------------------------------------------

void TRectificationForm::Create()
{
    // Checks the input with messages, rectifies the loaded checked images over the full area into
    // a new picture and adds it to the project.
    if (!takeInput())
        return;
    const TRectificationArea area = area_;
    std::vector<TImageRecord*> images = checkedImages(true);
    if (images.empty())
        return;
    const TmcmImage* reference = referencePicture(images);
    // The size test uses the reference's format and the area's pixel counts, before any memory is
    // taken.
    if (RectifiedImageTooLarge(reference->ImageFormat(), area.Width, area.Height)) {
        ShowMessageBox(QStringLiteral("Output image too large"), MessageKind::Error, ButtonBit(MessageButton::OK));
        return;
    }
    const bool mosaic = FunctionSettings.RectificationOptions.RectificationMode == 1;
    // A single rectification is named after the image it rectifies, not the one highlighted in the list.
    QString name = FreeProductImageName(RectifiedImageName(mosaic, images.front()->ImageNumber, host_.NewImageCounter()));
    // Asks for the file name; any answer other than Yes cancels.
    if (AskSingleValue(QStringLiteral("Create image mosaic?\nNew image size: ") + QString::number(area.Width)
                           + QStringLiteral("x") + QString::number(area.Height) + QStringLiteral(" px"),
                       QStringLiteral("File name"), name, 4) != mrYes)
        return;

    const int code = MethodCode();
    if (!surfaceReady(code))
        return;
    // Create's index cells are the smaller extent over 100, twice as wide as the preview's.
    if (code == 7 && !buildMeshIndex(area, 100.0))
        return;
    setCoordinateSystems(images, code);
    auto record = std::make_unique<TImageRecord>();
    record->Picture = targetPicture(*reference, area.Width, area.Height);
    if (!record->Picture) {
        // A picture that could not be made ended Create without a word.
        message(NoImageMemoryText(area.Width, area.Height));
        return;
    }
    const TRectificationRun run = rectificationRun(images, area);
    int status = 0;
    {
        TWaitCursor wait;
        host_.ShowProgressBar();
        TMessageWindow& note = MessageWindow();
        note.ShowWaitMessage(QStringLiteral("Rectification"));
        // Abort is polled from the host's progress bar and from the wait message.
        status = RunRectification(run, *record, &host_, [this, &note] {
            return host_.ProgressAborted() || note.Aborted();
        });
        note.hide();
        host_.HideProgressBar();
    }
    // An aborted or failed run adds nothing.
    if (status != 0) {
        if (status != Status::Cancelled)
            message(QStringLiteral("Calculation error (") + QString::number(status) + QStringLiteral(")"));
        return;
    }
    // The plot area, or the area when no plot area is set, is stored in the body and in the
    // layout.
    plot_ = plotValid_ ? plot_ : area;
    storeAreaInBody(plot_);
    StoreLayoutRectificationArea(plot_);
    // The new image's orientation maps its pixels onto the area, with the mirroring of the run and
    // the current plane.
    SetRectifiedImageOrientation(record->Orientation, area, run.MirrorColumns, run.MirrorRows,
                                 FunctionSettings.RectificationOptions.CoordinatePlane);
    record->Picture->SetModified(true);
    record->Modified = true;
    // Ownership passes to the project; if the image was not added, it is taken back and deleted.
    TImageRecord* raw = record.release();
    host_.AddImageToProject(raw, name, 0);
    if (ProjectImages.IndexOfObject(raw) < 0) {
        record.reset(raw);
        return;
    }
    // The new image is no source of this dialog: its orientation needs no restoring.
    if (CurrentProject)
        CurrentProject->Modified = true;
    fillImageList();
    host_.UpdateImageTree();
}

// ---- Rectangle dialog -------------------------------------------------------------------------

TEditRectForm::TEditRectForm(QWidget* parent) : QDialog(parent)
{
    // A small dialog that edits Area as a reference point with distances to its minimum and
    // maximum on each axis.
    setWindowTitle(QStringLiteral("Define area"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Reference point"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min."), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Max."), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("X"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Y"), this), 2, 0);
    // Six edits in two rows: reference, distance to the minimum and distance to the maximum, first
    // for X and then for Y.
    for (int i = 0; i < 6; ++i) {
        Edits[i] = new QLineEdit(this);
        grid->addWidget(Edits[i], 1 + i / 3, 1 + i % 3);
        // The totals update on every keystroke, and OK is disabled while any edit does not parse.
        connect(Edits[i], &QLineEdit::textEdited, this, [this] { distanceEdited(); });
    }
    for (int i = 0; i < 2; ++i) {
        Totals[i] = new QLabel(this);
        grid->addWidget(Totals[i], 1 + i, 4);
    }
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    grid->addWidget(OkButton, 3, 2);
    grid->addWidget(cancel, 3, 3);
    connect(OkButton, &QPushButton::clicked, this, [this] {
        TRectAroundPoint rect;
        const int bad = readAll(rect);
        // The first unreadable edit is refused and the dialog stays open.
        if (bad >= 0) {
            RefuseEdit(Edits[size_t(bad)]);
            return;
        }
        // Writes the rectangle around the point back into Area before closing.
        ApplyRectAroundPoint(rect, Area);
        done(mrOK);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TEditRectForm::~TEditRectForm() = default;

void TEditRectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    // Splits Area into a reference point and a distance to each side; the texts and exact values
    // shown are kept for readAll.
    const TRectAroundPoint rect = RectAroundPoint(Area, RefU, RefV);
    const double values[6] = {rect.RefU, rect.ToMinU, rect.ToMaxU, rect.RefV, rect.ToMinV, rect.ToMaxV};
    for (int i = 0; i < 6; ++i) {
        ShowValueInEdit(Edits[i], values[i], 0, 0, LengthFamily, Unit, 0, Decimals, false);
        shownValues_[size_t(i)] = values[i];
        shownTexts_[size_t(i)] = Edits[i]->text();
    }
    distanceEdited();
}

// Returns -1 with rect filled, or the index of the first edit that does not parse as a finite
// length.
int TEditRectForm::readAll(TRectAroundPoint& rect) const
{
    double v[6];
    for (int i = 0; i < 6; ++i) {
        // Mends OK without edits moving the area: a text left as shown keeps its value, not its rounding.
        if (Edits[i]->text() == shownTexts_[size_t(i)]) {
            v[i] = shownValues_[size_t(i)];
            continue;
        }
        if (!ParseLengthUnit(CommaToPoint(Edits[i]->text().trimmed()), Unit, v[i]) || !std::isfinite(v[i]))
            return i;
    }
    // Reordered from the edit layout, reference then minimum then maximum per row, into the
    // struct's order: both references, then the U distances, then the V distances.
    rect = {v[0], v[3], v[1], v[2], v[4], v[5]};
    return -1;
}

// Each total is the sum of the two distances on its axis; for example 30 and 20 give 50.
void TEditRectForm::distanceEdited()
{
    TRectAroundPoint rect;
    const bool ok = readAll(rect) < 0;
    OkButton->setEnabled(ok);
    if (!ok)
        return;
    Totals[0]->setText(FormatValueUnit(rect.ToMinU + rect.ToMaxU, LengthFamily, Unit, 0, Decimals, true));
    Totals[1]->setText(FormatValueUnit(rect.ToMinV + rect.ToMaxV, LengthFamily, Unit, 0, Decimals, true));
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterRectificationDialogs()
{
    // Registered by name for FindDialogFactory and RunRegisteredDialog; the area dialog ignores
    // the host.
    RegisterDialog(QStringLiteral("TRectificationForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TRectificationForm(host, parent);
    });
    RegisterDialog(QStringLiteral("TEditRectForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TEditRectForm(parent); });
}
