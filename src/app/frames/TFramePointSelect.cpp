/*
 * Builds the point selection box, which picks an image point or an object point by number, shows
 * its coordinates, centres the image windows on it and shows its point images (chips). The radio
 * buttons choose the kind, and SelectPanelPoint is the hub: it resolves a number and a navigation
 * step against CurrentImage or CurrentObject, fills the edits, selects the row in a visible points
 * table, reloads the chips and centres the image windows. The height stored by setPanelHeight
 * decides whether the coordinate row and the chip area are visible. Chip cutting arms a measuring
 * mode through chipArmed_, with a one-second timer that blinks the Cut button until it is pressed
 * again.
 */
#include "TFramePointSelect.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Bodies.h"
#include "FrameRegistry.h"
#include "ChildForm.h"
#include "CoordinatesTableFrame.h"
#include "FolderForms.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "MainServices.h"
#include "MeasureModes.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Units.h"

// The destructors of the view interfaces are defined here, out of line.
TPointPanelView::~TPointPanelView() = default;
TZoomPointView::~TZoomPointView() = default;
TReadoutView::~TReadoutView() = default;

// The chips of one point: copies of the pictures, one selected, drawn centred at a scale.
class TPointImageCtrl : public QWidget {
public:
    explicit TPointImageCtrl(QWidget* parent) : QWidget(parent) { setMinimumHeight(100); }
    // Copies of the chips of the current point; Selected is -1 when none is shown.
    std::vector<QImage> Pictures;
    int Selected = -1;
    double Scale = 0.1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFF, 0xFB, 0xF0));  // cream
        // Only the cream background is drawn while Selected is outside the pictures.
        if (Selected < 0 || Selected >= static_cast<int>(Pictures.size()))
            return;
        const QImage& picture = Pictures[static_cast<size_t>(Selected)];
        // Scaled to fit at scale 1.0; the zoom shrinks it further.
        const double fit = std::min(width() / double(std::max(1, picture.width())),
                                    height() / double(std::max(1, picture.height())));
        const double s = fit * Scale * 10.0 / 10.0;
        const QSizeF size(picture.width() * s, picture.height() * s);
        p.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture);
    }
};

namespace {

// Builds a flat, auto-raised tool button with its object name, text and tooltip.
QToolButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// Every image window with its record, the last opened first.
std::vector<TChildForm1*> imageWindows()
{
    std::vector<TChildForm1*> windows;
    // Records that have no TChildForm1 window are left out.
    for (int i = ProjectImages.Count() - 1; i >= 0; --i)
        if (TImageRecord* record = ProjectImages.Object(i))
            if (auto* window = dynamic_cast<TChildForm1*>(record->Window))
                windows.push_back(window);
    return windows;
}

int currentNumberXY(const TCoordinateListXY* list)
{
    // Returns the PointNumber of the list's selected entry, or -1 when there is no list or the
    // selection lies outside its points.
    return list && list->Selected >= 0 && list->Selected < static_cast<int>(list->Points.size())
               ? list->Points[static_cast<size_t>(list->Selected)].PointNumber
               : -1;
}

int currentNumberXYZ(const TCoordinateListXYZ* list)
{
    return list && list->Selected >= 0 && list->Selected < static_cast<int>(list->Points.size())
               ? list->Points[static_cast<size_t>(list->Selected)].PointNumber
               : -1;
}

// Formats an image length in the layout's image unit and image decimals.
QString imageLength(double value)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsImage, 0, LayoutSettings.DecimalsImage, true);
}

// Formats an object length in the layout's object unit and object decimals.
QString objectLength(double value)
{
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                           true);
}

}  // namespace

TFramePointSelect::TFramePointSelect(TMainServices& host, QWidget* parent)
    : QGroupBox(QStringLiteral("Point selection"), parent), host_(host)
{
    setObjectName(QStringLiteral("GroupBox1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);

    auto* kindRow = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Image point"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Object point"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    kindRow->addWidget(RadioButton1);
    kindRow->addWidget(RadioButton2);
    outer->addLayout(kindRow);

    Label2 = new QLabel(QStringLiteral("Point number"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    outer->addWidget(Label2);

    PanelPointSelection = new QWidget(this);
    PanelPointSelection->setObjectName(QStringLiteral("PanelPointSelection"));
    auto* nav = new QHBoxLayout(PanelPointSelection);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    EditPoint = new QSpinBox(PanelPointSelection);
    EditPoint->setObjectName(QStringLiteral("EditPoint"));
    // The range starts at 1, so the box never holds a point number below 1.
    EditPoint->setRange(1, 2147483647);
    EditPoint->setValue(1);
    sbFirst = button(PanelPointSelection, "sbFirst", QStringLiteral("|<"), QStringLiteral("First point"));
    sbPrevious = button(PanelPointSelection, "sbPrevious", QStringLiteral("<"), QStringLiteral("Previous point"));
    sbNext = button(PanelPointSelection, "sbNext", QStringLiteral(">"), QStringLiteral("Next point"));
    sbLast = button(PanelPointSelection, "sbLast", QStringLiteral(">|"), QStringLiteral("Last point"));
    spGotoPoint = button(PanelPointSelection, "spGotoPoint", QStringLiteral("Go"), QStringLiteral("Go to point"));
    sbCatchPoint = button(PanelPointSelection, "sbCatchPoint", QStringLiteral("+"),
                          QStringLiteral("Catch a point in an image window"));
    // Catch is checkable, and its checked state takes part in sbCatchPointClick.
    sbCatchPoint->setCheckable(true);
    SpeedButton6 = button(PanelPointSelection, "SpeedButton6", QStringLiteral("xy"), QStringLiteral("Coordinates"));
    sbShowPointImage = button(PanelPointSelection, "sbShowPointImage", QStringLiteral("Img"),
                              QStringLiteral("Point images"));
    nav->addWidget(EditPoint, 1);
    for (QToolButton* b : {sbFirst, sbPrevious, sbNext, sbLast, spGotoPoint, sbCatchPoint, SpeedButton6,
                           sbShowPointImage})
        nav->addWidget(b);
    outer->addWidget(PanelPointSelection);

    coordinates_ = new QWidget(this);
    auto* grid = new QGridLayout(coordinates_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    LabelX = new QLabel(QStringLiteral("x'"), coordinates_);
    LabelY = new QLabel(QStringLiteral("y'"), coordinates_);
    LabelZ = new QLabel(QStringLiteral("Z"), coordinates_);
    EditX = new QLineEdit(coordinates_);
    EditY = new QLineEdit(coordinates_);
    EditZ = new QLineEdit(coordinates_);
    LabelX->setObjectName(QStringLiteral("LabelX"));
    LabelY->setObjectName(QStringLiteral("LabelY"));
    LabelZ->setObjectName(QStringLiteral("LabelZ"));
    EditX->setObjectName(QStringLiteral("EditX"));
    EditY->setObjectName(QStringLiteral("EditY"));
    EditZ->setObjectName(QStringLiteral("EditZ"));
    grid->addWidget(LabelX, 0, 0);
    grid->addWidget(EditX, 0, 1);
    grid->addWidget(LabelY, 1, 0);
    grid->addWidget(EditY, 1, 1);
    grid->addWidget(LabelZ, 2, 0);
    grid->addWidget(EditZ, 2, 1);
    SpeedButton5 = button(coordinates_, "SpeedButton5", QStringLiteral("Go"), QStringLiteral("Go to coordinates"));
    SpeedButton1 = button(coordinates_, "SpeedButton1", QStringLiteral("Set"), QStringLiteral("Add point"));
    grid->addWidget(SpeedButton5, 0, 2);
    grid->addWidget(SpeedButton1, 1, 2);
    outer->addWidget(coordinates_);

    images_ = new QWidget(this);
    auto* chips = new QHBoxLayout(images_);
    chips->setContentsMargins(0, 0, 0, 0);
    PointImageCtrl1 = new TPointImageCtrl(images_);
    PointImageCtrl1->setObjectName(QStringLiteral("PointImageCtrl1"));
    PointImageCtrl1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Context menu for the chip control, opened at the cursor's global position.
    PopupMenuPointImage1 = new QMenu(this);
    PopupMenuPointImage1->setObjectName(QStringLiteral("PopupMenuPointImage1"));
    QAction* copy = PopupMenuPointImage1->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("PopupPunktbilderKopieren1"));
    QAction* import = PopupMenuPointImage1->addAction(QStringLiteral("&Import"));
    import->setObjectName(QStringLiteral("PopupPunktbilderImportieren1"));
    QAction* exportItem = PopupMenuPointImage1->addAction(QStringLiteral("Exportieren"));
    exportItem->setObjectName(QStringLiteral("PopupPunktbilderExportieren1"));
    connect(PointImageCtrl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuPointImage1->popup(PointImageCtrl1->mapToGlobal(at)); });
    connect(copy, &QAction::triggered, this, &TFramePointSelect::PopupPunktbilderKopieren1Click);
    connect(import, &QAction::triggered, this, &TFramePointSelect::PopupPunktbilderImportieren1Click);
    connect(exportItem, &QAction::triggered, this, &TFramePointSelect::PopupPunktbilderExportieren1Click);
    auto* side = new QVBoxLayout;
    side->setSpacing(1);
    sbMeasurePointImage = button(images_, "sbMeasurePointImage", QStringLiteral("Cut"),
                                 QStringLiteral("Cut point images in the image windows"));
    sbDeletePointImage = button(images_, "sbDeletePointImage", QStringLiteral("Del"), QStringLiteral("Delete image"));
    spNextPointImage = button(images_, "spNextPointImage", QStringLiteral(">"), QStringLiteral("Next image"));
    sbPrevPointImage = button(images_, "sbPrevPointImage", QStringLiteral("<"), QStringLiteral("Previous image"));
    Label5 = new QLabel(QStringLiteral("0"), images_);
    Label5->setObjectName(QStringLiteral("Label5"));
    TrackBar1 = new QSlider(Qt::Vertical, images_);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, 10);
    TrackBar1->setValue(1);
    TrackBar1->setToolTip(QStringLiteral("Zoom"));
    for (QWidget* w : {static_cast<QWidget*>(sbMeasurePointImage), static_cast<QWidget*>(sbDeletePointImage),
                       static_cast<QWidget*>(sbPrevPointImage), static_cast<QWidget*>(spNextPointImage),
                       static_cast<QWidget*>(Label5)})
        side->addWidget(w);
    side->addStretch(1);
    chips->addWidget(PointImageCtrl1, 1);
    chips->addLayout(side);
    chips->addWidget(TrackBar1);
    outer->addWidget(images_, 1);

    // The timer runs every 1000 ms while chip cutting is armed, blinking the Cut button.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);

    connect(sbFirst, &QToolButton::clicked, this, [this] { Navigate(NavigateFirst); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { Navigate(NavigatePrevious); });
    connect(sbNext, &QToolButton::clicked, this, [this] { Navigate(NavigateNext); });
    connect(sbLast, &QToolButton::clicked, this, [this] { Navigate(NavigateLast); });
    connect(spGotoPoint, &QToolButton::clicked, this, [this] { Navigate(NavigateGiven); });
    connect(RadioButton1, &QRadioButton::clicked, this, &TFramePointSelect::RadioButtonClick);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFramePointSelect::RadioButtonClick);
    connect(sbCatchPoint, &QToolButton::clicked, this, &TFramePointSelect::sbCatchPointClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFramePointSelect::SpeedButton5Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFramePointSelect::SpeedButton1Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TFramePointSelect::SpeedButton6Click);
    connect(sbShowPointImage, &QToolButton::clicked, this, &TFramePointSelect::sbShowPointImageClick);
    // Pressing Return in any coordinate edit acts like "Go to coordinates".
    for (QLineEdit* edit : {EditX, EditY, EditZ})
        connect(edit, &QLineEdit::returnPressed, this, &TFramePointSelect::SpeedButton5Click);
    connect(sbMeasurePointImage, &QToolButton::clicked, this, &TFramePointSelect::sbMeasurePointImageClick);
    connect(spNextPointImage, &QToolButton::clicked, this, &TFramePointSelect::spNextPointImageClick);
    connect(sbPrevPointImage, &QToolButton::clicked, this, &TFramePointSelect::sbPrevPointImageClick);
    connect(sbDeletePointImage, &QToolButton::clicked, this, &TFramePointSelect::sbDeletePointImageClick);
    connect(Timer2, &QTimer::timeout, this, &TFramePointSelect::Timer2Timer);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFramePointSelect::TrackBar1Change);

    // Starts with image point labels and the zoom of slider value 1; a height of 101 hides both
    // the coordinates (shown from 171) and the chips (shown from 301).
    showKindLabels(PanelImagePoint);
    TrackBar1Change();
    setPanelHeight(101);
}

TFramePointSelect::~TFramePointSelect() = default;

PanelKind TFramePointSelect::Kind() const
{
    // Object point when its radio button is checked, otherwise image point.
    return RadioButton2->isChecked() ? PanelObjectPoint : PanelImagePoint;
}

int TFramePointSelect::SelectedPicture() const
{
    return PointImageCtrl1->Selected;
}

int TFramePointSelect::PictureCount() const
{
    return static_cast<int>(PointImageCtrl1->Pictures.size());
}

double TFramePointSelect::PictureScale() const
{
    return PointImageCtrl1->Scale;
}

// Gives the same count as PictureCount.
int TFramePointSelect::PointImagePictures() const
{
    return PictureCount();
}

bool TFramePointSelect::SelectionHasPointImages() const
{
    // Checks the point image list of the current image or object, not the chips currently on
    // display.
    if (Kind() == PanelImagePoint)
        return CurrentImage && CurrentImage->PointImages && CurrentImage->PointImages->Count() > 0;
    return CurrentObject && CurrentObject->PointImages && CurrentObject->PointImages->Count() > 0;
}

// Stores the logical height and shows the parts that fit: 171 shows the coordinates only, and 301
// shows the coordinates and the chips. The fixed height never falls below the layout's minimum
// size hint.
void TFramePointSelect::setPanelHeight(int height)
{
    height_ = height;
    coordinates_->setVisible(height >= 171);
    images_->setVisible(height >= 301);
    setFixedHeight(std::max(height, minimumSizeHint().height()));
}

// Object points show X, Y and Z; image points show x' and y' with the Z row hidden.
void TFramePointSelect::showKindLabels(PanelKind kind)
{
    const bool object = kind == PanelObjectPoint;
    LabelX->setText(object ? QStringLiteral("X") : QStringLiteral("x'"));
    LabelY->setText(object ? QStringLiteral("Y") : QStringLiteral("y'"));
    LabelZ->setVisible(object);
    EditZ->setVisible(object);
}

// A negative number is returned unchanged. A kind of 1 means object point, and any other value
// means image point. When there is no list, or no point is found (index < 0), the number comes
// back unchanged and the edits, table, chips and windows are left as they were.
int TFramePointSelect::SelectPanelPoint(int kind, int number, int navigation)
{
    if (number < 0)
        return number;
    const PanelKind k = kind == 1 ? PanelObjectPoint : PanelImagePoint;
    int result = number;
    if (k == PanelImagePoint) {
        if (!CurrentImage || !CurrentImage->ImagePoints)
            return number;
        showKindLabels(k);
        ImagePointRecord point;
        int index = -1;
        // Resolves the number and navigation step into the point's number, its record and its
        // index.
        result = SelectPanelPointXY(CurrentImage->ImagePoints.get(), number, navigation, point, index);
        if (index < 0)
            return number;
        EditX->setText(imageLength(point.X));
        EditY->setText(imageLength(point.Y));
        if (auto* table = dynamic_cast<TFramePoints*>(host_.Frame(QStringLiteral("FramePoints"))); table && table->isVisible())
            table->SelectPoint(result);
        ShowImagePointImages(CurrentImage, result);
    } else {
        if (!CurrentObject || !CurrentObject->Points || CurrentObject->Points->Points.empty())
            return number;
        showKindLabels(k);
        ObjectPointRecord point;
        int index = -1;
        result = SelectPanelPointXYZ(CurrentObject->Points.get(), number, navigation, point, index);
        if (index < 0)
            return number;
        EditX->setText(objectLength(point.X));
        EditY->setText(objectLength(point.Y));
        EditZ->setText(objectLength(point.Z));
        ShowObjectPointImages(CurrentObject, result);
    }
    // Centres the image windows on the resolved number, not on the typed one.
    centreWindowsOn(k, result, nullptr);
    {
        // The blocker keeps setValue from emitting signals; the result is raised to at least 1 to
        // suit the box's range.
        const QSignalBlocker block(EditPoint);
        EditPoint->setValue(std::max(1, result));
    }
    host_.UpdateMenuState();
    return result;
}

// With typed non-null, the windows are centred on typed coordinates, two values for an image point
// and three for an object point; otherwise on point number. An object point given by number is
// looked up once, and nothing happens if it is missing.
void TFramePointSelect::centreWindowsOn(PanelKind kind, int number, const double* typed)
{
    ObjectPointRecord objectPoint;
    if (kind == PanelObjectPoint && !typed) {
        if (!CurrentObject || !CurrentObject->Points || FindPointXYZ(*CurrentObject->Points, number, objectPoint) < 0)
            return;
    }
    for (TChildForm1* window : imageWindows()) {
        TImageRecord* image = window->Image();
        if (!image)
            continue;
        ImagePointRecord pixel;
        if (kind == PanelImagePoint) {
            if (typed) {
                ImagePointRecord point;
                point.X = typed[0];
                point.Y = typed[1];
                // Typed image coordinates go through each image's own image-to-pixel affine
                // transform.
                TransformPointAffine(point, pixel, image->Orientation.ImageToPixel);
            } else {
                // By number, a window whose image lacks the point is skipped; the others centre on
                // its index and make it the selected point.
                const int index = image->ImagePoints ? IndexOfPointXY(*image->ImagePoints, number) : -1;
                if (index < 0)
                    continue;
                // Centring also shows the point in the zoom boxes.
                window->CenterOnImagePoint(index);
                window->RedrawImageWindow(false);
                image->ImagePoints->Selected = index;
                continue;
            }
        } else {
            if (typed) {
                objectPoint.X = typed[0];
                objectPoint.Y = typed[1];
                objectPoint.Z = typed[2];
            }
            ImagePointRecord imagePoint;
            // The object point is projected into each image, and an image where the projection
            // fails is skipped.
            if (!ProjectObjectPoint(*image, objectPoint, imagePoint, true, pixel))
                continue;
        }
        // The pixel position is rounded with nearbyint in the current rounding mode, so under the
        // default mode 120.5 becomes 120.
        const double x = std::nearbyint(pixel.X);
        const double y = std::nearbyint(pixel.Y);
        // Only centred at the window's scale: a zoom to the same scale left the window unmoved.
        window->CenterOnPoint(x, y);
        window->RedrawImageWindow(false);
        ImageWindowHost().ShowZoomImagesPoint(image, x, y, false);
    }
}

void TFramePointSelect::ResetPointNumber()
{
    const QSignalBlocker block(EditPoint);
    // Resets the box to 1 without emitting signals.
    EditPoint->setValue(1);
}

void TFramePointSelect::TakeCaughtObjectPoint(int number)
{
    // A caught point number is taken only in object point mode.
    if (Kind() != PanelObjectPoint)
        return;
    const QSignalBlocker block(EditPoint);
    EditPoint->setValue(number);
}

void TFramePointSelect::Navigate(int navigation)
{
    // SelectPanelPoint returns early without touching the box, so the result, raised to at least
    // 1, is written back here in every case.
    const int result = SelectPanelPoint(Kind(), EditPoint->value(), navigation);
    const QSignalBlocker block(EditPoint);
    EditPoint->setValue(std::max(1, result));
}

void TFramePointSelect::RadioButtonClick()
{
    // Switching kind selects point 1 of the new kind and refills a visible points table for that
    // kind.
    SelectPanelPoint(Kind(), 1, NavigateGiven);
    if (auto* table = dynamic_cast<TFramePoints*>(host_.Frame(QStringLiteral("FramePoints"))); table && table->isVisible())
        table->FillTable(Kind());
    host_.UpdateMenuState();
}

void TFramePointSelect::sbCatchPointClick()
{
    if (!ActiveImageWindow)
        return;
    // With the button checked and the active window not yet in catch mode, the windows switch to
    // that mode; any other case unchecks the button and restores normal mode, so a second click
    // ends catching.
    const int mode = CatchPointMode(Kind());
    if (sbCatchPoint->isChecked() && static_cast<int>(ActiveImageWindow->Mode()) != mode) {
        host_.SetWindowsMeasureMode(static_cast<std::uint8_t>(mode));
    } else {
        sbCatchPoint->setChecked(false);
        host_.SetNormalMode();
    }
}

void TFramePointSelect::SpeedButton5Click()
{
    // The edits are read in the unit of the current kind within ±1e30, and the first failed read
    // stops the action without moving anything; the number 0 is passed because typed coordinates
    // are used instead.
    double v[3] = {0, 0, 0};
    if (Kind() == PanelImagePoint) {
        const int unit = LayoutSettings.MetricUnitsImage;
        if (!ReadLengthFromEdit(EditX, v[0], unit, -1e30, 1e30) || !ReadLengthFromEdit(EditY, v[1], unit, -1e30, 1e30))
            return;
    } else {
        const int unit = LayoutSettings.MetricUnitsObject;
        if (!ReadLengthFromEdit(EditX, v[0], unit, -1e30, 1e30) ||
            !ReadLengthFromEdit(EditY, v[1], unit, -1e30, 1e30) || !ReadLengthFromEdit(EditZ, v[2], unit, -1e30, 1e30))
            return;
    }
    centreWindowsOn(Kind(), 0, v);
}

void TFramePointSelect::SpeedButton1Click()
{
    // Only an existing point with the box's number is replaced. The edits are read before the
    // question, so invalid input never brings up the confirmation.
    const int number = EditPoint->value();
    auto ask = [] {
        return ShowMessageBoxHelp(QStringLiteral("Overwrite existing point?"), MessageKind::Confirmation,
                                  ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                  ReturnAnswer(QuestionYes::ReplacesOtherData),
                                  QStringLiteral("Punktauswahl")) == mrYes;
    };
    if (Kind() == PanelImagePoint) {
        if (!CurrentImage || !CurrentImage->ImagePoints)
            return;
        ImagePointRecord point;
        if (FindPointXY(*CurrentImage->ImagePoints, number, point) < 0)
            return;  // never adds a number
        const int unit = LayoutSettings.MetricUnitsImage;
        double x = 0, y = 0;
        if (!ReadLengthFromEdit(EditX, x, unit, -1e30, 1e30) || !ReadLengthFromEdit(EditY, y, unit, -1e30, 1e30))
            return;
        if (!ask())
            return;
        point.X = x;
        point.Y = y;
        AddOrReplacePointXY(*CurrentImage->ImagePoints, point);
    } else {
        if (!CurrentObject || !CurrentObject->Points)
            return;
        ObjectPointRecord point;
        if (FindPointXYZ(*CurrentObject->Points, number, point) < 0)
            return;
        const int unit = LayoutSettings.MetricUnitsObject;
        double x = 0, y = 0, z = 0;
        if (!ReadLengthFromEdit(EditX, x, unit, -1e30, 1e30) || !ReadLengthFromEdit(EditY, y, unit, -1e30, 1e30) ||
            !ReadLengthFromEdit(EditZ, z, unit, -1e30, 1e30))
            return;
        if (!ask())
            return;
        point.X = x;
        point.Y = y;
        point.Z = z;
        AddOrReplacePointXYZ(*CurrentObject->Points, point);
    }
    // A replaced point marks the project modified and refreshes the views.
    if (CurrentProject)
        CurrentProject->Modified = true;
    host_.RefreshViews();
}

void TFramePointSelect::SpeedButton6Click()
{
    // The new height comes from PanelHeightAfterCoordinates, and reselecting the current number
    // refills the edits.
    setPanelHeight(PanelHeightAfterCoordinates(height_));
    SelectPanelPoint(Kind(), EditPoint->value(), NavigateGiven);
}

void TFramePointSelect::sbShowPointImageClick()
{
    // The new height comes from PanelHeightAfterImages.
    setPanelHeight(PanelHeightAfterImages(height_));
}

void TFramePointSelect::ShowImagePointImages(const TImageRecord* image, int number)
{
    // A null image leaves the chips shown as they were.
    if (!image)
        return;
    PointImageCtrl1->Pictures.clear();
    PointImageCtrl1->Selected = -1;
    if (image->PointImages)
        for (int entry : ChipEntries(image->PointImages.get(), number))
            PointImageCtrl1->Pictures.push_back(image->PointImages->Object(entry)->Image().copy());
    // The last chip is selected; three chips give Selected 2 and "3", and no chips give -1 and
    // "0".
    PointImageCtrl1->Selected = PictureCount() - 1;
    Label5->setText(QString::number(PictureCount()));
    PointImageCtrl1->update();
}

void TFramePointSelect::ShowObjectPointImages(const TBodyRecord* object, int number)
{
    // A null object leaves the chips shown as they were.
    if (!object)
        return;
    PointImageCtrl1->Pictures.clear();
    PointImageCtrl1->Selected = -1;
    if (object->PointImages)
        for (int entry : ChipEntries(object->PointImages.get(), number))
            PointImageCtrl1->Pictures.push_back(object->PointImages->Object(entry)->Image().copy());
    PointImageCtrl1->Selected = PictureCount() - 1;
    Label5->setText(QString::number(PictureCount()));
    PointImageCtrl1->update();
}

void TFramePointSelect::PointImageCut(int kind, int number)
{
    // Here kind 0 means object point, whereas SelectPanelPoint uses 1 for object point.
    if (kind == 0)
        ShowObjectPointImages(CurrentObject, number);
    else
        ShowImagePointImages(CurrentImage, number);
    host_.UpdateMenuState();
}

void TFramePointSelect::sbMeasurePointImageClick()
{
    // A press while armed disarms the button and puts the windows back into measure mode 1.
    // Otherwise the press arms it: an image point needs the current image to have a window and a
    // selected point, and an object point needs a selected object point. When the conditions fail,
    // chipArmed_ stays false and the button is not held down.
    const bool down = !chipArmed_;
    if (!down) {
        releaseChipButton();
        host_.SetWindowsMeasureMode(1);
    } else if (Kind() == PanelImagePoint) {
        TChildForm1* window = ImageWindowOf(CurrentImage);
        if (CurrentImage && CurrentImage->ImagePoints && window && CurrentImage->ImagePoints->Selected >= 0) {
            host_.SetWindowsMeasureMode(1);
            // Every window goes to mode 1 first; then only the current image's window switches to
            // chip cutting.
            window->SetMeasuringMode(static_cast<TMeasureMode>(ChipCuttingMode(PanelImagePoint)));
            chipArmed_ = true;
        }
    } else if (CurrentObject && CurrentObject->Points && CurrentObject->Points->Selected >= 0) {
        host_.SetWindowsMeasureMode(static_cast<std::uint8_t>(ChipCuttingMode(PanelObjectPoint)));
        chipArmed_ = true;
    }
    if (chipArmed_) {
        // The button is held down and the timer starts blinking it.
        sbMeasurePointImage->setDown(true);
        Timer2->start();
    }
    host_.UpdateMenuState();
}

void TFramePointSelect::releaseChipButton()
{
    chipArmed_ = false;
    Timer2->stop();
    sbMeasurePointImage->setDown(false);
}

void TFramePointSelect::Timer2Timer()
{
    // Each tick flips the down state, making the button blink once per second while armed.
    if (chipArmed_)
        sbMeasurePointImage->setDown(!sbMeasurePointImage->isDown());
}

void TFramePointSelect::spNextPointImageClick()
{
    // Stops at the last chip and does not wrap around.
    if (PointImageCtrl1->Selected < PictureCount() - 1)
        ++PointImageCtrl1->Selected;
    PointImageCtrl1->update();
}

void TFramePointSelect::sbPrevPointImageClick()
{
    // Stops at the first chip and does not wrap around.
    if (PointImageCtrl1->Selected > 0)
        --PointImageCtrl1->Selected;
    PointImageCtrl1->update();
}

void TFramePointSelect::TrackBar1Change()
{
    // The slider's 1 to 10 is turned into the drawing scale by ChipScale.
    PointImageCtrl1->Scale = ChipScale(TrackBar1->value());
    PointImageCtrl1->update();
}

void TFramePointSelect::sbDeletePointImageClick()
{
    // With no chip selected, only the menu state is updated.
    if (SelectedPicture() < 0) {
        host_.UpdateMenuState();
        return;
    }
    TPointImageList* list = nullptr;
    int number = -1;
    if (Kind() == PanelImagePoint && CurrentImage && CurrentImage->ImagePoints && CurrentImage->PointImages) {
        list = CurrentImage->PointImages.get();
        number = currentNumberXY(CurrentImage->ImagePoints.get());
    } else if (Kind() == PanelObjectPoint && CurrentObject && CurrentObject->Points && CurrentObject->PointImages) {
        list = CurrentObject->PointImages.get();
        number = currentNumberXYZ(CurrentObject->Points.get());
    }
    // Maps the displayed chip index back to its entry in the list for the current point number; -1
    // skips the deletion.
    const int entry = list ? ChipEntryOfPicture(list, number, SelectedPicture()) : -1;
    if (entry >= 0 &&
        ShowMessageBoxHelp(QStringLiteral("Delete point image?"), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData), QStringLiteral("Punktauswahl")) == mrYes) {
        DeletePointImage(*list, entry);
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    // The chips are reloaded whether or not anything was deleted.
    if (Kind() == PanelImagePoint)
        ShowImagePointImages(CurrentImage, number);
    else
        ShowObjectPointImages(CurrentObject, number);
    host_.UpdateMenuState();
}

void TFramePointSelect::PopupPunktbilderKopieren1Click()
{
    // Copies the displayed chip, not the stored point image, to the clipboard.
    if (SelectedPicture() >= 0)
        QGuiApplication::clipboard()->setImage(PointImageCtrl1->Pictures[static_cast<size_t>(SelectedPicture())]);
}

void TFramePointSelect::PopupPunktbilderImportieren1Click()
{
    const bool image = Kind() == PanelImagePoint;
    int number = -1;
    if (image) {
        if (!CurrentImage || !CurrentImage->ImagePoints)
            return;
        number = currentNumberXY(CurrentImage->ImagePoints.get());
    } else {
        if (!CurrentObject || !CurrentObject->Points)
            return;
        number = currentNumberXYZ(CurrentObject->Points.get());
        // An object point must also be present in the object's point list.
        if (number < 0 || !ObjectPointExists(*CurrentObject->Points, number))
            return;
    }
    if (number < 0)
        return;
    QFileDialog dialog(this);
    SetUpImageOpenDialog(dialog, host_.FileDialogFolder());
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A reference to the record's own list pointer, so a list created below is stored in the
    // record.
    std::unique_ptr<TPointImageList>& list = image ? CurrentImage->PointImages : CurrentObject->PointImages;
    TPointImageList probe;
    // When the record has no list yet, an empty local list is passed to LoadPointImage.
    std::unique_ptr<TmcmImage> chip = LoadPointImage(list ? *list : probe, number, dialog.selectedFiles().first());
    // If loading fails, nothing is created and the project stays unmodified.
    if (!chip)
        return;
    if (!list)
        list = std::make_unique<TPointImageList>();
    // An image holds one chip per point; an object collects them.
    AddPointImage(*list, number, std::move(chip), image);
    if (image)
        ShowImagePointImages(CurrentImage, number);
    else
        ShowObjectPointImages(CurrentObject, number);
    if (CurrentProject)
        CurrentProject->Modified = true;
    host_.UpdateMenuState();
}

void TFramePointSelect::PopupPunktbilderExportieren1Click()
{
    const bool image = Kind() == PanelImagePoint;
    const TPointImageList* list = image ? (CurrentImage ? CurrentImage->PointImages.get() : nullptr)
                                        : (CurrentObject ? CurrentObject->PointImages.get() : nullptr);
    // Nothing happens when there are no chips to export.
    if (!list || list->Count() == 0)
        return;
    TSelectDirForm1& chooser = SelectDirForm1();
    // Folder and Extension are cleared before the chooser is shown.
    chooser.Folder.clear();
    chooser.Extension.clear();
    if (RunModal(chooser) != QDialog::Accepted)
        return;
    const QString folder = chooser.Folder;
    int written = 0;
    // Image chips are named after the image number and object chips after the body, with the flag
    // false for images and true for objects.
    const int status = image ? ExportPointImages(*list, QString::number(CurrentImage->ImageNumber), false, folder, written)
                             : ExportPointImages(*list, CurrentObject->Body, true, folder, written);
    // A non-zero status is reported together with the chosen folder.
    if (status != 0)
        ShowMessageBoxHelp(QStringLiteral("Error %1 writing file\n%2").arg(status).arg(folder), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), QStringLiteral("Punktauswahl"));
}
