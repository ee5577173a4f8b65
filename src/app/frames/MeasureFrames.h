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
// The polygons frame ("FramePolygons") before its command prepares it: the object whose polygons it
// edits until the command runs again. Nothing for another frame.
void SetPolygonsObject(TFrame& frame, TBodyRecord* object);
// The main window's Enter key while the object point frame is in sight: true when the frame is
// measuring and so takes the key (with the floating mark it computes the point at the mark).
bool ObjectMeasEnterKey(TFrame& frame);
// The main window's Esc: the object point frame stops measuring; its rows and lines stay.
void ObjectMeasStopMeasuring(TFrame& frame);
