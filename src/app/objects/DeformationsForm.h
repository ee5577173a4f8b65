#pragma once
// Objects > Deformations: two bodies compared point by point (differences, statistics, protocol),
// the differences stored as an object or exported, and object 2 renumbered after object 1.
#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;
class QToolButton;
class TMainServices;

class TDeformationsForm : public QDialog {
    Q_OBJECT
public:
    explicit TDeformationsForm(TMainServices* host, QWidget* parent = nullptr);

    void Calculate();
    void Save();
    // The file name gets the extension of the filter entry (1 text, 2 CSV); the status.
    int ExportTo(const QString& file, int filterIndex);
    void Export();
    void Synchronize();

    QComboBox* ComboBox1 = nullptr;  // object 1
    QComboBox* ComboBox2 = nullptr;  // object 2
    QComboBox* ComboBox3 = nullptr;  // target of Save
    QComboBox* ComboBox4 = nullptr;  // method
    QTableWidget* ListView1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // Calculate
    QPushButton* BitBtn2 = nullptr;  // Close
    QPushButton* BitBtn3 = nullptr;  // Help
    QPushButton* BitBtn4 = nullptr;  // Save
    QPushButton* BitBtn5 = nullptr;  // Export
    QPushButton* BitBtn6 = nullptr;  // Synchronize
    QToolButton* SpeedButton1 = nullptr;  // protocol

protected:
    void showEvent(QShowEvent* event) override;
};

void RegisterDeformationDialogs();
