#pragma once
// The image window: an MDI child showing one project image at a zoom scale, with its overlay, its
// mouse measuring (TImageMouse), keys, two popup menus, colour-channel views and the copying of
// colour values. It shows the record's picture itself until it draws into it or shows a channel;
// then it holds its own copy. Large pictures are drawn from a pyramid of reduced copies.

#include "ImageMouse.h"
#include "ImagePyramid.h"
#include "ImageRecord.h"
#include "ViewRules.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPainter;
class QMdiSubWindow;
class TmcmImageCtrl;
class TThumbNail;

class TChildForm1 : public QWidget, public TImageWindowLink, public TImageMouseView {
    Q_OBJECT
public:
    explicit TChildForm1(QWidget* parent = nullptr);
    ~TChildForm1() override;

    // Links the record and shows its picture (shared, not copied) at scale 1.
    void SetImage(TImageRecord* record);
    TImageRecord* Image() const override { return image_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    TImageMouse& Mouse() { return mouse_; }
    TMeasureMode Mode() const { return mouse_.Mode; }
    void SetMeasuringMode(TMeasureMode mode) { mouse_.SetMeasuringMode(mode); }
    void SetModeCursor(TMeasureMode mode) { mouse_.SetModeCursor(mode); }

    ZoomRatio Ratio() const { return ratio_; }
    QString CaptionBaseText() const { return captionBase_; }
    void SetWindowCaption(const QString& number, const QString& text);
    // Fitting enlarges the picture only with enlarge set.
    void SizeImageWindow(bool atScale, int maxWidth, int maxHeight, double scale, bool enlarge = true);
    // The window takes the area's size (a maximised one keeps its own), the picture is fitted into it
    // (an enlargement rounded up, with scroll bars), the window shrinks to the picture and stays
    // inside the MDI area.
    void FitIntoArea(QSize area, bool enlarge);
    // The tool bar's Fit: the window takes the given frame size (its own for the active window; a
    // maximised or minimised one keeps its own) and the picture is fitted into it.
    void FitIntoWindow(QSize windowSize);
    // The frame's largest size: the picture's while normal, none while maximised.
    void LimitFrameSize();
    // Moves (and shrinks) the window into the visible MDI area.
    void KeepInsideArea();
    // One zoom step about a display position: the pixel under it comes to the window's centre.
    void ZoomAboutDisplayPoint(int direction, QPoint display);
    bool ShowsDisplayPoint(QPoint display) const;
    void ZoomAtPoint(bool absolute, double scale, double x, double y) override;
    void ZoomStep(int direction, double x, double y) override;
    void CenterOnPoint(double x, double y);
    // Repaints with the floating mark drawn at its projection, whatever the mode; the next repaint
    // without it leaves it out again.
    void RepaintWithFloatingMark();
    void CenterOnImagePoint(int index);
    void RedrawImageWindow(bool redrawBitmap);
    // The record's picture was replaced or changed outside the window.
    void PictureChanged() override;

    // Popup and key commands.
    void Reset1Click();
    void Zoom1Click();
    void ShowColorChannel(int channel);  // 2 intensity, 4 red, 5 green, 6 blue
    bool Original1Click();  // false: a drawing was kept in view (Cancel)
    QString Grauwertekopieren1Click();   // "Copy color values": also put on the clipboard
    void JumpToNearestPoint(bool measure);  // F5
    void PopupMenuChildPopup();
    QMenu* PopupMenuChild() const { return popupChild_; }
    QMenu* PopupMenu1() const { return popupBand_; }

    bool CanClose() const { return IsClosableMode(mouse_.Mode); }
    // The window's own picture (drawn into, or a contrast view) becomes the record's picture, marked
    // modified; the window shows the record's picture again. False when there is nothing to store.
    bool StoreDisplayedInRecord();
    // Activation: this window becomes ActiveImageWindow and its image the current one.
    void FormActivate();

    TmcmImageCtrl* ImageCtrl1 = nullptr;
    // Drawn over the overlay in display coordinates at the window's scale (a frame's transient marks).
    std::function<void(QPainter& painter, double scale)> ExtraOverlay;
    // Drawn after those, the same way: the point clicked in the object properties' point list.
    std::function<void(QPainter& painter, double scale)> ClickedPointOverlay;
    std::unique_ptr<TThumbNail> Thumbnail;
    const TImagePyramid& Pyramid() const { return pyramid_; }
    bool OwnsBitmap() const { return ownBitmap_ != nullptr; }
    // Whether the window's own copy has another format than the record's picture (a colour
    // picture's channel, grey): it can stand in for that picture neither in memory nor in its file.
    bool ShowsChannelCopy() const;
    // The channel or intensity picture the window shows, as extracted, before anyone mapped or drew
    // into its display; nil when the window shows no such view.
    const TmcmImage* ChannelPicture() const;
    // Counts the changes drawn into the displayed picture (BitmapChanged), so that a tool that last
    // drew it can tell whether anyone drew since.
    unsigned BitmapEdits() const { return bitmapEdits_; }

    // The frame window in the MDI area (nil outside one).
    QMdiSubWindow* SubWindow() const;
    // Above the other image windows: its frame window is raised (raising the window alone only
    // orders it inside that frame).
    void BringToFront();
    QSize WindowSize() const;
    void SetWindowSize(QSize size);
    void SetClientSize(QSize size);

    // TImageMouseView
    double Scale() const override;
    QSize ControlSize() const override;
    QSize ClientSize() const override;
    QPoint ScrollPosition() const override;
    void SetScrollPosition(QPoint position) override;
    const TmcmImage* DisplayedBitmap() const override;
    TmcmImage* BitmapForDrawing() override;
    TmcmImage* BitmapForPencil() override;
    void BitmapChanged(const QRect& pixels) override;
    void Repaint() override;
    void ApplyCursor(TModeCursor cursor, bool hidden, bool screenToo) override;
    bool OpenZoomWindow(ImagePointRecord& picked) override;
    void MoveScreenCursor(QPoint display) override;
    void ShowPopup(TModePopup popup, QPoint display) override;
    bool IsBusy() const override;
    void RefreshCaption() override;
    void ProcessPendingEvents() override;
    void BecameActive() override;

    // Before closing: a picture drawn in this window is transferred, dropped or kept open, as asked.
    bool KeepDrawingBeforeClosing();
    // "Transfer window image to bitmap?": mrYes (stored), mrNo (dropped, said in the status bar) or mrCancel.
    int AskToTransferDrawing();

    // TImageWindowLink
    void CloseImageWindow() override;
    void FreeImageWindow() override;
    void ReadWindowPlace(TWindowBounds& place) const override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void ShowDisplayed();
    void PaintOverlay(QPainter& painter);
    void OnWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint display);
    void ShowRecordPicture();

    TImageRecord* image_ = nullptr;
    int tag_ = 0;
    TImageMouse mouse_{*this};
    ZoomRatio ratio_;
    QString captionBase_;
    std::unique_ptr<TmcmImage> ownBitmap_;     // the displayed picture when not the record's
    unsigned bitmapEdits_ = 0;
    std::unique_ptr<TmcmImage> channelImage_;  // the last colour channel extracted
    TImagePyramid pyramid_;
    QMenu* popupChild_ = nullptr;
    QMenu* popupBand_ = nullptr;
    QAction* channelActions_[4] = {};  // red, green, blue, intensity
    QSize border_;
    bool floatingMarkOnce_ = false;  // the next paint draws the floating mark
};

// The active image window, nil when none.
extern TChildForm1* ActiveImageWindow;

// The zoom window around the cursor: set by whoever provides it; without it no zoom window opens.
using TZoomWindowProvider = std::function<bool(TChildForm1& window, ImagePointRecord& picked)>;
void SetZoomWindowProvider(TZoomWindowProvider provider);
// A running floating mark takes the wheel turns; set by the floating-mark measuring.
using TFloatingMarkWheel = std::function<bool(int delta)>;
void SetFloatingMarkWheel(TFloatingMarkWheel wheel);

// The area new image windows fill (the main window's ImageWindowWidth and ImageWindowHeight).
// The image's window when it has one (nil otherwise).
TChildForm1* ImageWindowOf(const TImageRecord* image);

QSize DefaultImageWindowArea();
void SetDefaultImageWindowArea(QSize size);
