/*
 * Absolute orientation of a stereo model. The current model's model points fill the source list
 * and a project object fills the target list. The ticked rows of both lists are collected as point
 * pairs for a 7-parameter 3D Helmert calculation. With Auto on, every click on one list copies its
 * ticks to the other. The seven results are shown in edits that become writable with Edit, and
 * ReadParameters turns shown or typed values into the parameters applied. Apply transforms model
 * points into an object or orients the model chosen in the combo; OK orients the current model
 * after a question.
 */
#include "AbsoluteOrientationForm.h"
#include "3DtransForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"

#include "AbsoluteOrientation.h"
#include "Bodies.h"
#include "BodyListViews.h"
#include "CoordTransformation.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectRows.h"
#include "ModelPropertiesForm.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectionForm.h"
#include "StartScreen.h"
#include "Rotations.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TransformQuestions.h"
#include "UiHelperRules.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The help topic is shared by the Help button and the point selection dialog.
const QString kAbsoluteHelpKeyword = QStringLiteral("Objekte_3D_Transformation");
constexpr int kNoUnit = 6;  // the length unit "none": model coordinates as plain numbers

// The source list's way: model coordinates as plain numbers with 8 decimals.
void FillSourceStyle(const TBodyRecord* body, QTreeWidget* view)
{
    // Fills the list with 8 decimals in unit "none". The header is then rewritten so each
    // coordinate column names that unit in brackets, as in "X [" + name + "]".
    FillPointListView(body, view, 8, true, kNoUnit);
    const QString unit = LengthUnitNames[kNoUnit] + QLatin1Char(']');
    view->setHeaderLabels({QStringLiteral("Pt.No."), QStringLiteral("X [") + unit, QStringLiteral("Y [") + unit,
                           QStringLiteral("Z [") + unit, QStringLiteral("Code")});
}

// Five columns: number, X, Y, Z and code. The code sits in column 4, which AttributesClick reads.
QTreeWidget* MakePointList(QWidget* parent)
{
    auto* view = new QTreeWidget(parent);
    view->setColumnCount(5);
    view->setHeaderLabels({QStringLiteral("Pt.No."), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                           QStringLiteral("Code")});
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    // Every coordinate column in sight: the numbers set the widths, not the header's defaults.
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return view;
}

// The current model's model points, or null when no model is current or it has none. Every read of
// the source side goes through this function.
TBodyRecord* ModelBody()
{
    return CurrentModel && CurrentModel->ModelPoints ? CurrentModel->ModelPoints.get() : nullptr;
}
}  // namespace

// host_ may be null. TargetPropertiesClick and ApplyObjectClick check it before using it.
TAbsoluteOrientationForm::TAbsoluteOrientationForm(QWidget* parent, TMainServices* host) : QDialog(parent), host_(host)
{
    BuildControls();
}

// Builds the source, middle-button and target columns, the result, apply and button rows, and
// every connection. No data is filled here; showEvent fills it.
void TAbsoluteOrientationForm::BuildControls()
{
    setWindowTitle(QStringLiteral("Absolute orientation"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* source = new QGroupBox(QStringLiteral("Source object (xyz)"), this);
    auto* sourceLayout = new QGridLayout(source);
    SourceCombo = new QComboBox(source);
    SourceProperties = new QPushButton(QStringLiteral("..."), source);
    ListView3 = MakePointList(source);
    sourceLayout->addWidget(SourceCombo, 0, 0);
    sourceLayout->addWidget(SourceProperties, 0, 1);
    sourceLayout->addWidget(ListView3, 1, 0, 1, 2);
    sourceLayout->setColumnStretch(0, 1);  // the combo takes the width, "..." stays small
    auto* middle = new QVBoxLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItem(QStringLiteral("3D Helmert 7 Par."));
    // Only one method is offered, so the choice is disabled.
    ComboBox1->setEnabled(false);
    CalculateButton = new QPushButton(QStringLiteral("Calculate"), this);
    // Calculate is the default button, so Enter in the dialog calculates.
    CalculateButton->setDefault(true);
    OutputLogButton = new QPushButton(QStringLiteral("Output log"), this);
    ToTargetButton = new QPushButton(QStringLiteral("->"), this);
    ToSourceButton = new QPushButton(QStringLiteral("<-"), this);
    CheckAllButton = new QPushButton(QStringLiteral("All"), this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("Auto"));
    SpeedButton1->setCheckable(true);
    // Auto starts on, so a click on either list copies its ticks to the other list at once.
    SpeedButton1->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, CalculateButton, OutputLogButton, ToTargetButton,
                                                       ToSourceButton, CheckAllButton, SpeedButton1})
        middle->addWidget(w);
    middle->addStretch(1);
    auto* target = new QGroupBox(QStringLiteral("Target object (XYZ)"), this);
    auto* targetLayout = new QGridLayout(target);
    ComboBoxEx2 = new QComboBox(target);
    TargetProperties = new QPushButton(QStringLiteral("..."), target);
    ListView1 = MakePointList(target);
    targetLayout->addWidget(ComboBoxEx2, 0, 0);
    targetLayout->addWidget(TargetProperties, 0, 1);
    targetLayout->addWidget(ListView1, 1, 0, 1, 2);
    targetLayout->setColumnStretch(0, 1);
    lists->addWidget(source, 1);
    lists->addLayout(middle);
    lists->addWidget(target, 1);
    layout->addLayout(lists, 1);

    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    auto* resultGrid = new QGridLayout(result);
    // The seven results go into a four-column grid, with a label row above each edit row. i / 4 *
    // 2 gives label row 0 or 2. For example, i = 5 (Phi) gets its label in row 2 and its edit in
    // row 3, column 1.
    const char* names[7] = {"X0", "Y0", "Z0", "Omega", "Phi", "Kappa", "m"};
    for (int i = 0; i < 7; ++i) {
        resultGrid->addWidget(new QLabel(QLatin1String(names[i])), i / 4 * 2, i % 4);
        ResultEdits[size_t(i)] = new QLineEdit(result);
        ResultEdits[size_t(i)]->setReadOnly(true);
        resultGrid->addWidget(ResultEdits[size_t(i)], i / 4 * 2 + 1, i % 4);
    }
    // Edit sits in the free cell after m (row 3, column 3). Ticking it unlocks all seven edits.
    EditBox = new QCheckBox(QStringLiteral("Edit"), result);
    SigmaLabel = new QLabel(result);
    resultGrid->addWidget(EditBox, 3, 3);
    resultGrid->addWidget(SigmaLabel, 4, 0, 1, 4);
    layout->addWidget(result);

    auto* apply = new QGroupBox(QStringLiteral("Apply"), this);
    auto* applyLayout = new QGridLayout(apply);
    ObjectCombo = new QComboBox(apply);
    // The object combo accepts typed names, so Apply can send the points to an object that does
    // not exist yet.
    MakeEditableCombo(ObjectCombo);
    ApplyObjectButton = new QPushButton(QStringLiteral("Apply"), apply);
    ApplyObjectButton->setToolTip(QStringLiteral("Transform the points into the object"));
    ModelCombo = new QComboBox(apply);
    ApplyModelButton = new QPushButton(QStringLiteral("Apply"), apply);
    applyLayout->addWidget(new QLabel(QStringLiteral("Object"), apply), 0, 0);
    applyLayout->addWidget(ObjectCombo, 0, 1);
    applyLayout->addWidget(ApplyObjectButton, 0, 2);
    applyLayout->addWidget(new QLabel(QStringLiteral("Model"), apply), 0, 3);
    applyLayout->addWidget(ModelCombo, 0, 4);
    applyLayout->addWidget(ApplyModelButton, 0, 5);
    applyLayout->setColumnStretch(1, 1);
    applyLayout->setColumnStretch(4, 1);
    layout->addWidget(apply);

    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    AbortButton = new QPushButton(QStringLiteral("Abort"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(AbortButton);
    buttons->addWidget(HelpButton);
    layout->addLayout(buttons);
    resize(1200, 600);

    // Choosing a row changes the global CurrentModel, not just this form's view, and refills only
    // the source list.
    connect(SourceCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < ProjectModels.Count())
            CurrentModel = ProjectModels.Object(index);
        FillSource();
    });
    connect(SourceProperties, &QPushButton::clicked, this, [this] {
        // An existing properties instance is reused; a new form parented here is made only when
        // there is none.
        TModelPropertiesForm* form = ModelPropertiesInstance();
        if (!form)
            form = new TModelPropertiesForm(this);
        // Accepting marks the project modified. The combos and the source list are rebuilt whether
        // or not the dialog was accepted.
        if (RunModal(*form) == QDialog::Accepted && CurrentProject)
            CurrentProject->Modified = true;
        FillPointLists(true, false);
    });
    // One popup serves both lists; it acts on the list it was opened on.
    PopupMenu1 = new QMenu(this);
    // Each action gets a widget-context shortcut and is added to both lists, so Ctrl+A works in
    // whichever list has focus. The handler takes popupList_ while the menu is open, and otherwise
    // decides by focus.
    auto addPopup = [this](const QString& text, const QKeySequence& key, void (TAbsoluteOrientationForm::*action)(QTreeWidget*)) {
        QAction* a = PopupMenu1->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, action] {
            QTreeWidget* list = popupList_;
            if (!list)
                list = ListView1->hasFocus() ? ListView1 : ListView3;
            (this->*action)(list);
        });
        ListView3->addAction(a);
        ListView1->addAction(a);
    };
    addPopup(QStringLiteral("Select &all"), QKeySequence(Qt::CTRL | Qt::Key_A), &TAbsoluteOrientationForm::SelectAllClick);
    addPopup(QStringLiteral("&Toggle selection"), QKeySequence(Qt::CTRL | Qt::Key_T),
             &TAbsoluteOrientationForm::ToggleSelectionClick);
    addPopup(QStringLiteral("Select num&bers"), QKeySequence(Qt::CTRL | Qt::Key_N),
             &TAbsoluteOrientationForm::SelectNumbersClick);
    addPopup(QStringLiteral("&Select points"), QKeySequence(Qt::CTRL | Qt::Key_P),
             &TAbsoluteOrientationForm::SelectPointsClick);
    addPopup(QStringLiteral("&Attributes"), QKeySequence(), &TAbsoluteOrientationForm::AttributesClick);
    for (QTreeWidget* list : {ListView3, ListView1}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QTreeWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            // popupList_ is set only around the blocking exec, so a later shortcut is never sent
            // to the list of an earlier menu.
            popupList_ = list;
            PopupMenu1->exec(list->viewport()->mapToGlobal(at));
            popupList_ = nullptr;
        });
    }
    connect(TargetProperties, &QPushButton::clicked, this, [this] { TargetPropertiesClick(); });
    connect(ComboBoxEx2, &QComboBox::activated, this, [this](int index) {
        TBodyRecord* body = nullptr;
        // The combo rows were filled in ProjectObjects' order, so the row index is the object's
        // index.
        ProjectObjects.GetBodyByIndex(index, body);
        TargetObject = body;
        // A target chosen here is shown like the source, with plain numbers and 8 decimals, not in
        // object units.
        FillTarget(true);
    });
    connect(CalculateButton, &QPushButton::clicked, this, [this] { CalculateClick(); });
    connect(OutputLogButton, &QPushButton::clicked, this, [this] {
        // Before the run's first calculation the button did nothing and said nothing.
        if (TransformReportName.isEmpty()) {
            Services().ShowStatusNote(QStringLiteral("No protocol yet: 3Dtrans.txt"));
            return;
        }
        TMemoForm memo(this);
        memo.ShowTextFile(TransformReportName);
    });
    // 0 copies the ticks from source to target; 1 copies them from target to source.
    connect(ToTargetButton, &QPushButton::clicked, this, [this] { TransferClick(0); });
    connect(ToSourceButton, &QPushButton::clicked, this, [this] { TransferClick(1); });
    connect(CheckAllButton, &QPushButton::clicked, this, [this] { CheckAllClick(); });
    // ListClicked runs after every click but transfers only while Auto is on.
    for (QTreeWidget* list : {ListView3, ListView1})
        CallAfterEveryClick(list, [this, list] { ListClicked(list); });
    connect(EditBox, &QCheckBox::toggled, this, [this](bool on) {
        for (QLineEdit* edit : ResultEdits)
            edit->setReadOnly(!on);
    });
    connect(ObjectCombo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ApplyObjectButton->setEnabled(!text.trimmed().isEmpty()); });
    connect(ApplyObjectButton, &QPushButton::clicked, this, [this] { ApplyObjectClick(); });
    connect(ApplyModelButton, &QPushButton::clicked, this, [this] { ApplyModelClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(AbortButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kAbsoluteHelpKeyword); });
}

void TAbsoluteOrientationForm::showEvent(QShowEvent* event)
{
    // Minimizing or restoring keeps the lists, the parameters and the calculated flag.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The target is kept between openings. The current object becomes the target only when none is
    // kept.
    if (!TargetObject)
        TargetObject = CurrentObject;
    // A fresh opening has no result of its own. Until Calculate succeeds or Edit is ticked,
    // AskApply warns that applying replaces other data.
    calculated_ = false;
    if (const TBodyRecord* source = ModelBody())
        TransformParameters = source->Transformation;
    FillPointLists();
    ShowParameters();
    QDialog::showEvent(event);
}

void TAbsoluteOrientationForm::TargetPropertiesClick()
{
    if (!TargetObject || !host_)
        return;
    // The properties dialog works on CurrentObject, so the target is made current first.
    CurrentObject = TargetObject;
    const int result = RunRegisteredDialog(*host_, this, "TObjectPropertiesForm", 0);
    // If no properties dialog is registered, nothing changes.
    if (result == NoRegisteredDialog)
        return;
    if (result == QDialog::Accepted && CurrentProject)
        CurrentProject->Modified = true;
    // The properties may have removed the object.
    if (ProjectObjects.IndexOfObject(TargetObject) < 0)
        TargetObject = nullptr;
    // Only the target list is refilled; the combos are rebuilt as well.
    FillPointLists(false, true);
}

// Rebuilds both model combos and both object combos on every call. The two flags choose which
// point lists are also refilled.
void TAbsoluteOrientationForm::FillPointLists(bool source, bool target)
{
    SourceCombo->clear();
    ModelCombo->clear();
    for (int i = 0; i < ProjectModels.Count(); ++i) {
        SourceCombo->addItem(ProjectModels.Key(i));
        ModelCombo->addItem(ProjectModels.Key(i));
    }
    // An index of -1 clears the selection when no model is current or the current model is not in
    // the project.
    const int current = CurrentModel ? ProjectModels.IndexOfObject(CurrentModel) : -1;
    SourceCombo->setCurrentIndex(current);
    ModelCombo->setCurrentIndex(current);
    FillObjectCombos();
    if (source)
        FillSource();
    if (target)
        FillTarget();
}

void TAbsoluteOrientationForm::FillObjectCombos()
{
    ComboBoxEx2->clear();
    ObjectCombo->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ComboBoxEx2->addItem(ProjectObjects.Key(i));
    // The apply combo is filled by AddProjectObjectRows, so the target's row is found by object
    // with RowOfObject, not by index.
    AddProjectObjectRows(ObjectCombo);
    ComboBoxEx2->setCurrentIndex(TargetObject ? ProjectObjects.IndexOfObject(TargetObject) : -1);
    ObjectCombo->setCurrentIndex(RowOfObject(ObjectCombo, TargetObject));
    // The edit text is set after the index, so the target's name shows even when no row matches
    // it.
    ObjectCombo->setEditText(TargetObject ? TargetObject->Body : QString());
    ApplyObjectButton->setEnabled(!ObjectCombo->currentText().trimmed().isEmpty());
}

void TAbsoluteOrientationForm::FillSource()
{
    // Signals are blocked while refilling, so rebuilding the rows emits nothing to the connected
    // handlers.
    const QSignalBlocker block(ListView3);
    FillSourceStyle(ModelBody(), ListView3);
}

// A refilled list shows its points' own active flags: a transfer here would untick every control
// point when the model has no points yet.
void TAbsoluteOrientationForm::FillTarget(bool likeSource)
{
    const QSignalBlocker block(ListView1);
    if (likeSource)
        FillSourceStyle(TargetObject, ListView1);
    else
        FillPointListView(TargetObject, ListView1, std::max(0, LayoutSettings.DecimalsObject), true,
                          LayoutSettings.MetricUnitsObject);
}

void TAbsoluteOrientationForm::ListClicked(QTreeWidget* view)
{
    if (SpeedButton1->isChecked())
        TransferClick(view == ListView3 ? 0 : 1);
}

void TAbsoluteOrientationForm::TransferClick(int from)
{
    QTreeWidget* sender = from == 0 ? ListView3 : ListView1;
    QTreeWidget* receiver = from == 0 ? ListView1 : ListView3;
    // The receiver's signals are blocked, so setting its ticks does not emit signals for its own
    // handlers to act on.
    const QSignalBlocker block(receiver);
    MatchCheckedListItems(sender, receiver);
}

// Sets every row's tick from the predicate with signals blocked. No transfer follows, so even with
// Auto on the other list stays as it was.
void TAbsoluteOrientationForm::setChecks(QTreeWidget* list, const std::function<bool(QTreeWidgetItem*)>& checked)
{
    const QSignalBlocker block(list);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        item->setCheckState(0, checked(item) ? Qt::Checked : Qt::Unchecked);
    }
}

void TAbsoluteOrientationForm::SelectAllClick(QTreeWidget* list)
{
    setChecks(list, [](QTreeWidgetItem*) { return true; });
}

void TAbsoluteOrientationForm::ToggleSelectionClick(QTreeWidget* list)
{
    // A checked row becomes unchecked; an unchecked or partly checked row becomes checked.
    setChecks(list, [](QTreeWidgetItem* item) { return item->checkState(0) != Qt::Checked; });
}

void TAbsoluteOrientationForm::SelectNumbersClick(QTreeWidget* list)
{
    // Only an accepted number selection is copied to the other list, and only when Auto is on.
    if (SelectListViewNumbers(list, 0) == mrOK)
        ListClicked(list);
}

void TAbsoluteOrientationForm::SelectPointsClick(QTreeWidget* list)
{
    const int count = list->topLevelItemCount();
    // An empty list opens no dialog.
    if (count == 0)
        return;
    QStringList captions;
    SelectionRows rows = SelectionRowsOfList(*list, captions);
    TSelectForm& form = SelectForm();
    form.HelpKeyword = kAbsoluteHelpKeyword;
    form.SetRows(std::move(rows), captions);
    const int result = RunModal(form);
    // Taken in every case: the dialog stays for the run, the rows refer to the list's items.
    const SelectionRows back = form.TakeRows();
    if (result == mrOK) {
        // The list takes the dialog's rows: its order and its ticks.
        const QSignalBlocker block(list);
        std::vector<QTreeWidgetItem*> order;
        for (const SelectionRow& row : back) {
            // Reference holds the tree item pointer. A row whose item is no longer in this list is
            // skipped.
            auto* item = static_cast<QTreeWidgetItem*>(const_cast<void*>(row.Reference));
            const int at = item ? list->indexOfTopLevelItem(item) : -1;
            if (at < 0)
                continue;
            // Items are taken out in the dialog's order and reinserted from the top. The list ends
            // in that order, and any items the dialog did not return stay below them.
            list->takeTopLevelItem(at);
            item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
            order.push_back(item);
        }
        for (std::size_t i = 0; i < order.size(); ++i)
            list->insertTopLevelItem(int(i), order[i]);
    }
    // ListClicked runs even after Abort, so with Auto on the current ticks are copied across.
    ListClicked(list);
}

void TAbsoluteOrientationForm::AttributesClick(QTreeWidget* list)
{
    // The source list edits the model points; the target list edits the target object's points.
    TBodyRecord* body = list == ListView3 ? ModelBody() : TargetObject;
    if (!body || !body->Points)
        return;
    QStringList numbers;
    for (QTreeWidgetItem* item : list->selectedItems())
        numbers << item->text(0);
    const QTreeWidgetItem* current = list->currentItem();
    // The numbers of the selected rows are edited. The current row's code (column 4) is the
    // default, or 0 when there is no current row.
    if (!EditPointAttributes(numbers, current ? current->text(4).toInt() : 0, body->Points.get()))
        return;
    if (list == ListView3)
        FillSource();
    else
        FillTarget();
}

void TAbsoluteOrientationForm::CheckAllClick()
{
    {
        // Ticks every source row with signals blocked, then transfers both ways regardless of
        // Auto.
        const QSignalBlocker block(ListView3);
        for (int i = 0; i < ListView3->topLevelItemCount(); ++i)
            ListView3->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    TransferClick(0);
    TransferClick(1);
}

void TAbsoluteOrientationForm::ShowParameters()
{
    const ExteriorOrientation& t = TransformParameters;
    const double positions[3] = {t.X0, t.Y0, t.Z0};
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = std::max(0, LayoutSettings.DecimalsObject);
    // Positions are shown in object units with 4 more decimals than the object setting. For
    // example, a setting of 3 shows 7 decimals.
    for (int i = 0; i < 3; ++i)
        ShowValueInEdit(ResultEdits[size_t(i)], positions[i], 0, 0, LengthFamily, unit, 0, decimals + 4, true);
    const double angles[3] = {t.Omega, t.Phi, t.Kappa};
    // Angles are shown in the layout's angle units, also with 4 extra decimals.
    for (int i = 0; i < 3; ++i)
        ShowValueInEdit(ResultEdits[size_t(i + 3)], angles[i], 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0,
                        std::max(0, LayoutSettings.DecimalsAngle) + 4, true);
    ResultEdits[6]->setText(FloatToText(0, 10, t.MeanScale));
    // The shown texts are kept so that ReadParameters can tell typed edits from untouched ones.
    for (size_t i = 0; i < ResultEdits.size(); ++i)
        shown_[i] = ResultEdits[i]->text();
    // Sigma uses the object decimals without the extra 4.
    SigmaLabel->setText(QStringLiteral("Sigma = ") + FormatValueUnit(Sigma0, LengthFamily, unit, 0, decimals, true));
}

// Fills applied from the calculated parameters. When Edit is ticked, any edit the user changed
// overrides its value; the first unreadable edit is refused and false is returned. In Edit mode
// the scale must be above zero even when untouched, so a calculated 0 is refused. The rotation
// matrix is rebuilt only when an angle differs.
bool TAbsoluteOrientationForm::ReadParameters(ExteriorOrientation& applied)
{
    applied = TransformParameters;
    if (!EditBox->isChecked())
        return true;
    const int unit = LayoutSettings.MetricUnitsObject;
    // An edit left as shown keeps its value: read back at the shown digits it would replace the result.
    const auto edited = [this](size_t i) { return ResultEdits[i]->text().trimmed() != shown_[i].trimmed(); };
    double* positions[3] = {&applied.X0, &applied.Y0, &applied.Z0};
    // Only changed positions are read, in object units. An unreadable one is refused through
    // RefuseEdit, whose result is returned.
    for (int i = 0; i < 3; ++i)
        if (edited(size_t(i)) && !ReadLengthFromEdit(ResultEdits[size_t(i)], *positions[i], unit, 0, 0))
            return RefuseEdit(ResultEdits[size_t(i)]);
    // Changed angles are read the same way, in the layout's angle units.
    double* angles[3] = {&applied.Omega, &applied.Phi, &applied.Kappa};
    for (int i = 0; i < 3; ++i)
        if (edited(size_t(i + 3)) &&
            !ReadAngleFromEdit(ResultEdits[size_t(i + 3)], *angles[i], LayoutSettings.AngleUnits, 0, 0))
            return RefuseEdit(ResultEdits[size_t(i + 3)]);
    // A scale of zero or below would collapse or mirror the model.
    if ((edited(6) && !ValidateFloatEdit(ResultEdits[6], applied.MeanScale, 0, 0)) || !(applied.MeanScale > 0))
        return RefuseEdit(ResultEdits[6]);
    // Edited angles make the matrix the points move with.
    if (applied.Omega != TransformParameters.Omega || applied.Phi != TransformParameters.Phi ||
        applied.Kappa != TransformParameters.Kappa)
        RotationMatrix(applied.RotationMatrix, applied.RotationOrder, applied.Omega, applied.Phi, applied.Kappa);
    return true;
}

int TAbsoluteOrientationForm::CalculateClick()
{
    // The protocol name is set before any check, so Output log has a file name after the first
    // Calculate, even if that Calculate stops early.
    TransformReportName = ProtocolFileName(QStringLiteral("3Dtrans.txt"));
    // Without a relative orientation for the current model nothing is computed, and that status is
    // returned.
    if (!HasRelativeOrientation(CurrentModel)) {
        ShowMessageBox(QStringLiteral("No relative orientatiion found for stereo model"), MessageKind::Error,
                       ButtonSet({MessageButton::OK}), NoRelativeOrientation);
        return NoRelativeOrientation;
    }
    XYZcoordinates model, control;
    // The ticked rows of the source and target lists become model and control coordinates, using
    // all three axes.
    CollectPointPairs(ListView3, ListView1, ModelBody(), TargetObject, KeepX | KeepY | KeepZ, model, control);
    // TransformParameters and Sigma0 are written in place, and the protocol goes to the report
    // file.
    const int status = ComputeAbsoluteOrientation(CurrentModel, model, control, TransformParameters, Sigma0,
                                                  TransformReportName);
    // Too few pairs keeps the shown values but is said: a Calculate that answers nothing looks broken.
    if (status != Status::TooFewObservations) {
        // A status of zero means success, a negative status a warning and a positive status an
        // error. A warning still counts as the form's own result.
        calculated_ = status <= 0;
        ShowParameters();
    }
    if (status > 0)
        ShowMessageBox(QStringLiteral("Calculation error\r") + QString::number(status), MessageKind::Error,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), status);
    else if (status < 0)
        ShowMessageBox(QStringLiteral("Calculation terminated with warning\r") + QString::number(status),
                       MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}), -status);
    return status;
}

bool TAbsoluteOrientationForm::HasOwnParameters() const
{
    // True after a calculation with status zero or below since the last opening, or while Edit is
    // ticked.
    return calculated_ || EditBox->isChecked();
}

int TAbsoluteOrientationForm::AskApply() const
{
    // Parameters calculated or typed here are what Apply and OK were pressed for; others (none
    // calculated since the window opened) would only replace the images' orientations.
    return ShowMessageBox(QStringLiteral("Absolute orientation of stereo model?"), MessageKind::Confirmation,
                          ButtonSet({MessageButton::Yes, MessageButton::No}),
                          ReturnAnswer(HasOwnParameters() ? QuestionYes::KeepsRequestedWork
                                                          : QuestionYes::ReplacesOtherData));
}

void TAbsoluteOrientationForm::ApplyModelClick()
{
    // The question comes first, and only Yes goes on.
    if (AskApply() != mrYes)
        return;
    // The model to orient is taken from ModelCombo, which need not be the current model.
    const int index = ModelCombo->currentIndex();
    if (index < 0 || index >= ProjectModels.Count())
        return;
    // Mends typed parameters silently ignored: with "Edit" ticked the edits are what is applied.
    ExteriorOrientation applied;
    if (!ReadParameters(applied))
        return;
    // Unlike OK, this passes true and keeps the dialog open.
    ApplyAbsoluteOrientation(*ProjectModels.Object(index), applied, TargetObject, true);
    if (CurrentProject)
        CurrentProject->Modified = true;
}

void TAbsoluteOrientationForm::ApplyObjectClick()
{
    const TBodyRecord* source = ModelBody();
    // Without model points, or without a target object that has points, nothing happens and
    // nothing is said.
    if (!source || !source->Points || !TargetObject || !TargetObject->Points)
        return;
    // The edits are read first, so that an unreadable one neither asks nor creates anything.
    ExteriorOrientation applied;
    if (!ReadParameters(applied))
        return;
    const int scope = AskTransformScope();
    if (scope != mrYes && scope != mrAll)
        return;
    // All ticks every source row with signals blocked, so the collection below takes every point.
    if (scope == mrAll) {
        const QSignalBlocker block(ListView3);
        for (int i = 0; i < ListView3->topLevelItemCount(); ++i)
            ListView3->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    XYZcoordinates points;
    // If no row is ticked, nothing is asked or changed.
    if (CollectCheckedPoints(ListView3, source, KeepX | KeepY | KeepZ, points) == 0)
        return;

    // The typed name decides the destination. ObjectOfShownRow gives the row's own object, so two
    // objects of one name can be told apart.
    const std::optional<TTransformDestination> target = AskTransformDestination(ObjectCombo->currentText().trimmed(),
                                                                                      ObjectOfShownRow(ObjectCombo));
    if (!target)
        return;
    TBodyRecord* destination = target->Body;
    const bool overwrite = target->Overwrite;
    // A destination without a point list gets one, owned by the object, before the points are
    // transformed.
    if (!destination->Points)
        destination->Points = std::make_unique<TCoordinateListXYZ>(destination);
    // Points are moved with applied, which holds the parameters including any edits.
    TransformPointsInto(points, applied, *destination->Points, overwrite);
    // The target list shows the destination; the source keeps its checks.
    TargetObject = destination;
    // The combos are rebuilt because a new object may have been created. The target list is then
    // refilled and the source ticks are copied onto it.
    FillObjectCombos();
    FillTarget();
    TransferClick(0);
    if (CurrentProject)
        CurrentProject->Modified = true;
    // host_ may be null, in which case the object tree is not refreshed.
    if (host_)
        host_->UpdateObjectTree();
}

void TAbsoluteOrientationForm::OkClick()
{
    // Without models, or without a current model, OK closes without asking.
    if (ProjectModels.Count() > 0 && CurrentModel) {
        // A refused value keeps the dialog open instead of being dropped.
        ExteriorOrientation applied;
        if (!ReadParameters(applied))
            return;
        // Answering No still closes without applying; only a refused edit keeps the dialog open.
        if (AskApply() == mrYes) {
            ApplyAbsoluteOrientation(*CurrentModel, applied, TargetObject, false);
            if (CurrentProject)
                CurrentProject->Modified = true;
        }
    }
    accept();
}
