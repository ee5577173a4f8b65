/*
 * Registers two measuring callbacks: an interest-point operator that searches the whole bitmap
 * while driving the main window's progress bar, and a point operator that hands a clicked point
 * straight to MeasureImagePoint.
 */
#include "OperatorHooks.h"

#include "FrameImageMeas.h"
#include "ImageMouse.h"
#include "InterestOperators.h"
#include "MeasureOperators.h"
#include "Services.h"
#include "TemplateList.h"

#include <QCoreApplication>
#include <QRect>

void InstallMeasuringOperators()
{
    InstallTemplateLists();
    // The search rectangle is always the full bitmap, and the bar is hidden only after the search
    // has returned, so the count goes back to the caller unchanged.
    SetInterestOperator([](const TmcmImage& bitmap, AlgorithmParameters& settings, InterestPointArray& points) {
        Services().ShowProgressBar();
        // Pending events are handled between blocks of rows, so that Esc can stop the run.
        const int count = FindInterestPoints(&bitmap, settings, QRect(0, 0, bitmap.Width(), bitmap.Height()), true,
                                             points, [](int percent) {
                                                 Services().SetProgressPosition(percent);
                                                 QCoreApplication::processEvents();
                                             });
        Services().HideProgressBar();
        return count;
    });
    SetPointOperator([](const TmcmImage& image, AlgorithmParameters& settings, ImagePointRecord& point) {
        return MeasureImagePoint(&image, settings, point);
    });
}
