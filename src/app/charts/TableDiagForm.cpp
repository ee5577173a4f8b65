/*
 * Keeps the columns in model_ and shows them both as a grid, through TableDiagGridModel, and as a
 * QCustomPlot line diagram. Callers clear the table, add columns, set the titles and call
 * ShowTable, which refills the grid and rebuilds the diagram from the columns. A header click
 * opens a small panel whose role buttons and colour button write into the selected column and
 * rebuild only the diagram. When a modal window is active at ShowTable, the form is reparented to
 * it, and it returns to its first parent once that window is hidden by the program. The free
 * functions at the end register the single instance and fill it with histogram or colour-profile
 * columns.
 */
#include "TableDiagForm.h"
#include "FrameParts.h"

#include "ModalRun.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "ChartAdapter.h"
#include "DiagramOptionsForm.h"
#include "FrameRegistry.h"
#include "Histograms.h"
#include "MessageForms.h"
#include "OutputFile.h"
#include "SaveFileDialog.h"
#include "Services.h"
#include "Settings.h"

namespace {
const QString kTableDiagHelpKeyword = QStringLiteral("Fenster_Diagrammfenster");

// Colours are packed with red in the low byte, then green, then blue; for example 0x8000 gives (0,
// 128, 0) and 0xFF0000 gives (0, 0, 255).
QColor tableDiagQColor(std::uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Inverse of tableDiagQColor; the alpha channel is dropped, so (0, 128, 0) packs back to 0x8000.
std::uint32_t tableDiagTColor(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

void tableDiagAxisFormat(QCPAxis& axis, std::uint8_t kind)
{
    // Real values keep their decimals: a thousands format without decimals would label a tick at 2.5 as 3.
    if (kind == 1) {
        axis.setNumberFormat(QStringLiteral("gb"));
        axis.setNumberPrecision(6);
    } else {
        axis.setNumberFormat(QStringLiteral("f"));
        axis.setNumberPrecision(0);
    }
}
}  // namespace

// The grid's rows below the header row; the header row is the view's horizontal header.
class TableDiagGridModel : public QAbstractTableModel {
public:
    explicit TableDiagGridModel(TTableDiagModel& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

    // An empty reset: the columns change in the model beforehand, and this only makes the view
    // reread the row and column counts and every cell.
    void Refill()
    {
        beginResetModel();
        endResetModel();
    }
    // Grid row 0 is shown as the horizontal header, so the view has one row fewer; with
    // GridRowCount 11 the view has 10 rows, and view row 0 reads grid row 1.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : table_.GridRowCount() - 1; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : table_.ColumnCount(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return table_.GridCell(index.row() + 1, index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return table_.GridCell(0, section);
        return {};
    }

private:
    TTableDiagModel& table_;
};

TTableDiagForm::TTableDiagForm(QWidget* parent) : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Table"));
    setModal(false);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* dataBox = new QGroupBox(QStringLiteral("Data"), splitter);
    auto* dataLayout = new QVBoxLayout(dataBox);
    grid_ = new QTableView(dataBox);
    gridModel_ = new TableDiagGridModel(model_, this);
    grid_->setModel(gridModel_);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Row names in the first column show whole whenever the data change.
    connect(gridModel_, &QAbstractItemModel::modelReset, grid_, [this] { grid_->resizeColumnsToContents(); });
    connect(gridModel_, &QAbstractItemModel::layoutChanged, grid_, [this] { grid_->resizeColumnsToContents(); });
    dataLayout->addWidget(grid_);

    auto* chartBox = new QGroupBox(QStringLiteral("Diagram"), splitter);
    auto* chartLayout = new QVBoxLayout(chartBox);
    chart_ = new QCustomPlot(chartBox);
    // A new top row holds a text element that serves as the chart title; SetChartTitles finds it
    // again at cell (0, 0).
    chart_->plotLayout()->insertRow(0);
    chart_->plotLayout()->addElement(0, 0, new QCPTextElement(chart_, QString()));
    chart_->legend->setVisible(true);
    chart_->setContextMenuPolicy(Qt::CustomContextMenu);
    chartLayout->addWidget(chart_);
    splitter->setStretchFactor(1, 1);

    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    auto* helpButton = new QPushButton(QStringLiteral("Help"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton);
    bottom->addWidget(helpButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(900, 500);

    popup_ = new QMenu(this);
    // One menu serves both widgets, and popupOnChart_, set by popupAt just before the menu opens,
    // decides what Copy takes.
    popup_->addAction(QStringLiteral("&Copy"), this, [this] { popupOnChart_ ? CopyChart() : CopyGrid(); });
    exportEntry_ = popup_->addAction(QStringLiteral("&Export"), this, [this] {
        if (!popupOnChart_)
            exportWithDialog();
    });
    popup_->addAction(QStringLiteral("Properties"), this, [this] { ShowChartProperties(*chart_, 0, -1, nullptr); });
    // Axis and series clicks and a double click open the chart properties on their page.
    PrepareChart(*chart_);
    ConnectChartClicks(*chart_, this, [this](int page, int axis, QCPAbstractPlottable* series) {
        ShowChartProperties(*chart_, page, axis, series);
    });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popupAt(grid_, pos); });
    connect(chart_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popupAt(chart_, pos); });

    // The small column panel: role of the clicked column and its colour.
    panel_ = new QFrame(this);
    panel_->setFrameShape(QFrame::Box);
    panel_->setAutoFillBackground(true);
    auto* panelLayout = new QHBoxLayout(panel_);
    // Captions are indexed by role (0 not plotted, 1 X, 2 Y), while the loop adds them in the
    // order X, Y, "[  ]"; roleButtons_ stays indexed by role.
    const char* const roleCaptions[3] = {"[  ]", "X", "Y"};
    for (int role : {1, 2, 0}) {
        roleButtons_[role] = new QRadioButton(QString::fromLatin1(roleCaptions[role]), panel_);
        panelLayout->addWidget(roleButtons_[role]);
        connect(roleButtons_[role], &QRadioButton::clicked, this, [this, role] { SetSelectedRole(std::uint8_t(role)); });
    }
    colorButton_ = new QToolButton(panel_);
    colorButton_->setAutoFillBackground(true);
    panelLayout->addWidget(colorButton_);
    auto* panelClose = new QToolButton(panel_);
    panelClose->setText(QStringLiteral("x"));
    panelLayout->addWidget(panelClose);
    panel_->adjustSize();
    panel_->hide();
    // The filter lets a mouse release anywhere on the panel close it; see eventFilter.
    panel_->installEventFilter(this);
    connect(colorButton_, &QToolButton::clicked, this, &TTableDiagForm::chooseColor);
    connect(panelClose, &QToolButton::clicked, panel_, &QWidget::hide);
    // sectionClicked gives no position, so the cursor is mapped into grid coordinates to place the
    // panel under the clicked header.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        HeaderClicked(column, grid_->mapFromGlobal(QCursor::pos()));
    });
    connect(grid_, &QTableView::clicked, panel_, &QWidget::hide);

    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(helpButton, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kTableDiagHelpKeyword); });
    grid_->setColumnWidth(0, 40);
}

TTableDiagForm::~TTableDiagForm()
{
    // The view outlives model_ while the children go and must stop asking it.
    grid_->setModel(nullptr);
}

void TTableDiagForm::ClearTable(std::uint8_t kind, std::uint8_t role)
{
    // Clearing the model may free the column that selected_ points to, so the pointer is dropped
    // and the panel hidden first.
    selected_ = nullptr;
    panel_->hide();
    model_.ClearTable(kind, role);
    gridModel_->Refill();
}

TTableColumn& TTableDiagForm::AddColumn(int index, std::uint8_t kind, std::uint8_t role, std::uint32_t color,
                                        const QString& title)
{
    // A replaced column may be the selected one.
    selected_ = nullptr;
    panel_->hide();
    return model_.AddColumn(index, kind, role, color, title);
}

void TTableDiagForm::SetChartTitles(const QString& title, const QString& xTitle, const QString& yTitle)
{
    chartTitle_ = title;
    // Only set when cell (0, 0) still holds the title element that the constructor put there.
    if (auto* element = qobject_cast<QCPTextElement*>(chart_->plotLayout()->element(0, 0)))
        element->setText(title);
    chart_->xAxis->setLabel(xTitle);
    chart_->yAxis->setLabel(yTitle);
}

void TTableDiagForm::ShowTable()
{
    // Reparenting has to come before show() or fillFromColumns, so that the window already belongs
    // to the current modal window when it appears.
    followModalWindow();
    if (isVisible())
        fillFromColumns();
    else
        show();  // showEvent fills
    raise();
}

void TTableDiagForm::followModalWindow()
{
    // Returns early when nothing modal runs or when it is the host already followed; a modal
    // window of this form's own, found by walking its parent chain up to this form, is also
    // ignored.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == modalHost_)
        return;
    for (QWidget* w = modal; w; w = w->parentWidget())
        if (w == this)
            return;  // a dialog of this window's own
    // As the main window's, it ignored every click and key while a modal window ran: it is that one's meanwhile.
    if (modalHost_)
        modalHost_->removeEventFilter(this);
    else
        owner_ = parentWidget();
    // owner_ is recorded only on the first move; when the form moves from one modal host to
    // another, only the filter is moved, so returnToOwner still goes back to the original parent.
    modalHost_ = modal;
    modal->installEventFilter(this);
    reparentKeepingPlace(modal);
}

void TTableDiagForm::returnToOwner()
{
    if (modalHost_)
        modalHost_->removeEventFilter(this);
    modalHost_ = nullptr;
    // If the original parent is gone, owner_ is null and the form becomes a top-level window.
    reparentKeepingPlace(owner_);
}

void TTableDiagForm::reparentKeepingPlace(QWidget* parent)
{
    if (parentWidget() == parent)
        return;
    const bool shown = isVisible();
    const QRect place = geometry();
    // setParent hides the widget, so a visible form gets its old geometry back and is shown again;
    // passing windowFlags() keeps the Window and stay-on-top flags.
    setParent(parent, windowFlags());
    if (shown) {
        setGeometry(place);
        show();
    }
}

void TTableDiagForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Minimising and restoring also send show events; refilling then would only redo the same
    // work.
    if (IsMinimizeOrRestore(event))
        return;
    fillFromColumns();
}

bool TTableDiagForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && event->type() == QEvent::MouseButtonRelease)
        panel_->hide();
    // Only a non-spontaneous hide, one caused by the program such as closing the modal window,
    // sends the form back; a spontaneous hide from the window system leaves it with its host.
    if (watched == modalHost_ && event->type() == QEvent::Hide && !event->spontaneous())
        returnToOwner();
    return QDialog::eventFilter(watched, event);
}

void TTableDiagForm::fillFromColumns()
{
    model_.SetRowNumbers();
    gridModel_->Refill();
    buildChart();
}

void TTableDiagForm::buildChart()
{
    // Graphs are reused rather than removed: every kept graph is emptied, hidden and taken out of
    // the legend, and only the first data.Series.size() ones are shown again. From 3 series down
    // to 1, graphs 1 and 2 stay hidden and empty. A graph deleted elsewhere leaves a null
    // QPointer, which is skipped here and recreated below.
    for (const auto& graph : series_) {
        if (!graph)
            continue;
        graph->data()->clear();
        graph->setVisible(false);
        graph->removeFromLegend();
    }
    const TTableChart data = model_.ChartData();
    // With no series the axis formats and ranges are left as they were; replot still runs so that
    // the hidden graphs disappear.
    if (!data.Series.empty()) {
        tableDiagAxisFormat(*chart_->xAxis, data.XKind);
        tableDiagAxisFormat(*chart_->yAxis, data.YKind);
        // series_ only grows, so earlier slots and their graphs keep their order.
        if (series_.size() < data.Series.size())
            series_.resize(data.Series.size());
        for (std::size_t i = 0; i < data.Series.size(); ++i) {
            const TTableSeries& s = data.Series[i];
            if (!series_[i])
                series_[i] = chart_->addGraph();
            QCPGraph* graph = series_[i];
            const QColor color = tableDiagQColor(s.Color);
            graph->setPen(QPen(color));
            graph->setLineStyle(ShowLines ? QCPGraph::lsLine : QCPGraph::lsNone);
            graph->setScatterStyle(ShowPoints ? QCPScatterStyle(QCPScatterStyle::ssDisc, color, 5)
                                              : QCPScatterStyle(QCPScatterStyle::ssNone));
            graph->setName(s.Title);
            graph->setData(QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()));
            graph->setVisible(true);
            graph->addToLegend();
        }
        chart_->rescaleAxes();
    }
    chart_->replot();
}

void TTableDiagForm::popupAt(QWidget* source, const QPoint& pos)
{
    popupOnChart_ = source == chart_;
    // The table is exported, not the diagram: on the chart the entry is greyed.
    exportEntry_->setEnabled(!popupOnChart_);
    popup_->popup(source->mapToGlobal(pos));
}

void TTableDiagForm::CopyGrid()
{
    QApplication::clipboard()->setText(model_.CopyText());
}

void TTableDiagForm::CopyChart()
{
    CopyChartToClipboard(*chart_);
}

bool TTableDiagForm::ExportTable(const QString& fileName)
{
    // WriteOutputFile returns 0 on success; the text is written as UTF-8.
    return WriteOutputFile(fileName, model_.ExportText().toUtf8()) == 0;
}

void TTableDiagForm::exportWithDialog()
{
    TSaveFileDialog dialog(this, QString());
    dialog.setNameFilter(QStringLiteral("Text files (*.txt);;All files (*.*)"));
    // The chart title is offered as the file name, with "txt" appended when no suffix is given.
    dialog.selectFile(chartTitle_);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Cancelling, or accepting without a file, leaves silently; only a failed write shows a
    // message.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().constFirst();
    if (!ExportTable(name))
        ShowMessageBox(QStringLiteral("The file %1 could not be written.").arg(name), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
}

void TTableDiagForm::HeaderClicked(int column, const QPoint& at)
{
    panel_->hide();
    if (column < 0 || column >= model_.ColumnCount())
        return;
    selected_ = &model_.Column(column);
    // Roles above 2 check the Y button.
    roleButtons_[std::min<int>(selected_->ChartRole, 2)]->setChecked(true);
    colorButton_->setStyleSheet(QStringLiteral("background-color: %1").arg(tableDiagQColor(selected_->ColumnColor).name()));
    // The click point is mapped from grid into form coordinates and moved down by one default row
    // height, so the panel opens below the header instead of over it.
    const QPoint topLeft = grid_->mapTo(this, at) + QPoint(0, grid_->verticalHeader()->defaultSectionSize());
    panel_->move(topLeft);
    panel_->raise();
    panel_->show();
}

void TTableDiagForm::SetSelectedRole(std::uint8_t role)
{
    // The panel closes even when no column is selected; the column is changed and the diagram
    // rebuilt, but the grid is not refilled.
    panel_->hide();
    if (!selected_)
        return;
    selected_->ChartRole = role;
    buildChart();
}

void TTableDiagForm::SetSelectedColor(std::uint32_t color)
{
    panel_->hide();
    if (!selected_)
        return;
    selected_->ColumnColor = color;
    buildChart();
}

void TTableDiagForm::chooseColor()
{
    if (!selected_)
        return;
    // A cancelled colour dialog returns an invalid colour, and then the panel just closes without
    // changing the column.
    const QColor chosen = QColorDialog::getColor(tableDiagQColor(selected_->ColumnColor), this);
    if (chosen.isValid())
        SetSelectedColor(tableDiagTColor(chosen));
    else
        panel_->hide();
}

namespace {
// QPointer turns null when the form is deleted; each call of the registered factory overwrites it
// with the newest form.
QPointer<TTableDiagForm> tableDiagInstance;
}  // namespace

void RegisterTableDiagDialog()
{
    RegisterDialog(QStringLiteral("TTableDiagForm"), [](TMainServices&, QWidget* parent) -> QDialog* {
        tableDiagInstance = new TTableDiagForm(parent);
        return tableDiagInstance.data();
    });
}

TTableDiagForm* TableDiagWindow()
{
    return tableDiagInstance.data();
}

namespace {
const char* const kTableDiagRgbTitles[3] = {"Red", "Green", "Blue"};
const std::uint32_t kTableDiagRgbColors[3] = {0xFF, 0x8000, 0xFF0000};
}  // namespace

// Column 0 gets the intensities 0..255 with role 1 (X), and the count columns get role 2 (Y). For
// any channel count other than 1 or 3 only the Intensity column is added.
void ShowHistogramTable(TTableDiagForm& form, const std::array<HistogramChannel, 3>& histogram, int channels)
{
    auto counts = [](const HistogramChannel& channel) { return DataVector(std::begin(channel.Counts), std::end(channel.Counts)); };
    DataVector intensities(256);
    for (int i = 0; i < 256; ++i)
        intensities[std::size_t(i)] = i;
    form.ClearTable(0, 0);
    // SetData is called on the reference that AddColumn returns, before the next AddColumn.
    form.AddColumn(-1, 0, 1, 0xFF, QStringLiteral("Intensity")).SetData(0, intensities);
    if (channels == 1) {
        form.AddColumn(-1, 0, 2, 0x808080, QStringLiteral("Grey value")).SetData(0, counts(histogram[0]));
    } else if (channels == 3) {
        for (std::size_t c = 0; c < 3; ++c)
            form.AddColumn(-1, 0, 2, kTableDiagRgbColors[c], QString::fromLatin1(kTableDiagRgbTitles[c]))
                .SetData(0, counts(histogram[c]));
    }
    form.ShowLines = true;
    form.ShowPoints = false;
    form.SetChartTitles(QStringLiteral("Histogram"), QStringLiteral("Intensity"), QStringLiteral("Absolute frequency"));
    form.ShowTable();
}

void ShowProfileTable(TTableDiagForm& form, const std::vector<std::array<std::uint8_t, 3>>& samples, int channels)
{
    // Positions are the sample indices 0..n-1; an empty sample list gives empty columns.
    const std::size_t n = samples.size();
    DataVector positions(n);
    for (std::size_t i = 0; i < n; ++i)
        positions[i] = double(i);
    // A sample holds blue, green, red.
    auto channel = [&samples, n](std::size_t byte) {
        DataVector values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = samples[i][byte];
        return values;
    };
    form.ClearTable(0, 0);
    form.AddColumn(-1, 0, 1, 0xFF, QStringLiteral("Position")).SetData(0, positions);
    if (channels == 1) {
        // A single channel plots byte 2, the red byte of each sample.
        form.AddColumn(-1, 0, 2, 0x808080, QStringLiteral("Intensity")).SetData(0, channel(2));
    } else if (channels == 3) {
        // c runs through Red, Green, Blue, so 2 - c picks bytes 2, 1, 0 of each (blue, green, red)
        // sample.
        for (std::size_t c = 0; c < 3; ++c)
            form.AddColumn(-1, 0, 2, kTableDiagRgbColors[c], QString::fromLatin1(kTableDiagRgbTitles[c]))
                .SetData(0, channel(2 - c));
    }
    form.ShowLines = true;
    form.ShowPoints = false;
    form.SetChartTitles(QStringLiteral("Color profile"), QStringLiteral("Position"), QStringLiteral("Intensity"));
    form.ShowTable();
}
