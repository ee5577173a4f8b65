#pragma once
// Random errors added once to project data: the measured image coordinates of images, the points of
// objects, or the exterior or interior orientations of images, with the sigmas of the program's
// noise settings.

#include <vector>

class TBodyRecord;
class TImageRecord;
struct FunctionParameters;

enum NoiseMode : int {
    NoiseImageCoordinates = 0,
    NoiseObjectCoordinates = 1,
    NoiseExteriorOrientation = 2,
    NoiseInteriorOrientation = 3,
};

struct TNoiseRequest {
    int Mode = NoiseImageCoordinates;
    bool Gaussian = true;    // otherwise uniform in [-sigma, sigma]
    bool Distortion = false; // interior orientation: the active distortion terms too
};

// Adds the errors to the selected images (modes 0, 2, 3) or objects (mode 1) and returns the number
// of elements processed: image points, objects with points, or images. Only the sigmas are used; of
// the active flags only those of the distortion terms. Touched images are marked modified and the
// open project, when anything was processed, too.
int ApplyNoise(const TNoiseRequest& request, const std::vector<TImageRecord*>& images,
               const std::vector<TBodyRecord*>& bodies, const FunctionParameters& settings);
