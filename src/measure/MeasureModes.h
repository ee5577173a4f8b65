#pragma once
// The measuring modes of the image windows and the rules that depend only on a mode: cursor, popup
// menu, whether the window may close, the zoom-window modes, the modifier codes of mouse actions,
// the half-pixel rule and the size of the graphic cursor box.

#include <QtGlobal>
#include <qnamespace.h>

#include <cstdint>

struct AlgorithmParameters;
struct LayoutParameters;

enum class TMeasureMode : std::uint8_t {
    Undefined = 0,
    Nothing = 1,
    StartProject = 2,
    SelectRectangle = 3,
    MeasureImagePoints = 4,
    ImageSelectRect = 5,
    InteriorOrientation = 6,
    MeasureObjectPoints = 7,
    Measure3Dmark = 8,
    MeasureMonoPlotting = 9,
    MeasurePolygon = 10,
    ImageMagnifying = 11,
    mesCursorLine = 12,
    FrameMouseCoords = 13,
    ImagePanScroll = 14,
    ImagePipette = 15,
    ImagePencil = 16,
    MeasurePointCloud = 17,
    MenuFunction = 18,
    RelativeOrientation = 19,
    Resection = 20,
    Mosaic = 21,
    Rectification = 22,
    Exercise = 23,
    ZoomWindow = 24,
    SelectObjectPoint = 25,
    ImageTransformation = 26,
    ImageToImage = 27,
    FrameZoomWindow = 28,
    Frame3Dgraphics = 29,
    SelectImagePoint = 30,
    MeasureEdgeAny = 31,
    MeasureEdgeHor = 32,
    MeasureEdgeVer = 33,
    MeasureImageContour = 34,
    ObjectPointImage = 35,
    ImagePointImage = 36,
    MeasureImageScale = 37,
    MeasureGCP = 38,
};
inline constexpr int MeasureModeCount = 39;

inline int ModeIndex(TMeasureMode mode) { return static_cast<int>(mode); }

enum class TModeCursor : std::uint8_t {
    Default,
    Cross,
    SizeAll,
    MultiDrag,
    Measuring,  // the slot chosen by MeasurementCursor
    Zoom,
    Pipette,
    Pencil,
    Catch,
    EdgeHor,
    EdgeVer,
    EdgeAll,
    Drag,  // a new window's until its first release
};

enum class TModePopup : std::uint8_t { None, Child, Band };

TModeCursor ModeCursor(TMeasureMode mode);
// PopupMenuChild in Nothing, PopupMenu1 in SelectRectangle, none otherwise.
TModePopup ModePopup(TMeasureMode mode);
// A right-button release opens the zoom window (when no popup menu is attached), and so does Insert.
bool IsZoomWindowMode(TMeasureMode mode);
// The window may close only when no measurement is under way.
bool IsClosableMode(TMeasureMode mode);
// The modes whose pressing starts a rubber band (the magnifier only without modifiers).
bool IsBandMode(TMeasureMode mode);
// The modes that draw the graphic cursor box when GraphicCursor is on.
bool IsCursorBoxMode(TMeasureMode mode);
// The image-point modes whose click goes to the image measurement frame.
bool IsImagePointMode(TMeasureMode mode);

// Modifier code of a press (the state includes the left button): left+Shift 1, left+Ctrl 2,
// left+Alt 3, left+Alt+Ctrl 4, else 0.
int PressModifierCode(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Modifier code of a release (without the released button): none 0, Shift 1, Ctrl 2, Alt 3,
// Alt+Ctrl 4, every other combination 0.
int ReleaseModifierCode(Qt::KeyboardModifiers modifiers);

// The half-pixel shift of the pixel-centre rule: -0.5 when it is on (whole pixel coordinates are
// pixel centres), else 0.
double PixelReadingShift(const LayoutParameters& layout);
// The pixel shift of a hand measurement: PixelReadingShift in the modes that take it (6, 19, 38
// always; 4, 7, 9 with the manual operator), else 0. The read-outs take the same shift, so the
// status bar reads what a click stores.
double HalfPixelShift(TMeasureMode mode, int pointOperator, const LayoutParameters& layout);

// Half width and height of the graphic cursor box at the scale for the operator.
struct TCursorBoxSize {
    int HalfWidth = 1;
    int HalfHeight = 1;
};
TCursorBoxSize GraphicCursorHalfSize(int pointOperator, double scale, const AlgorithmParameters& settings,
                                     int templateWidth, int templateHeight);

// Search radius of the nearest-image-point mode in image units: the catch radius in pixels divided
// by the pixels per image unit (the x coefficient of the image-to-pixel transformation) when that
// is non-zero.
double CatchSearchRadius(double catchRadiusPixels, double pixelsPerUnit);
