#include "ProgramWindows.h"

#include "AnalysisForm.h"
#include "AnaglyphForm.h"
#include "ImageCorrForm.h"
#include "CameraDialogs.h"
#include "ColorPointCloudsForm.h"
#include "StereoForm.h"
#include "CurvesForm.h"
#include "DeformationsForm.h"
#include "FootprintForm.h"
#include "CreateElementsForm.h"
#include "PointImagesForm.h"
#include "EditorDialogs.h"
#include "ImageDialogs.h"
#include "InfoFrames.h"
#include "MeasureOperators.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "ModelFrames.h"
#include "OpticsForm.h"
#include "CreateImagesForm.h"
#include "ObjectToolDialogs.h"
#include "ObjectDialogs.h"
#include "ImportForm.h"
#include "OrientationFrames.h"
#include "OrientationToolDialogs.h"
#include "PanelFrames.h"
#include "RectificationForm.h"
#include "Photo3DViewForm.h"
#include "ImageTransFrame.h"
#include "ImageTransForm.h"
#include "DistFreeForm.h"
#include "NormalImagesForm.h"
#include "ImageToImageFrame.h"
#include "TransformationDialogs.h"
#include "TableDiagForm.h"
#include "OverviewForm.h"
#include "PreviewProjectForm.h"
#include "ExerciseFrame.h"
#include "UpdateCheck.h"
#include "NewImagesForm.h"
#include "NoiseForm.h"
#include "SimuIntersectForm.h"
#include "ResectionSimulationForm.h"
#include "SixDofSimulationForm.h"
#include "EllipseSimulationForm.h"
#include "SimuImageCoordsForm.h"
#include "SimuRealImagesForm.h"
#include "BatchProcessForm.h"

void RegisterProgramWindows()
{
    RegisterMeasureFrames();
    RegisterPointMeasureFrames();
    RegisterCameraDialogs();
    RegisterEditorDialogs();
    RegisterImageDialogs();
    RegisterObjectDialogs();
    RegisterImportDialogs();
    RegisterInfoFrames();
    RegisterOrientationFrames();
    RegisterOrientationToolDialogs();
    RegisterTransformationDialogs();
    RegisterTableDiagDialog();
    RegisterAnalysisDialogs();
    RegisterCurvesDialog();
    RegisterOverviewForm();
    RegisterPreviewProjectForm();
    RegisterExerciseFrame();
    RegisterCheckVersionForm();
    RegisterModelFrames();
    RegisterOpticsForm();
    RegisterCreateImagesForm();
    RegisterObjectToolDialogs();
    RegisterDeformationDialogs();
    RegisterFootprintForm();
    RegisterColorPointCloudsForm();
    RegisterCreateElementsForm();
    RegisterPointImagesForm();
    RegisterStereoForm();
    RegisterPanelFrames();
    RegisterPhoto3DViewForm();
    RegisterImageTransFrames();
    RegisterImageTransForm();
    RegisterDistFreeForm();
    RegisterNormalImagesForm();
    RegisterImageToImageFrame();
    RegisterRectificationDialogs();
    RegisterNewImagesForm();
    RegisterNoiseForm();
    RegisterSimuIntersectForm();
    RegisterSimuResectForm();
    RegisterSimu6dofForm();
    RegisterSimuEllipseForm();
    RegisterSimulationCoordinateDialogs();
    RegisterSimulatedImagesForm();
    RegisterAnaglyphForm();
    RegisterBatchProcessForm();
    RegisterImageCorrForm();
    InstallMeasuringOperators();
}
