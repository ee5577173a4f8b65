// Graphics > Image footprints on the demo project with its four images resected: the footprints are
// drawn in their colour, the track bar sets the magnification, Copy puts the plot on the clipboard,
// and closing puts back an orientation changed meanwhile.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>

#include <array>
#include <cmath>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "BodyFixtures.h"
#include "CanvasDrawing.h"
#include "FootprintForm.h"
#include "FrameRegistry.h"
#include "Rotations.h"
#include "StereoModels.h"
#include "Footprints.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

// True when the colour is within one pixel of the point (lines round either way).
bool footprintColourNear(const QImage& image, QPoint at, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && (image.pixel(p) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    return false;
}

}  // namespace

TEST(FootprintRoad, FootprintsTrackBarCopyAndRestoredOrientations)
{
    DemoResectedRoad road(RegisterFootprintForm);
    ASSERT_TRUE(road.ready);
    ASSERT_EQ(ProjectImages.Count(), 4);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = road.control;
    CurrentObject = control;
    // A pure green that nothing else in the plot uses.
    LayoutSettings.FieldOfViewLine.Color = 0x00FF00;
    LayoutSettings.FieldOfViewLine.LineWidth = 1;
    LayoutSettings.FieldOfViewLine.LineType = 0;
    LayoutSettings.FieldOfViewLine.Show = 1;
    const double x0 = GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0;
    // Object points are drawn in the object's own point style, not the global one.
    control->PointStyle.Point.Color = 0xFF00FF;
    control->PointStyle.Point.BrushColor = 0xFF00FF;
    control->PointStyle.Point.BrushType = 0;
    control->PointStyle.Point.Size = 7;
    control->PointStyle.Point.Type = 0;
    control->PointStyle.Point.ShowLabels = 1;
    LayoutSettings.ObjectPoint.Color = 0x0000FF;

    int footprintsSeen = 0;
    int pointsInside = 0;
    int pointsMarked = 0;
    int offMarked = 0;
    int cameraMarks = 0, labelBoxes = 0;
    int blankBefore = 0;
    double factor = 0.0;
    QImage copied, plot;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TFootprintForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Footprints"));
        ASSERT_EQ(f->ListBox1->count(), 4);
        EXPECT_TRUE(f->CheckBox6->isChecked());
        // Nothing selected: no footprint colour anywhere.
        for (int y = 0; y < f->Picture.height(); ++y)
            for (int x = 0; x < f->Picture.width(); ++x)
                blankBefore += (f->Picture.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
        f->ListBox1->selectAll();
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        // The area := the footprints' extents, so every footprint lies inside the plot.
        QTest::mouseClick(f->Label11, Qt::LeftButton);
        QTest::mouseClick(f->Label12, Qt::LeftButton);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        const TFootprintArea area = f->Area();
        EXPECT_NEAR(area.Z, control->Points->MinZ, 0.01);
        const double s = FootprintScale(area, f->Picture.width(), f->Picture.height());
        EXPECT_NEAR(f->Scale(), s, 1e-6 * s);
        const auto footprintsDrawn = [&] {
            int drawn = 0;
            for (int number = 1; number <= 4; ++number) {
                std::array<ObjectPointRecord, 4> corners;
                EXPECT_TRUE(FootprintCorners(GetImageRecord(ProjectImages, number)->Orientation, area.Z, corners));
                // The middle of each footprint edge carries the footprint colour.
                int edges = 0;
                for (int k = 0; k < 4; ++k) {
                    const ObjectPointRecord& p = corners[static_cast<size_t>(k)];
                    const ObjectPointRecord& q = corners[static_cast<size_t>((k + 1) % 4)];
                    edges += footprintColourNear(f->Picture,
                                                 FootprintPixel(area, s, (p.X + q.X) / 2, (p.Y + q.Y) / 2),
                                                 qRgb(0, 255, 0));
                }
                drawn += edges == 4;
            }
            return drawn;
        };
        footprintsSeen = footprintsDrawn();
        // The keys in the list act as clicks: Space takes an image in or out and the plot is drawn
        // again; an arrow moves to the next row.
        f->ListBox1->clearSelection();
        f->DrawPlot();
        f->ListBox1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        f->ListBox1->setFocus();
        const struct {
            Qt::Key key;
            int drawn;
        } keys[] = {{Qt::Key_Space, 1}, {Qt::Key_Down, 1}, {Qt::Key_Space, 2}, {Qt::Key_Up, 2}, {Qt::Key_Space, 1}};
        for (const auto& key : keys) {
            QTest::keyClick(f->ListBox1, key.key);
            EXPECT_EQ(footprintsDrawn(), key.drawn) << "key " << key.key << " at row " << f->ListBox1->currentRow();
        }
        f->ListBox1->selectAll();
        f->DrawPlot();
        // Camera marks are grey and their numbers are written without a filled box.
        f->CheckBox6->setChecked(false);
        f->CheckBox7->setChecked(true);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        for (int number = 1; number <= 4; ++number) {
            const ExteriorOrientation& e = GetImageRecord(ProjectImages, number)->Orientation.Exterior;
            const QPoint camera = FootprintPixel(area, s, e.X0, e.Y0);
            int grey = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    grey += (f->Picture.pixel(camera + QPoint(dx, dy)) & 0xFFFFFF) == 0x808080;
            cameraMarks += grey > 0;
            for (int dy = 0; dy < 20; ++dy)
                for (int dx = 0; dx < 20; ++dx)
                    labelBoxes += (f->Picture.pixel(camera + QPoint(dx, dy)) & 0xFFFFFF) == 0;
        }
        f->CheckBox6->setChecked(true);
        f->CheckBox7->setChecked(false);
        f->CheckBox5->setChecked(true);
        // A switched-off point is not drawn: one is moved to a free corner of the area and switched off.
        ObjectPointRecord* off = &control->Points->Points.front();
        const ObjectPointRecord kept = *off;
        off->X = area.Xmin + 0.05 * (area.Xmax - area.Xmin);
        off->Y = area.Ymin + 0.05 * (area.Ymax - area.Ymin);
        off->PointOff = 1;
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        for (const ObjectPointRecord& p : control->Points->Points) {
            const QPoint at = FootprintPixel(area, s, p.X, p.Y);
            if (!f->Picture.rect().adjusted(4, 4, -4, -4).contains(at))
                continue;
            bool marked = false;
            for (int dy = -3; dy <= 3 && !marked; ++dy)
                for (int dx = -3; dx <= 3 && !marked; ++dx)
                    marked = (f->Picture.pixel(at + QPoint(dx, dy)) & 0xFFFFFF) == 0xFF00FF;
            if (p.PointOff != 0) {
                offMarked += marked;
                continue;
            }
            ++pointsInside;
            pointsMarked += marked;
        }
        *off = kept;
        f->TrackBar1->setValue(-5);
        factor = f->Factor();
        QApplication::clipboard()->clear();
        f->CopyPlot();
        copied = QApplication::clipboard()->image();
        plot = f->Picture;
        // The drawing may change orientations; closing puts the saved ones back.
        GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0 = x0 + 1000.0;
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    form.Command(QStringLiteral("GrafikFootprints1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(blankBefore, 0);
    EXPECT_EQ(footprintsSeen, 4);
    EXPECT_GT(pointsInside, 0);
    EXPECT_EQ(pointsMarked, pointsInside);
    EXPECT_EQ(offMarked, 0) << "a switched-off point is drawn";
    EXPECT_EQ(cameraMarks, 4);
    EXPECT_EQ(labelBoxes, 0);
    EXPECT_DOUBLE_EQ(factor, 1e-5);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), plot.size());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), plot.convertToFormat(QImage::Format_RGB32));
    EXPECT_DOUBLE_EQ(GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0, x0);
}

namespace {

int footprintPixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

int footprintNonWhite(const QImage& image)
{
    return image.width() * image.height() - footprintPixelsOf(image, qRgb(255, 255, 255));
}

}  // namespace

TEST(FootprintRoad, StereoModelsImagePointsAndOptions)
{
    DemoResectedRoad road([] {
        RegisterFootprintForm();
        RegisterDialog(QStringLiteral("TOptionsForm1"), [](TMainServices&, QWidget* parent) -> QDialog* {
            auto* options = new QDialog(parent);
            options->setWindowTitle(QStringLiteral("Options"));
            return options;
        });
    });
    ASSERT_TRUE(road.ready);
    ASSERT_EQ(ProjectImages.Count(), 4);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    CurrentObject = road.control;
    TImageRecord* image1 = GetImageRecord(ProjectImages, 1);
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image1->ImagePoints && image1->ImagePoints->Count > 0);
    const double x0 = image1->Orientation.Exterior.X0;
    // A model in its own system, both cameras looking down from Z = 0; and one without its right image.
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = QStringLiteral("M12");
    model->LeftImage = image1;
    model->RightImage = image2;
    model->LeftExterior = image1->Orientation.Exterior;
    model->RightExterior = image2->Orientation.Exterior;
    for (ExteriorOrientation* e : {&model->LeftExterior, &model->RightExterior}) {
        e->Omega = e->Phi = e->Kappa = 0.0;
        RotationMatrix(e->RotationMatrix, e->RotationOrder, 0.0, 0.0, 0.0);
        e->Y0 = e->Z0 = 0.0;
    }
    model->LeftExterior.X0 = -1.0;
    model->RightExterior.X0 = 1.0;
    ProjectModels.Add(QStringLiteral("M12"), std::move(model));
    auto broken = std::make_unique<TModelRecord>();
    broken->ModelName = QStringLiteral("M3");
    broken->LeftImage = GetImageRecord(ProjectImages, 3);
    ProjectModels.Add(QStringLiteral("M3"), std::move(broken));
    // Colours that nothing else in the plot uses.
    LayoutSettings.FieldOfViewLine.Color = 0x00FF00;
    LayoutSettings.FieldOfViewLine.Show = 1;
    LayoutSettings.ImagePoint.Color = 0x0000FF;  // red
    LayoutSettings.ImagePoint.Type = 4;
    LayoutSettings.ImagePoint.Size = 3;
    LayoutSettings.ImagePoint.ShowLabels = 0;

    TFootprintArea relativeArea;
    int modelItems = 0, relativeFootprint = 0, brokenInk = -1, imageItems = 0, withPoints = 0, withoutPoints = -1;
    double leftX0 = 0.0;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TFootprintForm*>(&dialog);
        ASSERT_TRUE(f);
        f->SelectSource(1);
        relativeArea = f->Area();
        modelItems = f->ListBox1->count();
        f->ListBox1->item(0)->setSelected(true);
        f->DrawPlot();
        leftX0 = image1->Orientation.Exterior.X0;
        relativeFootprint = footprintPixelsOf(f->Picture, qRgb(0, 255, 0));
        f->ListBox1->item(1)->setSelected(true);
        f->DrawPlot();
        brokenInk = footprintNonWhite(f->Picture);

        f->SelectSource(0);
        imageItems = f->ListBox1->count();
        f->ListBox1->item(0)->setSelected(true);
        f->CheckBox6->setChecked(true);
        f->DrawPlot();
        QTest::mouseClick(f->Label11, Qt::LeftButton);
        QTest::mouseClick(f->Label12, Qt::LeftButton);
        f->CheckBox3->setChecked(false);
        f->DrawPlot();
        withoutPoints = footprintPixelsOf(f->Picture, qRgb(255, 0, 0));
        f->CheckBox3->setChecked(true);
        f->DrawPlot();
        withPoints = footprintPixelsOf(f->Picture, qRgb(255, 0, 0));
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    dialogs.Reject();
    form.Command(QStringLiteral("GrafikFootprints1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(modelItems, 2);
    EXPECT_DOUBLE_EQ(relativeArea.Xmin, -2.0);
    EXPECT_DOUBLE_EQ(relativeArea.Ymax, 2.0);
    EXPECT_DOUBLE_EQ(relativeArea.Z, -4.0);
    EXPECT_DOUBLE_EQ(leftX0, -1.0) << "the model's relative orientation is drawn";
    EXPECT_GT(relativeFootprint, 0);
    EXPECT_EQ(brokenInk, 0) << "a relative model without both images stops the drawing";
    EXPECT_EQ(imageItems, 4);
    EXPECT_EQ(withoutPoints, 0);
    EXPECT_GT(withPoints, 0) << "image points mapped into the footprint";
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Options")));
    EXPECT_DOUBLE_EQ(image1->Orientation.Exterior.X0, x0) << "closing restores the orientation";
}

// "Optical axis" marks the point where each image's axis meets the plane with the object point symbol
// and the image number; the factor edit takes a typed "0,5" as the program's other number fields do.
TEST(FootprintRoad, OpticalAxisPointsAndATypedFactor)
{
    DemoResectedRoad road(RegisterFootprintForm);
    ASSERT_TRUE(road.ready);
    ASSERT_EQ(ProjectImages.Count(), 4);
    DialogScript& dialogs = road.dialogs;
    CurrentObject = road.control;
    LayoutSettings.ObjectPoint.Color = 0x0000FF;
    LayoutSettings.ObjectPoint.BrushColor = 0xFFFF00;  // cyan, which nothing else in the plot uses
    LayoutSettings.ObjectPoint.BrushType = 0;
    LayoutSettings.ObjectPoint.Type = 0;
    LayoutSettings.ObjectPoint.Size = 9;
    LayoutSettings.ObjectPoint.ShowLabels = 1;
    int without = -1, with = 0;
    double factor = 0.0;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TFootprintForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ListBox1->selectAll();
        f->CheckBox5->setChecked(false);
        f->CheckBox7->setChecked(false);
        f->DrawPlot();
        QTest::mouseClick(f->Label11, Qt::LeftButton);
        QTest::mouseClick(f->Label12, Qt::LeftButton);
        f->CheckBox2->setChecked(false);
        f->DrawPlot();
        without = footprintPixelsOf(f->Picture, qRgb(0, 255, 255));
        f->CheckBox2->setChecked(true);
        f->DrawPlot();
        with = footprintPixelsOf(f->Picture, qRgb(0, 255, 255));
        f->EditFactor->clear();
        QTest::keyClicks(f->EditFactor, QStringLiteral("0,5"));
        factor = f->Factor();
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("GrafikFootprints1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(without, 0);
    EXPECT_GT(with, 4 * 10) << "a filled symbol at each of the four axis points";
    EXPECT_DOUBLE_EQ(factor, 0.5);
}

// An area without extent on an axis ("-0" typed as Ymax over a Ymin of 0, or Xmax equal to Xmin) is
// refused where it is typed: Update draws nothing and marks that field; an area of a nanometre is
// drawn, its far positions saturating.
TEST(FootprintRoad, AnAreaWithoutExtentIsRefusedWithItsFieldMarked)
{
    DemoResectedRoad road(RegisterFootprintForm);
    ASSERT_TRUE(road.ready);
    DialogScript& dialogs = road.dialogs;
    CurrentObject = road.control;
    const QColor invalid = ColorToQColor(EditColorInvalid);
    struct Case {
        const char* name;
        const char* xmin;
        const char* xmax;
        const char* ymin;
        const char* ymax;
        int marked;  // 2: Xmax, 4: Ymax, 0: drawn
    } const cases[] = {
        {"Ymax -0 over Ymin 0", "-1000", "1000", "0", "-0", 4},
        {"Ymax = Ymin", "-1000", "1000", "5", "5", 4},
        {"Xmax = Xmin", "7", "7", "-1000", "1000", 2},
        {"a nanometre", "0", "0.000000000001", "0", "0.000000000001", 0},
    };
    std::vector<int> nonWhite;
    std::vector<bool> marked2, marked4;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TFootprintForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ListBox1->selectAll();
        for (const Case& c : cases) {
            f->Edit1->setText(QLatin1String(c.xmin));
            f->Edit2->setText(QLatin1String(c.xmax));
            f->Edit3->setText(QLatin1String(c.ymin));
            f->Edit4->setText(QLatin1String(c.ymax));
            QTest::mouseClick(f->Button1, Qt::LeftButton);
            int count = 0;
            for (int y = 0; y < f->Picture.height(); ++y)
                for (int x = 0; x < f->Picture.width(); ++x)
                    count += (f->Picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            nonWhite.push_back(count);
            marked2.push_back(f->Edit2->palette().color(QPalette::Base) == invalid);
            marked4.push_back(f->Edit4->palette().color(QPalette::Base) == invalid);
        }
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("GrafikFootprints1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(nonWhite.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(marked2[i], cases[i].marked == 2);
        EXPECT_EQ(marked4[i], cases[i].marked == 4);
        if (cases[i].marked != 0)
            EXPECT_EQ(nonWhite[i], 0);
        else
            EXPECT_GT(nonWhite[i], 0);
    }
}

// On opening, the plot frames the current object's box when the object has a point list and the box
// is not an empty one: a list without points over a cloud frames the cloud; an object with nothing
// (also with the empty box an object file may hold), or a cloud without a point list, keeps the area
// of the last use, and the plot is drawn.
TEST(FootprintRoad, OpeningFramesTheObjectsBoxUnlessItIsEmpty)
{
    DemoResectedRoad road(RegisterFootprintForm);
    ASSERT_TRUE(road.ready);
    DialogScript& dialogs = road.dialogs;
    auto makeBody = [](const char* name, bool list, double cloudX0) {
        TBodyRecord* body = ProjectObjects.NewBody(QLatin1String(name));
        if (list)
            body->Points = std::make_unique<TCoordinateListXYZ>(body);
        if (cloudX0 >= 0.0)
            body->PointCloud = MakeGridCloud(6, 3, 10.0, 10.0, cloudX0, 0.0, 0, [](double, double) { return 3.0; });
        UpdateBodyExtents(*body);
        return body;
    };
    // An empty box as an object file may hold it.
    TBodyRecord* stored = makeBody("Stored", true, -1.0);
    stored->MinPoint.X = stored->MinPoint.Y = stored->MinPoint.Z = 1e30;
    stored->MaxPoint.X = stored->MaxPoint.Y = stored->MaxPoint.Z = -1e30;
    struct Case {
        const char* name;
        TBodyRecord* body;
        std::array<double, 5> area;  // Xmin, Xmax, Ymin, Ymax, Z
    } const cases[] = {
        {"empty list over a cloud", makeBody("Cloud", true, 0.0), {0, 50, 0, 20, 3}},
        {"empty list, nothing else", makeBody("Nothing", true, -1.0), {0, 50, 0, 20, 3}},
        {"empty list, a stored box of 1e30 .. -1e30", stored, {0, 50, 0, 20, 3}},
        {"cloud without a list", makeBody("Bare cloud", false, 100.0), {0, 50, 0, 20, 3}},
    };
    // Images selected, as the relative models never take the object's box.
    CurrentObject = nullptr;
    dialogs.Then([](QDialog& dialog) {
        auto* f = qobject_cast<TFootprintForm*>(&dialog);
        ASSERT_TRUE(f);
        f->SelectSource(0);
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("GrafikFootprints1"))->trigger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentObject = c.body;
        TFootprintArea area;
        int ink = -1;
        dialogs.Then([&](QDialog& dialog) {
            auto* f = qobject_cast<TFootprintForm*>(&dialog);
            ASSERT_TRUE(f);
            area = f->Area();
            ink = footprintNonWhite(f->Picture);
            QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
        });
        road.form->Command(QStringLiteral("GrafikFootprints1"))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ((std::array<double, 5>{area.Xmin, area.Xmax, area.Ymin, area.Ymax, area.Z}), c.area);
        EXPECT_GT(ink, 0) << "the frame and its axes are drawn";
    }
    CurrentObject = nullptr;
}
