#pragma once
// Coded circular targets and the automatic detection of circular targets. The code ring around a
// target measured by the ellipse operator is sampled along a larger concentric ellipse; its bright
// and dark segments give a bit string, and two start markers give the code. The detection finds all
// bright (or dark, or coloured) blobs of a size range in a picture.

#include "ImageRecord.h"

#include <QString>

#include <vector>

class QRect;
class TmcmImage;
struct AlgorithmParameters;

// Bits of the code types: 1 12 bits, 2 14 bits; 0 for other types.
int CodeRingBits(int codeType);

// Reads the ring at 2.5 + radiusOffset times the settings' stored ellipse. 0 with the code in the
// settings' TargetCode; 3050 no code type; 3051 the ring does not decode (no start markers, a 14-bit
// type, an odd number of transitions, more transitions or segment bits than the code holds). The ring
// positions of the transitions are added to the settings' edge points.
int ReadCodeRing(const TmcmImage* image, AlgorithmParameters& settings, double radiusOffset);

// The next transition of the cyclic responses F (n = F.size()) from index start to last: a zero
// crossing of F(a - 1), F(a + 2) whose step d = F(a + 2) - F(a - 1) exceeds |minimumStep| and whose
// sign(-d) is the required sign (any when sign is 0). Returns its rounded position, or -1; sign takes
// sign(-d): +1 dark to bright, -1 bright to dark. unwrapped, when given, receives the position before
// it is taken modulo n (-1 or n near the ends of the ring).
int FindRingTransition(const std::vector<int>& F, int start, int last, int& sign, int minimumStep,
                       int* unwrapped = nullptr);

// The code of a 12-bit string (characters '0' and '1'): the smaller of the two readings from its
// opposite start markers. 0 success; 3051 no start markers, a string of another length or another
// code type (code -1).
int DecodeRingCode(const QString& bits, int codeType, int& code);

// Sum of 2^i over the positions i = 1 .. length (from the first character) holding '1'; 0 for a
// string shorter than the length. The first character weighs 2, as stored codes were made.
int BitStringToInteger(const QString& bits, int length);

// Characters 2 .. length followed by character 1.
void RotateBitString(const QString& bits, int length, QString& result);

// Finds the targets of the settings (PatternType, ThresholdMin, BlobMinSize, BlobMaxSize,
// Blob_Contrast) in the rectangle (clipped to the picture): binarised, labelled with 4-neighbour
// fills (a blob beyond 3969 pixels is no target), kept by size and by the contrast of their centre
// against the four corners around them. With append, every target is added to the points (numbers
// from Interest_PointOffset + 1, code 1, the centre of its bounding box). Returns the number added.
// ThresholdMax is set to 255.
int DetectTargets(const TmcmImage* image, AlgorithmParameters& settings, const QRect& rect, bool append,
                  InterestPointArray& points);
