/*
 * Builds and drives parts of the pose simulation dialog. Control pointers from the camera and run
 * group helpers are copied into the form's members. A six-column grid holds the mean, sigma and
 * span of the pose values. The image box mirrors the global ProjectImages list and CurrentImage.
 * makeRunGroup must run before connectButtons and runLoop, which use CalculateButton and RunLabel,
 * and makePoseResultGrid must run before showPoseStatistics fills its edits.
 */
#include "PoseSimulationForm.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SimulationLoopGuard.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

namespace {

// Result edits are read-only and parented, so Qt deletes them with their group.
QLineEdit* poseSimResultEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TPoseSimulationForm::TPoseSimulationForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host) {}

TPoseSimulationForm::~TPoseSimulationForm() = default;

void TPoseSimulationForm::addCameraGroup(QWidget* simulation, QBoxLayout* row)
{
    TSimulationCameraControls camera;
    row->addWidget(MakeSimulationCameraGroup(simulation, camera));
    // MakeSimulationCameraGroup fills the struct; its pointers are kept so later code can read the
    // controls.
    InteriorNoiseBox = camera.InteriorNoise;
    DistortionBox = camera.Distortion;
    OptionsButton = camera.Options;
}

QGroupBox* TPoseSimulationForm::makeRunGroup(const QString& logName)
{
    TSimulationRunControls run;
    // Remembering the suggested name lets mayWriteLog pass it without asking.
    proposedLog_ = logName;
    QGroupBox* group = MakeSimulationRunGroup(this, logName, run);
    CountEdit = run.Count;
    RunLabel = run.Run;
    ErrorLabel = run.Error;
    LogBox = run.Log;
    LogEdit = run.LogName;
    ShowLogButton = run.ShowLog;
    CalculateButton = run.Calculate;
    return group;
}

// Returns true without asking for the proposed name or the one path already agreed to. Otherwise
// it asks ConfirmFileReplace: refusal shows a status text and returns false, consent stores the
// absolute path. Only one agreed path is kept, so agreeing to another file drops the earlier one.
bool TPoseSimulationForm::mayWriteLog(const QString& name)
{
    // Comparing absolute paths makes a relative and an absolute spelling of the same log match.
    const QString path = QFileInfo(ProtocolFileName(name)).absoluteFilePath();
    if (name == proposedLog_ || path == agreedLog_)
        return true;
    // Mends a file replaced unasked: the log's name is typed, and any file of the folder may carry it.
    if (!ConfirmFileReplace(path)) {
        if (host_)
            host_->ShowStatusText(2, QStringLiteral("Not calculated: %1 was kept").arg(QFileInfo(path).fileName()));
        return false;
    }
    agreedLog_ = path;
    return true;
}

QString TPoseSimulationForm::PoseValueCaption(int k)
{
    const char* captions[] = {"Xo", "Yo", "Zo", "w", "j", "k"};
    // The clamp keeps the index inside the table: -1 yields "Xo" and 9 yields "k". Indices 3 and
    // up are shown in the symbol font.
    const QString caption = QLatin1String(captions[std::clamp(k, 0, 5)]);
    return k < 3 ? caption : SymbolFontText(caption);
}

QGridLayout* TPoseSimulationForm::makePoseResultGrid(QGroupBox* result)
{
    auto* resultGrid = new QGridLayout(result);
    // Row 0 holds the captions in columns 1 to 6, rows 1 to 3 hold mean, sigma and span, and
    // column 0 holds the row labels; k = 3 lands in column 4.
    for (int k = 0; k < 6; ++k) {
        resultGrid->addWidget(new QLabel(PoseValueCaption(k), result), 0, k + 1);
        MeanEdits[size_t(k)] = poseSimResultEdit(result);
        SigmaEdits[size_t(k)] = poseSimResultEdit(result);
        SpanEdits[size_t(k)] = poseSimResultEdit(result);
        resultGrid->addWidget(MeanEdits[size_t(k)], 1, k + 1);
        resultGrid->addWidget(SigmaEdits[size_t(k)], 2, k + 1);
        resultGrid->addWidget(SpanEdits[size_t(k)], 3, k + 1);
    }
    resultGrid->addWidget(new QLabel(QStringLiteral("Orientation data"), result), 1, 0);
    resultGrid->addWidget(new QLabel(QStringLiteral("Sigma"), result), 2, 0);
    resultGrid->addWidget(new QLabel(QStringLiteral("Span"), result), 3, 0);
    return resultGrid;
}

void TPoseSimulationForm::fillImageBox()
{
    // The box is filled in ProjectImages order, so a box index is also a list index.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ImageBox->addItem(ProjectImages.Key(i));
    connect(ImageBox, &QComboBox::activated, this, [](int index) {
        // A pick from the box changes the global CurrentImage only when the index is valid.
        if (ProjectImages.IsValidIndex(index))
            CurrentImage = ProjectImages.Object(index);
    });
}

void TPoseSimulationForm::showCurrentImage()
{
    // Blocks the box's signals while it follows CurrentImage; a null image clears the selection
    // with -1.
    const QSignalBlocker block(ImageBox);
    ImageBox->setCurrentIndex(CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1);
}

TImageRecord* TPoseSimulationForm::chosenImage() const
{
    const int index = ImageBox->currentIndex();
    // Reads the box rather than CurrentImage; returns null when nothing is selected.
    return ProjectImages.IsValidIndex(index) ? ProjectImages.Object(index) : nullptr;
}

void TPoseSimulationForm::compactRows()
{
    // Only layouts that already exist are found, so this runs after the groups are built.
    // Horizontal box rows keep their spacing.
    for (QGridLayout* grid : findChildren<QGridLayout*>())
        grid->setVerticalSpacing(2);
    for (QBoxLayout* box : findChildren<QBoxLayout*>())
        if (box->direction() == QBoxLayout::TopToBottom)
            box->setSpacing(2);
}

void TPoseSimulationForm::connectButtons(const QString& helpTopic, std::function<void()> calculate)
{
    // The callable is moved into the lambda and lives as long as the connection.
    connect(CalculateButton, &QPushButton::clicked, this, [calculate = std::move(calculate)] { calculate(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this,
            [helpTopic] { Services().OpenManualAt(ApplicationSettings.ManualFile, helpTopic); });
}

int TPoseSimulationForm::runHostDialog(const char* name, int page)
{
    // Without a host nothing is shown, and the result is Rejected.
    return host_ ? RunRegisteredDialog(*host_, this, name, page) : int(QDialog::Rejected);
}

int TPoseSimulationForm::runLoop(std::function<bool(int, int)>& progress, const std::function<int()>& loop)
{
    TSimulationLoopGuard guard(this, host_, {CalculateButton, CloseButton});
    // The lambda captures the guard and the form by reference, so loop may call progress only
    // while runLoop runs. done 3 of total 10 shows "3/10", and guard.Step decides the return
    // value.
    progress = [&](int done, int total) {
        RunLabel->setText(QString::number(done) + QLatin1Char('/') + QString::number(total));
        return guard.Step(done, total);
    };
    return loop();
}

void TPoseSimulationForm::showPoseStatistics(const std::array<double, 6>& mean, const std::array<double, 6>& sigma,
                                             const std::array<double, 6>& minimum,
                                             const std::array<double, 6>& maximum)
{
    for (int k = 0; k < 6; ++k) {
        const bool angle = k >= 3;
        const UnitFamily family = angle ? AngleFamily : LengthFamily;
        const int unit = angle ? LayoutSettings.AngleUnits : LayoutSettings.MetricUnitsObject;
        // A negative decimals setting counts as 0, then 4 more are added: DecimalsObject 3 gives 7
        // places.
        const int decimals = std::max(0, angle ? LayoutSettings.DecimalsAngle : LayoutSettings.DecimalsObject) + 4;
        const size_t i = size_t(k);
        ShowSimulationValue(MeanEdits[i], FormatValueUnit(mean[i], family, unit, 0, decimals, false));
        ShowSimulationValue(SigmaEdits[i], FormatValueUnit(sigma[i], family, unit, 0, decimals, false));
        // The span is maximum minus minimum, in the same unit as the mean.
        ShowSimulationValue(SpanEdits[i], FormatValueUnit(maximum[i] - minimum[i], family, unit, 0, decimals, false));
    }
}
