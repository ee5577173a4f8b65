/*
 * Runs a point-cloud measurement from a docked frame: a list of the project's images, three labels
 * that cycle the point operator, method and matching settings when clicked, an area given as an
 * image pixel raster or an object XY raster, and a target object. PrepareFrame fills the lists and
 * seeds the two rasters, which are static and shared by every instance. ShowArea writes the chosen
 * raster into the edits, and ReadArea reads them back. ButtonMeasureClick runs RunPointCloudRaster
 * on the selected image. During the run, an application-wide event filter swallows user input and
 * turns Esc into the abort flag that the run's abort hook polls.
 */
#include "TFramePointCloud.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "EditableCombo.h"
#include "FrameParts.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "KeyChoiceList.h"
#include "MeasureFrameParts.h"
#include "MeasureProgress.h"
#include "MessageForms.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectRows.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TmcmImage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The help keyword both message boxes of this frame pass along with their Help button.
const QString kCloudHelpKeyword = QStringLiteral("Messen_Punktwolke");
// Measure is enabled and runs only while FunctionSettings.ObjectMeasureMode equals this value.
constexpr int kCloudTinMethod = 3;  // "Monoplotting TIN"

// User input while a run processes window messages: only Esc gets through (it asks to abort), and
// whatever a modal question needs.
bool cloudUserInput(QEvent::Type type)
{
    // Key, mouse, wheel and close events count as input; paint, timer and all other events return
    // false, so windows still repaint and progress still shows while the run pumps messages.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}
}  // namespace

// Static, so the last area survives closing and reopening the frame; PrepareFrame resets
// ImageRaster only when there is a current image.
TImageRaster TFramePointCloud::ImageRaster;
TObjectRaster TFramePointCloud::ObjectRaster;

TFramePointCloud::TFramePointCloud(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel;
    spFrameHelp = NewFrameToolButton(QStringLiteral("?"));
    spCloseFrame = NewFrameToolButton(QStringLiteral("x"));
    MarkFrameClose(spCloseFrame);
    AddFrameTitle(layout, Panel2, {spFrameHelp, spCloseFrame});

    GroupBox2 = new QGroupBox;
    auto* images = new QVBoxLayout(GroupBox2);
    // An image row reached with the keys is taken as a click on it.
    CheckListBox1 = NewKeyChoiceList([this](int row) { ImageRowClicked(row); });
    CheckListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With WidgetShortcut, Ctrl+A works only while the list has focus; ActionsContextMenu also
    // lists it on right-click, and InitFrame reaches it as the list's first action.
    auto* selectAll = new QAction(CheckListBox1);
    selectAll->setObjectName(QStringLiteral("AlleAuswaehlen1"));
    selectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    selectAll->setShortcutContext(Qt::WidgetShortcut);
    CheckListBox1->addAction(selectAll);
    images->addWidget(CheckListBox1);
    layout->addWidget(GroupBox2, 1);

    GroupBox1 = new QGroupBox;
    auto* method = new QGridLayout(GroupBox1);
    Label5 = new QLabel;
    Label2 = new QLabel;
    Label7 = new QLabel;
    Label9 = new QLabel;
    Label3 = new QLabel;
    Label4 = new QLabel;
    Label6 = new QLabel;
    method->addWidget(Label5, 0, 0);
    method->addWidget(Label2, 0, 1);
    method->addWidget(Label7, 1, 0);
    method->addWidget(Label9, 1, 1);
    method->addWidget(Label3, 2, 0);
    method->addWidget(Label4, 2, 1);
    method->addWidget(Label6, 2, 2);
    ButtonMeasure = new QPushButton;
    ButtonMeasure->setCheckable(true);
    method->addWidget(ButtonMeasure, 3, 0, 1, 3);
    layout->addWidget(GroupBox1);
    // These labels act as buttons: eventFilter cycles their setting on mouse release.
    for (QLabel* l : {Label2, Label9, Label4})
        l->installEventFilter(this);

    GroupBox4 = new QGroupBox;
    auto* area = new QGridLayout(GroupBox4);
    ComboBox1 = new QComboBox;
    area->addWidget(ComboBox1, 0, 0);
    Edit2 = new QLineEdit;
    Edit3 = new QLineEdit;
    Edit4 = new QLineEdit;
    Edit5 = new QLineEdit;
    Edit7 = new QLineEdit;
    Edit8 = new QLineEdit;
    const char* heads[] = {"Min", "Max", "Delta X", "Delta Y"};
    for (int i = 0; i < 4; ++i)
        area->addWidget(new QLabel(QString::fromUtf8(heads[i])), 0, i + 1);
    area->addWidget(new QLabel(QStringLiteral("X")), 1, 0);
    area->addWidget(new QLabel(QStringLiteral("Y")), 2, 0);
    // The edits sit under Min, Max, Delta X and Delta Y, so Delta Y's edit (Edit8) goes in column
    // 4 of the Y row; ShowArea and ReadArea take them in the order Edit2, Edit3, Edit4, Edit5,
    // Edit7, Edit8 as XMin, XMax, YMin, YMax, step X, step Y.
    area->addWidget(Edit2, 1, 1);
    area->addWidget(Edit3, 1, 2);
    area->addWidget(Edit7, 1, 3);
    area->addWidget(Edit4, 2, 1);
    area->addWidget(Edit5, 2, 2);
    area->addWidget(Edit8, 2, 4);
    Label1 = new QLabel;
    Label16 = new QLabel;
    area->addWidget(Label1, 3, 0);
    area->addWidget(Label16, 3, 1);
    Label14 = new QLabel;
    ComboBox2 = new QComboBox;
    // Editable, so a name that is not yet in the list can be typed as the target.
    MakeEditableCombo(ComboBox2);
    area->addWidget(Label14, 4, 0);
    area->addWidget(ComboBox2, 4, 1, 1, 4);
    layout->addWidget(GroupBox4);

    Panel1 = new QPushButton;
    layout->addWidget(Panel1);

    ShowError = [](const QString& text) {
        ShowMessageBoxHelp(text, MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                           kCloudHelpKeyword);
    };
    // True only for Yes; No or closing the box lets the run go on.
    AskAbort = [] {
        return ShowMessageBoxHelp(QStringLiteral("Abort measurement?"), MessageKind::Confirmation,
                                  ButtonSet({MessageButton::Yes, MessageButton::No}), kCloudHelpKeyword) == mrYes;
    };

    // The title's x and the bottom Close button do the same thing, and do nothing when no Closed
    // handler is set.
    auto close = [this] {
        if (Closed)
            Closed();
    };
    connect(spCloseFrame, &QToolButton::clicked, this, close);
    connect(Panel1, &QPushButton::clicked, this, close);
    connect(spFrameHelp, &QToolButton::clicked, this, [this] {
        if (Help)
            Help();
    });
    connect(selectAll, &QAction::triggered, this, [this] {
        for (int i = 0; i < CheckListBox1->count(); ++i)
            CheckListBox1->item(i)->setCheckState(Qt::Checked);
    });
    connect(CheckListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ImageRowClicked(CheckListBox1->row(item)); });
    // Switching between Image and Object rewrites the edits from the stored raster, so values
    // typed but never read are dropped.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ShowArea(); });
    connect(ButtonMeasure, &QPushButton::clicked, this, &TFramePointCloud::ButtonMeasureClick);
}

TFramePointCloud::~TFramePointCloud()
{
    if (running_)
        qApp->removeEventFilter(this);
}

void TFramePointCloud::InitFrame()
{
    Panel2->setText(QStringLiteral("Point cloud"));
    spCloseFrame->setToolTip(QStringLiteral("Close"));
    Panel1->setText(QStringLiteral("Close"));
    spFrameHelp->setToolTip(QStringLiteral("Help"));
    GroupBox2->setTitle(QStringLiteral("Images"));
    CheckListBox1->actions().first()->setText(QStringLiteral("Select &all"));
    GroupBox1->setTitle(QStringLiteral("Method"));
    Label5->setText(QStringLiteral("Method"));
    Label7->setText(QStringLiteral("3D calculation"));
    Label3->setText(QStringLiteral("Matching:"));
    Label6->setText(QStringLiteral("r = 0"));
    for (QLabel* l : {Label2, Label9, Label4})
        l->setToolTip(QStringLiteral("Click for next option"));
    ButtonMeasure->setText(QStringLiteral("Start"));
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    GroupBox4->setTitle(QStringLiteral("Dimensions"));
    ComboBox1->clear();
    // Index 0 is the image raster and 1 the object raster; the code tests currentIndex() != 1, so
    // a missing selection counts as image.
    ComboBox1->addItems({QStringLiteral("Image"), QStringLiteral("Object")});
    ComboBox1->setCurrentIndex(0);
    Label1->setText(QStringLiteral("Count"));
    Label14->setText(QStringLiteral("Target object"));
}

void TFramePointCloud::ShowMethods()
{
    const int method = FunctionSettings.ObjectMeasureMode;
    // Each setting is clamped to the last name, so an out-of-range stored value shows the last
    // entry rather than indexing past the table.
    Label2->setText(PointOperatorNames[std::min<size_t>(AlgorithmSettings.Algorithm, PointOperatorNames.size() - 1)]);
    Label9->setText(ObjectMeasureModeNames[std::min<size_t>(method, ObjectMeasureModeNames.size() - 1)]);
    Label4->setText(StereoMatchingNames[std::min<size_t>(FunctionSettings.StereoMatchingMode, StereoMatchingNames.size() - 1)]);
    Label6->setVisible(FunctionSettings.StereoMatchingMode != 0);
    ButtonMeasure->setText(QStringLiteral("Measure"));
    // Example: method 3 enables Measure and greys the operator label, and eventFilter then ignores
    // clicks on it because it checks isEnabled.
    ButtonMeasure->setEnabled(method == kCloudTinMethod);
    Label2->setEnabled(method == 0);
}

void TFramePointCloud::CycleOperator()
{
    // Wraps over seven values: 6 + 1 gives 0.
    AlgorithmSettings.Algorithm = std::uint8_t((AlgorithmSettings.Algorithm + 1) % 7);
    Label2->setText(PointOperatorNames[std::min<size_t>(AlgorithmSettings.Algorithm, PointOperatorNames.size() - 1)]);
}

void TFramePointCloud::CycleMethod()
{
    // Six methods, 0 to 5; ShowMethods then re-enables Measure and the operator label to match.
    FunctionSettings.ObjectMeasureMode = std::uint8_t((FunctionSettings.ObjectMeasureMode + 1) % 6);
    ShowMethods();
}

void TFramePointCloud::CycleMatching()
{
    FunctionSettings.StereoMatchingMode = std::uint8_t((FunctionSettings.StereoMatchingMode + 1) % 3);
    Label4->setText(StereoMatchingNames[FunctionSettings.StereoMatchingMode]);
}

void TFramePointCloud::PrepareFrame()
{
    ImageWindowHost().UpdateQuickHelp(7);
    ShowMethods();
    CheckListBox1->clear();
    // Rows follow ProjectImages order, so a row number is the image index used by ImageRowClicked
    // and ButtonMeasureClick.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        auto* item = new QListWidgetItem(ProjectImages.Key(i), CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    ComboBox2->clear();
    AddProjectObjectRows(ComboBox2);
    ComboBox2->setCurrentIndex(RowOfObject(ComboBox2, CurrentObject));
    if (CurrentImage) {
        const TmcmImage* picture = CurrentImage->Picture.get();
        // Without a loaded picture, the size comes from the interior orientation's Sx and Sy.
        // Pixel indices run from 0, so a width of 4000 gives XMax 3999, with both steps reset to
        // 1.
        const int width = picture && !picture->IsEmpty() ? picture->Width() : CurrentImage->Orientation.Interior.Sx;
        const int height = picture && !picture->IsEmpty() ? picture->Height() : CurrentImage->Orientation.Interior.Sy;
        ImageRaster = {0, width - 1, 0, height - 1, 1, 1};
    }
    if (CurrentObject && CurrentObject->Points) {
        const TCoordinateListXYZ& list = *CurrentObject->Points;
        // The object area is the current object's point list extents and spacing; with no point
        // list it collapses to a zero area with step 1.
        ObjectRaster = {list.MinX, list.MaxX, list.MinY, list.MaxY, list.SpacingX, list.SpacingY};
    } else {
        ObjectRaster = {0.0, 0.0, 0.0, 0.0, 1.0, 1.0};
    }
    ShowArea();
}

void TFramePointCloud::CleanUp()
{
    // Only unchecks the button; a running measurement is not stopped here.
    ButtonMeasure->setChecked(false);
}

void TFramePointCloud::ShowArea()
{
    QLineEdit* edits[] = {Edit2, Edit3, Edit4, Edit5, Edit7, Edit8};
    if (ComboBox1->currentIndex() != 1) {
        const TImageRaster& r = ImageRaster;
        const int values[] = {r.XMin, r.XMax, r.YMin, r.YMax, r.XStep, r.YStep};
        for (int i = 0; i < 6; ++i) {
            edits[i]->setText(QString::number(values[i]));
            // In image mode, any tooltip or style the edits carry from the object view is cleared
            // before showing the integer pixel values.
            edits[i]->setToolTip(QString());
            edits[i]->setStyleSheet(QString());
        }
        Label16->setText(QString::number(ImageRasterShownCount(r)));
        return;
    }
    const TObjectRaster& r = ObjectRaster;
    const int unit = LayoutSettings.MetricUnitsObject, decimals = LayoutSettings.DecimalsObject;
    const double big = 1.7e308;
    ShowValueInEdit(Edit2, r.XMin, -big, big, LengthFamily, unit, 0, decimals, true);
    // Each maximum is bounded below by its minimum, and each step lies between 1e-30 and the width
    // of its range. Example: X from 10 to 50 allows a step up to 40.
    ShowValueInEdit(Edit3, r.XMax, r.XMin, big, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit4, r.YMin, -big, big, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit5, r.YMax, r.YMin, big, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit7, r.DX, 1e-30, r.XMax - r.XMin, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit8, r.DY, 1e-30, r.YMax - r.YMin, LengthFamily, unit, 0, decimals, true);
    Label16->setText(FloatToText(0, 0, ObjectRasterShownCount(r)));
}

bool TFramePointCloud::ReadArea()
{
    if (ComboBox1->currentIndex() != 1) {
        TImageRaster r;
        int* fields[] = {&r.XMin, &r.XMax, &r.YMin, &r.YMax, &r.XStep, &r.YStep};
        QLineEdit* edits[] = {Edit2, Edit3, Edit4, Edit5, Edit7, Edit8};
        // Every field must parse as an integer or the read fails and ImageRaster keeps its old
        // values; no range check is made here.
        for (int i = 0; i < 6; ++i)
            if (!TextToInt(edits[i]->text().trimmed(), *fields[i]))
                return false;
        ImageRaster = r;
        return true;
    }
    const int unit = LayoutSettings.MetricUnitsObject;
    const double big = 1.7e308;
    TObjectRaster r;
    // Unbounded minima: the widest range the reader takes.
    if (!ReadLengthFromEdit(Edit2, r.XMin, unit, -big, big) || !ReadLengthFromEdit(Edit3, r.XMax, unit, r.XMin, big) ||
        !ReadLengthFromEdit(Edit4, r.YMin, unit, -big, big) || !ReadLengthFromEdit(Edit5, r.YMax, unit, r.YMin, big) ||
        !ReadLengthFromEdit(Edit7, r.DX, unit, 1e-30, r.XMax - r.XMin) ||
        !ReadLengthFromEdit(Edit8, r.DY, unit, 1e-10, r.YMax - r.YMin))
        return false;
    ObjectRaster = r;
    return true;
}

void TFramePointCloud::ImageRowClicked(int row)
{
    if (row < 0 || row >= ProjectImages.Count())
        return;
    CurrentImage = ProjectImages.Object(row);
    if (CurrentImage) {
        const TmcmImage* picture = CurrentImage->Picture.get();
        // A clicked image with a picture resets the pixel area to the whole picture but keeps the
        // steps; without a picture the area stays as it was.
        if (picture && !picture->IsEmpty())
            ImageRaster = {0, picture->Width() - 1, 0, picture->Height() - 1, ImageRaster.XStep, ImageRaster.YStep};
    }
    ShowArea();
}

bool TFramePointCloud::eventFilter(QObject* watched, QEvent* event)
{
    // While a run is active, input to any other object is eaten unless a modal box is up, so the
    // abort question and error box can still be answered. The frame's own events pass.
    if (running_ && watched != this && cloudUserInput(event->type()) && !QApplication::activeModalWidget()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            MeasureAbortFlag = true;
        return true;
    }
    // A release on an enabled cycling label advances its setting; the event still goes on to
    // QWidget's filter afterwards.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && label->isEnabled()) {
            if (label == Label2)
                CycleOperator();
            else if (label == Label9)
                CycleMethod();
            else if (label == Label4)
                CycleMatching();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFramePointCloud::ButtonMeasureClick()
{
    // processEvents in the progress hook could otherwise reach here a second time mid-run.
    if (running_)
        return;
    // Clicking a checkable button checks it; it stays checked only for the length of a run.
    ButtonMeasure->setChecked(false);
    if (FunctionSettings.ObjectMeasureMode != kCloudTinMethod || !ReadArea())
        return;
    // Tabbing into the list makes a row current without selecting it; only a selected row is worked on.
    const QListWidgetItem* item = CheckListBox1->currentItem();
    const int row = item && item->isSelected() ? CheckListBox1->row(item) : -1;
    // The selected row names the image; the rows' check marks play no part.
    TImageRecord* image = row >= 0 && row < ProjectImages.Count() ? ProjectImages.Object(row) : nullptr;
    // Trimmed: object files read names trimmed, so " Wall" would come back as "Wall", no longer its own name.
    const QString name = ComboBox2->currentText().trimmed();
    // Without a loaded picture or a target name, the click does nothing and gives no message.
    if (!image || !image->Picture || image->Picture->IsEmpty() || name.isEmpty())
        return;

    TPointCloudRun run;
    run.ObjectRaster = ComboBox1->currentIndex() == 1;
    run.Image = ImageRaster;
    run.Object = ObjectRaster;
    run.Picture = image;
    run.Surface = CurrentObject;
    run.TargetName = name;
    run.Target = ObjectOfShownRow(ComboBox2);
    // Cleared first so an Esc left over from before cannot abort the new run.
    MeasureAbortFlag = false;
    TRasterRunHooks hooks;
    // Pumping events here lets the progress bar repaint and lets Esc reach eventFilter.
    hooks.Progress = [](int percent) {
        Services().SetProgressPosition(percent);
        QCoreApplication::processEvents();
    };
    // Mends the question coming back after every row once answered No: the flag goes with the question.
    hooks.Abort = [this] { return MeasureAbortFlag.exchange(false) && AskAbort && AskAbort(); };

    // running_ and the application-wide filter bracket only the call; from the uncheck after it,
    // user input flows normally again.
    running_ = true;
    ButtonMeasure->setChecked(true);
    qApp->installEventFilter(this);
    Services().ShowProgressBar();
    TBodyRecord* target = nullptr;
    QString message;
    // What went wrong comes back in the message; the status adds nothing the frame shows.
    RunPointCloudRaster(ProjectObjects, run, hooks, target, message);
    Services().HideProgressBar();
    qApp->removeEventFilter(this);
    running_ = false;
    MeasureAbortFlag = false;
    ButtonMeasure->setChecked(false);

    // The error is shown after the filter is gone and the button is reset.
    if (!message.isEmpty() && ShowError)
        ShowError(message);
    // The run may have created a new target, so the combo is refilled. The shown row moves to the
    // returned target, and the typed text is restored afterwards. Example: a new name typed as
    // Wall2 is still shown after the refill.
    const QString chosen = ComboBox2->currentText();
    const TBodyRecord* shown = target ? target : ObjectOfShownRow(ComboBox2);
    ComboBox2->clear();
    AddProjectObjectRows(ComboBox2);
    ComboBox2->setCurrentIndex(RowOfObject(ComboBox2, shown));
    ComboBox2->setCurrentText(chosen);
    // Changed runs only when the run returned a target body.
    if (target && Changed)
        Changed();
}
