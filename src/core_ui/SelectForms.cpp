/*
 * Builds the two choosers kept for the whole run, with the hooks around them. The list chooser
 * copies the caller's SourceItems into ListBox1 at each real showing and tags every item with its
 * position in Qt::UserRole. That tag lets the collator sort the rows while OK and a double-click
 * still report SelectedSource. Its context menu offers select-all, toggling, an outside number
 * chooser installed through SetListBoxNumbersSelector, and the sort switch. The object chooser
 * only mirrors ActiveOnly into its box. ListSelectForm and ObjectItemsForm make the forms on first
 * use; DropSelectFormsProject empties them between projects and ResetSelectForms destroys them.
 */
#include "SelectForms.h"
#include "FrameParts.h"

#include "ModalRun.h"
#include "Services.h"
#include "Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {
// "Sort" orders as a list box does: alphabetically, letter case ignored ("a", "B", "b", "c") and an
// accented letter beside its plain one ("Ecke", "éclair", "Öl", "Ost"), not after "z" as character
// codes would; items that differ in case alone keep the caller's order (their place in SourceItems).
const QCollator& listBoxCollator()
{
    // Built once, on the first call; the fixed English locale keeps the order the same whatever
    // the system locale is.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::English)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

class ListBoxItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override
    {
        // A tie falls back to the UserRole index: "b" at source 3 and "B" at source 1 compare
        // equal, so "B" (1 < 3) comes first.
        const int order = listBoxCollator().compare(text(), other.text());
        return order != 0 ? order < 0 : data(Qt::UserRole).toInt() < other.data(Qt::UserRole).toInt();
    }
};

// Empty until SetListBoxNumbersSelector installs a chooser; ResetSelectForms empties it again.
ListBoxNumbersSelector& numbersSelector()
{
    static ListBoxNumbersSelector selector;
    return selector;
}

// Read at each Help click, so a changed manual setting applies without rebuilding the form.
QString selectManualFileName()
{
    return ApplicationSettings.ManualFile;
}
}  // namespace

void SetListBoxNumbersSelector(ListBoxNumbersSelector selector)
{
    // Replaces any earlier chooser; installing an empty function makes RunListBoxNumbersSelector
    // return 0 again.
    numbersSelector() = std::move(selector);
}

int RunListBoxNumbersSelector(QListWidget* box)
{
    // Both 0 and the chooser's own result come back to the caller unchanged.
    return numbersSelector() ? numbersSelector()(box) : 0;
}

TListSelectForm::TListSelectForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Select"));
    resize(177, 291);

    ListBox1 = new QListWidget(this);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A custom policy makes right-clicks emit customContextMenuRequested, which the connection
    // below turns into PopupMenu1.
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    Alleauswaehlen1 = PopupMenu1->addAction(QStringLiteral("Select &all"));
    Alleauswaehlen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    Auswahlwechseln1 = PopupMenu1->addAction(QStringLiteral("&Toggle selection"));
    Auswahlwechseln1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    Nummernauswaehlen1 = PopupMenu1->addAction(QStringLiteral("Select num&bers"));
    Nummernauswaehlen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Sortieren1 = PopupMenu1->addAction(QStringLiteral("&Sort"));
    Sortieren1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Sortieren1->setCheckable(true);
    // Adding the actions to ListBox1 with this context makes Ctrl+A, Ctrl+T, Ctrl+N and Ctrl+S
    // work while the list has the focus, not only while the menu is open.
    for (QAction* action : PopupMenu1->actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ListBox1->addAction(action);
    }
    connect(Alleauswaehlen1, &QAction::triggered, this, [this] { Alleauswaehlen1Click(); });
    connect(Auswahlwechseln1, &QAction::triggered, this, [this] { Auswahlwechseln1Click(); });
    connect(Nummernauswaehlen1, &QAction::triggered, this, [this] { Nummernauswaehlen1Click(); });
    connect(Sortieren1, &QAction::triggered, this, [this] { Sortieren1Click(); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(68);
    CheckBox1 = new QCheckBox(QStringLiteral("Active objects only"), Panel1);
    // ActiveOnly changes as soon as the box is ticked, so it keeps the new value even when the
    // dialog is then cancelled.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { ActiveOnly = on; });
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), Panel1);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), Panel1);
    BitBtn1->setFixedSize(57, 29);
    BitBtn2->setFixedSize(57, 29);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Cancel leaves SelectedSource at the -1 that showEvent set.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    panelLayout->addWidget(CheckBox1);
    panelLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the list takes the stretch; Panel1 keeps its fixed 68-pixel height when the dialog is
    // resized.
    layout->addWidget(ListBox1, 1);
    layout->addWidget(Panel1);
}

TListSelectForm::~TListSelectForm() = default;

void TListSelectForm::SetMultiSelect(bool multiSelect)
{
    // ExtendedSelection lets Shift and Ctrl clicks build a range or add single rows.
    ListBox1->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
}

bool TListSelectForm::MultiSelect() const
{
    // Any mode other than SingleSelection counts as several allowed.
    return ListBox1->selectionMode() != QAbstractItemView::SingleSelection;
}

int TListSelectForm::currentIndex() const
{
    // With several allowed, the focused row is reported even when it is not selected.
    if (MultiSelect())
        return ListBox1->currentRow();
    // With single selection the chosen item is the selected one; the view may move its focus
    // marker to the first row without the user choosing it.
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TListSelectForm::showEvent(QShowEvent* event)
{
    // A minimize or restore skips the refill, so the list and its selection survive it.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Reset at every showing, so a cancelled run reports -1 rather than the previous choice.
    SelectedSource = -1;
    // Without SourceItems the list keeps the items it already holds.
    if (SourceItems) {
        ListBox1->clear();
        // Each item keeps its place in the caller's list, whatever the sorting or another item's text.
        for (qsizetype i = 0; i < SourceItems->size(); ++i) {
            // A ListBoxItem, so a list with sorting on places it by the collator and its source
            // index.
            auto* item = new ListBoxItem(SourceItems->at(i));
            item->setData(Qt::UserRole, static_cast<int>(i));
            ListBox1->addItem(item);
        }
    }
    // The start item is chosen as well as current, also with several allowed: a focused row that
    // is not selected made OK (or Return) choose nothing.
    int start = SelectedIndex;
    // Callers count the start item in their own list; a sorted list holds it in another row, and
    // the kept sort switch made another item the one OK takes.
    if (SourceItems && ListBox1->isSortingEnabled() && start >= 0 && start < SourceItems->size()) {
        // Example: SourceItems {"c", "a", "b"} with SelectedIndex 0 sorts to rows a, b, c; the
        // loop finds source 0 in row 2, so start becomes 2. If no row matches, start stays -1 and
        // nothing is chosen.
        const int source = start;
        start = -1;
        for (int row = 0; row < ListBox1->count() && start < 0; ++row)
            if (sourceIndex(row) == source)
                start = row;
    }
    // A start of -1 or one past the rows leaves no row current or selected.
    if (start >= 0 && start < ListBox1->count())
        ListBox1->setCurrentRow(start, QItemSelectionModel::ClearAndSelect);
    CheckBox1->setChecked(ActiveOnly);
    // A caller that never reads ActiveOnly would silently ignore the ticked box and take inactive items too.
    CheckBox1->setVisible(OfferActiveOnly);
    QDialog::showEvent(event);
}

int TListSelectForm::sourceIndex(int row) const
{
    // A negative row, a row past the end, or an item with no UserRole (one put in without
    // SourceItems) all give -1.
    const QListWidgetItem* item = row >= 0 ? ListBox1->item(row) : nullptr;
    const QVariant source = item ? item->data(Qt::UserRole) : QVariant();
    return source.isValid() ? source.toInt() : -1;
}

void TListSelectForm::BitBtn1Click()
{
    // SelectedIndex becomes a row of the list; in the sorted example above, choosing "c" gives row
    // 2 and SelectedSource 0.
    SelectedIndex = currentIndex();
    SelectedSource = sourceIndex(SelectedIndex);
    SelectedItems.clear();
    // The texts are gathered in row order, which is the sorted order while sorting is on.
    for (int row = 0; row < ListBox1->count(); ++row) {
        if (ListBox1->item(row)->isSelected())
            SelectedItems << ListBox1->item(row)->text();
    }
    done(mrOK);
}

void TListSelectForm::ListBox1DblClick()
{
    // A double-click takes only the current item, even when several are allowed and more are
    // selected.
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    SelectedIndex = ListBox1->row(item);
    SelectedSource = sourceIndex(SelectedIndex);
    SelectedItems = QStringList{item->text()};
    done(mrOK);
}

void TListSelectForm::Alleauswaehlen1Click()
{
    // Does nothing in single selection.
    if (MultiSelect())
        ListBox1->selectAll();
}

void TListSelectForm::Auswahlwechseln1Click()
{
    // Flips every row's selection; a selected row becomes unselected and an unselected one
    // selected.
    for (int row = 0; row < ListBox1->count(); ++row) {
        QListWidgetItem* item = ListBox1->item(row);
        item->setSelected(!item->isSelected());
    }
}

void TListSelectForm::Nummernauswaehlen1Click()
{
    // The chooser's result is not used; it acts on ListBox1's selection itself.
    RunListBoxNumbersSelector(ListBox1);
}

void TListSelectForm::Sortieren1Click()
{
    // Flips the sorting state, starting from the list's current setting.
    SetSorted(!ListBox1->isSortingEnabled());
}

void TListSelectForm::SetSorted(bool sorted)
{
    // Turning sorting off leaves the rows in their sorted order until the next showing refills
    // them.
    ListBox1->setSortingEnabled(sorted);
    if (sorted)
        ListBox1->sortItems();
    // Keeps the menu's check mark in line with the list, also when a caller, not the menu,
    // switches sorting.
    Sortieren1->setChecked(sorted);
}

void TListSelectForm::reject()
{
    // Escape and the close button end with mrCancel rather than QDialog's Rejected code, as the
    // Cancel button does.
    done(mrCancel);
}

TObjectItemsForm::TObjectItemsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Object selection"));
    resize(391, 313);

    GroupBox1 = new QGroupBox(QStringLiteral("Objects"), this);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* objectsLayout = new QVBoxLayout(GroupBox1);
    objectsLayout->addWidget(ListBox1);

    GroupBox3 = new QGroupBox(QStringLiteral("Selection"), this);
    GroupBox3->setFixedWidth(171);
    CheckBox1 = new QCheckBox(QStringLiteral("Object points"), GroupBox3);
    CheckBox2 = new QCheckBox(QStringLiteral("Point cloud"), GroupBox3);
    CheckBox3 = new QCheckBox(QStringLiteral("Polygons"), GroupBox3);
    CheckBox4 = new QCheckBox(QStringLiteral("Triangles"), GroupBox3);
    CheckBox5 = new QCheckBox(QStringLiteral("Active objects only"), GroupBox3);
    connect(CheckBox5, &QCheckBox::toggled, this, [this](bool on) { ActiveOnly = on; });
    auto* selectionLayout = new QVBoxLayout(GroupBox3);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        selectionLayout->addWidget(box);
    selectionLayout->addStretch();

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(51);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), Panel1);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), Panel1);
    // Panel1 has no layout, so the buttons sit at fixed positions inside it.
    BitBtn1->setGeometry(8, 11, 105, 29);
    BitBtn2->setGeometry(132, 11, 105, 29);
    BitBtn3->setGeometry(260, 11, 105, 29);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The manual opens with an empty topic.
    connect(BitBtn3, &QPushButton::clicked, this, [] { Services().OpenManualAt(selectManualFileName(), QString()); });

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    top->addWidget(GroupBox3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top, 1);
    layout->addWidget(Panel1);
}

TObjectItemsForm::~TObjectItemsForm() = default;

// A minimize or restore passes straight through; a real showing sets CheckBox5 from ActiveOnly.
void TObjectItemsForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    CheckBox5->setChecked(ActiveOnly);
    QDialog::showEvent(event);
}

void TObjectItemsForm::reject()
{
    done(mrCancel);
}

namespace {
// The forms have no parent, so they are top-level windows whose only owner is this struct.
struct KeptSelectForms {
    std::unique_ptr<TListSelectForm> listSelect;
    std::unique_ptr<TObjectItemsForm> objectItems;
};
KeptSelectForms& keptSelectForms()
{
    static KeptSelectForms forms;
    return forms;
}
// Each Form type has its own static flag, so ResetSelectForms can be registered once per type; a
// second run finds both slots empty and does nothing. Post routines run while QCoreApplication is
// being destroyed, before the application object is gone.
template <class Form>
Form& keptSelect(std::unique_ptr<Form>& slot)
{
    if (!slot) {
        // Widgets must go before the application object does.
        static const bool registered = [] {
            qAddPostRoutine(ResetSelectForms);
            return true;
        }();
        (void)registered;
        slot = std::make_unique<Form>();
    }
    return *slot;
}
}  // namespace

TListSelectForm& ListSelectForm()
{
    return keptSelect(keptSelectForms().listSelect);
}

TObjectItemsForm& ObjectItemsForm()
{
    return keptSelect(keptSelectForms().objectItems);
}

TListSelectUse::~TListSelectUse()
{
    // The form goes back to the plain state; SelectedIndex, the results, ActiveOnly and the sort
    // switch keep their values.
    form_.SourceItems = nullptr;
    form_.OfferActiveOnly = false;
    form_.SetMultiSelect(false);
}

void DropSelectFormsProject()
{
    // Pointers are only read here, so a form that was never made is not created.
    if (TListSelectForm* list = keptSelectForms().listSelect.get()) {
        list->SourceItems = nullptr;
        list->ListBox1->clear();
        list->SelectedItems.clear();
        list->SelectedIndex = -1;
    }
    // Only the object list is emptied; the object chooser's ticks stay for the next project.
    if (TObjectItemsForm* objects = keptSelectForms().objectItems.get())
        objects->ListBox1->clear();
}

void ResetSelectForms()
{
    // Destroys both forms and empties the number chooser; the next ListSelectForm or
    // ObjectItemsForm call makes a new form.
    keptSelectForms().listSelect.reset();
    keptSelectForms().objectItems.reset();
    numbersSelector() = nullptr;
}
