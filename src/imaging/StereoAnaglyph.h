#pragma once
// The stereo window's anaglyph: the whole left picture, reduced by n, mixed with the right one
// through the program-wide colour matrix of the layout's AnaglyphMode. The window's parallax offsets
// shift the samples; a side switched off gives black. The one anaglyph builder does the pixels, with
// the progress bar set every 500 rows.

#include <QString>

#include <atomic>
#include <memory>

class TevoServices;
class TmcmImage;
struct TStereoParallax;

// n for a left picture: 1 when its 24-bit anaglyph fits into memory, else round(bytes / limit) + 1.
int StereoReductionFactor(int leftWidth, int leftHeight);

// 0 with the anaglyph in result; else the builder's status (result nil). progress and abort may be nil.
int BuildStereoAnaglyph(const TmcmImage* left, const TmcmImage* right, const TStereoParallax& parallax, int n,
                        bool useLeft, bool useRight, std::unique_ptr<TmcmImage>& result,
                        TevoServices* progress = nullptr, const std::atomic<bool>* abort = nullptr);

// The message of a status that stopped a build.
QString StereoAnaglyphStatusText(int status);
