// The image products of the facade example (examples/facade), each made as its dialog makes it and
// compared with the truth the example was made from: the orientations the pictures were rendered with
// (facade-true.ori), the exact control and check points and the exact mesh.
// - Rectification, mosaic and orthophoto: a check point's target lies in the new image at the point's
//   plane coordinates, read through the new image's own pixel transformation.
// - Normal-case images: a check point's target lies where the new images' orientations project it, and
//   on the same row in both.
// - Anaglyph: the left and the right target of a check point differ by the true parallax (the parallax
//   settings taken off), and each lies in the colour channel the colour mode gives its image.
// - Image to image: a check point's target of Image 1 lies in the new image where Image 2 shows it.
// Targets are found by the program's centroid of the bright blob. TEVO_PRINT_TRUTH=1 prints every row
// (case | number | truth | result | tolerance | pass).

#include "AlgorithmParameters.h"
#include "AnaglyphBuilder.h"
#include "AnaglyphColors.h"
#include "AnaglyphImages.h"
#include "BestFitPlane.h"
#include "BodyFixtures.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "CentroidOperators.h"
#include "DemoProject.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ImageToImage.h"
#include "NormalImages.h"
#include "ObjectCalculation.h"
#include "ObjectPoints.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "PixelAccess.h"
#include "PlaneViews.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Rectification.h"
#include "RectificationModel.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TestSupport.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Triangulation.h"
#include "TruthRows.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- The facade, oriented as its pictures were rendered ---------------------------------------------

class FacadeTruth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetParameterFile();
        ResetRectificationThreads();
        ResetAnaglyphColors();
        CurrentUser.Name = QStringLiteral("Student");
        CurrentUser.FirstName = QStringLiteral("Any");
        CurrentUser.RegNumber = QStringLiteral("123456");
        const QString project = CopyExampleProject(folder_, QStringLiteral("facade"));
        CurrentProject = std::make_unique<TProjectParameters>();
        int status = -7;
        ReadProjectFile(CurrentProject.get(), project, status, false);
        ASSERT_EQ(status, 0);
        CurrentProject->FileName = project;
        CurrentProject->Directory = QFileInfo(project).absolutePath() + QLatin1Char('/');
        ReportFolder = CurrentProject->Directory;
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            int flags = 0;
            LoadProjectImage(i, false, true, flags, false);
            TImageRecord& image = *ProjectImages.Object(i);
            ASSERT_TRUE(LoadImagePicture(image));
            // The orientation the picture was rendered with, as a resection on exact points gives it.
            TImageRecord truth;
            truth.ImageNumber = image.ImageNumber;
            ASSERT_EQ(ReadOrientationFile(folder_.file(QStringLiteral("facade-true.ori")), &truth, status), 1);
            ASSERT_EQ(status, 0);
            image.Orientation.Exterior = truth.Orientation.Exterior;
        }
    }
    void TearDown() override
    {
        ResetProgramState();
        ResetParameterFile();
        ResetAnaglyphColors();
    }

    static TImageRecord& Image(int number)
    {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        EXPECT_TRUE(image) << number;
        return *image;
    }
    static TBodyRecord& Body(const char* name)
    {
        TBodyRecord* body = ProjectObjects.Find(QString::fromLatin1(name));
        EXPECT_TRUE(body) << name;
        return *body;
    }
    // A control point (below 100) or a check point.
    static ObjectPointRecord Point(int number)
    {
        ObjectPointRecord p;
        EXPECT_GE(FindPointXYZ(*Body(number < 100 ? "Control points" : "Check points").Points, number, p), 0) << number;
        return p;
    }
    // Whether the image shows the target (its point is measured there).
    static bool Seen(const TImageRecord& image, int number)
    {
        ImagePointRecord q;
        return image.ImagePoints && FindPointXY(*image.ImagePoints, number, q) >= 0;
    }
    // The measured (true) pixel of the target in the image.
    static ImagePointRecord MeasuredPixel(const TImageRecord& image, int number)
    {
        ImagePointRecord q, pixel;
        EXPECT_GE(FindPointXY(*image.ImagePoints, number, q), 0);
        TransformPointAffine(q, pixel, image.Orientation.ImageToPixel);
        return pixel;
    }

    TempFolder folder_;
};

// Where the white disc of a target lies in a picture: the program's centroid of the blob brighter than
// the middle grey (in one channel: 1 red, 2 green, 3 blue; 0 the mean) that holds the bright pixel
// nearest to the expected position within reach pixels. False when there is none.
bool TargetCentre(const TmcmImage& picture, double column, double row, int reach, int channel, double& x, double& y)
{
    constexpr int threshold = 128;
    const int c0 = int(std::lround(column)), r0 = int(std::lround(row));
    int sx = 0, sy = 0;
    double nearest = 1e30;
    for (int r = r0 - reach; r <= r0 + reach; ++r)
        for (int c = c0 - reach; c <= c0 + reach; ++c) {
            if (c < 0 || r < 0 || c >= picture.Width() || r >= picture.Height())
                continue;
            const double d = std::hypot(c - column, r - row);
            if (d <= reach && d < nearest && ChannelValue(picture, channel, c, r) > threshold) {
                nearest = d;
                sx = c;
                sy = r;
            }
        }
    if (nearest > reach)
        return false;
    AlgorithmParameters settings;
    settings.PatternType = 0;
    settings.PointThreshold = threshold;
    settings.Channels = std::uint8_t(channel);
    settings.CoG_WindowSize = std::max(4 * reach + 1, 41);
    std::unique_ptr<TmcmImage> mask;
    return CentroidOfBlob(&picture, mask, settings, sx, sy, x, y) == 0;
}

// The rows of a point's two coordinates, truth (tx, ty) and result (rx, ry); a target not found has
// no result.
void PrintRow(const std::string& name, int point, const char* xName, const char* yName, double tx, double ty,
              double rx, double ry, double tolerance, bool found)
{
    const std::string number = "point " + std::to_string(point) + " ";
    PrintTruthRow(name, number + xName, tx, found ? rx : std::nan(""), tolerance,
                  found && std::fabs(rx - tx) <= tolerance);
    PrintTruthRow(name, number + yName, ty, found ? ry : std::nan(""), tolerance,
                  found && std::fabs(ry - ty) <= tolerance);
}

// Every target of the facade: control points 1 to 12, check points 101 to 110.
const std::vector<int> kTargets{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110};

// ---- Rectification, mosaic and orthophoto -----------------------------------------------------------

// The dialog's object besides the control points: the facade model's mesh, a height grid made from it,
// the wall's best-fit plane, or that plane kept with the facade model's mesh.
enum class ProductSurface { None, Dtm, Mesh, FittedWall, MeshAndFittedWall };

struct RectificationCase {
    const char* Name;
    std::vector<int> Images;       // checked images; the first is the current one
    int Code;                      // method code 0..7
    int Plane;                     // 0 XY, 1 XZ, 2 YZ, 3 best-fit plane
    double PlaneHeight;            // the "Y=" of XZ, "Z=" of XY, "X=" of YZ
    double MinU, MaxU, MinV, MaxV, Resolution;
    std::vector<int> Checks;       // check points (or control points not fitted) to find in the result
    double Tolerance;              // mm in the plane
    int Status = 0;                // of the run (or of the plane fit)
    int Mode = 0;                  // 0 single image, 1 image mosaic
    int Combination = ccFirstImage;
    int Resampling = 1;
    int Degree = 1;
    bool MirrorColumns = false;
    bool MirrorRows = false;
    std::vector<int> FitPoints{};  // control points of the plane fit (codes 0..4)
    ProductSurface Model = ProductSurface::None;
    const char* Refusal = "";      // why the dialog greys Create, when it does
};

void PrintTo(const RectificationCase& c, std::ostream* os) { *os << c.Name; }

// The control points on the wall (Y = 0) and the check points there.
const std::vector<int> kWallControl{1, 2, 3, 4, 5, 6};
const std::vector<int> kWallChecks{101, 102, 103, 104, 105};
const std::vector<int> kGroundChecks{107, 108, 109, 110};

const RectificationCase kRectificationCases[] = {
    // Exterior orientation onto the wall, each resampling; the stereo pair's left image looks straight at
    // it, image 1 from the left and image 6 from above with a tilted camera.
    {"ExteriorWallNearest", {7}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 0},
    {"ExteriorWallBilinear", {7}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1},
    {"ExteriorWallBicubic", {7}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 2},
    {"ExteriorWallConvergent", {1}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0},
    {"ExteriorWallTilted", {6}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, {101, 102, 103, 104}, 3.0},
    {"ExteriorWallMirrorColumns", {1}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, true},
    {"ExteriorWallMirrorRows", {1}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false, true},
    // The plane height: the balcony front at Y = -1.1 m.
    {"ExteriorBalconyFront", {7}, 5, 1, -1100.0, 4000, 8000, 2500, 4500, 5, {7, 8, 106}, 2.0},
    // The ground (plane XY, Z = 0) from the first floor opposite.
    {"ExteriorGround", {5}, 5, 0, 0.0, 0, 12000, -4000, 0, 10, kGroundChecks, 3.0},
    // A vertical plane across the wall (YZ at X = 6 m) holds check points 105 and 106.
    {"ExteriorAcrossTheWall", {1}, 5, 2, 6000.0, -2000, 1000, 2000, 9500, 10, {105, 106}, 3.0},
    // The wall's best-fit plane through its control points.
    {"ExteriorFittedWall", {1}, 5, 3, 0.0, -9000, 9000, -9000, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false,
     false, {}, ProductSurface::FittedWall},
    // Mosaics of three images onto the wall, every colour combination.
    {"MosaicFirstImage", {1, 7, 3}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccFirstImage},
    {"MosaicMean", {1, 7, 3}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccMean},
    {"MosaicMaximum", {1, 7, 3}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccMaximum},
    {"MosaicMinimum", {1, 7, 3}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccMinimum},
    {"MosaicBestAngle", {1, 7, 3}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccBestAngle},
    {"MosaicMedian", {1, 7, 3}, 5, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccMedian},
    // Plane rectification: the fit on the wall's control points, assigned to the image.
    {"ProjectiveWall", {7}, 0, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false, false,
     kWallControl},
    {"ProjectiveWallConvergent", {1}, 0, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false,
     false, kWallControl},
    {"AffineWall", {7}, 1, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false, false,
     kWallControl},
    {"PolynomialDegree1Wall", {7}, 2, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false, false,
     kWallControl},
    // Image 2 looks up at the wall: a polynomial of degree 2 through the six control points models its
    // view to 3.5 .. 7.9 mm at these check points (computed from the true orientation) and extrapolates
    // to 104 (30 mm), which is left out.
    {"PolynomialDegree2Wall", {2}, 2, 1, 0.0, 0, 12000, 0, 9000, 10, {101, 102, 103, 105}, 10.0, 0, 0, 0, 1, 2, false,
     false, kWallControl},
    {"HelmertWall", {7}, 4, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 0, 0, 1, 1, false, false,
     kWallControl},
    {"ProjectiveMosaicMean", {7, 1}, 0, 1, 0.0, 0, 12000, 0, 9000, 10, kWallChecks, 3.0, 0, 1, ccMean, 1, 1, false,
     false, kWallControl},
    // No bilinear plane transformation exists: Calculate fits nothing, Create is refused.
    {"BilinearWall", {7}, 3, 1, 0.0, 0, 12000, 0, 9000, 10, {}, 0.0, Status::MethodNotAvailable, 0, 0, 1, 1, false,
     false, kWallControl, ProductSurface::None, "no transformation parameters"},
    // The wall has no second coordinate in the best-fit plane's X, Y: the fit must fail.
    {"ProjectiveFittedWall", {7}, 0, 3, 0.0, 0, 12000, 0, 9000, 10, {}, 0.0, Status::SingularMatrix, 0, 0, 1, 1, false,
     false, kWallControl, ProductSurface::FittedWall},
    // Orthophotos: the ground from a height grid and from the mesh, the house front from the mesh
    // (the balcony front, 1.1 m before the wall, in its place).
    {"OrthophotoDtmGround", {4}, 6, 0, 0.0, 0, 12000, -4000, 0, 10, kGroundChecks, 3.0, 0, 0, 0, 1, 1, false, false,
     {}, ProductSurface::Dtm},
    {"OrthophotoTinGround", {4}, 7, 0, 0.0, 0, 12000, -4000, 0, 10, kGroundChecks, 3.0, 0, 0, 0, 1, 1, false, false,
     {}, ProductSurface::Mesh},
    {"OrthophotoTinFront", {1}, 7, 1, 0.0, 0, 12000, 0, 9000, 10, {101, 102, 103, 104, 105, 106}, 3.0, 0, 0, 0, 1, 1,
     false, false, {}, ProductSurface::Mesh},
    {"OrthophotoTinFrontMosaic", {7, 8}, 7, 1, 0.0, 0, 12000, 0, 9000, 10, {101, 102, 103, 104, 105, 106}, 3.0, 0,
     1, ccMedian, 1, 1, false, false, {}, ProductSurface::Mesh},
    // A height grid gives Z over X, Y: it has no meaning on the wall's plane; the best-fit plane gives the
    // mesh no direction to follow. Both are refused.
    {"OrthophotoDtmOnTheWall", {7}, 6, 1, 0.0, 0, 12000, 0, 9000, 10, {}, 0.0, Status::MethodNotAvailable, 0, 0, 1,
     1, false, false, {}, ProductSurface::Dtm, "needs the XY plane"},
    {"OrthophotoTinOnTheFittedWall", {7}, 7, 3, 0.0, -9000, 9000, -9000, 9000, 10, {}, 0.0,
     Status::MethodNotAvailable, 0, 0, 1, 1, false, false, {}, ProductSurface::MeshAndFittedWall,
     "needs the XY, XZ or YZ plane"},
};

class RectificationTruth : public FacadeTruth, public ::testing::WithParamInterface<RectificationCase> {};

// The top of the facade model over (X, Y): the highest crossing of the vertical there, 0 where none.
double ModelTop(const TriangleList& mesh, double X, double Y)
{
    double top = 0.0;
    for (const TriangleRecord& t : mesh) {
        const Vector3& a = t.Vertices[0];
        const Vector3& b = t.Vertices[1];
        const Vector3& c = t.Vertices[2];
        const double d = (b.Y - c.Y) * (a.X - c.X) + (c.X - b.X) * (a.Y - c.Y);
        if (std::fabs(d) < 1e-9)
            continue;  // a vertical face
        const double l1 = ((b.Y - c.Y) * (X - c.X) + (c.X - b.X) * (Y - c.Y)) / d;
        const double l2 = ((c.Y - a.Y) * (X - c.X) + (a.X - c.X) * (Y - c.Y)) / d;
        const double l3 = 1.0 - l1 - l2;
        if (l1 >= 0 && l2 >= 0 && l3 >= 0)
            top = std::max(top, l1 * a.Z + l2 * b.Z + l3 * c.Z);
    }
    return top;
}

// The best-fit plane through the wall's control points, saved into the object of that name (made when
// there is none) as the object calculations save it.
TBodyRecord* FitWallPlane(const QString& destination)
{
    XYZcoordinates wall;
    for (int number : {1, 2, 3, 4, 5, 6}) {
        ObjectPointRecord p;
        FindPointXYZ(*ProjectObjects.Find(QStringLiteral("Control points"))->Points, number, p);
        wall.push_back(p);
    }
    TObjectCalcState state;
    const TObjectCalcResult result = RunObjectCalculation(ocPlane, wall, nullptr, state);
    EXPECT_EQ(result.Status, 0);
    bool created = false;
    TBodyRecord* body = ResolvePlaneDestination(ProjectObjects, nullptr, destination, created);
    EXPECT_TRUE(body);
    SavePlaneToObject(*body, state, 0);
    return body;
}

TEST_P(RectificationTruth, CheckPointsLieAtTheirPlaneCoordinates)
{
    const RectificationCase& c = GetParam();
    RectificationOptions& options = FunctionSettings.RectificationOptions;
    options.RectificationMode = std::uint8_t(c.Mode);
    options.RectificationMethod = std::uint8_t(c.Code);
    options.OrthophotoMethod = c.Code <= 4 ? 0 : c.Code == 5 ? 1 : 2;
    options.PlaneRectMethod = std::uint8_t(c.Code <= 4 ? c.Code : 0);
    options.DiffRectMethod = std::uint8_t(c.Code >= 6 ? c.Code - 6 : 0);
    options.CoordinatePlane = std::uint8_t(c.Plane);
    FunctionSettings.ResamplingType = std::uint8_t(c.Resampling);
    FunctionSettings.ColorCombinations = std::uint8_t(c.Combination);
    FunctionSettings.MirrorColumns = c.MirrorColumns;
    FunctionSettings.MirrorRows = c.MirrorRows;
    FunctionSettings.PolynomialOrder = c.Degree;

    std::vector<TImageRecord*> images;
    for (int number : c.Images)
        images.push_back(&Image(number));
    // The dialog's object: the control points for a plane fit, the model for an orthophoto, the wall's
    // plane for the best-fit plane.
    TBodyRecord* object = &Body("Control points");
    if (c.Model == ProductSurface::Mesh || c.Model == ProductSurface::Dtm)
        object = &Body("Facade model");
    if (c.Model == ProductSurface::FittedWall)
        object = FitWallPlane(QStringLiteral("Wall"));
    if (c.Model == ProductSurface::MeshAndFittedWall)
        object = FitWallPlane(QStringLiteral("Facade model"));
    if (c.Model == ProductSurface::Dtm) {
        // The model's top as a grid of 50 mm, as a height model of the ground before the house is made.
        const TriangleList& mesh = Body("Facade model").Triangles.Triangles;
        object->PointCloud = MakeGridCloud(301, 101, 50.0, 50.0, -1500.0, -4500.0, 2,
                                           [&mesh](double X, double Y) { return ModelTop(mesh, X, Y); });
    }

    // Calculate and Assign for a plane rectification of each image.
    if (c.Code <= 4) {
        const std::set<int> numbers(c.FitPoints.begin(), c.FitPoints.end());
        for (TImageRecord* image : images) {
            XYcoordinates imagePairs, planePairs;
            CollectControlPairs(*image, numbers, numbers, *Body("Control points").Points, c.Plane,
                                LayoutSettings.ImageCorrections, imagePairs, planePairs);
            TRectificationFit fit;
            std::map<int, TPlaneResidual> residuals;
            const int status = CalculateRectificationFit(c.Code, c.Degree, imagePairs, planePairs, nullptr, fit,
                                                         residuals);
            if (c.Status != 0 && c.Code != rmBilinear) {
                EXPECT_EQ(status, c.Status) << "the plane fit";
                PrintTruthRow(c.Name, "status of the plane fit", c.Status, status, 0.0, status == c.Status);
                return;
            }
            ASSERT_EQ(status, 0);
            AssignRectificationFit(*image, c.Code, fit);
        }
    }

    // Create: the area, the surface's grid index, the images' orientation kinds, the run.
    TRectificationArea area;
    area.MinU = c.MinU;
    area.MaxU = c.MaxU;
    area.MinV = c.MinV;
    area.MaxV = c.MaxV;
    area.ResU = area.ResV = c.Resolution;
    area.Width = RectificationPixelCount(area.ExtentU(), area.ResU);
    area.Height = RectificationPixelCount(area.ExtentV(), area.ResV);
    area.PlaneHeight = c.PlaneHeight;
    // What the dialog greys Create for, as it asks.
    TRectificationButtonInput input;
    input.MethodCode = c.Code;
    input.Plane = c.Plane;
    input.ObjectName = object->Body;
    input.HasPointCloud = object->PointCloud && object->PointCloud->CloudCount > 0;
    input.HasMesh = !object->Triangles.Triangles.empty();
    ElementAdjustedPar fitted;
    input.HasFittedPlane = BodyFittedPlane(*object, fitted);
    input.CurrentImage = images.front()->ImageNumber;
    input.CurrentLoaded = true;
    for (const TImageRecord* image : images)
        if (!HasRectificationParameters(image->Orientation, c.Code, false))
            input.WithoutParameters.push_back(image->ImageNumber);
    const QString refusal = RectificationButtonReasons(input).Create;
    EXPECT_EQ(refusal.isEmpty(), std::string(c.Refusal).empty()) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QString::fromLatin1(c.Refusal))) << refusal.toStdString();
    if (c.Code == rmOrthophotoTIN && refusal.isEmpty()) {
        object->Triangles.GridCellWidth = object->Triangles.GridCellHeight =
            std::min(area.ExtentU(), area.ExtentV()) / 100.0;
        int cells = 0;
        BuildTriangleGrid(std::uint8_t(c.Plane), object, cells);
        ASSERT_GT(cells, 0);
    }
    for (TImageRecord* image : images)
        image->Orientation.Exterior.CoordSystem = c.Code <= 4 ? 3 : 2;
    TRectificationRun run = RectificationRunFromSettings(images, area);
    run.Dtm = object->PointCloud.get();
    run.Mesh = &object->Triangles;
    BodyFittedPlane(*object, run.Element);
    TImageRecord product;
    product.Picture = CreateImageAs(*images.front()->Picture, area.Width, area.Height, LayoutSettings.BackgroundColor);
    ASSERT_TRUE(product.Picture);
    const int status = RunRectification(run, product, nullptr, {});
    EXPECT_EQ(status, c.Status);
    if (c.Status != 0 || status != 0) {
        PrintTruthRow(c.Name, refusal.isEmpty() ? "status" : "status, Create refused: " + refusal.toStdString(),
                      c.Status, status, 0.0, status == c.Status && refusal.contains(QString::fromLatin1(c.Refusal)));
        return;
    }
    SetRectifiedImageOrientation(product.Orientation, area, run.MirrorColumns, run.MirrorRows, c.Plane);

    TPlaneFrame frame;
    if (c.Plane == 3)
        ASSERT_TRUE(FittedPlaneFrame(run.Element, frame));
    const int reach = int(std::ceil(100.0 / c.Resolution));  // the black square round the disc
    for (int number : c.Checks) {
        SCOPED_TRACE(testing::Message() << "point " << number);
        const ObjectPointRecord P = Point(number);
        ImagePointRecord truth;
        if (c.Plane == 3) {
            const QPointF uv = FittedPlanePoint(frame, P.X, P.Y, P.Z);
            truth.X = uv.x();
            truth.Y = uv.y();
        } else {
            ObjectPointToPlanePoint(P, c.Plane, truth);
        }
        ImagePointRecord expected, found, measured;
        TransformPointAffine(truth, expected, product.Orientation.ImageToPixel);
        const bool ok = TargetCentre(*product.Picture, expected.X, expected.Y, c.Plane == 2 ? 3 * reach : reach, 0,
                                     found.X, found.Y);
        if (ok)
            TransformPointAffineInverse(found, measured, product.Orientation.ImageToPixel);
        PrintRow(c.Name, number, "u (mm)", "v (mm)", truth.X, truth.Y, measured.X, measured.Y, c.Tolerance, ok);
        ASSERT_TRUE(ok) << "no target near pixel " << expected.X << ", " << expected.Y;
        EXPECT_NEAR(measured.X, truth.X, c.Tolerance);
        EXPECT_NEAR(measured.Y, truth.Y, c.Tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Facade, RectificationTruth, ::testing::ValuesIn(kRectificationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Normal-case images -------------------------------------------------------------------------------

struct NormalCase {
    const char* Name;
    int Left, Right;
    int Format;            // NormalFormatMode
    double Tolerance;      // pixels
    bool MirrorColumns = false;
    int Resampling = 1;
    bool OwnAreas = false;  // "=" up: the right image keeps its own area instead of the left one's
};

// The format "Input image" of a convergent pair shows the part of the scene straight across the base,
// beside the house: its cases are the stereo pair's. "=" is down unless a case says otherwise.
const NormalCase kNormalCases[] = {
    {"StereoPairInputFormat", 7, 8, nfInputImage, 0.3},
    {"StereoPairOptimalSize", 7, 8, nfOptimalSize, 0.3},
    {"StereoPairMirrorColumns", 7, 8, nfOptimalSize, 0.3, true},
    // Nearest neighbour at the input's own pixel size moves each part of the picture by up to half a pixel.
    {"StereoPairNearest", 7, 8, nfOptimalSize, 0.6, false, 0},
    {"StereoPairBicubic", 7, 8, nfOptimalSize, 0.3, false, 2},
    // A convergent pair's right image shows the house far beside the left one's footprint: "=" up.
    {"ConvergentStanding", 1, 3, nfOptimalSize, 0.3, false, 1, true},
    {"ConvergentFirstFloor", 4, 5, nfOptimalSize, 0.3, false, 1, true},
    // One above the other: the base runs down from the left image (tilted camera) to the right one.
    {"AboveEachOther", 6, 2, nfOptimalSize, 0.3},
    {"AboveEachOtherUpwards", 2, 6, nfOptimalSize, 0.3, false, 1, true},
};

void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.Name; }

class NormalImagesTruth : public FacadeTruth, public ::testing::WithParamInterface<NormalCase> {};

TEST_P(NormalImagesTruth, CheckPointsShareARowAndLieWhereTheOrientationsSay)
{
    const NormalCase& c = GetParam();
    TImageRecord& left = Image(c.Left);
    TImageRecord& right = Image(c.Right);
    // Opening: every orientation kept, method 5 with mirrored rows.
    TNormalOrientationBackup backup;
    backup.Take(ProjectImages);
    NormalSettingsBackup settings;
    settings.Switch();
    FunctionSettings.MirrorColumns = c.MirrorColumns;
    FunctionSettings.ResamplingType = std::uint8_t(c.Resampling);
    // Choosing the pair: both images in the system of the base, centres at the origin.
    ExteriorOrientation baseLeft, baseRight;
    ASSERT_EQ(NormalCasePair(left.Orientation.Exterior, right.Orientation.Exterior, baseLeft, baseRight), 0);
    baseLeft.X0 = baseLeft.Y0 = baseLeft.Z0 = 0.0;
    baseRight.X0 = baseRight.Y0 = baseRight.Z0 = 0.0;
    left.Orientation.Exterior = baseLeft;
    right.Orientation.Exterior = baseRight;
    NormalCaseArea areas[2];
    areas[0].ResX = left.Orientation.Interior.Px;
    areas[0].ResY = left.Orientation.Interior.Py;
    areas[0].Z = left.Orientation.Interior.Ck;
    ASSERT_TRUE(ComputeNormalFormat(std::uint8_t(c.Format), left, right, areas[0], areas[1]));
    if (!c.OwnAreas)
        areas[1] = areas[0];
    const double factor = NormalReductionFor(left.Picture->ImageFormat(), areas[0].Width, areas[0].Height).Factor;
    // Create: each side from the orientation it had when the dialog opened.
    TImageRecord* inputs[2] = {&left, &right};
    std::unique_ptr<TImageRecord> products[2];
    for (int k = 0; k < 2; ++k) {
        int status = -7;
        products[k] = CreateNormalImage(inputs[k], areas[k], factor, *backup.SavedExterior(inputs[k]), nullptr,
                                        nullptr, status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(products[k]);
    }
    backup.Restore(ProjectImages);
    settings.Restore();

    int compared = 0;
    for (int number : kTargets) {
        if (!Seen(left, number) || !Seen(right, number))
            continue;
        SCOPED_TRACE(testing::Message() << "point " << number);
        const ObjectPointRecord P = Point(number);
        double rows[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const TImageRecord& product = *products[k];
            ImagePointRecord q, expected;
            ASSERT_TRUE(ProjectObjectPoint(product, P, q, true, expected));
            // The disc is 100 mm at the distance of the point, in the new image's pixels.
            const double distance = std::hypot(P.X - product.Orientation.Exterior.X0,
                                               P.Y - product.Orientation.Exterior.Y0,
                                               P.Z - product.Orientation.Exterior.Z0);
            const int reach = std::max(3, int(100.0 * std::fabs(product.Orientation.Interior.Ck) / distance /
                                              product.Orientation.Interior.Px));
            // The left image's area may leave a point of the right one out.
            const TmcmImage& picture = *product.Picture;
            if (expected.X < 2 * reach || expected.Y < 2 * reach || expected.X > picture.Width() - 2 * reach ||
                expected.Y > picture.Height() - 2 * reach) {
                rows[k] = std::nan("");
                break;
            }
            double x = 0, y = 0;
            const bool ok = TargetCentre(picture, expected.X, expected.Y, reach, 0, x, y);
            PrintRow(std::string(c.Name) + (k == 0 ? " left" : " right"), number, "column (px)", "row (px)", expected.X,
                     expected.Y, x, y, c.Tolerance, ok);
            ASSERT_TRUE(ok) << "side " << k << ": no target near pixel " << expected.X << ", " << expected.Y;
            EXPECT_NEAR(x, expected.X, c.Tolerance) << "side " << k;
            EXPECT_NEAR(y, expected.Y, c.Tolerance) << "side " << k;
            rows[k] = y;
        }
        if (std::isnan(rows[0]) || std::isnan(rows[1]))
            continue;
        ExpectNearTruth(c.Name, "point " + std::to_string(number) + " y-parallax (px)", 0.0, rows[1] - rows[0],
                        c.Tolerance);
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

INSTANTIATE_TEST_SUITE_P(Facade, NormalImagesTruth, ::testing::ValuesIn(kNormalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Anaglyphs ----------------------------------------------------------------------------------------

struct AnaglyphCase {
    const char* Name;
    int Preset;                 // colour mode 0..7
    int LeftChannel, RightChannel;  // the channels that show each image: 1 red, 2 green, 3 blue
    std::array<int, 4> Parallax{};  // x left, y left, x right, y right
    bool AutoScale = false;
    QRect Window{};             // in left-picture pixels; empty: the whole picture
    bool NormalCase = false;    // from the normal-case images of the pair instead of the pictures
    int Left = 7, Right = 8;
};

void PrintTo(const AnaglyphCase& c, std::ostream* os) { *os << c.Name; }

const AnaglyphCase kAnaglyphCases[] = {
    {"RedCyan", 0, 1, 2},
    {"RedGreen", 1, 1, 2},
    {"RedBlue", 2, 1, 3},
    {"Color", 3, 1, 2},
    {"HalfColor", 4, 1, 2},
    {"Optimized", 5, 1, 2},
    {"OptimizedAutoScale", 5, 1, 2, {}, true},
    {"Dubois", 6, 1, 2},
    {"UserRightInRed", 7, 2, 1},
    {"ParallaxShifted", 0, 1, 2, {40, 3, -25, -2}},
    {"Window", 0, 1, 2, {12, 0, 0, 0}, false, QRect(200, 150, 1200, 900)},
    {"NormalCaseConvergent", 0, 1, 2, {}, false, {}, true, 1, 3},
};

class AnaglyphTruth : public FacadeTruth, public ::testing::WithParamInterface<AnaglyphCase> {};

// The weights of the colour modes as the manual gives them (rows red, green, blue; columns left red,
// green, blue, right red, green, blue).
std::array<std::array<double, 6>, 3> ModeWeights(int preset)
{
    switch (preset) {
    case 0: return {{{0.299, 0.587, 0.114, 0, 0, 0}, {0, 0, 0, 0.299, 0.587, 0.114}, {0, 0, 0, 0.299, 0.587, 0.114}}};
    case 1: return {{{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0}}};
    case 2: return {{{0.299, 0.587, 0.114, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0.299, 0.587, 0.114}}};
    case 3: return {{{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}};
    case 4: return {{{0.299, 0.587, 0.114, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}};
    case 5: return {{{0.45, 1.05, 0.114, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}};
    case 6:
        return {{{0.456, 0.5, 0.176, -0.043, -0.088, -0.002},
                 {-0.04, -0.038, -0.016, 0.378, 0.734, -0.018},
                 {-0.015, -0.021, -0.005, -0.072, -0.113, 1.226}}};
    default: return {{{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}};
    }
}

TEST_P(AnaglyphTruth, CheckPointsDifferByTheirParallaxInTheirOwnChannels)
{
    const AnaglyphCase& c = GetParam();
    TImageRecord* left = &Image(c.Left);
    TImageRecord* right = &Image(c.Right);
    // The pixels of the targets in the two pictures: measured, or projected into the normal-case images.
    std::unique_ptr<TImageRecord> normal[2];
    if (c.NormalCase) {
        TNormalOrientationBackup backup;
        backup.Take(ProjectImages);
        NormalSettingsBackup settings;
        settings.Switch();
        ExteriorOrientation base[2];
        ASSERT_EQ(NormalCasePair(left->Orientation.Exterior, right->Orientation.Exterior, base[0], base[1]), 0);
        NormalCaseArea areas[2];
        for (int k = 0; k < 2; ++k) {
            base[k].X0 = base[k].Y0 = base[k].Z0 = 0.0;
            (k == 0 ? left : right)->Orientation.Exterior = base[k];
        }
        areas[0].ResX = left->Orientation.Interior.Px;
        areas[0].ResY = left->Orientation.Interior.Py;
        areas[0].Z = left->Orientation.Interior.Ck;
        // "=" up: the right image shows the house far beside the left one's footprint.
        ASSERT_TRUE(ComputeNormalFormat(nfOptimalSize, *left, *right, areas[0], areas[1]));
        for (int k = 0; k < 2; ++k) {
            TImageRecord* input = k == 0 ? left : right;
            int status = -7;
            normal[k] = CreateNormalImage(input, areas[k], 1.0, *backup.SavedExterior(input), nullptr, nullptr, status);
            ASSERT_EQ(status, 0);
        }
        backup.Restore(ProjectImages);
        settings.Restore();
    }
    const auto truePixel = [&](int side, int number, ImagePointRecord& pixel) {
        const TImageRecord& input = side == 0 ? *left : *right;
        if (!Seen(input, number))
            return false;
        if (!c.NormalCase) {
            pixel = MeasuredPixel(input, number);
            return true;
        }
        ImagePointRecord q;
        return ProjectObjectPoint(*normal[side], Point(number), q, true, pixel);
    };
    const TmcmImage& leftPicture = c.NormalCase ? *normal[0]->Picture : *left->Picture;
    const TmcmImage& rightPicture = c.NormalCase ? *normal[1]->Picture : *right->Picture;

    // The colour mode as the dialog sets it (a user matrix through its grid's texts).
    TAnaglyphColors& colours = AnaglyphColors();
    colours.AutoScale = c.AutoScale;
    if (c.Preset == kAnaglyphUserPreset) {
        // Red from the right image's red, green and blue from the left image's green.
        std::array<std::array<QString, 6>, 3> texts;
        const double user[3][6] = {{0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 6; ++k)
                texts[size_t(r)][size_t(k)] = QString::number(user[r][k]);
        colours.Preset = kAnaglyphUserPreset;
        ASSERT_TRUE(colours.ReadUserMatrix(texts));
    }
    colours.Preset = std::uint8_t(c.Preset);
    colours.SetAnaglyphMatrix();
    // Create: the whole left picture or the window, and the four parallaxes.
    AnaglyphBuildSettings s = c.Window.isEmpty() ? AnaglyphReducedArea(leftPicture.Width(), leftPicture.Height(), 1)
                                                 : AnaglyphFrameArea(c.Window, 1.0, leftPicture.Width(), leftPicture.Height());
    s.LeftX = c.Parallax[0];
    s.LeftY = c.Parallax[1];
    s.RightX = c.Parallax[2];
    s.RightY = c.Parallax[3];
    std::unique_ptr<TmcmImage> anaglyph;
    ASSERT_EQ(BuildAnaglyphImage(&leftPicture, &rightPicture, s, colours.Matrix, anaglyph), 0);

    // The mixed colours: at the left target's centre the output is the mode's weights over both inputs.
    std::array<std::array<double, 6>, 3> weights = ModeWeights(c.Preset);
    if (c.Preset == kAnaglyphUserPreset)
        weights = {{{0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}};
    if (c.AutoScale)
        for (auto& row : weights) {
            double sum = 0.0;
            for (double w : row)
                sum += w;
            if (sum != 0.0)
                for (double& w : row)
                    w /= sum;
        }

    int compared = 0;
    for (int number : kTargets) {
        ImagePointRecord pl, pr;
        if (!truePixel(0, number, pl) || !truePixel(1, number, pr))
            continue;
        // Where the output shows each target.
        const double lx = pl.X - s.OriginX - s.LeftX, ly = pl.Y - s.OriginY - s.LeftY;
        const double rx = pr.X - s.OriginX - s.RightX, ry = pr.Y - s.OriginY - s.RightY;
        if (lx < 20 || ly < 20 || rx < 20 || ry < 20 || lx > s.Width - 20 || rx > s.Width - 20 || ly > s.Height - 20 ||
            ry > s.Height - 20)
            continue;
        SCOPED_TRACE(testing::Message() << "point " << number);
        double fx[2], fy[2];
        const bool okLeft = TargetCentre(*anaglyph, lx, ly, 4, c.LeftChannel, fx[0], fy[0]);
        const bool okRight = TargetCentre(*anaglyph, rx, ry, 4, c.RightChannel, fx[1], fy[1]);
        const bool ok = okLeft && okRight;
        PrintRow(c.Name, number, "x-parallax (px)", "y-parallax (px)", rx - lx, ry - ly, fx[1] - fx[0], fy[1] - fy[0],
                 0.3, ok);
        ASSERT_TRUE(okLeft) << "left target not in channel " << c.LeftChannel;
        ASSERT_TRUE(okRight) << "right target not in channel " << c.RightChannel;
        EXPECT_NEAR(fx[1] - fx[0], rx - lx, 0.3);
        EXPECT_NEAR(fy[1] - fy[0], ry - ly, 0.3);
        // The colours at the left target's centre.
        const int cx = int(std::lround(lx)), cy = int(std::lround(ly));
        const std::uint8_t* in[2] = {
            leftPicture.ScanLine(s.OriginY + cy + s.LeftY) + 3 * (s.OriginX + cx + s.LeftX),
            rightPicture.ScanLine(s.OriginY + cy + s.RightY) + 3 * (s.OriginX + cx + s.RightX)};
        const double channels[6] = {double(in[0][2]), double(in[0][1]), double(in[0][0]),
                                    double(in[1][2]), double(in[1][1]), double(in[1][0])};
        const std::uint8_t* out = anaglyph->ScanLine(cy) + 3 * cx;
        for (int row = 0; row < 3; ++row) {
            double value = 0.0;
            for (int k = 0; k < 6; ++k)
                value += weights[size_t(row)][size_t(k)] * channels[k];
            ExpectNearTruth(c.Name, "point " + std::to_string(number) + " output channel " + std::to_string(row),
                            std::clamp(value, 0.0, 255.0), out[2 - row], 0.5);
        }
        ++compared;
    }
    EXPECT_GE(compared, 5);
}

INSTANTIATE_TEST_SUITE_P(Facade, AnaglyphTruth, ::testing::ValuesIn(kAnaglyphCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Image to image -------------------------------------------------------------------------------------

struct ImageToImageCase {
    const char* Name;
    int Image1, Image2;             // rectified, reference
    int Method;                     // 0 projective, 1 affine, 2 polynomial, 4 similarity; others refused
    std::vector<int> FitPoints;
    std::vector<int> Checks;
    double Tolerance;               // pixels of the new image
    int Status = 0;
    int Order = 1;
    bool DistortionFree = true;
    bool FlipRows = false;
    int Output = ioSizeImage2;
};

void PrintTo(const ImageToImageCase& c, std::ostream* os) { *os << c.Name; }

const ImageToImageCase kImageToImageCases[] = {
    {"StereoPairProjective", 7, 8, 0, {5, 6, 103, 104}, {101, 102, 105}, 0.3},
    {"StereoPairAffine", 7, 8, 1, {5, 6, 103, 104}, {101, 102, 105}, 0.3},
    {"StereoPairPolynomial1", 7, 8, 2, {5, 6, 103, 104}, {101, 102, 105}, 0.3},
    {"StereoPairPolynomial2", 7, 8, 2, {5, 6, 101, 103, 104, 105}, {102}, 0.3, 0, 2},
    {"StereoPairSimilarity", 7, 8, 4, {5, 6, 103, 104}, {101, 102, 105}, 0.3},
    {"StereoPairWithDistortion", 7, 8, 0, {5, 6, 103, 104}, {101, 102, 105}, 0.3, 0, 1, false},
    {"StereoPairFlippedRows", 7, 8, 0, {5, 6, 103, 104}, {101, 102, 105}, 0.3, 0, 1, true, true},
    {"StereoPairSizeImage1", 7, 8, 0, {5, 6, 103, 104}, {101, 102, 105}, 0.3, 0, 1, true, false, ioSizeImage1},
    // The area of the fitted points in Image 2 (the checks are the points inside it).
    {"StereoPairControlPointArea", 7, 8, 0, {5, 6, 104, 105}, {101}, 0.3, 0, 1, true, false, ioControlPoints},
    {"ConvergentControlPointArea", 1, 3, 0, {1, 2, 5, 6}, {102, 103}, 0.3, 0, 1, true, false, ioControlPoints},
    {"ConvergentProjective", 1, 3, 0, {1, 2, 5, 6}, {101, 102, 103, 104, 105}, 0.3},
    {"ConvergentProjectiveWithDistortion", 1, 3, 0, {1, 2, 5, 6}, {101, 102, 103, 104, 105}, 0.3, 0, 1, false, true},
    {"Bilinear", 7, 8, 3, {5, 6, 103, 104}, {}, 0.0, Status::MethodNotAvailable},
    {"ExteriorOrientation", 7, 8, 5, {5, 6, 103, 104}, {}, 0.0, Status::MethodNotAvailable},
    {"TooFewPoints", 7, 8, 0, {5, 6, 103}, {}, 0.0, Status::TooFewObservations},
};

class ImageToImageTruth : public FacadeTruth, public ::testing::WithParamInterface<ImageToImageCase> {};

TEST_P(ImageToImageTruth, CheckPointsLieWhereImage2ShowsThem)
{
    const ImageToImageCase& c = GetParam();
    TImageRecord& image1 = Image(c.Image1);
    TImageRecord& image2 = Image(c.Image2);
    FunctionSettings.RectificationOptions.RectificationMethod = std::uint8_t(c.Method);
    FunctionSettings.PolynomialOrder = c.Order;
    // The checked points: the fit points in both lists.
    std::vector<int> indices;
    for (int i = 0; i < image1.ImagePoints->Count; ++i)
        if (std::find(c.FitPoints.begin(), c.FitPoints.end(), image1.ImagePoints->Points[size_t(i)].PointNumber) !=
            c.FitPoints.end())
            indices.push_back(i);
    ImageToImagePairs pairs;
    ASSERT_EQ(CollectImageToImagePairs(image1, image2, indices, c.FitPoints, pairs), int(c.FitPoints.size()));
    const ImageToImageFit fit = FitImageToImage(std::uint8_t(c.Method), c.Order, pairs);
    EXPECT_EQ(fit.Status, c.Status);
    if (c.Status != 0 || fit.Status != 0) {
        PrintTruthRow(c.Name, "status of the fit", c.Status, fit.Status, 0.0, fit.Status == c.Status);
        return;
    }
    ImageToImageArea area;
    ASSERT_TRUE(SetImageToImageArea(std::uint8_t(c.Output), image1, image2, &pairs, area));
    area.PixelY = area.PixelX;
    UpdateImageToImageSize(area);
    int status = -7;
    const std::unique_ptr<TImageRecord> product = CreateImageToImageRecord(
        image1, image2, fit, area, std::uint8_t(c.Method), c.Order, c.DistortionFree, c.FlipRows, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(product);

    InteriorOrientation interior2 = image2.Orientation.Interior;
    // "Control points": every fitted point lies in the new picture (its extremes on the border).
    if (c.Output == ioControlPoints)
        for (const ImagePointRecord& q : pairs.Image2) {
            ImagePointRecord plane, pixel;
            ASSERT_TRUE(PlaneProjectiveForward(q, plane, product->Orientation));
            TransformPointAffine(plane, pixel, product->Orientation.ImageToPixel);
            EXPECT_TRUE(pixel.X > -1e-6 && pixel.X < area.Width + 1e-6 && pixel.Y > -1e-6 &&
                        pixel.Y < area.Height + 1e-6)
                << "control point " << q.PointNumber << " at pixel " << pixel.X << ", " << pixel.Y;
        }
    for (int number : c.Checks) {
        SCOPED_TRACE(testing::Message() << "point " << number);
        // Where Image 2 shows the point, as the new image's coordinates count: without the distortion
        // when the new image is distortion-free.
        ImagePointRecord q, shown, plane, expected;
        ASSERT_GE(FindPointXY(*image2.ImagePoints, number, q), 0);
        shown = q;
        if (c.DistortionFree)
            CorrectDistortion(q, shown, interior2, LayoutSettings.ImageCorrections);
        ASSERT_TRUE(PlaneProjectiveForward(shown, plane, product->Orientation));
        TransformPointAffine(plane, expected, product->Orientation.ImageToPixel);
        const int reach = std::max(3, int(std::lround(0.5 * 100.0 * 8.0 / 12500.0 / area.PixelX)));
        double x = 0, y = 0;
        const bool ok = TargetCentre(*product->Picture, expected.X, expected.Y, reach, 0, x, y);
        PrintRow(c.Name, number, "column (px)", "row (px)", expected.X, expected.Y, x, y, c.Tolerance, ok);
        ASSERT_TRUE(ok) << "no target near pixel " << expected.X << ", " << expected.Y;
        EXPECT_NEAR(x, expected.X, c.Tolerance);
        EXPECT_NEAR(y, expected.Y, c.Tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Facade, ImageToImageTruth, ::testing::ValuesIn(kImageToImageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
