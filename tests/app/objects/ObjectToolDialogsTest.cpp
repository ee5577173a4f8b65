// The object calculations and the bundle input dialogs on small objects: the question for a large
// object, Automatic, red angle edits, the code chooser; point states written into the object at
// once, the camera parameters stored row by row into the file's camera line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <utility>

#include "AppTestSupport.h"
#include "AxOriInputForm.h"
#include "Bodies.h"
#include "CanvasDrawing.h"
#include "NumericEdit.h"
#include "FrameRegistry.h"
#include "ModalRun.h"
#include "ObjectCalculationForm.h"
#include "ObjectToolDialogs.h"
#include "PointAttributeForm.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "StartScreen.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TextFiles.h"

namespace {

// Each array is {number, X, Y, Z, code}, so {3, 5, 5, 5, 10} becomes point 3 at (5, 5, 5) with
// code 10; the body is created through ProjectObjects.NewBody and given a fresh, empty point list
// before the points are added.
TBodyRecord* objectToolBody(const QString& name, const std::vector<std::array<double, 5>>& points)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (const auto& p : points) {
        ObjectPointRecord q;
        SetObjectPoint(static_cast<int>(p[0]), q, p[1], p[2], p[3]);
        // The code is set after SetObjectPoint has filled the number and the coordinates, and it
        // is taken from the fifth entry.
        q.PointCode = static_cast<int>(p[4]);
        AddPointXYZ(*body->Points, q);
    }
    return body;
}

// The constructor registers the dialog factories and builds a fresh project, then the settings the
// formatted texts depend on, and only then the main form, so the form is created with those
// settings in place. Because host is declared last, it is destroyed first, before the dialog
// script, the temporary folder and the environment.
struct ObjectToolDialogFixture {
    ObjectToolDialogFixture()
    {
        RegisterObjectToolDialogs();
        CurrentProject = std::make_unique<TProjectParameters>();
        // The trailing slash lets report file names be appended directly to ReportFolder.
        ReportFolder = folder.path() + QLatin1Char('/');
        LayoutSettings.MetricUnitsObject = 1;
        // Three object decimals are what make a length of 5 read "5.000" in the checks below.
        LayoutSettings.DecimalsObject = 3;
        LayoutSettings.MetricUnitsImage = 1;
        // The host is made here, after the settings, and is passed to every factory by make.
        host = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
    }
    template <typename Form>
    std::unique_ptr<Form> make(const char* name)
    {
        // The factory registered under the class name is called with the host as both the main
        // form and the parent; the tests ASSERT the returned pointer, which is null when
        // qobject_cast finds another type.
        std::unique_ptr<QDialog> made((*FindDialogFactory(QString::fromLatin1(name)))(*host, host.get()));
        return std::unique_ptr<Form>(qobject_cast<Form*>(made.release()));
    }
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> host;
};

// Only pure red counts as marked, and the test reads the edit's own Base colour, not the
// application palette.
bool objectToolIsRed(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Base) == QColor(Qt::red);
}

}  // namespace

TEST(ObjectCalculationDialog, LargeObjectAutomaticRedAnglesAndCodeChooser)
{
    ObjectToolDialogFixture f;
    // 1001 points, one more than the 1000 named in the question that show() asks.
    std::vector<std::array<double, 5>> many;
    for (int i = 1; i <= 1001; ++i)
        many.push_back({double(i), double(i), 0, 0, 0});
    TBodyRecord* large = objectToolBody(QStringLiteral("Large"), many);
    // Two lines: d1 along X, d2 along Y.
    TBodyRecord* lines = objectToolBody(QStringLiteral("Lines"), {{1, 0, 0, 0, 8}, {2, 1, 0, 0, 9}, {3, 5, 5, 5, 10},
                                                                 {4, 5, 6, 5, 11}, {5, 0, 3, 4, 0}});
    CurrentObject = large;
    auto form = f.make<TObjectCalculationForm>("TObjectCalculationForm");
    ASSERT_TRUE(form);
    // The queued No answers the large-object question, so only the first 1000 rows are loaded and
    // LoadAllPoints stays false.
    f.dialogs.Press(mrNo);
    // The question comes up during show(), which is why exactly one message has been shown by the
    // next line.
    form->show();
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0], QStringLiteral("Object has more than 1000 Points\nLoad all points?"));
    EXPECT_EQ(form->RowCount(), 1000);
    EXPECT_FALSE(form->LoadAllPoints);

    // Another object; Automatic calculates on each selection that fits.
    form->ChooseObject(lines);
    // Choosing another object replaces the 1000 rows with the five points of Lines.
    EXPECT_EQ(form->RowCount(), 5);
    form->ListBox1->setCurrentRow(ocDistance);
    form->AutomaticBox->setChecked(true);
    // Automatic is switched on before the selection, so selecting points 1 and 5 calculates by
    // itself: from (0,0,0) to (0,3,4) is sqrt(9+16) = 5, shown as "5.000", and the proposed number
    // is 6, one past the five points.
    form->SelectNumbers({1, 5});
    EXPECT_EQ(form->ValueEdit->text(), QStringLiteral("5.000"));
    EXPECT_EQ(form->ResultEdits[0]->text(), QStringLiteral("6"));
    // Automatic is switched off so the selections below calculate only when Calculate is called.
    form->AutomaticBox->setChecked(false);

    // The angle of the two lines: 90 degrees, and in XZ and YZ one direction vanishes.
    LayoutSettings.AngleUnits = 1;
    form->ListView3->clearSelection();
    // Points 1-2 run along (1,0,0) and 3-4 along (0,1,0), which gives 90 degrees; the value and
    // FurtherEdits[0] stay plain, while FurtherEdits[1] and [2] are marked red.
    form->SelectNumbers({1, 2, 3, 4});
    form->ListBox1->setCurrentRow(ocAngle);
    // For the angle the D edit is hidden and the third further edit is shown.
    EXPECT_FALSE(form->DEdit->isVisibleTo(form.get()));
    EXPECT_TRUE(form->FurtherEdits[2]->isVisibleTo(form.get()));
    ASSERT_EQ(form->Calculate(), 0);
    EXPECT_TRUE(form->ValueEdit->text().startsWith(QStringLiteral("90")));
    EXPECT_FALSE(objectToolIsRed(form->ValueEdit));
    EXPECT_FALSE(objectToolIsRed(form->FurtherEdits[0]));
    EXPECT_TRUE(objectToolIsRed(form->FurtherEdits[1]));
    EXPECT_TRUE(objectToolIsRed(form->FurtherEdits[2]));
    // A wrong set of codes is told.
    form->ListView3->clearSelection();
    // Point 5 has code 0 instead of a code like those of 3 and 4, so this set is rejected with
    // status 2010, and the queued OK closes the error message.
    form->SelectNumbers({1, 2, 3, 5});
    f.dialogs.Press(mrOK);
    EXPECT_EQ(form->Calculate(), 2010);
    EXPECT_EQ(f.dialogs.shown.last(), QStringLiteral("Calculation error 2010"));

    // The code chooser writes only the code edit.
    f.dialogs.Then([](QDialog& dialog) {
        // The script runs inside the modal point attribute dialog: it types code 12 and confirms
        // through BitBtn1Click.
        auto* attributes = qobject_cast<TPointAttributeForm*>(&dialog);
        ASSERT_TRUE(attributes);
        attributes->mcmIntEdit1->setText(QStringLiteral("12"));
        attributes->BitBtn1Click();
    });
    QTest::mouseClick(form->CodeButton, Qt::LeftButton);
    EXPECT_EQ(form->ResultEdits[4]->text(), QStringLiteral("12"));
    // The chosen code reaches only the edit; no point of the object is given code 12.
    for (const ObjectPointRecord& p : lines->Points->Points)
        EXPECT_NE(p.PointCode, 12);
    // A number the files cannot keep saves nothing and is said; so is an unreadable coordinate.
    for (const char* number : {"0", "-6"}) {
        SCOPED_TRACE(number);
        f.dialogs.shown.clear();
        form->ResultEdits[0]->setText(QLatin1String(number));
        form->Save();
        EXPECT_EQ(lines->Points->Count, 5);
        EXPECT_EQ(f.dialogs.shown, QStringList{QStringLiteral("Invalid input")});
    }
    // A valid number is put back so that the unreadable "x" in ResultEdits[2] is the only fault
    // left for Save to report.
    form->ResultEdits[0]->setText(QStringLiteral("6"));
    form->ResultEdits[2]->setText(QStringLiteral("x"));
    f.dialogs.shown.clear();
    form->Save();
    EXPECT_EQ(lines->Points->Count, 5);
    EXPECT_EQ(f.dialogs.shown, QStringList{QStringLiteral("Invalid input")});
}

// A plane that fails shows no earlier plane's sigma and coefficients; edits of formed angles take the
// window colour of the palette in use.
TEST(ObjectCalculationDialog, FailedPlaneAndValidEditColours)
{
    ObjectToolDialogFixture f;
    TBodyRecord* points = objectToolBody(QStringLiteral("Points"), {{1, 0, 0, 0, 8}, {2, 1, 0, 0, 9}, {3, 5, 5, 5, 10},
                                                                   {4, 5, 6, 5, 11}, {5, 0, 3, 4, 0}, {6, 2, 0, 0, 0},
                                                                   {7, 3, 0, 0, 0}});
    CurrentObject = points;
    auto form = f.make<TObjectCalculationForm>("TObjectCalculationForm");
    ASSERT_TRUE(form);
    form->show();
    form->ListBox1->setCurrentRow(ocPlane);
    const auto planeTexts = [&form] {
        return QStringList{form->ValueEdit->text(), form->FurtherEdits[0]->text(), form->FurtherEdits[1]->text(),
                           form->FurtherEdits[2]->text(), form->DEdit->text()};
    };
    struct Case {
        const char* name;
        QList<int> numbers;
    };
    // Each case first calculates a good plane on points 1-5, so DEdit is filled before the failing
    // set: {1, 2} has too few points, and 1, 2, 6 and 7 all lie on the X axis at X 0, 1, 2 and 3.
    for (const Case& c : {Case{"too few points", {1, 2}}, Case{"points on a line", {1, 2, 6, 7}}}) {
        SCOPED_TRACE(c.name);
        form->ListView3->clearSelection();
        form->SelectNumbers({1, 2, 3, 4, 5});
        ASSERT_EQ(form->Calculate(), 0);
        ASSERT_FALSE(form->DEdit->text().isEmpty());
        form->ListView3->clearSelection();
        form->SelectNumbers(c.numbers);
        // The queued OK closes the error message that the failing Calculate shows.
        f.dialogs.Press(mrOK);
        const int status = form->Calculate();
        EXPECT_NE(status, 0);
        EXPECT_TRUE(f.dialogs.shown.last().startsWith(QStringLiteral("Calculation error"))) << status;
        // All five plane texts must be empty after the failure, so no value is left over from the
        // good plane calculated just before.
        EXPECT_EQ(planeTexts(), QStringList(5, QString())) << status;
    }

    // The palette is copied so it can be restored, since setPalette changes the whole application
    // for the tests that follow.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(40, 40, 48));
    QApplication::setPalette(dark);
    form->ListBox1->setCurrentRow(ocAngle);
    form->ListView3->clearSelection();
    form->SelectNumbers({1, 2, 3, 4});
    ASSERT_EQ(form->Calculate(), 0);
    // The valid edits take the dark Base colour (40,40,48) of the palette in use, while the
    // invalid edit is still pure red.
    EXPECT_EQ(form->ValueEdit->palette().color(QPalette::Base), QColor(40, 40, 48));
    EXPECT_EQ(form->FurtherEdits[0]->palette().color(QPalette::Base), QColor(40, 40, 48));
    EXPECT_TRUE(objectToolIsRed(form->FurtherEdits[1]));
    QApplication::setPalette(saved);
}

TEST(AxOriInputDialog, PointStatesAndStoredCameraParameters)
{
    ObjectToolDialogFixture f;
    // All three control points start with code 2.
    TBodyRecord* control =
        objectToolBody(QStringLiteral("Control"), {{1, 0, 0, 0, 2}, {2, 1, 0, 0, 2}, {3, 2, 0, 0, 2}});
    // Camera "7" with Ck -24.5 is moved into ProjectCameras, so the form lists it in
    // CheckListBox2.
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("7");
    camera->Interior.Ck = -24.5;
    ProjectCameras.AddCamera(std::move(camera));
    CurrentObject = control;
    auto form = f.make<TAxOriInputForm>("TAxOriInputForm");
    ASSERT_TRUE(form);
    form->show();
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Control"));
    ASSERT_EQ(TAxOriInputForm::RowCount(form->CheckListBox3), 3);
    // The spin starts at 2, the code all three points share.
    EXPECT_EQ(form->mcmIntSpin3->value(), 2);

    // State 3 on rows 1 and 3: in the object at once, and nothing else.
    TAxOriInputForm::SelectRows(form->CheckListBox3, {0, 2});
    // SpeedButton3 writes the spin value into the two selected rows only; row 2 keeps its code 2.
    form->mcmIntSpin3->setValue(3);
    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(control->Points->Points[0].PointCode, 3);
    EXPECT_EQ(control->Points->Points[1].PointCode, 2);
    EXPECT_EQ(control->Points->Points[2].PointCode, 3);
    EXPECT_TRUE(CurrentProject->Modified);
    // A point row reached with the keys shows its state as a click on it does.
    form->CheckListBox3->setCurrentIndex(form->CheckListBox3->model()->index(0, 0));
    form->CheckListBox3->setFocus();
    for (const auto& [key, code] : {std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_End, 3}, std::pair{Qt::Key_Up, 2}}) {
        QTest::keyClick(form->CheckListBox3, key);
        EXPECT_EQ(form->mcmIntSpin3->value(), code) << "key " << key;
    }

    // Camera 7: values taken from the camera, state 2, ck stored; an unreadable A1 ends the store.
    TAxOriInputForm::SelectRows(form->CheckListBox2, {0});
    // SpeedButton5 fills the edits from the selected camera: Ck -24.5 appears with four decimals
    // and the image unit as "-24.5000 mm".
    QTest::mouseClick(form->SpeedButton5, Qt::LeftButton);
    EXPECT_EQ(form->ValueEdits[0]->text(), QStringLiteral("-24.5000 mm"));
    form->mcmIntSpin1->setValue(2);
    form->ValueEdits[3]->setText(QStringLiteral("?"));
    // The store writes State 2 and Values[0] -24.5 before reaching the unreadable "?" in edit 3,
    // which alone is marked invalid while edit 2 keeps the valid colour.
    QTest::mouseClick(form->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(form->CameraParameterRecords[0].State, 2);
    EXPECT_DOUBLE_EQ(form->CameraParameterRecords[0].Values[0], -24.5);
    const QColor invalid = ColorToQColor(EditColorInvalid), valid = ColorToQColor(EditColorValid);
    EXPECT_EQ(form->ValueEdits[3]->palette().color(QPalette::Base), invalid);
    EXPECT_EQ(form->ValueEdits[2]->palette().color(QPalette::Base), valid);

    // A flag that does not read is marked itself; the valid value beside it is not. A typed calculation
    // reads as its result, in the image unit.
    form->ValueEdits[3]->setText(QStringLiteral("0"));
    // "0.5*2=" is read as the calculated result 1.0, while the edit text itself is left unchanged.
    form->ValueEdits[1]->setText(QStringLiteral("0.5*2="));
    form->FlagEdits[4]->setText(QStringLiteral("x"));
    QTest::mouseClick(form->SpeedButton6, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form->CameraParameterRecords[0].Values[1], 1.0);
    EXPECT_EQ(form->ValueEdits[1]->text(), QStringLiteral("0.5*2=")) << "the edit keeps what was typed";
    EXPECT_EQ(form->ValueEdits[4]->palette().color(QPalette::Base), valid);
    EXPECT_EQ(form->ValueEdits[3]->palette().color(QPalette::Base), valid);
    // For a flag only the text turns red; the value edit beside it keeps the valid Base colour.
    EXPECT_EQ(form->FlagEdits[4]->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(form->CameraParameterRecords[0].Flags[4], 1) << "the store ended at the bad flag";
    // Showing the camera again clears the marks.
    form->ValueEdits[5]->setText(QStringLiteral("?"));
    form->FlagEdits[4]->setText(QStringLiteral("0"));
    QTest::mouseClick(form->SpeedButton6, Qt::LeftButton);
    ASSERT_EQ(form->ValueEdits[5]->palette().color(QPalette::Base), invalid);
    form->ShowCameraRecord(0);
    EXPECT_NE(form->ValueEdits[5]->palette().color(QPalette::Base), invalid);
    // After ShowCameraRecord the flag text is back to black and edit 5 no longer has the invalid
    // colour.
    EXPECT_EQ(form->FlagEdits[4]->palette().color(QPalette::Text), QColor(Qt::black));
    // With camera row 0 ticked and an accuracy of 0.25 typed, SpeedButton1 writes the input text
    // into Memo1.
    TAxOriInputForm::SetTicked(form->CheckListBox2, 0, true);
    form->Edit2->setText(QStringLiteral("0.25"));
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 7);
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("        7      2 -2.45000E+0001"))) << lines[7].toStdString();
    // Under image unit 1 the typed 0.25 is written unchanged as 0.250000.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("            0.250000")));
    // The a priori accuracy is typed in the image unit, whatever unit the objects are shown in.
    const int objectUnit = LayoutSettings.MetricUnitsObject, imageUnit = LayoutSettings.MetricUnitsImage;
    LayoutSettings.MetricUnitsObject = 2;  // m
    // Under image unit 0 the same 0.25 is written as 0.000250, a thousandth of the value, while
    // the object unit has no effect.
    LayoutSettings.MetricUnitsImage = 0;   // µm
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    // The units are restored before the check, so a failed expectation does not leave them changed
    // for later code.
    LayoutSettings.MetricUnitsObject = objectUnit;
    LayoutSettings.MetricUnitsImage = imageUnit;
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("            0.000250")))
        << form->Memo1->toPlainText().right(40).toStdString();
    // An accuracy that does not read is marked and written as 0; a calculation reads.
    for (const auto& [typed, written, marked] : {std::tuple{"abc", "0.000000", true}, {"0.1*3=", "0.300000", false}}) {
        form->Edit2->setText(QString::fromLatin1(typed));
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral("  ") + QString::fromLatin1(written))) << typed;
        EXPECT_EQ(form->Edit2->palette().color(QPalette::Base) == invalid, marked) << typed;
    }

    // An edited memo is what Save writes.
    form->Memo1->setPlainText(QStringLiteral("edited\nÄ"));
    // Save writes the memo as it stands: every line ends in CRLF, the last one included, and Ä is
    // stored as the single byte 0xC4.
    ASSERT_EQ(form->SaveInputFile(f.folder.file(QStringLiteral("x.axo"))), 0);
    EXPECT_EQ(f.folder.read(QStringLiteral("x.axo")), QByteArray("edited\r\n\xC4\r\n"));
}

// "&Select points" is the program's number selection: the number dialog opens at the list, and the
// rows of the typed numbers become the selection ("All" every row, "None" none).
TEST(ObjectCalculationDialog, SelectPointsMakesTheTypedNumbersTheSelection)
{
    ObjectToolDialogFixture f;
    CurrentObject = objectToolBody(QStringLiteral("Five"), {{1, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 2, 0, 0, 0},
                                                            {4, 3, 0, 0, 0}, {5, 4, 0, 0, 0}});
    auto form = f.make<TObjectCalculationForm>("TObjectCalculationForm");
    ASSERT_TRUE(form);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QAction* selectPoints = nullptr;
    // Every menu of the form is searched for the action by its text; if there are several matches,
    // the last one found is used.
    for (QMenu* menu : form->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("&Select points"))
                selectPoints = action;
    ASSERT_TRUE(selectPoints);
    struct Case {
        const char* typed;
        std::vector<int> selected;
    };
    for (const Case& c : {Case{"All", {1, 2, 3, 4, 5}}, Case{"None", {}}, Case{"4", {4}}, Case{"2,5", {2, 5}}}) {
        SCOPED_TRACE(c.typed);
        // Each case starts with rows 1 and 2 selected, so "None" and "4" show that the old
        // selection is replaced and not added to.
        form->ListView3->clearSelection();
        form->SelectNumbers({1, 2});
        QPoint at;
        // The script records where the number dialog opened, types the case's text and confirms
        // with BitBtn1.
        f.dialogs.Then([&](QDialog& dialog) {
            auto& numbers = dynamic_cast<TDecodeNumbersForm&>(dialog);
            at = numbers.pos();
            numbers.Edit1->setText(QString::fromLatin1(c.typed));
            numbers.BitBtn1->click();
        });
        selectPoints->trigger();
        EXPECT_EQ(f.dialogs.pending(), 0);
        // Only the vertical position is compared with the list's place on screen.
        EXPECT_EQ(at.y(), form->ListView3->mapToGlobal(form->ListView3->pos()).y()) << "at the list, not centred";
        std::vector<int> selected;
        // Each selected row is read through the number it displays, then sorted so the comparison
        // does not depend on the order of the selection.
        for (const QModelIndex& index : form->ListView3->selectionModel()->selectedRows())
            selected.push_back(index.data().toInt());
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(form->SelectedCount(), int(c.selected.size()));
    }
}

// The state the bundle input dialog gives an image stays with that image: an image made later under
// the number of a deleted one starts at state 1.
TEST(AxOriInputDialog, ImageStateStaysWithItsImage)
{
    ObjectToolDialogFixture f;
    // Two images are made, numbered 1 and 2 and keyed by their numbers as text; index 1 is the
    // second one.
    for (int number : {1, 2}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        ProjectImages.Add(QString::number(number), std::move(image));
    }
    TImageRecord* second = ProjectImages.Object(1);
    {
        // The first form lives in its own scope, so it is destroyed before the image is deleted.
        auto form = f.make<TAxOriInputForm>("TAxOriInputForm");
        ASSERT_TRUE(form);
        form->show();
        TAxOriInputForm::SelectRows(form->CheckListBox1, {1});
        form->mcmIntSpin2->setValue(0);
        // SpeedButton2 gives state 0 only to the selected image; the first image keeps state 1.
        QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(second->AxOriState, 0);
        EXPECT_EQ(ProjectImages.Object(0)->AxOriState, 1);
    }
    DeleteImageRecord(ProjectImages, 1);
    // The new image reuses number 2 in place of the deleted one.
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 2;
    ProjectImages.Add(QStringLiteral("2"), std::move(image));
    auto form = f.make<TAxOriInputForm>("TAxOriInputForm");
    ASSERT_TRUE(form);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The spin is set to 2 before the click, so the 1 read afterwards can only have come from the
    // clicked image.
    form->mcmIntSpin2->setValue(2);
    QListView* images = form->CheckListBox1;
    // Clicking the centre of row 1 in the viewport is what shows that image's state in the spin.
    QTest::mouseClick(images->viewport(), Qt::LeftButton, {}, images->visualRect(images->model()->index(1, 0)).center());
    EXPECT_EQ(form->mcmIntSpin2->value(), 1);
}
