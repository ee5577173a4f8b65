#pragma once
// Colouring a body's point cloud from oriented images: each point takes the picture colour of the
// image that holds it nearest that image's origin of image coordinates.
#include "Settings.h"

#include <functional>
#include <vector>

class TImageRecord;
class TPointCloud;
struct ObjectPointRecord;

// The index into images of the image chosen for the object point, -1 when it projects into none.
// Of the images whose picture's inner pixels (column 1 .. width - 2, row 1 .. height - 2) hold the
// point's image position, the one whose image point lies nearest the image origin wins, the earlier
// one on a tie; when no picture holds it, the nearest of all that it projects into. column and row
// receive the chosen pixel position.
int ChooseCloudColorImage(const std::vector<const TImageRecord*>& images, const ObjectPointRecord& point,
                          double& column, double& row);

// The colour of every point in use: Found[i] tells whether an image holds point i, Colors[i] its
// bilinear picture colour then.
struct TCloudColoring {
    std::vector<TColor> Colors;
    std::vector<unsigned char> Found;
    int FoundCount = 0;
};

// Returns false when progress answers false; the cloud is only read. progress is given
// round(100 i / n) at every point i with i mod 100 = 0 that found an image.
bool ComputeCloudColors(const TPointCloud& cloud, const std::vector<const TImageRecord*>& images,
                        TCloudColoring& coloring, const std::function<bool(int)>& progress = {});

// Writes the found colours into the cloud; points without an image keep theirs. The cloud is
// marked modified when a colour changed. Returns the number of changed points.
int ApplyCloudColors(const TCloudColoring& coloring, TPointCloud& cloud);
