#pragma once
// The docked frames' slots and the one registry through which frames, dialogs and the image
// windows of other libraries join the main window. A library registers its factories by name at
// start-up; the main window makes a frame once when it is first shown and a dialog on first use.
// Commands that need a registered name stay hidden until it is registered.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "ProjectBound.h"

class QBoxLayout;
class QWheelEvent;
class QDialog;
class QLabel;
class QMdiArea;
class QToolButton;
class TImageRecord;
class TMainServices;

// A docked frame. Tag 1: an information frame that stays when a command starts; 0: a command
// frame, hidden (after its clean-up) when another command starts.
class TFrame : public QWidget, public TProjectBound {
    Q_OBJECT
public:
    TFrame(TMainServices& host, QWidget* parent);
    ~TFrame() override;

    // Once, after creation.
    virtual void InitFrame() {}
    // Readies the frame for the current image or object before its command shows it.
    virtual void PrepareFrame() {}
    // Leaves whatever the frame was doing (measuring, its image windows' modes) before it is hidden.
    virtual void CleanUpFrame() {}
    // Shows the current state again (information frames, while visible).
    virtual void RefreshView() {}
    // Another image became current while the frame is shown (frames that measure one image).
    virtual void CurrentImageChanged() {}
    // The dock closed by its own title bar (or as a floating window): does what the frame's Close
    // button does, so that a measuring frame ends its command as it would by Close. A frame that
    // stays open (a question answered so) stays shown.
    virtual void CloseFromDock();
    // The project closes: whatever the frame holds of it goes. The command frames have cleaned up,
    // nothing is current any more and the records are still there, but are not to be touched.
    // Frames that hold nothing of the project keep this.
    void DropProject() override {}
    // A body, image, camera or model is about to be freed within the project (every delete runs
    // this): the frame lets go of it and shows none where it showed it. Frames that hold no record
    // keep this.
    void ForgetRecord(const TFreedRecord& /*freed*/) override {}

    int Tag = 0;

protected:
    TMainServices& Host() const { return host_; }

    // A dock around one widget of another library: the widget fills the frame, the title names it.
    void WrapWidget(QWidget* content, const QString& title);

    // The frame's own title row: caption panel, "?" (opening the manual at the keyword) and "x", added
    // to the layout; the caller connects "x".
    struct TTitleRow {
        QLabel* Panel;
        QToolButton* Help;
        QToolButton* Close;
    };
    TTitleRow AddTitleRow(QBoxLayout& layout, const QString& helpKeyword);

private:
    TMainServices& host_;
};

enum class FrameDock : std::uint8_t { Right, Bottom };

struct TFrameSlot {
    const char* Name;
    FrameDock Dock;
    int Tag;
};

// The 22 frames in creation order.
inline constexpr int FrameSlotCount = 22;
extern const std::array<TFrameSlot, FrameSlotCount> FrameSlots;
// The slot of a frame name; -1 when none.
int FrameSlotIndex(const QString& name);

// What the image-window library provides: the windows in the main window's MDI area.
class TImageWindowProvider {
public:
    virtual ~TImageWindowProvider();
    // Opens (or brings forward) the image's window; its picture is loaded when needed.
    virtual void ShowImageWindow(TImageRecord* record) = 0;
    // Creates the record when nil, numbers it, loads it and opens its window; returns the record.
    virtual TImageRecord* AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber) = 0;
    // The image of the active window, nil when none is active.
    virtual TImageRecord* ActiveImage() const = 0;
    // Measuring mode of the image's window (0 when it has none) and setting it with its cursor.
    virtual int WindowMode(const TImageRecord& image) const = 0;
    virtual void SetWindowMode(TImageRecord& image, std::uint8_t mode) = 0;
    // Hands a Ctrl+wheel event of the main window on to the active window's own wheel handling.
    virtual void WheelActiveWindow(const QWheelEvent& event) = 0;
};

using FrameFactory = std::function<TFrame*(TMainServices& host, QWidget* parent)>;
using DialogFactory = std::function<QDialog*(TMainServices& host, QWidget* parent)>;
using ImageWindowFactory = std::function<std::unique_ptr<TImageWindowProvider>(TMainServices& host, QMdiArea& area)>;

// A factory of the same name replaces the earlier one. Frame names are the slot names. A dialog kept
// for the run is run by RunRegisteredDialog as the host's one instance (SharedDialog) where the host
// keeps one.
void RegisterFrame(const QString& name, FrameFactory factory);
void RegisterDialog(const QString& name, DialogFactory factory, bool keptForRun = false);
void RegisterImageWindows(ImageWindowFactory factory);

const FrameFactory* FindFrameFactory(const QString& name);
const DialogFactory* FindDialogFactory(const QString& name);
const ImageWindowFactory* FindImageWindowFactory();

// What RunRegisteredDialog returns when the name has no dialog (or its factory made none).
inline constexpr int NoRegisteredDialog = -1;
// A registered dialog (options, properties) run modally at a page (-1: as it opens) over the
// host; its modal result. Frames and windows of every area open the main window's dialogs so.
int RunRegisteredDialog(TMainServices& host, QWidget* parent, const char* name, int page);
bool IsRegistered(const QString& name);
// The names registered so far, sorted.
QStringList RegisteredFrameNames();
QStringList RegisteredDialogNames();

// The panel under the project tree (the point selection), made with the main window.
using TreePanelFactory = std::function<QWidget*(TMainServices& host, QWidget* parent)>;
void RegisterTreePanel(TreePanelFactory factory);
const TreePanelFactory* FindTreePanelFactory();

// Forgets every registration (tests).
void ClearRegistry();
