// The main window's two tool bars (project and image commands across the top, the mouse tools of
// the image windows at the left), the zoom controls, stepping through the images that have windows,
// the display switches, the pencil colour and the shortcut keys shared with the image windows.

#include "TMainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QAbstractItemView>

#include "ChildForm.h"
#include "StereoMouse.h"
#include "CommandFramework.h"
#include "EnglishCaptions.h"
#include "HelpKey.h"
#include "ImageCommandRules.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "MeasureFrames.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PointConversions.h"
#include "ProgramState.h"
#include "Settings.h"
#include "UiHelpers.h"

namespace {

// A tool button that tells which mouse button was released over it.
class TMouseUpButton : public QToolButton {
public:
    // Sets the object name before taking the tooltip, since the hint is looked up by that same
    // name through EnglishCaption.
    TMouseUpButton(const QString& name, const QString& text, QWidget* parent, std::function<void(Qt::MouseButton)> up)
        : QToolButton(parent), up_(std::move(up))
    {
        setObjectName(name);
        setText(text);
        setToolTip(EnglishCaption(name));
        setAutoRaise(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class runs first so the button's own release handling is done. The callback
        // fires only when the pointer is still inside the button, so dragging off before releasing
        // cancels the press. An empty callback is skipped.
        QToolButton::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint()) && up_)
            up_(event->button());
    }
    // The right button is the button's own (all windows): the bar's help pop-up would take the
    // release from it.
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
    // The right and middle buttons press it too.
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting a right or middle press keeps it from reaching the tool bar, so the release
        // comes back to this button and event->button() names that button for the callback. The
        // base press handling is skipped for these buttons.
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        QToolButton::mousePressEvent(event);
    }

private:
    // Called with the released mouse button, and only for releases inside the button; it may be
    // empty.
    std::function<void(Qt::MouseButton)> up_;
};

// Cuts the path at the last slash of either kind; with no slash, cut is -1 and the whole name is
// kept. Example: number 3 and file "C:\pics/a.tif" give cut 7 and the text "3:a.tif".
QString imageStatus(const TImageRecord& image)
{
    const int cut = std::max(image.ImageFile.lastIndexOf(QLatin1Char('/')), image.ImageFile.lastIndexOf(QLatin1Char('\\')));
    return QString::number(image.ImageNumber) + QLatin1Char(':') + image.ImageFile.mid(cut + 1);
}

// True only when the frame exists, has a dock, and that dock is not explicitly hidden; a missing
// frame or dock counts as not shown.
bool frameShown(const TMainForm& form, const char* name)
{
    const TFrame* frame = form.Frame(QLatin1String(name));
    const QDockWidget* dock = frame ? form.DockOf(frame) : nullptr;
    return dock && !dock->isHidden();
}

// Splits the packed colour into red, green and blue with SplitColorRGB; alpha is left opaque.
QColor qColorOf(TColor color)
{
    int r = 0, g = 0, b = 0;
    SplitColorRGB(color, r, g, b);
    return QColor(r, g, b);
}

}  // namespace

// ---- Building the bars --------------------------------------------------------------------------------

void TMainForm::createToolBars()
{
    // The bar is used without a null check, so a bar named ToolBar1 must already exist. Every
    // insert below goes in front of its first action, so the new items come before the image label
    // and combo, in the order they are inserted. If the bar has no actions, value(0) gives null
    // and Qt appends instead.
    auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QAction* comboAction = bar->actions().value(0);  // the image combo's label "Image", then the combo
    auto insert = [bar, comboAction](QAction* action) { bar->insertAction(comboAction, action); };
    auto insertWidget = [bar, comboAction](QWidget* widget) { bar->insertWidget(comboAction, widget); };
    // Returns null when no command has that name; the caller passes that on unchanged.
    // SP_CustomBase stands for "no icon", so only the commands given a real standard pixmap get
    // one.
    auto tool = [this](const char* name, const QString& text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        QAction* action = Command(QLatin1String(name));
        if (!action)
            return action;
        action->setText(text);
        if (icon != QStyle::SP_CustomBase)
            action->setIcon(style()->standardIcon(icon));
        return action;
    };
    // Text-only buttons: icons set on these actions are not drawn on this bar's buttons.
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    insert(tool("tbNewProject", QStringLiteral("New"), QStyle::SP_FileIcon));
    insert(tool("tbLoadProject", QStringLiteral("Open"), QStyle::SP_DialogOpenButton));
    insert(tool("tbLoadLast", QStringLiteral("Last")));
    insert(tool("tbSaveProject", QStringLiteral("Save"), QStyle::SP_DialogSaveButton));
    bar->insertSeparator(comboAction);
    insert(tool("tbLoadImage", QStringLiteral("Image")));
    insert(tool("tbLoadImageToChild", QStringLiteral("Show")));
    insert(tool("tbLoadAllImages", QStringLiteral("Show all")));
    bar->insertSeparator(comboAction);
    // Left button sets 1:1 in the active window only; right or middle sets it in every image
    // window (see tbZoom100MouseUp).
    insertWidget(new TMouseUpButton(QStringLiteral("tbZoom100"), QStringLiteral("1:1"), bar,
                                    [this](Qt::MouseButton b) { tbZoom100MouseUp(b); }));
    // Typed zoom value; Return applies it through EditZoomKeyUp, and UpdateZoomDisplay rewrites it
    // whenever the zoom changes.
    editZoom_ = new QLineEdit(bar);
    editZoom_->setObjectName(QStringLiteral("EditZoom"));
    editZoom_->setMaximumWidth(70);
    // Made after the captions were set: the hints are taken here.
    editZoom_->setToolTip(EnglishCaption(QStringLiteral("EditZoom")));
    // returnPressed covers both Return and Enter; both arrive as Key_Return, which EditZoomKeyUp
    // accepts.
    connect(editZoom_, &QLineEdit::returnPressed, this, [this] { EditZoomKeyUp(Qt::Key_Return); });
    insertWidget(editZoom_);
    auto* spin = new QWidget(bar);
    spin->setObjectName(QStringLiteral("ZoomSpinButton1"));
    spin->setToolTip(EnglishCaption(QStringLiteral("ZoomSpinButton1")));
    auto* spinLayout = new QHBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    // Down is made first, so in the horizontal layout the down arrow sits to the left of the up
    // arrow.
    for (const bool up : {false, true}) {
        auto* button = new QToolButton(spin);
        button->setObjectName(up ? QStringLiteral("ZoomSpinButton1Up") : QStringLiteral("ZoomSpinButton1Down"));
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, up ? &TMainForm::ZoomSpinButton1UpClick : &TMainForm::ZoomSpinButton1DownClick);
        spinLayout->addWidget(button);
    }
    insertWidget(spin);
    insertWidget(new TMouseUpButton(QStringLiteral("tbZoomFit"), QStringLiteral("Fit"), bar,
                                    [this](Qt::MouseButton b) { tbZoomFitMouseUp(b); }));
    bar->insertSeparator(comboAction);
    // The combo already sits in the bar after its label; here it only gets its name and hint, and
    // the label's buddy becomes the combo.
    cbImageList_->setObjectName(QStringLiteral("cbImageList"));
    cbImageList_->setToolTip(QStringLiteral("Current image"));
    if (auto* label = bar->findChild<QLabel*>(QStringLiteral("Label6")))
        label->setBuddy(cbImageList_);
    // Appended at the end, so the step buttons follow the combo. Left and other buttons go to
    // SteppedImageIndex as different requests.
    bar->addWidget(new TMouseUpButton(QStringLiteral("tbPreviousImage"), QStringLiteral("<"), bar,
                                      [this](Qt::MouseButton b) { tbPreviousImageMouseUp(b); }));
    bar->addWidget(new TMouseUpButton(QStringLiteral("tbNextImage"), QStringLiteral(">"), bar,
                                      [this](Qt::MouseButton b) { tbNextImageMouseUp(b); }));
    // The view and display buttons take a second row: in one row the bar is wider than a 1366
    // pixel screen and hides its last buttons behind the extension arrow.
    auto* viewBar = new QToolBar(QStringLiteral("View"), this);
    viewBar->setObjectName(QStringLiteral("ToolBar3"));
    viewBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The break must come before addToolBar so that the view bar starts a new row under ToolBar1
    // instead of joining it.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, viewBar);
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, QString>>{
             {"tbContrastSlider", QStringLiteral("Contrast")}, {"tbOptions", QStringLiteral("Options")},
             {"tbProperties", QStringLiteral("Properties")}, {"tbShowXYCoords", QStringLiteral("XY")},
             {"tbFramePoints", QStringLiteral("Points")}, {"tbOverviewWindow", QStringLiteral("Overview")},
             {"tbImageProperties", QStringLiteral("Info")}})
        viewBar->addAction(tool(name, text));
    viewBar->addSeparator();
    viewBar->addAction(tool("tbImageMeas", QStringLiteral("Measure")));
    viewBar->addAction(tool("tbObjectMeas", QStringLiteral("Object")));
    viewBar->addAction(tool("tb3Dviewer", QStringLiteral("3D")));
    viewBar->addSeparator();
    viewBar->addAction(tool("tbClearGraphics", QStringLiteral("Redraw"), QStyle::SP_BrowserReload));
    viewBar->addAction(tool("sbShowImagePoints", QStringLiteral("Img pts")));
    viewBar->addAction(tool("sbShowObjectPoints", QStringLiteral("Obj pts")));
    viewBar->addAction(tool("tbShowPointNumbers", QStringLiteral("Nr")));
    // Only the display switches become checkable, so their buttons show the state the handlers
    // read back through checked(); a name without a command is skipped.
    for (const char* name : {"tbContrastSlider", "tbShowXYCoords", "tbFramePoints", "tbOverviewWindow", "sbShowImagePoints",
                             "sbShowObjectPoints", "tbShowPointNumbers"})
        if (QAction* action = Command(QLatin1String(name)))
            action->setCheckable(true);

    // The image tools at the left: one of them is down at a time.
    toolBar2_ = new QToolBar(QStringLiteral("Image tools"), this);
    toolBar2_->setObjectName(QStringLiteral("ToolBar2"));
    toolBar2_->setOrientation(Qt::Vertical);
    toolBar2_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::LeftToolBarArea, toolBar2_);
    // ExclusiveOptional keeps at most one tool checked, but a click on the checked tool unchecks
    // it and leaves none checked. The tool handlers read that unchecked state and fall back to
    // normal mode.
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, QString>>{
             {"tbNormalMode", QStringLiteral("Arrow")}, {"tbMagnify", QStringLiteral("Zoom")},
             {"tbSelectRect", QStringLiteral("Rect")}, {"tbPencil", QStringLiteral("Pencil")},
             {"tbPipette", QStringLiteral("Pipette")}}) {
        QAction* action = tool(name, text);
        if (!action)
            continue;
        action->setCheckable(true);
        group->addAction(action);
        toolBar2_->addAction(action);
    }
    // Out of the group: grouped, Line popped Zoom or Rect up while their mode went on (the fault it mends).
    if (QAction* line = tool("tbCursorLine", QStringLiteral("Line"))) {
        line->setCheckable(true);
        toolBar2_->addAction(line);
    }
    // The arrow tool starts checked, so the group opens in normal mode.
    if (QAction* normal = Command(QStringLiteral("tbNormalMode")))
        normal->setChecked(true);
    // Shows the pencil colour; PaintColorChanged paints it, and a click opens the colour dialog.
    panelColor_ = new QToolButton(toolBar2_);
    panelColor_->setObjectName(QStringLiteral("PanelColor"));
    panelColor_->setAutoFillBackground(true);
    panelColor_->setMinimumSize(28, 22);
    connect(panelColor_, &QToolButton::clicked, this, &TMainForm::PanelColorClick);
    toolBar2_->addWidget(panelColor_);

    // A right click on any of the three bars opens the same pop-up menu at the click; if that menu
    // is not found, nothing opens.
    for (QToolBar* toolBar : {bar, viewBar, toolBar2_}) {
        toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(toolBar, &QWidget::customContextMenuRequested, this, [this, toolBar](const QPoint& position) {
            if (QMenu* popup = PopupMenu(QStringLiteral("PopupMenuSchalter")))
                popup->popup(toolBar->mapToGlobal(position));
        });
    }
    // A single shot 15 s after the bars are built, which hides the empty window's title label
    // once.
    timer3_ = new QTimer(this);
    timer3_->setObjectName(QStringLiteral("Timer3"));
    timer3_->setInterval(15000);
    timer3_->setSingleShot(true);
    connect(timer3_, &QTimer::timeout, this, &TMainForm::Timer3Timer);
    timer3_->start();
    // Pushes the stored colour to the pencil, which also paints the colour panel built just above.
    SetPaintColor(paintColor_);
}

void TMainForm::Timer3Timer()
{
    // The title label of the empty window, when there is one.
    if (auto* title = findChild<QLabel*>(QStringLiteral("Label7")))
        title->hide();
    // Stopping also covers a direct call before the timeout, so the timer does not fire later.
    timer3_->stop();
}

// ---- Project buttons -------------------------------------------------------------------------------

void TMainForm::tbLoadLastClick()
{
    // Opens entry 0 of the project history.
    OpenHistoryEntry(0);
}

// ---- Zoom ---------------------------------------------------------------------------------------------

std::vector<TChildForm1*> TMainForm::ImageWindowList() const
{
    // Keeps only sub-windows whose widget is an image window with an image, in creation order;
    // other MDI children are left out.
    std::vector<TChildForm1*> windows;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<TChildForm1*>(sub->widget()); window && window->Image())
            windows.push_back(window);
    return windows;
}

// An empty field when no image window is active, otherwise the scale formatted by ZoomText.
void TMainForm::UpdateZoomDisplay(bool hasWindow, double scale)
{
    if (editZoom_)
        editZoom_->setText(hasWindow ? ZoomText(scale) : QString());
}

void TMainForm::tbZoom100MouseUp(Qt::MouseButton button)
{
    // Left button: only the active window, and nothing when there is none. Any other button: every
    // image window.
    std::vector<TChildForm1*> windows;
    if (button == Qt::LeftButton) {
        if (ActiveImageWindow)
            windows.push_back(ActiveImageWindow);
    } else {
        windows = ImageWindowList();
    }
    // Visited from the last to the first, as the area lists them.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // Each window zooms to 1.0 around its own stored zoom centre, so the part under that point
        // stays in view.
        const QPoint centre = (*it)->Mouse().ZoomCentre;
        (*it)->ZoomAtPoint(true, 1.0, centre.x(), centre.y());
    }
    // The zoom field is refreshed once, after all windows have changed.
    if (TImageWindowManager* manager = ImageWindows())
        manager->UpdateZoomDisplay();
}

void TMainForm::tbZoomFitMouseUp(Qt::MouseButton button)
{
    // Any button other than the left fits every image window.
    fitWindows(button != Qt::LeftButton);
}

void TMainForm::fitWindows(bool all)
{
    // The active window is needed even for all, because its size is the target for the others.
    TChildForm1* active = ActiveImageWindow;
    if (!active)
        return;
    // The active window's picture is fitted into the window as it is; with all, every window first
    // takes the active window's size. A window is never enlarged to the free area here.
    // Its size inside the area: one the contrast bar pushed past the bottom was fitted 1:1, then cut.
    active->KeepInsideArea();
    // The size is read only after KeepInsideArea, so every window is fitted to the clipped size
    // and not to the size before clipping.
    const QSize size = active->WindowSize();
    std::vector<TChildForm1*> windows = all ? ImageWindowList() : std::vector<TChildForm1*>{active};
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->FitIntoWindow(size);
    if (TImageWindowManager* manager = ImageWindows())
        manager->UpdateZoomDisplay();
}

void TMainForm::EditZoomKeyUp(int key)
{
    // Only Return or Enter apply the value, and only with an active window and an existing edit
    // field.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !ActiveImageWindow || !editZoom_)
        return;
    double scale = 0.0;
    // Text that ReadZoomText rejects changes nothing, and the typed text stays in the field.
    if (!ReadZoomText(editZoom_->text(), scale))
        return;
    ActiveImageWindow->SizeImageWindow(true, 0, 0, scale);
    if (TImageWindowManager* manager = ImageWindows())
        manager->UpdateZoomDisplay();
}

void TMainForm::ZoomSpinButton1DownClick()
{
    if (!ActiveImageWindow)
        return;
    const QPoint centre = ActiveImageWindow->Mouse().ZoomCentre;
    // One zoom step down around the active window's stored zoom centre; the up button below is the
    // same with +1.
    ActiveImageWindow->ZoomStep(-1, centre.x(), centre.y());
    if (TImageWindowManager* manager = ImageWindows())
        manager->UpdateZoomDisplay();
}

void TMainForm::ZoomSpinButton1UpClick()
{
    if (!ActiveImageWindow)
        return;
    const QPoint centre = ActiveImageWindow->Mouse().ZoomCentre;
    ActiveImageWindow->ZoomStep(+1, centre.x(), centre.y());
    if (TImageWindowManager* manager = ImageWindows())
        manager->UpdateZoomDisplay();
}

// ---- Image stepping ------------------------------------------------------------------------------------

void TMainForm::stepToImage(int index)
{
    // An index outside the project list, whatever SteppedImageIndex returned, leaves everything
    // unchanged.
    if (index < 0 || index >= ProjectImages.Count())
        return;
    TImageRecord* image = ProjectImages.Object(index);
    // Set before showing, so the show calls already see the new image, and set again after them,
    // so it is still current whatever they did to CurrentImage.
    CurrentImage = image;
    if (image->Window)
        ShowImageWindow(image);
    else if (TImageWindowManager* manager = ImageWindows())
        manager->SelectCurrentImage(image);
    CurrentImage = image;
    // Status pane 1 gets the number and file name, for example "3:a.tif".
    ShowStatusText(1, imageStatus(*image));
    UpdateMenuState();
}

void TMainForm::tbPreviousImageMouseUp(Qt::MouseButton button)
{
    // Stepping needs a current image and at least one image window.
    if (!CurrentImage || ImageWindowList().empty())
        return;
    // Entry i tells whether project image i has a window; SteppedImageIndex gets this, the current
    // index, the direction and whether the left button was used.
    std::vector<bool> windows;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        windows.push_back(ProjectImages.Object(i)->Window != nullptr);
    stepToImage(SteppedImageIndex(windows, ProjectImages.IndexOfObject(CurrentImage), false, button == Qt::LeftButton));
}

void TMainForm::tbNextImageMouseUp(Qt::MouseButton button)
{
    if (!CurrentImage || ImageWindowList().empty())
        return;
    std::vector<bool> windows;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        windows.push_back(ProjectImages.Object(i)->Window != nullptr);
    stepToImage(SteppedImageIndex(windows, ProjectImages.IndexOfObject(CurrentImage), true, button == Qt::LeftButton));
}

void TMainForm::cbImageListSelect(const QString& text)
{
    // The whole item text, trimmed, must be an integer: " 7 " gives 7, but "7:a.tif" fails and
    // nothing happens. The number is looked up with GetImageRecord and is not used as a list
    // index.
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    TImageRecord* image = ok ? GetImageRecord(ProjectImages, number) : nullptr;
    if (!image)
        return;
    CurrentImage = image;
    SelectCurrentImage();
}

// ---- Frames and display switches ------------------------------------------------------------------

void TMainForm::Kontrastregler1Click()
{
    // Without a contrast frame, neither the frame nor the button changes.
    TFrame* frame = Frame(QStringLiteral("FrameContrast"));
    if (!frame)
        return;
    // Toggles the frame, then reads the dock state back, so the button matches the real state even
    // if ShowFrame did not change it.
    ShowFrame(frame, !frameShown(*this, "FrameContrast"));
    if (QAction* button = Command(QStringLiteral("tbContrastSlider")))
        button->setChecked(frameShown(*this, "FrameContrast"));
    RefreshViews();
}

void TMainForm::tbShowXYCoordsClick()
{
    // Runs the same command as the menu item by triggering it, so the two cannot drift apart.
    if (QAction* item = Command(QStringLiteral("FrameKoordinaten1")))
        item->trigger();
    RefreshViews();
}

void TMainForm::tbClearGraphicsClick()
{
    if (TImageWindowManager* manager = ImageWindows())
        manager->RedrawAllImageWindows();
}

namespace {
// False when the command does not exist.
bool checked(const TMainForm& form, const char* name)
{
    const QAction* action = form.Command(QLatin1String(name));
    return action && action->isChecked();
}

// The image tools switch the elastic cursor line off; its button follows.
void cursorLineOff(const TMainForm& form)
{
    // Clearing both the setting and the check keeps them in step; tbCursorLineClick toggles from
    // the setting.
    LayoutSettings.ShowCursorLine = 0;
    if (QAction* line = form.Command(QStringLiteral("tbCursorLine")))
        line->setChecked(false);
}
}  // namespace

void TMainForm::sbShowImagePointsClick()
{
    // The setting follows the button's checked state; views are then refreshed and every image
    // window is redrawn.
    LayoutSettings.ImagePoint.Show = checked(*this, "sbShowImagePoints") ? 1 : 0;
    RefreshViews();
    tbClearGraphicsClick();
}

void TMainForm::sbShowObjectPointsClick()
{
    LayoutSettings.ObjectPoint.Show = checked(*this, "sbShowObjectPoints") ? 1 : 0;
    RefreshViews();
    tbClearGraphicsClick();
}

void TMainForm::tbShowPointNumbersClick()
{
    // One switch sets labels on or off for object, image and model points together.
    const std::uint8_t show = checked(*this, "tbShowPointNumbers") ? 1 : 0;
    LayoutSettings.ObjectPoint.ShowLabels = show;
    LayoutSettings.ImagePoint.ShowLabels = show;
    LayoutSettings.ModelPoint.ShowLabels = show;
    RefreshViews();
    tbClearGraphicsClick();
}

// ---- Image tools ---------------------------------------------------------------------------------------

void TMainForm::tbNormalModeClick()
{
    SetNormalMode();
    tbClearGraphicsClick();
}

void TMainForm::spClosePanelOverviewClick()
{
    if (overviewNote_)
        overviewNote_->hide();
}

void TMainForm::tbMagnifyClick()
{
    // The line is switched off even when there is no window to set a mode in.
    cursorLineOff(*this);
    if (!CurrentImage || !CurrentImage->Window)
        return;
    // Mode 11 is set only when the button is now checked and that mode is not already on. A second
    // click unchecks Zoom (the group allows none checked) and takes the normal-mode branch.
    if (checked(*this, "tbMagnify") && WindowsMeasureMode != 11)
        SetWindowsMeasureMode(11);
    else
        tbNormalModeClick();
}

void TMainForm::tbSelectRectClick()
{
    cursorLineOff(*this);
    if (!ActiveImageWindow)
        return;
    // The same pattern with mode 3 for the selection rectangle.
    if (checked(*this, "tbSelectRect") && WindowsMeasureMode != 3) {
        SetWindowsMeasureMode(3);
        return;
    }
    // Leaving the rectangle tool clears the band in every image window and repaints it, so no old
    // selection stays drawn.
    tbNormalModeClick();
    for (TChildForm1* window : ImageWindowList()) {
        window->Mouse().Band = QRect(0, 0, 0, 0);
        window->Mouse().BandDrawn = window->Mouse().BandShown = false;
        window->Repaint();
    }
}

void TMainForm::tbPencilClick()
{
    cursorLineOff(*this);
    // An unchecked button, or mode 16 already on, returns to normal mode. Unlike Zoom and Rect,
    // the pencil does not need an image window here.
    if (!checked(*this, "tbPencil") || WindowsMeasureMode == 16) {
        tbNormalModeClick();
        return;
    }
    // Kontrastregler1Click toggles, so it is called only while the frame is hidden, which makes it
    // show the frame.
    if (!frameShown(*this, "FrameContrast"))
        Kontrastregler1Click();
    SetWindowsMeasureMode(16);
}

void TMainForm::tbPipetteClick()
{
    cursorLineOff(*this);
    if (!checked(*this, "tbPipette") || WindowsMeasureMode == 15) {
        tbNormalModeClick();
        return;
    }
    if (!frameShown(*this, "FrameContrast"))
        Kontrastregler1Click();
    SetWindowsMeasureMode(15);
}

void TMainForm::tbCursorLineClick()
{
    // Toggles from the stored setting rather than the button, so F4 and a click behave alike, then
    // makes the button follow.
    LayoutSettings.ShowCursorLine = LayoutSettings.ShowCursorLine ? 0 : 1;
    if (QAction* line = Command(QStringLiteral("tbCursorLine")))
        line->setChecked(LayoutSettings.ShowCursorLine != 0);
    // Switching the line off also returns the windows to normal mode.
    if (!LayoutSettings.ShowCursorLine)
        SetNormalMode();
    tbClearGraphicsClick();
}

void TMainForm::PanelColorClick()
{
    // Opens at the current pencil colour, with Qt's own dialog rather than the platform one.
    QColorDialog dialog(qColorOf(paintColor_), this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancel leaves the colour as it is.
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    // Packs red into the low byte, green into the next and blue above: (255, 128, 0) gives
    // 0x0080FF.
    SetPaintColor(TColor(chosen.red()) | TColor(chosen.green()) << 8 | TColor(chosen.blue()) << 16);
}

void TMainForm::SetPaintColor(TColor color)
{
    // The image windows' pencil takes it and tells this window back.
    ::SetPaintColor(color);
    PaintColorChanged(color);
}

void TMainForm::PaintColorChanged(TColor colour)
{
    // Stored even before the panel exists, so createToolBars can push it through SetPaintColor
    // later.
    paintColor_ = colour;
    if (!panelColor_)
        return;
    // Both the palette and a style sheet are set; the sheet's background-color, for example
    // "#ff8000", is what fills an auto-raised button under most styles.
    QPalette palette = panelColor_->palette();
    palette.setColor(QPalette::Button, qColorOf(colour));
    panelColor_->setPalette(palette);
    panelColor_->setStyleSheet(QStringLiteral("background-color: %1;").arg(qColorOf(colour).name()));
    panelColor_->setToolTip(PaintColorHint(colour));
}

void TMainForm::SchalterHilfe1Click()
{
    // Opens the manual file from the settings at the tool bar section.
    OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Schalterleisten"));
}

// ---- Shortcut keys ------------------------------------------------------------------------------------

void TMainForm::keyReleaseEvent(QKeyEvent* event)
{
    // Shortcuts act on key release, not on press; the base class still gets the event afterwards.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    HandleShortcutKey(event->key(), modifiers);
    QMainWindow::keyReleaseEvent(event);
}

void TMainForm::OpenTeachingDocument()
{
    ::OpenTeachingDocument(TeachingDocument);
}

void TMainForm::HandleShortcutKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Folds modifiers into bits: Shift 1, Alt 2, Ctrl 4. For example, Ctrl+Shift gives 5.
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::AltModifier)
        shift |= 2;
    if (modifiers & Qt::ControlModifier)
        shift |= 4;
    HandleShortcutKey(key, shift);
}

void TMainForm::HandleShortcutKey(int key, int shift)
{
    // The point table's own items, when its list has the focus.
    auto pointTableItem = [this](const char* item) {
        TFrame* points = Frame(QStringLiteral("FramePoints"));
        if (!points || !frameShown(*this, "FramePoints"))
            return;
        const auto* list = points->findChild<QAbstractItemView*>();
        if (!list || !list->hasFocus())
            return;
        if (QAction* action = points->findChild<QAction*>(QLatin1String(item)))
            action->trigger();
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While object points are measured the key is the object frame's.
        if (TFrame* objects = Frame(QStringLiteral("FrameObjectMeas"));
            objects && frameShown(*this, "FrameObjectMeas") && ObjectMeasEnterKey(*objects))
            break;
        pointTableItem("Bearbeiten1");
        break;
    case Qt::Key_Escape:
        // The abort flag is set first, before anything else is stopped.
        MeasureAbortFlag = true;
        // A floating mark runs on even without its frame in sight: Esc stops it in any case.
        if (StereoMouse)
            StopFloatingMark();
        // Object measuring is stopped only while its frame is shown.
        if (TFrame* objects = Frame(QStringLiteral("FrameObjectMeas")); objects && frameShown(*this, "FrameObjectMeas"))
            ObjectMeasStopMeasuring(*objects);
        // The windows only: the tools keep their mode.
        SetImageWindowsMode(-1, 1);
        // Resets every image window through the manager when there is one.
        if (TImageWindowManager* manager = ImageWindows())
            manager->ResetImageWindows(-1);
        break;
    case Qt::Key_Delete: pointTableItem("Loeschen1"); break;
    case Qt::Key_F1:
        // Ctrl+F1 opens the teaching document; otherwise a docked frame with the focus gets its
        // own help, and only when FrameHelpButtonFor declines does quick help open.
        if (shift & 4)
            ::OpenTeachingDocument(TeachingDocument);
        else if (FrameHelpButtonFor(QApplication::focusWidget()))
            break;  // in a docked frame the press did what the frame's "?" does
        else
            ShowQuickHelp(2, QString());
        break;
    case Qt::Key_F2: tbClearGraphicsClick(); break;
    case Qt::Key_F4: tbCursorLineClick(); break;
    // F11 captures the whole screen, F12 the active window; with Shift the picture goes to a file,
    // otherwise to the clipboard.
    case Qt::Key_F11: screenShot(true, shift & 1); break;
    case Qt::Key_F12: screenShot(false, shift & 1); break;
    default: break;
    }
}

void TMainForm::screenShot(bool whole, bool toFile)
{
    QImage picture;
    if (whole) {
        // Said, not hidden: a window's picture was put in place of the screen without a word.
        if (!(GrabScreen ? GrabScreen(&picture) : CaptureWindowBitmap(false, 0, &picture))) {
            ShowMessageBox(QStringLiteral("The screen cannot be captured."), MessageKind::Error,
                           ButtonBit(MessageButton::OK));
            return;
        }
    } else {
        // The active top-level window, or the main window when the application has none.
        QWidget* foreground = QApplication::activeWindow() ? QApplication::activeWindow() : this;
        picture = foreground->grab().toImage();
    }
    // An empty capture is dropped without a message.
    if (picture.isNull())
        return;
    if (!toFile) {
        QGuiApplication::clipboard()->setImage(picture);
        return;
    }
    // Files go to CurrentFolder, or to the process's working folder when that is empty;
    // NextScreenShotFile takes the counter to choose the name.
    const QString folder = CurrentFolder.isEmpty() ? QDir::currentPath() : CurrentFolder;
    const QString file = NextScreenShotFile(folder, ScreenShotCounter);
    TmcmImage bitmap;
    // 101 marks a failed conversion; otherwise the save's own status is used, and any nonzero
    // status is shown as, for example, "Error 101 writing file" followed by the path.
    int status = bitmap.FromQImage(picture) ? bitmap.SaveToFile(file) : 101;
    if (status != 0)
        ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file\r") + file,
                       MessageKind::Error, ButtonBit(MessageButton::OK));
}
