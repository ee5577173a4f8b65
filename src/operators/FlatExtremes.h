#pragma once
// The minimum or maximum over a rectangle of nx x ny pixels, channel by channel, for the grey and
// colour pictures of the filters and the flat grey morphology. For the filters the result equals
// OpenCV's erode and dilate with a rectangle byte for byte, so their vectorised code does the work on
// our rows in place. The morphology has a row kernel of its own: it writes each result row whole,
// the pixels beside its rectangle included, which a second pass after OpenCV's made slower.

#include "MeasureProgress.h"

class TmcmImage;

// Result pixels x0 .. x1 - 1 of rows y0 .. y1 - 1 of destination (same size and format as source,
// not the same picture). Windows read the neighbouring pixels of source outside that block; where
// they reach past the picture's edges, the edge pixels repeat. nx and ny are odd. Runs on the
// calling thread only (threads share out blocks of rows); false when the pictures do not fit.
bool FlatExtremeBlock(const TmcmImage& source, TmcmImage& destination, bool maximum, int nx, int ny, int x0, int x1,
                      int y0, int y1);

// The same block shared out in blocks of rows to MeasureThreads threads (the filters' row runner).
// 0, 1000 when aborted (blocks not started are skipped), 5003 when the pictures do not fit.
int FlatExtremeRows(const TmcmImage& source, TmcmImage& destination, bool maximum, int nx, int ny, int x0, int x1,
                    int y0, int y1, const TProgressCallback& progress);

// Rows y0 .. y1 - 1 of out written whole, for the flat grey morphology: in columns x0 .. x1 - 1 the
// minimum or maximum g of source over the nx x ny window around the pixel where lo <= g <= hi, else
// base's pixel; base's pixels in the other columns; zero padding. The windows lie inside the
// picture. Grey pictures of one size; out is a picture of its own (neither source nor base). Rows
// are shared out like FlatExtremeRows'. 0, 1000 when aborted, 5003 when the pictures do not fit.
int FlatGreyExtremeRows(const TmcmImage& source, const TmcmImage& base, TmcmImage& out, bool maximum, int nx, int ny,
                        int x0, int x1, int y0, int y1, int lo, int hi, const TProgressCallback& progress);
