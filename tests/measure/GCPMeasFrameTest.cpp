// The control point frame as a user drives it: Measure, a click in the image window, typed object
// coordinates, Save on both sides; with Overwrite off the same number twice gives two points; the
// number advances by the image's list, not the object's.
#include "Bodies.h"
#include "ChildForm.h"
#include "ClickTargets.h"
#include "EventLoopChecks.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Units.h"
#include "TFrameGCPMeas.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

class GCPMeasFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 1;
        record->Picture = std::make_unique<TmcmImage>(400, 300, IF_GREY8);
        // Image coordinates in pixels: x' to the right, y' up from the bottom row.
        InitTransform2D(record->Orientation.ImageToPixel, 1.0, -1.0);
        record->Orientation.ImageToPixel[3] = 300.0;
        record->ImagePoints = std::make_unique<TCoordinateListXY>();
        image = record.get();
        AddImageRecord(ProjectImages, std::move(record), false);
        CurrentImage = image;
        object = ProjectObjects.NewBody(QStringLiteral("Control"));
        object->Points = std::make_unique<TCoordinateListXYZ>(object);
        CurrentObject = object;
        window = std::make_unique<TChildForm1>();
        window->SetImage(image);
        window->resize(500, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        ResetProgramState();
    }

    // Measures the image point in the window and saves it with the object coordinates under the
    // number in the edit.
    ImagePointRecord MeasureAndSave(TFrameGCPMeas& frame, double x, double y, const char* X, const char* Y,
                                    const char* Z)
    {
        if (!frame.ButtonMeasure->isChecked())
            frame.ButtonMeasure->click();
        EXPECT_EQ(window->Mode(), TMeasureMode::MeasureGCP);
        ImagePointRecord target;
        SetImagePoint(0, 0, target, x, y);
        const ImagePointRecord clicked = ClickTargets(*window, *image, {target}).front();
        // Typed in mm, whatever the object unit.
        frame.EditX->setText(QString::fromLatin1(X) + QStringLiteral(" mm"));
        frame.EditY->setText(QString::fromLatin1(Y) + QStringLiteral(" mm"));
        frame.EditZ->setText(QString::fromLatin1(Z) + QStringLiteral(" mm"));
        frame.BitBtn1->click();
        return clicked;
    }

    TImageRecord* image = nullptr;
    TBodyRecord* object = nullptr;
    std::unique_ptr<TChildForm1> window;
};

TEST_F(GCPMeasFrame, SavedOnBothSidesAndOverwriteOffTwiceGivesTwoPoints)
{
    // Number 6 is taken in the image only: the next number skips it by the image's list.
    ImagePointRecord taken;
    SetImagePoint(6, 0, taken, 10.0, 10.0);
    AddPointXY(*image->ImagePoints, taken);

    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    ASSERT_TRUE(frame.CheckBox1->isChecked() && frame.CheckBox4->isChecked());
    frame.CheckBox3->setChecked(false);  // Overwrite off

    frame.EditPoint->setText(QStringLiteral("5"));
    const ImagePointRecord first = MeasureAndSave(frame, 120.0, 200.0, "1000", "2000", "30");
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("7"));
    ImagePointRecord p;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 5, p), 0);
    EXPECT_NEAR(p.X, first.X, 0.01);
    EXPECT_NEAR(p.Y, first.Y, 0.01);
    ObjectPointRecord q;
    ASSERT_GE(FindPointXYZ(*object->Points, 5, q), 0);
    EXPECT_DOUBLE_EQ(q.X, 1000.0);
    EXPECT_DOUBLE_EQ(q.Z, 30.0);
    EXPECT_TRUE(CurrentProject->Modified);

    frame.EditPoint->setText(QStringLiteral("5"));
    MeasureAndSave(frame, 250.0, 90.0, "1100", "2100", "31");
    int imageFives = 0, objectFives = 0;
    for (const ImagePointRecord& r : image->ImagePoints->Points)
        imageFives += r.PointNumber == 5;
    for (const ObjectPointRecord& r : object->Points->Points)
        objectFives += r.PointNumber == 5;
    EXPECT_EQ(imageFives, 2);
    EXPECT_EQ(objectFives, 2);
    EXPECT_EQ(image->ImagePoints->Count, 3);
    EXPECT_EQ(frame.Label9->text(), QStringLiteral("3 Points"));
    EXPECT_EQ(frame.Label11->text(), QStringLiteral("2 Points"));

    // Overwrite on: the same number replaces instead.
    frame.CheckBox3->setChecked(true);
    frame.EditPoint->setText(QStringLiteral("7"));
    MeasureAndSave(frame, 300.0, 250.0, "1", "2", "3");
    frame.EditPoint->setText(QStringLiteral("7"));
    MeasureAndSave(frame, 310.0, 240.0, "4", "5", "6");
    ASSERT_GE(FindPointXYZ(*object->Points, 7, q), 0);
    EXPECT_DOUBLE_EQ(q.X, 4.0);
    EXPECT_EQ(object->Points->Count, 3);
    EXPECT_EQ(image->ImagePoints->Count, 4);
}

TEST_F(GCPMeasFrame, TypingANumberShowsThatImagePointOrNone)
{
    ImagePointRecord p;
    SetImagePoint(6, 0, p, 10.0, 20.0);
    AddPointXY(*image->ImagePoints, p);
    SetImagePoint(12, 0, p, 30.5, 40.0);
    AddPointXY(*image->ImagePoints, p);
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    window->BecameActive();  // Goto works while an image window is active
    struct Case {
        const char* typed;
        int selected;
        const char* x;
        const char* y;
    };
    const Case cases[] = {{"12", 1, "30.5", "40"}, {"9", -1, "", ""}, {"6", 0, "10", "20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frame.EditPoint->clear();
        QTest::keyClicks(frame.EditPoint, QString::fromLatin1(c.typed));
        EXPECT_EQ(image->ImagePoints->Selected, c.selected);
        bool ok = false;
        const double x = frame.Editximage1->text().toDouble(&ok);
        if (*c.x) {
            ASSERT_TRUE(ok) << frame.Editximage1->text().toStdString();
            EXPECT_DOUBLE_EQ(x, QString::fromLatin1(c.x).toDouble());
            EXPECT_DOUBLE_EQ(frame.Edityimage1->text().toDouble(), QString::fromLatin1(c.y).toDouble());
        } else {
            EXPECT_TRUE(frame.Editximage1->text().isEmpty());
            EXPECT_TRUE(frame.Edityimage1->text().isEmpty());
        }
        EXPECT_EQ(frame.EditPoint->text(), QString::fromLatin1(c.typed));
    }
}

// A number the image lacks takes the highlight off the point selected before at once: the window is
// repainted whether the point is found or not.
TEST_F(GCPMeasFrame, TypingAnAbsentNumberRepaintsTheWindow)
{
    ImagePointRecord p;
    SetImagePoint(12, 0, p, 30.5, 40.0);
    AddPointXY(*image->ImagePoints, p);
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    window->BecameActive();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    window->ImageCtrl1->viewport()->installEventFilter(&counter);
    const char* typed[] = {"12", "9"};
    for (const char* number : typed) {
        SCOPED_TRACE(number);
        counter.paints = 0;
        frame.EditPoint->clear();
        QTest::keyClicks(frame.EditPoint, QString::fromLatin1(number));
        EXPECT_WITHIN(2000, counter.paints > 0);
    }
    EXPECT_EQ(image->ImagePoints->Selected, -1);
    window->ImageCtrl1->viewport()->removeEventFilter(&counter);
}

// A point saved again under its own number with Overwrite keeps the flag, code and precisions it has
// in the image at the moment of the save, and takes the new x, y; under the number Save moves on to,
// under one typed, after it was deleted elsewhere, or appended beside it, the point is saved switched
// on, code 0, without them.
TEST_F(GCPMeasFrame, OnlyTheBrowsedPointsOwnNumberKeepsItsFlagCodeAndPrecisions)
{
    ImagePointRecord p;
    SetImagePoint(7, 3, p, 10.0, 20.0);
    p.PointOff = 1;
    p.SX = 0.4;
    p.SY = 0.5;
    AddPointXY(*image->ImagePoints, p);
    // Point 7 as another window leaves it after the frame browsed to it.
    ImagePointRecord edited = p;
    edited.PointOff = 0;
    edited.PointCode = 5;
    edited.SX = 0.9;
    edited.SY = 0.8;
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    window->BecameActive();
    auto browse = [&frame] {
        frame.EditPoint->clear();
        QTest::keyClicks(frame.EditPoint, QStringLiteral("7"));
    };
    struct Case {
        const char* name;
        std::function<void()> choose;  // the number saved under, then what changes meanwhile
        int number;
        const ImagePointRecord* kept;  // whose flag, code and precisions the saved point carries; none: zeros
        bool overwrite = true;
    };
    const Case cases[] = {
        {"its own number", browse, 7, &p},
        {"the number Save moved on to", [] {}, 8, nullptr},
        {"a number typed over the browsed one",
         [&] {
             browse();
             frame.EditPoint->setText(QStringLiteral("20"));
         },
         20, nullptr},
        {"switched on and precisions set elsewhere after browsing",
         [&] {
             browse();
             AddOrReplacePointXY(*image->ImagePoints, edited);
         },
         7, &edited},
        {"deleted elsewhere after browsing",
         [&] {
             browse();
             DeletePointXY(*image->ImagePoints, 7);
         },
         7, nullptr},
        {"appended beside the browsed one", browse, 7, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPointsXY(*image->ImagePoints);
        AddPointXY(*image->ImagePoints, p);
        frame.CheckBox3->setChecked(c.overwrite);
        c.choose();
        ASSERT_EQ(frame.EditPoint->text(), QString::number(c.number));
        frame.Editximage1->setText(QStringLiteral("11"));
        frame.Edityimage1->setText(QStringLiteral("21"));
        frame.EditX->setText(QStringLiteral("1000 mm"));
        frame.EditY->setText(QStringLiteral("2000 mm"));
        frame.EditZ->setText(QStringLiteral("30 mm"));
        frame.BitBtn1->click();
        // The point last in the list is the one this save stored.
        ASSERT_GT(image->ImagePoints->Count, 0);
        const ImagePointRecord saved = image->ImagePoints->Points.back();
        EXPECT_EQ(saved.PointNumber, c.number);
        EXPECT_DOUBLE_EQ(saved.X, 11.0);
        EXPECT_DOUBLE_EQ(saved.Y, 21.0);
        const ImagePointRecord zeros;
        const ImagePointRecord& want = c.kept ? *c.kept : zeros;
        EXPECT_EQ(saved.PointOff, want.PointOff);
        EXPECT_EQ(saved.PointCode, want.PointCode);
        EXPECT_EQ(saved.SX, want.SX);
        EXPECT_EQ(saved.SY, want.SY);
        // Appended beside it, the stored point 7 stays as it was.
        if (!c.overwrite) {
            ASSERT_EQ(image->ImagePoints->Count, 2);
            EXPECT_EQ(image->ImagePoints->Points.front().PointOff, 1);
            EXPECT_EQ(image->ImagePoints->Points.front().SX, 0.4);
        }
    }
    frame.CheckBox3->setChecked(true);
}

// A stored point switched off as an outlier, code 7, with residual precisions: measured again with the
// mouse and saved with Overwrite it is stored at the new x, y switched on, code 0, without precisions;
// browsed and saved unchanged it keeps its flag, code and precisions.
TEST_F(GCPMeasFrame, MeasuredAgainOverAnOutlierIsStoredSwitchedOnBrowsedKeepsItsFlag)
{
    ImagePointRecord outlier;
    SetImagePoint(7, 7, outlier, 100.0, 150.0);
    outlier.PointOff = 1;
    outlier.SX = 0.3;
    outlier.SY = 0.4;
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    window->BecameActive();
    ASSERT_TRUE(frame.CheckBox3->isChecked());
    struct Case {
        const char* name;
        bool measure;
    };
    const Case cases[] = {{"measured again", true}, {"browsed and saved unchanged", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPointsXY(*image->ImagePoints);
        AddPointXY(*image->ImagePoints, outlier);
        frame.EditPoint->clear();
        QTest::keyClicks(frame.EditPoint, QStringLiteral("7"));
        ASSERT_EQ(frame.Editximage1->text().toDouble(), 100.0);
        ImagePointRecord want = outlier;
        if (c.measure) {
            const ImagePointRecord clicked = MeasureAndSave(frame, 220.0, 90.0, "1", "2", "3");
            want = ImagePointRecord{};
            want.X = clicked.X;
            want.Y = clicked.Y;
        } else {
            frame.EditX->setText(QStringLiteral("1 mm"));
            frame.EditY->setText(QStringLiteral("2 mm"));
            frame.EditZ->setText(QStringLiteral("3 mm"));
            frame.BitBtn1->click();
        }
        ASSERT_EQ(image->ImagePoints->Count, 1);
        const ImagePointRecord saved = image->ImagePoints->Points.front();
        EXPECT_EQ(saved.PointNumber, 7);
        EXPECT_NEAR(saved.X, want.X, 0.01);
        EXPECT_NEAR(saved.Y, want.Y, 0.01);
        EXPECT_EQ(saved.PointOff, want.PointOff);
        EXPECT_EQ(saved.PointCode, want.PointCode);
        EXPECT_EQ(saved.SX, want.SX);
        EXPECT_EQ(saved.SY, want.SY);
    }
}

// The object side alike: a control point saved again under its own number with Overwrite keeps the
// deviations, switched-off state, colour and covariance it has in the current object at the moment of
// the save, and takes the new X, Y, Z and code; a number the current object does not hold, or a point
// appended beside it, is a fresh one.
TEST_F(GCPMeasFrame, AControlPointSavedAgainKeepsItsCurrentDeviationsAndState)
{
    ImagePointRecord p;
    SetImagePoint(5, 0, p, 10.0, 20.0);
    AddPointXY(*image->ImagePoints, p);
    ObjectPointRecord stored;
    stored.PointNumber = 5;
    stored.X = 1.0;
    stored.Y = 2.0;
    stored.Z = 3.0;
    stored.SX = stored.SY = stored.SZ = 0.002;
    stored.PointOff = 1;
    stored.Color = 0x00ff00;
    stored.Covariance.e[0] = 4e-6;
    // The same point as another window leaves it after the frame browsed to it.
    ObjectPointRecord edited = stored;
    edited.SX = edited.SY = edited.SZ = 0.005;
    edited.PointOff = 0;
    edited.Color = 0x0000ff;
    edited.Covariance.e[0] = 9e-6;
    TBodyRecord* other = ProjectObjects.NewBody(QStringLiteral("Other"));
    other->Points = std::make_unique<TCoordinateListXYZ>(other);
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    window->BecameActive();
    struct Case {
        const char* name;
        std::function<void()> choose;  // browses, or picks the number saved under, then changes things
        int number;
        const ObjectPointRecord* kept;  // whose further fields the saved point carries; none: zeros
        TBodyRecord* target;            // the object current at the save
        bool overwrite = true;
    };
    const Case cases[] = {
        {"browsed by the image points", [&] { frame.ImageStep(0); }, 5, &stored, object},
        {"browsed by the object points", [&] { frame.ObjectStep(0); }, 5, &stored, object},
        {"the number Save moved on to", [] {}, 6, nullptr, object},
        {"a number typed over the browsed one",
         [&] {
             frame.ObjectStep(0);
             frame.EditPoint->setText(QStringLiteral("20"));
         },
         20, nullptr, object},
        {"edited elsewhere after browsing",
         [&] {
             frame.ObjectStep(0);
             AddOrReplacePointXYZ(*object->Points, edited);
         },
         5, &edited, object},
        {"another object made current after browsing",
         [&] {
             frame.ObjectStep(0);
             CurrentObject = other;
         },
         5, nullptr, other},
        {"deleted elsewhere after browsing",
         [&] {
             frame.ObjectStep(0);
             DeletePointXYZ(*object->Points, 5);
         },
         5, nullptr, object},
        {"appended beside the browsed one", [&] { frame.ObjectStep(0); }, 5, nullptr, object, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentObject = object;
        ClearPointsXYZ(*object->Points);
        ClearPointsXYZ(*other->Points);
        AddPointXYZ(*object->Points, stored);
        frame.CheckBox3->setChecked(c.overwrite);
        c.choose();
        ASSERT_EQ(frame.EditPoint->text(), QString::number(c.number));
        frame.EditX->setText(QStringLiteral("1000 mm"));
        frame.EditY->setText(QStringLiteral("2000 mm"));
        frame.EditZ->setText(QStringLiteral("30 mm"));
        frame.Edit1->setText(QStringLiteral("9"));
        frame.BitBtn1->click();
        // The point last in the target's list is the one this save stored.
        ASSERT_GT(c.target->Points->Count, 0);
        const ObjectPointRecord saved = c.target->Points->Points.back();
        EXPECT_EQ(saved.PointNumber, c.number);
        EXPECT_DOUBLE_EQ(saved.X, 1000.0);
        EXPECT_DOUBLE_EQ(saved.Z, 30.0);
        EXPECT_EQ(saved.PointCode, 9);
        const ObjectPointRecord zeros;
        const ObjectPointRecord& want = c.kept ? *c.kept : zeros;
        EXPECT_EQ(saved.PointOff, want.PointOff);
        EXPECT_EQ(saved.SX, want.SX);
        EXPECT_EQ(saved.SY, want.SY);
        EXPECT_EQ(saved.SZ, want.SZ);
        EXPECT_EQ(saved.Color, want.Color);
        EXPECT_EQ(saved.Covariance.e[0], want.Covariance.e[0]);
        // A save under another number, into another object or beside it leaves the stored point 5 alone.
        if (c.number != 5 || c.target != object || !c.overwrite) {
            ObjectPointRecord five;
            ASSERT_GE(FindPointXYZ(*object->Points, 5, five), 0);
            EXPECT_EQ(five.SX, 0.002);
            EXPECT_EQ(five.PointOff, 1);
        }
    }
}

TEST_F(GCPMeasFrame, APickInTheZoomWindowIsMeasuredForTheFrame)
{
    // A right click while measuring opens the zoom window; the position picked there is measured.
    ImagePointRecord pick;
    SetImagePoint(0, 0, pick, 123.25, 77.5);  // pixels
    int opened = 0;
    SetZoomWindowProvider([&](TChildForm1&, ImagePointRecord& picked) {
        ++opened;
        picked = pick;
        return true;
    });
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    frame.EditPoint->setText(QStringLiteral("21"));
    frame.ButtonMeasure->click();
    ASSERT_EQ(window->Mode(), TMeasureMode::MeasureGCP);
    QWidget* viewport = window->ImageCtrl1->viewport();
    const QPoint at(viewport->width() / 2, viewport->height() / 2);
    QTest::mouseMove(viewport, at);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    SetZoomWindowProvider({});
    EXPECT_EQ(opened, 1);
    // Image coordinates: x' = column, y' = 300 - row (within the half-pixel rule).
    EXPECT_NEAR(frame.Editximage1->text().toDouble(), 123.25, 0.5);
    EXPECT_NEAR(frame.Edityimage1->text().toDouble(), 300.0 - 77.5, 0.5);
    EXPECT_EQ(frame.ImagePoint.PointNumber, 21);
}

// Minimising and restoring the main window (spontaneous hide and show of its docked frame) leaves
// measuring on; hiding the frame ends it.
TEST_F(GCPMeasFrame, MinimisingTheMainWindowKeepsMeasuring)
{
    QWidget main;
    auto* frame = new TFrameGCPMeas(&main);
    frame->InitFrame();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    frame->PrepareFrame();
    frame->ButtonMeasure->click();
    ASSERT_EQ(window->Mode(), TMeasureMode::MeasureGCP);
    main.setWindowState(Qt::WindowMinimized);
    main.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(window->Mode(), TMeasureMode::MeasureGCP);
    EXPECT_TRUE(frame->ButtonMeasure->isChecked());
    frame->hide();
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    EXPECT_FALSE(frame->ButtonMeasure->isChecked());
}

// Pt.No. is read by the files' rule, as the other editors read it: a number the readers would drop
// (0 or below) or no whole number is refused with "Invalid input" and nothing is stored.
TEST_F(GCPMeasFrame, APointNumberTheFilesCannotKeepIsRefusedAndNothingStored)
{
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    for (const char* typed : {"0", "-1", "abc", "2147483648", "", "1.5"}) {
        SCOPED_TRACE(typed);
        MessageAnswerer answers(mrOK);
        frame.EditPoint->setText(QString::fromLatin1(typed));
        MeasureAndSave(frame, 120.0, 200.0, "1000", "2000", "30");
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Invalid input")});
        EXPECT_EQ(image->ImagePoints->Count, 0);
        EXPECT_EQ(object->Points->Count, 0);
        EXPECT_EQ(frame.EditPoint->text(), QString::fromLatin1(typed));
    }
}

// The largest number is stored; no number follows it, which the frame says instead of offering a
// wrapped one. "+" says the same.
TEST_F(GCPMeasFrame, AfterTheLargestNumberThereIsNoNextOne)
{
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    MessageAnswerer answers(mrOK);
    frame.EditPoint->setText(QStringLiteral("2147483647"));
    MeasureAndSave(frame, 120.0, 200.0, "1000", "2000", "30");
    ImagePointRecord p;
    EXPECT_GE(FindPointXY(*image->ImagePoints, INT_MAX, p), 0);
    ObjectPointRecord q;
    EXPECT_GE(FindPointXYZ(*object->Points, INT_MAX, q), 0);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("No free number: numbers end at 2147483647")});
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("2147483647"));

    answers.texts.clear();
    frame.NextFreeClick();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("No free number: numbers end at 2147483647")});
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("2147483647"));
    // Below it "+" still finds the largest.
    frame.EditPoint->setText(QStringLiteral("2147483645"));
    frame.NextFreeClick();
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("2147483646"));
}

// Preparing selects the first image point whatever was selected; browsing the image points steps
// from no selection (after a delete) to the first one; a save refills the coordinates table with
// the object points and selects the saved number's row.
TEST_F(GCPMeasFrame, BrowsingStartsAtTheFirstPointAndSavesShowInTheObjectTable)
{
    for (int n : {3, 4, 5}) {
        ImagePointRecord p;
        SetImagePoint(n, 0, p, 10.0 * n, 20.0);
        AddPointXY(*image->ImagePoints, p);
    }
    image->ImagePoints->Selected = 2;
    struct TableHost : TImageWindowHost {
        void ImagePointsChanged(TImageRecord*, int number) override { image.push_back(number); }
        void ObjectPointsChanged(int number) override { object.push_back(number); }
        std::vector<int> image, object;
    } host;
    InstallImageWindowHost(&host);
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    EXPECT_EQ(image->ImagePoints->Selected, 0);
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("3"));

    struct Case {
        const char* name;
        int step;  // 0 first, 1 previous, 2 next, 3 last
        int selected;
    };
    const Case cases[] = {
        {"next from none", 2, 0},
        {"previous from none", 1, 0},
        {"first from none", 0, 0},
        {"last from none", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->ImagePoints->Selected = -1;
        frame.ImageStep(c.step);
        EXPECT_EQ(image->ImagePoints->Selected, c.selected);
    }

    host.image.clear();
    host.object.clear();
    frame.EditPoint->setText(QStringLiteral("8"));
    MeasureAndSave(frame, 120.0, 200.0, "1000", "2000", "30");
    EXPECT_EQ(host.object, std::vector<int>{8});
    EXPECT_TRUE(host.image.empty());
    InstallImageWindowHost(nullptr);
}

// Delete asks about the browsed point and deletes it; a second Delete has no point selected, so it
// neither asks again nor takes the next point (or one past the end) in its place.
TEST_F(GCPMeasFrame, ASecondDeleteAfterDeletingAnImagePointDeletesNothing)
{
    struct Case {
        const char* name;
        std::vector<int> steps;  // browse: 0 first, 2 next, 3 last
        const char* question;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"middle point", {0, 2}, "Image point 4 ?", {3, 5}},
        {"last point", {3}, "Image point 5 ?", {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (int n : {3, 4, 5}) {
            ImagePointRecord p;
            SetImagePoint(n, 0, p, 10.0 * n, 20.0);
            AddPointXY(*image->ImagePoints, p);
        }
        TFrameGCPMeas frame;
        frame.InitFrame();
        frame.show();
        frame.PrepareFrame();
        for (int step : c.steps)
            frame.ImageStep(step);
        MessageAnswerer answers(mrYes);
        frame.DeleteImagePointClick();
        EXPECT_EQ(answers.texts, QStringList{QString::fromLatin1(c.question)});
        frame.DeleteImagePointClick();
        EXPECT_EQ(answers.texts, QStringList{QString::fromLatin1(c.question)});
        std::vector<int> left;
        for (const ImagePointRecord& r : image->ImagePoints->Points)
            left.push_back(r.PointNumber);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(frame.Label9->text(), QStringLiteral("2 Points"));
    }
}

// Save shows the stored x', y' again in the image unit and decimals, and the number moves on: a
// second point measured and saved without retyping the number is a point of its own.
TEST_F(GCPMeasFrame, SaveShowsTheStoredImageCoordinatesAndTheNextPointIsItsOwn)
{
    LayoutSettings.DecimalsImage = 3;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    frame.EditPoint->setText(QStringLiteral("5"));
    MeasureAndSave(frame, 120.0, 200.0, "1000", "2000", "30");
    frame.Editximage1->setText(QStringLiteral("12.5"));  // typed over the measured value
    frame.Edityimage1->setText(QStringLiteral("40"));
    frame.EditPoint->setText(QStringLiteral("5"));
    frame.BitBtn1->click();
    ImagePointRecord p;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 5, p), 0);
    EXPECT_DOUBLE_EQ(p.X, 12.5);
    EXPECT_EQ(frame.Editximage1->text(), FormatValueUnit(12.5, LengthFamily, 1, 0, 3, false));
    EXPECT_EQ(frame.Edityimage1->text(), FormatValueUnit(40.0, LengthFamily, 1, 0, 3, false));
    EXPECT_EQ(frame.Editximage1->text().trimmed(), QStringLiteral("12.500"));
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("6"));

    MeasureAndSave(frame, 250.0, 90.0, "1100", "2100", "31");
    EXPECT_EQ(image->ImagePoints->Count, 2);
    EXPECT_EQ(object->Points->Count, 2);
    ASSERT_GE(FindPointXY(*image->ImagePoints, 6, p), 0);
    ObjectPointRecord q;
    ASSERT_GE(FindPointXYZ(*object->Points, 6, q), 0);
    EXPECT_DOUBLE_EQ(q.X, 1100.0);
    EXPECT_EQ(frame.EditPoint->text(), QStringLiteral("7"));
}

}  // namespace
