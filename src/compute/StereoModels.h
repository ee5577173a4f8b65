#pragma once
// Stereo models: two images of the project with the relative orientation that places both in one
// model coordinate system, the settings and initial values of that orientation and the model points.
// The project keeps its models in ProjectModels, keyed by model name (duplicates allowed).

#include "KeyedList.h"
#include "ObjectPoints.h"
#include "Orientation.h"

#include <QString>

#include <cstdint>
#include <memory>

class TBodyRecord;
class TImageRecord;
class TCoordinateListXY;

class TModelRecord {
public:
    TModelRecord();
    virtual ~TModelRecord();  // frees ModelPoints only
    TModelRecord(const TModelRecord&) = delete;  // copies go through CopyModel
    TModelRecord& operator=(const TModelRecord&) = delete;

    uint8_t ModelFlag = 0;      // set with ModelOriented by the normal-case tool; carried, not stored
    uint8_t ModelOriented = 0;  // 1: the model has a relative orientation
    QString ModelFile;          // model file last written to
    QString ModelName;          // key in ProjectModels
    TImageRecord* LeftImage = nullptr;   // not owned
    TImageRecord* RightImage = nullptr;  // not owned
    int NumModelPoints = 0;     // points used by the last relative orientation
    uint8_t Method = 0;         // RelOriMethodNames
    ExteriorOrientation LeftExterior;   // the images in the model system; the three blocks start all zero
    ExteriorOrientation RightExterior;
    ExteriorOrientation AbsoluteOrientation;  // model -> object similarity transformation
    TBodyRecord* ControlBody = nullptr;       // control points of that transformation; not owned
    double MeanYparallax = 0.0;  // RMS of the residual y-parallaxes of the last relative orientation
    double ApproxBaseLength = 0.0;
    double iv_bx = 0.0, iv_by = 0.0, iv_bz = 0.0;  // initial values of the relative orientation
    double iv_omega1 = 0.0, iv_phi1 = 0.0, iv_kappa1 = 0.0;
    double iv_omega2 = 0.0, iv_phi2 = 0.0, iv_kappa2 = 0.0;
    ObjectPointRecord StartPoint;  // X, Y, Z: mean of the model coordinates of the last orientation
    std::unique_ptr<TBodyRecord> ModelPoints;  // owned; its Points hold the model coordinates
    // Homologous image points (point i of one list pairs with point i of the other), free of
    // distortion; not owned: whoever fills them frees them.
    TCoordinateListXY* LeftPoints = nullptr;
    TCoordinateListXY* RightPoints = nullptr;
};

// Copies the source into an existing target: orientation, statistics, start point and a deep copy of
// the model points (when the source has any; otherwise the target keeps its own). The initial values,
// AbsoluteOrientation, ControlBody, LeftPoints and RightPoints of the target stay. False for a nil
// target.
bool CopyModel(const TModelRecord& source, TModelRecord* target);

// The model list owns its records.
class TModelListStructure : public TKeyedList<TModelRecord> {
public:
    // Frees the model at the index and removes the entry, after ForgetModelReferences; false when the
    // index is outside 0..count-1.
    bool DeleteModel(int index);
};

// Clears every link to a model about to be freed, and to its model points: CurrentModel and every
// other holder (ForgetRecordEverywhere). The models themselves forget deleted images and bodies (their
// images and their control object) through the same walk.
void ForgetModelReferences(const TModelRecord* model);

// The project's stereo models, and the one the orientation tools work on (not owned; nil when none).
extern TModelListStructure ProjectModels;
extern TModelRecord* CurrentModel;
// One count of the "Model" names for the model dialog and the tree: counted apart they gave two of one name.
extern int NewModelCounter;

// Frees every model and clears CurrentModel and NewModelCounter (tests).
void ResetStereoModels();
