#pragma once
// The camera table: the main parameters of every camera of the project side by side, one column
// per camera, saved as ";"-separated text or copied as tab-separated text. The grid's cells and
// texts are plain functions; TCameraTableForm only shows them.

#include <QChar>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QTableView;
class TCameraListStructure;

inline constexpr int CameraTableRows = 20;

// A real in the shortest general form of up to 15 significant digits with that decimal separator.
QString CameraTableNumber(double value, QChar decimalSeparator);
// The grid by rows: column 0 the labels, then one column per camera in list order (at least one,
// empty without cameras); row 0 the camera names.
std::vector<QStringList> CameraTableCells(const TCameraListStructure& cameras, QChar decimalSeparator);
// Every cell followed by ";", every row by a line break.
QString CameraTableSaveText(const std::vector<QStringList>& cells);
// Every cell followed by a tab, every row by a carriage return alone.
QString CameraTableCopyText(const std::vector<QStringList>& cells);
// Writes the save text; a failed write keeps the previous file. 0 or the file status.
int WriteCameraTable(const QString& fileName, const std::vector<QStringList>& cells);

class TCameraTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TCameraTableForm(QWidget* parent = nullptr);

    // Fills the grid from the project's cameras.
    void FormShow();
    // Save (asks for the file), Copy, Help.
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn3Click();
    // Saves to the file; false (after the error message) when the write failed.
    bool SaveTo(const QString& fileName);

    const std::vector<QStringList>& Cells() const { return cells_; }
    QTableView* StringGrid1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QStringList> cells_;
};
