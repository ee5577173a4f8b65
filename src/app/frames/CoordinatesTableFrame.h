#pragma once
// The bottom-docked "Coordinates" frame: a table view over a snapshot of the current image's (or
// every image's) image points or the current object's (or every object's) object points. A row
// click selects the point for the measuring frames and can centre the image windows on it.

#include "FrameRegistry.h"

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;
class TPointTableModel;
struct TPointRow;

class TFramePoints : public TFrame {
    Q_OBJECT
public:
    TFramePoints(TMainServices& host, QWidget* parent);

    void InitFrame() override;
    void RefreshView() override;
    // The rows and the count in the title were the closed project's.
    void DropProject() override;

    // Rebuilds the table for kind 0 (image points) or 1 (object points).
    void FillTable(int kind);
    // Selects, focuses and shows the first row of that point number.
    void SelectPoint(int number);

    void ListView1Click();
    // Edits the point of the selected row in its dialog (object points; image points once their
    // dialog is registered).
    void Bearbeiten1Click();
    void Loeschen1Click();
    void AlleAuswaehlen1Click();
    void Auswahlumkehren1Click();
    // Marks rows in the point selection dialog; on OK its rows and selection become the table's.
    void Punkteauswaehlen1Click();
    void TabelleKopieren1Click();
    void ColumnClick(int column);
    void spCloseFrameClick();

    int TableKind = 0;

    QLabel* Panel2 = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QToolButton* spFrameHelp = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "All elements"
    QComboBox* ComboBox1 = nullptr;  // which image windows follow a row click
    QCheckBox* CheckBox2 = nullptr;  // "Color map"
    QTableView* ListView1 = nullptr;
    TPointTableModel* Model = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Bearbeiten1 = nullptr;       // "&Edit"
    QAction* Punkteauswaehlen1 = nullptr;  // "&Select points"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Commands whose dialog is not registered stay hidden; Edit waits for its kind's dialog.
    void updateCommands();
    void editImagePoint(const TPointRow& row);
    // The current row when it is selected, else the first selected row; -1 without one.
    int selectedRow() const;

    std::array<int, 9> columnSign_{};  // +1: the next click sorts ascending
};
