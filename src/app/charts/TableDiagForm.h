#pragma once
// The one shared window that shows columns of numbers as a table with statistics and as a line
// diagram. Callers fill it with ClearTable, AddColumn + SetData, SetChartTitles and ShowTable.

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TableDiagModel.h"

struct HistogramChannel;
class QAction;
class QCPGraph;
class QCustomPlot;
class QFrame;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;
class TableDiagGridModel;

class TTableDiagForm : public QDialog {
    Q_OBJECT
public:
    explicit TTableDiagForm(QWidget* parent = nullptr);
    ~TTableDiagForm() override;

    void ClearTable(std::uint8_t kind, std::uint8_t role);
    TTableColumn& AddColumn(int index, std::uint8_t kind, std::uint8_t role, std::uint32_t color, const QString& title);
    void SetChartTitles(const QString& title, const QString& xTitle, const QString& yTitle);
    // Shows the window when hidden and fills grid and diagram from the current columns.
    void ShowTable();

    bool ShowLines = true;
    bool ShowPoints = false;

    TTableDiagModel& Model() { return model_; }
    QCustomPlot* Chart() const { return chart_; }
    QTableView* Grid() const { return grid_; }
    QFrame* ColumnPanel() const { return panel_; }
    TTableColumn* SelectedColumn() const { return selected_; }

    // The grid or the diagram to the clipboard (text, or a bitmap on white).
    void CopyGrid();
    void CopyChart();
    // Writes the grid as ";"-separated lines; false when the file could not be written.
    bool ExportTable(const QString& fileName);
    // A header click: selects that column and shows the panel at the position (grid coordinates).
    void HeaderClicked(int column, const QPoint& at);
    // The panel's role buttons: 0 not plotted, 1 x, 2 y.
    void SetSelectedRole(std::uint8_t role);
    void SetSelectedColor(std::uint32_t color);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // While a modal window is open, the window is that window's, so that it takes input.
    void followModalWindow();
    void returnToOwner();
    void reparentKeepingPlace(QWidget* parent);
    void fillFromColumns();
    void buildChart();
    void popupAt(QWidget* source, const QPoint& pos);
    void exportWithDialog();
    void chooseColor();

    TTableDiagModel model_;
    TableDiagGridModel* gridModel_ = nullptr;
    QTableView* grid_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    std::vector<QPointer<QCPGraph>> series_;
    QMenu* popup_ = nullptr;
    QAction* exportEntry_ = nullptr;
    bool popupOnChart_ = false;
    QFrame* panel_ = nullptr;
    QRadioButton* roleButtons_[3] = {};
    QToolButton* colorButton_ = nullptr;
    TTableColumn* selected_ = nullptr;
    QString chartTitle_;
    QPointer<QWidget> owner_;      // the parent it was made with
    QPointer<QWidget> modalHost_;  // the modal window it belongs to for now
};

// Registers "TTableDiagForm" (one window kept by the main window).
void RegisterTableDiagDialog();
// The window the registry made last; nil before the first use or after it went.
TTableDiagForm* TableDiagWindow();

// The grey-value histogram: "Intensity" 0..255 against "Grey value" (channels 1) or "Red", "Green",
// "Blue" (channels 3); other pictures (channels 0) get no count column.
void ShowHistogramTable(TTableDiagForm& form, const std::array<HistogramChannel, 3>& histogram, int channels);
// A colour profile of (blue, green, red) samples: "Position" against "Intensity" (the red bytes,
// channels 1) or "Red", "Green", "Blue" (channels 3); channels 0 gives no value column.
void ShowProfileTable(TTableDiagForm& form, const std::vector<std::array<std::uint8_t, 3>>& samples, int channels);
