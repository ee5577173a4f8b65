#pragma once
// The project scene on the drawing surface: bodies (points with accuracy symbols, polygons,
// triangle edges, clouds), cameras with their images as textures, rays and lenses, driven by the
// layout settings; mouse drags and wheel turns over the host change the attached viewport.

#include "OGLContainer.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

class QWidget;
class TImageRecord;
struct ExteriorOrientation;

struct TextureEntry {
    QImage Bitmap;           // null: no texture for this image
    unsigned TextureId = 0;  // GL name, made by the next pass after BuildTextures
};

class T3Dviewer : public TOGLcontainer {
public:
    T3Dviewer();
    ~T3Dviewer() override;

    QWidget* Host = nullptr;                     // not owned
    TImageRecord* HighlightImage = nullptr;      // not owned
    double LastMouseX = 0.0, LastMouseY = 0.0;
    QRect ClientRect;
    std::vector<TextureEntry> Textures;          // one per image of ProjectImages
    double ObjectScale = 1.0;
    // Asks the surface for a new pass (the surface runs Render in its context).
    std::function<void()> RequestRedraw;

    void ResetView();
    // The viewport rectangle from the host's size in device pixels, less a 5-pixel margin.
    void Resize();
    void SetViewportRect(int left, int bottom, int width, int height);
    void SetZoom(const void* reference, double value);
    void FitExtents(const TBodyRecord* body, bool restart, bool withCameras);
    // The textures are made by the next pass, in the surface's context.
    void BuildTextures(int kind, double x, double y, double z);
    // Frees the GL textures; the surface's context must be current.
    void ReleaseTextures();
    void Redraw();

    void ViewerMouseDown(double x, double y);
    // True when the view changed and was redrawn.
    bool ViewerMouseMove(unsigned shift, double x, double y);
    bool ViewerMouseWheel(unsigned shift, int delta, bool& handled);

    void DrawScene(int unused) override;
    void DrawBody(TBodyRecord* body) override;
    void DrawBodyPoints(const TBodyRecord& body, int accuracyKind);
    void DrawPolygons(const TBodyRecord& body);
    void DrawTriangles(const TBodyRecord& body, TColor color);
    void DrawPointCloud(const TBodyRecord& body);
    void DrawCamera(int number, const ExteriorOrientation& exterior, double d, int textureIndex, bool fieldOfView,
                    bool numberLabel, bool opticalAxis, TColor color, double a2, double a1, double c, double s3,
                    double s2, double s1);
    void DrawLens(int number, const ExteriorOrientation& exterior, TColor color, double c, double s3, double s2,
                  double s1);

protected:
    void BeforePass() override;

private:
    void uploadTextures();
    void cameraTransform(const ExteriorOrientation& exterior);

    bool texturesPending_ = false;
};
