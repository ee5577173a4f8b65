/*
 * Shows the progress of a simulation loop and supplies building blocks shared by the simulation
 * dialogs. The guard's constructor disables the given widgets, opens a window-modal progress
 * dialog and shows the host's progress bar. Step updates both bars whenever the percent changes,
 * processes events and reports whether the loop may go on. The destructor closes the dialog,
 * resets and hides the bar, and re-enables the widgets it disabled. Free helpers check a new
 * object's name, show a result value in an edit that widens, and build the camera and calculation
 * groups, handing their controls back through the structs.
 */
#include "SimulationLoopGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "Bodies.h"
#include "GreyedReason.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "TextFiles.h"

TSimulationLoopGuard::TSimulationLoopGuard(QWidget* owner, TMainServices* host, std::vector<QWidget*> disabled)
    : host_(host)
{
    // Only widgets that are enabled now are recorded, so the destructor re-enables just these and
    // leaves widgets that were already disabled as they were.
    for (QWidget* w : disabled) {
        if (w && w->isEnabled()) {
            EnableOrSayWhy(w, QStringLiteral("The simulation is running: Abort in the progress window stops it"));
            disabled_.emplace_back(w);
        }
    }
    // The range 0 to 100 matches the percent Step computes. Auto close and auto reset are off so
    // that reaching 100 neither hides nor resets the dialog before the destructor closes it.
    progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Simulation"), QStringLiteral("Abort"), 0, 100, owner);
    progress_->setObjectName(QStringLiteral("SimulationProgress"));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    // The abort button cancels; Esc only rejects the dialog, which must stop the loop as well.
    QObject::connect(progress_.get(), &QProgressDialog::canceled, [this] { aborted_ = true; });
    QObject::connect(progress_.get(), &QDialog::rejected, [this] { aborted_ = true; });
    if (host_)
        host_->ShowProgressBar();
}

TSimulationLoopGuard::~TSimulationLoopGuard()
{
    progress_->close();
    if (host_) {
        host_->SetProgressPosition(0);
        host_->HideProgressBar();
    }
    // The QPointer entries turn null when a widget is deleted while the loop runs, and those are
    // skipped.
    for (const QPointer<QWidget>& w : disabled_)
        if (w)
            EnableOrSayWhy(w, QString());
}

bool TSimulationLoopGuard::Step(int done, int count)
{
    // A count of zero or less gives 0 instead of dividing by zero. Example: done 1 of count 3
    // gives 33.3, rounded to 33; done 2 of 3 gives 67.
    const int percent = count > 0 ? static_cast<int>(std::lround(100.0 * done / count)) : 0;
    // The bars are only set when the percent changes, so a loop of 2000 steps updates them at most
    // about 100 times.
    if (percent != shown_) {
        shown_ = percent;
        progress_->setValue(percent);
        if (host_)
            host_->SetProgressPosition(percent);
    }
    // Without this the Abort button, Esc and the host's abort would never be seen while the loop
    // runs, and aborted_ would stay false.
    QApplication::processEvents();
    // Any one of the three abort sources stops the loop: the signals connected in the constructor,
    // the dialog's own cancel flag, or the host's progress bar.
    return !aborted_ && !progress_->wasCanceled() && !(host_ && host_->ProgressAborted());
}

bool CheckNewSimulationObjectName(const QString& name)
{
    QString text;
    TBodyRecord* existing = nullptr;
    // The name is trimmed both for the empty check and for the lookup, so "  A " clashes with an
    // object named "A".
    if (name.trimmed().isEmpty())
        text = QStringLiteral("Enter a name for the new object.");
    else if (ProjectObjects.GetBody(name.trimmed(), existing) >= 0)
        text = QStringLiteral("An object named \"") + name.trimmed() +
               QStringLiteral("\" already exists. Enter another name for the new object.");
    if (text.isEmpty())
        return true;
    ShowMessageBox(text, MessageKind::Warning, ButtonSet({MessageButton::OK}));
    return false;
}

void ShowSimulationValue(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // The 16 pixels leave room for the frame. The width only ever grows, so a shorter later value
    // keeps the wider edit.
    const int needed = edit->fontMetrics().horizontalAdvance(text) + 16;
    if (edit->minimumWidth() < needed)
        edit->setMinimumWidth(needed);
    // With the cursor at the start, a value longer than the edit shows its beginning.
    edit->setCursorPosition(0);
}

QGroupBox* MakeSimulationCameraGroup(QWidget* parent, TSimulationCameraControls& controls)
{
    auto* group = new QGroupBox(QStringLiteral("Camera parameters"), parent);
    auto* layout = new QVBoxLayout(group);
    controls.InteriorNoise = new QCheckBox(QStringLiteral("Noise to camera data"), group);
    controls.Distortion = new QCheckBox(QStringLiteral("Apply distortion"), group);
    controls.Options = new QPushButton(QStringLiteral("Options"), group);
    layout->addWidget(controls.InteriorNoise);
    layout->addWidget(controls.Distortion);
    layout->addWidget(controls.Options);
    return group;
}

QGroupBox* MakeSimulationRunGroup(QWidget* parent, const QString& logName, TSimulationRunControls& controls)
{
    auto* group = new QGroupBox(QStringLiteral("Calculation"), parent);
    auto* grid = new QGridLayout(group);
    controls.Count = new QLineEdit(QStringLiteral("2000"), group);
    controls.Run = new QLabel(group);
    controls.Error = new QLabel(group);
    controls.Log = new QCheckBox(QStringLiteral("Output log file"), group);
    controls.LogName = new QLineEdit(logName, group);
    controls.ShowLog = new QPushButton(QStringLiteral("Log"), group);
    controls.Calculate = new QPushButton(QStringLiteral("Calculate"), group);
    grid->addWidget(new QLabel(QStringLiteral("Number of simulations"), group), 0, 0);
    grid->addWidget(controls.Count, 0, 1);
    grid->addWidget(controls.Run, 0, 2);
    grid->addWidget(controls.Error, 0, 3);
    grid->addWidget(controls.Log, 1, 0);
    grid->addWidget(controls.LogName, 1, 1);
    grid->addWidget(controls.ShowLog, 1, 2);
    grid->addWidget(controls.Calculate, 1, 3);
    QLineEdit* name = controls.LogName;
    // The log name is read at click time, so a name typed after the group was built is the one
    // shown.
    QObject::connect(controls.ShowLog, &QPushButton::clicked, group, [group, name] {
        TMemoForm memo(group->window());
        memo.ShowTextFile(ProtocolFileName(name->text().trimmed()));
    });
    return group;
}
