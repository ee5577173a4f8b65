#pragma once
// The layout block of the parameter and project files: LayoutSettings, the places of the main and
// overview windows, the visibility of the main menu's items, of the docked frames and of the user
// tool bar, and the user tool-bar buttons.
//
// What the block needs of the main window goes through TLayoutHost, which the main window installs.
// With none installed the block writes the places and frame visibilities held in LayoutSettings, no
// menu lines, and keeps the user tool bar's visibility for itself.

#include <QString>

#include <vector>

class TTextFile;
class TParameterReader;
struct WindowRectRecord;

// A main-menu item.
struct TMenuItemInfo {
    QString Caption;     // with its "&" marks
    bool Visible = true;
    QString ObjectName;  // names the item for a tool-bar button (TButtonAction::MenuItem)
    std::vector<TMenuItemInfo> Children;
};

// The docked frames whose visibility the block stores.
enum TDockedFrame : int {
    FrameCursor = 0,   // cursor coordinates
    FrameHelp,         // quick help
    FrameZoom,
    FramePoints,       // points table
    FrameContrast,
    FrameImageInfo,
    FrameObjectInfo,
    DockedFrameCount
};

class TLayoutHost {
public:
    virtual ~TLayoutHost();
    // The main menu's top items with their children.
    virtual std::vector<TMenuItemInfo> MainMenu() const;
    // False when the frame's visibility is not known (the stored setting is written).
    virtual bool FrameVisible(int frame, bool& visible) const;
    // State 0 normal, 1 minimised, 2 maximised and bounds; false when unknown.
    virtual bool MainWindowPlace(WindowRectRecord& place) const;
    virtual bool OverviewWindowPlace(WindowRectRecord& place, bool& visible) const;
    virtual bool UserToolBarVisible() const;
    virtual void SetUserToolBarVisible(bool visible);
    // The program's caption text, which the project file's first line carries.
    virtual QString CaptionText() const;

private:
    bool toolBarVisible_ = false;
};

// The installed host (never null: a stand-in when none is installed).
TLayoutHost& LayoutHost();
// nullptr restores the stand-in. The caller keeps ownership.
void InstallLayoutHost(TLayoutHost* host);

// The menu item at a path ":" + top caption + ":" + child caption ..., captions compared without
// "&" marks and letter case; nil when a level is not found.
const TMenuItemInfo* FindMenuItem(const std::vector<TMenuItemInfo>& menu, const QString& path);

// Writes the block at the file's position. The frame visibilities and window places are copied
// into LayoutSettings as they are written.
void WriteLayoutParameters(TTextFile& file);

// Applies the line when its key is the layout block's: a layout key, an older key or the start of
// a style group (which reads its member lines from the reader). True when the key was the block's.
// The line comes as its key in capitals (KeyOfLine) and its value (ValueOfLine).
bool ReadLayoutParameter(TParameterReader& reader, const QString& upperKey, const QString& value);
// The key (in capitals) is one of the block's.
bool IsLayoutKey(const QString& upperKey);

// The column-separator setting as written (blanks as "<SPACE>" so that trimming keeps them) and
// as read back (also "<TAB>" to a tab), at most 10 characters.
QString EncodeSeparatorChars(const QString& chars);
QString DecodeSeparatorChars(const QString& value);
