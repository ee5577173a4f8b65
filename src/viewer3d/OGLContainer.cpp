/*
 * Draws a viewport's scene with the fixed-function OpenGL pipeline on a context it shares with a
 * QPainter. InitState runs once per context and sets the lasting state. Render restores what a
 * painter may have changed, loads the view matrices, applies the render mode and draws the test
 * scene, a body or the scene. Text is not drawn in GL: each pass collects labels in window
 * coordinates, and PaintLabels must run after Render to paint them. Spheres and ellipsoids use
 * per-slice-count vertex and index buffers, which stay bound through a symbol run between
 * BeginSymbolRun and EndSymbolRun.
 */
#include "OGLContainer.h"

#include "Bodies.h"
#include "PointConversions.h"
#include "Rotations.h"
#include "Settings.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

QColor containerQColor(TColor color)
{
    // The low byte is red, the next green and the third blue; higher bits are ignored.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

void containerVertex(const ObjectPointRecord& p)
{
    glVertex3d(p.X, p.Y, p.Z);
}

// A QPainter on the same context leaves a program, buffers and generic arrays bound; the
// fixed-function pass needs them released.
void containerReleasePainterState()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Without a current context there is nothing to release.
    if (!context)
        return;
    QOpenGLFunctions* f = context->functions();
    f->glUseProgram(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint i = 0; i < 4; ++i)
        f->glDisableVertexAttribArray(i);
    f->glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

ObjectPointRecord ViewerPoint(double x, double y, double z)
{
    ObjectPointRecord p;
    p.X = x;
    p.Y = y;
    p.Z = z;
    return p;
}

TOGLcontainer::TOGLcontainer() = default;
TOGLcontainer::~TOGLcontainer() = default;

void TOGLcontainer::InitState()
{
    containerReleasePainterState();
    // Matches the depth test and culling enabled below; render mode 2 carries this flag over until
    // mode 0 or 1 changes it.
    depthAndCulling_ = true;
    // Buffers of an earlier context are gone with it.
    sphereMeshes_.clear();
    // With no mesh recorded as bound and no run open, the next sphere binds its buffers afresh.
    boundSphere_ = nullptr;
    runSlices_ = 0;
    // GL_NORMALIZE rescales normals after the modelview matrix, which the ellipsoids' non-uniform
    // glScaled would otherwise stretch. GL_COLOR_MATERIAL lets glColor set the lit material.
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
}

void TOGLcontainer::SetColor(TColor color)
{
    double r = 0, g = 0, b = 0;
    ColorToRGBFloat(color, r, g, b);
    glColor3f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

void TOGLcontainer::AddWindowLabel(double x, double y, const QString& text, TColor color)
{
    labels_.push_back({x, y, text, color});
}

void TOGLcontainer::Render()
{
    // Cleared first, even when no viewport is drawn, so PaintLabels after this pass shows only
    // this pass's labels.
    labels_.clear();
    // A QPainter on the same context may have changed any state since the last pass: the constant
    // part comes back, depth test and culling as the last pass left them.
    containerReleasePainterState();
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    BeforePass();
    glClearColor(static_cast<float>(BackgroundRed), static_cast<float>(BackgroundGreen),
                 static_cast<float>(BackgroundBlue), 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Without a visible viewport of positive size, the pass ends after clearing.
    if (!Viewport || !Viewport->Visible || Viewport->Width <= 0 || Viewport->Height <= 0)
        return;
    TViewport& v = *Viewport;
    glViewport(v.Left, v.Bottom, v.Width, v.Height);

    // Each channel of the name label is 255 times one minus the background's, so the name
    // contrasts with the clear colour: a background of 0.2 gives 204 and 0 gives 255.
    const auto bg = [this](double c) { return static_cast<int>(std::lround(255.0 * (1.0 - c))); };
    AddWindowLabel(v.Left, v.Bottom + v.Height - 8, v.Name,
                   static_cast<TColor>(bg(BackgroundRed) | (bg(BackgroundGreen) << 8) | (bg(BackgroundBlue) << 16)));
    AddWindowLabel(v.Left, v.Bottom, ViewportStatusText(v), 0x808080);

    // The projection is set here, in the paint pass, from the same matrices the tests predict with.
    matrices_ = ComputeViewMatrices(v, ScaleWithZoom);
    glLoadMatrixd(matrices_.Projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(matrices_.ModelView.data());
    // Kept in matrices_ so that DrawText3D projects labels with this pass's projection.
    SymbolScale = matrices_.SymbolScale;

    switch (RenderMode) {
    // Mode 0 draws wire frames without lighting, depth test or culling; mode 1 fills flat-coloured
    // polygons with both; mode 2 fills lit polygons.
    case 0:
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // Mode 0 followed by mode 2 leaves depth test and culling off, because mode 2 reads this
        // flag.
        depthAndCulling_ = false;
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case 1:
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        depthAndCulling_ = true;
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    case 2: {
        // Depth test and culling keep the state of the previous pass.
        if (depthAndCulling_) {
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
        }
        glEnable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glPushMatrix();
        glLoadIdentity();
        // Set on an identity modelview, the light position is taken in eye coordinates, so the
        // light stays fixed to the camera as the scene turns.
        glTranslated(-50000, 50000, 50000);
        const GLfloat position[4] = {-5.0f, 5.0f, -10.0f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glPopMatrix();
        break;
    }
    default:
        break;
    }

    if (RenderMode > 2) {
        // Any other mode keeps the state of the previous pass as well.
        if (depthAndCulling_)
            glEnable(GL_DEPTH_TEST), glEnable(GL_CULL_FACE);
        else
            glDisable(GL_DEPTH_TEST), glDisable(GL_CULL_FACE);
    }
    // The test scene takes precedence over a body, and a body over the scene.
    if (TestScene)
        DrawTestScene();
    else if (Body)
        DrawBody(Body);
    else
        DrawScene(0);
    glFlush();
}

void TOGLcontainer::PaintLabels(QPainter& painter, int surfaceHeight) const
{
    painter.setFont(Font);
    // Y is flipped because GL window rows count from the bottom and the painter's from the top: Y
    // 0 on a 600-high surface paints at 600.
    for (const TViewerLabel& label : labels_) {
        painter.setPen(containerQColor(label.Color));
        // The raster position is the text's base line start.
        painter.drawText(QPointF(label.X, surfaceHeight - label.Y), label.Text);
    }
}

void TOGLcontainer::DrawScene(int) {}
void TOGLcontainer::DrawBody(TBodyRecord*) {}

void TOGLcontainer::DrawTestScene()
{
    DrawSphere(ViewerPoint(0, 0, 0), 50, 1.0, 1.0, 0x00FFFF);
    DrawBox(ViewerPoint(0, 0, 0), 0xFFFFFF, 1, 1, 1, 1.0, true);
    DrawBox(ViewerPoint(1, 0, 0), 0x0000FF, 1, 1, 1, 1.0, true);
    DrawBox(ViewerPoint(0, 1, 0), 0x008000, 1, 1, 1, 1.0, true);
    DrawBox(ViewerPoint(0, 0, 1), 0xFF0000, 1, 1, 1, 1.0, true);
    DrawAxes(ViewerPoint(0, 0, 0), LayoutSettings.XYZSystemLine, 1.0);
}

void TOGLcontainer::DrawText3D(const ObjectPointRecord& point, const QString& text, TColor color)
{
    glDisable(GL_LIGHTING);
    SetColor(color);
    TViewMatrices current;
    current.Projection = matrices_.Projection;
    // The modelview is read back from GL rather than taken from matrices_, so text drawn inside a
    // pushed transform lands where that transform puts it.
    glGetDoublev(GL_MODELVIEW_MATRIX, current.ModelView.data());
    double wx = 0, wy = 0;
    // A point that does not project into the window gets no label.
    if (Viewport && ProjectToWindow(current, *Viewport, point.X, point.Y, point.Z, wx, wy))
        AddWindowLabel(wx, wy, text, color);
    glEnable(GL_LIGHTING);
}

void TOGLcontainer::DrawPoint(const ObjectPointRecord& point, TColor color)
{
    // Lighting is turned off so the point takes the plain colour.
    glDisable(GL_LIGHTING);
    SetColor(color);
    glBegin(GL_POINTS);
    containerVertex(point);
    glEnd();
    glEnable(GL_LIGHTING);
}

void TOGLcontainer::DrawLine3D(const ObjectPointRecord& p1, const ObjectPointRecord& p2, TColor color)
{
    SetColor(color);
    glBegin(GL_LINES);
    containerVertex(p1);
    containerVertex(p2);
    glEnd();
}

void TOGLcontainer::DrawStyledLine(const ObjectPointRecord& p1, const ObjectPointRecord& p2, const GraphStyle& style)
{
    // Widths below 1 are drawn as 1, and the width goes back to 1 afterwards.
    glLineWidth(static_cast<float>(std::max(1, style.Line.LineWidth)));
    DrawLine3D(p1, p2, style.Line.Color);
    glLineWidth(1.0f);
}

void TOGLcontainer::DrawSphere(const ObjectPointRecord& point, int slices, double radius, double scale, TColor color)
{
    DrawAxisEllipsoid(point, slices, radius, 1.0, 1.0, 1.0, scale, color);
}

const TOGLcontainer::TSphereMesh* TOGLcontainer::sphereMesh(int slices)
{
    const auto found = sphereMeshes_.find(slices);
    if (found != sphereMeshes_.end())
        return &found->second;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Slice counts are limited to 2 to 180 so the 16-bit indices suffice: 180 slices give 181 x
    // 181 = 32761 vertices. A cache hit is returned before the context is checked.
    if (!context || slices < 2 || slices > 180)
        return nullptr;
    // Positions on the unit sphere double as its normals; rows from the +z pole down.
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    // There are as many stacks as slices, so 50 slices give 2601 vertices and 15000 indices.
    const int stacks = slices;
    for (int i = 0; i <= stacks; ++i) {
        const double rho = M_PI * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double theta = 2.0 * M_PI * j / slices;
            vertices.push_back(static_cast<float>(std::sin(rho) * std::cos(theta)));
            vertices.push_back(static_cast<float>(std::sin(rho) * std::sin(theta)));
            vertices.push_back(static_cast<float>(std::cos(rho)));
        }
    }
    const auto at = [slices](int i, int j) { return static_cast<std::uint16_t>(i * (slices + 1) + j); };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // Counter-clockwise seen from outside.
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    QOpenGLFunctions* f = context->functions();
    TSphereMesh mesh;
    f->glGenBuffers(1, &mesh.Vertices);
    f->glGenBuffers(1, &mesh.Indices);
    f->glBindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
    f->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Indices);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                    indices.data(), GL_STATIC_DRAW);
    // Both buffers are unbound after upload; bindSphere binds them again when the mesh is drawn.
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    mesh.IndexCount = static_cast<int>(indices.size());
    return &sphereMeshes_.emplace(slices, mesh).first->second;
}

void TOGLcontainer::bindSphere(const TSphereMesh* mesh)
{
    // Rebinding is skipped while the same mesh is bound, which is what keeps a run to one binding.
    if (mesh == boundSphere_)
        return;
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    if (mesh) {
        f->glBindBuffer(GL_ARRAY_BUFFER, mesh->Vertices);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->Indices);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // Both arrays read the same buffer from offset 0, since each unit-sphere position is also
        // its normal.
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, nullptr);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    boundSphere_ = mesh;
}

void TOGLcontainer::drawSphereMesh(int slices)
{
    const TSphereMesh* mesh = sphereMesh(slices);
    if (!mesh)
        return;
    // Inside a run of the same slice count, the mesh stays bound. Otherwise, after drawing, the
    // open run's mesh is bound again, or nothing when no run is open. A 12-slice run drawing a
    // 24-slice sphere binds 24, draws, then rebinds 12.
    const bool inRun = boundSphere_ && runSlices_ == slices;
    bindSphere(mesh);
    glDrawElements(GL_TRIANGLES, mesh->IndexCount, GL_UNSIGNED_SHORT, nullptr);
    if (!inRun)
        bindSphere(runSlices_ ? sphereMesh(runSlices_) : nullptr);
}

void TOGLcontainer::BeginSymbolRun(int slices)
{
    // Calls up to EndSymbolRun share this binding; EndSymbolRun must close the run so the client
    // arrays are switched off.
    runSlices_ = slices;
    bindSphere(sphereMesh(slices));
}

void TOGLcontainer::EndSymbolRun()
{
    runSlices_ = 0;
    bindSphere(nullptr);
}

void TOGLcontainer::DrawAxisEllipsoid(const ObjectPointRecord& point, int slices, double radius, double sx, double sy,
                                      double sz, double scale, TColor color)
{
    glPushMatrix();
    // Translating before scaling stretches the sphere about its own centre.
    glTranslated(point.X, point.Y, point.Z);
    glScaled(sx * scale * radius, sy * scale * radius, sz * scale * radius);
    SetColor(color);
    drawSphereMesh(slices);
    glPopMatrix();
}

void TOGLcontainer::DrawCovarianceEllipsoid(const ObjectPointRecord& point, int slices, double radius, double scale,
                                            TColor color)
{
    double ax = 0, ay = 0, az = 0, angle = 0, s1 = 0, s2 = 0, s3 = 0;
    // Principal axes and roots of the covariance: its rows are variances and need not be orthogonal.
    if (!CovarianceToAxisAngle(point.Covariance, ax, ay, az, angle, s1, s2, s3))
        return;
    // Reached only when the covariance gave axes; otherwise nothing is drawn and the matrix stack
    // is untouched.
    glPushMatrix();
    glTranslated(point.X, point.Y, point.Z);
    // glRotated takes degrees, while the axis angle comes in radians.
    glRotated(angle * 180.0 / M_PI, ax, ay, az);
    glScaled(scale * s1 * radius, scale * s2 * radius, scale * s3 * radius);
    SetColor(color);
    drawSphereMesh(slices);
    glPopMatrix();
}

void TOGLcontainer::DrawDisc(const ObjectPointRecord& point, int segments, double radius, double scale, TColor color)
{
    if (segments < 1)
        return;
    glPushMatrix();
    glScaled(scale, scale, scale);
    glTranslated(point.X, point.Y, point.Z);
    SetColor(color);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3d(0, 0, 0);
    const double step = 2.0 * M_PI / segments;
    for (int i = 0; i < segments; ++i) {
        const double a = i * step;
        // Angle 0 lies at (0, radius) and the rim runs from +y toward +x in the z = 0 plane; 4
        // segments give rim points (0, r), (r, 0), (0, -r) and (-r, 0).
        glVertex3d(radius * std::sin(a), radius * std::cos(a), 0);
    }
    // A fan that stops at the last rim vertex leaves the disc one segment short (a gap in the lens):
    // it closes back to the first.
    glVertex3d(0, radius, 0);
    glEnd();
    glPopMatrix();
}

void TOGLcontainer::DrawCylinder(const ObjectPointRecord& point, int slices, double radius, double height, double scale,
                                 TColor color)
{
    // A quadric is made and deleted on each call; if it cannot be made, nothing is drawn.
    GLUquadric* quadric = gluNewQuadric();
    if (!quadric)
        return;
    glPushMatrix();
    glScaled(scale, scale, scale);
    glTranslated(point.X, point.Y, point.Z);
    SetColor(color);
    // Stacks are a quarter of the slices and at least 1: 3 slices give 1 and 40 give 10.
    gluCylinder(quadric, radius, radius, height, slices, std::max(1, slices / 4));
    gluDeleteQuadric(quadric);
    glPopMatrix();
}

void TOGLcontainer::DrawBox(const ObjectPointRecord& c, TColor color, double dx, double dy, double dz, double scale,
                            bool inverted)
{
    SetColor(color);
    // Negating the X half-size mirrors the box, which reverses each quad's winding; with back
    // faces culled, the other side of each face is the one drawn.
    const double hx = (inverted ? -dx : dx) / 2, hy = dy / 2, hz = dz / 2;
    if (scale != 1.0)
        glScaled(scale, scale, scale);
    const auto v = [&](double sx, double sy, double sz) { glVertex3d(c.X + sx * hx, c.Y + sy * hy, c.Z + sz * hz); };
    glBegin(GL_QUADS);
    glNormal3d(-1, 0, 0);
    v(-1, -1, -1), v(-1, -1, 1), v(-1, 1, 1), v(-1, 1, -1);
    glNormal3d(1, 0, 0);
    v(1, -1, -1), v(1, 1, -1), v(1, 1, 1), v(1, -1, 1);
    glNormal3d(0, 1, 0);
    v(-1, 1, -1), v(-1, 1, 1), v(1, 1, 1), v(1, 1, -1);
    glNormal3d(0, -1, 0);
    v(-1, -1, -1), v(1, -1, -1), v(1, -1, 1), v(-1, -1, 1);
    glNormal3d(0, 0, 1);
    v(-1, -1, 1), v(1, -1, 1), v(1, 1, 1), v(-1, 1, 1);
    glNormal3d(0, 0, -1);
    v(-1, -1, -1), v(-1, 1, -1), v(1, 1, -1), v(1, -1, -1);
    glEnd();
}

void TOGLcontainer::DrawAxes(const ObjectPointRecord&, const LineStyleRecord& style, double length)
{
    glDisable(GL_LIGHTING);
    glLineWidth(static_cast<float>(std::max(1, style.LineWidth)));
    SetColor(style.Color);
    glPushMatrix();
    const ObjectPointRecord o = ViewerPoint(0, 0, 0);
    // The axes run from the origin along X, Y and Z to the given length, and each is labelled with
    // its letter at its end.
    const ObjectPointRecord ends[3] = {ViewerPoint(length, 0, 0), ViewerPoint(0, length, 0), ViewerPoint(0, 0, length)};
    const char* names[3] = {"X", "Y", "Z"};
    glBegin(GL_LINES);
    for (const ObjectPointRecord& e : ends) {
        containerVertex(o);
        containerVertex(e);
    }
    glEnd();
    for (int i = 0; i < 3; ++i)
        DrawText3D(ends[i], QString::fromLatin1(names[i]), style.Color);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glLineWidth(1.0f);
}

void TOGLcontainer::DrawGrid(unsigned planes, int n, double size, double extent, TColor color)
{
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    SetColor(color);
    glPushMatrix();
    // With n at 0 or below, the spacing is size and count is 0, so only the lines through 0 are
    // drawn; size 100 with n 4 gives lines every 25 from -100 to 100.
    const double d = n > 0 ? size / n : size;
    const int count = std::max(0, n);
    // Plane coordinates (u, v) to object axes: XY, XZ, YZ.
    const auto mapped = [](int plane, double u, double v) {
        if (plane == 1)
            return ViewerPoint(u, v, 0);
        if (plane == 2)
            return ViewerPoint(u, 0, v);
        return ViewerPoint(0, u, v);
    };
    // planes is a bit mask read at bits 1 to 3: a value of 6 draws the XZ and YZ planes.
    const auto has = [planes](int p) { return (planes & (1u << p)) != 0; };
    for (int p = 1; p <= 3; ++p) {
        if (!has(p))
            continue;
        glBegin(GL_LINES);
        for (int i = -count; i <= count; ++i) {
            // Grid lines span the whole extent, while the two axis lines span only plus or minus
            // size.
            containerVertex(mapped(p, i * d, -extent));
            containerVertex(mapped(p, i * d, extent));
        }
        containerVertex(mapped(p, -size, 0));
        containerVertex(mapped(p, size, 0));
        for (int i = -count; i <= count; ++i) {
            containerVertex(mapped(p, -extent, i * d));
            containerVertex(mapped(p, extent, i * d));
        }
        containerVertex(mapped(p, 0, -size));
        containerVertex(mapped(p, 0, size));
        glEnd();
        for (int i = -count; i <= count; ++i) {
            // Fifteen significant digits make 3 x 0.1 print as 0.3.
            const QString text = QString::number(i * d, 'g', 15);
            DrawText3D(mapped(p, i * d, 0), text, color);
            DrawText3D(mapped(p, 0, i * d), text, color);
            // DrawText3D switches lighting back on, so it is turned off again before the next
            // lines.
            glDisable(GL_LIGHTING);
        }
    }
    // An axis letter shows when a drawn plane contains that axis, one grid step beyond size.
    if (has(1) || has(2))
        DrawText3D(ViewerPoint(size + d, 0, 0), QStringLiteral("X"), color);
    if (has(1) || has(3))
        DrawText3D(ViewerPoint(0, size + d, 0), QStringLiteral("Y"), color);
    if (has(2) || has(3))
        DrawText3D(ViewerPoint(0, 0, size + d), QStringLiteral("Z"), color);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glLineWidth(1.0f);
}
