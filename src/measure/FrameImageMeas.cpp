/*
 * Drives the docked frame that measures image points, its overview picture, the point number
 * controls, series re-measurement and interest operators. The constructor registers one receiver
 * for four measure modes; each click sets MeasuredPoint and calls StoreImagePoint. StoreImagePoint
 * reads LastOperatorStatus, stores the point by StorePointRule and redraws the overview and image
 * window. A series re-measures every stored point of chosen images, backing each list up once so a
 * stop restores it. The frame shares CurrentImage, TargetImage, ImageMeasureWindow and
 * AlgorithmSettings with the image windows.
 */
#include "FrameImageMeas.h"

#include "AlgorithmParameters.h"
#include "CanvasDrawing.h"
#include "ChildForm.h"
#include "CodedTargets.h"
#include "FrameParts.h"
#include "ImageCtrl.h"
#include "ImageMouse.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "MeasureFrameParts.h"
#include "MeasureProgress.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The image window measured in: set by PrepareFrame and ButtonMeasureClick, cleared by DropProject
// and, in PrepareFrame, when the current image has no picture.
TChildForm1* ImageMeasureWindow = nullptr;
// When set, a failing operator also shows a message box besides the red status label and the beep.
bool OperatorErrorMessages = false;

namespace {
// Built on first use as a function-local static; SetInterestOperator replaces it, and while it is
// empty InterestStartClick does nothing for operators other than the target detection.
TInterestOperator& InterestOp()
{
    static TInterestOperator op;
    return op;
}

QColor FrameToQColor(TColor c)
{
    // The low byte of TColor becomes red, the next byte green and the third blue, so 0x0000FF
    // gives pure red.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const QString kHelpKeyword = QStringLiteral("Messen_Bildkoordinaten");
// The interest operator entry that runs the target detection.
constexpr int kTargetsOperator = 3;
// The point operator "Ellipse operator", whose result the result window draws.
constexpr int kEllipseOperator = 3;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kPurple = 0x800080;
}  // namespace

void SetInterestOperator(TInterestOperator op)
{
    InterestOp() = std::move(op);
}

TFrameImageMeas::TFrameImageMeas(QWidget* parent) : QWidget(parent)
{
    BuildControls();
    // Each click replaces ResultCentre with the rounded click position, so the result window crops
    // around the pixel clicked.
    auto receiver = [this](TMeasureClick& click) {
        ResultCentre = ImagePointRecord{};
        SetImagePointXY(ResultCentre, click.RoundedPosition.x(), click.RoundedPosition.y());
        // Mends a click in another image's window being stored into the image the frame was prepared for.
        if (click.Image && TargetImage != click.Image && click.Image->Picture)
            TargetImage = click.Image;
        MeasuredPoint = click.ImagePoint;
        MeasuredPixelPoint = click.Position;
        // The number in the point box is written back into the click before the point is stored.
        click.Number = EditPoint->value();
        StoreImagePoint();
    };
    // The same receiver serves point measurement and the three edge modes; the destructor
    // unregisters all four with empty receivers.
    for (TMeasureMode mode : {TMeasureMode::MeasureImagePoints, TMeasureMode::MeasureEdgeAny, TMeasureMode::MeasureEdgeHor,
                              TMeasureMode::MeasureEdgeVer})
        RegisterMeasureReceiver(mode, receiver);
}

TFrameImageMeas::~TFrameImageMeas()
{
    for (TMeasureMode mode : {TMeasureMode::MeasureImagePoints, TMeasureMode::MeasureEdgeAny, TMeasureMode::MeasureEdgeHor,
                              TMeasureMode::MeasureEdgeVer})
        RegisterMeasureReceiver(mode, {});
    // The application-wide filter is installed only while a series runs, so it is removed here
    // only in that case.
    if (seriesRunning_)
        qApp->removeEventFilter(this);
}

// Creates the widgets once; the method list is filled later by InitFrame, and the current values
// by PrepareFrame.
void TFrameImageMeas::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    Panel2 = new QLabel(QStringLiteral("Image measurement"));
    auto* help = new QToolButton;
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this, [] { ImageWindowHost().ShowQuickHelp(4, kHelpKeyword); });
    auto* options = new QToolButton;
    options->setText(QStringLiteral("..."));
    options->setToolTip(QStringLiteral("Programm options"));
    connect(options, &QToolButton::clicked, this, [this] {
        ImageWindowHost().ShowOptions(10);
        // The options dialog can change the algorithm, so the method box is set to it again
        // afterwards.
        cbMethods->setCurrentIndex(AlgorithmSettings.Algorithm);
    });
    Panel4 = NewFrameCloseButton();
    spCloseFrame = NewFrameCloseCross();
    // The close button and the close cross both run CloseFrame.
    for (QAbstractButton* close : std::initializer_list<QAbstractButton*>{Panel4, spCloseFrame})
        connect(close, &QAbstractButton::clicked, this, [this] { CloseFrame(); });
    title->addWidget(Panel2, 1);
    title->addWidget(help);
    title->addWidget(options);
    title->addWidget(Panel4);
    title->addWidget(spCloseFrame);
    layout->addLayout(title);

    // Below the title row with its Close, the parts scroll when the dock is lower than they need.
    auto* middle = new TFrameMiddle(this);
    layout->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    GroupBox1 = new QGroupBox(QStringLiteral("Image"));
    GroupBox1->setMinimumHeight(180);
    GroupBox1->installEventFilter(this);  // a click on the box shows the whole image again
    auto* overviewLayout = new QVBoxLayout(GroupBox1);
    OverviewImageCtrl = new TmcmImageCtrl;
    OverviewImageCtrl->SetScaleToFit(true);
    // The overlay draws points or the operator's result over whatever picture the control holds;
    // see PaintOverview.
    OverviewImageCtrl->OverlayPainter = [this](QPainter& p) { PaintOverview(p); };
    OverviewImageCtrl->setContextMenuPolicy(Qt::CustomContextMenu);
    overviewLayout->addWidget(OverviewImageCtrl);
    parts->addWidget(GroupBox1);
    PopupMenu1 = new QMenu(this);
    Originalbild1 = PopupMenu1->addAction(QStringLiteral("Original image"), this, [this] { OriginalImageClick(); });
    Ergebnisbild1 = PopupMenu1->addAction(QStringLiteral("Result image"), this, [this] { ResultImageClick(); });
    // The original and result items act as a pair of exclusive checks, kept in step by
    // OriginalImageClick and ResultImageClick.
    Ergebnisbild1->setCheckable(true);
    Originalbild1->setCheckable(true);
    Originalbild1->setChecked(true);
    PopupMenu1->addAction(QStringLiteral("&Original size"), this, [this] { OverviewOriginalSize(); });
    PopupMenu1->addAction(QStringLiteral("&Fit"), this, [this] { OverviewFit(); });
    PopupMenu1->addAction(QStringLiteral("Zoom &in"), this, [this] { OverviewZoom(+1); });
    PopupMenu1->addAction(QStringLiteral("Zoom &out"), this, [this] { OverviewZoom(-1); });
    PopupMenu1->addAction(QStringLiteral("Image coordinates"), this, [] { ImageWindowHost().ShowImagePropertiesPage(3); });
    connect(OverviewImageCtrl, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { PopupMenu1->popup(OverviewImageCtrl->mapToGlobal(p)); });
    // This first binding also drops the context menu connection made just above and makes it
    // again.
    BindOverviewEvents();

    GroupBox2 = new QGroupBox(QStringLiteral("Method"));
    auto* method = new QHBoxLayout(GroupBox2);
    method->addWidget(new QLabel(QStringLiteral("Method:")));
    cbMethods = new QComboBox;
    method->addWidget(cbMethods, 1);
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so filling or
    // syncing the box leaves the setting alone.
    connect(cbMethods, &QComboBox::activated, this, [](int index) { AlgorithmSettings.Algorithm = std::uint8_t(index); });
    parts->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox;
    auto* grid = new QGridLayout(GroupBox3);
    grid->addWidget(new QLabel(QStringLiteral("Point:")), 1, 0);
    EditPoint = new QSpinBox;
    // Point numbers run from 1 to the largest int.
    EditPoint->setRange(1, 2147483647);
    EditPoint->setValue(1);
    // Through the filter, every key release in the box looks up the point of the typed number; see
    // eventFilter.
    EditPoint->installEventFilter(this);
    grid->addWidget(EditPoint, 1, 1);
    auto* nextFree = new QPushButton(QStringLiteral("+"));
    nextFree->setToolTip(QStringLiteral("Next free point number"));
    connect(nextFree, &QPushButton::clicked, this, [this] { NextFreeNumberClick(); });
    grid->addWidget(nextFree, 1, 2);
    auto* nav = new QHBoxLayout;
    const std::pair<const char*, TPointStep> steps[] = {{"First point", TPointStep::First},
                                                         {"Previous point", TPointStep::Previous},
                                                         {"Next point", TPointStep::Next},
                                                         {"Last point", TPointStep::Last}};
    const char* symbols[] = {"|<", "<", ">", ">|"};
    // The four steps and their symbols are paired by index.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton;
        b->setText(QString::fromLatin1(symbols[i]));
        b->setToolTip(QString::fromLatin1(steps[i].first));
        const TPointStep step = steps[i].second;
        connect(b, &QToolButton::clicked, this, [this, step] { StepClick(step); });
        nav->addWidget(b);
    }
    auto* gotoButton = new QToolButton;
    gotoButton->setText(QStringLiteral("Goto"));
    gotoButton->setToolTip(QStringLiteral("Goto point"));
    connect(gotoButton, &QToolButton::clicked, this, [this] { GotoPointClick(); });
    nav->addWidget(gotoButton);
    auto* deleteButton = new QToolButton;
    deleteButton->setText(QStringLiteral("Del"));
    deleteButton->setToolTip(QStringLiteral("Delete point"));
    connect(deleteButton, &QToolButton::clicked, this, [this] { DeletePointClick(); });
    nav->addWidget(deleteButton);
    grid->addLayout(nav, 2, 0, 1, 4);

    ButtonMeasure = new QPushButton(QStringLiteral("Measure"));
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    ButtonMeasure->setCheckable(true);
    connect(ButtonMeasure, &QPushButton::clicked, this, [this] { ButtonMeasureClick(); });
    grid->addWidget(ButtonMeasure, 3, 0, 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("Save"));
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("Warning"));
    CheckBox3 = new QCheckBox(QStringLiteral("Overwrite"));
    CheckBox3->setChecked(true);
    grid->addWidget(CheckBox1, 4, 0);
    grid->addWidget(CheckBox2, 4, 1);
    grid->addWidget(CheckBox3, 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("No.:")), 5, 0);
    Label13 = new QLabel;
    grid->addWidget(Label13, 5, 1);
    Label8 = new QLabel(QStringLiteral("- - -"));
    Label9 = new QLabel(QStringLiteral("- - -"));
    grid->addWidget(Label8, 6, 0, 1, 2);
    grid->addWidget(Label9, 6, 2, 1, 2);
    Label5 = new QLabel;
    Label6 = new QLabel;
    Label2 = new QLabel(QStringLiteral("mm"));
    Label3 = new QLabel(QStringLiteral("mm"));
    // A click on either unit label switches between pixel and image units.
    for (QLabel* unit : {Label2, Label3})
        unit->installEventFilter(this);
    grid->addWidget(Label5, 7, 0);
    grid->addWidget(Label2, 7, 1);
    grid->addWidget(Label6, 7, 2);
    grid->addWidget(Label3, 7, 3);
    Label16 = new QLabel;
    Label17 = new QLabel;
    grid->addWidget(Label16, 8, 0, 1, 2);
    grid->addWidget(Label17, 8, 2, 1, 2);
    Label19 = new QLabel;
    Label19->setStyleSheet(QStringLiteral("color: red"));
    // The code's meaning may be longer than the docked frame is wide.
    Label19->setWordWrap(true);
    Label19->hide();
    grid->addWidget(Label19, 9, 0, 1, 4);
    parts->addWidget(GroupBox3);

    auto* series = GroupBox4 = new QGroupBox(QStringLiteral("Series measurement"));
    auto* seriesGrid = new QGridLayout(series);
    seriesGrid->addWidget(new QLabel(QStringLiteral("Image.No.:")), 0, 0);
    Label22 = new QLabel;
    seriesGrid->addWidget(Label22, 0, 1);
    seriesGrid->addWidget(new QLabel(QStringLiteral("Pt.No.:")), 0, 2);
    Label24 = new QLabel;
    seriesGrid->addWidget(Label24, 0, 3);
    BitBtn2 = new QPushButton(QStringLiteral("Single image"));
    BitBtn2->setToolTip(QStringLiteral("Remeasure all points automatically"));
    BitBtn4 = new QPushButton(QStringLiteral("Image sequence"));
    BitBtn4->setToolTip(QStringLiteral("Remeasure all points in all images automatically"));
    BitBtn5 = new QPushButton(QStringLiteral("Stop"));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SingleImageClick(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ImageSequenceClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { StopClick(); });
    seriesGrid->addWidget(BitBtn2, 1, 0, 1, 2);
    seriesGrid->addWidget(BitBtn4, 1, 2, 1, 2);
    seriesGrid->addWidget(BitBtn5, 2, 0, 1, 2);
    Label25 = new QLabel;
    Label25->setWordWrap(true);
    seriesGrid->addWidget(Label25, 3, 0, 1, 4);
    parts->addWidget(series);

    auto* interest = GroupBox5 = new QGroupBox(QStringLiteral("Interest operator"));
    auto* interestLayout = new QHBoxLayout(interest);
    interestLayout->addWidget(new QLabel(QStringLiteral("Method:")));
    ComboBox1 = new QComboBox;
    for (const QString& name : InterestOperatorNames)
        ComboBox1->addItem(name);
    connect(ComboBox1, &QComboBox::activated, this,
            [](int index) { AlgorithmSettings.InterestOperator = std::uint8_t(index); });
    interestLayout->addWidget(ComboBox1);
    auto* start = new QPushButton(QStringLiteral("Start"));
    connect(start, &QPushButton::clicked, this, [this] { InterestStartClick(); });
    interestLayout->addWidget(start);
    parts->addWidget(interest);

    auto* zoom = GroupBox6 = new QGroupBox(QStringLiteral("Image"));
    auto* zoomLayout = new QHBoxLayout(zoom);
    const std::pair<const char*, int> zooms[] = {{"Zoom in", +1}, {"Zoom out", -1}};
    for (const auto& z : zooms) {
        auto* b = new QToolButton;
        b->setText(z.second > 0 ? QStringLiteral("+") : QStringLiteral("-"));
        b->setToolTip(QString::fromLatin1(z.first));
        const int direction = z.second;
        connect(b, &QToolButton::clicked, this, [direction] { ZoomCurrentImageWindow(direction); });
        zoomLayout->addWidget(b);
    }
    auto* refresh = new QToolButton;
    refresh->setText(QStringLiteral("R"));
    refresh->setToolTip(QStringLiteral("Refresh image graphics"));
    connect(refresh, &QToolButton::clicked, this, [] {
        if (auto* window = CurrentImage ? dynamic_cast<TChildForm1*>(CurrentImage->Window) : nullptr)
            window->RedrawImageWindow(false);
    });
    zoomLayout->addWidget(refresh);
    parts->addWidget(zoom);
    parts->addStretch(1);

    // The timer is tied to ButtonMeasure and is started and stopped with the measuring mode in
    // ButtonMeasureClick, PrepareFrame and CloseFrame.
    Timer1 = NewMeasureBlinkTimer(this, ButtonMeasure);
}

void TFrameImageMeas::InitFrame()
{
    // The list is rebuilt from PointOperatorNames before the stored algorithm index is selected,
    // so the index meets a filled list.
    cbMethods->clear();
    for (const QString& name : PointOperatorNames)
        cbMethods->addItem(name);
    cbMethods->setCurrentIndex(AlgorithmSettings.Algorithm);
    GroupBox1->setTitle(QStringLiteral("Image"));
}

void TFrameImageMeas::PrepareFrame()
{
    ResultShown = false;
    SetImagePoint(1, 0, MeasuredPoint, 0.0, 0.0);
    TImageRecord* image = CurrentImage;
    if (image && image->ImagePoints) {
        // The suggested number is the first free one from 1, or 1 itself when none is free; no
        // point is selected afterwards.
        MeasuredPoint.PointNumber = NextFreePointNumberXY(*image->ImagePoints, 1).value_or(1);
        image->ImagePoints->Selected = -1;
        GroupBox1->setTitle(QStringLiteral("Image: %1").arg(image->ImageNumber));
    }
    ImageMeasureWindow = nullptr;
    LayoutSettings.ImagePoint.Show = 1;
    // The previous overview picture is dropped; a new one is built below only when the current
    // image has a picture.
    overviewPicture_.reset();
    OverviewImageCtrl->SetPicture(nullptr);
    Label19->hide();
    // TargetImage follows CurrentImage only when that image has a picture; otherwise it keeps its
    // earlier value.
    if (image && image->Picture && !image->Picture->IsEmpty()) {
        TargetImage = image;
        ImageMeasureWindow = dynamic_cast<TChildForm1*>(image->Window);
        OriginalImageClick();
    }
    // An image without a point list gets an empty one, so points can be stored into it.
    if (image && !image->ImagePoints)
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ComboBox1->setCurrentIndex(AlgorithmSettings.InterestOperator);
    cbMethods->setCurrentIndex(AlgorithmSettings.Algorithm);
    ShowPoint(image && image->ImagePoints ? image->ImagePoints->Selected : -1);
    BindOverviewEvents();
    Timer1->stop();
    ImageWindowHost().UpdateQuickHelp(4);
    if (image)
        ImageWindowHost().ImagePointsChanged(image, 0);
}

// With no current image or list only the button text is reset; an index outside the list shows
// dashes.
void TFrameImageMeas::ShowPoint(int index)
{
    TImageRecord* image = CurrentImage;
    if (image && image->ImagePoints) {
        const XYcoordinates& points = image->ImagePoints->Points;
        if (index < 0 || index >= int(points.size())) {
            Label8->setText(QStringLiteral("- - -"));
            Label9->setText(QStringLiteral("- - -"));
        } else {
            const ImagePointRecord& p = points[size_t(index)];
            // A valid index also puts its number into the box, with numbers below 1 lifted to 1.
            EditPoint->setValue(std::max(1, p.PointNumber));
            Label8->setText(FormatValueUnit(p.X, LengthFamily, LayoutSettings.MetricUnitsImage, 0,
                                            LayoutSettings.DecimalsImage, true));
            Label9->setText(FormatValueUnit(p.Y, LengthFamily, LayoutSettings.MetricUnitsImage, 0,
                                            LayoutSettings.DecimalsImage, true));
        }
    }
    ButtonMeasure->setText(QStringLiteral("Measure"));
}

// The index of the point whose number is in the box, or -1 without a target list; IndexOfPointXY
// decides what an absent number gives.
int TFrameImageMeas::FindSelectedPoint() const
{
    if (!TargetImage || !TargetImage->ImagePoints)
        return -1;
    return IndexOfPointXY(*TargetImage->ImagePoints, EditPoint->value());
}

void TFrameImageMeas::ShowMeasuredValues()
{
    // pixelUnits_ picks whether the values show in pixels or in image units; ToggleUnits flips it
    // and shows them again.
    const TMeasuredTexts texts = MeasuredValueTexts(pixelUnits_, MeasuredPoint, MeasuredPixelPoint, LayoutSettings);
    Label5->setText(texts.X);
    Label6->setText(texts.Y);
    Label2->setText(texts.UnitX);
    Label3->setText(texts.UnitY);
    Label16->setText(texts.PrecisionX);
    Label17->setText(texts.PrecisionY);
}

void TFrameImageMeas::ToggleUnits()
{
    pixelUnits_ = !pixelUnits_;
    ShowMeasuredValues();
}

void TFrameImageMeas::MarkProjectModified()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

namespace {
// su, sv of a pixel position carried through the inverse of T (image -> pixel) into sx', sy' in image
// units: the rows of the inverse's Jacobian, as AffineInversePoint computes it.
void pixelDeviationsToImage(const ImagePointRecord& pixel, const TransParameterSet& T, ImagePointRecord& point)
{
    // Entries 1, 2, 4 and 5 of T are the linear part, and D is its determinant; a zero D leaves SX
    // and SY unchanged.
    const double a1 = T[1], a2 = T[2], b1 = T[4], b2 = T[5];
    const double D = a2 * b1 - a1 * b2;
    if (!IsNonZero(D))
        return;
    // Example: a1 100, b2 100, a2 0 and b1 0 give D -10000 and SX 0.01 su, so 0.5 pixel becomes
    // 0.005 image units.
    point.SX = std::hypot(b2 / D * pixel.SX, a2 / D * pixel.SY);
    point.SY = std::hypot(b1 / D * pixel.SX, a1 / D * pixel.SY);
}
}  // namespace

void TFrameImageMeas::showStatus(int status)
{
    // The label stays visible until StoreImagePoint or PrepareFrame hides it.
    Label19->setText(OperatorStatusText(status));
    Label19->show();
}

void TFrameImageMeas::StoreImagePoint()
{
    // lastStored_ tells RemeasureImage whether this call stored the point; it starts false on
    // every path, failures included.
    lastStored_ = false;
    Label19->hide();
    if (!TargetImage)
        return;
    if (!TargetImage->ImagePoints)
        TargetImage->ImagePoints = std::make_unique<TCoordinateListXY>();
    // The number in the box wins over any number the point carried before.
    MeasuredPoint.PointNumber = EditPoint->value();
    Label13->setText(QString::number(MeasuredPoint.PointNumber));
    Label13->setStyleSheet(QStringLiteral("color: black"));
    // The last operator run's status chooses between error display and storing; a failure stores
    // nothing.
    const int status = LastOperatorStatus;
    if (status != 0) {
        if (OperatorErrorMessages)
            ShowMessageBox(QStringLiteral("Error at point measurement: %1").arg(status), MessageKind::Error,
                           ButtonBit(MessageButton::OK));
        showStatus(status);
        QApplication::beep();
    } else {
        // With code detection the number label shows the target code in blue instead of the point
        // number.
        if (AlgorithmSettings.DetectCode) {
            Label13->setText(QString::number(AlgorithmSettings.TargetCode));
            Label13->setStyleSheet(QStringLiteral("color: blue"));
        }
        // The operator's precisions come in pixels; the list holds image coordinates, and sx', sy' are
        // shown and saved in their unit.
        pixelDeviationsToImage(MeasuredPixelPoint, TargetImage->Orientation.ImageToPixel, MeasuredPoint);
        TStoreOptions options;
        options.Save = CheckBox1->isChecked();
        options.Warning = CheckBox2->isChecked();
        options.Overwrite = CheckBox3->isChecked();
        const TStoreOutcome outcome =
            StorePointRule(*TargetImage->ImagePoints, MeasuredPoint, options, [] {
                return ShowMessageBoxHelp(QStringLiteral("Overwrite existing point?"), MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                          ReturnAnswer(QuestionYes::ReplacesOtherData), kHelpKeyword) == mrYes;
            });
        lastStored_ = outcome.Stored;
        // Views of the list hear of the change only when saving is on.
        if (options.Save)
            ImageWindowHost().ImagePointsChanged(TargetImage, MeasuredPoint.PointNumber);
        ShowMeasuredValues();
        // The box moves on to the next free number only when saving and a number was found;
        // otherwise it keeps its value.
        if (options.Save && outcome.NextNumber)
            EditPoint->setValue(std::max(1, *outcome.NextNumber));
        // The project is marked modified even when saving is off.
        MarkProjectModified();
        if (options.Save && !outcome.NextNumber)
            ShowNoFreeNumber();  // the number stays
    }
    // The leading :: reaches the free function of the same name; the member is refreshed before
    // ShowResultWindow uses it for the crop.
    ResultHalfSize = ::ResultHalfSize(EffectivePointOperator(), AlgorithmSettings);
    if (Ergebnisbild1->isChecked())
        ShowResultWindow(ResultCentre);
    // Mends the debug picture saved into the project as an image 0 without a file: it shows in a window of its own.
    if (AlgorithmSettings.PlotWindow) {
        TImageRecord* debug = GetDebugImageRecord();
        if (debug && debug->Picture && !debug->Picture->IsEmpty())
            if (TImageWindowManager* manager = ImageWindowManager()) {
                if (auto* window = dynamic_cast<TChildForm1*>(debug->Window))
                    window->PictureChanged();
                manager->ShowImageWindow(debug);
            }
    }
    DrawOverview();
    // The overview and the measuring window are redrawn on both the failure and the store path.
    if (ImageMeasureWindow)
        ImageMeasureWindow->Repaint();
}

void TFrameImageMeas::ShowResultWindow(const ImagePointRecord& centre)
{
    // Nothing is shown unless plotting is on and the target has a picture; the result image is
    // created on first need and reused.
    if (!AlgorithmSettings.PlotWindow || !TargetImage || !TargetImage->Picture)
        return;
    if (!ResultImage)
        ResultImage = std::make_unique<TmcmImage>();
    const int cx = int(std::nearbyint(centre.X)), cy = int(std::nearbyint(centre.Y));
    const int h = ResultHalfSize;
    // The crop is a square of 2h + 1 pixels around the rounded centre: centre 120.4, 80.6 with h
    // 10 gives the box from 110, 71 to 130, 91.
    CropImage(TargetImage->Picture.get(), ResultImage.get(), QRect(QPoint(cx - h, cy - h), QPoint(cx + h, cy + h)));
    OverviewImageCtrl->SetPicture(ResultImage.get());
    ResultShown = true;
}

void TFrameImageMeas::DrawOverview()
{
    OverviewImageCtrl->Invalidate();
}

void TFrameImageMeas::PaintOverview(QPainter& painter)
{
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    painter.setBrush(Qt::NoBrush);
    const double s = OverviewImageCtrl->Scale();
    if (!ResultShown) {
        if (!image->Picture || image->Picture->IsEmpty() || !OverviewImageCtrl->Picture())
            return;
        // b maps full-picture pixels to the screen: the reduced picture's width times the
        // control's scale over the full width, so a 4000-pixel image reduced to 400 at scale 1
        // gives 0.1.
        const double b = OverviewImageCtrl->Picture()->Width() * s / image->Picture->Width();
        if (image->ImagePoints) {
            const XYcoordinates& points = image->ImagePoints->Points;
            for (size_t i = 0; i < points.size(); ++i) {
                ImagePointRecord pixel;
                TransformPointAffine(points[i], pixel, image->Orientation.ImageToPixel);
                // The selected point is drawn in the select colour and the others in the image
                // point colour, each as a 7 by 7 square.
                const bool selected = int(i) == image->ImagePoints->Selected;
                painter.setPen(FrameToQColor(selected ? LayoutSettings.SelectColor : LayoutSettings.ImagePoint.Color));
                const int x = int(std::nearbyint(b * pixel.X)), y = int(std::nearbyint(b * pixel.Y));
                painter.drawRect(QRect(QPoint(x - 3, y - 3), QPoint(x + 3, y + 3)));
            }
        }
        // Interest points are stored in image coordinates, so they pass through ImageToPixel like
        // the image points and are drawn as 3 by 3 squares.
        painter.setPen(FrameToQColor(LayoutSettings.InterestPoint.Color));
        for (const InterestPointRecord& p : image->InterestPoints) {
            ImagePointRecord point, pixel;
            SetImagePointXY(point, p.X, p.Y);
            TransformPointAffine(point, pixel, image->Orientation.ImageToPixel);
            const int x = int(std::nearbyint(b * pixel.X)), y = int(std::nearbyint(b * pixel.Y));
            painter.drawRect(QRect(QPoint(x - 1, y - 1), QPoint(x + 1, y + 1)));
        }
        return;
    }
    // Result mode: the painter's origin is already the overview image's origin.
    const double half = LayoutSettings.PixelCenterShift ? 0.5 : 0.0;
    const int h = ResultHalfSize;
    // The crop's left edge is ResultCentre.X - h, so map puts the centre at s * (h + half) on both
    // axes.
    auto map = [&](double x, double y) {
        return QPoint(int(std::nearbyint(s * (x + half - ResultCentre.X + h))),
                      int(std::nearbyint(s * (y + half - ResultCentre.Y + h))));
    };
    const QPoint c = map(ResultCentre.X, ResultCentre.Y);
    painter.setPen(Qt::yellow);
    painter.drawRect(QRect(c - QPoint(3, 3), c + QPoint(3, 3)));
    // The measured position gets a cross of h screen pixels each way, whatever the scale.
    const QPoint m = map(MeasuredPixelPoint.X, MeasuredPixelPoint.Y);
    painter.setPen(FrameToQColor(LayoutSettings.ImagePoint.Color));
    painter.drawLine(m - QPoint(h, 0), m + QPoint(h, 0));
    painter.drawLine(m - QPoint(0, h), m + QPoint(0, h));
    // Only the ellipse operator leaves more to draw than the two marks.
    if (EffectivePointOperator() != kEllipseOperator)
        return;
    // The ellipse operator's result: its fitted ellipse and edge points, or a red cross over the box.
    TCanvas canvas(painter);
    if (LastOperatorStatus != 0) {
        // The box is the visible viewport mapped back through the painter's transform, so the red
        // cross spans what is seen at any scale or pan.
        const QRect box = painter.transform().inverted().mapRect(QRect(QPoint(), OverviewImageCtrl->viewport()->size()));
        painter.setPen(Qt::red);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        return;
    }
    // e[0] and e[1] are mapped like a pixel position, e[2] and e[3] are scaled by s, and e[4] is
    // passed on unchanged.
    const std::array<double, 5>& e = AlgorithmSettings.Ellipse;
    const QPoint centre = map(e[0], e[1]);
    DrawErrorEllipse(canvas, centre.x(), centre.y(), int(std::lround(e[2] * s)), int(std::lround(e[3] * s)), e[4],
                     kYellow, false);
    for (const ImagePointRecord& p : AlgorithmSettings.Ell_EdgePoints) {
        const QPoint q = map(p.X, p.Y);
        DrawPointSymbol(canvas, q.x(), q.y(), kPurple, 5, 4);
    }
}

void TFrameImageMeas::OriginalImageClick()
{
    Ergebnisbild1->setChecked(false);
    Originalbild1->setChecked(true);
    ResultShown = false;
    // Falls back to CurrentImage as long as no click or preparation has set TargetImage.
    TImageRecord* image = TargetImage ? TargetImage : CurrentImage;
    if (image && image->Picture && !image->Picture->IsEmpty()) {
        QRect rect;
        // rect is the largest rectangle of the picture's aspect that fits the control; sizes are
        // held at 1 or more, so a control not yet laid out still gets a picture.
        FitRectToAspect(QPoint(0, 0), std::max(1, OverviewImageCtrl->width()), std::max(1, OverviewImageCtrl->height()),
                        image->Picture->Width(), image->Picture->Height(), rect);
        auto* window = dynamic_cast<TChildForm1*>(image->Window);
        // The window's pyramid is passed when the image has a window, null otherwise.
        overviewPicture_ = ReducedPicture(*image->Picture, window ? &window->Pyramid() : nullptr,
                                          std::max(1, rect.width()), std::max(1, rect.height()));
        OverviewImageCtrl->SetPicture(overviewPicture_.get());
    }
    // Pan and zoom start again: origin at 0, 0 and scale to fit.
    OverviewImageCtrl->SetOrigin(QPoint());
    OverviewImageCtrl->SetScaleToFit(true);
    // With the result check off, rebinding gives the overview's mouse to the thumbnail navigation.
    BindOverviewEvents();
}

void TFrameImageMeas::ResultImageClick()
{
    // Unchecking goes back to the original image; checking only changes the mouse binding, and the
    // result picture appears with the next store.
    const bool on = Ergebnisbild1->isChecked();
    Originalbild1->setChecked(!on);
    if (!on)
        OriginalImageClick();
    BindOverviewEvents();
}

void TFrameImageMeas::OverviewOriginalSize()
{
    OverviewImageCtrl->SetScaleToFit(false);
    OverviewImageCtrl->SetScale(1.0);
}

void TFrameImageMeas::OverviewFit()
{
    FitOverview(*OverviewImageCtrl);
    DrawOverview();
}

void TFrameImageMeas::OverviewZoom(int direction)
{
    ZoomOverview(*OverviewImageCtrl, direction);
}

void TFrameImageMeas::BindOverviewEvents()
{
    // Every connection from the control to this frame is dropped first, so switching modes leaves
    // only the new handlers; the context menu is connected again at the end.
    OverviewImageCtrl->disconnect(this);
    TmcmImageCtrl* view = OverviewImageCtrl;
    // In result mode a left drag pans: the origin moves by the drag's distance from where the
    // press began.
    if (Ergebnisbild1->isChecked()) {
        connect(view, &TmcmImageCtrl::MousePressed, this, [this, view](Qt::MouseButton, Qt::MouseButtons,
                                                                       Qt::KeyboardModifiers, QPoint p) {
            PanStart = view->ToViewport(p);
            PanOrigin = view->Origin();
        });
        connect(view, &TmcmImageCtrl::MouseMoved, this, [this, view](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint p) {
            if (buttons & Qt::LeftButton)
                view->SetOrigin(PanOrigin + (view->ToViewport(p) - PanStart));
        });
    } else {
        // Otherwise releases and moves go to the window manager's thumbnail handling, with the
        // target's number, the viewport position and the content size.
        connect(view, &TmcmImageCtrl::MouseReleased, this,
                [this, view](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint p) {
                    if (TImageWindowManager* manager = ImageWindowManager(); manager && TargetImage)
                        manager->ThumbnailMouseUp(TargetImage->ImageNumber, b, view->ToViewport(p),
                                                  view->ContentSize());
                });
        connect(view, &TmcmImageCtrl::MouseMoved, this,
                [this, view](Qt::MouseButtons bs, Qt::KeyboardModifiers, QPoint p) {
                    if (TImageWindowManager* manager = ImageWindowManager(); manager && TargetImage)
                        manager->ThumbnailMouseMove(TargetImage->ImageNumber, bs, view->ToViewport(p),
                                                    view->ContentSize());
                });
    }
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](QPoint p) { PopupMenu1->popup(view->mapToGlobal(p)); });
}

void TFrameImageMeas::ButtonMeasureClick()
{
    auto* window = CurrentImage ? dynamic_cast<TChildForm1*>(CurrentImage->Window) : nullptr;
    // Without a window for the current image the button springs back up.
    if (!window) {
        ButtonMeasure->setChecked(false);
        return;
    }
    ImageMeasureWindow = window;
    if (!TargetImage && CurrentImage->Picture)
        TargetImage = CurrentImage;
    // MeasureToggleMode takes the next mode from the window's current mode and the algorithm
    // settings; the button and timer follow whether that mode is Nothing.
    const TMeasureMode mode = MeasureToggleMode(window->Mode(), AlgorithmSettings.Algorithm, AlgorithmSettings.Edge_Direction);
    window->SetMeasuringMode(mode);
    if (QWidget* frame = window->SubWindow())
        frame->raise();
    const bool down = mode != TMeasureMode::Nothing;
    ButtonMeasure->setChecked(down);
    if (down) {
        Timer1->start();
        ShowPoint(CurrentImage->ImagePoints ? CurrentImage->ImagePoints->Selected : -1);
    } else {
        Timer1->stop();
        ButtonMeasure->setText(QStringLiteral("Measure"));
    }
}

void TFrameImageMeas::NextFreeNumberClick()
{
    if (!TargetImage || !TargetImage->ImagePoints)
        return;
    // The search starts from the last measured number; HaveNextFreeNumber decides whether the
    // result is used.
    const std::optional<int> next = NextFreePointNumberXY(*TargetImage->ImagePoints, MeasuredPoint.PointNumber);
    if (HaveNextFreeNumber(next))
        EditPoint->setValue(*next);
}

void TFrameImageMeas::StepClick(TPointStep step)
{
    if (!TargetImage || !TargetImage->ImagePoints)
        return;
    TCoordinateListXY& list = *TargetImage->ImagePoints;
    // StepSelection picks the new index from the count; ShowPoint puts that point's number in the
    // box, and GotoPointClick finds it again by that number.
    list.Selected = StepSelection(step, list.Selected, int(list.Points.size()));
    ShowPoint(list.Selected);
    GotoPointClick();
}

void TFrameImageMeas::GotoPointClick()
{
    // Does nothing while no image window is active.
    if (!ActiveImageWindow || !TargetImage || !TargetImage->ImagePoints)
        return;
    TCoordinateListXY& list = *TargetImage->ImagePoints;
    // The selection follows the number in the box, so a number not in the list clears it to -1.
    list.Selected = FindSelectedPoint();
    if (list.Selected >= 0) {
        if (ImageMeasureWindow) {
            QPoint pixel;
            // The selected point is taken to pixels and centred in the measuring window, when
            // there is one.
            TransformPointAffineRounded(list.Points[size_t(list.Selected)], pixel, TargetImage->Orientation.ImageToPixel);
            ImageMeasureWindow->CenterOnPoint(pixel.x(), pixel.y());
        }
        ImageWindowHost().ImagePointsChanged(TargetImage, list.Points[size_t(list.Selected)].PointNumber);
    }
    DrawOverview();
    if (ImageMeasureWindow)
        ImageMeasureWindow->Repaint();
}

void TFrameImageMeas::DeletePointClick()
{
    if (!TargetImage || !TargetImage->ImagePoints)
        return;
    TCoordinateListXY& list = *TargetImage->ImagePoints;
    if (list.Selected < 0 || list.Selected >= int(list.Points.size()))
        return;
    // Nothing is deleted unless the user answers Yes.
    if (ShowMessageBoxHelp(QStringLiteral("Image point ") + EditPoint->text() + QStringLiteral(" ?"),
                           MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData), kHelpKeyword) != mrYes)
        return;
    DeletePointXY(list, list.Points[size_t(list.Selected)].PointNumber);
    // The selection keeps its index or moves to the new last point; deleting the only point leaves
    // -1.
    list.Selected = std::min(list.Selected, int(list.Points.size()) - 1);
    DrawOverview();
    if (ImageMeasureWindow)
        ImageMeasureWindow->Repaint();
    ImageWindowHost().ImagePointsChanged(TargetImage, 0);
    MarkProjectModified();
}

// ---- series measurement ---------------------------------------------------------------------------

void TFrameImageMeas::BeginSeries()
{
    // The application-wide filter lets Esc stop the series from any widget; backups and counters
    // start empty.
    seriesRunning_ = true;
    stopRequested_ = false;
    seriesBackups_.clear();
    seriesMeasured_ = seriesStored_ = 0;
    Label25->clear();
    qApp->installEventFilter(this);
}

void TFrameImageMeas::EndSeries()
{
    // The filter goes first, however the series ended.
    qApp->removeEventFilter(this);
    if (stopRequested_) {
        // A stopped series leaves no half-measured images behind.
        for (auto& [image, points] : seriesBackups_)
            image->ImagePoints = std::move(points);
        // The overview, the measuring window and other views are redrawn from the restored lists.
        DrawOverview();
        if (ImageMeasureWindow)
            ImageMeasureWindow->Repaint();
        ImageWindowHost().ImagePointsChanged(CurrentImage, 0);
        Label25->setText(QStringLiteral("Stopped: the points are as before"));
    }
    // A series that ran to its end keeps its stored points; its backups are discarded.
    seriesBackups_.clear();
    seriesRunning_ = false;
    stopRequested_ = false;
}

void TFrameImageMeas::StopClick()
{
    // Outside a series, Stop does nothing.
    if (seriesRunning_)
        stopRequested_ = true;
}

bool TFrameImageMeas::eventFilter(QObject* watched, QEvent* event)
{
    // Esc is swallowed while a series or an interest operator runs: it asks the series to stop and
    // raises MeasureAbortFlag for the operator.
    if ((seriesRunning_ || interestRunning_) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        stopRequested_ = seriesRunning_;
        if (interestRunning_)
            MeasureAbortFlag = true;
        return true;
    }
    // Clicks on the unit labels are swallowed after switching the units.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label2 || watched == Label3)) {
        ToggleUnits();
        return true;
    }
    // A left click on the overview's box returns to the whole image; the event still reaches the
    // box.
    if (watched == GroupBox1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        OriginalImageClick();
    // Each key release in the point box selects the point of the typed number and shows its
    // values.
    if (watched == EditPoint && event->type() == QEvent::KeyRelease) {
        GotoPointClick();
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)
            GotoPointClick();
        ShowPoint(FindSelectedPoint());
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrameImageMeas::RemeasureImage(TImageRecord* image)
{
    if (!image || !image->ImagePoints)
        return false;
    bool loaded = false;
    // A picture not in memory is loaded for this run and unloaded at its end; a failed load
    // returns false before anything is measured.
    if (!image->Picture || image->Picture->IsEmpty()) {
        Label22->setText(QStringLiteral("Loading"));
        if (!LoadImagePicture(*image))
            return false;
        loaded = true;
    }
    Label22->setText(QString::number(image->ImageNumber));
    // Outside a series the count is this image's alone.
    if (!seriesRunning_)
        seriesMeasured_ = seriesStored_ = 0;
    // Each image's list is backed up once per series, before its first point is stored again, so a
    // stop can put it back.
    if (seriesRunning_) {
        bool saved = false;
        for (const auto& backup : seriesBackups_)
            saved = saved || backup.first == image;
        if (!saved) {
            auto copy = std::make_unique<TCoordinateListXY>();
            CopyPointListXY(*image->ImagePoints, copy.get());
            copy->Selected = image->ImagePoints->Selected;
            seriesBackups_.emplace_back(image, std::move(copy));
        }
    }
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    // The points are copied, as StoreImagePoint changes the list while it is walked.
    const XYcoordinates points = image->ImagePoints->Points;
    int status = 0;
    for (const ImagePointRecord& point : points) {
        ImagePointRecord pixel;
        TransformPointAffine(point, pixel, image->Orientation.ImageToPixel);
        MeasuredPoint = pixel;
        // The box carries the stored number into StoreImagePoint, so the result replaces the point
        // it started from.
        EditPoint->setValue(std::max(1, point.PointNumber));
        if (window)
            window->CenterOnPoint(pixel.X, pixel.Y);
        // The operator starts from the point's pixel position, and pixel is taken as the measured
        // position when it succeeds.
        status = MeasureImagePoint(*image->Picture, AlgorithmSettings, pixel);
        ++seriesMeasured_;
        if (status == 0) {
            MeasuredPixelPoint = pixel;
            // The result goes back to image coordinates and becomes the target before it is
            // stored.
            TransformPointAffineInverse(pixel, MeasuredPoint, image->Orientation.ImageToPixel);
            TargetImage = image;
            StoreImagePoint();
            seriesStored_ += lastStored_ ? 1 : 0;
            Label24->setText(QString::number(point.PointNumber));
        }
        if (seriesRunning_) {
            // Events are handled between points so Stop and Esc can reach the frame; a stop ends
            // the loop before the next point.
            QCoreApplication::processEvents();
            if (stopRequested_)
                break;
        }
    }
    // The label shows the status of the last point tried.
    showStatus(status);
    // A failing operator stores nothing: the count tells at once whether the series did its work.
    Label25->setText(SeriesStoredText(seriesStored_, seriesMeasured_));
    if (loaded)
        UnloadImage(*image);
    // True when the last point tried succeeded, and also for an image without points.
    return status == 0;
}

void TFrameImageMeas::SingleImageClick()
{
    TImageRecord* image = CurrentImage;
    // A single image runs as a series of one, so Stop restores its points as well; algorithm index
    // 0 does nothing here.
    if (seriesRunning_ || !image || !image->ImagePoints || !image->Picture || AlgorithmSettings.Algorithm == 0)
        return;
    BeginSeries();
    RemeasureImage(image);
    EndSeries();
}

void TFrameImageMeas::ImageSequenceClick()
{
    if (seriesRunning_)
        return;
    QStringList items;
    std::vector<TImageRecord*> records;
    int current = -1;
    // current is the current image's position in the list, so the chooser opens with it selected.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i)) {
            if (image == CurrentImage)
                current = int(records.size());
            items << QStringLiteral("%1: %2").arg(image->ImageNumber).arg(image->ImageFile);
            records.push_back(image);
        }
    TListSelectForm& chooser = ListSelectForm();
    chooser.setWindowTitle(QStringLiteral("Images"));
    chooser.SourceItems = &items;
    chooser.SelectedIndex = current;
    chooser.SetMultiSelect(true);
    const int result = RunModal(chooser);
    // The selection is copied before the chooser's items are detached and multi-select is turned
    // off again.
    const QStringList chosen = chooser.SelectedItems;
    chooser.SetMultiSelect(false);
    chooser.SourceItems = nullptr;
    if (result != mrOK)
        return;
    BeginSeries();
    for (const QString& text : chosen) {
        // Choices are matched back by text, so two images with the same number and file both
        // resolve to the first.
        const int index = int(items.indexOf(text));
        if (index >= 0)
            RemeasureImage(records[size_t(index)]);
        // A stop ends the run after the image that was stopped.
        if (stopRequested_)
            break;
    }
    EndSeries();
}

void TFrameImageMeas::InterestStartClick()
{
    TImageRecord* image = TargetImage;
    if (!image || !image->Picture || image->Picture->IsEmpty())
        return;
    InterestPointArray found;
    int count = 0;
    // Target detection runs over the whole picture; other operators run through InterestOp with
    // Esc watched by the filter.
    if (AlgorithmSettings.InterestOperator == kTargetsOperator) {
        const TmcmImage& picture = *image->Picture;
        count = DetectTargets(&picture, AlgorithmSettings, QRect(0, 0, picture.Width(), picture.Height()), true, found);
    } else if (InterestOp()) {
        interestRunning_ = true;
        qApp->installEventFilter(this);
        count = InterestOp()(*image->Picture, AlgorithmSettings, found);
        qApp->removeEventFilter(this);
        interestRunning_ = false;
        // Stopped by Esc: the points found before stay.
        if (MeasureAbortFlag.exchange(false))
            return;
    } else {
        return;  // no interest operator in this build
    }
    // count is clamped to 0 to found.size(): a negative count leaves no points, and a larger one
    // keeps only what was found.
    image->InterestPoints.resize(size_t(std::clamp(count, 0, int(found.size()))));
    for (size_t i = 0; i < image->InterestPoints.size(); ++i) {
        InterestPointRecord entry = found[i];
        ImagePointRecord pixel, point;
        SetImagePointXY(pixel, entry.X, entry.Y);
        // Operators give pixel positions; each is converted to image coordinates before it is
        // stored, with the entry's other fields kept.
        TransformPointAffineInverse(pixel, point, image->Orientation.ImageToPixel);
        entry.X = point.X;
        entry.Y = point.Y;
        image->InterestPoints[i] = entry;
    }
    DrawOverview();
}

void TFrameImageMeas::DropProject()
{
    // A running series is asked to stop, and the pointers and pictures tied to the old project are
    // cleared.
    StopClick();
    TargetImage = nullptr;
    ImageMeasureWindow = nullptr;
    ResultImage.reset();
    ResultShown = false;
    overviewPicture_.reset();
    OverviewImageCtrl->SetPicture(nullptr);
}

void TFrameImageMeas::ForgetRecord(const TFreedRecord& freed)
{
    // Backups of a freed image are dropped, so EndSeries does not restore into it; the pictures
    // are dropped only when Drop reports the target as freed.
    std::erase_if(seriesBackups_, [&freed](const auto& backup) { return freed.Is(backup.first); });
    if (!freed.Drop(TargetImage))
        return;
    ResultImage.reset();
    ResultShown = false;
    overviewPicture_.reset();
    OverviewImageCtrl->SetPicture(nullptr);
}

void TFrameImageMeas::CloseFrame()
{
    // Closing also asks a running series to stop and has the window manager reset the image
    // windows.
    StopClick();
    ResultImage.reset();
    overviewPicture_.reset();
    OverviewImageCtrl->SetPicture(nullptr);
    Timer1->stop();
    ButtonMeasure->setChecked(false);
    ButtonMeasure->setText(QStringLiteral("Measure"));
    hide();
    if (TImageWindowManager* manager = ImageWindowManager())
        manager->ResetImageWindows(-1);
    ImageWindowHost().MeasuringFrameClosed();
}
