/*
 * Picks the image a chart window opens on: the given one if the test accepts it, else the first
 * accepting project image, else the given one unchanged.
 */
#include "ChartImageChoice.h"

#include "ImageRecord.h"
#include "ProgramState.h"

TImageRecord* ImageToPreselect(TImageRecord* current, bool (*hasData)(const TImageRecord& image))
{
    if (current && hasData(*current))
        return current;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i); image && hasData(*image))
            return image;
    return current;
}

bool HasCamera(const TImageRecord& image)
{
    return image.Camera != nullptr;
}
