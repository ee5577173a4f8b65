#pragma once
// The English texts of the main window, by object name: the menu tree with its captions (accelerator
// marks kept), the popup menus, the file dialogs' titles, the side panels' texts and the hints. The
// window builds its menus from this table and later controls take their texts from it.

#include <QString>

#include <cstdint>
#include <span>

class QWidget;

enum class CaptionKind : std::uint8_t {
    Window,       // the main window's caption
    Menu,         // a menu of the menu bar (parent "MainMenu1") or a sub-menu
    Item,         // a command of a menu
    Separator,
    History,      // a recent-project entry: its design text heads the file name
    Popup,        // a popup menu
    PopupItem,
    DialogTitle,  // a file dialog's title
    Panel,        // a text shown on a side panel (label, tab, group or radio button)
    Hint,         // a tool tip
};

struct TCaptionEntry {
    const char* Name;
    const char* Parent;  // the menu or popup holding it; nil where there is none
    const char* Text;    // nil for a separator, or where SameAs gives the text
    CaptionKind Kind;
    const char* SameAs = nullptr;  // an item whose text this one takes, so that both read alike
};

// Every entry; menus and popups each followed by their items in display order.
std::span<const TCaptionEntry> CaptionTable();
// The entry of the name; nil when none.
const TCaptionEntry* FindCaption(const QString& name);
// The English text of the name (a SameAs resolved); a null string when the name has none.
QString EnglishCaption(const QString& name);

// Gives every named action and widget under the window its English text: captions of menus,
// items and popup items, the window caption, panel texts and hints. History entries keep theirs.
void SetEnglishCaptions(QWidget& window);
