#pragma once
// The rules of the command framework without widgets: the preconditions a command asks for, the
// enabling rules of the menu, the running command and the teaching document of a menu path.

#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;

// The running command; 0 is the normal mode. Only zero or not zero is read.
extern std::uint8_t CommandMode;
// The teaching document of the running command; empty when it has none.
extern QString TeachingDocument;

// Precondition bits of CheckPreconditions.
enum : std::uint16_t {
    NeedImage = 0x4,
    NeedImageWindow = 0x10,
    NeedObject = 0x20,
    NeedModel = 0x40,
    NeedModelImages = 0x80,
    NeedImagePoints = 0x100,
    NeedObjectPoints = 0x200,
    NeedCamera = 0x400,
};

// What the preconditions look at.
struct TPreconditionState {
    bool Image = false;          // a current image
    int ImageNumber = 0;
    bool ImageWindow = false;    // the current image has an image window
    bool ImagePoints = false;    // the current image has a point list
    bool Camera = false;         // the current image has a camera
    bool Object = false;         // a current object
    bool ObjectPoints = false;   // the current object has a point list
    bool Model = false;          // a current stereo model
    bool ModelImages = false;    // the current model has both images
};

// The message of the first failing test, empty when every asked test passes. Bits without a test
// are ignored.
QString PreconditionMessage(std::uint16_t bits, const TPreconditionState& state);
// The state of the program's current image, object and model.
TPreconditionState CurrentPreconditionState();

// The conditions of the enabling rules.
struct TMenuState {
    bool ProjectOpen = false;   // P
    bool FreeMode = true;       // F: no active image window, or one in a selecting mode
    bool NoCommand = true;      // C
    bool WindowActive = false;  // W: an image window is active (and a project open)
    int ImageCount = 0;         // N
    bool Object = false;
    bool Model = false;
    bool Camera = false;
    int HistoryCount = 0;
};

// When a menu item is enabled.
enum class MenuRule : std::uint8_t {
    Always,
    NoCommand,            // C (the top-level menus)
    FreeMode,             // F
    ProjectAndFree,       // P and F
    FreeAndNoCommand,     // F and C
    Project,              // P
    WindowAndFree,        // W and F
};
bool MenuRuleAllows(MenuRule rule, const TMenuState& state);
// F for an image window's measuring mode (0 when none is active).
bool IsFreeMeasureMode(int mode);

// The path of a menu action: each level's caption without "&" followed by ":", the outermost level
// first, then tail. The root (a menu bar) ends the climb.
QString MenuItemPath(const QAction* item, const QString& tail = QString());

// The document of the path in the teaching list (lines "path=document"), the key compared after
// trimming; relative documents are taken from baseFolder. Empty when the path is not listed or the
// document does not exist.
QString LookUpTeachingDocument(const QStringList& teachingList, const QString& path, const QString& baseFolder);
