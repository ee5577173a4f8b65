/*
 * Monte-Carlo forward intersection over the selected images and the current object, with the
 * results shown in the dialog. Calculate packs the selected image numbers, the object, the
 * switches and the distance rows into one TIntersectionSimulationInput and passes it to
 * RunIntersectionSimulation. It then writes the returned statistics into the labels and the
 * distance columns. The three noise switches write straight into the global FunctionSettings
 * through mcsiSetNoise, and showNoiseSwitches reads them back on each show and after the options
 * dialog. setRunning brackets every run, and while it is set reject and closeEvent turn Esc or
 * close into an abort.
 */
#include "SimuIntersectForm.h"
#include "FrameParts.h"

#include <QLocale>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "Bodies.h"
#include "ObjectRows.h"
#include "SimulationLoopGuard.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "IntersectionSimulation.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Random.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"
#include "UiHelpers.h"

namespace {

QString mcsiLength(double value)
{
    // Every length label and distance cell goes through here, so all of them follow the object
    // unit and object decimals set in LayoutSettings.
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                           false);
}

// The switch of a noise group and the active flags that follow it.
void mcsiSetNoise(int group, bool on)
{
    // Writes the global settings, not dialog state, so a switch stays in force for later runs and
    // other users of FunctionSettings. Group 0 covers the two image sigmas, 1 the six exterior
    // noise values, and any other value the three interior ones.
    FunctionParameters& s = FunctionSettings;
    if (group == 0) {
        s.UseImageNoise = on;
        s.SigmaXpic.Active = s.SigmaYpic.Active = on;
    } else if (group == 1) {
        s.UseOrientationNoise = on;
        for (OptionalValue* v : {&s.NoiseX0, &s.NoiseY0, &s.NoiseZ0, &s.NoiseOmega, &s.NoisePhi, &s.NoiseKappa})
            v->Active = on;
    } else {
        s.UseInteriorNoise = on;
        for (OptionalValue* v : {&s.PrincDistNoise, &s.PrincPtXNoise, &s.PrincPtYNoise})
            v->Active = on;
    }
}

}  // namespace

// Builds the layout, then fills the lists. SelectImages runs only after ButtonCalculate exists,
// because it ends in updateCalculate.
TSimuIntersectForm::TSimuIntersectForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TSimuIntersectForm"));
    setWindowTitle(QStringLiteral("Simulation intersection"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right, 1);

    auto* imagesBox = new QGroupBox(QStringLiteral("Images"), this);
    ListImages = new QListWidget(imagesBox);
    // MultiSelection lets each click toggle one image, so several are picked without modifier
    // keys.
    ListImages->setSelectionMode(QAbstractItemView::MultiSelection);
    (new QVBoxLayout(imagesBox))->addWidget(ListImages);
    left->addWidget(imagesBox);
    // The popup's choice reaches SelectImages as its how code, which then re-checks Calculate.
    PopupImages = AttachSelectionPopup(ListImages, QStringLiteral("Alle auswählen"), QStringLiteral("Keine auswählen"),
                                       QStringLiteral("Auswahl umkehren"), [this](int how) { SelectImages(how); });
    // Checked only on show, images picked by hand left Calculate greyed over three, or doing nothing over one.
    connect(ListImages, &QListWidget::itemSelectionChanged, this, [this] { updateCalculate(); });

    auto* objectsBox = new QGroupBox(QStringLiteral("Objects"), this);
    auto* objectsLayout = new QGridLayout(objectsBox);
    ListObjects = new QListWidget(objectsBox);
    CheckNewObject = new QCheckBox(QStringLiteral("Create new object"), objectsBox);
    EditNewObject = new QLineEdit(QStringLiteral("SimuObjekt"), objectsBox);
    CheckSaveAll = new QCheckBox(QStringLiteral("Alle speichern"), objectsBox);
    objectsLayout->addWidget(ListObjects, 0, 0, 1, 2);
    objectsLayout->addWidget(CheckNewObject, 1, 0);
    objectsLayout->addWidget(EditNewObject, 1, 1);
    objectsLayout->addWidget(CheckSaveAll, 2, 0, 1, 2);
    left->addWidget(objectsBox);
    // The distance rows come from the current object's polygons, so a new object rebuilds them.
    connect(ListObjects, &QListWidget::currentRowChanged, this, [this] { FillLengthList(); });

    auto* simulationBox = new QGroupBox(QStringLiteral("Simulation"), this);
    auto* sim = new QGridLayout(simulationBox);
    EditRuns = new QLineEdit(QStringLiteral("1"), simulationBox);
    CheckCreateCoords = new QCheckBox(QStringLiteral("Create image coordinates"), simulationBox);
    CheckCreateCoords->setChecked(true);
    CheckApplyDist = new QCheckBox(QStringLiteral("Apply distortion"), simulationBox);
    CheckCorrectDist = new QCheckBox(QStringLiteral("Correct distortion"), simulationBox);
    CheckLengths = new QCheckBox(QStringLiteral("Length measuring errors"), simulationBox);
    ButtonCalculate = new QPushButton(QStringLiteral("Calculate"), simulationBox);
    ButtonAbort = new QPushButton(QStringLiteral("Abort"), simulationBox);
    ButtonAbort->setEnabled(false);
    LabelCounter = new QLabel(QStringLiteral("0/1"), simulationBox);
    LabelRemaining = new QLabel(QStringLiteral("0 sec"), simulationBox);
    sim->addWidget(new QLabel(QStringLiteral("Number of simulations"), simulationBox), 0, 0);
    sim->addWidget(EditRuns, 0, 1);
    sim->addWidget(CheckCreateCoords, 1, 0, 1, 2);
    sim->addWidget(CheckApplyDist, 2, 0, 1, 2);
    sim->addWidget(CheckCorrectDist, 3, 0, 1, 2);
    sim->addWidget(CheckLengths, 4, 0, 1, 2);
    sim->addWidget(ButtonCalculate, 5, 0);
    sim->addWidget(ButtonAbort, 5, 1);
    sim->addWidget(LabelCounter, 6, 0);
    sim->addWidget(LabelRemaining, 6, 1);
    left->addWidget(simulationBox);
    // Unchecking also empties the list, because FillLengthList returns after its clear.
    connect(CheckLengths, &QCheckBox::clicked, this, [this] { FillLengthList(); });

    auto* noiseBox = new QGroupBox(QStringLiteral("Noise"), this);
    auto* noise = new QVBoxLayout(noiseBox);
    const char* const noiseNames[3] = {"Image coordinates", "Exterior orientation", "Interior orientation"};
    for (int i = 0; i < 3; ++i) {
        NoiseChecks[size_t(i)] = new QCheckBox(QString::fromLatin1(noiseNames[i]), noiseBox);
        noise->addWidget(NoiseChecks[size_t(i)]);
        // i is captured by value, so each box switches only its own group.
        connect(NoiseChecks[size_t(i)], &QCheckBox::clicked, this, [i](bool on) { mcsiSetNoise(i, on); });
    }
    ButtonOptions = new QPushButton(QStringLiteral("Options"), noiseBox);
    noise->addWidget(ButtonOptions);
    left->addWidget(noiseBox);
    connect(ButtonOptions, &QPushButton::clicked, this, [this] {
        // OK in the options may change the noise settings: the boxes follow them, but the active
        // flags set there are left alone.
        if (RunRegisteredDialog(host_, this, "TOptionsForm1", 19) == mrOK) {
            updateCalculate();
            showNoiseSwitches(false);
        }
    });

    auto* resultBox = new QGroupBox(QStringLiteral("Result"), this);
    auto* result = new QVBoxLayout(resultBox);
    auto* sigmaBox = new QGroupBox(QStringLiteral("Standard deviations"), resultBox);
    auto* sigmaGrid = new QGridLayout(sigmaBox);
    const char* const axes[3] = {"sX", "sY", "sZ"};
    for (int i = 0; i < 3; ++i) {
        LabelSigma[size_t(i)] = new QLabel(sigmaBox);
        // Indices 0 to 2 hold sX, sY, sZ and 3 to 5 their maxima, the same order as the values
        // array in Calculate.
        LabelSigma[size_t(i + 3)] = new QLabel(sigmaBox);
        sigmaGrid->addWidget(new QLabel(QString::fromLatin1(axes[i]), sigmaBox), i, 0);
        sigmaGrid->addWidget(LabelSigma[size_t(i)], i, 1);
        sigmaGrid->addWidget(new QLabel(QStringLiteral("Max"), sigmaBox), i, 2);
        sigmaGrid->addWidget(LabelSigma[size_t(i + 3)], i, 3);
    }
    LabelMaxError = new QLabel(sigmaBox);
    LabelMaxPoint = new QLabel(sigmaBox);
    sigmaGrid->addWidget(new QLabel(QStringLiteral("Max. error"), sigmaBox), 3, 0);
    sigmaGrid->addWidget(LabelMaxError, 3, 1);
    sigmaGrid->addWidget(new QLabel(QStringLiteral("at point no."), sigmaBox), 3, 2);
    sigmaGrid->addWidget(LabelMaxPoint, 3, 3);
    result->addWidget(sigmaBox);
    auto* rmsBox = new QGroupBox(QStringLiteral("RMS"), resultBox);
    auto* rmsGrid = new QGridLayout(rmsBox);
    for (int i = 0; i < 3; ++i) {
        LabelRms[size_t(i)] = new QLabel(rmsBox);
        LabelRms[size_t(i + 3)] = new QLabel(rmsBox);
        // mid(1) drops the leading "s", so the RMS rows read X, Y and Z.
        rmsGrid->addWidget(new QLabel(QString::fromLatin1(axes[i]).mid(1), rmsBox), i, 0);
        rmsGrid->addWidget(LabelRms[size_t(i)], i, 1);
        rmsGrid->addWidget(new QLabel(QStringLiteral("Max"), rmsBox), i, 2);
        rmsGrid->addWidget(LabelRms[size_t(i + 3)], i, 3);
    }
    result->addWidget(rmsBox);
    auto* lengthBox = new QGroupBox(QStringLiteral("Length measuring errors"), resultBox);
    auto* lengthGrid = new QGridLayout(lengthBox);
    ListDistances = new QTreeWidget(lengthBox);
    ListDistances->setRootIsDecorated(false);
    // The four columns stay in view without scrolling.
    ListDistances->header()->setDefaultSectionSize(80);
    ListDistances->setColumnCount(4);
    ListDistances->header()->setStretchLastSection(false);
    ListDistances->setMinimumWidth(ListDistances->header()->length() + 2 * ListDistances->frameWidth() + 2);
    // Sorted by a clicked column: the name as text, the lengths as numbers.
    ListViewSorter().Bind(ListDistances);
    SetColumnTag(ListDistances, 0, 4);
    for (int column = 1; column <= 3; ++column)
        SetColumnTag(ListDistances, column, 2);
    LabelMeanDev = new QLabel(lengthBox);
    LabelMaxDev = new QLabel(lengthBox);
    LabelMaxDevName = new QLabel(lengthBox);
    ButtonCopy = new QPushButton(QStringLiteral("Copy"), lengthBox);
    lengthGrid->addWidget(ListDistances, 0, 0, 1, 4);
    lengthGrid->addWidget(new QLabel(QStringLiteral("Mean Dev."), lengthBox), 1, 0);
    lengthGrid->addWidget(LabelMeanDev, 1, 1);
    lengthGrid->addWidget(new QLabel(QStringLiteral("Max. Dev."), lengthBox), 2, 0);
    lengthGrid->addWidget(LabelMaxDev, 2, 1);
    lengthGrid->addWidget(new QLabel(QStringLiteral("at distance"), lengthBox), 2, 2);
    lengthGrid->addWidget(LabelMaxDevName, 2, 3);
    lengthGrid->addWidget(ButtonCopy, 1, 3);
    result->addWidget(lengthBox, 1);
    auto* saveBox = new QGroupBox(QStringLiteral("Save"), resultBox);
    auto* save = new QHBoxLayout(saveBox);
    RadioSigma = new QRadioButton(QStringLiteral("Sigma"), saveBox);
    RadioRms = new QRadioButton(QStringLiteral("RMS"), saveBox);
    RadioSigma->setChecked(true);
    save->addWidget(RadioSigma);
    save->addWidget(RadioRms);
    result->addWidget(saveBox);
    right->addWidget(resultBox, 1);
    // The clipboard gets the checked rows only, in the text form of DistanceText.
    connect(ButtonCopy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(DistanceText()); });

    auto* buttons = new QHBoxLayout;
    ButtonLog = new QPushButton(QStringLiteral("Output log"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    buttons->addWidget(ButtonLog);
    buttons->addWidget(ButtonClose);
    buttons->addWidget(ButtonHelp);
    right->addLayout(buttons);
    connect(ButtonCalculate, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(ButtonAbort, &QPushButton::clicked, this, [this] { AbortCalculation(); });
    connect(ButtonLog, &QPushButton::clicked, this, [this] {
        TMemoForm memo(this);
        // Shows the same protocol file that Calculate passes to the runs as ReportFile.
        memo.ShowTextFile(ProtocolFileName(QString::fromLatin1(IntersectionSimulationReport)));
    });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Simulation_Vorwärtsschnitt"));
    });

    // Items carry the image keys as text, and Calculate turns each selected one into an image
    // number with toInt.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ListImages->addItem(ProjectImages.Key(i));
    AddProjectObjectRows(ListObjects);
    // Preselects the program's current object, so the distance list and Calculate start with it.
    if (CurrentObject)
        ListObjects->setCurrentRow(RowOfObject(ListObjects, CurrentObject));
    // Every image starts selected. With two or more images, Calculate is enabled at once.
    SelectImages(1);
    showNoiseSwitches(true);
}

void TSimuIntersectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from minimized re-reads nothing, so switches changed since the last show stay as
    // they are.
    if (IsMinimizeOrRestore(event))
        return;
    // A real show re-reads the three switches from the settings, and the image and exterior flags
    // follow them.
    showNoiseSwitches(true);
    updateCalculate();
}

void TSimuIntersectForm::showNoiseSwitches(bool showing)
{
    const FunctionParameters& s = FunctionSettings;
    const bool on[3] = {s.UseImageNoise != 0, s.UseOrientationNoise != 0, s.UseInteriorNoise != 0};
    for (int i = 0; i < 3; ++i)
        NoiseChecks[size_t(i)]->setChecked(on[i]);
    // Showing makes the image and exterior flags follow their switches; after the options the flags
    // stay as set there.
    if (showing) {
        mcsiSetNoise(0, on[0]);
        mcsiSetNoise(1, on[1]);
    }
}

void TSimuIntersectForm::SelectImages(int how)
{
    for (int i = 0; i < ListImages->count(); ++i) {
        QListWidgetItem* item = ListImages->item(i);
        // how 1 selects every item, 2 flips each one, and any other value clears all. For example,
        // with how 2 a selected item becomes unselected.
        item->setSelected(how == 1 || (how == 2 && !item->isSelected()));
    }
    updateCalculate();
}

void TSimuIntersectForm::updateCalculate()
{
    // Needs at least two selected images and no run in progress. With one image selected the
    // button stays greyed.
    ButtonCalculate->setEnabled(!running_ && ListImages->selectedItems().size() > 1);
}

void TSimuIntersectForm::FillLengthList()
{
    // The headers are rebuilt each time, so a changed object unit shows in the column titles.
    ListDistances->clear();
    const QString unit = UnitName(LengthFamily, LayoutSettings.MetricUnitsObject);
    ListDistances->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("L [") + unit + QLatin1Char(']'),
                                    QStringLiteral("dL [") + unit + QLatin1Char(']'),
                                    QStringLiteral("LME [") + unit + QLatin1Char(']')});
    // By the row's own object: by its name the first of two objects of one name came.
    TBodyRecord* body = ObjectOfRow(ListObjects->currentItem());
    // With lengths off, or with no object or no polygons, the list stays empty and Calculate then
    // sends no distances.
    if (!CheckLengths->isChecked() || !body || !body->Polygons)
        return;
    for (const TSimulationDistanceRow& row : SimulationDistanceRows(*body)) {
        ObjectPointRecord a, b;
        // A stored length is stale once a point moved: L is the distance of the points the runs compare with.
        double length = 0;
        if (body->Points && FindPointXYZ(*body->Points, row.PointA, a) >= 0 && FindPointXYZ(*body->Points, row.PointB, b) >= 0)
            length = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
        auto* item = new QTreeWidgetItem(ListDistances, {row.Name, mcsiLength(length), QString(), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Rows start checked. Only checked rows are copied, and Calculate passes the checked state
        // on with each row.
        item->setCheckState(0, Qt::Checked);
        // The two point numbers ride in the user data of columns 0 and 1, so Calculate reads them
        // without parsing the row name.
        item->setData(0, Qt::UserRole, row.PointA);
        item->setData(1, Qt::UserRole, row.PointB);
    }
}

QString TSimuIntersectForm::DistanceText() const
{
    QString text;
    for (int i = 0; i < ListDistances->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListDistances->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        text += item->text(0) + QLatin1Char('\t');
        for (int c = 1; c <= 3; ++c) {
            double value = 0;
            // A cell that does not parse becomes 0. This covers the empty dL and LME cells before
            // any run.
            if (!TypedTextToFloat(item->text(c), value))
                value = 0;
            // Plain and with every digit shown: six significant digits cut 1234.5678 to 1234.57.
            text += QString::number(value, 'f', QLocale::FloatingPointShortest) + QLatin1Char('\t');
        }
        text += QLatin1Char('\r');
    }
    return text;
}

void TSimuIntersectForm::setRunning(bool running)
{
    running_ = running;
    // Cleared on both start and end, so an abort pressed late in one run never stops the next.
    abort_ = false;
    ButtonAbort->setEnabled(running);
    ButtonClose->setEnabled(!running);
    ButtonLog->setEnabled(!running);
    ButtonOptions->setEnabled(!running);
    ListImages->setEnabled(!running);
    ListObjects->setEnabled(!running);
    // The results go back to the rows in the order the runs took them.
    ListDistances->header()->setSectionsClickable(!running);
    updateCalculate();
}

bool TSimuIntersectForm::Calculate()
{
    // A second click while a run pumps events is refused.
    if (running_)
        return false;
    int runs = 0;
    // N = 0 read run 0 of empty result arrays in the statistics.
    if (!TextToInt(EditRuns->text(), runs) || runs < 1)
        return false;
    TIntersectionSimulationInput input;
    input.Runs = runs;
    for (QListWidgetItem* item : ListImages->selectedItems())
        input.Images.push_back(item->text().toInt());
    // By the row's own object: by its name the first of two objects of one name came.
    TBodyRecord* body = ObjectOfRow(ListObjects->currentItem());
    if (input.Images.size() < 2 || !body || !body->Points)
        return false;
    // Told before the runs, not after them.
    if (CheckNewObject->isChecked() && !CheckNewSimulationObjectName(EditNewObject->text()))
        return false;
    input.Object = body;
    input.CreateImageCoordinates = CheckCreateCoords->isChecked();
    input.ApplyDistortion = CheckApplyDist->isChecked();
    input.CorrectDistortion = CheckCorrectDist->isChecked();
    input.LengthErrors = CheckLengths->isChecked();
    for (int i = 0; i < ListDistances->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListDistances->topLevelItem(i);
        // Rows go in list order, unchecked ones too, with their checked flag. The results come
        // back in the same order.
        input.Distances.push_back({item->text(0), item->data(0, Qt::UserRole).toInt(),
                                   item->data(1, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked});
    }
    // Keeping every run applies only when a new object is stored.
    input.KeepRuns = CheckNewObject->isChecked() && CheckSaveAll->isChecked();
    input.ReportFile = ProtocolFileName(QString::fromLatin1(IntersectionSimulationReport));
    // Only the three main switches are copied here. The active flags of each value stay as
    // mcsiSetNoise or the options left them.
    FunctionSettings.UseImageNoise = NoiseChecks[0]->isChecked();
    FunctionSettings.UseOrientationNoise = NoiseChecks[1]->isChecked();
    FunctionSettings.UseInteriorNoise = NoiseChecks[2]->isChecked();

    setRunning(true);
    host_.ShowProgressBar();
    // Seeded from the clock, so two runs with the same input draw different noise.
    SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    TIntersectionSimulationResult r;
    qint64 elapsed = 0;
    // The callback runs after each simulation and returns false to stop. processEvents lets Abort,
    // Esc and close reach abort_ in between. The bar shows done minus one: with done = 3 of total
    // = 10 it reads lround(20.0) = 20 %.
    const int status = RunIntersectionSimulation(input, FunctionSettings, r, [&](int done, int total, qint64 ms) {
        elapsed = ms;
        LabelCounter->setText(QString::number(done) + QLatin1Char('/') + QString::number(total));
        LabelRemaining->setText(RemainingTimeText(ms, done, total));
        host_.SetProgressPosition(static_cast<int>(std::lround(100.0 * (done - 1) / total)));
        QApplication::processEvents();
        return !abort_ && !host_.ProgressAborted();
    });
    // The bar is reset and hidden before the status is checked, so this happens on an abort too.
    host_.SetProgressPosition(0);
    host_.HideProgressBar();
    setRunning(false);
    // On an abort or other failure the labels keep the previous results and nothing is stored.
    if (status != 0)
        return false;

    const double values[6] = {r.SX, r.SY, r.SZ, r.MaxSX, r.MaxSY, r.MaxSZ};
    const double rms[6] = {r.RmsX, r.RmsY, r.RmsZ, r.MaxDX, r.MaxDY, r.MaxDZ};
    for (size_t i = 0; i < 6; ++i) {
        LabelSigma[i]->setText(mcsiLength(values[i]));
        LabelRms[i]->setText(mcsiLength(rms[i]));
    }
    LabelMaxError->setText(mcsiLength(r.MaxError));
    LabelMaxPoint->setText(QString::number(r.MaxErrorPoint));
    // Bounded by both counts, so a shorter result list leaves the later rows untouched.
    for (int i = 0; i < ListDistances->topLevelItemCount() && i < static_cast<int>(r.Distances.size()); ++i) {
        QTreeWidgetItem* item = ListDistances->topLevelItem(i);
        const TSimulatedDistance& d = r.Distances[size_t(i)];
        // A row without a valid result gets empty cells, which DistanceText then copies as 0.
        item->setText(2, d.Valid ? mcsiLength(d.MeanDeviation) : QString());
        item->setText(3, d.Valid ? mcsiLength(d.Largest) : QString());
    }
    // With no deviation rows the summary labels are emptied rather than showing zeros.
    LabelMeanDev->setText(r.DeviationRows > 0 ? mcsiLength(r.MeanDeviation) : QString());
    LabelMaxDev->setText(r.DeviationRows > 0 ? mcsiLength(r.MaxDeviation) : QString());
    LabelMaxDevName->setText(r.MaxDeviationName);

    if (CheckNewObject->isChecked()) {
        // The polygons go along only when length errors were computed.
        const TBodyRecord* polygons = input.LengthErrors ? body : nullptr;
        // The project is marked modified only when the store succeeded and a project is open.
        if (StoreSimulationObject(EditNewObject->text().trimmed(), RadioRms->isChecked(), input.KeepRuns, r, polygons)
            && CurrentProject)
            CurrentProject->Modified = true;
    }
    // The elapsed time as a time of day in the locale's long time format.
    const QTime spent = QTime(0, 0).addMSecs(static_cast<int>(elapsed));
    LabelCounter->setText(spent.toString(SystemFormatSettings().LongTimeFormat));
    return true;
}

void TSimuIntersectForm::reject()
{
    // Esc while running stops the runs; the dialog stays.
    if (running_) {
        abort_ = true;
        return;
    }
    QDialog::reject();
}

void TSimuIntersectForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open until the run loop sees abort_ and returns.
    if (running_) {
        abort_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RegisterSimuIntersectForm()
{
    // Registered under the class name, so other code can create the form by that name with a host
    // and a parent.
    RegisterDialog(QStringLiteral("TSimuIntersectForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TSimuIntersectForm(host, parent);
    });
}
