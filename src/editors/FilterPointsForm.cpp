/*
 * A four-page filter dialog for image points, object points, triangles and images of the project.
 * Each page pairs a list of project records with a grid of criterion rows and an action. Execute
 * reads the rows through ReadFilterRows and counts the passing items with an abortable progress
 * callback. It then asks for confirmation with that count and runs the same filter again to apply
 * it. The flags counting_, abort_ and applied_ tie Execute, Abort, Close/Esc and the dialog's
 * result together, and every real show reloads the lists and resets the edits.
 */
#include "FilterPointsForm.h"
#include "FrameParts.h"
#include "ObjectPointCompute.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Services.h"
#include "Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <numbers>

namespace {

const char* const RecordProperty = "record";

// Paints the edit's text red, or restores the application palette's text colour. A null edit is
// ignored, so callers can pass a row's From or To without checking that the row has edits.
void setInvalid(QLineEdit* edit, bool invalid)
{
    if (!edit)
        return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, invalid ? QColor(Qt::red) : QApplication::palette(edit).color(QPalette::Text));
    edit->setPalette(palette);
}

// Collects, in list order, the pointers that FillLists stored under Qt::UserRole in the selected
// items. T must be the type stored in that list: images on the image-point and image pages, bodies
// on the other two.
template <typename T>
std::vector<T*> selectedRecords(const QListWidget* list)
{
    std::vector<T*> records;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->isSelected())
            records.push_back(static_cast<T*>(item->data(Qt::UserRole).value<void*>()));
    }
    return records;
}

}  // namespace

// buildPage appends one tab per call, while setTabText, Lists, Rows and ExecuteButtons are
// addressed by the page constant. The pages therefore have to be built in the order of those
// constants.
TFilterPointsForm::TFilterPointsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Filter"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);

    const QStringList pointActions = {"Activate", "Deactivate", "Replace", "Delete"};
    buildPage(ImagePointsPage, "Image selection",
              {"Point number", "Image coordinates x", "Image coordinates y", "Sigma x", "Sigma y", "Code", "Image radius",
               "Identical points"},
              {false, false, false, true, true, true, false, false}, pointActions);
    buildPage(ObjectPointsPage, "Object selection",
              {"Point number", "Object coordinates X", "Object coordinates y", "Object coordinates Z", "Sigma X",
               "Sigma Y", "Sigma Z", "Code", "Distance"},
              {false, false, false, false, true, true, true, true, false}, pointActions);
    buildPage(TrianglesPage, "Object selection",
              {"Area", "Shortest side", "Longest side", "Smallest angle", "Normal vector"},
              {false, false, false, false, false}, {"Delete"});
    // On this page the third action is Delete, but FilterAction(2) is Replace, so ExecutePage maps
    // index 2 to Delete explicitly.
    buildPage(ImagesPage, "Image selection", {"Window", "Bitmap", "Image coordinates", "Active"}, {false, false, false, false},
              {"Activate", "Deactivate", "Delete"});
    PageControl1->setTabText(ImagePointsPage, QStringLiteral("Image points"));
    PageControl1->setTabText(ObjectPointsPage, QStringLiteral("Object points"));
    PageControl1->setTabText(TrianglesPage, QStringLiteral("Triangles"));
    PageControl1->setTabText(ImagesPage, QStringLiteral("Images"));

    auto* bottom = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setVisible(false);
    AbortButton = new QPushButton(QStringLiteral("Abort"), this);
    AbortButton->setVisible(false);
    // Abort only sets the flag; the count's progress callback returns !abort_, and
    // FilterImagePoints and FilterObjectPoints then end with -1.
    connect(AbortButton, &QPushButton::clicked, this, [this] { abort_ = true; });
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    bottom->addWidget(Progress, 1);
    bottom->addWidget(AbortButton);
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    bottom->addWidget(HelpButton);
    layout->addLayout(bottom);
    connect(CloseButton, &QPushButton::clicked, this, &TFilterPointsForm::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, helpKeyword(PageControl1->currentIndex()));
    });
    // F1 opens the dialog's own topic; the Help button opens the page's.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Extras_PunkteFiltern")); });
    // Keeps the shown page's Execute as the default button, so Enter runs the page in view.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (ExecuteButtons[size_t(page)])
            ExecuteButtons[size_t(page)]->setDefault(true);
    });
    ExecuteButtons[size_t(PageControl1->currentIndex())]->setDefault(true);
}

TFilterPointsForm::~TFilterPointsForm() = default;

// Row i sits in grid row i + 1 because grid row 0 holds the headers. Image-page rows are switches
// with only a combinator and a tick box. The identical-points row has only a tick box. A "New
// value" edit exists only where newValues[i] is set.
void TFilterPointsForm::buildPage(int page, const QString& listCaption, const std::vector<QString>& rowTexts,
                                  const std::vector<bool>& newValues, const QStringList& actions)
{
    auto* widget = new QWidget(PageControl1);
    auto* layout = new QHBoxLayout(widget);
    auto* listBox = new QGroupBox(listCaption, widget);
    auto* listLayout = new QVBoxLayout(listBox);
    QListWidget* list = new QListWidget(listBox);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    listLayout->addWidget(list);
    layout->addWidget(listBox);
    Lists[size_t(page)] = list;
    connect(list, &QListWidget::itemSelectionChanged, this, &TFilterPointsForm::UpdateExecuteButtons);
    // The menu is built on each request. Select numbers is enabled only on the two image lists,
    // whose item texts are image numbers.
    connect(list, &QWidget::customContextMenuRequested, this, [this, list, page](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Select &all"), this, &TFilterPointsForm::SelectAll);
        menu.addAction(QStringLiteral("&Toggle selection"), this, &TFilterPointsForm::ToggleSelection);
        // Numbers name images; the object lists hold names.
        menu.addAction(QStringLiteral("Select num&bers"), this, &TFilterPointsForm::SelectNumbers)
            ->setEnabled(page == ImagePointsPage || page == ImagesPage);
        menu.exec(list->mapToGlobal(at));
    });

    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    const bool switches = page == ImagesPage;
    if (!switches) {
        grid->addWidget(new QLabel(QStringLiteral("from"), widget), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("to"), widget), 0, 3);
        if (page != TrianglesPage)
            grid->addWidget(new QLabel(QStringLiteral("New value"), widget), 0, 4);
    }
    std::vector<Row>& rows = Rows[size_t(page)];
    for (size_t i = 0; i < rowTexts.size(); ++i) {
        Row row;
        const int r = int(i) + 1;
        row.Box = new QCheckBox(rowTexts[i], widget);
        // The identical-points row has no combinator, so readPage sends combinator 0 for it.
        const bool identical = page == ImagePointsPage && i == size_t(ipIdentical);
        if (!identical) {
            row.Combinator = new QComboBox(widget);
            for (const QString& name : LogicalOperatorNames)
                row.Combinator->addItem(name);
            grid->addWidget(row.Combinator, r, 0);
        }
        grid->addWidget(row.Box, r, 1);
        if (!switches && !identical) {
            row.From = new QLineEdit(widget);
            row.To = new QLineEdit(widget);
            grid->addWidget(row.From, r, 2);
            grid->addWidget(row.To, r, 3);
            if (newValues[i]) {
                row.NewValue = new QLineEdit(widget);
                grid->addWidget(row.NewValue, r, 4);
            }
            // The dialog watches these edits so that a click into one ticks its row (see
            // eventFilter).
            for (QLineEdit* edit : {row.From, row.To, row.NewValue})
                if (edit)
                    edit->installEventFilter(this);
        }
        rows.push_back(row);
    }
    right->addLayout(grid);
    // The axis combo exists only on the triangles page. showEvent and ExecutePage read ComboBox26
    // on every page, so this page must be built before either runs.
    if (page == TrianglesPage) {
        ComboBox26 = new QComboBox(widget);
        ComboBox26->addItems({"XY", "XZ", "YZ", "XYZ"});
        auto* axis = new QHBoxLayout;
        axis->addWidget(new QLabel(QStringLiteral("Reference"), widget));
        axis->addWidget(ComboBox26);
        axis->addStretch();
        right->addLayout(axis);
    }
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    NoFilterButtons[size_t(page)] = new QPushButton(QStringLiteral("No filter"), widget);
    Actions[size_t(page)] = new QComboBox(widget);
    Actions[size_t(page)]->addItems(actions);
    ExecuteButtons[size_t(page)] = new QPushButton(QStringLiteral("Execute"), widget);
    buttons->addWidget(NoFilterButtons[size_t(page)]);
    buttons->addWidget(new QLabel(QStringLiteral("Action"), widget));
    buttons->addWidget(Actions[size_t(page)]);
    buttons->addStretch();
    buttons->addWidget(ExecuteButtons[size_t(page)]);
    right->addLayout(buttons);
    layout->addLayout(right, 1);
    PageControl1->addTab(widget, QString());
    connect(ExecuteButtons[size_t(page)], &QPushButton::clicked, this, [this, page] { ExecutePage(page); });
    connect(NoFilterButtons[size_t(page)], &QPushButton::clicked, this, [this, page] { NoFilter(page); });
}

// Clamping maps any out-of-range index, such as -1, to the first or last topic instead of reading
// outside the table.
QString TFilterPointsForm::helpKeyword(int page) const
{
    static const char* const keywords[] = {"Extras_PunkteFiltern_Bildpunkte", "Extras_PunkteFiltern_Objektpunkte",
                                           "Extras_PunkteFiltern_Dreiecke", "Extras_PunkteFiltern_Bilder"};
    return QLatin1String(keywords[std::clamp(page, 0, 3)]);
}

void TFilterPointsForm::SetPage(int page)
{
    PageControl1->setCurrentIndex(std::clamp(page, 0, 3));
}

// A minimize or restore keeps the lists, selections and edits as they are. Any other show reloads
// them, resets the edits and takes the triangle axis from the rectification coordinate plane,
// clamped to the four axes.
void TFilterPointsForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Callers name the page by number, as with the options dialog.
    if (property("Tag").isValid())
        SetPage(property("Tag").toInt());
    FillLists();
    presetEdits();
    ComboBox26->setCurrentIndex(std::clamp(int(FunctionSettings.RectificationOptions.CoordinatePlane), 0, 3));
    UpdateExecuteButtons();
    QDialog::showEvent(event);
}

// Signals are blocked while clearing so that UpdateExecuteButtons does not run for each removal.
// Each item stores its record pointer for selectedRecords. The current image and current object
// are preselected. The triangles list shows only bodies that have triangles, and none of them is
// preselected.
void TFilterPointsForm::FillLists()
{
    for (QListWidget* list : Lists) {
        const QSignalBlocker blocker(list);
        list->clear();
    }
    auto add = [](QListWidget* list, const QString& text, void* record, bool selected) {
        auto* item = new QListWidgetItem(text, list);
        item->setData(Qt::UserRole, QVariant::fromValue(record));
        item->setSelected(selected);
    };
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        for (int page : {int(ImagePointsPage), int(ImagesPage)})
            add(Lists[size_t(page)], QString::number(image->ImageNumber), image, image == CurrentImage);
    }
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        TBodyRecord* body = ProjectObjects.Object(i);
        add(Lists[ObjectPointsPage], body->Body, body, body == CurrentObject);
        if (!body->Triangles.Triangles.empty())
            add(Lists[TrianglesPage], body->Body, body, false);
    }
    UpdateExecuteButtons();
}

// Resets the limit edits of the first three pages; the image page has no edits. The rules are
// indexed by row, so each rule table needs one entry per row of its page. Integer and code limits
// show "0"; lengths, areas and angles go through ShowValueInEdit with the page's unit and
// decimals. Every edit loses its red mark.
void TFilterPointsForm::presetEdits()
{
    const int imageUnit = LayoutSettings.MetricUnitsImage;
    const int objectUnit = LayoutSettings.MetricUnitsObject;
    const int angleUnit = LayoutSettings.AngleUnits;
    auto length = [](QLineEdit* edit, int unit, int decimals, double max) {
        ShowValueInEdit(edit, 0.0, 0.0, max, LengthFamily, unit, 0, decimals, true);
    };
    for (size_t page = 0; page < 3; ++page) {
        const int unit = page == ImagePointsPage ? imageUnit : objectUnit;
        const int decimals = page == ImagePointsPage ? LayoutSettings.DecimalsImage : LayoutSettings.DecimalsObject;
        const std::vector<FilterRowRule>& rules =
            page == ImagePointsPage ? ImagePointRowRules() : page == ObjectPointsPage ? ObjectPointRowRules() : TriangleRowRules();
        for (size_t i = 0; i < Rows[page].size(); ++i) {
            const Row& row = Rows[page][i];
            if (!row.From)
                continue;
            const FilterRowRule& rule = rules[i];
            for (QLineEdit* edit : {row.From, row.To}) {
                switch (rule.Kind) {
                case FilterValueKind::Integer:
                case FilterValueKind::Code: edit->setText(QStringLiteral("0")); break;
                case FilterValueKind::Length: length(edit, unit, decimals, rule.Max); break;
                case FilterValueKind::Area:
                    ShowValueInEdit(edit, 0.0, 0.0, 1e30, AreaFamily, unit, 0, decimals, true);
                    break;
                case FilterValueKind::Angle:
                    ShowValueInEdit(edit, 0.0, 0.0, rule.Max, AngleFamily, angleUnit, 0, LayoutSettings.DecimalsAngle, true);
                    break;
                case FilterValueKind::Switch: break;
                }
                setInvalid(edit, false);
            }
            // A code row's new value is left empty, which ReadFilterRows reads as "no new value".
            // Other new values are shown as lengths.
            if (row.NewValue) {
                if (rule.Kind == FilterValueKind::Code)
                    row.NewValue->clear();
                else
                    length(row.NewValue, unit, decimals, 1e30);
            }
        }
    }
}

// A mouse press in any from, to or new-value edit ticks that row. The event is still passed on, so
// the edit also gets focus and the cursor.
bool TFilterPointsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (const auto& rows : Rows)
            for (const Row& row : rows)
                if (watched == row.From || watched == row.To || watched == row.NewValue)
                    row.Box->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}

// Gathers each row's tick, combinator and texts and clears old red marks. It then reads the texts
// with the page's rules into criteria. Only the image-point page uses the image length unit; the
// others use the object unit.
bool TFilterPointsForm::readPage(int page, FilterCriteria& criteria)
{
    const std::vector<Row>& rows = Rows[size_t(page)];
    std::vector<FilterRowInput> inputs;
    for (const Row& row : rows) {
        FilterRowInput in;
        in.Active = row.Box->isChecked();
        in.Combinator = row.Combinator ? row.Combinator->currentIndex() : 0;
        if (row.From) {
            in.From = row.From->text();
            in.To = row.To->text();
            setInvalid(row.From, false);
            setInvalid(row.To, false);
        }
        if (row.NewValue)
            in.NewValue = row.NewValue->text();
        inputs.push_back(in);
    }
    const std::vector<FilterRowRule>& rules = page == ImagePointsPage    ? ImagePointRowRules()
                                              : page == ObjectPointsPage ? ObjectPointRowRules()
                                              : page == TrianglesPage    ? TriangleRowRules()
                                                                         : ImageRowRules();
    const int unit = page == ImagePointsPage ? LayoutSettings.MetricUnitsImage : LayoutSettings.MetricUnitsObject;
    const FilterReadResult read = ReadFilterRows(inputs, rules, unit, LayoutSettings.AngleUnits, criteria);
    if (read.Ok())
        return true;
    // ReadFilterRows reports Field 0 for "from" and anything else for "to"; only that one edit is
    // marked.
    const Row& bad = rows[size_t(read.Row)];
    setInvalid(read.Field == 0 ? bad.From : bad.To, true);
    return false;
}

// Converts the count to a percentage, for example 250 of 1000 gives 25. processEvents lets Abort,
// Close and Esc clicks run during the count, and the returned !abort_ stops the count after one of
// them.
bool TFilterPointsForm::progress(long long done, long long total)
{
    if (total > 0)
        Progress->setValue(int(done * 100 / total));
    QCoreApplication::processEvents();
    return !abort_;
}

// Hides the dialog's bar and Abort button and also the bar shown through Services().
void TFilterPointsForm::finishRun()
{
    Progress->setVisible(false);
    AbortButton->setVisible(false);
    Services().HideProgressBar();
}

// The counting_ guard blocks a second run started through processEvents while a count is going on.
// A ticked identical-points row skips reading the criteria, because FilterIdenticalPoints uses
// none.
bool TFilterPointsForm::ExecutePage(int page)
{
    if (counting_)
        return false;
    FilterCriteria criteria;
    const bool identical = page == ImagePointsPage && Rows[ImagePointsPage][ipIdentical].Box->isChecked();
    if (!identical && !readPage(page, criteria)) {
        ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), helpKeyword(page));
        return false;
    }
    QComboBox* actions = Actions[size_t(page)];
    const QString actionText = actions->currentText();
    FilterAction action = FilterAction(actions->currentIndex());
    // The triangles page offers only Delete at index 0, which would otherwise map to Activate.
    if (page == TrianglesPage || (page == ImagesPage && actions->currentIndex() == 2))
        action = FilterAction::Delete;

    // Entries that no longer name a record of the project take no part.
    std::vector<TImageRecord*> images;
    std::vector<TBodyRecord*> bodies;
    if (page == ImagePointsPage || page == ImagesPage) {
        for (TImageRecord* image : selectedRecords<TImageRecord>(Lists[size_t(page)]))
            if (ProjectImages.IndexOfObject(image) >= 0)
                images.push_back(image);
    } else {
        for (TBodyRecord* body : selectedRecords<TBodyRecord>(Lists[size_t(page)]))
            if (ProjectObjects.IndexOfObject(body) >= 0)
                bodies.push_back(body);
    }
    const int axis = ComboBox26->currentIndex();
    // Runs the page's filter once to count (apply false) and once to act (apply true). Only the
    // point filters take the progress callback and can return -1 on abort. Triangle and image
    // counts cannot be aborted.
    const auto run = [&](bool apply, const FilterProgress& report) -> long long {
        long long count = 0;
        switch (page) {
        case ImagePointsPage:
            if (identical)
                return FilterIdenticalPoints(images, action, apply, report);
            for (TImageRecord* image : images) {
                const long long n = FilterImagePoints(*image, criteria, action, apply, report);
                if (n < 0)
                    return -1;
                count += n;
            }
            return count;
        case ObjectPointsPage:
            for (TBodyRecord* body : bodies) {
                const long long n = FilterObjectPoints(*body, criteria, action, apply, report);
                if (n < 0)
                    return -1;
                count += n;
            }
            return count;
        case TrianglesPage:
            for (TBodyRecord* body : bodies)
                count += FilterTriangles(*body, criteria, axis, action, apply);
            return count;
        default:
            if (action == FilterAction::Delete)
                return DeleteFilteredImages(images, criteria, apply);
            return FilterImages(images, criteria, action, apply);
        }
    };

    abort_ = false;
    counting_ = true;
    UpdateExecuteButtons();
    Progress->setValue(0);
    Progress->setVisible(true);
    AbortButton->setVisible(true);
    QElapsedTimer clock;
    clock.start();
    // QElapsedTimer measures milliseconds. Calls that come sooner than ProgressInterval after the
    // last update only report !abort_, so the bar and the event loop are refreshed at most once
    // per interval.
    const long long count = run(false, [this, &clock](long long done, long long total) {
        if (clock.elapsed() < ProgressInterval)
            return !abort_;
        clock.restart();
        return progress(done, total);
    });
    counting_ = false;
    finishRun();
    UpdateExecuteButtons();
    if (count < 0)
        return false;
    // Only OK applies. Abort, Help or closing the box leaves the data as counted and the dialog
    // open.
    const int answer = ShowMessageBoxHelp(FilterQuestion(count, actionText), MessageKind::Confirmation,
                                          ButtonSet({MessageButton::OK, MessageButton::Abort, MessageButton::Help}),
                                          helpKeyword(page));
    if (answer != mrOK)
        return false;
    // The applying pass runs without progress and cannot be aborted; its count is not used.
    // applied_ makes reject end the dialog as Accepted.
    run(true, {});
    applied_ = true;
    // The object-point page stamps its objects only; its callers mark the project on the dialog's OK.
    if (page != ObjectPointsPage)
        MarkProjectModifiedFlag();
    // Deleted images have freed records, so the lists are rebuilt to drop items that point to
    // them.
    if (page == ImagesPage && action == FilterAction::Delete)
        FillLists();
    return true;
}

// Only the tick boxes before the boundary row are cleared, together with their new values; from
// and to texts stay. On the images page every row is cleared.
void TFilterPointsForm::NoFilter(int page)
{
    std::vector<Row>& rows = Rows[size_t(page)];
    size_t last = rows.size();
    if (page == ImagePointsPage)
        last = ipRadius;  // radius and identical points keep their state
    else if (page == ObjectPointsPage)
        last = opDistance;
    else if (page == TrianglesPage)
        last = trNormal;
    for (size_t i = 0; i < last; ++i) {
        rows[i].Box->setChecked(false);
        if (rows[i].NewValue)
            rows[i].NewValue->clear();
    }
}

void TFilterPointsForm::SelectAll()
{
    Lists[size_t(PageControl1->currentIndex())]->selectAll();
    UpdateExecuteButtons();
}

// Signals are blocked so the buttons are updated once after all items have flipped, not once for
// each item.
void TFilterPointsForm::ToggleSelection()
{
    QListWidget* list = Lists[size_t(PageControl1->currentIndex())];
    const QSignalBlocker blocker(list);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(!list->item(i)->isSelected());
    UpdateExecuteButtons();
}

// The numbers selector may change many items, so signals are blocked and the buttons are updated
// once afterwards.
void TFilterPointsForm::SelectNumbers()
{
    const int page = PageControl1->currentIndex();
    if (page != ImagePointsPage && page != ImagesPage)
        return;
    QListWidget* list = Lists[size_t(page)];
    {
        const QSignalBlocker blocker(list);
        RunListBoxNumbersSelector(list);
    }
    UpdateExecuteButtons();
}

// During a count every Execute button is disabled; otherwise a page's button is enabled only while
// its list has a selection.
void TFilterPointsForm::UpdateExecuteButtons()
{
    for (size_t page = 0; page < 4; ++page)
        ExecuteButtons[page]->setEnabled(!counting_ && !Lists[page]->selectedItems().isEmpty());
}

// Close is connected here as well, so the button and Esc share this path.
void TFilterPointsForm::reject()
{
    // Mends a dialog ended with Cancel while its count went on to the question and the action, so
    // that the callers refreshed nothing: during a count Esc and "Close" are its "Abort".
    if (counting_) {
        abort_ = true;
        return;
    }
    // Callers refresh their displays only on OK: once anything changed, the dialog ends so.
    done(applied_ ? QDialog::Accepted : QDialog::Rejected);
}
