/*
 * Runs the Graphics frame: a picture of image points for the chosen images, a 3D object-space view
 * drawn by a viewer through a viewport, and a simulation panel of six value rows bound to the
 * current image's interior or exterior orientation or to the simulation object point. The
 * constructor and InitFrame only build and label the widgets; PrepareFrame creates the viewport,
 * viewer and its panel on first use, binds the rows, then resets and fits the view. RefreshView is
 * the common redraw path: it refills the image list, rebinds rows whose image changed or left the
 * project, redraws both views and copies the layout switches back into the menu check marks. Row
 * edits go into log_, which Accept keeps and which Reset, Close or hiding the frame restore.
 */
#include "Frame3DGraphics.h"
#include "WidgetTeardown.h"
#include "DecimalSpinBox.h"

#include "Bodies.h"
#include "CanvasDrawing.h"
#include "CommandContracts.h"
#include "FrameParts.h"
#include "ImageRecord.h"
#include "InfoFrames.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "Photo3DViewForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"
#include "Viewer3D.h"
#include "ViewerSurface.h"
#include "Viewport.h"

#include <utility>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

// The picture of the image format; painted from the frame's state.
class TImagePointBox : public QWidget {
public:
    // The pointing cursor marks the box as clickable; the custom context-menu policy makes a right
    // click emit customContextMenuRequested, which the frame answers with PopupMenu2.
    TImagePointBox(TFrame3DGraphics& frame, QWidget* parent) : QWidget(parent), frame_(frame)
    {
        setCursor(Qt::PointingHandCursor);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    // All drawing is left to the frame, so the box keeps no state of its own and shows whatever
    // the frame's current image and menu checks say at paint time.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        frame_.paintImagePoints(painter);
    }

private:
    // The frame creates this box as a grandchild through PaintHost and GroupBox1, so the frame
    // outlives the reference.
    TFrame3DGraphics& frame_;
};

namespace {

// Unpacks a TColor with red in the low byte, green in the next and blue in the third; any higher
// bits are ignored. For example 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor graphicsFrameColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace

// Builds the widget tree: the title row, a scrolling middle with three collapsible groups, and a
// Close button at the bottom, followed by both popup menus and every signal connection. No project
// data is bound here; InitFrame and PrepareFrame do that.
TFrame3DGraphics::TFrame3DGraphics(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setWindowTitle(QStringLiteral("Graphics"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const TTitleRow title = AddTitleRow(*outer, QString());
    Panel2 = title.Panel;
    spFrameHelp = title.Help;
    spCloseFrame = title.Close;
    spOptions = new QToolButton(this);
    spOptions->setObjectName(QStringLiteral("spOptions"));
    spOptions->setText(QStringLiteral("O"));
    spOptions->setToolTip(QStringLiteral("Programm options"));
    // The title row is taken to be the last item in the outer layout at this point. If that item
    // is not a horizontal layout, the cast yields null and the options button stays unplaced.
    if (auto* row = qobject_cast<QHBoxLayout*>(outer->itemAt(outer->count() - 1)->layout()))
        row->insertWidget(1, spOptions);

    // The views and the simulation scroll between the title row and "Close", which stay in view on
    // a low screen.
    auto* middle = new TFrameMiddle(this);
    // Stretch 1 lets the middle take all spare height, so the title row and Close keep their
    // natural size.
    outer->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    GroupBox1 = new QGroupBox(QStringLiteral("Image points"), this);
    PaintHost = new QWidget(GroupBox1);
    PaintHost->setMinimumHeight(120);
    // PaintBox1 is not in a layout: DrawImagePoints places it by hand with setGeometry, and the
    // event filter on its host re-runs that on every resize.
    PaintBox1 = new TImagePointBox(*this, PaintHost);
    PaintHost->installEventFilter(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    auto* g1 = new QVBoxLayout(GroupBox1);
    g1->addWidget(PaintHost);
    // The stretch factors 2 here and 3 for the object space split the middle's spare height 2:3
    // between the image points and the 3D view.
    parts->addWidget(GroupBox1, 2);

    GroupBox2 = new QGroupBox(QStringLiteral("Object space"), this);
    ViewHost = new QWidget(GroupBox2);
    ViewHost->setMinimumHeight(140);
    auto* viewLayout = new QVBoxLayout(ViewHost);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    (new QVBoxLayout(GroupBox2))->addWidget(ViewHost);
    parts->addWidget(GroupBox2, 3);

    GroupBox3 = new QGroupBox(QStringLiteral("Simulation"), this);
    SimulationHost = new QWidget(GroupBox3);
    auto* grid = new QGridLayout(SimulationHost);
    grid->setContentsMargins(0, 0, 0, 0);
    (new QVBoxLayout(GroupBox3))->addWidget(SimulationHost);
    ComboBox3 = new QComboBox(GroupBox3);
    ComboBox4 = new QComboBox(GroupBox3);
    grid->addWidget(new QLabel(QStringLiteral("Image"), GroupBox3), 0, 0);
    grid->addWidget(ComboBox3, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Data"), GroupBox3), 1, 0);
    grid->addWidget(ComboBox4, 1, 1, 1, 4);
    // One row per value r: Edit1..Edit6, SpinButtonNUp/Down, and step spin boxes named with even
    // numbers (r = 0 gives mcmRealSpin2, r = 5 gives mcmRealSpin12). The first three rows step
    // with 2 decimals, the last three with 5.
    for (int r = 0; r < 6; ++r) {
        const auto i = static_cast<size_t>(r);
        NameLabels[i] = new QLabel(GroupBox3);
        Edits[i] = new QLineEdit(QStringLiteral("0"), GroupBox3);
        Edits[i]->setObjectName(QStringLiteral("Edit%1").arg(r + 1));
        UpButtons[i] = new QToolButton(GroupBox3);
        UpButtons[i]->setArrowType(Qt::UpArrow);
        DownButtons[i] = new QToolButton(GroupBox3);
        DownButtons[i]->setArrowType(Qt::DownArrow);
        // A held button steps once per repeat; each step redraws before the next one comes.
        for (QToolButton* b : {UpButtons[i], DownButtons[i]}) {
            b->setAutoRepeat(true);
            b->setAutoRepeatDelay(400);
            b->setAutoRepeatInterval(100);
        }
        UpButtons[i]->setObjectName(QStringLiteral("SpinButton%1Up").arg(r + 1));
        DownButtons[i]->setObjectName(QStringLiteral("SpinButton%1Down").arg(r + 1));
        StepLabels[i] = new QLabel(QStringLiteral("\u0394"), GroupBox3);
        StepEdits[i] = new TDecimalSpinBox(GroupBox3);
        StepEdits[i]->setObjectName(QStringLiteral("mcmRealSpin%1").arg(2 * (r + 1)));
        StepEdits[i]->setRange(-1e9, 1e9);
        StepEdits[i]->setDecimals(r < 3 ? 2 : 5);
        StepEdits[i]->setSingleStep(0.1);
        StepEdits[i]->setValue(1.0);
        auto* spin = new QVBoxLayout;
        spin->setSpacing(0);
        spin->addWidget(UpButtons[i]);
        spin->addWidget(DownButtons[i]);
        grid->addWidget(NameLabels[i], r + 2, 0);
        grid->addWidget(Edits[i], r + 2, 1);
        grid->addLayout(spin, r + 2, 2);
        grid->addWidget(StepLabels[i], r + 2, 3);
        grid->addWidget(StepEdits[i], r + 2, 4);
        // textEdited fires only on typing, not on setText, so UpClick and DownClick call
        // EditChange themselves after setting the text.
        connect(Edits[i], &QLineEdit::textEdited, this, [this, r] { EditChange(r); });
        connect(UpButtons[i], &QToolButton::clicked, this, [this, r] { UpClick(r); });
        connect(DownButtons[i], &QToolButton::clicked, this, [this, r] { DownClick(r); });
        connect(StepEdits[i], qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this, r] { StepChange(r); });
    }
    Button1 = new QPushButton(QStringLiteral("Reset"), GroupBox3);
    Button2 = new QPushButton(QStringLiteral("Accept"), GroupBox3);
    CheckBox1 = new QCheckBox(QStringLiteral("Window"), GroupBox3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(CheckBox1);
    grid->addLayout(buttons, 8, 0, 1, 5);
    parts->addWidget(GroupBox3);

    // The group boxes collapse to their caption.
    const std::array<std::pair<QGroupBox*, QWidget*>, 3> groups{
        {{GroupBox1, PaintHost}, {GroupBox2, ViewHost}, {GroupBox3, SimulationHost}}};
    // Clearing a group's check box hides its content widget, so only the caption stays; every
    // group starts checked and shown.
    for (const auto& [box, content] : groups) {
        box->setCheckable(true);
        box->setChecked(true);
        QWidget* inner = content;
        connect(box, &QGroupBox::toggled, inner, &QWidget::setVisible);
    }

    Panel1 = new QPushButton(QStringLiteral("Close"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    // Adds an item to PopupMenu1 and returns it, so each action can be kept in its member and
    // connected below.
    auto add1 = [this](const QString& text, bool checkable) {
        QAction* a = PopupMenu1->addAction(text);
        a->setCheckable(checkable);
        return a;
    };
    Einpassen1 = add1(QStringLiteral("Fit"), false);
    Ursprung1 = add1(QStringLiteral("&Origin"), false);
    Reset1 = add1(QStringLiteral("&Reset"), false);
    PopupMenu1->addSeparator();
    Objektpunkte1 = add1(QStringLiteral("&Objext points"), true);
    Polygone1 = add1(QStringLiteral("&Polygons"), true);
    Punktwolken1 = add1(QStringLiteral("Point &clouds"), true);
    Dreiecke1 = add1(QStringLiteral("&Triangles"), false);
    Kameras1 = add1(QStringLiteral("&Cameras"), true);
    Bildstrahlen1 = add1(QStringLiteral("&Image rays"), true);
    PopupMenu1->addSeparator();
    Optionen1 = add1(QStringLiteral("&Options"), false);

    PopupMenu2 = new QMenu(this);
    // An item's position equals its TImageChoice value, which the lambda passes on. Only the first
    // item starts checked, and AktuellesBild1Click keeps exactly one checked after that.
    const char* choices[4] = {"&Current image", "All image &windows", "All &images", "&No image"};
    for (int k = 0; k < 4; ++k) {
        QAction* a = PopupMenu2->addAction(QString::fromLatin1(choices[k]));
        a->setCheckable(true);
        a->setChecked(k == 0);
        ImageChoices[static_cast<size_t>(k)] = a;
        connect(a, &QAction::triggered, this, [this, k] { AktuellesBild1Click(static_cast<TImageChoice>(k)); });
    }
    PopupMenu2->addSeparator();
    GemessenePunkte1 = PopupMenu2->addAction(QStringLiteral("&Measured points"));
    GemessenePunkte1->setCheckable(true);
    GemessenePunkte1->setChecked(true);
    BerechnetePunkte1 = PopupMenu2->addAction(QStringLiteral("Reprojected &points"));
    BerechnetePunkte1->setCheckable(true);

    connect(Einpassen1, &QAction::triggered, this, &TFrame3DGraphics::Einpassen1Click);
    connect(Ursprung1, &QAction::triggered, this, &TFrame3DGraphics::Ursprung1Click);
    connect(Reset1, &QAction::triggered, this, &TFrame3DGraphics::Reset1Click);
    // Each switch flips its layout setting and redraws; RefreshView then sets the check marks from
    // the settings, so menu and setting agree even when a setting changed elsewhere.
    connect(Objektpunkte1, &QAction::triggered, this, [this] { toggleSwitch(LayoutSettings.ShowPoints); });
    connect(Polygone1, &QAction::triggered, this, [this] { toggleSwitch(LayoutSettings.ShowPolygons); });
    connect(Punktwolken1, &QAction::triggered, this, [this] { toggleSwitch(LayoutSettings.ShowPointClouds); });
    connect(Kameras1, &QAction::triggered, this, [this] { toggleSwitch(LayoutSettings.ShowCameras); });
    connect(Bildstrahlen1, &QAction::triggered, this, [this] { toggleSwitch(LayoutSettings.ShowImageRays); });
    // The triangles item is not checkable and changes no setting; it only redraws.
    connect(Dreiecke1, &QAction::triggered, this, &TFrame3DGraphics::RefreshView);
    connect(Optionen1, &QAction::triggered, this, &TFrame3DGraphics::Optionen1Click);
    connect(spOptions, &QToolButton::clicked, this, &TFrame3DGraphics::Optionen1Click);
    // The check marks are the state: each click inverts it.
    connect(GemessenePunkte1, &QAction::triggered, this, &TFrame3DGraphics::RefreshView);
    connect(BerechnetePunkte1, &QAction::triggered, this, &TFrame3DGraphics::RefreshView);
    // The menu opens at the click position mapped from the box's coordinates to the screen.
    connect(PaintBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(PaintBox1->mapToGlobal(at)); });

    // activated fires only on a user's choice, not when fillImageCombo or SelectDataSet change the
    // current index in code.
    connect(ComboBox3, qOverload<int>(&QComboBox::activated), this, &TFrame3DGraphics::ComboBox3Select);
    connect(ComboBox4, qOverload<int>(&QComboBox::activated), this, &TFrame3DGraphics::ComboBox4Select);
    connect(Button1, &QPushButton::clicked, this, &TFrame3DGraphics::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrame3DGraphics::Button2Click);
    connect(spCloseFrame, &QToolButton::clicked, this, &TFrame3DGraphics::CloseFrame);
    connect(Panel1, &QPushButton::clicked, this, &TFrame3DGraphics::CloseFrame);
    connect(spFrameHelp, &QToolButton::clicked, this,
            [this] { Host().ShowQuickHelp(29, QStringLiteral("Fenster_Grafikfenster")); });
}

// Child signals are disconnected first; after that FreeViewer removes the panel before the viewer
// and viewport it draws through.
TFrame3DGraphics::~TFrame3DGraphics()
{
    DisconnectChildrenFrom(this);
    FreeViewer();
}

// Restores the caption and clears Busy. It refills the data-set list in the order the DataSet
// index constants use, selects the exterior orientation, and names the six rows for it.
void TFrame3DGraphics::InitFrame()
{
    Panel2->setText(QStringLiteral("Graphics"));
    Busy = false;
    {
        // The blocker keeps the list from sending signals while it is cleared and refilled.
        const QSignalBlocker block(ComboBox4);
        ComboBox4->clear();
        ComboBox4->addItems({QStringLiteral("Interior orientation"), QStringLiteral("Exterior orientation"),
                             QStringLiteral("Object point")});
        ComboBox4->setCurrentIndex(DataSetExterior);
    }
    const char* names[6] = {"X0", "Y0", "Z0", "\u03C9", "\u03C6", "\u03BA"};
    for (size_t i = 0; i < 6; ++i)
        NameLabels[i]->setText(QString::fromUtf8(names[i]));
}

void TFrame3DGraphics::FreeViewer()
{
    // The panel draws through the viewer: it goes first, cleared before the delete because its own
    // children still send events to this frame's filter while it goes.
    delete std::exchange(Panel5, nullptr);
    // The viewer holds a raw pointer to the viewport (set in PrepareFrame), so it must go before
    // the viewport.
    viewer_.reset();
    viewport_.reset();
}

// Busy stays true while the viewer is built, so any RefreshView reached in the meantime returns at
// once.
void TFrame3DGraphics::PrepareFrame()
{
    Busy = true;
    // The viewport and viewer are created only once; later calls only reapply the viewport pointer
    // and render mode and rebind the rows.
    if (!viewport_)
        viewport_ = std::make_unique<TViewport>(0);
    if (!viewer_) {
        viewer_ = std::make_unique<T3Dviewer>();
        viewer_->Viewport = viewport_.get();
        Panel5 = new TViewerPanel(*viewer_, DetectViewerSurface(), ViewHost);
        Panel5->setObjectName(QStringLiteral("Panel5"));
        Panel5->setMinimumSize(120, 120);
        ViewHost->layout()->addWidget(Panel5);
        // The surface's events go through this frame's filter, which moves the keyboard focus to
        // the first row after a click.
        if (QWidget* surface = Panel5->Surface())
            surface->installEventFilter(this);
        connect(Panel5, &TViewerPanel::ContextMenuAt, this, [this](const QPoint& at) { PopupMenu1->popup(at); });
    }
    viewer_->Viewport = viewport_.get();
    viewer_->RenderMode = LayoutSettings.Shading;
    Busy = false;
    // The image list is filled before the rows are bound, so the combo shows the current image the
    // rows refer to.
    fillImageCombo();
    // A log of the rows' changes, not a copy into the saved orientation slots: that copy would overwrite the
    // saved exterior orientation the object measuring frame's Close restores from.
    log_.Clear();
    // Mends rows that showed "0" or another image's values and took no typing until a choice bound them.
    SelectDataSet(ComboBox4->currentIndex());
    // The view is reset to zoom 1 first and then fitted to the object's extents.
    Reset1Click();
    Einpassen1Click();
}

// Lists the project images as "number: file name" and stops at the first null entry. Because
// ComboBox3Select uses a combo index directly as a ProjectImages index, the two match up to that
// point. With no current image the selection is cleared to -1.
void TFrame3DGraphics::fillImageCombo()
{
    const QSignalBlocker block(ComboBox3);
    ComboBox3->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        if (!image)
            break;
        ComboBox3->addItem(QString::number(image->ImageNumber) + QStringLiteral(": ") + FileNameOnly(image->ImageFile));
    }
    ComboBox3->setCurrentIndex(CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1);
}

// Returns without drawing while Busy or before a viewer exists. Otherwise it counts the redraw in
// redraws_ and brings the rows, both views, the menu marks and any dependent windows up to date.
void TFrame3DGraphics::RefreshView()
{
    if (Busy || !viewer_)
        return;
    ++redraws_;
    fillImageCombo();
    log_.ForgetUnlisted();
    // The rows follow the current image; a row never outlives its image.
    if (boundImage_ != CurrentImage || (boundImage_ && ProjectImages.IndexOfObject(boundImage_) < 0))
        SelectDataSet(ComboBox4->currentIndex());
    viewer_->HighlightImage = CurrentImage;
    viewer_->Resize();
    viewer_->Redraw();
    DrawImagePoints();
    const LayoutParameters& l = LayoutSettings;
    Objektpunkte1->setChecked(l.ShowPoints != 0);
    Polygone1->setChecked(l.ShowPolygons != 0);
    Punktwolken1->setChecked(l.ShowPointClouds != 0);
    Kameras1->setChecked(l.ShowCameras != 0);
    Bildstrahlen1->setChecked(l.ShowImageRays != 0);
    // With "Window" checked, every image window is redrawn as well.
    if (CheckBox1->isChecked())
        RedrawAllImageWindows();
    if (TPhoto3DViewForm1* window = Photo3DViewWindow())
        window->Aktualisieren1Click();
}

// Unbinds the rows (mode -1, no image) and clears the highlight. The log is cleared without
// Restore, so no old values are written back.
void TFrame3DGraphics::DropProject()
{
    // What was changed belongs to the project that goes; nothing is put back into it.
    log_.Clear();
    rows_ = BindDataRows(-1, nullptr, LayoutSettings);
    boundImage_ = nullptr;
    if (viewer_)
        viewer_->HighlightImage = nullptr;
    showDataControls();
}

// Called for a record being freed; only image records matter. Every row is checked, not just the
// first match, and the rows are unbound when the bound image or any row refers to the freed image.
void TFrame3DGraphics::ForgetRecord(const TFreedRecord& freed)
{
    if (!freed.Image)
        return;
    log_.Forget(freed.Image);
    if (viewer_)
        freed.Drop(viewer_->HighlightImage);
    bool bound = freed.Drop(boundImage_);
    for (const TDataRow& row : rows_)
        bound = freed.Is(row.Image) || bound;
    if (bound) {
        rows_ = BindDataRows(-1, nullptr, LayoutSettings);
        showDataControls();
    }
}

// Places the picture box inside its host, using the current image's format. An empty box keeps the
// previous geometry, but a repaint is always requested.
void TFrame3DGraphics::DrawImagePoints()
{
    // The host is the group box's client area less its frame and caption.
    const TImagePointPicture picture =
        ImagePointPictureFor(CurrentImage, PaintBox1->pos(), PaintHost->width() + 4, PaintHost->height() + 20);
    if (picture.Box.width() > 0 && picture.Box.height() > 0)
        PaintBox1->setGeometry(picture.Box);
    PaintBox1->update();
}

// Recomputes the picture for the box's own size at the origin, which gives the scale for the
// marks. It paints into an off-screen canvas in the background colour, then copies that canvas to
// the widget in one call.
void TFrame3DGraphics::paintImagePoints(QPainter& painter)
{
    const TImagePointPicture picture = ImagePointPictureFor(CurrentImage, QPoint(0, 0), PaintBox1->width() + 4,
                                                            PaintBox1->height() + 20);
    QImage canvas(PaintBox1->size(), QImage::Format_RGB32);
    canvas.fill(graphicsFrameColor(LayoutSettings.BackgroundColor));
    const bool measured = GemessenePunkte1->isChecked();
    const bool reprojected = BerechnetePunkte1->isChecked();
    const QRgb selected = graphicsFrameColor(LayoutSettings.SelectColor).rgb();
    const QRgb layer = graphicsFrameColor(LayoutSettings.ImagePoint.Color).rgb();
    // With no current object, the reprojected marks get the QRgb value 0.
    const QRgb objectColour = CurrentObject ? graphicsFrameColor(CurrentObject->PointStyle.Point.Color).rgb() : 0;
    std::vector<QPoint> simulation;
    TImagePointMarks marks;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        if (!image)
            break;
        // choice_ decides which images contribute: the current one, those with windows, all of
        // them, or none.
        if (!DrawsImage(choice_, *image, CurrentImage))
            continue;
        CollectImagePointMarks(*image, picture.Scale, measured, reprojected, CurrentObject, SimulationPoint, marks);
        // Measured points of the current image use the select colour; other images use the
        // image-point layer colour.
        StampMarks(canvas, marks.Measured, image == CurrentImage ? selected : layer);
        StampMarks(canvas, marks.Reprojected, objectColour);
        if (marks.Simulation)
            simulation.push_back(*marks.Simulation);
    }
    // The simulation symbols are drawn after every image's marks, so no mark covers them.
    if (!simulation.empty()) {
        TCanvas symbols(&canvas);
        for (const QPoint& p : simulation)
            DrawStyleSymbol(symbols, p.x(), p.y(), LayoutSettings.CursorSymbol);
    }
    painter.drawImage(0, 0, canvas);
}

// First unbinds and shows the empty rows, so nothing from the previous image stays visible.
// boundImage_ is set even when CurrentImage is null, which lets RefreshView's comparison settle.
// Only then does it bind the rows for the given mode.
void TFrame3DGraphics::SelectDataSet(int mode)
{
    rows_ = BindDataRows(-1, nullptr, LayoutSettings);
    boundImage_ = CurrentImage;
    showDataControls();
    if (!CurrentImage)
        return;
    rows_ = BindDataRows(mode, CurrentImage, LayoutSettings);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].StepEditValue) {
            // The blocker keeps StepChange from running, which would replace the row's bound step
            // with one derived from the shown value.
            const QSignalBlocker block(StepEdits[i]);
            StepEdits[i]->setDecimals(rows_[i].StepEditDecimals);
            StepEdits[i]->setSingleStep(rows_[i].StepEditIncrement);
            StepEdits[i]->setValue(*rows_[i].StepEditValue);
        }
    showDataControls();
}

// Every widget of a row follows its Visible flag. The value text is written only for visible rows
// that BoundValue accepts; other rows keep their previous text.
void TFrame3DGraphics::showDataControls()
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TDataRow& row = rows_[i];
        for (QWidget* w : std::initializer_list<QWidget*>{Edits[i], UpButtons[i], DownButtons[i], StepEdits[i],
                                                          NameLabels[i], StepLabels[i]})
            w->setVisible(row.Visible);
        NameLabels[i]->setText(row.Name);
        // Showing a value stores nothing back: only typing and the spin buttons do.
        if (row.Visible && BoundValue(row, SimulationPoint)) {
            const QSignalBlocker block(Edits[i]);
            Edits[i]->setText(RowValueText(row, SimulationPoint));
        }
    }
}

// Indices outside 0..5 are ignored. Text that does not parse writes nothing to the log, but the
// view is still redrawn.
void TFrame3DGraphics::EditChange(int r)
{
    if (r < 0 || r >= 6)
        return;
    const TDataRow& row = rows_[static_cast<size_t>(r)];
    if (const std::optional<double> value = ParseRowText(row, Edits[static_cast<size_t>(r)]->text()))
        log_.Write(row, *value, SimulationPoint);
    RefreshView();
}

// Takes the step from the row's spin box, steps the text up by one step and passes the new text
// through EditChange, which logs it and redraws. If SteppedRowText gives no text, nothing changes.
void TFrame3DGraphics::UpClick(int r)
{
    if (r < 0 || r >= 6)
        return;
    const auto i = static_cast<size_t>(r);
    rows_[i].Step = StepEdits[i]->value();
    if (const std::optional<QString> text = SteppedRowText(rows_[i], Edits[i]->text(), +1)) {
        Edits[i]->setText(*text);
        EditChange(r);
    }
}

// Same as UpClick with the step applied downward.
void TFrame3DGraphics::DownClick(int r)
{
    if (r < 0 || r >= 6)
        return;
    const auto i = static_cast<size_t>(r);
    rows_[i].Step = StepEdits[i]->value();
    if (const std::optional<QString> text = SteppedRowText(rows_[i], Edits[i]->text(), -1)) {
        Edits[i]->setText(*text);
        EditChange(r);
    }
}

// The row's step comes from the rule StepRuleFor derives from the typed value, not from the raw
// value. The spin box's increment changes only when the rule gives a positive increment.
void TFrame3DGraphics::StepChange(int r)
{
    if (r < 0 || r >= 6)
        return;
    const auto i = static_cast<size_t>(r);
    const TStepRule rule = StepRuleFor(StepEdits[i]->value());
    rows_[i].Step = rule.Step;
    if (rule.Increment > 0.0)
        StepEdits[i]->setSingleStep(rule.Increment);
}

// Resets the viewer's view and sets the zoom to 1 for the current object; Resize comes first so
// the zoom uses the current panel size.
void TFrame3DGraphics::Reset1Click()
{
    if (!viewer_)
        return;
    viewer_->ResetView();
    viewer_->Resize();
    viewer_->SetZoom(CurrentObject, 1.0);
    viewer_->Redraw();
}

// Zeroes translation and pan only; rotation and zoom stay.
void TFrame3DGraphics::Ursprung1Click()
{
    if (!viewer_)
        return;
    viewport_->TransX = viewport_->TransY = viewport_->TransZ = 0.0;
    viewport_->PanX = viewport_->PanY = viewport_->PanZ = 0.0;
    viewer_->Resize();
    viewer_->Redraw();
}

// Resize runs before the fit so the extents are fitted to the current panel size; FitFrameView
// then adjusts the viewport before the redraw.
void TFrame3DGraphics::Einpassen1Click()
{
    if (!viewer_)
        return;
    viewer_->Resize();
    viewer_->FitExtents(CurrentObject, true, false);
    FitFrameView(*viewport_);
    viewer_->Redraw();
}

// Any non-zero setting becomes 0 and zero becomes 1.
void TFrame3DGraphics::toggleSwitch(std::uint8_t& value)
{
    value = value ? 0 : 1;
    RefreshView();
}

// Redraws only when a registered options dialog actually ran.
void TFrame3DGraphics::Optionen1Click()
{
    if (RunRegisteredDialog(Host(), this, "TOptionsForm1", 21) != NoRegisteredDialog)
        RefreshView();
}

// Keeps the four choice items like radio buttons: only the chosen one stays checked.
void TFrame3DGraphics::AktuellesBild1Click(TImageChoice choice)
{
    choice_ = choice;
    for (size_t k = 0; k < ImageChoices.size(); ++k)
        ImageChoices[k]->setChecked(static_cast<size_t>(choice) == k);
    RefreshView();
}

// Invalid indices are ignored. The chosen image's window is brought up if it has one.
// SelectDataSet sets boundImage_ to the new image, so RefreshView does not bind the rows a second
// time.
void TFrame3DGraphics::ComboBox3Select(int index)
{
    if (!ProjectImages.IsValidIndex(index))
        return;
    CurrentImage = ProjectImages.Object(index);
    if (CurrentImage->Window)
        Host().ShowImageWindow(CurrentImage);
    SelectDataSet(ComboBox4->currentIndex());
    RefreshView();
}

void TFrame3DGraphics::ComboBox4Select(int index)
{
    SelectDataSet(index);
}

// Puts back the logged original values, moves the simulation point to the origin, then rebinds so
// the rows show the restored values.
void TFrame3DGraphics::Button1Click()
{
    log_.Restore();
    SetObjectPointXYZ(SimulationPoint, 0.0, 0.0, 0.0);
    SelectDataSet(ComboBox4->currentIndex());
    RefreshView();
}

// Keeps the logged values only for the interior or exterior orientation modes; in object-point
// mode nothing is kept, yet a confirmed save still marks the project modified.
void TFrame3DGraphics::Button2Click()
{
    if (!CurrentImage)
        return;
    const bool save = ShowMessageBox(QStringLiteral("Save displayed orientation values?"), MessageKind::Confirmation,
                                     ButtonSet({MessageButton::Yes, MessageButton::No}),
                                     ReturnAnswer(QuestionYes::KeepsRequestedWork))
                      == mrYes;
    ShowWhetherKept(Host(), save, QStringLiteral("Orientation values not saved"));
    if (!save)
        return;
    const int mode = ComboBox4->currentIndex();
    if (mode == DataSetInterior || mode == DataSetExterior)
        log_.Keep(CurrentImage, mode == DataSetInterior);
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// The host calls run in this order: hide the frame, reset the image windows, refresh the image
// tree and the views, then end the menu command.
void TFrame3DGraphics::CloseFrame()
{
    // Values the rows changed and Accept did not keep go back.
    log_.Restore();
    Host().ShowFrame(this, false);
    Host().ResetImageWindows(-1);
    Host().UpdateImageTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}

// A show caused by minimising or restoring the main window moves no focus.
void TFrame3DGraphics::showEvent(QShowEvent* event)
{
    TFrame::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    // Shown by its command: the keys go to the 3D view.
    if (Panel5 && Panel5->Surface())
        Panel5->Surface()->setFocus();
}

// The filter never consumes an event: each one goes on to TFrame after the resize redraw or focus
// change.
bool TFrame3DGraphics::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintHost && event->type() == QEvent::Resize)
        DrawImagePoints();
    // A click into the 3D view hands the keys to the first value row.
    if (Panel5 && watched == Panel5->Surface() && event->type() == QEvent::MouseButtonRelease)
        Edits[0]->setFocus();
    return TFrame::eventFilter(watched, event);
}

// The viewer decides through handled whether it used the wheel; otherwise the event goes on to
// TFrame.
void TFrame3DGraphics::wheelEvent(QWheelEvent* event)
{
    // The wheel anywhere over the frame zooms the 3D view.
    bool handled = false;
    if (viewer_)
        viewer_->ViewerMouseWheel(ViewerShiftState(event->buttons(), event->modifiers()), event->angleDelta().y(),
                                  handled);
    if (handled)
        event->accept();
    else
        TFrame::wheelEvent(event);
}

// Restores only when the frame itself became hidden inside its window; a hide caused by minimising
// the main window keeps the changes.
void TFrame3DGraphics::hideEvent(QHideEvent* event)
{
    TFrame::hideEvent(event);
    // Hidden by its Windows item (not by minimising the main window): nothing it changed stays.
    if (!IsMinimizeOrRestore(event) && window() && !isVisibleTo(window()))
        log_.Restore();
}

// Registers a factory under the name "Frame3DGraphics" that creates a new frame for the given host
// and parent.
void RegisterGraphicsFrame()
{
    RegisterFrame(QStringLiteral("Frame3DGraphics"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrame3DGraphics(host, parent); });
}
