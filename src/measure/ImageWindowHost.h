#pragma once
// What the image windows need of the main window. The main window installs an implementation; with
// none installed every call is a harmless no-op, so the windows work on their own (and in tests).

#include "Utilities.h"  // TColor

#include <QString>
#include <QtGlobal>

class TImageRecord;
class TChildForm1;
class TImageMouse;
class TmcmImage;

class TImageWindowHost {
public:
    virtual ~TImageWindowHost();

    // Status bar panels: 1 current image, 2 cursor read-out, 3 band read-out and the read-out of the
    // last click.
    virtual void ShowStatusText(int /*panel*/, const QString& /*text*/) {}
    // Help: the quick-help topic of a mode; F1 with and without Ctrl; a plain wheel turn shows the
    // help frame at a topic.
    virtual void UpdateQuickHelp(int /*topic*/) {}
    // The keyword is where the help frame's manual button opens the manual.
    virtual void ShowQuickHelp(int /*topic*/, const QString& /*keyword*/) {}
    virtual void OpenTeachingDocument() {}
    virtual void ShowHelpFrame(int /*topic*/) {}
    // Keys the image window does not handle itself.
    virtual void HandleShortcutKey(int /*key*/, Qt::KeyboardModifiers /*modifiers*/) {}
    // Tool buttons the image window's keys and popup items press.
    virtual void PreviousImage() {}
    virtual void NextImage() {}
    virtual void ZoomOriginalSize() {}
    virtual void ZoomFit() {}
    virtual void ToggleCursorLine() {}
    // Commands of the popup menu.
    virtual void ImageProperties() {}
    virtual void CopyImage() {}
    virtual void StartImageMeasurement() {}
    virtual bool IsImageMeasurementFrameVisible() const { return false; }
    // The point-selection panel's "go to point" for the image point of that number.
    virtual void GotoImagePointNumber(TImageRecord* /*record*/, int /*number*/) {}
    // The point-selection panel takes the number of an object point caught on an image ray.
    virtual void ObjectPointCaught(int /*number*/) {}
    virtual void PaintColorChanged(TColor /*colour*/) {}
    // Frames that follow the cursor or the click when they are visible.
    virtual void ShowZoomImagesPoint(TImageRecord* /*record*/, double /*x*/, double /*y*/, bool /*shiftHeld*/) {}
    virtual void ShowImageInfo(TImageRecord* /*record*/) {}
    virtual void ShowPointImages(int /*kind 0 object, 1 image*/, int /*number*/) {}
    // The mouse coordinates frame follows the cursor (on a move) and the click (onClick), with the
    // displayed picture and the colour under the cursor.
    virtual void UpdateReadouts(const TImageMouse& /*mouse*/, TImageRecord* /*image*/, const TmcmImage* /*bitmap*/,
                                bool /*onClick*/, TColor /*colour*/) {}
    // Current image: the tree, the image combo and the prepared frames follow (changed: another image
    // than before).
    virtual void CurrentImageSelected(TImageRecord* /*record*/, bool /*changed*/) {}
    // The project is being cleared: no image becomes current.
    virtual bool IsClearingProject() const { return false; }
    virtual void UpdateImageStateIcons() {}
    virtual void UpdateMenuState() {}
    // The zoom edit: the active window's scale, or empty.
    virtual void UpdateZoomDisplay(bool /*hasWindow*/, double /*scale*/) {}
    // The overview window's tiles.
    virtual void WindowOpened(TChildForm1* /*window*/) {}
    virtual void WindowsChanged() {}
    virtual void ThumbnailHighlighted(TChildForm1* /*window*/) {}
    // The image measurement frame: the coordinates table follows a change of the image's points
    // (number of the point to select, 0 none); the options dialog at a page (and, when given, with
    // that adjustment set chosen); the image properties at a page; closing the frame ends its command
    // (views refreshed, windows reset).
    virtual void ImagePointsChanged(TImageRecord* /*record*/, int /*number*/) {}
    // The same for the object points of the object and control point frames.
    virtual void ObjectPointsChanged(int /*number*/) {}
    virtual void ShowOptions(int /*pageTag*/, int /*adjustmentSet*/ = -1) {}
    virtual void ShowImagePropertiesPage(int /*page*/) {}
    virtual void MeasuringFrameClosed() {}
    // Width of the relative-orientation frame, which a stereo pair leaves free.
    virtual int RelativeOrientationFrameWidth() const { return 0; }
};

TImageWindowHost& ImageWindowHost();
// nullptr restores the no-op host; the caller keeps ownership.
void InstallImageWindowHost(TImageWindowHost* host);
