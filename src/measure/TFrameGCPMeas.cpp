/*
 * The docked control point frame builds its title row, an overview of the frame image with a popup
 * menu, a point selection box with image and object rows, and zoom buttons for the current image
 * window. It registers a receiver so that clicks in a window in MeasureGCP mode reach
 * TakeMeasuredPoint. PrepareFrame binds the frame to the current image and object and creates
 * their point lists when they are missing. Measure toggles that mode on the current window, which
 * GCPMeasureWindow then holds. SaveClick reads the edits into ImagePoint and ObjectPoint and
 * passes both to SaveControlPoint. Browsing, Goto and Delete keep both lists' Selected in step
 * with the number in EditPoint.
 */
#include "TFrameGCPMeas.h"
#include "FrameParts.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageMouse.h"
#include "ImagePyramid.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "MeasureFrameParts.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ObjectPointCompute.h"
#include "OverviewMarks.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "ViewRules.h"
#include "Units.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The window used for control point measuring, visible outside this frame through the header's
// extern. PrepareFrame sets it to the frame image's window and ButtonMeasureClick to the current
// window; DropProject nulls it.
TChildForm1* GCPMeasureWindow = nullptr;

namespace {
const QString kGcpHelpKeyword = QStringLiteral("Messen_Passpunkte");

// Yes, No and Help with the frame's manual keyword; only the Yes answer gives true, any other
// outcome gives false.
bool AskYes(const QString& text)
{
    return ShowMessageBoxHelp(text, MessageKind::Confirmation,
                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              ReturnAnswer(QuestionYes::ReplacesOtherData), kGcpHelpKeyword) == mrYes;
}

// The record under a number of its own: switched on, code 0, no precisions; image and x, y kept.
void FreshImagePoint(ImagePointRecord& point, int number)
{
    point.PointNumber = number;
    point.PointCode = 0;
    point.PointOff = 0;
    point.SX = point.SY = 0.0;
}
}  // namespace

TFrameGCPMeas::TFrameGCPMeas(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel(QStringLiteral("Control point measurement"));
    Panel4 = NewFrameCloseButton();
    spCloseFrame = NewFrameCloseCross();
    spFrameHelp = NewFrameToolButton(QStringLiteral("?"), QStringLiteral("Help"));
    spOptions = NewFrameToolButton(QStringLiteral("..."), QStringLiteral("Programm options"));
    AddFrameTitle(layout, Panel2, {spFrameHelp, spOptions, Panel4, spCloseFrame});
    // Topic 38 is the same topic PrepareFrame hands to UpdateQuickHelp, so the title button and
    // the quick help show one topic.
    connect(spFrameHelp, &QToolButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(38, kGcpHelpKeyword);
        else
            ImageWindowHost().ShowQuickHelp(38, kGcpHelpKeyword);
    });
    connect(spOptions, &QToolButton::clicked, this, [this] {
        if (ShowOptions)
            ShowOptions(10);
        else
            ImageWindowHost().ShowOptions(10);
    });

    GroupBox1 = new QGroupBox(QStringLiteral("Image"));
    GroupBox1->setMinimumHeight(160);
    // The filter sits on the group box itself, so a left release on the box, not only on the
    // picture, reaches eventFilter and shows the whole bitmap.
    GroupBox1->installEventFilter(this);
    auto* overview = new QVBoxLayout(GroupBox1);
    overview->setContentsMargins(2, 2, 2, 2);
    OverviewImageCtrl = new TmcmImageCtrl;
    OverviewImageCtrl->SetScaleToFit(true);
    // The marks are drawn over whatever picture the control holds on each repaint; DrawOverview's
    // Invalidate is what brings them up to date.
    OverviewImageCtrl->OverlayPainter = [this](QPainter& p) { PaintOverview(p); };
    OverviewImageCtrl->setContextMenuPolicy(Qt::CustomContextMenu);
    overview->addWidget(OverviewImageCtrl);
    layout->addWidget(GroupBox1);
    PopupMenu1 = new QMenu(this);
    // Checked only while the reduced picture is shown: OriginalImageClick checks it, while
    // FullImageClick and ClearOverview uncheck it.
    Originalbild1 = PopupMenu1->addAction(QStringLiteral("Original image"), this, [this] { OriginalImageClick(); });
    Originalbild1->setCheckable(true);
    PopupMenu1->addAction(QStringLiteral("&Fit"), this, [this] { OverviewFit(); });
    PopupMenu1->addAction(QStringLiteral("Zoom &in"), this, [this] { OverviewZoom(+1); });
    PopupMenu1->addAction(QStringLiteral("Zoom &out"), this, [this] { OverviewZoom(-1); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Image coordinates"), this, [this] {
        if (ShowImageProperties)
            ShowImageProperties(3);
        else
            ImageWindowHost().ShowImagePropertiesPage(3);
    });
    connect(OverviewImageCtrl, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { PopupMenu1->popup(OverviewImageCtrl->mapToGlobal(at)); });
    // A click into the overview brings the image's window and centres it there.
    connect(OverviewImageCtrl, &TmcmImageCtrl::MouseReleased, this,
            [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint at) {
                // overviewPicture_ is null after ClearOverview, so clicks and moves over an empty
                // overview are not forwarded to the window manager.
                if (TImageWindowManager* manager = ImageWindowManager(); manager && FrameImage && overviewPicture_)
                    manager->ThumbnailMouseUp(FrameImage->ImageNumber, button, at, OverviewImageCtrl->ContentSize());
            });
    connect(OverviewImageCtrl, &TmcmImageCtrl::MouseMoved, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
                if (TImageWindowManager* manager = ImageWindowManager(); manager && FrameImage && overviewPicture_)
                    manager->ThumbnailMouseMove(FrameImage->ImageNumber, buttons, at, OverviewImageCtrl->ContentSize());
            });

    const auto tool = NewFrameToolButton;
    auto* box = GroupBox3 = new QGroupBox(QStringLiteral("Point selection"));
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("No.:")), 0, 0);
    // EditPoint holds the number every action works on; EditNumber reads it, and browsing, Goto
    // and Save write it. It starts at 1.
    g->addWidget(EditPoint = new QLineEdit(QStringLiteral("1")), 0, 1);
    auto* nextFree = tool(QStringLiteral("#"), QStringLiteral("Next free point number"));
    g->addWidget(nextFree, 0, 2);
    g->addWidget(ButtonMeasure = new QPushButton(QStringLiteral("Measure")), 0, 3);
    ButtonMeasure->setCheckable(true);
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    g->addWidget(new QLabel(QStringLiteral("x'")), 1, 0);
    g->addWidget(Editximage1 = new QLineEdit, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("y'")), 2, 0);
    g->addWidget(Edityimage1 = new QLineEdit, 2, 1);
    // CheckBox1 decides whether the image point is saved and CheckBox4 whether the object point
    // is; SaveClick copies them into SaveImage and SaveObject. Label9 beside them shows the image
    // point count.
    g->addWidget(CheckBox1 = new QCheckBox(QStringLiteral("Save")), 1, 2);
    g->addWidget(Label9 = new QLabel, 2, 2);
    auto* imageNav = new QHBoxLayout;
    // The order matters for the wiring further down: indexes 0 to 3 become steps 0 to 3 (first,
    // previous, next, last), 4 is Goto and 5 is Delete. The object row below repeats this order.
    QToolButton* imageButtons[6] = {tool(QStringLiteral("|<"), QStringLiteral("First point")),
                                    tool(QStringLiteral("<"), QStringLiteral("Previous point")),
                                    tool(QStringLiteral(">"), QStringLiteral("Next point")),
                                    tool(QStringLiteral(">|"), QStringLiteral("Last point")),
                                    tool(QStringLiteral("Go"), QStringLiteral("Goto point")),
                                    tool(QStringLiteral("Del"), QStringLiteral("Delete point"))};
    for (QToolButton* b : imageButtons)
        imageNav->addWidget(b);
    g->addLayout(imageNav, 3, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Object:")), 4, 0);
    g->addWidget(Label8 = new QLabel, 4, 1);
    const char* axes[3] = {"X", "Y", "Z"};
    // Pointers to the members, so that the loop assigns EditX, EditY and EditZ themselves; they
    // land in rows 5, 6 and 7.
    QLineEdit** edits[3] = {&EditX, &EditY, &EditZ};
    for (int a = 0; a < 3; ++a) {
        g->addWidget(new QLabel(QString::fromLatin1(axes[a])), 5 + a, 0);
        g->addWidget(*edits[a] = new QLineEdit, 5 + a, 1);
    }
    g->addWidget(new QLabel(QStringLiteral("Code")), 8, 0);
    // The code typed here goes into the object point only; a measured image point always gets code
    // 0.
    g->addWidget(Edit1 = new QLineEdit(QStringLiteral("0")), 8, 1);
    g->addWidget(CheckBox4 = new QCheckBox(QStringLiteral("Save")), 5, 2);
    g->addWidget(Label11 = new QLabel, 6, 2);
    auto* objectNav = new QHBoxLayout;
    QToolButton* objectButtons[6] = {tool(QStringLiteral("|<"), QStringLiteral("First point")),
                                     tool(QStringLiteral("<"), QStringLiteral("Previous point")),
                                     tool(QStringLiteral(">"), QStringLiteral("Next point")),
                                     tool(QStringLiteral(">|"), QStringLiteral("Last point")),
                                     tool(QStringLiteral("Go"), QStringLiteral("Goto point")),
                                     tool(QStringLiteral("Del"), QStringLiteral("Delete point"))};
    for (QToolButton* b : objectButtons)
        objectNav->addWidget(b);
    g->addLayout(objectNav, 9, 0, 1, 4);
    auto* checks = new QHBoxLayout;
    // Warning and Overwrite are passed on in TGCPSaveOptions; what they change is decided inside
    // SaveControlPoint.
    checks->addWidget(CheckBox2 = new QCheckBox(QStringLiteral("Warning")));
    checks->addWidget(CheckBox3 = new QCheckBox(QStringLiteral("Overwrite")));
    checks->addWidget(BitBtn1 = new QPushButton(QStringLiteral("Save")));
    g->addLayout(checks, 10, 0, 1, 4);
    CheckBox1->setChecked(true);
    CheckBox4->setChecked(true);
    CheckBox3->setChecked(true);
    layout->addWidget(box);
    // This box acts on the current image window, not on the frame image: zoom goes through
    // ZoomCurrentImageWindow, and Refresh redraws CurrentImage's window.
    auto* image = GroupBox6 = new QGroupBox(QStringLiteral("Image"));
    auto* zoom = new QHBoxLayout(image);
    auto* zoomIn = tool(QStringLiteral("+"), QStringLiteral("Zoom in"));
    auto* zoomOut = tool(QStringLiteral("-"), QStringLiteral("Zoom out"));
    auto* refresh = tool(QStringLiteral("Refresh"), QStringLiteral("Refresh image graphics"));
    zoom->addWidget(zoomIn);
    zoom->addWidget(zoomOut);
    zoom->addWidget(refresh);
    layout->addWidget(image);
    layout->addStretch(1);

    // Timer1 is started only while ButtonMeasure is checked. ButtonMeasureClick, CleanUp and
    // PrepareFrame stop it.
    Timer1 = NewMeasureBlinkTimer(this, ButtonMeasure);
    // CleanUp runs before Closed, so the window's measuring mode is already off when the owner
    // reacts to the frame closing.
    for (QAbstractButton* close : std::initializer_list<QAbstractButton*>{Panel4, spCloseFrame})
        connect(close, &QAbstractButton::clicked, this, [this] {
            CleanUp();
            if (Closed)
                Closed();
        });
    connect(nextFree, &QToolButton::clicked, this, &TFrameGCPMeas::NextFreeClick);
    connect(ButtonMeasure, &QPushButton::clicked, this, &TFrameGCPMeas::ButtonMeasureClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrameGCPMeas::SaveClick);
    // s runs from 0 to 3 only; Goto and Delete, at indexes 4 and 5, are connected one by one
    // below.
    for (int s = 0; s < 4; ++s) {
        connect(imageButtons[s], &QToolButton::clicked, this, [this, s] { ImageStep(s); });
        connect(objectButtons[s], &QToolButton::clicked, this, [this, s] { ObjectStep(s); });
    }
    connect(imageButtons[4], &QToolButton::clicked, this, &TFrameGCPMeas::GotoClick);
    connect(objectButtons[4], &QToolButton::clicked, this, &TFrameGCPMeas::GotoClick);
    connect(imageButtons[5], &QToolButton::clicked, this, &TFrameGCPMeas::DeleteImagePointClick);
    connect(objectButtons[5], &QToolButton::clicked, this, &TFrameGCPMeas::DeleteObjectPointClick);
    connect(EditPoint, &QLineEdit::returnPressed, this, &TFrameGCPMeas::EditPointKeyUp);
    // textEdited fires only for the user's typing, never for setText. Browsing and Save can
    // therefore rewrite the edit without starting another Goto.
    connect(EditPoint, &QLineEdit::textEdited, this, &TFrameGCPMeas::EditPointKeyUp);
    connect(zoomIn, &QToolButton::clicked, this, [] { ZoomCurrentImageWindow(+1); });
    connect(zoomOut, &QToolButton::clicked, this, [] { ZoomCurrentImageWindow(-1); });
    connect(refresh, &QToolButton::clicked, this, [] {
        if (TChildForm1* w = ImageWindowOf(CurrentImage))
            w->RedrawImageWindow(false);
    });
    // The click first takes the number from EditPoint, then its image point is kept as the working
    // point; nothing is stored until Save.
    RegisterMeasureReceiver(TMeasureMode::MeasureGCP, [this](TMeasureClick& click) {
        click.Number = EditNumber();
        TakeMeasuredPoint(click.ImagePoint);
    });
}

TFrameGCPMeas::~TFrameGCPMeas()
{
    // An empty function replaces the receiver, so a later MeasureGCP click no longer calls into
    // the destroyed frame.
    RegisterMeasureReceiver(TMeasureMode::MeasureGCP, {});
}

void TFrameGCPMeas::InitFrame() {}

int TFrameGCPMeas::EditNumber() const
{
    // QString::toInt gives 0 for text that is not a whole number. For example " 12 " reads as 12,
    // while "12a" or an empty edit reads as 0.
    return EditPoint->text().trimmed().toInt();
}

void TFrameGCPMeas::PrepareFrame()
{
    Label8->setText(CurrentObject ? CurrentObject->Body : QString());
    SetImagePoint(1, 0, ImagePoint, 0, 0);
    ImagePointMeasured = false;
    // Mends points saved into the previous image while the title names the current one (bitmap not loaded).
    FrameImage = CurrentImage;
    GCPMeasureWindow = nullptr;
    LayoutSettings.ImagePoint.Show = true;
    AlgorithmSettings.Algorithm = 0;
    ClearOverview();
    if (FrameImage) {
        // The list is created here so that an image without points can still be browsed and saved
        // into.
        if (!FrameImage->ImagePoints)
            FrameImage->ImagePoints = std::make_unique<TCoordinateListXY>();
        TCoordinateListXY& list = *FrameImage->ImagePoints;
        // The selection starts at -1 and becomes 0 only if points exist. ShowImagePoint then shows
        // the first point, or for an empty list fails its range test and just clears x' and y'.
        list.Selected = -1;
        GroupBox1->setTitle(QStringLiteral("Image: ") + QString::number(FrameImage->ImageNumber));
        GCPMeasureWindow = ImageWindowOf(FrameImage);
        // The reduced overview is built right away; without a loaded picture OriginalImageClick
        // returns and the overview stays empty.
        OriginalImageClick();
        if (list.Count > 0)
            list.Selected = 0;
        ShowImagePoint(list.Selected);
    }
    if (CurrentObject) {
        if (!CurrentObject->Points)
            CurrentObject->Points = std::make_unique<TCoordinateListXYZ>(CurrentObject);
        // Mends No. naming another point than the x', y' shown (the object list's own number), which
        // Save would then store under that number: the object point of the shown number.
        ShowObjectPoint(EditNumber());
    }
    ShowPointCounts();
    // No measuring mode is switched on here, so the blink timer must not keep running from an
    // earlier session.
    Timer1->stop();
    ImageWindowHost().UpdateQuickHelp(38);
    ImageWindowHost().ObjectPointsChanged(0);
}

// The measured point replaces ImagePoint under the number in the edit, with code 0.
// ImagePointMeasured tells SaveControlPoint, through o.Measured, that x' and y' come from the
// image rather than from a stored point.
void TFrameGCPMeas::TakeMeasuredPoint(const ImagePointRecord& imagePoint)
{
    if (!FrameImage)
        return;
    if (!FrameImage->ImagePoints)
        FrameImage->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePoint = imagePoint;
    ImagePoint.PointNumber = EditNumber();
    ImagePoint.PointCode = 0;
    ImagePointMeasured = true;
    ShowImageCoordinates(ImagePoint);
    DrawOverview();
    if (GCPMeasureWindow)
        GCPMeasureWindow->Repaint();
}

// Each call starts ObjectPoint from an empty record, so nothing from the previously shown object
// point carries over. ImagePoint keeps its fields when the number is unchanged.
bool TFrameGCPMeas::ReadInputs()
{
    // Read by the files' rule: a point under 0 or below would be dropped when the project is read.
    int number = 0;
    if (!ReadNumberFromEdit(EditPoint, number))
        return false;
    // Mends a point saved under another number taking the browsed point's flag, code and precisions.
    if (number != ImagePoint.PointNumber)
        FreshImagePoint(ImagePoint, number);
    ImagePoint.PointNumber = number;
    ObjectPoint = ObjectPointRecord{};
    ObjectPoint.PointNumber = number;
    const int objectUnit = LayoutSettings.MetricUnitsObject, imageUnit = LayoutSettings.MetricUnitsImage;
    double x = 0, y = 0;
    int code = 0;
    // The edits are read in the order X, Y, Z, then x', y', then code, and || stops at the first
    // that fails. X, Y and Z are in the object unit and x', y' in the image unit. The code may be
    // any int between -2147483647 and 2147483647. x' and y' are taken from the edits, so typed
    // values win over measured ones.
    if (!ReadFloatFromEdit(EditX, ObjectPoint.X, LengthFamily, objectUnit, 0, 0) ||
        !ReadFloatFromEdit(EditY, ObjectPoint.Y, LengthFamily, objectUnit, 0, 0) ||
        !ReadFloatFromEdit(EditZ, ObjectPoint.Z, LengthFamily, objectUnit, 0, 0) ||
        !ReadLengthFromEdit(Editximage1, x, imageUnit, 0, 0) ||
        !ReadLengthFromEdit(Edityimage1, y, imageUnit, 0, 0) ||
        !ReadIntFromEdit(Edit1, code, -2147483647, 2147483647, 0, 0))
        return false;
    SetImagePointXY(ImagePoint, x, y);
    ObjectPoint.PointCode = code;
    return true;
}

void TFrameGCPMeas::SaveClick()
{
    // Nothing is saved without a frame image or when any edit fails to read.
    if (!FrameImage || !ReadInputs())
        return;
    TGCPSaveOptions o;
    o.SaveImage = CheckBox1->isChecked();
    o.SaveObject = CheckBox4->isChecked();
    o.Warning = CheckBox2->isChecked();
    o.Overwrite = CheckBox3->isChecked();
    o.Measured = ImagePointMeasured;
    // The confirmation is handed over as a callback, so the question is asked only when
    // SaveControlPoint chooses to ask it.
    const TGCPSaveOutcome out = SaveControlPoint(*FrameImage, CurrentObject, ImagePoint, ObjectPoint, o,
                                                 [] { return AskYes(QStringLiteral("Overwrite existing point?")); });
    if (!out.Saved)
        return;
    ImageWindowHost().ObjectPointsChanged(ImagePoint.PointNumber);
    ShowImageCoordinates(ImagePoint);
    // With a next number, for example 6 after saving point 5, EditPoint shows 6. ImagePoint
    // becomes number 6 with code 0 and keeps its x and y, and the next measurement starts fresh.
    if (out.NextNumber) {
        EditPoint->setText(QString::number(*out.NextNumber));
        FreshImagePoint(ImagePoint, *out.NextNumber);
        ImagePointMeasured = false;
    }
    ShowPointCounts();
    DrawOverview();
    if (GCPMeasureWindow)
        GCPMeasureWindow->Repaint();
    // Said once the stored point shows; the number stays.
    if (!out.NextNumber)
        ShowNoFreeNumber();
}

void TFrameGCPMeas::NextFreeClick()
{
    if (!FrameImage || !FrameImage->ImagePoints)
        return;
    // The search starts at the number in the edit. The edit changes only when HaveNextFreeNumber
    // accepts the result, and since setText emits no textEdited, no Goto follows.
    const std::optional<int> next = NextFreePointNumberXY(*FrameImage->ImagePoints, EditNumber());
    if (HaveNextFreeNumber(next))
        EditPoint->setText(QString::number(*next));
}

void TFrameGCPMeas::ImageStep(int step)
{
    if (!FrameImage || !FrameImage->ImagePoints)
        return;
    // The object edits are cleared first, so a step onto an image point that has no object point
    // leaves X, Y and Z empty.
    ShowObjectPoint(0);
    TCoordinateListXY& list = *FrameImage->ImagePoints;
    list.Selected = StepImageSelection(step, list.Selected, list.Count);
    if (list.Selected >= 0 && CurrentObject && CurrentObject->Points) {
        ObjectPointRecord found;
        // The index of the object point with the same number becomes the object selection, so the
        // object Delete then acts on the point shown.
        CurrentObject->Points->Selected =
            FindPointXYZ(*CurrentObject->Points, list.Points[size_t(list.Selected)].PointNumber, found);
        ShowObjectPoint(list.Points[size_t(list.Selected)].PointNumber);
    }
    // ShowImagePoint writes the point's number into EditPoint before GotoClick reads it. For
    // example, stepping to an entry numbered 17 makes Goto look for 17 and centre on it.
    ShowImagePoint(list.Selected);
    GotoClick();
}

void TFrameGCPMeas::ObjectStep(int step)
{
    if (!CurrentObject || !CurrentObject->Points)
        return;
    TCoordinateListXYZ& list = *CurrentObject->Points;
    list.Selected = StepObjectSelection(step, list.Selected, list.Count);
    if (list.Selected >= 0) {
        const int number = list.Points[size_t(list.Selected)].PointNumber;
        if (FrameImage && FrameImage->ImagePoints)
            FrameImage->ImagePoints->Selected = IndexOfPointXY(*FrameImage->ImagePoints, number);
        ShowObjectPoint(number);
    }
    if (FrameImage && FrameImage->ImagePoints)
        ShowImagePoint(FrameImage->ImagePoints->Selected);
    GotoClick();
}

void TFrameGCPMeas::GotoClick()
{
    // Without an active image window the selection is left untouched and nothing is centred.
    if (!ActiveImageWindow || !FrameImage || !FrameImage->ImagePoints)
        return;
    TCoordinateListXY& list = *FrameImage->ImagePoints;
    // The point is selected again from the edit's number, so typing or browsing decides what Goto
    // and Delete act on.
    list.Selected = IndexOfPointXY(list, EditNumber());
    if (list.Selected >= 0 && GCPMeasureWindow) {
        QPoint pixel;
        // Image coordinates are turned into a whole pixel through the image's ImageToPixel affine
        // transform, then the window centres on that pixel.
        TransformPointAffineRounded(list.Points[size_t(list.Selected)], pixel, FrameImage->Orientation.ImageToPixel);
        GCPMeasureWindow->CenterOnPoint(pixel.x(), pixel.y());
        ImageWindowHost().ImagePointsChanged(FrameImage, list.Points[size_t(list.Selected)].PointNumber);
    }
    // Found or not: the selection changed, and the highlight of the point selected before goes.
    if (GCPMeasureWindow)
        GCPMeasureWindow->Repaint();
    DrawOverview();
}

void TFrameGCPMeas::EditPointKeyUp()
{
    if (!FrameImage || !FrameImage->ImagePoints)
        return;
    GotoClick();
    // A number with no image point gives an out-of-range index here, so x' and y' are cleared
    // while the typed text stays.
    ShowImagePoint(IndexOfPointXY(*FrameImage->ImagePoints, EditNumber()));
}

void TFrameGCPMeas::DeleteImagePointClick()
{
    if (!FrameImage || !FrameImage->ImagePoints || FrameImage->ImagePoints->Selected < 0)
        return;
    if (!AskYes(QStringLiteral("Image point ") + EditPoint->text() + QStringLiteral(" ?")))
        return;
    TCoordinateListXY& list = *FrameImage->ImagePoints;
    // The point is deleted by the number of the selected entry, which Goto has kept equal to the
    // edit's number.
    DeletePointXY(list, list.Points[size_t(list.Selected)].PointNumber);
    // Mends a second Delete that named the deleted point but took the next one, or read past the list's end.
    list.Selected = -1;
    MarkProjectModifiedFlag();
    ShowPointCounts();
    DrawOverview();
    if (GCPMeasureWindow)
        GCPMeasureWindow->Repaint();
}

void TFrameGCPMeas::DeleteObjectPointClick()
{
    if (!CurrentObject || !CurrentObject->Points || CurrentObject->Points->Selected < 0)
        return;
    if (!AskYes(QStringLiteral("Object point ") + EditPoint->text() + QStringLiteral(" ?")))
        return;
    TCoordinateListXYZ& list = *CurrentObject->Points;
    DeletePointXYZ(list, list.Points[size_t(list.Selected)].PointNumber);
    // The bounds of the object point list are updated after the deletion. The overview draws image
    // points only, so it is not repainted here.
    UpdateBoundsXYZ(list);
    MarkProjectModifiedFlag();
    list.Selected = -1;
    ShowObjectPoint(0);
    ShowPointCounts();
}

void TFrameGCPMeas::ButtonMeasureClick()
{
    TChildForm1* window = CurrentImageWindowOrReset(ButtonMeasure);
    if (!window)
        return;
    GCPMeasureWindow = window;
    // The toggle goes from Nothing to MeasureGCP, and from any other mode to Nothing. A window in
    // another measuring mode is switched off, not moved into control point measuring.
    const TMeasureMode next = window->Mode() == TMeasureMode::Nothing ? TMeasureMode::MeasureGCP : TMeasureMode::Nothing;
    window->SetMeasuringMode(next);
    window->SetModeCursor(next);
    window->BringToFront();
    // The checked state follows the mode that was set, not the click itself, so the button and the
    // window agree.
    ButtonMeasure->setChecked(next != TMeasureMode::Nothing);
    if (ButtonMeasure->isChecked())
        Timer1->start();
    else {
        Timer1->stop();
        ButtonMeasure->setText(QStringLiteral("Measure"));
    }
}

void TFrameGCPMeas::ShowImageCoordinates(const ImagePointRecord& point)
{
    const int unit = LayoutSettings.MetricUnitsImage;
    Editximage1->setText(FormatValueUnit(point.X, LengthFamily, unit, 0, LayoutSettings.DecimalsImage, false));
    Edityimage1->setText(FormatValueUnit(point.Y, LengthFamily, unit, 0, LayoutSettings.DecimalsImage, false));
}

void TFrameGCPMeas::ShowImagePoint(int index)
{
    Editximage1->clear();
    Edityimage1->clear();
    // x' and y' are always cleared; they are filled again only for an index inside the list.
    if (FrameImage && FrameImage->ImagePoints && index >= 0 && index < FrameImage->ImagePoints->Count) {
        const ImagePointRecord& p = FrameImage->ImagePoints->Points[size_t(index)];
        EditPoint->setText(QString::number(p.PointNumber));
        ShowImageCoordinates(p);
        // Only the number is copied into ImagePoint. ReadInputs then sees the same number and
        // keeps ImagePoint's other fields instead of starting a fresh record.
        ImagePoint.PointNumber = p.PointNumber;
        ImagePointMeasured = false;
    }
    ShowPointCounts();
    ButtonMeasure->setText(QStringLiteral("Measure"));
}

void TFrameGCPMeas::ShowObjectPoint(int number)
{
    ObjectPointRecord found;
    // Callers pass 0 to clear the object edits; any number without an object point clears them too
    // and leaves EditPoint as it is.
    if (!CurrentObject || !CurrentObject->Points || FindPointXYZ(*CurrentObject->Points, number, found) < 0) {
        EditX->clear();
        EditY->clear();
        EditZ->clear();
        return;
    }
    EditPoint->setText(QString::number(number));
    auto text = [](double v) {
        // Object values are shown in the object unit with the object decimals.
        return FormatValueUnit(v, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject, true);
    };
    EditX->setText(text(found.X));
    EditY->setText(text(found.Y));
    EditZ->setText(text(found.Z));
    ShowPointCounts();
}

void TFrameGCPMeas::ShowPointCounts()
{
    // A missing list counts as 0 points.
    const int images = FrameImage && FrameImage->ImagePoints ? FrameImage->ImagePoints->Count : 0;
    const int objects = CurrentObject && CurrentObject->Points ? CurrentObject->Points->Count : 0;
    Label9->setText(QString::number(images) + QStringLiteral(" Points"));
    Label11->setText(QString::number(objects) + QStringLiteral(" Points"));
}

void TFrameGCPMeas::CleanUp()
{
    // The mode is reset only while it is still MeasureGCP, so a window the user has switched to
    // another mode keeps that mode.
    if (GCPMeasureWindow && GCPMeasureWindow->Mode() == TMeasureMode::MeasureGCP) {
        GCPMeasureWindow->SetMeasuringMode(TMeasureMode::Nothing);
        GCPMeasureWindow->SetModeCursor(TMeasureMode::Nothing);
    }
    ButtonMeasure->setChecked(false);
    ButtonMeasure->setText(QStringLiteral("Measure"));
    Timer1->stop();
    ClearOverview();
}

void TFrameGCPMeas::DropProject()
{
    // CleanUp runs while GCPMeasureWindow still names the window, so its mode can be reset; only
    // after that are both pointers dropped.
    CleanUp();
    FrameImage = nullptr;
    GCPMeasureWindow = nullptr;
}

void TFrameGCPMeas::DrawOverview()
{
    OverviewImageCtrl->Invalidate();
}

void TFrameGCPMeas::PaintOverview(QPainter& painter)
{
    const TmcmImage* shown = OverviewImageCtrl->Picture();
    if (!FrameImage || !FrameImage->Picture || FrameImage->Picture->IsEmpty() || !shown)
        return;
    // The factor comes from the shown picture's width, the control's scale and the full picture's
    // width, and it maps image point positions onto the overview.
    const double factor = OverviewFactor(shown->Width(), OverviewImageCtrl->Scale(), FrameImage->Picture->Width());
    PaintOverviewMarks(painter, ImagePointOverviewMarks(*FrameImage, factor));
}

void TFrameGCPMeas::ForgetRecord(const TFreedRecord& freed)
{
    // Records other than the frame image are ignored.
    if (!freed.Is(FrameImage))
        return;
    DropProject();
    ClearOverview();
    // With FrameImage now null, the counts below read 0 image points.
    GroupBox1->setTitle(QStringLiteral("Image"));
    ShowPointCounts();
}

void TFrameGCPMeas::ClearOverview()
{
    OverviewImageCtrl->SetPicture(nullptr);
    overviewPicture_.reset();
    Originalbild1->setChecked(false);
}

void TFrameGCPMeas::OriginalImageClick()
{
    if (!FrameImage || !FrameImage->Picture || FrameImage->Picture->IsEmpty())
        return;
    const TmcmImage& picture = *FrameImage->Picture;
    QSize box = OverviewImageCtrl->ClientSize();
    // Before layout the control may report a size of almost nothing. The group box's size minus
    // its margins is used instead, for example 300×200 gives 296×184, and never less than 8 on
    // either side.
    if (box.width() < 8 || box.height() < 8)  // not laid out yet
        box = QSize(std::max(8, GroupBox1->width() - 4), std::max(8, GroupBox1->height() - 16));
    QRect rect;
    // The picture is fitted into the box with its aspect ratio kept. For example, 4000×3000 in
    // 296×184 is limited by the height and comes out at about 245×184.
    FitRectToAspect(QPoint(0, 0), box.width(), box.height(), picture.Width(), picture.Height(), rect);
    TChildForm1* window = ImageWindowOf(FrameImage);
    // The reduced picture uses the window's pyramid when the image has a window. Its size is at
    // least 1×1 even for a degenerate rectangle.
    overviewPicture_ = ReducedPicture(picture, window ? &window->Pyramid() : nullptr, std::max(1, rect.width()),
                                      std::max(1, rect.height()));
    OverviewImageCtrl->SetPicture(overviewPicture_.get());
    OverviewImageCtrl->SetOrigin(QPoint());
    OverviewImageCtrl->SetScaleToFit(true);
    Originalbild1->setChecked(true);
    DrawOverview();
}

void TFrameGCPMeas::FullImageClick()
{
    if (!FrameImage || !FrameImage->Picture || FrameImage->Picture->IsEmpty())
        return;
    // A copy: the overview must not hold on to the image's own bitmap, which may go with its window.
    auto copy = std::make_unique<TmcmImage>();
    // If the copy fails, the overview keeps its previous picture.
    if (!copy->Assign(*FrameImage->Picture))
        return;
    overviewPicture_ = std::move(copy);
    OverviewImageCtrl->SetPicture(overviewPicture_.get());
    Originalbild1->setChecked(false);
    DrawOverview();
}

void TFrameGCPMeas::OverviewFit()
{
    FitOverview(*OverviewImageCtrl);
    DrawOverview();
}

void TFrameGCPMeas::OverviewZoom(int direction)
{
    ZoomOverview(*OverviewImageCtrl, direction);
    DrawOverview();
}

bool TFrameGCPMeas::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on GroupBox1 counts, and the event is still passed on to the base
    // handler, not consumed.
    if (watched == GroupBox1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        FullImageClick();
    return QWidget::eventFilter(watched, event);
}

void TFrameGCPMeas::hideEvent(QHideEvent* event)
{
    // Minimizing or restoring the dock keeps measuring running; any other hide leaves measuring
    // mode through CleanUp before the base handler runs.
    if (IsMinimizeOrRestore(event)) {
        QWidget::hideEvent(event);
        return;
    }
    CleanUp();
    QWidget::hideEvent(event);
}
