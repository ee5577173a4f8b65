/*
 * Sets up the program's windows in one call. RegisterProgramWindows installs the number selectors
 * and hands the template code an edge filter. It then calls one registration function per frame,
 * form or dialog group in a fixed sequence, and finally installs the measuring operators. Nothing
 * is shared between the calls here; a new window group joins by including its header and adding
 * its Register call to this list.
 */
#include "ProgramWindows.h"
#include "StandardFilters.h"
#include "TemplateForm.h"
#include "UiHelpers.h"

#include "AnaglyphForm.h"
#include "AnalysisForm.h"
#include "BatchProcessForm.h"
#include "CameraDialogs.h"
#include "ColorPointCloudsForm.h"
#include "CreateElementsForm.h"
#include "CreateImagesForm.h"
#include "CurvesForm.h"
#include "DeformationsForm.h"
#include "DistFreeForm.h"
#include "EditorDialogs.h"
#include "EllipseSimulationForm.h"
#include "ExerciseFrame.h"
#include "FootprintForm.h"
#include "ImageCorrForm.h"
#include "ImageDialogs.h"
#include "ImageToImageFrame.h"
#include "ImageTransForm.h"
#include "ImageTransFrame.h"
#include "InfoFrames.h"
#include "OperatorHooks.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "ModelFrames.h"
#include "NewImagesForm.h"
#include "NoiseForm.h"
#include "NormalImagesForm.h"
#include "ObjectDialogs.h"
#include "ObjectToolDialogs.h"
#include "OpticsForm.h"
#include "OrientationFrames.h"
#include "OrientationToolDialogs.h"
#include "OverviewForm.h"
#include "PanelFrames.h"
#include "Photo3DViewForm.h"
#include "PointImagesForm.h"
#include "PreviewProjectForm.h"
#include "RectificationForm.h"
#include "ResectionSimulationForm.h"
#include "SimuImageCoordsForm.h"
#include "SimuIntersectForm.h"
#include "SimuRealImagesForm.h"
#include "SixDofSimulationForm.h"
#include "StereoForm.h"
#include "TableDiagForm.h"
#include "TransformationDialogs.h"
#include "UpdateCheck.h"

void RegisterProgramWindows()
{
    InstallNumberSelectors();
    // The lambda passes the same image as both source and target, so EdgeFilter overwrites the
    // image in place. Variant and size go through unchanged, and EdgeFilter's result is returned
    // to the template code.
    SetTemplateEdgeFilter([](TmcmImage& image, int variant, int size) { return EdgeFilter(&image, &image, variant, size); });
    RegisterMeasureFrames();
    RegisterPointMeasureFrames();
    RegisterCameraDialogs();
    RegisterEditorDialogs();
    RegisterImageDialogs();
    RegisterObjectDialogs();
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
    // This is the last step: it runs only after every frame, form and dialog above has been
    // registered.
    InstallMeasuringOperators();
}
