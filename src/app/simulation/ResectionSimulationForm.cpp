/*
 * Builds the resection simulation dialog and runs its Monte-Carlo calculation. The layout is built
 * top to bottom: image, reference object with a checkable point table and method; the object and
 * image noise groups plus the base's camera group; the run group; and the result grid. Each real
 * show syncs the image and object boxes with the current image and object, then refills the point
 * table and noise fields from FunctionSettings. Calculate writes the sigma edits back into
 * FunctionSettings and packs the checked point numbers and switches into a
 * TResectionSimulationInput. It runs RunResectionSimulation inside runLoop and shows the
 * statistics of the runs.
 */
#include "ResectionSimulationForm.h"
#include "FrameParts.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "Bodies.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Random.h"
#include "ResectionSimulation.h"
#include "Settings.h"
#include "SimulationLoopGuard.h"
#include "StringUnit.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

// Help topic, used both by connectButtons and by the error message box of a failed calculation.
const QString kResectSimHelp = QStringLiteral("Simulation_Rückwärtsschnitt");

// The reference object's points with a check each (initially: flag byte clear).
class resectSimPointModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Resets the model to the body's point list, which it points into but does not own. A null
    // body or a body without Points gives an empty table. Every reset replaces all checks with the
    // points' own PointOff state, so choosing another object drops the user's checks.
    void Fill(const TBodyRecord* body)
    {
        beginResetModel();
        points_ = body && body->Points ? &body->Points->Points : nullptr;
        checked_.clear();
        if (points_)
            for (const ObjectPointRecord& p : *points_)
                checked_.push_back(p.PointOff == 0);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: any valid parent has no children, and a missing list has no rows.
        return parent.isValid() || !points_ ? 0 : int(points_->size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The section check keeps header requests for other columns from indexing past the five
        // names.
        static const char* names[] = {"Pt.No.", "X", "Y", "Z", "Code"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return QString::fromLatin1(names[section]);
        // The first click on a column sorts it upwards.
        if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
            return int(Qt::AscendingOrder);
        // Other roles and the vertical header fall back to the default empty value.
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!points_ || !index.isValid())
            return {};
        // The row comes from an index of this model, so it lies within the point list filled last.
        const ObjectPointRecord& p = (*points_)[size_t(index.row())];
        // Only the number column carries the checkbox.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return checked_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        // Columns sort by their values, the coordinates as numbers.
        if (role == Qt::UserRole) {
            // The proxy sorts on this role. Coordinates therefore compare as doubles, not as
            // formatted text, where "10.000" would sort before "9.000".
            const double values[5] = {double(p.PointNumber), p.X, p.Y, p.Z, double(p.PointCode)};
            return values[index.column()];
        }
        // Other roles, such as alignment or font, get the default.
        if (role != Qt::DisplayRole)
            return {};
        // Units and decimals are read at each call, so a change of the layout settings shows at
        // the next repaint.
        const int unit = LayoutSettings.MetricUnitsObject, decimals = LayoutSettings.DecimalsObject;
        switch (index.column()) {
        case 0:
            // The point number and the code are returned as integers; only the coordinates go
            // through unit formatting.
            return p.PointNumber;
        case 1:
            return FormatValueUnit(p.X, LengthFamily, unit, 0, decimals, false);
        case 2:
            return FormatValueUnit(p.Y, LengthFamily, unit, 0, decimals, false);
        case 3:
            return FormatValueUnit(p.Z, LengthFamily, unit, 0, decimals, false);
        default:
            return p.PointCode;
        }
    }
    // Accepts only check changes in column 0; all other edits are refused, so the table stays
    // read-only apart from the checks.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0)
            return false;
        // The check is stored by source row. Since the view reaches it through the proxy, a check
        // follows its point when the table is re-sorted.
        checked_[size_t(index.row())] = value.toInt() == Qt::Checked;
        // Tells the view, through the proxy, to repaint that one checkbox.
        emit dataChanged(index, index, {role});
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Column 0 is the only user-checkable column.
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // Returns point numbers, not rows, in the source list's order, whatever the view's sorting.
    std::vector<int> Checked() const
    {
        std::vector<int> numbers;
        // The null test gives an empty result when no object is chosen.
        for (size_t i = 0; points_ && i < points_->size(); ++i)
            if (checked_[i])
                numbers.push_back((*points_)[i].PointNumber);
        return numbers;
    }
    // The row is a source row, not a row of the sorted view. Rows outside the list are ignored,
    // and setData emits the change signal as a click would.
    void SetChecked(int row, bool on)
    {
        if (row >= 0 && size_t(row) < checked_.size())
            setData(index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

private:
    // Non-owning pointer into the chosen body's point list; checked_ has the same length after
    // each Fill.
    const XYZcoordinates* points_ = nullptr;
    std::vector<bool> checked_;
};

}  // namespace

// The model is parented to the table, so it lives as long as the table; model_ keeps it as the
// base type and is cast back wherever it is used.
TSimuResectForm::TSimuResectForm(TMainServices* host, QWidget* parent) : TPoseSimulationForm(host, parent)
{
    setWindowTitle(QStringLiteral("Simulation resection"));
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* settingsGrid = new QGridLayout(settings);
    ImageBox = new QComboBox(settings);
    ObjectBox = new QComboBox(settings);
    settingsGrid->addWidget(new QLabel(QStringLiteral("Image"), settings), 0, 0);
    settingsGrid->addWidget(ImageBox, 0, 1);
    settingsGrid->addWidget(new QLabel(QStringLiteral("Reference object"), settings), 1, 0);
    settingsGrid->addWidget(ObjectBox, 1, 1);
    PointList = new QTableView(settings);
    auto* model = new resectSimPointModel(PointList);
    model_ = model;
    // Sorted by a clicked column; the checks stay with their points.
    auto* sorted = new QSortFilterProxyModel(PointList);
    sorted->setSourceModel(model);
    sorted->setSortRole(Qt::UserRole);
    PointList->setModel(sorted);
    // Index -1 means that no column is sorted at first, so rows start in the point list's order.
    PointList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    PointList->setSortingEnabled(true);
    PointList->verticalHeader()->hide();
    // Several points must be visible to check or uncheck them.
    PointList->setMinimumHeight(PointList->horizontalHeader()->sizeHint().height() +
                                4 * PointList->verticalHeader()->defaultSectionSize() +
                                PointList->horizontalScrollBar()->sizeHint().height() + 2 * PointList->frameWidth());
    settingsGrid->addWidget(PointList, 2, 0, 1, 2);
    ResectionButton = new QRadioButton(QStringLiteral("Resection"), settings);
    DltButton = new QRadioButton(QStringLiteral("DLT"), settings);
    // Resection is the default method; Calculate passes 1 for it and 0 for DLT.
    ResectionButton->setChecked(true);
    auto* methods = new QHBoxLayout;
    methods->addWidget(ResectionButton);
    methods->addWidget(DltButton);
    settingsGrid->addLayout(methods, 3, 0, 1, 2);
    layout->addWidget(settings);

    auto* simulation = new QGroupBox(QStringLiteral("Simulation"), this);
    auto* simulationLayout = new QHBoxLayout(simulation);
    auto* objectGroup = new QGroupBox(QStringLiteral("Reference object"), simulation);
    auto* objectGrid = new QGridLayout(objectGroup);
    ObjectNoiseBox = new QCheckBox(QStringLiteral("Object accuracy"), objectGroup);
    objectGrid->addWidget(ObjectNoiseBox, 0, 0, 1, 2);
    const char* objectNames[] = {"sX", "sY", "sZ"};
    for (int i = 0; i < 3; ++i) {
        ObjectSigmaEdits[size_t(i)] = new QLineEdit(objectGroup);
        objectGrid->addWidget(new QLabel(QLatin1String(objectNames[i]), objectGroup), i + 1, 0);
        objectGrid->addWidget(ObjectSigmaEdits[size_t(i)], i + 1, 1);
    }
    simulationLayout->addWidget(objectGroup);
    auto* imageGroup = new QGroupBox(QStringLiteral("Image coordinates"), simulation);
    auto* imageGrid = new QGridLayout(imageGroup);
    ImageNoiseBox = new QCheckBox(QStringLiteral("Image accuracy"), imageGroup);
    imageGrid->addWidget(ImageNoiseBox, 0, 0, 1, 2);
    const char* imageNames[] = {"sx'", "sy'"};
    for (int i = 0; i < 2; ++i) {
        ImageSigmaEdits[size_t(i)] = new QLineEdit(imageGroup);
        imageGrid->addWidget(new QLabel(QLatin1String(imageNames[i]), imageGroup), i + 1, 0);
        imageGrid->addWidget(ImageSigmaEdits[size_t(i)], i + 1, 1);
    }
    CreateBox = new QCheckBox(QStringLiteral("Create"), imageGroup);
    // Image points are created by default; the state goes to input.CreateImagePoints.
    CreateBox->setChecked(true);
    imageGrid->addWidget(CreateBox, 3, 0, 1, 2);
    simulationLayout->addWidget(imageGroup);
    // Appends the shared camera group as the third box of the simulation row.
    addCameraGroup(simulation, simulationLayout);
    layout->addWidget(simulation);

    // The proposed log name, which mayWriteLog treats specially.
    layout->addWidget(makeRunGroup(QStringLiteral("simuresect.txt")));

    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    QGridLayout* resultGrid = makePoseResultGrid(result);
    MeanValuesButton = new QRadioButton(QStringLiteral("Mean values"), result);
    NominalButton = new QRadioButton(QStringLiteral("Nominal - Measured"), result);
    // Nominal - Measured is the default; only MeanValuesButton's state goes to the statistics.
    NominalButton->setChecked(true);
    // Row 4 lies below the captions and the mean, sigma and span rows that makePoseResultGrid
    // fills.
    resultGrid->addWidget(MeanValuesButton, 4, 1, 1, 2);
    resultGrid->addWidget(NominalButton, 4, 3, 1, 2);
    layout->addWidget(result);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddCloseHelpButtons(this, buttons, CloseButton, HelpButton);
    layout->addLayout(buttons);
    // Compacting runs after every row exists, so it reaches all of them.
    compactRows();

    fillImageBox();
    // Items follow ProjectObjects' order, so reference() can use the box index as the object
    // index.
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ObjectBox->addItem(ProjectObjects.Key(i));

    // Any change of object refills the table and resets its checks.
    connect(ObjectBox, &QComboBox::currentIndexChanged, this, [this](int) { ShowReferencePoints(); });
    // Each noise switch writes straight into FunctionSettings, so the choice persists beyond this
    // dialog.
    connect(ObjectNoiseBox, &QCheckBox::toggled, this, [](bool on) { FunctionSettings.UseObjectNoise = on; });
    connect(ImageNoiseBox, &QCheckBox::toggled, this, [](bool on) { FunctionSettings.UseImageNoise = on; });
    connect(InteriorNoiseBox, &QCheckBox::toggled, this, [](bool on) { FunctionSettings.UseInteriorNoise = on; });
    // Options page 19. After Accept the sigmas and switches may have changed, so they are shown
    // again.
    connect(OptionsButton, &QPushButton::clicked, this, [this] {
        if (runHostDialog("TOptionsForm1", 19) == QDialog::Accepted)
            ShowReferencePoints();
    });
    connectButtons(kResectSimHelp, [this] { RechnenButtonClick(); });
}

TSimuResectForm::~TSimuResectForm() = default;

void TSimuResectForm::showEvent(QShowEvent* event)
{
    // A minimize or restore keeps the user's choices and checks; only a real show refreshes them.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    showCurrentImage();
    {
        // Blocked so that setting the index does not refill the table before ShowReferencePoints
        // does so once below. Without a current object the index is -1 and the table is empty.
        const QSignalBlocker block(ObjectBox);
        ObjectBox->setCurrentIndex(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1);
    }
    ShowReferencePoints();
    QDialog::showEvent(event);
}

TBodyRecord* TSimuResectForm::reference() const
{
    // No selection (-1) or a stale index gives no reference object.
    const int index = ObjectBox->currentIndex();
    return ProjectObjects.IsValidIndex(index) ? ProjectObjects.Object(index) : nullptr;
}

void TSimuResectForm::ShowReferencePoints()
{
    // Refilling resets all checks from the points' own flags.
    static_cast<resectSimPointModel*>(model_)->Fill(reference());
    const FunctionParameters& f = FunctionSettings;
    // Blocked so that showing the stored switches does not run the toggled handlers that write
    // FunctionSettings.
    const QSignalBlocker b1(ObjectNoiseBox), b2(ImageNoiseBox), b3(InteriorNoiseBox);
    ObjectNoiseBox->setChecked(f.UseObjectNoise != 0);
    ImageNoiseBox->setChecked(f.UseImageNoise != 0);
    InteriorNoiseBox->setChecked(f.UseInteriorNoise != 0);
    // Sigmas are shown with two decimals more than the coordinates.
    const OptionalValue* object[] = {&f.SigmaXref, &f.SigmaYref, &f.SigmaZref};
    for (int i = 0; i < 3; ++i)
        ShowOptionalValue(*object[i], ObjectSigmaEdits[size_t(i)], nullptr, false, LayoutSettings.MetricUnitsObject,
                          LengthFamily, LayoutSettings.DecimalsObject + 2);
    const OptionalValue* image[] = {&f.SigmaXpic, &f.SigmaYpic};
    for (int i = 0; i < 2; ++i)
        ShowOptionalValue(*image[i], ImageSigmaEdits[size_t(i)], nullptr, false, LayoutSettings.MetricUnitsImage,
                          LengthFamily, LayoutSettings.DecimalsImage + 2);
}

std::vector<int> TSimuResectForm::CheckedNumbers() const
{
    return static_cast<resectSimPointModel*>(model_)->Checked();
}

void TSimuResectForm::SetPointChecked(int row, bool checked)
{
    static_cast<resectSimPointModel*>(model_)->SetChecked(row, checked);
}

// The sigma edits are stored into FunctionSettings even when the run then cannot start.
int TSimuResectForm::RechnenButtonClick()
{
    TBodyRecord* body = reference();
    FunctionParameters& f = FunctionSettings;
    f.UseInteriorNoise = InteriorNoiseBox->isChecked();
    OptionalValue* object[] = {&f.SigmaXref, &f.SigmaYref, &f.SigmaZref};
    OptionalValue* image[] = {&f.SigmaXpic, &f.SigmaYpic};
    bool valid = true;
    // The read comes before && valid, so every edit is read and stored even after an earlier one
    // failed.
    for (int i = 0; i < 2; ++i)
        valid = ReadOptionalValue(*image[i], ImageSigmaEdits[size_t(i)], nullptr, LengthFamily,
                                  LayoutSettings.MetricUnitsImage) && valid;
    for (int i = 0; i < 3; ++i)
        valid = ReadOptionalValue(*object[i], ObjectSigmaEdits[size_t(i)], nullptr, LengthFamily,
                                  LayoutSettings.MetricUnitsObject) && valid;
    TImageRecord* simulated = chosenImage();
    int count = 0;
    // N = 0 showed means of 0/0 and a span of -2e30.
    if (!body || !valid || !simulated || !TextToInt(CountEdit->text().trimmed(), count) || count < 1)
        return 0;

    // An object with no point list (only a cloud, or new) has no usable points: 2003 is said, not nothing.
    const TCoordinateListXYZ noPoints;
    // The empty fallback list lives until the end of this function, which covers the synchronous
    // run below.
    TResectionSimulationInput input;
    input.Image = simulated;
    input.Reference = body->Points ? body->Points.get() : &noPoints;
    input.Numbers = CheckedNumbers();
    input.Method = ResectionButton->isChecked() ? 1 : 0;
    input.CreateImagePoints = CreateBox->isChecked();
    input.ApplyDistortion = DistortionBox->isChecked();
    input.InteriorNoise = f.UseInteriorNoise != 0;
    // The boxes, not FunctionSettings' flags, choose whether noise is applied; the toggled
    // handlers keep both the same.
    const bool objectNoise = ObjectNoiseBox->isChecked(), imageNoise = ImageNoiseBox->isChecked();
    input.ObjectX = SetNoiseValue(objectNoise, f.SigmaXref.Value);
    input.ObjectY = SetNoiseValue(objectNoise, f.SigmaYref.Value);
    input.ObjectZ = SetNoiseValue(objectNoise, f.SigmaZref.Value);
    input.ImageX = SetNoiseValue(imageNoise, f.SigmaXpic.Value);
    input.ImageY = SetNoiseValue(imageNoise, f.SigmaYpic.Value);
    input.MaxSigmaLevel = f.MaxSigmaLevel;
    input.Corrections = LayoutSettings.ImageCorrections;
    input.Count = count;
    // A log is written only with the box checked and a non-empty name. A refused overwrite ends
    // here with 0, before anything runs.
    if (LogBox->isChecked()) {
        input.LogFile = LogEdit->text().trimmed();
        if (!input.LogFile.isEmpty() && !mayWriteLog(input.LogFile))
            return 0;
    }

    // Cleared before the run, so a stale error does not stay beside new results.
    ErrorLabel->clear();
    // Seeded from the clock, so repeated calculations draw different noise.
    SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    std::vector<TResectionRunValues> runs;
    // runLoop receives input.Progress by reference, so it can install the progress callback that
    // the simulation then calls. Each run's values are appended to runs.
    const int status = runLoop(input.Progress, [&] { return RunResectionSimulation(input, runs); });
    if (status != 0) {
        // An abort by the user shows no message box, but its status still goes to the label and is
        // returned.
        if (status != ResectionSimulationAborted)
            ShowMessageBoxHelp(QStringLiteral("Transformation can not be computed, error: ") + QString::number(status),
                               MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                               kResectSimHelp);
        ErrorLabel->setText(QStringLiteral("Error = ") + QString::number(status));
        return status;
    }
    // Differences are taken against the chosen image's exterior orientation, or the mean values
    // are shown, depending on MeanValuesButton.
    const TResectionStatistics s =
        ComputeResectionStatistics(runs, simulated->Orientation.Exterior, MeanValuesButton->isChecked());
    showPoseStatistics(s.Mean, s.Sigma, s.Minimum, s.Maximum);
    return 0;
}

void RegisterSimuResectForm()
{
    // Registers a factory under the class name, so the dialog can be created by name with the host
    // and parent.
    RegisterDialog(QStringLiteral("TSimuResectForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TSimuResectForm(&host, parent);
    });
}
