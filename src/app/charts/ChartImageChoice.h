#pragma once
// Which image a chart window opens on: the current one when it has what the chart shows, else the
// first project image that has it (a product image made last has no points and no camera).

class TImageRecord;

TImageRecord* ImageToPreselect(TImageRecord* current, bool (*hasData)(const TImageRecord& image));

// What the distortion curves show: a camera.
bool HasCamera(const TImageRecord& image);
