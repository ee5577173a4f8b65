#include <gtest/gtest.h>

#include "BodyFixtures.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "Rectification.h"
#include "RectificationScene.h"
#include "Settings.h"
#include "Triangulation.h"

#include <QRect>

#include <cmath>
#include <memory>

// The checkerboard draped over gentle hills (up to 8 cm) and photographed obliquely: an orthophoto
// shows the board square again, whether the heights come from a grid or from a mesh.

namespace {

double Hills(double X, double Y) { return 0.08 * std::sin(5.0 * X) * std::cos(4.0 * Y); }

constexpr double kU0 = 0.05, kV0 = 0.05, kStep = 0.002;
constexpr int kWidth = 550, kHeight = 400;

// Grid and mesh of the hills: 1 cm spacing over X -0.1..1.3, Y -0.1..1.0.
constexpr double kGridX0 = -0.1, kGridY0 = -0.1;

struct Terrain {
    std::unique_ptr<TPointCloud> grid;
    TBodyRecord body;  // its mesh: two triangles per grid cell, with a grid index in plane XY
};

std::unique_ptr<TPointCloud> HillGrid(double spacing, int columns, int rows) {
    return MakeGridCloud(columns, rows, spacing, spacing, kGridX0, kGridY0, 2, Hills);  // row by row
}

void FillMesh(TriangleData& mesh, const TPointCloud& grid) {
    const int columns = grid.PointCloudWidth, rows = grid.PointCloudHeight;
    const auto vertex = [&](int c, int r) {
        const PointCloudPoint& p = grid.CloudPoints[size_t(r) * columns + c];
        return Vector3{p.X, p.Y, p.Z};
    };
    mesh.Triangles.clear();
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            TriangleRecord a, b;
            a.Vertices = {vertex(c, r), vertex(c + 1, r), vertex(c + 1, r + 1)};
            b.Vertices = {vertex(c, r), vertex(c + 1, r + 1), vertex(c, r + 1)};
            mesh.Triangles.push_back(a);
            mesh.Triangles.push_back(b);
        }
    mesh.TriangleCount = int(mesh.Triangles.size());
    mesh.MinPoint = grid.MinPoint;
    mesh.MaxPoint = grid.MaxPoint;
    UpdateTriangleNormals(mesh);
}

const Terrain& TheTerrain() {
    static const std::unique_ptr<Terrain> terrain = [] {
        auto t = std::make_unique<Terrain>();
        t->grid = HillGrid(0.01, 141, 111);
        FillMesh(t->body.Triangles, *t->grid);
        t->body.Triangles.GridCellWidth = t->body.Triangles.GridCellHeight = 0.02;
        int cells = 0;
        BuildTriangleGrid(0, &t->body, cells);
        EXPECT_GT(cells, 0);
        return t;
    }();
    return *terrain;
}

const std::vector<TImageRecord*>& HillPhotographs() {
    static std::vector<std::unique_ptr<TImageRecord>> owned;
    static std::vector<TImageRecord*> images;
    if (images.empty())
        for (int station : {0, 2}) {
            owned.push_back(scene::PhotographBoard(station, Hills));
            images.push_back(owned.back().get());
        }
    return images;
}

std::unique_ptr<TImageRecord> OrthoTarget(int width = kWidth, int height = kHeight) {
    auto target = std::make_unique<TImageRecord>();
    target->Picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    return target;
}

RectificationParameters OrthoRun(TImageRecord* image, TImageRecord* target, int code, double planeHeight) {
    RectificationParameters p;
    p.Images = {image};
    p.Target = target;
    p.Area.SpacingX = p.Area.SpacingY = kStep;
    p.Area.MinX = kU0;
    p.Area.MinY = kV0;
    p.Area.MaxX = kU0 + (kWidth - 0.5) * kStep;
    p.Area.MaxY = kV0 + (kHeight - 0.5) * kStep;
    p.Area.MinZ = planeHeight;
    p.Resampling = 1;
    p.FillColor = ComposeColor(255, 255, 255);
    p.Window = QRect(0, 0, target->Picture->Width(), target->Picture->Height());
    p.Options.RectificationMethod = std::uint8_t(code);
    p.DistortionFlags = scene::kFlags;
    p.Dtm = TheTerrain().grid.get();
    p.TinGrid = &TheTerrain().body.Triangles;
    return p;
}

double WorstCornerError(const TmcmImage& picture, int& found) {
    double worst = 0.0;
    found = 0;
    for (int l = 1; l < scene::kSquaresY; ++l)
        for (int k = 1; k < scene::kSquaresX; ++k) {
            const double X = k * scene::kSquare, Y = l * scene::kSquare;
            double column = 0, row = 0;
            if (!scene::MeasureCorner(picture, kU0, kV0, kStep, X, Y, column, row)) continue;
            ++found;
            worst = std::max(worst, std::hypot(column - (X - kU0) / kStep, row - (Y - kV0) / kStep));
        }
    return worst;
}

// Largest difference between a pixel of a and the closest value among b's pixels within one pixel.
int DifferenceWithinOnePixel(const TmcmImage& a, const TmcmImage& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            int best = 256;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= b.Width() || yy >= b.Height()) continue;
                    best = std::min(best, std::abs(int(a.ScanLine(y)[x]) - int(b.ScanLine(yy)[xx])));
                }
            worst = std::max(worst, best);
        }
    return worst;
}

class RectificationOrthophoto : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        ResetRectificationThreads();
    }
    void TearDown() override {
        ResetSettings();
        ResetRectificationThreads();
    }
};

}  // namespace

TEST_F(RectificationOrthophoto, HeightGridAndMeshOfTheSameSurfaceAgree) {
    const int corners = (scene::kSquaresX - 1) * (scene::kSquaresY - 1);
    for (TImageRecord* image : HillPhotographs()) {
        SCOPED_TRACE(image->ImageNumber);
        const auto grid = OrthoTarget();
        ASSERT_EQ(RectifyImages(OrthoRun(image, grid.get(), rmOrthophotoDTM, 0.0), nullptr), 0);
        int found = 0;
        EXPECT_LT(WorstCornerError(*grid->Picture, found), 0.5);
        EXPECT_EQ(found, corners);

        // The mesh is met along the plane normal from any plane height, 100 included.
        for (double height : {0.0, 100.0, -3.0}) {
            SCOPED_TRACE(height);
            const auto mesh = OrthoTarget();
            ASSERT_EQ(RectifyImages(OrthoRun(image, mesh.get(), rmOrthophotoTIN, height), nullptr), 0);
            EXPECT_LT(WorstCornerError(*mesh->Picture, found), 0.5);
            EXPECT_EQ(found, corners);
            EXPECT_LE(DifferenceWithinOnePixel(*grid->Picture, *mesh->Picture), 2);
            EXPECT_LE(DifferenceWithinOnePixel(*mesh->Picture, *grid->Picture), 2);
        }

        // Without the heights the relief displaces the corners by pixels.
        const auto flat = OrthoTarget();
        ASSERT_EQ(RectifyImages(OrthoRun(image, flat.get(), rmExteriorOrientation, 0.0), nullptr), 0);
        EXPECT_GT(WorstCornerError(*flat->Picture, found), 2.0);
    }
}

TEST_F(RectificationOrthophoto, PixelsWithoutHeightOrSurfaceKeepTheFill) {
    TImageRecord* image = HillPhotographs()[0];
    struct Case {
        const char* name;
        int code;
        int plane;
        double minX;  // the area's left edge
        bool anyWritten;
    };
    const Case cases[] = {
        // The grid and the mesh end at X = 1.3: the right part of this area has no heights.
        {"height grid beyond its edge", rmOrthophotoDTM, 0, 0.5, true},
        {"mesh beyond its edge", rmOrthophotoTIN, 0, 0.5, true},
        {"mesh over the fitted plane", rmOrthophotoTIN, 3, kU0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = OrthoTarget();
        auto p = OrthoRun(image, target.get(), c.code, 0.0);
        p.Area.MinX = c.minX;
        p.Area.MaxX = c.minX + (kWidth - 0.5) * kStep;
        p.Options.CoordinatePlane = std::uint8_t(c.plane);
        // A fitted plane Z = 0 with its reference points on the axes.
        p.Element.PlaneC = 1.0;
        p.Element.StartPoints[1].X = 1.0;
        p.Element.StartPoints[2].Y = 1.0;
        ASSERT_EQ(RectifyImages(p, nullptr), 0);
        const int beyond = int((1.3 - c.minX) / kStep) + 2;  // first column past the grid
        int written = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool fill = target->Picture->ScanLine(y)[x] == 255;
                written += !fill;
                if (x >= beyond) EXPECT_TRUE(fill) << x << "," << y;
            }
        EXPECT_EQ(written > 0, c.anyWritten);
    }
}

TEST_F(RectificationOrthophoto, MeshPointsOfEveryEvaluatedPixelAndImage) {
    // Single-image mode over two images: a hit that the first image covers is recorded once, a
    // pixel off the mesh once per image.
    const auto target = OrthoTarget(4, 3);
    auto p = OrthoRun(HillPhotographs()[0], target.get(), rmOrthophotoTIN, 5.0);
    p.Images = HillPhotographs();
    p.Area.SpacingX = 0.3;  // columns at X = 0.5, 0.8, 1.1 on the mesh and 1.4 off it
    p.Area.SpacingY = 0.2;
    p.Area.MinX = 0.5;
    p.Area.MinY = 0.2;
    p.Area.MaxX = p.Area.MaxY = 2.0;
    p.Window = QRect(QPoint(0, 0), QPoint(3, 2));
    TPointCloud points;
    p.PointsOut = &points;
    SetRectificationThreads(8);  // the points keep their order all the same
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    ASSERT_EQ(points.CloudCount, 3 * (3 + 2));
    int k = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            const double X = 0.5 + 0.3 * j, Y = 0.2 + 0.2 * i;
            const int copies = j < 3 ? 1 : 2;
            for (int c = 0; c < copies; ++c, ++k) {
                const PointCloudPoint& q = points.CloudPoints[size_t(k)];
                EXPECT_NEAR(q.X, X, 1e-9);
                EXPECT_NEAR(q.Y, Y, 1e-9);
                EXPECT_NEAR(q.Z, j < 3 ? Hills(X, Y) : 5.0, 1e-4) << j << "," << i;
            }
        }
}

TEST_F(RectificationOrthophoto, SingleImageGivesWhatTheGeneralRunGives) {
    // 2 cm pixels over a 5 cm grid and its mesh: the single-image entry point searches the triangles
    // in list order, the general run through the mesh's grid index; both must give the same picture.
    TImageRecord* image = HillPhotographs()[1];
    const auto coarse = HillGrid(0.05, 29, 23);
    TBodyRecord body;
    FillMesh(body.Triangles, *coarse);
    body.Triangles.GridCellWidth = body.Triangles.GridCellHeight = 0.1;
    int cells = 0;
    BuildTriangleGrid(0, &body, cells);
    ASSERT_GT(cells, 0);

    constexpr int width = 55, height = 40;
    FunctionSettings.ResamplingType = 1;
    LayoutSettings.ImageCorrections = scene::kFlags;
    LayoutSettings.BackgroundColor = ComposeColor(255, 255, 255);
    PointListSettings area;
    area.MinX = kU0;
    area.MinY = kV0;
    area.MaxX = kU0 + width * 0.02;
    area.MaxY = kV0 + height * 0.02;
    area.MinZ = 100.0;  // the mesh is met from any plane height

    for (int code : {int(rmOrthophotoDTM), int(rmOrthophotoTIN)}) {
        SCOPED_TRACE(code);
        FunctionSettings.RectificationOptions.RectificationMethod = std::uint8_t(code);
        const auto single = OrthoTarget(width, height);
        TPointCloud points;
        const bool mesh = code == rmOrthophotoTIN;
        ASSERT_EQ(RectifySingleImage(image, single.get(), area, mesh ? nullptr : coarse.get(),
                                     mesh ? &body.Triangles.Triangles : nullptr, &points, nullptr),
                  0);

        const auto general = OrthoTarget(width, height);
        auto p = OrthoRun(image, general.get(), code, 100.0);
        p.Area.SpacingX = p.Area.SpacingY = 0.02;
        p.Area.MaxX = kU0 + (width - 0.5) * 0.02;
        p.Area.MaxY = kV0 + (height - 0.5) * 0.02;
        p.Dtm = coarse.get();
        p.TinGrid = &body.Triangles;
        ASSERT_EQ(RectifyImages(p, nullptr), 0);

        int covered = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int a = single->Picture->ScanLine(y)[x], b = general->Picture->ScanLine(y)[x];
                EXPECT_LE(std::abs(a - b), 1) << x << "," << y << " " << a << " " << b;
                covered += a != 255;
            }
        EXPECT_EQ(covered, width * height);

        if (!mesh)
            continue;
        // Every pixel's mesh point, row by row, on the surface.
        ASSERT_EQ(points.CloudCount, width * height);
        EXPECT_EQ(points.PointCloudWidth, width);
        EXPECT_EQ(points.PointCloudHeight, height);
        EXPECT_DOUBLE_EQ(points.PointCloudRasterX, 0.02);
        for (int i = 0; i < height; i += 13)
            for (int j = 0; j < width; j += 11) {
                const PointCloudPoint& q = points.CloudPoints[size_t(i) * width + size_t(j)];
                EXPECT_NEAR(q.X, kU0 + j * 0.02, 1e-9);
                EXPECT_NEAR(q.Y, kV0 + i * 0.02, 1e-9);
                EXPECT_NEAR(q.Z, Hills(q.X, q.Y), 2e-3);
            }
    }
}
