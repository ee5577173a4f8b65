/*
 * Computes and applies the absolute orientation of a stereo model. PairPointsByNumber matches
 * model points to control points of the same number. ComputeAbsoluteOrientation adjusts a
 * similarity transformation from those pairs, but only for a model that is relatively oriented.
 * ApplyAbsoluteOrientation chains that transformation into both images and stores it on the model.
 * TransformPointsInto carries further points into a target list with the same parameters.
 */
#include "AbsoluteOrientation.h"

#include "Geometry.h"
#include "ImageRecord.h"
#include "Orientation.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "Transform3D.h"

#include <QString>

#include <unordered_map>

bool HasRelativeOrientation(const TModelRecord* model)
{
    // A null model counts as not oriented, and any nonzero ModelOriented value counts as oriented.
    return model && model->ModelOriented != 0;
}

int PairPointsByNumber(const TCoordinateListXYZ& a, const TCoordinateListXYZ& b, XYZcoordinates& pairsA,
                       XYZcoordinates& pairsB)
{
    pairsA.clear();
    pairsB.clear();
    // Maps the number of each active point of b to its index. emplace keeps the first index, so if
    // a number repeats in b, only its first active copy is paired, and every active copy in a with
    // that number pairs with it.
    std::unordered_map<int, size_t> inB;
    inB.reserve(b.Points.size());
    for (size_t i = 0; i < b.Points.size(); ++i)
        if (b.Points[i].PointOff == 0)
            inB.emplace(b.Points[i].PointNumber, i);
    for (const ObjectPointRecord& p : a.Points) {
        if (p.PointOff != 0)
            continue;
        const auto it = inB.find(p.PointNumber);
        if (it == inB.end())
            continue;
        pairsA.push_back(p);
        pairsB.push_back(b.Points[it->second]);
    }
    return int(pairsA.size());
}

int ComputeAbsoluteOrientation(const TModelRecord* model, const XYZcoordinates& source, const XYZcoordinates& target,
                               ExteriorOrientation& parameters, double& sigma0, const QString& reportName)
{
    if (!HasRelativeOrientation(model))
        return NoRelativeOrientation;
    // Only the common prefix of the two lists is used. For example, 5 source and 4 target points
    // give 4 pairs, and the fifth source point is ignored.
    const int count = int(std::min(source.size(), target.size()));
    if (count < 3)
        return Status::TooFewObservations;
    // The adjustment reduces its arrays to their centroids in place.
    XYZcoordinates from(source.begin(), source.begin() + count);
    XYZcoordinates to(target.begin(), target.begin() + count);
    const AdjustmentParameters& settings = FunctionSettings.AdjustmentPar[AbsoluteAdjustment];
    int status = 0;
    SimilarityTransformation3D(from, to, parameters, true, count, status, reportName, settings.PrintLevel, 1, sigma0);
    // The sigma 0 limit is checked only after a successful adjustment, and a MaxError of 0 or
    // below switches it off.
    if (status == 0 && settings.MaxError > 0.0 && sigma0 > settings.MaxError)
        status = Status::AccuracyBelowLimit;
    return status;
}

void ApplyAbsoluteOrientation(TModelRecord& model, const ExteriorOrientation& parameters, TBodyRecord* control,
                              bool setTypes)
{
    // Each image's exterior orientation is rebuilt from the transformation and the model's stored
    // block, not from its current value. A missing image is skipped, but the model still records
    // the parameters and the control object.
    auto apply = [&](TImageRecord* image, const ExteriorOrientation& block) {
        if (!image)
            return;
        ExteriorOrientation& exterior = image->Orientation.Exterior;
        CombineOrientations(parameters, block, exterior);
        if (setTypes)
            exterior.CoordSystem = 2;
        image->Modified = true;
    };
    apply(model.LeftImage, model.LeftExterior);
    apply(model.RightImage, model.RightExterior);
    model.AbsoluteOrientation = parameters;
    model.ControlBody = control;
}

int TransformPointsInto(const XYZcoordinates& points, const ExteriorOrientation& parameters,
                        TCoordinateListXYZ& destination, bool overwrite)
{
    int written = 0;
    for (const ObjectPointRecord& p : points) {
        ObjectPointRecord q;
        TransformObjectPoint(p, parameters, q);
        // Existence is tested by the source point's number. A point skipped because overwriting is
        // off does not count toward the returned total.
        if (ObjectPointExists(destination, p.PointNumber)) {
            if (!overwrite)
                continue;
            AddOrReplacePointXYZ(destination, q);
        } else {
            AddPointXYZ(destination, q);
        }
        ++written;
    }
    return written;
}
