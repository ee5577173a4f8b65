#pragma once
// The common frame of the resection and 6DOF simulations: both choose an image, add camera noise,
// run a Monte-Carlo loop and show the six orientation values (mean, sigma, span), so the controls
// and their wiring are built once here.
#include <QDialog>

#include <array>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TImageRecord;
class TMainServices;

class TPoseSimulationForm : public QDialog {
    Q_OBJECT
public:
    ~TPoseSimulationForm() override;

    QComboBox* ImageBox = nullptr;
    QCheckBox* InteriorNoiseBox = nullptr;
    QCheckBox* DistortionBox = nullptr;
    QPushButton* OptionsButton = nullptr;
    QLineEdit* CountEdit = nullptr;
    QLabel* RunLabel = nullptr;
    QLabel* ErrorLabel = nullptr;
    QCheckBox* LogBox = nullptr;
    QLineEdit* LogEdit = nullptr;
    QPushButton* ShowLogButton = nullptr;
    QPushButton* CalculateButton = nullptr;
    std::array<QLineEdit*, 6> MeanEdits{}, SigmaEdits{}, SpanEdits{};
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    TPoseSimulationForm(TMainServices* host, QWidget* parent);

    // The "Camera parameters" group, added to the simulation group's row.
    void addCameraGroup(QWidget* simulation, QBoxLayout* row);
    // The "Calculation" group with its log file name.
    QGroupBox* makeRunGroup(const QString& logName);
    // The "Result" group's grid: captions, then rows of mean, sigma and span for Xo Yo Zo w j k.
    QGridLayout* makePoseResultGrid(QGroupBox* result);
    // The caption of pose value k (0..5): "Xo", "Yo", "Zo", then the Symbol-font "w", "j", "k" shown
    // as omega, phi, kappa.
    static QString PoseValueCaption(int k);
    // Fills the image box with the project's images; choosing one makes it the current image.
    void fillImageBox();
    // The current image in the image box, without the choice signal.
    void showCurrentImage();
    // The image of the image box. The dialog computes on it: activating an image window (as the main
    // window does when it is activated again) changes the current image behind the dialog's back.
    TImageRecord* chosenImage() const;
    // Rows closer than the style's spacing: the tallest of these forms must fit a 768-pixel screen.
    void compactRows();
    // Close, Help (manual at the topic) and Calculate.
    void connectButtons(const QString& helpTopic, std::function<void()> calculate);
    // Runs a host dialog (options, image properties) at a page; Rejected when there is none.
    int runHostDialog(const char* name, int page);
    // Runs the loop with the progress window, the run counter and Calculate and Close disabled.
    int runLoop(std::function<bool(int, int)>& progress, const std::function<int()>& loop);
    // Position in object units and angles in angle units, four decimals more than the settings'.
    void showPoseStatistics(const std::array<double, 6>& mean, const std::array<double, 6>& sigma,
                            const std::array<double, 6>& minimum, const std::array<double, 6>& maximum);
    // Whether the log named in the edit may be written: an existing file under a name typed in place
    // of the proposed one is asked about once; No says in the status bar that nothing was calculated.
    bool mayWriteLog(const QString& name);

    TMainServices* host_ = nullptr;

private:
    QString proposedLog_;  // the log name the window proposes, rewritten by every run as a protocol
    QString agreedLog_;    // the file the user agreed to replace, or this window wrote
};
