// Simulation > Image coordinates on the demo project: previews change nothing, Create with
// "Overwrite" stores the true image points of the new points in all four resected images, "Export"
// writes one line per point; the exposure and sensor dialogs read, check and hand back their values.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ExposureDialogs.h"
#include "ImageCoordinateSimulation.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SimuImageCoordsForm.h"
#include "TMainForm.h"

// Overwrite replaces image points that already exist, so every new point ends up stored exactly
// once per image and image 2's point count is the same before and after; the checks at the end
// rely on that.
TEST(SimuImageCoordsRoad, OverwriteStoresTheTruePointsAndExportWritesThem)
{
    DemoRoad road([] { RegisterSimulationCoordinateDialogs(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* control = nullptr;
    TBodyRecord* newPoints = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), newPoints), 0);
    ASSERT_TRUE(newPoints->Points);
    // Each of the four images is resected on the control points first, so the new points have an
    // orientation to be projected through.
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        ResectOnControlPoints(*image, *control);
    }
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentObject = newPoints;
    // The flag is cleared here so that the check after the dialog shows it was the Create run that
    // set it, and the preview check inside the dialog shows the previews did not.
    CurrentProject->Modified = false;
    form.UpdateMenuState();
    const size_t before = GetImageRecord(ProjectImages, 2)->ImagePoints->Points.size();

    const QString exportFile = folder.file(QStringLiteral("simulated"));
    int previewCount = -1;
    bool previewKeptPoints = false;
    // The handler runs inside the modal dialog that the menu command below opens; the file dialog
    // raised by Export is then answered with the chosen path.
    dialogs
        .Then([&](QDialog& dialog) {
            auto* f = qobject_cast<TSimuImageCoordsForm*>(&dialog);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Simulation of image coordinates"));
            EXPECT_EQ(f->ListBoxObjects->currentItem()->text(), QStringLiteral("New points"));
            // A row reached with the keys previews as a click does; Space takes its image in as well.
            f->ListBoxImages->clearSelection();
            f->ListBoxImages->item(0)->setSelected(true);
            f->ListBoxImages->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            f->Label18->clear();
            f->ListBoxImages->setFocus();
            QTest::keyClick(f->ListBoxImages, Qt::Key_Down);
            const int firstImage = f->Label18->text().toInt();
            EXPECT_GT(firstImage, 0);
            // Space toggles the selection of the current row, so the image of row 1 joins row 0's
            // and the count rises above the first preview's.
            QTest::keyClick(f->ListBoxImages, Qt::Key_Space);
            EXPECT_GT(f->Label18->text().toInt(), firstImage);
            // "Select all" previews every image.
            QList<QAction*> menu = f->ListBoxImages->actions();
            // The list's context actions are reached by position; the first one selects every row.
            ASSERT_EQ(menu.size(), 3);
            menu[0]->trigger();
            previewCount = f->Label18->text().toInt();
            // Setting this variable saves a picture of the form for inspection; the test itself
            // never reads the picture.
            if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
                f->grab().save(QStringLiteral("/tmp/simu_coords.png"));
            // Object names show whole.
            for (int i = 0; i < f->ListBoxObjects->count(); ++i)
                EXPECT_LE(f->ListBoxObjects->fontMetrics().horizontalAdvance(f->ListBoxObjects->item(i)->text()),
                          f->ListBoxObjects->viewport()->width())
                    << f->ListBoxObjects->item(i)->text().toStdString();
            ImagePointRecord p;
            const TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
            // This is read before any Create, so it records that the keyboard and menu previews
            // neither added image points nor marked the project as changed.
            previewKeptPoints = image2->ImagePoints->Points.size() == before && !CurrentProject->Modified;
            QTest::mouseClick(f->BitBtn4, Qt::LeftButton);  // Overwrite
            EXPECT_EQ(f->Label18->text(), QStringLiteral("64"));
            // A preview with "Export" asks for nothing and writes nothing.
            f->ComboBox1->setCurrentIndex(2);
            QTest::mouseClick(f->CheckBox1, Qt::LeftButton);
            QTest::mouseClick(f->CheckBox1, Qt::LeftButton);
            EXPECT_FALSE(QFile::exists(exportFile + QStringLiteral(".pho")));
            QTest::mouseClick(f->BitBtn4, Qt::LeftButton);  // Export, answered below
            // Ending the dialog here lets the menu command return, so the checks below see the
            // state the runs left behind.
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        })
        .Choose(exportFile);
    form.Command(QStringLiteral("SimulationBildkoordinaten1"))->trigger();
    // Zero pending steps means the handler ran and the file dialog was answered.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(previewCount, 64);
    EXPECT_TRUE(previewKeptPoints);
    EXPECT_TRUE(CurrentProject->Modified);

    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        const TImageRecord* image = GetImageRecord(ProjectImages, number);
        for (const ObjectPointRecord& truth : newPoints->Points->Points) {
            ImagePointRecord expected, stored;
            // The expected points are projected afresh from the true object points; a 1e-9
            // tolerance means Overwrite stored noise-free projections.
            ASSERT_TRUE(ObjectToImage(truth, image->Orientation, expected));
            ASSERT_GE(FindPointXY(*image->ImagePoints, truth.PointNumber, stored), 0);
            EXPECT_NEAR(stored.X, expected.X, 1e-9) << truth.PointNumber;
            EXPECT_NEAR(stored.Y, expected.Y, 1e-9) << truth.PointNumber;
            int copies = 0;
            for (const ImagePointRecord& q : image->ImagePoints->Points)
                copies += q.PointNumber == truth.PointNumber;
            EXPECT_EQ(copies, 1);
        }
    }
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->ImagePoints->Points.size(), before);

    // The ".pho" filter forced its extension; one line per point of every image.
    const QStringList lines = ReadLines(exportFile + QStringLiteral(".pho"));
    QStringList filled;
    // Blank lines are dropped and runs of spaces collapsed, so the prefix checks below do not
    // depend on column widths.
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            filled << line.simplified();
    ASSERT_EQ(filled.size(), 64);
    // Lines run image by image: the first belongs to image 1 and the last to image 4.
    EXPECT_TRUE(filled.front().startsWith(QLatin1String("1 101 ")));
    EXPECT_TRUE(filled.back().startsWith(QLatin1String("4 116 ")));
}

TEST(SimuImageCoordsDialogs, ShutterFormSpeedButtonAndChecks)
{
    AppEnvironment environment;
    TShutterForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Exposure"));
    ExposureSettings start;
    start.Motion = {1, 1, 2, 3, 0, 0, 0};
    start.ExposureTime = 0.002;
    start.ShutterType = ShutterVertical;
    form.SetValues(start);
    // SetValues shows the shutter type as the combo's index, and this test expects index 2 for
    // ShutterVertical.
    EXPECT_EQ(form.ComboBox2->currentIndex(), 2);
    form.Edit1->setText(QStringLiteral("25 m/s"));
    form.RadioButton2->setChecked(true);
    // With a speed of 25 m/s and an exposure of 0.002 s, the button turns the speed into 25 ×
    // 0.002 = 0.05 m of motion, which is stored as 50 mm in Motion[2]; Motion[1] keeps its
    // starting 1.
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
    ASSERT_TRUE(form.ReadValues());
    EXPECT_NEAR(form.Values.Motion[2], 25 * 0.002 * 1000, 1e-9);  // mm
    EXPECT_NEAR(form.Values.Motion[1], 1.0, 1e-9);
    EXPECT_NEAR(form.Values.ExposureTime, 0.002, 1e-12);

    // A time outside 1e-7 .. 1e30 keeps the dialog open.
    form.Edit3->setText(QStringLiteral("0"));
    form.show();
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    // A result of 0 means the dialog has been neither accepted nor closed.
    EXPECT_EQ(form.result(), 0);
    form.Edit3->setText(QStringLiteral("0.01"));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_NEAR(form.Values.ExposureTime, 0.01, 1e-12);
}

TEST(SimuImageCoordsDialogs, SensorFormCornersAndIdentity)
{
    AppEnvironment environment;
    // The four numbers are the sensor's x and y limits; they supply the corners that the
    // rotation-point choices below are checked against.
    TSensorTransForm form({-4, 4, -3, 3});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Transform points"));
    if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES")) {
        form.show();
        form.grab().save(QStringLiteral("/tmp/sensor_form.png"));
    }
    ASSERT_TRUE(form.ReadValues());
    ImagePointRecord p;
    SetImagePoint(1, 0, p, 1.25, -2.5);
    ApplySensorTransformation(form.Values, -8.0, p);
    EXPECT_NEAR(p.X, 1.25, 1e-12);  // the defaults change nothing
    EXPECT_NEAR(p.Y, -2.5, 1e-12);

    struct Corner {
        int index;
        double x, y;
    };
    // Choice 0 is the origin; choices 1 to 4 walk the corners of the ±4 × ±3 format from (-4,-3),
    // and each choice must show up in Cx and Cy after reading.
    for (const Corner c : {Corner{0, 0, 0}, Corner{1, -4, -3}, Corner{2, -4, 3}, Corner{3, 4, 3}, Corner{4, 4, -3}}) {
        form.ChooseRotationPoint(c.index);
        ASSERT_TRUE(form.ReadValues());
        EXPECT_NEAR(form.Values.Cx, c.x, 1e-9) << c.index;
        EXPECT_NEAR(form.Values.Cy, c.y, 1e-9) << c.index;
    }
    form.Edit2->setText(QStringLiteral("0"));  // scale below 1e-6
    EXPECT_FALSE(form.ReadValues());
}

namespace {

// Two images of a 36 x 24 mm format 1000 mm above five object points, image 1 and the points current.
void simuCoordsScene()
{
    CurrentProject = std::make_unique<TProjectParameters>();
    for (int n = 1; n <= 2; ++n) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = n;
        ImageParameterSet& S = image->Orientation;
        S.Interior.Ck = -50.0;
        S.Interior.FormatXmin = -18;
        S.Interior.FormatXmax = 18;
        S.Interior.FormatYmin = -12;
        S.Interior.FormatYmax = 12;
        S.Interior.FormatWidth = 36;
        S.Interior.FormatHeight = 24;
        S.Exterior.X0 = 10.0 * n;
        S.Exterior.Z0 = 1000.0;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Points"));
    ASSERT_TRUE(body);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (int i = 0; i < 5; ++i) {
        ObjectPointRecord p;
        // The points lie along x from -200 to 200 in steps of 100, and their y alternates between
        // 0 and 50.
        SetObjectPoint(i + 1, p, -200.0 + 100.0 * i, 50.0 * (i % 2), 0.0);
        AddPointXYZ(*body->Points, p);
    }
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentObject = body;
}

// Counts the pixels exactly equal to the colour, by a full scan of the picture.
int simuCoordsCount(const QImage& picture, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == colour;
    return count;
}

}  // namespace

TEST(SimuImageCoordsDialogs, ExposureAndSensorButtonsTakeTheirDialogsValues)
{
    AppEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(simuCoordsScene());

    TSimuImageCoordsForm form(nullptr);
    form.show();
    QList<QAction*> menu = form.ListBoxImages->actions();
    menu[0]->trigger();  // both images
    const int plain = form.RunImageCoordinateSimulation(true);
    // Two images times five points gives 10.
    EXPECT_EQ(plain, 10);
    const QImage plainPreview = form.PreviewImage;
    // The preview keeps the 36 x 24 format's shape inside the 300 x 220 box and shows the points.
    EXPECT_EQ(plainPreview.size(), QSize(300, 200));
    int red = 0;
    for (int y = 0; y < plainPreview.height(); ++y)
        for (int x = 0; x < plainPreview.width(); ++x)
            red += plainPreview.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 0);

    DialogScript dialogs;
    dialogs
        .Then([](QDialog& dialog) {
            auto* shutter = qobject_cast<TShutterForm*>(&dialog);
            ASSERT_TRUE(shutter);
            shutter->Edit13->setText(QStringLiteral("80 mm"));
            shutter->Edit3->setText(QStringLiteral("0.004"));
            shutter->ComboBox2->setCurrentIndex(ShutterHorizontal);
            QTest::mouseClick(shutter->BitBtn2, Qt::LeftButton);
        })
        .Then([](QDialog& dialog) {
            auto* sensor = qobject_cast<TSensorTransForm*>(&dialog);
            ASSERT_TRUE(sensor);
            sensor->Edit1->setText(QStringLiteral("1 mm"));
            QTest::mouseClick(sensor->BitBtn1, Qt::LeftButton);
        });
    // The box is cleared first, so that checking it after the dialog proves that accepting the
    // exposure dialog turns it on.
    form.CheckBox2->setChecked(false);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    // Accepting the exposure dialog sets both boxes, gives both images the shutter time and type,
    // marks the project as changed and runs a new preview.
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_TRUE(form.CheckBox3->isChecked());
    EXPECT_NEAR(form.Exposure.Motion[1], 80.0, 1e-9);
    for (int n = 1; n <= 2; ++n) {
        const TImageRecord* image = GetImageRecord(ProjectImages, n);
        EXPECT_NEAR(image->OpticShutterTime, 0.004, 1e-12);
        EXPECT_EQ(image->OpticShutterType, ShutterHorizontal);
    }
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_NE(form.PreviewImage, plainPreview);  // the motion moved the points

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(form.CheckBox5->isChecked());
    // The "1 mm" entry is read with its unit and arrives in the form as Ox = 1.
    EXPECT_NEAR(form.Sensor.Ox, 1.0, 1e-12);
    // Previews stored nothing.
    EXPECT_FALSE(GetImageRecord(ProjectImages, 1)->ImagePoints);
}

// A cancelled export ends the run with the box refilled and its axes drawn, but no points: the points
// of the run before do not stay as if they were this run's. The count stays.
TEST(SimuImageCoordsDialogs, ACancelledExportLeavesTheAxesWithoutPoints)
{
    AppEnvironment environment;
    ASSERT_NO_FATAL_FAILURE(simuCoordsScene());
    TSimuImageCoordsForm form(nullptr);
    form.show();
    form.ListBoxImages->actions()[0]->trigger();  // both images: a preview with points
    ASSERT_GT(simuCoordsCount(form.PreviewImage, qRgb(255, 0, 0)), 0);
    const QString count = form.Label18->text();
    form.ComboBox1->setCurrentIndex(SimulationExport);
    DialogScript dialogs;
    // Reject answers the file dialog of the export, which makes the run return -1.
    dialogs.Reject();
    EXPECT_EQ(form.RunImageCoordinateSimulation(false), -1);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(simuCoordsCount(form.PreviewImage, qRgb(255, 0, 0)), 0);
    EXPECT_GT(simuCoordsCount(form.PreviewImage, qRgb(0, 0, 0)), 0);  // the axes
    // The painted pixmap is converted because QImage equality also requires matching formats.
    EXPECT_EQ(form.PaintBox1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), form.PreviewImage);
    EXPECT_EQ(form.Label18->text(), count);
}
