#pragma once
// Simulation > 6DOF: Monte Carlo of a single-camera six-degree-of-freedom measurement of a locator
// object (a probe with a probing tip) against a reference object. Calculate replaces the current
// image's points by simulated ones and marks the project modified.
#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBodyRecord;
class TMainServices;

class TSimu6dofForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimu6dofForm(TMainServices* host, QWidget* parent = nullptr);
    ~TSimu6dofForm() override;

    // Refills the probing-tip list and shows the noise settings.
    void ShowSettings();
    // Calculate; the status (0 also when nothing could start).
    int RechnenButtonClick();

    QComboBox* ImageBox = nullptr;
    QPushButton* ImageButton = nullptr;  // "..."
    QComboBox* ReferenceImageBox = nullptr;
    QComboBox* LocatorImageBox = nullptr;
    QComboBox* ReferenceObjectBox = nullptr;  // first entry: not chosen
    QComboBox* LocatorObjectBox = nullptr;
    QComboBox* TipBox = nullptr;
    std::array<QLabel*, 3> TipLabels{};
    std::array<QLineEdit*, 6> NominalEdits{};
    QCheckBox* ResectionOnlyBox = nullptr;
    QCheckBox* InitialValuesBox = nullptr;
    QCheckBox* ReferenceObjectNoise = nullptr;
    QLineEdit* ReferenceObjectSigma = nullptr;
    QCheckBox* ReferenceImageNoise = nullptr;
    QLineEdit* ReferenceImageSigma = nullptr;
    QCheckBox* LocatorObjectNoise = nullptr;
    QLineEdit* LocatorObjectSigma = nullptr;
    QCheckBox* LocatorImageNoise = nullptr;
    QLineEdit* LocatorImageSigma = nullptr;
    QPushButton* CopyToLocatorButton = nullptr;
    QPushButton* CopyToReferenceButton = nullptr;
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
    std::array<QLineEdit*, 3> TipMeanEdits{}, TipSigmaEdits{};
    QPushButton* ResultButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TBodyRecord* chosen(QComboBox* box, bool optional) const;
    void fillTips();
    void resectionOnlyChanged();
    TMainServices* host_ = nullptr;
};

void RegisterSimu6dofForm();
