/*
 * Drives ComputeResection on synthetic scenes and checks both its numbers and the text protocol it
 * writes to resection.txt in a temporary folder. Every computation goes through Run, which passes
 * the scene's image and object points, the parameter set (adjusted in place), the method, the
 * unknown flags and the verbosity, and collects status, sigma0 and the deviations record. Protocol
 * reads the file back as CRLF-separated lines. CheckLayout and ProtocolReader then match each line
 * against literal texts and number fields, so the layout test pins down the format without pinning
 * any computed value.
 */
#include "Resection.h"
#include "ResectionAdjust.h"
#include "ResectionFixture.h"

#include "ImageRecord.h"
#include "Matrix.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace {

// Unknown flags for the exterior orientation alone; the tests OR interior flags such as
// UnknownPrincipal or UnknownRadial into it.
constexpr std::uint8_t ResectionTraRot = UnknownTranslation | UnknownRotation;

class ResectionTest : public ::testing::Test {
protected:

    // The -1 defaults make an output that was never written stand out from a plausible zero.
    struct Result {
        int status = -1;
        double sigma0 = -1;
        ObjectPointRecord deviations;
    };
    // par is both input (start values) and output (adjusted orientation). The scene's point lists
    // are passed by reference, so per-point residuals such as SX and SY end up in scene.image
    // afterwards. image may stay null; the protocol test passes one, and its number and file then
    // appear in the protocol header.
    Result Run(ResectionScene& scene, ImageParameterSet& par, int method, std::uint8_t flags, int verbosity,
               const TImageRecord* image = nullptr)
    {
        Result r;
        ComputeResection(image, scene.image, scene.object, par, method, scene.Count(), flags, r.status, verbosity,
                         r.sigma0, r.deviations);
        return r;
    }
    // Returns an empty list when no file exists. A trailing CRLF is dropped first so split yields
    // no extra empty element at the end; blank lines inside the protocol still come back as empty
    // strings for ProtocolReader::Blank to match.
    QStringList Protocol() const
    {
        QFile f(folder.file(QStringLiteral("resection.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(f.readAll());
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // folder binds to a member of env, so env must stay declared first and be constructed before
    // the reference is initialised.
    ResectionTestEnvironment env;
    const TempFolder& folder = env.folder;
};

// ---- A line layout checker: literal texts and number fields of the protocol's formats. ----

struct Lit {
    QString text;
};
struct Fix {  // fixed point with d decimals right-aligned in w characters (w = 0: no padding)
    int w;
    int d;
};
struct Int {  // an integer right-aligned in w characters (w = 0: no padding)
    int w;
};
using Item = std::variant<Lit, Fix, Int>;

// Shorthand for a literal item from a UTF-8 C string, for item lists written inline.
Lit L(const char* s)
{
    return Lit{QString::fromUtf8(s)};
}

// Empty when the line has the layout, else what went wrong.
QString CheckLayout(const QString& line, const std::vector<Item>& items)
{
    // pos walks through the line; each item consumes characters, and the line matches only if the
    // items use it up exactly.
    qsizetype pos = 0;
    for (const Item& item : items) {
        if (const Lit* lit = std::get_if<Lit>(&item)) {
            if (line.mid(pos, lit->text.size()) != lit->text)
                return QStringLiteral("expected '%1' at %2").arg(lit->text).arg(pos);
            pos += lit->text.size();
            continue;
        }
        const bool fixed = std::holds_alternative<Fix>(item);
        const int w = fixed ? std::get<Fix>(item).w : std::get<Int>(item).w;
        // A Fix needs exactly d decimals after a point, so 12.5 fails Fix{0, 2}; an Int allows no
        // point at all. Both allow one leading minus.
        const QString number = fixed ? QStringLiteral("-?\\d+\\.\\d{%1}").arg(std::get<Fix>(item).d)
                                     : QStringLiteral("-?\\d+");
        // \A anchors the match at pos. Leading spaces fall into group 0 but not group 1, so group
        // 0's length includes the padding and group 1 is the bare number.
        const QRegularExpression re(QStringLiteral("\\A *(") + number + QStringLiteral(")"));
        const QRegularExpressionMatch m = re.match(line.mid(pos));
        if (!m.hasMatch())
            return QStringLiteral("no number at %1").arg(pos);
        const qsizetype length = m.capturedLength(0);
        // Width 0 forbids padding, so both groups must have the same length.
        if (w == 0 && m.capturedLength(1) != length)
            return QStringLiteral("padded number at %1").arg(pos);
        // With a width, the field must be exactly w characters, or the bare number when that is
        // longer, so an overlong number without padding still passes. Example: Fix{12, 4} on '
        // -123.4567' has group 1 of 9 and group 0 of 12, which is accepted; a 13-character number
        // with no spaces gives max(12, 13) = 13 and is accepted too.
        if (w > 0 && length != std::max<qsizetype>(w, m.capturedLength(1)))
            return QStringLiteral("field of %1 instead of %2 characters at %3").arg(length).arg(w).arg(pos);
        pos += length;
    }
    // Characters left after the last item are an error, so an extra field at the end of a line
    // cannot go unnoticed.
    if (pos != line.size())
        return QStringLiteral("text left at %1").arg(pos);
    return QString();
}

// Walks the protocol line by line.
class ProtocolReader {
public:
    // at_ indexes the next line to check and only moves forward.
    explicit ProtocolReader(QStringList lines)
        : lines_(std::move(lines))
    {
    }
    void Expect(const std::vector<Item>& items)
    {
        // ASSERT inside a void helper returns from Expect only, so the test goes on; at_ is not
        // advanced in that case.
        ASSERT_LT(at_, lines_.size()) << "protocol ends early";
        const QString problem = CheckLayout(lines_[at_], items);
        // EXPECT rather than ASSERT: a wrong line is reported with its 1-based number and the walk
        // continues, so one run shows every mismatch.
        EXPECT_TRUE(problem.isEmpty()) << "line " << at_ + 1 << " '" << lines_[at_].toStdString()
                                       << "': " << problem.toStdString();
        ++at_;
    }
    void Line(const QString& text) { Expect({Lit{text}}); }
    void Line(const char* text) { Line(QString::fromUtf8(text)); }
    void Blank() { Line(QString()); }
    // Passes over a line without checking it. There is no bounds check; AtEnd simply turns true
    // once at_ is past the last line.
    void Skip() { ++at_; }
    // Returns an empty string past the end, so callers that treat empty as blank must test AtEnd
    // first, as the iteration loop does.
    QString Next() { return at_ < lines_.size() ? lines_[at_] : QString(); }
    bool AtEnd() const { return at_ >= lines_.size(); }

private:
    QStringList lines_;
    qsizetype at_ = 0;
};

} // namespace

TEST_F(ResectionTest, ProtocolFollowsItsLayoutLineByLine)
{
    // The user fields feed the first protocol lines, and each value is matched literally below.
    CurrentUser.Name = QStringLiteral("Doe");
    CurrentUser.FirstName = QStringLiteral("Jane");
    CurrentUser.RegNumber = QStringLiteral("4711");
    CurrentUser.Info = QStringLiteral("info");
    SceneOptions opt;
    opt.points = 6;
    opt.seed = 3;
    ResectionScene scene(opt);
    std::mt19937 rng(1);
    scene.AddNoise(0.002, rng);
    // Point 4 is switched off. It still appears in the table of six points, while the observation
    // count checked below is 10, two coordinates for each of the five active points.
    scene.image.Points[4].PointOff = 1;
    ImageParameterSet par = scene.Start(0.01, 0.01, false, 2);
    const std::uint8_t flags = ResectionTraRot | UnknownPrincipal;
    TImageRecord image;
    image.ImageNumber = 7;
    image.ImageFile = QStringLiteral("/pictures/seven.jpg");
    // Verbosity 1 writes a fresh protocol. The image record supplies the image number and file
    // lines of the header.
    const Result r = Run(scene, par, ResectionMethodCollinearity, flags, 1, &image);
    ASSERT_EQ(r.status, 0);

    ProtocolReader p(Protocol());
    p.Line("Name: Doe Jane");
    p.Line("Reg. number: 4711");
    p.Skip();  // the scrambled access stamp
    p.Line("info");
    p.Blank();
    p.Blank();
    // Only the first eleven characters of this header line are fixed. The rest is taken from the
    // line itself as the expected literal, so the check only requires the fixed start and
    // something after it.
    EXPECT_TRUE(p.Next().startsWith(QStringLiteral("Tevo 2.5   ")) && p.Next().size() > 11);
    p.Expect({L("Tevo 2.5   "), Lit{p.Next().mid(11)}});
    p.Blank();
    p.Line("Space resection");
    p.Line(QString(42, QLatin1Char('=')));
    p.Line("Image: 7");
    p.Line("/pictures/seven.jpg");
    p.Blank();
    p.Line("Initial values:");
    // Initial values carry no padding and exactly eight decimals.
    for (const char* key : {"X0 =    ", "Y0 =    ", "Z0 =    ", "Omega = ", "Phi   = ", "Kappa = "})
        p.Expect({L(key), Fix{0, 8}});
    p.Blank();
    p.Line("  Point No.      x              y              X               Y               Z");
    p.Line(QString(87, QLatin1Char('-')));
    for (int i = 0; i < 6; ++i)  // switched-off points included
        p.Expect({Int{10}, L("  "), Fix{12, 4}, L("  "), Fix{12, 4}, L(" | "), Fix{12, 4}, L("  "), Fix{12, 4},
                  L("  "), Fix{12, 4}});
    p.Line("6 Points ");
    p.Blank();
    p.Expect({L("Reduction to center of gravity: Xc="), Fix{0, 4}, L("  Yc="), Fix{0, 4}, L("  Zc="), Fix{0, 4}});
    p.Blank();

    // Labels of the nine corrections in the order of their 1-based indices; the same labels head
    // the rows and the closing line of the correlation triangle.
    const char* names[9] = {"X0", "Y0", "Z0", "a", "b", "c", "ck", "xh", "yh"};
    int passes = 0;
    // Each iteration block starts with a blank line. The first non-blank line after the blocks is
    // the iteration count, which ends the loop, and passes counts the blocks walked.
    while (!p.AtEnd() && p.Next().isEmpty()) {
        ++passes;
        p.Blank();
        p.Line(QStringLiteral("Iteration:  ") + QString::number(passes));
        p.Blank();
        p.Expect({L("X0=   "), Fix{18, 6}, L("  Y0= "), Fix{18, 6}, L("  Z0=   "), Fix{18, 6}});
        p.Expect({L("omega="), Fix{18, 6}, L("  phi="), Fix{18, 6}, L("  kappa="), Fix{18, 6}});
        // One line per row of the rotation matrix, labelled r11 to r33, three fields each.
        for (const QString row : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            p.Expect({Lit{QStringLiteral("r") + row + QStringLiteral("1=")}, Fix{12, 6},
                      Lit{QStringLiteral("    r") + row + QStringLiteral("2=")}, Fix{12, 6},
                      Lit{QStringLiteral("    r") + row + QStringLiteral("3=")}, Fix{12, 6}});
        p.Blank();
        p.Expect({L("ck="), Fix{10, 5}, L("  xo="), Fix{10, 5}, L("  yo="), Fix{10, 5}});
        p.Blank();
        p.Blank();
        p.Expect({L("Correction: "), Fix{0, 8}});
        p.Expect({L("Sigma 0:    "), Fix{0, 8}});
        p.Blank();
        p.Line("Corrections of unknowns:");
        for (int i = 0; i < 9; ++i)
            p.Expect({Lit{QString::fromLatin1(names[i]).rightJustified(3)}, L("  ["), Lit{QString::number(i + 1)},
                      L("] : "), Fix{10, 5}, L("  +/- "), Fix{10, 5}});
        p.Blank();
        p.Line("Quaternions");
        for (const char* key : {"a = ", "b = ", "c = ", "d = "})
            p.Expect({L(key), Fix{12, 8}});
        p.Line("Rotation angles");
        for (const char* key : {"Omega = ", "Phi   = ", "Kappa = "})
            p.Expect({L(key), Fix{12, 8}, L("\u00b0 +/- "), Fix{12, 8}});
        p.Blank();
        p.Blank();
        p.Line("Correlations: ");
        // Lower triangle: row j holds j + 1 values, so the ninth row has nine fields.
        for (int j = 0; j < 9; ++j) {
            std::vector<Item> items{Lit{QString::fromLatin1(names[j]).rightJustified(2)}, L("   ")};
            for (int k = 0; k <= j; ++k) {
                items.push_back(L("  "));
                items.push_back(Fix{10, 5});
            }
            p.Expect(items);
        }
        // Closing header of the triangle: two spaces, then each name in 12 characters, the width
        // of one two-space separator plus a Fix{10, 5} value.
        QString nameLine = QStringLiteral("  ");
        for (const char* n : names)
            nameLine += QString::fromLatin1(n).rightJustified(12);
        p.Line(nameLine);
        p.Blank();
        p.Blank();
    }
    EXPECT_GE(passes, 2);
    // The closing count must equal the number of iteration blocks walked above.
    p.Line(QStringLiteral("Number of iterations: ") + QString::number(passes));
    p.Expect({L("Sigma 0: "), Fix{0, 8}});
    p.Line("Number of observations: 10");
    p.Line("Number of outliers: 0");
    p.Blank();

    p.Blank();
    p.Line("Final result:");
    p.Line(QString(73, QLatin1Char('=')));
    p.Line("Error code: 0");
    p.Blank();
    p.Line("Orientation parameters:");
    for (const char* key : {"X0   =", "Y0   =", "Z0   ="})
        p.Expect({L(key), Fix{20, 6}, L("        +/- "), Fix{0, 6}});
    for (const char* key : {"omega=", "  phi=", "kappa="})
        p.Expect({L(key), Fix{10, 6}, L(" ("), Fix{10, 5}, L("\u00b0)    +/- "), Fix{0, 10}, L("\u00b0")});
    p.Blank();
    p.Line("R =");
    for (int i = 0; i < 3; ++i)
        p.Expect({Fix{12, 8}, Fix{12, 8}, Fix{12, 8}});
    p.Blank();
    p.Line("R(t)R =");
    for (int i = 0; i < 3; ++i)
        p.Expect({Fix{12, 8}, Fix{12, 8}, Fix{12, 8}});
    p.Blank();
    p.Line("Interior orientation");
    for (const char* key : {"c   =", "x'o =", "y'o ="})
        p.Expect({L(key), Fix{14, 6}, L("        +/- "), Fix{0, 6}});
    // Nothing may follow the interior orientation; on failure the first extra line is printed.
    EXPECT_TRUE(p.AtEnd()) << p.Next().toStdString();
}

TEST_F(ResectionTest, ReportLevelsWriteAppendOrNothing)
{
    SceneOptions opt;
    opt.points = 8;
    ResectionScene scene(opt);
    std::mt19937 rng(1);
    scene.AddNoise(0.002, rng);
    const ImageParameterSet start = scene.Start(0.01, 0.01, false, 2);

    ImageParameterSet quiet = start;
    // Verbosity 0 computes without writing any file, yet still fills sigma0 and the deviations
    // record.
    const Result r0 = Run(scene, quiet, ResectionMethodCollinearity, ResectionTraRot, 0);
    EXPECT_EQ(r0.status, 0);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("resection.txt"))));
    EXPECT_GT(r0.sigma0, 0.0);
    EXPECT_GT(r0.deviations.X, 0.0);
    EXPECT_GT(r0.deviations.SZ, 0.0);

    // Appending needs an existing file.
    ImageParameterSet par = start;
    // Verbosity -1 appends; with no protocol present yet it writes nothing, as the next check
    // shows.
    Run(scene, par, ResectionMethodCollinearity, ResectionTraRot, -1);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("resection.txt"))));

    // par = start resets the parameters before each run, and the assignment's result is the
    // reference Run receives, so both runs begin from the same values.
    Run(scene, par = start, ResectionMethodCollinearity, ResectionTraRot, 1);
    const QStringList once = Protocol();
    const Result r2 = Run(scene, par = start, ResectionMethodCollinearity, ResectionTraRot, -1);
    const QStringList twice = Protocol();
    // The appended run leaves the first run's text unchanged at the top, and the header and final
    // block each occur twice.
    EXPECT_EQ(twice.mid(0, once.size()), once);
    EXPECT_EQ(twice.count(QStringLiteral("Final result:")), 2);
    EXPECT_EQ(twice.count(QStringLiteral("Space resection")), 2);
    // The protocol changes nothing of the results.
    EXPECT_EQ(r2.sigma0, r0.sigma0);
    EXPECT_EQ(par.Exterior.X0, quiet.Exterior.X0);
}

TEST_F(ResectionTest, ResultsDoNotDependOnTheOriginOfTheObjectCoordinates)
{
    for (const bool aerial : {false, true}) {
        SCOPED_TRACE(aerial);
        SceneOptions opt;
        opt.points = 15;
        opt.aerial = aerial;
        opt.distortion = true;
        opt.seed = 9;
        SceneOptions shiftedOpt = opt;
        // Both scenes use the same options and the same noise seeds, so they differ only by the
        // shift of five million in X.
        shiftedOpt.shiftX = 5000000.0;
        ResectionScene scene(opt), shifted(shiftedOpt);
        std::mt19937 rng1(5), rng2(5);
        scene.AddNoise(0.002, rng1);
        shifted.AddNoise(0.002, rng2);
        const std::uint8_t flags = ResectionTraRot | UnknownPrincipal | UnknownRadial;
        ImageParameterSet par = scene.Start(0.01, 0.01, true, 4);
        ImageParameterSet parShifted = par;
        // The start position takes the same shift, so both runs begin with the same geometry
        // relative to the points.
        parShifted.Exterior.X0 += 5000000.0;
        const XYZcoordinates objectsBefore = shifted.object.Points;
        const Result a = Run(scene, par, ResectionMethodCollinearity, flags, 0);
        const Result b = Run(shifted, parShifted, ResectionMethodCollinearity, flags, 0);
        ASSERT_EQ(a.status, 0);
        ASSERT_EQ(b.status, 0);
        // A tolerance of 1e-8 on a coordinate of five million leaves about ten units in the last
        // place, so the computation must not lose digits to the absolute offset.
        EXPECT_NEAR(parShifted.Exterior.X0 - 5000000.0, par.Exterior.X0, 1e-8);
        EXPECT_NEAR(parShifted.Exterior.Y0, par.Exterior.Y0, 1e-8);
        EXPECT_NEAR(parShifted.Exterior.Z0, par.Exterior.Z0, 1e-8);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(parShifted.Exterior.RotationMatrix.e[i], par.Exterior.RotationMatrix.e[i], 1e-12);
        EXPECT_NEAR(parShifted.Interior.Ck, par.Interior.Ck, 1e-10);
        EXPECT_NEAR(b.sigma0, a.sigma0, 1e-12);
        EXPECT_NEAR(b.deviations.X, a.deviations.X, 1e-12);
        for (std::size_t i = 0; i < scene.image.Points.size(); ++i) {
            EXPECT_NEAR(shifted.image.Points[i].SX, scene.image.Points[i].SX, 1e-12);
            EXPECT_NEAR(shifted.image.Points[i].SY, scene.image.Points[i].SY, 1e-12);
        }
        // The caller's object points come back unchanged.
        for (std::size_t i = 0; i < objectsBefore.size(); ++i) {
            EXPECT_EQ(shifted.object.Points[i].X, objectsBefore[i].X);
            EXPECT_EQ(shifted.object.Points[i].Z, objectsBefore[i].Z);
        }
    }
}

TEST_F(ResectionTest, DltRecoversTheCameraInTwoPasses)
{
    for (const bool aerial : {false, true}) {
        SCOPED_TRACE(aerial);
        SceneOptions opt;
        opt.aerial = aerial;
        opt.points = 12;
        opt.seed = 17;
        ResectionScene scene(opt);
        // An ideal camera with its principal point off the centre.
        scene.truth.Interior.Xh = 0.07;
        scene.truth.Interior.Yh = -0.04;
        // The image points are reprojected without noise from the changed truth, so the DLT can
        // fit them exactly.
        for (std::size_t i = 0; i < scene.image.Points.size(); ++i)
            ProjectPoint(scene.truth, scene.object.Points[i], scene.image.Points[i]);
        ImageParameterSet par = scene.Start(0.3, 0.5, true, 1);
        // No unknown flags are passed to the DLT method; verbosity 1 lets the protocol confirm the
        // method name and the pass count.
        const Result r = Run(scene, par, ResectionMethodDLT, 0, 1);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(Protocol().contains(QStringLiteral("Number of iterations: 2")));
        EXPECT_TRUE(Protocol().contains(QStringLiteral("Direct linear transformation")));
        // Tolerances scale with the principal distance and the scene distance, so each check is
        // relative whatever units the scene uses.
        const double ck = std::fabs(scene.truth.Interior.Ck);
        EXPECT_NEAR(par.Interior.Ck, scene.truth.Interior.Ck, 1e-9 * ck);
        EXPECT_NEAR(par.Interior.Xh, 0.07, 1e-9 * ck);
        EXPECT_NEAR(par.Interior.Yh, -0.04, 1e-9 * ck);
        const ExteriorOrientation& e = par.Exterior;
        const ExteriorOrientation& t = scene.truth.Exterior;
        EXPECT_NEAR(e.X0, t.X0, 1e-9 * scene.distance);
        EXPECT_NEAR(e.Y0, t.Y0, 1e-9 * scene.distance);
        EXPECT_NEAR(e.Z0, t.Z0, 1e-9 * scene.distance);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(e.RotationMatrix.e[i], t.RotationMatrix.e[i], 1e-9);
        EXPECT_EQ(r.deviations.X, 0.0);
        EXPECT_EQ(r.deviations.SX, 0.0);
    }
}
