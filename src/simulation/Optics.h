#pragma once
// Thin-lens relations of the optics calculator: image distance, depth of field, format angles,
// resolution and motion blur, the five focus calculations and the optical diagram. Lengths in mm,
// angles in rad, time in s, speed in m/s. Divisions by zero (f or a 0) give infinite or undefined
// values, shown as such.

#include <cstdint>

class QPainter;
class QSize;
class TImageRecord;
struct InteriorOrientation;

struct OpticsValues {
    double Aperture = 0.0;           // k
    double Distance = 0.0;           // focus distance a
    double ImageScale = 0.0;         // a'/a
    double ImageDistance = 0.0;      // a'
    double CircleOfConfusion = 0.0;  // u
    double MinFocus = 0.0;           // near limit
    double MaxFocus = 0.0;           // far limit
    double DepthOfField = 0.0;
    double Speed = 0.0;              // v; not kept in the project file
    double HorAngle = 0.0;
    double VerAngle = 0.0;
    double FieldOfView = 0.0;
    double KellFactor = 0.0;
    double ImageResolution = 0.0;    // line pairs per mm
    double ObjectResolution = 0.0;   // carried, not computed
    double ImageBlur = 0.0;
    double ObjectBlur = 0.0;
    int Iso = 0;
    double ShutterTime = 0.0;        // t
    uint8_t ShutterType = 0;         // ShutterTypeNames
    double ImageCircle = 0.0;
};

// The image's values, and back (the speed goes into the record's spare slot).
OpticsValues OpticsValuesOf(const TImageRecord& image);
void StoreOpticsValues(const OpticsValues& values, TImageRecord& image);

// Values not above 0 get defaults: f := |principal distance|, k 2.8, u 0.005 mm, t 0.004 s.
void ApplyOpticsDefaults(OpticsValues& values, InteriorOrientation& interior);

// What showing recomputes from the held values: a' and the scale (kept as they are when a is 0),
// format angles, image resolution, blurs; and the object pixel (GSD), which is shown but not kept.
struct OpticsDerived {
    double Diagonal = 0.0;
    double ObjectPixel = 0.0;
};
OpticsDerived UpdateOpticsValues(OpticsValues& values, const InteriorOrientation& interior);

enum class FocusCalculation : uint8_t { DepthOfField, Aperture, FocalLength, FocusDistance, CircleOfConfusion };
// Solves for the chosen quantity (f is the interior's Focal). 0 done; 1 depth of field without a
// focal length ("Calculation error"); 2 another calculation whose inputs do not allow it (nothing
// changed). After success the depth of field, a' and the scale follow.
int CalculateFocus(FocusCalculation calculation, OpticsValues& values, InteriorOrientation& interior);

struct OpticsDiagramSettings {
    int HorizontalZoom = 0;  // -10..10
    int VerticalZoom = 0;    // -20..20
    bool Caption = true;
    bool Vertical = true;    // the format dimension drawn: h, else w
    double Offset = 3.0;     // object height, mm
};
// The optical set-up on a white box of the size.
void DrawOpticsDiagram(QPainter& painter, const QSize& size, const OpticsValues& values,
                       const InteriorOrientation& interior, const OpticsDiagramSettings& settings);
