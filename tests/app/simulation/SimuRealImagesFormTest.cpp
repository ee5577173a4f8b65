// Simulation > Simulated images on the demo project: a plane under the target field textured by
// image 1 and seen from image 2's orientation; the preview leaves the project alone, Create adds the
// image, an aborted Create leaves the project as it was, a simulation file adds its image.

#include <gtest/gtest.h>

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraImports.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SimuRealImagesForm.h"
#include "StlFile.h"
#include "TMainForm.h"
#include "TmcmImage.h"

namespace {

// Two triangles over the control points' extent at their mean height.
void simuImagesPlane(TBodyRecord& body, const TBodyRecord& control)
{
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30, z = 0;
    for (const ObjectPointRecord& p : control.Points->Points) {
        x0 = std::min(x0, p.X);
        y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X);
        y1 = std::max(y1, p.Y);
        z += p.Z / double(control.Points->Points.size());
    }
    const double mx = 0.5 * (x1 - x0), my = 0.5 * (y1 - y0);
    TriangleRecord a, b;
    a.Vertices = {Vector3{x0 - mx, y0 - my, z}, Vector3{x1 + mx, y0 - my, z}, Vector3{x1 + mx, y1 + my, z}};
    b.Vertices = {Vector3{x0 - mx, y0 - my, z}, Vector3{x1 + mx, y1 + my, z}, Vector3{x0 - mx, y1 + my, z}};
    a.Normal = b.Normal = Vector3{0, 0, 1};
    body.Triangles.Triangles = {a, b};
    body.Triangles.TriangleCount = 2;
}

int simuImagesLitPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 0;
    return lit;
}

void simuImagesMouse(TmcmImageCtrl& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* port = view.viewport();
    QMouseEvent event(type, QPointF(at), QPointF(port->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(port, &event);
}

// Beside the simulation file: "camera.ior" with the image's camera, "pose.eor" with its orientation and
// "plane.stl" with the body's mesh.
void simuImagesFiles(const TempFolder& folder, const TImageRecord& image, const TBodyRecord& plane,
                     TCameraRecord& camera)
{
    camera.Camera = QStringLiteral("1");
    camera.Interior = image.Orientation.Interior;
    int status = -1;
    WriteIorCamera(folder.file(QStringLiteral("camera.ior")), &camera, false, status);
    ASSERT_EQ(status, 0);
    const ExteriorOrientation& e = image.Orientation.Exterior;
    ASSERT_TRUE(folder.write(QStringLiteral("pose.eor"), QStringLiteral("1 1 %1 %2 %3 %4 %5 %6 0\r\n")
                                                             .arg(e.X0, 0, 'g', 17)
                                                             .arg(e.Y0, 0, 'g', 17)
                                                             .arg(e.Z0, 0, 'g', 17)
                                                             .arg(e.Omega, 0, 'g', 17)
                                                             .arg(e.Phi, 0, 'g', 17)
                                                             .arg(e.Kappa, 0, 'g', 17)
                                                             .toUtf8()));
    ASSERT_EQ(WriteStlFile(folder.file(QStringLiteral("plane.stl")), plane, StlTriangles, nullptr), 0);
}

}  // namespace

// The simulation file's names stay with the job from one opening of the dialog to the next: a second
// file that names only its image renders with the camera, orientation, mesh and texture of the first.
TEST(SimuRealImagesRoad, TheJobKeepsTheFileNamesForTheNextOpening)
{
    DemoRoad road([] { RegisterSimulatedImagesForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    TImageRecord* second = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(first && first->Picture && second);
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*first, *road.control));  // the texture
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*second, *road.control));
    TBodyRecord plane;
    simuImagesPlane(plane, *road.control);
    TCameraRecord camera;
    ASSERT_NO_FATAL_FAILURE(simuImagesFiles(road.folder, *second, plane, camera));
    ASSERT_TRUE(road.folder.write(QStringLiteral("first.txt"),
                                  "NewImage=First\r\nIntOri=camera.ior\r\nExtOri=pose.eor\r\nTriangles=plane.stl\r\n"
                                  "TextureImage=demo1.png\r\nENDIMAGE\r\n"));
    ASSERT_TRUE(road.folder.write(QStringLiteral("second.txt"), "NewImage=Second\r\nENDIMAGE\r\n"));
    const int imagesBefore = ProjectImages.Count();
    int statuses[2] = {-1, -1};
    for (int opening = 0; opening < 2; ++opening) {
        road.dialogs.Then([&, opening](QDialog& dialog) {
            auto* f = qobject_cast<TSimuRealImagesForm*>(&dialog);
            ASSERT_TRUE(f);
            statuses[opening] =
                f->ReadFile(road.folder.file(opening == 0 ? QStringLiteral("first.txt") : QStringLiteral("second.txt")));
            QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
        });
        road.form->Command(QStringLiteral("SimulationBilder1"))->trigger();
    }
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 0) << road.dialogs.shown.join('|').toStdString();
    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 2);
    const TImageRecord* again = ProjectImages.Object(ProjectImages.Count() - 1);
    EXPECT_TRUE(again->ImageFile.endsWith(QLatin1String("Second.png"))) << again->ImageFile.toStdString();
    EXPECT_NEAR(again->Orientation.Exterior.X0, second->Orientation.Exterior.X0, 1e-6);
    EXPECT_EQ(again->Orientation.Interior.Sx, second->Orientation.Interior.Sx);
}

TEST(SimuRealImagesRoad, PreviewCreateAbortAndFile)
{
    DemoRoad road([] { RegisterSimulatedImagesForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* control = road.control;
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        ResectOnControlPoints(*image, *control);
        ASSERT_TRUE(image->Picture && !image->Picture->IsEmpty());
    }
    TBodyRecord* plane = ProjectObjects.NewBody(QStringLiteral("Plane"));
    ASSERT_TRUE(plane);
    simuImagesPlane(*plane, *control);
    CurrentObject = plane;
    CurrentProject->Modified = false;
    form.UpdateMenuState();
    const int imagesBefore = ProjectImages.Count();

    // Simulation file beside its files: camera of image 2, orientation of image 2, the plane.
    const TImageRecord* second = GetImageRecord(ProjectImages, 2);
    TCameraRecord camera;
    ASSERT_NO_FATAL_FAILURE(simuImagesFiles(folder, *second, *plane, camera));
    ASSERT_TRUE(folder.write(QStringLiteral("simulation.txt"),
                             "NewImage=FromFile\r\nIntOri=camera.ior\r\nExtOri=pose.eor\r\nTriangles=plane.stl\r\n"
                             "TextureImage=demo1.png\r\nENDIMAGE\r\n"));

    int previewLit = -1;
    bool previewKept = false;
    bool abortKept = false;
    TImageRecord* created = nullptr;
    int fileStatus = -1;
    int fileImages = -1;
    int largeStatus = -1;
    int textureStatus = -1;
    QString fileFolder;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuRealImagesForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Simulate images"));
        ASSERT_EQ(f->ListBox2->count(), 1);  // only the object with a mesh
        EXPECT_FALSE(f->Button1->isEnabled());
        f->ListBox2->item(0)->setSelected(true);
        emit f->ListBox2->itemClicked(f->ListBox2->item(0));
        emit f->ListBox1->itemClicked(f->ListBox1->item(0));  // image 1 as texture
        f->ComboBox1->setCurrentIndex(1);                       // seen from image 2
        emit f->ComboBox1->activated(1);
        EXPECT_TRUE(f->Button1->isEnabled());
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        previewLit = simuImagesLitPixels(f->PreviewImage);
        if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
            f->grab().save(QStringLiteral("/tmp/simu_images.png"));
        // The orientation values show whole, not cut at the left.
        for (QLineEdit* edit : {f->Edit13, f->Edit14, f->Edit15, f->Edit16, f->Edit17, f->Edit18})
            EXPECT_LT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 8)
                << edit->objectName().toStdString() << " " << edit->text().toStdString();
        ASSERT_TRUE(f->PreviewView->Picture());
        EXPECT_EQ(f->PreviewView->Picture()->Width(), f->PreviewImage.width());
        EXPECT_EQ(f->SourceView->Picture(), GetImageRecord(ProjectImages, 1)->Picture.get());
        // A texture row reached with the keys is taken as a click on it; the way back keeps image 1.
        f->ListBox1->setCurrentRow(0);
        f->ListBox1->setFocus();
        for (const auto& [key, number] : {std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 1}}) {
            QTest::keyClick(f->ListBox1, key);
            EXPECT_EQ(f->SourceView->Picture(), GetImageRecord(ProjectImages, number)->Picture.get()) << "key " << key;
        }

        // The preview pans with the left button and fits again on a right-button release.
        simuImagesMouse(*f->PreviewView, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        simuImagesMouse(*f->PreviewView, QEvent::MouseMove, {110, 104}, Qt::NoButton, Qt::LeftButton);
        simuImagesMouse(*f->PreviewView, QEvent::MouseMove, {125, 112}, Qt::NoButton, Qt::LeftButton);
        simuImagesMouse(*f->PreviewView, QEvent::MouseButtonRelease, {125, 112}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(f->PreviewView->Origin(), QPoint(25, 12));
        simuImagesMouse(*f->PreviewView, QEvent::MouseButtonRelease, {50, 50}, Qt::RightButton, Qt::NoButton);
        EXPECT_EQ(f->PreviewView->Origin(), QPoint());
        EXPECT_TRUE(f->PreviewView->ScaleToFit());
        // A wheel step over the dialog goes to the view under the mouse: the source view here.
        const double sourceFit = f->SourceView->Scale();
        const QPoint overSource = f->SourceView->mapTo(f, QPoint(20, 20));
        QWheelEvent wheel(QPointF(overSource), QPointF(f->mapToGlobal(overSource)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f, &wheel);
        EXPECT_NEAR(f->SourceView->Scale(), sourceFit * 1.2, 1e-9);
        EXPECT_TRUE(f->PreviewView->ScaleToFit());
        previewKept = ProjectImages.Count() == imagesBefore && !CurrentProject->Modified;

        // An abort while rendering: nothing joins the project.
        QTimer::singleShot(0, f->ButtonAbort, &QPushButton::click);
        EXPECT_EQ(f->Create(), nullptr);
        abortKept = ProjectImages.Count() == imagesBefore && !CurrentProject->Modified;
        // Escape while rendering aborts too, and the dialog stays open.
        QTimer::singleShot(0, f, [f] { QTest::keyClick(f, Qt::Key_Escape); });
        EXPECT_EQ(f->Create(), nullptr);
        EXPECT_TRUE(f->isVisible());
        abortKept = abortKept && ProjectImages.Count() == imagesBefore && !CurrentProject->Modified;

        f->Edit1->setText(QStringLiteral("Rendered"));
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        created = ProjectImages.Count() > imagesBefore ? ProjectImages.Object(ProjectImages.Count() - 1) : nullptr;
        fileStatus = f->ReadFile(folder.file(QStringLiteral("simulation.txt")));
        fileImages = ProjectImages.Count();
        // A camera beyond the rendering limits: the message names the size and the limit.
        TCameraRecord large = camera;
        large.Interior.Sx = 30000;
        large.Interior.Sy = 20000;
        int written = -1;
        WriteIorCamera(folder.file(QStringLiteral("large.ior")), &large, false, written);
        EXPECT_EQ(written, 0);
        EXPECT_TRUE(folder.write(QStringLiteral("large.txt"),
                                 "NewImage=Large\r\nIntOri=large.ior\r\nExtOri=pose.eor\r\nTriangles=plane.stl\r\n"
                                 "TextureImage=demo1.png\r\nENDIMAGE\r\n"));
        largeStatus = f->ReadFile(folder.file(QStringLiteral("large.txt")));
        // A texture that is no loaded project image: the message says so in words.
        EXPECT_TRUE(folder.write(QStringLiteral("texture.txt"),
                                 "NewImage=NoTexture\r\nIntOri=camera.ior\r\nExtOri=pose.eor\r\nTriangles=plane.stl\r\n"
                                 "TextureImage=elsewhere.png\r\nENDIMAGE\r\n"));
        textureStatus = f->ReadFile(folder.file(QStringLiteral("texture.txt")));
        // "File" starts its chooser where the main window's file dialogs start: the project's folder.
        dialogs.Then([&fileFolder](QDialog& chooser) {
            auto* files = qobject_cast<QFileDialog*>(&chooser);
            ASSERT_TRUE(files);
            fileFolder = files->directory().absolutePath();
            chooser.reject();
        });
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    });
    form.Command(QStringLiteral("SimulationBilder1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_GT(previewLit, 1000);
    EXPECT_TRUE(previewKept);
    EXPECT_TRUE(abortKept);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->ImageFile.endsWith(QLatin1String("Rendered")));
    ASSERT_TRUE(created->Picture);
    EXPECT_EQ(created->Picture->Width(), second->Picture->Width());
    EXPECT_EQ(created->Picture->Height(), second->Picture->Height());
    EXPECT_NEAR(created->Orientation.Exterior.X0, second->Orientation.Exterior.X0, 1e-3);
    EXPECT_EQ(fileStatus, 0);
    ASSERT_EQ(fileImages, imagesBefore + 2);
    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 2) << "the refused file adds nothing";
    EXPECT_EQ(largeStatus, 5002);
    EXPECT_TRUE(dialogs.shown.contains(
        QStringLiteral("Error 5002: the image of 30000 x 20000 pixels is larger than 20000 pixels a side")));
    EXPECT_EQ(textureStatus, 2013);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral(
        "Error 2013: the texture image elsewhere.png is not loaded; it must be an image of the project with its "
        "picture loaded (open it in an image window)")))
        << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(QFileInfo(fileFolder).canonicalFilePath(), QFileInfo(CurrentProject->Directory).canonicalFilePath());
    const TImageRecord* fromFile = ProjectImages.Object(ProjectImages.Count() - 1);
    EXPECT_TRUE(CurrentProject->Modified);

    // The file's image went to disk in the project folder as it was made; the project holds its record
    // without the picture.
    EXPECT_EQ(fromFile->ImageFile, QDir(CurrentProject->Directory).filePath(QStringLiteral("FromFile.png")));
    EXPECT_FALSE(fromFile->Picture);
    TmcmImage fromDisk;
    ASSERT_EQ(fromDisk.LoadFromFile(fromFile->ImageFile), 0);
    EXPECT_EQ(fromFile->Orientation.Interior.Sx, fromDisk.Width());

    // The same camera, orientation, mesh and texture: the same picture, up to rounding of the files.
    const TmcmImage& a = fromDisk;
    const TmcmImage& b = *created->Picture;
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.ImageFormat(), b.ImageFormat());
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differing += a.Pixel(x, y) != b.Pixel(x, y);
    EXPECT_LT(differing, a.Width() * a.Height() / 100);
}

// Both demo images resected on the control points, and a plane body through those points.
static void OrientPairOverPlane(DemoRoad& road, TImageRecord*& first, TImageRecord*& second)
{
    ASSERT_TRUE(road.opened && road.control);
    first = GetImageRecord(ProjectImages, 1);
    second = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(first && first->Picture && second);
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*first, *road.control));
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*second, *road.control));
    TBodyRecord* plane = ProjectObjects.NewBody(QStringLiteral("Plane"));
    ASSERT_TRUE(plane);
    simuImagesPlane(*plane, *road.control);
}

// Preview sizes its view to the rendered picture and shows it pixel for pixel: a square camera gets a
// square preview of the view's width, not a picture shrunk into the landscape view.
TEST(SimuRealImagesRoad, PreviewShowsThePictureAtItsOwnSize)
{
    DemoRoad road([] { RegisterSimulatedImagesForm(); });
    TImageRecord *first = nullptr, *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OrientPairOverPlane(road, first, second));
    second->Orientation.Interior.Sy = second->Orientation.Interior.Sx;  // a square camera

    QSize before, after, picture;
    double scale = 0;
    bool fit = true;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuRealImagesForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ListBox2->item(0)->setSelected(true);
        emit f->ListBox2->itemClicked(f->ListBox2->item(0));
        emit f->ListBox1->itemClicked(f->ListBox1->item(0));
        f->ComboBox1->setCurrentIndex(1);
        emit f->ComboBox1->activated(1);
        before = f->PreviewView->size();
        EXPECT_TRUE(f->Preview());
        QApplication::processEvents();
        after = f->PreviewView->size();
        picture = f->PreviewImage.size();
        scale = f->PreviewView->Scale();
        fit = f->PreviewView->ScaleToFit();
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationBilder1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(picture, QSize(before.width(), before.width()));
    EXPECT_EQ(after, picture);
    EXPECT_FALSE(fit);
    EXPECT_DOUBLE_EQ(scale, 1.0);
}

// Switching "Data from image" between a landscape and a portrait camera: every preview of one camera
// comes out at the same size, the landscape one as wide and the portrait one as high as the preview
// box, however often the two take turns.
TEST(SimuRealImagesRoad, PreviewKeepsItsSizeWhenLandscapeAndPortraitTakeTurns)
{
    DemoRoad road([] { RegisterSimulatedImagesForm(); });
    TImageRecord *first = nullptr, *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OrientPairOverPlane(road, first, second));
    InteriorOrientation& portrait = second->Orientation.Interior;
    ASSERT_GT(first->Orientation.Interior.Sx, first->Orientation.Interior.Sy);
    std::swap(portrait.Sx, portrait.Sy);

    QSize box;
    std::vector<QSize> sizes;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuRealImagesForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ListBox2->item(0)->setSelected(true);
        emit f->ListBox2->itemClicked(f->ListBox2->item(0));
        emit f->ListBox1->itemClicked(f->ListBox1->item(0));
        box = f->PreviewView->size();
        for (int turn = 0; turn < 6; ++turn) {
            f->ComboBox1->setCurrentIndex(turn % 2);
            emit f->ComboBox1->activated(turn % 2);
            EXPECT_TRUE(f->Preview()) << turn;
            QApplication::processEvents();
            sizes.push_back(f->PreviewImage.size());
            EXPECT_EQ(f->PreviewView->size(), sizes.back()) << turn;
        }
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationBilder1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_EQ(sizes.size(), 6u);
    EXPECT_EQ(sizes[0].width(), box.width());
    EXPECT_LE(sizes[0].height(), box.height());
    EXPECT_EQ(sizes[1].height(), box.height());
    EXPECT_LE(sizes[1].width(), box.width());
    for (std::size_t turn = 2; turn < sizes.size(); ++turn)
        EXPECT_EQ(sizes[turn], sizes[turn % 2]) << turn;
}
