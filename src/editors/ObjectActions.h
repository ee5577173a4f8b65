#pragma once
// What the object properties dialog does to the project's objects, free of widgets: new, delete,
// rename, the dimensions, the transformation and the transformation of an object's points.

#include <QString>

#include <array>

class TBodyRecord;
class TBodyStructure;
class TPointCloud;
struct ExteriorOrientation;

// "Object" + the counter, the counter raised until the list does not hold the name.
QString NextNewObjectName(const TBodyStructure& objects, int& counter);
// A new object of ProjectObjects named by NewObjectCounter; it becomes CurrentObject and the
// project is marked modified.
TBodyRecord* NewProjectObject();
// Removes the object at the index of ProjectObjects; CurrentObject becomes the first object left
// (nil when none) and the project is marked modified. False for an invalid index.
bool DeleteProjectObjectAt(int index);
// The key and name of the object at the index become the text (unchanged, also when another
// object has it); the project is marked modified.
bool RenameProjectObject(int index, const QString& name);

// The seven transformation texts in reading order: X0, Y0, Z0 (lengths), omega, phi, kappa
// (angles), scale (plain number). Returns the index of the first text that does not read, or -1
// after writing scale, shift, angles, rotation order 0 and the matrix R(omega) R(phi) R(kappa)
// into the transformation; its other fields stay.
int ReadTransformation(const std::array<QString, 7>& texts, int lengthUnit, int angleUnit,
                       ExteriorOrientation& transformation);
// Every point of the target becomes the point moved by the transformation (number and code kept,
// all else cleared). Nothing without a point list; the number of points.
int TransformObjectPoints(const ExteriorOrientation& transformation, TBodyRecord& target);

// The dimension texts Xmin, Xmax, Ymin, Ymax, Zmin, Zmax (lengths; a maximum from its minimum up
// to 1e30). Returns the index of the first invalid text, or -1 after setting the bounding box.
int ApplyDimensions(const std::array<QString, 6>& texts, int lengthUnit, TBodyRecord& body);

// The cloud's raster from the texts "Raster width (X)", "Raster width (Y)" (lengths 0 to 1e30) and
// "Count in X", "Count in Y" (integers 0 to the cloud's point count), read in that order. Returns the
// index of the first invalid text, or -1 after storing all four; nothing of them is stored before all
// four read. The format and raster order indexes are stored in any case (a negative index is none).
int ApplyPointCloudValues(const std::array<QString, 4>& texts, int lengthUnit, int format, int order,
                          TPointCloud& cloud);

// The pages and the group's object controls are usable only with an object.
struct ObjectControlStates {
    bool Pages = false;
    bool StyleButton = false;
};
// page: 0 Object, 1 Transformation, 2 Object coordinates, 3 Polygons, 4 Point cloud, 5 Triangles.
ObjectControlStates ObjectControls(const TBodyRecord* object, int page);
