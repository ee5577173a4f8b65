#include "Contour.h"

// The defaults sit in the member initialisers; a new contour has no name, nodes or points.
TContour::TContour() = default;
