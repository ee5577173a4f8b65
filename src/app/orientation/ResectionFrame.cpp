/*
 * Builds and runs the single-image resection frame: an overview paint box of the image with its
 * points, two check lists pairing image and object control points, a calculation row, and a result
 * panel with six orientation edits and their deviations. The resection state sits in model_, which
 * the frame drives through Prepare, LoadImage, the transfers, InitialValues, Compute, Save and
 * Reset, then shows its values and reports its status codes. Two TResectionCheckListModel
 * instances adapt model_.ImageList and model_.ObjectList to the list views, and their Ticked
 * signal starts automatic transfer. shownTexts_ holds the edit texts ShowValues last wrote, so a
 * key release reads the edits back only when their text really changed. The host calls InitFrame
 * for captions, PrepareFrame when the frame opens, and DropProject or ForgetRecord when data goes
 * away.
 */
#include "ResectionFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "Bodies.h"
#include "CanvasDrawing.h"
#include "CommandContracts.h"
#include "FrameParts.h"
#include "GreyedReason.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StartScreen.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "UiHelperRules.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

// One help keyword serves the quick help, the error boxes and the save questions, so all of them
// lead to the same help topic.
const QString kResectionHelpKeyword = QStringLiteral("Orientierung_Rückwärtsschnitt");

}  // namespace

// ---- Check list model ------------------------------------------------------------------------------

TResectionCheckListModel::TResectionCheckListModel(TResectionCheckList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list)
{
}

// A flat list: only the invisible root has children, one row per entry of the wrapped check list;
// any valid parent reports none.
int TResectionCheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : list_.Count();
}

QVariant TResectionCheckListModel::data(const QModelIndex& index, int role) const
{
    // Rows at or past the list's current count give an empty variant instead of reading beyond the
    // list.
    if (!index.isValid() || index.row() >= list_.Count())
        return {};
    if (role == Qt::DisplayRole)
        return list_.At(index.row()).Text;
    // The tick is read from the wrapped list each time, so the model keeps no check state of its
    // own.
    if (role == Qt::CheckStateRole)
        return list_.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool TResectionCheckListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check-state edits are taken. Any value other than Qt::Checked, a partial check
    // included, stores as unchecked. dataChanged repaints the box, and Ticked tells the frame that
    // the user changed this row, which is where automatic transfer starts.
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= list_.Count())
        return false;
    list_.SetChecked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit Ticked(index.row());
    return true;
}

// Adding ItemIsUserCheckable gives each row a box the user can toggle; without it, clicks would
// never reach setData with CheckStateRole.
Qt::ItemFlags TResectionCheckListModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

// An empty reset pair: the list's contents, and possibly its length, were replaced elsewhere, so
// the views must ask for rowCount and every row again.
void TResectionCheckListModel::Reload()
{
    beginResetModel();
    endResetModel();
}

void TResectionCheckListModel::ChecksChanged()
{
    // Only the ticks changed and the count did not, so one dataChanged over all rows repaints the
    // boxes without resetting selection or scroll position. An empty list is skipped so that
    // index(-1) is never built.
    if (list_.Count() > 0)
        emit dataChanged(index(0), index(list_.Count() - 1), {Qt::CheckStateRole});
}

// ---- Frame -----------------------------------------------------------------------------------------

TFrameResect::TFrameResect(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    // The object name matches the key under which the frame is registered.
    setObjectName(QStringLiteral("FrameResect"));
    auto* layout = new QVBoxLayout(this);
    // "?" shows the frame's quick help, which leads on to the manual.
    const TTitleRow title = AddTitleRow(*layout, QString());
    Panel2 = title.Panel;
    spFrameHelp = title.Help;
    spCloseFrame = title.Close;
    // Passes the frame's number and its help keyword to the host's quick help.
    connect(spFrameHelp, &QToolButton::clicked, this, [this] { Host().ShowQuickHelp(20, kResectionHelpKeyword); });
    spOptions = new QToolButton(this);
    spOptions->setText(QStringLiteral("..."));
    // AddTitleRow has just appended the title row, so it is the layout's last item; the options
    // button goes in at position 1, right after the row's first item. If that item is not a
    // horizontal layout, the button is not placed in the row.
    if (auto* row = qobject_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout()))
        row->insertWidget(1, spOptions);

    // The overview, the image and the control points scroll between the title row and the
    // calculation with its result, which stay in view on a low screen.
    auto* middle = new TFrameMiddle(this);
    // Stretch factor 1 lets the scrolling middle take all spare height, while the calculation and
    // result boxes added later keep their natural size.
    layout->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    GroupBox1 = new QGroupBox(this);
    auto* overview = new QVBoxLayout(GroupBox1);
    PaintBox1 = new QWidget(GroupBox1);
    PaintBox1->setMinimumHeight(150);
    // Paint and mouse handling for the overview run through eventFilter, so the paint box needs no
    // subclass of its own.
    PaintBox1->installEventFilter(this);
    overview->addWidget(PaintBox1);
    parts->addWidget(GroupBox1, 1);

    auto* imageRow = new QHBoxLayout;
    Label1 = new QLabel(this);
    ComboBox1 = new QComboBox(this);
    Button2 = new QPushButton(QStringLiteral("..."), this);
    Button2->setMaximumWidth(30);
    imageRow->addWidget(Label1);
    imageRow->addWidget(ComboBox1, 1);
    imageRow->addWidget(Button2);
    parts->addLayout(imageRow);

    GroupBox2 = new QGroupBox(this);
    auto* method = new QHBoxLayout(GroupBox2);
    Label2 = new QLabel(GroupBox2);
    Label2->setCursor(Qt::PointingHandCursor);
    // Label2 works as a button: a mouse release on it cycles the resection method in eventFilter.
    Label2->installEventFilter(this);
    method->addWidget(Label2);
    parts->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox(this);
    auto* points = new QGridLayout(GroupBox3);
    Label4 = new QLabel(GroupBox3);
    Label5 = new QLabel(GroupBox3);
    Label6 = new QLabel(GroupBox3);
    Label7 = new QLabel(GroupBox3);
    // Label5 and Label7 open the image and object choosers on a mouse release, also through
    // eventFilter.
    for (QLabel* label : {Label5, Label7}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    points->addWidget(Label4, 0, 0);
    points->addWidget(Label5, 0, 1);
    points->addWidget(Label6, 0, 3);
    points->addWidget(Label7, 0, 4);
    // Each list model wraps one of model_'s two lists, and the list view shows the rows and ticks
    // through it.
    imageModel_ = new TResectionCheckListModel(model_.ImageList, this);
    objectModel_ = new TResectionCheckListModel(model_.ObjectList, this);
    clbImagePoints = new QListView(GroupBox3);
    clbObjectPoints = new QListView(GroupBox3);
    clbImagePoints->setObjectName(QStringLiteral("clbImagePoints"));
    clbObjectPoints->setObjectName(QStringLiteral("clbObjectPoints"));
    clbImagePoints->setModel(imageModel_);
    clbObjectPoints->setModel(objectModel_);
    clbImagePoints->setUniformItemSizes(true);
    clbObjectPoints->setUniformItemSizes(true);
    auto* buttons = new QVBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral(">"), GroupBox3);
    BitBtn3 = new QPushButton(QStringLiteral("<"), GroupBox3);
    BitBtn7 = new QPushButton(QStringLiteral("<>"), GroupBox3);
    SpeedButton7 = new QToolButton(GroupBox3);
    SpeedButton7->setText(QStringLiteral("A"));
    SpeedButton7->setCheckable(true);
    // The A button starts from model_'s current AutomaticTransfer, and its toggled signal writes
    // the flag back, so the button and the model agree.
    SpeedButton7->setChecked(model_.AutomaticTransfer);
    for (QWidget* w : {static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(BitBtn7),
                       static_cast<QWidget*>(SpeedButton7)}) {
        w->setMaximumWidth(36);
        buttons->addWidget(w);
    }
    buttons->addStretch();
    // The image list spans columns 0 and 1 and the object list columns 3 and 4, under the captions
    // in row 0; the transfer buttons sit in column 2 between them.
    points->addWidget(clbImagePoints, 1, 0, 1, 2);
    points->addLayout(buttons, 1, 2);
    points->addWidget(clbObjectPoints, 1, 3, 1, 2);
    parts->addWidget(GroupBox3, 2);

    // Five actions in a fixed order. InitFrame sets their texts by position from its popup array,
    // so the two orders must match.
    PopupMenu1 = new QMenu(this);
    QAction* all = PopupMenu1->addAction(QString());
    QAction* none = PopupMenu1->addAction(QString());
    QAction* toggle = PopupMenu1->addAction(QString());
    QAction* numbers = PopupMenu1->addAction(QString());
    QAction* coordinates = PopupMenu1->addAction(QString());
    all->setObjectName(QStringLiteral("Alleauswaehlen1"));
    none->setObjectName(QStringLiteral("Keineauswaehlen1"));
    toggle->setObjectName(QStringLiteral("Auswahlumkehren1"));
    numbers->setObjectName(QStringLiteral("Punkteauswaehlen1"));
    coordinates->setObjectName(QStringLiteral("Koordinatenanzeigen1"));
    for (QListView* view : {clbImagePoints, clbObjectPoints}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            // popupList_ records which list opened the menu. The actions use it to pick the list
            // they act on.
            popupList_ = view;
            PopupMenu1->popup(view->viewport()->mapToGlobal(at));
        });
    }
    // The modes go to SetAll: 1 for select all, 0 for select none and 2 for toggle, following the
    // actions' order.
    connect(all, &QAction::triggered, this, [this] { PopupSetAll(1); });
    connect(none, &QAction::triggered, this, [this] { PopupSetAll(0); });
    connect(toggle, &QAction::triggered, this, [this] { PopupSetAll(2); });
    connect(numbers, &QAction::triggered, this, &TFrameResect::Punkteauswaehlen1Click);
    connect(coordinates, &QAction::triggered, this, &TFrameResect::Koordinatenanzeigen1Click);

    GroupBox4 = new QGroupBox(this);
    auto* calculation = new QHBoxLayout(GroupBox4);
    CheckBox1 = new QCheckBox(GroupBox4);
    // CheckBox1 starts checked, and its toggled signal at the end of the constructor copies each
    // change into model_.AutomaticInitialValues.
    CheckBox1->setChecked(true);
    Button1 = new QPushButton(GroupBox4);
    ButtonCalc = new QPushButton(GroupBox4);
    SpeedButton1 = new QToolButton(GroupBox4);
    SpeedButton1->setText(QStringLiteral("Log"));
    calculation->addWidget(CheckBox1);
    calculation->addWidget(Button1);
    calculation->addWidget(ButtonCalc);
    calculation->addWidget(SpeedButton1);
    layout->addWidget(GroupBox4);

    GroupBox5 = new QGroupBox(this);
    auto* result = new QGridLayout(GroupBox5);
    // Only the three position captions get text here; the angle captions stay empty until
    // InitFrame finds them by object name.
    const std::array<QString, 6> names{QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("Zo"),
                                       QString(), QString(), QString()};
    std::array<QLabel*, 6> captions{};
    for (int i = 0; i < 6; ++i) {
        captions[size_t(i)] = new QLabel(names[size_t(i)], GroupBox5);
        Edits[size_t(i)] = new QLineEdit(GroupBox5);
        // The edits are named Edit13 to Edit18 in order X0, Y0, Z0, omega, phi, kappa.
        Edits[size_t(i)]->setObjectName(QStringLiteral("Edit%1").arg(13 + i));
        // Key releases in the edits come through eventFilter, which reads typed values back into
        // the model.
        Edits[size_t(i)]->installEventFilter(this);
        Deviations[size_t(i)] = new QLabel(GroupBox5);
        result->addWidget(captions[size_t(i)], i, 0);
        result->addWidget(Edits[size_t(i)], i, 1);
        result->addWidget(Deviations[size_t(i)], i, 2);
    }
    // Label26, Label25, Label24: omega, phi and kappa.
    captions[3]->setObjectName(QStringLiteral("Label26"));
    captions[4]->setObjectName(QStringLiteral("Label25"));
    captions[5]->setObjectName(QStringLiteral("Label24"));
    auto* sigmaCaption = new QLabel(QStringLiteral("Sigma 0:"), GroupBox5);
    Label18 = new QLabel(GroupBox5);
    result->addWidget(sigmaCaption, 6, 0);
    result->addWidget(Label18, 6, 1);
    BitBtn4 = new QPushButton(GroupBox5);
    SpeedButton5 = new QToolButton(GroupBox5);
    SpeedButton5->setText(QStringLiteral("R"));
    SpeedButton5->setToolTip(QStringLiteral("Reset"));
    result->addWidget(BitBtn4, 7, 1);
    result->addWidget(SpeedButton5, 7, 2);
    layout->addWidget(GroupBox5);

    Panel4 = new QPushButton(this);
    layout->addWidget(Panel4);

    const std::array<QGroupBox*, 5> boxes{GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5};
    // A corner widget on each group box; InitFrame gives each one the show/hide tooltip.
    for (size_t i = 0; i < boxes.size(); ++i)
        Shapes[i] = AddGroupBoxCorner(boxes[i]);

    connect(spCloseFrame, &QToolButton::clicked, this, &TFrameResect::spCloseFrameClick);
    // The Close button at the bottom and the title row's close button share one handler.
    connect(Panel4, &QPushButton::clicked, this, &TFrameResect::spCloseFrameClick);
    connect(spOptions, &QToolButton::clicked, this, &TFrameResect::spOptionsClick);
    // activated fires only on the user's choice, not on setCurrentIndex, so PrepareFrame and
    // ForgetRecord can set the selection without starting LoadImage.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TFrameResect::ComboBox1Select);
    connect(Button2, &QPushButton::clicked, this, &TFrameResect::Button2Click);
    connect(imageModel_, &TResectionCheckListModel::Ticked, this, &TFrameResect::clbImagePointsClickCheck);
    connect(objectModel_, &TResectionCheckListModel::Ticked, this, &TFrameResect::clbObjectPointsClickCheck);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrameResect::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrameResect::BitBtn3Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFrameResect::BitBtn7Click);
    connect(SpeedButton7, &QToolButton::toggled, this, [this](bool on) { model_.AutomaticTransfer = on; });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { model_.AutomaticInitialValues = on; });
    connect(Button1, &QPushButton::clicked, this, &TFrameResect::Button1Click);
    connect(ButtonCalc, &QPushButton::clicked, this, &TFrameResect::ButtonCalcClick);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrameResect::BitBtn4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFrameResect::SpeedButton5Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrameResect::SpeedButton1Click);
}

TFrameResect::~TFrameResect() = default;

void TFrameResect::InitFrame()
{
    Panel2->setText(QStringLiteral("Single image orientation"));
    Panel4->setText(QStringLiteral("Close"));
    Label1->setText(QStringLiteral("Image"));
    GroupBox1->setTitle(QString());
    GroupBox2->setTitle(QStringLiteral("Method"));
    GroupBox3->setTitle(QStringLiteral("Control points"));
    Label4->setText(QStringLiteral("Image:"));
    Label6->setText(QStringLiteral("Object:"));
    GroupBox4->setTitle(QStringLiteral("Calculation"));
    Button1->setText(QStringLiteral("Initial values"));
    ButtonCalc->setText(QStringLiteral("Calculate"));
    GroupBox5->setTitle(QStringLiteral("Result"));
    BitBtn4->setText(QStringLiteral("Save"));
    // The angles' captions, as omega, phi and kappa.
    findChild<QLabel*>(QStringLiteral("Label26"))->setText(QStringLiteral("\u03c9"));
    findChild<QLabel*>(QStringLiteral("Label25"))->setText(QStringLiteral("\u03c6"));
    findChild<QLabel*>(QStringLiteral("Label24"))->setText(QStringLiteral("\u03ba"));
    spCloseFrame->setToolTip(QStringLiteral("Close"));
    spFrameHelp->setToolTip(QStringLiteral("Help"));
    spOptions->setToolTip(QStringLiteral("Options"));
    BitBtn2->setToolTip(QStringLiteral("Transfer of selected points from left to right list"));
    BitBtn3->setToolTip(QStringLiteral("Transfer of selected points from right to left list"));
    BitBtn7->setToolTip(QStringLiteral("Selection and transfer of all points"));
    SpeedButton7->setToolTip(QStringLiteral("Automatic point transfer on/off"));
    SpeedButton1->setToolTip(QStringLiteral("Output log"));
    for (QWidget* shape : Shapes)
        shape->setToolTip(QStringLiteral("Show/hide"));
    for (QLabel* label : {Label2, Label5, Label7})
        label->setToolTip(QStringLiteral("Click for next option"));
    CheckBox1->setToolTip(QStringLiteral("Automatic calculation of initial values"));
    const std::array<const char*, 5> popup{"Select &all", "Select &none", "&Toggle selection", "&Select points",
                                           "Display coordinates"};
    const QList<QAction*> actions = PopupMenu1->actions();
    // Bounded by both the action count and the five texts.
    for (int i = 0; i < actions.size() && i < 5; ++i)
        actions[i]->setText(QString::fromUtf8(popup[size_t(i)]));
    // Clearing the text and checking the box again sets model_.AutomaticInitialValues back to true
    // through toggled, if the user had unchecked it.
    CheckBox1->setText(QString());
    CheckBox1->setChecked(true);
}

void TFrameResect::PrepareFrame()
{
    // The combo is filled in ProjectImages order, so a combo index equals a project index;
    // ComboBox1Select and ForgetRecord rely on this.
    ComboBox1->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ComboBox1->addItem(ProjectImages.Key(i));
    // With no current image, or one not found in the project, the index is -1 and the combo shows
    // nothing.
    const int current = CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1;
    ComboBox1->setCurrentIndex(current);
    // Image point display is switched on whenever the frame is prepared, so the overview marks
    // appear.
    LayoutSettings.ImagePoint.Show = 1;
    // The model loads the current image and object and rebuilds its lists; then the views reset
    // and the values show.
    model_.Prepare(CurrentImage, CurrentObject);
    listsChanged();
    Host().UpdateQuickHelp(20, QString());
    ShowValues();
}

void TFrameResect::CleanUpFrame()
{
    // Only the model is closed here; spCloseFrameClick also hides the frame and refreshes the
    // host's views.
    model_.Close();
}

void TFrameResect::DropProject()
{
    // The model drops its project data first, so listsChanged and ShowValues see empty lists and
    // no image.
    model_.DropProject();
    ComboBox1->clear();
    Label5->clear();
    GroupBox1->setTitle(QString());
    listsChanged();
    ShowValues();
}

void TFrameResect::ForgetRecord(const TFreedRecord& freed)
{
    // The image list follows the project's by position: the image that goes leaves it.
    if (const int index = freed.Image ? ProjectImages.IndexOfObject(freed.Image) : -1;
        index >= 0 && index < ComboBox1->count())
        ComboBox1->removeItem(index);
    // When model_.Forget reports that nothing of its own was affected, lists and values stay as
    // they are. The combo item is removed before this test either way.
    if (!model_.Forget(freed))
        return;
    // ShowValues only writes Label5 and the overview title when there is an image, so they are
    // cleared here or they would keep the freed image's number.
    if (!model_.Image) {
        ComboBox1->setCurrentIndex(-1);
        Label5->clear();
        GroupBox1->setTitle(QString());
    }
    listsChanged();
    ShowValues();
}

void TFrameResect::LoadImage()
{
    LayoutSettings.ImagePoint.Show = 1;
    // Reloads the model for the newly current image; unlike PrepareFrame, the combo is left alone
    // because the user has just chosen in it.
    model_.LoadImage(CurrentImage, CurrentObject);
    listsChanged();
    ShowValues();
    Host().RefreshViews();  // the residuals of dropped results were taken back
}

void TFrameResect::listsChanged()
{
    // Both lists may have changed length, so the views are reset rather than just repainted.
    imageModel_->Reload();
    objectModel_->Reload();
    // With a picture the overview leads to the image's window: click and drag as in the thumbnails.
    if (model_.Image && model_.Image->Picture)
        PaintBox1->setCursor(Qt::CrossCursor);
    else
        PaintBox1->unsetCursor();
    // Repaints the overview for the new image or points.
    PaintBox1->update();
}

void TFrameResect::ShowValues()
{
    // Without an image, Label5 and the overview title keep their text; DropProject and
    // ForgetRecord clear them.
    if (model_.Image) {
        Label5->setText(QString::number(model_.Image->ImageNumber));
        GroupBox1->setTitle(QString::number(model_.Image->ImageNumber));
    }
    Label7->setText(model_.Object ? model_.Object->Body : QString());
    Label2->setText(ResectionMethodName(FunctionSettings.ResectionMethod));
    // Each button is enabled or given the model's reason why not; Save gets no reason here, and
    // Edit13KeyUp reconsiders it on typing.
    EnableOrSayWhy(Button1, model_.InitialValuesMissing());
    EnableOrSayWhy(ButtonCalc, model_.CalculateMissing());
    EnableOrSayWhy(BitBtn4, QString());
    const int lengthUnit = LayoutSettings.MetricUnitsObject;
    // Results show two more decimals than the settings ask for, e.g. DecimalsObject 3 shows
    // lengths with 5 decimals.
    const int lengthDecimals = LayoutSettings.DecimalsObject + 2;
    const int angleUnit = LayoutSettings.AngleUnits;
    const int angleDecimals = LayoutSettings.DecimalsAngle + 2;
    const ExteriorOrientation& e = model_.Working.Exterior;
    const std::array<double, 6> values{e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa};
    // The deviations line up with the values: X, Y, Z for the projection centre, SX, SY, SZ for
    // the three angles.
    const std::array<double, 6> sigmas{model_.Deviations.X,  model_.Deviations.Y,  model_.Deviations.Z,
                                       model_.Deviations.SX, model_.Deviations.SY, model_.Deviations.SZ};
    for (size_t i = 0; i < 6; ++i) {
        // Indices 0 to 2 are lengths in object units, 3 to 5 are angles in the angle unit.
        const bool length = i < 3;
        const UnitFamily family = length ? LengthFamily : AngleFamily;
        const int unit = length ? lengthUnit : angleUnit;
        const int decimals = length ? lengthDecimals : angleDecimals;
        ShowValueInEdit(Edits[i], values[i], 0, 0, family, unit, 0, decimals, true);
        Deviations[i]->setText(QStringLiteral("\u00b1") + FormatValueUnit(sigmas[i], family, unit, 0, decimals, true));
    }
    // Snapshot of exactly what was just written, so eventFilter can tell a key that typed nothing
    // from a real edit.
    shownTexts_ = TypedValues();
}

TResectionTexts TFrameResect::TypedValues() const
{
    TResectionTexts texts;
    for (size_t i = 0; i < 6; ++i)
        texts[i] = Edits[i]->text();
    return texts;
}

void TFrameResect::DrawOverview()
{
    // Only schedules a repaint; the drawing happens in the paint branch of eventFilter.
    PaintBox1->update();
}

namespace {

// The picture (or the camera format's box) fitted into the paint box; its column count in `columns`.
QRect overviewBox(const QWidget& paintBox, const TImageRecord& image, int& columns)
{
    // Columns and rows come from the picture when one is loaded, else from the interior
    // orientation's Sx and Sy; both are at least 1, so the scale in eventFilter never divides by
    // zero.
    const InteriorOrientation& io = image.Orientation.Interior;
    columns = std::max(1, image.Picture ? image.Picture->Width() : io.Sx);
    const int rows = std::max(1, image.Picture ? image.Picture->Height() : io.Sy);
    QRect box;
    // A 2-pixel margin on each side: the box is fitted into the paint box minus 4 in width and
    // height.
    FitRectToAspect(QPoint(2, 2), paintBox.width() - 4, paintBox.height() - 4, columns, rows, box);
    return box;
}

}  // namespace

QRect TFrameResect::OverviewPicture() const
{
    // Without a loaded picture the rect is empty, and overviewMouse then passes nothing to the
    // image windows.
    if (!model_.Image || !model_.Image->Picture)
        return {};
    int columns = 0;
    return overviewBox(*PaintBox1, *model_.Image, columns);
}

void TFrameResect::overviewMouse(const QMouseEvent& event, bool released)
{
    const QRect picture = OverviewPicture();
    TImageWindowManager* windows = ImageWindowManager();
    if (!windows || picture.isEmpty())
        return;
    // The position is made relative to the picture's top-left and sent with the picture's size, so
    // the window manager can scale it to the image. A release passes the one button, a move passes
    // all held buttons.
    const QPoint at = event.position().toPoint() - picture.topLeft();
    if (released)
        windows->ThumbnailMouseUp(model_.Image->ImageNumber, event.button(), at, picture.size());
    else
        windows->ThumbnailMouseMove(model_.Image->ImageNumber, event.buttons(), at, picture.size());
}

bool TFrameResect::eventFilter(QObject* watched, QEvent* event)
{
    // Releases and moves over the overview are consumed here and go no further.
    if (watched == PaintBox1 && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove)) {
        overviewMouse(static_cast<const QMouseEvent&>(*event), event->type() == QEvent::MouseButtonRelease);
        return true;
    }
    // The clickable labels act on release, so a press that leaves the label before release still
    // triggers the action.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label2)
            Label2Click();
        else if (watched == Label5)
            Label5Click();
        else if (watched == Label7)
            Label7Click();
    } else if (event->type() == QEvent::KeyRelease) {
        // A key that typed nothing (F1, Tab into the field, an arrow) leaves the shown result alone:
        // read back at the shown digits it would replace the calculated orientation.
        for (QLineEdit* edit : Edits)
            if (watched == edit && TypedValues() != shownTexts_)
                Edit13KeyUp();
    } else if (event->type() == QEvent::Paint && watched == PaintBox1) {
        QPainter painter(PaintBox1);
        const TColor background = LayoutSettings.BackgroundColor;
        // A background setting of clNone falls back to the palette's dark colour.
        painter.fillRect(PaintBox1->rect(), background == clNone ? palette().color(QPalette::Dark)
                                                                 : ColorToQColor(background));
        const TImageRecord* image = model_.Image;
        // With no image only the background is drawn, and the event is still consumed.
        if (!image)
            return true;
        int columns = 0;
        const QRect box = overviewBox(*PaintBox1, *image, columns);
        // Without a picture, the camera format's box is filled with the base colour so the point
        // marks still have a frame.
        if (image->Picture)
            painter.drawImage(box, image->Picture->Image());
        else
            painter.fillRect(box, palette().color(QPalette::Base));
        // Pixels to screen: e.g. a box 200 wide for 4000 columns gives 0.05, so pixel x 1000 lands
        // 50 screen pixels right of the box's left edge.
        const double scale = double(box.width()) / columns;
        if (image->ImagePoints) {
            TCanvas canvas(painter);
            const XYcoordinates& points = image->ImagePoints->Points;
            for (size_t i = 0; i < points.size(); ++i) {
                ImagePointRecord pixel;
                // Each point's image coordinates go through the image's ImageToPixel affine before
                // scaling.
                TransformPointAffine(points[i], pixel, image->Orientation.ImageToPixel);
                const QPoint at(box.left() + int(std::lround(pixel.X * scale)), box.top() + int(std::lround(pixel.Y * scale)));
                // Point i takes its tick from ImageList row i, so the marks rely on both being in
                // the same order; points past the list's end draw unticked.
                DrawLabelledSymbol(canvas, at, LayoutSettings.ImagePoint, QString::number(points[i].PointNumber),
                                   int(i) < model_.ImageList.Count() && model_.ImageList.IsChecked(int(i)));
            }
        }
        // Returning true keeps Qt's own paint handling from drawing over the overview.
        return true;
    }
    // All other events, and those for other widgets, go to the base frame's filter.
    return TFrame::eventFilter(watched, event);
}

// ---- Handlers --------------------------------------------------------------------------------------

void TFrameResect::Label2Click()
{
    // ShowValues then updates the label and the buttons whose enabled state depends on the method.
    FunctionSettings.ResectionMethod = NextResectionMethod(FunctionSettings.ResectionMethod);
    ShowValues();
}

void TFrameResect::Label5Click()
{
    // The chooser is shared, so its source pointer is set to the local key list only for the modal
    // run and cleared right after, before the local list goes out of scope.
    TListSelectForm& chooser = ListSelectForm();
    const QStringList images = ProjectImageKeys();
    chooser.setWindowTitle(QStringLiteral("Images"));
    chooser.SourceItems = &images;
    chooser.SelectedIndex = model_.Image ? ProjectImages.IndexOfObject(model_.Image) : -1;
    const int result = RunModal(chooser);
    chooser.SourceItems = nullptr;
    if (result != QDialog::Accepted || chooser.SelectedItems.isEmpty())
        return;
    // The image is found by the chosen key, then PrepareFrame rebuilds the frame around it.
    if (TImageRecord* image = ProjectImages.Find(chooser.SelectedItems.first())) {
        CurrentImage = image;
        PrepareFrame();
    }
}

void TFrameResect::Label7Click()
{
    TListSelectForm& chooser = ListSelectForm();
    const QStringList objects = ProjectObjectKeys();
    chooser.setWindowTitle(QStringLiteral("Objects"));
    chooser.SourceItems = &objects;
    chooser.SelectedIndex = CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1;
    const int result = RunModal(chooser);
    chooser.SourceItems = nullptr;
    if (result != QDialog::Accepted || chooser.SelectedItems.isEmpty())
        return;
    // By the row's place in the list: by its name the first of two objects of one name came.
    const int chosen = chooser.SelectedSource;
    // IsValidIndex guards against a SelectedSource outside the project's objects, e.g. -1.
    if (TBodyRecord* body = ProjectObjects.IsValidIndex(chosen) ? ProjectObjects.Object(chosen) : nullptr) {
        CurrentObject = body;
        PrepareFrame();
    }
}

void TFrameResect::ComboBox1Select(int index)
{
    // Indices outside the project's images, -1 for no selection included, are ignored.
    if (index < 0 || index >= ProjectImages.Count())
        return;
    CurrentImage = ProjectImages.Object(index);
    LoadImage();
}

int TFrameResect::runDialog(const char* name, int page)
{
    // The frame is passed as parent, and the registered dialog's result is returned so callers can
    // check for acceptance.
    return RunRegisteredDialog(Host(), this, name, page);
}

void TFrameResect::Button2Click()
{
    // The image properties dialog may change the image, so the image tree and the model are
    // reloaded afterwards whatever the dialog returned.
    runDialog("TImagePropertiesForm", 0);
    Host().UpdateImageTree();
    LoadImage();
}

void TFrameResect::transferFrom(bool imageList)
{
    // A transfer in one direction changes ticks in the other list, so both views repaint their
    // boxes.
    if (imageList)
        model_.TransferImageToObject();
    else
        model_.TransferObjectToImage();
    imageModel_->ChecksChanged();
    objectModel_->ChecksChanged();
}

void TFrameResect::clbImagePointsClickCheck()
{
    // With automatic transfer on, a tick in the image list is mirrored into the object list at
    // once.
    if (model_.AutomaticTransfer)
        transferFrom(true);
    DrawOverview();
}

void TFrameResect::clbObjectPointsClickCheck()
{
    if (model_.AutomaticTransfer)
        transferFrom(false);
    DrawOverview();
}

void TFrameResect::BitBtn2Click()
{
    transferFrom(true);
    DrawOverview();
}

void TFrameResect::BitBtn3Click()
{
    transferFrom(false);
    DrawOverview();
}

void TFrameResect::BitBtn7Click()
{
    // Ticks every point and transfers both ways, so both views repaint.
    model_.SelectAndTransferAll();
    imageModel_->ChecksChanged();
    objectModel_->ChecksChanged();
    DrawOverview();
}

void TFrameResect::PopupSetAll(int mode)
{
    // Any list other than the object list, including none yet recorded, counts as the image list.
    const bool image = popupList_ != clbObjectPoints;
    (image ? model_.ImageList : model_.ObjectList).SetAll(mode);
    (image ? imageModel_ : objectModel_)->ChecksChanged();
    DrawOverview();
}

void TFrameResect::Punkteauswaehlen1Click()
{
    const bool image = popupList_ != clbObjectPoints;
    TResectionCheckList& list = image ? model_.ImageList : model_.ObjectList;
    TDecodeNumbersForm& form = DecodeNumbersForm();
    // The number form's result is compared with mrOK; on anything else the ticks stay unchanged.
    if (RunModal(form) != mrOK)
        return;
    QStringList texts;
    texts.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        texts << list.At(i).Text;
    // The entered numbers are matched against the rows' texts to give new marks for the list the
    // menu came from.
    list.SetMarks(NumberSelectionMarks(form.NumberText, form.Numbers, texts));
    (image ? imageModel_ : objectModel_)->ChecksChanged();
    // With automatic transfer on, the new marks spread from the edited list to the other one.
    if (model_.AutomaticTransfer)
        transferFrom(image);
    DrawOverview();
}

void TFrameResect::Koordinatenanzeigen1Click()
{
    if (popupList_ == clbObjectPoints) {
        // The object list opens the object properties and the image list opens the image
        // properties, each at its own page.
        runDialog("TObjectPropertiesForm", 2);
        Host().UpdateObjectTree();
    } else if (runDialog("TImagePropertiesForm", 3) == mrOK) {
        LoadImage();
        return;
    }
    // Both dialogs change the points at once, also when closed: stale lists paired a deleted point's number.
    // Only the lists follow; an unsaved calculation stays.
    model_.RefreshLists();
    listsChanged();
    ShowValues();  // the object's name and what the point counts enable follow the dialog too
}

void TFrameResect::Button1Click()
{
    // A negative status ends silently, zero shows the new initial values, and a positive one is
    // reported as an error.
    const int status = model_.InitialValues();
    if (status < 0)
        return;
    if (status == 0)
        ShowValues();
    else
        ShowMessageBoxHelp(QStringLiteral("Initial values cannot be calculated"), MessageKind::Error,
                           ButtonSet({MessageButton::OK}), kResectionHelpKeyword);
}

void TFrameResect::ButtonCalcClick()
{
    // The typed texts are taken before Compute, because ShowValues overwrites the edits
    // afterwards.
    const TResectionTexts typed = TypedValues();
    const int status = model_.Compute(typed);
    // Sigma 0 is shown with 5 decimals, whatever the status.
    Label18->setText(QString::number(model_.Sigma0, 'f', 5));
    // Shown after a failure too: Save stored what the failed run left, unseen, as "displayed orientation values".
    ShowValues();
    // Typed initial values that do not read stay as typed, the first of them marked.
    const bool readTyped = FunctionSettings.ResectionMethod == ResectionSpace && !model_.AutomaticInitialValues;
    if (readTyped && TResectionModel::FirstInvalidManualValue(typed) >= 0) {
        for (size_t i = 0; i < Edits.size(); ++i)
            Edits[i]->setText(typed[i]);
        shownTexts_ = typed;
        markTypedValues();
    }
    // A warning is said: accepted silently, an unconverged or inaccurate orientation would pass as sound.
    if (status != 0)
        ShowMessageBoxHelp(ResectionStatusMessage(status), status > 0 ? MessageKind::Error : MessageKind::Warning,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kResectionHelpKeyword);
    // The views redraw with the residuals of the new result.
    Host().RefreshViews();
}

namespace {

// Asks with Yes, No, Abort and Help, with ReturnAnswer choosing the Return default. For questions
// that keep requested work, ShowWhetherKept reports the Yes or No outcome. Any answer other than
// Yes, No or Abort, Help included, maps to Other.
TResectionModel::Answer AskResectionSave(const QString& text, QuestionYes yes, TMainServices& host)
{
    const int answer = ShowMessageBoxHelp(
        text, MessageKind::Confirmation,
        ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Abort, MessageButton::Help}),
        ReturnAnswer(yes), kResectionHelpKeyword);
    if (yes == QuestionYes::KeepsRequestedWork && (answer == mrYes || answer == mrNo))
        ShowWhetherKept(host, answer == mrYes, QStringLiteral("Orientation values not saved"));
    using Answer = TResectionModel::Answer;
    return answer == mrYes ? Answer::Yes : answer == mrNo ? Answer::No : answer == mrAbort ? Answer::Abort : Answer::Other;
}

}  // namespace

TResectionModel::Ask TFrameResect::SaveQuestions()
{
    // Return saves the orientation just calculated; the interior values replace those the image took
    // from its camera, so there Return keeps the camera's.
    return [this](const QString& text) {
        // The interior question is recognised by its text alone, compared with
        // model_.InteriorQuestion.
        const bool interior = text == model_.InteriorQuestion();
        return AskResectionSave(text, interior ? QuestionYes::ReplacesOtherData : QuestionYes::KeepsRequestedWork,
                                Host());
    };
}

void TFrameResect::BitBtn4Click()
{
    // Saves from the edits' current texts, with the question callback asking the user each time
    // the model needs a decision.
    model_.Save(TypedValues(), SaveQuestions());
}

void TFrameResect::Edit13KeyUp()
{
    // Captured before ManualEdited, which can clear Computed, so the views refresh only when a
    // calculated result has just been given up.
    const bool computed = model_.Computed;
    const TResectionTexts typed = TypedValues();
    // Compared with the texts last shown only, an edit taken back to them was never read again.
    shownTexts_ = typed;
    // The model takes the six texts as manual values.
    model_.ManualEdited(typed);
    markTypedValues();
    // Save is enabled only when the typed values are complete, else it shows the reason.
    EnableOrSayWhy(BitBtn4, TResectionModel::ManualValuesMissing(typed));
    if (computed && !model_.Computed)
        Host().RefreshViews();  // typed values replace the calculated ones: their residuals go
}

void TFrameResect::markTypedValues()
{
    // Edits up to the first invalid one are marked: the earlier ones as read, the invalid one as
    // not read; later edits keep their marks. E.g. invalid 2 marks 0 and 1 read, 2 unread, and
    // leaves 3 to 5. With none invalid, all six are marked read.
    const int invalid = TResectionModel::FirstInvalidManualValue(TypedValues());
    for (int i = 0; i < int(Edits.size()); ++i)
        if (invalid < 0 || i <= invalid)
            MarkReadEdit(Edits[size_t(i)], i != invalid);
}

void TFrameResect::SpeedButton5Click()
{
    // The model drops its result; the edits and the views follow.
    model_.Reset();
    ShowValues();
    Host().RefreshViews();
}

void TFrameResect::SpeedButton1Click()
{
    TMemoForm memo(this);
    // Shows the resection protocol file in a memo window.
    memo.ShowTextFile(ProtocolFileName(QStringLiteral("resection.txt")));
}

void TFrameResect::spOptionsClick()
{
    // Only an accepted options dialog reloads the image, so changed settings take effect.
    if (runDialog("TOptionsForm1", 16) == QDialog::Accepted)
        LoadImage();
}

void TFrameResect::spCloseFrameClick()
{
    // The model is closed before the frame hides; then image windows are reset, tree and views
    // refreshed and the menu command ended.
    model_.Close();
    Host().ShowFrame(this, false);
    Host().ResetImageWindows(-1);
    Host().UpdateImageTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}
