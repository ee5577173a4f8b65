#pragma once
// The rectification tool's stored choices. The computation settings carry one copy; the function
// parameter block saves each byte under its own key.

#include <cstdint>

struct RectificationOptions {
    std::uint8_t RectificationMode = 0;    // 0 single image, 1 image mosaic (0..2)
    std::uint8_t RectificationMethod = 0;  // method code 0..7 (projective .. orthophoto TIN)
    std::uint8_t OrthophotoMethod = 0;     // 0 plane rectification, 1 exterior orientation, 2 differential
    std::uint8_t PlaneRectMethod = 0;      // plane function 0..4
    std::uint8_t DiffRectMethod = 0;       // 0 DTM, 1 TIN
    std::uint8_t CoordinatePlane = 0;      // 0 XY, 1 XZ, 2 YZ, 3 best-fit plane
};
