// The plane transformation and distortion-free dialogs on synthetic images: the transformation's
// type, point transfer and fit, the orientation derived from it, and the distortion-free dialog's
// track bars, creation and the orientations it gives back when it closes.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "DistFreeForm.h"
#include "FacadeTruth.h"
#include "ImageRecord.h"
#include "ImageTransForm.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "PictureMakers.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "TextFiles.h"
#include "Transform2D.h"
#include "Units.h"

#include <cmath>

namespace {

class RectToolsHost : public TDetachedMainServices {
public:
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& file, int) override
    {
        record->ImageFile = file;
        record->ImageNumber = 100 + ProjectImages.Count();
        AddImageRecord(ProjectImages, std::unique_ptr<TImageRecord>(record), false);
        return record;
    }
};

// Image 1 of a camera 40 units above a grid of object points 101.. on the ground, with its points.
TImageRecord* rectToolsPlaneScene()
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    ImageParameterSet& set = image->Orientation;
    set.Interior.Ck = -0.15;
    set.Exterior.X0 = 12;
    set.Exterior.Y0 = -7;
    set.Exterior.Z0 = 40;
    RotationMatrix(set.Exterior.RotationMatrix, 0, 0.12, -0.08, 0.5);
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Ground"));
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>();
    int number = 100;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            ObjectPointRecord p;
            p.PointNumber = ++number;
            p.X = 2.0 + 6.0 * i;
            p.Y = -12.0 + 6.0 * j;
            AddPointXYZ(*body->Points, p);
            ImagePointRecord q;
            ObjectToImage(p, set, q);
            q.PointNumber = number;
            AddPointXY(*image->ImagePoints, q);
        }
    CurrentObject = body;
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentImage = record;
    return record;
}

TEST(RectificationToolDialogs, PlaneTransformationFitsAndGivesTheCamera)
{
    AppEnvironment environment;
    RectToolsHost host;
    DialogScript dialogs;
    ReportFolder = environment.data().path();
    TImageRecord* image = rectToolsPlaneScene();
    TImageTransForm form(host, nullptr);
    form.show();
    EXPECT_EQ(form.Label4->text(), QStringLiteral("12 Points"));
    EXPECT_EQ(form.ListView3DCoords->topLevelItemCount(), 12);

    // Unchecking an image point takes the object point with it while transfer is on.
    form.ListView2->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(form.ListView3DCoords->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(form.Label6->text(), QStringLiteral("11 Points"));
    // "All points" checks every image row and carries the checks over.
    QTest::mouseClick(form.BitBtn8, Qt::LeftButton);
    EXPECT_EQ(form.ListView2->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(form.ListView3DCoords->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(form.Label6->text(), QStringLiteral("12 Points"));
    form.ListView2->topLevelItem(0)->setCheckState(0, Qt::Unchecked);

    struct Case {
        int type;
        const char* status;
        int rows;
        bool second;
    };
    const Case cases[] = {{3, "2016", 0, false}, {1, "0", 6, false}, {2, "0", 3, true}, {0, "0", 8, false}};
    for (const Case& c : cases) {
        form.ComboBox1->setCurrentIndex(c.type);
        EXPECT_EQ(form.SpinEdit1->isHidden(), c.type != 2);
        QTest::mouseClick(form.ButtonCalculate, Qt::LeftButton);
        EXPECT_EQ(form.Label10->text(), QString::fromLatin1(c.status)) << c.type;
        EXPECT_EQ(form.ListView1->topLevelItemCount(), c.rows) << c.type;
        EXPECT_EQ(form.ListView3->isHidden(), !c.second) << c.type;
    }

    // The orientation from the projective fit, then stored with an edited kappa.
    form.ComboBox5->setCurrentIndex(2);
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);
    EXPECT_FALSE(form.GroupBox5->isHidden());
    image->Orientation.Exterior = ExteriorOrientation{};
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    EXPECT_NEAR(form.Working.Z0, 40.0, 1e-3);
    EXPECT_NEAR(form.Working.Kappa, 0.5, 1e-6);
    // Assigned untouched, the angles read back rounded as shown, but the calculated matrix is stored.
    dialogs.Press(mrYes);
    QTest::mouseClick(form.BitBtn6, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(image->Orientation.Exterior.RotationMatrix(i, j), form.Working.RotationMatrix(i, j)) << i << j;
    LayoutSettings.AngleUnits = 0;
    form.Edit18->setText(QStringLiteral("0.25 rad"));
    dialogs.Press(mrYes);
    QTest::mouseClick(form.BitBtn6, Qt::LeftButton);
    Matrix3x3 expected;
    RotationMatrix(expected, 0, form.Working.Omega, form.Working.Phi, image->Orientation.Exterior.Kappa);
    EXPECT_NEAR(image->Orientation.Exterior.X0, 12.0, 1e-2);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(image->Orientation.Exterior.RotationMatrix(i, j), expected(i, j), 1e-6);
    ReportFolder.clear();
}

// The point lists show the coordinates with width 12 and their decimals, right-aligned.
TEST(RectificationToolDialogs, PlaneTransformationListsShowCoordinatesWithWidth12)
{
    AppEnvironment environment;
    RectToolsHost host;
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 1;
    LayoutSettings.DecimalsImage = 3;
    rectToolsPlaneScene();
    TImageTransForm form(host, nullptr);
    form.show();
    const ObjectPointRecord& first = CurrentObject->Points->Points.front();
    const ImagePointRecord& image = CurrentImage->ImagePoints->Points.front();
    const struct {
        QTreeWidget* list;
        int column;
        double value;
        int decimals;
    } cells[] = {
        {form.ListView2, 1, image.X, 3},
        {form.ListView2, 2, image.Y, 3},
        {form.ListView3DCoords, 1, first.X, 1},
        {form.ListView3DCoords, 2, first.Y, 1},
        {form.ListView3DCoords, 3, first.Z, 1},
    };
    for (const auto& c : cells) {
        const QTreeWidgetItem* row = c.list->topLevelItem(0);
        ASSERT_TRUE(row);
        const QString text = row->text(c.column);
        EXPECT_EQ(text.size(), 12) << text.toStdString();
        EXPECT_EQ(text.trimmed(), QString::number(c.value, 'f', c.decimals)) << text.toStdString();
        EXPECT_EQ(row->textAlignment(c.column), int(Qt::AlignRight | Qt::AlignVCenter)) << c.column;
    }
}

// The transformation dialog's hints and Help; a dialog shown again shows the current image's
// orientation, not the one calculated before; with "Pixel" the principal distance is shown, read and
// stored as a number of pixels.
TEST(RectificationToolDialogs, PlaneTransformationHelpPixelsAndTheOrientationShown)
{
    AppEnvironment environment;
    struct HelpHost : RectToolsHost {
        void OpenManualAt(const QString&, const QString& topic) override { topics << topic; }
        QStringList topics;
    } host;
    DialogScript dialogs;
    ReportFolder = environment.data().path();
    LayoutSettings.MetricUnitsImage = 1;  // mm
    LayoutSettings.MetricUnitsObject = 1;
    LayoutSettings.DecimalsImage = 3;
    TImageRecord* image = rectToolsPlaneScene();
    image->Orientation.Interior.Px = 0.001;
    TImageTransForm form(host, nullptr);
    form.show();
    EXPECT_EQ(form.SpeedButton1->toolTip(), QStringLiteral("Automatische Punktübertragung an/aus"));
    EXPECT_EQ(form.BitBtn8->toolTip(), QStringLiteral("markiert und überträgt alle Punkte"));
    ASSERT_TRUE(form.BitBtn2);
    EXPECT_EQ(form.BitBtn2->text(), QStringLiteral("Help"));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(host.topics, QStringList{QStringLiteral("Entzerrung_Transformationen")});

    // The camera calculated from the fit, then the dialog shown again on a moved image.
    QTest::mouseClick(form.ButtonCalculate, Qt::LeftButton);
    form.ComboBox5->setCurrentIndex(2);
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    EXPECT_NEAR(form.Working.X0, 12.0, 1e-2);
    form.hide();
    image->Orientation.Exterior.X0 = 99.0;
    form.show();
    EXPECT_EQ(form.Edit13->text(), FormatValueUnit(99.0, LengthFamily, 1, 0, LayoutSettings.DecimalsObject + 2, true));

    // In pixels: -0.15 mm at 0.001 mm are -150 pixels, and -150 typed there is stored as -0.15 mm.
    struct Case {
        bool pixels;
        const char* typed;
        double stored;
    } cases[] = {{true, "-150", -0.15}, {true, "-120.5", -0.1205}, {false, "-0.2 mm", -0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form.CheckBox3->setChecked(c.pixels);
        form.CheckBox3Click();
        if (c.pixels && image->Orientation.Interior.Ck == -0.15)
            EXPECT_EQ(form.Edit1->text(), QStringLiteral("-150.000"));
        form.Edit1->setText(QString::fromLatin1(c.typed));
        dialogs.Press(mrYes);  // "Assign transformation parameters to current image?"
        form.BitBtn6Click();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_NEAR(image->Orientation.Interior.Ck, c.stored, 1e-12);
    }
    ReportFolder.clear();
}

// The facade's wall as a user takes it: image 7, the control points on the wall, plane "XZ". The
// object list fills under the hourglass; Assign stores the pose the picture was rendered with, in
// object coordinates; "Calibration" on this straight view says it cannot tell c and changes nothing.
TEST(RectificationToolDialogs, PlaneTransformationOnTheFacadeWall)
{
    AppEnvironment environment;
    RectToolsHost host;
    DialogScript dialogs;
    TempFolder folder;
    ASSERT_EQ(OpenFacadeCopy(folder), 0);
    TImageRecord* image = GetImageRecord(ProjectImages, 7);
    CurrentObject = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(image && CurrentObject);
    CurrentImage = image;
    const ExteriorOrientation truth = FacadeTrueOrientation(folder, 7);

    TImageTransForm form(host, nullptr);
    QList<int> cursors;  // the override cursor's shape while object rows are added, -1 for none
    QObject::connect(form.ListView3DCoords->model(), &QAbstractItemModel::rowsInserted, [&] {
        cursors << (QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1);
    });
    form.show();
    ASSERT_EQ(cursors.size(), 12);
    for (int shape : cursors)
        EXPECT_EQ(shape, int(Qt::WaitCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The balcony's targets 7 and 8 are not on the wall.
    for (int row = 0; row < form.ListView3DCoords->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = form.ListView3DCoords->topLevelItem(row);
        if (item->text(0) == QLatin1String("7") || item->text(0) == QLatin1String("8"))
            item->setCheckState(0, Qt::Unchecked);
    }
    EXPECT_EQ(form.Label6->text(), QStringLiteral("4 Points"));
    form.ComboBox4->setCurrentIndex(1);
    emit form.ComboBox4->activated(1);
    QTest::mouseClick(form.ButtonCalculate, Qt::LeftButton);
    EXPECT_EQ(form.Label10->text(), QStringLiteral("0"));
    form.ComboBox5->setCurrentIndex(2);
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    dialogs.Press(mrYes);  // "Assign transformation parameters to current image?"
    QTest::mouseClick(form.BitBtn6, Qt::LeftButton);
    const ExteriorOrientation& stored = image->Orientation.Exterior;
    EXPECT_NEAR(stored.X0, truth.X0, 5.0);
    EXPECT_NEAR(stored.Y0, truth.Y0, 5.0);
    EXPECT_NEAR(stored.Z0, truth.Z0, 5.0);
    EXPECT_NEAR(stored.Omega, truth.Omega, 5e-4);
    EXPECT_NEAR(stored.Phi, truth.Phi, 5e-4);
    EXPECT_NEAR(stored.Kappa, truth.Kappa, 5e-4);

    const QString X0 = form.Edit13->text(), c = form.Edit1->text();
    form.CheckBox2->setChecked(true);
    dialogs.shown.clear();
    dialogs.Press(mrOK);
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Calculation error\n2010")});
    EXPECT_EQ(form.Edit13->text(), X0);
    EXPECT_EQ(form.Edit1->text(), c);
    CloseFacadeCopy();
}

TEST(RectificationToolDialogs, PlaneTransformationWithoutImageCannotCalculate)
{
    AppEnvironment environment;
    RectToolsHost host;
    TImageTransForm form(host, nullptr);
    form.show();
    EXPECT_FALSE(form.ButtonCalculate->isEnabled());
}

// Image 4 (or the number given): a grey 120 x 80 picture of 0.01 pixels (or the size given) with
// radial distortion A1 0.003.
TImageRecord* rectToolsDistortedImage(int number = 4, double pixel = 0.01, TmcmImageFormat format = IF_GREY8)
{
    auto source = std::make_unique<TImageRecord>();
    source->ImageNumber = number;
    InteriorOrientation& io = source->Orientation.Interior;
    io.Px = io.Py = pixel;
    io.Sx = 120;
    io.Sy = 80;
    io.A1 = 0.003;
    SetImageToPixelTransform(120, 80, source->Orientation.ImageToPixel, pixel, pixel);
    source->Picture = std::make_unique<TmcmImage>(120, 80, format);
    if (format == IF_GREY8)
        source->Picture->SetGreyPalette();
    source->Picture->Fill(ComposeColor(150, 150, 150));
    TImageRecord* image = source.get();
    AddImageRecord(ProjectImages, std::move(source), false);
    return image;
}

TEST(RectificationToolDialogs, DistortionFreeTrackBarsCreateAndRestore)
{
    AppEnvironment environment;
    RectToolsHost host;
    DialogScript dialogs;
    LayoutSettings.ImageCorrections = DistortionAll;
    TImageRecord* image = rectToolsDistortedImage();
    {
        TDistFreeForm form(host, nullptr);
        form.show();
        ASSERT_EQ(form.Images->count(), 1);
        form.Images->setCurrentRow(0);
        form.ModeButtons[1]->click();
        EXPECT_TRUE(form.ManualGroup->isEnabled());
        form.TrackBars[0]->setValue(25);
        EXPECT_EQ(form.ValueEdits[0]->text(), QStringLiteral("0.00002500"));
        EXPECT_DOUBLE_EQ(image->Orientation.Interior.A1, 2.5e-5);

        // Nothing checked: Create asks nothing and makes nothing.
        QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
        EXPECT_EQ(ProjectImages.Count(), 1);
        EXPECT_TRUE(dialogs.shown.isEmpty());

        form.Images->item(0)->setCheckState(Qt::Checked);
        form.ModeButtons[0]->click();
        dialogs.Press(mrYes);
        QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
        ASSERT_EQ(ProjectImages.Count(), 2);
        TImageRecord* made = ProjectImages.Object(1) == image ? ProjectImages.Object(0) : ProjectImages.Object(1);
        EXPECT_EQ(made->ImageFile, QStringLiteral("Image 4 Distortion-free"));
        EXPECT_EQ(made->Orientation.Interior.A1, 0.0);
        EXPECT_EQ(made->Picture->Width(), 120);
        image->Orientation.Interior.A1 = 0.9;  // switched by the dialog meanwhile
    }
    EXPECT_EQ(image->Orientation.Interior.A1, 0.003);
}

// An output side above 20000 pixels is refused in a box whose Help opens the dialog's manual page,
// by Preview as by Create.
TEST(RectificationToolDialogs, DistortionFreeSizeBeyondTheLimitIsSaidWithHelp)
{
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "Create" : "Preview");
        AppEnvironment environment;
        RectToolsHost host;
        DialogScript dialogs;
        LayoutSettings.ImageCorrections = DistortionAll;
        rectToolsDistortedImage();
        TDistFreeForm form(host, nullptr);
        form.show();
        form.Images->setCurrentRow(0);
        form.SizeButtons[3]->click();  // "Manually": 300 mm at 0.01 mm are 30000 pixels
        const char* extents[4] = {"-150", "-0.3", "150", "0.3"};
        for (int k = 0; k < 4; ++k)
            form.ExtentEdits[size_t(k)]->setText(QString::fromLatin1(extents[k]));
        form.Images->item(0)->setCheckState(Qt::Checked);
        QStringList buttons;
        if (create)
            dialogs.Press(mrYes);  // "Create  1  images?"
        dialogs.Then([&buttons](QDialog& dialog) {
            auto& box = dynamic_cast<TMessageForm1&>(dialog);
            for (int i = 0; i < box.ButtonCount(); ++i)
                buttons << box.Button(i)->text().remove(QLatin1Char('&'));
            box.done(mrOK);
        });
        QTest::mouseClick(create ? form.ButtonCreate : form.ButtonPreview, Qt::LeftButton);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Maximum permitted image size exceeded")));
        EXPECT_TRUE(buttons.contains(QStringLiteral("Help"))) << buttons.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Entzerrung_Verzeichnungsfrei"));
        EXPECT_TRUE(form.ResultView->pixmap().isNull());
        EXPECT_EQ(ProjectImages.Count(), 1);
    }
}

// An output whose picture data exceeds the limit (sides within 20000) is refused with the same
// message, and the next checked image is still made.
TEST(RectificationToolDialogs, DistortionFreeDataBeyondTheLimitIsRefusedAndTheNextMade)
{
    struct Case {
        const char* name;
        TmcmImageFormat format;
        const char* half;  // of the manual extent, mm: at 0.01 mm a pixel
    };
    const Case cases[] = {
        {"grey 18000 x 18000", IF_GREY8, "90"},
        {"colour 9000 x 9000", IF_RGB24, "45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppEnvironment environment;
        RectToolsHost host;
        DialogScript dialogs;
        LayoutSettings.ImageCorrections = DistortionAll;
        rectToolsDistortedImage(4, 0.01, c.format);
        rectToolsDistortedImage(5, 1.0, c.format);  // the same extent in 180 or 90 pixels a side
        TDistFreeForm form(host, nullptr);
        form.show();
        ASSERT_EQ(form.Images->count(), 2);
        form.Images->setCurrentRow(1);
        form.SizeButtons[3]->click();
        const QString half = QString::fromLatin1(c.half);
        const QString extents[4] = {QLatin1Char('-') + half, QLatin1Char('-') + half, half, half};
        for (int k = 0; k < 4; ++k)
            form.ExtentEdits[size_t(k)]->setText(extents[k]);
        for (int row : {0, 1})
            form.Images->item(row)->setCheckState(Qt::Checked);
        dialogs.Press(mrYes).Press(mrOK);  // "Create  2  images?", then the refusal of image 4
        QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Maximum permitted image size exceeded")).size(), 1);
        ASSERT_EQ(ProjectImages.Count(), 3);
        const TImageRecord* made = ProjectImages.Object(2);
        EXPECT_EQ(made->ImageFile, QStringLiteral("Image 5 Distortion-free"));
        ASSERT_TRUE(made->Picture);
        EXPECT_EQ(made->Picture->Width(), 2 * half.toInt());
    }
}

// A picture that cannot be made for want of memory is named with the dialog's help, and the next
// checked image is still made; the source keeps its picture.
TEST(RectificationToolDialogs, DistortionFreePictureWithoutMemoryIsSaidAndTheNextMade)
{
    AppEnvironment environment;
    RectToolsHost host;
    DialogScript dialogs;
    LayoutSettings.ImageCorrections = DistortionAll;
    TImageRecord* refused = rectToolsDistortedImage(4, 0.01);  // 74 x 74 pixels of the extent
    rectToolsDistortedImage(5, 0.1);                            // 7 x 7
    TDistFreeForm form(host, nullptr);
    form.show();
    ASSERT_EQ(form.Images->count(), 2);
    form.Images->setCurrentRow(1);
    form.SizeButtons[3]->click();
    const char* extents[4] = {"-0.37", "-0.37", "0.37", "0.37"};
    for (int k = 0; k < 4; ++k)
        form.ExtentEdits[size_t(k)]->setText(QString::fromLatin1(extents[k]));
    for (int row : {0, 1})
        form.Images->item(row)->setCheckState(Qt::Checked);
    RefusedPictureSize shortMemory(74, 74);
    QStringList buttons;
    dialogs.Press(mrYes).Then([&buttons](QDialog& dialog) {
        auto& box = dynamic_cast<TMessageForm1&>(dialog);
        for (int i = 0; i < box.ButtonCount(); ++i)
            buttons << box.Button(i)->text().remove(QLatin1Char('&'));
        box.done(mrOK);
    });
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(shortMemory.Refused(), 1);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Not enough memory for an image of 74 x 74 pixels")).size(), 1);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Help"))) << buttons.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Entzerrung_Verzeichnungsfrei"));
    ASSERT_EQ(ProjectImages.Count(), 3);
    const TImageRecord* made = ProjectImages.Object(2);
    EXPECT_EQ(made->ImageFile, QStringLiteral("Image 5 Distortion-free"));
    ASSERT_TRUE(made->Picture);
    EXPECT_EQ(made->Picture->Width(), 7);
    ASSERT_TRUE(refused->Picture);
    EXPECT_EQ(refused->Picture->Width(), 120);
}

}  // namespace
