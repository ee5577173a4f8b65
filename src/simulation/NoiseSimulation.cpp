#include "NoiseSimulation.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "Noise.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"

namespace {

double noiseDraw(const TNoiseRequest& request, const OptionalValue& setting)
{
    return RandomError(true, request.Gaussian, setting.Value, 0.0);
}

// A distortion term gets an error only when its own setting is active.
void noiseTerm(const TNoiseRequest& request, const OptionalValue& setting, double& value)
{
    if (setting.Active != 0)
        value += noiseDraw(request, setting);
}

}  // namespace

int ApplyNoise(const TNoiseRequest& request, const std::vector<TImageRecord*>& images,
               const std::vector<TBodyRecord*>& bodies, const FunctionParameters& s)
{
    int count = 0;
    if (request.Mode == NoiseObjectCoordinates) {
        for (TBodyRecord* body : bodies) {
            if (!body || !body->Points)
                continue;
            for (ObjectPointRecord& p : body->Points->Points) {
                p.X += noiseDraw(request, s.SigmaXref);
                p.Y += noiseDraw(request, s.SigmaYref);
                p.Z += noiseDraw(request, s.SigmaZref);
            }
            UpdateBoundsXYZ(*body->Points);
            ++count;
        }
    } else {
        for (TImageRecord* image : images) {
            if (!image)
                continue;
            const int before = count;
            if (request.Mode == NoiseImageCoordinates) {
                if (!image->ImagePoints)
                    continue;
                for (ImagePointRecord& p : image->ImagePoints->Points) {
                    p.X += noiseDraw(request, s.SigmaXpic);
                    p.Y += noiseDraw(request, s.SigmaYpic);
                    ++count;
                }
            } else if (request.Mode == NoiseExteriorOrientation) {
                ExteriorOrientation& e = image->Orientation.Exterior;
                e.X0 += noiseDraw(request, s.NoiseX0);
                e.Y0 += noiseDraw(request, s.NoiseY0);
                e.Z0 += noiseDraw(request, s.NoiseZ0);
                e.Omega += noiseDraw(request, s.NoiseOmega);
                e.Phi += noiseDraw(request, s.NoisePhi);
                e.Kappa += noiseDraw(request, s.NoiseKappa);
                RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
                ++count;
            } else if (request.Mode == NoiseInteriorOrientation) {
                InteriorOrientation& io = image->Orientation.Interior;
                io.Ck += noiseDraw(request, s.PrincDistNoise);
                io.Xh += noiseDraw(request, s.PrincPtXNoise);
                io.Yh += noiseDraw(request, s.PrincPtYNoise);
                if (request.Distortion) {
                    noiseTerm(request, s.A1Noise, io.A1);
                    noiseTerm(request, s.A2Noise, io.A2);
                    noiseTerm(request, s.A3Noise, io.A3);
                    noiseTerm(request, s.B1Noise, io.B1);
                    noiseTerm(request, s.B2Noise, io.B2);
                    noiseTerm(request, s.C1Noise, io.C1);
                    noiseTerm(request, s.C2Noise, io.C2);
                }
                ++count;
            }
            if (count > before)
                image->Modified = true;
        }
    }
    if (count > 0 && CurrentProject)
        CurrentProject->Modified = true;
    return count;
}
