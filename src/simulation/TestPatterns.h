#pragma once
// Synthetic test images for teaching and for trying the measuring operators: fourteen patterns and
// the pixel arithmetic of two pictures.

#include <QString>

#include <cstdint>
#include <functional>

class TBodyRecord;
class TImageRecord;
class TmcmImage;

struct TestPatternSettings {
    int Pattern = 0;  // index into TestImageNames
    int Width = 500;
    int Height = 500;
    int G1 = 8;
    int G2 = 20;
    int G3 = 8;
    int G4 = 20;
    uint32_t Background = 0xFFFFFF;  // 0x00BBGGRR
    uint32_t Color1 = 0x008000;
    uint32_t Color2 = 0x000000;
    bool Grey8 = false;   // 8-bit grey, every colour taken by its grey value
    bool Smooth = false;  // sinusoidal wave and frequency patterns, normal noise
    int Shape = 0;        // target kind for the point patterns
    int Palette = 0;      // palette kind for the colour scale
};

// Whether the pattern has what it is made from: "Polar coordinates" needs the reference's picture,
// "Object targets" a reference image and an object.
bool TestPatternHasSource(const TestPatternSettings& settings, const TImageRecord* reference,
                          const TBodyRecord* object);

// Draws the pattern into picture (resized and refilled). The reference image serves the point
// patterns and the polar resampling, the object the projected targets; either may be nil. progress
// (0..100) is called by the noise pattern. False when the picture could not be made, and (picture
// untouched) when the pattern lacks its source.
bool GenerateTestPattern(const TestPatternSettings& settings, const TImageRecord* reference,
                         const TBodyRecord* object, TmcmImage& picture,
                         const std::function<void(int)>& progress = {});

// Per byte: 0 addition (at most 255), 1 subtraction a - b (at least 0), 2 |a - b|, 3 (a + b) div 2.
// False and result empty when the sizes or pixel formats differ or a picture is empty.
bool CombinePictures(const TmcmImage& a, const TmcmImage& b, int operation, TmcmImage& result);

// A pattern's name followed by the counter ("Grid5").
QString TestPatternName(int pattern, int counter);
