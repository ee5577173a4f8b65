// The camera editor on real widgets: principal distance sign, hidden parameters, invalid input,
// the reseau generator, the corner fiducials and the pixel-size scaling.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

#include "CanvasDrawing.h"
#include "CameraFile.h"
#include "CameraRecord.h"
#include "CameraScaling.h"
#include "EditCameraForm.h"
#include "EditorTestSupport.h"
#include "ImageWindows.h"
#include "ModalAnswers.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "StringUnit.h"

#include <QImage>
#include <QLabel>

namespace {
class EditCameraFormTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        form = std::make_unique<TEditCameraForm>();
    }
    void TearDown() override
    {
        form.reset();
        EditorTest::TearDown();
    }
    void open(TCameraRecord& camera)
    {
        form->Camera = &camera;
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void setText(CameraEditField field, const char* text) { form->Edit(field)->setText(QString::fromUtf8(text)); }
    std::unique_ptr<TEditCameraForm> form;
};
}  // namespace

TEST_F(EditCameraFormTest, PrincipalDistanceIsStoredNegativeExceptForPanoramas)
{
    for (uint8_t type : {uint8_t(0), uint8_t(3)}) {
        TCameraRecord camera;
        InitCameraRecord(camera, type);
        camera.Interior.Sx = 800;
        camera.Interior.Sy = 600;
        open(camera);
        setText(FieldCk, "35");
        form->BitBtn2->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(camera.Interior.Ck, type == 3 ? 35.0 : -35.0);
        // Shown again in the image unit with its name.
        form->ShowAllPages();
        EXPECT_EQ(form->Edit(FieldCk)->text(), type == 3 ? QStringLiteral("35.0000000000 mm")
                                                         : QStringLiteral("-35.0000000000 mm"));
        form->hide();
    }
}

TEST_F(EditCameraFormTest, BrownModelShowsItsParametersAndKeepsTheOthers)
{
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.Sx = 800;
    camera.Interior.Sy = 600;
    camera.Interior.Model = 2;
    camera.Interior.A4 = 4e-9;
    camera.Interior.A7 = 7e-9;
    camera.Interior.R0 = 11.0;
    open(camera);
    EXPECT_EQ(form->ParameterLabels[0]->text(), QStringLiteral("K1"));
    EXPECT_EQ(form->ParameterLabels[5]->text(), QStringLiteral("P1"));
    EXPECT_EQ(form->ParameterLabels[7]->text(), QStringLiteral("B1"));
    for (CameraEditField f : {FieldA1, FieldA2, FieldA3, FieldB1, FieldB2, FieldC1, FieldC2, FieldK0})
        EXPECT_TRUE(form->Edit(f)->isVisible()) << f;
    for (CameraEditField f : {FieldA4, FieldA5, FieldA6, FieldA7, FieldR0, FieldC3})
        EXPECT_FALSE(form->Edit(f)->isVisible()) << f;
    setText(FieldA4, "1");
    setText(FieldR0, "2");
    setText(FieldA1, "1e-4");
    form->BitBtn2->click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(camera.Interior.A4, 4e-9);
    EXPECT_DOUBLE_EQ(camera.Interior.A7, 7e-9);
    EXPECT_DOUBLE_EQ(camera.Interior.R0, 11.0);
    EXPECT_DOUBLE_EQ(camera.Interior.A1, 1e-4);
}

// The description stores the lines typed: Return after the last one adds no empty line.
TEST_F(EditCameraFormTest, DescriptionStoresTheLinesTyped)
{
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.Sx = 800;
    camera.Interior.Sy = 600;
    open(camera);
    form->Memo1->clear();
    for (const char* line : {"Lens A", "", "serial 7"}) {
        QTest::keyClicks(form->Memo1, QLatin1String(line));
        QTest::keyClick(form->Memo1, Qt::Key_Return);
    }
    form->BitBtn2->click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    ASSERT_TRUE(camera.Text);
    EXPECT_EQ(*camera.Text, (QStringList{QStringLiteral("Lens A"), QString(), QStringLiteral("serial 7")}));
}

// Only the lens-map model shows the lens map: its heading, f, the file with its points and "...".
TEST_F(EditCameraFormTest, LensMapFieldsShowWithTheLensMapModelOnly)
{
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    open(camera);
    for (int model = 0; model <= 6; ++model) {
        form->ComboBox4->setCurrentIndex(model);
        form->ComboBox4Select();
        const bool shown = model == 4;
        EXPECT_EQ(form->LensMapTitle->isVisible(), shown) << model;
        EXPECT_EQ(form->Edit(FieldFocal)->isVisible(), shown) << model;
        EXPECT_EQ(form->LabelLensMap->isVisible(), shown) << model;
        EXPECT_EQ(form->Button5->isVisible(), shown) << model;
    }
}

// Pixel sizes and counts follow from their own fields even when another field is refused (which is
// said), and the counts, sizes and bounds they came from are stored with them, so the camera still fits
// its format; the format from the pixels waits for every field to read.
TEST_F(EditCameraFormTest, SensorToolsWorkPastARefusedField)
{
    struct Case {
        const char* tool;
        const char* xmaxText;  // typed into the right bound, or nothing
        double px, py;
        int sx, sy;
        double xmax;
    };
    const Case cases[] = {
        {"pixel sizes", nullptr, 0.02, 0.02, 400, 300, 4.0},  // 8 mm over the typed 400 columns
        {"pixel sizes", "6", 0.025, 0.02, 400, 300, 6.0},     // 10 mm over 400 columns
        {"counts", nullptr, 0.02, 0.01, 400, 600, 4.0},       // 8 mm over the typed 0.02 mm pixels
        {"counts", "6", 0.02, 0.01, 500, 600, 6.0},           // 10 mm over 0.02 mm pixels
        {"format", nullptr, 0.01, 0.01, 800, 600, 4.0},       // nothing: it needs every field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.xmaxText ? " with a typed bound" : ""));
        ModalAnswers answers;
        TCameraRecord camera;
        InitCameraRecord(camera, 0);
        camera.Interior.Sx = 800;
        camera.Interior.Sy = 600;
        camera.Interior.Px = camera.Interior.Py = 0.01;
        FormatFromPixels(camera.Interior);
        open(camera);
        setText(FieldCk, "abc");
        setText(FieldSx, "400");
        setText(FieldSy, "300");
        if (c.xmaxText)
            setText(FieldXmax, c.xmaxText);
        if (QByteArray(c.tool) == "pixel sizes")
            form->SpeedButton1->click();
        else if (QByteArray(c.tool) == "counts") {
            setText(FieldPx, "0.02");
            form->SpeedButton2->click();
        } else
            form->SpeedButton3->click();
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
        EXPECT_DOUBLE_EQ(camera.Interior.Px, c.px);
        EXPECT_DOUBLE_EQ(camera.Interior.Py, c.py);
        EXPECT_EQ(camera.Interior.Sx, c.sx);
        EXPECT_EQ(camera.Interior.Sy, c.sy);
        EXPECT_DOUBLE_EQ(camera.Interior.FormatXmax, c.xmax);
        EXPECT_DOUBLE_EQ(camera.Interior.FormatWidth, camera.Interior.FormatXmax - camera.Interior.FormatXmin);
        form->hide();
    }
}

TEST_F(EditCameraFormTest, FormatWindowUpsideDownIsInvalidInput)
{
    ModalAnswers answers;
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.Sx = 800;
    camera.Interior.Sy = 600;
    open(camera);
    setText(FieldXmin, "-4");
    setText(FieldXmax, "-4");
    form->BitBtn2->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(answers.messages.isEmpty());

    form->show();
    form->setResult(0);
    setText(FieldXmax, "-5");
    form->BitBtn2->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
}

TEST_F(EditCameraFormTest, LensMapAndPictureButtonsLoadTheirFilesAndRefuseDamagedMaps)
{
    ModalAnswers answers;
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.Model = 4;  // lens map
    open(camera);
    ASSERT_TRUE(form->Button5->isVisible());

    ASSERT_TRUE(temp.write(QStringLiteral("map.txt"), "0 0\n5 0.01\n10 0.03\n"));
    answers.file = temp.file(QStringLiteral("map.txt"));
    form->Button5->click();
    ASSERT_EQ(camera.Interior.LensMapTable.size(), 3u);
    EXPECT_DOUBLE_EQ(camera.Interior.LensMapTable[2].Y, 0.03);
    EXPECT_EQ(camera.Interior.LensMap, answers.file);
    EXPECT_TRUE(camera.Modified);

    // A map with a number out of range is refused with a message; the camera keeps the table it had.
    ASSERT_TRUE(temp.write(QStringLiteral("bad.txt"), "0 0\n5 1e400\n"));
    answers.file = temp.file(QStringLiteral("bad.txt"));
    form->Button5->click();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith(QStringLiteral("Error "))) << answers.messages[0].toStdString();
    EXPECT_EQ(camera.Interior.LensMapTable.size(), 3u);
    EXPECT_EQ(camera.Interior.LensMap, temp.file(QStringLiteral("map.txt")));

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(temp.file(QStringLiteral("camera.png"))));
    answers.file = temp.file(QStringLiteral("camera.png"));
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->Button2->click();
    // The main window's image dialog: its title and file types, the PNM and GIF pictures among them.
    EXPECT_EQ(answers.offeredTitle, QStringLiteral("Open image file"));
    EXPECT_EQ(answers.offeredFilters, ImageOpenFileFilters());
    EXPECT_TRUE(answers.offeredFilters.value(0).contains(QStringLiteral("*.pgm"))) << answers.offeredFilters.join('|').toStdString();
    // Without a picture it starts in the working folder (the main window's), not in the folder the
    // lens map was just read from.
    ASSERT_NE(QDir(temp.path()).canonicalPath(), QDir::current().canonicalPath());
    EXPECT_EQ(answers.offeredFolder, QDir::currentPath());
    EXPECT_EQ(camera.Picture, answers.file);
    EXPECT_TRUE(form->LabelPicture->isVisible());
    EXPECT_FALSE(form->LabelPicture->pixmap().isNull());
    // With one it starts at the picture.
    answers.file.clear();
    form->Button2->click();
    EXPECT_EQ(QDir(answers.offeredFolder).canonicalPath(), QDir(temp.path()).canonicalPath());
    EXPECT_EQ(answers.offeredName, QStringLiteral("camera.png"));
    EXPECT_EQ(camera.Picture, temp.file(QStringLiteral("camera.png")));
}

TEST_F(EditCameraFormTest, ReseauAndCornerFiducialsFillTheMarks)
{
    ModalAnswers answers;
    TCameraRecord camera;
    InitCameraRecord(camera, 2);
    camera.Interior.FormatXmin = -25;
    camera.Interior.FormatXmax = 25;
    camera.Interior.FormatYmin = -15;
    camera.Interior.FormatYmax = 15;
    open(camera);
    setText(FieldXmin, "-25");
    setText(FieldXmax, "25");
    setText(FieldYmin, "-15");
    setText(FieldYmax, "15");
    form->Edit23->setText(QStringLiteral("10"));
    form->Button1->click();
    ASSERT_EQ(camera.FiducialCount, 15);
    EXPECT_DOUBLE_EQ(camera.Fiducials[0].X, -20.0);
    EXPECT_DOUBLE_EQ(camera.Fiducials[0].Y, -10.0);
    EXPECT_EQ(form->StringGrid1->rowCount(), 15);
    EXPECT_EQ(form->StringGrid1->item(14, 0)->text(), QStringLiteral("15"));
    // The grid's columns: the row, the mark's number, x' and y'.
    const QStringList headers{"No.", "Point", "x'", "y'"};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(c)->text(), headers.at(c));
    EXPECT_EQ(form->StringGrid1->item(14, 1)->text(), QStringLiteral("15"));
    EXPECT_EQ(form->StringGrid1->item(14, 2)->text(), QStringLiteral("20.000000"));
    EXPECT_EQ(form->StringGrid1->item(14, 3)->text(), QStringLiteral("10.000000"));

    // A negative spacing makes nothing (it would never reach the bound).
    form->Edit23->setText(QStringLiteral("-10"));
    form->Button1->click();
    EXPECT_EQ(camera.FiducialCount, 15);

    // The grid runs to the bounds typed; the camera keeps its own, which the page shows again.
    setText(FieldXmax, "35");
    form->Edit23->setText(QStringLiteral("10"));
    form->Button1->click();
    ASSERT_EQ(camera.FiducialCount, 18);
    EXPECT_DOUBLE_EQ(camera.Fiducials[17].X, 30.0);
    EXPECT_DOUBLE_EQ(camera.Interior.FormatXmax, 25.0);
    double shown = 0;
    ASSERT_TRUE(ReadCameraLength(form->Edit(FieldXmax)->text(), 1, shown));
    EXPECT_DOUBLE_EQ(shown, 25.0);

    form->UpDown1->setValue(8);
    form->SpeedButton4->click();
    ASSERT_EQ(camera.FiducialCount, 8);
    EXPECT_DOUBLE_EQ(camera.Fiducials[4].X, 25.0);
    EXPECT_DOUBLE_EQ(camera.Fiducials[4].Y, 15.0);
    form->UpDown1->setValue(5);
    form->SpeedButton4->click();
    EXPECT_EQ(camera.FiducialCount, 4);
    EXPECT_TRUE(answers.messages.isEmpty());
}

// The pixel counts and sizes can be typed for every camera type; "Rows/columns from image format and
// pixel sizes" takes them on an aerial camera too.
TEST_F(EditCameraFormTest, PixelFieldsAreEditableForEveryCameraType)
{
    for (uint8_t type = 0; type < CameraTypeNames.size(); ++type) {
        SCOPED_TRACE(int(type));
        ModalAnswers answers;
        TCameraRecord camera;
        InitCameraRecord(camera, type);
        open(camera);
        for (CameraEditField f : {FieldSx, FieldSy, FieldPx, FieldPy})
            EXPECT_TRUE(form->Edit(f)->isEnabled()) << f;
        form->hide();
    }
    ModalAnswers answers;
    TCameraRecord camera;
    InitCameraRecord(camera, 4);
    open(camera);
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    for (CameraEditField f : {FieldPx, FieldPy}) {
        form->Edit(f)->selectAll();
        QTest::keyClicks(form->Edit(f), QStringLiteral("0.02"));
    }
    setText(FieldXmin, "-100");
    setText(FieldXmax, "100");
    setText(FieldYmin, "-100");
    setText(FieldYmax, "100");
    form->SpeedButton2->click();
    EXPECT_EQ(camera.Interior.Sx, 10000);
    EXPECT_EQ(camera.Interior.Sy, 10000);
    EXPECT_DOUBLE_EQ(camera.Interior.Px, 0.02);
}

// OK with a refused field says so and stays open; the fields read before it are stored and stay after
// Abort, and the marks stay as stored.
TEST_F(EditCameraFormTest, RefusedFieldStoresWhatWasReadBeforeItAndKeepsTheMarks)
{
    ModalAnswers answers;
    TCameraRecord camera;
    InitCameraRecord(camera, 4);
    camera.Interior.Ck = -50;
    camera.Fiducials = CornerFiducials(-4, 4, -3, 3, 4);
    camera.FiducialCount = 4;
    open(camera);
    setText(FieldCk, "35");
    setText(FieldA1, "x");
    form->BitBtn2->click();
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
    EXPECT_TRUE(form->isVisible());
    form->BitBtn9->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(camera.Interior.Ck, -35.0);
    EXPECT_EQ(camera.FiducialCount, 4);
    EXPECT_EQ(camera.Fiducials.size(), 4u);
}

// "Create" with a bound of exactly 0 makes nothing and marks nothing wrong; the reseau spacing is
// marked by its own soundness: refused when unreadable, not above 0 or too fine for the mark limit.
TEST_F(EditCameraFormTest, ReseauSpacingIsMarkedOnlyWhenTheSpacingIsRefused)
{
    const QColor valid = ColorToQColor(EditColorValid), invalid = ColorToQColor(EditColorInvalid);
    const struct Case {
        const char* Spacing;
        const char* Ymin;
        bool SpacingSound;
        int Marks;
    } cases[] = {
        {"10", "0", true, 0},  // first, on the edit's own colour
        {"0", "-15", false, 0},
        {"abc", "-15", false, 0},
        {"0.0001", "-15", false, 0},
        {"10", "-15", true, 15},
        {"0", "0", false, 0},
        {"10", "0", true, 0},  // after a refusal: the sound spacing is no longer marked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Spacing) + " / y_min " + c.Ymin);
        ModalAnswers answers;
        TCameraRecord camera;
        InitCameraRecord(camera, 2);
        const int before = camera.FiducialCount;
        open(camera);
        setText(FieldXmin, "-25");
        setText(FieldXmax, "25");
        setText(FieldYmin, c.Ymin);
        setText(FieldYmax, "15");
        form->Edit23->setText(QString::fromLatin1(c.Spacing));
        form->Button1->click();
        EXPECT_EQ(camera.FiducialCount, c.Marks > 0 ? c.Marks : before) << "nothing made";
        EXPECT_EQ(form->Edit23->palette().color(QPalette::Base), c.SpacingSound ? valid : invalid);
        for (CameraEditField f : {FieldXmin, FieldXmax, FieldYmin, FieldYmax})
            EXPECT_EQ(form->Edit(f)->palette().color(QPalette::Base), valid) << f;
        EXPECT_TRUE(answers.messages.isEmpty());
        form->hide();
    }
}

// Return with the focus on a control that does not take it (a combo box, the page tabs, the mark
// grid) presses no button: the editor stays open and nothing is read.
TEST_F(EditCameraFormTest, ReturnOnCombosTabsAndTheGridLeavesTheEditorOpen)
{
    const struct Case {
        const char* What;
        QWidget* (*Control)(TEditCameraForm&);
        QWidget* TEditCameraForm::*Page;
    } cases[] = {
        {"calibration model", [](TEditCameraForm& f) -> QWidget* { return f.ComboBox4; }, &TEditCameraForm::TabSheet1},
        {"camera type", [](TEditCameraForm& f) -> QWidget* { return f.ComboBox1; }, &TEditCameraForm::TabSheet2},
        {"transformation", [](TEditCameraForm& f) -> QWidget* { return f.ComboBox3; }, &TEditCameraForm::TabSheet2},
        {"fiducial grid", [](TEditCameraForm& f) -> QWidget* { return f.StringGrid1; }, &TEditCameraForm::TabSheet2},
        {"page tabs", [](TEditCameraForm& f) -> QWidget* { return f.PageControl1->tabBar(); },
         &TEditCameraForm::TabSheet3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ModalAnswers answers;
        TCameraRecord camera;
        InitCameraRecord(camera, 1);
        camera.Interior.Sx = 800;
        camera.Interior.Sy = 600;
        camera.Interior.Ck = -35;
        open(camera);
        form->PageControl1->setCurrentWidget((*form).*(c.Page));
        setText(FieldCk, "50");  // typed, not confirmed
        QWidget* control = c.Control(*form);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->result(), 0);
        EXPECT_DOUBLE_EQ(camera.Interior.Ck, -35.0) << "nothing read";
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        form->hide();
        form->setResult(0);
    }
}

TEST_F(EditCameraFormTest, ScaleButtonEqualsScaleCameraByPixelSize)
{
    ModalAnswers answers;
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.Ck = -4050;
    camera.Interior.Xh = 12;
    camera.Interior.Yh = -7;
    camera.Interior.A1 = 0.3;
    camera.Interior.B2 = 0.02;
    camera.Interior.C1 = 0.001;
    camera.Interior.Sx = 6000;
    camera.Interior.Sy = 4000;
    camera.Interior.Px = 0.006;
    camera.Interior.Py = 0.006;
    camera.Interior.FormatXmin = -3000;
    camera.Interior.FormatXmax = 3000;
    camera.Interior.FormatYmin = -2000;
    camera.Interior.FormatYmax = 2000;
    TCameraRecord expected = camera;
    open(camera);
    form->SpeedButton12->click();
    ASSERT_EQ(answers.messages.size(), 1);
    // The edits were read first: the same values as stored, scaled by the function itself.
    expected.Interior.Focal = 4050;
    ASSERT_EQ(ScaleCameraByPixelSize(&expected, 0.006), 0);
    EXPECT_NEAR(camera.Interior.Ck, expected.Interior.Ck, 1e-9);
    EXPECT_NEAR(camera.Interior.Xh, expected.Interior.Xh, 1e-9);
    EXPECT_NEAR(camera.Interior.Yh, expected.Interior.Yh, 1e-9);
    EXPECT_NEAR(camera.Interior.A1, expected.Interior.A1, 1e-18);
    EXPECT_NEAR(camera.Interior.B2, expected.Interior.B2, 1e-15);
    EXPECT_NEAR(camera.Interior.C1, expected.Interior.C1, 1e-15);
    EXPECT_DOUBLE_EQ(camera.Interior.FormatXmax, expected.Interior.FormatXmax);
    EXPECT_TRUE(camera.Modified);

    // Not confirmed: nothing changes.
    answers.messageResult = mrNo;
    const double ck = camera.Interior.Ck;
    form->SpeedButton12->click();
    EXPECT_DOUBLE_EQ(camera.Interior.Ck, ck);
}

TEST_F(EditCameraFormTest, ImportCopiesTheImageCoordinateSystemOrSaysWhyNot)
{
    TCameraRecord source;
    InitCameraRecord(source, 0);
    source.Camera = QStringLiteral("Source");
    source.Interior.Px = 0.0042;
    source.Interior.FormatXmax = 21.5;
    int status = 0;
    WriteCameraFile(temp.file(QStringLiteral("good.cam")), &source, status);
    ASSERT_EQ(status, 0);
    QFile good(temp.file(QStringLiteral("good.cam")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(good.readAll());
    static const QRegularExpression pxLine(QStringLiteral("^Px( ?= ?)[^\\r\\n]*"), QRegularExpression::MultilineOption);
    ASSERT_TRUE(text.contains(pxLine)) << text.toStdString();
    ASSERT_TRUE(temp.write(QStringLiteral("damaged.cam"), text.replace(pxLine, QStringLiteral("Px\\1abc")).toUtf8()));
    ASSERT_TRUE(temp.write(QStringLiteral("nocamera.cam"), "nothing here\r\n"));

    const struct Case {
        const char* File;
        double Px, Xmax;    // the edited camera's afterwards
        const char* Told;   // the start of the message; nullptr: none
        const char* Named;  // what it names
    } cases[] = {
        {"good.cam", 0.0042, 21.5, nullptr, nullptr},
        // The damaged value keeps the read camera's own, the rest is taken.
        {"damaged.cam", 1.0, 21.5, "The camera file is read, but this was not taken:", "abc"},
        {"nocamera.cam", 0.01, 36, "Error ", "was not taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TCameraRecord camera;
        InitCameraRecord(camera, 0);
        camera.Interior.Px = 0.01;
        camera.Interior.FormatXmax = 36;
        open(camera);
        ModalAnswers answers;
        answers.file = temp.file(QString::fromLatin1(c.File));
        answers.nameFilter = QStringLiteral("Tevo (*.cam)");
        form->SpeedButton7->click();
        EXPECT_DOUBLE_EQ(camera.Interior.Px, c.Px);
        EXPECT_DOUBLE_EQ(camera.Interior.FormatXmax, c.Xmax);
        if (!c.Told) {
            EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        } else {
            ASSERT_EQ(answers.messages.size(), 1);
            EXPECT_TRUE(answers.messages[0].startsWith(QLatin1String(c.Told))) << answers.messages[0].toStdString();
            EXPECT_TRUE(answers.messages[0].contains(QLatin1String(c.Named))) << answers.messages[0].toStdString();
        }
        form->hide();
    }
}

// Return in the mark count sets the count and the grid's rows and leaves the editor open, without a
// message; the marks already there stay.
TEST_F(EditCameraFormTest, ReturnInTheMarkCountSetsTheRowsAndKeepsTheEditorOpen)
{
    for (const char* count : {"2", "6"}) {
        SCOPED_TRACE(count);
        TCameraRecord camera;
        InitCameraRecord(camera, 1);
        camera.Interior.Sx = 800;
        camera.Interior.Sy = 600;
        ModalAnswers answers;
        open(camera);
        setText(FieldFiducialCount, count);
        QTest::keyClick(form->Edit(FieldFiducialCount), Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->result(), 0);
        EXPECT_EQ(form->UpDown1->value(), QString::fromLatin1(count).toInt());
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        form->hide();
    }
}

// Return with a count the up-down does not reach leaves the count at the up-down's position and shows
// it again; a reseau of more marks than the up-down reaches keeps all of them.
TEST_F(EditCameraFormTest, ReturnWithACountOutOfTheUpDownsRangeKeepsTheMarks)
{
    const struct Case {
        uint8_t Type;
        int Marks;
        const char* Typed;
        int Count;  // afterwards, shown in the edit and as grid rows
    } cases[] = {
        {1, 4, "200", 4}, {1, 4, "-1", 4}, {1, 4, "122", 4}, {1, 4, "6", 6}, {1, 4, "121", 121},
        {2, 150, "150", 150}, {2, 150, "300", 150}, {2, 150, "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TCameraRecord camera;
        InitCameraRecord(camera, c.Type);
        camera.Fiducials.resize(static_cast<size_t>(c.Marks));
        for (int i = 0; i < c.Marks; ++i) {
            camera.Fiducials[static_cast<size_t>(i)].PointNumber = i + 1;
            camera.Fiducials[static_cast<size_t>(i)].X = 10.0 + i;
            camera.Fiducials[static_cast<size_t>(i)].Y = -5.0;
        }
        camera.FiducialCount = c.Marks;
        ModalAnswers answers;
        open(camera);
        setText(FieldFiducialCount, c.Typed);
        QTest::keyClick(form->Edit(FieldFiducialCount), Qt::Key_Return);
        EXPECT_EQ(camera.FiducialCount, c.Count);
        EXPECT_EQ(form->Edit(FieldFiducialCount)->text(), QString::number(c.Count));
        EXPECT_EQ(form->UpDown1->value(), std::min(c.Count, 121));
        ASSERT_EQ(form->StringGrid1->rowCount(), c.Count);
        const int last = std::min(c.Count, c.Marks) - 1;
        ASSERT_TRUE(form->StringGrid1->item(last, 2));
        EXPECT_EQ(form->StringGrid1->item(last, 2)->text(), FloatToText(0, 6, 10.0 + last));
        // OK stores what the grid shows.
        if (c.Count <= c.Marks) {
            form->BitBtn2->click();
            EXPECT_EQ(form->result(), QDialog::Accepted);
            EXPECT_EQ(camera.FiducialCount, c.Count);
            EXPECT_EQ(camera.Fiducials.size(), static_cast<size_t>(c.Count));
            EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        }
        form->hide();
        form->setResult(0);
    }
}
