#pragma once
// The rules of the command framework without widgets: the preconditions a command asks for, the
// running command and the teaching document of a menu path (the enabling rules: MenuState.h).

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
    bool Picture = false;        // the current image has its picture loaded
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

// The path of a menu action: each level's caption without "&" followed by ":", the outermost level
// first, then tail. The root (a menu bar) ends the climb.
QString MenuItemPath(const QAction* item, const QString& tail = QString());
// Whether the menu lets the user choose the item: it and every menu above it enabled (a menu greyed
// while a command runs greys all its items, whose own actions stay enabled).
bool MenuItemChoosable(const QAction* item);

// The document of the path in the teaching list (lines "path=document" or "path=document#place",
// the place a named destination of the PDF), the key compared after trimming; relative documents
// are taken from baseFolder. Returns the document's path, followed by "#" and the place when one is
// given; empty when the path is not listed or the document does not exist.
QString LookUpTeachingDocument(const QStringList& teachingList, const QString& path, const QString& baseFolder);
// The document and the place of a teaching document as LookUpTeachingDocument gives it.
void SplitTeachingDocument(const QString& document, QString& file, QString& destination);
