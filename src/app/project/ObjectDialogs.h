#pragma once
// The object editors in the main window's registry: object properties, point editor, attributes,
// drawing style, point selection and point filter.

// Registers "TObjectPropertiesForm", "TEdit3DPointForm", "TPointAttributeForm", "TGraphStyleForm",
// "TSelectForm" and "TFilterPointsForm". Called once at start-up, before the main window is made.
// Also the tools of the object pages: "TPointRasterForm", "TTransformPointsForm" (also as
// "TTransCoordForm" for the transform command) and "TConvertTrianglesForm".
void RegisterObjectDialogs();
