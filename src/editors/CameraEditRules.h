#pragma once
// The camera editor's rules without widgets: which parameters a calibration model shows and how
// they are labelled, reading the edited texts into the camera in their fixed order, and the
// arithmetic of the tool buttons (format, pixel sizes and counts, corner fiducials, reseau grid).
// Lengths are shown and read in the image unit; a typed unit name is honoured.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "ImagePoints.h"

class TCameraRecord;
struct InteriorOrientation;

// The edits in the order ReadCameraEdits reads them.
enum CameraEditField : int {
    FieldCk, FieldXh, FieldYh, FieldK0,
    FieldA1, FieldA2, FieldA3, FieldA4, FieldA5, FieldA6, FieldA7,
    FieldR0, FieldB1, FieldB2, FieldC1, FieldC2, FieldC3, FieldFocal,
    FieldSx, FieldSy, FieldPx, FieldPy,
    FieldXmin, FieldXmax, FieldYmin, FieldYmax,
    FieldFiducialCount, FieldFiducialGrid,
    CameraEditFieldCount
};

// The highest fiducial count the grid offers.
inline constexpr int MaxFiducialRows = 121;
// The reseau generator makes no grid of more marks than this.
inline constexpr int MaxReseauMarks = 100000;

// Visibility of the interior-orientation parameters by calibration model (0..6).
struct TCameraFieldVisibility {
    bool A1toA3 = false;
    bool A4toA7 = false;
    bool R0 = false;
    bool K0 = false;
    bool BandC = false;  // B1, B2, C1, C2
    bool LensMap = false;  // f, the lens-map file and its points
};
TCameraFieldVisibility CameraFieldVisibility(uint8_t model);
// Labels of A1..A5, B1, B2, C1, C2 by calibration model.
std::array<QString, 9> DistortionLabels(uint8_t model);

// Camera types whose pixel counts and sizes are edited (0, 3, 5) and that carry fiducials (1, 2, 4, 5).
bool CameraTypeHasPixelFields(uint8_t cameraType);
bool CameraTypeHasFiducials(uint8_t cameraType);

// The texts of the editor's fields. A hidden field is not read: its stored value stays.
struct TCameraEditInput {
    std::array<QString, CameraEditFieldCount> Text;
    std::array<bool, CameraEditFieldCount> Visible{};
    uint8_t Model = 0;
    uint8_t CameraType = 0;
    int TransformationIndex = 0;  // 0 "Default"
    struct Row {
        QString Number, X, Y;
    };
    std::vector<Row> Fiducials;  // grid rows 1..
    int GridRows = 0;            // rows the grid holds below its header
    QStringList Description;
    int LengthUnit = 1;          // the image unit
};

// The fixed reading order; returns -1 when everything was read, else the first field that failed
// (the fields before it are stored, those after it keep their values). The format size follows the
// window, the principal distance's sign the camera type, and on success the fiducials the grid.
int ReadCameraEditInput(const TCameraEditInput& input, TCameraRecord& camera);

// A length in the image unit with its name ("-35.0000000000 mm").
QString CameraEditLengthText(double value, int decimals, int unit);
// A distortion parameter in the exponent form of the editor.
QString CameraEditParameterText(double value);
// Reading back: a length in the image unit (a typed unit honoured), a plain number, an integer.
bool ReadCameraLength(const QString& text, int unit, double& value);
bool ReadCameraNumber(const QString& text, double& value);
bool ReadCameraInteger(const QString& text, int& value);

// Tool buttons.
void FormatFromPixels(InteriorOrientation& io);       // window centred, Sx Px by Sy Py
bool PixelSizesFromFormat(InteriorOrientation& io);   // false (nothing set) for counts below 1
bool PixelCountsFromFormat(InteriorOrientation& io);  // false for pixel sizes not above 0
// The corner and edge-centre marks of the format window: eight when count is 8, else four.
XYcoordinates CornerFiducials(double xmin, double xmax, double ymin, double ymax, int count);
// Marks every d from the grid origin through the window, row by row. 0 with the marks; nothing is
// made (ReseauSpacingRefused) when d is not above 0 or so fine that the grid would exceed
// MaxReseauMarks, and (ReseauBoundRefused) when a bound is exactly 0.
inline constexpr int ReseauSpacingRefused = 1;
inline constexpr int ReseauBoundRefused = 2;
int CreateReseau(double d, double xmin, double xmax, double ymin, double ymax, XYcoordinates& marks);
// Format window, pixel sizes and counts and an own copy of the fiducials; type and transformation stay.
void CopyImageCoordinateSystem(const TCameraRecord& source, TCameraRecord& target);
// Ck, Xh, Yh, A1..A7, B1, B2, C1..C3, R0, Pr, Ps, Focal; K0, model and lens map stay.
void CopyInteriorValues(const InteriorOrientation& source, InteriorOrientation& target);
// K0, A1..A7, B1, B2, C1..C3 := 0.
void ResetDistortion(InteriorOrientation& io);
