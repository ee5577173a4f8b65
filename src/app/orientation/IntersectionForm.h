#pragma once
// The modal "Intersection" dialog: a thin view over TIntersectionModel. The observation list is a
// table view over the model's rows.

#include "IntersectionModel.h"

#include <QAbstractTableModel>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class TMainServices;

// The rows of the observation list.
class TIntersectionRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void SetRows(std::vector<IntersectionRow> rows);
    const std::vector<IntersectionRow>& Rows() const { return rows_; }

private:
    std::vector<IntersectionRow> rows_;
};

// The question before a calculation replaces points the object holds: which, what else Yes stores
// and that No stores nothing.
QString IntersectionReplaceQuestion(const QString& object, const std::vector<int>& numbers, int newPoints);

// The dialog's state outlives one opening (numbers and index stay between them).
TIntersectionModel& IntersectionState();

class TIntersectForm : public QDialog {
    Q_OBJECT
public:
    TIntersectForm(TMainServices& host, QWidget* parent);
    ~TIntersectForm() override;

    void FormShow();
    void FormClose();
    void RadioButton1Click();
    void Button2Click();
    void RadioButton3Click();
    void Button3Click();
    void FillObservationList();
    void UpdateCounts();
    void ButtonCalcClick();
    void Navigate(TIntersectionModel::Step step);
    void SpeedButton10Click();
    void BitBtn2Click();
    void ShowPoint(const ObjectPointRecord& point, bool computed);
    void ShowResult(const ObjectPointRecord& point, int status, double parallax);

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Label9 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* EditX = nullptr;
    QLineEdit* EditY = nullptr;
    QLineEdit* EditZ = nullptr;
    QLabel* LabelSx = nullptr;
    QLabel* LabelSy = nullptr;
    QLabel* LabelSz = nullptr;
    QLabel* LabelpY = nullptr;
    QLabel* Label19 = nullptr;
    QToolButton* sbFirst = nullptr;
    QToolButton* sbPrevious = nullptr;
    QToolButton* sbNext = nullptr;
    QToolButton* sbLast = nullptr;
    QPushButton* ButtonCalc = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // Save
    QCheckBox* CheckBox2 = nullptr;  // Warning
    QToolButton* SpeedButton10 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTableView* ListView1 = nullptr;
    TIntersectionRowModel* Rows = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // Display
    QLineEdit* Edit1 = nullptr;      // row limit
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn2 = nullptr;  // Help

    // Last calculation's message (for tests and the report).
    QString LastMessage;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TMainServices& host_;
    TIntersectionModel& model_;
};
