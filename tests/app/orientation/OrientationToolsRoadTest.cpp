// The orientation tools on a copy of the demo, through the main window's menu: image 1's rotation to
// quaternions and back (and assigned), image 1's points into the object "Image 1", and image 2's
// orientation written as text and imported back through the free-format dialog.

#include <gtest/gtest.h>
#include <QApplication>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "FrameRegistry.h"
#include "ImageDialogs.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "ImageToObjectForm.h"
#include "ImportOrientForm.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "NumericEdit.h"
#include "ModalRun.h"
#include "OrientationToolDialogs.h"
#include "ProgramState.h"
#include "RotationCalculator.h"
#include "RotationForm.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TMainForm.h"

#include <cmath>
#include <map>
#include <memory>

namespace {

// Bundles one opened copy of the demo for a test. Members are destroyed in reverse order, so the
// main window goes before the dialog script, the temporary folder and the environment.
struct OrientToolsDemo {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    // Set by the constructor to the body named "Control points". It stays null if GetBody finds
    // none, and resected then records a failed expectation.
    TBodyRecord* control = nullptr;

    OrientToolsDemo()
    {
        // The orientation tool dialogs are registered before the main window is made, so their
        // factories are in place when its commands run.
        RegisterOrientationToolDialogs();
        // The demo is copied into the temporary folder, so whatever a test changes or saves leaves
        // the copied-from demo as it is.
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        // A failed open is recorded but does not stop the test; the later lookups and ASSERTs in
        // each test show the consequences.
        EXPECT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, demo));
        ProjectObjects.GetBody(QStringLiteral("Control points"), control);
    }
    ~OrientToolsDemo()
    {
        // A modified project makes closing ask a question. No is queued before close() so that
        // question is answered rather than left waiting.
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }
    // Looks up image `number`, orients it by resection on the control points and returns it. An
    // unknown number gives null; a missing control body leaves the image unresected. Both record a
    // failed expectation.
    TImageRecord* resected(int number)
    {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        EXPECT_TRUE(image && control);
        if (image && control)
            ResectOnControlPoints(*image, *control);
        return image;
    }
};

// Reads a 3x3 matrix back from one of the form's grids through the form's own parser. If a cell
// does not parse, the expectation fails and R holds whatever ReadMatrix left in it.
Matrix3x3 orientToolsGridMatrix(const TRotationForm& form, const QTableWidget* grid)
{
    Matrix3x3 R;
    EXPECT_TRUE(form.ReadMatrix(grid, R));
    return R;
}

// Parses an edit's text as a number. On failure the text is printed with the failed expectation
// and 0 is returned, so later comparisons fail instead of using garbage.
double orientToolsEditNumber(QLineEdit* edit)
{
    double value = 0;
    EXPECT_TRUE(TextToFloat(edit->text(), value)) << edit->text().toStdString();
    return value;
}

using OrientToolsHost = TDetachedMainServices;

}  // namespace

// Without a project: the identity at the start, a typed half-turn to its quaternion, a determinant
// that follows typed cells, and an assignment that reads a bad angle changes nothing.
TEST(OrientationToolsRoad, RotationDialogOnTypedValues)
{
    AppEnvironment environment;
    OrientToolsHost host;
    DialogScript dialogs;
    // Built on a detached host with no parent and no project, so the rotation tools work on typed
    // values alone.
    TRotationForm form(host, nullptr);
    auto image = std::make_unique<TImageRecord>();
    image->Orientation.Exterior.Omega = 0.3;
    // The matrix is copied after Omega is set. The end of the test compares both, element by
    // element, to show the refused assignment wrote nothing.
    const Matrix3x3 stored = image->Orientation.Exterior.RotationMatrix;
    QStringList shownBeforeImage;
    // The script's first step runs once RunModal below shows the rotation dialog; every click in
    // it happens while the dialog is modal.
    dialogs.Then([&](QDialog&) {
        // Label8 shows the grid's determinant, which is 1 for the starting identity.
        EXPECT_EQ(form.Label8->text(), QStringLiteral("1.00000000"));
        EXPECT_EQ(form.StringGrid3->item(0, 0)->text(), QStringLiteral("  1.00000000"));
        EXPECT_EQ(form.StringGrid3->item(0, 1)->text(), QStringLiteral("  0.00000000"));
        EXPECT_EQ(form.ComboBox3->currentText(), QStringLiteral("Omega-Phi-Kappa"));
        EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("Omega-Phi-Kappa"));
        for (QLineEdit* edit : {form.Edit16, form.Edit17, form.Edit18, form.Edit1, form.Edit4, form.Edit7})
            EXPECT_EQ(edit->text(), QStringLiteral("0"));

        // 180 degrees about x typed into R.
        form.StringGrid3->item(1, 1)->setText(QStringLiteral("-1"));
        // With the (1,1) cell at -1 the grid is diag(1, -1, 1), a reflection, so the determinant
        // reads -1. Editing a cell recomputes it at once.
        EXPECT_EQ(form.Label8->text(), QStringLiteral("-1.00000000"));
        form.StringGrid3->item(0, 2)->setText(QStringLiteral("x"));  // unreadable: the determinant stays
        EXPECT_EQ(form.Label8->text(), QStringLiteral("-1.00000000"));
        form.StringGrid3->item(0, 2)->setText(QStringLiteral("0"));
        // The grid is now diag(1, -1, -1), a turn of 180 degrees about x, so the determinant is 1
        // again.
        form.StringGrid3->item(2, 2)->setText(QStringLiteral("-1"));
        EXPECT_EQ(form.Label8->text(), QStringLiteral("1.00000000"));
        // SpeedButton9 converts the grid to a quaternion. A half-turn about x has q0 = cos(90°) =
        // 0 and q1 = sin(90°) = 1, the values Edit4 and Edit5 must show.
        QTest::mouseClick(form.SpeedButton9, Qt::LeftButton);
        EXPECT_NEAR(orientToolsEditNumber(form.Edit4), 0.0, 1e-12);
        EXPECT_NEAR(orientToolsEditNumber(form.Edit5), 1.0, 1e-12);
        EXPECT_NEAR(orientToolsEditNumber(form.Edit8), 1.0, 1e-12);
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(form.Label14->text(), QStringLiteral("1.00000000"));

        // A cell that is no number: the buttons that read the grid do nothing.
        form.StringGrid3->item(0, 2)->setText(QStringLiteral("x"));
        // No conversion of this grid would give 0.5 in Edit5, so an unchanged 0.5 after the click
        // shows that the unreadable cell stopped the conversion.
        form.Edit5->setText(QStringLiteral("0.5"));
        QTest::mouseClick(form.SpeedButton9, Qt::LeftButton);
        EXPECT_EQ(form.Edit5->text(), QStringLiteral("0.5"));

        // No current image: no question. With one, a bad lower angle leaves it after Yes.
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        shownBeforeImage = dialogs.shown;
        // CurrentImage is global. It points at the test's own image only for this step and is
        // reset before the script ends, because the image is freed when the test returns.
        CurrentImage = image.get();
        // "abc" cannot be read as an angle, so even after Yes the assignment writes nothing. The
        // final checks on Omega and the matrix prove it.
        form.Edit1->setText(QStringLiteral("abc"));
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        CurrentImage = nullptr;
    });
    // Answers the one question, asked by the second BitBtn3 click; pending() == 0 below shows it
    // was used.
    dialogs.Press(mrYes);
    RunModal(form);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_FALSE(shownBeforeImage.contains(QStringLiteral("Assign rotation to image?")));
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Assign rotation to image?")));
    EXPECT_EQ(image->Orientation.Exterior.Omega, 0.3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(image->Orientation.Exterior.RotationMatrix.e[i], stored.e[i]);
}

// "..." runs the main window's image properties item: the main window's one dialog, opened on its
// first page whatever page it was left on.
TEST(OrientationToolsRoad, RotationDotsRunTheImagePropertiesItem)
{
    OrientToolsDemo demo;
    // The image properties dialog is registered here because the fixture registers only the
    // orientation tool dialogs.
    RegisterImageDialogs();
    TImageRecord* image = demo.resected(1);
    ASSERT_TRUE(image);
    CurrentImage = image;
    // The menu is refreshed after CurrentImage changes, so it reflects that image before its
    // commands are triggered.
    demo.form->UpdateMenuState();
    const QDialog* fromMenu = nullptr;
    const QDialog* fromRotation = nullptr;
    // First opening, from the menu. The dialog is left on page 3 so the second opening can show
    // whether the page is reset.
    demo.dialogs.Then([&fromMenu](QDialog& dialog) {
        auto* properties = dynamic_cast<TImagePropertiesForm*>(&dialog);
        ASSERT_TRUE(properties);
        fromMenu = properties;
        properties->PageControl1->setCurrentIndex(3);
        properties->reject();
    });
    demo.form->Command(QStringLiteral("BildEigenschaften1"))->trigger();
    int page = -1;
    // Queued in the order the dialogs appear: first the rotation dialog, then the properties
    // dialog its Button2 opens while it is still up.
    demo.dialogs.Then([](QDialog& dialog) {
        auto* form = dynamic_cast<TRotationForm*>(&dialog);
        ASSERT_TRUE(form);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        form->reject();
    });
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* properties = dynamic_cast<TImagePropertiesForm*>(&dialog);
        ASSERT_TRUE(properties);
        fromRotation = properties;
        page = properties->PageControl1->currentIndex();
        properties->reject();
    });
    demo.form->Command(QStringLiteral("Drehmatrizen1"))->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    ASSERT_TRUE(fromMenu);
    // Equal pointers show that the rotation dialog reuses the main window's dialog instead of
    // making its own.
    EXPECT_EQ(fromRotation, fromMenu) << "the main window's one image properties dialog";
    EXPECT_EQ(page, 0);
}

TEST(OrientationToolsRoad, ImageOneRotationToQuaternionAndBack)
{
    OrientToolsDemo demo;
    TImageRecord* image = demo.resected(1);
    ASSERT_TRUE(image);
    CurrentImage = image;
    // The stored quaternion is zeroed. A value matching the rotation can then only come from the
    // conversion, and the end can tell whether assigning overwrote the stored one.
    image->Orientation.Exterior.Quaternion = {0, 0, 0, 0};
    const ExteriorOrientation before = image->Orientation.Exterior;
    QAction* command = demo.form->Command(QStringLiteral("Drehmatrizen1"));
    ASSERT_TRUE(command && command->isVisible());

    Matrix3x3 back;
    RotationQuaternion shown;
    // Starts at 9s, a value no edit reads later, so the zero checks below prove the edits were
    // read after the assignment.
    RotationQuaternion shownAfterAssign{9, 9, 9, 9};
    double omega = 0;
    QString orderAfterAngles;
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TRotationForm*>(&dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("1"));
        // Matrix -> quaternion, then the quaternion alone -> matrix.
        QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
        shown = {orientToolsEditNumber(form->Edit4), orientToolsEditNumber(form->Edit5),
                 orientToolsEditNumber(form->Edit6), orientToolsEditNumber(form->Edit7)};
        EXPECT_NEAR(orientToolsEditNumber(form->Edit8), 1.0, 1e-9);
        Matrix3x3 identity;
        Matrix33Identity(identity);
        // The grid is overwritten with the identity before SpeedButton8, so the matrix read back
        // can only come from the quaternion in the edits.
        form->ShowMatrix(form->StringGrid3, form->Label8, identity);
        QTest::mouseClick(form->SpeedButton8, Qt::LeftButton);
        back = orientToolsGridMatrix(*form, form->StringGrid3);

        // Quaternion -> angles of Omega-Phi-Kappa, whatever order was shown.
        form->ComboBox3->setCurrentIndex(4);
        QTest::mouseClick(form->SpeedButton7, Qt::LeftButton);
        orderAfterAngles = form->ComboBox3->currentText();
        // Read in the angle unit the settings give, which converts it to the stored unit that
        // before.Omega is compared in.
        EXPECT_TRUE(ReadFloatFromEdit(form->Edit16, omega, AngleFamily, LayoutSettings.AngleUnits, 0, 0));

        // A zero quaternion says so and leaves the angles.
        for (QLineEdit* edit : {form->Edit4, form->Edit5, form->Edit6, form->Edit7})
            edit->setText(QStringLiteral("0"));
        const QString angleBefore = form->Edit16->text();
        // With all four components at 0 no rotation follows. The "Invalid input" message takes the
        // queued OK, and the angle edit stays as it was.
        QTest::mouseClick(form->SpeedButton7, Qt::LeftButton);
        EXPECT_EQ(form->Edit16->text(), angleBefore);

        // The matrix decomposed in order 0 and assigned back to the image (Yes).
        form->ComboBox1->setCurrentIndex(0);
        QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        shownAfterAssign = {orientToolsEditNumber(form->Edit4), orientToolsEditNumber(form->Edit5),
                            orientToolsEditNumber(form->Edit6), orientToolsEditNumber(form->Edit7)};
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    // Queued answers are used in the order the questions come: first the zero quaternion's
    // message, then the assignment question.
    demo.dialogs.Press(mrOK);   // "Invalid input"
    // Return presses the question's default button; the image changing below shows that this
    // default assigns.
    demo.dialogs.Key(Qt::Key_Return);  // "Assign rotation to image?": Return assigns, as Assign asked
    // Cleared so that Modified at the end can only come from the assignment.
    CurrentProject->Modified = false;
    command->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();

    EXPECT_TRUE(demo.dialogs.shown.contains(QStringLiteral("Invalid input"))) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(demo.dialogs.shown.contains(QStringLiteral("Assign rotation to image?")));
    // The grid shows eight decimals, so a matrix read back from it can differ from the stored one
    // by up to about 5e-9 per element; hence the 2e-8 tolerance.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back.e[i], before.RotationMatrix.e[i], 2e-8) << i;
    const RotationQuaternion expected = QuaternionFromRotation(before.RotationMatrix);
    EXPECT_NEAR(shown.q0, expected.q0, 1e-9);
    EXPECT_NEAR(shown.q3, expected.q3, 1e-9);
    EXPECT_EQ(orderAfterAngles, QStringLiteral("Omega-Phi-Kappa"));
    EXPECT_NEAR(omega, before.Omega, 1e-8);

    // Assigned: the same rotation; the image's stored quaternion stays, in the image and in the edits.
    const ExteriorOrientation& after = image->Orientation.Exterior;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(after.RotationMatrix.e[i], before.RotationMatrix.e[i], 1e-8) << i;
    EXPECT_NEAR(after.Omega, before.Omega, 1e-8);
    EXPECT_NEAR(after.Kappa, before.Kappa, 1e-8);
    // The zeroed quaternion survives the assignment: only the matrix and the angles are written.
    EXPECT_EQ(after.Quaternion, before.Quaternion);
    // After assigning, the edits read 0, matching the zeroed quaternion the image keeps.
    EXPECT_EQ(shownAfterAssign.q0, 0.0);
    EXPECT_EQ(shownAfterAssign.q1, 0.0);
    EXPECT_EQ(shownAfterAssign.q3, 0.0);
    EXPECT_EQ(after.X0, before.X0);
    EXPECT_TRUE(CurrentProject->Modified);
}

TEST(OrientationToolsRoad, ImageOneToObjectImageOne)
{
    OrientToolsDemo demo;
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints);
    CurrentImage = image;
    CurrentObject = demo.control;
    QAction* command = demo.form->Command(QStringLiteral("ObjekteBildzuObjekt1"));
    ASSERT_TRUE(command && command->isVisible());
    QString proposed;
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TImageToObjectForm*>(&dialog);
        ASSERT_TRUE(form);
        proposed = form->ComboBox2->currentText();
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    });
    CurrentProject->Modified = false;
    command->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0);

    EXPECT_EQ(proposed, QStringLiteral("Image 1"));
    TBodyRecord* made = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Image 1"), made), 0);
    ASSERT_TRUE(made && made->Points);
    ASSERT_EQ(made->Points->Count, image->ImagePoints->Count);
    const ImagePointRecord& first = image->ImagePoints->Points.front();
    ObjectPointRecord p;
    ASSERT_GE(FindPointXYZ(*made->Points, first.PointNumber, p), 0);
    // Each image point becomes an object point with the same number. Its image x and y become X
    // and Y, and the interior orientation's Ck becomes Z.
    EXPECT_EQ(p.X, first.X);
    EXPECT_EQ(p.Y, first.Y);
    EXPECT_EQ(p.Z, image->Orientation.Interior.Ck);
    EXPECT_TRUE(CurrentProject->Modified);
    // The current object was the control body. Its unchanged count shows the new object received
    // the points instead.
    EXPECT_EQ(demo.control->Points->Count, 8) << "the control points stay as they were";
}

// Two objects of one name: the row picked in the target list is the one written, not the first; the
// name typed over that row goes by the name, to the first.
TEST(OrientationToolsRoad, ImageToObjectWritesThePickedObjectOfTwoOfOneName)
{
    // Each case opens a fresh copy of the demo, so the body added in one case is absent from the
    // other.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "the name typed over the row" : "the row picked");
        OrientToolsDemo demo;
        TImageRecord* image = GetImageRecord(ProjectImages, 1);
        ASSERT_TRUE(image && image->ImagePoints);
        auto second = std::make_unique<TBodyRecord>();
        TBodyRecord* twin = second.get();
        // A second body named "Control points" is added, so the name alone no longer tells the two
        // apart.
        ASSERT_GE(ProjectObjects.AddBody(second, QStringLiteral("Control points"), true), 0);
        // The body's index in the project is used as its row in the target list below.
        const int twinRow = ProjectObjects.IndexOfObject(twin);
        ASSERT_GE(twinRow, 0);
        CurrentImage = image;
        CurrentObject = demo.control;
        QAction* command = demo.form->Command(QStringLiteral("ObjekteBildzuObjekt1"));
        ASSERT_TRUE(command && command->isVisible());
        demo.dialogs.Then([&](QDialog& dialog) {
            auto* form = dynamic_cast<TImageToObjectForm*>(&dialog);
            ASSERT_TRUE(form);
            form->ComboBox2->setCurrentIndex(twinRow);
            if (typed) {
                // Typing needs the dialog active and the edit focused. The name is typed over the
                // selected text, so the text equals the row's; only how it got there differs.
                QApplication::setActiveWindow(form);
                form->ComboBox2->setFocus();
                form->ComboBox2->lineEdit()->selectAll();
                QTest::keyClicks(form->ComboBox2->lineEdit(), QStringLiteral("Control points"));
            }
            ASSERT_EQ(form->ComboBox2->currentText(), QStringLiteral("Control points"));
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        });
        command->trigger();
        EXPECT_EQ(demo.dialogs.pending(), 0);
        // twin->Points stays null when nothing was written into the body; that counts as 0 points.
        const int twinPoints = twin->Points ? twin->Points->Count : 0;
        if (typed) {
            EXPECT_EQ(twinPoints, 0) << "the second object of the name stays as it was";
            // A typed name is looked up by name, so the first body of that name gets the points
            // added to its 8.
            EXPECT_GT(demo.control->Points->Count, 8);
        } else {
            EXPECT_EQ(twinPoints, image->ImagePoints->Count);
            EXPECT_EQ(demo.control->Points->Count, 8) << "the first object of the name stays as it was";
        }
    }
}

TEST(OrientationToolsRoad, ImageTwoOrientationWrittenAsTextAndImportedBack)
{
    OrientToolsDemo demo;
    TImageRecord* image = demo.resected(2);
    ASSERT_TRUE(image);
    const ExteriorOrientation written = image->Orientation.Exterior;
    // Metres and gon, with a header line and a row of another image.
    const double toGon = 200.0 / M_PI;
    // The coordinates are divided by 1000 to be written in metres, so the import must use metres
    // to bring them back. Seventeen significant digits let each double read back to the same
    // value.
    const QString line = QStringLiteral("2 %1 %2 %3 %4 %5 %6")
                             .arg(written.X0 / 1000, 0, 'g', 17)
                             .arg(written.Y0 / 1000, 0, 'g', 17)
                             .arg(written.Z0 / 1000, 0, 'g', 17)
                             .arg(written.Omega * toGon, 0, 'g', 17)
                             .arg(written.Phi * toGon, 0, 'g', 17)
                             .arg(written.Kappa * toGon, 0, 'g', 17);
    const QString file = demo.folder.file(QStringLiteral("orientations.txt"));
    // The file holds a header, a row for image 3 and the row for image 2, which makes the three
    // grid rows checked below.
    ASSERT_TRUE(demo.folder.write(QStringLiteral("orientations.txt"),
                                  ("Image X0 Y0 Z0 Omega Phi Kappa\r\n3 1 1 1 0 0 0\r\n" + line + "\r\n").toUtf8()));
    // Image 2's orientation is reset, so any value found after the import must come from the file.
    // Its rotation order is restored so the imported angles build the same matrix.
    InitExteriorOrientation(image->Orientation.Exterior);
    image->Orientation.Exterior.RotationOrder = written.RotationOrder;
    TImageRecord* other = GetImageRecord(ProjectImages, 3);
    ASSERT_TRUE(other);
    // Kept to show that the file's row for image 3 is not applied, since image 3 is not the one
    // chosen in the dialog.
    const double otherX0 = other->Orientation.Exterior.X0;

    QAction* command = demo.form->Command(QStringLiteral("ImportOrientierungen1"));
    ASSERT_TRUE(command && command->isVisible());
    QString comparison;
    // These settings are chosen so the dialog must replace them; the end expects unit 2, the unit
    // switch on and a tab alone as separator.
    LayoutSettings.ImportOptions.ImportUnit = 1;
    LayoutSettings.ImportOptions.TransformUnits = 0;
    LayoutSettings.SeparatorChars = QStringLiteral(";\t");
    int unitAfterRowClick = -1;
    QString separatorsAfterRowClick;
    QString lastPicked;
    // The first dialog is the image chooser. Every image is picked, and the last one picked,
    // trimmed, is kept for the check on CurrentImage.
    demo.dialogs.Then([&lastPicked](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser) << dialog.windowTitle().toStdString();
        chooser->ListBox1->selectAll();
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
        lastPicked = chooser->SelectedItems.value(chooser->SelectedItems.size() - 1).trimmed();
    });
    // Next comes the file dialog: it gets the free-format filter and the written file and is
    // accepted directly.
    demo.dialogs.Then([file](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files) << dialog.windowTitle().toStdString();
        files->selectNameFilter(QStringLiteral("Free Format (*.*)"));
        files->selectFile(file);
        dialog.done(QDialog::Accepted);
    });
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TImportOrientForm*>(&dialog);
        ASSERT_TRUE(form) << dialog.windowTitle().toStdString();
        ASSERT_EQ(form->GridModel().rowCount(), 3);
        EXPECT_EQ(form->GridModel().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("Image number"));
        form->CheckBox1->setChecked(true);
        form->ComboBox36->setCurrentIndex(2);  // m
        form->CheckBox3->setChecked(true);
        form->ComboBox1->setCurrentIndex(2);  // gon
        // Exactly one list entry reads "2". Making it current and calling ListBox1Click chooses
        // image 2 as a click would.
        const QList<QListWidgetItem*> twos = form->ListBox1->findItems(QStringLiteral("2"), Qt::MatchExactly);
        ASSERT_EQ(twos.size(), 1);
        form->ListBox1->setCurrentItem(twos.front());
        form->ListBox1Click();
        // The header row does not parse; the data row does.
        form->StringGrid1RowClick(0);
        EXPECT_FALSE(form->State().HasImported);
        // A real click in a cell of row 2, the image 2 row, imports it. The settings are read
        // right after to show this click stored them.
        const QRect rowRect = form->StringGrid1->visualRect(form->GridModel().index(2, 1));
        QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {}, rowRect.center());
        ASSERT_TRUE(form->State().HasImported);
        unitAfterRowClick = LayoutSettings.ImportOptions.ImportUnit;
        separatorsAfterRowClick = LayoutSettings.SeparatorChars;
        EXPECT_TRUE(form->CheckBox5->isChecked());
        form->CheckBox5->setChecked(false);
        // The comparison's row 1, column 0 shows the number of the image whose orientation was
        // imported, expected to be "2".
        comparison = form->StringGrid2->item(1, 0)->text();
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(form->OkButton, Qt::LeftButton);
    });
    CurrentProject->Modified = false;
    command->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();

    EXPECT_EQ(comparison, QStringLiteral("2"));
    // The image clicked in the dialog is the dialog's own; the program's is the last one picked.
    ASSERT_NE(lastPicked, QStringLiteral("2"));
    // CurrentImage follows the chooser, not the dialog's list: it is the last picked image,
    // asserted above not to be 2.
    EXPECT_EQ(CurrentImage, ProjectImages.Find(lastPicked));
    const ExteriorOrientation& e = image->Orientation.Exterior;
    // The coordinates went through /1000 in text and *1000 on import, so they are compared within
    // 1e-9. The angles, small numbers in radians, meet 1e-13.
    EXPECT_NEAR(e.X0, written.X0, 1e-9);
    EXPECT_NEAR(e.Y0, written.Y0, 1e-9);
    EXPECT_NEAR(e.Z0, written.Z0, 1e-9);
    EXPECT_NEAR(e.Omega, written.Omega, 1e-13);
    EXPECT_NEAR(e.Phi, written.Phi, 1e-13);
    EXPECT_NEAR(e.Kappa, written.Kappa, 1e-13);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(e.RotationMatrix.e[i], written.RotationMatrix.e[i], 1e-12) << i;
    EXPECT_EQ(other->Orientation.Exterior.X0, otherX0) << "only the chosen image takes the row";
    EXPECT_TRUE(CurrentProject->Modified);
    // Every row read stores the unit, its switch and the separators (a tab ticked stands alone).
    EXPECT_EQ(unitAfterRowClick, 2);
    EXPECT_EQ(separatorsAfterRowClick, QStringLiteral("\t"));
    EXPECT_EQ(LayoutSettings.ImportOptions.ImportUnit, 2);
    EXPECT_EQ(LayoutSettings.ImportOptions.TransformUnits, 1);
}

// An image chosen in the list with the keys becomes the dialog's current image as a click makes it:
// its orientation is shown in the first row of the comparison.
TEST(OrientationToolsRoad, ImportImageChosenWithTheKeysIsShown)
{
    OrientToolsDemo demo;
    const QString file = demo.folder.file(QStringLiteral("plain.txt"));
    // A single row for image 1. The list's entries come from the Images property set below, not
    // from the file.
    ASSERT_TRUE(demo.folder.write(QStringLiteral("plain.txt"), "1 100 200 300 0 0 0\r\n"));
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TImportOrientForm")))(*demo.form, demo.form.get()));
    auto* form = dynamic_cast<TImportOrientForm*>(made.get());
    ASSERT_TRUE(form);
    // No command opens this dialog here, so the file and the image numbers the list offers are
    // given as properties before RunModal.
    form->setProperty("FileName", file);
    form->setProperty("Images", QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    QStringList shown;
    demo.dialogs.Then([&](QDialog&) {
        form->ListBox1->setFocus();
        form->ListBox1->setCurrentRow(0);
        // Starting from row 0 ("1") with three images: Down gives "2", End "3", Up "2" and Home
        // "1". After each key, the comparison's first cell must show the new current image.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home}) {
            QTest::keyClick(form->ListBox1, key);
            shown << form->StringGrid2->item(0, 0)->text();
        }
        form->reject();
    });
    RunModal(*form);
    EXPECT_EQ(demo.dialogs.pending(), 0);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
}

// Columns in another order assigned through the header's chooser, then Synchronize: the images found
// in the file are selected, their cells drawn red, and Accept gives each its row.
TEST(OrientationToolsRoad, SynchronizedImportWithReassignedColumns)
{
    OrientToolsDemo demo;
    const QString file = demo.folder.file(QStringLiteral("swapped.txt"));
    // Column 0 holds X0 and column 1 the image number, the reverse of the order the previous
    // test's file used.
    ASSERT_TRUE(demo.folder.write(QStringLiteral("swapped.txt"),
                                  "100 1 200 300 0 0 0\r\n"
                                  "110 02 210 310 0 0 0\r\n"   // "02" names no image
                                  "120 3 220 320 0 0 50\r\n"
                                  "130 3 230 330 0 0 100\r\n"  // the later row of image 3 wins
                                  "140 99 240 340 0 0 0\r\n"));
    // Every image's X0 before the import, by number, for checking the images the file must not
    // change.
    std::map<int, double> x0Before;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        x0Before[ProjectImages.Object(i)->ImageNumber] = ProjectImages.Object(i)->Orientation.Exterior.X0;
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TImportOrientForm")))(*demo.form, demo.form.get()));
    auto* form = dynamic_cast<TImportOrientForm*>(made.get());
    ASSERT_TRUE(form);
    form->setProperty("FileName", file);
    // Only images 1, 2 and 3 are offered, so the rows for 99 and "02" match no listed image.
    form->setProperty("Images", QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});

    int selected = 0;
    QVariant red, plain;
    demo.dialogs.Then([&](QDialog&) {
        // Column 0 becomes X0, column 1 the image number, all through the header's chooser.
        auto assign = [&](int column, const QString& text) {
            form->StringGrid1HeaderClick(column);
            EXPECT_TRUE(form->ComboBox3->isVisible());
            form->ComboBox3->setCurrentText(text);
            form->ComboBox3Select(form->ComboBox3->currentIndex());
            EXPECT_FALSE(form->ComboBox3->isVisible());
        };
        assign(0, QStringLiteral("X0"));
        assign(1, QStringLiteral("Image number"));
        EXPECT_EQ(form->GridModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("Image number"));
        form->CheckBox3->setChecked(true);
        form->ComboBox1->setCurrentIndex(2);  // gon
        // SpeedButton1 synchronizes the list with the file: the list images found in the file are
        // selected and their image-number cells are coloured.
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        selected = static_cast<int>(form->ListBox1->selectedItems().size());
        // Grid row 2 is "120 3", a found image, so its cell has a foreground value; row 1 is "02",
        // which matches none and has no foreground value.
        red = form->GridModel().data(form->GridModel().index(2, 1), Qt::ForegroundRole);
        plain = form->GridModel().data(form->GridModel().index(1, 1), Qt::ForegroundRole);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(form->OkButton, Qt::LeftButton);
    });
    RunModal(*form);
    EXPECT_EQ(demo.dialogs.pending(), 0);

    EXPECT_EQ(selected, 2) << "images 1 and 3";
    EXPECT_TRUE(red.isValid());
    EXPECT_FALSE(plain.isValid());
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0, 100.0);
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->Orientation.Exterior.X0, x0Before[2]);
    const ExteriorOrientation& three = GetImageRecord(ProjectImages, 3)->Orientation.Exterior;
    // Both rows of image 3 are taken and the later one wins: X0 is 130 and kappa is 100 gon.
    EXPECT_EQ(three.X0, 130.0);
    // 100 gon × π/200 = π/2 rad.
    EXPECT_DOUBLE_EQ(three.Kappa, M_PI / 2);
    // With omega and phi at 0 the matrix is a turn about z. Its diagonal entries are cos κ =
    // cos(π/2) = 0.
    EXPECT_NEAR(three.RotationMatrix(1, 1), 0.0, 1e-15) << "the matrix follows the imported kappa";
    // Image 4 is neither in the Images list nor in the file, so its X0 stays.
    EXPECT_EQ(GetImageRecord(ProjectImages, 4)->Orientation.Exterior.X0, x0Before[4]);
}
