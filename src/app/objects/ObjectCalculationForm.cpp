/*
 * Runs point calculations on one object's points and saves the results. A list picks the kind of
 * calculation. A table shows the object's points through TObjectCalcPointModel behind a sorting
 * proxy, and the user's row selection supplies the input points. Every selection change refreshes
 * the counter and the controls and, with "Automatic" checked, runs Calculate again. Calculate
 * passes the selected points to RunObjectCalculation, which keeps its results (result point,
 * plane) in State. Save writes either the result point into the calculation object or the plane
 * into the object named in the output box, then refills both boxes. DropProject and ForgetRecord
 * keep the boxes, which follow ProjectObjects by position, in step when objects go away.
 */
#include "ObjectCalculationForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"
#include "NumericEdit.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "Bodies.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectRows.h"
#include "PointAttributeForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StartScreen.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelperRules.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

const QString objectCalcHelpKeyword = QStringLiteral("Objekte_Berechnungen");
// Point count above which ChooseObject asks whether to list every point.
constexpr int objectCalcListLimit = 1000;
// Sort values are numbers, not the formatted display strings, so the proxy sorts numerically (for
// example 10 after 9, not after 1).
constexpr int objectCalcSortRole = Qt::UserRole;

// An invalid value paints the edit's background red; a valid one restores the application
// palette's base colour.
void objectCalcMarkEdit(QLineEdit* edit, bool valid)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, valid ? QApplication::palette(edit).color(QPalette::Base) : QColor(Qt::red));
    edit->setPalette(p);
}

}  // namespace

// The object's points as rows (the first 1000 unless all are asked for): number, X, Y, Z in the
// object unit, code. A row stands for its point's index in the list.
class TObjectCalcPointModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // rows must not exceed the object's point count, because Point does no bounds check. The unit
    // and decimals are taken at fill time, so a settings change shows up in the cells only after
    // the next Fill.
    void Fill(const TBodyRecord* body, int rows)
    {
        beginResetModel();
        body_ = body;
        rows_ = rows;
        unit_ = LayoutSettings.MetricUnitsObject;
        decimals_ = LayoutSettings.DecimalsObject;
        endResetModel();
    }
    const ObjectPointRecord& Point(int row) const { return body_->Points->Points[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !body_ || !body_->Points || index.row() >= rows_)
            return {};
        const ObjectPointRecord& p = Point(index.row());
        const double xyz[3] = {p.X, p.Y, p.Z};
        // Columns 1 to 3 index xyz with column − 1: column 1 gives X (xyz[0]) and column 3 gives Z
        // (xyz[2]).
        if (role == objectCalcSortRole) {
            if (index.column() == 0)
                return p.PointNumber;
            if (index.column() == 4)
                return p.PointCode;
            return xyz[index.column() - 1];
        }
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == 0)
            return QString::number(p.PointNumber);
        if (index.column() == 4)
            return QString::number(p.PointCode);
        return FormatValueUnit(xyz[index.column() - 1], LengthFamily, unit_, 0, decimals_, false);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // The header reads the unit from the settings on each call, not from unit_, so it can show
        // a newer unit than cells filled earlier.
        const QString unit = QStringLiteral(" [") + UnitName(LengthFamily, LayoutSettings.MetricUnitsObject)
                             + QLatin1Char(']');
        switch (section) {
        case 0: return QStringLiteral("Pt.No.");
        case 1: return QStringLiteral("X") + unit;
        case 2: return QStringLiteral("Y") + unit;
        case 3: return QStringLiteral("Z") + unit;
        case 4: return QStringLiteral("Code");
        default: return {};
        }
    }

private:
    const TBodyRecord* body_ = nullptr;
    int rows_ = 0;
    int unit_ = 1;
    int decimals_ = 3;
};

TObjectCalculationForm::TObjectCalculationForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    build();
}

TObjectCalculationForm::~TObjectCalculationForm() = default;

void TObjectCalculationForm::build()
{
    setWindowTitle(QStringLiteral("Object point calculations"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    auto* calcBox = new QGroupBox(QStringLiteral("Calculation"), this);
    auto* calcLayout = new QVBoxLayout(calcBox);
    ListBox1 = new QListWidget(calcBox);
    for (const QString& name : ObjectCalculationNames)
        ListBox1->addItem(name);
    // Preselecting row 0 means the calculation kind read from currentRow is not -1 after
    // construction.
    ListBox1->setCurrentRow(0);
    CalculateButton = new QPushButton(QStringLiteral("Calculate"), calcBox);
    AutomaticBox = new QCheckBox(QStringLiteral("Automatic"), calcBox);
    ReportButton = new QPushButton(QStringLiteral("Output log"), calcBox);
    calcLayout->addWidget(ListBox1, 1);
    calcLayout->addWidget(CalculateButton);
    calcLayout->addWidget(AutomaticBox);
    calcLayout->addWidget(ReportButton);
    top->addWidget(calcBox);

    auto* objectBox = new QGroupBox(QStringLiteral("Object"), this);
    auto* objectLayout = new QVBoxLayout(objectBox);
    ObjectCombo = new QComboBox(objectBox);
    ListView3 = new QTableView(objectBox);
    // The table shows proxy rows, so every proxy row or index must go through mapToSource before
    // Point is called with it.
    model_ = new TObjectCalcPointModel(this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(objectCalcSortRole);
    ListView3->setModel(proxy_);
    ListView3->setSortingEnabled(true);
    // Column -1 keeps the source order until a header is clicked.
    ListView3->sortByColumn(-1, Qt::AscendingOrder);
    ListView3->verticalHeader()->hide();
    ListView3->verticalHeader()->setDefaultSectionSize(18);
    ListView3->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView3->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    CounterLabel = new QLabel(objectBox);
    objectLayout->addWidget(ObjectCombo);
    objectLayout->addWidget(ListView3, 1);
    objectLayout->addWidget(CounterLabel);
    top->addWidget(objectBox, 2);

    auto* resultBox = new QGroupBox(QStringLiteral("Result"), this);
    auto* grid = new QGridLayout(resultBox);
    // ResultEdits indices follow these captions: 0 number, 1 X, 2 Y, 3 Z, 4 code.
    const QString captions[5] = {QStringLiteral("Pt.No."), QStringLiteral("X"), QStringLiteral("Y"),
                                 QStringLiteral("Z"), QStringLiteral("Code")};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(captions[i], resultBox), i, 0);
        ResultEdits[size_t(i)] = new QLineEdit(resultBox);
        grid->addWidget(ResultEdits[size_t(i)], i, 1);
    }
    CodeButton = new QToolButton(resultBox);
    CodeButton->setText(QStringLiteral("..."));
    grid->addWidget(CodeButton, 4, 2);
    ValueLabel = new QLabel(resultBox);
    ValueEdit = new QLineEdit(resultBox);
    grid->addWidget(ValueLabel, 0, 3);
    grid->addWidget(ValueEdit, 0, 4);
    // FurtherLabels and FurtherEdits take grid rows 1 to 3 of the right-hand column, under
    // ValueEdit.
    for (int i = 0; i < 3; ++i) {
        FurtherLabels[size_t(i)] = new QLabel(resultBox);
        FurtherEdits[size_t(i)] = new QLineEdit(resultBox);
        grid->addWidget(FurtherLabels[size_t(i)], i + 1, 3);
        grid->addWidget(FurtherEdits[size_t(i)], i + 1, 4);
    }
    DLabel = new QLabel(QStringLiteral("d"), resultBox);
    DEdit = new QLineEdit(resultBox);
    grid->addWidget(DLabel, 4, 3);
    grid->addWidget(DEdit, 4, 4);
    grid->addWidget(new QLabel(QStringLiteral("Output"), resultBox), 5, 0);
    OutputCombo = new QComboBox(resultBox);
    MakeEditableCombo(OutputCombo);
    grid->addWidget(OutputCombo, 5, 1, 1, 2);
    SaveButton = new QPushButton(QStringLiteral("Save"), resultBox);
    grid->addWidget(SaveButton, 5, 4);
    root->addWidget(resultBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(CloseButton);
    buttons->addWidget(HelpButton);
    root->addLayout(buttons);

    PopupMenu = new QMenu(this);
    // An action with a shortcut is also added to the table with WidgetWithChildrenShortcut, so
    // Ctrl+A, Ctrl+T and Ctrl+N work only while the table has focus; "Attributes" is reached only
    // through the menu or a double click.
    auto addPopup = [this](const QString& text, const QString& shortcut, auto action) {
        QAction* a = PopupMenu->addAction(text);
        if (!shortcut.isEmpty()) {
            a->setShortcut(QKeySequence(shortcut));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            ListView3->addAction(a);
        }
        connect(a, &QAction::triggered, this, action);
    };
    addPopup(QStringLiteral("Select &all"), QStringLiteral("Ctrl+A"), [this] { SelectAll(); });
    addPopup(QStringLiteral("&Toggle selection"), QStringLiteral("Ctrl+T"), [this] { ToggleSelection(); });
    addPopup(QStringLiteral("&Select points"), QStringLiteral("Ctrl+N"), [this] { selectPointsByNumbers(); });
    addPopup(QStringLiteral("&Attributes"), QString(), [this] { editAttributes(); });
    connect(ListView3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(ListView3->viewport()->mapToGlobal(at)); });
    connect(ListView3, &QTableView::doubleClicked, this, [this] { editAttributes(); });
    // Connected after setModel, since setModel installs the selection model that emits these
    // changes.
    connect(ListView3->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TObjectCalculationForm::selectionChanged);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Calculate(); });
    connect(CalculateButton, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(ReportButton, &QPushButton::clicked, this, [this] {
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("bestfit.txt")));
    });
    // ObjectCombo rows are filled in ProjectObjects order, so the row index is passed straight on
    // as the object index.
    connect(ObjectCombo, &QComboBox::activated, this, [this](int index) {
        TBodyRecord* body = nullptr;
        ProjectObjects.GetBodyByIndex(index, body);
        ChooseObject(body);
    });
    connect(CodeButton, &QToolButton::clicked, this, &TObjectCalculationForm::chooseCode);
    connect(SaveButton, &QPushButton::clicked, this, &TObjectCalculationForm::Save);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpButton, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, objectCalcHelpKeyword); });
    resize(900, 600);
}

void TObjectCalculationForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    // Each real show starts from the current object and resets the result point, rather than
    // keeping the previous session's point.
    CalculationObject = CurrentObject;
    SetObjectPoint(1, State.ResultPoint, 0, 0, 0);
    ShowResultPoint();
    fillObjectCombo();
    ChooseObject(CalculationObject);
    // The row of the object's current point.
    if (CalculationObject && CalculationObject->Points && CalculationObject->Points->Selected >= 0
        && CalculationObject->Points->Selected < model_->rowCount()) {
        // The object's current point is a source row; sorting may place it elsewhere in the table,
        // hence the mapping. Selecting it fires selectionChanged, which may run Calculate when
        // "Automatic" is checked.
        const QModelIndex at = proxy_->mapFromSource(model_->index(CalculationObject->Points->Selected, 0));
        ListView3->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    OutputCombo->clear();
    AddProjectObjectRows(OutputCombo);
    // No row chosen at first: a typed name equal to the first row's had counted as choosing that row.
    OutputCombo->setCurrentIndex(-1);
    OutputCombo->setEditText(QString());
    UpdateControls();
}

void TObjectCalculationForm::DropProject()
{
    ChooseObject(nullptr);
    ObjectCombo->clear();
    OutputCombo->clear();
}

void TObjectCalculationForm::ForgetRecord(const TFreedRecord& freed)
{
    if (!freed.Body)
        return;
    // The lists follow the project's objects by position: the object that goes leaves them.
    const int index = ProjectObjects.IndexOfObject(freed.Body);
    // If the object is no longer found, the index is negative and neither box changes.
    for (QComboBox* box : {ObjectCombo, OutputCombo})
        if (index >= 0 && index < box->count())
            box->removeItem(index);
    // Drops the model's pointer to the freed object so that no later paint or calculation reads
    // it.
    if (freed.Is(CalculationObject)) {
        ChooseObject(nullptr);
        ObjectCombo->setCurrentIndex(-1);
        UpdateControls();
    }
}

void TObjectCalculationForm::fillObjectCombo()
{
    ObjectCombo->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ObjectCombo->addItem(ProjectObjects.Key(i));
    // Shows no row when there is no calculation object.
    ObjectCombo->setCurrentIndex(CalculationObject ? ProjectObjects.IndexOfObject(CalculationObject) : -1);
}

// The question about large objects is asked on every call, so Save and editAttributes ask again.
// Example: with 1500 points, answering No lists only the first 1000 rows.
void TObjectCalculationForm::ChooseObject(TBodyRecord* body)
{
    CalculationObject = body;
    int rows = 0;
    if (body && body->Points) {
        rows = body->Points->Count;
        if (rows > objectCalcListLimit) {
            LoadAllPoints =
                ShowMessageBox(QStringLiteral("Object has more than ") + QString::number(objectCalcListLimit)
                                   + QStringLiteral(" Points\nLoad all points?"),
                               MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}))
                == mrYes;
            if (!LoadAllPoints)
                rows = objectCalcListLimit;
        }
    }
    // Mends the previous object's points staying listed beside an object without points (Calculate then did nothing).
    model_->Fill(body, rows);
    // Resetting the model drops the selection, so the counter and the Calculate button are brought
    // up to date here.
    selectionChanged();
}

// Counts listed rows, which is at most 1000 when not all points are loaded, rather than the
// object's point count.
int TObjectCalculationForm::RowCount() const
{
    return proxy_->rowCount();
}

int TObjectCalculationForm::SelectedCount() const
{
    return static_cast<int>(ListView3->selectionModel()->selectedRows().size());
}

void TObjectCalculationForm::SelectAll()
{
    ListView3->selectAll();
}

void TObjectCalculationForm::ToggleSelection()
{
    if (proxy_->rowCount() == 0)
        return;
    // Toggling the whole rectangle flips every cell, so each row's selected state is inverted.
    const QItemSelection all(proxy_->index(0, 0), proxy_->index(proxy_->rowCount() - 1, proxy_->columnCount() - 1));
    ListView3->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

// Adds to the current selection rather than replacing it.
void TObjectCalculationForm::SelectNumbers(const QList<int>& numbers)
{
    QItemSelection selection;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const int source = proxy_->mapToSource(proxy_->index(row, 0)).row();
        if (numbers.contains(model_->Point(source).PointNumber))
            selection.select(proxy_->index(row, 0), proxy_->index(row, proxy_->columnCount() - 1));
    }
    ListView3->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TObjectCalculationForm::selectPointsByNumbers()
{
    if (RunNumberDialogAt(ListView3) != mrOK)
        return;
    QStringList entries;
    // Entries are built in displayed (sorted) order, so marks are indexed by proxy row, which the
    // next loop relies on.
    for (int row = 0; row < proxy_->rowCount(); ++row)
        entries << QString::number(model_->Point(proxy_->mapToSource(proxy_->index(row, 0)).row()).PointNumber);
    const TDecodeNumbersForm& form = DecodeNumbersForm();
    const std::vector<bool> marks = NumberSelectionMarks(form.NumberText, form.Numbers, entries);
    QItemSelection selection;
    for (int row = 0; row < proxy_->rowCount(); ++row)
        if (marks[std::size_t(row)])
            selection.select(proxy_->index(row, 0), proxy_->index(row, proxy_->columnCount() - 1));
    // Replaces the previous selection with the matched rows.
    ListView3->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TObjectCalculationForm::selectionChanged()
{
    CounterLabel->setText(QString::number(SelectedCount()) + QLatin1Char('/') + QString::number(RowCount()));
    UpdateControls();
    // The enabled check keeps automatic runs from starting when there are too few points for the
    // chosen kind.
    if (AutomaticBox->isChecked() && CalculateButton->isEnabled())
        Calculate();
}

void TObjectCalculationForm::UpdateControls()
{
    const int kind = ListBox1->currentRow();
    CalculateButton->setEnabled(ObjectCalculationEnabled(kind, SelectedCount()));
    const TObjectCalcControls c = ObjectCalculationControls(kind);
    ValueLabel->setText(c.ValueLabel);
    // An empty caption hides both the label and its edit for this kind of calculation.
    ValueLabel->setVisible(!c.ValueLabel.isEmpty());
    ValueEdit->setVisible(!c.ValueLabel.isEmpty());
    for (size_t i = 0; i < 3; ++i) {
        FurtherLabels[i]->setText(c.FurtherLabels[i]);
        FurtherLabels[i]->setVisible(!c.FurtherLabels[i].isEmpty());
        FurtherEdits[i]->setVisible(!c.FurtherLabels[i].isEmpty());
    }
    DLabel->setVisible(c.ShowD);
    DEdit->setVisible(c.ShowD);
    ReportButton->setEnabled(c.PlaneReport);
}

XYZcoordinates TObjectCalculationForm::collectSelectedPoints() const
{
    XYZcoordinates points;
    const QItemSelectionModel* selection = ListView3->selectionModel();
    // Points go in table order, so after sorting a column the calculation receives them in the
    // displayed order, not the object's order.
    for (int row = 0; row < proxy_->rowCount(); ++row)
        if (selection->isRowSelected(row, QModelIndex()))
            points.push_back(model_->Point(proxy_->mapToSource(proxy_->index(row, 0)).row()));
    return points;
}

int TObjectCalculationForm::Calculate()
{
    if (!CalculationObject || !CalculationObject->Points)
        return ObjectCalcStatusTooFew;
    const int kind = ListBox1->currentRow();
    // Remembers which kind of calculation produced the shown results.
    lastKind_ = kind;
    const TObjectCalcResult r =
        RunObjectCalculation(kind, collectSelectedPoints(), CalculationObject->Points.get(), State);
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = LayoutSettings.DecimalsObject;
    // Every mark is cleared first, so only an angle result can leave an edit red.
    for (QLineEdit* edit : FurtherEdits)
        objectCalcMarkEdit(edit, true);
    objectCalcMarkEdit(ValueEdit, true);
    if (r.Status == 0) {
        switch (kind) {
        case ocDistance:
        case ocFootPoint:
            ValueEdit->setText(FormatValueUnit(r.Value, LengthFamily, unit, 0, decimals, false));
            break;
        case ocAngle:
            ValueEdit->setText(FormatValueUnit(r.Value, AngleFamily, LayoutSettings.AngleUnits, 0,
                                               LayoutSettings.DecimalsAngle, true));
            // AngleDefined[0] belongs to the main value and AngleDefined[1] to [3] to the three
            // further angles.
            objectCalcMarkEdit(ValueEdit, r.AngleDefined[0]);
            for (size_t i = 0; i < 3; ++i) {
                FurtherEdits[i]->setText(FormatValueUnit(r.Further[i], AngleFamily, LayoutSettings.AngleUnits, 0,
                                                         LayoutSettings.DecimalsAngle, true));
                objectCalcMarkEdit(FurtherEdits[i], r.AngleDefined[i + 1]);
            }
            break;
        case ocPlane:
            ValueEdit->setText(FormatValueUnit(r.Value, LengthFamily, unit, 0, decimals, false));
            for (size_t i = 0; i < 3; ++i)
                FurtherEdits[i]->setText(FloatToText(10, 6, r.Further[i]));
            DEdit->setText(FloatToText(10, 6, r.D));
            break;
        default:
            break;
        }
    }
    // Mends a failed plane showing an earlier plane's sigma and coefficients beside its error.
    if (kind == ocPlane && r.Status != 0) {
        ValueEdit->clear();
        for (QLineEdit* edit : FurtherEdits)
            edit->clear();
        DEdit->clear();
    }
    // The result fields change only when the calculation set a point; otherwise they keep the
    // earlier point.
    if (r.PointSet)
        ShowResultPoint();
    const QString message = ObjectCalculationMessage(r.Status);
    // A status with no message text, success among them, shows no box.
    if (!message.isEmpty())
        ShowMessageBox(message, MessageKind::Error, ButtonSet({MessageButton::OK}));
    return r.Status;
}

void TObjectCalculationForm::ShowResultPoint()
{
    const ObjectPointRecord& p = State.ResultPoint;
    const int unit = LayoutSettings.MetricUnitsObject;
    // The result point is shown with two more decimals than the point list, for example 5 instead
    // of 3.
    const int decimals = LayoutSettings.DecimalsObject + 2;
    ResultEdits[0]->setText(QString::number(p.PointNumber));
    ResultEdits[1]->setText(FormatValueUnit(p.X, LengthFamily, unit, 0, decimals, false));
    ResultEdits[2]->setText(FormatValueUnit(p.Y, LengthFamily, unit, 0, decimals, false));
    ResultEdits[3]->setText(FormatValueUnit(p.Z, LengthFamily, unit, 0, decimals, false));
    ResultEdits[4]->setText(QString::number(p.PointCode));
}

void TObjectCalculationForm::Save()
{
    if (!CalculationObject)
        return;
    // Number, code, X, Y, Z.
    const std::array<QString, 5> texts = {ResultEdits[0]->text(), ResultEdits[4]->text(), ResultEdits[1]->text(),
                                          ResultEdits[2]->text(), ResultEdits[3]->text()};
    ObjectPointRecord point;
    // A refused field (a point number below 1 among them) is marked and said instead of saving nothing
    // without a word.
    if (const int bad = ReadObjectCalcResultPoint(texts, LayoutSettings.MetricUnitsObject, point); bad >= 0) {
        const int edit[] = {0, 4, 1, 2, 3};  // the reading order's edits
        RefuseEdit(ResultEdits[size_t(edit[bad])]);
        return;
    }
    TBodyRecord* destination = CalculationObject;
    const int kind = ListBox1->currentRow();
    // Only a plane goes to a chosen or named object, and only when State holds a valid plane;
    // every other kind writes its point into the calculation object.
    if (kind == ocPlane) {
        if (!State.PlaneValid)
            return;
        bool created = false;
        QString name;
        if (!ReadObjectNameFromCombo(OutputCombo, name))
            return;
        // A chosen row's own object: by the name the first of two objects of one name took the plane.
        // A typed name goes by the name, which takes the calculation object for its own name.
        TBodyRecord* chosen = ObjectOfShownRow(OutputCombo);
        destination = chosen ? chosen : ResolvePlaneDestination(ProjectObjects, CalculationObject, name, created);
        if (!destination)
            return;
        SavePlaneToObject(*destination, State, point.PointCode);
    } else {
        SaveResultPointToObject(*destination, point);
    }
    if (CurrentProject)
        CurrentProject->Modified = true;
    // The dialog switches to the destination, so the table now lists the object that received the
    // result.
    CalculationObject = destination;
    fillObjectCombo();
    ChooseObject(destination);
    // The box lists a new object too and keeps what it showed (typed text with no row), so that Save
    // again goes where this did.
    const QString output = OutputCombo->currentText();
    const TBodyRecord* shown = ObjectOfShownRow(OutputCombo);
    OutputCombo->clear();
    AddProjectObjectRows(OutputCombo);
    OutputCombo->setCurrentIndex(RowOfObject(OutputCombo, shown));
    OutputCombo->setEditText(output);
    if (host_)
        host_->UpdateObjectTree();
}

void TObjectCalculationForm::editAttributes()
{
    if (!CalculationObject || !CalculationObject->Points)
        return;
    QStringList numbers;
    for (const ObjectPointRecord& p : collectSelectedPoints())
        numbers << QString::number(p.PointNumber);
    // The current row's code is offered as the starting code, or 0 when no row is current.
    const QModelIndex current = ListView3->currentIndex();
    if (!EditPointAttributes(numbers, current.isValid() ? model_->Point(proxy_->mapToSource(current).row()).PointCode : 0,
                             CalculationObject->Points.get()))
        return;
    // Refills the table so that the edited attributes show up; this may ask the large-object
    // question again.
    ChooseObject(CalculationObject);
}

void TObjectCalculationForm::chooseCode()
{
    TPointAttributeForm& form = PointAttributeForm();
    int code = 0;
    TextToInt(ResultEdits[4]->text().trimmed(), code);
    form.Code = code;
    // The attribute form is shared, so what an earlier caller left in it is cleared before it is
    // used for the code edit alone.
    form.PointNumbers.clear();
    form.PointList = nullptr;
    form.CodeEdit = ResultEdits[4];
    RunModal(form);
    // The form no longer points at this dialog's edit once the modal run ends.
    form.CodeEdit = nullptr;
}
