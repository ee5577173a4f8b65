#pragma once
// Simulation > Resection: Monte Carlo of the current image's resection (or DLT) against a reference
// object; the project is only read.
#include <QDialog>

#include <array>
#include <vector>

class QAbstractTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TMainServices;
class TBodyRecord;

class TSimuResectForm : public QDialog {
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

    QComboBox* ImageBox = nullptr;
    QComboBox* ObjectBox = nullptr;
    QTableView* PointList = nullptr;
    QRadioButton* ResectionButton = nullptr;
    QRadioButton* DltButton = nullptr;
    QCheckBox* ObjectNoiseBox = nullptr;
    std::array<QLineEdit*, 3> ObjectSigmaEdits{};
    QCheckBox* ImageNoiseBox = nullptr;
    std::array<QLineEdit*, 2> ImageSigmaEdits{};
    QCheckBox* CreateBox = nullptr;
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
    QRadioButton* MeanValuesButton = nullptr;
    QRadioButton* NominalButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TBodyRecord* reference() const;
    TMainServices* host_ = nullptr;
    QAbstractTableModel* model_ = nullptr;
};

void RegisterSimuResectForm();
