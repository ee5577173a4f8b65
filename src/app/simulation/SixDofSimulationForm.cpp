/*
 * Builds and runs the 6DOF Monte-Carlo simulation dialog on top of TPoseSimulationForm. The
 * constructor lays out the settings (image, reference and locator objects for image and for object
 * coordinates, probing tip, nominal pose), the two noise groups, the camera, run and result
 * groups. It then fills the combo boxes from ProjectObjects and wires the signals. showEvent and
 * ShowSettings load the noise values from FunctionSettings. RechnenButtonClick writes them back,
 * builds a TSixDofInput, runs CalculateSixDof under runLoop and shows the statistics of the runs.
 * fillTips keeps the probing-tip list in step with the object tipLocator picks.
 */
#include "SixDofSimulationForm.h"
#include "FrameParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Bodies.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Random.h"
#include "Settings.h"
#include "SimulationLoopGuard.h"
#include "SixDofSimulation.h"
#include "StringUnit.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

const QString kSixDofHelp = QStringLiteral("Simulation_6DOF");

// Result edits are read-only; ShowSimulationValue fills and widens them after a run.
QLineEdit* sixDofResultEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TSimu6dofForm::TSimu6dofForm(TMainServices* host, QWidget* parent) : TPoseSimulationForm(host, parent)
{
    setWindowTitle(QStringLiteral("Simulation 6DOF"));
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* grid = new QGridLayout(settings);
    ImageBox = new QComboBox(settings);
    ImageButton = new QPushButton(QStringLiteral("..."), settings);
    grid->addWidget(new QLabel(QStringLiteral("Image"), settings), 0, 0);
    grid->addWidget(ImageBox, 0, 1);
    grid->addWidget(ImageButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("For image cordinates"), settings), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("For object cordinates"), settings), 1, 2);
    ReferenceImageBox = new QComboBox(settings);
    LocatorImageBox = new QComboBox(settings);
    ReferenceObjectBox = new QComboBox(settings);
    LocatorObjectBox = new QComboBox(settings);
    grid->addWidget(new QLabel(QStringLiteral("Reference object"), settings), 2, 0);
    grid->addWidget(ReferenceImageBox, 2, 1);
    grid->addWidget(ReferenceObjectBox, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Locator object"), settings), 3, 0);
    grid->addWidget(LocatorImageBox, 3, 1);
    grid->addWidget(LocatorObjectBox, 3, 2);
    TipBox = new QComboBox(settings);
    grid->addWidget(new QLabel(QStringLiteral("Probing tip"), settings), 4, 0);
    grid->addWidget(TipBox, 4, 1);
    auto* tipRow = new QHBoxLayout;
    for (QLabel*& label : TipLabels) {
        label = new QLabel(settings);
        tipRow->addWidget(label);
    }
    grid->addLayout(tipRow, 4, 2);
    auto* nominal = new QGroupBox(QStringLiteral("6DOF nominal values"), settings);
    auto* nominalGrid = new QGridLayout(nominal);
    // Each caption before its field: one row.
    for (int k = 0; k < 6; ++k) {
        // The first three nominal values are read as lengths and the last three as angles in
        // RechnenButtonClick.
        NominalEdits[size_t(k)] = new QLineEdit(QStringLiteral("0"), nominal);
        nominalGrid->addWidget(new QLabel(PoseValueCaption(k), nominal), 0, 2 * k);
        nominalGrid->addWidget(NominalEdits[size_t(k)], 0, 2 * k + 1);
    }
    grid->addWidget(nominal, 5, 0, 1, 3);
    ResectionOnlyBox = new QCheckBox(QStringLiteral("Resection only"), settings);
    InitialValuesBox = new QCheckBox(QStringLiteral("Initial values"), settings);
    InitialValuesBox->setChecked(true);
    grid->addWidget(ResectionOnlyBox, 6, 0);
    grid->addWidget(InitialValuesBox, 6, 1);
    layout->addWidget(settings);

    auto* simulation = new QGroupBox(QStringLiteral("Simulation"), this);
    auto* simulationLayout = new QHBoxLayout(simulation);
    const auto noiseGroup = [&](const QString& title, QCheckBox*& objectBox, QLineEdit*& objectSigma,
                                QCheckBox*& imageBox, QLineEdit*& imageSigma) {
        auto* group = new QGroupBox(title, simulation);
        auto* g = new QGridLayout(group);
        objectBox = new QCheckBox(QStringLiteral("Object accuracy"), group);
        objectSigma = new QLineEdit(group);
        imageBox = new QCheckBox(QStringLiteral("Image accuracy"), group);
        imageSigma = new QLineEdit(group);
        // Wide enough for a sigma with six decimals and its unit.
        const int sigmaWidth = group->fontMetrics().horizontalAdvance(QStringLiteral("0.000000 mm")) + 16;
        objectSigma->setMinimumWidth(sigmaWidth);
        imageSigma->setMinimumWidth(sigmaWidth);
        g->addWidget(objectBox, 0, 0);
        g->addWidget(objectSigma, 0, 1);
        g->addWidget(imageBox, 1, 0);
        g->addWidget(imageSigma, 1, 1);
        simulationLayout->addWidget(group);
    };
    noiseGroup(QStringLiteral("Reference object"), ReferenceObjectNoise, ReferenceObjectSigma, ReferenceImageNoise,
               ReferenceImageSigma);
    auto* copyButtons = new QVBoxLayout;
    CopyToLocatorButton = new QPushButton(QStringLiteral(">"), simulation);
    CopyToReferenceButton = new QPushButton(QStringLiteral("<"), simulation);
    copyButtons->addWidget(CopyToLocatorButton);
    copyButtons->addWidget(CopyToReferenceButton);
    simulationLayout->addLayout(copyButtons);
    noiseGroup(QStringLiteral("Locator object"), LocatorObjectNoise, LocatorObjectSigma, LocatorImageNoise,
               LocatorImageSigma);
    addCameraGroup(simulation, simulationLayout);
    layout->addWidget(simulation);

    layout->addWidget(makeRunGroup(QStringLiteral("simu6dof.txt")));

    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    QGridLayout* resultGrid = makePoseResultGrid(result);
    resultGrid->addWidget(new QLabel(QStringLiteral("Probing tip"), result), 4, 0);
    // Tip results take row 4 for the mean and row 5 for the sigma, with columns 1 to 3 holding X,
    // Y and Z.
    for (int k = 0; k < 3; ++k) {
        TipMeanEdits[size_t(k)] = sixDofResultEdit(result);
        TipSigmaEdits[size_t(k)] = sixDofResultEdit(result);
        resultGrid->addWidget(TipMeanEdits[size_t(k)], 4, k + 1);
        resultGrid->addWidget(TipSigmaEdits[size_t(k)], 5, k + 1);
    }
    layout->addWidget(result);

    auto* buttons = new QHBoxLayout;
    ResultButton = new QPushButton(QStringLiteral("Result"), this);
    buttons->addWidget(ResultButton);
    buttons->addStretch();
    AddCloseHelpButtons(this, buttons, CloseButton, HelpButton);
    layout->addLayout(buttons);
    compactRows();

    fillImageBox();
    // The two object-coordinate boxes get a leading empty item meaning no object, which
    // chosen(box, true) skips by subtracting one. The image-coordinate boxes have none, so their
    // index is the ProjectObjects index directly.
    for (QComboBox* box : {ReferenceObjectBox, LocatorObjectBox})
        box->addItem(QString());
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        for (QComboBox* box : {ReferenceImageBox, LocatorImageBox, ReferenceObjectBox, LocatorObjectBox})
            box->addItem(ProjectObjects.Key(i));

    // The project is only marked modified when the image properties dialog is accepted, and only
    // when an image is current.
    connect(ImageButton, &QPushButton::clicked, this, [this] {
        if (CurrentImage && runHostDialog("TImagePropertiesForm", 0) == QDialog::Accepted &&
            CurrentProject)
            CurrentProject->Modified = true;
    });
    // tipLocator depends on all four object boxes, so a change in any of them refills the tip
    // list.
    for (QComboBox* box : {ReferenceImageBox, LocatorImageBox, ReferenceObjectBox, LocatorObjectBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this](int) { fillTips(); });
    // Under "Resection only" the locator for image coordinates stays the reference object.
    connect(ReferenceImageBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (ResectionOnlyBox->isChecked())
            LocatorImageBox->setCurrentIndex(index);
    });
    // Shows the chosen tip's X, Y and Z in object units. The labels go blank when there is no
    // locator or point list, the text is not a number, or the point is not in the list.
    connect(TipBox, &QComboBox::currentIndexChanged, this, [this](int) {
        const TBodyRecord* locator = tipLocator();
        ObjectPointRecord p;
        int number = 0;
        const bool found = locator && locator->Points && TextToInt(TipBox->currentText(), number) &&
                           FindPointXYZ(*locator->Points, number, p) >= 0;
        const double values[3] = {p.X, p.Y, p.Z};
        for (int k = 0; k < 3; ++k)
            TipLabels[size_t(k)]->setText(
                found ? FormatValueUnit(values[k], LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                                        LayoutSettings.DecimalsObject, false)
                      : QString());
    });
    connect(ResectionOnlyBox, &QCheckBox::toggled, this, [this] { resectionOnlyChanged(); });
    // The copy buttons copy both the switches and the sigma texts, in one direction each.
    connect(CopyToLocatorButton, &QPushButton::clicked, this, [this] {
        LocatorObjectNoise->setChecked(ReferenceObjectNoise->isChecked());
        LocatorObjectSigma->setText(ReferenceObjectSigma->text());
        LocatorImageNoise->setChecked(ReferenceImageNoise->isChecked());
        LocatorImageSigma->setText(ReferenceImageSigma->text());
    });
    connect(CopyToReferenceButton, &QPushButton::clicked, this, [this] {
        ReferenceObjectNoise->setChecked(LocatorObjectNoise->isChecked());
        ReferenceObjectSigma->setText(LocatorObjectSigma->text());
        ReferenceImageNoise->setChecked(LocatorImageNoise->isChecked());
        ReferenceImageSigma->setText(LocatorImageSigma->text());
    });
    // On acceptance the options may have changed FunctionSettings, so the settings are shown
    // again.
    connect(OptionsButton, &QPushButton::clicked, this, [this] {
        if (runHostDialog("TOptionsForm1", 19) == QDialog::Accepted)
            ShowSettings();
    });
    // This shows the resection protocol, not the log file named in the run group.
    connect(ResultButton, &QPushButton::clicked, this, [this] {
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("resection.txt")));
    });
    connectButtons(kSixDofHelp, [this] { RechnenButtonClick(); });
}

TSimu6dofForm::~TSimu6dofForm() = default;

void TSimu6dofForm::showEvent(QShowEvent* event)
{
    // A minimize or restore only passes through, so values being edited in the dialog are not
    // overwritten by a refresh.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    showCurrentImage();
    {
        // The blocker keeps this programmatic change from refilling tips and from syncing the
        // locator box; ShowSettings refills the tips just after, and RechnenButtonClick syncs the
        // locator box again. Without a current object the index is -1, which clears the selection.
        const QSignalBlocker block(ReferenceImageBox);
        ReferenceImageBox->setCurrentIndex(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1);
    }
    ShowSettings();
    QDialog::showEvent(event);
}

TBodyRecord* TSimu6dofForm::chosen(QComboBox* box, bool optional) const
{
    // For an optional box the empty first item maps to index -1, which gives nullptr. Example:
    // current index 3 selects ProjectObjects.Object(2). Any index IsValidIndex rejects, such as no
    // selection, also gives nullptr.
    const int index = box->currentIndex() - (optional ? 1 : 0);
    return ProjectObjects.IsValidIndex(index) ? ProjectObjects.Object(index) : nullptr;
}

TBodyRecord* TSimu6dofForm::tipLocator() const
{
    // The tip is taken from the locator's object-coordinate object when one is chosen; otherwise
    // from the image-coordinate locator, which is the reference object under "Resection only".
    // RechnenButtonClick picks its tip list in the same order.
    if (TBodyRecord* locator = chosen(LocatorObjectBox, true))
        return locator;
    return ResectionOnlyBox->isChecked() ? chosen(ReferenceImageBox, false) : chosen(LocatorImageBox, false);
}

void TSimu6dofForm::fillTips()
{
    const TBodyRecord* locator = tipLocator();
    // The old tip is selected again when its number is still in the new list; otherwise findText
    // gives -1 and no tip is selected.
    const QString kept = TipBox->currentText();
    // With signals blocked, the refill does not run the TipBox handler, so the labels are cleared
    // explicitly and stay blank even when the old tip is selected again.
    const QSignalBlocker block(TipBox);
    TipBox->clear();
    if (locator && locator->Points)
        for (const ObjectPointRecord& p : locator->Points->Points)
            if (p.PointCode != 0)
                TipBox->addItem(QString::number(p.PointNumber));
    TipBox->setCurrentIndex(TipBox->findText(kept));
    for (QLabel* label : TipLabels)
        label->clear();
}

void TSimu6dofForm::resectionOnlyChanged()
{
    const bool on = ResectionOnlyBox->isChecked();
    // Under "Resection only" the locator's boxes, its noise settings and the nominal pose are not
    // used, so they are disabled. The locator image box follows the reference box.
    for (QWidget* w : {static_cast<QWidget*>(LocatorImageBox), static_cast<QWidget*>(LocatorObjectBox),
                       static_cast<QWidget*>(LocatorObjectNoise), static_cast<QWidget*>(LocatorObjectSigma),
                       static_cast<QWidget*>(LocatorImageNoise), static_cast<QWidget*>(LocatorImageSigma)})
        w->setEnabled(!on);
    for (QLineEdit* edit : NominalEdits)
        edit->setEnabled(!on);
    if (on)
        LocatorImageBox->setCurrentIndex(ReferenceImageBox->currentIndex());
    fillTips();
}

void TSimu6dofForm::ShowSettings()
{
    fillTips();
    const FunctionParameters& f = FunctionSettings;
    InteriorNoiseBox->setChecked(f.UseInteriorNoise != 0);
    const int objectUnit = LayoutSettings.MetricUnitsObject, imageUnit = LayoutSettings.MetricUnitsImage;
    // The object sigmas get two more decimals than object coordinates, and the image sigmas two
    // more than image coordinates.
    ShowOptionalValue(f.SigmaXref, ReferenceObjectSigma, ReferenceObjectNoise, false, objectUnit, LengthFamily,
                      LayoutSettings.DecimalsObject + 2);
    ShowOptionalValue(f.SigmaXloc, LocatorObjectSigma, LocatorObjectNoise, false, objectUnit, LengthFamily,
                      LayoutSettings.DecimalsObject + 2);
    // Both image rows show the same SigmaXpic value.
    ShowOptionalValue(f.SigmaXpic, ReferenceImageSigma, ReferenceImageNoise, false, imageUnit, LengthFamily,
                      LayoutSettings.DecimalsImage + 2);
    ShowOptionalValue(f.SigmaXpic, LocatorImageSigma, LocatorImageNoise, false, imageUnit, LengthFamily,
                      LayoutSettings.DecimalsImage + 2);
}

int TSimu6dofForm::RechnenButtonClick()
{
    ErrorLabel->hide();
    // The sync is repeated because the blocked change in showEvent may have left the two boxes
    // apart.
    if (ResectionOnlyBox->isChecked())
        LocatorImageBox->setCurrentIndex(ReferenceImageBox->currentIndex());
    TBodyRecord* reference = chosen(ReferenceImageBox, false);
    TBodyRecord* locator = chosen(LocatorImageBox, false);
    FunctionParameters& f = FunctionSettings;
    f.UseInteriorNoise = InteriorNoiseBox->isChecked();
    const int objectUnit = LayoutSettings.MetricUnitsObject, imageUnit = LayoutSettings.MetricUnitsImage;
    // The image sigma is read from both rows: the locator's row is the one that takes effect.
    bool valid = ReadOptionalValue(f.SigmaXpic, ReferenceImageSigma, ReferenceImageNoise, LengthFamily, imageUnit);
    // Each read comes before "&& valid", so every edit is read, even after an earlier one failed.
    valid = ReadOptionalValue(f.SigmaXpic, LocatorImageSigma, LocatorImageNoise, LengthFamily, imageUnit) && valid;
    valid = ReadOptionalValue(f.SigmaXref, ReferenceObjectSigma, ReferenceObjectNoise, LengthFamily, objectUnit) &&
            valid;
    valid = ReadOptionalValue(f.SigmaXloc, LocatorObjectSigma, LocatorObjectNoise, LengthFamily, objectUnit) && valid;
    double pose[6] = {};
    // X, Y and Z are read in the object length unit; the three angles are read in the layout's
    // angle unit.
    for (int k = 0; k < 6; ++k)
        valid = (k < 3 ? ReadFloatFromEdit(NominalEdits[size_t(k)], pose[k], LengthFamily, objectUnit, 0, 0)
                       : ReadFloatFromEdit(NominalEdits[size_t(k)], pose[k], AngleFamily, LayoutSettings.AngleUnits,
                                           0, 0)) &&
                valid;
    TImageRecord* image = chosenImage();
    int count = 0;
    // N = 0 showed means of 0/0 and a span of -2e30.
    if (!reference || !locator || !valid || !image || !TextToInt(CountEdit->text().trimmed(), count) || count < 1)
        return 0;

    // An object with no point list (only a cloud, or new) has no usable points: 2003 is said, where it
    // ended Calculate silently, or was swapped for the image-coordinate object without a word.
    const TCoordinateListXYZ noPoints;
    // No object chosen gives nullptr, which marks an optional object as absent. An object without
    // a point list gives the empty noPoints list instead.
    const auto pointsOf = [&noPoints](const TBodyRecord* body) {
        return body ? (body->Points ? body->Points.get() : &noPoints) : nullptr;
    };
    TSixDofInput input;
    input.Image = image;
    input.ReferenceImage = pointsOf(reference);
    input.LocatorImage = pointsOf(locator);
    input.ReferenceObject = pointsOf(chosen(ReferenceObjectBox, true));
    input.LocatorObject = pointsOf(chosen(LocatorObjectBox, true));
    input.Nominal = SixDofNominalPose(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
    // Same order as tipLocator, so the tip offered in TipBox is looked up in the list it came
    // from.
    const TCoordinateListXYZ& tipList = input.LocatorObject ? *input.LocatorObject : *input.LocatorImage;
    int tipNumber = 0;
    ObjectPointRecord tip;
    // With no tip selected, or a number not in the list, HasTip stays false.
    if (TextToInt(TipBox->currentText(), tipNumber) && FindPointXYZ(tipList, tipNumber, tip) >= 0) {
        input.HasTip = true;
        input.Tip = Vector3{tip.X, tip.Y, tip.Z};
    }
    input.InteriorNoise = f.UseInteriorNoise != 0;
    input.ApplyDistortion = DistortionBox->isChecked();
    input.InitialValues = InitialValuesBox->isChecked();
    input.ReferenceNoise = f.SigmaXref;
    input.LocatorNoise = f.SigmaXloc;
    input.ImageNoise = f.SigmaXpic;
    input.MaxSigmaLevel = f.MaxSigmaLevel;
    input.Corrections = LayoutSettings.ImageCorrections;
    input.Count = count;
    // A log is written only when it is switched on and its name is not empty. When mayWriteLog
    // refuses, Calculate ends with 0.
    if (LogBox->isChecked()) {
        input.LogFile = LogEdit->text().trimmed();
        if (!input.LogFile.isEmpty() && !mayWriteLog(input.LogFile))
            return 0;
    }

    // Seeding from the clock gives each Calculate different noise.
    SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    std::vector<TSixDofRun> runs;
    // CalculateSixDof fills runs, one entry per simulation, and its status comes back through
    // runLoop.
    const int status = runLoop(input.Progress, [&] { return CalculateSixDof(input, runs); });
    // The image's points are now the simulated ones, also after a failure.
    if (status != SixDofSimulationAborted) {
        if (CurrentProject)
            CurrentProject->Modified = true;
        if (host_)
            host_->RefreshViews();
    }
    // An abort shows no message box, but the error label still shows its status.
    if (status != 0) {
        if (status != SixDofSimulationAborted)
            ShowMessageBoxHelp(QStringLiteral("Transformation can not be computed, error: ") + QString::number(status),
                               MessageKind::Error, ButtonSet({MessageButton::OK}), kSixDofHelp);
        ErrorLabel->setText(QStringLiteral("Error = ") + QString::number(status));
        ErrorLabel->show();
        return status;
    }
    // Statistics are only computed after a successful run, from all entries in runs.
    const TSixDofStatistics s = ComputeSixDofStatistics(runs);
    showPoseStatistics(s.Mean, s.Sigma, s.Minimum, s.Maximum);
    // Tip values get four more decimals than object coordinates, a negative setting counting as 0.
    // Example: DecimalsObject 3 gives 7 decimals.
    const int decimals = std::max(0, LayoutSettings.DecimalsObject) + 4;
    for (int k = 0; k < 3; ++k) {
        ShowSimulationValue(TipMeanEdits[size_t(k)],
                            FormatValueUnit(s.TipMean[size_t(k)], LengthFamily, objectUnit, 0, decimals, false));
        ShowSimulationValue(TipSigmaEdits[size_t(k)],
                            FormatValueUnit(s.TipSigma[size_t(k)], LengthFamily, objectUnit, 0, decimals, false));
    }
    return 0;
}

void RegisterSimu6dofForm()
{
    // The dialog is registered under its class name, and the factory creates a new form for each
    // request.
    RegisterDialog(QStringLiteral("TSimu6dofForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TSimu6dofForm(&host, parent);
    });
}
