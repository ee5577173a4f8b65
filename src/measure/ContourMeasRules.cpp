/*
 * Names and creates the image's contours, records clicked nodes by contour method and follows a
 * contour between its nodes. The node list that TakeContourNode builds is the one
 * FollowFrameContour walks; the following runs on the picture OperatorPicture gives, and the
 * contour's own picture is put back afterwards.
 */
#include "ContourMeasRules.h"

#include "Contour.h"
#include "ContourFollowing.h"
#include "EdgeOperators.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "PixelAccess.h"

#include <memory>

QString NewContourName(const TImageRecord& image)
{
    return QStringLiteral("Contour ") + QString::number((image.Contours ? image.Contours->Count() : 0) + 1);
}

TContour* AddFrameContour(TImageRecord& image)
{
    // The name is taken before the list exists, so the first contour gets 0 + 1, "Contour 1".
    const QString name = NewContourName(image);
    if (!image.Contours)
        image.Contours = std::make_unique<TKeyedList<TContour>>();
    auto contour = std::make_unique<TContour>();
    contour->Name = name;
    TContour* added = contour.get();
    image.Contours->Add(name, std::move(contour));
    return added;
}

void TakeContourNode(TContour& contour, int method, const ImagePointRecord& pixel, int& nodeNumber)
{
    // Mends nodes stored and saved with number 0: the clicked position carries no number of its own.
    ImagePointRecord node = pixel;
    node.PointNumber = nodeNumber;
    if (method == 2) {
        contour.SelectedNode = 0;
        contour.Nodes.assign(1, node);
        nodeNumber = 1;
        return;
    }
    // The node goes after the selected one, and resize drops any nodes past it. Method 1 starting
    // from SelectedNode -1 works like this: the first click takes index 0 and sets nodeNumber 1.
    // The second takes index 1 and resets SelectedNode to -1, so a third click overwrites index 0
    // and cuts the list back to one node.
    const int index = contour.SelectedNode + 1;
    contour.Nodes.resize(std::size_t(index + 1));
    contour.Nodes[std::size_t(index)] = node;
    contour.SelectedNode = index;
    ++nodeNumber;
    if (method == 1) {
        nodeNumber = index + 1;
        if (index > 0)
            contour.SelectedNode = -1;
    }
}

namespace {

int FollowFrameContourOn(TContour& contour, int method, int edgeWindowSize)
{
    // A copy, so the pairs walked are the nodes as they stood before any following.
    const XYcoordinates nodes = contour.Nodes;
    if (method == 2) {
        if (nodes.empty())
            return 0;
        ImagePointRecord point = nodes.front(), a, b;
        if (StepAlongEdge(contour.Image, contour.Channels, contour.ContourType, point, a, b, edgeWindowSize) != 0)
            return 0;
        FollowContour(contour, b, a);
        return FollowContour(contour, a, b);
    }
    int status = 0;
    // With fewer than two nodes the loop never runs and the status stays 0.
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k)
        status = FollowContour(contour, nodes[k], nodes[k + 1]);
    return status;
}

}  // namespace

int FollowFrameContour(TContour& contour, int method, int edgeWindowSize)
{
    contour.Mode = std::uint8_t(method);
    // Palette indices read as grey values made the contour follow index jumps instead of the edge.
    const TmcmImage* picture = contour.Image;
    std::unique_ptr<TmcmImage> grey;
    // grey holds any converted picture until the function ends, which is after contour.Image is
    // set back.
    contour.Image = OperatorPicture(picture, grey);
    const int status = FollowFrameContourOn(contour, method, edgeWindowSize);
    contour.Image = picture;
    return status;
}
