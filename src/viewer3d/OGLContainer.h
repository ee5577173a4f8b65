#pragma once
// The drawing surface of every 3D view: one fixed-function render pass into the attached viewport
// and the primitives the scene code draws with. The pass runs in whatever GL context the caller
// made current (a QOpenGLWidget's or an offscreen framebuffer's); texts are projected with the
// pass's matrices and collected, and the caller paints them with QPainter afterwards.

#include "Viewport.h"

#include <QFont>
#include <QString>

#include <map>
#include <vector>

class QPainter;
class TBodyRecord;
struct GraphStyle;
struct LineStyleRecord;

// A text at GL window coordinates (origin bottom left).
struct TViewerLabel {
    double X = 0.0;
    double Y = 0.0;
    QString Text;
    TColor Color = 0;
};

class TOGLcontainer {
public:
    TOGLcontainer();
    virtual ~TOGLcontainer();
    TOGLcontainer(const TOGLcontainer&) = delete;
    TOGLcontainer& operator=(const TOGLcontainer&) = delete;

    QFont Font;
    TViewport* Viewport = nullptr;  // not owned
    std::uint8_t RenderMode = 0;    // 0 wireframe, 1 solid, 2 lit
    bool TestScene = false;
    TColor SceneBackground = 0;
    double BackgroundRed = 0.0, BackgroundGreen = 0.0, BackgroundBlue = 0.0;
    TBodyRecord* Body = nullptr;    // not owned; when set only this body is drawn
    double SymbolScale = 1.0;
    bool ScaleWithZoom = false;

    // The fixed-function state; once per context, and again by every pass (a QPainter on the same
    // context may have changed it).
    void InitState();
    // One pass in the current context. Texts go to Labels().
    void Render();
    // The texts of the last pass onto a painter over a surface of that height in GL pixels.
    void PaintLabels(QPainter& painter, int surfaceHeight) const;
    const std::vector<TViewerLabel>& Labels() const { return labels_; }
    // The matrices of the last pass.
    const TViewMatrices& Matrices() const { return matrices_; }

    virtual void DrawScene(int unused);
    virtual void DrawBody(TBodyRecord* body);
    void DrawTestScene();

    void DrawText3D(const ObjectPointRecord& point, const QString& text, TColor color);
    void DrawPoint(const ObjectPointRecord& point, TColor color);
    void DrawLine3D(const ObjectPointRecord& p1, const ObjectPointRecord& p2, TColor color);
    void DrawStyledLine(const ObjectPointRecord& p1, const ObjectPointRecord& p2, const GraphStyle& style);
    void DrawSphere(const ObjectPointRecord& point, int slices, double radius, double scale, TColor color);
    void DrawAxisEllipsoid(const ObjectPointRecord& point, int slices, double radius, double sx, double sy, double sz,
                           double scale, TColor color);
    void DrawCovarianceEllipsoid(const ObjectPointRecord& point, int slices, double radius, double scale, TColor color);
    void DrawDisc(const ObjectPointRecord& point, int segments, double radius, double scale, TColor color);
    void DrawCylinder(const ObjectPointRecord& point, int slices, double radius, double height, double scale,
                      TColor color);
    void DrawBox(const ObjectPointRecord& centre, TColor color, double dx, double dy, double dz, double scale,
                 bool inverted);
    void DrawAxes(const ObjectPointRecord& origin, const LineStyleRecord& style, double length);
    // planes: bit p set for plane p (1 XY, 2 XZ, 3 YZ).
    void DrawGrid(unsigned planes, int n, double size, double extent, TColor color);

protected:
    // Runs at the start of every pass in the pass's context.
    virtual void BeforePass() {}
    static void SetColor(TColor color);
    void AddWindowLabel(double x, double y, const QString& text, TColor color);

    TViewMatrices matrices_;
    std::vector<TViewerLabel> labels_;
    bool depthAndCulling_ = true;
    // The unit sphere by slice count in buffers of the context InitState last ran in, drawn
    // scaled per symbol. Between BeginSymbolRun and EndSymbolRun the buffers of one slice count
    // stay bound, so a run of many symbols pays the binding once.
    struct TSphereMesh {
        unsigned Vertices = 0;
        unsigned Indices = 0;
        int IndexCount = 0;
    };
    const TSphereMesh* sphereMesh(int slices);
    void bindSphere(const TSphereMesh* mesh);
    void drawSphereMesh(int slices);
    std::map<int, TSphereMesh> sphereMeshes_;
    const TSphereMesh* boundSphere_ = nullptr;
    int runSlices_ = 0;

public:
    void BeginSymbolRun(int slices);
    void EndSymbolRun();  // as InitState and the last wireframe or solid pass left them
};

ObjectPointRecord ViewerPoint(double x, double y, double z);
