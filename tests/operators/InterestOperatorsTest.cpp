#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "InterestOperators.h"
#include "PixelAccess.h"
#include "SyntheticTexture.h"

#include <QRect>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kSquare = 20;

// Squares of 20 pixels, dark and bright, with soft edges (the steeper the sharper); the corners lie
// between pixels 20 k + 9 and 20 k + 10, the picture's borders in the middle of squares.
std::unique_ptr<TmcmImage> Checkerboard(int size, int dark, int bright, double steepness = 3)
{
    const double pi = 3.14159265358979;
    return MakePicture(size, size, [&](double x, double y) {
        const double tx = std::tanh(steepness * std::sin(pi * (x + 0.5 + kSquare / 2) / kSquare));
        const double ty = std::tanh(steepness * std::sin(pi * (y + 0.5 + kSquare / 2) / kSquare));
        return (dark + bright) / 2.0 + (bright - dark) / 2.0 * tx * ty;
    });
}

// The corner coordinate nearest to a coordinate.
double Corner(double v)
{
    return std::round((v + 0.5 - kSquare / 2) / kSquare) * kSquare + kSquare / 2 - 0.5;
}

class InterestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitAlgorithmParameters(s);
        s.Interest_RasterPoints = 200;
    }
    int Find(const TmcmImage& image)
    {
        points.clear();
        return FindInterestPoints(&image, s, QRect(0, 0, image.Width(), image.Height()), true, points, {});
    }
    AlgorithmParameters s;
    InterestPointArray points;
};

TEST_F(InterestTest, CornersOfACheckerboard)
{
    struct Case {
        int method, window, dark, bright, minDistance;
        double tolerance;
    };
    // Moravec's smallest directional value peaks at the corner. Förstner's w = det / trace grows away
    // from the saddle of a checkerboard corner up to the window's half size, and the first of the
    // equal values is taken: within half a window. Window 15 on full contrast: K L of a corner
    // passes 2^31.
    for (const Case& c : {Case{0, 5, 40, 200, 8, 1.0}, Case{1, 5, 0, 255, 8, 2.5}, Case{1, 15, 0, 255, 14, 7.5}}) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.window);
        auto board = Checkerboard(200, c.dark, c.bright, c.method == 1 ? 1.5 : 3);
        s.InterestOperator = std::uint8_t(c.method);
        s.InterestSize = c.window;
        s.Interest_MinDistance = c.minDistance;
        const int n = Find(*board);
        ASSERT_EQ(n, int(points.size()));
        EXPECT_EQ(n, 10 * 10);  // every corner once, nothing else
        for (const InterestPointRecord& p : points) {
            EXPECT_LE(std::fabs(p.X - Corner(p.X)), c.tolerance) << p.X << "," << p.Y;
            EXPECT_LE(std::fabs(p.Y - Corner(p.Y)), c.tolerance) << p.X << "," << p.Y;
            EXPECT_GT(p.PointCode, 0);
        }
        if (c.method == 1) {
            EXPECT_GT(s.FoerstnerWMax, s.FoerstnerWmin);
            EXPECT_GT(s.FoerstnerQMax, 90);  // a right-angled corner is round
        } else {
            EXPECT_GT(s.MoravecMax, s.MoravecVmin);
        }
    }
}

// A colour picture gives the points of its grey values (the mean of its channels), a palette picture
// those of its colours' grey values, for every method.
TEST_F(InterestTest, AColourPictureIsMeasuredByItsGreyValues)
{
    const auto grey = Checkerboard(100, 40, 200);
    auto colour = CreateImage(IF_RGB24, grey->Width(), grey->Height(), 0);
    // Index (97 g) mod 256 holds the grey g: its indices are scrambled grey values.
    TmcmImage palette(grey->Width(), grey->Height(), IF_PAL8);
    std::vector<std::uint32_t> colours(256);
    for (int g = 0; g < 256; ++g)
        colours[size_t(g * 97 % 256)] = GreyColor(g);
    palette.SetPalette(colours);
    for (int y = 0; y < grey->Height(); ++y)
        for (int x = 0; x < grey->Width(); ++x) {
            const int g = GetGreyPixel(*grey, x, y);
            SetRgbPixel(*colour, x, y, (g - 9) | g << 8 | (g + 9) << 16);
            palette.ScanLine(y)[x] = std::uint8_t(g * 97 % 256);
        }
    ASSERT_EQ(palette.ImageFormat(), IF_PAL8);
    const struct {
        const char* name;
        const TmcmImage* picture;
    } pictures[] = {{"colour", colour.get()}, {"palette", &palette}};
    for (int method : {0, 1, 2}) {
        s.InterestOperator = std::uint8_t(method);
        const int n = Find(*grey);
        const InterestPointArray expected = points;
        ASSERT_GT(n, 0);
        for (const auto& picture : pictures) {
            SCOPED_TRACE(testing::Message() << picture.name << " " << method);
            EXPECT_EQ(Find(*picture.picture), n);
            ASSERT_EQ(points.size(), expected.size());
            for (size_t i = 0; i < points.size(); ++i) {
                EXPECT_EQ(points[i].X, expected[i].X);
                EXPECT_EQ(points[i].Y, expected[i].Y);
                EXPECT_EQ(points[i].PointCode, expected[i].PointCode);
            }
        }
    }
}

TEST_F(InterestTest, UniformPictureAndRasterSettings)
{
    auto flat = CreateImage(IF_GREY8, 80, 60, GreyColor(120));
    for (int method : {0, 1, 2}) {
        s.InterestOperator = std::uint8_t(method);
        EXPECT_EQ(Find(*flat), 0) << method;
        EXPECT_TRUE(points.empty());
    }
    auto board = Checkerboard(200, 40, 200);
    s.InterestOperator = 1;
    s.Interest_Xraster = 0;
    s.Interest_Yraster = -3;
    Find(*board);
    EXPECT_EQ(s.Interest_Xraster, 1);
    EXPECT_EQ(s.Interest_Yraster, 1);
    // Points per cell: 1 gives one, 10 give nine.
    s.Interest_Xraster = 2;
    s.Interest_Yraster = 2;
    struct Case {
        int wanted, perCell;
    };
    for (const Case& c : {Case{1, 1}, Case{10, 9}}) {
        s.Interest_RasterPoints = c.wanted;
        EXPECT_EQ(Find(*board), 4 * c.perCell) << c.wanted;
    }
    // Numbers continue above the offset; without append nothing is added.
    s.Interest_PointOffset = 100;
    ASSERT_GT(Find(*board), 0);
    EXPECT_EQ(points.front().PointNumber, 101);
    EXPECT_EQ(points.back().PointNumber, 100 + int(points.size()));
    InterestPointArray untouched(2);
    EXPECT_EQ(FindInterestPoints(board.get(), s, QRect(0, 0, 200, 200), false, untouched, {}), 0);
    EXPECT_EQ(untouched.size(), 2u);
    EXPECT_EQ(FindInterestPoints(nullptr, s, QRect(0, 0, 200, 200), true, untouched, {}), 0);
    EXPECT_EQ(FindInterestPoints(board.get(), s, QRect(), true, untouched, {}), 0);
}

// The largest values belong to the last run: a picture too small for one cell shows 0, not the values
// of the run before.
TEST_F(InterestTest, APictureTooSmallForACellLeavesNoEarlierMaxima)
{
    auto board = Checkerboard(100, 40, 200);
    auto narrow = Checkerboard(5, 40, 200);
    s.InterestSize = 5;
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        s.InterestOperator = std::uint8_t(method);
        ASSERT_GT(Find(*board), 0);
        // The method's own largest values: Moravec's, Foerstner's w and q, Susan's.
        auto maxima = [&] {
            return method == 0   ? std::vector<std::int32_t>{s.MoravecMax}
                   : method == 1 ? std::vector<std::int32_t>{s.FoerstnerWMax, s.FoerstnerQMax}
                                 : std::vector<std::int32_t>{s.SusanMax};
        };
        for (std::int32_t value : maxima())
            ASSERT_GT(value, 0);
        EXPECT_EQ(Find(*narrow), 0);
        for (std::int32_t value : maxima())
            EXPECT_EQ(value, 0);
    }
}

TEST_F(InterestTest, SusanFindsTheCornersOfASquare)
{
    // A bright square from (30, 30) to (69, 69) on a dark ground.
    auto square = MakePicture(100, 100, [](double x, double y) {
        return (x >= 30 && x < 70 && y >= 30 && y < 70) ? 200 : 50;
    });
    s.InterestOperator = 2;
    s.InterestSize = 7;
    s.Interest_MinDistance = 8;
    ASSERT_EQ(Find(*square), 4);  // a corner pixel of the square sees a quarter of its own grey
    EXPECT_EQ(s.SusanThreshold, 6 * 7 / 2);
    EXPECT_EQ(s.SusanMax, 49);
    for (const InterestPointRecord& p : points) {
        const double cx = p.X < 50 ? 29.5 : 69.5, cy = p.Y < 50 ? 29.5 : 69.5;
        EXPECT_LE(std::hypot(p.X - cx, p.Y - cy), 2.0) << p.X << "," << p.Y;
    }
}

TEST_F(InterestTest, FullCellKeepsItsStrongestCandidates)
{
    // Faint noise makes candidates everywhere; one strong spot is met after more than 10000 of them,
    // and many more follow.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> faint(90, 130), strong(0, 255);
    auto image = MakePicture(200, 200, [&](double x, double y) {
        const bool spot = x >= 120 && x < 130 && y >= 120 && y < 130;
        return spot ? strong(random) : faint(random);
    });
    s.InterestOperator = 0;
    s.MoravecVmin = 0;
    s.Interest_RasterPoints = 1;
    ASSERT_EQ(Find(*image), 1);
    EXPECT_GE(points[0].X, 118);
    EXPECT_LE(points[0].X, 131);
    EXPECT_GE(points[0].Y, 118);
    EXPECT_LE(points[0].Y, 131);
}

TEST_F(InterestTest, AbortLeavesThePointsAlone)
{
    auto board = Checkerboard(400, 40, 200);
    s.InterestOperator = 1;
    InterestPointArray kept(3);
    MeasureThreads = 1;
    EXPECT_EQ(FindInterestPoints(board.get(), s, QRect(0, 0, 400, 400), true, kept,
                                 [](int percent) {
                                     if (percent > 0)
                                         MeasureAbortFlag = true;
                                 }),
              0);
    MeasureThreads = 0;
    MeasureAbortFlag = false;
    EXPECT_EQ(kept.size(), 3u);
}

TRasterCandidate RasterCandidate(int x, int y, int v)
{
    TRasterCandidate c;
    c.X = x;
    c.Y = y;
    c.Value = v;
    return c;
}

// Förstner's w and q round halves to the even neighbour. Two pixels of grey 3 side by side on black,
// window 3: w is 10.5 at (3, 2) and (3, 3) and 4.5 at (2, 4), 6.75 at (3, 4); so the maps hold 10, 4
// and 7, the largest w is 10, and the strongest point (the first of the two tens) has the value 10.
// The blocks take the vector rows and the single pixels the plain ones.
TEST_F(InterestTest, FoerstnersValuesRoundHalvesToTheEvenNeighbour)
{
    TmcmImage picture(7, 7, IF_GREY8);
    for (int y = 0; y < 7; ++y)
        std::fill_n(picture.ScanLine(y), 7, std::uint8_t(0));
    picture.ScanLine(3)[3] = picture.ScanLine(3)[4] = 3;
    s.InterestOperator = 1;
    s.InterestSize = 3;
    s.FoerstnerWmin = 0;
    s.FoerstnerQmin = 0;
    struct Expected {
        int x, y, value;
    };
    const Expected expected[] = {{3, 2, 10}, {3, 3, 10}, {2, 4, 4}, {3, 4, 7}};
    for (const QRect block : {QRect(1, 1, 4, 4), QRect(3, 2, 1, 1), QRect(3, 3, 1, 1), QRect(2, 4, 1, 1)}) {
        SCOPED_TRACE(testing::Message() << block.x() << "," << block.y() << " " << block.width());
        TInterestMaps maps;
        maps.X0 = block.x();
        maps.Y0 = block.y();
        maps.Width = block.width();
        maps.Height = block.height();
        ASSERT_EQ(ComputeInterestMaps(picture, s, maps, {}), 0);
        for (const Expected& e : expected)
            if (block.contains(e.x, e.y))
                EXPECT_EQ(maps.Row(maps.Value, e.y)[e.x - maps.X0], e.value) << e.x << "," << e.y;
        if (block.width() > 1)
            EXPECT_EQ(maps.MaxW, 10);
    }
    s.Interest_RasterPoints = 1;
    ASSERT_EQ(Find(picture), 1);
    EXPECT_EQ(points[0].X, 3);
    EXPECT_EQ(points[0].Y, 2);
    EXPECT_EQ(points[0].PointCode, 10);
    EXPECT_EQ(s.FoerstnerWMax, 10);
}

TEST(SelectRasterPoints, SuppressionAndOrder)
{
    const auto candidate = RasterCandidate;
    // The first two are equally strong and close: the first is the cell's strongest, the second is
    // suppressed; the selection goes on to the strongest left, then from there.
    RasterArray cells{candidate(10, 10, 50), candidate(12, 10, 50), candidate(30, 10, 40), candidate(31, 11, 45),
                      candidate(60, 10, 20)};
    cells[0].State = 1;
    int selected = 1;
    SelectRasterPoints(cells, 10, 0, 5, int(cells.size()), selected);
    std::vector<int> states;
    for (const TRasterCandidate& c : cells)
        states.push_back(c.State);
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 1, 1}));
    // Rounds stop once wanted - 1 are selected.
    for (TRasterCandidate& c : cells)
        c.State = 0;
    cells[0].State = 1;
    selected = 1;
    SelectRasterPoints(cells, 3, 0, 5, int(cells.size()), selected);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(cells[3].State, 1);
    EXPECT_EQ(cells[4].State, 0);
    // An index outside the candidates ends the selection at once.
    selected = 1;
    SelectRasterPoints(cells, 10, 7, 5, int(cells.size()), selected);
    EXPECT_EQ(selected, 1);
}

// Suppression by distance: closer than the minimum (and not the same place) is suppressed; exactly
// at the minimum is not.
TEST(SelectRasterPoints, DistanceBoundary)
{
    const auto candidate = RasterCandidate;
    struct Case {
        int minDistance;
        std::vector<int> states;
    };
    for (const Case& k : {Case{5, {1, 0, 1, 2, 2, 0}}, Case{6, {1, 0, 2, 2, 2, 1}}, Case{0, {1, 0, 0, 0, 1, 0}},
                          Case{-3, {1, 0, 0, 0, 1, 0}}}) {
        SCOPED_TRACE(k.minDistance);
        // From (100, 100): the same place, 5 away, 4.24 away, 1 away, 40 away.
        RasterArray cell{candidate(100, 100, 90), candidate(100, 100, 10), candidate(103, 104, 50),
                         candidate(97, 97, 60), candidate(101, 100, 70), candidate(140, 100, 20)};
        cell[0].State = 1;
        int selected = 1;
        SelectRasterPoints(cell, 3, 0, k.minDistance, int(cell.size()), selected);
        std::vector<int> states;
        for (const TRasterCandidate& c : cell)
            states.push_back(c.State);
        EXPECT_EQ(states, k.states);
    }
}

}  // namespace
