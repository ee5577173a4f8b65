/*
 * Builds two modal dialogs: a folder chooser and a file-filter dialog. The chooser shows a
 * file-system tree of folders and, when an extension is set, the files with that extension. The
 * filter dialog collects a name text and an optional creation-date range. The chooser's proxy
 * model asks the form's ShellTreeView1AddFolder about each row, so showEvent sets UpperExtension
 * before it refilters. The file-system model lists each level of the path late, so several model
 * signals call keepOpenedInView to scroll back to the opened folder until the user moves the tree,
 * which clears openedAt_. One chooser is kept for the run and destroyed by a post routine before
 * the application object goes.
 */
#include "FolderForms.h"
#include "FrameParts.h"

#include "ModalRun.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace {
// For example "txt" gives ".txt" and ".txt" stays as it is; an empty extension stays empty, so
// callers can still tell that there is none.
QString withLeadingDot(const QString& extension)
{
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}

// A single folder name typed by the user; anything that would leave the current folder is refused.
bool isPlainFolderName(const QString& name)
{
    // "." and ".." would name the current or the parent folder, and an empty text names nothing.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Both separators are refused on every platform, so neither "a/b" nor "..\x" can create a
    // folder anywhere but directly under the current one.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
}  // namespace

int CountFilesWithExtension(const QString& folder, const QString& extension)
{
    if (extension.isEmpty())
        return 0;
    // For example "jpg" gives the pattern "*.jpg".
    const QString pattern = QLatin1Char('*') + withLeadingDot(extension);
    // Plain files only: no folders, no hidden or system entries (letter case ignored as on Windows).
    // Read-only files count too: images on a write-protected medium would otherwise read as none.
    QDir dir(folder, pattern, QDir::NoSort, QDir::Files | QDir::NoDotAndDotDot);
    return static_cast<int>(dir.entryList().size());
}

// Lets the form decide which entries of the file-system model the tree shows.
class TFolderFilterModel : public QSortFilterProxyModel {
public:
    // The proxy keeps references only; it is a child of the form, like the source model, so all
    // three go together.
    TFolderFilterModel(const TSelectDirForm1& form, QFileSystemModel& source, QObject* parent)
        : QSortFilterProxyModel(parent), form_(form), source_(source)
    {
        setSourceModel(&source);
    }
    // The source model has not changed when the extension does, so the filter must be rerun by
    // hand for every row to see the new UpperExtension.
    void Refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // The row's column 0 carries the entry's file information.
        const QModelIndex index = source_.index(row, 0, parent);
        return form_.ShellTreeView1AddFolder(source_.fileInfo(index));
    }

private:
    const TSelectDirForm1& form_;
    QFileSystemModel& source_;
};

TSelectDirForm1::TSelectDirForm1(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select"));
    resize(252, 467);

    model_ = new QFileSystemModel(this);
    // Files are listed by the model too; the proxy decides which of them show.
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path lets the model list everything from the drives down.
    model_->setRootPath(QString());
    filter_ = new TFolderFilterModel(*this, *model_, this);

    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setModel(filter_);
    ShellTreeView1->setHeaderHidden(true);
    // Only the name column stays; the model's size, type and date columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ShellTreeView1, &QTreeView::doubleClicked, this, [this] { BitBtn1Click(); });
    // The model lists each level of the path after the tree has opened at it: the rows it inserts
    // above the folder push it out of view, so the tree scrolls back to it once such a level is
    // listed (after the model's own sorting of the new rows).
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString level = QDir::cleanPath(loaded);
        // For example, with openedAt_ "/home/a/b", a loaded "/home/a" counts as above, but
        // "/home/ab" does not, thanks to the added "/". The file-system root always counts.
        const bool above = !openedAt_.isEmpty() && (openedAt_ == level || level == QDir::rootPath() ||
                                                    openedAt_.startsWith(level + QLatin1Char('/')));
        if (above)
            keepOpenedInView();
    });
    // The model sorts newly listed rows later, on a timer of its own: each new order scrolls back too.
    connect(filter_, &QAbstractItemModel::layoutChanged, this, [this] { keepOpenedInView(); });
    connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { keepOpenedInView(); });
    // Once the user moves about in the tree (a press, the scroll bar, a branch opened or closed), the
    // tree stays where the user put it; the tree's own opening of the path does not count.
    const auto userMoved = [this] {
        // keeping_ is set while the form itself moves the tree, so the expansions and scrolls done
        // by OpenAt and keepOpenedInView do not end the keeping.
        if (!keeping_)
            openedAt_.clear();
    };
    connect(ShellTreeView1, &QAbstractItemView::pressed, this, userMoved);
    connect(ShellTreeView1->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, userMoved);
    connect(ShellTreeView1, &QTreeView::expanded, this, userMoved);
    connect(ShellTreeView1, &QTreeView::collapsed, this, userMoved);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(105);
    Label1 = new QLabel(QStringLiteral("New directory"), Panel1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setFixedWidth(185);
    BitBtn3 = new QPushButton(QStringLiteral("+"), Panel1);
    BitBtn3->setToolTip(QStringLiteral("New directory"));
    BitBtn3->setFixedSize(27, 27);
    // As the default button, Return in Edit1 creates the folder instead of closing the dialog with
    // OK.
    BitBtn3->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setFixedSize(95, 27);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), Panel1);
    BitBtn2->setFixedSize(95, 27);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Abort gives mrAbort, while Esc or closing the window goes through reject and gives mrCancel,
    // so a caller can tell the two apart.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrAbort); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });

    auto* newRow = new QHBoxLayout;
    newRow->addWidget(Edit1);
    newRow->addWidget(BitBtn3);
    newRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(BitBtn1);
    buttonRow->addWidget(BitBtn2);
    buttonRow->addStretch();
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label1);
    panelLayout->addLayout(newRow);
    panelLayout->addLayout(buttonRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ShellTreeView1, 1);
    layout->addWidget(Panel1);
}

TSelectDirForm1::~TSelectDirForm1() = default;

bool TSelectDirForm1::ShellTreeView1AddFolder(const QFileInfo& entry) const
{
    // Folders always show so that the user can walk the tree. A file shows only when its suffix,
    // capitalised and dotted, equals UpperExtension: for example "photo.Jpg" gives ".JPG".
    if (entry.isDir())
        return true;
    return !UpperExtension.isEmpty() && (QLatin1Char('.') + entry.suffix().toUpper()) == UpperExtension;
}

QString TSelectDirForm1::CurrentPath() const
{
    // The tree's indexes belong to the proxy and must be mapped before the source model is asked.
    const QModelIndex current = filter_->mapToSource(ShellTreeView1->currentIndex());
    if (!current.isValid())
        return QString();
    const QFileInfo info = model_->fileInfo(current);
    // On a file entry the result is the folder that holds it, so OK on a listed file chooses its
    // folder.
    return info.isDir() ? model_->filePath(current) : info.absolutePath();
}

void TSelectDirForm1::keepOpenedInView()
{
    if (openedAt_.isEmpty())
        return;
    // The zero timer defers the scroll until the model and view have handled the current change.
    // openedAt_ is tested again because the user may have moved the tree meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (openedAt_.isEmpty())
            return;
        keeping_ = true;  // scrolling to it opens its parents
        ShellTreeView1->scrollTo(ShellTreeView1->currentIndex());
        keeping_ = false;
    });
}

void TSelectDirForm1::OpenAt(const QString& folder)
{
    const QModelIndex source = model_->index(QDir::cleanPath(folder));
    const QModelIndex index = filter_->mapFromSource(source);
    // A path the model does not know, or one the filter hides, leaves both the tree and openedAt_
    // unchanged.
    if (!index.isValid())
        return;
    keeping_ = true;
    ShellTreeView1->setCurrentIndex(index);
    ShellTreeView1->expand(index);
    ShellTreeView1->scrollTo(index);
    keeping_ = false;
    // The path is stored cleaned, to match the cleaned paths that directoryLoaded reports.
    openedAt_ = QDir::cleanPath(model_->filePath(source));
}

void TSelectDirForm1::showEvent(QShowEvent* event)
{
    // A restore keeps the fields, the filter and the tree position as the user left them.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The order matters: UpperExtension is set before Refilter, and Refilter runs before OpenAt,
    // so that the folder's index exists in the proxy.
    FileCount = 0;
    UpperExtension = withLeadingDot(Extension).toUpper();
    setWindowTitle(Extension.isEmpty() ? QStringLiteral("Select") : QStringLiteral("Select *") + Extension);
    filter_->Refilter();
    OpenAt(Folder.isEmpty() ? QCoreApplication::applicationDirPath() : Folder);
    QDialog::showEvent(event);
}

void TSelectDirForm1::hideEvent(QHideEvent* event)
{
    // Once the dialog is hidden, model signals no longer scroll the tree.
    openedAt_.clear();
    QDialog::hideEvent(event);
}

void TSelectDirForm1::reject()
{
    done(mrCancel);
}

void TSelectDirForm1::BitBtn1Click()
{
    const QString path = CurrentPath();
    // With no current entry, Folder keeps the value it came in with, and FileCount counts the
    // files there.
    if (!path.isEmpty())
        Folder = path;
    FileCount = CountFilesWithExtension(Folder, Extension);
    done(mrOK);
}

void TSelectDirForm1::BitBtn3Click()
{
    const QString name = Edit1->text();
    const QString parentPath = CurrentPath();
    // A refused name or no current entry does nothing, and the typed text stays in Edit1.
    if (!isPlainFolderName(name) || parentPath.isEmpty())
        return;
    const QModelIndex created = model_->mkdir(model_->index(parentPath), name);
    // If mkdir fails, the index is invalid and the tree and Edit1 are left unchanged.
    if (!created.isValid())
        return;
    // The new folder becomes current, is opened and is kept in view while the model lists it.
    OpenAt(model_->filePath(created));
    Edit1->clear();
}

namespace {
std::unique_ptr<TSelectDirForm1>& selectDirSlot()
{
    static std::unique_ptr<TSelectDirForm1> form;
    return form;
}
}  // namespace

void ResetFolderForms()
{
    selectDirSlot().reset();
}

TSelectDirForm1& SelectDirForm1()
{
    auto& form = selectDirSlot();
    if (!form) {
        form = std::make_unique<TSelectDirForm1>();
        // Widgets must go before the application object does.
        static const bool cleanupRegistered = [] {
            qAddPostRoutine(ResetFolderForms);
            return true;
        }();
        (void)cleanupRegistered;
    }
    return *form;
}

TFilterFileForm::TFilterFileForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File filter"));
    resize(355, 244);

    Label1 = new QLabel(QStringLiteral("Fil extension"), this);
    Edit1 = new QLineEdit(this);
    // The extension is only shown, yet ReadFilterSettings still copies Edit1 back into Extension.
    Label1->setEnabled(false);
    Edit1->setEnabled(false);
    Label2 = new QLabel(QStringLiteral("Text"), this);
    Edit2 = new QLineEdit(this);
    Label3 = new QLabel(QStringLiteral("Created after"), this);
    DateTimeCheck1 = new QCheckBox(this);
    DateTimePicker1 = new QDateTimeEdit(this);
    Label4 = new QLabel(QStringLiteral("Created before"), this);
    DateTimeCheck2 = new QCheckBox(this);
    DateTimePicker2 = new QDateTimeEdit(this);
    for (QDateTimeEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        picker->setEnabled(false);
    }
    connect(DateTimeCheck1, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    connect(DateTimeCheck2, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn1->setFixedSize(97, 29);
    BitBtn2->setFixedSize(97, 29);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Unlike the folder chooser, this Abort button gives mrCancel.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(DateTimeCheck1, 2, 1);
    grid->addWidget(DateTimePicker1, 2, 2);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(DateTimeCheck2, 3, 1);
    grid->addWidget(DateTimePicker2, 3, 2);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // At the start there is no lower bound (the picker's least value), and the upper bound is the
    // moment the form was built.
    CreatedAfter = DateTimePicker1->minimumDateTime();
    CreatedBefore = QDateTime::currentDateTime();
}

TFilterFileForm::~TFilterFileForm() = default;

void TFilterFileForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    CentreOverMainWindow(*this);
    // The fields refill the controls on each open, while the check boxes keep the state they last
    // had.
    Edit1->setText(Extension);
    Edit2->setText(FilterText);
    DateTimePicker1->setDateTime(CreatedAfter);
    DateTimePicker2->setDateTime(CreatedBefore);
    QDialog::showEvent(event);
}

bool TFilterFileForm::ReadFilterSettings()
{
    Extension = Edit1->text();
    FilterText = Edit2->text();
    // An unchecked box gives the picker's outer bound, so that side of the range lets every date
    // through.
    CreatedAfter = DateTimeCheck1->isChecked() ? DateTimePicker1->dateTime() : DateTimePicker1->minimumDateTime();
    CreatedBefore = DateTimeCheck2->isChecked() ? DateTimePicker2->dateTime() : DateTimePicker2->maximumDateTime();
    // The settings are never refused, so OK always closes the dialog.
    return true;
}

void TFilterFileForm::reject()
{
    done(mrCancel);
}

void TFilterFileForm::BitBtn1Click()
{
    if (ReadFilterSettings())
        done(mrOK);
}
