/*
 * Sets and clears the floating mark's placed flag; clearing keeps its position.
 */
#include "FloatingMark.h"

bool FloatingMarkPlaced = false;

void PlaceFloatingMark(const ObjectPointRecord& point)
{
    FloatingMarkPoint = point;
    FloatingMarkPlaced = true;
}

void ClearFloatingMark()
{
    FloatingMarkPlaced = false;
}
