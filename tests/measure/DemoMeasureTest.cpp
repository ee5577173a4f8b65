// The main road on the demo project: open image 1, measure three targets by hand, save the project
// under another name and read it again.
#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"
#include "CanvasDrawing.h"
#include "ChildForm.h"
#include "ClickTargets.h"
#include "FrameImageMeas.h"
#include "ImageCtrl.h"
#include "ImageMouse.h"
#include "ImageWindows.h"
#include "MeasureOperators.h"
#include "NameTables.h"
#include "OperatorHooks.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "TemplateList.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>

namespace {

// Copies the files at the top level of `from` into `to` under the same names. QDir::Files lists no
// folders, and the iterator is not asked to recurse, so subfolders are not copied. QFile::copy
// leaves an existing file of the same name in place, so `to` should be a fresh folder, as each
// test's TempFolder is.
void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), QDir(to).filePath(it.fileName()));
    }
}

// Reads a project file into a new project and returns it for the caller to install as
// CurrentProject. Program-wide state is cleared first, so the image list walked afterwards holds
// only this file's images and nothing from an earlier test or an earlier read. Each image's point
// file is loaded, but not its picture; tests that need pixels load the picture themselves.
std::unique_ptr<TProjectParameters> ReadProject(const QString& file)
{
    ResetProgramState();
    auto project = std::make_unique<TProjectParameters>();
    project->AccessValidated = true;
    int status = 0;
    ReadProjectFile(project.get(), file, status, false);
    // EXPECT, not ASSERT, because gtest's ASSERT macros can only return from a void function. A
    // failing status marks the test failed, but the project is still returned and the test goes on
    // with it.
    EXPECT_LE(status, 0) << "reading " << file.toStdString();
    project->FileName = file;
    // The directory ends in '/', so file names can be appended to it directly. Saving under
    // another name in the same temp folder keeps this directory valid.
    project->Directory = QFileInfo(file).absolutePath() + QLatin1Char('/');
    // The images' point files, as the main window completes an opened project; no pictures yet.
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, false, true, flags, false);
    return project;
}

// The image's window in an MDI area, current, with the image measurement frame prepared for it.
struct MeasuringWindow {
    // Builds the window in the order the measuring tests need. The area is shown and the window
    // opened, then its image is made current, and only after that is the frame set up, so the
    // frame finds this image's window ready.
    explicit MeasuringWindow(TImageRecord* image) : manager(&area, nullptr)
    {
        area.resize(1100, 900);
        area.show();
        manager.ImageWindowWidth = 1000;
        manager.ImageWindowHeight = 800;
        manager.ShowImageWindow(image);
        // Null when the image has no window or its window is not a TChildForm1; every user checks
        // `window` before going on.
        window = dynamic_cast<TChildForm1*>(image->Window);
        manager.SelectCurrentImage(image);
        frame.InitFrame();
        frame.PrepareFrame();
    }
    // The area must be declared before the manager, because the manager is built from its address
    // and members are built in declaration order. They are destroyed in reverse, so the frame and
    // the manager go before the area.
    QMdiArea area;
    TImageWindowManager manager;
    TFrameImageMeas frame;
    TChildForm1* window = nullptr;
};

// Flow: the demo is copied to a temp folder, and image 1's first three stored points become the
// places to click. With algorithm 0 each click stores its own position, and numbering starts at
// 501. The project is saved under a new name and read again, and points 501 to 503 must come back
// where they were measured.
TEST(DemoMeasurement, ThreeHandMeasuredTargetsSurviveSavingAndReopening)
{
    TempFolder folder;
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
    CurrentProject = ReadProject(folder.file("demo.tvj"));
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ImagePoints && image->ImagePoints->Points.size() >= 3);
    // A copy, not a view, because measured points are stored in the same point list. Adding them
    // could move or change the elements a reference would point at.
    const XYcoordinates targets(image->ImagePoints->Points.begin(), image->ImagePoints->Points.begin() + 3);

    LayoutSettings.PixelCenterShift = 1;
    AlgorithmSettings.Algorithm = 0;
    // Declared outside the block so the stored positions outlive the window, which is closed at
    // the block's end before the project is written.
    std::vector<ImagePointRecord> expected;
    {
        MeasuringWindow measuring(image);
        TChildForm1* window = measuring.window;
        ASSERT_TRUE(window);
        TFrameImageMeas& frame = measuring.frame;
        TImageWindowManager& manager = measuring.manager;
        // The measure button toggles: this first click enters MeasureImagePoints, and the second
        // click below returns to Nothing.
        frame.ButtonMeasure->click();
        ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);
        frame.EditPoint->setValue(501);

        expected = ClickTargets(*window, *image, targets);
        // One number per click: three clicks from 501 leave 504 as the next number.
        EXPECT_EQ(frame.EditPoint->value(), 504);
        frame.ButtonMeasure->click();
        EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
        // Windows are closed here, while the manager that opened them still exists, before the
        // block ends.
        manager.CloseAllImageWindows();
    }
    const QString saved = folder.file("measured.tvj");
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), saved, false), 0);

    // ReadProject clears the program state first, so the points checked below come only from the
    // saved file.
    CurrentProject = ReadProject(saved);
    TImageRecord* reread = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(reread && reread->ImagePoints);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ImagePointRecord point;
        // A negative result means no point with that number was found in the reread list.
        ASSERT_GE(FindPointXY(*reread->ImagePoints, 501 + i, point), 0);
        EXPECT_NEAR(point.X, expected[size_t(i)].X, 1e-4);
        EXPECT_NEAR(point.Y, expected[size_t(i)].Y, 1e-4);
    }
    // Clears the global settings and project so the next test starts from defaults.
    ResetProgramState();
}

// Pixels of the colour in the viewport within radius of the image point's display position.
int PixelsNear(TChildForm1& window, const TImageRecord& image, const ImagePointRecord& point, int radius, TColor colour)
{
    // Grabs what the viewport shows and counts the pixels of exactly `colour` in the square of
    // side 2·radius+1 around the point. The point goes from image units to pixels through
    // ImageToPixel, then to the screen at the window's scale, then into viewport coordinates.
    // Radius 6 gives a 13 x 13 square, at most 169 pixels. The match is exact, so blended edge
    // pixels of another shade are not counted, and pixels outside the grab are skipped.
    const QImage grabbed = window.ImageCtrl1->viewport()->grab().toImage();
    const QPoint centre = window.ImageCtrl1->ToViewport(ImageToScreen(point, image.Orientation.ImageToPixel, window.Scale()));
    const QRgb wanted = ColorToQColor(colour).rgb();
    int n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
            if (grabbed.rect().contains(x, y) && grabbed.pixel(x, y) == wanted)
                ++n;
    return n;
}

// A window is saved with its place as it stands (left, top, right, bottom inside the image window
// area), moved, maximised or minimised, and opens there again. Before, a maximised or minimised
// window wrote the place the file gave it at the open, or 0 0 0 0.
TEST(DemoMeasurement, AnImageWindowIsSavedWithItsPlaceAndReopensThere)
{
    // Each case names what was done to the window and the function that does it to the sub-window.
    const struct {
        const char* what;
        std::function<void(QMdiSubWindow&)> place;
    } cases[] = {
        {"moved and made smaller",
         [](QMdiSubWindow& sub) {
             // Dragged by its title bar to another place and made smaller at its corner.
             sub.move(95, 120);
             sub.resize(sub.size() - QSize(60, 40));
         }},
        {"maximised", [](QMdiSubWindow& sub) { sub.showMaximized(); }},
        {"moved, then minimised",
         [](QMdiSubWindow& sub) {
             sub.move(95, 120);
             sub.showMinimized();
         }},
    };
    // Every case starts from a fresh copy of the demo and a fresh read, so one case's saved place
    // cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
        CurrentProject = ReadProject(folder.file("demo.tvj"));
        QRect shown;
        const QString saved = folder.file("moved.tvj");
        {
            QMdiArea area;
            area.resize(1100, 700);
            area.show();
            TImageWindowManager manager(&area, nullptr);
            TImageRecord* image = GetImageRecord(ProjectImages, 1);
            ASSERT_TRUE(image);
            manager.ShowImageWindow(image);
            auto* window = dynamic_cast<TChildForm1*>(image->Window);
            ASSERT_TRUE(window && window->SubWindow());
            c.place(*window->SubWindow());
            // The geometry as it stands after placing, minimised or maximised included, is what
            // the file must hold.
            shown = window->SubWindow()->geometry();
            // Saved while the window is still open, so the place written is read from the live
            // window.
            ASSERT_EQ(WriteProjectFile(CurrentProject.get(), saved, false), 0);
            manager.CloseAllImageWindows();
        }
        const QStringList lines =
            QString::fromUtf8(folder.read(QStringLiteral("moved.tvj"))).split(QRegularExpression("\\r?\\n"));
        // The place is expected on the line after the exact line "WindowPos=0". If there is no
        // such line, lines.value returns an empty string and the comparison fails instead of
        // reading past the end.
        const qsizetype at = lines.indexOf(QStringLiteral("WindowPos=0"));
        ASSERT_GE(at, 0);
        // Right and bottom are written as left plus width and top plus height, not QRect::right().
        // A window at left 95 that is 500 wide gives 595, where right() would give 594.
        EXPECT_EQ(lines.value(at + 1).toStdString(), QStringLiteral("%1  %2  %3  %4")
                                                         .arg(shown.left())
                                                         .arg(shown.top())
                                                         .arg(shown.left() + shown.width())
                                                         .arg(shown.top() + shown.height())
                                                         .toStdString());

        CurrentProject = ReadProject(saved);
        TImageRecord* reread = GetImageRecord(ProjectImages, 1);
        ASSERT_TRUE(reread);
        // Reopened in an area of the same size, so the saved place means the same thing on screen.
        QMdiArea area;
        area.resize(1100, 700);
        area.show();
        TImageWindowManager manager(&area, nullptr);
        manager.ShowImageWindow(reread);
        auto* window = dynamic_cast<TChildForm1*>(reread->Window);
        ASSERT_TRUE(window && window->SubWindow());
        // There, as large as the picture lets a window be that is not maximised.
        const QRect reopened = window->SubWindow()->geometry();
        EXPECT_EQ(reopened.topLeft(), shown.topLeft());
        // The size may only shrink to the sub-window's maximum size, as the comment above allows.
        EXPECT_EQ(reopened.size(), shown.size().boundedTo(window->SubWindow()->maximumSize()));
        manager.CloseAllImageWindows();
        ResetProgramState();
    }
}

// Flow: the centroid method is chosen in the frame as a user would choose it. Points 901 and 902
// are clicked two pixels right of and one above targets 101 and 102. The drawing must show 901 in
// the image point colour and 902 in the select colour, and 901 must end within one pixel of 101.
TEST(DemoMeasurement, TheCentroidOperatorFindsATargetNearTheClickAndTheOverlayShowsIt)
{
    TempFolder folder;
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
    CurrentProject = ReadProject(folder.file("demo.tvj"));
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints);
    ImagePointRecord target, second;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 101, target), 0);
    ASSERT_GE(FindPointXY(*image->ImagePoints, 102, second), 0);
    // Distances in image units are divided by this to give pixels in the check and the printout
    // below.
    const double pixelSize = image->Orientation.Interior.Px;
    ASSERT_GT(pixelSize, 0);

    LayoutSettings.PixelCenterShift = 1;
    LayoutSettings.ImagePoint.Show = 1;
    LayoutSettings.ImagePoint.Color = 0x0000FF;  // red: neither grey picture nor select colour
    LayoutSettings.ImagePoint.Size = 6;
    LayoutSettings.ImagePoint.Type = 0;
    LayoutSettings.SelectColor = 0x00FF00;
    // The operators must be installed before the method is chosen and the clicks are made.
    InstallMeasuringOperators();
    ImagePointRecord stored;
    {
        MeasuringWindow measuring(image);
        TChildForm1* window = measuring.window;
        ASSERT_TRUE(window);
        TFrameImageMeas& frame = measuring.frame;
        TImageWindowManager& manager = measuring.manager;
        // findText returns -1 when the combo box has no such entry, which the next line rejects.
        const int centroid = frame.cbMethods->findText(PointOperatorNames[2]);
        ASSERT_GE(centroid, 0);
        frame.cbMethods->setCurrentIndex(centroid);
        // setCurrentIndex alone does not emit activated, since Qt emits it only on user
        // interaction. The signal is emitted by hand so the frame's handler applies the choice.
        emit frame.cbMethods->activated(centroid);
        ASSERT_EQ(OperatorRecipe(AlgorithmSettings), QStringLiteral("S"));
        frame.ButtonMeasure->click();
        ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);
        frame.EditPoint->setValue(901);

        // Each click two pixels right of and one above its target: 901 near 101, then 902 near 102.
        std::vector<ImagePointRecord> clicks;
        // The offset is applied in pixels, then turned back into image units, because ClickTargets
        // takes image points. For a target at pixel (300, 200), for example, the click goes to
        // (302, 199).
        for (const ImagePointRecord& t : {target, second}) {
            ImagePointRecord pixel, click;
            TransformPointAffine(t, pixel, image->Orientation.ImageToPixel);
            SetImagePoint(0, 0, pixel, pixel.X + 2, pixel.Y - 1);
            TransformPointAffineInverse(pixel, click, image->Orientation.ImageToPixel);
            clicks.push_back(click);
        }
        // Separate calls, so 901 is read back before 902 is measured and becomes the last
        // measurement.
        ClickTargets(*window, *image, {clicks[0]});
        ASSERT_GE(FindPointXY(*image->ImagePoints, 901, stored), 0);
        ClickTargets(*window, *image, {clicks[1]});
        ImagePointRecord last;
        ASSERT_GE(FindPointXY(*image->ImagePoints, 902, last), 0);
        frame.ButtonMeasure->click();
        ImagePointRecord pixel;
        TransformPointAffine(stored, pixel, image->Orientation.ImageToPixel);
        // Centring on 901 keeps the whole square PixelsNear reads inside the viewport. Processing
        // events lets the repaint happen before the grab.
        window->CenterOnPoint(pixel.X, pixel.Y);
        QCoreApplication::processEvents();
        // 901 is neither selected nor the last measurement: the image point colour. The last one is
        // highlighted.
        EXPECT_GT(PixelsNear(*window, *image, stored, 6, LayoutSettings.ImagePoint.Color), 8);
        EXPECT_EQ(PixelsNear(*window, *image, stored, 6, LayoutSettings.SelectColor), 0);
        EXPECT_GT(PixelsNear(*window, *image, last, 6, LayoutSettings.SelectColor), 8);
        manager.CloseAllImageWindows();
    }
    // Removes the operator hook installed for measuring, so later tests measure by hand unless
    // they install it again.
    SetPointOperator({});
    // The click was more than two pixels off; the operator moved the point onto the target.
    EXPECT_LT(std::hypot(stored.X - target.X, stored.Y - target.Y), pixelSize);
    std::printf("[ centroid ] target 101 at (%.5f, %.5f), measured (%.5f, %.5f): %.3f pixel off\n", target.X, target.Y,
                stored.X, stored.Y, std::hypot(stored.X - target.X, stored.Y - target.Y) / pixelSize);
    ResetProgramState();
}

// Image 1 of the demo project in an image window with the image measurement frame prepared.
struct DemoWindow {
    TempFolder folder;
    TImageRecord* image = nullptr;
    std::unique_ptr<MeasuringWindow> measuring;
    TChildForm1* window = nullptr;

    DemoWindow()
    {
        CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
        CurrentProject = ReadProject(folder.file("demo.tvj"));
        image = GetImageRecord(ProjectImages, 1);
        if (!image)
            return;
        measuring = std::make_unique<MeasuringWindow>(image);
        window = measuring->window;
    }
    ~DemoWindow()
    {
        if (measuring)
            measuring->manager.CloseAllImageWindows();
        SetPointOperator({});
        ResetProgramState();
    }
    // Converts an image point to pixel coordinates through this image's ImageToPixel. It reads
    // `image`, so it is only valid once the constructor has found image 1.
    ImagePointRecord Pixel(const ImagePointRecord& imagePoint) const
    {
        ImagePointRecord pixel;
        TransformPointAffine(imagePoint, pixel, image->Orientation.ImageToPixel);
        return pixel;
    }
};

TEST(DemoMeasurement, EllipseOperatorMeasuresATargetAndDrawsItsEdgePoints)
{
    DemoWindow demo;
    ASSERT_TRUE(demo.window && demo.image->ImagePoints);
    ImagePointRecord target;
    ASSERT_GE(FindPointXY(*demo.image->ImagePoints, 101, target), 0);

    InstallMeasuringOperators();
    LayoutSettings.PixelCenterShift = 1;
    // Algorithm 3 selects the ellipse operator; PlotResult asks it to leave its edge points for
    // the drawing.
    AlgorithmSettings.Algorithm = 3;
    AlgorithmSettings.PlotResult = 1;
    demo.measuring->frame.ButtonMeasure->click();
    ASSERT_EQ(demo.window->Mode(), TMeasureMode::MeasureImagePoints);
    demo.measuring->frame.EditPoint->setValue(901);
    ImagePointRecord click = target;
    click.X += 0.02;  // a click two pixels beside the centre
    ClickTargets(*demo.window, *demo.image, {click});

    ImagePointRecord stored;
    ASSERT_GE(FindPointXY(*demo.image->ImagePoints, 901, stored), 0);
    // Compared in pixels: the stored point must lie within one pixel of target 101.
    const ImagePointRecord a = demo.Pixel(stored), b = demo.Pixel(target);
    EXPECT_LT(std::hypot(a.X - b.X, a.Y - b.Y), 1.0);
    EXPECT_EQ(stored.PointCode, AlgorithmSettings.Ell_Pointcode);

    // The edge points stay for the drawing: green pluses on the target's rim. The fitted ellipse is
    // drawn over them and may hide a plus's middle pixel, never all of its middle cross.
    ASSERT_EQ(AlgorithmSettings.Ell_EdgePoints.size(), std::size_t(AlgorithmSettings.Ell_Rays));
    // The repaint is synchronous, so the grab below sees the ellipse and edge points drawn.
    demo.window->repaint();
    const QImage shown = demo.window->ImageCtrl1->viewport()->grab().toImage();
    const double s = demo.window->Scale();
    // On a high-DPI screen the grabbed image is in device pixels, so logical viewport positions
    // are multiplied by this ratio before reading.
    const int dpr = int(shown.devicePixelRatio());
    int green = 0;
    for (const ImagePointRecord& p : AlgorithmSettings.Ell_EdgePoints) {
        // Each edge point lies within one pixel of a circle of radius Ellipse[2] around the
        // measured centre.
        EXPECT_LT(std::fabs(std::hypot(p.X - a.X, p.Y - a.Y) - AlgorithmSettings.Ellipse[2]), 1.0);
        const QPoint at = demo.window->ImageCtrl1->ToViewport(
            QPoint(int(std::lround((p.X + 0.5) * s)), int(std::lround((p.Y + 0.5) * s))));
        bool plus = false;
        // The centre and its four neighbours; one green pixel among them counts the plus once,
        // however many are green.
        for (const QPoint step : {QPoint(0, 0), QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            plus = plus || shown.pixelColor((at + step) * dpr) == QColor(0, 255, 0);
        green += plus ? 1 : 0;
    }
    EXPECT_EQ(green, AlgorithmSettings.Ell_Rays);
    // The second click leaves the measuring mode.
    demo.measuring->frame.ButtonMeasure->click();
}

// The pictures and the stored image points of both examples agree on where a pixel's centre is: the
// ellipse operator, started on each stored point, finds every separate target there, with no common
// shift.
TEST(DemoMeasurement, TheEllipseOperatorFindsEveryTargetWhereTheProjectStoresIt)
{
  struct Example {
      const char* folder;
      const char* project;
      int images;
      std::vector<int> grazing;  // targets on the ground, seen at a grazing angle: their rims blend into the paving
  };
  // The facade example lists its grazing targets, which are skipped below; the demo has none.
  for (const Example& example :
       {Example{"/demo", "demo.tvj", 4, {}}, Example{"/facade", "facade.tvj", 8, {9, 10, 11, 12, 107, 108, 109, 110}}}) {
    SCOPED_TRACE(example.project);
    TempFolder folder;
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR) + QLatin1String(example.folder), folder.path());
    CurrentProject = ReadProject(folder.file(QLatin1String(example.project)));
    InstallMeasuringOperators();
    AlgorithmSettings.Algorithm = 3;
    int measured = 0;
    double sumX = 0.0, sumY = 0.0, worst = 0.0;
    for (int number = 1; number <= example.images; ++number) {
        SCOPED_TRACE(number);
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        // ReadProject loads no pictures, so the operator's picture is loaded here.
        ASSERT_TRUE(LoadImagePicture(*image));
        const int width = image->Picture->Width(), height = image->Picture->Height();
        std::vector<ImagePointRecord> pixels;
        // All stored points are turned into pixels first, so the separation check below can
        // compare every pair.
        for (const ImagePointRecord& target : image->ImagePoints->Points) {
            pixels.emplace_back();
            TransformPointAffine(target, pixels.back(), image->Orientation.ImageToPixel);
        }
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const ImagePointRecord& expected = pixels[i];
            // A target cut by the picture's edge or touching another has no clean rim of its own.
            bool apart = expected.X >= 10 && expected.Y >= 10 && expected.X <= width - 10 && expected.Y <= height - 10;
            for (std::size_t j = 0; j < pixels.size(); ++j)
                apart = apart && (j == i || std::hypot(pixels[j].X - expected.X, pixels[j].Y - expected.Y) > 25);
            if (!apart)
                continue;
            const int pointNumber = image->ImagePoints->Points[i].PointNumber;
            if (std::ranges::find(example.grazing, pointNumber) != example.grazing.end())
                continue;
            // The operator starts exactly on the stored position, so whatever it moves is the
            // disagreement between picture and project. A nonzero result means no measurement.
            ImagePointRecord pixel = expected;
            if (MeasureImagePoint(*image->Picture, AlgorithmSettings, pixel) != 0) {
                ADD_FAILURE() << "target " << pointNumber << " not measured";
                continue;
            }
            ++measured;
            const double dx = pixel.X - expected.X, dy = pixel.Y - expected.Y;
            sumX += dx;
            sumY += dy;
            worst = std::max(worst, std::hypot(dx, dy));
            EXPECT_LT(std::hypot(dx, dy), 0.25) << "target " << pointNumber << " (" << dx << ", " << dy << ") pixel off";
        }
    }
    SetPointOperator({});
    // On average more than five measured targets per image: over 20 for the demo, over 40 for the
    // facade.
    ASSERT_GT(measured, example.images * 5);
    // Half a pixel is the fault this guards against; the operator itself is good to a few hundredths.
    EXPECT_NEAR(sumX / measured, 0.0, 0.03);
    EXPECT_NEAR(sumY / measured, 0.0, 0.03);
    std::printf("[ ellipse ] %s: %d separate targets: mean offset (%.4f, %.4f) pixel, largest %.4f pixel\n",
                example.project, measured, sumX / measured, sumY / measured, worst);
    // Reset inside the loop, so the second example reads its project into cleared state.
    ResetProgramState();
  }
}

// Flow: interest operator 3 is chosen through the frame's combo box and run with its Start button.
// Each separate target inside a 10-pixel margin must have a detection within 1.5 pixels in each
// coordinate. Every detection must lie within 10 pixels of some stored target, and every detection
// must carry point code 1.
TEST(DemoMeasurement, TargetDetectionFindsEveryTargetOfTheImage)
{
    DemoWindow demo;
    ASSERT_TRUE(demo.window && demo.image->ImagePoints);
    emit demo.measuring->frame.ComboBox1->activated(3);
    ASSERT_EQ(AlgorithmSettings.InterestOperator, 3);
    QPushButton* start = nullptr;
    // The button is found by its text; if several match, the last one is used.
    for (QPushButton* b : demo.measuring->frame.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Start"))
            start = b;
    ASSERT_TRUE(start);
    start->click();

    const InterestPointArray& found = demo.image->InterestPoints;
    const int width = demo.image->Picture->Width(), height = demo.image->Picture->Height();
    std::vector<ImagePointRecord> targets, detected;
    for (const ImagePointRecord& target : demo.image->ImagePoints->Points)
        targets.push_back(demo.Pixel(target));
    for (const InterestPointRecord& f : found) {
        ImagePointRecord q;
        // The detection's position is treated as an image point like the stored ones, so the same
        // transform brings both to pixels.
        q.X = f.X;
        q.Y = f.Y;
        detected.push_back(demo.Pixel(q));
    }
    // The centre of a blob's bounding box in whole pixels: within 1.5 pixels in each coordinate.
    const auto near = [](const ImagePointRecord& p, const ImagePointRecord& q, double limit) {
        return std::fabs(p.X - q.X) <= limit && std::fabs(p.Y - q.Y) <= limit;
    };
    int checked = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ImagePointRecord& t = targets[i];
        if (t.X < 10 || t.Y < 10 || t.X > width - 10 || t.Y > height - 10)
            continue;
        // Two targets of the picture touch each other and make one blob: only separate ones count.
        bool touching = false;
        for (std::size_t j = 0; j < targets.size(); ++j)
            touching = touching || (j != i && near(t, targets[j], 20));
        if (touching)
            continue;
        ++checked;
        bool hit = false;
        for (const ImagePointRecord& d : detected)
            hit = hit || near(d, t, 1.5);
        EXPECT_TRUE(hit) << "target " << demo.image->ImagePoints->Points[i].PointNumber;
    }
    EXPECT_GT(checked, 20);
    // Nothing is found where no target is.
    for (const ImagePointRecord& d : detected) {
        // Every target counts here, those skipped above included, so a detection on a blob of two
        // touching targets still finds one near it.
        double best = 1e9;
        for (const ImagePointRecord& t : targets)
            best = std::min(best, std::hypot(d.X - t.X, d.Y - t.Y));
        EXPECT_LT(best, 10.0) << d.X << " " << d.Y;
    }
    for (const InterestPointRecord& f : found)
        EXPECT_EQ(f.PointCode, 1);
}

// Flow: a 31 x 31 grey cut around target 101 is saved as a file and loaded as the current
// template. Template matching is chosen in the frame, and one click lands three pixels right of
// and two above target 102. The stored point 901 must carry the template point code and lie within
// one pixel of 102.
TEST(DemoMeasurement, TemplateMatchingStoresTheTargetNearTheClick)
{
    TempFolder folder;
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), folder.path());
    CurrentProject = ReadProject(folder.file("demo.tvj"));
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints);
    ImagePointRecord t101, t102, p101, p102;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 101, t101), 0);
    ASSERT_GE(FindPointXY(*image->ImagePoints, 102, t102), 0);

    LayoutSettings.PixelCenterShift = 1;
    InstallMeasuringOperators();
    {
        MeasuringWindow measuring(image);
        TImageWindowManager& manager = measuring.manager;
        TChildForm1* window = measuring.window;
        TFrameImageMeas& frame = measuring.frame;
        ASSERT_TRUE(window && image->Picture);
        TransformPointAffine(t101, p101, image->Orientation.ImageToPixel);
        TransformPointAffine(t102, p102, image->Orientation.ImageToPixel);

        // The template: 31 x 31 pixels around target 101, saved and loaded as the user would.
        const int cx = int(std::lround(p101.X)), cy = int(std::lround(p101.Y));
        TmcmImage cut;
        // The region starts 15 pixels left of and above the rounded centre, so the centre pixel is
        // its middle. A centre at 400 gives columns 385 to 415.
        ASSERT_TRUE(image->Picture->CopyRegion(cut, cx - 15, cy - 15, 31, 31));
        // The cut is brought to 8-bit grey when the picture is in another format.
        if (cut.ImageFormat() != IF_GREY8)
            ASSERT_TRUE(cut.ConvertTo(IF_GREY8));
        const QString templateFile = folder.file("target101.bmp");
        ASSERT_EQ(cut.SaveToFile(templateFile), 0);
        AlgorithmSettings.CurrentTemplate = LoadTemplate(templateFile, nullptr, 0);
        ASSERT_TRUE(AlgorithmSettings.CurrentTemplate);
        AlgorithmSettings.TM_CurrentTemplate = 0;

        // If the entry is missing, findText gives -1, and the ASSERT on the algorithm number below
        // stops the test.
        const int method = frame.cbMethods->findText(QStringLiteral("Template matching"));
        frame.cbMethods->setCurrentIndex(method);
        emit frame.cbMethods->activated(method);  // as the user's choice
        ASSERT_EQ(AlgorithmSettings.Algorithm, 4);
        frame.ButtonMeasure->click();
        ASSERT_EQ(window->Mode(), TMeasureMode::MeasureImagePoints);
        frame.EditPoint->setValue(901);

        // A click three pixels off the target.
        ImagePointRecord offTarget, click;
        // The offset is in pixels, then turned back into image units for ClickTargets.
        SetImagePoint(0, 0, offTarget, p102.X + 3, p102.Y - 2);
        TransformPointAffineInverse(offTarget, click, image->Orientation.ImageToPixel);
        ClickTargets(*window, *image, XYcoordinates{click});
        frame.ButtonMeasure->click();
        manager.CloseAllImageWindows();
    }
    ImagePointRecord stored, pixel;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 901, stored), 0);
    EXPECT_EQ(stored.PointCode, AlgorithmSettings.TM_Pointcode);
    TransformPointAffine(stored, pixel, image->Orientation.ImageToPixel);
    // The result is checked against 102, not against 101 where the template was cut, so the match
    // must move onto the nearby target.
    EXPECT_NEAR(pixel.X, p102.X, 1.0);
    EXPECT_NEAR(pixel.Y, p102.Y, 1.0);
    InstallTemplateHost(nullptr);
    ResetTemplateLists();
    ResetProgramState();
}

}  // namespace
