#pragma once
// The progress of a Monte-Carlo loop in a dialog: a progress window with an abort button (Esc
// aborts too), the main window's progress bar, and the dialog's buttons that must not re-enter the
// loop (Calculate, Close) disabled until the loop ends. Events are processed at every step.

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressDialog;
class QWidget;
class TMainServices;

class TSimulationLoopGuard {
public:
    TSimulationLoopGuard(QWidget* owner, TMainServices* host, std::vector<QWidget*> disabled);
    ~TSimulationLoopGuard();
    TSimulationLoopGuard(const TSimulationLoopGuard&) = delete;
    TSimulationLoopGuard& operator=(const TSimulationLoopGuard&) = delete;

    // One step done of count; false when the user aborted.
    bool Step(int done, int count);

private:
    std::unique_ptr<QProgressDialog> progress_;
    TMainServices* host_ = nullptr;
    std::vector<QPointer<QWidget>> disabled_;
    int shown_ = -1;
    bool aborted_ = false;
};

// A simulation's new object needs a name no object has yet; otherwise the user is told why
// nothing is stored and false comes back.
bool CheckNewSimulationObjectName(const QString& name);

// A result value in a read-only edit that widens to show all of it, read from its start.
void ShowSimulationValue(QLineEdit* edit, const QString& text);

// The "Camera parameters" group of the resection and 6DOF simulations.
struct TSimulationCameraControls {
    QCheckBox* InteriorNoise = nullptr;  // "Noise to camera data"
    QCheckBox* Distortion = nullptr;     // "Apply distortion"
    QPushButton* Options = nullptr;
};
QGroupBox* MakeSimulationCameraGroup(QWidget* parent, TSimulationCameraControls& controls);

// The "Calculation" group: number of runs, run and error read-outs, the log switch, its file name
// and viewer (ShowLog opens the log of the project folder), and Calculate.
struct TSimulationRunControls {
    QLineEdit* Count = nullptr;
    QLabel* Run = nullptr;
    QLabel* Error = nullptr;
    QCheckBox* Log = nullptr;
    QLineEdit* LogName = nullptr;
    QPushButton* ShowLog = nullptr;
    QPushButton* Calculate = nullptr;
};
QGroupBox* MakeSimulationRunGroup(QWidget* parent, const QString& logName, TSimulationRunControls& controls);
