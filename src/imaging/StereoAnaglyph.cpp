/*
 * Wraps the shared anaglyph builder for the stereo window. The reduction factor and status text
 * pass straight through. The build call fills the builder's reduced-area settings from the
 * window's parallax offsets and side switches, and sets the program-wide colour matrix from the
 * layout's AnaglyphMode before building.
 */
#include "StereoAnaglyph.h"

#include "AnaglyphBuilder.h"
#include "AnaglyphColors.h"
#include "Settings.h"
#include "StereoWindowModel.h"
#include "TmcmImage.h"

int StereoReductionFactor(int leftWidth, int leftHeight)
{
    // The 24-bit output's size for every left picture: an 8-bit one's own size let the build fail the limit.
    return AnaglyphReductionFactor(leftWidth, leftHeight);
}

int BuildStereoAnaglyph(const TmcmImage* left, const TmcmImage* right, const TStereoParallax& parallax, int n,
                        bool useLeft, bool useRight, std::unique_ptr<TmcmImage>& result, TevoServices* progress,
                        const std::atomic<bool>* abort)
{
    // result is cleared first, so the early return for a missing or empty left picture leaves it
    // empty.
    result.reset();
    if (!left || left->IsEmpty())
        return kAnaglyphNoPicture;
    AnaglyphBuildSettings settings = AnaglyphReducedArea(left->Width(), left->Height(), n);
    settings.LeftX = parallax.LeftX;
    settings.LeftY = parallax.LeftY;
    settings.RightX = parallax.RightX;
    settings.RightY = parallax.RightY;
    settings.UseLeft = useLeft;
    settings.UseRight = useRight;
    settings.ProgressStep = 500;
    // The colour object is shared program-wide; its preset is overwritten on each build so the
    // matrix follows the current layout mode.
    TAnaglyphColors& colors = AnaglyphColors();
    colors.Preset = LayoutSettings.AnaglyphMode;
    colors.SetAnaglyphMatrix();
    return BuildAnaglyphImage(left, right, settings, colors.Matrix, result, progress, abort);
}

QString StereoAnaglyphStatusText(int status)
{
    return AnaglyphStatusText(status);
}
