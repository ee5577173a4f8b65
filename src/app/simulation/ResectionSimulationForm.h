#pragma once
// Simulation > Resection: Monte Carlo of the current image's resection (or DLT) against a reference
// object; the project is only read.
#include "PoseSimulationForm.h"

#include <array>
#include <vector>

class QAbstractTableModel;
class QRadioButton;
class QTableView;
class TBodyRecord;

class TSimuResectForm : public TPoseSimulationForm {
    Q_OBJECT
public:
    explicit TSimuResectForm(TMainServices* host, QWidget* parent = nullptr);
    ~TSimuResectForm() override;

    // Refills the point list and shows the noise settings.
    void ShowReferencePoints();
    // Calculate; the status (0 also when nothing could start).
    int RechnenButtonClick();
    // The checked point numbers of the list.
    std::vector<int> CheckedNumbers() const;
    void SetPointChecked(int row, bool checked);

    QComboBox* ObjectBox = nullptr;
    QTableView* PointList = nullptr;
    QRadioButton* ResectionButton = nullptr;
    QRadioButton* DltButton = nullptr;
    QCheckBox* ObjectNoiseBox = nullptr;
    std::array<QLineEdit*, 3> ObjectSigmaEdits{};
    QCheckBox* ImageNoiseBox = nullptr;
    std::array<QLineEdit*, 2> ImageSigmaEdits{};
    QCheckBox* CreateBox = nullptr;
    QRadioButton* MeanValuesButton = nullptr;
    QRadioButton* NominalButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TBodyRecord* reference() const;
    QAbstractTableModel* model_ = nullptr;
};

void RegisterSimuResectForm();
