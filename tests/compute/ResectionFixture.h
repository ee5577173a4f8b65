#pragma once
// Synthetic resection data: a camera, an oriented image, object points and their image points
// projected through the camera model, with optional noise and gross errors.

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "TestSupport.h"

#include <cmath>
#include <optional>
#include <random>
#include <vector>

struct SceneOptions {
    int points = 20;
    bool aerial = false;       // vertical image from height H above terrain, else close-range convergent
    bool distortion = false;   // the camera's principal point and radial distortion (else ideal points)
    bool decentring = false;   // with distortion: tangential and affinity terms as well
    double shiftX = 0.0;       // added to every object X and to the projection centre
    double terrainZ = 300.0;   // aerial: mean terrain height (the camera flies 1500 above it)
    double maxKappa = M_PI;    // largest rotation about the viewing axis
    std::optional<double> kappa;  // this rotation about the viewing axis instead of a random one
    // Close range: a plane grid of gridColumns x gridRows targets instead of a random point volume,
    // seen under a tilt (angle between the viewing axis and the plane's normal) in [minTilt, maxTilt].
    int gridColumns = 0;
    int gridRows = 0;
    double gridSpacing = 0.3;
    double minTilt = 30.0 * M_PI / 180.0;
    double maxTilt = 50.0 * M_PI / 180.0;
    unsigned seed = 1;
};

class ResectionScene {
public:
    explicit ResectionScene(const SceneOptions& options);
    ResectionScene(const ResectionScene&) = delete;
    ResectionScene& operator=(const ResectionScene&) = delete;

    SceneOptions options;
    ImageParameterSet truth;  // the orientation the image points were made with (stored form)
    TCoordinateListXY image;
    TCoordinateListXYZ object;
    double distance = 0.0;    // camera to object centre
    double terrainZ = 0.0;    // aerial: mean terrain height
    double flyingHeight = 0.0;

    int Count() const { return image.Count; }
    // The truth with the projection centre and angles moved: position by `position` times the object
    // distance, each angle by up to `angle` radians. Calibration values are reset to a plain camera
    // (principal point 0, no distortion, principal distance off by 1 %) when `plainInterior` is set.
    ImageParameterSet Start(double position, double angle, bool plainInterior, unsigned seed) const;
    // Gaussian noise of sigma on every image coordinate.
    void AddNoise(double sigma, std::mt19937& rng);
    // Moves the x coordinate of the image point at the index by `size`, either way.
    void AddGrossError(int index, double size, std::mt19937& rng);
    // Moves the image point at the index by `size` in the direction `angle` (radians from the x axis).
    void MovePoint(int index, double size, double angle);
};

// The image point of an object point for the parameter set through the camera model, with the
// principal point and every distortion term of the interior orientation.
bool ProjectPoint(const ImageParameterSet& par, const ObjectPointRecord& object, ImagePointRecord& image);

// What every resection test starts from: default settings, no open text files, clean resection and
// matrix modules, protocols into a temporary folder. Cleans up again when it goes.
class ResectionTestEnvironment {
public:
    ResectionTestEnvironment();
    ~ResectionTestEnvironment();
    ResectionTestEnvironment(const ResectionTestEnvironment&) = delete;
    ResectionTestEnvironment& operator=(const ResectionTestEnvironment&) = delete;

    TempFolder folder;
};
