#pragma once
// Registers the point measuring frames of the measuring library: object points ("FrameObjectMeas"),
// the interior orientation ("FrameInterior") and control points ("FrameGCPMeas").
void RegisterPointMeasureFrames();
