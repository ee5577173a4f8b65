#pragma once
// What the docked "Graphics" frame does without widgets: the six value rows bound to the current
// image's interior or exterior orientation or to the free simulation point, their edit and step
// rules, the frame's own record of the values its rows changed (so that Reset and closing undo
// only those), the image-point picture's scale and marks, and Fit of the 3D view.

#include "ObjectPoints.h"
#include "Units.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TBodyRecord;
class TImageRecord;
class TViewport;
struct LayoutParameters;

// The value a row edits. Image values are looked up in ProjectImages each time, so a row of a
// deleted image reads as unbound instead of reaching freed memory.
enum class TDataField : std::uint8_t {
    None,
    Ck, Xh, Yh, A1, A2,                // interior orientation
    X0, Y0, Z0, Omega, Phi, Kappa,     // exterior orientation
    PointX, PointY, PointZ,            // the simulation point
};

// The "Data" choices; -1 binds nothing.
enum TDataSetMode : int { DataSetNone = -1, DataSetInterior = 0, DataSetExterior = 1, DataSetObjectPoint = 2 };

// One row's binding and number rules.
struct TDataRow {
    QString Name = QStringLiteral("-");
    bool Visible = false;
    TDataField Field = TDataField::None;
    const TImageRecord* Image = nullptr;  // image fields only; compared, dereferenced only when listed
    UnitFamily Family = LengthFamily;
    int Unit = 0;
    double Step = 1.0;
    int Decimals = 4;
    // Set when binding asks the step edit for other settings (the distortion rows).
    std::optional<double> StepEditValue;
    double StepEditIncrement = 0.1;
    int StepEditDecimals = 2;
};
using TDataRows = std::array<TDataRow, 6>;

bool IsInteriorField(TDataField field);
bool IsExteriorField(TDataField field);
bool IsAngleField(TDataField field);

// The rows of a mode for the image (nil: every row hidden and unbound); names, families, units and
// decimals from the layout.
TDataRows BindDataRows(int mode, const TImageRecord* image, const LayoutParameters& layout);
// The double a row edits; nil when unbound or its image is no longer in ProjectImages.
double* BoundValue(const TDataRow& row, ObjectPointRecord& simulationPoint);
// The bound value as the value edit shows it (no width, no unit name); empty when unbound.
QString RowValueText(const TDataRow& row, ObjectPointRecord& simulationPoint);

// The frame's record of the values its rows changed since it was prepared: for each (image, field)
// the value before the first change and the value last written. Image pointers are only compared.
class TGraphicsEditLog {
public:
    struct Entry {
        const TImageRecord* Image = nullptr;
        TDataField Field = TDataField::None;
        double Before = 0.0;
        double Written = 0.0;
    };

    // A fresh record (the frame was prepared).
    void Clear() { entries_.clear(); }
    // Writes the value through the row and records it; angle rows recompute the image's rotation
    // matrix. False (nothing written) when the row is unbound.
    bool Write(const TDataRow& row, double value, ObjectPointRecord& simulationPoint);
    // Accept: the image's interior (or exterior) values stay as they are now.
    void Keep(const TImageRecord* image, bool interior);
    // Reset and close: every recorded value that still holds what the row wrote goes back to its
    // value before the change. A value changed since by anything else (a resection) is left, as are
    // the values of images no longer in the project. Returns the number of values restored.
    int Restore();
    // Forgets the entries of images that left the project.
    void ForgetUnlisted();
    // Forgets the entries of an image about to be freed.
    void Forget(const TImageRecord* image);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The result of a typed text: the parsed value in base units, or none when it does not read.
std::optional<double> ParseRowText(const TDataRow& row, const QString& text);
// An up (+1) or down (-1) click: the shown number plus or minus the step, written with the row's
// decimals; none when the shown text is not a plain number.
std::optional<QString> SteppedRowText(const TDataRow& row, const QString& shown, int direction);
// A new step edit value: the step is its magnitude, the step edit's increment a tenth of it.
struct TStepRule {
    double Step = 0.0;
    double Increment = 0.0;
};
TStepRule StepRuleFor(double stepEditValue);

// ---- image-point picture --------------------------------------------------------------------

enum class TImageChoice : std::uint8_t { Current, Windowed, All, None };

struct TImagePointPicture {
    QRect Box;           // the paint box: the format's aspect in the client area
    double Scale = 0.0;  // picture pixels per image pixel; 0 without a current image
};
// The paint box at the corner in a client area of the group box (less 4 px in width and 20 in
// height for its frame and caption).
TImagePointPicture ImagePointPictureFor(const TImageRecord* current, QPoint corner, int clientWidth,
                                        int clientHeight);
// Whether the choice draws the image.
bool DrawsImage(TImageChoice choice, const TImageRecord& image, const TImageRecord* current);

// The marks of one image in picture pixels.
struct TImagePointMarks {
    std::vector<QPoint> Measured;
    std::vector<QPoint> Reprojected;
    std::optional<QPoint> Simulation;
};
// Measured points (when wanted and present), the object's points projected with distortion (when
// wanted and the object has points) and then the simulation point.
void CollectImagePointMarks(const TImageRecord& image, double scale, bool measured, bool reprojected,
                            const TBodyRecord* object, const ObjectPointRecord& simulationPoint,
                            TImagePointMarks& marks);

// Each mark as the outline of the 3 x 3 pixel square around it (the centre stays), clipped to the
// picture; the picture is 32-bit (RGB32 or ARGB32).
void StampMarks(QImage& picture, const std::vector<QPoint>& marks, QRgb colour);

// ---- 3D view --------------------------------------------------------------------------------

// Fit after the extents were set: zoom from the extents (an empty span is left out; with both
// spans empty, as for a single point, the zoom stays), pan 0, translation the box centre. False
// when the box is empty (nothing changed).
bool FitFrameView(TViewport& viewport);
