/*
 * The batch processing dialog: an image list, six tab pages that describe one function each, a
 * list of process steps, and a result area. PageValues reads every page into a TBatchPageValues,
 * and BuildBatchStep turns it into a step through BatchStepFromPage. Choosing a step shows it back
 * through BatchPageFromStep and ShowPageValues. Rows of ListBox2 are kept in step with steps_:
 * adding, replacing, removing, moving and loading presets each edit both. Start and Test hand
 * steps_ to ::RunBatch with callbacks for status, progress and aborting. While a run lasts,
 * running_ greys the controls, and Abort, Esc or closing set abort_.
 */
#include "BatchProcessForm.h"
#include "EditText.h"
#include "EditableCombo.h"
#include "FrameParts.h"
#include "DecimalSpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "AlgorithmParameters.h"
#include "BatchPresets.h"
#include "Bodies.h"
#include "CommandContracts.h"
#include "ObjectRows.h"
#include "SaveFileDialog.h"
#include "FrameRegistry.h"
#include "KeyChoiceList.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ImagePresets.h"
#include "ModalRun.h"
#include "UiHelpers.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TmcmImage.h"

namespace {

// The manual topic that Help opens.
constexpr const char* kBatchHelpKeyword = "Prozesse_Stapelverarbeitung";
// The drag format of page drags. Its data is the current page index as text, but a drop builds the
// step from the current page and does not read that data.
constexpr const char* kBatchDragFormat = "application/x-tevo-batch-page";
// Shared by the load and the save preset dialogs.
constexpr const char* kBatchPresetFilter = "Tevo preset files (*.tvr)";

// Replaces the combo's items with the first count names. The count is capped at the table size, so
// the default takes the whole table.
template <size_t N>
void batchFormFill(QComboBox* combo, const std::array<QString, N>& names, int count = int(N))
{
    combo->clear();
    for (int i = 0; i < count && i < int(N); ++i)
        combo->addItem(names[size_t(i)]);
}

// An empty name skips the lookup. The result stays null unless GetBody sets it.
TBodyRecord* batchFormBody(const QString& name)
{
    TBodyRecord* body = nullptr;
    if (!name.isEmpty())
        ProjectObjects.GetBody(name, body);
    return body;
}

// Column 1 stretches, so the edits and combos take the width beside their labels in column 0.
QGridLayout* batchFormGrid(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setColumnStretch(1, 1);
    return grid;
}

QSpinBox* batchFormSpin(QWidget* parent, int min, int max, int step, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

}  // namespace

TBatchProcessForm::TBatchProcessForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("BatchProcessForm"));
    setWindowTitle(QStringLiteral("Batch processing"));
    auto* outer = new QVBoxLayout(this);

    // Tool bar.
    auto* tools = new QHBoxLayout;
    outer->addLayout(tools);
    // The buttons are added to the tool row in the order they are made.
    const auto toolButton = [&](const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(hint);
        tools->addWidget(b);
        return b;
    };
    BitBtn4 = toolButton(QStringLiteral("Add"), QStringLiteral("Add current function"));
    BitBtn5 = toolButton(QStringLiteral("Replace"), QStringLiteral("Replace selected function"));
    BitBtn7 = toolButton(QStringLiteral("Remove"), QStringLiteral("Remove selected functions"));
    BitBtn6 = toolButton(QStringLiteral("Images"), QStringLiteral("Reassign images to function"));
    BitBtn8 = toolButton(QStringLiteral("Test"), QStringLiteral("Test current function"));
    SpeedButton1 = toolButton(QStringLiteral("Up"), QStringLiteral("Move up selected objects"));
    SpeedButton2 = toolButton(QStringLiteral("Down"), QStringLiteral("Move down selected objects"));
    tools->addWidget(new QLabel(QStringLiteral("Preset"), this));
    // Command combo: row 0 loads a preset, row 1 saves one, and rows from 2 on are remembered
    // presets that pair with presetFiles_. With no current row the box shows no command.
    ComboBox5 = new QComboBox(this);
    ComboBox5->addItems({QStringLiteral("Load preset"), QStringLiteral("Save preset")});
    ComboBox5->setCurrentIndex(-1);
    tools->addWidget(ComboBox5);
    // Shows the page check messages and the last run's error status.
    ErrorLabel = new QLabel(this);
    ErrorLabel->setStyleSheet(QStringLiteral("color: red"));
    tools->addWidget(ErrorLabel, 1);

    auto* middle = new QHBoxLayout;
    outer->addLayout(middle, 1);
    auto* imagesBox = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(imagesBox);
    // A row reached with the keys in either list is taken as a click on it.
    const auto imageChosen = [this](int row) {
        RefreshBatchPages(-1);
        // Item data holds the image number. An unknown number gives a null record, and the preview
        // is then cleared.
        const TImageRecord* image = GetImageRecord(ProjectImages, ListBox1->item(row)->data(Qt::UserRole).toInt());
        showPreview(image ? image->Picture.get() : nullptr);
    };
    // Extended selection: the selected images are the ones every new or reassigned step gets.
    ListBox1 = NewKeyChoiceList(imageChosen, imagesBox);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    imagesLayout->addWidget(ListBox1);
    middle->addWidget(imagesBox);

    PageControl1 = new QTabWidget(this);
    middle->addWidget(PageControl1, 2);
    buildPages();
    // All six page titles in view: a new user should not have to find pages behind scroll arrows.
    PageControl1->setMinimumWidth(PageControl1->tabBar()->sizeHint().width() + 8);

    auto* stepsBox = new QGroupBox(QStringLiteral("Process steps"), this);
    auto* stepsLayout = new QVBoxLayout(stepsBox);
    // Refreshes all pages, then shows the current step's values in them.
    const auto stepChosen = [this] {
        RefreshBatchPages(-1);
        ShowStepInPages();
    };
    // The row is ignored because ShowStepInPages reads ListBox2's current row itself.
    ListBox2 = NewKeyChoiceList([stepChosen](int) { stepChosen(); }, stepsBox);
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2->setContextMenuPolicy(Qt::CustomContextMenu);
    // Drops land on the viewport, so the viewport's event filter accepts page drags and turns a
    // drop into a new step.
    ListBox2->setAcceptDrops(true);
    ListBox2->viewport()->setAcceptDrops(true);
    ListBox2->viewport()->installEventFilter(this);
    stepsLayout->addWidget(ListBox2);
    middle->addWidget(stepsBox, 1);

    auto* resultBox = new QGroupBox(QStringLiteral("Result"), this);
    auto* resultLayout = new QHBoxLayout(resultBox);
    Memo1 = new QPlainTextEdit(resultBox);
    Memo1->setReadOnly(true);
    resultLayout->addWidget(Memo1, 3);
    auto* resultSide = new QVBoxLayout;
    resultLayout->addLayout(resultSide, 1);
    Preview = new QLabel(resultBox);
    Preview->setMinimumSize(96, 72);
    Preview->setAlignment(Qt::AlignCenter);
    resultSide->addWidget(Preview, 1);
    auto* detailsRow = new QHBoxLayout;
    resultSide->addLayout(detailsRow);
    detailsRow->addWidget(new QLabel(QStringLiteral("Details"), resultBox));
    ComboDetails = new QComboBox(resultBox);
    batchFormFill(ComboDetails, ReportLevelNames);
    // Row 1 is the report level selected when the dialog opens.
    ComboDetails->setCurrentIndex(1);
    detailsRow->addWidget(ComboDetails);
    // Side by side: one row less keeps the dialog, with its title bar, inside a 768 pixel screen.
    auto* fileRow = new QHBoxLayout;
    resultSide->addLayout(fileRow);
    BitBtn9 = new QPushButton(QStringLiteral("Log"), resultBox);
    BitBtn9->setToolTip(QStringLiteral("Save log file"));
    fileRow->addWidget(BitBtn9);
    SpeedButton3 = new QPushButton(QStringLiteral("Result"), resultBox);
    SpeedButton3->setToolTip(QStringLiteral("Create result log file"));
    fileRow->addWidget(SpeedButton3);
    outer->addWidget(resultBox, 1);

    auto* bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    StatusPanel0 = new QLabel(this);
    StatusPanel1 = new QLabel(this);
    bottom->addWidget(StatusPanel0, 1);
    bottom->addWidget(StatusPanel1, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Start"), this);
    ButtonAbort = new QPushButton(QStringLiteral("Abort"), this);
    ButtonAbort->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn10 = new QPushButton(QStringLiteral("Options"), this);
    for (QPushButton* b : {BitBtn1, ButtonAbort, BitBtn2, BitBtn3, BitBtn10})
        bottom->addWidget(b);
    // Not a default button, so Enter in an edit does not start a run.
    BitBtn1->setDefault(false);
    BitBtn1->setAutoDefault(false);

    // Commands.
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BuildBatchStep(false, -1); });
    // With no current row the index is -1, and BuildBatchStep does nothing after its check.
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BuildBatchStep(true, ListBox2->currentRow()); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { RemoveSelectedSteps(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { ReassignImages(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { RunBatch(true); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { MoveSelectedSteps(-1); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { MoveSelectedSteps(1); });
    connect(ComboBox5, &QComboBox::activated, this, [this](int index) { PresetCommand(index); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Start(); });
    connect(ButtonAbort, &QPushButton::clicked, this, [this] { AbortRun(); });
    // Close goes through reject(), which only sets abort_ while a run lasts.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        host_.OpenManualAt(ApplicationSettings.ManualFile, QString::fromLatin1(kBatchHelpKeyword));
    });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { OpenOptions(); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { saveLogFile(); });
    // Shows the protocol file of the last run that produced one. Until then the button does
    // nothing.
    connect(SpeedButton3, &QPushButton::clicked, this, [this] {
        if (protocolFile_.isEmpty())
            return;
        TMemoForm memo(this);
        memo.ShowTextFile(protocolFile_);
    });
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this, imageChosen](QListWidgetItem* item) { imageChosen(ListBox1->row(item)); });
    // Part -2 matches no page, so a selection change only updates the enabled state of the
    // buttons.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { RefreshBatchPages(-2); });
    connect(ListBox2, &QListWidget::itemClicked, this, stepChosen);
    connect(ListBox2, &QListWidget::itemSelectionChanged, this, [this] { RefreshBatchPages(-2); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* all = menu.addAction(QStringLiteral("Select &all"));
        QAction* none = menu.addAction(QStringLiteral("Select &none"));
        QAction* toggle = menu.addAction(QStringLiteral("&Toggle selection"));
        QAction* chosen = menu.exec(ListBox1->viewport()->mapToGlobal(at));
        // A closed menu returns null, which maps to -1, and selectImages ignores -1.
        selectImages(chosen == all ? 0 : chosen == none ? 1 : chosen == toggle ? 2 : -1);
    });
    connect(ListBox2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* all = menu.addAction(QStringLiteral("Alle auswählen"));
        QAction* none = menu.addAction(QStringLiteral("Keine auswählen"));
        QAction* toggle = menu.addAction(QStringLiteral("Auswahl umkehren"));
        QAction* chosen = menu.exec(ListBox2->viewport()->mapToGlobal(at));
        selectSteps(chosen == all ? 0 : chosen == none ? 1 : chosen == toggle ? 2 : -1);
    });

    // The output area starts from the layout's area. Part -2 then sets only the button states.
    batchArea_ = LayoutRectificationArea();
    RefreshBatchPages(-2);
}

TBatchProcessForm::~TBatchProcessForm() = default;

void TBatchProcessForm::buildPages()
{
    // One tab per TBatchPage, in enum order, so a tab index equals the page number used by
    // PageValues, the checks and the options tags.
    const auto page = [this](int index, QVBoxLayout*& layout) {
        auto* w = new QWidget(PageControl1);
        layout = new QVBoxLayout(w);
        PageControl1->addTab(w, BatchPageCaptions[size_t(index)]);
        return w;
    };
    // Each page's "Method" box is stored in DragBoxes under its page number and watched by the
    // event filter, which starts a drag from it.
    const auto methodBox = [this](QWidget* w, QVBoxLayout* layout, int index, const QString& title) {
        auto* box = new QGroupBox(title, w);
        layout->addWidget(box);
        box->installEventFilter(this);
        box->setToolTip(QStringLiteral("Drag onto the process steps to add the function"));
        DragBoxes[size_t(index)] = box;
        return box;
    };
    QVBoxLayout* layout = nullptr;

    // Image coordinates.
    QWidget* w = page(BatchPageImageCoordinates, layout);
    {
        auto* box = methodBox(w, layout, BatchPageImageCoordinates, QStringLiteral("Method"));
        auto* g = batchFormGrid(box);
        CoordMethod = new QComboBox(box);
        CoordMethod->addItem(QStringLiteral("Simulation"));
        g->addWidget(CoordMethod, 0, 0, 1, 2);
        auto* options = new QGroupBox(QStringLiteral("Options"), w);
        layout->addWidget(options);
        auto* o = batchFormGrid(options);
        o->addWidget(new QLabel(QStringLiteral("Object"), options), 0, 0);
        CoordObject = new QComboBox(options);
        o->addWidget(CoordObject, 0, 1);
        layout->addStretch();
    }

    // Image processing.
    w = page(BatchPageImageProcessing, layout);
    {
        auto* box = methodBox(w, layout, BatchPageImageProcessing, QStringLiteral("Method"));
        auto* g = batchFormGrid(box);
        g->addWidget(new QLabel(QStringLiteral("Function"), box), 0, 0);
        // ComboBox14 picks the function and ComboBox15 its method. ComboBox15 starts with the
        // first ten lookup names; choosing a function refills it with the whole table.
        ComboBox14 = new QComboBox(box);
        batchFormFill(ComboBox14, BatchFunctionNames);
        g->addWidget(ComboBox14, 0, 1);
        ComboBox15 = new QComboBox(box);
        batchFormFill(ComboBox15, LookupMethodNames, 10);
        g->addWidget(ComboBox15, 1, 0, 1, 2);
        CheckReplace = new QCheckBox(QStringLiteral("Replace"), box);
        g->addWidget(CheckReplace, 2, 0, 1, 2);

        auto* options = new QGroupBox(QStringLiteral("Options"), w);
        layout->addWidget(options);
        auto* o = new QVBoxLayout(options);
        FilterOptions = new QGroupBox(options);
        o->addWidget(FilterOptions);
        auto* f = batchFormGrid(FilterOptions);
        f->addWidget(new QLabel(QStringLiteral("Effect"), FilterOptions), 0, 0);
        TrackBar6 = new QSlider(Qt::Horizontal, FilterOptions);
        TrackBar6->setRange(0, 2);
        f->addWidget(TrackBar6, 0, 1);
        EffectLabel = new QLabel(FilterOptions);
        f->addWidget(EffectLabel, 1, 1);
        f->addWidget(new QLabel(QStringLiteral("Filter size"), FilterOptions), 2, 0);
        // Starts at 1 with a step of 2, so the arrows go through odd sizes only.
        SpinFilterSize = batchFormSpin(FilterOptions, 1, 35, 2, 1);
        f->addWidget(SpinFilterSize, 2, 1);
        f->addWidget(new QLabel(QStringLiteral("Threshold"), FilterOptions), 3, 0);
        SpinThreshold = batchFormSpin(FilterOptions, -255, 255, 2, 0);
        f->addWidget(SpinThreshold, 3, 1);
        f->addWidget(new QLabel(QStringLiteral("Noise"), FilterOptions), 4, 0);
        SpinNoise = new TDecimalSpinBox(FilterOptions);
        SpinNoise->setRange(0, 32);
        SpinNoise->setDecimals(1);
        SpinNoise->setValue(1.0);
        f->addWidget(SpinNoise, 4, 1);

        ContrastOptions = new QGroupBox(options);
        o->addWidget(ContrastOptions);
        auto* c = batchFormGrid(ContrastOptions);
        LabelFirst = new QLabel(QStringLiteral("Gain"), ContrastOptions);
        c->addWidget(LabelFirst, 0, 0);
        // This range lasts only until updateLookupOptionControls sets the one for the chosen
        // method.
        SpinFirst = batchFormSpin(ContrastOptions, -255, 256, 1, 1);
        c->addWidget(SpinFirst, 0, 1);
        LabelSecond = new QLabel(QStringLiteral("Offset"), ContrastOptions);
        c->addWidget(LabelSecond, 1, 0);
        SpinSecond = batchFormSpin(ContrastOptions, -255, 255, 1, 0);
        c->addWidget(SpinSecond, 1, 1);
        LabelGamma = new QLabel(QStringLiteral("Gamma"), ContrastOptions);
        c->addWidget(LabelGamma, 2, 0);
        SpinGamma = new TDecimalSpinBox(ContrastOptions);
        // Three decimals: with two the lower limit 0.001 would show and read as a gamma of 0.
        SpinGamma->setDecimals(3);
        SpinGamma->setRange(0.001, 10);
        SpinGamma->setSingleStep(0.02);
        SpinGamma->setValue(1.0);
        c->addWidget(SpinGamma, 2, 1);
        layout->addStretch();

        // Only functions 0 and 1 refill the method combo. Light fall-off keeps its items and text,
        // which BatchStepFromPage then uses as the step's detail.
        connect(ComboBox14, &QComboBox::activated, this, [this](int function) {
            if (function == 0) {
                batchFormFill(ComboBox15, LookupMethodNames);
                ComboBox15->setCurrentIndex(0);
                FilterOptions->hide();
                ContrastOptions->show();
            } else if (function == 1) {
                batchFormFill(ComboBox15, FilterMethodNames);
                ComboBox15->setCurrentIndex(0);
                FilterOptions->show();
                ContrastOptions->hide();
            }
            updateLookupOptionControls();
            updateEffectLabel();
        });
        // This also fires while a refill changes the index, so the spins and the effect label
        // follow every new list.
        connect(ComboBox15, &QComboBox::currentIndexChanged, this, [this] {
            updateLookupOptionControls();
            updateEffectLabel();
        });
        connect(TrackBar6, &QSlider::valueChanged, this, [this] { updateEffectLabel(); });
    }

    // Image measurement.
    w = page(BatchPageImageMeasurement, layout);
    {
        auto* box = methodBox(w, layout, BatchPageImageMeasurement, QStringLiteral("Method"));
        auto* g = batchFormGrid(box);
        ComboBox2 = new QComboBox(box);
        batchFormFill(ComboBox2, PointOperatorNames);
        g->addWidget(ComboBox2, 0, 0, 1, 2);
        auto* options = new QGroupBox(QStringLiteral("Options"), w);
        layout->addWidget(options);
        auto* o = batchFormGrid(options);
        o->addWidget(new QLabel(QStringLiteral("Save"), options), 0, 0);
        ComboBox13 = new QComboBox(options);
        batchFormFill(ComboBox13, BatchStoringNames);
        o->addWidget(ComboBox13, 0, 1, 1, 2);
        o->addWidget(new QLabel(QStringLiteral("Reference"), options), 1, 0);
        ComboReference = new QComboBox(options);
        batchFormFill(ComboReference, BatchReferenceNames);
        o->addWidget(ComboReference, 1, 1, 1, 2);
        o->addWidget(new QLabel(QStringLiteral("Code"), options), 2, 0);
        // The code of newly measured points and the reference code, side by side on one row.
        SpinNewCode = batchFormSpin(options, -1000000, 1000000, 1, 0);
        SpinReferenceCode = batchFormSpin(options, -1000000, 1000000, 1, 0);
        o->addWidget(SpinNewCode, 2, 1);
        o->addWidget(SpinReferenceCode, 2, 2);
        MeasureParameters = new QGroupBox(QStringLiteral("Parameters"), w);
        layout->addWidget(MeasureParameters);
        auto* p = batchFormGrid(MeasureParameters);
        p->addWidget(new QLabel(QStringLiteral("Window size"), MeasureParameters), 0, 0);
        SpinWindowSize = batchFormSpin(MeasureParameters, 0, 10000, 1, 0);
        p->addWidget(SpinWindowSize, 0, 1);
        p->addWidget(new QLabel(QStringLiteral("Color"), MeasureParameters), 1, 0);
        ComboColor = new QComboBox(MeasureParameters);
        ComboColor->addItems({QStringLiteral("hell"), QStringLiteral("dunkel"), QStringLiteral("rot"),
                              QStringLiteral("grün"), QStringLiteral("blau"), QStringLiteral("egal")});
        p->addWidget(ComboColor, 1, 1);
        p->addWidget(new QLabel(QStringLiteral("Threshold"), MeasureParameters), 2, 0);
        SpinMeasureThreshold = batchFormSpin(MeasureParameters, -1, 255, 1, 0);
        p->addWidget(SpinMeasureThreshold, 2, 1);
        // They only show the measuring settings.
        for (QWidget* shown : std::initializer_list<QWidget*>{SpinWindowSize, ComboColor, SpinMeasureThreshold})
            shown->setEnabled(false);
        layout->addStretch();
        connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { updateMeasureParameters(); });
        // Connected to activated, so only a user's choice opens the file dialog. Setting the index
        // from a step in ShowPageValues does not.
        connect(ComboBox13, &QComboBox::activated, this, [this](int index) { storingChosen(index); });
    }

    // Orientation.
    w = page(BatchPageOrientation, layout);
    {
        auto* box = methodBox(w, layout, BatchPageOrientation, QStringLiteral("Method"));
        auto* g = batchFormGrid(box);
        OrientMethod = new QComboBox(box);
        batchFormFill(OrientMethod, OrientationMethodNames);
        g->addWidget(OrientMethod, 0, 0, 1, 2);
        auto* options = new QGroupBox(QStringLiteral("Options"), w);
        layout->addWidget(options);
        auto* o = batchFormGrid(options);
        o->addWidget(new QLabel(QStringLiteral("Control points"), options), 0, 0);
        ControlObject = new QComboBox(options);
        o->addWidget(ControlObject, 0, 1);
        o->addWidget(new QLabel(QStringLiteral("Initial values"), options), 1, 0);
        InitialValues = new QComboBox(options);
        batchFormFill(InitialValues, BatchApproximationNames);
        o->addWidget(InitialValues, 1, 1);
        o->addWidget(new QLabel(QStringLiteral("Calibration"), options), 2, 0);
        Calibration = new QComboBox(options);
        batchFormFill(Calibration, BatchCalibrationNames);
        o->addWidget(Calibration, 2, 1);
        layout->addStretch();
    }

    // 3D coordinates.
    w = page(BatchPage3DCoordinates, layout);
    {
        auto* box = methodBox(w, layout, BatchPage3DCoordinates, QStringLiteral("Method"));
        auto* g = batchFormGrid(box);
        Method3D = new QComboBox(box);
        batchFormFill(Method3D, ObjectMeasureModeNames);
        g->addWidget(Method3D, 0, 0, 1, 2);
        auto* options = new QGroupBox(QStringLiteral("Options"), w);
        layout->addWidget(options);
        auto* o = batchFormGrid(options);
        o->addWidget(new QLabel(QStringLiteral("Target object"), options), 0, 0);
        TargetObject = new QComboBox(options);
        MakeEditableCombo(TargetObject);
        o->addWidget(TargetObject, 0, 1);
        SpeedButton6 = new QPushButton(QStringLiteral("New"), options);
        SpeedButton6->setToolTip(QStringLiteral("Create the object"));
        o->addWidget(SpeedButton6, 0, 2);
        o->addWidget(new QLabel(QStringLiteral("Point cloud/DTM"), options), 1, 0);
        SurfaceObject = new QComboBox(options);
        SurfaceObject->setEnabled(false);  // no 3D method of the batch uses a surface
        o->addWidget(SurfaceObject, 1, 1);
        layout->addStretch();
        connect(SpeedButton6, &QPushButton::clicked, this, [this] { NewTargetObject(); });
    }

    // Rectification.
    w = page(BatchPageRectification, layout);
    {
        auto* box = methodBox(w, layout, BatchPageRectification, QStringLiteral("Method"));
        auto* g = batchFormGrid(box);
        ComboBox17 = new QComboBox(box);
        batchFormFill(ComboBox17, Trans2DTypeNames);
        g->addWidget(ComboBox17, 0, 0, 1, 2);
        CheckAllImages = new QCheckBox(QStringLiteral("All images"), box);
        g->addWidget(CheckAllImages, 1, 0);
        CheckBox2 = new QCheckBox(QStringLiteral("Manually"), box);
        g->addWidget(CheckBox2, 1, 1);
        auto* parameters = new QGroupBox(QStringLiteral("Parameters"), w);
        layout->addWidget(parameters);
        // The parameters box is watched as well, so it can start a drag like the method boxes.
        parameters->installEventFilter(this);
        parametersBox_ = parameters;
        auto* p = new QVBoxLayout(parameters);
        Grid = new QTableWidget(0, 2, parameters);
        Grid->setHorizontalHeaderLabels({QStringLiteral("Par."), QStringLiteral("Coefficient")});
        Grid->verticalHeader()->hide();
        Grid->setColumnWidth(0, 32);
        Grid->horizontalHeader()->setStretchLastSection(true);
        // The grid stays read-only until "Manually" is checked.
        Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        p->addWidget(Grid);
        auto* dimensions = new QGroupBox(QStringLiteral("Dimensions"), w);
        layout->addWidget(dimensions);
        auto* d = batchFormGrid(dimensions);
        // The order matches AreaEdits as readBatchArea reads them: X min, X max, Y min, Y max,
        // pixel size.
        const char* const labels[5] = {"X Min", "X Max", "Y Min", "Y Max", "dX"};
        const char* const defaults[5] = {"0", "1000", "0", "1000", "10"};
        for (int i = 0; i < 5; ++i) {
            d->addWidget(new QLabel(QString::fromLatin1(labels[i]), dimensions), i, 0);
            AreaEdits[size_t(i)] = new QLineEdit(QString::fromLatin1(defaults[i]), dimensions);
            d->addWidget(AreaEdits[size_t(i)], i, 1);
            // textEdited fires only when the user types, so showBatchArea filling the edits does
            // not trigger it. That call updates the size label itself.
            connect(AreaEdits[size_t(i)], &QLineEdit::textEdited, this, [this] { showAreaSize(); });
        }
        SizeLabel = new QLabel(QStringLiteral("0 x 0 px"), dimensions);
        d->addWidget(SizeLabel, 5, 1);
        // A new plane function lays out the grid again from the first selected image's
        // orientation. With no image selected, the old rows stay.
        connect(ComboBox17, &QComboBox::activated, this, [this] {
            const std::vector<int> images = SelectedImageNumbers();
            if (!images.empty())
                if (const TImageRecord* image = GetImageRecord(ProjectImages, images.front()))
                    showPlaneCoefficients(image->Orientation);
        });
        connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
            Grid->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
        });
    }
    // Starts in contrast mode to match function row 0.
    ContrastOptions->show();
    FilterOptions->hide();
    updateLookupOptionControls();
    updateEffectLabel();
}

// ---- Showing -------------------------------------------------------------------------------------

void TBatchProcessForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimized dialog keeps everything as it was.
    if (IsMinimizeOrRestore(event))
        return;
    // The method combos are seeded from the settings and clamped to their last row. The plane
    // method is capped at 4.
    Method3D->setCurrentIndex(std::min<int>(FunctionSettings.ObjectMeasureMode, Method3D->count() - 1));
    ComboBox17->setCurrentIndex(std::min<int>(FunctionSettings.RectificationOptions.PlaneRectMethod, 4));
    ComboBox2->setCurrentIndex(std::min<int>(AlgorithmSettings.Algorithm, ComboBox2->count() - 1));
    // The image list is rebuilt on each show with every image selected. Each item stores its image
    // number.
    ListBox1->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        auto* item = new QListWidgetItem(QString::number(image->ImageNumber), ListBox1);
        item->setData(Qt::UserRole, image->ImageNumber);
    }
    ListBox1->selectAll();
    RefreshBatchPages(-1);
    // The report follows the project folder; batch marks live only for one run (headless).
    reportFile_ = BatchReportFileName();
    ErrorLabel->clear();
    updateLookupOptionControls();
    PageControl1->setCurrentIndex(0);
}

void TBatchProcessForm::fillObjectCombo(QComboBox* combo) const
{
    // Only an editable combo keeps typed text. It is put back when CurrentObject is not among the
    // new rows, so a name typed for a new target object survives the refill.
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    AddProjectObjectRows(combo);
    const int current = RowOfObject(combo, CurrentObject);
    combo->setCurrentIndex(current);
    if (current < 0 && combo->isEditable())
        combo->setEditText(typed);
}

void TBatchProcessForm::RefreshBatchPages(int part)
{
    // part: -1 refreshes every page, 0..5 refreshes that page only, and -2 (used after selection
    // changes) refreshes none. The button states below are updated in every case.
    if (part == -1 || part == 0)
        fillObjectCombo(CoordObject);
    if (part == -1 || part == 3)
        fillObjectCombo(ControlObject);
    if (part == -1 || part == 4)
        fillObjectCombo(TargetObject);
    if (part == -1 || part == 1)
        SpinFilterSize->setValue(std::clamp(AlgorithmSettings.FilterSize, 1, 35));
    if (part == -1 || part == 2)
        updateMeasureParameters();
    if (part == -1 || part == 5) {
        const std::vector<int> images = SelectedImageNumbers();
        if (!images.empty())
            if (const TImageRecord* image = GetImageRecord(ProjectImages, images.front()))
                showPlaneCoefficients(image->Orientation);
        showBatchArea(batchArea_);
    }
    const bool anyStep = !ListBox2->selectedItems().isEmpty();
    // Test, Remove, Up and Down need at least one selected step and no run in progress.
    for (QPushButton* b : {BitBtn8, BitBtn7, SpeedButton1, SpeedButton2})
        b->setEnabled(anyStep && !running_);
    // Start needs an open project.
    BitBtn1->setEnabled(CurrentProject != nullptr && !running_);
}

void TBatchProcessForm::updateLookupOptionControls()
{
    // Only contrast steps use the spins: shown under "Filter" or "Light fall-off" they changed nothing.
    const bool contrast = ComboBox14->currentIndex() == 0;
    // A method of -1 gives the setup with every spin hidden.
    const TBatchSpinSetup setup = BatchLookupSpinSetup(contrast ? ComboBox15->currentIndex() : -1);
    LabelFirst->setText(setup.FirstLabel);
    LabelFirst->setVisible(!setup.FirstLabel.isEmpty());
    SpinFirst->setVisible(!setup.FirstLabel.isEmpty());
    // setRange also clamps the spin's current value into the new range.
    SpinFirst->setRange(setup.FirstMin, setup.FirstMax);
    LabelSecond->setText(setup.SecondLabel);
    LabelSecond->setVisible(!setup.SecondLabel.isEmpty());
    SpinSecond->setVisible(!setup.SecondLabel.isEmpty());
    SpinSecond->setRange(setup.SecondMin, setup.SecondMax);
    LabelGamma->setVisible(setup.Gamma);
    SpinGamma->setVisible(setup.Gamma);
}

void TBatchProcessForm::updateEffectLabel()
{
    // Only filter methods have their own effect names. Any other function passes -1 and gets the
    // strength words.
    const int method = ComboBox14->currentIndex() == 1 ? ComboBox15->currentIndex() : -1;
    EffectLabel->setText(BatchEffectText(method, TrackBar6->value()));
}

void TBatchProcessForm::updateMeasureParameters()
{
    const int method = ComboBox2->currentIndex();
    // The parameter group only shows settings, and only for methods 2 and 3. Method 3 shows
    // Ell_WindowSize; every other method shows CoG_WindowSize.
    MeasureParameters->setVisible(method == 2 || method == 3);
    SpinWindowSize->setValue(method == 3 ? AlgorithmSettings.Ell_WindowSize : AlgorithmSettings.CoG_WindowSize);
    ComboColor->setCurrentIndex(std::min<int>(AlgorithmSettings.PatternType, 5));
    SpinMeasureThreshold->setValue(std::clamp(AlgorithmSettings.PointThreshold, -1, 255));
}

void TBatchProcessForm::storingChosen(int index)
{
    // Append and Overwrite drop any chosen file. Cancelling the dialog keeps the previous file
    // while the combo stays on "File".
    if (index != 2) {
        outputFile_.clear();
        return;
    }
    // Mends a file replaced unasked: the overwrite question is about the name written, not the one typed.
    TSaveFileDialog dialog(this, QStringLiteral("Save"),
                           {{QStringLiteral("pho"), true}, {QStringLiteral("phc"), true}, {QStringLiteral("txt")}});
    dialog.setNameFilters({QStringLiteral("Image coordinates (*.pho)"), QStringLiteral("AICON (*.phc)"),
                           QStringLiteral("Individual format (*.*)")});
    if (CurrentProject)
        dialog.setDirectory(CurrentProject->Directory);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().first();
    // The filter index is 1-based. A filter that is not found gives 0, which forces no extension
    // and keeps the export layout from the settings.
    const int filter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    QString file = chosen;
    int layout = LayoutSettings.ExportOptions.FormatsImage;
    // .pho files use layout 9 (also the page values' default) and .phc files layout 8. "Individual
    // format" keeps the layout from the settings and adds .txt only when the name has no
    // extension.
    if (filter == 1) {
        ForceExtension(chosen, QStringLiteral(".pho"), true, file);
        layout = 9;
    } else if (filter == 2) {
        ForceExtension(chosen, QStringLiteral(".phc"), true, file);
        layout = 8;
    } else if (filter == 3 && QFileInfo(chosen).suffix().isEmpty()) {
        ForceExtension(chosen, QStringLiteral(".txt"), false, file);
    }
    outputFile_ = file;
    exportLayout_ = layout;
}

// ---- Rectification page --------------------------------------------------------------------------

void TBatchProcessForm::showPlaneCoefficients(const ImageParameterSet& set)
{
    const std::vector<TBatchCoefficientRow> rows =
        BatchCoefficientRows(set, ComboBox17->currentIndex(), FunctionSettings.PolynomialOrder);
    Grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        Grid->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].Name));
        // The name column is only enabled, so it can be neither selected nor edited.
        Grid->item(r, 0)->setFlags(Qt::ItemIsEnabled);
        Grid->setItem(r, 1, new QTableWidgetItem(BatchCoefficientText(rows[size_t(r)].Value)));
    }
}

bool TBatchProcessForm::readPlaneCoefficients(ImageParameterSet& set) const
{
    QStringList texts;
    for (int r = 0; r < Grid->rowCount(); ++r)
        texts << (Grid->item(r, 1) ? Grid->item(r, 1)->text() : QString());
    return ReadBatchCoefficients(texts, ComboBox17->currentIndex(), FunctionSettings.PolynomialOrder, set);
}

void TBatchProcessForm::showBatchArea(const TRectificationArea& shown)
{
    // An area that is not valid is replaced by the layout's area before it is shown.
    const TRectificationArea area = shown.Valid() ? shown : LayoutRectificationArea();
    const int unit = LayoutSettings.MetricUnitsObject;
    const double values[5] = {area.MinU, area.MaxU, area.MinV, area.MaxV, area.ResU};
    // Limits passed along with each value. X max and Y max are not below their minimum, and the
    // pixel size lies between 1e-30 and a tenth of the X extent; for example, X 0..1000 allows at
    // most 100.
    const double mins[5] = {0, area.MinU, 0, area.MinV, 1e-30};
    const double maxs[5] = {0, 1e30, 0, 1e30, (area.MaxU - area.MinU) / 10};
    for (int i = 0; i < 5; ++i)
        ShowValueInEdit(AreaEdits[size_t(i)], values[i], mins[i], maxs[i], LengthFamily, unit, 0, 4, false);
    showAreaSize();
}

bool TBatchProcessForm::readBatchArea(TRectificationArea& area) const
{
    const int unit = LayoutSettings.MetricUnitsObject;
    double v[5] = {};
    // Reading stops at the first edit that fails. Each maximum is bounded below by the minimum
    // just read, and the pixel size must lie between 1e-10 and the X extent. The plane height
    // comes from the given area.
    if (!ReadLengthFromEdit(AreaEdits[0], v[0], unit, 0, 0) || !ReadLengthFromEdit(AreaEdits[1], v[1], unit, v[0], 1e30)
        || !ReadLengthFromEdit(AreaEdits[2], v[2], unit, 0, 0) || !ReadLengthFromEdit(AreaEdits[3], v[3], unit, v[2], 1e30)
        || !ReadLengthFromEdit(AreaEdits[4], v[4], unit, 1e-10, v[1] - v[0]))
        return false;
    return BatchAreaFromValues(v[0], v[1], v[2], v[3], v[4], area.PlaneHeight, area);
}

void TBatchProcessForm::showAreaSize()
{
    // Reads into a copy, so typing never changes batchArea_. Only CheckStepPreconditions commits
    // an area.
    TRectificationArea scratch = batchArea_;
    const bool valid = readBatchArea(scratch);
    SizeLabel->setText(BatchAreaSizeText(scratch, valid));
}

// ---- Pages and steps -----------------------------------------------------------------------------

TBatchPageValues TBatchProcessForm::PageValues() const
{
    TBatchPageValues v;
    // Every page is read, whichever page is current. std::max(0, …) turns a combo with no row (-1)
    // into row 0.
    v.Page = PageControl1->currentIndex();
    v.CoordMethod = std::max(0, CoordMethod->currentIndex());
    v.CoordObject = CoordObject->currentText();
    v.CoordBody = ObjectOfShownRow(CoordObject);
    v.Function = std::max(0, ComboBox14->currentIndex());
    v.ProcessMethod = std::max(0, ComboBox15->currentIndex());
    v.ProcessMethodText = ComboBox15->currentText();
    v.Replace = CheckReplace->isChecked();
    v.Effect = TrackBar6->value();
    v.FilterSize = SpinFilterSize->value();
    v.Threshold = SpinThreshold->value();
    v.Noise = SpinNoise->value();
    v.FirstSpin = SpinFirst->value();
    v.SecondSpin = SpinSecond->value();
    v.Gamma = SpinGamma->value();
    v.MeasureMethod = std::max(0, ComboBox2->currentIndex());
    // Taken from CurrentObject, not from a combo on the measurement page.
    v.MeasureObject = CurrentObject ? CurrentObject->Body : QString();
    v.Storing = std::max(0, ComboBox13->currentIndex());
    v.Reference = std::max(0, ComboReference->currentIndex());
    v.NewCode = SpinNewCode->value();
    v.ReferenceCode = SpinReferenceCode->value();
    v.OutputFile = outputFile_;
    v.ExportLayout = exportLayout_;
    v.OrientMethod = std::max(0, OrientMethod->currentIndex());
    v.ControlObject = ControlObject->currentText();
    v.ControlBody = ObjectOfShownRow(ControlObject);
    v.InitialValues = std::max(0, InitialValues->currentIndex());
    v.Calibration = std::max(0, Calibration->currentIndex());
    v.Method3D = std::max(0, Method3D->currentIndex());
    v.TargetObject = TargetObject->currentText().trimmed();
    v.TargetBody = ObjectOfShownRow(TargetObject);
    v.SurfaceObject = SurfaceObject->currentText();
    v.PlaneFunction = std::max(0, ComboBox17->currentIndex());
    v.AllImages = CheckAllImages->isChecked();
    const std::vector<int> images = SelectedImageNumbers();
    // The coefficients start from the first selected image's orientation, and the grid overwrites
    // the rows that parse. The return values are not checked here; CheckStepPreconditions rejects
    // a grid or area that does not read.
    if (!images.empty())
        if (const TImageRecord* image = GetImageRecord(ProjectImages, images.front()))
            v.Coefficients = image->Orientation;
    readPlaneCoefficients(v.Coefficients);
    v.Area = batchArea_;
    readBatchArea(v.Area);
    return v;
}

void TBatchProcessForm::ShowPageValues(const TBatchPageValues& v)
{
    // Prefers the row holding that exact object and falls back to the first row with the name. An
    // editable combo shows the name typed when neither is found.
    const auto choose = [](QComboBox* combo, const QString& name, const TBodyRecord* body = nullptr) {
        const int row = RowOfObject(combo, body);
        combo->setCurrentIndex(row >= 0 ? row : combo->findText(name));
        if (combo->isEditable() && combo->currentIndex() < 0)
            combo->setEditText(name);
    };
    PageControl1->setCurrentIndex(v.Page);
    CoordMethod->setCurrentIndex(v.CoordMethod);
    choose(CoordObject, v.CoordObject, v.CoordBody);
    ComboBox14->setCurrentIndex(v.Function);
    // The method list is refilled before its index is set. For light fall-off, the items the combo
    // already holds stay.
    if (v.Function == 0)
        batchFormFill(ComboBox15, LookupMethodNames);
    else if (v.Function == 1)
        batchFormFill(ComboBox15, FilterMethodNames);
    FilterOptions->setVisible(v.Function == 1);
    ContrastOptions->setVisible(v.Function == 0);
    // The method is set before updateLookupOptionControls. The spin ranges then belong to the
    // step's method before the spin values below are set, which would otherwise be clamped to the
    // previous method's ranges.
    ComboBox15->setCurrentIndex(v.ProcessMethod);
    updateLookupOptionControls();
    CheckReplace->setChecked(v.Replace);
    TrackBar6->setValue(v.Effect);
    SpinFilterSize->setValue(v.FilterSize);
    SpinThreshold->setValue(v.Threshold);
    SpinNoise->setValue(v.Noise);
    SpinFirst->setValue(v.FirstSpin);
    SpinSecond->setValue(v.SecondSpin);
    SpinGamma->setValue(v.Gamma);
    updateEffectLabel();
    // Setting the index fires currentIndexChanged, which runs updateMeasureParameters for the new
    // method.
    ComboBox2->setCurrentIndex(v.MeasureMethod);
    ComboBox13->setCurrentIndex(v.Storing);
    ComboReference->setCurrentIndex(v.Reference);
    SpinNewCode->setValue(v.NewCode);
    SpinReferenceCode->setValue(v.ReferenceCode);
    // The step's own file comes back too: Replace would give a "File" step another step's file or none.
    outputFile_ = v.OutputFile;
    exportLayout_ = v.ExportLayout;
    OrientMethod->setCurrentIndex(v.OrientMethod);
    choose(ControlObject, v.ControlObject, v.ControlBody);
    InitialValues->setCurrentIndex(v.InitialValues);
    Calibration->setCurrentIndex(v.Calibration);
    Method3D->setCurrentIndex(v.Method3D);
    choose(TargetObject, v.TargetObject, v.TargetBody);
    SurfaceObject->setCurrentIndex(SurfaceObject->findText(v.SurfaceObject));
    ComboBox17->setCurrentIndex(v.PlaneFunction);
    CheckAllImages->setChecked(v.AllImages);
    // The grid and the area are redrawn only for rectification values. The area is redrawn only
    // when it is valid.
    if (v.Page == BatchPageRectification) {
        showPlaneCoefficients(v.Coefficients);
        if (v.Area.Valid())
            showBatchArea(v.Area);
    }
}

bool TBatchProcessForm::CheckStepPreconditions(int page)
{
    // Besides checking, this writes state. For pages 0, 3 and 4 with enough images it sets the
    // method setting and CurrentObject. For a rectification page that passes, it sets the plane
    // method and commits batchArea_.
    const int selected = static_cast<int>(SelectedImageNumbers().size());
    bool objectChosen = true;
    if (page == BatchPageImageCoordinates || page == BatchPageOrientation || page == BatchPage3DCoordinates) {
        QComboBox* combo = page == BatchPageImageCoordinates ? CoordObject
                           : page == BatchPageOrientation    ? ControlObject
                                                             : TargetObject;
        // The chosen row's own object: by its name the first of two objects of one name was taken.
        TBodyRecord* body = ObjectOfShownRow(combo);
        if (!body)
            body = batchFormBody(combo->currentText().trimmed());
        // Too few images stop the check before it writes any setting.
        if (selected >= (page == BatchPage3DCoordinates ? 2 : 1)) {
            if (page == BatchPageOrientation)
                FunctionSettings.ResectionMethod = static_cast<std::uint8_t>(std::max(0, OrientMethod->currentIndex()));
            if (page == BatchPage3DCoordinates)
                FunctionSettings.ObjectMeasureMode = static_cast<std::uint8_t>(std::max(0, Method3D->currentIndex()));
            // Set even when no object was found, so CurrentObject can become null here.
            CurrentObject = body;
        }
        objectChosen = body != nullptr;
    }
    QString message = BatchPageCheck(page, selected, objectChosen);
    if (message.isEmpty() && page == BatchPageRectification) {
        FunctionSettings.RectificationOptions.PlaneRectMethod =
            static_cast<std::uint8_t>(std::max(0, ComboBox17->currentIndex()));
        ImageParameterSet scratch;
        TRectificationArea area = batchArea_;
        // A grid or area that does not read is named, not left as "Not enough images selected".
        if (!readPlaneCoefficients(scratch))
            message = QStringLiteral("Invalid coefficients");
        else if (!readBatchArea(area))
            message = QStringLiteral("Invalid input");
        else
            batchArea_ = area;
    }
    ErrorLabel->setText(message);
    return message.isEmpty();
}

std::vector<int> TBatchProcessForm::SelectedImageNumbers() const
{
    std::vector<int> numbers;
    // Numbers come in list order, taken from each item's data.
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            numbers.push_back(ListBox1->item(i)->data(Qt::UserRole).toInt());
    return numbers;
}

void TBatchProcessForm::SelectStepImages(const std::vector<int>& numbers)
{
    ListBox1->clearSelection();
    for (int i = 0; i < ListBox1->count(); ++i) {
        QListWidgetItem* item = ListBox1->item(i);
        // Numbers that are no longer in the list are skipped.
        if (std::find(numbers.begin(), numbers.end(), item->data(Qt::UserRole).toInt()) != numbers.end())
            item->setSelected(true);
    }
}

void TBatchProcessForm::addStepItem(int at, const TBatchStepItem& step)
{
    ListBox2->insertItem(at, new QListWidgetItem(BatchStepCaption(step)));
}

void TBatchProcessForm::BuildBatchStep(bool replace, int index)
{
    ErrorLabel->clear();
    const int page = PageControl1->currentIndex();
    if (!CheckStepPreconditions(page))
        return;
    // The area committed by the check replaces the one PageValues read, so the step gets exactly
    // the values that passed.
    TBatchPageValues values = PageValues();
    values.Page = page;
    values.Area = batchArea_;
    TBatchStep step = BatchStepFromPage(values, SelectedImageNumbers(), FunctionSettings.ResectionUnknowns);
    if (replace) {
        // With no valid row, the check above has still run and written its settings.
        if (index < 0 || index >= int(steps_.size()))
            return;
        steps_[size_t(index)].Step = std::move(step);
        // The caption is cleared before BatchStepCaption builds the row text from the replaced
        // step.
        steps_[size_t(index)].Caption.clear();
        QListWidgetItem* item = ListBox2->item(index);
        item->setText(BatchStepCaption(steps_[size_t(index)]));
        // The other steps keep their selection: only selected steps run.
        item->setSelected(true);
    } else {
        // New steps start selected (the second member is true). The row becomes current without
        // changing the selection of the others.
        steps_.push_back({std::move(step), true});
        addStepItem(ListBox2->count(), steps_.back());
        ListBox2->item(ListBox2->count() - 1)->setSelected(true);
        ListBox2->setCurrentRow(ListBox2->count() - 1, QItemSelectionModel::Current);
    }
    RefreshBatchPages(-2);
}

void TBatchProcessForm::ShowStepInPages()
{
    const int row = ListBox2->currentRow();
    if (row < 0 || row >= int(steps_.size()))
        return;
    // Starts from the current values, so the pages of other kinds keep what they show.
    TBatchPageValues values = PageValues();
    const TBatchStep& step = steps_[size_t(row)].Step;
    BatchPageFromStep(step, values);
    // The grid shown is laid out again for the step's plane function: read by another function's rows
    // it would give Replace other coefficients than it shows.
    const int page = PageControl1->currentIndex();
    ShowPageValues(values);
    // The user stays on the page they were looking at, not the step's page.
    PageControl1->setCurrentIndex(page);
    // The image list selects the step's images, so Add or Reassign takes them over.
    SelectStepImages(BatchFunctionOf(step).Images);
}

void TBatchProcessForm::RemoveSelectedSteps()
{
    // Goes back to front, so erasing a row does not shift the rows still to be visited, and steps_
    // stays in line with the list.
    for (int i = ListBox2->count() - 1; i >= 0; --i)
        if (ListBox2->item(i)->isSelected()) {
            delete ListBox2->takeItem(i);
            steps_.erase(steps_.begin() + i);
        }
    RefreshBatchPages(-2);
}

void TBatchProcessForm::ReassignImages()
{
    const std::vector<int> images = SelectedImageNumbers();
    // Every selected step gets the selected images. Assumes the list rows and steps_ line up.
    for (int i = 0; i < ListBox2->count(); ++i)
        if (ListBox2->item(i)->isSelected())
            BatchFunctionOf(steps_[size_t(i)].Step).Images = images;
}

void TBatchProcessForm::MoveSelectedSteps(int direction)
{
    const int current = ListBox2->currentRow();
    const int target = current + direction;
    // Needs a current row, and the target must stay inside the list.
    if (current < 0 || target < 0 || target > ListBox2->count() - 1)
        return;
    TBatchStepList moved;
    TBatchStepList kept;
    for (int i = 0; i < ListBox2->count(); ++i)
        (ListBox2->item(i)->isSelected() ? moved : kept).push_back(std::move(steps_[size_t(i)]));
    const int at = std::clamp(target, 0, int(kept.size()));
    kept.insert(kept.begin() + at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    steps_ = std::move(kept);
    // The list is rebuilt from steps_, and the moved block is selected again with its first row
    // current.
    ListBox2->clear();
    for (const TBatchStepItem& item : steps_)
        addStepItem(ListBox2->count(), item);
    for (int i = at; i < at + int(moved.size()); ++i)
        ListBox2->item(i)->setSelected(true);
    ListBox2->setCurrentRow(at, QItemSelectionModel::Current);
    RefreshBatchPages(-2);
}

void TBatchProcessForm::selectImages(int how)
{
    if (how < 0)
        return;
    // how: 0 selects all, 1 selects none, 2 toggles each row. A negative value does nothing.
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setSelected(how == 0 || (how == 2 && !ListBox1->item(i)->isSelected()));
}

void TBatchProcessForm::selectSteps(int how)
{
    if (how < 0)
        return;
    for (int i = 0; i < ListBox2->count(); ++i)
        ListBox2->item(i)->setSelected(how == 0 || (how == 2 && !ListBox2->item(i)->isSelected()));
    RefreshBatchPages(-2);
}

void TBatchProcessForm::syncStepSelection()
{
    // Copies each row's selection into its step's Selected flag. RunBatch calls this first, so a
    // run uses the selection as shown.
    for (int i = 0; i < ListBox2->count() && i < int(steps_.size()); ++i)
        steps_[size_t(i)].Selected = ListBox2->item(i)->isSelected();
}

void TBatchProcessForm::NewTargetObject()
{
    // An empty name or one that already has an object returns at once, without a refresh.
    const QString name = TargetObject->currentText().trimmed();
    if (name.isEmpty() || batchFormBody(name))
        return;
    if (TBodyRecord* body = ProjectObjects.NewBody(name)) {
        // The new object becomes CurrentObject, so refreshing page 4 selects its row.
        CurrentObject = body;
        if (CurrentProject)
            CurrentProject->Modified = true;
        host_.UpdateObjectTree();
    }
    RefreshBatchPages(4);
}

void TBatchProcessForm::OpenOptions()
{
    // The page index is clamped to 0..5 before it picks the options page. The pages are refreshed
    // only if the registered dialog exists.
    const int page = BatchOptionsTags[size_t(std::clamp(PageControl1->currentIndex(), 0, 5))];
    if (RunRegisteredDialog(host_, this, "TOptionsForm1", page) != NoRegisteredDialog)
        RefreshBatchPages(-1);
}

// ---- Running -------------------------------------------------------------------------------------

void TBatchProcessForm::setRunning(bool running)
{
    running_ = running;
    ButtonAbort->setEnabled(running);
    // Test, Remove, Up and Down are not in this list. RefreshBatchPages greys them through
    // running_.
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn4, BitBtn5, BitBtn6, ComboBox5, BitBtn2, BitBtn10,
                                                      PageControl1, ListBox1, ListBox2})
        w->setEnabled(!running);
    RefreshBatchPages(-2);
}

void TBatchProcessForm::showPreview(const TmcmImage* picture)
{
    Preview->clear();
    if (picture && !picture->Image().isNull())
        Preview->setPixmap(QPixmap::fromImage(picture->Image().scaled(Preview->size(), Qt::KeepAspectRatio)));
    Preview->update();
}

void TBatchProcessForm::RunBatch(bool test)
{
    if (running_)
        return;
    syncStepSelection();
    // abort_ is cleared for each run, so an abort during the previous run does not carry over.
    abort_ = false;
    setRunning(true);
    TBatchRunOptions options;
    options.Test = test;
    options.ReportLevel = std::max(0, ComboDetails->currentIndex());
    options.BatchArea = batchArea_;
    options.ReportFile = reportFile_;
    // index is a position in steps_. The status panel shows that step's name.
    options.StepStarting = [this](size_t index) {
        StatusPanel0->setText(BatchFunctionOf(steps_[index].Step).Name);
        StatusPanel0->repaint();
    };
    // The run stops on this dialog's own flag or on an abort from the host's progress bar.
    options.Aborted = [this] { return abort_ || host_.ProgressAborted(); };
    // processEvents lets Abort, Esc and the close button reach the dialog during a run, so they
    // can set abort_.
    options.Progress = [this](int percent) {
        host_.SetProgressPosition(percent);
        QApplication::processEvents();
    };
    // Answering Yes aborts the batch. No and Help do not.
    options.AskAbort = [](const QString& name, int status) {
        return ShowMessageBox(name + QStringLiteral("\rCalculation error ") + QString::number(status) +
                                  QStringLiteral("\rAbort batch processing?"),
                              MessageKind::Error, ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              status) == mrYes;
    };
    options.StepDone = [this](int status, const TmcmImage* preview) {
        StatusPanel1->setText(QStringLiteral("Calculation error ") + QString::number(status));
        if (preview)
            showPreview(preview);
    };
    host_.ShowProgressBar();
    TBatchRunResult result = ::RunBatch(steps_, options);
    host_.HideProgressBar();
    setRunning(false);

    Memo1->setPlainText(result.Report.join(QLatin1Char('\n')));
    ErrorLabel->setText(result.LastStatus != 0 ? QStringLiteral("Error=") + QString::number(result.LastStatus)
                                               : QString());
    StatusPanel1->setText(QStringLiteral("Calculation error ") + QString::number(result.LastStatus));
    // A run without a protocol file keeps the one from the previous run for the Result button.
    if (!result.ProtocolFile.isEmpty())
        protocolFile_ = result.ProtocolFile;
    if (result.Preview)
        showPreview(result.Preview.get());
    // Reports an error writing the report file after the run ends.
    if (result.ReportStatus != 0)
        ShowMessageBox(QStringLiteral("Error ") + QString::number(result.ReportStatus) +
                           QStringLiteral(" writing file ") + reportFile_,
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
    host_.RefreshViews();
}

void TBatchProcessForm::Start()
{
    if (!CurrentProject || running_)
        return;
    RunBatch(false);
    // The project is marked modified after every run, aborted or not.
    if (CurrentProject)
        CurrentProject->Modified = true;
    host_.UpdateProjectTree();
}

void TBatchProcessForm::saveLogFile()
{
    TSaveFileDialog dialog(this, QStringLiteral("Save"));
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(reportFile_);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    TTextFile out;
    // Writes the memo line by line. A failure when opening or committing is reported with its
    // status.
    int status = out.Open(dialog.selectedFiles().first(), tmRewrite);
    if (status == 0) {
        for (const QString& line : EditText(*Memo1).split(QLatin1Char('\n')))
            out.WriteLine(line);
        status = out.Commit();
    }
    if (status != 0)
        ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file"),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
}

// ---- Presets -------------------------------------------------------------------------------------

void TBatchProcessForm::loadPresetFile(const QString& file)
{
    // Steps past the old count are taken as the loaded ones; only they get list rows.
    const size_t before = steps_.size();
    int status = 0;
    bool capped = false;
    const QString name = LoadBatchPreset(file, SelectedImageNumbers(), steps_, status, &capped);
    // A file that does not read is said (one that went away loads nothing, unsaid).
    if (name.isEmpty() && status != 0 && QFileInfo::exists(file))
        ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file\r") + file,
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
    // The preset held more steps than kMaxPresetSteps, and only that many were taken.
    if (capped)
        ShowMessageBox(QStringLiteral("The preset holds more than ") + QString::number(kMaxPresetSteps) +
                           QStringLiteral(" steps; only the first ") + QString::number(kMaxPresetSteps) +
                           QStringLiteral(" were loaded (1004)"),
                       MessageKind::Warning, ButtonSet({MessageButton::OK}));
    for (size_t i = before; i < steps_.size(); ++i)
        addStepItem(ListBox2->count(), steps_[i]);
    // Each loaded row's selection follows the step's Selected flag.
    for (size_t i = before; i < steps_.size(); ++i)
        ListBox2->item(int(i))->setSelected(steps_[i].Selected);
    if (steps_.size() > before)
        host_.UpdateObjectTree();  // target objects the preset named may be new
    RefreshBatchPages(-1);
    // Only a preset with a name is remembered in the command combo.
    if (!name.isEmpty())
        presetSucceeded(name, file);
}

void TBatchProcessForm::presetSucceeded(const QString& name, const QString& file)
{
    // Names are compared from row 2 on. A name already listed keeps its first file, so
    // presetFiles_[i] stays paired with combo row i + 2.
    for (int i = 2; i < ComboBox5->count(); ++i)
        if (ComboBox5->itemText(i) == name)
            return;
    ComboBox5->addItem(name);
    presetFiles_ << file;
}

void TBatchProcessForm::PresetCommand(int index)
{
    const QString folder = CurrentProject ? CurrentProject->Directory : QString();
    if (index == 0) {
        QFileDialog dialog(this, QStringLiteral("Load preset"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QString::fromLatin1(kBatchPresetFilter));
        dialog.setDirectory(folder);
        if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            loadPresetFile(dialog.selectedFiles().first());
    } else if (index == 1) {
        QString entered;
        // Cancelling or entering only blanks writes nothing.
        if (AskSingleValue(QStringLiteral("Enter a preset name"), QStringLiteral("Name"), entered, 3) != mrOK)
            return;
        const QString name = entered.trimmed();
        if (name.isEmpty())
            return;
        TSaveFileDialog dialog(this, QStringLiteral("Save preset"));
        dialog.setNameFilter(QString::fromLatin1(kBatchPresetFilter));
        dialog.setDefaultSuffix(QStringLiteral("tvr"));
        dialog.setDirectory(folder);
        dialog.selectFile(name);
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        QString file = dialog.selectedFiles().first();
        // A name without an extension gets .tvr.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".tvr");
        // Status 0 means the file was written. A positive status is a write error, and any other
        // value means an empty step list.
        const int status = SaveBatchPreset(steps_, name, file);
        if (status == 0)
            presetSucceeded(name, file);
        else
            // A preset file that was not written would otherwise look saved.
            ShowMessageBox(status > 0 ? QStringLiteral("Error ") + QString::number(status) +
                                            QStringLiteral(" writing file\r") + file
                                      : QStringLiteral("The step list is empty: no preset was written."),
                           status > 0 ? MessageKind::Error : MessageKind::Information, ButtonSet({MessageButton::OK}));
    } else if (index >= 2 && index - 2 < presetFiles_.size()) {
        // A remembered file that no longer exists is skipped without a message.
        const QString file = presetFiles_[index - 2];
        if (QFileInfo::exists(file))
            loadPresetFile(file);
    }
}

// ---- Events --------------------------------------------------------------------------------------

bool TBatchProcessForm::eventFilter(QObject* watched, QEvent* event)
{
    // On the step list's viewport, drags carrying the page format are accepted, and a drop builds
    // a step from the current page like Add. Every other event goes on to the base class.
    if (ListBox2 && watched == ListBox2->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasFormat(QString::fromLatin1(kBatchDragFormat))) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasFormat(QString::fromLatin1(kBatchDragFormat))) {
                drop->acceptProposedAction();
                BuildBatchStep(false, -1);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    // The watched object is either a page's method box or the parameters box. While no run lasts,
    // a press remembers where it happened. Moving with the left button held past the start
    // distance then starts a copy drag, and exec blocks until the drop is done.
    const auto box = std::find(DragBoxes.begin(), DragBoxes.end(), watched);
    QGroupBox* dragged = box != DragBoxes.end() ? *box : watched == parametersBox_ ? parametersBox_ : nullptr;
    if (dragged && !running_) {
        if (event->type() == QEvent::MouseButtonPress) {
            dragStart_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            if ((move->buttons() & Qt::LeftButton)
                && (move->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
                auto* drag = new QDrag(dragged);
                auto* mime = new QMimeData;
                mime->setData(QString::fromLatin1(kBatchDragFormat),
                              QByteArray::number(PageControl1->currentIndex()));
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBatchProcessForm::reject()
{
    // Esc while running stops the run between images; the dialog stays.
    if (running_) {
        abort_ = true;
        return;
    }
    QDialog::reject();
}

void TBatchProcessForm::closeEvent(QCloseEvent* event)
{
    // Closing while a run lasts is refused. It only asks the run to stop.
    if (running_) {
        abort_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RegisterBatchProcessForm()
{
    // The registry creates a new dialog on the host each time the name is opened.
    RegisterDialog(QStringLiteral("TBatchProcessForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TBatchProcessForm(host, parent);
    });
}
