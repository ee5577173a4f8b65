#pragma once
// Two conversions between camera descriptions: a camera calibrated in pixels (normalised distortion
// terms) into the metric model once the pixel size is known, and an approximate exterior
// orientation with camera constant from a plane projective transformation, so that an image
// rectified by such a transformation can be treated as a central projection.

class TCameraRecord;
struct ExteriorOrientation;

// Converts the camera's interior orientation given in pixels into the metric unit of the pixel
// size s: principal distance, principal point (rows run downwards, so y changes sign), distortion
// terms, pixel size, and a format window centred on the principal axis. Marks the camera modified.
// 0, or 2004 (nothing changed) when s <= 0 or there is no camera.
int ScaleCameraByPixelSize(TCameraRecord* camera, double s);

// From E's ProjectivePar (image -> plane): Z0, X0, Y0, the rotation (order 0) with its angles, and
// a3, b3, c3 of the block. c is the camera constant; with iterate it is estimated (starting from c0
// when c0 < 0, else from c) and replaced. 0, or (E and c unchanged) 2004 when c is zero; with
// iterate 2010 when the view cannot tell c (R31² - R32² below kPlaneCalibrationMinTilt: straight at
// the plane, or tilted alike about both axes) and 2012 when the passes do not reach a c within
// kPlaneCalibrationMaxError of the value they tend to (relative, so in any unit and at any distance)
// whose rotation's first two columns are orthonormal within kPlaneCalibrationMaxSkew. The passes stop
// once the two columns' scales differ by less than kPlaneCalibrationStep of their mean, or after 20.
inline constexpr double kPlaneCalibrationMinTilt = 1e-3;
inline constexpr double kPlaneCalibrationMaxSkew = 1e-3;
inline constexpr double kPlaneCalibrationStep = 1e-4;
inline constexpr double kPlaneCalibrationMaxError = 5e-3;
int OrientationFromPlaneProjective(ExteriorOrientation& E, double& c, double c0, bool iterate);
