#pragma once
// The enabling rules of the main menu, the project-tree popups and the main window's controls: one
// pure function from the state record to enabled, visible and checked per object name. The main
// window fills the record from counts and flags (never by walking point lists) and applies the
// result to the actions and controls of those names.

#include <QString>

#include <array>
#include <cstdint>

// What the rules look at.
struct TMenuState {
    bool ProjectOpen = false;         // P
    bool FreeMode = true;             // F: no active image window, or one in a selecting mode
    bool NoCommand = true;            // C
    bool WindowActive = false;        // an image window is active (W also needs P)
    bool Image = false;               // a current image (B: W and a current image)
    bool ImagePicture = false;        // the current image has a picture
    int ImageCount = 0;               // N
    bool Object = false;              // Obj
    bool ObjectPointCloud = false;    // the current object has a point cloud
    bool ObjectsExist = false;        // ProjectObjects not empty
    bool Model = false;               // Mod
    bool Camera = false;              // Cam (CurrentCamera)
    bool WindowImageCamera = false;   // the active window's image has a camera
    bool ClipboardBitmap = false;     // the clipboard holds a bitmap
    bool PdfReader = false;           // a PDF reader program is known
    bool VrmlViewer = false;          // a VRML viewer program is known
    bool ObjectClipboard = false;     // ObjectClipboard not empty
    bool ImageClipboard = false;      // ImageClipboard not empty
    bool OverviewVisible = false;     // the overview window exists and is visible
    bool DiagramVisible = false;      // the table/diagram window is visible
    bool ImagePointChecked = true;    // point selection: "Image point" (else "Object point")
    int PointImagePictures = 0;       // pictures in the point image control
    bool SelectionPointImages = false;  // the current image or object (by the check) has point images
    bool TreeSelectionDeletable = false;  // a selected tree node holds something Delete removes
};

// Visible and checked are either set or left as they are.
enum class Tri : std::int8_t { Keep = -1, No = 0, Yes = 1 };

struct TItemState {
    Tri Enabled = Tri::Keep;
    Tri Visible = Tri::Keep;
    Tri Checked = Tri::Keep;
};

// Every object name the rules decide, in one table.
inline constexpr int MenuRuleCount = 196;
const std::array<const char*, MenuRuleCount>& MenuRuleNames();
// The index of a name in MenuRuleNames; -1 when the rules do not decide it (it keeps its state).
int MenuRuleIndex(const QString& name);

struct TMenuStates {
    std::array<TItemState, MenuRuleCount> Items{};
    // Nil for a name the rules do not decide.
    const TItemState* Find(const QString& name) const;
};

TMenuStates ComputeMenuStates(const TMenuState& state);

// The status tip (also the tool tip) of an item whose greying would leave the user wondering why:
// it says what to do. A null string for the items that carry none.
QString MenuItemStatusTip(const QString& name, const TMenuState& state);
// The items MenuItemStatusTip speaks for.
inline constexpr std::array<const char*, 2> MenuItemsWithStatusTip = {"Uebungen1", "Assistent1"};

// F for an image window's measuring mode (0 when none is active).
bool IsFreeMeasureMode(int mode);
