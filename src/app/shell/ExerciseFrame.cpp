/*
 * Builds the docked exercise frame: a file group, a task group with the exercise list, worksheet
 * and web links and Start/Terminate, and a grid of process steps, and wires each widget to its
 * handler. Loading a file fills list_ and the list box. Choosing a row sets current_, and
 * RefreshExercise then shows that exercise's links and steps, moves the exercise folder and
 * rebuilds the button bar. Steps, Start and Terminate act by triggering main-window actions looked
 * up by object name, so they follow the menu's own enabling. The controls' enabling is worked out
 * again from CurrentProject and current_ after each change.
 */
#include "ExerciseFrame.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QToolButton>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ClickLabel.h"
#include "CommandFramework.h"
#include "GreyedReason.h"
#include "LayoutBlock.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "QuickHelp.h"
#include "Settings.h"
#include "UiHelpers.h"

namespace {

constexpr int kExerciseHelpTopic = 23;  // quick-help topic "Exercise"
// Qt's "name (patterns);;name (patterns)" filter form: text files first, all files as the
// fallback.
const QString exerciseFileFilter = QStringLiteral("Text files (*.txt);;All files (*.*)");

// The fallback location of the exercise files, the first folder of the Open dialog and the value
// ReadExerciseFile puts in place of [ProgramDir].
QString exerciseProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

}  // namespace

TFrameExercise::TFrameExercise(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setObjectName(QStringLiteral("FrameExercise"));
    auto* layout = new QVBoxLayout(this);
    // The title row's caption label is kept as Panel2; InitFrame and OpenExercises set its text to
    // Exercises or Assistant.
    const TTitleRow title = AddTitleRow(*layout, QString());
    Panel2 = title.Panel;
    connect(title.Help, &QToolButton::clicked, this,
            [this] { Host().ShowQuickHelp(kExerciseHelpTopic, QStringLiteral("Hilfe_Übungen")); });
    connect(title.Close, &QToolButton::clicked, this, [this] { spCloseFrameClick(); });

    auto* fileBox = new QGroupBox(QStringLiteral("File"), this);
    auto* fileLayout = new QVBoxLayout(fileBox);
    BitBtn1 = new QPushButton(QStringLiteral("Open"), fileBox);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Label3 = new QLabel(QStringLiteral("not loaded"), fileBox);
    // A long file name is shortened to the room there is instead of widening the docked frame.
    Label3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileLayout->addWidget(BitBtn1);
    fileLayout->addWidget(Label3);
    layout->addWidget(fileBox);

    auto* tasks = new QGroupBox(QStringLiteral("Tasks"), this);
    auto* taskLayout = new QVBoxLayout(tasks);
    ListBox1 = new QListWidget(tasks);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // About eight exercises high: the room below goes to the process steps.
    ListBox1->setMaximumHeight(ListBox1->fontMetrics().height() * 9);
    taskLayout->addWidget(ListBox1);
    taskLayout->addWidget(new QLabel(QStringLiteral("Description"), tasks));
    auto* sheet = new TClickLabel(tasks);
    sheet->OnClick = [this] { Label2Click(); };
    // The worksheet and the web page open on a click: shown as links.
    const QString linkStyle = QStringLiteral("color: palette(link); text-decoration: underline;");
    sheet->setStyleSheet(linkStyle);
    sheet->setCursor(Qt::PointingHandCursor);
    sheet->setToolTip(QStringLiteral("Open the worksheet"));
    Label2 = sheet;
    taskLayout->addWidget(Label2);
    taskLayout->addWidget(new QLabel(QStringLiteral("Web site"), tasks));
    auto* web = new TClickLabel(tasks);
    web->OnClick = [this] { Label4Click(); };
    web->setStyleSheet(linkStyle);
    web->setCursor(Qt::PointingHandCursor);
    Label4 = web;
    taskLayout->addWidget(Label4);
    Button1 = new QPushButton(QStringLiteral("Start"), tasks);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Terminate"), tasks);
    Button2->setObjectName(QStringLiteral("Button2"));
    taskLayout->addWidget(Button1);
    taskLayout->addWidget(Button2);
    layout->addWidget(tasks);

    GroupBox3 = new QGroupBox(QStringLiteral("Process steps"), this);
    auto* stepLayout = new QVBoxLayout(GroupBox3);
    StringGrid1 = new QTableWidget(0, 2, GroupBox3);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // RefreshExercise also subtracts column 0's 24 pixels when it sizes the caption column, so
    // both places must change together.
    StringGrid1->setColumnWidth(0, 24);
    StringGrid1->setColumnWidth(1, 160);
    // Rows of one text line and the caption column filling the grid, so that the steps show without
    // a horizontal scroll bar.
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setWordWrap(false);
    stepLayout->addWidget(StringGrid1);
    // Stretch 1: the step box alone takes the height left over by the other groups.
    layout->addWidget(GroupBox3, 1);
    Panel4 = new QPushButton(QStringLiteral("Close"), this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    layout->addWidget(Panel4);
    // Corner shapes collapse their boxes; the file box's carries no hint.
    AddGroupBoxCorner(fileBox);
    for (QGroupBox* box : {tasks, GroupBox3})
        if (QWidget* corner = AddGroupBoxCorner(box))
            corner->setToolTip(QStringLiteral("Show/hide"));

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // selectedRow_ follows the grid's current row, so a double click runs the row last made
    // current; the lambda takes only the signal's first argument, the new row.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row) { selectedRow_ = row; });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Panel4, &QPushButton::clicked, this, [this] { spCloseFrameClick(); });
    // Runs after all widgets exist, because ResetStepSelection reads StringGrid1, which is still
    // empty here.
    InitFrame();
}

TFrameExercise::~TFrameExercise() = default;

void TFrameExercise::InitFrame()
{
    Panel2->setText(QStringLiteral("Exercises"));
    ResetStepSelection();
    current_ = nullptr;
    // current_ is cleared before kept_ is freed because current_ may point into kept_.
    kept_.reset();
    OpenFolder = exerciseProgramFolder();
}

QList<QAction*> TFrameExercise::topMenus() const
{
    // These menu-bar actions are the roots from which ReadExerciseFile resolves step and button
    // paths; the list is empty when the frame is not inside a QMainWindow or the window has no
    // menu bar.
    auto* main = qobject_cast<QMainWindow*>(window());
    return main && main->menuBar() ? main->menuBar()->actions() : QList<QAction*>{};
}

QAction* TFrameExercise::menuItem(const QString& objectName) const
{
    if (objectName.isEmpty())
        return nullptr;
    const QWidget* main = window();
    // Returns the first action with that object name anywhere under the window. Steps store the
    // object name resolved when the file was read and look it up again here each time they run.
    for (QAction* action : main->findChildren<QAction*>(objectName))
        return action;
    return nullptr;
}

void TFrameExercise::OpenExercises(int kind)
{
    Label2->clear();
    Label4->clear();
    // Kind 0 reads the assistant file; any other value reads the exercise file.
    const QString name = kind == 0 ? QStringLiteral("TevoAssistant.txt") : QStringLiteral("TevoExercises.txt");
    QString file = LocateResourceFile(name);
    // When no resource folder holds the file, the program folder's path is used even if the file
    // is not there; ReadExerciseFile then returns 0 and the list stays empty.
    if (file.isEmpty())
        file = exerciseProgramFolder() + QLatin1Char('/') + name;
    LoadExerciseFile(file);
    Panel2->setText(kind == 0 ? QStringLiteral("Assistant") : QStringLiteral("Exercises"));
    RefreshExercise();
    Host().UpdateQuickHelp(kExerciseHelpTopic, QStringLiteral("Hilfe_Übungen"));
}

int TFrameExercise::LoadExerciseFile(const QString& fileName)
{
    // The chosen exercise stays chosen (its buttons stay on the bar): it outlives the old list.
    for (auto& exercise : list_)
        if (exercise.get() == current_)
            kept_ = std::move(exercise);
    // Clearing list_ frees every other exercise; current_ stays valid through kept_.
    list_.clear();
    const int count = ReadExerciseFile(fileName, &list_, topMenus(), exerciseProgramFolder());
    // Warns once, naming each exercise whose button list went past kMaxExerciseButtons.
    if (const QString note = ButtonsLeftOutMessage(list_); !note.isEmpty())
        ShowMessageBox(note, MessageKind::Warning, ButtonBit(MessageButton::OK));
    // Blocking signals keeps clear() and addItem from emitting currentRowChanged, so loading
    // neither chooses an exercise nor rebuilds the button bar.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (const auto& exercise : list_)
        ListBox1->addItem(exercise->Name);
    fileName_ = fileName;
    showFileName();
    return count;
}

void TFrameExercise::showFileName()
{
    if (fileName_.isEmpty())
        return;
    // Shortened to the label's current width, but never below 40 pixels; resizeEvent calls this
    // again so the text follows the frame's width, and the tooltip keeps the full path.
    Label3->setText(QFontMetrics(Label3->font()).elidedText(fileName_, Qt::ElideMiddle,
                                                            std::max(40, Label3->contentsRect().width())));
    Label3->setToolTip(fileName_);
}

void TFrameExercise::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    showFileName();
}

void TFrameExercise::ResetStepSelection()
{
    // -1 stands for "no row"; it is used only when the grid is empty.
    selectedRow_ = StringGrid1->rowCount() > 0 ? 0 : -1;
    if (StringGrid1->rowCount() > 0)
        StringGrid1->setCurrentCell(0, 1);
}

void TFrameExercise::showEnabling()
{
    // Each field is a reason text, and EnableOrSayWhy applies it to its own control.
    const TExerciseEnabling enabling = ExerciseEnabling(CurrentProject != nullptr, current_ != nullptr);
    EnableOrSayWhy(ListBox1, enabling.List);
    EnableOrSayWhy(Button1, enabling.Start);
    EnableOrSayWhy(Button2, enabling.Terminate);
    EnableOrSayWhy(GroupBox3, enabling.Steps);
}

void TFrameExercise::RefreshView()
{
    showEnabling();
}

void TFrameExercise::DropProject()
{
    // The project is still there while it closes: the frame follows once it has gone.
    QTimer::singleShot(0, this, [this] { showEnabling(); });
}

void TFrameExercise::RefreshExercise()
{
    showEnabling();
    // Without an exercise the links and the grid are emptied, but the button bar is left as it is.
    if (!current_) {
        Label2->clear();
        Label4->clear();
        StringGrid1->setRowCount(0);
        selectedRow_ = -1;
        return;
    }
    Label2->setText(current_->Sheet);
    Label4->setText(current_->WebPage);
    // An exercise without steps hides the grid instead of showing an empty one.
    StringGrid1->setVisible(!current_->Steps.empty());
    StringGrid1->setRowCount(static_cast<int>(current_->Steps.size()));
    for (int i = 0; i < StringGrid1->rowCount(); ++i) {
        StringGrid1->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        StringGrid1->setItem(i, 1, new QTableWidgetItem(current_->Steps[static_cast<size_t>(i)].Caption));
    }
    // The caption column gets the viewport width minus column 0's 24 pixels and a 5-pixel margin,
    // and at least 40; for example, a 200-pixel viewport gives 200 − 24 − 5 = 171.
    StringGrid1->setColumnWidth(1, std::max(40, StringGrid1->viewport()->width() - 24 - 5));
    // Selecting row 0 lets a double click run the first step even before any row has been clicked.
    if (StringGrid1->isVisible() && StringGrid1->rowCount() > 0)
        ResetStepSelection();
    // The exercise's folder becomes the current folder, where the file dialogs start too.
    if (!current_->Directory.isEmpty())
        Host().SetExerciseFolder(current_->Directory);
    // An exercise without buttons leaves an empty bar, not the buttons of the one before.
    Host().ClearButtonToolBar();
    Services().BuildButtonToolBar(*current_);
    // The user tool bar is shown only when the exercise has buttons.
    LayoutHost().SetUserToolBarVisible(!current_->Buttons.empty());
}

void TFrameExercise::ListBox1Click()
{
    // Cleared so that a row of the previous exercise is not used; RefreshExercise then selects row
    // 0 if there are steps.
    selectedRow_ = -1;
    const int row = ListBox1->currentRow();
    // A row out of range, such as -1, leaves the previously chosen exercise in place.
    if (row >= 0 && row < static_cast<int>(list_.size()))
        current_ = list_[static_cast<size_t>(row)].get();
    RefreshExercise();
}

void TFrameExercise::StringGrid1DblClick()
{
    if (!current_ || current_->Steps.empty())
        return;
    // Falls back to the grid's own current row when no row has been tracked.
    const int row = selectedRow_ >= 0 ? selectedRow_ : StringGrid1->currentRow();
    if (row < 0 || row >= static_cast<int>(current_->Steps.size()))
        return;
    // An empty or unknown object name means the step's menu path did not resolve when the file was
    // read; that is reported as a syntax error.
    if (QAction* item = menuItem(current_->Steps[static_cast<size_t>(row)].MenuItem)) {
        // A greyed item runs no more from a step than from the menu; the status bar says why.
        if (!MenuItemChoosable(item)) {
            // The item's own tip tells why only when the item itself is greyed, not its menu.
            Host().ShowStatusText(2, GreyedStepText(QuickHelpMenuKeyword(MenuItemPath(item)),
                                                    item->isEnabled() ? QString() : item->statusTip(),
                                                    CurrentProject != nullptr, CommandMode != 0));
            return;
        }
        item->trigger();
    } else
        ShowMessageBox(QStringLiteral("Syntax error"), MessageKind::Error, ButtonBit(MessageButton::OK));
}

void TFrameExercise::Button1Click()
{
    // Start does nothing while a project is open; otherwise it triggers the action with that
    // object name, if there is one.
    if (CurrentProject)
        return;
    if (QAction* item = menuItem(QStringLiteral("NeuesProjekt1")))
        item->trigger();
    RefreshExercise();
}

void TFrameExercise::Button2Click()
{
    if (!CurrentProject)
        return;
    if (QAction* item = menuItem(QStringLiteral("Projektschliessen1")))
        item->trigger();
    // The selection is reset before the refresh so that the grid starts again at its first step.
    ResetStepSelection();
    RefreshExercise();
    // The exercise's buttons leave the screen with its project instead of staying on a bar that has
    // nothing left to run.
    if (!CurrentProject)
        LayoutHost().SetUserToolBarVisible(false);
}

void TFrameExercise::BitBtn1Click()
{
    QFileDialog dialog(this, QStringLiteral("Open file"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // ExistingFile allows a single file that exists; selectedFiles is still checked for emptiness
    // before first() is used.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(exerciseFileFilter);
    dialog.setDirectory(OpenFolder);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    LoadExerciseFile(file);
    RefreshExercise();
    // The next Open starts in the folder of the file just loaded.
    OpenFolder = QFileInfo(file).absolutePath();
}

void TFrameExercise::Label2Click()
{
    // The worksheet goes to the PDF reader as an argument, never through a command line.
    if (current_ && !Label2->text().isEmpty())
        OpenPdfDocument(ExerciseSheetFile(*current_, ResourceFolders()));
}

void TFrameExercise::Label4Click()
{
    // Only web addresses are opened.
    if (current_ && !current_->WebPage.isEmpty())
        OpenWebPageOrSay(current_->WebPage);
}

void TFrameExercise::spCloseFrameClick()
{
    // The frame is hidden first, the views are refreshed next, and the menu command is ended last.
    Host().ShowFrame(this, false);
    Host().ResetImageWindows(-1);
    Host().UpdateImageTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}

void RegisterExerciseFrame()
{
    // The frame is registered under the same name that its constructor gives it with
    // setObjectName.
    RegisterFrame(QStringLiteral("FrameExercise"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameExercise(host, parent); });
}
