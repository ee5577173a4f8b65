#pragma once
// The image windows and the image measurement frame measure through the operators: a clicked point
// by the recipe of MeasureImagePoint, the frame's interest points with the main window's progress
// bar; the template lists are made available to the parameter files.

void InstallMeasuringOperators();
