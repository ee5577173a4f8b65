/*
 * Writes the project's scene as a VRML 2.0 text file: a header, camera models with station links,
 * then for each active body its textured triangles, triangle outlines, polygons, point cloud,
 * points and image rays, and finally the coordinate axes and the raster grid. WriteVrmlFile builds
 * a TVrmlScene from the global image list and layout settings, opens the output file and hands a
 * TVrmlSink to WriteVrmlScene, which calls the writers in that fixed order. Texturing takes two
 * steps: ChooseTriangleTextures picks one image per triangle and fills a PolyDataArray with
 * corners and texture coordinates, then WriteTextureModels writes one textured face set per chosen
 * image. All writers emit through the same sink, and most of them poll its stop flag. The file is
 * committed only when the scene was written in full and flushed.
 */
#include "VrmlExport.h"

#include "Bodies.h"
#include "CameraRecord.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "Services.h"
#include "StatusCodes.h"
#include "Utilities.h"
#include "Viewport.h"
#include "VrmlText.h"
#include "OutputFile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <numbers>

namespace {

// ---- texture choice ----------------------------------------------------------------------------

ObjectPointRecord vrmlVertexPoint(const Vector3& v, int number)
{
    // The number comes from ChooseTriangleTextures' running counter, so each corner of each
    // triangle gets its own number and corners shared by two triangles are not merged.
    ObjectPointRecord p;
    p.PointNumber = number;
    p.X = v.X;
    p.Y = v.Y;
    p.Z = v.Z;
    return p;
}

Vector3 vrmlVector(const ObjectPointRecord& p)
{
    return {p.X, p.Y, p.Z};
}

// The angle, or 1e30 when a vector is zero or the angle is above the threshold.
double vrmlLimitedAngle(const Vector3& a, const Vector3& b, double threshold)
{
    // AngleBetweenVectors fails on a zero vector, and the 1e30 then stands for "no usable angle";
    // angle mode 3 tests for exactly that value.
    double angle = 0.0;
    if (!AngleBetweenVectors(a, b, angle))
        return 1e30;
    // The sign is dropped so that the threshold compares magnitudes only.
    angle = std::fabs(angle);
    return angle > threshold ? 1e30 : angle;
}

// Returns either the normal stored with the triangle or the cross product (v1 − v0) × (v2 − v0).
// Its length is left as it is because only angles are taken from it, and its direction follows the
// corner order by the right-hand rule.
Vector3 vrmlTriangleNormal(const TriangleRecord& t, bool stored)
{
    if (stored)
        return t.Normal;
    Vector3 a, b, n;
    Vector3Subtract(t.Vertices[1], t.Vertices[0], a);
    Vector3Subtract(t.Vertices[2], t.Vertices[0], b);
    Vector3Cross(a, b, n);
    return n;
}

// Texture coordinates of the record's vertices in the image; false when a vertex does not project.
bool vrmlTextureCoordinates(const TImageRecord& image, PolyDataRecord& record, bool write)
{
    const InteriorOrientation& io = image.Orientation.Interior;
    // A picture size of 0 wrote "inf" texture coordinates, which viewers refuse.
    const double width = io.Sx > 0 ? io.Sx : 1.0;
    const double height = io.Sy > 0 ? io.Sy : 1.0;
    // Each vertex is projected in turn and the first one that fails ends the call, so with write
    // false the call only tests that every corner lands in the image.
    for (size_t v = 0; v < record.Points.size(); ++v) {
        ImagePointRecord imagePoint, pixel;
        // By image type: collinearity on a plane-type image's unused exterior orientation gave wrong pixels.
        if (!ProjectObjectPoint(image.Orientation, record.Points[v], imagePoint, true, pixel))
            return false;
        // Pixels become fractions of the picture size, and v is taken as 1 − Y / height so that
        // pixel row 0 maps to the top edge v = 1 of the VRML texture; pixel (500, 250) in a 1000 ×
        // 500 picture gives (0.5, 0.5).
        if (write) {
            record.ImagePoints[v].X = pixel.X / width;
            record.ImagePoints[v].Y = 1.0 - pixel.Y / height;
        }
    }
    return true;
}

}  // namespace

// Copies the texture-selection settings from the layout and turns its integer flags into bools.
TTextureChoice TextureChoiceOf(const LayoutParameters& layout)
{
    TTextureChoice c;
    c.DistanceMode = layout.DistanceMode;
    c.AngleMode = layout.AngleMode;
    c.MaxAngle = layout.MaxAngle;
    c.UseCentralImage = layout.UseCentralImage != 0;
    c.FillHoles = layout.FillHoles != 0;
    c.NormalsFromSTL = layout.NormalsFromSTL != 0;
    return c;
}

void ChooseTriangleTextures(const TriangleData& mesh, const TImageListStructure& images, const TTextureChoice& choice,
                            int& Count, PolyDataArray& PolyData)
{
    // Count is reset here and ends as the number of triangles that got an image, including those
    // filled from a neighbour.
    Count = 0;
    const int triangles = static_cast<int>(mesh.Triangles.size());
    // There is one record per triangle at the same index, so PolyData[i] always belongs to mesh
    // triangle i; the fill pass treats a negative Image as untextured.
    PolyData.assign(static_cast<size_t>(triangles), PolyDataRecord{});
    // The counter runs across all triangles, so the three corners of triangle i get the numbers
    // 3i, 3i+1 and 3i+2.
    int vertexCounter = 0;
    const double T = choice.MaxAngle;
    for (int i = 0; i < triangles; ++i) {
        const TriangleRecord& t = mesh.Triangles[static_cast<size_t>(i)];
        PolyDataRecord& r = PolyData[static_cast<size_t>(i)];
        r.Triangle = i;
        for (const Vector3& v : t.Vertices) {
            r.Points.push_back(vrmlVertexPoint(v, vertexCounter));
            ImagePointRecord tex;
            tex.PointNumber = vertexCounter;
            r.ImagePoints.push_back(tex);
            ++vertexCounter;
        }
        r.VertexCount = 3;
        // The centroid is summed in place on the fresh record, a third of each corner at a time:
        // corners (0,0,0), (3,0,0) and (0,3,0) give (1,1,0).
        for (const ObjectPointRecord& p : r.Points) {
            r.Centroid.X += p.X / 3.0;
            r.Centroid.Y += p.Y / 3.0;
            r.Centroid.Z += p.Z / 3.0;
        }
        const Vector3 centroid = vrmlVector(r.Centroid);
        const Vector3 normal = vrmlTriangleNormal(t, choice.NormalsFromSTL);

        // best stays −1 until an active image passes every test, and the two best values start at
        // 1e30 so that the first such image sets them.
        int best = -1;
        double bestValue = 1e30, bestAngle = 1e30;
        for (int k = 0; k < images.Count(); ++k) {
            const TImageRecord& image = *images.Object(k);
            if (!image.ImageActive)
                continue;
            ImagePointRecord p, pixel;
            // A rectified (plane-type) image maps by its plane: collinearity on its unused orientation misplaced it.
            if (!ProjectObjectPoint(image.Orientation, r.Centroid, p, true, pixel))
                continue;
            // A triangle is textured from an image only when all its corners have a place in it.
            if (!vrmlTextureCoordinates(image, r, false))
                continue;
            const InteriorOrientation& io = image.Orientation.Interior;
            const ExteriorOrientation& eo = image.Orientation.Exterior;
            const Vector3 centre{eo.X0, eo.Y0, eo.Z0};
            double value = 0.0, a = 0.0;
            // Distance mode 1 rates an image by how far the centroid's image point lies from the
            // principal point, and mode 2 by the space distance from the projection centre to the
            // centroid. Any other mode leaves 0, so distance never decides.
            if (choice.DistanceMode == 1)
                value = Distance2D(p.X, p.Y, io.Xh, io.Yh);
            else if (choice.DistanceMode == 2)
                value = Distance3D(centre, centroid);
            Vector3 ray, back, axis;
            Vector3Subtract(centroid, centre, ray);
            Vector3Subtract(centre, centroid, back);
            // Angle mode 1 measures between the camera axis (R times (0, 0, ck)) and the ray from
            // the centre to the centroid. Mode 2 measures between the back ray and the normal.
            // Mode 3 measures between the ray and the normal and also needs the direction to
            // GlobalCentre within the threshold of the normal. Mode 4 measures between the
            // direction from GlobalCentre and the back ray. Other modes leave 0.
            switch (choice.AngleMode) {
            case 1:
                Matrix33Ax(eo.RotationMatrix, Vector3{0.0, 0.0, io.Ck}, axis);
                a = vrmlLimitedAngle(axis, ray, T);
                break;
            case 2:
                a = vrmlLimitedAngle(back, normal, T);
                break;
            case 3: {
                a = vrmlLimitedAngle(ray, normal, T);
                Vector3 toCentre;
                Vector3Subtract(choice.GlobalCentre, centroid, toCentre);
                if (vrmlLimitedAngle(toCentre, normal, T) >= 1e30)
                    a = 1e30;
                break;
            }
            case 4: {
                Vector3 fromCentre;
                Vector3Subtract(centroid, choice.GlobalCentre, fromCentre);
                a = vrmlLimitedAngle(fromCentre, back, T);
                break;
            }
            default:
                break;
            }
            bool visible = true;
            // With UseCentralImage the image point must lie within 0.6 of the format width and
            // height from the image origin, for example |x| < 21.6 in a format 36 wide.
            if (choice.UseCentralImage)
                visible = std::fabs(p.X) < 0.6 * io.FormatWidth && std::fabs(p.Y) < 0.6 * io.FormatHeight;
            // An image is kept only when it is at least as good in distance and in angle at the
            // same time, and with <= a tie goes to the later image. In distance mode 2, image A at
            // 10 with angle 0.2 is kept first; image B at 8 with angle 0.3 is then rejected for
            // its worse angle, though it is nearer.
            if (visible && value <= bestValue && a <= bestAngle && IsInImageFormat(image, p, 0.0)) {
                best = k;
                bestValue = value;
                bestAngle = a;
            }
        }
        if (best >= 0) {
            ++Count;
            r.Image = best;
            // Only now are the texture coordinates written, from the chosen image; the earlier
            // calls passed write false.
            vrmlTextureCoordinates(*images.Object(best), r, true);
        }
    }
    // The fill pass runs only when it was asked for and some triangle is still untextured.
    if (!choice.FillHoles || Count >= triangles)
        return;
    for (int i = 0; i < triangles; ++i) {
        PolyDataRecord& r = PolyData[static_cast<size_t>(i)];
        if (r.Image >= 0)
            continue;
        int nearest = -1;
        double distance = 1e30;
        // Triangles filled earlier in this same pass already have an Image, so a hole can take its
        // image from a neighbour that was itself filled.
        for (int j = 0; j < triangles; ++j) {
            const PolyDataRecord& other = PolyData[static_cast<size_t>(j)];
            if (j == i || other.Image < 0)
                continue;
            const double d = DistancePointsXYZ(r.Centroid, other.Centroid);
            if (d < distance) {
                distance = d;
                nearest = j;
            }
        }
        // When no triangle has an image at all, the hole stays untextured.
        if (nearest < 0)
            continue;
        r.Image = PolyData[static_cast<size_t>(nearest)].Image;
        ++Count;
        // The coordinates are computed in the borrowed image for this triangle's own corners.
        vrmlTextureCoordinates(*images.Object(r.Image), r, true);
    }
}

// Writes one Shape for each image that textures at least one of the first triangleCount records.
// Each Shape is an IndexedFaceSet whose coordinates, texture coordinates and faces list only that
// image's triangles, in record order.
void WriteTextureModels(TVrmlSink& out, const PolyDataArray& PolyData, int triangleCount,
                        const TImageListStructure& images, bool fullPathName)
{
    if (PolyData.empty())
        return;
    // n keeps the loops within both the mesh size and the record count.
    const int n = std::min(triangleCount, static_cast<int>(PolyData.size()));
    std::vector<bool> marked(static_cast<size_t>(images.Count()), false);
    for (int i = 0; i < n; ++i) {
        const int image = PolyData[static_cast<size_t>(i)].Image;
        // Out-of-range image indexes are ignored, so such records are never written.
        if (image >= 0 && image < images.Count())
            marked[static_cast<size_t>(image)] = true;
    }
    out.Line(0, "# Texture models");
    for (int k = 0; k < images.Count(); ++k) {
        if (!marked[static_cast<size_t>(k)])
            continue;
        out.Line(0, "Shape {").Line(2, "appearance Appearance {").Line(4, "texture ImageTexture {");
        out.Indent(6).Put("url \"").PutText(VrmlUrlName(images.Object(k)->ImageFile, fullPathName)).Put("\"").Eol();
        out.Line(4, "}").Line(2, "}").Line(2, "geometry IndexedFaceSet {").Line(4, "coord Coordinate {").Line(6, "point [");
        // r restarts at 0 in each shape because each face set has its own coordinate list.
        int r = 0;
        for (int i = 0; i < n; ++i) {
            const PolyDataRecord& t = PolyData[static_cast<size_t>(i)];
            if (t.Image != k)
                continue;
            for (const ObjectPointRecord& p : t.Points) {
                out.Indent(8).F(p.X, 4).Put("  ").F(p.Y, 4).Put("  ").F(p.Z, 4).Put("  #  Index ").I(r).Eol();
                ++r;
            }
        }
        out.Line(6, "]").Line(4, "}").Line(4, "texCoord  TextureCoordinate {").Line(6, "point [");
        // Texture points are written in the same order as the coordinates. With no texCoordIndex,
        // VRML indexes texture coordinates by coordIndex, so entry r of both lists must belong to
        // the same corner.
        r = 0;
        for (int i = 0; i < n; ++i) {
            const PolyDataRecord& t = PolyData[static_cast<size_t>(i)];
            if (t.Image != k)
                continue;
            for (const ImagePointRecord& p : t.ImagePoints) {
                out.Indent(8).F(p.X, 4).Put("  ").F(p.Y, 4).Put("    #  Index ").I(r).Eol();
                ++r;
            }
        }
        // solid FALSE lets viewers draw both faces, since a triangle's corner order need not face
        // the viewer.
        out.Line(6, "]").Line(4, "}").Line(4, "solid FALSE").Line(4, "coordIndex [");
        r = 0;
        // Faces number their corners one after another: if image 2 textures triangles 0 and 5, the
        // rows are "0, 1, 2, -1 # Polygon 0" and "3, 4, 5, -1 # Polygon 5".
        for (int i = 0; i < n; ++i) {
            const PolyDataRecord& t = PolyData[static_cast<size_t>(i)];
            if (t.Image != k)
                continue;
            out.Indent(6);
            for (int v = 0; v < t.VertexCount; ++v)
                out.I(r++).Put(", ");
            out.Put("-1,  #  Polygon ").I(t.Triangle).Eol();
        }
        out.Line(4, "]").Line(2, "}").Line(0, "}");
    }
}

// ---- the scene ---------------------------------------------------------------------------------

namespace {

// Writes a Text node inside a Transform at (x, y, z) with the given colour and font size; the
// caller must already be inside a children list.
void vrmlLabel(TVrmlSink& out, std::string_view text, TColor color, double x, double y, double z, double size)
{
    out.Line(4, "Transform {").Line(6, "children [").Line(8, "Shape {").Line(10, "appearance Appearance {");
    out.Indent(12).Put("material Material { diffuseColor ").Rgb(color, 3).Put(" }").Eol();
    out.Line(10, "}").Line(10, "geometry Text {");
    out.Indent(12).Put("string \"").Put(text).Put("\"").Eol();
    out.Line(12, "fontStyle FontStyle {");
    out.Indent(14).Put("size ").E(size).Eol();
    out.Line(12, "}").Line(10, "}").Line(8, "}").Line(6, "]");
    out.Indent(6).Put("translation ").F(x, 3).Put(" ").F(y, 3).Put(" ").F(z, 3).Eol();
    out.Line(6, "}");
}

// Opening rows of a line set's shape with an emissive colour, up to "point [".
void vrmlLineSetHead(TVrmlSink& out, TColor color)
{
    out.Line(0, "Shape {").Line(2, "appearance Appearance {");
    out.Indent(5).Put("material Material { emissiveColor ").Rgb(color, 3).Put(" }").Eol();
    out.Line(2, "}").Line(2, "geometry IndexedLineSet {").Line(4, "coord Coordinate {").Line(6, "point [");
}

// Turns the point's accuracy colour into the Vector3 form that vrmlFractions writes.
Vector3 vrmlAccuracyColor(const ObjectPointRecord& p, const LayoutParameters& layout)
{
    Vector3 v;
    ColorToVector(AccuracyColor(p, layout), v);
    return v;
}

// Writes the three components separated by spaces with the given decimals; it serves colours and
// coordinates alike.
void vrmlFractions(TVrmlSink& out, const Vector3& v, int decimals)
{
    out.F(v.X, decimals).Put(" ").F(v.Y, decimals).Put(" ").F(v.Z, decimals);
}

// Defines the camera symbol once as DEF Camera: a w × h × d box in the camera colour, a lens
// cylinder of radius w/4 and length 2d, and a small white w/8 marker box at a top corner. For w
// 15, h 10 and d 2.5 the lens radius is 3.75 and the marker sits at (5.625, 5.625, 0.625).
void vrmlCameraGroup(TVrmlSink& out, const LayoutParameters& l, double w, double h, double d)
{
    Vector3 lens;
    ColorToVector(l.CameraColor, lens);
    out.Line(2, "DEF Camera Group {").Line(6, "children [").Line(8, "Shape {").Line(10, "appearance Appearance {");
    out.Indent(12).Put("material Material { diffuseColor ").Rgb(l.CameraColor, 3).Put(" }").Eol();
    out.Line(10, "}").Line(10, "geometry Box {");
    out.Indent(12).Put("size ").F(w, 2).Put(" ").F(h, 2).Put(" ").F(d, 2).Eol();
    out.Line(10, "}").Line(8, "},").Line(8, "Transform {").Line(10, "children [").Line(12, "Shape {");
    out.Line(14, "appearance Appearance {");
    out.Indent(16).Put("material Material { diffuseColor ");
    // The lens takes the camera colour less 0.1 in each channel, a darker shade.
    vrmlFractions(out, Vector3{lens.X - 0.1, lens.Y - 0.1, lens.Z - 0.1}, 3);
    out.Put(" }").Eol();
    out.Line(14, "}").Line(14, "geometry Cylinder {");
    out.Indent(16).Put("radius ").F(w / 4.0, 2).Eol();
    out.Indent(16).Put("height ").F(2.0 * d, 2).Eol();
    out.Line(14, "}").Line(12, "}").Line(10, "]");
    // A VRML cylinder runs along its Y axis, and a quarter turn about X lays it along Z. The shift
    // by −d/2 then makes it reach from the front face at +d/2 to −3d/2, which is the side the
    // optical axis points to.
    out.Indent(8).Put("rotation 1 0 0 ").F(std::numbers::pi / 2.0, 6).Eol();
    out.Indent(8).Put("translation 0 0 ").F(-d / 2.0, 2).Eol();
    out.Line(8, "},").Line(6, "Transform {").Line(8, "children [").Line(10, "Shape {").Line(12, "appearance Appearance {");
    out.Line(14, "material Material { diffuseColor 1 1 1 }");
    out.Line(12, "}").Line(12, "geometry Box {");
    out.Indent(14).Put("size ").F(w / 8.0, 2).Put(" ").F(h / 8.0, 2).Put(" ").F(w / 8.0, 2).Eol();
    out.Line(12, "}").Line(10, "}").Line(8, "]");
    out.Indent(6).Put("translation ").F(3.0 * w / 8.0, 2).Put(" ").E(h / 2.0 + h / 16.0).Put(" ").F(d / 4.0, 2).Eol();
    out.Line(6, "},").Line(6, "]").Line(4, "},");
}

// Draws, in the camera's frame and in the epipolar line colour, either the optical axis from the
// projection centre to (0, 0, −A) or the field-of-view pyramid whose base lies at z = −A.
void vrmlOpticalAxis(TVrmlSink& out, const LayoutParameters& l, const InteriorOrientation& io, bool fieldOfView)
{
    const double A = l.AxisLength;
    out.Line(4, "Transform {").Line(6, "children [").Line(8, "Shape {").Line(10, "appearance Appearance {");
    out.Indent(12).Put("material Material { emissiveColor ").Rgb(l.EpipolarLine.Color, 3).Put(" }").Eol();
    out.Line(10, "}").Line(10, "geometry IndexedLineSet {").Line(12, "coord Coordinate {").Line(14, "point [");
    out.Line(16, "0.0  0.0  0.0");
    if (fieldOfView) {
        const double z = -A;
        const double ck = std::fabs(io.Ck);
        // The half-widths scale the half format by A / |ck|: A 100, a 36 × 24 format and ck 50
        // give ±36 and ±24 at z −100. Because z is negative, hx and hy are negative too, which
        // only changes the order of the corners.
        const double hx = z * 0.5 * io.FormatWidth / ck;
        const double hy = z * 0.5 * io.FormatHeight / ck;
        const double corners[4][2] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
        for (const auto& c : corners)
            out.Indent(16).F(c[0], 6).Put("  ").F(c[1], 6).Put("  ").F(z, 6).Eol();
    } else {
        out.Indent(16).Put("0.0  0.0  ").E(-A).Eol();
    }
    out.Line(14, "]").Line(12, "}").Line(12, "coordIndex [");
    if (fieldOfView) {
        // Four edges run from the apex (index 0) to each corner, and the last row closes the base
        // rectangle 1-2-3-4-1.
        for (const char* row : {"0, 1,  -1", "0, 2,  -1", "0, 3,  -1", "0, 4,  -1", "1, 2,  3, 4, 1,  -1"})
            out.Line(14, row);
    } else {
        out.Line(14, "0, 1");
    }
    out.Line(12, "]").Line(10, "}").Line(8, "}").Line(6, "]").Line(6, "translation 0 0 0").Line(6, "}");
}

// Puts the image's texture file on a w × h quad at z = d/2 + 0.1, just in front of the box's front
// face at d/2, so that the two do not share a depth.
void vrmlCameraPicture(TVrmlSink& out, const TImageRecord& image, bool fullPath, double w, double h, double d)
{
    const double z1 = d / 2.0 + 0.1;
    out.Line(4, "Shape { ").Line(6, "appearance Appearance {").Line(8, "texture ImageTexture {");
    out.Indent(8).Put("url \"").PutText(VrmlUrlName(image.TextureFile, fullPath)).Put("\"").Eol();
    out.Line(8, "}").Line(6, "}").Line(6, "geometry IndexedFaceSet { ").Line(8, "coord Coordinate { point [");
    const double corners[4][2] = {{-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}};
    for (int c = 0; c < 4; ++c) {
        out.E(corners[c][0]).Put(" ").E(corners[c][1]).Put(" ").E(z1);
        if (c < 3)
            out.Put(",");
    }
    out.Put("        ] }").Eol();
    // Texture corners run against the geometry corners in both directions: the quad corner (−w/2,
    // −h/2) gets texture (1, 1). The picture therefore appears turned by a half turn, just as the
    // image points are drawn at (−x, −y).
    out.Line(8, "texCoord  TextureCoordinate { point [1 1, 1 0, 0 0, 0 1 ] }");
    out.Line(6, "solid FALSE").Line(6, "coordIndex [ 0, 1, 2, 3, -1 ] ").Line(6, "}").Line(4, "} ");
}

// Draws the image x' and y' axes from the centre toward −x and −y at depth z2, with labels at
// their ends, to match the half-turned picture and image points.
void vrmlImageAxes(TVrmlSink& out, const LayoutParameters& l, double w, double h, double z2)
{
    const TColor c = l.ImageSystemLine.Color;
    vrmlLineSetHead(out, c);
    out.Indent(16).Put("0.0  0.0  ").E(z2).Eol();
    out.Indent(15).F(-w / 2.0, 3).Put(" 0 ").F(z2, 3).Eol();
    out.Indent(15).Put("0 ").E(-h / 2.0).Put(" ").F(z2, 3).Eol();
    out.Line(6, "]").Line(4, "}").Line(6, "coordIndex [").Line(6, "0, 1").Line(6, "0, 2").Line(6, "]").Line(2, "}");
    out.Line(0, "}");
    vrmlLabel(out, "+x'", c, -w / 2.0, 0.0, z2, 5.0);
    vrmlLabel(out, "+y'", c, 0.0, -h / 2.0, z2, 5.0);
}

// A rotation field: axis and angle; no rotation is written about Z, as VRML wants a unit axis.
void vrmlRotation(TVrmlSink& out, double ax, double ay, double az, double angle)
{
    // The negated test also catches a NaN axis length, which a plain < comparison would let
    // through.
    if (!(std::sqrt(ax * ax + ay * ay + az * az) > 1e-12)) {
        ax = ay = angle = 0.0;
        az = 1.0;
    }
    out.Put("rotation ").F(ax, 8).Put(" ").F(ay, 8).Put(" ").F(az, 8).Put(" ").F(angle, 8);
}

// The camera frame's placement: the rotation of R as axis and angle, then the projection centre.
void vrmlCameraPlacement(TVrmlSink& out, const ExteriorOrientation& eo)
{
    // s1 to s3 are outputs that the placement does not use.
    double ax = 0.0, ay = 0.0, az = 0.0, angle = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    // The axis-angle routine reads rows as the rotated axes; R holds them as columns.
    Matrix3x3 rows;
    Matrix33Transpose(eo.RotationMatrix, rows);
    // When the matrix yields no axis and angle, the camera is written unrotated.
    if (!MatrixToAxisAngle(rows, ax, ay, az, angle, s1, s2, s3))
        ax = ay = az = angle = 0.0;
    // VRML applies a Transform's rotation to its children before the translation, whatever the
    // order of the fields.
    vrmlRotation(out.Indent(2), ax, ay, az, angle);
    out.Eol();
    out.Indent(2).Put("translation ").F(eo.X0, 6).Put(" ").F(eo.Y0, 6).Put(" ").F(eo.Z0, 6).Eol();
}

}  // namespace

// Writes a shared image-point box, then one Transform for each active image holding its camera
// symbol and optional parts, then one line set linking the projection centres of images on the
// same station.
void WriteVrmlCameras(TVrmlSink& out, const TImageListStructure& images, const LayoutParameters& l)
{
    out.Line(0, "# Camera models");
    out.Line(4, "DEF ImagePt Shape {").Line(6, "appearance Appearance {");
    out.Indent(8).Put("material Material { diffuseColor ").Rgb(l.ImagePoint.Color, 1).Put("  }").Eol();
    out.Line(6, "}").Line(6, "geometry Box {");
    out.Indent(8).Put("size 1 1 ").E(0.1).Eol();
    out.Line(6, "}").Line(4, "}");
    // Only the first active camera writes the DEF Camera group and later ones USE it, so they show
    // the first camera's box sizes even when their formats differ.
    bool defined = false;
    for (int k = 0; k < images.Count(); ++k) {
        const TImageRecord& image = *images.Object(k);
        // The comment row is written for inactive images too, before they are skipped.
        out.Put("# Image ").I(image.ImageNumber).Eol();
        if (!image.ImageActive)
            continue;
        const InteriorOrientation& io = image.Orientation.Interior;
        // The default box is CameraSize wide and three quarters as high. With UseCameraSize the
        // height is CameraSize and the width follows the format, so CameraSize 10 and a 36 × 24
        // format give 15 × 10; the depth is 2.5 either way.
        double w = l.CameraSize, h = 0.75 * l.CameraSize;
        // Without a format height the box keeps these sizes: W / H wrote "inf" into the camera group.
        if (l.UseCameraSize && io.FormatHeight != 0.0) {
            w = l.CameraSize * io.FormatWidth / io.FormatHeight;
            h = l.CameraSize;
        }
        const double d = 0.25 * l.CameraSize;
        // VRML 2.0 has no MatrixTransform node (viewers refused the whole file): each camera is a Transform.
        out.Line(0, "Transform {").Line(2, "children [");
        if (!defined) {
            vrmlCameraGroup(out, l, w, h, d);
            defined = true;
        } else {
            out.Line(2, "USE Camera");
        }
        if (l.ShowOpticalAxis)
            vrmlOpticalAxis(out, l, io, false);
        if (l.ShowFieldOfView)
            vrmlOpticalAxis(out, l, io, true);
        if (l.ShowCameraNumber)
            vrmlLabel(out, std::to_string(image.ImageNumber), l.CameraColor, 0.6 * w, 0.0, 0.0, w / 2.0);
        if (l.ShowCameraImage)
            vrmlCameraPicture(out, image, l.FullPathName != 0, w, h, d);
        // Image points sit 0.1 in front of the picture plane so that they are drawn over it.
        const double z2 = d / 2.0 + 0.2;
        // No image points without a format: -x w / W divided by zero in the file.
        if (l.ShowImagePoints && image.ImagePoints && io.FormatWidth != 0.0 && io.FormatHeight != 0.0) {
            for (const ImagePointRecord& p : image.ImagePoints->Points) {
                out.Line(4, "Transform {").Line(6, "children [").Line(8, "USE ImagePt").Line(6, "]");
                // Image coordinates are scaled from the format to the box and negated to match the
                // half-turned picture: x 9 in a format 36 wide, on a box 15 wide, lands at −3.75.
                out.Indent(4).Put("translation ").F(-p.X * w / io.FormatWidth, 4).Put(" ");
                out.F(-p.Y * h / io.FormatHeight, 4).Put(" ").F(z2, 2).Eol();
                out.Line(4, "} ");
            }
        }
        if (l.ImageSystemLine.Show)
            vrmlImageAxes(out, l, w, h, z2);
        // This closes the children list; the placement fields that follow belong to the camera's
        // Transform.
        out.Line(4, "]");
        vrmlCameraPlacement(out, image.Orientation.Exterior);
        out.Line(0, "}");
    }
    out.Line(0, "# Station connections");
    vrmlLineSetHead(out, l.CameraColor);
    // The projection centre of every image is written, active or not, so point index k equals list
    // index k in the rows below.
    for (int k = 0; k < images.Count(); ++k) {
        const ExteriorOrientation& eo = images.Object(k)->Orientation.Exterior;
        out.Indent(12).F(eo.X0, 8).Put(" ").F(eo.Y0, 8).Put(" ").F(eo.Z0, 8).Put(" #").I(k).Eol();
    }
    out.Line(6, "]").Line(4, "}").Line(2, "coordIndex [");
    // Each active image with a positive station starts a closed path through all later images of
    // that station. Images 0, 2 and 5 on station 3 give "0, 2, 5, 0, -1" and then "2, 5, 2, -1",
    // while image 5 has no later partner and writes nothing.
    for (int i = 0; i < images.Count(); ++i) {
        const TImageRecord& image = *images.Object(i);
        if (!image.ImageActive || image.StationNumber <= 0)
            continue;
        bool any = false;
        for (int j = i + 1; j < images.Count(); ++j) {
            if (images.Object(j)->StationNumber != image.StationNumber)
                continue;
            if (!any)
                out.Indent(4).I(i).Put(", ");
            any = true;
            out.I(j).Put(", ");
        }
        if (any)
            out.I(i).Put(", -1").Eol();
    }
    out.Line(3, "]").Line(1, "}").Line(0, "}");
}

// Writes the body's points that are not switched off, as spheres in their own Transforms
// (PointShape 0) and/or as one PointSet, with optional error symbols and number labels. Nothing is
// written when the body has no points.
void WriteVrmlPoints(TVrmlSink& out, const TBodyRecord& body, TColor color, const LayoutParameters& l)
{
    if (!body.Points || body.Points->Points.empty())
        return;
    const XYZcoordinates& points = body.Points->Points;
    // Error sizes are SX, SY and SZ times ErrorScale / 100, so a deviation of 0.5 with ErrorScale
    // 1000 is drawn 5 long.
    const double ES = l.ErrorScale;
    // ShowObjectResiduals picks the error symbol: 1 a vector, 2 a sphere scaled along the axes, 3
    // a sphere scaled and turned to the covariance's principal axes.
    const int kind = l.ShowObjectResiduals;
    const bool errors = l.ShowErrors != 0;
    out.Line(0, "# 3-D Points");
    if (l.PointShape == 0) {
        bool defined = false;
        for (const ObjectPointRecord& p : points) {
            // The stop check comes before a point's Transform opens, so a cancel leaves every
            // written point node closed.
            if (out.Stopped())
                return;
            if (p.PointOff != 0)
                continue;
            const Vector3 a = vrmlAccuracyColor(p, l);
            const auto sphereRows = [&]() {
                out.Line(6, "appearance Appearance {");
                out.Indent(8).Put("material Material { diffuseColor ");
                vrmlFractions(out, a, 1);
                out.Put("  }").Eol();
                out.Line(6, "}").Line(6, "geometry Sphere {");
                out.Indent(8).Put("radius ").F(l.PointSize, 1).Eol();
                out.Line(6, "}");
            };
            out.Line(0, "Transform {").Line(2, "children [");
            // Scaled spheres each get their own Shape in their own accuracy colour. Otherwise the
            // first point defines ObjPt and later points USE it, which repeats the first point's
            // colour.
            if (errors && (kind == 2 || kind == 3)) {
                out.Line(4, "Shape {");
                sphereRows();
                out.Line(4, "},");
            } else if (!defined) {
                out.Line(4, "DEF ObjPt Shape {");
                sphereRows();
                out.Line(4, "}");
                defined = true;
            } else {
                out.Line(4, "USE ObjPt");
            }
            // The error vector starts at the point's local origin, and the translation below
            // carries it to the point.
            if (errors && kind == 1) {
                out.Line(0, "Shape {").Line(2, "appearance Appearance {");
                out.Indent(5).Put("material Material { diffuseColor ");
                vrmlFractions(out, a, 3);
                out.Put(" }").Eol();
                out.Line(2, "}").Line(2, "geometry IndexedLineSet {").Line(4, "coord Coordinate {").Line(6, "point [");
                out.Line(16, "0  0  0  ");
                out.Indent(16).F(p.SX * ES / 100.0, 6).Put(" ").F(p.SY * ES / 100.0, 6).Put(" ");
                out.F(p.SZ * ES / 100.0, 6).Eol();
                out.Line(6, "]").Line(4, "}").Line(6, "coordIndex [").Line(6, "0, 1").Line(6, "]").Line(2, "}");
                out.Line(0, "}");
            }
            // The label is offset by one point size along X so that it clears the sphere.
            if (l.ObjectPoint.ShowLabels)
                vrmlLabel(out, std::to_string(p.PointNumber), color, l.PointSize, 0.0, 0.0, l.PointSize);
            out.Line(2, "]");
            out.Indent(2).Put("translation ").F(p.X, 4).Put(" ").F(p.Y, 4).Put(" ").F(p.Z, 4).Eol();
            // The scale applies to every child of this Transform, the label included.
            if (errors && kind == 2) {
                out.Indent(2).Put("scale ").F(p.SX * ES / 100.0, 4).Put(" ").F(p.SY * ES / 100.0, 4).Put(" ");
                out.F(p.SZ * ES / 100.0, 4).Eol();
            } else if (errors && kind == 3) {
                // When CovarianceToAxisAngle fails, the point keeps its unscaled, unturned sphere.
                double ax, ay, az, angle, s1, s2, s3;
                // The covariance's principal axes and roots, not its rows: rows are variances, and
                // correlated rows are no rotation.
                if (CovarianceToAxisAngle(p.Covariance, ax, ay, az, angle, s1, s2, s3)) {
                    out.Indent(2).Put("scale ").F(s1 * ES / 100.0, 4).Put(" ").F(s2 * ES / 100.0, 4).Put(" ");
                    out.F(s3 * ES / 100.0, 4).Eol();
                    vrmlRotation(out.Indent(2), ax, ay, az, angle);
                    out.Put(" ").Eol();
                }
            }
            out.Line(0, "}");
        }
    }
    // The point set is also written beside scaled spheres, marking each point's position. A stop
    // skips the remaining points but still closes the node.
    if (l.PointShape == 1 || (errors && (kind == 2 || kind == 3))) {
        out.Line(0, "Shape {").Line(2, "appearance Appearance {");
        out.Indent(4).Put("material Material { diffuseColor ").Rgb(color, 1).Put("  }").Eol();
        out.Line(2, "}").Line(2, "geometry PointSet {").Line(4, "coord Coordinate {").Line(6, "point [");
        for (const ObjectPointRecord& p : points)
            if (p.PointOff == 0 && !out.Stopped())
                out.Indent(5).F(p.X, 4).Put(" ").F(p.Y, 4).Put(" ").F(p.Z, 4).Eol();
        out.Line(6, "]").Line(4, "}").Line(2, "}").Line(0, "}");
    }
}

// Writes the first CloudCount points of the cloud, capped at the stored size, as one PointSet.
// VRML draws points unlit, hence emissiveColor.
void WriteVrmlPointCloud(TVrmlSink& out, const TBodyRecord& body, TColor color)
{
    if (!body.PointCloud || body.PointCloud->CloudCount <= 0)
        return;
    const TPointCloud& cloud = *body.PointCloud;
    out.Line(0, "# Point cloud").Line(0, "Shape {").Line(2, "appearance Appearance {");
    out.Indent(4).Put("material Material { emissiveColor ").Rgb(color, 1).Put("  }").Eol();
    out.Line(2, "}").Line(2, "geometry PointSet {").Line(4, "coord Coordinate {").Line(6, "point [");
    const size_t n = std::min(static_cast<size_t>(cloud.CloudCount), cloud.CloudPoints.size());
    for (size_t i = 0; i < n && !out.Stopped(); ++i) {
        const PointCloudPoint& p = cloud.CloudPoints[i];
        out.Indent(5).F(p.X, 4).Put(" ").F(p.Y, 4).Put(" ").F(p.Z, 4).Eol();
    }
    out.Line(6, "]").Line(4, "}").Line(2, "}").Line(0, "}");
}

// Writes one polygon of the body as a face set or a line set. It returns false, having written
// nothing, when there are no points, no valid polygon at index, or a vertex number that
// FindPointXYZ cannot find.
bool WriteVrmlPolygon(TVrmlSink& out, const TBodyRecord& body, int index, double T)
{
    if (!body.Points || body.Points->Points.empty() || !body.Polygons || !body.Polygons->IsValidIndex(index))
        return false;
    const TPolygonRecord& polygon = *body.Polygons->Object(index);
    // PointCount is capped at the stored numbers so that a short list is never read past its end.
    const int count = std::min(polygon.PointCount, static_cast<int>(polygon.PointNumbers.size()));
    // A vertex missing from the points has no place in the file: the polygon is left out whole.
    XYZcoordinates vertices;
    for (int j = 0; j < count; ++j) {
        ObjectPointRecord p;
        if (FindPointXYZ(*body.Points, polygon.PointNumbers[static_cast<size_t>(j)], p) < 0)
            return false;
        vertices.push_back(p);
    }
    out.Put("# Polygon models ").I(index + 1).Eol();
    out.Line(0, "Shape {").Line(2, "appearance Appearance {").Line(4, "material Material { ");
    // Only a T below 1 writes a transparency field; a T of exactly 1 writes none and draws the
    // polygon as lines, as chosen below.
    if (T < 1.0)
        out.Indent(6).Put("transparency ").F(T, 3).Eol();
    out.Indent(6).Put("emissiveColor ").Rgb(polygon.PolygonStyle.Line.Color, 3).Eol();
    out.Line(4, "}").Line(2, "}");
    // A closed polygon becomes a filled face set unless T is exactly 1; an open one is always a
    // line set.
    out.Line(2, polygon.Closing && T != 1.0 ? "geometry IndexedFaceSet {" : "geometry IndexedLineSet {");
    out.Line(4, "coord Coordinate {").Line(6, "point [");
    for (int j = 0; j < count; ++j) {
        const ObjectPointRecord& p = vertices[static_cast<size_t>(j)];
        out.Indent(8).F(p.X, 4).Put("  ").F(p.Y, 4).Put("  ").F(p.Z, 4).Put("  #  Index ").I(j).Eol();
    }
    out.Line(6, "]").Line(4, "}");
    if (polygon.Closing && T < 1.0)
        out.Line(4, "solid FALSE");
    out.Line(4, "coordIndex [");
    // Vertices are indexed 0 to count−1 in order, and a closed polygon repeats 0 so that its
    // outline returns to the start: a closed square writes "0 1 2 3 0 -1".
    for (int j = 0; j < count; ++j)
        out.Put("       ").I(j);
    if (polygon.Closing)
        out.Put("       0");
    out.Put("  -1  #  Polygon ").Eol();
    out.Line(4, "]").Line(2, "}").Line(0, "}");
    return true;
}

// Draws every mesh triangle as a closed outline in one line set. Corners are written three per
// triangle in mesh order, so triangle t uses indexes 3t to 3t+2.
void WriteVrmlTriangles(TVrmlSink& out, const TriangleData& mesh, TColor color)
{
    out.Line(0, "# Triangles ").Line(0, "Shape {").Line(2, "appearance Appearance {").Line(4, "material Material { ");
    out.Indent(6).Put("emissiveColor ").Rgb(color, 3).Eol();
    out.Line(4, "}").Line(2, "}").Line(2, "geometry IndexedLineSet {").Line(4, "coord Coordinate {").Line(6, "point [");
    // k numbers the written corners for the row comments.
    long long k = 0;
    for (const TriangleRecord& t : mesh.Triangles)
        for (const Vector3& v : t.Vertices)
            if (!out.Stopped())
            out.Indent(8).F(v.X, 4).Put("  ").F(v.Y, 4).Put("  ").F(v.Z, 4).Put("  #  Index ").I(k++).Eol();
    out.Line(6, "]").Line(4, "}").Line(4, "coordIndex [");
    // The first corner again closes the outline, so all three edges are drawn.
    for (size_t t = 0; t < mesh.Triangles.size() && !out.Stopped(); ++t) {
        const long long first = static_cast<long long>(3 * t);
        for (long long v : {first, first + 1, first + 2, first})
            out.Put("       ").I(v);
        out.Put("  -1  #  Triangle").Eol();
    }
    out.Line(4, "]").Line(2, "}").Line(0, "}");
}

// Writes one line set with a line from each active image's projection centre to each body point
// that image measured, and returns how many lines were written.
int WriteVrmlImageRays(TVrmlSink& out, const TBodyRecord& body, const TImageListStructure& images, TColor color)
{
    if (!body.Points || body.Points->Points.empty())
        return 0;
    const TCoordinateListXYZ& list = *body.Points;
    out.Line(0, "# Image rays");
    vrmlLineSetHead(out, color);
    // m counts the active images, whose centres take coordinate indexes 0 to m−1.
    int m = 0;
    for (int k = 0; k < images.Count(); ++k) {
        const TImageRecord& image = *images.Object(k);
        if (!image.ImageActive)
            continue;
        const ExteriorOrientation& eo = image.Orientation.Exterior;
        out.Indent(12).F(eo.X0, 8).Put(" ").F(eo.Y0, 8).Put(" ").F(eo.Z0, 8).Put(" #").I(m).Eol();
        ++m;
    }
    // All body points follow, switched-off ones too, so a point at list position p has index m +
    // p.
    for (const ObjectPointRecord& p : list.Points)
        out.Indent(5).F(p.X, 4).Put(" ").F(p.Y, 4).Put(" ").F(p.Z, 4).Eol();
    out.Line(6, "]").Line(4, "}").Line(2, "coordIndex [");
    int rays = 0, active = 0;
    for (int k = 0; k < images.Count(); ++k) {
        const TImageRecord& image = *images.Object(k);
        if (!image.ImageActive)
            continue;
        if (image.ImagePoints) {
            for (const ImagePointRecord& ip : image.ImagePoints->Points) {
                ObjectPointRecord p;
                // FindPointXYZ's result is taken as the point's position in list.Points; a
                // negative result or a switched-off point gives no ray.
                const int position = FindPointXYZ(list, ip.PointNumber, p);
                if (position < 0 || p.PointOff != 0)
                    continue;
                // With 3 active images, a point at position 4 seen by the second active image
                // gives the row "1 7 -1".
                out.I(active).Put(" ").I(m + position).Put(" -1").Eol();
                ++rays;
            }
        }
        // active is counted the same way as m above, so it matches the index of the image's
        // centre.
        ++active;
    }
    out.Line(3, "]").Line(1, "}").Line(0, "}");
    return rays;
}

// Draws the X, Y and Z axes from the origin to length A, each in its own colour and with a text
// label of size A/10 at its end; A 100 gives labels of size 10 at (100, 0, 0) and so on.
void WriteVrmlAxes(TVrmlSink& out, double A)
{
    out.Line(0, "# Coordinate axes");
    struct Axis {
        const char* Name;
        TColor Color;
        Vector3 End;
    };
    const Axis axes[3] = {{"X", 0x0000FF, {A, 0, 0}}, {"Y", 0x008000, {0, A, 0}}, {"Z", 0xFF0000, {0, 0, A}}};
    for (const Axis& axis : axes) {
        vrmlLineSetHead(out, axis.Color);
        out.Line(16, "0.0  0.0  0.0");
        out.Indent(16);
        vrmlFractions(out, axis.End, 3);
        out.Eol();
        out.Line(6, "]").Line(4, "}").Line(6, "coordIndex [").Line(6, "0, 1").Line(6, "]").Line(2, "}").Line(0, "}");
        out.Line(4, "Transform {").Line(6, "children [").Line(8, "Shape {").Line(10, "appearance Appearance {");
        out.Indent(10).Put("material Material { diffuseColor ").Rgb(axis.Color, 3).Put(" }").Eol();
        out.Line(10, "}").Line(10, "geometry Text {");
        out.Indent(12).Put("string \"").Put(axis.Name).Put("\"").Eol();
        out.Line(14, "fontStyle FontStyle {");
        out.Indent(16).Put("size ").E(A / 10.0).Eol();
        out.Line(14, "}").Line(10, "}").Line(8, "}").Line(6, "]");
        out.Indent(4).Put("translation ");
        vrmlFractions(out, axis.End, 3);
        out.Eol();
        out.Line(4, "}");
    }
}

// Draws a square raster of half-size S = RasterLine.Value in each plane whose bit is set in
// GridPlanes: bit 1 the XY plane, bit 2 XZ, bit 3 YZ. Bit 0 is not read.
void WriteVrmlGrid(TVrmlSink& out, const LayoutParameters& l)
{
    const int N = l.RasterLine.Count;
    const double S = l.RasterLine.Value;
    // Lines are spaced S / N apart, or S apart when N is not positive; S 10 and N 5 give lines
    // every 2 from −10 to 10.
    const double d = N > 0 ? S / N : S;
    const int count = std::max(0, N);
    const auto mapped = [](int plane, double u, double v) {
        if (plane == 1)
            return Vector3{u, v, 0};
        if (plane == 2)
            return Vector3{u, 0, v};
        return Vector3{0, u, v};
    };
    for (int p = 1; p <= 3; ++p) {
        if ((l.GridPlanes & (1u << p)) == 0)
            continue;
        out.Put("# Raster grid ").I(p).Eol();
        vrmlLineSetHead(out, l.RasterLine.Color);
        std::vector<std::pair<Vector3, Vector3>> segments;
        // Each direction gets 2N + 1 lines plus one more through the centre, so S 10 and N 5 give
        // 24 segments and 48 points per plane. With N ≤ 0 only the four centre lines remain.
        for (int i = -count; i <= count; ++i)
            segments.emplace_back(mapped(p, i * d, -S), mapped(p, i * d, S));
        segments.emplace_back(mapped(p, -S, 0), mapped(p, S, 0));
        for (int i = -count; i <= count; ++i)
            segments.emplace_back(mapped(p, -S, i * d), mapped(p, S, i * d));
        segments.emplace_back(mapped(p, 0, -S), mapped(p, 0, S));
        int q = 0;
        for (const auto& segment : segments) {
            for (const Vector3& e : {segment.first, segment.second}) {
                out.Indent(16);
                vrmlFractions(out, e, 6);
                out.Put("  # ").I(q++).Eol();
            }
        }
        out.Line(6, "]").Line(4, "}").Line(6, "coordIndex [");
        // Segment s owns points 2s and 2s+1, as they were written in pairs above.
        for (size_t s = 0; s < segments.size(); ++s)
            out.Indent(6).I(static_cast<long long>(2 * s)).Put("  ").I(static_cast<long long>(2 * s + 1)).Put("  -1").Eol();
        out.Line(6, "]").Line(2, "}").Line(0, "}");
    }
}

namespace {

// Writes the VRML header, a comment block naming the texture conditions and the angle threshold,
// and the Background node.
void vrmlHeader(TVrmlSink& out, const LayoutParameters& l, const QString& stamp)
{
    static const char* const distanceNames[] = {"No condition", "Distance in image", "Distance Object point - Image"};
    static const char* const angleNames[] = {"No condition", "Object point ray  - Optical axis",
                                             "Normal vector - Object point ray", "Global center",
                                             "Global center - Object point ray"};
    // "#VRML V2.0 utf8" must be the very first line of the file for viewers to accept it.
    out.Line(0, "#VRML V2.0 utf8").Eol().Line(0, "# Created by Tevo");
    out.Put("# ").PutText(stamp).Eol().Eol().Line(0, "# Parameters:");
    out.Put("#   Distance condition: ");
    // A mode outside a table's range writes an empty name rather than reading past the table.
    if (l.DistanceMode >= 0 && l.DistanceMode <= 2)
        out.Put(distanceNames[l.DistanceMode]);
    out.Eol();
    out.Put("#   Angle condition:    ");
    if (l.AngleMode >= 0 && l.AngleMode <= 4)
        out.Put(angleNames[l.AngleMode]);
    out.Eol();
    // MaxAngle is held in radians and printed in degrees, so 0.5 prints 28.648.
    out.Put("#   Angle threshold:    ").F(l.MaxAngle * 180.0 / std::numbers::pi, 3).Eol().Eol();
    out.Put("Background { skyColor ").Rgb(l.Background, 1).Put(" }").Eol();
}

}  // namespace

// Writes the whole scene to the sink in a fixed order: header, cameras, then for each active body
// its textures, triangles, polygons, cloud and points, and last the axes and grid. It returns
// VrmlNoObjects, VrmlCancelled or 0.
int WriteVrmlScene(TVrmlSink& out, TVrmlScene& scene, TVrmlCounts& counts)
{
    // Counts are zeroed first so that every return leaves them valid.
    counts = TVrmlCounts{};
    if (!scene.Objects)
        return VrmlNoObjects;
    LayoutParameters& l = *scene.Layout;
    const TImageListStructure& images = *scene.Images;
    // These two writes change the shared layout the scene points to, so the settings keep the
    // copied colours after the export.
    l.PointColor = l.ObjectPoint.Color;
    l.Background = l.BackgroundColor;
    if (scene.Progress) {
        scene.Progress->ShowProgressBar();
        scene.Progress->SetProgressPosition(0);
    }
    vrmlHeader(out, l, scene.Stamp);
    if (l.ShowCameras) {
        // Texture files are made only when the picture is shown on cameras and the scene asks for
        // them, before any camera refers to them.
        if (l.ShowCameraImage && scene.MakeTextureFiles)
            CreateTextureFiles(scene.Progress);
        WriteVrmlCameras(out, images, l);
    }
    // One array is reused, and ChooseTriangleTextures reassigns it for each textured body.
    PolyDataArray polyData;
    for (int b = 0; b < scene.Objects->Count() && !out.Stopped(); ++b) {
        const TBodyRecord& body = *scene.Objects->Object(b);
        if (!body.BodyActive)
            continue;
        const TriangleData& mesh = body.Triangles;
        if (l.Texture && !mesh.Triangles.empty()) {
            int textured = 0;
            ChooseTriangleTextures(mesh, images, TextureChoiceOf(l), textured, polyData);
            WriteTextureModels(out, polyData, static_cast<int>(mesh.Triangles.size()), images, l.FullPathName != 0);
            counts.Textures += textured;
        }
        if (l.ShowTriangles && !mesh.Triangles.empty())
            WriteVrmlTriangles(out, mesh, l.TriangulationLine.Color);
        if (l.ShowPolygons && body.Polygons)
            for (int k = 0; k < body.Polygons->Count(); ++k)
                // Only what was written counts: a body without points wrote no polygon, yet the report counted it.
                if (WriteVrmlPolygon(out, body, k, l.Transparency))
                    ++counts.Polygons;
        if (l.ShowPointClouds && body.PointCloud)
            WriteVrmlPointCloud(out, body, l.PointCloud.Point.Color);
        if (l.ShowPoints && body.Points) {
            // A body whose BodyColor is clNone takes the layout's point colour; any other body
            // takes its own point style colour.
            const TColor color = body.BodyColor == clNone ? l.PointColor : body.PointStyle.Point.Color;
            WriteVrmlPoints(out, body, color, l);
            // Points are counted from the list's Count, switched-off points included, not from
            // what was written.
            counts.Points += body.Points->Count;
            // Image rays are written only when points are shown.
            if (l.ShowImageRays)
                counts.Rays += WriteVrmlImageRays(out, body, images, l.ImagePoint.Color);
        }
    }
    // The axes and grid are written after the body loop even when it stopped early.
    if (l.ShowCoordinateAxes)
        WriteVrmlAxes(out, l.AxisLength);
    if (l.RasterLine.Show)
        WriteVrmlGrid(out, l);
    if (scene.Progress)
        scene.Progress->HideProgressBar();
    // A stop request turns the result into VrmlCancelled even though the tail of the file was
    // written.
    return out.StopRequested() ? VrmlCancelled : 0;
}

// Writes the project's scene to file through a TOutputFile and returns 0, the open status,
// VrmlNoObjects, VrmlCancelled or Status::WriteError.
int WriteVrmlFile(const QString& file, const TBodyStructure* objects, TVrmlCounts& counts, TevoServices* progress,
                  const std::function<bool()>& aborted)
{
    counts = TVrmlCounts{};
    if (!objects)
        return VrmlNoObjects;
    try {
        TOutputFile saver;
        // A non-zero open status is returned at once, before anything is written.
        if (const int st = saver.Open(file))
            return st;
        TVrmlSink sink(saver.Device());
        // aborted is handed to the sink, whose stop checks the writers poll.
        sink.SetStopRequest(aborted);
        TVrmlScene scene;
        scene.Objects = objects;
        // The scene reads the global image list and layout, so the colours set in WriteVrmlScene
        // land in LayoutSettings.
        scene.Images = &ProjectImages;
        scene.Layout = &LayoutSettings;
        const QDateTime now = QDateTime::currentDateTime();
        // The stamp uses the system locale, short date then long time, so its form varies between
        // machines.
        scene.Stamp = QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                      QLocale::system().toString(now.time(), QLocale::LongFormat);
        scene.MakeTextureFiles = true;
        scene.Progress = progress;
        const int status = WriteVrmlScene(sink, scene, counts);
        // A write error is checked before the scene status, so it wins over a cancel, and the file
        // is not committed.
        if (sink.Failed())
            return Status::WriteError;
        if (status != 0)
            return status;  // the previous file stays
        // Commit gets 0 only when the buffered text was flushed; otherwise it gets WriteError.
        return saver.Commit(sink.Flush() ? 0 : Status::WriteError);
    } catch (...) {
        return Status::WriteError;
    }
}
