#pragma once
// Simulation > 6DOF: Monte Carlo of a single-camera six-degree-of-freedom measurement of a locator
// object (a probe with a probing tip) against a reference object. Calculate replaces the current
// image's points by simulated ones and marks the project modified.
#include "PoseSimulationForm.h"

#include <array>

class TBodyRecord;

class TSimu6dofForm : public TPoseSimulationForm {
    Q_OBJECT
public:
    explicit TSimu6dofForm(TMainServices* host, QWidget* parent = nullptr);
    ~TSimu6dofForm() override;

    // Refills the probing-tip list and shows the noise settings.
    void ShowSettings();
    // Calculate; the status (0 also when nothing could start).
    int RechnenButtonClick();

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
    std::array<QLineEdit*, 3> TipMeanEdits{}, TipSigmaEdits{};
    QPushButton* ResultButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TBodyRecord* chosen(QComboBox* box, bool optional) const;
    // The object whose coded points are offered and shown as the probing tip: the one Calculate takes.
    TBodyRecord* tipLocator() const;
    void fillTips();
    void resectionOnlyChanged();
};

void RegisterSimu6dofForm();
