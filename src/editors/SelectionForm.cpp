/*
 * A single "Select points" dialog that serves every caller's point list for the whole run. A
 * caller passes rows with SetRows and runs the dialog modally, then collects them with TakeRows;
 * SelectPointTableRows wraps this sequence for a TPointRowsModel. Execute, SelectAll and
 * ToggleSelection change the rows' marks through the shared selection functions.
 * pushSelectionToView then copies those marks into the table view, and takeSelectionFromView
 * copies user clicks back, with syncing_ keeping the two from echoing each other. The typed
 * entries live in the widgets between shows, and defaults_ holds their initial state for
 * ClearEntries.
 */
#include "SelectionForm.h"
#include "FrameParts.h"

#include "ModalRun.h"
#include "NumericEdit.h"
#include "PointRowsModel.h"
#include "Services.h"
#include "Settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <array>
#include <climits>
#include <memory>

TSelectForm::TSelectForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select points"));
    model_ = new TSelectionRowModel(this);
    model_->SetHeaders({"P", "X", "Y", "Z", "C"});
    auto* layout = new QHBoxLayout(this);

    ListView = new QTableView(this);
    ListView->setModel(model_);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->verticalHeader()->setVisible(false);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView, 1);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Select &all"), this, &TSelectForm::SelectAll);
        menu.addAction(QStringLiteral("&Toggle selection"), this, &TSelectForm::ToggleSelection);
        menu.exec(ListView->viewport()->mapToGlobal(at));
    });
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TSelectForm::takeSelectionFromView);
    connect(ListView->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sorting is only offered on the number column, and only while "Coordinates" is ticked,
        // since the header is hidden otherwise.
        if (section != 0 || !CheckBox7->isChecked())
            return;
        model_->SortByNumber(ascending_);
        // The direction flips after each sort, so the first click sorts ascending and the next
        // descending. The view is reselected afterwards because the marked rows moved.
        ascending_ = !ascending_;
        pushSelectionToView();
    });

    auto* right = new QVBoxLayout;
    CheckBox2 = new QCheckBox(QStringLiteral("Select"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("Activate"), this);
    right->addWidget(CheckBox2);
    right->addWidget(CheckBox1);
    right->addWidget(new QLabel(QStringLiteral("Point numbers"), this));
    Edit1 = new QLineEdit(this);
    right->addWidget(Edit1);
    BitBtn3 = new QPushButton(QStringLiteral("Execute"), this);
    BitBtn3->setDefault(true);
    right->addWidget(BitBtn3);
    Label2 = new QLabel(QStringLiteral("0 Points"), this);
    Label3 = new QLabel(QStringLiteral("0 Points"), this);
    right->addWidget(Label2);
    right->addWidget(Label3);
    CheckBox7 = new QCheckBox(QStringLiteral("Coordinates"), this);
    right->addWidget(CheckBox7);

    RangePanel = new QWidget(this);
    auto* grid = new QGridLayout(RangePanel);
    grid->addWidget(new QLabel(QStringLiteral("Min."), RangePanel), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max."), RangePanel), 0, 2);
    // Builds one criterion row: its tick, then a minimum edit in grid column 1 and a maximum edit
    // in column 2, both starting at "0".
    auto row = [this, grid](int r, const QString& text, QCheckBox*& box, QLineEdit*& min, QLineEdit*& max) {
        box = new QCheckBox(text, RangePanel);
        min = new QLineEdit(QStringLiteral("0"), RangePanel);
        max = new QLineEdit(QStringLiteral("0"), RangePanel);
        grid->addWidget(box, r, 0);
        grid->addWidget(min, r, 1);
        grid->addWidget(max, r, 2);
    };
    row(1, QStringLiteral("X"), CheckBox4, Edit5, Edit3);
    row(2, QStringLiteral("Y"), CheckBox5, Edit4, Edit6);
    row(3, QStringLiteral("Z"), CheckBox6, Edit7, Edit8);
    row(4, QStringLiteral("Code"), CheckBox3, Edit2, Edit9);
    right->addWidget(RangePanel);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(HelpButton);
    right->addLayout(buttons);
    layout->addLayout(right);

    connect(BitBtn3, &QPushButton::clicked, this, &TSelectForm::Execute);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { Services().OpenManualAt(ApplicationSettings.ManualFile, HelpKeyword); });
    connect(CheckBox7, &QCheckBox::toggled, this, &TSelectForm::coordinatesChanged);
    // Hides the range panel, header and coordinate columns to match the initial unticked box.
    // defaults_ is then captured from this starting state.
    coordinatesChanged();
    defaults_ = entries();
}

TSelectForm::~TSelectForm() = default;

void TSelectForm::SetRows(SelectionRows rows, const QStringList& captions)
{
    // Incoming marks are cleared, so each caller starts with nothing selected; showEvent then
    // marks the first row.
    for (SelectionRow& row : rows)
        row.Selected = false;
    // The range criteria act on the cells by position and carry the caller's captions.
    const QStringList labels = captions.isEmpty() ? QStringList{"P", "X", "Y", "Z", "Code"} : captions;
    QCheckBox* boxes[] = {CheckBox4, CheckBox5, CheckBox6, CheckBox3};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setText(i + 1 < labels.size() ? labels.at(i + 1) : QString());
    model_->SetRows(std::move(rows));
    // Re-applies column hiding because the new model may have a different column count.
    coordinatesChanged();
}

SelectionRows TSelectForm::TakeRows()
{
    return model_->TakeRows();
}

QCheckBox* TSelectForm::rangeBox(int i) const
{
    // Index order for entries: 0 Code, 1 X, 2 Y, 3 Z.
    return std::array{CheckBox3, CheckBox4, CheckBox5, CheckBox6}[size_t(i)];
}

QLineEdit* TSelectForm::rangeEdit(int i) const
{
    // Pairs of min and max edits in the same order as rangeBox: Code, X, Y, Z.
    return std::array{Edit2, Edit9, Edit5, Edit3, Edit4, Edit6, Edit7, Edit8}[size_t(i)];
}

TSelectForm::Entries TSelectForm::entries() const
{
    Entries e;
    e.Numbers = Edit1->text();
    e.Coordinates = CheckBox7->isChecked();
    for (int i = 0; i < 4; ++i)
        e.RangeTicks[i] = rangeBox(i)->isChecked();
    for (int i = 0; i < 8; ++i)
        e.RangeTexts[i] = rangeEdit(i)->text();
    e.Ascending = ascending_;
    return e;
}

void TSelectForm::showEntries(const Entries& e)
{
    Edit1->setText(e.Numbers);
    CheckBox7->setChecked(e.Coordinates);
    for (int i = 0; i < 4; ++i)
        rangeBox(i)->setChecked(e.RangeTicks[i]);
    for (int i = 0; i < 8; ++i)
        rangeEdit(i)->setText(e.RangeTexts[i]);
    ascending_ = e.Ascending;
}

void TSelectForm::ClearEntries()
{
    showEntries(defaults_);
}

void TSelectForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The entries stay as the last show left them, whichever list it served; only the targets are
    // ticked again.
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    // Empty lists skip this; otherwise only the first row starts marked.
    if (model_->rowCount() > 0) {
        for (SelectionRow& row : model_->MutableRows())
            row.Selected = false;
        model_->MutableRows().front().Selected = true;
        pushSelectionToView();
    }
    coordinatesChanged();
    QDialog::showEvent(event);
}

void TSelectForm::coordinatesChanged()
{
    const bool on = CheckBox7->isChecked();
    RangePanel->setVisible(on);
    ListView->horizontalHeader()->setVisible(on);
    for (int column = 1; column < model_->columnCount(); ++column)
        ListView->setColumnHidden(column, !on);
}

bool TSelectForm::readRanges(SelectionRanges& r)
{
    const int unit = LayoutSettings.MetricUnitsObject;
    // The && chain stops at the first edit that fails to read, so later fields keep their old
    // values. Each maximum is read after its minimum, because the minimum just read is passed into
    // the maximum's call.
    return ValidateIntEdit(Edit2, r.CodeMin, INT_MIN, INT_MAX) && ValidateIntEdit(Edit9, r.CodeMax, INT_MIN, INT_MAX) &&
           ReadLengthFromEdit(Edit5, r.XMin, unit, 0, 0) && ReadLengthFromEdit(Edit3, r.XMax, unit, r.XMin, 1e30) &&
           ReadLengthFromEdit(Edit4, r.YMin, unit, 0, 0) && ReadLengthFromEdit(Edit6, r.YMax, unit, r.YMin, 1e30) &&
           ReadLengthFromEdit(Edit7, r.ZMin, unit, 0, 0) && ReadLengthFromEdit(Edit8, r.ZMax, unit, r.ZMin, 1e30);
}

void TSelectForm::Execute()
{
    QString text = Edit1->text();
    // Blanks are stripped and the cleaned text is written back into the edit before it is
    // interpreted.
    text.remove(QLatin1Char(' '));
    Edit1->setText(text);
    const SelectionTargets targets{CheckBox2->isChecked(), CheckBox1->isChecked()};
    // Ranges that do not read (their edits turn red) leave out only the coordinate step.
    SelectionRanges ranges;
    const bool withRanges = CheckBox7->isChecked() && readRanges(ranges);
    // The range ticks are copied even when the ranges are unused; ExecuteSelection sees them only
    // through the pointer passed below.
    ranges.Code = CheckBox3->isChecked();
    ranges.X = CheckBox4->isChecked();
    ranges.Y = CheckBox5->isChecked();
    ranges.Z = CheckBox6->isChecked();
    const SelectionCounts counts = ExecuteSelection(model_->MutableRows(), text, targets, withRanges ? &ranges : nullptr,
                                                    LayoutSettings.MetricUnitsObject);
    // The model is told the marks changed in place, so the view repaints before the selection is
    // redrawn from them.
    model_->MarksChanged();
    pushSelectionToView();
    showCounts(counts);
}

void TSelectForm::SelectAll()
{
    SelectAllRows(model_->MutableRows(), {CheckBox2->isChecked(), CheckBox1->isChecked()});
    model_->MarksChanged();
    pushSelectionToView();
}

void TSelectForm::ToggleSelection()
{
    ToggleRowSelection(model_->MutableRows(), {CheckBox2->isChecked(), CheckBox1->isChecked()});
    model_->MarksChanged();
    pushSelectionToView();
}

void TSelectForm::showCounts(const SelectionCounts& counts)
{
    Label2->setText(QString::number(counts.Selected) + QStringLiteral(" Points"));
    Label3->setText(QString::number(counts.Activated) + QStringLiteral(" Points"));
}

// The rows' selection marks as runs of whole rows in the view.
void TSelectForm::pushSelectionToView()
{
    const SelectionRows& rows = model_->Rows();
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    // Example: marks on rows 0, 1 and 3 yield two ranges, rows 0–1 and row 3, each spanning every
    // column.
    for (size_t i = 0; i < rows.size();) {
        if (!rows[i].Selected) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end + 1 < rows.size() && rows[end + 1].Selected)
            ++end;
        selection.select(model_->index(int(i), 0), model_->index(int(end), last));
        i = end + 1;
    }
    syncing_ = true;
    // While syncing_ is set, the resulting selectionChanged signal is ignored, so the rows are not
    // rewritten from the selection being built from them.
    ListView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void TSelectForm::takeSelectionFromView(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (syncing_)
        return;
    SelectionRows& rows = model_->MutableRows();
    // Deselected ranges are cleared before selected ones are set, so a row in both ends up marked.
    for (const QItemSelectionRange& range : deselected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows[size_t(r)].Selected = false;
    for (const QItemSelectionRange& range : selected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows[size_t(r)].Selected = true;
}

namespace {
std::unique_ptr<TSelectForm>& keptSelectForm()
{
    static std::unique_ptr<TSelectForm> form;
    return form;
}
}  // namespace

TSelectForm& SelectForm()
{
    std::unique_ptr<TSelectForm>& form = keptSelectForm();
    if (!form) {
        // Widgets must go before the application object does.
        static const bool registered = [] {
            // Registered once for the run, so the dialog is destroyed while the application object
            // still exists.
            qAddPostRoutine(ResetSelectForm);
            return true;
        }();
        (void)registered;
        form = std::make_unique<TSelectForm>();
    }
    return *form;
}

void ResetSelectForm()
{
    keptSelectForm().reset();
}

void ClearSelectFormEntries()
{
    if (keptSelectForm())
        keptSelectForm()->ClearEntries();
}

bool SelectPointTableRows(TPointRowsModel& table, const QString& helpKeyword)
{
    const int rowCount = table.rowCount();
    const int columns = table.columnCount();
    QStringList captions;
    for (int c = 0; c < columns; ++c)
        captions << table.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The rows refer to their point index, kept here while the dialog has them.
    std::vector<int> points(size_t(rowCount), -1);
    SelectionRows rows;
    rows.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        points[size_t(r)] = table.PointIndex(r);
        QStringList cells;
        for (int c = 1; c < columns; ++c)
            cells << table.data(table.index(r, c), Qt::DisplayRole).toString();
        rows.push_back(MakeSelectionRow(table.data(table.index(r, 0), Qt::DisplayRole).toString(), cells,
                                        &points[size_t(r)], table.IsTicked(r)));
    }
    TSelectForm& form = SelectForm();
    form.HelpKeyword = helpKeyword;
    form.SetRows(std::move(rows), captions);
    const int result = RunModal(form);
    // Taken in every case: the rows refer into this function's point indices.
    const SelectionRows back = form.TakeRows();
    if (result != mrOK)
        return false;
    std::vector<std::pair<int, bool>> replaced;
    replaced.reserve(back.size());
    for (const SelectionRow& row : back)
        if (row.Reference)
            replaced.emplace_back(*static_cast<const int*>(row.Reference), row.Checked);
    table.ReplaceRows(replaced);
    return true;
}
