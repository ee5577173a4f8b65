/*
 * A modal dialog that shows the open project's file name, file date, operator, description, and
 * its counts of images, objects, cameras, stereo models and templates, with memory figures for
 * images, windows and the machine. The constructor builds the grid of captions and values, and
 * showEvent fills it through FormShow from CurrentProject and the project lists. BitBtn1Click
 * writes the operator, the description and the two hidden flags back into the project, marks it
 * modified and, if the tick changed, sets the file's read-only attribute. fileExists_ and
 * readOnlyAtShow_ carry the file's state from FormShow to BitBtn1Click.
 */
#include "ProjectForm.h"
#include "EditText.h"
#include "FrameParts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "AlgorithmBlock.h"
#include "Bodies.h"
#include "ProgramState.h"
#include "ProjectInfo.h"
#include "Services.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"

TProjectForm::TProjectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectForm"));
    setWindowTitle(QStringLiteral("Project information"));
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);
    int row = 0;
    // Puts the caption in grid column column*2 and the widget next to it, so column 1 fills grid
    // columns 2 and 3. The lambda captures row by reference, so the caller must advance row itself
    // after each line.
    auto add = [&](const char* caption, QWidget* widget, int column = 0) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, column * 2);
        grid->addWidget(widget, row, column * 2 + 1);
    };
    Label4 = new QLabel(this);
    Label4->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setToolTip(QStringLiteral("Windows Explorer"));
    Button1->setFixedWidth(32);
    add("File name:", Label4);
    // The folder button takes grid column 3 of the file-name row, and row++ moves on only after it
    // is placed.
    grid->addWidget(Button1, row++, 3, Qt::AlignLeft);
    Label12 = new QLabel(this);
    add("Date:", Label12);
    ++row;
    Edit1 = new QLineEdit(this);
    add("Operator:", Edit1);
    ++row;
    CheckBox1 = new QCheckBox(this);
    add("Read only:", CheckBox1);
    ++row;
    CheckBox2 = new QCheckBox(QStringLiteral("Write protection"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Unblock project"), this);
    // These two boxes are never added to a layout, but FormShow and BitBtn1Click still pass their
    // ticks through, so the project's WriteProtected and Unblocked flags come back as they were
    // loaded.
    CheckBox2->hide();
    CheckBox3->hide();
    grid->addWidget(new QLabel(QStringLiteral("Description:"), this), row++, 0);
    Memo1 = new QPlainTextEdit(this);
    // The description spans one row and all four grid columns, under its caption.
    grid->addWidget(Memo1, row++, 0, 1, 4);

    auto value = [this] { return new QLabel(this); };
    LabelImages = value();
    LabelBitmaps = value();
    add("Images:", LabelImages);
    add("Bitmaps:", LabelBitmaps, 1);
    ++row;
    LabelObjects = value();
    LabelWindows = value();
    add("Objects:", LabelObjects);
    add("Windows:", LabelWindows, 1);
    ++row;
    LabelCameras = value();
    LabelTotalRam = value();
    add("Cameras:", LabelCameras);
    add("Total RAM:", LabelTotalRam, 1);
    ++row;
    LabelModels = value();
    LabelAvailable = value();
    add("Stereo models:", LabelModels);
    add("Available:", LabelAvailable, 1);
    ++row;
    LabelTemplates = value();
    Label27 = value();
    add("Templates:", LabelTemplates);
    add("Tevo:", Label27, 1);
    ++row;

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);
    main->addLayout(buttons);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TProjectForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TProjectForm::Button1Click);
    connect(BitBtn3, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Projekt_Eigenschaften"));
    });
    resize(520, 480);
}

TProjectForm::~TProjectForm() = default;

void TProjectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from minimized skips FormShow, so the fields keep what the user has typed instead
    // of being reloaded from the project.
    if (IsMinimizeOrRestore(event))
        return;
    FormShow();
}

void TProjectForm::FormShow()
{
    const TProjectParameters* project = CurrentProject.get();
    // With no open project, every field keeps what it held before.
    if (!project)
        return;
    Edit1->setText(project->Operator);
    Label4->setText(project->FileName);
    CheckBox2->setChecked(project->WriteProtected);
    CheckBox3->setChecked(project->Unblocked);
    const QFileInfo info(project->FileName);
    // An empty name or a path that is not a regular file counts as no file: the date stays blank
    // and the read-only box is disabled.
    fileExists_ = !project->FileName.isEmpty() && info.isFile();
    // Remembered so that OK changes the attribute only when the user actually flipped the tick.
    readOnlyAtShow_ = fileExists_ && IsFileReadOnly(project->FileName);
    Label12->setText(fileExists_ ? info.lastModified().date().toString(SystemFormatSettings().ShortDateFormat) : QString());
    CheckBox1->setChecked(readOnlyAtShow_);
    CheckBox1->setEnabled(fileExists_);
    // A project without a description list shows an empty memo.
    SetEditLines(*Memo1, project->Description ? *project->Description : QStringList());

    LabelImages->setText(QString::number(ProjectImages.Count()));
    LabelObjects->setText(QString::number(ProjectObjects.Count()));
    LabelCameras->setText(QString::number(ProjectCameras.Count()));
    LabelModels->setText(QString::number(ProjectModels.Count()));
    LabelTemplates->setText(QString::number(TemplateHost().TemplateCount(TemplateListTemplates)));
    // Recomputes the image and window memory totals before they are read on the next two lines.
    UpdateImageMemory(ProjectImages);
    // Project figures are shown with 2 decimals; the machine figures below use whole megabytes.
    LabelBitmaps->setText(FormatMegabytes(ProjectImages.ImageMemoryTotal, 2));
    LabelWindows->setText(FormatMegabytes(ProjectImages.WindowMemoryTotal, 2));
    const TMemoryStatus memory = ReadMemoryStatus();
    LabelTotalRam->setText(FormatMegabytes(memory.Total, 0));
    LabelAvailable->setText(FormatMegabytes(memory.Available, 0));
    Label27->setText(FormatMegabytes(memory.WorkingSet, 0));
}

void TProjectForm::BitBtn1Click()
{
    TProjectParameters* project = CurrentProject.get();
    if (project) {
        project->Operator = Edit1->text();
        // The description list is created on first save, so a project that had none gets one even
        // when the memo is empty.
        if (!project->Description)
            project->Description = std::make_unique<QStringList>();
        *project->Description = EditLines(*Memo1);
        // Set on every OK, even when nothing was edited.
        project->Modified = true;
        project->WriteProtected = CheckBox2->isChecked();
        project->Unblocked = CheckBox3->isChecked();
        // The file must still exist as a regular file now, not only when the dialog opened. The
        // attribute is written only when the tick differs from its state at show.
        if (fileExists_ && QFileInfo(project->FileName).isFile() && CheckBox1->isChecked() != readOnlyAtShow_)
            SetFileReadOnly(project->FileName, CheckBox1->isChecked());
    }
    // Accepts even when there is no project, in which case nothing was written.
    accept();
}

void TProjectForm::Button1Click()
{
    // Opens the folder that contains the project file through the desktop's file handler; nothing
    // happens if the file does not exist.
    if (CurrentProject && QFileInfo(CurrentProject->FileName).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(CurrentProject->FileName).absolutePath()));
}
