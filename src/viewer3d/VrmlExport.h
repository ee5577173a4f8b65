#pragma once
// The VRML 2.0 export: the texture image of every mesh triangle and the scene file of cameras,
// bodies, axes and grid. Headless: the writers go to a TVrmlSink.
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "StatusCodes.h"

#include <QString>

#include <functional>
#include <vector>

class TBodyRecord;
class TBodyStructure;
class TImageListStructure;
class TVrmlSink;
class TevoServices;
struct LayoutParameters;
struct TriangleData;

// One mesh triangle and the image chosen for it.
struct PolyDataRecord {
    int Image = -1;         // position in the image list, -1 none
    int Triangle = 0;       // position in the mesh
    int VertexCount = 0;
    ObjectPointRecord Centroid;
    XYZcoordinates Points;  // the vertices, numbered by a counter running over the mesh
    XYcoordinates ImagePoints;  // texture coordinates u (X), v (Y) per vertex
};
using PolyDataArray = std::vector<PolyDataRecord>;

// What the texture choice reads of the settings.
struct TTextureChoice {
    int DistanceMode = 0;  // 0 none, 1 distance in the image, 2 distance object point - image
    int AngleMode = 0;     // 0 none, 1 axis - ray, 2 normal - ray, 3 global centre, 4 centre - point ray
    double MaxAngle = 0.0;
    bool UseCentralImage = false;
    bool FillHoles = false;
    bool NormalsFromSTL = false;
    Vector3 GlobalCentre;
};
TTextureChoice TextureChoiceOf(const LayoutParameters& layout);

// PolyData gets one record per triangle; Count := the triangles that received an image.
void ChooseTriangleTextures(const TriangleData& mesh, const TImageListStructure& images, const TTextureChoice& choice,
                            int& Count, PolyDataArray& PolyData);
// "# Texture models": one textured face set per image in use.
void WriteTextureModels(TVrmlSink& out, const PolyDataArray& PolyData, int triangleCount,
                        const TImageListStructure& images, bool fullPathName);

struct TVrmlCounts {
    int Points = 0;
    int Polygons = 0;
    int Textures = 0;
    int Rays = 0;
};

// What the scene writer reads and where it may make texture bitmaps.
struct TVrmlScene {
    const TBodyStructure* Objects = nullptr;  // nil: status 4003
    const TImageListStructure* Images = nullptr;
    LayoutParameters* Layout = nullptr;        // PointColor and Background are set
    QString Stamp;                             // date and time of the header
    bool MakeTextureFiles = false;             // camera pictures: write the bitmaps first
    TevoServices* Progress = nullptr;
};

inline constexpr int VrmlNoObjects = Status::NoObjectsToExport;

inline constexpr int VrmlCancelled = Status::Cancelled;

// The whole file into the sink; 0, 4003 without an object list, 1000 when the sink's stop request
// ended it early.
int WriteVrmlScene(TVrmlSink& out, TVrmlScene& scene, TVrmlCounts& counts);
// The project's scene into the file (atomically); 0, 4003, an opening status, 101 when writing
// failed or 1000 when aborted is answered true (in both the previous file is kept).
int WriteVrmlFile(const QString& file, const TBodyStructure* objects, TVrmlCounts& counts,
                  TevoServices* progress = nullptr, const std::function<bool()>& aborted = {});

// Parts of the scene, for tests.
void WriteVrmlCameras(TVrmlSink& out, const TImageListStructure& images, const LayoutParameters& layout);
void WriteVrmlPoints(TVrmlSink& out, const TBodyRecord& body, TColor color, const LayoutParameters& layout);
void WriteVrmlPointCloud(TVrmlSink& out, const TBodyRecord& body, TColor color);
// False (nothing written) when a vertex is not in the body's points.
bool WriteVrmlPolygon(TVrmlSink& out, const TBodyRecord& body, int index, double transparency);
void WriteVrmlTriangles(TVrmlSink& out, const TriangleData& mesh, TColor color);
int WriteVrmlImageRays(TVrmlSink& out, const TBodyRecord& body, const TImageListStructure& images, TColor color);
void WriteVrmlAxes(TVrmlSink& out, double axisLength);
void WriteVrmlGrid(TVrmlSink& out, const LayoutParameters& layout);
