/*
 * Shows a camera's distortion for the chosen images in three views: a curve of absolute dr over
 * the radius, a curve in percent, and a vector map of the image format. The constructor builds the
 * panels and wires every control to one of three drawers, DrawRadialCurve, DrawPercentCurve and
 * DrawDistortionMap, which RedrawAll runs in that order. All three share member state: ranges_
 * (stored in mm and percent), the two units, the term boxes, and curveInterior_ and curveImage_,
 * which loadImage rewrites for each image a pass draws, so the map drawn last uses the orientation
 * of the last image the curves went over. ShowRangeEdits and ReadRangeEdits convert between the
 * edits' units and the stored mm, and initialising_ keeps list changes made while filling from
 * starting a redraw.
 */
#include "CurvesForm.h"
#include "FrameParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "ChartAdapter.h"
#include "CommandContracts.h"
#include "DiagramOptionsForm.h"
#include "DistortionMapView.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "OutputFile.h"
#include "SaveFileDialog.h"
#include "Transform2D.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "NumericEdit.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "KeyChoiceList.h"
#include "TableDiagForm.h"
#include "TextFiles.h"
#include "UiHelpers.h"
#include "Units.h"
#include "Utilities.h"

namespace {
// Passed with the manual file to OpenManualAt by the Help button.
const QString kCurvesHelpKeyword = QStringLiteral("Grafik_Verzeichnungskurven");

// Curve colours used when any image is ticked: imagesToDraw picks entry row % 16 by the image's
// list row.
const TColor kCurveColors[16] = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x808000,
                                 0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000};

// TColor keeps red in the low byte, green in the next and blue in the third: 0x123456 gives red
// 0x56, green 0x34, blue 0x12. The colour panel's handler packs a chosen colour back the same way.
QColor curvesQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// An empty name when the image has no camera, so titles and export names can take it unchecked.
QString curvesCameraName(const TImageRecord& image)
{
    return image.Camera ? image.Camera->Camera : QString();
}

// "0." followed by d - 1 zeros; just "0." for d <= 1.
QString curvesAxisFormat(int unit)
{
    // The unit is clamped to 0..8 so a bad index cannot read past LengthUnitDecimals; with 3
    // decimals the result is "0.00".
    const int d = LengthUnitDecimals[std::size_t(std::clamp(unit, 0, 8))];
    return QStringLiteral("0.") + QString(std::max(0, d - 1), QLatin1Char('0'));
}

QString curvesLength(double mm, int unit, bool withName)
{
    // Formats a value already in the unit's own scale with that unit's decimals, appending the
    // unit name when withName is set.
    return FormatValueUnit(mm, LengthFamily, unit, 0, LengthUnitDecimals[std::size_t(std::clamp(unit, 0, 8))],
                           withName);
}

void curvesSetAxes(QCustomPlot& chart, double rmax, double axisMin, double axisMax, int radiusUnit,
                   const QString& leftTitle, const QString& leftFormat)
{
    // Both charts take the program's layout font for axis titles and tick labels on every pass.
    for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
        axis->setLabelFont(LayoutSettings.Font);
        axis->setTickLabelFont(LayoutSettings.Font);
    }
    // Each axis record is read back first so only the range, title, format and position are
    // overwritten; colours and other settings from the properties dialog survive a redraw.
    ChartAxisRecord bottom = ReadChartAxis(chart, ChartAxisBottom);
    bottom.Automatic = false;
    bottom.Minimum = 0;
    bottom.Maximum = rmax;
    bottom.Title = QStringLiteral("Radius [") + LengthUnitNames[std::size_t(radiusUnit)] + QLatin1Char(']');
    bottom.ValueFormat = curvesAxisFormat(radiusUnit);
    // The bottom axis is placed from the value range by CurveAxisPositionPercent, so its position
    // follows the new left-axis bounds.
    bottom.PositionPercent = CurveAxisPositionPercent(axisMin, axisMax);
    SetChartAxis(chart, ChartAxisBottom, bottom);
    ChartAxisRecord left = ReadChartAxis(chart, ChartAxisLeft);
    left.Automatic = false;
    left.Minimum = axisMin;
    left.Maximum = axisMax;
    left.Title = leftTitle;
    left.ValueFormat = leftFormat;
    SetChartAxis(chart, ChartAxisLeft, left);
}
// The line series of one image's curve, named after the image.
ChartSeriesData curvesImageSeries(int imageNumber, TColor color)
{
    // Each image becomes its own Line series identified by its image number; a series with no
    // samples is still added and keeps its place in the chart.
    ChartSeriesData series;
    series.Style.Kind = ChartSeriesKind::Line;
    series.Style.Color = color;
    series.Style.Identifier = QString::number(imageNumber);
    series.Style.Title = QStringLiteral("Image ") + series.Style.Identifier;
    return series;
}

}  // namespace

// Builds every widget and connection; no image is loaded here, showEvent does that.
TCurvesForm::TCurvesForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Distortion curves"));
    setObjectName(QStringLiteral("TCurvesForm"));

    // Top panel: images, model direction, camera and terms.
    auto* top = new QHBoxLayout;
    auto* imageBox = new QVBoxLayout;
    imageBox->addWidget(new QLabel(QStringLiteral("Image:"), this));
    // An image chosen with the keys becomes the current one as a click makes it.
    imageList_ = NewKeyChoiceList([this](int row) { imageChosen(row); }, this);
    imageList_->setMaximumHeight(90);
    imageBox->addWidget(imageList_);
    top->addLayout(imageBox);
    auto* direction = new QVBoxLayout;
    effect_ = new QRadioButton(QStringLiteral("Effect"), this);
    correction_ = new QRadioButton(QStringLiteral("Correction"), this);
    // Effect is checked first, so Correction is simply Effect unchecked in terms().
    effect_->setChecked(true);
    auto* info = new QPushButton(QStringLiteral("Info"), this);
    direction->addWidget(effect_);
    direction->addWidget(correction_);
    direction->addWidget(info);
    top->addLayout(direction);
    auto* termsBox = new QGridLayout;
    // The camera's name right beside its caption, not under the second column of term boxes.
    auto* cameraRow = new QHBoxLayout;
    cameraRow->addWidget(new QLabel(QStringLiteral("Camera:"), this));
    cameraLabel_ = new QLabel(this);
    cameraRow->addWidget(cameraLabel_);
    cameraRow->addStretch();
    termsBox->addLayout(cameraRow, 0, 0, 1, 2);
    radial_ = new QCheckBox(QStringLiteral("Rad.sym. distortion"), this);
    decentring_ = new QCheckBox(QStringLiteral("Decentring distortion"), this);
    affinity_ = new QCheckBox(QStringLiteral("Affinity and shear"), this);
    lensMap_ = new QCheckBox(QStringLiteral("Distortion map (lens map function)"), this);
    all_ = new QCheckBox(QStringLiteral("All"), this);
    // All starts checked; the term boxes only go into DistortionTerms, and which terms a curve
    // shows is left to CurveFlags and MapFlags.
    all_->setChecked(true);
    termsBox->addWidget(radial_, 1, 0);
    termsBox->addWidget(decentring_, 1, 1);
    termsBox->addWidget(affinity_, 2, 0);
    termsBox->addWidget(lensMap_, 2, 1);
    termsBox->addWidget(all_, 3, 0);
    top->addLayout(termsBox, 1);

    // Charts on the left, the map on the right.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* charts = new QSplitter(Qt::Vertical, splitter);
    chart1_ = new QCustomPlot(charts);
    chart2_ = new QCustomPlot(charts);
    // Both charts get the same setup: a custom context menu through popupAt, and clicks on axes,
    // series or the chart open the properties dialog on the matching page.
    for (QCustomPlot* chart : {chart1_, chart2_}) {
        PrepareChart(*chart);
        // Low enough that the window with its settings fits a 768-pixel screen.
        chart->setMinimumSize(250, 130);
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(chart, &QWidget::customContextMenuRequested, this,
                [this, chart](const QPoint& pos) { popupAt(chart, pos); });
        ConnectChartClicks(*chart, this, [chart](int page, int axis, QCPAbstractPlottable* series) {
            ShowChartProperties(*chart, page, axis, series);
        });
    }
    map_ = new TDistortionMapView(splitter);
    map_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(map_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popupAt(map_, pos); });
    // A click on the map's palette moves to the next colour map in the layout settings and redraws
    // only the map.
    map_->PaletteClicked = [this] {
        LayoutSettings.ColorMap = NextColorMap(LayoutSettings.ColorMap);
        DrawDistortionMap();
    };
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The map's size hint would squeeze the charts to their minimum, where the radius labels collide.
    splitter->setSizes({450, 650});

    // Settings panel.
    auto* settings = new QGridLayout;
    // All settings edits share one width limit; their starting texts are in the current display
    // units and are replaced by ShowRangeEdits once an image is loaded.
    auto edit = [this](const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setMaximumWidth(90);
        return e;
    };
    minEdit_ = edit(QStringLiteral("-0.1"));
    maxEdit_ = edit(QStringLiteral("0.1"));
    percentMinEdit_ = edit(QStringLiteral("-5"));
    percentMaxEdit_ = edit(QStringLiteral("5"));
    radiusEdit_ = edit(QStringLiteral("10"));
    vectorScaleEdit_ = edit(QStringLiteral("1"));
    pointDistanceEdit_ = edit(QStringLiteral("1"));
    colorFactorEdit_ = edit(QStringLiteral("1"));
    // Labels 0 and 1 show the distortion unit, labels 2 and 3 the radius unit; ShowRangeEdits
    // writes them.
    for (QLabel*& label : unitLabels_)
        label = new QLabel(this);
    settings->addWidget(new QLabel(QStringLiteral("Min. distortion:"), this), 0, 0);
    settings->addWidget(minEdit_, 0, 1);
    settings->addWidget(unitLabels_[0], 0, 2);
    settings->addWidget(percentMinEdit_, 0, 3);
    settings->addWidget(new QLabel(QStringLiteral("%"), this), 0, 4);
    settings->addWidget(new QLabel(QStringLiteral("Max. distortion:"), this), 1, 0);
    settings->addWidget(maxEdit_, 1, 1);
    settings->addWidget(unitLabels_[1], 1, 2);
    settings->addWidget(percentMaxEdit_, 1, 3);
    settings->addWidget(new QLabel(QStringLiteral("%"), this), 1, 4);
    settings->addWidget(new QLabel(QStringLiteral("Max. radius:"), this), 2, 0);
    settings->addWidget(radiusEdit_, 2, 1);
    settings->addWidget(unitLabels_[2], 2, 2);
    automatic_ = new QCheckBox(QStringLiteral("Automatically"), this);
    automatic_->setChecked(true);
    settings->addWidget(automatic_, 2, 3, 1, 2);
    distortionUnitCombo_ = new QComboBox(this);
    radiusUnitCombo_ = new QComboBox(this);
    // Both combos list the same unit names, so a combo index is used directly as the unit index
    // for LengthUnitNames and the unit factor calls.
    for (const QString& name : LengthUnitNames) {
        distortionUnitCombo_->addItem(name);
        radiusUnitCombo_->addItem(name);
    }
    settings->addWidget(new QLabel(QStringLiteral("Unit dr"), this), 3, 0);
    settings->addWidget(distortionUnitCombo_, 3, 1);
    settings->addWidget(new QLabel(QStringLiteral("Unit r"), this), 3, 2);
    settings->addWidget(radiusUnitCombo_, 3, 3);
    colorPanel_ = new QPushButton(QStringLiteral("Color"), this);
    // The panel colour both shows on this button and colours the curves when no image is ticked,
    // and the map's nodes.
    colorPanel_->setStyleSheet(QStringLiteral("background-color: %1").arg(curvesQColor(panelColor_).name()));
    settings->addWidget(colorPanel_, 3, 4);
    settings->addWidget(new QLabel(QStringLiteral("Vector scaling:"), this), 0, 5);
    settings->addWidget(vectorScaleEdit_, 0, 6);
    settings->addWidget(new QLabel(QStringLiteral("Point distance:"), this), 1, 5);
    settings->addWidget(pointDistanceEdit_, 1, 6);
    settings->addWidget(unitLabels_[3], 1, 7);
    settings->addWidget(new QLabel(QStringLiteral("Color scale factor:"), this), 2, 5);
    settings->addWidget(colorFactorEdit_, 2, 6);
    // MapOptions bits in the order of the boxes.
    const struct {
        const char* caption;
        std::uint8_t bit;
        bool checked;
    } boxes[] = {{"Points", 0x1, true}, {"Vectors", 0x2, true}, {"Grid", 0x8, false},       {"Base grid", 0x4, false},
                 {"Radius r0", 0x10, false}, {"Image", 0x20, false}, {"Color map", 0x40, false}, {"Color scale", 0x80, false}};
    auto* display = new QGridLayout;
    // Each box carries its MapOptions bit in the "tevoBit" property; ReadDisplayOptions ORs the
    // bits of checked boxes, and a click redraws only the map.
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(boxes[i].caption), this);
        box->setChecked(boxes[i].checked);
        box->setProperty("tevoBit", boxes[i].bit);
        // Four boxes per row: i / 4 is the row and i % 4 the column.
        display->addWidget(box, i / 4, i % 4);
        displayBoxes_.push_back(box);
        connect(box, &QCheckBox::clicked, this, [this] {
            ReadDisplayOptions();
            DrawDistortionMap();
        });
    }
    settings->addLayout(display, 3, 5, 1, 3);
    // Readouts for the radial curve's largest dr with its radius, and for the map's longest shift
    // with its position; the drawers overwrite them.
    largest_ = new QLabel(QStringLiteral("0.000"), this);
    largestRadius_ = new QLabel(QStringLiteral("0.000"), this);
    longest_ = new QLabel(QStringLiteral("0.000"), this);
    longestX_ = new QLabel(QStringLiteral("0.000"), this);
    longestY_ = new QLabel(QStringLiteral("0.000"), this);
    auto* readouts = new QHBoxLayout;
    readouts->addWidget(new QLabel(QStringLiteral("Max. dr ="), this));
    readouts->addWidget(largest_);
    readouts->addWidget(new QLabel(QStringLiteral("bei r ="), this));
    readouts->addWidget(largestRadius_);
    readouts->addStretch();
    readouts->addWidget(new QLabel(QStringLiteral("Max. dr ="), this));
    readouts->addWidget(longest_);
    readouts->addWidget(new QLabel(QStringLiteral("bei x ="), this));
    readouts->addWidget(longestX_);
    readouts->addWidget(new QLabel(QStringLiteral("y ="), this));
    readouts->addWidget(longestY_);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* options = new QPushButton(QStringLiteral("Options"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* updateButton = new QPushButton(QStringLiteral("Update"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {close, options, help, updateButton})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(readouts);
    layout->addLayout(settings);
    layout->addLayout(buttons);
    resize(1100, 740);

    popup_ = new QMenu(this);
    // The Properties action is found again by its object name in popupAt, which hides it for
    // sources that are not charts.
    QAction* properties = popup_->addAction(QStringLiteral("Properties"), this, [this] {
        if (auto* chart = qobject_cast<QCustomPlot*>(popupSource_.data()))
            ShowChartProperties(*chart, 0, -1, nullptr);
    });
    properties->setObjectName(QStringLiteral("Eigenschaften1"));
    // Every popup action works on the source and position that popupAt stored when the menu
    // opened.
    popup_->addAction(QStringLiteral("&Copy"), this, [this] { CopyPicture(popupSource_, popupPos_); });
    popup_->addAction(QStringLiteral("&Export"), this, [this] { exportWithDialog(popupSource_); });
    popup_->addAction(QStringLiteral("&Diagram window"), this, [this] { ShowInTable(popupSource_); });

    // Events.
    for (QLineEdit* e : {minEdit_, maxEdit_, percentMinEdit_, percentMaxEdit_, radiusEdit_})
        connect(e, &QLineEdit::textEdited, this, &TCurvesForm::rangeEdited);
    // Switching to fixed ranges reads the edits first so the typed values are kept; the curves are
    // then redrawn and the edits rewritten with the ranges the passes stored.
    connect(automatic_, &QCheckBox::clicked, this, [this] {
        ranges_.AutoRange = automatic_->isChecked();
        if (!ranges_.AutoRange)
            ReadRangeEdits();
        DrawRadialCurve();
        DrawPercentCurve();
        ShowRangeEdits();
    });
    // Dragging the mouse over "Vector scaling:" steps the value; every change redraws the map.
    AttachEditMouse(vectorScaleEdit_, NumberFamily, 0, 1e30, 0);
    // textChanged, unlike the other edits' textEdited, also fires when ShowRangeEdits writes the
    // scale, so the map redraws then too; text that does not parse is ignored.
    connect(vectorScaleEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        double v = 0;
        if (TypedTextToFloat(text, v)) {
            vectorScale_ = v;
            DrawDistortionMap();
        }
    });
    connect(colorFactorEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        double v = 0;
        // A factor of zero or below is ignored and the previous one stays.
        if (TypedTextToFloat(text, v) && v > 0) {
            colorScaleFactor_ = v;
            DrawDistortionMap();
        }
    });
    connect(pointDistanceEdit_, &QLineEdit::textEdited, this, &TCurvesForm::pointDistanceEdited);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{radial_, decentring_, affinity_, lensMap_, all_,
                                                                      effect_, correction_})
        connect(b, &QAbstractButton::clicked, this, &TCurvesForm::RedrawAll);
    connect(colorPanel_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(curvesQColor(panelColor_), this);
        if (chosen.isValid()) {
            // The chosen colour is packed as red in the low byte; after a cancel the old colour
            // stays, yet everything is still redrawn.
            panelColor_ = TColor(chosen.red()) | (TColor(chosen.green()) << 8) | (TColor(chosen.blue()) << 16);
            colorPanel_->setStyleSheet(QStringLiteral("background-color: %1").arg(chosen.name()));
        }
        RedrawAll();
    });
    connect(imageList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { imageChosen(imageList_->row(item)); });
    // A tick toggled by the user changes the set of drawn images; ticks set while fillImageList
    // runs are skipped through initialising_.
    connect(imageList_, &QListWidget::itemChanged, this, [this] {
        if (!initialising_)
            RedrawAll();
    });
    // activated fires only on a user choice, not on the setCurrentIndex calls in LoadCurrentImage,
    // so these handlers do not run again from there.
    connect(radiusUnitCombo_, &QComboBox::activated, this, [this](int index) {
        radiusUnit_ = index;
        LoadCurrentImage();
        RedrawAll();
    });
    connect(distortionUnitCombo_, &QComboBox::activated, this, [this](int index) {
        distortionUnit_ = index;
        LoadCurrentImage();
        RedrawAll();
    });
    connect(info, &QPushButton::clicked, this, &TCurvesForm::showInfo);
    connect(options, &QPushButton::clicked, this, &TCurvesForm::showOptions);
    connect(help, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kCurvesHelpKeyword); });
    // Update reads all edits, redraws the three views and writes the resulting ranges back.
    connect(updateButton, &QPushButton::clicked, this, [this] {
        ReadRangeEdits();
        RedrawAll();
        ShowRangeEdits();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TCurvesForm::~TCurvesForm() = default;

void TCurvesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A minimise or restore brings no new state, so nothing is refilled or redrawn.
    if (IsMinimizeOrRestore(event))
        return;
    fillImageList();
    // Both units start from the image metric unit setting, clamped to the combos' 0..8 range.
    radiusUnit_ = distortionUnit_ = std::clamp<int>(LayoutSettings.MetricUnitsImage, 0, 8);
    ranges_.AutoRange = automatic_->isChecked();
    if (!ranges_.AutoRange)
        ReadRangeEdits();
    // The dialog is shrunk to the screen's available height when its default size would not fit.
    if (const QScreen* screen = this->screen())
        if (height() > screen->availableGeometry().height())
            resize(width(), screen->availableGeometry().height());
    LoadCurrentImage();
    // Without a current image LoadCurrentImage has already scheduled the close, so no drawing
    // happens.
    if (!CurrentImage)
        return;
    RedrawAll();
    ShowRangeEdits();
}

void TCurvesForm::imageChosen(int row)
{
    // Rows outside the project list are ignored; a valid row becomes the program's current image.
    if (row < 0 || row >= ProjectImages.Count())
        return;
    CurrentImage = ProjectImages.Object(row);
    LoadCurrentImage();
    RedrawAll();
}

void TCurvesForm::fillImageList()
{
    // The previous flag is restored instead of cleared, so a fill inside another guarded step does
    // not end that step's guard.
    const bool was = initialising_;
    initialising_ = true;
    imageList_->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        auto* item = new QListWidgetItem(QString::number(ProjectImages.Object(i)->ImageNumber), imageList_);
        // Items are checkable and start unticked; setting the state fires itemChanged, which the
        // guard keeps from redrawing.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    initialising_ = was;
}

void TCurvesForm::LoadCurrentImage()
{
    if (!CurrentImage) {
        // Nothing to show: the window closes once its show has ended.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    const int index = ProjectImages.IndexOfObject(CurrentImage);
    if (index >= 0 && index < imageList_->count())
        imageList_->setCurrentRow(index);
    curveInterior_ = CurrentImage->Orientation.Interior;
    // curveImage_ is set here only when empty; after that loadImage sets it for each image drawn.
    if (!curveImage_)
        curveImage_ = CurrentImage;
    cameraLabel_->setText(CurrentImage->Camera ? curvesCameraName(*CurrentImage) : QStringLiteral("No camera"));
    radiusUnitCombo_->setCurrentIndex(radiusUnit_);
    distortionUnitCombo_->setCurrentIndex(distortionUnit_);
    // Writes the stored ranges in the current units, then reads them back so ranges_ holds what
    // the edits show.
    ShowRangeEdits();
    ReadRangeEdits();
    ReadDisplayOptions();
    // From here on list changes redraw and range edits are taken.
    initialising_ = false;
}

void TCurvesForm::ShowRangeEdits()
{
    // Reset on every write; takePointDistance may raise or lower it from the point distance text.
    mapDecimals_ = 2;
    const QString dUnit = LengthUnitNames[std::size_t(distortionUnit_)];
    const QString rUnit = LengthUnitNames[std::size_t(radiusUnit_)];
    unitLabels_[0]->setText(dUnit);
    unitLabels_[1]->setText(dUnit);
    unitLabels_[2]->setText(rUnit);
    unitLabels_[3]->setText(rUnit);
    // Written without their edit events: a curve pass between the writes would leave an edit showing
    // a range that the pass had already replaced.
    const double fdr = pixelFactor(distortionUnit_, false);
    const double fr = pixelFactor(radiusUnit_, true);
    // Divides by the pixel factor and multiplies by the plain unit factor, the inverse of
    // ReadRangeEdits' parse, so a written value reads back as the same mm.
    auto length = [](double mm, double factor, int unit) {
        return FormatValueUnit(mm / factor * GetUnitFactor(LengthFamily, unit, 0) , LengthFamily, unit, 0,
                               LengthUnitDecimals[std::size_t(unit)], false);
    };
    minEdit_->setText(length(ranges_.DistortionMin, fdr, distortionUnit_));
    maxEdit_->setText(length(ranges_.DistortionMax, fdr, distortionUnit_));
    radiusEdit_->setText(length(ranges_.MaxRadius, fr, radiusUnit_));
    vectorScaleEdit_->setText(FloatToText(0, 1, vectorScale_));
    const QString spacing = length(pointDistance_, fr, radiusUnit_);
    // setText does not fire textEdited, so a changed spacing text is taken here by hand; an
    // unchanged text skips the map redraw.
    if (spacing != pointDistanceEdit_->text()) {
        pointDistanceEdit_->setText(spacing);
        // Its event without the curve passes: the map's decimals follow the text it shows.
        takePointDistance();
        DrawDistortionMap();
    }
    // Percent limits are written with two decimals, without unit conversion.
    percentMinEdit_->setText(FloatToText(0, 2, ranges_.PercentMin));
    percentMaxEdit_->setText(FloatToText(0, 2, ranges_.PercentMax));
}

double TCurvesForm::pixelFactor(int unit, bool radius) const
{
    // "px" converts with the image's pixel size; the other units by their own factor.
    return GetUnitFactor(LengthFamily, unit, radius ? curveInterior_.Px : curveInterior_.Py);
}

void TCurvesForm::ReadRangeEdits()
{
    auto parse = [this](const QLineEdit* e, int unit, bool radius, double& mm) {
        double v = 0;
        if (!ParseValueUnit(CommaToPoint(e->text()), LengthFamily, unit, v))
            return false;
        // ParseValueUnit gives mm; "px" scales with the image's own pixel size.
        mm = v / GetUnitFactor(LengthFamily, unit, 0) * pixelFactor(unit, radius);
        return true;
    };
    double lo = 0, hi = 0;
    // A limit that does not parse counts as 0; SetDistortionRange then gets both limits together.
    if (!parse(minEdit_, distortionUnit_, false, lo))
        lo = 0;
    if (!parse(maxEdit_, distortionUnit_, false, hi))
        hi = 0;
    SetDistortionRange(ranges_, lo, hi);
    // The percent edits start from the stored values, which stay when nothing is typed over them.
    double pmin = ranges_.PercentMin, pmax = ranges_.PercentMax;
    TypedTextToFloat(percentMinEdit_->text(), pmin);
    TypedTextToFloat(percentMaxEdit_->text(), pmax);
    SetPercentRange(ranges_, pmin, pmax);
    // The radius changes only when its text parses.
    double radius = 0;
    if (parse(radiusEdit_, radiusUnit_, true, radius))
        ranges_.MaxRadius = radius;
    // Read once more by the program's reader: a typed calculation, and the edit's colour.
    const double unitFactor = GetUnitFactor(LengthFamily, radiusUnit_, 0);
    // The stored radius is turned back into edit units as the reader's starting value; on success
    // the typed result goes back to mm by the inverse steps.
    double typed = ranges_.MaxRadius / pixelFactor(radiusUnit_, true) * unitFactor;
    if (ReadFloatFromEdit(radiusEdit_, typed, LengthFamily, radiusUnit_, 0, 0))
        ranges_.MaxRadius = typed / unitFactor * pixelFactor(radiusUnit_, true);
}

void TCurvesForm::ReadDisplayOptions()
{
    // Rebuilt from the checked boxes only, so an unchecked box clears its bit.
    mapOptions_ = 0;
    for (QCheckBox* box : displayBoxes_)
        if (box->isChecked())
            mapOptions_ |= std::uint8_t(box->property("tevoBit").toUInt());
}

DistortionTerms TCurvesForm::terms() const
{
    // Snapshot of the term and direction boxes; Effect false means Correction.
    DistortionTerms t;
    t.Radial = radial_->isChecked();
    t.Decentring = decentring_->isChecked();
    t.Affinity = affinity_->isChecked();
    t.LensMap = lensMap_->isChecked();
    t.All = all_->isChecked();
    t.Effect = effect_->isChecked();
    return t;
}

std::vector<TCurvesForm::DrawnImage> TCurvesForm::imagesToDraw() const
{
    std::vector<DrawnImage> images;
    // When nothing is ticked only the current image is drawn, in the panel colour; ticks switch
    // every drawn image to the fixed table by row.
    bool anyTicked = false;
    for (int i = 0; i < imageList_->count(); ++i)
        anyTicked = anyTicked || imageList_->item(i)->checkState() == Qt::Checked;
    // Bounded by both counts so a list out of step with the project list never indexes past
    // either; the current image is drawn even when unticked.
    for (int i = 0; i < imageList_->count() && i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        const bool ticked = imageList_->item(i)->checkState() == Qt::Checked;
        if (ticked || image == CurrentImage)
            images.push_back({image, anyTicked ? kCurveColors[i % 16] : panelColor_});
    }
    return images;
}

void TCurvesForm::loadImage(TImageRecord* image)
{
    // Shared state: every later step that uses curveInterior_ or curveImage_, including the map
    // drawn after the curves, sees the image loaded last.
    curveImage_ = image;
    curveInterior_ = image->Orientation.Interior;
}

void TCurvesForm::DrawRadialCurve()
{
    QCustomPlot& chart = *chart1_;
    QStringList title{QStringLiteral("Rad.sym. distortion")};
    ClearChartSeries(chart);
    const bool automatic = ranges_.AutoRange;
    // With automatic ranges the limits start at +-1e30 so the first image's samples replace them;
    // fixed ranges come from ranges_.
    double lo = automatic ? 1e30 : ranges_.DistortionMin;
    double hi = automatic ? -1e30 : ranges_.DistortionMax;
    double rmax = automatic ? 0 : ranges_.MaxRadius;
    double largest = 0, largestRadius = 0;
    // Sampling step is rmax / width, about one sample per pixel, with the width floored at 100:
    // rmax 20 mm on a 400-pixel chart gives a step of 0.05 mm.
    const int width = std::max(chart.width(), 100);
    for (const DrawnImage& drawn : imagesToDraw()) {
        loadImage(drawn.Image);
        if (drawn.Image->Camera)
            title << QStringLiteral("Camera: ") + curvesCameraName(*drawn.Image);
        const std::uint16_t flags = CurveFlags(terms(), curveInterior_, true);
        // In automatic mode each image sets rmax from its own interior orientation.
        if (automatic)
            rmax = CurveMaxRadius(curveInterior_);
        ChartSeriesData series = curvesImageSeries(drawn.Image->ImageNumber, drawn.Color);
        // A radius of zero, as for an image without usable orientation, gives an empty series and
        // leaves lo and hi untouched.
        if (std::abs(rmax) > 1e-30) {
            const double fr = pixelFactor(radiusUnit_, true);
            const double fdr = pixelFactor(distortionUnit_, false);
            const CurveSamples s = SampleCurve(curveInterior_, flags, rmax, rmax / width, false);
            if (automatic) {
                lo = std::min(lo, s.Lo);
                hi = std::max(hi, s.Hi);
            }
            // The largest dr is compared by absolute value but kept with its sign, along with the
            // radius where it occurs.
            if (std::abs(s.Largest) > std::abs(largest)) {
                largest = s.Largest;
                largestRadius = s.LargestRadius;
            }
            for (std::size_t i = 0; i < s.R.size(); ++i) {
                // Samples are in mm; dividing by the pixel factors gives the chart's display
                // units.
                series.X.push_back(s.R[i] / fr);
                series.Y.push_back(s.Value[i] / fdr);
            }
        }
        AddChartSeries(chart, series);
    }
    double axisLo = lo, axisHi = hi;
    // Only the axis widened: a distortion-free camera gave it no span at all.
    if (automatic)
        WidenEmptyRange(axisLo, axisHi, 0.1);
    const double fdr = pixelFactor(distortionUnit_, false);
    const double fr = pixelFactor(radiusUnit_, true);
    double axisMin = 0, axisMax = 0;
    // CurveAxisRange turns the data span into the axis bounds, which are then converted to display
    // units like the samples.
    CurveAxisRange(axisLo, axisHi, axisMin, axisMax);
    SetChartTitle(chart, title);
    curvesSetAxes(chart, rmax / fr, axisMin / fdr, axisMax / fdr, radiusUnit_,
                  QStringLiteral("dr [") + LengthUnitNames[std::size_t(distortionUnit_)] + QLatin1Char(']'),
                  curvesAxisFormat(distortionUnit_));
    chart.replot();
    // The readout values are scaled to the unit's own scale before formatting, as curvesLength
    // expects.
    largest_->setText(curvesLength(largest / fdr * GetUnitFactor(LengthFamily, distortionUnit_, 0), distortionUnit_, true));
    largestRadius_->setText(curvesLength(largestRadius / fr * GetUnitFactor(LengthFamily, radiusUnit_, 0), radiusUnit_, true));
    // A pass without samples (rmax 0) left lo and hi at +-1e30, which would go into the range edits.
    if (lo <= hi) {
        ranges_.DistortionMin = lo;
        ranges_.DistortionMax = hi;
    }
    // The radius is stored even when zero, so the edits and exports show what this pass used.
    ranges_.MaxRadius = rmax;
}

void TCurvesForm::DrawPercentCurve()
{
    // Mends a percent diagram frozen on the previous image's curves after a distortion-free camera.
    if (!ranges_.AutoRange && std::abs(ranges_.PercentMax - ranges_.PercentMin) <= 1e-30)
        return;
    QCustomPlot& chart = *chart2_;
    QStringList title{QStringLiteral("Rad.sym. distortion")};
    // Unlike the absolute chart, the title names only the current image's camera.
    if (CurrentImage && CurrentImage->Camera)
        title << QStringLiteral("Camera: ") + curvesCameraName(*CurrentImage);
    ClearChartSeries(chart);
    const bool automatic = ranges_.AutoRange;
    double lo = automatic ? 1e30 : ranges_.PercentMin;
    double hi = automatic ? -1e30 : ranges_.PercentMax;
    double rmax = automatic ? 0 : ranges_.MaxRadius;
    const int width = std::max(chart.width(), 100);
    for (const DrawnImage& drawn : imagesToDraw()) {
        loadImage(drawn.Image);
        const std::uint16_t flags = CurveFlags(terms(), curveInterior_, true);
        // Here rmax is the largest over all drawn images, starting from 0 in automatic mode.
        if (automatic)
            rmax = std::max(rmax, CurveMaxRadius(curveInterior_));
        ChartSeriesData series = curvesImageSeries(drawn.Image->ImageNumber, drawn.Color);
        if (std::abs(rmax) > 1e-30) {
            const double fr = pixelFactor(radiusUnit_, true);
            const CurveSamples s = SampleCurve(curveInterior_, flags, rmax, rmax / width, true);
            if (automatic) {
                lo = std::min(lo, s.Lo);
                hi = std::max(hi, s.Hi);
            }
            for (std::size_t i = 0; i < s.R.size(); ++i) {
                series.X.push_back(s.R[i] / fr);
                // Percent values are plotted as they come, without unit conversion.
                series.Y.push_back(s.Value[i]);
            }
        }
        AddChartSeries(chart, series);
    }
    double axisLo = lo, axisHi = hi;
    // Only the axis widened: a distortion-free camera gave it no span at all.
    if (automatic)
        WidenEmptyRange(axisLo, axisHi, 1.0);
    double axisMin = 0, axisMax = 0;
    CurveAxisRange(axisLo, axisHi, axisMin, axisMax);
    SetChartTitle(chart, title);
    curvesSetAxes(chart, rmax / pixelFactor(radiusUnit_, true), axisMin, axisMax, radiusUnit_, QStringLiteral("dr [%]"),
                  QStringLiteral("0.0##"));
    chart.replot();
    // A pass without samples (rmax 0) left lo and hi at +-1e30, which would go into the range edits.
    if (lo <= hi) {
        ranges_.PercentMin = lo;
        ranges_.PercentMax = hi;
    }
    ranges_.MaxRadius = rmax;
}

void TCurvesForm::DrawDistortionMap()
{
    DistortionMapScene scene;
    scene.Interior = curveInterior_;
    const DistortionTerms t = terms();
    // Bit 0x80 of the image correction settings is passed to MapFlags as the angular switch.
    const bool angular = (LayoutSettings.ImageCorrections & 0x80) != 0;
    scene.Flags = MapFlags(t, curveInterior_, angular);
    scene.TermNames = DistortionTermNames(t);
    scene.Font = LayoutSettings.Font;
    scene.VectorScale = vectorScale_;
    scene.ColorFactor = colorScaleFactor_;
    scene.Options = mapOptions_;
    scene.Decimals = mapDecimals_;
    scene.DistortionMin = ranges_.DistortionMin;
    scene.DistortionMax = ranges_.DistortionMax;
    scene.NodeColor = panelColor_;
    scene.Palette = LayoutSettings.ColorMap;
    scene.PaletteLeft = LayoutSettings.ColorLeft;
    scene.PaletteRight = LayoutSettings.ColorRight;
    const InteriorOrientation& io = curveInterior_;
    const double w = io.FormatXmax - io.FormatXmin;
    const double h = io.FormatYmax - io.FormatYmin;
    // The transform of the image loaded last; left at the scene's own value when no image was
    // loaded.
    if (curveImage_)
        scene.ImageToPixel = curveImage_->Orientation.ImageToPixel;
    // An all-zero block put every node on one pixel: the format's centre at the picture's centre instead.
    if (std::all_of(scene.ImageToPixel.begin(), scene.ImageToPixel.begin() + 6, [](double v) { return v == 0; }) &&
        io.Px != 0 && io.Py != 0) {
        // Puts the format's minimum x at column 0 and its maximum y at row 0, one pixel per Px and
        // Py: x = FormatXmin gives -Xmin/Px + Xmin/Px = 0.
        SetTransform2D(scene.ImageToPixel, -io.FormatXmin / io.Px, 1 / io.Px, 0, io.FormatYmax / io.Py, 0, -1 / io.Py,
                       0, 0);
    }
    // The spacing is adjusted before the pixel size is looked at: the field export takes it too.
    const bool spaced = MapSpacing(w, h, pointDistance_);
    // The map is valid only with a spacing MapSpacing accepts, nonzero pixel sizes and a format at
    // least one pixel wide and high; otherwise the readouts keep their old text.
    scene.Valid = spaced && io.Px != 0 && io.Py != 0 && w / io.Px != 0 && h / io.Py != 0;
    if (scene.Valid) {
        scene.Nodes = ComputeMapNodes(io, scene.Flags, pointDistance_);
        // The inverse of the curve factors: node values in mm are multiplied into each unit's own
        // scale for curvesLength.
        const double fdr = GetUnitFactor(LengthFamily, distortionUnit_, 0) / pixelFactor(distortionUnit_, false);
        const double fr = GetUnitFactor(LengthFamily, radiusUnit_, 0) / pixelFactor(radiusUnit_, true);
        longest_->setText(curvesLength(scene.Nodes.LongestShift * fdr, distortionUnit_, true));
        longestX_->setText(curvesLength(scene.Nodes.LongestX * fr, radiusUnit_, true));
        longestY_->setText(curvesLength(scene.Nodes.LongestY * fr, radiusUnit_, true));
        // The picture of the image the map is drawn for, not one under another camera's field.
        if ((mapOptions_ & 0x20) && curveImage_ && curveImage_->Picture)
            scene.Picture = curveImage_->Picture->Image();
    }
    map_->SetScene(std::move(scene));
}

void TCurvesForm::RedrawAll()
{
    // Curves first, so the map uses the interior orientation left by the last image the curves
    // loaded.
    DrawRadialCurve();
    DrawPercentCurve();
    DrawDistortionMap();
}

void TCurvesForm::rangeEdited()
{
    if (initialising_)
        return;
    // Not through the box's click handling: its rewriting of the edits would replace the text being typed.
    if (automatic_->isChecked()) {
        // The box is changed without its click signal, so the click handler's rereading and
        // rewriting of edits does not run.
        automatic_->setChecked(false);
        ranges_.AutoRange = false;
    }
    // Only the curves follow a range edit; the map keeps its scene.
    ReadRangeEdits();
    DrawRadialCurve();
    DrawPercentCurve();
}

void TCurvesForm::pointDistanceEdited()
{
    // The map is drawn first, with the new spacing; the curve passes follow.
    takePointDistance();
    DrawDistortionMap();
    DrawRadialCurve();
    DrawPercentCurve();
}

void TCurvesForm::takePointDistance()
{
    double v = 0;
    // Parsed and converted to mm like the range edits; AcceptPointDistance compares the spacing
    // with the format size and the map's pixel area, and a refused value keeps the previous
    // spacing.
    if (ParseValueUnit(CommaToPoint(pointDistanceEdit_->text()), LengthFamily, radiusUnit_, v)) {
        v = v / GetUnitFactor(LengthFamily, radiusUnit_, 0) * pixelFactor(radiusUnit_, true);
        const InteriorOrientation& io = curveInterior_;
        const QRect map = map_->MapRect();
        if (AcceptPointDistance(v, io.FormatXmax - io.FormatXmin, io.FormatYmax - io.FormatYmin, map.width(),
                                map.height()))
            pointDistance_ = v;
    }
    // A fractional spacing asks for at least one decimal; a '.' in the text then sets the count to
    // the digits after it: "0.25" has the point at 1 in 4 characters, giving 2.
    if (pointDistance_ != std::trunc(pointDistance_))
        mapDecimals_ = 1;
    const QString text = pointDistanceEdit_->text();
    if (const int point = int(text.indexOf(QLatin1Char('.'))); point >= 0)
        mapDecimals_ = int(text.size()) - point - 1;
}

QString TCurvesForm::LargestText() const
{
    // Both readouts joined by a space, each with its unit name.
    return largest_->text() + QLatin1Char(' ') + largestRadius_->text();
}

QString TCurvesForm::LongestVectorText() const
{
    return longest_->text() + QLatin1Char(' ') + longestX_->text() + QLatin1Char(' ') + longestY_->text();
}

void TCurvesForm::popupAt(QWidget* source, const QPoint& pos)
{
    // Kept for the menu's actions, which run after this returns.
    popupSource_ = source;
    popupPos_ = pos;
    for (QAction* action : popup_->actions())
        if (action->objectName() == QLatin1String("Eigenschaften1"))
            action->setVisible(qobject_cast<QCustomPlot*>(source) != nullptr);
    popup_->popup(source->mapToGlobal(pos));
}

bool TCurvesForm::ExportTo(const QString& fileName, QWidget* source)
{
    QStringList lines;
    // The map exports the field on its grid spacing; the charts export one curve block per drawn
    // image.
    if (source == map_) {
        const DistortionTerms t = terms();
        const bool angular = (LayoutSettings.ImageCorrections & 0x80) != 0;
        lines = FieldExportLines(curveInterior_, FieldExportFlags(t, curveInterior_, angular), pointDistance_,
                                 CurrentImage ? curvesCameraName(*CurrentImage) : QString(), DistortionTermNames(t));
    } else {
        DistortionTerms t = terms();
        for (const DrawnImage& drawn : imagesToDraw()) {
            loadImage(drawn.Image);
            // Unlike the drawn curves, exports and tables pass false to CurveFlags, and use the
            // stored radius for every image.
            lines << CurveExportLines(curveInterior_, CurveFlags(t, curveInterior_, false), ranges_.MaxRadius,
                                      drawn.Image->ImageNumber, curvesCameraName(*drawn.Image));
        }
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return WriteOutputFile(fileName, bytes) == 0;
}

void TCurvesForm::exportWithDialog(QWidget* source)
{
    // The proposed name carries the current camera's name when there is one.
    QString proposed = QStringLiteral("Distortion");
    if (CurrentImage && CurrentImage->Camera)
        proposed += QStringLiteral(" Camera ") + curvesCameraName(*CurrentImage);
    // Where the project's protocols go, not the program's working directory.
    if (!ReportFolder.isEmpty())
        proposed = QDir(ReportFolder).filePath(proposed);
    TSaveFileDialog dialog(this, QString());
    dialog.setNameFilter(QStringLiteral("Text files (*.txt);;All files (*.*)"));
    dialog.selectFile(proposed);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Cancelling or a dialog without a chosen file writes nothing.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().constFirst();
    if (!ExportTo(name, source))
        ShowMessageBox(QStringLiteral("The file %1 could not be written.").arg(name), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
}

void TCurvesForm::ShowInTable(QWidget* source)
{
    // The host's shared table window is preferred; TableDiagWindow is the fallback, and with
    // neither nothing happens.
    auto* table = qobject_cast<TTableDiagForm*>(host_.SharedDialog(QStringLiteral("TTableDiagForm")));
    if (!table)
        table = TableDiagWindow();
    if (!table)
        return;
    // The map and a missing source only bring the table up without new data.
    if (source == map_ || !source) {
        if (!table->isVisible())
            table->ShowTable();
        return;
    }
    // The absolute chart fills the table in mm, the percent chart in percent.
    const bool absolute = source == chart1_;
    table->ClearTable(0, 0);
    // One radius column, then one dr column per drawn image in that image's curve colour.
    table->AddColumn(-1, 1, 1, 0xFF, QStringLiteral("Radius")).SetData(1, CurveTableRadii(ranges_.MaxRadius));
    const DistortionTerms t = terms();
    for (const DrawnImage& drawn : imagesToDraw()) {
        loadImage(drawn.Image);
        table->AddColumn(-1, 1, 2, drawn.Color, QStringLiteral("dr") + QString::number(drawn.Image->ImageNumber))
            .SetData(1, CurveTableValues(curveInterior_, CurveFlags(t, curveInterior_, false), ranges_.MaxRadius, absolute));
    }
    table->SetChartTitles(QStringLiteral("Distortion"), QStringLiteral("Radius [mm]"),
                          absolute ? QStringLiteral("Rad.sym. distortion [mm]") : QStringLiteral("Rad.sym. distortion [%]"));
    table->ShowTable();
}

void TCurvesForm::CopyPicture(QWidget* source, const QPoint& pos)
{
    if (auto* chart = qobject_cast<QCustomPlot*>(source))
        CopyChartToClipboard(*chart);
    else if (source == map_)
        QApplication::clipboard()->setPixmap(map_->grab(map_->PaintBoxAt(pos)));
    else if (source)
        QApplication::clipboard()->setPixmap(source->grab());
}

void TCurvesForm::showInfo()
{
    if (!CurrentImage)
        return;
    // Opens the image properties dialog on page 1; on acceptance the project is marked modified
    // and the image reloaded.
    if (RunRegisteredDialog(host_, this, "TImagePropertiesForm", 1) == QDialog::Accepted) {
        if (CurrentProject)
            CurrentProject->Modified = true;
        LoadCurrentImage();
    }
    // The image tree and all views are refreshed even after a cancel.
    host_.UpdateImageTree();
    RedrawAll();
}

void TCurvesForm::showOptions()
{
    // Redraws only when the options dialog is accepted.
    if (RunRegisteredDialog(host_, this, "TOptionsForm1", 3) == QDialog::Accepted)
        RedrawAll();
}

void RegisterCurvesDialog()
{
    // The factory is registered under the same name the dialog gives itself as object name.
    RegisterDialog(QStringLiteral("TCurvesForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TCurvesForm(host, parent); });
}
