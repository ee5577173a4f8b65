/*
 * Builds a grid of strings from the project's cameras: row 0 holds the camera names, column 0 the
 * row labels and each further column one camera's interior orientation. Real numbers are written
 * with 15 significant digits, an "E" exponent and the system's decimal separator. The window shows
 * the grid through a table model that turns row 0 and column 0 into the view's headers. The same
 * grid is saved as semicolon-separated text or copied as tab-separated text. FormShow fills the
 * grid on each real show, and Save and Copy use that grid.
 */
#include "CameraTable.h"
#include "FrameParts.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "CameraRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"

namespace {

// The first entry is the top-left corner cell above the row labels. The order must match the
// values array in CameraTableCells.
const char* const rowLabels[CameraTableRows] = {
    "",
    "Columns",
    "Rows",
    "Pixel size x",
    "Pixel size y",
    "Format x",
    "Format y",
    "Principal distance",
    "Principal point x",
    "Principal point y",
    "r0",
    "Rad.sym. distortion A1",
    "Rad.sym. distortion A2",
    "Rad.sym. distortion A3",
    "Rad.sym. distortion A4",
    "Rad.sym. distortion A5",
    "Decentring distortion B1",
    "Decentring distortion B2",
    "Affinity and shear C1",
    "Affinity and shear C2",
};

// The grid's cells for the view: row 0 (the camera names) and column 0 (the row names) are the
// view's headers, so they stay in view while the values scroll.
class TCameraTableModel : public QAbstractTableModel {
public:
    explicit TCameraTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A copy: the headers are still asked for their texts while the window is being destroyed.
    void SetCells(const std::vector<QStringList>& cells)
    {
        beginResetModel();
        cells_ = cells;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Row 0 is the horizontal header, so 20 grid rows give 19 data rows; an empty grid gives
        // none.
        return parent.isValid() || cells_.empty() ? 0 : static_cast<int>(cells_.size()) - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The first row's length minus the label column: 3 cameras give 4 cells and 3 data
        // columns.
        return parent.isValid() || cells_.empty() ? 0 : static_cast<int>(cells_.front().size()) - 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        // Model indices are shifted by one past the header row and column.
        return cell(index.row() + 1, index.column() + 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? cell(0, section + 1) : cell(section + 1, 0);
    }

private:
    QString cell(int row, int column) const
    {
        // Out-of-range columns come back empty through QStringList::value, and rows are
        // range-checked here, so header queries for any section never index outside the grid.
        return row >= 0 && size_t(row) < cells_.size() ? cells_[size_t(row)].value(column) : QString();
    }

    std::vector<QStringList> cells_;
};

}  // namespace

QString CameraTableNumber(double value, QChar decimalSeparator)
{
    // Here 'g' format with 15 digits yields forms such as "0.5" or "1.5e-05".
    QString text = QString::number(value, 'g', 15);
    // The exponent as "E" with its sign only when negative and without leading zeros.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        // For example, "1.5e-05" gives the exponent "-05", marked negative and stripped to "05".
        exponent.remove(0, exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+')) ? 1 : 0);
        // Leading zeros are stripped but at least one digit is kept, so "05" becomes "5" and
        // "1.5e-05" ends as "1.5E-5"; "1e+20" becomes "1E20".
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    // Applied last, so "1.5E-5" with a comma separator becomes "1,5E-5".
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

std::vector<QStringList> CameraTableCells(const TCameraListStructure& cameras, QChar decimalSeparator)
{
    // At least one value column is kept even without cameras: 0 cameras give 2 columns, and the
    // single value column is filled with empty cells. 3 cameras give 4 columns.
    const int columns = std::max(cameras.Count() + 1, 2);
    std::vector<QStringList> cells(CameraTableRows);
    for (int row = 0; row < CameraTableRows; ++row) {
        cells[static_cast<size_t>(row)].reserve(columns);
        cells[static_cast<size_t>(row)] << QLatin1String(rowLabels[row]);
    }
    auto real = [decimalSeparator](double value) { return CameraTableNumber(value, decimalSeparator); };
    for (int c = 0; c < columns - 1; ++c) {
        const TCameraRecord* camera = c < cameras.Count() ? cameras.Object(c) : nullptr;
        // An empty column keeps every row the same length, so the model's column count from the
        // first row holds for all rows.
        if (!camera) {
            for (QStringList& row : cells)
                row << QString();
            continue;
        }
        const InteriorOrientation& io = camera->Interior;
        // Columns and Rows go through QString::number directly, so they do not get the exponent or
        // decimal separator treatment that real() applies.
        const QString values[CameraTableRows] = {
            camera->Camera,      QString::number(io.Sx), QString::number(io.Sy), real(io.Px),
            real(io.Py),         real(io.FormatWidth),   real(io.FormatHeight),  real(io.Ck),
            real(io.Xh),         real(io.Yh),            real(io.R0),            real(io.A1),
            real(io.A2),         real(io.A3),            real(io.A4),            real(io.A5),
            real(io.B1),         real(io.B2),            real(io.C1),            real(io.C2),
        };
        for (int row = 0; row < CameraTableRows; ++row)
            cells[static_cast<size_t>(row)] << values[row];
    }
    return cells;
}

namespace {

QString joinCells(const std::vector<QStringList>& cells, QLatin1Char cellEnd, QLatin1String rowEnd)
{
    QString text;
    for (const QStringList& row : cells) {
        // Every cell is followed by the separator, the last one included, so a row "Columns",
        // "4000" saves as "Columns;4000;" plus the row end.
        for (const QString& cell : row)
            text += cell + cellEnd;
        text += rowEnd;
    }
    return text;
}

}  // namespace

QString CameraTableSaveText(const std::vector<QStringList>& cells)
{
    // The saved text uses ';' after each cell and CR LF after each row.
    return joinCells(cells, QLatin1Char(';'), QLatin1String("\r\n"));
}

QString CameraTableCopyText(const std::vector<QStringList>& cells)
{
    // The clipboard text uses a tab after each cell and a bare CR after each row.
    return joinCells(cells, QLatin1Char('\t'), QLatin1String("\r"));
}

int WriteCameraTable(const QString& fileName, const std::vector<QStringList>& cells)
{
    // The text file replaces the old one only once everything was written.
    TTextFile file;
    const int status = file.Open(fileName, tmRewrite);
    // A failed Open returns its nonzero status before anything is written; otherwise Commit's
    // status is returned, so 0 means success.
    if (status != 0)
        return status;
    file.Write(CameraTableSaveText(cells));
    return file.Commit();
}

// ---- The window ----------------------------------------------------------------------------------

TCameraTableForm::TCameraTableForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CameraTableForm"));
    QString caption;
    RemoveAmpersands(QStringLiteral("Camera &table"), caption);
    setWindowTitle(caption);
    resize(700, 560);

    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // The model is parented to the view, so it is destroyed with the view.
    StringGrid1->setModel(new TCameraTableModel(StringGrid1));
    // The fixed row and column: the camera names above and the row names at the left stay in view.
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
    }
    // The corner cell stays empty and inert, since the grid's own corner label is empty.
    StringGrid1->setCornerButtonEnabled(false);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(120);
    StringGrid1->horizontalHeader()->setFixedHeight(24);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumWidth(150);
    // The grid is read-only; it only reflects the project's cameras.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("BitBtn2"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("BitBtn3"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("BitBtn4"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &TCameraTableForm::BitBtn2Click);
    connect(help, &QPushButton::clicked, this, &TCameraTableForm::BitBtn3Click);
    connect(copy, &QPushButton::clicked, this, &TCameraTableForm::BitBtn4Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Laid out after a stretch in the order Close, Save, Copy, Help, which differs from their
    // creation order.
    for (QPushButton* button : {close, save, copy, help})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);
}

void TCameraTableForm::showEvent(QShowEvent* event)
{
    // A restore from minimised only passes the event on, so the grid is rebuilt only on a real
    // show.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    FormShow();
    QDialog::showEvent(event);
}

void TCameraTableForm::FormShow()
{
    // The separator comes from the system locale, so saved and copied numbers match what the grid
    // shows. cells_ is kept for Save and Copy.
    cells_ = CameraTableCells(ProjectCameras, QLocale::system().decimalPoint().front());
    static_cast<TCameraTableModel*>(StringGrid1->model())->SetCells(cells_);
    // The cameras' names and values show whole; the row names' column is as wide as its longest.
    StringGrid1->resizeColumnsToContents();
    // Columns are widened to at least 120 pixels after fitting their contents, but never narrowed.
    for (int c = 0; c < StringGrid1->model()->columnCount(); ++c)
        StringGrid1->setColumnWidth(c, std::max(StringGrid1->columnWidth(c), 120));
    // The window is centred on its parent when it has one; otherwise it stays where it was placed.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
}

void TCameraTableForm::BitBtn2Click()
{
    TSaveFileDialog dialog(this, QStringLiteral("Save"));
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // A cancel or an empty selection leaves everything untouched.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveTo(dialog.selectedFiles().first());
}

bool TCameraTableForm::SaveTo(const QString& fileName)
{
    const int status = WriteCameraTable(fileName, cells_);
    if (status == 0)
        return true;
    // The message gives the numeric status from Open or Commit and the file name on its own line.
    ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file") +
                       QLatin1Char('\n') + fileName,
                   MessageKind::Error, ButtonBit(MessageButton::OK));
    return false;
}

void TCameraTableForm::BitBtn4Click()
{
    // Copies the grid as built at the last show, not the cameras' present values.
    QGuiApplication::clipboard()->setText(CameraTableCopyText(cells_));
}

void TCameraTableForm::BitBtn3Click()
{
    // Opens the manual file named in the settings at this window's topic.
    OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Kameras_Tabelle"));
}

