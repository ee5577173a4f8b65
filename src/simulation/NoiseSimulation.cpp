/*
 * Adds one random draw per coordinate or parameter to project data chosen by the request's mode:
 * the points of each body for object coordinates, otherwise each image's measured points, exterior
 * orientation or interior orientation. Each draw uses only the sigma of its setting, except the
 * distortion terms, which also honour their active flags. The returned count decides which images
 * are flagged and whether the open project is flagged as modified.
 */
#include "NoiseSimulation.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "Noise.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"

namespace {

// Every draw in this file goes through here, so the request's Gaussian flag applies to all of them
// alike.
double oneOffNoiseDraw(const TNoiseRequest& request, const OptionalValue& setting)
{
    return RandomError(true, request.Gaussian, setting.Value, 0.0);
}

// A distortion term gets an error only when its own setting is active.
void oneOffNoiseTerm(const TNoiseRequest& request, const OptionalValue& setting, double& value)
{
    if (setting.Active != 0)
        value += oneOffNoiseDraw(request, setting);
}

}  // namespace

int ApplyNoise(const TNoiseRequest& request, const std::vector<TImageRecord*>& images,
               const std::vector<TBodyRecord*>& bodies, const FunctionParameters& s)
{
    int count = 0;
    if (request.Mode == NoiseObjectCoordinates) {
        for (TBodyRecord* body : bodies) {
            // A body without a point list is skipped and not counted; a body with an empty list
            // still counts and gets its bounds recomputed.
            if (!body || !body->Points)
                continue;
            for (ObjectPointRecord& p : body->Points->Points) {
                p.X += oneOffNoiseDraw(request, s.SigmaXref);
                p.Y += oneOffNoiseDraw(request, s.SigmaYref);
                p.Z += oneOffNoiseDraw(request, s.SigmaZref);
            }
            // The bounds are recomputed after the shift because shifted points can lie outside the
            // old box.
            UpdateBoundsXYZ(*body->Points);
            ++count;
        }
    } else {
        for (TImageRecord* image : images) {
            if (!image)
                continue;
            // Comparing the count with its value before this image shows whether this image itself
            // was touched, so only such images are flagged.
            const int before = count;
            if (request.Mode == NoiseImageCoordinates) {
                // An image without a point list leaves the loop here and is therefore never
                // flagged.
                if (!image->ImagePoints)
                    continue;
                for (ImagePointRecord& p : image->ImagePoints->Points) {
                    p.X += oneOffNoiseDraw(request, s.SigmaXpic);
                    p.Y += oneOffNoiseDraw(request, s.SigmaYpic);
                    // In this mode the count is of points, so an image whose list is empty is not
                    // flagged.
                    ++count;
                }
            } else if (request.Mode == NoiseExteriorOrientation) {
                ExteriorOrientation& e = image->Orientation.Exterior;
                e.X0 += oneOffNoiseDraw(request, s.NoiseX0);
                e.Y0 += oneOffNoiseDraw(request, s.NoiseY0);
                e.Z0 += oneOffNoiseDraw(request, s.NoiseZ0);
                e.Omega += oneOffNoiseDraw(request, s.NoiseOmega);
                e.Phi += oneOffNoiseDraw(request, s.NoisePhi);
                e.Kappa += oneOffNoiseDraw(request, s.NoiseKappa);
                // The matrix is rebuilt from the noisy angles; without this it would still
                // describe the old angles.
                RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
                ++count;
            } else if (request.Mode == NoiseInteriorOrientation) {
                InteriorOrientation& io = image->Orientation.Interior;
                io.Ck += oneOffNoiseDraw(request, s.PrincDistNoise);
                io.Xh += oneOffNoiseDraw(request, s.PrincPtXNoise);
                io.Yh += oneOffNoiseDraw(request, s.PrincPtYNoise);
                if (request.Distortion) {
                    oneOffNoiseTerm(request, s.A1Noise, io.A1);
                    oneOffNoiseTerm(request, s.A2Noise, io.A2);
                    oneOffNoiseTerm(request, s.A3Noise, io.A3);
                    oneOffNoiseTerm(request, s.B1Noise, io.B1);
                    oneOffNoiseTerm(request, s.B2Noise, io.B2);
                    oneOffNoiseTerm(request, s.C1Noise, io.C1);
                    oneOffNoiseTerm(request, s.C2Noise, io.C2);
                }
                ++count;
            }
            if (count > before)
                image->Modified = true;
        }
    }
    // A mode that matches none of the four cases leaves the count at 0, so nothing is flagged and
    // 0 is returned.
    if (count > 0 && CurrentProject)
        CurrentProject->Modified = true;
    return count;
}
