#pragma once
// Two vertical images of the synthetic aerial strip (stations 0 and 1, 60 % overlap) as project
// images with their measured points, and a stereo model over them; the object points are the
// control points of the model.

#include "Bodies.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModels.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <memory>

struct StereoPairFixture {
    static constexpr uint16_t Flags = 0x1;  // no distortion terms: the points are ideal
    std::unique_ptr<TImageRecord> Left, Right;
    ImageParameterSet TruthLeft, TruthRight;
    std::unique_ptr<TModelRecord> Model;
    std::unique_ptr<TBodyRecord> Control;

    StereoPairFixture()
    {
        const XYZcoordinates points = SyntheticObjectPoints(SyntheticCameraKind::Aerial);
        TruthLeft = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 0);
        TruthRight = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 1);
        Left = MakeImage(1, TruthLeft, points);
        Right = MakeImage(2, TruthRight, points);
        Model = std::make_unique<TModelRecord>();
        Model->ModelName = QStringLiteral("Pair");
        Model->LeftImage = Left.get();
        Model->RightImage = Right.get();
        Control = std::make_unique<TBodyRecord>();
        Control->Body = QStringLiteral("Control");
        Control->Points = std::make_unique<TCoordinateListXYZ>(Control.get());
        for (const ObjectPointRecord& p : points)
            AddPointXYZ(*Control->Points, p);
    }

    static std::unique_ptr<TImageRecord> MakeImage(int number, const ImageParameterSet& truth, const XYZcoordinates& points)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("image%1.tif").arg(number);
        image->Orientation = truth;
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (const ImagePointRecord& p : SyntheticPhotograph(truth, points, Flags))
            AddPointXY(*image->ImagePoints, p);
        return image;
    }
};

// The orientation tests: a clean program state and stereo models, and the protocols written into a
// folder of the test's own.
class OrientationProtocolTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStereoModels();
        oldReport_ = ReportFolder;
        ReportFolder = folder_.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        ReportFolder = oldReport_;
        ResetStereoModels();
        ResetProgramState();
    }
    TempFolder folder_;
    QString oldReport_;
};
