/*
 * Plots in plan view where the selected images or stereo models image the XY plane at a chosen
 * height Z, with camera positions, optical axes, imaging rays, image points and object points with
 * accuracy symbols. The plot area, grid, factor, scale and the chosen source persist in file-level
 * state for the program run, shared by every instance. On first show the form saves each project
 * image's exterior orientation. collect then writes saved or model orientations into the images
 * before each drawing, and done puts the saved ones back. DrawPlot renders everything into
 * Picture, which the paint box only blits, and records the extents of the footprints it drew so
 * that the Min. and Max. buttons can take them.
 */
#include "FootprintForm.h"
#include "FrameParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Bodies.h"
#include "CameraModel.h"
#include "CanvasDrawing.h"
#include "CommandContracts.h"
#include "KeyChoiceList.h"
#include "ModalRun.h"
#include "StereoModels.h"
#include "UiHelpers.h"
#include "ImagePoints.h"
#include "Utilities.h"
#include "FrameRegistry.h"
#include "Footprints.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "NumericEdit.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "StyleLists.h"
#include "Units.h"

// Pairs an image with the exterior orientation it had on first show, so that orientations
// overwritten for relative models can be put back.
struct TFootprintForm::SavedOrientation {
    TImageRecord* Image;
    ExteriorOrientation Exterior;
};

namespace {

// The plot settings last for the program run.
struct FootprintPlotState {
    // The plotted XY window and the height Z of the plane that footprints are cut at.
    TFootprintArea Area;
    // The grid spacing as typed; FootprintGridSpacing decides what is actually drawn.
    double Grid = 0.0;
    // Exaggeration factor for the accuracy symbols. FactorSet makes the settings value be taken
    // only once per run, so later changes survive closing the dialog.
    double Factor = 0.0;
    bool FactorSet = false;
    // The scale set by the last DrawPlot, used to turn object lengths into pixels; Scale() returns
    // it.
    double Scale = 1.0;
    // Extents of the footprint corners in the last drawing. They start inverted, so MinX > MaxX
    // means no corner was reached.
    double MinX = 1e30, MinY = 1e30, MaxX = -1e30, MaxY = -1e30;
};

// Function-local static: one state, created on first use and shared by every form.
FootprintPlotState& footprintState()
{
    static FootprintPlotState state;
    return state;
}

// Model coordinates of a relative orientation carry no unit.
constexpr int footprintNoUnit = 6;
// Mode numbers match the ComboBox1 entries: 0 images, 1 relative model, 2 absolute model.
constexpr int footprintRelativeMode = 1;
constexpr int footprintAbsoluteMode = 2;

int footprintMode = 0;  // the selection lasts for the program run like the area

// Unit for edits and tick labels: unitless in relative mode, otherwise the object unit from the
// layout settings.
int footprintUnit()
{
    return footprintMode == footprintRelativeMode ? footprintNoUnit : LayoutSettings.MetricUnitsObject;
}

// Paints the form's picture.
class FootprintPaintBox : public QWidget {
public:
    // All drawing happens in DrawPlot into the form's Picture, so a repaint costs only a blit and
    // Copy gets exactly what is shown.
    explicit FootprintPaintBox(TFootprintForm* form) : QWidget(form), form_(form)
    {
        setMinimumSize(300, 300);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    // The white fill covers any area beyond Picture when the widget has grown since the last
    // drawing.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!form_->Picture.isNull())
            painter.drawImage(0, 0, form_->Picture);
    }

private:
    TFootprintForm* form_;
};

// LineType values above 4 fall back to the last pen style, and widths below 1 become 1.
QPen footprintPen(const LineStyleRecord& style)
{
    QPen pen(ToQColor(style.Color));
    pen.setWidth(std::max(1, style.LineWidth));
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    pen.setStyle(styles[std::min<int>(style.LineType, 4)]);
    return pen;
}

}  // namespace

// Builds the selection list, dimension edits, options and paint box. No drawing happens here; the
// first plot comes from showEvent.
TFootprintForm::TFootprintForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Footprints"));
    FootprintPlotState& state = footprintState();
    if (!state.FactorSet) {
        state.Factor = LayoutSettings.ObjectResidualFactor;
        state.FactorSet = true;
    }
    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    layout->addLayout(side);

    auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
    auto* selectionLayout = new QVBoxLayout(selection);
    ComboBox1 = new QComboBox(selection);
    ComboBox1->addItems(
        {QStringLiteral("Images"), QStringLiteral("Stereo model relative"), QStringLiteral("Stereo model absolute")});
    // A row reached with the keys is taken as a click on it: the plot is drawn again.
    ListBox1 = NewKeyChoiceList([this](int) { DrawPlot(); }, selection);
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    selectionLayout->addWidget(ComboBox1);
    selectionLayout->addWidget(ListBox1);
    side->addWidget(selection);
    // A mouse click on a row toggles its selection (multi-selection) and redraws with the new set.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { DrawPlot(); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Select &all"), [this] { ListBox1->selectAll(); });
        menu.addAction(QStringLiteral("Select &none"), [this] { ListBox1->clearSelection(); });
        menu.addAction(QStringLiteral("&Toggle selection"), [this] {
            for (int i = 0; i < ListBox1->count(); ++i)
                ListBox1->item(i)->setSelected(!ListBox1->item(i)->isSelected());
        });
        menu.addAction(QStringLiteral("Select num&bers"), [this] { SelectListBoxNumbers(ListBox1); });
        // exec returns null when the menu is dismissed, so the plot is redrawn only after one of
        // the actions ran.
        if (menu.exec(ListBox1->mapToGlobal(at)))
            DrawPlot();
    });
    // activated fires only on user choice, not on setCurrentIndex, so SelectSource setting the
    // index itself does not call back into it.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { SelectSource(index); });

    auto* dimensions = new QGroupBox(QStringLiteral("Dimensions"), this);
    auto* grid = new QGridLayout(dimensions);
    Edit1 = new QLineEdit(dimensions);
    Edit2 = new QLineEdit(dimensions);
    Edit3 = new QLineEdit(dimensions);
    Edit4 = new QLineEdit(dimensions);
    Edit9 = new QLineEdit(dimensions);
    // Flat buttons that serve as column headers; clicking takes the extents of the last drawn
    // footprints into the minimum or maximum edits.
    Label11 = new QPushButton(QStringLiteral("Min."), dimensions);
    Label12 = new QPushButton(QStringLiteral("Max."), dimensions);
    Label11->setFlat(true);
    Label12->setFlat(true);
    grid->addWidget(Label11, 0, 1);
    grid->addWidget(Label12, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("X"), dimensions), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Edit2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Y"), dimensions), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Edit4, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("XY Plane"), dimensions), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Z="), dimensions), 3, 1);
    grid->addWidget(Edit9, 3, 2);
    auto* widen = new QPushButton(QStringLiteral("+"), dimensions);
    auto* narrow = new QPushButton(QStringLiteral("-"), dimensions);
    grid->addWidget(widen, 4, 1);
    grid->addWidget(narrow, 4, 2);
    side->addWidget(dimensions);
    connect(Label11, &QPushButton::clicked, this, [this] { TakeFootprintMinima(); });
    connect(Label12, &QPushButton::clicked, this, [this] { TakeFootprintMaxima(); });
    // Grows or shrinks each side by percent of the extent. With X 0..100, +10 gives -10..110 and
    // -10 gives 10..90. Edits are read first so typed values count; if they are invalid, nothing
    // changes.
    const auto zoom = [this](double percent) {
        if (!readDimensions())
            return;
        TFootprintArea& a = footprintState().Area;
        const double dx = (a.Xmax - a.Xmin) * percent / 100.0, dy = (a.Ymax - a.Ymin) * percent / 100.0;
        a.Xmin -= dx;
        a.Xmax += dx;
        a.Ymin -= dy;
        a.Ymax += dy;
        showDimensions();
        DrawPlot();
    };
    connect(widen, &QPushButton::clicked, this, [zoom] { zoom(10.0); });
    connect(narrow, &QPushButton::clicked, this, [zoom] { zoom(-10.0); });

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QGridLayout(options);
    CheckBox1 = new QCheckBox(QStringLiteral("Grid"), options);
    Edit10 = new QLineEdit(options);
    CheckBox5 = new QCheckBox(QStringLiteral("Object points"), options);
    CheckBox3 = new QCheckBox(QStringLiteral("Image points"), options);
    CheckBox2 = new QCheckBox(QStringLiteral("Optical axis"), options);
    CheckBox4 = new QCheckBox(QStringLiteral("Imaging path"), options);
    CheckBox6 = new QCheckBox(QStringLiteral("Footprints"), options);
    CheckBox7 = new QCheckBox(QStringLiteral("Camera positions"), options);
    optionsLayout->addWidget(CheckBox1, 0, 0);
    optionsLayout->addWidget(Edit10, 0, 1);
    optionsLayout->addWidget(CheckBox5, 1, 0);
    optionsLayout->addWidget(CheckBox3, 1, 1);
    optionsLayout->addWidget(CheckBox2, 2, 0);
    optionsLayout->addWidget(CheckBox4, 2, 1);
    optionsLayout->addWidget(CheckBox6, 3, 0);
    optionsLayout->addWidget(CheckBox7, 3, 1);
    TrackBar1 = new QSlider(Qt::Horizontal, options);
    // Slider positions -5..10 are mapped to a factor by FootprintFactor.
    TrackBar1->setRange(-5, 10);
    EditFactor = new QLineEdit(options);
    optionsLayout->addWidget(TrackBar1, 4, 0);
    optionsLayout->addWidget(EditFactor, 4, 1);
    side->addWidget(options);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7})
        connect(box, &QCheckBox::clicked, this, [this] { DrawPlot(); });
    EditFactor->setText(QString::number(state.Factor, 'f', 3));
    // Moving the slider sets the factor, shows it in the edit and redraws.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
        footprintState().Factor = FootprintFactor(position);
        EditFactor->setText(QString::number(footprintState().Factor, 'f', 3));
        DrawPlot();
    });
    // textEdited fires only on typing, not on the slider's setText. Text that does not parse
    // leaves the factor as it was.
    connect(EditFactor, &QLineEdit::textEdited, this, [this](const QString& text) {
        double value = 0.0;
        if (TypedTextToFloat(text.trimmed(), value)) {
            footprintState().Factor = value;
            DrawPlot();
        }
    });

    Button1 = new QPushButton(QStringLiteral("Update"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    side->addWidget(Button1);
    side->addWidget(ButtonClose);
    BitBtn2 = new QPushButton(QStringLiteral("Options"), this);
    side->addWidget(BitBtn2);
    // Runs page 2 of the registered options dialog, then redraws to pick up changed styles and
    // colours.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (host_)
            RunRegisteredDialog(*host_, this, "TOptionsForm1", 2);
        DrawPlot();
    });
    BitBtn1 = new QPushButton(QStringLiteral("Help"), this);
    side->addWidget(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Grafik_Objektumrisse")); });
    side->addStretch();
    connect(Button1, &QPushButton::clicked, this, [this] { DrawPlot(); });
    // Close goes through accept and therefore done, which restores the orientations.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    PaintBox1 = new FootprintPaintBox(this);
    layout->addWidget(PaintBox1, 1);
    connect(PaintBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("&Copy"), [this] { CopyPlot(); });
        menu.exec(PaintBox1->mapToGlobal(at));
    });
    resize(1000, 700);
}

TFootprintForm::~TFootprintForm() = default;

double TFootprintForm::Scale() const
{
    return footprintState().Scale;
}

const TFootprintArea& TFootprintForm::Area() const
{
    return footprintState().Area;
}

double TFootprintForm::Factor() const
{
    return footprintState().Factor;
}

// Initialises only on the first real show; minimize and restore are skipped so the saved
// orientations are not taken again after collect has changed them.
void TFootprintForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_ || IsMinimizeOrRestore(event))
        return;
    shown_ = true;
    // The footprint checkbox mirrors the setting; done writes it back.
    CheckBox6->setChecked(LayoutSettings.FieldOfViewLine.Show != 0);
    saved_.clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        saved_.push_back({image, image->Orientation.Exterior});
    }
    // Restores the mode kept from an earlier opening. setCurrentIndex does not emit activated, so
    // fillList is called directly.
    ComboBox1->setCurrentIndex(footprintMode);
    fillList();
    // Not in relative mode: the object's absolute box would frame a plot of model coordinates of about -2 .. 2.
    if (footprintMode != footprintRelativeMode && CurrentObject && CurrentObject->Points) {
        const ObjectPointRecord& lo = CurrentObject->MinPoint;
        const ObjectPointRecord& hi = CurrentObject->MaxPoint;
        const double d = std::hypot(hi.X - lo.X, hi.Y - lo.Y, hi.Z - lo.Z);
        // An empty box (minimum above maximum, 1e30 over -1e30) would give a refused area and a blank plot.
        if (d > 0.0 && std::isfinite(d) && lo.X <= hi.X && lo.Y <= hi.Y) {
            // The area becomes the object's bounding box in X and Y, with the plane at its lowest
            // Z.
            TFootprintArea& a = footprintState().Area;
            a.Xmin = lo.X;
            a.Ymin = lo.Y;
            a.Z = lo.Z;
            a.Xmax = hi.X;
            a.Ymax = hi.Y;
        }
    }
    showDimensions();
    DrawPlot();
}

// Redraws so the picture follows the paint box size. Before the first show, nothing is drawn.
void TFootprintForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (shown_)
        DrawPlot();
}

// Every way of closing passes through done, so the images always get their saved orientations back
// before the footprint flag is stored.
void TFootprintForm::done(int result)
{
    restoreOrientations();
    LayoutSettings.FieldOfViewLine.Show = CheckBox6->isChecked() ? 1 : 0;
    QDialog::done(result);
}

// In image mode the rows follow saved_, so row i is saved_[i] in collect. In model modes the rows
// follow ProjectModels.
void TFootprintForm::fillList()
{
    ListBox1->clear();
    if (footprintMode == 0) {
        for (const SavedOrientation& s : saved_)
            ListBox1->addItem(QString::number(s.Image->ImageNumber));
    } else {
        for (int i = 0; i < ProjectModels.Count(); ++i)
            ListBox1->addItem(ProjectModels.Key(i));
    }
}

// Out-of-range indices clamp to 0..2. Relative mode resets the area to the fixed window for model
// coordinates of about -2..2.
void TFootprintForm::SelectSource(int index)
{
    footprintMode = std::clamp(index, 0, 2);
    if (ComboBox1->currentIndex() != footprintMode)
        ComboBox1->setCurrentIndex(footprintMode);
    if (footprintMode == footprintRelativeMode)
        footprintState().Area = TFootprintArea{-2.0, -2.0, 2.0, 2.0, -4.0};
    fillList();
    showDimensions();
    DrawPlot();
}

// Linear search; returns null for an image that was not in the project at first show.
const TFootprintForm::SavedOrientation* TFootprintForm::savedOf(const TImageRecord* image) const
{
    for (const SavedOrientation& s : saved_)
        if (s.Image == image)
            return &s;
    return nullptr;
}

// Builds the images to draw from the selected rows and picks the object whose points are plotted.
// Each model adds its left then its right image, so the imaging path runs left, right, next left.
// Pointers are checked against ProjectImages because images may have been deleted since they were
// saved.
bool TFootprintForm::collect(std::vector<TImageRecord*>& images, const TBodyRecord*& object)
{
    images.clear();
    object = CurrentObject;
    const auto live = [](const TImageRecord* image) { return image && ProjectImages.IndexOfObject(image) >= 0; };
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (!ListBox1->item(i)->isSelected())
            continue;
        if (footprintMode == 0) {
            // The size check keeps a row without a saved entry from indexing past saved_.
            if (static_cast<size_t>(i) < saved_.size() && live(saved_[size_t(i)].Image)) {
                saved_[size_t(i)].Image->Orientation.Exterior = saved_[size_t(i)].Exterior;
                images.push_back(saved_[size_t(i)].Image);
            }
            continue;
        }
        if (i >= ProjectModels.Count())
            continue;
        TModelRecord* model = ProjectModels.Object(i);
        const bool both = live(model->LeftImage) && live(model->RightImage);
        if (footprintMode == footprintRelativeMode) {
            // A relative model is drawn in its own system: both images are needed.
            if (!both)
                return false;
            // A relative model's own orientations put both cameras in model coordinates. With
            // several models selected, the object becomes the points of the last one.
            model->LeftImage->Orientation.Exterior = model->LeftExterior;
            model->RightImage->Orientation.Exterior = model->RightExterior;
            object = model->ModelPoints.get();
        } else {
            if (!both)
                continue;
            for (TImageRecord* image : {model->LeftImage, model->RightImage})
                if (const SavedOrientation* s = savedOf(image))
                    image->Orientation.Exterior = s->Exterior;
        }
        images.push_back(model->LeftImage);
        images.push_back(model->RightImage);
    }
    // False only in relative mode when a selected model lacks one of its images; DrawPlot then
    // leaves the picture blank.
    return true;
}

// Images removed from the project since first show are skipped.
void TFootprintForm::restoreOrientations()
{
    for (const SavedOrientation& s : saved_)
        if (ProjectImages.IndexOfObject(s.Image) >= 0)
            s.Image->Orientation.Exterior = s.Exterior;
}

// Writes the area and grid into the edits in the current plot unit, using the object decimals.
void TFootprintForm::showDimensions()
{
    const FootprintPlotState& state = footprintState();
    const int unit = footprintUnit();
    const auto show = [unit](QLineEdit* edit, double value) {
        ShowValueInEdit(edit, value, 0, 0, LengthFamily, unit, 0, LayoutSettings.DecimalsObject, false);
    };
    show(Edit1, state.Area.Xmin);
    show(Edit2, state.Area.Xmax);
    show(Edit3, state.Area.Ymin);
    show(Edit4, state.Area.Ymax);
    show(Edit9, state.Area.Z);
    show(Edit10, state.Grid);
}

// Parses into a copy so the stored area changes only when every edit is valid. Each maximum is
// read with its minimum as the lower bound.
bool TFootprintForm::readDimensions()
{
    TFootprintArea a = footprintState().Area;
    const int unit = footprintUnit();
    if (!ReadFloatFromEdit(Edit1, a.Xmin, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit2, a.Xmax, LengthFamily, unit, a.Xmin, 1e30)
        || !ReadFloatFromEdit(Edit3, a.Ymin, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit4, a.Ymax, LengthFamily, unit, a.Ymin, 1e30)
        || !ReadFloatFromEdit(Edit9, a.Z, LengthFamily, unit, 0, 0))
        return false;
    // An empty extent ("-0" as Ymax over a Ymin of 0 passes the range) drew with an infinite scale.
    if (const int refused = FootprintAreaRefused(a, std::max(PaintBox1->width(), 41), std::max(PaintBox1->height(), 41))) {
        // A result of 1 points at the X maximum; any other nonzero result points at the Y maximum.
        MarkReadEdit(refused == 1 ? Edit2 : Edit4, false);
        return false;
    }
    // The grid is read after the area check, so an invalid grid alone also stops the drawing.
    double g = 0.0;
    if (!ReadFloatFromEdit(Edit10, g, LengthFamily, unit, 0, 0))
        return false;
    footprintState().Area = a;
    footprintState().Grid = g;
    return true;
}

// Takes only X and Y; Z stays. The plot is not redrawn; the next DrawPlot reads the new edits.
void TFootprintForm::TakeFootprintMinima()
{
    FootprintPlotState& state = footprintState();
    // No footprint in the last drawing: its start extents of 1e30 would leave the plot blank.
    if (state.MinX > state.MaxX)
        return;
    state.Area.Xmin = state.MinX;
    state.Area.Ymin = state.MinY;
    showDimensions();
}

void TFootprintForm::TakeFootprintMaxima()
{
    FootprintPlotState& state = footprintState();
    // As for the minima: no footprint, no change.
    if (state.MinX > state.MaxX)
        return;
    state.Area.Xmax = state.MaxX;
    state.Area.Ymax = state.MaxY;
    showDimensions();
}

void TFootprintForm::CopyPlot()
{
    if (!Picture.isNull())
        QApplication::clipboard()->setImage(Picture);
}

// The picture is at least 41 by 41 pixels, and the extents are reset before any early return, so
// Min. and Max. see nothing after a failed drawing. update is requested first so a blank result is
// still shown.
void TFootprintForm::DrawPlot()
{
    FootprintPlotState& state = footprintState();
    Picture = QImage(std::max(PaintBox1->width(), 41), std::max(PaintBox1->height(), 41), QImage::Format_RGB32);
    Picture.fill(Qt::white);
    state.MinX = state.MinY = 1e30;
    state.MaxX = state.MaxY = -1e30;
    PaintBox1->update();
    // An invalid dimension (an empty extent among them) stops before anything else is drawn.
    if (!readDimensions())
        return;
    const TFootprintArea& a = state.Area;

    std::vector<TImageRecord*> images;
    const TBodyRecord* object = nullptr;
    // collect must run before any footprint is computed because it writes the orientations used
    // below.
    if (!collect(images, object))
        return;

    state.Scale = FootprintScale(a, Picture.width(), Picture.height());
    const double s = state.Scale;
    const auto pixel = [&](double x, double y) { return FootprintPixel(a, s, x, y); };
    QPainter painter(&Picture);

    // Ticks, values and grid.
    // In the plot unit: in the object unit, relative model coordinates (-2 .. 2) read as +-0.002 m.
    const int unit = footprintUnit();
    // Tick decimals follow the spacing and the unit factor, so finer grids get more digits.
    const double g = FootprintGridSpacing(a, CheckBox1->isChecked(), state.Grid);
    const double unitSize = GetUnitFactor(LengthFamily, unit, 0.0);
    const int xDecimals = FootprintTickDecimals(a.Xmin, a.Xmax, g, unitSize);
    const int yDecimals = FootprintTickDecimals(a.Ymin, a.Ymax, g, unitSize);
    const QPen gridPen(ToQColor(LayoutSettings.ImageSystemLine.Color));
    const QFontMetrics metrics(painter.font());
    // X ticks sit on the bottom edge (Ymin) with labels centred below; grid lines run to Ymax.
    for (double x : FootprintTicks(a.Xmin, a.Xmax, g)) {
        const QPoint p = pixel(x, a.Ymin);
        if (CheckBox1->isChecked()) {
            painter.setPen(gridPen);
            painter.drawLine(p, pixel(x, a.Ymax));
        }
        painter.setPen(Qt::black);
        painter.drawLine(p, p + QPoint(0, 5));
        const QString text = FormatValueUnit(x, LengthFamily, unit, 0, xDecimals, false).trimmed();
        painter.drawText(p.x() - metrics.horizontalAdvance(text) / 2, p.y() + 6 + metrics.ascent(), text);
    }
    // Y ticks sit on the left edge with labels turned upright, centred 16 pixels left of the tick.
    for (double y : FootprintTicks(a.Ymin, a.Ymax, g)) {
        const QPoint p = pixel(a.Xmin, y);
        if (CheckBox1->isChecked()) {
            painter.setPen(gridPen);
            painter.drawLine(p, pixel(a.Xmax, y));
        }
        painter.setPen(Qt::black);
        painter.drawLine(p, p - QPoint(5, 0));
        const QString text = FormatValueUnit(y, LengthFamily, unit, 0, yDecimals, false).trimmed();
        painter.save();
        painter.translate(p.x() - 16, p.y());
        painter.rotate(-90);
        painter.drawText(-metrics.horizontalAdvance(text) / 2, metrics.ascent() / 2, text);
        painter.restore();
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygon{pixel(a.Xmin, a.Ymin), pixel(a.Xmin, a.Ymax), pixel(a.Xmax, a.Ymax),
                                 pixel(a.Xmax, a.Ymin)});

    // The images.
    const QPen fieldPen = footprintPen(LayoutSettings.FieldOfViewLine);
    // Grey camera mark of size 5, labelled with the image number.
    PointStyleRecord cameraStyle;
    // Grey as a packed colour: red + 256 green + 65536 blue, each 128.
    cameraStyle.Color = 128 + 256 * 128 + 65536 * 128;
    cameraStyle.Size = 5;
    cameraStyle.Type = 4;
    cameraStyle.ShowLabels = 1;
    cameraStyle.BrushType = bsClear;  // labels without a filled box
    QPoint previous;
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageParameterSet& o = images[i]->Orientation;
        const QPoint camera = pixel(o.Exterior.X0, o.Exterior.Y0);
        std::array<ObjectPointRecord, 4> corners;
        // False when the image does not reach the plane at height Z; then there is no outline, no
        // extent update, and no rays to corners.
        const bool reached = FootprintCorners(o, a.Z, corners);
        QPolygon outline;
        if (reached)
            for (const ObjectPointRecord& c : corners) {
                outline << pixel(c.X, c.Y);
                // These extents feed TakeFootprintMinima and TakeFootprintMaxima.
                state.MinX = std::min(state.MinX, c.X);
                state.MinY = std::min(state.MinY, c.Y);
                state.MaxX = std::max(state.MaxX, c.X);
                state.MaxY = std::max(state.MaxY, c.Y);
            }
        if (CheckBox7->isChecked()) {
            TCanvas canvas(painter);
            DrawLabelledSymbol(canvas, camera, cameraStyle, QString::number(images[i]->ImageNumber), false);
        }
        painter.setBrush(Qt::NoBrush);
        if (reached && CheckBox6->isChecked()) {
            // The outline uses the field-of-view colour at width 1, while the rays to the corners
            // below use the full styled pen.
            painter.setPen(QPen(footprintPen(LayoutSettings.FieldOfViewLine).color(), 1));
            painter.drawPolygon(outline);
        }
        if (CheckBox2->isChecked()) {
            ImagePointRecord principal;
            principal.X = o.Interior.Xh;
            principal.Y = o.Interior.Yh;
            ObjectPointRecord q;
            // The optical axis is drawn to where the principal point's ray meets the plane, marked
            // with the image number.
            if (FootprintPointAtHeight(o, principal, a.Z, q)) {
                const QPoint axis = pixel(q.X, q.Y);
                QPen axisPen(ToQColor(LayoutSettings.ObjectPoint.Color));
                axisPen.setStyle(Qt::DashDotLine);
                painter.setPen(axisPen);
                painter.drawLine(camera, axis);
                TCanvas canvas(painter);
                DrawLabelledSymbol(canvas, axis, LayoutSettings.ObjectPoint, QString::number(images[i]->ImageNumber),
                                   false);
            }
            painter.setPen(fieldPen);
            for (const QPoint& corner : outline)
                painter.drawLine(camera, corner);
        }
        // The four corner pixels, present whenever reached is true, let FootprintImagePoints place
        // image points inside the outline.
        if (reached && CheckBox3->isChecked() && images[i]->ImagePoints && images[i]->ImagePoints->Count > 0) {
            std::array<QPoint, 4> cornerPixels;
            for (size_t k = 0; k < 4; ++k)
                cornerPixels[k] = outline[int(k)];
            TCanvas canvas(painter);
            for (const auto& [number, at] : FootprintImagePoints(o, cornerPixels, images[i]->ImagePoints->Points))
                DrawLabelledSymbol(canvas, RoundToPoint(at), LayoutSettings.ImagePoint, QString::number(number), false);
        }
        // Joins the cameras in list order, from the previous image to this one.
        if (CheckBox4->isChecked() && i > 0) {
            painter.setPen(ToQColor(LayoutSettings.ObjectLine.Color));
            painter.drawLine(previous, camera);
        }
        previous = camera;
    }

    // The object points and their accuracy symbols.
    if (CheckBox5->isChecked() && object && object->Points && object->Points->Count > 0) {
        // Object point accuracies come from the intersection: its confidence level applies.
        const int level = FunctionSettings.AdjustmentPar[IntersectionAdjustment].SigmaLevel;
        const double q = FootprintFQuantile(level);
        const double f = state.Factor;
        const int mode = LayoutSettings.ShowObjectResiduals;
        TCanvas canvas(painter);
        for (const ObjectPointRecord& p : object->Points->Points) {
            // Switched-off points are neither drawn nor given accuracy symbols.
            if (p.PointOff != 0)
                continue;
            const QPoint at = pixel(p.X, p.Y);
            DrawLabelledSymbol(canvas, at, object->PointStyle.Point, QString::number(p.PointNumber), false);
            // Modes outside 1..3 show only the point symbols.
            if (mode < 1 || mode > 3)
                continue;
            // Mode 3 colours by the planar error; modes 1 and 2 by the spatial error. Both use the
            // palette limits from the layout settings.
            const double e = mode == 3 ? std::hypot(p.SX, p.SY) : std::hypot(p.SX, p.SY, p.SZ);
            const TColor colour =
                ValueToPaletteColor(LayoutSettings.ColorMap, LayoutSettings.ColorRight, LayoutSettings.ColorLeft, e,
                                    LayoutSettings.ObjectMinError, LayoutSettings.ObjectMaxError,
                                    LayoutSettings.ObjectResidualLimit);
            // Mode 1 draws an error vector from the point: SX and SY scaled by the factor, in
            // object units.
            if (mode == 1) {
                canvas.Pen.Color = colour;
                canvas.Pen.Width = 1;
                const QPoint end = pixel(p.X + f * p.SX, p.Y + f * p.SY);
                canvas.Line(at.x(), at.y(), end.x(), end.y());
            } else if (mode == 2) {
                // Mode 2 draws an axis-aligned ellipse with half-axes in pixels; SX 0.002 with
                // factor 1000 and scale 50 gives 100 pixels.
                DrawErrorEllipse(canvas, at.x(), at.y(), RoundToInt(p.SX * f * s), RoundToInt(p.SY * f * s), 0.0,
                                 colour, false);
            } else {
                // The plan view keeps X right and Y up, so the object's angle turns the same way on screen.
                const TFootprintEllipse ellipse = FootprintConfidenceEllipse(p.Covariance, q, f, s);
                // Mode 3 draws the confidence ellipse from the covariance, using the quantile for
                // the intersection's confidence level, the factor and the scale.
                DrawErrorEllipse(canvas, at.x(), at.y(), RoundToInt(ellipse.A), RoundToInt(ellipse.B), ellipse.Theta,
                                 colour, false);
            }
        }
    }
    // Ends painting on Picture; the update requested earlier shows it once the event loop
    // repaints.
    painter.end();
}

// Registers a factory under the form's name so that it can be opened by name.
void RegisterFootprintForm()
{
    RegisterDialog(QStringLiteral("TFootprintForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TFootprintForm(&host, parent);
    });
}
