#pragma once
// The contour frame's work without widgets: naming and creating contours, taking clicked nodes by the
// contour method and following a contour from its nodes.

#include <QString>

class TContour;
class TImageRecord;
struct ImagePointRecord;

// "Contour " + (the image's number of contours + 1): after a deletion a name may repeat.
QString NewContourName(const TImageRecord& image);

// A new contour of that name at the end of the image's list (created when missing); the image's
// current contour stays as it was.
TContour* AddFrameContour(TImageRecord& image);

// A clicked node (pixel coordinates) by the method: 0 appends, 1 appends in pairs (a third click
// starts a new pair), 2 keeps only the latest. nodeNumber is the number the node takes; it is then
// set for the next node.
void TakeContourNode(TContour& contour, int method, const ImagePointRecord& pixel, int& nodeNumber);

// Follows the contour on its image by the method: 0 and 1 along each consecutive node pair, 2 both
// ways from the edge found around the first node (StepAlongEdge with the window size). The status of
// the last following; 0 when nothing was followed.
int FollowFrameContour(TContour& contour, int method, int edgeWindowSize);
