#pragma once
// Simulation > Spatial intersection: Monte-Carlo runs of forward intersection over the chosen images
// and object, with noise switches, progress and abort, the statistics, distance errors, the protocol
// and the result as a new object.
#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TMainServices;

class TSimuIntersectForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimuIntersectForm(TMainServices& host, QWidget* parent = nullptr);

    // The calculation; false when nothing ran (invalid N, fewer than two images, no points) or it
    // was aborted.
    bool Calculate();
    bool Running() const { return running_; }
    // Stops a running calculation after its current run.
    void AbortCalculation() { abort_ = true; }
    // 0 none, 1 all, 2 invert.
    void SelectImages(int how);
    void FillLengthList();
    // The checked distance rows as text, one line per row ending with "\r".
    QString DistanceText() const;

    QListWidget* ListImages = nullptr;
    QListWidget* ListObjects = nullptr;
    QCheckBox* CheckNewObject = nullptr;     // "Create new object"
    QLineEdit* EditNewObject = nullptr;
    QCheckBox* CheckSaveAll = nullptr;       // "Alle speichern"
    QLineEdit* EditRuns = nullptr;           // "Number of simulations"
    QCheckBox* CheckCreateCoords = nullptr;  // "Create image coordinates"
    QCheckBox* CheckApplyDist = nullptr;     // "Apply distortion"
    QCheckBox* CheckCorrectDist = nullptr;   // "Correct distortion"
    QCheckBox* CheckLengths = nullptr;       // "Length measuring errors"
    QPushButton* ButtonCalculate = nullptr;
    QPushButton* ButtonAbort = nullptr;
    QLabel* LabelCounter = nullptr;          // "0/1"
    QLabel* LabelRemaining = nullptr;        // "0 sec"
    std::array<QCheckBox*, 3> NoiseChecks{}; // image coordinates, exterior, interior orientation
    QPushButton* ButtonOptions = nullptr;
    std::array<QLabel*, 6> LabelSigma{};     // sX, sY, sZ and their maxima
    QLabel* LabelMaxError = nullptr;
    QLabel* LabelMaxPoint = nullptr;
    std::array<QLabel*, 6> LabelRms{};       // RMS X, Y, Z and their maxima
    QTreeWidget* ListDistances = nullptr;
    QLabel* LabelMeanDev = nullptr;
    QLabel* LabelMaxDev = nullptr;
    QLabel* LabelMaxDevName = nullptr;
    QPushButton* ButtonCopy = nullptr;
    QRadioButton* RadioSigma = nullptr;
    QRadioButton* RadioRms = nullptr;
    QPushButton* ButtonLog = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QMenu* PopupImages = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCalculate();
    void showNoiseSwitches(bool showing);
    void setRunning(bool running);

    TMainServices& host_;
    bool running_ = false;
    bool abort_ = false;
};

void RegisterSimuIntersectForm();
