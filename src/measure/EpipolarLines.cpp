/*
 * Draws epipolar lines: a point measured in one image becomes a line in every other image that has
 * an open window. EpipolarDepthScale fixes D, and the measured ray's points at D and 1.2 D are the
 * stretch that is projected. ComputeEpipolarLine projects both points into a target and gives
 * distorted image ends, pixel ends and, on request, a sampled curve. DrawEpipolarLines stores
 * these in each target window's mouse state and repaints it, after clearing the measured window's
 * own flag. ClearEpipolarLines drops the line from every open window.
 */
#include "EpipolarLines.h"

#include "CameraModel.h"
#include "ChildForm.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"

#include <cmath>

double EpipolarDepthScale(const TImageRecord& measured, const TCoordinateListXYZ* inputPoints,
                          const std::vector<const TImageRecord*>& others)
{
    const ExteriorOrientation& e = measured.Orientation.Exterior;
    // Ck is the principal distance: D is the object distance in multiples of it, e.g. d 5000 with
    // Ck 50 gives D 100.
    const double c = measured.Orientation.Interior.Ck;
    auto distance = [&](double x, double y, double z) { return std::hypot(x - e.X0, y - e.Y0, z - e.Z0); };
    double d = 0.0;
    // Mends a depth measured to the centre of an empty point list: only a list with points counts.
    if (inputPoints && inputPoints->Count > 0) {
        d = distance(inputPoints->CentreX, inputPoints->CentreY, inputPoints->CentreZ);
    } else if (!others.empty()) {
        for (const TImageRecord* other : others) {
            const ExteriorOrientation& o = other->Orientation.Exterior;
            d += distance(o.X0, o.Y0, o.Z0);
        }
        d /= double(others.size());
    }
    // A zero principal distance or a zero d both end in the fallback of 100.
    double D = c != 0.0 ? std::fabs(d / c) : 0.0;
    return D == 0.0 ? 100.0 : D;
}

bool ComputeEpipolarLine(const TImageRecord& measured, const ImagePointRecord& measurement, double D,
                         const TImageRecord& target, bool formatAndDistortion, TEpipolarLine& line)
{
    ObjectPointRecord Q1, Q2;
    // Either ray point failing returns false before line is touched, so the caller's line keeps
    // its old contents.
    if (!ImageRayToObject(measured.Orientation, measurement, Q1, D, 0) ||
        !ImageRayToObject(measured.Orientation, measurement, Q2, 1.2 * D, 0))
        return false;
    ImagePointRecord q1, q2;
    if (!ObjectToImage(Q1, target.Orientation, q1) || !ObjectToImage(Q2, target.Orientation, q2))
        return false;
    InteriorOrientation interior = target.Orientation.Interior;
    const uint16_t flags = LayoutSettings.ImageCorrections;
    line.Curve.clear();
    if (formatAndDistortion) {
        ImagePointRecord c1, c2, c3, c4, a, b;
        SetImagePointXY(c1, interior.FormatXmin, interior.FormatYmin);
        SetImagePointXY(c2, interior.FormatXmax, interior.FormatYmin);
        SetImagePointXY(c3, interior.FormatXmax, interior.FormatYmax);
        SetImagePointXY(c4, interior.FormatXmin, interior.FormatYmax);
        // When the projected stretch crosses the format rectangle, its ends become the clipped
        // ends; otherwise q1 and q2 stay as projected.
        if (ClipLineToQuadrilateral(q1, q2, c1, c2, c3, c4, a, b)) {
            SetImagePointXY(q1, a.X, a.Y);
            SetImagePointXY(q2, b.X, b.Y);
        }
        const double angle = FullCircleArcTan(q2.X - q1.X, q2.Y - q1.Y);
        // The step is the stretch's length over 200 and samples run from i 0 to 199, so the last
        // one lies one step short of q2; a 20 mm stretch gives 0.1 mm steps.
        const double step = std::hypot(q2.X - q1.X, q2.Y - q1.Y) / 200.0;
        line.Curve.resize(200);
        for (int i = 0; i < 200; ++i) {
            ImagePointRecord p;
            SetImagePointXY(p, q1.X + i * step * std::cos(angle), q1.Y + i * step * std::sin(angle));
            ApplyDistortion(p, line.Curve[size_t(i)], interior, flags);
        }
    }
    // The ends are distorted on both paths; without formatAndDistortion they are neither clipped
    // nor sampled.
    ApplyDistortion(q1, line.Start, interior, flags);
    ApplyDistortion(q2, line.End, interior, flags);
    // The distorted ends are then taken to rounded pixel positions through the target's
    // ImageToPixel.
    TransformPointAffineRounded(line.Start, line.StartPixel, target.Orientation.ImageToPixel);
    TransformPointAffineRounded(line.End, line.EndPixel, target.Orientation.ImageToPixel);
    return true;
}

int DrawEpipolarLines(const ImagePointRecord& measurement, const TCoordinateListXYZ* inputPoints)
{
    TImageRecord* measured = nullptr;
    std::vector<TImageRecord*> targets;
    // Only images with an open window take part: the one whose ImageNumber matches the measurement
    // is the measured image, and all others become targets.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (!ImageWindowOf(image))
            continue;
        if (image->ImageNumber == measurement.ImageNumber)
            measured = image;
        else
            targets.push_back(image);
    }
    // Without an open window for the measured image nothing is drawn and 0 is returned.
    if (!measured)
        return 0;
    ImageWindowOf(measured)->Mouse().HasEpipolarLine = false;
    // The braces build a vector of const pointers from targets, the type EpipolarDepthScale takes.
    const double D = EpipolarDepthScale(*measured, inputPoints, {targets.begin(), targets.end()});
    int drawn = 0;
    for (TImageRecord* image : targets) {
        TEpipolarLine line;
        // A target whose projection fails is skipped and keeps whatever line its window held
        // before.
        if (!ComputeEpipolarLine(*measured, measurement, D, *image, FunctionSettings.EpipolarDistortion != 0, line))
            continue;
        TImageMouse& mouse = ImageWindowOf(image)->Mouse();
        mouse.EpipolarStart = line.Start;
        mouse.EpipolarEnd = line.End;
        mouse.EpipolarStartPixel = line.StartPixel;
        mouse.EpipolarEndPixel = line.EndPixel;
        // The curve is moved into the window's state; line is not read after this.
        mouse.EpipolarPoints = std::move(line.Curve);
        mouse.HasEpipolarLine = true;
        ImageWindowOf(image)->Repaint();
        ++drawn;
    }
    return drawn;
}

void ClearEpipolarLines()
{
    // Every open window is repainted, whether or not it showed a line.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i))) {
            window->Mouse().HasEpipolarLine = false;
            window->Repaint();
        }
}
