/*
 * Runs the interior-orientation frame. It prepares a measuring session for the current image,
 * shows a reduced overview with the fiducial marks painted over it, and steps through the
 * fiducials, showing nominal and measured coordinates. Measuring is toggled on the image's window,
 * and clicks there reach StoreFiducial through the receiver registered for the
 * interior-orientation mode. While the frame is prepared, the image window is fixed without its
 * system buttons. CleanUp undoes the mode, the fixed window, the overview and the session, and it
 * runs on Abort, Save, a dropped project, freed records, a non-spontaneous hide and before each
 * new preparation.
 */
#include "TFrameInterior.h"

#include "CameraRecord.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ImagePyramid.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "MeasureFrameParts.h"
#include "MemoForm.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "OverviewMarks.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TmcmImage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The image window being measured or fixed. PrepareFrame and ButtonMeasureClick set it, and
// CleanUp clears it.
TChildForm1* InteriorMeasureWindow = nullptr;

namespace {
const QString kInteriorHelpKeyword = QStringLiteral("Messen_InnereOrientierung");
// Set in the constructor and cleared in the destructor only while it still points at that frame.
const TFrameInterior* liveFrame = nullptr;  // the frame whose session the image windows show
}  // namespace

// Returns -1 unless the live frame's session is for exactly this image, so callers get a current
// fiducial only for the image being measured.
int FiducialIndexOf(const TImageRecord* image)
{
    return liveFrame && image && liveFrame->Session.Image() == image ? liveFrame->Session.FiducialIndex : -1;
}

TFrameInterior::TFrameInterior(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel(QStringLiteral("Interior orientation"));
    Panel3 = NewFrameCloseButton();
    spCloseFrame = NewFrameCloseCross();
    spFrameHelp = NewFrameToolButton(QStringLiteral("?"), QStringLiteral("Help"));
    AddFrameTitle(layout, Panel2, {spFrameHelp, Panel3, spCloseFrame});
    // Help goes through ShowHelp when that is set, or else through the host's quick help; both get
    // topic 6 and the same keyword.
    connect(spFrameHelp, &QToolButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(6, kInteriorHelpKeyword);
        else
            ImageWindowHost().ShowQuickHelp(6, kInteriorHelpKeyword);
    });
    GroupBox1 = new QGroupBox(QStringLiteral("Image"));
    GroupBox1->setMinimumHeight(160);
    auto* overview = new QVBoxLayout(GroupBox1);
    overview->setContentsMargins(2, 2, 2, 2);
    IntOriImageCtrl1 = new TmcmImageCtrl;
    IntOriImageCtrl1->SetScaleToFit(true);
    // DrawFiducials paints the marks on every repaint of the overview.
    IntOriImageCtrl1->OverlayPainter = [this](QPainter& p) { DrawFiducials(p); };
    overview->addWidget(IntOriImageCtrl1);
    layout->addWidget(GroupBox1);
    // A click into the overview brings the image's window and centres it there.
    connect(IntOriImageCtrl1, &TmcmImageCtrl::MouseReleased, this,
            [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint at) {
                // overviewImage_ is 0 while no overview is loaded, which turns both mouse handlers
                // into no-ops.
                if (TImageWindowManager* manager = ImageWindowManager(); manager && overviewImage_ > 0)
                    manager->ThumbnailMouseUp(overviewImage_, button, at, IntOriImageCtrl1->ContentSize());
            });
    connect(IntOriImageCtrl1, &TmcmImageCtrl::MouseMoved, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
                if (TImageWindowManager* manager = ImageWindowManager(); manager && overviewImage_ > 0)
                    manager->ThumbnailMouseMove(overviewImage_, buttons, at, IntOriImageCtrl1->ContentSize());
            });

    auto* method = GroupBox2 = new QGroupBox(QStringLiteral("Method"));
    auto* mg = new QHBoxLayout(method);
    mg->addWidget(Label2 = new QLabel);
    mg->addWidget(Button1 = new QPushButton(QStringLiteral("Calculate")));
    mg->addWidget(BitBtn3 = new QPushButton(QStringLiteral("Output log")));
    layout->addWidget(method);

    GroupBox3 = new QGroupBox(QStringLiteral("Fiducials/reseau"));
    auto* g = new QGridLayout(GroupBox3);
    g->addWidget(new QLabel(QStringLiteral("No.:")), 0, 0);
    g->addWidget(EditPoint = new QLineEdit, 0, 1);
    EditPoint->setReadOnly(true);
    g->addWidget(new QLabel(QStringLiteral("Nominal coordinates")), 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("x' = ")), 2, 0);
    g->addWidget(Label8 = new QLabel, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("y' = ")), 3, 0);
    g->addWidget(Label9 = new QLabel, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Measured coordinates")), 4, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("u = ")), 5, 0);
    g->addWidget(Label5 = new QLabel, 5, 1);
    g->addWidget(new QLabel(QStringLiteral("v = ")), 6, 0);
    g->addWidget(Label6 = new QLabel, 6, 1);
    g->addWidget(ButtonMeasure = new QPushButton(QStringLiteral("Measure")), 7, 0);
    ButtonMeasure->setCheckable(true);
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    const auto tool = NewFrameToolButton;
    auto* nav = new QHBoxLayout;
    nav->addWidget(SpeedButton5 = tool(QStringLiteral("Reset"), QStringLiteral("Reset")));
    nav->addWidget(sbFirst = tool(QStringLiteral("|<"), QStringLiteral("First point")));
    nav->addWidget(sbPrevious = tool(QStringLiteral("<"), QStringLiteral("Previous point")));
    nav->addWidget(sbNext = tool(QStringLiteral(">"), QStringLiteral("Next point")));
    nav->addWidget(sbLast = tool(QStringLiteral(">|"), QStringLiteral("Last point")));
    g->addLayout(nav, 8, 0, 1, 2);
    layout->addWidget(GroupBox3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1 = new QPushButton(QStringLiteral("Save")));
    buttons->addWidget(BitBtn2 = new QPushButton(QStringLiteral("Abort")));
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Timer1 runs only while measuring is on. ButtonMeasureClick starts and stops it, and
    // ResetClick, CleanUp and PrepareFrame stop it.
    Timer1 = NewMeasureBlinkTimer(this, ButtonMeasure);
    connect(Panel3, &QPushButton::clicked, this, &TFrameInterior::AbortClick);
    connect(spCloseFrame, &QToolButton::clicked, this, &TFrameInterior::AbortClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrameInterior::AbortClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrameInterior::SaveClick);
    connect(Button1, &QPushButton::clicked, this, &TFrameInterior::CalculateClick);
    // The log file is found by the session image's number; without a session image the button does
    // nothing.
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        if (!Session.Image())
            return;
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(InteriorProtocolName(Session.Image()->ImageNumber)));
    });
    connect(ButtonMeasure, &QPushButton::clicked, this, &TFrameInterior::ButtonMeasureClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFrameInterior::ResetClick);
    // Each step moves Session.FiducialIndex, and ShowFiducial then redraws the labels, the window
    // and the overview.
    connect(sbFirst, &QToolButton::clicked, this, [this] { Session.First(); ShowFiducial(); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { Session.Previous(); ShowFiducial(); });
    connect(sbNext, &QToolButton::clicked, this, [this] { Session.Next(); ShowFiducial(); });
    connect(sbLast, &QToolButton::clicked, this, [this] { Session.Last(); ShowFiducial(); });

    liveFrame = this;
    // Registered once for each frame; the destructor replaces it with an empty function so no
    // click reaches a destroyed frame.
    RegisterMeasureReceiver(TMeasureMode::InteriorOrientation, [this](TMeasureClick& click) {
        // Mends a click in another image's window being stored as a mark of the image measured here.
        if (click.Image && click.Image == Session.Image())
            StoreFiducial(click.Position);
    });
}

TFrameInterior::~TFrameInterior()
{
    if (liveFrame == this)
        liveFrame = nullptr;
    RegisterMeasureReceiver(TMeasureMode::InteriorOrientation, {});
}

void TFrameInterior::InitFrame()
{
    GroupBox1->setTitle(QStringLiteral("Image"));
}

// Unfixing restores the saved flags of the window fixed earlier and shows it again, because
// changing a widget's window flags hides it in Qt.
void TFrameInterior::FixWindow(bool fixed)
{
    if (!fixed) {
        // The window fixed, whichever window measures now.
        if (fixedWindow_) {
            fixedWindow_->setWindowFlags(Qt::WindowFlags(savedWindowFlags_));
            fixedWindow_->show();
        }
        fixedWindow_ = nullptr;
        return;
    }
    QMdiSubWindow* sub = InteriorMeasureWindow ? InteriorMeasureWindow->SubWindow() : nullptr;
    // Nothing happens without a window or when this window is already fixed. Otherwise any earlier
    // window is unfixed first, so savedWindowFlags_ only ever holds one window's flags.
    if (!sub || sub == fixedWindow_)
        return;
    FixWindow(false);
    // Customised: only the title, no buttons, so the window can neither close nor resize.
    savedWindowFlags_ = int(sub->windowFlags());
    const Qt::WindowFlags icons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                  Qt::WindowCloseButtonHint;
    sub->setWindowFlags((sub->windowFlags() & ~icons) | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Shown again because setWindowFlags hid the sub-window.
    sub->show();
    fixedWindow_ = sub;
}

void TFrameInterior::PrepareFrame()
{
    // The window given back below may come forward and make its image current meanwhile.
    TImageRecord* image = CurrentImage;
    // preparing_ stops FollowCurrentImage from re-entering PrepareFrame while the old session is
    // being torn down.
    preparing_ = true;
    // The image left behind keeps the marks measured and computed for it; Abort and Close restore only
    // the image the frame is open for.
    Session.Leave();
    CleanUp();
    preparing_ = false;
    // Set even when the image has no picture, so FollowCurrentImage does not prepare again for the
    // same image on every click.
    preparedFor_ = image;
    InteriorMeasureWindow = nullptr;
    if (image && image->Picture) {
        GroupBox1->setTitle(QStringLiteral("Image: ") + QString::number(image->ImageNumber));
        LoadOverview(image);
        Session.Prepare(image);
        InteriorMeasureWindow = ImageWindowOf(image);
    }
    // The fiducial group is visible only when the session found a camera.
    GroupBox3->setVisible(Session.Camera() != nullptr);
    // The window at its scale in the area the frame leaves, fixed while the frame is open.
    if (InteriorMeasureWindow)
        InteriorMeasureWindow->SizeImageWindow(true, 0, 0, InteriorMeasureWindow->Scale());
    // Fixes the window chosen above, or does nothing when there is none.
    FixWindow(true);
    ShowFiducial();
    Timer1->stop();
    ImageWindowHost().UpdateQuickHelp(6);
}

// Prepares again only when the current image differs from the prepared one and no preparation is
// running.
void TFrameInterior::FollowCurrentImage()
{
    if (!preparing_ && CurrentImage && CurrentImage != preparedFor_)
        PrepareFrame();
}

void TFrameInterior::ShowFiducial()
{
    // With no marks the coordinate labels keep their previous texts; only the button text, the
    // method label and the repaints are updated.
    const int i = Session.FiducialIndex;
    if (Session.MarkCount() > 0) {
        const ImagePointRecord nominal = Session.Nominal(i);
        EditPoint->setText(QString::number(nominal.PointNumber));
        Label8->setText(FloatToText(0, LayoutSettings.DecimalsImage, nominal.X).trimmed());
        Label9->setText(FloatToText(0, LayoutSettings.DecimalsImage, nominal.Y).trimmed());
        const ImagePointRecord measured = Session.Measured(i);
        Label5->setText(QString::number(measured.X, 'f', 2) + QStringLiteral(" px"));
        Label6->setText(QString::number(measured.Y, 'f', 2) + QStringLiteral(" px"));
    }
    ButtonMeasure->setText(QStringLiteral("Measure"));
    // TransMode is clamped to the last index, so a larger mode shows the last name.
    if (const TImageRecord* image = Session.Image())
        Label2->setText(InteriorTransTypeNames[std::min<size_t>(image->Orientation.Interior.TransMode,
                                                                InteriorTransTypeNames.size() - 1)]);
    if (InteriorMeasureWindow)
        InteriorMeasureWindow->Repaint();
    IntOriImageCtrl1->Invalidate();
}

void TFrameInterior::LoadOverview(TImageRecord* image)
{
    ClearOverview();
    if (!image || !image->Picture || image->Picture->IsEmpty())
        return;
    // For example, if the control reports 0x0 before layout, a group box of 300x200 gives a box of
    // 296x184.
    QSize box = IntOriImageCtrl1->ClientSize();
    if (box.width() < 8 || box.height() < 8)  // not laid out yet
        box = QSize(std::max(8, GroupBox1->width() - 4), std::max(8, GroupBox1->height() - 16));
    QRect rect;
    // rect takes the picture's aspect ratio inside the box. The reduced picture is built at that
    // size, at least 1x1, and uses the window's pyramid when the image has a window.
    FitRectToAspect(QPoint(0, 0), box.width(), box.height(), image->Picture->Width(), image->Picture->Height(), rect);
    TChildForm1* window = ImageWindowOf(image);
    overviewPicture_ = ReducedPicture(*image->Picture, window ? &window->Pyramid() : nullptr,
                                      std::max(1, rect.width()), std::max(1, rect.height()));
    IntOriImageCtrl1->SetPicture(overviewPicture_.get());
    IntOriImageCtrl1->SetOrigin(QPoint());
    IntOriImageCtrl1->SetScaleToFit(true);
    overviewImage_ = image->ImageNumber;
}

void TFrameInterior::ClearOverview()
{
    IntOriImageCtrl1->SetPicture(nullptr);
    overviewPicture_.reset();
    overviewImage_ = 0;
}

void TFrameInterior::DrawFiducials(QPainter& painter)
{
    const TImageRecord* image = Session.Image();
    if (!image || !Session.Camera() || !image->Picture || !IntOriImageCtrl1->Picture())
        return;
    // e comes from the overview picture's width, the control's scale and the full image width. The
    // marks come from the image's interior RefPoints together with the current index.
    const double e = OverviewFactor(IntOriImageCtrl1->Picture()->Width(), IntOriImageCtrl1->Scale(), image->Picture->Width());
    PaintOverviewMarks(painter,
                       FiducialOverviewMarks(image->Orientation.Interior.RefPoints, e, Session.FiducialIndex));
}

void TFrameInterior::StoreFiducial(const ImagePointRecord& pixel)
{
    // Records that at least one mark was stored by this frame.
    FiducialMeasured = true;
    Session.StoreFiducial(pixel);
    ShowFiducial();
}

void TFrameInterior::ButtonMeasureClick()
{
    // Following the current image first means that toggling while another image is current
    // prepares the session for that image.
    FollowCurrentImage();
    TChildForm1* window = ImageWindowOf(CurrentImage);
    // Without a window or an active session the button is forced back off.
    if (!window || !Session.Active()) {
        ButtonMeasure->setChecked(false);
        return;
    }
    InteriorMeasureWindow = window;
    // Toggles: a window already in interior-orientation mode goes back to Nothing.
    const TMeasureMode next =
        window->Mode() == TMeasureMode::InteriorOrientation ? TMeasureMode::Nothing : TMeasureMode::InteriorOrientation;
    window->SetMeasuringMode(next);
    window->SetModeCursor(next);
    window->BringToFront();
    ButtonMeasure->setChecked(next == TMeasureMode::InteriorOrientation);
    if (ButtonMeasure->isChecked())
        Timer1->start();
    else
        Timer1->stop();
    ShowFiducial();
}

void TFrameInterior::ResetClick()
{
    // The session is reset before the window leaves the mode, and the button is forced off
    // whatever its state was.
    Session.Reset();
    ButtonMeasure->setChecked(false);
    // Mends clicks still storing marks while the Measure button shows off: the window leaves mode 6 too.
    if (InteriorMeasureWindow) {
        InteriorMeasureWindow->SetMeasuringMode(TMeasureMode::Nothing);
        InteriorMeasureWindow->SetModeCursor(TMeasureMode::Nothing);
    }
    Timer1->stop();
    ShowFiducial();
}

void TFrameInterior::CalculateClick()
{
    // The window is repainted so it shows the state after the calculation.
    Session.Calculate();
    if (InteriorMeasureWindow)
        InteriorMeasureWindow->Repaint();
    ShowFiducial();
}

void TFrameInterior::CleanUp()
{
    Session.Restore();  // nothing after Save
    // The window is set to Nothing, with the matching cursor, and repainted.
    if (InteriorMeasureWindow) {
        InteriorMeasureWindow->SetMeasuringMode(TMeasureMode::Nothing);
        InteriorMeasureWindow->SetModeCursor(TMeasureMode::Nothing);
        InteriorMeasureWindow->Repaint();
    }
    FixWindow(false);
    InteriorMeasureWindow = nullptr;
    ButtonMeasure->setChecked(false);
    ButtonMeasure->setText(QStringLiteral("Measure"));
    Timer1->stop();
    ClearOverview();
    // Cleared so that the next FollowCurrentImage prepares again, even for the same image.
    preparedFor_ = nullptr;
}

void TFrameInterior::DropProject()
{
    CleanUp();  // the session ends with it
}

void TFrameInterior::ForgetRecord(const TFreedRecord& freed)
{
    // Only a freed image or camera of this session matters. Session.Forget runs before CleanUp, so
    // the Restore inside CleanUp works on a session that no longer holds the record.
    if (!freed.Is(Session.Image()) && !freed.Is(Session.Camera()))
        return;
    Session.Forget(freed);
    CleanUp();
    GroupBox1->setTitle(QStringLiteral("Image"));
    GroupBox3->setVisible(false);
    ShowFiducial();
}

void TFrameInterior::SaveClick()
{
    // Save comes before CleanUp, so the Restore in CleanUp has nothing left to undo.
    Session.Save();
    CleanUp();
    if (Closed)
        Closed();
}

void TFrameInterior::AbortClick()
{
    CleanUp();
    if (Closed)
        Closed();
}

// Qt marks hides that come from the window system as spontaneous; only hides made by the program
// end the session here.
void TFrameInterior::hideEvent(QHideEvent* event)
{
    // Mends a minimised main window silently dropping the measured marks and the computed orientation.
    if (!event->spontaneous())
        CleanUp();
    QWidget::hideEvent(event);
}
