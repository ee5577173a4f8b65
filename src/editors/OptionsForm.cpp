/*
 * Runs the options dialog: a tree of page nodes on the left picks one of four top-level stacks and
 * a sub-page inside it, and the controls on each page edit a working copy, copies_, or, for APP
 * rows, ApplicationSettings itself. Every control registers a show closure (data to control) and a
 * store closure (control to data) in shows_ and stores_; ShowOptions and ReadOptions run them in
 * registration order. Numeric edits are tied by name to entries of OptionsValidationChain and read
 * through RunValidationChain, which reports the first refused entry so markChainFailure can mark
 * it. showEvent starts the copy with BeginOptions and shows it; OK reads and validates, then
 * commits with CommitOptions; Abort calls AbortOptions. Some controls act at once instead of
 * waiting for OK: program paths, current-object styles, unit changes and the template lists.
 */
#include "OptionsForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"
#include "StringUnit.h"

#include "AlgorithmBlock.h"
#include "FolderForms.h"
#include "FrameParts.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "StyleLists.h"
#include "TemplateForm.h"
#include "Units.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// A field of the copies as an assignable reference.
#define FIELD(expr) [](TOptionsCopies & c) -> decltype(auto) { return (c.expr); }
// Like FIELD, but the reference is to a field of ApplicationSettings and the copies argument is
// ignored, so these controls are shown from and stored straight into the live settings, not into
// copies_.
#define APP(expr) [](TOptionsCopies&) -> decltype(auto) { return (ApplicationSettings.expr); }

// Copies each name of a table into a list and keeps only the first count names when count is zero
// or more; a count past the table's size keeps the whole list, as QList::mid does. For example
// names(ReportLevelNames, 3) offers only the first three levels, so that combo cannot pick a later
// one.
QStringList names(const auto& table, int count = -1)
{
    QStringList list;
    for (const QString& name : table)
        list << name;
    return count >= 0 ? list.mid(0, count) : list;
}

// The length unit names, used by every combo whose index is stored as a length unit.
QStringList lengthUnits()
{
    return names(LengthUnitNames);
}

// Lists a unit family's names in index order, so a combo's index is the unit number that UnitName
// takes.
QStringList unitList(UnitFamily family)
{
    QStringList list;
    for (int i = 0; i < UnitCount(family); ++i)
        list << UnitName(family, i);
    return list;
}

const char* const NoMark = "";

// A spin that says when it is stepped (its arrows, or the arrow keys), not when a value is typed.
class TStepSpin : public QSpinBox {
public:
    // Set by the Graphics page so a row's values reach the current object as soon as the size is
    // stepped.
    std::function<void()> OnStep;
    // QSpinBox routes its arrow buttons and arrow keys through stepBy, but not a typed value, so
    // only steps reach OnStep. The base call comes first, so value() already holds the new value
    // when OnStep reads it.
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        if (OnStep)
            OnStep();
    }
};

}  // namespace

// ---- Construction ----------------------------------------------------------------------------------

TOptionsForm1::TOptionsForm1(TevoServices& services, QWidget* parent) : QDialog(parent), services_(services)
{
    // The four per-entry vectors are sized to the validation chain so that index i of each belongs
    // to chain entry i; entries that no page builds an edit for stay null, and chainInput reports
    // those as Skip.
    setObjectName(QStringLiteral("OptionsForm1"));
    setWindowTitle(QStringLiteral("Options"));
    chainEdits_.assign(OptionsValidationChain().size(), nullptr);
    shownTexts_.assign(OptionsValidationChain().size(), QString());
    chainBoxes_.assign(OptionsValidationChain().size(), nullptr);
    chainHints_.assign(OptionsValidationChain().size(), QString());

    auto* outer = new QHBoxLayout(this);
    // The page tree: each item carries its node index in Qt::UserRole, which is how clicks,
    // SelectOptionsPage and showEvent find the page of an item.
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setFixedWidth(190);
    std::vector<QTreeWidgetItem*> items;
    // Items are created in OptionsPageTree order and a child looks up its parent in items by the
    // Parent index, so every node's parent must come earlier in the table; a negative Parent makes
    // a top-level item.
    for (int i = 0; i < OptionsPageCount; ++i) {
        const TOptionsPageNode& node = OptionsPageTree[i];
        auto* item = node.Parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items[node.Parent]);
        item->setText(0, QString::fromUtf8(node.Text));
        item->setData(0, Qt::UserRole, i);
        items.push_back(item);
    }
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { SelectOptionsPage(item->data(0, Qt::UserRole).toInt()); });
    outer->addWidget(tree_);

    mainPages_ = new QStackedWidget(this);
    mainPages_->setObjectName(QStringLiteral("PageControl1"));
    // Four top-level stacks, one per TopPage value that ChooseOptionsPage returns; each holds the
    // sub-pages that newPage inserts.
    for (int i = 0; i < 4; ++i) {
        auto* sub = new QStackedWidget(mainPages_);
        mainPages_->addWidget(sub);
        subPages_.push_back(sub);
    }
    // Indexed by node; newPage fills an entry, and nodes without a page of their own stay null for
    // Page to step over.
    pages_.assign(OptionsPageCount, nullptr);
    outer->addWidget(mainPages_, 1);

    auto* buttons = new QVBoxLayout;
    // Creates a named button in the right-hand column and connects its click to a member slot.
    auto button = [&](const char* name, const QString& text, void (TOptionsForm1::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("OkButton", QStringLiteral("OK"), &TOptionsForm1::OkButtonClick);
    button("BitBtn2", QStringLiteral("Abort"), &TOptionsForm1::BitBtn2Click);
    button("BitBtn3", QStringLiteral("Help"), &TOptionsForm1::BitBtn3Click);
    button("BitBtn4", QStringLiteral("Default"), &TOptionsForm1::BitBtn4Click);
    button("BitBtn1", QStringLiteral("Save"), &TOptionsForm1::BitBtn1Click);
    buttons->addStretch();
    outer->addLayout(buttons);

    // The build order matters: Graphics registers the panels and boxes that the 3D graphics page
    // ties together, and Point measurement creates patternColor_ before the Interest page connects
    // it to searchColor_. It also fixes the order of shows_ and stores_, so where two pages store
    // one field, such as PatternType or ShowCoordinateAxes, the later page's store wins.
    buildProgramPage();
    buildGraphicsPage();
    buildDisplayPage();
    buildCursorPage();
    buildFormatsPage();
    buildMenuPage();
    buildMeasuringPage();
    buildFilterPage();
    buildPointPage();
    buildTemplatePage();
    buildCorrelationPage();
    buildInterestPage();
    buildInteriorPage();
    buildOrientationPage();
    build3DCalculationPage();
    buildRectificationPage();
    buildSimulationPage();
    build3DGraphicsPage();
    buildObjectsPage();
    // Starts on the first top-level stack; showEvent then selects the page actually wanted.
    mainPages_->setCurrentIndex(0);
    resize(900, 640);
}

TOptionsForm1::~TOptionsForm1() = default;

QVBoxLayout* TOptionsForm1::newPage(int node)
{
    // ChooseOptionsPage maps the node to its top-level stack (TopPage) and its position inside
    // that stack (SubPage).
    const TOptionsPageChoice choice = ChooseOptionsPage(node);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    page->setObjectName(QString::fromUtf8(OptionsPageTree[node].Text));
    scroll->setWidget(page);
    QStackedWidget* sub = subPages_[choice.TopPage];
    // Pads the stack with empty widgets so insertWidget can put the page at SubPage even when
    // lower positions are not built yet: with SubPage 3 on an empty stack, three placeholders take
    // positions 0 to 2 and the page lands at 3. A placeholder already at that position moves up by
    // one.
    while (sub->count() < choice.SubPage)
        sub->addWidget(new QWidget);
    sub->insertWidget(choice.SubPage, scroll);
    // pages_ keeps the inner page rather than the scroll area, so enabling or disabling it, as the
    // Menu page does, affects the page's controls.
    pages_[node] = page;
    auto* layout = new QVBoxLayout(page);
    // Top alignment keeps a short page's groups at the top instead of spreading them over the
    // scroll area.
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

QWidget* TOptionsForm1::Page(int index) const
{
    // When the chosen node has no page of its own, the page of the following node is returned, and
    // null past the last node.
    const int node = ChooseOptionsPage(index).Node;
    if (pages_[node])
        return pages_[node];
    return node + 1 < OptionsPageCount ? pages_[node + 1] : nullptr;
}

QFormLayout* TOptionsForm1::group(QVBoxLayout* page, const QString& title)
{
    // The box gets its parent when the page layout adds it; the returned form is where the group's
    // rows go.
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    page->addWidget(box);
    return form;
}

template <class F> QCheckBox* TOptionsForm1::addCheck(QFormLayout* form, const QString& text, F field)
{
    // The field lambda returns a reference into the data, so one lambda serves both directions:
    // any non-zero value shows checked, and storing writes exactly 1 or 0.
    auto* box = new QCheckBox(text);
    form->addRow(box);
    shows_.push_back([this, box, field] { box->setChecked(field(copies_) != 0); });
    stores_.push_back([this, box, field] { field(copies_) = box->isChecked() ? 1 : 0; });
    return box;
}

template <class F>
QSpinBox* TOptionsForm1::addSpin(QFormLayout* form, const QString& label, int min, int max, F field, int step)
{
    // The spin shows the field cast to int and stores its int value back through the same
    // reference; step sets the arrow increment, as 2 does for the odd filter sizes.
    auto* spin = new QSpinBox;
    spin->setRange(min, max);
    spin->setSingleStep(step);
    form->addRow(label, spin);
    shows_.push_back([this, spin, field] { spin->setValue(static_cast<int>(field(copies_))); });
    stores_.push_back([this, spin, field] { field(copies_) = spin->value(); });
    return spin;
}

template <class F>
QComboBox* TOptionsForm1::addCombo(QFormLayout* form, const QString& label, const QStringList& items, F field)
{
    auto* combo = new QComboBox;
    combo->addItems(items);
    form->addRow(label, combo);
    shows_.push_back([this, combo, field] { combo->setCurrentIndex(static_cast<int>(field(copies_))); });
    // With no current item (index -1) the store leaves the field as it was, so an empty or unset
    // list never writes -1.
    stores_.push_back([this, combo, field] {
        if (combo->currentIndex() >= 0)
            field(copies_) = combo->currentIndex();
    });
    return combo;
}

template <class F> TColorPanel* TOptionsForm1::addColor(QFormLayout* form, const QString& label, F field)
{
    // A colour panel shows and stores its TColor field as a whole.
    auto* panel = new TColorPanel;
    form->addRow(label, panel);
    shows_.push_back([this, panel, field] { panel->SetColor(field(copies_)); });
    stores_.push_back([this, panel, field] { field(copies_) = panel->Color(); });
    return panel;
}

QLineEdit* TOptionsForm1::addChain(QFormLayout* form, const QString& label, const char* name, QWidget* trailing)
{
    // The name must be an entry of the validation chain; the edit is registered at that entry's
    // index so ShowOptions, chainInput and markChainFailure find it.
    const int index = ChainIndex(name);
    Q_ASSERT(index >= 0);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    chainEdits_[index] = edit;
    QWidget* field = edit;
    // A trailing widget, such as a unit label, sits right of the edit in one row that takes the
    // edit's place in the form.
    if (trailing) {
        field = new QWidget;
        auto* row = new QHBoxLayout(field);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(edit, 1);
        row->addWidget(trailing);
    }
    // Optional entries get a check box as their row label, kept in chainBoxes_; ShowOptions ticks
    // it from the entry's Active flag and chainInput reports it as Checked.
    if (OptionsValidationChain()[index].Optional) {
        auto* box = new QCheckBox(label);
        chainBoxes_[index] = box;
        form->addRow(box, field);
    } else if (form) {
        form->addRow(label, field);
    }
    return edit;
}

QLineEdit* TOptionsForm1::chainEdit(const char* name) const
{
    // Null both for an unknown name and for an entry that no page built an edit for.
    const int index = ChainIndex(name);
    return index >= 0 ? chainEdits_[index] : nullptr;
}

// ---- Showing and reading -------------------------------------------------------------------------

void TOptionsForm1::showEvent(QShowEvent* event)
{
    // A minimize or restore only passes through, so the working copy and whatever was typed stay
    // as they are.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // BeginOptions prepares the working copy for this visit, and ShowOptions below rewrites every
    // control from it, so what an earlier visit left unconfirmed in the controls is replaced.
    BeginOptions(copies_);
    ButtonsEdited = false;
    // Drops any style left on these edits from an earlier visit; the other chain edits lose theirs
    // in showChainEdit.
    for (QLineEdit* edit : {chainEdit("ManPointcode"), delimiterEdit_, commentEdit_})
        if (edit)
            edit->setStyleSheet(QString());
    tree_->expandAll();
    // Callers holding the dialog only as a QDialog ask for a page through the "Tag" property.
    if (const QVariant requested = property("Tag"); Tag < 0 && requested.isValid())
        Tag = requested.toInt();
    // A Tag set directly beforehand wins over the property; the property is reset so a later show
    // without a request does not reopen the same page.
    setProperty("Tag", -1);
    // With no request the tree's current item is selected again, which brings the stacks and the
    // help suffix back in line with it; Tag returns to -1 afterwards so a request is used once.
    if (Tag >= 0)
        SelectOptionsPage(Tag);
    else if (tree_->currentItem())
        SelectOptionsPage(tree_->currentItem()->data(0, Qt::UserRole).toInt());
    Tag = -1;
    // The set chosen here is the one ShowOptions shows.
    if (const QVariant set = property("AdjustmentFunction"); set.isValid() && set.toInt() >= 0)
        adjustmentFunction_->setCurrentIndex(std::min(set.toInt(), AdjustmentSetCount - 1));
    // Like Tag, the request is cleared once used; a value past the last set opens the last one.
    setProperty("AdjustmentFunction", -1);
    // Set before ShowOptions because the correction show reads this combo's index to enable or
    // disable the Selection group.
    correctionChoice_->setCurrentIndex(static_cast<int>(CorrectionChoiceOf(copies_.Layout.ImageCorrections)));
    // The body list is rebuilt from ProjectObjects on every show, in project order; the Objects
    // page's store writes the ticks back by row and so depends on that order.
    bodyList_->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        auto* item = new QListWidgetItem(ProjectObjects.Key(i), bodyList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ProjectObjects.Object(i)->BodyActive ? Qt::Checked : Qt::Unchecked);
    }
    // The menu page is filled after the options, from the main window's menus as they are at this
    // show.
    ShowOptions();
    fillMenuPage();
    QDialog::showEvent(event);
}

void TOptionsForm1::SelectOptionsPage(int index)
{
    // The index is mapped to a node; shownNode_ remembers it for checkAll, and every tree item
    // carrying that node is made current in turn.
    const TOptionsPageChoice choice = ChooseOptionsPage(index);
    shownNode_ = choice.Node;
    QTreeWidgetItemIterator it(tree_);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == choice.Node)
            tree_->setCurrentItem(*it);
    // HelpTopicSuffix picks the manual keyword for the Help button and for message boxes raised
    // while this page is shown.
    HelpTopicSuffix = choice.HelpTopicSuffix;
    mainPages_->setCurrentIndex(choice.TopPage);
    subPages_[choice.TopPage]->setCurrentIndex(choice.SubPage);
}

// The unit an entry is read in and its range.
static QString chainToolTip(const TChainEntry& entry, const TOptionsCopies& copies)
{
    // Integer entries show their range as whole numbers, so Min 1 and Max 64 give "Integer:
    // [1...64]"; other entries put the name of their current unit in brackets, or a blank for
    // plain numbers, before the range.
    if (entry.Reader == ChainReader::Integer)
        return QStringLiteral("Integer: [%1...%2]").arg(qint64(entry.Min)).arg(qint64(entry.Max));
    const TChainUnit unit = ChainUnitOf(entry, copies);
    return QStringLiteral("[%1]: %2 ... %3")
        .arg(unit.Family == NumberFamily ? QStringLiteral(" ") : UnitName(unit.Family, unit.Unit))
        .arg(entry.Min)
        .arg(entry.Max);
}

void TOptionsForm1::ShowOptions()
{
    // A negative value is set to 0, and so is NaN, since any comparison with NaN is false.
    if (!(copies_.Layout.XYZSystemLine.Value >= 0))
        copies_.Layout.XYZSystemLine.Value = 0;
    // Before anything is shown, ErrorScale in the working copy takes the value of
    // ObjectResidualFactor.
    copies_.Layout.ErrorScale = copies_.Layout.ObjectResidualFactor;
    const auto& chain = OptionsValidationChain();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Entries without an edit are skipped; the others show their text, and an optional entry's
        // box shows whether its value is active.
        if (!chainEdits_[i])
            continue;
        showChainEdit(i);
        if (chainBoxes_[i] && chain[i].Opt)
            chainBoxes_[i]->setChecked(chain[i].Opt(copies_)->Active);
    }
    // Then every control's show closure in the order the pages registered them; some, like the
    // adjustment set's, rewrite chain edits shown just above.
    for (const auto& show : shows_)
        show();
}

// One chain edit from the copies: its text, its unmarked colour and its hint.
void TOptionsForm1::showChainEdit(std::size_t i)
{
    // shownTexts_ keeps exactly the text put into the edit, so later code can tell a typed value,
    // whose text differs, from a shown one.
    const TChainEntry& entry = OptionsValidationChain()[i];
    QLineEdit* edit = chainEdits_[i];
    shownTexts_[i] = ChainText(entry, copies_);
    edit->setText(shownTexts_[i]);
    // Clears any red mark left by markChainFailure.
    edit->setStyleSheet(QString());
    const QString range = chainToolTip(entry, copies_);
    // A hint set by a page, such as "Length", comes before the range, separated by a space.
    edit->setToolTip(chainHints_[i].isEmpty() ? range : chainHints_[i] + QLatin1Char(' ') + range);
}

// A unit list: the values shown in that unit follow the new one; a value typed into one of them is
// taken in the unit it was typed in, and every other edit keeps what was typed.
void TOptionsForm1::changeUnit(const std::function<void()>& change)
{
    // First pass, before the unit changes: each entry's unit, and for an edit whose text differs
    // from what was shown and parses in that unit, the typed value.
    const auto& chain = OptionsValidationChain();
    std::vector<TChainUnit> was(chain.size());
    std::vector<std::optional<double>> typed(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        was[i] = ChainUnitOf(chain[i], copies_);
        double value = 0.0;
        if (chainEdits_[i] && chainEdits_[i]->text() != shownTexts_[i] && chain[i].Get &&
            ReadChainText(chain[i], copies_, chainEdits_[i]->text(), value))
            typed[i] = value;
    }
    // change sets the new unit in copies_, so every ChainUnitOf after this sees it.
    change();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const TChainUnit now = ChainUnitOf(chain[i], copies_);
        // Only entries whose family, unit or decimals changed are touched; edits in other units
        // keep whatever they hold, typed or not.
        if (!chainEdits_[i] || (now.Family == was[i].Family && now.Unit == was[i].Unit && now.Decimals == was[i].Decimals))
            continue;
        // A typed value is stored in copies_ in the unit it was typed in, as the value of an
        // optional entry or through Set, and then shown again in the new unit; text the user did
        // not change is simply shown again from copies_ in the new unit.
        if (typed[i]) {
            if (chain[i].Opt)
                chain[i].Opt(copies_)->Value = *typed[i];
            else
                chain[i].Set(copies_, *typed[i]);
        } else if (chainEdits_[i]->text() != shownTexts_[i]) {
            // Not a value: left as typed for OK to refuse.
            continue;
        }
        showChainEdit(i);
    }
    // Unit labels beside edits, such as those on the Simulation page, then show the new unit's
    // name.
    for (const auto& show : unitShows_)
        show();
}

std::function<TChainInput(int)> TOptionsForm1::chainInput() const
{
    // The returned function reads the widgets when it is called, so it is usable only while this
    // dialog exists; RunValidationChain and ReadAdjustmentSet call it with chain indexes.
    return [this](int index) {
        TChainInput in;
        QLineEdit* edit = chainEdits_[index];
        // An entry that no page built an edit for is skipped rather than read as empty text.
        if (!edit) {
            in.Skip = true;
            return in;
        }
        in.Text = edit->text();
        // Unchanged tells the reader the edit still shows what showChainEdit put there; Checked is
        // false for entries without an optional box.
        in.Unchanged = in.Text == shownTexts_[index];
        in.Checked = chainBoxes_[index] && chainBoxes_[index]->isChecked();
        return in;
    };
}

bool TOptionsForm1::markChainFailure(int index, int first, int last)
{
    const auto& chain = OptionsValidationChain();
    // end is where clearing stops: the failed index, or after a success one past last, or the
    // whole chain when last is negative. readAdjustmentSet passes the span from AdjustkTest to
    // AdjustMaxError, so its clearing stays within the set's own edits.
    const int end = index >= 0 ? index : (last < 0 ? static_cast<int>(chain.size()) : last + 1);
    // Every edit before the failed one was read: an entry corrected since the last refusal was left red.
    for (int i = std::max(first, 0); i < end; ++i)
        if (QLineEdit* edit = chainEdits_[i]; edit && !edit->styleSheet().isEmpty())
            edit->setStyleSheet(QString());
    // A negative index means no entry was refused.
    if (index < 0)
        return true;
    const TChainEntry& entry = chain[index];
    // A template size mismatch belongs to no edit, so it is reported by a message box instead of a
    // mark.
    if (entry.Reader == ChainReader::TemplateSizes) {
        ShowMessageBoxHelp(QStringLiteral("The weight image must have the same size as the template"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), OptionsHelpKeyword(HelpTopicSuffix));
        return false;
    }
    // PlainInt and PlainFloat entries are refused without a red mark; every other reader marks its
    // edit and moves the focus there.
    const bool marked = entry.Reader != ChainReader::PlainInt && entry.Reader != ChainReader::PlainFloat;
    if (QLineEdit* edit = chainEdits_[index]; edit && marked) {
        edit->setStyleSheet(QStringLiteral("background-color: %1; color: red;").arg(ToQColor(EditColorInvalid).name()));
        edit->setFocus();
    }
    return false;
}

bool TOptionsForm1::ReadOptions()
{
    // Stores run first so the data holds every control's value before the chain parses the edits;
    // a later refusal does not undo those stores.
    for (const auto& store : stores_)
        store();
    const int failed = RunValidationChain(copies_, chainInput());
    // ApplyStoredRules runs whether or not the chain refused an entry.
    ApplyStoredRules(copies_);
    // True only when the chain read every entry.
    return markChainFailure(failed);
}

// ---- Buttons --------------------------------------------------------------------------------------

void TOptionsForm1::OkButtonClick()
{
    // A refused entry keeps the dialog open with that edit marked.
    if (!ReadOptions())
        return;
    CommitOptions(copies_);
    // Any accepted dialog marks an open project modified, whether or not a value changed.
    if (CurrentProject)
        CurrentProject->Modified = true;
    QDialog::done(QDialog::Accepted);
    // The autosave timer takes its settings from ApplicationSettings, into which the Program page
    // stores them directly.
    services_.SetAutoSaveTimer(ApplicationSettings.AutoSaveOn != 0, ApplicationSettings.AutoSaveInterval);
}

void TOptionsForm1::BitBtn2Click()
{
    // AbortOptions gets the working copy before the dialog closes.
    AbortOptions(copies_);
    QDialog::done(QDialog::Rejected);
}

void TOptionsForm1::reject()
{
    // Escape and other rejections take the Abort button's path.
    BitBtn2Click();
}

void TOptionsForm1::closeEvent(QCloseEvent* event)
{
    // Ends with Rejected through done, which calls neither reject nor AbortOptions; a close while
    // hidden is simply accepted.
    if (isVisible())
        QDialog::done(QDialog::Rejected);
    event->accept();
}

void TOptionsForm1::BitBtn3Click()
{
    // Opens the manual at the keyword of the page shown.
    services_.OpenManualAt(ApplicationSettings.ManualFile, OptionsHelpKeyword(HelpTopicSuffix));
}

void TOptionsForm1::BitBtn4Click()
{
    // Only an explicit Yes resets; No, Help or closing the box leaves everything as it is.
    const int answer = ShowMessageBoxHelp(QStringLiteral("Reset all values to default?"), MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                          ReturnAnswer(QuestionYes::ReplacesOtherData),
                                          OptionsHelpKeyword(HelpTopicSuffix));
    if (answer != mrYes)
        return;
    // ShowOptions then rewrites every control from the reset copy, so values typed on any page and
    // not yet read are replaced as well.
    ResetLayoutCopy(copies_);
    ShowOptions();
}

void TOptionsForm1::BitBtn1Click()
{
    // The dialog's values are read and validated first; a refused entry ends the click without a
    // question.
    if (!ReadOptions())
        return;
    const int answer = ShowMessageBoxHelp(QStringLiteral("Save current options as default?"), MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                          ReturnAnswer(QuestionYes::KeepsRequestedWork),
                                          OptionsHelpKeyword(HelpTopicSuffix));
    if (answer != mrYes)
        return;
    // A non-zero status is reported together with the settings file path; the dialog stays open
    // either way.
    const int status = SaveOptionsAsDefault(copies_);
    if (status != 0)
        ShowMessageBox(QStringLiteral("The settings file could not be written (%1): %2")
                           .arg(status)
                           .arg(QDir::toNativeSeparators(ApplicationSettings.ParameterFile)),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
}

// ---- Program and Formats -------------------------------------------------------------------------

void TOptionsForm1::buildProgramPage()
{
    // Node 1 of the page tree.
    QVBoxLayout* page = newPage(1);
    QFormLayout* program = group(page, QStringLiteral("Program"));
    // APP rows read and write ApplicationSettings itself, not the working copy.
    addCheck(program, QStringLiteral("Show hello window"), APP(HelloForm));
    addCheck(program, QStringLiteral("Start with last project"), APP(LoadLast));
    QCheckBox* autoSave = addCheck(program, QStringLiteral("Autosave all"), APP(AutoSaveOn));
    // The interval is shown in seconds and stored in milliseconds through AutoSaveSeconds and
    // AutoSaveIntervalMs, with the Autosave box as its row label; the spin's range, 10 to 1000000
    // seconds in steps of 10, bounds what can be stored.
    auto* interval = new QSpinBox;
    interval->setObjectName(QStringLiteral("AutoSaveInterval"));
    interval->setRange(10, 1000000);
    interval->setSingleStep(10);
    interval->setSuffix(QStringLiteral(" s"));
    program->addRow(autoSave, interval);
    shows_.push_back([interval] { interval->setValue(AutoSaveSeconds(ApplicationSettings.AutoSaveInterval)); });
    stores_.push_back([interval] { ApplicationSettings.AutoSaveInterval = AutoSaveIntervalMs(interval->value()); });
    addCheck(program, QStringLiteral("Background image"), APP(Background));
    addCheck(program, QStringLiteral("Search for updates"), APP(SearchUpdates));
    // Shown disabled and with no show or store, so it never changes a setting.
    auto* complete = new QCheckBox(QStringLiteral("Complete menu"));
    complete->setEnabled(false);
    program->addRow(complete);

    QFormLayout* window = group(page, QStringLiteral("Window"));
    addChain(window, QStringLiteral("Width"), "WinSizeX");
    addChain(window, QStringLiteral("Height"), "WinSizeY");
    auto* loadRow = new QHBoxLayout;
    // Three radios for LoadWindows 0, 1 and 2; the show leaves them as they are for any other
    // value, and the store writes the index of the checked one, or nothing when none is checked.
    std::array<QRadioButton*, 3> load{};
    const char* loadTexts[] = {"Automatic", "All", "None"};
    for (int i = 0; i < 3; ++i) {
        load[i] = new QRadioButton(QString::fromLatin1(loadTexts[i]));
        loadRow->addWidget(load[i]);
    }
    window->addRow(loadRow);
    shows_.push_back([load] {
        if (ApplicationSettings.LoadWindows < 3)
            load[ApplicationSettings.LoadWindows]->setChecked(true);
    });
    stores_.push_back([load] {
        for (int i = 0; i < 3; ++i)
            if (load[i]->isChecked())
                ApplicationSettings.LoadWindows = static_cast<std::uint8_t>(i);
    });
    addCheck(window, QStringLiteral("Remove bitmap if closed"), FIELD(Layout.RemoveBitmaps));

    QFormLayout* folders = group(page, QStringLiteral("Folders"));
    // A row of the folder and program paths: the choose button as its label, the path, a clear button.
    auto pathRow = [&](const QString& text, QLineEdit* edit) {
        auto* choose = new QPushButton(text);
        auto* clear = new QPushButton(QStringLiteral("X"));
        clear->setToolTip(QStringLiteral("Clear"));
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(clear);
        folders->addRow(choose, row);
        connect(clear, &QPushButton::clicked, edit, &QLineEdit::clear);
        return choose;
    };
    auto folderRow = [&](const QString& text, auto field) {
        auto* edit = new QLineEdit;
        edit->setObjectName(text + QStringLiteral("Folder"));
        QPushButton* choose = pathRow(text, edit);
        connect(choose, &QPushButton::clicked, this, [this, edit] {
            // The folder chooser is shared, so its folder and extension are set before each run,
            // and its Folder is read back only on Accepted.
            TSelectDirForm1& chooser = SelectDirForm1();
            chooser.Folder = edit->text();
            chooser.Extension.clear();
            if (RunModal(chooser) == QDialog::Accepted)
                edit->setText(chooser.Folder);
        });
        shows_.push_back([this, edit, field] { edit->setText(field(copies_)); });
        // Only an empty text or an existing folder is taken.
        stores_.push_back([this, edit, field] {
            if (edit->text().isEmpty() || QFileInfo(edit->text()).isDir())
                field(copies_) = edit->text();
        });
    };
    folderRow(QStringLiteral("Images"), FIELD(Layout.ImageDirectory));
    folderRow(QStringLiteral("Cameras"), FIELD(Layout.CameraDirectory));
    folderRow(QStringLiteral("Data"), FIELD(Layout.DataDirectory));
    addCheck(folders, QStringLiteral("Suppress directory names"), FIELD(Layout.IgnorePathNames));
    // Programs are taken at once by their button and not read by ReadOptions. A file dialog without
    // an ".exe" mask: programs on this platform have no such extension.
    auto programRow = [&](const QString& text, QString ApplicationParameters::*field) {
        // Read-only: the choose button is what sets a program path.
        auto* edit = new QLineEdit;
        edit->setObjectName(text + QStringLiteral("Program"));
        edit->setReadOnly(true);
        QPushButton* choose = pathRow(text, edit);
        connect(choose, &QPushButton::clicked, this, [this, edit, field, text] {
            // The file dialog opens in the folder of the path already shown.
            QFileDialog dialog(this, QStringLiteral("Select ") + text, QFileInfo(edit->text()).path());
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return;
            edit->setText(dialog.selectedFiles().constFirst());
            // Written straight into ApplicationSettings as soon as a file is chosen; these rows
            // have no store closure.
            ApplicationSettings.*field = edit->text();
        });
        // Shown from ApplicationSettings at each show, so a path chosen earlier appears there.
        shows_.push_back([edit, field] { edit->setText(ApplicationSettings.*field); });
    };
    programRow(QStringLiteral("PDF Reader"), &ApplicationParameters::PDFreader);
    programRow(QStringLiteral("Browser"), &ApplicationParameters::Browser);
    programRow(QStringLiteral("VRML Viewer"), &ApplicationParameters::VrmlViewer);
}

void TOptionsForm1::buildFormatsPage()
{
    // Node 5. The formats lambda takes an accessor for a FileFormatOptions block and wraps each of
    // its fields in a new field lambda, so one body builds both the input and the output group.
    QVBoxLayout* page = newPage(5);
    auto formats = [&](const QString& title, auto options, bool input) {
        QFormLayout* form = group(page, title);
        addCombo(form, QStringLiteral("Image coordinates"), names(ImageCoordFormatNames),
                 [options](TOptionsCopies& c) -> decltype(auto) { return (options(c).FormatsImage); });
        if (input) {
            // Free-format strings go through StripFreeFormat when stored; the tooltip lists the
            // letters the input format uses.
            auto* free = new QLineEdit;
            free->setObjectName(QStringLiteral("InputImageFreeFormat"));
            free->setToolTip(QStringLiteral("Input: I, P, X, Y, x, y, C, -"));
            form->addRow(QStringLiteral("Free format"), free);
            shows_.push_back([this, free, options] { free->setText(options(copies_).ImageLayout); });
            stores_.push_back([this, free, options] { options(copies_).ImageLayout = StripFreeFormat(free->text()); });
        }
        addCombo(form, QStringLiteral("Object coordinates"), names(ObjectFormatNames),
                 [options](TOptionsCopies& c) -> decltype(auto) { return (options(c).FormatsObject); });
        if (input) {
            auto* free = new QLineEdit;
            free->setObjectName(QStringLiteral("InputObjectFreeFormat"));
            free->setToolTip(QStringLiteral("Input: P, X, Y, Z, x, y, z, C, -"));
            form->addRow(QStringLiteral("Free format"), free);
            shows_.push_back([this, free, options] { free->setText(options(copies_).FormatString); });
            stores_.push_back([this, free, options] { options(copies_).FormatString = StripFreeFormat(free->text()); });
        }
        // TransformUnits is a check; the unit combo after it stores ImportUnit for the input group
        // and ExportUnit for the output group.
        addCheck(form, QStringLiteral("Unit"),
                 [options](TOptionsCopies& c) -> decltype(auto) { return (options(c).TransformUnits); });
        if (input)
            addCombo(form, QStringLiteral("Unit"), lengthUnits(),
                     [options](TOptionsCopies& c) -> decltype(auto) { return (options(c).ImportUnit); });
        else
            addCombo(form, QStringLiteral("Unit"), lengthUnits(),
                     [options](TOptionsCopies& c) -> decltype(auto) { return (options(c).ExportUnit); });
    };
    formats(QStringLiteral("Input formats"), [](TOptionsCopies& c) -> FileFormatOptions& { return c.Layout.ImportOptions; },
            true);
    // The output free formats have no edit: storing them empty would lose the strings a project set.
    formats(QStringLiteral("Output formats"),
            [](TOptionsCopies& c) -> FileFormatOptions& { return c.Layout.ExportOptions; }, false);

    QFormLayout* special = group(page, QStringLiteral("Special chars"));
    // SeparatorChars is split for showing into tab, blank and the remaining delimiter characters,
    // and joined from the three on store; at most 10 further characters can be typed.
    delimiterEdit_ = new QLineEdit;
    delimiterEdit_->setObjectName(QStringLiteral("Delimiter"));
    delimiterEdit_->setMaxLength(10);
    auto* tab = new QCheckBox(QStringLiteral("Tab"));
    auto* blank = new QCheckBox(QStringLiteral("Blank"));
    auto* row = new QHBoxLayout;
    row->addWidget(delimiterEdit_);
    row->addWidget(tab);
    row->addWidget(blank);
    special->addRow(QStringLiteral("Delimiter"), row);
    shows_.push_back([this, tab, blank] {
        const TSeparatorView view = SplitSeparators(copies_.Layout.SeparatorChars);
        tab->setChecked(view.Tab);
        blank->setChecked(view.Blank);
        delimiterEdit_->setText(view.Delimiters);
    });
    stores_.push_back([this, tab, blank] {
        copies_.Layout.SeparatorChars = JoinSeparators(delimiterEdit_->text(), tab->isChecked(), blank->isChecked());
    });
    // DecimalChar holds the combo index: 0 for the point, 1 for the comma.
    addCombo(special, QStringLiteral("Decimal point"), {QStringLiteral("."), QStringLiteral(",")},
             FIELD(Layout.DecimalChar));
    // Shown only: the comment characters are not an option of this dialog.
    commentEdit_ = new QLineEdit;
    commentEdit_->setObjectName(QStringLiteral("CommentChars"));
    commentEdit_->setReadOnly(true);
    special->addRow(QStringLiteral("Comment char"), commentEdit_);
    // There is no store closure, so the field keeps its value whatever the edit shows.
    shows_.push_back([this] { commentEdit_->setText(copies_.Layout.CommentChars); });
}

// ---- Menu -----------------------------------------------------------------------------------------

void TOptionsForm1::buildMenuPage()
{
    QVBoxLayout* page = newPage(PageMenu);
    menuTree_ = new QTreeWidget;
    menuTree_->setObjectName(QStringLiteral("TreeView2"));
    menuTree_->setHeaderHidden(true);
    buttonList_ = new QListWidget;
    buttonList_->setObjectName(QStringLiteral("ButtonList"));
    // The menu tree takes two shares of the page height and the button list one.
    page->addWidget(menuTree_, 2);
    page->addWidget(buttonList_, 1);
    // A view of the menu and the user buttons; it cannot be operated.
    pages_[PageMenu]->setEnabled(false);
}

namespace {

// Walks a menu's actions depth-first, skipping separators and items whose text is a single dash;
// each node shows the text without its & marks, keeps the action's visibility in Qt::UserRole, and
// shows a ticked box for a visible action.
void addMenuNodes(QTreeWidgetItem* parent, const QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text() == QStringLiteral("-"))
            continue;
        auto* node = new QTreeWidgetItem(parent);
        node->setText(0, QString(action->text()).remove(QLatin1Char('&')));
        node->setData(0, Qt::UserRole, action->isVisible());
        node->setIcon(0, MenuNodeImage(action->isVisible() ? 2 : 1));
        // A submenu's items are added under its own node, to any depth.
        if (action->menu())
            addMenuNodes(node, action->menu());
    }
}

// A small box, ticked for image 2.
QIcon drawMenuNodeImage(bool ticked)
{
    // A 16 by 16 transparent pixmap with a grey-framed white box; the tick is drawn antialiased in
    // green.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(96, 96, 96), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 11);
    if (ticked) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 128, 0), 2));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 4.5)}));
    }
    return QIcon(picture);
}

}  // namespace

std::function<QCursor(int slot)>& OptionsCursorTable()
{
    // A function-local static, so one table serves the whole program; it stays empty until
    // assigned from outside this dialog, and the cursor preview falls back to a cross cursor while
    // it is empty.
    static std::function<QCursor(int)> table;
    return table;
}

QIcon MenuNodeImage(int index)
{
    // Both icons are drawn once on first use; any index other than 2 returns the empty box.
    static const QIcon hidden = drawMenuNodeImage(false);
    static const QIcon visible = drawMenuNodeImage(true);
    return index == 2 ? visible : hidden;
}

void TOptionsForm1::fillMenuPage()
{
    // Rebuilt on each show under a single Menu root.
    menuTree_->clear();
    auto* root = new QTreeWidgetItem(menuTree_);
    root->setText(0, QStringLiteral("Menu"));
    // The menus come from the main window containing the parent; without a parent or a QMainWindow
    // above it, only the root is shown.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->menuBar()) {
        // Only top-level actions that own a menu become nodes; their submenus follow through
        // addMenuNodes.
        for (QAction* action : main->menuBar()->actions())
            if (action->menu()) {
                auto* node = new QTreeWidgetItem(root);
                node->setText(0, QString(action->text()).remove(QLatin1Char('&')));
                node->setIcon(0, MenuNodeImage(action->isVisible() ? 2 : 1));
                addMenuNodes(node, action->menu());
            }
    }
    menuTree_->expandAll();

    // The user tool bar's set is listed; showing the dialog never replaces it.
    buttonList_->clear();
    // Without a user button set the list stays empty and editedButtons_ keeps what it held.
    const TExercise* buttons = UserButtons();
    if (!buttons)
        return;
    // editedButtons_ is created once and then overwritten with a copy of the set at each show, so
    // the list shows the set as it is now.
    if (!editedButtons_)
        editedButtons_ = std::make_unique<TExercise>();
    *editedButtons_ = *buttons;
    for (const TButtonAction& action : editedButtons_->Buttons)
        buttonList_->addItem(action.MenuPath);
}

// ---- Graphics -------------------------------------------------------------------------------------

void TOptionsForm1::buildGraphicsPage()
{
    // One grid of rows, each with a Display check, colour, pattern and size, plus a fifth column
    // for extras.
    QVBoxLayout* page = newPage(PageGraphics);
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    page->addWidget(box);
    int row = 0;
    // Column headings; the colour column has none.
    const char* headers[] = {"Display", "", "Pattern", "Size", "Miscellaneous"};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(headers[c])), row, c);
    ++row;

    struct Row {
        QCheckBox* show;
        TColorPanel* color;
        TPatternCombo* pattern;
        TStepSpin* size;
    };
    // Creates a row's four controls in the current grid row and registers its check and panel
    // under the row text in showBoxes_ and panels_, which the 3D graphics page looks up to tie
    // rows together. It does not advance row; callers do.
    auto makeRow = [&](const QString& text, PatternKind kind, int count) {
        Row r{new QCheckBox(text), new TColorPanel, new TPatternCombo(kind, count), new TStepSpin};
        r.show->setObjectName(text);
        r.size->setRange(1, 99);
        grid->addWidget(r.show, row, 0);
        grid->addWidget(r.color, row, 1);
        grid->addWidget(r.pattern, row, 2);
        grid->addWidget(r.size, row, 3);
        showBoxes_[text] = r.show;
        panels_[text] = r.color;
        return r;
    };
    // Puts a check into the fifth column of the current row.
    auto extraCheck = [&](const QString& text) {
        auto* check = new QCheckBox(text);
        grid->addWidget(check, row, 4);
        return check;
    };

    // A point row: show, colour, symbol and size from a PointStyleRecord, and with caption a
    // Caption check for ShowLabels. It advances row itself and returns the row and caption check
    // for wiring.
    auto pointRow = [&](const QString& text, auto style, bool caption) {
        const Row r = makeRow(text, PatternKind::Symbol, 13);
        QCheckBox* label = caption ? extraCheck(QStringLiteral("Caption")) : nullptr;
        shows_.push_back([this, r, label, style] {
            const PointStyleRecord& s = style(copies_);
            r.show->setChecked(s.Show != 0);
            r.color->SetColor(s.Color);
            r.pattern->setCurrentIndex(s.Type);
            r.size->setValue(s.Size);
            if (label)
                label->setChecked(s.ShowLabels != 0);
        });
        stores_.push_back([this, r, label, style] {
            PointStyleRecord& s = style(copies_);
            s.Show = r.show->isChecked();
            if (label)
                s.ShowLabels = label->isChecked();
            s.Color = r.color->Color();
            // A pattern with no current item stores 0, not -1.
            s.Type = static_cast<std::uint8_t>(std::max(0, r.pattern->currentIndex()));
            s.Size = r.size->value();
        });
        ++row;
        return std::make_pair(r, label);
    };
    // A line row: with sizeIsCount the spin edits Count and storing also sets LineWidth to 1;
    // otherwise the spin is the line width.
    auto lineRow = [&](const QString& text, auto style, bool sizeIsCount) {
        const Row r = makeRow(text, PatternKind::Line, 7);
        shows_.push_back([this, r, style, sizeIsCount] {
            const LineStyleRecord& s = style(copies_);
            r.show->setChecked(s.Show != 0);
            r.color->SetColor(s.Color);
            r.pattern->setCurrentIndex(s.LineType);
            r.size->setValue(sizeIsCount ? s.Count : s.LineWidth);
        });
        stores_.push_back([this, r, style, sizeIsCount] {
            LineStyleRecord& s = style(copies_);
            s.Show = r.show->isChecked();
            s.Color = r.color->Color();
            s.LineType = static_cast<std::uint8_t>(std::max(0, r.pattern->currentIndex()));
            if (sizeIsCount) {
                s.Count = r.size->value();
                s.LineWidth = 1;
            } else {
                s.LineWidth = r.size->value();
            }
        });
        return r;
    };
    // An area row: its one colour goes to both the line and the brush, the pattern is the brush,
    // the size is the line width, and every store clears ShowName.
    auto areaRow = [&](const QString& text, auto style) {
        const Row r = makeRow(text, PatternKind::Brush, 8);
        shows_.push_back([this, r, style] {
            const GraphStyle& s = style(copies_);
            r.show->setChecked(s.Show != 0);
            r.color->SetColor(s.Line.Color);
            r.pattern->setCurrentIndex(s.Brush);
            r.size->setValue(s.Line.LineWidth);
        });
        stores_.push_back([this, r, style] {
            GraphStyle& s = style(copies_);
            s.Show = r.show->isChecked();
            s.ShowName = 0;
            s.Line.Color = s.BrushColor = r.color->Color();
            s.Brush = static_cast<std::uint8_t>(std::max(0, r.pattern->currentIndex()));
            s.Line.LineWidth = r.size->value();
        });
        return r;
    };

    pointRow(QStringLiteral("Image points"), FIELD(Layout.ImagePoint), true);
    pointRow(QStringLiteral("Interest points"), FIELD(Layout.InterestPoint), false);
    pointRow(QStringLiteral("Model points"), FIELD(Layout.ModelPoint), true);
    const auto [objectRow, objectCaption] = pointRow(QStringLiteral("Object points"), FIELD(Layout.ObjectPoint), true);
    // The current body follows the object point row at once.
    auto bodyPoints = [this, r = objectRow, caption = objectCaption] {
        if (!CurrentObject)
            return;
        PointStyleRecord& s = CurrentObject->PointStyle.Point;
        s.Show = r.show->isChecked();
        s.ShowLabels = caption->isChecked();
        s.Type = static_cast<std::uint8_t>(std::max(0, r.pattern->currentIndex()));
        s.Size = r.size->value();
        s.Color = r.color->Color();
    };
    // clicked, activated and the spin's OnStep react only to the user, not to a show setting the
    // controls, so showing the dialog does not restyle the object.
    connect(objectRow.show, &QCheckBox::clicked, this, bodyPoints);
    connect(objectCaption, &QCheckBox::clicked, this, bodyPoints);
    connect(objectRow.pattern, &QComboBox::activated, this, bodyPoints);
    // A click on the spin's arrows acts at once; a typed size waits for OK.
    objectRow.size->OnStep = bodyPoints;
    connect(objectRow.color, &TColorPanel::ColorChosen, this, bodyPoints);

    const Row banner = areaRow(QStringLiteral("Object point banner"), FIELD(Layout.PointBanner));
    // The ... button shows or hides the list of banner contents, which spans the whole next grid
    // row.
    auto* contents = new QPushButton(QStringLiteral("..."));
    grid->addWidget(contents, row, 4);
    auto* bannerList = new QListWidget;
    bannerList->setObjectName(QStringLiteral("BannerContent"));
    for (const QString& name : PointInfoNames) {
        auto* item = new QListWidgetItem(name, bannerList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    bannerList->setVisible(false);
    connect(contents, &QPushButton::clicked, bannerList, [bannerList] { bannerList->setVisible(!bannerList->isVisible()); });
    (void)banner;
    ++row;
    grid->addWidget(bannerList, row++, 0, 1, 5);
    // BannerContent is a bit set with bit i for item i, so items 0 and 2 checked give 5; the set
    // is cast to the field's 8 bits on store.
    shows_.push_back([this, bannerList] {
        for (int i = 0; i < bannerList->count(); ++i)
            bannerList->item(i)->setCheckState(copies_.Layout.BannerContent & (1u << i) ? Qt::Checked : Qt::Unchecked);
    });
    stores_.push_back([this, bannerList] {
        unsigned set = 0;
        for (int i = 0; i < bannerList->count(); ++i)
            if (bannerList->item(i)->checkState() == Qt::Checked)
                set |= 1u << i;
        copies_.Layout.BannerContent = static_cast<std::uint8_t>(set);
    });

    // The contour row drives two records: its check sets the Show of both ContourPoint and
    // ContourLine, and its colour sets the line colour and the point brush; the show reads the
    // point's Show and the line's colour, pattern and width.
    const Row contour = makeRow(QStringLiteral("Contours"), PatternKind::Line, 7);
    shows_.push_back([this, contour] {
        const LayoutParameters& l = copies_.Layout;
        contour.show->setChecked(l.ContourPoint.Show != 0);
        contour.color->SetColor(l.ContourLine.Color);
        contour.pattern->setCurrentIndex(l.ContourLine.LineType);
        contour.size->setValue(l.ContourLine.LineWidth);
    });
    stores_.push_back([this, contour] {
        LayoutParameters& l = copies_.Layout;
        l.ContourPoint.Show = l.ContourLine.Show = contour.show->isChecked();
        l.ContourLine.Color = l.ContourPoint.BrushColor = contour.color->Color();
        l.ContourLine.LineType = static_cast<std::uint8_t>(std::max(0, contour.pattern->currentIndex()));
        l.ContourLine.LineWidth = contour.size->value();
    });
    ++row;
    areaRow(QStringLiteral("Polygons"), FIELD(Layout.Polygon));
    ++row;

    // The point cloud row edits the cloud's point style; its Lines check edits the line Show, and
    // the record's own Show is set when either one is on.
    const Row cloud = makeRow(QStringLiteral("Point cloud/DTM"), PatternKind::Symbol, 13);
    QCheckBox* cloudLines = extraCheck(QStringLiteral("Lines"));
    shows_.push_back([this, cloud, cloudLines] {
        const GraphStyle& s = copies_.Layout.PointCloud;
        cloud.show->setChecked(s.Point.Show != 0);
        cloud.color->SetColor(s.Point.Color);
        cloud.pattern->setCurrentIndex(s.Point.Type);
        cloud.size->setValue(s.Point.Size);
        cloudLines->setChecked(s.Line.Show != 0);
    });
    stores_.push_back([this, cloud, cloudLines] {
        GraphStyle& s = copies_.Layout.PointCloud;
        s.Point.Show = cloud.show->isChecked();
        s.Point.Color = cloud.color->Color();
        s.Point.Type = static_cast<std::uint8_t>(std::max(0, cloud.pattern->currentIndex()));
        s.Point.Size = cloud.size->value();
        s.Line.Show = cloudLines->isChecked();
        s.Show = s.Point.Show || s.Line.Show;
    });
    // As for object points, but only when the current object has a point cloud; the Lines check is
    // not copied to it.
    auto bodyCloud = [this, cloud] {
        if (!CurrentObject || !CurrentObject->PointCloud)
            return;
        PointStyleRecord& s = CurrentObject->PointCloud->CloudStyle.Point;
        s.Show = cloud.show->isChecked();
        s.Type = static_cast<std::uint8_t>(std::max(0, cloud.pattern->currentIndex()));
        s.Size = cloud.size->value();
        s.Color = cloud.color->Color();
    };
    connect(cloud.show, &QCheckBox::clicked, this, bodyCloud);
    connect(cloud.pattern, &QComboBox::activated, this, bodyCloud);
    cloud.size->OnStep = bodyCloud;
    connect(cloud.color, &TColorPanel::ColorChosen, this, bodyCloud);
    ++row;

    lineRow(QStringLiteral("Triangles"), FIELD(Layout.TriangulationLine), false);
    ++row;
    lineRow(QStringLiteral("Epipolar lines"), FIELD(Layout.EpipolarLine), false);
    QCheckBox* keepEpipolar = extraCheck(QStringLiteral("Don't erase"));
    keepEpipolar->setObjectName(QStringLiteral("KeepEpipolarLines"));
    shows_.push_back([this, keepEpipolar] { keepEpipolar->setChecked(copies_.Layout.KeepEpipolarLines != 0); });
    stores_.push_back([this, keepEpipolar] { copies_.Layout.KeepEpipolarLines = keepEpipolar->isChecked(); });
    ++row;
    lineRow(QStringLiteral("Image coordinate system"), FIELD(Layout.ImageSystemLine), false);
    // ImageSystemLine.Count serves as a flag here: 1 with the imaging circle, 0 without.
    QCheckBox* circle = extraCheck(QStringLiteral("Imaging circle"));
    shows_.push_back([this, circle] { circle->setChecked(copies_.Layout.ImageSystemLine.Count != 0); });
    stores_.push_back([this, circle] { copies_.Layout.ImageSystemLine.Count = circle->isChecked() ? 1 : 0; });
    ++row;
    const Row axes = lineRow(QStringLiteral("Object coordinate system"), FIELD(Layout.XYZSystemLine), false);
    // With no form, addChain only registers the edit; the grid takes it in the extras column and
    // the hint puts "Length" before its range in the tooltip.
    QLineEdit* axisLength = addChain(nullptr, QString(), "AxisLength");
    axisLength->setPlaceholderText(QStringLiteral("Length"));
    chainHints_[std::size_t(ChainIndex("AxisLength"))] = QStringLiteral("Length");
    grid->addWidget(axisLength, row, 4);
    // ShowCoordinateAxes follows this row's check as well as XYZSystemLine.Show; the 3D page's XYZ
    // axes box stores the same field later in stores_, and the two checks are tied by clicks.
    stores_.push_back([this, axes] { copies_.Layout.ShowCoordinateAxes = axes.show->isChecked(); });
    ++row;
    // For grid lines the spin is the line count.
    lineRow(QStringLiteral("Grid lines"), FIELD(Layout.RasterLine), true);
    QLineEdit* spacing = addChain(nullptr, QString(), "GridSpacing");
    spacing->setPlaceholderText(QStringLiteral("Length"));
    chainHints_[std::size_t(ChainIndex("GridSpacing"))] = QStringLiteral("Length");
    grid->addWidget(spacing, row, 4);
    ++row;
    lineRow(QStringLiteral("Field of view"), FIELD(Layout.FieldOfViewLine), false);
    ++row;
}

// ---- Display and Cursor ---------------------------------------------------------------------------

void TOptionsForm1::buildDisplayPage()
{
    QVBoxLayout* page = newPage(PageDisplay);
    auto* unitsBox = new QGroupBox(QStringLiteral("Values and units"));
    auto* units = new QGridLayout(unitsBox);
    page->addWidget(unitsBox);
    units->addWidget(new QLabel(QStringLiteral("Decimal digits")), 0, 1);
    units->addWidget(new QLabel(QStringLiteral("Unit")), 0, 2);
    int row = 1;
    // Registers decimals (0 to 20) and unit for one quantity; with refresh, choosing a unit
    // re-shows at once the chain values whose unit changes, through changeUnit. Time and Velocity
    // pass false, so their values follow only at the next show.
    auto unitRow = [&](const QString& text, auto decimals, auto unit, const QStringList& list, bool refresh) {
        auto* spin = new QSpinBox;
        spin->setRange(0, 20);
        auto* combo = new QComboBox;
        combo->setObjectName(text + QStringLiteral("Unit"));
        combo->addItems(list);
        units->addWidget(new QLabel(text), row, 0);
        units->addWidget(spin, row, 1);
        units->addWidget(combo, row, 2);
        ++row;
        shows_.push_back([this, spin, combo, decimals, unit] {
            spin->setValue(decimals(copies_));
            combo->setCurrentIndex(unit(copies_));
        });
        stores_.push_back([this, spin, combo, decimals, unit] {
            decimals(copies_) = spin->value();
            // A unit list with no current item leaves the unit as it was.
            if (combo->currentIndex() >= 0)
                unit(copies_) = static_cast<std::uint8_t>(combo->currentIndex());
        });
        // Every value shown in this family follows the new unit at once.
        if (refresh)
            connect(combo, &QComboBox::activated, this, [this, unit](int index) {
                // Those values alone: a whole-dialog refresh reverted values typed on every page, and OK saved those.
                changeUnit([this, unit, index] { unit(copies_) = static_cast<std::uint8_t>(index); });
            });
    };
    unitRow(QStringLiteral("Image coordinates"), FIELD(Layout.DecimalsImage), FIELD(Layout.MetricUnitsImage),
            lengthUnits(), true);
    unitRow(QStringLiteral("Object coordinates"), FIELD(Layout.DecimalsObject), FIELD(Layout.MetricUnitsObject),
            lengthUnits(), true);
    unitRow(QStringLiteral("Angle"), FIELD(Layout.DecimalsAngle), FIELD(Layout.AngleUnits), unitList(AngleFamily), true);
    unitRow(QStringLiteral("Time"), FIELD(Layout.DecimalsTime), FIELD(Layout.TimeUnits), unitList(TimeFamily), false);
    unitRow(QStringLiteral("Velocity"), FIELD(Layout.DecimalsVelocity), FIELD(Layout.VelocityUnits),
            {QStringLiteral("m/s"), QStringLiteral("km/h"), QStringLiteral("mph")}, false);

    // Each residual group has its display mode, a factor, a Min/Max pair side by side in one row,
    // and a threshold; all but the mode are chain entries.
    auto residuals = [&](const QString& title, auto mode, const char* factor, const char* min, const char* max,
                         const char* limit) {
        QFormLayout* form = group(page, title);
        addCombo(form, QStringLiteral("Display"), names(ErrorDisplayNames), mode);
        addChain(form, QStringLiteral("Factor"), factor);
        auto* pair = new QWidget;
        auto* pairRow = new QHBoxLayout(pair);
        pairRow->setContentsMargins(0, 0, 0, 0);
        pairRow->addWidget(addChain(nullptr, QString(), min));
        pairRow->addWidget(addChain(nullptr, QString(), max));
        form->addRow(QStringLiteral("Min/Max"), pair);
        addChain(form, QStringLiteral("Threshold"), limit);
    };
    residuals(QStringLiteral("Image residuals"), FIELD(Layout.ShowResiduals), "ResidualFactor", "ImageMinError",
              "ImageMaxError", "ResidualLimit");
    residuals(QStringLiteral("Object residuals"), FIELD(Layout.ShowObjectResiduals), "ObjectResidualFactor",
              "ObjectMinError", "ObjectMaxError", "ObjectResidualLimit");
    residuals(QStringLiteral("Deformations"), FIELD(Layout.ShowDeformations), "DeformationFactor",
              "DeformationMinError", "DeformationMaxError", "DeformationLimit");

    QFormLayout* map = group(page, QStringLiteral("Color map"));
    QComboBox* scheme = addCombo(map, QString(),
                                 {QStringLiteral("Color circle"), QStringLiteral("Blue-Green-Red"),
                                  QStringLiteral("Rainbow"), QStringLiteral("Two colours"),
                                  QStringLiteral("Color interpolation"), QStringLiteral("Color")},
                                 FIELD(Layout.ColorMap));
    TColorPanel* left = addColor(map, QStringLiteral("Left"), FIELD(Layout.ColorLeft));
    TColorPanel* right = addColor(map, QStringLiteral("Right"), FIELD(Layout.ColorRight));
    colorMapPreview_ = new QLabel;
    map->addRow(colorMapPreview_);
    // Draws a 128 by 12 strip, one colour per column, from the working copy's map and end colours,
    // so it shows choices made since the dialog opened.
    auto preview = [this] {
        QImage strip(128, 12, QImage::Format_RGB32);
        for (int i = 0; i < 128; ++i) {
            const QColor colour = ToQColor(GetPaletteColor(2 * i, copies_.Layout.ColorMap, 127, copies_.Layout.ColorRight,
                                                           copies_.Layout.ColorLeft));
            for (int y = 0; y < strip.height(); ++y)
                strip.setPixelColor(i, y, colour);
        }
        colorMapPreview_->setPixmap(QPixmap::fromImage(strip));
    };
    shows_.push_back(preview);
    // The map and end colours go into copies_ as soon as they are chosen so the preview can use
    // them; the stores write them again on OK.
    connect(scheme, &QComboBox::activated, this, [this, preview](int index) {
        copies_.Layout.ColorMap = index;
        preview();
    });
    connect(left, &TColorPanel::ColorChosen, this, [this, preview](TColor c) {
        copies_.Layout.ColorLeft = c;
        preview();
    });
    connect(right, &TColorPanel::ColorChosen, this, [this, preview](TColor c) {
        copies_.Layout.ColorRight = c;
        preview();
    });

    QFormLayout* colours = group(page, QStringLiteral("Colours"));
    addColor(colours, QStringLiteral("Background color"), FIELD(Layout.BackgroundColor));
    addColor(colours, QStringLiteral("Selection color"), FIELD(Layout.SelectColor));
    fontSample_ = new QPushButton(QStringLiteral("Example"));
    fontSample_->setObjectName(QStringLiteral("FontSample"));
    // Starts with the dialog's own font; the show replaces it with the copy's font.
    fontSample_->setFont(font());
    colours->addRow(QStringLiteral("Text"), fontSample_);
    shows_.push_back([this] { showFontSample(); });
    // Qt's font dialog has no colour, so the text colour is asked right after it.
    connect(fontSample_, &QPushButton::clicked, this, [this] {
        // The font dialog starts from the copy's font, with the stored point size when that is
        // positive.
        QFont preset = copies_.Layout.Font;
        if (copies_.Layout.FontSize > 0)
            preset.setPointSize(copies_.Layout.FontSize);
        QFontDialog dialog(preset, this);
        dialog.setObjectName(QStringLiteral("FontDialog"));
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        copies_.Layout.Font = dialog.selectedFont();
        // The font is taken as soon as the font dialog is accepted, even if the colour dialog that
        // follows is cancelled.
        copies_.Layout.FontSize = dialog.selectedFont().pointSize();
        QColorDialog colours(ToQColor(copies_.Layout.FontColor), this);
        colours.setObjectName(QStringLiteral("FontColorDialog"));
        colours.setWindowTitle(QStringLiteral("Text colour"));
        colours.setOption(QColorDialog::DontUseNativeDialog);
        if (RunModal(colours) == QDialog::Accepted)
            copies_.Layout.FontColor = FromQColor(colours.selectedColor());
        // The sample alone: a whole-dialog refresh reverted values typed on every page, and OK saved those.
        showFontSample();
    });
}

void TOptionsForm1::showFontSample()
{
    // The sample shows the copy's font, size and colour; the size is applied only when positive.
    QFont f = copies_.Layout.Font;
    if (copies_.Layout.FontSize > 0)
        f.setPointSize(copies_.Layout.FontSize);
    fontSample_->setFont(f);
    QPalette palette = fontSample_->palette();
    palette.setColor(QPalette::ButtonText, ToQColor(copies_.Layout.FontColor));
    fontSample_->setPalette(palette);
}

void TOptionsForm1::buildCursorPage()
{
    // Node 4.
    QVBoxLayout* page = newPage(4);
    QFormLayout* mark = group(page, QStringLiteral("Measuring mark"));
    auto* style = new QSpinBox;
    style->setObjectName(QStringLiteral("MeasurementCursor"));
    // Measurement cursor styles 1 to 3.
    style->setRange(1, 3);
    cursorPreview_ = new QLabel;
    cursorPreview_->setObjectName(QStringLiteral("CursorPreview"));
    cursorPreview_->setFixedSize(64, 40);
    cursorPreview_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    cursorPreview_->setAutoFillBackground(true);
    cursorPreview_->setBackgroundRole(QPalette::Base);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(style);
    styleRow->addWidget(cursorPreview_);
    styleRow->addStretch();
    mark->addRow(QStringLiteral("Style"), styleRow);
    // The preview area carries the measuring cursor of the style, the main window's slot 10 + style.
    auto previewCursor = [this](int value) {
        const std::function<QCursor(int)>& table = OptionsCursorTable();
        // Style 2 previews the table's slot 12; with no table set, a cross cursor.
        cursorPreview_->setCursor(table ? table(10 + value) : QCursor(Qt::CrossCursor));
    };
    connect(style, &QSpinBox::valueChanged, this, [this, previewCursor](int value) {
        // Written to copies_ on every change, including one made by a show, so the preview and the
        // copy agree.
        copies_.Layout.MeasurementCursor = value;
        previewCursor(value);
    });
    shows_.push_back([this, style, previewCursor] {
        style->setValue(copies_.Layout.MeasurementCursor);
        previewCursor(style->value());
    });
    stores_.push_back([this, style] { copies_.Layout.MeasurementCursor = style->value(); });
    addCheck(mark, QStringLiteral("Grafik-Cursor"), FIELD(Layout.GraphicCursor));
    // The stereo mark's pattern is CursorSymbol.Type; the size row and the zoom window colour
    // below edit the same CursorSymbol.
    auto* stereo = new TPatternCombo(PatternKind::Symbol, 12);
    mark->addRow(QStringLiteral("Stereo mark"), stereo);
    shows_.push_back([this, stereo] { stereo->setCurrentIndex(copies_.Layout.CursorSymbol.Type); });
    stores_.push_back([this, stereo] {
        copies_.Layout.CursorSymbol.Type = static_cast<std::uint8_t>(std::max(0, stereo->currentIndex()));
    });
    addSpin(mark, QStringLiteral("Size"), 1, 255, FIELD(Layout.CursorSymbol.Size));
    addCheck(mark, QStringLiteral("Half-pixel correction"), FIELD(Layout.PixelCenterShift));

    QFormLayout* mouse = group(page, QStringLiteral("Mouse movement"));
    const QStringList moves{QStringLiteral("None"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
                            QStringLiteral("Mouse wheel")};
    // Each axis stores the index of its movement kind: None, Horizontal, Vertical or Mouse wheel.
    addCombo(mouse, QStringLiteral("X"), moves, FIELD(Layout.MouseMoves[0]));
    addCombo(mouse, QStringLiteral("Y"), moves, FIELD(Layout.MouseMoves[1]));
    addCombo(mouse, QStringLiteral("Z"), moves, FIELD(Layout.MouseMoves[2]));
    // Editable lists of the usual steps; the typed text is read by the chain.
    for (const auto& [label, name] : {std::pair{"Resolution mouse", "MouseResolution"},
                                      std::pair{"Resolution wheel", "WheelResolution"}}) {
        // The combo's line edit is registered directly as the chain edit, without addChain, so it
        // gets no optional box and no hint; picking a list item just puts that text into the edit
        // for the chain to read.
        auto* list = new QComboBox;
        MakeEditableCombo(list);
        list->addItems({QStringLiteral("10000"), QStringLiteral("1000"), QStringLiteral("100"), QStringLiteral("10"),
                        QStringLiteral("1"), QStringLiteral("0.1"), QStringLiteral("0.01"), QStringLiteral("0.001"),
                        QStringLiteral("0.0001")});
        mouse->addRow(QString::fromLatin1(label), list);
        list->lineEdit()->setObjectName(QString::fromLatin1(name));
        chainEdits_[ChainIndex(name)] = list->lineEdit();
    }

    QFormLayout* zoom = group(page, QStringLiteral("Zoom window"));
    auto* factor = new QComboBox;
    factor->setObjectName(QStringLiteral("ZoomFactor"));
    factor->addItems({QStringLiteral("2x"), QStringLiteral("4x"), QStringLiteral("6x"), QStringLiteral("8x"),
                      QStringLiteral("10x")});
    zoom->addRow(QStringLiteral("Scale factor"), factor);
    // The zoom combo stores a factor, not an index: ZoomIndexOf and ZoomFactorOf convert between
    // them, and no current item counts as the first.
    shows_.push_back([this, factor] { factor->setCurrentIndex(ZoomIndexOf(copies_.Layout.ZoomFactor)); });
    stores_.push_back([this, factor] { copies_.Layout.ZoomFactor = ZoomFactorOf(std::max(0, factor->currentIndex())); });
    addColor(zoom, QStringLiteral("Color"), FIELD(Layout.CursorSymbol.Color));

    QFormLayout* painting = group(page, QStringLiteral("Painting"));
    addSpin(painting, QStringLiteral("Pen width"), 1, 32, FIELD(Layout.PencilWidth));

    QFormLayout* radius = group(page, QStringLiteral("Catch radius"));
    // Catch radii are chain entries, so they show and read in their entry's unit.
    addChain(radius, QStringLiteral("Image points"), "CatchRadiusImage");
    addChain(radius, QStringLiteral("Object points"), "CatchRadiusObject");
    addChain(radius, QStringLiteral("Epipolar lines"), "CatchRadiusEpipolar");
    addChain(radius, QStringLiteral("Point images"), "CatchRadiusPointImages");
}

// ---- Measuring process, Point measurement, Interest operators --------------------------------------

namespace {

// The recipe edit with the caret and selection it had when it lost the focus.
class RecipeLineEdit : public QLineEdit {
public:
    // Where the kept selection starts and how long it is; a length of 0 means a bare caret.
    int KeptStart = 0;
    int KeptLength = 0;
    // Takes the caret and selection as they are now.
    void Keep()
    {
        // With a selection its start, otherwise the caret position; the length is 0 without a
        // selection.
        KeptStart = hasSelectedText() ? selectionStart() : cursorPosition();
        KeptLength = static_cast<int>(selectedText().size());
    }

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        // Kept before the base handler runs, while caret and selection are still the edit's.
        Keep();
        QLineEdit::focusOutEvent(event);
    }
};

}  // namespace

void TOptionsForm1::buildMeasuringPage()
{
    // Node 8.
    QVBoxLayout* page = newPage(8);
    QFormLayout* process = group(page, QStringLiteral("Measuring process"));
    auto* recipe = new RecipeLineEdit;
    recipeEdit_ = recipe;
    recipeEdit_->setObjectName(QStringLiteral("Process"));
    process->addRow(recipeEdit_);
    // setText puts the caret at the end of the recipe, so until the user places it elsewhere
    // letters are inserted at the end.
    shows_.push_back([this, recipe] {
        recipe->setText(copies_.Algorithm.Process);
        recipe->Keep();
    });
    stores_.push_back([this] { copies_.Algorithm.Process = recipeEdit_->text(); });
    const char* texts[] = {"Manually",          "Automatically",     "Centroid",      "Ellipse",
                           "Template matching", "Cross correlation", "Edge detection"};
    // The letter each method inserts into the recipe; 0 means the method has no insert button.
    const char letters[] = {0, 0, 'S', 'E', 'T', 'C', 'K'};
    auto* buttons = new QButtonGroup(this);
    for (int value : {0, 1, 2, 3, 4, 5, 6}) {
        auto* radio = new QRadioButton(QString::fromLatin1(texts[value]));
        radio->setObjectName(QString::fromLatin1(texts[value]));
        buttons->addButton(radio);
        algorithmButtons_[value] = radio;
        // Manual and automatic get a plain radio row; the others also get a >> button and their
        // letter beside the radio.
        if (!letters[value]) {
            process->addRow(radio);
            continue;
        }
        auto* insert = new QPushButton(QStringLiteral(">>"));
        insert->setObjectName(QStringLiteral("Insert") + QLatin1Char(letters[value]));
        insert->setFixedWidth(32);
        auto* row = new QHBoxLayout;
        row->addWidget(insert);
        row->addWidget(new QLabel(QString(QLatin1Char(letters[value]))));
        process->addRow(radio, row);
        const QChar letter = QLatin1Char(letters[value]);
        connect(insert, &QPushButton::clicked, this, [this, recipe, letter] {
            // Inserting a letter switches the method to Automatically in both the copy and its
            // radio.
            copies_.Algorithm.Algorithm = 1;
            algorithmButtons_[1]->setChecked(true);
            // The click took the focus from the recipe edit, which dropped its selection: the letter went in beside it.
            if (recipe->hasFocus())
                recipe->Keep();
            // InsertProcessLetter puts the letter in place of the kept selection, or at the kept
            // caret, and returns the new text and caret; these are kept again for the next insert.
            const TRecipeEdit edit = InsertProcessLetter(recipe->text(), recipe->KeptStart, recipe->KeptLength, letter);
            recipe->setText(edit.Text);
            recipe->setCursorPosition(edit.Caret);
            recipe->Keep();
        });
    }
    shows_.push_back([this] {
        // Only values 0 to 6 check a radio; any other value leaves them unchanged.
        if (copies_.Algorithm.Algorithm < 7)
            algorithmButtons_[copies_.Algorithm.Algorithm]->setChecked(true);
    });
    stores_.push_back([this] {
        std::array<bool, 7> checked{};
        for (int i = 0; i < 7; ++i)
            checked[i] = algorithmButtons_[i]->isChecked();
        // AlgorithmFromButtons turns the seven checked states into the stored method.
        copies_.Algorithm.Algorithm = AlgorithmFromButtons(checked);
    });
    addCheck(process, QStringLiteral("Show error"), FIELD(Algorithm.ShowErrors));
    addCheck(process, QStringLiteral("Create output log"), FIELD(Algorithm.Protocol));
    addCheck(process, QStringLiteral("Draw measurement result"), FIELD(Algorithm.PlotResult));
    addCheck(process, QStringLiteral("Draw measurement window"), FIELD(Algorithm.PlotWindow));
    // Shown disabled, but still stored with the rest.
    addCheck(process, QStringLiteral("Area-of-interest"), FIELD(Algorithm.VisiblePartOnly))->setEnabled(false);

    QFormLayout* more = group(page, QString());
    addChain(more, QStringLiteral("Offset for point number"), "PointOffset");
    addCombo(more, QStringLiteral("Color channels"),
             {QStringLiteral("Intensity"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")},
             FIELD(Algorithm.Channels));
    addCombo(more, QStringLiteral("Image sequence"), names(BitmapHandlingNames), FIELD(Layout.ImageSequenceState));
}

void TOptionsForm1::buildPointPage()
{
    QVBoxLayout* page = newPage(PagePointMeasurement);
    QFormLayout* manual = group(page, QStringLiteral("Manual measurement"));
    addSpin(manual, QStringLiteral("Catch radius"), 1, 64, FIELD(Algorithm.CatchRadius));
    addChain(manual, QStringLiteral("Point code"), "ManPointcode");

    QFormLayout* pattern = group(page, QStringLiteral("Point pattern"));
    // patternColor_ shares PatternType with the Interest page's searchColor_, which keeps the two
    // lists equal.
    patternColor_ = addCombo(pattern, QStringLiteral("Color"), names(TargetColorNames), FIELD(Algorithm.PatternType));
    addSpin(pattern, QStringLiteral("Threshold"), -1, 255, FIELD(Algorithm.PointThreshold));
    addCheck(pattern, QStringLiteral("Target"), FIELD(Algorithm.CoG_Blob));

    QFormLayout* centroid = group(page, QStringLiteral("Centroid"));
    addSpin(centroid, QStringLiteral("Window size"), 1, 64, FIELD(Algorithm.CoG_WindowSize));
    auto* grey = new QRadioButton(QStringLiteral("Grey values"));
    auto* gradients = new QRadioButton(QStringLiteral("Gradients"));
    centroid->addRow(grey, gradients);
    // A non-zero CoG_Greyvalues checks Grey values and zero checks Gradients; the store reads only
    // the grey radio.
    shows_.push_back([this, grey, gradients] {
        (copies_.Algorithm.CoG_Greyvalues ? grey : gradients)->setChecked(true);
    });
    stores_.push_back([this, grey] { copies_.Algorithm.CoG_Greyvalues = grey->isChecked() ? 1 : 0; });
    addChain(centroid, QStringLiteral("Point code"), "CoGPointcode");

    QFormLayout* ellipse = group(page, QStringLiteral("Ellipse"));
    addSpin(ellipse, QStringLiteral("Window size"), 1, 255, FIELD(Algorithm.Ell_WindowSize));
    // Steps by 2 from 3, so the arrows give odd sizes; shown disabled.
    addSpin(ellipse, QStringLiteral("Filter size"), 3, 11, FIELD(Algorithm.Ell_FilterSize), 2)->setEnabled(false);
    addSpin(ellipse, QStringLiteral("Rays"), 4, 80, FIELD(Algorithm.Ell_Rays), 2);
    addChain(ellipse, QStringLiteral("Point code"), "EllPointcode");
    addCheck(ellipse, QStringLiteral("Adjustment"), FIELD(Algorithm.Ell_Adjustment));
    addCheck(ellipse, QStringLiteral("Outlier test"), FIELD(Algorithm.Ell_Blunders));
    addCheck(ellipse, QStringLiteral("Centroid"), FIELD(Algorithm.Ell_CentroidOption));
    addCombo(ellipse, QStringLiteral("Target code"), names(CodedTargetNames), FIELD(Algorithm.DetectCode));

    QFormLayout* edge = group(page, QStringLiteral("Edge measurement"));
    addSpin(edge, QStringLiteral("Window size"), 1, 64, FIELD(Algorithm.Edge_WindowSize));
    addCombo(edge, QStringLiteral("Method"), names(EdgeTypeNames), FIELD(Algorithm.Edge_Type));
    addCombo(edge, QStringLiteral("Direction"), names(EdgeDirectionNames), FIELD(Algorithm.Edge_Direction));
    addChain(edge, QStringLiteral("Point code"), "EdgePointcode");
}

void TOptionsForm1::buildInterestPage()
{
    // Node 13.
    QVBoxLayout* page = newPage(13);
    QFormLayout* general = group(page, QStringLiteral("General options"));
    addSpin(general, QStringLiteral("Filter size"), 5, 55, FIELD(Algorithm.InterestSize));
    addSpin(general, QStringLiteral("Step width"), 1, 11, FIELD(Algorithm.InterestStep));
    addSpin(general, QStringLiteral("Min. distance"), 1, 1000, FIELD(Algorithm.Interest_MinDistance));
    addChain(general, QStringLiteral("Point code"), "InterestPointcode");
    addSpin(general, QStringLiteral("Num. of grids x"), 1, 1000, FIELD(Algorithm.Interest_Xraster));
    addSpin(general, QStringLiteral("Num. of grids y"), 1, 1000, FIELD(Algorithm.Interest_Yraster));
    addSpin(general, QStringLiteral("Points per grid"), 1, 10000, FIELD(Algorithm.Interest_RasterPoints));
    addChain(general, QStringLiteral("Offset point no."), "InterestOffset");
    addCombo(group(page, QStringLiteral("Method")), QString(), names(InterestOperatorNames),
             FIELD(Algorithm.InterestOperator));

    // Values the operators wrote last, shown in parentheses.
    auto result = [this](QFormLayout* form, auto first, auto second) {
        // A read-only line of values the operators wrote, e.g. "(12) (5)" with two values; second
        // may be null for operators that write one.
        auto* label = new QLabel;
        form->addRow(QString(), label);
        shows_.push_back([this, label, first, second] {
            QString text = QStringLiteral("(%1)").arg(first(copies_));
            if (second)
                text += QStringLiteral(" (%1)").arg(second(copies_));
            label->setText(text);
        });
    };
    using Get = int (*)(TOptionsCopies&);
    QFormLayout* moravec = group(page, InterestOperatorNames[0]);
    addChain(moravec, QStringLiteral("Threshold V"), "MoravecV");
    // The lambdas are converted to plain function pointers so that nullptr can stand for no second
    // value.
    result(moravec, Get([](TOptionsCopies& c) { return c.Algorithm.MoravecMax; }), Get(nullptr));
    QFormLayout* foerstner = group(page, InterestOperatorNames[1]);
    addChain(foerstner, QStringLiteral("Threshold w"), "FoerstnerW");
    addChain(foerstner, QStringLiteral("Threshold q"), "FoerstnerQ");
    result(foerstner, Get([](TOptionsCopies& c) { return c.Algorithm.FoerstnerWMax; }),
           Get([](TOptionsCopies& c) { return c.Algorithm.FoerstnerQMax; }));
    QFormLayout* susan = group(page, InterestOperatorNames[2]);
    addChain(susan, QStringLiteral("Threshold t"), "SusanT");
    result(susan, Get([](TOptionsCopies& c) { return c.Algorithm.SusanMax; }), Get(nullptr));

    QFormLayout* search = group(page, QStringLiteral("Point search"));
    addSpin(search, QStringLiteral("Threshold from"), 0, 255, FIELD(Algorithm.ThresholdMin));
    addSpin(search, QStringLiteral("to"), 0, 255, FIELD(Algorithm.ThresholdMax));
    // The blob spins accept any 32-bit int.
    constexpr int int32Min = std::numeric_limits<std::int32_t>::min(), int32Max = std::numeric_limits<std::int32_t>::max();
    addSpin(search, QStringLiteral("Area from"), int32Min, int32Max, FIELD(Algorithm.BlobMinSize))
        ->setObjectName(QStringLiteral("BlobMinSize"));
    addSpin(search, QStringLiteral("to"), int32Min, int32Max, FIELD(Algorithm.BlobMaxSize))
        ->setObjectName(QStringLiteral("BlobMaxSize"));
    addSpin(search, QStringLiteral("Contrast"), int32Min, int32Max, FIELD(Algorithm.Blob_Contrast))
        ->setObjectName(QStringLiteral("Blob_Contrast"));
    searchColor_ = addCombo(search, QStringLiteral("Color"), names(TargetColorNames), FIELD(Algorithm.PatternType));
    addChain(search, QStringLiteral("Point code"), "BlobPointcode");
    // Both lists show the same field.
    connect(patternColor_, &QComboBox::activated, searchColor_, &QComboBox::setCurrentIndex);
    connect(searchColor_, &QComboBox::activated, patternColor_, &QComboBox::setCurrentIndex);
}

// ---- Filter, Template matching, Correlation -------------------------------------------------------

void TOptionsForm1::buildFilterPage()
{
    // Node 9.
    QVBoxLayout* page = newPage(9);
    QFormLayout* mask = group(page, QStringLiteral("Filter mask"));
    addCombo(mask, QStringLiteral("Filter method"), names(FilterMethodNames), FIELD(Algorithm.FilterMethod));
    // Filter sizes 3 to 11 in steps of 2.
    filterSize_ = addSpin(mask, QStringLiteral("Filter size"), 3, 11, FIELD(Algorithm.FilterSize), 2);
    filterGrid_ = new QTableWidget;
    filterGrid_->setObjectName(QStringLiteral("FilterGrid"));
    filterGrid_->horizontalHeader()->setVisible(false);
    filterGrid_->verticalHeader()->setVisible(false);
    filterGrid_->horizontalHeader()->setDefaultSectionSize(36);
    filterGrid_->setMinimumHeight(260);
    mask->addRow(filterGrid_);
    // A new size goes into copies_ at once and the grid is rebuilt from the copy's mask, so cells
    // typed but not yet stored show the mask again; valueChanged also fires when a show changes
    // the spin.
    connect(filterSize_, &QSpinBox::valueChanged, this, [this](int size) {
        copies_.Algorithm.FilterSize = size;
        showFilterGrid();
    });
    shows_.push_back([this] { showFilterGrid(); });
    // Cells holding an integer replace their kernel element; others keep theirs.
    stores_.push_back([this] {
        // a is the distance from the centre: a 5 by 5 grid gives a = 2, and cell (0, 0) is
        // Mask(-2, -2).
        const int a = filterGrid_->rowCount() / 2;
        for (int i = -a; i <= a; ++i)
            for (int j = -a; j <= a; ++j)
                if (QTableWidgetItem* cell = filterGrid_->item(a + i, a + j)) {
                    bool ok = false;
                    const int v = cell->text().trimmed().toInt(&ok);
                    if (ok)
                        copies_.Algorithm.Mask(i, j) = v;
                }
    });
    // filterFactor_ is the chain edit of the factor, which the buttons below write into.
    filterFactor_ = addChain(mask, QStringLiteral("Factor"), "FilterFactor");
    auto* automatic = new QPushButton(QStringLiteral("="));
    automatic->setObjectName(QStringLiteral("FilterAutomatically"));
    automatic->setToolTip(QStringLiteral("Automatically"));
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("FilterReset"));
    reset->setToolTip(QStringLiteral("Reset to value above"));
    resetValue_ = new QLineEdit(QStringLiteral("0"));
    resetValue_->setObjectName(QStringLiteral("ResetValue"));
    auto* row = new QHBoxLayout;
    row->addWidget(automatic);
    row->addWidget(resetValue_);
    row->addWidget(reset);
    mask->addRow(row);
    connect(automatic, &QPushButton::clicked, this, [this] {
        // ReadOptions first, so the mask in copies_ holds what the grid shows; after a refused
        // entry nothing is computed.
        if (!ReadOptions())
            return;
        const int sum = FilterMaskSum(copies_.Algorithm.FilterMask, filterSize_->value());
        // A sum of 0 or less, as a kernel whose elements cancel gives, leaves the factor as it
        // was.
        if (sum > 0)
            copies_.Algorithm.FilterFactor = sum;
        filterFactor_->setText(QString::number(copies_.Algorithm.FilterFactor));
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // Text that is not an integer fills nothing; the grid is just redrawn from the mask.
        const int value = resetValue_->text().trimmed().toInt(&ok);
        if (ok) {
            int sum = 0;
            // FillFilterKernel fills the kernel of the current size with the value and returns its
            // sum, which becomes the factor.
            FillFilterKernel(0, filterSize_->value(), value, copies_.Algorithm.FilterMask, sum);
            copies_.Algorithm.FilterFactor = sum;
            filterFactor_->setText(QString::number(sum));
        }
        showFilterGrid();
    });

    QFormLayout* wallis = group(page, QStringLiteral("Wallis filter"));
    addChain(wallis, QStringLiteral("m'"), "WallisMean");
    addChain(wallis, QStringLiteral("s'"), "WallisSigma");
    addChain(wallis, QStringLiteral("b"), "WallisB");
    addChain(wallis, QStringLiteral("c"), "WallisC");
}

void TOptionsForm1::showFilterGrid()
{
    // The size is clamped to 1 to 11 and an even size gets the next odd grid: 4 gives a = 2 and a
    // 5 by 5 grid.
    const int size = std::clamp(copies_.Algorithm.FilterSize, 1, 11);
    const int a = size / 2;
    filterGrid_->setRowCount(2 * a + 1);
    filterGrid_->setColumnCount(2 * a + 1);
    for (int i = -a; i <= a; ++i)
        for (int j = -a; j <= a; ++j)
            filterGrid_->setItem(a + i, a + j, new QTableWidgetItem(QString::number(copies_.Algorithm.Mask(i, j))));
}

namespace {

QPixmap previewOf(const TTemplateRecord* record)
{
    // An empty pixmap when there is no record, no template image, or an image of width 0 or less.
    if (!record || !record->TemplateImage || record->TemplateImage->Width() <= 0)
        return {};
    // Scaled to fit 96 by 96 with its aspect ratio kept.
    return QPixmap::fromImage(record->TemplateImage->Image()).scaled(96, 96, Qt::KeepAspectRatio);
}

int selectedRow(const QListWidget* list)
{
    // The row of the first selected item, or -1 when nothing is selected; a current row alone does
    // not count.
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.constFirst());
}

}  // namespace

void TOptionsForm1::buildTemplatePage()
{
    // Node 11.
    QVBoxLayout* page = newPage(11);
    QFormLayout* templates = group(page, QStringLiteral("Templates"));
    // The radio chooses which list File, Delete and Create work on; Template is the default.
    templateRadio_ = new QRadioButton(QStringLiteral("Template"));
    weightRadio_ = new QRadioButton(QStringLiteral("Weight image"));
    templateRadio_->setChecked(true);
    templates->addRow(templateRadio_, weightRadio_);
    auto column = [&](QListWidget*& list, QLabel*& preview, QLabel*& size, const char* name, const char* sizeName) {
        auto* box = new QVBoxLayout;
        list = new QListWidget;
        list->setObjectName(QString::fromLatin1(name));
        preview = new QLabel;
        preview->setFixedSize(96, 96);
        size = new QLabel(QStringLiteral("0 x 0"));
        size->setObjectName(QString::fromLatin1(sizeName));
        box->addWidget(list);
        box->addWidget(preview);
        box->addWidget(size);
        return box;
    };
    auto* lists = new QHBoxLayout;
    lists->addLayout(column(templateList_, templatePreview_, templateSize_, "TemplateList", "TemplateSize"));
    lists->addLayout(column(weightList_, weightPreview_, weightSize_, "WeightList", "WeightSize"));
    templates->addRow(lists);
    auto* file = new QPushButton(QStringLiteral("File"));
    deleteButton_ = new QPushButton(QStringLiteral("Delete"));
    deleteButton_->setObjectName(QStringLiteral("DeleteTemplate"));
    auto* create = new QPushButton(QStringLiteral("Create"));
    create->setObjectName(QStringLiteral("CreateTemplate"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(file);
    buttons->addWidget(deleteButton_);
    buttons->addWidget(create);
    templates->addRow(buttons);
    addChain(templates, QStringLiteral("Point code"), "TMPointcode");

    // A row chosen by the keys counts like a click: otherwise OK would store the highlighted row's
    // index beside the record chosen before. The selection, not the current row, is the choice: Tab
    // into a list with nothing chosen makes its first row current without the user choosing it.
    connect(templateList_, &QListWidget::itemSelectionChanged, this, [this] {
        // showTemplates refills the lists and selects rows itself; this flag keeps those selection
        // changes from being taken as the user's choice.
        if (showingTemplates_)
            return;
        copies_.Algorithm.CurrentTemplate = TemplateHost().Template(TemplateListTemplates, selectedRow(templateList_));
        showTemplates();
    });
    connect(weightList_, &QListWidget::itemSelectionChanged, this, [this] {
        if (showingTemplates_)
            return;
        copies_.Algorithm.CurrentWeight = TemplateHost().Template(TemplateListWeights, selectedRow(weightList_));
        showTemplates();
    });
    // Only this radio is connected: its toggled signal fires on either switch, so the Delete
    // button follows the list now chosen.
    connect(templateRadio_, &QRadioButton::toggled, this, [this] { showTemplates(); });
    connect(file, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this);
        SetUpImageOpenDialog(dialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Preselects an all-files pattern in the file name field.
        dialog.selectFile(QStringLiteral("*.*"));
        if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            loadTemplateFile(dialog.selectedFiles().constFirst());
    });
    connect(deleteButton_, &QPushButton::clicked, this, &TOptionsForm1::deleteTemplate);
    connect(create, &QPushButton::clicked, this, [this] {
        TCreateTemplateForm form(this);
        // The file the template form saved is loaded into the list the radio chooses.
        if (RunModal(form) == QDialog::Accepted && !form.SavedFileName().isEmpty())
            loadTemplateFile(form.SavedFileName());
    });

    QFormLayout* adjustment = group(page, QStringLiteral("Adjustment"));
    // Each box covers two bytes of TM_Coefficients: Scale sets bytes 2 and 3, while Rotation names
    // byte 4 twice and so sets one. The show reads only the first byte.
    const std::array<std::pair<const char*, std::array<int, 2>>, 4> coefficients{{
        {"Translation", {0, 1}}, {"Scale", {2, 3}}, {"Rotation", {4, 4}}, {"Radiometry", {5, 6}}}};
    for (const auto& [text, bytes] : coefficients) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        adjustment->addRow(box);
        shows_.push_back([this, box, first = bytes[0]] { box->setChecked(copies_.Algorithm.TM_Coefficients[first]); });
        stores_.push_back([this, box, b = bytes] {
            copies_.Algorithm.TM_Coefficients[b[0]] = copies_.Algorithm.TM_Coefficients[b[1]] = box->isChecked();
        });
    }
    addCheck(adjustment, QStringLiteral("Weight image"), FIELD(Algorithm.TM_UseWeightImage));
    addCheck(adjustment, QStringLiteral("Error propagation"), FIELD(Algorithm.TM_LSMstatistics));
    addCheck(adjustment, QStringLiteral("Store images"), FIELD(Algorithm.TM_StoreImages));
    addSpin(adjustment, QStringLiteral("Iterations"), 0, 255, FIELD(Algorithm.TM_MaxIter));

    // showTemplates also refills the correlation page's template combo, which is built later but
    // exists by the time any show runs.
    shows_.push_back([this] { showTemplates(); });
    stores_.push_back([this] {
        // The stored template indexes are the selected rows, -1 for a list with nothing selected.
        copies_.Algorithm.TM_CurrentTemplate = selectedRow(templateList_);
        copies_.Algorithm.TM_CurrentWeight = selectedRow(weightList_);
    });
}

// Lists and correlation choice only: a whole-dialog refresh reverted values typed on every page, and OK saved those.
void TOptionsForm1::showTemplates()
{
    // The rollback restores showingTemplates_ when the function returns, so the selection handlers
    // ignore only the changes made here.
    const QScopedValueRollback<bool> showing(showingTemplates_, true);
    TTemplateHost& host = TemplateHost();
    // Refilled lists select only the current records below.
    auto fill = [&host](QListWidget* list, int kind) {
        list->clear();
        for (const QString& file : host.TemplateFiles(kind))
            list->addItem(QFileInfo(file).fileName());
        // No row is selected after a refill until the loops below select the current records.
        list->setCurrentRow(-1);
    };
    fill(templateList_, TemplateListTemplates);
    fill(weightList_, TemplateListWeights);
    templateSize_->setText(QStringLiteral("0 x 0"));
    weightSize_->setText(QStringLiteral("0 x 0"));
    templatePreview_->clear();
    weightPreview_->clear();
    deleteButton_->setEnabled(false);
    const TTemplateRecord* current = copies_.Algorithm.CurrentTemplate;
    if (current && current->TemplateImage) {
        templatePreview_->setPixmap(previewOf(current));
        // The template shows its recorded width and height; the weight image below shows the size
        // of its image.
        templateSize_->setText(QStringLiteral("%1 x %2").arg(current->TemplateWidth).arg(current->TemplateHeight));
        // Rows are matched by record pointer, so the selection follows the record wherever it now
        // sits in the list.
        for (int i = 0; i < host.TemplateCount(TemplateListTemplates); ++i)
            if (host.Template(TemplateListTemplates, i) == current)
                templateList_->setCurrentRow(i);
        // Delete is enabled only for the list the radio chooses, and only when that list has a
        // current record shown.
        if (templateRadio_->isChecked() && templateList_->count() > 0)
            deleteButton_->setEnabled(true);
    }
    const TTemplateRecord* weight = copies_.Algorithm.CurrentWeight;
    if (weight && weight->TemplateImage) {
        weightPreview_->setPixmap(previewOf(weight));
        weightSize_->setText(
            QStringLiteral("%1 x %2").arg(weight->TemplateImage->Width()).arg(weight->TemplateImage->Height()));
        for (int i = 0; i < host.TemplateCount(TemplateListWeights); ++i)
            if (host.Template(TemplateListWeights, i) == weight)
                weightList_->setCurrentRow(i);
        if (weightRadio_->isChecked() && weightList_->count() > 0)
            deleteButton_->setEnabled(true);
    }
    // The correlation list is the template names in list order plus a final <Delete> item, so its
    // indexes match the host's template indexes.
    corrTemplate_->clear();
    for (int i = 0; i < templateList_->count(); ++i)
        corrTemplate_->addItem(templateList_->item(i)->text());
    corrTemplate_->addItem(QStringLiteral("<Delete>"));
    showCorrelationTemplate();
}

void TOptionsForm1::loadTemplateFile(const QString& fileName)
{
    const int list = weightRadio_->isChecked() ? TemplateListWeights : TemplateListTemplates;
    TTemplateRecord* record = TemplateHost().LoadTemplate(fileName, list);
    AlgorithmParameters& a = copies_.Algorithm;
    (list == TemplateListTemplates ? a.CurrentTemplate : a.CurrentWeight) = record;
    if (record)
        (list == TemplateListTemplates ? a.TM_CurrentTemplate : a.TM_CurrentWeight) =
            TemplateHost().TemplateCount(list) - 1;
    showTemplates();
}

void TOptionsForm1::deleteTemplate()
{
    const int list = weightRadio_->isChecked() ? TemplateListWeights : TemplateListTemplates;
    QListWidget* widget = list == TemplateListTemplates ? templateList_ : weightList_;
    const int index = selectedRow(widget);
    // Nothing happens without a selected row.
    if (index < 0)
        return;
    TTemplateHost& host = TemplateHost();
    const TTemplateRecord* record = host.Template(list, index);
    // Every reference goes before the record is freed.
    ForgetTemplateReferences(copies_, list, index, record);
    // Deleted only after its references are cleared; the list then loses its current row and is
    // refilled.
    host.DeleteTemplate(list, index);
    widget->setCurrentRow(-1);
    showTemplates();
}

void TOptionsForm1::buildCorrelationPage()
{
    // Node 12.
    QVBoxLayout* page = newPage(12);
    QFormLayout* corr = group(page, QStringLiteral("Cross correlation"));
    corrTemplate_ = new QComboBox;
    corrTemplate_->setObjectName(QStringLiteral("CorrTemplate"));
    corr->addRow(QStringLiteral("Template"), corrTemplate_);
    corrPreview_ = new QLabel;
    corrPreview_->setFixedSize(96, 96);
    corr->addRow(corrPreview_);
    connect(corrTemplate_, &QComboBox::activated, this, [this](int index) {
        // The final <Delete> item has the index just past the templates and stores -1: with three
        // templates, items 0 to 2 store 0 to 2 and item 3 stores -1.
        copies_.Algorithm.Corr_Template = index < TemplateHost().TemplateCount(TemplateListTemplates) ? index : -1;
        // The choice alone: a whole-dialog refresh reverted values typed on every page, and OK saved those.
        showCorrelationTemplate();
    });
    // Kept as members so showCorrelationTemplate can fill and lock them.
    corrRefX_ = addSpin(corr, QStringLiteral("Reference window x"), 5, 55, FIELD(Algorithm.Corr_RefWindowSizeX));
    corrRefY_ = addSpin(corr, QStringLiteral("Reference window y"), 5, 55, FIELD(Algorithm.Corr_RefWindowSizeY));
    addSpin(corr, QStringLiteral("Search window x"), 5, 99, FIELD(Algorithm.Corr_SearchWindowSizeX));
    addSpin(corr, QStringLiteral("Search window y"), 5, 99, FIELD(Algorithm.Corr_SearchWindowSizeY));
    addSpin(corr, QStringLiteral("Step width"), 1, 11, FIELD(Algorithm.Corr_StepWidth));
    addChain(corr, QStringLiteral("Threshold"), "CorrThreshold");
    addCheck(corr, QStringLiteral("Sub-pixel interpolation"), FIELD(Algorithm.Corr_Subpixel));
    addChain(corr, QStringLiteral("Point code"), "CorrPointcode");
    shows_.push_back([this] { showCorrelationTemplate(); });

    QFormLayout* epipolar = group(page, QStringLiteral("Epipolar"));
    addCheck(epipolar, QStringLiteral("Epipolar constraint"), FIELD(Algorithm.Corr_EpipolarConstraint));
    addSpin(epipolar, QStringLiteral("Epipolar search area"), 0, 255, FIELD(Algorithm.Corr_EpipolarRange));
}

// The template's size is the reference window while one is chosen.
void TOptionsForm1::showCorrelationTemplate()
{
    const int index = copies_.Algorithm.Corr_Template;
    const TTemplateRecord* record = TemplateHost().Template(TemplateListTemplates, index);
    // With no record for the stored index, the <Delete> item is shown.
    corrTemplate_->setCurrentIndex(record ? index : corrTemplate_->count() - 1);
    corrPreview_->setPixmap(previewOf(record));
    const bool image = record && record->TemplateImage;
    if (image) {
        // The spins clamp to their ranges, so a template 80 pixels wide shows as 55; while
        // disabled they still store what they show on OK.
        corrRefX_->setValue(record->TemplateImage->Width());
        corrRefY_->setValue(record->TemplateImage->Height());
    } else if (!corrRefX_->isEnabled()) {
        // They showed a template's size: the working copy's window again.
        corrRefX_->setValue(copies_.Algorithm.Corr_RefWindowSizeX);
        corrRefY_->setValue(copies_.Algorithm.Corr_RefWindowSizeY);
    }
    // The reference window can be edited only while no template image is chosen.
    corrRefX_->setEnabled(!image);
    corrRefY_->setEnabled(!image);
}

// ---- Interior orientation, Orientation, 3D calculation, Rectification -----------------------------

void TOptionsForm1::buildInteriorPage()
{
    // Node 15.
    QVBoxLayout* page = newPage(15);
    QFormLayout* pixel = group(page, QStringLiteral("Pixel definitions"));
    addCombo(pixel, QStringLiteral("Pixel system"), names(TargetCodeTypeNames), FIELD(Function.PixelSystem));
    addCombo(pixel, QStringLiteral("Pixel correction"), names(PixelShiftNames), FIELD(Function.PixelCorrection));

    QFormLayout* correction = group(page, QStringLiteral("Correction of image coordinates"));
    // A member because showEvent sets it from the copy before the shows run.
    correctionChoice_ = new QComboBox;
    correctionChoice_->setObjectName(QStringLiteral("CorrectionParameters"));
    correctionChoice_->addItems({QStringLiteral("All"), QStringLiteral("None"), QStringLiteral("Selection")});
    correction->addRow(QStringLiteral("Parameters"), correctionChoice_);
    auto* selection = new QGroupBox(QStringLiteral("Selection"));
    auto* boxes = new QVBoxLayout(selection);
    const char* texts[] = {"Principal point",     "Rad.sym. distortion",  "Angular distortion",
                           "Decentring distortion", "Affinity and shear", "Spherical correction",
                           "Distortion map (lens map function)"};
    for (const char* text : texts) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        box->setObjectName(QStringLiteral("Correction ") + QString::fromLatin1(text));
        boxes->addWidget(box);
        correctionBoxes_.push_back(box);
    }
    // Spherical correction is shown disabled but still stored.
    correctionBoxes_[5]->setEnabled(false);
    correction->addRow(selection);
    addCheck(correction, QStringLiteral("Epipolar lines with distortion"), FIELD(Function.EpipolarDistortion));
    // Sets the seven boxes in the order of texts[].
    auto setBoxes = [this](const TCorrectionBoxes& b) {
        const bool values[] = {b.Principal, b.Radial, b.Angular, b.Decentring, b.Affinity, b.Spherical, b.LensMap};
        for (int i = 0; i < 7; ++i)
            correctionBoxes_[i]->setChecked(values[i]);
    };
    auto showSelection = [this, selection, setBoxes] {
        setBoxes(CorrectionBoxesOf(copies_.Layout.ImageCorrections));
        // The selection group is enabled only for the Selection choice; the boxes always show the
        // copy's flags.
        selection->setEnabled(correctionChoice_->currentIndex() == static_cast<int>(CorrectionChoice::Selection));
    };
    shows_.push_back(showSelection);
    auto store = [this, setBoxes] {
        TCorrectionBoxes b;
        bool* values[] = {&b.Principal, &b.Radial, &b.Angular, &b.Decentring, &b.Affinity, &b.Spherical, &b.LensMap};
        for (int i = 0; i < 7; ++i)
            *values[i] = correctionBoxes_[i]->isChecked();
        // ImageCorrectionsFrom combines the choice with the boxes; the boxes are then set to the
        // same values they were read from.
        copies_.Layout.ImageCorrections =
            ImageCorrectionsFrom(static_cast<CorrectionChoice>(std::max(0, correctionChoice_->currentIndex())), b);
        setBoxes(b);
    };
    stores_.push_back(store);
    // The choice is stored only with the dialog; here the boxes show the working copy's flags again.
    // The group alone: a whole-dialog refresh reverted values typed on every page, and OK saved those.
    connect(correctionChoice_, &QComboBox::activated, this, showSelection);
}

void TOptionsForm1::buildOrientationPage()
{
    QVBoxLayout* page = newPage(PageOrientation);
    QFormLayout* resection = group(page, QStringLiteral("Resection"));
    const char* texts[] = {"Translation",         "Rotation",              "Principal distance, Principal point",
                           "Rad.sym. distortion", "Decentring distortion", "Affinity and shear"};
    std::vector<QCheckBox*> boxes;
    for (const char* text : texts) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        box->setObjectName(QString::fromLatin1(text));
        resection->addRow(box);
        boxes.push_back(box);
    }
    // Translation and rotation are shown from the flags but cannot be changed here.
    boxes[0]->setEnabled(false);
    boxes[1]->setEnabled(false);
    shows_.push_back([this, boxes] {
        const TUnknownBoxes b = UnknownBoxesOf(copies_.Function.ResectionUnknowns);
        const bool values[] = {b.Translation, b.Rotation, b.Principal, b.Radial, b.Decentring, b.Affinity};
        for (int i = 0; i < 6; ++i)
            boxes[i]->setChecked(values[i]);
    });
    stores_.push_back([this, boxes] {
        copies_.Function.ResectionUnknowns =
            ResectionUnknownsFrom({boxes[0]->isChecked(), boxes[1]->isChecked(), boxes[2]->isChecked(),
                                   boxes[3]->isChecked(), boxes[4]->isChecked(), boxes[5]->isChecked()});
    });
    addCheck(resection, QStringLiteral("Use raw image coordinates"), FIELD(Function.ResectionRawImageCoords));
    auto* general = new QRadioButton(QStringLiteral("General case"));
    auto* aerial = new QRadioButton(QStringLiteral("Aerial case (nadir)"));
    resection->addRow(QStringLiteral("Initial values"), general);
    resection->addRow(QString(), aerial);
    // ResectionApprox 0 is the general case and 1 the aerial case; other values leave the radios
    // unchanged, and the store writes only when one of them is checked.
    shows_.push_back([this, general, aerial] {
        if (copies_.Function.ResectionApprox == 0)
            general->setChecked(true);
        else if (copies_.Function.ResectionApprox == 1)
            aerial->setChecked(true);
    });
    stores_.push_back([this, general, aerial] {
        if (general->isChecked())
            copies_.Function.ResectionApprox = 0;
        else if (aerial->isChecked())
            copies_.Function.ResectionApprox = 1;
    });
}

void TOptionsForm1::build3DCalculationPage()
{
    QVBoxLayout* page = newPage(Page3DCalculation);
    QFormLayout* mark = group(page, QStringLiteral("Measuring mark"));
    const char* axes[] = {"Delta X", "Delta Y", "Delta Z"};
    const char* chain[] = {"DeltaX", "DeltaY", "DeltaZ"};
    // Each axis has a box for MarkMoves[i] and the chain edit for its delta beside it.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(axes[i]));
        QLineEdit* edit = addChain(nullptr, QString(), chain[i]);
        mark->addRow(box, edit);
        shows_.push_back([this, box, i] { box->setChecked(copies_.Layout.MarkMoves[i] != 0); });
        stores_.push_back([this, box, i] { copies_.Layout.MarkMoves[i] = box->isChecked(); });
    }

    QFormLayout* adjust = group(page, QStringLiteral("Adjustment"));
    adjustmentFunction_ = new QComboBox;
    adjustmentFunction_->setObjectName(QStringLiteral("AdjustmentFunction"));
    adjustmentFunction_->addItems({QStringLiteral("Interior orientation"), QStringLiteral("Relative orientation"),
                                   QStringLiteral("Absolute orientation"), QStringLiteral("Resection"),
                                   QStringLiteral("Intersection"), QStringLiteral("Best-fit plane")});
    adjust->addRow(QStringLiteral("Function"), adjustmentFunction_);
    // These combos read and write the fields of AdjustmentPar at CurrentAdjustmentSet through
    // adjustmentShows_ and adjustmentStores_ rather than shows_ and stores_, so switching the
    // function can show or store one set alone; with a negative set they do nothing.
    auto setCombo = [&](const QString& label, const QStringList& items, auto field) {
        auto* combo = new QComboBox;
        combo->addItems(items);
        adjust->addRow(label, combo);
        adjustmentShows_.push_back([this, combo, field] {
            if (AdjustmentParameters* s = copies_.CurrentAdjustmentSet >= 0
                                              ? &copies_.Function.AdjustmentPar[copies_.CurrentAdjustmentSet]
                                              : nullptr)
                combo->setCurrentIndex(static_cast<int>(field(*s)));
        });
        adjustmentStores_.push_back([this, combo, field] {
            if (copies_.CurrentAdjustmentSet >= 0 && combo->currentIndex() >= 0)
                field(copies_.Function.AdjustmentPar[copies_.CurrentAdjustmentSet]) = combo->currentIndex();
        });
    };
#define SETFIELD(f) [](AdjustmentParameters & s) -> decltype(auto) { return (s.f); }
    setCombo(QStringLiteral("Outlier test"), names(OutlierTestNames), SETFIELD(OutlierDetection));
    setCombo(QStringLiteral("Weighting function"), names(OutlierHandlingNames), SETFIELD(Weighting));
    addChain(adjust, QStringLiteral("k Test"), "AdjustkTest");
    addChain(adjust, QStringLiteral("Weighting factor"), "AdjustOutlierFactor");
    setCombo(QStringLiteral("Error propagation"), names(PrecisionOutputNames), SETFIELD(ErrorModel));
    // Only the first three report levels are offered.
    setCombo(QStringLiteral("Output log"), names(ReportLevelNames, 3), SETFIELD(PrintLevel));
    setCombo(QStringLiteral("1 - a"),
             {QStringLiteral("68% (1 Sigma)"), QStringLiteral("95% (2 Sigma)"), QStringLiteral("99% (3 Sigma)")},
             SETFIELD(SigmaLevel));
#undef SETFIELD
    QLineEdit* maxError = addChain(nullptr, QString(), "AdjustMaxError");
    qualityLabel_ = new QLabel;
    qualityLabel_->setObjectName(QStringLiteral("QualityMeasure"));
    auto* row = new QHBoxLayout;
    row->addWidget(maxError);
    row->addWidget(qualityLabel_);
    adjust->addRow(QStringLiteral("Max. error"), row);
    auto* iterations = new QSpinBox;
    iterations->setRange(1, 1000);
    adjust->addRow(QStringLiteral("Max. iterations"), iterations);
    // Max. iterations and the quality measure follow the chosen set.
    adjustmentShows_.push_back([this, iterations] {
        if (copies_.CurrentAdjustmentSet < 0)
            return;
        const AdjustmentParameters& s = copies_.Function.AdjustmentPar[copies_.CurrentAdjustmentSet];
        iterations->setValue(s.MaxIterations);
        qualityLabel_->setText(QStringLiteral("(") + s.QualityMeasure + QStringLiteral(")"));
        // Room for the longest measure of all sets, so no set's unit is cut and the row keeps still.
        int widest = 0;
        for (const AdjustmentParameters& set : copies_.Function.AdjustmentPar)
            widest = std::max(widest, qualityLabel_->fontMetrics().horizontalAdvance(
                                          QStringLiteral("(") + set.QualityMeasure + QStringLiteral(")")));
        // The minimum width is the widest measure text of all sets plus the label's margins and 2
        // pixels.
        qualityLabel_->setMinimumWidth(widest + qualityLabel_->margin() * 2 + 2);
    });
    adjustmentStores_.push_back([this, iterations] {
        if (copies_.CurrentAdjustmentSet >= 0)
            copies_.Function.AdjustmentPar[copies_.CurrentAdjustmentSet].MaxIterations = iterations->value();
    });
    // A show displays the set the function combo holds, which showEvent may have set from a
    // request.
    shows_.push_back([this] { showAdjustmentSet(std::max(0, adjustmentFunction_->currentIndex())); });
    // On OK only the set shown is stored here; the other sets keep what was stored when the user
    // left them.
    stores_.push_back([this] {
        for (const auto& store : adjustmentStores_)
            store();
    });
    // Leaving a set stores what was typed into it; an invalid value still lets the function switch.
    connect(adjustmentFunction_, &QComboBox::activated, this, [this](int index) {
        readAdjustmentSet();
        showAdjustmentSet(index);
    });

    QFormLayout* stereo = group(page, QStringLiteral("Stereo"));
    auto* colorMode = new QComboBox;
    colorMode->setObjectName(QStringLiteral("AnaglyphMode"));
    colorMode->addItems(names(AnaglyphModeNames));
    auto* colorsButton = new QPushButton(QStringLiteral("..."));
    colorsButton->setObjectName(QStringLiteral("AnaglyphColors"));
    colorsButton->setVisible(AnaglyphColorsDialog() != nullptr);  // the dialog lives in the main program
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorMode, 1);
    colorRow->addWidget(colorsButton);
    stereo->addRow(QStringLiteral("Color mode"), colorRow);
    shows_.push_back([this, colorMode] { colorMode->setCurrentIndex(copies_.Layout.AnaglyphMode); });
    stores_.push_back([this, colorMode] {
        if (colorMode->currentIndex() >= 0)
            copies_.Layout.AnaglyphMode = static_cast<std::uint8_t>(colorMode->currentIndex());
    });
    connect(colorsButton, &QPushButton::clicked, this, [this, colorMode] {
        // The colours dialog returns a mode index; a negative or out-of-range answer changes
        // nothing, and a valid one takes effect in the copy at once.
        const int preset = AnaglyphColorsDialog() ? AnaglyphColorsDialog()() : -1;
        if (preset < 0 || preset >= colorMode->count())
            return;
        colorMode->setCurrentIndex(preset);
        copies_.Layout.AnaglyphMode = static_cast<std::uint8_t>(preset);
    });
    addCombo(stereo, QStringLiteral("Stereo mark"), names(BackgroundColorNames), FIELD(Layout.StereoMarkMode));
}

void TOptionsForm1::showAdjustmentSet(int index)
{
    // Any index is clamped to a valid set, and the combo shows the clamped one.
    copies_.CurrentAdjustmentSet = std::clamp(index, 0, AdjustmentSetCount - 1);
    adjustmentFunction_->setCurrentIndex(copies_.CurrentAdjustmentSet);
    for (const auto& show : adjustmentShows_)
        show();
    // These three chain edits depend on the set, so they are shown here by hand, with a fresh
    // shown text and no red mark.
    for (const char* name : {"AdjustkTest", "AdjustOutlierFactor", "AdjustMaxError"}) {
        const int i = ChainIndex(name);
        shownTexts_[i] = ChainText(OptionsValidationChain()[i], copies_);
        chainEdits_[i]->setText(shownTexts_[i]);
        chainEdits_[i]->setToolTip(chainToolTip(OptionsValidationChain()[i], copies_));
        chainEdits_[i]->setStyleSheet(QString());
    }
}

bool TOptionsForm1::readAdjustmentSet()
{
    // Only the set's controls and its three chain edits are read, and only that span of edits
    // loses a red mark.
    for (const auto& store : adjustmentStores_)
        store();
    return markChainFailure(ReadAdjustmentSet(copies_, chainInput()), ChainIndex("AdjustkTest"), ChainIndex("AdjustMaxError"));
}

void TOptionsForm1::buildRectificationPage()
{
    // Node 18.
    QVBoxLayout* page = newPage(18);
    QFormLayout* method = group(page, QStringLiteral("Method"));
    // The first and third method names label the plane and the differential rectification combos.
    addCombo(method, RectificationMethodNames[0], names(Trans2DTypeNames),
             FIELD(Function.RectificationOptions.PlaneRectMethod));
    addSpin(method, QStringLiteral("Polynomial order"), 1, 3, FIELD(Function.PolynomialOrder));
    addCombo(method, RectificationMethodNames[2], names(OrthophotoTypeNames),
             FIELD(Function.RectificationOptions.DiffRectMethod));
    addCombo(group(page, QStringLiteral("Resampling")), QString(), names(ResamplingNames), FIELD(Function.ResamplingType));
    addCombo(group(page, QStringLiteral("Color combination")), QString(), names(MosaicModeNames),
             FIELD(Function.ColorCombinations));
}

// ---- Simulation, 3D graphics, Objects, Images -----------------------------------------------------

void TOptionsForm1::buildSimulationPage()
{
    // Node 19.
    QVBoxLayout* page = newPage(19);
    QFormLayout* monte = group(page, QStringLiteral("Monte-Carlo simulation"));
    addCheck(monte, QStringLiteral("Normal distribution"), FIELD(Function.GaussianNoise));
    addChain(monte, QStringLiteral("Max. Sigma"), "MaxSigma");
    auto* noiseBox = new QGroupBox(QStringLiteral("Noise"));
    noiseBox->setObjectName(QStringLiteral("Noise"));
    auto* noise = new QVBoxLayout(noiseBox);
    page->addWidget(noiseBox);
    // Orientation and camera noise is followed by the name of the unit it is read in.
    // Angle labels ("w", "j", "k") are Symbol-font letters: symbolLetters shows them as the Greek ones.
    auto rows = [&](const QString& title, std::initializer_list<std::pair<const char*, const char*>> entries,
                    bool unitNames = false, bool symbolLetters = false) {
        QFormLayout* form = group(noise, title);
        for (const auto& [label, name] : entries) {
            const TChainEntry& entry = OptionsValidationChain()[ChainIndex(name)];
            QLabel* unit = nullptr;
            // A unit label is made only where asked and where the entry has a unit; it is also
            // listed in unitShows_, so changeUnit renames it when the unit changes.
            if (unitNames && ChainUnitOf(entry, copies_).Family != NumberFamily) {
                unit = new QLabel;
                unit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Unit"));
                shows_.push_back([this, unit, &entry] {
                    const TChainUnit u = ChainUnitOf(entry, copies_);
                    unit->setText(UnitName(u.Family, u.Unit));
                });
                unitShows_.push_back(shows_.back());
            }
            const QString text = QString::fromUtf8(label);
            // The label, turned into symbol letters where asked, becomes the row label or the
            // optional box's text.
            addChain(form, symbolLetters ? SymbolFontText(text) : text, name, unit);
        }
    };
    rows(QStringLiteral("Object coordinates"), {{"sX", "SigmaX"}, {"sY", "SigmaY"}, {"sZ", "SigmaZ"}});
    rows(QStringLiteral("Image coordinates"), {{"sx'", "Sigmax"}, {"sy'", "Sigmay"}});
    rows(QStringLiteral("Exterior orientation"), {{"X0", "NoiseX0"},
                                                  {"Y0", "NoiseY0"},
                                                  {"Z0", "NoiseZ0"},
                                                  {"w", "NoiseOmega"},
                                                  {"j", "NoisePhi"},
                                                  {"k", "NoiseKappa"}},
         true, true);
    rows(QStringLiteral("Camera parameters"), {{"c", "NoisePrincDist"},
                                               {"x'o", "NoisePrincPtX"},
                                               {"y'o", "NoisePrincPtY"},
                                               {"A1", "NoiseA1"},
                                               {"A2", "NoiseA2"},
                                               {"A3", "NoiseA3"},
                                               {"B1", "NoiseB1"},
                                               {"B2", "NoiseB2"},
                                               {"C1", "NoiseC1"},
                                               {"C2", "NoiseC2"}},
         true);
}

void TOptionsForm1::build3DGraphicsPage()
{
    // Node 21.
    QVBoxLayout* page = newPage(21);
    QFormLayout* objects = group(page, QStringLiteral("Objects"));
    // Registers a show box and a colour panel under "3D " plus the text, like the Graphics rows.
    // With a null colour the panel has no show or store of its own; the caller shows it from a
    // Graphics field, which the Graphics page stores.
    auto checkColor = [&](QFormLayout* form, const QString& text, auto show, auto colour) {
        auto* box = new QCheckBox(text);
        box->setObjectName(QStringLiteral("3D ") + text);
        auto* panel = new TColorPanel;
        form->addRow(box, panel);
        shows_.push_back([this, box, show] { box->setChecked(show(copies_) != 0); });
        stores_.push_back([this, box, show] { show(copies_) = box->isChecked(); });
        if (colour) {
            shows_.push_back([this, panel, colour] { panel->SetColor(colour(copies_)); });
            stores_.push_back([this, panel, colour] { colour(copies_) = panel->Color(); });
        }
        showBoxes_[QStringLiteral("3D ") + text] = box;
        panels_[QStringLiteral("3D ") + text] = panel;
        return std::make_pair(box, panel);
    };
    using Colour = TColor& (*)(TOptionsCopies&);
    // Colour is a plain function pointer type so that nullptr can mean no colour field.
    checkColor(objects, QStringLiteral("Points"), FIELD(Layout.ShowPoints), Colour(FIELD(Layout.PointColor)));
    // Polygons: the panel shows the line colour at showing; the Graphics page stores it.
    const auto polygons = checkColor(objects, QStringLiteral("Polygons"), FIELD(Layout.ShowPolygons), Colour(nullptr));
    shows_.push_back([this, panel = polygons.second] { panel->SetColor(copies_.Layout.ObjectLine.Color); });
    checkColor(objects, QStringLiteral("Point cloud/DTM"), FIELD(Layout.ShowPointClouds),
               Colour(FIELD(Layout.PointCloud.Point.Color)));
    addCheck(objects, QStringLiteral("RGB"), FIELD(Layout.ColoredPointCloud))->setObjectName(QStringLiteral("3D RGB"));
    addCheck(objects, QStringLiteral("Triangles"), FIELD(Layout.ShowTriangles))
        ->setObjectName(QStringLiteral("3D Triangles"));
    addChain(objects, QStringLiteral("Size"), "PointSize3D");
    addChain(objects, QStringLiteral("Transparency"), "Transparency3D");
    addCombo(objects, QStringLiteral("Shape"), {QStringLiteral("Sphere"), QStringLiteral("Point")},
             FIELD(Layout.PointShape));
    addChain(objects, QStringLiteral("Limit"), "PointCloudLimit");

    QFormLayout* cameras = group(page, QStringLiteral("Cameras"));
    checkColor(cameras, QStringLiteral("Cameras"), FIELD(Layout.ShowCameras), Colour(FIELD(Layout.CameraColor)));
    addCheck(cameras, QStringLiteral("Lens"), FIELD(Layout.ShowLenses));
    addCheck(cameras, QStringLiteral("Image points"), FIELD(Layout.ShowImagePoints));
    addCheck(cameras, QStringLiteral("Sensor aspect ratio"), FIELD(Layout.UseCameraSize));
    addCheck(cameras, QStringLiteral("Image texture"), FIELD(Layout.ShowCameraImage));
    const auto rays = checkColor(cameras, QStringLiteral("Image rays"), FIELD(Layout.ShowImageRays), Colour(nullptr));
    // The image rays panel shows the image point colour, which the Graphics page's Image points
    // row stores.
    shows_.push_back([this, panel = rays.second] { panel->SetColor(copies_.Layout.ImagePoint.Color); });
    addCheck(cameras, QStringLiteral("Optical axis"), FIELD(Layout.ShowOpticalAxis));
    addCheck(cameras, QStringLiteral("Field of view"), FIELD(Layout.ShowFieldOfView));
    addCheck(cameras, QStringLiteral("Image number"), FIELD(Layout.ShowCameraNumber));
    addChain(cameras, QStringLiteral("Size"), "CameraSize3D");

    QFormLayout* misc = group(page, QStringLiteral("Miscellaneous"));
    const auto axes = checkColor(misc, QStringLiteral("XYZ axes"), FIELD(Layout.ShowCoordinateAxes), Colour(nullptr));
    // The axes and grid panels show the line colours of the Graphics rows they are tied to.
    shows_.push_back([this, panel = axes.second] { panel->SetColor(copies_.Layout.XYZSystemLine.Color); });
    addChain(misc, QStringLiteral("Length"), "AxisLength3D");
    const auto grid = checkColor(misc, QStringLiteral("Coordinate grid"), FIELD(Layout.RasterLine.Show), Colour(nullptr));
    shows_.push_back([this, panel = grid.second] { panel->SetColor(copies_.Layout.RasterLine.Color); });
    auto* planes = new QListWidget;
    planes->setObjectName(QStringLiteral("GridPlanes"));
    planes->setMaximumHeight(70);
    for (const char* plane : {"XY", "XZ", "YZ"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(plane), planes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    misc->addRow(QStringLiteral("Plane"), planes);
    // GridPlanes uses bits 1 to 3: XY is 2, XZ 4 and YZ 8, so XY and YZ give 10; every other bit
    // is cleared on store.
    shows_.push_back([this, planes] {
        for (int i = 0; i < 3; ++i)
            planes->item(i)->setCheckState(copies_.Layout.GridPlanes & (2u << i) ? Qt::Checked : Qt::Unchecked);
    });
    stores_.push_back([this, planes] {
        unsigned bits = 0;
        for (int i = 0; i < 3; ++i)
            if (planes->item(i)->checkState() == Qt::Checked)
                bits |= 2u << i;
        copies_.Layout.GridPlanes = static_cast<std::uint8_t>(bits);
    });
    addCombo(misc, QStringLiteral("Shading"), names(RenderModeNames), FIELD(Layout.Shading));
    addCheck(misc, QStringLiteral("Test graphics"), FIELD(Layout.TestGraphics))
        ->setObjectName(QStringLiteral("3D Test graphics"));

    // Panels and boxes shown on both pages change together.
    const std::pair<const char*, const char*> tiedPanels[] = {{"Image points", "3D Image rays"},
                                                               {"Object points", "3D Points"},
                                                               {"Polygons", "3D Polygons"},
                                                               {"Point cloud/DTM", "3D Point cloud/DTM"},
                                                               {"Object coordinate system", "3D XYZ axes"},
                                                               {"Grid lines", "3D Coordinate grid"}};
    // Choosing a colour on either panel of a pair sets the other one.
    for (const auto& [a, b] : tiedPanels) {
        TColorPanel* first = panels_[QString::fromLatin1(a)];
        TColorPanel* second = panels_[QString::fromLatin1(b)];
        connect(first, &TColorPanel::ColorChosen, second, &TColorPanel::SetColor);
        connect(second, &TColorPanel::ColorChosen, first, &TColorPanel::SetColor);
    }
    // The 3D points and point-cloud panels also recolour the current body, as their Graphics rows do.
    connect(panels_[QStringLiteral("3D Points")], &TColorPanel::ColorChosen, this, [](TColor c) {
        if (CurrentObject)
            CurrentObject->PointStyle.Point.Color = c;
    });
    connect(panels_[QStringLiteral("3D Point cloud/DTM")], &TColorPanel::ColorChosen, this, [](TColor c) {
        if (CurrentObject && CurrentObject->PointCloud)
            CurrentObject->PointCloud->CloudStyle.Point.Color = c;
    });
    const std::pair<const char*, const char*> tiedBoxes[] = {{"Polygons", "3D Polygons"},
                                                              {"Point cloud/DTM", "3D Point cloud/DTM"},
                                                              {"Object coordinate system", "3D XYZ axes"},
                                                              {"Grid lines", "3D Coordinate grid"}};
    // setChecked does not emit clicked, so setting the partner does not start a loop.
    for (const auto& [a, b] : tiedBoxes) {
        QCheckBox* first = showBoxes_[QString::fromLatin1(a)];
        QCheckBox* second = showBoxes_[QString::fromLatin1(b)];
        connect(first, &QCheckBox::clicked, second, &QCheckBox::setChecked);
        connect(second, &QCheckBox::clicked, first, &QCheckBox::setChecked);
    }
    // A click on Contours also sets both polygon checks.
    connect(showBoxes_[QStringLiteral("Contours")], &QCheckBox::clicked, this, [this](bool on) {
        showBoxes_[QStringLiteral("Polygons")]->setChecked(on);
        showBoxes_[QStringLiteral("3D Polygons")]->setChecked(on);
    });
}

void TOptionsForm1::buildObjectsPage()
{
    // Node 22 holds the bodies; node 23, built below, the images.
    QVBoxLayout* page = newPage(22);
    bodyList_ = new QListWidget;
    bodyList_->setObjectName(QStringLiteral("BodyList"));
    page->addWidget(bodyList_);
    bodyList_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Gives a list a context menu whose first entry checks every item and whose second inverts
    // them, on the page shown.
    auto popup = [this](QWidget* owner) {
        connect(owner, &QWidget::customContextMenuRequested, this, [this, owner](const QPoint& at) {
            QMenu menu;
            menu.addAction(QStringLiteral("Alle auswählen"), this, [this] { checkAll(false); });
            menu.addAction(QStringLiteral("Auswahl wechseln"), this, [this] { checkAll(true); });
            menu.exec(owner->mapToGlobal(at));
        });
    };
    popup(bodyList_);
    // Stored even when the validation chain fails.
    stores_.push_back([this] {
        // Ticks go back by row, up to the shorter of list and project; the list was built in
        // project order at the show.
        for (int i = 0; i < bodyList_->count() && i < ProjectObjects.Count(); ++i)
            ProjectObjects.Object(i)->BodyActive = bodyList_->item(i)->checkState() == Qt::Checked;
    });

    QVBoxLayout* images = newPage(23);
    QFormLayout* texture = group(images, QString());
    addCheck(texture, QStringLiteral("Textures"), FIELD(Layout.Texture));
    addCombo(texture, QStringLiteral("Distance"), names(DistanceConditionNames), FIELD(Layout.DistanceMode));
    addCombo(texture, QStringLiteral("Angle"), names(AngleConditionNames), FIELD(Layout.AngleMode));
    auto* maxAngle = new QSpinBox;
    maxAngle->setObjectName(QStringLiteral("MaxAngle"));
    maxAngle->setRange(0, 90);
    texture->addRow(QStringLiteral("Max. angle [°]"), maxAngle);
    // Shown in degrees, 0 to 90, and stored through MaxAngleFromDegrees.
    shows_.push_back([this, maxAngle] { maxAngle->setValue(MaxAngleToDegrees(copies_.Layout.MaxAngle)); });
    stores_.push_back([this, maxAngle] { copies_.Layout.MaxAngle = MaxAngleFromDegrees(maxAngle->value()); });
    addCheck(texture, QStringLiteral("Interior image area"), FIELD(Layout.UseCentralImage));
    addCheck(texture, QStringLiteral("Fill holes"), FIELD(Layout.FillHoles));
    addCheck(texture, QStringLiteral("Complete path name"), FIELD(Layout.FullPathName));
    imageList_ = new QTableWidget(0, 3);
    imageList_->setObjectName(QStringLiteral("ImageList"));
    imageList_->setHorizontalHeaderLabels(
        {QStringLiteral("Image number"), QStringLiteral("Station number"), QStringLiteral("File name")});
    imageList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    imageList_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // list order until a header click
    imageList_->setSortingEnabled(true);
    imageList_->setContextMenuPolicy(Qt::CustomContextMenu);
    images->addWidget(new QLabel(QStringLiteral("Used images")));
    images->addWidget(imageList_);
    popup(imageList_);
    shows_.push_back([this] {
        // Sorting is off while rows are filled so items stay in the rows they are put in.
        imageList_->setSortingEnabled(false);
        imageList_->setRowCount(ProjectImages.Count());
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            auto* number = new QTableWidgetItem;
            // Numbers are display data, so sorting is numeric, and the number is how storeRow
            // finds the image again.
            number->setData(Qt::DisplayRole, image->ImageNumber);
            number->setFlags(number->flags() | Qt::ItemIsUserCheckable);
            number->setCheckState(image->ImageActive ? Qt::Checked : Qt::Unchecked);
            auto* station = new QTableWidgetItem;
            station->setData(Qt::DisplayRole, image->StationNumber);
            imageList_->setItem(i, 0, number);
            imageList_->setItem(i, 1, station);
            imageList_->setItem(i, 2, new QTableWidgetItem(QFileInfo(image->ImageFile).fileName()));
        }
        // Each show starts in project order; a header click of an earlier show would reorder the rows.
        imageList_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        imageList_->setSortingEnabled(true);
    });
    // The image is looked up by its number, not its row, so the check reaches the right image
    // however the rows are sorted; an unknown number or a missing item changes nothing.
    auto storeRow = [](QTableWidgetItem* number) {
        if (TImageRecord* image = number ? GetImageRecord(ProjectImages, number->data(Qt::DisplayRole).toInt()) : nullptr)
            image->ImageActive = number->checkState() == Qt::Checked;
    };
    // Selecting a row takes its box at once.
    connect(imageList_, &QTableWidget::currentCellChanged, this,
            [this, storeRow](int row) { storeRow(imageList_->item(row, 0)); });
    stores_.push_back([this, storeRow] {
        // On OK every row's check is written back.
        for (int i = 0; i < imageList_->rowCount(); ++i)
            storeRow(imageList_->item(i, 0));
    });
}

void TOptionsForm1::checkAll(bool invert)
{
    // Without invert every item becomes checked; with invert each one flips.
    auto flip = [invert](Qt::CheckState state) {
        return invert ? (state == Qt::Checked ? Qt::Unchecked : Qt::Checked) : Qt::Checked;
    };
    // Acts only on the list of the page shown: node 22 the bodies, node 23 the images.
    if (shownNode_ == 22)
        for (int i = 0; i < bodyList_->count(); ++i)
            bodyList_->item(i)->setCheckState(flip(bodyList_->item(i)->checkState()));
    if (shownNode_ == 23)
        for (int i = 0; i < imageList_->rowCount(); ++i)
            if (QTableWidgetItem* item = imageList_->item(i, 0))
                item->setCheckState(flip(item->checkState()));
}
