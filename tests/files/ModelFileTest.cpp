/*
 * Exercises the stereo-model file writer and reader against the shared project state. SetUp clears
 * that state and registers image records 3, 4 and 9, so image numbers in a file can resolve to
 * records. addModel fills a TModelRecord from a seed and hands it to ProjectModels, and
 * expectSameModel compares two records field by field with a relative tolerance. The round-trip
 * tests write the list with WriteModelFile, read it back into the same list with ReadModelFile,
 * and compare each original with the copy appended behind it. The other tests feed hand-written or
 * edited text and check the fields, the error code and the read notes.
 */
#include "ModelFile.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Rotations.h"
#include "StereoModels.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace {

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStereoModels();
        // Images 3 and 4 are the ones addModel links as left and right. Image 9 lets a file's
        // "RightImageNumber=9" resolve, while a number such as 77 finds no record and leaves the
        // image null.
        for (int n : {3, 4, 9}) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = n;
            AddImageRecord(ProjectImages, std::move(image), false);
        }
    }
    void TearDown() override
    {
        ResetStereoModels();
        ResetProgramState();
    }

    void writeText(const char* name, std::string_view text)
    {
        // A fatal assertion in a void helper only returns from the helper, so the calling test
        // goes on even when the write failed.
        ASSERT_TRUE(dir.write(QLatin1String(name), QByteArray(text.data(), qsizetype(text.size()))));
    }

    TempFolder dir;
};

// Every field depends on seed, so neighbouring seeds give distinguishable left and right sides.
// With seed 1: MeanScale 1.5, X0 -1.25, Z0 6, Kappa 2.1, RotationOrder 1. Y0 = 1e5/3 + seed has no
// short decimal form, so the file must carry all significant digits.
ExteriorOrientation exterior(double seed)
{
    ExteriorOrientation e;
    e.MeanScale = 0.5 + seed;
    e.X0 = -1.25 * seed;
    e.Y0 = 1e5 / 3.0 + seed;
    e.Z0 = 7.0 - seed;
    e.Omega = 0.01 * seed;
    e.Phi = -0.02 * seed;
    e.Kappa = 3.1 - seed;
    // int(seed) % 5 keeps the order in 0..4, the range the reader accepts; DamagedFilesGiveErrors
    // expects nothing above 4 to be taken.
    e.RotationOrder = uint8_t(int(seed) % 5);
    e.CoordSystem = 1;
    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    // A stored matrix that differs from the angles' one must survive as stored.
    e.RotationMatrix(1, 1) += 1e-9;
    return e;
}

// Returns a raw pointer into the list, which owns the record; it stays valid until the list is
// reset. Seed 1 gives NumModelPoints 18 and MeanYparallax 0.0031, the exact texts that the edit
// cases further down replace ("NumModelPoints=18", "MeanYparallax= 3.10000000000000E-0003").
TModelRecord* addModel(const char* name, double seed, bool withPoints)
{
    auto model = std::make_unique<TModelRecord>();
    TModelRecord& m = *model;
    m.ModelName = QLatin1String(name);
    m.ModelOriented = 1;
    m.NumModelPoints = 17 + int(seed);
    m.Method = uint8_t(int(seed) % 5);
    m.MeanYparallax = 0.0031 * seed;
    m.ApproxBaseLength = 12.5 + seed;
    // The nine iv_ fields are reached through pointers so that one loop can fill them. Value k is
    // 0.1*k - seed/7; seed 1 gives iv_bx = -1/7 and iv_kappa2 = 0.8 - 1/7.
    double* iv[9] = {&m.iv_bx, &m.iv_by, &m.iv_bz, &m.iv_omega1, &m.iv_phi1, &m.iv_kappa1,
                     &m.iv_omega2, &m.iv_phi2, &m.iv_kappa2};
    for (int k = 0; k < 9; ++k)
        *iv[k] = 0.1 * k - seed / 7.0;
    m.StartPoint.PointNumber = 100 + int(seed);
    // A non-terminating fraction, a tiny value and a large one test that the E form keeps full
    // precision at every magnitude.
    m.StartPoint.X = 1.0 / 3.0;
    m.StartPoint.Y = -2e-8;
    m.StartPoint.Z = 123456.789;
    m.LeftImage = GetImageRecord(ProjectImages, 3);
    m.RightImage = GetImageRecord(ProjectImages, 4);
    m.LeftExterior = exterior(seed);
    m.RightExterior = exterior(seed + 1);
    // Four points numbered 10 to 40; i = 1 gives number 10, X 0.5, Y -1.5, Z seed+1. Their code 9
    // is expected to come back as 0 (see expectSameModel).
    if (withPoints) {
        m.ModelPoints = std::make_unique<TBodyRecord>();
        m.ModelPoints->Points = std::make_unique<TCoordinateListXYZ>(m.ModelPoints.get());
        for (int i = 1; i <= 4; ++i) {
            ObjectPointRecord p;
            SetObjectPoint(i * 10, p, i * 0.5, -i * 1.5, seed + i);
            p.PointCode = 9;
            AddPointXYZ(*m.ModelPoints->Points, p);
        }
    }
    TModelRecord* raw = model.get();
    // ProjectModels is keyed by the model name.
    ProjectModels.Add(raw->ModelName, std::move(model));
    return raw;
}

// Relative comparison: the allowed difference is 1e-14 times the larger magnitude, but never below
// 1e-14 absolute. For 123456.789 that is about 1.2e-9; for -2e-8 it is 1e-14.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-14 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

void expectSameModelExterior(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    EXPECT_EQ(a.RotationOrder, b.RotationOrder);
    EXPECT_EQ(a.CoordSystem, b.CoordSystem);
    for (auto [x, y] : {std::pair{a.MeanScale, b.MeanScale}, {a.X0, b.X0}, {a.Y0, b.Y0}, {a.Z0, b.Z0},
                        {a.Omega, b.Omega}, {a.Phi, b.Phi}, {a.Kappa, b.Kappa}})
        EXPECT_PRED2(near, x, y);
    for (int k = 0; k < 9; ++k)
        EXPECT_PRED2(near, a.RotationMatrix.e[k], b.RotationMatrix.e[k]);
}

// a is the original and b the copy read back. ModelFile is not compared, because only the written
// record gets it. Images are compared by pointer, since the reader is expected to resolve the
// numbers to the very records in ProjectImages.
void expectSameModel(const TModelRecord& a, const TModelRecord& b)
{
    SCOPED_TRACE(a.ModelName.toStdString());
    EXPECT_EQ(a.ModelName, b.ModelName);
    EXPECT_EQ(a.ModelOriented, b.ModelOriented);
    EXPECT_EQ(a.NumModelPoints, b.NumModelPoints);
    EXPECT_EQ(a.Method, b.Method);
    EXPECT_PRED2(near, a.MeanYparallax, b.MeanYparallax);
    EXPECT_PRED2(near, a.ApproxBaseLength, b.ApproxBaseLength);
    for (auto [x, y] : {std::pair{a.iv_bx, b.iv_bx}, {a.iv_by, b.iv_by}, {a.iv_bz, b.iv_bz},
                        {a.iv_omega1, b.iv_omega1}, {a.iv_phi1, b.iv_phi1}, {a.iv_kappa1, b.iv_kappa1},
                        {a.iv_omega2, b.iv_omega2}, {a.iv_phi2, b.iv_phi2}, {a.iv_kappa2, b.iv_kappa2}})
        EXPECT_PRED2(near, x, y);
    EXPECT_EQ(a.StartPoint.PointNumber, b.StartPoint.PointNumber);
    EXPECT_PRED2(near, a.StartPoint.X, b.StartPoint.X);
    EXPECT_PRED2(near, a.StartPoint.Y, b.StartPoint.Y);
    EXPECT_PRED2(near, a.StartPoint.Z, b.StartPoint.Z);
    EXPECT_EQ(a.LeftImage, b.LeftImage);
    EXPECT_EQ(a.RightImage, b.RightImage);
    expectSameModelExterior(a.LeftExterior, b.LeftExterior);
    expectSameModelExterior(a.RightExterior, b.RightExterior);
    // An assertion, so the dereferences below run only when both records have points or both lack
    // them.
    ASSERT_EQ(a.ModelPoints != nullptr, b.ModelPoints != nullptr);
    if (a.ModelPoints) {
        const XYZcoordinates& p = a.ModelPoints->Points->Points;
        const XYZcoordinates& q = b.ModelPoints->Points->Points;
        ASSERT_EQ(p.size(), q.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].PointNumber, q[i].PointNumber);
            EXPECT_PRED2(near, p[i].X, q[i].X);
            EXPECT_PRED2(near, p[i].Y, q[i].Y);
            EXPECT_PRED2(near, p[i].Z, q[i].Z);
            // Only the copy read back is checked: codes written as 9 are expected to read back as
            // 0, so the file does not carry point codes.
            EXPECT_EQ(q[i].PointCode, 0);
        }
    }
}

}  // namespace

TEST_F(ModelFileTest, TwoModelsRoundTrip)
{
    addModel("Model1", 1, true);
    TModelRecord* second = addModel("Model 2", 2, false);
    // The write is expected to leave out the LeftImageNumber line for this model, so the count
    // further down finds 1 instead of 2.
    second->LeftImage = nullptr;  // no "LeftImageNumber=" line
    const QString file = dir.file("project.mod");
    // false rewrites the file; 0 is success.
    ASSERT_EQ(WriteModelFile(file, false), 0);
    // The written model records the file it was saved to; the copy read back does not (checked at
    // the end).
    EXPECT_EQ(ProjectModels.Object(0)->ModelFile, file);
    const QString text = QString::fromUtf8(dir.read("project.mod"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("# Tevo\r\n# Created on: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n#\r\n#Model No. 1\r\n#\r\nModelName=Model1\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n#Model No. 2\r\n")));
    // 0.0031 in the 23-character E form with four exponent digits, on its own CRLF-ended line.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nMeanYparallax= 3.10000000000000E-0003\r\n")));
    EXPECT_EQ(text.count(QStringLiteral("LeftImageNumber=")), 1);
    EXPECT_EQ(text.count(QStringLiteral("\r\nModelPoints=")), 1);
    // Model1's first point: number 10, X 0.5, Y -1.5, each in E form.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n10   5.00000000000000E-0001  -1.50000000000000E+0000")));

    // Read into a list that holds the originals: the models are added after them.
    int error = -5;
    // The error is preset to -5, so a reader that never sets it fails the check.
    ReadModelFile(file, nullptr, error);
    ASSERT_EQ(error, 0);
    // 2 originals plus 2 copies; the copy of index k sits at k + 2.
    ASSERT_EQ(ProjectModels.Count(), 4);
    EXPECT_EQ(ProjectModels.Key(3), QStringLiteral("Model 2"));
    expectSameModel(*ProjectModels.Object(0), *ProjectModels.Object(2));
    expectSameModel(*ProjectModels.Object(1), *ProjectModels.Object(3));
    EXPECT_EQ(ProjectModels.Object(3)->LeftImage, nullptr);
    EXPECT_TRUE(ProjectModels.Object(2)->ModelFile.isEmpty());
}

TEST_F(ModelFileTest, AppendedFileHoldsEveryBlockAgain)
{
    addModel("A", 1, true);
    const QString file = dir.file("m.mod");
    ASSERT_EQ(WriteModelFile(file, false), 0);
    // true appends, so the file holds a second header and a second block for "A".
    ASSERT_EQ(WriteModelFile(file, true), 0);
    EXPECT_EQ(QString::fromUtf8(dir.read("m.mod")).count(QStringLiteral("# Tevo")), 2);
    ResetStereoModels();
    int error = -5;
    ReadModelFile(file, nullptr, error);
    EXPECT_EQ(error, 0);
    // Both blocks make a model even though both carry the name "A", and the appended copy keeps
    // all four points.
    ASSERT_EQ(ProjectModels.Count(), 2);
    EXPECT_EQ(ProjectModels.Object(1)->ModelPoints->Points->Count, 4);
}

TEST_F(ModelFileTest, ReaderRulesForImagesScalesAndMissingPoints)
{
    // The first two keys stand before any ModelName and are ignored. LeftImageNumber=77 finds no
    // image, and both scale lines hold values that are not taken. The keys NumUnknowns and
    // ModelIndex set nothing the test checks. Block Two uses lower- and mixed-case keys.
    writeText("r.mod",
              "ModelOriented=1\nMethod=2\n"  // before any model: ignored
              "ModelName=One\nLeftImageNumber=77\nRightImageNumber=9\nLeftScale=0\nRightScale=abc\n"
              "ModelPoints=0\nMethod=3\nNumUnknowns=5\nModelIndex=1\n"
              "ModelName=Two\nstartpoint=5\n1 2 3\niv_BX=2.5\n");
    int error = -5;
    ReadModelFile(dir.file("r.mod"), nullptr, error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(ProjectModels.Count(), 2);
    const TModelRecord& one = *ProjectModels.Object(0);
    // ModelOriented stays 0 because its line came before the first model.
    EXPECT_EQ(one.ModelOriented, 0);
    // Method=3 stands after "ModelPoints=0" in the same block and is still taken; a count of 0
    // makes no body and takes no value lines.
    EXPECT_EQ(one.Method, 3);
    EXPECT_EQ(one.LeftImage, nullptr);
    EXPECT_EQ(one.RightImage, GetImageRecord(ProjectImages, 9));
    // Both a zero scale and an unreadable one leave the default 1.0.
    EXPECT_EQ(one.LeftExterior.MeanScale, 1.0);
    EXPECT_EQ(one.RightExterior.MeanScale, 1.0);
    EXPECT_EQ(one.ModelPoints, nullptr);
    const TModelRecord& two = *ProjectModels.Object(1);
    // Key matching ignores case. The line "1 2 3" after "startpoint=5" supplies the start point's
    // X, Y and Z.
    EXPECT_EQ(two.StartPoint.PointNumber, 5);
    EXPECT_EQ(two.StartPoint.Z, 3.0);
    EXPECT_EQ(two.iv_bx, 2.5);

    // A given model takes the blocks; the list is left alone.
    TModelRecord given;
    // With a given record, every block is read into that one record. The name comes from the last
    // block ("Two"), while Method 3 comes from block One, because Two sets no Method.
    ReadModelFile(dir.file("r.mod"), &given, error);
    EXPECT_EQ(ProjectModels.Count(), 2);
    EXPECT_EQ(given.ModelName, QStringLiteral("Two"));
    EXPECT_EQ(given.Method, 3);
}

// A key whose value does not read is passed over with the field as it was; the rest is read, the error stays 0,
// and the line is named.
TEST_F(ModelFileTest, AKeyValueThatDoesNotReadIsNamedAndPassedOver)
{
    struct Case {
        const char* line;
        std::function<void(const TModelRecord&)> check;
    };
    const Case cases[] = {
        {"iv_bx=2,5x", [](const TModelRecord& m) { EXPECT_EQ(m.iv_bx, 0.0); }},
        {"MeanYparallax=", [](const TModelRecord& m) { EXPECT_EQ(m.MeanYparallax, 0.0); }},
        {"Method=two", [](const TModelRecord& m) { EXPECT_EQ(m.Method, 0); }},
        {"LeftOrder=x", [](const TModelRecord& m) { EXPECT_EQ(m.LeftExterior.RotationOrder, 0); }},
        {"RightImageNumber=9a", [](const TModelRecord& m) { EXPECT_EQ(m.RightImage, nullptr); }},
        {"LeftScale=abc", [](const TModelRecord& m) { EXPECT_EQ(m.LeftExterior.MeanScale, 1.0); }},
        {"ModelPoints=many", [](const TModelRecord& m) { EXPECT_EQ(m.ModelPoints, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetStereoModels();
        // The key stands once: a key met again is left out for that reason.
        const std::string text = std::string("ModelName=M\nNumModelPoints=3\nStartPoint=1\n1 2 3\nLeftSystem=1\n") +
                                 c.line + "\nApproxBaseLength=7\n";
        writeText("k.mod", text);
        // The notes object exists before the read and is expected to collect exactly the one note
        // for the bad line.
        const TReadNotes notes;
        int error = -5;
        ReadModelFile(dir.file("k.mod"), nullptr, error);
        EXPECT_EQ(error, 0);
        ASSERT_EQ(ProjectModels.Count(), 1);
        const TModelRecord& m = *ProjectModels.Object(0);
        c.check(m);
        // The key after the bad line is still read, so the reader moves on.
        EXPECT_EQ(m.ApproxBaseLength, 7.0);  // read on
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].File, dir.file("k.mod"));
        EXPECT_EQ(notes.Notes()[0].Line, 6);
        EXPECT_EQ(notes.Notes()[0].Text, QLatin1String(c.line));
        EXPECT_EQ(notes.Notes()[0].Why, QLatin1String(NoteUnreadable));
    }
}

TEST_F(ModelFileTest, DamagedFilesGiveErrors)
{
    struct Case {
        const char* name;
        std::string_view text;
        int error;
        int points;  // model points read, -1 for no body
    };
    using namespace std::literals;
    // The huge count is followed by only two point lines: error 0 and both points kept. In "bad
    // point line" the "zz" line is not stored, and two points are expected. Out-of-range Method
    // and LeftOrder values and a negative system must not reach the record.
    const Case cases[] = {
        {"truncated start point", "ModelName=M\nStartPoint=4\n"sv, 100, -1},
        {"start point cut inside its line", "ModelName=M\nStartPoint=4\n1 2"sv, 1004, -1},
        {"garbage orientation", "ModelName=M\nLeftOrientPar=6\n1\nx\n3\n"sv, 1004, -1},
        {"method out of range", "ModelName=M\nMethod=9\nLeftOrder=7\nRightSystem=-1\n"sv, 1004, -1},
        {"huge point count", "ModelName=M\nModelPoints=2000000000\n1 1 2 3\n2 4 5 6\n"sv, 0, 2},
        {"bad point line", "ModelName=M\nModelPoints=3\n1 1 2 3\nzz 4 5 6\n3 1 1 1\n"sv, 1004, 2},
    };
    for (const Case& c : cases) {
        ResetStereoModels();
        writeText("bad.mod", c.text);
        int error = -5;
        ReadModelFile(dir.file("bad.mod"), nullptr, error);
        EXPECT_EQ(error, c.error) << c.name;
        ASSERT_EQ(ProjectModels.Count(), 1) << c.name;
        const TModelRecord& m = *ProjectModels.Object(0);
        if (c.points < 0)
            EXPECT_EQ(m.ModelPoints, nullptr) << c.name;
        else
            EXPECT_EQ(m.ModelPoints->Points->Count, c.points) << c.name;
        // Method 9 and LeftOrder 7 are out of range; the record must keep a value in 0..4.
        EXPECT_LE(m.Method, 4) << c.name;
        EXPECT_LE(m.LeftExterior.RotationOrder, 4) << c.name;
    }
    // Binary data (more than a line's worth of bytes with NULs) ends the reading before any model.
    ResetStereoModels();
    // 2 << 20 is 2097152 NUL bytes, far more than one line's worth, so reading stops before the
    // ModelName line.
    writeText("bad.mod", std::string(2 << 20, '\0') + "\xff=\x01\nModelName=\x80\x81\n\xfe");
    int error = -5;
    ReadModelFile(dir.file("bad.mod"), nullptr, error);
    EXPECT_EQ(error, 100);
    EXPECT_EQ(ProjectModels.Count(), 0);
    // The same error variable is reused: a missing file gives 2.
    ReadModelFile(dir.file("missing.mod"), nullptr, error);
    EXPECT_EQ(error, 2);
    addModel("A", 1, false);
    // A folder that does not exist gives 3 from the writer.
    EXPECT_EQ(WriteModelFile(dir.file("no/folder/x.mod"), false), 3);
}

// A name or key met again in a model's block, next to it or further on, with the same value or
// another, is named and left out with its value lines; the first stays, and no model is made for it.
// A block whose "#Model No." mark is damaged still starts its model. Values beyond their range are
// named and not taken. Before, a second name made a second model that took the rest of the block,
// and the second value of a key replaced the first without a word.
TEST_F(ModelFileTest, ANameOrKeyMetAgainInABlockIsLeftOutAndValuesOutOfRangeAreNamed)
{
    struct Case {
        const char* what;
        const char* from;  // the first occurrence is replaced
        const char* to;
        const char* named;  // in the notes; empty: none
        int error;
        std::function<void(TModelRecord&)> lost;  // what the first model loses
    };
    // No field is lost; the expected model stays as addModel builds it.
    const auto nothing = [](TModelRecord&) {};
    // Only the first occurrence of from is replaced by to. Line numbers in the expected notes
    // refer to the edited file. An empty named means no note is expected. For the three range
    // cases the rejected value makes the read copy keep its default, and lost sets that same
    // default in the original.
    const Case cases[] = {
        {"name line again with another name", "ModelName=A\r\n", "ModelName=A\r\nModelName=Q\r\n",
         "line 11: \"ModelName=Q\" was not taken: the model \"A\" has its name in line 10 already; the line is left out",
         0, nothing},
        {"name line again further on", "# Left Image\r\n", "ModelName=Q\r\n# Left Image\r\n",
         "\"ModelName=Q\" was not taken: the model \"A\" has its name in line 10 already", 0, nothing},
        {"a key again further on with another value", "# Left Image\r\n",
         "MeanYparallax= 9.00000000000000E+0000\r\n# Left Image\r\n",
         "line 28: \"MeanYparallax= 9.00000000000000E+0000\" was not taken: the model \"A\" has this key in line 14 "
         "already; the line is left out",
         0, nothing},
        {"a key with its value lines again", "# Right Image\r\n",
         "LeftOrientPar=6\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n# Right Image\r\n",
         "the model \"A\" has this key in line 33 already; the line and its 6 value lines are left out", 0, nothing},
        {"the next block's mark damaged", "#Model No. 2\r\n", "#Mdel No. 2\r\n", "", 0, nothing},
        {"the next block's marks gone", "#\r\n#Model No. 2\r\n#\r\n", "", "", 0, nothing},
        {"mean y-parallax beyond any picture", "MeanYparallax= 3.10000000000000E-0003", "MeanYparallax=2147483648",
         "\"MeanYparallax=2147483648\" was not taken: the value lies outside its range", 1004,
         [](TModelRecord& m) { m.MeanYparallax = 0; }},
        {"orientation flag outside its range", "ModelOriented=1", "ModelOriented=256",
         "\"ModelOriented=256\" was not taken: the value lies outside its range", 1004,
         [](TModelRecord& m) { m.ModelOriented = 0; }},
        {"point count below zero", "NumModelPoints=18", "NumModelPoints=-1",
         "\"NumModelPoints=-1\" was not taken: the value lies outside its range", 1004,
         [](TModelRecord& m) { m.NumModelPoints = 0; }},
    };
    // The sound file is written once from A and B; each case edits a copy of its bytes.
    addModel("A", 1, true);
    addModel("B", 2, false);
    const QString file = dir.file("m.mod");
    ASSERT_EQ(WriteModelFile(file, false), 0);
    const QByteArray sound = dir.read("m.mod");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStereoModels();
        // The originals are rebuilt for each case, and lost lowers A to what the reader should
        // keep; for example "ModelOriented=256" is rejected, so A's ModelOriented is set to 0.
        c.lost(*addModel("A", 1, true));
        addModel("B", 2, false);
        const qsizetype at = sound.indexOf(c.from);
        // If from is not in the sound file, the case cannot apply, so the test stops here.
        ASSERT_GE(at, 0);
        ASSERT_TRUE(dir.write(QStringLiteral("m.mod"), QByteArray(sound).replace(at, qstrlen(c.from), c.to)));
        const TReadNotes notes;
        int error = -5;
        ReadModelFile(file, nullptr, error);
        EXPECT_EQ(error, c.error);
        // Checked without an assertion, so the case is reported; the continue keeps the
        // comparisons from indexing past a short list.
        EXPECT_EQ(ProjectModels.Count(), 4);
        if (ProjectModels.Count() != 4)
            continue;
        expectSameModel(*ProjectModels.Object(0), *ProjectModels.Object(2));
        expectSameModel(*ProjectModels.Object(1), *ProjectModels.Object(3));
        if (*c.named) {
            EXPECT_EQ(notes.Count(), 1) << notes.Text().toStdString();
            EXPECT_TRUE(notes.Text().contains(QLatin1String(c.named))) << notes.Text().toStdString();
        } else {
            EXPECT_EQ(notes.Count(), 0) << notes.Text().toStdString();
        }
    }
}
