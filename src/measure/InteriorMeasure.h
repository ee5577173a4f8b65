#pragma once
// The fiducial measurement of one image without the frame: the marks are measured cyclically in the
// camera's order; Abort (and every close but Save) returns the image to the fiducials and the
// interior orientation it had when the measurement began, also after a Calculate.

#include "ImagePoints.h"
#include "Orientation.h"
#include "ProjectBound.h"

#include <QString>

class TCameraRecord;
class TImageRecord;

class TInteriorSession {
public:
    // Takes the image's camera and keeps its fiducials and interior orientation to return to; the
    // image gets one measured-fiducial entry per camera mark (new entries zero).
    void Prepare(TImageRecord* image);
    bool Active() const { return image_ != nullptr; }
    TImageRecord* Image() const { return image_; }
    TCameraRecord* Camera() const { return camera_; }
    int MarkCount() const;
    int FiducialIndex = 0;

    // The pixel position becomes the mark at FiducialIndex (its number, code 1); the index moves on,
    // back to 0 after the last mark. False without a camera with marks.
    bool StoreFiducial(const ImagePointRecord& pixel);
    void First() { FiducialIndex = 0; }
    void Last();
    void Previous();
    void Next();
    // Every mark unmeasured (zero), the first mark next.
    void Reset();
    // The interior orientation from the marks with its protocol "interior <number>.txt".
    int Calculate();
    // Keeps everything and marks the project modified; the session ends.
    int Save();
    // Back to the state at Prepare; the session ends. Harmless when none is active.
    void Restore();
    // The session ends and the image keeps what was measured and computed; the project is marked
    // modified when its marks changed. Harmless when none is active.
    void Leave();
    // A record about to be freed: the session's camera going puts the image back first (the camera
    // still reads); its image going ends the session without touching the image.
    void Forget(const TFreedRecord& freed);

    // The camera mark and the measured entry at the index.
    ImagePointRecord Nominal(int index) const;
    ImagePointRecord Measured(int index) const;

private:
    TImageRecord* image_ = nullptr;
    TCameraRecord* camera_ = nullptr;
    XYcoordinates savedFiducials_;
    int savedCount_ = 0;
    InteriorOrientation savedInterior_;
    TransParameterSet savedImageToPixel_{};
};

// "interior " + image number + ".txt"
QString InteriorProtocolName(int imageNumber);
