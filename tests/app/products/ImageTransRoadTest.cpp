// The image transformation frame as a user runs it on a copy of the demo project: image 1 turned by
// +90 degrees into a new project image, whose plane block and the turn lead a target measured in it
// back to the same target in image 1; the frame's kind label steps through the kinds and marks the
// one without a mapping.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QTimer>
#include <QDockWidget>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ChildForm.h"
#include "FrameRegistry.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "ImageToImageFrame.h"
#include "ImageTransFrame.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "MessageForms.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Rectification.h"
#include "Settings.h"
#include "StartScreen.h"
#include "TMainForm.h"
#include "Transform2D.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

struct ImageTransRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    TImageRecord* image = nullptr;

    bool open()
    {
        RegisterMeasureFrames();
        RegisterPointMeasureFrames();
        RegisterImageTransFrames();
        RegisterImageToImageFrame();
        const QString demo = CopyDemoProject(folder);
        ImageTransFrameState().NewImageName.clear();  // a new program run: no single creation yet
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        if (!ShowAndOpenThroughMenu(*form, dialogs, demo))
            return false;
        image = GetImageRecord(ProjectImages, 1);
        if (!image || !image->Window)
            return false;
        dynamic_cast<TChildForm1*>(image->Window)->FormActivate();
        return CurrentImage == image;
    }
    TFrameImageTrans* frame()
    {
        TFrame* dock = form->Frame(QStringLiteral("FrameImageTrans"));
        return dock ? dock->findChild<TFrameImageTrans*>() : nullptr;
    }
    bool shown()
    {
        TFrame* dock = form->Frame(QStringLiteral("FrameImageTrans"));
        return dock && !form->DockOf(dock)->isHidden();
    }
    // Answers the stack's image chooser with these rows chosen, then the stack's question with Yes.
    DialogScript& chooseStackRows(std::vector<int> rows)
    {
        return dialogs
            .Then([rows](QDialog& dialog) {
                auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
                ASSERT_TRUE(chooser);
                chooser->ListBox1->clearSelection();
                for (int row : rows)
                    chooser->ListBox1->item(row)->setSelected(true);
                chooser->BitBtn1->click();
            })
            .Press(mrYes);
    }
};

// The weighted centre of a bright target near (column, row).
bool imageTransTargetCentre(const TmcmImage& picture, double& column, double& row)
{
    double sx = 0, sy = 0, sw = 0;
    for (int y = int(row) - 10; y <= int(row) + 10; ++y)
        for (int x = int(column) - 10; x <= int(column) + 10; ++x) {
            if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
                continue;
            const double w = std::max(0.0, double(picture.Pixel(x, y) & 0xFF) - 60.0);
            sx += w * x;
            sy += w * y;
            sw += w;
        }
    if (sw <= 0)
        return false;
    column = sx / sw;
    row = sy / sw;
    return true;
}

TEST(ImageTransRoad, QuarterTurnOfImageOneJoinsTheProjectAndMapsBack)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.ImageCorrections = 0;
    // A plane transformation assigned to image 1 before: Create leaves it as it is.
    const TransParameterSet assigned{3.0, 0.9, 0.1, -2.0, -0.05, 1.1, 0.0002, -0.0001, 0, 0, 0, 0, 0, 0};
    road.image->Orientation.Exterior.ProjectivePar = assigned;
    QAction* command = road.form->Command(QStringLiteral("Bildtransformation1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    EXPECT_EQ(frame->GroupBox1->title(), QStringLiteral("Preview: Image 1"));
    EXPECT_EQ(frame->Label17->text(), QStringLiteral("801"));  // identity: one more than the picture (border coordinates)

    QTest::mouseClick(frame->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(frame->Label17->text(), QStringLiteral("601"));
    EXPECT_EQ(frame->Label18->text(), QStringLiteral("801"));
    EXPECT_FALSE(frame->PreviewImageCtrl->isHidden());

    const int before = ProjectImages.Count();
    road.dialogs.Press(mrYes);
    QTest::mouseClick(frame->ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    TImageRecord* made = nullptr;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == QStringLiteral("Transformation from image 1"))
            made = ProjectImages.Object(i);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->Picture);
    EXPECT_EQ(made->Picture->Width(), 601);
    EXPECT_EQ(made->Picture->Height(), 801);
    EXPECT_EQ(made->Orientation.Exterior.CoordSystem, 3);
    EXPECT_FALSE(road.shown());
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(road.image->Orientation.Exterior.ProjectivePar, assigned);

    // Point 106 in image 1 as a pixel position, and where the new image should show it.
    ImagePointRecord point, pixel;
    ASSERT_GE(FindPointXY(*road.image->ImagePoints, 106, point), 0);
    TransformPointAffine(point, pixel, road.image->Orientation.ImageToPixel);
    const TransParameterSet& A = ImageTransFrameState().A;  // the turn, kept by the frame
    double X = 0, Y = 0;
    ASSERT_TRUE(ProjectiveInverseXY(X, Y, A, pixel.X, pixel.Y));
    double column = 0, row = 0;
    ProjectiveTransformXY(column, row, made->Orientation.Exterior.ProjectivePar, X, Y);
    // Measured in the new picture, then back through its plane block and A.
    ASSERT_TRUE(imageTransTargetCentre(*made->Picture, column, row));
    ASSERT_TRUE(ProjectiveInverseXY(X, Y, made->Orientation.Exterior.ProjectivePar, column, row));
    double back = 0, backRow = 0;
    ASSERT_TRUE(ProjectiveTransformXY(back, backRow, A, X, Y));
    EXPECT_NEAR(back, pixel.X, 1.0);
    EXPECT_NEAR(backRow, pixel.Y, 1.0);
}

TEST(ImageTransRoad, OpeningSizesTheImageWindowAtItsZoom)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    TChildForm1* window = ImageWindowOf(road.image);
    ASSERT_TRUE(window);
    // Zoomed out to a quarter while the window kept its size.
    window->ImageCtrl1->SetScale(0.25);
    const QSize shown(road.image->Picture->Width() / 4, road.image->Picture->Height() / 4);
    ASSERT_TRUE(window->ClientSize().width() > shown.width() || window->ClientSize().height() > shown.height());
    SetDefaultImageWindowArea(QSize(1, 1));
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    ASSERT_TRUE(road.shown());
    EXPECT_DOUBLE_EQ(window->Scale(), 0.25);
    EXPECT_LE(window->ClientSize().width(), shown.width());
    EXPECT_LE(window->ClientSize().height(), shown.height());
    EXPECT_GT(DefaultImageWindowArea().width(), 1);
    EXPECT_GT(DefaultImageWindowArea().height(), 1);
}

TEST(ImageTransRoad, KindLabelStepsAndBilinearIsNotAvailable)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame);
    struct Step {
        const char* name;
        bool enabled, denominatorShown, polynomialShown;
    };
    const Step steps[] = {{"Affine", true, false, false},
                          {"Polynomial", true, false, true},
                          {"Bilinear (not available)", false, true, false},
                          {"Helmert", true, false, false},
                          {"Projective", true, true, false}};
    ImageTransFrameState().Kind = 0;
    frame->ShowSettings();
    for (const Step& s : steps) {
        QTest::mouseClick(frame->Label30, Qt::LeftButton);
        EXPECT_EQ(frame->Label30->text(), QString::fromLatin1(s.name));
        EXPECT_EQ(frame->ButtonCreate->isEnabled(), s.enabled) << s.name;
        EXPECT_EQ(!frame->EditX[3]->isHidden(), s.denominatorShown) << s.name;
        EXPECT_EQ(!frame->EditX[4]->isHidden(), s.polynomialShown) << s.name;
    }
    // Invalid parameter text: Preview says so and shows nothing.
    frame->EditX[1]->setText(QStringLiteral("x1"));
    road.dialogs.Press(mrOK);
    QTest::mouseClick(frame->ButtonPreview, Qt::LeftButton);
    ASSERT_FALSE(road.dialogs.shown.isEmpty());
    EXPECT_TRUE(road.dialogs.shown.last().contains(QStringLiteral("Invalid input")));
    EXPECT_TRUE(frame->PreviewImageCtrl->isHidden());
}

TEST(ImageTransRoad, StackOfThreeImagesGetsThreeNames)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->SpeedButton2, Qt::LeftButton);
    road.chooseStackRows({0, 2, 3});
    // What the status line says whenever the progress moves: each image is named before its run.
    QStringList status;
    auto* bar = road.form->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    QObject::connect(bar, &QProgressBar::valueChanged, [&] {
        const QString text = road.form->StatusText(1);
        if (status.isEmpty() || status.last() != text)
            status << text;
    });
    const int before = ProjectImages.Count();
    QTest::mouseClick(frame->ButtonStack, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(status, (QStringList{QStringLiteral("Image: 1"), QStringLiteral("Image: 3"), QStringLiteral("Image: 4")}));
    ASSERT_EQ(ProjectImages.Count(), before + 3);
    QStringList names;
    for (int i = before; i < ProjectImages.Count(); ++i) {
        names << ProjectImages.Object(i)->ImageFile;
        EXPECT_EQ(ProjectImages.Object(i)->Picture->Width(), 601);  // the frame source's area for all
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Transformation from image 1"), QStringLiteral("Transformation from image 3"),
                                  QStringLiteral("Transformation from image 4")}));
    EXPECT_FALSE(road.shown());
}

// A picture of the stack that cannot be made is named by its image; the others join the project.
TEST(ImageTransRoad, StackNamesTheImageWhosePictureCannotBeMade)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->SpeedButton2, Qt::LeftButton);
    road.chooseStackRows({0, 2, 3})
        .Press(mrOK);
    const int before = ProjectImages.Count();
    {
        RefusedPictureSize shortMemory(601, 801, 2);  // the second image, number 3
        QTest::mouseClick(frame->ButtonStack, Qt::LeftButton);
        EXPECT_EQ(shortMemory.Refused(), 1);
    }
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(road.dialogs.shown.contains(
        QStringLiteral("Image 3: Not enough memory for an image of 601 x 801 pixels")))
        << road.dialogs.shown.join('|').toStdString();
    QStringList names;
    for (int i = before; i < ProjectImages.Count(); ++i)
        names << ProjectImages.Object(i)->ImageFile;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Transformation from image 1"), QStringLiteral("Transformation from image 4")}));
    EXPECT_FALSE(road.shown());
}

// A colour image in the stack of a grey source whose area is over the data limit only at 4 bytes a
// pixel is named with the size message, not as short of memory; the grey one is made.
TEST(ImageTransRoad, StackNamesAColourImageOverTheLimitOfItsOwnFormat)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    ASSERT_EQ(road.image->Picture->ImageFormat(), IF_GREY8);
    TImageRecord* colour = GetImageRecord(ProjectImages, 3);
    ASSERT_TRUE(colour);
    // Made colour in place: its window keeps showing the same picture object.
    ASSERT_TRUE(colour->Picture && colour->Picture->Create(800, 600, IF_RGB24));
    colour->Picture->Fill(0x406080);
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    ImageTransState& state = ImageTransFrameState();
    state.Kind = itPolynomial;
    frame->ShowSettings();
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    };
    // 800 x 600 pixels at a1 = b2 = 0.075: about 8.5e7 pixels, under 3e8 bytes in grey, over it in colour.
    type(frame->EditX[1], QStringLiteral("0.075"));
    type(frame->EditY[2], QStringLiteral("0.075"));
    ASSERT_EQ(road.dialogs.pending(), 0);
    ASSERT_LE(double(ImageDataSize(IF_GREY8, frame->Area.Width, frame->Area.Height)), kMaxImageDataSize);
    ASSERT_GT(double(ImageDataSize(IF_RGB24, frame->Area.Width, frame->Area.Height)), kMaxImageDataSize);
    QTest::mouseClick(frame->SpeedButton2, Qt::LeftButton);
    road.chooseStackRows({0, 2})
        .Press(mrOK);
    const int before = ProjectImages.Count();
    QTest::mouseClick(frame->ButtonStack, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(road.dialogs.shown.contains(QStringLiteral("Image 3: Maximum permitted image size exceeded")))
        << road.dialogs.shown.join('|').toStdString();
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    EXPECT_EQ(ProjectImages.Object(before)->ImageFile, QStringLiteral("Transformation from image 1"));
    EXPECT_EQ(ProjectImages.Object(before)->Picture->Width(), frame->Area.Width);
    EXPECT_FALSE(road.shown());
}

TEST(ImageTransRoad, ImageOneRectifiedOntoImageTwoThroughCommonPoints)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    FunctionSettings.RectificationOptions.RectificationMethod = 0;
    FunctionSettings.ResamplingType = 1;
    QAction* command = road.form->Command(QStringLiteral("BildzuBild1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    TFrame* dock = road.form->Frame(QStringLiteral("FrameImageToImage"));
    auto* frame = dock ? dock->findChild<TFrameImageToImage*>() : nullptr;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Image1, road.image);
    EXPECT_EQ(frame->Image2, road.image);

    // Image 2 chosen through its label.
    road.dialogs.Then([frame](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        // Beside its label: top at the label, right edge 32 pixels left of it.
        const QPoint label = frame->Label7->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(chooser->geometry().top(), label.y());
        EXPECT_EQ(chooser->geometry().right() + 1, label.x() - 32);
        chooser->ListBox1->setCurrentRow(1);
        chooser->BitBtn1->click();
    });
    QTest::mouseClick(frame->Label7, Qt::LeftButton);
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    ASSERT_EQ(frame->Image2, image2);
    ASSERT_EQ(frame->clbImagePoints2->count(), image2->ImagePoints->Count);

    // A number checked in one list only is not used.
    frame->SpeedButton7->setChecked(false);
    frame->clbImagePoints1->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(frame->CollectControlPoints(), 0);
    frame->SpeedButton7->setChecked(true);
    QTest::mouseClick(frame->BitBtn7, Qt::LeftButton);
    // Control points 5 to 8 stand off the board's plane: unchecked in list 1, and so in list 2.
    for (int i = 0; i < frame->clbImagePoints1->count(); ++i) {
        const int number = frame->clbImagePoints1->item(i)->text().toInt();
        if (number >= 5 && number <= 8)
            frame->clbImagePoints1->item(i)->setCheckState(Qt::Unchecked);
    }
    EXPECT_EQ(frame->CollectControlPoints(), 20);
    EXPECT_FALSE(frame->PreviewImageCtrl->isHidden());

    frame->ComboBox1->setCurrentIndex(ioSizeImage2);
    frame->SetOutputArea();
    frame->ShowDimensions();
    const int before = ProjectImages.Count();
    road.dialogs.Press(mrYes);
    QTest::mouseClick(frame->ButtonCreate, Qt::LeftButton);
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    TImageRecord* made = nullptr;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == QStringLiteral("Rectification from image 1 to 2"))
            made = ProjectImages.Object(i);
    ASSERT_TRUE(made && made->Picture);
    EXPECT_TRUE(made->Picture->Modified());

    // Point 106 measured in the new picture maps back to its (distortion-free) Image 2 coordinates.
    ImagePointRecord point, ideal;
    ASSERT_GE(FindPointXY(*image2->ImagePoints, 106, point), 0);
    InteriorOrientation io = image2->Orientation.Interior;
    CorrectDistortion(point, ideal, io, LayoutSettings.ImageCorrections);
    const TransParameterSet& block = made->Orientation.Exterior.ProjectivePar;
    double column = 0, row = 0;
    ProjectiveTransformXY(column, row, block, ideal.X, ideal.Y);
    ASSERT_TRUE(imageTransTargetCentre(*made->Picture, column, row));
    double X = 0, Y = 0;
    ASSERT_TRUE(ProjectiveInverseXY(X, Y, block, column, row));
    const double pixel = image2->Orientation.Interior.Px;
    EXPECT_NEAR(X, ideal.X, pixel);
    EXPECT_NEAR(Y, ideal.Y, pixel);
}

TEST(ImageTransRoad, ImageToImageAssignByMethod)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    struct Case {
        std::uint8_t method;
        bool assigned, identity;
    };
    // Polynomial stores the identity; bilinear and the orientation methods are not available.
    const Case cases[] = {{2, true, true}, {0, true, false}, {3, false, false}, {5, false, false}};
    const TransParameterSet identity{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    for (const Case& c : cases) {
        FunctionSettings.RectificationOptions.RectificationMethod = c.method;
        FunctionSettings.PolynomialOrder = 1;
        road.image->Orientation.Exterior.ProjectivePar[0] = 77.0;
        road.form->Command(QStringLiteral("BildzuBild1"))->trigger();
        TFrame* dock = road.form->Frame(QStringLiteral("FrameImageToImage"));
        auto* frame = dock ? dock->findChild<TFrameImageToImage*>() : nullptr;
        ASSERT_TRUE(frame);
        frame->Image2 = image2;
        frame->PrepareFrame();
        QTest::mouseClick(frame->BitBtn7, Qt::LeftButton);
        EXPECT_EQ(frame->ButtonAssign->isEnabled(), c.assigned) << int(c.method);
        EXPECT_EQ(frame->Label2->text().endsWith(QStringLiteral("(not available)")), !c.assigned);
        QTest::mouseClick(frame->ButtonAssign, Qt::LeftButton);
        const TransParameterSet& stored = road.image->Orientation.Exterior.ProjectivePar;
        EXPECT_EQ(stored[0] != 77.0, c.assigned) << int(c.method);
        if (c.assigned)
            EXPECT_EQ(stored == identity, c.identity) << int(c.method);
        if (road.form->DockOf(dock)->isHidden() == false)
            road.form->Command(QStringLiteral("BildzuBild1"))->trigger();  // closes it
    }
}

// The dimension fields are lengths in the image unit (a unit may be typed); the pixel counts are
// whole numbers 1..20000 by the number rule. Preview reads the fields before anything else: a bad
// field says so whatever the Output choice, and only "Individually" keeps what was typed.
TEST(ImageTransRoad, ImageToImageDimensionsAreLengthsAndPreviewReadsThemFirst)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    FunctionSettings.RectificationOptions.RectificationMethod = 0;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    LayoutSettings.DecimalsImage = 3;
    road.form->Command(QStringLiteral("BildzuBild1"))->trigger();
    TFrame* dock = road.form->Frame(QStringLiteral("FrameImageToImage"));
    auto* frame = dock ? dock->findChild<TFrameImageToImage*>() : nullptr;
    ASSERT_TRUE(frame);
    frame->Image2 = GetImageRecord(ProjectImages, 2);
    frame->PrepareFrame();
    QTest::mouseClick(frame->BitBtn7, Qt::LeftButton);
    // Control points 5 to 8 stand off the board's plane.
    for (int i = 0; i < frame->clbImagePoints1->count(); ++i) {
        const int number = frame->clbImagePoints1->item(i)->text().toInt();
        if (number >= 5 && number <= 8)
            frame->clbImagePoints1->item(i)->setCheckState(Qt::Unchecked);
    }
    ASSERT_FALSE(frame->PreviewImageCtrl->isHidden());
    const qsizetype messagesBefore = road.dialogs.shown.size();
    for (QLineEdit* edit : {frame->Edit1, frame->Edit2, frame->Edit3, frame->Edit4, frame->Edit7})
        EXPECT_TRUE(edit->text().endsWith(QStringLiteral(" mm"))) << edit->text().toStdString();
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };

    const ImageToImageArea shown = frame->Area;
    struct CountCase {
        const char* text;
        bool taken;
    };
    const CountCase counts[] = {{"2147483648", false}, {"99999999999", false}, {"-2147483649", false},
                                {"20001", false},      {"0", false},           {"1e3", false},
                                {"400.0", false},      {"400", true}};
    for (const CountCase& c : counts) {
        frame->Area = shown;
        // The whole text at once (typed, each key reads what stands so far).
        frame->Edit5->setText(QString::fromLatin1(c.text));
        emit frame->Edit5->textEdited(frame->Edit5->text());
        EXPECT_EQ(frame->Area.PixelX != shown.PixelX, c.taken) << c.text;
        EXPECT_EQ(frame->Edit5->palette().color(QPalette::Base) == QColor(Qt::red), !c.taken) << c.text;
    }
    EXPECT_DOUBLE_EQ(frame->Area.PixelX, (shown.MaxX - shown.MinX) / 400);
    // A pixel size typed in another unit; one so small that the count passes the integers is held there.
    type(frame->Edit7, QStringLiteral("20 \u00b5m"));
    EXPECT_DOUBLE_EQ(frame->Area.PixelX, 0.02);
    EXPECT_EQ(frame->Area.Width, int(std::lround((shown.MaxX - shown.MinX) / 0.02)));
    frame->Edit7->setText(QStringLiteral("0.000000000001"));
    emit frame->Edit7->textEdited(frame->Edit7->text());
    EXPECT_EQ(frame->Area.Width, INT_MAX);
    type(frame->Edit7, QStringLiteral("0.01"));

    // "Individually": typed values in any length unit survive the preview.
    frame->ComboBox1->setCurrentIndex(ioIndividually);
    emit frame->ComboBox1->activated(ioIndividually);
    type(frame->Edit1, QStringLiteral("-0.002 m"));
    type(frame->Edit2, QStringLiteral("2"));
    type(frame->Edit7, QStringLiteral("0.01"));
    QTest::mouseClick(frame->ButtonPreview, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.shown.size(), messagesBefore) << road.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(frame->Area.MinX, -2.0);
    EXPECT_DOUBLE_EQ(frame->Area.MaxX, 2.0);
    EXPECT_EQ(frame->Area.Width, 400);
    EXPECT_EQ(frame->Edit1->text(), QStringLiteral("-2.000 mm"));
    EXPECT_FALSE(frame->PreviewImageCtrl->isHidden());
    // An area far wider than the preview control is high gives a preview of no rows: nothing is shown.
    type(frame->Edit4, QStringLiteral("0.005"));
    type(frame->Edit3, QStringLiteral("0"));
    type(frame->Edit7, QStringLiteral("0.001"));
    QTest::mouseClick(frame->ButtonPreview, Qt::LeftButton);
    ASSERT_GT(frame->Area.Width / frame->Area.Height, frame->PreviewImageCtrl->width());
    EXPECT_TRUE(frame->PreviewImageCtrl->isHidden());
    type(frame->Edit7, QStringLiteral("0.01"));

    // Another choice: an unreadable field is refused before the area is replaced; a readable one is replaced.
    frame->ComboBox1->setCurrentIndex(ioSizeImage2);
    emit frame->ComboBox1->activated(ioSizeImage2);
    EXPECT_FALSE(frame->Edit1->isEnabled());
    type(frame->Edit7, QStringLiteral("abc"));
    road.dialogs.Press(mrOK);
    QTest::mouseClick(frame->ButtonPreview, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.shown.mid(messagesBefore), QStringList{QStringLiteral("Invalid input")});
    EXPECT_EQ(frame->Edit7->text(), QStringLiteral("abc"));
    type(frame->Edit7, QStringLiteral("0.05 mm"));
    QTest::mouseClick(frame->ButtonPreview, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    const InteriorOrientation& io2 = GetImageRecord(ProjectImages, 2)->Orientation.Interior;
    EXPECT_DOUBLE_EQ(frame->Area.PixelX, io2.Px);
    EXPECT_DOUBLE_EQ(frame->Area.MinX, io2.FormatXmin);
}


// Picks the entry of that text in the pop-up the list opens, as a user does: highlighted, then Return.
void imageTransPickPopup(QListWidget* list, const QString& text)
{
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    emit list->customContextMenuRequested(QPoint(5, 5));
    QCoreApplication::processEvents();
}

// The image-to-image frame as it opens: image points shown in the image windows, each picture's size
// under its image number ("0 x 0" for one not loaded), the hint "Klick" on the numbers, and a "Close"
// under the frame. "&Select points" previews only when the numbers were taken and the lists are
// linked: a cancelled entry or unlinked lists leave the preview as it was.
TEST(ImageTransRoad, ImageToImageSizesAndSelectPointsPreviewsOnlyLinked)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    FunctionSettings.RectificationOptions.RectificationMethod = 0;
    LayoutSettings.ImagePoint.Show = 0;
    road.form->Command(QStringLiteral("BildzuBild1"))->trigger();
    TFrame* dock = road.form->Frame(QStringLiteral("FrameImageToImage"));
    auto* frame = dock ? dock->findChild<TFrameImageToImage*>() : nullptr;
    ASSERT_TRUE(frame);
    EXPECT_EQ(LayoutSettings.ImagePoint.Show, 1);
    frame->Image2 = GetImageRecord(ProjectImages, 2);
    frame->PrepareFrame();
    EXPECT_EQ(frame->Label19->text(), QStringLiteral("800 x 600"));
    EXPECT_EQ(frame->Label20->text(), QString::number(frame->Image2->Picture->Width()) + QStringLiteral(" x ")
                                          + QString::number(frame->Image2->Picture->Height()));
    EXPECT_EQ(frame->Label6->toolTip(), QStringLiteral("Klick"));
    EXPECT_EQ(frame->Label7->toolTip(), QStringLiteral("Klick"));
    TImageRecord unloaded;
    TImageRecord* image2 = frame->Image2;
    frame->Image2 = &unloaded;
    frame->ShowSettings();
    EXPECT_EQ(frame->Label20->text(), QStringLiteral("0 x 0"));
    frame->Image2 = image2;
    frame->ShowSettings();

    struct Case {
        const char* name;
        bool linked, ok;
        bool preview;
    } cases[] = {
        {"linked, numbers taken", true, true, true},
        {"linked, cancelled", true, false, false},
        {"unlinked, numbers taken", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->SpeedButton7->setChecked(true);
        QTest::mouseClick(frame->BitBtn7, Qt::LeftButton);  // every point of both lists
        frame->SpeedButton7->setChecked(c.linked);
        frame->PreviewImageCtrl->hide();
        road.dialogs.Then([&c](QDialog& dialog) {
            auto* numbers = qobject_cast<TDecodeNumbersForm*>(&dialog);
            ASSERT_TRUE(numbers);
            numbers->Edit1->setText(QStringLiteral("101-108"));
            (c.ok ? numbers->BitBtn1 : numbers->BitBtn2)->click();
        });
        imageTransPickPopup(frame->clbImagePoints1, QStringLiteral("&Select points"));
        EXPECT_EQ(road.dialogs.pending(), 0);
        EXPECT_EQ(!frame->PreviewImageCtrl->isHidden(), c.preview);
        int checked = 0;
        for (int i = 0; i < frame->clbImagePoints2->count(); ++i)
            checked += frame->clbImagePoints2->item(i)->checkState() == Qt::Checked;
        EXPECT_EQ(checked == 8, c.linked && c.ok) << checked;
    }
    // A tick previews while the lists are linked, and only then.
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "tick, linked" : "tick, unlinked");
        frame->SpeedButton7->setChecked(linked);
        frame->PreviewImageCtrl->hide();
        QListWidgetItem* item = frame->clbImagePoints1->item(0);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        EXPECT_EQ(!frame->PreviewImageCtrl->isHidden(), linked);
    }

    ASSERT_TRUE(frame->Panel3);
    EXPECT_EQ(frame->Panel3->text(), QStringLiteral("Close"));
    QTest::mouseClick(frame->Panel3, Qt::LeftButton);
    EXPECT_TRUE(road.form->DockOf(dock)->isHidden());
}

// Reset turns the plane block back to the identity and leaves the typed polynomial; after a change to
// the affine kind the c1 typed for the projective kind still counts in what Create makes.
TEST(ImageTransRoad, ResetKeepsThePolynomialAndCreateUsesTheHiddenC1)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.ImageCorrections = 0;
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    };
    ImageTransState& state = ImageTransFrameState();
    state.Kind = itPolynomial;
    frame->ShowSettings();
    type(frame->EditX[4], QStringLiteral("0.0001"));  // the X column's X² term
    type(frame->EditY[0], QStringLiteral("3"));
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    EXPECT_NEAR(frame->EditX[4]->text().toDouble(), 0.0001, 1e-12);
    EXPECT_NEAR(frame->EditY[0]->text().toDouble(), 3.0, 1e-12);
    EXPECT_EQ(state.B[3], 0.0001);
    EXPECT_EQ(state.C[0], 3.0);

    state.Kind = itProjective;
    frame->ShowSettings();
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    type(frame->EditX[3], QStringLiteral("0.0001"));  // c1
    EXPECT_EQ(state.A[6], 0.0001);
    QTest::mouseClick(frame->Label30, Qt::LeftButton);  // on to "Affine": c1 is hidden
    ASSERT_EQ(state.Kind, itAffine);
    const int before = ProjectImages.Count();
    road.dialogs.Press(mrYes);
    QTest::mouseClick(frame->ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    const TransParameterSet& used = ImageTransFrameState().A;
    EXPECT_EQ(used[6], 0.0001);
    EXPECT_EQ(used[7], 0.0);
    EXPECT_EQ(used[1], 1.0);
    EXPECT_EQ(used[5], 1.0);
    // Without c1 the new picture would be the identity's 801 columns wide.
    const TImageRecord* made = ProjectImages.Object(ProjectImages.Count() - 1);
    ASSERT_TRUE(made && made->Picture);
    EXPECT_GT(made->Picture->Width(), 850);
}

// The polynomial's X a1 and Y b2 are what the affine kinds show after the kind label is clicked on;
// a size beyond the limit shows as computed next to the refusal.
TEST(ImageTransRoad, PolynomialScaleCarriesOverAndLargeSizesShowAsComputed)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.ImageCorrections = 0;
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    };
    ImageTransState& state = ImageTransFrameState();
    state.Kind = itPolynomial;
    frame->ShowSettings();
    type(frame->EditX[1], QStringLiteral("2"));  // a1
    type(frame->EditY[2], QStringLiteral("3"));  // b2
    EXPECT_EQ(frame->Label17->text(), QStringLiteral("401"));
    EXPECT_EQ(frame->Label18->text(), QStringLiteral("201"));
    QTest::mouseClick(frame->Label30, Qt::LeftButton);
    QTest::mouseClick(frame->Label30, Qt::LeftButton);
    ASSERT_EQ(state.Kind, itHelmert);
    EXPECT_EQ(frame->EditX[1]->text(), QStringLiteral("2.00000000"));
    EXPECT_EQ(frame->EditY[2]->text(), QStringLiteral("3.00000000"));
    EXPECT_EQ(frame->Label17->text(), QStringLiteral("401"));
    EXPECT_FALSE(frame->PreviewImageCtrl->isHidden());

    // 800 x 600 pixels at a1 = b2 = 0.01: 80001 x 60001, refused.
    road.dialogs.Press(mrOK);
    type(frame->EditX[1], QStringLiteral("0.01"));
    road.dialogs.Press(mrOK);
    type(frame->EditY[2], QStringLiteral("0.01"));
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Maximum permitted image size exceeded")).size(), 2);
    EXPECT_EQ(frame->Label17->text(), QStringLiteral("80001"));
    EXPECT_EQ(frame->Label18->text(), QStringLiteral("60001"));
    EXPECT_TRUE(frame->PreviewImageCtrl->isHidden());
}

// The previews show a picture of 8-bit values with a colour palette in its colours, as the created
// image does.
TEST(ImageTransRoad, PreviewsShowThePicturesPalette)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    ASSERT_TRUE(road.image->Picture);
    ASSERT_EQ(road.image->Picture->BytesPerPixel(), 1);
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i | ((255 - i) << 8) | (64u << 16);  // red rises, green falls
    road.image->Picture->SetPalette(palette);
    FunctionSettings.RectificationOptions.RectificationMethod = 0;
    // Whether the preview holds a colour of the palette that no grey has.
    const auto coloured = [](const QLabel* preview) {
        const QImage shown = preview->pixmap().toImage();
        for (int y = 0; y < shown.height(); y += 3)
            for (int x = 0; x < shown.width(); x += 3) {
                const QRgb c = shown.pixel(x, y);
                if (qBlue(c) == 64 && qRed(c) + qGreen(c) == 255 && qRed(c) != qGreen(c))
                    return true;
            }
        return false;
    };

    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* transformation = road.frame();
    ASSERT_TRUE(transformation && road.shown());
    QTest::mouseClick(transformation->ButtonPreview, Qt::LeftButton);
    ASSERT_FALSE(transformation->PreviewImageCtrl->isHidden());
    EXPECT_TRUE(coloured(transformation->PreviewImageCtrl)) << "image transformation";
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();  // closes it

    road.form->Command(QStringLiteral("BildzuBild1"))->trigger();
    TFrame* dock = road.form->Frame(QStringLiteral("FrameImageToImage"));
    auto* toImage = dock ? dock->findChild<TFrameImageToImage*>() : nullptr;
    ASSERT_TRUE(toImage);
    toImage->Image2 = GetImageRecord(ProjectImages, 2);
    toImage->PrepareFrame();
    QTest::mouseClick(toImage->BitBtn7, Qt::LeftButton);  // every point: the preview runs
    ASSERT_FALSE(toImage->PreviewImageCtrl->isHidden());
    EXPECT_TRUE(coloured(toImage->PreviewImageCtrl)) << "image to image";
}

// Return or Enter in a field of the docked frame presses "Preview": a value that does not read is
// said to be invalid, a good one is previewed.
TEST(ImageTransRoad, ReturnInAFieldPressesPreview)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.ImageCorrections = 0;
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    ImageTransState& state = ImageTransFrameState();
    state.Kind = itAffine;
    frame->ShowSettings();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        QLineEdit* a1 = frame->EditX[1];
        road.dialogs.shown.clear();
        road.dialogs.Press(mrOK);
        a1->setText(QStringLiteral("1,2x"));
        QTest::keyClick(a1, key);
        EXPECT_EQ(road.dialogs.pending(), 0);
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Invalid input")).size(), 1);
        EXPECT_TRUE(frame->PreviewImageCtrl->isHidden());

        a1->setText(QStringLiteral("2"));
        QTest::keyClick(a1, key);
        EXPECT_EQ(state.A[1], 2.0);
        EXPECT_FALSE(frame->PreviewImageCtrl->isHidden());
        EXPECT_EQ(road.dialogs.shown.size(), 1);
    }
}

// A transformed picture that cannot be made for want of memory is named and the frame stays open with
// its settings: nothing is added, and once memory is there the same Create makes the image.
TEST(ImageTransRoad, PictureWithoutMemoryIsSaidAndTheFrameKeepsItsSettings)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.ImageCorrections = 0;
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    QTest::mouseClick(frame->SpeedButton1, Qt::LeftButton);  // a quarter turn: 601 x 801
    const TransParameterSet turn = ImageTransFrameState().A;
    const TransParameterSet stored = road.image->Orientation.Exterior.ProjectivePar;
    const int before = ProjectImages.Count();
    CurrentProject->Modified = false;
    {
        RefusedPictureSize shortMemory(601, 801);
        road.dialogs.Press(mrYes).Press(mrOK);
        QTest::mouseClick(frame->ButtonCreate, Qt::LeftButton);
        EXPECT_EQ(shortMemory.Refused(), 1);
    }
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Not enough memory for an image of 601 x 801 pixels")).size(),
              1);
    EXPECT_TRUE(road.shown());
    EXPECT_EQ(ProjectImages.Count(), before);
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_EQ(road.image->Orientation.Exterior.ProjectivePar, stored);
    EXPECT_EQ(ImageTransFrameState().A, turn);
    EXPECT_EQ(frame->Label17->text(), QStringLiteral("601"));
    EXPECT_EQ(frame->Label18->text(), QStringLiteral("801"));

    road.dialogs.Press(mrYes);
    QTest::mouseClick(frame->ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    EXPECT_FALSE(road.shown());
}

// An image-to-image picture that cannot be made is named; the frame closes as after any Create, with
// nothing added and the source's block as it was.
TEST(ImageTransRoad, ImageToImagePictureWithoutMemoryIsSaid)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    FunctionSettings.RectificationOptions.RectificationMethod = 0;
    road.form->Command(QStringLiteral("BildzuBild1"))->trigger();
    TFrame* dock = road.form->Frame(QStringLiteral("FrameImageToImage"));
    auto* frame = dock ? dock->findChild<TFrameImageToImage*>() : nullptr;
    ASSERT_TRUE(frame);
    road.dialogs.Then([](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        chooser->ListBox1->setCurrentRow(1);
        chooser->BitBtn1->click();
    });
    QTest::mouseClick(frame->Label7, Qt::LeftButton);
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image2 && image2->Picture && frame->Image2 == image2);
    frame->SpeedButton7->setChecked(true);
    QTest::mouseClick(frame->BitBtn7, Qt::LeftButton);
    for (int i = 0; i < frame->clbImagePoints1->count(); ++i) {
        const int number = frame->clbImagePoints1->item(i)->text().toInt();
        if (number >= 5 && number <= 8)
            frame->clbImagePoints1->item(i)->setCheckState(Qt::Unchecked);
    }
    ASSERT_EQ(frame->CollectControlPoints(), 20);
    frame->ComboBox1->setCurrentIndex(ioSizeImage2);
    frame->SetOutputArea();
    frame->ShowDimensions();
    const int width = image2->Picture->Width(), height = image2->Picture->Height();
    const TransParameterSet stored = road.image->Orientation.Exterior.ProjectivePar;
    const int before = ProjectImages.Count();
    CurrentProject->Modified = false;
    {
        RefusedPictureSize shortMemory(width, height);
        road.dialogs.Press(mrYes).Press(mrOK);
        QTest::mouseClick(frame->ButtonCreate, Qt::LeftButton);
        EXPECT_EQ(shortMemory.Refused(), 1);
    }
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(road.dialogs.shown.contains(NoImageMemoryText(width, height)))
        << road.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(ProjectImages.Count(), before);
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_EQ(road.image->Orientation.Exterior.ProjectivePar, stored);
    EXPECT_TRUE(road.form->DockOf(dock)->isHidden());
}

// The image transformation frame closes from the "Close" under it as from its title row.
TEST(ImageTransRoad, ImageTransformationClosesFromItsClosePanel)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    ASSERT_TRUE(frame->ButtonClose);
    EXPECT_EQ(frame->ButtonClose->text(), QStringLiteral("Close"));
    QTest::mouseClick(frame->ButtonClose, Qt::LeftButton);
    EXPECT_FALSE(road.shown());
}

// Shows of a widget, reported as they come.
class ImageTransShowWatch : public QObject {
public:
    explicit ImageTransShowWatch(std::function<void()> shown) : shown_(std::move(shown)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown_();
        return false;
    }

private:
    std::function<void()> shown_;
};

// Preview, Create (also when aborted) and each image of a stack resample under the wait cursor, seen
// whenever the progress moves or the preview appears; afterwards the cursor is restored.
TEST(ImageTransRoad, ResamplingRunsUnderTheWaitCursor)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    QList<int> seen;  // the override cursor's shape, -1 for none
    bool abort = false;
    auto look = [&] {
        seen << (QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1);
        if (abort)
            MessageWindow().SetAborted(true);
    };
    auto* bar = road.form->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    QObject::connect(bar, &QProgressBar::valueChanged, look);
    ImageTransShowWatch watch(look);
    struct Case {
        const char* name;
        bool abort;
        int added;  // project images
        std::function<void(TFrameImageTrans&)> run;
    };
    const Case cases[] = {
        {"Preview", false, 0, [](TFrameImageTrans& f) { QTest::mouseClick(f.ButtonPreview, Qt::LeftButton); }},
        {"Create", false, 1,
         [&](TFrameImageTrans& f) {
             road.dialogs.Press(mrYes);
             QTest::mouseClick(f.ButtonCreate, Qt::LeftButton);
         }},
        {"Create aborted", true, 0,
         [&](TFrameImageTrans& f) {
             road.dialogs.Press(mrYes);
             QTest::mouseClick(f.ButtonCreate, Qt::LeftButton);
         }},
        {"Image stack", false, 2,
         [&](TFrameImageTrans& f) {
             road.chooseStackRows({0, 1});
             QTest::mouseClick(f.ButtonStack, Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!road.shown())
            road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
        TFrameImageTrans* frame = road.frame();
        ASSERT_TRUE(frame && road.shown());
        frame->PreviewImageCtrl->installEventFilter(&watch);
        const int before = ProjectImages.Count();
        seen.clear();
        abort = c.abort;
        SetRectificationThreads(c.abort ? 1 : 0);  // one thread: the run still goes at its first step
        c.run(*frame);
        ResetRectificationThreads();
        abort = false;
        EXPECT_EQ(road.dialogs.pending(), 0);
        EXPECT_EQ(ProjectImages.Count(), before + c.added);
        ASSERT_FALSE(seen.isEmpty());
        for (int shape : seen)
            EXPECT_EQ(shape, int(Qt::WaitCursor));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        frame->PreviewImageCtrl->removeEventFilter(&watch);
    }
}

}  // namespace

namespace {

void imageTransType(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

}  // namespace

// A step of a distortion up-down takes the position it leaves: from 0 the first step up leaves the
// coefficient at 0, the second gives 0.1 x 10^exponent, a step back down 0.2 x 10^exponent.
TEST(ImageTransRoad, DistortionStepTakesThePositionItLeaves)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    InteriorOrientation& copy = ImageTransFrameState().Distortion;
    struct Case {
        const char* name;
        QSpinBox* upDown;
        QSpinBox* exponent;
        double& value;
    };
    const Case cases[] = {{"A1", frame->UpDown1, frame->mcmIntSpin1, copy.A1},
                          {"A2", frame->UpDown2, frame->mcmIntSpin2, copy.A2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.upDown->value(), 0);
        c.exponent->setValue(-3);
        c.value = 5.0;
        c.upDown->stepUp();
        EXPECT_EQ(c.value, 0.0);
        c.upDown->stepUp();
        EXPECT_DOUBLE_EQ(c.value, 0.1 * 1e-3);
        c.upDown->stepDown();
        EXPECT_DOUBLE_EQ(c.value, 0.2 * 1e-3);
    }
}

// A reading starts from A with a1 = 1 and all else 0 and stops at the first field that does not read:
// after a bad b0 the affine kind holds the a-row it read and b2 = 0.
TEST(ImageTransRoad, AReadingThatStopsLeavesTheRestOfAAtZero)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    ImageTransState& state = ImageTransFrameState();
    state.Kind = itAffine;
    frame->ShowSettings();
    imageTransType(frame->EditX[1], QStringLiteral("2"));  // a1
    ASSERT_EQ(state.A[1], 2.0);
    ASSERT_EQ(state.A[5], 1.0);
    const auto said = road.dialogs.shown.size();
    imageTransType(frame->EditY[0], QStringLiteral("b"));  // b0: nothing is said
    EXPECT_EQ(road.dialogs.shown.size(), said);
    EXPECT_EQ(state.A[1], 2.0);
    EXPECT_EQ(state.A[3], 0.0);
    EXPECT_EQ(state.A[5], 0.0);
}

// A stack after a single creation takes the name given there for every image; the project makes
// the names unique.
TEST(ImageTransRoad, StackTakesTheNameOfTheLastCreation)
{
    ImageTransRoad road;
    ASSERT_TRUE(road.open());
    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    ASSERT_TRUE(road.frame());
    const QString name = QStringLiteral("Fa\u00e7ade");
    road.dialogs.Then([&name](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        question->EditValue1->setText(name);
        question->done(mrYes);
    });
    const int before = ProjectImages.Count();
    QTest::mouseClick(road.frame()->ButtonCreate, Qt::LeftButton);
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    EXPECT_EQ(ProjectImages.Object(before)->ImageFile, name);

    road.form->Command(QStringLiteral("Bildtransformation1"))->trigger();
    TFrameImageTrans* frame = road.frame();
    ASSERT_TRUE(frame && road.shown());
    road.chooseStackRows({0, 2, 3});
    QTest::mouseClick(frame->ButtonStack, Qt::LeftButton);
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_EQ(ProjectImages.Count(), before + 4);
    QStringList names;
    for (int i = before + 1; i < ProjectImages.Count(); ++i)
        names << ProjectImages.Object(i)->ImageFile;
    names.sort();
    EXPECT_EQ(names, (QStringList{name + QStringLiteral(" 2"), name + QStringLiteral(" 3"), name + QStringLiteral(" 4")}));
}
