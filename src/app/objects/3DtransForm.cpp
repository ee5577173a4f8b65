/*
 * Runs the dialog that computes a transformation between the points of a source and a target
 * project object, and applies it. Each side has a combo choosing the object and a table whose
 * model holds a checked point list. Clicks, popup commands and the transfer buttons move checks
 * between the two lists. Calculate, or Simulate when the simulation is activated, fills State and
 * shows its parameters in eight result edits. Apply reads those edits back into AppliedParameters
 * and writes transformed points into a chosen object. The report path lives in a global so the log
 * of the last run outlives the dialog.
 */
#include "3DtransForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Bodies.h"
#include "CoordTransformationListModel.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectRows.h"
#include "NumericEdit.h"
#include "PointAttributeForm.h"
#include "ProgramState.h"
#include "SelectionForm.h"
#include "Settings.h"
#include "StartScreen.h"
#include "StringUnit.h"
#include "CommandContracts.h"
#include "Services.h"
#include "TransformQuestions.h"
#include "UiHelperRules.h"
#include "UiHelpers.h"
#include "Units.h"

// Outlives each dialog: the constructor copies it into State, and Calculate and Simulate overwrite
// it with the newest report.
QString TransformReportName;

namespace {

// Passes each mouse release on to the view first, then runs the action.
class TClickIntoList : public QObject {
public:
    // Parented to the view so it dies with it; the filter sits on the viewport because that widget
    // receives the mouse events.
    TClickIntoList(QAbstractItemView* view, std::function<void()> action)
        : QObject(view), action_(std::move(action))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    // The release is re-sent with passing_ set, so the nested call returns false and the view
    // handles it normally, updating selection and checks. The action then sees the updated state.
    // Returning true stops the original delivery, so the view does not process the release twice.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || passing_)
            return false;
        passing_ = true;
        QCoreApplication::sendEvent(watched, event);
        passing_ = false;
        action_();
        event->accept();
        return true;
    }

private:
    std::function<void()> action_;
    bool passing_ = false;
};

// Used by the Help button and handed to the point selection dialog.
const QString helpKeyword = QStringLiteral("Objekte_3D_Transformation");

// Guards against pointers to objects that have left the project by looking them up again; the
// const_cast only suits IndexOfObject's signature.
bool isProjectBody(const TBodyRecord* body)
{
    return body && ProjectObjects.IndexOfObject(const_cast<TBodyRecord*>(body)) >= 0;
}

void markEdit(QLineEdit* edit, bool valid)
{
    QPalette p = edit->palette();
    const uint32_t c = valid ? EditColorValid : EditColorInvalid;
    // The invalid colour is unpacked with red in the low byte, green in the next and blue in bits
    // 16..23.
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    edit->setPalette(p);
}

// Items follow ProjectObjects order, so a combo index is the object index that sourceChosen and
// targetChosen pass to GetBodyByIndex. A null or unknown object leaves no item selected (-1).
void fillBodyCombo(QComboBox* combo, const TBodyRecord* current)
{
    combo->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        combo->addItem(ProjectObjects.Key(i));
    combo->setCurrentIndex(current ? ProjectObjects.IndexOfObject(const_cast<TBodyRecord*>(current)) : -1);
}

}  // namespace

void CallAfterEveryClick(QAbstractItemView* view, std::function<void()> action)
{
    // The filter is owned by the view's parent chain, so no pointer needs to be kept.
    new TClickIntoList(view, std::move(action));
}

TPhoto3DtransForm1::TPhoto3DtransForm1(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    // Built before State is touched; the report name of the previous run lets Output log work at
    // once.
    build();
    State.ReportName = TransformReportName;
}

TPhoto3DtransForm1::~TPhoto3DtransForm1() = default;

void TPhoto3DtransForm1::build()
{
    setWindowTitle(QStringLiteral("3D Transformation"));
    auto* root = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    root->addLayout(lists, 1);

    // The reference parameters write straight into the member pointers, so one lambda builds both
    // sides. Columns 0 and 4 stay resizable, and FillPointLists gives them fixed widths after each
    // fill.
    auto makeSide = [this, lists](const QString& title, QComboBox*& combo, QPushButton*& button, QTableView*& view,
                                  TTransformationListModel*& model) {
        auto* box = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        combo = new QComboBox(box);
        button = new QPushButton(QStringLiteral("..."), box);
        button->setFixedWidth(28);
        row->addWidget(combo, 1);
        row->addWidget(button);
        v->addLayout(row);
        view = new QTableView(box);
        model = new TTransformationListModel(this);
        view->setModel(model);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(18);
        // Fixed and stretched sections: no column is sized by scanning a million rows.
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
        view->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Interactive);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        v->addWidget(view, 1);
        lists->addWidget(box, 1);
        return box;
    };
    // The source group is added before the middle bar and the target after it, giving left, middle
    // and right.
    makeSide(QStringLiteral("Source object (xyz)"), ComboBoxEx1, SourceButton, ListView3, sourceModel_);

    // Middle bar: method, Calculate, Output log and the transfers.
    auto* bar = new QVBoxLayout;
    ComboBox1 = new QComboBox(this);
    // The combo index is used directly as State.Method, so the items must stay in the order of
    // TransformationMethodNames.
    for (const QString& name : TransformationMethodNames)
        ComboBox1->addItem(name);
    CalculateButton = new QPushButton(QStringLiteral("Calculate"), this);
    CalculateButton->setDefault(true);
    LogButton = new QPushButton(QStringLiteral("Output log"), this);
    auto makeTool = [this](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setMinimumWidth(60);
        return b;
    };
    ToTargetButton = makeTool(QStringLiteral("-->"), QStringLiteral("Transfer selection to target"));
    ToSourceButton = makeTool(QStringLiteral("<--"), QStringLiteral("Transfer selection to source"));
    CheckAllButton = makeTool(QStringLiteral("<-All->"), QStringLiteral("Select all and transfer"));
    // While checked, every click into a list transfers its checks to the other list (see
    // transferFrom).
    SpeedButton1 = makeTool(QStringLiteral("Auto"), QStringLiteral("Transfer selection automatically"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setChecked(true);
    bar->addWidget(ComboBox1);
    bar->addWidget(CalculateButton);
    bar->addWidget(LogButton);
    bar->addSpacing(12);
    for (QToolButton* b : {ToTargetButton, ToSourceButton, CheckAllButton, SpeedButton1})
        bar->addWidget(b, 0, Qt::AlignHCenter);
    bar->addStretch(1);
    lists->addLayout(bar);
    makeSide(QStringLiteral("Target object (XYZ)"), ComboBoxEx2, TargetButton, ListView1, targetModel_);

    // Result and Apply.
    auto* lower = new QHBoxLayout;
    root->addLayout(lower);
    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    auto* grid = new QGridLayout(result);
    for (int i = 0; i < 8; ++i) {
        ResultLabels[i] = new QLabel(result);
        ResultEdits[i] = new QLineEdit(result);
        ResultEdits[i]->setReadOnly(true);
        // Wide enough for a full result such as "-3107.3725480019 mm".
        ResultEdits[i]->setMinimumWidth(ResultEdits[i]->fontMetrics().horizontalAdvance(QStringLiteral("-3107.3725480019 mm")) + 16);
        // Two rows of four label/edit pairs: i = 5 lands in row 1, with its label in column 2 and
        // its edit in column 3.
        grid->addWidget(ResultLabels[i], i / 4, (i % 4) * 2);
        grid->addWidget(ResultEdits[i], i / 4, (i % 4) * 2 + 1);
    }
    // Mends labels cut to a letter ("X" for X0): a label column is as wide as its widest caption, 2D or 3D.
    const TTransformationTexts captions3D = ResultTexts3D(ExteriorOrientation{}, 0.0, LayoutSettings);
    const TTransformationTexts captions2D = ResultTexts2D(ExteriorOrientation{}, 0.0);
    for (int i = 0; i < 8; ++i) {
        const QFontMetrics metrics = ResultLabels[i]->fontMetrics();
        const int width = std::max(metrics.horizontalAdvance(captions3D.Labels[i]),
                                   metrics.horizontalAdvance(captions2D.Labels[i]));
        // Columns are shared by i and i+4, so the larger of the two minimums is kept.
        grid->setColumnMinimumWidth((i % 4) * 2, std::max(grid->columnMinimumWidth((i % 4) * 2), width));
    }
    EditBox = new QCheckBox(QStringLiteral("Edit"), result);
    SigmaLabel = new QLabel(result);
    grid->addWidget(EditBox, 2, 0, 1, 2);
    grid->addWidget(SigmaLabel, 2, 2, 1, 6);
    lower->addWidget(result, 3);

    auto* apply = new QGroupBox(QStringLiteral("Apply"), this);
    auto* applyLayout = new QGridLayout(apply);
    applyLayout->addWidget(new QLabel(QStringLiteral("Object"), apply), 0, 0);
    ComboBox3 = new QComboBox(apply);
    // Editable so that a new object name can be typed; Apply is enabled only while the text is not
    // blank.
    MakeEditableCombo(ComboBox3);
    ComboBox3->setMinimumWidth(140);
    applyLayout->addWidget(ComboBox3, 0, 1);
    ApplyButton = new QPushButton(QStringLiteral("Apply"), apply);
    ApplyButton->setToolTip(QStringLiteral("Transform the points into the object"));
    applyLayout->addWidget(ApplyButton, 0, 2);
    lower->addWidget(apply, 1);
    buildSimulation(lower);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    AbortButton = new QPushButton(QStringLiteral("Abort"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(AbortButton);
    buttons->addWidget(HelpButton);
    root->addLayout(buttons);

    // The popup shared by both lists; it acts on the list it was opened on.
    PopupMenu1 = new QMenu(this);
    // Menu actions find their list through the "view" property that the context menu request sets
    // just before popping up. Actions without a shortcut are added only to the menu.
    auto addPopup = [this](const QString& text, const QString& shortcut, void (TPhoto3DtransForm1::*action)(QTableView*)) {
        QAction* a = PopupMenu1->addAction(text);
        if (!shortcut.isEmpty())
            a->setShortcut(QKeySequence(shortcut));
        connect(a, &QAction::triggered, this, [this, action] {
            QTableView* view = qobject_cast<QTableView*>(PopupMenu1->property("view").value<QObject*>());
            if (view)
                (this->*action)(view);
        });
        // The keys work on a focused list as well, not only while the popup is open.
        if (shortcut.isEmpty())
            return;
        for (QTableView* view : {ListView3, ListView1}) {
            auto* key = new QAction(view);
            key->setShortcut(QKeySequence(shortcut));
            // WidgetShortcut limits each key to the list that has focus, so Ctrl+A in one list
            // never acts on the other.
            key->setShortcutContext(Qt::WidgetShortcut);
            view->addAction(key);
            connect(key, &QAction::triggered, this, [this, action, view] { (this->*action)(view); });
        }
    };
    addPopup(QStringLiteral("Select &all"), QStringLiteral("Ctrl+A"), &TPhoto3DtransForm1::SelectAll);
    addPopup(QStringLiteral("&Toggle selection"), QStringLiteral("Ctrl+T"), &TPhoto3DtransForm1::ToggleSelection);
    addPopup(QStringLiteral("Select num&bers"), QStringLiteral("Ctrl+N"), &TPhoto3DtransForm1::SelectNumbers);
    addPopup(QStringLiteral("&Select points"), QStringLiteral("Ctrl+P"), &TPhoto3DtransForm1::SelectPoints);
    addPopup(QStringLiteral("&Attributes"), QString(), &TPhoto3DtransForm1::EditAttributes);
    for (QTableView* view : {ListView3, ListView1})
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            PopupMenu1->setProperty("view", QVariant::fromValue<QObject*>(view));
            PopupMenu1->popup(view->viewport()->mapToGlobal(at));
        });

    for (QTableView* view : {ListView3, ListView1})
        CallAfterEveryClick(view, [this, view] { transferFrom(view); });
    // activated fires only on user choice, so the setCurrentIndex calls in fillBodyCombo do not
    // re-enter these handlers.
    connect(ComboBoxEx1, &QComboBox::activated, this, &TPhoto3DtransForm1::sourceChosen);
    connect(ComboBoxEx2, &QComboBox::activated, this, &TPhoto3DtransForm1::targetChosen);
    connect(SourceButton, &QPushButton::clicked, this, [this] { openProperties(true); });
    connect(TargetButton, &QPushButton::clicked, this, [this] { openProperties(false); });
    connect(CalculateButton, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(LogButton, &QPushButton::clicked, this, &TPhoto3DtransForm1::ShowLog);
    connect(ToTargetButton, &QToolButton::clicked, this, &TPhoto3DtransForm1::TransferToTarget);
    connect(ToSourceButton, &QToolButton::clicked, this, &TPhoto3DtransForm1::TransferToSource);
    connect(CheckAllButton, &QToolButton::clicked, this, &TPhoto3DtransForm1::CheckAllAndTransfer);
    // Checking Edit makes the result edits writable, so that Apply can use typed parameters.
    connect(EditBox, &QCheckBox::toggled, this, [this](bool on) { setEditsReadOnly(!on); });
    connect(ComboBox3, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ApplyButton->setEnabled(!text.trimmed().isEmpty()); });
    connect(ApplyButton, &QPushButton::clicked, this, &TPhoto3DtransForm1::ApplyToObject);
    connect(OKButton, &QPushButton::clicked, this, &TPhoto3DtransForm1::okClick);
    connect(AbortButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { Services().OpenManualAt(ApplicationSettings.ManualFile, helpKeyword); });
    resize(980, 640);
}

void TPhoto3DtransForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first real show initialises the dialog; a restore after minimising must not reload
    // the lists or the parameters.
    if (shownOnce_ || IsMinimizeOrRestore(event))
        return;
    shownOnce_ = true;
    // The objects may have been freed between being set and the dialog appearing.
    if (!isProjectBody(SourceObject))
        SourceObject = nullptr;
    if (!isProjectBody(TargetObject))
        TargetObject = nullptr;
    if (SourceObject)
        State.TransformParameters = SourceObject->Transformation;
    State.TransformMode = TransformMode;
    FillPointLists(true, true);
    // The stored parameters are shown in the 3D layout, whatever method the combo holds.
    ShowParameters3D();
}

void TPhoto3DtransForm1::FillPointLists(bool source, bool target)
{
    // The combos and the Apply object are refilled on every call, whichever lists are requested.
    fillBodyCombo(ComboBoxEx1, SourceObject);
    fillBodyCombo(ComboBoxEx2, TargetObject);
    ComboBox3->clear();
    AddProjectObjectRows(ComboBox3);
    ComboBox3->setCurrentIndex(RowOfObject(ComboBox3, TargetObject));
    ComboBox3->setEditText(TargetObject ? TargetObject->Body : QString());
    ApplyButton->setEnabled(!ComboBox3->currentText().trimmed().isEmpty());
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = LayoutSettings.DecimalsObject;
    if (source)
        sourceModel_->Fill(SourceObject, unit, decimals, true);
    if (target)
        targetModel_->Fill(TargetObject, sourceModel_->LengthUnit(), sourceModel_->Decimals(), true);
    for (QTableView* view : {ListView3, ListView1}) {
        view->setColumnWidth(0, 72);
        view->setColumnWidth(4, 44);
    }
}

void TPhoto3DtransForm1::sourceChosen(int index)
{
    TBodyRecord* body = nullptr;
    // If the index matches no object, body stays null and the list is emptied.
    ProjectObjects.GetBodyByIndex(index, body);
    SourceObject = body;
    FillPointLists(true, false);
}

void TPhoto3DtransForm1::targetChosen(int index)
{
    TBodyRecord* body = nullptr;
    ProjectObjects.GetBodyByIndex(index, body);
    TargetObject = body;
    FillPointLists(false, true);
}

void TPhoto3DtransForm1::DropProject()
{
    // Both sides are emptied and the lists refilled without objects.
    SourceObject = TargetObject = nullptr;
    FillPointLists(true, true);
}

void TPhoto3DtransForm1::ForgetRecord(const TFreedRecord& freed)
{
    // Only the lists whose object Drop reported are refilled.
    const bool source = freed.Drop(SourceObject);
    const bool target = freed.Drop(TargetObject);
    if (source || target)
        FillPointLists(source, target);
}

void TPhoto3DtransForm1::openProperties(bool source)
{
    TBodyRecord* body = source ? SourceObject : TargetObject;
    // CurrentObject is how the registered properties dialog learns which object to show, so it is
    // set just before the run.
    if (!body || !FindDialogFactory(QStringLiteral("TObjectPropertiesForm")) || !host_)
        return;
    CurrentObject = body;
    const int result = RunRegisteredDialog(*host_, this, "TObjectPropertiesForm", 0);
    if (result == NoRegisteredDialog)
        return;
    if (result == QDialog::Accepted && CurrentProject)
        CurrentProject->Modified = true;
    // The properties may have removed or renamed objects.
    if (!isProjectBody(SourceObject))
        SourceObject = nullptr;
    if (!isProjectBody(TargetObject))
        TargetObject = nullptr;
    // Refills only the side whose properties were opened, although both pointers were revalidated.
    FillPointLists(source, !source);
}

// ---- Check lists --------------------------------------------------------------------------------

TTransformationListModel* TPhoto3DtransForm1::modelOf(QTableView* view) const
{
    // Views other than the two lists give null, and callers then do nothing.
    return view == ListView3 ? sourceModel_ : view == ListView1 ? targetModel_ : nullptr;
}

void TPhoto3DtransForm1::transferFrom(QTableView* view)
{
    if (!SpeedButton1->isChecked())
        return;
    if (view == ListView3)
        TransferToTarget();
    else if (view == ListView1)
        TransferToSource();
}

void TPhoto3DtransForm1::TransferToTarget()
{
    // Checks flow from the source list into the target list, and only the receiving model is told
    // of the change.
    TransferChecks(sourceModel_->List(), targetModel_->List());
    targetModel_->ChecksChanged();
}

void TPhoto3DtransForm1::TransferToSource()
{
    TransferChecks(targetModel_->List(), sourceModel_->List());
    sourceModel_->ChecksChanged();
}

void TPhoto3DtransForm1::CheckAllAndTransfer()
{
    // The source is fully checked before the transfer. The transfer back then runs TransferChecks
    // from the target's result onto the source.
    sourceModel_->List().SetAll(1);
    sourceModel_->ChecksChanged();
    TransferToTarget();
    TransferToSource();
}

void TPhoto3DtransForm1::SelectAll(QTableView* view)
{
    if (TTransformationListModel* model = modelOf(view)) {
        // Value 1 checks every row, 2 toggles each row and 0 (SelectNumbers) clears them. Unlike
        // SelectNumbers and SelectPoints, no automatic transfer follows.
        model->List().SetAll(1);
        model->ChecksChanged();
    }
}

void TPhoto3DtransForm1::ToggleSelection(QTableView* view)
{
    if (TTransformationListModel* model = modelOf(view)) {
        model->List().SetAll(2);
        model->ChecksChanged();
    }
}

void TPhoto3DtransForm1::SelectNumbers(QTableView* view)
{
    TTransformationListModel* model = modelOf(view);
    if (!model)
        return;
    if (RunNumberDialogAt(view) != mrOK)
        return;
    const TDecodeNumbersForm& form = DecodeNumbersForm();
    TTransformationPointList& list = model->List();
    // For a list of numbers, the list is cleared first so that only the listed points end up
    // checked.
    switch (NumberSelectionKind(form.NumberText)) {
    case NumberSelection::All:
        list.SetAll(1);
        break;
    case NumberSelection::None:
        list.SetAll(0);
        break;
    case NumberSelection::Numbers:
        list.SetAll(0);
        list.CheckNumbers(form.Numbers);
        break;
    }
    model->ChecksChanged();
    transferFrom(view);
}

void TPhoto3DtransForm1::SelectPoints(QTableView* view)
{
    TTransformationListModel* model = modelOf(view);
    if (!model || model->List().RowCount() == 0)
        return;
    TTransformationPointList& list = model->List();
    SelectionRows rows;
    rows.reserve(static_cast<size_t>(list.RowCount()));
    // Each row carries the point number as key, the shown text of columns 1..4, a pointer into
    // this list's point record and its check.
    for (int row = 0; row < list.RowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column < 5; ++column)
            cells << model->index(row, column).data().toString();
        rows.push_back(MakeSelectionRow(QString::number(list.Point(row).PointNumber), cells, &list.Point(row),
                                        list.IsChecked(row)));
    }
    TSelectForm& form = SelectForm();
    form.HelpKeyword = helpKeyword;
    QStringList captions;
    for (int column = 0; column < 5; ++column)
        captions << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    form.SetRows(std::move(rows), captions);
    const int result = RunModal(form);
    // Taken in every case: the dialog stays for the run, the rows refer into this list.
    const SelectionRows back = form.TakeRows();
    if (result == mrOK) {
        std::vector<std::pair<const ObjectPointRecord*, bool>> rowsBack;
        rowsBack.reserve(back.size());
        for (const SelectionRow& row : back)
            rowsBack.emplace_back(static_cast<const ObjectPointRecord*>(row.Reference), row.Checked);
        // The dialog may reorder rows as well as change checks, so the model is told that the rows
        // changed, not just the checks.
        list.Reorder(rowsBack);
        model->RowsChanged();
    }
    // Runs on Cancel too, mirroring the current checks when Auto is on.
    transferFrom(view);
}

void TPhoto3DtransForm1::EditAttributes(QTableView* view)
{
    TTransformationListModel* model = modelOf(view);
    if (!model || !model->List().Body() || !model->List().Body()->Points)
        return;
    TTransformationPointList& list = model->List();
    QStringList numbers;
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    // The attribute dialog gets the numbers of all selected rows and the code of the current row
    // as its preset, or 0 when there is no current row.
    for (const QModelIndex& index : selected)
        numbers << QString::number(list.Point(index.row()).PointNumber);
    const QModelIndex current = view->currentIndex();
    if (!EditPointAttributes(numbers, current.isValid() ? list.Point(current.row()).PointCode : 0,
                             list.Body()->Points.get()))
        return;
    // Only the edited side is refilled, and only when the attribute dialog reports a change.
    if (view == ListView3)
        FillPointLists(true, false);
    else
        FillPointLists(false, true);
}

// ---- Calculate and results ----------------------------------------------------------------------

int TPhoto3DtransForm1::Calculate()
{
    // With the simulation activated, Calculate runs it instead of a single calculation.
    if (ActivateBox && ActivateBox->isChecked())
        return Simulate();
    State.Method = ComboBox1->currentIndex();
    State.TransformMode = TransformMode;
    const int status = ComputeTransformation(State, sourceModel_->List(), targetModel_->List());
    // Published at once so Output log opens this run's report, even in a later dialog.
    TransformReportName = State.ReportName;
    const bool silent = IsSilentStatus(State.Method, status);
    // Methods that are neither 3D nor in tmAffine2D..tmProjective2D leave the result fields as
    // they were, as does a silent status.
    if (!silent) {
        if (IsMethod3D(State.Method))
            ShowParameters3D();
        else if (State.Method >= tmAffine2D && State.Method <= tmProjective2D)
            ShowParameters2D();
    }
    // Too few pairs keeps the shown values but still says why nothing was computed: a Calculate
    // that answers nothing looks broken.
    const QString message = TransformationStatusMessage(status, false);
    if (!message.isEmpty())
        ShowMessageBox(message, status > 0 ? MessageKind::Error : MessageKind::Warning,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), std::abs(status));
    return status;
}

void TPhoto3DtransForm1::ShowParameters3D()
{
    const TTransformationTexts texts = ResultTexts3D(State.TransformParameters, State.Sigma0, LayoutSettings);
    for (int i = 0; i < 8; ++i) {
        ResultLabels[i]->setText(texts.Labels[i]);
        ResultEdits[i]->setText(texts.Values[i]);
        ResultEdits[i]->setCursorPosition(0);  // a clipped value shows its sign and leading digits
        markEdit(ResultEdits[i], true);
        // shown_ keeps the exact texts put on screen, so readEdits can tell untouched values from
        // typed ones; shown3D_ records which layout they belong to.
        shown_[i] = texts.Values[i];
    }
    shown3D_ = true;
    // The eighth field is shown only when the 3D texts ask for it; the 2D layout always shows all
    // eight.
    ResultLabels[7]->setVisible(texts.ShowEighth);
    ResultEdits[7]->setVisible(texts.ShowEighth);
    SigmaLabel->setText(texts.Sigma);
}

void TPhoto3DtransForm1::ShowParameters2D()
{
    const TTransformationTexts texts = ResultTexts2D(State.TransformParameters, State.Sigma0);
    for (int i = 0; i < 8; ++i) {
        ResultLabels[i]->setText(texts.Labels[i]);
        ResultEdits[i]->setText(texts.Values[i]);
        ResultEdits[i]->setCursorPosition(0);  // a clipped value shows its sign and leading digits
        markEdit(ResultEdits[i], true);
        shown_[i] = texts.Values[i];
    }
    shown3D_ = false;
    ResultLabels[7]->setVisible(true);
    ResultEdits[7]->setVisible(true);
    SigmaLabel->setText(texts.Sigma);
}

void TPhoto3DtransForm1::setEditsReadOnly(bool readOnly)
{
    for (QLineEdit* edit : ResultEdits)
        edit->setReadOnly(readOnly);
}

// The edits into AppliedParameters; the first unreadable edit is marked.
bool TPhoto3DtransForm1::readEdits()
{
    std::array<QString, 8> texts;
    for (int i = 0; i < 8; ++i)
        texts[i] = ResultEdits[i]->text();
    const int method = ComboBox1->currentIndex();
    // Texts of the other kind are read as typed: kept as shown, they would apply values not on screen.
    static const std::array<QString, 8> none{};
    // shown_ is compared only when its layout matches the current method. After a switch between
    // 2D and 3D, the empty array makes every edit count as typed.
    const std::array<QString, 8>& shown = shown3D_ == IsMethod3D(method) ? shown_ : none;
    int invalid = -1;
    if (IsMethod3D(method))
        invalid = ReadParameters3D(texts, shown, State.TransformParameters, LayoutSettings, AppliedParameters);
    else if (method == tmPolynomial2D)
        // Read back, edits showing no polynomial coefficients would refuse Apply or overwrite its x terms.
        AppliedParameters = State.TransformParameters;
    else
        invalid = ReadParameters2D(texts, shown, State.TransformParameters, AppliedParameters);
    if (invalid >= 0) {
        markEdit(ResultEdits[invalid], false);
        ResultEdits[invalid]->setFocus();
        return false;
    }
    return true;
}

// ---- Apply, OK, log -----------------------------------------------------------------------------

void TPhoto3DtransForm1::ApplyToObject()
{
    const int method = ComboBox1->currentIndex();
    // Needs both objects with points and a method that can be applied: any 3D one, or
    // tmAffine2D..tmPolynomial2D.
    if (!SourceObject || !SourceObject->Points || !TargetObject || !TargetObject->Points)
        return;
    if (!IsMethod3D(method) && !(method >= tmAffine2D && method <= tmPolynomial2D))
        return;
    // The edits are read first, so that an unreadable one neither asks nor creates anything.
    if (!readEdits())
        return;
    const int scope = AskTransformScope();
    if (scope != mrYes && scope != mrAll)
        return;
    if (scope == mrAll) {
        // Answering All checks every source point before the destination is asked, and these
        // checks remain even if that question is then declined.
        sourceModel_->List().SetAll(1);
        sourceModel_->ChecksChanged();
    }
    // With no checked source point there is nothing to transform.
    if (sourceModel_->List().CheckedCount() == 0)
        return;

    const std::optional<TTransformDestination> target = AskTransformDestination(ComboBox3->currentText().trimmed(),
                                                                                      ObjectOfShownRow(ComboBox3));
    if (!target)
        return;
    TBodyRecord* destination = target->Body;
    const bool overwrite = target->Overwrite;
    ApplyTransformation(AppliedParameters, method, FunctionSettings.PolynomialOrder, sourceModel_->List(),
                        &targetModel_->List(), *destination, overwrite);
    // The destination becomes the target; its list is reloaded and the source checks are copied
    // onto it.
    TargetObject = destination;
    FillPointLists(false, true);
    TransferToTarget();
    if (CurrentProject)
        CurrentProject->Modified = true;
    if (host_)
        host_->UpdateObjectTree();
}

void TPhoto3DtransForm1::okClick()
{
    // Only mode 0 stores the current parameters in the source object; the project is marked
    // modified in every case.
    if (TransformMode == 0 && SourceObject)
        SourceObject->Transformation = State.TransformParameters;
    if (CurrentProject)
        CurrentProject->Modified = true;
    accept();
}

void TPhoto3DtransForm1::ShowLog()
{
    // Before the run's first calculation the button did nothing and said nothing.
    if (TransformReportName.isEmpty()) {
        const bool simulation = ActivateBox && ActivateBox->isChecked();
        // Names the file the next run would write: SimuTrans.txt for a simulation, otherwise the
        // method's report file.
        Services().ShowStatusNote(QStringLiteral("No protocol yet: ") +
                                  (simulation ? QStringLiteral("SimuTrans.txt")
                                              : TransformationReportFile(ComboBox1->currentIndex())));
        return;
    }
    TMemoForm memo(this);
    memo.ShowTextFile(TransformReportName);
}

// ---- Simulation ---------------------------------------------------------------------------------

void TPhoto3DtransForm1::buildSimulation(QLayout* lower)
{
    SimulationBox = new QGroupBox(QStringLiteral("Simulation"), this);
    auto* grid = new QGridLayout(SimulationBox);
    ActivateBox = new QCheckBox(QStringLiteral("Activate"), SimulationBox);
    // The runs default to 500.
    CountEdit = new QLineEdit(QStringLiteral("500"), SimulationBox);
    SigmaSourceEdit = new QLineEdit(SimulationBox);
    SigmaTargetEdit = new QLineEdit(SimulationBox);
    // The sigmas disturb the coordinates, so they are lengths in the unit the lists show.
    for (QLineEdit* edit : {SigmaSourceEdit, SigmaTargetEdit}) {
        // Both sigmas start at zero in the object length unit and decimals.
        ShowValueInEdit(edit, 0.0, 0.0, 1e30, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                        LayoutSettings.DecimalsObject, true);
        // Wide enough for the value and its unit, such as "0.000 mm".
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + 16);
    }
    grid->addWidget(ActivateBox, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Count"), SimulationBox), 1, 0);
    grid->addWidget(CountEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sigma xyz"), SimulationBox), 2, 0);
    grid->addWidget(SigmaSourceEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sigma XYZ"), SimulationBox), 3, 0);
    grid->addWidget(SigmaTargetEdit, 3, 1);
    lower->addWidget(SimulationBox);
}

int TPhoto3DtransForm1::Simulate()
{
    // A simulation always reports into the same protocol file, so the global and State are both
    // switched to it before the run.
    TransformReportName = ProtocolFileName(QStringLiteral("SimuTrans.txt"));
    State.ReportName = TransformReportName;
    State.Method = ComboBox1->currentIndex();
    State.TransformMode = TransformMode;
    TSimulationInput input;
    int asked = 0;
    // A readable negative count gets its own message; an unreadable count falls through to
    // ReadSimulationInputs, which fails silently.
    if (TextToInt(CountEdit->text().trimmed(), asked) && asked < 0) {
        ShowMessageBox(QStringLiteral("Range check error: the number of runs cannot be negative."),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
        return SimulationStatusInput;
    }
    if (!ReadSimulationInputs(CountEdit->text(), SigmaSourceEdit->text(), SigmaTargetEdit->text(),
                              LayoutSettings.MetricUnitsObject, input.Count, input.SourceSigma, input.TargetSigma))
        return SimulationStatusInput;
    input.PolynomialOrder = FunctionSettings.PolynomialOrder;
    input.ReportFile = TransformReportName;
    // Window modal, with no show delay and no auto close or reset, so the dialog appears at once
    // and stays until close() below, even at 100 percent.
    QProgressDialog progress(QStringLiteral("Simulation"), QStringLiteral("Abort"), 0, 100, this);
    progress.setObjectName(QStringLiteral("SimulationProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    if (host_)
        host_->ShowProgressBar();
    int shown = -1;
    // The bar is redrawn only when the percent changes. Events are processed on every call so that
    // Abort is noticed, and returning false asks the simulation to stop. The callback captures
    // locals by reference, so it is valid only during SimulateTransformation.
    input.Progress = [&](int percent) {
        if (percent != shown) {
            shown = percent;
            progress.setValue(percent);
            if (host_)
                host_->SetProgressPosition(percent);
        }
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    const int status = SimulateTransformation(State, sourceModel_->List(), targetModel_->List(), input, LastSimulation);
    progress.close();
    if (host_)
        host_->HideProgressBar();
    // Parameters are shown only for status 0; the layout follows the method, 3D or otherwise 2D.
    if (status == 0) {
        if (IsMethod3D(State.Method))
            ShowParameters3D();
        else
            ShowParameters2D();
        // Zero means that OK would store are never taken for a result.
        if (LastSimulation.Runs > 0 && LastSimulation.Failed == LastSimulation.Runs)
            ShowMessageBox(QStringLiteral("No run of the simulation succeeded: the parameters shown are 0."),
                           MessageKind::Warning, ButtonSet({MessageButton::OK}));
    }
    // Too few pairs and unreadable inputs end silently, as does the user's own abort.
    if (status != SimulationStatusInput && status != SimulationStatusAborted) {
        const QString message = TransformationStatusMessage(status, false);
        if (!message.isEmpty())
            ShowMessageBox(message, status > 0 ? MessageKind::Error : MessageKind::Warning,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), std::abs(status));
    }
    return status;
}
