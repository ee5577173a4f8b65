/*
 * Two dialogs: an interval entry and the eccentricity simulation, which projects a 3D circle or
 * sphere into the checked project images and studies the ellipses it makes. ReadParameters copies
 * the edits into Settings and the clicked image's orientation copy; runOnce and BatchClick pass
 * them to SimulateEllipses or RunEllipseBatch, which fill Records (one TEllipseRecord per image)
 * and CentreTrack. showRecord and paintEllipse show one record's image-space values and drawing,
 * intersectCentres turns the ellipse centres into a 3D point compared with the nominal centre, and
 * writeLog writes the run to the output log. An interval chosen on one edit makes CalculateClick
 * run once per interval value, writing each value into that edit before ReadParameters reads it.
 * Records, RecordsCircle and the intersection fields are the state these methods share and
 * showEvent and done reset.
 */
#include "EllipseSimulationForm.h"
#include "FrameParts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

#include "Bodies.h"
#include "CanvasDrawing.h"
#include "CameraModel.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectRows.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Rotations.h"
#include "SelectForms.h"
#include "Settings.h"
#include "SimulationLoopGuard.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

// Help keyword of this dialog, also given to the step-wise interval question.
const QString kEllipseSimHelp = QStringLiteral("Simulation_Ellipsen");
// Light green marking the one edit an interval drives; ellipseSimNormalColor compares against it
// exactly.
const QColor kEllipseSimIntervalColor(0xc0, 0xff, 0xc0);

// The interval edit's light green goes into the palette the edit readers mark through.
void ellipseSimIntervalColor(QLineEdit* edit)
{
    // Only the Base role changes, so the rest of the edit's palette stays as it was.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, kEllipseSimIntervalColor);
    edit->setPalette(palette);
}

// The interval edit back to the normal colour; the readers' invalid mark stays.
void ellipseSimNormalColor(QLineEdit* edit)
{
    // Only an edit that still shows the green is reset through MarkReadEdit; a null edit is
    // ignored.
    if (edit && edit->palette().color(QPalette::Base) == kEllipseSimIntervalColor)
        MarkReadEdit(edit, true);
}

// A view painted by a callback.
class ellipseSimPaintBox : public QWidget {
public:
    // The callback receives the widget itself and does all its painting.
    ellipseSimPaintBox(QWidget* parent, std::function<void(QWidget&)> paint) : QWidget(parent), paint_(std::move(paint))
    {
        // Low enough for the dialog with all its caption rows to fit a 768-pixel screen.
        setMinimumSize(200, 128);
    }

protected:
    // Every paint event goes to the callback, which opens its own QPainter on the widget.
    void paintEvent(QPaintEvent*) override { paint_(*this); }

private:
    std::function<void(QWidget&)> paint_;
};

// Value labels for the read-out grids, all given one minimum width so that the columns do not jump
// as values change.
QLabel* ellipseSimValue(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Room for a value with six decimals and four integer digits (image scale numbers in the thousands).
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000.000000")));
    return label;
}

}  // namespace

// ---- Interval dialog -------------------------------------------------------------------------

TSimuIntervalForm::TSimuIntervalForm(const TSimulationInterval& interval, QWidget* parent)
    : QDialog(parent), Interval(interval)
{
    // The edits start with the given interval's values; Interval holds the result only after OK.
    setWindowTitle(QStringLiteral("Intervalleingabe"));
    auto* grid = new QGridLayout(this);
    MinimumEdit = new QLineEdit(IntervalValueText(interval.Minimum), this);
    MaximumEdit = new QLineEdit(IntervalValueText(interval.Maximum), this);
    DeltaEdit = new QLineEdit(IntervalValueText(interval.Delta), this);
    grid->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 0);
    grid->addWidget(MinimumEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximum"), this), 1, 0);
    grid->addWidget(MaximumEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Delta"), this), 2, 0);
    grid->addWidget(DeltaEdit, 2, 1);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    grid->addWidget(OkButton, 3, 0);
    grid->addWidget(CancelButton, 3, 1);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSimuIntervalForm::OkClick()
{
    // ReadSimulationInterval writes into Interval; only a successful read closes the dialog,
    // otherwise it stays open for a correction.
    if (ReadSimulationInterval(MinimumEdit->text(), MaximumEdit->text(), DeltaEdit->text(), Interval))
        accept();
}

// ---- Eccentricity dialog ---------------------------------------------------------------------

TSimuEllipseForm::TSimuEllipseForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    // Builds the circle, image list, image space, intersection, batch and log groups and connects
    // their buttons; showEvent, not the constructor, resets the run state.
    setWindowTitle(QStringLiteral("Eccentricity"));
    auto* layout = new QGridLayout(this);

    // 3D circle
    auto* circle = new QGroupBox(QStringLiteral("3D circle"), this);
    auto* c = new QGridLayout(circle);
    // Three values to a row, so that the column stays within a 768-pixel screen.
    auto* nominal = new QGroupBox(QStringLiteral("Nominal values"), circle);
    auto* nl = new QGridLayout(nominal);
    // Point number 1 matches the centre number showEvent gives Settings.
    NumberEdit = new QLineEdit(QStringLiteral("1"), nominal);
    PickButton = new QPushButton(QStringLiteral("..."), nominal);
    nl->addWidget(new QLabel(QStringLiteral("Pt.No."), nominal), 0, 0);
    nl->addWidget(NumberEdit, 0, 1, 1, 3);
    nl->addWidget(PickButton, 0, 4, 1, 2);
    // X, Y and Z share row 1: label in column 2i and edit in column 2i + 1.
    const char* centreNames[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        CentreEdits[size_t(i)] = new QLineEdit(QStringLiteral("0"), nominal);
        nl->addWidget(new QLabel(QLatin1String(centreNames[i]), nominal), 1, 2 * i);
        nl->addWidget(CentreEdits[size_t(i)], 1, 2 * i + 1);
    }
    c->addWidget(nominal, 0, 0, 1, 3);
    auto* parameters = new QGroupBox(QStringLiteral("Circle parameters"), circle);
    auto* pl = new QGridLayout(parameters);
    // Radius 10 and count 8 lie inside the ranges ReadParameters accepts (radius 0.001..10000,
    // count 5..100000).
    RadiusEdit = new QLineEdit(QStringLiteral("10"), parameters);
    pl->addWidget(new QLabel(QStringLiteral("r"), parameters), 0, 0);
    pl->addWidget(RadiusEdit, 0, 1);
    CountEdit = new QLineEdit(QStringLiteral("8"), parameters);
    pl->addWidget(new QLabel(QStringLiteral("n"), parameters), 0, 2);
    pl->addWidget(CountEdit, 0, 3);
    const char* angleNames[] = {"ω", "φ", "κ"};
    for (int i = 0; i < 3; ++i) {
        AngleEdits[size_t(i)] = new QLineEdit(QStringLiteral("0"), parameters);
        pl->addWidget(new QLabel(QString::fromUtf8(angleNames[i]), parameters), 1, 2 * i);
        pl->addWidget(AngleEdits[size_t(i)], 1, 2 * i + 1);
    }
    c->addWidget(parameters, 1, 0, 1, 3);
    auto* object = new QGroupBox(QStringLiteral("Object"), circle);
    auto* ob = new QGridLayout(object);
    ObjectNameEdit = new QLineEdit(QStringLiteral("Circle"), object);
    ObjectButton = new QPushButton(QStringLiteral("Object"), object);
    ObjectButton->setToolTip(QStringLiteral("3D-Objekt mit Kreispunkten anlegen"));
    CircleButton = new QRadioButton(QStringLiteral("3D circle"), object);
    SphereButton = new QRadioButton(QStringLiteral("Sphere"), object);
    CircleButton->setChecked(true);
    ob->addWidget(ObjectNameEdit, 0, 0, 1, 2);
    ob->addWidget(ObjectButton, 0, 2);
    ob->addWidget(CircleButton, 1, 0, 1, 2);
    ob->addWidget(SphereButton, 1, 2);
    c->addWidget(object, 2, 0, 1, 3);
    auto* orientation = new QGroupBox(QStringLiteral("Exterior orientation"), circle);
    auto* o = new QGridLayout(orientation);
    const char* orientationNames[] = {"X0", "Y0", "Z0", "ω", "φ", "κ"};
    // The six orientation edits start empty; ImageClicked fills them, and ReadParameters reads
    // them only after an image was clicked.
    for (int i = 0; i < 6; ++i) {
        OrientationEdits[size_t(i)] = new QLineEdit(orientation);
        o->addWidget(new QLabel(QString::fromUtf8(orientationNames[i]), orientation), i, 0);
        o->addWidget(OrientationEdits[size_t(i)], i, 1);
    }
    c->addWidget(orientation, 3, 0, 1, 3);
    // The circle and the batch share the first column; the output log runs under all three.
    auto* left = new QVBoxLayout;
    left->addWidget(circle);
    // The left column spans rows 0 and 1, next to the images in column 1 and the image space and
    // intersection in column 2.
    layout->addLayout(left, 0, 0, 2, 1);

    // Images
    auto* images = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(images);
    // An image reached with the keys is taken as a click on it.
    ImageList = NewKeyChoiceList([this](int row) { ImageClicked(row); }, images);
    ImageList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Image numbers are short: the room goes to the image-space values.
    ImageList->setMaximumWidth(ImageList->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 40);
    imagesLayout->addWidget(ImageList);
    layout->addWidget(images, 0, 1, 2, 1);

    // Image space
    auto* space = new QGroupBox(QStringLiteral("Image space"), this);
    auto* s = new QGridLayout(space);
    // Column heads over the value rows that follow, from the first value column on.
    int row = 0;
    // Writes a row of column heads starting in column 1 and moves the shared row counter on.
    const auto addHeads = [&](std::initializer_list<const char*> heads) {
        int column = 1;
        for (const char* head : heads)
            s->addWidget(new QLabel(QString::fromUtf8(head), space), row, column++);
        ++row;
    };
    // The heads follow the order in which showRecord fills EllipseLabels 0..7.
    addHeads({"x'", "y'", "a", "b", "\u03b1", "s0", "mb", "a/b"});
    // Makes one value label per pointer, stores it through the pointer and places it after the row
    // title, then moves the row counter on.
    const auto addRow = [&](const QString& title, std::initializer_list<QLabel**> labels) {
        s->addWidget(new QLabel(title, space), row, 0);
        int column = 1;
        for (QLabel** label : labels) {
            *label = ellipseSimValue(space);
            s->addWidget(*label, row, column++);
        }
        ++row;
    };
    addRow(QStringLiteral("Circle center"), {&CentreLabels[0], &CentreLabels[1]});
    StoreCentreButton = new QPushButton(QStringLiteral("+"), space);
    StoreCentreButton->setToolTip(QStringLiteral("Bildpunkt speichern"));
    // row - 1 because addRow has already moved on; column 9 lies right of the eight ellipse
    // values.
    s->addWidget(StoreCentreButton, row - 1, 9);
    addRow(QStringLiteral("Ellipse adjustment"),
           {&EllipseLabels[0], &EllipseLabels[1], &EllipseLabels[2], &EllipseLabels[3], &EllipseLabels[4],
            &EllipseLabels[5], &EllipseLabels[6], &EllipseLabels[7]});
    StoreEllipseButton = new QPushButton(QStringLiteral("+"), space);
    StoreEllipseButton->setToolTip(QStringLiteral("Bildpunkt speichern"));
    s->addWidget(StoreEllipseButton, row - 1, 9);
    // The two store buttons give their room to the values.
    for (QPushButton* button : {StoreCentreButton, StoreEllipseButton})
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("+")) + 24);
    addHeads({"dx'", "dy'"});
    addRow(QStringLiteral("Eccentricity"), {&EccentricityLabels[0], &EccentricityLabels[1]});
    addHeads({"x'", "y'", "n"});
    addRow(QStringLiteral("Centroid Circle points"), {&CentroidLabels[0], &CentroidLabels[1]});
    StarCountEdit = new QLineEdit(QStringLiteral("8"), space);
    addRow(QStringLiteral("Centroid Star operator"), {&StarLabels[0], &StarLabels[1]});
    // Column 3 sits under the head n of the heads row above, beside the two star values.
    s->addWidget(StarCountEdit, row - 1, 3);
    auto* options = new QGroupBox(QStringLiteral("Options"), space);
    auto* op = new QGridLayout(options);
    UnitBox = new QComboBox(options);
    // The combo index is the length-unit index showRecord converts with.
    for (int u = 0; u < UnitCount(LengthFamily); ++u)
        UnitBox->addItem(UnitName(LengthFamily, u));
    DistortionBox = new QCheckBox(QStringLiteral("with distortion"), options);
    for (QLabel*& label : CorrectedLabels) {
        label = ellipseSimValue(options);
        label->setToolTip(QStringLiteral("Ellipse centre corrected for distortion"));
    }
    CalculateButton = new QPushButton(QStringLiteral("Calculate ellipses"), options);
    StepwiseBox = new QCheckBox(QStringLiteral("step-wise"), options);
    TestButton = new QPushButton(QStringLiteral("Test"), options);
    op->addWidget(UnitBox, 0, 0);
    op->addWidget(DistortionBox, 0, 1);
    op->addWidget(CorrectedLabels[0], 0, 2);
    op->addWidget(CorrectedLabels[1], 0, 3);
    op->addWidget(CalculateButton, 1, 0);
    op->addWidget(StepwiseBox, 1, 1);
    op->addWidget(TestButton, 1, 2);
    // The options group takes its own full-width row, and row moves past it.
    s->addWidget(options, row++, 0, 1, 10);
    ZoomBar = new QSlider(Qt::Horizontal, space);
    // The slider value is the number of screen pixels per image unit in paintEllipse; 0 collapses
    // the drawing to its centre.
    ZoomBar->setRange(0, 1000);
    ZoomBar->setValue(100);
    s->addWidget(ZoomBar, row++, 0, 1, 6);
    EllipseView = new ellipseSimPaintBox(space, [this](QWidget& w) { paintEllipse(w); });
    auto* image = new QGroupBox(QStringLiteral("Image"), space);
    ImageView = new ellipseSimPaintBox(image, [this](QWidget& w) { paintImage(w); });
    (new QVBoxLayout(image))->addWidget(ImageView);
    s->addWidget(EllipseView, row, 0, 1, 6);
    // The image group starts on the zoom bar's row and spans two rows, so it stands beside both
    // the bar and the ellipse view.
    s->addWidget(image, row - 1, 6, 2, 4);
    ++row;
    layout->addWidget(space, 0, 2);

    // Intersection
    auto* intersection = new QGroupBox(QStringLiteral("Intersection"), this);
    auto* in = new QGridLayout(intersection);
    auto* coordinates = new QGroupBox(QStringLiteral("3D coordinates"), intersection);
    auto* co = new QGridLayout(coordinates);
    const char* pointNames[] = {"Pt.No.", "X", "Y", "Z", "sX", "sY", "sZ"};
    for (int i = 0; i < 7; ++i) {
        co->addWidget(new QLabel(QLatin1String(pointNames[i]), coordinates), 0, i);
        PointLabels[size_t(i)] = ellipseSimValue(coordinates);
        co->addWidget(PointLabels[size_t(i)], 1, i);
    }
    StorePointButton = new QPushButton(QStringLiteral("+"), coordinates);
    StorePointButton->setToolTip(QStringLiteral("3D-Punkt speichern"));
    co->addWidget(StorePointButton, 1, 7);
    in->addWidget(coordinates, 0, 0, 1, 8);
    // One group of dX, dY, dZ labels in row 1 of the intersection grid, four columns wide from the
    // given column.
    const auto differences = [&](const QString& title, std::array<QLabel*, 3>& labels, int column) {
        auto* group = new QGroupBox(title, intersection);
        auto* g = new QGridLayout(group);
        const char* names[] = {"dX", "dY", "dZ"};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(new QLabel(QLatin1String(names[i]), group), 0, i);
            labels[size_t(i)] = ellipseSimValue(group);
            g->addWidget(labels[size_t(i)], 1, i);
        }
        in->addWidget(group, 1, column, 1, 4);
    };
    differences(QStringLiteral("Differences Nominal - Actual"), NominalDiffLabels, 0);
    differences(QStringLiteral("Differences Circle - Ellipse"), CircleDiffLabels, 4);
    IntersectionButton = new QPushButton(QStringLiteral("Intersection"), intersection);
    EllipseIntersectionButton = new QPushButton(QStringLiteral("Ellipse+Intersection"), intersection);
    StatusLabel = new QLabel(intersection);
    in->addWidget(IntersectionButton, 2, 0, 1, 2);
    in->addWidget(EllipseIntersectionButton, 2, 2, 1, 3);
    in->addWidget(StatusLabel, 2, 5, 1, 3);
    layout->addWidget(intersection, 1, 2);

    // Batch processing and output log
    auto* batch = new QGroupBox(QStringLiteral("Batch processing"), this);
    auto* b = new QGridLayout(batch);
    SourceBox = new QComboBox(batch);
    TargetEdit = new QLineEdit(batch);
    BatchButton = new QPushButton(QStringLiteral("Batch"), batch);
    BatchButton->setToolTip(QStringLiteral("Alle ausgewählten Punkte"));
    SaveImagePointsBox = new QCheckBox(QStringLiteral("Save image points"), batch);
    ContourPointsBox = new QCheckBox(QStringLiteral("Contour points"), batch);
    b->addWidget(new QLabel(QStringLiteral("Source object"), batch), 0, 0);
    b->addWidget(SourceBox, 0, 1);
    b->addWidget(new QLabel(QStringLiteral("Target object"), batch), 1, 0);
    b->addWidget(TargetEdit, 1, 1);
    b->addWidget(BatchButton, 2, 0);
    b->addWidget(SaveImagePointsBox, 2, 1);
    b->addWidget(ContourPointsBox, 2, 2);
    left->addWidget(batch);
    auto* output = new QGroupBox(QStringLiteral("Output log"), this);
    auto* ol = new QGridLayout(output);
    FileBox = new QCheckBox(QStringLiteral("File"), output);
    FileEdit = new QLineEdit(output);
    FileButton = new QPushButton(QStringLiteral("..."), output);
    CloseFileButton = new QPushButton(QStringLiteral("Close file"), output);
    ShowFileButton = new QPushButton(QStringLiteral("Show file"), output);
    LogCircleBox = new QCheckBox(QStringLiteral("Circle"), output);
    LogEllipseBox = new QCheckBox(QStringLiteral("Ellipse"), output);
    LogCoordinatesBox = new QCheckBox(QStringLiteral("3D coordinates"), output);
    for (QCheckBox* box : {LogCircleBox, LogEllipseBox, LogCoordinatesBox})
        box->setChecked(true);
    ol->addWidget(FileBox, 0, 0);
    ol->addWidget(FileEdit, 0, 1);
    ol->addWidget(FileButton, 0, 2);
    ol->addWidget(CloseFileButton, 0, 3);
    ol->addWidget(ShowFileButton, 0, 4);
    ol->addWidget(LogCircleBox, 1, 0);
    ol->addWidget(LogEllipseBox, 1, 1);
    ol->addWidget(LogCoordinatesBox, 1, 2);
    layout->addWidget(output, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Builds the Close and Help buttons into the row and hands them back through CloseButton and
    // HelpButton.
    AddCloseHelpButtons(this, buttons, CloseButton, HelpButton);
    layout->addLayout(buttons, 3, 0, 1, 3);
    // Rows closer than the style's spacing, so that the dialog fits a 768-pixel screen.
    for (QGridLayout* grid : findChildren<QGridLayout*>())
        grid->setVerticalSpacing(2);
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (QLayout* inner = group->layout())
            inner->setContentsMargins(6, 2, 6, 2);

    // Interval pop-ups on the circle and orientation edits.
    std::vector<QLineEdit*> intervalEdits(CentreEdits.begin(), CentreEdits.end());
    intervalEdits.push_back(RadiusEdit);
    intervalEdits.insert(intervalEdits.end(), AngleEdits.begin(), AngleEdits.end());
    intervalEdits.insert(intervalEdits.end(), OrientationEdits.begin(), OrientationEdits.end());
    for (QLineEdit* edit : intervalEdits) {
        // The action belongs to its edit, and with ActionsContextMenu the edit's menu shows only
        // that action.
        auto* action = new QAction(QStringLiteral("Intervall"), edit);
        edit->addAction(action);
        edit->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(action, &QAction::triggered, this, [this, edit] { IntervalClick(edit); });
    }

    connect(ImageList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ImageClicked(ImageList->row(item)); });
    // Select all checks every image; the second entry, not kept, turns each check over; closing
    // the menu without a choice changes nothing.
    connect(ImageList, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* all = menu.addAction(QStringLiteral("Alle Auswählen"));
        menu.addAction(QStringLiteral("Auswahl wechseln"));
        QAction* chosen = menu.exec(ImageList->viewport()->mapToGlobal(at));
        for (int i = 0; chosen && i < ImageList->count(); ++i) {
            QListWidgetItem* item = ImageList->item(i);
            const bool on = chosen == all || item->checkState() != Qt::Checked;
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    });
    // Lets the user pick a point of the current object and copies its number and X, Y, Z into the
    // nominal edits, in object units with three more decimals than the layout setting.
    connect(PickButton, &QPushButton::clicked, this, [this] {
        if (!CurrentObject || !CurrentObject->Points)
            return;
        QStringList numbers;
        for (const ObjectPointRecord& p : CurrentObject->Points->Points)
            numbers << QString::number(p.PointNumber);
        TListSelectForm& list = ListSelectForm();
        list.setWindowTitle(QStringLiteral("Points"));
        list.SetMultiSelect(false);
        list.SourceItems = &numbers;
        if (RunModal(list) == QDialog::Accepted && !list.SelectedItems.isEmpty()) {
            ObjectPointRecord p;
            if (FindPointXYZText(*CurrentObject->Points, list.SelectedItems.front(), p) >= 0) {
                NumberEdit->setText(QString::number(p.PointNumber));
                const double values[3] = {p.X, p.Y, p.Z};
                for (int i = 0; i < 3; ++i)
                    ShowValueInEdit(CentreEdits[size_t(i)], values[i], 0, 0, LengthFamily,
                                    LayoutSettings.MetricUnitsObject, 0, std::max(0, LayoutSettings.DecimalsObject) + 3,
                                    false);
            }
        }
        // SourceItems pointed at the local list, so the shared selection form must let go of it
        // before the list is destroyed.
        list.SourceItems = nullptr;
    });
    connect(ObjectButton, &QPushButton::clicked, this, [this] { ObjectClick(); });
    connect(StoreCentreButton, &QPushButton::clicked, this, [this] { StoreCentresClick(false); });
    connect(StoreEllipseButton, &QPushButton::clicked, this, [this] { StoreCentresClick(true); });
    connect(CalculateButton, &QPushButton::clicked, this, [this] { CalculateClick(false); });
    connect(EllipseIntersectionButton, &QPushButton::clicked, this, [this] { CalculateClick(true); });
    connect(IntersectionButton, &QPushButton::clicked, this, [this] { IntersectionClick(); });
    connect(TestButton, &QPushButton::clicked, this, [this] { TestClick(); });
    connect(StorePointButton, &QPushButton::clicked, this, [this] { StorePointClick(); });
    connect(BatchButton, &QPushButton::clicked, this, [this] { BatchClick(); });
    // activated fires only on a user's choice, so filling the box in fillSourceBox changes no
    // current object.
    connect(SourceBox, &QComboBox::activated, this, [this](int index) {
        // The row's own object: by its name the first of two objects of one name became current.
        if (TBodyRecord* body = ObjectOfRow(SourceBox, index))
            CurrentObject = body;
    });
    connect(ZoomBar, &QSlider::valueChanged, EllipseView, qOverload<>(&QWidget::update));
    // A new display unit re-shows the same record converted.
    connect(UnitBox, &QComboBox::currentIndexChanged, this, [this](int) { showRecord(CurrentRecord); });
    // A file chosen here counts as agreed, so writeLog will not ask again before writing it; the
    // open log is closed first so the next run opens the new file.
    connect(FileButton, &QPushButton::clicked, this, [this] {
        TSaveFileDialog dialog(this, QStringLiteral("Save file"));
        dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
        if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            log_.Close();
            agreedLog_ = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
            FileEdit->setText(dialog.selectedFiles().first());
        }
    });
    connect(CloseFileButton, &QPushButton::clicked, this, [this] { log_.Close(); });
    // The log is closed before the memo shows the file whose name the field gives.
    connect(ShowFileButton, &QPushButton::clicked, this, [this] {
        log_.Close();
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(FileEdit->text().trimmed()));
    });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpButton, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kEllipseSimHelp); });
}

TSimuEllipseForm::~TSimuEllipseForm() = default;

// A restore after minimising keeps everything; any other showing starts over with all images
// unchecked, no clicked image, no records and no interval.
void TSimuEllipseForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ImageList->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        auto* item = new QListWidgetItem(QString::number(ProjectImages.Object(i)->ImageNumber), ImageList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    fillSourceBox();
    clicked_.reset();
    clickedImage_ = -1;
    CentreTrack.clear();
    Records.clear();
    CurrentRecord = -1;
    // The circle starts with point number 1 and radius 1 until ReadParameters reads the edits.
    Settings.Circle = CircleParameters{};
    Settings.Circle.Centre.PointNumber = 1;
    Settings.Circle.Radius = 1.0;
    {
        // Blocked so that setting the unit does not call showRecord.
        const QSignalBlocker block(UnitBox);
        UnitBox->setCurrentIndex(LayoutSettings.MetricUnitsImage);
    }
    // The interval edit loses its green before it is forgotten.
    ellipseSimNormalColor(IntervalEdit);
    IntervalEdit = nullptr;
    Interval.Active = false;
    FileBox->setChecked(false);
    log_.Close();
    QDialog::showEvent(event);
}

// Esc ends in reject() without a close event: the log was left uncommitted until the next showing.
void TSimuEllipseForm::done(int result)
{
    // Every way of closing passes here, so the log is closed and the run state dropped on each of
    // them.
    log_.Close();
    Records.clear();
    RecordsCircle = CircleParameters{};
    clicked_.reset();
    QDialog::done(result);
}

// The project's objects, the current one chosen; again after the dialog made or replaced one.
void TSimuEllipseForm::fillSourceBox()
{
    // Refills the box without signals and selects the current object's row.
    const QSignalBlocker block(SourceBox);
    SourceBox->clear();
    AddProjectObjectRows(SourceBox);
    SourceBox->setCurrentIndex(RowOfObject(SourceBox, CurrentObject));
}

// Reads the edits into Settings and the clicked orientation; the && chain stops at the first
// failed edit, leaving the later fields with their previous values.
bool TSimuEllipseForm::ReadParameters()
{
    const int objectUnit = LayoutSettings.MetricUnitsObject, angleUnit = LayoutSettings.AngleUnits;
    CircleParameters& c = Settings.Circle;
    // Points stored under a number of 0 or below were dropped when the project was read again.
    bool ok = ReadIntFromEdit(NumberEdit, c.Centre.PointNumber, 1, std::numeric_limits<int>::max(), NumberFamily, 0);
    // Centre and angles pass 0, 0 as their limits, unlike the radius, which is held to
    // 0.001..10000 in object units.
    ok = ok && ReadFloatFromEdit(CentreEdits[0], c.Centre.X, LengthFamily, objectUnit, 0, 0);
    ok = ok && ReadFloatFromEdit(CentreEdits[1], c.Centre.Y, LengthFamily, objectUnit, 0, 0);
    ok = ok && ReadFloatFromEdit(CentreEdits[2], c.Centre.Z, LengthFamily, objectUnit, 0, 0);
    ok = ok && ReadFloatFromEdit(RadiusEdit, c.Radius, LengthFamily, objectUnit, 0.001, 10000);
    ok = ok && ReadFloatFromEdit(AngleEdits[0], c.Omega, AngleFamily, angleUnit, 0, 0);
    ok = ok && ReadFloatFromEdit(AngleEdits[1], c.Phi, AngleFamily, angleUnit, 0, 0);
    ok = ok && ReadFloatFromEdit(AngleEdits[2], c.Kappa, AngleFamily, angleUnit, 0, 0);
    // At least five circle points and at least one star point are accepted, up to 100000 each.
    ok = ok && ReadIntFromEdit(CountEdit, Settings.PointCount, 5, 100000, NumberFamily, 0);
    ok = ok && ReadIntFromEdit(StarCountEdit, Settings.StarCount, 1, 100000, NumberFamily, 0);
    // The orientation edits are read only after an image was clicked; they change the copy in
    // clicked_, never the image's own orientation.
    if (ok && clicked_) {
        ExteriorOrientation& e = *clicked_;
        ok = ReadFloatFromEdit(OrientationEdits[0], e.X0, LengthFamily, objectUnit, 0, 0) &&
             ReadFloatFromEdit(OrientationEdits[1], e.Y0, LengthFamily, objectUnit, 0, 0) &&
             ReadFloatFromEdit(OrientationEdits[2], e.Z0, LengthFamily, objectUnit, 0, 0) &&
             ReadFloatFromEdit(OrientationEdits[3], e.Omega, AngleFamily, angleUnit, 0, 0) &&
             ReadFloatFromEdit(OrientationEdits[4], e.Phi, AngleFamily, angleUnit, 0, 0) &&
             ReadFloatFromEdit(OrientationEdits[5], e.Kappa, AngleFamily, angleUnit, 0, 0);
        // The rotation matrix is rebuilt from the read angles in rotation order 0.
        e.RotationOrder = 0;
        RotationMatrix(e.RotationMatrix, 0, e.Omega, e.Phi, e.Kappa);
    }
    // The green was a style sheet over the readers' invalid mark: a refused interval step ended the run unseen.
    if (IntervalEdit && IntervalEdit->palette().color(QPalette::Base) != ColorToQColor(EditColorInvalid))
        ellipseSimIntervalColor(IntervalEdit);
    // The sphere, distortion, correction and contour flags are copied on every read.
    Settings.Sphere = SphereButton->isChecked();
    Settings.WithDistortion = DistortionBox->isChecked();
    Settings.Corrections = LayoutSettings.ImageCorrections;
    Settings.ContourPoints = ContourPointsBox->isChecked();
    return ok;
}

// Checked rows in list order; rows whose text is not a number or whose image is gone are skipped.
std::vector<TImageRecord*> TSimuEllipseForm::checkedImages() const
{
    std::vector<TImageRecord*> images;
    for (int i = 0; i < ImageList->count(); ++i) {
        int number = 0;
        if (ImageList->item(i)->checkState() == Qt::Checked && TextToInt(ImageList->item(i)->text(), number))
            if (TImageRecord* image = GetImageRecord(ProjectImages, number))
                images.push_back(image);
    }
    return images;
}

// The edited orientation applies only with an active interval, a clicked image and exactly one
// checked image; otherwise none is passed.
const ExteriorOrientation* TSimuEllipseForm::intervalExterior() const
{
    return Interval.Active && clicked_ && checkedImages().size() == 1 ? clicked_.get() : nullptr;
}

// Puts the clicked image's exterior orientation into clicked_ and the edits, and shows its record
// when it is checked.
void TSimuEllipseForm::ImageClicked(int row)
{
    int number = 0;
    if (row < 0 || row >= ImageList->count() || !TextToInt(ImageList->item(row)->text(), number))
        return;
    const TImageRecord* image = GetImageRecord(ProjectImages, number);
    if (!image)
        return;
    clickedImage_ = number;
    clicked_ = std::make_unique<ExteriorOrientation>(image->Orientation.Exterior);
    const ExteriorOrientation& e = *clicked_;
    const double values[6] = {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa};
    for (int k = 0; k < 6; ++k) {
        if (k < 3)
            ShowValueInEdit(OrientationEdits[size_t(k)], values[k], 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject,
                            0, std::max(0, LayoutSettings.DecimalsObject) + 3, false);
        else
            ShowValueInEdit(OrientationEdits[size_t(k)], values[k], 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0,
                            std::max(0, LayoutSettings.DecimalsAngle) + 3, false);
    }
    // With several records of one image the last one found stays shown.
    for (size_t i = 0; i < Records.size(); ++i)
        if (Records[i].ImageNumber == number && ImageList->item(row)->checkState() == Qt::Checked)
            showRecord(int(i));
}

// One simulation run: returns false only when the edits cannot be read.
bool TSimuEllipseForm::runOnce(bool intersect)
{
    if (!ReadParameters())
        return false;
    CentreTrack.clear();
    // A single run stores no image points, unlike a batch with Save image points checked.
    const bool store = false;
    // CentreTrack was emptied first, so the image view shows only this run's centres.
    SimulateEllipses(checkedImages(), Settings, intervalExterior(), store, nullptr, Records, CentreTrack);
    // RecordsCircle keeps the circle these records came from, for the nominal differences and the
    // log.
    RecordsCircle = Settings.Circle;
    showRecord(Records.empty() ? -1 : int(Records.size()) - 1);
    if (intersect) {
        const int status = intersectCentres();
        // A non-zero status shows as Error=n, and the labels keep their last point when there are
        // too few images.
        StatusLabel->setText(status != 0 ? QStringLiteral("Error=") + QString::number(status) : QString());
        if (status != EllipseTooFewImages)
            showIntersection();
    }
    writeLog();
    return true;
}

// Returns the number of runs made: 0 or 1 without an interval, otherwise what RunIntervalSteps
// counts.
int TSimuEllipseForm::CalculateClick(bool intersect)
{
    int runs = 0;
    if (!Interval.Active || !IntervalEdit) {
        runs = runOnce(intersect) ? 1 : 0;
    } else {
        std::function<IntervalAnswer()> ask;
        // Only step-wise asks before each step; otherwise ask stays empty.
        if (StepwiseBox->isChecked())
            ask = [] {
                // Without its keyword, Help opened the topic of whichever message box had one last.
                const int answer = ShowMessageBoxHelp(QStringLiteral("Next interval step"), MessageKind::Confirmation,
                                                      ButtonSet({MessageButton::Yes, MessageButton::Abort,
                                                                 MessageButton::All, MessageButton::Help}),
                                                      kEllipseSimHelp);
                // All runs the remaining steps, Yes runs the next one, and any other answer stops.
                return answer == mrAll ? IntervalAnswer::All
                       : answer == mrYes ? IntervalAnswer::Yes
                                         : IntervalAnswer::Abort;
            };
        QLineEdit* edit = IntervalEdit;
        runs = RunIntervalSteps(IntervalValues(Interval), [&](double value) {
            // Each value is written into the driven edit with eight decimals so that runOnce's
            // ReadParameters reads it like a typed value.
            edit->setText(FloatToText(0, 8, value));
            return runOnce(intersect);
        }, ask);
    }
    // The image view is repainted once after all the runs.
    ImageView->update();
    return runs;
}

// Intersects the image rays of the records' ellipse centres and keeps the result unless there were
// too few images.
int TSimuEllipseForm::intersectCentres()
{
    // Pt.No. read since the run (by "Object") numbered the point it was not made for.
    const int number = Records.empty() ? Settings.Circle.Centre.PointNumber : Records.front().EllipseCentre.PointNumber;
    TEllipseIntersection result;
    // Returns into both points, EllipsePoint from the ellipse centres and CirclePoint from the
    // circle centres, with the status as the return value.
    result.Status = IntersectEllipseCentres(Records, number, result.EllipsePoint, result.CirclePoint);
    result.Nominal = RecordsCircle.Centre;
    takeIntersection(result);
    return result.Status;
}

// With too few images the previous point stays shown and storable.
void TSimuEllipseForm::takeIntersection(const TEllipseIntersection& result)
{
    if (result.Status == EllipseTooFewImages)
        return;
    EllipsePoint = result.EllipsePoint;
    CirclePoint = result.CirclePoint;
    NominalCentre = result.Nominal;
    // Only status 0 makes CirclePoint storable by the 3D +.
    HasCirclePoint = result.Status == 0;
}

// Intersects the records already made, without a new simulation, and logs them.
int TSimuEllipseForm::IntersectionClick()
{
    const int status = intersectCentres();
    StatusLabel->setText(status != 0 ? QStringLiteral("Error=") + QString::number(status) : QString());
    if (status != EllipseTooFewImages)
        showIntersection();
    writeLog();
    return status;
}

// Writes the current records and intersection to the log file when File is checked.
void TSimuEllipseForm::writeLog()
{
    if (!FileBox->isChecked())
        return;
    log_.Circle = LogCircleBox->isChecked();
    log_.Ellipse = LogEllipseBox->isChecked();
    log_.Coordinates = LogCoordinatesBox->isChecked();
    // Mends a file replaced unasked: a name typed into the field was opened for rewriting without the question.
    if (const QString name = FileEdit->text().trimmed(); !log_.IsOpen() && !name.isEmpty()) {
        const QString path = QFileInfo(ProtocolFileName(name)).absoluteFilePath();
        if (path != agreedLog_ && !ConfirmFileReplace(path)) {
            // Refusing turns the log off and says in status pane 2 which file was kept.
            FileBox->setChecked(false);
            if (host_)
                host_->ShowStatusText(2, QStringLiteral("Output log off: %1 was kept").arg(QFileInfo(path).fileName()));
            return;
        }
        agreedLog_ = path;
    }
    // A circle read since ("Object", "Test", the 3D "+") was logged with the old records, unlike the screen.
    log_.WriteRun(FileEdit->text().trimmed(), RecordsCircle, Records, EllipsePoint, NominalCentre);
}

// Runs the simulation over chosen points of the current object; returns -1 for missing input, a
// refused target or a cancelled choice, else the file or batch status.
int TSimuEllipseForm::BatchClick()
{
    const std::vector<TImageRecord*> images = checkedImages();
    // ReadParameters runs first, before any of the other conditions is tested, so the edits are
    // read even when the batch then refuses to start.
    if (!ReadParameters() || !CurrentObject || !CurrentObject->Points || CurrentObject->Points->Count == 0 ||
        images.empty())
        return -1;
    // A target named like the source object (kept below) ran the batch into no object, unsaid: refused, said.
    if (TBodyRecord* named = nullptr; !TargetEdit->text().trimmed().isEmpty() &&
                                      ProjectObjects.GetBody(TargetEdit->text().trimmed(), named) >= 0 &&
                                      named == CurrentObject) {
        ShowMessageBox(QStringLiteral("The target object must differ from the source object \"") + CurrentObject->Body +
                           QStringLiteral("\". Enter another name for the target object."),
                       MessageKind::Warning, ButtonSet({MessageButton::OK}));
        return -1;
    }
    QStringList numbers;
    for (const ObjectPointRecord& p : CurrentObject->Points->Points)
        numbers << QString::number(p.PointNumber);
    TListSelectForm& list = ListSelectForm();
    list.setWindowTitle(QStringLiteral("Points"));
    list.SetMultiSelect(true);
    // The kept list would otherwise start on the item of its last use, chosen.
    list.SelectedIndex = -1;
    list.SourceItems = &numbers;
    const int result = RunModal(list);
    // The form must not keep a pointer to the local list once it is closed.
    list.SourceItems = nullptr;
    if (result != QDialog::Accepted)
        return -1;
    XYZcoordinates points;
    // Chosen texts that match no point of the object are skipped.
    for (const QString& text : list.SelectedItems) {
        ObjectPointRecord p;
        if (FindPointXYZText(*CurrentObject->Points, text, p) >= 0)
            points.push_back(p);
    }
    // Before the target is replaced: a batch that cannot write its file leaves the objects as they are.
    TTextFile file;
    // A non-zero result of opening the batch file ends the batch with that status, before any
    // object changes.
    if (const int opened = OpenEllipseBatchFile(file); opened != 0)
        return opened;
    TCoordinateListXYZ* target = nullptr;
    const QString name = TargetEdit->text().trimmed();
    if (!name.isEmpty()) {
        TBodyRecord* old = nullptr;
        const int index = ProjectObjects.GetBody(name, old);
        // A target named like the source object deleted the object the batch runs on (and left it current).
        if (index >= 0 && old != CurrentObject) {
            ForgetBodyReferences(old);
            ProjectObjects.DeleteBody(index);
        }
        // No new object is made when the name found is the source itself; the batch then runs with
        // no target list.
        if (TBodyRecord* body = old == CurrentObject && index >= 0 ? nullptr : ProjectObjects.NewBody(name)) {
            if (!body->Points)
                body->Points = std::make_unique<TCoordinateListXYZ>(body);
            target = body->Points.get();
            markChanged();
        }
        fillSourceBox();
    }
    const bool store = SaveImagePointsBox->isChecked();
    int status = 0;
    TEllipseIntersection last;
    bool simulated = false;  // a point was started: the records are of the centre the batch left
    {
        // The guard keeps Batch and Close from being used during the loop; its Step decides
        // whether the next point goes ahead.
        TSimulationLoopGuard guard(this, host_, {BatchButton, CloseButton});
        status = RunEllipseBatch(file, images, Settings, intervalExterior(), points, store, target, Records,
                                 CentreTrack,
                                 [&](int done, int count) {
                                     const bool go = guard.Step(done, count);
                                     // simulated turns true at the first step allowed to go ahead
                                     // and stays true.
                                     simulated = simulated || go;
                                     return go;
                                 },
                                 &last);
    }
    // RecordsCircle changes only when at least one point was simulated, so a batch stopped at once
    // keeps the old circle.
    if (simulated)
        RecordsCircle = Settings.Circle;
    if (store)
        markChanged();
    if (!Records.empty())
        showRecord(int(Records.size()) - 1);
    // The batch's intersections stayed in the batch: the labels and "+" showed an older point.
    takeIntersection(last);
    if (last.Status != EllipseTooFewImages)
        showIntersection();
    ImageView->update();
    if (host_) {
        host_->UpdateObjectTree();
        host_->UpdateImageTree();
    }
    return status;
}

// Builds a test object from the records' projection centres and the circle; it needs records from
// an earlier run.
void TSimuEllipseForm::TestClick()
{
    if (!ReadParameters() || Records.empty())
        return;
    std::vector<Vector3> centres;
    // Records whose image is gone add no centre.
    for (const TEllipseRecord& r : Records)
        if (const TImageRecord* image = GetImageRecord(ProjectImages, r.ImageNumber))
            centres.push_back(
                Vector3{image->Orientation.Exterior.X0, image->Orientation.Exterior.Y0, image->Orientation.Exterior.Z0});
    const XYZcoordinates points = EllipseTestObjectPoints(centres, Settings.Circle, Settings.PointCount);
    if (points.empty() || !CheckNewSimulationObjectName(ObjectNameEdit->text()))
        return;
    // The object is named by the trimmed name edit after CheckNewSimulationObjectName accepted it.
    addObject(ProjectObjects.NewBody(ObjectNameEdit->text().trimmed()), points);
}

// Builds a circle or sphere object seen from the current list row's projection centre, or from the
// origin when no row gives an image.
void TSimuEllipseForm::ObjectClick()
{
    if (!ReadParameters())
        return;
    Vector3 viewpoint{0.0, 0.0, 0.0};
    const int row = ImageList->currentRow();
    int number = 0;
    if (row >= 0 && TextToInt(ImageList->item(row)->text(), number))
        if (const TImageRecord* image = GetImageRecord(ProjectImages, number))
            viewpoint = Vector3{image->Orientation.Exterior.X0, image->Orientation.Exterior.Y0,
                                image->Orientation.Exterior.Z0};
    const XYZcoordinates points = EllipseObjectPoints(Settings, viewpoint);
    const QString name = ObjectNameEdit->text().trimmed();
    // An empty name, no points or a refused name make nothing.
    if (name.isEmpty() || points.empty() || !CheckNewSimulationObjectName(name))
        return;
    addObject(ProjectObjects.NewBody(name), points);
}

// The points go into the new object; the project and the object tree learn of it.
void TSimuEllipseForm::addObject(TBodyRecord* body, const XYZcoordinates& points)
{
    if (!body)
        return;
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (const ObjectPointRecord& p : points)
        AddPointXYZ(*body->Points, p);
    markChanged();
    fillSourceBox();
    if (host_)
        host_->UpdateObjectTree();
}

// false comes from the circle centre row and true from the ellipse row; only a positive count
// marks the project and refreshes the image tree.
void TSimuEllipseForm::StoreCentresClick(bool fitted)
{
    if (StoreEllipseCentres(Records, fitted) > 0) {
        markChanged();
        if (host_)
            host_->UpdateImageTree();
    }
}

// Marks the project modified when there is one.
void TSimuEllipseForm::markChanged()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Adds CirclePoint, not EllipsePoint, to the current object; returns true when it was added.
bool TSimuEllipseForm::StorePointClick()
{
    // Before any intersection the point is the empty record: number 0 at the origin, dropped on reading.
    if (!ReadParameters() || !CurrentObject || !HasCirclePoint)
        return false;
    if (!CurrentObject->Points)
        CurrentObject->Points = std::make_unique<TCoordinateListXYZ>(CurrentObject);
    AddPointXYZ(*CurrentObject->Points, CirclePoint);
    markChanged();
    if (host_)
        host_->UpdateObjectTree();
    return true;
}

// Ends any previous interval's green first; OK makes this edit the driver, starting at the
// minimum, and Cancel turns the interval off for every edit.
void TSimuEllipseForm::IntervalClick(QLineEdit* edit)
{
    ellipseSimNormalColor(IntervalEdit);
    TSimuIntervalForm form(Interval, this);
    if (RunModal(form) == QDialog::Accepted) {
        Interval = form.Interval;
        Interval.Active = true;
        IntervalEdit = edit;
        ellipseSimIntervalColor(edit);
        edit->setText(IntervalValueText(Interval.Minimum));
    } else {
        Interval.Active = false;
        IntervalEdit = nullptr;
    }
}

// CurrentRecord takes the index even when it is out of range, so the ellipse view then paints only
// white.
void TSimuEllipseForm::showRecord(int index)
{
    CurrentRecord = index;
    if (index < 0 || size_t(index) >= Records.size()) {
        EllipseView->update();
        return;
    }
    const TEllipseRecord& r = Records[size_t(index)];
    const TImageRecord* image = GetImageRecord(ProjectImages, r.ImageNumber);
    // The image's pixel size lets a pixel unit be converted; without the image 1.0 is used.
    const double pixel = image ? image->Orientation.Interior.Px : 1.0;
    const int unit = std::max(0, UnitBox->currentIndex());
    // Values are held in length unit 1 and divided by the ratio of the chosen unit's factor to
    // unit 1's; with unit 1 chosen the ratio is 1 and values show unchanged.
    const double factor = GetUnitFactor(LengthFamily, unit, pixel) / GetUnitFactor(LengthFamily, 1, pixel);
    const int decimals = std::max(0, LayoutSettings.DecimalsImage) + 3;
    const auto show = [&](QLabel* label, double mm) { label->setText(FloatToText(0, decimals, mm / factor)); };
    const ImagePointRecord& pc = r.ProjectedCentre;
    const ImagePointRecord& e = r.EllipseCentre;
    show(CentreLabels[0], pc.X);
    show(CentreLabels[1], pc.Y);
    show(EllipseLabels[0], e.X);
    show(EllipseLabels[1], e.Y);
    show(EllipseLabels[2], r.A);
    show(EllipseLabels[3], r.B);
    EllipseLabels[4]->setText(FormatValueUnit(r.Theta, AngleFamily, LayoutSettings.AngleUnits, 0,
                                              std::max(0, LayoutSettings.DecimalsAngle), false));
    // s0 is a ratio: converted by the length unit it showed 1000 times too large in µm.
    EllipseLabels[5]->setText(FloatToText(0, decimals, r.S0));
    EllipseLabels[6]->setText(FloatToText(0, 6, r.ImageScale));
    EllipseLabels[7]->setText(AxisRatioText(r.A, r.B));
    // Eccentricity is the projected circle centre minus the fitted ellipse centre; the centroid
    // and star rows are differences from the projected centre too.
    show(EccentricityLabels[0], pc.X - e.X);
    show(EccentricityLabels[1], pc.Y - e.Y);
    show(CentroidLabels[0], pc.X - r.Centroid.X);
    show(CentroidLabels[1], pc.Y - r.Centroid.Y);
    const ImagePointRecord star = PointsCentroid(StarOperatorPoints(r, Settings.StarCount));
    show(StarLabels[0], pc.X - star.X);
    show(StarLabels[1], pc.Y - star.Y);
    // The corrected centre is shown only with distortion checked and the image found; otherwise
    // the labels are emptied.
    if (DistortionBox->isChecked() && image) {
        InteriorOrientation io = image->Orientation.Interior;
        ImagePointRecord corrected;
        CorrectDistortion(e, corrected, io, LayoutSettings.ImageCorrections);
        show(CorrectedLabels[0], corrected.X);
        show(CorrectedLabels[1], corrected.Y);
    } else {
        CorrectedLabels[0]->clear();
        CorrectedLabels[1]->clear();
    }
    EllipseView->update();
}

// Shows the intersected point and its differences to the nominal centre and to the circle point,
// with four decimals more than the layout setting.
void TSimuEllipseForm::showIntersection()
{
    const ObjectPointRecord& p = EllipsePoint;
    // Against the circle the records were made from: X, Y, Z read since (e.g. by "Object") are another circle.
    const ObjectPointRecord& n = NominalCentre;
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = std::max(0, LayoutSettings.DecimalsObject) + 4;
    const auto text = [&](double v) { return FormatValueUnit(v, LengthFamily, unit, 0, decimals, false); };
    PointLabels[0]->setText(QString::number(p.PointNumber));
    const double values[6] = {p.X, p.Y, p.Z, p.SX, p.SY, p.SZ};
    for (int i = 0; i < 6; ++i)
        PointLabels[size_t(i + 1)]->setText(text(values[i]));
    const double nominal[3] = {n.X - p.X, n.Y - p.Y, n.Z - p.Z};
    const double circle[3] = {CirclePoint.X - p.X, CirclePoint.Y - p.Y, CirclePoint.Z - p.Z};
    for (int i = 0; i < 3; ++i) {
        NominalDiffLabels[size_t(i)]->setText(text(nominal[i]));
        CircleDiffLabels[size_t(i)]->setText(text(circle[i]));
    }
}

// Draws the current record around its fitted ellipse centre, in the view's middle, at ZoomBar
// pixels per image unit, with y up.
void TSimuEllipseForm::paintEllipse(QWidget& view)
{
    QPainter painter(&view);
    painter.fillRect(view.rect(), Qt::white);
    if (CurrentRecord < 0 || size_t(CurrentRecord) >= Records.size())
        return;
    const TEllipseRecord& r = Records[size_t(CurrentRecord)];
    const double z = ZoomBar->value();
    // When a semi-axis scaled by the zoom exceeds the view's width or height nothing more is
    // drawn: with A = 0.5 at zoom 100 it takes 50 pixels.
    if (z * r.A > view.width() || z * r.B > view.height())
        return;
    const QPointF mid(view.width() / 2.0, view.height() / 2.0);
    const auto at = [&](double x, double y) {
        return QPointF(mid.x() + z * (x - r.EllipseCentre.X), mid.y() - z * (y - r.EllipseCentre.Y));
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::blue);
    for (const ImagePointRecord& p : r.Points)
        painter.drawEllipse(at(p.X, p.Y), 2, 2);
    painter.save();
    painter.translate(mid);
    // Theta is in radians and Qt turns clockwise in degrees, hence the sign and the conversion.
    painter.rotate(-r.Theta * 180.0 / M_PI);
    painter.setPen(Qt::red);
    painter.drawEllipse(QPointF(0, 0), z * r.A, z * r.B);
    painter.setPen(Qt::blue);
    painter.drawLine(QPointF(0, 0), QPointF(z * r.A, 0));
    painter.drawLine(QPointF(0, 0), QPointF(0, -z * r.B));
    painter.restore();
    painter.setPen(Qt::red);
    // Red square at the fitted centre (the view's middle), dark green at the projected circle
    // centre.
    painter.drawRect(QRectF(mid.x() - 2, mid.y() - 2, 4, 4));
    painter.setPen(Qt::darkGreen);
    const QPointF projected = at(r.ProjectedCentre.X, r.ProjectedCentre.Y);
    painter.drawRect(QRectF(projected.x() - 2, projected.y() - 2, 4, 4));
    painter.setPen(Qt::black);
    // Black line from the fitted centre to the projected centre shifted by minus Xh, Yh.
    painter.drawLine(mid, at(r.ProjectedCentre.X - r.Xh, r.ProjectedCentre.Y - r.Yh));
    painter.setPen(Qt::green);
    for (const ImagePointRecord& p : StarOperatorPoints(r, Settings.StarCount))
        painter.drawPoint(at(p.X, p.Y));
}

// Draws the last record's image format, scaled to the view's height, with the run's centre track
// inside it.
void TSimuEllipseForm::paintImage(QWidget& view)
{
    QPainter painter(&view);
    const TImageRecord* image = Records.empty() ? nullptr : GetImageRecord(ProjectImages, Records.back().ImageNumber);
    const InteriorOrientation* io = image ? &image->Orientation.Interior : nullptr;
    const double width = io ? io->FormatXmax - io->FormatXmin : 0.0;
    const double height = io ? io->FormatYmax - io->FormatYmin : 0.0;
    const int h = view.height() - 1;
    // The width keeps the format's proportions within the view: a 301 x 201 view and a 36 x 24
    // format give h = 200 and w = 300.
    const int w = height > 0 ? std::min(view.width() - 1, int(h * width / height)) : view.width() - 1;
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(0, 0, w, h));
    // Without a format, such as before any run, only the frame is drawn.
    if (width <= 0 || height <= 0)
        return;
    for (const ImagePointRecord& p : CentreTrack) {
        // Centre coordinates are taken from the format's middle with y up.
        const double x = w / 2.0 + p.X * w / width, y = h / 2.0 - p.Y * h / height;
        painter.drawRect(QRectF(x - 1.5, y - 1.5, 3, 3));
    }
}

// Registers a factory that builds the eccentricity dialog with the host under its class name.
void RegisterSimuEllipseForm()
{
    RegisterDialog(QStringLiteral("TSimuEllipseForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TSimuEllipseForm(&host, parent);
    });
}
