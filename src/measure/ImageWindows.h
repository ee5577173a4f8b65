#pragma once
// The main window's side of the image windows: the current image, adding images to the project,
// opening, showing and placing image windows (also a stereo pair side by side), the default window
// size, resetting, saving an image, the thumbnails page with its mouse handling, captions, going to a
// point and the zoom read-out. The main window owns one manager and delegates its services'
// AddImageToProject and ShowImageWindow to it; the manager reaches the main window only through
// TImageWindowHost.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFileDialog;
class QMdiArea;
class QWidget;
class TChildForm1;
class TImageRecord;
class TModelRecord;
class TThumbNail;

// The file types of the program's image open dialogs: the pictures the program reads, then all files.
QStringList ImageOpenFileFilters();
// Makes the dialog the main window's image open dialog: its name, title and file types, the program's
// own dialog. It starts in `folder` (when that is a folder), else in the working folder, which
// follows the main window's.
// The caller sets the file mode and presets a file.
void SetUpImageOpenDialog(QFileDialog& dialog, const QString& folder = {});
// The folder the save dialog of an image starts in: the folder of its file, else the current
// project's folder, else (a project without a folder) the last folder an image was saved into; never
// the process's working folder.
QString SaveImageStartFolder(const QString& imageFile, const QString& lastFolder, const QString& projectFolder);
// Whether the folder holds a sample project (its file marked as a sample): its pictures belong to
// the sample and are never replaced nor joined by others.
bool IsSampleFolder(const QString& folder);
// Where a picture meant for `folder` is saved: that folder, unless it is a sample's; then the
// project's folder, unless that is a sample's too; then the user's documents folder (else the home
// folder), where a sample is saved as a copy.
QString PictureFolderOutsideSamples(const QString& folder, const QString& projectFolder);
// Whether saving a picture onto the chosen file asks first: the file exists and is not the picture's
// own file (a name relative to the project is found in the project's folder).
bool SaveImageAsksBeforeReplacing(const QString& chosen, const QString& imageFile, const QString& projectFolder);
// Whether the image's window shows its own copy of the picture, changed there (pencil, contrast).
bool PictureEditedInWindow(const TImageRecord& image);
// Whether the image holds a changed picture that no file holds yet: its own or its window's copy.
bool HasUnsavedPicture(const TImageRecord& image);
// Whether the image's window shows its own copy in another format than the picture (a colour
// channel's grey copy), which stands in for the picture neither in memory nor in its file.
bool WindowShowsChannelCopy(const TImageRecord& image);

// The save dialog: the record, the proposed file name (without extension) and folder; returns false
// when cancelled, else the chosen file.
using TSaveImageDialog = std::function<bool(const TImageRecord& record, const QString& proposal, QString& chosen)>;

class TImageWindowManager : public QObject {
    Q_OBJECT
public:
    // area: the MDI area of the image windows; thumbnailPage: the widget the thumbnails stack in
    // (nil: no thumbnails). Becomes ImageWindowManager() until destroyed.
    TImageWindowManager(QMdiArea* area, QWidget* thumbnailPage);
    ~TImageWindowManager() override;

    void SelectCurrentImage(TImageRecord* record);
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& fileName, int number);
    void ShowImageWindow(TImageRecord* record);
    TChildForm1* OpenImageWindow(TImageRecord* record);
    bool ShowModelImageWindows(TModelRecord* model);
    void DetachImageFromModels(TImageRecord* record);
    // The free client area for image windows from the main window's measures.
    void ComputeImageWindowSize(int clientWidth, int clientHeight, int projectPanelWidth, int toolBar2Width,
                                int rightFramesWidth, int toolBar1Height, int statusBarHeight);
    // Reset of every image window (negative index) or of the MDI child with that index.
    void ResetImageWindows(int index);
    bool SaveImageAs(TImageRecord* record, bool askAlways, bool fromWindow);
    // Before the picture or its window goes (closing, unloading): saves, asking for the names, the
    // changed picture and the drawing that lives only in its window.
    void SaveUnsavedPicture(TImageRecord* record);
    void CreateThumbnail(TChildForm1* window);
    void StackThumbnails();
    void HighlightThumbnail(TThumbNail* thumbnail);
    TChildForm1* FindImageWindowByTag(int tag) const;
    void RedrawAllImageWindows();
    void RefreshImageCaptions(TImageRecord* record);
    void GotoImagePoint(TImageRecord* record, int index);
    void UpdateZoomDisplay();
    // Handlers of the thumbnails and of the frames' overview pictures: the sender's tag (image
    // number), its size and the position in it.
    void ThumbnailMouseUp(int tag, Qt::MouseButton button, QPoint position, QSize sender);
    void ThumbnailMouseMove(int tag, Qt::MouseButtons buttons, QPoint position, QSize sender);
    // Every image window closes, whatever its mode (the project is being cleared).
    void CloseAllImageWindows();
    std::vector<TChildForm1*> Windows() const;
    void WindowDestroyed(TChildForm1* window);

    QMdiArea* Area() const { return area_; }
    int ImageWindowWidth = 800;
    int ImageWindowHeight = 600;
    QString LastImageFolder;  // the last folder an image was saved into
    int NewImageCounter = 1;
    double ImageMemoryWarningLimit = 3e8;  // bytes of all pictures above which the warning is given
    TSaveImageDialog SaveDialog;  // empty: the system's file dialog

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the thumbnail's picture to the page's width, from the window's displayed bitmap.
    void fitThumbnail(TChildForm1& window, TThumbNail& thumb);
    // The thumbnail's window made the active one (raised when asked) and the thumbnail position as a
    // point of its bitmap; nil without a window or a bitmap.
    TChildForm1* thumbnailTarget(int tag, QPoint position, QSize sender, bool raise, QPoint& point);
    QMdiArea* area_;
    QWidget* thumbnailPage_;
    std::vector<TChildForm1*> windows_;  // in opening order
};

// The manager of the running program, nil when none.
TImageWindowManager* ImageWindowManager();
