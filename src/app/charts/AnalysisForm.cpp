/*
 * Builds the analysis dialog: a control panel next to a stack of four charts, with one chart in
 * front. The panel holds the image or model list, the object list, the function list, the
 * coordinate choice and the option pages. Diagram records, ranges and the reference point live in
 * one run state for the whole process, so they outlast the dialog. A function click re-initialises
 * the diagrams, loads the chosen record into the controls and redraws. UpdateAnalysis reads the
 * controls back into the record, runs the analysis on the selection, fills the shared table window
 * and draws. Range and property edits are written into the records before another update.
 */
#include "AnalysisForm.h"
#include "FrameParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

#include <qcustomplot.h>

#include "AnalysisPlot.h"
#include "Bodies.h"
#include "CommandContracts.h"
#include "DiagramOptionsForm.h"
#include "EditAreaForm.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectRows.h"
#include "ProgramState.h"
#include "ObjectPoints.h"
#include "PointConversions.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StyleForm.h"
#include "TableDiagForm.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

// Keyword handed to the manual so that Help opens at the analysis section.
const char* const kAnalysisHelpKeyword = "Grafik_Analyse";

// Formats a value of the length unit family with the given unit index and decimals. It is used for
// the radius, vector length, statistic and range texts.
QString analysisLength(double value, int unit, int decimals)
{
    return FormatValueUnit(value, LengthFamily, unit, 0, decimals, true);
}


// Every item gets an unchecked check box; callers tick the defaults afterwards and read the states
// back by row, so the item order fixes what each row means.
QListWidget* analysisCheckList(const QStringList& items, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

}  // namespace

// Made on the first call and kept until the program ends, so a reopened dialog finds the options,
// ranges and reference point of the last one.
TAnalysisRunState& AnalysisRunState()
{
    static TAnalysisRunState state;
    return state;
}

// Only the image range is reset on each construction, to its value-initialised state; the other
// run state fields keep what earlier dialogs left.
TAnalysisNewForm::TAnalysisNewForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Analysis functions"));
    buildControls();
    AnalysisRunState().ImageRange = {};
    resize(1100, 720);
}

TAnalysisNewForm::~TAnalysisNewForm() = default;

// Creates every widget and connection once. The coordinate radio buttons are not made here;
// setCoordinateItems makes them per analysis. The lists stay empty until showEvent fills them.
void TAnalysisNewForm::buildControls()
{
    auto* panel = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel);

    auto* selection = new QGroupBox(QStringLiteral("Selection"), panel);
    auto* selectionLayout = new QGridLayout(selection);
    ImageListCaption = new QLabel(QStringLiteral("Images"), selection);
    ImageList = new QListWidget(selection);
    // Both lists allow several rows; input() maps each selected row to a project record by its row
    // index, so rows must stay in project order.
    ImageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ObjectList = new QListWidget(selection);
    ObjectList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    selectionLayout->addWidget(ImageListCaption, 0, 0);
    selectionLayout->addWidget(new QLabel(QStringLiteral("Objects"), selection), 0, 1);
    selectionLayout->addWidget(ImageList, 1, 0);
    selectionLayout->addWidget(ObjectList, 1, 1);
    panelLayout->addWidget(selection);

    auto* functions = new QGroupBox(QStringLiteral("Functions"), panel);
    auto* functionsLayout = new QVBoxLayout(functions);
    // A choice made with the keys is taken as a click: the click handler alone re-initialises the
    // analysis, and a keyboard move would otherwise draw with the old one's options.
    FunctionList = NewKeyChoiceList([this](int row) { FunctionClicked(row); }, functions);
    for (const QString& name : AnalysisDiagramNames)
        FunctionList->addItem(name);
    // Row 0 is current from the start, so handlers that read currentRow have a diagram before the
    // first click.
    FunctionList->setCurrentRow(0);
    functionsLayout->addWidget(FunctionList);
    panelLayout->addWidget(functions);

    CoordinateGroup = new QGroupBox(QStringLiteral("Coordinates"), panel);
    new QHBoxLayout(CoordinateGroup);
    // The group gives its radio buttons ids 0 upward by position, and coordinateItem reads the
    // checked id from it; the buttons themselves come later.
    coordinateButtons_ = new QButtonGroup(this);
    panelLayout->addWidget(CoordinateGroup);

    // The tab order Points 0, Residuals 1, Orientations 2, Data range 3, Layout 4 is what the page
    // number from AnalysisOptionPage selects in FunctionClicked.
    OptionPages = new QTabWidget(panel);
    // Points
    auto* pointsPage = new QWidget;
    auto* pointsLayout = new QGridLayout(pointsPage);
    PointsBox = new QCheckBox(QStringLiteral("Points"), pointsPage);
    PointsBox->setChecked(true);
    PointNumbersBox = new QCheckBox(QStringLiteral("Point numbers"), pointsPage);
    ImageNumbersBox = new QCheckBox(QStringLiteral("Image numbers"), pointsPage);
    RadiusBox = new QCheckBox(QStringLiteral("Radius"), pointsPage);
    RadiusEdit = new QLineEdit(QStringLiteral("0"), pointsPage);
    pointsLayout->addWidget(PointsBox, 0, 0);
    pointsLayout->addWidget(PointNumbersBox, 1, 0);
    pointsLayout->addWidget(ImageNumbersBox, 2, 0);
    pointsLayout->addWidget(RadiusBox, 3, 0);
    pointsLayout->addWidget(RadiusEdit, 3, 1);
    auto* reference = new QGroupBox(QStringLiteral("Reference point"), pointsPage);
    auto* referenceLayout = new QGridLayout(reference);
    OriginButton = new QRadioButton(QStringLiteral("Origin"), reference);
    OriginButton->setChecked(true);
    CentroidButton = new QRadioButton(QStringLiteral("Centroid"), reference);
    PointNumberButton = new QRadioButton(QStringLiteral("Point number"), reference);
    auto* choosePoint = new QPushButton(QStringLiteral("..."), reference);
    referenceLayout->addWidget(OriginButton, 0, 0);
    referenceLayout->addWidget(CentroidButton, 1, 0);
    referenceLayout->addWidget(PointNumberButton, 2, 0);
    referenceLayout->addWidget(choosePoint, 2, 1);
    pointsLayout->addWidget(reference, 0, 2, 4, 1);
    OptionPages->addTab(pointsPage, QStringLiteral("Points"));
    // Residuals
    auto* residualsPage = new QWidget;
    auto* residualsLayout = new QGridLayout(residualsPage);
    VectorChoice = new QComboBox(residualsPage);
    // Only the chosen entry's index is passed on (to ReadDiagramOptions and InitDiagrams), so the
    // order of the four entries carries their meaning.
    VectorChoice->addItems({QStringLiteral("None"), QStringLiteral("Error vectors"), QStringLiteral("***"),
                            QStringLiteral("Sigma Z")});
    FactorEdit = new QLineEdit(QStringLiteral("100"), residualsPage);
    TrackBar = new QSlider(Qt::Horizontal, residualsPage);
    // Each slider step is a power of ten, written into the factor edit by the valueChanged
    // handler.
    TrackBar->setRange(-5, 10);
    TrackBar->setValue(0);
    VectorLengthEdit = new QLineEdit(QStringLiteral("0.1"), residualsPage);
    ClassesEdit = new QLineEdit(QStringLiteral("20"), residualsPage);
    RelativeFrequencyBox = new QCheckBox(QStringLiteral("Relative frequency"), residualsPage);
    residualsLayout->addWidget(VectorChoice, 0, 0);
    residualsLayout->addWidget(FactorEdit, 0, 1);
    residualsLayout->addWidget(TrackBar, 1, 0, 1, 2);
    residualsLayout->addWidget(new QLabel(QStringLiteral("Vector length"), residualsPage), 2, 0);
    residualsLayout->addWidget(VectorLengthEdit, 2, 1);
    residualsLayout->addWidget(new QLabel(QStringLiteral("Histogram"), residualsPage), 3, 0);
    residualsLayout->addWidget(new QLabel(QStringLiteral("Number of classes"), residualsPage), 4, 0);
    residualsLayout->addWidget(ClassesEdit, 4, 1);
    residualsLayout->addWidget(RelativeFrequencyBox, 5, 0, 1, 2);
    OptionPages->addTab(residualsPage, QStringLiteral("Residuals"));
    // Orientations
    auto* orientationPage = new QWidget;
    auto* orientationLayout = new QGridLayout(orientationPage);
    // Rows 0 to 5 are read by index in input() as the six exterior parameters; X0 and Y0 start
    // checked.
    ExteriorList = analysisCheckList({QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Z0"),
                                      QStringLiteral("Omega"), QStringLiteral("Phi"), QStringLiteral("Kappa")},
                                     orientationPage);
    ExteriorList->item(0)->setCheckState(Qt::Checked);
    ExteriorList->item(1)->setCheckState(Qt::Checked);
    // Rows 0 to 2 are read by index in input() as the three interior parameters; none start
    // checked.
    InteriorList = analysisCheckList({QStringLiteral("c"), QStringLiteral("x'o"), QStringLiteral("y'o")},
                                     orientationPage);
    RelativeToImageBox = new QCheckBox(QStringLiteral("relative to image"), orientationPage);
    ReferenceCombo = new QComboBox(orientationPage);
    HeightEdit = new QLineEdit(orientationPage);
    orientationLayout->addWidget(new QLabel(QStringLiteral("Exterior orientation"), orientationPage), 0, 0);
    orientationLayout->addWidget(new QLabel(QStringLiteral("Interior orientation"), orientationPage), 0, 1);
    orientationLayout->addWidget(ExteriorList, 1, 0);
    orientationLayout->addWidget(InteriorList, 1, 1);
    orientationLayout->addWidget(RelativeToImageBox, 2, 0);
    orientationLayout->addWidget(ReferenceCombo, 2, 1);
    orientationLayout->addWidget(new QLabel(QStringLiteral("Z ="), orientationPage), 3, 0);
    orientationLayout->addWidget(HeightEdit, 3, 1);
    OptionPages->addTab(orientationPage, QStringLiteral("Orientations"));
    // Data range
    auto* rangePage = new QTabWidget;
    auto* imageRangePage = new QWidget;
    auto* imageRangeLayout = new QGridLayout(imageRangePage);
    // The labels sit in two columns: row 0 holds minimum and maximum X, row 1 minimum and maximum
    // Y. This matches ImageRange's order {min X, max X, min Y, max Y}.
    for (int i = 0; i < 4; ++i) {
        ImageRangeLabels[std::size_t(i)] = new QLabel(QStringLiteral("0.000"), imageRangePage);
        imageRangeLayout->addWidget(ImageRangeLabels[std::size_t(i)], i / 2, i % 2);
    }
    ApplyImageRangeBox = new QCheckBox(QStringLiteral("Apply"), imageRangePage);
    // Ticked by default, so ShowDataRanges writes the image range into the image diagrams until
    // the user unticks it.
    ApplyImageRangeBox->setChecked(true);
    auto* imageRangeButton = new QPushButton(QStringLiteral("..."), imageRangePage);
    imageRangeButton->setToolTip(QStringLiteral("Edit parameters"));
    auto* cameraButton = new QPushButton(QStringLiteral("Camera"), imageRangePage);
    cameraButton->setToolTip(QStringLiteral("Camera"));
    imageRangeLayout->addWidget(ApplyImageRangeBox, 2, 0);
    imageRangeLayout->addWidget(imageRangeButton, 2, 1);
    imageRangeLayout->addWidget(cameraButton, 2, 2);
    rangePage->addTab(imageRangePage, QStringLiteral("Image coordinates"));
    auto* objectRangePage = new QWidget;
    auto* objectRangeLayout = new QGridLayout(objectRangePage);
    // Six labels in three rows for X, Y and Z, each row minimum then maximum, in ObjectRange's
    // order.
    for (int i = 0; i < 6; ++i) {
        ObjectRangeLabels[std::size_t(i)] = new QLabel(QStringLiteral("0.000"), objectRangePage);
        objectRangeLayout->addWidget(ObjectRangeLabels[std::size_t(i)], i / 2, i % 2);
    }
    ApplyObjectRangeBox = new QCheckBox(QStringLiteral("Apply"), objectRangePage);
    auto* objectRangeButton = new QPushButton(QStringLiteral("..."), objectRangePage);
    objectRangeButton->setToolTip(QStringLiteral("Edit parameters"));
    auto* objectBoxButton = new QPushButton(QStringLiteral("Object"), objectRangePage);
    objectRangeLayout->addWidget(ApplyObjectRangeBox, 3, 0);
    objectRangeLayout->addWidget(objectRangeButton, 3, 1);
    objectRangeLayout->addWidget(objectBoxButton, 3, 2);
    rangePage->addTab(objectRangePage, QStringLiteral("Object coordinates"));
    OptionPages->addTab(rangePage, QStringLiteral("Data range"));
    // Layout
    auto* layoutPage = new QWidget;
    auto* layoutLayout = new QGridLayout(layoutPage);
    LegendChoice = new QComboBox(layoutPage);
    // Index 0 hides the legend; indices 1 to 4 are stored as legend alignments 0 to 3 by the
    // LegendChoice handler.
    LegendChoice->addItems({QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right"),
                            QStringLiteral("Top"), QStringLiteral("Bottom")});
    ProjectBox = new QCheckBox(QStringLiteral("Project"), layoutPage);
    ProjectBox->setChecked(true);
    DateBox = new QCheckBox(QStringLiteral("Date"), layoutPage);
    DateBox->setChecked(true);
    ProportionalBox = new QCheckBox(QStringLiteral("&Proportional"), layoutPage);
    layoutLayout->addWidget(new QLabel(QStringLiteral("Legend"), layoutPage), 0, 0);
    layoutLayout->addWidget(LegendChoice, 0, 1);
    layoutLayout->addWidget(ProjectBox, 1, 0);
    layoutLayout->addWidget(DateBox, 2, 0);
    layoutLayout->addWidget(ProportionalBox, 3, 0);
    OptionPages->addTab(layoutPage, QStringLiteral("Layout"));
    panelLayout->addWidget(OptionPages);

    auto* buttons = new QGridLayout;
    auto* close = new QPushButton(QStringLiteral("Close"), panel);
    auto* options = new QPushButton(QStringLiteral("Options"), panel);
    auto* help = new QPushButton(QStringLiteral("Help"), panel);
    TableButton = new QPushButton(QStringLiteral("Table"), panel);
    // Stays disabled until the first update has run its analysis.
    TableButton->setEnabled(false);
    UpdateButton = new QPushButton(QStringLiteral("Update"), panel);
    auto* properties = new QPushButton(QStringLiteral("Properties"), panel);
    buttons->addWidget(UpdateButton, 0, 0);
    buttons->addWidget(TableButton, 0, 1);
    buttons->addWidget(properties, 0, 2);
    buttons->addWidget(options, 1, 0);
    buttons->addWidget(help, 1, 1);
    buttons->addWidget(close, 1, 2);
    panelLayout->addLayout(buttons);

    // The four charts, each in its own "Output" box; the current one is in front.
    stack_ = new QStackedWidget(this);
    // Chart c is the chart of AnalysisChart value c + 1. charts_, groups_ and states_ are
    // therefore always indexed by a DiagramChart value minus one.
    for (int c = 0; c < 4; ++c) {
        auto* group = new QGroupBox(QStringLiteral("Output"), stack_);
        auto* groupLayout = new QHBoxLayout(group);
        auto* plot = new QCustomPlot(group);
        PrepareChart(*plot);
        plot->setObjectName(QStringLiteral("Chart%1").arg(c + 1));
        plot->setContextMenuPolicy(Qt::CustomContextMenu);
        groupLayout->addWidget(plot, 1);
        // Only the histogram chart's box gets the four statistic labels; UpdateAnalysis fills them
        // when a result is a histogram.
        if (c + 1 == int(AnalysisChart::Histogram)) {
            auto* statistics = new QWidget(group);
            auto* statisticsLayout = new QGridLayout(statistics);
            const char* const names[4] = {"Total number", "Mean", "Sigma", "Maximum"};
            for (int s = 0; s < 4; ++s) {
                statisticsLayout->addWidget(new QLabel(QString::fromLatin1(names[s]), statistics), s, 0);
                StatisticLabels[std::size_t(s)] = new QLabel(QStringLiteral("0.000"), statistics);
                statisticsLayout->addWidget(StatisticLabels[std::size_t(s)], s, 1);
            }
            statisticsLayout->setRowStretch(4, 1);
            groupLayout->addWidget(statistics);
        }
        charts_[std::size_t(c)] = plot;
        groups_[std::size_t(c)] = group;
        stack_->addWidget(group);
        // Each chart has its own popup, but the entries act on the dialog's current function. The
        // checkable entries are kept per chart so that ProportionalClicked and UpdateAnalysis can
        // tick all four alike.
        auto* popup = new QMenu(plot);
        popup->addAction(QStringLiteral("&Copy"), this, [this] { CopyChart(); });
        proportionalEntries_[std::size_t(c)] =
            popup->addAction(QStringLiteral("&Proportional"), this, [this] { ProportionalClicked(); });
        proportionalEntries_[std::size_t(c)]->setCheckable(true);
        popup->addAction(QStringLiteral("Properties"), this, [this] { OpenProperties(nullptr, 0, -1); });
        legendEntries_[std::size_t(c)] = popup->addAction(QStringLiteral("Legend"), this, [this] {
            // Toggles the legend of the current function row (row -1 counts as row 0), then
            // redraws so the legend choice and the entries follow the record.
            DiagramRecord& r = AnalysisRunState().Diagrams[std::size_t(std::max(FunctionList->currentRow(), 0))];
            r.LegendVisible = !r.LegendVisible;
            UpdateAnalysis();
        });
        legendEntries_[std::size_t(c)]->setCheckable(true);
        connect(plot, &QWidget::customContextMenuRequested, popup,
                [popup, plot](const QPoint& at) { popup->popup(plot->mapToGlobal(at)); });
        // Double click, axis click and series click open the properties on pages 0, 1 and 2.
        ConnectChartClicks(*plot, this, [this, plot](int page, int axis, QCPAbstractPlottable*) {
            OpenProperties(plot, page, axis);
        });
    }
    // These two axis labels are set once, when the charts are built.
    Chart(AnalysisChart::Scatter)->xAxis->setLabel(QStringLiteral("Image radius"));
    Chart(AnalysisChart::Orientation)->xAxis->setLabel(QStringLiteral("Image sequence count"));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(stack_, 1);

    // One area editor is reused modally by both range buttons; each button sets ShowZ, the area,
    // the unit and the decimals before running it.
    AreaForm = new TEditAreaForm(this);

    // Handlers.
    auto update = [this] { UpdateAnalysis(); };
    connect(UpdateButton, &QPushButton::clicked, this, update);
    connect(ImageList, &QListWidget::itemSelectionChanged, this, update);
    connect(ObjectList, &QListWidget::itemSelectionChanged, this, update);
    for (QCheckBox* box : {PointNumbersBox, ImageNumbersBox, RadiusBox, PointsBox, RelativeFrequencyBox,
                           RelativeToImageBox})
        connect(box, &QCheckBox::clicked, this, update);
    connect(ExteriorList, &QListWidget::itemChanged, this, update);
    connect(InteriorList, &QListWidget::itemChanged, this, update);
    connect(ReferenceCombo, &QComboBox::activated, this, update);
    for (QLineEdit* edit : {RadiusEdit, FactorEdit, VectorLengthEdit, ClassesEdit, HeightEdit})
        connect(edit, &QLineEdit::textEdited, this, update);
    // A mouse click goes through FunctionClicked, which re-initialises the diagrams; a row change
    // made by code does not.
    connect(FunctionList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { FunctionClicked(FunctionList->row(item)); });
    connect(options, &QPushButton::clicked, this, [this] {
        // Whether or not the options dialog is accepted, the current chart's look is saved first
        // and the redraw follows; only an accepted dialog also resets the diagrams.
        const bool accepted = RunRegisteredDialog(host_, this, "TOptionsForm1", 2) == QDialog::Accepted;
        if (currentChart_) {
            // The state is the one of the current diagram's chart, found by its DiagramChart value
            // minus one.
            TChartState& state = states_[std::size_t(AnalysisRunState().Diagrams[std::size_t(
                                                            AnalysisRunState().CurrentDiagram)].DiagramChart) - 1];
            AnalysisChartState(ReadChartRecord(*currentChart_), state);
            StoreDiagram(AnalysisRunState().Diagrams[std::size_t(AnalysisRunState().CurrentDiagram)], state);
        }
        // Stored before the defaults: read back after them, the chart put its old unit titles and fixed axes over them.
        if (accepted)
            InitDiagrams();
        UpdateAnalysis();
    });
    connect(help, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, QLatin1String(kAnalysisHelpKeyword)); });
    connect(TableButton, &QPushButton::clicked, this, [this] { ShowTableWindow(); });
    connect(properties, &QPushButton::clicked, this, [this] { OpenProperties(nullptr, 0, -1); });
    // reject ends in done(), which clears the charts' series.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ProportionalBox, &QCheckBox::clicked, this, [this] { ProportionalClicked(); });
    connect(LegendChoice, &QComboBox::activated, this, [this](int item) {
        // Without a current chart there is nothing to update.
        if (!currentChart_)
            return;
        DiagramRecord& r = AnalysisRunState().Diagrams[std::size_t(std::max(FunctionList->currentRow(), 0))];
        // Index 0 only hides the legend and keeps the last alignment. For example, "Right" (index
        // 2) shows the legend and stores alignment 1; UpdateAnalysis turns alignment 1 back into
        // index 2.
        r.LegendVisible = item > 0;
        if (item > 0)
            states_[std::size_t(r.DiagramChart) - 1].LegendAlignment = item - 1;
        UpdateAnalysis();
    });
    connect(VectorChoice, &QComboBox::activated, this, update);
    connect(coordinateButtons_, &QButtonGroup::idClicked, this, [this](int id) { CoordinateClicked(id); });
    // valueChanged fires for user and code changes alike. The slider only writes the factor text,
    // for example position 2 gives "100.000" and -1 gives "0.100"; its position is not read
    // anywhere else.
    connect(TrackBar, &QSlider::valueChanged, this, [this](int position) {
        FactorEdit->setText(QString::number(std::pow(10.0, position), 'f', 3));
        UpdateAnalysis();
    });
    connect(OriginButton, &QRadioButton::clicked, this, [this] {
        // Sets the reference point's X, Y and Z to zero before redrawing.
        SetObjectPoint(0, AnalysisRunState().ReferencePoint, 0, 0, 0);
        UpdateAnalysis();
    });
    connect(CentroidButton, &QRadioButton::clicked, this, [this] { CentroidClicked(); });
    connect(PointNumberButton, &QRadioButton::clicked, this, [this] {
        // This button only relabels itself with the number already held by the reference point and
        // redraws; the point itself is chosen with the "..." button beside it.
        PointNumberButton->setText(QStringLiteral("Pt.No.: ")
                                   + QString::number(AnalysisRunState().ReferencePoint.PointNumber));
        UpdateAnalysis();
    });
    connect(choosePoint, &QPushButton::clicked, this, [this] {
        // Lists the current object's point numbers in a single-choice selector. Nothing happens
        // without a current object with points, or when the selector is cancelled or returns no
        // choice.
        if (!CurrentObject || !CurrentObject->Points || CurrentObject->Points->Count == 0)
            return;
        QStringList numbers;
        for (const ObjectPointRecord& p : CurrentObject->Points->Points)
            numbers.append(QString::number(p.PointNumber));
        TListSelectUse use;
        TListSelectForm& chooser = *use;
        chooser.setWindowTitle(QStringLiteral("Points"));
        chooser.SourceItems = &numbers;
        chooser.SetMultiSelect(false);
        chooser.SelectedIndex = -1;
        if (RunModal(chooser) != QDialog::Accepted || chooser.SelectedItems.isEmpty())
            return;
        ObjectPointRecord p;
        // The point found by its number text replaces the whole reference point, coordinates
        // included.
        if (FindPointXYZText(*CurrentObject->Points, chooser.SelectedItems.first(), p) >= 0)
            AnalysisRunState().ReferencePoint = p;
        PointNumberButton->setText(QStringLiteral("Pt.No.: ") + chooser.SelectedItems.first());
    });
    connect(imageRangeButton, &QPushButton::clicked, this, [this] { ImageRangeButtonClicked(); });
    connect(cameraButton, &QPushButton::clicked, this, [this] { CameraRangeButtonClicked(); });
    connect(objectRangeButton, &QPushButton::clicked, this, [this] { ObjectRangeButtonClicked(); });
    connect(objectBoxButton, &QPushButton::clicked, this, [this] { ObjectBoxButtonClicked(); });
    for (QCheckBox* box : {ApplyImageRangeBox, ApplyObjectRangeBox})
        connect(box, &QCheckBox::clicked, this, [this] {
            ShowDataRanges();
            UpdateAnalysis();
        });
    auto* imagePopup = new QMenu(ImageList);
    imagePopup->addAction(QStringLiteral("Select &all"), this, [this] { ImageList->selectAll(); });
    imagePopup->addAction(QStringLiteral("Select &none"), this, [this] { ImageList->clearSelection(); });
    imagePopup->addAction(QStringLiteral("&Toggle selection"), this, [this] {
        // Signals are blocked while each row flips, so the toggle ends in one update instead of
        // one per row.
        const QSignalBlocker block(ImageList);
        for (int i = 0; i < ImageList->count(); ++i)
            ImageList->item(i)->setSelected(!ImageList->item(i)->isSelected());
        UpdateAnalysis();
    });
    imagePopup->addAction(QStringLiteral("Select num&bers"), this, [this] {
        {
            // The blocker's scope ends before the update is called, so the list's signals are live
            // again afterwards.
            const QSignalBlocker block(ImageList);
            SelectListBoxNumbers(ImageList);
        }
        UpdateAnalysis();
    });
    ImageList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageList, &QWidget::customContextMenuRequested, imagePopup,
            [imagePopup, this](const QPoint& at) { imagePopup->popup(ImageList->mapToGlobal(at)); });
    auto* objectPopup = new QMenu(ObjectList);
    objectPopup->addAction(QStringLiteral("Properties"), this, [this] {
        // By the row's own object: by its name the first of two objects of one name came.
        TBodyRecord* body = ObjectOfRow(ObjectList->currentItem());
        // Needs both a current row with an object and at least one selected row.
        if (!body || ObjectList->selectedItems().isEmpty())
            return;
        TGraphStyleForm style(this);
        style.Mode = 0;
        style.Style = body->PointStyle;
        if (RunModal(style) == QDialog::Accepted) {
            body->PointStyle = style.Style;
            // Mends a changed style that closing the project dropped without asking to save.
            if (CurrentProject)
                CurrentProject->Modified = true;
        }
        UpdateAnalysis();
    });
    ObjectList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ObjectList, &QWidget::customContextMenuRequested, objectPopup,
            [objectPopup, this](const QPoint& at) { objectPopup->popup(ObjectList->mapToGlobal(at)); });
}

// Refills the first list and the reference combo with either model names or image numbers, in
// project order. A row index is therefore also an index into ProjectModels or ProjectImages, which
// input() and CameraRangeButtonClicked rely on. Signals are blocked so that clearing and filling
// start no update.
void TAnalysisNewForm::fillLists(bool models)
{
    const QSignalBlocker blockImages(ImageList);
    const QSignalBlocker blockCombo(ReferenceCombo);
    ImageList->clear();
    ReferenceCombo->clear();
    // Records which kind of record is listed; SelectDiagram and input() decide by this flag, not
    // by the caption.
    listingModels_ = models;
    ImageListCaption->setText(models ? QStringLiteral("Stereo models") : QStringLiteral("Images"));
    if (models) {
        for (int i = 0; i < ProjectModels.Count(); ++i) {
            ImageList->addItem(ProjectModels.Object(i)->ModelName);
            ReferenceCombo->addItem(ProjectModels.Object(i)->ModelName);
        }
        return;
    }
    // In image mode the current image, when listed, is selected and made current; model mode
    // preselects nothing.
    const TImageRecord* preselected = CurrentImage;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        const QString text = QString::number(image->ImageNumber);
        ImageList->addItem(text);
        ReferenceCombo->addItem(text);
        if (image == preselected) {
            ImageList->item(i)->setSelected(true);
            ImageList->setCurrentRow(i, QItemSelectionModel::Current);
        }
    }
}

// Replaces the radio buttons with one per item, ids 0 upward, and keeps the checked position when
// it still exists. For example, with button 2 checked and a new list of two items, button 0 is
// checked; an empty list leaves none checked.
void TAnalysisNewForm::setCoordinateItems(const QStringList& items)
{
    const int previous = coordinateItem();
    for (QAbstractButton* b : coordinateButtons_->buttons()) {
        coordinateButtons_->removeButton(b);
        // The removed buttons are deleted, so no pointer to an old button may be kept across
        // calls.
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], CoordinateGroup);
        CoordinateGroup->layout()->addWidget(button);
        coordinateButtons_->addButton(button, i);
    }
    if (!items.isEmpty())
        coordinateButtons_->button(previous >= 0 && previous < items.size() ? previous : 0)->setChecked(true);
}

int TAnalysisNewForm::coordinateItem() const
{
    // checkedId gives -1 when no button is checked, the same value as when the group does not
    // exist yet.
    return coordinateButtons_ ? coordinateButtons_->checkedId() : -1;
}

// Resets every diagram record to its defaults, seeded from the point-number, image-number and
// vector choices. It also moves the reference point to the origin, shows the footprint height in
// object units and checks the first coordinate button.
void TAnalysisNewForm::InitDiagrams()
{
    TAnalysisRunState& run = AnalysisRunState();
    SetObjectPoint(0, run.ReferencePoint, 0, 0, 0);
    // A negative number of object decimals is shown as zero decimals.
    ShowValueInEdit(HeightEdit, run.FootprintHeight, 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                    std::max(LayoutSettings.DecimalsObject, 0), true);
    // Guarded because the buttons exist only after a first SelectDiagram; showEvent calls this
    // before one.
    if (!coordinateButtons_->buttons().isEmpty())
        coordinateButtons_->button(0)->setChecked(true);
    ::InitDiagrams(run.Diagrams,
                   {.PointNumbers = PointNumbersBox->isChecked(),
                    .ImageNumbers = ImageNumbersBox->isChecked(),
                    .VectorChoice = std::uint8_t(std::max(VectorChoice->currentIndex(), 0))},
                   LayoutSettings);
}

// Makes index the current diagram and loads its record into the controls without redrawing. After
// FunctionClicked's InitDiagrams has checked button 0, the rebuilt coordinate buttons keep
// position 0.
void TAnalysisNewForm::SelectDiagram(int index)
{
    TAnalysisRunState& run = AnalysisRunState();
    run.CurrentDiagram = index;
    setCoordinateItems(AnalysisCoordinateItems(index));
    // By the list's own state: reopening on analysis 14 lists images first and must list the models again.
    if (index == 14 && !listingModels_)
        fillLists(true);
    else if (index != 14 && listingModels_)
        fillLists(false);
    const DiagramRecord& r = run.Diagrams[std::size_t(index)];
    // The four boxes are blocked while they are set; the edits below use setText, which does not
    // emit textEdited.
    const QSignalBlocker b1(PointsBox), b2(PointNumbersBox), b3(ImageNumbersBox), b4(RadiusBox);
    PointsBox->setChecked(r.PointStyle.Show);
    PointNumbersBox->setChecked(r.PointStyle.ShowLabels);
    ImageNumbersBox->setChecked(r.ShowImageNumbers);
    RadiusBox->setChecked(r.RadiusActive);
    // Radius and vector length are shown with the bottom axis' unit and decimals; the factor is
    // shown with six decimals.
    ClassesEdit->setText(QString::number(r.Bottom().Classes));
    FactorEdit->setText(QString::number(r.VectorFactor, 'f', 6));
    RadiusEdit->setText(analysisLength(r.Radius, r.Bottom().UnitIndex, r.Bottom().Decimals));
    VectorLengthEdit->setText(analysisLength(r.VectorLength, r.Bottom().UnitIndex, r.Bottom().Decimals));
}

// Collects the check states and the raw edit texts and lets the library parse them into the record
// of index and the run's footprint height. A false return makes UpdateAnalysis stop before
// anything is cleared or drawn.
bool TAnalysisNewForm::ReadDiagramOptions(int index)
{
    TAnalysisRunState& run = AnalysisRunState();
    const TDiagramOptions options{.Points = PointsBox->isChecked(),
                                  .PointNumbers = PointNumbersBox->isChecked(),
                                  .ImageNumbers = ImageNumbersBox->isChecked(),
                                  .Radius = RadiusBox->isChecked(),
                                  .VectorChoice = VectorChoice->currentIndex(),
                                  .Classes = ClassesEdit->text(),
                                  .Factor = FactorEdit->text(),
                                  .VectorLength = VectorLengthEdit->text(),
                                  .RadiusText = RadiusEdit->text(),
                                  .FootprintText = HeightEdit->text()};
    return ::ReadDiagramOptions(options, run.Diagrams[std::size_t(index)], LayoutSettings.MetricUnitsObject,
                                run.FootprintHeight);
}

// Builds the analysis input from the controls: images or models from the selected rows, the
// focused image, the selected objects, the check states, the reference choice, the reference
// point, the footprint height and the layout units.
TAnalysisInput TAnalysisNewForm::input() const
{
    TAnalysisInput in;
    for (int i = 0; i < ImageList->count(); ++i) {
        if (!ImageList->item(i)->isSelected())
            continue;
        if (listingModels_) {
            if (TModelRecord* m = ProjectModels.Object(i))
                in.Models.push_back(m);
        } else if (TImageRecord* image = ProjectImages.Object(i)) {
            in.Images.push_back(image);
        }
    }
    // The focused image is taken from the current row even when that row is not selected; in model
    // mode there is none.
    const int focused = ImageList->currentRow();
    if (!listingModels_ && focused >= 0 && focused < ProjectImages.Count())
        in.Focused = ProjectImages.Object(focused);
    // By the row's own object: by its name the first of two objects of one name came.
    for (int i = 0; i < ObjectList->count(); ++i)
        if (ObjectList->item(i)->isSelected())
            if (TBodyRecord* body = ObjectOfRow(ObjectList->item(i)))
                in.Objects.push_back(body);
    in.CoordinateItem = coordinateItem();
    in.PointsBox = PointsBox->isChecked();
    in.PointNumbers = PointNumbersBox->isChecked();
    in.ImageNumbers = ImageNumbersBox->isChecked();
    in.RelativeFrequency = RelativeFrequencyBox->isChecked();
    // Row i of each check list is parameter i, so the arrays follow the order X0 to Kappa and c,
    // x'o, y'o.
    for (int i = 0; i < 6; ++i)
        in.Exterior[std::size_t(i)] = ExteriorList->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < 3; ++i)
        in.Interior[std::size_t(i)] = InteriorList->item(i)->checkState() == Qt::Checked;
    in.RelativeToImage = RelativeToImageBox->isChecked();
    const int reference = ReferenceCombo->currentIndex();
    // Only one of ReferenceModel and ReferenceImage is set, chosen by the list mode; an index out
    // of range, including -1 for an empty combo, gives null.
    if (listingModels_)
        in.ReferenceModel = reference >= 0 && reference < ProjectModels.Count() ? ProjectModels.Object(reference) : nullptr;
    else
        in.ReferenceImage = reference >= 0 && reference < ProjectImages.Count() ? ProjectImages.Object(reference) : nullptr;
    in.ReferencePoint = AnalysisRunState().ReferencePoint;
    in.FootprintHeight = AnalysisRunState().FootprintHeight;
    in.ShowOpticalAxis = LayoutSettings.ShowOpticalAxis != 0;
    in.ShowFootprints = LayoutSettings.ShowFieldOfView != 0;
    in.ImageUnit = LayoutSettings.MetricUnitsImage;
    in.ObjectUnit = LayoutSettings.MetricUnitsObject;
    in.AngleUnit = LayoutSettings.AngleUnits;
    return in;
}

// Looks for the table window in this order: the host's shared one, then TableDiagWindow's, and
// only then a new one from the registered factory. Null when none of them gives a window.
TTableDiagForm* TAnalysisNewForm::tableWindow()
{
    // The main window keeps the one table window; making another here left Window > Diagram empty.
    if (auto* table = qobject_cast<TTableDiagForm*>(host_.SharedDialog(QStringLiteral("TTableDiagForm"))))
        return table;
    if (TTableDiagForm* table = TableDiagWindow())
        return table;
    // Without a main window (detached host) this window makes its own.
    if (const DialogFactory* factory = FindDialogFactory(QStringLiteral("TTableDiagForm")))
        return qobject_cast<TTableDiagForm*>((*factory)(host_, window()->parentWidget() ? window()->parentWidget() : this));
    return nullptr;
}

// Empties all four charts, not only the one in front, and points lastResult_ at a fresh empty
// result; holders of the old shared pointer keep the old result.
void TAnalysisNewForm::ClearAllSeries()
{
    for (QCustomPlot* plot : charts_) {
        ClearChartSeries(*plot);
        plot->clearItems();
    }
    lastResult_ = std::make_shared<TAnalysisResult>();
}

void TAnalysisNewForm::UpdateAnalysis()
{
    // A call that arrives while an update is running returns at once.
    if (updating_)
        return;
    // With no current row, the first function is drawn.
    const int i = std::max(FunctionList->currentRow(), 0);
    // Invalid option text ends the call here, before updating_ is set, so the charts keep their
    // last drawing.
    if (!ReadDiagramOptions(i))
        return;
    updating_ = true;
    // Reset also when the run throws: a failed update left every later one refused until a restart.
    const QScopeGuard done([this] { updating_ = false; });
    TAnalysisRunState& run = AnalysisRunState();
    DiagramRecord& record = run.Diagrams[std::size_t(i)];
    // DiagramChart counts from 1, so chart 1 is index 0 of charts_, groups_ and states_.
    const std::size_t c = std::size_t(record.DiagramChart) - 1;
    stack_->setCurrentWidget(groups_[c]);
    currentChart_ = charts_[c];
    {
        const QSignalBlocker block(LegendChoice);
        // Brings the legend controls in line with the record: alignment a shows as combo index a +
        // 1, a hidden legend as index 0.
        LegendChoice->setCurrentIndex(record.LegendVisible ? states_[c].LegendAlignment + 1 : 0);
    }
    for (QAction* entry : legendEntries_)
        entry->setChecked(record.LegendVisible);
    TChartState& state = states_[c];
    ApplyDiagram(record, state, false);

    // Common steps: the chart and the table window start empty.
    ClearAllSeries();
    TTableDiagForm* table = tableWindow();
    // The result is held in a shared pointer, so the table columns and ShowAnalysisChart use the
    // same run.
    lastResult_ = std::make_shared<TAnalysisResult>(RunAnalysis(i, input(), record, state));
    if (table) {
        table->ClearTable(0, lastResult_->TableRole);
        table->ShowLines = lastResult_->ShowLines;
        table->ShowPoints = lastResult_->ShowPoints;
        for (const TAnalysisColumn& column : lastResult_->Columns)
            table->AddColumn(-1, column.Kind, column.Role, column.Color, column.Title)
                .SetData(column.Kind == 0 ? 0 : 1, column.Values);
    }
    // Only a histogram result fills the statistics. The total is shown as a plain number; mean,
    // sigma and maximum are shown in the bottom axis' unit and decimals.
    if (lastResult_->Histogram) {
        const TAxisParameters& b = record.Bottom();
        StatisticLabels[0]->setText(QString::number(lastResult_->Total));
        StatisticLabels[1]->setText(analysisLength(lastResult_->Mean, b.UnitIndex, b.Decimals));
        StatisticLabels[2]->setText(analysisLength(lastResult_->Sigma, b.UnitIndex, b.Decimals));
        StatisticLabels[3]->setText(analysisLength(lastResult_->Maximum, b.UnitIndex, b.Decimals));
    }
    // The series of these analyses carry the record's point style for the chart properties.
    const bool styled = i == 0 || i == 1 || i == 6 || i == 8 || i == 9 || i == 10 || i == 12;
    ShowAnalysisChart(*currentChart_, state, lastResult_, styled ? &record.PointStyle : nullptr,
                      run.ProportionalAxes && lastResult_->Proportional != 0);
    if (lastResult_->Drawn && lastResult_->VectorScale) {
        const double unit = AxisUnitFactor(record.Bottom().UnitIndex);
        // Residuals (0) and sigmas (9) are drawn in mm, not in the axis unit: their bar was off by its factor.
        const double drawn = i == 0 || i == 9 ? unit : 1.0;
        // The scale's length is the vector length divided by the unit factor u. The factor is
        // multiplied by u only for analyses 0 and 9; the others pass it unchanged.
        DrawVectorScale(*currentChart_, record.VectorLength / unit, record.VectorFactor * drawn);
    }
    // From the first completed update onward there is a result for the table to show.
    TableButton->setEnabled(true);
    // The stamp carries the project's file name (only when its box is ticked and a project is
    // open) and the local short date with the long time (only when its box is ticked).
    const QString project = ProjectBox->isChecked() && CurrentProject ? CurrentProject->FileName : QString();
    const QString date = DateBox->isChecked()
                             ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ')
                                   + QLocale().toString(QTime::currentTime(), QLocale::LongFormat)
                             : QString();
    DrawStamp(*currentChart_, project, date);
    currentChart_->replot();
}

// Shows the stored ranges in the labels. For each ticked Apply box it writes the range as fixed
// limits into diagrams 0, 6 and 8 (image range) or 9, 10 and 12 (object range), then applies each
// record to its chart state.
void TAnalysisNewForm::ShowDataRanges()
{
    TAnalysisRunState& run = AnalysisRunState();
    const int iu = LayoutSettings.MetricUnitsImage, idec = LayoutSettings.DecimalsImage;
    const int ou = LayoutSettings.MetricUnitsObject, odec = std::max(LayoutSettings.DecimalsObject, 0);
    for (int k = 0; k < 4; ++k)
        ImageRangeLabels[std::size_t(k)]->setText(analysisLength(run.ImageRange[std::size_t(k)], iu, idec));
    for (int k = 0; k < 6; ++k)
        ObjectRangeLabels[std::size_t(k)]->setText(analysisLength(run.ObjectRange[std::size_t(k)], ou, odec));
    // Fixed ranges are kept in the axes' display units.
    if (ApplyImageRangeBox->isChecked()) {
        const double f = AxisUnitFactor(iu);
        for (int index : {0, 6, 8}) {
            DiagramRecord& r = run.Diagrams[std::size_t(index)];
            for (int a = 0; a < 4; ++a) {
                TAxisParameters& axis = r.Axes[std::size_t(a)];
                axis.Automatic = false;
                const bool x = a == AxisBottom || a == AxisTop;
                // Bottom and top axes take ImageRange[0] and [1], left and right axes [2] and [3],
                // each divided by the unit factor; for example, with f = 1000 a stored 12 becomes
                // 0.012.
                axis.Minimum = run.ImageRange[x ? 0 : 2] / f;
                axis.Maximum = run.ImageRange[x ? 1 : 3] / f;
            }
            ApplyDiagram(r, states_[std::size_t(r.DiagramChart) - 1], true);
        }
    }
    if (ApplyObjectRangeBox->isChecked()) {
        const double f = AxisUnitFactor(ou);
        // Coordinate buttons 0 to 2 pick views 1 to 3; with none checked (-1) the clamp gives view
        // 1.
        const auto view = std::uint8_t(std::clamp(coordinateItem(), 0, 2) + 1);
        ObjectPointRecord lo, hi;
        // lo gathers the three minima and hi the three maxima; both corners are projected into the
        // chosen view.
        SetObjectPoint(0, lo, run.ObjectRange[0], run.ObjectRange[2], run.ObjectRange[4]);
        SetObjectPoint(0, hi, run.ObjectRange[1], run.ObjectRange[3], run.ObjectRange[5]);
        ImagePointRecord vlo, vhi;
        ObjectToViewPoint(lo, view, false, vlo);
        ObjectToViewPoint(hi, view, false, vhi);
        for (int index : {9, 10, 12}) {
            DiagramRecord& r = run.Diagrams[std::size_t(index)];
            for (int a = 0; a < 4; ++a) {
                TAxisParameters& axis = r.Axes[std::size_t(a)];
                axis.Automatic = false;
                const bool x = a == AxisBottom || a == AxisTop;
                axis.Minimum = (x ? vlo.X : vlo.Y) / f;
                axis.Maximum = (x ? vhi.X : vhi.Y) / f;
            }
            // True only when the projected maximum corner lies above the minimum corner in both X
            // and Y; the value is passed to ApplyDiagram.
            const bool ordered = vhi.X > vlo.X && vhi.Y > vlo.Y;
            ApplyDiagram(r, states_[std::size_t(r.DiagramChart) - 1], ordered);
        }
    }
}

// Passes the function's name and the current axis labels to the table as titles, then shows it.
// Nothing happens without a table window or a current chart.
void TAnalysisNewForm::ShowTableWindow()
{
    TTableDiagForm* table = tableWindow();
    if (!table || !currentChart_)
        return;
    const QListWidgetItem* item = FunctionList->currentItem();
    table->SetChartTitles(item ? item->text() : QString(), currentChart_->xAxis->label(),
                          currentChart_->yAxis->label());
    table->ShowTable();
}

// The order of steps matters. The row is made current, InitDiagrams resets every record,
// SelectDiagram loads the fresh record into the controls, and UpdateAnalysis reads them back and
// draws. A negative row does nothing.
void TAnalysisNewForm::FunctionClicked(int index)
{
    if (index < 0)
        return;
    FunctionList->setCurrentRow(index);
    InitDiagrams();
    SelectDiagram(index);
    UpdateAnalysis();
    const int page = AnalysisOptionPage(index);
    // A negative page keeps the tab that is open.
    if (page >= 0)
        OptionPages->setCurrentIndex(page);
}

void TAnalysisNewForm::CoordinateClicked(int item)
{
    const QAbstractButton* button = coordinateButtons_->button(item);
    // Only a button with text starts a redraw.
    if (button && !button->text().isEmpty())
        UpdateAnalysis();
}

// One toggle is shared by the box and the four popup entries; all five are set to the new value,
// so they agree whichever one was used.
void TAnalysisNewForm::ProportionalClicked()
{
    bool& proportional = AnalysisRunState().ProportionalAxes;
    proportional = !proportional;
    ProportionalBox->setChecked(proportional);
    for (QAction* entry : proportionalEntries_)
        entry->setChecked(proportional);
    UpdateAnalysis();
}

void TAnalysisNewForm::CentroidClicked()
{
    // Needs a current object with at least one point; the centroid of its points then becomes the
    // reference point.
    if (!CurrentObject || !CurrentObject->Points || CurrentObject->Points->Count == 0)
        return;
    ComputeCentroidXYZ(*CurrentObject->Points, AnalysisRunState().ReferencePoint);
    UpdateAnalysis();
}

// The area block runs min X, min Y, min Z, max X, max Y, max Z. The image range has no Z, so both
// Z fields are 0 and ShowZ hides them. The result is stored as {min X, max X, min Y, max Y}.
void TAnalysisNewForm::ImageRangeButtonClicked()
{
    TAnalysisRunState& run = AnalysisRunState();
    AreaForm->ShowZ = false;
    AreaForm->Area = {run.ImageRange[0], run.ImageRange[2], 0, run.ImageRange[1], run.ImageRange[3], 0};
    AreaForm->AreaUnit = LayoutSettings.MetricUnitsImage;
    AreaForm->AreaDecimals = LayoutSettings.DecimalsImage;
    // A cancelled editor leaves the range and the charts unchanged.
    if (RunModal(*AreaForm) != QDialog::Accepted)
        return;
    run.ImageRange = {AreaForm->Area.AreaMinX, AreaForm->Area.AreaMaxX, AreaForm->Area.AreaMinY,
                      AreaForm->Area.AreaMaxY};
    ShowDataRanges();
    UpdateAnalysis();
}

void TAnalysisNewForm::CameraRangeButtonClicked()
{
    const int focused = ImageList->currentRow();
    // Works only in image mode, with some row selected and the focused row inside the image list.
    if (listingModels_ || ImageList->selectedItems().isEmpty() || focused < 0 || focused >= ProjectImages.Count())
        return;
    const InteriorOrientation& io = ProjectImages.Object(focused)->Orientation.Interior;
    // The format limits of the focused image's interior orientation become the image range.
    AnalysisRunState().ImageRange = {io.FormatXmin, io.FormatXmax, io.FormatYmin, io.FormatYmax};
    ShowDataRanges();
    UpdateAnalysis();
}

void TAnalysisNewForm::ObjectRangeButtonClicked()
{
    TAnalysisRunState& run = AnalysisRunState();
    AreaForm->ShowZ = true;
    // The object range {min X, max X, min Y, max Y, min Z, max Z} is rearranged into the area
    // block's order and read back the same way.
    AreaForm->Area = {run.ObjectRange[0], run.ObjectRange[2], run.ObjectRange[4],
                      run.ObjectRange[1], run.ObjectRange[3], run.ObjectRange[5]};
    AreaForm->AreaUnit = LayoutSettings.MetricUnitsObject;
    // A negative number of object decimals is shown as zero decimals.
    AreaForm->AreaDecimals = std::max(LayoutSettings.DecimalsObject, 0);
    if (RunModal(*AreaForm) != QDialog::Accepted)
        return;
    const TAreaBlock& a = AreaForm->Area;
    run.ObjectRange = {a.AreaMinX, a.AreaMaxX, a.AreaMinY, a.AreaMaxY, a.AreaMinZ, a.AreaMaxZ};
    ShowDataRanges();
    UpdateAnalysis();
}

void TAnalysisNewForm::ObjectBoxButtonClicked()
{
    // By the row's own object: by its name the first of two objects of one name came.
    TBodyRecord* body = ObjectOfRow(ObjectList->currentItem());
    if (!body || ObjectList->selectedItems().isEmpty())
        return;
    // The bounding box of the row's object (MinPoint to MaxPoint) becomes the object range.
    AnalysisRunState().ObjectRange = {body->MinPoint.X, body->MaxPoint.X, body->MinPoint.Y,
                                      body->MaxPoint.Y, body->MinPoint.Z, body->MaxPoint.Z};
    ShowDataRanges();
    UpdateAnalysis();
}

void TAnalysisNewForm::CopyChart()
{
    if (!currentChart_)
        return;
    CopyChartToClipboard(*currentChart_);
}

// Each real show rebuilds the lists from the project, re-initialises the diagrams and draws the
// current function. A minimise or restore returns early. The constructor fills no list, so the
// dialog gets its data here.
void TAnalysisNewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    // The plan chart is current before any update, so handlers that need a current chart have one.
    currentChart_ = Chart(AnalysisChart::Plan);
    // Opening the dialog always switches image and object point display on in the global layout
    // settings.
    LayoutSettings.ImagePoint.Show = 1;
    LayoutSettings.ObjectPoint.Show = 1;
    fillLists(false);
    {
        const QSignalBlocker block(ObjectList);
        ObjectList->clear();
        // Rows are added in ProjectObjects order, so row i belongs to object i; the current object
        // is selected and made current.
        for (int i = 0; i < ProjectObjects.Count(); ++i) {
            AddObjectRow(ObjectList, ProjectObjects.Key(i), ProjectObjects.Object(i));
            if (ProjectObjects.Object(i) == CurrentObject) {
                ObjectList->item(i)->setSelected(true);
                ObjectList->setCurrentRow(i, QItemSelectionModel::Current);
            }
        }
    }
    InitDiagrams();
    // A current row outside the analysis count falls back to the first function.
    const int index = FunctionList->currentRow() >= 0 && FunctionList->currentRow() < AnalysisCount
                          ? FunctionList->currentRow()
                          : 0;
    DiagramRecord& record = AnalysisRunState().Diagrams[std::size_t(index)];
    // The record is applied to its chart state before SelectDiagram loads it and the update draws.
    ApplyDiagram(record, states_[std::size_t(record.DiagramChart) - 1], true);
    SelectDiagram(index);
    UpdateAnalysis();
}

void TAnalysisNewForm::done(int result)
{
    // Closed by "Close" or the title bar: the charts let go of their series.
    ClearAllSeries();
    // done() is reached by accept and reject alike, so every way of closing clears the charts.
    QDialog::done(result);
}

// Opens the properties of the given chart, or of the current one when chart is null, on the given
// page and axis; the buttons pass page 0 and axis -1. propertiesDone then stores the chart
// whatever the dialog returned.
void TAnalysisNewForm::OpenProperties(QCustomPlot* chart, int page, int axis)
{
    if (!currentChart_)
        return;
    QCustomPlot& target = chart ? *chart : *currentChart_;
    // The dialog opens on the chart's first active series whichever was clicked.
    QCPAbstractPlottable* first = nullptr;
    // The first visible plottable is chosen, or none when every series is hidden.
    for (int i = 0; i < target.plottableCount() && !first; ++i)
        if (target.plottable(i)->visible())
            first = target.plottable(i);
    ShowChartProperties(target, page, axis, first);
    propertiesDone();
}

// Writes the chart back into the current record: its styles first, then the chart's read state
// into the chart state and the record. SelectDiagram then reloads the controls from that record,
// so the redraw reads what was just stored.
void TAnalysisNewForm::propertiesDone()
{
    TAnalysisRunState& run = AnalysisRunState();
    DiagramRecord& record = run.Diagrams[std::size_t(run.CurrentDiagram)];
    StoreDiagramStyles(record, run.CurrentDiagram, LayoutSettings);
    TChartState& state = states_[std::size_t(record.DiagramChart) - 1];
    if (currentChart_)
        AnalysisChartState(ReadChartRecord(*currentChart_), state);
    StoreDiagram(record, state);
    SelectDiagram(run.CurrentDiagram);
    UpdateAnalysis();
}

// Registers this dialog under "TAnalysisNewForm" together with the area editor dialog it uses.
void RegisterAnalysisDialogs()
{
    RegisterDialog(QStringLiteral("TAnalysisNewForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TAnalysisNewForm(host, parent); });
    RegisterEditAreaDialog();
}
