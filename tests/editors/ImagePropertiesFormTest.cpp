// The image dialogs driven offscreen: the image properties dialog on the demo project and on small
// images, the time stamp, unit transformation and point editor dialogs, and the image assignments.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QImage>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <climits>
#include <cmath>
#include <functional>
#include <set>

#include "AssignmentForm.h"
#include "CameraRecord.h"
#include "Contour.h"
#include "EditorTestSupport.h"
#include "ImagePointEditForm.h"
#include "ImagePointModel.h"
#include "FakeServices.h"
#include "FilterPointsForm.h"
#include "ImageCoordTransformForm.h"
#include "ImagePropertiesForm.h"
#include "Rotations.h"
#include "SelectionForm.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "PictureMakers.h"
#include "ModalAnswers.h"
#include "NormalImages.h"
#include "DistortionFree.h"
#include "OrientationRules.h"
#include "OrientationUnitForm.h"
#include "PointMakers.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "TimeStampForm.h"
#include "WidgetChecks.h"

namespace {

// Copies the plain files of one fixture folder into another, so a test can read and write a
// project without changing the fixtures. Subfolders are not walked, because the iterator gets
// QDir::Files and no Subdirectories flag.
void CopyFixtureFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        // QFile::copy does not overwrite an existing target, so the destination should be a fresh
        // folder. A failed copy is not reported here; it shows up later when the project is read.
        QFile::copy(it.filePath(), QDir(to).filePath(it.fileName()));
        // Gives the owner read and write rights on the copy, because a copied file can keep the
        // source's read-only permissions and the tests save projects into this folder.
        QFile(QDir(to).filePath(it.fileName())).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Fixture for the image dialogs: it builds images in ProjectImages, runs a dialog modally with a
// scripted driver, and offers helpers for renaming and for reading point numbers. The nested hook
// is a member, so a driver can swap it between steps of one dialog run.
class ImagePropertiesFormTest : public EditorTest {
protected:
    // Adds an image with number number and a file name in the temporary folder (no file is
    // written). When points is positive it also adds that many image points: point k gets number k
    // at x = 0.1k, y = -0.1k, so three points lie at (0.1, -0.1), (0.2, -0.2) and (0.3, -0.3).
    // Returns the record, which the project list now owns.
    TImageRecord* AddImage(int number, int points = 0)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = temp.file(QStringLiteral("image%1.png").arg(number));
        if (points > 0) {
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            for (int k = 1; k <= points; ++k)
                AddPointXY(*image->ImagePoints, ImagePointAt(k * 0.1, -k * 0.1, k));
        }
        // The raw pointer is taken before the move, because image is empty once it is handed to
        // AddImageRecord. From then on the list keeps the record alive.
        TImageRecord* raw = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return raw;
    }
    // Runs the dialog modally; drive answers it. Message boxes and file dialogs go to the answers,
    // other dialogs opened from it to nested.
    int Run(QDialog& dialog, ModalAnswers& answers, const std::function<void()>& drive)
    {
        // Every dialog shown during the run passes through this hook. Comparing addresses
        // separates the dialog under test, which is driven once, from the dialogs it opens, which
        // go to nested when it is set and are otherwise left alone. drive is captured by value, so
        // the stored hook does not refer to the caller's temporary function after Run returns.
        answers.other = [this, &dialog, drive](QDialog& shown) {
            if (&shown == &dialog)
                drive();
            else if (nested)
                nested(shown);
        };
        // Returns the dialog's modal result, for example mrOK after the OK button or mrCancel
        // after Close; the tests compare it.
        return RunModal(dialog);
    }
    // Handler for dialogs opened from the dialog under test. It stays set between steps and cases
    // until a test replaces or clears it, so a handler set for one step also sees the dialogs of
    // later steps.
    std::function<void(QDialog&)> nested;
    // Renames the current image to a full name typed into the edit, through a save dialog that saves
    // under it or is cancelled.
    void rename(TImagePropertiesForm& form, bool save)
    {
        // Rename needs a picture in memory; an 8 x 8 grey picture is enough for the save path.
        CurrentImage->Picture = MakeGreyPicture(8, 8);
        QMdiArea area;
        // The manager exists only during this call. Its SaveDialog hook takes the place of the
        // file dialog: it writes target as the chosen name and returns save, so false acts as a
        // cancelled save.
        TImageWindowManager manager(&area, nullptr);
        const QString target = temp.file(QStringLiteral("renamed.png"));
        manager.SaveDialog = [&](const TImageRecord&, const QString&, QString& chosen) {
            chosen = target;
            return save;
        };
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageImage);
        form.EditFileName->setText(target);  // a full name typed, saved as typed
        form.Button7->click();
        // With save true the image must now point at target. With save false its file name is
        // unchanged, so the comparison must come out false.
        EXPECT_EQ(CurrentImage->ImageFile == target, save);
    }
    // Collects the image's point numbers into a set, so the comparison ignores list order and
    // duplicates. The image must have a point list.
    std::set<int> Numbers(const TImageRecord& image) const
    {
        std::set<int> n;
        for (const ImagePointRecord& p : image.ImagePoints->Points)
            n.insert(p.PointNumber);
        return n;
    }
};

// Reads the demo project from a writable copy, then checks the image size, navigation by ">",
// header sorting, deleting selected points, and that a c typed on the interior page is dropped by
// Close while the deletions stay.
TEST_F(ImagePropertiesFormTest, DemoProjectRoad)
{
    const QString demo = temp.file(QStringLiteral("demo"));
    QDir().mkpath(demo);
    CopyFixtureFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), demo);
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->AccessValidated = true;
    int status = 0;
    ReadProjectFile(CurrentProject.get(), QDir(demo).filePath(QStringLiteral("demo.tvj")), status, false);
    // A status above zero means the project did not read; zero or below lets the test go on.
    ASSERT_LE(status, 0);
    ASSERT_EQ(ProjectImages.Count(), 4);
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        // Loads each image's data and then its picture, so the image page can show pixel sizes
        // such as 800 x 600.
        LoadProjectImage(i, true, true, flags, false);
        ASSERT_TRUE(LoadImagePicture(*ProjectImages.Object(i)));
    }
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    // More than four points are needed: two are deleted, and the list must still hold points to
    // sort and check afterwards.
    ASSERT_TRUE(first && first->ImagePoints && first->ImagePoints->Points.size() > 4);
    const size_t pointCount = first->ImagePoints->Points.size();
    // Kept to show at the end that Close discards the c typed on the interior page.
    const double ck = first->Orientation.Interior.Ck;
    CurrentImage = first;

    ModalAnswers answers;
    TImagePropertiesForm form;
    std::set<int> deleted;
    const int result = Run(form, answers, [&] {
        EXPECT_EQ(form.LabelSize->text(), QStringLiteral("800 x 600"));
        // Four presses of ">" over the four images go all the way round and land on the first
        // image again, as the two checks below require.
        for (int k = 0; k < 4; ++k)
            form.SpeedButton3->click();
        EXPECT_EQ(CurrentImage, first);
        EXPECT_EQ(form.Edit34->text(), QStringLiteral("1"));

        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        form.ListView1->header()->setSortIndicator(1, Qt::AscendingOrder);  // as a click on "x'"
        TImagePointModel& model = *form.PointModel;
        // Starts below any x, so the first row always passes; each following row must have an x no
        // smaller than the row before.
        double lastX = -1e30;
        for (int r = 0; r < model.rowCount(); ++r) {
            // PointIndex maps a displayed row to its index in the image's point list, so the check
            // reads the stored coordinate, not the shown text.
            const double x = first->ImagePoints->Points[size_t(model.PointIndex(r))].X;
            EXPECT_GE(x, lastX);
            lastX = x;
        }
        form.SelectRows({0, 1});
        // The numbers are collected before Delete, because afterwards these indices point at other
        // points or past the end of the list.
        for (int index : model.PointIndices({0, 1}))
            deleted.insert(first->ImagePoints->Points[size_t(index)].PointNumber);
        // Delete asks once for all selected rows, and the answers object records that question.
        form.Loeschen1->trigger();

        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        QLineEdit* edit = form.InteriorEdits[EditCk];
        edit->selectAll();
        // The selected text is replaced by 55. This edit shows c without its minus sign and c is
        // stored negative, so the copy holds -55 once the page change reads the edit.
        QTest::keyClicks(edit, QStringLiteral("55"));
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
        EXPECT_DOUBLE_EQ(form.State().Copy.Interior.Ck, -55.0);
        form.BitBtn2->click();  // Close
    });
    // Close ends the dialog with mrCancel.
    EXPECT_EQ(result, mrCancel);
    ASSERT_EQ(deleted.size(), 2u);
    // Two rows give one question: the deletion asks once per action, not once per point.
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Delete all selected points?")});

    // The same form object is shown again on the first image, to see that the point list now has
    // two rows fewer.
    CurrentImage = first;
    Run(form, answers, [&] {
        EXPECT_EQ(form.PointModel->rowCount(), int(pointCount - 2));
        form.BitBtn2->click();
    });
    EXPECT_EQ(first->ImagePoints->Points.size(), pointCount - 2);
    for (int number : deleted)
        EXPECT_EQ(IndexOfPointXY(*first->ImagePoints, number), -1);
    // The c typed as 55 never reached the image, because the dialog was closed and not accepted.
    EXPECT_DOUBLE_EQ(first->Orientation.Interior.Ck, ck);
}

// Return in the number field jumps to the typed image and asks nothing (no button takes the Return);
// a palette picture's histogram shows its three channels, not red as grey.
TEST_F(ImagePropertiesFormTest, ReturnInTheNumberFieldJumpsAndAPalettePictureShowsThreeChannels)
{
    TImageRecord* one = AddImage(1);
    TImageRecord* two = AddImage(2);
    // A 4 x 2 picture with a 256-entry palette. Only entries 0 and 1 are used; all others stay 0.
    auto picture = std::make_unique<TmcmImage>(4, 2, IF_PAL8);
    std::vector<std::uint32_t> palette(256, 0);
    palette[0] = 0x0000FF;  // red
    palette[1] = 0xFF0000;  // blue
    picture->SetPalette(palette);
    // Pixel values alternate 0, 1, 0, 1 along each row, so both colours occur in every row.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture->ScanLine(y)[x] = std::uint8_t(x % 2);
    two->Picture = std::move(picture);
    CurrentImage = one;
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageImage);
        form.Edit34->setText(QStringLiteral("2"));
        // Return in the number edit moves straight to image 2. No default button takes the key, so
        // no OK or Close happens.
        QTest::keyClick(form.Edit34, Qt::Key_Return);
        EXPECT_EQ(CurrentImage, two);
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        // Builds the histogram of the picture now shown.
        form.Button1->click();
        // Per channel (red, green, blue): minimum, then maximum.
        const QStringList minima = {form.HistogramLabels[0]->text(), form.HistogramLabels[1]->text(),
                                    form.HistogramLabels[2]->text()};
        const QStringList maxima = {form.HistogramLabels[3]->text(), form.HistogramLabels[4]->text(),
                                    form.HistogramLabels[5]->text()};
        // With red and blue pixels side by side, red and blue each range from 0 to 255 and green
        // stays 0, so the maxima are 255, 0, 255. A picture read as grey from the red channel
        // alone would fill the columns differently.
        EXPECT_EQ(minima, QStringList({"0", "0", "0"}));
        EXPECT_EQ(maxima, QStringList({"255", "0", "255"}));
        form.BitBtn2->click();
    });
}

// OK stores the edited copy into the image. "<" on the first image wraps to the last. A number
// that another image holds is ignored; a free number is taken.
TEST_F(ImagePropertiesFormTest, OkStoresTheCopyAndRenumbersPreviousWrapsAround)
{
    TImageRecord* one = AddImage(1);
    AddImage(2);
    TImageRecord* three = AddImage(3);
    CurrentImage = one;
    ModalAnswers answers;
    TImagePropertiesForm form;
    const int result = Run(form, answers, [&] {
        // With three images, the image before image 1 is image 3.
        form.SpeedButton6->click();  // previous of the first: the last
        EXPECT_EQ(CurrentImage, three);
        EXPECT_EQ(form.Edit34->text(), QStringLiteral("3"));
        form.Edit34->setText(QStringLiteral("1"));
        QTest::keyClick(form.Edit34, Qt::Key_Return);
        EXPECT_EQ(CurrentImage, one);
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        // The edit is cleared and then typed into, so the dialog counts it as typed and reads it
        // back on OK.
        form.InteriorEdits[EditCk]->setText(QString());
        QTest::keyClicks(form.InteriorEdits[EditCk], QStringLiteral("5.0"));
        form.InteriorEdits[EditFocal]->setText(QString());
        // A focal length of 0 is typed, and afterwards the image holds 5, the size of the c typed
        // as 5.0.
        QTest::keyClicks(form.InteriorEdits[EditFocal], QStringLiteral("0"));
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageImage);
        // Edit1 holds the image number, and 2 belongs to the second image.
        form.Edit1->setText(QStringLiteral("2"));  // taken: ignored on OK
        form.BitBtn1->click();
    });
    EXPECT_EQ(result, mrOK);
    // c typed as 5.0 is stored as -5.0, the same sign rule as in the demo project test.
    EXPECT_DOUBLE_EQ(one->Orientation.Interior.Ck, -5.0);
    EXPECT_DOUBLE_EQ(one->Orientation.Interior.Focal, 5.0);
    EXPECT_EQ(one->ImageNumber, 1);

    CurrentImage = one;
    Run(form, answers, [&] {
        // The second run uses the same form. 9 is free, so OK renumbers image 1 and the project
        // list finds it under 9.
        form.Edit1->setText(QStringLiteral("9"));
        form.BitBtn1->click();
    });
    EXPECT_EQ(one->ImageNumber, 9);
    EXPECT_EQ(GetImageRecord(ProjectImages, 9), one);
}

// "+" offers the first free number above the image's; past the largest Integer there is none, which
// it says instead of offering a wrapped negative number.
// OK reads back only the orientation edits typed in: with angles shown in degrees, minutes and seconds
// the untouched angles keep every digit, not the whole seconds they show.
TEST_F(ImagePropertiesFormTest, OkReadsBackOnlyTheOrientationEditsTypedIn)
{
    TImageRecord* image = AddImage(1);
    ExteriorOrientation& eo = image->Orientation.Exterior;
    // These angles have more digits than a degrees, minutes and seconds display keeps, so any
    // read-back of the shown text would change them.
    eo.Omega = 0.0123456789012;
    eo.Phi = -0.2345678901234;
    eo.Kappa = 1.3456789012345;
    // Recomputes the rotation matrix from the three angles, so the record is consistent before the
    // dialog shows it.
    RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
    CurrentImage = image;
    LayoutSettings.AngleUnits = 3;  // dms
    LayoutSettings.MetricUnitsObject = 1;  // mm
    ModalAnswers answers;
    TImagePropertiesForm form;
    const int result = Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
        form.ExteriorEdits[0]->setText(QString());
        // Only X0 is typed; the three angle edits are left untouched and must not be read back.
        QTest::keyClicks(form.ExteriorEdits[0], QStringLiteral("5"));
        form.BitBtn1->click();
    });
    EXPECT_EQ(result, mrOK);
    EXPECT_DOUBLE_EQ(eo.X0, 5.0);
    // Exact equality, not a tolerance: the angles must be the stored doubles bit for bit.
    EXPECT_EQ(eo.Omega, 0.0123456789012);
    EXPECT_EQ(eo.Phi, -0.2345678901234);
    EXPECT_EQ(eo.Kappa, 1.3456789012345);
}

// The "+" button offers the next free number above the image's own, skipping numbers in use. When
// the range of int is used up it says so instead.
TEST_F(ImagePropertiesFormTest, NextFreeImageNumberEndsAtTheLargestInteger)
{
    // Image INT_MAX - 1 (2147483646) stays in the project for all cases, so the search upward from
    // INT_MAX - 2 has to skip it and offer 2147483647.
    AddImage(INT_MAX - 1);
    struct Case {
        int image;
        // A nullptr here means no number is offered and a message explains why.
        const char* offered;  // nullptr: none, said
    } cases[] = {
        {1, "2"},
        {INT_MAX - 2, "2147483647"},  // 2147483646 is taken
        {INT_MAX, nullptr},
    };
    // Each case adds its own current image and removes it at the end, so the cases do not see each
    // other's numbers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        CurrentImage = AddImage(c.image);
        ModalAnswers answers;
        TImagePropertiesForm form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageImage);
            // before is kept so the edit can be restored and Close leaves nothing typed.
            const QString before = form.Edit1->text();
            form.BitBtn3->click();
            if (c.offered) {
                EXPECT_EQ(form.Edit1->text(), QString::fromLatin1(c.offered));
                EXPECT_TRUE(answers.messages.isEmpty());
            } else {
                // When no number is offered, the edit keeps its text and one message names the
                // upper end.
                EXPECT_EQ(form.Edit1->text(), before);
                EXPECT_EQ(answers.messages, QStringList{QStringLiteral("No free number: numbers end at 2147483647")});
            }
            // Puts the original number back before Close.
            form.Edit1->setText(before);
            form.BitBtn2->click();
        });
        // Removes this case's image from the project list, so the next case finds only image
        // INT_MAX - 1 besides its own.
        DeleteImageRecord(ProjectImages, ProjectImages.IndexOfObject(CurrentImage));
        CurrentImage = nullptr;
    }
}

// The four Image-page edits show 6 decimals in the image unit: OK, a page change and back, ">" and "<"
// with nothing typed leave the pixel size and format exactly as stored; a value typed is taken.
TEST_F(ImagePropertiesFormTest, ImagePageKeepsTheStoredSizesUnlessTyped)
{
    // Each unit runs once with nothing typed and once with the pixel height typed as 0.0052 mm
    // expressed in that unit, which is 0.0000052 in unit 2 and 0.0000000052 in unit 3.
    const struct {
        int unit;
        const char* typedPy;  // 0.0052 mm in the unit, empty: nothing typed
    } cases[] = {{1, ""}, {2, ""}, {3, ""}, {1, "0.0052"}, {2, "0.0000052"}, {3, "0.0000000052"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " typed '" << c.typedPy << "'");
        CurrentImage = nullptr;
        // The current image is cleared first, then the list, so nothing refers to a deleted
        // record.
        ClearImageList(ProjectImages);
        LayoutSettings.MetricUnitsImage = uint8_t(c.unit);
        TImageRecord* image = AddImage(1);
        AddImage(2);
        InteriorOrientation& io = image->Orientation.Interior;
        // 23.5 / 6000 is 0.0039166..., which a 6-decimal display shows as 0.003917. Read back,
        // that text would differ from the stored value, and the exact checks below would catch it.
        io.Px = 23.5 / 6000;
        io.Py = 0.00345;
        io.FormatWidth = 23.5;
        // Seven decimals, one more than the display shows, for the same reason.
        io.FormatHeight = 15.6789123;
        const InteriorOrientation before = io;
        CurrentImage = image;
        ModalAnswers answers;
        TImagePropertiesForm form;
        const int result = Run(form, answers, [&] {
            // An empty text means nothing is typed in this case.
            if (*c.typedPy) {
                // FormatEdits[1] is the edit that is read into Py, as the checks at the end show.
                form.FormatEdits[1]->clear();
                QTest::keyClicks(form.FormatEdits[1], QString::fromLatin1(c.typedPy));
            }
            // A page change and back, then ">" and "<" returning to the same image. Each step
            // could read back the shown text and must not.
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageImage);
            form.SpeedButton3->click();  // ">"
            form.SpeedButton6->click();  // "<"
            form.BitBtn1->click();
        });
        EXPECT_EQ(result, mrOK);
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(io.Px, before.Px);
        EXPECT_EQ(io.FormatWidth, before.FormatWidth);
        EXPECT_EQ(io.FormatHeight, before.FormatHeight);
        // A typed value is taken to within 1e-15 of 0.0052 mm; an untouched field must stay
        // exactly equal.
        if (*c.typedPy)
            EXPECT_NEAR(io.Py, 0.0052, 1e-15);
        else
            EXPECT_EQ(io.Py, before.Py);
    }
}

// A key typed in one interior edit reads back that edit only: the others keep their stored values
// however their display rounds them in the image unit.
TEST_F(ImagePropertiesFormTest, OneTypedInteriorEditLeavesTheOthersAsStored)
{
    // Each image unit is tried, because each value's display rounds differently per unit.
    for (const int unit : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "unit " << unit);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        LayoutSettings.MetricUnitsImage = uint8_t(unit);
        TImageRecord* image = AddImage(1);
        InteriorOrientation& io = image->Orientation.Interior;
        io.Ck = -8.123456;
        io.Xh = 0.0123;
        io.Yh = -0.0456789;
        io.R0 = 5.43219;
        io.Focal = 8.25;
        // Many significant digits, far below the 6 decimals of a fixed display, so any read-back
        // would lose them.
        io.A2 = 1.234567890123456e-7;
        const InteriorOrientation before = io;
        CurrentImage = image;
        ModalAnswers answers;
        TImagePropertiesForm form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
            // Only A1 is typed; all other parameters must keep their exact stored values.
            form.InteriorEdits[EditA1]->clear();
            QTest::keyClicks(form.InteriorEdits[EditA1], QStringLiteral("0.5"));
            form.BitBtn1->click();
        });
        EXPECT_EQ(io.A1, 0.5);
        EXPECT_EQ(io.Ck, before.Ck);
        EXPECT_EQ(io.Xh, before.Xh);
        EXPECT_EQ(io.Yh, before.Yh);
        EXPECT_EQ(io.R0, before.R0);
        EXPECT_EQ(io.Focal, before.Focal);
        EXPECT_EQ(io.A2, before.A2);
    }
}

// The interior lengths and the image page's pixel size show the bare number in the image unit (the
// exterior edits carry the unit name) and read back, typed as shown, the values they show.
TEST_F(ImagePropertiesFormTest, InteriorLengthsShowTheBareNumberInTheImageUnitAndReadBackAsShown)
{
    // In unit 1 the edits show the stored values unchanged. In unit 0 each shows 1000 times the
    // stored value: c = -8.123456 shows as -8123.456000 and the pixel size 0.00345 as 3.450000.
    const struct {
        int unit;
        // Expected edit texts, in the order of the edits array below.
        const char* texts[5];  // c, x'o, y'o, r0, f
        const char* pixelSize;
    } cases[] = {{1, {"-8.123456", "0.012300", "-0.045679", "5.4321", "8.2500"}, "0.003450"},
                 {0, {"-8123.456000", "12.300000", "-45.679000", "5432.1000", "8250.0000"}, "3.450000"}};
    // Interior edit slots, checked in step with the texts of each case.
    const int edits[] = {EditCk, EditXh, EditYh, EditR0, EditFocal};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        LayoutSettings.MetricUnitsImage = uint8_t(c.unit);
        TImageRecord* image = AddImage(1);
        InteriorOrientation& io = image->Orientation.Interior;
        io.Ck = -8.123456;
        io.Xh = 0.0123;
        io.Yh = -0.045679;
        io.R0 = 5.4321;
        io.Focal = 8.25;
        // A pixel size whose shown text has enough digits to give back the stored value within
        // 1e-15.
        io.Px = 0.00345;
        const InteriorOrientation before = io;
        CurrentImage = image;
        ModalAnswers answers;
        TImagePropertiesForm form;
        const int result = Run(form, answers, [&] {
            QLineEdit* px = form.FormatEdits[0];
            EXPECT_EQ(px->text(), QString::fromLatin1(c.pixelSize));
            const QString pxShown = px->text();
            // The shown text is typed back in, so the edit counts as typed and OK must read it
            // back to the same value.
            px->clear();
            QTest::keyClicks(px, pxShown);
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
            for (int k = 0; k < 5; ++k) {
                QLineEdit* edit = form.InteriorEdits[size_t(edits[k])];
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.texts[k])) << "edit " << edits[k];
                // Typed again as shown: read back on OK.
                const QString shown = edit->text();
                edit->clear();
                QTest::keyClicks(edit, shown);
            }
            form.BitBtn1->click();
        });
        EXPECT_EQ(result, mrOK);
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        // A tolerance is used because the values went through text. The prepared values have few
        // enough digits to survive within 1e-12.
        EXPECT_NEAR(io.Ck, before.Ck, 1e-12);
        EXPECT_NEAR(io.Xh, before.Xh, 1e-12);
        EXPECT_NEAR(io.Yh, before.Yh, 1e-12);
        EXPECT_NEAR(io.R0, before.R0, 1e-12);
        EXPECT_NEAR(io.Focal, before.Focal, 1e-12);
        EXPECT_NEAR(io.Px, before.Px, 1e-15);
    }
}

// At the dialog's own size every exponent edit shows its whole text, the rotation matrix all nine
// values and the parameter grid all rows of each kind, without scrolling or header cells; the
// dialog fits a 1366 x 768 screen.
TEST_F(ImagePropertiesFormTest, OrientationPagesShowTheirNumbersWholeAtTheDialogsSize)
{
    // Long negative exponents and large angles make the widest texts these pages can show.
    TImageRecord* image = AddImage(1);
    InteriorOrientation& io = image->Orientation.Interior;
    io.K0 = -1.23456789e-5;
    io.A1 = -2.3456789e-8;
    io.A7 = -9.87654321e-30;
    io.B1 = -1.5e-6;
    io.C3 = -4.25e-7;
    ExteriorOrientation& eo = image->Orientation.Exterior;
    eo.Omega = -0.7;
    eo.Phi = 0.56;
    eo.Kappa = -2.5;
    RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        // The dialog must fit a 1366 x 768 screen; 40 pixels of height are kept free for the title
        // bar and a task bar.
        EXPECT_LE(form.width(), 1366);
        EXPECT_LE(form.height(), 768 - 40);  // the title bar and a task bar beside it
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        for (int k = EditK0; k <= EditC3; ++k)
            EXPECT_EQ(TextCutOff(*form.InteriorEdits[size_t(k)]), "") << "edit " << k;
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
        EXPECT_EQ(CellsCutOff(*form.StringGrid3), "");
        // Each transform kind changes the number of grid rows, and each must show all of them.
        for (const int kind : {GridPixel, GridProjective, GridProjective3D}) {
            form.ComboBox1->setCurrentIndex(kind);
            EXPECT_EQ(form.StringGrid1->rowCount(), TransformGridRowCount(kind));
            EXPECT_EQ(CellsCutOff(*form.StringGrid1), "") << "kind " << kind;
        }
        form.BitBtn2->click();
    });
}

TEST_F(ImagePropertiesFormTest, InvalidInputKeepsThePageAndTheDialog)
{
    CurrentImage = AddImage(1);
    ModalAnswers answers;
    // Message boxes are answered with OK, as the "Invalid input" notice needs.
    answers.messageResult = mrOK;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.FormatEdits[0]->clear();
        // Letters in the pixel-size edit are not a number.
        QTest::keyClicks(form.FormatEdits[0], QStringLiteral("abc"));
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        // The page change is refused and the image page stays, with one "Invalid input".
        EXPECT_EQ(form.PageControl1->currentIndex(), int(TImagePropertiesForm::PageImage));
        form.BitBtn1->click();
        // OK is refused as well: a second message appears and the dialog is still open.
        EXPECT_TRUE(form.isVisible());
        form.BitBtn2->click();
    });
    // Exactly two messages: one from the page change and one from OK.
    EXPECT_EQ(answers.messages, (QStringList{QStringLiteral("Invalid input"), QStringLiteral("Invalid input")}));
}

// The number edit takes only what the project file keeps: 0 or -1 (the reader renumbers such an image
// to 1 and loses its image points), letters and an empty edit keep the dialog open with "Invalid input"
// and the image's number. An accepted number comes back from a save with the image's points.
TEST_F(ImagePropertiesFormTest, ImageNumbersTheProjectCannotHoldAreRefusedAcceptedOnesSurviveASave)
{
    const QString demo = temp.file(QStringLiteral("demo"));
    QDir().mkpath(demo);
    CopyFixtureFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), demo);
    const QString projectFile = QDir(demo).filePath(QStringLiteral("demo.tvj"));
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->AccessValidated = true;
    int status = 0;
    ReadProjectFile(CurrentProject.get(), projectFile, status, false);
    ASSERT_LE(status, 0);
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, true, true, flags, false);
    TImageRecord* second = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(second && second->ImagePoints);
    const size_t points = second->ImagePoints->Points.size();
    ASSERT_GT(points, 0u);
    // The image numbers of all project images, recorded to show that no refused text renumbers any
    // image.
    const std::vector<int> numbersBefore = [] {
        std::vector<int> n;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            n.push_back(ProjectImages.Object(i)->ImageNumber);
        return n;
    }();

    {
        TImagePropertiesForm form;
        // 0 and -1 are numbers the project file cannot keep, and letters and an empty edit are no
        // number; each must be refused.
        for (const char* text : {"0", "-1", "abc", ""}) {
            SCOPED_TRACE(text);
            CurrentImage = second;
            ModalAnswers answers;
            answers.messageResult = mrOK;
            bool open = false;
            const int result = Run(form, answers, [&] {
                // The dialog is left on the exterior page, so the check below shows it jumps back
                // to the image page, where the number edit is.
                form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
                form.Edit1->setText(QString::fromLatin1(text));
                form.BitBtn1->click();  // OK
                // Read inside the driver, while the modal loop still runs, to see that OK did not
                // close the dialog.
                open = form.isVisible();
                EXPECT_EQ(form.PageControl1->currentIndex(), int(TImagePropertiesForm::PageImage));
                form.BitBtn2->click();  // Close
            });
            EXPECT_TRUE(open);
            EXPECT_EQ(result, mrCancel);
            EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
            EXPECT_EQ(second->ImageNumber, 2);
            // Moving on shows the message and stores nothing of the number either.
            ModalAnswers again;
            again.messageResult = mrOK;
            Run(form, again, [&] {
                form.Edit1->setText(QString::fromLatin1(text));
                form.SpeedButton3->click();
                form.BitBtn2->click();
            });
            // ">" also refuses the text with one message and stores no number.
            EXPECT_EQ(again.messages, QStringList{QStringLiteral("Invalid input")});
            EXPECT_EQ(second->ImageNumber, 2);
        }
        for (int i = 0; i < ProjectImages.Count(); ++i)
            EXPECT_EQ(ProjectImages.Object(i)->ImageNumber, numbersBefore[size_t(i)]);

        CurrentImage = second;
        ModalAnswers answers;
        // A free number is accepted, and OK returns mrOK.
        EXPECT_EQ(Run(form, answers, [&] {
                      form.Edit1->setText(QStringLiteral("7"));
                      form.BitBtn1->click();
                  }),
                  mrOK);
        EXPECT_EQ(second->ImageNumber, 7);
    }
    // The renumbered project is saved under a new name in the copied folder and read again below.
    const QString savedFile = QDir(demo).filePath(QStringLiteral("renumbered.tvj"));
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), savedFile, false), 0);

    // Resets the program's global state, so the image list read below comes from the saved file
    // alone.
    ResetProgramState();
    ApplicationSettings.CameraLibrary = temp.file(QStringLiteral("library/"));
    ApplicationSettings.UserDataDirectory = temp.file(QStringLiteral("data/"));
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->AccessValidated = true;
    ReadProjectFile(CurrentProject.get(), savedFile, status, false);
    ASSERT_LE(status, 0);
    flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        LoadProjectImage(i, true, true, flags, false);
    const TImageRecord* reopened = GetImageRecord(ProjectImages, 7);
    ASSERT_TRUE(reopened && reopened->ImagePoints);
    // The points went through the save and the read under the new number 7.
    EXPECT_EQ(reopened->ImagePoints->Points.size(), points);
    // No image holds number 2 any more.
    EXPECT_FALSE(GetImageRecord(ProjectImages, 2));
}

// ">" with a number the image cannot take (no number, or 0) still stores what was typed on the other
// pages: the number is passed over and said, the Ck typed before it reaches the image and marks the
// project.
TEST_F(ImagePropertiesFormTest, MovingOnWithARefusedNumberStoresTheRestOfTheImage)
{
    // A non-number and 0 are both refused as image numbers, but ">" still stores the rest of the
    // copy.
    for (const char* text : {"abc", "0"}) {
        SCOPED_TRACE(text);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        // A fresh project, so its Modified flag starts clear in each case.
        CurrentProject = std::make_unique<TProjectParameters>();
        TImageRecord* one = AddImage(1);
        TImageRecord* two = AddImage(2);
        one->Orientation.Interior.Ck = -20.0;
        CurrentImage = one;
        ModalAnswers answers;
        answers.messageResult = mrOK;
        TImagePropertiesForm form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
            form.InteriorEdits[EditCk]->setText(QString());
            QTest::keyClicks(form.InteriorEdits[EditCk], QStringLiteral("35"));
            form.Edit1->setText(QString::fromLatin1(text));
            // ">" must move to image two despite the refused number.
            form.SpeedButton3->click();  // ">"
            EXPECT_EQ(CurrentImage, two);
            form.BitBtn2->click();  // Close
        });
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
        // The typed 35 reached the image as -35 before the move.
        EXPECT_DOUBLE_EQ(one->Orientation.Interior.Ck, -35.0);
        EXPECT_EQ(one->ImageNumber, 1);
        EXPECT_EQ(GetImageRecord(ProjectImages, 1), one);
        // Storing the typed c marks the project.
        EXPECT_TRUE(CurrentProject->Modified);
    }
}

// Rename names the picture by the edit's text alone: for a picture outside the project's folder the
// save dialog proposes the project's folder. Cancelled there, the image keeps its old file name.
TEST_F(ImagePropertiesFormTest, RenameProposesTheProjectsFolderAndCancelKeepsTheName)
{
    // Absolute paths, because the proposal is compared with the project folder by absolute path.
    const QString project = QDir(temp.file(QStringLiteral("project"))).absolutePath();
    const QString pictures = QDir(temp.file(QStringLiteral("pictures"))).absolutePath();
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir().mkpath(pictures));
    CurrentProject = std::make_unique<TProjectParameters>();
    // The project's folder, which differs from the picture's folder.
    CurrentProject->Directory = project;
    TImageRecord* image = AddImage(1);
    const QString old = QDir(pictures).filePath(QStringLiteral("a.png"));
    image->ImageFile = old;
    image->Picture = MakeGreyPicture(8, 8);
    CurrentImage = image;
    QMdiArea area;
    TImageWindowManager manager(&area, nullptr);
    QString proposal;
    // Records the proposed path and cancels the save, so no file is written and the image must
    // keep its name.
    manager.SaveDialog = [&](const TImageRecord&, const QString& proposed, QString&) {
        proposal = proposed;
        return false;
    };
    ModalAnswers answers;
    // Yes answers the "Rename image to:" question, so the save dialog is reached.
    answers.messageResult = mrYes;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        // A bare file name with no folder; the proposal then takes the project folder.
        form.EditFileName->setText(QStringLiteral("b.png"));
        form.Button7->click();
        form.BitBtn2->click();
    });
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Rename image to:\nb.png")});
    EXPECT_EQ(QFileInfo(proposal).absolutePath(), project);
    // completeBaseName drops the extension, so the check does not depend on which extension the
    // proposal carries.
    EXPECT_EQ(QFileInfo(proposal).completeBaseName(), QStringLiteral("b"));
    EXPECT_EQ(image->ImageFile, old);
}

// A finite number that overflows with its unit is refused like any other bad value; the record keeps its
// pixel size and format.
TEST_F(ImagePropertiesFormTest, ValuesOverflowingWithTheirUnitAreRefused)
{
    TImageRecord* image = AddImage(1);
    CurrentImage = image;
    const InteriorOrientation before = image->Orientation.Interior;
    // Each text overflows once it is converted to millimetres: 1e303 km and 1e306 m are both 1e309
    // mm, above the largest double of about 1.8e308, and -1e303 km overflows downward.
    for (const char* text : {"1e303 km", "1e306 m", "-1e303 km"}) {
        // The four format edits: pixel width and height, then format width and height, matching
        // the four fields checked below.
        for (int field = 0; field < 4; ++field) {
            SCOPED_TRACE(testing::Message() << text << " in format field " << field);
            ModalAnswers answers;
            answers.messageResult = mrOK;
            TImagePropertiesForm form;
            Run(form, answers, [&] {
                form.FormatEdits[size_t(field)]->clear();
                QTest::keyClicks(form.FormatEdits[size_t(field)], QString::fromLatin1(text));
                form.BitBtn1->click();
                EXPECT_TRUE(form.isVisible());
                form.BitBtn2->click();
            });
            // The first message is the refusal; a later one may follow, so only the first is
            // compared.
            ASSERT_FALSE(answers.messages.isEmpty());
            EXPECT_EQ(answers.messages.first(), QStringLiteral("Invalid input"));
            const InteriorOrientation& after = image->Orientation.Interior;
            EXPECT_EQ(after.Px, before.Px);
            EXPECT_EQ(after.Py, before.Py);
            EXPECT_EQ(after.FormatWidth, before.FormatWidth);
            EXPECT_EQ(after.FormatHeight, before.FormatHeight);
        }
    }
}

// Callers open the dialog at a page by its number: the page shows with the image's values, no
// "Invalid input" from the edits of the page left.
TEST_F(ImagePropertiesFormTest, OpensAtTheCallersPageWithTheImageLoaded)
{
    TImageRecord* image = AddImage(1);
    image->Orientation.Interior.Ck = -50.0;
    CurrentImage = image;
    for (const int page : {int(TImagePropertiesForm::PageInterior), int(TImagePropertiesForm::PageExterior),
                           int(TImagePropertiesForm::PagePoints)}) {
        ModalAnswers answers;
        TImagePropertiesForm form;
        // The dialog reads its starting page from the dynamic Tag property, which is set before it
        // is shown.
        form.setProperty("Tag", page);
        int shown = -1;
        QString ck;
        Run(form, answers, [&] {
            shown = form.PageControl1->currentIndex();
            // c is read even while another page shows, to see that the image was loaded into the
            // edits.
            ck = form.InteriorEdits[EditCk]->text();
            form.BitBtn2->click();
        });
        EXPECT_EQ(shown, page);
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        // startsWith is used because the number of decimals shown depends on the unit setting.
        EXPECT_TRUE(ck.startsWith(QStringLiteral("-50"))) << ck.toStdString();
    }
}

// Shows the deviations on the interior page, copies the interior orientation and pastes it into
// the next image, and refuses an orientation import with No.
TEST_F(ImagePropertiesFormTest, OrientationPagesStandardDeviationsPasteAndImport)
{
    TImageRecord* one = AddImage(1);
    TImageRecord* two = AddImage(2);
    one->Orientation.Interior.Ck = -35.123456789123;
    // A deviation for c only, which shows as 0.004200 when the deviations are on.
    one->InteriorStdDev.edit().Ck = 0.0042;
    CurrentImage = one;
    const QString file = temp.file(QStringLiteral("orientation.tvj"));
    // A file that gives image 2 an exterior orientation with X0 = 100.
    ASSERT_TRUE(temp.write(QStringLiteral("orientation.tvj"),
                           "ImageNumber=2\nExteriorOrient=1\n100\n200\n300\n0\n0\n0\n"));
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        form.CheckBox3->setChecked(true);
        EXPECT_TRUE(form.InteriorEdits[EditCk]->isReadOnly());
        EXPECT_EQ(form.InteriorEdits[EditCk]->text(), QStringLiteral("0.004200"));
        // The green base colour of a read-only deviation edit.
        EXPECT_EQ(form.InteriorEdits[EditCk]->palette().color(QPalette::Base), QColor(192, 220, 192));
        form.CheckBox3->setChecked(false);
        EXPECT_FALSE(form.InteriorEdits[EditCk]->isReadOnly());
        // Copies image 1's interior orientation to the clipboard and, after ">", pastes it into
        // image 2, so OK stores it there.
        form.CopyInterior();
        form.SpeedButton3->click();  // to image 2
        form.PasteInterior();
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
        // The typed 7 is still in the edit when the import runs; answering No restores the copy's
        // X0 to image two's stored value.
        QTest::keyClicks(form.ExteriorEdits[0], QStringLiteral("7"));  // typed, then discarded by No
        answers.file = file;
        answers.messageResult = mrNo;
        form.BitBtn17->click();
        // After No the copy holds the stored X0: neither 7 nor 100.
        EXPECT_DOUBLE_EQ(form.State().Copy.Exterior.X0, two->Orientation.Exterior.X0);
        form.BitBtn1->click();
    });
    EXPECT_DOUBLE_EQ(two->Orientation.Interior.Ck, -35.123456789123);
    // Image two kept X0 = 0: neither the typed 7 nor the file's 100.
    EXPECT_DOUBLE_EQ(two->Orientation.Exterior.X0, 0.0);
    // The last message is the import question, which was answered No.
    EXPECT_EQ(answers.messages.last(), QStringLiteral("Accept new data?"));
}

// "Standard deviations" switches the eighteen parameter edits, Sector among them, to read-only green
// and back to editable yellow; the focal length is none of them and keeps its colour, but it is
// read-only too while the deviations are shown, as a value typed there then is not taken.
TEST_F(ImagePropertiesFormTest, StandardDeviationsSwitchTheParameterEditsAndLockTheFocalLength)
{
    CurrentImage = AddImage(1);
    ModalAnswers answers;
    TImagePropertiesForm form;
    // Yellow marks editable parameter edits; green marks read-only deviation edits.
    const QColor yellow(242, 234, 151), green(192, 220, 192);
    auto base = [](const QLineEdit* edit) { return edit->palette().color(QPalette::Base); };
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        QLineEdit* focal = form.InteriorEdits[EditFocal];
        // The set checks that the eighteen edits are distinct and which edits are among them.
        const std::set<QLineEdit*> switched(form.InteriorParameterEdits.begin(), form.InteriorParameterEdits.end());
        EXPECT_EQ(switched.size(), 18u);
        EXPECT_TRUE(switched.count(form.EditSector));
        EXPECT_FALSE(switched.count(focal));
        EXPECT_FALSE(switched.count(form.EditRadius));
        const QColor focalColour = base(focal);
        for (const bool deviations : {true, false}) {
            SCOPED_TRACE(deviations);
            form.CheckBox3->setChecked(deviations);
            for (QLineEdit* edit : form.InteriorParameterEdits) {
                EXPECT_EQ(edit->isReadOnly(), deviations);
                EXPECT_EQ(base(edit), deviations ? green : yellow);
            }
            // The focal length locks together with the deviations but keeps its own colour.
            EXPECT_EQ(focal->isReadOnly(), deviations);
            EXPECT_EQ(base(focal), focalColour);
        }
        EXPECT_FALSE(form.State().DataModified);
        // Typing in Sector after unticking sets the modified flag, which was still clear after the
        // switches.
        QTest::keyClicks(form.EditSector, QStringLiteral("1"));
        EXPECT_TRUE(form.State().DataModified);
        form.BitBtn2->click();
    });
}

// Every change the orientation pages make to the copy without a key typed (lens map, both resets,
// Invert, Import rotation matrix, Execute, both pastes) is stored by ">" and "<" and marks the project,
// so that Close and then closing the project asks to save it; so does a free image number typed.
TEST_F(ImagePropertiesFormTest, OrientationChangesStoredByNextAndPreviousMarkTheProject)
{
    // A 3 x 3 matrix for the import and a two-row lens map.
    ASSERT_TRUE(temp.write(QStringLiteral("matrix.txt"), "0 1 0\n-1 0 0\n0 0 1\n"));
    ASSERT_TRUE(temp.write(QStringLiteral("lens.txt"), "0 0\n10 0.5\n"));
    using Form = TImagePropertiesForm;
    struct Case {
        const char* name;
        int page;
        std::function<void(Form&, ModalAnswers&)> act;
        // Predicate on the image's orientation after ">" and "<".
        std::function<bool(const ImageParameterSet&)> stored;
        // The image number the first image must have afterwards; only the free-number case changes
        // it.
        int number = 1;  // of the first image afterwards
    };
    const Case cases[] = {
        {"lens map", Form::PageInterior,
         [this](Form& f, ModalAnswers& a) {
             a.file = temp.file(QStringLiteral("lens.txt"));
             // Button5 reads the lens map file named in the answers; its two rows give a table of
             // size 2.
             f.Button5->click();
         },
         [](const ImageParameterSet& s) { return s.Interior.LensMapTable.size() == 2; }},
        {"reset of the parameters", Form::PageInterior, [](Form& f, ModalAnswers&) { f.SpeedButton4->click(); },
         [](const ImageParameterSet& s) { return s.Interior.A1 == 0.0; }},
        {"paste of the interior orientation", Form::PageInterior, [](Form& f, ModalAnswers&) { f.PasteInterior(); },
         [](const ImageParameterSet& s) { return s.Interior.Ck == -77.0; }},
        {"reset of the exterior orientation", Form::PageExterior, [](Form& f, ModalAnswers&) { f.SpeedButton5->click(); },
         [](const ImageParameterSet& s) { return s.Exterior.X0 == 0.0; }},
        {"Invert", Form::PageExterior, [](Form& f, ModalAnswers&) { f.Button8->click(); },
         [](const ImageParameterSet& s) { return s.Exterior.X0 != 100.0; }},
        {"Import rotation matrix", Form::PageExterior,
         [this](Form& f, ModalAnswers& a) {
             a.file = temp.file(QStringLiteral("matrix.txt"));
             f.Button2->click();
         },
         [](const ImageParameterSet& s) { return std::abs(s.Exterior.RotationMatrix(1, 2) - 1.0) < 1e-9; }},
        {"Execute", Form::PageExterior,
         [](Form& f, ModalAnswers&) {
             // Execute with the pixel grid and the reset choice sets ImageToPixel[1] to 1,
             // replacing the prepared 2.
             f.ComboBox1->setCurrentIndex(GridPixel);
             f.ComboBox7->setCurrentIndex(GridReset);
             f.BitBtn16->click();
         },
         [](const ImageParameterSet& s) { return s.ImageToPixel[1] == 1.0; }},
        {"paste of the exterior orientation", Form::PageExterior, [](Form& f, ModalAnswers&) { f.PasteExterior(); },
         [](const ImageParameterSet& s) { return s.Exterior.X0 == 555.0; }},
        {"pixel size typed", Form::PageImage,
         [](Form& f, ModalAnswers&) {
             f.FormatEdits[0]->clear();
             // A comma as the decimal separator is read as 0.01.
             QTest::keyClicks(f.FormatEdits[0], QStringLiteral("0,01"));
         },
         [](const ImageParameterSet& s) { return std::abs(s.Interior.Px - 0.01) < 1e-12; }},
        {"format calculated from the pixel size", Form::PageImage,
         [](Form& f, ModalAnswers&) {
             // With 1000 pixel columns, a pixel size of 0.005 gives a format 5 wide; FormatXmax is
             // expected at 2.5, half of that.
             f.FormatEdits[0]->setText(QStringLiteral("0.005"));
             f.SpeedButton1->click();
         },
         [](const ImageParameterSet& s) { return std::abs(s.Interior.FormatXmax - 2.5) < 1e-9; }},
        {"pixel size calculated from the format", Form::PageImage,
         [](Form& f, ModalAnswers&) {
             // A format of 10 by 8 over 1000 by 800 pixels gives a pixel size of 10 / 1000 = 0.01.
             f.FormatEdits[2]->setText(QStringLiteral("10"));
             f.FormatEdits[3]->setText(QStringLiteral("8"));
             f.SpeedButton2->click();
         },
         [](const ImageParameterSet& s) { return std::abs(s.Interior.Px - 0.01) < 1e-12; }},
        {"principal point typed", Form::PageInterior,
         [](Form& f, ModalAnswers&) {
             f.InteriorEdits[EditXh]->clear();
             // The typed principal point x is read on ">".
             QTest::keyClicks(f.InteriorEdits[EditXh], QStringLiteral("0.5"));
         },
         [](const ImageParameterSet& s) { return s.Interior.Xh == 0.5; }},
        {"calibration model chosen", Form::PageInterior,
         [](Form& f, ModalAnswers&) { QTest::keyClick(f.ComboBox4, Qt::Key_Down); },
         [](const ImageParameterSet& s) { return s.Interior.Model == 1; }},
        {"coordinate system chosen", Form::PageExterior,
         [](Form& f, ModalAnswers&) { QTest::keyClick(f.ComboBox2, Qt::Key_Up); },
         [](const ImageParameterSet& s) { return s.Exterior.CoordSystem == 2; }},
        {"reference plane chosen", Form::PageExterior,
         [](Form& f, ModalAnswers&) { QTest::keyClick(f.ComboBox6, Qt::Key_Up); },
         [](const ImageParameterSet& s) { return s.Exterior.ReferencePlane == 2; }},
        {"free image number typed", Form::PageImage,
         [](Form& f, ModalAnswers&) {
             f.Edit1->clear();
             // 9 is free (the images are 1 and 2), so ">" renumbers the first image.
             QTest::keyClicks(f.Edit1, QStringLiteral("9"));
         },
         [](const ImageParameterSet& s) { return s.Exterior.X0 == 100.0; }, 9},
    };
    // Each case starts from the same prepared image and the same clipboards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        CurrentProject = std::make_unique<TProjectParameters>();
        TImageRecord* one = AddImage(1);
        AddImage(2);
        ImageParameterSet& s = one->Orientation;
        s.Interior.Ck = -8.0;
        s.Interior.A1 = 0.003;
        s.Exterior.X0 = 100.0;
        s.Exterior.Y0 = 200.0;
        s.Exterior.Z0 = 300.0;
        s.Exterior.Phi = 0.2;
        // The matrix matches Phi = 0.2 with the other angles zero, so the record is consistent.
        RotationMatrix(s.Exterior.RotationMatrix, 0, 0.0, 0.2, 0.0);
        s.ImageToPixel[1] = 2.0;
        // 1000 by 800 pixels, used by the format and pixel-size calculations.
        s.Interior.Sx = 1000;
        s.Interior.Sy = 800;
        s.Exterior.CoordSystem = 3;  // projective, so that the reference plane is read
        // Both clipboards hold the image's own values except one marked field, so a paste changes
        // just c to -77 or X0 to 555.
        InteriorOrientationClipboard = s.Interior;
        InteriorOrientationClipboard.Ck = -77.0;
        InteriorOrientationClipboardFilled = true;
        ExteriorOrientationClipboard = s.Exterior;
        ExteriorOrientationClipboard.X0 = 555.0;
        ExteriorOrientationClipboardFilled = true;
        // Cleared so that only the case's action can set it.
        CurrentProject->Modified = false;
        CurrentImage = one;
        ModalAnswers answers;
        // Yes answers any question the action raises, such as accepting imported data.
        answers.messageResult = mrYes;
        Form form;
        const int result = Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(c.page);
            c.act(form, answers);
            form.SpeedButton3->click();  // ">"
            form.SpeedButton6->click();  // "<"
            // ">" and then "<" return to image one, whose record must now hold the change.
            EXPECT_EQ(CurrentImage, one);
            form.BitBtn2->click();       // Close
        });
        // Close stores nothing by itself, so the change in the record came from ">".
        EXPECT_EQ(result, mrCancel);
        EXPECT_TRUE(c.stored(one->Orientation));
        EXPECT_EQ(one->ImageNumber, c.number);
        EXPECT_TRUE(CurrentProject->Modified);
    }
    // The clipboards are global; they are emptied so later tests start without them.
    InteriorOrientationClipboardFilled = false;
    ExteriorOrientationClipboardFilled = false;
}

// A lens map that does not read (here a heading line) is named, and the copy keeps its table.
TEST_F(ImagePropertiesFormTest, ALensMapThatDoesNotReadIsNamedAndTheTableKept)
{
    // The heading line makes the file unreadable as a lens map.
    ASSERT_TRUE(temp.write(QStringLiteral("headed.txt"), "radius dr\n0 0\n10 0.5\n"));
    CurrentImage = nullptr;
    ClearImageList(ProjectImages);
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* one = AddImage(1);
    // Three rows that the failed read must leave in place.
    one->Orientation.Interior.LensMapTable.resize(3);
    CurrentImage = one;
    ModalAnswers answers;
    answers.file = temp.file(QStringLiteral("headed.txt"));
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        form.Button5->click();
        form.SpeedButton3->click();  // ">" stores the copy
        form.BitBtn2->click();
    });
    ASSERT_EQ(answers.messages.size(), 1);
    // The message names the read error.
    EXPECT_TRUE(answers.messages[0].startsWith(QStringLiteral("Error 1004 reading file"))) << answers.messages[0].toStdString();
    // The table keeps its three rows after ">" stored the copy.
    EXPECT_EQ(one->Orientation.Interior.LensMapTable.size(), 3u);
}

// "Standard deviations" shows the deviations held with the image: 0 when it has none, also after a
// distortion-free or normal-case product has put an interior orientation into the spare slot.
TEST_F(ImagePropertiesFormTest, StandardDeviationsAreTheImagesOwnNeverAnInteriorOrientation)
{
    struct Case {
        const char* what;
        // prepare fills the image's spare slot in the way the case names.
        void (*prepare)(TImageRecord& image);
        double ck, a1;  // deviations expected in the boxes of c and A1
    };
    const Case cases[] = {
        {"distortion-free product", [](TImageRecord&) { SaveDistFreeOrientations(ProjectImages); }, 0.0, 0.0},
        {"normal-case product",
         [](TImageRecord& image) {
             // A normal-case area 8 by 6 at Z = -20 with a resolution of 0.01; its size is
             // computed before the orientation is set.
             NormalCaseArea area;
             area.MinX = -4;
             area.MaxX = 4;
             area.MinY = -3;
             area.MaxY = 3;
             area.Z = -20.0;
             area.ResX = area.ResY = 0.01;
             ComputeNormalAreaSize(area);
             SetNormalImageOrientation(image, image, ExteriorOrientation{}, area);
         },
         0.0, 0.0},
        {"deviations held",
         [](TImageRecord& image) {
             SaveDistFreeOrientations(ProjectImages);
             image.InteriorStdDev.edit().Ck = 0.0042;
             image.InteriorStdDev.edit().A1 = 2.5e-5;
         },
         0.0042, 2.5e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        TImageRecord* image = AddImage(1);
        image->Orientation.Interior.Ck = -8.0;
        image->Orientation.Interior.A1 = 0.003;
        c.prepare(*image);
        // Every case must have filled Interior2, so the test can see whether its values leak into
        // the deviation display.
        ASSERT_TRUE(image->Orientation.Interior2.IsSet()) << "the spare slot is filled";
        CurrentImage = image;
        ModalAnswers answers;
        TImagePropertiesForm form;
        QString ck, xh, a1;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
            form.CheckBox3->setChecked(true);
            ck = form.InteriorEdits[EditCk]->text();
            xh = form.InteriorEdits[EditXh]->text();
            a1 = form.InteriorEdits[EditA1]->text();
            form.BitBtn2->click();
        });
        // QString::number with 'f' and 6 gives 0.000000 or 0.004200, the deviations shown.
        EXPECT_EQ(ck, QString::number(c.ck, 'f', 6));
        EXPECT_EQ(xh, QStringLiteral("0.000000"));
        // A1's text may use another format, so it is parsed and compared as a number.
        EXPECT_DOUBLE_EQ(a1.trimmed().toDouble(), c.a1) << a1.toStdString();
    }
}

// A value typed into c stays the image's c when "Standard deviations" is ticked before OK, Copy or the
// next image: the deviations shown in the same edits are never read back as the interior orientation.
TEST_F(ImagePropertiesFormTest, TickedDeviationsAreNeverReadBackAsTheInteriorOrientation)
{
    // The three ways the copy is read while the deviations are shown.
    enum Action { Ok, Copy, NextImage };
    for (Action action : {Ok, Copy, NextImage}) {
        SCOPED_TRACE(int(action));
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        // Cleared so that the Copy case shows that copying filled it.
        InteriorOrientationClipboardFilled = false;
        TImageRecord* image = AddImage(1);
        AddImage(2);
        InteriorOrientation& io = image->Orientation.Interior;
        io.Ck = -8.0;
        io.Xh = 0.12;
        io.Yh = -0.07;
        io.A1 = 0.003;
        io.C2 = -4e-6;
        CurrentImage = image;
        ModalAnswers answers;
        TImagePropertiesForm form;
        QString shownAgain;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
            QLineEdit* ck = form.InteriorEdits[EditCk];
            ck->setText(QString());
            // -8.1 is typed into the c edit before the deviations are shown over it.
            QTest::keyClicks(ck, QStringLiteral("-8.1"));
            form.CheckBox3->setChecked(true);
            // The image has no deviations, so c shows 0.000000 while the box is ticked.
            EXPECT_EQ(ck->text(), QStringLiteral("0.000000"));
            form.CheckBox3->setChecked(false);
            // Unticking puts the typed -8.1 back into the edit.
            shownAgain = ck->text().trimmed();
            // Ticked again before the action, so the action reads the copy while the deviations
            // are shown.
            form.CheckBox3->setChecked(true);
            if (action == Copy)
                form.CopyInterior();
            else if (action == NextImage)
                form.SpeedButton3->click();
            form.BitBtn1->click();
        });
        EXPECT_TRUE(shownAgain.startsWith(QStringLiteral("-8.100000"))) << shownAgain.toStdString();
        // The typed -8.1 is stored, and the zero deviations were not taken for the other
        // parameters.
        EXPECT_DOUBLE_EQ(io.Ck, -8.1);
        EXPECT_DOUBLE_EQ(io.Xh, 0.12);
        EXPECT_DOUBLE_EQ(io.Yh, -0.07);
        EXPECT_DOUBLE_EQ(io.A1, 0.003);
        EXPECT_DOUBLE_EQ(io.C2, -4e-6);
        if (action == Copy) {
            ASSERT_TRUE(InteriorOrientationClipboardFilled);
            // The clipboard holds the typed c and the stored A1.
            EXPECT_DOUBLE_EQ(InteriorOrientationClipboard.Ck, -8.1);
            EXPECT_DOUBLE_EQ(InteriorOrientationClipboard.A1, 0.003);
        }
    }
}

// With the deviations shown, Next shows the next image's focal length, r0, K0, A4..A7 and C3, not
// the values of the image before.
TEST_F(ImagePropertiesFormTest, TickedDeviationsShowTheOtherValuesOfTheImageShown)
{
    CurrentImage = nullptr;
    ClearImageList(ProjectImages);
    TImageRecord* first = AddImage(1);
    TImageRecord* second = AddImage(2);
    // Each image gets a different focal length and A4, so stale values would show.
    first->Orientation.Interior.Focal = 11.0;
    first->Orientation.Interior.A4 = 0.5;
    second->Orientation.Interior.Focal = 22.0;
    second->Orientation.Interior.A4 = 0.25;
    CurrentImage = first;
    ModalAnswers answers;
    TImagePropertiesForm form;
    QString focal[2], a4[2];
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        form.CheckBox3->setChecked(true);
        focal[0] = form.InteriorEdits[EditFocal]->text();
        a4[0] = form.InteriorEdits[EditA4]->text();
        // ">" to image 2 with the deviations still shown.
        form.SpeedButton3->click();
        focal[1] = form.InteriorEdits[EditFocal]->text();
        a4[1] = form.InteriorEdits[EditA4]->text();
        form.BitBtn1->click();
    });
    EXPECT_TRUE(focal[0].startsWith(QStringLiteral("11."))) << focal[0].toStdString();
    EXPECT_TRUE(focal[1].startsWith(QStringLiteral("22."))) << focal[1].toStdString();
    EXPECT_NE(a4[0], a4[1]);
    // OK did not read the shown deviation values into image 2.
    EXPECT_DOUBLE_EQ(second->Orientation.Interior.A4, 0.25);  // nothing read back from the shown values
}

// "New" on the interior page makes a camera of the image's own interior orientation (not the edited
// copy), leaves the image unlinked and shows the camera in the project tree at once. The camera stays
// after Close, so the project is marked: Exit must ask before it is lost.
TEST_F(ImagePropertiesFormTest, NewCameraTakesTheImagesInteriorOrientationAndAppearsInTheTree)
{
    // FakeServices counts calls such as camera tree updates and manual topics.
    FakeServices services;
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(3);
    image->Orientation.Interior.Ck = -12.5;
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageInterior);
        // setText types no key, so the copy is not changed; the camera takes the image's stored
        // -12.5 in any case.
        form.InteriorEdits[EditCk]->setText(QStringLiteral("-99"));
        // BitBtn10 is "New" on the interior page.
        form.BitBtn10->click();
        form.BitBtn2->click();
    });
    // The new camera's name carries the image number 3.
    const TCameraRecord* camera = ProjectCameras.Find(QStringLiteral("Camera Image 3"));
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->Interior.Ck, -12.5);
    // The image is not linked to the new camera.
    EXPECT_EQ(image->Camera, nullptr);
    EXPECT_EQ(services.cameraTreeUpdates, 1);
    EXPECT_TRUE(CurrentProject->Modified);
}

// Every entry of the orientation import reads its sample into the current image: the other programs'
// files hold the first station of the synthetic strip, the Tevo entry a file written here. Yes to
// "Accept new data?" stores the orientation at once.
TEST_F(ImagePropertiesFormTest, EveryOrientationImportEntryReadsItsFile)
{
    // A station file for image 1 with X0, Y0, Z0 = 100, 200, 300 and zero angles.
    ASSERT_TRUE(temp.write(QStringLiteral("station.tvj"), "ImageNumber=1\nExteriorOrient=1\n100\n200\n300\n0\n0\n0\n"));
    ExteriorOrientation own;
    own.X0 = 100;
    own.Y0 = 200;
    own.Z0 = 300;
    // The first station of the synthetic aerial strip, which the sample files of the other formats
    // hold.
    const ExteriorOrientation strip = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 0).Exterior;
    struct Entry {
        const char* Filter;
        QString File;
        ExteriorOrientation Want;
    };
    const QString samples = QStringLiteral(TEVO_TEST_DATA_DIR "/import/");
    const Entry entries[] = {
        {"Tevo (*.tvj)", temp.file(QStringLiteral("station.tvj")), own},
        {"AICON DPA-Win/CDW (*.eor)", samples + QStringLiteral("aicon_gon.eor"), strip},
        {"AICON 3D-Studio (*.eor)", samples + QStringLiteral("aicon_radians.eor"), strip},
        {"AXIOS Ax.Ori (*.htm)", samples + QStringLiteral("axori_protocol.htm"), strip},
        {"Bundle (*.html)", samples + QStringLiteral("bundle_protocol.html"), strip},
        {"LPS Export (*.dat)", samples + QStringLiteral("lps_orientations.dat"), strip},
        {"iWitness (*.txt)", samples + QStringLiteral("iwitness_project.txt"), strip},
        {"AgiSoft XML (*.xml)", samples + QStringLiteral("agisoft.xml"), strip},
        {"AgiSoft Export (*.txt)", samples + QStringLiteral("agisoft_orientations.txt"), strip},
        {"Pix4D Export (*.txt)", samples + QStringLiteral("pix4d_orientations.txt"), strip},
    };
    TImageRecord* image = AddImage(1);
    image->ImageFile = QStringLiteral("/photos/IMG_0001.jpg");  // the name the Agisoft and Pix4D files give
    CurrentImage = image;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.Filter);
        // Reset before each entry, so each result comes from its own file.
        image->Orientation.Exterior = ExteriorOrientation{};
        ModalAnswers answers;
        answers.file = entry.File;
        // The chosen name filter selects the reader the import uses.
        answers.nameFilter = QLatin1String(entry.Filter);
        answers.messageResult = mrYes;
        TImagePropertiesForm form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
            form.BitBtn17->click();
            // reject ends the dialog as Close does; the import was already stored by Yes.
            form.reject();
        });
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Accept new data?")});
        const ExteriorOrientation& got = image->Orientation.Exterior;
        // Positions are compared to 1e-5 and angles to 1e-9.
        EXPECT_NEAR(got.X0, entry.Want.X0, 1e-5);
        EXPECT_NEAR(got.Y0, entry.Want.Y0, 1e-5);
        EXPECT_NEAR(got.Z0, entry.Want.Z0, 1e-5);
        EXPECT_NEAR(got.Omega, entry.Want.Omega, 1e-9);
        EXPECT_NEAR(got.Phi, entry.Want.Phi, 1e-9);
        EXPECT_NEAR(got.Kappa, entry.Want.Kappa, 1e-9);
    }
}

// The orientation import says what it did not take: a damaged line with the question over what was
// read, a refused or missing record instead of asking to accept unchanged values, and a file that does
// not read as an error. Without the question nothing changes.
TEST_F(ImagePropertiesFormTest, OrientationImportSaysWhatItDidNotTake)
{
    struct Case {
        const char* what;
        const char* filter;
        QByteArray text;
        QString said;   // the start of the one message shown
        QString noted;  // a part of it that names the line left out; empty for none
        bool asked;     // "Accept new data?" is asked; Yes takes X0 = 1
    };
    // The opening of the message when the file gives image 1 nothing new.
    const QString noNew = QStringLiteral("The file gives image 1 no new orientation");
    const Case cases[] = {
        {"one damaged value line", "Tevo (*.tvj)", "ImageNumber=1\nExteriorOrient=6\n1.0\nabc\n3.0\n0.1\n0.2\n0.3\n",
         QStringLiteral("Not taken:\n"), QStringLiteral(", line 4: \"abc\""), true},
        {"only a refused value", "Tevo (*.tvj)", "ImageNumber=1\nRotationOrder=77\n",
         noNew + QStringLiteral("; not taken:\n"), QStringLiteral(", line 2: \"RotationOrder=77\""), false},
        {"no record of the image", "Tevo (*.tvj)", "ImageNumber=2\nExteriorOrient=6\n5\n6\n7\n0\n0\n0\n",
         noNew + QLatin1Char('.'), {}, false},
        {"its AICON line does not read", "AICON DPA-Win/CDW (*.eor)", "2 1 5 6 7 0 0 0 0\n1 1 abc 2 3 0 0 0 0\n",
         noNew + QStringLiteral("; not taken:\n"), QStringLiteral(", line 2: \"1 1 abc"), false},
        {"a file that is no text", "Tevo (*.tvj)", QByteArray(3 << 20, '\0') + "ImageNumber=1\n",
         QStringLiteral("Error "), {}, false},
    };
    TImageRecord* image = AddImage(1);
    CurrentImage = image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(temp.write(QStringLiteral("orientation.txt"), c.text));
        image->Orientation.Exterior = ExteriorOrientation{};
        // 99 marks the value before the import; it is kept when nothing is taken.
        image->Orientation.Exterior.X0 = 99;
        ModalAnswers answers;
        answers.file = temp.file(QStringLiteral("orientation.txt"));
        answers.nameFilter = QLatin1String(c.filter);
        answers.messageResult = mrYes;
        TImagePropertiesForm form;
        double shownX0 = 0;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
            form.BitBtn17->click();
            // The copy's X0 shown after the import must match the record.
            shownX0 = form.State().Copy.Exterior.X0;
            form.reject();
        });
        // One message per case: either the question with its notes, or a statement with no
        // question.
        ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join(QLatin1Char('|')).toStdString();
        const QString& message = answers.messages.first();
        EXPECT_TRUE(message.startsWith(c.said)) << message.toStdString();
        if (!c.noted.isEmpty())
            EXPECT_TRUE(message.contains(c.noted)) << message.toStdString();
        // The question is asked only when something new was read.
        EXPECT_EQ(message.endsWith(QStringLiteral("\nAccept new data?")), c.asked) << message.toStdString();
        EXPECT_DOUBLE_EQ(image->Orientation.Exterior.X0, c.asked ? 1.0 : 99.0);
        EXPECT_DOUBLE_EQ(shownX0, image->Orientation.Exterior.X0);
    }
}

// "Individual format" of the point import reads with the layout the import options name.
TEST_F(ImagePropertiesFormTest, IndividualFormatReadsWithTheImportOptionsLayout)
{
    // Two layouts of the same two points, one with three columns and one with five, selected by
    // the import option code.
    struct Layout {
        int Code;
        const char* Text;
    } layouts[] = {{3, "1 0.5 -0.5\r\n2 1.0 2.0\r\n"}, {1, "1 1 0.5 -0.5 0\r\n1 2 1.0 2.0 0\r\n"}};
    TImageRecord* image = AddImage(1);
    CurrentImage = image;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.Code);
        // The layout code that the "Individual format" reader uses.
        LayoutSettings.ImportOptions.FormatsImage = static_cast<std::uint8_t>(layout.Code);
        ASSERT_TRUE(temp.write(QStringLiteral("points.txt"), layout.Text));
        ModalAnswers answers;
        answers.file = temp.file(QStringLiteral("points.txt"));
        answers.nameFilter = QStringLiteral("Individual format (*.*)");
        answers.messageResult = mrYes;  // overwrite
        TImagePropertiesForm form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
            form.BitBtn7->click();
            form.reject();
        });
        ASSERT_TRUE(image->ImagePoints);
        ASSERT_EQ(image->ImagePoints->Points.size(), 2u);
        EXPECT_EQ(image->ImagePoints->Points[1].PointNumber, 2);
        EXPECT_DOUBLE_EQ(image->ImagePoints->Points[0].X, 0.5);
        EXPECT_DOUBLE_EQ(image->ImagePoints->Points[0].Y, -0.5);
        EXPECT_DOUBLE_EQ(image->ImagePoints->Points[1].Y, 2.0);
        // The image's coordinate file name becomes the imported file.
        EXPECT_EQ(image->ImageCoords, answers.file);
    }
}

// A clean file gives all its points. A damaged line is left out and named in a message. A file
// with no readable section fails and leaves the image as it was.
TEST_F(ImagePropertiesFormTest, PointImportTakesAFileReadThroughAndNamesTheLinesLeftOut)
{
    struct Case {
        const char* Name;
        const char* File;
        const char* Filter;
        const char* Text;
        std::set<int> Points;  // empty: the import failed and the image keeps what it had
        const char* Named;     // text the message must hold; nullptr: no message
    } cases[] = {
        {"clean", "clean.pho", "Image coordinates (*.pho)", "1 1 0.5 -0.5 0 0 0\r\n1 2 1.0 2.0 0 0 0\r\n", {1, 2},
         nullptr},
        {"damaged line", "damaged.pho", "Image coordinates (*.pho)",
         "1 1 0.5 -0.5 0 0 0\r\n1 2 1.0x 2.0 0 0 0\r\n1 3 1.5 2.5 0 0 0\r\n", {1, 3}, "line 2: \"1 2 1.0x 2.0"},
        {"no protocol section", "empty.htm", "AXIOS Ax.Ori (*.htm *.html)", "<html><body>nothing</body></html>\r\n",
         {}, nullptr},
    };
    // One project serves all cases; Modified is cleared in each case.
    CurrentProject = std::make_unique<TProjectParameters>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearImageList(ProjectImages);
        TImageRecord* image = AddImage(1);
        // An earlier file name, which is kept when the import fails.
        image->ImageCoords = QStringLiteral("before.pho");
        CurrentImage = image;
        CurrentProject->Modified = false;
        ASSERT_TRUE(temp.write(QString::fromLatin1(c.File), c.Text));
        ModalAnswers answers;
        answers.file = temp.file(QString::fromLatin1(c.File));
        answers.nameFilter = QString::fromLatin1(c.Filter);
        answers.messageResult = mrYes;
        TImagePropertiesForm form;
        int rows = -1;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
            form.BitBtn7->click();
            rows = form.ListView1->model()->rowCount();
            form.reject();
        });
        // The first message is the overwrite question.
        ASSERT_FALSE(answers.messages.isEmpty());
        // Drops the overwrite question, so told holds only the import's own messages.
        const QStringList told = answers.messages.mid(1);
        // A failed import leaves no points, the old file name, no mark on the project and no
        // message.
        if (c.Points.empty()) {
            EXPECT_FALSE(image->ImagePoints && !image->ImagePoints->Points.empty());
            EXPECT_EQ(image->ImageCoords, QStringLiteral("before.pho"));
            EXPECT_FALSE(CurrentProject->Modified);
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
            continue;
        }
        ASSERT_TRUE(image->ImagePoints);
        // The damaged case keeps points 1 and 3 and drops point 2.
        EXPECT_EQ(Numbers(*image), c.Points);
        // rows was read in the driver: the list shows one row per imported point.
        EXPECT_EQ(rows, int(c.Points.size()));
        EXPECT_EQ(image->ImageCoords, answers.file);
        EXPECT_TRUE(CurrentProject->Modified);
        if (!c.Named) {
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(QLatin1String(c.Named))) << told[0].toStdString();
        }
    }
}

// Multiple point numbers selects the rows of a repeated number. The point editor keeps a point's
// own number and refuses a number that another point holds.
TEST_F(ImagePropertiesFormTest, PointPageEditKeepsTheNumberAndMultipleNumbersSelectRows)
{
    TImageRecord* image = AddImage(1, 5);
    image->ImagePoints->Points[3].PointNumber = 1;  // numbers 1, 2, 3, 1, 5
    // After a number is changed in place, the point index is invalidated before the dialog reads
    // the list.
    image->ImagePoints->InvalidatePointIndex();
    CurrentImage = image;
    ModalAnswers answers;
    answers.messageResult = mrOK;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        // Multiple point numbers selects rows 0 and 3, the two points numbered 1.
        form.MehrfachePunktNummern1->trigger();
        EXPECT_EQ(form.SelectedRows(), (std::vector<int>{0, 3}));

        // Editing point 5 with its own number succeeds; taking number 2 is refused.
        form.ListView1->setCurrentIndex(form.PointModel->index(4, 0));
        nested = [&](QDialog& shown) {
            if (auto* editor = dynamic_cast<TEdit2DpointForm*>(&shown)) {
                // Edit4 changes the point code to 7, and the point keeps its number 5.
                editor->Edit4->setText(QStringLiteral("7"));
                editor->BitBtn2->click();
            }
        };
        form.Bearbeiten1->trigger();
        // Row 4 is point 5, the one that was edited.
        EXPECT_EQ(image->ImagePoints->Points[4].PointNumber, 5);
        EXPECT_EQ(image->ImagePoints->Points[4].PointCode, 7);
        nested = [&](QDialog& shown) {
            if (auto* editor = dynamic_cast<TEdit2DpointForm*>(&shown)) {
                // Number 2 belongs to another point, so OK in the editor is refused and the editor
                // stays open; BitBtn1 then leaves it.
                editor->Edit1->setText(QStringLiteral("2"));
                editor->BitBtn2->click();
                EXPECT_TRUE(editor->isVisible());
                editor->BitBtn1->click();
            }
        };
        form.ListView1->setCurrentIndex(form.PointModel->index(4, 0));  // the refill cleared it
        form.Bearbeiten1->trigger();
        EXPECT_EQ(image->ImagePoints->Points[4].PointNumber, 5);
        form.BitBtn2->click();
    });
    // The only message is the refusal.
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Existing point number cannot be overwritten")});
}

// Select points ticks the rows of the chosen numbers in a sorted list, Filter opens on its first
// page, and OK stores the ticks as PointOff.
TEST_F(ImagePropertiesFormTest, SelectPointsActivatesTheChosenNumbersFilterOpensOnImagePointsOkStores)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(1, 5);
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        // The rows are no longer in list order, so the checks must go through PointIndex.
        form.PointModel->sort(1, Qt::DescendingOrder);  // rows no longer in list order
        nested = [&](QDialog& shown) {
            auto* select = dynamic_cast<TSelectForm*>(&shown);
            ASSERT_NE(select, nullptr);
            // The select dialog receives all five rows.
            EXPECT_EQ(select->Model().rowCount(), 5);
            select->CheckBox2->setChecked(false);
            select->CheckBox1->setChecked(true);
            select->Edit1->setText(QStringLiteral("2-3"));
            // With these settings and the range 2-3, BitBtn3 ticks the rows of points 2 and 3, and
            // BitBtn1 closes the dialog with those ticks.
            select->BitBtn3->click();
            select->BitBtn1->click();
        };
        form.Punkteauswaehlen1->trigger();
        for (int r = 0; r < 5; ++r) {
            const int number = image->ImagePoints->Points[size_t(form.PointModel->PointIndex(r))].PointNumber;
            EXPECT_EQ(form.PointModel->IsTicked(r), number == 2 || number == 3) << number;
        }
        // Selecting points ticks rows but selects none.
        EXPECT_TRUE(form.SelectedRows().empty());

        // Filter opens on the image-point page; the changed ticks reach the points before the filter
        // works on them, which marks the project; closed without an action, the filter marks nothing.
        int filterPage = -1;
        nested = [&](QDialog& shown) {
            auto* filter = dynamic_cast<TFilterPointsForm*>(&shown);
            ASSERT_NE(filter, nullptr);
            filterPage = filter->PageControl1->currentIndex();
            filter->CloseButton->click();
        };
        CurrentProject->Modified = false;
        // The first Filter carries the changed ticks into the points, which marks the project.
        form.BitBtn9->click();
        EXPECT_EQ(filterPage, 0);
        EXPECT_TRUE(CurrentProject->Modified);
        CurrentProject->Modified = false;
        // Nothing changed since the first Filter, so the second one leaves the flag clear.
        form.BitBtn9->click();
        EXPECT_FALSE(CurrentProject->Modified);
        form.BitBtn1->click();
    });
    // OK stores the ticks: only points 2 and 3 stay on.
    for (const ImagePointRecord& p : image->ImagePoints->Points)
        EXPECT_EQ(p.PointOff == 0, p.PointNumber == 2 || p.PointNumber == 3) << p.PointNumber;
}

// "&Select points" hands the dialog's rows back as they stand there: the order it sorted them in, with
// their ticks; no row stays selected and the header no longer shows a sort.
// Every refill of the point list shows one row per point in list order: a header sort (x'
// descending: 5, 4, 3, 2, 1) is given up by Activate, Deactivate, Delete and "Pixel coordinates",
// and the header shows no sort mark.
TEST_F(ImagePropertiesFormTest, RefilledPointRowsStandInListOrder)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(1, 5);
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    // Point numbers in displayed row order.
    const auto rowNumbers = [&] {
        std::vector<int> numbers;
        for (int r = 0; r < form.PointModel->rowCount(); ++r)
            numbers.push_back(image->ImagePoints->Points[size_t(form.PointModel->PointIndex(r))].PointNumber);
        return numbers;
    };
    struct Step {
        const char* name;
        // Pointer to the action member that each step triggers.
        QAction* TImagePropertiesForm::*action;
        std::vector<int> rows;
    } const steps[] = {
        {"Activate", &TImagePropertiesForm::Aktivieren1, {1, 2, 3, 4, 5}},
        {"Deactivate", &TImagePropertiesForm::Deaktivieren1, {1, 2, 3, 4, 5}},
        {"Pixel coordinates", &TImagePropertiesForm::Pixelkoordinaten1, {1, 2, 3, 4, 5}},
        {"Delete", &TImagePropertiesForm::Loeschen1, {1, 2, 3}},  // the rows of points 5 and 4 go
    };
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Descending x', so row 0 is point 5, the point with the largest x.
            form.ListView1->sortByColumn(1, Qt::DescendingOrder);  // as a header click does
            // The highest-numbered point heads the rows: point 5 before the delete, point 3 after
            // it.
            ASSERT_EQ(rowNumbers().front(), int(image->ImagePoints->Points.size()));
            form.SelectRows({0, 1});
            (form.*step.action)->trigger();
            EXPECT_EQ(rowNumbers(), step.rows);
            // -1 means no sort indicator after the refill.
            EXPECT_EQ(form.ListView1->header()->sortIndicatorSection(), -1);
            EXPECT_EQ(form.PointModel->SortColumn(), -1);
        }
        form.BitBtn1->click();
    });
    // Only Delete asks a question.
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Delete all selected points?")});
}

// Activate, Deactivate, a row's tick, the image's own tick, a new time stamp and a saved rename change
// the image at once, so Close keeps them: the project is marked, or Exit would lose them without a
// question. A read-back that changes nothing, and a rename whose save was cancelled, leave it as it was.
TEST_F(ImagePropertiesFormTest, PointFlagsSwitchedOnThePointsPageMarkTheProject)
{
    using Form = TImagePropertiesForm;
    // Each case acts on the point page of an image whose point 4 is already off (PointOff 1), then
    // closes the dialog.
    struct Case {
        const char* name;
        std::function<void(Form&)> act;
        std::vector<int> off;  // PointOff of points 1..5 afterwards
        bool modified;
    };
    const Case cases[] = {
        {"Deactivate",
         [](Form& f) {
             // Rows 1 and 2 are points 2 and 3; with point 4 already off, points 2 to 4 end off.
             f.SelectRows({1, 2});
             f.Deaktivieren1->trigger();
         },
         {0, 1, 1, 1, 0}, true},
        {"Activate",
         [](Form& f) {
             // Row 3 is point 4, which is switched back on.
             f.SelectRows({3});
             f.Aktivieren1->trigger();
         },
         {0, 0, 0, 0, 0}, true},
        {"untick, then another page",
         [](Form& f) {
             // Unticking row 1 and then leaving the page writes point 2 off.
             f.PointModel->SetTicked(1, false);
             f.PageControl1->setCurrentIndex(Form::PageImage);
         },
         {0, 1, 0, 1, 0}, true},
        {"image unticked, then another page",
         [](Form& f) {
             // The image's own active tick changes no point flag but marks the project.
             f.CheckBoxActive->setChecked(false);
             f.PageControl1->setCurrentIndex(Form::PageImage);
         },
         {0, 0, 0, 1, 0}, true},
        {"another page, nothing changed",
         [](Form& f) { f.PageControl1->setCurrentIndex(Form::PageImage); }, {0, 0, 0, 1, 0}, false},
        {"time stamp",
         [this](Form& f) {
             // The time-stamp editor is answered with hour 2, so the stamp becomes 2 * 3600 * 1000
             // = 7200000 ms.
             nested = [](QDialog& shown) {
                 if (auto* stamp = dynamic_cast<TEditDateTimeForm*>(&shown)) {
                     stamp->IntSpinHour->setValue(2);
                     stamp->BitBtn2->click();
                 }
             };
             f.PageControl1->setCurrentIndex(Form::PageImage);
             f.Button9->click();
             // Cleared so that later dialogs in this case are not touched.
             nested = nullptr;
             EXPECT_EQ(CurrentImage->TimeStampMsec, 7200000);
         },
         {0, 0, 0, 1, 0}, true},
        {"rename saved", [this](Form& f) { rename(f, true); }, {0, 0, 0, 1, 0}, true},
        {"rename cancelled at the save", [this](Form& f) { rename(f, false); }, {0, 0, 0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        CurrentProject = std::make_unique<TProjectParameters>();
        TImageRecord* image = AddImage(1, 5);
        // Point 4 starts off.
        image->ImagePoints->Points[3].PointOff = 1;
        CurrentImage = image;
        ModalAnswers answers;
        answers.messageResult = mrYes;  // "Rename image to:"
        Form form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(Form::PagePoints);
            c.act(form);
            form.BitBtn2->click();  // Close
        });
        std::vector<int> off;
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            off.push_back(p.PointOff);
        // The expected flags of each case are compared in list order, points 1 to 5.
        EXPECT_EQ(off, c.off);
        EXPECT_EQ(CurrentProject->Modified, c.modified);
    }
}

// Activate, Deactivate, Filter, Paste and the two display switches fill the list again: no row stays
// selected, and the image's selection list and the count shown for it stay as they were.
TEST_F(ImagePropertiesFormTest, RefilledPointListSelectsNoRowAndKeepsTheSelectionList)
{
    using Form = TImagePropertiesForm;
    struct Step {
        const char* name;
        std::function<void(Form&)> act;
    } const steps[] = {
        {"Activate", [](Form& f) { f.Aktivieren1->trigger(); }},
        {"Deactivate", [](Form& f) { f.Deaktivieren1->trigger(); }},
        {"Filter", [](Form& f) { f.BitBtn9->click(); }},
        {"Show lens distortion", [](Form& f) { f.Verzeichnunganzeigen1->trigger(); }},
        {"Pixel coordinates", [](Form& f) { f.Pixelkoordinaten1->trigger(); }},
        {"Paste",
         [](Form& f) {
             // A sixth point for Paste.
             ImagePointClipboard = {ImagePointAt(0.6, -0.6, 6)};
             f.Einfuegen1->trigger();
         }},
    };
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(1, 5);
    CurrentImage = image;
    ModalAnswers answers;
    // Accepts the filter dialog as if it had changed the points, which refills the list.
    nested = [](QDialog& shown) {
        if (auto* filter = dynamic_cast<TFilterPointsForm*>(&shown))
            filter->done(QDialog::Accepted);  // as after a filter that changed the points
    };
    Form form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(Form::PagePoints);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            form.SelectRows({1, 2});
            form.ReadPointSelection();  // as a click on a row
            ASSERT_TRUE(image->SelectedPoints);
            // The label shows the count of the image's selection list.
            ASSERT_EQ(form.LabelSelectedCount->text(), QStringLiteral("2 selected"));
            step.act(form);
            // The refill leaves no row selected.
            EXPECT_TRUE(form.SelectedRows().empty());
            EXPECT_EQ(form.LabelSelectedCount->text(), QStringLiteral("2 selected"));
            std::vector<int> kept;
            for (const ImagePointRecord& p : image->SelectedPoints->Points)
                kept.push_back(p.PointNumber);
            // The selection list still holds points 2 and 3.
            EXPECT_EQ(kept, (std::vector<int>{2, 3}));
        }
        form.BitBtn1->click();
    });    ImagePointClipboard.clear();
}

// A row the user unticked stays unticked through every action that fills the list again, and OK
// switches its point off; the action's own change of the other points stands as well.
TEST_F(ImagePropertiesFormTest, UntickedRowSurvivesARefillAndOkSwitchesItsPointOff)
{
    using Form = TImagePropertiesForm;
    struct Case {
        const char* name;
        std::function<void(Form&)> act;
        std::vector<int> off;  // PointOff by point number 1..5 afterwards
    };
    const Case cases[] = {
        {"Deactivate other rows",
         [](Form& f) {
             // Rows 0 and 1 are points 1 and 2; together with the unticked point 5, they end off.
             f.SelectRows({0, 1});
             f.Deaktivieren1->trigger();
         },
         {1, 1, 0, 0, 1}},
        {"Pixel coordinates", [](Form& f) { f.Pixelkoordinaten1->trigger(); }, {0, 0, 0, 0, 1}},
        {"Sort", [](Form& f) {
             f.ListView1->sortByColumn(1, Qt::DescendingOrder);
             // Sortieren after a descending header sort.
             f.Sortieren1->trigger();
         }, {0, 0, 0, 0, 1}},
        {"Paste",
         [](Form& f) {
             ImagePointClipboard = {ImagePointAt(0.6, -0.6, 6)};
             f.Einfuegen1->trigger();
         },
         {0, 0, 0, 0, 1}},
        {"Delete other rows",
         [](Form& f) {
             f.SelectRows({0});
             // Point 1 is deleted, so its slot keeps the -1 start value below.
             f.Loeschen1->trigger();
         },
         {-1, 0, 0, 0, 1}},
        {"Filter", [](Form& f) { f.BitBtn9->click(); }, {0, 0, 0, 0, 1}},
    };
    // The filter is accepted, as after a change.
    nested = [](QDialog& shown) {
        if (auto* filter = dynamic_cast<TFilterPointsForm*>(&shown))
            filter->done(QDialog::Accepted);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        CurrentProject = std::make_unique<TProjectParameters>();
        TImageRecord* image = AddImage(1, 5);
        CurrentImage = image;
        ModalAnswers answers;
        answers.messageResult = mrYes;  // "Delete all selected points?"
        Form form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(Form::PagePoints);
            // Unticks row 4, which is point 5 in list order, directly through the model.
            form.PointModel->setData(form.PointModel->index(4, 0), Qt::Unchecked, Qt::CheckStateRole);
            c.act(form);
            int row5 = -1;
            // Finds point 5's row wherever the action left it.
            for (int r = 0; r < form.PointModel->rowCount(); ++r)
                if (image->ImagePoints->Points[size_t(form.PointModel->PointIndex(r))].PointNumber == 5)
                    row5 = r;
            ASSERT_GE(row5, 0);
            EXPECT_FALSE(form.PointModel->IsTicked(row5));
            form.BitBtn1->click();  // OK
        });
        // -1 marks a point that is no longer in the list.
        std::vector<int> off(5, -1);
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            if (p.PointNumber >= 1 && p.PointNumber <= 5)
                off[size_t(p.PointNumber - 1)] = p.PointOff;
        EXPECT_EQ(off, c.off);
    }
    nested = nullptr;
    ImagePointClipboard.clear();
}

// Showing the image's selection, "Multiple point numbers" and "&Check image format" select rows only:
// the image's selection list keeps its entries (a number standing twice in the rows gives no second
// entry) until the user's own selection is read.
TEST_F(ImagePropertiesFormTest, SelectionToolsAndLoadingSelectRowsWithoutRewritingTheSelectionList)
{
    using Form = TImagePropertiesForm;
    struct Case {
        const char* name;
        QAction* Form::*action;  // none: the dialog only shows the image
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"loading the image", nullptr, {1, 2}},
        {"Multiple point numbers", &Form::MehrfachePunktNummern1, {0, 1, 2, 4}},
        {"Check image format", &Form::BildformatPruefen1, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentImage = nullptr;
        ClearImageList(ProjectImages);
        TImageRecord* image = AddImage(1, 5);
        XYcoordinates& points = image->ImagePoints->Points;
        points[2].PointNumber = 2;  // numbers 1, 2, 2, 3, 1
        points[3].PointNumber = 3;
        points[4].PointNumber = 1;
        image->ImagePoints->InvalidatePointIndex();
        InteriorOrientation& io = image->Orientation.Interior;
        // Points lie at 0.1k, so points 4 and 5, at 0.4 and 0.5, fall outside ±0.35.
        io.FormatXmin = io.FormatYmin = -0.35;  // holds the first three points
        io.FormatXmax = io.FormatYmax = 0.35;
        // The selection list holds one entry, number 2, which stands at rows 1 and 2.
        image->SelectedPoints = std::make_unique<TCoordinateListXY>();
        AddPointXY(*image->SelectedPoints, points[1]);  // number 2
        CurrentImage = image;
        ModalAnswers answers;
        Form form;
        Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(Form::PagePoints);
            const QString shown = form.LabelSelectedCount->text();
            EXPECT_EQ(shown, QStringLiteral("2 selected"));  // the rows loading selected
            if (c.action)
                (form.*c.action)->trigger();
            // Loading selects rows 1 and 2 (number 2). Multiple point numbers selects the rows of
            // numbers 1 and 2: rows 0, 1, 2 and 4. The format check selects rows 0 to 2, the
            // points inside the format.
            EXPECT_EQ(form.SelectedRows(), c.rows);
            EXPECT_EQ(form.LabelSelectedCount->text(), shown);
            form.BitBtn2->click();
        });
        std::vector<int> kept;
        for (const ImagePointRecord& p : image->SelectedPoints->Points)
            kept.push_back(p.PointNumber);
        // The list still holds its single entry, number 2.
        EXPECT_EQ(kept, std::vector<int>{2});
    }
}

// The select dialog's order and ticks come back to the rows, the image's selection list is kept,
// and Abort changes nothing.
TEST_F(ImagePropertiesFormTest, SelectPointsTakesTheDialogsOrderAndTicks)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(1, 5);
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    std::vector<int> numbers;
    std::vector<bool> ticks;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        form.ListView1->sortByColumn(1, Qt::DescendingOrder);  // x': rows 5, 4, 3, 2, 1
        form.SelectRows({0, 1});
        form.ReadPointSelection();  // as a click on a row
        nested = [&](QDialog& shown) {
            auto* select = dynamic_cast<TSelectForm*>(&shown);
            ASSERT_NE(select, nullptr);
            // In the select dialog CheckBox7 is ticked and a click on its header column 0 reorders
            // the rows; the range 2-3 then ticks points 2 and 3.
            select->CheckBox7->setChecked(true);
            QHeaderView* header = select->ListView->horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
            select->CheckBox2->setChecked(false);
            select->Edit1->setText(QStringLiteral("2-3"));
            select->BitBtn3->click();
            select->BitBtn1->click();
        };
        form.Punkteauswaehlen1->trigger();
        for (int r = 0; r < form.PointModel->rowCount(); ++r) {
            numbers.push_back(image->ImagePoints->Points[size_t(form.PointModel->PointIndex(r))].PointNumber);
            ticks.push_back(form.PointModel->IsTicked(r));
        }
        // No row is selected afterwards; the image's selection list and its count stay as they were.
        EXPECT_TRUE(form.SelectedRows().empty());
        EXPECT_EQ(form.LabelSelectedCount->text(), QStringLiteral("2 selected"));
        ASSERT_TRUE(image->SelectedPoints);
        std::set<int> kept;
        for (const ImagePointRecord& p : image->SelectedPoints->Points)
            kept.insert(p.PointNumber);
        // Rows 0 and 1 of the descending sort were points 5 and 4.
        EXPECT_EQ(kept, (std::set<int>{4, 5}));
        EXPECT_EQ(form.ListView1->header()->sortIndicatorSection(), -1);

        // Abort leaves the rows as they are.
        form.ListView1->sortByColumn(1, Qt::DescendingOrder);
        // BitBtn2 aborts the select dialog.
        nested = [](QDialog& shown) { dynamic_cast<TSelectForm&>(shown).BitBtn2->click(); };
        form.Punkteauswaehlen1->trigger();
        // After Abort the descending sort still stands: point 5 heads the rows.
        EXPECT_EQ(image->ImagePoints->Points[size_t(form.PointModel->PointIndex(0))].PointNumber, 5);
        form.BitBtn1->click();
    });
    // The rows come back in the dialog's order, numbers 1 to 5, with ticks on 2 and 3.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, true, false, false}));
}

// An image without points hands its rows (none) to the selection dialog as well.
TEST_F(ImagePropertiesFormTest, SelectPointsOpensTheDialogOnAnEmptyList)
{
    CurrentImage = AddImage(1);
    ModalAnswers answers;
    TImagePropertiesForm form;
    int shownRows = -1;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        ASSERT_EQ(form.PointModel->rowCount(), 0);
        nested = [&](QDialog& shown) {
            auto* select = dynamic_cast<TSelectForm*>(&shown);
            ASSERT_NE(select, nullptr);
            // The select dialog is opened with this dialog's help keyword.
            EXPECT_EQ(select->HelpKeyword, QStringLiteral("Bilder_Eigenschaften"));
            shownRows = select->Model().rowCount();
            select->BitBtn1->click();
        };
        form.Punkteauswaehlen1->trigger();
        EXPECT_EQ(form.PointModel->rowCount(), 0);
        form.BitBtn2->click();
    });
    EXPECT_EQ(shownRows, 0);
}

// New contours are numbered by count, edit mode shows one contour's points, and Back returns to
// the contour list.
TEST_F(ImagePropertiesFormTest, ContourPageNamesNewContoursAndSwitchesModes)
{
    TImageRecord* image = AddImage(1);
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageContours);
        // Two new contours with no points.
        form.KonturNeu1->trigger();
        form.KonturNeu1->trigger();
        // Contour 1 gets two points 5 apart: from (0, 0) to (3, 4) is sqrt(9 + 16) = 5.
        image->Contours->Object(0)->Points = {ImagePointAt(0, 0, 1), ImagePointAt(3, 4, 2)};
        form.KonturNeu1->trigger();
        ASSERT_EQ(form.ListView2->topLevelItemCount(), 3);
        // The third new contour is named Contour 3.
        EXPECT_EQ(form.ListView2->topLevelItem(2)->text(0), QStringLiteral("Contour 3"));
        // Column 4 of the first contour shows its length, 5.0000.
        EXPECT_EQ(form.ListView2->topLevelItem(0)->text(4), QStringLiteral("5.0000"));
        form.ListView2->setCurrentItem(form.ListView2->topLevelItem(0));
        // Edit mode for contour 1 lists its two points, disables New and renames the action to
        // Back.
        form.KonturBearbeiten1->trigger();
        EXPECT_FALSE(form.KonturNeu1->isEnabled());
        EXPECT_EQ(form.KonturBearbeiten1->text(), QStringLiteral("Back"));
        EXPECT_EQ(form.ListView2->topLevelItemCount(), 2);
        form.KonturBearbeiten1->trigger();
        EXPECT_TRUE(form.KonturNeu1->isEnabled());
        form.BitBtn2->click();
    });
}

// In point mode a contour's x and y stand with width 12 and the image decimals, right-aligned like the
// coordinates of the image point list on the page beside it.
TEST_F(ImagePropertiesFormTest, ContourPointsShowXAndYWithWidth12LikeTheImagePoints)
{
    TImageRecord* image = AddImage(1);
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    AddPointXY(*image->ImagePoints, ImagePointAt(-1.25, 3.5, 1));
    CurrentImage = image;
    // Three decimals for image coordinates.
    LayoutSettings.DecimalsImage = 3;
    ModalAnswers answers;
    TImagePropertiesForm form;
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageContours);
        form.KonturNeu1->trigger();
        image->Contours->Object(0)->Points = {ImagePointAt(-1.25, 3.5, 1), ImagePointAt(123.4567, -0.25, 2)};
        // Refills the contour list after the points were set directly.
        form.ShowContours();
        form.ListView2->setCurrentItem(form.ListView2->topLevelItem(0));
        form.KonturBearbeiten1->trigger();
        ASSERT_EQ(form.ListView2->topLevelItemCount(), 2);
        // The alignment that the image point list uses, to compare with the contour point cells.
        const QVariant pointListAlignment = form.PointModel->index(0, 1).data(Qt::TextAlignmentRole);
        ASSERT_TRUE(pointListAlignment.isValid());
        // Width 12 with 3 decimals: 123.4567 rounds to 123.457 and is padded with 5 spaces to 12
        // characters, and -1.25 shows as -1.250 after 6 spaces.
        const struct {
            int row, column;
            const char* text;
        } cells[] = {
            {0, 1, "      -1.250"}, {0, 2, "       3.500"}, {1, 1, "     123.457"}, {1, 2, "      -0.250"},
        };
        for (const auto& c : cells) {
            const QTreeWidgetItem* item = form.ListView2->topLevelItem(c.row);
            EXPECT_EQ(item->text(c.column), QLatin1String(c.text)) << c.row << " " << c.column;
            EXPECT_EQ(item->textAlignment(c.column), pointListAlignment.toInt()) << c.row << " " << c.column;
        }
        form.BitBtn2->click();
    });
}

// "Accept" and the two delete buttons act on the focused contour of the list. In point mode the
// focused row is a point: they leave every contour as it was.
TEST_F(ImagePropertiesFormTest, ContourButtonsInPointModeLeaveTheOtherContoursAlone)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(1);
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    // Each contour gets distinct settings, so any overwrite would show.
    struct Settings {
        const char* name;
        int step, profile, max;
    } const made[] = {{"A", 5, 21, 500}, {"B", 9, 33, 700}};
    Run(form, answers, [&] {
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageContours);
        form.KonturNeu1->trigger();
        form.KonturNeu1->trigger();
        for (int i = 0; i < 2; ++i) {
            TContour* c = image->Contours->Object(i);
            // Both the key and the name are set, keeping the list key and the contour name in
            // step.
            image->Contours->SetKey(i, QString::fromLatin1(made[i].name));
            c->Name = QString::fromLatin1(made[i].name);
            c->StepWidth = made[i].step;
            c->ProfileLength = made[i].profile;
            c->MaxPoints = made[i].max;
            c->Nodes = {ImagePointAt(i, 0, 1)};
            c->Points = {ImagePointAt(0, 0, 1), ImagePointAt(3, 4, 2)};
        }
        // Accept and then the two delete buttons, each pressed in point mode.
        const std::function<void()> presses[] = {[&] { form.Button6->click(); },
                                                 [&] { form.SpeedButton8->click(); },
                                                 [&] { form.SpeedButton9->click(); }};
        for (const auto& press : presses) {
            form.ShowContours();
            // Contour B is put into point mode, so the focused row below is one of B's points.
            form.ListView2->setCurrentItem(form.ListView2->topLevelItem(1));  // B
            form.KonturBearbeiten1->trigger();
            ASSERT_EQ(form.KonturBearbeiten1->text(), QStringLiteral("Back"));
            form.ListView2->setCurrentItem(form.ListView2->topLevelItem(0));  // B's first point
            // A new name is typed, which Accept would give the focused contour.
            form.Edit32->setText(QStringLiteral("Renamed"));
            CurrentProject->Modified = false;
            press();
            // No contour changed, so the project stays unmarked.
            EXPECT_FALSE(CurrentProject->Modified);
        }
        form.BitBtn2->click();
    });
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
    // Both contours remain, with their settings, nodes and points.
    ASSERT_EQ(image->Contours->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(made[i].name);
        const TContour* c = image->Contours->Object(i);
        EXPECT_EQ(image->Contours->Key(i), QString::fromLatin1(made[i].name));
        EXPECT_EQ(c->Name, QString::fromLatin1(made[i].name));
        EXPECT_EQ(c->StepWidth, made[i].step);
        EXPECT_EQ(c->ProfileLength, made[i].profile);
        EXPECT_EQ(c->MaxPoints, made[i].max);
        EXPECT_EQ(c->Nodes.size(), 1u);
        EXPECT_EQ(c->Points.size(), 2u);
    }
}

// The image page shows the size, depth and histogram columns of a grey and of an RGB picture, and
// sets a time stamp.
TEST_F(ImagePropertiesFormTest, ImagePageHistogramColumnsAndTimeStamp)
{
    struct Case {
        QImage::Format format;
        const char* depth;
        bool colourColumns;
    };
    const Case cases[] = {{QImage::Format_Grayscale8, "Greyvalues 8 bit", false},
                          {QImage::Format_RGB32, "RGB 24 bit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // Fresh global state for each picture format.
        ResetProgramState();
        TImageRecord* image = AddImage(1);
        QImage picture(64, 48, c.format);
        // A single colour fill: the grey image gets one grey value, the RGB image three channel
        // values.
        picture.fill(QColor(40, 90, 160));
        // The picture is written to the image's file and read back, so the depth comes from the
        // file.
        ASSERT_TRUE(picture.save(image->ImageFile));
        ASSERT_TRUE(LoadImagePicture(*image));
        CurrentImage = image;
        ModalAnswers answers;
        TImagePropertiesForm form;
        nested = [](QDialog& shown) {
            if (auto* stamp = dynamic_cast<TEditDateTimeForm*>(&shown)) {
                stamp->IntSpinHour->setValue(1);
                stamp->BitBtn2->click();
            }
        };
        Run(form, answers, [&] {
            EXPECT_EQ(form.LabelSize->text(), QStringLiteral("64 x 48"));
            EXPECT_EQ(form.LabelDepth->text(), QString::fromLatin1(c.depth));
            form.Button1->click();
            // Label 0 is filled for both pictures; labels 1 and 11 only for the colour picture.
            EXPECT_FALSE(form.HistogramLabels[0]->text().isEmpty());      // first column: min
            EXPECT_EQ(!form.HistogramLabels[1]->text().isEmpty(), c.colourColumns);
            EXPECT_EQ(!form.HistogramLabels[11]->text().isEmpty(), c.colourColumns);
            // The time stamp with hour 1 gives 3600000 ms, shown as 3600.000 s on day 1.
            form.Button9->click();
            EXPECT_EQ(form.LabelTimeStamp->text(), QStringLiteral("1 d  3600.000 s"));
            form.BitBtn2->click();
        });
        EXPECT_EQ(image->TimeStampMsec, 3600000);
        EXPECT_EQ(image->TimeStampDays, 1);
    }
}

// The time-stamp editor splits milliseconds into hours, minutes and seconds, follows field changes
// in the millisecond edit, and returns Days as the day field holds it.
TEST_F(ImagePropertiesFormTest, TimeStampDialog)
{
    // 12:34:56.789 is ((12 * 60 + 34) * 60 + 56) * 1000 + 789 = 45296789 ms.
    const int msec = ((12 * 60 + 34) * 60 + 56) * 1000 + 789;
    ModalAnswers answers;
    TEditDateTimeForm form;
    form.Msec = msec;
    form.Days = 0;
    const int result = Run(form, answers, [&] {
        EXPECT_EQ(form.IntSpinHour->value(), 12);
        EXPECT_EQ(form.IntSpinMin->value(), 34);
        EXPECT_DOUBLE_EQ(form.RealSpinSec->value(), 56.789);
        // With Days set to 0 the day field shows 1, and OK returns Days 1.
        EXPECT_EQ(form.IntSpinDays->value(), 1);
        form.IntSpinMin->setValue(35);
        // One more minute adds 60000 to the millisecond edit, giving 45356789.
        EXPECT_EQ(form.Edit1->text(), QString::number(msec + 60000));
        // Back to 34 minutes, so OK returns the original stamp.
        form.IntSpinMin->setValue(34);
        form.BitBtn2->click();
    });
    EXPECT_EQ(result, mrOK);
    EXPECT_EQ(form.Msec, msec);
    EXPECT_EQ(form.Days, 1);

    // A day field set to 0 stays 0 through the recomputation and OK.
    form.Days = 5;
    const int zero = Run(form, answers, [&] {
        EXPECT_EQ(form.IntSpinDays->value(), 5);
        form.IntSpinDays->setValue(0);
        // SpeedButton2 recomputes the stamp, and the day field stays 0.
        form.SpeedButton2->click();
        EXPECT_EQ(form.IntSpinDays->value(), 0);
        form.BitBtn2->click();
    });
    EXPECT_EQ(zero, mrOK);
    EXPECT_EQ(form.Days, 0);
    EXPECT_EQ(form.Msec, msec);
}

// Keys typed into a field: each keystroke recomputes the stamp, the field keeps what is typed (a
// fraction of a second included), the millisecond edit follows at once, and OK returns that time.
TEST_F(ImagePropertiesFormTest, TimeStampFieldsTakeTypedKeys)
{
    // Milliseconds of a time of day, for example ms(12, 34, 12, 345) = 45252345.
    const auto ms = [](int h, int m, int s, int milli) { return ((h * 60 + m) * 60 + s) * 1000 + milli; };
    const int start = ms(12, 34, 56, 789);
    struct Case {
        const char* keys;
        bool seconds;  // typed into the seconds field, else into the hour field
        double shown;  // what the field shows after typing
        int msec;      // the stamp's milliseconds, at once and after OK
    } const cases[] = {
        {"12.345", true, 12.345, ms(12, 34, 12, 345)},
        {"59.999", true, 59.999, ms(12, 34, 59, 999)},
        {"7.5", true, 7.5, ms(12, 34, 7, 500)},
        {"23", false, 23, ms(23, 34, 56, 789)},
    };
    ModalAnswers answers;
    TEditDateTimeForm form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        form.Msec = start;
        form.Days = 3;
        const int result = Run(form, answers, [&] {
            QAbstractSpinBox* field = c.seconds ? static_cast<QAbstractSpinBox*>(form.RealSpinSec)
                                                : static_cast<QAbstractSpinBox*>(form.IntSpinHour);
            // Focus and select, so the typed keys replace the field's text.
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QLatin1String(c.keys));
            const double shown = c.seconds ? form.RealSpinSec->value() : form.IntSpinHour->value();
            EXPECT_DOUBLE_EQ(shown, c.shown);
            // The millisecond edit follows each keystroke.
            EXPECT_EQ(form.Edit1->text(), QString::number(c.msec));
            form.BitBtn2->click();
        });
        EXPECT_EQ(result, mrOK);
        EXPECT_EQ(form.Msec, c.msec);
        EXPECT_EQ(form.Days, 3);
    }
}

// The unit transformation converts lengths and angles with the factors it shows, and a factor
// typed by the user is taken.
TEST_F(ImagePropertiesFormTest, UnitTransformationDialog)
{
    TImageRecord* image = AddImage(1);
    image->Orientation.Exterior.X0 = 5000;
    image->Orientation.Exterior.Omega = 0.25;
    CurrentImage = image;
    ModalAnswers answers;
    TTransformImageForm form;
    const int result = Run(form, answers, [&] {
        // From m to mm the length factor is 0.001, so X0 = 5000 becomes 5.
        form.ComboBox1->setCurrentIndex(2);  // m
        form.ComboBox2->setCurrentIndex(1);  // mm
        // ComboBox1Select recomputes both factors from the four combo boxes.
        form.ComboBox1Select();
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("0.00100000"));
        EXPECT_EQ(form.Edit2->text(), QStringLiteral("1.00000000"));
        // Only the slope has no factor, except to itself; "dms" has that of degrees.
        struct Angles {
            int from, to;
            const char* factor;  // empty: greyed
        } const angles[] = {{3, 1, "1.00000000"}, {3, 2, "0.90000000"}, {2, 1, "1.11111111"},
                            {1, 3, "1.00000000"}, {3, 4, ""},           {4, 3, ""},
                            {4, 4, "1.00000000"}};
        // Angle unit pairs: from 3 (dms) to 1 the factor is 1, since dms has the factor of
        // degrees; to or from 4 there is none, except from 4 to 4.
        for (const Angles& a : angles) {
            SCOPED_TRACE(a.from * 10 + a.to);
            form.ComboBox3->setCurrentIndex(a.from);
            form.ComboBox4->setCurrentIndex(a.to);
            form.ComboBox1Select();
            EXPECT_EQ(form.Edit2->text(), QLatin1String(a.factor));
            // The factor edit is disabled exactly when its text is empty.
            EXPECT_EQ(form.Edit2->isEnabled(), *a.factor != 0);
        }
        form.ComboBox3->setCurrentIndex(3);  // dms
        form.ComboBox4->setCurrentIndex(form.ComboBox3->currentIndex());
        form.ComboBox1Select();
        // 2 typed for dms to dms doubles Omega: 0.25 becomes 0.5.
        form.Edit2->setText(QStringLiteral("2"));  // a factor typed for "dms" is taken
        form.BitBtn1->click();
    });
    EXPECT_EQ(result, mrOK);
    EXPECT_DOUBLE_EQ(image->Orientation.Exterior.X0, 5.0);
    EXPECT_DOUBLE_EQ(image->Orientation.Exterior.Omega, 0.5);
}

// Esc in the unit transformation, as its title bar's close, is its Abort: the orientation stays and the
// project is not marked modified; "Image" transforms and marks it.
TEST_F(ImagePropertiesFormTest, EscInTheUnitTransformationIsItsAbort)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = AddImage(1);
    image->Orientation.Exterior.X0 = 5000;
    CurrentImage = image;
    ModalAnswers answers;
    TImagePropertiesForm form;
    // Each way of leaving the unit dialog; only Image transforms and marks the project.
    struct Case {
        const char* what;
        std::function<void(TTransformImageForm&)> answer;
        bool modified;
    };
    const Case cases[] = {
        {"Esc", [](TTransformImageForm& unit) { QTest::keyClick(&unit, Qt::Key_Escape); }, false},
        {"title bar", [](TTransformImageForm& unit) { unit.close(); }, false},
        {"Abort", [](TTransformImageForm& unit) { unit.BitBtn3->click(); }, false},
        {"Image", [](TTransformImageForm& unit) { unit.BitBtn1->click(); }, true},
    };
    Run(form, answers, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Cleared before each answer.
            CurrentProject->Modified = false;
            int result = -1;
            nested = [&](QDialog& shown) {
                auto* unit = dynamic_cast<TTransformImageForm*>(&shown);
                ASSERT_TRUE(unit);
                c.answer(*unit);
                // Read after the answer, so Esc, the title bar's close and Abort can each be
                // compared with mrAbort.
                result = unit->result();
            };
            form.Button11Click();
            EXPECT_EQ(result == mrAbort, !c.modified);
            EXPECT_EQ(CurrentProject->Modified, c.modified);
        }
        form.BitBtn2->click();
    });
    EXPECT_DOUBLE_EQ(image->Orientation.Exterior.X0, 5000.0) << "equal units change nothing";
}

// Abort in the unit transformation leaves the page as it was: the values reset or typed before
// "Transform" are still what OK stores. "Image" takes the record's (transformed) orientation again.
TEST_F(ImagePropertiesFormTest, AbortInTheUnitTransformationKeepsTheEditsBeforeIt)
{
    // After the reset both values are 0; after typing, X0 is 7 and Omega 0.3; Image puts back the
    // record's 5000 and 0.3.
    struct Case {
        const char* what;
        std::function<void(TImagePropertiesForm&)> edit;
        bool abort;
        double x0, omega;  // stored by OK
    } const cases[] = {
        {"reset, Abort", [](TImagePropertiesForm& f) { f.SpeedButton5Click(); }, true, 0, 0},
        {"typed X0, Abort",
         [](TImagePropertiesForm& f) {
             f.ExteriorEdits[0]->setText(QString());
             QTest::keyClicks(f.ExteriorEdits[0], QStringLiteral("7"));
         },
         true, 7, 0.3},
        {"reset, Image", [](TImagePropertiesForm& f) { f.SpeedButton5Click(); }, false, 5000, 0.3},
    };
    LayoutSettings.MetricUnitsObject = 1;  // mm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearImageList(ProjectImages);
        CurrentProject = std::make_unique<TProjectParameters>();
        TImageRecord* image = AddImage(1);
        ExteriorOrientation& eo = image->Orientation.Exterior;
        eo.X0 = 5000;
        eo.Omega = 0.3;
        // A matrix matching Omega = 0.3.
        RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
        CurrentImage = image;
        ModalAnswers answers;
        answers.messageResult = mrYes;
        TImagePropertiesForm form;
        const int result = Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
            c.edit(form);
            // The edit text before the unit dialog, which Abort must leave unchanged.
            const QString shown = form.ExteriorEdits[0]->text();
            nested = [&](QDialog& shownDialog) {
                auto* unit = dynamic_cast<TTransformImageForm*>(&shownDialog);
                ASSERT_TRUE(unit);
                (c.abort ? unit->BitBtn3 : unit->BitBtn1)->click();
            };
            form.Button11Click();
            if (c.abort)
                EXPECT_EQ(form.ExteriorEdits[0]->text(), shown);
            form.BitBtn1->click();
        });
        // Cleared so the next case starts without a handler.
        nested = {};
        EXPECT_EQ(result, mrOK);
        EXPECT_DOUBLE_EQ(eo.X0, c.x0);
        EXPECT_DOUBLE_EQ(eo.Omega, c.omega);
    }
}

// Offsets and single numbers in the assignment list, and the active tick of each image.
TEST_F(ImagePropertiesFormTest, AssignmentsDialogOffsetsAndActiveFlags)
{
    for (int n : {1, 2, 3})
        AddImage(n);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ModalAnswers answers;
    TImageListForm form;
    Run(form, answers, [&] {
        ASSERT_EQ(form.ListView1->topLevelItemCount(), 3);
        form.ListView1->selectAll();
        // An offset for all selected images: after Yes, 1, 2 and 3 become 11, 12 and 13.
        form.Edit1->setText(QStringLiteral("+10"));
        form.BitBtn2->click();
        EXPECT_EQ(form.ListView1->topLevelItem(2)->text(0), QStringLiteral("13"));
        // Image 12 is unchecked, which is stored as inactive.
        form.ListView1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));  // image 11 becomes current
        EXPECT_EQ(CurrentImage->ImageNumber, 11);
        // 12 is taken, so it is refused with a message.
        form.Edit1->setText(QStringLiteral("12"));
        form.BitBtn2->click();
        EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), QStringLiteral("11"));
        // 20 is free.
        form.Edit1->setText(QStringLiteral("20"));
        form.BitBtn2->click();
        EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), QStringLiteral("20"));
        form.ButtonClose->click();
    });
    EXPECT_EQ(answers.messages, (QStringList{QStringLiteral("Change all image numbers by +10?"),
                                             QStringLiteral("Image number already existing")}));
    // Image 11 became 20 and is still the current image.
    EXPECT_EQ(GetImageRecord(ProjectImages, 20), CurrentImage);
    ASSERT_TRUE(GetImageRecord(ProjectImages, 12));
    EXPECT_FALSE(GetImageRecord(ProjectImages, 12)->ImageActive);
    EXPECT_TRUE(CurrentImage->ImageActive);
}

// Every accept refreshes every row, whatever column the list is sorted by: a cell written in the
// sort column moves its row at once, and the row sliding into its place kept its old station or camera.
TEST_F(ImagePropertiesFormTest, AssignmentRowsFollowEveryAcceptInASortedList)
{
    struct Case {
        const char* name;
        int column;
        Qt::SortOrder order;
        std::function<void(TImageListForm&)> accept;
    };
    // Three accepts on images 1 and 2 (station 9, camera Z, cameras removed), each in a list
    // sorted by the column it writes.
    const Case cases[] = {
        {"station 9 for images 1 and 2, sorted by station", 1, Qt::AscendingOrder,
         [](TImageListForm& f) {
             f.Edit2->setText(QStringLiteral("9"));
             f.BitBtn3->click();
         }},
        {"camera Z for images 1 and 2, sorted by camera", 3, Qt::AscendingOrder,
         [](TImageListForm& f) {
             f.ComboBox1->setCurrentIndex(f.ComboBox1->findText(QStringLiteral("Z")));
             f.BitBtn4->click();
         }},
        {"cameras of images 1 and 2 removed, sorted by camera downwards", 3, Qt::DescendingOrder,
         [](TImageListForm& f) { f.BitBtn7->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgramState();
        // Four cameras; images 1 to 3 get stations 1 to 3 and cameras A to C.
        for (const char* name : {"A", "B", "C", "Z"}) {
            auto camera = std::make_unique<TCameraRecord>();
            camera->Camera = QString::fromLatin1(name);
            AddProjectCamera(std::move(camera));
        }
        for (int n : {1, 2, 3}) {
            TImageRecord* image = AddImage(n);
            image->StationNumber = n;
            image->Camera = ProjectCameras.Object(n - 1);
        }
        CurrentImage = GetImageRecord(ProjectImages, 1);
        ModalAnswers answers;
        TImageListForm form;
        Run(form, answers, [&] {
            form.ListView1->sortByColumn(c.column, c.order);  // as a header click does
            form.ListView1->clearSelection();
            for (int r = 0; r < form.ListView1->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = form.ListView1->topLevelItem(r);
                // Selects every row except image 3.
                row->setSelected(row->text(0) != QStringLiteral("3"));
            }
            c.accept(form);
            for (int r = 0; r < form.ListView1->topLevelItemCount(); ++r) {
                const QTreeWidgetItem* row = form.ListView1->topLevelItem(r);
                // RowImage finds each row's record, and the row's station and camera must match
                // that record.
                const TImageRecord* image = form.RowImage(row);
                ASSERT_TRUE(image);
                SCOPED_TRACE(image->ImageNumber);
                EXPECT_EQ(row->text(1), QString::number(image->StationNumber));
                EXPECT_EQ(row->text(3), image->Camera ? image->Camera->Camera : QString());
            }
            form.ButtonClose->click();
        });
        // Image 3 was not selected and keeps station 3.
        EXPECT_EQ(GetImageRecord(ProjectImages, 3)->StationNumber, 3);
    }
}

// The dialog is kept: every show lists the images in project order, whatever header the user clicked
// in an earlier one, so "Sortieren" takes only an order the user sorted in this show.
TEST_F(ImagePropertiesFormTest, EveryAssignmentsShowStartsInProjectOrder)
{
    for (int n : {1, 2, 3})
        AddImage(n);
    // By file name the images sort as 2 (a), 3 (b), 1 (c).
    GetImageRecord(ProjectImages, 1)->ImageFile = QStringLiteral("/pictures/c.png");
    GetImageRecord(ProjectImages, 2)->ImageFile = QStringLiteral("/pictures/a.png");
    GetImageRecord(ProjectImages, 3)->ImageFile = QStringLiteral("/pictures/b.png");
    CurrentImage = GetImageRecord(ProjectImages, 1);
    const auto rows = [](const TImageListForm& f) {
        QStringList numbers;
        for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r)
            numbers << f.ListView1->topLevelItem(r)->text(0);
        return numbers;
    };
    const auto projectOrder = [] {
        QStringList numbers;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            numbers << QString::number(ProjectImages.Object(i)->ImageNumber);
        return numbers;
    };
    // Clicks 5 pixels into a header section to sort by that column.
    const auto clickHeader = [](TImageListForm& f, int column) {
        QHeaderView* header = f.ListView1->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    const QStringList byFile{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
    const QStringList inOrder{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    ModalAnswers answers;
    TImageListForm form;
    Run(form, answers, [&] {
        // Column 2 is the file name.
        clickHeader(form, 2);  // "File name"
        EXPECT_EQ(rows(form), byFile);
        form.ButtonClose->click();
    });
    // Sorting the rows does not reorder the project.
    EXPECT_EQ(projectOrder(), inOrder);
    Run(form, answers, [&] {
        // The second show starts in project order.
        EXPECT_EQ(rows(form), inOrder);
        // Sortieren with no sort made in this show keeps the project order.
        form.Sortieren1Click();
        EXPECT_EQ(projectOrder(), inOrder);
        clickHeader(form, 2);
        EXPECT_EQ(rows(form), byFile);
        // After a header click in this show, Sortieren takes its order: 2, 3, 1.
        form.Sortieren1Click();
        form.ButtonClose->click();
    });
    EXPECT_EQ(projectOrder(), byFile);
}

// Return in an edit of the assignments dialog opens no manual and closes nothing: no button is its
// default ("Help" was).
TEST_F(ImagePropertiesFormTest, ReturnInAnAssignmentEditPressesNoButton)
{
    FakeServices services;
    AddImage(1);
    AddImage(2);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ModalAnswers answers;
    TImageListForm form;
    Run(form, answers, [&] {
        form.Edit1->setText(QStringLiteral("7"));
        // Return in the number edit.
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        // No manual topic was opened.
        EXPECT_TRUE(services.manualTopics.isEmpty()) << services.manualTopics.join('|').toStdString();
        EXPECT_TRUE(form.isVisible());
        form.ButtonClose->click();
    });
    EXPECT_TRUE(answers.messages.isEmpty());
}

// A single number the project file cannot hold, or text that is no number, is refused with "Invalid
// input" and changes no number (a single number still marks the project as an accepted one does, an
// offset that is no number does nothing); "-1" is an offset, which never takes a number below 1.
TEST_F(ImagePropertiesFormTest, AssignmentsDialogRefusesNumbersTheProjectCannotHold)
{
    for (int n : {1, 2, 3})
        AddImage(n);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentProject = std::make_unique<TProjectParameters>();
    ModalAnswers answers;
    answers.messageResult = mrOK;
    TImageListForm form;
    Run(form, answers, [&] {
        // 0 is a number the project cannot hold, abc and the empty text are no number, and +x is
        // an offset that is no number.
        for (const char* text : {"0", "abc", "", "+x"}) {
            SCOPED_TRACE(text);
            answers.messages.clear();
            CurrentProject->Modified = false;
            form.Edit1->setText(QString::fromLatin1(text));
            form.BitBtn2->click();
            EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
            // Only the bad offset leaves the flag clear.
            EXPECT_EQ(CurrentProject->Modified, QByteArray(text) != "+x");
            EXPECT_EQ(CurrentImage->ImageNumber, 1);
            EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), QStringLiteral("1"));
        }
        answers.messages.clear();
        answers.messageResult = mrYes;
        form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
        // -1 is an offset, which Yes applies.
        form.Edit1->setText(QStringLiteral("-1"));
        form.BitBtn2->click();
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Change all image numbers by -1?")});
        form.ButtonClose->click();
    });
    // Image 1 is still 1, as no number goes below 1.
    EXPECT_EQ(CurrentImage->ImageNumber, 1);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1), CurrentImage);
}

}  // namespace

// The interior-orientation choices stand in their captioned groups; "All" hands the word for all
// terms to the conversion whatever the selection boxes hold, "Selection" the word they build.
TEST_F(ImagePropertiesFormTest, CoordinateTransformDialogGroupsItsInteriorChoices)
{
    TTransImageCoordsForm form;
    // The title of a widget's parent group box, or an empty string when the parent is not one.
    auto groupOf = [](const QWidget* w) {
        const auto* box = qobject_cast<const QGroupBox*>(w->parentWidget());
        return box ? box->title() : QString();
    };
    for (QRadioButton* mode : form.RadioGroup2)
        EXPECT_EQ(groupOf(mode), QStringLiteral("Mode")) << mode->text().toStdString();
    for (QRadioButton* parameters : form.RadioGroup7)
        EXPECT_EQ(groupOf(parameters), QStringLiteral("Parameters")) << parameters->text().toStdString();
    for (QCheckBox* box : {form.CheckPrincipalPoint, form.CheckRadial, form.CheckAngular, form.CheckDecentring,
                           form.CheckAffinity, form.CheckSpherical, form.CheckLensMap})
        EXPECT_EQ(groupOf(box), QStringLiteral("Selection")) << box->text().toStdString();

    form.CheckRadial->setChecked(true);
    form.CheckAngular->setChecked(true);
    form.CheckLensMap->setChecked(true);
    // Radial, angular and lens map ticked give the word 0x20.
    EXPECT_EQ(form.Settings().Switches, 0x20);
    // Ticking angular clears radial.
    EXPECT_FALSE(form.CheckRadial->isChecked());  // angular replaces radial for both choices
    // The second parameters button gives 0x880, whatever the boxes hold.
    form.RadioGroup7[1]->setChecked(true);
    EXPECT_EQ(form.Settings().Switches, 0x880);
}

// Once the exterior edits are refilled from the working copy, their rounded display (whole seconds in
// dms) is no longer what was typed and must not come back over the values on OK: a rotation order
// chosen after typing brings back the stored values exactly, a page left and entered again keeps the
// typed value with all its digits.
TEST_F(ImagePropertiesFormTest, RefilledOrientationEditsAreNotReadBackAsTyped)
{
    struct Case {
        const char* name;
        bool changeOrder;  // else leave the page and come back
        double x0, omega;  // stored on OK
    };
    // When the rotation order changes, the edits are refilled from the copy, so OK stores the
    // record's values. After a page change and back, the typed X0 = 1.23456789 and an Omega of 7
    // degrees, 7 * pi / 180 radians, are stored.
    const Case cases[] = {
        {"rotation order", true, 1.23456789123, 0.0123456789012},
        {"page change", false, 1.23456789, 7.0 * M_PI / 180.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectImages.Clear();
        TImageRecord* image = AddImage(1);
        ExteriorOrientation& eo = image->Orientation.Exterior;
        eo.X0 = 1.23456789123;
        eo.Omega = 0.0123456789012;
        RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
        CurrentImage = image;
        LayoutSettings.AngleUnits = 3;  // dms
        LayoutSettings.MetricUnitsObject = 1;  // mm
        ModalAnswers answers;
        TImagePropertiesForm form;
        const int result = Run(form, answers, [&] {
            form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
            form.ExteriorEdits[0]->setText(QString());
            // More digits than the mm display keeps.
            QTest::keyClicks(form.ExteriorEdits[0], QStringLiteral("1.23456789"));
            form.ExteriorEdits[3]->setText(QString());
            // ExteriorEdits[3] holds Omega; 7 is read in the dms unit as 7 degrees.
            QTest::keyClicks(form.ExteriorEdits[3], QStringLiteral("7"));
            if (c.changeOrder) {
                form.ComboBox3->setCurrentIndex(1);
                // setCurrentIndex does not emit activated, which Qt sends only for choices made by
                // the user, so the signal is emitted by hand.
                emit form.ComboBox3->activated(1);
            } else {
                form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageImage);
                form.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
            }
            form.BitBtn1->click();
        });
        EXPECT_EQ(result, mrOK);
        EXPECT_DOUBLE_EQ(eo.X0, c.x0);
        EXPECT_DOUBLE_EQ(eo.Omega, c.omega);
        // The changed order is stored as 1; the page change leaves it at 0.
        EXPECT_EQ(eo.RotationOrder, c.changeOrder ? 1 : 0);
    }
}
