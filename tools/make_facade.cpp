// Makes the facade project of examples/facade: the front of a three-storey brick house with recessed
// windows, a balcony and entrance steps, standing on paving and gravel, seen by a convergent block
// of six images and a normal-case stereo pair from across the street. The pictures come from the
// program's synthetic-image renderer; control points and check points are signalised targets on the
// wall, the balcony and the ground, and their image points are the true projections (distortion
// included) rounded to 0.1 um. The images carry approximate orientations; the true ones are written
// beside the project for checking.
//
//   tevo_make_facade <example folder> [<picture folder>]
//
// With a picture folder, the start picture TevoHello.jpg and the background TevoBg.jpg are rendered
// from the same scene into it. Every texture comes from fixed hash noise, so the files are the same
// on every run.

#include "Bodies.h"
#include "ExampleProjects.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "InteriorOrientation.h"
#include "ObjectPoints.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectFile.h"
#include "Rotations.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "SyntheticRenderer.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double metre = 1000.0;  // object coordinates are in mm; the scene is laid out in metres
constexpr int width = 1600;
constexpr int height = 1200;
constexpr double pixelSize = 0.005;        // mm
constexpr double principalDistance = 8.0;  // mm
constexpr double recess = 0.18;            // depth of the window and door reveals (m)
constexpr double streetSide = -12.5;       // Y of every camera station (m)

// ---- Deterministic noise -------------------------------------------------------------------------

uint32_t mixBits(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

double lattice(int x, int y, uint32_t seed)
{
    return mixBits(uint32_t(x) * 0x9E3779B1U ^ mixBits(uint32_t(y) + seed * 0x85EBCA77U)) / 4294967296.0;
}

double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Smooth value noise in 0..1 with one lattice cell per unit.
double valueNoise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty;
}

// Octaves of value noise; the finest cell is `cell` metres. 0..1.
double fractal(double a, double b, double cell, int octaves, uint32_t seed)
{
    double sum = 0.0, weight = 0.0, amplitude = 1.0, scale = 1.0 / cell;
    for (int k = 0; k < octaves; ++k) {
        sum += amplitude * valueNoise(a * scale, b * scale, seed + 17U * k);
        weight += amplitude;
        amplitude *= 1.8;  // coarse octaves weigh more
        scale *= 0.5;
    }
    return sum / weight;
}

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& p, const Rgb& q, double t)
{
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t};
}

Rgb scaled(const Rgb& p, double f)
{
    return {p.r * f, p.g * f, p.b * f};
}

// ---- Scene ---------------------------------------------------------------------------------------

struct Opening {
    double x0, x1, z0, z1;
    bool door;
};

const std::vector<Opening>& openings()
{
    static const std::vector<Opening> list = [] {
        std::vector<Opening> o;
        for (double c : {1.5, 3.6, 8.4, 10.5}) {
            o.push_back({c - 0.6, c + 0.6, 0.9, 2.4, false});
            o.push_back({c - 0.6, c + 0.6, 3.9, 5.4, false});
        }
        for (double c : {1.5, 3.6, 6.0, 8.4, 10.5})
            o.push_back({c - 0.6, c + 0.6, 6.9, 8.4, false});
        o.push_back({5.4, 6.6, 0.3, 2.5, true});  // entrance above the steps
        o.push_back({5.4, 6.6, 3.2, 5.4, true});  // balcony door
        return o;
    }();
    return list;
}

constexpr double houseWidth = 12.0, houseHeight = 9.0, houseDepth = 10.0;
constexpr double balconyX0 = 4.8, balconyX1 = 7.2, balconyFront = -1.1, parapetBack = -0.97;
constexpr double slabBottom = 3.0, slabTop = 3.2, parapetTop = 4.1;

enum TargetSurface { OnWall, OnBalcony, OnGround };

struct Target {
    int number;
    double x, y, z;  // m
    TargetSurface surface;
};

const std::vector<Target>& targets()
{
    static const std::vector<Target> list = {
        {1, 0.45, 0.0, 3.15, OnWall},         {2, 11.55, 0.0, 3.15, OnWall},
        {3, 0.45, 0.0, 8.65, OnWall},         {4, 11.55, 0.0, 8.65, OnWall},
        {5, 4.8, 0.0, 6.15, OnWall},          {6, 2.55, 0.0, 0.6, OnWall},
        {7, 5.2, balconyFront, 3.65, OnBalcony}, {8, 6.8, balconyFront, 3.65, OnBalcony},
        {9, 1.5, -1.5, 0.0, OnGround},        {10, 10.5, -1.5, 0.0, OnGround},
        {11, 2.5, -3.0, 0.0, OnGround},       {12, 9.5, -3.0, 0.0, OnGround},
        {101, 7.2, 0.0, 6.15, OnWall},        {102, 9.45, 0.0, 3.15, OnWall},
        {103, 2.55, 0.0, 3.15, OnWall},       {104, 9.45, 0.0, 0.6, OnWall},
        {105, 6.0, 0.0, 8.65, OnWall},        {106, 6.0, balconyFront, 3.65, OnBalcony},
        {107, 6.0, -2.2, 0.0, OnGround},      {108, 3.5, -2.6, 0.0, OnGround},
        {109, 8.0, -2.6, 0.0, OnGround},      {110, 4.5, -1.0, 0.0, OnGround},
    };
    return list;
}

bool isControlPoint(int number)
{
    return number < 100;
}

// A black square of 0.2 m with a white disc of 0.1 m, anti-aliased over one texel.
bool paintTarget(TargetSurface surface, double a, double b, double texel, Rgb& colour)
{
    for (const Target& t : targets()) {
        if (t.surface != surface)
            continue;
        const double ta = t.x;
        const double tb = surface == OnGround ? t.y : t.z;
        if (std::fabs(a - ta) > 0.1 || std::fabs(b - tb) > 0.1)
            continue;
        const double edge = std::hypot(a - ta, b - tb) - 0.05;
        const double white = std::clamp(0.5 - edge / texel, 0.0, 1.0);
        colour = mix(Rgb{0.06, 0.06, 0.06}, Rgb{0.93, 0.93, 0.92}, white);
        return true;
    }
    return false;
}

// ---- Textures of the surfaces --------------------------------------------------------------------

Rgb brickWall(double x, double z)
{
    constexpr double course = 0.081, length = 0.25, joint = 0.011;
    const int row = int(std::floor(z / course));
    const double shifted = x + (row % 2 ? 0.5 * length : 0.0);
    const int column = int(std::floor(shifted / length));
    const double u = shifted - column * length, v = z - row * course;
    const double grain = fractal(x, z, 0.006, 3, 11);
    if (u < joint || v < joint)
        return scaled(Rgb{0.72, 0.70, 0.66}, 0.8 + 0.35 * grain);
    const double tone = lattice(column, row, 3);
    const double hue = lattice(column, row, 5);
    Rgb brick = mix(Rgb{0.62, 0.27, 0.17}, Rgb{0.74, 0.42, 0.26}, hue);
    if (tone < 0.1)
        brick = scaled(brick, 0.6);  // a burnt brick here and there
    const double weather = fractal(x, z, 0.4, 4, 7);
    return scaled(brick, (0.75 + 0.35 * tone) * (0.8 + 0.3 * grain) * (0.85 + 0.3 * weather));
}

Rgb plaster(double a, double b, uint32_t seed)
{
    const double coarse = fractal(a, b, 0.15, 4, seed);
    const double fine = fractal(a, b, 0.005, 3, seed + 100);
    return scaled(Rgb{0.86, 0.83, 0.76}, 0.78 + 0.16 * coarse + 0.14 * fine);
}

Rgb stone(double a, double b, uint32_t seed)
{
    const double coarse = fractal(a, b, 0.08, 4, seed);
    const double fine = fractal(a, b, 0.004, 2, seed + 50);
    return scaled(Rgb{0.66, 0.65, 0.63}, 0.7 + 0.25 * coarse + 0.2 * fine);
}

// Window: white frame with a mullion and a transom, glass that mirrors a blurred sky.
Rgb window(const Opening& o, double x, double z)
{
    constexpr double frame = 0.07;
    const double mid = 0.5 * (o.x0 + o.x1);
    const double transom = o.z1 - 0.33 * (o.z1 - o.z0);
    const bool onFrame = x < o.x0 + frame || x > o.x1 - frame || z < o.z0 + frame || z > o.z1 - frame ||
                         std::fabs(x - mid) < 0.5 * frame || std::fabs(z - transom) < 0.5 * frame;
    if (onFrame)
        return scaled(Rgb{0.93, 0.93, 0.91}, 0.88 + 0.12 * fractal(x, z, 0.01, 2, 21));
    const double reflection = fractal(x, z, 0.12, 4, 23);
    const double height01 = (z - o.z0) / (o.z1 - o.z0);
    Rgb glass = mix(Rgb{0.10, 0.13, 0.18}, Rgb{0.42, 0.50, 0.58}, 0.25 + 0.5 * reflection * height01);
    // A curtain behind some panes.
    if (lattice(int(o.x0 * 10), int(o.z0 * 10), 29) < 0.5 && std::fabs(x - mid) > 0.5 * frame &&
        (x < mid ? x < o.x0 + 0.28 : x > o.x1 - 0.28))
        glass = mix(glass, Rgb{0.78, 0.72, 0.60}, 0.55 + 0.2 * std::sin(x * 90.0));
    return glass;
}

Rgb door(const Opening& o, double x, double z)
{
    const double grain = fractal(x * 8.0, z * 0.6, 0.02, 4, 31);
    Rgb wood = scaled(Rgb{0.40, 0.24, 0.13}, 0.7 + 0.5 * grain);
    // Two sunk panels per leaf.
    const double mid = 0.5 * (o.x0 + o.x1);
    const double u = x < mid ? x - o.x0 : x - mid;
    const double leaf = 0.5 * (o.x1 - o.x0);
    const double v = z - o.z0, h = o.z1 - o.z0;
    const bool panelBorder = (std::fabs(u - 0.09) < 0.015 || std::fabs(u - (leaf - 0.09)) < 0.015) ||
                             std::fabs(v - 0.15) < 0.015 || std::fabs(v - 0.55 * h) < 0.015 ||
                             std::fabs(v - (h - 0.15)) < 0.015;
    if (panelBorder && u > 0.075 && u < leaf - 0.075 && v > 0.135 && v < h - 0.135)
        wood = scaled(wood, 0.6);
    if (o.z0 > 1.0 && v > 0.55 * h)  // the balcony door is glazed above
        wood = window(Opening{o.x0, o.x1, o.z0 + 0.55 * h, o.z1, false}, x, z);
    return wood;
}

// The front plane: brick with stone plinth and cornice, light surrounds round the openings, the
// windows and doors in their recess.
Rgb frontTexture(double x, double z, double texel)
{
    Rgb colour{};
    if (paintTarget(OnWall, x, z, texel, colour))
        return colour;
    for (const Opening& o : openings())
        if (x > o.x0 && x < o.x1 && z > o.z0 && z < o.z1)
            return o.door ? door(o, x, z) : window(o, x, z);
    if (z < 0.45)
        return stone(x, z, 41);
    if (z > houseHeight - 0.35)
        return plaster(x, z, 43);
    for (const Opening& o : openings())
        if (x > o.x0 - 0.12 && x < o.x1 + 0.12 && z > o.z0 - 0.12 && z < o.z1 + 0.18)
            return plaster(x, z, 45);
    return brickWall(x, z);
}

// Horizontal surfaces near the house: sills and lintels in the recesses, paving, kerb, gravel.
Rgb groundTexture(double x, double y, double texel)
{
    Rgb colour{};
    if (paintTarget(OnGround, x, y, texel, colour))
        return colour;
    if (y >= 0.0)
        return stone(x, y, 51);
    if (y > -2.5) {
        constexpr double slab = 0.3, joint = 0.008;
        const int i = int(std::floor(x / slab)), j = int(std::floor(y / slab));
        const double u = x - i * slab, v = y - j * slab;
        if (u < joint || v < joint)
            return scaled(Rgb{0.30, 0.29, 0.27}, 0.8 + 0.4 * fractal(x, y, 0.005, 2, 53));
        const double tone = lattice(i, j, 55);
        return scaled(mix(Rgb{0.58, 0.56, 0.52}, Rgb{0.70, 0.64, 0.56}, lattice(i, j, 57)),
                      (0.8 + 0.3 * tone) * (0.8 + 0.3 * fractal(x, y, 0.006, 3, 59)));
    }
    if (y > -2.65)
        return stone(x, y, 61);
    if (y > -7.0) {
        // Gravel: pebbles of random tone and size.
        const double pebble = valueNoise(x / 0.012, y / 0.012, 63);
        const double tone = lattice(int(std::floor(x / 0.012)), int(std::floor(y / 0.012)), 65);
        const double patch = fractal(x, y, 0.3, 4, 67);
        return scaled(mix(Rgb{0.55, 0.50, 0.43}, Rgb{0.78, 0.74, 0.66}, tone),
                      (0.55 + 0.45 * pebble) * (0.8 + 0.3 * patch));
    }
    const double blades = fractal(x, y, 0.006, 3, 69);
    const double patch = fractal(x, y, 0.5, 4, 71);
    return scaled(mix(Rgb{0.22, 0.36, 0.12}, Rgb{0.42, 0.52, 0.20}, patch), 0.6 + 0.6 * blades);
}

Rgb grassTexture(double x, double y, double)
{
    const double patch = fractal(x, y, 0.8, 5, 73);
    return scaled(mix(Rgb{0.22, 0.36, 0.12}, Rgb{0.45, 0.52, 0.22}, patch), 0.8 + 0.3 * fractal(x, y, 0.1, 2, 75));
}

// Balcony and step fronts: rough concrete with the balcony's targets.
Rgb concreteFront(double x, double z, double texel)
{
    Rgb colour{};
    if (paintTarget(OnBalcony, x, z, texel, colour))
        return colour;
    if (z < 0.5)
        return stone(x, z, 81);
    const double boards = 0.9 + 0.1 * std::sin(z * 2.0 * std::numbers::pi / 0.15);  // formwork marks
    return scaled(stone(x, z, 83), boards);
}

// ---- Surfaces with their texture cameras ---------------------------------------------------------

// One group of faces with one texture: its faces are perpendicular to `axis` (0 X, 1 Y, 2 Z) and take
// the texture by a near-orthographic camera looking along that axis.
struct Layer {
    QString name;
    int axis = 1;
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;  // extent in the other two coordinates (X Z, Y Z or X Y), m
    double texel = 0.01;                    // m
    std::function<Rgb(double, double, double)> paint;
    bool inModel = true;  // part of the body that holds the shipped surface model
    std::unique_ptr<TBodyRecord> body = std::make_unique<TBodyRecord>();
    std::unique_ptr<TImageRecord> texture = std::make_unique<TImageRecord>();
};

Vector3 point(int axis, double a, double b, double fixed)
{
    switch (axis) {
    case 0:
        return {fixed * metre, a * metre, b * metre};
    case 1:
        return {a * metre, fixed * metre, b * metre};
    default:
        return {a * metre, b * metre, fixed * metre};
    }
}

void addTriangle(TriangleList& list, const Vector3& p, const Vector3& q, const Vector3& r)
{
    TriangleRecord t;
    t.Vertices = {p, q, r};
    list.push_back(t);
}

// The rectangle a0..a1 x b0..b1 in the plane axis = fixed.
void addRectangle(Layer& layer, double fixed, double a0, double a1, double b0, double b1)
{
    TriangleList& list = layer.body->Triangles.Triangles;
    const int axis = layer.axis;
    addTriangle(list, point(axis, a0, b0, fixed), point(axis, a1, b0, fixed), point(axis, a1, b1, fixed));
    addTriangle(list, point(axis, a0, b0, fixed), point(axis, a1, b1, fixed), point(axis, a0, b1, fixed));
}

struct Scene {
    Layer front, sides, horizontal, balconyFronts, balconyTops, farGround;
    std::vector<Layer*> layers() { return {&front, &sides, &horizontal, &balconyFronts, &balconyTops, &farGround}; }
};

// The wall without its openings, cut into the cells of the grid of all opening edges.
void addWall(Layer& front)
{
    std::vector<double> xs{0.0, houseWidth}, zs{0.0, houseHeight};
    for (const Opening& o : openings()) {
        xs.insert(xs.end(), {o.x0, o.x1});
        zs.insert(zs.end(), {o.z0, o.z1});
    }
    for (auto* v : {&xs, &zs}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t k = 0; k + 1 < zs.size(); ++k) {
            const double cx = 0.5 * (xs[i] + xs[i + 1]), cz = 0.5 * (zs[k] + zs[k + 1]);
            const bool open = std::any_of(openings().begin(), openings().end(), [&](const Opening& o) {
                return cx > o.x0 && cx < o.x1 && cz > o.z0 && cz < o.z1;
            });
            if (!open)
                addRectangle(front, 0.0, xs[i], xs[i + 1], zs[k], zs[k + 1]);
        }
}

void buildScene(Scene& s)
{
    s.front = Layer{QStringLiteral("Front"), 1, -0.5, houseWidth + 0.5, -0.2, houseHeight + 0.2, 0.004,
                    frontTexture};
    s.sides = Layer{QStringLiteral("Sides"), 0, -1.5, houseDepth + 0.5, -0.2, houseHeight + 0.2, 0.006,
                    [](double a, double b, double) { return plaster(a, b, 91); }};
    s.horizontal = Layer{QStringLiteral("Ground"), 2, -40.0, 52.0, streetSide + 0.5, 0.5, 0.01, groundTexture};
    s.balconyFronts = Layer{QStringLiteral("Balcony"), 1, balconyX0 - 0.5, balconyX1 + 0.5, -0.1, parapetTop + 0.2,
                            0.004, concreteFront};
    s.balconyTops = Layer{QStringLiteral("Slab"), 2, balconyX0 - 0.2, balconyX1 + 0.2, balconyFront - 0.2, 0.2,
                          0.005, [](double a, double b, double) { return stone(a, b, 93); }};
    s.farGround = Layer{QStringLiteral("Far ground"), 2, -150.0, 160.0, 0.5, 150.0, 0.1, grassTexture};
    s.farGround.inModel = false;

    addWall(s.front);
    for (const Opening& o : openings()) {
        addRectangle(s.front, recess, o.x0, o.x1, o.z0, o.z1);
        addRectangle(s.sides, o.x0, 0.0, recess, o.z0, o.z1);
        addRectangle(s.sides, o.x1, 0.0, recess, o.z0, o.z1);
        addRectangle(s.horizontal, o.z0, o.x0, o.x1, 0.0, recess);
        addRectangle(s.horizontal, o.z1, o.x0, o.x1, 0.0, recess);
    }
    // The house's own sides.
    addRectangle(s.sides, 0.0, 0.0, houseDepth, 0.0, houseHeight);
    addRectangle(s.sides, houseWidth, 0.0, houseDepth, 0.0, houseHeight);
    // Two steps before the entrance.
    const double stepX0 = 5.1, stepX1 = 6.9;
    addRectangle(s.balconyFronts, -0.7, stepX0, stepX1, 0.0, 0.15);
    addRectangle(s.balconyFronts, -0.35, stepX0, stepX1, 0.15, 0.3);
    addRectangle(s.horizontal, 0.15, stepX0, stepX1, -0.7, -0.35);
    addRectangle(s.horizontal, 0.3, stepX0, stepX1, -0.35, 0.0);
    for (double x : {stepX0, stepX1}) {
        addRectangle(s.sides, x, -0.7, 0.0, 0.0, 0.15);
        addRectangle(s.sides, x, -0.35, 0.0, 0.15, 0.3);
    }
    // The balcony: a slab and a solid parapet along its front.
    addRectangle(s.balconyFronts, balconyFront, balconyX0, balconyX1, slabBottom, parapetTop);
    addRectangle(s.balconyFronts, parapetBack, balconyX0, balconyX1, slabTop, parapetTop);
    addRectangle(s.balconyTops, slabBottom, balconyX0, balconyX1, balconyFront, 0.0);
    addRectangle(s.balconyTops, slabTop, balconyX0, balconyX1, parapetBack, 0.0);
    addRectangle(s.balconyTops, parapetTop, balconyX0, balconyX1, balconyFront, parapetBack);
    for (double x : {balconyX0, balconyX1}) {
        addRectangle(s.sides, x, balconyFront, 0.0, slabBottom, slabTop);
        addRectangle(s.sides, x, balconyFront, parapetBack, slabTop, parapetTop);
    }
    // The ground: near the house finely, beyond it coarsely. Its near edge lies just in front of the
    // stations (the renderer no longer sees what lies behind a camera, but the pictures stay as made).
    addRectangle(s.horizontal, 0.0, -40.0, 52.0, streetSide + 0.5, 0.5);
    addRectangle(s.farGround, 0.0, -150.0, 160.0, 0.5, 150.0);

    for (Layer* layer : s.layers()) {
        TriangleData& mesh = layer->body->Triangles;
        mesh.TriangleCount = int(mesh.Triangles.size());
        UpdateTriangleNormals(mesh);
        layer->body->BodyTexture = layer->texture.get();
    }
}

void setRotation(Matrix3x3& R, const Vector3& x, const Vector3& y, const Vector3& z)
{
    const Vector3 columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        R(1, c + 1) = columns[c].X;
        R(2, c + 1) = columns[c].Y;
        R(3, c + 1) = columns[c].Z;
    }
}

// The texture picture of a layer, filled through its camera: every texel's ray meets the layer's
// plane, where the layer's paint gives the colour.
void bakeTexture(Layer& layer)
{
    constexpr double distance = 100000.0;  // m: near-orthographic
    // A margin of a few texels: the renderer paints hits outside the texture white.
    const int w = int(std::ceil((layer.a1 - layer.a0) / layer.texel)) + 7;
    const int h = int(std::ceil((layer.b1 - layer.b0) / layer.texel)) + 7;
    ImageParameterSet& set = layer.texture->Orientation;
    InteriorOrientation& io = set.Interior;
    io.Ck = -distance / layer.texel;  // pixel units
    io.Px = io.Py = 1.0;
    io.Sx = w;
    io.Sy = h;
    SetImageToPixelTransform(w, h, set.ImageToPixel, 1.0, 1.0);
    const double ca = 0.5 * (layer.a0 + layer.a1), cb = 0.5 * (layer.b0 + layer.b1);
    ExteriorOrientation& e = set.Exterior;
    const Vector3 centre = point(layer.axis, ca, cb, -distance);
    e.X0 = centre.X;
    e.Y0 = centre.Y;
    e.Z0 = centre.Z;
    e.CoordSystem = 2;
    // Image x along a, image y along b, looking along +axis (down for the ground).
    switch (layer.axis) {
    case 0:
        setRotation(e.RotationMatrix, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0});
        break;
    case 1:
        setRotation(e.RotationMatrix, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        break;
    default:
        e.Z0 = distance * metre;
        setRotation(e.RotationMatrix, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        break;
    }
    layer.texture->Picture = std::make_unique<TmcmImage>(w, h, IF_RGB24);
    TmcmImage& picture = *layer.texture->Picture;
    RunImageRows(h, [&](int j) {
        uint8_t* line = picture.ScanLine(j);
        for (int i = 0; i < w; ++i) {
            ImagePointRecord pixel, image;
            SetImagePointXY(pixel, i, j);
            TransformPointAffineInverse(pixel, image, set.ImageToPixel);
            ObjectPointRecord along;
            ImageRayToObject(set, image, along, 1.0, DistortionNone);
            const double d[3] = {along.X - e.X0, along.Y - e.Y0, along.Z - e.Z0};
            const double o[3] = {e.X0, e.Y0, e.Z0};
            const double t = -o[layer.axis] / d[layer.axis];  // to the plane through the layer's extent
            const double p[3] = {(o[0] + t * d[0]) / metre, (o[1] + t * d[1]) / metre, (o[2] + t * d[2]) / metre};
            double a = 0, b = 0;
            switch (layer.axis) {
            case 0:
                a = p[1];
                b = p[2];
                break;
            case 1:
                a = p[0];
                b = p[2];
                break;
            default:
                a = p[0];
                b = p[1];
                break;
            }
            const Rgb c = layer.paint(a, b, layer.texel);
            // Never quite black: black marks the sky after rendering.
            line[3 * i + 0] = uint8_t(std::clamp(std::lround(c.b * 255.0), 3L, 255L));
            line[3 * i + 1] = uint8_t(std::clamp(std::lround(c.g * 255.0), 3L, 255L));
            line[3 * i + 2] = uint8_t(std::clamp(std::lround(c.r * 255.0), 3L, 255L));
        }
    }, nullptr, nullptr);
}

// ---- Cameras and rendering -----------------------------------------------------------------------

ExteriorOrientation lookAt(const Vector3& station, const Vector3& aim, double kappa)
{
    ExteriorOrientation e;
    double omega = 0, phi = 0, k = 0;
    Matrix3x3 R;
    const Vector3 s{station.X * metre, station.Y * metre, station.Z * metre};
    const Vector3 a{aim.X * metre, aim.Y * metre, aim.Z * metre};
    LookAtOrientation(s, a, omega, phi, k, R);
    e.X0 = s.X;
    e.Y0 = s.Y;
    e.Z0 = s.Z;
    e.Omega = omega;
    e.Phi = phi;
    e.Kappa = k + kappa;
    e.RotationOrder = 0;
    e.CoordSystem = 2;
    RotationMatrix(e.RotationMatrix, 0, e.Omega, e.Phi, e.Kappa);
    return e;
}

Rgb skyColour(const ImageParameterSet& set, double column, double row)
{
    ImagePointRecord pixel, image;
    SetImagePointXY(pixel, column, row);
    TransformPointAffineInverse(pixel, image, set.ImageToPixel);
    ObjectPointRecord along;
    ImageRayToObject(set, image, along, 1.0, DistortionNone);
    const double dx = along.X - set.Exterior.X0, dy = along.Y - set.Exterior.Y0, dz = along.Z - set.Exterior.Z0;
    const double elevation = std::atan2(dz, std::hypot(dx, dy));
    const double azimuth = std::atan2(dx, dy);
    const double cloud = fractal(azimuth * 4.0, elevation * 8.0, 0.05, 5, 97);
    const Rgb blue = mix(Rgb{0.80, 0.85, 0.90}, Rgb{0.42, 0.60, 0.84}, std::clamp(elevation / 0.6, 0.0, 1.0));
    return mix(blue, Rgb{0.95, 0.95, 0.96}, std::clamp((cloud - 0.5) * 2.5, 0.0, 0.8));
}

// The picture of a camera over the scene: the renderer at 3 x 3 positions inside every pixel (a whole
// pixel number is the pixel's centre, so pixel i spans i - 1/2..i + 1/2), averaged; rays that meet
// nothing see the sky.
std::unique_ptr<TmcmImage> renderView(Scene& scene, const ImageParameterSet& camera)
{
    const int w = int(camera.Interior.Sx), h = int(camera.Interior.Sy);
    std::vector<double> sum(size_t(w) * h * 3, 0.0);
    constexpr int samples = 3;
    for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
            const double ox = (sx + 0.5) / samples - 0.5, oy = (sy + 0.5) / samples - 0.5;
            TRenderJob job;
            job.Target = camera;
            // The renderer looks through pixel position (i, r): shift it to (i + ox, r + oy).
            SetImageToPixelTransform(w, h, job.Target.ImageToPixel, camera.Interior.Px, camera.Interior.Py);
            job.Target.ImageToPixel[0] -= ox;
            job.Target.ImageToPixel[3] -= oy;
            job.Width = w;
            job.Height = h;
            job.Check3D = true;
            for (Layer* layer : scene.layers())
                job.TextureBodies.push_back(layer->body.get());
            job.TexturePicture = scene.front.texture->Picture.get();
            int status = 0;
            const std::unique_ptr<TImageRecord> result = RenderSyntheticImage(job, nullptr, nullptr, &status);
            if (!result) {
                std::fprintf(stderr, "rendering failed: %d\n", status);
                return nullptr;
            }
            const TmcmImage& picture = *result->Picture;
            RunImageRows(h, [&](int r) {
                const uint8_t* line = picture.ScanLine(r);
                double* out = &sum[size_t(r) * w * 3];
                for (int i = 0; i < w; ++i) {
                    double b = line[3 * i], g = line[3 * i + 1], red = line[3 * i + 2];
                    if (b == 0 && g == 0 && red == 0) {
                        const Rgb sky = skyColour(job.Target, i, r);
                        b = sky.b * 255.0;
                        g = sky.g * 255.0;
                        red = sky.r * 255.0;
                    }
                    out[3 * i] += b;
                    out[3 * i + 1] += g;
                    out[3 * i + 2] += red;
                }
            }, nullptr, nullptr);
        }
    auto picture = std::make_unique<TmcmImage>(w, h, IF_RGB24);
    for (int r = 0; r < h; ++r) {
        uint8_t* line = picture->ScanLine(r);
        for (int k = 0; k < 3 * w; ++k)
            line[k] = uint8_t(std::clamp(std::lround(sum[size_t(r) * w * 3 + k] / (samples * samples)), 0L, 255L));
    }
    return picture;
}

// ---- Visibility of the targets -------------------------------------------------------------------

// Does the segment from p to q pass through a triangle (ends excluded)?
bool segmentBlocked(const Vector3& p, const Vector3& q, const TriangleList& triangles)
{
    const Vector3 d{q.X - p.X, q.Y - p.Y, q.Z - p.Z};
    for (const TriangleRecord& t : triangles) {
        const Vector3& v0 = t.Vertices[0];
        const Vector3 e1{t.Vertices[1].X - v0.X, t.Vertices[1].Y - v0.Y, t.Vertices[1].Z - v0.Z};
        const Vector3 e2{t.Vertices[2].X - v0.X, t.Vertices[2].Y - v0.Y, t.Vertices[2].Z - v0.Z};
        const Vector3 h{d.Y * e2.Z - d.Z * e2.Y, d.Z * e2.X - d.X * e2.Z, d.X * e2.Y - d.Y * e2.X};
        const double det = e1.X * h.X + e1.Y * h.Y + e1.Z * h.Z;
        if (std::fabs(det) < 1e-12)
            continue;
        const Vector3 s{p.X - v0.X, p.Y - v0.Y, p.Z - v0.Z};
        const double u = (s.X * h.X + s.Y * h.Y + s.Z * h.Z) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const Vector3 qv{s.Y * e1.Z - s.Z * e1.Y, s.Z * e1.X - s.X * e1.Z, s.X * e1.Y - s.Y * e1.X};
        const double v = (d.X * qv.X + d.Y * qv.Y + d.Z * qv.Z) / det;
        if (v < 0.0 || u + v > 1.0)
            continue;
        const double t01 = (e2.X * qv.X + e2.Y * qv.Y + e2.Z * qv.Z) / det;
        if (t01 > 1e-6 && t01 < 1.0 - 1e-3)
            return true;
    }
    return false;
}

// Seen in the picture well enough to be measured: inside it with a margin, not hidden, seen at
// less than 75 degrees from the target's normal and at least 3 pixels across its disc.
bool measurable(const Target& t, const ImageParameterSet& set, const ImagePointRecord& pixel, Scene& scene)
{
    if (pixel.X < 20 || pixel.Y < 20 || pixel.X > width - 20 || pixel.Y > height - 20)
        return false;
    const Vector3 p{t.x * metre, t.y * metre, t.z * metre};
    const Vector3 c{set.Exterior.X0, set.Exterior.Y0, set.Exterior.Z0};
    const Vector3 normal = t.surface == OnGround ? Vector3{0, 0, 1} : Vector3{0, -1, 0};
    const Vector3 view{c.X - p.X, c.Y - p.Y, c.Z - p.Z};
    const double distance = std::sqrt(view.X * view.X + view.Y * view.Y + view.Z * view.Z);
    const double cosine = (view.X * normal.X + view.Y * normal.Y + view.Z * normal.Z) / distance;
    if (cosine < std::cos(75.0 * std::numbers::pi / 180.0))
        return false;
    if (0.1 * metre * principalDistance / distance / pixelSize * cosine < 3.0)
        return false;
    for (Layer* layer : scene.layers())
        if (segmentBlocked(c, p, layer->body->Triangles.Triangles))
            return false;
    return true;
}

// ---- Project -------------------------------------------------------------------------------------

// The object file names the mesh file as it was written; the example names it by its file name, which
// is read from the object file's folder wherever the example is copied.
bool meshBesideObjects(const QString& path)
{
    const QString key = QStringLiteral("Triangles ");
    return EditTextLines(path, [&key](QString& l) {
        if (l.startsWith(key))
            l = key + QFileInfo(l.mid(key.size())).fileName();
    });
}

struct Station {
    Vector3 position, aim;
    double kappa;
    const char* description;
};

int makePictures(Scene& scene, const QDir& folder)
{
    // Start picture: the house from the left, as on the start screen and in the About box.
    {
        ImageParameterSet set;
        SetDigitalCameraInterior(set.Interior, 305, 300, 0.02, 6.0);
        set.Exterior = lookAt({-3.0, streetSide, 2.2}, {5.2, 0.0, 4.2}, 0.0);
        std::unique_ptr<TmcmImage> picture = renderView(scene, set);
        if (!picture)
            return 1;
        picture->SetQuality(92);
        if (picture->SaveToFile(folder.filePath(QStringLiteral("TevoHello.jpg"))) != 0)
            return 1;
    }
    // Background behind the image windows: a wide frontal view, pale so that the windows stand out.
    {
        ImageParameterSet set;
        SetDigitalCameraInterior(set.Interior, 1600, 900, 0.005, 5.2);
        set.Exterior = lookAt({6.0, streetSide, 4.2}, {6.0, 0.0, 4.6}, 0.0);
        std::unique_ptr<TmcmImage> picture = renderView(scene, set);
        if (!picture)
            return 1;
        for (int r = 0; r < picture->Height(); ++r) {
            uint8_t* line = picture->ScanLine(r);
            for (int i = 0; i < picture->Width(); ++i) {
                uint8_t* p = line + 3 * i;
                const double grey = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
                for (int k = 0; k < 3; ++k) {
                    const double muted = 0.5 * p[k] + 0.5 * grey;
                    p[k] = uint8_t(std::lround(0.45 * muted + 0.55 * 236.0));
                }
            }
        }
        picture->SetQuality(85);
        if (picture->SaveToFile(folder.filePath(QStringLiteral("TevoBg.jpg"))) != 0)
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tevo_make_facade <example folder> [<picture folder>]\n");
        return 64;
    }
    QDir folder;
    if (!StartExampleProject(argv[1], folder))
        return 1;

    Scene scene;
    buildScene(scene);
    for (Layer* layer : scene.layers())
        bakeTexture(*layer);

    if (argc > 2) {
        const QDir pictures(QString::fromLocal8Bit(argv[2]));
        if (makePictures(scene, pictures) != 0) {
            std::fprintf(stderr, "writing the start and background pictures failed\n");
            return 1;
        }
    }

    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("FacadeCamera");
    camera->FormatName = QStringLiteral("mm");
    SetDigitalCameraInterior(camera->Interior, width, height, pixelSize, principalDistance);
    // A little barrel distortion (about 3 pixels in the corners) and an offset principal point.
    camera->Interior.Xh = 0.012;
    camera->Interior.Yh = -0.008;
    camera->Interior.A1 = -1.2e-4;
    TCameraRecord* facadeCamera = AddProjectCamera(std::move(camera));

    TBodyRecord* control = NewPointBody(QStringLiteral("Control points"));
    TBodyRecord* check = NewPointBody(QStringLiteral("Check points"));
    for (const Target& t : targets()) {
        ObjectPointRecord p;
        SetObjectPoint(t.number, p, t.x * metre, t.y * metre, t.z * metre);
        AddPointXYZ(*(isControlPoint(t.number) ? control : check)->Points, p);
    }
    // The surface of the house and the ground before it, for orthophotos and monoplotting.
    TBodyRecord* model = NewPointBody(QStringLiteral("Facade model"));
    // The orthophoto and monoplotting take the first triangle a line meets in list order: what stands
    // before the wall (the steps' and the balcony's fronts) comes first, or the wall behind it wins.
    TriangleList& surface = model->Triangles.Triangles;
    std::vector<Layer*> modelLayers = scene.layers();
    std::stable_partition(modelLayers.begin(), modelLayers.end(), [&](const Layer* l) { return l == &scene.balconyFronts; });
    for (Layer* layer : modelLayers)
        if (layer->inModel)
            surface.insert(surface.end(), layer->body->Triangles.Triangles.begin(), layer->body->Triangles.Triangles.end());
    model->Triangles.TriangleCount = int(model->Triangles.Triangles.size());
    UpdateTriangleNormals(model->Triangles);
    UpdateBodyExtents(*model);
    CurrentObject = control;

    const Station stations[] = {
        {{0.0, streetSide, 1.6}, {6.0, 0.0, 3.6}, 0.0, "Left, standing"},
        {{6.0, streetSide - 0.3, 1.7}, {6.0, 0.0, 4.2}, 0.0, "Centre, standing"},
        {{12.0, streetSide, 1.6}, {6.0, 0.0, 3.6}, 0.0, "Right, standing"},
        {{-1.0, streetSide - 0.2, 5.0}, {6.0, 0.0, 3.2}, 0.0, "Left, first floor opposite"},
        {{13.0, streetSide, 5.2}, {6.0, 0.0, 3.2}, 0.0, "Right, first floor opposite"},
        {{6.5, streetSide - 0.4, 6.0}, {6.0, 0.0, 3.6}, 0.35, "Centre, second floor opposite, camera tilted"},
        {{5.0, streetSide, 4.5}, {5.0, 0.0, 4.5}, 0.0, "Stereo pair, left"},
        {{7.0, streetSide, 4.5}, {7.0, 0.0, 4.5}, 0.0, "Stereo pair, right"},
    };
    const QString truthPath = folder.filePath(QStringLiteral("facade-true.ori"));
    for (int k = 0; k < int(std::size(stations)); ++k) {
        const Station& st = stations[k];
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k + 1;
        image->ImageFile = folder.filePath(QStringLiteral("facade%1.jpg").arg(k + 1));
        image->ImageDescription = QString::fromLatin1(st.description);
        AssignCameraToImage(facadeCamera, image.get());

        ImageParameterSet truth = image->Orientation;
        SetImageToPixelTransform(width, height, truth.ImageToPixel, pixelSize, pixelSize);
        truth.Exterior = lookAt(st.position, st.aim, st.kappa);

        std::unique_ptr<TmcmImage> picture = renderView(scene, truth);
        if (!picture)
            return 1;
        picture->SetQuality(85);
        if (picture->SaveToFile(image->ImageFile) != 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(image->ImageFile));
            return 1;
        }

        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        int controlSeen = 0;
        for (const Target& t : targets()) {
            ObjectPointRecord p;
            SetObjectPoint(t.number, p, t.x * metre, t.y * metre, t.z * metre);
            ImagePointRecord q, pixel;
            if (!ProjectObjectPoint(truth, p, q, true, pixel) || !measurable(t, truth, pixel, scene))
                continue;
            // As read by an operator: to a fiftieth of a pixel.
            q.X = std::round(q.X * 1e4) / 1e4;
            q.Y = std::round(q.Y * 1e4) / 1e4;
            q.PointNumber = t.number;
            AddPointXY(*image->ImagePoints, q);
            controlSeen += isControlPoint(t.number);
        }
        std::printf("image %d: %d image points, %d control points\n", k + 1, image->ImagePoints->Count, controlSeen);

        int status = 0;
        WriteOrientationFile(truthPath, k > 0, ofKeywordBlock, k + 1, truth.Exterior, status);
        if (status != 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(truthPath));
            return 1;
        }

        // Approximate values for the resection.
        image->Orientation.Exterior =
            ApproximateOrientation(truth.Exterior, 0.4 * metre, -0.5 * metre, 0.3 * metre, 0.03, -0.04, 0.05);
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    // The stereo pair as a model of its own, to be oriented by the student.
    const QString pairName = QStringLiteral("Stereo pair");
    auto pair = std::make_unique<TModelRecord>();
    pair->ModelName = pairName;
    pair->LeftImage = GetImageRecord(ProjectImages, 7);
    pair->RightImage = GetImageRecord(ProjectImages, 8);
    ProjectModels.Add(pairName, std::move(pair));

    const QStringList description{
        QStringLiteral("Facade project: a brick house of 12 x 9 m with recessed windows, a balcony and steps,"),
        QStringLiteral("six convergent images (1 to 6) and a normal-case stereo pair (7, 8), twelve control points"),
        QStringLiteral("(1 to 12) and ten check points (101 to 110); the images carry approximate orientations.")};
    if (!WriteExampleProject(folder, QStringLiteral("facade.tvj"), description) ||
        !meshBesideObjects(folder.filePath(QStringLiteral("facade.xyz"))))
        return 1;
    return 0;
}
