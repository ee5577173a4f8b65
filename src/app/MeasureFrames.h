#pragma once
// Registers the point measuring frames of the measuring library: object points ("FrameObjectMeas"),
// the interior orientation ("FrameInterior") and control points ("FrameGCPMeas").
void RegisterPointMeasureFrames();
// The image scale ("FrameImageScale") and point cloud ("FramePointCloud") frames; part of the above.
void RegisterScaleAndCloudFrames();

class TBodyRecord;
class TFrame;
class TModelRecord;
// The object point frame ("FrameObjectMeas") before it is prepared: object points into the body, or
// model points of the model with the model's orientations in its images until the frame goes.
// Nothing for another frame.
void SetObjectMeasObject(TFrame& frame, TBodyRecord* object);
void SetObjectMeasModel(TFrame& frame, TModelRecord* model);
