/*
 * Drives the project's 3D view on top of the fixed-function drawing container. It keeps the
 * viewport sized to the host widget, turns mouse moves and wheel turns into viewport changes and
 * redraw requests, and builds each pass's scene from the layout settings. DrawScene walks the
 * active bodies (polygons, triangles, points, clouds) and then the active images (camera bodies,
 * fields of view, image rays, lenses). Cameras are drawn in their own frame, set up by
 * cameraTransform. Camera textures are only flagged by BuildTextures and are uploaded in
 * BeforePass, when the pass's GL context is current; their GL calls need that context.
 */
#include "Viewer3D.h"

#include "Bodies.h"
#include "Geometry.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QWidget>

#include <GL/gl.h>

#include <cmath>

namespace {

double viewerDistance(const ObjectPointRecord& a, double x, double y, double z)
{
    return std::sqrt((a.X - x) * (a.X - x) + (a.Y - y) * (a.Y - y) + (a.Z - z) * (a.Z - z));
}

TColor viewerDarker(TColor color)
{
    int r = 0, g = 0, b = 0;
    SplitColorRGB(color, r, g, b);
    TColor result = 0;
    // Each channel is scaled to 80 %, so 200, 100, 50 becomes about 160, 80, 40.
    return RGBFloatToColor(result, std::min(255.0, r * 0.8), std::min(255.0, g * 0.8), std::min(255.0, b * 0.8));
}

}  // namespace

T3Dviewer::T3Dviewer()
{
    ObjectScale = 1.0;
    ResetView();
}

T3Dviewer::~T3Dviewer() = default;

void T3Dviewer::ResetView()
{
    if (Viewport)
        Viewport->Reset(Viewport->Kind);
}

void T3Dviewer::Resize()
{
    if (!Viewport || !Host)
        return;
    // Host sizes are in device-independent units; the ratio turns them into GL pixels. A width of
    // 400 at ratio 1.5 becomes 600.
    const qreal ratio = Host->devicePixelRatioF();
    const int width = static_cast<int>(std::lround(Host->width() * ratio));
    const int height = static_cast<int>(std::lround(Host->height() * ratio));
    ClientRect = QRect(0, 0, width, height);
    Viewport->Visible = Host->isVisible();
    // A hidden viewport keeps its old rectangle, which is why Visible is set before this call.
    SetViewportRect(0, 0, width, height);
}

void T3Dviewer::SetViewportRect(int left, int bottom, int width, int height)
{
    if (!Viewport || !Viewport->Visible)
        return;
    // This leaves a 5-pixel margin on every side: a 600 by 400 surface gives a viewport at 5,5 of
    // 590 by 390.
    Viewport->Left = left + 5;
    Viewport->Bottom = bottom + 5;
    Viewport->Width = width - 10;
    Viewport->Height = height - 10;
}

void T3Dviewer::SetZoom(const void* reference, double value)
{
    // Only whether reference is non-null matters; what it points to is never read.
    if (reference && Viewport)
        Viewport->Zoom = value;
}

void T3Dviewer::FitExtents(const TBodyRecord* body, bool restart, bool withCameras)
{
    if (Viewport)
        FitExtentsTo(*Viewport, body, restart, withCameras, ObjectScale);
}

// This only records the mouse position and sets the flag, with no GL call. The upload happens in
// the next pass's BeforePass.
void T3Dviewer::BuildTextures(int, double x, double y, double)
{
    LastMouseX = x;
    LastMouseY = y;
    texturesPending_ = true;
}

void T3Dviewer::ReleaseTextures()
{
    // Id 0 marks an entry without a texture and is skipped, so a second call deletes nothing.
    for (TextureEntry& entry : Textures)
        if (entry.TextureId != 0) {
            const GLuint id = entry.TextureId;
            glDeleteTextures(1, &id);
            entry.TextureId = 0;
        }
}

void T3Dviewer::uploadTextures()
{
    texturesPending_ = false;
    // Old textures are deleted first so a rebuild replaces the previous set. An entry with a null
    // bitmap keeps id 0, and its camera face is later drawn with no texture bound.
    ReleaseTextures();
    for (TextureEntry& entry : Textures) {
        if (entry.Bitmap.isNull())
            continue;
        // RGB888 stores three bytes per pixel, which matches the GL_RGB / GL_UNSIGNED_BYTE upload
        // below.
        const QImage rgb = entry.Bitmap.convertToFormat(QImage::Format_RGB888);
        glEnable(GL_TEXTURE_2D);
        GLuint id = 0;
        glGenTextures(1, &id);
        entry.TextureId = id;
        glBindTexture(GL_TEXTURE_2D, id);
        // QImage rows are aligned to 4 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Row length and skips are reset so unpack state left in the context cannot shift the
        // rows. With alignment 4, a 5-pixel row of 15 bytes is read together with its padding to
        // 16.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, rgb.width(), rgb.height(), 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.constBits());
        // The texture is unbound and texturing is disabled again, so later drawing in the pass is
        // untextured.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

void T3Dviewer::BeforePass()
{
    // uploadTextures clears the flag, so each BuildTextures call leads to one upload.
    if (texturesPending_)
        uploadTextures();
}

void T3Dviewer::Redraw()
{
    if (Viewport && RequestRedraw)
        RequestRedraw();
}

void T3Dviewer::ViewerMouseDown(double x, double y)
{
    LastMouseX = x;
    LastMouseY = y;
}

bool T3Dviewer::ViewerMouseMove(unsigned shift, double x, double y)
{
    if (!Viewport)
        return false;
    // Deltas are measured from the last position. The position is updated even when nothing
    // redraws, so the next move measures from here.
    const bool redraw = ApplyMouseMove(*Viewport, shift, x - LastMouseX, y - LastMouseY);
    LastMouseX = x;
    LastMouseY = y;
    if (redraw)
        Redraw();
    return redraw;
}

bool T3Dviewer::ViewerMouseWheel(unsigned shift, int delta, bool& handled)
{
    if (!Viewport)
        return false;
    // handled is set before the wheel is applied, so the event is claimed even when the viewport
    // ignores it. The return value reports only whether a redraw was requested.
    handled = true;
    if (!ApplyMouseWheel(*Viewport, shift, delta))
        return false;
    Redraw();
    return true;
}

void T3Dviewer::DrawScene(int)
{
    const LayoutParameters& l = LayoutSettings;
    // The shading setting overwrites RenderMode at the start of every scene, so a direct change to
    // RenderMode lasts only until the next pass.
    RenderMode = l.Shading;
    // The floating mark uses twice the point size and always 10 slices, whatever SphereSlices
    // says.
    DrawSphere(FloatingMarkPoint, 10, 2 * l.PointSize, SymbolScale, l.CursorSymbol.Color);
    if (l.ShowCoordinateAxes)
        DrawAxes(ViewerPoint(0, 0, 0), l.XYZSystemLine, l.AxisLength);
    if (l.RasterLine.Show)
        DrawGrid(l.GridPlanes, l.RasterLine.Count, l.RasterLine.Value, l.RasterLine.Value, l.RasterLine.Color);

    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        const TBodyRecord* body = ProjectObjects.Object(i);
        if (!body->BodyActive)
            continue;
        if (l.ShowPolygons)
            DrawPolygons(*body);
        if (l.ShowTriangles)
            DrawTriangles(*body, l.TriangulationLine.Color);
        if (l.ShowPoints)
            DrawBodyPoints(*body, l.ShowObjectResiduals);
        if (l.ShowPointClouds)
            DrawPointCloud(*body);
    }

    // Camera distances are measured to the viewport's translation, or to the centroid of the
    // current object's points when it has any. That distance d sets the length of the optical axis
    // and the depth of the field-of-view frustum.
    double centreX = Viewport ? Viewport->TransX : 0.0, centreY = Viewport ? Viewport->TransY : 0.0,
           centreZ = Viewport ? Viewport->TransZ : 0.0;
    if (CurrentObject && CurrentObject->Points) {
        ObjectPointRecord centroid;
        ComputeCentroidXYZ(*CurrentObject->Points, centroid);
        centreX = centroid.X;
        centreY = centroid.Y;
        centreZ = centroid.Z;
    }
    if (l.ShowCameras)
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            if (!image->ImageActive)
                continue;
            const TColor color = image == HighlightImage ? l.SelectColor : l.CameraColor;
            const int texture = l.ShowCameraImage ? i : -1;
            const InteriorOrientation& interior = image->Orientation.Interior;
            // The sizes are passed in reverse: s[2] becomes DrawCamera's s3 (the box's z size) and
            // s[0] its s1 (the x size).
            const std::array<double, 3> s = CameraBoxSizes(l, interior);
            const double c = std::abs(interior.Ck);
            // a1 and a2 are half-angles of the field of view. With format width 36 and Ck 50, a1
            // is atan(0.36), about 19.8 degrees.
            const double a1 = std::atan(0.5 * interior.FormatWidth / c);
            const double a2 = std::atan(0.5 * interior.FormatHeight / c);
            const ExteriorOrientation& e = image->Orientation.Exterior;
            ObjectPointRecord centre = ViewerPoint(e.X0, e.Y0, e.Z0);
            const double d = viewerDistance(centre, centreX, centreY, centreZ);
            DrawCamera(image->ImageNumber, e, d, texture, l.ShowFieldOfView, l.ShowCameraNumber, l.ShowOpticalAxis,
                       color, a2, a1, c, s[2], s[1], s[0]);
            // Rays run from the projection centre to each switched-on point of the current object
            // that this image measured. Lighting is off while they are drawn, so the lines keep
            // their flat colour.
            if (l.ShowImageRays && image->ImagePoints && CurrentObject && CurrentObject->Points) {
                glDisable(GL_LIGHTING);
                for (const ImagePointRecord& q : image->ImagePoints->Points) {
                    ObjectPointRecord p;
                    if (FindPointXYZ(*CurrentObject->Points, q.PointNumber, p) >= 0 && p.PointOff == 0)
                        DrawLine3D(centre, p, l.ImagePoint.Color);
                }
                glEnable(GL_LIGHTING);
            }
        }
    if (l.ShowLenses)
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            if (!image->ImageActive)
                continue;
            const TColor color = image == HighlightImage ? l.SelectColor : l.CameraColor;
            const std::array<double, 3> s = CameraBoxSizes(l, image->Orientation.Interior);
            DrawLens(image->ImageNumber, image->Orientation.Exterior, color, std::abs(image->Orientation.Interior.Ck),
                     s[2], s[1], s[0]);
        }
}

void T3Dviewer::DrawBody(TBodyRecord* body)
{
    if (!body)
        return;
    const LayoutParameters& l = LayoutSettings;
    RenderMode = l.Shading;
    if (l.ShowCoordinateAxes)
        DrawAxes(ViewerPoint(0, 0, 0), l.XYZSystemLine, l.AxisLength);
    DrawPolygons(*body);
    DrawBodyPoints(*body, 0);
}

void T3Dviewer::DrawBodyPoints(const TBodyRecord& body, int accuracyKind)
{
    if (!body.Points)
        return;
    const LayoutParameters& l = LayoutSettings;
    // One Begin/EndSymbolRun pair around the loop binds the sphere buffers for this slice count
    // once, instead of once per point.
    BeginSymbolRun(l.SphereSlices);
    for (const ObjectPointRecord& original : body.Points->Points) {
        ObjectPointRecord p;
        // Points are scaled by ObjectScale, the same factor cameraTransform applies to camera
        // positions.
        ScaleObjectPoint(original, p, ObjectScale);
        if (original.PointOff != 0)
            continue;
        const TColor accuracy = AccuracyColor(original, l);
        if (l.ShowPoints) {
            glDisable(GL_LIGHTING);
            DrawSphere(p, l.SphereSlices, l.PointSize, SymbolScale, body.BodyColor);
        }
        if (l.ShowErrors) {
            const double f = l.ObjectResidualFactor;
            // accuracyKind selects the error symbol. 0 is the plain body-coloured sphere. 1 is a
            // sphere in the accuracy colour plus a line to the point shifted by f times SX, SY, SZ
            // (f 100 and SX 0.002 give 0.2). 2 is an axis-aligned ellipsoid with semi-axes f·SX,
            // f·SY, f·SZ. 3 is the covariance ellipsoid scaled by f.
            switch (accuracyKind) {
            case 0:
                glDisable(GL_LIGHTING);
                DrawSphere(p, l.SphereSlices, l.PointSize, SymbolScale, body.BodyColor);
                break;
            case 1:
                glDisable(GL_LIGHTING);
                DrawSphere(p, l.SphereSlices, l.PointSize, SymbolScale, accuracy);
                DrawLine3D(p, ViewerPoint(p.X + f * p.SX, p.Y + f * p.SY, p.Z + f * p.SZ), accuracy);
                break;
            case 2:
                DrawAxisEllipsoid(p, l.SphereSlices, 1.0, std::abs(f * p.SX), std::abs(f * p.SY), std::abs(f * p.SZ),
                                  SymbolScale, accuracy);
                break;
            case 3:
                DrawCovarianceEllipsoid(p, l.SphereSlices, 1.0, f, accuracy);
                break;
            default:
                break;
            }
        }
        // The label is not drawn here; it is collected for the painter that runs after the pass.
        if (body.PointStyle.Point.ShowLabels)
            DrawText3D(p, QString::number(p.PointNumber), body.BodyColor);
    }
    EndSymbolRun();
    // The symbols above turn lighting off, so it is switched back on for whatever the scene draws
    // next.
    glEnable(GL_LIGHTING);
}

void T3Dviewer::DrawPolygons(const TBodyRecord& body)
{
    if (!body.Points || !body.Polygons)
        return;
    glDisable(GL_LIGHTING);
    const TCoordinateListXYZ& points = *body.Points;
    for (int i = 0; i < body.Polygons->Count(); ++i) {
        const TPolygonRecord& polygon = *body.Polygons->Object(i);
        // Taking the smaller of the stated count and the stored numbers keeps the indexing inside
        // PointNumbers.
        const int count = std::min(polygon.PointCount, static_cast<int>(polygon.PointNumbers.size()));
        ObjectPointRecord a, b;
        for (int j = 0; j + 1 < count; ++j) {
            // A number missing from the point list ends the drawing of this body's polygons.
            if (FindPointXYZ(points, polygon.PointNumbers[static_cast<size_t>(j)], a) < 0
                || FindPointXYZ(points, polygon.PointNumbers[static_cast<size_t>(j + 1)], b) < 0) {
                glEnable(GL_LIGHTING);
                return;
            }
            DrawStyledLine(a, b, polygon.PolygonStyle);
        }
        // A closing polygon gets one more edge, from its last used point back to its first. With
        // fewer than two points there is nothing to close.
        if (polygon.Closing && count > 1) {
            if (FindPointXYZ(points, polygon.PointNumbers.front(), a) < 0
                || FindPointXYZ(points, polygon.PointNumbers[static_cast<size_t>(count - 1)], b) < 0) {
                glEnable(GL_LIGHTING);
                return;
            }
            DrawStyledLine(a, b, polygon.PolygonStyle);
        }
    }
    glEnable(GL_LIGHTING);
}

void T3Dviewer::DrawTriangles(const TBodyRecord& body, TColor color)
{
    SetColor(color);
    glBegin(GL_LINES);
    // Each triangle adds its three edges as separate line pairs, so edges shared by neighbours are
    // drawn twice. Vertices are not scaled by ObjectScale.
    for (const TriangleRecord& t : body.Triangles.Triangles)
        for (int k = 0; k < 3; ++k) {
            const Vector3& a = t.Vertices[static_cast<size_t>(k)];
            const Vector3& b = t.Vertices[static_cast<size_t>((k + 1) % 3)];
            glVertex3d(a.X, a.Y, a.Z);
            glVertex3d(b.X, b.Y, b.Z);
        }
    glEnd();
}

void T3Dviewer::DrawPointCloud(const TBodyRecord& body)
{
    if (!body.PointCloud)
        return;
    const LayoutParameters& l = LayoutSettings;
    TCloudBatch batch;
    // PackCloudBatch applies the point limit and chooses per-point or single colours. An empty
    // batch returns before any state or matrix change.
    PackCloudBatch(*body.PointCloud, l.LimitPointcloud, l.ColoredPointCloud != 0, l.PointCloud.Point.Color, batch);
    if (batch.Count() == 0)
        return;
    // One batch from client arrays instead of a begin/end pair per point.
    glDisable(GL_LIGHTING);
    glPushMatrix();
    // The packed vertices are floats relative to the batch origin; this translation, inside the
    // push/pop pair, puts them back in place.
    glTranslated(batch.OriginX, batch.OriginY, batch.OriginZ);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batch.Vertices.data());
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, batch.Colors.data());
    glDrawArrays(GL_POINTS, 0, batch.Count());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void T3Dviewer::cameraTransform(const ExteriorOrientation& e)
{
    // Only the translation is scaled by ObjectScale; the camera model drawn in this frame keeps
    // its own size.
    glTranslated(e.X0 * ObjectScale, e.Y0 * ObjectScale, e.Z0 * ObjectScale);
    const Matrix3x3& R = e.RotationMatrix;
    const double m[16] = {R(1, 1), R(1, 2), R(1, 3), 0, R(2, 1), R(2, 2), R(2, 3), 0,
                          R(3, 1), R(3, 2), R(3, 3), 0, 0,       0,       0,       1};
    // m holds R row by row, and glMultTransposeMatrixd reads a row-major matrix, so the applied
    // rotation is R itself: a camera-frame vector v appears as R·v in object space.
    glMultTransposeMatrixd(m);
}

void T3Dviewer::DrawCamera(int number, const ExteriorOrientation& exterior, double d, int textureIndex,
                           bool fieldOfView, bool numberLabel, bool opticalAxis, TColor color, double a2, double a1,
                           double, double s3, double s2, double s1)
{
    const LayoutParameters& l = LayoutSettings;
    const double t = s1;
    // The lens cylinder is half the box width long with a quarter of it as radius. It sits on the
    // box's negative-z side, the direction the optical axis and the field of view also take.
    const double c = t / 2;
    const TColor darker = viewerDarker(color);
    SetColor(color);
    glPushMatrix();
    cameraTransform(exterior);
    DrawBox(ViewerPoint(0, 0, 0), color, s1, s2, s3, 1.0, false);
    DrawBox(ViewerPoint(t / 2 - t / 10, s2 / 2 + t / 20, 0), 0x0000FF, t / 10, t / 10, t / 10, 1.0, false);
    DrawCylinder(ViewerPoint(0, 0, -c - s3 / 2), 20, t / 4, c, 1.0, darker);
    DrawDisc(ViewerPoint(0, 0, -c - s3 / 2 + 2), 20, t / 4 - 1, 1.0, 0xC0C0C0);
    glDisable(GL_LIGHTING);
    if (numberLabel)
        DrawText3D(ViewerPoint(-t / 2, s2 / 2 + t / 20, t / 4), QString::number(number), color);
    if (opticalAxis)
        DrawLine3D(ViewerPoint(0, 0, 0), ViewerPoint(0, 0, -d), l.XYZSystemLine.Color);
    if (fieldOfView) {
        SetColor(l.FieldOfViewLine.Color);
        // Because tan(atan(x)) is x, hx is half the format width times d over Ck. Format 36, Ck 50
        // and d 1000 give hx 360, a frustum end 720 wide.
        const double hx = std::tan(a1) * d, hy = std::tan(a2) * d;
        const double corners[4][2] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
        glBegin(GL_LINE_STRIP);
        // Five vertices taken with k % 4 close the rectangle back onto its first corner.
        for (int k = 0; k <= 4; ++k)
            glVertex3d(corners[k % 4][0], corners[k % 4][1], -d);
        glEnd();
        glBegin(GL_LINES);
        for (const auto& corner : corners) {
            glVertex3d(0, 0, 0);
            glVertex3d(corner[0], corner[1], -d);
        }
        glEnd();
        glEnable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    // The index is the image's position in the project list; an index beyond Textures draws no
    // image face.
    if (textureIndex >= 0 && textureIndex < static_cast<int>(Textures.size())) {
        const TextureEntry& entry = Textures[static_cast<size_t>(textureIndex)];
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        GLint modes[2] = {GL_FILL, GL_FILL};
        // The polygon mode is saved so the image quad is filled even in a wireframe pass. Only its
        // front-face value is restored afterwards.
        glGetIntegerv(GL_POLYGON_MODE, modes);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (entry.TextureId != 0)
            glBindTexture(GL_TEXTURE_2D, entry.TextureId);
        SetColor(0xFFFFFF);
        // The quad lies 0.1 in front of the box's +z face so it does not compete with the box
        // surface in the depth test.
        const double z = s3 / 2 + 0.1;
        glBegin(GL_QUADS);
        // Texture row 0 is the first QImage row, the top of the picture, so the top corners get t
        // = 0 and the picture appears upright.
        glTexCoord2d(0, 0);
        glVertex3d(-s1 / 2, s2 / 2, z);
        glTexCoord2d(0, 1);
        glVertex3d(-s1 / 2, -s2 / 2, z);
        glTexCoord2d(1, 1);
        glVertex3d(s1 / 2, -s2 / 2, z);
        glTexCoord2d(1, 0);
        glVertex3d(s1 / 2, s2 / 2, z);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(modes[0]));
        glEnable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
    }
    glPopMatrix();
}

void T3Dviewer::DrawLens(int, const ExteriorOrientation& exterior, TColor color, double, double s3, double, double s1)
{
    const double t = s1;
    const double c = s1 / 2;
    const TColor darker = viewerDarker(color);
    glPushMatrix();
    cameraTransform(exterior);
    DrawCylinder(ViewerPoint(0, 0, -c - s3 / 2), 20, t / 4, c, 1.0, darker);
    DrawDisc(ViewerPoint(0, 0, -c - s3 / 2 + 2), 20, t / 4 - 1, 1.0, 0xC0C0C0);
    glDisable(GL_LIGHTING);
    glPopMatrix();
}
