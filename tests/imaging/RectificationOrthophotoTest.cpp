/*
 * Tests that orthophoto rectification of oblique photographs of a checkerboard draped over
 * sinusoidal hills restores the board's square layout. The terrain is a grid point cloud plus a
 * triangle mesh built from the same nodes, and the two photographs are each made once and cached
 * in function-local statics. OrthoRun wires one image, a target, the method code and both height
 * sources into a RectificationParameters that each test then adjusts. The tests check measured
 * corner positions, agreement between grid and mesh results, which pixels keep the fill, the mesh
 * points reported per pixel, and pixel-exact equality with per-pixel reference implementations.
 * The fixture resets global settings and the rectification thread count around every test, because
 * several tests change them.
 */
#include <gtest/gtest.h>

#include "BodyFixtures.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "Rectification.h"
#include "RectificationReference.h"
#include "RectificationScene.h"
#include "Trans2D.h"
#include "Transform2D.h"
#include "Settings.h"
#include "Triangulation.h"

#include <QRect>

#include <cmath>
#include <memory>

// The checkerboard draped over gentle hills (up to 8 cm) and photographed obliquely: an orthophoto
// shows the board square again, whether the heights come from a grid or from a mesh.

namespace {

// Heights stay within ±0.08 (8 cm): for example X = π/10, Y = 0 gives 0.08·sin(π/2)·cos(0) = 0.08,
// and every point with X = 0 has height 0.
double Hills(double X, double Y) { return 0.08 * std::sin(5.0 * X) * std::cos(4.0 * Y); }

// Pixel column c of the orthophoto sits at X = kU0 + c·kStep, so column 100 is at X = 0.05 +
// 100·0.002 = 0.25; rows map to Y the same way.
constexpr double kU0 = 0.05, kV0 = 0.05, kStep = 0.002;
constexpr int kWidth = 550, kHeight = 400;

// Grid and mesh of the hills: 1 cm spacing over X -0.1..1.3, Y -0.1..1.0.
constexpr double kGridX0 = -0.1, kGridY0 = -0.1;

// Both members describe the same surface; the mesh vertices are copies of grid points, so the two
// agree exactly at the nodes.
struct Terrain {
    std::unique_ptr<TPointCloud> grid;
    TBodyRecord body;  // its mesh: two triangles per grid cell, with a grid index in plane XY
};

std::unique_ptr<TPointCloud> HillGrid(double spacing, int columns, int rows) {
    return MakeGridCloud(columns, rows, spacing, spacing, kGridX0, kGridY0, 2, Hills);  // row by row
}

// Reads the grid row by row (index r·columns + c) and splits every cell along its diagonal from
// (c, r) to (c+1, r+1); 141×111 nodes give 140·110·2 = 30800 triangles. The list is cleared first,
// so refilling a mesh never duplicates triangles.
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
    // The count field is kept in step with the vector, and the bounding box is taken from the grid
    // because the vertices are the grid's points.
    mesh.TriangleCount = int(mesh.Triangles.size());
    mesh.MinPoint = grid.MinPoint;
    mesh.MaxPoint = grid.MaxPoint;
    // Normals are computed only after every triangle exists.
    UpdateTriangleNormals(mesh);
}

// Built once on first use and shared by every test in the process. Index cells of 0.02 span 2×2
// mesh cells; the EXPECT inside the initializer reports against whichever test first calls this.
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

// Photographs stations 0 and 2 only while the list is empty, so later calls return the same two
// pointers; owned keeps the records alive, and index 0 is station 0, index 1 station 2.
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

// Each target is an 8-bit grey picture that defaults to the orthophoto size used by
// WorstCornerError.
std::unique_ptr<TImageRecord> OrthoTarget(int width = kWidth, int height = kHeight) {
    auto target = std::make_unique<TImageRecord>();
    target->Picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    return target;
}

// Both height sources are always attached; the method code decides which one the run uses. The
// window spans the whole target and resampling 1 is used unless a test overrides it.
RectificationParameters OrthoRun(TImageRecord* image, TImageRecord* target, int code, double planeHeight) {
    RectificationParameters p;
    p.Images = {image};
    p.Target = target;
    p.Area.SpacingX = p.Area.SpacingY = kStep;
    p.Area.MinX = kU0;
    p.Area.MinY = kV0;
    // The maximum lies half a step past the last pixel centre: 0.05 + 549.5·0.002 = 1.149 for
    // column 549 at 1.148.
    p.Area.MaxX = kU0 + (kWidth - 0.5) * kStep;
    p.Area.MaxY = kV0 + (kHeight - 0.5) * kStep;
    // The plane height goes into MinZ; the mesh method is expected to reach the surface from any
    // such height.
    p.Area.MinZ = planeHeight;
    p.Area.PixelWidth = target->Picture->Width();
    p.Area.PixelHeight = target->Picture->Height();
    p.Resampling = 1;
    p.FillColor = ComposeColor(255, 255, 255);
    p.Window = QRect(0, 0, target->Picture->Width(), target->Picture->Height());
    p.Options.RectificationMethod = std::uint8_t(code);
    p.DistortionFlags = scene::kFlags;
    p.Dtm = TheTerrain().grid.get();
    p.TinGrid = &TheTerrain().body.Triangles;
    return p;
}

// For each interior board corner (k, l), the expected column is (X - kU0)/kStep: a corner at X =
// 0.25 belongs at column (0.25 - 0.05)/0.002 = 100. Corners that MeasureCorner cannot locate are
// skipped, so callers must also check found, or a blank picture would score 0.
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
            // 256 is above any 8-bit difference, so the first neighbour inside b always replaces
            // it; neighbours outside b are skipped. Only the first byte of each pixel is compared,
            // and the measure is not symmetric, so callers apply it both ways.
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
    // Tests change FunctionSettings, LayoutSettings and the thread count; resetting both before
    // and after keeps one test's values from reaching the next.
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
    // Interior corners only: a board of kSquaresX by kSquaresY squares has
    // (kSquaresX-1)·(kSquaresY-1) of them, the same set WorstCornerError visits.
    const int corners = (scene::kSquaresX - 1) * (scene::kSquaresY - 1);
    for (TImageRecord* image : HillPhotographs()) {
        SCOPED_TRACE(image->ImageNumber);
        const auto grid = OrthoTarget();
        // The grid orthophoto at plane height 0 is the baseline that each mesh result is compared
        // with.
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
            // Two grey levels within a one-pixel shift, checked in both directions, allows small
            // interpolation differences between the two height sources.
            EXPECT_LE(DifferenceWithinOnePixel(*grid->Picture, *mesh->Picture), 2);
            EXPECT_LE(DifferenceWithinOnePixel(*mesh->Picture, *grid->Picture), 2);
        }

        // Without the heights the relief displaces the corners by pixels.
        const auto flat = OrthoTarget();
        // With exterior orientation alone the heights are not used, so the relief has to move some
        // corner by more than 2 pixels.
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
        int status;
    };
    const Case cases[] = {
        // The grid and the mesh end at X = 1.3: the right part of this area has no heights.
        {"height grid beyond its edge", rmOrthophotoDTM, 0, 0.5, true, 0},
        {"mesh beyond its edge", rmOrthophotoTIN, 0, 0.5, true, 0},
        // No normal to follow: refused, nothing written.
        {"mesh over the fitted plane", rmOrthophotoTIN, 3, kU0, false, kRectificationMethodNotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = OrthoTarget();
        // The target starts white, the same as the fill colour, so any pixel still at 255 was
        // either untouched or filled.
        target->Picture->Fill(ComposeColor(255, 255, 255));
        auto p = OrthoRun(image, target.get(), c.code, 0.0);
        // Shifting the area to start at 0.5 makes it end at 0.5 + 549.5·0.002 = 1.599, beyond the
        // terrain's edge at 1.3.
        p.Area.MinX = c.minX;
        p.Area.MaxX = c.minX + (kWidth - 0.5) * kStep;
        p.Options.CoordinatePlane = std::uint8_t(c.plane);
        // A fitted plane Z = 0 with its reference points on the axes.
        p.Element.PlaneC = 1.0;
        p.Element.StartPoints[1].X = 1.0;
        p.Element.StartPoints[2].Y = 1.0;
        ASSERT_EQ(RectifyImages(p, nullptr), c.status);
        // For minX 0.5, columns from int(0.8/0.002) + 2 = 402 onward lie past X = 1.3, with two
        // columns of margin. For minX kU0 the value is 627, beyond the target, so that case checks
        // only that nothing was written.
        const int beyond = int((1.3 - c.minX) / kStep) + 2;  // first column past the grid
        int written = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool fill = target->Picture->ScanLine(y)[x] == 255;
                written += !fill;
                if (x >= beyond) EXPECT_TRUE(fill) << x << "," << y;
            }
        // The refused case must leave every pixel at the fill; the edge cases must write their
        // covered part.
        EXPECT_EQ(written > 0, c.anyWritten);
    }
}

TEST_F(RectificationOrthophoto, MeshPointsOfEveryEvaluatedPixelAndImage) {
    // Single-image mode over two images: a hit that the first image covers is recorded once, a
    // pixel off the mesh once per image.
    const auto target = OrthoTarget(4, 3);
    // A plane height of 5.0 becomes the Z reported for pixels that miss the mesh.
    auto p = OrthoRun(HillPhotographs()[0], target.get(), rmOrthophotoTIN, 5.0);
    p.Images = HillPhotographs();
    p.Area.SpacingX = 0.3;  // columns at X = 0.5, 0.8, 1.1 on the mesh and 1.4 off it
    p.Area.SpacingY = 0.2;
    p.Area.MinX = 0.5;
    p.Area.MinY = 0.2;
    p.Area.MaxX = p.Area.MaxY = 2.0;
    // QRect with two corner points includes both, so the window is 4×3, the whole target.
    p.Window = QRect(QPoint(0, 0), QPoint(3, 2));
    TPointCloud points;
    p.PointsOut = &points;
    SetRectificationThreads(8);  // the points keep their order all the same
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    // Each of the 3 rows gives three mesh hits recorded once, plus the off-mesh column at X = 1.4
    // recorded once per image, so 3·(3 + 2) = 15 points.
    ASSERT_EQ(points.CloudCount, 3 * (3 + 2));
    int k = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            const double X = 0.5 + 0.3 * j, Y = 0.2 + 0.2 * i;
            // Column j = 3 (X = 1.4) is past the mesh edge at 1.3, so it appears twice, once for
            // each image.
            const int copies = j < 3 ? 1 : 2;
            for (int c = 0; c < copies; ++c, ++k) {
                const PointCloudPoint& q = points.CloudPoints[size_t(k)];
                EXPECT_NEAR(q.X, X, 1e-9);
                EXPECT_NEAR(q.Y, Y, 1e-9);
                // Hits must lie on the surface within 1e-4; the off-mesh copies keep the plane
                // height.
                EXPECT_NEAR(q.Z, j < 3 ? Hills(X, Y) : 5.0, 1e-4) << j << "," << i;
            }
        }
}

TEST_F(RectificationOrthophoto, SingleImageGivesWhatTheGeneralRunGives) {
    // 2 cm pixels over a 5 cm grid and its mesh: the single-image entry point searches the triangles
    // in list order, the general run through the mesh's grid index; both must give the same picture.
    TImageRecord* image = HillPhotographs()[1];
    // A 5 cm grid of 29×23 nodes covers the same extent as the fine one: -0.1 + 28·0.05 = 1.3 and
    // -0.1 + 22·0.05 = 1.0.
    const auto coarse = HillGrid(0.05, 29, 23);
    TBodyRecord body;
    FillMesh(body.Triangles, *coarse);
    // Index cells of 0.1 again span 2×2 mesh cells.
    body.Triangles.GridCellWidth = body.Triangles.GridCellHeight = 0.1;
    int cells = 0;
    BuildTriangleGrid(0, &body, cells);
    ASSERT_GT(cells, 0);

    constexpr int width = 55, height = 40;
    // The single-image entry point takes its resampling, distortion flags and fill from these
    // globals rather than from RectificationParameters, so they are set to match what OrthoRun
    // uses.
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
        // Only the height source that matches the method is passed; the other stays null.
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
                // Results may differ by one grey level per pixel; covered counts pixels of the
                // single-image picture that are not the white fill.
                EXPECT_LE(std::abs(a - b), 1) << x << "," << y << " " << a << " " << b;
                covered += a != 255;
            }
        // The whole area lies over the terrain and inside the photograph, so no pixel may keep the
        // fill.
        EXPECT_EQ(covered, width * height);

        // Mesh points are only checked for the mesh method.
        if (!mesh)
            continue;
        // Every pixel's mesh point, row by row, on the surface.
        ASSERT_EQ(points.CloudCount, width * height);
        EXPECT_EQ(points.PointCloudWidth, width);
        EXPECT_EQ(points.PointCloudHeight, height);
        EXPECT_DOUBLE_EQ(points.PointCloudRasterX, 0.02);
        // Sampling every 13th row and 11th column visits rows 0, 13, 26, 39 and columns 0, 11, 22,
        // 33, 44.
        for (int i = 0; i < height; i += 13)
            for (int j = 0; j < width; j += 11) {
                const PointCloudPoint& q = points.CloudPoints[size_t(i) * width + size_t(j)];
                EXPECT_NEAR(q.X, kU0 + j * 0.02, 1e-9);
                EXPECT_NEAR(q.Y, kV0 + i * 0.02, 1e-9);
                // The tolerance of 2 mm allows for the mesh being flat between 5 cm nodes while
                // the hills are curved.
                EXPECT_NEAR(q.Z, Hills(q.X, q.Y), 2e-3);
            }
    }
}

// Heights from the grid and from the mesh, both photographs, single image and mosaics, with and
// without distortion terms, over an area larger than the terrain: the engine's picture equals the
// per-pixel reference for each resampling, grey and colour targets, on 1 and 3 threads.
TEST_F(RectificationOrthophoto, EveryMosaicEqualsThePerPixelReference) {
    // kSingle marks cases that select single-image mode instead of a combination rule.
    constexpr int kSingle = rectref::kSingleImage;
    struct Case {
        const char* name;
        int code;
        int combination;  // kSingle: single-image mode
        bool distorts;
        int threads;
    };
    const Case cases[] = {
        {"grid, single image", rmOrthophotoDTM, kSingle, true, 3},
        {"grid, mean", rmOrthophotoDTM, ccMean, true, 1},
        {"grid, median, no distortion", rmOrthophotoDTM, ccMedian, false, 3},
        {"grid, best angle", rmOrthophotoDTM, ccBestAngle, true, 3},
        {"mesh, single image", rmOrthophotoTIN, kSingle, true, 1},
        {"mesh, first image, no distortion", rmOrthophotoTIN, ccFirstImage, false, 3},
        {"mesh, maximum", rmOrthophotoTIN, ccMaximum, true, 3},
        {"mesh, minimum", rmOrthophotoTIN, ccMinimum, true, 1},
    };
    constexpr int width = 180, height = 140;
    for (const Case& c : cases)
        for (int resampling = 0; resampling <= 2; ++resampling)
            for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
                SCOPED_TRACE(testing::Message() << c.name << ", resampling " << resampling
                                                << (format == IF_RGB24 ? ", colour target" : ", grey target"));
                // Each case runs on its own thread count; TearDown restores the default.
                SetRectificationThreads(c.threads);
                auto target = std::make_unique<TImageRecord>();
                target->Picture = std::make_unique<TmcmImage>(width, height, format);
                auto p = OrthoRun(HillPhotographs()[0], target.get(), c.code, 0.02);
                p.Images = HillPhotographs();
                p.Resampling = std::uint8_t(resampling);
                p.DistortionFlags = c.distorts ? scene::kFlags : 0;
                // SetCombination applies the case's combination rule, or single-image mode for
                // kSingle, to the parameters.
                rectref::SetCombination(p, c.combination);
                // 8 mm pixels from beyond the terrain's lower left corner.
                p.Area.SpacingX = p.Area.SpacingY = 0.008;
                // Starting at (-0.2, -0.15), left of and below the terrain's corner at (-0.1,
                // -0.1), guarantees pixels without heights; the area reaches -0.2 + 179.5·0.008 =
                // 1.236 in X.
                p.Area.MinX = -0.2;
                p.Area.MinY = -0.15;
                p.Area.MaxX = p.Area.MinX + (width - 0.5) * 0.008;
                p.Area.MaxY = p.Area.MinY + (height - 0.5) * 0.008;
                p.FillColor = ComposeColor(200, 30, 90);
                ASSERT_EQ(RectifyImages(p, nullptr), 0);
                TmcmImage expected(width, height, format);
                rectref::ReferenceRectify(p, expected);
                // A 1×1 picture filled with the fill colour gives its pixel value in the target's
                // own format, for both grey and RGB targets.
                TmcmImage fill(1, 1, format);
                fill.Fill(p.FillColor);
                int differing = 0, filled = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        differing += target->Picture->Pixel(x, y) != expected.Pixel(x, y);
                        // Filled pixels are counted in the reference, and the check below keeps
                        // them between zero and half of the picture.
                        filled += expected.Pixel(x, y) == fill.Pixel(0, 0);
                    }
                EXPECT_EQ(differing, 0);
                // The area reaches beyond the terrain and the photographs cover most of the rest.
                EXPECT_GT(filled, 0);
                EXPECT_LT(filled, width * height / 2);
            }
}

// RectifySingleImage against its per-pixel reference: every method it serves, each resampling, grey
// and colour sources, mirrored or not, with and without distortion terms.
TEST_F(RectificationOrthophoto, SingleImageEqualsThePerPixelReference) {
    // Copies of the first photograph (their plane fits are added below): grey, and a colour twin with
    // blue the grey value, green its complement, red a column mix.
    const TImageRecord& photograph = *HillPhotographs()[0];
    // Both copies share the photograph's orientation; the grey copy's pixels feed the colour twin.
    TImageRecord grey, colour;
    grey.Orientation = colour.Orientation = photograph.Orientation;
    grey.Picture = CloneImage(photograph.Picture.get());
    const TmcmImage& values = *grey.Picture;
    colour.Picture = std::make_unique<TmcmImage>(values.Width(), values.Height(), IF_RGB24);
    for (int y = 0; y < values.Height(); ++y)
        for (int x = 0; x < values.Width(); ++x) {
            const int g = values.ScanLine(y)[x];
            std::uint8_t* q = colour.Picture->ScanLine(y) + 3 * x;
            q[0] = std::uint8_t(g);
            q[1] = std::uint8_t(255 - g);
            // The column term makes this channel vary across the picture even where the grey value
            // is constant; the mask wraps it into one byte.
            q[2] = std::uint8_t((3 * g + x) & 0xFF);
        }
    const auto coarse = HillGrid(0.05, 29, 23);
    TBodyRecord body;
    FillMesh(body.Triangles, *coarse);
    // Plane methods: target pixel (j, i) is plane point (-0.5 + 0.025 j, -0.4 + 0.025 i).
    ImageParameterSet& S = grey.Orientation;
    // The photograph's projective block from its collinearity mapping of ground points.
    XYcoordinates imagePoints, planePoints;
    // An 11×9 lattice of ground points 0.12 apart in X and 0.11 in Y, from (0, 0) to (1.2, 0.88),
    // each projected into the photograph.
    for (int l = 0; l <= 8; ++l)
        for (int k = 0; k <= 10; ++k) {
            ObjectPointRecord P;
            P.X = 0.12 * k;
            P.Y = 0.11 * l;
            ImagePointRecord x, plane;
            ASSERT_TRUE(ObjectToImage(P, S, x));
            plane.X = P.X;
            plane.Y = P.Y;
            imagePoints.push_back(x);
            planePoints.push_back(plane);
        }
    // n starts as the number of point pairs, 99, and status at -1, so the checks below only pass
    // if the fit sets it to 0.
    int n = int(imagePoints.size()), status = -1;
    double sigma = 0;
    PolynomialCoefficients y{};
    // Fits the projective block from the 99 image and plane pairs and stores it in the exterior
    // orientation.
    ComputeTransformation2D(imagePoints, planePoints, 8, 0, sigma, status, n, y, S.Exterior.ProjectivePar, 1);
    ASSERT_EQ(status, 0);
    // The polynomial fit writes the X coefficients straight into PolynomialParX and the Y
    // coefficients into the local y.
    PolynomialTransformation2D(imagePoints, planePoints, nullptr, 2, n, S.PolynomialParX.edit(), y, sigma, nullptr,
                               false, status);
    ASSERT_EQ(status, 0);
    // y's coefficients are copied into PolynomialParY.
    std::copy(y.begin(), y.end(), S.PolynomialParY.edit().begin());
    // Copied only after both fits, so the colour twin carries the same projective and polynomial
    // terms.
    colour.Orientation = S;

    constexpr int width = 85, height = 65;
    constexpr double step = 0.025;
    PointListSettings area;
    area.MinX = -0.5;
    area.MinY = -0.4;
    // The area ends at -0.5 + 85·0.025 = 1.625 and -0.4 + 65·0.025 = 1.225, beyond the 5 cm grid's
    // edge at 1.3 and 1.0.
    area.MaxX = area.MinX + width * step;
    area.MaxY = area.MinY + height * step;
    area.MinZ = 0.01;
    FunctionSettings.PolynomialOrder = 2;
    LayoutSettings.BackgroundColor = ComposeColor(77, 77, 77);  // one byte in grey and colour targets
    struct Case {
        const char* name;
        int code;
        bool mirror;
        bool distorts;
    };
    const Case cases[] = {
        {"projective", rmProjective, false, true},
        {"polynomial, mirrored", rmPolynomial, true, false},
        {"exterior orientation", rmExteriorOrientation, false, true},
        {"grid, mirrored", rmOrthophotoDTM, true, true},
        {"mesh", rmOrthophotoTIN, false, false},
    };
    for (const Case& c : cases)
        for (int resampling = 0; resampling <= 2; ++resampling)
            for (TImageRecord* source : {&grey, &colour})
                for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", resampling " << resampling
                                                    << (source == &grey ? ", grey source" : ", colour source")
                                                    << (format == IF_RGB24 ? ", colour target" : ", grey target"));
                    FunctionSettings.RectificationOptions.RectificationMethod = std::uint8_t(c.code);
                    FunctionSettings.ResamplingType = std::uint8_t(resampling);
                    FunctionSettings.MirrorColumns = c.mirror;
                    FunctionSettings.MirrorRows = c.mirror;
                    LayoutSettings.ImageCorrections = c.distorts ? scene::kFlags : 0;
                    TImageRecord target, expected;
                    // Both pictures get the same pixel-to-plane mapping: offsets MinX and MinY in
                    // A[0] and A[3], step 0.025 in A[1] and A[5], which gives the mapping stated
                    // above.
                    for (TImageRecord* t : {&target, &expected}) {
                        t->Picture = std::make_unique<TmcmImage>(width, height, format);
                        TransParameterSet& A = t->Orientation.ImageToPixel;
                        A = {};
                        A[0] = area.MinX, A[1] = step, A[3] = area.MinY, A[5] = step;
                    }
                    // The grid and the mesh are both passed each time; the method set in
                    // FunctionSettings decides which one is used.
                    ASSERT_EQ(RectifySingleImage(source, &target, area, coarse.get(), &body.Triangles.Triangles,
                                                 nullptr, nullptr),
                              0);
                    rectref::ReferenceRectifySingleImage(*source, expected, area, coarse.get(),
                                                         &body.Triangles.Triangles);
                    TmcmImage fill(1, 1, format);
                    fill.Fill(LayoutSettings.BackgroundColor);
                    int differing = 0, filled = 0;
                    for (int i = 0; i < height; ++i)
                        for (int j = 0; j < width; ++j) {
                            differing += target.Picture->Pixel(j, i) != expected.Picture->Pixel(j, i);
                            filled += expected.Picture->Pixel(j, i) == fill.Pixel(0, 0);
                        }
                    EXPECT_EQ(differing, 0);
                    // Both covered and uncovered pixels.
                    EXPECT_GT(filled, 0);
                    // Every combination must leave some pixels at the background colour and colour
                    // others.
                    EXPECT_LT(filled, width * height);
                }
}
