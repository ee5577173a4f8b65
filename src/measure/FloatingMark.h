#pragma once
// The 3D floating mark: the object position the mouse drives while object points are measured with
// the floating mark. Image windows draw its projection once it has been placed.

#include "ObjectPoints.h"

extern ObjectPointRecord FloatingMarkPoint;  // kept with the program state
extern bool FloatingMarkPlaced;

// FloatingMarkPoint := point, placed.
void PlaceFloatingMark(const ObjectPointRecord& point);
// Not placed any more (the measuring ended); the position is kept.
void ClearFloatingMark();
