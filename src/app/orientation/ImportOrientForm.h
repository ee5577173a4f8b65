#pragma once
// The modal "Import Orientations" dialog for text files of any layout: the file as a table whose
// header assigns each column's meaning, units, a comparison of a row with an image's orientation,
// and Accept for one image or, synchronized, for every selected image found in the file. A thin view
// over TImportOrientState; the table is a view over its token grid.

#include "OrientationImport.h"
#include "ProjectBound.h"

#include <QAbstractTableModel>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;
class QToolButton;
class TMainServices;

// The file's rows under the column assignments (the horizontal header).
class TImportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TImportGridModel(TImportOrientState& state, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // After the state's grid was read again.
    void Reload();
    void AssignmentChanged(int column);
    // Matching image-number cells drawn red while synchronized.
    void SetSynchronized(bool on);

private:
    TImportOrientState& state_;
    bool synchronized_ = false;
};

class TImportOrientForm : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    TImportOrientForm(TMainServices& host, QWidget* parent);
    ~TImportOrientForm() override;
    // The project closes: its images go from the list.
    void DropProject() override;
    // An image about to be freed leaves the list.
    void ForgetRecord(const TFreedRecord& freed) override;

    // The opener's hand-over (also as the properties "FileName" and "Images", image number texts).
    QString FileName;
    QStringList ImageTexts;

    void FormShow();
    // A click in the table: a data row parses and shows; the header shows the column chooser.
    void StringGrid1RowClick(int row);
    void StringGrid1HeaderClick(int column);
    void ComboBox3Select(int index);
    void ListBox1Click();
    void SpeedButton1Click();
    void BitBtn1Click();
    void ShowValues();
    void Synchronize();

    TImportOrientState& State() { return state_; }
    TImportGridModel& GridModel() { return *model_; }

    QGroupBox* GroupBox1 = nullptr;  // Images
    QListWidget* ListBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // Exterior orientation
    QTableWidget* StringGrid2 = nullptr;
    QPushButton* BitBtn1 = nullptr;     // Accept
    QToolButton* SpeedButton1 = nullptr;  // Synchronize
    QGroupBox* GroupBox3 = nullptr;     // Input
    QTableView* StringGrid1 = nullptr;
    QComboBox* ComboBox3 = nullptr;     // column chooser
    QCheckBox* CheckBox1 = nullptr;     // Unit Position
    QComboBox* ComboBox36 = nullptr;
    QCheckBox* CheckBox3 = nullptr;     // Unit Angle
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;           // Delimiter
    QCheckBox* CheckBox5 = nullptr;     // Tab
    QCheckBox* CheckBox2 = nullptr;     // Blank
    QLineEdit* Edit2 = nullptr;
    QLabel* Label5 = nullptr;           // Decimal point
    QComboBox* ComboBox2 = nullptr;
    QLabel* Label6 = nullptr;           // Comment char
    QLineEdit* Edit10 = nullptr;
    QPushButton* OkButton = nullptr;    // Close
    QPushButton* BitBtn2 = nullptr;     // Help

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readSettings();
    std::vector<TImageRecord*> selectedImages() const;
    TMainServices& host_;
    TImportOrientState state_;
    TImportGridModel* model_ = nullptr;
    int chooserColumn_ = -1;
    bool filling_ = false;
};
